#pragma once
// The tables a battle room travels in: the create table a player sends, the
// join table, the room settings table handed back on join (with its game
// parameters) and the room list row. Readers are strict: a value of another
// type than the protocol's, or a figure outside the server's limits, refuses
// the whole table.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/realtime/value.h"

namespace backend::battle {

struct RoomSettings {
    std::string name;
    int16_t timeLimit = 5;  // minutes
    int16_t fragLimit = 30;
    bool friendlyFire = false;
    int16_t levelMin = 0;
    int16_t levelMax = 0;
    int16_t creatorLevel = 1;
    uint8_t mode = 1;
    std::string map;
    int16_t maxPlayers = 16;
    std::string password;  // empty: none
    int16_t guestMode = 0;
};

struct JoinRequest {
    std::string name;
    std::optional<std::string> password;  // a null or missing value: none given
    bool guest = false;
};

// The game parameters every room hands out (send intervals, switches, respawn).
struct GameParameters {
    int32_t transformIntervalMs = 100;
    int32_t reliableIntervalMs = 0;
    uint8_t interpolationMode = 3;
    bool canJump = true;
    bool canCrouch = true;
    bool canRadar = true;
    bool gates = true;
    int16_t respawnNormalS = 5;
    int16_t respawnPremiumS = 3;
    int16_t respawnDelayS = 5;
    // Whether moves are held to the soldier's speed and the map (the server's
    // own switch, not sent).
    bool checkMoves = false;
    // Points of each kill and round reward kind (sent under 65).
    std::vector<std::pair<uint8_t, int32_t>> rewardCosts;
};

// Server limits of a created room.
inline constexpr size_t kMaxRoomNameBytes = 64;
inline constexpr size_t kMaxPasswordBytes = 32;
inline constexpr int16_t kMaxRoomPlayers = 32;
inline constexpr int16_t kMaxTimeLimit = 60;
inline constexpr int16_t kMaxFragLimit = 1000;

// A create table carries the room's figures (keys 3 ... 10); a join table
// only the name, password and guest flag.
bool IsCreateTable(const engine::realtime::Table& properties);
std::optional<RoomSettings> ReadCreateTable(const engine::realtime::Table& properties,
                                            std::string* error);
std::optional<JoinRequest> ReadJoinTable(const engine::realtime::Table& properties,
                                         std::string* error);

// The room settings table (byte form) with its game parameters under 50.
engine::realtime::Table SettingsTable(const RoomSettings& room, const GameParameters& game);
// The list row: map, level range, mode, time limit, frag limit, online,
// capacity, friendly fire, password.
engine::realtime::StringArray ListRow(const RoomSettings& room, int16_t online);

}  // namespace backend::battle
