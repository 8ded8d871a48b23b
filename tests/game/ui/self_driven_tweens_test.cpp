// The self-driven tweens' speed profiles and arrival, the alpha tween's
// materials, and the wait for a widget tween.

#include "game/ui/transform_tween.h"

#include <cmath>
#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/ui/tweens.h"
#include "engine/ui/ui_sprite.h"
#include "game/ui/alpha_tween.h"
#include "game/ui/wait_for_widget_tween.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::GameObject;

// Members are built in the order they are declared and torn down in reverse: the runtime takes the
// address of the clock, and the object and its tween are created last, once the runtime exists.
class TweenTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    GameObject* go = GameObject::Create("Moved");
    TransformTween* tween = go->AddComponent<TransformTween>();

    // Seconds from the launch until the tween reports its arrival.
    double RunUntilFinished() {
        const double start = engine::Time::time();
        // The 30 seconds bound the wait, so a tween that never arrives fails the test and does not
        // hang it. The time is still returned after such a failure.
        EXPECT_TRUE(runtime.RunUntil([&] { return tween->Finished(); }, 30.0));
        return engine::Time::time() - start;
    }
};

// timesTheDelay is the travel time divided by the delay given to Launch, so one figure serves long
// and short delays of the same profile.
struct ArrivalCase {
    const char* name;
    bool tweenOut;
    float delay;
    double timesTheDelay;
    friend void PrintTo(const ArrivalCase& c, std::ostream* os) { *os << c.name; }
};

class ArrivalTest : public TweenTest, public ::testing::WithParamInterface<ArrivalCase> {};

TEST_P(ArrivalTest, ArrivesAfterItsProfilesTime) {
    const ArrivalCase& c = GetParam();
    const glm::vec3 from{0, 0, 0}, to{300, -400, 0};  // 500 apart
    tween->Launch(from, to, c.delay, c.tweenOut);
    EXPECT_TRUE(tween->active);
    EXPECT_FLOAT_EQ(tween->distance, 500.0f);
    // The speed follows from distance and delay: with a delay of 0.5 the 500 units give 1000 units
    // per second.
    EXPECT_FLOAT_EQ(tween->speed, 500.0f / c.delay);
    // Launch itself puts the object on the start, as no frame has run yet.
    EXPECT_EQ(go->transform()->localPosition(), from);

    const double took = RunUntilFinished();
    // The tolerance scales with the delay: 0.06 allows 0.06 seconds at a delay of 1, but 0.12 at a
    // delay of 2.
    EXPECT_NEAR(took / c.delay, c.timesTheDelay, 0.06);
    EXPECT_FALSE(tween->active);
    // The comparison is exact, so the last step has to land on the end itself and neither
    // overshoot nor stop just short of it.
    EXPECT_EQ(go->transform()->localPosition(), to);
}

