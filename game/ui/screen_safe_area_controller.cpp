/*
 * Turns the screen's side insets into anchor offsets for one widget. Each fit works from the
 * current screen and keeps no result, so a later fit simply replaces an earlier one.
 */
#include "game/ui/screen_safe_area_controller.h"

#include <cmath>

#include <glm/vec3.hpp>

#include "engine/core/game_object.h"
#include "engine/render/screen.h"
#include "engine/ui/ui_root.h"
#include "engine/ui/ui_widget.h"
#include "game/ui/ref_remap.h"

void ScreenSafeAreaController::Awake() {
    Fit();
}

void ScreenSafeAreaController::Start() {
    StartTask(FitNextFrame());
}

engine::Task ScreenSafeAreaController::FitNextFrame() {
    co_await engine::NextFrame();
    Fit();
}

void ScreenSafeAreaController::OnCloned(const engine::CloneMap& map) {
    GameUI::RemapRef(_target, map);
    GameUI::RemapRef(_safeAreaWidget, map);
}

void ScreenSafeAreaController::Fit() {
    engine::ui::UIWidget* widget = _safeAreaWidget.Get();
    if (!widget)
        return;
    int32_t left = _otherDevicesLeftPadding;
    // Passed on unnegated, so a right padding that should move the edge inwards has to be stored
    // as a negative number.
    int32_t right = _otherDevicesRightPadding;
    const engine::ScreenRect safe = engine::Screen::safeArea();
    const float screenWidth = static_cast<float>(engine::Screen::width());
    const float leftInset = safe.x;
    const float rightInset = screenWidth - (safe.x + safe.width);
    if (safe.width > 0.0f && (leftInset > 0.0f || rightInset > 0.0f)) {
        const engine::ui::UIRoot* root = engine::ui::UIRoot::Find(widget->transform());
        const float toVirtual = root ? root->pixelSizeAdjustment() : 1.0f;
        // With a screen 2400 wide, a safe area at x 100 and 2200 wide, and a factor of 0.5, left
        // becomes 50 and right -50. Rounding up keeps a fraction of a pixel from slipping under
        // the notch.
        left = static_cast<int32_t>(std::ceil(leftInset * toVirtual));
        right = -static_cast<int32_t>(std::ceil(rightInset * toVirtual));
    }
    widget->SetAnchor(_target.Get(), left, 0, right, 0);
    widget->transform()->SetLocalPosition(glm::vec3(0.0f));
    widget->transform()->SetLocalScale(glm::vec3(1.0f));
    widget->ResetAndUpdateAnchors();
}
