/*
 * Ties the profile to scene handling, game restarts and grenade use reported by the server.
 * Install sets the callbacks and subscribes OnGrenadeUsed, which lowers the count in the inventory
 * and then refreshes the equipped grenades.
 */
#include "game/profile/profile_services.h"

#include <algorithm>
#include <cstdint>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "game/foundation/custom_scene_manager.h"
#include "game/foundation/restart_steps.h"
#include "game/net/profile_changes.h"
#include "game/profile/duration_manager.h"
#include "game/profile/equipment_slots.h"
#include "game/profile/grenade.h"
#include "game/profile/inventory.h"
#include "game/profile/local_user.h"
#include "game/profile/weapon_slot.h"

void ProfileServices::Install() {
    CustomSceneManager::cleanWeaponSlotPrefs = [] { LocalWeaponSlot::CleanPrefsData(); };
    RestartSteps::Set(RestartStep::Profile, [] { LocalUser::Clean(); });
    RestartSteps::SetDescriber(RestartObject::DurationManager, [] {
        return std::string(engine::FindObjectOfType<DurationManager>(true) ? "DurationManager"
                                                                           : "null");
    });
    // Static, so that the subscription outlasts the call to Install.
    static engine::Subscription grenades;
    grenades = ProfileChanges::OnGrenadeUsed().Subscribe(&ProfileServices::OnGrenadeUsed);
}

// With 3 grenades held and 5 reported as used, the difference is -2 and the count becomes 0. An
// unknown id is logged and changes nothing.
void ProfileServices::OnGrenadeUsed(int16_t grenadeId, int16_t used) {
    const auto& owned = Inventory::Instance()->Grenades();
    const auto found = std::find_if(owned.begin(), owned.end(), [&](const auto& grenade) {
        return grenade && grenade->ItemID() == grenadeId;
    });
    if (found == owned.end()) {
        engine::Log::Error("Grenade with id: {0} not found", grenadeId);
        return;
    }
    // A count cannot go below none, however many the server says were thrown.
    const int32_t left = std::max<int32_t>(0, int32_t{(*found)->Count()} - used);
    (*found)->ChangeCount(static_cast<int16_t>(left), false);
    // Runs after the count has changed, because the slots are refilled according to which grenades
    // are not empty. LocalUser may hold no grenade slot, hence the test.
    if (const auto& slots = LocalUser::GrenadeSlot())
        slots->EquipNotEmptyGrenades();
}
