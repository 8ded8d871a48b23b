/*
 * Drives GameScore directly and checks the rows, teams, kill feed and end-of-round data it keeps.
 * The fixture puts a runtime on a manual clock, so time for the feed passes only when a test
 * advances it. A typical test builds a score for one mode, changes it through calls such as
 * AddUser, UpdateUserGameScore or AddFrag, and compares the getters with what its event
 * subscribers collected. Two tests also listen to the shared QuestBattleFeed, which hears of score
 * changes and frags. The local user's id is set before each test, because that user's kills stay
 * in the feed longer.
 */
#include "game/battle/game_score.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/runtime.h"
#include "game/net/realtime/zarvo_codes.h"
#include "game/profile/local_user.h"
#include "game/progression/achievement.h"
#include "game/progression/quest_battle_feed.h"
#include "tests/support/fresh_engine.h"

namespace {

namespace rt = engine::realtime;
using Mode = MapMode::MODE;
using Color = ScoreTeam::TeamColor;

// A frag whose killer has this id stays 12 s in the feed instead of 10 s, and end data stored
// under it is read back through localUserEndData().
constexpr int32_t kMe = 501;

class GameScoreTest : public ::testing::Test {
protected:
    void SetUp() override { LocalUser::SetUserID(kMe); }

    void Add(GameScore& score, int32_t user, int32_t team, const std::string& clan = {}) {
        // The name is built from the id, so a test can foretell the shown name: user 7 with clan
        // "CLAN" reads "[CLAN] user7".
        score.AddUser(user, "user" + std::to_string(user), 3, false, team, {}, 0, clan);
    }
    std::vector<int32_t> Ranked(const ScoreTeam& team) {
        std::vector<int32_t> ids;
        for (const auto& row : team.SortedUserList())
            ids.push_back(row->UserID());
        return ids;
    }
    FragPtr Frag(int32_t killer, int32_t killed) {
        // The empty strings are the clan tags and -1 is the weapon id, so these frags show bare
        // names and have no weapon, although a weapon type and name are given.
        return std::make_shared<FragKill>(killer, "k", "", 1, killed, "v", "", 2, -1,
                                          WeaponType::MACHINE_GUN, "mg", PlayerHitZone::BASE, 100,
                                          50, FragKill::FragType::None, 4);
    }
    int64_t NowSeconds() { return FragKill::NetworkMs() / 1000; }
    // Places the clock just after a whole second, so that waits in whole
    // seconds are exact.
    void AlignToSecond() {
        const int64_t ms = FragKill::NetworkMs();
        // At 250 ms past a second this adds 750 ms and then 1 ms more. The extra millisecond is a
        // margin: waits such as 9.9 s and 0.1 s still cross the whole second if their sum falls a
        // hair short.
        clock.AdvanceNanos((1000 - ms % 1000) * 1'000'000 + 1'000'000);
    }

