// Casts on a small map: masks, radii, start inside, triggers, one-sided
// meshes, distances; and the world following transforms and flags.

#include <cmath>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/maps/map_data.h"
#include "engine/physics/collider.h"
#include "engine/physics/map_colliders.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::Physics;
using engine::RaycastHit;

// Along x: the local player's box (layer 8) at -10, an ignore-raycast box
// at -20, a one-sided mesh wall at -30 facing +x; a wall at 10, a body part
// (layer 10) at 20, a soldier's capsule (layer 9) at 30; a trigger zone at
// z 20.
const char* kSmallMap = R"({"format": 1, "name": "Small", "objects": [
  {"name": "Small"},
  {"name": "Ground", "parent": 0, "position": [0, -0.5, 0], "shape": {"box": [100, 1, 100]}},
  {"name": "Wall", "parent": 0, "position": [10, 5, 0], "shape": {"box": [1, 10, 20]}},
  {"name": "Bip01 Spine2", "parent": 0, "layer": 10, "position": [20, 1, 0], "shape": {"box": [2, 2, 2]}},
  {"name": "Soldier", "parent": 0, "layer": 9, "position": [30, 3.5, 0], "shape": {"capsule": [1, 7]}},
  {"name": "Me", "parent": 0, "layer": 8, "position": [-10, 1, 0], "shape": {"box": [2, 2, 2]}},
  {"name": "Ignored", "parent": 0, "layer": 2, "position": [-20, 1, 0], "shape": {"box": [2, 2, 2]}},
  {"name": "Sheet", "parent": 0, "position": [-30, 0, 0], "shape": {"mesh": {
      "vertices": [0, 0, -5,  0, 0, 5,  0, 10, 5,  0, 10, -5], "triangles": [0, 2, 1, 0, 3, 2]}}},
  {"name": "Zone", "parent": 0, "position": [0, 1, 20], "trigger": true, "shape": {"sphere": 3}}]})";

// The map is built anew for each test, so a test may move, disable or relayer its objects without
// upsetting the next.
class CastsTest : public ::testing::Test {
protected:
    // A fatal failure in here makes GoogleTest skip the test body, so the tests can use root
    // without checking it.
    void SetUp() override {
        std::string error;
        auto map = engine::maps::ReadMap(kSmallMap, "small", &error);
        ASSERT_TRUE(map) << error;
        // The map's named objects become children under the returned root, which is how the tests
        // reach them, with Find on its transform.
        root = engine::BuildMapObjects(*map);
        ASSERT_NE(root, nullptr);
    }

    test::FreshEngine fresh;
    engine::ManualClock clock;
    // Declared after the clock whose address it takes, so it is also destroyed before it.
    engine::Runtime runtime{&clock};
    engine::GameObject* root = nullptr;
};

constexpr float kInf = Physics::kInfinity;

