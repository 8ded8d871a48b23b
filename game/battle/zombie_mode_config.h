#pragma once
// The zombie mode's settings from a room's game parameters (key 69): the
// regular zombie's and the boss's figures, the round's waits and the rage
// and jump cooldowns. There are no built-in values: an absent scalar reads
// as 0, and the configuration exists only when the parameters hold key 69.

#include <cstdint>
#include <memory>
#include <optional>

#include "engine/realtime/value.h"

struct ZombieSetting {
    int32_t Health = 0;
    int32_t Damage = 0;
    int32_t Range = 0;
    int32_t Angle = 0;
    int32_t Rapidity = 0;
    float SpeedMultiplier = 0;
    float JumpHeight = 0;
    int32_t Stunning = 0;  // ms
    float ShotForceMultiplier = 0;

    // Throws engine::realtime::ValueError for a value that is no number.
    static ZombieSetting FromHashtable(const engine::realtime::Table& table);
};

class ZombieModeConfig {
public:
    static constexpr uint8_t kGameParameterKey = 69;

    // Reads key 69 of the game parameters; throws for a malformed table.
    explicit ZombieModeConfig(const engine::realtime::Table& gameParameters);
    // None when the parameters have no key 69.
    static std::shared_ptr<const ZombieModeConfig> Read(
        const engine::realtime::Table& gameParameters);

    const ::ZombieSetting& ZombieSetting() const { return _zombieSetting; }
    const ::ZombieSetting& BossSetting() const { return _bossSetting; }
    int32_t MinPlayers() const { return _minPlayers; }
    int32_t WaitInfection() const { return _waitInfection; }
    int32_t WaitPlayers() const { return _waitPlayers; }
    float RageTime() const { return _rageTime; }
    float RageSpeedMultiplier() const { return _rageSpeedMultiplier; }
    float RageTimeout() const { return static_cast<float>(_rageTimeout); }
    float JumpTimeout() const { return static_cast<float>(_jumpTimeout); }
    // The zombies' own shot forces (key 79, in the shot force settings' table
    // form); null when the room gives none.
    const engine::realtime::Table* ShotForceTable() const {
        return _shotForces ? &*_shotForces : nullptr;
    }

private:
    ::ZombieSetting _zombieSetting;
    ::ZombieSetting _bossSetting;
    int32_t _minPlayers = 0;
    int32_t _waitInfection = 0;
    int32_t _waitPlayers = 0;
    float _rageTime = 0;
    float _rageSpeedMultiplier = 0;
    int32_t _rageTimeout = 0;
    int32_t _jumpTimeout = 0;
    std::optional<engine::realtime::Table> _shotForces;
};
