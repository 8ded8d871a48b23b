// [SECTION] templates and today's contracts
// [SECTION] counting and reports
// [SECTION] web calls and answers
// [SECTION] stored progress
// [SECTION] notifications

#include "game/progression/quests_manager.h"

#include <charconv>
#include <memory>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/singleton.h"
#include "engine/settings/settings.h"
#include "game/foundation/exception_analytic.h"
#include "game/foundation/unix_time.h"
#include "game/net/ajax.h"
#include "game/net/json_response.h"
#include "game/net/web_urls.h"
#include "game/profile/enhancer.h"
#include "game/profile/kx_item.h"
#include "game/profile/taunt.h"
#include "game/profile/weapon.h"
#include "game/profile/wear.h"
#include "game/progression/profile_rewards.h"
#include "game/progression/quest_game_events_observer.h"
#include "game/shop/shop_manager.h"
#include "game/ui/waiting_popup.h"

namespace Quests {

namespace json = engine::json;
using GameLogic::JSON::JSON_QuestsUpdate;

namespace {

// These two mode codes are the ones OnQuestEvent turns into a contract game type. A score row from
// any other mode ends there as None and is dropped.
constexpr uint8_t kCaptureTheFlag = 4;
constexpr uint8_t kControlPoints = 8;

// An empty place: id 0, and also what stands for an id no template has.
Quest EmptyQuest() {
    return Quest(0, 0, 0, 0, "", QuestRewardType::NONE, 0);
}

}  // namespace

QuestsManager* QuestsManager::Instance() {
    return engine::LazyInstance<QuestsManager>();
}

// [SECTION] templates and today's contracts

void QuestsManager::InitBaseList(const std::vector<GameLogic::JSON::JSON_QuestBase>& jsonQuests) {
    // Both containers are emptied before the check below, so an empty list that throws leaves no
    // templates behind, and a URL sent before a reload no longer blocks the same call.
    _quests.clear();
    _activeRequests.clear();
    if (jsonQuests.empty())
        throw std::invalid_argument("[QuestManager] InitBaseList jsonQuests is null or empty");
    for (const auto& q : jsonQuests) {
        // One template that does not decode is skipped and reported; the
        // others still make today's contracts.
        try {
            _quests.emplace_back(q.i, Quest::ParseCodeId(q.c), 0, q.v, DescriptionTerm(q.i),
                                 static_cast<QuestRewardType>(q.rT), q.rV);
        } catch (const std::invalid_argument& e) {
            // Only std::invalid_argument is caught here. Another exception leaves the loop, so
            // LoadComplete is not reached and the step does not count as done.
            ExceptionAnalytic::Instance()->AddException(
                "[QuestsManager.InitBaseList(...)] template {0} skipped: {1}", q.i, e.what());
        }
    }
    // The lists can be loaded more than once while the shop handler must be attached once; a
    // second subscription would count each purchase twice.
    if (!_subscribed) {
        _subscribed = true;
        _subscriptions += ShopManager::Instance()->OnBuyed.Subscribe(
            [this](const std::any& item) { OnBuyed(item); });
    }
    LoadComplete();
}

void QuestsManager::InitBaseList(const nlohmann::json& dquest) {
    std::vector<GameLogic::JSON::JSON_QuestBase> records;
    // A "dquest" that is not an array is not an error by itself: records stays empty and the check
    // after the loop throws.
    if (dquest.is_array()) {
        const json::Context ctx("dquest");
        for (size_t i = 0; i < dquest.size(); ++i) {
            try {
                records.push_back(GameLogic::JSON::JSON_QuestBase::Read(dquest[i], ctx.Element(i)));
            } catch (const json::Error& e) {
                ExceptionAnalytic::Instance()->AddException(
                    "[QuestsManager.InitBaseList(...)] template skipped: {0}", e.what());
            }
        }
    }
    // Nothing readable at all fails the step as an empty list does.
    if (records.empty())
        throw std::invalid_argument("[QuestManager] InitBaseList jsonQuests is null or empty");
    // Reached with at least one record. The check above throws before this call, so a wholly
    // unreadable array leaves the templates of an earlier load in place, whereas an empty vector
    // given straight to the other overload clears them first.
    InitBaseList(records);
}

void QuestsManager::OnCodedQuestsDataUpdated(const QuestsCodedData& coded) {
    ApplyRecord(coded);
}

// Decodes one record, matches its ids to the templates and rebuilds the whole list. Pointers and
// references into _todayQuests, such as those from FindToday or GetTodayQuests, do not survive
// this call.
void QuestsManager::ApplyRecord(const QuestsCodedData& coded) {
    _todayQuests.clear();
    _todayQuestsData = DecodedQuestsData(coded);
    // Three places are filled whatever the record holds, so a contract's position in the vector
    // equals its place number. Ids 12, 0 and 7 give contract 12 at place 0, an empty quest at 1
    // and contract 7 at 2; dropping the empty one would shift 7.
    for (int index = 0; index < MAX_TODAY_QUESTS_COUNT; ++index) {
        const int32_t id = _todayQuestsData->IdAt(index);
        const Quest* found = nullptr;
        for (const Quest& t : _quests)
            if (t.ID == id) {
                // The pointer stays valid through the loop because _quests is not changed here. If
                // two templates share an id, the first one wins.
                found = &t;
                break;
            }
        if (id != 0 && !found)
            engine::Log::Error("Can`t find quest template with id = {}", id);
        // Progress is read back from the settings on every rebuild, not carried over from the
        // previous list. So a change has to be stored when it is made, and a contract that must
        // restart needs its key deleted before ApplyRecord runs.
        Quest quest = found ? Quest(*found, RestoreQuestProgress(found->ID)) : EmptyQuest();
        quest.Init(static_cast<uint8_t>(index));
        _todayQuests.push_back(std::move(quest));
    }
    // Has to wait until all places are filled: it deletes progress of templates missing from
    // _todayQuests, and an earlier call would wipe contracts still to be added.
    ForgetUnlistedProgress();
    // Raised last, so listeners see the full list together with its decoded record.
    OnTodayQuestDataUpdatedEvent();
}

void QuestsManager::ForgetUnlistedProgress() const {
    // The walk goes over the templates, not over the stored keys, so progress saved under an id
    // that _quests no longer holds is left alone.
    for (const Quest& t : _quests) {
        bool listed = false;
        for (const Quest& q : _todayQuests)
            listed = listed || q.ID == t.ID;
        const std::string key = FormQuestValuePrefsKey(t.ID);
        if (!listed && engine::Settings::HasKey(key))
            engine::Settings::DeleteKey(key);
    }
}

// The count from the last record, or 0 before the first one arrives. It moves with a new record or
// when OnTotalCompleteAnswer resets it, not with progress made on the device.
int32_t QuestsManager::CompletedQuestsCount() const {
    return _todayQuestsData ? _todayQuestsData->CompletedQuestsCount : 0;
}

// Counts the places that are complete on the device right now, so it can differ from
// CompletedQuestsCount until the next record.
int32_t QuestsManager::GetCompletedQuestsCount() const {
    int32_t count = 0;
    for (const Quest& q : _todayQuests)
        count += q.IsCompleted() ? 1 : 0;
    return count;
}

bool QuestsManager::AllowCancel() const {
    // This test must come first: without a record GetNextContractTime returns zero, which the line
    // below would take for a wait that is over.
    if (!_todayQuestsData)
        return false;
    // The record's flag matters only while time is left. With the change due at 1000 and the clock
    // at 1200, the time left is -200 s and the answer is yes; at 900 there are 100 s left and the
    // flag decides.
    return GetNextContractTime().count() <= 0 || _todayQuestsData->AllowCancel;
}

TimeUtils::TimeSpan QuestsManager::GetNextContractTime() const {
    if (!_todayQuestsData)
        return TimeUtils::TimeSpan::zero();
    // Not clamped at zero: the value turns negative once the moment has passed, so a caller that
    // displays it has to expect that.
    return std::chrono::seconds(_todayQuestsData->TimeWhenCanCancelOrGetNewQuest -
                                UnixTime::CurrentTime());
}

// Id and place must both match, since one template may fill more than one place. Null means the
// list was rebuilt without that pair after the caller took its quest.
Quest* QuestsManager::FindToday(const Quest& quest) {
    for (Quest& q : _todayQuests)
        if (q.ID == quest.ID && q.Index == quest.Index)
            return &q;
    return nullptr;
}

// [SECTION] counting and reports

void QuestsManager::ProcessQuestsByType(QuestType type, int16_t valueToAdd,
                                        const std::function<bool(const Quest&)>& condition) {
    // The tests run in order of type, completion and condition, so a finished contract gains
    // nothing more and raises no event. One report can advance several places.
    for (Quest& quest : _todayQuests) {
        if (quest.Type != type || quest.IsCompleted() || !condition(quest))
            continue;
        quest.AddValue(valueToAdd);
        // Stored before the event, so a rebuild that happens later starts from this value.
        StoreQuestProgress(quest);
        // The listener gets a reference into the vector being walked, so it must not cause
        // ApplyRecord to run inside this event.
        OnQuestProgressChangedEvent(quest);
    }
}

void QuestsManager::ProcessKill(uint8_t weaponType, int16_t weaponId, int16_t mapId,
                                uint8_t hitZone, uint8_t gameMode) {
    // One kill adds 1 to each open kill contract whose five comparisons all accept it; a single
    // mismatch leaves that contract untouched.
    ProcessQuestsByType(QuestType::Kill, 1, [&](const Quest& q) {
        return q.CompareWeaponType(weaponType) && q.CompareWeaponID(weaponId) &&
               q.CompareMapID(mapId) && q.CompareEnemyBodyPart(hitZone) &&
               q.CompareGameMode(gameMode);
    });
}

void QuestsManager::ProcessGameMode(QuestGameType gameType, uint8_t gameMode, int16_t valueToAdd) {
    // The amount here is points gained, as worked out in OnQuestEvent, not a number of events.
    ProcessQuestsByType(QuestType::GameMode, valueToAdd, [&](const Quest& q) {
        return q.CompareGameType(gameType) && q.CompareGameMode(gameMode);
    });
}

void QuestsManager::ProcessBuy(uint8_t itemKind, int16_t itemId, int16_t valueToAdd,
                               uint8_t gameMode, QuestAdditional additional) {
    ProcessQuestsByType(QuestType::Buy, valueToAdd, [&](const Quest& q) {
        return q.CompareItemType(itemKind) && q.CompareItemID(itemId) &&
               q.CompareGameMode(gameMode) && q.CompareAdditionalValue(additional);
    });
}

void QuestsManager::ProcessWeaponBuy(int32_t weaponId) {
    ProcessBuy(static_cast<uint8_t>(KXItemType::WEAPON), static_cast<int16_t>(weaponId), 1, 0,
               QuestAdditional::None);
}

void QuestsManager::ProcessUse(uint8_t itemKind, int32_t itemId, int16_t valueToAdd,
                               uint8_t gameMode) {
    ProcessQuestsByType(QuestType::Use, valueToAdd, [&](const Quest& q) {
        return q.CompareItemType(itemKind) && q.CompareItemID(itemId) &&
               q.CompareGameMode(gameMode);
    });
}

void QuestsManager::ProcessTutorial() {
    // The type alone is not enough: the fixed id keeps other contracts of type None from moving
    // with the tutorial.
    ProcessQuestsByType(QuestType::None, 1, [](const Quest& q) { return q.ID == TUTORIAL_ID; });
}

void QuestsManager::ProcessKillZombie(uint8_t weaponType, int16_t teamNum, uint8_t hitZone,
                                      uint8_t gameMode, bool) {
    ProcessQuestsByType(QuestType::KillZombie, 1, [&](const Quest& q) {
        return q.CompareWeaponType(weaponType) && q.CompareTeamNum(teamNum) &&
               q.CompareEnemyBodyPart(hitZone) && q.CompareGameMode(gameMode);
    });
}

// The pointer form of any_cast matches the exact stored type, so the shop has to pass a shared_ptr
// of the concrete class; a shared_ptr to a base class would match no branch. The second half of
// each test drops an empty pointer.
void QuestsManager::OnBuyed(const std::any& item) {
    // The kinds whose class names are item kinds; any other purchase counts
    // for nothing.
    if (const auto* w = std::any_cast<std::shared_ptr<Weapon>>(&item); w && *w) {
        ProcessWeaponBuy((*w)->ItemID());
        return;
    }
    auto report = [this](KXItemType kind, const KXItem& bought) {
        ProcessBuy(static_cast<uint8_t>(kind), static_cast<int16_t>(bought.ItemID()), 1, 0,
                   QuestAdditional::None);
    };
    if (const auto* e = std::any_cast<std::shared_ptr<Enhancer>>(&item); e && *e)
        report(KXItemType::ENHANCER, **e);
    else if (const auto* r = std::any_cast<std::shared_ptr<Wear>>(&item); r && *r)
        report(KXItemType::WEAR, **r);
    else if (const auto* t = std::any_cast<std::shared_ptr<Taunt>>(&item); t && *t)
        report(KXItemType::TAUNT, **t);
}

void QuestsManager::CreateQuestGameEventsObserver() {
    // The callback captures nothing and looks the manager up at each event, so the observer keeps
    // no pointer to it.
    QuestGameEventsObserver::Create([](QuestType type, const std::any& data) {
        QuestsManager::Instance()->OnQuestEvent(type, data);
    });
}

void QuestsManager::OnQuestEvent(QuestType type, const std::any& data) {
    const auto* feed = QuestBattleFeed::Instance();
    // Only the local user's deeds count: the killer of a frag, the owner of a score row. Event
    // types other than these two, and data of an unexpected type, end without effect.
    const int32_t me = feed->LocalUser();
    if (type == QuestType::Kill) {
        const auto* frag = std::any_cast<QuestFrag>(&data);
        // The assist line of an assisted kill is the same kill again.
        if (!frag || frag->IsAssist || frag->KillerID != me)
            return;
        // Map and mode come from the feed and not from the frag, so the feed must still describe
        // the battle in which the kill happened.
        ProcessKill(frag->WeaponType, static_cast<int16_t>(frag->WeaponID), feed->MapId(),
                    frag->PlayerHitZone, feed->GameMode());
    } else if (type == QuestType::GameMode) {
        const auto* row = std::any_cast<QuestScoreRow>(&data);
        if (!row || row->UserID != me)
            return;
        const uint8_t mode = feed->GameMode();
        const QuestGameType gameType = mode == kCaptureTheFlag  ? QuestGameType::CatchFlag
                                       : mode == kControlPoints ? QuestGameType::ControllPoint
                                                                : QuestGameType::None;
        // The row carries totals, so the gain is their difference: from 300 to 450 points adds
        // 150, while from 300 to 280 gives -20 and is dropped below.
        const int32_t delta = row->Point - row->PrevPointValue;
        // Points lost (or a row updated without a change of points) never
        // take progress back.
        if (gameType == QuestGameType::None || delta <= 0)
            return;
        // The gain is capped at 32767 before it is narrowed to 16 bits; a larger value would
        // otherwise wrap and could turn negative.
        ProcessGameMode(gameType, mode, static_cast<int16_t>(std::min<int32_t>(delta, INT16_MAX)));
    }
}

// [SECTION] web calls and answers

void QuestsManager::Send(std::string url, std::function<void(const std::string&)> onAnswer) {
    // The full URL is the key. Since it includes the place, claims for places 0 and 1 may run side
    // by side while a second claim for place 0 is dropped.
    if (_activeRequests.count(url))
        return;
    _activeRequests.insert(url);
    // The call stays in flight until its final outcome: the runner's retries
    // of a failed attempt are the same call, so a second tap meanwhile is
    // dropped and one claim gets one answer.
    auto done = std::make_shared<bool>(false);
    // The flag is shared because it outlives this function: the popup keeps asking for it until
    // one of the two handlers sets it.
    GameUI::WaitingPopup::ShowPopupWhile([done] { return !*done; });
    auto request = std::make_shared<AjaxRequest>(url, std::any());
    request->OnComplete += [this, url, done, onAnswer](const AjaxResult& answer, AjaxRequest&) {
        // Freed before onAnswer, so whatever the answer sets off can already send the same URL
        // again.
        _activeRequests.erase(url);
        *done = true;
        onAnswer(answer.ToString());
    };
    // A failed call never reaches onAnswer, so the contracts and their stored progress stay as
    // they were and the player can try again.
    request->OnFail += [this, url, done](const AjaxResult&, AjaxRequest&) {
        _activeRequests.erase(url);
        *done = true;
        engine::Log::Warning("[QuestsManager] a contract call failed for good");
    };
    Ajax::Request(request);
}

void QuestsManager::CancelQuest(const Quest& quest) {
    // The handler needs its own copy: the argument may refer to an element of _todayQuests, which
    // can be rebuilt before the answer arrives.
    const Quest copy = quest;
    // The server is told the place, not the template id. The leading "&" requires a base URL that
    // already has a query part.
    Send(WebUrls::CONTRACT_CHANGE_URL() + "&ind=" + std::to_string(quest.Index),
         [this, copy](const std::string& answer) { OnCancelAnswer(copy, answer); });
}

void QuestsManager::CompleteQuest(const Quest& quest) {
    // One claim is sent per place holding the template: template 12 at places 0 and 2 sends ind=0
    // and ind=2. The places are copied first, so the sending loop does not depend on a list that
    // an answer rebuilds.
    std::vector<Quest> places;
    for (const Quest& q : _todayQuests)
        if (q.ID == quest.ID)
            places.push_back(q);
    for (const Quest& place : places)
        Send(WebUrls::CONTRACT_COMPLETE_URL() + "&ind=" + std::to_string(place.Index),
             [this, place](const std::string& answer) { OnCompleteAnswer(place, answer); });
}

void QuestsManager::TotalComplete() {
    Send(WebUrls::CONTRACT_TOTAL_COMPLETE_URL(),
         [this](const std::string& answer) { OnTotalCompleteAnswer(answer); });
}

std::optional<JSON_QuestsUpdate> QuestsManager::ReadAnswer(std::string_view answer) {
    const auto doc = json::TryParseObject(answer);
    // No log here, because each of the three answer handlers reports a missing update as a
    // refusal.
    if (!doc)
        return std::nullopt;
    try {
        return JSON_QuestsUpdate::Read(*doc, json::Context("the contract answer"));
    } catch (const json::Error&) {
        engine::Log::Error("[QuestsManager] unreadable contract answer of {} bytes", answer.size());
        return std::nullopt;
    }
}

void QuestsManager::OnCancelAnswer(const Quest& quest, const std::string& answer) {
    const auto update = ReadAnswer(answer);
    if (update && update->result) {
        // The reset has to come before ApplyRecord, which reads stored progress back; if the new
        // record lists the same template again, it then starts from 0.
        if (Quest* today = FindToday(quest))
            ResetQuestProgress(*today);
        else {
            // The contract has already left the list, but its stored value may remain. The reset
            // needs a quest it can change, hence the copy.
            Quest copy = quest;
            ResetQuestProgress(copy);
        }
        ApplyRecord(QuestsCodedData(*update->result));
    } else {
        engine::Log::Error("Server return false for taking reward for quest {}", quest.ID);
    }
    // Runs after a refusal too. On success it must follow ApplyRecord, since it asks AllowCancel,
    // which depends on the new record.
    MarkTempNotificationsAsViewed();
}

void QuestsManager::OnCompleteAnswer(const Quest& quest, const std::string& answer) {
    const auto update = ReadAnswer(answer);
    // The reward does not wait for the record check below, so it is added even when the answer
    // brings no new record.
    if (update && update->rD)
        AddContractReward(*update->rD);
    if (!update || !update->result) {
        engine::Log::Error("Server return false for taking reward for quest {}", quest.ID);
        return;
    }
    // The order matters: stored progress goes first so the rebuild does not restore it, then the
    // badge entry is removed, and listeners hear last. They get this copy, already reset, because
    // the place itself now holds the new record's contract.
    Quest claimed = quest;
    ResetQuestProgress(claimed);
    ApplyRecord(QuestsCodedData(*update->result));
    MarkPermNotificationAsViewed(claimed.ID);
    OnQuestCompleted(claimed);
}

void QuestsManager::OnTotalCompleteAnswer(const std::string& answer) {
    std::optional<GameLogic::JSON::JSON_Response> envelope;
    try {
        // The same text is read twice: the envelope says whether the claim was accepted,
        // ReadAnswer yields the reward. An unreadable envelope leaves the optional empty and
        // counts as refused below.
        envelope = GameLogic::JSON::JSON_Response::FromText(answer);
    } catch (const json::Error&) {
    }
    const auto update = ReadAnswer(answer);
    if (!envelope || !envelope->result || !update) {
        engine::Log::Error("[QuestsManager] the reward for all contracts was refused");
        return;
    }
    if (update->rD)
        AddContractReward(*update->rD);
    // The answer's record is not applied here, so the local count is zeroed by hand. Listeners are
    // told only if it was above 0.
    if (_todayQuestsData && _todayQuestsData->CompletedQuestsCount > 0) {
        _todayQuestsData->ResetCompletedQuestsCount();
        OnTodayQuestDataUpdatedEvent();
    }
}

void QuestsManager::AddContractReward(const GameLogic::JSON::JSON_QuestsResultData& data) const {
    // A chest that cannot be added is reported rather than thrown, so the caller goes on with the
    // rest of the answer.
    if (!ProfileRewards::AddChest(data.i, data.sl))
        ExceptionAnalytic::Instance()->AddException(
            "[QuestsManager.AddContractReward(JSON_QuestsResultData)] Cant find chest with in "
            "shop with ID {0}, Slot {1}",
            data.i, data.sl);
}

// [SECTION] stored progress

std::string QuestsManager::FormQuestValuePrefsKey(int16_t id) {
    // The key uses the template id and not the place, so two places with one template share a
    // single stored value.
    return std::string(QUEST_VALUE_PREFS_KEY_PREFIX) + std::to_string(id);
}

int16_t QuestsManager::RestoreQuestProgress(int16_t id) {
    return static_cast<int16_t>(engine::Settings::GetInt(FormQuestValuePrefsKey(id), 0));
}

void QuestsManager::StoreQuestProgress(const Quest& quest) {
    engine::Settings::SetInt(FormQuestValuePrefsKey(quest.ID), quest.CurrentValue());
}

void QuestsManager::ResetQuestProgress(Quest& quest) {
    quest.ResetValue();
    // Deleting is enough, as RestoreQuestProgress reads a missing key as 0. Given a copy, this
    // clears the stored value but not the listed contract.
    const std::string key = FormQuestValuePrefsKey(quest.ID);
    if (engine::Settings::HasKey(key))
        engine::Settings::DeleteKey(key);
}

// [SECTION] notifications

bool QuestsNotifications::TempDue() const {
    if (!engine::Settings::HasKey(TEMP_VIEW_STATE_PREFS_KEY))
        return true;
    const std::string text = engine::Settings::GetString(TEMP_VIEW_STATE_PREFS_KEY);
    int64_t ticks = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), ticks);
    // The whole text must be a number: "123x" stops early and is rejected. A damaged value counts
    // as never viewed, so the reminder shows rather than staying hidden.
    if (ec != std::errc() || ptr != text.data() + text.size())
        return true;
    // Ticks over ticks per second times 60 gives minutes: 28800 seconds make 480, which is just
    // due. If the local clock is set back, the result is negative and the reminder waits.
    const double minutes = static_cast<double>(engine::Time::localNowTicks() - ticks) /
                           (static_cast<double>(engine::kTicksPerSecond) * 60.0);
    return minutes >= static_cast<double>(TEMP_COOLDOWN_IN_MINUTES);
}

