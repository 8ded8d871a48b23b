#pragma once
// The upgrade windows: a bottom row with one view per level of the owned
// item's chain, an info panel comparing the owned item with the selected
// level, and the upgrade button. Only the owned level's next one is ever
// offered: a lower level shows no price and a higher one a disabled button.
// The weapons and wears windows open them (Init with the owned item); they
// fill themselves when shown and after each upgrade of their item.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "game/equipment_ui/base_kx_item_info_panel.h"
#include "game/equipment_ui/item_view_items.h"
#include "game/equipment_ui/rank_panel.h"
#include "game/equipment_ui/wear_info_base.h"
#include "game/profile/base_upgrade.h"
#include "game/profile/weapon.h"
#include "game/profile/wear.h"
#include "game/shop/price_view.h"
#include "game/ui/gui_helper.h"
#include "game/ui/ref_remap.h"
#include "game/ui/window_base.h"

#include "engine/ui/ui_grid.h"
#include "engine/ui/ui_panel.h"
#include "engine/ui/ui_scroll_view.h"

namespace engine::ui {
class UIButton;
class UILocalize;
class UILocalizeParams;
class UIPanel;
class UIScrollView;
class UISprite;
}  // namespace engine::ui

namespace GameUI {

// [SECTION] Panels

namespace Additional {

// The upgrade block: the upgrade button with its caption, or the
// maximum-level mark.
class UpgradeWithMoneyPanelView : public engine::Component {
public:
    enum class State : int32_t {
        None = 0,
        Unavailable = 1,
        MaxLevel = 2,
        BpUpgrade = 3,
        Upgrade = 4,
        TempWpn = 5
    };

    UpgradeWithMoneyPanelView() = default;
    UpgradeWithMoneyPanelView(const UpgradeWithMoneyPanelView&) = default;

    engine::Ref<engine::GameObject> _maxPanelObj;
    engine::Ref<engine::GameObject> _upgradeBtnObj;
    engine::Ref<engine::ui::UILocalize> _upgradeBtnLocLabel;  // may be absent
    std::function<void()> _onUpgradeBtnClicked;

    void InitCallbacks(std::function<void()> upgrade) { _onUpgradeBtnClicked = std::move(upgrade); }
    // `secondsLeft` of a timed item, or below 1 for none.
    virtual State Fill(const BaseUpgrade* upg, int64_t secondsLeft);
    void SetPanelState(bool shown);
    virtual void UpdateUpgradeBtnLocLabel(bool isMaxLevel);
    void OnUpgradeBtnClicked();

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

}  // namespace Additional

// The tint of an upgrade or craft button and the not-enough-blueprints
// prompt, whose yes opens the shop on its chest tab.
class BlueprintBtnUIHelper {
public:
    BlueprintBtnUIHelper(engine::ui::UIButton* button, engine::ui::UISprite* sprite,
                         glm::vec4 normal, glm::vec4 disabled, std::string titleTerm);
    virtual ~BlueprintBtnUIHelper() = default;

    // The sprite stops following the button's own colours; the button stays
    // clickable.
    void UpdateCraftBtnColor(bool can);
    void ShowAndProcessNotEnoughBlueprintsPopup(int32_t needed) const;

private:
    engine::Ref<engine::ui::UIButton> _button;
    engine::Ref<engine::ui::UISprite> _sprite;
    glm::vec4 _normal;
    glm::vec4 _disabled;
    std::string _titleTerm;
};

class UpgradeBtnUIHelper final : public BlueprintBtnUIHelper {
public:
    UpgradeBtnUIHelper(engine::ui::UIButton* button, engine::ui::UISprite* sprite, glm::vec4 normal,
                       glm::vec4 disabled)
        : BlueprintBtnUIHelper(button, sprite, normal, disabled, "Gui/txtUpgradeWinTitle") {}
};

// The blueprints the view of `level` can count on: those held of its previous
// level's kind less the unpaid steps further down, never below 0.
int32_t BlueprintsLeftForLevel(const BaseUpgrade& level, int32_t held);

// [SECTION] Level views

template <class T>
class BaseUpgradeView : public KXUpgradableItemView<T> {
public:
    using Base = KXUpgradableItemView<T>;
    using typename Base::ClickHandler;

    BaseUpgradeView() = default;
    BaseUpgradeView(const BaseUpgradeView&) = default;

    std::shared_ptr<BaseUpgrade> _level;

