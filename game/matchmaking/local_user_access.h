#pragma once
// What matchmaking reads of the signed-in player: the level and the tester
// and admin rights of the profile. Main thread only.

#include <cstdint>

class LocalUserAccess {
public:
    static int16_t Level();
    static bool IsTester();  // Permission.Tester
    static bool IsAdmin();   // Permission.Admin
};
