/*
 * Runs the battle server with several recording clients and checks what each of them hears. The
 * fixtures put clients in a lobby or two players in a room; a test then raises numbered events,
 * steps the clock until the answer is there and reads typed entries out of the recorded tables.
 * Waits compare the number of events heard so far, so an extra or missing event earlier in a test
 * upsets the later ones. Some checks also look straight into the server's room list, its refusals
 * and the store.
 */
#include "backend/battle/battle_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "backend/battle/battle_room.h"
#include "backend/local/local_backend.h"
#include "engine/realtime/loopback.h"
#include "tests/backend/battle/battle_wire.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/recording_client.h"

namespace {

using namespace test::battle_wire;

TEST_F(BattleServerTest, LobbyIsAnsweredWithoutRoomPropertiesThenRoomListAndActorCount) {
    auto& c = InLobby(7);
    const auto* lobby = c.LastAnswer(255);
    ASSERT_NE(lobby, nullptr);
    EXPECT_EQ(lobby->returnCode, 0);
    // Key 248 carries a room's settings when a room is entered; a lobby has none, so the key must
    // be absent and not merely empty.
    EXPECT_FALSE(lobby->parameters.Contains(uint8_t{248}));
    ASSERT_NE(c.LastData(252), nullptr);
    EXPECT_TRUE(c.LastData(252)->Empty());

    // The event is sent with no data and comes back under the same code with the figures filled
    // in.
    c.Raise(83, std::nullopt);
    ASSERT_TRUE(RunUntil([&] { return c.Count(83) == 1; }));
    const Table* count = c.LastData(83);
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(*count->GetIf<int32_t>(uint8_t{75}), 1);  // the probe itself
    EXPECT_GT(*count->GetIf<int32_t>(uint8_t{28}), 1);
    EXPECT_NE(count->GetIf<int32_t>(uint8_t{53}), nullptr);
    EXPECT_NE(count->GetIf<int32_t>(uint8_t{81}), nullptr);
    EXPECT_NE(count->GetIf<uint8_t>(uint8_t{26}), nullptr);
    EXPECT_NE(count->GetIf<int16_t>(uint8_t{27}), nullptr);
}

TEST_F(BattleServerTest, CreateAndJoinAnswerWithActorSettingsAndActorsAndTheLobbySeesTheRoom) {
    // The watcher is in the lobby before the room exists and hears of it as a change, event 251.
    // Client b arrives later and finds the same room in the full list, event 252.
    auto& watcher = InLobby(9);
    auto& a = InLobby(7);
    const auto* created = Enter(a, "Red Fox Den", CreateTable("Red Fox Den", 8));
    ASSERT_NE(created, nullptr);
    ASSERT_EQ(created->returnCode, 0) << created->debugMessage;
    EXPECT_EQ(*created->parameters.GetIf<int32_t>(uint8_t{254}), 1);
    const Table* settings = created->parameters.GetIf<Table>(uint8_t{248});
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(*settings->GetIf<int16_t>(uint8_t{3}), 5);
    EXPECT_EQ(*settings->GetIf<int16_t>(uint8_t{4}), 30);
    EXPECT_EQ(*settings->GetIf<bool>(uint8_t{5}), false);
    EXPECT_NE(settings->GetIf<int16_t>(uint8_t{6}), nullptr);
    EXPECT_GE(*settings->GetIf<int16_t>(uint8_t{7}), 1);
    EXPECT_EQ(*settings->GetIf<uint8_t>(uint8_t{8}), 1);
    EXPECT_EQ(*settings->GetIf<std::string>(uint8_t{9}), "Harbour");
    EXPECT_EQ(*settings->GetIf<int16_t>(uint8_t{10}), 8);
    EXPECT_EQ(*settings->GetIf<std::string>(uint8_t{1}), "Red Fox Den");
    const Table* game = settings->GetIf<Table>(uint8_t{50});
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(*game->GetIf<int32_t>(uint8_t{53}), 100);
    for (uint8_t k : {51, 52, 56, 57, 58, 59, 60})
        EXPECT_NE(game->GetIf<bool>(k), nullptr) << int(k);
    EXPECT_NE(game->GetIf<Table>(uint8_t{65}), nullptr);
    const Table* actors = created->parameters.GetIf<Table>(uint8_t{249});
    ASSERT_NE(actors, nullptr);
    ASSERT_TRUE(actors->Contains(int32_t{1}));
    // Key 240 holds a player's session key, so it may not appear in what a client can read about
    // an actor.
    EXPECT_FALSE(actors->GetIf<Table>(int32_t{1})->Contains(uint8_t{240}));

    ASSERT_TRUE(RunUntil([&] { return watcher.Count(251) == 1; }));
    const StringArray* row = watcher.LastData(251)->GetIf<StringArray>("Red Fox Den");
    ASSERT_NE(row, nullptr);
    // In order: map, lowest and highest level, mode, minutes, frag limit, players, capacity, then
    // two flags as words. Index 6 is the player count, which the last wait of this test follows
    // back down to 1.
    EXPECT_EQ(*row,
              (StringArray{"Harbour", "0", "999", "1", "5", "30", "1", "8", "False", "False"}));

    auto& b = InLobby(8);
    ASSERT_NE(b.LastData(252)->GetIf<StringArray>("Red Fox Den"), nullptr);
    const auto* joined = Enter(b, "Red Fox Den", JoinTable("Red Fox Den"));
    ASSERT_EQ(joined->returnCode, 0);
    EXPECT_EQ(*joined->parameters.GetIf<int32_t>(uint8_t{254}), 2);
    EXPECT_EQ(joined->parameters.GetIf<Table>(uint8_t{249})->Size(), 2u);
    ASSERT_TRUE(RunUntil([&] { return a.Count(255) == 2; }));
    EXPECT_EQ(ActorOf(*a.Last(255)), 2);

    // Leaving tells the room and the lobby.
    b.Op(254, Table{{uint8_t{255}, "Red Fox Den"}});
    ASSERT_TRUE(RunUntil([&] { return a.Count(254) == 1; }));
    EXPECT_EQ(ActorOf(*a.Last(254)), 2);
    EXPECT_TRUE(RunUntil([&] {
        const StringArray* r = watcher.LastData(251)->GetIf<StringArray>("Red Fox Den");
        return r && (*r)[6] == "1";
    }));
    for (auto& c : clients)
        EXPECT_TRUE(c->leaks.empty()) << c->leaks.front();
}

TEST_F(BattleServerTest, RoomsRefuseWithTheProtocolsCodes) {
    auto& a = InLobby(7);
    ASSERT_EQ(Enter(a, "Tiny Room", CreateTable("Tiny Room", 2))->returnCode, 0);
    auto& b = InLobby(8);
    ASSERT_EQ(Enter(b, "Tiny Room", JoinTable("Tiny Room"))->returnCode, 0);
    auto& c = InLobby(9);
    EXPECT_EQ(Enter(c, "Tiny Room", JoinTable("Tiny Room"))->returnCode, -11);  // full

    // Another server has its own rooms: the same name is free there.
    auto& d = InLobby(9, 1);
    EXPECT_EQ(Enter(d, "Secret Den", CreateTable("Secret Den", 8, "pw"))->returnCode, 0);

    struct Case {
        const char* name;
        Table properties;
        int16_t code;
    };
    // -12 is about the password, -13 about a map or mode that cannot be played here, and -1 covers
    // an unknown room and figures of the wrong type or out of range.
    const Case cases[] = {
        {"no password for a password room", JoinTable("Secret Den"), -12},
        {"a wrong password", JoinTable("Secret Den", std::string("nope")), -12},
        {"a room that does not exist", JoinTable("No Such Room"), -1},
        {"a map the server does not have", CreateTable("Lost Den", 8, {}, 1, 5, "Atlantis"), -13},
        {"a mode the map does not offer", CreateTable("Zed Den", 8, {}, 64), -13},
        {"a figure of the wrong type",
         [] {
             Table t = CreateTable("Bad Den");
             t.Set(uint8_t{3}, int32_t{5});
             return t;
         }(),
         -1},
        {"a capacity beyond the server's limit", CreateTable("Big Den", 500), -1},
    };
    auto& e = InLobby(8, 1);
    for (const Case& k : cases) {
        // The name handed to Enter is "x" each time, yet Secret Den is found and asks for its
        // password: the name in the properties is the one that counts.
        const auto* answer = Enter(e, "x", k.properties);
        ASSERT_NE(answer, nullptr) << k.name;
        EXPECT_EQ(answer->returnCode, k.code) << k.name;
    }
    // The earlier tries at this room stay below the three wrong ones that start a wait, so the
    // right password works at once.
    EXPECT_EQ(Enter(e, "Secret Den", JoinTable("Secret Den", std::string("pw")))->returnCode, 0);
}

// A password guessed try after try: after a few wrong ones each further try
// of the account waits twice as long as the last; other accounts are free.
TEST_F(BattleServerTest, GuessedRoomPasswordsWaitLongerAfterEachWrongTry) {
    auto& a = InLobby(7);
    ASSERT_EQ(Enter(a, "Vault", CreateTable("Vault", 8, "123"))->returnCode, 0);
    auto& b = InLobby(8);
    for (const char* guess : {"000", "001", "002"})
        EXPECT_EQ(Enter(b, "Vault", JoinTable("Vault", std::string(guess)))->returnCode, -12)
            << guess;
    // The right one is refused too while the account waits.
    EXPECT_EQ(Enter(b, "Vault", JoinTable("Vault", std::string("123")))->returnCode, -12);
    auto& c = InLobby(9);
    EXPECT_EQ(Enter(c, "Vault", JoinTable("Vault", std::string("123")))->returnCode, 0);
    // The third wrong try starts a wait of about one second, and 1.1 is past it. So 003 is really
    // judged, and being wrong it starts a wait twice as long: the right password fails after
    // another 1.1 seconds and works after 2.1.
    RunFor(1.1);
    EXPECT_EQ(Enter(b, "Vault", JoinTable("Vault", std::string("003")))->returnCode, -12);
    RunFor(1.1);
    EXPECT_EQ(Enter(b, "Vault", JoinTable("Vault", std::string("123")))->returnCode, -12);
    // A try made during a wait does not lengthen it: had the one just refused started the two
    // seconds anew, another 1.0 would not be enough.
    RunFor(1.0);
    EXPECT_EQ(Enter(b, "Vault", JoinTable("Vault", std::string("123")))->returnCode, 0);
}

TEST_F(BattleServerTest, ARoomsLevelRangeHoldsOnJoin) {
    auto& a = InLobby(7);
    Table ranged = CreateTable("Veterans", 8);
    ranged.Set(uint8_t{6}, int16_t{10});
    ranged.Set(uint8_t{7}, int16_t{20});
    ASSERT_EQ(Enter(a, "Veterans", ranged)->returnCode, 0);
    auto& b = InLobby(8);
    EXPECT_EQ(Enter(b, "Veterans", JoinTable("Veterans"))->returnCode, -1);  // level 1
    backend::ProfileRecord profile = local.Api().State().Profile(9);
    profile.level = 12;
    local.Api().State().SetProfile(9, profile);
    auto& c = InLobby(9);
    EXPECT_EQ(Enter(c, "Veterans", JoinTable("Veterans"))->returnCode, 0);
}

class SeedRoundTest : public BattleServerTest {
protected:
    void SetUp() override {
        // Set before the base SetUp, so the value is there while the fixture is being built. With
        // -1 the round length of the seed data holds.
        roundMinutes = -1;
        BattleServerTest::SetUp();
    }
};

TEST_F(SeedRoundTest, ARoomLongerThanTheSeedsRoundIsShortened) {
    // The checkout's seed data: one-minute rounds.
    auto& c = InLobby(7);
    ASSERT_EQ(Enter(c, "Long Haul", CreateTable("Long Haul", 8, {}, 1, 5))->returnCode, 0);
    const auto rooms = local.Battles().Rooms();
    ASSERT_EQ(rooms.size(), 1u);
    EXPECT_EQ(rooms[0].settings.timeLimit, 1);
    // Time over comes after that minute, not the five asked for.
    EXPECT_TRUE(RunUntil([&] { return local.Battles().Rooms().front().paused; }, 70000));
}

TEST_F(BattleRoomTest, TwoPlayersSeeEachOthersSnapshotSpawnTransformShotKillAndScore) {
    const Table* snapshot = b->LastData(84);
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(*snapshot->GetIf<int32_t>(uint8_t{97}), 2);
    const Table* own = snapshot->GetIf<Table>(uint8_t{98});
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(*own->GetIf<std::string>(uint8_t{242}), "Player-8");
    const Table* info = own->GetIf<Table>(uint8_t{96});
    ASSERT_NE(info, nullptr);
    const Table* weapons = info->GetIf<Table>(uint8_t{94});
    ASSERT_NE(weapons, nullptr);
    EXPECT_EQ(weapons->Size(), 3u);
    const Table* rifle = weapons->GetIf<Table>(int32_t{0});
    EXPECT_EQ(*rifle->GetIf<int32_t>(uint8_t{98}), 4);  // a machine gun by default
    EXPECT_GT(*rifle->GetIf<int32_t>(uint8_t{94}), 0);
    EXPECT_TRUE(snapshot->GetIf<Table>(uint8_t{99})->Contains(int32_t{1}));
    EXPECT_EQ(*snapshot->GetIf<bool>(uint8_t{77}), false);
    EXPECT_NE(snapshot->GetIf<int64_t>(uint8_t{95}), nullptr);
    // The first to ask heard of the second when it became ready.
    ASSERT_TRUE(RunUntil([&] { return a->Count(67) == 1; }));
    EXPECT_EQ(ActorOf(*a->Last(67)), 2);

    // Spawns: both hear both, with team, health, energy and a spawn point of the map.
    const Table* spawn = a->LastData(100);
    EXPECT_EQ(*spawn->GetIf<int16_t>(uint8_t{239}), 0);
    EXPECT_EQ(*spawn->GetIf<int32_t>(uint8_t{100}), 100);
    EXPECT_NE(spawn->GetIf<Table>(uint8_t{237})->GetIf<float>(uint8_t{1}), nullptr);

    InTheOpen();
    const Table* moved = b->LastData(99);
    EXPECT_EQ(ActorOf(*b->Last(99)), 1);
    EXPECT_FLOAT_EQ(*moved->GetIf<float>(uint8_t{1}), -10.0f);

    // Shots until the second player falls; the echo carries the damage to both.
    int shots = 0;
    // Damage is rolled, so the number of shots is open; forty is the cap that ends the loop if
    // nobody falls. Each shot waits for its echo and then 0.2 seconds, longer than the slowest
    // machine gun's interval of 160 ms, so none is refused for its rate.
    while (a->Count(95) == 0 && shots < 40) {
        const size_t echoes = b->Count(97);
        a->Raise(97, Value(Shot(4, 2)));
        ++shots;
        ASSERT_TRUE(RunUntil([&] { return b->Count(97) == echoes + 1; }));
        RunFor(0.2);
    }
    ASSERT_EQ(a->Count(95), 1u);
    const Table* echo = b->LastData(97);
    const Table& target = *echo->GetIf<ObjectArray>(uint8_t{86})->front().If<Table>();
    EXPECT_NE(target.GetIf<int16_t>(uint8_t{92}), nullptr);
    EXPECT_NE(target.GetIf<int16_t>(uint8_t{93}), nullptr);
    EXPECT_NE(echo->GetIf<bool>(uint8_t{18}), nullptr);

    // The score table is an event of its own, so both are waited for before either is read.
    ASSERT_TRUE(RunUntil([&] { return b->Count(95) == 1 && b->Count(90) >= 1; }));
    const Table* kill = b->LastData(95);
    // The sender of the kill is the killer, actor 1, while the table names the one who fell, actor
    // 2, and the weapon type.
    EXPECT_EQ(ActorOf(*b->Last(95)), 1);
    EXPECT_EQ(*kill->GetIf<int32_t>(uint8_t{94}), 2);
    EXPECT_EQ(*kill->GetIf<uint8_t>(uint8_t{91}), 4);
    const auto* rewards = kill->GetIf<engine::realtime::ByteArray>(uint8_t{33});
    ASSERT_NE(rewards, nullptr);
    EXPECT_NE(std::find(rewards->begin(), rewards->end(), 0), rewards->end());   // kill
    EXPECT_NE(std::find(rewards->begin(), rewards->end(), 50), rewards->end());  // first blood
    const Table* score = b->LastData(90);
    const Table* row = score->GetIf<Table>(uint8_t{88})->GetIf<Table>(int32_t{1});
    ASSERT_NE(row, nullptr);
    // 69 counts kills and 68 deaths, so the one kill shows as a 1 in the killer's row and a 1 in
    // the other player's.
    EXPECT_EQ(*row->GetIf<int32_t>(uint8_t{69}), 1);
    EXPECT_GT(*row->GetIf<int32_t>(uint8_t{67}), 0);
    EXPECT_EQ(
        *score->GetIf<Table>(uint8_t{88})->GetIf<Table>(int32_t{2})->GetIf<int32_t>(uint8_t{68}),
        1);
    EXPECT_TRUE(score->Contains(uint8_t{87}));

    for (auto& c : clients)
        EXPECT_TRUE(c->leaks.empty()) << c->leaks.front();
}

TEST_F(BattleRoomTest, RefusedShotsChangeNothingAndReachNobody) {
    struct Case {
        const char* name;
        std::function<void()> place;
        Table shot;
    };
    const Case cases[] = {
        {"a weapon not held (a sniper rifle)", [&] { InTheOpen(); }, Shot(10, 2)},
        {"a container between them",
         [&] {
             Place(*a, 0, -10);
             Place(*b, 0, 10);
             Settle();
         },
         Shot(4, 2)},
        {"a target number that is text", [&] { InTheOpen(); },
         [] {
             Table t = Shot(4, 2);
             t.Set(uint8_t{86}, ObjectArray{Value(Table{{uint8_t{94}, "2"}})});
             return t;
         }()},
    };
    // A shot at someone beyond the weapon's reach flies and hurts nobody.
    Place(*a, -140, 20);
    // The two stand 280 apart, far over the 100 a machine gun reaches at most. That shot is still
    // passed on, which sets it apart from a refused one.
    Place(*b, 140, 20);
    Settle();
    const size_t heard = b->Count(97);
    a->Raise(97, Value(Shot(4, 2)));
    ASSERT_TRUE(RunUntil([&] { return b->Count(97) == heard + 1; }));
    for (const Case& k : cases) {
        k.place();
        const size_t refused = local.Battles().Refusals().size();
        // The echoes of both players are added up, so neither the shooter nor the target may hear
        // a refused shot; the 0.2 seconds leave time for a stray one to arrive.
        const size_t echoes = a->Count(97) + b->Count(97);
        a->Raise(97, Value(k.shot));
        ASSERT_TRUE(RunUntil([&] { return local.Battles().Refusals().size() == refused + 1; }))
            << k.name;
        RunFor(0.2);
        EXPECT_EQ(a->Count(97) + b->Count(97), echoes) << k.name;
    }
    // Nobody was hurt.
    a->Raise(84, std::nullopt);
    ASSERT_TRUE(RunUntil([&] { return a->Count(84) == 2; }));
    const Table* rows = a->LastData(84)->GetIf<Table>(uint8_t{88})->GetIf<Table>(uint8_t{88});
    EXPECT_EQ(*rows->GetIf<Table>(int32_t{2})->GetIf<int32_t>(uint8_t{100}), 100);
    // A fire rate beyond the weapon's is refused too: two shots at once.
    InTheOpen();
    // Both shots are raised back to back. One echo is awaited, and after a short further run the
    // count must still be only one higher.
    const size_t echoes = b->Count(97);
    a->Raise(97, Value(Shot(4, 2)));
    a->Raise(97, Value(Shot(4, 2)));
    ASSERT_TRUE(RunUntil([&] { return b->Count(97) == echoes + 1; }));
    RunFor(0.01);
    EXPECT_EQ(b->Count(97), echoes + 1);
}

// Shots are timed on the shooter's clock and reach the server after trips
// of varying length: held fire at the weapon's pace is taken however its
// shots bunch on the way, and fire faster than the pace is refused however
// evenly its shots come.
TEST_F(BattleRoomTest, HeldFireIsJudgedByItsPaceNotByTheGapsItsTripsLeave) {
    InTheOpen();
    // Interval and type come out of the shooter's own snapshot, so the arrival times below follow
    // the weapon figures the server uses.
    const Table* own = a->LastData(84)->GetIf<Table>(uint8_t{98});
    ASSERT_NE(own, nullptr);
    const Table* held =
        own->GetIf<Table>(uint8_t{96})->GetIf<Table>(uint8_t{94})->GetIf<Table>(int32_t{0});
    ASSERT_NE(held, nullptr);
    const uint8_t type = static_cast<uint8_t>(held->At(uint8_t{98}).ToNumber<int32_t>());
    const int64_t interval = held->At(uint8_t{94}).ToNumber<int32_t>();
    ASSERT_EQ(type, 4);
    ASSERT_GT(interval, 20);
    struct Case {
        const char* name;
        std::vector<double> arrivals;  // in intervals from the first shot
        size_t refused;
    };
    // The gaps alone would mislead: in the first case they shrink to 0.6 of an interval and in the
    // second to 0.55, yet nothing is refused. In the third each gap is 0.8, but twelve shots in
    // 8.8 intervals are three more than the nine the pace allows, at 0 to 8.
    const Case cases[] = {
        {"at the pace, every other shot held back 0.4 of an interval",
         {0, 1.4, 2, 3.4, 4, 5.4, 6, 7.4},
         0},
        {"at the pace, one shot held back almost half an interval", {0, 1, 2, 3.45, 4, 5}, 0},
        {"a fifth faster than the pace, evenly",
         {0, 0.8, 1.6, 2.4, 3.2, 4.0, 4.8, 5.6, 6.4, 7.2, 8.0, 8.8},
         3},
    };
    const auto nowMs = [&] { return clock.MonotonicNanos() / 1'000'000; };
    for (const Case& k : cases) {
        // A full magazine and the weapon at rest.
        a->Raise(96, Value(Table{{uint8_t{89}, type}}));
        // Four seconds let the reload finish and clear the pace of the previous case, so each case
        // begins afresh.
        RunFor(4.0);
        const auto before = local.Battles().Refusals().size();
        const int64_t start = nowMs();
        for (double at : k.arrivals) {
            // Due times are counted from the first shot, so rounding does not add up. With an
            // interval of 115 ms the arrival 2 is due at start + 230.
            const int64_t due = start + static_cast<int64_t>(at * static_cast<double>(interval));
            while (nowMs() < due)
                Step(std::min<int64_t>(due - nowMs(), 1) * 1'000'000);
            // Judged at its arrival: heard by the other player or refused.
            const size_t judged = b->Count(97) + local.Battles().Refusals().size();
            a->Raise(97, Value(Shot(type, 2)));
            // Stepping by zero lets the messages through without moving the clock, so the shot is
            // judged at its due time. A hundred tries bound the wait, and the sum of echoes and
            // refusals must then have grown by exactly one.
            for (int i = 0; i < 100 && b->Count(97) + local.Battles().Refusals().size() == judged;
                 ++i)
                Step(0);
            ASSERT_EQ(b->Count(97) + local.Battles().Refusals().size(), judged + 1) << k.name;
        }
        RunFor(0.2);
        std::vector<std::string> why;
        // Refusals pile up over the whole test, so only those added since this case began are
        // looked at.
        for (size_t i = before; i < local.Battles().Refusals().size(); ++i)
            why.push_back(local.Battles().Refusals()[i].why);
        EXPECT_EQ(why.size(), k.refused) << k.name;
        for (const std::string& w : why)
            EXPECT_EQ(w, "faster than the weapon fires") << k.name;
    }
}

TEST_F(BattleRoomTest, TheSessionKeyAClientHidesInItsTablesReachesNobody) {
    InTheOpen();
    // The key is hidden in a transform and in an animation, two kinds of event that are passed on
    // to the other player; the receiver must get the event with the key taken out.
    Table sneaky = Move(1, 0.5f, 2);
    sneaky.Set(uint8_t{240}, "key-7");
    a->Raise(99, Value(sneaky), false);
    Table animation{{uint8_t{60}, uint8_t{2}}, {uint8_t{58}, int64_t{5}}, {uint8_t{240}, "key-7"}};
    a->Raise(77, Value(animation));
    ASSERT_TRUE(RunUntil([&] { return b->Count(77) == 1; }));
    EXPECT_FALSE(b->LastData(77)->Contains(uint8_t{240}));
    EXPECT_FALSE(b->LastData(99)->Contains(uint8_t{240}));
    for (auto& c : clients)
        EXPECT_TRUE(c->leaks.empty()) << c->leaks.front();
}

TEST_F(BattleRoomTest, AKitHealsOnlyTheHurtAndComesBackLater) {
    const Table* items = b->LastData(84)->GetIf<Table>(uint8_t{80});
    ASSERT_NE(items, nullptr);
    std::set<uint8_t> types;
    // Several items may share a type, so the types go into a set: the map has to offer exactly the
    // three kinds 99, 100 and 101, the last being the health kit picked up below.
    for (const auto& entry : *items)
        types.insert(*entry.value.If<Table>()->GetIf<uint8_t>(uint8_t{73}));
    EXPECT_EQ(types, (std::set<uint8_t>{99, 100, 101}));

    // Unhurt, a player walks over the health kit and leaves it there.
    Place(*b, -15, -20);
    RunFor(0.1);
    EXPECT_EQ(a->Count(93), 0u);

    InTheOpen();
    // Two shots are enough to take some health off the second player, who can then use the kit at
    // the same spot.
    for (int i = 0; i < 2; ++i) {
        const size_t echoes = b->Count(97);
        a->Raise(97, Value(Shot(4, 2)));
        ASSERT_TRUE(RunUntil([&] { return b->Count(97) == echoes + 1; }));
        RunFor(0.2);
    }
    Place(*b, -15, -20);
    ASSERT_TRUE(RunUntil([&] { return a->Count(93) == 1 && b->Count(93) == 1; }));
    const Table* pick = a->LastData(93);
    EXPECT_EQ(ActorOf(*a->Last(93)), 2);
    EXPECT_EQ(*pick->GetIf<uint8_t>(uint8_t{73}), 101);
    EXPECT_GT(*pick->GetIf<int32_t>(uint8_t{70}), 0);
    // The number is kept to prove that the item returning after 21 seconds is the very one taken.
    const int32_t id = *pick->GetIf<int32_t>(uint8_t{75});

    RunFor(21);
    ASSERT_TRUE(RunUntil([&] { return a->Count(94) == 1; }));
    EXPECT_EQ(*a->LastData(94)->GetIf<int32_t>(uint8_t{75}), id);
}

class ShortRoundTest : public BattleRoomTest {
protected:
    // The one-minute limit has to be in place before the base SetUp, which is what brings the two
    // players into their room.
    void SetUp() override {
        minutes = 1;
        BattleRoomTest::SetUp();
    }
};

TEST_F(ShortRoundTest, TimeOverEndsTheRoundCreditsBothInTheStoreAndTheNextRoundStartsAsAnnounced) {
    // Both players hold a game-logic connection, where the saves arrive.
    auto gl = [&](int32_t user) -> test::RecordingClient& {
        // Each call opens one more connection for a user who is already in the room and waits
        // until it stands, so that it is there when the saves go out.
        auto& c = Client(user);
        c.Connect(Address(backend::ServerRole::GameLogic));
        EXPECT_TRUE(RunUntil([&] { return c.Connected(); }));
        return c;
    };
    auto& glA = gl(7);
    auto& glB = gl(8);
    const int64_t expA = local.Api().State().GetWallet(7).exp;
    const int64_t expB = local.Api().State().GetWallet(8).exp;
    // The accounts are made with the wallets they already have, so the experience read above stays
    // the base for the later comparison.
    local.Api().State().CreateAccount(7, local.Api().State().GetWallet(7), {});
    local.Api().State().CreateAccount(8, local.Api().State().GetWallet(8), {});

    InTheOpen();
    for (int i = 0; i < 3; ++i) {
        const size_t echoes = b->Count(97);
        a->Raise(97, Value(Shot(4, 2)));
        ASSERT_TRUE(RunUntil([&] { return b->Count(97) == echoes + 1; }));
        RunFor(0.2);
    }
    RunFor(61);
    ASSERT_TRUE(RunUntil([&] { return a->Count(92) == 1 && b->Count(92) == 1; }));
    const Table* over = b->LastData(92);
    const int64_t next = *over->GetIf<int64_t>(uint8_t{95});
    const Table* rewards = over->GetIf<Table>(uint8_t{103});
    ASSERT_NE(rewards, nullptr);
    // Rewards are keyed by user id, 7, and not by actor number, 1; the row repeats the id under
    // 241.
    const Table* rowA = rewards->GetIf<Table>(int32_t{7});
    ASSERT_NE(rowA, nullptr);
    EXPECT_EQ(*rowA->GetIf<int32_t>(uint8_t{241}), 7);
    const float gained = *rowA->GetIf<float>(uint8_t{64});
    EXPECT_GT(gained, 0.0f);
    EXPECT_NE(rowA->GetIf<engine::realtime::ByteArray>(uint8_t{90}), nullptr);

    // Event 205 on both connections shows that the results have arrived; the wallets are read only
    // after that.
    ASSERT_TRUE(RunUntil([&] { return glA.Count(205) == 1 && glB.Count(205) == 1; }));
    // The reward is a float while experience is whole, so the fraction is dropped: 12.7 adds 12.
    EXPECT_EQ(local.Api().State().GetWallet(7).exp, expA + static_cast<int64_t>(gained));
    EXPECT_GT(local.Api().State().GetWallet(8).exp, expB);

    // The room waits, spawns are refused, then the new game starts at the announced time.
    EXPECT_TRUE(local.Battles().Rooms().front().paused);
    // Eleven seconds outlast the pause between rounds, so the room restarts by itself.
    RunFor(11);
    ASSERT_TRUE(RunUntil([&] { return b->Count(91) == 1; }));
    EXPECT_EQ(*b->LastData(91)->GetIf<int64_t>(uint8_t{95}), next);
    EXPECT_FALSE(local.Battles().Rooms().front().paused);
    a->Raise(100, Value(Table{{uint8_t{239}, int16_t{0}}}));
    // This is the third spawn: two came at the start, one for each player, and this one shows that
    // the new round takes them again.
    ASSERT_TRUE(RunUntil([&] { return b->Count(100) == 3; }));
}

}  // namespace

