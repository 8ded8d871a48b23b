#pragma once
// A point light. Headless, its settings and placement are what is kept; it
// is on while the component is enabled.

#include "engine/core/component.h"

namespace engine {

class Light final : public Component {
public:
    Light() = default;
    Light(const Light& other) = default;
    float intensity() const { return intensity_; }
    void SetIntensity(float v) { intensity_ = v; }
    float range() const { return range_; }
    void SetRange(float v) { range_ = v; }

private:
    float intensity_ = 1;
    float range_ = 10;
};

}  // namespace engine
