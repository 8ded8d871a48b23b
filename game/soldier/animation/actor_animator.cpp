/*
 * Turns a soldier's movement, weapon requests and life events into blended clips, footsteps and a
 * ragdoll. Each full Update measures the movement since the last frame into keyState, plays the
 * footsteps, poses the aim, then picks a set of move clips and fades in the one for keyState.
 * Shots, reloads and taunts work on states that SetAnimationProperties has prepared, and setFlag
 * tells that it has run. The clip names kept in members link the steps: ChooseClipSet changes them
 * and AnimationBlendKey reads them. Kill and spawn events hand the body to the ragdoll and back by
 * switching the Animation off and on.
 */
#include "game/soldier/animation/actor_animator.h"

#include <fmt/format.h>

#include "engine/animation/animation.h"
#include "engine/animation/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/particles/particle_system.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "game/battle/combat_player.h"
#include "game/battle/network_transform_sync.h"
#include "game/battle/player_manager.h"
#include "game/foundation/exception_analytic.h"
#include "game/fx/sound_manager.h"
#include "game/soldier/animation/adaptive_animation_control.h"
#include "game/soldier/animation/animation_extension.h"
#include "game/soldier/control/soldier_controller.h"

// [SECTION] index: clip names, set-up, accessors, requests, ragdoll and
// pool, per-frame step

namespace {

// Bone paths start at the object that holds the Animation. A bone that is not found there is
// passed over, and the clip then goes without that mask.
constexpr std::string_view kSpine = "Bip01/Bip01 Pelvis/Bip01 Spine/Bip01 Spine1";
constexpr std::string_view kNeck =
    "Bip01/Bip01 Pelvis/Bip01 Spine/Bip01 Spine1/Bip01 Spine2/Bip01 Spine3/Bip01 Neck";
constexpr std::string_view kHead =
    "Bip01/Bip01 Pelvis/Bip01 Spine/Bip01 Spine1/Bip01 Spine2/Bip01 Spine3/Bip01 Neck/Bip01 "
    "Head";
// Whether taunt n (1..9) is held to the upper body: the third moves the
// whole body.
constexpr bool kTauntMixing[9] = {true, true, false, true, true, true, true, true, true};
constexpr float kLocalFallDelay = 0.1f;
// The enhancer that mutes the footsteps of friends.
constexpr auto kClanReducedSoundFriend = static_cast<EnhancerType>(11);

// [SECTION] clip names

const LocomotionClipSet kRunSet{
    "run",          "Run2", "StrafeRunLeft2", "StrafeRunRight2",
    "RunBackwards", "Idle", "Jump",           &ActorAnimator::runAnimationSpeed,
    false};
// In order: the word used in reports, the clips for forward, left, right, backwards, idle and
// jump, the member that holds the speed, and the zombie mark. Each set needs a forward clip of its
// own, because ChooseClipSet tells by that name which set is in use.
const LocomotionClipSet kWalkSet{"walk",
                                 "Walk",
                                 "StrafeLeftWalk",
                                 "StrafeRightWalk",
                                 "WalkBackwards",
                                 "Idle",
                                 "Jump",
                                 &ActorAnimator::walkAnimationSpeed,
                                 false};
// States are looked up by these strings, so the spelling has to stay as the clips have it.
const LocomotionClipSet kCrouchSet{"crouch",
                                   "CroachWalk",
                                   "CroachStrafeLeftWalk",
                                   "CroachStrafeRightWalk",
                                   "CroachWalkBackwards",
                                   "CroachIdle",
                                   "Jump",
                                   &ActorAnimator::crouchAnimationSpeed,
                                   false};
// Shares the crouch speed, but is the one set marked as zombie, which makes ApplyClipSet take the
// weapon's bend pose away.
const LocomotionClipSet kZombieSet{"isZombie",
                                   "Zombie_Run",
                                   "Zombie_RunStrafeLeft",
                                   "Zombie_RunStrafeRight",
                                   "Zombie_RunBackwards",
                                   "Zombie_Idle",
                                   "Zombie_Jump",
                                   &ActorAnimator::crouchAnimationSpeed,
                                   true};

// The size test comes first because the subtraction is unsigned and would wrap for a text shorter
// than the ending.
bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The part before the first underscore: "Zombie_Run" gives "Zombie". Without an underscore find
// returns npos and the whole name comes back.
std::string Prefix(std::string_view name) {
    return std::string(name.substr(0, name.find('_')));
}

}  // namespace

// Takes over the settings and references only. Members not listed, such as setFlag, the ragdoll
// physics, the event subscriptions and the pool's list, start from their defaults, so the copy
// does its own set-up and does not act on the original's state.
ActorAnimator::ActorAnimator(const ActorAnimator& other)
    : engine::Component(other),
      playerRemote(other.playerRemote),
      soldierController(other.soldierController),
      BendAnimationAngle(other.BendAnimationAngle),
      sleepVelocity(other.sleepVelocity),
      runAnimationSpeed(other.runAnimationSpeed),
      walkAnimationSpeed(other.walkAnimationSpeed),
      crouchAnimationSpeed(other.crouchAnimationSpeed),
      jumpAnimationSpeed(other.jumpAnimationSpeed),
      idleAnimationSpeed(other.idleAnimationSpeed),
      walkingSoundPlayDelayInSeconds(other.walkingSoundPlayDelayInSeconds),
      IsAIDebug(other.IsAIDebug),
      _animation(other._animation) {}

