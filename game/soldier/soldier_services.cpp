#include "game/soldier/soldier_services.h"

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/maps/map_data.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/physics.h"
#include "game/battle/player_manager.h"
#include "game/battle/player_remote.h"
#include "game/soldier/cameras/soldier_camera.h"
#include "game/soldier/cameras/soldier_camera_extension.h"
#include "game/soldier/control/character_motor.h"
#include "game/soldier/control/input_manager.h"
#include "game/soldier/control/soldier_controller.h"

namespace {

// The soldier's capsule matches its hit collider; the eyes sit near its top.
constexpr float kStepOffset = 1.5f;
constexpr float kSlopeLimit = 45;
constexpr float kRadius = 1;
constexpr glm::vec3 kEyes{0, 6, 0};

}  // namespace

void SoldierServices::Install() {
    KXPlayerManager::AssembleSoldierSlot() = [](engine::GameObject& root, bool local) {
        AssembleSoldier(root, local);
    };
}

void SoldierServices::AssembleSoldier(engine::GameObject& root, bool local) {
    if (!local)
        return;
    namespace layer = engine::maps::layer;
    // The local soldier's own colliders never block its own capsule.
    root.SetLayerRecursively(layer::kLocalPlayer);
    engine::Physics::IgnoreLayerCollision(layer::kLocalPlayer, layer::kLocalPlayer);

    auto* cc = root.AddComponent<engine::CharacterController>();
    cc->SetCenter({0, PlayerRemote::kStandingCenter, 0});
    cc->SetHeight(PlayerRemote::kStandingHeight);
    cc->SetRadius(kRadius);
    cc->SetStepOffset(kStepOffset);
    cc->SetSlopeLimit(kSlopeLimit);
    root.AddComponent<CharacterMotor>();
    root.AddComponent<CharacterPusher>();
    root.AddComponent<InputManager>();

    engine::GameObject* eyes = engine::GameObject::Create("FPSCamera", root.transform());
    eyes->SetLayer(layer::kLocalPlayer);
    eyes->transform()->SetLocalPosition(kEyes);

    auto* controller = root.AddComponent<SoldierController>();
    controller->FPSCamera = eyes;
    if (engine::Transform* tps = root.transform()->Find("TPSCamera"))
        controller->TPSCamera = tps->gameObject();
    root.AddComponent<SoldierCameraExtension>();
    auto* look = root.AddComponent<SoldierCamera>();
    look->camTransform = eyes->transform();
    look->FPSCamera = eyes->transform();
    look->soldierController = controller;
}
