/*
 * Fills the function slots through which the layers below learn about the battle without including
 * its code. The hooks that ask about a battle look up the roster, clock or connection at each
 * call, not at installation, so one Install serves one battle after another. With no battle most
 * of them give a neutral answer such as false, zero or the wall clock, while the earned-experience
 * hook throws. The remaining hooks pass events of the map loader on to analytics, quests and
 * windows, and the restart step leaves the room.
 */
#include "game/battle/battle_services.h"

#include <optional>
#include <stdexcept>
#include <string>

#include "engine/core/runtime.h"
#include "game/battle/battle_network_manager.h"
#include "game/battle/battle_server_connection_controller.h"
#include "game/battle/game_mode.h"
#include "game/battle/game_score.h"
#include "game/battle/player_manager.h"
#include "game/battle/zombie_mode_config.h"
#include "game/foundation/battle_scene_loader.h"
#include "game/foundation/restart_steps.h"
#include "game/foundation/service_hooks.h"
#include "game/fx/fx_hooks.h"
#include "game/matchmaking/map.h"
#include "game/matchmaking/map_mode.h"
#include "game/matchmaking/my_room_setting.h"
#include "game/net/auth.h"
#include "game/platform/analytic.h"
#include "game/progression/quest_battle_feed.h"
#include "game/progression/quests_manager.h"
#include "game/ui/popup_manager.h"
#include "game/ui/windows_manager.h"

namespace {

// Null stands both for no battle and for a roster that has no settings, so the hooks below need a
// single check.
MyRoomSetting* Room() {
    KXPlayerManager* roster = PlayerManager::Instance();
    return roster ? roster->RoomSettings() : nullptr;
}

}  // namespace

// The lambdas capture nothing, so an installed hook cannot hold on to a roster or connection of an
// earlier battle.
void BattleServices::Install() {
    BattleServerConnectionController::Install();
    KXPlayerManager::RegisterCharacterTemplates();
    RegisterModeTemplates();
    KXPlayerManager::RegisterMapItemTemplates();
    MyRoomSetting::SetZombieModeConfigReader(ZombieModeConfig::Read);

    // Effects time their lives on the battle clock; outside a battle, the wall clock.
    FxHooks::networkTimeMs = []() -> int64_t {
        if (TimeManager* clock = TimeManager::Instance())
            return clock->NetworkTime();
        // A millisecond has 10'000 ticks: 25'000'000 ticks become 2'500 ms.
        return engine::Time::localNowTicks() / 10'000;
    };

    ServiceHooks::battleRunning = [] { return PlayerManager::Instance() != nullptr; };
    // Two kinds of absence are kept apart: no score at all is a caller's error and throws, while a
    // score without a row for this user gives an empty optional.
    ServiceHooks::battleEarnedExp = []() -> std::optional<int32_t> {
        KXPlayerManager* roster = PlayerManager::Instance();
        GameScore* score = roster ? roster->GameScore() : nullptr;
        if (!score)
            throw std::logic_error("the battle has no score");
        CombatPlayer* local = roster->LocalPlayer();
        // Until the local player has joined the roster, the signed-in account's id finds the row.
        const int32_t user = local ? local->AuthID() : static_cast<int32_t>(Auth::UserID());
        const ScorePlayer* row = score->GetScore(user);
        return row ? std::optional<int32_t>(row->Exp()) : std::nullopt;
    };
    // The battle connection says whether the player is in a battle room.
    GameUI::PopupManager::IsInBattleSlot() = [] {
        // This follows the room held by the connection, not the roster, so it can differ from
        // battleRunning while one exists without the other.
        BattleServerConnectionController* battle = BattleServerConnectionController::Instance();
        return battle && battle->IsUserNowInBattle();
    };

    auto* feed = Quests::QuestBattleFeed::Instance();
    // The feed's other hooks fall back to the account id or to zero, so this is the one that tells
    // whether a real battle stands behind their answers.
    feed->IsRosterReady = [] {
        KXPlayerManager* roster = PlayerManager::Instance();
        return roster && roster->IsInit() && roster->RoomSettings();
    };
    feed->LocalUserId = [] {
        KXPlayerManager* roster = PlayerManager::Instance();
        CombatPlayer* local = roster ? roster->LocalPlayer() : nullptr;
        return local ? local->AuthID() : static_cast<int32_t>(Auth::UserID());
    };
    feed->RoomMapId = []() -> int16_t {
        MyRoomSetting* room = Room();
        return room && room->Map() ? static_cast<int16_t>(room->Map()->MapID) : int16_t{0};
    };
    feed->RoomGameMode = []() -> uint8_t {
        MyRoomSetting* room = Room();
        return room ? static_cast<uint8_t>(room->GameMode()) : uint8_t{0};
    };

    // The loader hands the mode over as a plain number; it becomes the enum again here to find its
    // name.
    BattleSceneLoader::mapStarted = [](const std::string& map, int32_t mode) {
        Analytic::MapStarted(map, MapMode::Name(static_cast<MapMode::MODE>(mode)));
    };
    BattleSceneLoader::createContractObserver = [] {
        Quests::QuestsManager::Instance()->CreateQuestGameEventsObserver();
    };
    BattleSceneLoader::dropWindowRestore = [] {
        GameUI::WindowsManager::QueueForRestoringAfterHome = nullptr;
    };

    // A restart inside a battle leaves its room as the player's own leave;
    // outside one there is nothing to leave. The HUD's part of the step comes
    // with the battle UI.
    RestartSteps::Set(RestartStep::Battle, [] {
        // The connection can exist with no battle running, so the roster has to be there too
        // before the room is left.
        BattleServerConnectionController* battle = BattleServerConnectionController::Instance();
        if (battle && PlayerManager::Instance())
            battle->OnRestartGame();
    });
    RestartSteps::SetDescriber(RestartObject::BattleServerConnectionController, [] {
        return std::string(BattleServerConnectionController::Instance()
                               ? "BattleServerConnectionController"
                               : "null");
    });
}
