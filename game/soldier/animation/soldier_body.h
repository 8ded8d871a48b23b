#pragma once
// The animated parts of a soldier built around the battle's character
// template: the body model with its clip player, footstep and voice
// sources, the ragdoll's bodies and joints over its skeleton (the hit
// boxes), the weapon containers in its right hand, the body animator and
// the clip synchroniser; and, for the local soldier, the first-person arms
// with their own weapon containers and the weapon animator.

#include <string_view>

namespace engine {
class GameObject;
class Transform;
}  // namespace engine
class WeaponAnimator;

class SoldierBody {
public:
    static constexpr std::string_view kBodyModel = "Animation/Models/Soldier";
    static constexpr std::string_view kArmsModel = "Animation/Models/FirstPersonArms";

    // Once per process: the state behaviour of the arms' change states and
    // the collision rules of the hit boxes.
    static void Install();
    // The body's bones, sources and clip player go directly under the root
    // (so "Bip01" is its child). False when the data has no body model.
    static bool AssembleBody(engine::GameObject& root, bool local);
    // The arms under the first-person camera; null without the arms model.
    static WeaponAnimator* AssembleArms(engine::GameObject& eyes);
    // The bone of that name at or below `root`, depth first; null for none.
    static engine::Transform* FindBone(engine::Transform* root, std::string_view name);
};