    test::FreshEngine fresh;
    engine::ManualClock clock;
    // Declared after the clock it points to, so it is destroyed before the clock.
    engine::Runtime runtime{&clock};
};

TEST_F(GameScoreTest, TeamsFollowTheMode) {
    struct Case {
        Mode mode;
        std::vector<int32_t> teams;
        bool controlPoints;
    };
    // The order inside `teams` matters, since the vectors are compared element by element. Of
    // these modes only CONTROL_POINTS carries control point data.
    for (const Case& c :
         {Case{Mode::DEATHMATCH, {0}, false}, Case{Mode::TOWER_DEFENSE, {0}, false},
          Case{Mode::TEAM_DEATHMATCH, {1, 2}, false}, Case{Mode::CAPTURE_THE_FLAG, {1, 2}, false},
          Case{Mode::CONTROL_POINTS, {1, 2}, true}, Case{Mode::ESCORT, {1, 2}, false},
          Case{Mode::ZOMBIE, {1, 2}, false}}) {
        GameScore score(c.mode);
        std::vector<int32_t> numbers;
        for (const auto& team : score.Teams())
            numbers.push_back(team->Team());
        EXPECT_EQ(numbers, c.teams) << static_cast<int>(c.mode);
        EXPECT_EQ(score.ControlPoints().has_value(), c.controlPoints);
        EXPECT_TRUE(score.IsEmpty());
    }
    // NONE has no team layout, so the constructor throws instead of making a score without teams.
    EXPECT_THROW(GameScore(Mode::NONE), std::invalid_argument);

    // In a deathmatch team 0 and team 1 both land in the one team.
    GameScore dm(Mode::DEATHMATCH);
    Add(dm, 1, 0);
    Add(dm, 2, 1);
    EXPECT_EQ(dm.Teams()[0]->Count(), 2);
    EXPECT_EQ(dm.GetUserTeam(2), 0);
    // With a single team there is no winning side to name. The call throws, so a caller has to
    // check the mode first.
    EXPECT_THROW(dm.GetTeamModeWinnerTeam(), std::logic_error);
}

TEST_F(GameScoreTest, RowsJoinOnceAndMoveBetweenTeams) {
    GameScore score(Mode::TEAM_DEATHMATCH);
    int added = 0, removed = 0;
    // The subscriptions are declared after the counters their handlers write to, so they are
    // destroyed first.
    auto a = score.OnAddUser.Subscribe([&](int32_t, ScorePlayer*) { ++added; });
    auto r = score.OnRemoveUser.Subscribe([&](int32_t, ScorePlayer*) { ++removed; });
    Add(score, 7, 1, "CLAN");
    Add(score, 7, 1);
    EXPECT_EQ(added, 1) << "a second add to the same team changes nothing";
    EXPECT_EQ(score.Teams()[0]->Count(), 1);
    // The tag comes from the first add; the second one passed no clan and was ignored as a whole.
    EXPECT_EQ(score.Item(7).UserName(), "[CLAN] user7");
    EXPECT_TRUE(score.Item(7).IsDead());

    // A move raises OnRemoveUser but not OnAddUser. A listener that keeps its own list from these
    // two events alone would lose the user here.
    score.UpdateUser(7, 2);
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(added, 1) << "a move raises no add";
    EXPECT_EQ(score.GetUserTeam(7), 2);
    EXPECT_EQ(score.Teams()[0]->Count(), 0);
    EXPECT_EQ(score.Teams()[1]->Count(), 1);
    // The row's pointer to its team has to follow the move, not just the lists of the two teams.
    EXPECT_EQ(score.Item(7).Team(), score.Teams()[1].get());
    // Moving a user to the team he is already in does nothing, so no second removal is raised.
    score.UpdateUser(7, 2);
    EXPECT_EQ(removed, 1);

    // Reading or moving an unknown user throws, while removing one is silently ignored.
    EXPECT_THROW(score.Item(99), std::out_of_range);
    EXPECT_THROW(score.UpdateUser(99, 1), std::out_of_range);
    score.RemoveUser(99);
    EXPECT_EQ(removed, 1);
    score.RemoveUser(7);
    EXPECT_EQ(removed, 2);
    EXPECT_FALSE(score.ContainsUser(7));
}

TEST_F(GameScoreTest, ServerUpdatesRankByTrophiesAndDeriveRatios) {
    GameScore score(Mode::TEAM_DEATHMATCH);
    for (int32_t user : {1, 2, 3, 4})
        Add(score, user, 1);
    std::vector<Quests::QuestScoreRow> heard;
    auto sub = Quests::QuestBattleFeed::Instance()->OnUserGameScoreUpdated.Subscribe(
        [&](const Quests::QuestScoreRow& row) { heard.push_back(row); });
    // Points never move a row's place; equal trophies keep the joining order.
    score.UpdateUserGameScore(1, 3, 0, 900, 0, 10, -1, false, 5);
    score.UpdateUserGameScore(2, 1, 2, 10, 0, 0, -1, true, 20);
    score.UpdateUserGameScore(3, 0, 0, 50, 0, 0, -1, false, 5);
    score.UpdateUserGameScore(4, 0, 0, 0, 0, 0, -1, false, 20);
    const ScoreTeam& team = *score.Teams()[0];
    // Trophies are 5, 20, 5, 20 for users 1 to 4. Users 2 and 4 tie at 20 and keep their joining
    // order, then come 1 and 3. User 1's 900 points do not lift him.
    EXPECT_EQ(Ranked(team), (std::vector<int32_t>{2, 4, 1, 3}));
    EXPECT_EQ(score.Item(3).Position(), 4);
    // Without deaths the ratio is the kill count itself, 3, so nothing is divided by zero. With
    // two deaths below it becomes 3 / 2 = 1.5.
    EXPECT_FLOAT_EQ(score.Item(1).KD(), 3.0f);
    score.UpdateUserGameScore(1, 3, 2, 900, 0, 0, -1, false, 5);
    EXPECT_FLOAT_EQ(score.Item(1).KD(), 1.5f);
    EXPECT_EQ(score.Item(1).Exp(), 10) << "an experience below 1 keeps the earlier one";
    // An update replaces a row's numbers instead of adding to them: kills are 3 + 1 = 4, where
    // adding would give 7. Deaths are 2 + 2 = 4.
    EXPECT_EQ(team.Kill(), 4);
    EXPECT_EQ(team.Death(), 4);
    EXPECT_EQ(team.Point(), 0) << "rows never add to their team's points";
    EXPECT_TRUE(score.Item(2).IsAddChest);
    score.UpdateUserGameScore(1, 3, 2, 950, 0, 0, -1, false, 5);
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back().Point, 950);
    EXPECT_EQ(heard.back().PrevPointValue, 900);
    const size_t before = heard.size();
    score.UpdateUserGameScore(42, 1, 1, 1, 1, 1, -1, false, 1);
    EXPECT_EQ(heard.size(), before) << "an absent user is only logged";
    EXPECT_TRUE(score.HasKills());

