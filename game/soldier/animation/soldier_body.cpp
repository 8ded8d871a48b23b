/*
 * Puts a soldier's visible parts together from built models. AssembleBody moves the body model's
 * children under the soldier, copies its clip player, builds the ragdoll and weapon containers on
 * the bones and adds the animation components; AssembleArms hangs a separate arms model under the
 * eyes object. When a model can't be had, both return early, with false or null, before changing
 * their target. Install makes process-wide settings and touches no soldier.
 */
#include "game/soldier/animation/soldier_body.h"

#include <vector>

#include <glm/vec3.hpp>

#include "engine/animation/animation.h"
#include "engine/animation/animation_assets.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/maps/map_data.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/resources/resources.h"
#include "game/battle/player_remote.h"
#include "game/soldier/animation/actor_animator.h"
#include "game/soldier/animation/aeb_events_holder.h"
#include "game/soldier/animation/animation_extension.h"
#include "game/soldier/animation/weapon_animator.h"
#include "game/soldier/weapon_views/weapon_view_controller.h"

namespace {

namespace layer = engine::maps::layer;

// Where each bone stands in its parent, in the units of the soldier's
// 7-high capsule: standing, arms down. The root "Bip01" sits at the
// soldier's origin (a respawn puts it back there), the pelvis above it.
struct BonePose {
    // Must equal the object's name exactly, as FindBone compares it; a bone the model lacks is
    // skipped.
    std::string_view name;
    glm::vec3 local;
};
constexpr BonePose kPose[] = {
    {"Bip01 Pelvis", {0, 3.6f, 0}},        {"Bip01 Spine", {0, 0.3f, 0}},
    {"Bip01 Spine1", {0, 0.5f, 0}},        {"Bip01 Spine2", {0, 0.5f, 0}},
    {"Bip01 Spine3", {0, 0.5f, 0}},        {"Bip01 Neck", {0, 0.6f, 0}},
    {"Bip01 Head", {0, 0.3f, 0}},          {"Bip01 L Clavicle", {-0.3f, 0.4f, 0}},
    {"Bip01 R Clavicle", {0.3f, 0.4f, 0}}, {"Bip01 L UpperArm", {-0.5f, 0, 0}},
    {"Bip01 R UpperArm", {0.5f, 0, 0}},    {"Bip01 L Forearm", {0, -1.2f, 0}},
    {"Bip01 R Forearm", {0, -1.2f, 0}},    {"Bip01 L Hand", {0, -1.1f, 0}},
    {"Bip01 R Hand", {0, -1.1f, 0}},       {"Bip01 L Thigh", {-0.4f, -0.2f, 0}},
    {"Bip01 R Thigh", {0.4f, -0.2f, 0}},   {"Bip01 L Calf", {0, -1.6f, 0}},
    {"Bip01 R Calf", {0, -1.6f, 0}},       {"Bip01 L Foot", {0, -1.6f, 0}},
    {"Bip01 R Foot", {0, -1.6f, 0}},
};

// One body of the ragdoll, its hit box and the body it hangs from.
struct RagdollPart {
    enum class Shape { Box, Sphere, Capsule };
    std::string_view bone;
    Shape shape;
    glm::vec3 center;
    glm::vec3 size;  // box size; x radius and y height otherwise
    // Empty for the root body, which gets no joint.
    std::string_view parent;
};
// A parent must be listed before its children: BuildRagdoll adds bodies in this order and joins
// each one to the body its parent already has. Limb capsules are centred half their height below
// the bone: the upper arm's 1.2 at -0.6 ends at -1.2, where kPose puts the forearm.
constexpr RagdollPart kParts[] = {
    {"Bip01", RagdollPart::Shape::Box, {0, 3.8f, 0}, {1.6f, 1.0f, 0.9f}, ""},
    {"Bip01 Spine2", RagdollPart::Shape::Box, {0, 0.5f, 0}, {1.6f, 1.6f, 0.9f}, "Bip01"},
    {"Bip01 Head", RagdollPart::Shape::Sphere, {0, 0.3f, 0}, {0.45f, 0, 0}, "Bip01 Spine2"},
    {"Bip01 L UpperArm",
     RagdollPart::Shape::Capsule,
     {0, -0.6f, 0},
     {0.25f, 1.2f, 0},
     "Bip01 Spine2"},
    {"Bip01 R UpperArm",
     RagdollPart::Shape::Capsule,
     {0, -0.6f, 0},
     {0.25f, 1.2f, 0},
     "Bip01 Spine2"},
    {"Bip01 L Forearm",
     RagdollPart::Shape::Capsule,
     {0, -0.55f, 0},
     {0.22f, 1.1f, 0},
     "Bip01 L UpperArm"},
    {"Bip01 R Forearm",
     RagdollPart::Shape::Capsule,
     {0, -0.55f, 0},
     {0.22f, 1.1f, 0},
     "Bip01 R UpperArm"},
    {"Bip01 L Thigh", RagdollPart::Shape::Capsule, {0, -0.8f, 0}, {0.35f, 1.6f, 0}, "Bip01"},
    {"Bip01 R Thigh", RagdollPart::Shape::Capsule, {0, -0.8f, 0}, {0.35f, 1.6f, 0}, "Bip01"},
    {"Bip01 L Calf", RagdollPart::Shape::Capsule, {0, -0.8f, 0}, {0.3f, 1.6f, 0}, "Bip01 L Thigh"},
    {"Bip01 R Calf", RagdollPart::Shape::Capsule, {0, -0.8f, 0}, {0.3f, 1.6f, 0}, "Bip01 R Thigh"},
};

// The weapon containers of a soldier model, one per weapon type's container
// name; the weapon set hangs the models under them.
constexpr std::string_view kWeaponContainers[] = {"OneHandedColdArmsWeapon",
                                                  "TwoHandedColdArmsWeapon",
                                                  "HandGunWeapon",
                                                  "MachineGunWeapon",
                                                  "FlamerWeapon",
                                                  "GatlingGunWeapon",
                                                  "ShotGunWeapon",
                                                  "RocketLauncherWeapon",
                                                  "GrenadeLauncherWeapon",
                                                  "SniperRifleWeapon",
                                                  "BombLauncherWeapon",
                                                  "Grenade"};

// Serves both the body's right hand and the arms model, so the two offer the same container names.
void AddWeaponContainers(engine::Transform* holder) {
    for (std::string_view name : kWeaponContainers)
        engine::GameObject::Create(std::string(name), holder)->AddComponent<WeaponLook>();
}

void BuildRagdoll(engine::Transform* biped, bool local) {
    // The whole pose is set before the first collider or joint is made, so joints connect bones
    // that already stand in place.
    for (const BonePose& pose : kPose)
        if (engine::Transform* bone = SoldierBody::FindBone(biped, pose.name))
            bone->SetLocalPosition(pose.local);
    for (const RagdollPart& part : kParts) {
        engine::Transform* bone = SoldierBody::FindBone(biped, part.bone);
        if (!bone)
            continue;
        engine::GameObject* object = bone->gameObject();
        // The local soldier's bones keep the layer they have; only other soldiers' bones become
        // hit boxes.
        if (!local)
            object->SetLayer(layer::kHitBox);
        switch (part.shape) {
            case RagdollPart::Shape::Box: {
                auto* box = object->AddComponent<engine::BoxCollider>();
                box->SetCenter(part.center);
                box->SetSize(part.size);
                break;
            }
            case RagdollPart::Shape::Sphere: {
                auto* sphere = object->AddComponent<engine::SphereCollider>();
                sphere->SetCenter(part.center);
                sphere->SetRadius(part.size.x);
                break;
            }
            case RagdollPart::Shape::Capsule: {
                auto* capsule = object->AddComponent<engine::CapsuleCollider>();
                capsule->SetCenter(part.center);
                capsule->SetRadius(part.size.x);
                capsule->SetHeight(part.size.y);
                break;
            }
        }
        auto* body = object->AddComponent<engine::Rigidbody>();
        // A kinematic body follows its bone and ignores gravity and forces, so the animation stays
        // in charge. The ragdoll can go limp only once this is turned off on its bodies.
        body->SetIsKinematic(true);
        if (part.parent.empty())
            continue;
        // If the parent bone is missing, the part keeps its collider and body but has no joint.
        if (engine::Transform* parent = SoldierBody::FindBone(biped, part.parent)) {
            auto* joint = object->AddComponent<engine::CharacterJoint>();
            joint->SetConnectedBody(parent->gameObject()->GetComponent<engine::Rigidbody>());
        }
    }
}

}  // namespace

