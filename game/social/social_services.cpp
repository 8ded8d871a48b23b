/*
 * Runs the clan installations and sets one scene callback, which looks up the comrades manager
 * only when a store is asked for.
 */
#include "game/social/social_services.h"

#include "game/foundation/custom_scene_manager.h"
#include "game/social/clan_network_manager.h"
#include "game/social/comrades_manager.h"
#include "game/social/local_user_clan.h"

void SocialServices::Install() {
    LocalUserClan::Install();
    ClanNetworkManager::RegisterWithHub();
    CustomSceneManager::storeComrades = [] { ComradesManager::Instance()->Store(); };
}
