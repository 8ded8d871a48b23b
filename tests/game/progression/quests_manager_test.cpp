/*
 * Exercises the daily contracts, from decoding their templates to claiming, replacing and
 * announcing them. Templates are loaded first, then a record with three packed ids builds today's
 * three places. Battle events and purchases move a place's progress, which is mirrored in the
 * settings under "QuestValue_" plus the template's id and read back when a later record arrives.
 * Claims and replacements go to a local backend and advance only while a test drives its web
 * clock. The manager and the battle feed are singletons, so the fixture gives them their templates
 * and callbacks before each test.
 */
#include "game/progression/quests_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/web_api/web_api.h"
#include "engine/core/log.h"
#include "engine/settings/settings.h"
#include "game/foundation/unix_time.h"
#include "game/profile/local_user.h"
#include "game/progression/local_user_progression.h"
#include "game/progression/quest_game_events_observer.h"
#include "game/ui/stock_popup_templates.h"
#include "tests/game/progression/progression_fixture.h"
#include "tests/support/problem_reports.h"

namespace {

using GameLogic::JSON::JSON_QuestBase;
using Quests::QuestFrag;
using Quests::QuestsCodedData;
using Quests::QuestScoreRow;
using Quests::QuestsManager;

// The common instant, in Unix seconds, for the device clock, the backend and the corrected clock.
// Times in the records are offsets from it, so kNow + 3600 means that the next change is an hour
// away.
constexpr int64_t kNow = 1'800'000'000;
constexpr int32_t kMe = 42;
constexpr uint8_t kDeathmatch = 1;
constexpr uint8_t kFlag = 4;
// The hit zone that template 3 counts. A kill with zone 16 moves template 1 but not this one.
constexpr uint8_t kCabin = 32;

// Kill any (5), flag points (10), kill to the cabin (3), buy a weapon (1),
// the tutorial (1), and a template that does not decode.
std::vector<JSON_QuestBase> Templates() {
    // Each row starts with the id, the code, the target and the chest given on completion.
    // Template 1 therefore needs 5 kills and pays chest 2.
    return {{1, "1000000000000", 5, 2, 200}, {2, "2000004000004", 10, 1, 300},
            {3, "1000000003200", 3, 1, 500}, {4, "3010000000000", 1, 2, 200},
            {250, "0", 1, 1, 500},           {9, "x12", 5, 1, 100}};
}

// Puts one id in each byte, with place 0 in the lowest: Packed(1, 2, 3) is 1 + 512 + 196608 =
// 197121. An id has to stay within 0 to 255, or it would spill into the next place. Id 0 stands
// for an empty place.
int32_t Packed(int32_t a, int32_t b, int32_t c) {
    return a | (b << 8) | (c << 16);
}

// By default the next change is an hour away, replacing is not allowed and no contract has been
// counted. Tests that need the same ids applied again pass another next time, which makes the
// record differ from the one before.
QuestsCodedData Record(int32_t a, int32_t b, int32_t c, int64_t next = kNow + 3600,
                       bool allow = false, int32_t completed = 0) {
    QuestsCodedData coded;
    coded.CodedIDs = Packed(a, b, c);
    coded.TimeWhenCanCancelOrGetNewQuest = next;
    coded.AllowCancel = allow;
    coded.CompletedQuestsCount = completed;
    return coded;
}

// The member f comes first, so the engine and the backend exist before QuestsManager::Instance()
// is called and before the constructor body uses them.
class QuestsManagerTest : public ::testing::Test {
protected:
    QuestsManagerTest() {
        // The device clock, the backend and the corrected clock all get the same instant. If one
        // were left out, the next-change times in the records would be compared with another time.
        f.clock.SetUnixSeconds(kNow);
        f.Api().SetServerTime(kNow);
        UnixTime::SetTimeDifferent(kNow);
        GameUI::RegisterStockPopupTemplates();
        auto* feed = Quests::QuestBattleFeed::Instance();
        // The callbacks read the fixture's fields at each call, so a test can change rosterReady
        // or mode in the middle of a battle. Those that capture this are valid only as long as the
        // fixture lives, and the next fixture replaces them.
        feed->IsRosterReady = [this] { return rosterReady; };
        feed->LocalUserId = [] { return kMe; };
        feed->RoomGameMode = [this] { return mode; };
        feed->RoomMapId = [] { return int16_t{3}; };
        // Templates have to be in before a record, because the record's ids are looked up among
        // them.
        manager->InitBaseList(Templates());
    }

