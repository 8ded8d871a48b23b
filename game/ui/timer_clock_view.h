#pragma once
// TimerClockView: a clock icon whose hand turns while it is shown.

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"

namespace GameUI::Additional {

class TimerClockView : public engine::Component {
public:
    TimerClockView() = default;
    TimerClockView(const TimerClockView&) = default;

    engine::Ref<engine::Transform> _arrowTr;
    // Degrees per second about the depth axis.
    float _rotSpeed = 1.0f;

    void SetState(bool active);

protected:
    void Update() override;
    void OnCloned(const engine::CloneMap& map) override;
};

}  // namespace GameUI::Additional
