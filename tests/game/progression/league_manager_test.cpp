/*
 * Runs the league manager against the local backend's seeded leagues and checks loading, placing,
 * the change of place since last time, and the gains a battle adds to the own row. A test normally
 * sets the account's trophies first and then calls Load, which starts Init and drives frames until
 * OnLoad fires. Loaded leagues are kept, so new trophies take effect only after the Leagues
 * restart step has dropped them. The last tests build leagues and rating rows directly, and page
 * through the separate Rating list.
 */
#include "game/progression/league_manager.h"
#include "game/profile/local_user.h"
#include "game/progression/progression_services.h"

#include <gtest/gtest.h>

#include <limits>

#include <nlohmann/json.hpp>

#include "engine/settings/settings.h"
#include "game/foundation/restart_steps.h"
#include "game/net/ajax.h"
#include "game/net/profile_changes.h"
#include "game/platform/platform_hooks.h"
#include "tests/game/progression/progression_fixture.h"

namespace {

using engine::realtime::Table;
using engine::realtime::Value;

class LeagueManagerTest : public ::testing::Test {
protected:
    // The fixture member is constructed before SetUp runs, so the account is already registered
    // and its id can be used here.
    void SetUp() override {
        ProgressionServices::Install();  // as the program's set-up does
        LocalUser::SetUserID(static_cast<int32_t>(f.userId));
    }
    // Writes to the backend only, so it has to come before the load that should see it. The
    // record's 30 and 20 give the KD of 1.5 expected below.
    void SetTrophies(int32_t trophies) {
        f.Api().Statistics().PutRecord(f.userId, {{"ud", {{"k", 30}, {"d", 20}}}});
        f.Api().State().SetProfile(f.userId, {.level = 7, .trophies = trophies});
    }
    bool Load() {
        // Taken before Init, so that an announcement made inside Init itself still counts as a new
        // load.
        const int before = loads;
        manager->Init();
        return f.web.Drive([&] { return loads > before; });
    }
    // Rows of the seed's league `n` with more trophies than `trophies`.
    int32_t SeedRowsAbove(int n, int32_t trophies) {
        // Leagues are numbered from 1 but fetched by an index from 0, so league 2 is object 1.
        const auto* league = manager->GetLeagueObject(n - 1);
        int32_t count = 0;
        for (const auto& row : league->Users)
            if (row->UserID != int32_t(f.userId) && row->Trophies > trophies)
                ++count;
        return count;
    }

