/*
 * Builds a soldier's object tree and components and hooks that work into the player manager.
 * Install fills the manager's slots with callbacks, one of which forwards to AssembleSoldier.
 * Every soldier gets a body, flame emitters, cloth and, where a TPSCamera object exists, a
 * third-person rig; the local one goes on to a capsule, motor, input, first-person cameras and
 * controller. The local set-up callback later relies on the SoldierController added there.
 */
#include "game/soldier/soldier_services.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/maps/map_data.h"
#include "engine/particles/particle_system.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/ui/tweens.h"
#include "game/battle/combat_player.h"
#include "game/battle/player_manager.h"
#include "game/battle/player_remote.h"
#include "game/fx/muzzle_and_flame.h"
#include "game/soldier/animation/soldier_body.h"
#include "game/soldier/appearance/cloth_hooks.h"
#include "game/soldier/appearance/soldier_models.h"
#include "game/soldier/cameras/fps_camera.h"
#include "game/soldier/cameras/soldier_camera.h"
#include "game/soldier/cameras/soldier_camera_extension.h"
#include "game/soldier/cameras/specator_camera_controller.h"
#include "game/soldier/cameras/tps_camera.h"
#include "game/soldier/control/character_motor.h"
#include "game/soldier/control/input_manager.h"
#include "game/soldier/control/soldier_control_settings.h"
#include "game/soldier/control/soldier_controller.h"

namespace {

// The soldier's capsule matches its hit collider; the eyes sit near its top.
constexpr float kStepOffset = 1.5f;
constexpr float kSlopeLimit = 45;
constexpr float kRadius = 1;
constexpr float kEyeHeight = 6.5f;
// Where the third-person camera sits behind and above its pivot.
constexpr glm::vec3 kTpsOffset{0, 2, -8};

// Every soldier's third-person rig: a pivot under the soldier with the
// battle's TPSCamera object moved under it.
void AssembleThirdPerson(engine::GameObject& root) {
    engine::Transform* camera = root.transform()->Find("TPSCamera");
    if (!camera)
        return;
    engine::GameObject* pivot = engine::GameObject::Create("TPSPivot", root.transform());
    // The camera hangs under the pivot at a fixed offset, 2 up and 8 back, so turning the pivot
    // swings the camera around the soldier.
    camera->SetParent(pivot->transform(), false);
    camera->SetLocalPosition(kTpsOffset);
    engine::GameObject* object = camera->gameObject();
    object->AddComponent<engine::Camera>();
    auto* orbit = object->AddComponent<MouseOverLook>();
    auto* rig = object->AddComponent<TPSCamera>();
    rig->mouseOverLook = orbit;
}

// The status flames (fire, acid, frost): a looping emitter on each of the
// bones they burn on, its emission off until a hit sets their material.
void AssembleFlames(engine::GameObject& root) {
    static const char* const kBones[] = {"Bip01 Spine2",    "Bip01 Head",   "Bip01 L Forearm",
                                         "Bip01 R Forearm", "Bip01 L Calf", "Bip01 R Calf"};
    for (const char* bone : kBones) {
        engine::Transform* at = SoldierBody::FindBone(root.transform(), bone);
        // A skeleton without one of these bones just gets fewer emitters.
        if (!at)
            continue;
        auto* ps = engine::GameObject::Create("Flames", at)->AddComponent<engine::ParticleSystem>();
        ps->SetLoop(true);
        ps->SetEmissionEnabled(false);
        ps->SetStartLifetime(0.6f);
        // At 30 particles a second living 0.6 seconds, each bone settles at about 18 live
        // particles once emission is on, or about 108 over all six.
        ps->SetRateOverTime(30);
        ps->SetStartSize(0.4f);
    }
    // The materials are created anew for each soldier, so changing one soldier's flame material
    // leaves the others alone.
    auto* flame = root.AddComponent<Flame>();
    flame->Fire = std::make_shared<engine::Material>("Flame_Fire", "Particles/Additive");
    flame->Acid = std::make_shared<engine::Material>("Flame_Acid", "Particles/Additive");
    flame->Frost = std::make_shared<engine::Material>("Flame_Frost", "Particles/Additive");
    flame->FrostMaterial = std::make_shared<engine::Material>("Frozen", "Standard");
}

// The first-person camera with the world camera, the weapon camera and the
// tween that plays the kick of own shots.
engine::GameObject* AssembleFirstPerson(engine::GameObject& root) {
    namespace layer = engine::maps::layer;
    engine::GameObject* eyes = engine::GameObject::Create("FPSCamera", root.transform());
    eyes->transform()->SetLocalPosition({0, kEyeHeight, 0});
    engine::GameObject::Create("MainCamera", eyes->transform())->AddComponent<engine::Camera>();
    engine::GameObject::Create("WeaponCamera", eyes->transform())->AddComponent<engine::Camera>();
    engine::GameObject* kick = engine::GameObject::Create("ShakeTween", eyes->transform());
    auto* tween = kick->AddComponent<engine::ui::TweenRotation>();
    tween->ignoreTimeScale = false;  // its end is judged on game time
    // The tween starts disabled, so nothing turns until an own shot enables it.
    tween->SetEnabled(false);
    auto* camera = eyes->AddComponent<FPSCamera>();
    // Both heights start at the value the eyes were placed at above, so keep the three equal or
    // the camera's idea of its height will differ from its real one.
    camera->NormalHeight = kEyeHeight;
    camera->targetHeight = kEyeHeight;
    // Runs after the cameras and the tween are created, because the recursive call reaches only
    // children that already exist.
    eyes->SetLayerRecursively(layer::kLocalPlayer);
    return eyes;
}

}  // namespace

