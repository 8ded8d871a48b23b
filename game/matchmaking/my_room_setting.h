#pragma once
// The settings of a room the player creates or quick-joins: the option lists
// (round durations, player counts, frag limits), the room properties table
// sent to create the room, the join table, and the reader of the room
// settings the battle server hands back on join. The battle keeps the joined
// room's setting for its whole length.
//
// Room properties table (ToHashtable), byte keys in this order:
//   3 int16 time limit (min)   4 int16 frag limit    5 bool friendly fire
//   6 int16 lowest level       7 int16 highest level 13 int16 creator's level
//   8 byte game mode           9 string map          10 int16 capacity
//   1 string name              12 string password (when not empty)
//   11 int16 guest mode (when above 0)
// Join table: 11 bool true (guests only), 1 string name, 12 the password
// (a null value when none was set; left out for the empty text).
// Room settings table (FromHashtable): the byte form when byte key 3 is
// present, else the older text-keyed form; see FromHashtable.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/realtime/value.h"
#include "game/matchmaking/map.h"
#include "game/matchmaking/response_room.h"

// Owned by the battle code: the zombie-mode settings of a room.
class ZombieModeConfig;

// A room settings table that cannot be read: a key missing, a value of
// another type or out of its range. Nothing was changed.
class RoomSettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class MyRoomSetting : public ResponseRoom {
public:
    // [SECTION] Construction.
    // A new setting on the catalogue's map at mapIndex (map 0, reported,
    // when the catalogue lacks it), with a generated name and its room id.
    MyRoomSetting(int32_t mapIndex, std::string serverId);
    // The joined room's settings; throws RoomSettingsError as FromHashtable.
    explicit MyRoomSetting(const engine::realtime::Table& table);

    // [SECTION] Round.
    int64_t StartTime() const { return _startTime; }  // network time, ms
    void SetStartTime(int64_t value) { _startTime = value; }
    bool GamePause = false;
    int16_t TimeLimit() const override { return _current_time_limit; }
    void SetTimeLimit(int16_t value) override { _current_time_limit = value; }
    const std::array<int16_t, 3>& RoundDurations() const { return _roundDurations; }
    int16_t TimeLimitIndex() const { return _timeLimitIndex; }
    // Also sets the time limit; an index outside RoundDurations is ignored.
    void SetTimeLimitIndex(int16_t value);
    int16_t Frags() const { return _current_frags; }
    void SetFrags(int16_t value) { _current_frags = value; }
    // The flag-capture list in that mode, the other list in every other.
    std::span<const std::string_view> AvailFragLimit() const;
    int32_t SelectedFragIndex() const { return _selectedFragIndex; }
    // Also sets Frags; an index outside AvailFragLimit is ignored.
    void SetSelectedFragIndex(int32_t value);
    // Also re-applies SelectedFragIndex, so Frags follows the mode.
    void SetGameMode(MapMode::MODE value) override;
    // The mode's title term, or a text saying there is none.
    std::string GameModeLocaliaztionTerm() const;

    // [SECTION] Players and map.
    int16_t MaxPlayers() const { return _maxPlayers; }
    // Also sets the team size, half the capacity.
    void SetMaxPlayers(int16_t value);
    int16_t MaxPlayersTeam() const { return _maxPlayersTeam; }
    int32_t SelectPlayerIndex() const { return _selectPlayerIndex; }
    // Also sets the capacity; an index outside the map's player counts is
    // ignored.
    void SetSelectPlayerIndex(int32_t value);
    const std::shared_ptr<::Map>& Map() const { return _map; }
    // The map, its default player count (when the map's list has it) and its
    // system name; std::invalid_argument for no map.
    void SetMap(std::shared_ptr<::Map> value);

    // [SECTION] Password and guests.
    const std::string& Password() const { return _password; }
    void SetPassword(std::string value) { _password = std::move(value); }
    int32_t GuestMode = 0;  // sent only when above 0
    static constexpr std::array<std::string_view, 2> GuestModes = {"off", "on"};

    // [SECTION] Tables.
    engine::realtime::Table ToHashtable() const;
    // Reads a room settings table into this setting, NetworkDev and
    // Configuration. Every key is read and checked first: a table that
    // lacks a needed key, holds a value of another type or a value out of
    // its range (a negative limit, level, capacity, interval or respawn
    // time, a float that is not finite, an interpolation mode outside 1-6),
    // or names an unknown map in the text form, throws RoomSettingsError
    // and changes nothing.
    void FromHashtable(const engine::realtime::Table& table);
    static engine::realtime::Table JoinRoomNameToHashtable(
        std::string_view gameName, const std::optional<std::string>& password, bool guest);

    // The battle code reads the zombie-mode settings out of the room's game
    // parameters (key 69 / "zombie_health"); it sets its reader here. A
    // reader that throws refuses the table.
    using ZombieModeConfigReader = std::function<std::shared_ptr<const ZombieModeConfig>(
        const engine::realtime::Table& gameParameters)>;
    static void SetZombieModeConfigReader(ZombieModeConfigReader reader);

    std::string ToString() const override;

private:
    static constexpr std::array<std::string_view, 5> _availFragFlag = {"3", "5", "15", "20", "30"};
    static constexpr std::array<std::string_view, 5> _availFragControl = {"50", "100", "200", "300",
                                                                          "500"};

    int64_t _startTime = 0;
    std::string _password;
    int16_t _current_time_limit = 5;
    int16_t _timeLimitIndex = 0;
    int16_t _current_frags = 30;
    int32_t _selectPlayerIndex = 2;
    std::array<int16_t, 3> _roundDurations = {5, 7, 10};
    int16_t _maxPlayers = 16;
    int16_t _maxPlayersTeam = 8;
    std::shared_ptr<::Map> _map;
    int32_t _selectedFragIndex = 1;
};