int32_t QuestsNotifications::GetNewNotificationsCount() {
    // Rebuilt on every count, so an entry removed as viewed returns while its contract is still
    // listed and complete. Entries are keyed by id, so one template completed in two places counts
    // once.
    _permanent.clear();
    for (const Quest& q : _manager.GetTodayQuests())
        if (q.ID != 0 && q.IsCompleted())
            _permanent.insert({Notification::Type::QuestCompleted, q.ID});
    // The reminder adds at most 1: completed contracts 5 and 7 with a due reminder give 3.
    const int32_t timed = _manager.AllowCancel() && TempDue() ? 1 : 0;
    return static_cast<int32_t>(_permanent.size()) + timed;
}

void QuestsNotifications::MarkTempNotificationsAsViewed() {
    if (!_manager.AllowCancel()) {
        // While no change is allowed the old view time is dropped, so the reminder is due at once
        // when a change becomes possible.
        engine::Settings::DeleteKey(TEMP_VIEW_STATE_PREFS_KEY);
        return;
    }
    // Written only when due, so repeated views do not push the reminder back: seen at 10:00 and
    // again at 12:00, it still returns at 18:00.
    if (TempDue())
        engine::Settings::SetString(TEMP_VIEW_STATE_PREFS_KEY,
                                    std::to_string(engine::Time::localNowTicks()));
}

void QuestsNotifications::MarkPermNotificationAsViewed(int16_t questId) {
    _permanent.erase({Notification::Type::QuestCompleted, questId});
}

}  // namespace Quests
