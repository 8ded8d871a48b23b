// A cheating client on the wire against the local backend's battle server:
// each cheat is refused while the honest road next to it still works.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "backend/battle/battle_server.h"
#include "backend/battle/battle_tables.h"
#include "backend/battle/map_rules.h"
#include "backend/battle/weapon_rules.h"
#include "engine/core/log.h"
#include "engine/resources/resources.h"
#include "tests/backend/battle/battle_wire.h"

namespace {

using namespace test::battle_wire;
namespace bb = backend::battle;

class CheatRoomTest : public BattleRoomTest {
protected:
    std::optional<bb::BattleRoom::ActorView> View(int32_t actor) {
        for (const auto& room : local.Battles().Rooms())
            for (const auto& a : room.actors)
                if (a.number == actor)
                    return a;
        return std::nullopt;
    }
    int32_t Health(int32_t actor) {
        auto v = View(actor);
        return v ? v->health + v->energy : -1;
    }
    size_t Refused() { return local.Battles().Refusals().size(); }
    // Raises a shot and waits for the other player to hear its echo.
    const Table* Echoed(test::RecordingClient& from, Table shot) {
        test::RecordingClient& to = &from == a ? *b : *a;
        const size_t heard = to.Count(97);
        from.Raise(97, Value(std::move(shot)));
        if (!RunUntil([&] { return to.Count(97) == heard + 1; }))
            return nullptr;
        return to.LastData(97);
    }
};

ObjectArray Targets(int32_t target, size_t times, uint8_t descriptor = 1) {
    ObjectArray list;
    for (size_t i = 0; i < times; ++i)
        list.push_back(Value(Table{{uint8_t{94}, target}, {uint8_t{68}, descriptor}}));
    return list;
}

// [SECTION] one target named many times

TEST(ShotPelletsTest, ARecordKeepsEachSoldierOncePerPelletAndNoMorePelletsThanTheWeaponFires) {
    struct Case {
        const char* name;
        int32_t pellets;
        std::vector<int32_t> named;
        std::vector<int32_t> kept;
    };
    const Case cases[] = {
        {"a rifle's one target named 32 times", 1, std::vector<int32_t>(32, 2), {2}},
        {"a rifle through two soldiers", 1, {2, 3, 2, 3}, {2, 3}},
        {"a shotgun's three pellets in one soldier", 8, {2, 2, 2}, {2, 2, 2}},
        {"a shotgun named 20 times", 8, std::vector<int32_t>(20, 2), std::vector<int32_t>(8, 2)},
        {"a shotgun over two soldiers",
         8,
         {2, 3, 2, 3, 2, 3, 2, 3, 2, 3},
         {2, 3, 2, 3, 2, 3, 2, 3}},
    };
    for (const Case& k : cases) {
        bb::ShotIn shot;
        for (int32_t t : k.named)
            shot.targets.push_back({t, 0, bb::kTargetPlayer});
        // Walls and items are not soldiers: they stay.
        shot.targets.push_back({1338, 0, 3});
        const size_t dropped = bb::KeepOncePerPellet(shot, k.pellets);
        std::vector<int32_t> kept;
        for (const auto& t : shot.targets)
            if (t.Type() == bb::kTargetPlayer)
                kept.push_back(t.targetId);
        EXPECT_EQ(kept, k.kept) << k.name;
        EXPECT_EQ(dropped, k.named.size() - k.kept.size()) << k.name;
        EXPECT_EQ(shot.targets.back().targetId, 1338) << k.name;
    }
    EXPECT_EQ(bb::PelletsOf(bb::weapon::kShotGun), 8);
    EXPECT_EQ(bb::PelletsOf(bb::weapon::kMachineGun), 1);
}

TEST_F(CheatRoomTest, OneSoldierNamedThirtyTwoTimesInAShotTakesOneHit) {
    InTheOpen();
    Settle();
    // The honest shot: one hit's worth.
    const Table* echo = Echoed(*a, Shot(4, 2));
    ASSERT_NE(echo, nullptr);
    const int32_t one = 200 - Health(2);
    ASSERT_GT(one, 0);
    ASSERT_LT(one, 100);
    RunFor(0.5);
    // The cheat: the same shot naming him 32 times.
    const size_t refused = Refused();
    Table cheat = Shot(4, 2);
    cheat.Set(uint8_t{86}, Targets(2, 32));
    echo = Echoed(*a, cheat);
    ASSERT_NE(echo, nullptr);
    EXPECT_EQ(echo->GetIf<ObjectArray>(uint8_t{86})->size(), 1u);
    EXPECT_GT(Refused(), refused);
    ASSERT_TRUE(View(2)->alive);
    // Two hits in all, within the weapon's damage band.
    EXPECT_GE(Health(2), 200 - 3 * one);
}

// [SECTION] grenades without a throw

// A record of a thrown or placed item: its launch (with its landing) or its
// blast or turret shot under the launch's stamp.
Table ItemShot(uint8_t type, const Table& at, int64_t stamp, std::optional<uint8_t> launch,
               ObjectArray targets = {}) {
    Table t{{uint8_t{11}, at},
            {uint8_t{12}, Table{{uint8_t{19}, uint8_t{127}},
                                {uint8_t{20}, uint8_t{254}},
                                {uint8_t{21}, uint8_t{127}}}},
            {uint8_t{91}, type},
            {uint8_t{8}, stamp}};
    if (launch == bb::kLaunchLaunch) {
        t.Set(uint8_t{9}, stamp + 60000);
        t.Set(uint8_t{14}, at);
    } else if (launch) {
        t.Set(uint8_t{16}, *launch);
    }
    if (!targets.empty())
        t.Set(uint8_t{86}, std::move(targets));
    return t;
}

TEST_F(CheatRoomTest, GrenadeShotsWithoutAThrowAreRefusedAndAThrownOneBlowsOnce) {
    InTheOpen();
    Settle();
    const Table feet = Point(10, 0.5f, 20);
    // The cheat: ten grenade hits in 200 ms, never thrown.
    const size_t refused = Refused();
    const size_t heard = b->Count(97);
    for (int i = 0; i < 10; ++i) {
        a->Raise(97, Value(ItemShot(16, feet, 0, std::nullopt, Targets(2, 1))));
        RunFor(0.02);
    }
    // Nor does a launch record without a throw give a projectile to blow.
    a->Raise(97, Value(ItemShot(16, feet, 4242, bb::kLaunchLaunch)));
    ASSERT_TRUE(RunUntil([&] { return Refused() == refused + 11; }));
    a->Raise(97, Value(ItemShot(16, feet, 4242, std::nullopt)));
    ASSERT_TRUE(RunUntil([&] { return Refused() == refused + 12; }));
    RunFor(0.2);
    EXPECT_EQ(b->Count(97), heard);
    EXPECT_EQ(Health(2), 200);

    // The honest throw: announced, its record, then its blow where he stands.
    a->Raise(60, Value(Table{}));
    ASSERT_TRUE(RunUntil([&] { return b->Count(60) == 1; }));
    RunFor(0.2);
    const int64_t stamp = local.Battles().NowMs() + 200;
    ASSERT_NE(Echoed(*a, ItemShot(16, feet, stamp, bb::kLaunchLaunch)), nullptr);
    RunFor(1.0);
    const Table* blast = Echoed(*a, ItemShot(16, feet, stamp, std::nullopt));
    ASSERT_NE(blast, nullptr);
    EXPECT_LT(Health(2), 200);
    const int32_t after = Health(2);
    // The same grenade blows once only.
    const size_t before = Refused();
    a->Raise(97, Value(ItemShot(16, feet, stamp, std::nullopt)));
    ASSERT_TRUE(RunUntil([&] { return Refused() == before + 1; }));
    EXPECT_EQ(Health(2), after);
}

// [SECTION] claimed head hits

TEST_F(CheatRoomTest, AHeadHitCountsOnlyWhereTheTargetsHeadWas) {
    InTheOpen();
    Settle();
    const float head = bb::kBodyHeight + bb::kHeadRadius;
    struct Case {
        const char* name;
        Table at;
        uint8_t claimed, echoed;
    };
    const Case cases[] = {
        {"a head hit at his head", Point(10, 0.5f + head, 20), 33, 33},
        {"a head hit at his feet", Point(10, 0.5f, 20), 33, 1},
        {"a head hit far from him", Point(0, 1, 0), 33, 1},
        {"a head hit above his head", Point(10, 0.5f + head + 4, 20), 33, 1},
        {"a body hit anywhere", Point(0, 1, 0), 1, 1},
        {"a groin hit stays the client's", Point(0, 1, 0), 17, 17},
    };
    for (const Case& k : cases) {
        Table shot = Shot(4, 2, k.claimed);
        shot.Set(uint8_t{11}, k.at);
        const size_t refused = Refused();
        const Table* echo = Echoed(*a, shot);
        ASSERT_NE(echo, nullptr) << k.name;
        const Table& target = *echo->GetIf<ObjectArray>(uint8_t{86})->front().If<Table>();
        const uint8_t* descriptor = target.GetIf<uint8_t>(uint8_t{68});
        ASSERT_NE(descriptor, nullptr) << k.name;
        EXPECT_EQ(*descriptor, k.echoed) << k.name;
        EXPECT_EQ(Refused() > refused, k.claimed != k.echoed) << k.name;
        // Each hit's damage: the machine gun takes six and more to kill.
        ASSERT_TRUE(View(2)->alive) << k.name;
        RunFor(0.3);
    }
}

// [SECTION] moves

class MoveCheckTest : public CheatRoomTest {
protected:
    void SetUp() override {
        checkMoves = true;
        CheatRoomTest::SetUp();
    }
    void MoveA(const glm::vec3& p) { a->Raise(99, Value(Move(p.x, p.y, p.z)), false); }
    // A way from the spawn that stays over the map's ground for `length`.
    glm::vec3 ClearWay(const glm::vec3& from, float length) {
        const auto map = maps.Get("Harbour");
        for (const glm::vec3 way :
             {glm::vec3(1, 0, 0), glm::vec3(-1, 0, 0), glm::vec3(0, 0, 1), glm::vec3(0, 0, -1)}) {
            bool clear = true;
            for (float d = 0; d <= length && clear; d += 0.25f)
                clear = !bb::PlaceFault(*map, from + way * d);
            if (clear)
                return way;
        }
        ADD_FAILURE() << "no clear way from the spawn";
        return glm::vec3(1, 0, 0);
    }
    bb::MapFolder maps{engine::Resources::DataFolder() / "maps"};
};

TEST(MapPlacesTest, EverySpawnOfEveryMapIsOverItsGround) {
    bb::MapFolder maps{engine::Resources::DataFolder() / "maps"};
    size_t checked = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(engine::Resources::DataFolder() / "maps")) {
        const auto map = maps.Get(entry.path().filename().string());
        if (!map)
            continue;
        ASSERT_TRUE(map->bounded) << map->systemName;
        std::vector<glm::vec3> places;
        for (const auto& s : map->spawns)
            places.push_back(s.position);
        for (const auto& s : map->zombieSpawns)
            places.push_back(s.position);
        for (const glm::vec3& p : places) {
            const char* fault = bb::PlaceFault(*map, p);
            EXPECT_EQ(fault, nullptr)
                << map->systemName << " at " << p.x << ", " << p.y << ", " << p.z << ": " << fault;
            ++checked;
        }
        // Below the lowest of it, or far beside it, nobody stands.
        const glm::vec3 centre = (map->boundsMin + map->boundsMax) * 0.5f;
        EXPECT_NE(bb::PlaceFault(*map, glm::vec3(centre.x, map->boundsMin.y - 5, centre.z)),
                  nullptr)
            << map->systemName;
        EXPECT_NE(bb::PlaceFault(*map, glm::vec3(map->boundsMax.x + 50, centre.y, centre.z)),
                  nullptr)
            << map->systemName;
    }
    EXPECT_GT(checked, 20u);
}

