// Touch tracking: fingers by id with their start, lifted ones forgotten,
// and a finger held across a cleared table taken up again.

#include "game/soldier/control/input_manager.h"

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::TouchPhase;

class InputManagerTest : public ::testing::Test {
protected:
    // One frame with these touches injected, then the tracker's update.
    void Frame(std::initializer_list<std::tuple<int32_t, TouchPhase, glm::vec2>> touches) {
        for (const auto& [finger, phase, at] : touches)
            engine::Input::InjectTouch(finger, phase, at);
        runtime.Step(1.0 / 60);
        tracker->UpdateTouches();
    }

    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    InputManager* tracker = engine::GameObject::Create("Soldier")->AddComponent<InputManager>();
};

TEST_F(InputManagerTest, FingersAreTrackedByIdWithTheirStartAndLatestState) {
    Frame({{1, TouchPhase::Began, {10, 20}}, {2, TouchPhase::Began, {900, 30}}});
    ASSERT_EQ(tracker->Touches().size(), 2u);
    const TouchInstance* one = tracker->Find(1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->StartPosition(), glm::vec2(10, 20));
    // Until its first update a new instance holds only its start.
    EXPECT_EQ(one->Touch().phase, TouchPhase::Began);
    EXPECT_EQ(one->Touch().position, glm::vec2(0));

    Frame({{1, TouchPhase::Moved, {40, 60}}});
    EXPECT_EQ(tracker->Find(1)->Touch().phase, TouchPhase::Moved);
    EXPECT_EQ(tracker->Find(1)->Touch().position, glm::vec2(40, 60));
    EXPECT_EQ(tracker->Find(1)->StartPosition(), glm::vec2(10, 20));
    // A finger not moved this frame rests.
    EXPECT_EQ(tracker->Find(2)->Touch().phase, TouchPhase::Stationary);
    EXPECT_EQ(tracker->Find(2)->Touch().position, glm::vec2(900, 30));

    // Lifting one forgets only that one; the order stays that of arrival.
    Frame({{1, TouchPhase::Ended, {40, 60}}});
    ASSERT_EQ(tracker->Touches().size(), 1u);
    EXPECT_EQ(tracker->Touches().front().Touch().fingerId, 2);
    Frame({{3, TouchPhase::Began, {5, 5}}, {2, TouchPhase::Canceled, {900, 30}}});
    ASSERT_EQ(tracker->Touches().size(), 1u);
    EXPECT_EQ(tracker->Touches().front().Touch().fingerId, 3);
}

TEST_F(InputManagerTest, AFingerHeldAcrossAClearedTableIsTakenUpAgainFromWhereItIs) {
    Frame({{1, TouchPhase::Began, {10, 20}}});
    Frame({{1, TouchPhase::Moved, {30, 20}}});
    tracker->ClearTouches();
    EXPECT_TRUE(tracker->Touches().empty());
    // Still down: its next resting frame brings it back, started where it is.
    Frame({});
    ASSERT_EQ(tracker->Touches().size(), 1u);
    EXPECT_EQ(tracker->Find(1)->StartPosition(), glm::vec2(30, 20));
    EXPECT_EQ(tracker->Find(1)->Touch().phase, TouchPhase::Stationary);
    // A second began of a tracked finger keeps its first start.
    tracker->TryAddTouch(engine::Touch{1, {500, 500}, {0, 0}, TouchPhase::Began, 1});
    EXPECT_EQ(tracker->Find(1)->StartPosition(), glm::vec2(30, 20));
}

TEST_F(InputManagerTest, TrackingTenFingersAllocatesNothing) {
    const size_t capacity = tracker->Touches().capacity();
    EXPECT_GE(capacity, 10u);
    for (int32_t f = 0; f < 10; ++f)
        engine::Input::InjectTouch(f, TouchPhase::Began, {f * 10.0f, 0});
    runtime.Step(1.0 / 60);
    tracker->UpdateTouches();
    EXPECT_EQ(tracker->Touches().size(), 10u);
    EXPECT_EQ(tracker->Touches().capacity(), capacity);
}

}  // namespace
