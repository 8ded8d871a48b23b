/*
 * Connects the weapons to the layers below, which do not call them directly but through slots,
 * function objects that Install fills. After that the roster builds each soldier through
 * AssembleSoldier, and the arm slot later hands the player's tables to the weapon set added there.
 * The camera, control and effects slots look up the current firing controller on each call and
 * give an empty answer when there is none. Soldiers other than the local one also get hit
 * colliders from AssembleHitBoxes.
 */
#include "game/weapons/weapons_services.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/maps/map_data.h"
#include "engine/physics/collider.h"
#include "game/battle/combat_player.h"
#include "game/battle/player_manager.h"
#include "game/battle/player_remote.h"
#include "game/fx/fx_hooks.h"
#include "game/soldier/cameras/fps_camera.h"
#include "game/soldier/cameras/soldier_camera.h"
#include "game/soldier/cameras/soldier_camera_extension.h"
#include "game/soldier/control/soldier_hooks.h"
#include "game/soldier/soldier_services.h"
#include "game/soldier/weapon_views/weapons_data_wrapper.h"
#include "game/weapons/aim_assist/aim_assist.h"
#include "game/weapons/aim_assist/assist_target.h"
#include "game/weapons/items/item_launcher.h"
#include "game/weapons/model/weapon_controller.h"
#include "game/weapons/shooting/hit_box_rig.h"
#include "game/weapons/shooting/shot_controller.h"
#include "game/weapons/shooting/weapon_handling.h"

namespace rt = engine::realtime;

namespace {

// The local firing controller's current weapon as the first-person camera
// reads it.
std::optional<FirstPersonWeapon> FirstPerson() {
    // There are three outcomes: no controller gives nullopt, a controller without a weapon gives
    // just the zoom state, and a weapon fills in the rest. Readers must check hasWeapon before
    // using the weapon's fields.
    ShotController* c = ShotController::Instance();
    if (!c)
        return std::nullopt;
    FirstPersonWeapon fp;
    fp.zoomVisual = c->ZoomVisual();
    const CombatWeapon* w = c->CurrentWeapon();
    if (!w)
        return fp;
    const WeaponsDataWrapper& registry = WeaponsDataWrapper::Instance();
    fp.hasWeapon = true;
    fp.type = w->Type();
    // The cast is unchecked, so the numbers GetZoomType returns must match the enumerators of
    // CameraZoomType.
    fp.zoomType = static_cast<CameraZoomType>(registry.GetZoomType(w->Type(), w->SystemName()));
    fp.opticsValue = w->GetOpticsValue();
    engine::GameObject* view = w->WeaponView();
    // The view may be null while the weapon exists; hasView tells the camera so, and the other
    // fields are still filled.
    fp.hasView = view != nullptr;
    fp.animation = view;
    fp.hasRegistry = true;
    fp.zoomPosition = registry.GetZoomPosition(w->SystemName());
    fp.zoomRotation = registry.GetZoomRotation(w->SystemName());
    return fp;
}

}  // namespace

void WeaponsServices::Install() {
    KXPlayerManager::AssembleSoldierSlot() = [](engine::GameObject& root, bool local) {
        AssembleSoldier(root, local);
    };
    CombatPlayer::ArmSlot() = [](CombatPlayer& player, const rt::Table& weapons,
                                 const rt::Table& grenades) {
        // The presentation data is loaded when the first player joins, not
        // at the first shot.
        WeaponsDataWrapper::Instance().Init();
        // On the local soldier this finds the ShotController, which is a WeaponController too.
        // AssembleSoldier must have run on the object before, or the player is logged and stays
        // unarmed.
        WeaponController* set = player.GetComponent<WeaponController>();
        if (!set) {
            engine::Log::Error("[WeaponsServices] {0} has no weapon set", player.Name());
            return;
        }
        set->Arm(player, weapons, grenades);
    };
    // The roster's weapon changes, reloads, pick-ups, kits and enhancers.
    KXPlayerManager::SoldierWeaponsSlot() = [](CombatPlayer& player) -> SoldierWeapons* {
        // Null when the soldier has no weapon set, so the roster has to check the result.
        return player.GetComponent<WeaponController>();
    };
    SoldierCamera::AimAssistSlot() = [](const SoldierCamera& look, bool sniperZoom) {
        // A soldier without AimAssist gets a zero correction, which leaves the look unchanged.
        AimAssist* assist = look.gameObject()->GetComponent<AimAssist>();
        return assist ? assist->Correction(look, sniperZoom) : glm::vec2(0);
    };
    // Instance is asked at each call instead of being captured here, because the controller comes
    // and goes with the local soldier.
    SoldierHooks::FiringSlot() = []() -> SoldierFiring* { return ShotController::Instance(); };
    FPSCamera::WeaponSlot() = [] { return FirstPerson(); };
    SoldierCameraExtension::TriggerSlot() = [](bool shooting) {
        if (ShotController* c = ShotController::Instance())
            c->SetIsShooting(shooting);
    };
    FxHooks::muzzleEffectRange = []() -> MuzzleEffectRange* {
        ShotController* c = ShotController::Instance();
        // Points into the controller itself, so the effects must ask again rather than keep the
        // pointer.
        return c ? &c->muzzleEffects : nullptr;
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
    // The soldier's own parts come first; the weapon parts are added on top of them.
    SoldierServices::AssembleSoldier(root, local);
    PlaceAssistTargets(root);
    // The local soldier's firing controller is its weapon set: it takes the
    // player's changes and reloads and fires.
    if (local) {
        // Added in place of a plain WeaponController, not beside it, so the weapon set lookups in
        // Install find one set. The return below also leaves the local soldier without hit boxes.
        root.AddComponent<ShotController>();
        root.AddComponent<AimAssist>();
        return;
    }
    root.AddComponent<WeaponController>();
    AssembleHitBoxes(root);
}

// A model without a "Capsule" child still gets its hit boxes; just the layer change is left out.
void WeaponsServices::AssembleHitBoxes(engine::GameObject& root) {
    namespace layer = engine::maps::layer;
    // Shots pass the movement capsule and meet the named hit colliders,
    // whose grandparent holds the player.
    if (engine::Transform* capsule = root.transform()->Find("Capsule"))
        capsule->gameObject()->SetLayer(layer::kCharacter);
    // The depth matters: root, then HitBoxes, then the collider objects. Another level in between
    // would break the grandparent lookup that leads from a hit collider to its player.
    engine::GameObject* rig = engine::GameObject::Create("HitBoxes", root.transform());
    rig->AddComponent<HitBoxRig>();
    engine::GameObject* body = engine::GameObject::Create("Bip01", rig->transform());
    auto* torso = body->AddComponent<engine::CapsuleCollider>();
    // Half of 5.6 puts the centre at 2.8, so the body stands on the rig's origin.
    torso->SetCenter({0, kBodyHeight / 2, 0});
    torso->SetHeight(kBodyHeight);
    torso->SetRadius(kBodyRadius);
    body->SetLayer(layer::kHitBox);
    engine::GameObject* head = engine::GameObject::Create("Bip01 Head", rig->transform());
    auto* skull = head->AddComponent<engine::SphereCollider>();
    // The centre at 5.6 + 0.7 = 6.3 makes the head span 5.6 to 7.0, starting where the body's
    // height ends. Changing kBodyHeight moves the head along with it.
    skull->SetCenter({0, kBodyHeight + kHeadRadius, 0});
    skull->SetRadius(kHeadRadius);
    head->SetLayer(layer::kHitBox);
    rig->SetLayer(layer::kHitBox);
}
