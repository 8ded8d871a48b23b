// [SECTION] instance and life cycle
// [SECTION] outgoing events
// [SECTION] incoming events
// [SECTION] battle clock

#include "game/battle/battle_network_manager.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/core/statics.h"
#include "engine/core/transform.h"
#include "engine/maps/map_data.h"
#include "engine/physics/physics.h"
#include "engine/realtime/codec.h"
#include "game/battle/battle_server_connection_controller.h"
#include "game/battle/datameter.h"
#include "game/battle/lagometer.h"
#include "game/battle/player_manager.h"
#include "game/battle/shot.h"
#include "game/foundation/exception_analytic.h"
#include "game/foundation/service_hooks.h"
#include "game/matchmaking/my_room_setting.h"
#include "game/matchmaking/network_dev.h"
#include "game/net/realtime/connection_manager.h"
#include "game/net/realtime/gm_network_manager.h"
#include "game/profile/local_user.h"
#include "game/shop/inventory_chests.h"

namespace rt = engine::realtime;
using Torva::Network::Netlink::BattleListener;

namespace {

// The pointer lives in a function-local static, built on first use, and comes back by reference so
// that Awake, OnDestroy and the destructor write to the same slot that Instance reads. The reset
// entry is registered in the same call, so a slot that was ever used also has its way back to
// null.
BattleNetworkManager*& Current() {
    static BattleNetworkManager* current = nullptr;
    static const engine::StaticReset reset{"BattleNetworkManager.Instance",
                                           [] { current = nullptr; }};
    return current;
}

TimeManager*& CurrentClock() {
    static TimeManager* current = nullptr;
    static const engine::StaticReset reset{"TimeManager.Instance", [] { current = nullptr; }};
    return current;
}

// Development: the share of incoming moves dropped to simulate loss.
bool CheckLag() {
    // A value of 0 ends the test before a random number is drawn. Otherwise the value works as a
    // percentage: with LagValue 30, a draw of 12 drops the move and a draw of 30 keeps it.
    return NetworkDev::LagValue != 0 && engine::Random::Range(0, 100) < NetworkDev::LagValue;
}

// Event tables are keyed by bytes. The cast gives a key one type both when it is written and when
// it is looked up, and a number above 255 would wrap, so keys must stay within a byte.
constexpr uint8_t K(int key) {
    return static_cast<uint8_t>(key);
}

// The codes the battle's handlers take; the join and the game state are the
// hub's own.
bool Handled(ZarvoEventCode code) {
    // OnBattleEvent asks this before its own switch. A code missing here is logged and dropped,
    // and reaches neither the roster nor the OnIncomingEvent subscribers, so a new event needs its
    // number in this list as well as a handler.
    switch (static_cast<int>(code)) {
        case 58:
        case 60:
        case 61:
        case 62:
        case 63:
        case 67:
        case 70:
        case 73:
        case 74:
        case 76:
        case 77:
        case 80:
        case 84:
        case 85:
        case 87:
        case 88:
        case 89:
        case 90:
        case 91:
        case 92:
        case 93:
        case 94:
        case 95:
        case 96:
        case 97:
        case 98:
        case 99:
        case 100:
        case 105:
        case 106:
        case 107:
        case 155:
        case 156:
            return true;
        default:
            return false;
    }
}

}  // namespace

// [SECTION] instance and life cycle

BattleNetworkManager* BattleNetworkManager::Instance() {
    return Current();
}

BattleNetworkManager::BattleNetworkManager() {
    // The three timers start at the moment of construction, not at 0. The first lag value
    // therefore waits its full 5 seconds and the first ping its 2, instead of both being due on
    // the first move.
    const int64_t now = engine::Time::localNowTicks();
    _lastTCPTransformSend = now;
    _lastPingSend = now;
    _lastLagSend = now;
}

BattleNetworkManager::~BattleNetworkManager() {
    // The comparison protects a successor. If a newer hub has already taken the slot in its Awake,
    // the end of the older one must not clear it.
    if (Current() == this)
        Current() = nullptr;
}

void BattleNetworkManager::Awake() {
    Current() = this;
}