    struct PingCase {
        int32_t value, shown;
    };
    // The shown ping is the value less 20, but at least 10: 31 gives 11, 100 gives 80, and 25
    // would give 5 and so shows 10.
    for (const PingCase& c : {PingCase{25, 10}, PingCase{30, 10}, PingCase{31, 11},
                              PingCase{100, 80}, PingCase{0, 10}}) {
        score.Item(1).SetPing(c.value);
        EXPECT_EQ(score.Item(1).Ping(), c.shown) << c.value;
    }
    ScorePlayer& row = score.Item(3);
    EXPECT_EQ(row.Accuracy(), 0);
    row.OnShot(true);
    row.OnShot(false);
    row.OnShot(false);
    // One hit in three shots is 33.3 percent, cut to a whole number. With no shots the accuracy
    // above is 0.
    EXPECT_EQ(row.Accuracy(), 33);

    score.Reset();
    EXPECT_EQ(score.Item(1).Kill(), 0);
    EXPECT_EQ(score.Item(1).Point(), 0);
    EXPECT_EQ(score.Item(1).Exp(), 0);
    EXPECT_EQ(score.Item(1).Cups(), 5) << "trophies outlive a new game";
    EXPECT_EQ(score.Item(3).Accuracy(), 0);
    EXPECT_EQ(team.Kill(), 0);
    EXPECT_FALSE(score.HasKills());
}