    // Takes the place, 0 to 2, and not the template's id. A record must have been applied first:
    // the list is empty until then, and the index is not checked.
    int16_t Value(size_t place) const { return manager->GetTodayQuests()[place].CurrentValue(); }

    // The battle scene's observer, subscribed once the roster is ready.
    void StartBattle(uint8_t battleMode) {
        // The observer is created while the roster is not ready yet, and frames run both before
        // and after it becomes ready. That covers the waiting as well as the subscribing, so
        // events sent after this call are counted.
        mode = battleMode;
        manager->CreateQuestGameEventsObserver();
        f.runtime.RunFrames(2);
        rosterReady = true;
        f.runtime.RunFrames(2);
    }

    // Today's record on the backend and on the device alike.
    void Today(int32_t a, int32_t b, int32_t c, bool allow = true) {
        // A claim or a replacement is answered from the backend's own record, so both sides have
        // to start with the same ids. Replacing is allowed by default here, unlike in Record.
        f.Api().Contract().Put(f.userId, {{a, b, c}, kNow + 3600, allow, 0});
        manager->OnCodedQuestsDataUpdated(Record(a, b, c, kNow + 3600, allow));
    }

    test::ProgressionFixture f;
    engine::LogCapture log;
    QuestsManager* manager = QuestsManager::Instance();
    bool rosterReady = false;
    uint8_t mode = kFlag;
};

TEST_F(QuestsManagerTest, TemplatesAndTodaysPlacesFromTheRecord) {
    // The template that does not decode is left out, the others stay.
    EXPECT_EQ(manager->Templates().size(), 5u);
    // Before the first record there is no data and no place at all, which differs from three empty
    // places.
    EXPECT_FALSE(manager->TodayQuestsData().has_value());
    EXPECT_TRUE(manager->GetTodayQuests().empty());

    // Stored before the record arrives, because a place loads its value when it is built. Template
    // 3 then starts at 2 of 3.
    engine::Settings::SetInt("QuestValue_3", 2);
    int updates = 0;
    auto sub = manager->OnTodayQuestDataUpdatedEvent.Subscribe([&] { ++updates; });
    manager->OnCodedQuestsDataUpdated(Record(0, 77, 3, kNow, false, 2));
    ASSERT_EQ(manager->GetTodayQuests().size(), 3u);
    // One record raises one update, however many places it fills.
    EXPECT_EQ(updates, 1);
    const auto& today = manager->GetTodayQuests();
    EXPECT_EQ(today[0].ID, 0);
    // The record itself does not allow replacing, but its next-change time is already reached, and
    // the empty place reports that it can be changed.
    EXPECT_TRUE(today[0].AllowCancel);
    EXPECT_EQ(today[1].ID, 0);  // no template 77
    EXPECT_EQ(today[2].ID, 3);
    // The unknown id 77 leaves an empty place instead of being removed, so template 3 keeps index
    // 2.
    EXPECT_EQ(today[2].Index, 2);
    EXPECT_EQ(today[2].CurrentValue(), 2);
    EXPECT_EQ(today[2].Description, "DailyContract/DC3");
    EXPECT_EQ(manager->CompletedQuestsCount(), 2);
    EXPECT_TRUE(log.Contains("Can`t find quest template with id = 77"));

    EXPECT_THROW(manager->InitBaseList(std::vector<JSON_QuestBase>{}), std::invalid_argument);

    // The base lists' array: a mistyped element is skipped like a bad code.
    manager->InitBaseList(nlohmann::json::parse(
        R"([{"i":5,"c":"1000000000000","v":3},{"i":"six","c":"1"},{"i":7,"c":"-1"}])"));
    // Of the three elements, the second has a text for its id and the third a code that does not
    // decode. Only 5 is left, and it replaces the five templates from the fixture.
    ASSERT_EQ(manager->Templates().size(), 1u);
    EXPECT_EQ(manager->Templates()[0].ID, 5);
    EXPECT_EQ(manager->Templates()[0].Type, Quests::QuestType::Kill);
    // A list that leaves no template is refused. The last case is an array with one element:
    // skipping it would be allowed, but nothing remains afterwards.
    for (const char* bad : {"null", "[]", R"({"i":1})", R"([{"i":"x"}])"})
        EXPECT_THROW(manager->InitBaseList(nlohmann::json::parse(bad)), std::invalid_argument)
            << bad;
}

TEST_F(QuestsManagerTest, AProfileRecordThatOnlyCountsACompletedContractIsKept) {
    // Connects the profile to the manager. The other tests hand their records to the manager
    // directly and do without it.
    LocalUserProgression::Install();
    engine::Settings::SetInt("QuestValue_2", 4);
    int updates = 0;
    auto sub = LocalUser::OnCodedQuestsDataUpdated().Subscribe([&] { ++updates; });
    LocalUser::SetQuestsCodedData(std::make_shared<QuestsCodedData>(Record(1, 2, 3)));
    EXPECT_EQ(manager->CompletedQuestsCount(), 0);
    // The server counted a completed contract: nothing else of the record changed.
    LocalUser::SetQuestsCodedData(
        std::make_shared<QuestsCodedData>(Record(1, 2, 3, kNow + 3600, false, 1)));
    // Two updates: the first record and the one whose count went from 0 to 1. The comparison that
    // drops equal records therefore has to include the count.
    EXPECT_EQ(updates, 2);
    EXPECT_EQ(LocalUser::GetQuestsCodedData()->CompletedQuestsCount, 1);
    EXPECT_EQ(manager->CompletedQuestsCount(), 1);
    ASSERT_EQ(manager->GetTodayQuests().size(), 3u);
    EXPECT_EQ(manager->GetTodayQuests()[1].CurrentValue(), 4) << "progress survives the update";
    // The same record again is still dropped.
    LocalUser::SetQuestsCodedData(
        std::make_shared<QuestsCodedData>(Record(1, 2, 3, kNow + 3600, false, 1)));
    EXPECT_EQ(updates, 2);
}

TEST_F(QuestsManagerTest, ThreeContractsCountedFromBattleEventsWithPositiveDeltasOnly) {
    manager->OnCodedQuestsDataUpdated(Record(1, 2, 3));
    // Written between two records with the same ids, so that the second one loads the flag
    // contract at 9 of 10.
    engine::Settings::SetInt("QuestValue_2", 9);
    manager->OnCodedQuestsDataUpdated(Record(1, 2, 3, kNow + 7200));
    StartBattle(kFlag);
    auto* feed = Quests::QuestBattleFeed::Instance();
    std::vector<int16_t> changed;
    auto sub = manager->OnQuestProgressChangedEvent.Subscribe(
        [&](Quests::Quest& q) { changed.push_back(q.ID); });

    // The first kill moves templates 1 and 3. The assist, the suicide and another player's kill
    // move nothing, although the last of these hits the cabin. The kill with zone 16 moves
    // template 1 alone.
    feed->OnAddFrag({
        {.KillerID = kMe, .WeaponType = 7, .WeaponID = 12, .PlayerHitZone = kCabin},
        {.KillerID = kMe, .WeaponType = 7, .WeaponID = 12, .IsAssist = true},
        {.KillerID = kMe, .IsSuicide = true},
        {.KillerID = 5, .PlayerHitZone = kCabin},
        {.KillerID = kMe, .PlayerHitZone = 16},
    });
    EXPECT_EQ(Value(0), 2);  // the kill and the engine hit
    EXPECT_EQ(Value(2), 1);  // only the cabin hit

    // The fields point and before are the row's total after and before the report, and their
    // difference is what counts. The expected value is the one the flag contract has after that
    // step.
    struct Case {
        int32_t user, point, before;
        int16_t flagValue;
    };
    // The cases share one manager and build on each other, so their order matters: the second is
    // refused only because the first one completed the contract.
    const Case cases[] = {
        {kMe, 15, 10, 14},  // 9 of 10 plus 5: past the target, complete
        {kMe, 20, 15, 14},  // complete: takes no more
        {5, 30, 0, 14},     // another player's row
    };
    for (const Case& c : cases) {
        feed->OnUserGameScoreUpdated({c.user, c.point, c.before});
        EXPECT_EQ(Value(1), c.flagValue) << c.point;
    }
    EXPECT_TRUE(manager->GetTodayQuests()[1].IsCompleted());
    // The stored value is 14 and not cut to the target of 10, so completion has to be judged as
    // reaching or passing the target.
    EXPECT_EQ(engine::Settings::GetInt("QuestValue_2"), 14);
    EXPECT_EQ(engine::Settings::GetInt("QuestValue_1"), 2);
    // The first kill reports 1 and 3, the second kill reports 1, and the first score row reports
    // 2. Refused events raise nothing.
    EXPECT_EQ(changed, (std::vector<int16_t>{1, 3, 1, 2}));
}

TEST_F(QuestsManagerTest, LostPointsAndOtherModesNeverMoveProgress) {
    manager->OnCodedQuestsDataUpdated(Record(2, 0, 0));
    engine::Settings::SetInt("QuestValue_2", 4);
    manager->OnCodedQuestsDataUpdated(Record(2, 0, 0, kNow + 1));
    StartBattle(kFlag);
    auto* feed = Quests::QuestBattleFeed::Instance();
    // 7 - 10 = -3. Subtracting it would bring the contract from 4 down to 1.
    feed->OnUserGameScoreUpdated({kMe, 7, 10});   // points lost
    feed->OnUserGameScoreUpdated({kMe, 10, 10});  // no change of points
    EXPECT_EQ(Value(0), 4);
    mode = kDeathmatch;  // no score report outside flag and control-point battles
    feed->OnUserGameScoreUpdated({kMe, 20, 10});
    EXPECT_EQ(Value(0), 4);
    mode = kFlag;
    // Back in flag mode, 12 - 10 = 2 is added to 4. This shows that the observer was still
    // listening and that the earlier reports were refused one by one.
    feed->OnUserGameScoreUpdated({kMe, 12, 10});
    EXPECT_EQ(Value(0), 6);

    // One observer per battle scene.
    auto* first = Quests::QuestGameEventsObserver::Current();
    // The second call keeps the first observer and logs a message. Two observers on one feed could
    // count the same event twice.
    manager->CreateQuestGameEventsObserver();
    EXPECT_EQ(Quests::QuestGameEventsObserver::Current(), first);
    EXPECT_TRUE(log.Contains("QuestGameEventsObserver instance already have been created."));
}

TEST_F(QuestsManagerTest, ReportsOfPurchasesAndTheTutorial) {
    manager->OnCodedQuestsDataUpdated(Record(4, 250, 1));
    // The argument is a std::any, so a payload of another type can arrive. It is ignored: the
    // single weapon bought next brings the value to exactly 1.
    manager->OnBuyed(std::any(std::string("not an item")));
    manager->ProcessWeaponBuy(31);
    EXPECT_EQ(Value(0), 1);
    manager->OnBattleTutorialDone();
    manager->OnBattleTutorialDone();  // complete: changes nothing more
    EXPECT_EQ(Value(1), 1);
    EXPECT_EQ(Value(2), 0);
    // Counts the complete places of today, here the weapon and the tutorial.
    // CompletedQuestsCount() is something else: the number carried by the record, which is 0 in
    // this test.
    EXPECT_EQ(manager->GetCompletedQuestsCount(), 2);
}

TEST_F(QuestsManagerTest, ProgressDoesNotOutliveTheTemplatesPlaceInTodaysRecord) {
    manager->OnCodedQuestsDataUpdated(Record(1, 2, 3));
    // Template 1 accepts any kill, so zeros are enough for the weapon and hit details.
    manager->ProcessKill(0, 0, 0, 0, kFlag);
    EXPECT_EQ(engine::Settings::GetInt("QuestValue_1"), 1);
    manager->OnCodedQuestsDataUpdated(Record(4, 2, 3));
    // Applying a record without template 1 removes its stored value. Without that, the contract
    // would come back at 1 instead of 0 when a later record brings the id again.
    EXPECT_FALSE(engine::Settings::HasKey("QuestValue_1"));
    manager->OnCodedQuestsDataUpdated(Record(1, 2, 3, kNow + 1));
    EXPECT_EQ(Value(0), 0);
}

TEST_F(QuestsManagerTest, AClaimThatFailsTwiceThenSucceedsGivesOneReward) {
    Today(1, 2, 3);
    engine::Settings::SetInt("QuestValue_1", 5);
    manager->OnCodedQuestsDataUpdated(Record(1, 2, 3, kNow + 1));
    ASSERT_TRUE(manager->GetTodayQuests()[0].IsCompleted());
    std::vector<int16_t> completed;
    auto sub =
        manager->OnQuestCompleted.Subscribe([&](Quests::Quest& q) { completed.push_back(q.ID); });

    // Two empty answers make the first two attempts fail, and the third one reaches the backend.
    f.Api().Faults().Add("pl", "cocont", backend::WebFault::EmptyBody(), 2);
    // A copy, because the claim changes the list of places while the test still needs the old
    // contract.
    const Quests::Quest quest = manager->GetTodayQuests()[0];
    manager->CompleteQuest(quest);
    ASSERT_TRUE(f.web.Drive([&] { return f.web.Calls("pl", "cocont").size() == 2; }));
    // The first claim is still active at this point, so the second tap must not start a request of
    // its own.
    manager->CompleteQuest(quest);  // a second tap between the attempts
    ASSERT_TRUE(f.web.Drive([&] { return !completed.empty(); }));
    // Five more seconds give a possible extra request or a second reward the time to show up.
    f.web.Advance(5.0);

    EXPECT_EQ(completed, std::vector<int16_t>{1});
    // Two failed attempts and the successful one. A request from the second tap would make it
    // four.
    EXPECT_EQ(f.web.Calls("pl", "cocont").size(), 3u);
    ASSERT_EQ(f.chests.size(), 1u);
    EXPECT_EQ(f.chests[0].first, 2);  // the contract's chest
    EXPECT_EQ(manager->GetTodayQuests()[0].ID, 0);
    EXPECT_EQ(manager->CompletedQuestsCount(), 1);  // the changed count is applied
    EXPECT_FALSE(engine::Settings::HasKey("QuestValue_1"));
    EXPECT_EQ(f.Api().Contract().Today(f.userId).completed, 1);
    // Requests are tracked by address and place. The entry has to go once the claim ends, or it
    // would still mark the place as busy.
    EXPECT_FALSE(manager->IsRequestActive(WebUrls::CONTRACT_COMPLETE_URL() + "&ind=0"));
}

TEST_F(QuestsManagerTest, AReplacedContractStartsFromItsOwnValue) {
    // The backend's own templates, so the replacement it picks is known here.
    std::vector<JSON_QuestBase> seed;
    const auto base = f.Api().Catalogue().Get(backend::CatalogueKind::Base);
    const engine::json::Context ctx("dquest");
    for (const auto& t : base["dquest"])
        seed.push_back(JSON_QuestBase::Read(t, ctx));
    manager->InitBaseList(seed);
    Today(1, 2, 3);
    manager->ProcessKill(0, 0, 0, 0, kFlag);
    const Quests::Quest quest = manager->GetTodayQuests()[0];
    manager->CancelQuest(quest);
    ASSERT_TRUE(f.web.Drive([&] { return manager->GetTodayQuests()[0].ID != 1; }));
    const int16_t replacement = manager->GetTodayQuests()[0].ID;
    // The backend chooses the replacement, and the device takes over its choice.
    EXPECT_EQ(replacement, f.Api().Contract().Today(f.userId).ids[0]);
    EXPECT_NE(replacement, 0);
    EXPECT_FALSE(engine::Settings::HasKey("QuestValue_1"));
    EXPECT_EQ(Value(0), 0);
    // The replacement used up the permission, so the new record comes back without it.
    EXPECT_FALSE(manager->TodayQuestsData()->AllowCancel);
    EXPECT_FALSE(manager->AllowCancel());
    // Not before the next-change time on the corrected clock, then at once.
    UnixTime::SetTimeDifferent(kNow + 86400);
    // No new record arrived in between. Moving the corrected clock a day on is enough, so the
    // answer depends on the time as well as on the record's flag.
    EXPECT_TRUE(manager->AllowCancel());
}

TEST_F(QuestsManagerTest, RefusedAnswersChangeNothing) {
    Today(1, 2, 3);
    manager->OnCodedQuestsDataUpdated(Record(1, 2, 3, kNow + 1, false, 3));
    const Quests::Quest quest = manager->GetTodayQuests()[1];
    // The answers go straight to the handlers, without a request. They cover a refusal with a
    // code, a body that is not JSON, a refusal without a reward and a result of the wrong type.
    // The text "yes" does not count as true.
    manager->OnCompleteAnswer(quest, R"({"result":false,"page":"pl","code":100})");
    manager->OnCancelAnswer(quest, "not json");
    manager->OnTotalCompleteAnswer(R"({"result":false,"page":"pl"})");
    manager->OnTotalCompleteAnswer(R"({"result":"yes"})");
    EXPECT_EQ(manager->GetTodayQuests()[1].ID, 2);
    EXPECT_EQ(manager->CompletedQuestsCount(), 3);
    EXPECT_TRUE(f.chests.empty());
    EXPECT_TRUE(log.Contains("Server return false for taking reward for quest 2"));

    int updates = 0;
    auto sub = manager->OnTodayQuestDataUpdatedEvent.Subscribe([&] { ++updates; });
    manager->OnTotalCompleteAnswer(R"({"result":true,"page":"pl","rD":{"sl":0,"i":3}})");
    EXPECT_EQ(manager->CompletedQuestsCount(), 0);
    EXPECT_EQ(updates, 1);
    // The pairs hold the chest's id and then its slot: "i" is 3 and "sl" is 0. Slot 0 is a real
    // slot and must not be read as a missing one.
    EXPECT_EQ(f.chests, (std::vector<std::pair<int32_t, int32_t>>{{3, 0}}));  // slot 0 kept
}

TEST_F(QuestsManagerTest, ContractChestsArriveWithTheCataloguesDraws) {
    const auto catalogue = Inventory::FindItemByID(ShopManager::Instance()->Chests(), 3);
    ASSERT_TRUE(catalogue);
    // The expectations below depend on chest 3 having three draws, so this is checked first.
    ASSERT_EQ(catalogue->CanBeRolled, 3);
    manager->OnTotalCompleteAnswer(R"({"result":true,"page":"pl","rD":{"sl":1,"i":3}})");
    manager->OnTotalCompleteAnswer(R"({"result":true,"page":"pl","rD":{"sl":2,"i":3}})");
    EXPECT_EQ(f.chests, (std::vector<std::pair<int32_t, int32_t>>{{3, 1}, {3, 2}}));
    EXPECT_EQ(f.draws, (std::vector<int32_t>{3, 3}));
    EXPECT_EQ(catalogue->RollPossibilityCount, 3);
    const auto& owned = Inventory::Instance()->Chests();
    // Looks for entries of chest 3 that have all three draws left and no result yet. Null entries
    // in the list are passed over.
    const auto count = std::count_if(owned.begin(), owned.end(), [](const auto& c) {
        return c && c->ID == 3 && c->RollPossibilityCount == 3 && !c->Result;
    });
    // Each answer adds an entry of its own. Two equal chests are not merged into one.
    EXPECT_EQ(count, 2);
}

TEST_F(QuestsManagerTest, TheTimedNotificationComesOncePerPeriodWhileReplacingIsAllowed) {
    manager->OnCodedQuestsDataUpdated(Record(1, 2, 3, kNow + 3600, false));
    EXPECT_EQ(manager->GetNewNotificationsCount(), 0);
    engine::Settings::SetString("TempQuestNotificationsStateTicks", "1");
    manager->MarkTempNotificationsAsViewed();  // not allowed: the key goes
    EXPECT_FALSE(engine::Settings::HasKey("TempQuestNotificationsStateTicks"));

    manager->OnCodedQuestsDataUpdated(Record(1, 2, 3, kNow + 3600, true));
    EXPECT_EQ(manager->GetNewNotificationsCount(), 1);  // first view
    manager->MarkTempNotificationsAsViewed();
    EXPECT_EQ(manager->GetNewNotificationsCount(), 0);
    // 479 minutes is one minute short of the eight hours that have to pass after viewing. At 480
    // minutes exactly, the notification is back.
    f.clock.SetUnixSeconds(kNow + 479 * 60);
    f.runtime.RunFrames(1);
    EXPECT_EQ(manager->GetNewNotificationsCount(), 0);
    f.clock.SetUnixSeconds(kNow + 480 * 60);
    f.runtime.RunFrames(1);
    EXPECT_EQ(manager->GetNewNotificationsCount(), 1);

    // A complete contract counts until its notification is viewed; the
    // next count rebuilds it.
    manager->ProcessWeaponBuy(1);
    manager->OnCodedQuestsDataUpdated(Record(4, 2, 3, kNow + 3600, true));
    manager->ProcessWeaponBuy(1);
    // One for the timed notification and one for the weapon contract. The purchase before the
    // record did not count, because template 4 had no place yet.
    EXPECT_EQ(manager->GetNewNotificationsCount(), 2);
}

TEST_F(QuestsManagerTest, TheTutorialContractDecidesTheLastStartUpStep) {
    // What the last start-up step asks: is contract 250 there and open?
    auto tutorialOpen = [this] {
        // A missing tutorial contract gives the same answer as a finished one, so the start-up
        // step is skipped in both cases.
        for (const auto& q : manager->GetTodayQuests())
            if (q.ID == Quests::TUTORIAL_ID)
                return !q.IsCompleted();
        return false;
    };
    const auto json = f.Api().Contract().TodayJson(f.userId);
    const engine::json::Context ctx("dcont");
    manager->OnCodedQuestsDataUpdated(
        QuestsCodedData(GameLogic::JSON::JSON_LocalUserQuestsData::Read(json, ctx)));
    EXPECT_FALSE(tutorialOpen());  // the default seed: finished

    // Has to be set before the account is registered. The first user's record already exists with
    // the tutorial finished, so a fresh account is needed to see it open.
    f.Api().Contract().SetSettings({.tutorialOpen = true});
    const uint32_t fresh = f.Api().Account().Register({}).account.userId;
    manager->OnCodedQuestsDataUpdated(QuestsCodedData(
        GameLogic::JSON::JSON_LocalUserQuestsData::Read(f.Api().Contract().TodayJson(fresh), ctx)));
    EXPECT_TRUE(tutorialOpen());
    manager->OnBattleTutorialDone();
    EXPECT_FALSE(tutorialOpen());
}

}  // namespace
