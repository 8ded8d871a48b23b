#pragma once
// The kinds of reward a kill or a round end earns, as the battle server
// numbers them; a kill's rewards arrive as bytes of these values.

#include <cstdint>

enum class ZarvoRewardType : int32_t {
    Kill = 0,
    KillAssist = 1,
    KillCabine = 2,
    KillEngine = 3,
    KillRevenge = 4,
    KillDomination = 5,
    KillGrenade = 6,
    KillX2 = 7,
    KillX25More = 15,
    KillX2Cabine = 16,
    KillX25MoreCabine = 24,
    KillX2Engine = 25,
    KillX25MoreEngine = 33,
    Flag = 40,
    FlagReturn = 41,
    EndRound = 42,
    EndTeamWin = 43,
    End1stTeamWin = 44,
    End5stTeamWin = 48,
    KillFirstBlood = 50,
    End1stDM = 51,
    End8stDM = 58,
    End1stTeamLose = 64,
    End5stTeamLose = 68,
};
