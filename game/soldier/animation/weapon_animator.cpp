/*
 * Drives two animation systems: the arms' state machine, through triggers and parameters, and the
 * weapon model's own clips, reached through the view passed in. Start finds the arms, registers
 * for their state events and follows the soldier's spawns. A weapon change stores its callbacks
 * and pulls a trigger; the state machine answers through AEBEventsHolder, and the two handlers run
 * the callbacks and relay the events. Reload and shot clips get their speed from FittedSpeed,
 * which also leaves the time stretch for the sound effects. Update feeds smoothed movement to the
 * arms, and FixedUpdate polls the trigger.
 */
#include "game/soldier/animation/weapon_animator.h"

#include <glm/common.hpp>

#include "engine/animation/animation.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "game/battle/combat_player.h"
#include "game/battle/player_manager.h"
#include "game/fx/effect_manager.h"
#include "game/soldier/animation/adaptive_animation_control.h"
#include "game/soldier/animation/weapon_change_events.h"
#include "game/soldier/control/character_motor.h"
#include "game/soldier/weapon_views/weapon_view_controller.h"

// [SECTION] index: speed fitting, change, poses, weapon model clips, steps

namespace {

// One tick is 100 ns. As a double it also forces a floating-point division of the integer tick
// count in FittedSpeed.
constexpr double kTicksPerSecond = 10'000'000.0;

// A missing clip counts as 0 seconds, so a weapon without one of the reload parts can still be
// summed.
float StateLength(engine::Animation& a, std::string_view name) {
    engine::AnimationState* s = a.GetState(name);
    return s ? s->length() : 0;
}

void SetSpeed(engine::Animation& a, std::string_view name, float speed) {
    if (engine::AnimationState* s = a.GetState(name))
        s->SetSpeed(speed);
}

}  // namespace

// [SECTION] speed fitting

float& WeaponAnimator::SpeedCoefTest() {
    // The value lives in EffectManager and is handed out by reference, so a write through this
    // call changes what the effects read. It is one value for all animators, not one per weapon.
    return EffectManager::SoundSpeedFactor();
}

// A 3 s clip with 20,000,000 ticks must last 2 s: the speed is 3 / 2 = 1.5 and the stored stretch
// is 1 / 1.5, about 0.67. Every call overwrites the stretch, even when the caller does not use the
// returned speed.
float WeaponAnimator::FittedSpeed(float length, int64_t serverTicks) {
    if (serverTicks <= 0 || length <= 0) {
        SpeedCoefTest() = 1.0f / kFreeSpeed;
        return kFreeSpeed;
    }
    const float speed = static_cast<float>(length / (serverTicks / kTicksPerSecond));
    SpeedCoefTest() = 1.0f / speed;
    return speed;
}

// [SECTION] change

void WeaponAnimator::Initialize() {
    // A reference that is already set is kept, whether it came from an earlier spawn or from the
    // remapping in OnCloned.
    if (!_weaponOverralAnimator)
        _weaponOverralAnimator = gameObject()->GetComponentInChildren<engine::Animator>(true);
    // emplace leaves an existing entry alone, so running this again at a respawn changes no
    // recorded length, and of two clips with the same name the first one counts.
    if (engine::Animator* arms = _weaponOverralAnimator.Get())
        for (const auto& clip : arms->animationClips())
            _animationsLenght.emplace(clip->name(), clip->length());
    // The registry refuses a handler that already listens; asking first
    // keeps a respawn from logging that refusal.
    AEBEventsHolder& events = AEBEventsHolder::instance();
    // The delegates are not stored. Unsubscribe binds the same object and method again, so finding
    // and removing them relies on such delegates comparing equal.
    const auto down = AEBSimpleEventDelegate::Bind(this, &WeaponAnimator::OnWeaponDownHandle);
    const auto up = AEBSimpleEventDelegate::Bind(this, &WeaponAnimator::OnWeaponUpHandle);
    if (!events.ContainEvent(kWeaponDown, down))
        events.AddEvent(kWeaponDown, down);
    if (!events.ContainEvent(kWeaponUp, up))
        events.AddEvent(kWeaponUp, up);
    _subscribed = true;
}

