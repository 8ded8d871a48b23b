#pragma once
// The common part of the panels that describe one wear (the wears window's
// info panel derives from it): its name, its own characteristic labels (each
// matched to a modifier by wear kind and value type), and the menu's 3D item
// viewer, shown only for wears of kind Others, the one kind with a model of
// its own; every other kind is shown on the menu soldier instead.

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "game/equipment_ui/characteristic_labels.h"
#include "game/profile/wear.h"

namespace engine::ui {
class UILocalize;
}

namespace GameUI {

class BaseWearInfo : public engine::Component {
public:
    BaseWearInfo() = default;
    BaseWearInfo(const BaseWearInfo&) = default;

    engine::Ref<engine::GameObject> _itemCharacteristicsPanelObj;
    engine::Ref<engine::ui::UILocalize> _nameLocLabel;
    std::vector<engine::Ref<Additional::AdditionalWearCharacteristicLabel>>
        _itemCharacteristicsLabels;
    std::shared_ptr<Wear> CurrentWear;

    // [SECTION] Virtual operations, in slot order (after the disable hook).
    virtual void Init(const std::shared_ptr<Wear>& wear) { CurrentWear = wear; }
    // Called with a wear set: its labels, its model, the viewer's state.
    virtual void Fill();
    virtual void FillItemCharacteristics();

    void SetItemsValuesLabelsState(bool shown);
    // The first label suiting the current wear's kind and the modifier's
    // value type; null for none.
    Additional::AdditionalWearCharacteristicLabel* GetAdditionalCharacteristicLabel(
        const KXItemData::AdditionalValue& modifier) const;
    void UpdateModelViewState();

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnCloned(const engine::CloneMap& map) override;
};

}  // namespace GameUI
