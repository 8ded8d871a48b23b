/*
 * Keeps debug lines in one shared state, each stamped with the time it expires. DrawLine drops its
 * input while disabled, otherwise prunes expired lines and appends the new one; Lines filters by
 * the same unscaled clock and returns copies, leaving the list as it is. A statics reset empties
 * the list and disables drawing.
 */
#include "engine/core/debug_draw.h"

#include <algorithm>
#include <cmath>

#include "engine/core/runtime.h"
#include "engine/core/statics.h"

namespace engine {
namespace {

struct State {
    bool enabled = false;
    std::vector<DebugLine> lines;
};

State& S() {
    static State s;
    static StaticReset reset("engine.DebugDraw", [] { s = State{}; });
    return s;
}

}  // namespace

void DebugDraw::SetEnabled(bool enabled) {
    S().enabled = enabled;
}
bool DebugDraw::Enabled() {
    return S().enabled;
}

void DebugDraw::DrawLine(const glm::vec3& from, const glm::vec3& to, const glm::vec4& color,
                         float durationSeconds) {
    State& s = S();
    if (!s.enabled)
        return;
    const int64_t now = Time::unscaledTimeNanos();
    // Old lines go as new ones come, so the list stays as long as what shows.
    std::erase_if(s.lines, [now](const DebugLine& l) { return l.untilNanos < now; });
    // 0.5 s becomes 500000000 ns; zero or less gives 0, so the line shows only while the clock
    // still reads `now`.
    const int64_t duration =
        durationSeconds > 0 ? static_cast<int64_t>(std::llround(durationSeconds * 1e9)) : 0;
    s.lines.push_back({from, to, color, now + duration});
}

std::vector<DebugLine> DebugDraw::Lines() {
    const int64_t now = Time::unscaledTimeNanos();
    std::vector<DebugLine> out;
    for (const DebugLine& l : S().lines)
        if (l.untilNanos >= now)
            out.push_back(l);
    return out;
}

}  // namespace engine
