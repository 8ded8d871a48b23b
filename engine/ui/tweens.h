#pragma once
// The concrete tweens: alpha of a widget or panel, local (or world)
// position, local scale, widget colour and local rotation. Each Begin starts
// a tween from the object's current value to the given one, adding the tween
// when the object has none; a duration of zero applies the value at once.

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/object.h"
#include "engine/ui/ui_tweener.h"

namespace engine::ui {

class UIRect;
class UIWidget;

class TweenAlpha final : public UITweener {
public:
    float from = 1.0f;
    float to = 1.0f;

    // The alpha of the widget or panel on the object.
    float value() const;
    void SetValue(float alpha);

    static TweenAlpha* Begin(GameObject* go, float duration, float alpha, float delay = 0.0f);
    void SetStartToCurrentValue() override { from = value(); }
    void SetEndToCurrentValue() override { to = value(); }

protected:
    void OnUpdate(float factor, bool isFinished) override;

private:
    UIRect* Target() const;
    mutable Ref<UIRect> rect_;
    float fallback_ = 1.0f;  // the value of an object without a rect
};

class TweenPosition final : public UITweener {
public:
    glm::vec3 from{0.0f};
    glm::vec3 to{0.0f};
    bool worldSpace = false;

    glm::vec3 value() const;
    void SetValue(const glm::vec3& position);

    static TweenPosition* Begin(GameObject* go, float duration, const glm::vec3& position,
                                bool worldSpace = false);
    void SetStartToCurrentValue() override { from = value(); }
    void SetEndToCurrentValue() override { to = value(); }

protected:
    void OnUpdate(float factor, bool isFinished) override;
};

class TweenScale final : public UITweener {
public:
    glm::vec3 from{1.0f};
    glm::vec3 to{1.0f};

    glm::vec3 value() const;
    void SetValue(const glm::vec3& scale);

    static TweenScale* Begin(GameObject* go, float duration, const glm::vec3& scale);
    void SetStartToCurrentValue() override { from = value(); }
    void SetEndToCurrentValue() override { to = value(); }

protected:
    void OnUpdate(float factor, bool isFinished) override;
};

class TweenColor final : public UITweener {
public:
    glm::vec4 from{1.0f};
    glm::vec4 to{1.0f};

    // The colour of the widget on the object.
    glm::vec4 value() const;
    void SetValue(const glm::vec4& color);

    static TweenColor* Begin(GameObject* go, float duration, const glm::vec4& color);
    void SetStartToCurrentValue() override { from = value(); }
    void SetEndToCurrentValue() override { to = value(); }

protected:
    void OnUpdate(float factor, bool isFinished) override;

private:
    UIWidget* Target() const;
    mutable Ref<UIWidget> widget_;
    glm::vec4 fallback_{1.0f};
};

class TweenRotation final : public UITweener {
public:
    // Euler angles in degrees.
    glm::vec3 from{0.0f};
    glm::vec3 to{0.0f};
    // Interpolate the rotations rather than the angles.
    bool quaternionLerp = false;

    glm::quat value() const;
    void SetValue(const glm::quat& rotation);

    static TweenRotation* Begin(GameObject* go, float duration, const glm::quat& rotation);
    void SetStartToCurrentValue() override;
    void SetEndToCurrentValue() override;

protected:
    void OnUpdate(float factor, bool isFinished) override;
};

}  // namespace engine::ui
