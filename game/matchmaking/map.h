#pragma once
// One battle map of the catalogue: its scene (system name), the modes it
// supports, the player counts a room on it may have, the level from which
// it is open and whether it is enabled. "Default" is the placeholder map of
// a quick battle on any map; it is never in the catalogue.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "game/matchmaking/map_mode.h"

namespace engine {
class Texture;
}
// The price record; the catalogue's maps have none.
class ShopCost;

namespace GameLogic::JSON {

// One record of the "maps" array of the base lists.
struct JSON_MapBase {
    int32_t i = 0;   // map id
    std::string n;   // system name
    int32_t m = 0;   // supported modes, MapMode::MODE flags or-ed
    std::string p;   // player counts, comma-separated
    int32_t dp = 0;  // index of the default player count
    bool ena = false;
    int32_t nlvl = 0;  // level from which the map is open

    // Missing or null members read as their defaults. A member of another
    // type fails with std::invalid_argument naming it; "ena" takes a bool
    // or the numbers 0 and 1.
    static JSON_MapBase FromJson(const nlohmann::json& item);
};

}  // namespace GameLogic::JSON

class Map {
public:
    static constexpr std::string_view MAP_ICONS_PATH = "Gui/Icons/Maps/";
    static constexpr std::string_view DEFAULT_NAME = "Default";

    // [SECTION] Construction.
    // name and desc are the term suffixes ("map_Harbour_name").
    Map(std::string systemName, std::string name, std::string desc, int32_t modes);
    // Also offers the player counts 4 to 16 in steps of two.
    Map(std::string systemName, std::string name, std::string desc, int32_t modes,
        int32_t defaultPlayerIndex);
    Map(int32_t id, std::string systemName, std::string name, std::string desc, int32_t modes,
        std::vector<std::string> availPlayers, int32_t defaultPlayerIndex,
        std::shared_ptr<const ::ShopCost> price);
    explicit Map(const GameLogic::JSON::JSON_MapBase& record);
    virtual ~Map() = default;

    // The placeholder of a quick battle and of the room creation list.
    static std::shared_ptr<Map> CreateDefault();

    // [SECTION] Catalogue data.
    int32_t MapID = 0;
    std::string SystemName;
    int32_t Modes = 0;
    std::vector<std::string> AvailPlayers;
    int32_t DefaultPlayerIndex = 0;
    std::shared_ptr<const ::ShopCost> ShopCost;

    bool Enabled() const { return _enabled; }
    void SetEnabled(bool value) { _enabled = value; }
    int32_t NeedLvl() const { return _needLvl; }
    void SetNeedLvl(int32_t value) { _needLvl = value; }

    // [SECTION] Texts and icon.
    // The name's term key ("Maps/map_Harbour_name"), not translated.
    std::string Name() const;
    // The translated description.
    std::string Desc() const;
    const std::string& MapIcoName() const { return _mapIcoName.empty() ? SystemName : _mapIcoName; }
    // Loaded on first use and kept; nothing while the texture is missing.
    std::shared_ptr<const engine::Texture> Ico() const;
    void UnloadIco();

    // [SECTION] Modes.
    bool IsDefault() const { return SystemName == DEFAULT_NAME; }
    // Every flag of the argument is supported; NONE always is.
    bool HaveMode(MapMode::MODE mode) const;
    // Appends each single supported flag, ascending, that the list lacks.
    void GetAllowedModes(std::vector<MapMode::MODE>& list) const;

    // [SECTION] Identity and order.
    // Maps are equal when their name terms are.
    virtual bool Equals(const Map& other) const;
    virtual size_t GetHashCode() const;
    // Maps open at the local player's level first, then by ascending level.
    virtual int32_t CompareTo(const Map& other) const;
    virtual std::string ToString() const;
    bool operator==(const Map& other) const { return Equals(other); }

private:
    void SetIcoName();

    std::string _mapIcoName;
    mutable std::shared_ptr<const engine::Texture> ico;
    std::string _name;
    std::string _desc;
    bool _enabled = false;
    int32_t _needLvl = 0;
};
