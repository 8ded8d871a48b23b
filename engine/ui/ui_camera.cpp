/*
 * Turns pointer positions into events on UI objects. Press, Move and Release raycast the position
 * against the live roots, update the record of that touch or the mouse, and then raise events,
 * first as a global notice and then on the object's handlers. The record carries the pressed and
 * dragged objects from one call to the next, which decides between click and drag. Hover and
 * selection are kept once for the whole UI. The state lives in one shared CameraState, reached
 * through S().
 */
#include "engine/ui/ui_camera.h"

// Sections: state, cameras, dispatch, touches, selection and hover, notices.

#include <algorithm>
#include <exception>

#include <glm/geometric.hpp>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/statics.h"
#include "engine/ui/ui_event_handler.h"
#include "engine/ui/ui_root.h"

namespace engine::ui {
namespace {

// [SECTION] State.

struct Notices {
    Event<GameObject*> click, doubleClick, dragStart, dragEnd;
    Event<GameObject*, bool> press, hover, select;
    Event<GameObject*, glm::vec2> drag;
    Event<GameObject*, GameObject*> drop;
};

struct CameraState {
    // Raw pointers, not owned: the constructors add a camera and the destructor takes it out.
    std::vector<UICamera*> cameras;
    Ref<UICamera> current;
    std::array<UICamera::MouseOrTouch, UICamera::kMaxTouches> touches;
    UICamera::MouseOrTouch mouse;
    // Null except while an event is being processed; set and restored by Processing.
    const UICamera::MouseOrTouch* processing = nullptr;
    int32_t processingId = 0;
    glm::vec2 lastPos{0.0f};
    glm::vec3 lastWorld{0.0f};
    Ref<GameObject> hovered;
    Ref<GameObject> selected;
    float dragThreshold = 40.0f;
    int notifyDepth = 0;
    Notices notices;

