#pragma once
// The answers of the ad-reward calls. A missing or null member reads as 0 or
// false; FromText gives nothing for a text that is not a JSON object and
// throws an engine::json::Error for a mistyped member.

#include <cstdint>
#include <optional>
#include <string_view>

namespace GameLogic::JSON {

struct JSON_FREE_MONEY {
    int32_t vcur = 0;  // soft currency granted
    int32_t rcur = 0;  // hard currency granted
};

struct JSON_FREE_GEMS_VIDEO {
    bool result = false;
    JSON_FREE_MONEY money;

    // Nothing when the text is not a JSON object.
    static std::optional<JSON_FREE_GEMS_VIDEO> FromText(std::string_view text);
};

struct JSON_OPEN_CHEST_TIME {
    bool result = false;
    int64_t opTime = 0;  // the new end of the chest's unlock, unix seconds

    static std::optional<JSON_OPEN_CHEST_TIME> FromText(std::string_view text);
};

}  // namespace GameLogic::JSON
