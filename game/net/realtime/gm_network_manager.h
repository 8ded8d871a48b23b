#pragma once
// The game-logic session: the client's connection to one game-logic server,
// a client of the connection hub. Menu code reports every profile change
// through SendChange; a report the connection cannot take now waits in the
// not-sent queue and goes out, in order, inside the next connected handler,
// before the lobby join. The queue belongs to one account in one region: a
// report of another user or region drops what is queued.
//
// Reconnects: the first after a disconnect goes to the same server 3 s
// later, every further one in a row to the next server of the list; after
// more than 3 x (servers) failures in a row the hub shows 1111 and the
// attempts go on.
//
// The post-battle save (event 205) is applied through ProfileChanges, then
// the light profile refresh is asked for.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/task.h"
#include "engine/realtime/value.h"
#include "game/net/realtime/game_logic_codes.h"
#include "game/net/realtime/gm_listener.h"
#include "game/net/realtime/realtime_client.h"
#include "game/net/server_config.h"
#include "game/net/server_config_manager.h"

class GMNetworkManager : public RealtimeClient {
public:
    using ServerConfig = Torva::Network::Config::ServerConf::ServerConfig;
    using ServerPtr = std::shared_ptr<ServerConfig>;
    using ServerList = Torva::Network::Config::BaseServersConfig::ServerList;

    static constexpr float CONNECT_TIMEOUT = 3.0f;
    static constexpr const char* APP_ID = "ZarvoApplication";
    // Our game-logic server marks each save with an identity (int64) under
    // this key of the event's data; a repeated one is applied once. Without
    // it every save event is applied, and the light refresh corrects totals.
    static constexpr uint8_t SAVE_ID_KEY = 55;
    static constexpr size_t REMEMBERED_SAVES = 16;

    GMNetworkManager() = default;
    GMNetworkManager(const GMNetworkManager&) = delete;

    // [SECTION] Life cycle, in the system's order.
    void Restart() override;
    // Detaches the handlers, drops a pending reconnect, then disconnects.
    void Dispose() override;
    void Init() override;
    virtual void Subscribe();
    virtual void Unsibscribe();
    // Chooses a server by the user id and connects; throws std::runtime_error
    // when there is no game-logic server.
    void Connect() override;
    virtual void Connect(ServerPtr server);
    void Disconnect();

    bool Connected() const override;
    const ServerPtr& CurrentServerInfo() const { return _currentServerInfo; }
    Torva::Network::Netlink::Listener* GetListener() const override { return _listener.get(); }
    Torva::Network::Netlink::GMListener* Listener() const { return _listener.get(); }

    // [SECTION] Reports and requests.
    // A prepared report {51: kind, 213: data}.
    void SendChange(const engine::realtime::Table& report);
    void SendChange(GameLogicChangeType kind);
    void SendChange(GameLogicChangeType kind, engine::realtime::Value data);
    // Raises an event on the server (operation 253); without data, key 245
    // is not sent. The realtime client's acceptance.
    bool SendRequest(GameLogicEventCode code,
                     std::optional<engine::realtime::Table> data = std::nullopt);
    bool SendSetClanRequest(const std::string& signature);
    // Reports waiting for the next connect.
    static size_t NotSentCount();
    // What they carry, oldest first (a copy: the queue is the session's own).
    struct QueuedChange {
        uint8_t kind = 0;  // a GameLogicChangeType
        engine::realtime::Value data;
        bool operator==(const QueuedChange&) const = default;
    };
    static std::vector<QueuedChange> NotSentChanges();

    // [SECTION] Events.
    // After every connect and every handled disconnect.
    engine::Event<> OnChangeConnectionState;
    // Every game-logic server failed in a row.
    engine::Event<> OnConnectionFailed;
    // A statistics event's data, for the staff monitor while it reports.
    static engine::Event<const engine::realtime::Table&>& OnServerStatsReceived();

    // [SECTION] The post-battle save.
    void OnSave(const engine::realtime::Table& data);
    // Applies a save table; touches nothing of the session. Always true.
    static bool _ProcessSave(const engine::realtime::Table& save);

    void FixedUpdate() override;

private:
    void OnConnected();
    void OnDisconnect(ZarvoEventCode reason);
    void OnError(GameLogicErrorType type, const std::string& message);
    void OnServerStats(const engine::realtime::Table& data);
    engine::Task ReconnectAfter(ServerPtr server);
    // False for a save event seen before; remembers it otherwise.
    bool IsNewSave(const engine::realtime::Table& data);

    std::unique_ptr<Torva::Network::Netlink::GMListener> _listener;
    ServerPtr _currentServerInfo;
    int32_t _disconnectCounter = 0;
    int32_t _totalDisconnectCounter = 0;
    engine::Subscriptions _listenerSubscriptions;
    engine::TaskHandle _reconnectTask;
    std::deque<int64_t> _appliedSaves;
};
