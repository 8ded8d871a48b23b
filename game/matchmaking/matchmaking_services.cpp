#include "game/matchmaking/matchmaking_services.h"

#include "game/matchmaking/battle_servers_manager.h"
#include "game/matchmaking/master_server_network_controller.h"
#include "game/matchmaking/modes_window.h"

void MatchmakingServices::Install() {
    // The master session is made with the hub and connects when the menu starts.
    MasterServerNetworkController::Install();
    BattleServersManager::RegisterWithHub();
    GameUI::ModesWindow::RegisterOpenTabs();
}
