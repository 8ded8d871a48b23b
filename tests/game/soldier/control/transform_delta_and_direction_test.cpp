// The movement follower of a transform: the displacement since the last
// call, and that displacement turned by the transform's rotation.

#include "game/soldier/control/transform_delta_and_direction.h"

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "tests/support/fresh_engine.h"

namespace {

TEST(TransformDeltaAndDirectionTest, FollowsTheDisplacementSinceTheLastCall) {
    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    engine::Transform* t = engine::GameObject::Create("Mover")->transform();
    t->SetPosition({1, 0, 0});
    t->SetEulerAngles({0, 90, 0});
    TransformDeltaAndDirection follower(t);
    t->SetPosition({1, 0, 2});
    TransformDelta d = follower.calculateDelta();
    EXPECT_EQ(d.localDelta, glm::vec3(0, 0, 2));
    // Turned a quarter about up: +z becomes +x.
    EXPECT_NEAR(d.WorldDelta.x, 2, 1e-5f);
    EXPECT_NEAR(d.WorldDelta.z, 0, 1e-5f);
    EXPECT_NEAR(follower.Direction().x, 1, 1e-5f);
    // A second call measures from the first.
    t->SetPosition({1, 3, 2});
    d = follower.calculateDelta();
    EXPECT_EQ(d.localDelta, glm::vec3(0, 3, 0));
    EXPECT_EQ(follower.handle().localDelta, glm::vec3(0, 3, 0));
    EXPECT_EQ(follower.calculateDelta().localDelta, glm::vec3(0));
}

}  // namespace
