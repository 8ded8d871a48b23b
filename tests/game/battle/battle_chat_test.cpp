/*
 * Feeds battle events and direct calls to the chat, the info feed, the kick vote and the taunt
 * cooldown, with no server behind them. The fixture builds a roster of three players from a game
 * state table and then passes events to it; the roster hands chat lines, info codes and vote
 * events on to the models that keep them. Chat lines sit behind static calls, so tests clear them
 * before counting. Time moves when a test advances the manual clock, by whole frames or by bare
 * milliseconds, while the taunt gets its times as arguments.
 */
#include "game/battle/battle_chat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "game/battle/kick_manager.h"
#include "game/battle/player_manager.h"
#include "game/foundation/pool_wrapper.h"
#include "game/profile/local_user.h"
#include "tests/support/data_folder.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/room_samples.h"

namespace {

namespace rt = engine::realtime;
using test::rooms::K;
using Type = BattleChat::MessageType;

// An actor's data with the name under key 242 and the user id under 241. The same shape serves for
// our own actor and for the others in the game state.
rt::Table ActorData(int32_t userId, const std::string& name) {
    return rt::Table{
        {K(242), name}, {K(241), userId}, {K(96), rt::Table{{K(76), int32_t{7}}, {K(36), false}}}};
}

// A battle roster with me (501, actor 1) and "two" (502, actor 2) and
// "three" (503, actor 3), and the vote-kick model on its object.
class BattleTalkTest : public ::testing::Test {
protected:
    // What the roster draws on is set up first: the word list for masking, the pool, the character
    // templates and the local user id, which matches the first actor below.
    void SetUp() override {
        data.Write("Languages/antimat.txt", "darn\n");
        PoolWrapper::Instance()->Init();
        KXPlayerManager::RegisterCharacterTemplates();
        LocalUser::SetUserID(501);
        engine::GameObject* object = engine::GameObject::Create("PlayerManager");
        roster = object->AddComponent<PlayerManager>();
        kick = object->AddComponent<KickManager>();
        rt::Table settings = test::rooms::ByteSettings();
        settings.Set(K(8), uint8_t{2});
        settings.Set(K(10), int16_t{12});
        roster->Init(rt::Table{{K(100), std::move(settings)}});
        // Key 97 is our own actor number, 98 our data, and 99 the others keyed by their actor
        // numbers.
        roster->SetGameState(rt::Table{{K(97), int32_t{1}},
                                       {K(98), ActorData(501, "me")},
                                       {K(99), rt::Table{{int32_t{2}, ActorData(502, "two")},
                                                         {int32_t{3}, ActorData(503, "three")}}},
                                       {K(77), false},
                                       {K(95), int64_t{1000}}});
        // Spawning puts each player in the score.
        for (int32_t actor : {1, 2, 3})
            Event(ZarvoEventCode::SpawnRequest, actor,
                  rt::Table{{K(237), rt::Table{{K(1), 0.0f},
                                               {K(2), 0.0f},
                                               {K(3), 0.0f},
                                               {K(4), 0.0f},
                                               {K(5), 0.0f},
                                               {K(7), 0.0f}}},
                            {K(239), int16_t{1}},
                            {K(100), int32_t{100}},
                            {K(99), int32_t{20}}});
        // A fatal failure in SetUp keeps the test body from running on a half-built roster.
        ASSERT_NE(roster->GameScore()->GetScore(503), nullptr);
    }
    // Steps of 0.1 s, rounded by the added 0.5 so that a product just under a whole number loses
    // no frame: 4.9 s gives 49 frames.
    void Seconds(double s) { runtime.RunFrames(static_cast<int>(s * 10 + 0.5), 0.1); }
    // Moves the clock without running a frame, so a change seen after it was worked out when the
    // state was read.
    void Ms(int64_t ms) { clock.AdvanceNanos(ms * 1'000'000); }
    std::vector<std::string> Texts() {
        std::vector<std::string> out;
        for (const auto& m : BattleChat::Messages())
            out.push_back(m.message);
        return out;
    }
    // Delivers an event as if it had arrived; actor 0 is the server, 1 to 3 are the players from
    // SetUp.
    void Event(ZarvoEventCode code, int32_t actor, const rt::Table& t) {
        roster->OnBattleEvent(code, actor, t);
    }

