#include "game/platform/json_connect_social.h"

#include <nlohmann/json.hpp>

#include "game/net/json_fields.h"

namespace GameLogic::JSON {
namespace {

const nlohmann::json* Object(const nlohmann::json& answer, std::string_view key) {
    auto it = answer.find(key);
    return it != answer.end() && it->is_object() ? &*it : nullptr;
}

}  // namespace

std::optional<JSON_ConnectSocial> JSON_ConnectSocial::FromText(std::string_view text) {
    auto answer = ParseObject(text);
    if (!answer)
        return std::nullopt;
    JSON_ConnectSocial out;
    out.ReadEnvelope(*answer);
    if (const nlohmann::json* reg = Object(*answer, "reg")) {
        out.reg =
            JSON_ConnectioRegData{ReadOptionalString(*reg, "reguid"), ReadString(*reg, "regtoken")};
    }
    if (const nlohmann::json* u = Object(*answer, "uinfo")) {
        JSON_Uinfo info;
        info.u_id = ReadUInt32(*u, "u_id");
        info.un = ReadOptionalString(*u, "un");
        info.lvl = ReadInt32(*u, "lvl");
        info.vcur = ReadInt32(*u, "vcur");
        info.rcur = ReadInt32(*u, "rcur");
        info.isP = ReadBool(*u, "isP");
        info.pE = ReadInt32(*u, "pE");
        const int32_t dN = ReadInt32(*u, "dN");
        info.dN = dN >= INT16_MIN && dN <= INT16_MAX ? static_cast<int16_t>(dN) : int16_t{0};
        info.dT = ReadInt32(*u, "dT");
        out.uinfo = info;
    }
    return out;
}

}  // namespace GameLogic::JSON
