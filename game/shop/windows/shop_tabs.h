#pragma once
// The bank tabs of the shop window: each a scrolling grid of item views
// filled from one list of the bank catalogue (gold packs, premium offers,
// set packs, gem packs), and the base every shop tab shares (the chest tab
// included): the list's layout by item count and the common item filling.
// The grid's first item view is the template the fills copy.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/task.h"
#include "game/profile/timer_panel.h"
#include "game/ui/tab_view.h"

class ShopCost;
class BankMoneyPack;
class BankPremium;
class BankSetPack;
class BankGemPack;

namespace engine::ui {
class UIGrid;
class UILabel;
class UILocalize;
class UILocalizeParams;
class UIPanel;
class UIScrollView;
class UISprite;
class UITexture;
}  // namespace engine::ui

namespace GameUI::Additional {
class PriceView;
class DiscountOrHitView;
}  // namespace GameUI::Additional

namespace GameUI::ShopTabs {

// [SECTION] Bases

class BaseShopTab : public TabView {
public:
    // The chest tab's object name: its list starts at the left however short.
    static constexpr const char* CASES_TAB_NAME = "Cases";

    BaseShopTab() = default;
    BaseShopTab(const BaseShopTab& other)
        : TabView(other),
          _scrollPanel(other._scrollPanel),
          _scrollView(other._scrollView),
          _grid(other._grid) {}

    engine::Ref<engine::ui::UIPanel> _scrollPanel;
    engine::Ref<engine::ui::UIScrollView> _scrollView;
    engine::Ref<engine::ui::UIGrid> _grid;

    // More than three items start at the left and always drag; fewer are
    // centred (the chest tab's start at the left) and drag only when they
    // do not fit. The grid is laid out at the end of the frame.
    void SetScrollRulesAndReposition(int32_t itemCount);
    void Reposition();
    // A fill's layout waits for the end of the frame.
    bool LayoutPending() const { return _layoutPending; }

protected:
    void OnCloned(const engine::CloneMap& map) override;
    engine::Transform* GridTransform() const;

private:
    engine::Task RepositionAtEndOfFrame();
    bool _layoutPending = false;
};

class BaseShopTabItemView : public engine::Component {
public:
    BaseShopTabItemView() = default;
    BaseShopTabItemView(const BaseShopTabItemView&) = default;

    engine::Ref<engine::ui::UILocalize> _nameLocLabel;
    engine::Ref<engine::ui::UISprite> _icoSprite;
    engine::Ref<Additional::PriceView> _buyBtnPriceView;  // may be absent
    engine::Ref<Additional::PriceView> _prevPriceView;    // may be absent
    engine::Ref<Additional::DiscountOrHitView> _discountOrHitView;
    engine::Ref<engine::GameObject> _pendingPanel;

    void Fill(const std::string& titleTerm, const std::string& spriteName, const ShopCost* buyPrice,
              const ShopCost* prevPrice, int32_t discount, bool hit, bool locked);
    virtual void OnItemClicked();

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

// The "+amount" groups of the gold and gem packs: the plain reward alone, or
// the sale reward beside the former one.
void FillRewardGroups(engine::ui::UILabel* plain, engine::ui::UILabel* sale,
                      engine::ui::UILabel* prev, uint32_t amount, uint32_t prevAmount);

class RewardAmountsView : public BaseShopTabItemView {
public:
    RewardAmountsView() = default;
    RewardAmountsView(const RewardAmountsView&) = default;

    engine::Ref<engine::ui::UILabel> _addRewardLabel;
    engine::Ref<engine::ui::UILabel> _addSaleRewardLabel;
    engine::Ref<engine::ui::UILabel> _prevAddSaleRewardLabel;

    void FillRewards(uint32_t amount, uint32_t prevAmount);

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

// [SECTION] Gold

class GoldTabItemView final : public RewardAmountsView {
public:
    using Handler = std::function<void(GoldTabItemView*)>;

    GoldTabItemView() = default;
    GoldTabItemView(const GoldTabItemView&) = default;

    std::shared_ptr<BankMoneyPack> Pack;

    void InitCallbacks(Handler onBuy) { _onBuyBtnClicked = std::move(onBuy); }
    void Fill(const std::shared_ptr<BankMoneyPack>& pack);
    void OnBuyBtnClicked();

private:
    Handler _onBuyBtnClicked;
};

class GoldTab final : public BaseShopTab {
public:
    GoldTab() = default;
    GoldTab(const GoldTab&) = default;

    void Fill();

protected:
    void OnContentEnabled() override { Fill(); }
};

// [SECTION] Premium

class PremiumsTabItemView final : public BaseShopTabItemView {
public:
    using Handler = std::function<void(PremiumsTabItemView*)>;

