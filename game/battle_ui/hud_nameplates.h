#pragma once
// The nameplate over every other player's body (name in the team's colour,
// the domination icon and a life bar, turned to the camera) and the HUD's
// direction arrows that turn towards another object.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/render/material.h"
#include "game/battle_ui/fresh.h"

namespace engine {
class MeshRenderer;
class Renderer;
class TextMesh;
class Transform;
}  // namespace engine
namespace engine::ui {
class UIProgressBar;
}

class CombatPlayer;

namespace GameUI {

class EnemyInfo final : public engine::Component {
public:
    EnemyInfo();
    EnemyInfo(const EnemyInfo&) = default;

    static constexpr int64_t TargetSetPeriod = 20'000'000;
    static constexpr std::array<glm::vec4, 3> kTeamColours{
        glm::vec4(0.5803922f, 0.7450981f, 0.04313726f, 1.0f),
        glm::vec4(0.9058824f, 0.4156863f, 0.3647059f, 1.0f),
        glm::vec4(0.3647059f, 0.6627451f, 0.9058824f, 1.0f)};

    // [SECTION] Set in the template.
    engine::Ref<engine::ui::UIProgressBar> lifeBar;
    engine::Ref<engine::TextMesh> userName;
    engine::Ref<engine::MeshRenderer> dominationIcon;

    // Puts a nameplate on a remote player's body (once; a pooled body keeps
    // its own) that fills and shows at each spawn and hides at death.
    static EnemyInfo* AttachTo(CombatPlayer& player);

    // At a spawn: the player's name and team, shown.
    void Fill(CombatPlayer* player);
    void OnKilled(CombatPlayer* player);
    void SetName(const std::string& name);
    void SetTeam(int32_t team);
    void SetDomination(bool isDominator);
    void SetLife(float value);
    void Show();
    void Hide();
    bool Visible() const { return _show; }
    int32_t team() const { return _team; }
    void SetIsTarget(bool value);
    bool IsTarget();
    // Whether the local player can read the name now.
    bool NameReadable() const;
    bool NameShown() const;

protected:
    void Awake() override;
    void LateUpdate() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    engine::Ref<engine::Renderer> _userNameRenderer;
    std::vector<engine::Ref<engine::Renderer>> _renderers;
    int32_t _team = 0;
    bool _show = false;
    int64_t _lastTargetTime = 0;
    bool _isTarget = false;
    Fresh<engine::Subscriptions> _playerEvents;
};

// An arrow of the HUD that turns to show where Target lies from Me's
// facing; the pointed part thins with distance.
class TargetPointer : public engine::Component {
public:
    TargetPointer() = default;
    TargetPointer(const TargetPointer&) = default;

    engine::Ref<engine::Transform> Me, Target;
    float angle = 0;
    int32_t TargetID = -3;
    engine::Ref<engine::Transform> pointer;

    void SetColor(const glm::vec4& colour);
    // The turn towards d from the forward f, in degrees: positive to the
    // left, negative to the right, 180 behind.
    static float AngleTo(const glm::vec3& forward, const glm::vec3& d);
    static float PointerScale(float distance);

protected:
    void LateUpdate() override;
    void OnCloned(const engine::CloneMap& map) override;
    // The arrow's tint material (its renderer's own copy); found on first
    // colouring.
    engine::Material* Tint();
    engine::Ref<engine::Renderer> _tintRenderer;
};

class FlagPointer final : public TargetPointer {
public:
    FlagPointer() = default;
    FlagPointer(const FlagPointer&) = default;
    // Only the opacity of the tint changes.
    void SetAlpha(float alpha);
};

}  // namespace GameUI