    void Fill(const std::shared_ptr<BaseUpgrade>& upg, const std::shared_ptr<BaseUpgrade>& current,
              bool isSelected, ClickHandler handler);
    // Only the selection frame follows; no owned, equipped or lock marks.
    void SetState(const T& item, bool isSelected) override {
        BaseKXItemViewItem<T>::SetState(item, isSelected);
    }
    void FillNameLabel(const std::string&) override {}
    void FillBlueprintUpgradePanel(const T&, Additional::BlueprintUpgradeProgressPanel*) override {}
};

class WeaponUpgradeWindowItem final : public BaseUpgradeView<Weapon> {
public:
    WeaponUpgradeWindowItem() = default;
    WeaponUpgradeWindowItem(const WeaponUpgradeWindowItem&) = default;
};

class WearUpgradeWindowItem final : public BaseUpgradeView<Wear> {
public:
    WearUpgradeWindowItem() = default;
    WearUpgradeWindowItem(const WearUpgradeWindowItem&) = default;
};

// [SECTION] Info panels

// What the comparing panel shows for the selected level.
struct UpgradeOffer {
    bool available = false;  // the available block (else the level lock)
    bool priced = false;     // the price and upgrade panel are shown
    bool buttonEnabled = false;
    bool payable = false;  // the button's tint
};
// The offer of compared item `target` to the owner of `current`.
UpgradeOffer UpgradeOfferFor(const KXItem& current, const KXItem& target);

class BaseUpgradeInfoCommon : public engine::Component {
public:
    BaseUpgradeInfoCommon() = default;
    BaseUpgradeInfoCommon(const BaseUpgradeInfoCommon&) = default;

    engine::Ref<Additional::RankText> _rankText;
    engine::Ref<Additional::UpgradeWithMoneyPanelView> _upgradePanel;
    engine::Ref<Additional::PriceView> _upgradePriceView;
    engine::Ref<engine::GameObject> _lockedPanelObj;
    engine::Ref<engine::GameObject> _unlockedPanelObj;
    engine::Ref<engine::GameObject> _baseLevelPanelObj;
    engine::Ref<engine::GameObject> _upgradedLevelPanelObj;
    engine::Ref<engine::ui::UILocalizeParams> _lockLevelParams;
    engine::Ref<engine::ui::UISprite> _upgBtnSprite;
    engine::Ref<engine::ui::UIButton> _upgBtn;
    glm::vec4 _normalCraftBtnColor{1.0f};
    glm::vec4 _disabledCraftBtnColor{0.5f, 0.5f, 0.5f, 1.0f};
    std::function<void()> _onCancelBtnClicked;

    UpgradeBtnUIHelper& ButtonHelper();
    void OnCancelBtnClicked();

protected:
    // The steps every form shares, on the owned item and the compared one.
    void FillCommon(const KXItem& current, const KXItem& target, std::function<void()> upgrade);
    // The press: the prompt when the compared level's blueprints are short;
    // true when the upgrade may go on.
    bool CheckBlueprintsOnPress(const KXItem& target) const;
    void OnCloned(const engine::CloneMap& map) override;

private:
    void SetUpgradedState(const KXItem& target);
    std::shared_ptr<UpgradeBtnUIHelper> _helper;
};

template <class T>
class BaseUpgradeInfo : public BaseUpgradeInfoCommon {
public:
    using UpgradeCallback = std::function<void(const std::shared_ptr<T>&)>;

    BaseUpgradeInfo() = default;
    BaseUpgradeInfo(const BaseUpgradeInfo&) = default;

    std::shared_ptr<T> CurrentItem;
    std::shared_ptr<T> CompareToItem;
    UpgradeCallback _onUpgradeClicked;

    virtual void InitCallbacks(std::function<void()> cancel, UpgradeCallback upgrade) {
        _onCancelBtnClicked = std::move(cancel);
        _onUpgradeClicked = std::move(upgrade);
    }
    virtual void Fill(const std::shared_ptr<T>& current, const std::shared_ptr<T>& target) {
        CurrentItem = current;
        CompareToItem = target;
        Init(current);
        FillLeftPanel(*current, *target);
        FillRightPanel(*current, *target);
        FillCommon(*current, *target, [this] { OnUpgradeBtnClicked(); });
    }
    virtual void Init(const std::shared_ptr<T>&) {}
    virtual void FillLeftPanel(const T&, const T&) {}
    virtual void FillRightPanel(const T&, const T&) {}
    // Bound to the upgrade button.
    virtual void OnUpgradeBtnClicked() {
        if (!CurrentItem || !CompareToItem || !CheckBlueprintsOnPress(*CompareToItem))
            return;
        // Only the next level of the owned one is bought.
        if (!UpgradeOfferFor(*CurrentItem, *CompareToItem).buttonEnabled)
            return;
        if (_onUpgradeClicked)
            _onUpgradeClicked(CurrentItem);
    }
};

class WeaponUpgradeInfo final : public BaseUpgradeInfo<Weapon> {
public:
    WeaponUpgradeInfo() = default;
    WeaponUpgradeInfo(const WeaponUpgradeInfo&) = default;

