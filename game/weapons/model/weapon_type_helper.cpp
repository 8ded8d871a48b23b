/*
 * Maps weapon types to slots, container names and yes-or-no families by pure lookups that hold no
 * state. The overloads that take a CombatWeapon reduce it to its type and ask the same sets, so a
 * new weapon type has to be placed in each switch and each set that should know it.
 */
#include "game/weapons/model/weapon_type_helper.h"

#include "game/weapons/model/combat_weapon.h"

int32_t WeaponTypeHelper::GetWeaponSlot(WeaponType type) {
    switch (type) {
        case WeaponType::ONE_HANDED_COLD_ARMS:
        case WeaponType::TWO_HANDED_COLD_ARMS:
            return 1;
        case WeaponType::HAND_GUN:
            return 2;
        case WeaponType::MACHINE_GUN:
            return 3;
        case WeaponType::FLAMER:
        case WeaponType::GATLING_GUN:
        case WeaponType::SNOW_GUN:
        case WeaponType::ACID_THROWER:
            return 4;
        case WeaponType::SHOT_GUN:
            return 5;
        case WeaponType::ROCKET_LAUNCHER:
        case WeaponType::GRENADE_LAUNCHER:
        case WeaponType::BOMB_LAUNCHER:
            return 6;
        case WeaponType::SNIPER_RIFLE:
            return 7;
        // Grenades and types without a weapon slot end here with 0.
        default:
            return 0;
    }
}

// The catalogue number is the index into the table, whose entry 0 just pads it so that numbers
// start at 1. For example ws 4, the sniper rifle, reads kSlots[4] and gives 7. The range test
// comes before the read, so a negative or too large number gives 0 instead of reading outside the
// array.
int32_t WeaponTypeHelper::WeaponSlotOfCatalogueSlot(int32_t ws) {
    static constexpr int32_t kSlots[] = {0, 3, 2, 5, 7, 4, 6, 1};
    return ws >= 1 && ws <= 7 ? kSlots[ws] : 0;
}

bool WeaponTypeHelper::IsCloseCombatWeapon(WeaponType type) {
    return type == WeaponType::ONE_HANDED_COLD_ARMS || type == WeaponType::TWO_HANDED_COLD_ARMS;
}

bool WeaponTypeHelper::IsCloseCombatWeapon(const CombatWeapon& weapon) {
    return IsCloseCombatWeapon(weapon.Type());
}

bool WeaponTypeHelper::IsSlowStopageWeapon(const CombatWeapon& weapon) {
    return IsSlowStoppage(weapon.Type());
}

bool WeaponTypeHelper::IsManualShot(WeaponType type) {
    return type == WeaponType::ROCKET_LAUNCHER || type == WeaponType::GRENADE_LAUNCHER;
}

// Wider than IsManualShot: the shotgun and the bomb launcher belong here but not there.
bool WeaponTypeHelper::IsCartridgeWiseReload(WeaponType type) {
    return type == WeaponType::SHOT_GUN || type == WeaponType::ROCKET_LAUNCHER ||
           type == WeaponType::GRENADE_LAUNCHER || type == WeaponType::BOMB_LAUNCHER;
}

bool WeaponTypeHelper::IsContinuousFire(WeaponType type) {
    return IsSlowStoppage(type);
}

// The one definition of this set: IsContinuousFire and IsSlowStopageWeapon both forward here, so a
// change alters all three answers.
bool WeaponTypeHelper::IsSlowStoppage(WeaponType type) {
    return type == WeaponType::FLAMER || type == WeaponType::GATLING_GUN ||
           type == WeaponType::SNOW_GUN || type == WeaponType::ACID_THROWER;
}

std::string_view WeaponTypeHelper::ContainerName(WeaponType type) {
    switch (type) {
        case WeaponType::ONE_HANDED_COLD_ARMS:
            return "OneHandedColdArmsWeapon";
        case WeaponType::TWO_HANDED_COLD_ARMS:
            return "TwoHandedColdArmsWeapon";
        case WeaponType::HAND_GUN:
            return "HandGunWeapon";
        case WeaponType::MACHINE_GUN:
            return "MachineGunWeapon";
        // These three share one container, while the gatling gun has its own although it shares
        // their slot 4.
        case WeaponType::FLAMER:
        case WeaponType::SNOW_GUN:
        case WeaponType::ACID_THROWER:
            return "FlamerWeapon";
        case WeaponType::GATLING_GUN:
            return "GatlingGunWeapon";
        case WeaponType::SHOT_GUN:
            return "ShotGunWeapon";
        case WeaponType::ROCKET_LAUNCHER:
            return "RocketLauncherWeapon";
        case WeaponType::GRENADE_LAUNCHER:
            return "GrenadeLauncherWeapon";
        case WeaponType::SNIPER_RIFLE:
            return "SniperRifleWeapon";
        case WeaponType::BOMB_LAUNCHER:
            return "BombLauncherWeapon";
        case WeaponType::GRENADE:
            return "Grenade";
        default:
            return "None";
    }
}
