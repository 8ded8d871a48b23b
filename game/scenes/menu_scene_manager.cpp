/*
 * Runs a fixed chain of steps as one coroutine when the menu starts. Start registers the popup
 * templates first, because the steps then ask the popup manager for those kinds. A step with
 * something to show opens its popup and suspends on a shared flag that the popup's destroy event
 * clears; a step with nothing to show returns, so the next one follows directly. The chest step
 * repeats this for several chests, one after the other. The handler given to
 * ProcessPreHomeUISequence runs after the last step.
 */
#include "game/scenes/menu_scene_manager.h"

#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "game/foundation/ads_type.h"
#include "game/foundation/configuration.h"
#include "game/net/auth.h"
#include "game/net/realtime/connection_manager.h"
#include "game/platform/account_linking_controls.h"
#include "game/profile/inventory.h"
#include "game/progression/achievement_manager.h"
#include "game/progression/daily_bonus_popup.h"
#include "game/progression/game_events.h"
#include "game/progression/new_level_popup.h"
#include "game/progression/reward_achievment_popup.h"
#include "game/shop/chest_info_popup.h"
#include "game/shop/chest_opening_popup.h"
#include "game/shop/inventory_chests.h"
#include "game/ui/popup_manager.h"
#include "game/ui/waiting_popup.h"

namespace {

template <class T>
T* ShowChainPopup(PopupType type) {
    return GameUI::PopupManager::Instance()->ShowPopup<T>(type, PopupPriority::Normal, true, false);
}

}  // namespace

void MenuSceneManager::Start() {
    // The popups of the chain and of the linking controls.
    GameUI::DailyBonusPopup::RegisterTemplate();
    GameUI::NewLevelPopup::RegisterTemplate();
    GameUI::RewardAchievmentPopup::RegisterTemplate();
    GameUI::ChestOpeningPopup::RegisterTemplate();
    GameUI::ChestInfoPopup::RegisterTemplate();
    GameUI::InstallAccountLinkingPopups();
    if (ConnectionManager* hub = ConnectionManager::Instance())
        hub->Restart();
    // The empty handler is allowed: Sequence tests it before the call.
    ProcessPreHomeUISequence({});
}

void MenuSceneManager::ProcessPreHomeUISequence(std::function<void()> onDoneHandler) {
    // The handler is moved into the coroutine's own parameter, so it outlives this call while the
    // chain is suspended on popups.
    StartTask(Sequence(std::move(onDoneHandler)));
}

engine::Task MenuSceneManager::Sequence(std::function<void()> onDoneHandler) {
    ConfirmBattleChestAddition();
    co_await TryToCompleteUncompletedChest();
    co_await ProcessDailyBonusesPopups();
    co_await ProcessLevelUpdatePopups();
    co_await ProcessAchievementsRewardPopups();
    co_await ProcessBannerPopups();
    if (onDoneHandler)
        onDoneHandler();
}

engine::detail::WaitAwaiter MenuSceneManager::WhileOpen(const bool* open) {
    // The predicate sees only the raw address, so the awaiting step must hold the shared_ptr in a
    // local variable until its co_await has returned.
    return engine::While([open] { return *open; });
}

std::shared_ptr<bool> MenuSceneManager::OpenFlag(GameUI::PopupInfo* popup) {
    // A null popup gives a flag that is false from the start, so callers can pass the result of
    // ShowChainPopup unchecked. The listener holds its own share of the flag, so a popup destroyed
    // after the task has gone still writes to live memory.
    auto open = std::make_shared<bool>(popup != nullptr);
    if (popup)
        popup->AddDestroyEventListener([open](const std::string&) { *open = false; });
    return open;
}

void MenuSceneManager::ConfirmBattleChestAddition() {
    auto* events = GameEventsManager::Instance();
    // Confirmed once, whatever the count is, and without a popup or a wait.
    if (events->GetCount(GameEventType::AddBattleChest) > 0)
        events->Confirm(GameEventType::AddBattleChest);
}