// Until this runs the copied references still point at the original's parts, and the clone would
// drive the original's Animation.
void ActorAnimator::OnCloned(const engine::CloneMap& map) {
    playerRemote = map.Map(playerRemote.Get());
    soldierController = map.Map(soldierController.Get());
    _animation = map.Map(_animation.Get());
}

// [SECTION] set-up

void ActorAnimator::SetupAdditiveAiming(engine::AnimationState* state, bool mixingTransform) {
    // The set-up asks for states by derived names, which may not exist, so null is accepted here.
    if (!state)
        return;
    // With the spine as mixing bone, its children included, the clip moves the upper body and
    // leaves the legs to the move clips.
    if (mixingTransform)
        if (engine::Transform* bone = animation()->transform()->Find(kSpine))
            state->AddMixingTransform(bone, true);
    state->SetBlendMode(engine::AnimationBlendMode::Blend);
    state->SetEnabled(true);
    state->SetWeight(0);
    // A layer apart from the run, walk and strafe clips, so that the same-layer fade in
    // AnimationBlendKey does not stop the weapon clips.
    state->SetLayer(1);
    state->SetTime(0);
    // At speed 0 the clip does not advance by itself: BendPose sets the time of the bend clip by
    // hand, and shots, reloads and taunts set a speed before they blend.
    state->SetSpeed(0);
    state->SetWrapMode(engine::WrapMode::Once);
}

// Like SetupAdditiveAiming, but masked to the neck and head bones without their children, so the
// spine and arms stay with the other clips. Used for the bat's bend and the zombie's idle.
void ActorAnimator::SetupHeadAiming(engine::AnimationState* state) {
    if (!state)
        return;
    for (std::string_view path : {kNeck, kHead})
        if (engine::Transform* bone = animation()->transform()->Find(path))
            state->AddMixingTransform(bone, false);
    state->SetBlendMode(engine::AnimationBlendMode::Blend);
    state->SetEnabled(true);
    state->SetWeight(0);
    state->SetLayer(1);
    state->SetTime(0);
    state->SetSpeed(0);
    state->SetWrapMode(engine::WrapMode::Once);
}

void ActorAnimator::SetAnimationProperties() {
    engine::Animation* a = animation();
    // Leaves setFlag unset when there is no Animation, so the next caller tries again.
    if (!a)
        return;
    setFlag = true;
    // The general loop mode goes on first; the jump, weapon and taunt states replace it below.
    a->SetWrapMode(engine::WrapMode::Loop);
    // The jump waits enabled but weightless and still, until JumpAnimation gives it weight and
    // speed.
    if (engine::AnimationState* j = a->GetState(JumpAnimationName)) {
        j->SetWeight(0);
        j->SetSpeed(0);
        j->SetEnabled(true);
        j->SetWrapMode(engine::WrapMode::Once);
    }
    // Names first: the setups below touch states by derived names.
    std::vector<std::string> names;
    // A queued copy plays the clip of another state, so counting it would list the same name
    // twice.
    for (size_t i = 0; i < a->stateCount(); ++i)
        if (!a->GetStateAt(i)->isQueuedCopy())
            names.push_back(a->GetStateAt(i)->clip()->name());
    for (const std::string& name : names) {
        const std::string prefix = Prefix(name);
        // A name that starts with "Bat" always leads to the Bat_Bend state and the head mask;
        // other bend clips are masked from the upper spine.
        if (EndsWith(name, ANIMATION_NAME_SUFFIX_BEND)) {
            if (name.starts_with("Bat"))
                SetupHeadAiming(a->GetState("Bat_Bend"));
            else
                SetupAdditiveAiming(a->GetState(prefix + "_Bend"), true);
        } else if (EndsWith(name, ANIMATION_NAME_SUFFIX_RELOAD)) {
            engine::AnimationState* s = a->GetState(prefix + "_Reload");
            SetupAdditiveAiming(s, true);
            if (s) {
                // Has to follow SetupAdditiveAiming, which sets Blend whatever its name says. As
                // an additive clip the reload is laid over the aim pose instead of replacing it.
                s->SetBlendMode(engine::AnimationBlendMode::Additive);
                s->SetWrapMode(engine::WrapMode::Once);
            }
        } else if (EndsWith(name, ANIMATION_NAME_SUFFIX_SHOT)) {
            engine::AnimationState* s = a->GetState(prefix + "_Shot");
            SetupAdditiveAiming(s, true);
            if (s) {
                // Zombie and grenade shots replace the pose with their own; other shots add their
                // movement to the aim pose. "Zombie_Shot" has the prefix "Zombie" and so ends up
                // with Blend.
                s->SetBlendMode(prefix == "Zombie" || prefix == "Grenade"
                                    ? engine::AnimationBlendMode::Blend
                                    : engine::AnimationBlendMode::Additive);
                s->SetWrapMode(engine::WrapMode::Once);
            }
        } else if (EndsWith(name, ANIMATION_NAME_SUFFIX_IDLE)) {
            engine::AnimationState* s = a->GetState(prefix + "_Idle");
            if (prefix == "Zombie")
                SetupHeadAiming(s);
            else
                SetupAdditiveAiming(s, true);
            if (s) {
                s->SetBlendMode(engine::AnimationBlendMode::Blend);
                // The helpers leave the state on Once, which would stop an idle at its end.
                s->SetWrapMode(engine::WrapMode::Loop);
            }
        }
    }
    // Taunts are numbered from 1 and the table from 0: Taunt3 reads entry 2, false, and gets no
    // mask. Numbers without a clip are skipped.
    for (int n = 1; n <= 9; ++n) {
        if (engine::AnimationState* s = a->GetState("Taunt" + std::to_string(n))) {
            SetupAdditiveAiming(s, kTauntMixing[n - 1]);
            s->SetBlendMode(engine::AnimationBlendMode::Blend);
            s->SetWrapMode(engine::WrapMode::Once);
        }
    }
}