TEST_F(MoveCheckTest, MovesPastTheSoldiersSpeedOrOffTheGroundAreHeldAndHisClientIsToldWhere) {
    const glm::vec3 start = View(1)->position;
    const glm::vec3 way = ClearWay(start, 30);
    // The honest road: a walk at the soldier's pace, a jump, every step relayed.
    glm::vec3 at = start;
    const size_t seen = b->Count(99);
    for (int i = 1; i <= 20; ++i) {
        at += way * 0.5f;
        MoveA(at + glm::vec3(0, i == 10 ? 2.0f : 0.0f, 0));
        RunFor(0.1);
    }
    ASSERT_TRUE(RunUntil([&] { return b->Count(99) == seen + 20; }));
    EXPECT_LT(glm::distance(View(1)->position, at), 0.01f);
    EXPECT_EQ(a->Count(99), 0u);

    struct Case {
        const char* name;
        glm::vec3 to;
    };
    const Case cases[] = {
        {"a jump of 130 units in 50 ms", at + way * 130.0f},
        {"under the floor", at - glm::vec3(0, 6, 0)},
        {"far below the map", at - glm::vec3(0, 400, 0)},
        {"up in the sky", at + glm::vec3(0, 60, 0)},
    };
    for (const Case& k : cases) {
        const size_t refused = Refused();
        const size_t heard = b->Count(99);
        const size_t told = a->Count(99);
        RunFor(0.3);
        MoveA(k.to);
        ASSERT_TRUE(RunUntil([&] { return a->Count(99) == told + 1; })) << k.name;
        EXPECT_EQ(Refused(), refused + 1) << k.name;
        EXPECT_EQ(b->Count(99), heard) << k.name;
        // The correction names his last sound place, where the server holds him.
        const Table* back = a->LastData(99);
        EXPECT_EQ(ActorOf(*a->Last(99)), 1) << k.name;
        EXPECT_FLOAT_EQ(*back->GetIf<float>(uint8_t{1}), at.x) << k.name;
        EXPECT_FLOAT_EQ(*back->GetIf<float>(uint8_t{3}), at.z) << k.name;
        EXPECT_LT(glm::distance(View(1)->position, at), 0.01f) << k.name;
    }

    // Five times the run speed for three seconds gets him little of the way.
    const glm::vec3 sprintFrom = at;
    glm::vec3 sprint = at;
    const size_t heard = b->Count(99);
    for (int i = 0; i < 30; ++i) {
        sprint += way * 4.0f;
        MoveA(sprint);
        RunFor(0.1);
    }
    RunFor(0.2);
    EXPECT_LE(b->Count(99) - heard, 10u);
    EXPECT_LT(glm::distance(View(1)->position, sprintFrom), 40.0f);

    // His client goes back where it was told; from there he walks on.
    const glm::vec3 held = View(1)->position;
    const size_t again = b->Count(99);
    MoveA(held + way * 0.5f);
    ASSERT_TRUE(RunUntil([&] { return b->Count(99) == again + 1; }));
}

