#pragma once
// The standalone all-regions monitor: it signs in to the web API of every
// region with the staff's debugging sign-in, gathers the realtime servers
// of all regions, connects to every master server among them, asks each for
// its battle-server list every 2 s and feeds every answer to one report
// reader, whose table lines it forwards. A small GUI panel shows two
// counters and the two request buttons.
//
// Each region's sign-in carries the staff account's device credentials of
// that region, and each master server gets only the user id and session key
// its own region answered. Main thread only.
//
//   auto* monitor = GlobalStats::GlobalStatsMonitor::Instance();
//   monitor->OnNewLogEvent += [](const std::string& line, ...) { ... };
//   monitor->SetRegionUrls({{"EU", "https://eu.example/ajax.php?"}});
//   monitor->StartWalk({{"EU", {reguid, regtoken}}}, 0, "EU");

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/task.h"
#include "engine/imgui/gui.h"
#include "engine/realtime/value.h"
#include "game/matchmaking/master_peer_listener.h"
#include "game/net/auth_base.h"
#include "game/net/server_config.h"
#include "game/net/server_config_manager.h"
#include "game/tools/global_stats_report_reader.h"

class AjaxRequest;
class AjaxResult;

namespace GlobalStats {

using ServerPtr = std::shared_ptr<Torva::Network::Config::ServerConf::ServerConfig>;

// A staff account's device credentials at one region's web API.
struct StaffCredential {
    std::string reguid;
    std::string regtoken;
};

// What one region's sign-in answered: the session the region's servers admit.
struct RegionSession {
    int32_t userID = 0;
    std::string key;
};

// The sign-in provider of one region.
class AuthEditor : public AuthBase {
public:
    AuthEditor(std::string region, int32_t userID, std::string geo);

    int32_t UserID = 0;
    std::string Region;
    std::string GEO;
    // The region's web API ("https://host/ajax.php?") and the staff's
    // credential there.
    std::string BaseUrl;
    StaffCredential Credential;

    // Raises OnInitialized with the debugging sign-in address and the staff
    // credential as the device's fields.
    void Initialize() override;
    DeviceInfo GetDeviceInfo() override;
    std::string ToString() const;
};

// The connection of one master server: it joins the lobby with its region's
// session.
class MasterPeerListener : public Torva::Network::Netlink::MasterPeerListener {
public:
    MasterPeerListener(int32_t userID, std::string key, engine::realtime::TransportKind transport);

protected:
    void OnConnectSuccess() override;

private:
    int32_t _userID = 0;
    std::string _key;
};

class MasterServerCtrl {
public:
    static constexpr int64_t MONITOR_PERIOD = 20000000;  // 2 s in 100 ns ticks
    static constexpr float RECONNECT_TIMEOUT_SEC = 5.0f;
    static constexpr int32_t MAX_CONNECTING_ATTEMPTS_TO_CURRENT_SERVER = 2;

    MasterServerCtrl(engine::Component* owner, ServerPtr masterConfig, std::string region,
                     RegionSession session);
    ~MasterServerCtrl();
    MasterServerCtrl(const MasterServerCtrl&) = delete;
    MasterServerCtrl& operator=(const MasterServerCtrl&) = delete;

    engine::Event<const engine::realtime::Table&> OnBattleServersListUpdatedEvent;
    engine::Event<const engine::realtime::Table&> OnMasterServerStateUpdatedEvent;

    const ServerPtr& MasterConfig() const { return _masterConfig; }
    const std::string& Region() const { return _region; }
    int32_t DisconnectCounter() const { return _disconnectCounter; }

    void Subscribe();
    void Unsibscribe();
    void Connect();
    void Disconnect();
    void TryReconnect();
    void Update();
    void AskRefreshing();
    void Dispose();
    bool SendServerListRequest();
    bool SendServerStateRequest();
    bool Connected() const;

private:
    engine::Task Reconnect(float waitTime);
    void OnConnected();
    void OnDisconnected(ZarvoEventCode code);
    void OnError(BattleReturnCode code, const std::any& data);
    void OnMasterEvent(ZarvoEventCode code, int32_t actor, const engine::realtime::Table& data);

