/*
 * Resolves where a weapon model's shots start by trying three sources in turn and stopping at the
 * first that fits. WorkOnMgun rewrites the pointers it is given and needs the soldier just for the
 * last source, whose containers it finds through GetWeaponTransformByName.
 */
#include "game/weapons/model/weapon_gun_points.h"

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "game/soldier/weapon_views/weapon_view_controller.h"
#include "game/weapons/model/combat_enhancer.h"

namespace WeaponGunPoints {

engine::Transform* GetWeaponTransformByName(engine::Transform* playerTransform,
                                            std::string_view weaponName) {
    if (!playerTransform)
        return nullptr;
    for (WeaponLook* look :
         playerTransform->gameObject()->GetComponentsInChildren<WeaponLook>(true))
        if (look->gameObject()->name() == weaponName)
            return look->transform();
    return nullptr;
}

void WorkOnMgun(engine::GameObject* player, std::string_view weaponName, engine::Transform*& mgun,
                engine::Transform*& GunPointL, engine::Transform*& GunPointR) {
    if (!mgun || mgun->childCount() == 0)
        return;
    if (WeaponTarget* target = mgun->gameObject()->GetComponentInChildren<WeaponTarget>(true)) {
        mgun = target->transform();
        GunPointL = target->transform();
        return;
    }
    // From here mgun stays on the first child, even if no "Target" turns up below. GunPointR is
    // written by the two-container search alone; on the other paths it keeps the caller's value.
    mgun = mgun->GetChild(0);
    if (engine::Transform* point = mgun->Find("Target")) {
        GunPointL = point;
        return;
    }
    // No gun point in the model: a two-barrel weapon hangs in two containers.
    engine::Transform* root = player ? player->transform() : nullptr;
    const std::string name(weaponName);
    if (engine::Transform* left = GetWeaponTransformByName(root, name + "L"))
        GunPointL = left->Find("Target");
    if (engine::Transform* right = GetWeaponTransformByName(root, name + "R"))
        GunPointR = right->Find("Target");
}

}  // namespace WeaponGunPoints
