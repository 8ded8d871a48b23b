/*
 * Splits the work between a mode object, which reads server data and owns the list of markers, and
 * two components on each marker. ControlPoint keeps the owning team and tints the renderers, while
 * ControlPointPill holds the letter and its material. The mode letters a marker as it spawns it,
 * then drives it through SetTeam.
 */
#pragma once
// Control points: up to three capture points the server owns, lettered by
// the order their markers were spawned, coloured by their owner, with the
// HUD's point panel kept in step.

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/render/material.h"
#include "game/battle/game_mode.h"

namespace engine {
class Renderer;
class Transform;
}  // namespace engine

// The numbers are the server's state codes and are cast straight from its data, so they must not
// be renumbered.
enum class ControlPointState : int32_t { None = 0, Capture = 1, Captured = 2 };

class ControlPointPill : public engine::Component {
public:
    std::string letter;
    engine::MaterialPtr Aletter, Bletter, Cletter;

    void SetLetter(int32_t index);
    static std::string GetLetter(int32_t index);
};

class ControlPoint : public engine::Component {
public:
    int32_t Team() const { return _team; }
    // Repaints on every call, even when the team is unchanged.
    void SetTeam(int32_t team) {
        _team = team;
        UpdateTeamColor();
    }
    void UpdateTeamColor();
    std::string letter();
    void SetLeterOnPill(int32_t index);
    static glm::vec4 TeamColor(int32_t team);

private:
    ControlPointPill* Pill();
    int32_t _team = -1;
    // Filled by the first UpdateTeamColor that finds renderers.
    std::vector<engine::Ref<engine::Renderer>> _grphx;
    engine::Ref<ControlPointPill> _pill;
};

class ControllPointGameMode final : public BaseGameMode {
public:
    ControllPointGameMode(KXPlayerManager& roster, engine::Transform* parent);

    void UpdateModeData(const engine::realtime::Table& data) override;
    void InitializationData(const engine::realtime::Table& data) override;

    ControlPoint* SpawnControllPoint(const glm::vec3& position);
    void SetControlPoint(const engine::realtime::Table& point);
    void SetPointState(int32_t index, ControlPointState state, int32_t team, uint8_t progress);
    static glm::vec3 GetPosition(int32_t index);
    const std::vector<engine::Ref<ControlPoint>>& Points() const { return _points; }

protected:
    void OnUpdatePlayersCount(CombatPlayer& player, UpdatePlayersType type) override;

private:
    // Index 1 from the server is element 0 here; removing or reordering entries would misdirect
    // later updates.
    std::vector<engine::Ref<ControlPoint>> _points;
    engine::Ref<engine::Transform> _parent;
};
