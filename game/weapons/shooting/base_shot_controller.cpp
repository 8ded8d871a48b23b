/*
 * Drives the local soldier's weapon from trigger to shot record. On each update the controller
 * scans along the centre of the view, colours and sizes the crosshair, lets automatic fire set the
 * trigger, and then fires or stops the weapon. A shot that the weapon accepts goes through DoShot,
 * which picks the calculation for the weapon type and hands the resulting record, or null, to the
 * shot event. Ammunition is counted down separately in OnShot, which also reloads or changes an
 * emptied weapon. The trigger, zoom and delayed sniper shot are shared state, so the order of
 * steps within an update matters.
 */
#include "game/weapons/shooting/base_shot_controller.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include <glm/gtc/quaternion.hpp>

#include "engine/animation/animation.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/statics.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "game/battle/battle_network_manager.h"
#include "game/battle/combat_player.h"
#include "game/battle/player_manager.h"
#include "game/foundation/configuration.h"
#include "game/foundation/options_manager.h"
#include "game/foundation/service_hooks.h"
#include "game/foundation/static_and_const_items.h"
#include "game/foundation/wiring.h"
#include "game/soldier/cameras/fps_camera.h"
#include "game/soldier/cameras/soldier_camera.h"
#include "game/soldier/cameras/soldier_camera_extension.h"
#include "game/soldier/control/soldier_controller.h"
#include "game/soldier/weapon_views/weapons_data_wrapper.h"
#include "game/weapons/items/projectile_tracers.h"
#include "game/weapons/model/item_tracer.h"
#include "game/weapons/model/weapon_type_helper.h"
#include "game/weapons/shooting/shot_calculator.h"
#include "game/weapons/shooting/shot_effects.h"
#include "game/weapons/shooting/weapon_spread.h"

namespace {

struct Slots {
    std::function<FiringHud*()> hud;
    bool reported = false;
};

// A function-local static is built on first use, so the slot can be reached during the static
// initialisation of this or another file. The reset replaces the whole struct, which clears the
// hook and also allows an empty slot to be reported again.
Slots& TheSlots() {
    static Slots slots;
    static const engine::StaticReset reset{"BaseShotController.slots", [] { slots = Slots{}; }};
    return slots;
}

// Exists for the side effect of its initialiser. The lambda reads the slot when it is called, so a
// hook filled in after this registration is still seen.
[[maybe_unused]] const bool kDeclared = Wiring::DeclareSlot(
    "BaseShotController::HudSlot", "battle_ui", [] { return static_cast<bool>(TheSlots().hud); });

// Null when the slot is empty, and possibly from the hook itself, so callers test the result. The
// reported flag keeps an empty slot from being reported on each crosshair update.
FiringHud* Hud() {
    Slots& s = TheSlots();
    if (!s.hud) {
        if (!s.reported) {
            s.reported = true;
            Wiring::ReportEmpty("BaseShotController::HudSlot", "the crosshair of the battle HUD");
        }
        return nullptr;
    }
    return s.hud();
}

// Narrower than WeaponTypeHelper::IsSlowStoppage, which also holds the gatling gun.
// ProcessShotStop depends on the difference, because it stops the gatling gun through
// ProcessGatlingStop.
bool IsFlameFamily(WeaponType t) {
    return t == WeaponType::FLAMER || t == WeaponType::ACID_THROWER || t == WeaponType::SNOW_GUN;
}

// substr cuts the length to what is there, so a string shorter than the prefix compares unequal
// and does not throw.
bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

}  // namespace

engine::Event<>& BaseShotController::InitedAction() {
    static engine::Event<> event;
    return event;
}

std::function<FiringHud*()>& BaseShotController::HudSlot() {
    return TheSlots().hud;
}

BaseShotController::BaseShotController() {
    const int64_t now = engine::Time::localNowTicks();
    lastTauntProgress = lastCheckWeaponState = lastSniperOn = now;
    random.seed(static_cast<uint32_t>(now));
}

// Takes over the WeaponHandling part and the crosshair. The SoldierFiring part is default
// constructed, and the time stamps and the random generator start afresh, so the copy does not
// repeat the source's random sequence.
BaseShotController::BaseShotController(const BaseShotController& other)
    : WeaponHandling(other), SoldierFiring() {
    const int64_t now = engine::Time::localNowTicks();
    lastTauntProgress = lastCheckWeaponState = lastSniperOn = now;
    random.seed(static_cast<uint32_t>(now));
    CrossHair = other.CrossHair;
}

void BaseShotController::Awake() {
    WeaponController::Awake();
    OnAwake();
    // Raised last, so listeners meet a controller whose base Awake and OnAwake have already run.
    // The event is one static object shared by all controllers.
    InitedAction()();
}

