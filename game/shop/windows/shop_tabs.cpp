/*
 * Turns BankManager's lists into rows of item views and passes purchases on to ShopManager. A
 * tab's Fill goes through FillList, which gives each element a view, lets that view fill itself,
 * and then has the tab choose its scroll rules from the count and lay out the grid. Each view
 * keeps the element it shows, and the buy handlers read it from the view when clicked. Set packs
 * add a price per currency, a level restriction, a timer and a details popup, and their tab
 * refills when the pack list changes. Copied views and tabs must redirect their references in
 * OnCloned, base class first.
 */
#include "game/shop/windows/shop_tabs.h"

// Sections: the bases; gold; premium; set packs; gems.

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ui/ui_grid.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_panel.h"
#include "engine/ui/ui_scroll_view.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_texture.h"
#include "game/foundation/composite_format.h"
#include "game/foundation/shop_cost.h"
#include "game/foundation/utils.h"
#include "game/profile/local_user.h"
#include "game/shop/bank_manager.h"
#include "game/shop/bank_offers.h"
#include "game/shop/price_view.h"
#include "game/shop/shop_manager.h"
#include "game/shop/windows/bank_sets_popup.h"
#include "game/shop/windows/shop_widgets.h"
#include "game/ui/gui_helper.h"
#include "game/ui/popup_manager.h"
#include "game/ui/ref_remap.h"
#include "game/ui/ui_sounds.h"

namespace GameUI::ShopTabs {

namespace {

using ShopWidgets::SetActiveIfDiffers;

// Switches the label's whole object, so a hidden group takes its children with it. A missing label
// is skipped.
void SetGroup(engine::ui::UILabel* label, bool shown) {
    if (label)
        SetActiveIfDiffers(label->gameObject(), shown);
}

void SetPlus(engine::ui::UILabel* label, uint32_t amount) {
    if (label)
        label->SetText(game::FormatComposite(
            "+{0}", Utils::GetMoneyFormattedStr(static_cast<int32_t>(amount))));
}

// Fills the tab's grid with one view per element, in order, each moved to
// the end so that the grid order is the list order.
template <class View, class List, class Each>
void FillList(BaseShopTab& tab, engine::Transform* grid, const List& list, Each each) {
    // The callback holds list and each by reference, so it may run only during this call. GemsTab
    // passes a local vector that is gone once its Fill returns.
    GUIHelper::FillComplicatedGUIList<View>(grid, static_cast<int32_t>(list.size()), true,
                                            [&](int32_t index, View* view) {
                                                each(view, list[static_cast<size_t>(index)]);
                                                view->transform()->SetAsLastSibling();
                                            });
    // Comes after the fill, so the layout pass finds the views already filled and in order.
    tab.SetScrollRulesAndReposition(static_cast<int32_t>(list.size()));
}

}  // namespace

// [SECTION] Bases

void BaseShopTab::SetScrollRulesAndReposition(int32_t itemCount) {
    using Pivot = engine::ui::UIWidget::Pivot;
    if (engine::ui::UIScrollView* scroll = _scrollView.Get()) {
        // Three items still count as few: a list of 3 is centred, a list of 4 starts at the left.
        if (itemCount > 3) {
            scroll->contentPivot = Pivot::Left;
            scroll->disableDragIfFits = false;
        } else {
            scroll->contentPivot =
                gameObject()->name() == CASES_TAB_NAME ? Pivot::Left : Pivot::Center;
            scroll->disableDragIfFits = true;
        }
    }
    // A tab active in the hierarchy waits for the end of the frame, while an inactive one is laid
    // out at once. Two fills in one frame start two tasks: the first to run clears the pending
    // flag, and the second simply lays out again.
    if (gameObject()->activeInHierarchy()) {
        _layoutPending = true;
        StartTask(RepositionAtEndOfFrame());
    } else
        Reposition();
}

engine::Task BaseShopTab::RepositionAtEndOfFrame() {
    co_await engine::EndOfFrame();
    Reposition();
}

// The order matters: the grid places the items, the panel then refreshes its anchors, and the
// scroll view resets last so that it works from the final positions. A direct call also clears the
// pending flag, even if a task is still waiting.
void BaseShopTab::Reposition() {
    _layoutPending = false;
    if (engine::ui::UIGrid* grid = _grid.Get())
        grid->Reposition();
    if (engine::ui::UIPanel* panel = _scrollPanel.Get())
        panel->ResetAndUpdateAnchors();
    if (engine::ui::UIScrollView* scroll = _scrollView.Get())
        scroll->ResetPosition();
}

// Null when the tab has no grid.
engine::Transform* BaseShopTab::GridTransform() const {
    return _grid ? _grid->transform() : nullptr;
}

// The copy constructor takes over the source's references, so a cloned tab would go on moving the
// source's grid and scroll view if these were not remapped. A new reference field needs a line
// here, and in the copy constructor too.
void BaseShopTab::OnCloned(const engine::CloneMap& map) {
    TabView::OnCloned(map);
    RemapRef(_scrollPanel, map);
    RemapRef(_scrollView, map);
    RemapRef(_grid, map);
}

void BaseShopTabItemView::Fill(const std::string& titleTerm, const std::string& spriteName,
                               const ShopCost* buyPrice, const ShopCost* prevPrice,
                               int32_t discount, bool hit, bool locked) {
    if (_nameLocLabel)
        _nameLocLabel->SetTerm(titleTerm);
    // An empty sprite name keeps the icon already set; the premium items rely on this.
    if (_icoSprite && !spriteName.empty())
        _icoSprite->SetSpriteName(spriteName);
    // The two flags are the ones the helper in ShowSetPackPrices names prevLook and zeros: the
    // current price has zeros on, the former price has the previous look and zeros off. Gem packs
    // pass null for both prices.
    if (_buyBtnPriceView)
        _buyBtnPriceView->Fill(buyPrice, false, true);
    if (_prevPriceView)
        _prevPriceView->Fill(prevPrice, true, false);
    if (_discountOrHitView)
        _discountOrHitView->Fill(discount, hit, false, locked);
}

// Only plays the click sound. PacksTabItemView overrides it without calling it, and
// PacksTab::OnItemClicked plays the same sound instead.
void BaseShopTabItemView::OnItemClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnSecondary);
}

