#pragma once
// The record of one shot and its wire table. The client's hit computations
// fill one and hand it to BattleNetworkManager::SendShot; the server's echo
// of every player's shot (with the damage it decided) and the placed items
// of a snapshot come back in the same table form and are read back into a
// Shot by the roster. Lives with the battle session because the session
// sends and applies it; the weapons build it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/physics/physics.h"
#include "engine/realtime/value.h"
#include "game/foundation/launch_modes.h"
#include "game/foundation/weapon_type.h"

enum class ShotTargetType : uint8_t {
    NONE = 0,
    PLAYER = 1,
    PLAYER_ITEM = 2,
    BOT = 3,
    GATES = 4,
    WALLS = 5
};
enum class PlayerHitZone : uint8_t { BASE = 0, ENGINE = 16, CABIN = 32 };
enum class DirectTarget : uint8_t { NONE = 0, DIRECT = 8 };

class ShotTarget {
public:
    // Fixed target ids: the battle tutorial's target, and a door or wall.
    static constexpr int32_t kTutorialTarget = 1337;
    static constexpr int32_t kSurfaceTarget = 1338;

    int32_t TargetID = 0;
    // An item's identity (its launch time stamp); -1 for soldiers and
    // monsters, 0 when never set.
    int64_t ItemTimeStamp = 0;
    // Decided by the server; only an incoming table fills them.
    int32_t HealthDamage = 0;
    int32_t EnergyDamage = 0;
    // Local only: what was hit.
    engine::Ref<engine::Transform> TargetTransform;
    ShotTargetType TargetType = ShotTargetType::NONE;
    DirectTarget direct = DirectTarget::NONE;
    PlayerHitZone HitZone = PlayerHitZone::BASE;

    // Type in bits 0-2, direct in bit 3, zone in bits 4-5.
    uint8_t TargetTypeDescriptor() const;
    void SetTargetTypeDescriptor(uint8_t descriptor);
    bool Direct() const { return direct == DirectTarget::DIRECT; }
    void SetDirect(bool on) { direct = on ? DirectTarget::DIRECT : DirectTarget::NONE; }
};

class Shot {
public:
    Shot(const glm::vec3& origin, const glm::vec3& direction, uint8_t weaponType);

    void Launch(const glm::vec3& startOrigin, const glm::vec3& startDirection,
                int64_t launchTimeStamp, int64_t landingTimeStamp);
    void addPoint(const glm::vec3& point);
    void AddTarget(const ShotTarget& target);
    // The first target; none without targets.
    const ShotTarget* GetTarget() const;
    ShotTarget* GetTarget();
    // Absent until the first target is added.
    const std::optional<std::vector<ShotTarget>>& GetTargets() const { return _targets; }
    std::optional<std::vector<ShotTarget>>& GetTargets() { return _targets; }
    void ClearTargets();

    bool HasOrigin() const { return _hasOrigin; }
    bool HasDirection() const { return _hasDirection; }
    bool HasPlayerTargets() const { return _hasPlayerTargets; }
    bool HasTargets() const { return _targets && !_targets->empty(); }
    int64_t LandingTimeStamp() const { return _landingTimeStamp; }
    const glm::vec3& Origin() const { return _origin; }
    const glm::vec3& Direction() const { return _direction; }
    const glm::vec3& StartOrigin() const { return _startOrigin; }
    const glm::vec3& StartDirection() const { return _startDirection; }
    WeaponType GetWeaponType() const { return static_cast<WeaponType>(_weaponType); }
    uint8_t WeaponTypeByte() const { return _weaponType; }

    bool Crit() const { return _crit; }
    void SetCrit(bool on) { _crit = on; }
    int64_t TimeStamp() const { return _timeStamp; }
    void SetTimeStamp(int64_t ms) { _timeStamp = ms; }
    // Absent until the first point is added.
    const std::optional<std::vector<glm::vec3>>& Trajectory() const { return _trajectory; }
    void SetTrajectory(std::optional<std::vector<glm::vec3>> points) {
        _trajectory = std::move(points);
    }
    LaunchModes LaunchMode() const { return _launchMode; }
    void SetLaunchMode(LaunchModes mode) { _launchMode = mode; }

    // The outgoing table: damage, crit and transforms stay local; door and
    // wall targets are left out.
    engine::realtime::Table ToHashtable() const;
    // None for a table lacking a required key or holding a value of another
    // kind, a coordinate not finite or beyond any map, or more points or
    // targets than a shot makes.
    static std::optional<Shot> FromHashtable(const engine::realtime::Table& table);
    static constexpr size_t kMaxTrajectoryPoints = 256;
    static constexpr size_t kMaxTargets = 64;
    static constexpr float kMaxCoordinate = 1.0e6f;

    // The byte of each direction component on the wire.
    static uint8_t QuantiseComponent(float c);
    static float DequantiseComponent(uint8_t b);

private:
    glm::vec3 _origin{0};
    glm::vec3 _direction{0};
    std::optional<std::vector<glm::vec3>> _trajectory;
    int64_t _timeStamp = 0;
    int64_t _landingTimeStamp = -1;
    glm::vec3 _startOrigin{0};
    glm::vec3 _startDirection{0};
    uint8_t _weaponType = 0;
    LaunchModes _launchMode = LaunchModes::SHOT;
    std::optional<std::vector<ShotTarget>> _targets;
    bool _crit = false;
    bool _hasOrigin = false;
    bool _hasDirection = false;
    bool _hasPlayerTargets = false;
};

// What the firing controller hands to a weapon family's hit computation.
struct WeaponShotData {
    WeaponShotData(const engine::Ray& aim, engine::Transform* weapon)
        : ray(aim), weaponTransform(weapon) {}
    engine::Ray ray;
    // The weapon model's muzzle, or the soldier's own transform.
    engine::Ref<engine::Transform> weaponTransform;
    float rx = 0;
    float ry = 0;
};
