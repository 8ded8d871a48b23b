/*
 * Keeps a soldier's hit collider in step with its crouch, enemy and dead state, and turns local
 * movement changes into a one-byte animation state for the battle server. The local setters store
 * their flag, mirror it to the PlayerRemote if there is one, then send all three flags packed
 * together. Crouch is mirrored through a setter because it also resizes the capsule; the air and
 * walk flags are plain writes.
 */
#include "game/battle/player_remote.h"

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "game/battle/battle_network_manager.h"
#include "game/matchmaking/network_dev.h"

// [SECTION] PlayerRemote

engine::CapsuleCollider* PlayerRemote::FindCapsule() {
    engine::Transform* child = transform()->Find("Capsule");
    return child ? child->gameObject()->GetComponent<engine::CapsuleCollider>() : nullptr;
}

// Looks the capsule up on first use, so the setters work even before Start has run. A failed
// search gives null and is repeated on the next call.
engine::CapsuleCollider* PlayerRemote::Capsule() {
    if (!_capsule)
        _capsule = FindCapsule();
    return _capsule.Get();
}

void PlayerRemote::Start() {
    _capsule = FindCapsule();
}

void PlayerRemote::OnCloned(const engine::CloneMap& map) {
    TPSCamera = map.Map(TPSCamera.Get());
    _resurrectShield = map.Map(_resurrectShield.Get());
    _capsule = map.Map(_capsule.Get());
}

void PlayerRemote::SetCrouchStatus(bool crouch) {
    _crouchStatus = crouch;
    engine::CapsuleCollider* capsule = Capsule();
    if (!capsule)
        return;
    glm::vec3 center = capsule->center();
    center.y = crouch ? kCrouchedCenter : kStandingCenter;
    capsule->SetCenter(center);
    capsule->SetHeight(crouch ? kCrouchedHeight : kStandingHeight);
}

void PlayerRemote::SetIsEnemy(bool enemy) {
    _isEnemy = enemy;
    _capsule = FindCapsule();
    // A living enemy marked after its spawn must be hittable at once.
    if (_capsule)
        _capsule->SetEnabled(enemy && !_dead);
}

// Both this and SetIsEnemy apply the same condition, so they may be called in either order. _dead
// starts true, so marking a fresh soldier as an enemy leaves the collider off until
// SetDead(false).
void PlayerRemote::SetDead(bool dead) {
    _dead = dead;
    if (engine::CapsuleCollider* capsule = Capsule())
        capsule->SetEnabled(!dead && _isEnemy);
}

void PlayerRemote::SetResurrectShieldState(bool on) {
    if (engine::GameObject* shield = _resurrectShield.Get())
        shield->SetActive(on);
}

bool PlayerRemote::ResurrectShieldState() const {
    const engine::GameObject* shield = _resurrectShield.Get();
    return shield && shield->activeSelf();
}

// [SECTION] PlayerLocal

PlayerRemote* PlayerLocal::playerRemote() {
    if (!_playerRemote)
        _playerRemote = gameObject()->GetComponent<PlayerRemote>();
    return _playerRemote.Get();
}

void PlayerLocal::SetCrouch(bool flag) {
    Crouch = flag;
    if (PlayerRemote* remote = playerRemote())
        remote->SetCrouchStatus(flag);
    SendAnimationState();
}

void PlayerLocal::SetInAir(bool flag) {
    InAir = flag;
    if (PlayerRemote* remote = playerRemote())
        remote->InAir = flag;
    SendAnimationState();
}

void PlayerLocal::SetWalk(bool flag) {
    Walk = flag;
    if (PlayerRemote* remote = playerRemote())
        remote->Walk = flag;
    // Walk is stored even when nothing is sent, so the next crouch or air send carries it.
    if (NetworkDev::Remote_Animation_Send)
        SendAnimationState();
}

// Each flag has its own bit, so the sum cannot carry: crouched in the air without walking gives 1
// + 4 = 5.
uint8_t PlayerLocal::State() const {
    return static_cast<uint8_t>((Crouch ? AnimationStateFlags::CROUCH : 0) +
                                (Walk ? AnimationStateFlags::WALK : 0) +
                                (InAir ? AnimationStateFlags::AIR : 0));
}

void PlayerLocal::SendAnimationState() {
    if (BattleNetworkManager* hub = BattleNetworkManager::Instance())
        hub->SendAnimationState(State());
}
