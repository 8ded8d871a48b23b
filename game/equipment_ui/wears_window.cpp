// [SECTION] badges, entries and the without-item entry
// [SECTION] state views
// [SECTION] info panel       fill, characteristics with tried values
// [SECTION] window           grouping, tabs, list, selection, actions, events

#include "game/equipment_ui/wears_window.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/ui/ui_grid.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_panel.h"
#include "engine/ui/ui_scroll_view.h"
#include "game/equipment_ui/craft_windows.h"
#include "game/equipment_ui/entry_list.h"
#include "game/equipment_ui/shop_tab_opener.h"
#include "game/equipment_ui/upgrade_windows.h"
#include "game/foundation/exception_analytic.h"
#include "game/menu/main_menu_character_previewer.h"
#include "game/profile/character_summary_manager.h"
#include "game/profile/local_user.h"
#include "game/profile/newly_added_items_manager.h"
#include "game/shop/shop_manager.h"
#include "game/shop/windows/shop_window.h"
#include "game/ui/gui_helper.h"
#include "game/ui/ref_remap.h"
#include "game/ui/ui_sounds.h"

namespace GameUI::Wears {

namespace {

using VT = KXItemData::ValueType;

// Builds a localisation key by joining prefix and kind name: a kind named Vest with the prefix
// "Gui/equipmentTab_" gives "Gui/equipmentTab_Vest". A new kind therefore needs a text under each
// of the three prefixes used below.
std::string KindTerm(const char* prefix, KXWearType type) {
    return prefix + std::string(KXWearTypeName(type));
}

// The cast yields null both for a null item and for an item that is not a wear, so callers need a
// single test.
const Wear* AsWear(const std::shared_ptr<KXItem>& item) {
    return dynamic_cast<const Wear*>(item.get());
}

// The first modifier of the type an item has; 0 for none.
float OwnValue(const Wear* wear, VT type) {
    if (!wear || !wear->Values())
        return 0.0f;
    for (const auto& v : wear->Values()->List())
        if (v.ValueType() == type)
            return static_cast<float>(v.Value());
    return 0.0f;
}

}  // namespace

// [SECTION] badges, entries and the without-item entry

void WearsTab::Fill(const std::string& term, bool active, KXWearType type) {
    TabView::Fill(term, active);
    // ShowTabAtNextFrame reads this kind back to choose the list to fill.
    _type = type;
}

// Counts the unseen wears of the badge's own kind, which FillTabsList assigns. With two unseen
// vests and one unseen helmet, the vest tab's badge counts 2 and the helmet tab's counts 1.
int32_t WearsMenuNewNotification::NewOpenedItemsCount() const {
    const NewlyAddedItemsManager::List* unseen =
        NewlyAddedItemsManager::GetNewItemsOfType(KXItemType::WEAR);
    if (!unseen)
        return 0;
    return static_cast<int32_t>(std::count_if(unseen->begin(), unseen->end(), [this](auto& item) {
        const Wear* wear = AsWear(item);
        return wear && wear->WearType() == TabWearType;
    }));
}

bool WearsMenuNewNotification::IsSuitable(const std::any& item) const {
    // any_cast matches the exact stored type: the item must have been stored as
    // shared_ptr<KXItem>. A shared_ptr<Wear> in the box gives null here and the answer is false.
    const auto* kx = std::any_cast<std::shared_ptr<KXItem>>(&item);
    const Wear* wear = kx ? AsWear(*kx) : nullptr;
    return wear && wear->WearType() == TabWearType;
}

// The wear must not be null, as it is dereferenced for the rank. The window keeps to this because
// ParseAndSortWears drops null wears before they reach a list.
void WearItem::Fill(const std::shared_ptr<Wear>& wear, bool isSelected, ClickHandler handler) {
    KXUpgradableItemView<Wear>::Fill(wear, isSelected, std::move(handler));
    if (auto* rank = _rankPanel.Get())
        rank->FillRank(*wear, *wear, true);
}

void EmptyWearView::Fill(KXWearType type, bool selected) {
    _wt = type;
    UpdateState(selected);
}

// Recomputes the whole entry from the user's real outfit, not from the try-on, so the equipped
// mark means that nothing of this kind is worn. With no user view the kind counts as not worn and
// the mark shows.
void EmptyWearView::UpdateState(bool selected) {
    if (auto* loc = _nameLocLabel.Get())
        loc->SetTerm(KindTerm("Gui/txtWithoutItem_", _wt));
    const auto& view = LocalUser::View();
    SetObjectState(_equippedStateObj.Get(), !view || !view->IsTypeDressed(_wt));
    SetSelectedState(selected);
}

void EmptyWearView::SetSelectedState(bool selected) {
    SetObjectState(_selectStateObj.Get(), selected);
}

// The mark object's active flag is the selection state itself; there is no separate field to keep
// in step. Without a mark object the entry reports unselected.
bool EmptyWearView::IsSelected() const {
    const engine::GameObject* mark = _selectStateObj.Get();
    return mark && mark->activeSelf();
}

void EmptyWearView::OnItemClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnSecondary);
    if (_onItemClicked)
        _onItemClicked();
}

