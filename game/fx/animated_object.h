#pragma once
// The moving test object of the device quality calibration: while
// IsTesting, each frame it turns 0.5° about its local vertical axis and
// shrinks its scale by chanSpeed per axis down to 0.3, then grows it back
// to about 1, and again.

#include "engine/core/component.h"

class AnimatedObject final : public engine::Component {
public:
    AnimatedObject() = default;
    AnimatedObject(const AnimatedObject&) = default;

    bool IsTesting = false;
    float chanSpeed = 0.03f;
    bool isUpSize = true;  // the shrinking phase (named for its start)

    void Update() override;
};
