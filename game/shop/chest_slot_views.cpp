/*
 * Draws the owned chests in their slot views and on the home panel, and turns clicks into unlock
 * requests, videos and openings. Views fill themselves from a chest, subscribe to chest and
 * duration events while enabled, and refill when those events arrive. A click that needs an answer
 * raises a waiting flag which the waiting popup polls; the answer, an error or a refused video
 * lowers it. Openings go through ChestOpeningPopup, whose completion callback empties or refills
 * the view that asked. Callbacks that can outlive a view hold a Ref and check it before use.
 */
#include "game/shop/chest_slot_views.h"

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scenes.h"
#include "engine/core/statics.h"
#include "engine/localization/localization.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_sprite.h"
#include "game/foundation/composite_format.h"
#include "game/foundation/exception_analytic.h"
#include "game/foundation/time_utils.h"
#include "game/foundation/wiring.h"
#include "game/profile/duration_manager.h"
#include "game/profile/inventory.h"
#include "game/shop/chest_info_popup.h"
#include "game/shop/chest_opening_popup.h"
#include "game/shop/inventory_chests.h"
#include "game/shop/shop_chests_manager.h"
#include "game/shop/shop_manager.h"
#include "game/ui/information_popup.h"
#include "game/ui/popup_manager.h"
#include "game/ui/ref_remap.h"
#include "game/ui/ui_sounds.h"
#include "game/ui/waiting_popup.h"

