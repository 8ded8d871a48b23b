#pragma once
// QuestsManager: the one owner of the daily contracts. It builds the
// templates from the base lists, keeps today's three contracts (rebuilt
// from each record of the profile or of a contract answer), counts their
// progress on the device from battle, purchase, taunt and tutorial reports,
// stores it per template under "QuestValue_<id>", and sends the replace,
// claim and claim-all calls. QuestsNotifications counts the menu badge.
// Main thread only.
//
//   auto* quests = Quests::QuestsManager::Instance();
//   quests->InitBaseList(base.dquest);              // start-up, base lists
//   quests->OnCodedQuestsDataUpdated(profileRecord); // the profile's record
//   quests->CompleteQuest(quests->GetTodayQuests()[0]);

#include <any>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/event.h"
#include "game/foundation/initial_load_manager.h"
#include "game/foundation/time_utils.h"
#include "game/progression/quest.h"
#include "game/progression/quest_battle_feed.h"
#include "game/progression/quests_data.h"

namespace Quests {

class QuestsManager;

class QuestsNotifications {
public:
    static constexpr std::string_view TEMP_VIEW_STATE_PREFS_KEY =
        "TempQuestNotificationsStateTicks";
    static constexpr float TEMP_COOLDOWN_IN_MINUTES = 480.0f;

    struct Notification {
        enum class Type : int16_t { AllowCancelOrNewQuest = 1, QuestCompleted = 2 };
        Type type = Type::QuestCompleted;
        int16_t questId = 0;
        auto operator<=>(const Notification&) const = default;
    };

    explicit QuestsNotifications(const QuestsManager& manager) : _manager(manager) {}

    int32_t GetNewNotificationsCount();
    void MarkTempNotificationsAsViewed();
    void MarkPermNotificationAsViewed(int16_t questId);

private:
    // The timed reminder is due: never viewed, or viewed 480 minutes ago.
    bool TempDue() const;

    const QuestsManager& _manager;
    std::set<Notification> _permanent;
};

// What the battle observer hands the manager: a QuestFrag for Kill, a
// QuestScoreRow for GameMode.
using QuestEvent = std::function<void(QuestType type, const std::any& data)>;

class QuestsManager final : public InitialLoadManager {
public:
    static constexpr int32_t MAX_TODAY_QUESTS_COUNT = 3;
    static constexpr std::string_view QUEST_VALUE_PREFS_KEY_PREFIX = "QuestValue_";

    // [SECTION] Events.
    engine::Event<> OnTodayQuestDataUpdatedEvent;
    engine::Event<Quest&> OnQuestProgressChangedEvent;
    engine::Event<Quest&> OnQuestCompleted;

    static QuestsManager* Instance();

    // [SECTION] Templates and today's contracts.
    // Throws std::invalid_argument for an absent or empty list, or a code id
    // that does not decode; the base-lists loader fails its step on it.
    void InitBaseList(const std::vector<GameLogic::JSON::JSON_QuestBase>& jsonQuests);
    // The same from the base lists' "dquest" array; an element that does not
    // read is skipped and reported like a code id that does not decode.
    void InitBaseList(const nlohmann::json& dquest);
    // A new record of the profile (LocalUser.OnCodedQuestsDataUpdated).
    void OnCodedQuestsDataUpdated(const QuestsCodedData& coded);
    const std::vector<Quest>& GetTodayQuests() const { return _todayQuests; }
    const std::vector<Quest>& Templates() const { return _quests; }
    const std::optional<DecodedQuestsData>& TodayQuestsData() const { return _todayQuestsData; }
    int32_t CompletedQuestsCount() const;
    int32_t GetCompletedQuestsCount() const;

    // [SECTION] Next change.
    bool AllowCancel() const;
    TimeUtils::TimeSpan GetNextContractTime() const;

    // [SECTION] Web calls.
    void CancelQuest(const Quest& quest);
    void CompleteQuest(const Quest& quest);
    void TotalComplete();
    // Whether a call of that full URL is in flight.
    bool IsRequestActive(const std::string& url) const { return _activeRequests.count(url) > 0; }

    // [SECTION] Reports.
    void OnBattleTutorialDone() { ProcessTutorial(); }
    void CreateQuestGameEventsObserver();
    void ProcessQuestsByType(QuestType type, int16_t valueToAdd,
                             const std::function<bool(const Quest&)>& condition);
    void ProcessKill(uint8_t weaponType, int16_t weaponId, int16_t mapId, uint8_t hitZone,
                     uint8_t gameMode);
    void ProcessGameMode(QuestGameType gameType, uint8_t gameMode, int16_t valueToAdd);
    void ProcessBuy(uint8_t itemKind, int16_t itemId, int16_t valueToAdd, uint8_t gameMode,
                    QuestAdditional additional);
    void ProcessWeaponBuy(int32_t weaponId);
    void ProcessUse(uint8_t itemKind, int32_t itemId, int16_t valueToAdd, uint8_t gameMode);
    void ProcessTutorial();
    void ProcessKillZombie(uint8_t weaponType, int16_t teamNum, uint8_t hitZone, uint8_t gameMode,
                           bool boss);
    // A purchase the shop reports (ShopManager.OnBuyed).
    void OnBuyed(const std::any& item);
    // The battle observer's handler.
    void OnQuestEvent(QuestType type, const std::any& data);

    // [SECTION] Notifications.
    int32_t GetNewNotificationsCount() { return _notifications.GetNewNotificationsCount(); }
    void MarkTempNotificationsAsViewed() { _notifications.MarkTempNotificationsAsViewed(); }
    void MarkPermNotificationAsViewed(int16_t id) {
        _notifications.MarkPermNotificationAsViewed(id);
    }

    // [SECTION] Stored progress.
    static std::string FormLocalizationTerm(int16_t id) { return DescriptionTerm(id); }
    static std::string FormQuestValuePrefsKey(int16_t id);
    static int16_t RestoreQuestProgress(int16_t id);
    static void StoreQuestProgress(const Quest& quest);
    static void ResetQuestProgress(Quest& quest);

    // [SECTION] Answers, as the calls' handlers read them. Refused or
    // unreadable answers change nothing.
    void OnCancelAnswer(const Quest& quest, const std::string& answer);
    void OnCompleteAnswer(const Quest& quest, const std::string& answer);
    void OnTotalCompleteAnswer(const std::string& answer);
    // A contract answer read whole; nothing when the text is not a JSON
    // object or a member is mistyped (reported by size only).
    static std::optional<GameLogic::JSON::JSON_QuestsUpdate> ReadAnswer(std::string_view answer);

protected:
    std::string_view LoaderName() const override { return "QuestsManager"; }

private:
    void ApplyRecord(const QuestsCodedData& coded);
    // Drops the stored progress of templates that left today's contracts,
    // so a template listed again another day starts from 0.
    void ForgetUnlistedProgress() const;
    void AddContractReward(const GameLogic::JSON::JSON_QuestsResultData& data) const;
    void Send(std::string url, std::function<void(const std::string&)> onAnswer);
    Quest* FindToday(const Quest& quest);

    std::vector<Quest> _todayQuests;
    std::vector<Quest> _quests;
    QuestsNotifications _notifications{*this};
    std::optional<DecodedQuestsData> _todayQuestsData;
    std::set<std::string> _activeRequests;
    bool _subscribed = false;
    engine::Subscriptions _subscriptions;
};

}  // namespace Quests
