#pragma once
// What matchmaking reads of the signed-in player: the level and the tester
// and admin rights of LocalUser. The profile is not code yet, so it reaches
// matchmaking through this slot, filled where the profile is wired in.
// Without a source the player is level 0 with no rights. Main thread only.

#include <cstdint>
#include <functional>

class LocalUserAccess {
public:
    struct Source {
        std::function<int16_t()> level;
        std::function<bool()> isTester;  // Permission.Tester
        std::function<bool()> isAdmin;   // Permission.Admin
    };
    // A missing member reads as level 0 or no right.
    static void SetSource(Source source);

    static int16_t Level();
    static bool IsTester();
    static bool IsAdmin();
};
