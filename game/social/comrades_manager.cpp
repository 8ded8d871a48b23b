/*
 * Keeps the last battle's players and the sent friend requests in memory, writes both to the
 * device settings as JSON and reads them back. ComradesManager owns the two lists; its Store
 * writes each under its own key and then saves the settings once, and a persistent component calls
 * it on pause and quit. RestoreData goes the other way, but replaces the battle list while merging
 * the sent requests into what is already held. The parsers report bad text as
 * std::invalid_argument, which each Restore catches and logs. ReadFoundUsers stands apart: it
 * turns a search answer into players and touches neither list.
 */
#include "game/social/comrades_manager.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/singleton.h"
#include "engine/core/statics.h"
#include "engine/core/utf8.h"
#include "engine/json/json_read.h"
#include "engine/settings/settings.h"
#include "game/foundation/wiring.h"

namespace json = engine::json;

// [SECTION] Storing on pause and quit

namespace {

// Lives on a persistent object beside the instance, for the application's
// pause and quit notices.
class ComradesStoreOnPause final : public engine::Component {
public:
    // The notice comes with a flag, and only the change to paused stores; coming back leaves the
    // settings as they are.
    void OnApplicationPause(bool paused) override {
        if (paused)
            ComradesManager::Instance()->Store();
    }
    void OnApplicationQuit() override { ComradesManager::Instance()->Store(); }
};

// A JSON string: quotation mark and backslash escaped, the five control
// characters by their letters, U+0020 to U+007E as they are, everything
// else as \u and four upper-case hex digits per UTF-16 unit.
void AppendJsonString(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    auto unit = [&out](uint32_t u) {
        out += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4)
            out += kHex[(u >> shift) & 0xF];
    };
    out += '"';
    // Steps by whole UTF-8 sequences, not bytes. The continue statements in the switch belong to
    // this loop, so a character escaped there skips the general cases below.
    for (size_t i = 0; i < text.size(); i += engine::utf8::SequenceLength(text, i)) {
        const uint32_t c = engine::utf8::DecodeAt(text, i);
        switch (c) {
            case '"':
                out += "\\\"";
                continue;
            case '\\':
                out += "\\\\";
                continue;
            case '\b':
                out += "\\b";
                continue;
            case '\t':
                out += "\\t";
                continue;
            case '\n':
                out += "\\n";
                continue;
            case '\f':
                out += "\\f";
                continue;
            case '\r':
                out += "\\r";
                continue;
            default:
                break;
        }
        if (c >= 0x20 && c <= 0x7E) {
            out += static_cast<char>(c);
        } else if (c > 0xFFFF) {
            // Above U+FFFF one character needs a surrogate pair. U+1F600 gives v = 0xF600, whose
            // upper bits 0x3D make D83D and whose low ten bits 0x200 make DE00.
            const uint32_t v = c - 0x10000;
            unit(0xD800 + (v >> 10));
            unit(0xDC00 + (v & 0x3FF));
        } else {
            unit(c);
        }
    }
    out += '"';
}

}  // namespace

// [SECTION] CustomJsonUtils

std::string CustomJsonUtils::ToJson(const std::map<int32_t, int64_t>& map) {
    std::string out = "{";
    for (const auto& [id, value] : map) {
        // More than the opening brace in the text means a member is already written, so a comma
        // must come first. ToJson for the players uses the same test.
        if (out.size() > 1)
            out += ',';
        out += '"' + std::to_string(id) + "\":" + std::to_string(value);
    }
    out += '}';
    return out;
}

void CustomJsonUtils::FromJson(std::map<int32_t, int64_t>& map, std::string_view text) {
    const json::Context ctx("the stored map");
    // The ordered type keeps the members in the order of the text, so when a bad one throws,
    // exactly those written before it have been merged.
    nlohmann::ordered_json object;
    try {
        object = json::ParseObject<nlohmann::ordered_json>(text, ctx);
    } catch (const json::Error& e) {
        throw std::invalid_argument(e.what());
    }
    for (const auto& [name, value] : object.items()) {
        int32_t id = 0;
        // The whole name must be one number that fits 32 bits: "5x" stops early, "3000000000" is
        // out of range, and "+5" or an empty name does not parse at all.
        const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), id);
        if (ec != std::errc() || end != name.data() + name.size() || name.empty())
            throw std::invalid_argument("the stored map: a member name is no decimal user id");
        int64_t read = 0;
        try {
            read = json::As<int64_t>(value, ctx.Member(name));
        } catch (const json::Error& e) {
            throw std::invalid_argument(e.what());
        }
        // try_emplace leaves a known id untouched, so the larger value has to be chosen by hand.
        // This also settles names that differ only in leading zeros: "7":100 and "07":90 both mean
        // id 7 and leave 100.
        auto [it, added] = map.try_emplace(id, read);
        if (!added)
            it->second = std::max(it->second, read);
    }
}

// [SECTION] SentFriendsRequestsManager

int64_t SentFriendsRequestsManager::operator[](int32_t userId) const {
    const auto it = _requests.find(userId);
    return it != _requests.end() ? it->second : 0;
}

