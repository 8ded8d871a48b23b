#pragma once
// The battle event hub of one battle scene: sends the player's battle
// events through the battle-session listener, and takes the listener's
// incoming events once the scene starts. TimeManager, on the same object,
// is the battle clock: the server's time sampled once a frame.

#include <cstdint>
#include <optional>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/realtime/value.h"
#include "game/battle/network_transform.h"
#include "game/net/realtime/zarvo_codes.h"

namespace Torva::Network::Netlink {
class BattleListener;
}

class Shot;

class BattleNetworkManager : public engine::Component {
public:
    static constexpr int64_t PING_SEND_PERIOD = 20'000'000;  // ticks, 2 s
    static constexpr int64_t LAG_SEND_PERIOD = 50'000'000;   // ticks, 5 s
    static constexpr float POS_ADD = 0.0001f;
    // The HUD states in which transforms leave: Play and Zombie_Boss_Infection.
    static constexpr int32_t HUD_PLAY = 5;
    static constexpr int32_t HUD_ZOMBIE_BOSS_INFECTION = 10;

    static BattleNetworkManager* Instance();

    BattleNetworkManager();
    ~BattleNetworkManager() override;

    // [SECTION] Outgoing events; each does nothing without a listener.
    void SendGameStateRequest();
    void SendSpawnRequest(int32_t team);
    // A shot record; every 11th also carries the local soldier's position.
    // Null is refused with a log.
    void SendShot(const Shot* shot);
    void SendSpecialShot();
    void SendLaunchGrenade();
    void SendReload(uint8_t weaponType);
    void SendChange(int32_t slot, uint8_t weaponType);
    void SendPickWeaponRequest(int32_t dropID);
    void SendTaunt(int32_t tauntIndex, int32_t tauntID);
    void SendAnimationState(uint8_t state);
    void SendAnimationKey(uint8_t key);
    void SendKickVote(const engine::realtime::Table& vote);
    // A chat line the player wrote.
    void SendChat(const engine::realtime::Table& line);
    // Only in the Play states; with the lag value every 5 s (when measured)
    // or else the average ping every 2 s; reliable by NetworkDev::TCP_TPS.
    // False when nothing was sent.
    bool SendTransform(const NetworkTransform& record, bool sendHeight);
    // The player's transform: pitch from `bend`, the yaw of the transform,
    // the alternating nudge of z, the frame's network time.
    const NetworkTransform& SendTransform(const engine::Transform& transform, float bend,
                                          bool sendHeight);

    // Prepares the local player's spawn: the team choice by mode.
    void InitSpawn();

    // [SECTION] Times, ms; 0 without a listener.
    int64_t getServerTimestamp() const;
    int64_t getLocalTimestamp() const;
    int32_t getAveragePing() const;

    // The incoming battle events, after the hub's own handling.
    engine::Event<ZarvoEventCode, int32_t, const engine::realtime::Table&> OnIncomingEvent;

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void OnDestroy() override;

private:
    void OnBattleEvent(ZarvoEventCode code, int32_t actor, const engine::realtime::Table& data);
    void OnJoinRoom(const engine::realtime::Table& joinData);
    void OnGetGameState(const engine::realtime::Table& gameState);
    void ProcessNotificationEvent(const engine::realtime::Table& data);
    bool Send(ZarvoEventCode code, const engine::realtime::Table* data, bool reliable = true);

    Torva::Network::Netlink::BattleListener* _battleListener = nullptr;
    engine::Subscription _eventSub;
    int64_t _lastTCPTransformSend;
    int64_t _lastPingSend;
    int64_t _lastLagSend;
    int32_t _shotPPlayerCounter = 0;
    float _lastPosAdd = POS_ADD;
    engine::realtime::Table _sendTable;
    NetworkTransform _sent;
};

// The battle clock. NetworkTime is the server time of this frame with a hub
// on the clock's object, else the local clock in ms.
class TimeManager : public engine::Component {
public:
    static TimeManager* Instance();
    int64_t NetworkTime();
    int32_t AveragePing();
    int64_t TimeShift() const { return _timeShift; }
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    BattleNetworkManager* Hub();
    int64_t _timeShift = 0;
    int64_t _serverTime = 0;
    engine::Ref<BattleNetworkManager> _networkManager;
};
