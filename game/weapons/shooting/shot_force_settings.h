#pragma once
// How hard a hit pushes the soldier hit, per weapon type, and how much of
// the push remains while he is in the air. Table form: key 94 a table from
// weapon type (byte) to force (float), key 92 the air multiplier (float).

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/realtime/value.h"
#include "game/foundation/weapon_type.h"

class ShotForceSettings {
public:
    static constexpr uint8_t kForces = 94, kAirMultiplier = 92;

    ShotForceSettings() = default;
    // Without a table: "OLD ShotForce Settings" is logged and the air
    // multiplier is 0.1. A table is read by FromHashtable.
    explicit ShotForceSettings(const engine::realtime::Table* table);

    // Throws engine::realtime::ValueError unless both keys hold values of
    // their kinds; a failed read leaves the settings unchanged.
    void FromHashtable(const engine::realtime::Table& table);
    engine::realtime::Table ToHashtable() const;
    float AirMultiplier() const { return airMultiplier; }
    void SetAirMultiplier(float v) { airMultiplier = v; }
    // 0 with an error for a type without a force.
    float GetShotForce(WeaponType type, bool isInAir) const;
    std::unique_ptr<ShotForceSettings> Clone() const {
        return std::make_unique<ShotForceSettings>(*this);
    }

private:
    // In the table's own order; a later entry of a type replaces the earlier.
    std::vector<std::pair<WeaponType, float>> forces;
    float airMultiplier = 0;
};
