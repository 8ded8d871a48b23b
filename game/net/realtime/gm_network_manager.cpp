// Sections: not-sent queue, life cycle, reports, connection, server side, save.

#include "game/net/realtime/gm_network_manager.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "engine/core/log.h"
#include "engine/core/statics.h"
#include "game/foundation/error_info.h"
#include "game/foundation/exception_analytic.h"
#include "game/net/auth.h"
#include "game/net/profile_changes.h"
#include "game/net/realtime/connection_manager.h"
#include "game/net/realtime/operations.h"
#include "game/net/server_config_manager.h"
#include "game/net/web_urls.h"

namespace {

using engine::realtime::ObjectArray;
using engine::realtime::Table;
using engine::realtime::Value;
using Torva::Network::Config::ServerConfigManager;
using Torva::Network::Config::ServerConf::ServerNetworkType;
using Torva::Network::Netlink::GMListener;

constexpr uint8_t Key(GameLogicClientParameterCode code) {
    return static_cast<uint8_t>(code);
}

// [SECTION] Not-sent queue

// One per process, kept over game restarts; the account and region it was
// filled for, so reports never reach another player's or region's server.
struct NotSentQueue {
    // The queue starts empty, and SendChange calls Own before it adds a report, so taking over for
    // the first account drops nothing.
    uint32_t userId = 0;
    std::string region;
    std::deque<Table> reports;

    // Drops what another account or region queued.
    void Own() {
        // Must run before each push and each resend. It keeps the rule that all reports in the
        // queue belong to the one account and region stored beside them.
        const uint32_t user = Auth::UserID();
        std::string current = WebUrls::CurrentRegion();
        if (user == userId && current == region)
            return;
        if (!reports.empty())
            engine::Log::Error(
                "[GMNetworkManager] {0} queued reports of another account or region dropped",
                reports.size());
        reports.clear();
        userId = user;
        region = std::move(current);
    }
};

NotSentQueue& Queue() {
    // Resetting assigns a fresh NotSentQueue, so the reports and the account and region they
    // belong to go together.
    static NotSentQueue queue;
    static engine::StaticReset reset("GMNetworkManager._notSentRequestsQueue",
                                     [] { queue = NotSentQueue{}; });
    return queue;
}

std::string KindOf(const Table& report) {
    const uint8_t* kind = report.GetIf<uint8_t>(Key(GameLogicClientParameterCode::ChangeType));
    // Only for log lines: a report whose kind is missing or not a byte shows as "?".
    return kind ? GameLogicChangeTypeName(*kind) : std::string("?");
}

// The hub's error code of a server error kind; nothing for other kinds.
std::optional<ErrorInfo::CODE> ErrorCodeOf(GameLogicErrorType type) {
    struct Row {
        GameLogicErrorType type;
        ErrorInfo::CODE code;
    };
    // The type comes from a byte cast without a check, so values outside the enum can arrive. A
    // byte 40 matches no row and gives nothing, which OnError logs and drops.
    static constexpr Row kRows[] = {
        {GameLogicErrorType::AuthError, ErrorInfo::CODE::GM_AUTH},
        {GameLogicErrorType::DataReadError, ErrorInfo::CODE::GM_DATAREAD},
        {GameLogicErrorType::DataBrokenError, ErrorInfo::CODE::GM_DATABROKEN},
        {GameLogicErrorType::SaveError, ErrorInfo::CODE::GM_SAVE},
        {GameLogicErrorType::MultijoinError, ErrorInfo::CODE::GM_MULTIJOIN},
    };
    for (const Row& row : kRows)
        if (row.type == type)
            return row.code;
    return std::nullopt;
}

// The list can be null or empty, and callers have to check for both before indexing or taking a
// remainder by its size.
const GMNetworkManager::ServerList* GameLogicServers() {
    return ServerConfigManager::Instance()->GetServers(ServerNetworkType::GameLogic);
}

}  // namespace

size_t GMNetworkManager::NotSentCount() {
    return Queue().reports.size();
}

// Copies the queue out, oldest first, and leaves it as it is. A report that lacks a key leaves
// that field of QueuedChange at its default.
std::vector<GMNetworkManager::QueuedChange> GMNetworkManager::NotSentChanges() {
    std::vector<QueuedChange> changes;
    for (const Table& report : Queue().reports) {
        QueuedChange change;
        if (const uint8_t* kind =
                report.GetIf<uint8_t>(Key(GameLogicClientParameterCode::ChangeType)))
            change.kind = *kind;
        if (const Value* data = report.Find(Key(GameLogicClientParameterCode::Data)))
            change.data = *data;
        changes.push_back(std::move(change));
    }
    return changes;
}