    engine::Ref<BaseWeaponInfo> _baseWeaponInfo;

    void InitCallbacks(std::function<void()> cancel, UpgradeCallback upgrade) override;
    void Init(const std::shared_ptr<Weapon>& weapon) override;
    void FillLeftPanel(const Weapon& current, const Weapon& target) override;
    void FillRightPanel(const Weapon& current, const Weapon& target) override;

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

namespace Wears {

class WearUpgradeInfo final : public BaseUpgradeInfo<Wear> {
public:
    WearUpgradeInfo() = default;
    WearUpgradeInfo(const WearUpgradeInfo&) = default;

    engine::Ref<BaseWearInfo> _wearInfo;
    engine::Ref<AdditionalValuesPanel> _additionalValuesPanelViewed;

    void Fill(const std::shared_ptr<Wear>& current, const std::shared_ptr<Wear>& target) override;
    void Init(const std::shared_ptr<Wear>& wear) override;
    void FillRightPanel(const Wear& current, const Wear& target) override;

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

}  // namespace Wears

// [SECTION] Windows

class BaseUpgradeWindowCommon : public SimpleWindowBase {
public:
    static constexpr int32_t kBottomPanelVisibleItemsCount = 4;

    BaseUpgradeWindowCommon() = default;
    BaseUpgradeWindowCommon(const BaseUpgradeWindowCommon&) = default;

    engine::Ref<engine::ui::UILocalizeParams> _blueprintProgressLocText;
    engine::Ref<engine::ui::UIGrid> _bottomGrid;
    engine::Ref<engine::ui::UIScrollView> _bottomScrollView;
    engine::Ref<engine::ui::UIPanel> _bottomScrollPanel;
    int32_t _bottomPanelVisibleItemsCount = kBottomPanelVisibleItemsCount;

    // The level the window aims at: the owned level's next one, or the owned
    // level at the end of its chain.
    static std::shared_ptr<BaseUpgrade> TargetOf(const std::shared_ptr<BaseUpgrade>& owned);
    // Where the row goes for a selected level: sprung to it from the fourth
    // on, else back to its start.
    bool SpringsTo(int32_t levelNumber) const {
        return levelNumber >= _bottomPanelVisibleItemsCount;
    }
    virtual void OnCancelBtnClicked();

protected:
    void FillTopCount(const KXItem& item, const BaseUpgrade* level);
    void PlaceRow(engine::Component* selected, int32_t levelNumber, bool springTo);
    void OnCloned(const engine::CloneMap& map) override;
};

template <class T, class V, class I>
class BaseUpgradeWindow : public BaseUpgradeWindowCommon {
public:
    BaseUpgradeWindow() = default;
    BaseUpgradeWindow(const BaseUpgradeWindow& other)
        : BaseUpgradeWindowCommon(other), _upgInfo(other._upgInfo) {}  // a copy starts unsubscribed

    engine::Ref<I> _upgInfo;
    engine::Ref<V> _selectedItemView;
    std::shared_ptr<T> _itemModel;
    std::vector<engine::Ref<V>> _upgsViewItems;

