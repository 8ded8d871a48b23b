/*
 * There is no timer: Report first closes a window that has run out and works out its value, then
 * looks at the move at hand, which so falls into the new window. While no moves arrive, the last
 * value stands.
 */
#include "game/battle/lagometer.h"

#include "engine/core/statics.h"
#include "game/matchmaking/network_dev.h"

bool Lagometer::CountLags = false;
int32_t Lagometer::_lagCounter = 0;
int32_t Lagometer::_lagReports = 0;
int32_t Lagometer::_lagValue = -2;
std::string Lagometer::_lagLine;
std::deque<int32_t> Lagometer::_lagList;
int64_t Lagometer::_lastLagReset = 0;

namespace {
const engine::StaticReset reset{"Lagometer", [] { Lagometer::Restart(0); }};
}  // namespace

void Lagometer::Reset(int64_t nowTicks) {
    _lastLagReset = nowTicks;
    _lagCounter = 0;
    _lagReports = 0;
}

void Lagometer::Restart(int64_t nowTicks) {
    Reset(nowTicks);
    _lagList.clear();
    _lagLine.clear();
    _lagValue = -2;
    CountLags = false;
}

void Lagometer::Report(int64_t gap, int32_t ping, int64_t nowTicks) {
    if (nowTicks - _lastLagReset > LAG_PERIOD) {
        // The first window after a Restart gives -1 however full it is; later ones need at least
        // 13 reports.
        if (_lagReports <= LAG_MIN_REPORTS || _lagValue == -2) {
            _lagValue = -1;
        } else {
            const int64_t tps = NetworkDev::TPS;
            // With TPS at 100, 3 late moves of 60 give 300,000 / 6,000 = 50. The 64-bit product
            // matters from 21,475 late moves on.
            _lagValue = tps == 0 ? 0
                                 : static_cast<int32_t>(int64_t{_lagCounter} * 100'000 /
                                                        (int64_t{_lagReports} * tps));
            _lagList.push_back(_lagValue);
            if (_lagList.size() > 20)
                _lagList.pop_front();
            _lagLine.clear();
            for (int32_t v : _lagList)
                _lagLine += " " + std::to_string(v);
        }
        Reset(nowTicks);
    }
    if (gap >= LAG_PERIOD || ping >= LAG_MIN_PING)
        return;
    if (gap > LAG_THRESHOLD)
        ++_lagCounter;
    ++_lagReports;
}