engine::Event<const Table&>& GMNetworkManager::OnServerStatsReceived() {
    static engine::Event<const Table&> event;
    static engine::StaticReset reset("GMNetworkManager.OnServerStatsReceived",
                                     [] { event.Clear(); });
    return event;
}

// [SECTION] Life cycle

void GMNetworkManager::Init() {
    // A second listener would replace the one that holds the connection and the subscribed
    // handlers, so a repeated call keeps the first.
    if (_listener) {
        engine::Log::Error("[GMNetworkManager] Init. Listener is not null!");
        return;
    }
    _listener = std::make_unique<GMListener>(engine::realtime::TransportKind::Udp);
}

void GMNetworkManager::Subscribe() {
    if (!_listener) {
        engine::Log::Error("[GMNetworkManager] Subcribe. Listener is null!");
        return;
    }
    // Attaching twice would handle every event twice.
    _listenerSubscriptions.Clear();
    // All five handlers go into one holder, so a single Clear detaches them together.
    _listenerSubscriptions +=
        _listener->OnConnectedEvent.Subscribe(engine::Bind(this, &GMNetworkManager::OnConnected));
    _listenerSubscriptions += _listener->OnDisconnectedEvent.Subscribe(
        engine::Bind(this, &GMNetworkManager::OnDisconnect));
    _listenerSubscriptions +=
        _listener->OnError.Subscribe(engine::Bind(this, &GMNetworkManager::OnError));
    _listenerSubscriptions +=
        _listener->OnSave.Subscribe(engine::Bind(this, &GMNetworkManager::OnSave));
    _listenerSubscriptions +=
        _listener->OnServerStats.Subscribe(engine::Bind(this, &GMNetworkManager::OnServerStats));
}

void GMNetworkManager::Unsibscribe() {
    if (!_listener) {
        engine::Log::Error("[GMNetworkManager] Unsubcribe. Listener is null!");
        return;
    }
    _listenerSubscriptions.Clear();
}

void GMNetworkManager::Restart() {
    // Only attaches the handlers that Dispose took off; opening the connection is a separate call
    // to Connect.
    Subscribe();
}

void GMNetworkManager::Dispose() {
    // The handlers come off before the disconnect. Otherwise the end of the connection would reach
    // OnDisconnect, which would schedule a new reconnect.
    Unsibscribe();
    // A reconnect still waiting would connect again after the restart.
    StopTask(_reconnectTask);
    _reconnectTask = {};
    Disconnect();
}

void GMNetworkManager::Disconnect() {
    engine::Log::Info("[GMNetworkManager] Disconnect");
    if (_listener)
        _listener->Disconnect();
}

bool GMNetworkManager::Connected() const {
    return _listener && _listener->IsConnected();
}

void GMNetworkManager::Connect() {
    const ServerList* servers = GameLogicServers();
    // Checked before the remainder below, which would divide by zero on an empty list.
    // ReconnectAfter catches this exception; other callers must expect it.
    if (!servers || servers->empty())
        throw std::runtime_error("[GMNetworkManager] Connect GM list is empty");
    // Unsigned, so a user id from 2^31 up still keeps to one listed server.
    const size_t index = servers->size() == 1 ? 0 : Auth::UserID() % servers->size();
    // User 7 with three servers gives 7 % 3 = 1, the second entry. The same user starts on the
    // same server as long as the list keeps its size and order.
    Connect((*servers)[index]);
}

void GMNetworkManager::Connect(ServerPtr server) {
    if (!_listener || !server)
        return;
    Table connectData{
        {ZarvoParameterKeys::AuthID, static_cast<int32_t>(Auth::UserID())},
        {ZarvoParameterKeys::AuthKey, Value::Secret(Auth::Key())},
    };
    // The port has to match the transport in use. Without a peer the UDP port is taken, which fits
    // the UDP listener made by Init.
    const bool tcp =
        _listener->Peer && _listener->Peer->UsedTransport() == engine::realtime::TransportKind::Tcp;
    const std::string address = Torva::Network::Netlink::HostAddress(
        server->Host(), std::to_string(tcp ? server->TcpPort : server->UdpPort));
    // The current server changes only when the listener accepts the attempt. After a refusal the
    // previous one stays, and OnDisconnect goes on choosing from there.
    if (_listener->Connect(address, APP_ID, Value(std::move(connectData)))) {
        _currentServerInfo = std::move(server);
        // The name is read from the member because server has just been moved from.
        engine::Log::Info("[GMNetworkManager] Connect to {0}", _currentServerInfo->Name());
    } else {
        engine::Log::Error("[GMNetworkManager] Connect to {0} refused", server->Name());
    }
}