// [SECTION] accessors

engine::Animation* ActorAnimator::animation() {
    // Searched once, inactive children included, and then kept. The result can still be null,
    // which callers have to test.
    if (!_animation)
        _animation = gameObject()->GetComponentInChildren<engine::Animation>(true);
    return _animation.Get();
}

namespace {

// When several children carry the name, the last one in search order wins; null when there is
// none.
engine::AudioSource* LastNamed(engine::GameObject* root, std::string_view name) {
    engine::AudioSource* found = nullptr;
    for (engine::AudioSource* s : root->GetComponentsInChildren<engine::AudioSource>(true))
        if (s->gameObject()->name() == name)
            found = s;
    return found;
}

}  // namespace

// A source once found is kept; while there is none, each call searches the children again.
engine::AudioSource* ActorAnimator::LegsAudio() {
    if (!legsAudio)
        legsAudio = LastNamed(gameObject(), "Legs");
    return legsAudio.Get();
}

engine::AudioSource* ActorAnimator::SpeakerAudio() {
    if (!speakerAudio)
        speakerAudio = LastNamed(gameObject(), "Speaker");
    return speakerAudio.Get();
}

CombatPlayer* ActorAnimator::localCombatPlayer() const {
    KXPlayerManager* roster = PlayerManager::Instance();
    return roster ? roster->LocalPlayer() : nullptr;
}

engine::Transform* ActorAnimator::localPlayerTransform() const {
    CombatPlayer* local = localCombatPlayer();
    return local ? local->transform() : nullptr;
}

// Compares game objects, so the animator has to sit on the player's own object to count as local.
// Without a roster or a local player the answer is false.
bool ActorAnimator::isThisLocalAnimator() const {
    CombatPlayer* local = localCombatPlayer();
    return local && local->gameObject() == gameObject();
}

ActorAnimator* ActorAnimator::Of(const engine::GameObject& soldier) {
    return soldier.GetComponentInChildren<ActorAnimator>(true);
}

void ActorAnimator::Report(const std::string& text) const {
    ExceptionAnalytic::Instance()->AddException(text);
}

// [SECTION] requests

void ActorAnimator::Init() {
    // The clips are set up once, but the physics object is replaced at each call. Defeat and
    // Ressurrect therefore call Init only when there is none, while OnSendToPool calls it to start
    // the next life with a new one.
    if (!setFlag)
        SetAnimationProperties();
    _actorPhysics = std::make_unique<ActorPhysics>(transform(), sleepVelocity);
}

void ActorAnimator::ChangeWeaponAnimation(std::string_view weaponName,
                                          std::string_view defaultWeaponAnimationName) {
    if (!setFlag)
        SetAnimationProperties();
    engine::Animation* a = animation();
    if (!a)
        return;
    std::string target = std::string(weaponName) + std::string(ANIMATION_NAME_SUFFIX_BEND);
    // Falls back to the default weapon's bend clip. If that is missing too, the name is still
    // stored, the fades below are skipped, and BendPose reports it.
    if (!a->GetClip(target))
        target = std::string(defaultWeaponAnimationName) + std::string(ANIMATION_NAME_SUFFIX_BEND);
    if (target != bendAnimationName) {
        // The old pose fades out over the same 0.3 seconds in which the new one fades in, so the
        // arms pass from one to the other.
        if (a->GetState(bendAnimationName))
            a->Blend(bendAnimationName, 0, 0.3f);
        bendAnimationName = target;
    }
    if (a->GetState(bendAnimationName))
        a->CrossFade(bendAnimationName, 0.3f);
    // A crouching soldier keeps its idle clip: ChooseClipSet would not put the name back, as it
    // writes the names only when the forward clip changes.
    if (!crouch)
        idleAnimationName = "Idle";
}