void BaseShotController::Update() {
    OnUpdate();
}

void BaseShotController::LateUpdate() {
    OnLateUpdate();
}

// [SECTION] trigger and zoom

void BaseShotController::SetIsShooting(bool value) {
    // Releasing the trigger also ends the burst: shotCount widens the crosshair in
    // SetCrossHairSize, and zeroing it brings the size back to its base.
    shot = value;
    if (!value)
        shotCount = 0;
}

WeaponType BaseShotController::CurrentWeaponType() const {
    return CurrentWeapon() ? CurrentWeapon()->Type() : WeaponType::NONE;
}

float BaseShotController::GetSpeedMultiplier() const {
    return CurrentWeapon() ? CurrentWeapon()->SpeedValue() : 1.0f;
}

bool BaseShotController::ZoomAllowed() const {
    const CombatWeapon* w = CurrentWeapon();
    return w && w->WeaponMode() != WeaponMode::Changing &&
           w->GetOpticsValue() != BaseSoldierController::NORMAL_ZOOM_MODE;
}

// ZoomAllowed has to come first, because it is what guarantees a current weapon for the call after
// it. The zoom field is the player's wish; this is whether that wish holds right now.
bool BaseShotController::Zoom() const {
    return ZoomAllowed() && !CurrentWeapon()->IsWeaponBlocked() && zoom;
}

bool BaseShotController::ZoomVisual() const {
    return ZoomAllowed() && !CurrentWeapon()->IsWeaponBlocked(-1'000'000, false) && zoom;
}

// The result tells whether the weapon may zoom at all, not whether it is zoomed now. When zoom is
// not allowed, a request to switch on changes nothing, but a request to switch off still clears
// the flag. Each switch-off cancels a sniper countdown in progress.
bool BaseShotController::SetZoom(bool value) {
    if (!ZoomAllowed()) {
        if (!value) {
            StopDelayedShot();
            zoom = false;
        }
        return false;
    }
    zoom = value;
    if (!value)
        StopDelayedShot();
    return true;
}

float BaseShotController::GetZoomFactor() const {
    return CurrentWeapon() ? CurrentWeapon()->GetZoomFactor() : 1.0f;
}

// Looked up on first need and kept; while the component is missing, each call searches again.
BaseCombatPlayer* BaseShotController::LocalPlayer() const {
    if (!localPlayer)
        localPlayer = GetComponent<BaseCombatPlayer>();
    return localPlayer.Get();
}

// [SECTION] the local camera

engine::Camera* BaseShotController::LocalCamera() const {
    KXPlayerManager* roster = PlayerManager::Instance();
    CombatPlayer* local = roster ? roster->LocalPlayer() : nullptr;
    engine::GameObject* object = local ? local->Camera() : nullptr;
    return object ? object->GetComponent<engine::Camera>() : nullptr;
}

// Copies the camera's values, so the result does not follow later camera movement. Empty without a
// local player or camera, which callers must handle.
std::optional<ShotCamera> BaseShotController::LocalShotCamera() const {
    engine::Camera* camera = LocalCamera();
    if (!camera)
        return std::nullopt;
    const engine::CameraView view = camera->View();
    return ShotCamera{view.position, view.rotation, view.fieldOfView, view.aspect};
}

std::optional<engine::Ray> BaseShotController::LocalViewportRay(float x, float y) const {
    std::optional<ShotCamera> c = LocalShotCamera();
    if (!c)
        return std::nullopt;
    return c->ViewportPointToRay({x, y});
}

SoldierController* BaseShotController::LocalSoldierController() const {
    return GetComponent<SoldierController>();
}

FPSCamera* BaseShotController::LocalFPSCamera() const {
    auto* look = GetComponent<SoldierCamera>();
    return look ? look->FPSCameraComp() : nullptr;
}

// The object is filled in even without a local player; audio, team and the dead flag then keep
// their defaults.
ShotEffectsPlayer BaseShotController::LocalEffectPlayer() const {
    ShotEffectsPlayer p;
    p.object = gameObject();
    if (BaseCombatPlayer* local = LocalPlayer()) {
        p.audio = local->Audio();
        p.team = local->Team();
        if (auto* cp = dynamic_cast<CombatPlayer*>(local))
            p.dead = cp->IsDead();
    }
    return p;
}

// [SECTION] the per-frame road

bool BaseShotController::CheckHUD() const {
    SoldierHud* hud = SoldierHooks::Hud();
    if (!hud || !hud->HasHUD() || hud->IsShowMenu() || !ServiceHooks::battleHudState)
        return false;
    // The hook may be installed and still have no state to give; that counts as not playing.
    const std::optional<int32_t> state = ServiceHooks::battleHudState();
    return state && (*state == BattleNetworkManager::HUD_PLAY ||
                     *state == BattleNetworkManager::HUD_ZOMBIE_BOSS_INFECTION);
}