// [SECTION] actor properties

TEST_F(CheatRoomTest, ActorPropertiesKeepTheProtocolsKeysWithTheServersNameAndTeam) {
    auto& c = InLobby(9);
    Table forged = c.ActorProperties();
    forged.Set(uint8_t{242}, "Player-7");  // another's name
    forged.Set(uint8_t{239}, int16_t{2});  // a team of his choosing
    forged.Set(uint8_t{96}, Table{{uint8_t{94}, Table{{int32_t{0}, Table{{uint8_t{98}, 10}}}}}});
    forged.Set(uint8_t{77}, std::string(256 * 1024, 'x'));
    forged.Set(uint8_t{31}, "127.0.0.1");
    const size_t refused = Refused();
    const size_t joined = a->Count(255);
    c.Op(255, Table{{uint8_t{255}, "Duel Den"},
                    {uint8_t{242}, "ZarvoApplication_lobby"},
                    {uint8_t{248}, JoinTable("Duel Den")},
                    {uint8_t{249}, forged},
                    {uint8_t{250}, true}});
    ASSERT_TRUE(RunUntil([&] { return a->Count(255) == joined + 1 && c.LastAnswer(255); }));
    EXPECT_GT(Refused(), refused);
    auto check = [](const Table& p, const char* where) {
        EXPECT_EQ(*p.GetIf<std::string>(uint8_t{242}), "Player-9") << where;
        EXPECT_EQ(*p.GetIf<int16_t>(uint8_t{239}), -1) << where;
        EXPECT_EQ(*p.GetIf<int32_t>(uint8_t{241}), 9) << where;
        EXPECT_EQ(*p.GetIf<std::string>(uint8_t{31}), "127.0.0.1") << where;
        EXPECT_EQ(p.Size(), 4u) << where;
    };
    const Table* heard = a->Last(255)->parameters.GetIf<Table>(uint8_t{249});
    ASSERT_NE(heard, nullptr);
    check(*heard, "the join event");
    // So does the room's list of actors in his join answer.
    const auto* answer = c.LastAnswer(255);
    ASSERT_EQ(answer->returnCode, 0);
    const Table* actors = answer->parameters.GetIf<Table>(uint8_t{249});
    ASSERT_NE(actors, nullptr);
    const Table* own = actors->GetIf<Table>(ActorOf(*a->Last(255)));
    ASSERT_NE(own, nullptr);
    check(*own, "the join answer");
    // The honest player's own properties are what he sent, and his name.
    const Table* first = actors->GetIf<Table>(int32_t{1});
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(*first->GetIf<std::string>(uint8_t{242}), "Player-7");
}

