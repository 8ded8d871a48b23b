#pragma once
// What a dead local player watches: the soldiers that may be watched under
// the game mode's rules, stepped through by the respawn popup's arrows, each
// seen through its own third-person camera; with nobody to watch, the map's
// overview camera. One per battle, made when the local player is set up
// and kept with the roster.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/object.h"

namespace engine {
class GameObject;
}

class CombatPlayer;
class KXPlayerManager;
class MyRoomSetting;

class SpecatorCameraController {
public:
    // The battle HUD's states that rebuild the list outside team modes.
    static constexpr int32_t kZombieDeadZombie = 7;
    static constexpr int32_t kZombieDeadPlayer = 8;

    explicit SpecatorCameraController(KXPlayerManager& roster);

    // The local HUD's state (GameHUD.PlayerState); -1 without a HUD. Filled
    // by the battle UI.
    static std::function<int32_t()>& HudStateSlot();
    // The roster's controller; none before its local player is set up.
    static SpecatorCameraController* Of(const KXPlayerManager* roster);
    // Makes the roster's controller; the roster calls it through its slot.
    static void Create(KXPlayerManager& roster);

    // Rebuilds the list and gives its length.
    int32_t currentSpecatePlayer();
    void NextCamera(bool useAreaCamera);
    void PreviousCamera(bool useAreaCamera);
    void CameraSwitch(engine::GameObject* oldCamera, engine::GameObject* newCamera);
    bool IsPlayerSpectated(const CombatPlayer* player) const;
    void CheckCurrentSpetatorAgent();
    void OnSpawnLocalPlayer();
    void UpdateSpecatorPlayers();

    bool isSpecateOnlySelfTeam = false;
    int32_t currentSpecatorCameraIndex = 0;
    const std::vector<engine::Ref<CombatPlayer>>& PlayersForSpec() const { return _playersForSpec; }
    engine::GameObject* CurrentCamera() const { return _currentSpecatorCamera.Get(); }

private:
    void Step(bool forward, bool useAreaCamera);
    CombatPlayer* Watched() const;

    KXPlayerManager* _roster;
    engine::Ref<CombatPlayer> _localPlayer;
    MyRoomSetting* _roomSettings;
    std::vector<engine::Ref<CombatPlayer>> _playersForSpec;
    engine::Ref<engine::GameObject> _currentSpecatorCamera;
    engine::Subscription _spawned;
};