void BaseShotController::OnUpdate() {
    CombatWeapon* w = CurrentWeapon();
    if (!w)
        return;
    SoldierHud* hud = SoldierHooks::Hud();
    if (!hud || hud->IsControllsBlocked() || !CheckHUD())
        return;
    const int64_t now = engine::Time::localNowTicks();
    // During a taunt or a grenade throw the update ends here, before the weapon's mode, the aim
    // scan and the trigger are handled.
    if (UpdateTaunt(now) || IsThrowingGrenade())
        return;
    w->CalcMode(now);
    // A stamp that has not moved on skips the scan, and the trigger keeps the value it had.
    if (lastCheckWeaponState < now) {
        lastCheckWeaponState = now;
        CheckWeaponState();
    }
    // Read after CheckWeaponState, because automatic fire may have changed the trigger there; this
    // way its decision takes effect in the same update.
    if (shot)
        ProcessShot(now);
    else
        ProcessShotStop();
}

void BaseShotController::CheckWeaponState() {
    // This test also updates the crosshair's size and its blocked colour. When it fails, automatic
    // fire is not consulted, so the trigger is left as it was.
    if (!CheckWeaponCanShot())
        return;
    std::optional<engine::Ray> ray = LocalViewportRay(0.5f, 0.5f);
    if (!ray)
        return;
    CombatWeapon* w = CurrentWeapon();
    // StraightScan gives -1 when there is no target, and that single answer drives both the
    // crosshair and automatic fire.
    targetID = ShotCalculator::StraightScan(*ray, w->Type(), CalculateMaxDistance(), false);
    const bool hit = targetID != -1;
    SetCrossHairMode(hit);
    SetAutoShooting(hit);
    if (hit && w->SystemName() == kZombieClaws)
        if (auto* ext = GetComponent<SoldierCameraExtension>())
            ext->OnShot();
}

// More than a test: it resizes the crosshair even for a blocked weapon, and marks it blocked
// before returning false. A weapon that shoots only when zoomed counts as blocked until Zoom()
// holds.
bool BaseShotController::CheckWeaponCanShot() {
    KXPlayerManager* roster = PlayerManager::Instance();
    if (!roster || !roster->LocalPlayer() || !CurrentWeapon())
        return false;
    SetCrossHairSize();
    const CombatWeapon* w = CurrentWeapon();
    const bool blocked = w->IsWeaponBlocked() || (!Zoom() && w->IsSniperZoomShotOnly());
    if (!blocked)
        return true;
    SetCrossHairMode(CrossHairMode::Blocked);
    return false;
}

// The reach of the aim scan in CheckWeaponState. Cold arms scan half as far again as their radius,
// so a radius of 2 gives 3. For the hand gun, machine gun, gatling gun and sniper rifle a radius
// of 0 means unlimited, whereas the flamer and shotgun use their radius as it is. The remaining
// types, launchers among them, scan without limit.
float BaseShotController::CalculateMaxDistance() const {
    const CombatWeapon* w = CurrentWeapon();
    if (!w)
        return engine::Physics::kInfinity;
    const float radius = w->Radius();
    switch (w->Type()) {
        case WeaponType::ONE_HANDED_COLD_ARMS:
        case WeaponType::TWO_HANDED_COLD_ARMS:
            return 1.5f * radius;
        case WeaponType::FLAMER:
        case WeaponType::SHOT_GUN:
            return radius;
        case WeaponType::HAND_GUN:
        case WeaponType::MACHINE_GUN:
        case WeaponType::GATLING_GUN:
        case WeaponType::SNIPER_RIFLE:
            return radius != 0 ? radius : engine::Physics::kInfinity;
        default:
            return engine::Physics::kInfinity;
    }
}

// [SECTION] crosshair

void BaseShotController::SetCrossHairMode(CrossHairMode mode) {
    // CheckWeaponState comes here repeatedly with the same mode, so the HUD is called just on a
    // change.
    if (mode == _currentCrossHairMode)
        return;
    _currentCrossHairMode = mode;
    FiringHud* hud = Hud();
    if (!hud)
        return;
    switch (mode) {
        case CrossHairMode::Ready:
            hud->SetCrosshairColor(StaticAndConstItems::ReadyCrosshairColor, true);
            break;
        case CrossHairMode::Blocked:
            hud->SetCrosshairColor(StaticAndConstItems::BlockedCrosshairColor, false);
            break;
        case CrossHairMode::ReadyToFire:
            hud->SetCrosshairColor(StaticAndConstItems::ReadyToFireCrosshairColor, false);
            break;
    }
}

