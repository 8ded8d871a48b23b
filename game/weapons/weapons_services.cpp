#include "game/weapons/weapons_services.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "game/battle/combat_player.h"
#include "game/battle/player_manager.h"
#include "game/soldier/cameras/soldier_camera.h"
#include "game/soldier/soldier_services.h"
#include "game/soldier/weapon_views/weapons_data_wrapper.h"
#include "game/weapons/aim_assist/aim_assist.h"
#include "game/weapons/aim_assist/assist_target.h"
#include "game/weapons/model/weapon_controller.h"
#include "game/weapons/shooting/weapon_handling.h"

namespace rt = engine::realtime;

void WeaponsServices::Install() {
    KXPlayerManager::AssembleSoldierSlot() = [](engine::GameObject& root, bool local) {
        AssembleSoldier(root, local);
    };
    CombatPlayer::ArmSlot() = [](CombatPlayer& player, const rt::Table& weapons,
                                 const rt::Table& grenades) {
        // The presentation data is loaded when the first player joins, not
        // at the first shot.
        WeaponsDataWrapper::Instance().Init();
        WeaponController* set = player.GetComponent<WeaponController>();
        if (!set) {
            engine::Log::Error("[WeaponsServices] {0} has no weapon set", player.Name());
            return;
        }
        set->Arm(player, weapons, grenades);
    };
    // The roster's weapon changes, reloads, pick-ups, kits and enhancers.
    KXPlayerManager::SoldierWeaponsSlot() = [](CombatPlayer& player) -> SoldierWeapons* {
        return player.GetComponent<WeaponController>();
    };
    SoldierCamera::AimAssistSlot() = [](const SoldierCamera& look, bool sniperZoom) {
        AimAssist* assist = look.gameObject()->GetComponent<AimAssist>();
        return assist ? assist->Correction(look, sniperZoom) : glm::vec2(0);
    };
}

void WeaponsServices::AssembleSoldier(engine::GameObject& root, bool local) {
    SoldierServices::AssembleSoldier(root, local);
    // The local soldier's set takes the player's changes and reloads.
    if (local)
        root.AddComponent<WeaponHandling>();
    else
        root.AddComponent<WeaponController>();
    PlaceAssistTargets(root);
    if (local)
        root.AddComponent<AimAssist>();
}

