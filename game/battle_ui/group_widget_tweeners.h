#pragma once
// Fades a fixed group of UI widgets together, towards a target opacity or a
// target colour. Plain objects: their owner makes them, switches them with
// ProcessTween, resets them and calls Update once a frame. Each frame blends
// from the widgets' current value, so the motion eases out; after the delay
// the blend factor grows by frame time × LerpSpeed and past 1 sits on the
// target.

#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/core/object.h"

namespace engine::ui {
class UIWidget;
}

namespace GameUI::Additional {

using WidgetGroup = std::vector<engine::Ref<engine::ui::UIWidget>>;

class GroupWidgetAlphaTweener {
public:
    GroupWidgetAlphaTweener(WidgetGroup widgets, float startAlpha, float targetAlpha, float delay,
                            float lerpSpeed);

    bool ProcessTween = false;
    float StartAlpha, TargetAlpha;
    float LerpSpeed;
    float Delay;

    float Progress() const { return _progress; }
    // Blends every widget from its opacity towards the target by the value.
    void SetProgress(float progress);
    void ResetToStart();
    void ResetToEnd();
    void Update();

private:
    WidgetGroup _widgets;
    float _delay;
    float _progress = 0;
};

class GroupWidgetColorTweener {
public:
    GroupWidgetColorTweener(WidgetGroup widgets, const glm::vec4& startColor,
                            const glm::vec4& targetColor, float delay, float lerpSpeed);

    bool ProcessTween = false;
    glm::vec4 StartColor, TargetColor;
    float LerpSpeed;
    float Delay;

    float Progress() const { return _progress; }
    void ResetToStart(bool resetColor);
    // Moves the colour only: each widget keeps its opacity.
    void Update();
    std::string ToString() const;

private:
    WidgetGroup _widgets;
    float _delay;
    float _progress = 0;
};

}  // namespace GameUI::Additional
