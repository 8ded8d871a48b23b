#pragma once
// The modifiers panel of an info panel: sixteen icons (optic, no optic,
// seven impact kinds dealt, seven resisted) shown for the modifiers an item
// has, or for the character's combined resistances; a tap on an icon shows
// its description with the numbers of its modifiers.

#include <array>
#include <optional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "game/foundation/impact_type.h"
#include "game/profile/additional_values.h"
#include "game/ui/ui_hover.h"

namespace engine::ui {
class UILocalize;
class UILocalizeParams;
class UITable;
}  // namespace engine::ui

namespace CharacterSummary {
class CharacterSummaryManager;
}

namespace GameUI {

class AdditionalValueItem : public UIHoverController {
public:
    AdditionalValueItem() = default;
    AdditionalValueItem(const AdditionalValueItem& other)
        : UIHoverController(other), _locLabel(other._locLabel), _params(other._params) {}

    engine::Ref<engine::ui::UILocalize> _locLabel;
    engine::Ref<engine::ui::UILocalizeParams> _params;  // may be absent
    std::optional<KXItemData::AdditionalValue> _value1;
    std::optional<KXItemData::AdditionalValue> _value2;

    void SetActive(bool shown, const KXItemData::AdditionalValue* first,
                   const KXItemData::AdditionalValue* second);
    void Set(const KXItemData::AdditionalValue* modifier);
    void Set(const KXItemData::AdditionalValue* first, const KXItemData::AdditionalValue* second);
    void ShowHover(engine::GameObject* clicked) override;

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

class AdditionalValuesPanel : public engine::Component {
public:
    using Values = std::vector<KXItemData::AdditionalValue>;
    static constexpr size_t ICONS_COUNT = 16;

    AdditionalValuesPanel() = default;
    AdditionalValuesPanel(const AdditionalValuesPanel&) = default;

    engine::Ref<engine::ui::UITable> _buff_table;
    engine::Ref<AdditionalValueItem> _buff_effectOptic;
    engine::Ref<AdditionalValueItem> _buff_effectNoOptic;
    // Fire .. Stunning, in the order of the impact kinds.
    std::array<engine::Ref<AdditionalValueItem>, 7> _buff_impacts;
    std::array<engine::Ref<AdditionalValueItem>, 7> _antiImpacts;

    // The sixteen icons in field order.
    std::vector<AdditionalValueItem*> Icons() const;

    void HideAll();
    void Fill(const KXItemData::AdditionalValues* values);
    void FillCSM(const CharacterSummary::CharacterSummaryManager* summary);

    // The first modifier of the kind (of item modifiers or summary values).
    template <class List>
    static const KXItemData::AdditionalValue* FindImpact(const List& list, ImpactType kind) {
        for (const auto& v : list)
            if (v.ImpactType() == kind)
                return &v;
        return nullptr;
    }
    static const KXItemData::AdditionalValue* FindImpactDamage(const Values& list, ImpactType kind);
    static const KXItemData::AdditionalValue* FindImpactTime(const Values& list, ImpactType kind);

protected:
    void OnCloned(const engine::CloneMap& map) override;

private:
    void Reposition();
};

}  // namespace GameUI
