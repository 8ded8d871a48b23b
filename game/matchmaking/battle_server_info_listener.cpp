/*
 * Probes one battle server for its rooms, load and ping. Start resets the run and connects with
 * the user's credentials; Update must then be called regularly, since it serves the connection and
 * watches the timeout. The Connect status joins the lobby, the room list event stores the rooms
 * and asks for the actor count, and the actor count event updates the server's info and calls the
 * success handler. A one-time probe disconnects itself at that point, while an infinite one stays
 * connected and takes further events. Failures go to the error handler.
 */
#include "game/matchmaking/battle_server_info_listener.h"

#include <limits>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "game/foundation/composite_format.h"
#include "game/matchmaking/master_server_monitor.h"
#include "game/net/auth.h"
#include "game/net/realtime/connection_manager.h"
#include "game/net/realtime/gm_network_manager.h"

namespace {

using engine::realtime::StatusCode;
using engine::realtime::Table;
using engine::realtime::Value;
using State = BattleServerInfoListener::BattlePingState;

constexpr uint8_t kOpJoin = 255;
constexpr uint8_t kOpRaiseEvent = 253;
constexpr uint8_t kKeyLobby = 255;
constexpr uint8_t kKeyActorProperties = 249;
constexpr uint8_t kKeyData = 245;
constexpr uint8_t kKeyCode = 244;

constexpr uint8_t Key(ZarvoParameterKeys key) {
    return static_cast<uint8_t>(key);
}
constexpr uint8_t Code(ZarvoEventCode code) {
    return static_cast<uint8_t>(code);
}

// Missing keys, values that are not numbers and numbers that fail the conversion all read as 0, so
// a table with gaps still gives a complete update.
int32_t Int(const Table& t, ZarvoParameterKeys key) {
    const Value* v = t.Find(Key(key));
    if (!v || !v->IsNumber())
        return 0;
    return v->TryNumber<int32_t>().value_or(0);
}

std::string GameLogicHost() {
    GMNetworkManager* gm = ConnectionManager::GMNetworkManager();
    return gm && gm->CurrentServerInfo() ? gm->CurrentServerInfo()->HostV4() : std::string();
}

const char* StateName(State s) {
    switch (s) {
        case State::None:
            return "None";
        case State::Connecting:
            return "Connecting";
        case State::Connected:
            return "Connected";
        case State::Ready:
            return "Ready";
        case State::Disconected:
            return "Disconected";
    }
    return "?";
}

}  // namespace

BattleServerInfoListener::BattleServerInfoListener(ServerPtr server,
                                                   engine::realtime::TransportKind transport,
                                                   engine::realtime::PeerSettings settings)
    : Listener(transport, std::move(settings)), _serverConfig(std::move(server)) {}

const Torva::Network::Config::ServerConf::ServerAdditionalInfo&
BattleServerInfoListener::ServerInfo() const {
    return _serverConfig->AdditionalInfo();
}

bool BattleServerInfoListener::IsActive() const {
    const auto& info = ServerInfo();
    // The strict comparison makes a server with no room between its limits inactive even after it
    // has answered, for example one with both at 0.
    return _isActive && info.CapacityMin < info.CapacityMax;
}

int32_t BattleServerInfoListener::Ping() const {
    return Peer ? Peer->RoundTripTime() : 0;
}

// [SECTION] Measurement

bool BattleServerInfoListener::Start(bool infiniteUpdate, SuccessHandler onSuccess,
                                     ErrorHandler onError) {
    _isInfiniteUpdate = infiniteUpdate;
    _onSuccessHandler = std::move(onSuccess);
    _onErrorHandler = std::move(onError);
    // The last result is withdrawn before the checks, so a Start that returns false still leaves
    // the probe inactive and not refreshed.
    _isActive = false;
    _isRefreshed = false;
    _state = State::Connecting;
    if (!_serverConfig)
        return false;
    const bool tcp = Peer && Peer->UsedTransport() == engine::realtime::TransportKind::Tcp;
    const std::string address = Torva::Network::Netlink::HostAddress(
        _serverConfig->Host(),
        std::to_string(tcp ? _serverConfig->TcpPort : _serverConfig->UdpPort));
    Table connectData{
        {Key(ZarvoParameterKeys::AuthID), static_cast<int32_t>(Auth::UserID())},
        {Key(ZarvoParameterKeys::AuthKey), Value::Secret(Auth::Key())},
    };
    if (!Connect(address, APP_NAME, Value(std::move(connectData))))
        return false;
    _endReported = false;
    // Measured in unscaled time, so slowing or stopping game time does not stretch the wait.
    _disconnectAt = engine::Time::unscaledTime() + WAIT_FOR_CONNECTION_SEC;
    return true;
}

