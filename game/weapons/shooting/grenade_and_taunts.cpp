// The local soldier's grenade throw, taunts and slot set-up: the part of
// the firing controller that changes what the soldier holds or does
// besides shooting.

#include <stdexcept>
#include <string>

#include <fmt/format.h>

#include "engine/animation/animation.h"
#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "game/battle/battle_network_manager.h"
#include "game/battle/combat_player.h"
#include "game/battle/player_manager.h"
#include "game/foundation/service_hooks.h"
#include "game/soldier/animation/weapon_animator.h"
#include "game/soldier/cameras/fps_camera.h"
#include "game/soldier/control/soldier_controller.h"
#include "game/weapons/shooting/base_shot_controller.h"
#include "game/weapons/shooting/shot_effects.h"

namespace {

// The two cold-arms types are the hand weapons here; SetRunAllowed is what uses the distinction.
bool IsHandWeapon(WeaponType t) {
    return t == WeaponType::ONE_HANDED_COLD_ARMS || t == WeaponType::TWO_HANDED_COLD_ARMS;
}

}  // namespace

// [SECTION] slot set-up

WeaponType BaseShotController::InitWeapon(int32_t index, std::shared_ptr<CombatWeapon> newWeapon,
                                          bool) {
    // A bad slot index or a null weapon is refused with NONE before anything is touched, so the
    // slots keep what they held.
    if (index < 0 || index >= WeaponNum || !newWeapon)
        return WeaponType::NONE;
    // The model containers must exist before Container() is asked for one below, so a first call
    // that comes before Init has run builds them here.
    if (!containersBuilt)
        Init();
    weapons[index] = newWeapon;
    // The local soldier holds the first-person models.
    if (engine::Transform* container = Container(newWeapon->Type()))
        PlaceModel(*newWeapon, *container, kOwnGrenadeModels, false);
    ClearTrigger();
    return newWeapon->Type();
}

// The base class stores the grenade; this override adds the HUD's count and button, and skips both
// when there is no HUD or no grenade was kept.
WeaponType BaseShotController::InitGrenade(std::shared_ptr<CombatWeapon> newGrenade,
                                           bool isFirstPerson) {
    // newGrenade is moved from here, so the code below must read the grenade through Grenade() and
    // not through the parameter.
    const WeaponType type = WeaponController::InitGrenade(std::move(newGrenade), isFirstPerson);
    if (FiringHud* hud = HudSlot() ? HudSlot()() : nullptr; hud && Grenade()) {
        hud->SetGrenadeCount(Grenade()->LoadedAmmo());
        hud->SetGreanadeButtonState(true);
    }
    return type;
}

// The base class runs first, and the current weapon is read only afterwards. Crosshair, reload
// clip and run permission are then set for that weapon; with no weapon in hand they stay as they
// were.
void BaseShotController::InitWeaponVisualization() {
    WeaponController::InitWeaponVisualization();
    CombatWeapon* spawn = CurrentWeapon();
    if (!spawn)
        return;
    SetCrossHair();
    ResetReloadClip(*spawn);
    SetRunAllowed(*spawn);
}

// Does nothing while the controller's object has no parent or no weapon is in hand, so it may be
// called at any point of the set-up.
void BaseShotController::SetCrossHair() {
    if (!transform()->parent() || !CurrentWeapon())
        return;
    if (FiringHud* hud = HudSlot() ? HudSlot()() : nullptr)
        hud->SetCrosshairType(CurrentWeapon()->Type());
}

// Running is switched off for the two hand weapon types and on for the rest. It has to be set
// again whenever the raised weapon changes, which OnWeaponRaised and InitWeaponVisualization do.
void BaseShotController::SetRunAllowed(const CombatWeapon& weapon) {
    if (WeaponAnimator* arms = WeaponAnimator::Of(*gameObject()))
        arms->IsRunAllowed = !IsHandWeapon(weapon.Type());
}

void BaseShotController::OnWeaponChosen() {
    BaseCombatPlayer* me = LocalPlayer();
    shot_effects::EquipSound(me ? me->Audio() : nullptr);
    if (FiringHud* hud = HudSlot() ? HudSlot()() : nullptr)
        hud->ShowWeapon();
}

