#pragma once
// ScreenSafeAreaController: stretches a widget over its target between the
// screen's side edges, keeping clear of a notch. On a screen whose safe area
// is narrower than the screen, the insets are the safe area's (in virtual
// pixels); on every other device they are the template's paddings. Fitted
// when the object wakes and once more one frame after it starts, when the
// screen's layout has settled.

#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"

namespace engine::ui {
class UIWidget;
}

class ScreenSafeAreaController : public engine::Component {
public:
    ScreenSafeAreaController() = default;
    ScreenSafeAreaController(const ScreenSafeAreaController&) = default;

    engine::Ref<engine::Transform> _target;
    engine::Ref<engine::ui::UIWidget> _safeAreaWidget;
    // Offsets of the left and right anchors, in virtual pixels.
    int32_t _otherDevicesLeftPadding = 0;
    int32_t _otherDevicesRightPadding = 0;

    void Fit();

protected:
    void Awake() override;
    void Start() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    engine::Task FitNextFrame();
};