namespace {

TEST_F(BattleServerTest, AVotedOutPlayerLeavesTheRoomAndIsRefusedWithTheKickedCode) {
    auto& a = InLobby(7);
    auto& b = InLobby(8);
    auto& c = InLobby(9);
    ASSERT_EQ(Enter(a, "Vote Den", CreateTable("Vote Den", 8))->returnCode, 0);
    ASSERT_EQ(Enter(b, "Vote Den", JoinTable("Vote Den"))->returnCode, 0);
    ASSERT_EQ(Enter(c, "Vote Den", JoinTable("Vote Den"))->returnCode, 0);
    for (auto* p : {&a, &b, &c})
        p->Raise(84, std::nullopt);
    ASSERT_TRUE(RunUntil([&] { return a.Count(84) == 1 && b.Count(84) == 1 && c.Count(84) == 1; }));

    // The vote names its target twice, by user id 9 and by actor number 3. The first player's call
    // and the second one's yes carry it, two of the three in the room.
    a.Raise(70, Value(Table{
                    {uint8_t{1}, int32_t{9}}, {uint8_t{5}, int32_t{3}}, {uint8_t{9}, uint8_t{3}}}));
    ASSERT_TRUE(RunUntil([&] { return b.Count(70) == 1; }));
    b.Raise(70,
            Value(Table{{uint8_t{1}, int32_t{9}}, {uint8_t{5}, int32_t{3}}, {uint8_t{2}, true}}));
    // The third player may already have heard the vote being opened, so the wait is for an event
    // that carries the outcome under key 2.
    ASSERT_TRUE(RunUntil([&] {
        const Table* last = c.LastData(70);
        return last && last->Contains(uint8_t{2});
    }));
    EXPECT_TRUE(*c.LastData(70)->GetIf<bool>(uint8_t{2}));
    ASSERT_TRUE(RunUntil([&] { return a.Count(254) == 1 && b.Count(254) == 1; }));
    EXPECT_EQ(ActorOf(*a.Last(254)), 3);
    EXPECT_EQ(local.Battles().Rooms().front().users.size(), 2u);
    // The room remembers the player: joining again gets -16, although there is space for eight and
    // only two are in.
    EXPECT_EQ(Enter(c, "Vote Den", JoinTable("Vote Den"))->returnCode, -16);
    for (auto& client : clients)
        EXPECT_TRUE(client->leaks.empty()) << client->leaks.front();
}

}  // namespace
