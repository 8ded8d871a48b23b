#pragma once
// The one model of the player's achievements and the start-up loader of
// their templates and stored progress. The servers count progress; the
// model applies it, links the levels of each achievement into a chain,
// keeps one level per achievement to show, counts waiting rewards and
// claims them through the web API.
//
//   auto* model = AchievementManager::Instance();
//   model->InitBaseList(baseLists["ach"]);       // the base-lists step
//   model->Init();
//   model->ParseUserAchievements(&baseData["uach"]);
//   model->GetAchievementReward(level, [](bool granted) { ... });

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/event.h"
#include "engine/realtime/value.h"
#include "game/foundation/initial_load_manager.h"
#include "game/progression/achievement.h"

class AchievementManager final : public InitialLoadManager {
public:
    using AchievementPtr = std::shared_ptr<Achievement>;
    using RewardHandler = std::function<void(bool)>;

    static AchievementManager* Instance();
    // The server ids of the achievement levels whose completion flag is set.
    std::vector<int32_t> CompletedIDs() const;
    AchievementManager();

    // Raised after every claim that ended in an answer.
    engine::Event<Achievement&> OnAchievementRewardTaken;
    bool NeedLiteRefresh = false;

    // [SECTION] loading
    // Throws std::runtime_error for a missing or empty list or a repeated id,
    // engine::json::Error for a malformed record.
    void InitBaseList(const nlohmann::json* records);
    void Init();
    // The stored progress ("uach"; null: none); completes the loader or
    // reports its error.
    void ParseUserAchievements(const nlohmann::json* records);
    // The save's achievement table (key 50): template id to {2: value, 3: complete}.
    void Update(const engine::realtime::Table& table);

    // [SECTION] lookups
    const std::map<int32_t, AchievementPtr>& BaseList() const { return _baseList; }
    Achievement* GetAchievementBySubID(int64_t fullId) const;
    Achievement* GetLastSuitableToProcessAchievementLevel(int64_t subId) const;
    Achievement* GetFirstHasNotTakenRewardLevel(int64_t subId) const;
    Achievement* GetFirstUncompletedLevel(int64_t subId) const;
    Achievement* GetLastCompletedLevel(int64_t subId) const;
    const std::vector<Achievement*>* Chain(int64_t subId) const;

    // [SECTION] the shown list
    const std::vector<Achievement*>& ShownList() const { return _shownList; }
    void SortShownList();
    void UpdateAchievementInShownList(Achievement* level);
    int32_t GetNotificationsCount() const;

    // [SECTION] claims: the handler (may be empty) gets one outcome per
    // claim, true only when the web API granted the reward.
    void GetAchievementReward(int64_t achFullID, int64_t achSubID, RewardHandler handler);
    void GetAchievementReward(Achievement* level, RewardHandler handler);
    bool IsClaiming(int32_t templateId) const { return _claiming.count(templateId) > 0; }
    // Asks to free a slot when all chest slots are taken.
    bool CheckEmptyChestSlot();

    // [SECTION] achievements of the last battle
    // The local player's battle copies, handed over when leaving the room.
    void CollectDoneAchievements(std::vector<std::shared_ptr<Achievement>>& rowAchievements);
    std::vector<std::shared_ptr<Achievement>> GetDoneAchievements();

    void UnloadResource();

protected:
    std::string_view LoaderName() const override { return "AchievementManager"; }

private:
    void Rebuild();
    std::vector<Achievement*> FirstLevels() const;
    void OnAchievementsRewardTaken(Achievement* level, const std::string& answer,
                                   const RewardHandler& handler);
    void ProcessAndAddReward(Achievement& level,
                             const GameLogic::JSON::JSON_AchievementReward& answer);

    std::map<int32_t, AchievementPtr> _baseList;
    // The base list's order (the array's), which map order does not keep.
    std::vector<Achievement*> _order;
    std::vector<Achievement*> _shownList;
    std::vector<std::shared_ptr<Achievement>> _lastBattle;
    std::map<int64_t, std::vector<Achievement*>> _chains;
    std::set<int32_t> _claiming;
    engine::Subscription _saveUpdates;
};
