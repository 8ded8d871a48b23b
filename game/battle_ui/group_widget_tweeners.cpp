/*
 * Steps the opacity or colour of a list of widgets towards a target, frame by frame. Each tweener
 * counts its delay down in Update, then grows a progress value and uses it, clamped to 0..1, as
 * the blend factor on each live widget's current value. The reset methods restart delay and
 * progress but leave ProcessTween as it is.
 */
#include "game/battle_ui/group_widget_tweeners.h"

#include <algorithm>
#include <glm/common.hpp>
#include <sstream>

#include "engine/core/runtime.h"
#include "engine/ui/ui_widget.h"

namespace GameUI::Additional {
namespace {

float Clamp01(float t) {
    return std::clamp(t, 0.0f, 1.0f);
}

}  // namespace

GroupWidgetAlphaTweener::GroupWidgetAlphaTweener(WidgetGroup widgets, float startAlpha,
                                                 float targetAlpha, float delay, float lerpSpeed)
    : StartAlpha(startAlpha),
      TargetAlpha(targetAlpha),
      LerpSpeed(lerpSpeed),
      Delay(delay),
      _widgets(std::move(widgets)),
      _delay(delay) {}

void GroupWidgetAlphaTweener::SetProgress(float progress) {
    _progress = progress;
    // Only the factor is clamped; Progress() can go past 1. The blend compounds: from opacity 0 to
    // target 1, progress 0.1 and then 0.2 give 0.1 and then 0.1 + 0.9 × 0.2 = 0.28, not 0.2.
    const float t = Clamp01(progress);
    for (const auto& ref : _widgets)
        if (engine::ui::UIWidget* widget = ref.Get())
            widget->SetAlpha(widget->alpha() + (TargetAlpha - widget->alpha()) * t);
}

void GroupWidgetAlphaTweener::ResetToStart() {
    _delay = Delay;
    _progress = 0;
    for (const auto& ref : _widgets)
        if (engine::ui::UIWidget* widget = ref.Get())
            widget->SetAlpha(StartAlpha);
}

void GroupWidgetAlphaTweener::ResetToEnd() {
    _delay = Delay;
    _progress = 1;
    for (const auto& ref : _widgets)
        if (engine::ui::UIWidget* widget = ref.Get())
            widget->SetAlpha(TargetAlpha);
}

void GroupWidgetAlphaTweener::Update() {
    if (!ProcessTween)
        return;
    const float dt = engine::Time::deltaTime();
    // The frame that uses up the delay already counts in full: with a delay of 0.05 s and frames
    // of 0.02 s, the third frame leaves -0.01 and adds 0.02 × LerpSpeed.
    _delay -= dt;
    if (_delay <= 0)
        SetProgress(_progress + dt * LerpSpeed);
}

GroupWidgetColorTweener::GroupWidgetColorTweener(WidgetGroup widgets, const glm::vec4& startColor,
                                                 const glm::vec4& targetColor, float delay,
                                                 float lerpSpeed)
    : StartColor(startColor),
      TargetColor(targetColor),
      LerpSpeed(lerpSpeed),
      Delay(delay),
      _widgets(std::move(widgets)),
      _delay(delay) {}

void GroupWidgetColorTweener::ResetToStart(bool resetColor) {
    _delay = Delay;
    _progress = 0;
    // With false the timing restarts but the widgets keep their present colours, and the next run
    // blends on from those.
    if (!resetColor)
        return;
    for (const auto& ref : _widgets)
        if (engine::ui::UIWidget* widget = ref.Get())
            widget->SetColor(StartColor);
}

void GroupWidgetColorTweener::Update() {
    if (!ProcessTween)
        return;
    const float dt = engine::Time::deltaTime();
    _delay -= dt;
    if (_delay > 0)
        return;
    _progress += dt * LerpSpeed;
    const float t = Clamp01(_progress);
    for (const auto& ref : _widgets)
        if (engine::ui::UIWidget* widget = ref.Get()) {
            glm::vec4 blended = glm::mix(widget->color(), TargetColor, t);
            // The mix has blended alpha too; putting the widget's own back lets an alpha tweener
            // work on the same widgets.
            blended.a = widget->color().a;
            widget->SetColor(blended);
        }
}

std::string GroupWidgetColorTweener::ToString() const {
    auto colour = [](std::ostringstream& out, const glm::vec4& c) {
        out << "RGBA(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
    };
    std::ostringstream out;
    out << "[GroupWidgetColorTweener] Delay=" << Delay << ", LerpSpeed=" << LerpSpeed
        << ", StartColor=";
    colour(out, StartColor);
    out << ", TargetColor=";
    colour(out, TargetColor);
    out << ", ProcessTween=" << (ProcessTween ? "True" : "False")
        << ", Widgets count=" << _widgets.size();
    return out.str();
}

}  // namespace GameUI::Additional
