/*
 * Plays a purchase and an equipment change through the menu's own windows by tapping what a player
 * would tap. A hook calls Poll each frame; it runs one step of a state machine, and a step that
 * has to wait returns and is tried again on the next poll. The steps share the slot being
 * searched, the chosen weapon and the weapon that was in the slot before, which links the purchase
 * to the equipment change after it. A step is confirmed by what the profile and the window show,
 * and the first failure stops the road for good.
 */
#include "apps/client/menu_road.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <vector>

#include "apps/client/client_console.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/scenes.h"
#include "engine/core/transform.h"
#include "engine/localization/localization.h"
#include "engine/ui/ui_camera.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_sprite.h"
#include "game/equipment_ui/weapons_window.h"
#include "game/foundation/shop_cost.h"
#include "game/foundation/static_and_const_items.h"
#include "game/menu/home_window.h"
#include "game/menu/main_menu_head.h"
#include "game/profile/local_user.h"
#include "game/profile/weapon.h"
#include "game/profile/weapon_slot.h"
#include "game/shop/price_view.h"
#include "game/tutorial/menu_tutorial_controller.h"
#include "game/ui/popup_manager.h"
#include "game/ui/prompt_popup.h"
#include "game/ui/windows_manager.h"

namespace client {
namespace {

// Slots are numbered from 1, so a search runs from 1 to 7 and a lookedAt_ of 8 means every slot
// was seen.
constexpr int32_t kSlots = 7;

double Now() {
    return engine::Time::realtimeSinceStartup();
}

engine::GameObject* At(engine::Component* root, const std::string& path) {
    if (!root)
        return nullptr;
    engine::Transform* t = root->transform()->Find(path);
    return t ? t->gameObject() : nullptr;
}

bool Shown(engine::Component* root, const std::string& path) {
    engine::GameObject* go = At(root, path);
    return go && go->activeInHierarchy();
}

bool Active(engine::Component* c) {
    return c && c->gameObject()->activeInHierarchy();
}

std::vector<GameUI::PopupInfo*> ShownPopups() {
    std::vector<GameUI::PopupInfo*> shown;
    if (auto* popups = GameUI::PopupManager::InstanceIfExists())
        for (GameUI::PopupInfo* p : popups->Popups())
            if (p && p->gameObject()->activeInHierarchy())
                shown.push_back(p);
    return shown;
}

// Joins the digits and skips everything else, so a price keeps its value with group separators: "1
// 250" and "1,250" both give 1250. Text without digits gives 0.
int32_t Number(const std::string& text) {
    int32_t n = 0;
    for (char c : text)
        if (c >= '0' && c <= '9')
            n = n * 10 + (c - '0');
    return n;
}

std::string WeaponText(const std::shared_ptr<Weapon>& weapon) {
    if (!weapon)
        return "none";
    return "\"" + engine::Localization::GetText(weapon->Name()) + "\" (" +
           std::to_string(weapon->ItemID()) + ")";
}

}  // namespace

MenuRoad::MenuRoad(ClientConsole& console, MenuRoadOptions options)
    : console_(console), options_(options) {
    // The hook captures this, so the destructor has to remove it before the object goes away.
    hook_ = engine::FrameHooks::Add(engine::FramePhase::PollIO, [this] { Poll(); });
    // With neither road asked for there is nothing to play, and Poll returns at once from the
    // start.
    if (!options_.purchase && !options_.equip)
        step_ = Step::Done;
}

MenuRoad::~MenuRoad() {
    engine::FrameHooks::Remove(hook_);
}

void MenuRoad::Fail(const std::string& why) {
    // Only the first reason is kept and printed. A non-empty failure_ also makes Poll return
    // early, so no step runs after it.
    if (!failure_.empty())
        return;
    failure_ = why;
    console_.Summary("road: " + why);
}

void MenuRoad::Enter(Step step) {
    step_ = step;
    // Restarts the clock that Poll checks against the step limit; a step that stays in place must
    // not call Enter, or it would never time out.
    since_ = std::chrono::steady_clock::now();
}

// True only when the tap was made and landed on the object. Steps call this on every poll, so the
// same object is tapped at most once a second: after a tap at 10.0 s, a call at 10.4 s returns
// false and one at 11.0 s may tap again.
bool MenuRoad::TapOnce(engine::GameObject* go) {
    if (!go || (go == lastTapped_ && Now() - lastTapAt_ < 1.0))
        return false;
    // A list springing to its selection moves under the finger for a few
    // frames: the tap waits until it reaches the object itself.
    if (engine::ui::UICamera::Raycast(player_.ScreenPoint(go)) != go)
        return false;
    // Noted before the tap's result is known, so a tap that landed elsewhere also waits its second
    // before the next try.
    lastTapped_ = go;
    lastTapAt_ = Now();
    return player_.Tap(go) == go;
}

bool MenuRoad::MenuIdle() {
    // A popup would take the tap meant for the home window, so the road starts only with none
    // showing, the windows unblocked and the home window active.
    if (!ShownPopups().empty())
        return false;
    auto* windows = GameUI::WindowsManager::Instance();
    return windows && !windows->IsBlocked() && windows->ActiveWindow() &&
           windows->ActiveWindow()->Type() == GameUI::WindowType::Home;
}

std::string MenuRoad::WalletText() const {
    char line[120];
    std::snprintf(line, sizeof line, "money %d, gems %d", LocalUser::Money(), LocalUser::Gems());
    return line;
}

std::string MenuRoad::SlotText(int32_t slot) {
    const auto& slots = LocalUser::WeaponSlot();
    return "slot " + std::to_string(slot) + ": " +
           WeaponText(slots ? slots->GetWpn(slot) : nullptr);
}

// Null until the window is active, its list holds this slot's items and one of them is selected.
// Callers read _items and the info panel only after this, so they don't work on the previous
// slot's entries.
GameUI::WeaponsWindow* MenuRoad::WindowFilled(int32_t slot) const {
    auto* w = engine::FindObjectOfType<GameUI::WeaponsWindow>();
    if (!w || !Active(w) || w->FilledItemsSlotID() != slot || !w->SelectedItem())
        return nullptr;
    return w;
}

bool MenuRoad::ShowSlot(int32_t slot) {
    auto* w = engine::FindObjectOfType<GameUI::WeaponsWindow>();
    if (!w || !Active(w))
        return false;
    // With the right list in but nothing selected yet it just waits; the tab is tapped only while
    // another slot's list is showing.
    if (w->FilledItemsSlotID() == slot)
        return WindowFilled(slot) != nullptr;
    TapOnce(At(w, "Tabs/Tab" + std::to_string(slot)));
    return false;
}

void MenuRoad::Poll() {
    // These checks come before the step limit, so a finished or failed road never reports a
    // timeout. Time spent in another scene or in the tutorial still counts towards the current
    // step.
    if (!begun_ || step_ == Step::Done || !failure_.empty())
        return;
    if (engine::Scenes::ActiveSceneName() != "Menu")
        return;
    // The menu tutorial's dim covers the menu while it runs.
    if (auto* tutorial = MenuTutorial::MenuTutorialController::Instance();
        tutorial && tutorial->IsRunning())
        return;
    const double inStep =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - since_).count();
    // Idle has no limit because the menu may take any time to become free. A choosing step has one
    // limit for its whole search, since moving from slot to slot does not call Enter.
    if (step_ != Step::Idle && inStep > kStepLimitSeconds)
        return Fail("the menu road stood still for " +
                    std::to_string(static_cast<int>(kStepLimitSeconds)) + " s");
    switch (step_) {
        case Step::Idle:
            if (!MenuIdle())
                return;
            if (TapOnce(At(engine::FindObjectOfType<GameUI::HomeWindow>(), "BtnWeapons"))) {
                console_.Road("road: the weapons window from the home window");
                Enter(Step::OpenWeapons);
            }
            return;
        case Step::OpenWeapons:
            // The search begins at slot 1, so the step waits for that list to be filled before it
            // sets lookedAt_.
            if (!WindowFilled(1))
                return;
            lookedAt_ = 1;
            Enter(options_.purchase ? Step::ChooseToBuy : Step::ChooseToEquip);
            return;
        case Step::ChooseToBuy:
            return ChooseToBuy();
        case Step::Buying:
        case Step::Bought:
            return Buy();
        case Step::ChooseToEquip:
            return ChooseToEquip();
        case Step::Equipping:
            return Equip();
        case Step::Closing:
            return Close();
        case Step::Done:
            return;
    }
}