TEST_F(CastsTest, NearestHitByMaskRadiusStartAndTriggers) {
    struct Case {
        const char* what;
        glm::vec3 origin, direction;
        // Also chooses the call: a value above 0 makes the loop use SphereCast, and 0 makes it use
        // Raycast.
        float radius;  // 0: a ray
        float maxDistance;
        // Bit n stands for layer n, and a negative mask is easiest to read as the complement of
        // what it leaves out. -5 is ~4, all but layer 2. -517 is ~(512 + 4), without 9 and 2. -773
        // is ~(512 + 256 + 4), without 9, 8 and 2. -1793 is ~(1024 + 512 + 256), without 10, 9 and
        // 8, and -1797 leaves out layer 2 as well. -1 hits every layer.
        int32_t mask;
        engine::QueryTriggerInteraction triggers;
        const char* expect;  // nullptr: no hit
        // For a sphere this is how far its centre travels before touching, so it is shorter than
        // the ray's distance by about the radius.
        float distance;
    };
    using Q = engine::QueryTriggerInteraction;
    // The distances follow from the map. The wall's near face is at 10 - 0.5 = 9.5, and a sphere
    // of radius 0.5 stops at 9. The capsule's near side is at 29, so a ray from 15 travels 14. The
    // melee sphere at 18 reaches to 19.5, inside the body part that starts at 19, so it passes
    // over that one and stops at 29 - 18 - 1.5 = 9.5. From behind the sheet, at height 5, the ray
    // clears the two low boxes and reaches the wall after 35 + 9.5 = 44.5.
    const Case cases[] = {
        {"landing scan", {0, 10, 0}, {0, -1, 0}, 0, kInf, -1793, Q::UseGlobal, "Ground", 10},
        {"wall ahead", {0, 1, 0}, {1, 0, 0}, 0, 100, -5, Q::UseGlobal, "Wall", 9.5f},
        {"too short", {0, 1, 0}, {1, 0, 0}, 0, 5, -5, Q::UseGlobal, nullptr, 0},
        {"unnormalised direction", {0, 1, 0}, {7, 0, 0}, 0, kInf, -5, Q::UseGlobal, "Wall", 9.5f},
        {"player shot hits body parts",
         {15, 1, 0},
         {1, 0, 0},
         0,
         kInf,
         -773,
         Q::UseGlobal,
         "Bip01 Spine2",
         4},
        {"ballistic passes body parts and capsules",
         {15, 1, 0},
         {1, 0, 0},
         0,
         kInf,
         -1797,
         Q::UseGlobal,
         nullptr,
         0},
        {"bot shot hits body parts",
         {15, 1, 0},
         {1, 0, 0},
         0,
         kInf,
         -517,
         Q::UseGlobal,
         "Bip01 Spine2",
         4},
        {"default mask hits capsules",
         {15, 3.5f, 0},
         {1, 0, 0},
         0,
         kInf,
         -5,
         Q::UseGlobal,
         "Soldier",
         14},
        {"player shot passes capsules",
         {15, 3.5f, 0},
         {1, 0, 0},
         0,
         kInf,
         -773,
         Q::UseGlobal,
         nullptr,
         0},
        {"own box on layer 8", {0, 1, 0}, {-1, 0, 0}, 0, kInf, -5, Q::UseGlobal, "Me", 9},
        {"player shot passes own box and layer 2",
         {0, 1, 0},
         {-1, 0, 0},
         0,
         kInf,
         -773,
         Q::UseGlobal,
         "Sheet",
         30},
        {"every layer hits layer 2",
         {-15, 1, 0},
         {-1, 0, 0},
         0,
         kInf,
         -1,
         Q::UseGlobal,
         "Ignored",
         4},
        {"mesh front face", {-25, 5, 0}, {-1, 0, 0}, 0, kInf, -5, Q::UseGlobal, "Sheet", 5},
        {"mesh back face is not hit",
         {-35, 5, 0},
         {1, 0, 0},
         0,
         kInf,
         -5,
         Q::UseGlobal,
         "Wall",
         44.5f},
        {"ray starting inside passes on",
         {20, 1, 0},
         {1, 0, 0},
         0,
         kInf,
         -1,
         Q::UseGlobal,
         "Soldier",
         9},
        {"trigger ignored by default",
         {0, 1, 10},
         {0, 0, 1},
         0,
         kInf,
         -5,
         Q::UseGlobal,
         nullptr,
         0},
        {"trigger asked for", {0, 1, 10}, {0, 0, 1}, 0, kInf, -5, Q::Collide, "Zone", 7},
        {"sphere before the wall", {0, 1, 0}, {1, 0, 0}, 0.5f, kInf, -5, Q::UseGlobal, "Wall", 9},
        {"melee sphere overlapping a body at its start",
         {18, 1, 0},
         {1, 0, 0},
         1.5f,
         kInf,
         -1,
         Q::UseGlobal,
         "Soldier",
         9.5f},
        {"sphere landing scan",
         {0, 20, 0},
         {0, -1, 0},
         0.25f,
         kInf,
         -1793,
         Q::UseGlobal,
         "Ground",
         19.75f},
        {"rocket sphere, layer 9 excluded",
         {22, 3.5f, 0},
         {1, 0, 0},
         0.5f,
         320,
         -773,
         Q::UseGlobal,
         nullptr,
         0},
        {"sphere asked for triggers",
         {0, 1, 10},
         {0, 0, 1},
         0.2f,
         kInf,
         -5,
         Q::Collide,
         "Zone",
         6.8f},
    };
    for (const Case& c : cases) {
        // A new hit for each case, so nothing from the one before can make a check pass.
        RaycastHit hit;
        const bool found = c.radius > 0 ? Physics::SphereCast(c.origin, c.radius, c.direction, &hit,
                                                              c.maxDistance, c.mask, c.triggers)
                                        : Physics::Raycast(c.origin, c.direction, &hit,
                                                           c.maxDistance, c.mask, c.triggers);
        if (!c.expect) {
            // The hit's object is read only when something was found, as there is no object to
            // name otherwise.
            EXPECT_FALSE(found) << c.what << ": hit " << (found ? hit.gameObject()->name() : "");
            continue;
        }
        ASSERT_TRUE(found) << c.what;
        EXPECT_EQ(hit.gameObject()->name(), c.expect) << c.what;
        // Also covers the unnormalised case: the direction (7, 0, 0) still gives 9.5, so distance
        // is in world units and not in lengths of the direction.
        EXPECT_NEAR(hit.distance, c.distance, 0.05f) << c.what;
        EXPECT_NEAR(glm::length(hit.normal), 1, 1e-3f) << c.what;
        // The normal faces back along the cast.
        EXPECT_LT(glm::dot(hit.normal, glm::normalize(c.direction)), 0) << c.what;
        // The map's objects carry colliders but no Rigidbody, so there is no body to report.
        EXPECT_EQ(hit.rigidbody(), nullptr) << c.what;
    }
}

