/*
 * Signs in to each configured region over HTTP, merges the servers the regions answer with into
 * one list, and opens a realtime connection to each master server found there. StartWalk sends the
 * sign-ins, and OnRegionParsed counts the answers down, successes and failures alike, until the
 * last one starts the monitors. From then on FixedUpdate pumps the connections and sends the
 * periodic list requests, while master events flow from the controllers into one shared report
 * reader whose log lines are forwarded to outside subscribers. The sessions, the server list and
 * the region counter are shared by the whole walk, so a new walk resets them before it sends
 * anything.
 */
#include "game/tools/global_stats_monitor.h"

// [SECTION] index
//   auth editor      the debugging sign-in of one region
//   peer listener    the lobby join with the region's session
//   controller       one master connection: connect, reconnect, requests
//   masters monitor  the controllers and the shared report reader
//   monitor          the region walk, the forwarding and the panel

#include <fmt/format.h>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/singleton.h"
#include "engine/device/device.h"
#include "engine/http/form.h"
#include "game/foundation/error_info.h"
#include "game/net/ajax.h"
#include "game/net/ajax_request.h"
#include "game/net/json_auth.h"
#include "game/net/realtime/zarvo_codes.h"
#include "game/net/web_urls.h"

namespace GlobalStats {

namespace rt = engine::realtime;
using Torva::Network::Config::BaseServersConfig;
using Torva::Network::Config::ServerConf::ServerNetworkType;

namespace {

// In ticks, so that a difference of two readings can be held against MONITOR_PERIOD directly.
int64_t Now() {
    return engine::Time::localNowTicks();
}

// The identity of a server in _serverConfigs, built with the UDP port. It is not the address to
// dial: Connect builds its own, as it may need the TCP port.
std::string AddressOf(const Torva::Network::Config::ServerConf::ServerConfig& server) {
    return Torva::Network::Netlink::HostAddress(server.Host(), std::to_string(server.UdpPort));
}

// Used for the log text in OnError. A code without a case of its own reads as
// SERVER_UNKNOWN_ERROR.
ErrorInfo::CODE ErrorOf(BattleReturnCode code) {
    switch (code) {
        case BattleReturnCode::PlayerIsKicked:
            return ErrorInfo::CODE::SERVER_PLAYER_KICKED;
        case BattleReturnCode::MapNotAllowed:
            return ErrorInfo::CODE::SERVER_MAP_NOT_ALLOWED;
        case BattleReturnCode::InvalidPassword:
            return ErrorInfo::CODE::SERVER_INVALID_PASSWORD;
        case BattleReturnCode::MaxPlayers:
            return ErrorInfo::CODE::ROOM_IS_FULL;
        default:
            return ErrorInfo::CODE::SERVER_UNKNOWN_ERROR;
    }
}

}  // namespace

// [SECTION] auth editor

AuthEditor::AuthEditor(std::string region, int32_t userID, std::string geo)
    : UserID(userID), Region(std::move(region)), GEO(std::move(geo)) {}

// BaseUrl and Credential must be set before this call. The query is appended straight to BaseUrl,
// so BaseUrl has to end where a parameter may begin. With UserID 7 and GEO "EU" the tail becomes
// "&debugging=true&debuggeo=EU&debugging_user_id=7". The result is handed out through
// OnInitialized before the call returns, which StartWalk relies on.
void AuthEditor::Initialize() {
    _url = fmt::format("{}&debugging=true&debuggeo={}&debugging_user_id={}",
                       BaseUrl + "page=auth&act=au&v=" + engine::Device::AppVersion(), GEO, UserID);
    if (!OnInitialized.Empty())
        OnInitialized(_url, GetDeviceInfo());
}

// Both fields are present even when no credential was set for the region; they then carry the
// default values of Credential.
AuthBase::DeviceInfo AuthEditor::GetDeviceInfo() {
    return {{std::string(REG_UID_KEY), Credential.reguid},
            {std::string(REG_TOKEN_KEY), Credential.regtoken}};
}

// Ends up in the log when a sign-in fails, so the credential is left out.
std::string AuthEditor::ToString() const {
    return fmt::format("[GlobalStatsAuthEditor] UserID={}, Region={}, GEO={}", UserID, Region, GEO);
}

// [SECTION] peer listener

MasterPeerListener::MasterPeerListener(int32_t userID, std::string key, rt::TransportKind transport)
    : Torva::Network::Netlink::MasterPeerListener(transport),
      _userID(userID),
      _key(std::move(key)) {}

// Joins with the same user id and key that the controller sends in its connect data; both come
// from one RegionSession.
void MasterPeerListener::OnConnectSuccess() {
    JoinLobby(
        rt::Table{{static_cast<uint8_t>(ZarvoParameterKeys::AuthID), _userID},
                  {static_cast<uint8_t>(ZarvoParameterKeys::AuthKey), rt::Value::Secret(_key)}});
}

// [SECTION] controller

MasterServerCtrl::MasterServerCtrl(engine::Component* owner, ServerPtr masterConfig,
                                   std::string region, RegionSession session)
    : _owner(owner),
      _masterConfig(std::move(masterConfig)),
      _region(std::move(region)),
      _session(std::move(session)),
      _peerListener(std::make_unique<MasterPeerListener>(_session.userID, _session.key,
                                                         rt::TransportKind::Udp)),
      _lastMonitorTime(Now()) {
    // The listener is built from _session, as the session parameter has already been moved from;
    // _session must therefore stay declared before _peerListener. _lastMonitorTime starts at the
    // present, so the first periodic list request waits a full MONITOR_PERIOD.
    engine::Log::Info("[GlobalStatsMasterServerCtrl created. Region={}] masterConfig={}", _region,
                      _masterConfig ? _masterConfig->ToString() : std::string("null"));
}

// Does nothing more if the owner has already called Dispose, which is the usual path through
// MastersMonitor::Dispose.
MasterServerCtrl::~MasterServerCtrl() {
    Dispose();
}

// Must run before Connect, or early events would find no handler, and not after Dispose, as the
// listener is used without a null check. The handlers hold a bare this, so they must be dropped
// before the controller goes.
void MasterServerCtrl::Subscribe() {
    engine::Log::Info("[GlobalStatsMasterServerCtrl Region={}] Subscribe", _region);
    // Dropping the old subscriptions first keeps a repeated call from handling each event twice.
    _subscriptions.Clear();
    _subscriptions += _peerListener->OnConnectedEvent.Subscribe([this] { OnConnected(); });
    _subscriptions += _peerListener->OnDisconnectedEvent.Subscribe(
        [this](ZarvoEventCode code) { OnDisconnected(code); });
    _subscriptions += _peerListener->OnOperationErrorEvent.Subscribe(
        [this](BattleReturnCode code, const std::any& data) { OnError(code, data); });
    _subscriptions += _peerListener->OnEventActionEvent.Subscribe(
        [this](ZarvoEventCode code, int32_t actor, const rt::Table& data) {
            OnMasterEvent(code, actor, data);
        });
}

void MasterServerCtrl::Unsibscribe() {
    engine::Log::Info("[GlobalStatsMasterServerCtrl Region={}] Unsubscribe", _region);
    _subscriptions.Clear();
}

// Serves both the first connection and each retry from Reconnect. After Dispose it returns
// quietly; a null server config throws std::runtime_error.
void MasterServerCtrl::Connect() {
    if (!_peerListener)
        return;
    if (!_masterConfig)
        throw std::runtime_error(
            fmt::format("[GlobalStatsMasterServerCtrl Region={}] _serversConfig is null", _region));
    engine::Log::Info("[GlobalStatsMasterServerCtrl.Connect() Region={}] srvInfo={}", _region,
                      _masterConfig->ToString());
    // The region's own session, never another region's.
    rt::Table connectData{
        {static_cast<uint8_t>(ZarvoParameterKeys::AuthID), _session.userID},
        {static_cast<uint8_t>(ZarvoParameterKeys::AuthKey), rt::Value::Secret(_session.key)}};
    // The listener is made for UDP, but the port follows the transport that the peer reports.
    // Without a peer, the UDP port is taken.
    const bool tcp =
        _peerListener->Peer && _peerListener->Peer->UsedTransport() == rt::TransportKind::Tcp;
    const std::string address = Torva::Network::Netlink::HostAddress(
        _masterConfig->Host(),
        std::to_string(tcp ? _masterConfig->TcpPort : _masterConfig->UdpPort));
    _peerListener->Connect(address, Torva::Network::Netlink::MasterPeerListener::APP_NAME,
                           rt::Value(std::move(connectData)));
}

void MasterServerCtrl::Disconnect() {
    engine::Log::Info("[GlobalStatsMasterServerCtrl.Disconnect() Region={}]", _region);
    if (_peerListener)
        _peerListener->Disconnect();
}

// Schedules one delayed retry and counts it. The counter holds the retries since the last
// successful connection: with a limit of 3, three disconnects in a row each schedule a retry, and
// the fourth only logs and gives up.
void MasterServerCtrl::TryReconnect() {
    engine::Log::Info("[GlobalStatsMasterServerCtrl.TryReconnect() Region={}] disconnectCounter={}",
                      _region, _disconnectCounter);
    if (_disconnectCounter >= MAX_CONNECTING_ATTEMPTS_TO_CURRENT_SERVER) {
        engine::Log::Info(
            "[GlobalStatsMasterServerCtrl.TryReconnect() Region={}] ENOUGH!!! disconnectCounter={}",
            _region, _disconnectCounter);
        return;
    }
    // A retry still waiting is replaced, so two of them never run Connect for the same controller.
    if (_reconnectTask)
        _owner->StopTask(_reconnectTask);
    _reconnectTask = _owner->StartTask(Reconnect(RECONNECT_TIMEOUT_SEC));
    ++_disconnectCounter;
}

// Runs as a task of _owner but uses this controller after the wait, so Dispose has to stop the
// task before the controller is destroyed.
engine::Task MasterServerCtrl::Reconnect(float waitTime) {
    engine::Log::Info(
        "[GlobalStatsMasterServerCtrl.Reconnect(float, ServerConfig) Region={}] waitTime={}, "
        "srvInfo={}",
        _region, waitTime, _masterConfig ? _masterConfig->ToString() : std::string("null"));
    co_await engine::Seconds(waitTime);
    Connect();
}

void MasterServerCtrl::OnConnected() {
    engine::Log::Info("[GlobalStatsMasterServerCtrl.OnConnected() Region={}]", _region);
    engine::Log::Info("[GlobalStatsMasterServerCtrl.ProcessConnected() Region={}]", _region);
    // Makes the retry limit count failures in a row rather than over the controller's whole life.
    _disconnectCounter = 0;
}

// Only the Disconnected code leads to a retry. ServerConnectionError is logged and schedules
// nothing by itself, and other codes leave just the first log line.
void MasterServerCtrl::OnDisconnected(ZarvoEventCode code) {
    const int32_t number = static_cast<int32_t>(code);
    engine::Log::Info(
        "[GlobalStatsMasterServerCtrl.OnDisconnected(ZarvoOpCode) Region={}] operationCode={}",
        _region, number);
    if (code == ZarvoEventCode::ServerConnectionError) {
        engine::Log::Info(
            "[GlobalStatsMasterServerCtrl.ProcessServerConnectionError(ZarvoOpCode) Region={}]",
            _region);
    } else if (code == ZarvoEventCode::Disconnected) {
        engine::Log::Info(
            "[GlobalStatsMasterServerCtrl.ProcessDisconnected(ZarvoOpCode) Region={}] "
            "operationCode={}",
            _region, number);
        TryReconnect();
    }
}

// Logs only: an operation error neither closes the connection nor touches the retry counter, and
// the attached data is ignored.
void MasterServerCtrl::OnError(BattleReturnCode code, const std::any&) {
    engine::Log::Info("[GlobalStatsMasterServerCtrl.OnError(short, object) Region={}] errorCode={}",
                      _region, ErrorInfoHelper::Name(ErrorOf(code)));
}

// The listener delivers ZarvoEventCode, while the lobby's own events are numbered by
// MasterEventCode, so the two are compared as plain integers. Codes outside the two branches are
// logged and dropped.
void MasterServerCtrl::OnMasterEvent(ZarvoEventCode code, int32_t actor, const rt::Table& data) {
    const auto number = static_cast<int32_t>(code);
    engine::Log::Info(
        "[GlobalStatsMasterServerCtrl.OnMasterEvent(ZarvoOpCode, int, Hashtable) Region={}] "
        "operationCode={}, actorID={}",
        _region, number, actor);
    if (number == static_cast<int32_t>(MasterEventCode::ServerStateRequest)) {
        // Without a subscriber the event ends here, which also spares turning the whole table into
        // text for the log.
        if (OnMasterServerStateUpdatedEvent.Empty())
            return;
        engine::Log::Info(
            "[GlobalStatsMasterServerCtrl.OnMasterServerStateUpdated(Hashtable) Region={}] data={}",
            _region, data.ToString());
        OnMasterServerStateUpdatedEvent.Invoke(data);
    } else if (number == static_cast<int32_t>(MasterEventCode::ServerList)) {
        if (OnBattleServersListUpdatedEvent.Empty())
            return;
        engine::Log::Info(
            "[GlobalStatsMasterServerCtrl.OnBattleServersListUpdated(Hashtable) Region={}] data={}",
            _region, data.ToString());
        OnBattleServersListUpdatedEvent.Invoke(data);
    }
}

// The test is for "not disconnected" rather than "connected", so that a connection still being set
// up is pumped too. Waiting for a retry does not depend on this call; the task does that.
void MasterServerCtrl::Update() {
    if (_peerListener && !_peerListener->IsDisconnected())
        _peerListener->Update();
}

// Called on every fixed step and throttled here. The wait must exceed MONITOR_PERIOD: at exactly
// that many ticks nothing is sent yet.
void MasterServerCtrl::AskRefreshing() {
    if (Now() - _lastMonitorTime <= MONITOR_PERIOD)
        return;
    SendServerListRequest();
    // The period restarts whether or not the request went out, so a controller that is offline at
    // this moment asks again one period later. Requests made through the panel do not move this
    // time.
    _lastMonitorTime = Now();
}

// The null listener marks the controller as disposed, which makes repeated calls harmless and
// turns Connect, Update and the requests into no-ops.
void MasterServerCtrl::Dispose() {
    if (!_peerListener)
        return;
    // Stopped first, since a waiting retry would otherwise resume on a controller being torn down.
    if (_reconnectTask && _owner)
        _owner->StopTask(_reconnectTask);
    _reconnectTask = {};
    // Handlers go before the disconnect; otherwise a Disconnected event raised by it would reach
    // OnDisconnected and schedule a new retry.
    Unsibscribe();
    Disconnect();
    _peerListener.reset();
}

// True means that the request was handed to the listener, not that the master has answered. The
// list comes back separately as an event in OnMasterEvent.
bool MasterServerCtrl::SendServerListRequest() {
    if (!Connected())
        return false;
    _peerListener->SendRequest(static_cast<uint8_t>(MasterEventCode::ServerListRefresh));
    return true;
}

bool MasterServerCtrl::SendServerStateRequest() {
    if (!Connected())
        return false;
    _peerListener->SendRequest(static_cast<uint8_t>(MasterEventCode::ServerStateRequest));
    return true;
}

bool MasterServerCtrl::Connected() const {
    return _peerListener && _peerListener->IsConnected();
}

// [SECTION] masters monitor

MastersMonitor::MastersMonitor(engine::Component* owner, std::vector<ServerPtr> masters,
                               std::map<std::string, RegionSession> sessions)
    : _owner(owner), _masters(std::move(masters)), _sessions(std::move(sessions)) {}

MastersMonitor::~MastersMonitor() {
    Dispose();
}

// Does nothing while controllers exist; after Dispose it can build them anew. All controllers feed
// the one _monitor, so the reports of different regions pass through the same reader.
void MastersMonitor::Start() {
    if (!_mastersCtrls.empty())
        return;
    for (const ServerPtr& master : _masters) {
        // A region can list servers and still have no session, because ParseAuthData fills the
        // config before it checks the user id and key. Its master then gets an empty session.
        const auto session = _sessions.find(master->Region);
        auto ctrl = std::make_unique<MasterServerCtrl>(
            _owner, master, master->Region,
            session != _sessions.end() ? session->second : RegionSession{});
        ctrl->Subscribe();
        _subscriptions += ctrl->OnMasterServerStateUpdatedEvent.Subscribe(
            [this](const rt::Table& state) { _monitor.ProcessMasterState(state); });
        _subscriptions +=
            ctrl->OnBattleServersListUpdatedEvent.Subscribe([this](const rt::Table& list) {
                // The list is read before the report is processed, so that the report covers the
                // list that has just arrived. A state event above runs no report.
                _monitor.ReadBattleServerStates(list);
                _monitor.ProcessReport();
            });
        // Comes after both sets of subscriptions, so nothing the connection raises is missed.
        ctrl->Connect();
        _mastersCtrls.push_back(std::move(ctrl));
    }
}

void MastersMonitor::Update() {
    for (const auto& ctrl : _mastersCtrls)
        ctrl->Update();
}

void MastersMonitor::AskRefreshing() {
    for (const auto& ctrl : _mastersCtrls)
        ctrl->AskRefreshing();
}

// Ignores the refresh period and logs the outcome for each region. The config is used unchecked
// because Start has already dereferenced each master.
void MastersMonitor::SendServerListRequest() {
    for (const auto& ctrl : _mastersCtrls) {
        const bool sent = ctrl->SendServerListRequest();
        engine::Log::Info("{} to Region={}, Host={}, IsConnected={}",
                          sent ? "ListRequest has been sent" : "ListRequest hasn`t been sent",
                          ctrl->Region(), ctrl->MasterConfig()->Host(), ctrl->Connected());
    }
}

// State requests go out only through this call; the periodic AskRefreshing asks for server lists
// alone.
void MastersMonitor::SendServerStateRequest() {
    for (const auto& ctrl : _mastersCtrls) {
        const bool sent = ctrl->SendServerStateRequest();
        engine::Log::Info("{} to Region={}, Host={}, IsConnected={}",
                          sent ? "StateRequest has been sent" : "StateRequest hasn`t been sent",
                          ctrl->Region(), ctrl->MasterConfig()->Host(), ctrl->Connected());
    }
}

void MastersMonitor::Dispose() {
    // These handlers hang on events owned by the controllers, so they are released while the
    // controllers still exist.
    _subscriptions.Clear();
    for (const auto& ctrl : _mastersCtrls)
        ctrl->Dispose();
    _mastersCtrls.clear();
}

// [SECTION] monitor

GlobalStatsMonitor* GlobalStatsMonitor::Instance() {
    return engine::LazyPersistentComponent<GlobalStatsMonitor>("GlobalStatsMonitor");
}

// The list's order is the order in which StartWalk sends its requests. SetRegionUrls replaces the
// whole list rather than merging into it.
void GlobalStatsMonitor::Awake() {
    // The build's hosts: EU and AF share one, AN and SA another.
    const WebHosts hosts = WebUrls::Hosts();
    _regionUrl = {{"EU", hosts.EU}, {"AF", hosts.EU}, {"AS", hosts.AS}, {"NA", hosts.NA},
                  {"OC", hosts.OC}, {"AN", hosts.SA}, {"SA", hosts.SA}};
    _panel = engine::Gui::AddPass(this, [this] { DrawPanel(); });
}

void GlobalStatsMonitor::OnDestroy() {
    // The pass draws through a captured this, so it must be removed before the component is gone.
    engine::Gui::RemovePass(_panel);
    Dispose();
}

// Takes effect with the next StartWalk; requests already made carry their own copy of the URL.
void GlobalStatsMonitor::SetRegionUrls(std::vector<std::pair<std::string, std::string>> regionUrl) {
    _regionUrl = std::move(regionUrl);
}

// Sends one sign-in per region and returns without waiting for the answers. Monitors of an earlier
// walk keep running meanwhile, as they hold their own copies of the servers and sessions. With an
// empty region list no answer ever comes, so no monitors are started.
void GlobalStatsMonitor::StartWalk(const std::map<std::string, StaffCredential>& credentials,
                                   int32_t userID, const std::string& geo) {
    CollectAllRegionServers();
    _sessions.clear();
    std::vector<std::shared_ptr<AjaxRequest>> requests;
    for (const auto& [region, url] : _regionUrl) {
        // An empty geo means that each region signs in as itself: "AF" sends "AF" although its
        // default host is the EU one.
        auto auth = std::make_shared<AuthEditor>(region, userID, geo.empty() ? region : geo);
        auth->BaseUrl = url;
        if (const auto it = credentials.find(region); it != credentials.end())
            auth->Credential = it->second;
        std::string address;
        engine::http::Form form;
        // The handler writes into locals of this iteration by reference. That works because
        // Initialize calls it before returning, and it is removed right after because auth
        // outlives the iteration. A field named "x" is posted as "data[x]".
        const engine::EventToken token = auth->OnInitialized +=
            [&](const std::string& url, const AuthBase::DeviceInfo& fields) {
                address = url;
                for (const auto& [name, value] : fields)
                    form.AddField("data[" + name + "]", value);
            };
        auth->Initialize();
        auth->OnInitialized -= token;
        // The editor travels as the request's tag, which keeps it alive and lets the answer
        // handlers tell which region they serve.
        auto request = std::make_shared<AjaxRequest>(address, std::any(auth), std::move(form));
        request->OnComplete += engine::Bind(this, &GlobalStatsMonitor::AjaxRequest_OnComplete);
        request->OnFail += engine::Bind(this, &GlobalStatsMonitor::AjaxRequest_OnFail);
        requests.push_back(std::move(request));
    }
    // Counted before any answer can come back.
    _regionProcessingCount = static_cast<int32_t>(requests.size());
    for (const auto& request : requests)
        Ajax::Request(request);
}

void GlobalStatsMonitor::CollectAllRegionServers() {
    _serverConfigs.clear();
    _serversConfigByType.clear();
}

// An answer that cannot be parsed still counts as a processed region: the config stays empty, and
// the walk can finish.
void GlobalStatsMonitor::AjaxRequest_OnComplete(const AjaxResult& result, AjaxRequest& request) {
    // The pointer form of any_cast yields null for a tag of another type instead of throwing.
    const auto* auth = std::any_cast<std::shared_ptr<AuthEditor>>(&request.Tag());
    if (!auth || !*auth)
        return;
    BaseServersConfig config;
    ParseAuthData(**auth, config, result.ToString());
    engine::Log::Error("[GlobalStats] sign-in of region {} completed", (*auth)->Region);
    OnRegionParsed(**auth, &config);
}

void GlobalStatsMonitor::AjaxRequest_OnFail(const AjaxResult&, AjaxRequest& request) {
    const auto* auth = std::any_cast<std::shared_ptr<AuthEditor>>(&request.Tag());
    if (!auth || !*auth)
        return;
    engine::Log::Error("[GlobalStats] sign-in of region {} failed: {}", (*auth)->Region,
                       (*auth)->ToString());
    // A null config adds no servers but still counts the region down, so one failed sign-in does
    // not hold back the others.
    OnRegionParsed(**auth, nullptr);
}

// Takes what it can from the answer: the servers are read even when the result is false or the
// sign-in brought no session. Only an answer that fails to parse stops before OnRequest.
void GlobalStatsMonitor::ParseAuthData(AuthEditor& auth, BaseServersConfig& config,
                                       const std::string& answer) {
    const auto parsed = GameLogic::JSON::JSON_Auth::FromText(answer);
    if (!parsed || !parsed->result)
        engine::Log::Error("[Auth] result is null or false. Error={}",
                           ErrorInfoHelper::Name(ErrorInfo::CODE::SYSTEM_ERROR));
    if (parsed && !parsed->srvs.empty())
        config.Update(parsed->srvs, auth.Region);
    else
        engine::Log::Error("[Auth] srvs is null or empty. Error={}",
                           ErrorInfoHelper::Name(ErrorInfo::CODE::SYSTEM_ERROR));
    if (!parsed)
        return;
    auth.OnRequest(*parsed);
    // A session needs both a non-zero user id and a key. Without them nothing is stored for the
    // region, and the error given by the server, if any, is logged.
    if (parsed->user_id == 0 || parsed->key.empty()) {
        if (parsed->error != 0)
            engine::Log::Error("Server error. Error={}",
                               ErrorInfoHelper::Name(static_cast<ErrorInfo::CODE>(parsed->error)));
        else
            engine::Log::Error("Error={}",
                               ErrorInfoHelper::Name(ErrorInfo::CODE::SERVER_UNKNOWN_ERROR));
        return;
    }
    // Kept per region: a session goes only to its own region's servers.
    _sessions[auth.Region] = {static_cast<int32_t>(parsed->user_id), parsed->key};
    engine::Log::Error("[GlobalStats] region {} signed in as user {}", auth.Region,
                       parsed->user_id);
}

// Merges one region's servers and counts it as done. With the seven default regions the counter
// goes from 7 to 0, and the seventh answer, whichever region it belongs to, starts the monitors.
void GlobalStatsMonitor::OnRegionParsed(AuthEditor& auth, const BaseServersConfig* config) {
    --_regionProcessingCount;
    if (config) {
        // Servers of other network types are left out of the merged list, and a type the region
        // does not offer is skipped.
        for (ServerNetworkType type : {ServerNetworkType::GameLogic, ServerNetworkType::Battle,
                                       ServerNetworkType::Clan, ServerNetworkType::Master}) {
            const auto* servers = config->GetServers(type);
            if (!servers)
                continue;
            for (const ServerPtr& server : *servers) {
                // The local backend runs several servers on one host, so a
                // server is known by its address, not its host alone.
                const std::string address = AddressOf(*server);
                // The first answer to name an address keeps it. Regions that share a host and list
                // the same server thus yield one entry and one connection.
                const bool known = std::any_of(_serverConfigs.begin(), _serverConfigs.end(),
                                               [&](const auto& s) { return s.first == address; });
                if (!known)
                    _serverConfigs.emplace_back(address, server);
            }
        }
    }
    engine::Log::Error("OnRegionParsed REGION={}", auth.Region);
    if (_regionProcessingCount == 0)
        OnAllRegionProcessed();
}

// Reached once per finished walk, even if every region failed; the list is then empty and
// StartMonitors has nothing to start.
void GlobalStatsMonitor::OnAllRegionProcessed() {
    std::string names;
    for (const auto& [address, server] : _serverConfigs)
        names += (names.empty() ? "" : ", ") + server->Name();
    engine::Log::Error("OnAllRegionProcessed _serverConfigs.Count={}, _serverConfigs=[{}]",
                       _serverConfigs.size(), names);
    // Grouped only now, when the merged list is complete. Each group keeps the order in which the
    // servers were added.
    for (const auto& [address, server] : _serverConfigs)
        _serversConfigByType[server->Type].push_back(server);
    StartMonitors();
}

// Without a master server this returns before Dispose, so the monitors of the previous walk go on
// running.
void GlobalStatsMonitor::StartMonitors() {
    const auto masters = _serversConfigByType.find(ServerNetworkType::Master);
    if (masters == _serversConfigByType.end())
        return;
    // A new walk's monitors replace the last walk's, connections and all.
    Dispose();
    // The component is passed as the owner on which the controllers run their retry tasks. The
    // servers and sessions are copied, so clearing them for the next walk does not disturb this
    // monitor.
    _masterMonitor = std::make_unique<MastersMonitor>(this, masters->second, _sessions);
    auto& text = _masterMonitor->Monitor().TextLogger();
    _loggerSubscriptions +=
        text.NewLogEvent.Subscribe([this](const std::string& message, const std::string& stackTrace,
                                          BaseServerMonitor::ServerStateType type) {
            if (!OnNewLogEvent.Empty())
                OnNewLogEvent.Invoke(message, stackTrace, type);
        });
    _loggerSubscriptions += text.ClearEvent.Subscribe([this] {
        if (!OnClearEvent.Empty())
            OnClearEvent.Invoke();
    });
    // Started last, so that whatever the logger emits while connecting is already forwarded.
    _masterMonitor->Start();
}

void GlobalStatsMonitor::SendMasterServerListRefreshRequest() {
    if (_masterMonitor)
        _masterMonitor->SendServerListRequest();
}

void GlobalStatsMonitor::SendMasterServerStateRequest() {
    if (_masterMonitor)
        _masterMonitor->SendServerStateRequest();
}

// The logger belongs to the masters monitor, so its subscriptions are released before the monitor
// is destroyed. Without a monitor there is nothing to do, which allows repeated calls.
void GlobalStatsMonitor::Dispose() {
    if (!_masterMonitor)
        return;
    _loggerSubscriptions.Clear();
    _masterMonitor->Dispose();
    _masterMonitor.reset();
}

// Drives the connections: without these steps the listeners are not pumped and no periodic list
// request is sent. Idle until a walk has found a master.
void GlobalStatsMonitor::FixedUpdate() {
    if (!_masterMonitor)
        return;
    _masterMonitor->Update();
    _masterMonitor->AskRefreshing();
}

void GlobalStatsMonitor::DrawPanel() {
    if (_masterMonitor)
        engine::Gui::Label("_mastersCtrls.Count: " + std::to_string(_masterMonitor->Count()));
    // Above zero while sign-ins are still unanswered.
    engine::Gui::Label("RegionProcessingCount: " + std::to_string(_regionProcessingCount));
    if (engine::Gui::Button("ListRequest")) {
        SendMasterServerListRefreshRequest();
        // Ends the pass after a press, so the StateRequest button is not drawn in that one pass.
        return;
    }
    if (engine::Gui::Button("StateRequest"))
        SendMasterServerStateRequest();
}

}  // namespace GlobalStats