    test::FreshEngine fresh;
    test::DataFolder data;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    KXPlayerManager* roster = nullptr;
    KickManager* kick = nullptr;
};

TEST_F(BattleTalkTest, ReceivedChatLinesAreReadByTheirKeys) {
    // With added false, the fields after it are not compared.
    struct Case {
        const char* what;
        rt::Table table;
        int32_t actor;
        bool added;
        std::string user, text;
        Type type;
        int16_t team;
    };
    // Key 77 is the text, 85 the user, 80 the line's type as a byte, 84 the team and 100 the value
    // for {0}. Types seen here are 246 for SYSTEM, 249 for TEAM and 251 for ACHIEVEMENT. The key's
    // own type counts too: integer 0 and byte 80 both carry 251 with different effects. The mask
    // for "darn" takes the following space along, hence "oh ***it". In a SYSTEM line just the
    // literal {0} is replaced, so {{0}} turns into {x}.
    const std::vector<Case> cases = {
        {"plain", rt::Table{{K(77), "hello"}, {K(85), "two"}}, 2, true, "two", "hello",
         Type::PUBLIC, 0},
        {"integer key 0 = 251 drops",
         rt::Table{{int32_t{0}, int32_t{251}}, {K(77), "x"}, {K(85), "two"}}, 2, false, "", "",
         Type::PUBLIC, 0},
        {"integer key 0 = 250 stays",
         rt::Table{{int32_t{0}, int32_t{250}}, {K(77), "x"}, {K(85), "two"}}, 2, true, "two", "x",
         Type::PUBLIC, 0},
        {"byte key 80 = 251 is an achievement",
         rt::Table{{K(77), "won"}, {K(85), "two"}, {K(80), uint8_t{251}}}, 2, true, "two", "won",
         Type::ACHIEVEMENT, 0},
        {"team line",
         rt::Table{{K(77), "go"}, {K(85), "two"}, {K(80), uint8_t{249}}, {K(84), int16_t{2}}}, 2,
         true, "two", "go", Type::TEAM, 2},
        {"other players' words are masked, names not",
         rt::Table{{K(77), "oh darn it"}, {K(85), "darnell"}}, 2, true, "darnell", "oh ***it",
         Type::PUBLIC, 0},
        {"texts of any value", rt::Table{{K(77), int32_t{42}}, {K(85), uint8_t{7}}}, 2, true, "7",
         "42", Type::PUBLIC, 0},
        {"server SYSTEM line fills its key",
         rt::Table{
             {K(77), "Round {0} begins"}, {K(85), ""}, {K(80), uint8_t{246}}, {K(100), int32_t{3}}},
         0, true, "", "LM-Round 3 begins", Type::SYSTEM, 0},
        {"a SYSTEM key is no format",
         rt::Table{
             {K(77), "{1} {0:D9} {{0}} {0}"}, {K(85), ""}, {K(80), uint8_t{246}}, {K(100), "x"}},
         0, true, "", "LM-{1} {0:D9} {x} x", Type::SYSTEM, 0},
        {"a player's SYSTEM line stays the player's",
         rt::Table{
             {K(77), "Round {0}"}, {K(85), "two"}, {K(80), uint8_t{246}}, {K(100), int32_t{3}}},
         2, true, "two", "Round {0}", Type::PUBLIC, 0},
        {"no text: lost", rt::Table{{K(85), "two"}}, 2, false, "", "", Type::PUBLIC, 0},
        {"bad team type: lost", rt::Table{{K(77), "a"}, {K(85), "two"}, {K(84), "red"}}, 2, false,
         "", "", Type::PUBLIC, 0},
    };
    for (const Case& c : cases) {
        BattleChat::RemoveAll();
        engine::LogCapture log;
        Event(ZarvoEventCode::Chat, c.actor, c.table);
        const auto lines = BattleChat::Messages();
        ASSERT_EQ(lines.size(), c.added ? 1u : 0u) << c.what;
        if (!c.added)
            continue;
        EXPECT_EQ(lines[0].user, c.user) << c.what;
        EXPECT_EQ(lines[0].message, c.text) << c.what;
        EXPECT_EQ(lines[0].type, c.type) << c.what;
        EXPECT_EQ(lines[0].team, c.team) << c.what;
    }
}

TEST_F(BattleTalkTest, LinesLiveTenSecondsAndTheListsAreCapped) {
    BattleChat::RemoveAll();
    BattleChat::NewLocalMessage("a", "old1");
    BattleChat::NewLocalMessage("a", "old2");
    Seconds(5);
    BattleChat::NewLocalMessage("a", "fresh");
    // The first two lines are now 9.9 s old and stay; at 10.1 s they go, while "fresh" is only 5.1
    // s old.
    Seconds(4.9);
    BattleChat::ClearOld();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"old1", "old2", "fresh"}));
    Seconds(0.2);
    BattleChat::ClearOld();
    EXPECT_EQ(Texts(), std::vector<std::string>{"fresh"});

    // Appending prunes too, and holds the list to its cap, newest kept.
    Seconds(10);
    for (size_t i = 0; i < BattleChat::kMaxMessages + 5; ++i)
        BattleChat::NewLocalMessage("a", std::to_string(i));
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), BattleChat::kMaxMessages);
    EXPECT_EQ(texts.front(), "5");
    EXPECT_EQ(texts.back(), std::to_string(BattleChat::kMaxMessages + 4));

    // Two info lines 10 s old and a fresh one.
    BattleInfo* info = BattleInfo::Instance();
    // Key 1 is the code, 2 and 3 are user ids: code 3 says 502 took revenge on 503, and code 2
    // below says 503 dominates 501.
    const rt::Table revenge{
        {int32_t{1}, int32_t{3}}, {int32_t{2}, int32_t{502}}, {int32_t{3}, int32_t{503}}};
    Event(ZarvoEventCode::BattleMessage, 0, revenge);
    Event(ZarvoEventCode::BattleMessage, 0, revenge);
    Seconds(5);
    Event(ZarvoEventCode::BattleMessage, 0,
          rt::Table{
              {int32_t{1}, int32_t{2}}, {int32_t{2}, int32_t{503}}, {int32_t{3}, int32_t{501}}});
    Seconds(5.1);
    // Reading the list prunes nothing: two lines are 10.1 s old and still there until ClearOld.
    ASSERT_EQ(info->Messages().size(), 3u);
    BattleInfo::ClearOld();
    ASSERT_EQ(info->Messages().size(), 1u);
    EXPECT_EQ(info->Messages()[0].text, "LM-three has dominate on me");
    for (size_t i = 0; i < BattleInfo::kMaxMessages + 3; ++i)
        info->AddMessage(revenge);
    EXPECT_EQ(info->Messages().size(), BattleInfo::kMaxMessages);
    EXPECT_EQ(info->Messages().back().text, "LM-two took revenge on three");
}

