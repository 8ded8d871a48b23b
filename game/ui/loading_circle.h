#pragma once
// LoadingCircle: turns its centre through a list of angles, one step every
// `_stepsDelayInSec` seconds, while its object is active. The step counter
// is never reset, so the circle goes on where it stopped when shown again.

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/task.h"

namespace GameUI {

class LoadingCircle : public engine::Component {
public:
    LoadingCircle() = default;
    LoadingCircle(const LoadingCircle&) = default;

    engine::Ref<engine::Transform> _centerAnchorTr;
    // Degrees about the depth axis. An empty list leaves the centre still.
    std::vector<float> _angels;
    float _stepsDelayInSec = 0.25f;

    int32_t Index() const { return _index; }

protected:
    void OnEnable() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    engine::Task Spin();
    int32_t _index = 0;
};

}  // namespace GameUI