    PremiumsTabItemView() = default;
    PremiumsTabItemView(const PremiumsTabItemView&) = default;

    std::shared_ptr<BankPremium> Premium;

    void InitCallbacks(Handler onBuy) { _onBuyBtnClickedHandler = std::move(onBuy); }
    void Fill(const std::shared_ptr<BankPremium>& premium);
    void OnBuyBtnClicked();

private:
    Handler _onBuyBtnClickedHandler;
};

class PremiumstTab final : public BaseShopTab {
public:
    PremiumstTab() = default;
    PremiumstTab(const PremiumstTab&) = default;

    void Fill();

protected:
    void OnContentEnabled() override { Fill(); }
};

// [SECTION] Set packs

class PacksTabItemView final : public BaseShopTabItemView {
public:
    using Handler = std::function<void(PacksTabItemView*)>;

    PacksTabItemView() = default;
    PacksTabItemView(const PacksTabItemView&) = default;

    engine::Ref<engine::ui::UILabel> _nameLabel;
    engine::Ref<Additional::PriceView> _buyByGemsPriceView;
    engine::Ref<Additional::PriceView> _buyByGemsPrevPriceView;
    engine::Ref<Additional::TimerPanel> _timerPanel;
    engine::Ref<engine::GameObject> _inactiveStateObj;
    engine::Ref<engine::ui::UILocalizeParams> _needLvlParams;
    engine::Ref<engine::ui::UITexture> _icoTexture;  // may be absent
    std::shared_ptr<BankSetPack> Pack;

    void InitCallbacks(Handler onItemClicked, Handler onBuyByCoins, Handler onBuyByGems);
    void Fill(const std::shared_ptr<BankSetPack>& pack);
    void OnItemClicked() override;
    void OnBuyByCoinsBtnClicked();
    void OnBuyByGemsBtnClicked();

protected:
    void OnCloned(const engine::CloneMap& map) override;

private:
    void UpdateTimerState();

    Handler _onItemClicked;
    Handler _buyByCoinsBtnClicked;
    Handler _buyByGemsBtnClicked;
};

// What a set pack's view and popup show of its offer: within the player's
// level range, the soft price and former price or the hard ones of the
// selected term (none for a pack the platform's store sells; a price naming
// neither currency leaves them as they were); outside it, no price and the
// inactive state with the level the player lacks or exceeds as "VALUE".
struct SetPackOfferViews {
    Additional::PriceView* soft = nullptr;
    Additional::PriceView* softPrev = nullptr;
    Additional::PriceView* hard = nullptr;
    Additional::PriceView* hardPrev = nullptr;
    engine::GameObject* inactiveState = nullptr;
    engine::ui::UILocalizeParams* needLevel = nullptr;
};
void ShowSetPackOffer(const BankSetPack& pack, const SetPackOfferViews& views);

class PacksTab final : public BaseShopTab {
public:
    PacksTab() = default;
    PacksTab(const PacksTab& other) : BaseShopTab(other) {}

    void Fill();
    const std::vector<engine::Ref<PacksTabItemView>>& ViewItems() const { return _viewItems; }
    void OnItemClicked(PacksTabItemView* view);
    void Buy(PacksTabItemView* view);

protected:
    void OnContentEnabled() override;
    void OnContentDisabled() override { _packsChanged.Reset(); }
    void OnDisable() override { _packsChanged.Reset(); }

private:
    std::vector<engine::Ref<PacksTabItemView>> _viewItems;
    engine::Subscription _packsChanged;
};

// [SECTION] Gems

class GemsTabTabItemView final : public RewardAmountsView {
public:
    GemsTabTabItemView() = default;
    GemsTabTabItemView(const GemsTabTabItemView&) = default;

    std::shared_ptr<BankGemPack> Pack;

    void Fill(const std::shared_ptr<BankGemPack>& pack);
};

class GemsTab final : public BaseShopTab {
public:
    GemsTab() = default;
    GemsTab(const GemsTab& other) : BaseShopTab(other), _adviceBlock(other._adviceBlock) {}

    engine::Ref<engine::GameObject> _adviceBlock;

    void Fill();
    const std::vector<engine::Ref<GemsTabTabItemView>>& ViewItems() const { return _viewItems; }

protected:
    void OnContentEnabled() override { Fill(); }
    void OnCloned(const engine::CloneMap& map) override;

private:
    std::vector<engine::Ref<GemsTabTabItemView>> _viewItems;
};

}  // namespace GameUI::ShopTabs
