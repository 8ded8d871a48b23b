/*
 * Reads the members that answer records share and formats them as one line of text. Derived
 * records call ReadEnvelope on themselves before their own members; FromText does the same for a
 * bare envelope.
 */
#include "game/net/json_response.h"

#include "engine/json/json_read.h"
#include "game/foundation/composite_format.h"

namespace GameLogic::JSON {

std::string JSON_Response::ToString() const {
    const auto name = ErrorInfoHelper::GetLocalizationTerm(code);
    return game::FormatComposite(
        "[JSON_Response] result={0}, page={1}, code={2}. ErrorInfo.CODE={3}", result, page, code,
        name ? std::string(*name) : std::to_string(code));
}

void JSON_Response::ReadEnvelope(const nlohmann::json& answer, const engine::json::Context& ctx) {
    namespace json = engine::json;
    // Members are assigned one by one, so an error on "code" leaves "result" and "page" already
    // overwritten.
    result = json::ReadOr(answer, "result", false, ctx);
    page = json::ReadOr(answer, "page", "", ctx);
    code = json::ReadOr<int32_t>(answer, "code", 0, ctx);
}

std::optional<JSON_Response> JSON_Response::FromText(std::string_view text) {
    auto answer = engine::json::TryParseObject(text);
    if (!answer)
        return std::nullopt;
    JSON_Response response;
    response.ReadEnvelope(*answer, engine::json::Context("the answer"));
    return response;
}

}  // namespace GameLogic::JSON
