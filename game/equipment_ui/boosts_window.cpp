// [SECTION] entries and badges
// [SECTION] window       wiring, events, tabs, lists, selection, actions

#include "game/equipment_ui/boosts_window.h"

#include <algorithm>
#include <string>
#include <type_traits>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/ui/ui_grid.h"
#include "engine/ui/ui_panel.h"
#include "engine/ui/ui_scroll_view.h"
#include "engine/ui/ui_texture.h"
#include "game/equipment_ui/entry_list.h"
#include "game/profile/equipment_slots.h"
#include "game/profile/local_user.h"
#include "game/shop/shop_manager.h"
#include "game/shop/windows/consumable_popups.h"
#include "game/shop/windows/shop_window.h"
#include "game/ui/gui_helper.h"
#include "game/ui/popup_manager.h"
#include "game/ui/ref_remap.h"

namespace GameUI {

namespace {

// Tabs are told apart by a part of their object's name, so renaming a tab object in the scene
// changes what it shows. A null tab matches nothing.
bool NameHas(const TabViewBase* tab, const char* part) {
    return tab && tab->gameObject()->name().find(part) != std::string::npos;
}

// Owned and equipped items stay listed when the catalogue disables them.
template <class Item>
std::vector<std::shared_ptr<Item>> Listed(const std::vector<std::shared_ptr<Item>>& items) {
    // Null entries are dropped. A disabled item stays if it is bought or in use: of an enabled A,
    // a disabled but owned B and a disabled C not owned, A and B are listed.
    std::vector<std::shared_ptr<Item>> listed;
    for (const auto& item : items)
        if (item && (item->Enabled() || item->IsBuyed || item->IsUsedByLocalUser()))
            listed.push_back(item);
    // The stable sort keeps the catalogue's order among items with the same Order, so the list
    // does not shuffle from one fill to the next.
    std::stable_sort(listed.begin(), listed.end(),
                     [](const auto& a, const auto& b) { return a->Order() < b->Order(); });
    return listed;
}

// An empty reference, as before the first selection, is simply skipped.
template <class Entry>
void Deselect(engine::Ref<Entry>& selected) {
    if (Entry* previous = selected.Get())
        previous->DisableSelectState();
}

}  // namespace

// [SECTION] entries and badges

void TauntItem::Fill(const std::shared_ptr<Taunt>& taunt, bool isSelected, ClickHandler handler) {
    // The base fills the entry first. The taunt is dereferenced afterwards, so it must not be
    // null.
    ShopKXItemViewItem<Taunt>::Fill(taunt, isSelected, std::move(handler));
    if (auto* tex = _tex.Get())
        tex->SetEnabled(!taunt->IsDefault());
}

// The default taunt shows its own marker object, while Fill switches off the normal texture; the
// two belong together.
void TauntItem::SetState(const Taunt& taunt, bool isSelected) {
    ShopKXItemViewItem<Taunt>::SetState(taunt, isSelected);
    SetObjectState(_defaultStateObj.Get(), taunt.IsDefault());
}

void TauntItem::OnCloned(const engine::CloneMap& map) {
    ShopKXItemViewItem<Taunt>::OnCloned(map);
    RemapRef(_defaultStateObj, map);
}

// Decides whether a new item belongs to this badge by its runtime class. The any must hold exactly
// a shared_ptr<KXItem>: any_cast does not convert, so a shared_ptr<Taunt> inside it would not be
// recognised.
bool BoostsMenuNewNotification::IsSuitable(const std::any& item) const {
    const auto* kx = std::any_cast<std::shared_ptr<KXItem>>(&item);
    // Both a failed cast and an empty pointer end as null, and dynamic_cast of null is null, so
    // neither case needs its own check.
    const KXItem* it = kx ? kx->get() : nullptr;
    KXItemType kind = static_cast<KXItemType>(0);
    if (dynamic_cast<const Taunt*>(it))
        kind = KXItemType::TAUNT;
    else if (dynamic_cast<const Grenade*>(it))
        kind = KXItemType::GRENADE;
    else if (dynamic_cast<const Booster*>(it))
        kind = KXItemType::BOOSTERS;
    return kind == BoostType;
}

// [SECTION] window

BoostsWindow::BoostsWindow(const BoostsWindow& other)
    : TabsWindowBase(other),
      _tauntInfo(other._tauntInfo),
      _grenadeInfo(other._grenadeInfo),
      _boosterInfo(other._boosterInfo),
      _itemsGrid(other._itemsGrid),
      _itemsScrollPanel(other._itemsScrollPanel),
      _itemsScrollView(other._itemsScrollView),
      _tabsNewNotification(other._tabsNewNotification) {}

// Connects the three panels to this window. The lambda parameters are generic, so the item type of
// each panel picks the matching overload of the buy, equip and find methods.
void BoostsWindow::Awake() {
    if (auto* info = _tauntInfo.Get())
        info->InitCallbacks([this](const auto& t) { OnInspectBtnClicked(t); },
                            [this](const auto& t) { OnBuyBtnClicked(t); },
                            [this](const auto& t) { OnEquipBtnClicked(t); });
    // Grenades and boosters take equip, buy, find, not the taunt panel's inspect, buy, equip.
    // Those callbacks share one type, so the order has to be checked by eye.
    if (auto* info = _grenadeInfo.Get())
        info->InitCallbacks([this](const auto& g) { OnEquipBtnClicked(g); },
                            [this](const auto& g) { OnBuyBtnClicked(g); },
                            [this](const auto& g) { OnFindBtnClicked(g); });
    if (auto* info = _boosterInfo.Get())
        info->InitCallbacks([this](const auto& b) { OnEquipBtnClicked(b); },
                            [this](const auto& b) { OnBuyBtnClicked(b); },
                            [this](const auto& b) { OnFindBtnClicked(b); });
}

// Event handlers live only while the window is enabled. Subscribe adds to _events and OnDisable
// clears it, so opening the window again does not double the handlers.
void BoostsWindow::OnEnable() {
    TabsWindowBase::OnEnable();
    Subscribe();
    SetBoostersBadge();
}

// Drops the handlers, which capture this window, and remembers the selection of each list for the
// next opening.
void BoostsWindow::OnDisable() {
    _events.Clear();
    // The item is remembered, not the entry, because entries are filled anew with each list;
    // FillList looks up the entry for the item later. With nothing selected, the earlier memory is
    // kept.
    if (TauntItem* e = _selectedTaunt.Get(); e && e->ItemData())
        _lastSelectedTaunt = e->ItemData();
    if (GrenadeItem* e = _selectedGrenade.Get(); e && e->ItemData())
        _lastSelectedGrenade = e->ItemData();
    if (BoosterItem* e = _selectedBooster.Get(); e && e->ItemData())
        _lastSelectedBooster = e->ItemData();
}

// Keeps the lists in step with purchases and slot changes made anywhere while the window is open.
// A slot that does not exist yet is left out, and its equip changes are then not followed until
// the window is enabled again.
void BoostsWindow::Subscribe() {
    ShopManager* shop = ShopManager::Instance();
    _events += shop->OnBuyed.Subscribe([this](const std::any& item) {
        // The event carries any kind of item. The pointer form of any_cast gives null for other
        // types instead of throwing, so they fall through; grenades and boosters have their own
        // events below.
        if (const auto* taunt = std::any_cast<std::shared_ptr<Taunt>>(&item))
            FindTauntItemAndRefill(*taunt, true);
    });
    // A failed purchase is only logged, and the entries and panel stay as they are. The type name
    // is read only when the any holds a value.
    _events += shop->OnBuyedError.Subscribe([](const std::any& item) {
        engine::Log::Warning(
            "[BoostsWindow.ShopManager_OnBuyedError(object)] sender type={}, sender={}",
            item.has_value() ? engine::DemangledTypeName(item.type()) : "null",
            item.has_value() ? "item" : "null");
    });
    _events += shop->OnBuyedGrenade.Subscribe(
        [this](const std::shared_ptr<Grenade>& g) { FindGrenadeItemAndRefill(g, true); });
    _events += shop->OnBuyedBooster.Subscribe(
        [this](const std::shared_ptr<Booster>& b) { FindBoosterItemAndRefill(b, true); });
    if (const auto& slot = LocalUser::TauntSlot()) {
        // The selected entry is left out of the loop because refilling it with false would draw it
        // as unselected; the selection that follows takes care of it.
        _events += slot->OnSet.Subscribe([this](const auto& newTaunt, const auto& prev, int32_t) {
            // The taunt may have left another slot too: every taunt entry
            // shows its marker afresh, then the new one is selected.
            for (const auto& ref : _tauntsViewItems)
                if (TauntItem* e = ref.Get(); e && e->ItemData() && e != _selectedTaunt.Get())
                    RefillEntry(e, false);
            FindTauntItemAndRefill(newTaunt, true);
            // Setting the same taunt again gives equal pointers. Refilling it as the previous one
            // would undo the selected look it has just received.
            if (prev != newTaunt)
                FindTauntItemAndRefill(prev, false);
        });
        // Unequipping redraws the entry without selecting it, so the window does not jump to that
        // taunt.
        _events += slot->OnUnSet.Subscribe(
            [this](const auto& taunt, int32_t) { FindTauntItemAndRefill(taunt, false); });
    }
    // A grenade change concerns two entries: the new grenade is selected, which also fills the
    // panel, and the previous one is redrawn so that it no longer appears equipped.
    if (const auto& slot = LocalUser::GrenadeSlot()) {
        _events += slot->OnSet.Subscribe([this](const auto& g, const auto& prev, bool) {
            FindGrenadeItemAndRefill(g, true);
            FindGrenadeItemAndRefill(prev, false);
        });
        _events += slot->OnUnset.Subscribe(
            [this](const auto& g, bool) { FindGrenadeItemAndRefill(g, false); });
    }
    // Follows the same pattern as the grenade slot, on the booster list.
    if (const auto& slot = LocalUser::BoosterSlot()) {
        _events += slot->OnSet.Subscribe([this](const auto& b, const auto& prev, bool) {
            FindBoosterItemAndRefill(b, true);
            FindBoosterItemAndRefill(prev, false);
        });
        _events += slot->OnUnset.Subscribe(
            [this](const auto& b, bool) { FindBoosterItemAndRefill(b, false); });
    }
}

// Looks for the badge by its object name and shows it when the shop has at least one enabled
// booster. Only the first match is handled.
void BoostsWindow::SetBoostersBadge() {
    for (const auto& ref : _tabsNewNotification) {
        NewItemNotificationView* badge = ref.Get();
        if (!badge || badge->gameObject()->name().find("Boosters") == std::string::npos)
            continue;
        const auto& boosters = ShopManager::Instance()->Boosters();
        // The catalogue may contain null entries, so the pointer is tested before Enabled is
        // asked.
        const bool any = std::any_of(boosters.begin(), boosters.end(),
                                     [](const auto& b) { return b && b->Enabled(); });
        SetObjectState(badge->gameObject(), any);
        return;
    }
}

// Overrides the immediate switch with one at the end of the frame. The tab is passed as a Ref and
// not as a pointer, because it has to be looked up again after the wait.
void BoostsWindow::ShowTab(TabViewBase* tab) {
    StartTask(ShowTabAtNextFrame(engine::Ref<TabViewBase>(tab)));
}

engine::Task BoostsWindow::ShowTabAtNextFrame(engine::Ref<TabViewBase> tab) {
    co_await engine::EndOfFrame();
    // Resolved only after the wait; if the reference no longer leads to a tab, the coroutine ends
    // without touching the window.
    TabViewBase* shown = tab.Get();
    if (!shown)
        co_return;
    // The qualified call is needed: the plain name would be this class's override, which would
    // start another task each frame and never show the tab.
    TabsWindowBase::ShowTab(shown);
    Fill(shown);
}

// Fills the list at once, without the one-frame delay of ShowTab. A null result is harmless to
// Fill, where no name matches, and is returned to the caller.
TabViewBase* BoostsWindow::ShowTabOfKind(const TabKind& kind) {
    TabViewBase* tab = TabsWindowBase::ShowTabOfKind(kind);
    Fill(tab);
    return tab;
}

// Maps the tab to its list and decides whether the character is shown. A tab with none of the
// three names changes neither, but the badges are still refreshed.
void BoostsWindow::Fill(TabViewBase* tab) {
    if (NameHas(tab, "Taunts")) {
        FillTaunts();
        PrepareCharacter(true);
    } else if (NameHas(tab, "Grenades")) {
        FillGrenades();
        // The grenade panel shows the grenade's model instead.
        PrepareCharacter(false);
    } else if (NameHas(tab, "Boosters")) {
        FillBoosters();
        PrepareCharacter(true);
    }
    // Runs after the list fill, which marks new items and tabs, so each badge reflects the count
    // as it stands after that.
    for (const auto& ref : _tabsNewNotification)
        if (NewItemNotificationView* badge = ref.Get())
            badge->SetNewItemState(badge->NewOpenedItemsCount() > 0);
}

// Rebuilds one kind of list in the shared grid and then restores a selection. The select argument
// is the window's method for that kind, used both for clicks and for the first selection.
template <class Entry, class Item>
void BoostsWindow::FillList(std::vector<engine::Ref<Entry>>& entries,
                            const std::vector<std::shared_ptr<Item>>& items,
                            std::shared_ptr<Item>& lastSelected,
                            void (BoostsWindow::*select)(Entry*, bool)) {
    // Without a grid nothing is touched, not even the stored entries.
    engine::ui::UIGrid* grid = _itemsGrid.Get();
    if (!grid)
        return;
    engine::Transform* content = grid->transform();
    // The three kinds of entry live under the same grid, so the other two have to be hidden or
    // they would stay mixed in with this list. The type checks are settled at compile time.
    if constexpr (!std::is_same_v<Entry, TauntItem>)
        GUIHelper::HideItems<TauntItem>(content);
    if constexpr (!std::is_same_v<Entry, GrenadeItem>)
        GUIHelper::HideItems<GrenadeItem>(content);
    if constexpr (!std::is_same_v<Entry, BoosterItem>)
        GUIHelper::HideItems<BoosterItem>(content);
    // Only this kind's references are reset; they are added again one by one during the fill
    // below.
    entries.clear();

    const auto listed = Listed(items);
    Entry* equipped = nullptr;
    // Kept by the entries after this method returns, so it captures by value. The cast down is
    // valid because the handler is given only to entries of this type.
    auto onClick = [this, select](BaseKXItemViewItem<Item>* view) {
        auto* entry = static_cast<Entry*>(view);
        // The flag is read before the selection, because selecting refills the entry.
        const bool wasNew = entry->IsItemNewlyAdded();
        (this->*select)(entry, false);
        // The tab badges are told only on the first click on a new item, not on each later one.
        if (wasNew)
            OnItemBecomeNotNew(entry->ItemData(), _tabsNewNotification);
    };
    // This lambda captures by reference, including the local equipped, so it may run only during
    // the call and must not be stored.
    GUIHelper::FillComplicatedGUIList<Entry>(content, static_cast<int32_t>(listed.size()), true,
                                             [&](int32_t i, Entry* entry) {
                                                 const auto& item = listed[static_cast<size_t>(i)];
                                                 entry->Fill(item, false, onClick);
                                                 // Moving each entry to the end in turn makes the
                                                 // order under the grid match the sorted list: A, B,
                                                 // C are each moved last, which leaves A, B, C with
                                                 // any other children before them.
                                                 entry->transform()->SetAsLastSibling();
                                                 entry->SetNewItemState(item->IsNewAdded());
                                                 entries.emplace_back(entry);
                                                 // If several listed items are in use, the last one
                                                 // in the order is taken as equipped.
                                                 if (item->IsUsedByLocalUser())
                                                     equipped = entry;
                                             });
    // Has to follow the reordering, and it comes before the selection because springing to an
    // entry depends on where the entry lies.
    grid->Reposition();
    MarkNewAddedItemsAndTabs(entries, _tabsNewNotification);

    // Priority is the remembered item, then the equipped one, then the first. If B was remembered
    // and C is equipped, B is selected; if B is no longer listed, C is selected and scrolled to.
    // An empty list selects nothing.
    if (Entry* remembered = FindEntry(entries, lastSelected.get())) {
        (this->*select)(remembered, false);
    } else if (equipped) {
        (this->*select)(equipped, true);
    } else if (!entries.empty()) {
        (this->*select)(entries.front().Get(), false);
        // Falling back to the first entry also moves the view to the start, so the selected entry
        // is in sight.
        if (auto* view = _itemsScrollView.Get())
            view->ResetPosition();
    }
}

// Pairs the taunt list with its own memory and select method; the grenade and booster versions
// differ only in these arguments.
void BoostsWindow::FillTaunts() {
    FillList(_tauntsViewItems, ShopManager::Instance()->Taunts(), _lastSelectedTaunt,
             &BoostsWindow::SelectTaunt);
}

void BoostsWindow::FillGrenades() {
    FillList(_grenadesViewItems, ShopManager::Instance()->Grenades(), _lastSelectedGrenade,
             &BoostsWindow::SelectGrenade);
}

void BoostsWindow::FillBoosters() {
    FillList(_boostersViewItems, ShopManager::Instance()->Boosters(), _lastSelectedBooster,
             &BoostsWindow::SelectBooster);
}

// Sets each panel on or off by comparison with one kind, so showing one hides the other two.
// Hiding the grenade panel also switches off the 3D viewer through its OnDisable.
void BoostsWindow::ShowPanelOf(KXItemType kind) {
    if (auto* info = _tauntInfo.Get())
        info->SetState(kind == KXItemType::TAUNT);
    if (auto* info = _grenadeInfo.Get())
        info->SetState(kind == KXItemType::GRENADE);
    if (auto* info = _boosterInfo.Get())
        info->SetState(kind == KXItemType::BOOSTERS);
}

namespace {

// The common selection step. The old entry is deselected before the new one is drawn, so choosing
// the same entry again ends with it selected and the panel refreshed. The entry must not be null.
template <class Entry, class Panel>
void SelectIn(engine::Ref<Entry>& selected, Entry* entry, Panel* panel,
              const std::vector<engine::Ref<Entry>>& entries, bool springTo,
              engine::ui::UIScrollView* scroll) {
    Deselect(selected);
    selected = entry;
    RefillEntry(entry, true);
    if (panel)
        panel->Fill(entry->ItemData());
    // Scrolling is optional: clicks and refreshes leave the list where the player has it, and only
    // the equipped item chosen by FillList is sprung to.
    if (springTo)
        SpringToEntry(entries, entry, scroll);
}

// Updates one entry after an event. With select the whole selection runs, panel included; without
// it only the entry is redrawn. An item that is not in the list is ignored, for instance when its
// list was never filled.
template <class Entry, class Item, class Select>
void RefreshIn(const std::vector<engine::Ref<Entry>>& entries, const Item* item, bool select,
               Select&& selectEntry) {
    Entry* entry = FindEntry(entries, item);
    if (!entry)
        return;
    if (select)
        selectEntry(entry);
    else
        RefillEntry(entry, false);
}

}  // namespace

// Entries without an item are refused here, since the panel and the highlight both need one. The
// matching panel is shown before it is filled.
void BoostsWindow::SelectTaunt(TauntItem* entry, bool springTo) {
    if (!entry || !entry->ItemData())
        return;
    ShowPanelOf(KXItemType::TAUNT);
    SelectIn(_selectedTaunt, entry, _tauntInfo.Get(), _tauntsViewItems, springTo,
             _itemsScrollView.Get());
}

void BoostsWindow::SelectGrenade(GrenadeItem* entry, bool springTo) {
    if (!entry || !entry->ItemData())
        return;
    ShowPanelOf(KXItemType::GRENADE);
    SelectIn(_selectedGrenade, entry, _grenadeInfo.Get(), _grenadesViewItems, springTo,
             _itemsScrollView.Get());
}

void BoostsWindow::SelectBooster(BoosterItem* entry, bool springTo) {
    if (!entry || !entry->ItemData())
        return;
    ShowPanelOf(KXItemType::BOOSTERS);
    SelectIn(_selectedBooster, entry, _boosterInfo.Get(), _boostersViewItems, springTo,
             _itemsScrollView.Get());
}

// Selects without scrolling, so a purchase or slot event does not move the list under the player.
// The grenade and booster versions behave alike.
void BoostsWindow::FindTauntItemAndRefill(const std::shared_ptr<Taunt>& taunt, bool select) {
    RefreshIn(_tauntsViewItems, taunt.get(), select,
              [this](TauntItem* e) { SelectTaunt(e, false); });
}

void BoostsWindow::FindGrenadeItemAndRefill(const std::shared_ptr<Grenade>& grenade, bool select) {
    RefreshIn(_grenadesViewItems, grenade.get(), select,
              [this](GrenadeItem* e) { SelectGrenade(e, false); });
}

void BoostsWindow::FindBoosterItemAndRefill(const std::shared_ptr<Booster>& booster, bool select) {
    RefreshIn(_boostersViewItems, booster.get(), select,
              [this](BoosterItem* e) { SelectBooster(e, false); });
}

// Inspecting plays the taunt through the slot and does not equip it; without a slot nothing
// happens.
void BoostsWindow::OnInspectBtnClicked(const std::shared_ptr<Taunt>& taunt) {
    if (const auto& slot = LocalUser::TauntSlot())
        slot->Play(taunt);
}

// Goes directly to the shop manager, while grenades and boosters first open a popup for the
// bundle.
void BoostsWindow::OnBuyBtnClicked(const std::shared_ptr<Taunt>& taunt) {
    ShopManager::Instance()->BuyTaunt(taunt);
}

// Always equips into index 0. The list and panel are not touched here; they change when the slot's
// OnSet event arrives.
void BoostsWindow::OnEquipBtnClicked(const std::shared_ptr<Taunt>& taunt) {
    if (const auto& slot = LocalUser::TauntSlot())
        slot->Set(taunt, 0);
}

// Only the slot is set; the handler of its OnSet event redraws the entries and panel.
void BoostsWindow::OnEquipBtnClicked(const std::shared_ptr<Grenade>& grenade) {
    if (const auto& slot = LocalUser::GrenadeSlot())
        slot->Set(grenade);
}

// The bundle popup buys at once, so it needs the grenade before it shows.
void BoostsWindow::OnBuyBtnClicked(const std::shared_ptr<Grenade>& grenade) {
    if (auto* popup =
            PopupManager::Instance()->ShowPopup<BuyGrenadePopup>(PopupType::BuyGrenadePopup))
        popup->Fill(grenade);
}

// The grenade is not needed: the button opens the chests tab in general, not a chest for this
// item.
void BoostsWindow::OnFindBtnClicked(const std::shared_ptr<Grenade>&) {
    OpenShop(ShopTab::Chests);
}

void BoostsWindow::OnEquipBtnClicked(const std::shared_ptr<Booster>& booster) {
    if (const auto& slot = LocalUser::BoosterSlot())
        slot->Set(booster);
}

// Works like the grenade purchase: the popup is filled directly after it is shown, and a popup
// that could not be shown is skipped.
void BoostsWindow::OnBuyBtnClicked(const std::shared_ptr<Booster>& booster) {
    if (auto* popup =
            PopupManager::Instance()->ShowPopup<BuyBoosterPopup>(PopupType::BuyBoosterPopup))
        popup->Fill(booster);
}

void BoostsWindow::OnFindBtnClicked(const std::shared_ptr<Booster>&) {
    OpenShop(ShopTab::Chests);
}

// Remaps exactly the references that the copy constructor takes over. Entries, selections and
// subscriptions are not copied, so they need no line here; a reference added to the constructor
// does.
void BoostsWindow::OnCloned(const engine::CloneMap& map) {
    TabsWindowBase::OnCloned(map);
    RemapRef(_tauntInfo, map);
    RemapRef(_grenadeInfo, map);
    RemapRef(_boosterInfo, map);
    RemapRef(_itemsGrid, map);
    RemapRef(_itemsScrollPanel, map);
    RemapRef(_itemsScrollView, map);
    // The loop takes each badge by reference so that the elements of the vector themselves are
    // changed.
    for (auto& badge : _tabsNewNotification)
        RemapRef(badge, map);
}

}  // namespace GameUI
