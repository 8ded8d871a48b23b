/*
 * Holds one server's addresses, ports and load figures, and converts IPv4 text to and from a
 * packed integer. The constructor copies a listed item and sends the IPv4 host through SetHostV4,
 * which keeps the text and its packed form in step. Name, ToString, equality and Hash all ask Host
 * for the address, so their results follow the address family that NetworkTypeChecker reports at
 * the time of the call. Parsing failures are reported and end as 0 instead of being thrown to the
 * caller.
 */
#include "game/net/server_config.h"

#include <charconv>
#include <vector>

#include "engine/core/log.h"
#include "game/foundation/composite_format.h"
#include "game/foundation/exception_analytic.h"
#include "game/net/available_ip_type.h"

namespace Torva::Network::Config::ServerConf {

std::string_view ServerNetworkTypeName(ServerNetworkType type) {
    switch (type) {
        case ServerNetworkType::None:
            return "None";
        case ServerNetworkType::GameLogic:
            return "GameLogic";
        case ServerNetworkType::Battle:
            return "Battle";
        case ServerNetworkType::Clan:
            return "Clan";
        case ServerNetworkType::Master:
            return "Master";
    }
    return {};
}

namespace {

// An enum member's name, or its number when it has none.
std::string TypeText(ServerNetworkType type) {
    // An empty name means the kind is outside the enum, so kind 9 is printed as "9".
    const std::string_view name = ServerNetworkTypeName(type);
    return name.empty() ? std::to_string(static_cast<int32_t>(type)) : std::string(name);
}

}  // namespace

// [SECTION] additional info

ServerAdditionalInfo::ServerAdditionalInfo(int32_t capacityMin, int32_t capacityMax, int32_t lag,
                                           int32_t netlinkPing, int32_t averagePing, int32_t memory,
                                           int32_t cpu) {
    Update(capacityMin, capacityMax, lag, netlinkPing, averagePing, memory, cpu);
}

void ServerAdditionalInfo::Update(int32_t capacityMin, int32_t capacityMax, int32_t lag,
                                  int32_t netlinkPing, int32_t averagePing, int32_t memory,
                                  int32_t cpu) {
    CapacityMin = capacityMin;
    CapacityMax = capacityMax;
    Lag = lag;
    NetlinkPing = netlinkPing;
    AveragePing = averagePing;
    Memory = memory;
    CPU = cpu;
}

std::string ServerAdditionalInfo::ToString() const {
    return game::FormatComposite(
        "[ServerAdditionalInfo] CapacityMin={0}, CapacityMax={1}, Lag={2}, NetlinkPing={3}, "
        "AveragePing={4}, Memory={5}, CPU={6}",
        CapacityMin, CapacityMax, Lag, NetlinkPing, AveragePing, Memory, CPU);
}

// [SECTION] server record

ServerConfig::ServerConfig(const GameLogic::JSON::JSON_SrvItem& item, std::string region,
                           ServerNetworkType type)
    : ID(item.i),
      Type(type),
      HostV6(item.h6),
      Region(std::move(region)),
      TcpPort(item.tcp),
      UdpPort(item.udp) {
    // Goes through the setter so that HostIPV4Integer is filled too; an empty host is logged and
    // leaves it 0.
    SetHostV4(item.h);
}

void ServerConfig::SetHostV4(std::string host) {
    _hostV4 = std::move(host);
    HostIPV4Integer = ServerIPToInt(_hostV4);
}

const std::string& ServerConfig::Host() const {
    // Decided anew on each call. Since Hash and equality build on it, the address family must stay
    // unchanged while records serve as keys in a hash map.
    return NetworkTypeChecker::AvailableIPType() == NetworkTypeChecker::IPType::IPV6 ? HostV6
                                                                                     : _hostV4;
}

std::string ServerConfig::Name() const {
    return game::FormatComposite("Srv {0} {1} {2}:[{3}/{4}]", ID, TypeText(Type), Host(), TcpPort,
                                 UdpPort);
}

std::string ServerConfig::ToString() const {
    return game::FormatComposite(
        "[ServerConfig] ID={0}, Type={1}, Host={2}, TcpPort={3}, UdpPort={4}, Region={5}, "
        "AdditionalInfo={6}",
        ID, TypeText(Type), Host(), TcpPort, UdpPort, Region, _additionalInfo.ToString());
}

bool ServerConfig::operator==(const ServerConfig& other) const {
    // Region, the load figures and the host of the family not in use play no part, so fresh probe
    // results do not change a record's identity.
    return Type == other.Type && ID == other.ID && Host() == other.Host() &&
           TcpPort == other.TcpPort && UdpPort == other.UdpPort;
}

size_t ServerConfig::Hash() const {
    // Covers the same five fields as operator==, which keeps equal records at equal hashes; a
    // field added to one has to be added to the other.
    return std::hash<std::string>()(
        game::FormatComposite("{0}:{1}:{2}:{3}:{4}", ID, TypeText(Type), Host(), TcpPort, UdpPort));
}

uint32_t ServerConfig::ServerIPToInt(std::string_view serverIP) {
    if (serverIP.empty()) {
        engine::Log::Error("[ServerConfig.ServerIPToInt(string)] serverIP is null or empty.");
        return 0;
    }
    // Kept for the messages, because serverIP itself is cut short when it has a port.
    const std::string original(serverIP);
    if (const size_t colon = serverIP.find(':'); colon != std::string_view::npos) {
        serverIP = serverIP.substr(0, colon);
        engine::Log::Error(
            "[ServerConfig.ServerIPToInt(string)] serverIP {} carries a port; the "
            "port is ignored.",
            original);
    }
    std::vector<std::string_view> parts;
    for (size_t start = 0;;) {
        const size_t dot = serverIP.find('.', start);
        // For the last part dot is npos, and substr limits the oversized count to the end of the
        // text. Empty parts are kept, so "1..2.3" still gives four parts and fails at the number
        // check.
        parts.push_back(serverIP.substr(start, dot - start));
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    if (parts.size() < 2) {
        engine::Log::Error("[ServerConfig.ServerIPToInt(string)] serverIP {} is invalid.",
                           original);
        return 0;
    }
    auto fail = [&](std::string_view why) -> uint32_t {
        ExceptionAnalytic::Instance()->AddException(
            "[ServerConfig.ServerIPToInt(string)] Exception! serverIP={0}. msg={1}, stackTrace={2}",
            original, why, "");
        return 0;
    };
    // Text with two or three parts is reported through ExceptionAnalytic, whereas a single part
    // was only logged above. Parts after the fourth are ignored.
    if (parts.size() < 4)
        return fail("Index was outside the bounds of the array.");
    uint32_t packed = 0;
    for (size_t i = 0; i < 4; ++i) {
        uint32_t value = 0;
        const std::string_view p = parts[i];
        auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), value);
        // from_chars stops at the first character that is not a digit, so the end check is what
        // rejects "12a"; signs and blanks are refused as well.
        if (p.empty() || ec != std::errc() || end != p.data() + p.size())
            return fail("Input string was not in a correct format.");
        // Unmasked, as the servers' packing is: a part above 255 spills over.
        packed |= value << (8 * (3 - i));
    }
    return packed;
}

std::optional<std::string> ServerConfig::ServerIPToString(uint32_t packed) {
    if (packed == 0)
        return std::nullopt;
    return std::to_string(packed >> 24 & 0xFF) + "." + std::to_string(packed >> 16 & 0xFF) + "." +
           std::to_string(packed >> 8 & 0xFF) + "." + std::to_string(packed & 0xFF);
}

}  // namespace Torva::Network::Config::ServerConf
