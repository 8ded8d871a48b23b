#include "game/platform/json_ads_rewards.h"

#include <nlohmann/json.hpp>

#include "game/net/json_fields.h"

namespace GameLogic::JSON {

std::optional<JSON_FREE_GEMS_VIDEO> JSON_FREE_GEMS_VIDEO::FromText(std::string_view text) {
    auto answer = ParseObject(text);
    if (!answer)
        return std::nullopt;
    JSON_FREE_GEMS_VIDEO out;
    out.result = ReadBool(*answer, "result");
    if (auto money = answer->find("money"); money != answer->end() && money->is_object()) {
        out.money.vcur = ReadInt32(*money, "vcur");
        out.money.rcur = ReadInt32(*money, "rcur");
    }
    return out;
}

std::optional<JSON_OPEN_CHEST_TIME> JSON_OPEN_CHEST_TIME::FromText(std::string_view text) {
    auto answer = ParseObject(text);
    if (!answer)
        return std::nullopt;
    JSON_OPEN_CHEST_TIME out;
    out.result = ReadBool(*answer, "result");
    out.opTime = ReadInteger(*answer, "opTime").value_or(0);
    return out;
}

}  // namespace GameLogic::JSON
