/*
 * Checks how a Shot is packed into a keyed table and read back from one. Writing and reading are
 * not mirror images: some fields stay in the local record, and the reader accepts keys the writer
 * leaves out. The tests cover the packed byte for a target, the direction stored as three bytes,
 * launches with a trajectory, and the reader's refusals. The refusal and bounds tests start from
 * one small valid table and change it, so each result can be traced to that change.
 */
#include "game/battle/shot.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

#include "game/net/realtime/zarvo_codes.h"

namespace {

using engine::realtime::ObjectArray;
using engine::realtime::Table;
using engine::realtime::Value;
using PK = ZarvoParameterKeys;
using TK = ZarvoTransformKeys;

// The reference points into the given table, so that table must outlive it. at() throws on a bad
// index, which fails the test instead of reading past the end.
const Table& TargetAt(const Table& shot, size_t i) {
    return shot.Get<ObjectArray>(PK::Targets).at(i).As<Table>();
}

// The smallest record the reader takes: origin, direction and weapon. A direction byte b stands
// for (b - 127) / 127, so 254, 127 and 0 read as 1, 0 and -1.
Table MinimalTable() {
    return Table{{TK::Position, Table{{uint8_t{1}, 1.5f}, {uint8_t{2}, 2.0f}, {uint8_t{3}, -3.0f}}},
                 {TK::Rotation, Table{{TK::NormalX, uint8_t{254}},
                                      {TK::NormalY, uint8_t{127}},
                                      {TK::NormalZ, uint8_t{0}}}},
                 {PK::WeaponType, uint8_t{4}}};
}

TEST(ShotRecord, TargetDescriptorPacksTypeDirectAndZone) {
    struct Case {
        ShotTargetType type;
        bool direct;
        PlayerHitZone zone;
        uint8_t byte;
    };
    // The low bits hold the type, 8 marks a direct hit and the zone starts at 16. A direct hit on
    // a player's cabin is 1 + 8 + 32 = 41, and an indirect hit on an item's engine is 2 + 16 = 18.
    for (const Case& c : {Case{ShotTargetType::PLAYER, true, PlayerHitZone::CABIN, 41},
                          Case{ShotTargetType::PLAYER, false, PlayerHitZone::BASE, 1},
                          Case{ShotTargetType::PLAYER_ITEM, false, PlayerHitZone::ENGINE, 18},
                          Case{ShotTargetType::NONE, false, PlayerHitZone::BASE, 0}}) {
        ShotTarget t;
        t.TargetType = c.type;
        t.SetDirect(c.direct);
        t.HitZone = c.zone;
        EXPECT_EQ(t.TargetTypeDescriptor(), c.byte);
        ShotTarget back;
        // Adding 0xC0 sets the two bits above the zone. Reading must drop them, and writing the
        // target again gives the clean byte.
        back.SetTargetTypeDescriptor(c.byte | 0xC0);  // the top bits are ignored
        EXPECT_EQ(back.TargetType, c.type);
        EXPECT_EQ(back.Direct(), c.direct);
        EXPECT_EQ(back.HitZone, c.zone);
        EXPECT_EQ(back.TargetTypeDescriptor(), c.byte);
    }
}

TEST(ShotRecord, DirectionQuantisation) {
    struct Case {
        glm::vec3 direction;
        uint8_t x, y, z;
    };
    // The vector is normalised first, so (5, 0, 0) becomes 1 and is stored as 127 + 127 = 254. A
    // vector as short as 0.000001 counts as zero and gives the middle byte 127, not a full-length
    // direction.
    for (const Case& c : {Case{{0, 0, 0}, 127, 127, 127}, Case{{5, 0, 0}, 254, 127, 127},
                          Case{{0, -1, 0}, 127, 0, 127}, Case{{0, 0, 0.000001f}, 127, 127, 127}}) {
        const Table t = Shot(glm::vec3(0), c.direction, 3).ToHashtable();
        const Table& rot = t.Get<Table>(TK::Rotation);
        EXPECT_EQ(rot.Get<uint8_t>(TK::NormalX), c.x);
        EXPECT_EQ(rot.Get<uint8_t>(TK::NormalY), c.y);
        EXPECT_EQ(rot.Get<uint8_t>(TK::NormalZ), c.z);
    }
    EXPECT_EQ(Shot::DequantiseComponent(127), 0.0f);
    // A unit direction goes no higher than 254, but a received byte can be 255. It reads as 128 /
    // 127, slightly more than 1, and is not clamped.
    EXPECT_NEAR(Shot::DequantiseComponent(255), 1.0079f, 1e-4);
    // A zero direction has to come back as exactly zero; dividing by its length on either side
    // would give NaN.
    const auto zero = Shot::FromHashtable(Shot(glm::vec3(1), glm::vec3(0), 3).ToHashtable());
    ASSERT_TRUE(zero);
    EXPECT_EQ(zero->Direction(), glm::vec3(0));
}

TEST(ShotRecord, WrittenTableLeavesOutSurfacesAndLocalFields) {
    Shot shot({1, 2, 3}, {0, 1, 0}, 4);
    EXPECT_FALSE(shot.HasTargets());
    EXPECT_EQ(shot.GetTarget(), nullptr);
    // A surface hit is kept for local use only. When it is the sole target, the Targets key is
    // left out altogether, not written as an empty array.
    ShotTarget wall;
    wall.TargetType = ShotTargetType::WALLS;
    wall.TargetID = ShotTarget::kSurfaceTarget;
    shot.AddTarget(wall);
    Table t = shot.ToHashtable();
    EXPECT_FALSE(t.Contains(PK::Targets)) << "only a wall was hit";
    EXPECT_FALSE(t.Contains(TK::Trajectory));
    EXPECT_FALSE(t.Contains(TK::Launch));
    EXPECT_FALSE(t.Contains(TK::LandingTimestamp));
    EXPECT_FALSE(t.Contains(TK::CriticalHit));
    // The timestamp is written even when it was never set, unlike the optional keys checked above
    // it.
    EXPECT_EQ(t.Get<int64_t>(TK::Timestamp), 0);
    EXPECT_TRUE(shot.HasTargets()) << "the wall stays in the local record";
    EXPECT_FALSE(shot.HasPlayerTargets());

    ShotTarget player;
    player.TargetType = ShotTargetType::PLAYER;
    player.TargetID = 7;
    // An item stamp of -1 means there is none, so its key is not written.
    player.ItemTimeStamp = -1;
    player.HealthDamage = 50;
    ShotTarget item;
    item.TargetType = ShotTargetType::PLAYER_ITEM;
    item.TargetID = 8;
    // This is 2^32 + 1. The stamp is sent as an int32, which keeps only the low 32 bits, so 1 is
    // expected in the table.
    item.ItemTimeStamp = 4294967297LL;
    shot.AddTarget(player);
    shot.AddTarget(item);
    EXPECT_TRUE(shot.HasPlayerTargets());
    t = shot.ToHashtable();
    // The shot now holds three targets and writes two. The wall is skipped, and the player and the
    // item keep their order.
    ASSERT_EQ(t.Get<ObjectArray>(PK::Targets).size(), 2u);
    const Table& p = TargetAt(t, 0);
    EXPECT_EQ(p.Get<int32_t>(PK::TargetID), 7);
    EXPECT_FALSE(p.Contains(PK::ItemTimeStamp));
    // The damage of 50 set above stays in the local record. The reader does take this key from an
    // incoming table, as a later test shows.
    EXPECT_FALSE(p.Contains(PK::HealthDamage));
    EXPECT_EQ(p.Get<uint8_t>(PK::TargetTypeDescriptor), 1);
    EXPECT_EQ(TargetAt(t, 1).Get<int32_t>(PK::ItemTimeStamp), 1);

    shot.ClearTargets();
    EXPECT_FALSE(shot.HasTargets());
    EXPECT_FALSE(shot.HasPlayerTargets());
    EXPECT_EQ(shot.GetTarget(), nullptr);
}

TEST(ShotRecord, LaunchRoundTrip) {
    Shot shot({1, 2, 3}, {0, 0, 1}, 8);
    // The launch has its own start, separate from the shot's origin, and two times: 1000 for the
    // shot's timestamp and 2500 for the landing.
    shot.Launch({4, 5, 6}, {0, 1, 0}, 1000, 2500);
    shot.addPoint({1, 1, 1});
    shot.addPoint({2, 2, 2});
    const Table t = shot.ToHashtable();
    EXPECT_EQ(t.Get<int64_t>(TK::LandingTimestamp), 2500);
    EXPECT_EQ(t.Get<uint8_t>(TK::Launch), 1);
    EXPECT_EQ(t.Get<int64_t>(TK::Timestamp), 1000);
    const auto back = Shot::FromHashtable(t);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->LaunchMode(), LaunchModes::LAUNCH);
    EXPECT_EQ(back->LandingTimeStamp(), 2500);
    EXPECT_EQ(back->TimeStamp(), 1000);
    EXPECT_EQ(back->StartOrigin(), glm::vec3(4, 5, 6));
    EXPECT_EQ(back->StartDirection(), glm::vec3(0)) << "the start direction is not on the wire";
    ASSERT_TRUE(back->Trajectory());
    EXPECT_EQ(back->Trajectory()->size(), 2u);
    EXPECT_EQ(back->Trajectory()->at(1), glm::vec3(2, 2, 2));
    EXPECT_EQ(back->GetWeaponType(), WeaponType::ROCKET_LAUNCHER);

