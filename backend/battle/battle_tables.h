#pragma once
// Readers of the tables players send inside a battle: transforms, shot
// records and their targets. Each reads with the protocol's exact value
// types and refuses the whole table on a wrong-typed or non-finite value.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/realtime/value.h"

namespace backend::battle {

// The account of a connect or an actor table: {241: user id above 0, 240:
// session key}; none when either is missing or of another type.
std::optional<std::pair<uint32_t, std::string>> ReadConnectData(
    const engine::realtime::Value* value);

struct TransformIn {
    glm::vec3 position{0};
    glm::vec3 speed{0};  // pitch, yaw, ground height
    float rot = 0;
    bool hasSpeedZ = false;
    bool hasRot = false;
    std::optional<int64_t> timeStamp;
    std::optional<uint8_t> lag;   // key 53, a byte on transforms
    std::optional<int16_t> ping;  // key 81, an int16 on transforms
};

struct ShotTargetIn {
    int32_t targetId = 0;
    int64_t itemTimeStamp = 0;
    uint8_t descriptor = 0;
    uint8_t Type() const { return descriptor & 7; }
    uint8_t Zone() const { return descriptor & 48; }
};

struct ShotIn {
    glm::vec3 origin{0};
    uint8_t direction[3] = {127, 127, 127};
    uint8_t weaponType = 0;
    int64_t timeStamp = 0;
    std::optional<int64_t> landingTimeStamp;
    glm::vec3 start{0};
    uint8_t launchMode = 0;  // SHOT 0, LAUNCH 1, BLOW 2, TURRET_SHOT 3, ...
    std::vector<ShotTargetIn> targets;
    std::vector<glm::vec3> trajectory;
    bool hasTrajectory = false;
};

inline constexpr uint8_t kLaunchShot = 0;
inline constexpr uint8_t kLaunchLaunch = 1;
inline constexpr uint8_t kLaunchBlow = 2;
inline constexpr uint8_t kLaunchTurretShot = 3;
inline constexpr uint8_t kLaunchTurretControl = 4;
// Placed mines and turrets: weapon types 101 to 108.
inline constexpr uint8_t kFirstPlacedType = 101;
inline constexpr uint8_t kLastPlacedType = 108;
inline constexpr uint8_t kTurretMachineGun = 102;
inline constexpr uint8_t kTurretTesla = 108;
inline constexpr uint8_t kTargetPlayer = 1;
inline constexpr uint8_t kTargetPlayerItem = 2;
// More targets or trajectory points than this refuse a shot.
inline constexpr size_t kMaxShotTargets = 32;
inline constexpr size_t kMaxTrajectoryPoints = 64;

std::optional<TransformIn> ReadTransform(const engine::realtime::Table& table, std::string* error);
std::optional<glm::vec3> ReadPoint(const engine::realtime::Value* value, bool componentsRequired,
                                   std::string* error);
std::optional<ShotIn> ReadShot(const engine::realtime::Table& table, std::string* error);
// Drops the player targets a record names more often than `pellets` times,
// and (for a weapon of several pellets) those past `pellets` in all; the
// count dropped.
size_t KeepOncePerPellet(ShotIn& shot, int32_t pellets);

// The transform table of a position and angles (as spawn events carry it).
engine::realtime::Table TransformTable(const glm::vec3& position, float pitch, float yaw);
engine::realtime::Table PointTable(const glm::vec3& point);

// The server's echo of a shot: the record as read, each target with the
// damage decided (health, energy), and the critical flag.
struct TargetDamage {
    int16_t health = 0;
    int16_t energy = 0;
};
engine::realtime::Table ShotEcho(const ShotIn& shot, const std::vector<TargetDamage>& damage,
                                 bool critical);

}  // namespace backend::battle
