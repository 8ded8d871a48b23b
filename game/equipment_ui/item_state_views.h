#pragma once
// The state views weapons and weapon parts share: the blueprint view (craft
// progress), the purchasable view (price, or the find and stock buttons of
// an item offered only in chests or bank packs) and the locked view (the
// level it needs).

#include <functional>
#include <memory>

#include "engine/core/object.h"
#include "game/shop/price_view.h"
#include "game/ui/item_view_state_base.h"

class Blueprint;
class KXItem;

namespace engine::ui {
class UILocalizeParams;
}

namespace GameUI {

struct ItemStateViews;

// Each state view (any may be absent) shown exactly when the rule says.
void ApplyStateViews(const ItemStateViews& views, ItemViewStateBase* locked,
                     ItemViewStateBase* purchasable, ItemViewStateBase* equipped,
                     ItemViewStateBase* owned, ItemViewStateBase* blueprint,
                     ItemViewStateBase* noItem);

class BaseBlueprintStateView : public ItemViewStateBase {
public:
    using Callback = std::function<void()>;

    BaseBlueprintStateView() = default;
    BaseBlueprintStateView(const BaseBlueprintStateView&) = default;

    engine::Ref<engine::ui::UILocalizeParams> _countParams;
    Callback _onCraftBtnClicked;
    Callback _onFindBtnClicked;

    // Without a blueprint nothing changes, callbacks included.
    void Fill(const Blueprint* blueprint, Callback craft, Callback find);
    void OnCraftBtnClicked();
    void OnFindBtnClicked();

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

// The purchasable view's body; its two forms differ only in their base.
class PurchasableStateBody {
public:
    using Callback = std::function<void()>;

    engine::Ref<engine::GameObject> _findBtnObj;
    engine::Ref<engine::GameObject> _stockBtn;
    engine::Ref<Additional::PriceView> _buyBtnPriceView;
    engine::Ref<Additional::SaleOldPriceView> _saleView;
    Callback _onBuyBtnClicked;

    void Fill(const KXItem& item, Callback buy);
    void OnBuyBtnClicked();
    void OnFindBtnClicked();
    void OnStockBtnClicked();

protected:
    void RemapBody(const engine::CloneMap& map);
};

class LockedStateBody {
public:
    engine::Ref<engine::ui::UILocalizeParams> _needLvlLocParams;

    // "VALUE" = the level the item needs.
    void Fill(const KXItem& item);

protected:
    void RemapBody(const engine::CloneMap& map);
};

// The empty base of the weapon's state views.
class WeaponStateView : public ItemViewStateBase {
public:
    WeaponStateView() = default;
    WeaponStateView(const WeaponStateView& other) : ItemViewStateBase(other) {}
};

template <class Base, class Body>
class StateViewWith : public Base, public Body {
public:
    StateViewWith() = default;
    StateViewWith(const StateViewWith& other) : Base(other), Body(other) {}

protected:
    void OnCloned(const engine::CloneMap& map) override {
        Base::OnCloned(map);
        this->RemapBody(map);
    }
};

// The buttons bind these, members of the view's primary base: a member of the
// body itself would need a this-adjustment into a non-polymorphic base.
template <class Base>
class PurchasableStateView : public StateViewWith<Base, PurchasableStateBody> {
public:
    void OnBuyClicked() { this->OnBuyBtnClicked(); }
    void OnFindClicked() { this->OnFindBtnClicked(); }
    void OnStockClicked() { this->OnStockBtnClicked(); }
};

class WeaponActiveStateView final : public PurchasableStateView<WeaponStateView> {};
class WeaponPartActiveStateView final : public PurchasableStateView<ItemViewStateBase> {};
class WeaponInactiveStateView final : public StateViewWith<WeaponStateView, LockedStateBody> {};
class WeaponPartInactiveStateView final : public StateViewWith<ItemViewStateBase, LockedStateBody> {
};

}  // namespace GameUI
