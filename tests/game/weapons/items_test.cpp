/*
 * Steps rockets, grenades, bombs, mines and turrets through chosen network times and checks when
 * each shows, blows, ends and leaves its owner's registry. A test describes an item as a Shot,
 * launches it through ItemLauncher for an owner, either as the controlling copy or as a mere copy,
 * and then calls Step with stamps counted from base. Join builds the room and must run before
 * roster or base is used. Frames of the runtime are run only where pools, animation or the
 * turret's own updates need them; the rest is decided by the stamps alone. The trajectory
 * arithmetic is tested on its own, without a room.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/animation/animation.h"
#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/render/renderer.h"
#include "engine/render/trail_renderer.h"
#include "game/battle/combat_player.h"
#include "game/battle/player_manager.h"
#include "game/battle/shot.h"
#include "game/foundation/pool_wrapper.h"
#include "game/fx/effects_pool.h"
#include "game/fx/fx_hooks.h"
#include "game/fx/fx_services.h"
#include "game/fx/muzzle_and_flame.h"
#include "game/weapons/items/item_effects.h"
#include "game/weapons/items/item_launcher.h"
#include "game/weapons/items/mine_tracer.h"
#include "game/weapons/items/projectile_tracers.h"
#include "game/weapons/items/turret_tracer.h"
#include "game/weapons/weapons_services.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/room_samples.h"

namespace {

namespace rt = engine::realtime;
using test::rooms::K;

// Must agree with the actor numbers 2 and 3 that Enemy() and Friend() look up, as all three share
// one roster.
constexpr int32_t kMe = 1;
constexpr float kEps = 1e-3f;

// The user id (501 to 503 in Join) is separate from the actor number (1 to 3); the tests address
// players by actor number.
rt::Table ActorData(int32_t userId, const std::string& name) {
    rt::Table info{{K(76), int32_t{7}}, {K(36), false}};
    return rt::Table{{K(242), name}, {K(241), userId}, {K(96), std::move(info)}};
}

// Join files whole rows for actors 2 and 3, at x 50 and 60, and borrows just the K(237) part of a
// third row as the place where the local player spawns.
rt::Table AliveRow(int16_t team, float x) {
    return rt::Table{
        {K(239), team},
        {K(101), true},
        {K(237),
         rt::Table{
             {K(1), x}, {K(2), 0.0f}, {K(3), 0.0f}, {K(4), 0.0f}, {K(5), 0.0f}, {K(7), 0.0f}}},
        {K(100), int32_t{100}},
        {K(99), int32_t{50}}};
}

// Items of a battle room of me (actor 1), an enemy (2, team 2) and a
// teammate (3, team 1), every item stepped by hand on network time.
class ItemsTest : public ::testing::Test {
public:
    // Looked up afresh on each call through roster, which is null until Join has run.
    CombatPlayer* Me() { return roster->LocalPlayer(); }
    CombatPlayer* Enemy() { return roster->Player(2); }
    CombatPlayer* Friend() { return roster->Player(3); }

protected:
    // Pools, templates, services and effects are set up before the roster exists, since the
    // snapshot may already carry items to show. Then the roster gets its settings, the game state
    // and last the local player's spawn.
    void Join(uint8_t mode, rt::Table extra = {}) {
        PoolWrapper::Instance()->Init();
        KXPlayerManager::RegisterCharacterTemplates();
        WeaponsServices::Install();
        // A HUD handler that does nothing, so the roster can report to the HUD without one being
        // built.
        KXPlayerManager::HudSlot() = [](HudCall) {};
        FxServices::CreateEffectManager();
        roster = engine::GameObject::Create("PlayerManager")->AddComponent<PlayerManager>();
        rt::Table settings = test::rooms::ByteSettings();
        settings.Set(K(8), mode);
        settings.Set(K(5), false);
        roster->Init(rt::Table{{K(100), std::move(settings)}});
        // Actors 2 and 3 have alive rows here but the local player has none: it comes alive
        // through the spawn event further down.
        rt::Table snapshot{{K(97), kMe},
                           {K(98), ActorData(501, "me")},
                           {K(99), rt::Table{{int32_t{2}, ActorData(502, "enemy")},
                                             {int32_t{3}, ActorData(503, "friend")}}},
                           {K(88), rt::Table{{K(88), rt::Table{{int32_t{2}, AliveRow(2, 50)},
                                                               {int32_t{3}, AliveRow(1, 60)}}}}},
                           {K(77), false},
                           {K(95), int64_t{1000}}};
        // Laid over the snapshot before it is handed to the roster; this is how a test adds the
        // items that a joining player finds.
        for (const rt::TableEntry& e : extra)
            snapshot.Set(e.key, e.value);
        roster->SetGameState(snapshot);
        roster->OnBattleEvent(ZarvoEventCode::SpawnRequest, kMe,
                              rt::Table{{K(237), AliveRow(1, 0).At(K(237))},
                                        {K(239), int16_t{1}},
                                        {K(100), int32_t{100}},
                                        {K(99), int32_t{20}}});
        ASSERT_FALSE(Me()->IsDead());
        // Far enough ahead that the frames' own steps never reach it.
        base = NetworkedItem::NetworkNow() + 1'000'000;
    }
    void Place(CombatPlayer* p, const glm::vec3& at) { p->transform()->SetPosition(at); }

    // The launch time is also the item's stamp and so its registry key: a rocket launched at base
    // + 1000 is found under RegistryKey(base + 1000).
    static Shot Flight(WeaponType type, glm::vec3 start, glm::vec3 end, int64_t launch,
                       int64_t landing, std::vector<glm::vec3> path = {}) {
        // The Shot's own position is the end of the flight, while the start goes to Launch. That
        // is why the "a NaN origin" record further down puts its NaN in the end argument.
        Shot s(end, {0, 0, 1}, static_cast<uint8_t>(type));
        s.Launch(start, {0, 0, 1}, launch, landing);
        for (const glm::vec3& p : path)
            s.addPoint(p);
        return s;
    }
    // Null means either that the launcher made no item or that it made one of another class, so
    // one check after the call covers both. With gameState set, the item is made as a joining
    // player would find it.
    template <class T>
    T* Made(const Shot& s, CombatPlayer* owner, bool control, bool gameState = false) {
        ItemTracer* item = ItemLauncher::Launch(s, *owner, control, gameState);
        return item ? dynamic_cast<T*>(item) : nullptr;
    }
    // One disabled renderer is enough to count as hidden, and an item without renderers counts as
    // shown.
    static bool Shown(const ItemTracer* item) {
        for (auto* r : item->gameObject()->GetComponentsInChildren<engine::Renderer>(true))
            if (!r->enabled())
                return false;
        return true;
    }
    // Compares the object as well as the key, so a different item filed under the same stamp does
    // not pass for this one.
    static bool Registered(const CombatPlayer* owner, const ItemTracer* item) {
        auto it = owner->RegisteredItems().find(ItemTracer::RegistryKey(item->TimeStamp()));
        return it != owner->RegisteredItems().end() &&
               it->second.object.Get() == item->gameObject();
    }

    test::FreshEngine fresh;
    engine::LogCapture log;
    // Declared before runtime, which keeps a pointer to it: members are built in this order and
    // destroyed in reverse, so the clock outlives its user.
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    KXPlayerManager* roster = nullptr;
    // The zero of each test's network times, set by Join. Items launched near it stay untouched by
    // the steps that running frames make, so Step calls in the test decide their fate.
    int64_t base = 0;
};

// The fraction is spread over the gaps between points, not over the points: 0.4 of four gaps is
// 1.6, hence x = 16, and 0.999 gives 3.996, hence 39.96. Fractions from 0 up to but not including
// 1 have a place; 1, negative numbers and NaN are refused.
TEST(TrajectoryPlaceTest, PlacesByTheFlightFractionBetweenTwoPoints) {
    const std::vector<glm::vec3> path{{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}, {40, 0, 0}};
    struct Case {
        float f;
        bool placed;
        float x;
    };
    // 40 % of five points: between points 1 and 2, 0.6 of the way.
    const Case cases[] = {{0.4f, true, 16}, {0.0f, true, 0},   {0.999f, true, 39.96f},
                          {1.0f, false, 0}, {-0.1f, false, 0}, {NAN, false, 0}};
    for (const Case& c : cases) {
        glm::vec3 at{-1};
        const glm::vec3* next = nullptr;
        EXPECT_EQ(TrajectoryPlace(path, c.f, &at, &next), c.placed) << c.f;
        if (c.placed) {
            EXPECT_NEAR(at.x, c.x, kEps) << c.f;
            ASSERT_NE(next, nullptr);
        }
    }
    // Two points that coincide give nothing to face.
    const std::vector<glm::vec3> still{{1, 2, 3}, {1, 2, 3}};
    glm::vec3 at;
    // Starts as a non-null pointer, so the null expected below can only come from the call
    // clearing it.
    const glm::vec3* next = &at;
    ASSERT_TRUE(TrajectoryPlace(still, 0.5f, &at, &next));
    EXPECT_EQ(next, nullptr);
}

TEST_F(ItemsTest, ProjectilesFlyOnTheNetworkClockAndAnotherPlayersEndAtLandingOnce) {
    Join(2);
    const glm::vec3 S{0, 10, 0}, E{100, 10, 0};
    auto* rocket = Made<RocketTracer>(
        Flight(WeaponType::ROCKET_LAUNCHER, S, E, base + 1000, base + 1500), Enemy(), false);
    ASSERT_NE(rocket, nullptr);
    EXPECT_TRUE(Registered(Enemy(), rocket));
    // Still ahead: hidden and not flying.
    rocket->Step(base + 999);
    EXPECT_FALSE(rocket->Active());
    EXPECT_FALSE(Shown(rocket));
    // 250 of 500 ms flown, so the rocket is expected halfway, at (50, 10, 0).
    rocket->Step(base + 1250);
    EXPECT_TRUE(rocket->Active());
    EXPECT_TRUE(Shown(rocket));
    EXPECT_NEAR(glm::distance(rocket->transform()->position(), (S + E) * 0.5f), 0, kEps);

    const std::vector<glm::vec3> path{{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}, {40, 0, 0}};
    auto* grenade = Made<GrenadeTracer>(
        Flight(WeaponType::GRENADE_LAUNCHER, path.front(), path.back(), base, base + 1000, path),
        Enemy(), false);
    ASSERT_NE(grenade, nullptr);
    const glm::vec3 before = grenade->transform()->position();
    // One millisecond before its launch a step must neither move the grenade nor show it.
    grenade->Step(base - 1);
    EXPECT_EQ(grenade->transform()->position(), before);
    EXPECT_FALSE(Shown(grenade));
    // 400 of 1000 ms is fraction 0.4, which on this path is x = 16, as in the trajectory test
    // above.
    grenade->Step(base + 400);
    EXPECT_NEAR(grenade->transform()->position().x, 16, kEps);

    // At landing another player's copies end without a word and leave the
    // registry; the rocket goes back to its pool once.
    rocket->Step(base + 1500);
    grenade->Step(base + 1001);
    EXPECT_TRUE(rocket->Ended());
    EXPECT_TRUE(grenade->Ended());
    EXPECT_TRUE(Enemy()->RegisteredItems().empty());
    // A weak handle that turns false when the object is destroyed. The grenade is destroyed while
    // the rocket goes back to its pool, and frames are run until both have happened.
    engine::Ref<engine::GameObject> grenadeObject = grenade->gameObject();
    ASSERT_TRUE(runtime.RunUntil(
        [&] { return ItemEffects::CountReturned("rocket") == 1 && !grenadeObject; }));
    // A late step and a second unregistering must change nothing. Had the rocket been returned
    // twice, the count after the next launch would be 1 and not 0.
    rocket->Step(base + 1600);
    Enemy()->UnregisterItem(ItemTracer::RegistryKey(base + 1000));
    // A second rocket taken from the pool is the same object, a new item.
    auto* again = Made<RocketTracer>(
        Flight(WeaponType::ROCKET_LAUNCHER, S, E, base + 2000, base + 2500), Enemy(), false);
    // The tracer comes back with its old state cleared: the same pointer, but no longer ended.
    ASSERT_EQ(again, rocket);
    EXPECT_FALSE(again->Ended());
    EXPECT_EQ(ItemEffects::CountReturned("rocket"), 0u);
    // Clearing the owner's items returns the rocket to the pool too, without its landing being
    // reached.
    Enemy()->DestroyItems();
    ASSERT_TRUE(runtime.RunUntil([&] { return ItemEffects::CountReturned("rocket") == 1; }));
    EXPECT_FALSE(log.Contains(engine::LogLevel::Error, "Shot is Null"));
}

TEST_F(ItemsTest, OnlyTheOwnersCopyBlowsNearAnEnemyAndEndsOnce) {
    Join(2);
    const glm::vec3 P{0, 20, 0};
    // The grenade feels for enemies around a point 3.5 below itself, so the distances in the cases
    // are measured from here and not from P. The limit of 5 is exclusive: 4.9 blows, 5.0 does not.
    const glm::vec3 probe = P - glm::vec3(0, 3.5f, 0);
    struct Case {
        const char* name;
        CombatPlayer* owner;
        bool control;
        CombatPlayer* near;
        float distance;
        bool blows;
    };
    // The other two stand far off unless named.
    const Case cases[] = {
        {"my grenade over an enemy at 4.9", Me(), true, Enemy(), 4.9f, true},
        {"my grenade with the enemy at 5", Me(), true, Enemy(), 5.0f, false},
        {"my grenade over a teammate", Me(), true, Friend(), 1.0f, false},
        {"the enemy's copy over me", Enemy(), false, Me(), 1.0f, false},
    };
    int64_t stamp = base;
    for (const Case& c : cases) {
        // All three are sent far off first and the named player is placed last, so that just one
        // of them can be near.
        Place(Me(), {500, 0, 0});
        Place(Enemy(), {600, 0, 0});
        Place(Friend(), {700, 0, 0});
        Place(c.near, probe + glm::vec3(c.distance, 0, 0));
        // Far longer than the 1000 ms flight, so each case has a stamp of its own and none
        // overlaps the one before.
        stamp += 10'000;
        // Start, end and both path points are P, so the grenade hangs in place and the distance to
        // the player stays what the case says.
        auto* grenade = Made<GrenadeTracer>(
            Flight(WeaponType::GRENADE, P, P, stamp, stamp + 1000, {P, P}), c.owner, c.control);
        ASSERT_NE(grenade, nullptr) << c.name;
        grenade->Step(stamp + 100);
        EXPECT_EQ(grenade->Ended(), c.blows) << c.name;
        EXPECT_EQ(Registered(c.owner, grenade), !c.blows) << c.name;
        // One check per 100 ms: moving the enemy in does not blow it at once.
        if (!c.blows && c.control) {
            Place(Enemy(), probe);
            // The last check was at 100 ms. At 150 ms it is too soon for another, even with the
            // enemy at distance 0; at 200 ms the next check finds him.
            grenade->Step(stamp + 150);
            EXPECT_FALSE(grenade->Ended()) << c.name;
            grenade->Step(stamp + 200);
            EXPECT_TRUE(grenade->Ended()) << c.name;
        }
        grenade->Step(stamp + 2000);  // nothing more: ended once
        c.owner->DestroyItems();
    }
    // A rocket of mine blows near anybody, a teammate too.
    Place(Enemy(), {600, 0, 0});
    Place(Friend(), P + glm::vec3(0, 0, 3.9f));
    stamp += 10'000;
    // At 1 m in 1000 ms the rocket has moved about a millimetre when it is stepped at stamp + 1,
    // so it can be taken as still being at P.
    auto* rocket = Made<RocketTracer>(
        Flight(WeaponType::ROCKET_LAUNCHER, P, P + glm::vec3(1, 0, 0), stamp, stamp + 1000), Me(),
        true);
    ASSERT_NE(rocket, nullptr);
    rocket->Step(stamp + 1);
    EXPECT_TRUE(rocket->Ended());
    EXPECT_TRUE(Me()->RegisteredItems().empty());
}

TEST_F(ItemsTest, ABombLiesForItsLifeAndAJoinersBombLiesAtItsLastPointAtOnce) {
    Join(2);
    const std::vector<glm::vec3> path{{0, 5, 0}, {5, 2, 0}, {9, 0, 0}};
    // One record serves each launch below. The registry belongs to the owner, so the same stamp
    // under two players does not clash, and an owner's earlier bomb is gone before the stamp is
    // used again for him.
    const Shot bomb = Flight(WeaponType::BOMB_LAUNCHER, path.front(), path.back(), base + 1000,
                             base + 2000, path);
    for (const bool control : {true, false}) {
        CombatPlayer* owner = control ? Me() : Enemy();
        auto* b = Made<BombTracer>(bomb, owner, control);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->life, 30000);
        EXPECT_EQ(b->WeaponType(), WeaponType::BOMB_LAUNCHER);
        b->Step(base + 1500);
        // Landing at base + 2000 plus 30000 ms of life gives base + 32000. The bomb still lies
        // there at that very millisecond and ends on the next, whoever controls it.
        b->Step(base + 32000);
        EXPECT_FALSE(b->Ended()) << control;
        EXPECT_TRUE(Registered(owner, b));
        b->Step(base + 32001);
        EXPECT_TRUE(b->Ended()) << control;
        EXPECT_TRUE(owner->RegisteredItems().empty()) << control;
    }
    auto* replayed = Made<BombTracer>(bomb, Enemy(), false, true);
    ASSERT_NE(replayed, nullptr);
    // No Step has been called: the launch itself put the bomb at the path's end, though by its
    // stamps the flight has not begun.
    EXPECT_EQ(replayed->transform()->position(), path.back());
    EXPECT_TRUE(Shown(replayed));
    // A dead owner's bombs end without a blast.
    Enemy()->Kill();
    EXPECT_TRUE(replayed->Ended());
}

TEST_F(ItemsTest, TripleRocketsStartAMillisecondApartAndSpiralAThirdOfATurnApart) {
    Join(2);
    const Shot shot =
        Flight(WeaponType::ROCKET_LAUNCHER, {0, 0, 0}, {0, 0, 100}, base, base + 1000);
    std::vector<TripleRocketTracer*> rockets;
    // Built by hand instead of through the launcher, because the test needs to choose each
    // rocket's index. The child named "Rocket" and its trail exist before the tracer is added, and
    // their start width of 0.7 is what trailWidth is checked against.
    for (float index : {0.0f, 1.0f}) {
        engine::GameObject* root = engine::GameObject::Create("TripleRocket");
        engine::GameObject* child = engine::GameObject::Create("Rocket", root->transform());
        child->AddComponent<engine::TrailRenderer>()->SetStartWidth(0.7f);
        auto* r = root->AddComponent<TripleRocketTracer>();
        r->Launch(shot, Me(), false, index);
        rockets.push_back(r);
    }
    // The index is added to the stamp, so rockets of one volley have distinct registry keys.
    EXPECT_EQ(rockets[1]->TimeStamp(), rockets[0]->TimeStamp() + 1);
    EXPECT_EQ(rockets[0]->trailWidth, 0.7f);
    float angle[2];
    for (int i = 0; i < 2; ++i) {
        rockets[static_cast<size_t>(i)]->Step(base + 500);
        // The root flies the straight line while the child circles it, so the spiral is read from
        // the child's local x and y: the radius is 1.5 and the angle its phase.
        const glm::vec3 local =
            rockets[static_cast<size_t>(i)]->transform()->Find("Rocket")->localPosition();
        EXPECT_NEAR(glm::length(glm::vec2(local)), 1.5f, kEps);
        angle[i] = std::atan2(local.y, local.x);
    }
    // atan2 gives angles from -pi to pi, so the difference can come out a full turn short. With
    // 150 and -90 degrees it is -240, and adding 360 gives the expected 120.
    float apart = angle[1] - angle[0];
    while (apart < 0)
        apart += 2 * std::numbers::pi_v<float>;
    EXPECT_NEAR(apart, 2 * std::numbers::pi_v<float> / 3, 1e-3f);
    // With time left a trail follows the spiral.
    EXPECT_NE(rockets[0]
                  ->transform()
                  ->Find("Rocket")
                  ->gameObject()
                  ->GetComponent<engine::TrailRenderer>(),
              nullptr);
}

TEST_F(ItemsTest, AMineIsArmedFromItsStampAndOnlyItsOwnersCopyFeelsContact) {
    Join(2);
    struct Case {
        const char* name;
        bool teamless;
        // A member function instead of a player, called on the fixture when the case runs.
        CombatPlayer* (ItemsTest::*near)();
        float distance;
        bool explodes;
    };
    const Case cases[] = {
        {"an enemy at 9.9", false, &ItemsTest::Enemy, 9.9f, true},
        {"an enemy at 10", false, &ItemsTest::Enemy, 10.0f, false},
        {"a teammate at 1", false, &ItemsTest::Friend, 1.0f, false},
        {"myself without teams", true, &ItemsTest::Me, 1.0f, true},
        {"myself in a team", false, &ItemsTest::Me, 1.0f, false},
    };
    int64_t stamp = base;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Longer than the mine's whole span of 60200 ms, so no case reaches into the next.
        stamp += 100'000;
        const glm::vec3 at{0, 0, 100};
        // Set for all three in each case, since the case before may have left them without teams.
        // Team 0 means no team, and then even the owner sets off his own mine.
        Me()->SetTeam(c.teamless ? 0 : 1);
        Enemy()->SetTeam(c.teamless ? 0 : 2);
        Friend()->SetTeam(c.teamless ? 0 : 1);
        // Parks the players 400 or more away from the mine, at z 100, 200 and 300; the next line
        // brings the one under test within reach.
        for (CombatPlayer* p : {Me(), Enemy(), Friend()})
            Place(p, {400, 0, static_cast<float>(p->playerID) * 100});
        Place((this->*c.near)(), at + glm::vec3(c.distance, 0, 0));
        Shot placed(at, {0, 0, 1}, static_cast<uint8_t>(WeaponType::MINE_TOUCH));
        // The stamp lies 200 ms ahead and the life is 60 s from there, which leaves room to step
        // the mine before it is armed.
        placed.Launch(at, {0, 0, 1}, stamp + 200, stamp + 60200);
        auto* mine = Made<MineTracer>(placed, Me(), true);
        ASSERT_NE(mine, nullptr);
        EXPECT_EQ(mine->WeaponType(), WeaponType::MINE_TOUCH);
        EXPECT_EQ(mine->transform()->position(), at);
        // The player of the case already stands at his distance, yet before its stamp the mine
        // stays hidden and does not react.
        mine->Step(stamp + 100);
        EXPECT_FALSE(mine->Active());
        EXPECT_FALSE(Shown(mine));
        EXPECT_FALSE(mine->Ended());
        // Armed from its stamp: it explodes now, or stands armed.
        mine->Step(stamp + 200);
        EXPECT_EQ(mine->Ended(), c.explodes);
        EXPECT_EQ(mine->Active(), !c.explodes);
        EXPECT_EQ(Me()->RegisteredItems().empty(), c.explodes);
        // The enemy's copy of the same mine feels nothing and ends with its life.
        Place(Enemy(), at);
        auto* copy = Made<MineTracer>(placed, Enemy(), false);
        ASSERT_NE(copy, nullptr);
        copy->Step(stamp + 300);
        EXPECT_FALSE(copy->Ended());
        copy->Step(stamp + 60201);
        EXPECT_TRUE(copy->Ended());
        EXPECT_TRUE(Enemy()->RegisteredItems().empty());
        Me()->DestroyItems();
    }
    // A remote mine only ends its life by exploding.
    stamp += 100'000;
    Shot remote({0, 0, 0}, {0, 0, 1}, static_cast<uint8_t>(WeaponType::MINE_REMOTE));
    remote.Launch({0, 0, 0}, {0, 0, 1}, stamp, stamp + 1000);
    auto* r = Made<MineRemoteTracer>(remote, Me(), true);
    ASSERT_NE(r, nullptr);
    Place(Enemy(), {0, 0, 1});
    r->Step(stamp + 10);
    // An enemy one unit away, well inside the touch mine's reach of 10, leaves the remote mine
    // alone; it ends at exactly stamp + 1000.
    EXPECT_FALSE(r->Ended());
    r->Step(stamp + 1000);
    EXPECT_TRUE(r->Ended());
}

TEST_F(ItemsTest, TurretsFireFromTwoSecondsOnAtTheirPaceAndKeepTheirHeadInItsLimits) {
    Join(2);
    Shot placed({0, 0, 0}, {0, 0, 1}, static_cast<uint8_t>(WeaponType::TURRET_MACHINE_GUN));
    placed.Launch({0, 0, 0}, {0, 0, 1}, base, base + 60000);
    auto* turret = Made<TurretMachineGunTracer>(placed, Me(), true);
    ASSERT_NE(turret, nullptr);
    // The two seconds count from the stamp on the network clock. fire() does not look at them:
    // below it returns true while network time is still far short of base.
    EXPECT_EQ(turret->FireTime(), base + 2000);
    ASSERT_NE(turret->head.Get(), nullptr);
    // Its barrels spin while it fires, and stop a moment after.
    auto* barrels = turret->gameObject()->GetComponentInChildren<MachineGun>();
    ASSERT_NE(barrels, nullptr);
    // Frames are run before the barrels are read, so that the component has had its start.
    runtime.RunFrames(2, 0.02);
    ASSERT_EQ(barrels->barrels().size(), 2u);
    FxHooks::networkTimeMs = [] { return NetworkedItem::NetworkNow(); };
    barrels->fire();
    EXPECT_TRUE(barrels->barrels()[0]->IsPlaying("Spin"));
    ASSERT_TRUE(runtime.RunUntil([&] { return !barrels->on; }));
    EXPECT_FALSE(barrels->barrels()[1]->IsPlaying("Spin"));

    // The first shot is never held; the next waits shotTime on the game clock.
    EXPECT_TRUE(turret->fire());
    // Refused because no game time has passed since the shot before; once more than 0.25 s has
    // gone by, the same call succeeds.
    EXPECT_FALSE(turret->fire());
    const double first = engine::Time::time();
    ASSERT_TRUE(runtime.RunUntil([&] { return engine::Time::time() > first + 0.25; }));
    EXPECT_TRUE(turret->fire());

    // Who the head takes for its target, from the barrel's ray.
    engine::Transform* head = turret->head.Get();
    const engine::Ray ray{head->position(), head->forward()};
    // The cross product needs an axis that is not parallel to the barrel, otherwise it is zero and
    // cannot be normalised. World up serves unless the barrel points nearly straight up or down.
    const glm::vec3 across =
        std::abs(ray.direction.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
    const glm::vec3 side = glm::normalize(glm::cross(ray.direction, across));
    // Gives a point at a chosen angle from the barrel and distance from the head. As direction and
    // side are perpendicular unit vectors both come out exact: 60 degrees at 50 is 25 ahead and
    // about 43.3 to the side.
    auto off = [&](float degrees, float distance) {
        const float r = glm::radians(degrees);
        return ray.origin + (ray.direction * std::cos(r) + side * std::sin(r)) * distance;
    };
    struct Case {
        const char* name;
        float degrees, distance;
        // Being a target and being tracked are separate: an enemy 60 degrees off is a target, but
        // one is tracked only below 30 degrees.
        bool target, tracked;
    };
    const Case cases[] = {
        {"60 degrees off at 50", 60, 50, true, false},
        {"29 degrees off at 50", 29, 50, true, true},
        {"120 m away", 5, 120, false, false},
        {"95 degrees off", 95, 20, false, false},
    };
    // At 1 degree and 10 away he would beat the enemy of each case if teammates counted, and the
    // angle returned would show it.
    Place(Friend(), off(1, 10));  // a teammate in front of the barrel is nobody's target
    Place(Me(), {0, -50, 0});
    for (const Case& c : cases) {
        Place(Enemy(), off(c.degrees, c.distance));
        // Returns the angle to the best target in degrees and sets isPlayerTarget. The return
        // value is checked only where there is a target.
        const float best = turret->ScanForEnemies(ray);
        EXPECT_EQ(turret->isPlayerTarget, c.target) << c.name;
        EXPECT_EQ(turret->isPlayerTarget && best < 30, c.tracked) << c.name;
        if (c.target) {
            EXPECT_NEAR(best, c.degrees, 0.5f) << c.name;
        }
    }

    // Pitch is held within -20..25 whatever the target.
    turret->RotateToLookTarget(head->position() + glm::vec3(0, 100, 1));
    EXPECT_LE(TurretMachineGunTracer::ClampAngle180(head->localEulerAngles().x, -180, 180),
              25.0f + kEps);
    turret->RotateToLookTarget(head->position() + glm::vec3(0, -100, 1));
    EXPECT_GE(TurretMachineGunTracer::ClampAngle180(head->localEulerAngles().x, -180, 180),
              -20.0f - kEps);

    struct Angle {
        float in, lo, hi, out;
    };
    // The angle is first brought to -180..180 and then clamped: 190 becomes -170 and is held at
    // -20, -350 becomes 10, 725 becomes 5, and 30 is cut to 25.
    for (const Angle& a : {Angle{190, -20, 25, -20}, Angle{-350, -360, 360, 10},
                           Angle{725, -360, 360, 5}, Angle{30, -20, 25, 25}})
        EXPECT_NEAR(TurretMachineGunTracer::ClampAngle180(a.in, a.lo, a.hi), a.out, kEps) << a.in;
    // Far round: no turn in one frame. Opposite pitch and yaw errors do not
    // cancel into a jump: the head moves a step of 1.75 degrees in all.
    EXPECT_FALSE(turret->RotateToX({0, 0, 0}, {90, 90, 0}));
    // Starts the head from zero, so that its angles after the call are the step itself.
    head->SetLocalEulerAngles({0, 0, 0});
    ASSERT_TRUE(turret->RotateToX({0, 0, 0}, {10, -10, 0}));
    const glm::vec3 moved = head->localEulerAngles();
    // Adds the sizes of both turns. The errors 10 and -10 sum to zero with their signs, which is
    // the case that must still give a limited step.
    const float step = std::abs(TurretMachineGunTracer::ClampAngle180(moved.x, -180, 180)) +
                       std::abs(TurretMachineGunTracer::ClampAngle180(moved.y, -180, 180));
    EXPECT_NEAR(step, 1.75f, 0.05f);
}

TEST_F(ItemsTest, AnotherPlayersTurretNeitherSearchesNorTurnsAndEveryTurretEndsWithItsLife) {
    Join(2);
    Shot placed({0, 0, 0}, {0, 0, 1}, static_cast<uint8_t>(WeaponType::TURRET_MACHINE_GUN));
    placed.Launch({0, 0, 0}, {0, 0, 1}, base, base + 60000);
    auto* theirs = Made<TurretMachineGunTracer>(placed, Enemy(), false);
    ASSERT_NE(theirs, nullptr);
    // Ten units straight ahead of the barrel, where a turret that searched would take me as its
    // target at once.
    Place(Me(), theirs->head.Get()->position() + theirs->head.Get()->forward() * 10.0f);
    const glm::vec3 facing = theirs->head.Get()->forward();
    // The turret's own updates run in these frames, so the checks after them show that it did not
    // search, not merely that it had no chance to.
    ASSERT_TRUE(runtime.RunUntil([&] { return engine::Time::frameCount() > 3; }));
    EXPECT_FALSE(theirs->isPlayerTarget);
    EXPECT_FALSE(theirs->isTargetTracked);
    EXPECT_NEAR(glm::distance(theirs->head.Get()->forward(), facing), 0, kEps);
    // The owner's word turns it (the server's echo of a turret shot), to a
    // point off its line.
    Shot aim(Me()->transform()->position() + glm::vec3(6, 0, 0), {0, 0, 1},
             static_cast<uint8_t>(WeaponType::TURRET_MACHINE_GUN));
    // The stamp picks the turret among the owner's items, and the 2 passed to PlayerShot names
    // that owner.
    aim.SetTimeStamp(base);
    aim.SetLaunchMode(LaunchModes::TURRET_CONTROL);
    roster->PlayerShot(2, aim.ToHashtable());
    EXPECT_TRUE(theirs->isPlayerTarget);
    // The target is set within the call, but the head turns in the frames that follow, so a few
    // must pass before its direction is compared.
    const int64_t frames = engine::Time::frameCount();
    ASSERT_TRUE(runtime.RunUntil([&] { return engine::Time::frameCount() > frames + 3; }));
    EXPECT_GT(glm::distance(theirs->head.Get()->forward(), facing), kEps);

    auto* mine = Made<TurretTeslaTracer>(
        [&] {
            Shot s({5, 0, 0}, {0, 0, 1}, static_cast<uint8_t>(WeaponType::TURRET_TESLA));
            s.Launch({5, 0, 0}, {0, 0, 1}, base, base + 60000);
            return s;
        }(),
        Me(), true);
    ASSERT_NE(mine, nullptr);
    // One copy without control and one with it: both outlive base + 59999 and are gone at base +
    // 60001.
    for (TurretTracer* t : {static_cast<TurretTracer*>(theirs), static_cast<TurretTracer*>(mine)}) {
        t->Step(base + 59999);
        EXPECT_FALSE(t->Ended());
        t->Step(base + 60001);
        EXPECT_TRUE(t->Ended());
    }
    EXPECT_TRUE(Me()->RegisteredItems().empty());
    EXPECT_TRUE(Enemy()->RegisteredItems().empty());
}

TEST_F(ItemsTest, AJoinerIsShownOtherPlayersItemsOfTheSnapshotAndHostileRecordsShowNothing) {
    // These records are made before Join because they travel inside the snapshot. One lies under
    // the enemy's actor number and one under mine, and just the enemy's is shown.
    Shot mine({3, 0, 4}, {0, 0, 1}, static_cast<uint8_t>(WeaponType::MINE_TOUCH));
    mine.Launch({3, 0, 4}, {0, 0, 1}, 5000, 65000);
    Shot mineOfMine = mine;
    mineOfMine.SetTimeStamp(5001);
    Join(2, rt::Table{
                {K(74), rt::Table{{int32_t{2}, rt::Table{{int32_t{5000}, mine.ToHashtable()}}},
                                  {kMe, rt::Table{{int32_t{5001}, mineOfMine.ToHashtable()}}}}}});
    ASSERT_EQ(Enemy()->RegisteredItems().size(), 1u);
    EXPECT_TRUE(Me()->RegisteredItems().empty());

    // Records the roster hands on from the server: none of them shows an item.
    const glm::vec3 P{1, 1, 1};
    // Start, end and launch time are sound in each of these, so the path or the landing time alone
    // is what gets a record refused.
    auto grenade = [&](std::vector<glm::vec3> path, int64_t landing) {
        return Flight(WeaponType::GRENADE_LAUNCHER, P, P, base, landing, std::move(path));
    };
    std::vector<glm::vec3> many(10'000, P);
    struct Case {
        const char* name;
        Shot shot;
    };
    const Case cases[] = {
        {"one trajectory point", grenade({P}, base + 500)},
        {"no trajectory", grenade({}, base + 500)},
        {"a NaN point", grenade({P, glm::vec3(NAN, 0, 0)}, base + 500)},
        {"10,000 points", grenade(many, base + 500)},
        {"landing before launch", grenade({P, P}, base - 1)},
        {"a NaN origin",
         Flight(WeaponType::ROCKET_LAUNCHER, P, glm::vec3(0, NAN, 0), base, base + 500)},
    };
    for (const Case& c : cases) {
        // As the listener hands it: a record the reader refuses is dropped.
        roster->OnBattleEvent(ZarvoEventCode::Shot, 2, c.shot.ToHashtable());
        // The 1 is the enemy's mine from the snapshot: a refused record adds nothing and does not
        // disturb what is already there.
        EXPECT_EQ(Enemy()->RegisteredItems().size(), 1u) << c.name;
    }
    // A sound one is shown, up to the cap of live items per owner.
    for (int64_t i = 0; i < 40; ++i) {
        Shot s = grenade({P, P}, base + 500);
        // A stamp of its own for each record, so it is the cap that stops them and not a clash of
        // keys. The mine from the snapshot counts towards the cap as well.
        s.SetTimeStamp(base + i);
        roster->PlayerShot(2, s.ToHashtable());
    }
    EXPECT_EQ(Enemy()->RegisteredItems().size(), ItemLauncher::kMaxItemsPerOwner);
    // The server's echo of a blow ends the copy of that stamp.
    Shot blow(P, {0, 0, 1}, static_cast<uint8_t>(WeaponType::MINE_TOUCH));
    // The stamp of the snapshot's mine. This record never had Launch called on it, so it ends the
    // item filed under 5000 instead of placing another.
    blow.SetTimeStamp(5000);
    roster->PlayerShot(2, blow.ToHashtable());
    EXPECT_EQ(Enemy()->RegisteredItems().count(5000), 0u);
}

}  // namespace
