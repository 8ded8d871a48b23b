#pragma once
// The status effect a hit or an impact event leaves on a player.

#include <cstdint>

enum class ImpactType : int32_t {
    None = 0,
    Fire = 1,
    Blood = 2,
    Poison = 3,
    Electro = 4,
    Frost = 5,
    Biohazard = 6,
    Stunning = 7,
};
