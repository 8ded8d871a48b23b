#pragma once
// Submits the player's kills, experience and trophies to the platform's
// three leaderboards: once the platform's boards have loaded at each start
// (Init, from the end of the start-up's data loading), and whenever one of
// the figures changes. A value equal to the last one submitted is not sent
// again; the last values are device markers in the stored settings. A value
// the platform is not ready for is tried again at the next change or start.

#include <cstdint>
#include <string_view>

class LeaderboardsHelper {
public:
    static constexpr std::string_view KILL_SCORE_KEY = "LBH_KILL_SCORE";
    static constexpr std::string_view EXP_SCORE_KEY = "LBH_EXP_SCORE";
    static constexpr std::string_view CUP_SCORE_KEY = "LBH_CUP_SCORE";

    static void Init();
    static void SubmitKillsScore(int32_t score);
    static void SubmitExpScore(int32_t score);
    static void SubmitCupsScore(int32_t score);
    static void ShowLeaderboardsUI();

    static bool IsSubscribedToUsersEvents();
};