// A constant speed arrives after exactly one delay. Without tweenOut the slow end costs more than
// the fast start saves, so arrival takes about 2.9 delays.
INSTANTIATE_TEST_SUITE_P(Profiles, ArrivalTest,
                         ::testing::Values(ArrivalCase{"OutOnTime", true, 1.0f, 1.0},
                                           ArrivalCase{"OutOnTimeShort", true, 0.5f, 1.0},
                                           // 1.5 times the speed, slowing to 0.05 times it
                                           ArrivalCase{"InSlowsDown", false, 1.0f, 2.9},
                                           ArrivalCase{"InSlowsDownLong", false, 2.0f, 2.9}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TweenTest, FirstStepsOfEachProfileMoveAlongTheLine) {
    tween->Launch({0, 0, 0}, {100, 0, 0}, 1.0f, true);
    // Half of the one-second delay at a constant 100 units per second gives x = 50. The 2 units of
    // tolerance equal 0.02 seconds of travel.
    runtime.RunFor(0.5);
    EXPECT_NEAR(go->transform()->localPosition().x, 50.0f, 2.0f);
    EXPECT_EQ(go->transform()->localPosition().y, 0.0f);

    // Without tweenOut it starts faster: at 1.5 times the speed.
    tween->Launch({0, 0, 0}, {100, 0, 0}, 1.0f);
    EXPECT_FALSE(tween->tweenOut);
    runtime.Step(0.02);
    const float firstStep = go->transform()->localPosition().x;
    // The speed is 100 units per second, so 1.5 * 100 * 0.02 gives 3 units for this first step.
    EXPECT_NEAR(firstStep, 3.0f, 0.5f);
}

TEST_F(TweenTest, NoDistanceFinishesAtOnceOnTheEnd) {
    // The object starts away from both points, so reaching (5, 5, 0) can only come from Launch.
    go->transform()->SetLocalPosition({9, 9, 9});
    tween->Launch({5, 5, 0}, {5, 5, 0}, 1.0f);
    EXPECT_TRUE(tween->Finished());
    EXPECT_FALSE(tween->active);
    EXPECT_EQ(go->transform()->localPosition(), glm::vec3(5, 5, 0));

    // Destroy only disables: a running tween stops where it is.
    tween->Launch({0, 0, 0}, {100, 0, 0}, 1.0f, true);
    runtime.RunFor(0.2);
    tween->Destroy();
    const glm::vec3 held = go->transform()->localPosition();
    runtime.RunFor(1.0);
    EXPECT_EQ(go->transform()->localPosition(), held);
    EXPECT_TRUE(tween->IsAlive());
}

TEST_F(TweenTest, AlphaTweenFadesEveryRendererBelowKeepingTheColour) {
    GameObject* model = GameObject::Create("Model");
    auto* body = model->AddComponent<engine::MeshRenderer>();
    body->SetMaterial(std::make_shared<engine::Material>("Body"));
    body->material()->SetColor(AlphaTween::COLOR_PROPERTY, {0.2f, 0.4f, 0.6f, 1.0f});
    GameObject* part = GameObject::Create("Part", model->transform());
    part->SetActive(false);  // inactive parts fade too
    auto* partRenderer = part->AddComponent<engine::MeshRenderer>();
    partRenderer->SetMaterial(std::make_shared<engine::Material>("Part"));
    auto* fade = model->AddComponent<AlphaTween>();

    fade->Launch(1.0f, 0.0f, 0.5f, true);
    // One material comes from the model and one from its inactive child.
    EXPECT_EQ(fade->materials.size(), 2u);
    runtime.RunFor(0.25);
    const glm::vec4 half = body->material()->GetColor(AlphaTween::COLOR_PROPERTY);
    // Half of the 0.5 seconds has passed, so alpha has gone half the way from 1 to 0.
    EXPECT_NEAR(half.a, 0.5f, 0.05f);
    // Red, green and blue are compared exactly: the fade may write alpha only.
    EXPECT_EQ(glm::vec3(half), glm::vec3(0.2f, 0.4f, 0.6f));
    EXPECT_TRUE(runtime.RunUntil([&] { return fade->Finished(); }, 1.0));
    EXPECT_EQ(body->material()->GetColor(AlphaTween::COLOR_PROPERTY).a, 0.0f);
    EXPECT_EQ(partRenderer->material()->GetColor(AlphaTween::COLOR_PROPERTY).a, 0.0f);

    // Not a number: finished at once on the end value.
    fade->Launch(std::nanf(""), 0.7f, 1.0f);
    // A difference taken from a NaN is NaN again and compares false with any limit, so arrival
    // could not be found by comparing. Launch has to settle this case itself, before a frame runs.
    EXPECT_TRUE(fade->Finished());
    EXPECT_FLOAT_EQ(body->material()->GetColor(AlphaTween::COLOR_PROPERTY).a, 0.7f);
}

// A host for the waiting task.
class Waiter : public engine::Component {
public:
    engine::Task WaitFor(GameObject* holder, float duration) {
        // The task is suspended here until the wait ends, so done turns true only after that. The
        // holder is kept as a plain pointer and must outlive the wait.
        co_await WaitForWidgetTween<engine::ui::TweenAlpha>(holder, duration);
        done = true;
    }
    bool done = false;
};

TEST_F(TweenTest, WaitForWidgetTweenEndsWithTheTween) {
    GameObject* widget = GameObject::Create("Widget");
    widget->AddComponent<engine::ui::UISprite>();
    auto* waiter = GameObject::Create("Waiter")->AddComponent<Waiter>();

    // No tween yet: one is added with the duration.
    waiter->StartTask(waiter->WaitFor(widget, 0.5f));
    // No frame has run since StartTask, so the task runs up to its first suspension within that
    // call and the tween is already there.
    auto* alpha = widget->GetComponent<engine::ui::TweenAlpha>();
    ASSERT_NE(alpha, nullptr);
    EXPECT_FLOAT_EQ(alpha->duration, 0.5f);
    runtime.RunFor(0.4);
    EXPECT_FALSE(waiter->done);
    // This makes 0.6 seconds in all, past the duration of 0.5, while the check at 0.4 fell before
    // it.
    runtime.RunFor(0.2);
    EXPECT_TRUE(waiter->done);

    // The finished tween is played again from its beginning, over the new time.
    waiter->done = false;
    waiter->StartTask(waiter->WaitFor(widget, 1.0f));
    // The second wait reuses the tween on the widget, which is why the alpha pointer taken earlier
    // can still be read below.
    EXPECT_EQ(widget->GetComponents<engine::ui::TweenAlpha>().size(), 1u);
    EXPECT_FLOAT_EQ(alpha->duration, 1.0f);
    runtime.RunFor(0.9);
    EXPECT_FALSE(waiter->done);
    runtime.RunFor(0.2);
    EXPECT_TRUE(waiter->done);
}

}  // namespace
