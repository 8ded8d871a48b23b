#pragma once
// The game-mode controllers the roster drives: it makes one for the room's
// mode when it reads the join data, forwards the mode's part of the
// snapshot and the mode's events to it, and ends it with itself. The server
// decides everything; a controller only mirrors its tables onto map objects,
// the HUD and the score, and keeps the waiting-for-players message in step
// with the count of spawned players.

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/event.h"
#include "engine/realtime/value.h"
#include "game/battle/mode_hud.h"
#include "game/foundation/wiring.h"

class CombatPlayer;
class KXPlayerManager;
namespace engine {
class GameObject;
class Transform;
namespace maps {
struct MapData;
}
}  // namespace engine

class INetworkModeController {
public:
    virtual ~INetworkModeController() = default;
    virtual void UpdateModeData(const engine::realtime::Table& data) = 0;
    virtual void UpdateActor(int32_t actor, const engine::realtime::Table& data) = 0;
    virtual void InitializationData(const engine::realtime::Table& data) = 0;
    virtual void DestroyMode() = 0;
};

enum class UpdatePlayersType : int32_t {
    initPlayer = 0,
    initGame = 1,
    spawn = 2,
    remove = 3,
    kill = 4
};

class BaseGameMode : public INetworkModeController {
public:
    explicit BaseGameMode(KXPlayerManager& roster);
    ~BaseGameMode() override;

    void UpdateActor(int32_t, const engine::realtime::Table&) override {}
    void DestroyMode() override;

    const std::vector<int32_t>& SpawnedAuthIDs() const { return _spawnedAuthIDs; }

protected:
    virtual void OnUpdatePlayersCount(CombatPlayer& player, UpdatePlayersType type) = 0;
    // The waiting message while fewer than two players are spawned, the
    // mode's panel from two on.
    void UpdateWaitingMessage(const std::function<void(bool)>& panel, std::string_view panelName);
    KXPlayerManager& Roster() const { return _roster; }

private:
    void InitGameHandler();
    void InitPlayerHandler(CombatPlayer* player);
    void RemovePlayerHandler(CombatPlayer* player);
    void SpawnNewPlayerHandler(CombatPlayer* player);
    void KillPlayerHandler(CombatPlayer* player);
    void AddSpawned(int32_t authId);

    KXPlayerManager& _roster;
    std::vector<int32_t> _spawnedAuthIDs;
    engine::Subscriptions _rosterSubs;
    // Each player's spawn and kill subscriptions, by the player.
    std::vector<std::pair<CombatPlayer*, engine::Subscriptions>> _playerSubs;
};

// The controller of a room's mode (flag capture, control points, zombie);
// none for the other modes. The flags hang under the roster's "finish4".
std::unique_ptr<INetworkModeController> MakeGameMode(KXPlayerManager& roster, int32_t mapMode);
// The flag and control-point templates of the object pool's map items; the
// program's set-up calls it once.
void RegisterModeTemplates();
// The map's own control points under `finish`, from its data: each
// "ControlPoint<i>" holds the point, its aura and its tablet.
void BuildControlPoints(const engine::maps::MapData& map, engine::Transform& finish);
// A map-placed point's part shown or hidden: its renderers and its object.
void SetPointOn(engine::GameObject& part, bool on);

// Calls a HUD hook, or reports it empty.
template <class Hook, class... Args>
void CallHud(const Hook& hook, std::string_view name, Args&&... args) {
    if (hook)
        hook(std::forward<Args>(args)...);
    else
        Wiring::ReportEmpty("ModeHud::Hooks", name);
}
