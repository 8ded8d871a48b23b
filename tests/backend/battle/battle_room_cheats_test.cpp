// A cheating client on the wire against the local backend's battle server:
// each cheat is refused while the honest road next to it still works.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/battle/battle_tables.h"
#include "backend/battle/weapon_rules.h"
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

}  // namespace
