#pragma once
// UIEventHandler: what a component implements to receive touch events on
// its object (the object of the collider that a touch reached). Every enabled
// handler on the object receives each event, in component order. All hooks
// are empty by default. Deltas are screen pixels.

#include <glm/vec2.hpp>

namespace engine {
class GameObject;
}

namespace engine::ui {

class UIEventHandler {
public:
    virtual ~UIEventHandler() = default;

    virtual void OnHover(bool /*isOver*/) {}
    virtual void OnPress(bool /*isPressed*/) {}
    virtual void OnSelect(bool /*selected*/) {}
    virtual void OnClick() {}
    virtual void OnDoubleClick() {}
    virtual void OnDragStart() {}
    virtual void OnDrag(glm::vec2 /*delta*/) {}
    virtual void OnDragOver(GameObject* /*dragged*/) {}
    virtual void OnDragOut(GameObject* /*dragged*/) {}
    virtual void OnDragEnd() {}
    // Sent to the object under the touch when a drag ends over it.
    virtual void OnDrop(GameObject* /*dragged*/) {}
};

}  // namespace engine::ui
