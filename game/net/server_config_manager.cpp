/*
 * Sorts the servers of a sign-in answer into one list per kind and hands out records from them.
 * The constructor fixes which kinds exist, Update refills their lists, and the getters treat an
 * unknown kind like an empty list.
 */
#include "game/net/server_config_manager.h"

#include "engine/core/singleton.h"

namespace Torva::Network::Config {

using ServerConf::ServerNetworkType;

BaseServersConfig::BaseServersConfig() {
    // Indexing creates an empty list for the kind. Update accepts only kinds present here, so a
    // new kind has to be added to this loop.
    for (ServerNetworkType type : {ServerNetworkType::GameLogic, ServerNetworkType::Battle,
                                   ServerNetworkType::Clan, ServerNetworkType::Master})
        _servers[type];
}

void BaseServersConfig::Update(std::span<const GameLogic::JSON::JSON_SrvItem> items,
                               const std::string& region) {
    // Clears the lists but keeps the map entries, which the lookup below needs.
    for (auto& [type, list] : _servers)
        list.clear();
    for (const auto& item : items) {
        const auto type = static_cast<ServerNetworkType>(item.t);
        auto it = _servers.find(type);
        // Kind 0 or an unlisted number such as 9 is skipped without a message.
        if (it == _servers.end())
            continue;
        it->second.push_back(std::make_shared<ServerConf::ServerConfig>(item, region, type));
    }
}

const BaseServersConfig::ServerList* BaseServersConfig::GetServers(ServerNetworkType type) const {
    auto it = _servers.find(type);
    // The pointer refers to the live list, so a later Update changes what it shows.
    return it == _servers.end() || it->second.empty() ? nullptr : &it->second;
}

BaseServersConfig::ServerPtr BaseServersConfig::GetServer(ServerNetworkType type) const {
    const ServerList* list = GetServers(type);
    return list ? list->front() : nullptr;
}

size_t BaseServersConfig::GetServerCount(ServerNetworkType type) const {
    auto it = _servers.find(type);
    return it == _servers.end() ? 0 : it->second.size();
}

BaseServersConfig::ServerPtr BaseServersConfig::GetAnyServer() const {
    // Clan servers are not considered, so null can be returned although a clan server is listed.
    for (ServerNetworkType type :
         {ServerNetworkType::Master, ServerNetworkType::GameLogic, ServerNetworkType::Battle}) {
        if (ServerPtr server = GetServer(type))
            return server;
    }
    return nullptr;
}

ServerConfigManager* ServerConfigManager::Instance() {
    return engine::LazyInstance<ServerConfigManager>([] { return new ServerConfigManager(); });
}

}  // namespace Torva::Network::Config