TEST_F(BattleTalkTest, InfoCodesAndLocalLines) {
    BattleInfo* info = BattleInfo::Instance();
    engine::LogCapture log;
    // A new level adds no line; an unknown user or code adds none either.
    info->AddMessage(
        rt::Table{{int32_t{1}, int32_t{1}}, {int32_t{2}, int32_t{501}}, {int32_t{3}, int32_t{9}}});
    info->AddMessage(rt::Table{
        {int32_t{1}, int32_t{3}}, {int32_t{2}, int32_t{999}}, {int32_t{3}, int32_t{502}}});
    info->AddMessage(rt::Table{
        {int32_t{1}, int32_t{7}}, {int32_t{2}, int32_t{502}}, {int32_t{3}, int32_t{503}}});
    info->AddMessage(rt::Table{{K(1), int32_t{3}}});
    EXPECT_TRUE(info->Messages().empty());
    EXPECT_TRUE(log.Contains("Congatulate you have new level 9"));
    EXPECT_TRUE(log.Contains("BattleInfo::AddMessage exception: "));

    BattleChat::RemoveAll();
    // A remote player leaving leaves a line; the local player does not.
    roster->DestroyEnemy(2);
    BattleChat::AchievementMessage("me", "First blood");
    const auto lines = BattleChat::Messages();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].user, "two");
    EXPECT_EQ(lines[0].message, "LM-Player two has fled out the battle");
    EXPECT_EQ(lines[0].type, Type::LEAVE);
    EXPECT_EQ(lines[1].message, "LM-Player me complete achievement \"First blood\"");
    EXPECT_EQ(lines[1].type, Type::ACHIEVEMENT);
}

