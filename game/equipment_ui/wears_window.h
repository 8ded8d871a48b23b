/*
 * Declares the views of the wear screen and the window that drives them. Control runs upward
 * through std::function callbacks: state views hand clicks to the info panel, whose InitCallbacks
 * takes callables shaped like the window's own button handlers. Data runs downward through the
 * Fill methods, as a shared wear, a bare kind when there is no item, and a borrowed character
 * summary. Views have to be given their callbacks before a click can reach anything. Several copy
 * constructors carry over only part of the fields, so copied entries need wiring and filling anew.
 * The slot lookup for defence values is a template and is therefore defined here, at the end.
 */
#pragma once
// The wears window: one tab per wear kind listing the kind's wears after a
// without-item entry, the selected wear tried on the menu soldier through
// the window's own try-on view, and the info panel with the tried values.
// Buying goes through the shop, dressing and undressing through the
// player's worn-items model; the window follows their events only while
// enabled, refilling the entry of the wear concerned.

#include <algorithm>
#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "game/equipment_ui/additional_values_panel.h"
#include "game/equipment_ui/item_state_views.h"
#include "game/equipment_ui/item_view_items.h"
#include "game/equipment_ui/new_item_marks.h"
#include "game/equipment_ui/wear_info_base.h"
#include "game/profile/character_additional_values_summary.h"
#include "game/profile/player_view.h"
#include "game/profile/wear.h"
#include "game/ui/new_item_notification_view.h"
#include "game/ui/tab_view.h"
#include "game/ui/tabs_window_base.h"

namespace engine {
class Transform;
}
namespace engine::ui {
class UIGrid;
class UILocalize;
class UIPanel;
class UIScrollView;
}  // namespace engine::ui
namespace CharacterSummary {
class CharacterSummaryManager;
}

namespace GameUI::Wears {

class WearsTab : public TabView {
public:
    WearsTab() = default;
    WearsTab(const WearsTab&) = default;

    // None marks a tab that has no kind yet; GetTabType gives the same value for a null tab, so
    // the two cases look alike to its caller.
    KXWearType _type = KXWearType::None;
    KXWearType Type() const { return _type; }
    void Fill(const std::string& term, bool active, KXWearType type);
};

class WearsMenuNewNotification : public NewItemNotificationView {
public:
    WearsMenuNewNotification() = default;
    WearsMenuNewNotification(const WearsMenuNewNotification&) = default;

    KXWearType TabWearType = KXWearType::None;

    // The base class deals in plain integers for item types, hence the cast from the enum.
    int32_t ItemType() const override { return static_cast<int32_t>(KXItemType::WEAR); }
    int32_t NewOpenedItemsCount() const override;
    // The item arrives type-erased. std::any_cast matches the stored type exactly, so a
    // shared_ptr<Wear> is not found by asking for a shared_ptr<const Wear>; the pointer form of
    // the cast yields null on a mismatch, the reference form throws.
    bool IsSuitable(const std::any& item) const override;
};

class WearItem : public KXUpgradableItemView<Wear> {
public:
    WearItem() = default;
    WearItem(const WearItem&) = default;

    void Fill(const std::shared_ptr<Wear>& wear, bool isSelected, ClickHandler handler) override;
};

class EmptyWearView : public engine::Component {
public:
    EmptyWearView() = default;
    // A copy starts unsubscribed.
    EmptyWearView(const EmptyWearView& other)
        : Component(other),
          _nameLocLabel(other._nameLocLabel),
          _equippedStateObj(other._equippedStateObj),
          _selectStateObj(other._selectStateObj) {}

    engine::Ref<engine::ui::UILocalize> _nameLocLabel;
    engine::Ref<engine::GameObject> _equippedStateObj;
    engine::Ref<engine::GameObject> _selectStateObj;
    // Neither this kind nor the callback below is in the copy constructor's list, so a copy starts
    // with None and an empty function. A new field that copies should keep has to be added to that
    // list by hand.
    KXWearType _wt = KXWearType::None;
    // Calling an empty std::function throws std::bad_function_call, so it has to be tested or set
    // through InitCallbacks first.
    std::function<void()> _onItemClicked;