// Searches the slots' lists over several polls, with lookedAt_ keeping the place between them.
// True means either that a tab is still changing or that chosen_ was just set; the caller returns
// in both cases and tells them apart on its next poll by chosen_.weapon. False means that every
// slot was searched and nothing fitted.
template <class Fits>
bool MenuRoad::LookThroughSlots(Fits fits) {
    while (lookedAt_ <= kSlots) {
        if (!ShowSlot(lookedAt_))
            return true;  // the tab is on its way
        GameUI::WeaponsWindow* w = WindowFilled(lookedAt_);
        for (const auto& ref : w->_items)
            if (GameUI::WeaponItem* entry = ref.Get(); entry && fits(*entry)) {
                chosen_ = {entry->ItemData(), lookedAt_};
                return true;
            }
        ++lookedAt_;
    }
    return false;
}

// The info panel once the chosen weapon's entry is selected in its slot's
// list (tapped until it is); null while on the way or when it left the list.
GameUI::WeaponInfo* MenuRoad::ChosenSelected(const char* road) {
    GameUI::WeaponsWindow* w = WindowFilled(chosen_.slot);
    if (!w)
        return nullptr;
    GameUI::WeaponItem* entry = nullptr;
    for (const auto& ref : w->_items)
        if (ref && ref->ItemData() == chosen_.weapon)
            entry = ref.Get();
    // The list is filled at this point, so a missing entry is a failure and not something to wait
    // for.
    if (!entry) {
        Fail(std::string(road) + ": " + WeaponText(chosen_.weapon) + " left the list");
        return nullptr;
    }
    // Selecting takes effect on a later poll, so the panel is handed out only once the window
    // itself reports this entry as selected.
    if (w->SelectedItem() != entry) {
        TapOnce(entry->gameObject());
        return nullptr;
    }
    return w->_wpnInfo.Get();
}

