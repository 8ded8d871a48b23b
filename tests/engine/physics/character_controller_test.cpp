// The character controller: steps, slopes, walls, ceilings, platforms and
// the contacts a move reports.

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::CharacterController;
using engine::GameObject;

// Sets up a flat ground with its top at y 0 and a capsule of radius 1 and height 7. The runtime is
// not stepped here: movement comes from direct Move calls, and the contacts they report gather in
// hits until a test clears them.
class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Box("Ground", {0, -0.5f, 0}, {200, 1, 200});
        player = GameObject::Create("Player");
        // Layer 8 matters later: the wall test switches off collisions between it and layer 12,
        // and the cast test uses a mask that leaves it out.
        player->SetLayer(8);
        cc = player->AddComponent<CharacterController>();
        cc->SetRadius(1);
        cc->SetHeight(7);
        // Half the height, so the foot of the capsule lies at the object's position and At().y
        // reads as the height of the foot.
        cc->SetCenter({0, 3.5f, 0});
        cc->SetStepOffset(1.5f);
        cc->SetSlopeLimit(45);
        // The subscription is kept in a member because the callback uses this. As the last member
        // it is destroyed first, before the hits it writes to.
        contacts = cc->onColliderHit.Subscribe(
            [this](const engine::ControllerColliderHit& h) { hits.push_back(h); });
    }

    // The position is the centre of the box, so its top lies half its height above that, and a
    // rotation turns it about the centre.
    GameObject* Box(const char* name, glm::vec3 at, glm::vec3 size, glm::vec3 euler = {}) {
        GameObject* o = GameObject::Create(name);
        o->transform()->SetPosition(at);
        o->transform()->SetEulerAngles(euler);
        o->AddComponent<engine::BoxCollider>()->SetSize(size);
        return o;
    }

    // Walks toward +x in small steps with a little gravity until x passes
    // `x` or the walk stalls; returns the last flags.
    uint8_t WalkTo(float x, float stride = 0.25f) {
        uint8_t flags = 0;
        // Far below any position in use, so the first move is not mistaken for a stall.
        float last = -1e9f;
        while (player->transform()->position().x < x) {
            // The downward part keeps the capsule pressed to the ground, so it follows a step down
            // and goes on reporting Below.
            flags = cc->Move({stride, -0.2f, 0});
            const float now = player->transform()->position().x;
            // Leaving here keeps the flags of the move that was blocked, which is what the callers
            // look at.
            if (now - last < 1e-4f)
                break;  // blocked
            last = now;
        }
        return flags;
    }

    glm::vec3 At() const { return player->transform()->position(); }

    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    GameObject* player = nullptr;
    CharacterController* cc = nullptr;
    std::vector<engine::ControllerColliderHit> hits;
    engine::Subscription contacts;
};

TEST_F(ControllerTest, StandsOnGroundAndReportsGroundContacts) {
    // Starts 0.5 up and moves 1 down, so the ground has to cut the move short. It comes to rest
    // the skin width above the surface, not on it.
    player->transform()->SetPosition({0, 0.5f, 0});
    const uint8_t flags = cc->Move({0, -1, 0});
    EXPECT_EQ(flags, engine::Below);
    EXPECT_TRUE(cc->isGrounded());
    EXPECT_NEAR(At().y, cc->skinWidth(), 0.02f);
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits.back().gameObject()->name(), "Ground");
    EXPECT_LT(hits.back().moveDirection.y, 0);
    EXPECT_GT(hits.back().normal.y, 0.99f);
    EXPECT_EQ(hits.back().controller, cc);
    // In the air nothing is met.
    player->transform()->SetPosition({0, 20, 0});
    // At height 20 nothing is near, so the move is carried out in full: from (0, 20) to (1, 19).
    EXPECT_EQ(cc->Move({1, -1, 0}), engine::None);
    EXPECT_NEAR(At().x, 1, 1e-4f);
    EXPECT_NEAR(At().y, 19, 1e-4f);
}