namespace GameUI {

namespace {

// Accepts an unset reference and skips the call when the object already has the wanted state, so
// repeated refreshes do not switch objects needlessly.
void SetActive(const engine::Ref<engine::GameObject>& go, bool active) {
    if (engine::GameObject* g = go.Get(); g && g->activeSelf() != active)
        g->SetActive(active);
}

ShopChestsManager* Chests() {
    return ShopManager::Instance()->ChestsManager();
}

bool HaveVideo(Torva::ADS::ADSType place) {
    // The service is an optional function: while none is set, the answer is simply that there is
    // no video.
    const auto& haveAds = ShopChestsManager::Services().HaveAds;
    return haveAds && haveAds(place);
}

std::shared_ptr<Chest> OwnedVideoChest() {
    // Returns the first video chest found, or null when none is owned; null entries in the
    // inventory are passed over.
    for (const auto& chest : Inventory::Instance()->Chests())
        if (chest && chest->Type == Chest::ChestType::VIDEO)
            return chest;
    return nullptr;
}

int64_t SecondsLeft(const Chest& chest) {
    const auto duration = chest.GetDuration();
    // A chest without a duration counts as 0 seconds left, so callers treat it as not counting
    // down.
    return duration ? duration->TotalSec() : 0;
}

// A refused video: the waiting popup goes at once instead of waiting, hidden
// under the message, until the message is closed.
void EndWaitAndTellNoVideo() {
    WaitingPopup::DoneLastCoroutineIfNeed();
    ShowNoVideoInformation();
}

// Opens a chest of its own slot in the opening popup; `done` runs after its completion.
void ShowOpeningPopup(const std::shared_ptr<Chest>& chest, std::function<void()> done,
                      Torva::ADS::ADSType place) {
    auto* popup =
        PopupManager::Instance()->ShowPopup<ChestOpeningPopup>(PopupType::ChestOpeningPopup);
    // Without a popup nothing opens and `done` is not called, so callers must not rely on it for
    // cleanup that has to happen.
    if (popup)
        popup->OpenChest(chest, chest->Slot, std::move(done), place);
}

}  // namespace

void ShowNoVideoInformation() {
    auto* popup =
        PopupManager::Instance()->ShowPopup<InformationPopup>(PopupType::InformationPopup);
    if (popup)
        popup->SetupPopup(engine::Localization::GetText("Popups/txtNoVideoTitle"),
                          engine::Localization::GetText("Popups/txtNoVideoNow"), {}, {});
}

// [SECTION] ChestTimerPanel

void Additional::ChestTimerPanel::UpdateTimer() {
    // With no item or no duration the label keeps its last text; nothing is cleared here.
    if (!_item)
        return;
    const std::shared_ptr<Duration> duration = _item->GetDuration();
    if (!duration)
        return;
    TimeUtils::SetChestTimeLocalization(duration->TotalSec(), _timerLocLabel.Get(),
                                        _timerParams.Get());
}

// [SECTION] ChestSlotViewBase

ChestSlotViewBase::ChestSlotViewBase(const ChestSlotViewBase& other)
    : Component(other),
      _nameLabel(other._nameLabel),
      _chestSprite(other._chestSprite),
      _timerPanel(other._timerPanel),
      _openBtn(other._openBtn),
      _slot(other._slot) {}

engine::ui::UIButton* ChestSlotViewBase::OpenBtn() const {
    // The result is null when no button was assigned or it is gone, so callers have to check it.
    return _openBtn.Get();
}

void ChestSlotViewBase::OnEnable() {
    // The raw `this` in the handler is valid only while the subscription lives, which is why
    // OnDisable clears the whole set. Subclasses add their own handlers to the same set before
    // calling this method.
    _enabledEvents += Chests()->OnChestErrorEvent.Subscribe(
        [this](ErrorInfo::CODE, const std::string&) { ChestsManager_OnChestErrorEvent(); });
    // Events are not heard while the view is disabled, so it redraws from the stored chest each
    // time it is enabled.
    Fill(_chest);
}

void ChestSlotViewBase::OnDisable() {
    _enabledEvents.Clear();
}

void ChestSlotViewBase::Fill(const ChestPtr& chest) {
    // Stored before the null check, so a null chest clears the view's chest while the name, sprite
    // and timer keep their last look. A subclass that needs an empty look has to draw it itself.
    _chest = chest;
    if (!chest)
        return;
    if (_nameLabel)
        _nameLabel->SetTerm(chest->NameTerm());
    if (_chestSprite)
        _chestSprite->SetSpriteName(chest->SpriteName());
    if (Additional::ChestTimerPanel* timer = _timerPanel.Get()) {
        // The callback refills with the chest the view holds when it is called, not with the one
        // passed here, so a chest replaced in the meantime is not brought back.
        timer->InitCallbacks([self = engine::Ref<ChestSlotViewBase>(this)] {
            if (ChestSlotViewBase* view = self.Get())
                view->Fill(view->_chest);
        });
        timer->Init(chest);
        // Draws the remaining time right away. It comes after Init because UpdateTimer reads the
        // item the panel already holds.
        timer->UpdateTimer();
    }
}

void ChestSlotViewBase::ChestsManager_OnChestErrorEvent() {
    // The error's code and text are ignored: any chest error ends this view's wait, because the
    // event handler does not tell which chest it concerned.
    _isWaiting = false;
}

void ChestSlotViewBase::OnChestItemClicked() {
    if (_onChestItemClicked)
        _onChestItemClicked(_chest);
}

void ChestSlotViewBase::ShowWaitingPopup() {
    // Must be set before the popup gets its condition: if the popup tested the flag first, it
    // would read false and see no reason to stay. The condition also turns false when the view is
    // gone, so a destroyed slot cannot hold the popup open.
    _isWaiting = true;
    WaitingPopup::ShowPopupWhile([self = engine::Ref<ChestSlotViewBase>(this)] {
        ChestSlotViewBase* view = self.Get();
        return view && view->_isWaiting;
    });
}

void ChestSlotViewBase::OnCloned(const engine::CloneMap& map) {
    // Passes each copied reference through the clone map, so that a cloned view works on its own
    // children rather than the source's. A new reference field needs a line here as well as an
    // entry in the copy constructor.
    RemapRef(_nameLabel, map);
    RemapRef(_chestSprite, map);
    RemapRef(_timerPanel, map);
    RemapRef(_openBtn, map);
}

// [SECTION] ChestItemViewActiveState

void ChestItemViewActiveState::FillAsLocked(const Chest& chest) {
    if (_lockLabel)
        _lockLabel->gameObject()->SetActive(true);
    // The Fill methods of this class switch the same group of objects, because the previous state
    // may have been any of them. An object added for one state has to be hidden in the others.
    SetActive(_timePanelObj, false);
    SetActive(_forceUnlockBtnObj, false);
    SetActive(_openBtnObj, false);
    SetActive(_adsBtnObj, false);
    SetActive(_unlockBtnObj, true);
    // Minutes are widened to 64 bits before the multiplication, so a large value cannot overflow a
    // 32-bit int. For example, 180 minutes become 10800 seconds.
    if (_unlockBtnLabel)
        _unlockBtnLabel->SetText(TimeUtils::GetTimeTranslationStr(int64_t{chest.OpenMins} * 60));
}

void ChestItemViewActiveState::FillAsInUnlocking(const Chest& chest) {
    if (_lockLabel)
        _lockLabel->gameObject()->SetActive(false);
    SetActive(_unlockBtnObj, false);
    SetActive(_openBtnObj, false);
    SetActive(_timePanelObj, true);
    SetActive(_forceUnlockBtnObj, true);
    if (HaveVideo(Torva::ADS::ADSType::OpenChestTime))
        SetActive(_adsBtnObj, true);
    // Sets the first price at once; after that OnChestTick keeps it current while the chest counts
    // down.
    UpdateForceUnlockPrice(chest);
}

void ChestItemViewActiveState::FillAsUnlocked(const Chest&) {
    if (_lockLabel)
        _lockLabel->gameObject()->SetActive(false);
    SetActive(_timePanelObj, false);
    SetActive(_forceUnlockBtnObj, false);
    SetActive(_unlockBtnObj, false);
    SetActive(_adsBtnObj, false);
    SetActive(_openBtnObj, true);
}

void ChestItemViewActiveState::UpdateForceUnlockPrice(const Chest& chest) {
    if (_forceUnlockBtnLabel)
        _forceUnlockBtnLabel->SetText(std::to_string(chest.ForceUnlockPrice()));
}

void ChestItemViewActiveState::OnCloned(const engine::CloneMap& map) {
    RemapRef(_timePanelObj, map);
    RemapRef(_forceUnlockBtnObj, map);
    RemapRef(_unlockBtnObj, map);
    RemapRef(_openBtnObj, map);
    RemapRef(_adsBtnObj, map);
    RemapRef(_unlockBtnLabel, map);
    RemapRef(_forceUnlockBtnLabel, map);
    RemapRef(_lockLabel, map);
}

// [SECTION] SimpleChestSlotView

void SimpleChestSlotView::OnEnable() {
    ShopChestsManager* chests = Chests();
    // The handlers are added before the base call, which adds the error handler and then refills
    // the slot from its stored chest.
    _enabledEvents +=
        DurationManager::OnTick.Subscribe(engine::Bind(this, &SimpleChestSlotView::OnChestTick));
    _enabledEvents += chests->OnChestUnlockedEvent.Subscribe(
        engine::Bind(this, &SimpleChestSlotView::OnChestUnlocked));
    _enabledEvents += chests->OnChestForceUnlockedEvent.Subscribe(
        engine::Bind(this, &SimpleChestSlotView::OnChestForceUnlocked));
    ChestSlotViewBase::OnEnable();
}

void SimpleChestSlotView::Fill(const ChestPtr& chest) {
    if (!chest) {
        // The null case does not reach the base Fill, so the chest is dropped here. From then on
        // the event handlers match no chest and the button handlers return early.
        _chest = nullptr;
        if (_activeState)
            _activeState->SetState(false);
        if (_emptyState)
            _emptyState->SetState(true);
        return;
    }
    if (_activeState)
        _activeState->SetState(true);
    if (_emptyState)
        _emptyState->SetState(false);
    // The base part stores the chest and draws name, sprite and timer; the switch below only
    // chooses which buttons and labels the active face shows.
    ChestSlotViewBase::Fill(chest);
    ChestItemViewActiveState* face = _activeState.Get();
    if (!face)
        return;
    switch (chest->State()) {
        case Chest::ChestState::Unlocking:
            face->FillAsInUnlocking(*chest);
            break;
        case Chest::ChestState::Unlocked:
            face->FillAsUnlocked(*chest);
            break;
        // Any state other than Unlocking and Unlocked is drawn as locked, so a state added later
        // would show the unlock button until it gets its own case.
        default:
            face->FillAsLocked(*chest);
            break;
    }
}

void SimpleChestSlotView::OnChestTick(const std::shared_ptr<IItemWithDuration>& item) {
    // Ticks arrive for other items with a duration too, so the slot compares object identity and
    // reacts only to its own chest. Only the price is rewritten, not the whole face.
    if (_chest && item.get() == _chest.get() && _activeState)
        _activeState->UpdateForceUnlockPrice(*_chest);
}

void SimpleChestSlotView::OnChestUnlocked(const ChestPtr& chest) {
    // Only the slot holding this very chest redraws, while the wait below ends whichever chest was
    // unlocked.
    if (chest && chest == _chest)
        Fill(_chest);
    HideWaitingPopup();
}

void SimpleChestSlotView::OnChestForceUnlocked(int32_t, const ChestPtr& chest) {
    // Ends the wait before the ownership check, so it also ends when the event names another
    // slot's chest.
    HideWaitingPopup();
    if (!chest || chest != _chest)
        return;
    // Redraws the slot as the chest's new state demands before the opening popup covers it; the
    // chest stays in the slot until that popup reports completion.
    Fill(_chest);
    // A bought-off chest opens at once.
    OnOpenBtnClicked();
}

void SimpleChestSlotView::OnUnlockBtnClicked() {
    if (!_chest)
        return;
    Chests()->UnlockChest(_chest);
    ShowWaitingPopup();
}

void SimpleChestSlotView::OnForceUnlockBtnClicked() {
    if (!_chest)
        return;
    UISounds::PlaySoundByEvent(UIEventTypes::BtnMoney);
    // The wait starts only if the call returns true; after false the slot stays usable and no
    // popup has to be closed.
    if (Chests()->ForceUnlockChest(_chest))
        ShowWaitingPopup();
}

void SimpleChestSlotView::OnOpenBtnClicked() {
    if (!_chest)
        return;
    ShowOpeningPopup(
        _chest,
        [self = engine::Ref<SimpleChestSlotView>(this)] {
            // Runs after the chest is completed and empties the slot. The Ref matters because the
            // view may have been destroyed while the popup was open.
            if (SimpleChestSlotView* view = self.Get())
                view->Fill(nullptr);
        },
        Torva::ADS::ADSType::None);
}

void SimpleChestSlotView::ShowChestAds() {
    if (!_chest)
        return;
    const auto& show = ShopChestsManager::Services().ShowAds;
    // Id and slot are copied before the video starts, so the reward goes to the chest the player
    // chose even if the view shows another one, or no longer exists, when the video ends.
    const int32_t id = _chest->ID;
    const int32_t slot = _chest->Slot;
    auto done = [self = engine::Ref<SimpleChestSlotView>(this), id, slot](bool finished) {
        // The button goes away whether or not the video was watched to the end; LateUpdate shows
        // it again once another video is available.
        if (SimpleChestSlotView* view = self.Get())
            SetActive(view->_adsButton, false);
        if (!finished)
            return;
        // The service is looked up when the video ends rather than captured at the click, and it
        // does not depend on the view still being there.
        if (const auto& reward = ShopChestsManager::Services().OpenChestTimeReward)
            reward(id, slot);
    };
    // Covers both a missing service and a refusal to show. The button is hidden here as well,
    // since this path does not count on `done` being called.
    if (!show || !show(Torva::ADS::ADSType::OpenChestTime, done)) {
        SetActive(_adsButton, false);
        ShowNoVideoInformation();
    }
}

void SimpleChestSlotView::LateUpdate() {
    engine::GameObject* time = _timePanelObj.Get();
    // While the time panel is hidden the timer stands still and keeps what it has gathered, so the
    // check resumes from there when the panel returns.
    if (!_adsButton || !time || !time->activeInHierarchy())
        return;
    _delta += engine::Time::deltaTime();
    // Availability is asked once per cCheckAds interval instead of each frame. The reset to zero
    // drops any overshoot, so the real interval can be up to a frame longer.
    if (_delta < cCheckAds)
        return;
    _delta = 0.0f;
    SetActive(_adsButton, HaveVideo(Torva::ADS::ADSType::OpenChestTime));
}

void SimpleChestSlotView::OnCloned(const engine::CloneMap& map) {
    ChestSlotViewBase::OnCloned(map);
    RemapRef(_activeState, map);
    RemapRef(_emptyState, map);
    RemapRef(_adsButton, map);
    RemapRef(_timePanelObj, map);
}

// [SECTION] VideoChestSlotView

void VideoChestSlotView::OnEnable() {
    // The completion event is what moves this view on to the next video chest; the base call then
    // adds the error handler and redraws.
    _enabledEvents += Chests()->OnChestCompletedEvent.Subscribe(
        engine::Bind(this, &VideoChestSlotView::OnChestCompleted));
    ChestSlotViewBase::OnEnable();
}

void VideoChestSlotView::OnChestCompleted(const ChestPtr& chest) {
    // The completion brought the next video chest into the inventory.
    if (chest && chest->Type == Chest::ChestType::VIDEO)
        Fill(OwnedVideoChest());
}

void VideoChestSlotView::Fill(const ChestPtr& chest) {
    ChestSlotViewBase::Fill(chest);
    if (!chest)
        return;
    // The countdown is tested first and wins over the video check. With 90 seconds left the
    // counting face shows even if a video is ready; at 0 the full face shows, and the video check
    // decides only whether its button is enabled.
    if (SecondsLeft(*chest) > 0)
        FillAsInUnlocking();
    else if (HaveVideo(Torva::ADS::ADSType::VideoChest))
        FillAsCanBeOpened();
    else
        FillAsCanBeOpenedButHaveNoADS();
}

void VideoChestSlotView::FillAsCanBeOpened() {
    ShowFace(true, false);
}

void VideoChestSlotView::FillAsCanBeOpenedButHaveNoADS() {
    ShowFace(false, false);
}

void VideoChestSlotView::FillAsInUnlocking() {
    ShowFace(false, true);
}

void VideoChestSlotView::ShowFace(bool canOpen, bool counting) {
    // The full and empty objects are always opposites, so only `counting` chooses the face.
    // `canOpen` affects nothing but the button, which is how a ready chest without a video looks
    // full yet cannot be pressed.
    if (engine::ui::UIButton* button = _openBtn.Get())
        button->SetIsEnabled(canOpen);
    SetActive(_fullStateObj, !counting);
    SetActive(_emptyStateObj, counting);
}

void VideoChestSlotView::OnOpenChestBtnClicked() {
    // The wait is raised before the video is requested. If the result came back inside the call,
    // raising it afterwards would leave the popup waiting for an answer already handled.
    ShowWaitingPopup();
    const auto& show = ShopChestsManager::Services().ShowAds;
    auto done = [self = engine::Ref<VideoChestSlotView>(this)](bool finished) {
        if (VideoChestSlotView* view = self.Get())
            view->ADSManager_OnShow(Torva::ADS::ADSType::VideoSupplyChest, finished);
    };
    if (!show || !show(Torva::ADS::ADSType::VideoSupplyChest, done)) {
        // No result will come: the waiting popup closes and the player hears why.
        HideWaitingPopup();
        EndWaitAndTellNoVideo();
    }
}

void VideoChestSlotView::ADSManager_OnShow(Torva::ADS::ADSType place, bool success) {
    // Lowered before the checks, so an unfinished video ends the wait too.
    HideWaitingPopup();
    if (place != Torva::ADS::ADSType::VideoSupplyChest || !success)
        return;
    if (!_chest) {
        // Takes the video chest from the inventory again, so that the view has one for the next
        // click if the player owns one.
        Fill(OwnedVideoChest());
        // Only this place with a success gets here.
        ExceptionAnalytic::Instance()->AddException(
            "[VideoChestSlotView.ADSManager_OnShow(ADSType type={0}, bool result={1})] KXM-903. "
            "Chest is null. Current scene={2}",
            "VideoSupplyChest", success, engine::Scenes::ActiveSceneName());
        return;
    }
    ShowOpeningPopup(
        _chest,
        [self = engine::Ref<VideoChestSlotView>(this)] {
            if (VideoChestSlotView* view = self.Get())
                view->Fill(view->_chest);
        },
        Torva::ADS::ADSType::None);
}

void VideoChestSlotView::OnCloned(const engine::CloneMap& map) {
    ChestSlotViewBase::OnCloned(map);
    RemapRef(_fullStateObj, map);
    RemapRef(_emptyStateObj, map);
}

// [SECTION] HomeChestsPanel

std::function<void()>& HomeChestsPanel::ChestTabSlot() {
    // Created on the first call, so code that fills the slot during static initialization does not
    // depend on the order of source files. The reset object beside it holds the action that
    // empties the slot.
    static std::function<void()> slot;
    static engine::StaticReset reset{"HomeChestsPanel.ChestTabSlot", [] { slot = {}; }};
    return slot;
}

namespace {
// The shop window's chest tab; the shop window comes with the equipment windows.
[[maybe_unused]] const bool kDeclared =
    Wiring::DeclareSlot("HomeChestsPanel::ChestTabSlot", "scenes",
                        [] { return static_cast<bool>(HomeChestsPanel::ChestTabSlot()); });
}  // namespace

// Only the references are copied. The current video chest, the waiting and ads flags and the
// subscriptions are left out, so a copy starts with their defaults and subscribes for itself when
// enabled.
HomeChestsPanel::HomeChestsPanel(const HomeChestsPanel& other)
    : Component(other),
      _progressLabel(other._progressLabel),
      _timePanel(other._timePanel),
      _infoPanel(other._infoPanel),
      _timeLocLabel(other._timeLocLabel),
      _timeParams(other._timeParams),
      _freeChestBtn(other._freeChestBtn) {}

void HomeChestsPanel::FillSlots() {
    for (SimpleChestSlotView* slot :
         gameObject()->GetComponentsInChildren<SimpleChestSlotView>(true)) {
        // Stays null when no owned chest has this slot number, and filling with null shows the
        // slot as empty. With chests in slots 0 and 2, the view of slot 1 gets null. Video chests
        // are skipped because they are not shown in these slots.
        std::shared_ptr<Chest> owned;
        for (const auto& chest : Inventory::Instance()->Chests())
            if (chest && chest->Type != Chest::ChestType::VIDEO && chest->Slot == slot->Slot())
                owned = chest;
        slot->Fill(owned);
    }
}

void HomeChestsPanel::OnEnable() {
    // The panel's slots show the owned chests; a tapped one opens the info
    // popup, whose buttons act on that slot.
    for (SimpleChestSlotView* slot :
         gameObject()->GetComponentsInChildren<SimpleChestSlotView>(true))
        slot->InitCallbacks(
            [view = engine::Ref<ChestSlotViewBase>(slot)](const std::shared_ptr<Chest>& chest) {
                ChestInfoPopupCtrl().Show(chest, view.Get());
            });
    FillSlots();
    // The handlers capture the panel directly, so they may live only as long as it is enabled;
    // OnDisable clears them together.
    _enabledEvents += Inventory::Instance()->OnNewChestToInventoryAdded.Subscribe(
        [this](const std::shared_ptr<Chest>&) { FillSlots(); });
    ShopChestsManager* chests = Chests();
    _enabledEvents += chests->OnChestUnlockedEvent.Subscribe(
        [this](const std::shared_ptr<Chest>&) { FillProgressLabel(); });
    _enabledEvents += chests->OnChestCompletedEvent.Subscribe(
        [this](const std::shared_ptr<Chest>&) { FillProgressLabel(); });
    _enabledEvents +=
        DurationManager::OnTick.Subscribe([this](const std::shared_ptr<IItemWithDuration>& item) {
            // Ticks carry any item with a duration; the cast gives null for those that are not
            // chests, and the type check leaves only the video chest for the time display.
            if (auto chest = std::dynamic_pointer_cast<Chest>(item);
                chest && chest->Type == Chest::ChestType::VIDEO)
                FillTime(chest);
        });
    _enabledEvents +=
        DurationManager::OnEnd.Subscribe([this](const std::shared_ptr<IItemWithDuration>& item) {
            auto chest = std::dynamic_pointer_cast<Chest>(item);
            if (!chest)
                return;
            // A countdown that ends can change the number of ready chests, so the label is
            // refreshed for any chest, the time display only for the video chest.
            FillProgressLabel();
            if (chest->Type == Chest::ChestType::VIDEO)
                FillTime(chest);
        });
    // Draws the current state once, since the handlers above react only to later changes.
    FillProgressLabel();
    FillTime(OwnedVideoChest());
}

void HomeChestsPanel::OnDisable() {
    _enabledEvents.Clear();
}

void HomeChestsPanel::FillProgressLabel() {
    if (!_progressLabel)
        return;
    const auto& owned = Inventory::Instance()->Chests();
    int32_t all = static_cast<int32_t>(owned.size());
    // The total leaves out the video chest. With five owned chests, one of them a video chest, and
    // two counted as ready, the numbers read 2/4.
    if (OwnedVideoChest())
        --all;
    _progressLabel->SetText(game::FormatComposite(
        "[FFC233FF]{0}[-]/{1}", InventoryChests::GetCountOfReadyForOpenChests(false), all));
}

void HomeChestsPanel::FillTime(const std::shared_ptr<Chest>& videoChest) {
    // Remembered even when null, so later clicks and video results see that there is no chest; the
    // panels then keep their last look.
    _vChest = videoChest;
    if (!videoChest)
        return;
    const int64_t left = SecondsLeft(*videoChest);
    const bool counting = left > 0;
    SetActive(_infoPanel, !counting);
    SetActive(_timePanel, counting);
    if (counting)
        TimeUtils::SetChestTimeLocalization(left, _timeLocLabel.Get(), _timeParams.Get());
    // Runs on each tick of the video chest, so the button is touched only when its state is wrong.
    // With 75 seconds left `counting` is true and an enabled button is disabled; at 0 a disabled
    // one is enabled again.
    if (engine::ui::UIButton* button = _freeChestBtn.Get();
        button && button->isEnabled() == counting)
        button->SetIsEnabled(!counting);
}

void HomeChestsPanel::OnFreeChestBtnClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnMain);
    if (!HaveVideo(Torva::ADS::ADSType::VideoChest))
        return;
    // A chest that is still counting down must not start a video, so a click then only plays the
    // sound.
    if (_vChest && _vChest->State() != Chest::ChestState::Unlocked)
        return;
    // Flag first, then popup, then video: the popup's condition needs the flag, and a result that
    // arrives inside the show call must find a wait it can end.
    _isWaiting = true;
    WaitingPopup::ShowPopupWhile([self = engine::Ref<HomeChestsPanel>(this)] {
        HomeChestsPanel* panel = self.Get();
        return panel && panel->_isWaiting;
    });
    const auto& show = ShopChestsManager::Services().ShowAds;
    auto done = [self = engine::Ref<HomeChestsPanel>(this)](bool finished) {
        HomeChestsPanel* panel = self.Get();
        engine::Log::Info("[HomeChestsPanel] video chest video finished={}", finished);
        if (!panel)
            return;
        // Both branches end the wait: ADSManager_OnShow lowers the flag itself before it opens the
        // chest.
        if (finished)
            panel->ADSManager_OnShow(Torva::ADS::ADSType::VideoChest, true);
        else
            panel->_isWaiting = false;
        if (!HaveVideo(Torva::ADS::ADSType::VideoChest)) {
            panel->haveAds = false;
            // Stops the search in LateUpdate, so nothing there brings back the button hidden
            // below.
            panel->endAds = true;
            if (panel->_freeChestBtn)
                panel->_freeChestBtn->gameObject()->SetActive(false);
        }
    };
    if (!show || !show(Torva::ADS::ADSType::VideoChest, done)) {
        // No result will come: the waiting popup closes and the player hears why.
        _isWaiting = false;
        EndWaitAndTellNoVideo();
    }
}

