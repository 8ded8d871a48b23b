/*
 * Implements what widgets and panels share: alpha inherited through the tree, corner and side
 * geometry, and the anchor solver. UpdateAnchors reads each target in the space of this rect's
 * parent, fills unanchored sides from the current rect, and hands all four to OnAnchor, where the
 * derived class changes its own geometry. The update mode decides when this runs, and
 * anchorsStarted_ records whether it has run since the anchors were last set or reset.
 */
#include "engine/ui/ui_rect.h"

#include <glm/common.hpp>

#include "engine/core/game_object.h"
#include "engine/ui/ui_root.h"

namespace engine::ui {
namespace {

// The four side midpoints of a root's screen, in the root's space.
std::array<glm::vec3, 4> ScreenSides(const UIRoot* root) {
    // The root's space has its origin at the screen's centre. The order matches GetSides, so both
    // kinds of target can be read with the same indices.
    const float hw = root->activeWidth() * 0.5f;
    const float hh = static_cast<float>(root->activeHeight()) * 0.5f;
    return {glm::vec3(-hw, 0, 0), glm::vec3(0, hh, 0), glm::vec3(hw, 0, 0), glm::vec3(0, -hh, 0)};
}

// Goes through world space, so the two transforms need not be related; a null relativeTo leaves
// the points there.
std::array<glm::vec3, 4> ToSpace(const Transform* from, const std::array<glm::vec3, 4>& points,
                                 const Transform* relativeTo) {
    std::array<glm::vec3, 4> out;
    for (size_t i = 0; i < 4; ++i) {
        const glm::vec3 world = from->TransformPoint(points[i]);
        out[i] = relativeTo ? relativeTo->InverseTransformPoint(world) : world;
    }
    return out;
}

// With hasRect the sides are valid, otherwise only the point is.
struct AnchorSides {
    bool hasRect = false;
    std::array<glm::vec3, 4> sides{};
    glm::vec3 point{0.0f};
};

// A rect takes precedence over a root on the same object.
AnchorSides ReadTarget(const Transform* target, const Transform* relativeTo) {
    AnchorSides a;
    const GameObject* go = target->gameObject();
    if (const UIRect* rect = go->GetComponent<UIRect>()) {
        a.hasRect = true;
        a.sides = rect->GetSides(relativeTo);
    } else if (const UIRoot* root = go->GetComponent<UIRoot>()) {
        a.hasRect = true;
        a.sides = ToSpace(target, ScreenSides(root), relativeTo);
    } else {
        const glm::vec3 world = target->position();
        a.point = relativeTo ? relativeTo->InverseTransformPoint(world) : world;
    }
    return a;
}

}  // namespace

UIRect::UIRect() {
    UIRoot::MarkChanged();
}

// anchorsStarted_ is left out on purpose of the copied members: it starts false, so an anchored
// copy solves its anchors on its first Update in any mode.
UIRect::UIRect(const UIRect& other)
    : Component(other),
      leftAnchor(other.leftAnchor),
      rightAnchor(other.rightAnchor),
      bottomAnchor(other.bottomAnchor),
      topAnchor(other.topAnchor),
      updateAnchors(other.updateAnchors) {
    UIRoot::MarkChanged();
}

UIRect::~UIRect() {
    UIRoot::MarkChanged();
}

void UIRect::OnDestroy() {
    UIRoot::MarkChanged();
}

// This rect's own alpha counts even when it is disabled; above it, disabled rects are skipped.
// Alpha 0.5 under an enabled parent of 0.5 gives 0.25.
float UIRect::finalAlpha() const {
    float a = alpha();
    for (const Transform* t = transform() ? transform()->parent() : nullptr; t; t = t->parent()) {
        const UIRect* r = t->gameObject()->GetComponent<UIRect>();
        if (r && r->enabled())
            a *= r->alpha();
    }
    return a;
}

std::array<glm::vec3, 4> UIRect::worldCorners() const {
    return ToSpace(transform(), localCorners(), nullptr);
}

std::array<glm::vec3, 4> UIRect::GetSides(const Transform* relativeTo) const {
    const auto c = localCorners();
    const std::array<glm::vec3, 4> mids = {(c[0] + c[1]) * 0.5f, (c[1] + c[2]) * 0.5f,
                                           (c[2] + c[3]) * 0.5f, (c[3] + c[0]) * 0.5f};
    return ToSpace(transform(), mids, relativeTo);
}

// Unlike finalAlpha, this also stops at disabled rects. Null when no rect lies above.
UIRect* UIRect::parent() const {
    for (const Transform* t = transform() ? transform()->parent() : nullptr; t; t = t->parent())
        if (UIRect* r = t->gameObject()->GetComponent<UIRect>())
            return r;
    return nullptr;
}

UIRoot* UIRect::root() const {
    return UIRoot::Find(transform());
}

// [SECTION] Anchors.

bool UIRect::isAnchored() const {
    return leftAnchor.target || rightAnchor.target || bottomAnchor.target || topAnchor.target;
}

void UIRect::SetAnchor(GameObject* target, int32_t left, int32_t bottom, int32_t right,
                       int32_t top) {
    SetAnchor(target ? target->transform() : nullptr, left, bottom, right, top);
}

// Offsets are added towards the right and top, so an inset of 10 on every side is 10, 10, -10,
// -10. Clearing the flag makes the next Update apply the anchors, even in the OnEnable and OnStart
// modes.
void UIRect::SetAnchor(Transform* target, int32_t left, int32_t bottom, int32_t right,
                       int32_t top) {
    leftAnchor.Set(target, 0.0f, left);
    bottomAnchor.Set(target, 0.0f, bottom);
    rightAnchor.Set(target, 1.0f, right);
    topAnchor.Set(target, 1.0f, top);
    anchorsStarted_ = false;
}

void UIRect::ResetAnchors() {
    anchorsStarted_ = false;
}

// Built from the bottom-left and top-right corners with position and scale only; rotation is not
// taken into account.
void UIRect::CurrentRectInParent(float& left, float& bottom, float& right, float& top) const {
    const auto c = localCorners();
    const glm::vec3& p = transform()->localPosition();
    const glm::vec3& s = transform()->localScale();
    left = p.x + c[0].x * s.x;
    bottom = p.y + c[0].y * s.y;
    right = p.x + c[2].x * s.x;
    top = p.y + c[2].y * s.y;
}

void UIRect::UpdateAnchors() {
    if (!isAnchored() || !gameObject())
        return;
    anchorsStarted_ = true;
    const Transform* parentT = transform()->parent();
    float left, bottom, right, top;
    // Taken before anything moves: a rect with only its left side anchored passes its present
    // right, bottom and top on to OnAnchor.
    CurrentRectInParent(left, bottom, right, top);

    // A side between the target's two matching sides, or at its position.
    auto side = [&](const AnchorPoint& a, int lo, int hi, bool horizontal, float current) {
        const Transform* t = a.target.Get();
        if (!t)
            return current;
        const AnchorSides s = ReadTarget(t, parentT);
        // A bare position has no extent, so relative is ignored and only the pixel offset counts.
        if (!s.hasRect)
            return (horizontal ? s.point.x : s.point.y) + static_cast<float>(a.absolute);
        const float from = horizontal ? s.sides[lo].x : s.sides[lo].y;
        const float to = horizontal ? s.sides[hi].x : s.sides[hi].y;
        // For target sides at -200 and 200, relative 1 with absolute -10 gives 190, and relative
        // 0.5 with absolute 10 gives 10.
        return from + (to - from) * a.relative + static_cast<float>(a.absolute);
    };
    // Indices follow the side order: 0 and 2 are left and right, 3 and 1 bottom and top.
    const float l = side(leftAnchor, 0, 2, true, left);
    const float r = side(rightAnchor, 0, 2, true, right);
    const float b = side(bottomAnchor, 3, 1, false, bottom);
    const float t = side(topAnchor, 3, 1, false, top);
    OnAnchor(l, b, r, t);
}

void UIRect::OnEnable() {
    if (updateAnchors == AnchorUpdate::OnEnable)
        UpdateAnchors();
}

void UIRect::Start() {
    if (updateAnchors == AnchorUpdate::OnStart)
        UpdateAnchors();
}

// In the OnEnable and OnStart modes this runs once after the anchors are set or reset, then stops.
// Code that writes the anchor fields directly after that must call ResetAnchors to have them
// applied. While nothing is anchored the flag stays false, so a first target is picked up here.
void UIRect::Update() {
    if (updateAnchors == AnchorUpdate::OnUpdate || !anchorsStarted_) {
        if (isAnchored())
            UpdateAnchors();
    }
}

// Leads each copied target through the clone map, so that anchors between objects cloned together
// can point within the clone. Sides without a target stay unanchored.
void UIRect::OnCloned(const CloneMap& map) {
    for (AnchorPoint* a : {&leftAnchor, &rightAnchor, &bottomAnchor, &topAnchor})
        if (a->target)
            a->target = map.Map(a->target.Get());
}

}  // namespace engine::ui