void BattleServerInfoListener::Update() {
    // Served before the timeout is judged, so a state change made during this call counts.
    Service();
    if (_state != State::Connecting || engine::Time::unscaledTime() < _disconnectAt)
        return;
    engine::Log::Error("[BattleServerInfoListener.ProcessCustomTimeout()] Host={0}",
                       _serverConfig->Host());
    // Reported by the Disconnect status that follows.
    _disconnectAt = std::numeric_limits<double>::infinity();
    // The deadline is infinite by now, so later Updates return at the test above instead of
    // disconnecting again while the state is still Connecting.
    Disconnect();
}

void BattleServerInfoListener::Disconnect() {
    if (Peer)
        Listener::Disconnect();
}

void BattleServerInfoListener::Dispose() {
    // The handlers go first, so a status raised by the disconnect reaches nobody. The state None
    // set at the end makes OnStatusChanged ignore disconnects that come in later.
    _onSuccessHandler = {};
    _onErrorHandler = {};
    Disconnect();
    _isActive = false;
    _isRefreshed = false;
    _isInfiniteUpdate = false;
    _state = State::None;
}

bool BattleServerInfoListener::JoinLobby() {
    // The session key went with the connect data; actor properties are
    // the room's to share.
    Table actor{
        {Key(ZarvoParameterKeys::AuthID), static_cast<int32_t>(Auth::UserID())},
        {Key(ZarvoParameterKeys::Team), int16_t{-1}},
        {uint8_t{31}, GameLogicHost()},
    };
    Table parameters{{kKeyLobby, LOBBY_NAME}, {kKeyActorProperties, std::move(actor)}};
    return Peer && Peer->SendOperation(kOpJoin, parameters, true, 0);
}

void BattleServerInfoListener::Report(int16_t code) {
    if (_endReported || !_onErrorHandler)
        return;
    // Both flags are written before the handler runs: if it restarts the probe, Start clears them,
    // and writing them afterwards would mark the new run as ended.
    _endReported = true;
    _isRefreshed = true;
    // The handler may dispose or restart this probe.
    ErrorHandler handler = _onErrorHandler;
    handler(code, *this);
}

void BattleServerInfoListener::OnStatusChanged(int32_t statusCode) {
    switch (statusCode) {
        case StatusCode::SecurityExceptionOnConnect:
        case StatusCode::ExceptionOnConnect:
        case StatusCode::Exception:
            engine::Log::Error("[BattleServerInfoListener.ProcessServerConnectionError()] Host={0}",
                               _serverConfig->Host());
            // A connection failure is reported once: the state becomes Disconected here, and a
            // Disconnect status after it gets as far as Report, where _endReported stops it.
            if (_state != State::Ready) {
                _state = State::Disconected;
                Report(Code(ZarvoEventCode::ServerConnectionError));
            }
            break;
        case StatusCode::Connect:
            _state = State::Connected;
            JoinLobby();
            break;
        case StatusCode::Disconnect:
        case StatusCode::DisconnectByServer:
        case StatusCode::DisconnectByServerUserLimit:
        case StatusCode::DisconnectByServerLogic:
        case StatusCode::TimeoutDisconnect:
            // Ready means the probe has its answer and closed the connection itself; None means it
            // was disposed. Neither is a failure.
            if (_state == State::Ready || _state == State::None)
                break;
            _state = State::Disconected;
            Report(Code(ZarvoEventCode::Disconnected));
            break;
        default:
            break;
    }
}

void BattleServerInfoListener::OnOperationResponse(
    const engine::realtime::OperationResponse& response) {
    const auto code = static_cast<BattleReturnCode>(response.returnCode);
    if (code == BattleReturnCode::Error || code == BattleReturnCode::InvalidAuth) {
        if (_onErrorHandler) {
            _isRefreshed = true;
            ErrorHandler handler = _onErrorHandler;
            handler(response.returnCode, *this);
        }
    }
}

