#pragma once
// The realtime server lists of the process: one list per server kind, each
// replaced by every sign-in. Records obtained before a replacement stay
// valid objects but are no longer listed. Only the creation is locked;
// reading and updating happen on the main thread.

#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "game/net/json_srv_item.h"
#include "game/net/server_config.h"

namespace Torva::Network::Config {

class BaseServersConfig {
public:
    using ServerPtr = std::shared_ptr<ServerConf::ServerConfig>;
    using ServerList = std::vector<ServerPtr>;

    BaseServersConfig();
    virtual ~BaseServersConfig() = default;

    // Empties every list, then appends one record per item of a known kind.
    void Update(std::span<const GameLogic::JSON::JSON_SrvItem> items, const std::string& region);
    // The list of the kind; null when it is empty or the kind has none.
    const ServerList* GetServers(ServerConf::ServerNetworkType type) const;
    ServerPtr GetServer(ServerConf::ServerNetworkType type) const;
    size_t GetServerCount(ServerConf::ServerNetworkType type) const;
    // The first master server, else game-logic, else battle server; the
    // reachability check probes it.
    ServerPtr GetAnyServer() const;

protected:
    std::map<ServerConf::ServerNetworkType, ServerList> _servers;
};

class ServerConfigManager : public BaseServersConfig {
public:
    // Created on first use under a lock; never null.
    static ServerConfigManager* Instance();
};

}  // namespace Torva::Network::Config