void EmptyWearView::OnEnable() {
    // Cleared before subscribing, so enabling the entry again does not leave two handlers
    // answering one event.
    _events.Clear();
    if (const auto& view = LocalUser::View()) {
        // Dressing takes the selection away from this entry and undressing gives it back. Both run
        // UpdateState, so the equipped mark is reread from the outfit at the same time.
        _events += view->LocalViewOnDressUp.Subscribe(
            [this](const auto&, const auto&) { UpdateState(false); });
        _events += view->LocalViewOnUnDress.Subscribe([this](const auto&) { UpdateState(true); });
    }
}

void EmptyWearView::OnCloned(const engine::CloneMap& map) {
    RemapRef(_nameLocLabel, map);
    RemapRef(_equippedStateObj, map);
    RemapRef(_selectStateObj, map);
}

// [SECTION] state views

WearUpgradeState UpgradeStateOf(const Wear* wear) {
    // A null wear and a wear without upgrade data both end as None, which lets Fill(nullptr) go
    // through the same path as a real wear.
    const auto upgrade = wear ? wear->Upgrade() : nullptr;
    if (!upgrade)
        return WearUpgradeState::None;
    // Tested before the next level is looked at: an upgrade possible now is split by currency, and
    // blueprints with money get their own state because the button layout differs.
    if (wear->CanBeUpgradedToNextLevel())
        return upgrade->Currency == BaseUpgrade::UpgradeCurrency::BlueprintsAndMoney
                   ? WearUpgradeState::BpUpgrade
                   : WearUpgradeState::Upgrade;
    // Here the upgrade cannot be done now. A next level that exists means Unavailable; none means
    // the wear is at its top level.
    return upgrade->NextLevel() ? WearUpgradeState::Unavailable : WearUpgradeState::MaxLevel;
}

void WearEquippedState::InitCallbacks(Callback find, WearCallback upgrade) {
    _onFindBtnClicked = std::move(find);
    _onUpgradeBtnClicked = std::move(upgrade);
}

// Lays out the buttons for the wear's upgrade state. For BpUpgrade the upgrade button shows, the
// find button hides and the equip button moves to the blueprint anchor; for Unavailable the
// upgrade button hides, find stays and equip takes the no-upgrade anchor. A null wear is allowed
// and is laid out as None.
void WearEquippedState::Fill(const std::shared_ptr<Wear>& wear) {
    // Kept for the upgrade click; storing null here is what makes that click do nothing in the
    // without-item state.
    _wear = wear;
    if (auto* rank = _rankText.Get())
        rank->Fill(wear ? wear->Upgrade().get() : nullptr);
    const WearUpgradeState state = UpgradeStateOf(wear.get());
    const bool upgradable =
        state == WearUpgradeState::Upgrade || state == WearUpgradeState::BpUpgrade;
    SetObjectState(_upgradeBtnObj.Get(), upgradable);
    if (engine::Transform* find = _finBtnTr.Get())
        SetObjectState(find->gameObject(), state != WearUpgradeState::BpUpgrade);
    // The default anchor serves None and Unavailable; the other three states replace it below.
    engine::Transform* anchor = _haveNotUpgradeEquipBtnAnchor.Get();
    if (state == WearUpgradeState::MaxLevel || state == WearUpgradeState::Upgrade)
        anchor = _haveUpgradeEquipBtnAnchor.Get();
    else if (state == WearUpgradeState::BpUpgrade)
        anchor = _haveBPUpgradeEquipBtnAnchor.Get();
    // With the button or the chosen anchor missing from the scene, the button stays where it was.
    if (engine::Transform* equip = _equipBtnTr.Get(); equip && anchor)
        equip->SetLocalPosition(anchor->localPosition());
}

void WearEquippedState::OnUpgradeBtnClicked() {
    if (_onUpgradeBtnClicked && _wear)
        _onUpgradeBtnClicked(_wear);
}

void WearEquippedState::OnFindBtnClicked() {
    if (_onFindBtnClicked)
        _onFindBtnClicked();
}

void WearEquippedState::OnCloned(const engine::CloneMap& map) {
    ItemViewStateBase::OnCloned(map);
    RemapRef(_rankText, map);
    RemapRef(_upgradeBtnObj, map);
    RemapRef(_equipBtnTr, map);
    RemapRef(_finBtnTr, map);
    RemapRef(_haveUpgradeEquipBtnAnchor, map);
    RemapRef(_haveBPUpgradeEquipBtnAnchor, map);
    RemapRef(_haveNotUpgradeEquipBtnAnchor, map);
}

void WearUnequippedState::InitCallbacks(Callback find, Callback equip, WearCallback upgrade) {
    // The base stores the two callbacks it shares with this view, so its find and upgrade handlers
    // work here unchanged.
    WearEquippedState::InitCallbacks(std::move(find), std::move(upgrade));
    _onEquipBtnClicked = std::move(equip);
}

// The test comes before the sound, so a button with nothing behind it stays silent.
void WearUnequippedState::OnEquipBtnClicked() {
    if (!_onEquipBtnClicked)
        return;
    UISounds::PlaySoundByEvent(UIEventTypes::UseEquip);
    _onEquipBtnClicked();
}

// [SECTION] info panel

void WearInfoPanel::InitCallbacks(WearCallback buy, WearCallback equip,
                                  std::function<void(KXWearType)> equipWithoutItem,
                                  WearCallback upgrade, Callback find, WearCallback craft) {
    // These are stored, not passed on to the state views. The views call the panel's own handlers,
    // which look here at the moment of the click.
    _onBuyBtnClicked = std::move(buy);
    _onEquipBtnClicked = std::move(equip);
    _onEquipWithoutItemBtnClicked = std::move(equipWithoutItem);
    _onUpgradeBtnClicked = std::move(upgrade);
    _onFindBtnClicked = std::move(find);
    _onCraftBtnClicked = std::move(craft);
}

