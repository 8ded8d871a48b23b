// [SECTION] opening       part-type buttons
// [SECTION] entries       part entry, empty-place entry
// [SECTION] info panel    state views and panel
// [SECTION] window        fill, selection, actions, events

#include "game/equipment_ui/weapon_part_window.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/ui/ui_grid.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_panel.h"
#include "engine/ui/ui_scroll_view.h"
#include "engine/ui/ui_table.h"
#include "game/equipment_ui/entry_list.h"
#include "game/equipment_ui/new_item_marks.h"
#include "game/equipment_ui/shop_tab_opener.h"
#include "game/profile/inventory.h"
#include "game/profile/weapon_part_slot.h"
#include "game/shop/shop_manager.h"
#include "game/ui/gui_helper.h"
#include "game/ui/ref_remap.h"
#include "game/ui/ui_sounds.h"
#include "game/ui/windows_manager.h"

namespace GameUI {

// Lets the player choose which part sits in one place of a weapon. A button press opens the window
// through OpenWeaponPartsWindow: Init stores weapon and part type, then Fill lists the fitting
// parts and picks a first selection. Selecting an entry passes its part to the info panel, whose
// buttons call back into the window, which asks the shop or the inventory to act. The display is
// redrawn when their events come back, not when the button is pressed. Entries, panel and
// empty-place entry hold the same weapon pointer and ask its slot what is in use.
std::string WeaponPartTypeName(WeaponPart::Type type) {
    switch (type) {
        case WeaponPart::Type::OPTIC:
            return "OPTIC";
        case WeaponPart::Type::MUZZLE:
            return "MUZZLE";
        case WeaponPart::Type::UNDERBARREL:
            return "UNDERBARREL";
        case WeaponPart::Type::MAGAZINE:
            return "MAGAZINE";
        case WeaponPart::Type::BUTT:
            return "BUTT";
        case WeaponPart::Type::SKIN:
            return "SKIN";
        default:
            return "NONE";
    }
}

namespace {

// In use on this weapon (a part on another weapon it fits is free here).
bool OnWeapon(Weapon* weapon, const WeaponPart& part) {
    // A null weapon counts as nothing in use, so callers can pass their weapon pointer unchecked.
    // The question is about this very part: another part of the same type on the weapon gives
    // false.
    return weapon && weapon->PartSlot().IsSet(&part);
}

}  // namespace

// [SECTION] opening

void OpenWeaponPartWinBtn::SetActiveState(bool shown) {
    SetObjectState(gameObject(), shown);
}

void OpenWeaponPartWinBtn::OnClick() {
    if (OpenWeaponPartsPanel* panel = _panel.Get())
        panel->OnWeaponPartBtnClicked(*this);
}

void OpenWeaponPartWinBtn::OnCloned(const engine::CloneMap& map) {
    RemapRef(_panel, map);
}

// Needs Init first; without a weapon the buttons keep their earlier state. Shows each button whose
// type occurs among the possible parts: with OPTIC, OPTIC and MUZZLE possible, the OPTIC and
// MUZZLE buttons are shown and a BUTT button is hidden.
void OpenWeaponPartsPanel::Fill() {
    if (!_weapon)
        return;
    const auto parts = _weapon->PossibleParts();
    for (const auto& ref : _btns) {
        OpenWeaponPartWinBtn* btn = ref.Get();
        if (!btn)
            continue;
        const bool fits = std::any_of(parts.begin(), parts.end(), [btn](const auto& p) {
            return p && p->PartType == btn->PartType();
        });
        btn->SetActiveState(fits);
    }
    if (auto* table = _table.Get())
        table->Reposition();
}

void OpenWeaponPartsPanel::OnWeaponPartBtnClicked(const OpenWeaponPartWinBtn& btn) {
    OpenWeaponPartsWindow(_weapon, btn.PartType());
}

// Static, so a caller with a weapon and a type can open the window without a panel. Init has to
// have run before the shown callback does, because Fill returns at once while the window has no
// weapon or its type is NONE.
void OpenWeaponPartsPanel::OpenWeaponPartsWindow(const std::shared_ptr<Weapon>& weapon,
                                                 WeaponPart::Type type) {
    // Bound at once, filled once shown: its lists and scroll view are live then.
    auto* window = dynamic_cast<WeaponPartWindow*>(
        ShowMenuWindow(WindowType::WeaponPartWindow, [](WindowBase* shown) {
            if (auto* parts = dynamic_cast<WeaponPartWindow*>(shown))
                parts->Fill();
        }));
    if (window)
        window->Init(weapon, type);
}

void OpenWeaponPartsPanel::OnCloned(const engine::CloneMap& map) {
    RemapRef(_table, map);
    // Each element is taken by reference, since remapping a copy of the Ref would leave the list
    // pointing at the original's buttons.
    for (auto& btn : _btns)
        RemapRef(btn, map);
}

// [SECTION] entries

void WeaponPartItem::Fill(const std::shared_ptr<WeaponPart>& part, bool isSelected,
                          ClickHandler handler) {
    ShopKXItemViewItem<WeaponPart>::Fill(part, isSelected, std::move(handler));
    if (auto* label = _powerLabel.Get())
        label->SetText(KXItemUIUtils::OneDecimalOrGeneral(part->Power));
    KXItemInfoPanelBase::UpdateCharacteristicPanelsStates(part.get(),
                                                          _showItOnlyForUnlockedByLevel);
}

ItemStateFlags WeaponPartItem::Flags(const WeaponPart& part) const {
    ItemStateFlags f = ItemStateFlags::Of(part);
    // Overwrites the value taken from the part alone. If a part sits on weapon A and the window is
    // open for weapon B, the slot of B does not hold it, so this is false and the entry does not
    // count as in use.
    f.E = OnWeapon(_wpn.get(), part);
    return f;
}

void WeaponPartItem::OnCloned(const engine::CloneMap& map) {
    ShopKXItemViewItem<WeaponPart>::OnCloned(map);
    RemapRef(_powerLabel, map);
    for (auto& object : _showItOnlyForUnlockedByLevel)
        RemapRef(object, map);
}

void EmptyWeaponPartView::Fill(const std::shared_ptr<Weapon>& weapon, WeaponPart::Type type,
                               bool select) {
    _wpn = weapon;
    _partType = type;
    UpdateState(select);
}

// Reads the slot anew at each call, so it has to be called again after a part goes on or comes
// off. With a magazine fitted and _partType MAGAZINE the marker goes off; with no weapon bound the
// place counts as empty.
void EmptyWeaponPartView::UpdateState(bool select) {
    // Marked as the one in use while the place is empty.
    const bool empty = !_wpn || !_wpn->PartSlot().IsSet(_partType);
    SetObjectState(_equippedStateObj.Get(), empty);
    SetSelectedState(select);
}

void EmptyWeaponPartView::SetSelectedState(bool selected) {
    SetObjectState(_selectStateObj.Get(), selected);
}

void EmptyWeaponPartView::OnItemClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnSecondary);
    if (_onItemClicked)
        _onItemClicked();
}

