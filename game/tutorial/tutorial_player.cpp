/*
 * Builds the tutorial soldier from two prefabs, keeps its health, energy and cached parts, and
 * supplies its three weapons. The roster publishes itself in Awake, and the player compares itself
 * with the roster's LocalPlayer to decide whether spawning touches its shield state and where its
 * weapons are looked up. The weapons are created here but handed to the tutorial shot controller's
 * slots, so that controller has to be awake before InitWeapon runs. FixedUpdate carries the run
 * state and the zoom over to the arms animation.
 */
#include "game/tutorial/tutorial_player.h"

// Index: [SECTION] roster · [SECTION] player · [SECTION] weapons

#include "engine/audio/audio_source.h"
#include "engine/core/component_copy.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/statics.h"
#include "engine/core/transform.h"
#include "engine/physics/character_controller.h"
#include "engine/render/camera.h"
#include "game/battle/network_transform_sync.h"
#include "game/battle/player_remote.h"
#include "game/foundation/exception_analytic.h"
#include "game/soldier/animation/weapon_animator.h"
#include "game/soldier/control/character_motor.h"
#include "game/soldier/weapon_views/weapons_data_wrapper.h"
#include "game/tutorial/tutorial_shot_controller.h"
#include "game/tutorial/tutorial_soldier.h"
#include "game/weapons/model/combat_weapon.h"
#include "game/weapons/model/weapon_controller.h"

namespace {

// The slot and its reset hook are created together on the first call. The slot has static storage,
// so the hook's lambda can clear it without a capture.
engine::Ref<TutorialPlayerManager>& TheRoster() {
    static engine::Ref<TutorialPlayerManager> roster;
    static const engine::StaticReset reset{"TutorialPlayerManager.Instance",
                                           [] { roster = nullptr; }};
    return roster;
}

// Does nothing without a reporter, so a lookup that reports a problem still runs on to its own
// result.
void Report(const char* text) {
    if (ExceptionAnalytic* reporter = ExceptionAnalytic::Instance())
        reporter->AddException(std::string(text));
}

// A component on the object itself wins over one on a child, and the false argument keeps inactive
// children out of the search.
template <class T>
T* FirstInActive(engine::GameObject& object) {
    if (T* own = object.GetComponent<T>())
        return own;
    return object.GetComponentInChildren<T>(false);
}

}  // namespace

// [SECTION] roster

TutorialPlayerManager* TutorialPlayerManager::Instance() {
    return TheRoster().Get();
}

void TutorialPlayerManager::Awake() {
    TheRoster() = this;
}

// The zoom code of the first-person camera reads zoom types and positions from this registry, so
// it is filled before play.
void TutorialPlayerManager::Start() {
    WeaponsDataWrapper::Instance().Init();
}

engine::GameObject* TutorialPlayerManager::AssemblePlayerInstance(
    const engine::GameObject& universalPrefab, const engine::GameObject& playerEnemyPrefab) {
    namespace cc = engine::component_copy;
    engine::GameObject* universal = engine::Instantiate(&universalPrefab);
    engine::GameObject* enemy = engine::Instantiate(&playerEnemyPrefab);
    cc::ComponentsState(*universal, false, false);
    cc::ComponentsState(*enemy, false, false);
    // Removed at once, not at the end of the frame, so that neither this component nor the weapon
    // controller below is still on the character copy when the merge runs.
    if (auto* receiver = enemy->GetComponent<NetworkTransformReceiver>())
        engine::DestroyImmediate(receiver);
    if (auto* weapons = enemy->GetComponent<WeaponController>())
        engine::DestroyImmediate(weapons);
    cc::MergeObject(*enemy, *universal);
    // The character controllers are looked up after the merge and copied separately. This has to
    // happen while the universal copy still exists, as it is destroyed right after.
    auto* from = universal->GetComponent<engine::CharacterController>();
    auto* to = enemy->GetComponent<engine::CharacterController>();
    if (from && to)
        cc::CopyComponent(*from, *to);
    engine::DestroyImmediate(universal);
    enemy->transform()->SetPosition(glm::vec3(0));
    return enemy;
}

// [SECTION] player

void TutorialCombatPlayer::SetHealth(int32_t value) {
    // Stored before the event is raised, so listeners read the new value. The event also fires
    // when the value is unchanged, and no range is enforced.
    _health = value;
    OnHealthUpdate();
}

void TutorialCombatPlayer::SetEnergy(int32_t value) {
    _energy = value;
    OnEnergyUpdate();
}

// Looked up on first use and kept. A failed lookup leaves the reference empty, so the next call
// searches again.
TutorialSoldierController* TutorialCombatPlayer::SoldierController() {
    if (!soldierController)
        soldierController = FirstInActive<TutorialSoldierController>(*gameObject());
    return soldierController.Get();
}

::CharacterMotor* TutorialCombatPlayer::CharacterMotor() {
    if (!characterMotor)
        characterMotor = FirstInActive<::CharacterMotor>(*gameObject());
    return characterMotor.Get();
}

TutorialSoldierCamera* TutorialCombatPlayer::SoldierCamera() {
    if (!soldierCamera)
        soldierCamera = FirstInActive<TutorialSoldierCamera>(*gameObject());
    return soldierCamera.Get();
}

engine::Camera* TutorialCombatPlayer::Camera() {
    if (!camera) {
        std::vector<engine::Camera*> all =
            gameObject()->GetComponentsInChildren<engine::Camera>(false);
        for (engine::Camera* c : all)
            if (c->gameObject()->name() == "MainCamera")
                camera = c;
    }
    return camera.Get();
}

