/*
 * Turns catalogue records into maps and answers questions about their texts, icon, modes and
 * order. FromJson reads one record strictly, and the record constructor derives the text terms
 * from its system name. All constructors end in the four-argument one, which settles the icon
 * name. The icon itself is loaded on request and held until UnloadIco, while CompareTo reads the
 * local player's level afresh at each call.
 */
#include "game/matchmaking/map.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/json/json_read.h"
#include "engine/localization/localization.h"
#include "engine/resources/asset.h"
#include "engine/resources/resources.h"
#include "game/foundation/composite_format.h"
#include "game/matchmaking/local_user_access.h"
#include "game/matchmaking/text_fields.h"

// Sections: base-list record, construction, texts and icon, modes, identity.

namespace GameLogic::JSON {
namespace {

// [SECTION] Base-list record.

// "ena" is a bool in newer lists and 0/1 in older ones.
bool Enabled(const nlohmann::json& item, const engine::json::Context& ctx) {
    const auto it = item.find("ena");
    if (it == item.end() || it->is_null())
        return false;
    if (it->is_boolean())
        return it->get<bool>();
    // Only 0 and 1 pass as numbers; a 2 fails the record instead of counting as true.
    const int32_t n = engine::json::As<int32_t>(*it, ctx.Member("ena"));
    if (n != 0 && n != 1)
        ctx.Member("ena").Fail("is not a bool");
    return n == 1;
}

}  // namespace

JSON_MapBase JSON_MapBase::FromJson(const nlohmann::json& item) {
    namespace json = engine::json;
    const json::Context ctx("a map record");
    try {
        json::AsObject(item, ctx);
        JSON_MapBase record;
        record.i = json::ReadOr<int32_t>(item, "i", 0, ctx);
        record.n = json::ReadOr(item, "n", "", ctx);
        record.m = json::ReadOr<int32_t>(item, "m", 0, ctx);
        record.p = json::ReadOr(item, "p", "", ctx);
        record.dp = json::ReadOr<int32_t>(item, "dp", 0, ctx);
        record.ena = Enabled(item, ctx);
        record.nlvl = json::ReadOr<int32_t>(item, "nlvl", 0, ctx);
        return record;
    } catch (const json::Error& e) {
        // MapList::InitBaseList catches std::invalid_argument to add the record's position, so
        // reader errors must leave here as that type.
        throw std::invalid_argument(e.what());
    }
}

}  // namespace GameLogic::JSON

namespace {

// [SECTION] Construction.

// Maps whose icon is shared with an older version of the same map.
struct IconAlias {
    std::string_view systemName;
    std::string_view icon;
};
constexpr IconAlias kIconAliases[] = {
    {"Bit_map_02", "Bit_map"},
    {"CapeTown_02", "CapeTown"},
    {"OilPlant_02", "OilPlant"},
};

// "Harbour" with "_name" gives "map_Harbour_name"; Name() and Desc() put "Maps/" in front later.
std::string TermSuffix(std::string_view systemName, std::string_view suffix) {
    return "map_" + std::string(systemName) + std::string(suffix);
}

}  // namespace

Map::Map(std::string systemName, std::string name, std::string desc, int32_t modes)
    : SystemName(std::move(systemName)),
      Modes(modes),
      _name(std::move(name)),
      _desc(std::move(desc)) {
    // Reads SystemName, which the initializer list has set by now. The other constructors delegate
    // here and so need no call of their own.
    SetIcoName();
}

Map::Map(std::string systemName, std::string name, std::string desc, int32_t modes,
         int32_t defaultPlayerIndex)
    : Map(std::move(systemName), std::move(name), std::move(desc), modes) {
    // Seven counts, so the indexes run from 0 to 6; index 4, as CreateDefault passes, stands for
    // "12".
    AvailPlayers = {"4", "6", "8", "10", "12", "14", "16"};
    DefaultPlayerIndex = defaultPlayerIndex;
}

Map::Map(int32_t id, std::string systemName, std::string name, std::string desc, int32_t modes,
         std::vector<std::string> availPlayers, int32_t defaultPlayerIndex,
         std::shared_ptr<const ::ShopCost> price)
    : Map(std::move(systemName), std::move(name), std::move(desc), modes) {
    MapID = id;
    AvailPlayers = std::move(availPlayers);
    DefaultPlayerIndex = defaultPlayerIndex;
    ShopCost = std::move(price);
}

