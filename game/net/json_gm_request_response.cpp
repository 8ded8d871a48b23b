/*
 * Builds the record by reading the shared envelope and then "req"; FromText only parses and
 * delegates to FromJson, so both ways in follow the same member rules.
 */
#include "game/net/json_gm_request_response.h"

#include "engine/json/json_read.h"
#include "game/foundation/composite_format.h"

namespace GameLogic::JSON {

std::string JSON_GMRequestResponse::ToString() const {
    return game::FormatComposite("[JSON_GMRequestResponse] result={0}, req={1}", result, req);
}

JSON_GMRequestResponse JSON_GMRequestResponse::FromJson(const nlohmann::json& answer,
                                                        const engine::json::Context& ctx) {
    JSON_GMRequestResponse r;
    r.ReadEnvelope(answer, ctx);
    // An absent "req" reads as the empty text, which the typed JSONHelper::SendChangeRequest takes
    // as nothing to forward.
    r.req = engine::json::ReadOr(answer, "req", "", ctx);
    return r;
}

std::optional<JSON_GMRequestResponse> JSON_GMRequestResponse::FromText(std::string_view text) {
    auto answer = engine::json::TryParseObject(text);
    if (!answer)
        return std::nullopt;
    return FromJson(*answer, engine::json::Context("the answer"));
}

}  // namespace GameLogic::JSON