void BaseShopTabItemView::OnCloned(const engine::CloneMap& map) {
    RemapRef(_nameLocLabel, map);
    RemapRef(_icoSprite, map);
    RemapRef(_buyBtnPriceView, map);
    RemapRef(_prevPriceView, map);
    RemapRef(_discountOrHitView, map);
    RemapRef(_pendingPanel, map);
}

// A former amount of 0 means there is no sale. With amount 120 and former amount 100, the plain
// label is hidden and the other two read +120 and +100; with 120 and 0, only the plain label
// shows, as +120. Hidden labels keep their old text, which is rewritten before they are shown
// again.
void FillRewardGroups(engine::ui::UILabel* plain, engine::ui::UILabel* sale,
                      engine::ui::UILabel* prev, uint32_t amount, uint32_t prevAmount) {
    const bool onSale = prevAmount != 0;
    SetGroup(plain, !onSale);
    SetGroup(sale, onSale);
    SetGroup(prev, onSale);
    if (onSale) {
        SetPlus(sale, amount);
        SetPlus(prev, prevAmount);
    } else {
        SetPlus(plain, amount);
    }
}

void RewardAmountsView::FillRewards(uint32_t amount, uint32_t prevAmount) {
    FillRewardGroups(_addRewardLabel.Get(), _addSaleRewardLabel.Get(),
                     _prevAddSaleRewardLabel.Get(), amount, prevAmount);
}

void RewardAmountsView::OnCloned(const engine::CloneMap& map) {
    BaseShopTabItemView::OnCloned(map);
    RemapRef(_addRewardLabel, map);
    RemapRef(_addSaleRewardLabel, map);
    RemapRef(_prevAddSaleRewardLabel, map);
}

// [SECTION] Gold

