/*
 * Measures the widgets under the object and sets a target widget's height from them. Awake records
 * the starting bounds, each fit replaces the current ones, and difference compares the two sizes.
 */
#include "game/ui/content_size_fitter.h"

#include <utility>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/ui/ui_math.h"
#include "engine/ui/ui_widget.h"
#include "game/ui/ref_remap.h"

namespace {
constexpr const char* kUnassigned = "unassigned widget to fit";
}

void ContentSizeFitter::Awake() {
    origin = ContentBounds();
    // Until the first fit both bounds are equal, so difference gives zero.
    current = origin;
}

void ContentSizeFitter::OnCloned(const engine::CloneMap& map) {
    GameUI::RemapRef(widgetToFit, map);
}

engine::Bounds ContentSizeFitter::ContentBounds() const {
    return engine::ui::UIMath::CalculateRelativeWidgetBounds(transform());
}

void ContentSizeFitter::Fit() {
    if (engine::ui::UIWidget* widget = widgetToFit.Get())
        Fit(widget);
    else
        engine::Log::Error(kUnassigned);
}

void ContentSizeFitter::Fit(engine::ui::UIWidget* widget) {
    // Measured before the null check, so difference is up to date even when no widget is passed.
    current = ContentBounds();
    const glm::vec3 size = current.size();
    engine::Log::Debug("[ContentSizeFitter] size {}x{}", size.x, size.y);
    // The fraction is cut off: a height of 120.7 with an offset of 10 gives 130.
    if (widget)
        widget->SetHeight(offset + static_cast<int32_t>(size.y));
}

void ContentSizeFitter::FitOnFrameEnd(std::function<void()> OnFit) {
    if (!widgetToFit) {
        engine::Log::Error(kUnassigned);
        // OnFit is not called on this path.
        return;
    }
    StartTask(FitAtFrameEnd(std::move(OnFit)));
}

// The callback is taken by value, so the coroutine owns it across the wait. If the widget goes
// away meanwhile, Fit logs the error and OnFit still runs.
engine::Task ContentSizeFitter::FitAtFrameEnd(std::function<void()> OnFit) {
    co_await engine::EndOfFrame();
    Fit();
    if (OnFit)
        OnFit();
}

glm::vec2 ContentSizeFitter::difference() const {
    const glm::vec3 d = current.size() - origin.size();
    return {d.x, d.y};
}
