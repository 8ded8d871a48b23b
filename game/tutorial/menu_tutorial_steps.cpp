/*
 * Builds the menu tutorial's ten steps and plays each one against the live menu. A step's Execute
 * keeps the done handler, reads what the step before handed on out of the std::any, subscribes to
 * an event or sets a click handler that will end it, then points the arrow and lays a copy of the
 * button above the dim. Lookups in windows that are still filling run as coroutines that retry
 * over a few frames. A step with nothing to offer finishes at once with empty data, which a later
 * step needing a weapon or a tab reads as its own reason to pass.
 */
#include "game/tutorial/menu_tutorial_steps.h"

#include <stdexcept>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_widget.h"
#include "game/equipment_ui/weapons_window.h"
#include "game/equipment_ui/wears_window.h"
#include "game/profile/equipment_slots.h"
#include "game/profile/grenade.h"
#include "game/profile/local_user.h"
#include "game/profile/newly_added_items_manager.h"
#include "game/profile/weapon.h"
#include "game/profile/wear.h"
#include "game/progression/contracts_window.h"
#include "game/progression/quest.h"
#include "game/progression/quests_manager.h"
#include "game/shop/chest.h"
#include "game/shop/chest_slot_views.h"
#include "game/shop/shop_chests_manager.h"
#include "game/shop/shop_manager.h"
#include "game/ui/popup_info.h"
#include "game/ui/popup_manager.h"
#include "game/ui/popup_type.h"
#include "game/ui/window_base.h"
#include "game/ui/window_type.h"
#include "game/ui/windows_manager.h"