void EmptyWeaponPartView::OnCloned(const engine::CloneMap& map) {
    RemapRef(_nameLocLabel, map);
    RemapRef(_equippedStateObj, map);
    RemapRef(_selectStateObj, map);
}

// [SECTION] info panel

void WeaponPartUnequippedStateView::Fill(const std::shared_ptr<WeaponPart>& part,
                                         std::function<void()> equip) {
    _part = part;
    _onEquipBtnClicked = std::move(equip);
}

void WeaponPartUnequippedStateView::OnEquipBtnClicked() {
    if (!_onEquipBtnClicked)
        return;
    UISounds::PlaySoundByEvent(UIEventTypes::UseEquip);
    _onEquipBtnClicked();
}

void WeaponPartNoItemStateView::Fill(const WeaponPartSlot& slot, WeaponPart::Type type,
                                     std::function<void()> equip) {
    _onEquipBtnClicked = std::move(equip);
    // The two objects exclude each other: with a part in the place the button is offered, and
    // pressing it leads to that part being taken off; with the place already empty the panel is
    // shown instead.
    const bool set = slot.IsSet(type);
    SetObjectState(_equipBtnGO.Get(), set);
    SetObjectState(_equippedPanelGO.Get(), !set);
}

void WeaponPartNoItemStateView::OnEquipBtnClicked() {
    if (!_onEquipBtnClicked)
        return;
    UISounds::PlaySoundByEvent(UIEventTypes::UseEquip);
    _onEquipBtnClicked();
}