    // Replaces the earlier callback; there is one listener at a time, not a list.
    void InitCallbacks(std::function<void()> clicked) { _onItemClicked = std::move(clicked); }
    void Fill(KXWearType type, bool selected);
    void UpdateState(bool selected);
    void SetSelectedState(bool selected);
    bool IsSelected() const;
    void OnItemClicked();

protected:
    void OnEnable() override;
    // Whatever is held in _events ends with each disable, so it has to be subscribed again on the
    // next enable.
    void OnDisable() override { _events.Clear(); }
    // The copy constructor takes the three references over as they stand; this hook receives the
    // clone map needed to redirect them to the clone's own objects.
    void OnCloned(const engine::CloneMap& map) override;

private:
    engine::Subscriptions _events;
};

// What the upgrade block of a worn or owned wear offers; it anchors the
// equip button.
enum class WearUpgradeState : int32_t {
    None = 0,
    Unavailable = 1,
    MaxLevel = 2,
    BpUpgrade = 3,
    Upgrade = 4,
    TempWpn = 5
};
// The state is worked out from the wear on request and is not kept in any view here, so it cannot
// go stale after an upgrade. The pointer is only borrowed.
WearUpgradeState UpgradeStateOf(const Wear* wear);

// Adds nothing to its template base; the separate type lets the info panel hold a distinct
// reference for this state.
class WearActiveState final : public PurchasableStateView<ItemViewStateBase> {};
class WearInactiveState final : public StateViewWith<ItemViewStateBase, LockedStateBody> {};

class WearEquippedState : public ItemViewStateBase {
public:
    using WearCallback = std::function<void(const std::shared_ptr<Wear>&)>;
    using Callback = std::function<void()>;

    WearEquippedState() = default;
    WearEquippedState(const WearEquippedState& other)
        : ItemViewStateBase(other),
          _rankText(other._rankText),
          _upgradeBtnObj(other._upgradeBtnObj),
          _equipBtnTr(other._equipBtnTr),
          _finBtnTr(other._finBtnTr),
          _haveUpgradeEquipBtnAnchor(other._haveUpgradeEquipBtnAnchor),
          _haveBPUpgradeEquipBtnAnchor(other._haveBPUpgradeEquipBtnAnchor),
          _haveNotUpgradeEquipBtnAnchor(other._haveNotUpgradeEquipBtnAnchor) {}

    engine::Ref<Additional::RankText> _rankText;
    engine::Ref<engine::GameObject> _upgradeBtnObj;  // the plain upgrade button
    engine::Ref<engine::Transform> _equipBtnTr;
    engine::Ref<engine::Transform> _finBtnTr;
    // The three anchors are alternative places for the one equip button, chosen by the upgrade
    // state.
    engine::Ref<engine::Transform> _haveUpgradeEquipBtnAnchor;
    engine::Ref<engine::Transform> _haveBPUpgradeEquipBtnAnchor;
    engine::Ref<engine::Transform> _haveNotUpgradeEquipBtnAnchor;
    // The callbacks and the wear are left out of the copy constructor, so a copied state view
    // needs both InitCallbacks and Fill before its buttons have anything to act on.
    WearCallback _onUpgradeBtnClicked;
    Callback _onFindBtnClicked;
    std::shared_ptr<Wear> _wear;

    // [SECTION] Virtual operations, in slot order.
    virtual void Fill(const std::shared_ptr<Wear>& wear);
    // Does nothing for a wear that is already on; WearUnequippedState overrides it. The virtual
    // order matters here, so a new virtual inserted above would shift this one's slot.
    virtual void OnEquipBtnClicked() {}

    void InitCallbacks(Callback find, WearCallback upgrade);
    // The click brings no argument while the callback expects a wear, so _wear has to match what
    // is on show.
    void OnUpgradeBtnClicked();
    void OnFindBtnClicked();

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

class WearUnequippedState final : public WearEquippedState {
public:
    // The implicit copy constructor carries this callback over, whereas the base constructor
    // leaves its own empty; InitCallbacks on the copy sets all three afresh.
    Callback _onEquipBtnClicked;

    // Hides the two-argument overload of the base, which stays reachable only through a base
    // reference and leaves the equip callback unset. The first two parameters share a type, so
    // swapping find and equip still compiles.
    void InitCallbacks(Callback find, Callback equip, WearCallback upgrade);
    void OnEquipBtnClicked() override;
};

class WearInfoPanel final : public BaseWearInfo {
public:
    using WearCallback = std::function<void(const std::shared_ptr<Wear>&)>;
    using Callback = std::function<void()>;
    using Summary = CharacterSummary::CharacterSummaryManager;