// Wires the state views to the panel's handlers through lambdas. Because the window's callbacks
// are read on the click and not now, it does not matter whether the window or the panel wakes
// first.
void WearInfoPanel::Awake() {
    auto find = [this] { OnFindBtnClicked(); };
    auto upgrade = [this](const std::shared_ptr<Wear>& w) { OnUpgradeBtnClicked(w); };
    if (auto* view = _equippedState.Get())
        view->InitCallbacks(find, upgrade);
    if (auto* view = _unequippedState.Get())
        view->InitCallbacks(
            find, [this] { OnEquipBtnClicked(); }, upgrade);
    // This view has no wear to upgrade and nothing to find, so those two callbacks are empty; the
    // handlers test for that. Its equip click means taking the worn wear off.
    if (auto* view = _unequippedWithoutItemState.Get())
        view->InitCallbacks({}, [this] { OnEquipNoItemBtnClicked(); }, {});
}

// Shows one wear. The try-on must already be dressed with it, since the summary's tried values are
// read here; Select keeps that order. A null wear leaves the panel as it was.
void WearInfoPanel::FillWithItem(const std::shared_ptr<Wear>& wear, const Summary* summary) {
    if (!wear)
        return;
    SetObjectState(_itemCharacteristicsPanelObj.Get(), true);
    SetObjectState(_withoutItemPanelObj.Get(), false);
    _wear = wear;
    // Sets CurrentWear to the same wear as _wear. The base panel's Fill and the craft click work
    // from CurrentWear, while buying and equipping use _wear, so the two must change together.
    Init(wear);
    if (auto* loc = _nameLocLabel.Get())
        loc->SetTerm(wear->Name());

    // The wear's flags decide which of these five views show. The views are then filled whether
    // shown or hidden, so a hidden one does not keep the previous wear.
    ApplyStateViews(StateViewsOf(ItemStateKind::Wear, ItemStateFlags::Of(*wear)),
                    _inactiveState.Get(), _activeState.Get(), _equippedState.Get(),
                    _unequippedState.Get(), _blueprintStateView.Get(), nullptr);
    // Not among the views handed to ApplyStateViews, so it is hidden by hand; otherwise it would
    // stay up after the without-item entry was shown.
    if (auto* view = _unequippedWithoutItemState.Get())
        view->SetState(false);
    if (auto* view = _inactiveState.Get())
        view->Fill(*wear);
    if (auto* view = _activeState.Get())
        view->Fill(*wear, [this] { OnBuyBtnClicked(); });
    if (auto* view = _equippedState.Get())
        view->Fill(wear);
    if (auto* view = _unequippedState.Get())
        view->Fill(wear);
    if (auto* view = _blueprintStateView.Get())
        view->Fill(
            wear->BlueprintRel().get(), [this] { OnCraftBtnClicked(); },
            [this] { OnFindBtnClicked(); });

    FillCharacteristics(summary, true);
    // Named with its class to run the shared part: characteristic labels, 3D model and viewer
    // state, all taken from the CurrentWear set above.
    BaseWearInfo::Fill();
    // The two panels stand side by side: the first gets the character's summary, the second this
    // wear's own modifiers.
    if (auto* panel = _additionalValuesPanelLocal.Get())
        panel->FillCSM(summary);
    if (auto* panel = _additionalValuesPanelViewed.Get())
        panel->Fill(wear->Values());
}

// Shows the choice of wearing nothing of a kind. Having nothing on counts as equipped, so the
// equipped view shows when the user wears no such item, and the without-item view, with its button
// to take the wear off, shows when he does.
void WearInfoPanel::FillWithNoItem(KXWearType type, const Summary* summary) {
    // Both wear pointers are cleared, so buy and equip clicks find nothing to act on and the base
    // panel has no model to show.
    _wear = nullptr;
    Init(nullptr);
    SetObjectState(_itemCharacteristicsPanelObj.Get(), false);
    SetObjectState(_withoutItemPanelObj.Get(), true);
    // Must be set before FillCharacteristics below, which looks up the worn wear by this kind, and
    // it is also what the take-off click reports.
    _wt = type;

    const auto& view = LocalUser::View();
    const bool dressed = view && view->IsTypeDressed(type);
    // Empty flags switch the item views off. Null stands in for the equipped view because its
    // state follows a different rule, set just below.
    ApplyStateViews({}, _inactiveState.Get(), _activeState.Get(), nullptr, _unequippedState.Get(),
                    _blueprintStateView.Get(), nullptr);
    if (auto* state = _equippedState.Get())
        state->SetState(!dressed);
    if (auto* state = _unequippedWithoutItemState.Get())
        state->SetState(dressed);
    // Filling with null drops the last wear from the views, so an upgrade click cannot act on a
    // wear no longer shown.
    if (auto* state = _equippedState.Get())
        state->Fill(nullptr);
    if (auto* state = _unequippedState.Get())
        state->Fill(nullptr);
    if (auto* state = _unequippedWithoutItemState.Get())
        state->Fill(nullptr);
    if (auto* loc = _withoutItemNameLocLabel.Get())
        loc->SetTerm(KindTerm("Gui/txtWithoutItem_", type));
    if (auto* loc = _withoutItemDescLocLabel.Get())
        loc->SetTerm(KindTerm("Gui/txtWithoutItemDesc_", type));

    FillCharacteristics(summary, false);
    if (auto* panel = _additionalValuesPanelLocal.Get())
        panel->FillCSM(summary);
    if (auto* panel = _additionalValuesPanelViewed.Get())
        panel->HideAll();
    // CurrentWear is null by now, so this switches the 3D item viewer off.
    UpdateModelViewState();
}

