#pragma once
// The battle roster: the one object of a battle scene that knows every
// player in the room, the local player and the room's settings, and applies
// the server's battle events about players. The event hub hands it every
// incoming event; the roster sends nothing itself. A problem seen while
// applying one event ends that event's handling, never the roster.
// PlayerManager is the concrete roster of a battle scene and its instance.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/realtime/value.h"
#include "game/battle/combat_player.h"
#include "game/battle/network_transform.h"
#include "game/net/realtime/zarvo_codes.h"

class MyRoomSetting;

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

// What the roster tells the battle HUD's state machine.
enum class HudCall { Play, TimeOver, ShowSelectTeam, HideSelectTeam };

class KXPlayerManager : public engine::Component {
public:
    static constexpr std::string_view kLocalTemplate = "Fighter_locomotion";
    static constexpr std::string_view kEnemyTemplate = "Enemy_Fighter_locomotion";
    // The largest player count of any map.
    static constexpr int32_t kMaxMapPlayers = 16;
    static constexpr int32_t kControlPoints = 5;
    static constexpr glm::vec3 kParking{10000, 0, 0};

    KXPlayerManager();
    ~KXPlayerManager() override;

    engine::Event<CombatPlayer*> OnPlayerRemove;
    engine::Event<CombatPlayer*> OnAddPlayer;
    engine::Event<> PlayerManagerInitedAction;
    engine::Event<> OnLocalPlayerReadyToPlay;
    engine::Event<> OnGameReady;

    // The battle HUD's state machine; filled by the battle UI.
    static std::function<void(HudCall)>& HudSlot();
    // Builds the soldier around a character template's object (local: the
    // player's own); filled by the soldier folder.
    static std::function<void(engine::GameObject&, bool local)>& AssembleSoldierSlot();
    // Registers the two character templates in the resources; the program's
    // set-up calls it once.
    static void RegisterCharacterTemplates();
    // Runs once the local player is set up, to make what watches the battle
    // after the local player's death; filled by the soldier folder.
    static std::function<void(KXPlayerManager&)>& LocalPlayerSetUpSlot();

    // [SECTION] Handlers of the battle event hub.
    // An incoming event about players (the join and the snapshot come
    // through the hub's own steps); a handler's failure is logged and
    // dropped.
    void OnBattleEvent(ZarvoEventCode code, int32_t actor, const engine::realtime::Table& data);
    void Init(const engine::realtime::Table& joinData);
    void SetGameState(const engine::realtime::Table& snapshot);
    void DestroyEnemy(int32_t actor);
    void InitMe(int32_t actor, const engine::realtime::Table& actorData);
    void InitEnemy(int32_t actor, const engine::realtime::Table& actorData);
    void SpawnPlayer(int32_t actor, const engine::realtime::Table& spawn);
    void SpawnMe(int32_t actor, const NetworkTransform& at, int16_t team, int32_t health,
                 int32_t energy, ZombieType zombieType);
    void SpawnEnemy(int32_t actor, const NetworkTransform& at, int16_t team, bool resurrect,
                    ZombieType zombieType);
    void InitSpawnPlayers(const engine::realtime::Table& scoreTable);
    void SetupPlayerAnimations(const engine::realtime::Table& animations);
    CombatPlayer* ProcessAnimationEvent(int32_t actor, const engine::realtime::Table& data);
    void MovePlayer(int32_t actor, const engine::realtime::Table& data);

    // [SECTION] For the rest of the client.
    const std::map<int32_t, engine::Ref<CombatPlayer>>& Players() const { return _players; }
    CombatPlayer* Player(int32_t actor) const;
    CombatPlayer* LocalPlayer() const { return _localPlayer.Get(); }
    MyRoomSetting* RoomSettings() const { return _roomSettings.get(); }
    bool IsInit() const { return _isInit; }
    bool Paused() const;
    int64_t LastKill() const { return _lastKill; }
    std::vector<uint8_t>& AllReceivedRewards() { return _allReceivedRewards; }
    const std::array<engine::Ref<engine::Transform>, kControlPoints>& ControlPoints() const {
        return _cpoints;
    }
    int32_t ControlPointCount() const;
    CombatPlayer* GetPlayerByAuthID(int32_t userId) const;

    // [SECTION] Cameras. The free camera is the one that shows the battle
    // now; the overview camera is the map's object named kAreaCamera.
    static constexpr std::string_view kAreaCamera = "AreaViewCamera";
    void CameraSwitch(engine::GameObject* oldCamera, engine::GameObject* newCamera);
    void CameraSwitch(engine::GameObject* newCamera);
    void UseAreaCamera();
    void DisableAreaCamera();
    engine::GameObject* FreeCamera() const { return _freeCamera.Get(); }
    // The map's overview camera; a scene may set it, else it is found by name.
    engine::GameObject* AreaCamera();
    void SetAreaCamera(engine::GameObject* camera) { _areaCamera = camera; }
    // On every player listed now; players added later are not covered. The
    // handler stays subscribed while the caller keeps the result.
    engine::Subscriptions AddKillEvent(const std::function<void(CombatPlayer*)>& handler);
    engine::Subscriptions AddSpawnEvent(const std::function<void(CombatPlayer*)>& handler);

    void OnDestroy() override;

private:
    void InitGameMode();
    void ScanControlPoints(bool on);
    void ReturnToPool(CombatPlayer& player);
    void MarkEnemy(CombatPlayer& player);
    void Hud(HudCall call);
    bool DeathmatchMode() const;
    bool ZombieMode() const;

    std::map<int32_t, engine::Ref<CombatPlayer>> _players;
    engine::Ref<CombatPlayer> _localPlayer;
    std::unique_ptr<MyRoomSetting> _roomSettings;
    bool _isInit = false;
    int64_t _lastKill = 0;
    std::vector<uint8_t> _allReceivedRewards;
    std::array<engine::Ref<engine::Transform>, kControlPoints> _cpoints{};
    engine::Ref<engine::GameObject> _freeCamera;
    engine::Ref<engine::GameObject> _areaCamera;
};

class PlayerManager final : public KXPlayerManager {
public:
    // None outside a battle scene.
    static KXPlayerManager* Instance();
    void Awake() override;
    void OnDestroy() override;
};