namespace MenuTutorial {

namespace {

using Side = engine::ui::UIAnchor::Side;
using engine::ui::UIButton;
using engine::ui::UIWidget;

// Unit directions handed to PrepareArrow as the arrow's normal.
constexpr glm::vec2 kRight{1.0f, 0.0f};
constexpr glm::vec2 kUp{0.0f, 1.0f};
constexpr glm::vec2 kDown{0.0f, -1.0f};
constexpr glm::vec2 kLeft{-1.0f, 0.0f};
// Tries of a lookup in a window that fills over the next frames.
constexpr int32_t kTries = 10;

// Null in gives null out, so an optional object can be passed straight through.
UIWidget* WidgetOf(engine::GameObject* go) {
    return go ? go->GetComponent<UIWidget>() : nullptr;
}

// Throws instead of returning null: a step that finds no button while it starts then ends the
// tutorial rather than wait for a press that cannot come.
UIButton* ButtonOf(engine::GameObject* go) {
    if (!go)
        throw std::runtime_error("no menu object for the step's button");
    auto* button = go->GetComponent<UIButton>();
    if (!button)
        throw std::runtime_error("the menu object \"" + go->name() + "\" is no button");
    return button;
}

// The caption of a home button.
engine::ui::UIWidget* CaptionOf(engine::GameObject* button) {
    // Looks for a child named "Label". Null when the button or the child is missing, which lets
    // steps 3 and 7 fall back to the button's own widget for the arrow.
    engine::Transform* t = button ? button->transform()->Find("Label") : nullptr;
    return t ? t->gameObject()->GetComponent<UIWidget>() : nullptr;
}

// The path may go down several levels, as in "Active/BtnUnlock". A null object or a missing child
// gives null, so callers test the result before using it.
engine::GameObject* ChildAt(engine::GameObject* go, const char* path) {
    engine::Transform* t = go ? go->transform()->Find(path) : nullptr;
    return t ? t->gameObject() : nullptr;
}

GameUI::WindowsManager* Windows() {
    return GameUI::WindowsManager::Instance();
}

// A subscription to windows shown through the fader, calling `shown` for
// windows of `type` only.
engine::Subscription OnWindowShown(GameUI::WindowType type,
                                   std::function<void(GameUI::WindowBase*)> shown) {
    GameUI::WindowsManager* wm = Windows();
    if (!wm)
        throw std::runtime_error("the menu has no window stack");
    // The lambda outlives this call, so it captures the type and the callback by value. Callers
    // keep the returned subscription in _events, where Dispose drops it.
    return wm->OnWindowShownWithFader.Subscribe([type, shown](GameUI::WindowType t) {
        if (t != type)
            return;
        // The event carries only a window type, so the window itself is taken from the stack at
        // that moment. It can be null, and callers cast it with dynamic_cast or hand it on through
        // a Ref.
        GameUI::WindowsManager* m = Windows();
        shown(m ? m->ActiveWindow() : nullptr);
    });
}

}  // namespace

// The order is a contract, because each result goes to the next step: 3 hands a DroppedWeapon to
// 4, 4 hands the weapon to 5, and 7 hands the window and tab to 8. Moving or inserting a step
// breaks these pairs without a compile error, since the data travels as std::any. The vector's
// length has to stay in line with the controller's kStepsCount.
std::vector<std::unique_ptr<BaseMenuTutorialStep>> MakeMenuTutorialSteps(
    const std::shared_ptr<BaseMenuTutorialStep::BaseData>& baseData, int32_t tutorQuestID,
    int32_t armorID) {
    std::vector<std::unique_ptr<BaseMenuTutorialStep>> steps;
    steps.push_back(std::make_unique<OpenContractsWindowStep>(baseData));
    steps.push_back(std::make_unique<TakeTutorialContractRewardStep>(baseData, tutorQuestID));
    steps.push_back(std::make_unique<OpenTutorChestStep>(baseData));
    steps.push_back(std::make_unique<OpenWeaponsWindowStep>(baseData));
    steps.push_back(std::make_unique<EquipDroppedMachineGunStep>(baseData));
    steps.push_back(std::make_unique<OpenUpgradeWindowStep>(baseData));
    steps.push_back(std::make_unique<UpgradeMachineGunStep>(baseData));
    steps.push_back(std::make_unique<OpenEquipmentWindowStep>(baseData));
    steps.push_back(std::make_unique<BuyAndEquipArmorStep>(baseData, armorID));
    steps.push_back(std::make_unique<PressBattleButtonStep>(baseData));
    return steps;
}

// Dropping the subscriptions here keeps a later event from reaching a step that has already
// finished. Callbacks therefore call Dispose before Done, which keeps the report to a single one.
void WindowWaitingStep::Dispose() {
    BaseMenuTutorialStep::Dispose();
    _events.Clear();
}

// [SECTION] 0: open the contracts window

void OpenContractsWindowStep::Execute(std::any, StepDone onStepDoneHandler) {
    ShowMessage(Side::BottomRight);
    _onStepDoneHandler = std::move(onStepDoneHandler);
    // Subscribed before the button is offered, so the window's opening cannot be missed.
    _events += OnWindowShown(GameUI::WindowType::Contracts, [this](GameUI::WindowBase* window) {
        Dispose();
        // If the active window is not the contracts window the cast gives null and the tab stays
        // null; step 1 then goes straight to its Finish.
        auto* contracts = dynamic_cast<GameUI::ContractsWindow*>(window);
        GameUI::TabViewBase* tab =
            contracts ? contracts->ShowTabByType<GameUI::ContractsWindowDailyTab>() : nullptr;
        Done(WindowWithTab{window, tab});
    });
    engine::GameObject* button = Ref(TutorGOType::OpenContractsWinBtn);
    PrepareArrow(WidgetOf(button), 2, 3, kRight);
    // The empty click handler is deliberate: the window's appearance ends this step, not the
    // press.
    Ctrl()->CloneAndPrepareButton(ButtonOf(button), {}, false);
    Ctrl()->SetHighlight(CaptionOf(button));
}

// [SECTION] 1: take the tutorial contract's reward

void TakeTutorialContractRewardStep::Execute(std::any additionalData, StepDone onStepDoneHandler) {
    _onStepDoneHandler = std::move(onStepDoneHandler);
    // The pointer form of any_cast returns null for an empty or differently typed value instead of
    // throwing, so a previous step that handed on nothing is handled as "no window".
    const auto* data = std::any_cast<WindowWithTab>(&additionalData);
    _window = data ? data->Window : engine::Ref<GameUI::WindowBase>();
    auto* tab = data ? dynamic_cast<GameUI::ContractsWindowDailyTab*>(data->Tab.Get()) : nullptr;
    // The lookup takes a 16-bit ID. The tutorial's quest 250 fits; an ID above 32767 would change
    // its value in the cast.
    GameUI::ContractWindowDailyTabTaskItem* row =
        tab ? tab->GetQuestItemByQuestID(static_cast<int16_t>(_tutorQuestID)) : nullptr;
    // No row or no reward button means there is nothing to claim. Finish still runs, so the window
    // moves on to the chests tab just as after a claim.
    if (!row || !row->TakeRewardBtn()) {
        Finish();
        return;
    }
    // Other quests may complete while the step waits, so the ID is compared before finishing.
    _events +=
        Quests::QuestsManager::Instance()->OnQuestCompleted.Subscribe([this](Quests::Quest& quest) {
            if (quest.ID == _tutorQuestID)
                Finish();
        });
    UIButton* take = row->TakeRewardBtn();
    PrepareArrow(take->gameObject()->GetComponent<UIWidget>(), 1, 2, kUp);
    // Receives the copies of the extra objects. The row is the only one asked for, so the first
    // entry is taken as its copy, and the loop below strips children from that copy while the real
    // row keeps its own.
    std::vector<engine::GameObject*> copies;
    Ctrl()->CloneAndPrepareButton(take, {}, false, copies, {row->gameObject()});
    // The row shows above the dim without its buttons and states.
    for (const char* part : {"Active", "Inactive", "BtnCancel"})
        if (engine::GameObject* go = ChildAt(copies.front(), part))
            engine::DestroyImmediate(go);
}

// Shared by the claimed and the nothing-to-claim path. The window comes from _window because
// Execute's data is gone by the time the quest event fires.
void TakeTutorialContractRewardStep::Finish() {
    Dispose();
    auto* contracts = dynamic_cast<GameUI::ContractsWindow*>(_window.Get());
    GameUI::TabViewBase* tab =
        contracts ? contracts->ShowTabByType<GameUI::ContractsWindowChestsTab>() : nullptr;
    Done(WindowWithTab{_window, tab});
}

// [SECTION] 2: open the tutorial chest

void OpenTutorChestStep::Execute(std::any, StepDone onStepDoneHandler) {
    _onStepDoneHandler = std::move(onStepDoneHandler);
    // The chest slots are the home window's: the chests tab holds none.
    Ctrl()->ShowFirstWindow();
    // Read after ShowFirstWindow, so the active window is the one whose chest slots are searched.
    GameUI::WindowsManager* wm = Windows();
    GameUI::WindowBase* home = wm ? wm->ActiveWindow() : nullptr;
    GameUI::SimpleChestSlotView* slot = nullptr;
    if (home)
        for (auto* view :
             home->gameObject()->GetComponentsInChildren<GameUI::SimpleChestSlotView>())
            if (view->CurrentChest() && view->CurrentChest()->Type == Chest::ChestType::TUTORIAL) {
                // The first slot holding a tutorial chest wins; slots without a chest are passed
                // over.
                slot = view;
                break;
            }
    if (!slot) {
        Skip();
        return;
    }
    // Works in two stages: the opening of the chest popup only adds a second subscription, and the
    // closing of that same popup ends the step. The player thus sees the whole content before the
    // tutorial moves on, and other popups are ignored.
    _events +=
        GameUI::PopupManager::Instance()->OnPopupOpen.Subscribe([this](GameUI::PopupInfo* popup) {
            if (!popup || popup->CurrentType() != PopupType::ChestOpeningPopup)
                return;
            _events += popup->OnPopupClosed().Subscribe([this](const std::string&) {
                Dispose();
                NewlyAddedItemsManager::Clean();
                Done({});
            });
        });
    // Execute returns while the chest is still being offered; the popup subscription above, not
    // this coroutine, reports the step done.
    StartCoroutine(OfferChest(engine::Ref<engine::Component>(slot)));
}

// A locked chest is unlocked first (the tutorial chest unlocks at once),
// then opened.
engine::Task OpenTutorChestStep::OfferChest(engine::Ref<engine::Component> slotRef) {
    // The slot is fetched through the Ref on each use, because it may disappear while the
    // coroutine is suspended. The static_cast holds since Execute builds the Ref from a
    // SimpleChestSlotView.
    auto slotOf = [slotRef] { return static_cast<GameUI::SimpleChestSlotView*>(slotRef.Get()); };
    // A missing slot or an empty one reads as None, so the waits below never touch a null chest.
    auto state = [slotOf] {
        GameUI::SimpleChestSlotView* s = slotOf();
        return s && s->CurrentChest() ? s->CurrentChest()->State() : Chest::ChestState::None;
    };
    // Only a locked chest needs this first button. An already unlocked one passes both waits at
    // once and goes straight to the open button.
    if (state() == Chest::ChestState::Locked) {
        engine::GameObject* unlock = ChildAt(slotOf()->gameObject(), "Active/BtnUnlock");
        UIButton* copy = Ctrl()->CloneAndPrepareButton(ButtonOf(unlock), {}, false);
        PrepareArrow(copy->gameObject()->GetComponent<UIWidget>(), 0, 3, kDown);
        co_await engine::Until([&] { return state() != Chest::ChestState::Locked; });
    }
    // Also ends when the slot is gone. If the slot vanishes while locked, state() turns from
    // Locked to None, which ends the first wait, and !slotOf() then ends this one.
    co_await engine::Until([&] { return state() == Chest::ChestState::Unlocked || !slotOf(); });
    GameUI::SimpleChestSlotView* slot = slotOf();
    if (!slot || !slot->OpenBtn())
        co_return;
    std::vector<engine::GameObject*> copies;
    // The chest's picture and name are copied along with the open button when the slot has them;
    // either may be missing.
    std::vector<engine::GameObject*> shown;
    if (engine::GameObject* chest = ChildAt(slot->gameObject(), "Active/Chest"))
        shown.push_back(chest);
    if (engine::GameObject* name = ChildAt(slot->gameObject(), "Active/Name"))
        shown.push_back(name);
    UIButton* copy = Ctrl()->CloneAndPrepareButton(slot->OpenBtn(), {}, false, copies, shown);
    // The chest's picture is no button above the dim.
    for (engine::GameObject* go : copies)
        if (auto* b = go->GetComponent<UIButton>())
            b->onClick.clear();
    PrepareArrow(copy->gameObject()->GetComponent<UIWidget>(), 0, 3, kDown);
}

// Returns home on the skip path as well as after the popup, so step 3 starts on the window that
// holds its button. The controller is tested because the Ref may be empty by then.
void OpenTutorChestStep::Dispose() {
    WindowWaitingStep::Dispose();
    if (MenuTutorialController* ctrl = Ctrl())
        ctrl->ShowFirstWindow();
}

// [SECTION] 3: open the weapons window

void OpenWeaponsWindowStep::Execute(std::any, StepDone onStepDoneHandler) {
    _onStepDoneHandler = std::move(onStepDoneHandler);
    ShowMessage(Side::BottomRight);
    // The last chest result is preferred. When it is missing or empty, the stored simple chest
    // result is used instead, but only if it came from a tutorial chest; a result of another chest
    // type is dropped, so its items are not taken for the tutorial's.
    ShopChestsManager* chests = ShopManager::Instance()->ChestsManager();
    ShopChestsManager::ResultPtr result = chests ? chests->LastChestResult() : nullptr;
    if ((!result || result->Items.empty()) && chests) {
        auto [type, stored] = chests->GetSimpleChestLastResult();
        if (type == static_cast<int32_t>(Chest::ChestType::TUTORIAL))
            result = stored;
        else
            result = nullptr;
    }
    if (!result || result->Items.empty()) {
        Skip();
        return;
    }
    // A dropped grenade is equipped without asking the player. Only the first grenade in the
    // result counts, and this happens even if no weapon is found below and the step skips.
    ShopManager* shop = ShopManager::Instance();
    for (const ChestResult::Item& item : result->Items)
        if (item.DType == ChestResult::DropType::GRENADE) {
            // Equipping a grenade is putting it into the player's grenade slot.
            for (const auto& grenade : shop->Grenades())
                if (grenade && grenade->ItemID() == item.ItemID) {
                    if (const auto& slot = LocalUser::GrenadeSlot())
                        slot->Set(grenade);
                    break;
                }
            break;
        }
    // The first weapon in the result is taken: with a grenade, weapon 12 and weapon 15 in that
    // order, 12 is handed on. The value stays at -1 when no weapon dropped.
    int32_t weaponId = -1;
    for (const ChestResult::Item& item : result->Items)
        if (item.DType == ChestResult::DropType::WEAPON) {
            weaponId = item.ItemID;
            break;
        }
    if (weaponId < 0) {
        Skip();
        return;
    }
    // weaponId is captured by value because Execute has long returned when the player opens the
    // window.
    _events +=
        OnWindowShown(GameUI::WindowType::Weapons, [this, weaponId](GameUI::WindowBase* window) {
            Dispose();
            Done(DroppedWeapon{weaponId, window});
        });
    engine::GameObject* button = Ref(TutorGOType::OpenWpnWinBtn);
    UIWidget* caption = CaptionOf(button);
    PrepareArrow(caption ? caption : WidgetOf(button), 3, 2, kRight);
    Ctrl()->CloneAndPrepareButton(ButtonOf(button), {}, false);
    Ctrl()->SetHighlight(caption);
}

// [SECTION] 4: equip the dropped weapon

void EquipDroppedMachineGunStep::Execute(std::any additionalData, StepDone onStepDoneHandler) {
    _onStepDoneHandler = std::move(onStepDoneHandler);
    const auto* dropped = std::any_cast<DroppedWeapon>(&additionalData);
    // Nothing has been shown yet, so Done goes out without the Dispose that Skip would add. The
    // empty data makes step 5 skip.
    if (!dropped || dropped->WeaponId == -1) {
        Done({});
        return;
    }
    // The record is copied into the coroutine: dropped points into additionalData, which dies when
    // Execute returns.
    StartCoroutine(SelectAndOffer(*dropped));
}

engine::Task EquipDroppedMachineGunStep::SelectAndOffer(DroppedWeapon dropped) {
    auto window = [&] { return dynamic_cast<GameUI::WeaponsWindow*>(dropped.Window.Get()); };
    // An empty list gets one extra frame before the counted tries. At worst the lookup takes 11
    // frames: this one and one after each of the 10 failed tries.
    if (window() && window()->FilledItemsCount() == 0)
        co_await engine::NextFrame();
    std::shared_ptr<Weapon> weapon;
    for (int32_t tries = 0; tries < kTries; ++tries) {
        if (window() && window()->SelectWeaponByID(dropped.WeaponId, weapon) && weapon)
            break;
        // Clears whatever a failed selection may have left, so the test after the loop sees a
        // weapon only on success.
        weapon = nullptr;
        co_await engine::NextFrame();
    }
    if (!weapon) {
        Done({});
        co_return;
    }
    // A weapon already in use needs no press, but it is still handed on so that step 5 can offer
    // its upgrade. The value must be exactly a shared_ptr<Weapon>, the type step 5 asks any_cast
    // for.
    if (weapon->IsUsedByLocalUser()) {
        Done(weapon);
        co_return;
    }
    UIButton* equip = ButtonOf(Ref(TutorGOType::EquipWpnBtn));
    PrepareArrow(equip->gameObject()->GetComponent<UIWidget>(), 1, 2, kUp);
    Ctrl()->CloneAndPrepareButton(
        equip, [this, weapon](UIButton*) { Done(weapon); }, false);
}

// [SECTION] 5 and 6: the weapon's upgrade

namespace {

// Without the upgrade window, or its button in the tutorial's table, the
// upgrade steps skip.
bool UpgradeWindowInMenu() {
    // Tests every part step 5 relies on before it shows anything, so a menu without them leads to
    // a skip and not to the exception ButtonOf throws.
    GameUI::WindowsManager* wm = Windows();
    MenuTutorialController* ctrl = MenuTutorialController::Instance();
    return wm && wm->FindWindowBase(GameUI::WindowType::WeaponUpgradeWindow) && ctrl &&
           ctrl->_referencesCollector &&
           ctrl->_referencesCollector->HasRef(TutorGOType::OpenUpgradeWinBtn);
}

}  // namespace

void OpenUpgradeWindowStep::Execute(std::any additionalData, StepDone onStepDoneHandler) {
    _onStepDoneHandler = std::move(onStepDoneHandler);
    const auto* weapon = std::any_cast<std::shared_ptr<Weapon>>(&additionalData);
    // Kept in a member because the window callback hands the weapon on after Execute has returned.
    _droppedWpn = weapon ? *weapon : nullptr;
    if (!_droppedWpn || !_droppedWpn->CanBeUpgradedToNextLevel() || !UpgradeWindowInMenu()) {
        Skip();
        return;
    }
    _additionalData = _droppedWpn;
    _events += OnWindowShown(GameUI::WindowType::WeaponUpgradeWindow, [this](GameUI::WindowBase*) {
        Dispose();
        Done(_droppedWpn);
    });
    // The table's entry is a panel, not the button: the button is its "UpdateBtn" child. The
    // "Rank" child, if present, is copied with it.
    engine::GameObject* panel = Ref(TutorGOType::OpenUpgradeWinBtn);
    engine::GameObject* update = ChildAt(panel, "UpdateBtn");
    std::vector<engine::GameObject*> copies;
    std::vector<engine::GameObject*> rank;
    if (engine::GameObject* r = ChildAt(panel, "Rank"))
        rank.push_back(r);
    PrepareArrow(WidgetOf(update), 0, 3, kDown);
    Ctrl()->CloneAndPrepareButton(ButtonOf(update), {}, false, copies, rank);
}

void UpgradeMachineGunStep::Execute(std::any additionalData, StepDone onStepDoneHandler) {
    _onStepDoneHandler = std::move(onStepDoneHandler);
    const auto* weapon = std::any_cast<std::shared_ptr<Weapon>>(&additionalData);
    _droppedWpn = weapon ? *weapon : nullptr;
    // Without the upgrade window (and its purchase) nothing in this menu
    // sells the upgrade: the step skips whatever the weapon.
    Skip();
}

// Skip goes through this override too, and that brings the menu back from the weapons window that
// step 3 opened to the home window, where step 7 looks for its button.
void UpgradeMachineGunStep::Dispose() {
    WindowWaitingStep::Dispose();
    if (MenuTutorialController* ctrl = Ctrl())
        ctrl->ShowFirstWindow();
}

// [SECTION] 7: open the equipment window

void OpenEquipmentWindowStep::Execute(std::any, StepDone onStepDoneHandler) {
    ShowMessage(Side::BottomRight);
    _onStepDoneHandler = std::move(onStepDoneHandler);
    // The window being shown is not enough here, since its tabs may not exist yet. The coroutine
    // does the Dispose and Done once its search is over.
    _events += OnWindowShown(GameUI::WindowType::Wears, [this](GameUI::WindowBase* window) {
        StartCoroutine(FindOthersTab(window));
    });
    engine::GameObject* button = Ref(TutorGOType::OpenEquipmentWinBtn);
    UIWidget* caption = CaptionOf(button);
    PrepareArrow(caption ? caption : WidgetOf(button), 3, 2, kRight);
    Ctrl()->CloneAndPrepareButton(ButtonOf(button), {}, false);
    Ctrl()->SetHighlight(caption);
}

engine::Task OpenEquipmentWindowStep::FindOthersTab(engine::Ref<GameUI::WindowBase> window) {
    // One frame is given to the window before the first try. Each failed try then waits another
    // frame, up to kTries; finding the tab ends the loop without a further wait.
    co_await engine::NextFrame();
    GameUI::Wears::WearsTab* tab = nullptr;
    for (int32_t tries = 0; tries < kTries && !tab; ++tries) {
        auto* wears = dynamic_cast<GameUI::Wears::WearsWindow*>(window.Get());
        tab = wears ? wears->GetTabByType(KXWearType::Others) : nullptr;
        if (tab)
            wears->ShowTab(tab);
        else
            co_await engine::NextFrame();
    }
    Dispose();
    // After ten failed tries the tab is null, and step 8 skips on it.
    Done(WindowWithTab{window, tab});
}

// [SECTION] 8: buy and put on the armour

void BuyAndEquipArmorStep::Execute(std::any additionalData, StepDone onStepDoneHandler) {
    _onStepDoneHandler = std::move(onStepDoneHandler);
    const auto* data = std::any_cast<WindowWithTab>(&additionalData);
    if (!data || !data->Tab) {
        Skip();
        return;
    }
    std::shared_ptr<Wear> armor;
    // The loop runs to the end, so with duplicate IDs the last match would be used.
    for (const auto& wear : ShopManager::Instance()->WearOthers())
        if (wear && wear->ItemID() == _armorID)
            armor = wear;
    if (!armor) {
        Skip();
        return;
    }
    // Four cases: owned and worn skips, owned but not worn offers the equip button, not owned but
    // affordable offers the buy button, not owned and not affordable skips.
    bool buy = false;
    if (armor->IsBuyed) {
        if (armor->IsUsedByLocalUser()) {
            Skip();
            return;
        }
    } else {
        if (!ShopManager::CanBuyCheck(armor->Shop_Cost(), false)) {
            Skip();
            return;
        }
        buy = true;
    }
    // Carries the armour over to OfferBuy, which runs frames later and reads it back with the
    // throwing form of any_cast. The stored type must stay shared_ptr<Wear>.
    _additionalData = armor;
    StartCoroutine(SelectAndOffer(data->Window, buy));
}

engine::Task BuyAndEquipArmorStep::SelectAndOffer(engine::Ref<GameUI::WindowBase> window,
                                                  bool buy) {
    // The item can be selected only once the window has filled, so one frame passes before the
    // first of up to ten tries.
    co_await engine::NextFrame();
    bool found = false;
    for (int32_t tries = 0; tries < kTries && !found; ++tries) {
        auto* wears = dynamic_cast<GameUI::Wears::WearsWindow*>(window.Get());
        found = wears && wears->SelectItemByID(KXWearType::Others, _armorID);
        if (!found)
            co_await engine::NextFrame();
    }
    if (!found) {
        Skip();
        co_return;
    }
    if (buy)
        OfferBuy();
    else
        OfferEquip();
}

void BuyAndEquipArmorStep::OfferBuy() {
    const auto armor = std::any_cast<std::shared_ptr<Wear>>(_additionalData);
    ShopManager* shop = ShopManager::Instance();
    // OnBuyed carries any kind of item, so both the type and the ID are checked; other purchases
    // leave the step waiting.
    _events += shop->OnBuyed.Subscribe([this](const std::any& item) {
        const auto* wear = std::any_cast<std::shared_ptr<Wear>>(&item);
        if (!wear || !*wear || (*wear)->ItemID() != _armorID)
            return;
        Dispose();
        Done({});
    });
    // A refused or failed purchase never raises OnBuyed: the tutorial ends
    // instead of leaving the menu dimmed with no button to press.
    _events += shop->OnBuyedError.Subscribe([this](const std::any&) {
        // Dispose comes first and drops the OnBuyed subscription too, so this step cannot report
        // Done after it has failed.
        Dispose();
        if (MenuTutorialController* ctrl = Ctrl())
            ctrl->FailCurrentStep("the armour's purchase was refused");
    });
    UIButton* buyBtn = ButtonOf(Ref(TutorGOType::BuyWearBtn));
    PrepareArrow(buyBtn->gameObject()->GetComponent<UIWidget>(), 1, 0, kLeft);
    // Unlike the other copies, this one is made with clearAllOtherHandlers set, leaving the
    // purchase request as its action. The press does not end the step; the shop's answer through
    // one of the two events does.
    Ctrl()->CloneAndPrepareButton(
        buyBtn, [armor](UIButton*) { ShopManager::Instance()->SendWearBuying(armor); }, true);
}

// No event is awaited here: the press itself ends the step.
void BuyAndEquipArmorStep::OfferEquip() {
    UIButton* equip = ButtonOf(Ref(TutorGOType::EquipWearBtn));
    PrepareArrow(equip->gameObject()->GetComponent<UIWidget>(), 2, 3, kRight);
    Ctrl()->CloneAndPrepareButton(
        equip,
        [this](UIButton*) {
            Dispose();
            Done({});
        },
        false);
}

// Runs after a purchase, an equip, a refusal and a skip alike, so the wears window does not stay
// open over the home window.
void BuyAndEquipArmorStep::Dispose() {
    WindowWaitingStep::Dispose();
    if (MenuTutorialController* ctrl = Ctrl())
        ctrl->ShowFirstWindow();
}

// [SECTION] 9: the quick battle

void PressBattleButtonStep::Execute(std::any, StepDone onStepDoneHandler) {
    // The battle button is offered from the home window, so the back stack is emptied before the
    // message and the arrow are placed.
    Ctrl()->ShowFirstWindow();
    ShowMessage(Side::BottomLeft);
    _onStepDoneHandler = std::move(onStepDoneHandler);
    engine::GameObject* button = Ref(TutorGOType::FastBattleBtn);
    PrepareArrow(WidgetOf(button), 1, 2, kUp);
    // The press ends this step, and with it the last entry of the list; it waits for no window and
    // hands nothing on.
    Ctrl()->CloneAndPrepareButton(
        ButtonOf(button),
        [this](UIButton*) {
            Dispose();
            Done({});
        },
        false);
}

}  // namespace MenuTutorial
