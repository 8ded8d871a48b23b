/*
 * Declares popups that share one life: widget refs are set on a template, copied with it and
 * remapped by OnCloned, after which Fill supplies the goods. The bundle base does all the work but
 * the purchase itself, which each subclass names through _BuyMethod. In the mini-shop an item
 * passes its tap to the popup through the handler given by Init, and the popup's answer sets the
 * item's look.
 */
#pragma once
// The bundle popups of grenades and boosters (10, 30 and 50 pieces for a
// day's, a week's and a month's price; a press buys at once, without a
// further question, and closes the popup), and the mini-shop that lists the
// bank's gem packs to pick from.

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "game/foundation/shop_cost.h"
#include "game/profile/booster.h"
#include "game/profile/grenade.h"
#include "game/ui/popup_info.h"

class BankGemPack;

namespace engine::ui {
class UIButton;
class UIGrid;
class UILabel;
class UILocalize;
class UILocalizeParams;
class UISprite;
class UITexture;
}  // namespace engine::ui

namespace GameUI {

// [SECTION] Bundle popups

struct BuySeveralItemsAtOncePopup_BuyBtnInfo {
    engine::Ref<engine::ui::UILocalizeParams> countLocParams;
    engine::Ref<engine::ui::UISprite> btnSprite;
    engine::Ref<engine::ui::UISprite> priceSprite;
    engine::Ref<engine::ui::UILabel> priceLabel;

    // The bundle size and that term's own price; the button's look and
    // currency follow that same term, so a gem price never sits under a
    // gold sprite.
    void Fill(DurationType dt, const ShopCost& cost);
    // The struct is not a component and gets no OnCloned of its own, so the popup holding it has
    // to call this.
    void Remap(const engine::CloneMap& map);
};

// T must offer Ico(), Name() and Shop_Cost(). The larger member bodies are in the source file and
// are instantiated there for Grenade and Booster alone.
template <class T>
class BuySeveralItemsAtOncePopup : public PopupInfo {
public:
    using BuyMethod = std::function<void(const std::shared_ptr<T>&, DurationType)>;
    using Item = T;

    BuySeveralItemsAtOncePopup() = default;
    BuySeveralItemsAtOncePopup(const BuySeveralItemsAtOncePopup&) = default;

    engine::Ref<engine::ui::UITexture> _tex;
    engine::Ref<engine::ui::UILocalize> _nameLocLabel;
    // The three stand for the day, week and month terms in this order, matching the press handlers
    // below.
    BuySeveralItemsAtOncePopup_BuyBtnInfo _smalest;
    BuySeveralItemsAtOncePopup_BuyBtnInfo _middle;
    BuySeveralItemsAtOncePopup_BuyBtnInfo _biggest;

    void Fill(const std::shared_ptr<T>& item);
    const std::shared_ptr<T>& ItemToBuy() const { return _itemToBuy; }

    void OnSmalestBtnClicked() { BuyAndClose(DurationType::DAY); }
    void OnMiddleBtnClicked() { BuyAndClose(DurationType::WEEK); }
    void OnBiggestBtnClicked() { BuyAndClose(DurationType::MONTH); }
    void OnCloseBtnClicked();

protected:
    // Gives the purchase call for this kind of item. BuyAndClose asks for it only when an item is
    // set.
    virtual BuyMethod _BuyMethod() const = 0;
    void OnCloned(const engine::CloneMap& map) override;

private:
    void BuyAndClose(DurationType dt);

    // Shared ownership keeps the item alive for as long as the popup holds it. It is null until
    // Fill, and a press then only closes the popup.
    std::shared_ptr<T> _itemToBuy;
};

class BuyGrenadePopup final : public BuySeveralItemsAtOncePopup<Grenade> {
public:
    BuyGrenadePopup() = default;
    BuyGrenadePopup(const BuyGrenadePopup&) = default;
    static void RegisterTemplate();

protected:
    BuyMethod _BuyMethod() const override;
};

class BuyBoosterPopup final : public BuySeveralItemsAtOncePopup<Booster> {
public:
    BuyBoosterPopup() = default;
    BuyBoosterPopup(const BuyBoosterPopup&) = default;
    static void RegisterTemplate();

protected:
    BuyMethod _BuyMethod() const override;
};

// [SECTION] Mini-shop

class GameMiniShopPopupItem final : public engine::Component {
public:
    using Handler = std::function<bool(GameMiniShopPopupItem*)>;

    GameMiniShopPopupItem() = default;
    GameMiniShopPopupItem(const GameMiniShopPopupItem&) = default;

    engine::Ref<engine::ui::UISprite> _backgroundSprite;
    engine::Ref<engine::ui::UISprite> _sprite;
    engine::Ref<engine::ui::UILocalize> _nameLocLabel;

    const std::shared_ptr<BankGemPack>& GemsPack() const { return _gemsPack; }
    // Has to run before a tap can count: without a handler OnItemClicked does nothing.
    void Init(Handler handler) { _onItemClicked = std::move(handler); }
    void Fill(const std::shared_ptr<BankGemPack>& pack);
    void SetSelectedState(bool isSelected);
    void OnItemClicked();

protected:
    void OnCloned(const engine::CloneMap& map) override;

private:
    std::shared_ptr<BankGemPack> _gemsPack;
    // Takes the tapped item and returns whether it should look picked.
    Handler _onItemClicked;
};

class GameMiniShopPopup final : public PopupInfo {
public:
    GameMiniShopPopup() = default;
    GameMiniShopPopup(const GameMiniShopPopup&) = default;

    engine::Ref<engine::ui::UIButton> _buyBtn;
    engine::Ref<engine::ui::UILocalize> _titleLocLabel;
    engine::Ref<engine::ui::UIGrid> _grid;

    void Fill(const std::vector<std::shared_ptr<BankGemPack>>& packs);
    bool OnItemClicked(GameMiniShopPopupItem* clickedItem);
    // Null until the first tap; OnBuyBtnClicked ignores presses while it is.
    GameMiniShopPopupItem* SelectedItem() const { return _selectedItem.Get(); }
    void OnBuyBtnClicked();
    void OnCloseBtnClicked();

    static void RegisterTemplate();

protected:
    void OnCloned(const engine::CloneMap& map) override;

private:
    engine::Ref<GameMiniShopPopupItem> _selectedItem;
};

}  // namespace GameUI
