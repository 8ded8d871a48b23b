/*
 * Checks the plain rules behind a battle: how a weapon's stars become figures, how tables sent by
 * clients are read and how the answering tables are written. The readers give back an empty result
 * for a bad table and can fill in a reason, so the refusal cases start from a good table and spoil
 * one entry. Entries are keyed by byte and typed exactly, which is why an int32 where an int16
 * belongs counts as a mistake.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "backend/battle/battle_tables.h"
#include "backend/battle/room_tables.h"
#include "backend/battle/weapon_rules.h"

namespace {

using namespace backend::battle;
using engine::realtime::ObjectArray;
using engine::realtime::Table;
using engine::realtime::Value;

// The stars that are not parameters stay fixed, so a changed figure can only come from the three
// that are.
CatalogueWeapon Rifle(float rapidity, float distance, float damage) {
    CatalogueWeapon w;
    w.id = 3;
    w.systemName = "w_rifle_mk1";
    w.type = weapon::kMachineGun;
    w.ammo = 30;
    w.ammoTotal = 240;
    w.rapidity = rapidity;
    w.distance = distance;
    w.damage = damage;
    w.deviation = 3;
    w.power = 60;
    w.critPercent = 10;
    return w;
}

TEST(WeaponRulesTest, StarsGiveIntervalsReachAndDamageByTheOneRule) {
    struct Case {
        float rapidity, distance, damage;
        int32_t intervalMs, longRange, longMin, shortMax;
    };
    // Machine guns: 160..70 ms, 40..100 reach, 10..24 hit.
    const Case cases[] = {
        {1, 1, 1, 160, 40, 5, 11},    {5, 5, 5, 70, 100, 11, 26}, {3, 3, 3, 115, 70, 8, 19},
        {2.5f, 1, 1, 138, 40, 5, 11},  // rapidity 2.5 counts as 2 stars
        {3.5f, 1, 1, 93, 40, 5, 11},   // and 3.5 as 4
        {9, -3, 1, 70, 40, 5, 11},     // out-of-range stars are clamped
    };
    // Five stars span the range in four equal steps: rapidity from 160 to 70 ms is 22.5 ms a star,
    // so 2 stars give 137.5, rounded to 138, and 4 give 92.5, rounded to 93. Half stars go to the
    // even neighbour, 2.5 to 2 and 3.5 to 4.
    for (const Case& k : cases) {
        const WeaponStats s = StatsOf(Rifle(k.rapidity, k.distance, k.damage));
        EXPECT_EQ(s.intervalMs, k.intervalMs) << k.rapidity;
        EXPECT_EQ(s.LongRange(), k.longRange) << k.distance;
        EXPECT_EQ(s.bands[2].min, k.longMin) << k.damage;
        EXPECT_EQ(s.bands[0].max, k.shortMax) << k.damage;
        EXPECT_LT(s.bands[0].range, s.bands[1].range);
        EXPECT_LT(s.bands[1].range, s.bands[2].range);
    }
    const WeaponStats s = StatsOf(Rifle(3, 3, 3));
    // The last argument is the roll: 0 lands on the band's minimum and 1 on its maximum. Reach
    // ends at the long range plus the slack, and one unit further the damage is 0.
    EXPECT_EQ(DamageAt(s, 1, 0), s.bands[0].min);
    EXPECT_EQ(DamageAt(s, 1, 1), s.bands[0].max);
    EXPECT_EQ(DamageAt(s, static_cast<float>(s.LongRange()) + kRangeSlack + 1, 0.5f), 0);
    // The zone is a set of bits beside the low type bit: 33 is 32 + 1 and doubles the damage, 25
    // is 16 + 8 + 1 and gives one and a half times.
    EXPECT_FLOAT_EQ(ZoneFactor(32 | 1), 2.0f);
    EXPECT_FLOAT_EQ(ZoneFactor(16 | 8 | 1), 1.5f);
    EXPECT_FLOAT_EQ(s.critMultiplier, 1.75f);
}

TEST(WeaponRulesTest, WeaponTableCarriesTheTimingsDamageAndRangesWithTheirTypes) {
    CatalogueWeapon gatling = Rifle(3, 3, 3);
    // The type has to change before StatsOf runs, since the interval and the spin-up are worked
    // out from it.
    gatling.type = weapon::kGatlingGun;
    const Table t = WeaponTable(StatsOf(gatling), 2);
    for (uint8_t k : {98, 97, 94, 93, 92, 91, 90, 89, 88, 86, 85, 84, 83, 82, 81, 80, 74, 73, 72})
        EXPECT_NE(t.GetIf<int32_t>(k), nullptr) << int(k);
    EXPECT_EQ(*t.GetIf<std::string>(uint8_t{99}), "w_rifle_mk1");
    EXPECT_EQ(*t.GetIf<int32_t>(uint8_t{94}), StatsOf(gatling).intervalMs);
    const Table* extra = t.GetIf<Table>(uint8_t{79});
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(*extra->GetIf<int32_t>(uint8_t{75}), 400);  // the spin-up
    for (uint8_t k = 56; k <= 71; ++k)
        EXPECT_NE(t.GetIf<float>(k), nullptr) << int(k);
}

TEST(RoomTablesTest, CreateTablesAreReadStrictlyAndWithinTheServersLimits) {
    // A fresh table for each use, so one spoiled entry cannot carry over into the next case.
    auto create = [] {
        return Table{{uint8_t{3}, int16_t{5}},   {uint8_t{4}, int16_t{30}},
                     {uint8_t{5}, false},        {uint8_t{6}, int16_t{0}},
                     {uint8_t{7}, int16_t{0}},   {uint8_t{13}, int16_t{4}},
                     {uint8_t{8}, uint8_t{2}},   {uint8_t{9}, "Harbour"},
                     {uint8_t{10}, int16_t{12}}, {uint8_t{1}, "Blue Owl Nest"}};
    };
    const auto read = ReadCreateTable(create(), nullptr);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->mode, 2);
    EXPECT_EQ(read->maxPlayers, 12);
    EXPECT_EQ(read->levelMax, 999);  // no range: open to all

    struct Case {
        const char* name;
        uint8_t key;
        Value value;
    };
    const Case refused[] = {
        {"time limit as int32", 3, int32_t{5}},
        {"mode as int16", 8, int16_t{2}},
        {"map as a number", 9, int32_t{1}},
        {"capacity of one", 10, int16_t{1}},
        {"no time", 3, int16_t{0}},
        {"a huge frag limit", 4, int16_t{20000}},
        {"an empty name", 1, ""},
        {"password as a flag", 12, true},
        {"a minimum above the maximum", 6, int16_t{50}},
    };
    for (const Case& k : refused) {
        Table t = create();
        // A maximum of 0 reads as no upper limit, so a real one is needed before a minimum of 50
        // can exceed it.
        if (k.key == 6)
            t.Set(uint8_t{7}, int16_t{10});
        t.Set(k.key, k.value);
        std::string why;
        EXPECT_FALSE(ReadCreateTable(t, &why)) << k.name;
        EXPECT_FALSE(why.empty()) << k.name;
    }
    Table missing = create();
    missing.Remove(uint8_t{9});
    EXPECT_FALSE(ReadCreateTable(missing, nullptr));

    // Join tables: a null password is none given; text is one.
    Table join{{uint8_t{1}, "Blue Owl Nest"}, {uint8_t{12}, Value()}};
    // Three outcomes are kept apart: null reads as no password, text as the password, and a number
    // makes the whole table unreadable instead of passing for no password.
    EXPECT_FALSE(ReadJoinTable(join, nullptr)->password);
    join.Set(uint8_t{12}, "pw");
    EXPECT_EQ(*ReadJoinTable(join, nullptr)->password, "pw");
    join.Set(uint8_t{12}, int32_t{1});
    EXPECT_FALSE(ReadJoinTable(join, nullptr));

    const Table settings = SettingsTable(*read, GameParameters{});
    EXPECT_FALSE(settings.Contains(uint8_t{11}));  // no guest mode
    EXPECT_EQ(*settings.GetIf<uint8_t>(uint8_t{8}), 2);
    // Rows of the room list are text; index 6 holds the number of players handed in.
    EXPECT_EQ(ListRow(*read, 3)[6], "3");
}

TEST(BattleTablesTest, TransformsAndShotsAreReadWithTheirExactTypes) {
    Table move{{uint8_t{1}, 1.0f},
               {uint8_t{2}, 2.0f},
               {uint8_t{3}, 3.0f},
               {uint8_t{53}, uint8_t{40}},
               {uint8_t{81}, int16_t{70}}};
    auto in = ReadTransform(move, nullptr);
    ASSERT_TRUE(in);
    EXPECT_EQ(*in->lag, 40);
    EXPECT_EQ(*in->ping, 70);
    struct Case {
        const char* name;
        uint8_t key;
        Value value;
    };
    const Case badMoves[] = {
        {"x as an integer", 1, int32_t{1}},
        {"y not a number", 2, std::nanf("")},
        {"lag as int32", 53, int32_t{4}},
        {"yaw as a double", 5, 1.0},
    };
    for (const Case& k : badMoves) {
        Table t = move;
        t.Set(k.key, k.value);
        EXPECT_FALSE(ReadTransform(t, nullptr)) << k.name;
    }

    // There is no launch mode under key 16 here. The landing time under 9 makes the shot a launch,
    // and a launch then needs the start under 14, as one of the refused cases shows.
    Table shot{{uint8_t{11}, Table{{uint8_t{1}, 1.0f}}},
               {uint8_t{12}, Table{{uint8_t{19}, uint8_t{254}}}},
               {uint8_t{91}, uint8_t{4}},
               {uint8_t{9}, int64_t{900}},
               {uint8_t{14}, Table{{uint8_t{1}, 0.0f}, {uint8_t{2}, 0.0f}, {uint8_t{3}, 0.0f}}},
               {uint8_t{86}, ObjectArray{Value(Table{{uint8_t{94}, int32_t{2}},
                                                     {uint8_t{68}, uint8_t{41}},
                                                     {uint8_t{73}, int32_t{-3}}})}}};
    auto s = ReadShot(shot, nullptr);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->launchMode, kLaunchLaunch);  // a landing time implies a launch
    // The descriptor packs both: 41 is 32 + 8 + 1, read as type 1 and zone 32.
    EXPECT_EQ(s->targets[0].Type(), 1);
    EXPECT_EQ(s->targets[0].Zone(), 32);
    EXPECT_EQ(s->targets[0].itemTimeStamp, -3);
    const Case badShots[] = {
        {"weapon type as int32", 91, int32_t{4}},
        {"no start with a landing time", 14, Value()},
        {"targets as a table", 86, Table{}},
        {"launch mode as int16", 16, int16_t{2}},
    };
    for (const Case& k : badShots) {
        Table t = shot;
        t.Set(k.key, k.value);
        EXPECT_FALSE(ReadShot(t, nullptr)) << k.name;
    }

    // The echo keeps the record and adds the damage per target and the critical flag.
    const Table echo = ShotEcho(*s, {{12, 3}}, true);
    // The pair {12, 3} belongs to the first target and lands under 92 and 93 as int16.
    const Table& target = *echo.GetIf<ObjectArray>(uint8_t{86})->front().If<Table>();
    EXPECT_EQ(*target.GetIf<int16_t>(uint8_t{92}), 12);
    EXPECT_EQ(*target.GetIf<int16_t>(uint8_t{93}), 3);
    EXPECT_EQ(*echo.GetIf<bool>(uint8_t{18}), true);
    EXPECT_EQ(*echo.GetIf<int64_t>(uint8_t{9}), 900);
    // The echo has to stay readable as a shot despite its added entries, with the descriptor
    // unchanged.
    auto again = ReadShot(echo, nullptr);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->targets[0].descriptor, 41);
}

}  // namespace