void SoldierServices::Install() {
    SoldierBody::Install();
    KXPlayerManager::AssembleSoldierSlot() = [](engine::GameObject& root, bool local) {
        AssembleSoldier(root, local);
    };
    KXPlayerManager::LocalPlayerSetUpSlot() = [](KXPlayerManager& roster) {
        // Made before the early return below, so the spectator camera exists even when there is no
        // local player or he has no controller.
        SpecatorCameraController::Create(roster);
        // The local player's control settings, from his battle parameters.
        CombatPlayer* local = roster.LocalPlayer();
        SoldierController* controller = local ? local->GetComponent<SoldierController>() : nullptr;
        if (!controller)
            return;
        // Building the settings or applying them may throw. The error is logged here so that it
        // does not escape into the player manager's set-up, and the controller stays in place
        // without complete settings.
        try {
            controller->Setup(SoldierControlSettings(local->ActorInfo()));
        } catch (const std::exception& e) {
            engine::Log::Error("[SoldierServices] the local player's control settings: {0}",
                               e.what());
        }
    };
    ClothHooks::Install();
}

void SoldierServices::AssembleSoldier(engine::GameObject& root, bool local) {
    SoldierBody::AssembleBody(root, local);
    AssembleFlames(root);
    AssembleThirdPerson(root);
    SoldierModels::AddCloth(root, local);
    // A remote soldier is finished here; the capsule, input and first-person parts below belong to
    // the local one.
    if (!local)
        return;
    namespace layer = engine::maps::layer;
    // The local soldier's own colliders never block its own capsule.
    root.SetLayerRecursively(layer::kLocalPlayer);
    engine::Physics::IgnoreLayerCollision(layer::kLocalPlayer, layer::kLocalPlayer);

    auto* cc = root.AddComponent<engine::CharacterController>();
    // Centre and height come from PlayerRemote's standing values, so a change there reshapes this
    // capsule as well.
    cc->SetCenter({0, PlayerRemote::kStandingCenter, 0});
    cc->SetHeight(PlayerRemote::kStandingHeight);
    cc->SetRadius(kRadius);
    cc->SetStepOffset(kStepOffset);
    cc->SetSlopeLimit(kSlopeLimit);
    root.AddComponent<CharacterMotor>();
    root.AddComponent<CharacterPusher>();
    root.AddComponent<InputManager>();

    // The eyes must exist before the arms, the controller and the look, which are all given them
    // below.
    engine::GameObject* eyes = AssembleFirstPerson(root);
    SoldierBody::AssembleArms(*eyes);

    auto* controller = root.AddComponent<SoldierController>();
    controller->FPSCamera = eyes;
    // The camera is copied once, so one given to PlayerRemote after this point does not reach the
    // controller. Without a PlayerRemote the controller keeps its initial value.
    if (PlayerRemote* remote = root.GetComponent<PlayerRemote>())
        controller->TPSCamera = remote->TPSCamera;
    root.AddComponent<SoldierCameraExtension>();
    auto* look = root.AddComponent<SoldierCamera>();
    // Both members name the same eyes transform, so turning it carries the world and weapon
    // cameras beneath it along.
    look->camTransform = eyes->transform();
    look->FPSCamera = eyes->transform();
    look->soldierController = controller;
}
