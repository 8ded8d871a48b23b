/*
 * Checks the player statistics on three levels: the record's arithmetic, the manager that loads
 * and caches records, and the link to the signed-in player. A record is filled from a server
 * answer and can then be raised by the counts of a battle. The manager gets records from the local
 * backend, keeps them by user and raises a change event whenever one becomes current, including
 * one it already had. Web requests move only while a test drives them, so checks made without
 * driving prove that something happened at once. Resets pass through a prompt before any gems are
 * spent.
 */
#include "game/progression/statistic_manager.h"

#include <gtest/gtest.h>

#include <limits>

#include <nlohmann/json.hpp>

#include "engine/localization/localization.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_test_driver.h"
#include "game/net/ajax.h"
#include "game/net/profile_changes.h"
#include "game/platform/platform_hooks.h"
#include "game/profile/local_user.h"
#include "game/progression/league_manager.h"
#include "game/progression/local_user_progression.h"
#include "game/progression/progression_services.h"
#include "game/ui/popup_manager.h"
#include "game/ui/prompt_popup.h"
#include "tests/game/progression/progression_fixture.h"
#include "tests/support/small_menu.h"

namespace {

using engine::realtime::Table;
using engine::realtime::Value;

// [SECTION] the record's derived values

struct DerivedCase {
    const char* name;
    // The totals put into the answer. The expected accuracy is a percentage, so 50 hits of 200
    // shots give 25, and kd is kills divided by deaths.
    int64_t hit, shot, kill, death;
    float accuracy, kd;
};

class DerivedValuesTest : public ::testing::TestWithParam<DerivedCase> {
protected:
    test::FreshEngine fresh;
};

TEST_P(DerivedValuesTest, AccuracyAndKillsPerDeath) {
    const auto& c = GetParam();
    const nlohmann::json totals = {{"k", c.kill}, {"d", c.death}, {"hi", c.hit}, {"sh", c.shot}};
    const nlohmann::json weapon = {{"wid", 3}, {"k", 1}, {"hi", c.hit}, {"sh", c.shot}};
    // The totals under "ud" are JSON text inside the answer and not a nested object, hence the
    // dump().
    const nlohmann::json answer = {{"result", true},
                                   {"info", {{"u_id", 5}, {"un", "Rook"}, {"lvl", 12}}},
                                   {"sA", {{"ud", totals.dump()}, {"wd", ""}}}};
    UserRatingAdvanced record(answer, false);
    EXPECT_FLOAT_EQ(record.Accuracy(), c.accuracy);
    EXPECT_FLOAT_EQ(record.KD(), c.kd);
    // A weapon's accuracy follows the same rule as the totals, including the case without shots.
    EXPECT_FLOAT_EQ(UserRatingWeapon(weapon).Accuracy(), c.accuracy);
    EXPECT_TRUE(record.Ready());
    EXPECT_EQ(record.UserID(), 5);
    EXPECT_EQ(record.Name(), "Rook");
}

// The first two cases guard the divisions. Five hits without a shot give an accuracy of 0, and 7
// kills without a death give 7, the same as with one death. The others are plain ratios: 10 / 4 =
// 2.5 and 3 / 2 = 1.5.
INSTANTIATE_TEST_SUITE_P(Totals, DerivedValuesTest,
                         ::testing::Values(DerivedCase{"HitsWithoutShots", 5, 0, 10, 4, 0, 2.5f},
                                           DerivedCase{"NoHits", 0, 200, 7, 0, 0, 7},
                                           DerivedCase{"OneDeath", 50, 200, 9, 1, 25, 9},
                                           DerivedCase{"Quarter", 1, 4, 3, 2, 25, 1.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

// A battle's counts add up to the counters' top and no further; a count
// below zero (no battle takes kills away) changes nothing.
TEST(UserRatingRecordTest, BattleCountsHoldAtTheTopAndNegativeOnesAreRefused) {
    test::FreshEngine fresh;
    constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();
    constexpr int32_t kMax32 = std::numeric_limits<int32_t>::max();
    const nlohmann::json answer = {{"result", true},
                                   {"info", {{"u_id", 5}, {"un", "Rook"}}},
                                   {"sA", {{"ud", R"({"k":10,"d":4,"w":3})"}, {"wd", ""}}}};
    UserRatingAdvanced record(answer, false);
    // Each count tests one limit. Adding the largest 64-bit value to 10 kills would overflow, -4
    // would bring the deaths to 0, and 2^40 wins do not fit into 32 bits. The suicides start at
    // zero and land exactly on their top.
    record.AddPlayerStat(Table{{"k", Value(kMax64)},
                               {"d", Value(int32_t{-4})},
                               {"w", Value(int64_t{1} << 40)},
                               {"s", Value(kMax32)}});
    // One more on a full counter has to leave it there. Wrapping around would make it negative.
    record.AddPlayerStat(Table{{"s", Value(int32_t{1})}});
    EXPECT_EQ(record.Kill(), kMax64);
    EXPECT_EQ(record.Death(), 4);
    // The counters have different widths: kills stop at the 64-bit top, wins at the unsigned
    // 32-bit one and suicides at the signed 32-bit one.
    EXPECT_EQ(record.Win(), std::numeric_limits<uint32_t>::max());
    EXPECT_EQ(record.Suicide(), kMax32);

    const engine::realtime::ObjectArray weapons{
        Table{{"wid", Value(int32_t{3})}, {"k", Value(int32_t{1})}, {"hs", Value(kMax32)}}};
    record.AddWeaponStat(&weapons);
    // Refusal works by counter and not by table: the kill of -1 is dropped, while the 5 headshots
    // beside it are still added and held at the top.
    const engine::realtime::ObjectArray more{
        Table{{"wid", Value(int32_t{3})}, {"k", Value(int32_t{-1})}, {"hs", Value(int32_t{5})}}};
    record.AddWeaponStat(&more);
    // Both tables carry weapon 3, so they are added into one record instead of making two.
    ASSERT_EQ(record.WeaponStat().size(), 1u);
    EXPECT_EQ(record.WeaponStat()[0].HeadShot(), kMax32);
    EXPECT_EQ(record.WeaponStat()[0].Kill(), 1);

    // Game modes follow the same rules and are matched by "m". The second table adds 9 wins to a
    // full counter and has its -5 of played time refused.
    const engine::realtime::ObjectArray modes{
        Table{{"m", Value(uint8_t{1})}, {"w", Value(kMax32)}, {"pt", Value(int32_t{5})}}};
    record.AddGameModeStat(&modes);
    const engine::realtime::ObjectArray again{
        Table{{"m", Value(uint8_t{1})}, {"w", Value(int32_t{9})}, {"pt", Value(int32_t{-5})}}};
    record.AddGameModeStat(&again);
    ASSERT_EQ(record.GameModeStat().size(), 1u);
    EXPECT_EQ(record.GameModeStat()[0].Win(), kMax32);
    EXPECT_EQ(record.GameModeStat()[0].PlayedTime(), 5);
}

TEST(UserRatingRecordTest, UnknownListElementsStopTheFill) {
    test::FreshEngine fresh;
    UserRatingAdvanced record;
    const nlohmann::json answer = {{"result", true}, {"sA", {{"ud", R"({"k":4})"}, {"md", "[1]"}}}};
    // The mode list holds a number where an object belongs. The exception stops the fill, and the
    // record does not become ready with only part of its data.
    EXPECT_THROW(record.Update(answer, false), StatisticFormatError);
    EXPECT_FALSE(record.Ready());
    // A second answer without "ka" leaves the assists at their reset value.
    record.Update({{"sA", {{"ud", R"({"k":4,"ka":9})"}}}}, false);
    // Each update starts from reset values. The 9 assists of the answer before are gone, and the
    // kills are 4 and not 8.
    record.Update({{"sA", {{"ud", R"({"k":4})"}}}}, false);
    EXPECT_EQ(record.KillAssist(), 0);
    EXPECT_EQ(record.Kill(), 4);
}

struct PlayedTimeCase {
    int64_t minutes;
    const char* total;
};

class PlayedTimeTest : public ::testing::TestWithParam<PlayedTimeCase> {
protected:
    void SetUp() override {
        // The texts are set here so that the expected strings depend on the placeholders alone and
        // not on the shipped translations.
        engine::Localization::SetText("English", "Gui/txtTimeM", "{minutes} min");
        engine::Localization::SetText("English", "Gui/txtTimeHM", "{hours} h {minutes} min");
    }
    test::FreshEngine fresh;
};

TEST_P(PlayedTimeTest, TotalsSwitchToHoursAboveAnHour) {
    EXPECT_EQ(UserRatingAdvanced::TotalPlayedTimeText(GetParam().minutes), GetParam().total);
}

// Exactly 60 minutes is still shown in minutes, and 61 is the first value with hours. 125 splits
// into 2 * 60 + 5.
INSTANTIATE_TEST_SUITE_P(Minutes, PlayedTimeTest,
                         ::testing::Values(PlayedTimeCase{0, "0 min"}, PlayedTimeCase{60, "60 min"},
                                           PlayedTimeCase{61, "1 h 1 min"},
                                           PlayedTimeCase{125, "2 h 5 min"}));

// [SECTION] the manager against the local backend

class StatisticManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ProgressionServices::Install();  // as the program's set-up does
        LocalUser::SetUserID(static_cast<int32_t>(f.userId));
        // Enough for one reset, which costs 100, and a known amount to compare with afterwards.
        LocalUser::SetGems(300);
        f.Api().Chests().EnsureAccount(f.userId);
    }
    void PutTotals(const backend::Json& totals) {
        f.Api().Statistics().PutRecord(f.userId, {{"ud", totals}});
    }
    bool LoadLocal() {
        // Remembers the count before the load, so the helper also works after earlier changes. It
        // returns false if no change comes.
        const int before = changes;
        manager->Init();
        return f.web.Drive([&] { return changes > before; });
    }
    GameUI::PromptPopup* Prompt() {
        // Gives null when no prompt is open, because a dynamic_cast of a null pointer is null. The
        // tests use that to show that nothing was asked.
        return dynamic_cast<GameUI::PromptPopup*>(
            menu.Popups()->GetPopupIfItContained(PopupType::PromptPopup));
    }

    test::ProgressionFixture f;
    test::SmallMenu menu{f.runtime};
    engine::ui::UITestDriver driver{&f.runtime};
    StatisticManager* manager = StatisticManager::Instance();
    // Declared before the subscription whose callback counts in it. Members are destroyed in
    // reverse order, so the subscription goes first.
    int changes = 0;
    engine::Subscription onChange =
        StatisticManager::OnChange().Subscribe([this](UserRatingAdvanced*) { ++changes; });
};

TEST_F(StatisticManagerTest, StatisticsAndRatingWithAZeroShotCount) {
    PutTotals({{"k", 10}, {"d", 4}, {"hi", 5}, {"sh", 0}, {"pt", 125}});
    ASSERT_TRUE(LoadLocal());
    const auto* local = manager->GetLocalUser();
    ASSERT_NE(local, nullptr);
    // After the load, the current user is the cached local record itself and not a copy, so later
    // increments show in both.
    EXPECT_EQ(local, manager->CurrentUser());
    EXPECT_TRUE(local->Ready());
    EXPECT_EQ(local->Kill(), 10);
    EXPECT_FLOAT_EQ(local->KD(), 2.5f);
    EXPECT_FLOAT_EQ(local->Accuracy(), 0.0f);
    EXPECT_EQ(local->PlayedTime(), 125);
    // The first call returns the slot and the second runs the function stored in it, which reads
    // the kills of the current record.
    EXPECT_EQ(PlatformHooks::CurrentUserKillsSlot()(), std::optional<int64_t>(10));
    // The leaderboards hear each change through the progression install.
    int leaderboards = 0;
    const engine::Subscription boards =
        PlatformHooks::StatisticsChanged().Subscribe([&] { ++leaderboards; });
    manager->SetLocal();
    // Making the local player current again raises a change, even though that record was current
    // already.
    EXPECT_EQ(leaderboards, 1);

    // The save's increments reach the cached record; the ratios wait for a load.
    ProfileChanges::OnPlayerStatsAdded()(
        Table{{"k", Value(int32_t{6})}, {"sh", Value(int32_t{8})}});
    // The pointer from before is still used, because the cached record is changed in place: 10 + 6
    // = 16.
    EXPECT_EQ(local->Kill(), 16);
    EXPECT_EQ(local->Shot(), 8);
    // From the new counts the ratio would be 16 / 4 = 4, and the accuracy 5 of 8, or 62.5. Both
    // keep the values from the load.
    EXPECT_FLOAT_EQ(local->KD(), 2.5f);
    EXPECT_FLOAT_EQ(local->Accuracy(), 0.0f);
}

TEST_F(StatisticManagerTest, AFailedLoadIsDroppedNotCachedEmpty) {
    const auto other = f.Api().Account().Register({}).account.userId;
    f.Api().Statistics().PutRecord(other, {{"ud", {{"k", 3}}}});
    // Covers the first attempt and each retry, so this load fails for good.
    f.Api().Faults().Add("pl", "i", backend::WebFault::EmptyBody(), Ajax::ERROR_ATTEMPT + 1);
    int callbacks = 0;
    manager->View(int32_t(other), [&] { ++callbacks; });
    ASSERT_TRUE(f.web.Drive([&] { return f.web.Calls("pl", "i").size() == 6; }));
    // Leaves time for a late callback or change before checking that neither came.
    f.web.Advance(1.0);
    EXPECT_EQ(callbacks, 0);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(manager->Cached(int32_t(other)), nullptr);

    // The faults are used up now. Because the failure left nothing in the cache, the same call
    // sends a request again.
    manager->View(int32_t(other), [&] { ++callbacks; });
    ASSERT_TRUE(f.web.Drive([&] { return callbacks == 1; }));
    ASSERT_NE(manager->CurrentUser(), nullptr);
    EXPECT_TRUE(manager->CurrentUser()->Ready());
    EXPECT_EQ(manager->CurrentUser()->Kill(), 3);
    EXPECT_EQ(changes, 1);

    // Cached now: shown at once, without a request.
    const auto calls = f.web.Calls("pl", "i").size();
    manager->View(int32_t(other), [&] { ++callbacks; });
    // Checked without driving the web, so the callback must have run inside View. The change event
    // is raised for a cached record too.
    EXPECT_EQ(callbacks, 2);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(f.web.Calls("pl", "i").size(), calls);
}

TEST_F(StatisticManagerTest, APlayerOpenedBySocialUidIsResolvedOnce) {
    const auto other = f.Api().Account().Register({.playerId = "g-777"}).account.userId;
    f.Api().Statistics().PutRecord(other, {{"ud", {{"k", 8}}}});
    manager->View(std::string("g-777"), ServerType::VK);
    ASSERT_TRUE(f.web.Drive([&] { return changes == 1; }));
    EXPECT_EQ(manager->CurrentUser()->UserID(), int32_t(other));
    EXPECT_EQ(manager->CurrentUser()->Kill(), 8);
    const auto calls = f.web.Calls("pl", "i");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NE(calls[0].target.find("&uid=g-777&st=VK"), std::string::npos) << calls[0].target;

    manager->View(std::string("g-777"), ServerType::VK);
    // The manager has kept which user belongs to this uid, so the second opening needs no request
    // and raises its change at once.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(f.web.Calls("pl", "i").size(), 1u);

    // A uid cannot add parameters of its own.
    manager->View(std::string("x&ui=") + std::to_string(other), ServerType::VK);
    ASSERT_TRUE(f.web.Drive([&] { return f.web.Calls("pl", "i").size() == 2; }));
    f.web.Advance(0.5);
    // The uid "x&ui=" followed by a user id is escaped, with "&" as %26 and "=" as %3D. It stays
    // one value that matches no player, and the other user's record is not opened.
    EXPECT_EQ(changes, 2);
    EXPECT_NE(f.web.Calls("pl", "i")[1].target.find("uid=x%26ui%3D"), std::string::npos);
}

TEST_F(StatisticManagerTest, AnUnknownPlayerRunsTheCallbackButChangesNothing) {
    int callbacks = 0;
    manager->View(424242, [&] { ++callbacks; });
    // The server did answer here, so the callback runs, unlike after a load that fails for good.
    // Nothing is cached and nothing becomes current.
    ASSERT_TRUE(f.web.Drive([&] { return callbacks == 1; }));
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(manager->CurrentUser(), nullptr);
    EXPECT_EQ(manager->Cached(424242), nullptr);
    manager->Refresh();  // nothing current yet: no load
    f.web.Advance(0.5);
    EXPECT_EQ(f.web.Calls("pl", "i").size(), 1u);
}

TEST_F(StatisticManagerTest, TheResetAsksBeforeSpending) {
    menu.Build({GameUI::WindowType::Home});
    menu.RunFade();
    PutTotals({{"k", 10}, {"d", 4}});
    ASSERT_TRUE(LoadLocal());
    // Only statistics that exist can be cleared. This account has totals but no weapon records.
    ASSERT_TRUE(manager->CanClear(StatisticManager::CLEAR_TOTALS));
    EXPECT_FALSE(manager->CanClear(StatisticManager::CLEAR_WEAPONS));  // no weapon records
    // The backend keeps its own wallet, whose amount need not match the 300 set on the device. The
    // cost is therefore checked against each of them separately.
    const int64_t gemsBefore = f.Api().State().GetWallet(f.userId).gems;

    manager->ClearStatistic(StatisticManager::CLEAR_TOTALS);
    auto* prompt = Prompt();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->_msgLocLabel->term(), "Popups/txtClearStatisticMsg");
    // Opening the prompt must not send anything. Time passes here, and again after the answer
    // "no", to show that no request follows.
    f.web.Advance(0.5);
    EXPECT_TRUE(f.web.Calls("stats", "reset").empty());
    ASSERT_NE(driver.Tap("PopupManager/Normal/PromptPopup/BtnNo"), nullptr);
    f.web.Advance(0.5);
    EXPECT_TRUE(f.web.Calls("stats", "reset").empty());
    EXPECT_EQ(LocalUser::Gems(), 300);

    manager->ClearStatistic(StatisticManager::CLEAR_TOTALS);
    ASSERT_NE(driver.Tap("PopupManager/Normal/PromptPopup/BtnYes"), nullptr);
    ASSERT_TRUE(f.web.Drive([&] { return LocalUser::Gems() != 300; }));
    EXPECT_EQ(LocalUser::Gems(), 200);
    EXPECT_EQ(f.Api().State().GetWallet(f.userId).gems, gemsBefore - 100);
    // The reset removes the totals from the backend's record instead of storing zeros.
    EXPECT_FALSE(f.Api().Statistics().Record(f.userId).contains("ud"));
    // The reset's refresh brings the cleared totals.
    ASSERT_TRUE(f.web.Drive([&] { return manager->CurrentUser()->Kill() == 0; }));
    // Two prompts were opened but only one was accepted, so there is a single request.
    EXPECT_EQ(f.web.Calls("stats", "reset").size(), 1u);
}

struct PriceCase {
    const char* name;
    int64_t gems;
    const char* message;
};

// Inherits the set-up and helpers of the plain fixture. That fixture takes no parameter, so the
// parameter interface is added here.
class ResetPriceTest : public StatisticManagerTest,
                       public ::testing::WithParamInterface<PriceCase> {};

TEST_P(ResetPriceTest, TooFewGemsOpenTheShopPrompt) {
    menu.Build({GameUI::WindowType::Home});
    menu.RunFade();
    PutTotals({{"k", 1}});
    ASSERT_TRUE(LoadLocal());
    // Set after the load, so the amount on the device decides which prompt appears.
    LocalUser::SetGems(static_cast<int32_t>(GetParam().gems));
    manager->ClearStatistic(StatisticManager::CLEAR_TOTALS);
    auto* prompt = Prompt();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->_msgLocLabel->term(), GetParam().message);
}