TEST_F(BattleTalkTest, WritingALineBuildsItsTableOnlyWhenNotBlank) {
    // Opening the line gives an empty text; closing it takes the text away again, so has_value()
    // tells the two states apart.
    BattleChat::SetIsWrite(true);
    ASSERT_TRUE(BattleChat::NewMessageStr().has_value());
    EXPECT_EQ(*BattleChat::NewMessageStr(), "");
    BattleChat::SetIsTeam(true);
    EXPECT_EQ(BattleChat::NewMessage("hi"), (rt::Table{{K(77), "hi"}, {K(80), uint8_t{249}}}));
    BattleChat::SetNewMessageStr("  \t");
    // Closing a line of blanks resets the flag and the text, so the next table has no type key.
    BattleChat::SetIsWrite(false);
    EXPECT_FALSE(BattleChat::IsWrite());
    EXPECT_FALSE(BattleChat::IsTeam());
    EXPECT_FALSE(BattleChat::NewMessageStr().has_value());
    EXPECT_EQ(BattleChat::NewMessage("hi"), (rt::Table{{K(77), "hi"}}));
}

// The counts of a vote: key 1 is the target's user id, 6 the yes and 7 the no votes. Starts and
// results add keys to it and share its event code, so the table's contents tell the three apart.
rt::Table VoteEvent(int32_t user, int32_t yes, int32_t no) {
    return rt::Table{{K(1), user}, {K(6), yes}, {K(7), no}};
}

// Adds the reason, the target's name and the starter's name. One yes is there from the start.
rt::Table StartEvent(int32_t user, uint8_t reason) {
    rt::Table t = VoteEvent(user, 1, 0);
    t.Set(K(9), reason);
    t.Set(K(10), "two");
    t.Set(K(11), "three");
    return t;
}

rt::Table ResultEvent(int32_t user, bool passed) {
    rt::Table t = VoteEvent(user, 2, 1);
    t.Set(K(2), passed);
    return t;
}

TEST_F(BattleTalkTest, TheVoteFollowsTheServersEventsAndItsTimers) {
    ASSERT_EQ(KickManager::Instance(), kick);
    EXPECT_TRUE(kick->CanStartVote());
    EXPECT_FALSE(kick->IsVoting());
    EXPECT_EQ(kick->State(), KickVoteState::None);
    // Nobody to vote on, and a start only for a roster player.
    EXPECT_FALSE(kick->Vote(true));
    EXPECT_FALSE(kick->InitVote(999, 1));
    // True means the request went out. The state waits for the server's start event.
    EXPECT_TRUE(kick->InitVote(502, 1));
    EXPECT_EQ(kick->State(), KickVoteState::None);

    Event(ZarvoEventCode::Kick, 0, StartEvent(502, 2));
    EXPECT_EQ(kick->State(), KickVoteState::Progress);
    EXPECT_EQ(kick->KickedAuthID(), 502);
    EXPECT_EQ(kick->KickedName(), "two");
    EXPECT_EQ(kick->KickStarterName(), "three");
    EXPECT_EQ(kick->VoteReason(), KickReason::Threats);
    EXPECT_TRUE(kick->CanVote());
    EXPECT_FALSE(kick->CanStartVote());
    EXPECT_EQ(kick->TimeLeft(), 30000);
    EXPECT_TRUE(kick->Vote(true));
    EXPECT_TRUE(kick->Vote(false));  // the server decides which counts

    // Counts of another target change nothing.
    Ms(10000);
    EXPECT_EQ(kick->TimeLeft(), 20000);
    Event(ZarvoEventCode::Kick, 0, VoteEvent(503, 5, 5));
    Event(ZarvoEventCode::Kick, 0, ResultEvent(503, true));
    EXPECT_EQ(kick->VoteYes(), 1);
    EXPECT_EQ(kick->State(), KickVoteState::Progress);
    Event(ZarvoEventCode::Kick, 0, VoteEvent(502, 1, 2));
    EXPECT_EQ(kick->VoteNo(), 2);
    // 35 s have passed since the start, more than the 30 s of a vote; the time left stops at 0
    // instead of going below.
    Ms(25000);
    EXPECT_EQ(kick->TimeLeft(), 0);

    Event(ZarvoEventCode::Kick, 0, ResultEvent(502, true));
    EXPECT_EQ(kick->State(), KickVoteState::Result);
    EXPECT_TRUE(kick->VoteResult());
    EXPECT_FALSE(kick->CanVote());
    EXPECT_FALSE(kick->Vote(true));
    EXPECT_EQ(kick->TimeLeft(), 0);
    // The result is held for a while, still there after 4 s and gone after 6 s.
    Ms(4000);
    EXPECT_EQ(kick->State(), KickVoteState::Result);
    Ms(2000);
    EXPECT_EQ(kick->State(), KickVoteState::None);
    EXPECT_FALSE(kick->IsVoting());
    EXPECT_FALSE(kick->VoteResult());
    EXPECT_EQ(kick->VoteYes(), 0);
    EXPECT_EQ(kick->KickedName(), "two");  // names and reason stay

    // The next start: more than 240 s after the start the result implies,
    // 30 s before the result.
    EXPECT_FALSE(kick->CanStartVote());
    // The result puts the start 30 s back and 6 s have passed since, so 36 s of the 240 are spent.
    // This adds up to exactly 240 s, which is not yet enough; one millisecond more is.
    Ms(240000 - 36000);
    EXPECT_FALSE(kick->CanStartVote());
    EXPECT_FALSE(kick->InitVote(502, 1));
    Ms(1);
    EXPECT_TRUE(kick->CanStartVote());
    EXPECT_TRUE(kick->InitVote(502, 1));
}

