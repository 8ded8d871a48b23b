/*
 * Moves an object in fixed steps and checks which trail points its renderer lays and when they
 * expire. Points are added and aged by the runtime's steps, so nothing shows until a step has run.
 */
#include "engine/render/trail_renderer.h"

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "tests/support/fresh_engine.h"

namespace {

class TrailRendererTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
};

TEST_F(TrailRendererTest, PointsFollowTheObjectAndLiveTheirTime) {
    engine::GameObject* rocket = engine::GameObject::Create("Rocket");
    auto* trail = rocket->AddComponent<engine::TrailRenderer>();
    trail->SetTime(0.5f);
    trail->SetStartWidth(0.3f);
    trail->SetEndWidth(0.05f);
    trail->SetMinVertexDistance(0.5f);
    // Points fall at z = 0, 0.5, 1, 1.5 and 2. The ten steps take 0.2 seconds, less than a point's
    // 0.5, so none has expired yet.
    for (int i = 0; i < 10; ++i) {
        rocket->transform()->SetPosition({0, 0, 0.25f * static_cast<float>(i)});
        runtime.Step(0.02);
    }
    // Every other frame moved far enough for a point.
    EXPECT_EQ(trail->positionCount(), 5);
    EXPECT_FLOAT_EQ(trail->GetPosition(1).z, 0.5f);
    // Without new points the old ones can age out and the count reach zero.
    trail->SetEmitting(false);
    ASSERT_TRUE(runtime.RunUntil([&] { return trail->positionCount() == 0; }, 2, 0.02));
    EXPECT_FLOAT_EQ(trail->startWidth(), 0.3f);
    EXPECT_FLOAT_EQ(trail->endWidth(), 0.05f);
    engine::Destroy(trail);
    // Destroy is followed by a step before the component is looked up.
    runtime.Step();
    EXPECT_EQ(rocket->GetComponent<engine::TrailRenderer>(), nullptr);
}

}  // namespace
