#pragma once
// UIDragDropItem: an object the finger can pick up and move. While dragged
// it follows the finger (in UI units, whatever the scale of its parents) and
// its own collider is off, so the drop lands on what lies below it.
// Subclasses hook the three steps; each override calls the base first.

#include <glm/vec2.hpp>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/ui/ui_event_handler.h"

namespace engine::ui {

class UIDragDropItem : public Component, public UIEventHandler {
public:
    // Whether the item may be dragged.
    bool interactable = true;

    Transform* cachedTransform() const { return transform(); }
    bool isDragging() const { return dragging_; }

    void OnPress(bool isPressed) override;
    void OnDragStart() override;
    void OnDrag(glm::vec2 delta) override;
    void OnDragEnd() override;

protected:
    virtual void OnDragDropStart();
    // `delta` in UI units (virtual pixels of the root).
    virtual void OnDragDropMove(glm::vec2 delta);
    // `surface` is the object under the finger when it lifted, or null.
    virtual void OnDragDropEnd(GameObject* surface);

private:
    bool dragging_ = false;
    bool colliderWasOn_ = false;
};

}  // namespace engine::ui
