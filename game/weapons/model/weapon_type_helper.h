#pragma once
// The weapon-type families the weapon code tests, each an exact set of
// values, and the two per-type tables: the weapon slot and the name of the
// container object that holds a type's models under a soldier model.

#include <cstdint>
#include <string_view>

#include "game/foundation/weapon_type.h"

class CombatWeapon;

class WeaponTypeHelper {
public:
    WeaponTypeHelper() = default;

    // 1 cold arms, 2 hand gun, 3 machine gun, 4 flamer family and gatling
    // gun, 5 shotgun, 6 launchers, 7 sniper rifle; 0 for a type without one.
    static int32_t GetWeaponSlot(WeaponType type);
    static bool IsCloseCombatWeapon(WeaponType type);
    static bool IsCloseCombatWeapon(const CombatWeapon& weapon);
    static bool IsSlowStopageWeapon(const CombatWeapon& weapon);

    // The catalogue numbers the same families otherwise in its weapons'
    // "ws": 1 machine gun, 2 hand gun, 3 shotgun, 4 sniper rifle, 5 flamer
    // family and gatling gun, 6 launchers, 7 cold arms. This is the one
    // place the two numberings meet; 0 for a number outside 1..7.
    static int32_t WeaponSlotOfCatalogueSlot(int32_t ws);

    // Families (no other value belongs to any of them).
    static bool HoldsAmmunition(WeaponType type) { return !IsCloseCombatWeapon(type); }
    static bool IsManualShot(WeaponType type);
    static bool IsCartridgeWiseReload(WeaponType type);
    static bool IsContinuousFire(WeaponType type);
    static bool IsSlowStoppage(WeaponType type);

    // "MachineGunWeapon", ...; "None" for a type without a container.
    static std::string_view ContainerName(WeaponType type);
};
