#include "game/net/json_auth.h"

#include <nlohmann/json.hpp>

#include "game/net/json_fields.h"

namespace GameLogic::JSON {

std::optional<JSON_Auth> JSON_Auth::FromText(std::string_view text) {
    auto answer = ParseObject(text);
    if (!answer)
        return std::nullopt;
    JSON_Auth a;
    a.ReadEnvelope(*answer);
    a.user_id = ReadUInt32(*answer, "user_id");
    a.key = ReadString(*answer, "key");
    a.v = ReadString(*answer, "v");
    a.error = ReadInt32(*answer, "error");
    a.reguid = ReadOptionalString(*answer, "reguid");
    a.regtoken = ReadOptionalString(*answer, "regtoken");
    a.ig = ReadBool(*answer, "ig");
    a.st = ReadUInt32(*answer, "st");
    a.ipv6 = ReadBool(*answer, "ipv6");
    if (auto srvs = answer->find("srvs"); srvs != answer->end() && srvs->is_array()) {
        for (const auto& item : *srvs) {
            if (auto s = JSON_SrvItem::FromJson(item))
                a.srvs.push_back(std::move(*s));
        }
    }
    return a;
}

}  // namespace GameLogic::JSON
