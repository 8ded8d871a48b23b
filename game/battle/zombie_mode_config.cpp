/*
 * Turns the zombie part of a room's game parameters into a fixed set of numbers. Read is the entry
 * that tolerates a room without that part; the constructor expects it, reads the two kinds of
 * zombie through ZombieSetting::FromHashtable and the round's scalars through Number.
 */
#include "game/battle/zombie_mode_config.h"

#include "engine/core/log.h"

namespace rt = engine::realtime;

namespace {

// An absent key gives zero of the type asked for, so a caller cannot tell it from a zero that was
// sent.
template <class T>
T Number(const rt::Table& table, uint8_t key) {
    const rt::Value* v = table.Find(key);
    return v ? v->ToNumber<T>() : T{};
}

// Hands back a reference and no copy, so the table passed in must outlive its use.
const rt::Table& TableAt(const rt::Table& table, uint8_t key) {
    return table.At(key).As<rt::Table>();
}

}  // namespace

ZombieSetting ZombieSetting::FromHashtable(const rt::Table& table) {
    ZombieSetting s;
    s.Health = Number<int32_t>(table, 70);
    s.Damage = Number<int32_t>(table, 71);
    s.Range = Number<int32_t>(table, 72);
    s.Angle = Number<int32_t>(table, 73);
    s.Rapidity = Number<int32_t>(table, 74);
    s.SpeedMultiplier = Number<float>(table, 75);
    s.JumpHeight = Number<float>(table, 76);
    s.Stunning = Number<int32_t>(table, 77);
    s.ShotForceMultiplier = Number<float>(table, 78);
    return s;
}

ZombieModeConfig::ZombieModeConfig(const rt::Table& gameParameters) {
    const rt::Table& config = TableAt(gameParameters, kGameParameterKey);
    if (const rt::Value* kinds = config.Find(uint8_t{68})) {
        const rt::Table& byKind = kinds->As<rt::Table>();
        // The kinds are told apart by their key: 1 is the regular zombie, 2 the boss. A kind that
        // is absent keeps the zeros of its member.
        if (const rt::Table* regular = byKind.GetIf<rt::Table>(uint8_t{1}))
            _zombieSetting = ::ZombieSetting::FromHashtable(*regular);
        if (const rt::Table* boss = byKind.GetIf<rt::Table>(uint8_t{2}))
            _bossSetting = ::ZombieSetting::FromHashtable(*boss);
    }
    _minPlayers = Number<int32_t>(config, 85);
    _waitPlayers = Number<int32_t>(config, 87);
    _waitInfection = Number<int32_t>(config, 86);
    _rageTime = Number<float>(config, 90);
    _rageSpeedMultiplier = Number<float>(config, 91);
    _rageTimeout = Number<int32_t>(config, 92);
    _jumpTimeout = Number<int32_t>(config, 93);
    // Kept by value, so ShotForceTable stays valid after the game parameters are gone. An absent
    // key leaves the optional empty, which ShotForceTable reports as null.
    if (const rt::Value* forces = config.Find(uint8_t{79}))
        _shotForces = forces->As<rt::Table>();
    engine::Log::Info(
        "Zombie Config SUCCESS: minPlayers = {0} waitPlayers = {1} waitInfection = {2}",
        _minPlayers, _waitPlayers, _waitInfection);
}

std::shared_ptr<const ZombieModeConfig> ZombieModeConfig::Read(const rt::Table& gameParameters) {
    // Checked before construction because the constructor goes straight to this key without
    // looking whether it is there.
    if (!gameParameters.Contains(kGameParameterKey))
        return nullptr;
    return std::make_shared<const ZombieModeConfig>(gameParameters);
}
