/*
 * Keeps the quality level, its list of names and the vertical sync count in one shared State
 * behind static methods. Single steps up or down go through SetQualityLevel, which clamps the
 * index and raises the event on a real change. The reset hook restores the defaults and clears the
 * event.
 */
#include "engine/render/quality_settings.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/statics.h"

namespace engine {
namespace {

struct State {
    std::vector<std::string> names{"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};
    int32_t level = 3;
    bool expensive = false;
    int32_t vSync = 0;
};

State& S() {
    static State s;
    return s;
}

const StaticReset kReset{"engine.QualitySettings", [] {
                             S() = State{};
                             QualitySettings::activeQualityLevelChanged.Clear();
                         }};

// SetNames never leaves the list empty, so this is at least 0 and the clamp in SetQualityLevel has
// a valid range.
int32_t Last() {
    return static_cast<int32_t>(S().names.size()) - 1;
}

}  // namespace

Event<int32_t, int32_t> QualitySettings::activeQualityLevelChanged;

const std::vector<std::string>& QualitySettings::names() {
    return S().names;
}

void QualitySettings::SetNames(std::vector<std::string> names) {
    if (names.empty()) {
        Log::Warning("[QualitySettings] refused an empty list of levels");
        return;
    }
    State& s = S();
    s.names = std::move(names);
    // Last reads the list just stored, so the order matters: level 5 with three new names becomes
    // 2.
    s.level = std::min(s.level, Last());
}

int32_t QualitySettings::GetQualityLevel() {
    return S().level;
}

void QualitySettings::SetQualityLevel(int32_t index, bool applyExpensiveChanges) {
    State& s = S();
    const int32_t previous = s.level;
    s.level = std::clamp(index, 0, Last());
    s.expensive = applyExpensiveChanges;
    // Compared after the clamp: at level 5 of six, asking for 9 raises nothing.
    if (s.level != previous)
        activeQualityLevelChanged(previous, s.level);
}

void QualitySettings::IncreaseLevel(bool applyExpensiveChanges) {
    if (S().level < Last())
        SetQualityLevel(S().level + 1, applyExpensiveChanges);
}

void QualitySettings::DecreaseLevel(bool applyExpensiveChanges) {
    if (S().level > 0)
        SetQualityLevel(S().level - 1, applyExpensiveChanges);
}

bool QualitySettings::lastChangeAppliedExpensive() {
    return S().expensive;
}

int32_t QualitySettings::vSyncCount() {
    return S().vSync;
}
void QualitySettings::SetVSyncCount(int32_t count) {
    S().vSync = std::clamp(count, 0, 4);
}

}  // namespace engine
