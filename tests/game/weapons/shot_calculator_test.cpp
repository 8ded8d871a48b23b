/*
 * Checks how shots become records of what they hit: straight casts, team rules, merged pellets,
 * simulated launches and area effects. Straight shots, bolts and launches return a new Shot, or
 * nothing, while the team, pellet and area functions take an existing Shot and change its target
 * list in place, so a gun test runs StraightShot first and GunShot on its result. All but the
 * pellet test build a ShootingScene, and the distances between its soldiers, walls and items are
 * the test data: moving one changes what is proved.
 */
#include "game/weapons/shooting/shot_calculator.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "backend/battle/weapon_rules.h"
#include "engine/core/log.h"
#include "game/foundation/exception_analytic.h"
#include "tests/game/weapons/shooting_scene.h"

namespace {

using test::ShootingScene;
using test::Stats;

// `to` gives only the direction; the ray runs on past it. The two points must differ, since a zero
// vector cannot be normalized.
engine::Ray RayFrom(const glm::vec3& from, const glm::vec3& to) {
    return engine::Ray{from, glm::normalize(to - from)};
}

// Keeps the record's order and its duplicates, so comparing with a list also checks order and
// count. A shot without a target list gives an empty result.
std::vector<int32_t> Ids(const Shot& shot, ShotTargetType type) {
    std::vector<int32_t> out;
    if (shot.GetTargets())
        for (const ShotTarget& t : *shot.GetTargets())
            if (t.TargetType == type)
                out.push_back(t.TargetID);
    return out;
}

// [SECTION] what a straight shot met

class StraightShotTest : public ::testing::Test {
protected:
    // The shooter stands well behind the origin, where the tests start their rays, and the enemy
    // 20 in front of it. A failed assertion in SetUp keeps the test body from running, so `enemy`
    // is never null there.
    ShootingScene scene;
    CombatPlayer* enemy = nullptr;
    void SetUp() override {
        ASSERT_TRUE(scene.SpawnMe({0, 0, -60}, 1));
        enemy = scene.AddSoldier(2, 2, {0, 0, 20});
        ASSERT_NE(enemy, nullptr);
    }
};

TEST_F(StraightShotTest, EachNamedColliderGivesItsTargetAndZone) {
    // A part of another model: a ship's cabin under the soldier's rig.
    engine::GameObject* cabin =
        engine::GameObject::Create("ShipCabin", enemy->transform()->Find("HitBoxes"));
    // With the enemy at z 20, the sphere's own offset puts it at (3, 1, 20), clear of his body. It
    // must count as the soldier but with the BASE zone: a name that ends in "Cabin" does not make
    // it the CABIN zone.
    cabin->transform()->SetLocalPosition({0, 0, 0});
    auto* cabinCollider = cabin->AddComponent<engine::SphereCollider>();
    cabinCollider->SetCenter({3, 1, 0});
    cabinCollider->SetRadius(0.6f);
    // This box and the next have the same size and mirrored places, so only the name can make one
    // a wall and the other a gate.
    scene.Box("Wall", {20, 3, 20}, {1, 6, 1});
    scene.Box("DoorMesh_Gate", {-20, 3, 20}, {1, 6, 1});
    engine::GameObject* turret =
        scene.AddItem(*enemy, WeaponType::TURRET_TESLA, 7777, {10, 1, 30}, "Turret");
    // A "Mine" collider over an item of another kind is no target.
    scene.AddItem(*enemy, WeaponType::TURRET_MACHINE_GUN, 8888, {-10, 1, 30}, "Mine");
    // The collider sits on a child while the player component sits on the root. The expected ID
    // and transform are the root's, so the hit has to be traced up from the child. The ID is set
    // by hand, as this one never joins the roster.
    engine::GameObject* monsterRoot = engine::GameObject::Create("Boss");
    monsterRoot->transform()->SetPosition({0, 1, -30});
    auto* monster = monsterRoot->AddComponent<CombatPlayer>();
    monster->playerID = 44;
    engine::GameObject::Create("Monster", monsterRoot->transform())
        ->AddComponent<engine::SphereCollider>()
        ->SetRadius(1);

    struct Case {
        const char* what;
        glm::vec3 at;
        ShotTargetType type;
        int32_t id;
        PlayerHitZone zone;
        // Null leaves the target's transform unchecked.
        engine::Transform* transform;
    };
    // At the height of the head, so the head case is a level ray; the others slope down from here.
    const glm::vec3 eye{0, 6.3f, 0};
    const Case cases[] = {
        {"head",
         {0, 6.3f, 20},
         ShotTargetType::PLAYER,
         2,
         PlayerHitZone::CABIN,
         enemy->transform()},
        {"body", {0, 3, 20}, ShotTargetType::PLAYER, 2, PlayerHitZone::ENGINE, enemy->transform()},
        {"ship cabin",
         {3, 1, 20},
         ShotTargetType::PLAYER,
         2,
         PlayerHitZone::BASE,
         enemy->transform()},
        {"wall",
         {20, 3, 20},
         ShotTargetType::WALLS,
         ShotTarget::kSurfaceTarget,
         PlayerHitZone::BASE,
         nullptr},
        {"door",
         {-20, 3, 20},
         ShotTargetType::GATES,
         ShotTarget::kSurfaceTarget,
         PlayerHitZone::BASE,
         nullptr},
        {"turret",
         {10, 1, 30},
         ShotTargetType::PLAYER_ITEM,
         2,
         PlayerHitZone::BASE,
         turret->transform()},
        {"monster",
         {0, 1, -30},
         ShotTargetType::BOT,
         44,
         PlayerHitZone::BASE,
         monsterRoot->transform()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A maximum distance of 0 sets no limit: the things aimed at lie about 20 to 32 away and
        // are all met.
        std::optional<Shot> shot = ShotCalculator::StraightShot(
            RayFrom(eye, c.at), static_cast<uint8_t>(WeaponType::MACHINE_GUN), 0, false);
        ASSERT_TRUE(shot);
        ASSERT_TRUE(shot->HasTargets());
        // An assertion, because the target is dereferenced on the next line.
        ASSERT_EQ(shot->GetTargets()->size(), 1u);
        const ShotTarget& t = *shot->GetTarget();
        EXPECT_EQ(t.TargetType, c.type);
        EXPECT_EQ(t.TargetID, c.id);
        EXPECT_EQ(t.HitZone, c.zone);
        if (c.transform) {
            EXPECT_EQ(t.TargetTransform.Get(), c.transform);
        }
        // The stamp singles out which of the owner's items was hit; he has two here.
        if (c.type == ShotTargetType::PLAYER_ITEM) {
            EXPECT_EQ(t.ItemTimeStamp, 7777);
        }
        // The record sits where the sphere touched, facing back.
        EXPECT_LT(glm::distance(shot->Origin(), c.at), 2.0f);
        EXPECT_LT(glm::dot(shot->Direction(), RayFrom(eye, c.at).direction), 0.0f);
    }

    // A record without targets differs from no record: the ray did strike something, but nothing
    // that counts. Effects at the point of impact can still use it.
    std::optional<Shot> mine = ShotCalculator::StraightShot(
        RayFrom(eye, {-10, 1, 30}), static_cast<uint8_t>(WeaponType::MACHINE_GUN), 0, false);
    ASSERT_TRUE(mine);
    EXPECT_FALSE(mine->HasTargets());
    // Into open sky: no record.
    EXPECT_FALSE(ShotCalculator::StraightShot(
        engine::Ray{eye, {0, 1, 0}}, static_cast<uint8_t>(WeaponType::MACHINE_GUN), 0, false));
    // Beyond a positive maximum distance: none, soldier or wall alike.
    EXPECT_FALSE(ShotCalculator::StraightShot(
        RayFrom(eye, {0, 6.3f, 20}), static_cast<uint8_t>(WeaponType::MACHINE_GUN), 10, false));
    EXPECT_FALSE(ShotCalculator::StraightShot(
        RayFrom(eye, {20, 3, 20}), static_cast<uint8_t>(WeaponType::MACHINE_GUN), 10, false));
}

// The scan returns a player's ID, or -1 for no one. The same lines are tried with several weapon
// types, so a differing answer can only come from the width of the cast.
TEST_F(StraightShotTest, TheScanFindsLiveEnemiesOnlyWithEachFamilysCast) {
    // A line passing 1.5 units beside the enemy's body.
    const engine::Ray beside = RayFrom({2.2f, 3, 0}, {2.2f, 3, 40});
    const engine::Ray onto = RayFrom({0, 3, 0}, {0, 3, 40});
    const engine::Ray edge = RayFrom({1.15f, 3, 0}, {1.15f, 3, 40});
    // The scan is given infinity for "no limit", where the StraightShot calls above pass 0.
    const float far = engine::Physics::kInfinity;
    EXPECT_EQ(ShotCalculator::StraightScan(beside, WeaponType::SNIPER_RIFLE, far, false), -1);
    EXPECT_EQ(ShotCalculator::StraightScan(beside, WeaponType::MACHINE_GUN, far, false), -1);
    EXPECT_EQ(ShotCalculator::StraightScan(beside, WeaponType::ONE_HANDED_COLD_ARMS, far, false),
              2);
    // 0.15 past the body's edge: the gun's 0.25 sphere grazes it, the
    // sniper's ray does not.
    EXPECT_EQ(ShotCalculator::StraightScan(edge, WeaponType::MACHINE_GUN, far, false), 2);
    EXPECT_EQ(ShotCalculator::StraightScan(edge, WeaponType::SNIPER_RIFLE, far, false), -1);
    EXPECT_EQ(ShotCalculator::StraightScan(onto, WeaponType::SNIPER_RIFLE, far, false), 2);
    // The enemy is 20 away, so a limit of 10 ends the cast short of him.
    EXPECT_EQ(ShotCalculator::StraightScan(onto, WeaponType::SNIPER_RIFLE, 10, false), -1);
    // Nothing but his death changes between this scan and the one that found him along the same
    // line.
    enemy->Kill();
    EXPECT_EQ(ShotCalculator::StraightScan(onto, WeaponType::SNIPER_RIFLE, far, false), -1);
}

TEST(StraightScanTeams, AFriendUnderTheAimIsNoTarget) {
    ShootingScene::Room room;
    // The mode must be a team mode here. The teammate and the enemy each stand squarely under one
    // of the two rays, so the second scan shows that the first was refused for the team and not
    // for a bad aim.
    room.mode = MapMode::MODE::TEAM_DEATHMATCH;
    ShootingScene scene(room);
    ASSERT_TRUE(scene.SpawnMe({0, 0, -60}, 1));
    scene.AddSoldier(2, 1, {0, 0, 20});
    scene.AddSoldier(3, 2, {10, 0, 20});
    const float far = engine::Physics::kInfinity;
    EXPECT_EQ(ShotCalculator::StraightScan(RayFrom({0, 3, 0}, {0, 3, 20}), WeaponType::MACHINE_GUN,
                                           far, false),
              -1);
    EXPECT_EQ(ShotCalculator::StraightScan(RayFrom({0, 3, 0}, {10, 3, 20}), WeaponType::MACHINE_GUN,
                                           far, false),
              3);
}

TEST_F(StraightShotTest, ACrossbowBoltStopsOffTheSurfaceAndOpensDoorsOnly) {
    // 1 thick and centred at x -20, so its near face is at -19.5, and stopping 0.2 short gives the
    // -19.3 expected below.
    scene.Box("Wall", {-20, 3, 0}, {1, 6, 6});
    engine::GameObject* door = engine::GameObject::Create("Door_North");
    // Reparenting keeps the panel's world position, so it stays at x 20. The bolt strikes the
    // panel, yet the target must be the parent, whose name marks it as a door.
    scene.Box("Panel", {20, 3, 0}, {1, 6, 6})->transform()->SetParent(door->transform(), true);
    const glm::vec3 eye{0, 3, 0};
    const uint8_t rifle = static_cast<uint8_t>(WeaponType::SNIPER_RIFLE);

    std::optional<Shot> wall =
        ShotCalculator::CrossbowShot(RayFrom(eye, {-20, 3, 0}), rifle, 0, false);
    ASSERT_TRUE(wall);
    // The bolt still gets a record for the place it stopped, but a plain wall is not listed as a
    // target, unlike with a straight shot.
    EXPECT_FALSE(wall->HasTargets());
    // 0.2 off the face it struck.
    EXPECT_NEAR(wall->Origin().x, -19.3f, 1e-3);
    // The bolt flew towards -x, so +1 means that the record faces back out of the wall.
    EXPECT_NEAR(wall->Direction().x, 1.0f, 1e-3);

    std::optional<Shot> gate =
        ShotCalculator::CrossbowShot(RayFrom(eye, {20, 3, 0}), rifle, 0, false);
    ASSERT_TRUE(gate && gate->HasTargets());
    EXPECT_EQ(gate->GetTarget()->TargetType, ShotTargetType::GATES);
    EXPECT_EQ(gate->GetTarget()->TargetID, 0);
    EXPECT_EQ(gate->GetTarget()->TargetTransform.Get(), door->transform());

    std::optional<Shot> head =
        ShotCalculator::CrossbowShot(RayFrom({0, 6.3f, 0}, {0, 6.3f, 20}), rifle, 0, false);
    ASSERT_TRUE(head && head->HasPlayerTargets());
    EXPECT_EQ(head->GetTarget()->HitZone, PlayerHitZone::CABIN);

    // Into open sky (above the pooled soldiers too): nothing.
    auto sky = ShotCalculator::CrossbowShot(engine::Ray{eye, {0, 1, 0}}, rifle, 0, false);
    EXPECT_FALSE(sky.has_value());
}

// [SECTION] team rules of a gun

TEST(GunShotRules, ATeammatesHitIsDroppedUnlessTheRoomAllowsIt) {
    // Equal teams alone do not decide the outcome: two soldiers of team 0 may hit each other in
    // deathmatch but not in tower defence, so the mode has to be weighed as well.
    struct Case {
        const char* what;
        MapMode::MODE mode;
        bool friendlyFire;
        int16_t myTeam, theirTeam;
        bool kept;
    };
    const Case cases[] = {
        {"enemy team", MapMode::MODE::TEAM_DEATHMATCH, false, 1, 2, true},
        {"teammate", MapMode::MODE::TEAM_DEATHMATCH, false, 1, 1, false},
        {"teammate, friendly fire", MapMode::MODE::TEAM_DEATHMATCH, true, 1, 1, true},
        {"deathmatch, team 0", MapMode::MODE::DEATHMATCH, false, 0, 0, true},
        {"tower defence, team 0", MapMode::MODE::TOWER_DEFENSE, false, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Mode and friendly fire reach the roster only while a scene is being built, so each case
        // needs its own.
        ShootingScene::Room room;
        room.mode = c.mode;
        room.friendlyFire = c.friendlyFire;
        ShootingScene scene(room);
        ASSERT_TRUE(scene.SpawnMe({0, 0, -60}, c.myTeam));
        scene.AddSoldier(2, c.theirTeam, {0, 0, 20});
        std::optional<Shot> shot =
            ShotCalculator::StraightShot(RayFrom({0, 3, 0}, {0, 3, 20}),
                                         static_cast<uint8_t>(WeaponType::MACHINE_GUN), 0, false);
        // The cast names the soldier whatever his team; dropping him is left to GunShot. Without
        // this check a ray that missed would pass for a dropped hit.
        ASSERT_TRUE(shot && shot->HasPlayerTargets());
        ShotCalculator::GunShot(*scene.Me(), *shot);
        EXPECT_EQ(shot->HasPlayerTargets(), c.kept);
        // The soldier was the sole target, so once he is dropped the record must hold none at all.
        EXPECT_EQ(shot->HasTargets(), c.kept);
    }
}

TEST(GunShotRules, AHitOnASoldierWhoLeftTheRosterIsDropped) {
    ShootingScene scene;
    ASSERT_TRUE(scene.SpawnMe({0, 0, -60}, 0));
    // Made by hand, because a cast could not hit a player who is not there. No one with ID 9 ever
    // joined, so looking him up finds nobody.
    Shot shot({0, 0, 0}, {0, 0, 1}, static_cast<uint8_t>(WeaponType::MACHINE_GUN));
    ShotTarget gone;
    gone.TargetID = 9;
    gone.TargetType = ShotTargetType::PLAYER;
    shot.AddTarget(gone);
    ShotCalculator::GunShot(*scene.Me(), shot);
    EXPECT_FALSE(shot.HasTargets());
}

TEST(ShotgunMerge, EveryPelletOnASoldierAddsHimOnceToTheFirstRecord) {
    // With a soldier given, the target is that player and `other` is ignored; without one it is a
    // surface target of type `other`.
    auto pellet = [](std::optional<int32_t> soldier, ShotTargetType other) {
        Shot s({0, 0, 0}, {0, 0, 1}, static_cast<uint8_t>(WeaponType::SHOT_GUN));
        ShotTarget t;
        t.TargetID = soldier.value_or(ShotTarget::kSurfaceTarget);
        t.TargetType = soldier ? ShotTargetType::PLAYER : other;
        s.AddTarget(t);
        return s;
    };
    Shot first = pellet(5, ShotTargetType::PLAYER);
    // Two of these pellets hit soldier 5 and the others hit something else or, in one case,
    // nothing. Only the two may add to `first`.
    const std::vector<Shot> rest = {
        pellet(std::nullopt, ShotTargetType::WALLS),
        pellet(5, ShotTargetType::PLAYER),
        pellet(std::nullopt, ShotTargetType::PLAYER_ITEM),
        pellet(std::nullopt, ShotTargetType::BOT),
        pellet(5, ShotTargetType::PLAYER),
        Shot({0, 0, 0}, {0, 0, 1}, 7),
        pellet(std::nullopt, ShotTargetType::GATES),
    };
    for (const Shot& p : rest)
        ShotCalculator::ShotgunShot(p, first);
    // One entry from the first pellet and two from the rest: the same soldier is listed once for
    // each pellet that hit him, not once overall. The size check shows that walls, items, bots and
    // gates left no trace.
    EXPECT_EQ(Ids(first, ShotTargetType::PLAYER), (std::vector<int32_t>{5, 5, 5}));
    EXPECT_EQ(first.GetTargets()->size(), 3u);
}

// [SECTION] launches

class LaunchTest : public ::testing::Test {
protected:
    // Declared before the muzzle, so the scene's engine is ready when the muzzle object is
    // created.
    ShootingScene scene;
    engine::GameObject* muzzle = engine::GameObject::Create("Muzzle");
    // Far above the ground: open space.
    engine::Ray Level(const glm::vec3& at) {
        // Moves the shared muzzle as well as returning the ray, so both start at one point. It can
        // sit in the same call as `muzzle->transform()`: that passes only the object's address,
        // and the move is done before the callee runs.
        muzzle->transform()->SetPosition(at);
        return engine::Ray{at, {0, 0, 1}};
    }
};

TEST_F(LaunchTest, AGrenadesPointsFollowItsLifeAndVelocity) {
    // The expected counts fit life / 100 with halves rounded to even: 250 gives 2 and 350 gives 4,
    // while 120 gives 1. A life of 50 would round to none and gets 2 points instead. Landing is 50
    // ms for each point, so 4 points land after 200.
    struct Case {
        float life, velocity;
        size_t points;
        int64_t landing;  // after the time stamp
    };
    const Case cases[] = {
        {1000, 10, 10, 500}, {250, 10, 2, 100}, {350, 10, 4, 200},
        {50, 10, 2, 100},    {120, 10, 1, 50},  {1000, 0, 10, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "life " << c.life << " velocity " << c.velocity);
        const engine::Ray aim = Level({0, 300, 0});
        Shot shot = ShotCalculator::GrenadeShot(aim, muzzle->transform(), 16, c.velocity, c.life,
                                                false, 5000);
        ASSERT_TRUE(shot.Trajectory());
        const std::vector<glm::vec3>& p = *shot.Trajectory();
        ASSERT_EQ(p.size(), c.points);
        // 200 ms past the time passed in; the rocket test below sees the same shift, from 1000 to
        // 1200.
        EXPECT_EQ(shot.TimeStamp(), 5200);
        EXPECT_EQ(shot.LandingTimeStamp() - shot.TimeStamp(), c.landing);
        EXPECT_EQ(shot.LaunchMode(), LaunchModes::LAUNCH);
        EXPECT_EQ(p.front(), aim.origin);
        // The record's origin is where the flight ends, not where it began; the start is the first
        // point of the trajectory.
        EXPECT_EQ(shot.Origin(), p.back());
        // Without a velocity the throw still moves, 2 units a step.
        const float v = c.velocity > 0 ? c.velocity : 2;
        // Shorter flights have no third point to compare. The first step follows the aim exactly,
        // and the fall begins with the second.
        if (p.size() >= 3) {
            EXPECT_NEAR(glm::distance(p[1], p[0] + glm::vec3(0, 0, v)), 0, 1e-4);
            // Each step loses 0.2 of height speed.
            EXPECT_NEAR(glm::distance(p[2], p[1] + glm::vec3(0, -0.2f, v)), 0, 1e-4);
        }
    }
}

TEST_F(LaunchTest, AGrenadeBouncesOffWallsAndComesToRestOnAFloor) {
    // 2 thick around z 25, so the face is at 24. At 10 a step the points are 0, 10 and 20, and the
    // next step is cut short at the face.
    scene.Box("Wall", {0, 300, 25}, {20, 20, 2});
    Shot wall = ShotCalculator::GrenadeShot(Level({0, 300, 0}), muzzle->transform(), 16, 10, 1000,
                                            false, 0);
    const std::vector<glm::vec3>& w = *wall.Trajectory();
    ASSERT_EQ(w.size(), 10u);
    EXPECT_NEAR(w[3].z, 24, 1e-3);  // the face of the wall
    // Back from a wall at 0.3 of its speed: 3 a step.
    EXPECT_NEAR(w[4].z, 21, 1e-3);
    EXPECT_LT(w.back().z, 24);
    // A slow one keeps 0.5 a step after a wall.
    Shot slow = ShotCalculator::GrenadeShot(Level({0, 300, 23.5f}), muzzle->transform(), 16, 1, 300,
                                            false, 0);
    // From 23.5 a step of 1 would end at 24.5, so point 1 is the face at 24. 0.3 of that speed
    // would be only 0.3, below the least rebound of 0.5, hence 23.5.
    ASSERT_EQ(slow.Trajectory()->size(), 3u);
    EXPECT_NEAR((*slow.Trajectory())[1].z, 24, 1e-3);
    EXPECT_NEAR((*slow.Trajectory())[2].z, 23.5f, 1e-3);

    // Falling onto a floor at 0.6 a step comes to rest there.
    engine::GameObject* m = muzzle;
    m->transform()->SetPosition({50, 1.0f, 50});
    // Its top is at 0.5. Falling 0.6 from 1.0 would end at 0.4, so the first step is stopped at
    // the surface.
    scene.Box("Floor", {50, 0, 50}, {10, 1, 10});
    Shot rest = ShotCalculator::GrenadeShot(engine::Ray{{50, 1.0f, 50}, {0, -1, 0}}, m->transform(),
                                            16, 0.6f, 800, false, 0);
    const std::vector<glm::vec3>& r = *rest.Trajectory();
    // Coming to rest does not shorten the list: a life of 800 still gives 8 points, the remaining
    // ones repeating the resting place exactly.
    ASSERT_EQ(r.size(), 8u);
    EXPECT_NEAR(r[1].y, 0.5f, 1e-3);
    for (size_t i = 2; i < r.size(); ++i)
        EXPECT_EQ(r[i], r[1]);
    // A zero direction marks a grenade that no longer moves, so it must not be normalized.
    EXPECT_EQ(rest.Direction(), glm::vec3(0));
}

TEST_F(LaunchTest, ABombBouncesOffASoldierAndSticksToTheFirstWall) {
    // Only the name of this box makes it count as part of a soldier, which the bomb bounces off
    // instead of sticking to.
    engine::GameObject* body = scene.Box("Bip01 Pelvis", {0, 300, 15}, {4, 4, 1});
    (void)body;
    scene.Box("Wall", {0, 300, -12}, {20, 20, 2});
    Shot bomb =
        ShotCalculator::GrenadeShot(Level({0, 300, 0}), muzzle->transform(), 15, 10, 2000, true, 0);
    const std::vector<glm::vec3>& p = *bomb.Trajectory();
    // Off the soldier at z 14.5 back towards the wall at -11, where it sticks.
    ASSERT_LT(p.size(), 20u);
    EXPECT_NEAR(p[2].z, 14.5f, 1e-3);
    EXPECT_NEAR(p.back().z, -11, 1e-3);
    // The landing time follows the points really flown, not the full life.
    EXPECT_EQ(bomb.LandingTimeStamp() - bomb.TimeStamp(), static_cast<int64_t>(p.size()) * 50);

    // A missing muzzle is refused with an exception, not replaced by the ray's origin.
    EXPECT_THROW(ShotCalculator::GrenadeShot(Level({0, 300, 0}), nullptr, 15, 10, 1000, true, 0),
                 std::invalid_argument);
}

TEST_F(LaunchTest, ARocketFliesFromTheMuzzleToWhatTheAimMeets) {
    // Its face is at z 3. At velocity 10 a unit takes 10 ms, so the rocket lands 30 ms after its
    // time stamp.
    scene.Box("Near", {0, 300, 3.5f}, {10, 10, 1});
    std::optional<Shot> close =
        ShotCalculator::RocketShot(Level({0, 300, 0}), *muzzle->transform(), 8, 10, 1000);
    ASSERT_TRUE(close);
    EXPECT_NEAR(close->Origin().z, 3, 1e-3);
    EXPECT_EQ(close->TimeStamp(), 1200);
    EXPECT_EQ(close->LandingTimeStamp(), 1200 + 30);
    EXPECT_EQ(close->StartOrigin(), glm::vec3(0, 300, 0));
    ASSERT_TRUE(close->Trajectory());
    // A rocket's trajectory holds a single point, where a grenade's has one for each step.
    EXPECT_EQ(close->Trajectory()->size(), 1u);

    // A wall 50 away: the 0.5 sphere swept from the muzzle touches it at 50,
    // and at velocity 10 (100 ms per 10 units) it lands 500 ms on.
    scene.Box("Far", {100, 300, 50.5f}, {10, 10, 1});
    muzzle->transform()->SetPosition({100, 300, 0});
    std::optional<Shot> far = ShotCalculator::RocketShot(engine::Ray{{100, 300, 0}, {0, 0, 1}},
                                                         *muzzle->transform(), 8, 10, 0);
    ASSERT_TRUE(far);
    EXPECT_NEAR(far->Origin().z, 50, 1e-3);
    EXPECT_EQ(far->LandingTimeStamp() - far->TimeStamp(), 500);

    // Nothing ahead: it flies toward the ray's far point; no velocity, no
    // rocket.
    std::optional<Shot> sky = ShotCalculator::RocketShot(engine::Ray{{0, 300, 0}, {0, 1, 0}},
                                                         *muzzle->transform(), 8, 10, 0);
    // Unlike a straight shot, a rocket that meets nothing still gives a record, with an end point
    // far away.
    ASSERT_TRUE(sky);
    EXPECT_GT(sky->Origin().y, 1000);
    EXPECT_FALSE(ShotCalculator::RocketShot(Level({0, 300, 0}), *muzzle->transform(), 8, 0, 0));
}

// The battle server takes a blow only where the projectile could have flown
// by then: every place our own flight reaches must lie within its reach, for
// every explosive the server hands out, thrown up, level and down.
TEST_F(LaunchTest, TheServersReachCoversEveryPlaceOurProjectilesFly) {
    namespace bb = backend::battle;
    // The top is at 250.5, so a launch from 300 has 49.5 to fall. At 1000 to each side, the floor
    // is wide enough to catch the long flights.
    scene.Box("Floor", {0, 250, 0}, {2000, 1, 2000});
    for (const uint8_t type : {bb::weapon::kGrenade, bb::weapon::kGrenadeLauncher,
                               bb::weapon::kBombLauncher, bb::weapon::kRocketLauncher}) {
        for (const float stars : {1.0f, 5.0f}) {
            bb::CatalogueWeapon c;
            c.type = type;
            c.rapidity = c.distance = c.damage = c.deviation = stars;
            // The stats come from the server's own function, so both sides of the comparison use
            // one set of figures.
            const bb::WeaponStats w = bb::StatsOf(c);
            for (const glm::vec3 aim :
                 {glm::vec3(0, 1, 1), glm::vec3(0, 0, 1), glm::vec3(0, -1, 4)}) {
                SCOPED_TRACE(testing::Message()
                             << "type " << int(type) << " stars " << stars << " aim y " << aim.y);
                // Level is called to place the muzzle and for the origin; its level direction is
                // replaced by the aim.
                const engine::Ray ray{Level({0, 300, 0}).origin, glm::normalize(aim)};
                if (type == bb::weapon::kRocketLauncher) {
                    std::optional<Shot> r = ShotCalculator::RocketShot(
                        ray, *muzzle->transform(), type, static_cast<float>(w.velocity), 0);
                    ASSERT_TRUE(r);
                    // With a slope of 1 in 4 the rocket meets the floor after about 204 units. The
                    // level and upward ones end at a far point that means nothing here, so they
                    // are not compared.
                    if (aim.y < 0) {  // one that meets the floor
                        // Its landing is in whole milliseconds, cut down.
                        const int64_t flight = r->LandingTimeStamp() - r->TimeStamp() + 1;
                        EXPECT_LE(glm::distance(r->Origin(), ray.origin),
                                  bb::ProjectileReach(w, flight));
                    }
                    continue;
                }
                const Shot g = ShotCalculator::GrenadeShot(
                    ray, muzzle->transform(), type, static_cast<float>(w.velocity),
                    static_cast<float>(w.lifeMs), type == bb::weapon::kBombLauncher, 0);
                ASSERT_TRUE(g.Trajectory());
                const std::vector<glm::vec3>& p = *g.Trajectory();
                // Two points at least, or the loop would compare only the start with itself.
                ASSERT_GE(p.size(), 2u);
                // Point k is k steps of 50 ms after the start.
                for (size_t k = 0; k < p.size(); ++k)
                    EXPECT_LE(glm::distance(p[k], p.front()),
                              bb::ProjectileReach(w, static_cast<int64_t>(k) * 50) + 1e-3f)
                        << "point " << k;
                // A level throw lands on the floor some way off, not at the feet.
                if (aim.y == 0) {
                    EXPECT_GT(glm::distance(p.back(), p.front()), 10.0f);
                }
            }
        }
    }
}

// [SECTION] areas

TEST(AreaShots, ABlastReachesSoldiersAndItemsThroughWallsByTheWeaponsDistance) {
    ShootingScene::Room room;
    // Both weapons have the same distance of 10, so any difference in reach comes from the weapon
    // type.
    room.weapons = {Stats(21, WeaponType::GRENADE_LAUNCHER, "GL_Tube", 10),
                    Stats(22, WeaponType::ROCKET_LAUNCHER, "RL_Tube", 10)};
    ShootingScene scene(room);
    ASSERT_TRUE(scene.SpawnMe({0, 0, -40}, 0));
    // Aim points 3.5 up: each soldier's aim point lies at the given distance
    // from a centre at height 3.5.
    CombatPlayer* in = scene.AddSoldier(2, 0, {14, 0, 0});
    CombatPlayer* out = scene.AddSoldier(3, 0, {16, 0, 0});
    CombatPlayer* rocketOnly = scene.AddSoldier(4, 0, {0, 0, 29});
    scene.AddItem(*out, WeaponType::TURRET_TESLA, 50, {9, 3.5f, 0});
    scene.AddItem(*out, WeaponType::BOMB_LAUNCHER, 51, {0, 3.5f, -11});
    scene.AddItem(*out, WeaponType::MINE_TIME, 52, {1, 3.5f, 0});  // no kind a blast hits
    // Stands between the blast at x 0 and both soldier 2 and the turret item. They are still
    // listed, so a blast needs no line of sight.
    scene.Box("Wall", {7, 3, 0}, {1, 10, 10});
    (void)in;
    (void)rocketOnly;

    Shot grenade({0, 3.5f, 0}, {0, 1, 0}, static_cast<uint8_t>(WeaponType::GRENADE_LAUNCHER));
    ShotCalculator::RadialShot(*scene.Me(), grenade, false);
    EXPECT_EQ(Ids(grenade, ShotTargetType::PLAYER), (std::vector<int32_t>{2}));
    // An item is listed under its owner's ID, and its time stamp tells which item it is.
    ASSERT_EQ(Ids(grenade, ShotTargetType::PLAYER_ITEM), (std::vector<int32_t>{3}));
    for (const ShotTarget& t : *grenade.GetTargets())
        if (t.TargetType == ShotTargetType::PLAYER_ITEM) {
            EXPECT_EQ(t.ItemTimeStamp, 50);
        }

    // A rocket reaches 30 from its centre, the shooter too.
    Shot rocket({0, 3.5f, -20}, {0, 1, 0}, static_cast<uint8_t>(WeaponType::ROCKET_LAUNCHER));
    ShotCalculator::RadialShot(*scene.Me(), rocket, false);
    // From z -20 the shooter is 20 away and soldiers 2 and 3 about 24 and 26, while soldier 4 is
    // 49 away.
    EXPECT_EQ(Ids(rocket, ShotTargetType::PLAYER), (std::vector<int32_t>{1, 2, 3}));

    // A soldier object gone from under the roster is passed over.
    engine::DestroyImmediate(in->gameObject());
    // `in` must not be used from here on. Centred at z 0, the blast takes soldiers 3 and 4 at 16
    // and 29, while the shooter, 40 away, is now out of reach.
    Shot after({0, 3.5f, 0}, {0, 1, 0}, static_cast<uint8_t>(WeaponType::ROCKET_LAUNCHER));
    ShotCalculator::RadialShot(*scene.Me(), after, false);
    EXPECT_EQ(Ids(after, ShotTargetType::PLAYER), (std::vector<int32_t>{3, 4}));

    // Without a weapon of the shot's type the blast names no one.
    Shot other({0, 3.5f, 0}, {0, 1, 0}, static_cast<uint8_t>(WeaponType::BOMB_LAUNCHER));
    ShotCalculator::RadialShot(*scene.Me(), other, false);
    EXPECT_FALSE(other.HasTargets());
}

TEST(AreaShots, ATurretTakesTheNearestSoldierInSightWithinItsDistance) {
    ShootingScene::Room room;
    room.weapons = {Stats(23, WeaponType::TURRET_MACHINE_GUN, "TR_Gun", 12)};
    ShootingScene scene(room);
    ASSERT_TRUE(scene.SpawnMe({0, 0, -100}, 0));
    // Makes a new shot for each centre, so targets from one pick cannot leak into the next.
    auto pick = [&](const glm::vec3& centre) -> std::vector<int32_t> {
        Shot s(centre, {0, 0, 1}, static_cast<uint8_t>(WeaponType::TURRET_MACHINE_GUN));
        ShotCalculator::NearestRadialShot(*scene.Me(), s, false);
        return Ids(s, ShotTargetType::PLAYER);
    };
    // Two at 8: the first in the roster.
    scene.AddSoldier(2, 0, {8, 0, 0});
    scene.AddSoldier(3, 0, {-8, 0, 0});
    EXPECT_EQ(pick({0, 2, 0}), (std::vector<int32_t>{2}));
    // Off the ground from here on. One at exactly the weapon's distance is
    // in reach.
    scene.AddSoldier(4, 0, {260, 0, 12});
    EXPECT_EQ(pick({260, 0, 0}), (std::vector<int32_t>{4}));

    // Behind a wall: 6 beyond it is hidden, 4 beyond it is seen.
    scene.AddSoldier(5, 0, {-260, 0, 10});
    scene.Box("Wall", {-260, 0, 4}, {6, 6, 0.2f});
    // Soldier 5 is 10 away and thus within the distance; only the wall can rule him out.
    EXPECT_TRUE(pick({-260, 0, 0}).empty());
    scene.AddSoldier(6, 0, {-300, 0, 8});
    scene.Box("Wall", {-300, 0, 4}, {6, 6, 0.2f});
    EXPECT_EQ(pick({-300, 0, 0}), (std::vector<int32_t>{6}));
}

TEST(AreaShots, AnElectricChainJumpsFromSoldierToSoldierWhileOneIsInReach) {
    ShootingScene::Room room;
    room.weapons = {Stats(24, WeaponType::MINE_ELECTRIC, "MN_Shock", 10)};
    ShootingScene scene(room);
    ASSERT_TRUE(scene.SpawnMe({0, 0, -100}, 0));
    // Off the ground.
    scene.AddSoldier(2, 0, {305, 0, 0});   // A, 5 from the mine
    // Also within reach of the mine, at about 6.4, but soldier 2 is nearer, so the chain goes to
    // him first.
    scene.AddSoldier(3, 0, {305, 0, 4});   // B, 4 from A
    scene.AddSoldier(4, 0, {305, 0, 24});  // C, 20 from B
    // 9 from the mine but about 14 from both A and B. Each jump is measured from the last soldier
    // hit, so he is passed over once the chain has moved on to A.
    scene.AddSoldier(5, 0, {291, 0, 0});   // in reach of the mine, not of A or B
    Shot chain({300, 0, 0}, {0, 0, 1}, static_cast<uint8_t>(WeaponType::MINE_ELECTRIC));
    ShotCalculator::ChainRadialShot(*scene.Me(), chain, false);
    // The IDs come in the order of the jumps, so this also checks the path taken.
    EXPECT_EQ(Ids(chain, ShotTargetType::PLAYER), (std::vector<int32_t>{2, 3}));
}

TEST(AreaShots, AFlameConeTakesWhatLiesWithinItsAngleAndRangeInPlainSight) {
    ShootingScene::Room room;
    // Medium range 10 and long range 20: soldier 2 is hit at 15 and soldier 5 missed at 25, so the
    // flame's range goes by the long one.
    room.weapons = {Stats(25, WeaponType::FLAMER, "FL_Torch", 10, 20, 5)};
    ShootingScene scene(room);
    // Away from the origin, where the pooled soldiers would stand in the cone.
    const glm::vec3 o{60, 0, 0};
    ASSERT_TRUE(scene.SpawnMe(o, 0));
    scene.AddSoldier(2, 0, o + glm::vec3(0, 0, 15));                 // straight ahead
    scene.AddSoldier(3, 0, o + glm::vec3(0, 0, -10));                // behind
    // Only about 11 away, so the angle alone rules him out.
    scene.AddSoldier(4, 0, o + glm::vec3(5, 0, 10));                 // 27 degrees off the axis
    // About 1 degree off the axis, so the range alone rules him out.
    scene.AddSoldier(5, 0, o + glm::vec3(0.5f, 0, 25));              // beyond the range
    scene.AddSoldier(6, 0, o + glm::vec3(-12, 0, 9));                // 15 away
    scene.Box("Wall", o + glm::vec3(-9.6f, 3.5f, 7.2f), {2, 8, 2});  // 3 before soldier 6
    CombatPlayer* me = scene.Me();
    auto cone = [&](const glm::vec3& towards) {
        // Taken from where the shooter really stands, raised 3.5. The shot starts one unit ahead
        // of that point, along the aim.
        const glm::vec3 eye = me->transform()->position() + glm::vec3(0, 3.5f, 0);
        Shot s(eye + towards, towards, static_cast<uint8_t>(WeaponType::FLAMER));
        ShotCalculator::SegmentShot(*me, s);
        return Ids(s, ShotTargetType::PLAYER);
    };
    EXPECT_EQ(cone({0, 0, 1}), (std::vector<int32_t>{2}));
    // The wall stands within 5 of soldier 6, and still hides him.
    EXPECT_TRUE(cone(glm::normalize(glm::vec3(-12, 0, 9))).empty());
}

}  // namespace
