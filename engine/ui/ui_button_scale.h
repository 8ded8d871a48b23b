#pragma once
// UIButtonScale: scales a target while its object is hovered or pressed.

#include <glm/vec3.hpp>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/ui/ui_event_handler.h"

namespace engine::ui {

class UIButtonScale : public Component, public UIEventHandler {
public:
    // The transform to scale; the own one unless set.
    Ref<Transform> tweenTarget;
    glm::vec3 hover{1.1f};
    glm::vec3 pressed{1.05f};
    float duration = 0.2f;

    void OnPress(bool isPressed) override;
    void OnHover(bool isOver) override;

protected:
    void Start() override;
    void OnDisable() override;
    void OnCloned(const CloneMap& map) override;

private:
    void ScaleTo(const glm::vec3& factor);
    glm::vec3 scale_{1.0f};
    bool started_ = false;
};

}  // namespace engine::ui
