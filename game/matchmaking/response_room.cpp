/*
 * Turns a row of text fields from the room list into a typed room and answers whether the local
 * player may enter it. UpdateRoomData serves both the constructor and later refreshes: it parses
 * the fields first and assigns them afterwards, so a row that fails to parse leaves the room as it
 * was. The availability checks read the user's level on every call and keep no result.
 */
#include "game/matchmaking/response_room.h"

#include <cctype>

#include "game/foundation/composite_format.h"
#include "game/matchmaking/access_limiter.h"
#include "game/matchmaking/local_user_access.h"
#include "game/matchmaking/map_list.h"
#include "game/matchmaking/text_fields.h"
#include "game/net/server_config.h"

namespace {

// Fields 0 to 8 are required; field 9, the password flag, is optional.
constexpr size_t kRowFields = 9;

// Parses straight into the field's own type, so a number too large for it is refused and not cut
// down. The index must be below data.size(), which UpdateRoomData checks beforehand.
template <class T>
T Number(std::span<const std::string> data, size_t index, const char* what) {
    if (auto v = matchmaking::ParseDecimal<T>(data[index]))
        return *v;
    throw RoomDataError("room row field " + std::to_string(index) + " (" + what +
                        ") is not a number of its range: \"" + data[index] + "\"");
}

// Ignores case, so "True" and "true" both pass, but "1" or an empty field throws.
bool Flag(std::span<const std::string> data, size_t index, const char* what) {
    std::string lower = data[index];
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "true")
        return true;
    if (lower == "false")
        return false;
    throw RoomDataError("room row field " + std::to_string(index) + " (" + what +
                        ") is not True or False: \"" + data[index] + "\"");
}

std::string RoomModeName(RoomMode mode) {
    constexpr const char* kNames[] = {"None", "Join", "Fast", "Create", "Friend"};
    const auto i = static_cast<int32_t>(mode);
    // The bound 5 matches the length of kNames; a value outside it is printed as its number.
    return i >= 0 && i < 5 ? kNames[i] : std::to_string(i);
}

}  // namespace

// Copies only the basic room data. Host becomes the part of ServerIP before the first colon, so
// "name:5055" gives "name"; without a colon it stays unset.
ResponseRoom::ResponseRoom(const RoomInfo& room)
    : RoomInfo(room.Name(), room.ServerIP, room.UserLvlMin, room.UserLvlMax, room.MapSystemName()) {
    const size_t colon = ServerIP.find(':');
    if (!ServerIP.empty() && colon != std::string::npos)
        Host = ServerIP.substr(0, colon);
}

ResponseRoom::ResponseRoom(ServerPtr server, std::string roomName,
                           std::span<const std::string> data, int32_t /*userLevel*/) {
    SetName(std::move(roomName));
    // The host is read before the pointer is moved from. A null server leaves Host unset.
    if (server)
        Host = server->Host();
    Server = std::move(server);
    UpdateRoomData(data);
}

void ResponseRoom::UpdateRoomData(std::span<const std::string> data) {
    if (data.size() < kRowFields) {
        throw RoomDataError("a room row has " + std::to_string(data.size()) +
                            " fields, at least 9 are needed");
    }
    const int16_t lvlMin = Number<int16_t>(data, 1, "lowest level");
    const int16_t lvlMax = Number<int16_t>(data, 2, "highest level");
    const uint8_t mode = Number<uint8_t>(data, 3, "game mode");
    const int16_t timeLimit = Number<int16_t>(data, 4, "time limit");
    const int16_t fragLimit = Number<int16_t>(data, 5, "frag limit");
    const int16_t online = Number<int16_t>(data, 6, "players online");
    const int16_t capacity = Number<int16_t>(data, 7, "capacity");
    const bool friendlyFire = Flag(data, 8, "friendly fire");
    // A nine-field row says nothing about a password, so IsPassword then keeps its earlier value.
    const std::optional<bool> password =
        data.size() > kRowFields ? std::optional(Flag(data, 9, "has password")) : std::nullopt;

    SetMapSystemName(data[0]);
    UserLvlMin = lvlMin;
    UserLvlMax = lvlMax;
    SetGameMode(static_cast<MapMode::MODE>(mode));
    SetTimeLimit(timeLimit);
    FragLimit = fragLimit;
    UserOnline = online;
    UserMax = capacity;
    FriendlyFire = friendlyFire;
    if (password)
        IsPassword = *password;
}

bool ResponseRoom::IsRoomAvailByLevel() const {
    const int16_t level = LocalUserAccess::Level();
    // Both ends count: a room for levels 5 to 10 admits 5 and 10.
    return UserLvlMin <= level && level <= UserLvlMax;
}

bool ResponseRoom::IsRoomMapAvailByLevel() const {
    const auto map = MapList::Instance()->GetMap(MapSystemName());
    // The null test comes first because the later terms dereference the map; an unknown map counts
    // as unavailable.
    return map && map->Enabled() &&
           AccessLimiter::IsMapAccessible(*map, LocalUserAccess::Level(),
                                          LocalUserAccess::IsAdmin());
}

// Gives a fraction, not a per cent figure: 8 of 16 is 0.5. A capacity below 1 gives 0 and avoids
// the division.
float ResponseRoom::CapacityPercent() const {
    if (UserMax < 1)
        return 0.0f;
    return static_cast<float>(UserOnline) / static_cast<float>(UserMax);
}

std::string ResponseRoom::ToString() const {
    return game::FormatComposite(
        "[ResponseRoom] [base RoomInfo={0}] IP={1}, GameMode={2}, TimeLimit={3}, FragLimit={4}, "
        "FriendlyFire={5}, IsAvail={6}, IsPassword={7}, UserOnline={8}, UserMax={9}, "
        "IsGuest={10}, RoomMode={11}",
        RoomInfo::ToString(), Host.value_or(""), MapMode::Name(GameMode()), TimeLimit(), FragLimit,
        FriendlyFire, IsAvail(), IsPassword, UserOnline, UserMax, IsGuest, RoomModeName(RoomMode));
}
