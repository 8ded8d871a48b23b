#include "engine/core/frame_hooks.h"

#include <exception>
#include <memory>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/statics.h"

namespace engine {
namespace {

struct Hook {
    FrameHookId id;
    FramePhase phase;
    std::function<void()> fn;
};

struct State {
    // Held by pointer so a hook that adds hooks (reallocating the vector)
    // keeps its own storage while it runs.
    std::vector<std::shared_ptr<Hook>> hooks;
    FrameHookId next = 1;
    int running = 0;
    bool removed = false;  // some hook was removed while running: compact later
};

State& S() {
    static State s;
    static StaticReset reset("engine.FrameHooks", [] { s.hooks.clear(); });
    return s;
}

}  // namespace

FrameHookId FrameHooks::Add(FramePhase phase, std::function<void()> hook) {
    State& s = S();
    FrameHookId id = s.next++;
    s.hooks.push_back(std::make_shared<Hook>(Hook{id, phase, std::move(hook)}));
    return id;
}

void FrameHooks::Remove(FrameHookId id) {
    State& s = S();
    for (size_t i = 0; i < s.hooks.size(); ++i) {
        if (s.hooks[i]->id != id)
            continue;
        if (s.running > 0) {
            // The running loop indexes the vector; mark, compact afterwards.
            s.hooks[i]->id = 0;
            s.removed = true;
        } else {
            s.hooks.erase(s.hooks.begin() + static_cast<ptrdiff_t>(i));
        }
        return;
    }
}

void FrameHooks::Run(FramePhase phase) {
    State& s = S();
    ++s.running;
    // Hooks added while running wait for the next run of their phase.
    const size_t n = s.hooks.size();
    for (size_t i = 0; i < n && i < s.hooks.size(); ++i) {
        std::shared_ptr<Hook> hook = s.hooks[i];
        if (hook->id == 0 || hook->phase != phase)
            continue;
        try {
            hook->fn();
        } catch (const std::exception& e) {
            Log::Error("Uncaught exception in frame hook: {}", e.what());
        }
    }
    if (--s.running == 0 && s.removed) {
        std::erase_if(s.hooks, [](const auto& h) { return h->id == 0; });
        s.removed = false;
    }
}

size_t FrameHooks::Count(FramePhase phase) {
    size_t n = 0;
    for (const auto& h : S().hooks)
        if (h->id != 0 && h->phase == phase)
            ++n;
    return n;
}

}  // namespace engine