void TutorialCombatPlayer::Init() {
    if (WeaponAnimator* arms = WeaponAnimator::Of(*gameObject()))
        arms->Initialize();
    _registeredItems.clear();
    // ControlSettings stays empty until this overload has run, as the audio overload does not fill
    // it.
    _settings = SoldierControlSettings(25, 21, 15, 1);
}

// Leaves the player dead with zero health and energy until Spawn revives it. The fields are
// written directly, so no update events go out.
void TutorialCombatPlayer::Init(engine::AudioSource* audio) {
    _registeredItems.clear();
    _health = 0;
    _energy = 0;
    isDead = true;
    SetAudio(audio);
}

void TutorialCombatPlayer::Spawn(const glm::vec3& position, const glm::vec3& rotation, int16_t team,
                                 int32_t health, int32_t energy, bool resurrect) {
    transform()->SetPosition(position);
    transform()->SetLocalEulerAngles(rotation);
    // The look angles must follow the spawn rotation, because RotateSoldier writes look->x back
    // into the body's yaw. With a rotation of (0, 90, 0), x becomes 90 and the soldier keeps
    // facing that way; a stale x would turn it back.
    if (TutorialSoldierCamera* look = SoldierCamera()) {
        look->y = 0;
        look->x = rotation.y;
    }
    SetTeam(team);
    _health = health;
    _energy = energy;
    isDead = false;
    // Without this component the spawn ends early: position, team, health and energy are set, but
    // OnSpawnPlayer is not raised.
    PlayerRemote* remote = GetComponent<PlayerRemote>();
    if (!remote)
        return;
    remote->SetDead(false);
    // With no roster the player counts as not local, so the shield state is set in that case too.
    TutorialPlayerManager* roster = TutorialPlayerManager::Instance();
    if (!roster || roster->LocalPlayer.Get() != this)
        remote->SetResurrectShieldState(resurrect);
    OnSpawnPlayer(this);
}

void TutorialCombatPlayer::FixedUpdate() {
    WeaponAnimator* arms = WeaponAnimator::Of(*gameObject());
    TutorialSoldierController* c = SoldierController();
    TutorialShotController* shots = TutorialShotController::Instance();
    if (!arms || !c || !shots) {
        engine::Log::Error("KXM-1087 Tutorial CombatPlayer is not inited!");
        return;
    }
    // IsRunning reflects the joystick push and firing alone, so crouching and walking are ruled
    // out here.
    arms->SetIsRunning(c->IsRunning && !c->crouch && !c->walk);
    arms->SetIsZooming(shots->Zoom());
}

// [SECTION] weapons

// The hand gun's row loads a full magazine and keeps the rest in reserve: a
// magazine of 30 holding 999 rounds with a negative reserve is no gun.
const TutorialWeaponRow TutorialCombatPlayer::kWeapons[3] = {
    {"MG_AUG2_O", WeaponType::MACHINE_GUN, 77, 120, 3000, 30, 999, 30, 0, 0, 10, false},
    {"SR_Steyr", WeaponType::SNIPER_RIFLE, 7, 2000, 1400, 99, 999, 6, 6, 0, 40, true},
    {"HG_Makarov", WeaponType::HAND_GUN, 1, 4, 3000, 30, 60, 30, 0, 0, 10, false},
};

// The slot doubles as the row index and the weapon's own index, so it must be 0 to 2. Slot 1, for
// example, gives the Steyr with weapon ID 7 and at most 6 rounds loaded.
std::shared_ptr<CombatWeapon> TutorialCombatPlayer::MakeWeapon(int32_t slot) {
    const TutorialWeaponRow& r = kWeapons[slot];
    auto w = std::make_shared<CombatWeapon>(slot, r.weaponID, r.type, r.shotTime, r.reloadTime,
                                            r.maxAmmo, r.maxAmmoReserve, r.maxLoadedAmmo,
                                            r.velocity, r.life, r.deviation, r.isResetZoomOnShot);
    w->SetSystemName(std::string(r.systemName));
    if (r.type == WeaponType::SNIPER_RIFLE) {
        w->SetLaunchTime(kSniperLaunchTicks);
        // The optics value becomes the main camera's target field of view when zoomed, so 9
        // magnifies more than the machine gun's 30.
        w->SetOpticsValue(kSniperOptics);
    } else if (r.type == WeaponType::MACHINE_GUN) {
        w->SetOpticsValue(kMachineGunOptics);
    }
    return w;
}

void TutorialCombatPlayer::InitWeapon() {
    TutorialShotController* shots = TutorialShotController::Instance();
    if (!shots)
        return;
    for (int32_t slot = 0; slot < 3; ++slot)
        shots->InitWeapon(slot, MakeWeapon(slot), false);
}

std::shared_ptr<CombatWeapon> TutorialCombatPlayer::GetWeaponByType(WeaponType type) {
    TutorialPlayerManager* roster = TutorialPlayerManager::Instance();
    if (!roster)
        Report("KXM-882 1.32_inside GetWeaponByType     TutorialPlayerManager.Instance == null");
    else if (!roster->LocalPlayer)
        Report(
            "KXM-882 1.32_inside GetWeaponByType     TutorialPlayerManager.Instance.LocalPlayer == "
            "null");
    // A missing roster or LocalPlayer has been reported by now but does not stop the lookup; it
    // falls through to the player's own weapon controller.
    if (roster && roster->LocalPlayer.Get() == this) {
        TutorialShotController* shots = TutorialShotController::Instance();
        if (!shots) {
            Report(
                "KXM-882 1.32_inside GetWeaponByType     TutorialShotController.Instance == null");
            return nullptr;
        }
        return shots->GetWeaponByType(type);
    }
    WeaponController* own = GetComponent<WeaponController>();
    if (!own) {
        Report("KXM-882 1.32_inside GetWeaponByType     this.WeaponController == null Tutorial");
        return nullptr;
    }
    return own->GetWeaponByType(type);
}