void SoldierBody::Install() {
    AnimatorEventBehavior::Register();
    // The parts of one ragdoll overlap at their joints; a soldier walks
    // through bodies, living or dead, and is stopped by their capsules only.
    engine::Physics::IgnoreLayerCollision(layer::kHitBox, layer::kHitBox);
    engine::Physics::IgnoreLayerCollision(layer::kLocalPlayer, layer::kHitBox);
}

// Searches depth first and starts with the root itself, which is how the "Bip01" part is found
// from the biped. The first match wins, and null means there is none; root must not be null.
engine::Transform* SoldierBody::FindBone(engine::Transform* root, std::string_view name) {
    if (root->gameObject()->name() == name)
        return root;
    for (size_t i = 0; i < root->childCount(); ++i)
        if (engine::Transform* t = FindBone(root->GetChild(i), name))
            return t;
    return nullptr;
}

bool SoldierBody::AssembleBody(engine::GameObject& root, bool local) {
    if (!engine::Resources::Exists(kBodyModel, engine::AssetType::Text)) {
        engine::Log::Info("[SoldierBody] no body model: the soldier has no animated body");
        return false;
    }
    engine::GameObject* model = engine::AnimationAssets::BuildModel(kBodyModel);
    if (!model)
        return false;
    engine::Transform* from = model->transform();
    // Takes index 0 each time because reparenting shortens the list: counting up over A, B, C
    // would move A, then C, and leave B behind.
    while (from->childCount() > 0)
        from->GetChild(0)->SetParent(root.transform(), false);
    // The clip player sits on the model's root, so moving the children did not bring it along. It
    // has to be copied before the model is destroyed; clips stays null if the model has none.
    engine::Animation* clips = nullptr;
    if (const engine::Animation* original = model->GetComponent<engine::Animation>())
        clips = root.AddComponent<engine::Animation>(*original);
    engine::DestroyImmediate(model);

    // The bones now hang under the soldier and are searched there. Without a Bip01 the ragdoll and
    // hand containers are left out, but the components below are still added.
    if (engine::Transform* biped = root.transform()->Find("Bip01")) {
        BuildRagdoll(biped, local);
        if (engine::Transform* hand = FindBone(biped, "Bip01 R Hand"))
            AddWeaponContainers(hand);
    }

    auto* animator = root.AddComponent<ActorAnimator>();
    animator->SetAnimation(clips);
    // Looked up once, here: a PlayerRemote has to be on the root before this call to be found.
    animator->playerRemote = root.GetComponent<PlayerRemote>();
    auto* synchronizer = root.AddComponent<AnimationSynchronizer>();
    if (engine::Transform* gun = root.transform()->Find("MachineGun")) {
        synchronizer->anim = gun->gameObject()->GetComponent<engine::Animation>();
        // Both guns share one player, from which the synchroniser plays the machine-gun or the
        // rail-gun clip by name.
        synchronizer->RailGunAnim = synchronizer->anim;
    }
    return true;
}

WeaponAnimator* SoldierBody::AssembleArms(engine::GameObject& eyes) {
    if (!engine::Resources::Exists(kArmsModel, engine::AssetType::Text))
        return nullptr;
    engine::GameObject* arms = engine::AnimationAssets::BuildModel(kArmsModel);
    if (!arms)
        return nullptr;
    arms->transform()->SetParent(eyes.transform(), false);
    if (engine::Transform* weapon = arms->transform()->Find("Weapon"))
        AddWeaponContainers(weapon);
    // Comes after the containers are added, so that they take the layer of the eyes as well.
    arms->SetLayerRecursively(eyes.layer());
    auto* animator = arms->AddComponent<WeaponAnimator>();
    animator->_weaponOverralAnimator = arms->GetComponent<engine::Animator>();
    return animator;
}