Map::Map(const GameLogic::JSON::JSON_MapBase& record)
    : Map(record.n, TermSuffix(record.n, "_name"), TermSuffix(record.n, "_desc"), record.m) {
    MapID = record.i;
    AvailPlayers = matchmaking::Split(record.p, ',');
    DefaultPlayerIndex = record.dp;
    _enabled = record.ena;
    _needLvl = record.nlvl;
}

std::shared_ptr<Map> Map::CreateDefault() {
    // With no mode flags set, HaveMode is true for NONE alone and GetAllowedModes adds nothing.
    return std::make_shared<Map>(std::string(DEFAULT_NAME), "map_Default_name", "", 0, 4);
}

void Map::SetIcoName() {
    // An empty icon name makes MapIcoName fall back to the system name, which is the case for
    // every map without an alias.
    _mapIcoName.clear();
    for (const IconAlias& alias : kIconAliases) {
        if (alias.systemName == SystemName)
            _mapIcoName = alias.icon;
    }
}

// [SECTION] Texts and icon.

std::string Map::Name() const {
    return "Maps/" + _name;
}

std::string Map::Desc() const {
    return engine::Localization::GetText("Maps/" + _desc);
}

std::shared_ptr<const engine::Texture> Map::Ico() const {
    // While ico is null each call tries the load again, so a texture that was missing earlier can
    // still appear.
    if (!ico)
        ico = engine::Resources::LoadTexture(std::string(MAP_ICONS_PATH) + MapIcoName());
    return ico;
}

void Map::UnloadIco() {
    if (!ico)
        return;
    engine::Resources::UnloadAsset(ico);
    // Forgetting the pointer makes the next Ico() load the texture anew.
    ico.reset();
}

// [SECTION] Modes.

bool Map::HaveMode(MapMode::MODE mode) const {
    const auto flags = static_cast<int32_t>(mode);
    // Compares with the flags rather than with zero, because all of them must be present. Modes 5
    // against a mode of 3 leaves 1, which is not 3, so the answer is false.
    return (Modes & flags) == flags;
}

void Map::GetAllowedModes(std::vector<MapMode::MODE>& list) const {
    // Walks the single bits from DEATHMATCH (1) to ZOMBIE (64); a mode with a higher flag would
    // need a higher limit here. Modes 5 appends DEATHMATCH, then CAPTURE_THE_FLAG. The search
    // keeps out duplicates when one list collects the modes of several maps.
    for (int32_t flag = 1; flag <= 64; flag <<= 1) {
        const auto mode = static_cast<MapMode::MODE>(flag);
        if ((Modes & flag) != 0 && std::find(list.begin(), list.end(), mode) == list.end())
            list.push_back(mode);
    }
}

// [SECTION] Identity and order.

bool Map::Equals(const Map& other) const {
    return Name() == other.Name();
}

size_t Map::GetHashCode() const {
    return std::hash<std::string>{}(SystemName + ";" + _name + ";" + _desc);
}

// A negative result puts this map first. At level 10, maps needing 3, 8 and 12 sort in that order;
// two maps needing the same level tie at 0 whatever their names.
int32_t Map::CompareTo(const Map& other) const {
    const int16_t level = LocalUserAccess::Level();
    const bool open = _needLvl <= level;
    const bool otherOpen = other._needLvl <= level;
    if (open != otherOpen)
        return open ? -1 : 1;
    return _needLvl < other._needLvl ? -1 : (_needLvl > other._needLvl ? 1 : 0);
}

std::string Map::ToString() const {
    std::string players;
    for (const std::string& count : AvailPlayers)
        players += (players.empty() ? "" : ",") + count;
    return game::FormatComposite(
        "[Map] MapID={0}, SystemName={1}, Modes={2}, AvailPlayers={3}, DefaultPlayerIndex={4}, "
        "IsDefault={5}, Name={6}, Desc={7}, Enabled={8}, NeedLvl={9}",
        MapID, SystemName, Modes, players, DefaultPlayerIndex, IsDefault(), Name(), Desc(),
        _enabled, _needLvl);
}
