#pragma once
// Characteristic modifiers: a value of one value type, in points or percent,
// optionally bound to a weapon type, a weapon or an impact kind. A catalogue
// item or item set carries its modifiers as a JSON array written as text
// ("val"), in the current form [{"vt":1,"t":1,"v":25}, ...] or an older form
// with text values and a "type" family, which is converted first.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "game/foundation/impact_type.h"
#include "game/foundation/weapon_type.h"

std::string_view ImpactTypeName(ImpactType type);

namespace KXItemData {

enum class EstimateType : int32_t { Point = 1, Percent = 2 };

#define KX_VALUE_TYPES(X)      \
    X(None, 0)                 \
    X(CharacterHealth, 1)      \
    X(CharacterArmor, 2)       \
    X(CharacterSpeed, 3)       \
    X(CharacterJump, 4)        \
    X(CharacterDefense, 5)     \
    X(WeaponDamageAll, 20)     \
    X(WeaponDamageShort, 21)   \
    X(WeaponDamageMedium, 22)  \
    X(WeaponDamageLong, 23)    \
    X(WeaponSpreadAll, 24)     \
    X(WeaponSpreadRun, 25)     \
    X(WeaponSpreadMax, 26)     \
    X(WeaponSpreadMin, 27)     \
    X(WeaponRangeMedium, 28)   \
    X(WeaponRapidity, 29)      \
    X(WeaponAutoShotDelay, 30) \
    X(WeaponOptic, 31)         \
    X(WeaponShake, 32)         \
    X(WeaponAmmoTotal, 33)     \
    X(WeaponAmmo, 34)          \
    X(ImpactTime, 50)          \
    X(ImpactDamage, 51)        \
    X(AntiImpactTime, 60)      \
    X(AntiImpactDamage, 61)    \
    X(EffectLaser, 70)         \
    X(EffectAntiradar, 71)     \
    X(EffectFlashlight, 72)    \
    X(WeaponNoOptic, 255)

enum class ValueType : uint8_t {
#define KX_VALUE_TYPE_MEMBER(name, value) name = value,
    KX_VALUE_TYPES(KX_VALUE_TYPE_MEMBER)
#undef KX_VALUE_TYPE_MEMBER
};
// The member name; the number for a value without one.
std::string ValueTypeName(ValueType type);
std::string EstimateTypeName(EstimateType type);

// One entry of the current form; every member a 32-bit integer.
struct JSON_AdditionalValue {
    int32_t vt = 0;
    int32_t v = 0;
    int32_t t = 0;
    int32_t wt = 0;
    int32_t wid = 0;
    int32_t it = 0;
};
struct JSON_AdditionalValues {
    std::vector<JSON_AdditionalValue> items;
};

class AdditionalValue {
public:
    AdditionalValue() = default;
    explicit AdditionalValue(const JSON_AdditionalValue& entry);
    // Through the virtual properties, so a copy of a derived record takes
    // its overridden values.
    AdditionalValue(const AdditionalValue& other);
    AdditionalValue& operator=(const AdditionalValue& other) = default;
    AdditionalValue(KXItemData::EstimateType estimate, KXItemData::ValueType type, int32_t val);
    AdditionalValue(KXItemData::EstimateType estimate, KXItemData::ValueType type, int32_t val,
                    ::WeaponType weaponType);
    AdditionalValue(KXItemData::EstimateType estimate, KXItemData::ValueType type, int32_t val,
                    int32_t weaponId);
    AdditionalValue(KXItemData::EstimateType estimate, KXItemData::ValueType type, int32_t val,
                    ::ImpactType impactType);
    virtual ~AdditionalValue() = default;

    virtual bool Equals(const AdditionalValue* other) const;
    virtual int32_t GetHashCode() const;
    // "EstimateType={0}, ValueType={1}, WeaponType={2}, WeaponID={3}, ImpactType={4}, Value={5}"
    virtual std::string ToString() const;
    virtual KXItemData::EstimateType EstimateType() const { return _estimateType; }
    virtual KXItemData::ValueType ValueType() const { return _valueType; }
    virtual int32_t Value() const { return _val; }
    ::WeaponType WeaponType() const { return _weaponType; }
    int32_t WeaponId() const { return _weaponId; }
    ::ImpactType ImpactType() const { return _impactType; }

    // Same value type, weapon type, impact kind and weapon id.
    bool EqualsByTypes(const AdditionalValue* other) const;

private:
    KXItemData::EstimateType _estimateType = static_cast<KXItemData::EstimateType>(0);
    KXItemData::ValueType _valueType = KXItemData::ValueType::None;
    ::WeaponType _weaponType = ::WeaponType::NONE;
    int32_t _weaponId = 0;
    ::ImpactType _impactType = ::ImpactType::None;
    int32_t _val = 0;
};

class AdditionalValues {
public:
    AdditionalValues() = default;
    // Reads a "val" text; throws std::runtime_error with the reader's
    // message when the text cannot be read (the list is all or nothing).
    explicit AdditionalValues(std::string_view jsonStr);

    const std::vector<AdditionalValue>& List() const { return _list; }
    std::vector<AdditionalValue>& List() { return _list; }

    // The old form converted to the current one; the text itself when no
    // object needed converting. Throws on a text that is not in the old form.
    static std::string ConvertOldForm(std::string_view jsonStr);

private:
    std::vector<AdditionalValue> _list;
};

// Range tests on value types.
class ValueTypeHelper {
public:
    static bool IsInSpan(int32_t value, int32_t min, int32_t max) {
        return min <= value && value <= max;
    }
    static bool IsCharacterValueType(ValueType t) {
        return IsInSpan(static_cast<int32_t>(t), 1, 9);
    }
    static bool IsWeaponDamageValueType(ValueType t) {
        return IsInSpan(static_cast<int32_t>(t), 20, 23);
    }
    static bool IsImpactValueType(ValueType t) { return IsInSpan(static_cast<int32_t>(t), 50, 51); }
    static bool IsAntiImpactValueType(ValueType t) {
        return IsInSpan(static_cast<int32_t>(t), 60, 61);
    }
    static bool IsEffectValueType(ValueType t) { return IsInSpan(static_cast<int32_t>(t), 70, 72); }
};

}  // namespace KXItemData

enum class EnhancerValueType : uint8_t { Point = 1, Percent = 2 };
// A value an enhancer adds in battle; its type is one byte on the wire.
struct EnhancerValue {
    std::string Key;
    int32_t Value = 0;
    EnhancerValueType Type = EnhancerValueType::Point;
};

// The base of catalogue items and item sets: their modifiers, absent when
// the "val" text was unreadable.
class BaseItemWithAdditionalValues {
public:
    BaseItemWithAdditionalValues() = default;
    virtual ~BaseItemWithAdditionalValues() = default;

    const KXItemData::AdditionalValues* Values() const { return _values ? &*_values : nullptr; }
    KXItemData::AdditionalValues* Values() { return _values ? &*_values : nullptr; }

    virtual std::string GetName() const = 0;
    // Replaces the modifiers by those read from the text; throws when the
    // text cannot be read (the modifiers then stay as they were).
    virtual void ParseValuesFromJsonStr(std::string_view jsonStr);

protected:
    // Reads the text and reports a failure to the problem reporter with the
    // constructor's tag and `systemName`, leaving the modifiers absent.
    void ReadValues(std::string_view jsonStr, std::string_view constructorTag,
                    std::string_view systemName);
    // For item sets: a node with a "val" member is read; without one the
    // modifiers stay absent.
    void ReadValuesFromNode(const nlohmann::json& node);

    std::optional<KXItemData::AdditionalValues> _values;
};
