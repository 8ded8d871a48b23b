#pragma once
// UIAnchor: keeps its object at one side (or corner, or the centre) of a
// container: the container's widget or panel rectangle, the screen when the
// container is a UI root, or the screen of the root above when there is no
// container. Offsets are fractions of the container's size plus virtual
// pixels. With runOnlyOnce it places the object once and disables itself.

#include <cstdint>

#include <glm/vec2.hpp>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace engine::ui {

class UIAnchor : public Component {
public:
    enum class Side : int32_t {
        BottomLeft = 0,
        Left = 1,
        TopLeft = 2,
        Top = 3,
        TopRight = 4,
        Right = 5,
        BottomRight = 6,
        Bottom = 7,
        Center = 8,
    };

    Ref<GameObject> container;
    Side side = Side::Center;
    bool runOnlyOnce = true;
    glm::vec2 relativeOffset{0.0f};
    glm::vec2 pixelOffset{0.0f};

    // Places the object now.
    void Apply();

protected:
    void Start() override { Update(); }
    void Update() override;
    void OnCloned(const CloneMap& map) override;
};

}  // namespace engine::ui
