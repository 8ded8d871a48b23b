/*
 * Turns a taunt, grenade or booster into the texts, prices and button states of its info panel. A
 * panel's Fill stores the item, lets the state rules pick which view is visible, fills each view
 * it has, then writes the name and figures. Clicks run the other way: a state view calls the
 * argument-free callback that the panel's Awake gave it, and the panel passes its stored item on
 * to the window's callback, for purchases and equipping with a sound. UI references are checked
 * before use, so a panel lacking a label or view still works. Awake and InitCallbacks may run in
 * either order, because the callbacks are looked up at click time.
 */
#include "game/equipment_ui/boosts_info_panels.h"

#include <fmt/format.h>

#include "engine/core/game_object.h"
#include "engine/localization/localization.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "game/equipment_ui/item_state_rules.h"
#include "game/equipment_ui/item_view_items.h"
#include "game/foundation/shop_cost.h"
#include "game/foundation/time_utils.h"
#include "game/shop/windows/shop_window.h"
#include "game/soldier/appearance/viewer_controller.h"
#include "game/ui/ref_remap.h"
#include "game/ui/ui_sounds.h"

namespace GameUI {

namespace {

// Calling an empty std::function throws, so a button whose callback was never set does nothing
// instead.
void Call(const std::function<void()>& callback) {
    if (callback)
        callback();
}

// Forwards a click with the panel's item. The item may still be null if the panel was never
// filled, and it is passed on as it is.
template <class T>
void CallWithSound(const std::function<void(const std::shared_ptr<T>&)>& callback,
                   const std::shared_ptr<T>& item, std::optional<UIEventTypes> sound) {
    if (!callback)
        return;
    // The sound comes after the callback check, so a button that is not wired stays silent, and
    // before the callback, so it starts before any popup or shop call.
    if (sound)
        UISounds::PlaySoundByEvent(*sound);
    callback(item);
}

void SetText(const engine::Ref<engine::ui::UILabel>& label, const std::string& text) {
    if (auto* l = label.Get())
        l->SetText(text);
}

// Takes a localization key rather than finished text, unlike SetText; the localize component is
// given the term.
void SetTerm(const engine::Ref<engine::ui::UILocalize>& loc, const std::string& term) {
    if (auto* l = loc.Get())
        l->SetTerm(term);
}

// One rule for the three kinds of boost: the Boost rules applied to the item's own state flags.
// Both panel Fill methods use it, so the kinds cannot drift apart in which view they show.
ItemStateViews BoostViewsOf(const KXItem& item) {
    return StateViewsOf(ItemStateKind::Boost, ItemStateFlags::Of(item));
}

}  // namespace

// [SECTION] Texts

namespace BoostTexts {

std::string Heal(int32_t heal) {
    return fmt::format("+{}", heal);
}

std::string Cooldown(int32_t millis) {
    // The division is done in double; with integers 1500 / 1000 would give 1 and lose the fraction
    // that the three decimals show.
    return fmt::format("{:.3f}", static_cast<double>(millis) / 1000.0);
}

std::string Count(const std::string& format, int32_t count) {
    // A translation is outside text: only its "{0}" is read, so no width or
    // other format field in it can make the text huge; without one, the bare count.
    const std::string number = fmt::format("{}", count);
    // With the format "x{0}" and a count of 5, "x" is copied, "{0}" becomes "5" and the result is
    // "x5". With "{0:9}" nothing matches "{0}" exactly, so the result is the bare "5".
    std::string text;
    bool placed = false;
    // The index advances in the body: three characters past a placeholder, otherwise one byte.
    // Copying byte by byte keeps multi-byte UTF-8 text intact.
    for (size_t i = 0; i < format.size();) {
        // Near the end of the string compare uses just the characters that are left, so a cut-off
        // "{0" is unequal and is copied as plain text.
        if (format.compare(i, 3, "{0}") == 0) {
            text += number;
            placed = true;
            i += 3;
        } else {
            text += format[i++];
        }
    }
    // An empty format also ends here with nothing placed, and gives the bare number.
    return placed ? text : number;
}

std::string Seconds(int64_t seconds) {
    // The unit and word order come from the translation; the number goes in as the named parameter
    // VALUE.
    return engine::Localization::GetText("Gui/txtDurationInSec",
                                         {{"VALUE", fmt::format("{}", seconds)}});
}

}  // namespace BoostTexts

// [SECTION] Taunt state views

void TauntActiveState::Init(Callback inspect, Callback buy) {
    _onInspectBtnClicked = std::move(inspect);
    _onBuyBtnClicked = std::move(buy);
}

// A taunt in the OnlyInBank state is offered through the stock button, so price and sale views are
// given null instead of its cost. Every other state shows the price and hides the stock button.
void TauntActiveState::Fill(const Taunt& taunt) {
    const bool bank = taunt.State() == ItemStateType::OnlyInBank;
    SetObjectState(_stockBtn.Get(), bank);
    auto* price = _buyBtnPriceView.Get();
    // The price view is called in both cases so that nothing from the previous taunt is left
    // standing, and its return value decides whether the button can be pressed.
    const bool shown = price && price->Fill(bank ? nullptr : taunt.Shop_Cost(), false, true);
    if (price)
        price->SetButtonEnabled(shown);
    if (auto* sale = _saleView.Get())
        sale->Fill(bank ? nullptr : &taunt);
}

void TauntActiveState::OnInspectBtnClicked() {
    Call(_onInspectBtnClicked);
}

void TauntActiveState::OnBuyBtnClicked() {
    Call(_onBuyBtnClicked);
}

// The stock button goes straight to the shop's packs and needs no callback from the panel.
void TauntActiveState::OnStockBtnClicked() {
    OpenShop(ShopTab::Packs);
}

// A copied component still refers to the objects of its source. Each reference is redirected here
// through the clone map, so a newly added Ref field needs its own line or the copy would drive the
// original's UI.
void TauntActiveState::OnCloned(const engine::CloneMap& map) {
    ItemViewStateBase::OnCloned(map);
    RemapRef(_saleView, map);
    RemapRef(_buyBtnPriceView, map);
    RemapRef(_stockBtn, map);
}

void TauntEquippedState::Init(Callback inspect, Callback buy) {
    _onInspectBtnClicked = std::move(inspect);
    _onBuyBtnClicked = std::move(buy);
}

// Also serves the unequipped view, which inherits it. A locked taunt shows the level it needs in
// place of price and extend title; an unlocked one shows the price.
void TauntEquippedState::Fill(const Taunt& taunt) {
    const bool locked = taunt.IsLocked();
    if (auto* params = _needLvlLocParams.Get()) {
        // Visibility is switched on the parent object, so whatever sits beside the text under that
        // parent appears and disappears with it.
        if (engine::Transform* parent = params->transform()->parent())
            SetObjectState(parent->gameObject(), locked);
        if (locked)
            params->SetParameterValue("VALUE", fmt::format("{}", taunt.NeedLvl()));
    }
    auto* price = _priceView.Get();
    // For a locked taunt the short circuit skips the price view's Fill altogether and leaves shown
    // false.
    const bool shown = price && !locked && price->Fill(taunt.Shop_Cost(), false, true);
    if (price) {
        // Since Fill was skipped, the price parts have to be switched off by hand; otherwise the
        // price of a taunt filled earlier could stay visible.
        if (locked)
            price->SetViewsState(false);
        price->SetButtonEnabled(shown);
    }
    // A default taunt gets no extend title even when it is unlocked.
    SetObjectState(_extendBtnTitleLabelObj.Get(), !locked && !taunt.IsDefault());
}

void TauntEquippedState::OnInspectBtnClicked() {
    Call(_onInspectBtnClicked);
}

void TauntEquippedState::OnBuyBtnClicked() {
    Call(_onBuyBtnClicked);
}

void TauntEquippedState::OnCloned(const engine::CloneMap& map) {
    ItemViewStateBase::OnCloned(map);
    RemapRef(_priceView, map);
    RemapRef(_extendBtnTitleLabelObj, map);
    RemapRef(_needLvlLocParams, map);
}

// Passes the shared pair to the base and keeps the third callback here. The class adds no Ref
// field, so the inherited OnCloned is enough.
void TauntUnequippedState::Init(Callback inspect, Callback buy, Callback equip) {
    TauntEquippedState::Init(std::move(inspect), std::move(buy));
    _onEquipBtnClicked = std::move(equip);
}

void TauntUnequippedState::OnEquipBtnClicked() {
    Call(_onEquipBtnClicked);
}

void TauntInactiveState::OnInspectBtnClicked() {
    Call(_onInspectBtnClicked);
}

// [SECTION] Grenade and booster state views

template <class T>
void BoostEquippedState<T>::Fill(const T& item) {
    // An item without a cost has to leave early, because the bundle count at the end reads the
    // cost's selected duration.
    const ShopCost* cost = item.Shop_Cost();
    auto* price = _buyBtnPriceView.Get();
    if (!cost) {
        if (price) {
            price->SetViewsState(false);
            price->SetButtonEnabled(false);
        }
        return;
    }
    // A locked item has a cost, but the price view gets null for it. The count below is still
    // written from the real cost.
    const bool shown = price && price->Fill(item.IsLocked() ? nullptr : cost, false, false);
    // A buy button without a price is disabled, not just left grey.
    if (price)
        price->SetButtonEnabled(shown);
    // The number on the buy button is the bundle size belonging to the selected duration. The same
    // helper is used for grenades and boosters.
    SetText(_buyCountLabel,
            fmt::format("{}", BoostersHelper::GetBoosterOfferCount(cost->SelectedDuration())));
}

template <class T>
void BoostEquippedState<T>::OnBuyBtnClicked() {
    Call(_onBuyBtnClicked);
}

template <class T>
void BoostEquippedState<T>::OnCloned(const engine::CloneMap& map) {
    ItemViewStateBase::OnCloned(map);
    RemapRef(_buyBtnPriceView, map);
    RemapRef(_buyCountLabel, map);
}

// The order is equip, then buy, while BoostActiveState takes buy first. Both parameters have the
// same type, so swapped arguments would compile without a warning.
template <class T>
void BoostUnequippedState<T>::InitCallbacks(Callback equip, Callback buy) {
    BoostEquippedState<T>::InitCallbacks(std::move(buy));
    _onEquipBtnClicked = std::move(equip);
}

template <class T>
void BoostUnequippedState<T>::OnEquipBtnClicked() {
    Call(_onEquipBtnClicked);
}

template <class T>
void BoostActiveState<T>::InitCallbacks(Callback buy, Callback find) {
    BoostEquippedState<T>::InitCallbacks(std::move(buy));
    _onFindBtnClicked = std::move(find);
}

// Chooses one of three offers: OnlyInChest shows the find button, OnlyInBank the stock button, and
// any other state the normal price from the base class.
template <class T>
void BoostActiveState<T>::Fill(const T& item) {
    const ItemStateType state = item.State();
    const bool chest = state == ItemStateType::OnlyInChest;
    const bool bank = state == ItemStateType::OnlyInBank;
    // Both buttons are set on every call, so an item bought with a price also clears a button left
    // by the item before it.
    SetObjectState(_findBtnObj.Get(), chest);
    SetObjectState(_stockBtn.Get(), bank);
    if (!chest && !bank) {
        // The qualified name calls the base version directly; an unqualified Fill would be this
        // override again and recurse without end.
        BoostEquippedState<T>::Fill(item);
    } else if (auto* price = this->_buyBtnPriceView.Get()) {
        // Chest and bank items skip the base Fill, so their price is hidden and the buy button
        // disabled here.
        price->SetViewsState(false);
        price->SetButtonEnabled(false);
    }
}

template <class T>
void BoostActiveState<T>::OnFindBtnClicked() {
    Call(_onFindBtnClicked);
}

template <class T>
void BoostActiveState<T>::OnStockBtnClicked() {
    OpenShop(ShopTab::Packs);
}

template <class T>
void BoostActiveState<T>::OnCloned(const engine::CloneMap& map) {
    BoostEquippedState<T>::OnCloned(map);
    RemapRef(_findBtnObj, map);
    RemapRef(_stockBtn, map);
}

// The member bodies live in this source file, so other files can link only against the types
// instantiated here. A further item type needs its own lines.
template class BoostEquippedState<Grenade>;
template class BoostEquippedState<Booster>;
template class BoostUnequippedState<Grenade>;
template class BoostUnequippedState<Booster>;
template class BoostActiveState<Grenade>;
template class BoostActiveState<Booster>;

// [SECTION] Taunt panel

void TauntsInfo::Awake() {
    // The lambdas hold the panel, not a taunt. The panel's methods read the stored taunt at click
    // time, so the views are wired once and not again on each Fill.
    auto inspect = [this] { OnInspectBtnClicked(); };
    auto buy = [this] { OnBuyBtnClicked(); };
    if (auto* view = _activeState.Get())
        view->Init(inspect, buy);
    if (auto* view = _equippedState.Get())
        view->Init(inspect, buy);
    if (auto* view = _unequippedState.Get())
        view->Init(inspect, buy, [this] { OnEquipBtnClicked(); });
    // The locked view can be inspected but offers neither buying nor equipping.
    if (auto* view = _lockedState.Get())
        view->Init(inspect);
}

void TauntsInfo::SetState(bool shown) {
    SetObjectState(gameObject(), shown);
}

void TauntsInfo::InitCallbacks(Callback inspect, Callback buy, Callback equip) {
    _onInspectBtnClicked = std::move(inspect);
    _onBuyBtnClicked = std::move(buy);
    _onEquipBtnClicked = std::move(equip);
}

// Null is ignored and leaves the previous taunt on show and stored for the buttons.
void TauntsInfo::Fill(const std::shared_ptr<Taunt>& taunt) {
    if (!taunt)
        return;
    _taunt = taunt;
    // This decides visibility; the two null arguments are view slots this panel does not have. The
    // fills below run for each view present, shown or not.
    ApplyStateViews(BoostViewsOf(*taunt), _lockedState.Get(), _activeState.Get(),
                    _equippedState.Get(), _unequippedState.Get(), nullptr, nullptr);
    if (auto* view = _activeState.Get())
        view->Fill(*taunt);
    if (auto* view = _equippedState.Get())
        view->Fill(*taunt);
    if (auto* view = _unequippedState.Get())
        view->Fill(*taunt);
    // The qualified call names the Fill of the LockedStateBody part of the view.
    if (auto* view = _lockedState.Get())
        view->LockedStateBody::Fill(*taunt);
    SetTerm(_nameLocLabel, taunt->Name());
    SetTerm(_descLocLabel, taunt->Desc());
    SetText(_healLocLabel, BoostTexts::Heal(taunt->HealHPCount));
    SetText(_reloadLocLabel, BoostTexts::Seconds(taunt->CooldownSec));
    const auto duration = taunt->GetDuration();
    // A taunt without a duration counts as zero seconds left, which hides the rent panel and skips
    // its text.
    const int64_t left = duration ? duration->TotalSec() : 0;
    SetObjectState(_rentTimePanelObj.Get(), left > 0);
    if (left > 0)
        TimeUtils::SetTimeLocalization(left, _rentLocLabel.Get(), _rentParams.Get());
}

// Inspecting passes no sound, unlike buying and equipping.
void TauntsInfo::OnInspectBtnClicked() {
    CallWithSound<Taunt>(_onInspectBtnClicked, _taunt, std::nullopt);
}

void TauntsInfo::OnBuyBtnClicked() {
    CallWithSound<Taunt>(_onBuyBtnClicked, _taunt, UIEventTypes::BtnMoney);
}

void TauntsInfo::OnEquipBtnClicked() {
    CallWithSound<Taunt>(_onEquipBtnClicked, _taunt, UIEventTypes::UseEquip);
}

void TauntsInfo::OnCloned(const engine::CloneMap& map) {
    RemapRef(_activeState, map);
    RemapRef(_equippedState, map);
    RemapRef(_unequippedState, map);
    RemapRef(_lockedState, map);
    RemapRef(_descLocLabel, map);
    RemapRef(_nameLocLabel, map);
    RemapRef(_healLocLabel, map);
    RemapRef(_reloadLocLabel, map);
    RemapRef(_rentTimePanelObj, map);
    RemapRef(_rentLocLabel, map);
    RemapRef(_rentParams, map);
}

// [SECTION] Grenade and booster panels

template <class T>
void BoostItemInfo<T>::Awake() {
    // The one buy lambda is copied into the three views that can sell; find goes to the
    // purchasable view and equip to the owned one. The locked view gets no callbacks.
    auto buy = [this] { OnBuyBtnClicked(); };
    if (auto* view = _activeState.Get())
        view->InitCallbacks(buy, [this] { OnFindBtnClicked(); });
    if (auto* view = _equippedState.Get())
        view->InitCallbacks(buy);
    if (auto* view = _unequippedState.Get())
        view->InitCallbacks([this] { OnEquipBtnClicked(); }, buy);
}

template <class T>
void BoostItemInfo<T>::SetState(bool shown) {
    SetObjectState(this->gameObject(), shown);
}

// The fixed sequence for grenades and boosters. Only the figures differ, and they come from the
// virtual FillFigures. A null item changes nothing.
template <class T>
void BoostItemInfo<T>::Fill(const std::shared_ptr<T>& item) {
    if (!item)
        return;
    // Must be stored before FillFigures runs, because the grenade version hands the stored pointer
    // to the 3D viewer; set later, the viewer would get the previous grenade.
    _item = item;
    ApplyStateViews(BoostViewsOf(*item), _lockedState.Get(), _activeState.Get(),
                    _equippedState.Get(), _unequippedState.Get(), nullptr, nullptr);
    if (auto* view = _activeState.Get())
        view->Fill(*item);
    if (auto* view = _equippedState.Get())
        view->Fill(*item);
    if (auto* view = _unequippedState.Get())
        view->Fill(*item);
    if (auto* view = _lockedState.Get())
        view->LockedStateBody::Fill(*item);
    SetTerm(_nameLocLabel, item->Name());
    FillFigures(*item);
    // The translated format goes through Count and not through fmt, so a faulty translation still
    // yields a readable number.
    SetText(_haveCountLabel,
            BoostTexts::Count(engine::Localization::GetText("Gui/itemCount"), item->Count()));
    if (auto* panel = _additionalValuesPanel.Get())
        panel->Fill(item->Values());
}

template <class T>
void BoostItemInfo<T>::OnEquipBtnClicked() {
    CallWithSound<T>(_onEquipBtnClicked, _item, UIEventTypes::UseEquip);
}

template <class T>
void BoostItemInfo<T>::OnBuyBtnClicked() {
    CallWithSound<T>(_onBuyBtnClicked, _item, UIEventTypes::BtnMoney);
}

template <class T>
void BoostItemInfo<T>::OnFindBtnClicked() {
    CallWithSound<T>(_onFindBtnClicked, _item, UIEventTypes::UseEquip);
}

// Covers the shared references. The derived panels call this first and then remap their own figure
// labels.
template <class T>
void BoostItemInfo<T>::OnCloned(const engine::CloneMap& map) {
    RemapRef(_equippedState, map);
    RemapRef(_unequippedState, map);
    RemapRef(_lockedState, map);
    RemapRef(_activeState, map);
    RemapRef(_nameLocLabel, map);
    RemapRef(_haveCountLabel, map);
    RemapRef(_additionalValuesPanel, map);
}

// FillFigures is supplied by the derived panels, but the shared bodies are instantiated here for
// both item types.
template class BoostItemInfo<Grenade>;
template class BoostItemInfo<Booster>;

// The order is equip, buy, find, whereas the taunt panel takes inspect, buy, equip. The three
// types are identical, so a mix-up would go unnoticed by the compiler.
void GrenadeInfo::InitCallbacks(Callback equip, Callback buy, Callback find) {
    _onEquipBtnClicked = std::move(equip);
    _onBuyBtnClicked = std::move(buy);
    _onFindBtnClicked = std::move(find);
}

void GrenadeInfo::FillFigures(const Grenade& grenade) {
    SetText(_damageLabel, fmt::format("{}", grenade.StarDamage()));
    SetText(_delayLabel, BoostTexts::Seconds(grenade.Delay()));
    // The viewer is given the shared pointer from the panel, as the reference parameter cannot
    // supply one. With no viewer instance the texts are still filled.
    if (auto* viewer = WeaponViewer::ViewerController::Instance())
        viewer->InstantiateItem(_item);
}

// The viewer follows the panel: on while the grenade panel is enabled, off when it is disabled, so
// switching to a taunt or booster panel also takes the model away.
void GrenadeInfo::OnEnable() {
    if (auto* viewer = WeaponViewer::ViewerController::Instance())
        viewer->SetCurrentViewState(true);
}

void GrenadeInfo::OnDisable() {
    if (auto* viewer = WeaponViewer::ViewerController::Instance())
        viewer->SetCurrentViewState(false);
}

void GrenadeInfo::OnCloned(const engine::CloneMap& map) {
    BoostItemInfo<Grenade>::OnCloned(map);
    RemapRef(_damageLabel, map);
    RemapRef(_delayLabel, map);
}

void BoosterInfo::InitCallbacks(Callback equip, Callback buy, Callback find) {
    _onEquipBtnClicked = std::move(equip);
    _onBuyBtnClicked = std::move(buy);
    _onFindBtnClicked = std::move(find);
}

// The cooldown is kept in milliseconds and shown in seconds, so 2500 reads "2.500". The value is
// printed without a unit.
void BoosterInfo::FillFigures(const Booster& booster) {
    SetText(_cooldownLabel, BoostTexts::Cooldown(booster.CooldownMillisec));
    SetText(_valueLabel, fmt::format("{}", booster.Value));
}

void BoosterInfo::OnCloned(const engine::CloneMap& map) {
    BoostItemInfo<Booster>::OnCloned(map);
    RemapRef(_cooldownLabel, map);
    RemapRef(_valueLabel, map);
}

}  // namespace GameUI
