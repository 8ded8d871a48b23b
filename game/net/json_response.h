#pragma once
// The envelope every web answer extends: "result", "page" and "code".
// Answer records derive from it and read their own members after it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "game/foundation/error_info.h"

namespace engine::json {
class Context;
}

namespace GameLogic::JSON {

class JSON_Response {
public:
    virtual ~JSON_Response() = default;

    bool result = false;
    std::string page;
    int32_t code = 0;

    ErrorInfo::CODE GetErrorInfo() const { return static_cast<ErrorInfo::CODE>(code); }
    // "[JSON_Response] result={0}, page={1}, code={2}. ErrorInfo.CODE={3}", the
    // code as a number and by name (the number when it has no name).
    virtual std::string ToString() const;

    // Reads the envelope's members of an answer object; an absent or null
    // member keeps its default, a mistyped one is an engine::json::Error.
    void ReadEnvelope(const nlohmann::json& answer, const engine::json::Context& ctx);
    // The envelope of an answer text; nothing when it is not a JSON object,
    // an engine::json::Error for a mistyped member.
    static std::optional<JSON_Response> FromText(std::string_view text);
};

}  // namespace GameLogic::JSON