// Checks the connection, then starts a chain that the server's answers carry on: the room settings
// lead to OnJoinRoom, which asks for the game state, and OnGetGameState then prepares the spawn.
void BattleNetworkManager::Start() {
    BattleServerConnectionController* battle = BattleServerConnectionController::Instance();
    // The pointer is borrowed. The hub never deletes it and only lets go of it in OnDestroy.
    _battleListener = battle ? battle->BattleListener() : nullptr;
    if (!_battleListener || !_battleListener->Peer) {
        engine::Log::Error("KXM-395 ERROR. [BattleNetworkManager] Start(): Peer is null!");
    } else if (!_battleListener->IsConnected()) {
        engine::Log::Error("KXM-395 ERROR. [BattleNetworkManager] Start(): Peer is not connected!");
    } else {
        // The handler is attached before the request goes out, so the answer cannot arrive while
        // nobody listens.
        _eventSub = _battleListener->OnEventActionEvent.Subscribe(
            engine::Bind(this, &BattleNetworkManager::OnBattleEvent));
        _battleListener->Request(ZarvoParameterKeys::JoinRoomSettings);
        return;
    }
    // A battle without a connection would wait for ever: tell the player and
    // leave through the unload scene, unless the player has left already.
    if (battle && battle->IsUserNowInBattle()) {
        ConnectionManager::AddError(ErrorInfo::CODE::SERVER_DISCONNECTED);
        battle->LeaveRoom();
    }
}

void BattleNetworkManager::FixedUpdate() {
    if (!Datameter::enabled)
        return;
    KXPlayerManager* roster = PlayerManager::Instance();
    Datameter::Report(roster ? static_cast<int32_t>(roster->Players().size()) : 0,
                      engine::Time::localNowTicks());
}

void BattleNetworkManager::OnDestroy() {
    // InitSpawn turns the log off for the length of the battle. Without this line the scenes after
    // it would stay silent too.
    engine::Log::SetEnabled(true);
    // Lets go of the handler bound to this component, so that a later event from the listener,
    // which outlives the scene's hub, is not delivered to a destroyed object.
    _eventSub = {};
    _battleListener = nullptr;
    if (Current() == this)
        Current() = nullptr;
}

// [SECTION] outgoing events

bool BattleNetworkManager::Send(ZarvoEventCode code, const rt::Table* data, bool reliable) {
    // The outgoing events all pass through here. Without a listener the second operand is not
    // evaluated and the result is false, so the callers need no check of their own before sending.
    return _battleListener && _battleListener->OpRaiseEvent(code, data, reliable);
}

void BattleNetworkManager::SendGameStateRequest() {
    Send(ZarvoEventCode::GameStateRequest, nullptr);
}

void BattleNetworkManager::SendSpawnRequest(int32_t team) {
    engine::Log::Info("[BattleNetworkManager] Send Spawn Request");
    // The team is narrowed to 16 bits before it goes into the table, so values must fit an
    // int16_t.
    const rt::Table t{{K(239), static_cast<int16_t>(team)}};
    Send(ZarvoEventCode::SpawnRequest, &t);
}

void BattleNetworkManager::SendShot(const Shot* shot) {
    if (!shot) {
        engine::Log::Error("[BattleNetowkManager] Shot is null!");
        return;
    }
    rt::Table t = shot->ToHashtable();
    // The counter starts at 0 and ten shots raise it to 10. The eleventh finds 10, carries the
    // position and sets it back to 0. A null shot returned earlier and does not count.
    if (_shotPPlayerCounter == 10) {
        KXPlayerManager* roster = PlayerManager::Instance();
        CombatPlayer* local = roster ? roster->LocalPlayer() : nullptr;
        if (local && local->transform())
            t.Set(ZarvoTransformKeys::PPosition,
                  NetworkTransform::Vector3ToHashtable(local->transform()->position()));
        // The reset happens even when there was no local soldier to take a position from, so the
        // next position is then due eleven shots later, not on the very next one.
        _shotPPlayerCounter = 0;
    } else {
        ++_shotPPlayerCounter;
    }
    Send(ZarvoEventCode::Shot, &t);
}

