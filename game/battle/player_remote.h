#pragma once
// The movement flags of a soldier. PlayerLocal, on the local soldier, sends
// them to the battle server as an animation state whenever the soldier's
// controller sets one; PlayerRemote, on every soldier, holds the flags, the
// dead and enemy state and the hit collider as the other players see them.

#include <cstdint>
#include <string>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace engine {
class CapsuleCollider;
class GameObject;
}  // namespace engine

namespace AnimationStateFlags {
constexpr uint8_t CROUCH = 1;
constexpr uint8_t WALK = 2;
constexpr uint8_t AIR = 4;
}  // namespace AnimationStateFlags

enum class KeyState : uint8_t {
    Still = 0,
    Walking = 1,
    Runing = 2,
    WalkBack = 3,
    RuningBack = 4,
    WalkStrafeLeft = 5,
    WalkStrafeRight = 6,
    RunStrafeLeft = 7,
    RunStrafeRight = 8,
    Jump = 9,
    Reload = 10,
    Change = 11,
};

class PlayerRemote : public engine::Component {
public:
    static constexpr float kCrouchedCenter = 2.1f;
    static constexpr float kStandingCenter = 3.5f;
    static constexpr float kCrouchedHeight = 5.2f;
    static constexpr float kStandingHeight = 7.0f;

    bool Fire = false;  // read by the soldier's animation
    bool Aim = false;   // read by the soldier's animation
    bool InAir = false;
    bool Walk = true;
    KeyState keyState = KeyState::Still;
    // The upper-body bend pose 0..0.96 the soldier's animator holds; the
    // transform sender puts it on the wire as the pitch.
    float BendAnimationAngle = 0.5f;
    std::string Name;
    engine::Ref<engine::GameObject> TPSCamera;

    bool CrouchStatus() const { return _crouchStatus; }
    // Resizes the hit collider: 5.2 high centred at 2.1 crouched, 7.0 at 3.5
    // standing.
    void SetCrouchStatus(bool crouch);
    bool IsEnemy() const { return _isEnemy; }
    // A team mate's hit collider is switched off (team mates cannot be hit),
    // a living enemy's on.
    void SetIsEnemy(bool enemy);
    bool Dead() const { return _dead; }
    // The hit collider is on only for a living enemy.
    void SetDead(bool dead);

    engine::GameObject* ResurrectShield() const { return _resurrectShield.Get(); }
    void SetResurrectShieldObj(engine::GameObject* shield) { _resurrectShield = shield; }
    void SetResurrectShieldState(bool on);
    bool ResurrectShieldState() const;

    engine::CapsuleCollider* Capsule();

    void Start() override;
    // A cloned soldier's references point into its own tree.
    void OnCloned(const engine::CloneMap& map) override;

private:
    engine::CapsuleCollider* FindCapsule();

    bool _dead = true;
    bool _isEnemy = false;
    bool _crouchStatus = false;
    engine::Ref<engine::GameObject> _resurrectShield;
    engine::Ref<engine::CapsuleCollider> _capsule;
};

class PlayerLocal : public engine::Component {
public:
    bool Walk = false;
    bool InAir = false;
    bool Crouch = false;

    PlayerRemote* playerRemote();
    void SetPlayerRemote(PlayerRemote* remote) { _playerRemote = remote; }

    // Each call sends the state, changed or not; a walk change only while
    // remote animation is sent.
    void SetCrouch(bool flag);
    void SetInAir(bool flag);
    void SetWalk(bool flag);
    // CROUCH + WALK + AIR of the flags now set.
    uint8_t State() const;
    void SendAnimationState();

private:
    engine::Ref<PlayerRemote> _playerRemote;
};
