#pragma once
// The fingers on the screen for the local soldier: one TouchInstance per
// finger id, remembering where the finger first touched and its latest
// state. The movement joystick and the look control both read the table;
// the look control updates it once per frame, so the joystick of a frame
// sees the records of the previous frame's update.
//
// A finger whose began phase was missed (the table was cleared while a
// popup blocked the controls) is taken up again at its next moved or
// stationary phase, starting where it is then.

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/component.h"
#include "engine/input/input.h"

struct TouchInstance {
    glm::vec2 startPosition{0};
    engine::Touch touch;  // phase Began at position zero until the first update

    TouchInstance() = default;
    TouchInstance(int32_t fingerId, glm::vec2 start);
    const glm::vec2& StartPosition() const { return startPosition; }
    const engine::Touch& Touch() const { return touch; }
    void Update(const engine::Touch& latest) { touch = latest; }
};

class InputManager : public engine::Component {
public:
    // Ten fingers and a few to spare, so tracking never allocates.
    static constexpr size_t kReservedFingers = 16;

    InputManager();
    InputManager(const InputManager& other);

    // This frame's engine touches, in their order.
    void UpdateTouches();
    void TryAddTouch(const engine::Touch& touch);
    void TryRemoveTouch(const engine::Touch& touch);
    void TryUpdateTouch(const engine::Touch& touch);
    void ClearTouches();

    // In the order the fingers were added.
    const std::vector<TouchInstance>& Touches() const { return touches; }
    const TouchInstance* Find(int32_t fingerId) const;

private:
    TouchInstance* FindMutable(int32_t fingerId);

    std::vector<TouchInstance> touches;
};
