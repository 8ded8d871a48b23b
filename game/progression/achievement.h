#pragma once
// One level of one achievement (level 1, 2, 3 ... of one goal) and the web
// records it is built from. The full id is the sub id x 100 + the level
// number; the template id is what the claim sends and what the platform
// achievement is mapped by.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/json/json_read.h"
#include "engine/realtime/value.h"

namespace engine {
class Texture;
}

namespace GameLogic::JSON {

// One template level of the base lists ("ach").
struct JSON_AchievementBase {
    int32_t id = 0;
    std::string i;  // the full id in decimal digits
    int32_t v = 0;
    int32_t r = 0;
    int32_t ul = 0;
    int32_t rT = 0;
    bool ena = false;
    static JSON_AchievementBase Read(const nlohmann::json& value, const engine::json::Context& ctx);
};

// The player's stored progress in one level ("uach"); an absent member
// leaves the level's field as it is.
struct JSON_BaseDataAchievement {
    int64_t i = 0;  // template id, or a full id
    std::optional<int32_t> v;
    std::optional<bool> c;
    std::optional<bool> r;
    static JSON_BaseDataAchievement Read(const nlohmann::json& value,
                                         const engine::json::Context& ctx);
};

// The answer to a reward claim.
struct JSON_AchievementReward {
    bool result = false;
    std::optional<int32_t> rDSlot;                 // "rD"."sl"
    std::optional<int32_t> rDId;                   // "rD"."i"
    std::optional<std::vector<int32_t>> shChests;  // "sh"."ch"
    static JSON_AchievementReward Read(const nlohmann::json& value,
                                       const engine::json::Context& ctx);
};

}  // namespace GameLogic::JSON

class Achievement {
public:
    enum class RewardType : int32_t {
        NONE = 0,
        ACHIEVEMENT_REWARD_VCUR = 1,
        ACHIEVEMENT_REWARD_RCUR = 2,
        ACHIEVEMENT_REWARD_CHEST_TYPE = 3
    };
    static std::string RewardTypeName(RewardType type);

    static constexpr const char* TERM_PREFIX = "Achivements/ach";
    static constexpr const char* ICON_FOLDER = "GUI/Icons/Achievement/";

    // A template level: progress 0, not complete, reward not taken. Throws
    // engine::json::Error when "i" is not a full id in decimal digits.
    explicit Achievement(const GameLogic::JSON::JSON_AchievementBase& record);
    // A battle report's copy; the needed level, enabled flag and reward type
    // come from `existing` when there is one.
    Achievement(int64_t fullId, int32_t value, int32_t maxValue, int32_t reward,
                const Achievement* existing);

    // [SECTION] fields
    int32_t ID() const { return _id; }
    int32_t UserLvl() const { return _userLvl; }
    int64_t AchievementID() const { return _achievementId; }
    int64_t AchievementSubID() const { return _achievementSubId; }
    int32_t MaxValue() const { return _maxValue; }
    int32_t Reward() const { return _reward; }
    bool HasTakenReward() const { return _hasTakenReward; }
    void SetHasTakenReward(bool taken) { _hasTakenReward = taken; }
    int32_t Value() const { return _value; }
    void SetValue(int32_t value) { _value = value; }
    const std::string& Name() const { return _name; }
    const std::string& Description() const { return _description; }
    // "GUI/Icons/Achievement/" and the localised text of the "img" term.
    std::string IconFileName() const;
    int32_t Level() const { return _level; }
    bool IsComplete() const { return _isComplete; }
    // True tells the platform achievements bridge.
    void SetIsComplete(bool complete);
    Achievement* NextLevel() const { return _nextLevel; }
    void SetNextLevel(Achievement* next) { _nextLevel = next; }
    bool Enabled() const { return _enabled; }
    RewardType RType() const { return _rType; }

    // The icon, loaded from the resources on first use and then kept.
    std::shared_ptr<const engine::Texture> Ico();
    // Drops the kept icon, handing it back to the asset manager.
    void UnloadIco();

    // [SECTION] progress
    // One entry of the save's achievement table: key 2 the value, key 3 the
    // completion flag; an absent key leaves its field as it is.
    void Update(const engine::realtime::Table& entry);
    void UpdateWithUserData(const GameLogic::JSON::JSON_BaseDataAchievement& record);

    // The level number at the end of the chain.
    int32_t MaxLevel() const;
    std::string ToString() const;
    // Compares the progress ratios.
    bool operator<(const Achievement& other) const;
    float Ratio() const;

private:
    void InitTexts();

    int32_t _id = 0;
    int32_t _userLvl = 0;
    int64_t _achievementId = 0;
    int64_t _achievementSubId = 0;
    int32_t _maxValue = 0;
    int32_t _reward = 0;
    bool _hasTakenReward = false;
    int32_t _value = 0;
    std::string _name;
    std::string _description;
    std::shared_ptr<const engine::Texture> _ico;
    int32_t _level = 1;
    bool _isComplete = false;
    Achievement* _nextLevel = nullptr;
    bool _enabled = false;
    RewardType _rType = RewardType::NONE;
};
