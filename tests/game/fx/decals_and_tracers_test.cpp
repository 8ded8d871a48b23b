/*
 * Checks the life of bullet marks and of flying shot trails on a stepped engine runtime. The decal
 * tests place marks through the effect manager's DecalManager and follow them between its live
 * list and the MapItems pool, covering the cap of ten, timed removal, clearing and attachment to a
 * target. The tracer tests mostly take an object from the weapon effects pool, launch it through
 * the manager and step until it is destroyed, returned or stuck. Elapsed times are read from
 * engine::Time, which the tests advance by running frames.
 */
#include "game/fx/decals_and_tracers.h"

#include <glm/geometric.hpp>

#include "engine/core/runtime.h"
#include "engine/render/line_renderer.h"
#include "tests/game/fx/fx_fixture.h"

namespace {

class DecalsTest : public test::FxFixture {
protected:
    DecalManager& decals() { return *manager->decalManager(); }
    engine::Transform* mapItems() {
        return PoolWrapper::Instance()->Item(GroupKey::MapItems)->holder()->transform();
    }
    // Places n marks one unit apart along x with no node to follow. No frame runs between the
    // calls, so all n start at the same engine time.
    void Shoot(int n) {
        for (int i = 0; i < n; ++i)
            decals().CreateDecal(glm::vec3(static_cast<float>(i), 1, 0), glm::vec3(0, 0, -1),
                                 nullptr);
    }
};

TEST_F(DecalsTest, TheEleventhDecalTakesTheOldestsPlace) {
    Shoot(10);
    engine::GameObject* oldest = decals().DecalAt(0);
    engine::GameObject* second = decals().DecalAt(1);
    ASSERT_NE(oldest, nullptr);
    EXPECT_EQ(decals().CurrentDecalsCount(), 10);
    // The mark is moved 0.05 along the direction passed in: 0 + 0.05 x -1 = -0.05.
    EXPECT_FLOAT_EQ(oldest->transform()->position().z, -0.05f) << "lifted off the wall";
    Shoot(1);
    EXPECT_EQ(decals().CurrentDecalsCount(), 10);
    // Removing the oldest shifts the rest down, so index 1 becomes 0 and the reused object takes
    // index 9, the last of ten.
    EXPECT_EQ(decals().DecalAt(0), second);
    // The oldest went back to the map items and came out again as the newest.
    EXPECT_EQ(decals().DecalAt(9), oldest);
    EXPECT_EQ(PoolWrapper::Instance()->CountInPool(GroupKey::MapItems, "shotDecal"), 0);
    // A mark is hidden while it is pooled, so reuse has to switch its renderer on again.
    EXPECT_TRUE(oldest->GetComponent<engine::MeshRenderer>()->enabled());
}

TEST_F(DecalsTest, DecalsLeaveOneEveryFiveSecondsOldestFirstAndAgainAfterAClear) {
    const double start = engine::Time::time();
    Shoot(3);
    // All three marks are equally old, yet only one leaves at 5 s. The interval separates
    // removals, so the last one goes at 15 s.
    ASSERT_TRUE(runtime.RunUntil([&] { return decals().CurrentDecalsCount() == 2; }, 20));
    EXPECT_GE(engine::Time::time() - start, 5.0);
    EXPECT_LT(engine::Time::time() - start, 5.1);
    ASSERT_TRUE(runtime.RunUntil([&] { return decals().CurrentDecalsCount() == 0; }, 20));
    EXPECT_GE(engine::Time::time() - start, 15.0);
    EXPECT_EQ(PoolWrapper::Instance()->CountInPool(GroupKey::MapItems, "shotDecal"), 3);
    ASSERT_TRUE(runtime.RunUntil([&] { return !decals().RoutineRunning(); }, 1));

    Shoot(4);
    decals().ClearDecals();
    EXPECT_EQ(decals().CurrentDecalsCount(), 0);
    EXPECT_FALSE(decals().RoutineRunning());
    // Three marks were already pooled, so four shots need just one new object. Had the shots
    // ignored the pool, the count here would be 7.
    EXPECT_EQ(PoolWrapper::Instance()->CountInPool(GroupKey::MapItems, "shotDecal"), 4);
    auto* hidden = mapItems()->GetChild(0)->GetComponent<engine::MeshRenderer>();
    EXPECT_FALSE(hidden->enabled()) << "a pooled decal hides its sprite";

    // The clear must end the old countdown too. If it carried on, this mark could leave before its
    // own five seconds were over.
    const double again = engine::Time::time();
    Shoot(1);
    EXPECT_TRUE(decals().RoutineRunning());
    ASSERT_TRUE(runtime.RunUntil([&] { return decals().CurrentDecalsCount() == 0; }, 20));
    EXPECT_GE(engine::Time::time() - again, 5.0);
}

TEST_F(DecalsTest, AShotLeavesADecalOnlyOnAWallOrGateAndFollowsOnlyAGate) {
    engine::GameObject* wall = engine::GameObject::Create("Wall");
    // The last two rows show that the gate type or the attached id is enough alone: one has the
    // ordinary id 7, the other the ordinary type 1. The first row shows that a player hit
    // suppresses the mark even when a wall was hit as well.
    struct Case {
        const char* what;
        bool targets, playerTargets;
        int32_t type, id;
        bool decal, attached;
    } cases[] = {
        {"a player and a wall", true, true, 0, 0, false, false},
        {"nothing hit", false, false, 0, 0, false, false},
        {"a wall", true, false, 1, 7, true, false},
        {"a gate", true, false, EffectShot::kTargetGates, 7, true, true},
        {"the attached id", true, false, 1, EffectShot::kTargetIdAttached, true, true},
    };
    for (const Case& c : cases) {
        decals().ClearDecals();
        EffectShot shot;
        shot.Origin = {0, 2, 5};
        shot.Direction = {0, 0, -1};
        shot.HasTargets = c.targets;
        shot.HasPlayerTargets = c.playerTargets;
        shot.TargetNode = wall->transform();
        shot.TargetType = c.type;
        shot.TargetId = c.id;
        decals().CreateDecal(shot);
        ASSERT_EQ(decals().CurrentDecalsCount(), c.decal ? 1 : 0) << c.what;
        if (!c.decal)
            continue;
        engine::Transform* decal = decals().DecalAt(0)->transform();
        // An attached mark is carried along to x = 10, while a free one stays at the shot's x of
        // 0. The wall is moved back afterwards so that each case starts from the same place.
        wall->transform()->SetPosition({10, 0, 0});
        EXPECT_FLOAT_EQ(decal->position().x, c.attached ? 10.0f : 0.0f) << c.what;
        wall->transform()->SetPosition({0, 0, 0});
    }
}

class TracerTest : public test::FxFixture {
protected:
    Tracer* Launch(const glm::vec3& from, const glm::vec3& to, bool randomShift) {
        auto* obj = manager->Pool().GetFromPool("MachineGun", true);
        manager->TracerEffect(from, to, obj, randomShift);
        return obj->GetComponent<Tracer>();
    }
};

TEST_F(TracerTest, ATracerTooCloseToFlyIsDestroyed) {
    // A Ref can still be tested after its object is destroyed, which a plain pointer could not.
    engine::Ref<Tracer> close = Launch({0, 0, 0}, {20, 0, 0}, false);
    ASSERT_TRUE(close);
    EXPECT_FLOAT_EQ(close->flatSpeed(), 11);
    EXPECT_FALSE(close->gameObject()->activeSelf()) << "400 < 5 x 121";
    runtime.Step();
    EXPECT_FALSE(close);
    // Zero returned means the tracer was really destroyed, not put back for reuse.
    EXPECT_EQ(manager->Pool().CountReturned("MachineGun"), 0u);
}

TEST_F(TracerTest, ATracerReturnsWhenItArrivesOrPassesItsTarget) {
    // 96 units at 6 per step lands on the target; 100 units passes it.
    for (float distance : {96.0f, 100.0f}) {
        const glm::vec3 target{distance, 0, 0};
        Tracer* tracer = Launch({0, 0, 0}, target, false);
        // Replaces the launch speed of 11. At 6 per step, 96 units take exactly 16 steps, while
        // 100 units are passed on step 17, at 102. The 12 unit tolerance below is two such steps.
        tracer->SetFlatSpeed(6);
        tracer->SetTarget(target);
        const double start = engine::Time::time();
        ASSERT_TRUE(runtime.RunUntil([&] { return !tracer->gameObject()->activeSelf(); }, 5));
        EXPECT_LT(engine::Time::time() - start, 2.0) << "before its timed return";
        // At most the step after the nearest point.
        EXPECT_LE(glm::distance(tracer->transform()->position(), target), 12.0f + 1e-3f);
        EXPECT_GE(tracer->transform()->position().x, distance - 1.0f) << "it flew all the way";
        EXPECT_EQ(manager->Pool().CountReturned("MachineGun"), 1u);
        // Takes the returned tracer out again, so the next distance is not flown by the same
        // object.
        manager->Pool().GetFromPool("MachineGun", false);
    }
}

TEST_F(TracerTest, TheRandomShiftStartsATracerJustBehindTheMuzzle) {
    // The shift is random, so one launch proves little. Twenty launches sample the allowed range
    // of half a unit behind the start.
    for (int i = 0; i < 20; ++i) {
        Tracer* tracer = Launch({0, 0, 0}, {100, 0, 0}, true);
        EXPECT_FLOAT_EQ(tracer->flatSpeed(), 6);
        const float x = tracer->transform()->position().x;
        EXPECT_LE(x, 0.0f);
        EXPECT_GE(x, -0.5f);
    }
}

TEST_F(TracerTest, AnArrowSticksShortOfItsTargetOrReturnsWhenAskedTo) {
    Effect("Arrow", [](engine::GameObject* o) {
        o->AddComponent<ArrowTracer>();
        o->AddComponent<engine::TrailRenderer>();
    });
    for (bool destroy : {false, true}) {
        auto* obj = manager->Pool().GetFromPool("Arrow", true);
        manager->ArrowTracerEffect({0, 0, 0}, {0, 0, 90}, obj, false, 0.2f, 0.4f, destroy);
        auto* arrow = obj->GetComponent<ArrowTracer>();
        EXPECT_FLOAT_EQ(arrow->Trail()->endWidth(), 0.4f);
        EXPECT_FLOAT_EQ(arrow->Trail()->time(), 0.4f);
        // Either ending stops the wait: a stuck arrow can no longer move but stays active, a
        // returned one is inactive.
        ASSERT_TRUE(runtime.RunUntil(
            [&] { return !arrow->canMove() || !arrow->gameObject()->activeSelf(); }, 1.5));
        if (destroy) {
            EXPECT_FALSE(arrow->gameObject()->activeSelf());
            EXPECT_EQ(manager->Pool().CountReturned("Arrow"), 1u);
            continue;
        }
        EXPECT_TRUE(arrow->gameObject()->activeSelf());
        EXPECT_NEAR(arrow->transform()->position().z, 88.0f, 1e-3f) << "deepToTarget back";
        // A new target must not wake a stuck arrow, so its position is checked again after three
        // frames.
        arrow->SetTarget({0, 0, 200});
        runtime.RunFrames(3);
        EXPECT_NEAR(arrow->transform()->position().z, 88.0f, 1e-3f) << "stuck until restored";
        arrow->ResetAndReturnToPool();
        // Empties the returned list, so the count of 1 expected in the second pass belongs to that
        // pass alone.
        manager->Pool().GetFromPool("Arrow", false);
    }
}

}  // namespace