    Shot empty({0, 0, 0}, {0, 0, 0}, 3);
    // A trajectory that is set but empty is written as an empty array. One that was never set
    // leaves the key out, so the two cases stay distinct.
    empty.SetTrajectory(std::vector<glm::vec3>{});
    EXPECT_TRUE(empty.ToHashtable().Get<ObjectArray>(TK::Trajectory).empty());
}

TEST(ShotRecord, ReaderTakesTheIncomingSet) {
    Table t = MinimalTable();
    auto shot = Shot::FromHashtable(t);
    ASSERT_TRUE(shot);
    EXPECT_TRUE(shot->HasOrigin());
    EXPECT_TRUE(shot->HasDirection());
    EXPECT_EQ(shot->Origin(), glm::vec3(1.5f, 2, -3));
    EXPECT_FLOAT_EQ(shot->Direction().x, 1.0f);
    EXPECT_FLOAT_EQ(shot->Direction().z, -1.0f);
    EXPECT_FALSE(shot->Crit());
    EXPECT_FALSE(shot->Trajectory()) << "no key 15 gives no trajectory, not an empty one";
    EXPECT_EQ(shot->LaunchMode(), LaunchModes::SHOT);
    // With no landing key the time is -1, so it can't be confused with a real time of 0.
    EXPECT_EQ(shot->LandingTimeStamp(), -1);

    t.Set(TK::CriticalHit, true);
    t.Set(TK::LandingTimestamp, Value(int64_t{9}));
    // Only x is given. The missing y and z of a start read as 0, while a trajectory point with a
    // missing part is refused.
    t.Set(TK::Start, Table{{uint8_t{1}, 1.0f}});
    t.Set(TK::Launch, uint8_t{2});
    t.Set(PK::Targets, ObjectArray{Value(Table{{PK::TargetID, int32_t{3}},
                                               {PK::TargetTypeDescriptor, uint8_t{33}},
                                               {PK::HealthDamage, int16_t{-5}},
                                               {PK::EnergyDamage, int16_t{20}},
                                               {PK::ItemTimeStamp, int32_t{-2}}})});
    // An empty rotation table is readable, though HasDirection then reports false. Leaving the key
    // out completely makes the record unreadable.
    t.Set(TK::Rotation, Table{});
    shot = Shot::FromHashtable(t);
    ASSERT_TRUE(shot);
    EXPECT_FALSE(shot->HasDirection());
    EXPECT_FLOAT_EQ(shot->Direction().x, -1.0f) << "a missing component reads as the byte 0";
    EXPECT_TRUE(shot->Crit());
    EXPECT_EQ(shot->LaunchMode(), LaunchModes::BLOW) << "key 16 overrides key 9's launch";
    EXPECT_EQ(shot->StartOrigin(), glm::vec3(1, 0, 0));
    ASSERT_TRUE(shot->HasPlayerTargets());
    const ShotTarget* target = shot->GetTarget();
    EXPECT_EQ(target->TargetID, 3);
    EXPECT_EQ(target->HitZone, PlayerHitZone::CABIN);
    // Damage and item stamp are taken as they come, sign included: the reader neither clamps -5 to
    // 0 nor turns -2 into the usual -1.
    EXPECT_EQ(target->HealthDamage, -5);
    EXPECT_EQ(target->EnergyDamage, 20);
    EXPECT_EQ(target->ItemTimeStamp, -2);
}