// Reads the real outfit, not the try-on. The kind is the one last given to FillWithNoItem, so the
// result has meaning for the without-item state.
const Wear* WearInfoPanel::WornOfKind() const {
    const auto& view = LocalUser::View();
    return view ? (*view)[_wt].get() : nullptr;
}

float WearInfoPanel::GetTriedValueByType(const CharacterSummary::SummaryList& tried, VT type) {
    // Five character values can be read this way; any other type gives 0 without a search.
    if (type != VT::CharacterArmor && type != VT::CharacterDefense && type != VT::CharacterHealth &&
        type != VT::CharacterJump && type != VT::CharacterSpeed)
        return 0.0f;
    for (const auto& v : tried)
        if (v.ValueType() == type)
            return static_cast<float>(v.Value());
    return 0.0f;
}

// Translates a modifier's weapon type into a weapon slot through the shop's table. An unlisted
// type gives 0, which lies outside the slots 1 to 3 that the defence panel shows.
int32_t WearInfoPanel::SlotOf(const KXItemData::AdditionalValue& modifier) {
    const auto& bind = ShopManager::Instance()->WpnSlotToTypeBindDict();
    const auto it = bind.find(modifier.WeaponType());
    return it == bind.end() ? 0 : it->second;
}

// Fills speed, health and armour with a value and a change. When a wear is tried, the change is
// the summary's tried value; otherwise it is the loss from taking the worn wear off. With an
// armour value of 100 and a worn vest giving 15, the without-item state shows 100 and -15.
void WearInfoPanel::FillCharacteristics(const Summary* summary, bool tried) {
    using Base = CharacterSummary::BaseCharacterSummaryManager::Base;
    struct Row {
        Additional::CharacteristicLabel* label;
        Base base;
        VT type;
    };
    const Row rows[] = {{_speedValueLabel.Get(), Base::MovementSpeed, VT::CharacterSpeed},
                        {_healthValueLabel.Get(), Base::Health, VT::CharacterHealth},
                        {_armorValueLabel.Get(), Base::Armor, VT::CharacterArmor}};
    // Looked up for the without-item case alone; a tried wear takes its change from the summary.
    const Wear* worn = tried ? nullptr : WornOfKind();
    for (const Row& row : rows) {
        if (!row.label)
            continue;
        float value = 0.0f;
        float change = 0.0f;
        if (summary) {
            // A value missing from the summary counts as 0, the same as having no summary at all.
            const auto it = summary->BaseInfo.find(row.base);
            value = it == summary->BaseInfo.end() ? 0.0f : static_cast<float>(it->second);
            if (tried && summary->AdditionalValuesSummary)
                change =
                    GetTriedValueByType(summary->AdditionalValuesSummary->TriedValues(), row.type);
        }
        // The worn wear's own value with its sign turned, because choosing no item removes it.
        // With nothing worn the change is 0.
        if (!tried)
            change = -OwnValue(worn, row.type);
        row.label->Fill(value, change);
    }
    FillWeaponDefenceCharacteristics(summary, tried);
}

// Repeats the value and change pattern of FillCharacteristics for defence, slot by slot. Both
// lists stay null without a summary, and the slots then show 0.
void WearInfoPanel::FillWeaponDefenceCharacteristics(const Summary* summary, bool tried) {
    auto* panel = _wpnCharacteristics.Get();
    if (!panel)
        return;
    const CharacterSummary::SummaryList* defence = nullptr;
    const CharacterSummary::SummaryList* triedValues = nullptr;
    if (summary && summary->AdditionalValuesSummary) {
        const auto& values = summary->AdditionalValuesSummary->Values();
        if (const auto it = values.find(VT::CharacterDefense); it != values.end())
            defence = &it->second;
        triedValues = &summary->AdditionalValuesSummary->TriedValues();
    }
    const Wear* worn = tried ? nullptr : WornOfKind();
    // Weapon slots count from 1, not 0. Each of the three is filled even at 0, so no slot keeps a
    // number from the previous wear.
    for (int32_t slot = 1; slot <= 3; ++slot) {
        const float value = defence ? GetDefenceBySlot(*defence, slot) : 0.0f;
        float change = 0.0f;
        // The two branches exclude each other: a tried wear reads the tried list, while the
        // without-item state negates what the worn wear gives. A defence of 10 from the worn wear
        // in slot 2 shows as -10 there.
        if (tried && triedValues)
            change = GetDefenceBySlot(*triedValues, slot);
        else if (!tried && worn && worn->Values())
            change = -GetDefenceBySlot(worn->Values()->List(), slot);
        panel->Fill(slot, value, change);
    }
}

void WearInfoPanel::OnBuyBtnClicked() {
    if (_onBuyBtnClicked && _wear)
        _onBuyBtnClicked(_wear);
}

void WearInfoPanel::OnEquipBtnClicked() {
    if (_onEquipBtnClicked && _wear)
        _onEquipBtnClicked(_wear);
}