// The reset costs 100 gems. Having exactly 100 is enough, and 99 is the first amount that leads to
// the other prompt.
INSTANTIATE_TEST_SUITE_P(Price, ResetPriceTest,
                         ::testing::Values(PriceCase{"Exact", 100, "Popups/txtClearStatisticMsg"},
                                           PriceCase{"OneShort", 99, "Popups/txtNotEnoughGems"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StatisticManagerTest, NothingToClearAsksNothing) {
    menu.Build({GameUI::WindowType::Home});
    menu.RunFade();
    ASSERT_TRUE(LoadLocal());  // an account without statistics
    manager->ClearStatistic(StatisticManager::CLEAR_TOTALS);
    // A kind that has nothing to clear is ignored in the same way, without a prompt.
    manager->ClearStatistic(7);
    EXPECT_EQ(Prompt(), nullptr);
}

TEST_F(StatisticManagerTest, LocalUpdatesNeedTheCachedRecord) {
    ProfileChanges::OnPlayerStatsAdded()(Table{{"k", Value(int32_t{6})}});
    EXPECT_EQ(manager->GetLocalUser(), nullptr);
    PutTotals({{"k", 1}});
    ASSERT_TRUE(LoadLocal());
    // The 6 kills reported before the load were dropped, not held back and added later, so the
    // value is the server's 1 and not 7.
    EXPECT_EQ(manager->GetLocalUser()->Kill(), 1);
}

}  // namespace

namespace {

TEST(LocalUserProgressionTest, TheStatisticsReadTheSignedInPlayer) {
    test::FreshEngine fresh;
    LocalUserProgression::Install();
    EXPECT_EQ(LeagueManager::LocalUserID(), 0);
    // The id is set after the install, so the league manager has to read it on each call instead
    // of keeping the 0 from before.
    LocalUser::SetUserID(41);
    EXPECT_EQ(LeagueManager::LocalUserID(), 41);
}

}  // namespace