void BaseShotController::OnWeaponRaised(CombatWeapon& weapon) {
    SetCrossHair();
    SetRunAllowed(weapon);
}

void BaseShotController::OnReloadShown(CombatWeapon& weapon, int32_t count) {
    shot_effects::Reload(LocalEffectPlayer(), weapon, count);
}

// [SECTION] grenade

void BaseShotController::LaunchGrenade() {
    // The throw is started here but runs on in tasks: UseGrenade for the soldier's hands and
    // CooldownGrenade for the HUD. Both are started without waiting, so this returns at once.
    CombatWeapon* g = Grenade();
    if (!g) {
        engine::Log::Error("CHECK GUI. No grenades on initialization!");
        return;
    }
    // The mode is brought up to the local clock first; otherwise the Ready test below would judge
    // the grenade by the state of its last update.
    g->CalcMode(engine::Time::localNowTicks());
    if (IsThrowingGrenade() || g->WeaponMode() != WeaponMode::Ready || g->LoadedAmmo() <= 0)
        return;
    SetZoom(false);
    // The battle server hears of the throw before the local task starts. Without a network manager
    // the throw still goes on locally.
    if (BattleNetworkManager* hub = BattleNetworkManager::Instance())
        hub->SendLaunchGrenade();
    StartTask(UseGrenade(dynamic_cast<CombatPlayer*>(LocalPlayer()), nullptr));
    // Shows the count as if the grenade had already left, because the loaded ammunition falls only
    // with the server's echo: with 3 loaded the HUD shows 2.
    if (FiringHud* hud = HudSlot() ? HudSlot()() : nullptr)
        hud->SetGrenadeCount(g->LoadedAmmo() - 1);
    // ShotTime is in ticks and the cooldown wants seconds, so a shot time of 15,000,000 ticks
    // gives 1.5 seconds.
    StartTask(CooldownGrenade(static_cast<float>(g->ShotTime()) /
                              static_cast<float>(engine::kTicksPerSecond)));
}

// Fills the HUD's cooldown once a frame by adding up frame times, and holds isCanThrowGrenade down
// meanwhile. With zero seconds the loop is not entered, so the division by seconds is not reached.
engine::Task BaseShotController::CooldownGrenade(float seconds) {
    isCanThrowGrenade = false;
    float t = 0;
    while (t < seconds) {
        // The HUD is asked for again on each frame, since it may come or go while the task waits.
        if (FiringHud* hud = HudSlot() ? HudSlot()() : nullptr)
            hud->SetGrenadeCooldownProgress(t / seconds);
        co_await engine::NextFrame();
        t += engine::Time::deltaTime();
    }
    // The loop ends before it has shown a full bar, as t / seconds stays below 1 inside it, so the
    // full value is set separately.
    if (FiringHud* hud = HudSlot() ? HudSlot()() : nullptr)
        hud->SetGrenadeCooldownProgress(1.0f);
    isCanThrowGrenade = true;
}

// Swaps the weapon in hand for the grenade, after checking that the current weapon sits in a
// filled slot. A failed check throws, which ends the task before any model is switched.
engine::Task BaseShotController::GetGrenade() {
    // No current weapon becomes index -1, which fails the range check below and so takes the same
    // road as a bad slot.
    const int32_t in = CurrentWeapon() ? CurrentWeapon()->Index() : -1;
    if (in < 0 || in >= WeaponNum || !weapons[static_cast<size_t>(in)]) {
        std::optional<int32_t> state;
        if (ServiceHooks::battleHudState)
            state = ServiceHooks::battleHudState();
        if (!CurrentWeapon())
            throw std::runtime_error(
                "KXM-856 You try to get grenade but you weapon array is null!!! GameState:" +
                (state ? std::to_string(*state) : std::string("none")));
        throw std::runtime_error(
            fmt::format("You try change weapon before throw grenade but weapon array is empty or "
                        "index({0}) is more than weapon array size({1})",
                        in, WeaponNum));
    }
    // The false leaves _currentWeapon pointing at the weapon put away, and ReturnWeapon relies on
    // that to bring it back.
    co_await Change(_currentWeapon, grenade, false);
}