TEST_F(GameScoreTest, TeamPointsWinnerAndEndData) {
    GameScore score(Mode::TEAM_DEATHMATCH);
    std::vector<std::pair<Color, int32_t>> told;
    auto sub =
        score.OnUpdateTeamScore.Subscribe([&](Color c, int32_t p) { told.emplace_back(c, p); });
    // Level points, here 0 to 0, have no winner.
    EXPECT_EQ(score.GetTeamModeWinnerTeam(), Color::None);
    score.SetTeamPoints(Color::Blue, 3);
    EXPECT_EQ(score.GetTeamModeWinnerTeam(), Color::Blue);
    score.SetTeamPoints(Color::Red, 4);
    EXPECT_EQ(score.GetTeamModeWinnerTeam(), Color::Red);
    EXPECT_EQ(score.GetTeamPoints(Color::Red), 4);
    EXPECT_EQ(told.size(), 2u);

    std::vector<uint8_t> sentToUi;
    GameScore::BattleEndKillRewardsSlot() = [&](const std::vector<uint8_t>& r) { sentToUi = r; };
    // End data for the local user also hands its reward bytes to the slot set above.
    score.AddUserEndData(kMe, 120.0f, 55.0f, 12, true, std::vector<uint8_t>{42, 43});
    EXPECT_EQ(sentToUi, (std::vector<uint8_t>{42, 43}));
    EXPECT_FLOAT_EQ(score.localUserEndData().experience, 120.0f);
    EXPECT_FLOAT_EQ(score.localUserEndData().bank, 12.0f);

    // The per-key form: a bank without a chest table gives no chest.
    const rt::Table data{{ZarvoParameterKeys::ExperienceActors, rt::Table{{int32_t{9}, 30.0f}}},
                         {ZarvoParameterKeys::RewardBank, rt::Table{{int32_t{9}, 4.0f}}},
                         {ZarvoParameterKeys::RewardActors,
                          rt::Table{{int32_t{9}, rt::ByteArray{uint8_t{0}, uint8_t{1}}}}}};
    score.AddUserEndData(9, data);
    const CompleteUserGameEndData nine = score.GetUserEndData(9);
    EXPECT_FLOAT_EQ(nine.experience, 30.0f);
    EXPECT_FLOAT_EQ(nine.bank, 4.0f);
    EXPECT_FALSE(nine.isGetChest);
    ASSERT_TRUE(nine.rewards);
    EXPECT_EQ(nine.rewards->size(), 2u);
    // User 10 is missing from the inner tables but still gets a stored record, filled with
    // defaults. User 11 was never stored, and asking for him gives defaults without storing
    // anything.
    score.AddUserEndData(10, data);
    EXPECT_TRUE(score.containUserEndData(10));
    EXPECT_FLOAT_EQ(score.GetUserEndData(10).experience, 0.0f);
    EXPECT_FALSE(score.GetUserEndData(10).rewards);
    EXPECT_FALSE(score.containUserEndData(11));
    EXPECT_FLOAT_EQ(score.GetUserEndData(11).bank, 0.0f);

    // An achievement before its row waits for the row.
    score.AddCompleteAchievement(5, 1001, 10, 10, 3);
    Add(score, 5, 2);
    ASSERT_EQ(score.Item(5).Achievements().size(), 1u);
    EXPECT_EQ(score.Item(5).Achievements()[0]->Reward(), 3);
    score.AddCompleteAchievement(5, 1002, 10, 10, 4);
    EXPECT_EQ(score.Item(5).Achievements().size(), 2u);

    // Progress is the share of the window already covered: (150 - 100) / (200 - 100) = 0.5, and 25
    // more makes 0.75. A window of no width, 100 to 100, gives 0 instead of a division by zero.
    const UserStartRoundData window{4, 150, 100, 200};
    EXPECT_FLOAT_EQ(window.expNormalizedProgress(), 0.5f);
    EXPECT_FLOAT_EQ(window.GetExpAdds(25), 0.75f);
    EXPECT_EQ(window.naxtLevel(), 5);
    EXPECT_FLOAT_EQ((UserStartRoundData{4, 100, 100, 100}.expNormalizedProgress()), 0.0f);
}

TEST_F(GameScoreTest, FeedEntriesExpireInWholeNetworkSeconds) {
    AlignToSecond();
    GameScore score(Mode::DEATHMATCH);
    std::vector<FragPtr> deleted;
    auto sub = score.OnDeleteFrag.Subscribe([&](const FragPtr& f) { deleted.push_back(f); });
    const int64_t start = NowSeconds();
    score.AddFrag(Frag(kMe, 2));  // 12 s: the local user's kill
    score.AddFrag(Frag(3, 2));    // 10 s
    EXPECT_EQ(score.Frags()[0]->TimeToDelete(), start + 12);
    EXPECT_EQ(score.Frags()[1]->TimeToDelete(), start + 10);
    // No Update() runs in this half: reading Frags() is what drops the expired entries and raises
    // OnDeleteFrag.
    clock.Advance(9.9);
    EXPECT_EQ(score.Frags().size(), 2u);
    clock.Advance(0.1);
    ASSERT_EQ(score.Frags().size(), 1u);
    EXPECT_TRUE(score.Frags()[0]->IsKillerALocalPlayer());
    clock.Advance(1.99);
    EXPECT_EQ(score.Frags().size(), 1u);
    clock.Advance(0.01);
    EXPECT_TRUE(score.Frags().empty());
    EXPECT_EQ(deleted.size(), 2u);

    // Without reads, the frame tick clears within its 2 s.
    score.AddFrag(Frag(3, 2));
    clock.Advance(13);
    // Thirty steps of 0.1 s give the tick 3 s, more than the 2 s it may take. The loop must not
    // read Frags(), which would clear the entry itself.
    for (int i = 0; i < 30 && deleted.size() < 3; ++i) {
        clock.Advance(0.1);
        score.Update();
    }
    EXPECT_EQ(deleted.size(), 3u);
}