void BattleNetworkManager::SendSpecialShot() {
    const rt::Table t;
    Send(ZarvoEventCode::SpecialShot, &t);
}

void BattleNetworkManager::SendLaunchGrenade() {
    const rt::Table t;
    Send(ZarvoEventCode::LaunchGrenade, &t);
}

void BattleNetworkManager::SendReload(uint8_t weaponType) {
    const rt::Table t{{K(89), weaponType}};
    Send(ZarvoEventCode::ReloadWeapon, &t);
}

void BattleNetworkManager::SendChange(int32_t slot, uint8_t weaponType) {
    // Key 89 holds the weapon type, the same key that SendReload uses; the slot goes beside it
    // under 78.
    const rt::Table t{{K(78), slot}, {K(89), weaponType}};
    Send(ZarvoEventCode::ChangeWeapon, &t);
}

void BattleNetworkManager::SendPickWeaponRequest(int32_t dropID) {
    const rt::Table t{{K(55), dropID}};
    Send(ZarvoEventCode::PlayerPickWeapon, &t);
}

void BattleNetworkManager::SendTaunt(int32_t tauntIndex, int32_t tauntID) {
    // Taunts, animation states and animation keys share one event code and differ only in their
    // keys: 45 with 55 here, 60 for a state and 59 for a key. The last two also carry the network
    // time under 58. A change to one of these sets must keep them distinguishable.
    const rt::Table t{{K(45), tauntIndex}, {K(55), tauntID}};
    Send(ZarvoEventCode::AnimationEvent, &t);
}

void BattleNetworkManager::SendAnimationState(uint8_t state) {
    TimeManager* clock = TimeManager::Instance();
    // Without a battle clock the time goes out as 0. The explicit int64_t keeps both branches, and
    // so the value in the table, at one type.
    const rt::Table t{{K(60), state}, {K(58), clock ? clock->NetworkTime() : int64_t{0}}};
    Send(ZarvoEventCode::AnimationEvent, &t);
}

void BattleNetworkManager::SendAnimationKey(uint8_t key) {
    TimeManager* clock = TimeManager::Instance();
    const rt::Table t{{K(59), key}, {K(58), clock ? clock->NetworkTime() : int64_t{0}}};
    Send(ZarvoEventCode::AnimationEvent, &t);
}

void BattleNetworkManager::SendKickVote(const rt::Table& vote) {
    Send(ZarvoEventCode::Kick, &vote);
}

void BattleNetworkManager::SendChat(const rt::Table& line) {
    Send(ZarvoEventCode::Chat, &line);
}

