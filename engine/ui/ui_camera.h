#pragma once
// UICamera: the UI's event system. Touches enter through Press, Move and
// Release (or Tap, Hover) with screen points in pixels; each event goes to the
// top-most object under the touch whose collider is enabled (see
// ui_hit_index.h for the order) and to every enabled UIEventHandler on it.
//
// A touch that moves further than the drag threshold from where it was
// pressed becomes a drag of the pressed object: OnDragStart, then OnDrag per
// move (the first carries the whole distance so far), OnDrop on the object
// under the release point and OnDragEnd on the dragged one. A touch that does
// not become a drag and is released over the object it pressed is a click.
// Global notices carry the object concerned; the click notice also fires for
// a tap on nothing, with a null object.
//
// The component marks a camera object as a UI camera; the event system
// itself is process-wide and works without one.

#include <array>
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/ui/ui_hit_index.h"

namespace engine::ui {

class UICamera final : public Component {
public:
    enum class ClickNotification : int32_t { None = 0, Always = 1, BasedOnDelta = 2 };

    struct MouseOrTouch {
        glm::vec2 pos{0.0f};
        glm::vec2 lastPos{0.0f};
        glm::vec2 delta{0.0f};
        glm::vec2 totalDelta{0.0f};
        Ref<GameObject> current;  // under the touch now
        Ref<GameObject> pressed;  // under the touch when it went down
        Ref<GameObject> dragged;
        Ref<GameObject> last;  // the drag-over target
        Ref<GameObject> lastClicked;
        double pressTime = 0.0;
        double clickTime = -1.0;
        ClickNotification clickNotification = ClickNotification::Always;
        bool down = false;
        bool dragStarted = false;
    };

    static constexpr int32_t kMaxTouches = 10;
    static constexpr int32_t kMouse = -1;

    UICamera();
    UICamera(const UICamera&);
    ~UICamera() override;

    // [SECTION] Cameras.
    static const std::vector<UICamera*>& list();
    // The camera events are processed for; the first live one unless set.
    static UICamera* currentCamera();
    static void SetCurrentCamera(UICamera* camera);

    // [SECTION] Settings.
    // Pixels a touch must travel before it becomes a drag.
    static float dragThreshold();
    static void SetDragThreshold(float pixels);
    static constexpr double kDoubleClickSeconds = 0.25;

    // [SECTION] Input. Touch ids run from 0 to kMaxTouches - 1; kMouse is the
    // pointer, which also hovers.
    static GameObject* Raycast(const glm::vec2& screen);
    static UIHit RaycastHit(const glm::vec2& screen);
    static void Press(const glm::vec2& screen, int32_t touchId = 0);
    static void Move(const glm::vec2& screen, int32_t touchId = 0);
    static void Release(const glm::vec2& screen, int32_t touchId = 0);
    // Press and release at one point; returns the object pressed.
    static GameObject* Tap(const glm::vec2& screen, int32_t touchId = 0);
    // The pointer moves without a press.
    static void Hover(const glm::vec2& screen);

    // [SECTION] State, for handlers and tests.
    // The touch being processed, null outside event processing.
    static const MouseOrTouch* currentTouch();
    static int32_t currentTouchID();
    static glm::vec2 lastEventPosition();
    // The last touch point in UI world space.
    static glm::vec3 lastWorldPosition();
    static int32_t touchCount();  // touches down now
    static bool isDragging();
    static GameObject* hoveredObject();
    static GameObject* selectedObject();
    static void SetSelectedObject(GameObject* go);

    // [SECTION] Global notices.
    static Event<GameObject*>& onClick();
    static Event<GameObject*>& onDoubleClick();
    static Event<GameObject*, bool>& onPress();
    static Event<GameObject*, bool>& onHover();
    static Event<GameObject*, bool>& onSelect();
    static Event<GameObject*>& onDragStart();
    static Event<GameObject*, glm::vec2>& onDrag();
    static Event<GameObject*>& onDragEnd();
    // (object under the release point, dragged object)
    static Event<GameObject*, GameObject*>& onDrop();
};

}  // namespace engine::ui
