/*
 * Fills small UI widgets from prices and items, hiding a widget's whole object when there is
 * nothing to show. Each Fill first decides visibility, then writes labels and sprites, checking
 * its label or sprite references before use since they may be empty. The timer panel works
 * differently: duration ticks and ends arrive for any item, and it reacts just to those that match
 * its own pack. The OnCloned methods redirect the copied references after an object is cloned.
 */
#include "game/shop/price_view.h"

#include <string>

#include "engine/core/game_object.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_sprite.h"
#include "game/foundation/composite_format.h"
#include "game/foundation/shop_cost.h"
#include "game/foundation/time_utils.h"
#include "game/foundation/utils.h"
#include "game/profile/kx_item.h"
#include "game/shop/bank_offers.h"
#include "game/ui/ref_remap.h"

namespace GameUI::Additional {

namespace {

void SetActiveIfDiffers(engine::GameObject* go, bool active) {
    // A null object is ignored, and an object already in the wanted state gets no SetActive call.
    if (go && go->activeSelf() != active)
        go->SetActive(active);
}

}  // namespace

// [SECTION] PriceView

bool PriceView::Fill(const ShopCost* price, bool prevLook, bool showZeros) {
    if (!price) {
        SetViewsState(false);
        return false;
    }
    const uint32_t amount = ShopCostHelper::GetSelectedShopPrice(*price);
    // A zero amount counts as no price unless the caller asks for zeros, so a free item can still
    // show 0.
    if (amount == 0 && !showZeros) {
        SetViewsState(false);
        return false;
    }
    SetViewsState(true);
    if (engine::ui::UILabel* label = _priceLabel.Get())
        label->SetText(Utils::GetMoneyFormattedStr(static_cast<int32_t>(amount)));
    // prevLook changes just the currency sprite's name; the amount and the button look come from
    // the selected term either way.
    if (engine::ui::UISprite* sprite = _currencySprite.Get())
        sprite->SetSpriteName(std::string(prevLook
                                              ? ShopCostHelper::GetPrevSelectedShopType(*price)
                                              : ShopCostHelper::GetSelectedShopSprite(*price)));
    SetBtnSprite(*price);
    return true;
}

void PriceView::SetViewsState(bool active) {
    gameObject()->SetActive(active);
}

void PriceView::SetButtonEnabled(bool enabled) {
    if (engine::ui::UIButton* btn = _btn.Get())
        btn->SetIsEnabled(enabled);
}

void PriceView::SetBtnSprite(const ShopCost& price) {
    engine::ui::UIButton* btn = _btn.Get();
    if (!btn)
        return;
    const std::string name(ShopCostHelper::GetBuyBtnCostSprite(price));
    // With a tween target, setting the normal sprite is enough here. Without one, the sprite on
    // the button's own object is changed as well, and if that is absent too the button keeps its
    // look.
    if (btn->tweenTarget()) {
        btn->SetNormalSprite(name);
    } else if (engine::ui::UISprite* sprite = _btnSprite()) {
        btn->SetNormalSprite(name);
        sprite->SetSpriteName(name);
    }
}

engine::ui::UISprite* PriceView::_btnSprite() {
    // The lookup is repeated on later calls until a sprite is found, then the cached reference is
    // used.
    if (!__btnSprite && _btn)
        __btnSprite = _btn->gameObject()->GetComponent<engine::ui::UISprite>();
    return __btnSprite.Get();
}

void PriceView::OnCloned(const engine::CloneMap& map) {
    RemapRef(_btn, map);
    RemapRef(_currencySprite, map);
    RemapRef(_priceLabel, map);
    // The cached sprite is remapped like the public references, because the defaulted copy
    // constructor copies it too.
    RemapRef(__btnSprite, map);
}

// [SECTION] DiscountOrHitView

void DiscountOrHitView::Fill(int32_t discount, bool hit, bool canBeEquipped, bool locked) {
    SetActiveIfDiffers(gameObject(), !canBeEquipped && !locked && (hit || discount > 0));
    engine::GameObject* discountObj =
        _discountPrecentLabel ? _discountPrecentLabel->gameObject() : nullptr;
    if (discount > 0) {
        SetActiveIfDiffers(_hitLabelObj.Get(), false);
        SetActiveIfDiffers(discountObj, true);
        if (_discountPrecentLabel)
            _discountPrecentLabel->SetText(game::FormatComposite("-{0}%", discount));
    }
    // Runs after the discount block so that the hit mark wins: discount 25 with hit leaves "-25%"
    // in a hidden label and shows the hit mark.
    if (hit) {
        SetActiveIfDiffers(_hitLabelObj.Get(), true);
        SetActiveIfDiffers(discountObj, false);
    }
}

void DiscountOrHitView::OnCloned(const engine::CloneMap& map) {
    RemapRef(_hitLabelObj, map);
    RemapRef(_discountPrecentLabel, map);
}

// [SECTION] SaleOldPriceView

void SaleOldPriceView::Fill(const KXItem* item) {
    const ShopCost* prev = item ? item->PrevShop_Cost() : nullptr;
    const uint32_t amount = prev ? ShopCostHelper::GetSelectedShopPrice(*prev) : 0;
    // No item, no former price and a former price of 0 all end here with the widget hidden.
    if (amount == 0) {
        SetActiveIfDiffers(gameObject(), false);
        return;
    }
    SetActiveIfDiffers(gameObject(), true);
    if (_saleOldPriceLabel)
        _saleOldPriceLabel->SetText(Utils::GetMoneyFormattedStr(static_cast<int32_t>(amount)));
}

void SaleOldPriceView::OnCloned(const engine::CloneMap& map) {
    RemapRef(_saleOldPriceLabel, map);
}

// [SECTION] StockTimerPanel

void StockTimerPanel::UpdateTimer() {
    if (!_item)
        return;
    const std::shared_ptr<Duration> duration = _item->GetDuration();
    if (!duration || !_timerParams)
        return;
    _timerParams->SetParameterValue("TIME",
                                    TimeUtils::GetStockTimeTranslationStr(duration->TotalSec()));
}

bool StockTimerPanel::IsOwnPack(const Item& item) const {
    // Packs are matched by id, not by address; the type test keeps an item of another class with
    // the same id from matching.
    return _item && dynamic_cast<const BankSetPack*>(item.get()) &&
           item->ItemID() == _item->ItemID();
}

void StockTimerPanel::DurationManager_OnTick(const Item& item) {
    if (IsOwnPack(item))
        UpdateTimer();
}

void StockTimerPanel::DurationManager_OnEnd(const Item& item) {
    if (IsOwnPack(item) && _onEndHandler)
        _onEndHandler();
}

}  // namespace GameUI::Additional
