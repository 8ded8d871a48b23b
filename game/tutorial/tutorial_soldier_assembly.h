#pragma once
// The tutorial soldier: the universal template "Fighter_me_tutorial" of the
// pool's Tutorials group (first-person camera, controller, look, motor and
// firing controller) merged into a copy of the battle's character template,
// then wired, armed and spawned as the tutorial's one player. The templates
// and the member tables the merge reads are registered at set-up.

#include <string_view>

#include <glm/vec3.hpp>

namespace engine {
class GameObject;
}

class TutorialCombatPlayer;

class TutorialSoldierAssembly {
public:
    static constexpr std::string_view kUniversalTemplate = "Fighter_me_tutorial";
    static constexpr float kEyeHeight = 6.5f;

    // The templates under the Tutorials group and the member tables; once
    // at the program's set-up.
    static void Register();

    // Builds, wires, arms and spawns the player at `spawn`, the tutorial's
    // shakes and grenade set; null (with a logged error) without templates
    // or a roster.
    static TutorialCombatPlayer* Assemble(const glm::vec3& spawn);
};
