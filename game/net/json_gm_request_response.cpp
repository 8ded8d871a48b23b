#include "game/net/json_gm_request_response.h"

#include <nlohmann/json.hpp>

#include "game/foundation/composite_format.h"
#include "game/net/json_fields.h"

namespace GameLogic::JSON {

std::string JSON_GMRequestResponse::ToString() const {
    return game::FormatComposite("[JSON_GMRequestResponse] result={0}, req={1}", result, req);
}

JSON_GMRequestResponse JSON_GMRequestResponse::FromJson(const nlohmann::json& answer) {
    JSON_GMRequestResponse r;
    r.ReadEnvelope(answer);
    r.req = ReadString(answer, "req");
    return r;
}

std::optional<JSON_GMRequestResponse> JSON_GMRequestResponse::FromText(std::string_view text) {
    auto answer = ParseObject(text);
    if (!answer)
        return std::nullopt;
    return FromJson(*answer);
}

}  // namespace GameLogic::JSON