void WeaponPartNoItemStateView::OnCloned(const engine::CloneMap& map) {
    ItemViewStateBase::OnCloned(map);
    RemapRef(_equipBtnGO, map);
    RemapRef(_equippedPanelGO, map);
}

void WeaponPartInfoPanel::InitCallbacks(PartCallback equip, std::function<void()> noItem,
                                        PartCallback buy) {
    _onEquipBtnClicked = std::move(equip);
    _onNoItemEquipBtnClicked = std::move(noItem);
    BaseKXItemInfoPanel<WeaponPart>::InitCallbacks(std::move(buy));
}

void WeaponPartInfoPanel::InitWeapon(const std::shared_ptr<Weapon>& weapon, WeaponPart::Type type) {
    _wpn = weapon;
    _partType = type;
}

void WeaponPartInfoPanel::Fill() {
    // Works on the item given through Init, which SelectPart therefore calls first; without an
    // item the panel keeps its old content.
    if (!CurrentKXItem)
        return;
    BaseKXItemInfoPanel<WeaponPart>::Fill();
    if (auto* label = _powerLabel.Get())
        label->SetText(KXItemUIUtils::General(CurrentKXItem->Power));
    SetState(CurrentKXItem);
}

void WeaponPartInfoPanel::SetState(const std::shared_ptr<WeaponPart>& part) {
    ItemStateFlags f = ItemStateFlags::Of(*part);
    // On another weapon it is free to be put on this one.
    f.E = OnWeapon(_wpn.get(), *part);
    // The flags choose which state views are on. The nullptr stands where the weapons panel passes
    // its blueprint view; the parts panel has none.
    ApplyStateViews(StateViewsOf(ItemStateKind::WeaponPart, f), _inactiveStateView.Get(),
                    _activeStateView.Get(), _equippedStateView.Get(), _unequippedStateView.Get(),
                    nullptr, _unequippedWithoutItemState.Get());
    // Each view present is filled, whether or not it was just switched on, so none keeps an
    // earlier part. The equipped view gets the same callback as the unequipped one, but its own
    // click handler is empty.
    if (auto* view = _inactiveStateView.Get())
        view->Fill(*part);
    if (auto* view = _activeStateView.Get())
        view->Fill(*part, [this] { OnBuyBtnClicked(); });
    if (auto* view = _equippedStateView.Get())
        view->Fill(part, [this] { OnEquipBtnClicked(); });
    if (auto* view = _unequippedStateView.Get())
        view->Fill(part, [this] { OnEquipBtnClicked(); });
}

void WeaponPartInfoPanel::FillWithNoItem() {
    for (const auto& object : _showItOnlyForUnlockedByLevel)
        SetObjectState(object.Get(), false);
    EnableNoItemState();
}

void WeaponPartInfoPanel::EnableNoItemState() {
    ItemStateViews onlyNoItem;
    onlyNoItem.noItem = true;
    ApplyStateViews(onlyNoItem, _inactiveStateView.Get(), _activeStateView.Get(),
                    _equippedStateView.Get(), _unequippedStateView.Get(), nullptr,
                    _unequippedWithoutItemState.Get());
    WeaponPartNoItemStateView* noItem = _unequippedWithoutItemState.Get();
    // The views have already been switched at this point; without a weapon only the filling is
    // skipped, as there is no slot to read.
    if (!noItem || !_wpn)
        return;
    noItem->Fill(_wpn->PartSlot(), _partType, [this] { OnNoItemEquipBtnClicked(); });
}