void BaseShotController::SetCrossHairSize() {
    const CombatWeapon* w = CurrentWeapon();
    if (!w)
        return;
    SoldierController* controller = LocalSoldierController();
    // Being in the air spreads shots like moving does.
    const bool moving = controller && (controller->IsMoving() || controller->inAir);
    const bool crouch = controller && controller->crouch;
    const WeaponSpread& spread =
        w->GetWeaponSpread() ? *w->GetWeaponSpread() : *WeaponSpread::DefaultWeaponSpread();
    const WeaponSpreadPreset& p = spread.GetSpreadPreset(crouch, zoom);
    // The spread grows with each counted shot up to the preset's Max and is then scaled for the
    // HUD. With Min 0.5, Increase 0.2, Max 1 and three shots, 0.5 + 0.6 = 1.1 is capped to 1 and
    // gives a size of 50.
    const float size =
        std::min(p.Max, (moving ? p.MinMoving : p.Min) + p.Increase * shotCount) * 50.0f;
    if (FiringHud* hud = Hud())
        hud->SetCrosshairRectSize(size);
}

namespace {
engine::Animation* CrossHairAnimation(engine::Transform* crossHair) {
    return crossHair ? crossHair->gameObject()->GetComponent<engine::Animation>() : nullptr;
}
}  // namespace

void BaseShotController::AnimateCrossHair() {
    engine::Animation* a = CrossHairAnimation(CrossHair.Get());
    engine::AnimationState* s = a ? a->GetState("CrossHairAnimation") : nullptr;
    if (!s)
        return;
    s->SetWeight(1);
    s->SetSpeed(1);
    // Rewound before blending, so a shot fired while the clip still plays starts it from the
    // beginning.
    a->Rewind();
    a->Blend("CrossHairAnimation");
}

// Sets the direction of the rotation, while RotateCursor changes the speed step by step. A
// rotation that is at rest or not playing is blended in at speed 0, so that it can speed up from
// standstill. Switching off a turning crosshair sets speed 2 first, so the slowdown begins at full
// speed.
void BaseShotController::AnimateCrossHair(bool rotate) {
    engine::Animation* a = CrossHairAnimation(CrossHair.Get());
    if (engine::AnimationState* s = a ? a->GetState("CrossHairRotationAnimation") : nullptr) {
        if ((rotate && s->speed() == 0) || !a->IsPlaying("CrossHairRotationAnimation")) {
            s->SetSpeed(0);
            a->Blend("CrossHairRotationAnimation");
        } else if (!rotate && s->speed() > 0) {
            s->SetSpeed(2);
        }
    }
    rotateCursor = rotate;
}

// Changes the speed by a fixed step per call, not by elapsed time: about 80 calls from 0 to 2 (2 /
// 0.025) and about 50 back to 0 (2 / 0.04). The limits keep the speed within 0 to 2.
void BaseShotController::RotateCursor() {
    engine::Animation* a = CrossHairAnimation(CrossHair.Get());
    engine::AnimationState* s = a ? a->GetState("CrossHairRotationAnimation") : nullptr;
    if (!s)
        return;
    if (rotateCursor) {
        if (s->speed() < 2)
            s->SetSpeed(std::min(2.0f, s->speed() + 0.025f));
    } else if (s->speed() > 0) {
        s->SetSpeed(std::max(0.0f, s->speed() - 0.04f));
    }
}

// [SECTION] automatic fire

void BaseShotController::SetAutoShooting(bool enabled) {
    // With automatic fire switched off the trigger is left alone, so it stays with whoever else
    // calls SetIsShooting. The same goes for a blocking camera extension and for weapons that are
    // shot manually.
    if (!OptionsManager::EnableAutoshot())
        return;
    if (auto* ext = GetComponent<SoldierCameraExtension>(); ext && ext->BlockShooting())
        return;
    const CombatWeapon* w = CurrentWeapon();
    if (!w || w->IsManualShootWeapon())
        return;
    if (w->IsSniperZoomShotOnly())
        SetSniperAutoShooting(enabled, engine::Time::localNowTicks());
    else
        SetIsShooting(enabled);
}

// While zoomed, a target starts the countdown once the weapon can fire, and the trigger is pulled
// just in the call where the countdown has run out. Losing the target does not stop a running
// countdown; leaving the zoom does.
void BaseShotController::SetSniperAutoShooting(bool enabled, int64_t now) {
    if (Zoom()) {
        if (enabled && CurrentWeapon()->CanFire(now))
            StartDelayedShot(now);
        SetIsShooting(CheckDelayedShot(now));
        return;
    }
    SetIsShooting(false);
    StopDelayedShot();
}

