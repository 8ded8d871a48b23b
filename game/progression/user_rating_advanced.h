#pragma once
// A player's full statistics record: profile part, equipped weapons and worn
// items, clan, lifetime totals and the per-weapon, per-mode and per-map
// records, filled from the web API's statistics answer and grown by the
// increments of a post-battle save.
//
//   UserRatingAdvanced record(answer, /*isLocal=*/false);
//   record.AddPlayerStat(saveTotals);

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/json/json_read.h"
#include "engine/realtime/value.h"
#include "game/matchmaking/map_mode.h"
#include "game/social/comrades_manager.h"

class Weapon;
class Wear;
class Map;

namespace GameLogic::JSON {

// "weap": the seven weapon slots' ids, 0 for an empty slot.
struct JSON_WeaponSlot {
    int32_t id1 = 0, id2 = 0, id3 = 0, id4 = 0, id5 = 0, id6 = 0, id7 = 0;
    static JSON_WeaponSlot Read(const nlohmann::json& value, const engine::json::Context& ctx);
};

// "view": the worn items' ids, 0 for an empty slot.
struct JSON_WearSlot {
    int32_t hat = 0, head = 0, mask = 0, gloves = 0, shirt = 0, pants = 0, boots = 0, backpack = 0,
            other = 0;
    static JSON_WearSlot Read(const nlohmann::json& value, const engine::json::Context& ctx);
};

}  // namespace GameLogic::JSON

// A failure while filling a record: a list element of an unknown form.
class StatisticFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class UserRatingWeapon {
public:
    // Throws StatisticFormatError when `value` is not an object.
    explicit UserRatingWeapon(const nlohmann::json& value);
    explicit UserRatingWeapon(const engine::realtime::Table& table);
    void AddFromDictionary(const engine::realtime::Table& table);

    const std::shared_ptr<::Weapon>& Weapon() const { return _weapon; }
    int64_t Kill() const { return _kill; }
    int32_t HeadShot() const { return _headShot; }
    int32_t NutsShot() const { return _nutsShot; }
    int64_t Shot() const { return _shot; }
    int64_t Hit() const { return _hit; }
    float Accuracy() const { return _accuracy; }

private:
    std::shared_ptr<::Weapon> _weapon;
    int64_t _kill = 0;
    int32_t _headShot = 0;
    int32_t _nutsShot = 0;
    int64_t _shot = 0;
    int64_t _hit = 0;
    float _accuracy = 0;
};

class UserRatingGameMode {
public:
    explicit UserRatingGameMode(const nlohmann::json& value);
    explicit UserRatingGameMode(const engine::realtime::Table& table);
    void AddFromDictionary(const engine::realtime::Table& table);

    MapMode::MODE Mode() const { return _mode; }
    int32_t Win() const { return _win; }
    int32_t Lose() const { return _lose; }
    int64_t PlayedTime() const { return _playedTime; }
    const std::string& PlayedTimeString() const { return _playedTimeString; }

private:
    MapMode::MODE _mode = MapMode::MODE::NONE;
    int32_t _win = 0;
    int32_t _lose = 0;
    int64_t _playedTime = 0;
    std::string _playedTimeString;
};

class UserRatingMap {
public:
    explicit UserRatingMap(const nlohmann::json& value);
    explicit UserRatingMap(const engine::realtime::Table& table);
    void AddFromDictionary(const engine::realtime::Table& table);

    // The catalogue map; null when the catalogue has no map of that name.
    const std::shared_ptr<::Map>& Map() const { return _map; }
    const std::string& SystemName() const { return _systemName; }
    int32_t Win() const { return _win; }
    int32_t Lose() const { return _lose; }
    int64_t PlayedTime() const { return _playedTime; }
    const std::string& PlayedTimeString() const { return _playedTimeString; }

private:
    std::shared_ptr<::Map> _map;
    std::string _systemName;
    int32_t _win = 0;
    int32_t _lose = 0;
    int64_t _playedTime = 0;
    std::string _playedTimeString;
};

class UserRatingAdvanced : public Player {
public:
    // The setting that holds the address prefix of a VK profile page.
    static constexpr const char* VK_PROFILE_PREFIX_SETTING = "VkProfileUrlPrefix";
    static constexpr const char* DEFAULT_VK_PROFILE_PREFIX = "https://vk.com/id";

    UserRatingAdvanced() = default;
    UserRatingAdvanced(const nlohmann::json& answer, bool isLocal);

    // Replaces the content from a statistics answer. A list element of an
    // unknown form throws StatisticFormatError; what was filled stays.
    void Update(const nlohmann::json& answer, bool isLocal);
    // The increments of a post-battle save.
    void AddWeaponStat(const engine::realtime::ObjectArray* tables);
    void AddPlayerStat(const engine::realtime::Table& table);
    void AddGameModeStat(const engine::realtime::ObjectArray* tables);
    void AddMapStat(const engine::realtime::ObjectArray* tables);

