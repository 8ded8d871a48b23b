/*
 * Keeps the rooms of each battle server in one list that is shared under a lock, and answers
 * searches over it. Rows from a server become room objects through CreateRoom, either in
 * ParseRooms, whose result can be passed to Add, or directly in UpdateRoomInfo. Add and
 * UpdateRoomInfo sort the list and then raise OnRoomsListChanged while still holding the lock.
 * GetAvailRooms filters by ping and IsRoomSuitable into a new list, and the lookups hand out the
 * listed room objects themselves.
 */
#include "game/matchmaking/room_list_manager.h"

#include <algorithm>
#include <exception>

#include "engine/core/log.h"
#include "engine/core/statics.h"
#include "game/foundation/configuration.h"
#include "game/foundation/exception_analytic.h"
#include "game/matchmaking/access_limiter.h"
#include "game/matchmaking/local_user_access.h"
#include "game/net/server_config.h"

namespace {

// Two separate config objects with equal contents count as one server, so its rooms stay in one
// entry even when the pointer differs. Two null pointers match as well.
bool SameServer(const RoomListManager::ServerPtr& a, const RoomListManager::ServerPtr& b) {
    return a == b || (a && b && *a == *b);
}

// A null server counts as ping 0, so it sorts among the fastest and passes any positive ping
// limit.
int32_t PingOf(const RoomListManager::ServerPtr& server) {
    return server ? server->AdditionalInfo().NetlinkPing : 0;
}

std::string HostOf(const RoomListManager::ServerPtr& server) {
    return server ? server->Host() : std::string("null");
}

void Report(std::string_view format, std::string_view a, std::string_view b) {
    if (ExceptionAnalytic* reporter = ExceptionAnalytic::Instance())
        reporter->AddException(format, a, b);
}

}  // namespace

// The mutex keeps two first calls from each building an instance. Once the reset lambda has run,
// pointers returned earlier are dangling and the next call builds a new, empty manager, so callers
// should ask again instead of keeping the pointer.
RoomListManager* RoomListManager::Instance() {
    static std::mutex sync;
    static std::unique_ptr<RoomListManager> instance;
    static engine::StaticReset reset("RoomListManager.Instance", [] { instance.reset(); });
    std::lock_guard lock(sync);
    if (!instance)
        instance = std::make_unique<RoomListManager>();
    return instance.get();
}

// [SECTION] Storage

RoomListManager::ServerRooms RoomListManager::Rooms() const {
    // The lists are copied but the room objects are not, so a later UpdateRoomData shows through
    // in a copy taken earlier.
    std::lock_guard lock(_roomDictLocker);
    return _roomsList;
}

// Drops the server entries along with their rooms, and does not raise OnRoomsListChanged.
void RoomListManager::Clear() {
    std::lock_guard lock(_roomDictLocker);
    _roomsList.clear();
}

// Call with the lock held. The pointer leads into _roomsList and must not be used after a server
// is added, the list is sorted or it is cleared.
RoomListManager::RoomList* RoomListManager::Find(const ServerPtr& server) {
    for (auto& [s, rooms] : _roomsList)
        if (SameServer(s, server))
            return &rooms;
    return nullptr;
}

// The const_cast lets both versions share one search, which changes nothing itself.
const RoomListManager::RoomList* RoomListManager::Find(const ServerPtr& server) const {
    return const_cast<RoomListManager*>(this)->Find(server);
}

// Finds the server's entry or appends an empty one at the end, so the list is out of ping order
// until the next Sort. The reference has the same short life as the pointer from Find.
RoomListManager::RoomList& RoomListManager::Take(const ServerPtr& server) {
    if (RoomList* rooms = Find(server))
        return *rooms;
    return _roomsList.emplace_back(server, RoomList{}).second;
}

// The room is built with the local user's level as it is at this moment.
RoomListManager::RoomPtr RoomListManager::CreateRoom(const ServerPtr& server, std::string roomName,
                                                     const std::vector<std::string>& data) {
    return std::make_shared<ResponseRoom>(server, std::move(roomName), data,
                                          LocalUserAccess::Level());
}

