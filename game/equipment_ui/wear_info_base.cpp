/*
 * Fills the labels and the 3D item viewer for one wear, CurrentWear, which has to be set through
 * Init before Fill. Fill writes the characteristics first, then hands the wear to the viewer and
 * finally decides whether the viewer shows. The viewer is a shared singleton that may be absent,
 * so it is looked up and tested at each use.
 */
#include "game/equipment_ui/wear_info_base.h"

#include "engine/core/game_object.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "game/equipment_ui/item_viewer_models.h"
#include "game/soldier/appearance/viewer_controller.h"
#include "game/ui/ref_remap.h"

namespace GameUI {

void BaseWearInfo::Fill() {
    FillItemCharacteristics();
    if (auto* viewer = WeaponViewer::ViewerController::Instance(); viewer && CurrentWear) {
        // The model is ensured before the viewer is asked to instantiate the item.
        EnsureItemViewerModel(*CurrentWear);
        viewer->InstantiateItem(CurrentWear);
    }
    UpdateModelViewState();
}

void BaseWearInfo::FillItemCharacteristics() {
    // Hides the labels first, so a wear without modifiers, or no wear, leaves none of the previous
    // wear's values on show.
    SetItemsValuesLabelsState(false);
    const KXItemData::AdditionalValues* values = CurrentWear ? CurrentWear->Values() : nullptr;
    if (!values)
        return;
    // Two modifiers of one value type share a label: the later one shows.
    for (const KXItemData::AdditionalValue& modifier : values->List()) {
        if (auto* label = GetAdditionalCharacteristicLabel(modifier)) {
            label->SetActiveState(true);
            label->Fill(&modifier);
        }
    }
}

void BaseWearInfo::SetItemsValuesLabelsState(bool shown) {
    for (const auto& ref : _itemCharacteristicsLabels)
        if (auto* label = ref.Get())
            label->SetActiveState(shown);
}

Additional::AdditionalWearCharacteristicLabel* BaseWearInfo::GetAdditionalCharacteristicLabel(
    const KXItemData::AdditionalValue& modifier) const {
    if (!CurrentWear)
        return nullptr;
    for (const auto& ref : _itemCharacteristicsLabels) {
        auto* label = ref.Get();
        if (label && label->IsSuitFor(CurrentWear->WearType()) &&
            label->ValueType() == modifier.ValueType())
            return label;
    }
    return nullptr;
}

void BaseWearInfo::UpdateModelViewState() {
    if (auto* viewer = WeaponViewer::ViewerController::Instance())
        viewer->SetCurrentViewState(CurrentWear && CurrentWear->HasItsOwnModel());
}

// The viewer is shared and was switched off on disable, so its state is worked out again from
// CurrentWear.
void BaseWearInfo::OnEnable() {
    UpdateModelViewState();
}

void BaseWearInfo::OnDisable() {
    if (auto* viewer = WeaponViewer::ViewerController::Instance())
        viewer->SetCurrentViewState(false);
}

void BaseWearInfo::OnCloned(const engine::CloneMap& map) {
    RemapRef(_itemCharacteristicsPanelObj, map);
    RemapRef(_nameLocLabel, map);
    for (auto& label : _itemCharacteristicsLabels)
        RemapRef(label, map);
}

}  // namespace GameUI