void BaseShotController::StartDelayedShot(int64_t now) {
    // Calls repeat while the target stays in sight; without this return each would restart the
    // countdown and the shot would never come.
    if (sniperDelayerShotOn)
        return;
    lastSniperOn = now;
    sniperDelayerShotOn = true;
    const CombatWeapon* w = CurrentWeapon();
    if (FiringHud* hud = Hud(); hud && w)
        hud->PlayCenterRadialProgressBar(static_cast<float>(w->LaunchTime()) / 10'000'000.0f);
}

// True once per countdown, because success clears the flag. The delay must be fully exceeded:
// started at 1000 with a launch time of 500, it is still false at 1500 and true at 1501.
bool BaseShotController::CheckDelayedShot(int64_t now) {
    const CombatWeapon* w = CurrentWeapon();
    if (!sniperDelayerShotOn || !w || lastSniperOn + w->LaunchTime() >= now)
        return false;
    sniperDelayerShotOn = false;
    return true;
}

// The share of the delay still left, running from 1 down to 0: started at 1000 with a launch time
// of 500, it gives 0.5 at 1250. A launch time of 0 is turned away first because it is the divisor.
float BaseShotController::GetDelayedShotProgress(int64_t now) const {
    const CombatWeapon* w = CurrentWeapon();
    if (!Zoom() || !w || w->LaunchTime() == 0 || !sniperDelayerShotOn)
        return 0;
    const float left = static_cast<float>(lastSniperOn + w->LaunchTime() - now) /
                       static_cast<float>(w->LaunchTime());
    return std::max(0.0f, left);
}

// [SECTION] firing

void BaseShotController::ProcessShot(int64_t now) {
    // Not tested for null: OnUpdate returns before this call when there is no current weapon.
    CombatWeapon* w = CurrentWeapon();
    if (w->IsWeaponBlocked() || (!zoom && w->IsSniperZoomShotOnly())) {
        shot_effects::WeaponBlock(LocalEffectPlayer(), w->Type());
        // A gatling gun that runs dry under a held trigger has to be stopped here, since
        // ProcessShotStop runs just while the trigger is released.
        if (w->LoadedAmmo() < 1)
            ProcessGatlingStop();
        return;
    }
    if (w->LoadedAmmo() <= 0 && !IsCloseCombat(w->Type()))
        return;
    // Spin-up weapons get two steps. When Launch reports true, this update announces the launch
    // and fires nothing; when it reports false, control falls through to Fire. Other types skip
    // Launch through the short circuit.
    if (WeaponTypeHelper::IsSlowStoppage(w->Type()) && w->Launch(now)) {
        DoLaunch();
        return;
    }
    if (w->Fire(now))
        DoShot();
}

// Runs on each update with the trigger released, so it relies on Stop returning true to announce a
// stop.
void BaseShotController::ProcessShotStop() {
    CombatWeapon* w = CurrentWeapon();
    if (w && IsFlameFamily(w->Type()) && w->Stop())
        DoStop();
    ProcessGatlingStop();
}

void BaseShotController::ProcessGatlingStop() {
    CombatWeapon* w = CurrentWeapon();
    if (w && w->Type() == WeaponType::GATLING_GUN && w->Stop())
        DoStop();
}

// [SECTION] shots