    // [SECTION] totals
    int32_t Exp() const { return _exp; }
    int32_t MinExp() const { return _minExp; }
    int32_t MaxExp() const { return _maxExp; }
    int64_t Kill() const { return _kill; }
    int64_t Death() const { return _death; }
    int32_t Suicide() const { return _suicide; }
    int64_t HeadShot() const { return _headShot; }
    int64_t NutsShot() const { return _nutsShot; }
    int64_t PlayedTime() const { return _playedTime; }
    void SetPlayedTime(int64_t minutes) { _playedTime = minutes; }
    const std::string& PlayedTimeString() const { return _playedTimeString; }
    void SetPlayedTimeString(std::string text) { _playedTimeString = std::move(text); }
    int64_t KillAssist() const { return _killAssist; }
    uint32_t Win() const { return _win; }
    uint32_t Lose() const { return _lose; }
    int64_t DeathHeadShot() const { return _deathHeadShot; }
    int64_t DeathNutsShot() const { return _deathNutsShot; }
    int64_t Domination() const { return _domination; }
    int64_t Revenge() const { return _revenge; }
    int32_t MaxDomination() const { return _maxDomination; }
    int32_t MaxRevenge() const { return _maxRevenge; }
    int64_t Shot() const { return _shot; }
    int64_t Hit() const { return _hit; }
    float Accuracy() const { return _accuracy; }
    float KD() const { return _kd; }

    // [SECTION] lists
    const std::vector<UserRatingWeapon>& WeaponStat() const { return _weaponStat; }
    const std::vector<UserRatingGameMode>& GameModeStat() const { return _gameModeStat; }
    const std::vector<UserRatingMap>& MapStat() const { return _mapStat; }

    // [SECTION] profile, equipment and clan
    bool Ready() const { return _ready; }
    const std::string& SocialUrl() const { return _socialUrl; }
    // The catalogue weapons of the equipped slots, slot order, and the worn
    // items in the order hat, head, mask, gloves, shirt, pants, boots,
    // backpack, other (ids the catalogue lacks are left out).
    const std::vector<std::shared_ptr<::Weapon>>& EquippedWeapons() const { return _weapons; }
    const std::vector<std::shared_ptr<::Wear>>& WornItems() const { return _wears; }
    int32_t ClanID() const { return _clanID; }
    void SetClanID(int32_t id) { _clanID = id; }
    const std::string& ClanName() const { return _clanName; }
    void SetClanName(std::string name) { _clanName = std::move(name); }
    const std::string& ClanTag() const { return _clanTag; }
    void SetClanTag(std::string tag) { _clanTag = std::move(tag); }
    const std::string& ClanTagColor() const { return _clanTagColor; }
    void SetClanTagColor(std::string color) { _clanTagColor = std::move(color); }
    int32_t ClanFounderID() const { return _clanFounderID; }
    void SetClanFounderID(int32_t id) { _clanFounderID = id; }
    std::optional<std::string> ClanNameWithTag() const;

    // The totals' played-time text for m minutes.
    static std::string TotalPlayedTimeText(int64_t minutes);
    // A mode or map record's played-time text.
    static std::string RecordPlayedTimeText(int64_t minutes);

private:
    void Reset();
    void ReadProfile(const nlohmann::json& answer, bool isLocal);
    void ReadTotals(const nlohmann::json& totals);
    void SortWeapons();
    void SortModes();
    void SortMaps();

    int32_t _exp = 0, _minExp = 0, _maxExp = 0;
    int64_t _kill = 0, _death = 0;
    int32_t _suicide = 0;
    int64_t _headShot = 0, _nutsShot = 0, _playedTime = 0;
    std::string _playedTimeString;
    int64_t _killAssist = 0;
    uint32_t _win = 0, _lose = 0;
    int64_t _deathHeadShot = 0, _deathNutsShot = 0, _domination = 0, _revenge = 0;
    int32_t _maxDomination = 0, _maxRevenge = 0;
    int64_t _shot = 0, _hit = 0;
    float _accuracy = 0, _kd = 0;
    std::vector<UserRatingWeapon> _weaponStat;
    std::vector<UserRatingGameMode> _gameModeStat;
    std::vector<UserRatingMap> _mapStat;
    bool _ready = false;
    std::string _socialUrl;
    std::vector<std::shared_ptr<::Weapon>> _weapons;
    std::vector<std::shared_ptr<::Wear>> _wears;
    int32_t _clanID = 0;
    std::string _clanName, _clanTag, _clanTagColor;
    int32_t _clanFounderID = 0;
};