// The flag makes a second call, or a call before Initialize, do nothing.
void WeaponAnimator::Unsubscribe() {
    if (!_subscribed)
        return;
    AEBEventsHolder& events = AEBEventsHolder::instance();
    events.RemoveEvent(kWeaponDown,
                       AEBSimpleEventDelegate::Bind(this, &WeaponAnimator::OnWeaponDownHandle));
    events.RemoveEvent(kWeaponUp,
                       AEBSimpleEventDelegate::Bind(this, &WeaponAnimator::OnWeaponUpHandle));
    _subscribed = false;
}

// The events holder keeps delegates bound to this object, so they must be gone before the object
// is.
void WeaponAnimator::OnDestroy() {
    Unsubscribe();
}

WeaponAnimator* WeaponAnimator::Of(const engine::GameObject& soldier) {
    return soldier.GetComponentInChildren<WeaponAnimator>(true);
}

// Initialize comes first and needs no player, so the arms are ready even when no CombatPlayer is
// found yet; Update goes on looking for one.
void WeaponAnimator::Start() {
    Initialize();
    FollowPlayer();
}

// A copy must not act on the original's rig: the arms reference is mapped to the copied arms, and
// the lengths are recorded anew by Initialize. The flag is cleared because the holder knows the
// original's delegates, not the copy's, and the shooting source belongs to the original's
// controller.
void WeaponAnimator::OnCloned(const engine::CloneMap& map) {
    _weaponOverralAnimator = map.Map(_weaponOverralAnimator.Get());
    _animationsLenght.clear();
    _subscribed = false;
    shootingSource = nullptr;
}

// Called from each Update, so an animator placed under its soldier after Start still gets its
// spawn subscription. Once a player is held the early return prevents a second subscription.
void WeaponAnimator::FollowPlayer() {
    if (_player)
        return;
    CombatPlayer* player = gameObject()->GetComponentInParent<CombatPlayer>();
    if (!player)
        return;
    _player = player;
    _onSpawn = player->OnSpawnPlayer.Subscribe([this](CombatPlayer*) { Initialize(); });
}

// The callback is stored before the trigger is set, so that it is in place when the "WeaponUp"
// state starts.
void WeaponAnimator::GetWeaponAnimationHandle(OptionalAction raise) {
    OnWeaponRaiseUp = std::move(raise);
    if (engine::Animator* arms = _weaponOverralAnimator.Get())
        arms->SetTrigger("GetWeapon");
}

// The speed and both callbacks are set before the trigger, because the states it leads to use
// them. A change requested during another one replaces the callbacks of the first.
void WeaponAnimator::ChangeWeaponAnimationHandle(OptionalAction hide, OptionalAction raise,
                                                 float changeTime) {
    SetChangeTime(changeTime);
    OnWeaponHide = std::move(hide);
    OnWeaponRaiseUp = std::move(raise);
    if (engine::Animator* arms = _weaponOverralAnimator.Get())
        arms->SetTrigger("Change");
}

void WeaponAnimator::SetChangeTime(float overralTime) {
    engine::Animator* arms = _weaponOverralAnimator.Get();
    if (!arms)
        return;
    // A change of no length would divide by zero: it plays at the clips' pace.
    if (!(overralTime > 0)) {
        SetChangeTimeToDefault();
        return;
    }
    // With a lowering clip of 0.4 s and a raising clip of 0.6 s, a change of 0.5 s gives (0.4 +
    // 0.6) / 0.5 = 2, so both clips play at double speed.
    arms->SetFloat(
        "ChangeSpeed",
        (GetAnimationTimeLenght(kWeaponDown) + GetAnimationTimeLenght(kWeaponUp)) / overralTime);
}

void WeaponAnimator::SetChangeTimeToDefault() {
    if (engine::Animator* arms = _weaponOverralAnimator.Get())
        arms->SetFloat("ChangeSpeed", 1);
}

