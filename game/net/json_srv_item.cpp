#include "game/net/json_srv_item.h"

#include <nlohmann/json.hpp>

#include "game/net/json_fields.h"

namespace GameLogic::JSON {

std::optional<JSON_SrvItem> JSON_SrvItem::FromJson(const nlohmann::json& item) {
    if (!item.is_object())
        return std::nullopt;
    JSON_SrvItem s;
    s.i = ReadInt32(item, "i");
    s.t = ReadInt32(item, "t");
    s.h = ReadString(item, "h");
    s.h6 = ReadString(item, "h6");
    s.tcp = ReadInt32(item, "tcp");
    s.udp = ReadInt32(item, "udp");
    return s;
}

}  // namespace GameLogic::JSON
