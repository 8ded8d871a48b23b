/*
 * Turns the seed text and the base list into checked values, then answers from them how many
 * players a room holds and how well its bots play. ReadBotSettings is all or nothing: the first
 * bad member ends the read with a reason. A missing member is no fault and leaves the default in
 * place. AllowedCounts is more lenient and drops just the map entry it cannot read. The reader
 * does not fill the allowed table; FillOf consults it when present and leaves a map without an
 * entry unlimited.
 */
#include "backend/bots/bot_settings.h"

#include <algorithm>
#include <bit>
#include <charconv>

#include <nlohmann/json.hpp>

namespace backend::bots {
namespace {

using Json = nlohmann::json;

std::optional<BotSettings> Fail(std::string* error, const std::string& why) {
    if (error)
        *error = why;
    return std::nullopt;
}

// An absent key succeeds and leaves *out untouched, so whatever the caller put there is the
// default. A key that is present must be a whole number: 5.0 and null are both refused.
bool Int(const Json& j, const char* key, int32_t lo, int32_t hi, int32_t* out) {
    auto it = j.find(key);
    if (it == j.end())
        return true;
    if (!it->is_number_integer())
        return false;
    const int64_t v = it->get<int64_t>();
    if (v < lo || v > hi)
        return false;
    *out = static_cast<int32_t>(v);
    return true;
}

bool Real(const Json& j, const char* key, float lo, float hi, float* out) {
    auto it = j.find(key);
    if (it == j.end())
        return true;
    if (!it->is_number())
        return false;
    const double v = it->get<double>();
    // Negating the range test refuses a NaN too, since every comparison with it is false.
    if (!(v >= lo && v <= hi))
        return false;
    *out = static_cast<float>(v);
    return true;
}

}  // namespace

std::optional<BotSettings> ReadBotSettings(std::string_view text, std::string* error) {
    // With exceptions off, malformed text gives a discarded value instead of a throw.
    const Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object())
        return Fail(error, "bots: not a JSON object");
    BotSettings s;
    if (auto fill = j.find("fill"); fill != j.end()) {
        if (!fill->is_array())
            return Fail(error, "bots: fill is not a list");
        for (const Json& row : *fill) {
            // Mode starts at 0, so a row without "m" has no bit set and is refused, as is 6, which
            // has two (4 and 2). A row without "players" asks for 0, and a later row for the same
            // mode replaces the earlier one.
            int32_t mode = 0, players = 0;
            if (!row.is_object() || !Int(row, "m", 1, 128, &mode) ||
                !Int(row, "players", 0, 32, &players) || std::popcount(unsigned(mode)) != 1)
                return Fail(error, "bots: a fill row needs one mode flag m and players 0..32");
            s.fill[static_cast<uint8_t>(mode)] = players;
        }
    }
    if (auto skills = j.find("skills"); skills != j.end()) {
        if (!skills->is_array() || skills->size() > kMaxSkills)
            return Fail(error, "bots: skills is not a short list");
        for (const Json& row : *skills) {
            BotSkill k;
            if (!row.is_object() || !Int(row, "upToLevel", 0, 100000, &k.upToLevel) ||
                !Int(row, "reactionMs", 0, 10000, &k.reactionMs) ||
                !Real(row, "aimErrorDeg", 0, 45, &k.aimErrorDeg) ||
                !Real(row, "spread", 0, 4, &k.spread) ||
                !Int(row, "decisionMs", 50, 10000, &k.decisionMs) ||
                !Int(row, "retreatHealth", 0, 100, &k.retreatHealth))
                return Fail(error, "bots: a skill has a figure of the wrong type or range");
            // SkillFor takes the first bound that fits, so a falling bound would never be reached.
            // Equal bounds pass, but the first of them wins.
            if (!s.skills.empty() && k.upToLevel < s.skills.back().upToLevel)
                return Fail(error, "bots: skills must rise in level");
            s.skills.push_back(k);
        }
    }
    if (auto names = j.find("names"); names != j.end()) {
        if (!names->is_array() || names->size() > kMaxBotNames)
            return Fail(error, "bots: names is not a short list");
        for (const Json& n : *names) {
            if (!n.is_string() || n.get_ref<const std::string&>().empty() ||
                n.get_ref<const std::string&>().size() > 32)
                return Fail(error, "bots: a name is not a short text");
            s.names.push_back(n.get<std::string>());
        }
    }
    // SkillFor falls back to skills.back(), which needs at least one entry.
    if (s.skills.empty())
        s.skills.push_back({});
    if (s.names.empty())
        s.names.push_back("Bot");
    return s;
}

std::map<std::string, std::vector<int32_t>> AllowedCounts(std::string_view baseList) {
    std::map<std::string, std::vector<int32_t>> out;
    const Json j = Json::parse(baseList, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("maps") || !j["maps"].is_array())
        return out;
    for (const Json& m : j["maps"]) {
        if (!m.is_object() || !m.contains("n") || !m["n"].is_string() || !m.contains("p") ||
            !m["p"].is_string())
            continue;
        const std::string& p = m["p"].get_ref<const std::string&>();
        std::vector<int32_t> counts;
        bool ok = true;
        // For "4,6" the pieces are [0,1) and [2,3), then at becomes 4 and the loop ends. Running
        // while at equals the size makes an empty text or a trailing comma yield an empty piece,
        // which fails and drops the whole map.
        for (size_t at = 0; at <= p.size() && ok;) {
            const size_t comma = std::min(p.find(',', at), p.size());
            int32_t v = 0;
            const auto [end, ec] = std::from_chars(p.data() + at, p.data() + comma, v);
            // The number must fill its piece, so "4x" and "4, 6" are refused.
            ok = ec == std::errc() && end == p.data() + comma && v > 0 && v <= 64;
            counts.push_back(v);
            at = comma + 1;
        }
        if (ok)
            out[m["n"].get<std::string>()] = std::move(counts);
    }
    return out;
}

int32_t BotSettings::FillOf(uint8_t mode, const std::string& map, int32_t capacity) const {
    auto it = fill.find(mode);
    int32_t players = it == fill.end() ? 0 : it->second;
    if (auto counts = allowed.find(map); counts != allowed.end() && !counts->second.empty()) {
        // If every allowed count is above the wish, this stays 0 and the mode asks for no players.
        int32_t best = 0;
        for (int32_t c : counts->second)
            if (c <= players)
                best = std::max(best, c);
        players = best;
    }
    // With a fill of 7 and counts 4, 6, 8 the result is 6; a capacity of 5 then lowers it to 5,
    // allowed count or not. The inner max keeps the upper bound from falling below 0, which
    // std::clamp requires.
    return std::clamp(players, 0, std::max(0, capacity));
}

// With bounds 10 and 20, level 10 gets the first skill, 11 the second, and 21 the last as well.
const BotSkill& BotSettings::SkillFor(int32_t level) const {
    for (const BotSkill& s : skills)
        if (level <= s.upToLevel)
            return s;
    return skills.back();
}

}  // namespace backend::bots
