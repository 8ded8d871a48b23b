/*
 * Runs the lessons' guns and grenade on this device, filling in the hooks of the base firing
 * controller. A shot takes its ray from OnWeaponShotInitialization, which needs the roster's local
 * camera, and OnWeaponShot then plays its effects, animation and camera shake. The grenade goes
 * from LaunchGrenade into timed tasks that wind up, throw and finally raise OnGrenadeExplode.
 * InitGrenade has to come before LaunchGrenade, which otherwise logs an error and returns.
 */
#include "game/tutorial/tutorial_shot_controller.h"

// Index: [SECTION] instance · [SECTION] gates and reload · [SECTION] shot ray
// and effects · [SECTION] grenade · [SECTION] placeholders

#include <cmath>

#include <fmt/format.h>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/statics.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "game/soldier/animation/weapon_animator.h"
#include "game/soldier/weapon_views/weapon_view_controller.h"
#include "game/tutorial/tutorial_player.h"
#include "game/weapons/shooting/shot_calculator.h"
#include "game/weapons/shooting/shot_effects.h"

namespace {

engine::Ref<TutorialShotController>& TheInstance() {
    static engine::Ref<TutorialShotController> instance;
    static const engine::StaticReset reset{"TutorialShotController.Instance",
                                           [] { instance = nullptr; }};
    return instance;
}

// One past the last gun slot, so the grenade's index cannot collide with a gun's.
constexpr int32_t kGrenadeSlot = WeaponController::WeaponNum;

}  // namespace

// [SECTION] instance

TutorialShotController* TutorialShotController::Instance() {
    return TheInstance().Get();
}

void TutorialShotController::OnAwake() {
    TheInstance() = this;
}

void TutorialShotController::OnDestroy() {
    // A newer controller may already have taken the slot in its OnAwake, and destroying the older
    // one must not clear it.
    if (TheInstance().Get() == this)
        TheInstance() = nullptr;
}

engine::Camera* TutorialShotController::LocalCamera() const {
    TutorialPlayerManager* roster = TutorialPlayerManager::Instance();
    return roster ? roster->localCamera.Get() : nullptr;
}

// Climbs to the topmost object and searches down from there, inactive children included, so the
// camera need not sit below this controller. The result can be null, which OnShotShake accepts.
TutorialFPSCamera* TutorialShotController::Camera() const {
    engine::Transform* parent = transform()->parent();
    engine::GameObject* top = gameObject();
    while (parent) {
        top = parent->gameObject();
        parent = parent->parent();
    }
    return top->GetComponentInChildren<TutorialFPSCamera>(true);
}

// [SECTION] gates and reload

void TutorialShotController::OnUpdate() {
    // A closed gate skips the whole base update, not just the trigger.
    if (ShotControllState)
        BaseShotController::OnUpdate();
}

bool TutorialShotController::Reload(CombatWeapon& weapon) {
    // If the base refuses the reload, the weapon's reload state is left untouched.
    if (!BaseShotController::Reload(weapon))
        return false;
    weapon.UpdateReload();
    return true;
}

void TutorialShotController::OnWeaponReload(WeaponType) {
    CombatWeapon* w = CurrentWeapon();
    if (!w)
        return;
    // Tops up by the free space or the reserve, whichever is smaller. With 12 of 30 loaded and 60
    // in reserve it adds 18; with 5 in reserve it adds 5. The outer max turns a negative result
    // into 0, so a reload cannot remove rounds.
    const int32_t add =
        std::max(0, std::min(w->MaxLoadedAmmo() - w->LoadedAmmo(), w->AmmoReserve()));
    // The reserve is the lesson's, not a store: it stays as it was.
    w->UpdateAmmoCount(w->LoadedAmmo() + add, w->AmmoReserve());
}

void TutorialShotController::OnChangeWeaponHandle(int32_t, CombatWeapon& weapon) {
    engine::Log::Info("implement change weapon here");
    OnChangeWeapon(weapon.GetIndex());
}

