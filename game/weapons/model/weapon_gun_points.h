#pragma once
// Where a weapon model's shots leave it: the gun point named by a
// WeaponTarget, the "Target" under the model's first child, or, for a
// two-barrel weapon, the "Target" of each of the soldier's containers named
// after the weapon with "L" and "R".

#include <string_view>

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace WeaponGunPoints {

// The first weapon container (inactive ones too) below the soldier whose
// object is named `weaponName`; null without one.
engine::Transform* GetWeaponTransformByName(engine::Transform* playerTransform,
                                            std::string_view weaponName);

// Finds the gun points of the model `mgun`, in place: nothing for a model
// that is missing or has no children.
void WorkOnMgun(engine::GameObject* player, std::string_view weaponName, engine::Transform*& mgun,
                engine::Transform*& GunPointL, engine::Transform*& GunPointR);

}  // namespace WeaponGunPoints