TEST_F(GameScoreTest, FeedMakesRoomOnlyFromFourEntries) {
    struct Case {
        int entriesBefore;
        bool assisted;
        size_t after;
        int deletedCount;
    };
    // Room is made only if four entries are there before the add, and then one goes for each line
    // that comes in. Three entries and an assisted kill therefore reach five with nothing removed.
    for (const Case& c :
         {Case{4, false, 4, 1}, Case{3, true, 5, 0}, Case{4, true, 4, 2}, Case{2, true, 4, 0}}) {
        GameScore score(Mode::DEATHMATCH);
        int deleted = 0;
        std::vector<FragPtr> lastAdded;
        auto d = score.OnDeleteFrag.Subscribe([&](const FragPtr&) { ++deleted; });
        auto a = score.OnAddFrag.Subscribe([&](const std::vector<FragPtr>& f) { lastAdded = f; });
        for (int i = 0; i < c.entriesBefore; ++i) {
            score.AddFrag(Frag(10 + i, 20 + i));
            clock.Advance(1);  // each later entry expires later
        }
        const FragPtr first = score.Frags()[0];
        FragPtr frag = Frag(3, 4);
        if (c.assisted)
            frag->SetAssistant(5, "helper", "", 1);
        // An assisted kill is split into two entries, the kill without its assistant and then the
        // assist line, and both reach OnAddFrag together.
        score.AddFrag(frag);
        EXPECT_EQ(score.Frags().size(), c.after) << c.entriesBefore << c.assisted;
        EXPECT_EQ(deleted, c.deletedCount);
        if (c.deletedCount > 0) {
            EXPECT_NE(score.Frags()[0], first) << "the entry that expires first goes";
        }
        ASSERT_EQ(lastAdded.size(), c.assisted ? 2u : 1u);
        if (c.assisted) {
            EXPECT_EQ(lastAdded[0]->FType(), FragKill::FragType::None);
            EXPECT_EQ(lastAdded[0]->AssistantID(), -1);
            EXPECT_EQ(lastAdded[1]->FType(), FragKill::FragType::Assist);
            EXPECT_EQ(lastAdded[1]->AssistantID(), 5);
            EXPECT_EQ(lastAdded[0]->TimeToDelete(), lastAdded[1]->TimeToDelete())
                << "the killer's own line keeps its own expiry";
        }
    }
}

TEST_F(GameScoreTest, AssistedSuicideWeaponlessFragAndTheContractsFeed) {
    GameScore score(Mode::DEATHMATCH);
    std::vector<Quests::QuestFrag> quest;
    auto sub = Quests::QuestBattleFeed::Instance()->OnAddFrag.Subscribe(
        [&](const std::vector<Quests::QuestFrag>& f) { quest = f; });
    FragPtr suicide = Frag(3, 3);
    suicide->SetAssistant(5, "helper", "CL", 1);
    EXPECT_EQ(suicide->AssistantShowedName(), "[CL] helper");
    score.AddFrag(suicide);
    // In a suicide the assistant is dropped, so one entry is added instead of two.
    ASSERT_EQ(score.Frags().size(), 1u);
    EXPECT_EQ(score.Frags()[0]->FType(), FragKill::FragType::None);
    ASSERT_EQ(quest.size(), 1u);
    EXPECT_TRUE(quest[0].IsSuicide);
    EXPECT_EQ(quest[0].WeaponType, static_cast<uint8_t>(WeaponType::MACHINE_GUN));

    FragPtr plain = Frag(3, 4);
    // An assistant id of -1 means nobody, so the frag does not become an assist.
    plain->SetAssistant(-1, "nobody", "", 1);
    EXPECT_EQ(plain->FType(), FragKill::FragType::None);
    EXPECT_FALSE(plain->HasWeapon()) << "weapon id -1";
    EXPECT_EQ(plain->WeaponSystemName(), "mg");
    FragKill clan(1, "a", "TAG", 1, 2, "b", "", 2, 7, WeaponType::HAND_GUN, "pistol",
                  PlayerHitZone::CABIN, 1, 1, FragKill::FragType::None, 1);
    EXPECT_EQ(clan.KillerShowedName(), "[TAG] a");
    EXPECT_EQ(clan.KilledShowedName(), "b");
    EXPECT_TRUE(clan.HasWeapon());
}

}  // namespace
