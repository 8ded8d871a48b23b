#pragma once
// SpringPanel: moves a panel's object towards a local position, easing out,
// and shifts the panel's clip offset the other way so the visible region
// stays in place. It disables itself on arrival and then calls onFinished
// once. Springs run on unscaled time, so paused games still scroll.

#include <functional>

#include <glm/vec3.hpp>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace engine::ui {

class UIPanel;
class UIScrollView;

class SpringPanel final : public Component {
public:
    static constexpr float kRestrictStrength = 8.0f;

    glm::vec3 target{0.0f};
    float strength = 10.0f;
    // Called once when the spring arrives; a new Begin clears it.
    std::function<void()> onFinished;

    // The spring currently calling onFinished.
    static SpringPanel* current();

    // Starts (or retargets) the spring on `go`, adding it when missing.
    static SpringPanel* Begin(GameObject* go, const glm::vec3& position, float strength);

    SpringPanel() = default;
    // A copy starts without a finish callback.
    SpringPanel(const SpringPanel& other);

protected:
    void Start() override;
    void Update() override;

private:
    void AdvanceTowardsPosition();
    Ref<UIPanel> panel_;
    Ref<UIScrollView> drag_;
};

}  // namespace engine::ui