engine::Task BaseShotController::ThrowGrenade(std::function<void()>) {
    shot = false;
    if (WeaponAnimator* arms = WeaponAnimator::Of(*gameObject()); arms && Grenade())
        if (WeaponViewController* view = ViewOf(*Grenade()))
            arms->ShotWeaponAnimation("Shot", view, 5'000'000);
    // The shot is computed after this wait, so the grenade leaves along the look of that moment
    // and not of the moment the animation began.
    co_await engine::Seconds(0.2);
    SendGrenadeShot(GrenadeWeaponCalculateShot());
}

engine::Task BaseShotController::ReturnWeapon(engine::Ref<CombatPlayer> initiator,
                                              int32_t slotIndex) {
    co_await engine::Seconds(1.0);
    // The soldier may have gone during the wait, so the reference is resolved only now. A dead or
    // zombie soldier, or one without a weapon, gets nothing back in his hands.
    CombatPlayer* p = initiator.Get();
    if (!p || p->IsDead() || p->IsZombie() || !CurrentWeapon())
        co_return;
    if (slotIndex > WeaponNum)
        throw std::runtime_error(
            fmt::format("You try return weapon after throw grenade but weapon array is empty or "
                        "index({0}) is more than weapon array size({1})",
                        slotIndex, WeaponNum));
    // The reverse of GetGrenade, again without setting the current weapon, because _currentWeapon
    // was left in place during the throw.
    co_await Change(grenade, _currentWeapon, false);
}

// Starts the change animation, waits for the hands, then swaps the models. A missing animation or
// view is logged and the remaining steps still run. Both weapons are taken by value, so they stay
// alive across the wait.
engine::Task BaseShotController::Change(std::shared_ptr<CombatWeapon> previous,
                                        std::shared_ptr<CombatWeapon> next, bool setCurrentWeapon) {
    BaseCombatPlayer* me = LocalPlayer();
    if (!shot_effects::StopSound(me ? me->Audio() : nullptr))
        engine::Log::Error("KXM-877 1.32 at Change  SoundManager.Instance is null");
    WeaponAnimator* arms = WeaponAnimator::Of(*gameObject());
    engine::Animation* container = nullptr;
    if (SoldierController* look = LocalSoldierController(); look && look->FPSCamera)
        if (engine::Transform* w = look->FPSCamera->transform()->Find("Weapon"))
            container = w->gameObject()->GetComponent<engine::Animation>();
    if (container && arms)
        arms->ChangeWeaponAnimation(container);
    else
        engine::Log::Info("Weapon Container Animation is NULL");
    if (WeaponViewController* view = previous ? ViewOf(*previous) : nullptr) {
        if (arms)
            arms->ResetReloadWeaponAnimation(view);
    } else {
        engine::Log::Error(
            "[BaseShotController] CHange() previous weapon View is missing for animation reset");
    }
    // The old model stays visible for this part of the animation; hiding it earlier would show
    // empty hands.
    co_await engine::Seconds(0.2);
    if (previous && previous->WeaponView())
        previous->SetWeaponViewActive(false);
    else
        engine::Log::Error("[BaseShotController] CHange() previous weapon View is missing");
    // Set between hiding the old model and showing the new one. Grenade changes pass false and
    // keep the current weapon.
    if (setCurrentWeapon)
        SetCurrentWeapon(next);
    if (next && next->WeaponView())
        next->SetWeaponViewActive(true);
    else
        engine::Log::Error("[BaseShotController] CHange() new weapon View is missing");
}

// [SECTION] taunts

void BaseShotController::LaunchTaunt() {
    // The health effect only for a taunt that starts.
    if (TryLaunchTaunt(0))
        ShowHealthEffect(4.5f);
}

