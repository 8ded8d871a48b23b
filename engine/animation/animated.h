#pragma once
// The players the frame steps (clip players and state-machine animators),
// in the Animate phase, in the order they were enabled, on the frame's game
// seconds. A player joins when it is enabled on an active object and leaves
// when it is disabled or its object deactivated.

#include <cstddef>

namespace engine::detail {

class Animated {
public:
    virtual ~Animated() = default;
    virtual void StepFrame(float seconds) = 0;
};

void AddAnimated(Animated* a);
void RemoveAnimated(Animated* a);
size_t AnimatedCount();

}  // namespace engine::detail
