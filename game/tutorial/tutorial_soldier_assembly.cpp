/*
 * Builds the player of the tutorial in two phases. Registration comes first: it stores builder
 * functions for the soldier template, the weapon models and the markers under resource paths, and
 * fills the member tables the merge reads. Assembly then takes two templates from the pool, merges
 * them into one soldier, strips the battle-only parts, and connects controller, look, cameras,
 * player and roster by hand. Only after that wiring are the components enabled, the player spawned
 * and the firing controller prepared, so assembly depends on registration having run and on a live
 * pool and roster.
 */
#include "game/tutorial/tutorial_soldier_assembly.h"

#include <string>

#include "engine/core/component_copy.h"
#include "engine/core/component_members.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/maps/map_data.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/resources/resources.h"
#include "engine/ui/tweens.h"
#include "game/battle/combat_player.h"
#include "game/battle/player_remote.h"
#include "game/foundation/pool_wrapper.h"
#include "game/foundation/static_and_const_items.h"
#include "game/soldier/animation/actor_animator.h"
#include "game/soldier/animation/soldier_body.h"
#include "game/soldier/cameras/soldier_camera_extension.h"
#include "game/soldier/control/character_motor.h"
#include "game/soldier/control/input_manager.h"
#include "game/tutorial/tutorial_configuration.h"
#include "game/tutorial/tutorial_player.h"
#include "game/tutorial/tutorial_shot_controller.h"
#include "game/tutorial/tutorial_soldier.h"
#include "game/weapons/model/weapon_controller.h"

namespace {

namespace cc = engine::component_copy;

// The universal template: the first-person part with the tutorial's look,
// shake and zoom, and the controller and firing controller on the root.
engine::GameObject* BuildUniversal() {
    namespace layer = engine::maps::layer;
    // The object carries the same constant that forms the last part of its registered path and
    // that Assemble passes to the pool, so a rename in the header keeps all three in step.
    engine::GameObject* root =
        engine::GameObject::Create(std::string(TutorialSoldierAssembly::kUniversalTemplate));
    // Centre and height come from PlayerRemote's standing constants, so this capsule follows any
    // change to the battle soldier's standing size.
    auto* cc = root->AddComponent<engine::CharacterController>();
    cc->SetCenter({0, PlayerRemote::kStandingCenter, 0});
    cc->SetHeight(PlayerRemote::kStandingHeight);
    cc->SetRadius(1);
    cc->SetStepOffset(1.5f);
    cc->SetSlopeLimit(45);
    root->AddComponent<CharacterMotor>();
    root->AddComponent<InputManager>();
    // The eye object is the parent of both cameras, the shake tween and the arms, so moving or
    // turning it carries them together. Its height of 6.5 is local to the root.
    engine::GameObject* eyes = engine::GameObject::Create("FPSCamera", root->transform());
    eyes->transform()->SetLocalPosition({0, TutorialSoldierAssembly::kEyeHeight, 0});
    engine::GameObject::Create("MainCamera", eyes->transform())->AddComponent<engine::Camera>();
    auto* weaponCamera = engine::GameObject::Create("WeaponCamera", eyes->transform())
                             ->AddComponent<engine::Camera>();
    auto* kick = engine::GameObject::Create("ShakeTween", eyes->transform())
                     ->AddComponent<engine::ui::TweenRotation>();
    // With ignoreTimeScale off, the kick follows scaled game time. The tween starts disabled, so
    // it does not play until something enables it.
    kick->ignoreTimeScale = false;
    kick->SetEnabled(false);
    auto* fps = eyes->AddComponent<TutorialFPSCamera>();
    SoldierBody::AssembleArms(*eyes);
    // Must come after the cameras, tween and arms have been created: the call covers the children
    // present at that moment. The root is not included here; Assemble sets the layer on the whole
    // merged soldier later.
    eyes->SetLayerRecursively(layer::kLocalPlayer);
    auto* controller = root->AddComponent<TutorialSoldierController>();
    // These two references are declared as links in RegisterMembers, and Assemble reads
    // FPSCameraFPS from the merged soldier to find its camera.
    controller->FPSCameraFPS = fps;
    controller->WeaponCamera = weaponCamera;
    root->AddComponent<TutorialSoldierCamera>();
    root->AddComponent<TutorialShotController>();
    return root;
}

// Declares which members of the template's components the merge can see. Link entries are
// references to other components, Field entries are plain values, and Property entries go through
// a getter and setter pair. A new setting on one of these components that should reach the merged
// soldier needs an entry here.
void RegisterMembers() {
    engine::ComponentMembers::Register<engine::CharacterController>("CharacterController")
        .Collider()
        .Property("center", &engine::CharacterController::center,
                  &engine::CharacterController::SetCenter)
        .Property("radius", &engine::CharacterController::radius,
                  &engine::CharacterController::SetRadius)
        .Property("height", &engine::CharacterController::height,
                  &engine::CharacterController::SetHeight)
        .Property("stepOffset", &engine::CharacterController::stepOffset,
                  &engine::CharacterController::SetStepOffset)
        .Property("slopeLimit", &engine::CharacterController::slopeLimit,
                  &engine::CharacterController::SetSlopeLimit);
    engine::ComponentMembers::Register<CharacterMotor>("CharacterMotor")
        .Field("canControl", &CharacterMotor::canControl);
    engine::ComponentMembers::Register<InputManager>("InputManager");
    engine::ComponentMembers::Register<TutorialSoldierController>("TutorialSoldierController")
        .Link("FPSCameraFPS", &TutorialSoldierController::FPSCameraFPS)
        .Link("WeaponCamera", &TutorialSoldierController::WeaponCamera)
        .Field("MoveControllState", &TutorialSoldierController::MoveControllState)
        .Field("RotationControllState", &TutorialSoldierController::RotationControllState);
    engine::ComponentMembers::Register<TutorialSoldierCamera>("TutorialSoldierCamera")
        .Link("soldierController", &TutorialSoldierCamera::soldierController)
        .Field("yMinLimit", &TutorialSoldierCamera::yMinLimit)
        .Field("yMaxLimit", &TutorialSoldierCamera::yMaxLimit);
    engine::ComponentMembers::Register<TutorialShotController>("TutorialShotController")
        .Field("ShotControllState", &TutorialShotController::ShotControllState)
        .Field("ChangeWeaponState", &TutorialShotController::ChangeWeaponState);
}

// The values are matched to TutorialCameraShakeParameters by position: Vector, ShakeReturn,
// LimitReturn, Random, Additive. The last three are all bool, so reordering them in the struct
// would still compile but change their meaning here.
TutorialCameraShakeParameters Recoil(const glm::vec3& vector) {
    return {vector, TutorialConfiguration::SHAKE_RETURN_PARAMETER,
            TutorialConfiguration::LIMITED_RETURN, false, false};
}

}  // namespace

