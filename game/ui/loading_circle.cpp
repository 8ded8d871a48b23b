/*
 * Turns a transform through listed angles from an endless task that OnEnable starts.
 */
#include "game/ui/loading_circle.h"

#include <glm/vec3.hpp>

#include "engine/core/transform.h"
#include "game/ui/ref_remap.h"

namespace GameUI {

void LoadingCircle::OnEnable() { StartTask(Spin()); }

engine::Task LoadingCircle::Spin() {
    for (;;) {
        engine::Transform* center = _centerAnchorTr.Get();
        if (center && !_angels.empty()) {
            const auto count = static_cast<int32_t>(_angels.size());
            // The remainder picks the angle: with 8 angles, step 10 uses entry 2.
            center->SetLocalEulerAngles(glm::vec3(0.0f, 0.0f, _angels[_index % count]));
        }
        // Waiting after the turn shows the first angle at once.
        co_await engine::Seconds(_stepsDelayInSec);
        ++_index;
    }
}

void LoadingCircle::OnCloned(const engine::CloneMap& map) { RemapRef(_centerAnchorTr, map); }

}  // namespace GameUI