// The int64_t comes first so that the product is computed in 64 bits: 72 hours are 259,200
// seconds, or 2,592,000,000,000 ticks of 100 ns, far beyond 32 bits.
int64_t SentFriendsRequestsManager::GetExpirationTimeTicks() {
    return engine::Time::localNowTicks() +
           int64_t{EXPIRATION_TIME_IN_HOURS} * 3600 * engine::kTicksPerSecond;
}

void SentFriendsRequestsManager::Add(int32_t userId) {
    _requests[userId] = GetExpirationTimeTicks();
}

bool SentFriendsRequestsManager::Remove(int32_t userId) {
    return _requests.erase(userId) > 0;
}

// Only the expiry is stored, and the sending time is derived from it. Changing
// EXPIRATION_TIME_IN_HOURS would therefore shift the result for requests stored earlier.
int64_t SentFriendsRequestsManager::GetAdditionTime(int32_t userId) const {
    const auto it = _requests.find(userId);
    return it == _requests.end()
               ? 0
               : it->second - int64_t{EXPIRATION_TIME_IN_HOURS} * 3600 * engine::kTicksPerSecond;
}

int32_t SentFriendsRequestsManager::RemoveExpired(
    const std::function<void(int32_t)>& removeFriend) {
    const int64_t now = engine::Time::localNowTicks();
    // The ids are collected first because removeFriend may erase from _requests, which would
    // invalidate the iterator of a loop running over the map.
    std::vector<int32_t> expired;
    for (const auto& [id, expiry] : _requests)
        if (expiry - now <= 0)
            expired.push_back(id);
    for (int32_t id : expired) {
        if (removeFriend)
            removeFriend(id);
        // Erasing by id does no harm when the callback has already removed the entry, and clears
        // it when the callback is empty or left it there.
        _requests.erase(id);
    }
    return static_cast<int32_t>(expired.size());
}

// Only sets the value; ComradesManager::Store calls Settings::Save after both lists are set.
void SentFriendsRequestsManager::Store() const {
    engine::Settings::SetString(PREFS_KEY, CustomJsonUtils::ToJson(_requests));
}

void SentFriendsRequestsManager::Restore() {
    if (!engine::Settings::HasKey(PREFS_KEY))
        return;
    const std::string stored = engine::Settings::GetString(PREFS_KEY);
    if (stored.empty())
        return;
    try {
        // Merges straight into the live map, so requests added before the restore survive, and an
        // error midway keeps the members read up to then.
        CustomJsonUtils::FromJson(_requests, stored);
    } catch (const std::invalid_argument& e) {
        engine::Log::Error("[SentFriendsRequestsManager.Restore()] {}", e.what());
    }
}

// [SECTION] ComradesManager

std::optional<std::vector<ComradesManager::Player>> ComradesManager::ReadFoundUsers(
    std::string_view json) {
    // With exceptions switched off, malformed text yields a discarded value, which the next test
    // turns into the same exception as a non-object.
    const nlohmann::json answer = nlohmann::json::parse(json, nullptr, false);
    if (answer.is_discarded() || !answer.is_object())
        throw std::invalid_argument("the search answer is no JSON object");
    // A missing or non-boolean "result" counts as false. No value thus means a refused search,
    // while a true "result" without a "names" array gives an empty list.
    const auto result = answer.find("result");
    if (result == answer.end() || !result->is_boolean() || !result->get<bool>())
        return std::nullopt;
    std::vector<Player> found;
    const auto names = answer.find("names");
    if (names == answer.end() || !names->is_array())
        return found;
    // A missing or non-integer field reads as 0, and a number too large for 32 bits is clamped:
    // 3000000000 becomes 2147483647.
    auto number = [](const nlohmann::json& row, const char* key) {
        const auto it = row.find(key);
        return it != row.end() && it->is_number_integer()
                   ? static_cast<int32_t>(
                         std::clamp<int64_t>(it->get<int64_t>(), INT32_MIN, INT32_MAX))
                   : 0;
    };
    for (const auto& row : *names) {
        // The limit counts players kept, so elements skipped for not being objects do not use it
        // up.
        if (found.size() >= kMaxFoundUsers)
            break;
        if (!row.is_object())
            continue;
        const auto name = row.find("n");
        found.emplace_back(number(row, "i"), number(row, "l"),
                           name != row.end() && name->is_string()
                               ? std::optional<std::string>(name->get<std::string>())
                               : std::nullopt,
                           number(row, "t"));
    }
    return found;
}

ComradesManager* ComradesManager::Instance() {
    ComradesManager* instance = engine::LazyInstance<ComradesManager>();
    // Requested on every call, so storing on pause and quit is arranged as soon as anything has
    // used the manager.
    engine::LazyPersistentComponent<ComradesStoreOnPause>("ComradesManager");
    return instance;
}

// The leading :: is needed because inside ComradesManager the plain name means the accessor
// method, not the class.
ComradesManager::ComradesManager() : _lastBattle(std::make_unique<::LastBattleFriendsManager>()) {}

