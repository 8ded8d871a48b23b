// Sections: hub, queries, master list, probes, choice, servers, life cycle.

#include "game/matchmaking/battle_servers_manager.h"

#include <algorithm>
#include <climits>
#include <sstream>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/singleton.h"
#include "engine/core/statics.h"
#include "game/foundation/configuration.h"
#include "game/foundation/exception_analytic.h"
#include "game/matchmaking/battle_connection.h"
#include "game/matchmaking/master_server_monitor.h"
#include "game/matchmaking/master_server_network_controller.h"
#include "game/matchmaking/response_room.h"
#include "game/matchmaking/room_list_manager.h"
#include "game/net/realtime/connection_manager.h"
#include "game/net/realtime/gm_network_manager.h"

namespace {

using engine::realtime::Table;
using Torva::Network::Config::ServerConfigManager;
using Torva::Network::Config::ServerConf::ServerConfig;
using Torva::Network::Config::ServerConf::ServerNetworkType;
using Slot = ConnectionManager::ClientSlot;

// One shared slot held in a function-local static, created on first use. It is returned by
// reference so that SetServerForTest assigns through it and ServerForTest exposes the same
// pointer. The reset hook empties it, so a test server does not outlive a reset of the statics.
BattleServersManager::ServerPtr& TestServer() {
    static BattleServersManager::ServerPtr server;
    static engine::StaticReset reset("BattleServersManager.ServerForTest", [] { server.reset(); });
    return server;
}

// "host:udp port", or the bare host.
bool NamesServer(const ServerConfig& s, std::string_view text) {
    // With host "alpha" and UDP port 5055 this matches "alpha:5055". The port has to take part
    // because several battle servers may share one host.
    if (text == s.Host() + ":" + std::to_string(s.UdpPort))
        return true;
    // A v6 address contains colons itself, so it is bracketed to keep the port apart.
    if (!s.HostV6.empty() && text == "[" + s.HostV6 + "]:" + std::to_string(s.UdpPort))
        return true;
    // A bare host matches every server on that host; callers that stop at the first hit then get
    // the earliest one in list order.
    return s.IsEqualsHost(text) || text == s.Host();
}

// Splits on any run of whitespace, so "Battle 7 EU" gives three words with "7" at index 1, and a
// blank text gives an empty vector. Callers must check the size before they index.
std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// Null or unconnected both count as down; FixedUpdate does no work at all in that case.
bool GameLogicUp() {
    GMNetworkManager* gm = ConnectionManager::GMNetworkManager();
    return gm && gm->Connected();
}

}  // namespace

// [SECTION] Hub

void BattleServersManager::RegisterWithHub() {
    ConnectionManager::RegisterClient(Slot::BattleServersManager, [](engine::GameObject& object) {
        return object.AddComponent<BattleServersManager>();
    });
}

// Looks the hub up without creating it. The cast also gives null when the slot is empty or holds a
// client of another type.
BattleServersManager* BattleServersManager::Instance() {
    auto* hub = engine::PersistentComponentIfExists<ConnectionManager>();
    return hub ? dynamic_cast<BattleServersManager*>(
                     ConnectionManager::Client(Slot::BattleServersManager))
               : nullptr;
}

// [SECTION] Queries

void BattleServersManager::QueryBattleServers(bool infiniteUpdate) {
    // Only None and Ready take a query. An endless refresh never moves to Ready by itself, so it
    // refuses new queries until FinishInfiniteUpdate has run or its attempts are used up.
    if (__state == State::Querying || __state == State::RefreshWithMasterSystem ||
        __state == State::RefreshWithReserveSystem) {
        engine::Log::Error("[BattleServersManager.QueryBattleServers()] Querying is active...");
        return;
    }
    // The probes are rebuilt first, and the flag, the attempt count and the state are set before
    // any refresh begins: StartProbe hands the flag to each probe, and a pass can end inside the
    // refresh call below and change the state.
    Init();
    _isInfiniteUpdate = infiniteUpdate;
    _failedAttempsCount = REFRESH_ATTEMPS_COUNT;
    RoomListManager::Instance()->Clear();
    __state = State::Querying;
    if (MasterServerNetworkController::IsSessionConnected() && Configuration::EnableMasterRL())
        RefreshServersMaster();
    else
        RefreshServersReserve();
}