// The map's std::less<> comparator lets find take the string_view directly, without building a
// std::string.
float WeaponAnimator::GetAnimationTimeLenght(std::string_view clip) const {
    auto it = _animationsLenght.find(clip);
    return it == _animationsLenght.end() ? 0 : it->second;
}

// The old weapon is hidden only at the end of the state, when the arms are down. The callback runs
// before either event, so listeners to the end find its work done; the other kinds are just
// relayed.
void WeaponAnimator::OnWeaponDownHandle(StateEventType kind) {
    if (kind == StateEventType::End && OnWeaponHide.CanExecute())
        OnWeaponHide.Execute();
    OnWeaponDownEvent(kind);
    WeaponChangeEvents::WeaponDown()(kind);
}

// The mirror of the lowering: the callback runs at the start of the state, so the new weapon is in
// place before the arms come up.
void WeaponAnimator::OnWeaponUpHandle(StateEventType kind) {
    if (kind == StateEventType::Start && OnWeaponRaiseUp.CanExecute())
        OnWeaponRaiseUp.Execute();
    OnWeaponUpEvent(kind);
    WeaponChangeEvents::WeaponUp()(kind);
}

// [SECTION] poses

bool WeaponAnimator::RigActive() const {
    // Only the arms' own flag and that of their direct parent are read; an inactive object further
    // up does not count here. Arms without a parent depend on their own flag alone.
    engine::Animator* arms = _weaponOverralAnimator.Get();
    if (!arms)
        return false;
    engine::Transform* parent = arms->transform()->parent();
    return arms->gameObject()->activeSelf() && (!parent || parent->gameObject()->activeSelf());
}

bool WeaponAnimator::IsRunning() const {
    engine::Animator* arms = _weaponOverralAnimator.Get();
    return arms && arms->GetBool("IsRunning");
}

// While running is not allowed, a request to run is written as false, and a request to stop passes
// unchanged. With the rig inactive the request is dropped, not kept for later. RigActive has also
// checked that the arms exist, so the dereference needs no test of its own.
void WeaponAnimator::SetIsRunning(bool value) {
    if (RigActive())
        _weaponOverralAnimator->SetBool("IsRunning", value && IsRunAllowed);
}

bool WeaponAnimator::IsZooming() const {
    engine::Animator* arms = _weaponOverralAnimator.Get();
    return arms && arms->GetBool("IsZooming");
}

void WeaponAnimator::SetIsZooming(bool value) {
    if (RigActive())
        _weaponOverralAnimator->SetBool("IsZooming", value);
}

// While shootingSource is set and the component is enabled, the next FixedUpdate writes "IsShot"
// again, so a state given here holds only until then.
void WeaponAnimator::HandleShootState(bool state) {
    engine::Animator* arms = _weaponOverralAnimator.Get();
    if (!arms)
        return;
    arms->SetBool("IsShot", state);
    // The shot pose starts in the frame of the shot.
    arms->Update(engine::Time::deltaTime());
}

// [SECTION] weapon model clips