void TutorialShotController::AddAmmoToReserve(int32_t weaponType, int32_t amount, bool allWeapons) {
    for (const auto& w : weapons) {
        if (!w)
            continue;
        // The amount is a percentage of the maximum reserve, rounded down by integer division: 25
        // on a maximum of 60 asks for 15, and 10 on 999 asks for 99.
        w->AddAmmoToReserve(w->MaxAmmoReserve() * amount / 100, allWeapons);
        // Checked after the reserve has grown, so an empty gun in hand reloads at once from the
        // ammunition just picked up.
        if (w.get() == CurrentWeapon() && w->LoadedAmmo() == 0 && w->AmmoReserve() > 0)
            Reload(*w);
    }
    (void)weaponType;
    OnPickAmmo();
}

// [SECTION] shot ray and effects

float TutorialShotController::Spread() const {
    // An empty hand also gives 0, which SpreadPoint turns into the exact screen centre.
    const CombatWeapon* w = CurrentWeapon();
    if (!w || (w->Type() == WeaponType::SNIPER_RIFLE && Zoom()))
        return 0;
    return w->Angle() / 500;
}

glm::vec2 TutorialShotController::SpreadPoint(float spread, float r1, float r2) {
    // The spread is the full side of the square, in viewport units. A spread of 0.1 keeps both
    // coordinates from 0.45 up to 0.55; draws of 0.75 and 0.5 give (0.525, 0.5).
    return {0.5f + (r1 - 0.5f) * spread, 0.5f + (r2 - 0.5f) * spread};
}

std::optional<WeaponShotData> TutorialShotController::OnWeaponShotInitialization() {
    CombatWeapon* w = CurrentWeapon();
    if (!w)
        return std::nullopt;
    std::mt19937 draw(static_cast<uint32_t>(engine::Time::localNowTicks()));
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    engine::Transform* target = w->Target() ? w->Target() : transform();
    const float spread = Spread();
    // A gun with no spread still fires, through the centre: the lessons'
    // guns must never jam on their data.
    const float r1 = unit(draw);
    // Drawn in its own statement because C++ does not fix the order in which arguments are
    // evaluated, and calls inside the argument list could swap the two axes.
    const float r2 = unit(draw);
    const glm::vec2 point = SpreadPoint(spread, r1, r2);
    // Without a local camera there is no ray, and the empty result means there is no shot data.
    std::optional<engine::Ray> ray = LocalViewportRay(point.x, point.y);
    if (!ray)
        return std::nullopt;
    return WeaponShotData(*ray, target);
}

void TutorialShotController::OnShotShake(TutorialFPSCamera* camera,
                                         const TutorialCameraShakeParameters& parameters) {
    if (!camera)
        return;
    // Works on a copy, so the random signs and sizes do not alter the shared shake settings.
    glm::vec3 v = parameters.Vector;
    if (parameters.Random) {
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        // Each axis gets its own factor between -1 and 1. A component of 4 becomes 2 on a draw of
        // 0.25 and -2 on a draw of 0.75.
        for (int i = 0; i < 3; ++i)
            v[i] *= 1 - 2 * unit(random);
    }
    camera->Shake(v, parameters);
}

void TutorialShotController::OnWeaponShot(CombatWeapon& weapon, FPSCamera*,
                                          std::optional<Shot>& shot) {
    const WeaponType type = weapon.Type();
    WeaponAnimator* arms = WeaponAnimator::Of(*gameObject());
    WeaponViewController* view = ViewOf(weapon);
    switch (type) {
        case WeaponType::HAND_GUN:
        case WeaponType::MACHINE_GUN:
        case WeaponType::SNIPER_RIFLE:
            // An empty shot skips the hit effects alone; the animation, the shake and OnShot still
            // follow.
            if (shot)
                shot_effects::MachineGun(*shot, LocalEffectPlayer(), weapon, weapon.Target());
            if (arms && view)
                arms->ShotWeaponAnimation("Shot", view, weapon.ShotTime());
            OnShotShake(Camera(), type == WeaponType::SNIPER_RIFLE ? sniperRifleShakeParams
                                                                   : mgRifleShakeParams);
            break;
        case WeaponType::GRENADE:
            if (arms && view)
                arms->ShotWeaponAnimation("Shot", view, 0);
            break;
        default:
            break;
    }
    OnShot(type);
}

// [SECTION] grenade

void TutorialShotController::InitGrenade() {
    // The arguments follow the order used in MakeWeapon. The velocity of 8 and life of 5000 are
    // repeated in ThrowGrenade's flight computation, so change them together.
    auto m67 = std::make_shared<CombatWeapon>(kGrenadeSlot, 10, WeaponType::GRENADE, 3, 3, 2, 2, 2,
                                              8, 5000, 3, true);
    m67->SetSystemName("M67");
    BaseShotController::InitGrenade(m67, true);
}

