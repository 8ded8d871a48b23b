/*
 * Turns the byte-keyed tables of a battle room into checked structs and back into the settings
 * table and the list row. IsCreateTable tells the two incoming kinds apart, and the reader for
 * that kind copies each key through Read, then checks the ranges. The first fault ends the reading
 * with an empty optional and, if the caller passed an error string, its reason. The writers check
 * nothing and rely on settings that have been through ReadCreateTable.
 */
#include "backend/battle/room_tables.h"

#include <string_view>

namespace backend::battle {
namespace {

using engine::realtime::StringArray;
using engine::realtime::Table;
using engine::realtime::Value;

// A room created without a level range is open to every level.
constexpr int16_t kOpenLevelMax = 999;

// Copies one key into out. A missing key fails just when it is required, and otherwise leaves out
// at the struct's default; a key of the wrong type fails even when optional. The error string may
// be null.
template <class T>
bool Read(const Table& t, uint8_t key, T& out, bool required, std::string* error) {
    const Value* v = t.Find(key);
    if (!v) {
        if (required && error)
            *error = "key " + std::to_string(key) + " is missing";
        return !required;
    }
    const T* typed = v->If<T>();
    if (!typed) {
        if (error)
            *error = "key " + std::to_string(key) + " has the wrong type";
        return false;
    }
    out = *typed;
    return true;
}

// Stores the reason and returns false, a value the callers drop with a comma so that one return
// statement can both set the error and yield nullopt.
bool Fail(std::string* error, std::string why) {
    if (error)
        *error = std::move(why);
    return false;
}

}  // namespace

bool IsCreateTable(const Table& properties) {
    // Any one of these keys is enough, so a create table lacking some of its figures still counts
    // as one and is refused by ReadCreateTable for the missing key, not taken for a join.
    for (uint8_t key : {uint8_t{3}, uint8_t{8}, uint8_t{9}, uint8_t{10}})
        if (properties.Contains(key))
            return true;
    return false;
}

std::optional<RoomSettings> ReadCreateTable(const Table& t, std::string* error) {
    RoomSettings r;
    // The chain stops at the first key that fails, so the error names that one. The keys read with
    // false are optional and keep their defaults from RoomSettings.
    if (!Read(t, 3, r.timeLimit, true, error) || !Read(t, 4, r.fragLimit, true, error) ||
        !Read(t, 5, r.friendlyFire, true, error) || !Read(t, 6, r.levelMin, true, error) ||
        !Read(t, 7, r.levelMax, true, error) || !Read(t, 13, r.creatorLevel, false, error) ||
        !Read(t, 8, r.mode, true, error) || !Read(t, 9, r.map, true, error) ||
        !Read(t, 10, r.maxPlayers, true, error) || !Read(t, 1, r.name, true, error) ||
        !Read(t, 12, r.password, false, error) || !Read(t, 11, r.guestMode, false, error))
        return std::nullopt;
    // The limits count bytes, so a name in a multi-byte encoding may hold fewer characters.
    if (r.name.empty() || r.name.size() > kMaxRoomNameBytes)
        return Fail(error, "room name empty or too long"), std::nullopt;
    if (r.password.size() > kMaxPasswordBytes)
        return Fail(error, "password too long"), std::nullopt;
    if (r.timeLimit < 1 || r.timeLimit > kMaxTimeLimit)
        return Fail(error, "time limit out of range"), std::nullopt;
    if (r.fragLimit < 1 || r.fragLimit > kMaxFragLimit)
        return Fail(error, "frag limit out of range"), std::nullopt;
    if (r.maxPlayers < 2 || r.maxPlayers > kMaxRoomPlayers)
        return Fail(error, "capacity out of range"), std::nullopt;
    // Must come before the order check: a range of 10 to 0 becomes 10 to 999 and passes, while
    // unchanged it would be refused as 10 > 0.
    if (r.levelMax == 0)
        r.levelMax = kOpenLevelMax;
    if (r.levelMin < 0 || r.levelMin > r.levelMax)
        return Fail(error, "level range out of order"), std::nullopt;
    if (r.guestMode < 0)
        return Fail(error, "guest mode out of range"), std::nullopt;
    return r;
}

std::optional<JoinRequest> ReadJoinTable(const Table& t, std::string* error) {
    JoinRequest j;
    // Key 11 is a bool here but an int16_t in the create table, so the two forms need their own
    // readers.
    if (!Read(t, 1, j.name, true, error) || !Read(t, 11, j.guest, false, error))
        return std::nullopt;
    // Read would refuse a null as a wrong type, so the password is taken by hand: null or missing
    // leaves the optional empty, while an empty string counts as a password given.
    if (const Value* password = t.Find(uint8_t{12}); password && !password->IsNull()) {
        const std::string* text = password->If<std::string>();
        if (!text)
            return Fail(error, "key 12 has the wrong type"), std::nullopt;
        j.password = *text;
    }
    if (j.name.empty() || j.name.size() > kMaxRoomNameBytes)
        return Fail(error, "room name empty or too long"), std::nullopt;
    return j;
}

Table SettingsTable(const RoomSettings& r, const GameParameters& g) {
    // The inner table sent under 50. Keys 51, 52 and 60 are fixed, and 95 and 96 both carry the
    // one respawn delay.
    Table game{{uint8_t{51}, true},
               {uint8_t{52}, true},
               {uint8_t{53}, g.transformIntervalMs},
               {uint8_t{54}, g.reliableIntervalMs},
               {uint8_t{55}, g.interpolationMode},
               {uint8_t{56}, g.canJump},
               {uint8_t{57}, g.canCrouch},
               {uint8_t{58}, g.canRadar},
               {uint8_t{59}, g.gates},
               {uint8_t{62}, g.respawnPremiumS},
               {uint8_t{61}, g.respawnNormalS},
               {uint8_t{95}, g.respawnDelayS},
               {uint8_t{96}, g.respawnDelayS},
               {uint8_t{60}, false}};
    // With no reward costs key 65 is left out altogether, not sent as an empty table.
    if (!g.rewardCosts.empty()) {
        Table costs;
        for (const auto& [kind, points] : g.rewardCosts)
            costs.Set(kind, points);
        game.Set(uint8_t{65}, std::move(costs));
    }
    // The password and the creator's level stay out of this table. Guest mode joins it below when
    // above zero.
    Table t{{uint8_t{3}, r.timeLimit},    {uint8_t{4}, r.fragLimit},
            {uint8_t{5}, r.friendlyFire}, {uint8_t{6}, r.levelMin},
            {uint8_t{7}, r.levelMax},     {uint8_t{8}, r.mode},
            {uint8_t{9}, r.map},          {uint8_t{10}, r.maxPlayers},
            {uint8_t{1}, r.name},         {uint8_t{50}, std::move(game)}};
    if (r.guestMode > 0)
        t.Set(uint8_t{11}, r.guestMode);
    return t;
}

// Every column is text and is told by its place, so the order is part of the format. The password
// shows just as "True" or "False", whether there is one.
StringArray ListRow(const RoomSettings& r, int16_t online) {
    return {r.map,
            std::to_string(r.levelMin),
            std::to_string(r.levelMax),
            std::to_string(r.mode),
            std::to_string(r.timeLimit),
            std::to_string(r.fragLimit),
            std::to_string(online),
            std::to_string(r.maxPlayers),
            r.friendlyFire ? "True" : "False",
            r.password.empty() ? "False" : "True"};
}

}  // namespace backend::battle
