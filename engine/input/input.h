#pragma once
// Input of a headless client: keys by key code, mouse buttons (key codes
// Mouse0 to Mouse6), mouse position, named axes and touches. Tests and
// drivers inject events; they take effect at the next input sample (the
// InputSample frame hook, before Update), so a key pressed is "down" for
// exactly one frame, the frame of the sample that saw it.
//
// Touches have the platform's order, pixel positions with the origin at the
// bottom left, the movement since the last frame and a phase. A finger that
// is down and not injected in a frame reports Stationary; one that ended is
// reported once as Ended (or Canceled) and is then gone. Main thread only.

#include <cstdint>
#include <span>
#include <string_view>

#include <glm/vec2.hpp>

#include "engine/input/key_code.h"

namespace engine {

enum class TouchPhase : uint8_t { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int32_t fingerId = 0;
    glm::vec2 position{0.0f};
    glm::vec2 deltaPosition{0.0f};
    TouchPhase phase = TouchPhase::Began;
    int32_t tapCount = 1;
};

class Input {
public:
    // [SECTION] keys and buttons (as of the last sample)
    static bool GetKey(KeyCode code);
    static bool GetKeyDown(KeyCode code);
    static bool GetKeyUp(KeyCode code);
    static bool anyKey();
    static bool anyKeyDown();
    static bool GetMouseButton(int32_t button);
    static bool GetMouseButtonDown(int32_t button);
    static bool GetMouseButtonUp(int32_t button);
    static glm::vec2 mousePosition();

    // [SECTION] named axes ("Mouse X", "Mouse ScrollWheel", "JoystickX")
    // A value lasts until set again or reset; an unknown axis reads 0.
    static float GetAxis(std::string_view name);
    static void ResetInputAxes();

    // [SECTION] touches (as of the last sample)
    static int32_t touchCount();
    static const Touch& GetTouch(int32_t index);
    static std::span<const Touch> touches();

    // [SECTION] injection, seen at the next sample
    static void InjectKeyDown(KeyCode code);
    static void InjectKeyUp(KeyCode code);
    static void InjectMousePosition(glm::vec2 position);
    static void InjectAxis(std::string_view name, float value);
    // The movement is taken from the finger's last position.
    static void InjectTouch(int32_t fingerId, TouchPhase phase, glm::vec2 position);

    // The sample; the InputSample frame hook runs it each frame. The hook is
    // added on first use of Input.
    static void Sample();
};

}  // namespace engine
