/*
 * Drives the colours of the crosshair sprites and, in the dynamic view, the width and alpha of the
 * frame that answers hits. Awake builds the tweeners, so the methods that use them check for them
 * first. A hit widens the frame through ShowHitIndicators; Update then shrinks it frame by frame
 * and lets the fade run once it is at its least width. One flag, written by SetSpritesColor, tells
 * both colour tweeners whether to advance.
 */
#include "game/battle_ui/crosshair_views.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_widget.h"
#include "game/ui/ref_remap.h"

namespace GameUI::HUD {
namespace {

constexpr glm::vec4 kWhite{1.0f};

float Lerp01(float from, float to, float t) {
    return from + (to - from) * std::clamp(t, 0.0f, 1.0f);
}

}  // namespace

Additional::WidgetGroup CrosshairViewBase::Widgets(const SpriteGroup& sprites) {
    Additional::WidgetGroup widgets;
    for (const auto& sprite : sprites)
        widgets.emplace_back(sprite.Get());
    return widgets;
}

void CrosshairViewBase::Awake() {
    _colorTweener.emplace(Widgets(_crosshairSprites), kWhite, kWhite, _colorTweenDelay,
                          _colorTweenSpeed);
}

void CrosshairViewBase::SetState(bool state) {
    if (gameObject()->activeSelf() != state)
        gameObject()->SetActive(state);
}

void CrosshairViewBase::SetColor(const glm::vec4& color, bool tween) {
    SetSpritesColor(_crosshairSprites, color, tween, ColorTweener());
}

void CrosshairViewBase::SetSpritesColor(const SpriteGroup& sprites, const glm::vec4& color,
                                        bool tween, Additional::GroupWidgetColorTweener* tweener) {
    // The flag is shared: SetHitColor comes through here too, so the latest call decides for the
    // crosshair and hit tweeners alike.
    _processTween = tween;
    if (tween) {
        if (tweener) {
            tweener->ResetToStart(false);
            tweener->TargetColor = color;
        }
        return;
    }
    for (const auto& ref : sprites)
        if (engine::ui::UISprite* sprite = ref.Get())
            sprite->SetColor(color);
}

void CrosshairViewBase::SetCrosshairSpritesColor(const glm::vec4& color) {
    for (const auto& ref : _crosshairSprites)
        if (engine::ui::UISprite* sprite = ref.Get())
            sprite->SetColor(color);
}

void CrosshairViewBase::Update() {
    ProcessColorTweening(_processTween);
}

void CrosshairViewBase::ProcessColorTweening(bool process) {
    if (!_colorTweener)
        return;
    _colorTweener->ProcessTween = process;
    if (process)
        _colorTweener->Update();
}

void CrosshairViewBase::OnCloned(const engine::CloneMap& map) {
    for (auto& sprite : _crosshairSprites)
        RemapRef(sprite, map);
}

// [SECTION] Dynamic view

void DynamicCrosshairView::Awake() {
    CrosshairViewBase::Awake();
    // Without a hit rect this ref stays empty, and showing, hiding and updating the hit frame then
    // return early.
    if (engine::ui::UIWidget* rect = _hitRect.Get())
        _hitSpritesParentObj = rect->gameObject();
    _hitColorTweener.emplace(Widgets(_hitSprites), kWhite, kWhite, _colorTweenDelay,
                             _colorTweenSpeed);
    _alphaTweener.emplace(Additional::WidgetGroup{_hitRect}, 1.0f, 0.0f, 0.1f, 0.05f);
    _alphaTweener->ProcessTween = false;
    _alphaTweener->SetProgress(1.0f);
}

void DynamicCrosshairView::SetHitWidth(float width) {
    engine::ui::UIWidget* rect = _hitRect.Get();
    if (!rect)
        return;
    // The upper limit follows the crosshair frame, and the lower limit is applied last, so it wins
    // should the two cross. With a frame 30 wide and the default spans 2 and 10, a wanted width of
    // 41.2 rounds up to 42 and is held at 40.
    const engine::ui::UIWidget* frame = _crosshairRect.Get();
    const int32_t most = (frame ? frame->width() : 0) + _maxHitIndicatorsSpan;
    const auto wanted = static_cast<int32_t>(std::ceil(width));
    rect->SetWidth(std::max(_minHitIndicatorsSpan, std::min(wanted, most)));
}

void DynamicCrosshairView::ShowHitIndicators() {
    engine::ui::UIWidget* rect = _hitRect.Get();
    if (!_hitSpritesParentObj || !rect)
        return;
    // Rounding the step up makes even the narrowest frame grow: at width 2 the default step of
    // 0.15 gives 0.3, so the frame goes to 3.
    const auto width = static_cast<float>(rect->width());
    SetHitWidth(width + std::ceil(_hitIndicatorStepPercent * width));
    // Read back after the limits have been applied, so the shrink starts from the width really
    // set.
    _startWidth = static_cast<float>(rect->width());
    _lerpProgress = 0;
}

void DynamicCrosshairView::ForceHideHitIndicators() {
    if (!_hitSpritesParentObj)
        return;
    if (_alphaTweener) {
        _alphaTweener->ProcessTween = false;
        _alphaTweener->ResetToEnd();
    }
    if (_hitColorTweener) {
        _hitColorTweener->ProcessTween = false;
        _hitColorTweener->ResetToStart(true);
    }
    SetHitWidth(static_cast<float>(_minHitIndicatorsSpan));
    // Progress 1 keeps the next Update at the least width; a lower value would bring back the
    // width of the last hit.
    _lerpProgress = 1;
}

void DynamicCrosshairView::SetHitColor(const glm::vec4& color, bool tween) {
    SetSpritesColor(_hitSprites, color, tween, _hitColorTweener ? &*_hitColorTweener : nullptr);
}

void DynamicCrosshairView::ProcessColorTweening(bool process) {
    CrosshairViewBase::ProcessColorTweening(process);
    if (!_hitColorTweener)
        return;
    _hitColorTweener->ProcessTween = process;
    if (process)
        _hitColorTweener->Update();
}

void DynamicCrosshairView::Update() {
    CrosshairViewBase::Update();
    engine::ui::UIWidget* rect = _hitRect.Get();
    if (!_hitSpritesParentObj || !rect)
        return;
    // Progress may run past 1, where Lerp01 holds it. At the default speed of 3 the shrink takes
    // about a third of a second.
    _lerpProgress += engine::Time::deltaTime() * _hitLerpSpeed;
    SetHitWidth(Lerp01(_startWidth, static_cast<float>(_minHitIndicatorsSpan), _lerpProgress));
    if (!_alphaTweener)
        return;
    // While the frame is still wide the alpha is held at the start of its fade, so a hit during a
    // fade begins it anew.
    if (rect->width() > _minHitIndicatorsSpan) {
        _alphaTweener->ProcessTween = false;
        _alphaTweener->ResetToStart();
    } else {
        _alphaTweener->ProcessTween = true;
        _alphaTweener->Update();
        SetHitWidth(static_cast<float>(_minHitIndicatorsSpan));
    }
}

void DynamicCrosshairView::OnCloned(const engine::CloneMap& map) {
    CrosshairViewBase::OnCloned(map);
    for (auto& sprite : _hitSprites)
        RemapRef(sprite, map);
    RemapRef(_hitRect, map);
    RemapRef(_crosshairRect, map);
    RemapRef(_hitSpritesParentObj, map);
}

}  // namespace GameUI::HUD