void ActorAnimator::ReloadWeaponAnimation(std::string_view weaponName,
                                          std::string_view defaultWeaponAnimationName) {
    engine::Animation* a = animation();
    if (!a) {
        // Reported, not thrown: the request comes from the roster's event
        // handling, which must go on.
        Report("[ActorAnimator] KXM-883 ReloadWeaponAnimation() Animation == null");
        return;
    }
    std::string name = std::string(weaponName) + std::string(ANIMATION_NAME_SUFFIX_RELOAD);
    if (!a->GetClip(name))
        name = std::string(defaultWeaponAnimationName) + std::string(ANIMATION_NAME_SUFFIX_RELOAD);
    // Stored before the state is looked up, because IsBendAnimation asks by this name whether a
    // reload is moving the arms.
    reloadAnimationName = name;
    engine::AnimationState* s = a->GetState(name);
    if (!s) {
        Report(
            fmt::format("[ActorAnimator] KXM-883 ReloadWeaponAnimation() clip not found "
                        "weaponName:{0} defaultWeaponAnimationName:{1}",
                        weaponName, defaultWeaponAnimationName));
        return;
    }
    // The set-up left the speed at 0; without this the reload would blend in and stand on one
    // frame.
    s->SetSpeed(1);
    a->Blend(name, 1, 0.3f);
}

namespace {

// The flag separates the two shot requests: a grenade plays at 1.75 without an end callback and at
// 1.5 with one. The bat gets 2 and the katana 1.75 in both, any other weapon 1.5.
float ShotSpeed(std::string_view weaponName, bool grenadeFast) {
    if (weaponName == "Bat")
        return 2;
    if (weaponName == "Katana" || (grenadeFast && weaponName == "Grenade"))
        return 1.75f;
    return 1.5f;
}

}  // namespace

void ActorAnimator::ShotWeaponAnimation(std::string_view weaponName) {
    if (!setFlag)
        return;
    engine::Animation* a = animation();
    // Unlike bend and reload there is no fallback to a default weapon. The name is stored even
    // without a clip; Moves takes a missing state as not moving, so the aim pose is not held back.
    shotAnimationName = std::string(weaponName) + std::string(ANIMATION_NAME_SUFFIX_SHOT);
    engine::AnimationState* s = a ? a->GetState(shotAnimationName) : nullptr;
    if (!s) {
        engine::Log::Warning("[ActorAnimator] no shot clip {0}", shotAnimationName);
        return;
    }
    s->SetSpeed(ShotSpeed(weaponName, true));
    a->Blend(shotAnimationName, 1, 0.1f);
}

void ActorAnimator::ShotWeaponAnimation(std::string_view weaponName, std::function<void()> OnEnd) {
    if (!setFlag)
        return;
    engine::Animation* a = animation();
    shotAnimationName = std::string(weaponName) + std::string(ANIMATION_NAME_SUFFIX_SHOT);
    engine::AnimationState* s = a ? a->GetState(shotAnimationName) : nullptr;
    // On this path, as when the set-up has not run, OnEnd is dropped without being called.
    if (!s) {
        engine::Log::Warning("[ActorAnimator] no shot clip {0}", shotAnimationName);
        return;
    }
    s->SetSpeed(ShotSpeed(weaponName, false));
    // Goes through the extension and not through Blend, because the callback has to follow the end
    // of the clip.
    AnimationExtension::CrossFadeAnimation(a, this, shotAnimationName, 0.1f,
                                           engine::QueueMode::PlayNow, std::move(OnEnd));
}

void ActorAnimator::TauntAnimation(std::string_view tauntName) {
    engine::Animation* a = animation();
    engine::AnimationState* s = a ? a->GetState(tauntName) : nullptr;
    if (!s) {
        engine::Log::Error("No taunt Animtion: \"{0}\"", tauntName);
        return;
    }
    s->SetSpeed(1);
    a->Blend(tauntName, 1, 0.2f);
    // From the next full Update on, BendPose keeps the aim pose at weight 0 while this is set;
    // FinishTauntAnimation clears it.
    taunting = true;
    // BendPose does not run for an animator whose Update returns early, so the fade here is what
    // takes the aim pose away there.
    if (a->GetState(bendAnimationName))
        a->Blend(bendAnimationName, 0, 0.2f);
}

void ActorAnimator::FinishTauntAnimation(bool bend) {
    // Cleared even without an Animation, so BendPose can raise the aim pose again. The bend
    // argument only decides whether the pose starts to fade in right now.
    taunting = false;
    engine::Animation* a = animation();
    if (bend && a && a->GetState(bendAnimationName))
        a->Blend(bendAnimationName, 1, 0.2f);
}

