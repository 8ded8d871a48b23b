#pragma once
// How a shot was made, shared by shooting and the effects it shows.

#include <cstdint>

enum class LaunchModes : uint8_t {
    SHOT = 0,
    LAUNCH = 1,
    BLOW = 2,
    TURRET_SHOT = 3,
    TURRET_CONTROL = 4,
    SPIN = 5,
    DISACTIVATE = 6,
};