void HomeChestsPanel::ADSManager_OnShow(Torva::ADS::ADSType place, bool success) {
    // Cleared before the checks so that each outcome ends the wait, including one with no chest to
    // open.
    _isWaiting = false;
    if (!_vChest || place != Torva::ADS::ADSType::VideoChest || !success)
        return;
    ShowOpeningPopup(
        _vChest,
        [self = engine::Ref<HomeChestsPanel>(this)] {
            if (HomeChestsPanel* panel = self.Get()) {
                panel->FillProgressLabel();
                // Reads the panel's chest when the opening is done, because a tick may have put
                // the next video chest there in the meantime.
                panel->FillTime(panel->_vChest);
            }
        },
        Torva::ADS::ADSType::VideoChest);
}

void HomeChestsPanel::OnChestBtnClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnMain);
    // Calling an empty std::function would throw, so a slot nobody has filled is reported instead.
    if (const auto& chestTab = ChestTabSlot())
        chestTab();
    else
        Wiring::ReportEmpty("HomeChestsPanel::ChestTabSlot", "opening the shop's chest tab");
}

void HomeChestsPanel::LateUpdate() {
    // The search ends once a video has been found or the ads have run out; until then it repeats
    // at the cCheckAds interval.
    if (endAds || haveAds)
        return;
    _delta += engine::Time::deltaTime();
    if (_delta < cCheckAds)
        return;
    _delta = 0.0f;
    if (_freeChestBtn && HaveVideo(Torva::ADS::ADSType::VideoChest)) {
        _freeChestBtn->gameObject()->SetActive(true);
        // Set only together with showing the button, so without a button or a video the search
        // goes on.
        haveAds = true;
    }
}

