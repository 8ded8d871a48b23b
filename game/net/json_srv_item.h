#pragma once
// One realtime server of the sign-in answer's "srvs".

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace engine::json {
class Context;
}

namespace GameLogic::JSON {

struct JSON_SrvItem {
    int32_t i = 0;    // server id
    int32_t t = 0;    // server kind (ServerNetworkType)
    std::string h;    // IPv4 host
    std::string h6;   // IPv6 host
    int32_t tcp = 0;  // TCP port
    int32_t udp = 0;  // UDP port

    // Typed reading; an engine::json::Error for an element that is not an
    // object or a mistyped member.
    static JSON_SrvItem FromJson(const nlohmann::json& item, const engine::json::Context& ctx);
};

}  // namespace GameLogic::JSON