RoomListManager::RoomList RoomListManager::ParseRooms(const ServerPtr& server,
                                                      const RoomRows& data) {
    RoomList rooms;
    rooms.reserve(data.size());
    for (const auto& [name, row] : data) {
        // In a full listing a null row has nothing to build; only UpdateRoomInfo treats it as a
        // removal.
        if (!row)
            continue;
        try {
            rooms.push_back(CreateRoom(server, name, *row));
        } catch (const RoomDataError& e) {
            // One unreadable row must not hide the server's other rooms.
            Report("[RoomListManager.ParseRooms(...)] Exception={0}, room={1}", e.what(), name);
        }
    }
    return rooms;
}

void RoomListManager::Add(const ServerPtr& server, const RoomList& roomsList) {
    std::lock_guard lock(_roomDictLocker);
    try {
        // Taken before the loop, so a server with an empty list still gets an entry, and lookups
        // then know the server.
        RoomList& rooms = Take(server);
        for (const RoomPtr& room : roomsList) {
            // Keeps null pointers out of the stored lists; the searches and Sort dereference rooms
            // without a check.
            if (!room)
                continue;
            // Checked against the growing list, so repeats within roomsList are dropped too: A
            // listed and A, B, B added gives A, B. The room already listed stays as it is and
            // takes no data from the new one.
            const bool listed = std::any_of(rooms.begin(), rooms.end(), [&](const RoomPtr& r) {
                return r->Name() == room->Name();
            });
            if (!listed)
                rooms.push_back(room);
        }
        Sort(_roomsList);
        // Handlers run inside the lock and may call back on this thread because the mutex is
        // recursive. The sort comes first so that they see the final order.
        OnRoomsListChanged();
    } catch (const std::exception& e) {
        Report("[RoomListManager.Add(...)] Exception={0}, host={1}", e.what(), HostOf(server));
    }
}

void RoomListManager::UpdateRoomInfo(const ServerPtr& server, const RoomRows& data) {
    std::lock_guard lock(_roomDictLocker);
    try {
        for (const auto& [roomName, row] : data) {
            const auto& name = roomName;  // a lambda may not capture a structured binding
            // Looked up again for each row, as is the iterator below, so neither outlives the push
            // or erase of an earlier row.
            RoomList& rooms = Take(server);
            auto it = std::find_if(rooms.begin(), rooms.end(),
                                   [&](const RoomPtr& r) { return r->Name() == name; });
            if (row) {
                // A known room is changed in place, so everyone holding its pointer sees the new
                // data.
                if (it != rooms.end())
                    (*it)->UpdateRoomData(*row);
                else
                    rooms.push_back(CreateRoom(server, name, *row));
            } else if (it != rooms.end()) {
                rooms.erase(it);
            }
        }
        Sort(_roomsList);
        OnRoomsListChanged();
    } catch (const std::exception& e) {
        Report("[RoomListManager.UpdateRoomInfo(...)] Exception={0}, host={1}", e.what(),
               HostOf(server));
    }
}

// [SECTION] Choice

bool RoomListManager::IsRoomSuitable(const ResponseRoom& r, MapMode::MODE mode,
                                     std::string_view mapSystemName) {
    // Both the default map name and empty text mean that any map will do.
    const bool anyMap = mapSystemName == DEFAULT_SYSTEM_MAP_NAME || mapSystemName.empty();
    if (!anyMap && mapSystemName != r.MapSystemName())
        return false;
    if (mode != MapMode::MODE::NONE && mode != r.GameMode())
        return false;
    // A capacity of 1.0 means the room is full.
    if (r.CapacityPercent() >= 1.0f || r.IsPassword || !r.IsRoomAvailByLevel())
        return false;
    // Tests the room's own mode and not the requested one, so a request with NONE still leaves out
    // modes closed to the user's level.
    if (!AccessLimiter::IsGameModeAccessible(r.GameMode(), LocalUserAccess::Level()))
        return false;
    return r.IsRoomMapAvailByLevel();
}

RoomListManager::ServerRooms RoomListManager::GetAvailRooms(MapMode::MODE mode,
                                                            std::string_view mapSystemName) const {
    return GetAvailRooms(mode, mapSystemName, Configuration::GAME_SRV_MAX_PING());
}

