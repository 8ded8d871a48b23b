#include "game/weapons/weapons_services.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "game/battle/combat_player.h"
#include "game/battle/player_manager.h"
#include "game/soldier/soldier_services.h"
#include "game/soldier/weapon_views/weapons_data_wrapper.h"
#include "game/weapons/items/item_launcher.h"
#include "game/weapons/model/weapon_controller.h"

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
    // Projectiles, mines and turrets: made from the shots the roster
    // applies, ended through their owner's registry.
    ItemLauncher::RegisterTemplates();
    KXPlayerManager::ItemShotSlot() = [](const Shot& shot, CombatPlayer& shooter,
                                         ShotEffectType kind) {
        ItemLauncher::OnItemShot(shot, shooter, kind);
    };
    BaseCombatPlayer::EndItemSlot() = [](engine::GameObject& item) { ItemLauncher::EndItem(item); };
}

void WeaponsServices::AssembleSoldier(engine::GameObject& root, bool local) {
    SoldierServices::AssembleSoldier(root, local);
    root.AddComponent<WeaponController>();
}
