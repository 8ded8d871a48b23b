/*
 * Parses the JSON text of achievements and leaderboards into GamesDefinitions, all or nothing. The
 * small readers each check one member and throw Failure with a reason. ReadGamesDefinitions holds
 * the single catch, which drops whatever was built so far and hands the reason to the caller.
 */
#include "engine/platform/linux/games_definitions.h"

#include <set>

#include <nlohmann/json.hpp>

namespace engine::platform::detail {
namespace {

using Json = nlohmann::json;

struct Failure {
    std::string why;
};

// A missing or null member reads as empty text; any other type than a string fails the whole
// document.
std::string Text(const Json& entry, const char* key) {
    auto it = entry.find(key);
    if (it == entry.end() || it->is_null())
        return {};
    if (!it->is_string())
        throw Failure{std::string("\"") + key + "\" is not a text"};
    return it->get<std::string>();
}

// Both bounds are inclusive, and the fallback is returned without a range check. For "state" (0 to
// 2, fallback 1) a missing member gives 1, while 3 and 1.0 both fail.
int32_t Integer(const Json& entry, const char* key, int32_t low, int32_t high, int32_t fallback) {
    auto it = entry.find(key);
    if (it == entry.end() || it->is_null())
        return fallback;
    if (!it->is_number_integer())
        throw Failure{std::string("\"") + key + "\" is not a whole number"};
    // The range is checked at 64 bits, before narrowing; otherwise 4294967297 would turn into 1
    // and pass.
    const int64_t value = it->get<int64_t>();
    if (value < low || value > high)
        throw Failure{std::string("\"") + key + "\" is out of range"};
    return static_cast<int32_t>(value);
}

const Json& List(const Json& root, const char* key) {
    // Static because the function returns a reference, which must outlive the call when the list
    // is missing.
    static const Json kEmpty = Json::array();
    auto it = root.find(key);
    if (it == root.end() || it->is_null())
        return kEmpty;
    if (!it->is_array())
        throw Failure{std::string("\"") + key + "\" is not a list"};
    return *it;
}

std::string Id(const Json& entry, std::set<std::string>& seen) {
    if (!entry.is_object())
        throw Failure{"an entry is not an object"};
    std::string id = Text(entry, "id");
    if (id.empty())
        throw Failure{"an entry has no id"};
    // insert reports false when the id is already in the set, which catches duplicates without a
    // separate lookup.
    if (!seen.insert(id).second)
        throw Failure{"the id \"" + id + "\" is given twice"};
    return id;
}

}  // namespace

std::optional<GamesDefinitions> ReadGamesDefinitions(std::string_view text, std::string* error) {
    // With exceptions off, malformed text yields a discarded value; that is not an object, so it
    // fails the first check below.
    const Json root = Json::parse(text, nullptr, false);
    try {
        if (!root.is_object())
            throw Failure{"not a JSON object"};
        GamesDefinitions out;
        // Separate sets: an achievement and a leaderboard may share an id, two achievements may
        // not.
        std::set<std::string> achievementIds, leaderboardIds;
        for (const Json& entry : List(root, "achievements")) {
            PlatformAchievement a;
            a.id = Id(entry, achievementIds);
            a.name = Text(entry, "name");
            a.description = Text(entry, "description");
            a.type = Integer(entry, "type", 0, 1, 0);
            a.totalSteps = Integer(entry, "totalSteps", 0, 1000000, 0);
            a.state = Integer(entry, "state", 0, 2, 1);
            a.icon = Text(entry, "icon");
            out.achievements.push_back(std::move(a));
        }
        for (const Json& entry : List(root, "leaderboards")) {
            PlatformLeaderboard l;
            l.id = Id(entry, leaderboardIds);
            l.name = Text(entry, "name");
            l.description = Text(entry, "description");
            out.leaderboards.push_back(std::move(l));
        }
        return out;
    } catch (const Failure& f) {
        // The reason is optional for the caller, and on success the string is left untouched.
        if (error)
            *error = f.why;
        return std::nullopt;
    }
}

}  // namespace engine::platform::detail
