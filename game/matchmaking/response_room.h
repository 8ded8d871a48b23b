#pragma once
// A room as a battle server lists it: mode, limits, players online, and how
// the client is entering it. Room lists, the connectors and the battle
// connection pass rooms in this form.
//
// Room list row (one per room name in a server's room list; numbers in
// decimal text, flags "True"/"False" in any case):
//   0 map system name   1 lowest level   2 highest level   3 game mode
//   4 time limit (min)  5 frag limit     6 players online  7 capacity
//   8 friendly fire     9 has password (optional)

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

#include "game/matchmaking/map_mode.h"
#include "game/matchmaking/room_info.h"

namespace Torva::Network::Config::ServerConf {
class ServerConfig;
}

// How a room is being entered.
enum class RoomMode : int32_t { None = 0, Join = 1, Fast = 2, Create = 3, Friend = 4 };

// A room list row that cannot be read.
class RoomDataError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

class ResponseRoom : public RoomInfo {
public:
    using ServerPtr = std::shared_ptr<Torva::Network::Config::ServerConf::ServerConfig>;

    ResponseRoom() = default;
    // A friend's or clan member's room: name, address, levels and map; the
    // host is the address up to its first ":", none without one.
    explicit ResponseRoom(const RoomInfo& room);
    // A listed room of a server. userLevel is not used. Throws
    // RoomDataError for a row that cannot be read.
    ResponseRoom(ServerPtr server, std::string roomName, std::span<const std::string> data,
                 int32_t userLevel);

    // [SECTION] Server and entry.
    std::optional<std::string> Host;
    ServerPtr Server;  // null for rooms not from a list
    std::optional<std::string> ConnectingPassword;
    bool IsGuest = false;
    ::RoomMode RoomMode = ::RoomMode::None;

    // [SECTION] Rules and players.
    virtual MapMode::MODE GameMode() const { return _gameMode; }
    virtual void SetGameMode(MapMode::MODE value) { _gameMode = value; }
    virtual int16_t TimeLimit() const { return _timeLimit; }  // minutes
    virtual void SetTimeLimit(int16_t value) { _timeLimit = value; }
    int16_t FragLimit = 0;
    bool FriendlyFire = false;
    bool IsPassword = false;
    int16_t UserOnline = 0;
    int16_t UserMax = 0;

    // Applies a room list row. Every field is read before any changes, so a
    // row that cannot be read (fewer than nine fields, a number out of its
    // type, a flag that is not True or False) changes nothing and throws
    // RoomDataError.
    void UpdateRoomData(std::span<const std::string> data);

    // [SECTION] Derived.
    // More players than seats (a late joiner, a lowered limit) is full too.
    bool IsRoomFull() const { return UserOnline >= UserMax; }
    bool IsRoomAvailByLevel() const;
    bool IsAvail() const { return !IsRoomFull() && IsRoomAvailByLevel(); }
    // The map is in the catalogue, enabled and open at the player's level.
    bool IsRoomMapAvailByLevel() const;
    // 0 without a capacity.
    float CapacityPercent() const;
    int32_t GameModeWeight() const { return MapMode::GetModeWeight(GameMode()); }

    std::string ToString() const override;

protected:
    MapMode::MODE _gameMode = MapMode::MODE::NONE;
    int16_t _timeLimit = 0;
};
