#pragma once
// A scene camera as the headless client keeps it: what it would draw with
// (field of view, clip planes, depth) is state that game code sets and
// reads; nothing is rendered.

#include "engine/core/component.h"

namespace engine {

class Camera final : public Component {
public:
    float fieldOfView = 60;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    float depth = 0;
};

}  // namespace engine
