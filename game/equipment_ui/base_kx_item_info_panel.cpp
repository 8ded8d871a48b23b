/*
 * Fills an equipment info panel from an item: name, characteristics, modifier icons and the model
 * in the viewer. FillSteps runs the base steps in a fixed order, and the weapon form overrides the
 * left-panel step to put real ammo and crit figures over the placeholders. BaseWeaponInfo also
 * shows the weapon's power and a maximum-power line, which is either localized or raw text.
 * Enabling and disabling the panel switches the viewer's current view on and off with it.
 */
#include "game/equipment_ui/base_kx_item_info_panel.h"

#include <fmt/format.h>

#include "engine/core/game_object.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "game/equipment_ui/item_state_rules.h"
#include "game/equipment_ui/item_view_items.h"
#include "game/equipment_ui/item_viewer_models.h"
#include "game/equipment_ui/kx_item_ui_utils.h"
#include "game/soldier/appearance/viewer_controller.h"
#include "game/ui/ref_remap.h"

namespace GameUI {

using WeaponViewer::ViewerController;

// [SECTION] KXItemInfoPanelBase

void KXItemInfoPanelBase::UpdateCharacteristicPanelsStates(
    const KXItem* item, const std::vector<engine::Ref<engine::GameObject>>& objects) {
    // Without an item the objects keep the state they had.
    if (!item)
        return;
    const bool shown = LevelGatedObjectsShown(ItemStateFlags::Of(*item));
    for (const auto& object : objects)
        SetObjectState(object.Get(), shown);
}

void KXItemInfoPanelBase::OnEnable() {
    if (ViewerController* viewer = ViewerController::Instance())
        viewer->SetCurrentViewState(true);
}

void KXItemInfoPanelBase::OnDisable() {
    if (ViewerController* viewer = ViewerController::Instance())
        viewer->SetCurrentViewState(false);
}

// The item must not be null, as it is dereferenced at once. The name, left, right and modifier
// steps fill widgets only, so they work without a viewer.
void KXItemInfoPanelBase::FillSteps(const std::shared_ptr<KXItem>& item,
                                    const IItemWithWeaponCharacteristics& characteristics) {
    FillName(*item);
    FillLeftPanel(*item);
    FillRightPanel(characteristics);
    FillAimPanel(*item);
    UpdateCharacteristicPanelsStates(item.get(), _showItOnlyForUnlockedByLevel);
    if (ViewerController* viewer = ViewerController::Instance()) {
        // The model is ensured before the viewer is asked to instantiate the item, and both steps
        // are skipped when there is no viewer.
        EnsureItemViewerModel(*item);
        viewer->InstantiateItem(item);
    }
}

void KXItemInfoPanelBase::FillName(const KXItem& item) {
    if (auto* loc = _nameLoc.Get())
        loc->SetTerm(item.Name());
}

void KXItemInfoPanelBase::FillLeftPanel(const KXItem& item) {
    // Only the weapon form has real numbers for these two.
    if (auto* ammo = _ammoLabel.Get())
        ammo->Fill(-1.0f, -1.0f);
    if (auto* crit = _critChanceLabel.Get())
        crit->Fill(-1.0f, -1.0f);
    FillMovementSpeedCharacteristic(item);
}

// Shows the first speed modifier and hides the label if the list has none. An item with no value
// set at all returns early, leaving the label as it was.
void KXItemInfoPanelBase::FillMovementSpeedCharacteristic(const KXItem& item) {
    Additional::CharacteristicLabel* label = _movementSpeed.Get();
    const KXItemData::AdditionalValues* values = item.Values();
    if (!label || !values)
        return;
    for (const KXItemData::AdditionalValue& v : values->List()) {
        if (v.ValueType() == KXItemData::ValueType::CharacterSpeed) {
            label->SetActiveState(true);
            label->Fill(&v);
            return;
        }
    }
    label->SetActiveState(false);
}

void KXItemInfoPanelBase::FillRightPanel(const IItemWithWeaponCharacteristics& item) {
    // Each label is paired with its figure so that one loop can skip the labels a panel lacks. The
    // accuracy label is fed the weapon's deviation.
    const std::pair<Additional::CharacteristicLabel*, float> labels[] = {
        {_damageLabel.Get(), item.Damage()},
        {_firerateLabel.Get(), item.Rapidity()},
        {_rangeLabel.Get(), item.Distance()},
        {_accuracyLabel.Get(), item.Deviation()},
    };
    for (const auto& [label, value] : labels)
        if (label)
            label->Fill(value, 0.0f);
}

void KXItemInfoPanelBase::FillAimPanel(const KXItem& item) {
    if (auto* panel = _additionalValuesPanel.Get())
        panel->Fill(item.Values());
}

void KXItemInfoPanelBase::OnCloned(const engine::CloneMap& map) {
    RemapRef(_nameLoc, map);
    RemapRef(_ammoLabel, map);
    RemapRef(_firerateLabel, map);
    RemapRef(_critChanceLabel, map);
    RemapRef(_movementSpeed, map);
    RemapRef(_rangeLabel, map);
    RemapRef(_damageLabel, map);
    RemapRef(_accuracyLabel, map);
    for (auto& object : _showItOnlyForUnlockedByLevel)
        RemapRef(object, map);
    RemapRef(_additionalValuesPanel, map);
}

// [SECTION] BaseWeaponInfo

void BaseWeaponInfo::Fill() {
    // Power is read from CurrentKXItem and not from an argument, so that field has to be set
    // before Fill is called.
    FillPower();
    BaseKXItemInfoPanel<Weapon>::Fill();
}

void BaseWeaponInfo::FillPower() {
    const Weapon* weapon = CurrentKXItem.get();
    if (!weapon)
        return;
    if (auto* label = _powerLabel.Get())
        label->SetText(KXItemUIUtils::General(weapon->Power));
    if (auto* params = _maxPowerValue.Get())
        params->SetParameterValue("VALUE", KXItemUIUtils::General(weapon->MaxPower()));
}

void BaseWeaponInfo::FillLeftPanel(const KXItem& item) {
    // The base call writes the -1 placeholders and the movement speed first; for a weapon the
    // lines below then replace the placeholders. In the opposite order the real numbers would be
    // lost.
    KXItemInfoPanelBase::FillLeftPanel(item);
    const auto* weapon = dynamic_cast<const Weapon*>(&item);
    if (!weapon)
        return;
    // GetWpnAmmo reports through its two arguments, magazine first and reserve second.
    uint32_t magazine = 0;
    uint32_t reserve = 0;
    weapon->GetWpnAmmo(magazine, reserve);
    if (auto* ammo = _ammoLabel.Get())
        ammo->Fill(static_cast<int32_t>(magazine), 0, static_cast<int32_t>(reserve), 0);
    if (auto* crit = _critChanceLabel.Get())
        crit->Fill(static_cast<float>(weapon->Crit), 0.0f);
}

void BaseWeaponInfo::FillMaxPowerLabel(int32_t current, int32_t maximum) {
    // FillMaxPowerWithNotLocalizedText may have hidden the panel or disabled both localization
    // components, so each is switched on again before use.
    SetMaxPowerPanelState(true);
    if (auto* loc = _maxPowerLoc.Get())
        loc->SetEnabled(true);
    if (auto* params = _maxPowerValue.Get())
        params->SetEnabled(true);
    // Just an exact match counts as reached. With 90 of 120 the line shows the value term with
    // 120; with 120 of 120 it switches to the achieved term, which gets no number.
    const bool reached = current == maximum;
    if (auto* params = _maxPowerValue.Get())
        params->SetParameterValue("VALUE", reached ? std::string() : fmt::format("{}", maximum),
                                  false);
    if (auto* loc = _maxPowerLoc.Get())
        loc->SetTerm(reached ? MAX_POWER_ACHIEVED_TERM : MAX_POWER_VALUE_TERM);
}

void BaseWeaponInfo::FillMaxPowerWithNotLocalizedText(const std::string& text) {
    // An empty text means there is nothing to show, so the whole panel is hidden.
    if (text.empty()) {
        SetMaxPowerPanelState(false);
        return;
    }
    SetMaxPowerPanelState(true);
    // The localization components are disabled before the raw text is written, so that they do not
    // put a localized term back over it.
    if (auto* loc = _maxPowerLoc.Get())
        loc->SetEnabled(false);
    if (auto* params = _maxPowerValue.Get())
        params->SetEnabled(false);
    if (auto* label = _maxPowerLabel.Get())
        label->SetText(text);
}

void BaseWeaponInfo::SetMaxPowerPanelState(bool shown) {
    SetObjectState(_maxPowerPanelGO.Get(), shown);
}

void BaseWeaponInfo::OnCloned(const engine::CloneMap& map) {
    // The base call remaps the shared labels; the references below belong to the weapon form
    // alone.
    BaseKXItemInfoPanel<Weapon>::OnCloned(map);
    RemapRef(_powerLabel, map);
    RemapRef(_maxPowerPanelGO, map);
    RemapRef(_maxPowerLabel, map);
    RemapRef(_maxPowerLoc, map);
    RemapRef(_maxPowerValue, map);
}

}  // namespace GameUI
