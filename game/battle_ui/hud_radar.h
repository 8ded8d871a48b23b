#pragma once
// The radar: a rectangle of the HUD that shows the other players around the
// local player, turned so that the local player's forward points up. A
// player's point exists from spawn to death but shows only while that
// player makes noise: each noise shows it for 4.5 s more, at most 9 s.

#include <vector>

#include "engine/core/object.h"
#include "engine/core/task.h"
#include "game/battle_ui/base_hud_object.h"
#include "game/battle_ui/fresh.h"

namespace engine {
class Transform;
}
namespace engine::ui {
class UIWidget;
}

namespace GameUI::HUD {

class RadarPoint {
public:
    RadarPoint(engine::Transform* target, engine::Transform* point);
    engine::Transform* accordingTransform() const { return _according.Get(); }
    engine::Transform* radarPoint() const { return _point.Get(); }
    // Destroys the point object at once.
    void DestroyPoint();

private:
    engine::Ref<engine::Transform> _according;
    engine::Ref<engine::Transform> _point;
};

class HUDRadarPanel final : public BaseHUDObject {
public:
    HUDRadarPanel() = default;
    HUDRadarPanel(const HUDRadarPanel&) = default;

    // [SECTION] Set in the template.
    engine::Ref<engine::Transform> _pointsParent;
    engine::Ref<engine::ui::UIWidget> _bordersWidget;

    void Init(engine::Transform* relatedTransform);
    bool IsContainTarget(const engine::Transform* target) const;
    void AddRadarTarget(engine::Transform* target);
    void RemoveRadarTarget(const engine::Transform* target);
    void ClearRadar();
    void ShowTarget(engine::Transform* target);
    void HideTarget(const engine::Transform* target);
    void UpdateTargets();
    // Tracks every other living player of the roster, drops the dead.
    void TrackLivingPlayers();
    const std::vector<RadarPoint>& Targets() const { return *_targets; }
    // The point of a tracked player; none when it is not tracked.
    engine::Transform* PointOf(const engine::Transform* target) const;

protected:
    void Awake() override;
    void OnCloned(const engine::CloneMap& map) override;
    void LateUpdate() override;

private:
    // The next point object: the last child, or a copy of it once every
    // child has a target; none (and an error) with no child left.
    engine::Transform* TakePoint();
    void KeepTemplate();
    RadarPoint* Find(const engine::Transform* target);

    Fresh<std::vector<RadarPoint>> _targets;
    engine::Ref<engine::Transform> _relatedTransform;
    // The first child of the points' parent, kept inactive as the pattern.
    engine::Ref<engine::Transform> _pointTemplate;
};

// The players who made noise and how long each still shows; the highlight
// task that counts them down runs on the given host component.
class RadarConfiguration {
public:
    static constexpr float targetHighlightTime = 4.5f;
    static constexpr float maxHighlightTime = 9.0f;

    // A remote player's shot, special shot or noisy animation.
    static void Noize(engine::Transform* noizeFrom);
    // Seconds the player still shows; 0 when it is not listed.
    static float Remaining(const engine::Transform* target);
    // Forgets every entry and stops the task (a new battle).
    static void Reset();
};

}  // namespace GameUI::HUD