void TutorialShotController::LaunchGrenade() {
    CombatWeapon* g = Grenade();
    if (!g) {
        engine::Log::Error("CHECK GUI. No grenades on initialization!");
        return;
    }
    // One timestamp serves both calls, so the mode is brought up to date for the same moment at
    // which CanFire is asked.
    const int64_t now = engine::Time::localNowTicks();
    g->CalcMode(now);
    if (!g->CanFire(now) || g->LoadedAmmo() < 1)
        return;
    StartTask(UseGrenade(nullptr, nullptr));
    // The display counts the grenade being thrown as gone: a loaded count of 2 is shown as 1.
    if (FiringHud* hud = HudSlot() ? HudSlot()() : nullptr)
        hud->SetGrenadeCount(g->LoadedAmmo() - 1);
}

engine::Task TutorialShotController::ThrowGrenade(std::function<void()>) {
    shot = false;
    WeaponAnimator* arms = WeaponAnimator::Of(*gameObject());
    if (arms && Grenade())
        if (WeaponViewController* view = ViewOf(*Grenade()))
            arms->ShotWeaponAnimation("Shot", view, 0);
    co_await engine::Seconds(kWindUpSeconds);
    // Fetched again after the wait, since the grenade may have been removed during the wind-up.
    CombatWeapon* g = Grenade();
    if (!g)
        co_return;
    engine::Transform* from = g->Target() ? g->Target() : transform();
    std::optional<engine::Ray> aim = LocalViewportRay(0.5f, 0.5f);
    // Ending here also means that OnGrenadeExplode is not raised for this throw.
    if (!aim)
        co_return;
    // Lift the aim toward world up, as a throw leaves above the sight line.
    const glm::vec3 side = glm::cross(aim->direction, glm::vec3(0, 1, 0));
    // Looking straight up or down makes the cross product zero, and normalizing that would give an
    // invalid axis. A level aim ends up 3 degrees above the horizon.
    if (glm::dot(side, side) > 0)
        aim->direction = glm::angleAxis(kThrowLift, glm::normalize(side)) * aim->direction;
    Shot flight = ShotCalculator::GrenadeShot(*aim, from, static_cast<uint8_t>(g->Type()), 8, 5000,
                                              false, engine::Time::localNowTicks());
    const glm::vec3 landing = flight.Origin();
    const ShotEffectsPlayer me = LocalEffectPlayer();
    if (shot_effects::Available())
        shot_effects::Grenade(flight, me, *g, from);
    co_await engine::Seconds(kFlightSeconds);
    // Raised about 1.9 seconds after the throw began, 0.7 of wind-up and 1.2 of flight, whether or
    // not effects were available.
    OnGrenadeExplode(landing, kExplosionRadius);
}

engine::Task TutorialShotController::ReturnWeapon(engine::Ref<CombatPlayer>, int32_t slotIndex) {
    co_await engine::Seconds(kReturnSeconds);
    // Checked before the cast below, which would turn -1 into a huge index.
    if (slotIndex < 0 || slotIndex >= WeaponNum)
        throw std::runtime_error(
            fmt::format("You try return weapon after throw grenade but weapon array is empty or "
                        "index({0}) is more than weapon array size({1})",
                        slotIndex, WeaponNum));
    co_await Change(grenade, weapons[static_cast<size_t>(slotIndex)], true);
}

// [SECTION] placeholders

void TutorialShotController::OnWeaponLoad(WeaponType) {
    engine::Log::Info("implement weapon load here");
}

void TutorialShotController::OnWeaponStop(WeaponType) {
    engine::Log::Info("implement weapon stop here");
}

engine::Task TutorialShotController::OnTaunt(int32_t, int32_t) {
    engine::Log::Info("implement taunt start here");
    // The await makes this a coroutine that ends a frame later, so a caller waiting on it goes on
    // without a taunt's length of delay.
    co_await engine::NextFrame();
}

engine::Task TutorialShotController::OnEndTaunt(int32_t, float) {
    engine::Log::Info("implement taunt end here");
    co_await engine::NextFrame();
}
