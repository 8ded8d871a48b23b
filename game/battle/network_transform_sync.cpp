/*
 * Sends the local player's transform through the battle hub and feeds a remote player's received
 * records into playback. The sender runs on the fixed step, the receiver once a frame, and both
 * read network time from TimeManager. With interpolation on, arrivals are only buffered and Update
 * shows them later; with it off, they are applied on arrival and Update does nothing.
 */
#include "game/battle/network_transform_sync.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "game/battle/battle_network_manager.h"
#include "game/battle/combat_player.h"
#include "game/battle/player_remote.h"
#include "game/matchmaking/network_dev.h"

// [SECTION] sender

bool NetworkTransformSender::InAir() {
    // Looked up on first need and again whenever the reference is empty.
    if (!_playerRemote)
        _playerRemote = gameObject()->GetComponent<PlayerRemote>();
    return _playerRemote && _playerRemote->InAir;
}

void NetworkTransformSender::Start() {
    _lastState = NetworkTransform::FromTransform(*transform());
}

bool NetworkTransformSender::Step(int64_t networkTime, float frameTime) {
    if (!_send)
        return false;
    // A last send time of 0 means nothing has gone out yet, so the first step passes at once.
    // Later steps need strictly more than TPS ms: were TPS 100, a send at 5000 would allow the
    // next at 5101.
    if (_lastSendTime != 0 && networkTime - _lastSendTime <= NetworkDev::TPS) {
        _timeLastSending += frameTime;
        return false;
    }
    BattleNetworkManager* hub = BattleNetworkManager::Instance();
    // Leaves before the send time is updated, so the next step tries again.
    if (!hub)
        return false;
    if (!_playerRemote)
        _playerRemote = gameObject()->GetComponent<PlayerRemote>();
    // Without a PlayerRemote the bend goes out as 0.5.
    const float bend = _playerRemote ? _playerRemote->BendAnimationAngle : 0.5f;
    // The flag goes out as true only while height sending is on and the player is in the air;
    // InAir is not asked otherwise.
    _lastState = hub->SendTransform(*transform(), bend, _sendHeight && InAir());
    _timeLastSending = 0;
    _lastSendTime = networkTime;
    return true;
}

void NetworkTransformSender::FixedUpdate() {
    if (!_send)
        return;
    TimeManager* clock = TimeManager::Instance();
    Step(clock ? clock->NetworkTime() : 0, engine::Time::fixedDeltaTime());
}

// [SECTION] receiver

CombatPlayer* NetworkTransformReceiver::Player() {
    if (!_player)
        _player = gameObject()->GetComponent<CombatPlayer>();
    return _player.Get();
}

void NetworkTransformReceiver::StartReceiving() {
    _interpolation.StartReceiving(*transform());
}

int64_t NetworkTransformReceiver::ReceiveTransform(const NetworkTransform& record) {
    // Direct mode has no arrival history, so the reported gap is 0.
    if (!_hasInterpolation) {
        engine::Log::Info("NO Intrepolation!!!");
        transform()->SetPosition(record.position);
        transform()->SetLocalEulerAngles(record.rotation);
        return 0;
    }
    return _interpolation.ReceiveTransform(record, engine::Time::localNowTicks());
}

void NetworkTransformReceiver::ReceiveAnimationKey(uint8_t key, int64_t timeStamp) {
    if (!_hasInterpolation) {
        if (CombatPlayer* player = Player())
            player->SetAnimationKey(key);
        return;
    }
    _interpolation.ReceiveAnimationKey(key, timeStamp);
}

void NetworkTransformReceiver::ReceiveAnimationState(uint8_t state, int64_t timeStamp) {
    if (!_hasInterpolation) {
        if (CombatPlayer* player = Player())
            player->SetAnimationState(state);
        return;
    }
    _interpolation.ReceiveAnimationState(state, timeStamp);
}

void NetworkTransformReceiver::Update() {
    if (!_hasInterpolation || !_interpolation.Running() || _interpolation.StatesCount() == 0)
        return;
    TimeManager* clock = TimeManager::Instance();
    // Nothing is shown without a clock, since buffered stamps could not be compared with anything.
    if (!clock)
        return;
    _interpolation.mode = NetworkDev::InterpolationMode;
    const int64_t networkTime = clock->NetworkTime();
    if (CombatPlayer* player = Player()) {
        // The same delayed moment that Playback works out for itself, so flags, keys and position
        // belong to one instant.
        const int64_t playback =
            networkTime - _interpolation.interpolationBackTime - NetworkDev::DelayValue;
        // With no flags buffered the player keeps his current ones, whereas a missing key below is
        // set to 0.
        if (const NetworkAnimationState* s = _interpolation.AnimationStateAt(playback))
            player->SetAnimationState(s->State);
        const NetworkAnimationKey* k = _interpolation.AnimationKeyAt(playback);
        player->SetAnimationKey(k ? k->Key : 0);
    }
    _interpolation.Playback(networkTime, engine::Time::deltaTime(), *transform());
}