void GoldTabItemView::Fill(const std::shared_ptr<BankMoneyPack>& pack) {
    // Stored before the null check, so a view given no pack forgets the former one, although its
    // widgets stay as they were.
    Pack = pack;
    if (!pack)
        return;
    BaseShopTabItemView::Fill(pack->NameTerm(), pack->SpriteName(), &pack->ShopCost,
                              &pack->PrevShopCost, pack->Discount, pack->IsHit, pack->IsLocked());
    // Here the selected prices are amounts the player receives, not what the pack costs.
    FillRewards(ShopCostHelper::GetSelectedShopPrice(pack->RewardCost),
                ShopCostHelper::GetSelectedShopPrice(pack->PrevRewardShopCost));
}

void GoldTabItemView::OnBuyBtnClicked() {
    // Without a handler the click is silent as well, so the purchase sound is heard only when a
    // handler will run.
    if (!_onBuyBtnClicked)
        return;
    UISounds::PlaySoundByEvent(UIEventTypes::BtnMoney);
    _onBuyBtnClicked(this);
}

void GoldTab::Fill() {
    FillList<GoldTabItemView>(
        *this, GridTransform(), BankManager::MoneyPacks(),
        [](GoldTabItemView* view, const std::shared_ptr<BankMoneyPack>& pack) {
            // The handler captures nothing and reads the pack from the view at click time, so a
            // refilled view sells what it shows now.
            view->InitCallbacks(
                [](GoldTabItemView* v) { ShopManager::Instance()->BuyShopMoneyItem(v->Pack); });
            view->Fill(pack);
        });
}

// [SECTION] Premium

void PremiumsTabItemView::Fill(const std::shared_ptr<BankPremium>& premium) {
    Premium = premium;
    if (!premium)
        return;
    // The empty sprite name leaves the view's own icon in place, and premium offers are never
    // shown as locked.
    BaseShopTabItemView::Fill(premium->NameTerm(), std::string(), &premium->Cost,
                              &premium->PrevCost, premium->Discount, premium->IsHit, false);
}

void PremiumsTabItemView::OnBuyBtnClicked() {
    if (!_onBuyBtnClickedHandler)
        return;
    UISounds::PlaySoundByEvent(UIEventTypes::BtnMoney);
    _onBuyBtnClickedHandler(this);
}

void PremiumstTab::Fill() {
    FillList<PremiumsTabItemView>(
        *this, GridTransform(), BankManager::Premiums(),
        [](PremiumsTabItemView* view, const std::shared_ptr<BankPremium>& premium) {
            view->InitCallbacks(
                [](PremiumsTabItemView* v) { ShopManager::Instance()->BuyPremium(v->Premium); });
            view->Fill(premium);
        });
}

// [SECTION] Set packs

namespace {

void ShowSetPackPrices(const ShopCost* price, const ShopCost* prevPrice,
                       const SetPackOfferViews& v) {
    auto fill = [](Additional::PriceView* view, const ShopCost* cost, bool prevLook, bool zeros) {
        if (view)
            view->Fill(cost, prevLook, zeros);
    };
    if (!price) {
        // No price clears all four views, former prices included.
        for (Additional::PriceView* view : {v.soft, v.softPrev, v.hard, v.hardPrev})
            fill(view, nullptr, false, false);
        return;
    }
    // The soft currency is tested first, so a price with both amounts set, say 500 soft and 10
    // hard, shows as 500 soft. Each branch also fills the other currency's views with null;
    // otherwise a view refilled with a pack in another currency would show both.
    if (price->SelectedVCost() != 0) {
        fill(v.soft, price, false, true);
        fill(v.softPrev, prevPrice, true, false);
        fill(v.hard, nullptr, false, false);
        fill(v.hardPrev, nullptr, false, false);
    } else if (price->SelectedRCost() != 0) {
        fill(v.soft, nullptr, false, false);
        fill(v.softPrev, nullptr, false, false);
        fill(v.hard, price, false, true);
        fill(v.hardPrev, prevPrice, true, false);
    }
}

}  // namespace