TEST_F(CastsTest, HitPointsLieOnTheSurface) {
    RaycastHit hit;
    // Cast off the wall's middle, at y 3 and z 2, so a hit that reported the collider's centre
    // would fail.
    ASSERT_TRUE(Physics::Raycast({0, 3, 2}, {1, 0, 0}, &hit));
    EXPECT_NEAR(hit.point.x, 9.5f, 1e-3f);
    EXPECT_NEAR(hit.point.y, 3, 1e-3f);
    EXPECT_NEAR(hit.normal.x, -1, 1e-3f);
    ASSERT_TRUE(Physics::SphereCast({0, 3, 2}, 0.5f, {1, 0, 0}, &hit));
    // The point lies on the wall, not at the sphere's centre, which has stopped at x 9.
    EXPECT_NEAR(hit.point.x, 9.5f, 0.02f);
    EXPECT_NEAR(hit.point.z, 2, 0.05f);
    // Linecast takes an end point, not a direction. The wall's face is at 9.5, so a segment ending
    // at 12 meets it and one ending at 9 falls short.
    EXPECT_TRUE(Physics::Linecast({0, 1, 0}, {12, 1, 0}, &hit));
    EXPECT_FALSE(Physics::Linecast({0, 1, 0}, {9, 1, 0}, &hit));
}

