/*
 * Runs the local backend with its bots over a loopback network and a manual clock, and checks the
 * bots by what a connected client records and what the rooms list. Arena owns the clock, network,
 * backend and clients. Requests and replies move along in its RunUntil, which services the
 * clients, then the backend, then advances the clock. A test opens a lobby client, enters a room,
 * waits for bots to fill it, spawns, and scans the recorded events. Two whole-battle helpers
 * return their scoreboard as text, so that runs with equal or different seeds can be compared.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "backend/bots/bot_director.h"
#include "backend/local/local_backend.h"
#include "engine/realtime/loopback.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/recording_client.h"

namespace {

using engine::realtime::EventData;
using engine::realtime::ObjectArray;
using engine::realtime::Table;
using engine::realtime::TransportKind;
using engine::realtime::Value;

// Room properties for creating a room. The casts fix the type each value is stored as, and typed
// lookups name the type they expect, so an entry changed from int16_t to a plain int would be a
// different value to its reader.
Table CreateTable(const std::string& name, int16_t capacity, uint8_t mode, int16_t minutes,
                  const std::string& map = "Harbour") {
    return Table{{uint8_t{3}, minutes},    {uint8_t{4}, int16_t{200}}, {uint8_t{5}, false},
                 {uint8_t{6}, int16_t{0}}, {uint8_t{7}, int16_t{0}},   {uint8_t{13}, int16_t{1}},
                 {uint8_t{8}, mode},       {uint8_t{9}, map},          {uint8_t{10}, capacity},
                 {uint8_t{1}, name}};
}

// Properties for entering a room that already exists: the name, and an empty value under key 12.
// No capacity, mode or map is sent, since those were settled by whoever created the room.
Table JoinTable(const std::string& name) {
    Table t{{uint8_t{1}, name}};
    t.Set(uint8_t{12}, Value());
    return t;
}

// The actor number an event carries under key 254, or 0 when it has none. The tests' own player is
// actor 1 in the rooms it creates, and the bots have higher numbers.
int32_t ActorOf(const EventData& e) {
    const int32_t* a = e.parameters.GetIf<int32_t>(uint8_t{254});
    return a ? *a : 0;
}

// User ids from kBotUserBase up belong to bots, so a room's plain user list can be split into bots
// and humans without asking anything else.
bool IsBot(uint32_t user) {
    return user >= backend::bots::kBotUserBase;
}

// The local backend on a loopback network and a manual clock, with its bots,
// and the players a test brings.
class Arena {
public:
    // A constructor cannot use the ASSERT macros, because they return from the function. A failed
    // start is therefore kept in `started`, and each user of the arena has to check it before
    // going on.
    explicit Arena(uint32_t seed = 1) {
        backend::LocalBackendOptions options;
        // Both transports use the one loopback network that the clients are also built on.
        options.udp = net;
        options.tcp = net;
        // With no thread of its own, the backend moves only when RunUntil services it, which keeps
        // the order of events the same from run to run.
        options.serviceThread = false;
        options.clock = &clock;
        options.battleServers = 1;
        options.battleSeed = seed;
        options.roundMinutes = 0;  // the rooms' own time limits
        std::string error;
        started = local.Start(options, &error);
        EXPECT_TRUE(started) << error;
        // Sessions are opened for these three users only. The key text must match the one Client()
        // builds, so a test that brings a fourth user has to add it here.
        for (int32_t user : {7, 8, 9}) {
            local.Web().Sessions().Open(user, "key-" + std::to_string(user));
            local.Api().State().SetPlayerName(user, "Player-" + std::to_string(user));
        }
    }
    ~Arena() { local.Stop(); }

    // The first UDP endpoint with the role, or an empty string when the backend offers none.
    std::string Address(backend::ServerRole role) {
        for (const auto& e : local.Endpoints())
            if (e.role == role && e.transport == TransportKind::Udp)
                return e.address;
        return {};
    }
    // Each step services everyone and moves the clock on; `watch` runs after
    // every step, so a test can check what must hold all along.
    bool RunUntil(const std::function<bool()>& done, int rounds = 20000, int64_t stepMs = 20) {
        // The limit is rounds times step on the manual clock, not real time: the defaults allow
        // 20000 x 20 ms = 400 s, while the common 5000 rounds of 1 ms allow 5 s.
        for (int i = 0; i < rounds; ++i) {
            // Tested before the step, so a condition that already holds costs no clock time.
            if (done())
                return true;
            // Clients are serviced in the order they were made, and the backend after them.
            // Replays of one seed count on this order staying fixed.
            for (auto& c : clients)
                c->Service();
            local.Service();
            // Milliseconds to nanoseconds: a step of 20 becomes 20,000,000.
            clock.AdvanceNanos(stepMs * 1000000);
            if (watch)
                watch();
        }
        // One last look, so that a condition met by the final step still counts.
        return done();
    }
    // The returned reference stays good as more clients are added, because the vector holds
    // pointers and only those move when it grows.
    test::RecordingClient& Client(int32_t user) {
        clients.push_back(std::make_unique<test::RecordingClient>(clock, net, user,
                                                                  "key-" + std::to_string(user)));
        return *clients.back();
    }
    // One user may hold several connections at once: the team battle connects user 7 to the game
    // logic server and to the battle server, each through its own client.
    test::RecordingClient& Connected(int32_t user, backend::ServerRole role) {
        auto& c = Client(user);
        EXPECT_TRUE(c.Connect(Address(role)));
        EXPECT_TRUE(RunUntil([&] { return c.Connected(); }, 5000, 1));
        return c;
    }
    test::RecordingClient& InLobby(int32_t user) {
        auto& c = Connected(user, backend::ServerRole::Battle);
        c.JoinLobby();
        // The count must be exactly 1, which suits the fresh client made just above.
        EXPECT_TRUE(RunUntil([&] { return c.Count(252) == 1; }, 5000, 1));
        return c;
    }
    // Creates or joins a room, depending on the properties, and gives back the answer's return
    // code. 0 is success; -100 means that no answer to operation 255 was recorded.
    int16_t Enter(test::RecordingClient& c, const std::string& name, Table properties) {
        // A client may enter more than one room in its life, so the wait is for an answer beyond
        // those it already has.
        const size_t before = c.answers.size();
        c.JoinRoom(name, std::move(properties));
        EXPECT_TRUE(RunUntil([&] { return c.answers.size() > before; }, 5000, 1));
        const auto* answer = c.LastAnswer(255);
        return answer ? answer->returnCode : int16_t{-100};
    }
    // Ready and spawned: the player's own spawn came back.
    void Spawn(test::RecordingClient& c, int32_t actor, int16_t team = 0) {
        c.Raise(84, std::nullopt);
        // The spawn request may go out only after an 84 has come back. A failed ASSERT here leaves
        // Spawn alone; the calling test carries on.
        ASSERT_TRUE(RunUntil([&] { return c.Count(84) >= 1; }, 5000, 1));
        c.Raise(100, Value(Table{{uint8_t{239}, team}}));
        // Other actors' spawns arrive under the same code, so the actor number has to match too.
        ASSERT_TRUE(RunUntil([&] {
            return std::any_of(c.events.begin(), c.events.end(), [&](const EventData& e) {
                return e.code == 100 && ActorOf(e) == actor;
            });
        }));
    }
    // A copy of the room's user list at this moment. A room that does not exist gives an empty
    // list, so it cannot be told from one without users.
    std::vector<uint32_t> Users(const std::string& room) {
        for (const auto& r : local.Battles().Rooms())
            if (r.settings.name == room)
                return r.users;
        return {};
    }
    size_t BotsIn(const std::string& room) {
        const auto users = Users(room);
        return static_cast<size_t>(std::count_if(users.begin(), users.end(), IsBot));
    }
    // Refusals of anything a bot raised: a bot breaks no rule a player must keep.
    std::vector<std::string> BotRefusals() {
        std::vector<std::string> out;
        for (const auto& r : local.Battles().Refusals())
            if (IsBot(r.userId))
                out.push_back(std::to_string(r.code) + ": " + r.why);
        return out;
    }

    // Declared first because the network is built from it. Members are destroyed in reverse order,
    // so the clients go before the backend, the network and the clock they use.
    engine::ManualClock clock;
    std::shared_ptr<engine::realtime::LoopbackNetwork> net =
        std::make_shared<engine::realtime::LoopbackNetwork>(clock);
    backend::LocalBackend local;
    bool started = false;
    std::vector<std::unique_ptr<test::RecordingClient>> clients;
    std::function<void()> watch;
};

TEST(BotBattleTest, ALonePlayerSeesBotsJoinSpawnMoveAndShootAtIt) {
    test::FreshEngine fresh;
    Arena arena;
    ASSERT_TRUE(arena.started);
    auto& me = arena.InLobby(7);
    // Capacity 8, mode 1, five minutes. The player creates the room and so becomes actor 1, which
    // the checks below rely on.
    ASSERT_EQ(arena.Enter(me, "Quick", CreateTable("Quick", 8, 1, 5)), 0);
    // Deathmatch fills to 8: seven bots join after the player.
    ASSERT_TRUE(arena.RunUntil([&] { return me.Count(255) == 8; }, 5000, 1));
    std::set<int32_t> bots;
    std::set<std::string> names;
    for (const auto& e : me.events)
        if (e.code == 255 && ActorOf(e) != 1) {
            // A bot's join event has to carry its properties under key 249: marked as a bot, with
            // a name under 242 and nothing under 240.
            const Table* p = e.parameters.GetIf<Table>(uint8_t{249});
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(*p->GetIf<bool>("bot"), true);
            EXPECT_FALSE(p->Contains(uint8_t{240}));
            names.insert(*p->GetIf<std::string>(uint8_t{242}));
            bots.insert(ActorOf(e));
        }
    EXPECT_EQ(bots.size(), 7u);
    // A set drops repeats, so seven entries mean that seven different names were used.
    EXPECT_EQ(names.size(), 7u);
    arena.Spawn(me, 1);

    std::set<int32_t> spawned;
    std::map<int32_t, std::set<std::pair<int, int>>> places;  // metre cells each bot was seen in
    bool shotAtMe = false;
    // Kept between calls of `scan`, which runs at every step, so each event is looked at once.
    size_t seen = 0;
    auto scan = [&] {
        for (; seen < me.events.size(); ++seen) {
            const EventData& e = me.events[seen];
            const Table* d = e.parameters.GetIf<Table>(uint8_t{245});
            if (!bots.count(ActorOf(e)) || !d)
                continue;
            if (e.code == 100)
                spawned.insert(ActorOf(e));
            // The cast cuts toward zero: x = 3.7 falls in cell 3 and x = -0.4 in cell 0. Only keys
            // 1 and 3 are used.
            if (e.code == 99)
                places[ActorOf(e)].insert({static_cast<int>(*d->GetIf<float>(uint8_t{1})),
                                           static_cast<int>(*d->GetIf<float>(uint8_t{3}))});
            // A shot may list several targets; one whose key 94 is 1, the player's actor number,
            // is enough.
            if (e.code == 97)
                if (const auto* targets = d->GetIf<ObjectArray>(uint8_t{86}))
                    for (const Value& t : *targets)
                        shotAtMe |= *t.If<Table>()->GetIf<int32_t>(uint8_t{94}) == 1;
        }
        size_t walkers = 0;
        // A bot counts as walking once it was seen in at least four different cells, so jitter on
        // one spot does not pass.
        for (const auto& [actor, cells] : places)
            walkers += cells.size() > 3;
        // The three findings add up over time and need not hold in the same step.
        return spawned.size() == 7 && walkers == 7 && shotAtMe;
    };
    ASSERT_TRUE(arena.RunUntil(scan)) << spawned.size() << " spawned, shot at me " << shotAtMe;
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(arena.BotRefusals().empty()) << arena.BotRefusals().front();
    EXPECT_TRUE(me.leaks.empty());
}

// A whole team battle of one player and seven bots to its time over: what
// the scoreboard and the results say, for comparing runs.
std::string TeamBattle(uint32_t seed, bool checks) {
    Arena arena(seed);
    if (!arena.started)
        return "not started";
    // A second connection of the same user, there to hear the 205 that is awaited after the
    // battle.
    auto& game = arena.Connected(7, backend::ServerRole::GameLogic);
    arena.local.Api().State().CreateAccount(7, arena.local.Api().State().GetWallet(7), {});
    // Read after the account is created, so that a later rise comes from the battle.
    const int64_t expBefore = arena.local.Api().State().GetWallet(7).exp;
    auto& me = arena.InLobby(7);
    EXPECT_EQ(arena.Enter(me, "Teams", CreateTable("Teams", 8, 2, 2)), 0);
    arena.Spawn(me, 1, 1);
    EXPECT_TRUE(arena.RunUntil([&] { return me.Count(92) == 1; }, 20000));
    const Table* over = me.LastData(92);
    const Table* score = me.LastData(90);
    if (!over || !score)
        return "no time over";
    const Table* rows = score->GetIf<Table>(uint8_t{88});
    // Indexed by team number, with slot 0 left unused. The test for 1 or 2 below keeps a row with
    // another team from writing outside the array.
    int32_t kills[3] = {0, 0, 0};
    for (const auto& entry : *rows) {
        const Table* row = entry.value.If<Table>();
        const int16_t team = *row->GetIf<int16_t>(uint8_t{239});
        if (team == 1 || team == 2)
            kills[team] += *row->GetIf<int32_t>(uint8_t{69});
    }
    // Only the first run of a pair makes these checks; the repeat is there for its text.
    if (checks) {
        // Kills on both sides, and the player's result saved to its account.
        EXPECT_GT(kills[1], 0);
        EXPECT_GT(kills[2], 0);
        EXPECT_EQ(rows->Size(), 8u);
        EXPECT_TRUE(arena.RunUntil([&] { return game.Count(205) == 1; }, 5000, 1));
        EXPECT_GT(arena.local.Api().State().GetWallet(7).exp, expBefore);
        // The next round: the bots spawn again once it starts.
        const size_t overAt = me.events.size();
        EXPECT_TRUE(arena.RunUntil([&] {
            int spawns = 0;
            // Starts at the events recorded after time over, so the first round's spawns are not
            // counted again. The player is left out, which makes seven the full number of bots.
            for (size_t i = overAt; i < me.events.size(); ++i)
                spawns += me.events[i].code == 100 && ActorOf(me.events[i]) != 1;
            return me.Count(91) == 1 && spawns == 7;
        }));
        EXPECT_TRUE(arena.BotRefusals().empty()) << arena.BotRefusals().front();
    }
    // The whole score table and the results under key 103 as text, so one differing entry makes
    // two runs unequal.
    return score->ToString() + over->GetIf<Table>(uint8_t{103})->ToString();
}

// A deathmatch of one player and seven bots to its time over: the bots'
// kills per actor, for comparing runs.
std::string Deathmatch(uint32_t seed, bool checks) {
    Arena arena(seed);
    if (!arena.started)
        return "not started";
    auto& me = arena.InLobby(7);
    EXPECT_EQ(arena.Enter(me, "Free", CreateTable("Free", 8, 1, 3)), 0);
    arena.Spawn(me, 1);
    EXPECT_TRUE(arena.RunUntil([&] { return me.Count(92) == 1; }, 20000));
    const Table* score = me.LastData(90);
    if (!score)
        return "no time over";
    // Rows with 0, 2 and 3 kills would give 2 killers and 5 kills.
    int32_t killers = 0, kills = 0;
    for (const auto& entry : *score->GetIf<Table>(uint8_t{88})) {
        const int32_t k = *entry.value.If<Table>()->GetIf<int32_t>(uint8_t{69});
        killers += k > 0;
        kills += k;
    }
    if (checks) {
        // Lower bounds rather than exact figures: the kills must be spread over several actors,
        // not piled up by one.
        EXPECT_GE(killers, 5);
        EXPECT_GE(kills, 10);
        EXPECT_TRUE(arena.BotRefusals().empty()) << arena.BotRefusals().front();
    }
    return score->ToString();
}

TEST(BotBattleTest, ADeathmatchOfBotsEndsAtTimeOverWithManyKillersAndTheSameSeedReplaysIt) {
    test::FreshEngine fresh;
    const std::string first = Deathmatch(5, true);
    // Each call builds its own arena, so equal text has to come from the seed and not from state
    // left by the first run.
    EXPECT_EQ(Deathmatch(5, false), first);
}

TEST(BotBattleTest, ATeamBattleRunsToTimeOverWithKillsOnBothSidesAndTheSameSeedReplaysIt) {
    test::FreshEngine fresh;
    const std::string first = TeamBattle(11, true);
    EXPECT_EQ(TeamBattle(11, false), first);
    // A different seed must change the outcome, or the equality above would also pass with a seed
    // that nobody reads.
    EXPECT_NE(TeamBattle(12, false), first);
}

TEST(BotBattleTest, BotsLeaveOneByOneAsHumansJoinNeverOverfillAndGoWithTheLastHuman) {
    test::FreshEngine fresh;
    Arena arena;
    ASSERT_TRUE(arena.started);
    size_t most = 0;
    // Sampled after every step, so an overfull room is caught even if it lasts a single step
    // between two waits.
    arena.watch = [&] { most = std::max(most, arena.Users("Full").size()); };
    auto& a = arena.InLobby(7);
    auto& b = arena.InLobby(8);
    auto& c = arena.InLobby(9);
    ASSERT_EQ(arena.Enter(a, "Full", CreateTable("Full", 8, 1, 5)), 0);
    ASSERT_TRUE(arena.RunUntil([&] { return arena.BotsIn("Full") == 7; }, 5000, 1));
    arena.Spawn(a, 1);
    // The condition is never met, so this simply plays 100 steps of 20 ms, two seconds.
    arena.RunUntil([] { return false; }, 100);  // the bots at play

    ASSERT_EQ(arena.Enter(b, "Full", JoinTable("Full")), 0);
    // Checked with no wait after the join answer: a bot must already have given up its seat by
    // then. The eight seats go from 1 human and 7 bots to 2 and 6, then to 3 and 5.
    EXPECT_EQ(arena.BotsIn("Full"), 6u);
    EXPECT_EQ(arena.Users("Full").size(), 8u);
    ASSERT_TRUE(arena.RunUntil([&] { return a.Count(254) == 1; }, 5000, 1));
    ASSERT_EQ(arena.Enter(c, "Full", JoinTable("Full")), 0);
    EXPECT_EQ(arena.BotsIn("Full"), 5u);
    // The newcomer's join answer lists the bots still in the room.
    const Table* actors = c.LastAnswer(255)->parameters.GetIf<Table>(uint8_t{249});
    ASSERT_NE(actors, nullptr);
    // Three humans and five bots, so the list includes the newcomer.
    EXPECT_EQ(actors->Size(), 8u);

    // A human leaves: a bot takes the seat again.
    b.Op(254, Table{});
    // The humans still there are two, so six bots bring the room back to eight.
    ASSERT_TRUE(arena.RunUntil([&] { return arena.BotsIn("Full") == 6; }, 5000, 1));
    EXPECT_EQ(arena.Users("Full").size(), 8u);
    EXPECT_LE(most, 8u);

    a.Op(254, Table{});
    c.Op(254, Table{});
    // No request removes the bots here: the room must empty itself once the last human has left.
    ASSERT_TRUE(arena.RunUntil([&] { return arena.local.Battles().Rooms().empty(); }, 5000, 1));

    // A new room on the same map: the map's mesh was cut once, for the first room.
    ASSERT_EQ(arena.Enter(b, "Again", CreateTable("Again", 6, 1, 5)), 0);
    ASSERT_TRUE(arena.RunUntil([&] { return arena.BotsIn("Again") == 5; }, 5000, 1));
    ASSERT_NE(arena.local.Bots(), nullptr);
    // Both rooms use CreateTable's default map, so a count of 1 shows that the mesh outlived the
    // first room.
    EXPECT_EQ(arena.local.Bots()->MeshesCut(), 1u);
    EXPECT_LE(most, 8u);
}

// In each mode with objectives a quick battle offers, a room of bots moves
// the mode's state as players would, seen by the player in the room's own
// events: a flag brought home, a point taken, a human infected by a bot.
// (The escort machine has its own test on a room driven straight.)
TEST(BotBattleTest, BotsPlayEachModesObjectiveAgainstTheRoom) {
    test::FreshEngine fresh;
    // `done` gets an event and its data table, and says whether that event proves the objective
    // was reached.
    struct Case {
        const char* what;
        uint8_t mode;
        const char* map;
        std::function<bool(const EventData&, const Table&)> done;
    };
    const Case cases[] = {
        {"a flag delivered", 4, "OilPlant_02",
         [](const EventData& e, const Table& d) {
             const int16_t* type = d.GetIf<int16_t>(uint8_t{85});
             return e.code == 89 && type && *type == 1;
         }},
        {"a point taken", 8, "Factory",
         [](const EventData& e, const Table& d) {
             const Table* p = d.GetIf<Table>(uint8_t{82});
             const int32_t* state = p ? p->GetIf<int32_t>(uint8_t{59}) : nullptr;
             const int16_t* team = p ? p->GetIf<int16_t>(uint8_t{60}) : nullptr;
             // State 2 alone is not enough: the point must also name team 1 or 2 as its own.
             return e.code == 88 && state && *state == 2 && team && (*team == 1 || *team == 2);
         }},
        {"a human infected by a bot", 64, "Desert",
         [](const EventData& e, const Table& d) {
             const int32_t* infector = d.GetIf<int32_t>(uint8_t{97});
             // The test's player is actor 1, so an infector above 1 is a bot.
             return e.code == 73 && ActorOf(e) > 0 && infector && *infector > 1;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Arena arena(3);
        ASSERT_TRUE(arena.started);
        auto& me = arena.InLobby(7);
        // Ten seats leave nine for bots. The 40-minute round is 2400 s, shorter than the 150000 x
        // 20 ms = 3000 s allowed below, so a round that ends without the objective shows up as a
        // 92.
        ASSERT_EQ(arena.Enter(me, "Modes", CreateTable("Modes", 10, c.mode, 40, c.map)), 0);
        ASSERT_TRUE(arena.RunUntil([&] { return arena.BotsIn("Modes") == 9; }, 5000, 1));
        arena.Spawn(me, 1, 1);
        size_t seen = 0;
        bool happened = false;
        EXPECT_TRUE(arena.RunUntil(
            [&] {
                // Stops at the first match and otherwise resumes where the last step ended, which
                // keeps a long run from scanning its events over and over.
                for (; seen < me.events.size() && !happened; ++seen) {
                    const EventData& e = me.events[seen];
                    if (const Table* d = e.parameters.GetIf<Table>(uint8_t{245}))
                        happened = c.done(e, *d);
                }
                return happened;
            },
            150000));
        EXPECT_EQ(me.Count(92), 0u) << "the round ran out first";
        EXPECT_TRUE(arena.BotRefusals().empty()) << arena.BotRefusals().front();
    }
}

}  // namespace
