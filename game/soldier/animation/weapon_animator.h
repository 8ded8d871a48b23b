#pragma once
// The local soldier's first-person arms and weapon. It feeds the arms'
// state machine (lowering and raising on a weapon change, running,
// zooming, shooting, sway from movement) and plays the weapon model's
// reload, shot, spin and stop clips at speeds fitted to the server's
// timings. The weapon code waits on the arms' "WeaponDown" end and
// "WeaponUp" start, through the callbacks of a change or the two events.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

#include "engine/animation/animation.h"
#include "engine/animation/animator.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "game/battle/player_remote.h"
#include "game/foundation/optional_action.h"
#include "game/soldier/animation/aeb_events_holder.h"
#include "game/soldier/control/own_subscription.h"

class WeaponViewController;

class WeaponAnimator : public engine::Component {
public:
    static constexpr std::string_view kWeaponDown = "WeaponDown";
    static constexpr std::string_view kWeaponUp = "WeaponUp";
    // Clips fitted to no server timing play at this speed.
    static constexpr float kFreeSpeed = 1.5f;

    // [SECTION] State.
    bool isRunning = false;
    OptionalAction OnWeaponHide;
    OptionalAction OnWeaponRaiseUp;
    glm::vec3 lastPosition{0};
    glm::vec3 lastRotation{0};
    float deltaX = 0;
    float deltaZ = 0;
    float deltaR = 0;
    bool IsRunAllowed = true;
    KeyState keyState = KeyState::Still;
    bool walk = false;
    engine::Ref<engine::Animator> _weaponOverralAnimator;

    // Every event of the arms' two change states, after the callbacks ran.
    engine::Event<StateEventType> OnWeaponDownEvent;
    engine::Event<StateEventType> OnWeaponUpEvent;
    // The local shot controller's trigger, set by the controller when it is
    // made; "IsShot" follows it on each fixed step while set.
    std::function<bool()> shootingSource;

    // The time stretch (1 / speed) of the last fitted clip; the effect
    // player scales the delays of reload and shot sounds by it.
    static float& SpeedCoefTest();
    // A clip's speed so that it lasts the server's time (ticks of 100 ns);
    // a time of 0 or less gives the free speed.
    static float FittedSpeed(float length, int64_t serverTicks);

    // [SECTION] Change.
    // At each spawn: finds the arms, records their clip lengths, listens to
    // the two states (once per animator).
    void Initialize();
    void GetWeaponAnimationHandle(OptionalAction raise);
    // changeTime: seconds for lowering and raising together.
    void ChangeWeaponAnimationHandle(OptionalAction hide, OptionalAction raise, float changeTime);
    void SetChangeTime(float overralTime);
    void SetChangeTimeToDefault();
    // 0 for a clip not recorded.
    float GetAnimationTimeLenght(std::string_view clip) const;
    void OnWeaponDownHandle(StateEventType kind);
    void OnWeaponUpHandle(StateEventType kind);

    // [SECTION] Poses.
    bool IsRunning() const;
    void SetIsRunning(bool value);
    bool IsZooming() const;
    void SetIsZooming(bool value);
    void HandleShootState(bool state);

    // [SECTION] Weapon model clips.
    void ReloadWeaponAnimation(WeaponViewController* weaponView, bool complexReload,
                               int32_t ammoCount, int64_t serverReloadTime, int32_t ammoMax);
    void ResetReloadWeaponAnimation(WeaponViewController* weaponView);
    void ShotWeaponAnimation(std::string_view animationName, WeaponViewController* weaponView,
                             int64_t serverShotTime) {
        ShotWeaponAnimation(animationName, weaponView, false, serverShotTime);
    }
    void ShotWeaponAnimation(std::string_view animationName, WeaponViewController* weaponView,
                             bool loop, int64_t serverShotTime);
    void IdleWeaponAnimation(engine::Animation* weaponContainerAnimation);
    void RunWeaponAnimation(engine::Animation*) {}
    // A change is animated through ChangeWeaponAnimationHandle; this older
    // entry does nothing, so callers of it go on.
    void ChangeWeaponAnimation(engine::Animation*) {}
    engine::Task PlayAfterDelay(engine::Animation* anim, std::string animName);
    void AnimationAdaptive();

    // The weapon animator of a soldier object, or null.
    static WeaponAnimator* Of(const engine::GameObject& soldier);

    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnDestroy() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    // The rig may be written: its object and that object's parent active.
    bool RigActive() const;
    void Unsubscribe();
    // Initialises again at each spawn of the soldier it belongs to.
    void FollowPlayer();

    std::map<std::string, float, std::less<>> _animationsLenght;
    bool _subscribed = false;
    engine::Ref<engine::Object> _player;
    OwnSubscription _onSpawn;
};