// Passes the kind instead of a wear, since no wear is selected in this state.
void WearInfoPanel::OnEquipNoItemBtnClicked() {
    if (_onEquipWithoutItemBtnClicked)
        _onEquipWithoutItemBtnClicked(_wt);
}

void WearInfoPanel::OnUpgradeBtnClicked(const std::shared_ptr<Wear>& wear) {
    if (_onUpgradeBtnClicked)
        _onUpgradeBtnClicked(wear);
}

void WearInfoPanel::OnFindBtnClicked() {
    if (_onFindBtnClicked)
        _onFindBtnClicked();
}

// Passes CurrentWear without testing it; the window's handler tests for a null wear itself.
void WearInfoPanel::OnCraftBtnClicked() {
    if (_onCraftBtnClicked)
        _onCraftBtnClicked(CurrentWear);
}

// The base remaps its own references first. A reference field added to the panel needs a line
// here, or a clone keeps pointing at the original's object.
void WearInfoPanel::OnCloned(const engine::CloneMap& map) {
    BaseWearInfo::OnCloned(map);
    RemapRef(_activeState, map);
    RemapRef(_inactiveState, map);
    RemapRef(_unequippedState, map);
    RemapRef(_equippedState, map);
    RemapRef(_unequippedWithoutItemState, map);
    RemapRef(_blueprintStateView, map);
    RemapRef(_speedValueLabel, map);
    RemapRef(_healthValueLabel, map);
    RemapRef(_armorValueLabel, map);
    RemapRef(_wpnCharacteristics, map);
    RemapRef(_withoutItemPanelObj, map);
    RemapRef(_withoutItemNameLocLabel, map);
    RemapRef(_withoutItemDescLocLabel, map);
    RemapRef(_additionalValuesPanelLocal, map);
    RemapRef(_additionalValuesPanelViewed, map);
}

// [SECTION] window

WearsWindow::WearsWindow(const WearsWindow& other)
    : TabsWindowBase(other),
      _noArmorItem(other._noArmorItem),
      _infoPanel(other._infoPanel),
      _tabsGrid(other._tabsGrid),
      _itemsGrid(other._itemsGrid),
      _tabsScrollPanel(other._tabsScrollPanel),
      _itemsScrollPanel(other._itemsScrollPanel),
      _tabsScrollView(other._tabsScrollView),
      _itemsScrollView(other._itemsScrollView),
      _enableTabsScroll(other._enableTabsScroll),
      _shownTabsTypes(other._shownTabsTypes) {}

// A copied window takes over neither the grouped wears nor the entries, so the grouping is built
// here for each instance that wakes. FillTabsList and FillEquipments depend on it.
void WearsWindow::Awake() {
    if (WearInfoPanel* info = _infoPanel.Get())
        info->InitCallbacks([this](const auto& w) { OnBuyBtnClicked(w); },
                            [this](const auto& w) { OnEquipBtnClicked(w); },
                            [this](KXWearType t) { OnEquipWithoutItemBtnClicked(t); },
                            [this](const auto& w) { OnUpgradeBtnClicked(w); },
                            [this] { OnFindBtnClicked(); },
                            [this](const auto& w) { OnCraftBtnClicked(w); });
    ParseAndSortWears();
}

// Groups the shop's wears by kind and sorts each group by Order. The sort is stable, so equal
// orders keep the catalogue's sequence: orders 20, 10, 10 become the first 10, the second 10, then
// 20. Clearing first makes a second call safe from duplicates.
void WearsWindow::ParseAndSortWears() {
    _wearsByTypes.clear();
    for (const auto& wear : ShopManager::Instance()->Wears())
        if (wear)
            _wearsByTypes[wear->WearType()].push_back(wear);
    for (auto& [type, list] : _wearsByTypes)
        std::stable_sort(list.begin(), list.end(),
                         [](const auto& a, const auto& b) { return a->Order() < b->Order(); });
}

void WearsWindow::OnEnable() {
    // The try-on view is handed over on every showing: the previewer may
    // have come after the window woke.
    if (auto* previewer = MainMenuCharacterPreviewer::Instance())
        previewer->SetPlayerViewAdditional(_view);
    Subscribe();
    // The tabs are rebuilt before one is chosen, because the fallback below takes the first of
    // them.
    FillTabsList();
    // Reopens the tab used last, or the first tab when none was shown yet. With no tabs nothing is
    // shown.
    TabViewBase* tab = _currTab.Get();
    if (!tab && !_tabs.empty())
        tab = _tabs.front().Get();
    if (tab)
        ShowTab(tab);
}

void WearsWindow::OnDisable() {
    // Events stop first, so changes made while the window is hidden do not touch its entries; the
    // next OnEnable refills the list instead.
    _events.Clear();
    if (auto* previewer = MainMenuCharacterPreviewer::Instance()) {
        // Hands the soldier back in the user's real outfit, which drops whatever was being tried
        // on.
        previewer->SetPlayerViewDefault(LocalUser::View());
        // The Others tab hid the soldier; the window shown next did not.
        previewer->SetCharacterState(true);
    }
    // Remembers the wear and not the entry, as entries are refilled on the next showing.
    // FillEquipments then finds the wear again and selects it.
    if (WearItem* selected = _selectedItem.Get(); selected && selected->ItemData())
        _lastSelectedWpn = selected->ItemData();
}

