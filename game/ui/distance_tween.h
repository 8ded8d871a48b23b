#pragma once
// The self-driven tweens' common run: a value moved from `start` to `end`
// over a distance, one fixed step at a time. `speed` is the distance over
// the launch's delay; with `tweenOut` the value moves at that speed and
// arrives on time, otherwise it starts at 1.5 times it and slows down to a
// floor of 0.05 times it, arriving at about 2.9 times the delay.

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include "engine/core/component.h"
#include "engine/core/runtime.h"

template <class Value>
class DistanceTween : public engine::Component {
public:
    DistanceTween() = default;
    DistanceTween(const DistanceTween&) = default;

    Value start{};
    Value end{};
    float speed = 0.0f;
    bool active = false;
    float distance = 0.0f;
    float position = 0.0f;
    bool finished = false;
    bool tweenOut = false;

    void Launch(const Value& from, const Value& to, float delay) { Launch(from, to, delay, false); }
    void Launch(const Value& from, const Value& to, float delay, bool out) {
        finished = false;
        start = from;
        end = to;
        tweenOut = out;
        distance = Distance(from, to);
        speed = distance / delay;
        position = 0.0f;
        Gather();
        if (distance == 0.0f || std::isnan(distance)) {
            finished = true;
            active = false;
            Show(end);
        } else {
            active = true;
            Show(start);
        }
    }

    bool Finished() const { return finished; }
    // Only disables the component.
    void Destroy() { SetEnabled(false); }

protected:
    void FixedUpdate() override {
        if (!active)
            return;
        const float a = tweenOut ? 1.0f : (distance - position) * 1.5f / distance;
        position += std::max(a, 0.05f) * speed * engine::Time::fixedDeltaTime();
        if (position >= distance) {
            active = false;
            finished = true;
            Show(end);
        } else {
            Show((end * position + start * (distance - position)) / distance);
        }
    }

    // Collects what the value is shown on, at each launch.
    virtual void Gather() {}
    virtual void Show(const Value& value) = 0;

private:
    static float Distance(float from, float to) { return std::abs(to - from); }
    static float Distance(const glm::vec3& from, const glm::vec3& to) {
        return glm::length(to - from);
    }
};