// Rebuilds the probes from the current server list. When there is no list, the old probes and the
// update list stay as they are, and only the bookkeeping of the last pass is cleared.
void BattleServersManager::Init() {
    for (auto& probe : _battleServerInfoListeners)
        if (probe->State() != BattleServerInfoListener::BattlePingState::Disconected)
            ResetProbe(*probe);
    _pending.clear();
    _waitingToStart.clear();
    const auto servers = GetAllBattleServers();
    if (!servers)
        return;
    std::lock_guard lock(_battleServerInfoListenersLock);
    // A new pass may start from a probe's own event: the old probes live on
    // until the next step, so none is freed while it delivers.
    for (auto& probe : _battleServerInfoListeners)
        _retiredProbes.push_back(std::move(probe));
    _battleServerInfoListeners.clear();
    // Tells a FixedUpdate that is walking its snapshot that the probes in it have been replaced.
    ++_probesGeneration;
    for (const ServerPtr& server : *servers)
        _battleServerInfoListeners.push_back(std::make_unique<BattleServerInfoListener>(
            server, engine::realtime::TransportKind::Udp));
    // These are plain pointers into the owning list, so both must be rebuilt together; otherwise
    // the update list would point at probes freed on the next step.
    _bServersListForUpdate.clear();
    for (auto& probe : _battleServerInfoListeners)
        _bServersListForUpdate.push_back(probe.get());
}

void BattleServersManager::FinishInfiniteUpdate() {
    if (!_isInfiniteUpdate)
        return;
    // The flag goes first: with it cleared and the state at Ready, FixedUpdate stops servicing the
    // probes that are disposed here.
    _isInfiniteUpdate = false;
    __state = State::Ready;
    Dispose();
}

// [SECTION] Master list

void BattleServersManager::RefreshServersMaster() {
    // Starts the 3 s wait for the master; FixedUpdate falls back to the reserve refresh when it
    // runs out.
    _lastRefreshServers = engine::Time::time();
    _listeningToMaster = true;
    MasterServerMonitor* monitor = MasterServerMonitor::Instance();
    // Set before the request, so that the handler is in place whenever the list arrives.
    monitor->OnServerList = [this](const Table& list) { OnMasterServerList(list); };
    monitor->ListUpdate();
}

void BattleServersManager::StopMasterList() {
    if (!_listeningToMaster)
        return;
    // The flag guards the shared monitor: its handler is cleared only if this manager has set it
    // and not yet given it up.
    _listeningToMaster = false;
    if (MasterServerMonitor* monitor = MasterServerMonitor::Instance())
        monitor->OnServerList = nullptr;
}

void BattleServersManager::OnMasterServerList(const Table& list) {
    for (const auto& entry : list) {
        const std::string ip = entry.key.ToString();
        const std::string name =
            entry.key.Type() == engine::realtime::KeyType::String ? entry.key.AsString() : ip;
        const Table* state = entry.value.If<Table>();
        if (!state) {
            engine::Log::Error("[BattleServersManager.OnMasterServerList] Server data is null {0}",
                               name);
            // One bad or unknown entry is skipped, and the rest of the list still applies.
            continue;
        }
        auto it =
            std::find_if(_battleServerInfoListeners.begin(), _battleServerInfoListeners.end(),
                         [&](const auto& p) { return NamesServer(*p->ServerConfig(), name); });
        if (it == _battleServerInfoListeners.end()) {
            engine::Log::Error(
                "[BattleServersManager.OnMasterServerList] Server List doesn't contain server "
                "from master {0}",
                name);
            continue;
        }
        (*it)->ProcessServerStateFromMaster(*state);
    }
    StopMasterList();
    // An endless query may have been finished while the list was on its way. Its figures have been
    // taken over, but no probe is started.
    if (__state != State::Querying)
        return;
    // Can end the pass, and even all three attempts, before it returns, which is why the state is
    // checked again before it is overwritten.
    StartListeners();
    if (__state != State::Querying)
        return;  // the pass ended already
    if (_battleServerInfoListeners.empty())
        RefreshServersReserve();
    else
        __state = State::RefreshWithMasterSystem;
}

void BattleServersManager::RefreshServersReserve() {
    _lastRefreshServers = engine::Time::time();
    // Set before the probes start, because StartListeners may finish at once and leave Ready or
    // None, which must not be overwritten afterwards.
    __state = State::RefreshWithReserveSystem;
    StartListeners();
}

// [SECTION] Probes

