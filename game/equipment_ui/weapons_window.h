/*
 * Passes one chosen weapon from a slot's tab to the buttons that act on it. A tab carries the slot
 * number that a fill works from, a list entry holds its weapon and reports clicks, and the info
 * panel shows that weapon through its state views. The buttons run the other way: callbacks handed
 * down through InitCallbacks bring the weapon back to the window's click handlers. Scene objects
 * are held by Ref and remapped after cloning, while weapons are profile data held by shared_ptr.
 * Subscriptions stay with the object that made them, which is why several copy constructors are
 * written by hand.
 */
#pragma once
// The weapons window: one tab per weapon slot listing the slot's weapons in
// catalogue order, and the selected weapon's info panel with its state
// views; the player buys, equips, crafts or upgrades a weapon or is sent to
// the shop, and reaches the weapon parts from the owned and equipped views.
// It follows the shop's, the weapon slots' and the inventory's events only
// while enabled, refilling the entry of the weapon concerned.

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "game/equipment_ui/base_kx_item_info_panel.h"
#include "game/equipment_ui/item_state_views.h"
#include "game/equipment_ui/item_view_items.h"
#include "game/equipment_ui/new_item_marks.h"
#include "game/equipment_ui/weapon_part_window.h"
#include "game/profile/duration_manager.h"
#include "game/profile/weapon.h"
#include "game/ui/new_item_notification_view.h"
#include "game/ui/tab_view.h"
#include "game/ui/tabs_window_base.h"
#include "game/ui/timer_clock_view.h"

namespace engine::ui {
class UIGrid;
class UILabel;
class UILocalize;
class UILocalizeParams;
class UIScrollView;
}  // namespace engine::ui

namespace GameUI {

class WeaponTab : public TabView {
public:
    WeaponTab() = default;
    WeaponTab(const WeaponTab&) = default;

    int32_t _tabIndex = 1;  // the weapon slot it lists
    int32_t TabIndex() const { return _tabIndex; }
};

class WeaponMenuNewNotification : public NewItemNotificationView {
public:
    WeaponMenuNewNotification() = default;
    WeaponMenuNewNotification(const WeaponMenuNewNotification&) = default;

    // The slot this badge speaks for; it has to match the slot of the tab that carries the badge,
    // or the badge reports another tab's weapons.
    int32_t TabSlotIndex = 1;

    int32_t ItemType() const override { return static_cast<int32_t>(KXItemType::WEAPON); }
    int32_t NewOpenedItemsCount() const override;
    bool IsSuitable(const std::any& item) const override;
};

// Follows the one-second ticker for one weapon while enabled.
class WeaponDurationFollower {
protected:
    // The callback receives the owner of a duration, not a particular weapon, so a user of this
    // class filters with IsOf before it redraws anything.
    void Follow(std::function<void(const DurationManager::Owner&)> onChange);
    void StopFollowing() { _ticks.Clear(); }
    // Compares identity, not contents. The cast moves the weapon pointer to its IItemWithDuration
    // base first, because the two addresses can differ within one object. A null weapon matches no
    // owner.
    static bool IsOf(const DurationManager::Owner& owner, const Weapon* weapon) {
        return weapon && owner.get() == static_cast<const IItemWithDuration*>(weapon);
    }

private:
    // Owned here, so destroying the follower or calling StopFollowing ends the ticks. The callback
    // must not outlive the object it captured.
    engine::Subscriptions _ticks;
};

// The follower is a private base: following the ticker is an internal matter of the entry, and
// callers see just the item view.
class WeaponItem : public KXUpgradableItemView<Weapon>, private WeaponDurationFollower {
public:
    WeaponItem() = default;
    // A copy starts unsubscribed.
    WeaponItem(const WeaponItem& other)
        : KXUpgradableItemView<Weapon>(other),
          _clockView(other._clockView),
          _powerLabel(other._powerLabel),
          _showItOnlyForUnlockedByLevel(other._showItOnlyForUnlockedByLevel) {}

    engine::Ref<Additional::TimerClockView> _clockView;
    engine::Ref<engine::ui::UILabel> _powerLabel;
    std::vector<engine::Ref<engine::GameObject>> _showItOnlyForUnlockedByLevel;

    void Fill(const std::shared_ptr<Weapon>& weapon, bool isSelected,
              ClickHandler handler) override;
    void SetState(const Weapon& weapon, bool isSelected) override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    void UpdateClock();
};

class WeaponUnequippedStateView : public WeaponStateView, private WeaponDurationFollower {
public:
    using Callback = std::function<void()>;

    WeaponUnequippedStateView() = default;
    // Copies the scene references alone. The callbacks, the weapon and the tick subscription start
    // empty, so a copy needs its own Fill before its buttons can act. A reference field added
    // later must be added to this list too, or copies silently lose it.
    WeaponUnequippedStateView(const WeaponUnequippedStateView& other)
        : WeaponStateView(other),
          _rankText(other._rankText),
          _upgradeBtnObj(other._upgradeBtnObj),
          _timePanel(other._timePanel),
          _timeLocalize(other._timeLocalize),
          _timeLocalizationParams(other._timeLocalizationParams),
          _partsPanel(other._partsPanel) {}