// A weapon the player can buy: not owned, open at his level, priced in
// money he has; the info panel shows the price once it is tapped.
void MenuRoad::ChooseToBuy() {
    if (!chosen_.weapon) {
        const int32_t money = LocalUser::Money();
        // The conditions use both the weapon's data and the marks its entry shows, so an entry
        // that either of them rules out is passed over.
        const bool looking = LookThroughSlots([&](GameUI::WeaponItem& entry) {
            const auto weapon = entry.ItemData();
            const ShopCost* cost = weapon ? weapon->Shop_Cost() : nullptr;
            return weapon && !weapon->IsBuyed && !weapon->IsDefault() && weapon->Enabled() &&
                   !Shown(&entry, "Owned") && !Shown(&entry, "Equipped") &&
                   !Shown(&entry, "Locked") && cost &&
                   ShopCostHelper::IsCoins(cost->SelectedVCost()) &&
                   cost->SelectedVCost() <= static_cast<uint32_t>(money);
        });
        if (!looking)
            return Fail("purchase: no weapon of any slot is for sale at this player's money (" +
                        WalletText() + ")");
        return;
    }
    GameUI::WeaponInfo* info = ChosenSelected("purchase");
    auto* state = info ? info->_activeStateView.Get() : nullptr;
    if (!Active(state))
        return;
    engine::GameObject* buy = At(state, "BtnBuy");
    auto* price = buy ? buy->GetComponent<GameUI::Additional::PriceView>() : nullptr;
    const std::string shown = price && price->_priceLabel
                                  ? engine::ui::UITestDriver::ShownText(*price->_priceLabel.Get())
                                  : std::string();
    const bool gold = price && price->_currencySprite &&
                      price->_currencySprite->spriteName() == StaticAndConstItems::GoldSpriteName3;
    // The price is checked again as the panel displays it, in currency and amount, because the
    // search went by the weapon's cost data and the player pays what is shown.
    if (!gold || Number(shown) > LocalUser::Money())
        return Fail("purchase: " + WeaponText(chosen_.weapon) + " shows the price \"" + shown +
                    "\"" + (gold ? "" : " in gems") + ", beyond " + WalletText());
    if (!TapOnce(buy))
        return;
    // Recorded in the same poll as the tap, before a later poll answers the confirmation, so these
    // are the values from before the purchase. slotBefore_ also tells ChooseToEquip which weapon
    // to put back.
    moneyBefore_ = LocalUser::Money();
    gemsBefore_ = LocalUser::Gems();
    slotBefore_ = LocalUser::WeaponSlot()->GetWpn(chosen_.slot);
    confirmed_ = false;
    console_.Road("purchase: " + WeaponText(chosen_.weapon) + " for " + shown +
                  " money; before: " + WalletText() + "; " + SlotText(chosen_.slot));
    Enter(Step::Buying);
}