TEST(ShotRecord, ReaderRefusesMissingOrMistypedValues) {
    struct Case {
        const char* what;
        std::function<void(Table&)> spoil;
    };
    // Each case breaks one thing in a fresh valid table. The mistyped values would fit the wanted
    // type, which shows that the reader checks the stored type and does not convert.
    const std::vector<Case> cases = {
        {"no origin", [](Table& t) { t.Remove(TK::Position); }},
        {"no direction", [](Table& t) { t.Remove(TK::Rotation); }},
        {"no weapon", [](Table& t) { t.Remove(PK::WeaponType); }},
        {"weapon as int32", [](Table& t) { t.Set(PK::WeaponType, int32_t{4}); }},
        {"double component",
         [](Table& t) {
             // Without the f suffix the value is a double, and coordinates are read as floats.
             t.Set(TK::Position, Table{{uint8_t{1}, 1.0}});
         }},
        {"landing without start", [](Table& t) { t.Set(TK::LandingTimestamp, Value(int64_t{1})); }},
        {"target without id",
         [](Table& t) {
             t.Set(PK::Targets, ObjectArray{Value(Table{{PK::HealthDamage, int16_t{1}}})});
         }},
        {"damage as int32",
         [](Table& t) {
             t.Set(PK::Targets, ObjectArray{Value(Table{{PK::TargetID, int32_t{1}},
                                                        {PK::HealthDamage, int32_t{1}}})});
         }},
        {"trajectory point missing z",
         [](Table& t) {
             // Key 3 is absent, so a single incomplete point is enough to refuse the whole shot.
             t.Set(TK::Trajectory,
                   ObjectArray{Value(Table{{uint8_t{1}, 1.0f}, {uint8_t{2}, 1.0f}})});
         }},
        {"crit as byte", [](Table& t) { t.Set(TK::CriticalHit, uint8_t{1}); }},
    };
    for (const Case& c : cases) {
        Table t = MinimalTable();
        c.spoil(t);
        EXPECT_FALSE(Shot::FromHashtable(t)) << c.what;
    }
}