void TutorialSoldierAssembly::Register() {
    RegisterMembers();
    const std::string group(GroupKeyName(GroupKey::Tutorials));
    engine::Resources::RegisterPrefab(group + "/" + std::string(kUniversalTemplate),
                                      BuildUniversal);
    // The lessons' weapons in the first-person set: a body and a muzzle.
    for (const char* weapon : {"MG_AUG2_O", "SR_Steyr", "HG_Makarov", "M67_old"}) {
        // The name is appended directly, with no slash added as in the group paths, so any
        // separator has to be part of kOwnGrenadeModels.
        const std::string path = std::string(WeaponController::kOwnGrenadeModels) + weapon;
        // The builder owns a copy of the name because it outlives this loop; a reference to the
        // loop variable would dangle by the time it runs.
        engine::Resources::RegisterPrefab(path, [name = std::string(weapon)] {
            engine::GameObject* model = engine::GameObject::Create(name);
            engine::GameObject::Create("Body", model->transform());
            // The muzzle point is a child of the model, 0.03 up and 0.72 along the model's local
            // z, and is the same for all four weapons.
            engine::GameObject* muzzle = engine::GameObject::Create("Target", model->transform());
            muzzle->transform()->SetLocalPosition({0, 0.03f, 0.72f});
            return model;
        });
    }
    // The markers: above a standing dummy, the walk lesson's goal and its
    // route on the ground.
    for (const char* marker : {"tutorial_target_pointer", "tutorial_pointer_new", "GroundPointer"})
        engine::Resources::RegisterPrefab(group + "/" + marker, [name = std::string(marker)] {
            // A marker is a bare named object without children or added components.
            return engine::GameObject::Create(name);
        });
}

