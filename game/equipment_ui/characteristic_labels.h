#pragma once
// The characteristic labels of the info panels: a value in the value colour
// with an optional bracketed change (green for a gain, red for a loss), in
// the label's inline markup. The fire-rate and range labels add the unit
// text, the ammunition label shows magazine over reserve, and the wear
// labels name the wear kinds and value type they belong to.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "game/foundation/weapon_type.h"
#include "game/profile/additional_values.h"
#include "game/profile/kx_item.h"

namespace engine::ui {
class UILabel;
}

namespace GameUI::Additional {

class CharacteristicLabel : public engine::Component {
public:
    CharacteristicLabel() = default;
    CharacteristicLabel(const CharacteristicLabel&) = default;

    engine::Ref<engine::ui::UILabel> _label;
    bool _usePercents = false;

    engine::ui::UILabel* Label() const { return _label.Get(); }

    // [SECTION] Virtual operations, in slot order.
    // With a modifier, its value and no change; without one nothing.
    virtual void Fill(const KXItemData::AdditionalValue* modifier);
    virtual void Fill(float value, float change);
    virtual void SetActiveState(bool shown);

    // The text of a plain label.
    static std::string Format(float value, float change, bool percents);
    // The text of a label with a unit after the value.
    static std::string FormatWithUnit(float value, float change, bool percents,
                                      const std::string& unit);

protected:
    void SetText(const std::string& text);
    void OnCloned(const engine::CloneMap& map) override;
};

class AmmoCharacteristicLabel : public CharacteristicLabel {
public:
    AmmoCharacteristicLabel() = default;
    AmmoCharacteristicLabel(const AmmoCharacteristicLabel&) = default;

    using CharacteristicLabel::Fill;
    void Fill(int32_t ammo, int32_t ammoDiff, int32_t ammoTotal, int32_t ammoTotalDiff);
    static std::string Format(int32_t ammo, int32_t ammoDiff, int32_t ammoTotal,
                              int32_t ammoTotalDiff);
};

// A label whose value is followed by the translation of a unit term.
class UnitCharacteristicLabel : public CharacteristicLabel {
public:
    UnitCharacteristicLabel() = default;
    UnitCharacteristicLabel(const UnitCharacteristicLabel&) = default;

    using CharacteristicLabel::Fill;
    void Fill(float value, float change) override;

protected:
    virtual const char* UnitTerm() const = 0;
};

class FirerateCharacteristicLabel final : public UnitCharacteristicLabel {
public:
    static constexpr const char* UNIT_TERM = "Weapon/firerateValue";

protected:
    const char* UnitTerm() const override { return UNIT_TERM; }
};

class RangeCharacteristicLabel final : public UnitCharacteristicLabel {
public:
    static constexpr const char* UNIT_TERM = "Weapon/rangeValue";

protected:
    const char* UnitTerm() const override { return UNIT_TERM; }
};

class AdditionalWearCharacteristicLabel : public CharacteristicLabel {
public:
    AdditionalWearCharacteristicLabel() = default;
    AdditionalWearCharacteristicLabel(const AdditionalWearCharacteristicLabel&) = default;

    std::vector<KXWearType> _wearTypes;
    KXItemData::ValueType _valueType = KXItemData::ValueType::None;

    KXItemData::ValueType ValueType() const { return _valueType; }
    bool IsSuitFor(KXWearType wearType) const;
};

// One defence label per weapon slot 1, 2, 3.
class WearWeaponsDefenceCharacteristicsPanel final : public AdditionalWearCharacteristicLabel {
public:
    WearWeaponsDefenceCharacteristicsPanel() = default;
    WearWeaponsDefenceCharacteristicsPanel(const WearWeaponsDefenceCharacteristicsPanel&) = default;

    engine::Ref<CharacteristicLabel> _mainDefenceLabel;
    engine::Ref<CharacteristicLabel> _specDefenceLabel;
    engine::Ref<CharacteristicLabel> _sidearmDefenceLabel;

    // Logs "Have no label for wpn slot {0}" for a slot other than 1-3.
    CharacteristicLabel* GetLabelByWpnSlot(int32_t slot) const;
    CharacteristicLabel* GetLabelByWpnSlot(::WeaponType type) const;
    void Fill(int32_t wpnSlot, float value, float change);
    void Fill(::WeaponType type, float value, float change);
    void Fill(const KXItemData::AdditionalValue* modifier) override;
    // The second number read as a weapon slot.
    void Fill(float value, float slot) override;

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

}  // namespace GameUI::Additional
