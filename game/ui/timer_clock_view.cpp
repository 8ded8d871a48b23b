/*
 * Turns a clock hand a little on each update, scaled by the frame's time so that the speed does
 * not depend on the frame rate.
 */
#include "game/ui/timer_clock_view.h"

#include <glm/vec3.hpp>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "game/ui/ref_remap.h"

namespace GameUI::Additional {

void TimerClockView::SetState(bool active) {
    gameObject()->SetActive(active);
}

void TimerClockView::Update() {
    // At a _rotSpeed of 90, a frame of 0.02 seconds turns the hand by 1.8 degrees.
    if (engine::Transform* arrow = _arrowTr.Get())
        arrow->Rotate(glm::vec3(0.0f, 0.0f, _rotSpeed * engine::Time::deltaTime()));
}

void TimerClockView::OnCloned(const engine::CloneMap& map) {
    RemapRef(_arrowTr, map);
}

}  // namespace GameUI::Additional
