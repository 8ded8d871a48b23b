#pragma once
// Two small lists about other players that outlive a run: the players met
// in the last battle (friend candidates for the find-friends tab) and the
// friend requests the player has sent, each stored as JSON in the device's
// settings. The lists are stored when the player leaves a battle room and
// whenever the application goes to the background or quits, and read back
// by the start-up step that follows the abilities.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The base record of another user: id, level and name.
class Player {
public:
    Player() = default;
    virtual ~Player() = default;

    int32_t UserID() const { return _userID; }
    int16_t Level() const { return _level; }
    const std::string& Name() const { return _name; }

protected:
    // A wider level keeps its low 16 bits.
    void SetPlayer(int32_t userId, int64_t level, std::string name) {
        _userID = userId;
        _level = static_cast<int16_t>(static_cast<uint16_t>(level & 0xFFFF));
        _name = std::move(name);
    }

private:
    int32_t _userID = 0;
    int16_t _level = 0;
    std::string _name;
};

// A map from user id to a 64-bit number as one JSON object with decimal keys.
class CustomJsonUtils {
public:
    // {"5":100,"7":-3}, no white space; {} for an empty map.
    static std::string ToJson(const std::map<int32_t, int64_t>& map);
    // Merges the object's members into the map, a known id keeping the
    // larger value. A text that is not such an object throws
    // std::invalid_argument; members merged before the bad one stay.
    static void FromJson(std::map<int32_t, int64_t>& map, std::string_view json);
};

// The friend requests the player has sent: user id to the request's expiry
// in 100 ns ticks of the device's local clock.
class SentFriendsRequestsManager {
public:
    static constexpr std::string_view PREFS_KEY = "SentFriendsRequestsKey";
    static constexpr int32_t EXPIRATION_TIME_IN_HOURS = 72;

    // The stored expiry, 0 when none.
    int64_t operator[](int32_t userId) const;
    // Local now plus 72 hours.
    static int64_t GetExpirationTimeTicks();
    // Adds or renews the request's expiry.
    void Add(int32_t userId);
    bool Remove(int32_t userId);
    const std::map<int32_t, int64_t>& Requests() const { return _requests; }
    // When the request went out (its expiry less 72 hours), in local ticks;
    // 0 when the id is not stored.
    int64_t GetAdditionTime(int32_t userId) const;
    // Withdraws, through `removeFriend` (which forgets the id here too),
    // every request whose expiry has come; the number withdrawn.
    int32_t RemoveExpired(const std::function<void(int32_t)>& removeFriend);

    void Store() const;
    // Merges the stored map; nothing when the key is absent or empty, and
    // a stored text that cannot be read is logged and left.
    void Restore();

private:
    std::map<int32_t, int64_t> _requests;
};

class LastBattleFriendsManager;

class ComradesManager {
public:
    // One other player as the find-friends tab offers it.
    struct Player {
        Player() = default;
        Player(int32_t id, int32_t level, std::optional<std::string> name, int32_t trophies)
            : ID(id), Level(level), Name(std::move(name)), Trophies(trophies) {}
        int32_t ID = 0;
        int32_t Level = 0;
        std::optional<std::string> Name;  // none when the player's data had no name
        int32_t Trophies = 0;             // 0 for players taken from a battle
        bool operator==(const Player&) const = default;
    };

    // Made on first use, under a lock; it stores both lists whenever the
    // application goes to the background or quits.
    static ComradesManager* Instance();
    ComradesManager();
    ~ComradesManager();

    // Players one search answer lists at most.
    static constexpr size_t kMaxFoundUsers = 50;
    // The web API's answer to a player search: each element of "names"
    // ("i" id, "n" name, "l" level, "t" trophies), in order; none for a false
    // "result". Throws std::invalid_argument for a text that is no answer.
    static std::optional<std::vector<Player>> ReadFoundUsers(std::string_view json);

    ::LastBattleFriendsManager& LastBattleFriendsManager() { return *_lastBattle; }
    SentFriendsRequestsManager& SentRequestsManager() { return _sentRequests; }

    void Store();
    void RestoreData();

private:
    std::unique_ptr<::LastBattleFriendsManager> _lastBattle;
    SentFriendsRequestsManager _sentRequests;
};

class LastBattleFriendsManager {
public:
    static constexpr std::string_view PREFS_KEY = "LastBattleFriendsKey";

    // Whether a user is a confirmed friend in the master session's friend
    // list; empty while there is no master session or no friend list.
    static std::function<bool(int32_t)>& FriendListSlot();

    std::vector<ComradesManager::Player> LastBattlePlayers;

    void Clear() { LastBattlePlayers.clear(); }
    // Nothing when the user is listed; otherwise appended with 0 trophies.
    void Add(int32_t userId, int32_t level, std::optional<std::string> name);
    bool Contain(int32_t userId) const;
    const ComradesManager::Player* GetPlayerByID(int32_t userId) const;
    bool Remove(int32_t userId);
    void RemoveAlreadyAddedFriends();

    // The list as a JSON array of {"ID","Level","Name","Trophies"}.
    void Store() const;
    // Replaces the list with the stored one; nothing without the key, and a
    // stored text that cannot be read is logged and left.
    void Restore();

    static std::string ToJson(const std::vector<ComradesManager::Player>& players);
    // Throws std::invalid_argument for a text that is no such array.
    static std::vector<ComradesManager::Player> FromJson(std::string_view json);
};
