#pragma once
// How late remote players' moves arrive: in windows of 5 s, the share of
// counted moves that came more than 400 ms after the previous one, per
// thousand at the default send interval. The value rides on the local
// player's transforms. Moves from a player whose ping is 150 ms or more are
// not counted. Process-wide; restarted with every roster. Main thread only.

#include <cstdint>
#include <deque>
#include <string>

class Lagometer {
public:
    static constexpr int64_t LAG_THRESHOLD = 400;      // ms
    static constexpr int64_t LAG_PERIOD = 50'000'000;  // 100 ns ticks, 5 s
    static constexpr int32_t LAG_MIN_REPORTS = 12;
    static constexpr int32_t LAG_MIN_PING = 150;  // ms

    // gap: ms since that player's previous move; nowTicks: local clock.
    static void Report(int64_t gap, int32_t ping, int64_t nowTicks);
    // -2 before any window ended, -1 after a window with too little data.
    static int32_t LagValue() { return _lagValue; }
    static const std::string& LagLine() { return _lagLine; }
    static void Restart(int64_t nowTicks);
    static void Reset(int64_t nowTicks);
    static bool CountLags;

private:
    static int32_t _lagCounter;
    static int32_t _lagReports;
    static int32_t _lagValue;
    static std::string _lagLine;
    static std::deque<int32_t> _lagList;
    static int64_t _lastLagReset;
};
