#include "game/battle/game_mode.h"

#include <algorithm>
#include <string>

#include "engine/core/log.h"
#include "game/battle/combat_player.h"
#include "game/battle/player_manager.h"

BaseGameMode::BaseGameMode(KXPlayerManager& roster) : _roster(roster) {
    _rosterSubs += roster.OnGameReady.Subscribe([this] { InitGameHandler(); });
    _rosterSubs +=
        roster.OnPlayerRemove.Subscribe([this](CombatPlayer* p) { RemovePlayerHandler(p); });
    _rosterSubs += roster.OnAddPlayer.Subscribe([this](CombatPlayer* p) { InitPlayerHandler(p); });
}

BaseGameMode::~BaseGameMode() = default;

void BaseGameMode::DestroyMode() {
    _rosterSubs.Clear();
    _playerSubs.clear();
}

void BaseGameMode::AddSpawned(int32_t authId) {
    if (std::find(_spawnedAuthIDs.begin(), _spawnedAuthIDs.end(), authId) == _spawnedAuthIDs.end())
        _spawnedAuthIDs.push_back(authId);
}

void BaseGameMode::InitPlayerHandler(CombatPlayer* player) {
    if (!player)
        return;
    engine::Log::Info("BaseGameMode.InitPlayerHandler(): playerID {0}", player->AuthID());
    engine::Subscriptions subs;
    subs += player->OnSpawnPlayer.Subscribe([this](CombatPlayer* p) { SpawnNewPlayerHandler(p); });
    subs += player->OnKillPlayer.Subscribe([this](CombatPlayer* p) { KillPlayerHandler(p); });
    std::erase_if(_playerSubs, [player](const auto& e) { return e.first == player; });
    _playerSubs.emplace_back(player, std::move(subs));
    OnUpdatePlayersCount(*player, UpdatePlayersType::initPlayer);
}

void BaseGameMode::KillPlayerHandler(CombatPlayer* player) {
    if (player)
        OnUpdatePlayersCount(*player, UpdatePlayersType::kill);
}

void BaseGameMode::RemovePlayerHandler(CombatPlayer* player) {
    if (!player)
        return;
    engine::Log::Info("BaseGameMode.RemovePlayerHandler(): playerID {0}", player->AuthID());
    std::erase_if(_playerSubs, [player](const auto& e) { return e.first == player; });
    std::erase(_spawnedAuthIDs, player->AuthID());
    OnUpdatePlayersCount(*player, UpdatePlayersType::remove);
}

void BaseGameMode::SpawnNewPlayerHandler(CombatPlayer* player) {
    if (!player)
        return;
    engine::Log::Info("BaseGameMode.SpawnNewPlayerHandler(): playerID {0}", player->AuthID());
    AddSpawned(player->AuthID());
    OnUpdatePlayersCount(*player, UpdatePlayersType::spawn);
}

void BaseGameMode::InitGameHandler() {
    engine::Log::Info("BaseGameMode.InitGameHandler()");
    ModeHud& hud = ModeHud::Hooks();
    if (!hud.isInited || !hud.isInited())
        CallHud(hud.init, "HUDManager.Init");
    // A handler may change the roster: walk a copy.
    std::vector<CombatPlayer*> players;
    for (const auto& [actor, ref] : _roster.Players())
        if (CombatPlayer* p = ref.Get())
            players.push_back(p);
    for (CombatPlayer* p : players) {
        if (p->IsDead())
            continue;
        AddSpawned(p->AuthID());
        OnUpdatePlayersCount(*p, UpdatePlayersType::spawn);
    }
}

void BaseGameMode::UpdateWaitingMessage(const std::function<void(bool)>& panel,
                                        std::string_view panelName) {
    ModeHud& hud = ModeHud::Hooks();
    const auto n = static_cast<int32_t>(_spawnedAuthIDs.size());
    if (n < 2) {
        const bool showing = hud.isMessagePanelActive && hud.isMessagePanelActive();
        if (!showing) {
            CallHud(panel, panelName, false);
            CallHud(hud.showCenterMessage, "HUDManager.ShowCenterMessage",
                    ModeHud::kWaitingTeamPlayers);
        }
        CallHud(hud.setCenterMessageParameters, "HUDManager.SetCenterMessageParameters",
                std::vector<std::string>{std::to_string(n), "2"});
    } else {
        CallHud(hud.hideCenterMessage, "HUDManager.HideCenterMessage");
        CallHud(panel, panelName, true);
    }
}
