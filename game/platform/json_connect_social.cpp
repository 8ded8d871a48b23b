/*
 * Builds the account-linking answer from its text: the common envelope first, then the two
 * optional parts, "reg" and "uinfo". Each part is set only when its object is present, which is
 * what OwnedByProfile relies on.
 */
#include "game/platform/json_connect_social.h"

#include "engine/json/json_read.h"

namespace GameLogic::JSON {

std::optional<JSON_ConnectSocial> JSON_ConnectSocial::FromText(std::string_view text) {
    namespace json = engine::json;
    auto answer = json::TryParseObject(text);
    if (!answer)
        return std::nullopt;
    const json::Context ctx("the account-linking answer");
    JSON_ConnectSocial out;
    out.ReadEnvelope(*answer, ctx);
    if (const auto* reg = json::ObjectOr(*answer, "reg", ctx)) {
        const json::Context r = ctx.Member("reg");
        // A missing "reguid" stays distinct from an empty one, since ownership is decided by its
        // presence; a missing "regtoken" just becomes empty.
        out.reg = JSON_ConnectioRegData{json::ReadOptional<std::string>(*reg, "reguid", r),
                                        json::ReadOr(*reg, "regtoken", "", r)};
    }
    if (const auto* u = json::ObjectOr(*answer, "uinfo", ctx)) {
        const json::Context c = ctx.Member("uinfo");
        JSON_Uinfo info;
        info.u_id = json::ReadOr<uint32_t>(*u, "u_id", 0, c);
        info.un = json::ReadOptional<std::string>(*u, "un", c);
        info.lvl = json::ReadOr<int32_t>(*u, "lvl", 0, c);
        info.vcur = json::ReadOr<int32_t>(*u, "vcur", 0, c);
        info.rcur = json::ReadOr<int32_t>(*u, "rcur", 0, c);
        info.isP = json::ReadOr(*u, "isP", false, c);
        info.pE = json::ReadOr<int32_t>(*u, "pE", 0, c);
        info.dN = json::ReadOr<int16_t>(*u, "dN", 0, c);
        info.dT = json::ReadOr<int32_t>(*u, "dT", 0, c);
        // Assigned only after the reads have succeeded; an empty "uinfo" object still sets it,
        // with zeros and no name.
        out.uinfo = info;
    }
    return out;
}

}  // namespace GameLogic::JSON
