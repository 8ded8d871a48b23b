/*
 * Turns the text of a sign-in answer into a JSON_Auth, giving absent plain members a default such
 * as 0, false or an empty string.
 */
#include "game/net/json_auth.h"

#include "engine/json/json_read.h"

namespace GameLogic::JSON {

std::optional<JSON_Auth> JSON_Auth::FromText(std::string_view text) {
    namespace json = engine::json;
    auto answer = json::TryParseObject(text);
    if (!answer)
        return std::nullopt;
    const json::Context ctx("the sign-in answer");
    JSON_Auth a;
    a.ReadEnvelope(*answer, ctx);
    a.user_id = json::ReadOr<uint32_t>(*answer, "user_id", 0, ctx);
    a.key = json::ReadOr(*answer, "key", "", ctx);
    a.v = json::ReadOr(*answer, "v", "", ctx);
    a.error = json::ReadOr<int32_t>(*answer, "error", 0, ctx);
    // Kept optional so that "nothing issued" differs from an issued empty text.
    a.reguid = json::ReadOptional<std::string>(*answer, "reguid", ctx);
    a.regtoken = json::ReadOptional<std::string>(*answer, "regtoken", ctx);
    a.ig = json::ReadOr(*answer, "ig", false, ctx);
    a.st = json::ReadOr<uint32_t>(*answer, "st", 0, ctx);
    a.ipv6 = json::ReadOr(*answer, "ipv6", false, ctx);
    if (const auto* srvs = json::ArrayOr(*answer, "srvs", ctx)) {
        // The context carries the list name and index, so an error in one server record can say
        // which one; such an error ends the whole parse.
        for (size_t i = 0; i < srvs->size(); ++i)
            a.srvs.push_back(JSON_SrvItem::FromJson((*srvs)[i], ctx.Member("srvs").Element(i)));
    }
    return a;
}

}  // namespace GameLogic::JSON