void BaseShotController::DoShot() {
    CombatWeapon* w = CurrentWeapon();
    if (!w)
        return;
    // Supplies the ray, the muzzle and the random offsets that the calculations below work from;
    // without it there is no shot and no event.
    std::optional<WeaponShotData> data = OnWeaponShotInitialization();
    if (!data)
        return;
    FPSCamera* camera = LocalFPSCamera();
    const ShotEffectsPlayer me = LocalEffectPlayer();
    engine::Transform* muzzle = data->weaponTransform.Get();
    // Stays empty when a calculation finds nothing to record. The crosshair animation and the shot
    // event still follow in that case.
    std::optional<Shot> record;
    switch (w->Type()) {
        case WeaponType::ONE_HANDED_COLD_ARMS:
        case WeaponType::TWO_HANDED_COLD_ARMS:
            record = ManualWeaponCalculateShot(*data);
            break;
        case WeaponType::HAND_GUN:
        case WeaponType::MACHINE_GUN:
        case WeaponType::GATLING_GUN:
            record = GunWeaponCalculateShot(*data);
            break;
        case WeaponType::FLAMER:
        case WeaponType::SNOW_GUN:
        case WeaponType::ACID_THROWER:
            record = FlamerWeaponCalculateShot(*data);
            if (record)
                shot_effects::Flamer(*record, me, *w, muzzle);
            break;
        case WeaponType::SHOT_GUN:
            record = ShotgunWeaponCalculateShot(*data, kShotgunPellets);
            break;
        case WeaponType::ROCKET_LAUNCHER:
            record = RocketlauncherWeaponCalculateShot(*data);
            if (record)
                shot_effects::RocketLauncher(*record, me, *w, muzzle);
            break;
        case WeaponType::GRENADE_LAUNCHER:
            record = GrenadelauncherWeaponCalculateShot(*data);
            if (record)
                shot_effects::GrenadeLauncher(*record, me, *w, muzzle);
            break;
        case WeaponType::SNIPER_RIFLE:
            record = SniperWeaponCalculateShot(*data);
            break;
        case WeaponType::BOMB_LAUNCHER:
            record = BomblauncherWeaponCalculateShot(*data);
            if (record)
                shot_effects::BombLauncher(*record, me, *w, muzzle);
            break;
        case WeaponType::GRENADE:
            // This calculation returns a record or throws, so the record can be dereferenced below
            // without a test.
            record = GrenadeWeaponCalculateShot();
            if (Grenade())
                shot_effects::Grenade(*record, me, *Grenade(), muzzle);
            break;
        default:
            break;
    }
    AnimateCrossHair();
    OnWeaponShot(*w, camera, record);
    // The pointer leads to a local record, so a listener that wants to keep the shot has to copy
    // it.
    OnShotEvent(record ? &*record : nullptr);
}

// Casts no ray and so always yields a record: the point lies exactly the weapon's radius along the
// view ray. With a radius of 2 that is origin + 2 * direction.
std::optional<Shot> BaseShotController::ManualWeaponCalculateShot(const WeaponShotData& data) {
    const CombatWeapon* w = CurrentWeapon();
    const glm::vec3 point = data.ray.origin + data.ray.direction * w->Radius();
    Shot record(point, data.ray.direction, static_cast<uint8_t>(w->Type()));
    record.Launch(point, data.ray.direction, record.TimeStamp(), record.TimeStamp() + 200);
    return record;
}

// Two steps: StraightShot finds what the ray meets, then GunShot works on that record for the
// local player. An empty result skips the second step. Shotgun pellets and ordinary sniper rifles
// use this method too.
std::optional<Shot> BaseShotController::GunWeaponCalculateShot(const WeaponShotData& data) {
    std::optional<Shot> record = ShotCalculator::StraightShot(
        data.ray, static_cast<uint8_t>(CurrentWeapon()->Type()), 0, false);
    if (record && LocalPlayer())
        ShotCalculator::GunShot(*LocalPlayer(), *record);
    return record;
}

std::optional<Shot> BaseShotController::SniperWeaponCalculateShot(const WeaponShotData& data) {
    const CombatWeapon* w = CurrentWeapon();
    // Matched by prefix, so names that continue after it also take the crossbow calculation.
    if (StartsWith(w->SystemName(), "SR_Wildcat"))
        return ShotCalculator::CrossbowShot(data.ray, static_cast<uint8_t>(w->Type()), 0, false);
    return GunWeaponCalculateShot(data);
}

// Fires the pellets one by one and returns a single record. The first pellet uses the caller's
// data; each further one asks for its own, and with it a new ray. If pellets 1 and 2 of 5 meet
// nothing, pellet 3 becomes the carrier and 4 and 5 are added to it. The result is empty when none
// meets anything.
std::optional<Shot> BaseShotController::ShotgunWeaponCalculateShot(const WeaponShotData& data,
                                                                   int32_t count) {
    const ShotEffectsPlayer me = LocalEffectPlayer();
    const CombatWeapon* w = CurrentWeapon();
    std::optional<Shot> first = GunWeaponCalculateShot(data);
    if (first)
        shot_effects::MachineGun(*first, me, *w, data.weaponTransform.Get());
    for (int32_t i = 1; i < count; ++i) {
        std::optional<WeaponShotData> more = OnWeaponShotInitialization();
        if (!more)
            continue;
        std::optional<Shot> pellet = GunWeaponCalculateShot(*more);
        if (!pellet)
            continue;
        // Drawn before the pellet may be moved into first, after which its contents are no longer
        // usable.
        shot_effects::MachineGun(*pellet, me, *w, more->weaponTransform.Get());
        if (first)
            ShotCalculator::ShotgunShot(*pellet, *first);
        else
            // The first pellet went into open sky: the first pellet that met
            // something carries the others' hits.
            first = std::move(pellet);
    }
    return first;
}