    virtual void Init(const std::shared_ptr<T>& item) { _itemModel = item; }
    virtual void Fill(const std::shared_ptr<T>& item);
    // Also fills the info panel with the owned item against the view's.
    virtual void SelectUpg(V* view, bool springTo);
    virtual void OnUpgradeBtnClicked(const std::shared_ptr<T>&) {}
    V* FindAndSelect(const std::shared_ptr<T>& item);
    void OnItemClicked(V* view) { SelectUpg(view, false); }
    const std::vector<engine::Ref<V>>& LevelViews() const { return _upgsViewItems; }

protected:
    void Awake() override {
        if (I* info = _upgInfo.Get())
            info->InitCallbacks(
                [this] { OnCancelBtnClicked(); },
                [this](const std::shared_ptr<T>& item) { OnUpgradeBtnClicked(item); });
    }
    void OnDisable() override { _events.Clear(); }
    void OnCloned(const engine::CloneMap& map) override {
        BaseUpgradeWindowCommon::OnCloned(map);
        RemapRef(_upgInfo, map);
    }
    void OnBought(const std::shared_ptr<T>& newItem, const std::shared_ptr<T>& oldItem) {
        if (!oldItem || oldItem != _itemModel)
            return;
        Init(newItem);
        Fill(newItem);
    }
    engine::Subscriptions _events;
};

class WeaponUpgradeWindow final
    : public BaseUpgradeWindow<Weapon, WeaponUpgradeWindowItem, WeaponUpgradeInfo> {
public:
    WeaponUpgradeWindow() = default;
    WeaponUpgradeWindow(const WeaponUpgradeWindow&) = default;

    void OnUpgradeBtnClicked(const std::shared_ptr<Weapon>& weapon) override;

protected:
    void OnEnable() override;
};

class WearUpgradeWindow final
    : public BaseUpgradeWindow<Wear, WearUpgradeWindowItem, Wears::WearUpgradeInfo> {
public:
    WearUpgradeWindow() = default;
    WearUpgradeWindow(const WearUpgradeWindow&) = default;

    void OnUpgradeBtnClicked(const std::shared_ptr<Wear>& wear) override;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

// [SECTION] templates

namespace upgrade_detail {
// The name label, rank row and blueprint bar of a level view.
void FillLevelView(const BaseUpgrade& upg, const KXItem& item, const IUpgradableKXItem& upgradable,
                   engine::ui::UILocalize* name, Additional::RankPanel* rank,
                   Additional::BlueprintUpgradeProgressPanel* bar);
void HideRow(engine::Transform* content);
}  // namespace upgrade_detail

template <class T>
void BaseUpgradeView<T>::Fill(const std::shared_ptr<BaseUpgrade>& upg,
                              const std::shared_ptr<BaseUpgrade>&, bool isSelected,
                              ClickHandler handler) {
    _level = upg;
    auto item = upg ? std::dynamic_pointer_cast<T>(upg->ShopItem()) : nullptr;
    if (!item)
        return;
    Base::Fill(item, isSelected, std::move(handler));
    upgrade_detail::FillLevelView(*upg, *item, *item, this->_nameLoc.Get(), this->_rankPanel.Get(),
                                  this->_bpProgressPanel.Get());
}

template <class T, class V, class I>
void BaseUpgradeWindow<T, V, I>::Fill(const std::shared_ptr<T>& item) {
    const std::shared_ptr<BaseUpgrade> level = item ? item->Upgrade() : nullptr;
    if (item)
        FillTopCount(*item, level.get());
    if (V* previous = _selectedItemView.Get())
        previous->DisableSelectState();
    _selectedItemView = nullptr;
    _upgsViewItems.clear();
    engine::ui::UIGrid* grid = _bottomGrid.Get();
    if (!grid)
        return;
    if (!level) {
        upgrade_detail::HideRow(grid->transform());
        return;
    }
    std::vector<std::shared_ptr<BaseUpgrade>> chain;
    // A malformed chain cannot loop the walk: it has at most as many levels
    // as the catalogue.
    for (auto l = level->FirstLevel() ? level->FirstLevel() : level; l && chain.size() < 256;
         l = l->NextLevel())
        chain.push_back(l);
    const std::shared_ptr<BaseUpgrade> target = TargetOf(level);
    V* selected = nullptr;
    GUIHelper::FillComplicatedGUIList<V>(
        grid->transform(), static_cast<int32_t>(chain.size()), true, [&](int32_t i, V* view) {
            const auto& upg = chain[static_cast<size_t>(i)];
            view->Fill(upg, level, upg == target, [this](BaseKXItemViewItem<T>* clicked) {
                OnItemClicked(static_cast<V*>(clicked));
            });
            view->transform()->SetAsLastSibling();
            _upgsViewItems.emplace_back(view);
            if (upg == target)
                selected = view;
        });
    grid->Reposition();
    if (selected)
        SelectUpg(selected, true);
}

template <class T, class V, class I>
void BaseUpgradeWindow<T, V, I>::SelectUpg(V* view, bool springTo) {
    if (!view || !view->_level)
        return;
    if (V* previous = _selectedItemView.Get())
        previous->DisableSelectState();
    view->Fill(view->_level, view->_level, true, view->_onClickHandler);
    _selectedItemView = view;
    PlaceRow(view, view->_level->Level(), springTo);
    if (I* info = _upgInfo.Get(); info && view->ItemData() && _itemModel)
        info->Fill(_itemModel, view->ItemData());
}

template <class T, class V, class I>
V* BaseUpgradeWindow<T, V, I>::FindAndSelect(const std::shared_ptr<T>& item) {
    for (const auto& ref : _upgsViewItems)
        if (V* view = ref.Get(); view && item && view->ItemData() == item) {
            SelectUpg(view, true);
            return view;
        }
    return nullptr;
}

}  // namespace GameUI
