#pragma once
// How a dropped weapon's model lies on the ground, per weapon system name:
// a rotation and an offset from the ground point, read once from the text
// resource "WeaponConfig/config" ({"data": [{"name", "QuatX".."QuatW",
// "PosX".."PosZ"}, ...]}). The first entry of a name wins; names compare
// exactly. Without a readable configuration every name gets the identity
// rotation and no offset.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace engine {
class Transform;
}

struct OrientationData {
    std::string name;
    float QuatX = 0, QuatY = 0, QuatZ = 0, QuatW = 0;
    float PosX = 0, PosY = 0, PosZ = 0;

    OrientationData() = default;
    OrientationData(std::string name, const glm::vec3& position, const glm::quat& rotation);
    // As stored, not normalised.
    glm::quat CreateOrientation() const { return glm::quat(QuatW, QuatX, QuatY, QuatZ); }
    glm::vec3 CreatePosition() const { return {PosX, PosY, PosZ}; }
};

struct WeaponConfigData {
    std::vector<OrientationData> data;

    WeaponConfigData() = default;
    // The authoring form: one entry per posed object (name, world pose).
    explicit WeaponConfigData(const std::vector<engine::Transform*>& transforms);
    // Throws engine::json::Error for a text that is not the format above.
    static WeaponConfigData FromJson(std::string_view text, std::string_view source);

    // A null name matches nothing.
    glm::quat GetOrientation(std::optional<std::string_view> name) const;
    glm::vec3 GetPosition(std::optional<std::string_view> name) const;

private:
    const OrientationData* Find(std::optional<std::string_view> name) const;
};

class WeaponTransformConfiguration {
public:
    static constexpr std::string_view resourcesPathToConfig = "WeaponConfig/";
    static glm::quat GetWeaponDropOrientation(std::optional<std::string_view> weaponSystemName);
    static glm::vec3 GetWeaponDropPositionOffset(std::optional<std::string_view> weaponSystemName);
    // Loaded on first use and kept for the process.
    static const WeaponConfigData& Data();
};
