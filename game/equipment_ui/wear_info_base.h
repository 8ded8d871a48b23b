#pragma once
// The part of every wear panel that describes one wear: its name, its own
// characteristic labels (each suits some wear kinds and one value type), and
// the menu's 3D viewer, shown only for kind Others, the one kind with a model
// of its own; every other kind is shown on the menu soldier.

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "game/equipment_ui/characteristic_labels.h"
#include "game/profile/wear.h"

namespace engine::ui {
class UILocalize;
}

namespace GameUI::Wears {

class BaseWearInfo : public engine::Component {
public:
    BaseWearInfo() = default;
    BaseWearInfo(const BaseWearInfo&) = default;

    engine::Ref<engine::GameObject> _itemCharacteristicsPanelObj;
    engine::Ref<engine::ui::UILocalize> _nameLocLabel;
    std::vector<engine::Ref<Additional::AdditionalWearCharacteristicLabel>>
        _itemCharacteristicsLabels;
    std::shared_ptr<Wear> CurrentWear;

    // [SECTION] Virtual operations, in slot order.
    virtual void Init(const std::shared_ptr<Wear>& wear) { CurrentWear = wear; }
    // Called with a wear set: its labels, its model, the viewer's state.
    virtual void Fill();
    virtual void FillItemCharacteristics();

    void SetItemsValuesLabelsState(bool shown);
    // The first label suiting the wear's kind with the modifier's value type.
    Additional::AdditionalWearCharacteristicLabel* GetAdditionalCharacteristicLabel(
        const KXItemData::AdditionalValue& modifier) const;
    void UpdateModelViewState();

protected:
    void OnEnable() override { UpdateModelViewState(); }
    void OnDisable() override;
    void OnCloned(const engine::CloneMap& map) override;
};

}  // namespace GameUI::Wears
