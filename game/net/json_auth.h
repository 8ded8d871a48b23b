#pragma once
// The sign-in answer: the envelope, the session, the version the server
// expects, newly issued device credentials, and the realtime servers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/net/json_response.h"
#include "game/net/json_srv_item.h"

namespace GameLogic::JSON {

class JSON_Auth : public JSON_Response {
public:
    uint32_t user_id = 0;               // 0: no account
    std::string key;                    // the session key
    std::string v;                      // the app version the server expects; empty when none
    int32_t error = 0;                  // why no account came back
    std::optional<std::string> reguid;  // credentials issued to this device, if any
    std::optional<std::string> regtoken;
    bool ig = false;  // a guest account
    uint32_t st = 0;  // server time, unix seconds
    bool ipv6 = false;
    std::vector<JSON_SrvItem> srvs;

    // Nothing when the text is not a JSON object; an engine::json::Error
    // naming "the sign-in answer" and the key for a mistyped member.
    static std::optional<JSON_Auth> FromText(std::string_view text);
};

}  // namespace GameLogic::JSON