void WearsWindow::Subscribe() {
    // Without a user view the outfit events are skipped, but the shop events below are still
    // followed.
    if (const auto& view = LocalUser::View()) {
        _events +=
            view->LocalViewOnDressUp.Subscribe([this](const auto& newWear, const auto& prev) {
                // The wear put on is selected, and the one it replaced is refilled without
                // selection so that its entry reflects the change.
                FindItemAndRefillIfNeed(newWear, true);
                FindItemAndRefillIfNeed(prev, false);
            });
        // Refills the entry of the wear taken off, then moves the selection to the without-item
        // entry if that kind is on show.
        _events += view->LocalViewOnUnDress.Subscribe([this](const std::shared_ptr<Wear>& wear) {
            FindItemAndRefillIfNeed(wear, false);
            // Another kind's undress leaves the shown list as it is.
            if (wear && wear->WearType() == _selectedWT)
                SelectNoItem(wear->WearType());
        });
    }
    ShopManager* shop = ShopManager::Instance();
    _events += shop->OnBuyed.Subscribe([this](const std::any& item) {
        // The shop announces goods of several kinds in one event. The cast gives null for a box
        // holding any other type, and such purchases are ignored.
        if (const auto* wear = std::any_cast<std::shared_ptr<Wear>>(&item))
            FindItemAndRefillIfNeed(*wear, false);
    });
    // An upgrade brings a new wear object in place of the old one, so the list of its kind is
    // filled again instead of a single entry.
    _events += shop->OnBoughtWearUpgrade.Subscribe([this](const auto& newWear, const auto&) {
        if (newWear)
            FillEquipments(newWear->WearType());
    });
}

// Builds one tab per kind. A configured list of kinds decides both the choice and the order; when
// it is empty, the kinds that have wears in the shop are used.
void WearsWindow::FillTabsList() {
    _tabs.clear();
    std::vector<KXWearType> kinds = _shownTabsTypes;
    if (kinds.empty())
        for (const auto& [type, list] : _wearsByTypes)
            kinds.push_back(type);  // the map keeps them in numeric order
    engine::ui::UIGrid* grid = _tabsGrid.Get();
    if (!grid)
        return;
    GUIHelper::FillComplicatedGUIList<WearsTab>(
        grid->transform(), static_cast<int32_t>(kinds.size()), true, [&](int32_t i, WearsTab* tab) {
            const KXWearType kind = kinds[static_cast<size_t>(i)];
            tab->Fill(KindTerm("Gui/equipmentTab_", kind), false, kind);
            // Moving each tab to the end as it is filled leaves the siblings in the order of the
            // kinds, whatever order they had before.
            tab->transform()->SetAsLastSibling();
            _tabs.emplace_back(tab);
            // The badge needs its kind before the marks are refreshed at the end, because it
            // counts unseen wears by that kind.
            if (auto* badge = tab->GetComponent<WearsMenuNewNotification>())
                badge->TabWearType = kind;
        });
    if (auto* scroll = _tabsScrollView.Get())
        scroll->SetEnabled(_enableTabsScroll);
    // Laid out after the tabs are in their final order, and before the scroll position is reset
    // against that layout.
    grid->Reposition();
    if (auto* scroll = _tabsScrollView.Get(); scroll && _enableTabsScroll)
        scroll->ResetPosition();
    _tabsNewNotification.clear();
    for (auto* badge : grid->gameObject()->GetComponentsInChildren<NewItemNotificationView>(false))
        _tabsNewNotification.emplace_back(badge);
    // The entry list is empty here on purpose of the call: the tabs' badges are refreshed, while
    // the entries get their marks in FillEquipments.
    MarkNewAddedItemsAndTabs(std::vector<engine::Ref<WearItem>>{}, _tabsNewNotification);
}

// Returns before anything has switched. The list, the selection and _currTab change at the end of
// the frame, so code that needs the new entries must not run right after this call.
void WearsWindow::ShowTab(TabViewBase* tab) {
    StartTask(ShowTabAtNextFrame(engine::Ref<TabViewBase>(tab)));
}

engine::Task WearsWindow::ShowTabAtNextFrame(engine::Ref<TabViewBase> ref) {
    co_await engine::EndOfFrame();
    // Read again after the wait. An empty reference, or a tab that is not a wears tab, ends the
    // task with nothing changed.
    auto* tab = dynamic_cast<WearsTab*>(ref.Get());
    if (!tab)
        co_return;
    TabsWindowBase::ShowTab(tab);
    Show3DModelByType(tab->Type());
    // For a tab other than the current one the remembered wear is dropped, and the wear being
    // tried is taken off the try-on view, so that it does not stay on the soldier while another
    // kind is browsed.
    if (tab != _currTab.Get()) {
        _lastSelectedWpn = nullptr;
        auto* previewer = MainMenuCharacterPreviewer::Instance();
        WearItem* selected = _selectedItem.Get();
        if (previewer && selected && previewer->ViewAdditional() &&
            previewer->ViewAdditional()->IsDressed(selected->ItemData()))
            previewer->ViewAdditional()->Undress(selected->ItemData());
        if (previewer)
            previewer->SetPlayerViewDefault(LocalUser::View());
    }
    // Set before the fill; OnEnable reads it to reopen this tab.
    _currTab = tab;
    FillEquipments(tab->Type());
}

