#pragma once
// One realtime server as the sign-in answer lists it: kind, id, both hosts,
// both ports, the region the list came for, and the load and ping figures
// the probes fill in. Which host a connection uses follows the address
// family the reachability check chose.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "game/net/json_srv_item.h"

namespace Torva::Network::Config::ServerConf {

enum class ServerNetworkType : int32_t {
    None = 0,
    GameLogic = 1,
    Battle = 2,
    Clan = 3,
    Master = 4
};
std::string_view ServerNetworkTypeName(ServerNetworkType type);

class ServerAdditionalInfo {
public:
    ServerAdditionalInfo() = default;
    ServerAdditionalInfo(int32_t capacityMin, int32_t capacityMax, int32_t lag, int32_t netlinkPing,
                         int32_t averagePing, int32_t memory, int32_t cpu);

    void Update(int32_t capacityMin, int32_t capacityMax, int32_t lag, int32_t netlinkPing,
                int32_t averagePing, int32_t memory, int32_t cpu);
    void CopyFrom(const ServerAdditionalInfo& other) { *this = other; }
    // "[ServerAdditionalInfo] CapacityMin={0}, CapacityMax={1}, Lag={2},
    // NetlinkPing={3}, AveragePing={4}, Memory={5}, CPU={6}"
    std::string ToString() const;

    int32_t CapacityMin = -1;  // the players on the server as the probes report it
    int32_t CapacityMax = 1000;
    int32_t Lag = 0;
    int32_t NetlinkPing = 0;  // return-trip time of a probe connection, ms
    int32_t AveragePing = 0;
    int32_t Memory = 0;
    int32_t CPU = 0;
};

class ServerConfig {
public:
    ServerConfig(const GameLogic::JSON::JSON_SrvItem& item, std::string region,
                 ServerNetworkType type);

    int32_t ID = 0;
    ServerNetworkType Type = ServerNetworkType::None;

    const std::string& HostV4() const { return _hostV4; }
    // Also repacks HostIPV4Integer.
    void SetHostV4(std::string host);
    uint32_t HostIPV4Integer = 0;  // 0 when the host does not parse
    std::string HostV6;
    std::string Region;
    int32_t TcpPort = 0;
    int32_t UdpPort = 0;
    ServerAdditionalInfo& AdditionalInfo() { return _additionalInfo; }
    const ServerAdditionalInfo& AdditionalInfo() const { return _additionalInfo; }

    // HostV6 once the reachability check chose IPv6, else the IPv4 host.
    const std::string& Host() const;
    // "Srv {0} {1} {2}:[{3}/{4}]": id, kind, Host, TCP and UDP port.
    std::string Name() const;
    // "[ServerConfig] ID={0}, Type={1}, Host={2}, TcpPort={3}, UdpPort={4},
    // Region={5}, AdditionalInfo={6}"
    std::string ToString() const;
    bool IsEqualsHost(std::string_view host) const { return host == _hostV4 || host == HostV6; }

    // Equal in kind, id, Host and both ports; records serve as map keys.
    bool operator==(const ServerConfig& other) const;
    size_t Hash() const;

    // The IPv4 text packed big-endian (first number highest); 0 when it
    // cannot be read. A ":port" tail is dropped; parts are not masked.
    static uint32_t ServerIPToInt(std::string_view serverIP);
    // Dotted text from the highest byte down; nothing for 0.
    static std::optional<std::string> ServerIPToString(uint32_t packed);

private:
    std::string _hostV4;
    ServerAdditionalInfo _additionalInfo;
};

}  // namespace Torva::Network::Config::ServerConf

template <>
struct std::hash<Torva::Network::Config::ServerConf::ServerConfig> {
    size_t operator()(const Torva::Network::Config::ServerConf::ServerConfig& s) const {
        return s.Hash();
    }
};
