#pragma once
// What an effect reads of a shot. The shooting and battle code fill it from
// their own shot records; the effects keep nothing of it.

#include <cstdint>

#include <glm/vec3.hpp>

#include "game/foundation/launch_modes.h"
#include "game/foundation/weapon_type.h"

namespace engine {
class Transform;
}

struct EffectShot {
    // The hit point of a hitscan shot, the explosion point of a launched one.
    glm::vec3 Origin{0};
    glm::vec3 Direction{0};
    WeaponType Type = WeaponType::NONE;
    LaunchModes LaunchMode = LaunchModes::SHOT;
    int64_t TimeStamp = 0;  // identity of a launched item
    bool HasTargets = false;
    bool HasPlayerTargets = false;
    bool HasOrigin = true;
    bool HasDirection = true;

    // The first target, when the shot has targets.
    static constexpr int32_t kTargetGates = 4;
    static constexpr int32_t kTargetIdAttached = 1337;
    engine::Transform* TargetNode = nullptr;
    int32_t TargetType = 0;
    int32_t TargetId = 0;
};