namespace {

TEST_F(TracerTest, ASpiralRailWindsAroundTheShotsLineThreePointsAUnit) {
    engine::GameObject* rail = engine::GameObject::Create("Rail");
    engine::GameObject* rocket = engine::GameObject::Create("Rocket", rail->transform());
    auto* line = rocket->AddComponent<engine::LineRenderer>();
    line->SetUseWorldSpace(true);
    auto* spiral = rail->AddComponent<LocalSpiralRailTracer>();
    EffectShot shot;
    shot.Origin = {0, 0, 10};
    spiral->Launch(shot, nullptr, false);
    // The line is 10 units long, and 10 x 3 gives 30 points. They are 1/3 apart starting at 0, so
    // the last lies at 29/3, about 9.67, just short of the end.
    ASSERT_EQ(line->positionCount(), 30);
    for (int i = 0; i < 30; ++i) {
        const glm::vec3 p = line->GetPosition(i);
        EXPECT_NEAR(std::hypot(p.x, p.y), 1.0f, 1e-3f) << "one unit off the line";
        EXPECT_NEAR(p.z, static_cast<float>(i) / 3.0f, 1e-3f);
    }
}

}  // namespace

namespace {

TEST_F(TracerTest, ASpeedTracerStepsItsLocalPositionEveryFrame) {
    engine::GameObject* o = engine::GameObject::Create("Streak");
    auto* streak = o->AddComponent<SpeedTracer>();
    streak->Speed = {0, 0, 1};
    runtime.Step();
    EXPECT_FLOAT_EQ(o->transform()->localPosition().z, 15) << "first frame: 15 per frame";
    // Two frames of half a second add 2 x 15 to the first 15, giving 45. A step scaled by frame
    // time would give another sum.
    runtime.RunFrames(2, 0.5);
    EXPECT_FLOAT_EQ(o->transform()->localPosition().z, 45) << "per frame, whatever its length";
    streak->active = false;
    runtime.Step();
    EXPECT_FLOAT_EQ(o->transform()->localPosition().z, 45);
}

}  // namespace
