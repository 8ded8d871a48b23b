#pragma once
// The scene objects of "Training_camp" above its map: the director and the
// roster, a dummy on every object under the map's "Targets" with its box as
// its aim point, and the spawn point.

#include <glm/vec3.hpp>

class BattleTutorialScene {
public:
    static constexpr const char* kTargetsPath = "Training_camp/Targets";

    // After the map's objects are built.
    static void Build(const glm::vec3& spawnPosition);
};