// No frame is run anywhere in this test: each change to a transform, flag, layer or size has to
// show in the very next cast.
TEST_F(CastsTest, CollidersFollowTheirTransformsAndFlags) {
    engine::GameObject* wall = root->transform()->Find("Wall")->gameObject();
    RaycastHit hit;
    wall->transform()->SetPosition({40, 5, 0});
    // Height 8 keeps the ray above the soldier, whose top is at 7, and above the low boxes,
    // leaving the wall, 10 high, as the one thing in its way.
    ASSERT_TRUE(Physics::Raycast({0, 8, 0}, {1, 0, 0}, &hit));
    // The wall is 1 thick, so with its centre at 40 the near face is at 39.5.
    EXPECT_NEAR(hit.distance, 39.5f, 1e-3f);
    // Moving the parent moves the child's collider.
    root->transform()->SetPosition({0, 0, 3});
    ASSERT_TRUE(Physics::Raycast({0, 8, 3}, {1, 0, 0}, &hit));
    EXPECT_NEAR(hit.distance, 39.5f, 1e-3f);
    EXPECT_FALSE(Physics::Raycast({0, 8, -8}, {1, 0, 0}, &hit));  // the wall spans z -7..13 now

    // Two switches are tried in turn: the collider's own flag here, then the activity of the whole
    // object. Either one must take the wall out of the casts, and setting it back must bring it in
    // again.
    wall->GetComponent<engine::BoxCollider>()->SetEnabled(false);
    EXPECT_FALSE(Physics::Raycast({0, 8, 3}, {1, 0, 0}, &hit));
    wall->GetComponent<engine::BoxCollider>()->SetEnabled(true);
    wall->SetActive(false);
    EXPECT_FALSE(Physics::Raycast({0, 8, 3}, {1, 0, 0}, &hit));
    wall->SetActive(true);
    ASSERT_TRUE(Physics::Raycast({0, 8, 3}, {1, 0, 0}, &hit));
    // After both round trips the hit still names the same component.
    EXPECT_EQ(hit.collider, wall->GetComponent<engine::BoxCollider>());

    // A layer change is seen at once.
    wall->SetLayer(10);
    // This mask leaves out layer 10, and the ray passes above everything else on its way.
    EXPECT_FALSE(Physics::Raycast({0, 8, 3}, {1, 0, 0}, &hit, kInf, -1793));
    // The size too.
    wall->SetLayer(0);
    // The box grows about its centre: 9 wide at x 40, its near face moves to 40 - 4.5 = 35.5.
    // Layer 0 is set first so that the default mask sees the wall again.
    wall->GetComponent<engine::BoxCollider>()->SetSize({9, 10, 20});
    ASSERT_TRUE(Physics::Raycast({0, 8, 3}, {1, 0, 0}, &hit));
    EXPECT_NEAR(hit.distance, 35.5f, 1e-3f);
}

TEST_F(CastsTest, EndlessCastsReachWhatMovedPastTheWorldsEdge) {
    engine::GameObject* wall = root->transform()->Find("Wall")->gameObject();
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 8, 0}, {1, 0, 0}, &hit));  // the bounds worked out
    // Far past everything the world held: an endless cast still gets there.
    wall->transform()->SetPosition({400, 5, 0});
    // An endless cast has to be cut to some finite length. If that length came from bounds kept
    // from the first cast, the wall, now at 399.5, would lie beyond it.
    ASSERT_TRUE(Physics::Raycast({0, 8, 0}, {1, 0, 0}, &hit));
    EXPECT_NEAR(hit.distance, 399.5f, 1e-2f);
    ASSERT_TRUE(Physics::SphereCast({0, 8, 0}, 0.5f, {1, 0, 0}, &hit));
    EXPECT_NEAR(hit.distance, 399.0f, 1e-2f);
    // A body carried there by the simulation, not by hand.
    engine::GameObject* crate = engine::GameObject::Create("Crate");
    // Height 30 is well above the map, so neither the crate's flight nor the ray at the end meets
    // anything else.
    crate->transform()->SetPosition({0, 30, -200});
    crate->AddComponent<engine::BoxCollider>()->SetSize({2, 2, 2});
    auto* body = crate->AddComponent<engine::Rigidbody>();
    // Gravity would pull the crate off the height at which the last ray looks for it.
    body->SetUseGravity(false);
    runtime.Step();
    body->SetVelocity({0, 0, -400});
    // From -200 to -500 is 300 units, about 0.75 s at a speed of 400, well within the limit.
    ASSERT_TRUE(runtime.RunUntil([&] { return crate->transform()->position().z < -500; }, 5));
    ASSERT_TRUE(Physics::Raycast({0, 30, 0}, {0, 0, -1}, &hit));
    // The crate is the one thing on this ray with a body, so comparing bodies identifies it.
    EXPECT_EQ(hit.rigidbody(), body);
}