    engine::Component* _owner;
    ServerPtr _masterConfig;
    std::string _region;
    RegionSession _session;
    std::unique_ptr<MasterPeerListener> _peerListener;
    engine::Subscriptions _subscriptions;
    int64_t _lastMonitorTime = 0;
    int32_t _disconnectCounter = 0;
    engine::TaskHandle _reconnectTask;
};

class MastersMonitor {
public:
    MastersMonitor(engine::Component* owner, std::vector<ServerPtr> masters,
                   std::map<std::string, RegionSession> sessions);
    ~MastersMonitor();
    MastersMonitor(const MastersMonitor&) = delete;
    MastersMonitor& operator=(const MastersMonitor&) = delete;

    void Start();
    void Update();
    void AskRefreshing();
    void SendServerListRequest();
    void SendServerStateRequest();
    void Dispose();
    size_t Count() const { return _mastersCtrls.size(); }
    MasterServerMonitor& Monitor() { return _monitor; }
    const std::vector<std::unique_ptr<MasterServerCtrl>>& Controllers() const {
        return _mastersCtrls;
    }

private:
    engine::Component* _owner;
    std::vector<ServerPtr> _masters;
    std::map<std::string, RegionSession> _sessions;
    MasterServerMonitor _monitor;
    std::vector<std::unique_ptr<MasterServerCtrl>> _mastersCtrls;
    engine::Subscriptions _subscriptions;
};

class GlobalStatsMonitor : public engine::Component {
public:
    static GlobalStatsMonitor* Instance();

    // (message, stack trace, state type): each line of the report table.
    engine::Event<const std::string&, const std::string&, BaseServerMonitor::ServerStateType>
        OnNewLogEvent;
    engine::Event<> OnClearEvent;

    // [SECTION] the region walk
    // Region code and web API base, in walk order; seven by default.
    void SetRegionUrls(std::vector<std::pair<std::string, std::string>> regionUrl);
    const std::vector<std::pair<std::string, std::string>>& RegionUrls() const {
        return _regionUrl;
    }
    // Signs in to every region with its staff credential (none: the sign-in
    // is refused) and starts the monitors once every region has answered.
    void StartWalk(const std::map<std::string, StaffCredential>& credentials, int32_t userID,
                   const std::string& geo);
    void CollectAllRegionServers();
    void AjaxRequest_OnComplete(const AjaxResult& result, AjaxRequest& request);
    void AjaxRequest_OnFail(const AjaxResult& result, AjaxRequest& request);
    void ParseAuthData(AuthEditor& auth, Torva::Network::Config::BaseServersConfig& config,
                       const std::string& answer);
    void OnRegionParsed(AuthEditor& auth, const Torva::Network::Config::BaseServersConfig* config);
    void OnAllRegionProcessed();
    void StartMonitors();

    int32_t RegionProcessingCount() const { return _regionProcessingCount; }
    void SetRegionProcessingCount(int32_t count) { _regionProcessingCount = count; }
    // The servers of all regions by "host:port", in the order first seen.
    const std::vector<std::pair<std::string, ServerPtr>>& ServerConfigs() const {
        return _serverConfigs;
    }
    const std::map<std::string, RegionSession>& Sessions() const { return _sessions; }
    MastersMonitor* MasterMonitor() { return _masterMonitor.get(); }

    // [SECTION] requests and the panel
    void SendMasterServerListRefreshRequest();
    void SendMasterServerStateRequest();
    void Dispose();
    void DrawPanel();

    void Awake() override;
    void FixedUpdate() override;
    void OnDestroy() override;

private:
    std::vector<std::pair<std::string, std::string>> _regionUrl;
    int32_t _regionProcessingCount = 0;
    std::map<std::string, RegionSession> _sessions;
    std::vector<std::pair<std::string, ServerPtr>> _serverConfigs;
    std::map<Torva::Network::Config::ServerConf::ServerNetworkType, std::vector<ServerPtr>>
        _serversConfigByType;
    std::unique_ptr<MastersMonitor> _masterMonitor;
    engine::Subscriptions _loggerSubscriptions;
    engine::Gui::Id _panel = 0;
};

}  // namespace GlobalStats