    WearInfoPanel() = default;
    WearInfoPanel(const WearInfoPanel&) = default;

    engine::Ref<WearActiveState> _activeState;
    engine::Ref<WearInactiveState> _inactiveState;
    engine::Ref<WearUnequippedState> _unequippedState;
    engine::Ref<WearEquippedState> _equippedState;
    // The same class as _unequippedState serves the without-item entry, as a separate instance
    // with its own callbacks.
    engine::Ref<WearUnequippedState> _unequippedWithoutItemState;
    engine::Ref<BaseBlueprintStateView> _blueprintStateView;
    engine::Ref<Additional::CharacteristicLabel> _speedValueLabel;
    engine::Ref<Additional::CharacteristicLabel> _healthValueLabel;
    engine::Ref<Additional::CharacteristicLabel> _armorValueLabel;
    engine::Ref<Additional::WearWeaponsDefenceCharacteristicsPanel> _wpnCharacteristics;
    engine::Ref<engine::GameObject> _withoutItemPanelObj;
    engine::Ref<engine::ui::UILocalize> _withoutItemNameLocLabel;
    engine::Ref<engine::ui::UILocalize> _withoutItemDescLocLabel;
    // The without-item entry has no wear to point to, which is why the kind is kept beside it in
    // _wt.
    std::shared_ptr<Wear> _wear;
    KXWearType _wt = KXWearType::None;
    engine::Ref<AdditionalValuesPanel> _additionalValuesPanelLocal;
    engine::Ref<AdditionalValuesPanel> _additionalValuesPanelViewed;
    WearCallback _onBuyBtnClicked;
    WearCallback _onEquipBtnClicked;
    WearCallback _onUpgradeBtnClicked;
    WearCallback _onCraftBtnClicked;
    std::function<void(KXWearType)> _onEquipWithoutItemBtnClicked;
    Callback _onFindBtnClicked;

    // The parameter order differs from the order of the fields. Buy, equip, upgrade and craft
    // share one type, so the compiler does not catch an exchange among them.
    void InitCallbacks(WearCallback buy, WearCallback equip,
                       std::function<void(KXWearType)> equipWithoutItem, WearCallback upgrade,
                       Callback find, WearCallback craft);
    void FillWithItem(const std::shared_ptr<Wear>& wear, const Summary* summary);
    void FillWithNoItem(KXWearType type, const Summary* summary);

    void OnBuyBtnClicked();
    void OnEquipBtnClicked();
    void OnEquipNoItemBtnClicked();
    // Takes the wear, unlike the other click handlers, and so fits the WearCallback that the state
    // views expect for upgrades.
    void OnUpgradeBtnClicked(const std::shared_ptr<Wear>& wear);
    void OnFindBtnClicked();
    void OnCraftBtnClicked();

    // The tried value of one of the character's types; 0 for none.
    static float GetTriedValueByType(const CharacterSummary::SummaryList& tried,
                                     KXItemData::ValueType type);
    // The largest positive value of the slot's entries, else the most
    // negative, else 0.
    template <class List>
    static float GetDefenceBySlot(const List& list, int32_t slot);
    // The weapon slot of a modifier's weapon type; 0 for none.
    static int32_t SlotOf(const KXItemData::AdditionalValue& modifier);

protected:
    void Awake() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    void FillCharacteristics(const Summary* summary, bool tried);
    void FillWeaponDefenceCharacteristics(const Summary* summary, bool tried);
    // Returns a non-owning pointer; use it at once and do not keep it across a change of the worn
    // items.
    const Wear* WornOfKind() const;
};

class WearsWindow final : public TabsWindowBase {
public:
    WearsWindow() = default;
    // A copy starts unsubscribed, with nothing filled.
    WearsWindow(const WearsWindow& other);