TEST_F(BattleTalkTest, ANewStartWhileAResultIsHeldKeepsItAndARoundResets) {
    // A vote on user -1, "no target", is nobody's.
    Event(ZarvoEventCode::Kick, 0, StartEvent(-1, 1));
    Event(ZarvoEventCode::Kick, 0, VoteEvent(-1, 1, 0));
    EXPECT_EQ(kick->State(), KickVoteState::None);
    EXPECT_TRUE(kick->CanStartVote());
    Event(ZarvoEventCode::Kick, 0, StartEvent(502, 1));
    Event(ZarvoEventCode::Kick, 0, ResultEvent(502, false));
    Event(ZarvoEventCode::Kick, 0, StartEvent(503, 3));
    // The new start takes over target and state at once, but voting is still closed because the
    // result on 502 is being held.
    EXPECT_EQ(kick->KickedAuthID(), 503);
    EXPECT_EQ(kick->State(), KickVoteState::Progress);
    EXPECT_FALSE(kick->CanVote());
    EXPECT_FALSE(kick->VoteResult());
    // A new round also clears the reason, which the end of a held result leaves in place.
    Event(ZarvoEventCode::NewGame, 0, rt::Table{{K(95), int64_t{5000}}});
    EXPECT_EQ(kick->State(), KickVoteState::None);
    EXPECT_FALSE(kick->IsVoting());
    EXPECT_EQ(kick->VoteReason(), KickReason::Other);

    EXPECT_EQ(KickManagerHelper::ToString(KickReason::Threats), "LM-For rude behavior / threats");
    EXPECT_EQ(KickManagerHelper::ToString(KickReason::None), "");
    EXPECT_EQ(KickManagerHelper::ToString(KickManagerHelper::FromByte(9)), "");
}

TEST_F(BattleTalkTest, ATauntIsReadyAtOnceAndCoolsDownForItsDuration) {
    // Key 96 is the cooldown in milliseconds: 10000, so 5000 is half.
    const rt::Table table{
        {K(99), int16_t{4}}, {K(97), int16_t{10}}, {K(98), uint8_t{1}}, {K(96), int32_t{10000}}};
    // Network times from the first moments of a server on.
    for (const int64_t T : {int64_t{0}, int64_t{3000}, int64_t{86'400'000}}) {
        // Network time can be as low as 0, so a taunt not yet used has to be told apart from one
        // started at 0.
        BattleTaunt taunt = BattleTaunt::FromHashtable(table);
        EXPECT_EQ(taunt.GetTauntProgress(T), 1.0f) << T;
        ASSERT_TRUE(taunt.StartTaunt(T)) << T;
        EXPECT_EQ(taunt.GetTauntProgress(T), 0.0f) << T;
        EXPECT_FLOAT_EQ(taunt.GetTauntProgress(T + 5000), 0.5f) << T;
        EXPECT_EQ(taunt.GetTauntProgress(T + 10001), 1.0f) << T;
        EXPECT_FALSE(taunt.StartTaunt(T + 9999)) << T;
        // The duration is over at exactly 10000 ms. This start begins a new cooldown, which is why
        // the try 1 ms later fails.
        EXPECT_TRUE(taunt.StartTaunt(T + 10000)) << T;
        EXPECT_FALSE(taunt.StartTaunt(T + 10001)) << T;
    }
}

}  // namespace