// [SECTION] connections of one account

TEST_F(BattleServerTest, OneAccountHoldsFewConnectionsAndOthersStillGetIn) {
    std::vector<test::RecordingClient*> mine;
    for (int i = 0; i < 8; ++i) {
        auto& c = Client(7);
        c.Connect(Address(backend::ServerRole::Battle));
        mine.push_back(&c);
    }
    ASSERT_TRUE(RunUntil([&] {
        return std::all_of(mine.begin(), mine.end(),
                           [](auto* c) { return c->Connected() || !c->statuses.empty(); });
    }));
    RunFor(0.5);
    const auto connected =
        std::count_if(mine.begin(), mine.end(), [](auto* c) { return c->Connected(); });
    EXPECT_EQ(connected, backend::battle::kConnectionsPerAccount);
    auto& honest = Client(8);
    ASSERT_TRUE(honest.Connect(Address(backend::ServerRole::Battle)));
    EXPECT_TRUE(RunUntil([&] { return honest.Connected(); }));
}

// [SECTION] garbage

TEST_F(CheatRoomTest, GarbageIsCountedLoggedSparinglyAndItsSenderDropped) {
    engine::LogCapture log;
    const uint64_t counted = local.Battles().RefusalCount();
    // Events no room serves, and raises without an event code.
    for (int i = 0; i < 3000 && a->Connected(); ++i) {
        if (i % 2)
            a->Raise(200, Value(Table{{uint8_t{1}, std::string(64, 'g')}}));
        else
            a->Op(253, Table{{uint8_t{245}, Value()}});
        if (i % 10 == 0)
            Step();
    }
    ASSERT_TRUE(RunUntil([&] { return !a->Connected(); }));
    const uint64_t refused = local.Battles().RefusalCount() - counted;
    EXPECT_GE(refused, static_cast<uint64_t>(backend::battle::kDropAfterRefusals));
    EXPECT_LE(local.Battles().Refusals().size(), backend::battle::kKeptRefusals);
    size_t lines = 0;
    for (const auto& line : log.Lines())
        lines += line.text.find("refused") != std::string::npos;
    EXPECT_LT(lines, 10u) << refused << " refusals";
    // The honest player is served on.
    const size_t states = b->Count(84);
    b->Raise(84, std::nullopt);
    ASSERT_TRUE(RunUntil([&] { return b->Count(84) == states + 1; }));
}