void WeaponPartInfoPanel::OnEquipBtnClicked() {
    if (_onEquipBtnClicked && CurrentKXItem)
        _onEquipBtnClicked(CurrentKXItem);
}

void WeaponPartInfoPanel::OnNoItemEquipBtnClicked() {
    if (_onNoItemEquipBtnClicked)
        _onNoItemEquipBtnClicked();
}

void WeaponPartInfoPanel::OnCloned(const engine::CloneMap& map) {
    BaseKXItemInfoPanel<WeaponPart>::OnCloned(map);
    RemapRef(_activeStateView, map);
    RemapRef(_inactiveStateView, map);
    RemapRef(_equippedStateView, map);
    RemapRef(_unequippedStateView, map);
    RemapRef(_unequippedWithoutItemState, map);
    RemapRef(_powerLabel, map);
}

// [SECTION] window

WeaponPartWindow::WeaponPartWindow(const WeaponPartWindow& other)
    : TabsWindowBase(other),
      _emptyItemView(other._emptyItemView),
      _titleLocaLabel(other._titleLocaLabel),
      _partInfoPanel(other._partInfoPanel),
      _bottomGrid(other._bottomGrid),
      _bottomScrollView(other._bottomScrollView),
      _bottomScrollViewPanel(other._bottomScrollViewPanel) {}

// Wires the panel and the empty-place entry to this window object. The lambdas capture this, so a
// copied window needs its own Awake for its buttons to reach the copy and not the original.
void WeaponPartWindow::Awake() {
    if (WeaponPartInfoPanel* panel = _partInfoPanel.Get())
        panel->InitCallbacks([this](const auto& part) { OnEquipBtnClicked(part); },
                             [this] { OnNoItemEquipBtnClicked(); },
                             [this](const auto& part) { OnBuyPartBtnClicked(part); });
    if (EmptyWeaponPartView* empty = _emptyItemView.Get())
        empty->InitCallbacks([this] { OnEmptyItemClicked(); });
}

void WeaponPartWindow::OnEnable() {
    TabsWindowBase::OnEnable();
    ShopManager* shop = ShopManager::Instance();
    // Both purchase outcomes go to the same handler, which redraws from the part's current state
    // and does not assume that the purchase went through.
    _events += shop->OnBuyed.Subscribe([this](const std::any& item) { OnBought(item); });
    _events += shop->OnBuyedError.Subscribe([this](const std::any& item) { OnBought(item); });
    Inventory* inventory = Inventory::Instance();
    _events += inventory->OnWeaponPartHasBeenSetEvent.Subscribe(
        [this](const auto& w, const auto& p, bool ok) { OnPartSet(w, p, ok); });
    _events += inventory->OnWeaponPartHasBeenUnsetEvent.Subscribe(
        [this](const auto& w, const auto& p, bool ok) { OnPartUnset(w, p, ok); });
}

void WeaponPartWindow::OnDisable() {
    // Ends the subscriptions made in OnEnable. Their lambdas hold a raw this, and without the
    // clearing a second OnEnable would have each event handled twice.
    _events.Clear();
    // Kept for the next Fill. After SelectNoItem there is no selected entry and _lastSelectedWpn
    // is already null, so the window reopens on the equipped part or the empty place.
    if (WeaponPartItem* selected = _selectedPart.Get(); selected && selected->ItemData())
        _lastSelectedWpn = selected->ItemData();
}

void WeaponPartWindow::Init(const std::shared_ptr<Weapon>& weapon, WeaponPart::Type type) {
    _currentWeapon = weapon;
    _currentPartType = type;
    if (WeaponPartInfoPanel* panel = _partInfoPanel.Get())
        panel->InitWeapon(weapon, type);
}

