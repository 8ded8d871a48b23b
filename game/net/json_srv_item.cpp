/*
 * Copies one server entry into a plain record, member by member, with absent ones left at 0 or
 * empty.
 */
#include "game/net/json_srv_item.h"

#include "engine/json/json_read.h"

namespace GameLogic::JSON {

JSON_SrvItem JSON_SrvItem::FromJson(const nlohmann::json& item, const engine::json::Context& ctx) {
    namespace json = engine::json;
    // Called for its check alone: an element that is not an object fails before its members are
    // read.
    json::AsObject(item, ctx);
    JSON_SrvItem s;
    s.i = json::ReadOr<int32_t>(item, "i", 0, ctx);
    s.t = json::ReadOr<int32_t>(item, "t", 0, ctx);
    s.h = json::ReadOr(item, "h", "", ctx);
    s.h6 = json::ReadOr(item, "h6", "", ctx);
    s.tcp = json::ReadOr<int32_t>(item, "tcp", 0, ctx);
    s.udp = json::ReadOr<int32_t>(item, "udp", 0, ctx);
    return s;
}

}  // namespace GameLogic::JSON