Table Point(float x, float y, float z) {
    return Table{{uint8_t{1}, x}, {uint8_t{2}, y}, {uint8_t{3}, z}};
}

// The index goes into z, so the points differ. It stays far too small to break the coordinate
// limit, which leaves their number as the only reason for a refusal.
ObjectArray Points(size_t n, float x = 1.0f) {
    ObjectArray out;
    for (size_t i = 0; i < n; ++i)
        out.emplace_back(Point(x, 2.0f, static_cast<float>(i)));
    return out;
}

// A target needs no more than its id to be readable, so a refused list here is refused for its
// length.
ObjectArray Targets(size_t n) {
    ObjectArray out;
    for (size_t i = 0; i < n; ++i)
        out.emplace_back(Table{{PK::TargetID, static_cast<int32_t>(i)}});
    return out;
}

// A relayed record is read only within what a shot can hold: finite
// coordinates inside any map, and no more points or targets than a shot
// makes.
TEST(ShotRecord, ReaderRefusesRecordsBeyondTheBoundsAndTakesThemAtTheBounds) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float far = Shot::kMaxCoordinate;
    struct Case {
        const char* what;
        std::function<void(Table&)> change;
        bool read;
    };
    // NaN needs a case of its own because each ordered comparison with it is false, so a test such
    // as x > limit would not catch it. The edge case uses both -far and far to show that the limit
    // itself is allowed on either side.
    const std::vector<Case> cases = {
        {"NaN origin", [&](Table& t) { t.Set(TK::Position, Point(nan, 0, 0)); }, false},
        {"infinite origin", [&](Table& t) { t.Set(TK::Position, Point(0, -inf, 0)); }, false},
        {"origin past any map", [&](Table& t) { t.Set(TK::Position, Point(0, 0, far * 2)); },
         false},
        {"origin at the edge", [&](Table& t) { t.Set(TK::Position, Point(-far, far, 0)); }, true},
        {"NaN start",
         [&](Table& t) {
             // A landing time and a start belong together in a launch, so both are set to have the
             // bad start looked at.
             t.Set(TK::LandingTimestamp, Value(int64_t{5}));
             t.Set(TK::Start, Point(0, nan, 0));
         },
         false},
        {"NaN trajectory point",
         [&](Table& t) {
             ObjectArray points = Points(3);
             // The bad point sits in the middle of three, so checking just the first or the last
             // one would miss it.
             points[1] = Value(Point(0, 0, nan));
             t.Set(TK::Trajectory, std::move(points));
         },
         false},
        {"20,000 points", [&](Table& t) { t.Set(TK::Trajectory, Points(20000)); }, false},
        {"one point too many",
         [&](Table& t) { t.Set(TK::Trajectory, Points(Shot::kMaxTrajectoryPoints + 1)); }, false},
        {"the most points",
         [&](Table& t) { t.Set(TK::Trajectory, Points(Shot::kMaxTrajectoryPoints)); }, true},
        {"5,000 targets", [&](Table& t) { t.Set(PK::Targets, Targets(5000)); }, false},
        {"one target too many",
         [&](Table& t) { t.Set(PK::Targets, Targets(Shot::kMaxTargets + 1)); }, false},
        {"the most targets", [&](Table& t) { t.Set(PK::Targets, Targets(Shot::kMaxTargets)); },
         true},
    };
    // The accepted cases matter as much as the refused ones: exactly kMaxTrajectoryPoints or
    // kMaxTargets must pass and one more must fail, which pins both limits to the exact count.
    for (const Case& c : cases) {
        Table t = MinimalTable();
        c.change(t);
        EXPECT_EQ(Shot::FromHashtable(t).has_value(), c.read) << c.what;
    }
}

}  // namespace