void HomeChestsPanel::OnCloned(const engine::CloneMap& map) {
    RemapRef(_progressLabel, map);
    RemapRef(_timePanel, map);
    RemapRef(_infoPanel, map);
    RemapRef(_timeLocLabel, map);
    RemapRef(_timeParams, map);
    RemapRef(_freeChestBtn, map);
}

// [SECTION] ChestsSmallNotificationView

void ChestsSmallNotificationView::OnEnable() {
    _newChest = Inventory::Instance()->OnNewChestToInventoryAdded.Subscribe(
        engine::Bind(this, &ChestsSmallNotificationView::OnNewChestAdded));
}

void ChestsSmallNotificationView::OnDisable() {
    _newChest.Reset();
}

void ChestsSmallNotificationView::OnNewChestAdded(const std::shared_ptr<Chest>& chest) {
    // Video chests are ignored: their arrival does not raise the notification.
    if (chest && chest->Type != Chest::ChestType::VIDEO && _MainObj)
        _MainObj->SetActive(true);
}

void ChestsSmallNotificationView::OnMenuClicked() {
    StartTask(HideAtEndOfFrame());
}

engine::Task ChestsSmallNotificationView::HideAtEndOfFrame() {
    // The object stays active for the rest of the frame in which the click is handled. It is
    // checked again after the wait, since it may be gone by then.
    co_await engine::EndOfFrame();
    if (_MainObj)
        _MainObj->SetActive(false);
}

}  // namespace GameUI
