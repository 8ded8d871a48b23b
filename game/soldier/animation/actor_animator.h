#pragma once
// The third-person body of a soldier model: every remote soldier, the local
// player's own body (the source of the aim pitch the transform sender puts
// on the wire) and models in the menu. Each frame it works out the key
// state from how the model moved, picks the locomotion clip set of the
// stance, cross-fades the key state's clip, holds the weapon bend pose at
// the aim pitch, plays the jump clip while airborne and drives the
// footsteps. On request it plays weapon, taunt and shot clips on the upper
// body (layer 1); on death and respawn it hands the body to the ragdoll and
// takes it back.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/animation/animation.h"
#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "game/battle/player_remote.h"
#include "game/foundation/pool_wrapper.h"
#include "game/soldier/animation/actor_physics.h"
#include "game/soldier/control/own_subscription.h"

class BaseSoldierController;
class CombatPlayer;
class ActorAnimator;
class NetworkTransformReceiver;

// The locomotion clips of one stance, with the speed of its four moves.
struct LocomotionClipSet {
    std::string_view word;  // in reports
    std::string_view run, strafeLeft, strafeRight, backwards, idle, jump;
    float ActorAnimator::*speed;
    bool zombie;
};

class ActorAnimator : public engine::Component, public IPoolObject {
public:
    static constexpr std::string_view ANIMATION_NAME_SUFFIX_BEND = "_Bend";
    static constexpr std::string_view ANIMATION_NAME_SUFFIX_RELOAD = "_Reload";
    static constexpr std::string_view ANIMATION_NAME_SUFFIX_SHOT = "_Shot";
    static constexpr std::string_view ANIMATION_NAME_SUFFIX_IDLE = "_Idle";
    static constexpr std::string_view ANIMATION_NAME_SUFFIX_TAUNT = "";
    static constexpr std::string_view MENU_ANIMATION_NAME = "IdleMenu";
    static constexpr float kMaxBend = 0.96f;
    static constexpr glm::vec3 kParking{10000, 0, 0};

    ActorAnimator() = default;
    ActorAnimator(const ActorAnimator& other);

    // [SECTION] Fields the model sets.
    engine::Ref<PlayerRemote> playerRemote;
    engine::Ref<BaseSoldierController> soldierController;
    float BendAnimationAngle = 0.5f;
    float sleepVelocity = 2.5f;
    float runAnimationSpeed = 1.3f;
    float walkAnimationSpeed = 1.1f;
    float crouchAnimationSpeed = 1.1f;
    float jumpAnimationSpeed = 1;
    float idleAnimationSpeed = 1;
    float walkingSoundPlayDelayInSeconds = 0.2f;
    bool IsAIDebug = false;

    // [SECTION] State.
    KeyState keyState = KeyState::Still;
    bool walk = false;
    bool crouch = false;
    bool inAir = false;
    bool jump = false;
    bool isRunning = false;
    bool isWalking = false;
    bool taunting = false;
    bool isZombie = false;
    bool setFlag = false;
    bool shopAnimator = false;
    float _moveTime = 0;
    glm::vec3 lastPosition{0};
    glm::vec3 lastRotation{0};
    float deltaX = 0;
    float deltaZ = 0;
    float deltaR = 0;
    std::string RunAnimationName = "Run2";
    std::string StrafeRunLeftAnimationName = "StrafeRunLeft2";
    std::string StrafeRunRightAnimationName = "StrafeRunRight2";
    std::string RunBackwardsAnimationName = "RunBackwards";
    std::string JumpAnimationName = "Jump";
    std::string idleAnimationName = "Idle";
    std::string bendAnimationName = "Bat_Bend";
    std::string reloadAnimationName = "Shotgun_Reload";
    std::string shotAnimationName = "Bat_Shot";

    // [SECTION] Accessors.
    engine::Animation* animation();
    void SetAnimation(engine::Animation* animation) { _animation = animation; }
    ActorPhysics* actorPhysics() const { return _actorPhysics.get(); }
    engine::AudioSource* LegsAudio();
    engine::AudioSource* SpeakerAudio();
    bool IsRunning() const { return isRunning; }
    bool IsWalking() const { return isWalking; }
    const std::string& IdleAnimationName() const { return idleAnimationName; }
    const std::string& BendAnimationName() const { return bendAnimationName; }
    void SetBendAnimationName(std::string name) { bendAnimationName = std::move(name); }
    CombatPlayer* localCombatPlayer() const;
    engine::Transform* localPlayerTransform() const;
    bool isThisLocalAnimator() const;
    // The animator of a soldier object, or null.
    static ActorAnimator* Of(const engine::GameObject& soldier);

    // [SECTION] Requests of the battle, the weapons and the menu.
    void Init();
    void SetZombieAnimation(bool zombie) { isZombie = zombie; }
    void ChangeWeaponAnimation(std::string_view weaponName,
                               std::string_view defaultWeaponAnimationName);
    void ReloadWeaponAnimation(std::string_view weaponName,
                               std::string_view defaultWeaponAnimationName);
    void ShotWeaponAnimation(std::string_view weaponName);
    void ShotWeaponAnimation(std::string_view weaponName, std::function<void()> OnEnd);
    void ShotAnimationReset(std::string_view) {}
    void TauntAnimation(std::string_view tauntName);
    void FinishTauntAnimation() { FinishTauntAnimation(true); }
    void FinishTauntAnimation(bool bend);
    void ForceStopAllAnimations(std::string_view tauntName);
    void JumpAnimation(std::string_view jumpType);
    void PlayAnimation(std::string_view name, bool loop);
    void Refresh() { shopAnimator = false; }
    void StopWalkSound();
    void Defeat(const glm::vec3& shotImpulse);
    void Ressurrect();
    void OnPop() override;
    void OnSendToPool() override;
    void OnFirstLoad() { OnSendToPool(); }
    engine::Task Wait(float seconds, std::function<void()> onDoneHandler);
    void AnimationRemote();

    // [SECTION] Steps.
    void Start() override;
    void Update() override;
    void OnCloned(const engine::CloneMap& map) override;

    // The one-time clip setup.
    void SetAnimationProperties();
    // Neither the reload clip nor the shot clip plays.
    bool IsBendAnimation();

private:
    void AnimationAdaptive();
    void Footsteps(float dt);
    void CheckSoldierState();
    void BendPose();
    void ChooseClipSet();
    void ApplyClipSet(const LocomotionClipSet& set);
    void AnimationBlendKey();
    void SetupAdditiveAiming(engine::AnimationState* state, bool mixingTransform);
    void SetupHeadAiming(engine::AnimationState* state);
    void Report(const std::string& text) const;
    // Hears the player's deaths and spawns once the player is there.
    void FollowPlayer();
    void OnKilled(CombatPlayer* player);
    void OnSpawned(CombatPlayer* player);

    engine::Ref<engine::Animation> _animation;
    engine::Ref<engine::AudioSource> legsAudio;
    engine::Ref<engine::AudioSource> speakerAudio;
    std::unique_ptr<ActorPhysics> _actorPhysics;
    // The scripts the pool switched off, switched on when the soldier is
    // taken out again.
    std::vector<engine::Ref<engine::Component>> _pooledOff;
    engine::Ref<CombatPlayer> _player;
    engine::Ref<NetworkTransformReceiver> _receiver;
    OwnSubscription _onKill;
    OwnSubscription _onSpawn;
};