void MenuRoad::Buy() {
    // The first popup showing decides this poll: a prompt gets its yes button tapped, again after
    // a second if it stays, and any other popup ends the road with its text in the message.
    if (step_ == Step::Buying) {
        // The confirmation asks first; the answer comes from the web API.
        for (GameUI::PopupInfo* p : ShownPopups()) {
            if (auto* prompt = dynamic_cast<GameUI::PromptPopup*>(p)) {
                if (TapOnce(At(prompt, "BtnYes")))
                    console_.Road("purchase: confirmed");
                confirmed_ = true;
                return;
            }
            // Anything else (not enough money, an error) ends the road.
            std::string said;
            for (auto* label : p->gameObject()->GetComponentsInChildren<engine::ui::UILabel>())
                said += (said.empty() ? "" : " ") + engine::ui::UITestDriver::ShownText(*label);
            return Fail("purchase: the popup \"" + p->gameObject()->name() + "\" says \"" + said +
                        "\"");
        }
        // Having seen the prompt is not enough; the weapon must also be marked as bought before
        // the result is reported.
        if (!confirmed_ || !chosen_.weapon->IsBuyed)
            return;
        console_.Road("purchase: " + WeaponText(chosen_.weapon) + " bought; after: " +
                      WalletText() + " (was money " + std::to_string(moneyBefore_) + ", gems " +
                      std::to_string(gemsBefore_) + "); " + SlotText(chosen_.slot));
        Enter(Step::Bought);
        return;
    }
    // The shop equips what it sold in its slot: the window follows.
    GameUI::WeaponsWindow* w = engine::FindObjectOfType<GameUI::WeaponsWindow>();
    GameUI::WeaponInfo* info = w ? w->_wpnInfo.Get() : nullptr;
    if (!info || !Active(info->_equippedStateView.Get()))
        return;
    console_.Summary("road: purchase done, money " + std::to_string(moneyBefore_) + " -> " +
                     std::to_string(LocalUser::Money()));
    // The search state is cleared so that the equipment change starts again from slot 1.
    // slotBefore_ is kept on purpose, as the weapon to look for first.
    lookedAt_ = 1;
    chosen_ = {};
    Enter(options_.equip ? Step::ChooseToEquip : Step::Closing);
}

// An owned weapon not in its slot: the one the purchase took out first.
void MenuRoad::ChooseToEquip() {
    if (!chosen_.weapon) {
        // Empty when no purchase was made or the slot held nothing, and then any owned weapon that
        // is not equipped will do.
        const auto before = slotBefore_;
        const bool looking = LookThroughSlots([&](GameUI::WeaponItem& entry) {
            return Shown(&entry, "Owned") && !Shown(&entry, "Equipped") &&
                   (!before || entry.ItemData() == before);
        });
        if (!looking && before) {
            // That one may not be listed (a default weapon): any owned one.
            slotBefore_ = nullptr;
            lookedAt_ = 1;
            return;
        }
        if (!looking)
            return Fail("equipment change: no owned weapon is out of its slot");
        return;
    }
    GameUI::WeaponInfo* info = ChosenSelected("equipment change");
    auto* state = info ? info->_unequippedStateView.Get() : nullptr;
    // Read before the tap, while the slot still holds the weapon about to be replaced. From here
    // on slotBefore_ stands for that one, which the closing summary names.
    const auto before = LocalUser::WeaponSlot()->GetWpn(chosen_.slot);
    if (!Active(state) || !TapOnce(At(state, "BtnEquip")))
        return;
    slotBefore_ = before;
    console_.Road("equipment change: " + WeaponText(chosen_.weapon) + " into slot " +
                  std::to_string(chosen_.slot) + "; before: slot " + std::to_string(chosen_.slot) +
                  ": " + WeaponText(before));
    Enter(Step::Equipping);
}

void MenuRoad::Equip() {
    GameUI::WeaponsWindow* w = engine::FindObjectOfType<GameUI::WeaponsWindow>();
    GameUI::WeaponInfo* info = w ? w->_wpnInfo.Get() : nullptr;
    // This step expects no popup at all, so one showing up ends the road instead of being
    // answered.
    if (!ShownPopups().empty()) {
        GameUI::PopupInfo* p = ShownPopups().back();
        return Fail("equipment change: the popup \"" + p->gameObject()->name() + "\" showed");
    }
    // The slot's event moves the window's marker once the web API agreed.
    if (LocalUser::WeaponSlot()->GetWpn(chosen_.slot) != chosen_.weapon || !info ||
        !Active(info->_equippedStateView.Get()))
        return;
    for (const auto& ref : w->_items)
        if (ref && ref->ItemData() == chosen_.weapon && !Shown(ref.Get(), "Equipped"))
            return;
    console_.Road("equipment change: after: " + SlotText(chosen_.slot));
    console_.Summary("road: equipment change done, " + SlotText(chosen_.slot) + " (was " +
                     WeaponText(slotBefore_) + ")");
    Enter(Step::Closing);
}

// Taps back until the home window is the active one, at most once a second for the same button, so
// a window still closing does not get a second tap at once.
void MenuRoad::Close() {
    auto* windows = GameUI::WindowsManager::Instance();
    if (windows && windows->ActiveWindow() &&
        windows->ActiveWindow()->Type() == GameUI::WindowType::Home) {
        Enter(Step::Done);
        return;
    }
    // The head's back button, as a player leaves a window.
    for (auto* head : engine::FindObjectsOfType<GameUI::MainMenuHead>())
        if (TapOnce(At(head, "BtnBack")))
            return;
}

}  // namespace client