TutorialCombatPlayer* TutorialSoldierAssembly::Assemble(const glm::vec3& spawn) {
    PoolWrapper* pool = PoolWrapper::Instance();
    TutorialPlayerManager* roster = TutorialPlayerManager::Instance();
    // Without a pool both templates stay null, so the single check below covers a missing pool
    // too, and the later pool call needs no guard of its own.
    engine::GameObject* universal =
        pool ? pool->GetObjectInstance(GroupKey::Tutorials, kUniversalTemplate) : nullptr;
    engine::GameObject* enemy =
        pool ? pool->GetObjectInstance(GroupKey::Characters, StaticAndConstItems::EnemFighter)
             : nullptr;
    if (!roster || !universal || !enemy) {
        engine::Log::Error("[Tutorial] the soldier's templates or the roster are missing");
        return nullptr;
    }
    engine::GameObject* soldier = TutorialPlayerManager::AssemblePlayerInstance(*universal, *enemy);
    // The universal instance is used up by the merge and destroyed, whereas the character instance
    // is handed back to the pool further down.
    engine::DestroyImmediate(universal);
    if (auto* battle = soldier->GetComponent<CombatPlayer>())
        engine::DestroyImmediate(battle);
    // First person only: no third-person skeleton.
    if (engine::Transform* skeleton = soldier->transform()->Find("Bip01"))
        engine::DestroyImmediate(skeleton->gameObject());

    // The soldier's own colliders (the character copy's hit boxes) never
    // block its own capsule.
    soldier->SetLayerRecursively(engine::maps::layer::kLocalPlayer);
    // This setting applies to the layer as a whole, not just to this soldier: no two colliders on
    // the local player layer collide with each other from here on.
    engine::Physics::IgnoreLayerCollision(engine::maps::layer::kLocalPlayer,
                                          engine::maps::layer::kLocalPlayer);

    // The player and PlayerLocal components are added if the merge did not bring them. Controller
    // and look are only looked up, because they carry the template's settings and links; without
    // them assembly stops below.
    auto* player = soldier->GetComponent<TutorialCombatPlayer>();
    if (!player)
        player = soldier->AddComponent<TutorialCombatPlayer>();
    auto* look = soldier->GetComponent<TutorialSoldierCamera>();
    auto* controller = soldier->GetComponent<TutorialSoldierController>();
    auto* local = soldier->GetComponent<PlayerLocal>();
    if (!local)
        local = soldier->AddComponent<PlayerLocal>();
    auto* remote = soldier->GetComponent<PlayerRemote>();
    pool->AddObjectToPool(GroupKey::Characters, enemy);
    if (!controller || !look) {
        engine::Log::Error("[Tutorial] the merged soldier has no controller or look");
        return nullptr;
    }
    // Needed before anything uses the motor: the merge adds the character controller after the
    // motor, so the motor has to be given it now.
    controller->InitMotor();
    player->Init();
    TutorialFPSCamera* fps = controller->FPSCameraFPS.Get();
    engine::AudioSource* audio =
        fps ? fps->gameObject()->GetComponent<engine::AudioSource>() : nullptr;
    // The camera object's audio source is preferred, with the one on the soldier's root as the
    // fallback.
    player->Init(audio ? audio : soldier->GetComponent<engine::AudioSource>());
    // The controller gets a clone, so it and the player do not share one settings object.
    if (player->ControlSettings())
        controller->Setup(player->ControlSettings()->Clone());

    roster->LocalPlayer = player;
    roster->localCamera = player->Camera();
    local->SetPlayerRemote(remote);
    controller->playerLocal = local;
    controller->soldierCamera = look;
    // The same camera object is handed out in two forms: the controller holds the game object, the
    // look holds its transform. Both become null if the merged controller has no first-person
    // camera.
    controller->FPSCamera = fps ? fps->gameObject() : nullptr;
    look->camTransform = soldier->transform();
    look->soldierController = controller;
    look->FPSCamera = fps ? fps->transform() : nullptr;

    player->InitWeapon();
    if (auto* animator = soldier->GetComponent<ActorAnimator>())
        animator->SetEnabled(true);
    if (auto* capsule = soldier->GetComponent<engine::CharacterController>())
        capsule->SetEnabled(true);
    player->Spawn(spawn, glm::vec3(0), -1, 100, 100, false);
    // Input is cleared while the controller has not yet been enabled by this method, so it starts
    // with zero axes and no leftover touches.
    controller->TutorialReset();
    controller->SetEnabled(true);
    look->SetEnabled(true);
    if (CharacterMotor* motor = controller->Motor()) {
        // Any explosion push is zeroed before the motor is reset, so the soldier does not start
        // the lesson drifting.
        motor->SetExplosionForce(glm::vec3(0), 0);
        motor->Reset();
    }
    player->InitWeapon();
    if (TutorialShotController* shots = TutorialShotController::Instance()) {
        shots->SetEnabled(true);
        // The two recoils share their return settings and differ only in the shake vector. If
        // there is no firing controller this block is skipped and the player is still returned.
        shots->mgRifleShakeParams = Recoil(TutorialConfiguration::MG_CAMERA_SHAKE_VECTOR);
        shots->sniperRifleShakeParams = Recoil(TutorialConfiguration::SR_CAMERA_SHAKE_VECTOR);
        shots->InitWeaponVisualization();
        shots->InitGrenade();
    }
    return player;
}