void BattleServersManager::StartListeners() {
    // Probes still measuring keep their place in the pass; a probe whose
    // last connection is still closing starts once it has closed (a connect
    // before that would be refused); a probe that stays connected after its
    // measurement (endless refresh) keeps streaming.
    for (BattleServerInfoListener* probe : _bServersListForUpdate) {
        // Already counted in this pass. Starting it again would break off a measurement that is
        // still running.
        if (_pending.count(probe) || _waitingToStart.count(probe))
            continue;
        // The qualified call reads the peer's state; the probe's own State() hides it and reports
        // the measurement instead.
        switch (probe->Listener::State()) {
            case engine::realtime::PeerState::Disconnected:
                StartProbe(*probe);
                break;
            case engine::realtime::PeerState::Disconnecting:
                _waitingToStart.insert(probe);
                break;
            default:
                break;
        }
    }
    // Counts only what can still report. Of five idle probes with one refused, four are awaited.
    // If none is left, no report will come to end the pass, so it is ended here.
    _serversToRefresh = static_cast<int32_t>(_pending.size() + _waitingToStart.size());
    if (_serversToRefresh == 0)
        CheckRefreshingFinish();
}

// The handlers capture this manager, which owns the probes, both current and retired. Only a probe
// that really started enters _pending, so each entry stands for a report still to come.
bool BattleServersManager::StartProbe(BattleServerInfoListener& probe) {
    const bool started = probe.Start(
        _isInfiniteUpdate,
        [this](BattleServerInfoListener& p) { OnServerRefreshedSuccessfully(p); },
        [this](int16_t code, BattleServerInfoListener& p) { OnServerRefreshingError(code, p); });
    // A refused connect is no report: such a probe leaves the pass rather
    // than holding it open for ever.
    if (started)
        _pending.insert(&probe);
    return started;
}

void BattleServersManager::StartClosedProbes() {
    if (_waitingToStart.empty())
        return;
    // Collected first, because erasing from the set while walking it would invalidate the
    // iterator.
    std::vector<BattleServerInfoListener*> closed;
    for (BattleServerInfoListener* probe : _waitingToStart)
        if (probe->Listener::State() == engine::realtime::PeerState::Disconnected)
            closed.push_back(probe);
    if (closed.empty())
        return;
    for (BattleServerInfoListener* probe : closed) {
        _waitingToStart.erase(probe);
        StartProbe(*probe);
    }
    // Recounted because a start may have been refused. If that was the last open probe, the pass
    // ends here.
    _serversToRefresh = static_cast<int32_t>(_pending.size() + _waitingToStart.size());
    if (_serversToRefresh == 0)
        CheckRefreshingFinish();
}

void BattleServersManager::OnServerRefreshedSuccessfully(BattleServerInfoListener& probe) {
    // Erasing doubles as the test whether this pass still waits for the probe, so a repeated
    // report cannot count twice.
    if (!_pending.erase(&probe)) {
        // A streaming probe measured again: only its rooms matter now.
        if (probe.Rooms())
            RoomListManager::Instance()->Add(probe.ServerConfig(), *probe.Rooms());
        return;
    }
    _serversToRefresh = static_cast<int32_t>(_pending.size() + _waitingToStart.size());
    // The rooms go in before the finish check, so handlers of OnRefreshServers find them in the
    // room list.
    if (probe.Rooms())
        RoomListManager::Instance()->Add(probe.ServerConfig(), *probe.Rooms());
    CheckRefreshingFinish();
}

void BattleServersManager::OnServerRefreshingError(int16_t code, BattleServerInfoListener& probe) {
    engine::Log::Warning("[BattleServersManager] probe of {0} failed with {1}",
                         probe.ServerConfig()->Name(), code);
    // A refused lobby or an unreadable count leaves the peer up; the next
    // pass must be able to start it again.
    probe.Disconnect();
    // A probe that has already reported, such as a streaming one that loses its connection, does
    // not affect the count.
    if (!_pending.erase(&probe))
        return;
    _serversToRefresh = static_cast<int32_t>(_pending.size() + _waitingToStart.size());
    // This may begin the next pass at once. If the peer dropped above is still closing,
    // StartListeners parks it in _waitingToStart.
    CheckRefreshingFinish();
}

// Called after each report, but ends the pass only when no probe is open. Usable means measured
// with a free seat: four answers with two full servers give a count of 2, while four full servers
// give 0 and the pass fails.
void BattleServersManager::CheckRefreshingFinish() {
    int32_t count = 0;
    for (BattleServerInfoListener* probe : _bServersListForUpdate)
        if (probe->IsRefreshed() && probe->IsActive())
            ++count;
    if (_serversToRefresh == 0)
        Finish(count);
}