void WeaponAnimator::ReloadWeaponAnimation(WeaponViewController* weaponView, bool complexReload,
                                           int32_t ammoCount, int64_t serverReloadTime,
                                           int32_t ammoMax) {
    // The checks come before any fitting, so a reload that cannot play leaves the clip speeds and
    // the shared time stretch as they were.
    if (!weaponView) {
        engine::Log::Error("[WeaponAnimator] ReloadWeaponAnimation() Weapon View is null");
        return;
    }
    engine::Animation* anim = weaponView->Animation();
    if (!anim) {
        engine::Log::Error("[WeaponAnimator] ReloadWeaponAnimation() Weapon Animation is missing");
        return;
    }
    if (complexReload) {
        if (!anim->GetState("ReloadStart")) {
            engine::Log::Error("weaponAnimation[ReloadStart] is null");
            return;
        }
        // The magazine size, not the cartridges loaded: the clip pace is the
        // weapon's, whatever is left in it.
        const float whole = StateLength(*anim, "ReloadStart") +
                            StateLength(*anim, "ReloadAmmo") * static_cast<float>(ammoMax) +
                            StateLength(*anim, "ReloadEnd");
        // With start and end clips of 0.5 s, a cartridge clip of 0.4 s and a magazine of 5, the
        // whole is 3 s; a server time of 2 s gives speed 1.5. Loading only 2 cartridges then takes
        // 1.8 / 1.5 = 1.2 s.
        const float speed = FittedSpeed(whole, serverReloadTime);
        for (std::string_view clip : {"ReloadStart", "ReloadAmmo", "ReloadEnd"})
            SetSpeed(*anim, clip, speed);
        // The clips are queued one behind the other: the start, one cartridge clip per cartridge
        // loaded, then the end. A count of 0 or less goes from the start straight to the end.
        anim->PlayQueued("ReloadStart", engine::QueueMode::CompleteOthers);
        for (int32_t i = 0; i < ammoCount; ++i)
            anim->PlayQueued("ReloadAmmo", engine::QueueMode::CompleteOthers);
        anim->PlayQueued("ReloadEnd", engine::QueueMode::CompleteOthers);
        return;
    }
    if (!anim->GetState("Reload")) {
        engine::Log::Error("weaponAnimation[Reload] is null");
        return;
    }
    SetSpeed(*anim, "Reload", FittedSpeed(StateLength(*anim, "Reload"), serverReloadTime));
    anim->Play("Reload");
}

void WeaponAnimator::ResetReloadWeaponAnimation(WeaponViewController* weaponView) {
    if (!weaponView)
        return;
    engine::Animation* anim = weaponView->Animation();
    if (!anim) {
        engine::Log::Error("[WeaponAnimator] ResetReloadWeaponAnimation() Animation is missing!");
        return;
    }
    // No speed is fitted here, so the shared time stretch keeps the value of the last fitted clip.
    anim->Play("Reset");
}

void WeaponAnimator::ShotWeaponAnimation(std::string_view animationName,
                                         WeaponViewController* weaponView, bool loop,
                                         int64_t serverShotTime) {
    if (!weaponView) {
        engine::Log::Error("[WeaponAnimation] ShotWeaponAnimation() Weapon View is missing!");
        return;
    }
    engine::Animation* anim = weaponView->Animation();
    if (!anim)
        return;
    // "Stop", "Load" and "Spin" are commands, not clip names: they play "End", "Start" followed by
    // "Load", and "Load" alone. They return before FittedSpeed, so they run at the free speed and
    // leave the time stretch alone. Any other name is looked up as a clip.
    if (animationName == "Stop") {
        if (anim->GetState("End")) {
            SetSpeed(*anim, "End", kFreeSpeed);
            anim->Play("End", engine::PlayMode::StopAll);
        }
        return;
    }
    if (animationName == "Load") {
        if (anim->GetState("Start")) {
            SetSpeed(*anim, "Start", kFreeSpeed);
            anim->Play("Start", engine::PlayMode::StopSameLayer);
            SetSpeed(*anim, "Load", kFreeSpeed);
            anim->PlayQueued("Load", engine::QueueMode::CompleteOthers);
        }
        return;
    }
    if (animationName == "Spin") {
        if (anim->GetState("Load")) {
            SetSpeed(*anim, "Load", kFreeSpeed);
            anim->Play("Load", engine::PlayMode::StopSameLayer);
        }
        return;
    }
    engine::AnimationState* shot = anim->GetState(animationName);
    if (!shot) {
        engine::Log::Warning("[WeaponAnimator] no shot clip {0}", animationName);
        return;
    }
    // Called for a looping shot too, although that plays at the free speed, because the call also
    // sets the time stretch. A clip of 0.3 s with 1,000,000 ticks (0.1 s) gives speed 3.
    const float speed = FittedSpeed(shot->length(), serverShotTime);
    anim->Rewind(animationName);
    if (loop) {
        shot->SetSpeed(kFreeSpeed);
        shot->SetWrapMode(engine::WrapMode::Loop);
        // A loop that is already playing is only rewound; queueing it again on each shot would
        // pile up copies.
        if (!anim->IsPlaying(animationName))
            anim->PlayQueued(animationName, engine::QueueMode::CompleteOthers);
    } else {
        shot->SetSpeed(speed);
        shot->SetWrapMode(engine::WrapMode::Once);
        // Stopping before playing lets a shot fired during the previous shot's clip start that
        // clip afresh.
        anim->Stop(animationName);
        anim->Play(animationName, engine::PlayMode::StopSameLayer);
    }
    if (engine::AnimationState* idle = anim->GetState("Idle")) {
        idle->SetWrapMode(engine::WrapMode::Loop);
        anim->PlayQueued("Idle", engine::QueueMode::CompleteOthers);
    }
}

