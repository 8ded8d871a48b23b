#pragma once
// The small price widgets of every sale screen: a price with its currency
// sprite (optionally on a buy button whose look follows the currency), the
// discount-or-hit badge, an item's former price, and the countdown of a
// set-pack offer. Every amount and sprite comes from the price's selected
// term, so a price offered for a day in gold and for good in gems shows the
// gold of the day.

#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "game/profile/timer_panel.h"

class ShopCost;
class KXItem;

namespace engine::ui {
class UIButton;
class UILabel;
class UISprite;
}  // namespace engine::ui

namespace GameUI::Additional {

class PriceView : public engine::Component {
public:
    PriceView() = default;
    PriceView(const PriceView&) = default;

    engine::Ref<engine::ui::UIButton> _btn;  // may be absent
    engine::Ref<engine::ui::UISprite> _currencySprite;
    engine::Ref<engine::ui::UILabel> _priceLabel;

    // Shows the selected term's amount with its currency sprite; hides the
    // view (false) for no price, or for an amount of 0 unless `showZeros`.
    bool Fill(const ShopCost* price, bool prevLook, bool showZeros);
    void SetViewsState(bool active);
    void SetButtonEnabled(bool enabled);
    // The buy button's look for the price's currency.
    void SetBtnSprite(const ShopCost& price);
    // The sprite on the button's own object, found on first use.
    engine::ui::UISprite* _btnSprite();

protected:
    void OnCloned(const engine::CloneMap& map) override;

private:
    engine::Ref<engine::ui::UISprite> __btnSprite;
};

class DiscountOrHitView : public engine::Component {
public:
    DiscountOrHitView() = default;
    DiscountOrHitView(const DiscountOrHitView&) = default;

    engine::Ref<engine::GameObject> _hitLabelObj;
    engine::Ref<engine::ui::UILabel> _discountPrecentLabel;

    // The hit mark wins over a discount; an item that can be equipped or is
    // locked shows no badge.
    void Fill(int32_t discount, bool hit, bool canBeEquipped, bool locked);

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

class SaleOldPriceView : public engine::Component {
public:
    SaleOldPriceView() = default;
    SaleOldPriceView(const SaleOldPriceView&) = default;

    engine::Ref<engine::ui::UILabel> _saleOldPriceLabel;

    void Fill(const KXItem* item);

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

// Follows the set pack whose id its item carries, whatever object that is.
class StockTimerPanel : public TimerPanel {
public:
    StockTimerPanel() = default;
    StockTimerPanel(const StockTimerPanel&) = default;

    // Parameter "TIME" of the label: the offer's time left.
    void UpdateTimer() override;

protected:
    void DurationManager_OnTick(const Item& item) override;
    void DurationManager_OnEnd(const Item& item) override;

private:
    bool IsOwnPack(const Item& item) const;
};

}  // namespace GameUI::Additional
