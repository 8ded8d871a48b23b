/*
 * Tests the aim assist from the bottom up: the seven settings read from a table, the speed and
 * cone curves, the wrapped angle error, the choice of a target in a built scene, the axis
 * correction and the component that holds the configuration. The scene tests share a fixture with
 * one mutable configuration. The search reads its cone and filter from there and a correction
 * leaves its speed there, so checks later in a test depend on what earlier calls and assignments
 * left behind.
 */
#include "game/weapons/aim_assist/shot_assistant.h"

#include <gtest/gtest.h>

#include <limits>

#include <stdexcept>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "game/battle/combat_player.h"
#include "game/battle/player_remote.h"
#include "game/weapons/aim_assist/aim_assist.h"
#include "game/weapons/aim_assist/assist_target.h"
#include "tests/support/fresh_engine.h"

namespace {

namespace rt = engine::realtime;
using Config = AutoAimConfiguration<CombatPlayer>;
using Record = AngleComparableProjection<CombatPlayer>;

// Every value is different, so a member filled from the wrong key fails its check. The table is
// returned by value, and each caller can spoil its own copy.
rt::Table Settings() {
    return rt::Table{{uint8_t{1}, 45.0f}, {uint8_t{2}, 10.0f}, {uint8_t{3}, 1.0f},
                     {uint8_t{4}, 14.0f}, {uint8_t{5}, 30.0f}, {uint8_t{6}, 0.5f},
                     {uint8_t{7}, 25.0f}};
}

TEST(ShotAssistSettingTest, ReadsEveryKeyIntoItsMemberAndRefusesAnIncompleteTable) {
    const ShotAssistSetting s = ShotAssistSetting::FromHashtable(Settings());
    EXPECT_EQ(s.MaxAngle, 45.0f);
    EXPECT_EQ(s.MinAngle, 10.0f);
    EXPECT_EQ(s.MinPower, 1.0f);
    EXPECT_EQ(s.MaxPower, 14.0f);
    EXPECT_EQ(s.MinDistance, 30.0f);
    EXPECT_EQ(s.LowAngle, 0.5f);
    EXPECT_EQ(s.ZoomPower, 25.0f);

    // Each round starts from a complete table and spoils one key, so the exception can come from
    // that key alone. The unary plus prints the key as a number instead of a character.
    for (uint8_t key = 1; key <= 7; ++key) {
        rt::Table missing = Settings();
        missing.Remove(key);
        EXPECT_THROW(ShotAssistSetting::FromHashtable(missing), std::invalid_argument) << +key;
        rt::Table wrong = Settings();
        wrong.Set(key, 10.0);  // a double is not a 32-bit float
        EXPECT_THROW(ShotAssistSetting::FromHashtable(wrong), std::invalid_argument) << +key;
        // These have the right type and pass a type check, so they have to be refused by their
        // value.
        for (float bad :
             {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
            rt::Table odd = Settings();
            odd.Set(key, bad);
            EXPECT_THROW(ShotAssistSetting::FromHashtable(odd), std::invalid_argument) << +key;
        }
    }
}

TEST(AutoAimConfigurationTest, SpeedFollowsTheAngleAndTheSniperZoom) {
    // The arguments are the narrow and the wide cone (10, 45), the low angle 0.5, the lowest and
    // highest speed (1, 14), the zoom speed 25, the distance 30 and the filter. A new
    // configuration starts with the narrow cone and the lowest speed.
    Config c(10, 45, 0.5f, 1, 14, 25, 30, nullptr);
    EXPECT_EQ(c.clampedAngle, 10.0f);
    EXPECT_EQ(c.clampedSpeed, 1.0f);
    // The speed falls in a straight line from the low angle 0.5 to the narrow cone 10 and is flat
    // outside them. 5.25 is halfway, so it gives (14 + 1) / 2 = 7.5. Zoom replaces the top speed
    // 14 with 25, which gives (25 + 1) / 2 = 13.
    struct Case {
        float angle;
        bool zoom;
        float speed;
    } cases[] = {
        {0.2f, false, 14}, {0.2f, true, 25}, {10, false, 1},    {5.25f, false, 7.5f},
        {5.25f, true, 13}, {12, false, 1},   {0.5f, false, 14},
    };
    for (const Case& k : cases) {
        c.SetZoom(k.zoom);
        EXPECT_NEAR(c.CorrectSpeedByAngle(k.angle), k.speed, 1e-4f) << k.angle << " " << k.zoom;
        // The call also stores its result in clampedSpeed, so asking for a speed changes the
        // configuration.
        EXPECT_EQ(c.clampedSpeed, c.CorrectSpeedByAngle(k.angle));
    }
    // Near targets get the wide cone, far ones the narrow one.
    c.CorrectAngleByDistance(0);
    EXPECT_EQ(c.clampedAngle, 45.0f);
    // 15 is half of the distance 30, so the cone is halfway between 45 and 10. Beyond 30 it stays
    // at 10, as the call with 300 shows.
    c.CorrectAngleByDistance(15);
    EXPECT_NEAR(c.clampedAngle, 27.5f, 1e-4f);
    c.CorrectAngleByDistance(300);
    EXPECT_EQ(c.clampedAngle, 10.0f);
}

// One turn of 360 is added or taken away: -340 + 360 = 20 and 190 - 360 = -170. Exactly 180 and
// -180 are left alone, so each keeps its sign.
TEST(AimAssistAnglesTest, ErrorsWrapOnceTheShortWay) {
    struct Case {
        float in, out;
    } cases[] = {{-340, 20}, {340, -20}, {180, 180}, {-180, -180}, {190, -170}, {-5, -5}};
    for (const Case& k : cases)
        EXPECT_EQ(aim_assist::WrapError(k.in), k.out) << k.in;
}

// Builds a small physics scene for each test. The camera stands at x 0 and looks along +z, so a
// soldier's x and z alone give his sideways angle.
class ShotAssistantTest : public ::testing::Test {
protected:
    // A soldier standing at the point: hit capsule and the three markers.
    CombatPlayer* Soldier(glm::vec3 at, engine::Transform* parent = nullptr) {
        engine::GameObject* root = engine::GameObject::Create("Soldier", parent);
        root->transform()->SetPosition(at);
        // The collider sits on a child while CombatPlayer sits on the root, so a ray that meets
        // the capsule hits an object below the player's own.
        auto* capsule = engine::GameObject::Create("Capsule", root->transform())
                            ->AddComponent<engine::CapsuleCollider>();
        capsule->SetCenter({0, PlayerRemote::kStandingCenter, 0});
        capsule->SetHeight(PlayerRemote::kStandingHeight);
        capsule->SetRadius(1);
        PlaceAssistTargets(*root);
        return root->AddComponent<CombatPlayer>();
    }
    void Wall(glm::vec3 at, glm::vec3 size) {
        engine::GameObject* wall = engine::GameObject::Create("Wall");
        wall->transform()->SetPosition(at);
        wall->AddComponent<engine::BoxCollider>()->SetSize(size);
    }
    // Looking along +z from the given height, turned by yaw degrees.
    AssistCamera Camera(float height = 4.5f, float yaw = 0) {
        AssistCamera c;
        c.position = {0, height, 0};
        c.rotation = engine::QuaternionFromEuler({0, yaw, 0});
        c.fieldOfView = 60;
        c.aspect = 16.0f / 9.0f;
        return c;
    }
    // Searches with the fixture's configuration. A test sets the cone or the filter in config
    // before the call and can read the speed there afterwards.
    Record Winner(const std::vector<const CombatPlayer*>& players, const AssistCamera& camera) {
        return ShotAssistant::GetTargetViewportProjectionInfo(players, camera, config);
    }

    test::FreshEngine fresh;
    Config config{10, 45, 0.5f, 1, 14, 25, 30, nullptr};
};

TEST_F(ShotAssistantTest, TheSmallestAngleInsideTheConeWinsAndTheConeEdgeIsOut) {
    // Sideways the two are about 4.3 and 1.4 degrees off the axis, both inside the cone of 10. The
    // worse one goes first in the list, so winning by position would show.
    CombatPlayer* far = Soldier({3, 0, 40});
    CombatPlayer* near = Soldier({-1, 0, 40});
    const AssistCamera cam = Camera();
    Record w = Winner({far, near}, cam);
    ASSERT_TRUE(w.isContainTarget());
    EXPECT_EQ(w.container, near);
    EXPECT_EQ(config.clampedSpeed, config.CorrectSpeedByAngle(w.Angle));

    // Exactly at the cone's edge is not inside it.
    const Record nearRecord(*near, near->transform(), cam);
    // Records built with the same camera give the very angle the search compares, so the cone can
    // be set to it exactly.
    const Record farRecord(*far, far->transform(), cam);
    ASSERT_LT(nearRecord.Angle, farRecord.Angle);
    config.clampedAngle = nearRecord.Angle;
    EXPECT_FALSE(Winner({near}, cam).isContainTarget());
    // Now the far soldier is on the edge and drops out, while the near one is still inside.
    config.clampedAngle = farRecord.Angle;
    EXPECT_EQ(Winner({far, near}, cam).container, near);
    EXPECT_FALSE(Winner({far}, cam).isContainTarget());

    // Nothing inside: no target, and the speed keeps its last value.
    config.clampedAngle = 10;
    // A marker value: a search that wrote a speed without finding a target would replace it. The
    // soldier aside is about 76 degrees off the axis.
    config.clampedSpeed = 3.25f;
    const CombatPlayer* aside = Soldier({40, 0, 10});
    EXPECT_FALSE(Winner({aside}, cam).isContainTarget());
    EXPECT_EQ(config.clampedSpeed, 3.25f);
}

TEST_F(ShotAssistantTest, OfEqualAnglesTheEarlierInTheCollectionWins) {
    // Two soldiers on one spot of one squad: the same angle, both visible.
    engine::GameObject* squad = engine::GameObject::Create("Squad");
    CombatPlayer* a = Soldier({1, 0, 30}, squad->transform());
    CombatPlayer* b = Soldier({1, 0, 30}, squad->transform());
    const AssistCamera cam = Camera();
    ASSERT_EQ(Record(*a, a->transform(), cam).Angle, Record(*b, b->transform(), cam).Angle);
    // Swapping the list swaps the winner, so a later equal angle must not replace the earlier one.
    EXPECT_EQ(Winner({a, b}, cam).container, a);
    EXPECT_EQ(Winner({b, a}, cam).container, b);
}

TEST_F(ShotAssistantTest, AHiddenTargetIsNoCandidateAndTheFilterIsObeyed) {
    // He has the smaller angle and would win if sight were not tested. Halfway, at z 20, the line
    // to him passes x 0.25, inside the wall centred at 0.5, and the line to the open soldier
    // passes x -2, beside it.
    CombatPlayer* hidden = Soldier({0.5f, 0, 40});
    CombatPlayer* open = Soldier({-4, 0, 40});
    Wall({0.5f, 4, 20}, {3, 10, 1});
    const AssistCamera cam = Camera();
    EXPECT_EQ(Winner({hidden, open}, cam).container, open);
    EXPECT_FALSE(Winner({hidden}, cam).isContainTarget());

    // A player for whom the predicate returns false is left out. The wall removes one soldier and
    // the filter the other, so nobody remains.
    config.exceptionPredicate = [open](const CombatPlayer& p) { return &p != open; };
    EXPECT_FALSE(Winner({hidden, open}, cam).isContainTarget());
}

TEST_F(ShotAssistantTest, TheAimPointIsAtTheScreenCentreHeightOfTheTargetsExtent) {
    CombatPlayer* s = Soldier({2, 0, 30});
    auto pointDirection = [](const AssistCamera& cam, engine::Transform* p) {
        return glm::normalize(p->position() - cam.position);
    };
    // The order body, head, nuts is fixed by GetTargetPoints. The height checks below confirm it
    // before the names are used.
    const std::vector<engine::Transform*> points = GetTargetPoints(*s);
    ASSERT_EQ(points.size(), 3u);
    engine::Transform* body = points[0];
    engine::Transform* head = points[1];
    engine::Transform* nuts = points[2];
    ASSERT_NE(nuts, nullptr);
    ASSERT_LT(nuts->position().y, body->position().y);
    ASSERT_LT(body->position().y, head->position().y);

    // From the floor every point is above the centre: the lowest is aimed at.
    const AssistCamera low = Camera(0);
    const Record fromBelow(*s, s->transform(), low);
    // Both are unit vectors, so a dot product within 1e-5 of 1 means they differ by about a
    // quarter of a degree at most.
    EXPECT_NEAR(glm::dot(fromBelow.ProjectionDirection, pointDirection(low, nuts)), 1, 1e-5f);
    // From above every point is below it: the highest.
    const AssistCamera high = Camera(12);
    const Record fromAbove(*s, s->transform(), high);
    EXPECT_NEAR(glm::dot(fromAbove.ProjectionDirection, pointDirection(high, head)), 1, 1e-5f);
    // From chest height the aim point lies on the centre's height: no pitch.
    const AssistCamera level = Camera(5);
    const Record across(*s, s->transform(), level);
    EXPECT_NEAR(across.ProjectionDirection.y, 0, 1e-5f);
    EXPECT_GT(across.ProjectionDirection.x, 0);
}

TEST_F(ShotAssistantTest, PointsBehindTheCameraAreNoTarget) {
    // Straight behind, its points would mirror onto the screen centre.
    CombatPlayer* behind = Soldier({0, 0, -30});
    const AssistCamera cam = Camera();
    // With the cone this wide the angle cannot be what rejects him; the record itself must report
    // no target.
    config.clampedAngle = 180;
    EXPECT_FALSE(Record(*behind, behind->transform(), cam).isContainTarget());
    EXPECT_FALSE(Winner({behind}, cam).isContainTarget());
}

TEST_F(ShotAssistantTest, TheCorrectionTurnsTheShortWayAcrossNorth) {
    // Camera at yaw 350, target at yaw 10: +20 degrees of yaw, not -340.
    config = Config(45, 45, 0.5f, 1, 14, 25, 30, nullptr);
    const float rad = 10 * 3.14159265f / 180;
    CombatPlayer* s = Soldier({40 * std::sin(rad), 0, 40 * std::cos(rad)});
    const AssistCamera cam = Camera(4.55f, 350);
    glm::vec2 axis(0);
    ASSERT_TRUE(ShotAssistant::FindAutoCorrectionPartViewportProject(
        axis, &config, std::vector<const CombatPlayer*>{s}, cam, WeaponType::MACHINE_GUN, 0.5f));
    // The correction is the error times the speed times the last argument, 0.5. Dividing by both
    // gives the degrees back.
    EXPECT_NEAR(axis.x / (config.clampedSpeed * 0.5f), 20, 0.05f);
    EXPECT_NEAR(axis.y, 0, 0.05f);
    // For 20 degrees, between 0.5 and 45, the speed line gives about 8.3, so neither end is
    // reached.
    EXPECT_GT(config.clampedSpeed, 1);
    EXPECT_LT(config.clampedSpeed, 14);

    // A weapon left without assist gets nothing; axisAdd keeps its value.
    config.weaponsWithoutAutoAim = {WeaponType::MACHINE_GUN};
    axis = {7, 7};
    EXPECT_FALSE(ShotAssistant::FindAutoCorrectionPartViewportProject(
        axis, &config, std::vector<const CombatPlayer*>{s}, cam, WeaponType::MACHINE_GUN, 0.5f));
    EXPECT_EQ(axis, glm::vec2(7, 7));
    // The same scene works for another weapon, so it was the list that stopped the call before.
    EXPECT_TRUE(ShotAssistant::FindAutoCorrectionPartViewportProject(
        axis, &config, std::vector<const CombatPlayer*>{s}, cam, WeaponType::SHOT_GUN, 0.5f));
}

TEST(AimAssistTest, TheGameStateSettingsReplaceTheConfigurationAndABadTableKeepsIt) {
    test::FreshEngine fresh;
    engine::GameObject* root = engine::GameObject::Create("Me");
    auto* assist = root->AddComponent<AimAssist>();
    EXPECT_EQ(assist->autoAimConfiguration(), nullptr);
    rt::Table s = Settings();
    // Differs from the usual 10, so the checks can tell this table's configuration from one built
    // out of the bad table below.
    s.Set(uint8_t{2}, 7.0f);
    assist->SetupShotAssist(s);
    ASSERT_NE(assist->autoAimConfiguration(), nullptr);
    EXPECT_EQ(assist->autoAimConfiguration()->minAngle, 7.0f);
    EXPECT_EQ(assist->autoAimConfiguration()->clampedAngle, 7.0f);
    EXPECT_EQ(assist->autoAimConfiguration()->zoomSpeed, 25.0f);
    rt::Table bad = Settings();
    // FromHashtable throws on a missing key. SetupShotAssist must not let that out, and the
    // configuration with 7 has to survive.
    bad.Remove(uint8_t{7});
    assist->SetupShotAssist(bad);
    EXPECT_EQ(assist->autoAimConfiguration()->minAngle, 7.0f);
}

}  // namespace
