#pragma once
// UIEventListener: per-object events for code that does not want its own
// handler component: subscribe to the object's press, click, hover, drag and
// drop. Get adds the listener when the object has none. Subscriptions are not
// copied when the object is cloned.

#include <glm/vec2.hpp>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/ui/ui_event_handler.h"

namespace engine::ui {

class UIEventListener final : public Component, public UIEventHandler {
public:
    static UIEventListener* Get(GameObject* go);

    Event<GameObject*> onClick;
    Event<GameObject*> onDoubleClick;
    Event<GameObject*, bool> onHover;
    Event<GameObject*, bool> onPress;
    Event<GameObject*, bool> onSelect;
    Event<GameObject*> onDragStart;
    Event<GameObject*, glm::vec2> onDrag;
    Event<GameObject*, GameObject*> onDragOver;
    Event<GameObject*, GameObject*> onDragOut;
    Event<GameObject*> onDragEnd;
    // (this object, the dragged object)
    Event<GameObject*, GameObject*> onDrop;

    void OnClick() override { onClick(gameObject()); }
    void OnDoubleClick() override { onDoubleClick(gameObject()); }
    void OnHover(bool isOver) override { onHover(gameObject(), isOver); }
    void OnPress(bool isPressed) override { onPress(gameObject(), isPressed); }
    void OnSelect(bool selected) override { onSelect(gameObject(), selected); }
    void OnDragStart() override { onDragStart(gameObject()); }
    void OnDrag(glm::vec2 delta) override { onDrag(gameObject(), delta); }
    void OnDragOver(GameObject* dragged) override { onDragOver(gameObject(), dragged); }
    void OnDragOut(GameObject* dragged) override { onDragOut(gameObject(), dragged); }
    void OnDragEnd() override { onDragEnd(gameObject()); }
    void OnDrop(GameObject* dragged) override { onDrop(gameObject(), dragged); }
};

}  // namespace engine::ui
