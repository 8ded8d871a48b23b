/*
 * Holds the push force of each weapon type and one multiplier for targets in the air, read from a
 * realtime table and written back under the same two keys.
 */
#include "game/weapons/shooting/shot_force_settings.h"

#include <algorithm>

#include "engine/core/log.h"

namespace rt = engine::realtime;

ShotForceSettings::ShotForceSettings(const rt::Table* table) {
    if (table) {
        FromHashtable(*table);
    } else {
        engine::Log::Info("OLD ShotForce Settings");
        airMultiplier = 0.1f;
    }
}

// Reads everything into locals first, so a key that is not a byte throws before the current forces
// or multiplier change.
void ShotForceSettings::FromHashtable(const rt::Table& table) {
    std::vector<std::pair<WeaponType, float>> read;
    for (const rt::TableEntry& e : table.Get<rt::Table>(kForces)) {
        if (!e.key.IsByte())
            throw rt::ValueError("a shot force's weapon type is not a byte");
        const auto type = static_cast<WeaponType>(e.key.AsByte());
        const float force = e.value.As<float>();
        auto it =
            std::find_if(read.begin(), read.end(), [&](const auto& f) { return f.first == type; });
        // A repeated type keeps its place and takes the later force.
        if (it != read.end())
            it->second = force;
        else
            read.emplace_back(type, force);
    }
    const float air = table.Get<float>(kAirMultiplier);
    forces = std::move(read);
    airMultiplier = air;
}

rt::Table ShotForceSettings::ToHashtable() const {
    rt::Table byType;
    for (const auto& [type, force] : forces)
        byType.Set(static_cast<uint8_t>(type), force);
    return rt::Table{{kForces, std::move(byType)}, {kAirMultiplier, airMultiplier}};
}

// With a force of 20 and a multiplier of 0.1, the result is 20 on the ground and 2 in the air. An
// unlisted type logs an error and gives 0.
float ShotForceSettings::GetShotForce(WeaponType type, bool isInAir) const {
    for (const auto& [t, force] : forces)
        if (t == type)
            return isInAir ? force * airMultiplier : force;
    engine::Log::Error("No Shot Force for WeaponType:{0}", WeaponTypeName(type));
    return 0;
}