    // The camera list is left alone, because cameras that still exist registered themselves at
    // construction and would not do so again.
    void Reset() {
        current.Reset();
        for (auto& t : touches)
            t = {};
        mouse = {};
        processing = nullptr;
        processingId = 0;
        lastPos = {};
        lastWorld = {};
        hovered.Reset();
        selected.Reset();
        dragThreshold = 40.0f;
        notifyDepth = 0;
        notices.click.Clear();
        notices.doubleClick.Clear();
        notices.dragStart.Clear();
        notices.dragEnd.Clear();
        notices.press.Clear();
        notices.hover.Clear();
        notices.select.Clear();
        notices.drag.Clear();
        notices.drop.Clear();
    }
};

CameraState& S() {
    static CameraState s;
    static StaticReset reset("engine.ui.UICamera", [] { s.Reset(); });
    return s;
}

// Returns null for an id outside the range, after a warning, so callers must check the result. The
// mouse has its own record outside the touch array.
UICamera::MouseOrTouch* TouchFor(int32_t id) {
    if (id == UICamera::kMouse)
        return &S().mouse;
    if (id < 0 || id >= UICamera::kMaxTouches) {
        Log::Warning("[UICamera] touch id {} is out of range", id);
        return nullptr;
    }
    return &S().touches[static_cast<size_t>(id)];
}

// Marks the touch being processed for the duration of one event.
class Processing {
public:
    Processing(const UICamera::MouseOrTouch* t, int32_t id)
        : before_(S().processing), beforeId_(S().processingId) {
        S().processing = t;
        S().processingId = id;
    }
    // Restores the earlier touch instead of clearing it, so a handler that starts another event
    // still finds its own touch afterwards.
    ~Processing() {
        S().processing = before_;
        S().processingId = beforeId_;
    }

private:
    const UICamera::MouseOrTouch* before_;
    int32_t beforeId_;
};

// [SECTION] Dispatch.

// Calls `f` on every enabled handler of `go`. Handlers may destroy objects
// or start other events; a runaway chain of events is cut off.
template <class F>
void Notify(GameObject* go, F&& f) {
    if (!go || !go->IsAlive() || !go->activeInHierarchy())
        return;
    CameraState& s = S();
    // Eleven nested levels run, at depths 0 to 10; a twelfth is dropped.
    if (s.notifyDepth > 10)
        return;
    ++s.notifyDepth;
    const Ref<GameObject> ref(go);
    // A handler may destroy the object or change its components, so the reference and the count
    // are checked again on each pass.
    for (size_t i = 0; ref && i < go->componentCount(); ++i) {
        Component* c = go->GetComponentAt(i);
        if (!c->IsAlive() || !c->enabled())
            continue;
        auto* h = dynamic_cast<UIEventHandler*>(c);
        if (!h)
            continue;
        // Catching here lets the remaining handlers run and makes sure the depth counter is
        // lowered again.
        try {
            f(*h);
        } catch (const std::exception& e) {
            Log::Error("Uncaught exception in a UI event of {}: {}", DescribeComponent(*c),
                       e.what());
        } catch (...) {
            Log::Error("Uncaught exception in a UI event of {}", DescribeComponent(*c));
        }
    }
    --s.notifyDepth;
}

// A standard exception from a notice handler is logged and goes no further, so the component
// handlers that follow are still called.
template <class E, class... A>
void Raise(const E& event, A... args) {
    try {
        event(args...);
    } catch (const std::exception& e) {
        Log::Error("Uncaught exception in a UI notice handler: {}", e.what());
    }
}

// Moves a touch to a new position and finds the object under it. Going from x 100 to 110 and then
// 125 gives deltas of 10 and 15 and a total of 25; with resetDeltas the position becomes a fresh
// start with zero deltas.
void Track(UICamera::MouseOrTouch& t, const glm::vec2& screen, bool resetDeltas) {
    const UIHit hit = UICamera::RaycastHit(screen);
    if (resetDeltas) {
        t.lastPos = screen;
        t.delta = {};
        t.totalDelta = {};
    } else {
        t.lastPos = t.pos;
        t.delta = screen - t.pos;
        t.totalDelta += t.delta;
    }
    t.pos = screen;
    t.current = hit.object;
    CameraState& s = S();
    s.lastPos = screen;
    // Where nothing is hit, the first root converts the position. With no root at all the last
    // world point stays as it was.
    if (hit)
        s.lastWorld = hit.worldPoint;
    else if (!UIRoot::list().empty())
        s.lastWorld = UIRoot::list().front()->ScreenToWorld(screen);
}

}  // namespace

// [SECTION] Cameras.

UICamera::UICamera() {
    S().cameras.push_back(this);
}
// A copy is a separate camera and has to register itself too.
UICamera::UICamera(const UICamera& other) : Component(other) {
    S().cameras.push_back(this);
}
UICamera::~UICamera() {
    auto& c = S().cameras;
    c.erase(std::remove(c.begin(), c.end(), this), c.end());
}

const std::vector<UICamera*>& UICamera::list() {
    return S().cameras;
}

UICamera* UICamera::currentCamera() {
    CameraState& s = S();
    if (UICamera* c = s.current.Get())
        return c;
    // Without a chosen camera, the earliest registered live one is used.
    for (UICamera* c : s.cameras)
        if (c->IsAlive())
            return c;
    return nullptr;
}

void UICamera::SetCurrentCamera(UICamera* camera) {
    S().current = camera;
}

float UICamera::dragThreshold() {
    return S().dragThreshold;
}
void UICamera::SetDragThreshold(float pixels) {
    // The threshold is squared when compared, so a negative value would act like its positive
    // counterpart; it is raised to zero instead.
    S().dragThreshold = std::max(0.0f, pixels);
}

// [SECTION] Touches.

UIHit UICamera::RaycastHit(const glm::vec2& screen) {
    UIHit best;
    int32_t order = 0;
    for (UIRoot* root : UIRoot::list()) {
        // Counted before the check for dead roots, so a root's order is its place in the list:
        // with the second of three dead, the third still gets 3.
        ++order;
        if (!root->IsAlive())
            continue;
        UIHit h = root->hitIndex().Raycast(screen);
        h.rootOrder = order;
        if (h.Above(best))
            best = h;
    }
    return best;
}

GameObject* UICamera::Raycast(const glm::vec2& screen) {
    return RaycastHit(screen).object;
}

void UICamera::Press(const glm::vec2& screen, int32_t touchId) {
    MouseOrTouch* t = TouchFor(touchId);
    if (!t)
        return;
    // A second press without a release first finishes the earlier one at its last position, so its
    // object still receives the release events.
    if (t->down)
        Release(t->pos, touchId);
    Track(*t, screen, true);
    t->down = true;
    t->dragStarted = false;
    t->clickNotification = ClickNotification::Always;
    // Remembered apart from current, which follows the pointer; Release compares the two to decide
    // on a click.
    t->pressed = t->current;
    t->dragged.Reset();
    t->last.Reset();
    t->pressTime = Time::unscaledTime();
    Processing p(t, touchId);
    GameObject* pressed = t->pressed.Get();
    Raise(S().notices.press, pressed, true);
    Notify(pressed, [](UIEventHandler& h) { h.OnPress(true); });
    // A press moves the selection to what was pressed (nothing deselects).
    SetSelectedObject(t->pressed.Get());
}

void UICamera::Move(const glm::vec2& screen, int32_t touchId) {
    MouseOrTouch* t = TouchFor(touchId);
    if (!t)
        return;
    // Without a press, movement matters for the mouse alone, where it updates the hover.
    if (!t->down) {
        if (touchId == kMouse)
            Hover(screen);
        return;
    }
    Track(*t, screen, false);
    Processing p(t, touchId);
    CameraState& s = S();
    if (t->pressed && !t->dragStarted) {
        const float threshold = s.dragThreshold;
        // Compares squared lengths, which avoids a root. With a threshold of 40 the limit is 1600:
        // a total of (30, 20) gives 1300 and waits, (35, 25) gives 1850 and starts the drag.
        if (glm::dot(t->totalDelta, t->totalDelta) > threshold * threshold) {
            // The first drag event carries the whole distance moved so far.
            t->dragStarted = true;
            t->delta = t->totalDelta;
            // A drag cancels the click, even if the pointer returns to the pressed object before
            // release.
            t->clickNotification = ClickNotification::None;
            t->dragged = t->pressed;
            // Set here because OnDragOver is sent below for this object; otherwise the next block
            // would send it again.
            t->last = t->current;
            GameObject* dragged = t->dragged.Get();
            Raise(s.notices.dragStart, dragged);
            Notify(dragged, [](UIEventHandler& h) { h.OnDragStart(); });
            Notify(t->current.Get(), [dragged](UIEventHandler& h) { h.OnDragOver(dragged); });
        }
    }
    if (t->dragStarted) {
        GameObject* dragged = t->dragged.Get();
        // The object being left hears of it before the one being entered. Either may be null,
        // which Notify ignores.
        if (t->last.Get() != t->current.Get()) {
            Notify(t->last.Get(), [dragged](UIEventHandler& h) { h.OnDragOut(dragged); });
            Notify(t->current.Get(), [dragged](UIEventHandler& h) { h.OnDragOver(dragged); });
            t->last = t->current;
        }
        // Copied so that the notice and the handlers get the same value even if one of them moves
        // the touch.
        const glm::vec2 delta = t->delta;
        Raise(s.notices.drag, dragged, delta);
        Notify(dragged, [delta](UIEventHandler& h) { h.OnDrag(delta); });
    }
}

void UICamera::Release(const glm::vec2& screen, int32_t touchId) {
    MouseOrTouch* t = TouchFor(touchId);
    if (!t || !t->down)
        return;
    // Delivers the last stretch as a normal move, so a jump straight to the release point can
    // still start a drag. The Track call after it then sees no further movement.
    if (screen != t->pos)
        Move(screen, touchId);
    Track(*t, screen, false);
    // Cleared before the events, so handlers that ask for touchCount or isDragging no longer find
    // this touch, and a nested Release returns early.
    t->down = false;
    Processing p(t, touchId);
    CameraState& s = S();
    GameObject* pressed = t->pressed.Get();
    Raise(s.notices.press, pressed, false);
    Notify(pressed, [](UIEventHandler& h) { h.OnPress(false); });
    if (t->dragStarted) {
        // The object under the pointer receives the drop before the dragged object is told that
        // the drag has ended.
        GameObject* dragged = t->dragged.Get();
        GameObject* surface = t->current.Get();
        Raise(s.notices.drop, surface, dragged);
        Notify(surface, [dragged](UIEventHandler& h) { h.OnDrop(dragged); });
        Raise(s.notices.dragEnd, dragged);
        Notify(dragged, [](UIEventHandler& h) { h.OnDragEnd(); });
    } else if (t->clickNotification != ClickNotification::None &&
               t->pressed.Get() == t->current.Get()) {
        // A click needs press and release on the same object. Both being null also passes, so a
        // tap on empty space raises the click notice with a null object.
        const double now = Time::unscaledTime();
        const bool doubleClick = t->clickTime >= 0.0 && now - t->clickTime < kDoubleClickSeconds &&
                                 t->lastClicked.Get() == pressed;
        // A double click clears the time, so of three quick clicks on an object the second counts
        // as double and the third starts a new pair.
        t->clickTime = doubleClick ? -1.0 : now;
        t->lastClicked = pressed;
        Raise(s.notices.click, pressed);
        Notify(pressed, [](UIEventHandler& h) { h.OnClick(); });
        if (doubleClick) {
            Raise(s.notices.doubleClick, pressed);
            Notify(pressed, [](UIEventHandler& h) { h.OnDoubleClick(); });
        }
    }
    // Cleared after the events, because handlers can still read these fields through currentTouch.
    t->pressed.Reset();
    t->dragged.Reset();
    t->last.Reset();
    t->dragStarted = false;
}

GameObject* UICamera::Tap(const glm::vec2& screen, int32_t touchId) {
    Press(screen, touchId);
    MouseOrTouch* t = TouchFor(touchId);
    // Read between the two calls, since Release clears it.
    GameObject* pressed = t ? t->pressed.Get() : nullptr;
    Release(screen, touchId);
    return pressed;
}

// [SECTION] Selection and hover.

void UICamera::Hover(const glm::vec2& screen) {
    CameraState& s = S();
    // With the button up there is no drag to measure, so the deltas start afresh on each move.
    Track(s.mouse, screen, s.mouse.down ? false : true);
    GameObject* now = s.mouse.current.Get();
    GameObject* before = s.hovered.Get();
    if (now == before)
        return;
    Processing p(&s.mouse, kMouse);
    if (before) {
        Raise(s.notices.hover, before, false);
        Notify(before, [](UIEventHandler& h) { h.OnHover(false); });
    }
    // Replaced after the old object's notice, so hoveredObject() still gives the old object during
    // OnHover(false).
    s.hovered = now;
    if (now) {
        Raise(s.notices.hover, now, true);
        Notify(now, [](UIEventHandler& h) { h.OnHover(true); });
    }
}

GameObject* UICamera::hoveredObject() {
    return S().hovered.Get();
}
GameObject* UICamera::selectedObject() {
    return S().selected.Get();
}

void UICamera::SetSelectedObject(GameObject* go) {
    CameraState& s = S();
    GameObject* before = s.selected.Get();
    if (before == go)
        return;
    // Stored before the notices, so handlers already see the new selection and may change it
    // again.
    s.selected = go;
    if (before) {
        Raise(s.notices.select, before, false);
        Notify(before, [](UIEventHandler& h) { h.OnSelect(false); });
    }
    // If a deselect handler selected something else, go is no longer the selection and must not be
    // told that it is.
    if (go && s.selected.Get() == go) {
        Raise(s.notices.select, go, true);
        Notify(go, [](UIEventHandler& h) { h.OnSelect(true); });
    }
}

const UICamera::MouseOrTouch* UICamera::currentTouch() {
    return S().processing;
}
// Outside an event this is normally 0, which is also a valid touch id, so check currentTouch() for
// null to tell them apart.
int32_t UICamera::currentTouchID() {
    return S().processingId;
}
glm::vec2 UICamera::lastEventPosition() {
    return S().lastPos;
}
glm::vec3 UICamera::lastWorldPosition() {
    return S().lastWorld;
}

// A held mouse counts as one touch.
int32_t UICamera::touchCount() {
    int32_t n = 0;
    for (const auto& t : S().touches)
        n += t.down ? 1 : 0;
    return n + (S().mouse.down ? 1 : 0);
}

bool UICamera::isDragging() {
    for (const auto& t : S().touches)
        if (t.down && t.dragStarted)
            return true;
    // The mouse is kept outside the touch array and needs its own check.
    return S().mouse.down && S().mouse.dragStarted;
}

// [SECTION] Notices.

Event<GameObject*>& UICamera::onClick() {
    return S().notices.click;
}
Event<GameObject*>& UICamera::onDoubleClick() {
    return S().notices.doubleClick;
}
Event<GameObject*, bool>& UICamera::onPress() {
    return S().notices.press;
}
Event<GameObject*, bool>& UICamera::onHover() {
    return S().notices.hover;
}
Event<GameObject*, bool>& UICamera::onSelect() {
    return S().notices.select;
}
Event<GameObject*>& UICamera::onDragStart() {
    return S().notices.dragStart;
}
Event<GameObject*, glm::vec2>& UICamera::onDrag() {
    return S().notices.drag;
}
Event<GameObject*>& UICamera::onDragEnd() {
    return S().notices.dragEnd;
}
Event<GameObject*, GameObject*>& UICamera::onDrop() {
    return S().notices.drop;
}

}  // namespace engine::ui
