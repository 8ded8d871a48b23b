#pragma once
// Weapon and item types, shared by the item model, shooting and the HUD.
// Member names are used as text in the weapon-type terms ("Weapon/" + name).

#include <cstdint>
#include <string_view>

#define WEAPON_TYPES(X)          \
    X(NONE, 0)                   \
    X(ONE_HANDED_COLD_ARMS, 1)   \
    X(TWO_HANDED_COLD_ARMS, 2)   \
    X(HAND_GUN, 3)               \
    X(MACHINE_GUN, 4)            \
    X(FLAMER, 5)                 \
    X(GATLING_GUN, 6)            \
    X(SHOT_GUN, 7)               \
    X(ROCKET_LAUNCHER, 8)        \
    X(GRENADE_LAUNCHER, 9)       \
    X(SNIPER_RIFLE, 10)          \
    X(SNOW_GUN, 11)              \
    X(ACID_THROWER, 12)          \
    X(ELECTRO_SHOCKER, 13)       \
    X(BIO_SHOCKER, 14)           \
    X(BOMB_LAUNCHER, 15)         \
    X(GRENADE, 16)               \
    X(MINE_SPIDER, 101)          \
    X(TURRET_MACHINE_GUN, 102)   \
    X(MINE_ELECTRIC_REMOTE, 103) \
    X(MINE_TIME, 104)            \
    X(MINE_TOUCH, 105)           \
    X(MINE_REMOTE, 106)          \
    X(MINE_ELECTRIC, 107)        \
    X(TURRET_TESLA, 108)         \
    X(CHARGER, 201)              \
    X(MEGA_CHARGER, 202)         \
    X(KAMIKADZE, 203)

enum class WeaponType : uint8_t {
#define WEAPON_TYPE_MEMBER(name, value) name = value,
    WEAPON_TYPES(WEAPON_TYPE_MEMBER)
#undef WEAPON_TYPE_MEMBER
};

// The member name; empty for a value without one.
constexpr std::string_view WeaponTypeName(WeaponType type) {
    switch (type) {
#define WEAPON_TYPE_CASE(name, value) \
    case WeaponType::name:            \
        return #name;
        WEAPON_TYPES(WEAPON_TYPE_CASE)
#undef WEAPON_TYPE_CASE
    }
    return {};
}