void GMNetworkManager::FixedUpdate() {
    if (_listener)
        _listener->Service();
}

// [SECTION] Reports

bool GMNetworkManager::SendRequest(GameLogicEventCode code, std::optional<Table> data) {
    // This false, like a refusal by the peer below, is what makes SendChange queue the report.
    if (!_listener || !_listener->Peer)
        return false;
    using Torva::Network::Netlink::Operations::ParameterKey;
    Table parameters;
    // Without data the key is left out altogether, which differs from sending it with an empty
    // value.
    if (data)
        parameters.Set(ParameterKey::Data, std::move(*data));
    // The operation is RaiseEvent (253) for every code; the event code itself travels as a
    // parameter.
    parameters.Set(ParameterKey::Code, static_cast<uint8_t>(code));
    return _listener->Peer->SendOperation(static_cast<uint8_t>(GameLogicOperationCode::RaiseEvent),
                                          parameters, true, 0);
}

void GMNetworkManager::SendChange(const Table& report) {
    if (SendRequest(GameLogicEventCode::Change, report)) {
        engine::Log::Info("[GMNetworkManager] SendChange {0}", KindOf(report));
        return;
    }
    engine::Log::Error("[GMNetworkManager] SendChange {0} not sent; queued", KindOf(report));
    NotSentQueue& queue = Queue();
    // Has to come before the push: run afterwards, it could clear the new report along with those
    // of the earlier account.
    queue.Own();
    queue.reports.push_back(report);
}

void GMNetworkManager::SendChange(GameLogicChangeType kind) {
    // The report still carries the Data key, holding an empty Value.
    SendChange(kind, Value());
}

void GMNetworkManager::SendChange(GameLogicChangeType kind, Value data) {
    // The layout that KindOf and NotSentChanges read back: a Booster change becomes {51: 17, 213:
    // data}. The kind must be stored as a byte, since both look it up as uint8_t.
    SendChange(Table{{Key(GameLogicClientParameterCode::ChangeType), static_cast<uint8_t>(kind)},
                     {Key(GameLogicClientParameterCode::Data), std::move(data)}});
}

bool GMNetworkManager::SendSetClanRequest(const std::string& signature) {
    if (!_listener || !_listener->Peer)
        return false;
    // Set-clan is an operation of its own (100), not a raised event. A refusal goes back to the
    // caller and nothing is queued.
    return _listener->Peer->SendOperation(
        static_cast<uint8_t>(Torva::Network::Netlink::GM::OperationCode::SetClan),
        Table{{Key(GameLogicClientParameterCode::Signature), signature}}, true, 0);
}

// [SECTION] Connection

void GMNetworkManager::OnConnected() {
    // A connection that came up ends the run of failures, so the next loss tries the same server
    // first.
    _disconnectCounter = 0;
    _totalDisconnectCounter = 0;
    if (Connected()) {
        NotSentQueue& queue = Queue();
        queue.Own();
        // Only what is queued now; a report refused again waits for the next connect.
        for (size_t n = queue.reports.size(); n > 0 && !queue.reports.empty(); --n) {
            // Taken off the front before sending, because SendChange puts a refused report at the
            // back. With A, B and C queued and only B refused, three passes send A, requeue B and
            // send C, which leaves B. If all are refused, the queue ends in its old order.
            Table report = std::move(queue.reports.front());
            queue.reports.pop_front();
            SendChange(report);
        }
    }
    OnChangeConnectionState();
}

