#pragma once
// Flag capture: the two flags as the server states them, at home, carried
// or lying, on the map and on the HUD's flag panel. A carried flag hangs on
// its bearer's spine; the local bearer's transforms go out marked.

#include <array>
#include <cstdint>
#include <string_view>

#include <glm/vec3.hpp>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "game/battle/game_mode.h"
#include "game/battle/game_score.h"
#include "game/battle/network_transform.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

using FlagState = ScoreTeam::FlagState;

enum class FlagEventType : int16_t {
    Captured = 0,
    Delivered = 1,
    Droped = 2,
    Returned = 3,
    Resetted = 4
};

class FlagPoint;

// One state of a flag point; each transition gives a new wrapper.
class FlagStateWrapper {
public:
    FlagStateWrapper(FlagState state, FlagPoint* point) : _state(state), _currentPoint(point) {}
    FlagState state() const { return _state; }
    FlagStateWrapper SetAsCaptured(int32_t bearer) const;
    FlagStateWrapper SetAsDropped(const glm::vec3& position) const;
    FlagStateWrapper SetUpFlag() const { return {FlagState::None, _currentPoint}; }

private:
    FlagState _state;
    FlagPoint* _currentPoint;
};

class FlagPoint : public engine::Component {
public:
    static constexpr std::string_view kSpine = "Bip01 Pelvis/Bip01 Spine/Bip01 Spine1";

    engine::Ref<engine::GameObject> flagObject;
    int32_t bearerID = -1;
    int32_t team = 0;
    int64_t lastScanTime = 0;
    float touchDistance = 8;
    FlagStateWrapper stateWrapper{FlagState::None, nullptr};

    void Awake() override { stateWrapper = FlagStateWrapper(FlagState::None, this); }
    FlagState State() const { return stateWrapper.state(); }
    void SetAsCaptured(int32_t bearer) { stateWrapper = stateWrapper.SetAsCaptured(bearer); }
    void SetAsDropped(const glm::vec3& position) {
        stateWrapper = stateWrapper.SetAsDropped(position);
    }
    void SetAsDetached();
    void SetUpFlag(const glm::vec3&) { stateWrapper = stateWrapper.SetUpFlag(); }
};

class FlagCaptureMode final : public BaseGameMode {
public:
    static constexpr int32_t FlgCount = 2;

    FlagCaptureMode(KXPlayerManager& roster, engine::Transform* flagParent);

    void UpdateModeData(const engine::realtime::Table& data) override;
    void InitializationData(const engine::realtime::Table& data) override;

    void SpawnFlag(const NetworkTransform& at, const glm::vec3& basePosition, int32_t team,
                   int32_t bearer);
    // Throws std::out_of_range for a team outside 1..2.
    void SetFlagState(int32_t bearer, int16_t team, FlagEventType type, const NetworkTransform& at);
    void DetachAllFlags();
    FlagPoint* Item(int32_t slot) const;
    bool ModeIsInit() const { return _modeIsInit; }
    static glm::vec3 GetFlagPosition(int32_t team);

protected:
    void OnUpdatePlayersCount(CombatPlayer& player, UpdatePlayersType type) override;

private:
    void ShowOnHud(FlagState state, int32_t team);
    void SetScoreFlag(FlagState state, int32_t team);

    std::array<engine::Ref<FlagPoint>, FlgCount> _flags{};
    engine::Ref<engine::Transform> _flagParent;
    bool _modeIsInit = false;
};