// Runs through the conditions in order, logs the first that fails and changes the soldier only
// once they have passed. The true result means the taunt task has been started, not that the taunt
// is over.
bool BaseShotController::TryLaunchTaunt(int32_t tauntIndex) {
    BaseCombatPlayer* local = LocalPlayer();
    if (!local) {
        engine::Log::Error(
            "KXM-1125 [BaseShowController.LaunchTaunt(taintIndex={0})] localPlayer is null",
            tauntIndex);
        return false;
    }
    auto* cp = dynamic_cast<CombatPlayer*>(local);
    if (!cp) {
        engine::Log::Error(
            "KXM-1125 [BaseShowController.LaunchTaunt(taintIndex={0})] cp is null. localPlayer "
            "type={1}",
            tauntIndex, "BaseCombatPlayer");
        return false;
    }
    engine::Log::Info("{0}", cp->GetTauntsInfo());
    // currentTaunt stays set until UpdateTaunt sees the full progress, so a new taunt is refused
    // through the whole cooldown of the last one.
    if (currentTaunt) {
        engine::Log::Error(
            "KXM-1125 [BaseShowController.LaunchTaunt(taintIndex={0})] taunt {1} is still current",
            tauntIndex, *currentTaunt);
        return false;
    }
    BattleTaunt* taunt = cp->GetTaunt(tauntIndex);
    if (!taunt) {
        engine::Log::Error(
            "KXM-1125 [BaseShowController.LaunchTaunt(taintIndex={0})] taunt is null", tauntIndex);
        return false;
    }
    TimeManager* time = TimeManager::Instance();
    if (!time) {
        engine::Log::Error(
            "KXM-1125 [BaseShowController.LaunchTaunt(taintIndex={0})] timer manager does not "
            "exist",
            tauntIndex);
        return false;
    }
    // Asked last, on the network clock, so that a launch refused for another reason does not start
    // the taunt's own state.
    if (!taunt->StartTaunt(time->NetworkTime())) {
        engine::Log::Error("Taunt is not ready!");
        return false;
    }
    SetZoom(false);
    StartTask(StartTaunt(tauntIndex, taunt->ID()));
    return true;
}

// The state is set before the first wait, so a second launch in the same frame already finds
// currentTaunt taken.
engine::Task BaseShotController::StartTaunt(int32_t tauntIndex, int32_t tauntID) {
    currentTaunt = tauntIndex;
    ClearTrigger();
    isTauntPlaying = true;
    // Counting starts now, so the first progress event comes more than one interval after the
    // launch.
    lastTauntProgress = engine::Time::localNowTicks();
    if (SoldierController* look = LocalSoldierController(); look && look->TPSCamera) {
        // Puts the third-person camera 10 units back on its parent's z axis; the quaternion is the
        // identity, w first, so any earlier turn is dropped.
        look->TPSCamera->transform()->SetLocalPosition({0.0f, 0.0f, -10.0f});
        look->TPSCamera->transform()->SetLocalRotation(glm::quat(1, 0, 0, 0));
    }
    co_await OnTaunt(tauntIndex, tauntID);
}

engine::Task BaseShotController::FinishTaunt(int32_t tauntID) {
    co_await OnEndTaunt(tauntID, TauntLength(tauntID));
}

// The local clock spaces the events and the network clock measures the progress. The result tells
// whether a taunt is playing, not whether an event was raised.
bool BaseShotController::UpdateTaunt(int64_t now) {
    if (currentTaunt && now - lastTauntProgress > TauntProgressInterval) {
        lastTauntProgress = now;
        CombatPlayer* cp = dynamic_cast<CombatPlayer*>(LocalPlayer());
        BattleTaunt* taunt = cp ? cp->GetTaunt(*currentTaunt) : nullptr;
        TimeManager* time = TimeManager::Instance();
        // A missing soldier, taunt or network clock counts as finished, so currentTaunt cannot
        // stay set and block later launches.
        const float progress = taunt && time ? taunt->GetTauntProgress(time->NetworkTime()) : 1.0f;
        OnTauntProgessEvent(progress);
        // Cleared after the event, so a handler of the final value can still read which slot it
        // belongs to.
        if (progress >= 1.0f)
            currentTaunt.reset();
    }
    return isTauntPlaying;
}
