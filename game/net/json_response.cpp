#include "game/net/json_response.h"

#include <nlohmann/json.hpp>

#include "game/foundation/composite_format.h"
#include "game/net/json_fields.h"

namespace GameLogic::JSON {

std::string JSON_Response::ToString() const {
    const auto name = ErrorInfoHelper::GetLocalizationTerm(code);
    return game::FormatComposite(
        "[JSON_Response] result={0}, page={1}, code={2}. ErrorInfo.CODE={3}", result, page, code,
        name ? std::string(*name) : std::to_string(code));
}

void JSON_Response::ReadEnvelope(const nlohmann::json& answer) {
    result = ReadBool(answer, "result");
    page = ReadString(answer, "page");
    code = ReadInt32(answer, "code");
}

std::optional<JSON_Response> JSON_Response::FromText(std::string_view text) {
    auto answer = ParseObject(text);
    if (!answer)
        return std::nullopt;
    JSON_Response response;
    response.ReadEnvelope(*answer);
    return response;
}

}  // namespace GameLogic::JSON