void ShowSetPackOffer(const BankSetPack& pack, const SetPackOfferViews& views) {
    // Both outcomes write the inactive state as well as the prices, so a view refilled with
    // another pack does not keep the former pack's state.
    if (pack.IsAccessibleForLocalUserByLevel()) {
        ShopWidgets::SetActiveIfDiffers(views.inactiveState, false);
        // A pack with a system name is sold by the platform's store.
        if (pack.SystemName.empty())
            ShowSetPackPrices(&pack.ShopCost, &pack.PrevShopCost, views);
        else
            ShowSetPackPrices(nullptr, nullptr, views);
        return;
    }
    ShowSetPackPrices(nullptr, nullptr, views);
    ShopWidgets::SetActiveIfDiffers(views.inactiveState, true);
    if (views.needLevel) {
        // For a pack open to levels 10 to 20, a player at level 5 is shown 10 and a player at
        // level 25 is shown 20.
        const int32_t level = LocalUser::Level() < pack.LevelMin ? pack.LevelMin : pack.LevelMax;
        views.needLevel->SetParameterValue("VALUE", std::to_string(level));
    }
}

void PacksTabItemView::InitCallbacks(Handler onItemClicked, Handler onBuyByCoins,
                                     Handler onBuyByGems) {
    _onItemClicked = std::move(onItemClicked);
    _buyByCoinsBtnClicked = std::move(onBuyByCoins);
    _buyByGemsBtnClicked = std::move(onBuyByGems);
}

void PacksTabItemView::Fill(const std::shared_ptr<BankSetPack>& pack) {
    Pack = pack;
    if (!pack)
        return;
    if (_nameLocLabel)
        _nameLocLabel->SetTerm(pack->NameTerm());
    if (_icoSprite)
        _icoSprite->SetSpriteName(pack->SpriteName());
    if (_icoTexture)
        _icoTexture->SetMainTexture(pack->Ico());
    // The values are matched to SetPackOfferViews by position: soft, former soft, hard, former
    // hard, inactive state, level text. The first four share one type, so swapping them would
    // still compile and put prices in the wrong place.
    ShowSetPackOffer(
        *pack, {_buyBtnPriceView.Get(), _prevPriceView.Get(), _buyByGemsPriceView.Get(),
                _buyByGemsPrevPriceView.Get(), _inactiveStateObj.Get(), _needLvlParams.Get()});
    if (_discountOrHitView)
        _discountOrHitView->Fill(pack->Discount, pack->IsHit, false, pack->IsLocked());
    if (Additional::TimerPanel* timer = _timerPanel.Get()) {
        // The timer keeps a reference that is checked on each call instead of a bare pointer, so a
        // callback arriving after the view is gone does nothing.
        timer->InitCallbacks([self = engine::Ref<PacksTabItemView>(this)] {
            if (PacksTabItemView* view = self.Get())
                view->UpdateTimerState();
        });
        timer->Init(pack);
    }
    // Runs after the timer has been given the new pack, so its visibility and its text both belong
    // to that pack.
    UpdateTimerState();
}

// Called by Fill and again by the timer's callback. The panel shows only while the pack has a
// duration with more than 0 seconds left, so a call that finds 0 hides it. It is activated before
// its text is updated.
void PacksTabItemView::UpdateTimerState() {
    Additional::TimerPanel* timer = _timerPanel.Get();
    if (!timer)
        return;
    const auto duration = Pack ? Pack->GetDuration() : nullptr;
    const bool counting = duration && duration->TotalSec() > 0;
    SetActiveIfDiffers(timer->gameObject(), counting);
    if (counting)
        timer->UpdateTimer();
}

void PacksTabItemView::OnItemClicked() {
    if (_onItemClicked)
        _onItemClicked(this);
}

void PacksTabItemView::OnBuyByCoinsBtnClicked() {
    if (!_buyByCoinsBtnClicked)
        return;
    UISounds::PlaySoundByEvent(UIEventTypes::BtnMoney);
    _buyByCoinsBtnClicked(this);
}

void PacksTabItemView::OnBuyByGemsBtnClicked() {
    if (!_buyByGemsBtnClicked)
        return;
    UISounds::PlaySoundByEvent(UIEventTypes::BtnMoney);
    _buyByGemsBtnClicked(this);
}

