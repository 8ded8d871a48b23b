/*
 * Turns touches into knob positions and the joystick's shape into screen pixels. The
 * updateByDragInside flag decides who moves the knob: the drag handlers when it is true,
 * SetInsideMarkerPos when it is false, and each side returns early in the other's mode. Init
 * stores the screen points that GetScreenRadius reads, so it must run again after the joystick is
 * moved or scaled, while GetScreenPos works from the current transform.
 */
#include "game/battle_ui/hud_left_joystick.h"

#include <glm/geometric.hpp>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ui/ui_camera.h"
#include "engine/ui/ui_event_listener.h"
#include "engine/ui/ui_root.h"
#include "game/battle_ui/game_hud.h"
#include "game/battle_ui/game_ui_manager.h"
#include "game/ui/ref_remap.h"

namespace GameUI::HUD {
namespace {

engine::ui::UIRoot* RootOf(const engine::Transform* t) {
    return engine::ui::UIRoot::Find(t);
}

}  // namespace

void HUDLeftJoystick::Start() {
    _maxRadius = _colliderRadius - _insideMarkerCircleRadius;
    engine::ui::UIEventListener* listener = engine::ui::UIEventListener::Get(gameObject());
    *_dragSubs += listener->onDrag.Subscribe([this](engine::GameObject*, glm::vec2) {
        // The drag's delta is ignored and the knob is placed from the touch's absolute position,
        // so rounding errors can't add up.
        if (const auto* touch = engine::ui::UICamera::currentTouch())
            OnDrag(touch->pos);
    });
    *_dragSubs += listener->onDragEnd.Subscribe([this](engine::GameObject*) { OnDragEnd(); });
}

// Once the battle's UI manager is found its answer is final: a null camera there gives false and
// the toolkit's camera isn't tried.
bool HUDLeftJoystick::HasCamera() const {
    // The battle's UI camera; the tutorial's is the toolkit's current one.
    if (!GameHUD::TutorialActive())
        if (GameUIManager* root = GameUIManager::Instance())
            return root->CurrentUICamera() != nullptr && RootOf(transform());
    return engine::ui::UICamera::currentCamera() != nullptr && RootOf(transform());
}

void HUDLeftJoystick::Init() {
    // Init may run before Start, so zero means not yet worked out. A collider radius of 100 and a
    // knob radius of 1 give 99.
    if (_maxRadius == 0)
        _maxRadius = _colliderRadius - _insideMarkerCircleRadius;
    engine::ui::UIRoot* root = RootOf(transform());
    if (!root || !HasCamera())
        return;
    const glm::vec3 centre = transform()->position();
    // The rim is taken through the transform, so the joystick's scale counts: at scale 1.5 a
    // radius of 100 reaches 150 parent units.
    const glm::vec3 rim = transform()->TransformPoint({_colliderRadius, 0, 0});
    _insideMarkerScrPos = glm::vec3(root->WorldToScreen(centre), 0);
    _circlePointScrPos = glm::vec3(root->WorldToScreen(rim), 0);
}

glm::vec2 HUDLeftJoystick::GetScreenPos() const {
    engine::ui::UIRoot* root = RootOf(transform());
    if (!root || !HasCamera())
        return glm::vec2(0.0f);
    return root->WorldToScreen(transform()->position());
}

float HUDLeftJoystick::GetScreenRadius() const {
    const glm::vec3 d = _circlePointScrPos - _insideMarkerScrPos;
    // With the centre at (200, 150) and the rim at (320, 150) this gives 14400, not 120. It is 0
    // until Init has succeeded.
    return glm::dot(d, d);
}

void HUDLeftJoystick::SetInsideMarkerPos(glm::vec2 normalizedPos) {
    if (updateByDragInside)
        return;
    // n × the free radius: at full deflection the knob touches the rim
    // from inside.
    if (engine::Transform* knob = _insideMarker.Get())
        knob->SetLocalPosition(glm::vec3(normalizedPos * _maxRadius, 0.0f));
    _normalizedValue = normalizedPos;
}

void HUDLeftJoystick::OnDrag(glm::vec2 screenTouch) {
    engine::Transform* knob = _insideMarker.Get();
    engine::ui::UIRoot* root = RootOf(transform());
    if (!updateByDragInside || !knob || !root)
        return;
    engine::Transform* parent = knob->parent();
    const glm::vec3 world = root->ScreenToWorld(screenTouch);
    // In the knob parent's own space, whose origin is the joystick's centre.
    glm::vec3 p = parent ? parent->InverseTransformPoint(world) : world;
    p.z = 0;
    // With a limit of 99, a touch at (120, 160) has length 200 and is pulled back to (59.4, 79.2),
    // keeping its direction.
    if (glm::length(p) > _maxRadius)
        p = glm::normalize(p) * _maxRadius;
    knob->SetLocalPosition(p);
}

void HUDLeftJoystick::OnDragEnd() {
    if (!updateByDragInside)
        return;
    if (engine::Transform* knob = _insideMarker.Get())
        knob->SetLocalPosition(glm::vec3(_insideMarkerStartPos, 0.0f));
    _normalizedValue = glm::vec2(0.0f);
}

void HUDLeftJoystick::OnCloned(const engine::CloneMap& map) {
    // The copied reference still names the original's knob, so it has to be pointed at the
    // clone's.
    RemapRef(_insideMarker, map);
}

}  // namespace GameUI::HUD
