/*
 * Splits each boost panel into two layers: a component that holds the item, and state views that
 * hold prices and buttons but no item. The views take argument-free callbacks, and the panel adds
 * its stored item when it calls the window. Taunts have their own view classes and panel, while
 * grenades and boosters share templates, with a pure virtual FillFigures for what differs between
 * them. The template bodies are not in this header, so they are usable only for the types
 * instantiated in the source file. Callbacks have to be set before clicks have any effect.
 */
#pragma once
// The info panels of the boosts window: one each for taunts, grenades and
// boosters, with the item's name and figures and four state views
// (purchasable, equipped, owned, locked) chosen by the item's state. The
// panels only show and forward: their buttons call the window's callbacks
// with the item last filled.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "game/equipment_ui/additional_values_panel.h"
#include "game/equipment_ui/item_state_views.h"
#include "game/profile/booster.h"
#include "game/profile/grenade.h"
#include "game/profile/taunt.h"
#include "game/shop/price_view.h"
#include "game/ui/item_view_state_base.h"

namespace engine::ui {
// Ref fields need just the names here; the source file includes the full types.
class UILabel;
class UILocalize;
class UILocalizeParams;
}  // namespace engine::ui

namespace GameUI {

struct ItemStateViews;

// The figures' texts, shared with the tests.
namespace BoostTexts {
// "+25".
std::string Heal(int32_t heal);
// Milliseconds as seconds with three decimals: 1500 -> "1.500".
std::string Cooldown(int32_t millis);
// `format` with the count for each "{0}"; the bare count when it has none.
std::string Count(const std::string& format, int32_t count);
// The seconds term with "{[VALUE]}" replaced by the whole number.
std::string Seconds(int64_t seconds);
}  // namespace BoostTexts

// [SECTION] Taunt state views

class TauntActiveState : public ItemViewStateBase {
public:
    using Callback = std::function<void()>;
    TauntActiveState() = default;
    // The copy takes over the references as they are; OnCloned then points them at the copy's own
    // objects.
    TauntActiveState(const TauntActiveState&) = default;

    // Receives the taunt itself, or null when the taunt is in the OnlyInBank state.
    engine::Ref<Additional::SaleOldPriceView> _saleView;
    engine::Ref<Additional::PriceView> _buyBtnPriceView;
    // Visible only for OnlyInBank, when there is no price to buy at.
    engine::Ref<engine::GameObject> _stockBtn;
    // This callback and the next are empty until Init; a click before that does nothing.
    Callback _onInspectBtnClicked;
    Callback _onBuyBtnClicked;

    void Init(Callback inspect, Callback buy);
    void Fill(const Taunt& taunt);
    void OnInspectBtnClicked();
    void OnBuyBtnClicked();
    // Opens the shop's packs tab itself and does not go through the panel.
    void OnStockBtnClicked();

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

// Equipped: inspect and extend.
class TauntEquippedState : public ItemViewStateBase {
public:
    using Callback = std::function<void()>;
    TauntEquippedState() = default;
    TauntEquippedState(const TauntEquippedState&) = default;

    // Switched off while the taunt is locked.
    engine::Ref<Additional::PriceView> _priceView;
    // Hidden for locked taunts and for default ones.
    engine::Ref<engine::GameObject> _extendBtnTitleLabelObj;
    // The component that receives the needed level. Its parent object is shown and hidden with the
    // lock, so it should sit under a parent made for this text.
    engine::Ref<engine::ui::UILocalizeParams> _needLvlLocParams;
    Callback _onInspectBtnClicked;
    Callback _onBuyBtnClicked;

    // Not virtual: the unequipped view hides it with a three-argument version, so the call has to
    // be made on the exact view type.
    void Init(Callback inspect, Callback buy);
    void Fill(const Taunt& taunt);
    void OnInspectBtnClicked();
    void OnBuyBtnClicked();

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

// Owned: inspect, extend and equip.
class TauntUnequippedState final : public TauntEquippedState {
public:
    // The one addition to the equipped view; price, extend title and lock text are filled by the
    // inherited code.
    Callback _onEquipBtnClicked;

    void Init(Callback inspect, Callback buy, Callback equip);
    void OnEquipBtnClicked();
};

// The view of a locked taunt. Its content comes from LockedStateBody, and this class adds only the
// inspect button, so it has no reference of its own to remap.
class TauntInactiveState final : public StateViewWith<ItemViewStateBase, LockedStateBody> {
public:
    std::function<void()> _onInspectBtnClicked;