TEST_F(ControllerTest, ClimbsAStepLowerThanItsOffsetAndStopsAtAHigherOne) {
    // The step offset is 1.5, so a top at 1 can be climbed and one at 3 cannot.
    Box("Low", {10, 0.5f, 0}, {10, 1, 10});   // top at 1
    Box("High", {30, 1.5f, 0}, {10, 3, 10});  // top at 3
    player->transform()->SetPosition({0, 0.1f, 0});
    EXPECT_TRUE(WalkTo(10) & engine::Below);
    EXPECT_GE(At().x, 10);
    EXPECT_NEAR(At().y, 1 + cc->skinWidth(), 0.1f);
    // Down off the step, on to the high one: blocked.
    const uint8_t flags = WalkTo(30);
    EXPECT_TRUE(flags & engine::Sides);
    // The high box begins at x 25, and the capsule's radius of 1 stops its centre at 24 or
    // slightly before.
    EXPECT_LT(At().x, 25 - 1 + 0.01f);
    EXPECT_GT(At().x, 25 - 1 - 0.2f);
    // A refused climb must leave the capsule on the ground and not part of the way up the box.
    EXPECT_NEAR(At().y, cc->skinWidth(), 0.1f);
}

TEST_F(ControllerTest, StoppedByAWallAndSlidesAlongIt) {
    GameObject* wall = Box("Wall", {10, 5, 0}, {1, 10, 40});
    player->transform()->SetPosition({0, 0.1f, 0});
    hits.clear();
    // One move of 20 would end far behind the wall, so stopping shows that the path is swept and
    // not just its end point tested.
    uint8_t flags = cc->Move({20, 0, 0});
    EXPECT_TRUE(flags & engine::Sides);
    EXPECT_NEAR(At().x, 9.5f - 1 - cc->skinWidth(), 0.05f);
    bool metWall = false;
    // A move may report several contacts, so the wall's are picked out by object.
    for (const auto& h : hits) {
        if (h.gameObject() == wall) {
            metWall = true;
            EXPECT_NEAR(h.normal.x, -1, 1e-3f);
            EXPECT_GT(h.moveDirection.x, 0.99f);
            EXPECT_EQ(h.rigidbody(), nullptr);
        }
    }
    EXPECT_TRUE(metWall);
    // Into the wall at 45 degrees: the along-wall part remains.
    flags = cc->Move({3, 0, 3});
    EXPECT_TRUE(flags & engine::Sides);
    // The whole 3 along z is kept, while the x part is taken up by the wall.
    EXPECT_NEAR(At().z, 3, 0.05f);
    EXPECT_LT(At().x, 8.5f);
    // With the wall's layer ignored, the capsule passes.
    wall->SetLayer(12);
    engine::Physics::IgnoreLayerCollision(8, 12);
    cc->Move({10, 0, 0});
    // The wall's far side is at 10.5. From about 8.5 a move of 10 gets past 15 only if nothing
    // stops it.
    EXPECT_GT(At().x, 15);
}

TEST_F(ControllerTest, SlidesDownSlopesSteeperThanTheLimitOnly) {
    struct Case {
        float degrees;
        bool slides;
    };
    // One slope on each side of the 45 degree limit set in the fixture.
    for (const Case c : {Case{30, false}, Case{60, true}}) {
        // A long slab turned about z; its top normal n.
        GameObject* slope = Box("Slope", {0, 10, 50}, {60, 1, 10}, {0, 0, c.degrees});
        // The normal also places the capsule: half the slab's thickness, 0.5, plus 1.1 along n
        // puts the lower sphere's centre 0.1 clear of the surface, and the foot is 1 below that
        // centre.
        const glm::vec3 n = slope->transform()->up();
        ASSERT_NEAR(n.y, std::cos(glm::radians(c.degrees)), 1e-4f);
        // The capsule's lower sphere just off the top, its foot below that.
        player->transform()->SetPosition(glm::vec3(0, 10, 50) + n * 0.5f + n * 1.1f -
                                         glm::vec3(0, 1, 0));
        for (int i = 0; i < 5; ++i)
            cc->Move({0, -0.5f, 0});  // settle
        // Measured after settling, so the drop onto the slab does not count as sliding.
        const glm::vec3 before = At();
        for (int i = 0; i < 20; ++i)
            EXPECT_TRUE(cc->Move({0, -0.5f, 0}) & engine::Below) << c.degrees;
        const glm::vec3 moved = At() - before;
        // The sideways part of a slope's normal points downhill. A positive turn about z tips n
        // toward -x, so here downhill is -1.
        const float downhill = n.x > 0 ? 1.0f : -1.0f;
        if (c.slides) {
            EXPECT_LT(moved.y, -1) << c.degrees;
            EXPECT_GT(moved.x * downhill, 0.5f) << c.degrees;
        } else {
            EXPECT_NEAR(glm::length(moved), 0, 0.05f) << c.degrees;
        }
        // Walking uphill: climbed when gentle, refused when steep.
        const float startX = At().x;
        for (int i = 0; i < 20; ++i)
            cc->Move({-0.3f * downhill, -0.3f, 0});
        // Turned round so that progress uphill is positive. Twenty strides of 0.3 make 6 at most:
        // the gentle slope must allow more than 4 of them, the steep one less than 1.
        const float climbed = (At().x - startX) * -downhill;
        if (c.slides) {
            EXPECT_LT(climbed, 1) << c.degrees;
        } else {
            EXPECT_GT(climbed, 4) << c.degrees;
        }
        // Must go at once: the next case puts its slab in the same place, and no frame runs in
        // between.
        engine::DestroyImmediate(slope);
    }
}