TEST_F(CastsTest, BoundsAndClosestPoints) {
    auto* wall = root->transform()->Find("Wall")->gameObject()->GetComponent<engine::BoxCollider>();
    const engine::Bounds b = wall->bounds();
    EXPECT_NEAR(b.center.x, 10, 1e-4f);
    EXPECT_NEAR(b.size().z, 20, 1e-4f);
    // The wall fills x 9.5 to 10.5, y 0 to 10 and z -10 to 10. Clamping (0, 20, 30) to that range
    // gives its corner (9.5, 10, 10).
    const glm::vec3 p = wall->ClosestPoint({0, 20, 30});
    EXPECT_NEAR(p.x, 9.5f, 1e-4f);
    EXPECT_NEAR(p.y, 10, 1e-4f);
    EXPECT_NEAR(p.z, 10, 1e-4f);
    auto* soldier =
        root->transform()->Find("Soldier")->gameObject()->GetComponent<engine::CapsuleCollider>();
    // The capsule's height of 7 includes its round ends: centred at 3.5, its top is at 7.
    const glm::vec3 q = soldier->ClosestPoint({30, 100, 0});
    EXPECT_NEAR(q.y, 7, 1e-4f);
    // A point already inside comes back unchanged and is not pushed to the surface.
    EXPECT_EQ(soldier->ClosestPoint({30, 3, 0}), glm::vec3(30, 3, 0));
    EXPECT_NEAR(soldier->bounds().size().y, 7, 1e-3f);

    // The zone's sphere of radius 3 about z 20 begins at z 17, just where the probe is centred.
    // The probe's lowest point is y 0.5, so the ground stays out of the result even though the
    // mask takes every layer.
    const auto inZone =
        Physics::OverlapSphere({0, 1, 17}, 0.5f, -1, engine::QueryTriggerInteraction::Collide);
    ASSERT_EQ(inZone.size(), 1u);
    EXPECT_EQ(inZone[0]->name(), "Zone");
    // The default arguments leave triggers out, as the casts do.
    EXPECT_TRUE(Physics::OverlapSphere({0, 1, 17}, 0.5f).empty());
}

TEST_F(CastsTest, BodyMembersReportTheirBody) {
    // Two colliders under one kinematic body form one compound.
    engine::GameObject* crate = engine::GameObject::Create("Crate");
    crate->transform()->SetPosition({0, 1, -20});
    // The body sits on the parent alone; the lid has just a collider and joins the body through
    // its transform.
    auto* body = crate->AddComponent<engine::Rigidbody>();
    body->SetIsKinematic(true);
    engine::GameObject* lid = engine::GameObject::Create("Lid", crate->transform());
    lid->transform()->SetLocalPosition({0, 2, 0});
    lid->AddComponent<engine::BoxCollider>()->SetSize({2, 0.5f, 2});
    crate->AddComponent<engine::BoxCollider>()->SetSize({2, 2, 2});

    RaycastHit hit;
    // The lid spans y 2.75 to 3.25 and the crate ends at 2, so a ray at height 3 can meet only the
    // lid. The hit names the lid as its object and the crate's body as its body.
    ASSERT_TRUE(Physics::Raycast({0, 3, -10}, {0, 0, -1}, &hit));
    EXPECT_EQ(hit.gameObject(), lid);
    EXPECT_EQ(hit.rigidbody(), body);
    ASSERT_TRUE(Physics::Raycast({0, 1, -10}, {0, 0, -1}, &hit));
    EXPECT_EQ(hit.gameObject(), crate);
    // The crate is 2 deep, so its near face is at z -19, 9 away from the start at -10.
    EXPECT_NEAR(hit.distance, 9, 1e-3f);
    // The kinematic body follows its transform.
    crate->transform()->SetPosition({0, 1, -30});
    // Cast without a step in between: the near face is now at -29, so the distance is 19.
    ASSERT_TRUE(Physics::Raycast({0, 1, -10}, {0, 0, -1}, &hit));
    EXPECT_NEAR(hit.distance, 19, 1e-3f);
}

}  // namespace