std::optional<Shot> BaseShotController::RocketlauncherWeaponCalculateShot(
    const WeaponShotData& data) {
    const CombatWeapon* w = CurrentWeapon();
    // RocketShot takes the muzzle by reference, so a missing one is replaced by the controller's
    // own transform before it is dereferenced.
    engine::Transform* muzzle = data.weaponTransform ? data.weaponTransform.Get() : transform();
    return ShotCalculator::RocketShot(data.ray, *muzzle, static_cast<uint8_t>(w->Type()),
                                      static_cast<float>(w->Velocity()),
                                      ShotCalculator::NetworkTime());
}

// Like the gun calculation, but the record is completed by SegmentShot instead of GunShot.
std::optional<Shot> BaseShotController::FlamerWeaponCalculateShot(const WeaponShotData& data) {
    std::optional<Shot> record = ShotCalculator::StraightShot(
        data.ray, static_cast<uint8_t>(CurrentWeapon()->Type()), 0, false);
    if (record && LocalPlayer())
        ShotCalculator::SegmentShot(*LocalPlayer(), *record);
    return record;
}

std::optional<Shot> BaseShotController::GrenadelauncherWeaponCalculateShot(
    const WeaponShotData& data) {
    const CombatWeapon* w = CurrentWeapon();
    // Builds its own ray instead of using data.ray, adding the shot's offsets to a point away from
    // the view's centre: rx 0.02 and ry -0.01 give (0.52, 0.64).
    std::optional<engine::Ray> ray = LocalViewportRay(0.5f + data.rx, 0.65f + data.ry);
    if (!ray)
        return std::nullopt;
    return ShotCalculator::GrenadeShot(
        *ray, data.weaponTransform.Get(), static_cast<uint8_t>(w->Type()),
        static_cast<float>(w->Velocity()), static_cast<float>(w->Life), false,
        ShotCalculator::NetworkTime());
}

std::optional<Shot> BaseShotController::BomblauncherWeaponCalculateShot(
    const WeaponShotData& data) {
    // Comes before the new bomb is calculated, so with three bombs lying the oldest is set off
    // before a fourth is launched.
    CheckBlow();
    const CombatWeapon* w = CurrentWeapon();
    std::optional<engine::Ray> ray = LocalViewportRay(0.5f + data.rx, 0.65f + data.ry);
    if (!ray)
        return std::nullopt;
    return ShotCalculator::GrenadeShot(
        *ray, data.weaponTransform.Get(), static_cast<uint8_t>(w->Type()),
        static_cast<float>(w->Velocity()), static_cast<float>(w->Life), true,
        ShotCalculator::NetworkTime());
}

// Works on the held grenade, not on the current weapon. A missing grenade or camera throws here,
// where the launcher calculations return an empty record for a missing camera.
Shot BaseShotController::GrenadeWeaponCalculateShot() {
    CombatWeapon* g = Grenade();
    if (!g)
        throw std::runtime_error("[BaseShotController] KXM-1017 grenade == null " +
                                 std::string(grenadeSourceInstance
                                                 ? grenadeSourceInstance->SystemName()
                                                 : std::string("null")));
    // Without a grenade model (or its muzzle) the grenade leaves from the
    // eyes, as other weapons' shots do.
    engine::GameObject* view = g->WeaponView();
    engine::Transform* muzzle = view ? view->transform()->Find("Target") : nullptr;
    if (!muzzle) {
        engine::Log::Warning(
            "[BaseShotController] KXM-1017 GrenadeWeaponCalculateShot() no grenade muzzle, "
            "grenade:{0}",
            g->SystemName());
        SoldierController* look = LocalSoldierController();
        muzzle = look && look->FPSCamera ? look->FPSCamera->transform() : transform();
    }
    std::optional<engine::Ray> ray = LocalViewportRay(0.5f, 0.5f);
    if (!ray)
        throw std::runtime_error("[BaseShotController] KXM-1017 no local camera");
    // Turned towards world up by at most the room's grenade angle.
    const glm::vec3 up{0, 1, 0};
    // The clamp keeps rounding from pushing the dot product outside -1 to 1, where acos gives NaN.
    // The smaller angle then wins, so the throw cannot tip past vertical: with a grenade angle of
    // 15 degrees a level ray rises by 15, while one 10 degrees from vertical rises by 10.
    const float toUp = std::acos(std::clamp(glm::dot(ray->direction, up), -1.0f, 1.0f));
    const float turn = std::min(toUp, Configuration::GrenadeAngle() * 0.017453292f);
    if (turn > 0) {
        glm::vec3 axis = glm::cross(ray->direction, up);
        // A ray pointing straight down has no defined turning axis: the cross product is zero and
        // normalising it would give NaN, so such a ray stays as it is.
        if (glm::length(axis) > 0)
            ray->direction =
                glm::normalize(glm::angleAxis(turn, glm::normalize(axis)) * ray->direction);
    }
    return ShotCalculator::GrenadeShot(
        *ray, muzzle, static_cast<uint8_t>(g->Type()), static_cast<float>(g->Velocity()),
        static_cast<float>(g->Life), false, ShotCalculator::NetworkTime());
}

