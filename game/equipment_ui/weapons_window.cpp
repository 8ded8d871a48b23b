// [SECTION] badges and ticking
// [SECTION] list entry
// [SECTION] owned and equipped views
// [SECTION] info panel
// [SECTION] window       fill, selection, tabs, actions, events

#include "game/equipment_ui/weapons_window.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/ui/ui_grid.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_scroll_view.h"
#include "game/equipment_ui/craft_windows.h"
#include "game/equipment_ui/entry_list.h"
#include "game/equipment_ui/shop_tab_opener.h"
#include "game/equipment_ui/upgrade_windows.h"
#include "game/foundation/time_utils.h"
#include "game/profile/inventory.h"
#include "game/profile/local_user.h"
#include "game/profile/newly_added_items_manager.h"
#include "game/profile/weapon_slot.h"
#include "game/shop/shop_manager.h"
#include "game/shop/windows/shop_window.h"
#include "game/soldier/appearance/viewer_controller.h"
#include "game/ui/gui_helper.h"
#include "game/ui/ref_remap.h"
#include "game/ui/ui_sounds.h"
#include "game/ui/windows_manager.h"

namespace GameUI {

namespace {

// Runs the weapons window, where weapons are bought, crafted, upgraded and equipped, one slot at a
// time. Showing a tab calls Fill with its slot, which lists that slot's weapons and selects one;
// SelectWeapon hands it to the info panel. The panel's buttons return through callbacks to the
// window, which calls the shop, the weapon slot or another window, and events then refill the
// entries. Entries and state views also follow duration ticks to keep their clocks current.
// SecondsLeft gives 0 for a weapon without a duration, so a value above 0 serves as the test for a
// timed weapon.
int64_t SecondsLeft(const Weapon& weapon) {
    const auto duration = weapon.GetDuration();
    return duration ? duration->TotalSec() : 0;
}

}  // namespace

// [SECTION] badges and ticking

int32_t WeaponMenuNewNotification::NewOpenedItemsCount() const {
    const NewlyAddedItemsManager::List* unseen =
        NewlyAddedItemsManager::GetNewItemsOfType(KXItemType::WEAPON);
    if (!unseen)
        return 0;
    // Counts the unseen weapons that belong to this badge's tab. With TabSlotIndex 1 and unseen
    // weapons in slots 1, 1 and 2, the result is 2.
    return static_cast<int32_t>(std::count_if(unseen->begin(), unseen->end(), [this](auto& item) {
        const auto* weapon = dynamic_cast<const Weapon*>(item.get());
        return weapon && weapon->WeaponSlot() == TabSlotIndex;
    }));
}

bool WeaponMenuNewNotification::IsSuitable(const std::any& item) const {
    // any_cast matches the exact stored type, so the item has to be sent as a shared_ptr to
    // KXItem; one stored as a shared_ptr to Weapon would give null here and count as unsuitable.
    const auto* kx = std::any_cast<std::shared_ptr<KXItem>>(&item);
    const auto* weapon = kx ? dynamic_cast<const Weapon*>(kx->get()) : nullptr;
    return weapon && weapon->WeaponSlot() == TabSlotIndex;
}

void WeaponDurationFollower::Follow(std::function<void(const DurationManager::Owner&)> onChange) {
    // Old subscriptions go first, so following again replaces the callback instead of running two.
    // onChange is copied for the ticks and moved only at its last use, as it must not be used
    // after the move.
    _ticks.Clear();
    _ticks += DurationManager::OnTick.Subscribe(onChange);
    _ticks += DurationManager::OnEnd.Subscribe(std::move(onChange));
}

// [SECTION] list entry

void WeaponItem::Fill(const std::shared_ptr<Weapon>& weapon, bool isSelected,
                      ClickHandler handler) {
    KXUpgradableItemView<Weapon>::Fill(weapon, isSelected, std::move(handler));
    if (auto* label = _powerLabel.Get())
        label->SetText(KXItemUIUtils::OneDecimalOrGeneral(weapon->Power));
    if (auto* rank = _rankPanel.Get())
        rank->FillRank(*weapon, *weapon, true);
    KXItemInfoPanelBase::UpdateCharacteristicPanelsStates(weapon.get(),
                                                          _showItOnlyForUnlockedByLevel);
}

void WeaponItem::SetState(const Weapon& weapon, bool isSelected) {
    KXUpgradableItemView<Weapon>::SetState(weapon, isSelected);
    // Refreshes the clock along with the state. It reads _itemData and not the argument, so the
    // item has to be stored before this runs.
    UpdateClock();
}

void WeaponItem::UpdateClock() {
    if (auto* clock = _clockView.Get())
        clock->SetState(_itemData && SecondsLeft(*_itemData) > 0);
}

void WeaponItem::OnEnable() {
    Follow([this](const DurationManager::Owner& owner) {
        // Ticks arrive for other owners too; the filter limits the work to this entry's own
        // weapon. StopFollowing in OnDisable ends the calls while the entry is disabled.
        if (IsOf(owner, _itemData.get()))
            UpdateClock();
    });
}

void WeaponItem::OnDisable() {
    StopFollowing();
}

void WeaponItem::OnCloned(const engine::CloneMap& map) {
    KXUpgradableItemView<Weapon>::OnCloned(map);
    RemapRef(_clockView, map);
    RemapRef(_powerLabel, map);
    for (auto& object : _showItOnlyForUnlockedByLevel)
        RemapRef(object, map);
}

// [SECTION] owned and equipped views

void WeaponUnequippedStateView::Fill(const std::shared_ptr<Weapon>& weapon, Callback equip,
                                     Callback upgrade, Callback find) {
    _onEquipBtnClicked = std::move(equip);
    _onUpgradeBtnClicked = std::move(upgrade);
    _onFindBtnClicked = std::move(find);
    _wpn = weapon;
    if (auto* rank = _rankText.Get())
        rank->Fill(weapon->Upgrade().get());
    // A timed weapon is not upgraded; nor is one without a chain.
    SetObjectState(_upgradeBtnObj.Get(), weapon->Upgrade() && SecondsLeft(*weapon) < 1 &&
                                             weapon->CanBeUpgradedToNextLevel());
    if (auto* parts = _partsPanel.Get()) {
        // Init first: without a weapon the parts panel's Fill returns at once and its buttons keep
        // their earlier state.
        parts->Init(weapon);
        parts->Fill();
    }
    UpdateTimerIfNeed();
}

void WeaponUnequippedStateView::OnEquipBtnClicked() {
    if (!_onEquipBtnClicked)
        return;
    UISounds::PlaySoundByEvent(UIEventTypes::UseEquip);
    _onEquipBtnClicked();
}

void WeaponUnequippedStateView::OnUpgradeBtnClicked() {
    if (_onUpgradeBtnClicked)
        _onUpgradeBtnClicked();
}

void WeaponUnequippedStateView::UpdateTimerIfNeed() {
    engine::GameObject* panel = _timePanel.Get();
    if (!panel)
        return;
    // No weapon counts as no time left. With 90 seconds left the panel is shown and its text set;
    // at 0 the panel is hidden and the text left alone.
    const int64_t left = _wpn ? SecondsLeft(*_wpn) : 0;
    SetObjectState(panel, left > 0);
    if (left > 0)
        TimeUtils::SetTimeLocalization(left, _timeLocalize.Get(), _timeLocalizationParams.Get());
}

void WeaponUnequippedStateView::OnEnable() {
    Follow([this](const DurationManager::Owner& owner) {
        if (IsOf(owner, _wpn.get()))
            UpdateTimerIfNeed();
    });
    // Time may have run on while the view was disabled, so the text is brought up to date without
    // waiting for the next tick.
    UpdateTimerIfNeed();
}

void WeaponUnequippedStateView::OnDisable() {
    StopFollowing();
}

void WeaponUnequippedStateView::OnCloned(const engine::CloneMap& map) {
    WeaponStateView::OnCloned(map);
    RemapRef(_rankText, map);
    RemapRef(_upgradeBtnObj, map);
    RemapRef(_timePanel, map);
    RemapRef(_timeLocalize, map);
    RemapRef(_timeLocalizationParams, map);
    RemapRef(_partsPanel, map);
}

// [SECTION] info panel

void WeaponInfo::InitCallbacks(WeaponCallback buy, WeaponCallback craft, WeaponCallback find,
                               WeaponCallback upgrade, WeaponCallback equip) {
    // All five arguments have the same type, so the compiler accepts them in a wrong order; the
    // caller has to keep to buy, craft, find, upgrade, equip.
    BaseWeaponInfo::InitCallbacks(std::move(buy));
    _onCraftBtnClicked = std::move(craft);
    _onFindBtnClicked = std::move(find);
    _onUpgradeClicked = std::move(upgrade);
    _onEquipBtnClicked = std::move(equip);
}

void WeaponInfo::Fill() {
    if (!CurrentKXItem)
        return;
    BaseWeaponInfo::Fill();
    ShowState(CurrentKXItem);
}

void WeaponInfo::ShowState(const std::shared_ptr<Weapon>& weapon) {
    SetStatesActive(StateViewsOf(ItemStateKind::Weapon, ItemStateFlags::Of(*weapon)));
    FillAllStates(weapon);
}

void WeaponInfo::ShowEmpty() {
    // With the item cleared, Call does nothing, so a button press can no longer act on the weapon
    // shown before. The name and the viewer are reset below for the same reason: both would still
    // show that weapon.
    CurrentKXItem = nullptr;
    SetStatesActive({});
    if (auto* loc = _nameLoc.Get())
        loc->SetTerm("Gui/txtNoWeapon");
    if (auto* viewer = WeaponViewer::ViewerController::Instance())
        viewer->DestroyCurrentView();
}

void WeaponInfo::SetStatesActive(const ItemStateViews& v) {
    ApplyStateViews(v, _inactiveStateView.Get(), _activeStateView.Get(), _equippedStateView.Get(),
                    _unequippedStateView.Get(), _blueprintStateView.Get(), nullptr);
}

void WeaponInfo::FillAllStates(const std::shared_ptr<Weapon>& weapon) {
    // Fills each view that exists, shown or not. The lambdas carry no weapon; Call reads
    // CurrentKXItem at click time, so they act on what the panel holds then.
    if (auto* view = _inactiveStateView.Get())
        view->Fill(*weapon);
    if (auto* view = _activeStateView.Get())
        view->Fill(*weapon, [this] { OnBuyBtnClicked(); });
    auto equip = [this] { Call(_onEquipBtnClicked); };
    auto upgrade = [this] { Call(_onUpgradeClicked); };
    auto find = [this] { Call(_onFindBtnClicked); };
    if (auto* view = _equippedStateView.Get())
        view->Fill(weapon, equip, upgrade, find);
    if (auto* view = _unequippedStateView.Get())
        view->Fill(weapon, equip, upgrade, find);
    if (auto* view = _blueprintStateView.Get())
        view->Fill(
            weapon->BlueprintRel().get(), [this] { Call(_onCraftBtnClicked); }, find);
}

void WeaponInfo::Call(const WeaponCallback& callback) const {
    if (callback && CurrentKXItem)
        callback(CurrentKXItem);
}

void WeaponInfo::OnCloned(const engine::CloneMap& map) {
    BaseWeaponInfo::OnCloned(map);
    RemapRef(_activeStateView, map);
    RemapRef(_inactiveStateView, map);
    RemapRef(_equippedStateView, map);
    RemapRef(_unequippedStateView, map);
    RemapRef(_blueprintStateView, map);
}

// [SECTION] window

WeaponsWindow::WeaponsWindow(const WeaponsWindow& other)
    : TabsWindowBase(other),
      _wpnInfo(other._wpnInfo),
      _grid(other._grid),
      _scrollView(other._scrollView),
      _tabsNewNotification(other._tabsNewNotification) {}

void WeaponsWindow::Awake() {
    if (WeaponInfo* info = _wpnInfo.Get())
        info->InitCallbacks([this](const auto& w) { OnBuyBtnClicked(w); },
                            [this](const auto& w) { OnCraftBtnClicked(w); },
                            [this](const auto& w) { OnFindBtnClicked(w); },
                            [this](const auto& w) { OnUpgradeBtnClicked(w); },
                            [this](const auto& w) { OnEquipBtnClicked(w); });
}

void WeaponsWindow::OnEnable() {
    TabsWindowBase::OnEnable();
    Subscribe();
}

void WeaponsWindow::OnDisable() {
    _events.Clear();
    // Kept so that the next Fill of the same slot can return to this weapon; with nothing selected
    // the earlier value stays.
    if (WeaponItem* selected = _selectedItem.Get(); selected && selected->ItemData())
        _lastSelectedWpn = selected->ItemData();
}

void WeaponsWindow::Subscribe() {
    ShopManager* shop = ShopManager::Instance();
    _events += shop->OnBuyed.Subscribe([this](const std::any& item) {
        if (const auto* weapon = std::any_cast<std::shared_ptr<Weapon>>(&item))
            FindItemAndRefill(*weapon, false);
    });
    // An upgrade rebuilds the whole list of the selected weapon's slot, not one entry. The slot is
    // read before Fill resets the selection.
    _events += shop->OnBoughtWeaponUpgrade.Subscribe([this](const auto&, const auto&) {
        if (WeaponItem* selected = _selectedItem.Get(); selected && selected->ItemData())
            Fill(selected->ItemData()->WeaponSlot());
    });
    // A null blueprint, or one for something other than a weapon, ends as null and is ignored; a
    // crafted weapon is also selected.
    _events += shop->OnBlueprintCrafted.Subscribe([this](const std::shared_ptr<Blueprint>& bp) {
        if (auto weapon = bp ? std::dynamic_pointer_cast<Weapon>(bp->ContainedItem()) : nullptr)
            FindItemAndRefill(weapon, true);
    });
    // If there is no weapon slot at this moment, its events stay unsubscribed until the window is
    // enabled again.
    if (const auto& slot = LocalUser::WeaponSlot()) {
        _events += slot->OnSet.Subscribe([this](const auto& newWpn, const auto& prevWpn, bool) {
            // The replaced weapon is redrawn first and the new one last, so the selection ends on
            // the new one.
            FindItemAndRefill(prevWpn, false);
            FindItemAndRefill(newWpn, true);
        });
        _events += slot->OnUnset.Subscribe(
            [this](const auto& weapon, bool) { FindItemAndRefill(weapon, false); });
    }
    Inventory* inventory = Inventory::Instance();
    _events +=
        inventory->OnBlueprintItemAdded.Subscribe([this](const std::shared_ptr<Blueprint>& bp) {
            if (auto weapon = bp ? std::dynamic_pointer_cast<Weapon>(bp->ContainedItem()) : nullptr)
                FindItemAndRefill(weapon, true);
        });
    _events += inventory->OnItemTimerEnd.Subscribe([this](const Inventory::ItemPtr& item) {
        if (auto weapon = std::dynamic_pointer_cast<Weapon>(item))
            FindItemAndRefill(weapon, false);
    });
}

void WeaponsWindow::Fill(int32_t slotID) {
    // Clears the marks from the entries of the last fill, as the list may hand the same entries
    // out for other weapons; MarkNewAddedItemsAndTabs marks the new list below.
    for (const auto& ref : _items)
        if (WeaponItem* entry = ref.Get())
            entry->SetNewItemState(false);
    // The remembered weapon belongs to one slot. Filling slot 2 after slot 1 drops it, while
    // filling slot 1 again keeps it for the selection step below.
    if (slotID != _filledItemsSlotID)
        _lastSelectedWpn = nullptr;
    _filledItemsSlotID = slotID;
    _items.clear();
    if (WeaponItem* previous = _selectedItem.Get())
        previous->DisableSelectState();
    _selectedItem = nullptr;

    std::vector<std::shared_ptr<Weapon>> listed;
    // A default weapon is listed even when it is not enabled; others need Enabled, and both have
    // to belong to the slot asked for.
    for (const auto& weapon : ShopManager::Instance()->Weapons())
        if (weapon && (weapon->Enabled() || weapon->IsDefault()) && weapon->WeaponSlot() == slotID)
            listed.push_back(weapon);
    // Stable, so weapons with equal Order keep their catalogue order: A with 2, B with 1 and C
    // with 1 come out as B, C, A.
    std::stable_sort(listed.begin(), listed.end(),
                     [](const auto& a, const auto& b) { return a->Order() < b->Order(); });

    WeaponItem* equipped = nullptr;
    // Without a grid no entries are made, _items stays empty and the selection below ends in
    // ShowEmpty.
    if (engine::ui::UIGrid* grid = _grid.Get()) {
        GUIHelper::FillComplicatedGUIList<WeaponItem>(
            grid->transform(), static_cast<int32_t>(listed.size()), true,
            [&](int32_t i, WeaponItem* entry) {
                const auto& weapon = listed[static_cast<size_t>(i)];
                entry->Fill(weapon, false, [this](BaseKXItemViewItem<Weapon>* view) {
                    OnWpnItemClicked(static_cast<WeaponItem*>(view));
                });
                entry->transform()->SetAsLastSibling();
                _items.emplace_back(entry);
                if (weapon->IsUsedByLocalUser())
                    equipped = entry;
            });
        grid->Reposition();
    }
    MarkNewAddedItemsAndTabs(_items, _tabsNewNotification);

    // Tried in turn: the remembered weapon, the equipped one, the first in the list. Only the
    // equipped one is scrolled to, as it may lie anywhere in the list.
    if (WeaponItem* remembered = FindEntry(_items, _lastSelectedWpn.get())) {
        SelectWeapon(remembered, false);
    } else if (equipped) {
        SelectWeapon(equipped, true);
    } else if (!_items.empty()) {
        SelectWeapon(_items.front().Get(), false);
    } else if (WeaponInfo* info = _wpnInfo.Get()) {
        // No weapon of this slot: no earlier slot's weapon with live buttons.
        info->ShowEmpty();
    }
}

void WeaponsWindow::SelectWeapon(WeaponItem* entry, bool springTo) {
    if (!entry || !entry->ItemData())
        return;
    if (WeaponItem* previous = _selectedItem.Get())
        previous->DisableSelectState();
    _selectedItem = entry;
    RefillEntry(entry, true);
    if (WeaponInfo* info = _wpnInfo.Get()) {
        info->Init(entry->ItemData());
        info->Fill();
    }
    if (springTo)
        SpringToEntry(_items, entry, _scrollView.Get());
}

// Searches just the slot filled last, so the right tab has to be filled first. On a miss, weapon
// is set to null and the selection stays as it was.
bool WeaponsWindow::SelectWeaponByID(int32_t wpnID, std::shared_ptr<Weapon>& weapon) {
    for (const auto& ref : _items) {
        WeaponItem* entry = ref.Get();
        if (entry && entry->ItemData() && entry->ItemData()->ItemID() == wpnID) {
            SelectWeapon(entry, false);
            weapon = entry->ItemData();
            return true;
        }
    }
    weapon = nullptr;
    return false;
}

void WeaponsWindow::FindItemAndRefill(const std::shared_ptr<Weapon>& weapon, bool select) {
    // A weapon of another slot has no entry and is skipped; its state is read when that slot is
    // filled.
    WeaponItem* entry = FindEntry(_items, weapon.get());
    if (!entry)
        return;
    if (select)
        SelectWeapon(entry, false);
    else
        RefillEntry(entry, false);
}

void WeaponsWindow::ShowTab(TabViewBase* tab) {
    // The tab travels as a Ref, not a raw pointer, because it is used only at the end of the frame
    // and may be gone by then.
    StartTask(ShowTabAtFrameEnd(engine::Ref<TabViewBase>(tab)));
}

engine::Task WeaponsWindow::ShowTabAtFrameEnd(engine::Ref<TabViewBase> tab) {
    co_await engine::EndOfFrame();
    TabViewBase* shown = tab.Get();
    if (!shown)
        co_return;
    // The qualified call picks the base version. An unqualified one would reach the override above
    // and start another task at each frame end, without ever filling the list.
    TabsWindowBase::ShowTab(shown);
    // TabIndex serves as the slot ID. A tab that is no WeaponTab is shown without touching the
    // list.
    if (auto* weaponTab = dynamic_cast<WeaponTab*>(shown))
        Fill(weaponTab->TabIndex());
}

// Fills at once instead of at the end of the frame, so a caller can use SelectWeaponByID as soon
// as this returns.
TabViewBase* WeaponsWindow::ShowTabOfKind(const TabKind& kind) {
    TabViewBase* tab = TabsWindowBase::ShowTabOfKind(kind);
    if (auto* weaponTab = dynamic_cast<WeaponTab*>(tab))
        Fill(weaponTab->TabIndex());
    return tab;
}

void WeaponsWindow::OnWpnItemClicked(WeaponItem* entry) {
    const bool wasNew = entry->IsItemNewlyAdded();
    SelectWeapon(entry, false);
    if (wasNew)
        OnItemBecomeNotNew(entry->ItemData(), _tabsNewNotification);
}

void WeaponsWindow::OnBuyBtnClicked(const std::shared_ptr<Weapon>& weapon) {
    ShopManager::Instance()->BuyWeapon(weapon);
}

void WeaponsWindow::OnCraftBtnClicked(const std::shared_ptr<Weapon>& weapon) {
    if (!weapon || !weapon->BlueprintRel())
        return;
    if (auto* window =
            dynamic_cast<WeaponCraftWindow*>(ShowMenuWindow(WindowType::WeaponCraftWindow)))
        window->Fill(weapon->BlueprintRel());
}

void WeaponsWindow::OnFindBtnClicked(const std::shared_ptr<Weapon>&) {
    OpenShop(ShopTab::Chests);
}

void WeaponsWindow::OnUpgradeBtnClicked(const std::shared_ptr<Weapon>& weapon) {
    if (!weapon)
        return;
    if (auto* window =
            dynamic_cast<WeaponUpgradeWindow*>(ShowMenuWindow(WindowType::WeaponUpgradeWindow)))
        window->Init(weapon);
}

void WeaponsWindow::OnEquipBtnClicked(const std::shared_ptr<Weapon>& weapon) {
    // Sends the weapon to the slot and redraws nothing; the entries are refilled when the slot's
    // OnSet event arrives.
    if (const auto& slot = LocalUser::WeaponSlot())
        slot->Set(weapon);
}

void WeaponsWindow::OnCloned(const engine::CloneMap& map) {
    TabsWindowBase::OnCloned(map);
    RemapRef(_wpnInfo, map);
    RemapRef(_grid, map);
    RemapRef(_scrollView, map);
    for (auto& badge : _tabsNewNotification)
        RemapRef(badge, map);
}

}  // namespace GameUI