    engine::Ref<EmptyWearView> _noArmorItem;
    engine::Ref<WearInfoPanel> _infoPanel;
    engine::Ref<engine::ui::UIGrid> _tabsGrid;
    engine::Ref<engine::ui::UIGrid> _itemsGrid;
    engine::Ref<engine::ui::UIPanel> _tabsScrollPanel;
    engine::Ref<engine::ui::UIPanel> _itemsScrollPanel;
    engine::Ref<engine::ui::UIScrollView> _tabsScrollView;
    engine::Ref<engine::ui::UIScrollView> _itemsScrollView;
    bool _enableTabsScroll = true;
    std::vector<KXWearType> _shownTabsTypes;
    // Created with the window, so try-on works on a view separate from the player's real one.
    // TryOnView lends it out without sharing ownership.
    std::shared_ptr<PlayerView> _view = std::make_shared<PlayerView>();
    std::vector<engine::Ref<WearItem>> _viewsItems;
    engine::Ref<WearItem> _selectedItem;
    // Shared ownership keeps this wear alive even when its entry in the list is gone.
    std::shared_ptr<Wear> _lastSelectedWpn;
    std::vector<engine::Ref<WearsTab>> _tabs;
    // Indexing with [] inserts an empty list for an absent kind; use find where a lookup must not
    // change the map.
    std::map<KXWearType, std::vector<std::shared_ptr<Wear>>> _wearsByTypes;
    KXWearType _selectedWT = KXWearType::None;
    engine::Ref<WearsTab> _currTab;
    TabBadges _tabsNewNotification;

    WearItem* SelectedItem() const { return _selectedItem.Get(); }
    KXWearType SelectedType() const { return _selectedWT; }
    WearsTab* CurrentTab() const { return _currTab.Get(); }
    PlayerView* TryOnView() const { return _view.get(); }

    void ParseAndSortWears();
    void FillTabsList();
    void FillEquipments(KXWearType type);
    void Select(WearItem* entry, bool springTo);
    void SelectNoItem(KXWearType type);
    void FindItemAndRefillIfNeed(const std::shared_ptr<Wear>& wear, bool select);
    bool SelectItemByID(KXWearType type, int32_t itemID);
    WearsTab* GetTabByType(KXWearType type) const;
    static KXWearType GetTabType(const WearsTab* tab) {
        return tab ? tab->Type() : KXWearType::None;
    }
    // Switches at the end of this frame, then fills the tab's kind.
    void ShowTab(TabViewBase* tab) override;
    TabViewBase* ShowTabOfKind(const TabKind& kind) override;

    void OnItemClicked(WearItem* entry);
    void OnNoArmorItemClicked();
    void OnBuyBtnClicked(const std::shared_ptr<Wear>& wear);
    void OnEquipBtnClicked(const std::shared_ptr<Wear>& wear);
    void OnEquipWithoutItemBtnClicked(KXWearType type);
    void OnUpgradeBtnClicked(const std::shared_ptr<Wear>& wear);
    void OnCraftBtnClicked(const std::shared_ptr<Wear>& wear);
    void OnFindBtnClicked();

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    // The tab is passed as a Ref by value so that the task keeps its own handle while it waits; a
    // raw pointer could outlive the tab. Because the switch is deferred, code right after ShowTab
    // must not count on the new tab being current.
    engine::Task ShowTabAtNextFrame(engine::Ref<TabViewBase> tab);
    void Show3DModelByType(KXWearType type);
    void Subscribe();

    engine::Subscriptions _events;
};

// The list is walked twice, and its elements must suit both SlotOf and Value(). Slot 0 matches the
// modifiers without a weapon type, since SlotOf gives 0 for them.
template <class List>
float WearInfoPanel::GetDefenceBySlot(const List& list, int32_t slot) {
    // Starting from 0 keeps negative values from winning the first pass: 5, -3 and 8 give 8, while
    // -4 and -9 leave 0.
    float best = 0.0f;
    for (const auto& v : list)
        if (SlotOf(v) == slot)
            best = std::max(best, static_cast<float>(v.Value()));
    // Any positive entry settles the result, so penalties in the same slot are neither added nor
    // subtracted.
    if (best != 0.0f)
        return best;
    // Reached only when the slot has no positive value. The minimum then finds the strongest
    // penalty, so -4 and -9 give -9.
    for (const auto& v : list)
        if (SlotOf(v) == slot)
            best = std::min(best, static_cast<float>(v.Value()));
    // Still 0 for an empty list, a slot without entries, or entries that are all zero; the caller
    // cannot tell these apart.
    return best;
}

}  // namespace GameUI::Wears
