#pragma once
// The rooms the battle servers list, per server, and the questions
// matchmaking asks of them: which rooms suit a quick battle and in which
// order to try them, which room bears a name, whether a name is taken.
// Discovery empties it when a query starts and merges each refreshed
// server's list; probes that keep streaming apply their updates. Rooms are
// shared, not copied: the connectors write how they enter a room into the
// listed object.
//
// Servers are kept by ascending probe ping (equal pings keep their order);
// within a server the heavier mode comes first, then the fuller room.
// Main thread; the lock is re-entrant because change handlers read the
// rooms again.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/event.h"
#include "game/matchmaking/map_mode.h"
#include "game/matchmaking/response_room.h"

class RoomListManager {
public:
    using ServerConfig = Torva::Network::Config::ServerConf::ServerConfig;
    using ServerPtr = std::shared_ptr<ServerConfig>;
    using RoomPtr = std::shared_ptr<ResponseRoom>;
    using RoomList = std::vector<RoomPtr>;
    // Servers in order, each with its rooms.
    using ServerRooms = std::vector<std::pair<ServerPtr, RoomList>>;
    // A server's room-list table as the probe read it: room name -> row; a
    // null row (nothing) removes the room in an update.
    using RoomRows = std::vector<std::pair<std::string, std::optional<std::vector<std::string>>>>;

    static constexpr std::string_view DEFAULT_MAP_NAME = "map_Default_name";
    static constexpr std::string_view DEFAULT_SYSTEM_MAP_NAME = "Default";

    static RoomListManager* Instance();

    engine::Event<> OnRoomsListChanged;

    // A copy of the rooms per server, read under the lock.
    ServerRooms Rooms() const;
    void Clear();

    // One room per row, in the rows' order; nothing is stored. A row that
    // cannot be read is reported and left out.
    static RoomList ParseRooms(const ServerPtr& server, const RoomRows& data);
    // Throws RoomDataError for a row that cannot be read.
    static RoomPtr CreateRoom(const ServerPtr& server, std::string roomName,
                              const std::vector<std::string>& data);

    // Appends the rooms whose names the server does not list yet.
    void Add(const ServerPtr& server, const RoomList& roomsList);
    // Updates, appends or (null row) removes rooms of one server.
    void UpdateRoomInfo(const ServerPtr& server, const RoomRows& data);

    ServerRooms GetAvailRooms(MapMode::MODE mode, std::string_view mapSystemName) const;
    // Servers whose probe ping is below maxPing, each with its suitable rooms.
    ServerRooms GetAvailRooms(MapMode::MODE mode, std::string_view mapSystemName,
                              int32_t maxPing) const;
    static bool IsRoomSuitable(const ResponseRoom& r, MapMode::MODE mode,
                               std::string_view mapSystemName);
    static void Sort(ServerRooms& roomsToSort);

    RoomPtr GetByName(const ServerPtr& server, std::string_view name) const;
    RoomPtr GetByID(const ServerPtr& server, uint32_t roomID) const;
    bool ContainsThisName(const ServerPtr& server, std::string_view name) const;
    bool ContainsThisRoomID(const ServerPtr& server, uint32_t roomID) const;

private:
    RoomList* Find(const ServerPtr& server);
    const RoomList* Find(const ServerPtr& server) const;
    RoomList& Take(const ServerPtr& server);

    mutable std::recursive_mutex _roomDictLocker;
    ServerRooms _roomsList;
};