    test::ProgressionFixture f;
    LeagueManager* manager = LeagueManager::Instance();
    int loads = 0;
    // OnLoad is the sign of success: a failed or refused load leaves `loads` unchanged.
    engine::Subscription onLoad = manager->OnLoad.Subscribe([this](LeagueManager&) { ++loads; });
};

TEST_F(LeagueManagerTest, LeaguesAfterAFailedThenGoodLoad) {
    SetTrophies(1200);
    // Enough faults to use up the first request and every retry; the seventh request is the first
    // to get a real answer.
    f.Api().Faults().Add("stats", "league", backend::WebFault::EmptyBody(),
                         Ajax::ERROR_ATTEMPT + 1);
    manager->Init();
    ASSERT_TRUE(f.web.Drive([&] { return f.web.Calls("stats", "league").size() == 6; }));
    // Lets the sixth empty answer be handled, so the checks see the state after the load was given
    // up.
    f.web.Advance(1.0);
    EXPECT_EQ(loads, 0);
    // Being uninitialised again is what allows the next Init to send a new request.
    EXPECT_FALSE(manager->IsInit());
    EXPECT_EQ(manager->GetLeagueCount(), 0);

    ASSERT_TRUE(Load());
    EXPECT_EQ(f.web.Calls("stats", "league").size(), 7u);
    ASSERT_EQ(manager->GetLeagueCount(), 5);
    const auto* user = manager->CurrentUser();
    ASSERT_NE(user, nullptr);
    // 1200 trophies lie in the range 500-1500, which is league 2.
    EXPECT_EQ(user->League, 2);
    EXPECT_EQ(manager->LeagueIndex(), 2);
    EXPECT_EQ(manager->SelectedLeague(), manager->GetLeagueObject(1));
    EXPECT_FLOAT_EQ(user->KD, 1.5f);
    // The place counts from 1: with no rows above, the user is first.
    EXPECT_EQ(user->Place(), SeedRowsAbove(2, 1200) + 1);
    // Five leagues have the indices 0 to 4; one past the end gives null.
    EXPECT_EQ(manager->GetLeagueObject(5), nullptr);

    // Loaded once per run: a later Init places again without a request.
    ASSERT_TRUE(Load());
    EXPECT_EQ(f.web.Calls("stats", "league").size(), 7u);
}

TEST_F(LeagueManagerTest, ARefusedAnswerIsAskedForAgainByTheNextInit) {
    SetTrophies(1200);
    // Unlike an empty body, a well-formed refusal is not retried: the total is two requests, this
    // one and that of the next Init.
    f.Api().Faults().Add("stats", "league", backend::WebFault::Body(R"({"result":false})"), 1);
    manager->Init();
    // Either outcome ends the wait: the leagues announced, or the load given up.
    ASSERT_TRUE(f.web.Drive([&] { return loads > 0 || !manager->IsInit(); }));
    EXPECT_EQ(loads, 0);
    EXPECT_FALSE(manager->IsInit());
    EXPECT_EQ(manager->GetLeagueCount(), 0);
    EXPECT_EQ(manager->CurrentUser(), nullptr);

    ASSERT_TRUE(Load());
    EXPECT_EQ(f.web.Calls("stats", "league").size(), 2u);
    EXPECT_EQ(manager->GetLeagueCount(), 5);
    ASSERT_NE(manager->CurrentUser(), nullptr);
    EXPECT_EQ(manager->CurrentUser()->League, 2);
}

struct PlacingCase {
    // Becomes part of the gtest name, so it must be unique among the cases and hold only
    // characters gtest accepts in a name.
    const char* name;
    int32_t trophies;
    int32_t league;  // -1: none
};

class PlacingTest : public LeagueManagerTest, public ::testing::WithParamInterface<PlacingCase> {};

TEST_P(PlacingTest, TrophiesChooseTheLeague) {
    // The seed's ranges: 0-500, 500-1500, 1500-3000, 3000-6000, 6000 and up.
    SetTrophies(GetParam().trophies);
    ASSERT_TRUE(Load());
    ASSERT_NE(manager->CurrentUser(), nullptr);
    EXPECT_EQ(manager->CurrentUser()->League, GetParam().league);
    // Placing also writes the league to the device's settings, where the next load finds it for
    // comparison. Having no league is stored too, as -1.
    const auto stored = nlohmann::json::parse(engine::Settings::GetString("LocalUserLeagueData"));
    EXPECT_EQ(stored["league"], GetParam().league);
}

// A range includes its minimum and excludes its maximum: 500 and 1499 are both league 2, while
// 1500 is already league 3. The top league has no upper end, and a negative count falls below the
// first.
INSTANTIATE_TEST_SUITE_P(Ranges, PlacingTest,
                         ::testing::Values(PlacingCase{"AtAMinimum", 500, 2},
                                           PlacingCase{"BelowTheNextMinimum", 1499, 2},
                                           PlacingCase{"AtAMaximum", 1500, 3},
                                           PlacingCase{"OpenTopLeague", 250000, 5},
                                           PlacingCase{"BelowTheFirstLeague", -3, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LeagueManagerTest, ThePlaceIsComparedWithTheStoredOne) {
    SetTrophies(900);
    // Must be stored before the load, which compares with this value and then writes its own.
    engine::Settings::SetString("LocalUserLeagueData", R"({"league":2,"place":40})");
    ASSERT_TRUE(Load());
    const auto* user = manager->CurrentUser();
    ASSERT_TRUE(user->Delta);
    // Old place minus new, so climbing is positive: from 40 to 12 would be 28.
    EXPECT_EQ(user->Delta->Delta, 40 - user->Place());

    // The stored place is the device's: one far below any place holds the
    // delta at the smallest number instead of wrapping.
    RestartSteps::Get(RestartStep::Leagues)();
    engine::Settings::SetString("LocalUserLeagueData", R"({"league":2,"place":-2147483648})");
    ASSERT_TRUE(Load());
    ASSERT_TRUE(manager->CurrentUser()->Delta);
    EXPECT_EQ(manager->CurrentUser()->Delta->Delta, std::numeric_limits<int32_t>::min());

    // Another league last time: no delta. The game restart forgets the load.
    RestartSteps::Get(RestartStep::Leagues)();
    EXPECT_EQ(manager->CurrentUser(), nullptr);
    // The load before stored league 2 for 900 trophies; 2000 falls in 1500-3000, league 3, and
    // places in different leagues are not comparable.
    SetTrophies(2000);
    ASSERT_TRUE(Load());
    EXPECT_EQ(manager->CurrentUser()->League, 3);
    EXPECT_FALSE(manager->CurrentUser()->Delta);
}

TEST_F(LeagueManagerTest, TheBattleAddsToTheOwnRow) {
    SetTrophies(700);
    ASSERT_TRUE(Load());
    const auto* user = manager->CurrentUser();
    const int32_t kills = user->Kill, level = user->Level;
    // The row is updated in place, so the pointer taken before the call sees the gains. Key 32
    // adds to the level and key 34 to the kills, and the integer widths may differ between
    // entries. Trophies and KD stay as loaded.
    ProfileChanges::OnRatingAdded()(Table{{uint8_t{32}, Value(int16_t{1})},
                                          {uint8_t{34}, Value(int32_t{7})},
                                          {uint8_t{35}, Value(int32_t{3})}});
    EXPECT_EQ(user->Kill, kills + 7);
    EXPECT_EQ(user->Level, level + 1);
    EXPECT_EQ(user->Trophies, 700);
    EXPECT_FLOAT_EQ(user->KD, 1.5f);
}

TEST_F(LeagueManagerTest, TheBattlesGainsHoldTheRowAtItsTopAndNegativeOnesAreRefused) {
    SetTrophies(700);
    ASSERT_TRUE(Load());
    auto* user = manager->CurrentUser();
    // Three below the top, so the gain of 7 would overflow; the sum must stop at the maximum
    // instead of wrapping to a negative number.
    user->Kill = std::numeric_limits<int32_t>::max() - 3;
    user->Exp = 10;
    user->PlayedTime = 60;
    const int32_t level = user->Level;
    // Each entry is judged alone: the negative level and played time are ignored while the other
    // gains in the same table still apply. The gain of 2^40 experience is far above what the
    // unsigned 32-bit field holds, so it stops at that field's maximum.
    ProfileChanges::OnRatingAdded()(Table{{uint8_t{32}, Value(int32_t{-2})},
                                          {uint8_t{33}, Value(int64_t{1} << 40)},
                                          {uint8_t{34}, Value(int32_t{7})},
                                          {uint8_t{36}, Value(int32_t{-60})}});
    EXPECT_EQ(user->Level, level);
    EXPECT_EQ(user->Exp, std::numeric_limits<uint32_t>::max());
    EXPECT_EQ(user->Kill, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(user->PlayedTime, 60);
}

TEST_F(LeagueManagerTest, RowsBeyondTheTopListAreHiddenButTheOwn) {
    std::vector<GameLogic::JSON::JSON_UserRating> rows;
    for (int32_t i = 0; i < 120; ++i)
        rows.push_back({.i = 1000 + i, .n = "p", .kd = 1500, .tr = 5000 - i});
    // The own row sits at index 110, place 111, outside the first hundred. The trophies fall by
    // one per row, so sorting keeps this order.
    rows[110].i = int32_t(f.userId);
    const std::vector<int32_t> range = {3000, 6000};
    League league(rows, &range, 4000);
    league.Sort(true);
    int32_t shown = 0;
    for (const auto& row : league.Users)
        shown += row->Show ? 1 : 0;
    // The first 100 rows plus the own one.
    EXPECT_EQ(shown, 101);
    EXPECT_TRUE(league.Users[110]->Show);
    EXPECT_EQ(league.Users[110]->Place(), 111);
    EXPECT_FLOAT_EQ(league.Users[0]->KD, 1.5f);
}

TEST_F(LeagueManagerTest, RowsOfTheRatingAnswers) {
    // Numbers sent as text are accepted. The experience of 4000000000 is above the signed 32-bit
    // maximum of 2147483647, so it must stay unsigned, and `kd` comes in thousandths: 2250 is
    // 2.25.
    const UserRating row(nlohmann::json::parse(
        R"({"pos":"12","un":"Sable","lvl":"30","e":"4000000000","kd":2250,"uid":77})"));
    EXPECT_EQ(row.Place(), 12);
    EXPECT_EQ(row.PlaceStr(), "12");
    EXPECT_EQ(row.Name, "Sable");
    EXPECT_EQ(row.Level, 30);
    EXPECT_EQ(row.Exp, 4000000000u);
    EXPECT_FLOAT_EQ(row.KD, 2.25f);
    EXPECT_EQ(row.UserID, 77);
    UserRating clan(GameLogic::JSON::JSON_UserRating{.i = 1, .n = "Ash", .cid = 4, .ct = "WLF"});
    EXPECT_EQ(clan.FilteredUserNameWithClanTag(), "[WLF] Ash");
    // The tag text is still set; a clan id of 0 alone removes the prefix.
    clan.ClanID = 0;
    EXPECT_EQ(clan.FilteredUserNameWithClanTag(), "Ash");
}

TEST_F(LeagueManagerTest, YesterdaysBestAndTheRatingPages) {
    manager->InitYesterdayBest();
    // Best is null until the answer has arrived, so it serves as the condition to wait for.
    ASSERT_TRUE(f.web.Drive([&] { return manager->Best() != nullptr; }));
    const auto* best = manager->Best();
    ASSERT_GT(best->Count, 0u);
    for (const auto& row : best->Users)
        EXPECT_LE(row->Kill, best->Kill->Kill);

    int pages = 0;
    auto* rating = Rating::Instance();
    // Subscribed before any further frame is driven, so the first page's announcement is not
    // missed.
    engine::Subscription onPage = rating->OnLoad.Subscribe([&](Rating&) { ++pages; });
    ASSERT_TRUE(f.web.Drive([&] { return pages == 1; }));
    ASSERT_FALSE(rating->UserList().empty());
    EXPECT_EQ(rating->UserList()[0]->Place(), 1);
    EXPECT_EQ(rating->MaxPage(), 1);  // 40 seed rows
    ASSERT_NE(rating->CurrentUser(), nullptr);
    EXPECT_EQ(rating->CurrentUser()->UserID, int32_t(f.userId));
    // With a single page, none of these page numbers, in range or not, may cause a request.
    for (int32_t page : {2, 0, 100, 1})
        rating->SetPage(page);
    // Choosing Exp here must not cause a request either; half a second passes so that one would be
    // seen.
    rating->SetType(Rating::SortType::Exp);
    f.web.Advance(0.5);
    EXPECT_EQ(f.web.Calls("stats", "rat").size(), 1u);
    // A real change of sorting fetches the list again, now in falling order of kills.
    rating->SetType(Rating::SortType::Kill);
    ASSERT_TRUE(f.web.Drive([&] { return pages == 2; }));
    const auto& users = rating->UserList();
    for (size_t i = 1; i < users.size(); ++i)
        EXPECT_GE(users[i - 1]->Kill, users[i]->Kill);
}

}  // namespace
