/*
 * Builds achievement levels from template records or battle reports and then applies the player's
 * progress to them. Progress arrives by two routes, the save's table through Update and the web
 * record through UpdateWithUserData, and both pass completion on to SetIsComplete, which also
 * unlocks the platform achievement. Text keys, sub id and level number are all derived from the
 * full id. Levels of one goal are chained by plain pointers that do not own the next level, so the
 * linked objects must outlive their use here.
 */
#include "game/progression/achievement.h"

#include <charconv>

#include <nlohmann/json.hpp>

#include "engine/localization/localization.h"
#include "engine/resources/resources.h"
#include "game/platform/achievement_helper.h"
#include "game/platform/analytic.h"

namespace json = engine::json;

namespace {

constexpr uint8_t kValueKey = 2;
constexpr uint8_t kCompleteKey = 3;

std::string Bool(bool value) {
    return value ? "True" : "False";
}

// An icon name from a translated text stays a plain file name, so no text
// can reach outside the icon folder.
bool IsPlainFileName(std::string_view name) {
    // A slash is not in the allowed set and a leading dot is refused, so "../x" fails at its first
    // character, while "ach_12.png" passes.
    if (name.empty() || name.size() > 128 || name.front() == '.')
        return false;
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
        if (!ok)
            return false;
    }
    return true;
}

}  // namespace

namespace GameLogic::JSON {

JSON_AchievementBase JSON_AchievementBase::Read(const nlohmann::json& value,
                                                const json::Context& ctx) {
    const auto& o = json::AsObject(value, ctx);
    JSON_AchievementBase r;
    // The two ids have no fallback; the other members become 0 or false when absent.
    r.id = json::Read<int32_t>(o, "id", ctx);
    r.i = json::Read<std::string>(o, "i", ctx);
    r.v = json::ReadOr<int32_t>(o, "v", 0, ctx);
    r.r = json::ReadOr<int32_t>(o, "r", 0, ctx);
    r.ul = json::ReadOr<int32_t>(o, "ul", 0, ctx);
    r.rT = json::ReadOr<int32_t>(o, "rT", 0, ctx);
    r.ena = json::ReadOr<bool>(o, "ena", false, ctx);
    return r;
}

JSON_BaseDataAchievement JSON_BaseDataAchievement::Read(const nlohmann::json& value,
                                                        const json::Context& ctx) {
    const auto& o = json::AsObject(value, ctx);
    JSON_BaseDataAchievement r;
    r.i = json::Read<int64_t>(o, "i", ctx);
    // Optionals keep "absent" apart from 0 and false, which UpdateWithUserData relies on to leave
    // a field alone.
    r.v = json::ReadOptional<int32_t>(o, "v", ctx);
    r.c = json::ReadOptional<bool>(o, "c", ctx);
    r.r = json::ReadOptional<bool>(o, "r", ctx);
    return r;
}

JSON_AchievementReward JSON_AchievementReward::Read(const nlohmann::json& value,
                                                    const json::Context& ctx) {
    const auto& o = json::AsObject(value, ctx);
    JSON_AchievementReward r;
    r.result = json::ReadOr<bool>(o, "result", false, ctx);
    if (const auto* rd = json::ObjectOr(o, "rD", ctx)) {
        // The nested context carries the member's path, so a read error names the place inside
        // "rD".
        const auto at = ctx.Member("rD");
        r.rDSlot = json::ReadOptional<int32_t>(*rd, "sl", at);
        r.rDId = json::ReadOptional<int32_t>(*rd, "i", at);
    }
    if (const auto* sh = json::ObjectOr(o, "sh", ctx)) {
        const auto at = ctx.Member("sh");
        if (const auto* ch = json::ArrayOr(*sh, "ch", at)) {
            std::vector<int32_t> ids;
            for (size_t k = 0; k < ch->size(); ++k)
                ids.push_back(json::As<int32_t>((*ch)[k], at.Member("ch").Element(k)));
            // Assigned only when "ch" was found, so a missing list stays distinct from an empty
            // one.
            r.shChests = std::move(ids);
        }
    }
    return r;
}

}  // namespace GameLogic::JSON

std::string Achievement::RewardTypeName(RewardType type) {
    switch (type) {
        case RewardType::NONE:
            return "NONE";
        case RewardType::ACHIEVEMENT_REWARD_VCUR:
            return "ACHIEVEMENT_REWARD_VCUR";
        case RewardType::ACHIEVEMENT_REWARD_RCUR:
            return "ACHIEVEMENT_REWARD_RCUR";
        case RewardType::ACHIEVEMENT_REWARD_CHEST_TYPE:
            return "ACHIEVEMENT_REWARD_CHEST_TYPE";
    }
    // The constructor casts the record's number without a range check, so an unlisted value can
    // get here; 7 is shown as "7".
    return std::to_string(static_cast<int32_t>(type));
}

