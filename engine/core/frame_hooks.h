#pragma once
// Frame hooks: services that the frame must drive (physics, input sampling,
// polled I/O) register a callback for their phase; the runtime runs each
// phase at its place in the frame. Main thread only.

#include <cstdint>
#include <functional>

namespace engine {

enum class FramePhase : uint8_t {
    PhysicsStep,  // once per fixed step, after FixedUpdate
    InputSample,  // once per frame, before Update
    Animate,      // once per frame, after Update and its tasks
    PollIO,       // once per frame, after Update and its tasks
    Render,       // once per frame, after LateUpdate: the cameras have drawn
};

using FrameHookId = uint64_t;

class FrameHooks {
public:
    // Hooks of one phase run in the order they were added.
    static FrameHookId Add(FramePhase phase, std::function<void()> hook);
    // Safe from inside a hook, including the hook being removed.
    static void Remove(FrameHookId id);
    static void Run(FramePhase phase);
    static size_t Count(FramePhase phase);
};

}  // namespace engine
