/*
 * Turns the texts of the ad-reward answers into plain structs, starting from the defaults and
 * filling in the members that are present.
 */
#include "game/platform/json_ads_rewards.h"

#include "engine/json/json_read.h"

namespace GameLogic::JSON {

std::optional<JSON_FREE_GEMS_VIDEO> JSON_FREE_GEMS_VIDEO::FromText(std::string_view text) {
    namespace json = engine::json;
    auto answer = json::TryParseObject(text);
    if (!answer)
        return std::nullopt;
    const json::Context ctx("the free-gold answer");
    JSON_FREE_GEMS_VIDEO out;
    out.result = json::ReadOr(*answer, "result", false, ctx);
    // Without a "money" object both amounts keep their 0, so {"result":true} reads as a success
    // that grants nothing.
    if (const auto* money = json::ObjectOr(*answer, "money", ctx)) {
        // The nested context ties an error in "vcur" or "rcur" to the "money" member.
        const json::Context m = ctx.Member("money");
        out.money.vcur = json::ReadOr<int32_t>(*money, "vcur", 0, m);
        out.money.rcur = json::ReadOr<int32_t>(*money, "rcur", 0, m);
    }
    return out;
}

std::optional<JSON_OPEN_CHEST_TIME> JSON_OPEN_CHEST_TIME::FromText(std::string_view text) {
    namespace json = engine::json;
    auto answer = json::TryParseObject(text);
    if (!answer)
        return std::nullopt;
    const json::Context ctx("the chest-time answer");
    JSON_OPEN_CHEST_TIME out;
    out.result = json::ReadOr(*answer, "result", false, ctx);
    // Read as 64 bits, because unix seconds outgrow 32 signed bits in 2038.
    out.opTime = json::ReadOr<int64_t>(*answer, "opTime", 0, ctx);
    return out;
}

}  // namespace GameLogic::JSON
