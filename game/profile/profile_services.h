#pragma once
// Fills what foundation and the game-logic session take from the profile:
// the region change's clearing of the stored weapon slots, the restart's
// profile step and the duration ticker's name in restart reports, and the
// post-battle save's used grenades. The program's set-up calls it once.

#include <cstdint>

class ProfileServices {
public:
    static void Install();
    // A save's used grenades: each grenade's count falls by the number
    // thrown (never below 0), then the emptied slots take owned grenades.
    static void OnGrenadeUsed(int16_t grenadeId, int16_t used);
};