// [SECTION] placed items

TEST_F(CheatRoomTest, PlacedItemsArmOnTheServersClockWhateverTheirStampSays) {
    InTheOpen();
    Settle();
    const Table feet = Point(10, 0.5f, 20);
    struct Case {
        const char* name;
        uint8_t type;
        std::optional<uint8_t> fire;  // the turret's shot, else the mine's blast
        double arms;                  // seconds after its placement
    };
    const Case cases[] = {
        {"a touch mine at his feet, blown at once", bb::kFirstPlacedType + 4, std::nullopt, 0.2},
        {"a tesla turret fired at once", bb::kTurretTesla, bb::kLaunchTurretShot, 2.1},
    };
    for (const Case& k : cases) {
        // Back-dated by a minute: armed long ago, by the client's word.
        const int64_t stamp = local.Battles().NowMs() - 60000 + static_cast<int64_t>(k.type);
        ASSERT_NE(Echoed(*a, ItemShot(k.type, feet, stamp, bb::kLaunchLaunch)), nullptr) << k.name;
        const Table fire = ItemShot(k.type, feet, stamp, k.fire, Targets(2, 1));
        const size_t refused = Refused();
        const int32_t health = Health(2);
        a->Raise(97, Value(fire));
        ASSERT_TRUE(RunUntil([&] { return Refused() == refused + 1; })) << k.name;
        EXPECT_EQ(Health(2), health) << k.name;
        // Armed on the server's clock, the item works as it should.
        RunFor(k.arms);
        ASSERT_NE(Echoed(*a, fire), nullptr) << k.name;
        EXPECT_LT(Health(2), health) << k.name;
        EXPECT_EQ(Refused(), refused + 1) << k.name;
    }
}

}  // namespace