void BaseShotController::CheckBlow() {
    const CombatWeapon* w = CurrentWeapon();
    BaseCombatPlayer* me = LocalPlayer();
    if (!w || w->Type() != WeaponType::BOMB_LAUNCHER || !me)
        return;
    int32_t bombs = 0;
    BombTracer* oldest = nullptr;
    // Starts at the largest value so that the first bomb found takes its place; of two equal
    // stamps the one met first is kept.
    int64_t oldestStamp = std::numeric_limits<int64_t>::max();
    for (const auto& [key, item] : me->RegisteredItems()) {
        engine::GameObject* object = item.object.Get();
        auto* bomb = object ? object->GetComponent<BombTracer>() : nullptr;
        // Registered items may have lost their object or be something other than a bomb, and bombs
        // that have ended no longer count.
        if (!bomb || bomb->Ended())
            continue;
        ++bombs;
        if (bomb->TimeStamp() < oldestStamp) {
            oldestStamp = bomb->TimeStamp();
            oldest = bomb;
        }
    }
    // The oldest of three lying bombs is set off: it blows for everybody
    // and leaves the item list, as its owner's detonation does.
    if (bombs > 2 && oldest)
        oldest->InitBlow();
}

// [SECTION] spin-up weapons

void BaseShotController::DoLaunch() {
    const CombatWeapon* w = CurrentWeapon();
    // The first-person weapon animator plays "Load" when the soldier has one.
    if (w && WeaponTypeHelper::IsSlowStoppage(w->Type()))
        OnWeaponLoad(w->Type());
}

void BaseShotController::DoStop() {
    const CombatWeapon* w = CurrentWeapon();
    if (w && WeaponTypeHelper::IsSlowStoppage(w->Type()))
        OnWeaponStop(w->Type());
}

void BaseShotController::DoSpin() {
    const CombatWeapon* w = CurrentWeapon();
    if (!w || w->Type() != WeaponType::GATLING_GUN)
        return;
    OnGatlingSpin();
    // The sound needs a weapon model; the crosshair rotation above starts without one.
    if (w->WeaponView()) {
        const std::string* clip = WeaponsDataWrapper::Instance().GetSpinEffectSound(
            LaunchModes::SPIN, w->Type(), w->SystemName());
        shot_effects::GatlingGun(LaunchModes::SPIN, LocalEffectPlayer(),
                                 clip ? *clip : std::string_view());
    }
}

void BaseShotController::OnGatlingSpin() {
    if (CurrentWeapon() && CurrentWeapon()->Type() == WeaponType::GATLING_GUN)
        AnimateCrossHair(true);
}

// [SECTION] the server's echo

void BaseShotController::OnShot(WeaponType type) {
    if (IsCloseCombat(type))
        return;
    std::shared_ptr<CombatWeapon> weapon = GetWeaponByType(type);
    if (!weapon)
        return;
    // The ammunition is counted down here and not in DoShot. Cold arms have left above, as they
    // hold none.
    weapon->ShootAmmo();
    if (type == WeaponType::GRENADE || weapon->LoadedAmmo() > 0)
        return;
    // An emptied weapon in hand reloads from its reserve. Without that, the soldier changes to
    // another weapon if one has ammunition, except after a bomb launcher shot.
    if (weapon.get() == CurrentWeapon() && weapon->AmmoReserve() > 0) {
        Reload(*weapon);
        return;
    }
    if (type != WeaponType::BOMB_LAUNCHER && HasWeaponWithAmmo())
        SetNextWeapon();
}

// The amount is added to the shot time, so a negative one shortens it, down to kMinShotTime.
// Because of that floor, adding and later subtracting need not cancel out: from kMinShotTime + 30,
// an amount of -50 gives kMinShotTime, and +50 then gives kMinShotTime + 50.
void BaseShotController::AddRapidity(int32_t weaponType, int32_t amount) {
    for (const auto& w : weapons)
        if (w && w->GetType() == weaponType)
            w->SetShotTime(std::max(kMinShotTime, w->ShotTime() + amount));
}

// Shot times are changed here first; the base class then receives both values, set or not.
void BaseShotController::Enhance(WeaponType type, std::optional<int32_t> damage,
                                 std::optional<int32_t> rapidity) {
    if (rapidity)
        AddRapidity(static_cast<int32_t>(type), *rapidity);
    WeaponController::Enhance(type, damage, rapidity);
}
