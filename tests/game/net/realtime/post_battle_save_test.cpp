/*
 * Checks how a save sent by the server turns into changes of the profile. The first part calls
 * GMNetworkManager::_ProcessSave directly with tables built by hand; the second sends save and
 * error events through a connected session. In both, SaveRecorder listens to ProfileChanges and
 * writes down what is handed on as text, so comparing its list checks the values, the order and
 * that nothing else came. The event tests wait for the log line of a handled save before they
 * compare, and read the errors from the queue of ConnectionManager.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/realtime/value.h"
#include "game/net/profile_changes.h"
#include "game/net/realtime/gm_network_manager.h"
#include "tests/game/net/realtime/game_logic_fixture.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::realtime::ObjectArray;
using engine::realtime::Table;
using engine::realtime::Value;

// Every change a save hands on, in order, as text.
struct SaveRecorder {
    // The handlers capture this, so a recorder has to stay where it was built for as long as its
    // subscriptions last.
    SaveRecorder() {
        subs += ProfileChanges::OnLevelAdded().Subscribe(
            [this](int16_t n) { seen.push_back("level " + std::to_string(n)); });
        subs += ProfileChanges::OnExpAdded().Subscribe(
            [this](int32_t n) { seen.push_back("exp " + std::to_string(n)); });
        subs += ProfileChanges::OnMoneyAdded().Subscribe(
            [this](int32_t n) { seen.push_back("money " + std::to_string(n)); });
        subs += ProfileChanges::OnGemsAdded().Subscribe(
            [this](int32_t n) { seen.push_back("gems " + std::to_string(n)); });
        subs += ProfileChanges::OnRefreshLiteRequested().Subscribe(
            [this] { seen.push_back("refresh"); });
        subs += ProfileChanges::OnGrenadeUsed().Subscribe([this](int16_t id, int16_t count) {
            seen.push_back("grenade " + std::to_string(id) + "x" + std::to_string(count));
        });
        // The array is wrapped in a Value to turn it into text. The expected lines are built in
        // the same way, so the tests do not depend on the format.
        subs += ProfileChanges::OnWeaponStatsAdded().Subscribe(
            [this](const ObjectArray& a) { seen.push_back("weapons " + Value(a).ToString()); });
        subs += ProfileChanges::OnPlayerStatsAdded().Subscribe(
            [this](const Table& t) { seen.push_back("player " + t.ToString()); });
        subs += ProfileChanges::OnGameModeStatsAdded().Subscribe(
            [this](const ObjectArray& a) { seen.push_back("modes " + Value(a).ToString()); });
        subs += ProfileChanges::OnMapStatsAdded().Subscribe(
            [this](const ObjectArray& a) { seen.push_back("maps " + Value(a).ToString()); });
        subs += ProfileChanges::OnRatingAdded().Subscribe(
            [this](const Table& t) { seen.push_back("rating " + t.ToString()); });
        subs += ProfileChanges::OnAchievementsUpdated().Subscribe(
            [this](const Table& t) { seen.push_back("achievements " + t.ToString()); });
    }
    std::vector<std::string> seen;
    // Declared last and therefore destroyed first, while the list its handlers write to still
    // exists.
    engine::Subscriptions subs;
};

const ObjectArray kWeapons{Table{{"w", int32_t{3}}, {"k", int32_t{4}}}};
const ObjectArray kModes{Table{{"m", int32_t{1}}}};
const ObjectArray kMaps{Table{{"map", "Default"}}};
// The player statistics have text keys and the rating has byte keys. The case
// StatisticsOfAnotherType swaps the two kinds and expects neither table to be handed on.
const Table kPlayer{{"kills", int32_t{5}}, {"deaths", int32_t{2}}};
const Table kRating{{uint8_t{31}, int32_t{900}}, {uint8_t{33}, int32_t{40}}};
const Table kAchievements{
    {int32_t{12}, Table{{uint8_t{1}, int32_t{12}}, {uint8_t{2}, int32_t{3}}, {uint8_t{3}, true}}}};

// A save with every entry that is applied, mixed with some that are not: keys 5, 6 and 7 inside
// entry 1, and the entries 40 and 80, leave no trace in the expected list.
Table FullSave() {
    return Table{
        {uint8_t{1}, Table{{uint8_t{2}, int16_t{1}},
                           {uint8_t{3}, int32_t{250}},
                           {uint8_t{4}, int32_t{100}},
                           {uint8_t{5}, int32_t{9}},
                           {uint8_t{6}, int32_t{9}},
                           {uint8_t{7}, "room"}}},
        {uint8_t{10}, kWeapons},
        {uint8_t{11}, kPlayer},
        {uint8_t{12}, kModes},
        {uint8_t{13}, kMaps},
        {uint8_t{30}, kRating},
        {uint8_t{40}, Table{{uint8_t{41}, int32_t{5}}, {uint8_t{42}, int32_t{77}}}},
        {uint8_t{50}, kAchievements},
        {uint8_t{80}, Table{}},
        {uint8_t{81}, Table{{int16_t{12}, int16_t{2}}, {int16_t{7}, int16_t{1}}}},
    };
}

// [SECTION] Applying a save table

class ProcessSaveTest : public ::testing::Test {
protected:
    // The recorder is a local of the test body, so it subscribes after this is set up and is gone
    // before this is destroyed.
    test::FreshEngine fresh;
};

TEST_F(ProcessSaveTest, AFullSaveIsHandedOnInOrder) {
    SaveRecorder r;
    EXPECT_TRUE(GMNetworkManager::_ProcessSave(FullSave()));
    // The grenades come in the order in which the save lists them, 12 before 7, and not sorted by
    // id.
    EXPECT_EQ(r.seen,
              (std::vector<std::string>{
                  "level 1", "exp 250", "money 100", "weapons " + Value(kWeapons).ToString(),
                  "player " + kPlayer.ToString(), "modes " + Value(kModes).ToString(),
                  "maps " + Value(kMaps).ToString(), "rating " + kRating.ToString(),
                  "achievements " + kAchievements.ToString(), "grenade 12x2", "grenade 7x1"}));
}

// The list in seen is complete: an empty one means that the save must hand on nothing at all.
struct SaveCase {
    const char* name;
    Table save;
    std::vector<std::string> seen;
    // Lets GoogleTest name the case in its messages instead of dumping the bytes of the struct.
    friend void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }
};

class ProcessSaveCaseTest : public ProcessSaveTest,
                            public ::testing::WithParamInterface<SaveCase> {};

TEST_P(ProcessSaveCaseTest, EachEntryIsAppliedOnlyInItsType) {
    SaveRecorder r;
    GMNetworkManager::_ProcessSave(GetParam().save);
    EXPECT_EQ(r.seen, GetParam().seen);
}

// Gains are converted from any numeric type as long as the value fits: 250.0 arrives as exp 250,
// while 40000 is above the int16 limit of 32767 and drops the level but not the exp beside it.
// Text such as "100" is not a number here. Zero still counts as a gain, a negative value does not.
// Grenades are all or nothing: one int32 count next to a valid 12x2 discards the whole table.
INSTANTIATE_TEST_SUITE_P(
    Entries, ProcessSaveCaseTest,
    ::testing::Values(
        SaveCase{"GainsOfAnyNumericType",
                 Table{{uint8_t{1}, Table{{uint8_t{2}, uint8_t{2}},
                                          {uint8_t{3}, 250.0},
                                          {uint8_t{4}, int64_t{100}}}}},
                 {"level 2", "exp 250", "money 100"}},
        SaveCase{"AGainThatDoesNotFitIsSkipped",
                 Table{{uint8_t{1}, Table{{uint8_t{2}, int32_t{40000}},
                                          {uint8_t{3}, int32_t{5}},
                                          {uint8_t{4}, "100"}}}},
                 {"exp 5"}},
        SaveCase{"NegativeGainsAreRefused",
                 Table{{uint8_t{1}, Table{{uint8_t{2}, int16_t{-1}},
                                          {uint8_t{3}, int32_t{-250}},
                                          {uint8_t{4}, -100.0}}}},
                 {}},
        SaveCase{
            "ZeroAndLargestGainsAreApplied",
            Table{{uint8_t{1}, Table{{uint8_t{2}, int16_t{0}}, {uint8_t{4}, int32_t{2147483647}}}}},
            {"level 0", "money 2147483647"}},
        SaveCase{"MainStatNotATable", Table{{uint8_t{1}, int32_t{3}}}, {}},
        SaveCase{"StatisticsOfAnotherType",
                 Table{{uint8_t{10}, Table{}},
                       {uint8_t{11}, Table{{uint8_t{1}, int32_t{5}}}},
                       {uint8_t{12}, engine::realtime::Int32Array{1}},
                       {uint8_t{30}, Table{{"exp", int32_t{1}}}},
                       {uint8_t{50}, ObjectArray{}}},
                 {}},
        SaveCase{"GrenadesOnlyAsInt16ToInt16",
                 Table{{uint8_t{81}, Table{{int32_t{12}, int16_t{2}}}}},
                 {}},
        SaveCase{"GrenadesWithOneWrongCount",
                 Table{{uint8_t{81}, Table{{int16_t{12}, int16_t{2}}, {int16_t{7}, int32_t{1}}}}},
                 {}},
        SaveCase{"KeysTheClientDoesNotApply",
                 Table{{uint8_t{1}, Table{{uint8_t{5}, int32_t{1}},
                                          {uint8_t{6}, int32_t{1}},
                                          {uint8_t{7}, int32_t{1}}}},
                       {uint8_t{20}, Table{}},
                       {uint8_t{21}, int32_t{1}},
                       {uint8_t{28}, int32_t{1}},
                       {uint8_t{40}, Table{{uint8_t{42}, int32_t{7}}}},
                       {uint8_t{51}, "a"},
                       {uint8_t{80}, Table{{uint8_t{1}, int32_t{1}}}}},
                 {}}),
    [](const auto& info) { return std::string(info.param.name); });

// [SECTION] The save event

class SaveEventTest : public test::GameLogicTest {
protected:
    // Player 7 is the one the tests address their events to. If a step fails here, GoogleTest does
    // not run the test body.
    void SetUp() override {
        ASSERT_TRUE(started);
        ASSERT_TRUE(SignInAs(7));
        ASSERT_TRUE(ConnectHub());
    }
    // Waits until the session logged one more save event.
    bool Handled(size_t before) {
        // The argument is the number of saves already logged: 0 waits for the first one, 1 for the
        // second.
        return Drive([&] { return Saves() > before; });
    }
    // Counts over the whole log, so the number only grows unless a test clears the log.
    size_t Saves() {
        size_t n = 0;
        for (const auto& line : log.Lines())
            n += line.text.find("COMBAT PLAYER SAVE COMPLETED") != std::string::npos ? 1 : 0;
        return n;
    }
    // Built with the fixture and so subscribed before SetUp signs in. The exact lists in the tests
    // therefore also require that signing in and connecting hand on no changes.
    SaveRecorder r;
};

TEST_F(SaveEventTest, ASaveAppliesTheGainsAndThenAsksForTheLightRefresh) {
    const Table save{
        {uint8_t{1},
         Table{{uint8_t{2}, int16_t{1}}, {uint8_t{3}, int32_t{250}}, {uint8_t{4}, int32_t{100}}}},
        {uint8_t{81}, Table{{int16_t{12}, int16_t{2}}}}};
    ASSERT_TRUE(Server().SendSave(7, save));
    ASSERT_TRUE(Handled(0));
    // The refresh comes last, once all the gains have been handed on. It belongs to the event:
    // _ProcessSave alone does not ask for it.
    EXPECT_EQ(r.seen, (std::vector<std::string>{"level 1", "exp 250", "money 100", "grenade 12x2",
                                                "refresh"}));
    EXPECT_TRUE(ConnectionManager::Instance()->QueuedErrors().empty());
}

TEST_F(SaveEventTest, AnErrorInASaveGoesToTheHubWithOrWithoutTheSave) {
    const Table save{{uint8_t{1}, Table{{uint8_t{3}, int32_t{10}}}}};
    // Save and error travel in one event, and the error does not hold back the gain of 10 exp.
    ASSERT_TRUE(Server().SendSave(7, save, uint8_t{34}, "partly saved"));
    ASSERT_TRUE(Handled(0));
    EXPECT_EQ(r.seen, (std::vector<std::string>{"exp 10", "refresh"}));
    // Only an error: nothing applied, no refresh.
    ASSERT_TRUE(
        Server().SendEvent(7, 205, Table{{uint8_t{53}, uint8_t{33}}, {uint8_t{54}, "broken"}}));
    // An event with only an error writes the same log line as a save, so it can be waited for in
    // the same way.
    ASSERT_TRUE(Handled(1));
    EXPECT_EQ(r.seen, (std::vector<std::string>{"exp 10", "refresh"}));
    // The queue keeps the order of arrival: 34 from the first event became GM_SAVE, 33 from the
    // second GM_DATABROKEN.
    EXPECT_EQ(
        ConnectionManager::Instance()->QueuedErrors(),
        (std::deque<ErrorInfo::CODE>{ErrorInfo::CODE::GM_SAVE, ErrorInfo::CODE::GM_DATABROKEN}));
}

TEST_F(SaveEventTest, ARepeatedSaveIsAppliedOnce) {
    const Table save{{uint8_t{1}, Table{{uint8_t{4}, int32_t{100}}}}};
    // Key 55 tells saves apart, not their content. The second event with 41 is dropped, while 42
    // is applied although its save is the same. Without the key there is nothing to compare, so
    // both unmarked events are applied.
    const Table first{{uint8_t{52}, save}, {uint8_t{55}, int64_t{41}}};
    const Table second{{uint8_t{52}, save}, {uint8_t{55}, int64_t{42}}};
    const Table unmarked{{uint8_t{52}, save}};
    for (const Table* data : {&first, &first, &second, &unmarked, &unmarked})
        ASSERT_TRUE(Server().SendEvent(7, 205, *data));
    // Five events are sent and four are expected to be handled, since the repeated one does not
    // write the completion line.
    ASSERT_TRUE(Drive([&] { return Saves() == 4u; }));
    // Half a second more, in which a fifth save would still reach the recorder.
    Advance(0.5);
    EXPECT_EQ(r.seen, (std::vector<std::string>{"money 100", "refresh", "money 100", "refresh",
                                                "money 100", "refresh", "money 100", "refresh"}));
    EXPECT_TRUE(log.Contains("[GMNetworkManager] repeated save 41 ignored"));
}

TEST_F(SaveEventTest, ServerErrorKindsBecomeTheirErrorCodes) {
    struct Case {
        uint8_t type;
        std::optional<ErrorInfo::CODE> code;
    };
    // The numbers 31 to 35 have a code of their own; 30 and 36, just outside that range, must
    // queue nothing.
    const Case cases[] = {
        {31, ErrorInfo::CODE::GM_AUTH},
        {32, ErrorInfo::CODE::GM_DATAREAD},
        {33, ErrorInfo::CODE::GM_DATABROKEN},
        {34, ErrorInfo::CODE::GM_SAVE},
        {35, ErrorInfo::CODE::GM_MULTIJOIN},
        {36, std::nullopt},
        {30, std::nullopt},
    };
    auto* hub = ConnectionManager::Instance();
    for (const Case& c : cases) {
        hub->SetSilenceMode(true);  // empties the queue
        hub->SetSilenceMode(false);
        // A line left from the case before would end the wait below at once.
        log.Clear();
        ASSERT_TRUE(Server().SendError(7, c.type, "why"));
        // A kind without a code never fills the queue, so for it the log line is the only sign
        // that the error has arrived.
        ASSERT_TRUE(Drive([&] {
            return !hub->QueuedErrors().empty() || log.Contains("[GMNetworkManager] OnError");
        }));
        // The plus turns the byte into an int, so a failure prints 31 and not the character with
        // that code.
        if (c.code)
            EXPECT_EQ(hub->QueuedErrors(), std::deque<ErrorInfo::CODE>{*c.code}) << +c.type;
        else
            EXPECT_TRUE(hub->QueuedErrors().empty()) << +c.type;
    }
}

TEST_F(SaveEventTest, TheAuthorisationErrorIsShownAfterOneSecondAndItsOkRestartsTheGame) {
    int restarts = 0;
    auto sub = ConnectionManager::OnGameRestartRequested().Subscribe([&] { ++restarts; });
    ASSERT_TRUE(Server().SendError(7, 31, ""));
    auto* hub = ConnectionManager::Instance();
    ASSERT_TRUE(Drive([&] { return !hub->QueuedErrors().empty(); }));
    // The error is queued at once but shown later: after 0.9 seconds there is no popup yet, and
    // 0.2 more passes the full second.
    Advance(0.9);
    EXPECT_TRUE(ShownErrors().empty());
    Advance(0.2);
    EXPECT_EQ(ShownErrors(), std::vector<std::string>{test::ErrorTerm(ErrorInfo::CODE::GM_AUTH)});
    // Showing the error must not restart anything by itself; that waits for the click on OK.
    EXPECT_EQ(restarts, 0);
    // The cast gives null if the first popup is of another kind, and the assertion below then
    // stops the test before the pointer is used.
    auto* popup =
        dynamic_cast<GameUI::GameErrorPopup*>(GameUI::PopupManager::Instance()->Popups()[0]);
    ASSERT_NE(popup, nullptr);
    popup->OnOkBtnClicked();
    EXPECT_EQ(restarts, 1);
}

}  // namespace