    engine::Ref<Additional::RankText> _rankText;
    engine::Ref<engine::GameObject> _upgradeBtnObj;
    engine::Ref<engine::GameObject> _timePanel;
    engine::Ref<engine::ui::UILocalize> _timeLocalize;
    engine::Ref<engine::ui::UILocalizeParams> _timeLocalizationParams;
    engine::Ref<OpenWeaponPartsPanel> _partsPanel;
    Callback _onEquipBtnClicked;
    Callback _onUpgradeBtnClicked;
    Callback _onFindBtnClicked;
    // Shared ownership keeps the weapon alive for as long as the view may still show it.
    std::shared_ptr<Weapon> _wpn;

    // [SECTION] Virtual operations, in slot order.
    virtual void Fill(const std::shared_ptr<Weapon>& weapon, Callback equip, Callback upgrade,
                      Callback find);
    virtual void OnEquipBtnClicked();

    void OnUpgradeBtnClicked();
    void UpdateTimerIfNeed();

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnCloned(const engine::CloneMap& map) override;
};

// Reuses the unequipped view's fields, Fill and timer, and silences the equip click, since the
// weapon is already in its slot.
class WeaponEquippedStateView final : public WeaponUnequippedStateView {
public:
    void OnEquipBtnClicked() override {}
};

class WeaponInfo : public BaseWeaponInfo {
public:
    using WeaponCallback = std::function<void(const std::shared_ptr<Weapon>&)>;

    WeaponInfo() = default;
    // Copies the stored callbacks as well, and with them whatever they captured, so a copied panel
    // needs InitCallbacks again to report to its own window.
    WeaponInfo(const WeaponInfo&) = default;

    engine::Ref<WeaponActiveStateView> _activeStateView;
    engine::Ref<WeaponInactiveStateView> _inactiveStateView;
    engine::Ref<WeaponEquippedStateView> _equippedStateView;
    engine::Ref<WeaponUnequippedStateView> _unequippedStateView;
    engine::Ref<BaseBlueprintStateView> _blueprintStateView;
    WeaponCallback _onCraftBtnClicked;
    WeaponCallback _onFindBtnClicked;
    WeaponCallback _onEquipBtnClicked;

    // The order of the five callbacks matters: they share one type, so swapped arguments still
    // compile.
    void InitCallbacks(WeaponCallback buy, WeaponCallback craft, WeaponCallback find,
                       WeaponCallback upgrade, WeaponCallback equip);
    void Fill() override;
    void ShowState(const std::shared_ptr<Weapon>& weapon);
    // No weapon to show: every state view hidden, no model.
    void ShowEmpty();

protected:
    void OnCloned(const engine::CloneMap& map) override;

private:
    void SetStatesActive(const ItemStateViews& views);
    void FillAllStates(const std::shared_ptr<Weapon>& weapon);
    void Call(const WeaponCallback& callback) const;
};

class WeaponsWindow : public TabsWindowBase {
public:
    WeaponsWindow() = default;
    // A copy starts unsubscribed, with nothing filled.
    WeaponsWindow(const WeaponsWindow& other);

    engine::Ref<WeaponInfo> _wpnInfo;
    engine::Ref<engine::ui::UIGrid> _grid;
    engine::Ref<engine::ui::UIScrollView> _scrollView;
    std::vector<engine::Ref<WeaponItem>> _items;
    engine::Ref<WeaponItem> _selectedItem;
    // Remembers the weapon rather than its entry, because an entry can be filled with another
    // weapon later.
    std::shared_ptr<Weapon> _lastSelectedWpn;
    // Starts at -1, which stands for no slot filled yet.
    int32_t _filledItemsSlotID = -1;
    TabBadges _tabsNewNotification;

    int32_t FilledItemsCount() const { return static_cast<int32_t>(_items.size()); }
    int32_t FilledItemsSlotID() const { return _filledItemsSlotID; }
    WeaponItem* SelectedItem() const { return _selectedItem.Get(); }

    void Fill(int32_t slotID);
    void SelectWeapon(WeaponItem* entry, bool springTo);
    bool SelectWeaponByID(int32_t wpnID, std::shared_ptr<Weapon>& weapon);
    void FindItemAndRefill(const std::shared_ptr<Weapon>& weapon, bool select);
    // Switches at the end of this frame, then fills the tab's slot.
    void ShowTab(TabViewBase* tab) override;
    TabViewBase* ShowTabOfKind(const TabKind& kind) override;
    void OnWpnItemClicked(WeaponItem* entry);

    void OnBuyBtnClicked(const std::shared_ptr<Weapon>& weapon);
    void OnCraftBtnClicked(const std::shared_ptr<Weapon>& weapon);
    void OnFindBtnClicked(const std::shared_ptr<Weapon>& weapon);
    void OnUpgradeBtnClicked(const std::shared_ptr<Weapon>& weapon);
    void OnEquipBtnClicked(const std::shared_ptr<Weapon>& weapon);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    // Takes the tab as a Ref by value: the coroutine keeps its own copy while it waits, so it does
    // not depend on the caller's pointer.
    engine::Task ShowTabAtFrameEnd(engine::Ref<TabViewBase> tab);
    void Subscribe();

    // Subscriptions made while enabled; kept apart from the copied fields so that two windows
    // never share one.
    engine::Subscriptions _events;
};

}  // namespace GameUI