bool BattleNetworkManager::SendTransform(const NetworkTransform& record, bool sendHeight) {
    if (!_battleListener)
        return false;
    // The hook may be unset, and it may also answer with no state. Both cases end as an empty
    // optional, which counts as not playing, and nothing is sent.
    const std::optional<int32_t> hud =
        ServiceHooks::battleHudState ? ServiceHooks::battleHudState() : std::nullopt;
    if (!hud || (*hud != HUD_PLAY && *hud != HUD_ZOMBIE_BOSS_INFECTION))
        return false;
    // One table reused for every send.
    _sendTable.Clear();
    // The clear just above matters for the optional keys: a 53 or 81 set for an earlier move would
    // otherwise travel again with this one.
    record.WriteTo(_sendTable, sendHeight);
    const int64_t now = engine::Time::localNowTicks();
    // One move carries the lag or the ping, not both. When both are due the lag goes first, and
    // the ping, whose timer is untouched, follows with the next move. A negative lag value means
    // there is nothing to report and leaves the turn to the ping.
    if (now - _lastLagSend > LAG_SEND_PERIOD && Lagometer::LagValue() >= 0) {
        // The cap makes the value fit its byte: 300 goes out as 255, where a bare cast would give
        // 44. The test for a value of at least 0 keeps negative numbers from wrapping to large
        // ones.
        _sendTable.Set(K(53), static_cast<uint8_t>(std::min(Lagometer::LagValue(), 255)));
        _lastLagSend = now;
    } else if (now - _lastPingSend > PING_SEND_PERIOD) {
        TimeManager* clock = TimeManager::Instance();
        _sendTable.Set(K(81), static_cast<int16_t>(clock ? clock->AveragePing() : 0));
        _lastPingSend = now;
    }
    bool reliable = false;
    // With TCP_TPS at 0 no move is reliable, and when it equals TPS every move is. Otherwise it
    // acts as a period in milliseconds, at 10,000 ticks each: 500 makes 5,000,000 ticks, so a
    // reliable move goes out once more than half a second has passed since the last one.
    if (NetworkDev::TCP_TPS != 0 &&
        (NetworkDev::TCP_TPS == NetworkDev::TPS ||
         now - _lastTCPTransformSend > int64_t{NetworkDev::TCP_TPS} * 10'000)) {
        reliable = true;
        _lastTCPTransformSend = now;
        engine::Log::Info("TCP");
    }
    return Send(ZarvoEventCode::Move, &_sendTable, reliable);
}

// Builds the record in _sent and passes it to the other overload. The caller gets a reference to
// _sent even when that overload sent nothing, and the next call overwrites what it refers to, so a
// caller that keeps the record must copy it.
const NetworkTransform& BattleNetworkManager::SendTransform(const engine::Transform& transform,
                                                            float bend, bool sendHeight) {
    const float yaw = transform.localEulerAngles().y;
    _sent = NetworkTransform::FromTransform(transform,
                                            engine::QuaternionFromEuler(glm::vec3(bend, yaw, 0)));
    // _lastPosAdd starts at POS_ADD, so the first call leaves z alone and stores 0, the second
    // adds 0.0001 and stores it, and so on in turn. Successive records of a player who stands
    // still therefore carry slightly different positions.
    if (_lastPosAdd > 0) {
        _lastPosAdd = 0;
    } else {
        _lastPosAdd = POS_ADD;
        _sent.position.z += POS_ADD;
    }
    TimeManager* clock = TimeManager::Instance();
    _sent.timeStamp = clock ? clock->NetworkTime() : 0;
    // A flag bearer in the air tells the ground below him, where the flag
    // falls should he die there: the weapons' down scan from 2 units above
    // him, past the soldiers' own layers.
    if (sendHeight) {
        using namespace engine::maps::layer;
        // The three layer bits are set first and then inverted, which leaves the other layers in
        // the mask. Were the soldier's own layers kept, the ray from above his head would hit him
        // instead of the ground.
        constexpr int32_t kGround = ~((1 << kLocalPlayer) | (1 << kCharacter) | (1 << kHitBox));
        engine::RaycastHit hit;
        const bool found =
            engine::Physics::Raycast(transform.position() + glm::vec3(0, 2, 0), {0, -1, 0}, &hit,
                                     engine::Physics::kInfinity, kGround);
        // For this record speed.z no longer holds a speed but the height of the ground, or 0 when
        // the ray hits nothing. It must be written before the send below, which takes sendHeight
        // along to WriteTo.
        _sent.speed.z = found ? hit.point.y : 0.0f;
    }
    SendTransform(_sent, sendHeight);
    return _sent;
}

int64_t BattleNetworkManager::getServerTimestamp() const {
    return _battleListener ? _battleListener->GetServerTimestamp() : 0;
}

int64_t BattleNetworkManager::getLocalTimestamp() const {
    return _battleListener ? _battleListener->GetLocalTimestamp() : 0;
}

int32_t BattleNetworkManager::getAveragePing() const {
    return _battleListener ? _battleListener->Ping() : 0;
}

// [SECTION] incoming events

void BattleNetworkManager::OnBattleEvent(ZarvoEventCode code, int32_t actor,
                                         const rt::Table& data) {
    // The count comes before the filter, so codes that turn out to be unhandled still add to the
    // measured traffic.
    if (code != ZarvoEventCode::Move && Datameter::enabled)
        Datameter::NetworkSizeCounter += static_cast<float>(rt::EncodedSize(rt::Value(data)));
    if (!Handled(code)) {
        engine::Log::Info("[BattleNetworkManager] Unhandled Zarvo Event code: {0} data: {1}",
                          static_cast<int>(code), data.ToString());
        return;
    }
    switch (code) {
        case ZarvoEventCode::JoinRoomSettings:
            OnJoinRoom(data);
            break;
        case ZarvoEventCode::GameStateRequest:
            OnGetGameState(data);
            break;
        case ZarvoEventCode::NotificationEvent:
            ProcessNotificationEvent(data);
            break;
        case ZarvoEventCode::Move:
            // A dropped move leaves the whole method, not just the switch, so neither the roster
            // nor the subscribers see it, just as if it had been lost on the way.
            if (CheckLag())
                return;
            [[fallthrough]];
        default:
            if (KXPlayerManager* roster = PlayerManager::Instance())
                roster->OnBattleEvent(code, actor, data);
            break;
    }
    // Raised after the switch, so subscribers find a roster that has already taken in the same
    // event. It is also raised when OnJoinRoom or OnGetGameState gave up early; a subscriber
    // cannot take the event as proof that they succeeded.
    OnIncomingEvent(code, actor, data);
}

void BattleNetworkManager::OnJoinRoom(const rt::Table& joinData) {
    // The settings are a nested table under key 100. A missing entry and one of another type both
    // give null and end the join here, before the game state is requested.
    const rt::Table* settings = joinData.GetIf<rt::Table>(K(100));
    if (!settings) {
        engine::Log::Error(
            "KXM-395 ERROR. [BattleNetworkManager] OnJoinRoom(): joinData contains no Room "
            "Settings!");
        return;
    }
    try {
        // Reading the settings also applies the room's network switches.
        MyRoomSetting room(*settings);
    } catch (const std::exception& e) {
        engine::Log::Error(
            "KXM-395 ERROR. [BattleNetworkManager] OnJoinRoom(): Room Settings Data is invalid! "
            "Exception={0}",
            e.what());
        return;
    }
    if (KXPlayerManager* roster = PlayerManager::Instance()) {
        // An exception from the roster's Init is caught here so that it does not run on into the
        // listener that delivers the event. The join then stops without asking for the game state.
        try {
            roster->Init(joinData);
        } catch (const std::exception& e) {
            engine::Log::Error("KXM-395 ERROR. [BattleNetworkManager] OnJoinRoom(): {0}", e.what());
            return;
        }
    }
    // Asked for last, because the answer is handed to the roster's SetGameState, which should find
    // Init done.
    SendGameStateRequest();
}

void BattleNetworkManager::OnGetGameState(const rt::Table& gameState) {
    KXPlayerManager* roster = PlayerManager::Instance();
    if (!roster) {
        ExceptionAnalytic::Instance()->AddException(
            "KXM-1110 [BattleNetworkManager.OnGetGameState(Hashtable)] PlayerManager.Instance is "
            "null");
        return;
    }
    try {
        roster->SetGameState(gameState);
    } catch (const std::exception& e) {
        engine::Log::Error("[BattleNetworkManager] OnGetGameState: {0}", e.what());
        return;
    }
    // Checked only after SetGameState has run, because both the pause test below and InitSpawn
    // read these settings.
    if (!roster->RoomSettings()) {
        ExceptionAnalytic::Instance()->AddException(
            "KXM-1110 [BattleNetworkManager.OnGetGameState(Hashtable)] "
            "PlayerManager.Instance.RoomSettings is null");
        return;
    }
    // In a paused game InitSpawn is left out as a whole, so the team choice is not offered and the
    // log is not silenced at this point.
    if (!roster->RoomSettings()->GamePause)
        InitSpawn();
    // The battle UI starts the first-entry sequence on this event (its
    // OnIncomingEvent); the game-logic server hears whether a chest won now
    // would find a free slot.
    if (GMNetworkManager* gm = ConnectionManager::GMNetworkManager())
        gm->SendChange(GameLogicChangeType::ChestEmptySlots,
                       rt::Value(InventoryChests::GetFirstEmptySlotForChest() != -1));
}

void BattleNetworkManager::InitSpawn() {
    // This line has to stand before the log is switched off below.
    engine::Log::Info("Init Spawn!");
    // Quiet inside the battle; on again when its scene goes or the game
    // restarts (a fresh start of the process included).
    static const engine::StaticReset loud{"BattleNetworkManager.log",
                                          [] { engine::Log::SetEnabled(true); }};
    engine::Log::SetEnabled(false);
    KXPlayerManager* roster = PlayerManager::Instance();
    if (!roster || !roster->RoomSettings())
        return;
    const MapMode::MODE mode = roster->RoomSettings()->GameMode();
    CombatPlayer* local = roster->LocalPlayer();
    const auto hud = KXPlayerManager::HudSlot();
    // Both sides must agree: the soldier is marked as a guest and the user's permission says so
    // too. With only one of them true, the player gets the team choice that belongs to the mode.
    const bool guestOnly = local && local->IsGuest() && LocalUser::GetPermission().Guest();
    // Zombie battles and guests lose the team panel without a team being set here. The modes in
    // the next branch lose it as well but join team 0 at once, while any other mode shows the
    // panel and waits for the player's pick.
    if (mode == MapMode::MODE::ZOMBIE || guestOnly) {
        if (hud)
            hud(HudCall::HideSelectTeam);
        engine::Log::Error("Option Manager Team!");
    } else if (mode == MapMode::MODE::NONE || mode == MapMode::MODE::DEATHMATCH ||
               mode == MapMode::MODE::TOWER_DEFENSE) {
        if (hud)
            hud(HudCall::HideSelectTeam);
        if (local)
            local->SetTeam(0);
    } else if (hud) {
        hud(HudCall::ShowSelectTeam);
    }
    // Rewards noted earlier are dropped, so the list starts empty for the play that begins now.
    roster->AllReceivedRewards().clear();
}

void BattleNetworkManager::ProcessNotificationEvent(const rt::Table& data) {
    // The type must be stored as a byte under key 65. A missing or differently typed entry is
    // ignored, and so is a byte other than 98 or 99.
    const uint8_t* type = data.GetIf<uint8_t>(K(65));
    if (!type)
        return;
    if (*type == 98)
        ConnectionManager::AddError(ErrorInfo::CODE::SERVER_HIGH_PING);
    else if (*type == 99)
        ConnectionManager::AddError(ErrorInfo::CODE::SERVER_AFK);
}

// [SECTION] battle clock

TimeManager* TimeManager::Instance() {
    return CurrentClock();
}

void TimeManager::Awake() {
    CurrentClock() = this;
}

void TimeManager::OnDestroy() {
    if (CurrentClock() == this)
        CurrentClock() = nullptr;
}

// Looks the hub up on first need and keeps it. The clock is added to its object before the hub is,
// so a lookup in Awake could come too early; while none is found, each call tries again.
BattleNetworkManager* TimeManager::Hub() {
    if (!_networkManager)
        if (BattleNetworkManager* hub = gameObject()->GetComponent<BattleNetworkManager>())
            _networkManager = hub;
    return _networkManager.Get();
}

// Samples the server's time once, so events sent within a frame share one time stamp. The shift is
// local minus server time: with 5,000 local and 4,800 on the server it is 200.
void TimeManager::Update() {
    if (BattleNetworkManager* hub = Hub()) {
        _serverTime = hub->getServerTimestamp();
        _timeShift = hub->getLocalTimestamp() - _serverTime;
    }
}

int64_t TimeManager::NetworkTime() {
    BattleNetworkManager* hub = Hub();
    // Without a hub the local ticks are divided by 10,000 to give milliseconds, the unit of the
    // server's time.
    if (!hub)
        return engine::Time::localNowTicks() / 10'000;
    // A stored 0 means that no time has been sampled yet, as when something asks before the first
    // Update. The hub is then read directly so that the caller does not get a needless 0.
    if (_serverTime == 0)
        _serverTime = hub->getServerTimestamp();
    return _serverTime;
}

int32_t TimeManager::AveragePing() {
    BattleNetworkManager* hub = Hub();
    return hub ? hub->getAveragePing() : 0;
}
