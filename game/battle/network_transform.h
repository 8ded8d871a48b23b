#pragma once
// The wire form of a soldier's transform and the position table used by
// shots, flags, control points and drops. For players the speed slot
// carries angles: pitch, yaw, and the ground height under a flag bearer in
// the air; a received record's rotation is (0, the value under key 7, 0).
//
// Transform table, byte keys: 1 X, 2 Y, 3 Z, 4 pitch, 5 yaw, 6 ground height
// (with the height flag only), 7 rotation about the vertical axis (read
// only), 8 time stamp (int64, network ms). Position table: {1 x, 2 y, 3 z}.

#include <cstdint>
#include <optional>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/realtime/value.h"

namespace engine {
class Transform;
}

struct NetworkTransform {
    glm::vec3 position{0};
    glm::vec3 speed{0};
    glm::vec3 rotation{0};
    int64_t timeStamp = 0;

    // Writes the transform table; the height entry only with sendHeight.
    engine::realtime::Table ToHashtable(bool sendHeight) const;
    void WriteTo(engine::realtime::Table& table, bool sendHeight) const;
    // None for a position that is missing, not a 32-bit float or not finite,
    // an optional angle that is present but not a finite 32-bit float, or a
    // stamp that is not a 64-bit integer.
    static std::optional<NetworkTransform> FromHashtable(const engine::realtime::Table& table);

    static engine::realtime::Table Vector3ToHashtable(const glm::vec3& v);
    static std::optional<glm::vec3> HashtableToVector3(const engine::realtime::Table& table);

    // The one shared record, filled and returned: callers copy it to keep it.
    static NetworkTransform& FromTransform(const engine::Transform& transform);
    // Position, and the quaternion's Euler angles in the speed slot; the
    // shared record's rotation stays as it was.
    static NetworkTransform& FromTransform(const engine::Transform& transform,
                                           const glm::quat& rotation);
    static NetworkTransform FromPoint(const glm::vec3& position, const glm::vec3& angle,
                                      const glm::vec3& speed);

    // Sets the transform's world position and local Euler angles.
    void Update(engine::Transform& transform) const;
    bool IsDifferent(const engine::Transform& transform, float accuracy) const;

    bool operator==(const NetworkTransform&) const = default;
};