// Stops the one named clip and rewinds it, so a later blend starts at its beginning. The taunting
// flag is not touched.
void ActorAnimator::ForceStopAllAnimations(std::string_view tauntName) {
    engine::Animation* a = animation();
    engine::AnimationState* s = a ? a->GetState(tauntName) : nullptr;
    if (!s)
        return;
    s->SetNormalizedTime(0);
    s->SetWeight(0);
    a->Stop(tauntName);
}

void ActorAnimator::JumpAnimation(std::string_view jumpType) {
    engine::Animation* a = animation();
    engine::AnimationState* s = a ? a->GetState(jumpType) : nullptr;
    if (!s) {
        engine::Log::Warning("[ActorAnimator] no jump clip {0}", jumpType);
        return;
    }
    // A Once clip that ran out at the last jump stands at its end, and without the rewind it would
    // have nothing left to play.
    s->SetTime(0);
    s->SetWeight(1);
    s->SetSpeed(jumpAnimationSpeed);
    s->SetTime(0);
    a->CrossFade(jumpType, 0.3f);
}

void ActorAnimator::PlayAnimation(std::string_view name, bool loop) {
    // Makes Update return early from now on unless IsAIDebug is set; otherwise the per-frame fades
    // would work against the clip played here. Set even when the clip is missing.
    shopAnimator = true;
    engine::Animation* a = animation();
    engine::AnimationState* s = a ? a->GetState(name) : nullptr;
    if (!s)
        return;
    s->SetWrapMode(loop ? engine::WrapMode::Loop : engine::WrapMode::Once);
    // Stops clips on every layer, so no aim pose or weapon clip stays mixed into the one played.
    a->Play(name, engine::PlayMode::StopAll);
}

void ActorAnimator::StopWalkSound() {
    if (engine::AudioSource* legs = LegsAudio())
        legs->Stop();
}

engine::Task ActorAnimator::Wait(float seconds, std::function<void()> onDoneHandler) {
    co_await engine::Seconds(seconds);
    if (onDoneHandler)
        onDoneHandler();
}

// Fills the same two members that AnimationAdaptive works out from movement, here with the values
// held by PlayerRemote. Without one they stay as they are.
void ActorAnimator::AnimationRemote() {
    if (PlayerRemote* remote = playerRemote.Get()) {
        walk = remote->Walk;
        keyState = remote->keyState;
    }
}

// [SECTION] ragdoll and pool

void ActorAnimator::Defeat(const glm::vec3& shotImpulse) {
    if (!_actorPhysics)
        Init();
    // Switched off before the ragdoll starts, since a running clip would go on writing the bones
    // that the physics now moves.
    if (engine::Animation* a = animation())
        a->SetEnabled(false);
    _actorPhysics->Defeat(isThisLocalAnimator(), shotImpulse);
}

void ActorAnimator::Ressurrect() {
    if (!_actorPhysics)
        Init();
    jump = false;
    inAir = false;
    // CheckSoldierState copies both flags from here at each full Update, so a reset of the
    // animator's own members alone would be undone in the next frame.
    if (PlayerRemote* remote = playerRemote.Get()) {
        remote->SetCrouchStatus(false);
        remote->InAir = false;
    }
    // The reverse order of Defeat: the physics lets go of the body first, then the clips take the
    // bones again.
    _actorPhysics->Ressurrect(isThisLocalAnimator());
    if (engine::Animation* a = animation())
        a->SetEnabled(true);
}

namespace {

// The soldier's own behaviour, as against the engine's parts (colliders,
// bodies, renderers, clips, sound) that do nothing by themselves.
bool IsScript(engine::Component* c) {
    // Works by exclusion: a component type not named here counts as a script and is switched off
    // in the pool. A new engine part that must stay on needs an entry.
    return !dynamic_cast<engine::Collider*>(c) && !dynamic_cast<engine::Rigidbody*>(c) &&
           !dynamic_cast<engine::Joint*>(c) && !dynamic_cast<engine::Renderer*>(c) &&
           !dynamic_cast<engine::MeshFilter*>(c) && !dynamic_cast<engine::Animation*>(c) &&
           !dynamic_cast<engine::Animator*>(c) && !dynamic_cast<engine::AudioSource*>(c) &&
           !dynamic_cast<engine::ParticleSystem*>(c) && !dynamic_cast<engine::Camera*>(c);
}

}  // namespace

void ActorAnimator::OnPop() {
    // What the pool switched off comes back on; what was off before stays.
    for (engine::Ref<engine::Component>& ref : _pooledOff)
        if (engine::Component* c = ref.Get())
            c->SetEnabled(true);
    // Emptied so that the next return to the pool does not add to an old list.
    _pooledOff.clear();
    SetEnabled(true);
    if (_actorPhysics)
        _actorPhysics->SetColliders(true);
}