    void Init(std::function<void()> inspect) { _onInspectBtnClicked = std::move(inspect); }
    void OnInspectBtnClicked();
};

// [SECTION] Grenade and booster state views

// Equipped: buy more (the bundle of the price's term).
template <class T>
class BoostEquippedState : public ItemViewStateBase {
public:
    using Callback = std::function<void()>;
    BoostEquippedState() = default;
    BoostEquippedState(const BoostEquippedState&) = default;

    // Its Fill result decides whether the buy button is enabled.
    engine::Ref<Additional::PriceView> _buyBtnPriceView;
    // The number of pieces in the bundle, not the number the player owns; that one is in the
    // panel's _haveCountLabel.
    engine::Ref<engine::ui::UILabel> _buyCountLabel;
    Callback _onBuyBtnClicked;

    // Not virtual. The derived views hide it with versions that take a second callback and pass
    // buy on to this one.
    void InitCallbacks(Callback buy) { _onBuyBtnClicked = std::move(buy); }
    // [SECTION] Virtual operations, in slot order.
    virtual void Fill(const T& item);
    // Together with Fill this is what a derived view may replace; BoostActiveState replaces Fill
    // alone.
    virtual void OnBuyBtnClicked();

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

// The owned but not equipped view: the buy-more part is inherited whole, and an equip button is
// added.
template <class T>
class BoostUnequippedState final : public BoostEquippedState<T> {
public:
    using typename BoostEquippedState<T>::Callback;
    Callback _onEquipBtnClicked;

    // Equip comes first here, while BoostActiveState::InitCallbacks starts with buy.
    void InitCallbacks(Callback equip, Callback buy);
    void OnEquipBtnClicked();
};

// The purchasable view. The item's state selects a price, the find button for chest items or the
// stock button for bank items, never two of them together.
template <class T>
class BoostActiveState final : public BoostEquippedState<T> {
public:
    using typename BoostEquippedState<T>::Callback;
    BoostActiveState() = default;
    BoostActiveState(const BoostActiveState&) = default;

    // Visible only for OnlyInChest.
    engine::Ref<engine::GameObject> _findBtnObj;
    // Visible only for OnlyInBank.
    engine::Ref<engine::GameObject> _stockBtn;
    Callback _onFindBtnClicked;

    void InitCallbacks(Callback buy, Callback find);
    void Fill(const T& item) override;
    // Goes up through the panel to the window, whereas the stock button opens the shop directly.
    void OnFindBtnClicked();
    void OnStockBtnClicked();

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

// The parameter is not used in the body; it gives grenades and boosters separate component types.
template <class T>
class BoostInactiveState final : public StateViewWith<ItemViewStateBase, LockedStateBody> {};

using GrenadeEquippedState = BoostEquippedState<Grenade>;
using GrenadeUnequippedState = BoostUnequippedState<Grenade>;
using GrenadeActiveState = BoostActiveState<Grenade>;
using GrenadeInactiveState = BoostInactiveState<Grenade>;
using BoosterEquippedState = BoostEquippedState<Booster>;
using BoosterUnequippedState = BoostUnequippedState<Booster>;
using BoosterActiveState = BoostActiveState<Booster>;
using BoosterInactiveState = BoostInactiveState<Booster>;

// [SECTION] Panels

class TauntsInfo final : public engine::Component {
public:
    using Callback = std::function<void(const std::shared_ptr<Taunt>&)>;
    TauntsInfo() = default;
    TauntsInfo(const TauntsInfo&) = default;

    // Any of the four views may be unset; Awake and Fill skip the ones that are.
    engine::Ref<TauntActiveState> _activeState;
    engine::Ref<TauntEquippedState> _equippedState;
    engine::Ref<TauntUnequippedState> _unequippedState;
    engine::Ref<TauntInactiveState> _lockedState;
    engine::Ref<engine::ui::UILocalize> _descLocLabel;
    engine::Ref<engine::ui::UILocalize> _nameLocLabel;
    // A plain label in spite of its name: it gets finished text such as "+25", not a term. The
    // reload label below works the same way.
    engine::Ref<engine::ui::UILabel> _healLocLabel;
    engine::Ref<engine::ui::UILabel> _reloadLocLabel;
    // Shown only while the taunt has more than zero seconds left.
    engine::Ref<engine::GameObject> _rentTimePanelObj;
    engine::Ref<engine::ui::UILocalize> _rentLocLabel;
    engine::Ref<engine::ui::UILocalizeParams> _rentParams;
    // The taunt last filled and the one the buttons act on; null until the first Fill with a
    // taunt.
    std::shared_ptr<Taunt> _taunt;
    Callback _onInspectBtnClicked;
    Callback _onBuyBtnClicked;
    Callback _onEquipBtnClicked;