RoomListManager::ServerRooms RoomListManager::GetAvailRooms(MapMode::MODE mode,
                                                            std::string_view mapSystemName,
                                                            int32_t maxPing) const {
    const auto modeNumber = static_cast<int32_t>(mode);
    engine::Log::Info("[RoomListManager.GetAvailRooms(mode={0}, mapSystemName={1}, maxPing={2}]",
                      modeNumber, mapSystemName, maxPing);
    ServerRooms result;
    std::lock_guard lock(_roomDictLocker);
    for (const auto& [server, rooms] : _roomsList) {
        const int32_t ping = PingOf(server);
        // The limit itself is excluded: with maxPing 100, a ping of 99 stays and 100 is skipped.
        if (ping >= maxPing) {
            engine::Log::Info(
                "[RoomListManager.GetAvailRooms(mode={0}, mapSystemName={1}, maxPing={2}] Server "
                "{3} has been ignored. Server netlink ping={4}",
                modeNumber, mapSystemName, maxPing, HostOf(server), ping);
            continue;
        }
        if (rooms.empty())
            continue;
        // Added before its rooms are checked, so a server whose rooms are all unsuitable appears
        // with an empty list. Callers must not expect a first room in every entry.
        RoomList& suitable = result.emplace_back(server, RoomList{}).second;
        for (const RoomPtr& room : rooms)
            if (IsRoomSuitable(*room, mode, mapSystemName))
                suitable.push_back(room);
    }
    // Pings and room data live in shared objects and may have changed since the stored list was
    // last sorted.
    Sort(result);
    return result;
}

void RoomListManager::Sort(ServerRooms& roomsToSort) {
    std::stable_sort(roomsToSort.begin(), roomsToSort.end(), [](const auto& a, const auto& b) {
        return PingOf(a.first) < PingOf(b.first);
    });
    // Equal rooms keep their listed order, so a tie is decided the same way
    // on every pass.
    for (auto& [server, rooms] : roomsToSort)
        std::stable_sort(rooms.begin(), rooms.end(), [](const RoomPtr& a, const RoomPtr& b) {
            // Weight decides before capacity: rooms of weight 2 at 50%, 3 at 10% and 2 at 80% end
            // up as 3 at 10%, 2 at 80%, 2 at 50%.
            if (a->GameModeWeight() != b->GameModeWeight())
                return a->GameModeWeight() > b->GameModeWeight();
            return a->CapacityPercent() > b->CapacityPercent();
        });
}

// [SECTION] Lookups

RoomListManager::RoomPtr RoomListManager::GetByName(const ServerPtr& server,
                                                    std::string_view name) const {
    std::lock_guard lock(_roomDictLocker);
    // An unlisted server gives null without a report; only a missing room on a listed server is
    // reported. ContainsThisName asks the same question without reporting.
    const RoomList* rooms = Find(server);
    if (!rooms)
        return nullptr;
    for (const RoomPtr& r : *rooms)
        if (r->Name() == name)
            return r;
    Report("[RoomListManager.GetByName(ServerConfig, string)] Cant find room '{0}' on server '{1}'",
           name, HostOf(server));
    return nullptr;
}

RoomListManager::RoomPtr RoomListManager::GetByID(const ServerPtr& server, uint32_t roomID) const {
    std::lock_guard lock(_roomDictLocker);
    const RoomList* rooms = Find(server);
    if (!rooms)
        return nullptr;
    for (const RoomPtr& r : *rooms)
        if (r->RoomID() == roomID)
            return r;
    // Report takes text views; the temporary string from to_string lives until the call returns.
    Report("[RoomListManager.GetByID(ServerConfig, uint)] Cant find room '{0}' on server '{1}'",
           std::to_string(roomID), HostOf(server));
    return nullptr;
}

bool RoomListManager::ContainsThisName(const ServerPtr& server, std::string_view name) const {
    std::lock_guard lock(_roomDictLocker);
    const RoomList* rooms = Find(server);
    return rooms && std::any_of(rooms->begin(), rooms->end(),
                                [&](const RoomPtr& r) { return r->Name() == name; });
}

// The quiet counterpart of GetByID: an unknown server or id is simply false.
bool RoomListManager::ContainsThisRoomID(const ServerPtr& server, uint32_t roomID) const {
    std::lock_guard lock(_roomDictLocker);
    const RoomList* rooms = Find(server);
    return rooms && std::any_of(rooms->begin(), rooms->end(),
                                [&](const RoomPtr& r) { return r->RoomID() == roomID; });
}