// Chooses between the soldier and the item viewer. Others are not worn on the soldier, so he is
// hidden; for the remaining kinds he is shown again in the user's real outfit, and a later Select
// puts the tried wear on.
void WearsWindow::Show3DModelByType(KXWearType type) {
    auto* previewer = MainMenuCharacterPreviewer::Instance();
    if (!previewer)
        return;
    if (type == KXWearType::Others) {
        previewer->SetCharacterState(false);
        return;
    }
    previewer->SetCharacterState(true);
    previewer->SetPlayerViewDefault(LocalUser::View());
}

TabViewBase* WearsWindow::ShowTabOfKind(const TabKind& kind) {
    TabViewBase* tab = TabsWindowBase::ShowTabOfKind(kind);
    // A different tab forgets the remembered wear, so the next fill falls back to the worn wear or
    // to no item.
    if (tab != _currTab.Get())
        _lastSelectedWpn = nullptr;
    return tab;
}

// Rebuilds the entry list for one kind and then selects something in it. It relies on the groups
// from ParseAndSortWears and on the badges from FillTabsList.
void WearsWindow::FillEquipments(KXWearType type) {
    // Marks are cleared while the old entries are still known. The fill below sets marks just on
    // the entries it uses, so a leftover one would keep its mark.
    for (const auto& ref : _viewsItems)
        if (WearItem* entry = ref.Get())
            entry->SetNewItemState(false);
    _viewsItems.clear();
    // Set before the early return, so the without-item click and the undress event refer to the
    // kind on show even when it has no wears.
    _selectedWT = type;
    engine::ui::UIGrid* grid = _itemsGrid.Get();
    const auto found = _wearsByTypes.find(type);
    if (found == _wearsByTypes.end()) {
        if (grid) {
            GUIHelper::HideItems<WearItem>(grid->transform());
            grid->Reposition();
        }
        return;
    }
    std::vector<std::shared_ptr<Wear>> shown;
    // A wear that is no longer enabled stays in the list for a player who bought it. One that is
    // neither enabled nor bought is left out.
    for (const auto& wear : found->second)
        if (wear->Enabled() || wear->IsBuyed)
            shown.push_back(wear);

    WearItem* equipped = nullptr;
    if (grid)
        GUIHelper::FillComplicatedGUIList<WearItem>(
            grid->transform(), static_cast<int32_t>(shown.size()), true,
            [&](int32_t i, WearItem* entry) {
                const auto& wear = shown[static_cast<size_t>(i)];
                // The handler gets the base view type; the cast back is valid because this list is
                // filled with WearItem entries alone.
                entry->Fill(wear, false, [this](BaseKXItemViewItem<Wear>* view) {
                    OnItemClicked(static_cast<WearItem*>(view));
                });
                entry->transform()->SetAsLastSibling();
                _viewsItems.emplace_back(entry);
                entry->SetNewItemState(wear->IsNewAdded());
                if (wear->IsUsedByLocalUser())
                    equipped = entry;
            });
    // The without-item entry is not one of the filled entries. It is moved to the front after they
    // are placed, and the grid is laid out afterwards so that it comes first.
    if (EmptyWearView* empty = _noArmorItem.Get()) {
        empty->InitCallbacks([this] { OnNoArmorItemClicked(); });
        empty->Fill(type, false);
        empty->transform()->SetAsFirstSibling();
    }
    if (grid)
        grid->Reposition();
    MarkNewAddedItemsAndTabs(_viewsItems, _tabsNewNotification);

    // The remembered wear wins over the worn one, and no item comes last. The remembered wear is
    // selected without scrolling, the worn one is scrolled to, and no item returns the list to its
    // start.
    if (WearItem* remembered = FindEntry(_viewsItems, _lastSelectedWpn.get())) {
        Select(remembered, false);
    } else if (equipped) {
        Select(equipped, true);
    } else {
        SelectNoItem(type);
        if (auto* scroll = _itemsScrollView.Get())
            scroll->ResetPosition();
    }
}

// Selects an entry and tries its wear on. This changes the try-on view alone; the real outfit
// changes in OnEquipBtnClicked, whose event comes back through Subscribe and ends here again. An
// entry without data changes nothing.
void WearsWindow::Select(WearItem* entry, bool springTo) {
    if (!entry || !entry->ItemData())
        return;
    // The old mark is removed before the new entry is marked. When an entry is selected again, it
    // loses its mark here and regains it in the refill below.
    if (WearItem* previous = _selectedItem.Get())
        previous->DisableSelectState();
    if (EmptyWearView* empty = _noArmorItem.Get())
        empty->SetSelectedState(false);
    _selectedItem = entry;
    // The try-on: the previewer dresses the soldier, the summary computes
    // the tried values the panel reads next.
    _view->DressUp(entry->ItemData());
    if (WearInfoPanel* info = _infoPanel.Get())
        info->FillWithItem(entry->ItemData(),
                           CharacterSummary::CharacterSummaryManager::Instance());
    // Refilled after the try-on and the panel, with the selected flag set, which restores the
    // entry's mark.
    RefillEntry(entry, true);
    if (springTo)
        SpringToEntry(_viewsItems, entry, _itemsScrollView.Get());
}

