#pragma once
// A web answer that carries a signed request under "req": the text the
// client forwards unchanged to the game-logic server.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "game/net/json_response.h"

namespace GameLogic::JSON {

class JSON_GMRequestResponse : public JSON_Response {
public:
    std::string req;

    // "[JSON_GMRequestResponse] result={0}, req={1}"
    std::string ToString() const override;

    // A mistyped member is an engine::json::Error.
    static JSON_GMRequestResponse FromJson(const nlohmann::json& answer,
                                           const engine::json::Context& ctx);
    // Nothing when the text is not a JSON object.
    static std::optional<JSON_GMRequestResponse> FromText(std::string_view text);
};

}  // namespace GameLogic::JSON