void WeaponPartWindow::Fill() {
    if (!_currentWeapon || _currentPartType == WeaponPart::Type::NONE)
        return;
    // The type name is half of the localisation key: MUZZLE gives Gui/weaponPart_MUZZLE. Changing
    // a string in WeaponPartTypeName changes the key looked up here.
    if (auto* title = _titleLocaLabel.Get())
        title->SetTerm("Gui/weaponPart_" + WeaponPartTypeName(_currentPartType));
    std::vector<std::shared_ptr<WeaponPart>> candidates;
    for (const auto& part : ShopManager::Instance()->WeaponParts()) {
        if (!part || part->PartType != _currentPartType)
            continue;
        // Weapons are matched by object identity. An expired weak pointer locks to null, and since
        // _currentWeapon was checked above, it can never match.
        const bool fits = std::any_of(part->AllowedWeapons.begin(), part->AllowedWeapons.end(),
                                      [this](const std::weak_ptr<Weapon>& w) {
                                          return w.lock().get() == _currentWeapon.get();
                                      });
        // A part neither offered nor owned cannot be had: not listed.
        if (fits && (part->Enabled() || part->IsBuyed))
            candidates.push_back(part);
    }
    _items.clear();
    _selectedPart = nullptr;
    WeaponPartItem* equipped = nullptr;
    if (engine::ui::UIGrid* grid = _bottomGrid.Get()) {
        GUIHelper::FillComplicatedGUIList<WeaponPartItem>(
            grid->transform(), static_cast<int32_t>(candidates.size()), true,
            [&](int32_t i, WeaponPartItem* entry) {
                const auto& part = candidates[static_cast<size_t>(i)];
                // Handed over before Fill, so that Flags already compares against this weapon when
                // the entry's state is worked out.
                entry->_wpn = _currentWeapon;
                entry->Fill(part, false, [this](BaseKXItemViewItem<WeaponPart>* view) {
                    OnPartClickedHandler(static_cast<WeaponPartItem*>(view));
                });
                entry->transform()->SetAsLastSibling();
                entry->SetNewItemState(part->IsNewAdded());
                _items.emplace_back(entry);
                if (OnWeapon(_currentWeapon.get(), *part))
                    equipped = entry;
            });
        grid->Reposition();
    }
    MarkNewAddedItemsAndTabs(_items, {});
    if (EmptyWeaponPartView* empty = _emptyItemView.Get())
        empty->Fill(_currentWeapon, _currentPartType, false);
    // Selection falls through three steps. If the window was closed with an optic selected and is
    // now open for muzzles, that optic has no entry here, so the equipped muzzle is chosen and
    // scrolled to; with none equipped, the empty place is chosen and the list goes back to its
    // start.
    if (WeaponPartItem* remembered = FindEntry(_items, _lastSelectedWpn.get())) {
        SelectPart(remembered, false);
    } else if (equipped) {
        SelectPart(equipped, true);
    } else {
        SelectNoItem();
        if (auto* scroll = _bottomScrollView.Get())
            scroll->ResetPosition();
    }
}

void WeaponPartWindow::SelectPart(WeaponPartItem* entry, bool springTo) {
    if (!entry)
        return;
    // The old entry is switched off before the new one is refilled. When both are the same entry,
    // the reverse order would leave the selected entry without its highlight.
    if (WeaponPartItem* previous = _selectedPart.Get())
        previous->DisableSelectState();
    if (EmptyWeaponPartView* empty = _emptyItemView.Get())
        empty->SetSelectedState(false);
    _selectedPart = entry;
    RefillEntry(entry, true);
    if (WeaponPartInfoPanel* panel = _partInfoPanel.Get()) {
        panel->Init(entry->ItemData());
        panel->Fill();
    }
    if (springTo)
        SpringToEntry(_items, entry, _bottomScrollView.Get());
}

