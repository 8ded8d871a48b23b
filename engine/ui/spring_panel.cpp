/*
 * Moves an object towards a target a little each Update and turns itself off on arrival. Begin
 * sets up or redirects the spring, reusing the object's existing component. If the object has a
 * UIPanel, found in Start, its clip offset is shifted along with each step.
 */
#include "engine/ui/spring_panel.h"

#include <glm/geometric.hpp>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/statics.h"
#include "engine/ui/ui_math.h"
#include "engine/ui/ui_panel.h"

namespace engine::ui {
namespace {
SpringPanel* g_current = nullptr;
StaticReset g_reset("engine.ui.SpringPanel", [] { g_current = nullptr; });
}  // namespace

SpringPanel::SpringPanel(const SpringPanel& other)
    : Component(other), target(other.target), strength(other.strength) {}

SpringPanel* SpringPanel::current() {
    return g_current;
}

SpringPanel* SpringPanel::Begin(GameObject* go, const glm::vec3& position, float strength) {
    if (!go)
        return nullptr;
    SpringPanel* sp = go->GetComponent<SpringPanel>();
    if (!sp)
        sp = go->AddComponent<SpringPanel>();
    sp->target = position;
    sp->strength = strength;
    // Drops the callback of an earlier spring, so callers set onFinished after Begin returns.
    sp->onFinished = nullptr;
    sp->SetEnabled(true);
    return sp;
}

void SpringPanel::Start() {
    panel_ = GetComponent<UIPanel>();
}

void SpringPanel::Update() {
    AdvanceTowardsPosition();
}

void SpringPanel::AdvanceTowardsPosition() {
    Transform* t = transform();
    const glm::vec3 before = t->localPosition();
    glm::vec3 after = UIMath::SpringLerp(before, target, strength, Time::unscaledDeltaTime());
    bool arrived = false;
    const glm::vec3 left = after - target;
    // Squared distance: within 0.1 units the object snaps to the target. Disabling comes before
    // the callback, so a Begin made inside it stays enabled.
    if (glm::dot(left, left) < 0.01f) {
        after = target;
        SetEnabled(false);
        arrived = true;
    }
    t->SetLocalPosition(after);
    if (UIPanel* panel = panel_.Get()) {
        const glm::vec3 moved = after - before;
        // Shifting the clip by the opposite amount keeps the visible window still while the
        // content moves: 5 to the right takes 5 off the offset's x.
        panel->SetClipOffset(panel->clipOffset() - glm::vec2(moved.x, moved.y));
    }
    if (arrived && onFinished) {
        // The callback may begin another spring, which replaces onFinished.
        const std::function<void()> finished = onFinished;
        // Saved and restored so that nested callbacks each see their own spring in current().
        SpringPanel* before = g_current;
        g_current = this;
        finished();
        g_current = before;
    }
}

}  // namespace engine::ui