void WeaponAnimator::IdleWeaponAnimation(engine::Animation* anim) {
    if (!anim)
        return;
    // A running change clip must not be cut off by the fade, so the idle clip then waits in the
    // queue. The isRunning field set there is separate from IsRunning(), which reads the arms'
    // parameter.
    if (!anim->IsPlaying("WeaponChangeAnimation")) {
        anim->CrossFade("WeaponAnimation_ShotgunIdle", 0.2f);
    } else {
        anim->PlayQueued("WeaponAnimation_ShotgunIdle", engine::QueueMode::CompleteOthers);
        isRunning = true;
    }
}

// The model may be destroyed before the frame ends, so it is held by a Ref and looked up again
// after the wait. The name is taken by value because the coroutine outlives the caller's argument.
engine::Task WeaponAnimator::PlayAfterDelay(engine::Animation* anim, std::string animName) {
    engine::Ref<engine::Animation> target(anim);
    co_await engine::EndOfFrame();
    if (engine::Animation* a = target.Get())
        a->Play(animName);
}

// [SECTION] steps

void WeaponAnimator::AnimationAdaptive() {
    const glm::vec3 position = transform()->position();
    const glm::vec3 rotation = transform()->localEulerAngles();
    AdaptiveAnimationControl::CalculateAnimationState(
        engine::Time::deltaTime(), rotation.y - lastRotation.y, position - lastPosition,
        *transform(), deltaX, deltaZ, deltaR, keyState, walk);
    // Stored after the calculation, which works on the differences since the last call; stored
    // earlier, both differences would be zero.
    lastPosition = position;
    lastRotation = rotation;
}

void WeaponAnimator::Update() {
    FollowPlayer();
    KXPlayerManager* roster = PlayerManager::Instance();
    if (!roster)
        return;
    CombatPlayer* local = roster->LocalPlayer();
    CharacterMotor* motor = local ? local->GetComponent<CharacterMotor>() : nullptr;
    if (!motor)
        return;
    // The top speed is the divisor below, so a motor that cannot move forward ends the step here.
    const float top = motor->movement.maxForwardSpeed;
    if (!(top > 0))
        return;
    // The velocity is turned into this object's own axes, so x is sideways and z is forward
    // wherever the soldier faces.
    const glm::vec3 v = transform()->InverseTransformDirection(motor->movement.velocity);
    // Each frame closes a tenth of the gap to the target: from 0 towards 1 the value goes 0.1,
    // 0.19, 0.271. This keeps the sway from jumping when movement starts or stops.
    deltaX = glm::mix(deltaX, v.x / top, 0.1f);
    deltaZ = glm::mix(deltaZ, v.z / top, 0.1f);
    engine::Animator* arms = _weaponOverralAnimator.Get();
    if (!arms)
        return;
    engine::Transform* parent = arms->transform()->parent();
    // Under an inactive parent the values go on being smoothed but are not written to the arms.
    if (!parent || parent->gameObject()->activeInHierarchy()) {
        arms->SetFloat("DeltaX", deltaX);
        arms->SetFloat("DeltaZ", deltaZ);
    }
}

// Without a source, "IsShot" keeps what HandleShootState last wrote.
void WeaponAnimator::FixedUpdate() {
    if (shootingSource && isActiveAndEnabled())
        if (engine::Animator* arms = _weaponOverralAnimator.Get())
            arms->SetBool("IsShot", shootingSource());
}
