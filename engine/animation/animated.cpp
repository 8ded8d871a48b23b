#include "engine/animation/animated.h"

#include <algorithm>
#include <vector>

#include "engine/core/frame_hooks.h"
#include "engine/core/runtime.h"
#include "engine/core/statics.h"

namespace engine::detail {
namespace {

struct State {
    std::vector<Animated*> list;
    FrameHookId hook = 0;
    bool stepping = false;
    bool removed = false;
};

void StepAll();

State& S() {
    // Never destroyed: players still in the world when the program exits
    // leave this list from their destructors after the statics are gone.
    static State& s = *new State;
    static StaticReset reset("engine.animation.Animated", [] {
        s.list.clear();
        s.hook = 0;  // the frame hooks are reset with everything else
        s.stepping = false;
        s.removed = false;
    });
    return s;
}

void StepAll() {
    State& s = S();
    const float dt = Time::deltaTime();
    s.stepping = true;
    // Players enabled during the step wait for the next frame.
    const size_t n = s.list.size();
    for (size_t i = 0; i < n && i < s.list.size(); ++i)
        if (Animated* a = s.list[i])
            a->StepFrame(dt);
    s.stepping = false;
    if (s.removed) {
        std::erase(s.list, nullptr);
        s.removed = false;
    }
}

}  // namespace

void AddAnimated(Animated* a) {
    State& s = S();
    if (std::find(s.list.begin(), s.list.end(), a) != s.list.end())
        return;
    if (s.list.capacity() == 0)
        s.list.reserve(64);
    s.list.push_back(a);
    if (s.hook == 0 || FrameHooks::Count(FramePhase::Animate) == 0)
        s.hook = FrameHooks::Add(FramePhase::Animate, StepAll);
}

void RemoveAnimated(Animated* a) {
    State& s = S();
    const auto it = std::find(s.list.begin(), s.list.end(), a);
    if (it == s.list.end())
        return;
    if (s.stepping) {
        // The running loop indexes the list: blank now, compact after.
        *it = nullptr;
        s.removed = true;
    } else {
        s.list.erase(it);
    }
}

size_t AnimatedCount() {
    return static_cast<size_t>(
        std::count_if(S().list.begin(), S().list.end(), [](Animated* a) { return a; }));
}

}  // namespace engine::detail
