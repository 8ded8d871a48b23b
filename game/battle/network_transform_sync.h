#pragma once
// The transform's two ends on a soldier: the local player's sender puts its
// transform on the wire at most once per NetworkDev::TPS ms of network time;
// a remote player's receiver buffers what arrives and plays it back behind
// network time, with the buffered movement flags and animation keys.

#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "game/battle/network_transform.h"
#include "game/battle/network_transform_interpolation.h"

class CombatPlayer;
class PlayerRemote;

class NetworkTransformSender : public engine::Component {
public:
    void StartSendTransform() { _send = true; }
    void StopSendTransform() { _send = false; }
    bool Sending() const { return _send; }
    // Set while the player carries a flag: the ground height rides along.
    void FlagBearer(bool carrying) { _sendHeight = carrying; }
    bool FlagBearer() const { return _sendHeight; }
    bool InAir();
    int64_t LastSendTime() const { return _lastSendTime; }
    const NetworkTransform& LastState() const { return _lastState; }

    // One step of sending at the given network time; true when a transform
    // was handed to the event hub.
    bool Step(int64_t networkTime, float frameTime);

    void Start() override;
    void FixedUpdate() override;

private:
    bool _send = false;
    bool _sendHeight = false;
    int64_t _lastSendTime = 0;
    float _timeLastSending = 0;
    NetworkTransform _lastState;
    engine::Ref<PlayerRemote> _playerRemote;
};

class NetworkTransformReceiver : public engine::Component {
public:
    // Without playback the receiver applies each record at once.
    bool HasInterpolation() const { return _hasInterpolation; }
    void SetInterpolation(bool on) { _hasInterpolation = on; }
    NetworkTransformInterpolation& Interpolation() { return _interpolation; }

    void StartReceiving();
    void StopReceiving() { _interpolation.StopReceiving(); }
    bool Receiving() const { return _interpolation.Running(); }
    void Reset() { _interpolation.Reset(); }
    // The ms since the previous transform.
    int64_t ReceiveTransform(const NetworkTransform& record);
    void ReceiveAnimationKey(uint8_t key, int64_t timeStamp);
    void ReceiveAnimationState(uint8_t state, int64_t timeStamp);

    void Update() override;

private:
    CombatPlayer* Player();

    bool _hasInterpolation = true;
    NetworkTransformInterpolation _interpolation;
    engine::Ref<CombatPlayer> _player;
};
