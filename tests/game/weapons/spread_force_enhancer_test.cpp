/*
 * Checks the numeric models behind shooting: spread angles and the random aim rays made from them,
 * push force per weapon type, and an enhancer's charge and count. Most tests build a model from
 * values or a realtime table keyed by byte codes, then compare its results with figures that can
 * be worked out by hand. The table tests also fix which inputs are refused with ValueError. Spread
 * rays draw from a generator shared through static calls, so a test seeds it before relying on its
 * numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <glm/geometric.hpp>

#include "game/weapons/model/combat_enhancer.h"
#include "game/weapons/shooting/shot_force_settings.h"
#include "game/weapons/shooting/weapon_spread.h"
#include "tests/support/fresh_engine.h"

namespace {

namespace rt = engine::realtime;
// One degree in radians: presets hold degrees, while the calculators return and take radians.
constexpr float kRad = 0.017453292f;

class ShootingModelTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
};

float AngleBetween(const glm::vec3& a, const glm::vec3& b) {
    // Both vectors must have unit length. Rounding can push their dot product just past 1, where
    // acos would give NaN, so it is clamped first.
    return std::acos(std::clamp(glm::dot(a, b), -1.0f, 1.0f));
}

TEST_F(ShootingModelTest, SpreadGrowsPerShotUpToItsMaximum) {
    WeaponSpread s;
    // The four numbers are the start while still, the start while moving, the maximum and the
    // growth per shot, all in degrees.
    s.stand = {1, 3, 6, 0.5f};
    s.crouch = {0.5f, 1, 2, 0.1f};
    s.standOptics = {0.2f, 0.4f, 1, 0.05f};
    s.crouchOptics = {0.1f, 0.2f, 0.5f, 0.01f};
    struct Case {
        bool moving, crouch, zoom;
        int32_t count;
        float degrees;
    };
    // Standing still, 4 shots give 1 + 4 * 0.5 = 3 and 10 shots give exactly the maximum of 6; 19
    // would give 10.5 and is held at 6. In the last row 0.2 + 100 * 0.01 = 1.2 is held at 0.5.
    const Case cases[] = {
        {false, false, false, 0, 1},   {false, false, false, 4, 3},  {false, false, false, 10, 6},
        {false, false, false, 19, 6},  {true, false, false, 0, 3},   {false, true, false, 0, 0.5f},
        {false, false, true, 0, 0.2f}, {false, true, true, 0, 0.1f}, {true, true, true, 100, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.moving << c.crouch << c.zoom << " " << c.count);
        EXPECT_FLOAT_EQ(WeaponSpreadCalculator::CalculateSpreadAngleByPreset(c.moving, c.crouch,
                                                                             c.zoom, c.count, s),
                        c.degrees * kRad);
    }
    // A start above the maximum gives the maximum.
    EXPECT_FLOAT_EQ(WeaponSpreadCalculator::CalculateSpreadAngle(9, 6, 1, 0), 6 * kRad);
    EXPECT_FLOAT_EQ(WeaponSpread::DefaultWeaponSpread()->GetMaxSpread(), 0.1f);
    // This replaces the maximum and does not just lower it: standing drops from 6 to 4, while the
    // zoomed crouch rises from 0.5 to 4.
    s.SetMaxSpread(4);
    EXPECT_EQ(s.stand, (WeaponSpreadPreset{1, 3, 4, 0.5f}));
    EXPECT_EQ(s.crouchOptics, (WeaponSpreadPreset{0.1f, 0.2f, 4, 0.01f}));
}

TEST_F(ShootingModelTest, SpreadTablesRoundTripAndNamedValues) {
    WeaponSpread s;
    // All sixteen values differ, so a field written under another field's key would show.
    s.stand = {1, 2, 3, 4};
    s.standOptics = {5, 6, 7, 8};
    s.crouch = {9, 10, 11, 12};
    s.crouchOptics = {13, 14, 15, 16};
    rt::Table t;
    s.WriteToHashtable(t);
    EXPECT_EQ(t.Size(), 16u);
    // The first and last values sit under 59 and 68, a span of only ten codes for sixteen entries,
    // so the keys do not follow the field order in one run.
    EXPECT_EQ(t.Get<float>(uint8_t{59}), 1);
    EXPECT_EQ(t.Get<float>(uint8_t{68}), 16);
    const WeaponSpread back(t);
    EXPECT_EQ(back.stand, s.stand);
    EXPECT_EQ(back.crouchOptics, s.crouchOptics);

    WeaponSpread named = s;
    // FromData takes floats, numeric strings and integers alike. It also resets what is not named:
    // the copy held 1 to 16 before, and the unnamed fields checked below are 0 after it.
    named.FromData(rt::Table{{"ocminm", 2.0f}, {"hsmax", "7.5"}, {"hcmin", int32_t{3}}});
    EXPECT_EQ(named.crouchOptics, (WeaponSpreadPreset{0, 2, 0, 0}));
    EXPECT_EQ(named.stand, (WeaponSpreadPreset{0, 0, 7.5f, 0}));
    EXPECT_EQ(named.crouch, (WeaponSpreadPreset{3, 0, 0, 0}));
    EXPECT_THROW(named.FromData(rt::Table{{"hsmin", "wide"}}), rt::ValueError);
}

TEST_F(ShootingModelTest, TheAimRayTurnsWithinTheAngleAndRepeatsWithTheSeed) {
    ShotCamera camera;
    camera.position = {1, 2, 3};
    // A turned camera, so that a ray computed along a fixed world axis would fail.
    camera.rotation = glm::angleAxis(0.7f, glm::vec3(0, 1, 0));
    const engine::Ray centre = camera.ViewportPointToRay({0.5f, 0.5f});

    WeaponSpreadCalculator::Seed(5);
    // Remembers the first number after the seed. If the zero-angle ray drew one, the next draw
    // after reseeding would be the second number and differ.
    const float before = WeaponSpreadCalculator::Random01();
    WeaponSpreadCalculator::Seed(5);
    const engine::Ray straight =
        WeaponSpreadCalculator::CalculateRay(0, camera, SpreadDistribution::Angular);
    EXPECT_EQ(straight.direction, centre.direction);
    // No number was drawn for a zero angle.
    EXPECT_EQ(WeaponSpreadCalculator::Random01(), before);

    for (SpreadDistribution d : {SpreadDistribution::Angular, SpreadDistribution::Simple}) {
        const float angle = 5 * kRad;
        WeaponSpreadCalculator::Seed(11);
        std::vector<glm::vec3> first;
        // Without this flag, a distribution that always returned the centre ray would pass every
        // limit in the loop.
        bool turned = false;
        for (int i = 0; i < 50; ++i) {
            const engine::Ray r = WeaponSpreadCalculator::CalculateRay(angle, camera, d);
            EXPECT_EQ(r.origin, camera.position);
            EXPECT_NEAR(glm::length(r.direction), 1, 1e-5f);
            EXPECT_LE(AngleBetween(r.direction, centre.direction), angle + 1e-4f);
            turned |= AngleBetween(r.direction, centre.direction) > 0.1f * kRad;
            first.push_back(r.direction);
        }
        EXPECT_TRUE(turned);
        // The same seed must replay the same draws, so the directions are compared exactly,
        // without a tolerance.
        WeaponSpreadCalculator::Seed(11);
        for (int i = 0; i < 50; ++i)
            EXPECT_EQ(WeaponSpreadCalculator::CalculateRay(angle, camera, d).direction, first[i]);
    }
}

TEST_F(ShootingModelTest, ShotForcePerTypeAndInTheAir) {
    // Key 94 holds the force per weapon type code and key 92 the multiplier in the air. A shotgun
    // in the air gets 12.5 * 0.25 = 3.125 and a hand gun 2 * 0.25 = 0.5; a type not listed gets 0.
    const rt::Table table{
        {uint8_t{94}, rt::Table{{uint8_t{7}, 12.5f}, {uint8_t{3}, 2.0f}, {uint8_t{7}, 12.5f}}},
        {uint8_t{92}, 0.25f}};
    ShotForceSettings s(&table);
    EXPECT_FLOAT_EQ(s.GetShotForce(WeaponType::SHOT_GUN, false), 12.5f);
    EXPECT_FLOAT_EQ(s.GetShotForce(WeaponType::SHOT_GUN, true), 3.125f);
    EXPECT_FLOAT_EQ(s.GetShotForce(WeaponType::HAND_GUN, true), 0.5f);
    EXPECT_FLOAT_EQ(s.GetShotForce(WeaponType::SNIPER_RIFLE, false), 0);
    const ShotForceSettings again(&static_cast<const rt::Table&>(s.ToHashtable()));
    EXPECT_FLOAT_EQ(again.GetShotForce(WeaponType::HAND_GUN, false), 2);

    // The clone must share no state, so changing its multiplier leaves the source at 0.25.
    auto copy = s.Clone();
    copy->SetAirMultiplier(1);
    EXPECT_FLOAT_EQ(s.AirMultiplier(), 0.25f);

    // A null table is allowed and gives a multiplier of 0.1 with no force for the shotgun.
    const ShotForceSettings old(nullptr);
    EXPECT_FLOAT_EQ(old.AirMultiplier(), 0.1f);
    EXPECT_FLOAT_EQ(old.GetShotForce(WeaponType::SHOT_GUN, false), 0);

    // In order: no forces, no multiplier, an integer where a float force belongs, and a 32-bit
    // type code where a byte belongs. Numbers are not converted here, unlike in the spread's
    // FromData.
    for (const rt::Table& bad :
         {rt::Table{{uint8_t{92}, 0.25f}}, rt::Table{{uint8_t{94}, rt::Table{}}},
          rt::Table{{uint8_t{94}, rt::Table{{uint8_t{7}, int32_t{3}}}}, {uint8_t{92}, 0.5f}},
          rt::Table{{uint8_t{94}, rt::Table{{int32_t{7}, 1.0f}}}, {uint8_t{92}, 0.5f}}}) {
        SCOPED_TRACE(bad.ToString());
        ShotForceSettings kept(&table);
        EXPECT_THROW(kept.FromHashtable(bad), rt::ValueError);
        // A refused table must leave the old settings whole, so values may only be stored once the
        // entire input has been checked.
        EXPECT_FLOAT_EQ(kept.GetShotForce(WeaponType::SHOT_GUN, false), 12.5f);
    }
}

// Builds an enhancer's table with one value entry, whose 25 under key 50 is the amount and whose 2
// under key 51 reads back as Percent. Only the reload time and the count vary between tests.
rt::Table Enhancer(int32_t reloadMs, int32_t count = 3) {
    return rt::Table{{uint8_t{57}, int32_t{12}},
                     {uint8_t{56}, "Speed"},
                     {uint8_t{55}, count},
                     {uint8_t{49}, reloadMs},
                     {uint8_t{54}, rt::Table{{int32_t{0}, rt::Table{{uint8_t{52}, "speed"},
                                                                    {uint8_t{50}, int32_t{25}},
                                                                    {uint8_t{51}, uint8_t{2}}}}}}};
}

TEST_F(ShootingModelTest, EnhancerRechargeAndCount) {
    // The reload time is adjusted and not taken as given: 50 becomes 110 and 90 becomes 100, so a
    // smaller input can even give the longer time.
    EXPECT_EQ(CombatEnhancer(0, Enhancer(50)).ReloadTime(), 110);
    EXPECT_EQ(CombatEnhancer(0, Enhancer(90)).ReloadTime(), 100);
    CombatEnhancer e(2, Enhancer(990, 1));
    // The index passed in counts from 0 and the one reported from 1.
    EXPECT_EQ(e.getIndex(), 3);
    ASSERT_EQ(e.Values().size(), 1u);
    EXPECT_EQ(e.Values().at(0).Value, 25);
    EXPECT_EQ(e.Values().at(0).Type, EnhancerValueType::Percent);
    EXPECT_EQ(e.getReload(10), 9);
    // The charge reads 9 when full and -1 at the moment of firing. The refused attempt at 10.5
    // must not restart it: it goes on through 3 and 8 and is full again by 11.2.
    ASSERT_TRUE(e.Fire(10));
    EXPECT_EQ(e.getReload(10), -1);
    EXPECT_FALSE(e.Fire(10.5));
    EXPECT_EQ(e.getReload(10.5), 3);
    EXPECT_EQ(e.getReload(11), 8);
    EXPECT_EQ(e.getReload(11.2), 9);
    EXPECT_EQ(e.getReload(10), 9);  // charged stays charged
    EXPECT_TRUE(e.Fire(11.01));
    // The count starts at 1, so the second call shows that it stops at 0.
    e.Shoot();
    e.Shoot();
    EXPECT_EQ(e.Count(), 0);
    // Time 100 is far beyond the recharge, so only the deactivation can refuse here. After
    // Activate it fires although the count is 0, so Fire does not depend on the count.
    e.Deactivate();
    EXPECT_FALSE(e.Fire(100));
    e.Activate();
    EXPECT_TRUE(e.Fire(100));

    rt::Table badType = Enhancer(100);
    // The new entry has type code 3 where the helper has 2, and no key 52. The constructor must
    // throw and not keep a value it cannot interpret.
    badType.Set(
        uint8_t{54},
        rt::Table{{int32_t{0}, rt::Table{{uint8_t{50}, int32_t{1}}, {uint8_t{51}, uint8_t{3}}}}});
    EXPECT_THROW(CombatEnhancer(0, badType), rt::ValueError);
}

}  // namespace