void PacksTabItemView::OnCloned(const engine::CloneMap& map) {
    BaseShopTabItemView::OnCloned(map);
    RemapRef(_nameLabel, map);
    RemapRef(_buyByGemsPriceView, map);
    RemapRef(_buyByGemsPrevPriceView, map);
    RemapRef(_timerPanel, map);
    RemapRef(_inactiveStateObj, map);
    RemapRef(_needLvlParams, map);
    RemapRef(_icoTexture, map);
}

// The subscription lasts until OnContentDisabled or OnDisable resets it, so the tab does not
// refill while closed. The direct Fill picks up whatever changed in the meantime.
void PacksTab::OnContentEnabled() {
    _packsChanged = BankManager::Instance()->OnUniqueSetPacksListChangedEvent.Subscribe(
        engine::Bind(this, &PacksTab::Fill));
    Fill();
}

void PacksTab::Fill() {
    // Every fill adds its views again, so without clearing, the list would hold duplicates after a
    // pack list change.
    _viewItems.clear();
    // Both handlers hold a bare pointer to the tab and are stored in the views, so they are valid
    // only while the tab lives.
    auto buy = [this](PacksTabItemView* v) { Buy(v); };
    auto click = [this](PacksTabItemView* v) { OnItemClicked(v); };
    FillList<PacksTabItemView>(
        *this, GridTransform(), BankManager::UniqueSetPacks(),
        [&](PacksTabItemView* view, const std::shared_ptr<BankSetPack>& pack) {
            // Coins and gems share one handler, because BuyPack receives just the pack and not the
            // button that was pressed.
            view->InitCallbacks(click, buy, buy);
            view->Fill(pack);
            _viewItems.emplace_back(view);
        });
}

void PacksTab::OnItemClicked(PacksTabItemView* view) {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnSecondary);
    if (!view || !view->Pack)
        return;
    auto* popup = PopupManager::Instance()->ShowPopup<BankSetsPopup>(PopupType::BankSetsPopup);
    if (!popup)
        return;
    popup->Fill(view->Pack);
    // The listener keeps the pack itself and not the view, because the tab may refill while the
    // popup is open and the view may then show another pack.
    popup->AddDestroyEventListener([pack = view->Pack](const std::string& result) {
        // Either result buys in whatever currency the pack's price names.
        if (result == BankSetsPopup::BUY_BY_COINS || result == BankSetsPopup::BUY_BY_GEMS)
            ShopManager::Instance()->BuyPack(pack);
    });
}

void PacksTab::Buy(PacksTabItemView* view) {
    if (view)
        ShopManager::Instance()->BuyPack(view->Pack);
}

// [SECTION] Gems

void GemsTabTabItemView::Fill(const std::shared_ptr<BankGemPack>& pack) {
    Pack = pack;
    if (!pack)
        return;
    // Gem packs have no in-game price, so both price views are given null; the locked flag is
    // always off.
    BaseShopTabItemView::Fill(pack->NameTerm(), pack->SpriteName(), nullptr, nullptr,
                              pack->Discount, pack->IsHit, false);
    FillRewards(ShopCostHelper::GetSelectedShopPrice(pack->GaveCost),
                ShopCostHelper::GetSelectedShopPrice(pack->PrevGaveCost));
}

void GemsTab::Fill() {
    SetActiveIfDiffers(_adviceBlock.Get(), true);
    _viewItems.clear();
    // Disabled and null packs are dropped beforehand, because the list size decides both the
    // number of views and the scroll rules. Five packs with two disabled give three views,
    // centred; counting all five would start them at the left.
    std::vector<std::shared_ptr<BankGemPack>> enabled;
    for (const auto& pack : BankManager::GemPacks())
        if (pack && pack->IsEnable)
            enabled.push_back(pack);
    FillList<GemsTabTabItemView>(
        *this, GridTransform(), enabled,
        [&](GemsTabTabItemView* view, const std::shared_ptr<BankGemPack>& pack) {
            view->Fill(pack);
            _viewItems.emplace_back(view);
        });
}

void GemsTab::OnCloned(const engine::CloneMap& map) {
    BaseShopTab::OnCloned(map);
    // The advice block is this tab's own reference; without this line a clone's Fill would show
    // the source's block.
    RemapRef(_adviceBlock, map);
}

}  // namespace GameUI::ShopTabs