// Given "A" with two strings, "B" with null and the number 7 as keys, the result has two rows: A
// with its strings and B with nullopt. The key 7 is dropped, as rooms are named by strings.
RoomListManager::RoomRows BattleServerInfoListener::ParseRoomList(const Table& parameters) {
    RoomListManager::RoomRows rows;
    const Table* data = parameters.GetIf<Table>(kKeyData);
    if (!data)
        return rows;
    rows.reserve(data->Size());
    for (const auto& entry : *data) {
        if (entry.key.Type() != engine::realtime::KeyType::String)
            continue;
        const auto* row = entry.value.If<engine::realtime::StringArray>();
        rows.emplace_back(entry.key.AsString(),
                          row ? std::optional<std::vector<std::string>>(*row) : std::nullopt);
    }
    return rows;
}

void BattleServerInfoListener::OnEvent(const engine::realtime::EventData& event) {
    switch (event.code) {
        case Code(ZarvoEventCode::RoomList):
            _rooms = RoomListManager::ParseRooms(_serverConfig, ParseRoomList(event.parameters));
            // The count is asked for only after the rooms are stored, so that _rooms is filled by
            // the time the success handler runs.
            if (Peer)
                Peer->SendOperation(
                    kOpRaiseEvent,
                    Table{{kKeyData, Value()}, {kKeyCode, Code(ZarvoEventCode::ServerActorCount)}},
                    true, 0);
            break;
        case Code(ZarvoEventCode::ServerActorCount): {
            const Table* data = event.parameters.GetIf<Table>(kKeyData);
            if (!data) {
                if (_onErrorHandler) {
                    _isRefreshed = true;
                    ErrorHandler handler = _onErrorHandler;
                    handler(Code(ZarvoEventCode::ServerActorCount), *this);
                }
                break;
            }
            ReadActorCount(*data);
            _isActive = true;
            _isRefreshed = true;
            if (!_isInfiniteUpdate) {
                // Ready has to be set before the disconnect; otherwise the status it causes would
                // be reported as an error.
                _state = State::Ready;
                Disconnect();
            }
            if (_onSuccessHandler) {
                // Called last and through a copy, since the handler may dispose or restart the
                // probe, and Dispose clears the member while the copy is still running.
                SuccessHandler handler = _onSuccessHandler;
                handler(*this);
            }
            break;
        }
        case Code(ZarvoEventCode::RoomListUpdate):
            // Updates go to the shared room manager; _rooms keeps the list from the last RoomList
            // event.
            RoomListManager::Instance()->UpdateRoomInfo(_serverConfig,
                                                        ParseRoomList(event.parameters));
            break;
        default:
            break;
    }
}

void BattleServerInfoListener::ReadActorCount(const Table& data) {
    const int32_t actors = Int(data, ZarvoParameterKeys::ServerActorCount);
    // One less than the server's count, but not below 0: 12 actors give 11 players, 1 or 0 give 0.
    const int32_t players = actors > 0 ? actors - 1 : 0;
    _serverConfig->AdditionalInfo().Update(
        players, Int(data, ZarvoParameterKeys::ServerActorCountMax),
        Int(data, ZarvoParameterKeys::Lag), Ping(), Int(data, ZarvoParameterKeys::Ping),
        Int(data, ZarvoParameterKeys::ServerMemory), Int(data, ZarvoParameterKeys::ServerCPU));
}

void BattleServerInfoListener::ProcessServerStateFromMaster(const Table& state) {
    const auto read = MasterServerMonitor::ReadState(state);
    if (!read) {
        engine::Log::Warning("[BattleServerInfoListener] master state without players or lag: {0}",
                             _serverConfig->Host());
        return;
    }
    auto& info = _serverConfig->AdditionalInfo();
    // No capacity is read from the master's state, so the known maximum is passed back in; the
    // peer count is taken as it is, without the subtraction done for actors.
    info.Update(read->peerCount, info.CapacityMax, read->lag, Ping(), read->ping, read->memory,
                read->cpuUsage);
}

std::string BattleServerInfoListener::ToString() const {
    return game::FormatComposite(
        "[BattleServerInfoListener] ServerConfig={0}, IsActive={1}, IsRefreshed={2}, State={3}, "
        "RoomsCount={4}",
        _serverConfig ? _serverConfig->ToString() : std::string("null"),
        IsActive() ? "True" : "False", _isRefreshed ? "True" : "False", StateName(_state),
        RoomsCount());
}