// Defined here because the class body sees LastBattleFriendsManager only as a forward declaration,
// and unique_ptr needs the complete type to delete it.
ComradesManager::~ComradesManager() = default;

void ComradesManager::Store() {
    _lastBattle->Store();
    _sentRequests.Store();
    engine::Settings::Save();
}

void ComradesManager::RestoreData() {
    _lastBattle->Restore();
    _sentRequests.Restore();
}

// [SECTION] LastBattleFriendsManager

std::function<bool(int32_t)>& LastBattleFriendsManager::FriendListSlot() {
    // A function-local static is built on the first call, so static initialisers elsewhere can use
    // the slot whatever order they run in.
    static std::function<bool(int32_t)> slot;
    static const engine::StaticReset reset{"LastBattleFriendsManager.FriendList",
                                           [] { slot = {}; }};
    return slot;
}

namespace {
// The master server's session, in matchmaking, holds the friend list.
[[maybe_unused]] const bool kDeclared = Wiring::DeclareSlot(
    "LastBattleFriendsManager::FriendListSlot", "matchmaking",
    [] { return static_cast<bool>(LastBattleFriendsManager::FriendListSlot()); });
}  // namespace

// A user already listed keeps the first level and name; later values are dropped, not merged.
void LastBattleFriendsManager::Add(int32_t userId, int32_t level, std::optional<std::string> name) {
    if (Contain(userId))
        return;
    LastBattlePlayers.emplace_back(userId, level, std::move(name), 0);
}

bool LastBattleFriendsManager::Contain(int32_t userId) const {
    return GetPlayerByID(userId) != nullptr;
}

// The pointer leads into the vector, so adding, removing or restoring players can invalidate it;
// use it at once and do not keep it.
const ComradesManager::Player* LastBattleFriendsManager::GetPlayerByID(int32_t userId) const {
    for (const auto& p : LastBattlePlayers)
        if (p.ID == userId)
            return &p;
    return nullptr;
}

bool LastBattleFriendsManager::Remove(int32_t userId) {
    const auto it = std::find_if(LastBattlePlayers.begin(), LastBattlePlayers.end(),
                                 [&](const auto& p) { return p.ID == userId; });
    if (it == LastBattlePlayers.end())
        return false;
    LastBattlePlayers.erase(it);
    return true;
}

void LastBattleFriendsManager::RemoveAlreadyAddedFriends() {
    // With no friend list to ask, nobody can be judged a friend, so the list stays whole.
    const auto& isFriend = FriendListSlot();
    if (!isFriend)
        return;
    std::erase_if(LastBattlePlayers, [&](const auto& p) { return isFriend(p.ID); });
}

// One player without a name gives [{"ID":5,"Level":3,"Name":null,"Trophies":0}]. Null keeps a
// missing name distinct from an empty one, and the name is the only field that needs escaping.
std::string LastBattleFriendsManager::ToJson(const std::vector<ComradesManager::Player>& players) {
    std::string out = "[";
    for (const auto& p : players) {
        if (out.size() > 1)
            out += ',';
        out += "{\"ID\":" + std::to_string(p.ID) + ",\"Level\":" + std::to_string(p.Level) +
               ",\"Name\":";
        if (p.Name)
            AppendJsonString(out, *p.Name);
        else
            out += "null";
        out += ",\"Trophies\":" + std::to_string(p.Trophies) + '}';
    }
    out += ']';
    return out;
}

// Builds a separate list and returns it only when every element was read, so one bad element
// rejects the whole text. The field names must stay the same as those ToJson writes.
std::vector<ComradesManager::Player> LastBattleFriendsManager::FromJson(std::string_view text) {
    const json::Context ctx("the stored last-battle players");
    std::vector<ComradesManager::Player> players;
    try {
        const nlohmann::json list = json::Parse(text, ctx);
        json::AsArray(list, ctx);
        for (size_t i = 0; i < list.size(); ++i) {
            const json::Context item = ctx.Element(i);
            const nlohmann::json& p = json::AsObject(list[i], item);
            players.emplace_back(json::ReadOr<int32_t>(p, "ID", 0, item),
                                 json::ReadOr<int32_t>(p, "Level", 0, item),
                                 json::ReadOptional<std::string>(p, "Name", item),
                                 json::ReadOr<int32_t>(p, "Trophies", 0, item));
        }
    } catch (const json::Error& e) {
        throw std::invalid_argument(e.what());
    }
    return players;
}

void LastBattleFriendsManager::Store() const {
    engine::Settings::SetString(PREFS_KEY, ToJson(LastBattlePlayers));
}

void LastBattleFriendsManager::Restore() {
    if (!engine::Settings::HasKey(PREFS_KEY))
        return;
    try {
        // The assignment happens only after FromJson has returned, so unreadable text leaves the
        // current list unchanged.
        LastBattlePlayers = FromJson(engine::Settings::GetString(PREFS_KEY));
    } catch (const std::invalid_argument& e) {
        engine::Log::Error("[LastBattleFriendsManager.Restore()] {}", e.what());
    }
}