// Selects wearing nothing of a kind, for the try-on alone. The user keeps the worn wear until the
// equip button of the without-item view is pressed.
void WearsWindow::SelectNoItem(KXWearType type) {
    _lastSelectedWpn = nullptr;
    if (WearInfoPanel* info = _infoPanel.Get())
        info->FillWithNoItem(type, CharacterSummary::CharacterSummaryManager::Instance());
    if (EmptyWearView* empty = _noArmorItem.Get())
        empty->SetSelectedState(true);
    // Takes the worn wear off the try-on, then looks again for another one still tried. With vest
    // A worn and vest B being tried, the first step names A and the second removes B if it is
    // still there.
    if (const auto& view = LocalUser::View(); view && view->IsTypeDressed(type))
        _view->Undress((*view)[type]);
    if (const auto tried = (*_view)[type])
        _view->Undress(tried);
    if (WearItem* selected = _selectedItem.Get())
        selected->DisableSelectState();
    // Emptied so that OnDisable finds no entry to remember and the choice of no item is not undone
    // by an older wear.
    _selectedItem = nullptr;
}

// Entries exist for the shown kind alone, so an event about a wear of another kind finds no entry
// and changes nothing.
void WearsWindow::FindItemAndRefillIfNeed(const std::shared_ptr<Wear>& wear, bool select) {
    WearItem* entry = FindEntry(_viewsItems, wear.get());
    if (!entry)
        return;
    if (select)
        Select(entry, false);
    else
        RefillEntry(entry, false);
}

// Searches the entries filled at this moment and does not look at the kind, so the wear's tab must
// be filled first. Since ShowTab fills at the end of the frame, a call directly after it still
// searches the previous list and can return false.
bool WearsWindow::SelectItemByID(KXWearType, int32_t itemID) {
    for (const auto& ref : _viewsItems)
        if (WearItem* entry = ref.Get(); entry && entry->ItemData()->ItemID() == itemID) {
            Select(entry, false);
            return true;
        }
    return false;
}

WearsTab* WearsWindow::GetTabByType(KXWearType type) const {
    for (const auto& ref : _tabs)
        if (WearsTab* tab = ref.Get(); tab && tab->Type() == type)
            return tab;
    return nullptr;
}

void WearsWindow::OnItemClicked(WearItem* entry) {
    // Read before Select, because Select refills the entry and the mark may differ afterwards.
    const bool wasNew = entry->IsItemNewlyAdded();
    Select(entry, false);
    if (wasNew)
        OnItemBecomeNotNew(entry->ItemData(), _tabsNewNotification);
}

void WearsWindow::OnNoArmorItemClicked() {
    SelectNoItem(_selectedWT);
}

void WearsWindow::OnBuyBtnClicked(const std::shared_ptr<Wear>& wear) {
    // Nothing is refreshed here: the entry is refilled when the shop announces the purchase.
    ShopManager::Instance()->BuyWear(wear);
}

// Dresses the real outfit. The dress-up event then refills the entries of the new and the replaced
// wear, so no refresh is needed here.
void WearsWindow::OnEquipBtnClicked(const std::shared_ptr<Wear>& wear) {
    if (const auto& view = LocalUser::View(); view && wear)
        view->DressUp(wear);
}

void WearsWindow::OnEquipWithoutItemBtnClicked(KXWearType type) {
    // The worn wear is looked up by kind at the time of the click, and a kind already bare is left
    // alone. The undress event then moves the selection to the without-item entry.
    if (const auto& view = LocalUser::View(); view && view->IsTypeDressed(type))
        view->Undress((*view)[type]);
}

void WearsWindow::OnUpgradeBtnClicked(const std::shared_ptr<Wear>& wear) {
    if (!wear)
        return;
    // The cast gives null when no window came up or another type did, and the wear is then not
    // handed over.
    if (auto* window =
            dynamic_cast<WearUpgradeWindow*>(ShowMenuWindow(WindowType::WearUpgradeWindow)))
        window->Init(wear);
}

void WearsWindow::OnCraftBtnClicked(const std::shared_ptr<Wear>& wear) {
    // Declared outside the try block so that the handler can report whether the window had opened
    // before the failure.
    WindowBase* craft = nullptr;
    try {
        // A wear without a blueprint opens nothing. The cast below then works on null, gives null,
        // and the fill is skipped.
        if (wear && wear->BlueprintRel())
            craft = ShowMenuWindow(WindowType::WearCraftWindow);
        if (auto* window = dynamic_cast<WearCraftWindow*>(craft))
            window->Fill(wear->BlueprintRel());
    } catch (const std::exception& e) {
        // A failure is reported with the wear's id, or 0 for no wear, and goes no further, so the
        // menu keeps running.
        ExceptionAnalytic::Instance()->AddException(
            "[WearsWindow.OnCraftBtnClicked(Wear)] wear={0}, wcw={1}, e.Message={2}, "
            "e.StackTrace={3}",
            wear ? wear->ItemID() : 0, craft ? "WearCraftWindow" : "null", e.what(), "");
    }
}

void WearsWindow::OnFindBtnClicked() {
    // The find buttons of the state views end here through the panel, and they all lead to the
    // chests tab whatever wear is shown.
    OpenShop(ShopTab::Chests);
}

// Points a clone at its own child objects. The tabs and entries are not remapped, since a copy
// starts without them and fills its own when enabled.
void WearsWindow::OnCloned(const engine::CloneMap& map) {
    TabsWindowBase::OnCloned(map);
    RemapRef(_noArmorItem, map);
    RemapRef(_infoPanel, map);
    RemapRef(_tabsGrid, map);
    RemapRef(_itemsGrid, map);
    RemapRef(_tabsScrollPanel, map);
    RemapRef(_itemsScrollPanel, map);
    RemapRef(_tabsScrollView, map);
    RemapRef(_itemsScrollView, map);
}

}  // namespace GameUI::Wears