void ActorAnimator::OnSendToPool() {
    // A pooled soldier runs nothing: every script of its active objects is
    // switched off, this one too.
    for (engine::Component* c : gameObject()->GetComponentsInChildren<engine::Component>(false))
        if (c->enabled() && IsScript(c)) {
            c->SetEnabled(false);
            // Only what was enabled is recorded, which is how OnPop can tell it from scripts that
            // were off already.
            _pooledOff.emplace_back(c);
        }
    // Covers an animator the loop has passed by, for instance because its object is inactive.
    SetEnabled(false);
    Init();
    // The next user of the soldier starts without the zombie state.
    isZombie = false;
    transform()->SetPosition(kParking);
}

// Called from Start and again from every Update, because the CombatPlayer may be added later than
// this component. Once one is held the call returns at once, so the two events are not subscribed
// a second time.
void ActorAnimator::FollowPlayer() {
    if (_player)
        return;
    CombatPlayer* player = gameObject()->GetComponent<CombatPlayer>();
    if (!player)
        return;
    _player = player;
    _onKill = player->OnKillPlayer.Subscribe(engine::Bind(this, &ActorAnimator::OnKilled));
    _onSpawn = player->OnSpawnPlayer.Subscribe(engine::Bind(this, &ActorAnimator::OnSpawned));
}

void ActorAnimator::OnKilled(CombatPlayer* player) {
    // A player that does not fall on death keeps its clips and gets no ragdoll.
    if (player && !player->FallsOnDeath)
        return;
    // Other soldiers fall at once. A null player takes this way too, with no impulse.
    if (!player || !isThisLocalAnimator()) {
        Defeat(player ? player->DeathImpulse : glm::vec3(0));
        return;
    }
    // The local body falls a moment after the death view is set up, unless a
    // respawn came first.
    engine::Ref<CombatPlayer> dead = player;
    // The player is held by a Ref and not a bare pointer, since the object may be gone when the
    // delay ends; the fall is then left out.
    StartTask(Wait(kLocalFallDelay, [this, dead] {
        if (CombatPlayer* p = dead.Get(); p && p->IsDead())
            Defeat(p->DeathImpulse);
    }));
}

void ActorAnimator::OnSpawned(CombatPlayer* player) {
    Ressurrect();
    Refresh();
    SetZombieAnimation(player && player->IsZombie());
    // A spawn can move the soldier across the map. Without a new starting point the next Update
    // would take that distance for one frame's movement.
    lastPosition = transform()->position();
    lastRotation = transform()->localEulerAngles();
}

// [SECTION] per-frame step

void ActorAnimator::Start() {
    // A reference that is already set, for instance by cloning, is kept; only an empty one is
    // looked up.
    if (!playerRemote)
        playerRemote = gameObject()->GetComponent<PlayerRemote>();
    if (!soldierController)
        soldierController = gameObject()->GetComponent<BaseSoldierController>();
    if (!setFlag)
        SetAnimationProperties();
    // Gives the first Update a point to measure from.
    lastPosition = transform()->position();
    lastRotation = transform()->localEulerAngles();
    FollowPlayer();
}

void ActorAnimator::AnimationAdaptive() {
    const glm::vec3 position = transform()->position();
    const glm::vec3 rotation = transform()->localEulerAngles();
    const glm::vec3 moved = position - lastPosition;
    const float turned = rotation.y - lastRotation.y;
    lastPosition = position;
    lastRotation = rotation;
    // The differences are for one frame and not per second, which is why the frame time goes along
    // with them.
    AdaptiveAnimationControl::CalculateAnimationState(engine::Time::deltaTime(), turned, moved,
                                                      *transform(), deltaX, deltaZ, deltaR,
                                                      keyState, walk);
}

void ActorAnimator::Footsteps(float dt) {
    engine::AudioSource* legs = LegsAudio();
    CombatPlayer* local = localCombatPlayer();
    // Without a living local player nothing is started or stopped here.
    if (!PlayerManager::Instance() || !legs || !local || local->IsDead())
        return;
    // Running counts in the air as well, walking only on the ground. inAir is still the last
    // frame's value, because Update calls CheckSoldierState after this.
    const bool moving = isRunning || (isWalking && !inAir);
    bool heard = moving;
    if (moving && !isThisLocalAnimator()) {
        // Friends are muted by the enhancer; enemies stay audible (and in
        // deathmatch every player is an enemy).
        CombatPlayer* me = _player.Get();
        // A soldier without a CombatPlayer counts as an enemy and stays audible.
        const bool enemy = !me || me->IsEnemy();
        // The enhancer is looked for on the listening local player, not on the one who walks.
        heard = enemy || !local->ContainsEnhancer(kClanReducedSoundFriend);
    }
    SoundManager* sounds = SoundManager::Instance();
    if (!heard) {
        // After one stop the timer is 0 and the source silent, so further silent frames make no
        // sound calls.
        if (_moveTime > 0 || legs->isPlaying()) {
            _moveTime = 0;
            if (sounds) {
                // Which of the two loops is playing is not remembered, so both are stopped.
                sounds->Play(legs, "MOVE_Run", AudioPlayMode::Stop);
                sounds->Play(legs, "MOVE_Walk", AudioPlayMode::Stop);
            }
        }
        return;
    }
    // Counts moving time up to the delay. With a delay of 0.5 s and frames of 0.25 s the first
    // moving frame returns and the second asks for the loop and resets the timer. The request is
    // thus repeated while the soldier moves, which also lets the sound change between run and
    // walk.
    _moveTime = std::min(_moveTime + dt, walkingSoundPlayDelayInSeconds);
    if (_moveTime < walkingSoundPlayDelayInSeconds)
        return;
    _moveTime = 0;
    if (sounds)
        sounds->Play(legs, isRunning ? "MOVE_Run" : "MOVE_Walk", AudioPlayMode::PlayLoop);
}