void WeaponPartWindow::SelectNoItem() {
    // Forgotten here, so that the next Fill does not bring back a part the player has moved away
    // from.
    _lastSelectedWpn = nullptr;
    if (WeaponPartInfoPanel* panel = _partInfoPanel.Get())
        panel->FillWithNoItem();
    // UpdateState and not SetSelectedState: the in-use marker has to be worked out again too, as
    // this also runs right after a part was taken off.
    if (EmptyWeaponPartView* empty = _emptyItemView.Get())
        empty->UpdateState(true);
    if (WeaponPartItem* selected = _selectedPart.Get())
        selected->DisableSelectState();
    _selectedPart = nullptr;
}

// A part without an entry is ignored, for example a magazine while optics are listed. With select
// false the entry is redrawn as unselected, and neither the panel nor _selectedPart changes.
void WeaponPartWindow::FindItemAndRefill(const std::shared_ptr<WeaponPart>& part, bool select) {
    WeaponPartItem* entry = FindEntry(_items, part.get());
    if (!entry)
        return;
    if (select)
        SelectPart(entry, false);
    else
        RefillEntry(entry, false);
}

void WeaponPartWindow::OnPartClickedHandler(WeaponPartItem* entry) {
    // Read before SelectPart refills the entry, so the answer is the one from before the click.
    const bool wasNew = entry->IsItemNewlyAdded();
    SelectPart(entry, false);
    if (wasNew)
        OnItemBecomeNotNew(entry->ItemData(), {});
}

void WeaponPartWindow::OnBuyPartBtnClicked(const std::shared_ptr<WeaponPart>& part) {
    ShopManager::Instance()->BuyWeaponPart(part);
}

void WeaponPartWindow::OnEquipBtnClicked(const std::shared_ptr<WeaponPart>& part) {
    Inventory::Instance()->SetWeaponPart(_currentWeapon, part);
}

void WeaponPartWindow::OnNoItemEquipBtnClicked() {
    if (!_currentWeapon)
        return;
    // Looked up by place at click time. If the place is already empty, no request is sent.
    if (auto part = _currentWeapon->PartSlot().GetEquippedWeaponPart(_currentPartType))
        Inventory::Instance()->UnsetWeaponPart(_currentWeapon, part);
}

void WeaponPartWindow::OnBought(const std::any& item) {
    // The pointer form of any_cast gives null for a different stored type instead of throwing, so
    // purchases of weapons and other items fall through here without effect.
    if (const auto* part = std::any_cast<std::shared_ptr<WeaponPart>>(&item))
        FindItemAndRefill(*part, true);
}

void WeaponPartWindow::OnPartSet(const std::shared_ptr<Weapon>&,
                                 const std::shared_ptr<WeaponPart>& part, bool success) {
    if (!success) {
        // The part slot is back as it was: show that, not the asked-for state.
        if (WeaponPartItem* entry = FindEntry(_items, part.get()))
            SelectPart(entry, false);
        return;
    }
    // The part it replaced loses its marker too.
    for (const auto& ref : _items)
        if (WeaponPartItem* entry = ref.Get(); entry && entry->ItemData() != part)
            RefillEntry(entry, false);
    FindItemAndRefill(part, true);
    // SelectPart takes only the highlight off the empty-place entry; its in-use marker still has
    // to go now that the place is filled.
    if (EmptyWeaponPartView* empty = _emptyItemView.Get())
        empty->UpdateState(false);
}

void WeaponPartWindow::OnPartUnset(const std::shared_ptr<Weapon>&,
                                   const std::shared_ptr<WeaponPart>& part, bool success) {
    if (!success)
        return;
    FindItemAndRefill(part, false);
    // The panel says the place is empty, as the empty-place entry does.
    SelectNoItem();
}

// A reference field added to the window needs its line here, or a cloned window would go on
// driving the original's object.
void WeaponPartWindow::OnCloned(const engine::CloneMap& map) {
    TabsWindowBase::OnCloned(map);
    RemapRef(_emptyItemView, map);
    RemapRef(_titleLocaLabel, map);
    RemapRef(_partInfoPanel, map);
    RemapRef(_bottomGrid, map);
    RemapRef(_bottomScrollView, map);
    RemapRef(_bottomScrollViewPanel, map);
}

}  // namespace GameUI
