#pragma once
// Battle-server discovery, a client of the connection hub on its persistent
// object: one probe per battle server of the sign-in list, the servers'
// load from the master's list when it can, a direct probe of every server
// in any case, every server's rooms into the room list, and OnRefreshServers
// at the end of each pass. Then the best server by ping, the server of a
// listed room, and the hand-over of a server to the battle session.
//
// A query makes at most three passes; after the third failed one error 1027
// is queued and the manager takes new queries again. Without a master list
// within 3 s of game time the probes start by themselves, and while they
// refresh without the master every probe that has reported starts again
// every 3 s until a pass succeeds. A probe whose connect is refused, and a
// pass over no server at all, end at once as failures.
//
// Servers are told apart by host and port: several battle servers may share
// one host.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/task.h"
#include "engine/realtime/value.h"
#include "game/matchmaking/battle_server_info_listener.h"
#include "game/net/realtime/realtime_client.h"
#include "game/net/server_config_manager.h"

class ResponseRoom;

class BattleServersManager : public RealtimeClient {
public:
    using ServerPtr = std::shared_ptr<Torva::Network::Config::ServerConf::ServerConfig>;
    using ServerList = Torva::Network::Config::BaseServersConfig::ServerList;

    static constexpr float REFRESH_SERVER_TIMEOUT_SEC = 3.0f;
    static constexpr int32_t REFRESH_ATTEMPS_COUNT = 3;

    enum class State : uint8_t {
        None = 0,
        Querying = 1,
        RefreshWithMasterSystem = 2,
        RefreshWithReserveSystem = 3,
        Ready = 4
    };

    // Takes the hub's discovery slot.
    static void RegisterWithHub();
    // The hub's discovery client; null before the hub exists.
    static BattleServersManager* Instance();

    // True when at least one server was refreshed and usable.
    engine::Event<bool> OnRefreshServers;

    // [SECTION] Queries.
    void QueryBattleServers(bool infiniteUpdate);
    void FinishInfiniteUpdate();
    State GetState() const { return __state; }
    bool IsInfiniteUpdate() const { return _isInfiniteUpdate; }

    // [SECTION] Choice.
    ServerPtr GetBestServer() const;
    // Among usable refreshed probes in list order, the lowest ping strictly
    // below maxPing; the earlier one wins a tie.
    ServerPtr GetBestServer(int32_t maxPing) const;
    // The first usable probe's server whose "host:port" or host is the text.
    ServerPtr GetServer(std::string_view host) const;
    // The room's own server record, else its address, else its host.
    ServerPtr GetServer(const ResponseRoom& room) const;
    bool ConnectBestServer();
    // To the server the session is connected to only joins its lobby; to
    // another, disconnects and connects once the session is disconnected.
    bool Connect(const ServerPtr& serverConfig);

    // [SECTION] Servers.
    // ServerForTest alone when set, else the Battle servers of the list;
    // null when there are none.
    static std::optional<ServerList> GetAllBattleServers();
    static const ServerPtr& ServerForTest();
    static void SetServerForTest(ServerPtr server);
    std::string GetServerNumber(std::string_view host) const;
    int32_t GetServerMaxCCU(std::string_view host) const;
    std::string GetServerHost(std::string_view serverId) const;
    ServerPtr GetServerItem(std::string_view host) const;
    const std::vector<std::unique_ptr<BattleServerInfoListener>>& Probes() const {
        return _battleServerInfoListeners;
    }
    void ClearServers() {}

    // [SECTION] Hub life cycle.
    void Dispose() override;
    void FixedUpdate() override;
    void OnDestroy() override { Dispose(); }
    void OnApplicationQuit() override { Dispose(); }

private:
    void Init();
    void RefreshServersMaster();
    void RefreshServersReserve();
    void OnMasterServerList(const engine::realtime::Table& list);
    void StopMasterList();
    void StartListeners();
    bool StartProbe(BattleServerInfoListener& probe);
    void StartClosedProbes();
    void OnServerRefreshedSuccessfully(BattleServerInfoListener& probe);
    void OnServerRefreshingError(int16_t code, BattleServerInfoListener& probe);
    void CheckRefreshingFinish();
    void Finish(int32_t count);
    static void ResetProbe(BattleServerInfoListener& probe);
    engine::Task ConnectWhenDisconnected(ServerPtr server);

    double _lastRefreshServers = 0;
    int32_t _failedAttempsCount = 0;
    std::vector<BattleServerInfoListener*> _bServersListForUpdate;
    mutable std::mutex _battleServerInfoListenersLock;
    std::vector<std::unique_ptr<BattleServerInfoListener>> _battleServerInfoListeners;
    // Probes a new pass replaced, freed at the next step.
    std::vector<std::unique_ptr<BattleServerInfoListener>> _retiredProbes;
    uint64_t _probesGeneration = 0;
    // The probes started in this pass that have not reported yet.
    std::set<const BattleServerInfoListener*> _pending;
    // Probes of this pass whose last connection is still closing; each
    // starts once it has closed.
    std::set<BattleServerInfoListener*> _waitingToStart;
    int32_t _serversToRefresh = 0;
    State __state = State::None;
    bool _isInfiniteUpdate = false;
    bool _listeningToMaster = false;
    engine::TaskHandle _connectTask;
};
