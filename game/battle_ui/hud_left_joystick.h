#pragma once
// HUDLeftJoystick: the movement joystick at the left of the battle screen, a
// circular touch area with a knob. It gives soldier control its centre and
// its radius in screen pixels, and shows the knob where soldier control or
// the player's drag puts it.

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "game/battle_ui/base_hud_object.h"
#include "game/battle_ui/fresh.h"

namespace engine {
class Transform;
}

namespace GameUI::HUD {

class HUDLeftJoystick final : public BaseHUDObject {
public:
    HUDLeftJoystick() = default;
    HUDLeftJoystick(const HUDLeftJoystick&) = default;

    // [SECTION] Set in the HUD template.
    engine::Ref<engine::Transform> _insideMarker;
    // The touch area's radius, in the joystick's local units.
    float _colliderRadius = 100.0f;
    float _insideMarkerCircleRadius = 1.0f;
    // True: the knob follows the drag; false: soldier control places it.
    bool updateByDragInside = true;
    glm::vec2 _insideMarkerStartPos{0.0f};

    // Takes the centre and the rim as screen points.
    void Init();
    glm::vec2 GetScreenPos() const;
    // The squared screen distance from the centre to the rim.
    float GetScreenRadius() const;
    // Only while soldier control places the knob: at n × the free radius.
    void SetInsideMarkerPos(glm::vec2 normalizedPos);
    glm::vec2 NormalizedValue() const { return _normalizedValue; }
    float MaxRadius() const { return _maxRadius; }

    // The drag's handlers (the joystick's own object's listener).
    void OnDrag(glm::vec2 screenTouch);
    void OnDragEnd();

protected:
    void Start() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    bool HasCamera() const;

    glm::vec2 _normalizedValue{0.0f};
    float _maxRadius = 0;
    glm::vec3 _insideMarkerScrPos{0.0f};
    glm::vec3 _circlePointScrPos{0.0f};
    Fresh<engine::Subscriptions> _dragSubs;
};

}  // namespace GameUI::HUD
