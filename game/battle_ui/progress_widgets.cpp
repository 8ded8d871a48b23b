/*
 * Drives fill amounts over time and places a bar by value. The two timed fills run as tasks that
 * advance by each frame's delta time, and each widget stops its running task before starting
 * another, so two fills never compete for one sprite. The floating progress reaches its sprite
 * through a controller that Init creates from Awake; before that, reads give -1 and writes are
 * dropped. The scene-object bar needs no task: Awake measures its two end markers once, and each
 * later value becomes a position and a scale between them.
 */
#include "game/battle_ui/progress_widgets.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/ui/ui_sprite.h"
#include "game/ui/ref_remap.h"

// [SECTION] Radial bar

void HUDCentralRadialProgressBarPanel::PlayFiil(float seconds) {
    if (_routine.IsRunning())
        StopTask(_routine);
    _routine = StartTask(Fill(seconds));
}

engine::Task HUDCentralRadialProgressBarPanel::Fill(float seconds) {
    float t = 0;
    // With zero or negative seconds the loop is skipped, which also avoids dividing by zero, and
    // the panel hides at once. Otherwise the amount written stays below 1: at t = 1.5 of 2 seconds
    // it is 0.75, and the panel hides when t reaches 2.
    while (t < seconds) {
        if (engine::ui::UISprite* sprite = _spriteSource.Get())
            sprite->SetFillAmount(t / seconds);
        co_await engine::NextFrame();
        t += engine::Time::deltaTime();
    }
    gameObject()->SetActive(false);
}

void HUDCentralRadialProgressBarPanel::OnCloned(const engine::CloneMap& map) {
    GameUI::RemapRef(_spriteSource, map);
}

// [SECTION] Floating progress

float SpriteProgressController::Progress() const {
    const engine::ui::UISprite* sprite = m_sprite.Get();
    return sprite ? sprite->fillAmount() : 0.0f;
}

void SpriteProgressController::SetProgress(float value) {
    if (engine::ui::UISprite* sprite = m_sprite.Get())
        sprite->SetFillAmount(value);
}

void FloatingProgress::Awake() {
    Init();
}

void FloatingProgress::Init() {
    auto* sprite = gameObject()->GetComponent<engine::ui::UISprite>();
    // Only a sprite of the Filled type is accepted, since the controller works through the fill
    // amount alone.
    if (!sprite || sprite->type() != engine::ui::UISprite::Type::Filled)
        throw std::runtime_error("there is nothing to progress here");
    // Calling Init again replaces the controller and puts the progress back to 0.
    controller = std::make_shared<SpriteProgressController>(sprite);
    controller->SetProgress(0);
}

float FloatingProgress::ProgressValue() const {
    if (!controller) {
        engine::Log::Warning("warning!!! controller is null");
        return -1;
    }
    return controller->Progress();
}

void FloatingProgress::SetProgressValue(float value) {
    if (controller)
        controller->SetProgress(value);
}

float FloatingProgress::FloatingProgressValue() const {
    if (!controller) {
        engine::Log::Warning("warning!!! there is nothing to float fill");
        return -1;
    }
    return controller->Progress();
}

void FloatingProgress::SetFloatingProgressValue(float target) {
    // The old float has to stop first, or both tasks would write the sprite every frame towards
    // different targets.
    if (_floatRoutine.IsRunning())
        StopTask(_floatRoutine);
    _floatRoutine = StartTask(Float(target));
}

engine::Task FloatingProgress::Float(float target) {
    // Without a controller the task ends and OnEndProgressFill is not raised, so a listener must
    // not count on the event in that case.
    if (!controller)
        co_return;
    const float start = controller->Progress();
    // A difference this small raises the event but leaves the sprite where it is, so the progress
    // may end up to 0.02 away from the target.
    if (std::abs(start - target) <= 0.02f) {
        OnEndProgressFill();
        co_return;
    }
    float factor = 0;
    while (true) {
        const float t = std::clamp(factor, 0.0f, 1.0f);
        // Interpolates from the start value read once above, so the time taken is the same for any
        // distance. From 0.2 to 0.8, half a second in, it writes 0.2 + 0.6 * 0.5 = 0.5. Clamping t
        // makes the last step land on the target even after a long frame.
        controller->SetProgress(start + (target - start) * t);
        if (t >= 1.0f)
            break;
        co_await engine::NextFrame();
        factor += engine::Time::deltaTime();
    }
    // The fill reached its target: the float is over.
    OnEndProgressFill();
}

// [SECTION] Progress bar

void ProgressBar::Awake() {
    if (engine::GameObject* fill = lifeMeterFill.Get())
        fillTransform = fill->transform();
    // An axis outside 0..2 is pulled to the nearest valid one, which keeps the vector index in
    // range. The ends are read only here, so markers moved or an axis changed later do not alter
    // them.
    const auto at = static_cast<glm::length_t>(std::clamp(axis, 0, 2));
    if (engine::Transform* left = leftTransform.Get())
        leftPos = left->localPosition()[at];
    if (engine::Transform* right = rightTransform.Get())
        rightPos = right->localPosition()[at];
}

void ProgressBar::SetValue(float value) {
    engine::Transform* fill = fillTransform.Get();
    if (!isEnabled || !fill)
        return;
    const float f = std::clamp(value, 0.0f, 1.0f);
    const auto at = static_cast<glm::length_t>(std::clamp(axis, 0, 2));
    glm::vec3 position = fill->localPosition();
    // Slides between the ends, with an extra offset that shrinks from 0.5 to 0 as the bar fills.
    // With ends at -2 and 0, a value of 0.5 gives -2 + 1 + 0.25 = -0.75 and a scale of 0.5; a
    // value of 1 gives exactly the right end.
    position[at] = leftPos + (rightPos - leftPos) * f + (1.0f - f) * 0.5f;
    fill->SetLocalPosition(position);
    glm::vec3 scale = fill->localScale();
    scale[at] = f;
    fill->SetLocalScale(scale);
}

void ProgressBar::Enable() {
    // Values given while disabled were dropped, not stored, so the fill keeps its old place until
    // the next SetValue.
    isEnabled = true;
    gameObject()->SetActive(true);
    for (engine::Transform* child : gameObject()->transform()->children())
        child->gameObject()->SetActive(true);
}

void ProgressBar::Disable() {
    isEnabled = false;
    for (engine::Transform* child : gameObject()->transform()->children())
        child->gameObject()->SetActive(false);
    gameObject()->SetActive(false);
}

void ProgressBar::OnCloned(const engine::CloneMap& map) {
    // Only the references set from outside are remapped; Awake takes fillTransform from
    // lifeMeterFill.
    GameUI::RemapRef(lifeMeterFill, map);
    GameUI::RemapRef(leftTransform, map);
    GameUI::RemapRef(rightTransform, map);
}
