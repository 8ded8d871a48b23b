#pragma once
// The boosts window: taunts, grenades and boosters in one shared list, a
// tab per kind (chosen by the tab object's name), the selected item in the
// info panel of its kind. The last selection of each kind is kept across
// openings. It follows the shop's and the three slots' events only while
// enabled, refreshing the entries of the items concerned.

#include <any>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "game/equipment_ui/boosts_info_panels.h"
#include "game/equipment_ui/item_view_items.h"
#include "game/equipment_ui/new_item_marks.h"
#include "game/ui/new_item_notification_view.h"
#include "game/ui/tab_view.h"
#include "game/ui/tabs_window_base.h"

namespace engine::ui {
class UIGrid;
class UIPanel;
class UIScrollView;
}  // namespace engine::ui

namespace GameUI {

class TauntsTab final : public TabView {};
class GrenadesTab final : public TabView {};
class BoostersTab final : public TabView {};

class TauntItem final : public ShopKXItemViewItem<Taunt> {
public:
    TauntItem() = default;
    TauntItem(const TauntItem&) = default;

    engine::Ref<engine::GameObject> _defaultStateObj;

    void Fill(const std::shared_ptr<Taunt>& taunt, bool isSelected, ClickHandler handler) override;
    void SetState(const Taunt& taunt, bool isSelected) override;

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

class GrenadeItem final : public ShopKXItemViewItem<Grenade> {};
class BoosterItem final : public ShopKXItemViewItem<Booster> {};

class BoostsMenuNewNotification final : public NewItemNotificationView {
public:
    BoostsMenuNewNotification() = default;
    BoostsMenuNewNotification(const BoostsMenuNewNotification&) = default;

    KXItemType BoostType = KXItemType::TAUNT;

    int32_t ItemType() const override { return static_cast<int32_t>(BoostType); }
    bool IsSuitable(const std::any& item) const override;
};

class BoostsWindow final : public TabsWindowBase {
public:
    BoostsWindow() = default;
    // A copy starts unsubscribed, with nothing filled.
    BoostsWindow(const BoostsWindow& other);

    engine::Ref<TauntsInfo> _tauntInfo;
    engine::Ref<GrenadeInfo> _grenadeInfo;
    engine::Ref<BoosterInfo> _boosterInfo;
    engine::Ref<engine::ui::UIGrid> _itemsGrid;
    engine::Ref<engine::ui::UIPanel> _itemsScrollPanel;
    engine::Ref<engine::ui::UIScrollView> _itemsScrollView;
    std::shared_ptr<Taunt> _lastSelectedTaunt;
    engine::Ref<TauntItem> _selectedTaunt;
    std::vector<engine::Ref<TauntItem>> _tauntsViewItems;
    std::shared_ptr<Grenade> _lastSelectedGrenade;
    engine::Ref<GrenadeItem> _selectedGrenade;
    std::vector<engine::Ref<GrenadeItem>> _grenadesViewItems;
    std::shared_ptr<Booster> _lastSelectedBooster;
    engine::Ref<BoosterItem> _selectedBooster;
    std::vector<engine::Ref<BoosterItem>> _boostersViewItems;
    TabBadges _tabsNewNotification;

    // Switches at the end of this frame, then fills the tab's list.
    void ShowTab(TabViewBase* tab) override;
    TabViewBase* ShowTabOfKind(const TabKind& kind) override;
    // By the tab object's name; a name of no kind fills nothing.
    void Fill(TabViewBase* tab);
    void FillTaunts();
    void FillGrenades();
    void FillBoosters();

    void SelectTaunt(TauntItem* entry, bool springTo);
    void SelectGrenade(GrenadeItem* entry, bool springTo);
    void SelectBooster(BoosterItem* entry, bool springTo);
    void FindTauntItemAndRefill(const std::shared_ptr<Taunt>& taunt, bool select);
    void FindGrenadeItemAndRefill(const std::shared_ptr<Grenade>& grenade, bool select);
    void FindBoosterItemAndRefill(const std::shared_ptr<Booster>& booster, bool select);

    void OnInspectBtnClicked(const std::shared_ptr<Taunt>& taunt);
    void OnBuyBtnClicked(const std::shared_ptr<Taunt>& taunt);
    void OnEquipBtnClicked(const std::shared_ptr<Taunt>& taunt);
    void OnEquipBtnClicked(const std::shared_ptr<Grenade>& grenade);
    void OnBuyBtnClicked(const std::shared_ptr<Grenade>& grenade);
    void OnFindBtnClicked(const std::shared_ptr<Grenade>& grenade);
    void OnEquipBtnClicked(const std::shared_ptr<Booster>& booster);
    void OnBuyBtnClicked(const std::shared_ptr<Booster>& booster);
    void OnFindBtnClicked(const std::shared_ptr<Booster>& booster);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    engine::Task ShowTabAtNextFrame(engine::Ref<TabViewBase> tab);
    void Subscribe();
    void SetBoostersBadge();
    void ShowPanelOf(KXItemType kind);
    template <class Entry, class Item>
    void FillList(std::vector<engine::Ref<Entry>>& entries,
                  const std::vector<std::shared_ptr<Item>>& items,
                  std::shared_ptr<Item>& lastSelected, void (BoostsWindow::*select)(Entry*, bool));

    engine::Subscriptions _events;
};

}  // namespace GameUI
