#pragma once
// Abilities: permanent perks bought one level at a time. One record per
// level of each ability, from the base lists ("abil"); the player's owned
// level of each from the base data ("abi").

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/foundation/shop_cost.h"
#include "game/profile/additional_values.h"

namespace engine {
class Texture;
}

namespace GameLogic::JSON {

// One level of the catalogue.
struct JSON_AbilityBase {
    uint32_t i = 0;
    int16_t l = 0;
    std::string v;
    int16_t ord = 0;
    int16_t nlvl = 0;
    int16_t ena = 0;
    ShopCost sc;
};

// One owned level of the base data.
struct JSON_BaseDataAbility {
    int32_t i = 0;
    int32_t l = 0;
};

}  // namespace GameLogic::JSON

namespace GameLogic::Ability {

#define ABILITY_VALUE_TYPES(X)              \
    X(None, 0, "")                          \
    X(CharacterDefense, 1, "cdef")          \
    X(CharacterHealth, 2, "cheal")          \
    X(CharacterSpeed, 3, "cspd")            \
    X(CharacterDescentDamage, 4, "cdecdam") \
    X(WeaponRapidity, 5, "wrap")            \
    X(WeaponCrit, 6, "wcrit")               \
    X(WeaponAmmo, 7, "wam")                 \
    X(WeaponMinimalDamage, 8, "wmdam")      \
    X(WeaponMaximalDamage, 9, "wmxdam")     \
    X(WeaponAccuracy, 10, "wacc")           \
    X(WeaponHeadCrit, 11, "whcrit")         \
    X(WeaponAngle, 12, "wang")              \
    X(WeaponReload, 13, "wrel")             \
    X(CharacterKamikaze, 14, "cboom")       \
    X(CharacterMedication, 15, "cmed")      \
    X(ZombieDamage, 16, "zzdam")            \
    X(ZombieHealth, 17, "zzheal")           \
    X(ZombieDescentDamage, 18, "zzdecdam")  \
    X(ZMDamage, 19, "zhdam")                \
    X(ZMDescentDamage, 20, "zhdecdam")

enum class ValueType : uint8_t {
#define ABILITY_VALUE_TYPE_MEMBER(name, value, key) name = value,
    ABILITY_VALUE_TYPES(ABILITY_VALUE_TYPE_MEMBER)
#undef ABILITY_VALUE_TYPE_MEMBER
};
// The catalogue key, matched exactly; None for any other key.
ValueType ValueTypeFromKey(std::string_view key);

class AbilityValue {
public:
    AbilityValue(KXItemData::EstimateType estimate, int32_t val, ValueType type)
        : _estimateType(estimate), _val(val), _valueType(type) {}
    KXItemData::EstimateType EstimateType() const { return _estimateType; }
    int32_t Value() const { return _val; }
    GameLogic::Ability::ValueType ValueType() const { return _valueType; }

private:
    KXItemData::EstimateType _estimateType;
    int32_t _val;
    GameLogic::Ability::ValueType _valueType;
};

class AbilityValues {
public:
    AbilityValues() = default;
    // Reads a level's "v" text: a JSON array of objects, each with "t" (the
    // estimate type) and one value member, both written as texts. An
    // unreadable text is logged and what was read before is kept; an
    // element without "t" or without a value throws.
    explicit AbilityValues(std::string_view text);
    const std::vector<AbilityValue>& ValuesList() const { return _values; }

private:
    std::vector<AbilityValue> _values;
};

// One level of one ability.
class Ability {
public:
    explicit Ability(const GameLogic::JSON::JSON_AbilityBase& record);

    uint32_t AbilityID() const { return _abilityID; }
    bool Enabled() const { return _enabled; }
    int16_t Level() const { return _level; }
    const std::string& Name() const { return _name; }
    const std::string& Description() const { return _desc; }
    const std::string& IcoFileName() const { return _icoFileName; }
    // Loaded on first use; no fallback.
    std::shared_ptr<const engine::Texture> Ico();
    void UnloadIco();
    const ShopCost& Cost() const { return _cost; }
    bool IsBuyed() const { return _isBuyed; }
    void SetIsBuyed(bool value) { _isBuyed = value; }
    const AbilityValues& Values() const { return _values; }
    int32_t Order() const { return _order; }
    int32_t NeedLvl() const { return _needLvl; }

    // The next level of the same ability, for shown records up to level 4.
    std::shared_ptr<Ability> NextLevel;

private:
    uint32_t _abilityID = 0;
    bool _enabled = false;
    int16_t _level = 0;
    std::string _name;
    std::string _desc;
    std::string _icoFileName;
    std::shared_ptr<const engine::Texture> _ico;
    ShopCost _cost;
    bool _isBuyed = false;
    AbilityValues _values;
    int32_t _order = 9999;
    int32_t _needLvl = 0;
};

}  // namespace GameLogic::Ability
