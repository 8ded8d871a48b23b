/*
 * Drives one BattleRoom directly, with no network or real clock, and checks the rules of the game
 * modes, weapons, votes, chat and gates. The fixture's Open builds the room around a set of host
 * callbacks. The tests then raise numbered events as a player and read back what the room sent,
 * what it refused and how it sees its actors. Game time stands still until Advance moves it, so
 * several events raised in a row happen at the same millisecond. Event codes and table keys are
 * plain numbers here; a key means something only within its own event or nested table. What was
 * heard and refused piles up for the whole test, so checks compare counts before and after a step
 * or look at the last entry.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/battle/battle_room.h"
#include "backend/battle/map_rules.h"
#include "engine/resources/resources.h"
#include "tests/support/fresh_engine.h"

namespace {

using namespace backend::battle;
using engine::realtime::EventData;
using engine::realtime::ObjectArray;
using engine::realtime::Table;
using engine::realtime::TransportKind;
using engine::realtime::Value;

// Builds the room's weapon figures from a catalogue entry, as StatsOf derives them, so the tests
// run on derived stats rather than hand-written ones.
WeaponStats Weapon(uint8_t type, const std::string& name = "w") {
    CatalogueWeapon w;
    w.type = type;
    w.systemName = name;
    w.ammo = 30;
    w.ammoTotal = 90;
    w.rapidity = w.distance = w.damage = w.deviation = 3;
    WeaponStats s = StatsOf(w);
    // A weapon that does not explode gets a third range band of 400, so the distances on these
    // maps do not decide whether a shot counts; explosives keep the range derived for them.
    if (!s.Explosive())
        s.bands[2].range = 400;
    return s;
}

// A position as the events carry it: x, y and z as floats under the byte keys 1, 2 and 3. The same
// table serves as a whole move event, a shot's origin and an item's starting place.
Table At(const glm::vec3& p) {
    return Table{{uint8_t{1}, p.x}, {uint8_t{2}, p.y}, {uint8_t{3}, p.z}};
}

// The data of a shot, event 97. Each named target becomes a small table with its actor number
// under key 94, and the list may be empty when the server is to find the victims itself.
Table Shot(uint8_t type, std::vector<int32_t> targets, std::optional<uint8_t> launch = {},
           glm::vec3 origin = glm::vec3(0)) {
    ObjectArray list;
    for (int32_t t : targets)
        list.push_back(Value(Table{{uint8_t{94}, t}, {uint8_t{68}, uint8_t{1}}}));
    Table shot{{uint8_t{11}, At(origin)},
               {uint8_t{12}, Table{}},
               {uint8_t{91}, type},
               {uint8_t{86}, std::move(list)}};
    // Key 16 is left out altogether for an ordinary shot; its presence marks a launch, a blow or a
    // turret action.
    if (launch)
        shot.Set(uint8_t{16}, *launch);
    return shot;
}

// One delivery to one player: an event sent to three players makes three of these. The actor is -1
// when the event named none, which differs from 0, used for what the server does itself.
struct Heard {
    uint32_t peer = 0;
    uint8_t code = 0;
    int32_t actor = 0;
    Table data;
};

// One room driven straight, on a clock of its own, with what each player heard.
class ModeRoom : public ::testing::Test {
protected:
    test::FreshEngine fresh;

    // Joins users 1 to `players` and leaves them unspawned. The tests rely on actor numbers
    // matching these user ids. A second call replaces the room but keeps the clock, `heard` and
    // `refused` as they are, so a test that opens twice clears `heard` itself where old events
    // would mislead it.
    void Open(uint8_t mode, const std::string& map, int players,
              std::vector<WeaponStats> weapons = {Weapon(4), Weapon(3), Weapon(1)},
              GameParameters game = {}) {
        RoomHost host;
        // Splits each send into one entry per recipient. The third part of the peer key is the
        // user id given to Add below, which is how an entry is later matched to a player.
        host.send = [this](std::span<const PeerKey> to, const EventData& e, bool) {
            for (const PeerKey& k : to) {
                const int32_t* actor = e.parameters.GetIf<int32_t>(uint8_t{254});
                const Table* data = e.parameters.GetIf<Table>(uint8_t{245});
                heard.push_back(
                    {std::get<2>(k), e.code, actor ? *actor : -1, data ? *data : Table{}});
            }
        };
        // Read through the fixture at each call, so the room sees a step of `now` at once.
        host.nowMs = [this] { return now; };
        // A refusal is kept as text, for example "2:97 " followed by the reason, so tests can
        // count refusals or match how the last one ends.
        host.refuse = [this](uint32_t user, uint8_t code, const std::string& why) {
            refused.push_back(std::to_string(user) + ":" + std::to_string(code) + " " + why);
        };
        // Answers for whatever type is asked, so items can be placed that no player carries in his
        // weapon list, such as types 104 and 105.
        host.weaponOfType = [](uint8_t type) -> std::optional<WeaponStats> {
            return Weapon(type, "laid_" + std::to_string(type));
        };
        RoomSettings settings;
        settings.name = "Mode Den";
        settings.map = map;
        settings.mode = mode;
        settings.timeLimit = 30;
        settings.fragLimit = 20;
        this->map = maps.Get(map);
        // A fatal assertion in a helper leaves only the helper, not the test that called it.
        // Callers that cannot go on without a map wrap the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_NE(this->map, nullptr);
        room = std::make_unique<BattleRoom>(settings, game, this->map, 5, host);
        for (int user = 1; user <= players; ++user) {
            ActorProfile p;
            p.userId = static_cast<uint32_t>(user);
            p.name = "P" + std::to_string(user);
            p.weapons = weapons;
            p.taunts = {7};
            room->Add({0, TransportKind::Udp, static_cast<uint32_t>(user)}, p, Table{});
            // Each player asks for the room's state as soon as he is in, the same request Snapshot
            // makes later.
            Raise(user, 84, Table{});
        }
    }
    // Hands an event to the room as if it came from that actor. The value lives on this stack
    // frame, so the pointer is good only until OnEvent returns.
    void Raise(int32_t actor, uint8_t code, Table data) {
        const Value v(std::move(data));
        room->OnEvent(actor, code, &v, true);
    }
    // Puts a player in play on a team, sent as a 16-bit number: 0 in the modes without teams, 1
    // for red, 2 for blue. It also serves to bring a dead player back, and fails the test if he is
    // not alive afterwards.
    void Spawn(int32_t actor, int16_t team) {
        Raise(actor, 100, Table{{uint8_t{239}, team}});
        ASSERT_TRUE(Alive(actor)) << actor;
    }
    // A single move event: the player is at the new place at once, with no time passed and no path
    // walked between.
    void MoveTo(int32_t actor, const glm::vec3& p) { Raise(actor, 99, At(p)); }
    // Team deathmatch on OilPlant_02, red (1) and blue (2) in play: a place
    // behind the closed red gate, one in sight of the shooter's place.
    struct Sight {
        // The field order matters, because tests unpack this by position into hidden, seen and
        // shooter.
        glm::vec3 hidden, seen, shooter;
    } redGate;
    void OpenAtTheRedGate() {
        Open(mode::kTeamDeathmatch, "OilPlant_02", 2);
        Spawn(1, 1);
        Spawn(2, 2);
        ASSERT_EQ(map->gates.size(), 2u);
        // The middle of the closed leaf. The hidden place is 13 units from it on one side in z;
        // the seen and the shooter's places lie on the other side, 9 and 17 units off and both 6
        // aside in x, so those two have 8 clear units between them.
        const glm::vec3 leaf = (map->gates[0].min + map->gates[0].max) * 0.5f;
        redGate = {glm::vec3(leaf.x, 0.5f, leaf.z - 13), glm::vec3(leaf.x + 6, 0.5f, leaf.z + 9),
                   glm::vec3(leaf.x + 6, 0.5f, leaf.z + 17)};
    }
    // Judges a strike by whether player 1 hears the shot echoed, since a refused shot is not
    // passed on. No time passes here, so callers let the clock run between two shots.
    bool SniperStrikes(int32_t shooter, int32_t target) {
        const size_t echoes = Of(97).size();
        Raise(shooter, 97, Shot(4, {target}));
        return Of(97).size() > echoes;
    }
    // Moves the clock in steps and ticks the room after each, as timers are worked off in Tick.
    // The time is rounded up to whole steps: Advance(250) with steps of 100 runs three of them and
    // moves the clock by 300.
    void Advance(int64_t ms, int64_t step = 100) {
        for (int64_t t = 0; t < ms; t += step) {
            now += step;
            room->Tick();
        }
    }
    // A copy of how the room sees the actor now, or nothing once he has left.
    std::optional<BattleRoom::ActorView> View(int32_t actor) const {
        for (const auto& a : room->Actors())
            if (a.number == actor)
                return a;
        return std::nullopt;
    }
    // False for a dead player and equally for one who is no longer in the room.
    bool Alive(int32_t actor) const {
        auto v = View(actor);
        return v && v->alive;
    }
    // What player 1 heard of an event code.
    std::vector<const Heard*> Of(uint8_t code, uint32_t peer = 1) const {
        // The pointers lead into `heard`, which may move its entries when it grows. Use them
        // before the next Raise or Advance, or copy the value out first.
        std::vector<const Heard*> out;
        for (const Heard& h : heard)
            if (h.code == code && h.peer == peer)
                out.push_back(&h);
        return out;
    }
    // The data of the latest such event, or null if that player heard none. It points into `heard`
    // as well, so the same limit on its life holds.
    const Table* Last(uint8_t code, uint32_t peer = 1) const {
        auto all = Of(code, peer);
        return all.empty() ? nullptr : &all.back()->data;
    }
    // Asks for the state as this player and returns the answer he got. It is a copy, so unlike
    // Last's result it stays good while more events arrive.
    Table Snapshot(int32_t actor) {
        Raise(actor, 84, Table{});
        return *Last(84, static_cast<uint32_t>(actor));
    }
    // Fires the machine gun at a target until it falls.
    void ShootDown(int32_t shooter, int32_t target) {
        // At most 60 shots 200 ms apart, so 12 seconds of game time. The loop stops at the first
        // shot that kills, and a target still standing after the last one fails the test.
        for (int i = 0; i < 60 && Alive(target); ++i) {
            Raise(shooter, 97, Shot(4, {target}));
            Advance(200);
        }
        ASSERT_FALSE(Alive(target));
    }

    MapFolder maps{engine::Resources::DataFolder() / "maps"};
    std::shared_ptr<const BattleMap> map;
    // In milliseconds. It starts above zero and is never set back, not even by a second Open.
    int64_t now = 1000;
    std::unique_ptr<BattleRoom> room;
    std::vector<Heard> heard;
    std::vector<std::string> refused;
};

// What happened to a flag in event 89, as the tests below meet it: 0 taken, 1 delivered, 2
// dropped, 3 sent home by its own team, 4 gone home by itself.
int16_t FlagEventType(const Table& t) {
    return *t.GetIf<int16_t>(uint8_t{85});
}
// The flag's own state within event 89: key 62 is 0 at home, 1 carried and 2 lying; key 63 is the
// carrier, or -1 for none; key 64 is the team and key 65 the place where it lies.
const Table& FlagOf(const Table& t) {
    return *t.GetIf<Table>(uint8_t{84});
}

// Takes the flags through their whole round in one room, each part starting from where the last
// one left the flag and the score. Players 1 and 3 are red, so one of them can leave while the
// other plays on.
TEST_F(ModeRoom, FlagsAreTakenDeliveredDroppedReturnedAndResetAsTheServerSays) {
    Open(mode::kCaptureTheFlag, "OilPlant_02", 3);
    Spawn(1, 1);
    Spawn(2, 2);
    Spawn(3, 1);
    const glm::vec3 red = map->flags[0].position, blue = map->flags[1].position;
    ASSERT_EQ(map->flags[0].team, 1);

    // The snapshot carries both flags at home with their bases.
    const Table snap = Snapshot(1);
    const Table* flags = snap.GetIf<Table>(uint8_t{79});
    ASSERT_NE(flags, nullptr);
    ASSERT_EQ(flags->Size(), 2u);
    for (const auto& entry : *flags) {
        const Table& f = *entry.value.If<Table>();
        EXPECT_EQ(*f.GetIf<int32_t>(uint8_t{62}), 0);
        EXPECT_EQ(*f.GetIf<int32_t>(uint8_t{63}), -1);
        EXPECT_NE(f.GetIf<Table>(uint8_t{238}), nullptr);
        EXPECT_NE(f.GetIf<int16_t>(uint8_t{64}), nullptr);
    }

    // Red takes the blue flag and brings it home: one point for red.
    MoveTo(1, blue);
    // Walking onto the enemy's flag is enough to take it; no separate request is made.
    ASSERT_EQ(Of(89).size(), 1u);
    EXPECT_EQ(FlagEventType(*Last(89)), 0);
    EXPECT_EQ(*FlagOf(*Last(89)).GetIf<int16_t>(uint8_t{64}), 2);
    EXPECT_EQ(*FlagOf(*Last(89)).GetIf<int32_t>(uint8_t{63}), 1);
    EXPECT_EQ(*FlagOf(*Last(89)).GetIf<int32_t>(uint8_t{62}), 1);
    MoveTo(1, red);
    EXPECT_EQ(FlagEventType(*Last(89)), 1);
    EXPECT_EQ(*FlagOf(*Last(89)).GetIf<int32_t>(uint8_t{62}), 0);
    // Red's points come first in the pair, blue's second.
    EXPECT_EQ(room->TeamPoints(), std::make_pair(1, 0));
    const Table* teams = Last(90)->GetIf<Table>(uint8_t{87});
    EXPECT_EQ(*teams->GetIf<Table>(uint8_t{1})->GetIf<int32_t>(uint8_t{67}), 1);

    // A carrier who leaves drops the flag where he stood; it goes home by itself later.
    MoveTo(3, blue);
    EXPECT_EQ(*FlagOf(*Last(89)).GetIf<int32_t>(uint8_t{63}), 3);
    room->Remove(3);
    EXPECT_EQ(FlagEventType(*Last(89)), 2);
    EXPECT_EQ(*FlagOf(*Last(89)).GetIf<int32_t>(uint8_t{62}), 2);
    // Sent raised by what the clients lower a lying flag, so it shows on the ground.
    EXPECT_FLOAT_EQ(*FlagOf(*Last(89)).GetIf<Table>(uint8_t{65})->GetIf<float>(uint8_t{2}),
                    blue.y + 5.2f);
    // Stops 1000 ms short of the reset, where the flag must still lie, and the next step goes 1000
    // ms past it. Together they pin the moment without depending on the exact tick.
    Advance(kFlagResetMs - 1000);
    EXPECT_EQ(FlagEventType(*Last(89)), 2);
    Advance(2000);
    EXPECT_EQ(FlagEventType(*Last(89)), 4);

    // A carrier shot down drops it; its own team touching it sends it home.
    MoveTo(1, blue);
    MoveTo(2, blue + glm::vec3(3, 0, 0));
    EXPECT_EQ(FlagEventType(*Last(89)), 0);  // blue walking by its carried flag changes nothing
    // Player 1 still carries the flag here, so his death is what drops it.
    ShootDown(2, 1);
    EXPECT_EQ(FlagEventType(*Last(89)), 2);
    MoveTo(2, blue + glm::vec3(2, 0, 0));
    EXPECT_EQ(FlagEventType(*Last(89)), 3);
    EXPECT_EQ(*FlagOf(*Last(89)).GetIf<int32_t>(uint8_t{62}), 0);

    // Kills give no team points here; three deliveries end the round.
    EXPECT_EQ(room->TeamPoints(), std::make_pair(1, 0));
    // The dead carrier needs time before he can come back; Spawn asserts that he is alive.
    Advance(6000);
    Spawn(1, 1);
    // Two deliveries on top of the first make three, the number that ends the round. The blue kill
    // above left the score at 1 to 0.
    for (int i = 0; i < 2; ++i) {
        MoveTo(1, blue);
        MoveTo(1, red);
    }
    EXPECT_EQ(room->TeamPoints(), std::make_pair(3, 0));
    // The end of the round is announced from a tick, so the clock has to move once after the last
    // delivery.
    Advance(100);
    ASSERT_NE(Last(92), nullptr);
    // Key 50 holds the result by team, red first: 1, 0 means red won.
    EXPECT_EQ(*Last(92)->GetIf<engine::realtime::Int16Array>(uint8_t{50}),
              (engine::realtime::Int16Array{1, 0}));
    EXPECT_TRUE(refused.empty()) << refused.front();
}

TEST_F(ModeRoom, ABearerLostInTheAirDropsTheFlagOnTheGroundHeToldUnlessTheMapSaysOtherwise) {
    // Blue is player 1; a red bearer for each case, who takes the flag, leaps
    // and is lost there (leaving drops it as a death does).
    Open(mode::kCaptureTheFlag, "OilPlant_02", 5);
    Spawn(1, 2);
    const glm::vec3 blue = map->flags[1].position;
    ASSERT_EQ(map->flags[1].team, 2);
    // Ten units above the flag's stand, so a flag dropped at the bearer's height is easily told
    // from one dropped on the ground.
    const glm::vec3 air = blue + glm::vec3(0, 10, 0);
    struct Case {
        const char* what;
        std::optional<float> told;
        float lies;  // the flag's height once dropped
    };
    // A told ground counts only if it lies between the map's floor and the bearer. Told 0, the
    // flag lies at 0 and is sent as 5.2; told -5, nothing, or a height 3 above himself, it lies
    // where he was, so it is sent as his height plus 5.2.
    const Case cases[] = {{"the ground he told", 0.0f, 0.0f},
                          {"no word of the ground", std::nullopt, air.y},
                          {"a ground under the map's floor", -5.0f, air.y},
                          {"a ground above him", air.y + 3, air.y}};
    // Each case uses up one bearer, who leaves the room at its end: players 2 to 5 for the four
    // cases.
    int32_t bearer = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Spawn(bearer, 1);
        MoveTo(bearer, blue);
        ASSERT_EQ(FlagEventType(*Last(89)), 0);
        Table up = At(air);
        // Key 6 of a move is the height of the ground below the player. It is left out entirely
        // for the case without word of it.
        if (c.told)
            up.Set(uint8_t{6}, *c.told);
        Raise(bearer, 99, std::move(up));
        room->Remove(bearer++);
        ASSERT_EQ(FlagEventType(*Last(89)), 2);
        // Sent raised by what the clients lower a lying flag.
        EXPECT_FLOAT_EQ(*FlagOf(*Last(89)).GetIf<Table>(uint8_t{65})->GetIf<float>(uint8_t{2}),
                        c.lies + 5.2f);
        // Blue takes it home.
        MoveTo(1, glm::vec3(blue.x, c.lies, blue.z));
        // This also puts the flag back on its stand, which the next bearer needs to be able to
        // take it there.
        ASSERT_EQ(FlagEventType(*Last(89)), 3);
    }
    EXPECT_TRUE(refused.empty()) << refused.front();
}

// Follows one control point from neutral through a capture, a standstill and its completion to the
// points it yields. The other two points are never approached, so the score comes from this one
// alone.
TEST_F(ModeRoom, ControlPointsAreCapturedByOneTeamAloneAndScoreWhileHeld) {
    Open(mode::kControlPoints, "Factory", 2);
    Spawn(1, 1);
    Spawn(2, 2);
    const Table snap = Snapshot(1);
    const Table* points = snap.GetIf<Table>(uint8_t{78});
    ASSERT_NE(points, nullptr);
    ASSERT_EQ(points->Size(), 3u);
    for (const auto& entry : *points) {
        const Table& p = *entry.value.If<Table>();
        // A neutral point: state 0 and no owning team, written as -1.
        EXPECT_EQ(*p.GetIf<int32_t>(uint8_t{59}), 0);
        EXPECT_EQ(*p.GetIf<int16_t>(uint8_t{60}), -1);
        EXPECT_NE(p.GetIf<uint8_t>(uint8_t{58}), nullptr);
        EXPECT_NE(p.GetIf<Table>(uint8_t{238}), nullptr);
    }
    const PointSpot& first = map->points[0];
    // Returns a copy of the point in the latest event 88, so it can be kept while the clock runs
    // on.
    auto lastPoint = [&] { return *Last(88)->GetIf<Table>(uint8_t{82}); };

    // Red alone on point 1: the capture moves, then red holds it.
    MoveTo(1, first.position);
    Advance(3000);
    Table p = lastPoint();
    EXPECT_EQ(*p.GetIf<int16_t>(uint8_t{61}), first.index);
    EXPECT_EQ(*p.GetIf<int32_t>(uint8_t{59}), 1);
    EXPECT_EQ(*p.GetIf<int16_t>(uint8_t{60}), 1);
    const uint8_t progress = *p.GetIf<uint8_t>(uint8_t{58});
    // A range rather than a number, as the exact share depends on the ticks. Three seconds give
    // about 30 of 100, so the eight further seconds below are enough to fill it to 100.
    EXPECT_GE(progress, 20);
    EXPECT_LE(progress, 40);

    // Blue joins: contested, nothing moves.
    MoveTo(2, first.position + glm::vec3(1, 0, 0));
    // With both teams on the point the room must send nothing about it at all, so the number of
    // events is compared and not just the last progress.
    const size_t events = Of(88).size();
    Advance(3000);
    EXPECT_EQ(Of(88).size(), events);

    // Far off the point, so red stands on it alone again and the capture goes on from where it
    // stopped.
    MoveTo(2, glm::vec3(55, 0.5f, 0));
    Advance(8000);
    p = lastPoint();
    EXPECT_EQ(*p.GetIf<int32_t>(uint8_t{59}), 2);
    EXPECT_EQ(*p.GetIf<int16_t>(uint8_t{60}), 1);
    EXPECT_EQ(*p.GetIf<uint8_t>(uint8_t{58}), 100);

    // Held, it gives red a team point every few seconds; blue has none.
    const auto before = room->TeamPoints().first;
    Advance(kPointScoreMs * 2);
    // Two scoring periods must bring at least two points; a bound is used because the period
    // already under way may add one.
    EXPECT_GE(room->TeamPoints().first, before + 2);
    EXPECT_EQ(room->TeamPoints().second, 0);
    EXPECT_TRUE(refused.empty()) << refused.front();
}

TEST_F(ModeRoom, ZombieRoundInfectsHumansUntilNoneIsLeft) {
    Open(mode::kZombie, "Desert", 3);
    // The zombie figures travel with the room's game parameters.
    const Table join = room->JoinAnswer(1);
    // The figures sit three tables deep in the join answer, under keys 248, 50 and 69, and are
    // compared with the defaults of ZombieConfig.
    const Table* config =
        join.GetIf<Table>(uint8_t{248})->GetIf<Table>(uint8_t{50})->GetIf<Table>(uint8_t{69});
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(*config->GetIf<int32_t>(uint8_t{86}), ZombieConfig{}.waitInfectionMs);
    EXPECT_EQ(
        *config->GetIf<Table>(uint8_t{68})->GetIf<Table>(uint8_t{2})->GetIf<int32_t>(uint8_t{70}),
        ZombieConfig{}.boss.health);

    const glm::vec3 spot = map->spawns.front().position;
    for (int32_t actor = 1; actor <= 3; ++actor) {
        Spawn(actor, 0);
        EXPECT_EQ(View(actor)->team, zombie::kHumans);  // everybody starts human
    }
    // The round's phase is the last one announced to player 1. Events 73 without key 51 are about
    // a player and are passed over.
    auto phase = [&] {
        uint8_t last = 0;
        for (const Heard* h : Of(73))
            if (const uint8_t* p = h->data.GetIf<uint8_t>(uint8_t{51}))
                last = *p;
        return last;
    };
    EXPECT_EQ(phase(), zombie::kBossInfection);
    // The extra 200 ms let two ticks run after the wait is over, in which the room picks its boss.
    Advance(ZombieConfig{}.waitInfectionMs + 200);
    std::vector<int32_t> humans;
    int32_t boss = 0;
    // Which player becomes the boss is left to the room, so the test finds him by the event that
    // names an actor and gives him the boss kind under key 10.
    for (const Heard* h : Of(73))
        if (h->actor > 0 && h->data.Contains(uint8_t{10}) &&
            *h->data.GetIf<uint8_t>(uint8_t{10}) == zombie::kBoss)
            boss = h->actor;
    ASSERT_NE(boss, 0);
    EXPECT_EQ(View(boss)->team, zombie::kZombies);
    EXPECT_EQ(View(boss)->health, ZombieConfig{}.boss.health);
    for (int32_t actor = 1; actor <= 3; ++actor)
        if (actor != boss)
            humans.push_back(actor);
    EXPECT_EQ(*Snapshot(1).GetIf<Table>(uint8_t{51})->GetIf<int32_t>(uint8_t{97}), boss);

    // The boss strikes within its reach; too fast is refused.
    for (int32_t actor : {boss, humans[0], humans[1]})
        MoveTo(actor, spot);
    Raise(boss, 97, Shot(1, {humans[0]}));
    // This strike takes half of the boss's damage figure from a human's 100 health.
    EXPECT_EQ(View(humans[0])->health, 100 - ZombieConfig{}.boss.damage / 2);
    // The same blow again in the same millisecond is too fast. The total of exactly 1 also shows
    // that nothing before it was refused.
    Raise(boss, 97, Shot(1, {humans[0]}));
    EXPECT_EQ(refused.size(), 1u);
    // Humans hurt zombies, zombies never hurt zombies.
    for (int32_t human : humans) {
        // Strikes a second apart until the human changes sides; the pause keeps each blow from
        // being refused as too fast.
        while (View(human)->team == zombie::kHumans) {
            Advance(1000);
            Raise(boss, 97, Shot(1, {human}));
        }
        const Table* infection = nullptr;
        // Picks the event that tells of this human's infection: key 97 names who infected him, and
        // the other keys his new team, kind and health.
        for (const Heard* h : Of(73))
            if (h->actor == human && h->data.Contains(uint8_t{97}))
                infection = &h->data;
        ASSERT_NE(infection, nullptr);
        EXPECT_EQ(*infection->GetIf<int32_t>(uint8_t{97}), boss);
        EXPECT_EQ(*infection->GetIf<int16_t>(uint8_t{239}), zombie::kZombies);
        EXPECT_EQ(*infection->GetIf<uint8_t>(uint8_t{10}), zombie::kRegular);
        EXPECT_EQ(*infection->GetIf<int32_t>(uint8_t{100}), ZombieConfig{}.regular.health);
        // An infected human does not die and spawn again; he goes on as a zombie at once.
        EXPECT_TRUE(View(human)->alive);
    }
    // No human left: the zombies win the round.
    Advance(200);
    ASSERT_NE(Last(92), nullptr);
    // The zombies' win is team 1's.
    EXPECT_EQ(*Last(92)->GetIf<engine::realtime::Int16Array>(uint8_t{50}),
              (engine::realtime::Int16Array{1, 0}));
    EXPECT_EQ(phase(), zombie::kEnd);
}

TEST_F(ModeRoom, WeaponsOnTheGroundAreTakenInReachAndDroppedByTheDead) {
    Open(mode::kDeathmatch, "Desert", 2);
    Spawn(1, 0);
    Spawn(2, 0);
    // The map's rocket launcher lies there from the start.
    const Table drops = *Snapshot(1).GetIf<Table>(uint8_t{23});
    // The drop ids are given by the room, so the launcher is found by its weapon type under key 98
    // and its id is read from key 55.
    int32_t rocketDrop = 0;
    for (const auto& entry : drops) {
        const Table& d = *entry.value.If<Table>();
        if (*d.GetIf<uint8_t>(uint8_t{98}) == weapon::kRocketLauncher)
            rocketDrop = *d.GetIf<int32_t>(uint8_t{55});
        EXPECT_NE(d.GetIf<std::string>(uint8_t{99}), nullptr);
        EXPECT_NE(d.GetIf<Table>(uint8_t{54}), nullptr);
    }
    ASSERT_GE(rocketDrop, kFirstDropId);
    // The place comes from the map's data and not from the drop, so the reach is measured from
    // where the map says the weapon lies.
    glm::vec3 rocketSpot{0};
    for (const WeaponSpot& w : map->weapons)
        if (w.weaponType == weapon::kRocketLauncher)
            rocketSpot = w.position;

    struct Case {
        const char* name;
        Table pick;
        glm::vec3 at;
    };
    const Case refusedCases[] = {
        {"out of reach", Table{{uint8_t{55}, rocketDrop}}, rocketSpot + glm::vec3(6, 0, 0)},
        {"no such drop", Table{{uint8_t{55}, rocketDrop + 77}}, rocketSpot},
        {"an id that is text", Table{{uint8_t{55}, "1"}}, rocketSpot},
    };
    // Each case must be refused once and stay unheard by player 2. The first fails by distance
    // alone, as its id is the right one; the other two stand on the spot itself.
    for (const Case& k : refusedCases) {
        MoveTo(1, k.at);
        const size_t before = refused.size();
        Raise(1, 63, k.pick);
        EXPECT_EQ(refused.size(), before + 1) << k.name;
        EXPECT_TRUE(Of(63, 2).empty()) << k.name;
    }

    // Taken in reach: everyone hears the weapon table in slot 1, and the
    // machine gun it replaces lies there instead.
    MoveTo(1, rocketSpot + glm::vec3(1, -0.5f, 0));
    Raise(1, 63, Table{{uint8_t{55}, rocketDrop}});
    const Table* pick = Last(63, 2);
    ASSERT_NE(pick, nullptr);
    EXPECT_EQ(Of(63, 2).back()->actor, 1);
    EXPECT_EQ(*pick->GetIf<int32_t>(uint8_t{55}), rocketDrop);
    EXPECT_EQ(*pick->GetIf<int32_t>(uint8_t{89}), 1);
    // The pick-up carries the weapon type as a 32-bit number, while a drop carries it as a byte.
    // GetIf asks for the exact type, so the two must not be mixed.
    EXPECT_EQ(*pick->GetIf<int32_t>(uint8_t{98}), weapon::kRocketLauncher);
    const Table* swapped = Last(62, 2);
    ASSERT_NE(swapped, nullptr);
    EXPECT_EQ(Of(62, 1).back()->actor, 0);  // the server's drop: its dropper sees it too
    EXPECT_EQ(*swapped->GetIf<uint8_t>(uint8_t{98}), weapon::kMachineGun);
    // Copied out now, as the next Raise may move the entry that `swapped` points to.
    const int32_t swappedId = *swapped->GetIf<int32_t>(uint8_t{55});
    Raise(2, 63, Table{{uint8_t{55}, rocketDrop}});  // gone already
    // Player 2's attempt at the drop already taken adds no second pick-up.
    EXPECT_EQ(Of(63, 2).size(), 1u);

    // The swapped weapon goes after a while; the map's comes back.
    Advance(kWeaponRespawnMs + 200, 200);
    bool back = false;
    // A weapon that comes back is a new drop with a new id; the comparison leaves out the one that
    // lay there at the start.
    for (const Heard* h : Of(62, 2))
        back |= *h->data.GetIf<uint8_t>(uint8_t{98}) == weapon::kRocketLauncher &&
                *h->data.GetIf<int32_t>(uint8_t{55}) != rocketDrop;
    EXPECT_TRUE(back);
    // By now the swapped machine gun has outlived its time on the ground, so event 61 must name
    // its id as the last one removed.
    Advance(kDropLifeMs, 500);
    ASSERT_FALSE(Of(61, 2).empty());
    EXPECT_EQ(*Last(61, 2)->GetIf<int32_t>(uint8_t{55}), swappedId);

    // A dead soldier drops the weapon in hand where he fell.
    MoveTo(1, rocketSpot + glm::vec3(4, -0.5f, 0));
    // The two stand 8 units apart on either side of the launcher's spot, player 1 with the
    // launcher he picked up earlier.
    MoveTo(2, rocketSpot + glm::vec3(-4, -0.5f, 0));
    const size_t dropsBefore = Of(62, 1).size();
    ShootDown(2, 1);
    // Exactly one drop: what he had in hand, not the rest of his weapons.
    ASSERT_EQ(Of(62, 1).size(), dropsBefore + 1);
    EXPECT_EQ(*Last(62, 1)->GetIf<uint8_t>(uint8_t{98}), weapon::kRocketLauncher);
}

TEST_F(ModeRoom, ABlowNeedsALiveProjectileAndTheServerFindsWhoTheBlastReaches) {
    // The launcher comes first in the list, so it replaces the machine gun of the default weapons.
    Open(mode::kDeathmatch, "Desert", 2, {Weapon(weapon::kRocketLauncher), Weapon(3), Weapon(1)});
    Spawn(1, 0);
    Spawn(2, 0);
    const glm::vec3 here = map->spawns.front().position;
    MoveTo(1, here);
    MoveTo(2, here + glm::vec3(0, 0, 20));
    // One unit from player 2 and 19 from the shooter, so the blast reaches the target and not the
    // one who fired.
    const glm::vec3 blast = here + glm::vec3(0, 0, 19);

    struct Case {
        const char* name;
        int64_t wait;
        glm::vec3 at;
        bool launched;
        bool hurts;
    };
    // The four cases separate the conditions: no launch at all, a proper one, one that is too old
    // after 8 seconds, and one asked to be 150 units away after only 200 ms.
    const Case cases[] = {
        {"a blow without a launch", 500, blast, false, false},
        {"a blow by a launch in time", 500, blast, true, true},
        {"a blow after the projectile's life", 8000, blast, true, false},
        {"a blow farther than the projectile flies", 200, here + glm::vec3(0, 0, 150), true, false},
    };
    for (const Case& k : cases) {
        Advance(2000);
        if (k.launched)
            Raise(1, 97, Shot(weapon::kRocketLauncher, {}, kLaunchLaunch));
        Advance(k.wait);
        // Taken after the launch and the wait, so what follows is measured for the blow alone.
        const int32_t health = View(2)->health;
        const size_t echoes = Of(97, 2).size();
        const size_t refusals = refused.size();
        // The shooter names nobody: the server finds the victim itself.
        Raise(1, 97, Shot(weapon::kRocketLauncher, {}, kLaunchBlow, k.at));
        if (k.hurts) {
            EXPECT_LT(View(2)->health, health) << k.name;
            ASSERT_EQ(Of(97, 2).size(), echoes + 1) << k.name;
            const auto& targets = *Last(97, 2)->GetIf<ObjectArray>(uint8_t{86});
            ASSERT_EQ(targets.size(), 1u) << k.name;
            EXPECT_EQ(*targets[0].If<Table>()->GetIf<int32_t>(uint8_t{94}), 2) << k.name;
            // One launch, one blow.
            Raise(1, 97, Shot(weapon::kRocketLauncher, {}, kLaunchBlow, k.at));
        }
        // One refusal comes out in either kind of case: the blow itself when it does not count, or
        // the second blow for the same launch when the first one did.
        EXPECT_EQ(refused.size(), refusals + 1) << k.name;
        if (!k.hurts) {
            EXPECT_EQ(View(2)->health, health) << k.name;
        }
    }
}

// A shot of an item: its stamp, and for a launch its landing and start.
Table ItemShot(uint8_t type, uint8_t launch, int64_t stamp, glm::vec3 at,
               std::optional<int64_t> landing = {}, std::vector<int32_t> targets = {}) {
    Table shot = Shot(type, std::move(targets), launch, at);
    // An item's own shot is an event without key 16, so the launch that Shot has just set is taken
    // out again.
    if (launch == kLaunchShot)
        shot.Remove(uint8_t{16});
    // The stamp names the item for the rest of its life: later shots, blows and turret actions
    // find it by this number. Key 9, if given, is the time its life ends, and key 14 the place it
    // started from.
    shot.Set(uint8_t{8}, stamp);
    if (landing) {
        shot.Set(uint8_t{9}, *landing);
        shot.Set(uint8_t{14}, At(at));
    }
    return shot;
}

// The stamps of a player's items in a snapshot, with each item's weapon type.
std::map<int32_t, uint8_t> SnapshotItems(const Table& snapshot, int32_t owner) {
    // Items sit under key 74, by owner and then by stamp. The result is empty when the owner has
    // no entry, so "no items" and "not listed" read the same.
    std::map<int32_t, uint8_t> out;
    const Table* all = snapshot.GetIf<Table>(uint8_t{74});
    const Table* own = all ? all->GetIf<Table>(owner) : nullptr;
    if (own)
        for (const auto& e : *own)
            out[e.key.AsInt32()] = *e.value.If<Table>()->GetIf<uint8_t>(uint8_t{91});
    return out;
}

TEST_F(ModeRoom, PlacedItemsLiveUnderTheirStampForJoinersUntilTheyBlowOrEnd) {
    Open(mode::kDeathmatch, "Desert", 2, {Weapon(weapon::kRocketLauncher), Weapon(3), Weapon(1)});
    Spawn(1, 0);
    Spawn(2, 0);
    const glm::vec3 here = map->spawns.front().position;
    MoveTo(1, here);
    MoveTo(2, here + glm::vec3(0, 0, 6));
    const glm::vec3 mineAt = here + glm::vec3(0, 0, 4);
    // The clock still stands at 1000, so the stamps are 1200, 1201 and 1202. Each item needs its
    // own, as the stamp is its key.
    const int64_t touch = now + 200, time = now + 201, turret = now + 202;

    // Placements are heard by all and shown to whoever asks for the state.
    size_t refusals = refused.size();
    Raise(1, 97, ItemShot(105, kLaunchLaunch, touch, mineAt, touch + 60000));
    Raise(1, 97, ItemShot(104, kLaunchLaunch, time, mineAt, time + 3000));
    Raise(1, 97, ItemShot(kTurretMachineGun, kLaunchLaunch, turret, here, turret + 60000));
    ASSERT_EQ(refused.size(), refusals) << refused.back();
    // Three placements, three echoes to the other player.
    ASSERT_EQ(Of(97, 2).size(), 3u);
    EXPECT_EQ(*Last(97, 2)->GetIf<uint8_t>(uint8_t{16}), kLaunchLaunch);
    EXPECT_EQ(SnapshotItems(Snapshot(2), 1),
              (std::map<int32_t, uint8_t>{{static_cast<int32_t>(touch), 105},
                                          {static_cast<int32_t>(time), 104},
                                          {static_cast<int32_t>(turret), kTurretMachineGun}}));
    // Nobody is shown his own items.
    EXPECT_TRUE(SnapshotItems(Snapshot(1), 1).empty());

    struct Case {
        const char* name;
        Table shot;
        bool taken;
        bool hurts;
    };
    // The clock is now at 1500, about 0.3 seconds after the turret's stamp of 1202, so a turret
    // shot is still too early.
    Advance(500);
    const Case early[] = {
        {"a shot under a stamp nobody placed", ItemShot(105, kLaunchShot, touch + 7, mineAt), false,
         false},
        {"a turret shot of a mine", ItemShot(105, kLaunchTurretShot, touch, mineAt, {}, {2}), false,
         false},
        {"a turret shot within two seconds of its placing",
         ItemShot(kTurretMachineGun, kLaunchTurretShot, turret, here, {}, {2}), false, false},
        {"where a turret looks", ItemShot(kTurretMachineGun, kLaunchTurretControl, turret, here),
         true, false},
        {"a placement past the owner's reach",
         ItemShot(106, kLaunchLaunch, touch + 9, here + glm::vec3(0, 0, 200), touch + 9000), false,
         false},
    };
    // A case that is taken must be echoed once and not refused, and the other way round. In
    // neither may player 2 lose health: telling where a turret looks is passed on but strikes
    // nobody.
    for (const Case& k : early) {
        const int32_t health = View(2)->health;
        const size_t echoes = Of(97, 2).size();
        refusals = refused.size();
        Raise(1, 97, k.shot);
        EXPECT_EQ(Of(97, 2).size(), echoes + (k.taken ? 1 : 0)) << k.name;
        EXPECT_EQ(refused.size(), refusals + (k.taken ? 0 : 1)) << k.name;
        EXPECT_EQ(View(2)->health, health) << k.name;
    }

    // This brings the clock to 3500, about 2.3 seconds after the turret's stamp, so it may now
    // fire. The time mine, which lives until 4201, is still there.
    Advance(2000);
    // The turret hurts the one it names in its reach; the mine's explosion
    // hurts whom the server finds, once.
    int32_t health = View(2)->health;
    Raise(1, 97, ItemShot(kTurretMachineGun, kLaunchTurretShot, turret, here, {}, {2}));
    EXPECT_LT(View(2)->health, health);
    health = View(2)->health;
    Raise(1, 97, ItemShot(105, kLaunchShot, touch, mineAt));
    EXPECT_LT(View(2)->health, health);
    const auto& targets = *Last(97, 2)->GetIf<ObjectArray>(uint8_t{86});
    // The shot named no targets; the one in the echo was put there by the server.
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(*targets[0].If<Table>()->GetIf<int32_t>(uint8_t{94}), 2);
    refusals = refused.size();
    Raise(1, 97, ItemShot(105, kLaunchShot, touch, mineAt));
    // The mine was used up by its explosion, so its stamp names nothing any more.
    EXPECT_EQ(refused.size(), refusals + 1);
    // The turret is withdrawn; the time mine's life runs out.
    health = View(2)->health;
    Raise(1, 97, ItemShot(kTurretMachineGun, kLaunchBlow, turret, here));
    // A blow for a turret only takes it away and harms nobody, unlike a blow of a projectile.
    EXPECT_EQ(View(2)->health, health);
    EXPECT_EQ(*Last(97, 2)->GetIf<uint8_t>(uint8_t{16}), kLaunchBlow);
    // The mine has exploded and the turret is withdrawn, so the time mine is the one left. One
    // second later the clock is at 4500, past the mine's end at 4201.
    EXPECT_EQ(SnapshotItems(Snapshot(2), 1).size(), 1u);
    Advance(1000);
    EXPECT_TRUE(SnapshotItems(Snapshot(2), 1).empty());

    // A launched rocket is shown until it blows in a shot of its stamp.
    const int64_t rocket = now + 200;
    Raise(1, 97, ItemShot(weapon::kRocketLauncher, kLaunchLaunch, rocket, mineAt, rocket + 400));
    EXPECT_EQ(SnapshotItems(Snapshot(2), 1).count(static_cast<int32_t>(rocket)), 1u);
    // The rocket was stamped 4700 and given until 5100. At 5000 it is still in flight and its blow
    // counts.
    Advance(500);
    health = View(2)->health;
    Raise(1, 97, ItemShot(weapon::kRocketLauncher, kLaunchShot, rocket, mineAt));
    EXPECT_LT(View(2)->health, health);
    EXPECT_TRUE(SnapshotItems(Snapshot(2), 1).empty());
}

TEST_F(ModeRoom, APlayerHoldsFewPlacedItemsAndTheyGoAtTheEndOfTheirLife) {
    Open(mode::kDeathmatch, "Desert", 2);
    Spawn(1, 0);
    const glm::vec3 here = map->spawns.front().position;
    MoveTo(1, here);
    size_t refusals = refused.size();
    // Five placements with stamps 1200 to 1204. Four are held and the fifth is refused, since a
    // player may not have more at once.
    for (int64_t i = 0; i < 5; ++i)
        Raise(1, 97, ItemShot(105, kLaunchLaunch, now + 200 + i, here, now + 1200 + i));
    EXPECT_EQ(refused.size(), refusals + 1);
    EXPECT_EQ(SnapshotItems(Snapshot(2), 1).size(), 4u);
    // A life of none, or of more than two minutes, is no placement.
    Raise(1, 97, ItemShot(106, kLaunchLaunch, now + 300, here, now + 300));
    Raise(1, 97, ItemShot(106, kLaunchLaunch, now + 300, here, now + 300 + 200000));
    // The total of 3 is the fifth placement and the two with a life of 0 and of 200 seconds.
    EXPECT_EQ(refused.size(), refusals + 3);
    // Runs the clock past the one-second lives, with the room's slack added, so no item may be
    // left to show.
    Advance(1000 + kItemSlackMs + 200);
    EXPECT_TRUE(SnapshotItems(Snapshot(2), 1).empty());
}

TEST_F(ModeRoom, AKickVotePassesWithAMajorityAndTheKickedMayNotComeBack) {
    Open(mode::kDeathmatch, "Desert", 3);
    // The table that starts a vote: the target's user id under key 1, his actor number under key 5
    // and the reason under key 9. The reason is passed as a Value so that a case can give it a
    // wrong type.
    auto start = [](int32_t user, int32_t actor, Value reason) {
        Table t{{uint8_t{1}, user}, {uint8_t{5}, actor}};
        t.Set(uint8_t{9}, std::move(reason));
        return t;
    };
    struct Case {
        const char* name;
        int32_t from;
        Table table;
    };
    // In each case one thing is wrong. Key 2 is a vote, so a table with a reason and a vote would
    // be a start and an answer in one.
    const Case refusedCases[] = {
        {"a reason that is not a byte", 1, start(3, 3, Value(int32_t{1}))},
        {"the wrong user for the actor", 1, start(2, 3, Value(uint8_t{1}))},
        {"an instant kick", 1, start(3, 3, Value(uint8_t{4}))},
        {"a vote on oneself", 3, start(3, 3, Value(uint8_t{1}))},
        {"both a reason and a vote", 1,
         [&] {
             Table t = start(3, 3, Value(uint8_t{1}));
             t.Set(uint8_t{2}, true);
             return t;
         }()},
    };
    for (const Case& k : refusedCases) {
        const size_t before = refused.size();
        Raise(k.from, 70, k.table);
        EXPECT_EQ(refused.size(), before + 1) << k.name;
    }
    // A refused start is not announced to anybody.
    EXPECT_TRUE(Of(70).empty());

    Raise(1, 70, start(3, 3, Value(uint8_t{2})));
    const Table* started = Last(70, 2);
    ASSERT_NE(started, nullptr);
    EXPECT_EQ(*started->GetIf<int32_t>(uint8_t{1}), 3);
    // The starter counts as the first yes, so the vote opens at 1 yes under key 6 and 0 no under
    // key 7.
    EXPECT_EQ(*started->GetIf<int32_t>(uint8_t{6}), 1);
    EXPECT_EQ(*started->GetIf<int32_t>(uint8_t{7}), 0);
    EXPECT_EQ(*started->GetIf<uint8_t>(uint8_t{9}), 2);
    EXPECT_EQ(*started->GetIf<std::string>(uint8_t{10}), "P3");
    EXPECT_EQ(*started->GetIf<std::string>(uint8_t{11}), "P1");
    // Key 2 in the room's own event is the outcome; as long as it is missing the vote is still
    // running.
    EXPECT_FALSE(started->Contains(uint8_t{2}));
    // The target's own vote does not count; a second start is refused.
    const size_t before = refused.size();
    Raise(3, 70, Table{{uint8_t{1}, 3}, {uint8_t{5}, 3}, {uint8_t{2}, false}});
    Raise(2, 70, start(3, 3, Value(uint8_t{1})));
    EXPECT_EQ(refused.size(), before + 2);
    EXPECT_TRUE(room->TakeKicked().empty());

    // With three players and the target left out there are two voters. The starter's yes is one of
    // two and no majority; this second one decides it.
    Raise(2, 70, Table{{uint8_t{1}, 3}, {uint8_t{5}, 3}, {uint8_t{2}, true}});
    const Table* result = Last(70, 1);
    ASSERT_NE(result->GetIf<bool>(uint8_t{2}), nullptr);
    EXPECT_TRUE(*result->GetIf<bool>(uint8_t{2}));
    EXPECT_EQ(*result->GetIf<int32_t>(uint8_t{6}), 2);
    // TakeKicked hands out the actors to be removed once and is empty afterwards, while IsKicked
    // goes on knowing the user, which is what keeps him out.
    EXPECT_EQ(room->TakeKicked(), std::vector<int32_t>{3});
    EXPECT_TRUE(room->TakeKicked().empty());
    EXPECT_TRUE(room->IsKicked(3));
    EXPECT_FALSE(room->IsKicked(2));
}

// Voters who leave do not shrink the majority: the starter's own yes does
// not pass once the others have gone, and a newcomer has no vote.
TEST_F(ModeRoom, AKickVoteCountsTheVotersPresentAtItsStart) {
    Open(mode::kDeathmatch, "Desert", 5);
    // The vote is against player 5, so four voters are present when it starts: players 1 to 4.
    Raise(1, 70, Table{{uint8_t{1}, 5}, {uint8_t{5}, 5}, {uint8_t{9}, uint8_t{1}}});
    ASSERT_NE(Last(70, 2), nullptr);
    room->Remove(2);
    room->Remove(3);
    room->Remove(4);
    // A tick with only the starter left among the voters. Counted anew, his yes would be one of
    // one and pass; counted against the four at the start it must not.
    Advance(100);
    EXPECT_FALSE(Last(70)->Contains(uint8_t{2})) << "the vote ended with one yes of four";
    EXPECT_TRUE(room->TakeKicked().empty());
    EXPECT_FALSE(room->IsKicked(5));
    Advance(kVoteMs);
    ASSERT_NE(Last(70)->GetIf<bool>(uint8_t{2}), nullptr);
    // The outcome is a plain false once the time is up, not a vote that stays open.
    EXPECT_FALSE(*Last(70)->GetIf<bool>(uint8_t{2}));
    EXPECT_FALSE(room->IsKicked(5));
}

TEST_F(ModeRoom, AVoteNobodyAnswersFailsWhenItsTimeRunsOut) {
    Open(mode::kDeathmatch, "Desert", 4);
    Raise(1, 70, Table{{uint8_t{1}, 4}, {uint8_t{5}, 4}, {uint8_t{9}, uint8_t{1}}});
    // Checks 500 ms before the end of the vote and, after the next step, 500 ms past it.
    Advance(kVoteMs - 500);
    EXPECT_FALSE(Last(70)->Contains(uint8_t{2}));
    Advance(1000);
    ASSERT_NE(Last(70)->GetIf<bool>(uint8_t{2}), nullptr);
    EXPECT_FALSE(*Last(70)->GetIf<bool>(uint8_t{2}));
    EXPECT_FALSE(room->IsKicked(4));
}

TEST_F(ModeRoom, ChatLinesReachTheirAudienceAndTauntsCoolDown) {
    Open(mode::kTeamDeathmatch, "Desert", 3);
    Spawn(1, 1);
    Spawn(2, 2);
    Spawn(3, 1);
    // Key 80 is the kind of line: 249 goes to the sender's team. Left out, as in the line from
    // player 2 below, the room sends the line as 253 to both teams.
    Raise(1, 155, Table{{uint8_t{77}, "hold the bridge"}, {uint8_t{80}, uint8_t{249}}});
    ASSERT_NE(Last(155, 3), nullptr);
    EXPECT_EQ(Last(155, 2), nullptr);  // the other team does not hear a team line
    EXPECT_EQ(*Last(155, 3)->GetIf<std::string>(uint8_t{85}), "P1");
    EXPECT_EQ(*Last(155, 3)->GetIf<uint8_t>(uint8_t{80}), 249);
    EXPECT_EQ(*Last(155, 3)->GetIf<int16_t>(uint8_t{84}), 1);
    Advance(1000);
    Raise(2, 155, Table{{uint8_t{77}, "gg"}});
    ASSERT_NE(Last(155, 1), nullptr);
    EXPECT_EQ(*Last(155, 1)->GetIf<uint8_t>(uint8_t{80}), 253);

    struct Case {
        const char* name;
        Table line;
    };
    // Lines one after another, faster than the server takes them.
    const size_t publicLines = Of(155).size();
    Advance(1000);
    Raise(2, 155, Table{{uint8_t{77}, "one"}});
    Raise(2, 155, Table{{uint8_t{77}, "two"}});
    // Both lines were sent in the same millisecond, so just the first one gets through.
    EXPECT_EQ(Of(155).size(), publicLines + 1);
    const Case refusedCases[] = {
        {"a command", Table{{uint8_t{77}, "/ban P1"}}},
        {"a blank line", Table{{uint8_t{77}, "   "}}},
        {"text that is a number", Table{{uint8_t{77}, int32_t{5}}}},
        {"an overlong line", Table{{uint8_t{77}, std::string(kMaxChatBytes + 1, 'a')}}},
        {"a type of its own", Table{{uint8_t{77}, "hi"}, {uint8_t{80}, uint8_t{246}}}},
    };
    for (const Case& k : refusedCases) {
        // Waits longer than the pause between lines, so each case is refused for its content and
        // not for coming too soon.
        Advance(1100);
        const size_t before = refused.size();
        const size_t lines = Of(155).size();
        Raise(2, 155, k.line);
        EXPECT_EQ(refused.size(), before + 1) << k.name;
        EXPECT_EQ(Of(155).size(), lines) << k.name;
    }

    // A taunt the player has, then its cooldown; one he has not.
    auto taunt = [&](int32_t id) {
        // A taunt counts as made when player 2 hears it.
        const size_t before = Of(77, 2).size();
        Raise(1, 77, Table{{uint8_t{45}, int32_t{0}}, {uint8_t{55}, id}});
        return Of(77, 2).size() > before;
    };
    EXPECT_TRUE(taunt(7));
    Advance(kTauntCooldownMs - 100);
    EXPECT_FALSE(taunt(7));
    // Taunt 1 goes through while 7 is still cooling down, so the cooldown belongs to each taunt.
    // It is not in the profile's list, which holds just 7, yet it is allowed; 9 is not.
    EXPECT_TRUE(taunt(1));
    // From 100 ms before the end of the cooldown to 100 ms after it.
    Advance(200);
    EXPECT_TRUE(taunt(7));
    EXPECT_FALSE(taunt(9));
}

TEST_F(ModeRoom, HighPingAndIdlenessAreNoticedOnceEach) {
    Open(mode::kDeathmatch, "Desert", 2);
    Spawn(1, 0);
    Spawn(2, 0);
    // Counts the notices of one type that player 1 heard; the type is under key 65 of event 80.
    auto notices = [&](uint8_t type) {
        size_t n = 0;
        for (const Heard* h : Of(80))
            n += *h->data.GetIf<uint8_t>(uint8_t{65}) == type;
        return n;
    };
    Table laggy = At(map->spawns.front().position);
    // A move may report the player's ping in milliseconds under key 81, as a 16-bit number.
    laggy.Set(uint8_t{81}, int16_t{900});
    Raise(1, 99, laggy);
    Raise(1, 99, laggy);
    // Two moves with the high ping bring one notice, and it goes to the player concerned and not
    // to the other.
    EXPECT_EQ(notices(98), 1u);
    EXPECT_TRUE(Of(80, 2).empty());

    // Player 2 keeps moving; player 1 stands still until he is told.
    for (int i = 0; i < 130; ++i) {
        // Shifts by one unit on every other pass, so player 2 counts as moving. Player 1 sends
        // moves just as often but to the same place: sending events alone does not keep him from
        // being idle.
        MoveTo(2, map->spawns.front().position + glm::vec3(0, 0, static_cast<float>(i % 2)));
        MoveTo(1, map->spawns.front().position);
        Advance(1000, 1000);
    }
    EXPECT_EQ(notices(99), 1u);
    EXPECT_TRUE(Of(80, 2).empty());
}

TEST_F(ModeRoom, ATeamGateOpensForItsOwnTeamAndAClosedLeafStopsShots) {
    Open(mode::kTeamDeathmatch, "OilPlant_02", 2);
    Spawn(1, 1);
    Spawn(2, 2);
    ASSERT_EQ(map->gates.size(), 2u);
    ASSERT_EQ(map->gates[0].team, 1);
    const glm::vec3 leaf = (map->gates[0].min + map->gates[0].max) * 0.5f;
    const glm::vec3 inside = glm::vec3(leaf.x, 0.5f, leaf.z - 13);  // the red side, out of touch
    const glm::vec3 outside = glm::vec3(leaf.x + 6, 0.5f, leaf.z + 17);  // clear of the crate

    // Waits a second before firing so the shot cannot be turned away for coming too soon after the
    // last one.
    auto shotThrough = [&] {
        Advance(1000);
        const size_t echoes = Of(97).size();
        Raise(2, 97, Shot(4, {1}));
        return Of(97).size() > echoes;
    };
    MoveTo(1, inside);
    MoveTo(2, outside);
    Advance(2000);
    // Bit 0 of OpenGates stands for map->gates[0], the red gate.
    EXPECT_EQ(room->OpenGates() & 1u, 0u);
    EXPECT_FALSE(shotThrough());
    // The reason is checked as well as the refusal; otherwise a shot refused for its rate or range
    // would pass for one stopped by the gate.
    EXPECT_TRUE(refused.back().ends_with("no line of sight to the target")) << refused.back();

    // Red comes up to his gate: it opens, and the shot passes.
    MoveTo(1, glm::vec3(leaf.x, 0.5f, leaf.z - 5));
    Advance(200);
    EXPECT_NE(room->OpenGates() & 1u, 0u);
    EXPECT_TRUE(shotThrough());

    // Red walks off and blue stands at the red gate: it closes all the same.
    MoveTo(1, inside);
    MoveTo(2, glm::vec3(leaf.x, 0.5f, leaf.z + 4));
    // Time for the gate to close again after red has left; blue, 4 units from the leaf, must not
    // hold it open.
    Advance(3000);
    EXPECT_EQ(room->OpenGates() & 1u, 0u);
    EXPECT_FALSE(shotThrough());
    EXPECT_TRUE(refused.back().ends_with("no line of sight to the target")) << refused.back();
}

// The shooter aimed at what his screen showed: a target that stepped behind
// cover a moment ago can still be struck where it stood, but not once the
// rewind is past, and never where it did not stand in it.
TEST_F(ModeRoom, AShotStrikesWhereItsTargetStoodWithinTheRewindOnly) {
    ASSERT_NO_FATAL_FAILURE(OpenAtTheRedGate());
    // Copies of the three places, so later changes to the fixture would not reach them.
    const auto [hidden, seen, shooter] = redGate;
    auto struck = [&] { return SniperStrikes(2, 1); };
    MoveTo(2, shooter);
    MoveTo(1, seen);
    Advance(2000);
    // The cover used here is the closed leaf, so the gate must be shut before its effect on shots
    // means anything.
    ASSERT_EQ(room->OpenGates() & 1u, 0u);
    ASSERT_TRUE(struck()) << refused.back();

    // Out of sight now: the place it stood until a moment ago counts.
    MoveTo(1, hidden);
    // 100 ms inside the rewind; the further 200 ms below bring it 100 ms past it.
    Advance(kShotRewindMs - 100);
    EXPECT_TRUE(struck()) << refused.back();
    // Past the rewind only where it stands now counts.
    Advance(200);
    EXPECT_FALSE(struck());
    EXPECT_TRUE(refused.back().ends_with("no line of sight to the target")) << refused.back();

    // So with the shooter: he fired from where he stood a moment ago.
    MoveTo(1, seen);
    Advance(1000);
    // Now the target stands in the open and the shooter is behind the leaf, which tests the rewind
    // of the shooter's own place.
    MoveTo(2, hidden + glm::vec3(1, 0, 0));
    Advance(kShotRewindMs - 100);
    EXPECT_TRUE(struck()) << refused.back();
    Advance(200);
    EXPECT_FALSE(struck());
}

// A slow machine shows its player the others later and sends his shots
// later: the round trip his moves report widens the rewind, up to a second.
TEST_F(ModeRoom, TheShootersReportedPingWidensTheRewindUpToASecond) {
    ASSERT_NO_FATAL_FAILURE(OpenAtTheRedGate());
    const auto [hidden, seen, shooter] = redGate;
    auto struck = [&] { return SniperStrikes(2, 1); };
    struct Case {
        int16_t ping;
        int64_t hiddenForMs;
        bool struck;
    };
    // The ping is added to the rewind up to a limit. With a ping of 800 a target hidden for 1200
    // ms is still struck, but not 100 ms past the rewind plus 800. A ping of 3000 counts as
    // kMaxShotRewindPingMs, so 100 ms past that sum the shot fails too.
    for (const Case& c : {Case{0, kShotRewindMs + 100, false}, Case{800, 1200, true},
                          Case{800, kShotRewindMs + 900, false}, Case{3000, 1400, true},
                          Case{3000, kShotRewindMs + kMaxShotRewindPingMs + 100, false}}) {
        Table move = At(shooter);
        move.Set(uint8_t{81}, c.ping);
        Raise(2, 99, move);
        MoveTo(1, seen);
        // Long enough in the open for the target's earlier time in hiding to be over before the
        // next case is measured.
        Advance(3000);
        // The same shot must strike before the target hides, so a miss afterwards is due to the
        // cover.
        ASSERT_TRUE(struck()) << c.ping;
        MoveTo(1, hidden);
        Advance(c.hiddenForMs);
        EXPECT_EQ(struck(), c.struck) << "ping " << c.ping << ", hidden for " << c.hiddenForMs;
    }
}

TEST_F(ModeRoom, WhoOpensAGateDependsOnTheModeAndGatesOffLeaveThemOpen) {
    struct Case {
        const char* name;
        uint8_t mode;
        bool gates;
        int16_t team;  // of the one player, who stands at the red gate
        bool open;
    };
    const Case cases[] = {
        {"team deathmatch, red", mode::kTeamDeathmatch, true, 1, true},
        {"team deathmatch, blue", mode::kTeamDeathmatch, true, 2, false},
        {"flag capture, blue", mode::kCaptureTheFlag, true, 2, false},
        {"deathmatch, anyone", mode::kDeathmatch, true, 0, true},
        {"gates off", mode::kTeamDeathmatch, false, 2, true},
    };
    // Each case opens a new room on the same clock. The single player stands 4 units from the red
    // gate's leaf, so just the mode, his team and the gates setting decide whether it opens.
    for (const Case& k : cases) {
        GameParameters game;
        game.gates = k.gates;
        heard.clear();
        Open(k.mode, "OilPlant_02", 1, {Weapon(4), Weapon(3), Weapon(1)}, game);
        Spawn(1, k.team);
        const glm::vec3 leaf = (map->gates[0].min + map->gates[0].max) * 0.5f;
        MoveTo(1, glm::vec3(leaf.x, 0.5f, leaf.z + 4));
        Advance(500);
        EXPECT_EQ((room->OpenGates() & 1u) != 0, k.open) << k.name;
    }
}

TEST_F(ModeRoom, TheEscortMachineMovesOnlyWhileTheEscortsAloneStandByIt) {
    Open(mode::kEscort, "OilPlant_02", 2);
    Spawn(1, 1);
    Spawn(2, 2);
    const Table snap = Snapshot(1);
    const Table* machines = snap.GetIf<Table>(uint8_t{61});
    ASSERT_NE(machines, nullptr);
    EXPECT_EQ(*machines->GetIf<Table>(int32_t{0})->GetIf<int16_t>(uint8_t{239}), 1);
    // How far the machine has come along its path, from the latest event 78. Call it only once
    // such an event has been heard.
    auto progress = [&] { return *Last(78)->GetIf<Table>(uint8_t{62})->GetIf<float>(uint8_t{11}); };
    // The machine moves while it is pushed, so the players are put beside it again each second.
    // Blue stands 2 units away or far off at z 95. The loop ends early once player 1 has heard the
    // end of the round, event 92.
    auto push = [&](int seconds, bool withBlue) {
        for (int i = 0; i < seconds && !Last(92); ++i) {
            MoveTo(1, *room->EscortMachine());
            MoveTo(2,
                   withBlue ? *room->EscortMachine() + glm::vec3(2, 0, 0) : glm::vec3(0, 0.5f, 95));
            // One second in four ticks, a coarser step than the usual 100 ms.
            Advance(1000, 250);
        }
    };
    push(10, false);
    ASSERT_NE(Last(78), nullptr);
    EXPECT_EQ(*Last(78)->GetIf<uint8_t>(uint8_t{63}), 1);
    const float moved = progress();
    EXPECT_GT(moved, 0.0f);
    // Blue stands by it: it stops.
    push(10, true);
    // Key 12 is there while the machine moves and is missing while it stands.
    EXPECT_FALSE(Last(78)->GetIf<Table>(uint8_t{62})->Contains(uint8_t{12}));  // standing
    EXPECT_NEAR(progress(), moved, 0.01f);
    // Pushed to the end of its path, it wins the round for red.
    push(600, false);
    // Key 63 was 1 while the machine was on its way and is 2 once it has reached the end.
    EXPECT_EQ(*Last(78)->GetIf<uint8_t>(uint8_t{63}), 2);
    Advance(100);
    ASSERT_NE(Last(92), nullptr);
    EXPECT_EQ(*Last(92)->GetIf<engine::realtime::Int16Array>(uint8_t{50}),
              (engine::realtime::Int16Array{1, 0}));

    // Left where it stands until the time runs out, it wins for blue.
    heard.clear();
    // The list is cleared first because the end of the round above would otherwise still be the
    // last event 92.
    Open(mode::kEscort, "OilPlant_02", 2);
    Spawn(1, 1);
    Spawn(2, 2);
    // One second past the 30 minutes Open sets as the time limit, 1,801,000 ms in steps of a
    // second so that it takes 1801 ticks rather than ten times as many.
    Advance(30 * 60000 + 1000, 1000);
    ASSERT_NE(Last(92), nullptr);
    EXPECT_EQ(*Last(92)->GetIf<engine::realtime::Int16Array>(uint8_t{50}),
              (engine::realtime::Int16Array{0, 1}));
}

}  // namespace