void BattleServersManager::Finish(int32_t count) {
    // Ready is set before the event, so a handler may query again from inside it. An endless
    // refresh keeps its refreshing state. When it runs without the master, FixedUpdate restarts it
    // every 3 s, and the event can be raised again each time.
    if (!_isInfiniteUpdate && count > 0)
        __state = State::Ready;
    OnRefreshServers(count > 0);
    if (count > 0)
        return;
    // Three attempts count 3, 2, 1, 0: two retries follow the first pass. With no server at all,
    // StartListeners and Finish call each other until the count reaches 0, so the event is raised
    // with false three times within one call.
    --_failedAttempsCount;
    if (_failedAttempsCount > 0) {
        _lastRefreshServers = engine::Time::time();
        StartListeners();
        return;
    }
    // Back to a state that takes queries: a connector waiting for a refresh
    // asks again, and the error is not queued again every 3 s.
    StopMasterList();
    __state = State::None;
    ConnectionManager::AddError(ErrorInfo::CODE::SERVER_CONNECTION_ERROR);
}

void BattleServersManager::ResetProbe(BattleServerInfoListener& probe) {
    probe.Dispose();
}

void BattleServersManager::FixedUpdate() {
    // The probes' own connect time-out runs in Update, so it is not checked either while the
    // game-logic connection is down.
    if (!GameLogicUp())
        return;
    if (__state != State::Querying && __state != State::RefreshWithMasterSystem &&
        __state != State::RefreshWithReserveSystem && !_isInfiniteUpdate)
        return;
    // Freed before the walk, so probes that an event retires during this step live until the next
    // one.
    _retiredProbes.clear();
    // The snapshot: a handler may rebuild the list while it is walked; the
    // rest of a replaced list is not stepped.
    const std::vector<BattleServerInfoListener*> probes = _bServersListForUpdate;
    const uint64_t generation = _probesGeneration;
    for (BattleServerInfoListener* probe : probes) {
        probe->Update();
        if (_probesGeneration != generation)
            break;
    }
    // Runs after the walk, so a peer that finished closing during this step is started in the same
    // step.
    StartClosedProbes();
    // A pass led by the master is not restarted by time. Otherwise, at normal time scale, a probe
    // that failed after 1 s starts again just past 3 s, while one still connecting stays pending
    // up to its own 5 s limit. These restarts do not use up an attempt.
    if ((__state == State::Querying || __state == State::RefreshWithReserveSystem) &&
        engine::Time::time() - _lastRefreshServers > REFRESH_SERVER_TIMEOUT_SEC) {
        if (__state == State::Querying)
            engine::Log::Error("[BattleServersManager] no master list within {0} s",
                               REFRESH_SERVER_TIMEOUT_SEC);
        StopMasterList();
        RefreshServersReserve();
    }
}

// [SECTION] Choice

BattleServersManager::ServerPtr BattleServersManager::GetBestServer() const {
    // The first round keeps to the configured limit, the second takes the lowest ping whatever it
    // is. With a limit of 150 and pings of 180 and 220, the first finds nothing and logs it, and
    // the second returns the server with 180.
    if (ServerPtr best = GetBestServer(Configuration::GAME_SRV_MAX_PING()))
        return best;
    return GetBestServer(INT32_MAX);
}

BattleServersManager::ServerPtr BattleServersManager::GetBestServer(int32_t maxPing) const {
    const BattleServerInfoListener* best = nullptr;
    for (const auto& probe : _battleServerInfoListeners) {
        if (!probe->IsActive() || !probe->IsRefreshed())
            continue;
        const int32_t ping = probe->ServerInfo().NetlinkPing;
        if (ping >= maxPing)
            continue;
        if (!best || ping < best->ServerInfo().NetlinkPing)
            best = probe.get();
    }
    if (!best) {
        engine::Log::Error("[BattleServersManager.GetBestServer(int)] bestServer is null");
        return nullptr;
    }
    return best->ServerConfig();
}

// A miss is recorded in analytics, so this suits only callers that expect a match. GetServerItem
// searches without a record and does not require the probe to be active.
BattleServersManager::ServerPtr BattleServersManager::GetServer(std::string_view host) const {
    for (const auto& probe : _battleServerInfoListeners)
        if (probe->IsActive() && NamesServer(*probe->ServerConfig(), host))
            return probe->ServerConfig();
    ExceptionAnalytic::Instance()->AddException(
        "[BattleServersManager.GetServer(string)] server is null. host={0}", host);
    return nullptr;
}

BattleServersManager::ServerPtr BattleServersManager::GetServer(const ResponseRoom& room) const {
    // Compared by value, and the probe's own record is returned, not the one the room carries.
    if (room.Server) {
        for (const auto& probe : _battleServerInfoListeners)
            if (probe->IsActive() && *probe->ServerConfig() == *room.Server)
                return probe->ServerConfig();
    }
    if (!room.ServerIP.empty())
        if (ServerPtr s = GetServer(room.ServerIP))
            return s;
    if (room.Host && !room.Host->empty())
        if (ServerPtr s = GetServer(*room.Host))
            return s;
    // The last resort goes by host alone and may return another active server on the same host.
    if (room.Server)
        return GetServer(room.Server->Host());
    return nullptr;
}

