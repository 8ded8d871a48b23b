#pragma once
// The inventory answer ("page=pl&act=inv") as typed records: what the
// player owns per kind, and the server's clock. A member the answer lacks
// (or sends as null) keeps its default; a member of another type or out of
// its field's range is an engine::json::Error naming the answer and the key.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "game/net/json_response.h"

namespace GameLogic::JSON {

struct JSON_InventoryBlueprint {
    int32_t id = 0;
    int32_t cnt = 0;
};

struct JSON_InventoryItemWithDuration {
    int32_t id = 0;
    int32_t eD = 0;  // end in unix seconds; 0: none given
};
struct JSON_InventoryTaunt : JSON_InventoryItemWithDuration {};
struct JSON_InventoryEnhancer : JSON_InventoryItemWithDuration {};

struct JSON_InventoryWeapon : JSON_InventoryItemWithDuration {
    int32_t u_id = 0;  // non-zero: held for good, whatever "eD" says
    int32_t s1 = 0, s2 = 0, s3 = 0, s4 = 0, s5 = 0, s6 = 0;
};

// An owned chest: its slot (0-4, or 99 for one just bought), draws left,
// the end of its unlock countdown and its undrawn drops ("res").
struct JSON_InventoryChest {
    int32_t id = 0;
    int32_t slot = 0;
    int32_t roolCnt = 0;
    uint32_t opTime = 0;
    std::string res;
    static JSON_InventoryChest FromNode(const nlohmann::json& node);
};

struct JSON_InventoryWear {
    int32_t id = 0;
    int32_t u_id = 0;
};

struct JSON_InventoryGrenade {
    int16_t id = 0;
    int16_t cnt = 0;
};

struct JSON_InventoryWeaponPart {
    int32_t id = 0;
};

struct JSON_InventoryBooster {
    int16_t id = 0;
    int16_t cnt = 0;
};

// Declared beside the others; no answer fills it.
struct JSON_InventoryItem {
    std::string t_id;
    std::string eD;
    std::string itype;
    std::string it;
};

// Each list is absent (nothing) when the answer lacks its key.
struct JSON_InventoryData {
    std::optional<std::vector<JSON_InventoryBlueprint>> bp;
    std::optional<std::vector<JSON_InventoryTaunt>> ta;
    std::optional<std::vector<JSON_InventoryEnhancer>> en;
    std::optional<std::vector<JSON_InventoryChest>> ch;
    std::optional<std::vector<JSON_InventoryWear>> wr;
    std::optional<std::vector<JSON_InventoryWeapon>> we;
    std::optional<std::vector<JSON_InventoryGrenade>> gr;
    std::optional<std::vector<JSON_InventoryWeaponPart>> wep;
    std::optional<std::vector<JSON_InventoryBooster>> bo;
    std::string items;  // not read
};

class JSON_Inventory : public JSON_Response {
public:
    std::optional<JSON_InventoryData> data;
    uint32_t st = 0;  // the server's unix seconds; 0: not given

    // Nothing when the text is not a JSON object.
    static std::optional<JSON_Inventory> Parse(std::string_view text);
    static JSON_Inventory FromNode(const nlohmann::json& answer);
};

}  // namespace GameLogic::JSON