TEST_F(ControllerTest, FlagsAboveUnderACeilingOnlyWhenRising) {
    Box("Ceiling", {0, 9, 0}, {20, 2, 20});  // underside at 8
    player->transform()->SetPosition({0, 0.1f, 0});
    uint8_t flags = cc->Move({0, 3, 0});
    EXPECT_TRUE(flags & engine::Above);
    // The capsule is 7 high, so At().y + 7 is its top. It starts at 7.1 and would reach 10.1
    // without the ceiling at 8.
    EXPECT_LE(At().y + 7, 8 + 1e-3f);
    EXPECT_GT(At().y + 7, 8 - 0.2f);
    // Walking under it uses the step lift, which is not a ceiling contact.
    flags = cc->Move({1, -3, 0});
    EXPECT_FALSE(flags & engine::Above);
    EXPECT_TRUE(flags & engine::Below);
}

TEST_F(ControllerTest, PushedUpByAKinematicPlatformAndToldItsBody) {
    GameObject* platform = Box("Platform", {0, 0.5f, 0}, {10, 1, 10});
    auto* body = platform->AddComponent<engine::Rigidbody>();
    body->SetIsKinematic(true);
    // The platform's top is at 1, so the foot starts just above it.
    player->transform()->SetPosition({0, 1.05f, 0});
    cc->Move({0, -0.1f, 0});
    ASSERT_TRUE(cc->isGrounded());
    for (int i = 0; i < 10; ++i) {
        // Each round lifts the platform by 0.5 straight into the capsule, without a step. The next
        // Move has to push the capsule out before it can stand again, even though the move itself
        // points down.
        platform->transform()->SetPosition(platform->transform()->position() +
                                           glm::vec3(0, 0.5f, 0));
        // Cleared each round, so the contacts checked after the loop come from the last move.
        hits.clear();
        const uint8_t flags = cc->Move({0, -0.05f, 0});
        EXPECT_TRUE(flags & engine::Below);
    }
    // Ten lifts of 0.5 take the platform's top from 1 to 6, and the foot goes with it.
    EXPECT_NEAR(At().y, 6, 0.15f);
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits.back().rigidbody(), body);
    EXPECT_TRUE(hits.back().rigidbody()->isKinematic());
    // Sideways too.
    GameObject* pusher = Box("Pusher", {-5, 8, 0}, {2, 4, 4});
    pusher->AddComponent<engine::Rigidbody>()->SetIsKinematic(true);
    pusher->transform()->SetPosition({-0.5f, 8, 0});  // now into the capsule
    cc->Move({0, -0.05f, 0});
    // The pusher now reaches x 0.5, so a capsule of radius 1 has to be moved to about 1.5 to be
    // clear of it.
    EXPECT_GT(At().x, 1.4f);
}

TEST_F(ControllerTest, OtherCastsSeeTheCapsuleOnItsLayer) {
    player->transform()->SetPosition({0, 0.1f, 0});
    cc->Move({0, -0.1f, 0});
    engine::RaycastHit hit;
    ASSERT_TRUE(engine::Physics::Raycast({-10, 3, 0}, {1, 0, 0}, &hit));
    // The controller is itself the collider that a hit reports; there is no separate capsule
    // component.
    EXPECT_EQ(hit.collider, cc);
    EXPECT_NEAR(hit.distance, 9, 0.02f);
    // -773 leaves out layer 8, the player's own, so the same ray passes through.
    EXPECT_FALSE(engine::Physics::Raycast({-10, 3, 0}, {1, 0, 0}, &hit, 100, -773));
    // It moved with the last Move.
    cc->Move({5, 0, 0});
    ASSERT_TRUE(engine::Physics::Raycast({-10, 3, 0}, {1, 0, 0}, &hit));
    // The centre is now at x 5 and the near side at 4, 14 away from the start at -10.
    EXPECT_NEAR(hit.distance, 14, 0.02f);
}

}  // namespace
