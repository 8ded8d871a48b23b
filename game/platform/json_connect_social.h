#pragma once
// The answer of the account-linking call: the envelope, and, when the
// platform account already belongs to a game profile, that profile and its
// device credentials. A member counts as present when the answer has it
// with a value other than null. The answer holds credentials: it is never
// written to a log.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "game/net/json_response.h"

namespace GameLogic::JSON {

struct JSON_ConnectioRegData {
    std::optional<std::string> reguid;
    std::string regtoken;
};

struct JSON_Uinfo {
    uint32_t u_id = 0;
    std::optional<std::string> un;
    int32_t lvl = 0;
    // Carried, not read.
    int32_t vcur = 0;
    int32_t rcur = 0;
    bool isP = false;
    int32_t pE = 0;
    int16_t dN = 0;
    int32_t dT = 0;
};

class JSON_ConnectSocial : public JSON_Response {
public:
    std::optional<JSON_ConnectioRegData> reg;
    std::optional<JSON_Uinfo> uinfo;

    // The platform account belongs to a game profile: "uinfo" with "un" and
    // "reg" with "reguid".
    bool OwnedByProfile() const { return uinfo && uinfo->un && reg && reg->reguid; }

    // Nothing when the text is not a JSON object; an engine::json::Error
    // for a mistyped member.
    static std::optional<JSON_ConnectSocial> FromText(std::string_view text);
};

}  // namespace GameLogic::JSON
