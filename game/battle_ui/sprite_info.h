#pragma once
// SpriteInfo: a billboard that turns to the camera the player looks through
// after each frame's updates, or away from it when inverted (so that a text
// that the camera would see mirrored reads right).

#include "engine/core/component.h"

namespace engine {
class GameObject;
}

class KXPlayerManager;

namespace GameUI {

class SpriteInfo final : public engine::Component {
public:
    SpriteInfo() = default;
    SpriteInfo(const SpriteInfo&) = default;

    bool Invert = false;

    // The camera the player looks through: the roster's overview camera
    // while it is on, else its free camera; none without either.
    static engine::GameObject* ActiveCamera(KXPlayerManager* roster);

protected:
    void LateUpdate() override;
};

}  // namespace GameUI