Achievement::Achievement(const GameLogic::JSON::JSON_AchievementBase& record)
    : _id(record.id),
      _userLvl(record.ul),
      _maxValue(record.v),
      _reward(record.r),
      _enabled(record.ena),
      _rType(static_cast<RewardType>(record.rT)) {
    int64_t full = 0;
    const auto& text = record.i;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), full);
    // The whole text must be used up: "1203" passes, "12a" stops early at the letter, "-5" parses
    // but is negative, and a number too big for 64 bits sets ec.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || full < 0)
        json::Context("the achievement " + std::to_string(record.id))
            .Member("i")
            .Fail("is not a full id in decimal digits");
    _achievementId = full;
    InitTexts();
}

// No template id is passed in, so ID() stays 0 in such a copy. Without an existing level the
// needed level is 0, the enabled flag false and the reward type NONE.
Achievement::Achievement(int64_t fullId, int32_t value, int32_t maxValue, int32_t reward,
                         const Achievement* existing)
    : _achievementId(fullId), _maxValue(maxValue), _reward(reward), _value(value) {
    if (existing) {
        _userLvl = existing->_userLvl;
        _enabled = existing->_enabled;
        _rType = existing->_rType;
    }
    InitTexts();
}

// Needs _achievementId to be set first. Full id 1203 gives the name key "Achivements/ach1203name",
// sub id 12 and level 3; two digits leave room for levels up to 99.
void Achievement::InitTexts() {
    const std::string key = TERM_PREFIX + std::to_string(_achievementId);
    _name = key + "name";
    _description = key + "desc";
    _achievementSubId = _achievementId / 100;
    _level = static_cast<int32_t>(_achievementId % 100);
}

std::string Achievement::IconFileName() const {
    // Name and description are kept as keys, but the icon term is translated right here, so the
    // file may differ by language.
    const std::string name =
        engine::Localization::GetText(TERM_PREFIX + std::to_string(_achievementId) + "img");
    if (!IsPlainFileName(name))
        return {};
    return ICON_FOLDER + name;
}

// The platform is told on each call with true, even when the level was complete before; false only
// clears the flag.
void Achievement::SetIsComplete(bool complete) {
    _isComplete = complete;
    if (complete)
        AchievementHelper::Instance()->UnlockPlatformAchievement(_id);
}

std::shared_ptr<const engine::Texture> Achievement::Ico() {
    if (!_ico) {
        const std::string path = IconFileName();
        // With no usable icon name _ico stays null, and the next call tries again.
        if (!path.empty())
            _ico = engine::Resources::LoadTexture(path);
    }
    return _ico;
}

void Achievement::UnloadIco() {
    // The asset manager needs the pointer, so it is handed over before the reset below.
    if (_ico)
        engine::Resources::UnloadAsset(_ico);
    _ico.reset();
}

void Achievement::Update(const engine::realtime::Table& entry) {
    if (const auto* v = entry.Find(kValueKey))
        if (auto n = v->TryNumber<int32_t>())
            _value = *n;
    if (const auto* c = entry.Find(kCompleteKey)) {
        if (const bool* flag = c->If<bool>()) {
            // Must run before SetIsComplete overwrites the flag: analytics counts only the step
            // from not complete to complete, so a repeated entry with true sends no second event.
            if (!_isComplete && *flag)
                Analytic::CompleteAchievement(_id);
            SetIsComplete(*flag);
        }
    }
}

// Applies stored progress, so unlike Update it sends no analytics event for a level that is
// already complete.
void Achievement::UpdateWithUserData(const GameLogic::JSON::JSON_BaseDataAchievement& record) {
    if (record.v)
        _value = *record.v;
    if (record.c)
        SetIsComplete(*record.c);
    if (record.r)
        _hasTakenReward = *record.r;
}

int32_t Achievement::MaxLevel() const {
    const Achievement* last = this;
    // A chain is short; the bound only guards a looped one.
    for (int i = 0; i < 100 && last->_nextLevel; ++i)
        last = last->_nextLevel;
    return last->_level;
}

std::string Achievement::ToString() const {
    return "[[Achievement] ID=" + std::to_string(_id) + ", UserLvl=" + std::to_string(_userLvl) +
           ", AchievementID=" + std::to_string(_achievementId) +
           ", AchievementSubID=" + std::to_string(_achievementSubId) +
           ", Value=" + std::to_string(_value) + ", MaxValue=" + std::to_string(_maxValue) +
           ", RType=" + RewardTypeName(_rType) + ", Reward=" + std::to_string(_reward) +
           ", HasTakenReward=" + Bool(_hasTakenReward) + ", Level=" + std::to_string(_level) +
           ", MaxLevel=" + std::to_string(MaxLevel()) + ", IsComplete=" + Bool(_isComplete) +
           ", Enabled=" + Bool(_enabled) + ", NextLevelID=" +
           (_nextLevel ? std::to_string(_nextLevel->_id) : std::string("It`s last level")) + "]";
}

float Achievement::Ratio() const {
    return static_cast<float>(_value) / static_cast<float>(_maxValue);
}

// Less finished sorts first: 5 of 10 (0.5) comes before 3 of 4 (0.75), although its value is
// higher.
bool Achievement::operator<(const Achievement& other) const {
    return Ratio() < other.Ratio();
}