bool BattleServersManager::ConnectBestServer() {
    return Connect(GetBestServer());
}

bool BattleServersManager::Connect(const ServerPtr& serverConfig) {
    if (!serverConfig) {
        engine::Log::Error("[BattleServersManager.Connect(ServerConfig)] serverConfig is null!");
        return false;
    }
    // The latest request wins: a wait left from an earlier switch would otherwise connect to the
    // server chosen before.
    StopTask(_connectTask);
    _connectTask = {};
    if (BattleConnection::IsConnected()) {
        const ServerPtr current = BattleConnection::Server();
        if (current && *current == *serverConfig) {
            BattleConnection::JoinLobby();
            return true;
        }
        // A connect while the old connection is still up would be refused
        // without a word.
        BattleConnection::Disconnect();
        _connectTask = StartTask(ConnectWhenDisconnected(serverConfig));
        return true;
    }
    // True means that the request was passed on, not that the connection is up.
    BattleConnection::Connect(serverConfig);
    return true;
}

// The server is taken by value because the coroutine uses it after suspending, when the caller's
// pointer may be gone.
engine::Task BattleServersManager::ConnectWhenDisconnected(ServerPtr server) {
    co_await engine::Until(
        [] { return BattleConnection::ListenerState() == BattleConnection::State::Disconnected; });
    BattleConnection::Connect(server);
}

// [SECTION] Servers

std::optional<BattleServersManager::ServerList> BattleServersManager::GetAllBattleServers() {
    // A test server replaces the whole list, so a query then probes only that one. A change takes
    // effect when the next query rebuilds the probes.
    if (const ServerPtr& test = TestServer())
        return ServerList{test};
    const ServerList* servers =
        ServerConfigManager::Instance()->GetServers(ServerNetworkType::Battle);
    if (!servers)
        return std::nullopt;
    // Returns a copy, so the caller can walk it independently of the configuration's own list.
    return *servers;
}

const BattleServersManager::ServerPtr& BattleServersManager::ServerForTest() {
    return TestServer();
}

void BattleServersManager::SetServerForTest(ServerPtr server) {
    TestServer() = std::move(server);
}

// Matches any part of a host, and the first hit wins; an empty text matches the first server. The
// number is the second word of the name, "7" for "Battle 7", or else the position counted from 1,
// so "Battle" at index 2 gives "3".
std::string BattleServersManager::GetServerNumber(std::string_view host) const {
    for (size_t i = 0; i < _battleServerInfoListeners.size(); ++i) {
        const ServerConfig& s = *_battleServerInfoListeners[i]->ServerConfig();
        if (s.Host().find(host) == std::string::npos)
            continue;
        const auto words = Words(s.Name());
        return words.size() > 1 ? words[1] : std::to_string(i + 1);
    }
    return {};
}

// Uses the same partial match. 0 stands for no match and cannot be told from a capacity of 0.
int32_t BattleServersManager::GetServerMaxCCU(std::string_view host) const {
    for (const auto& probe : _battleServerInfoListeners)
        if (probe->ServerConfig()->Host().find(host) != std::string::npos)
            return probe->ServerInfo().CapacityMax;
    return 0;
}

// Reverses GetServerNumber only for numbers taken from a name; one that came from the list
// position is not found here.
std::string BattleServersManager::GetServerHost(std::string_view serverId) const {
    for (const auto& probe : _battleServerInfoListeners) {
        const auto words = Words(probe->ServerConfig()->Name());
        if (words.size() > 1 && words[1] == serverId)
            return probe->ServerConfig()->Host();
    }
    return {};
}

BattleServersManager::ServerPtr BattleServersManager::GetServerItem(std::string_view host) const {
    for (const auto& probe : _battleServerInfoListeners)
        if (probe->ServerConfig()->IsEqualsHost(host))
            return probe->ServerConfig();
    return nullptr;
}

// [SECTION] Life cycle

void BattleServersManager::Dispose() {
    for (auto& probe : _battleServerInfoListeners)
        ResetProbe(*probe);
    // Leftover entries would make StartListeners skip these probes as if they were still
    // measuring. The probes themselves stay in the list, so lookups by host or name still work.
    _pending.clear();
    _waitingToStart.clear();
}