void GMNetworkManager::OnDisconnect(ZarvoEventCode reason) {
    engine::Log::Error("[GMNetworkManager] OnDisconnect reason: {0}", ZarvoEventCodeName(reason));
    ++_disconnectCounter;
    ++_totalDisconnectCounter;
    // The first loss goes back to the current server; only from the second in a row is another one
    // chosen. With no accepted attempt so far this is null, and ReconnectAfter then picks from the
    // list.
    ServerPtr next = _currentServerInfo;
    if (_disconnectCounter > 1) {
        const ServerList* servers = GameLogicServers();
        const size_t count = servers ? servers->size() : 0;
        // Three rounds through the list are allowed. With two servers the limit is 6, so the
        // seventh loss in a row reports the failure.
        if (count > 0 && _totalDisconnectCounter > 3 * static_cast<int64_t>(count)) {
            ExceptionAnalytic::Instance()->AddException(
                "[GMNetworkManager] All GM servers not avail totalDisconnectCounter: " +
                std::to_string(_totalDisconnectCounter));
            // Reaching the limit does not end the attempts: a server is still chosen below and the
            // reconnect is still scheduled. Counting starts again, so the next loss is a first
            // one.
            _disconnectCounter = 0;
            _totalDisconnectCounter = 0;
            ConnectionManager::AddError(ErrorInfo::CODE::GM_InitNoConnectionToGL);
            OnConnectionFailed();
        }
        if (count > 0) {
            // Servers are compared by value, not by pointer, so the current one is still found
            // when the list holds another object for it.
            auto it = std::find_if(servers->begin(), servers->end(), [&](const ServerPtr& s) {
                return _currentServerInfo && *s == *_currentServerInfo;
            });
            // Steps through the list and wraps round. With A, B and C, a loss on B leads to C; a
            // loss on C, or on a server no longer listed, leads to A.
            next = it == servers->end() || std::next(it) == servers->end() ? servers->front()
                                                                           : *std::next(it);
        }
    }
    // Keeps at most one reconnect waiting; a second loss during the wait replaces the first
    // attempt and starts the wait anew.
    StopTask(_reconnectTask);
    _reconnectTask = StartTask(ReconnectAfter(std::move(next)));
    OnChangeConnectionState();
}

engine::Task GMNetworkManager::ReconnectAfter(ServerPtr server) {
    // The server is a by-value parameter, so the coroutine holds its own pointer during the wait,
    // whatever happens to the list or to the current server.
    co_await engine::Seconds(CONNECT_TIMEOUT);
    if (server) {
        Connect(std::move(server));
        co_return;
    }
    // Connect without a server throws when the list is empty. Caught here, that becomes a log line
    // and does not escape from the task.
    try {
        Connect();
    } catch (const std::exception& e) {
        engine::Log::Error(e.what());
    }
}

// [SECTION] Server side

void GMNetworkManager::OnError(GameLogicErrorType type, const std::string& message) {
    (void)message;  // the code alone decides what the player sees
    if (auto code = ErrorCodeOf(type))
        ConnectionManager::AddError(*code);
    else
        engine::Log::Error("[GMNetworkManager] OnError of unknown type {0} dropped",
                           static_cast<int>(type));
}

void GMNetworkManager::OnServerStats(const Table& data) {
    // The first call fetches the shared static event, the second raises it.
    OnServerStatsReceived()(data);
}

// [SECTION] Save

bool GMNetworkManager::IsNewSave(const Table& data) {
    // A save without an id, or with one that is not an int64, cannot be recognised again and
    // counts as new each time.
    const int64_t* id = data.GetIf<int64_t>(SAVE_ID_KEY);
    if (!id)
        return true;
    // A save holds gains that are added to the profile, so applying a repeated one would credit
    // the battle twice.
    if (std::find(_appliedSaves.begin(), _appliedSaves.end(), *id) != _appliedSaves.end())
        return false;
    // The id is stored before the save is applied. Beyond REMEMBERED_SAVES the oldest is
    // forgotten, which bounds both the memory and the search.
    _appliedSaves.push_back(*id);
    if (_appliedSaves.size() > REMEMBERED_SAVES)
        _appliedSaves.pop_front();
    return true;
}

void GMNetworkManager::OnSave(const Table& data) {
    if (!IsNewSave(data)) {
        // Dereferencing is sound here because IsNewSave returns false only after it has found the
        // id.
        engine::Log::Error("[GMNetworkManager] repeated save {0} ignored",
                           *data.GetIf<int64_t>(SAVE_ID_KEY));
        return;
    }
    // Result and error are looked up independently, so one message can bring gains and an error
    // together. The refresh is requested after the gains have been handed out.
    if (const Table* save = data.GetIf<Table>(Key(GameLogicClientParameterCode::SaveResult))) {
        _ProcessSave(*save);
        ProfileChanges::OnRefreshLiteRequested()();
    }
    if (const uint8_t* type = data.GetIf<uint8_t>(Key(GameLogicClientParameterCode::ErrorType))) {
        const std::string* text =
            data.GetIf<std::string>(Key(GameLogicClientParameterCode::ErrorMessage));
        // Goes through the handler of the server's error event, so a failed save shows the player
        // the same codes.
        OnError(static_cast<GameLogicErrorType>(*type), text ? *text : std::string());
    }
    engine::Log::Info("[GMNetworkManager] COMBAT PLAYER SAVE COMPLETED: {0}!", data.ToString());
}