void ActorAnimator::CheckSoldierState() {
    if (PlayerRemote* remote = playerRemote.Get()) {
        crouch = remote->CrouchStatus();
        inAir = remote->InAir;
    }
}

namespace {

// A clip that moves the body: the set-up leaves every weapon clip enabled at
// weight 0, which holds no pose.
bool Moves(const engine::Animation& a, const std::string& name) {
    // The target weight counts too: just after a Blend to 1 the weight can still be 0, yet the
    // clip is about to move the arms. A clip that fades out counts until its weight is gone.
    const engine::AnimationState* s = a.GetState(name);
    return s && a.IsPlaying(name) && (s->weight() > 0 || s->targetWeight() > 0);
}

}  // namespace

bool ActorAnimator::IsBendAnimation() {
    engine::Animation* a = animation();
    // Aiming may hold the arms only while neither a reload nor a shot moves them. A name without a
    // state blocks nothing.
    return a && !Moves(*a, reloadAnimationName) && !Moves(*a, shotAnimationName);
}

void ActorAnimator::BendPose() {
    if (BaseSoldierController* controller = soldierController.Get()) {
        // Maps the pitch from -90..90 degrees to 0..1: -90 gives 0, level aim gives 0.5 and 90
        // gives 1, before the clamp below.
        BendAnimationAngle = controller->targetXRotation / 180 + 0.5f;
    } else {
        if (!_receiver)
            _receiver = gameObject()->GetComponent<NetworkTransformReceiver>();
        // Until the receiver holds a first state the previous angle stays.
        if (NetworkTransformReceiver* receiver = _receiver.Get())
            if (receiver->Interpolation().StatesCount() > 0)
                BendAnimationAngle = receiver->Interpolation().BendAnimationAngle();
    }
    BendAnimationAngle = glm::clamp(BendAnimationAngle, 0.0f, kMaxBend);
    // The sender puts the held pose on the wire as the pitch.
    if (PlayerRemote* remote = playerRemote.Get())
        remote->BendAnimationAngle = BendAnimationAngle;
    engine::Animation* a = animation();
    engine::AnimationState* bend = a ? a->GetState(bendAnimationName) : nullptr;
    if (!bend) {
        Report(fmt::format("KXM-939 Animation[BendAnimationName] == null {0}", bendAnimationName));
        return;
    }
    // The angle is used as a time in seconds: the bend clip stands still, and its time picks the
    // pose, so 0.5 shows the frame for level aim.
    bend->SetTime(BendAnimationAngle);
    if (taunting || isZombie) {
        // Written each frame, so a fade started elsewhere cannot bring the weapon pose back during
        // a taunt or on a zombie.
        bend->SetWeight(0);
    } else if (IsBendAnimation()) {
        // While a reload or a shot is moving, neither branch runs and the bend weight is left
        // alone.
        bend->SetWeight(1);
        a->CrossFade(bendAnimationName, 0.2f);
    }
}

void ActorAnimator::ApplyClipSet(const LocomotionClipSet& set) {
    // The names are stored before the Animation is looked for, so the choice holds even without
    // one.
    RunAnimationName = set.run;
    StrafeRunLeftAnimationName = set.strafeLeft;
    StrafeRunRightAnimationName = set.strafeRight;
    RunBackwardsAnimationName = set.backwards;
    idleAnimationName = set.idle;
    JumpAnimationName = set.jump;
    engine::Animation* a = animation();
    if (!a)
        return;
    // Extra text for the reports only: the zombie flag for the zombie set, the current bend clip
    // for the others.
    const std::string tail = set.zombie ? fmt::format("{0}", isZombie) : bendAnimationName;
    const std::pair<std::string_view, const std::string*> moves[] = {
        {"RunAnimationName", &RunAnimationName},
        {"StrafeRunLeftAnimationName", &StrafeRunLeftAnimationName},
        {"StrafeRunRightAnimationName", &StrafeRunRightAnimationName},
        {"RunBackwardsAnimationName", &RunBackwardsAnimationName}};
    for (const auto& [field, name] : moves) {
        // A missing clip is reported and the loop goes on, so the remaining directions still get
        // their speed.
        if (engine::AnimationState* s = a->GetState(*name))
            s->SetSpeed(this->*set.speed);
        else
            Report(fmt::format("KXM-939 Animation[{0}] == null {1} {2}", field, set.word, tail));
    }
    if (engine::AnimationState* idle = a->GetState(idleAnimationName)) {
        idle->SetSpeed(idleAnimationSpeed);
    } else {
        Report(fmt::format("KXM-939 Animation[IdleAnimationName] == null {0} {1}", set.word, tail));
        // Only the zombie set has a step left after this one, so a missing idle must not end it
        // early.
        if (!set.zombie)
            return;
    }
    if (set.zombie) {
        if (engine::AnimationState* bend = a->GetState(bendAnimationName))
            bend->SetWeight(0);
        else
            Report(
                fmt::format("KXM-939 Animation[BendAnimationName] == null isZombie {0}", isZombie));
    }
}

