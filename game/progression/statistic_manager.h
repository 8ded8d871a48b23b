#pragma once
// Fetches players' statistics records from the web API and keeps them by
// user id for the run, makes one record the current one, keeps the
// signed-in player's record current from the post-battle save, and offers
// the statistics reset paid in hard currency.
//
//   StatisticManager::Instance()->Init();                 // the signed-in player
//   StatisticManager::Instance()->View(userId, [] { ... });

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>

#include "engine/core/event.h"
#include "engine/realtime/value.h"
#include "game/foundation/configuration.h"
#include "game/progression/user_rating_advanced.h"

class StatisticManager {
public:
    using StatisticEventHandler = engine::Event<UserRatingAdvanced*>;
    using Record = std::shared_ptr<UserRatingAdvanced>;

    static constexpr int32_t CLEAR_WEAPONS = 1;
    static constexpr int32_t CLEAR_TOTALS = 2;
    static constexpr const char* ResetStatCostType = "GemIcon";
    static constexpr const char* ResetWeaponStatCostType = "GemIcon";

    static StatisticManager* Instance();
    StatisticManager();

    // Raised with the current record whenever it changes.
    static StatisticEventHandler& OnChange();

    // [SECTION] loading
    void Init();
    void Refresh();
    // `onFail` runs when the record's load is given up for good.
    void View(int32_t userId, std::function<void()> callback = {},
              std::function<void()> onFail = {});
    void View(const std::string& socialUid, ServerType serverType);
    void SetLocal();

    UserRatingAdvanced* GetLocalUser() const;
    UserRatingAdvanced* CurrentUser() const { return _currentUser.get(); }
    // The cached record of a user, without loading.
    UserRatingAdvanced* Cached(int32_t userId) const;

    // [SECTION] the statistics reset
    // Asks the player first: the reset spends hard currency.
    void ClearStatistic(int32_t kind);
    bool CanClear(int32_t kind) const;

    // [SECTION] the post-battle save
    void UpdateWeaponLocal(const engine::realtime::ObjectArray& tables);
    void UpdatePlayerLocal(const engine::realtime::Table& table);
    void UpdateGameModeLocal(const engine::realtime::ObjectArray& tables);
    void UpdateMapLocal(const engine::realtime::ObjectArray& tables);

    bool NeedLiteRefresh() const { return _needLiteRefresh; }
    void SetNeedLiteRefresh(bool value) { _needLiteRefresh = value; }

private:
    using Tag = std::variant<int32_t, std::string>;
    void Load(const std::string& query, Tag tag, std::function<void()> callback,
              std::function<void()> onFail = {});
    void OnAnswer(const std::string& answer, const Tag& tag);
    void SendClear(int32_t kind);
    void OnClearStatistic(const std::string& answer, int32_t kind);
    static int32_t LocalUserID();
    UserRatingAdvanced* LocalRecord() const;

    Record _localUser;
    Record _currentUser;
    std::map<int32_t, Record> _userList;
    std::map<std::string, int32_t> _socialUidList;
    bool _needLiteRefresh = true;
    bool _clearing = false;
    engine::Subscriptions _saveUpdates;
};