namespace {

// True for an empty table as well, so empty totals and ratings are still passed on.
bool AllKeys(const Table& table, engine::realtime::KeyType type) {
    return std::all_of(table.begin(), table.end(), [type](const engine::realtime::TableEntry& e) {
        return e.key.Type() == type;
    });
}

// A table of 16-bit id to 16-bit count, exactly.
bool IsGrenadeTable(const Table& table) {
    // Both the keys and the values must be 16-bit, because the loop in _ProcessSave reads them as
    // such without a further check. One 32-bit count rejects the whole table.
    return AllKeys(table, engine::realtime::KeyType::Int16) &&
           std::all_of(table.begin(), table.end(),
                       [](const engine::realtime::TableEntry& e) { return e.value.Is<int16_t>(); });
}

void ApplyMainStat(const Table& main) {
    using K = ZarvoUserSaveKeys;
    // Gains, in whatever numeric type they arrive; one that does not fit, or
    // is below zero (a battle takes nothing), is skipped.
    auto gain = [&main](uint8_t key, auto type) -> std::optional<decltype(type)> {
        // The second argument serves only for its type, which sets the range: a level gain of
        // 40000 exceeds the int16_t maximum of 32767 and is skipped, while the same number fits as
        // experience.
        const Value* v = main.Find(key);
        auto n = v ? v->TryNumber<decltype(type)>() : std::nullopt;
        // Zero is not refused, so a gain of 0 still raises its event.
        if (n && *n < 0) {
            engine::Log::Warning(
                "[GMNetworkManager] save MainStat {0}: a negative gain {1} "
                "is refused",
                key, *n);
            return std::nullopt;
        }
        return n;
    };
    if (auto n = gain(K::MainStat_Lvl, int16_t{}))
        ProfileChanges::OnLevelAdded()(*n);
    if (auto n = gain(K::MainStat_Exp, int32_t{}))
        ProfileChanges::OnExpAdded()(*n);
    if (auto n = gain(K::MainStat_Vcur, int32_t{}))
        ProfileChanges::OnMoneyAdded()(*n);
    // These three are only written to the log; no profile event is raised for them.
    for (uint8_t key : {K::MainStat_Rcur, K::MainStat_PVPcur, K::MainStat_Room}) {
        if (const Value* v = main.Find(key))
            engine::Log::Info("[GMNetworkManager] save MainStat {0}: {1}", key, v->ToString());
    }
}

}  // namespace

bool GMNetworkManager::_ProcessSave(const Table& save) {
    using K = ZarvoUserSaveKeys;
    // Each part stands alone: one that is missing or of another type is passed over, and the rest
    // is still applied.
    if (const Table* main = save.GetIf<Table>(K::MainStat))
        ApplyMainStat(*main);
    if (const ObjectArray* weapons = save.GetIf<ObjectArray>(K::StatWeaponObjList))
        ProfileChanges::OnWeaponStatsAdded()(*weapons);
    // Totals are keyed by text and the rating below by byte; a single key of another type drops
    // that whole part.
    if (const Table* total = save.GetIf<Table>(K::StatPlayerTotal);
        total && AllKeys(*total, engine::realtime::KeyType::String))
        ProfileChanges::OnPlayerStatsAdded()(*total);
    if (const ObjectArray* modes = save.GetIf<ObjectArray>(K::StatGameModeObjList))
        ProfileChanges::OnGameModeStatsAdded()(*modes);
    if (const ObjectArray* maps = save.GetIf<ObjectArray>(K::StatMapObjList2Save))
        ProfileChanges::OnMapStatsAdded()(*maps);
    if (const Table* rating = save.GetIf<Table>(K::uStatRating);
        rating && AllKeys(*rating, engine::realtime::KeyType::Byte))
        ProfileChanges::OnRatingAdded()(*rating);
    // Clan experience is logged only and changes nothing in the profile.
    if (const Table* clan = save.GetIf<Table>(K::uClan)) {
        if (const Value* exp = clan->Find(K::uClan_Exp))
            engine::Log::Info("[GMNetworkManager] save uClan_Exp: {0}", exp->ToString());
    }
    if (const Table* achievements = save.GetIf<Table>(K::Achievement))
        ProfileChanges::OnAchievementsUpdated()(*achievements);
    if (save.Contains(K::Inventory))
        engine::Log::Info("[GMNetworkManager] save Inventory: {0}",
                          save.At(K::Inventory).ToString());
    if (const Table* grenades = save.GetIf<Table>(K::UsedGrenades);
        grenades && IsGrenadeTable(*grenades)) {
        // One event per entry: {12: 3} raises OnGrenadeUsed(12, 3), the id first and then the
        // count.
        for (const auto& entry : *grenades)
            ProfileChanges::OnGrenadeUsed()(entry.key.AsInt16(), entry.value.As<int16_t>());
    }
    return true;
}