// The order is the priority: a crouched soldier who walks gets the crouch set, and a zombie keeps
// its own set whatever the other flags say.
void ActorAnimator::ChooseClipSet() {
    const LocomotionClipSet& set = isZombie ? kZombieSet
                                   : crouch ? kCrouchSet
                                   : walk   ? kWalkSet
                                            : kRunSet;
    // Applied only on a change: going from run to walk, "Run2" differs from "Walk" once and
    // matches from the next frame on. This also keeps a missing clip from being reported anew each
    // frame.
    if (RunAnimationName != set.run)
        ApplyClipSet(set);
}

void ActorAnimator::AnimationBlendKey() {
    engine::Animation* a = animation();
    if (!a)
        return;
    const std::string* name = nullptr;
    std::string_view field;
    // Null means that the speed given by ApplyClipSet stays, as for the walking keys. The running
    // keys take runAnimationSpeed even in the crouch and zombie sets.
    const float* speed = nullptr;
    switch (keyState) {
        case KeyState::Still:
            name = &idleAnimationName, field = "IdleAnimationName", speed = &idleAnimationSpeed;
            break;
        case KeyState::Walking:
            // The member holds the forward clip of the current set, so in the walk set this is
            // "Walk" and not a run.
            name = &RunAnimationName, field = "RunAnimationName";
            break;
        case KeyState::Runing:
            name = &RunAnimationName, field = "RunAnimationName", speed = &runAnimationSpeed;
            break;
        case KeyState::WalkBack:
            name = &RunBackwardsAnimationName, field = "RunBackwardsAnimationName";
            break;
        case KeyState::RuningBack:
            name = &RunBackwardsAnimationName, field = "RunBackwardsAnimationName",
            speed = &runAnimationSpeed;
            break;
        case KeyState::WalkStrafeLeft:
            name = &StrafeRunLeftAnimationName, field = "StrafeRunLeftAnimationName";
            break;
        case KeyState::RunStrafeLeft:
            name = &StrafeRunLeftAnimationName, field = "StrafeRunLeftAnimationName",
            speed = &runAnimationSpeed;
            break;
        case KeyState::WalkStrafeRight:
            name = &StrafeRunRightAnimationName, field = "StrafeRunRightAnimationName";
            break;
        case KeyState::RunStrafeRight:
            name = &StrafeRunRightAnimationName, field = "StrafeRunRightAnimationName",
            speed = &runAnimationSpeed;
            break;
        // These states have no move clip, so whatever is playing goes on.
        case KeyState::Jump:
        case KeyState::Reload:
        case KeyState::Change:
            return;
    }
    engine::AnimationState* s = a->GetState(*name);
    if (!s) {
        Report(
            fmt::format("KXM-1072 ActorAnimator.AnimationBlendKey Animation[{0}] == null", field));
        return;
    }
    if (speed)
        s->SetSpeed(*speed);
    // Limited to the clip's own layer, so that a change of direction does not cut off aiming,
    // reloads or shots on layer 1.
    a->CrossFade(*name, 0.3f, engine::PlayMode::StopSameLayer);
}

void ActorAnimator::Update() {
    FollowPlayer();
    // Shop figures, and soldiers in a scene without a roster, get no per-frame blending; IsAIDebug
    // overrides both.
    if ((shopAnimator || !PlayerManager::Instance()) && !IsAIDebug)
        return;
    const float dt = engine::Time::deltaTime();
    AnimationAdaptive();
    // Both flags come from the keyState that AnimationAdaptive has just worked out, so they must
    // follow it and precede Footsteps.
    isRunning = AdaptiveAnimationControl::IsRunning(keyState);
    isWalking = AdaptiveAnimationControl::IsWalking(keyState);
    Footsteps(dt);
    CheckSoldierState();
    if (_player)
        isZombie = _player->IsZombie();
    // Placed before the return for the air, so a jumping soldier still follows the aim.
    BendPose();
    if (inAir) {
        // The jump clip starts only in the first frame in the air; on later ones the flag keeps it
        // from being rewound again and again.
        if (!jump)
            JumpAnimation(JumpAnimationName);
        jump = true;
        // Skips the move clips, whose fade would otherwise take over from the jump.
        return;
    }
    ChooseClipSet();
    // Back on the ground, the flag is free for the next jump.
    jump = false;
    AnimationBlendKey();
}