    void SetState(bool shown);
    // Inspect, buy, equip: a different order from the grenade and booster panels.
    void InitCallbacks(Callback inspect, Callback buy, Callback equip);
    void Fill(const std::shared_ptr<Taunt>& taunt);
    void OnInspectBtnClicked();
    void OnBuyBtnClicked();
    void OnEquipBtnClicked();

protected:
    // Connects the state views to this panel's click methods; the window's callbacks arrive
    // separately through InitCallbacks.
    void Awake() override;
    void OnCloned(const engine::CloneMap& map) override;
};

// What the grenade and booster panels share: states, name, count, modifiers.
template <class T>
class BoostItemInfo : public engine::Component {
public:
    using Callback = std::function<void(const std::shared_ptr<T>&)>;
    BoostItemInfo() = default;
    BoostItemInfo(const BoostItemInfo&) = default;

    // Filled together on each Fill, whichever of them is visible, so none holds figures of an
    // earlier item.
    engine::Ref<BoostEquippedState<T>> _equippedState;
    engine::Ref<BoostUnequippedState<T>> _unequippedState;
    engine::Ref<BoostInactiveState<T>> _lockedState;
    engine::Ref<BoostActiveState<T>> _activeState;
    engine::Ref<engine::ui::UILocalize> _nameLocLabel;
    // The owned count, placed into a translated format.
    engine::Ref<engine::ui::UILabel> _haveCountLabel;
    engine::Ref<AdditionalValuesPanel> _additionalValuesPanel;
    Callback _onEquipBtnClicked;
    Callback _onBuyBtnClicked;
    // Used by the purchasable view alone, for items found in chests.
    Callback _onFindBtnClicked;

    // Null until the first Fill with an item.
    const std::shared_ptr<T>& Item() const { return _item; }
    void SetState(bool shown);
    // Not virtual, so its order holds for both kinds: store the item, choose the view, fill the
    // views, then name, figures, count and modifiers.
    void Fill(const std::shared_ptr<T>& item);
    void OnEquipBtnClicked();
    void OnBuyBtnClicked();
    void OnFindBtnClicked();

protected:
    void Awake() override;
    void OnCloned(const engine::CloneMap& map) override;
    // Called from Fill after _item has been set, so an implementation may use either the argument
    // or the stored pointer.
    virtual void FillFigures(const T& item) = 0;

    // Shared ownership keeps the item alive for clicks that come long after the Fill.
    std::shared_ptr<T> _item;
};

// Adds damage and delay, and ties the 3D viewer to the panel: enabling and disabling switch the
// viewer, and each Fill gives it the grenade.
class GrenadeInfo final : public BoostItemInfo<Grenade> {
public:
    engine::Ref<engine::ui::UILabel> _damageLabel;
    // The delay goes through the translated seconds text, not a bare number.
    engine::Ref<engine::ui::UILabel> _delayLabel;

    void InitCallbacks(Callback equip, Callback buy, Callback find);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnCloned(const engine::CloneMap& map) override;
    void FillFigures(const Grenade& grenade) override;
};

// Adds two figures and leaves the 3D viewer alone, which is why it needs no enable or disable
// step.
class BoosterInfo final : public BoostItemInfo<Booster> {
public:
    // Seconds with three decimals, converted from milliseconds.
    engine::Ref<engine::ui::UILabel> _cooldownLabel;
    engine::Ref<engine::ui::UILabel> _valueLabel;

    // The find callback is the window's too: the purchasable view's find
    // button opens the shop's chests.
    void InitCallbacks(Callback equip, Callback buy, Callback find);

protected:
    void OnCloned(const engine::CloneMap& map) override;
    void FillFigures(const Booster& booster) override;
};

}  // namespace GameUI