engine::Task MenuSceneManager::TryToCompleteUncompletedChest() {
    if (!InventoryChests::HaveUncompletedChests())
        co_return;
    auto waiting = std::make_shared<bool>(true);
    GameUI::WaitingPopup::ShowPopupWhile([waiting] { return *waiting; });
    // The flag drops only after the end of this frame, so the waiting popup's predicate holds true
    // until then.
    co_await engine::EndOfFrame();
    *waiting = false;
    // The chests as they stand now: taking one removes it from the list,
    // which must not make the walk pass over the next.
    const std::vector<std::shared_ptr<Chest>> chests = Inventory::Instance()->Chests();
    for (const auto& chest : chests) {
        if (!chest || !chest->Result)
            continue;
        auto* popup = ShowChainPopup<GameUI::ChestOpeningPopup>(PopupType::ChestOpeningPopup);
        if (!popup)
            continue;
        // A chest error or the system closes the popup without its done
        // callback; the chain goes on all the same.
        const std::shared_ptr<bool> open = OpenFlag(popup);
        // The flag exists before the chest is opened, so a done callback that fires during this
        // call is not lost. Either the callback or the destroy event ends the wait, and clearing
        // the flag twice does no harm.
        popup->OpenChest(
            chest, chest->Slot, [open] { *open = false; }, Torva::ADS::ADSType::None);
        co_await WhileOpen(open.get());
    }
}

engine::Task MenuSceneManager::ProcessDailyBonusesPopups() {
    if (GameEventsManager::Instance()->GetCount(GameEventType::DailyBonus) < 1)
        co_return;
    const std::shared_ptr<bool> open =
        OpenFlag(ShowChainPopup<GameUI::DailyBonusPopup>(PopupType::DailyBonusPopup));
    co_await WhileOpen(open.get());
}

engine::Task MenuSceneManager::ProcessLevelUpdatePopups() {
    auto* events = GameEventsManager::Instance();
    if (events->GetCount(GameEventType::NewLevel) < 1)
        co_return;
    auto* popup = ShowChainPopup<GameUI::NewLevelPopup>(PopupType::NewLevelPopup);
    if (!popup)
        co_return;
    // Only the event at index 0 is handed over: with three pending, one popup opens for the first.
    // The cast gives null if that event is of another type.
    popup->ProcessNewLvlData(
        std::dynamic_pointer_cast<GameNewLvlEvent>(events->Get(GameEventType::NewLevel, 0)));
    const std::shared_ptr<bool> open = OpenFlag(popup);
    co_await WhileOpen(open.get());
}

engine::Task MenuSceneManager::ProcessAchievementsRewardPopups() {
    std::vector<std::shared_ptr<Achievement>> done =
        AchievementManager::Instance()->GetDoneAchievements();
    if (done.empty())
        co_return;
    auto* popup = ShowChainPopup<GameUI::RewardAchievmentPopup>(PopupType::RewardAchievmentPopup);
    if (!popup)
        co_return;
    popup->Fill(std::move(done));
    const std::shared_ptr<bool> open = OpenFlag(popup);
    co_await WhileOpen(open.get());
}

engine::Task MenuSceneManager::ProcessBannerPopups() {
    if (Configuration::ENABLE_GOOGLE_SIGNUP_BANNER() != 1 || !Auth::IsGuest())
        co_return;
    // Switched off before the popup is asked for, so the offer counts as made even when no popup
    // opens, and a later walk of the chain returns at the check above.
    Configuration::SetENABLE_GOOGLE_SIGNUP_BANNER(0);
    const std::shared_ptr<bool> open =
        OpenFlag(ShowChainPopup<GameUI::SignUpForGooglePlay>(PopupType::SignUpForGooglePlayPopup));
    co_await WhileOpen(open.get());
}
