// The registry of state events: sameness by object and method, duplicates
// refused with one error, removal keeping the name, the first registered
// name a state matches, and the arms' change states reporting through the
// behaviour of their controller.

#include "game/soldier/animation/aeb_events_holder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation/animation_assets.h"
#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "tests/support/fresh_engine.h"

namespace {

struct Listener {
    std::string name;
    std::vector<std::string>* heard;
    void OnEvent(StateEventType kind) {
        heard->push_back(name + ":" + std::to_string(static_cast<int>(kind)));
    }
    void OnOther(StateEventType) { heard->push_back(name + ":other"); }
};

class AEBEventsHolderTest : public ::testing::Test {
protected:
    AEBEventsHolder& events() { return AEBEventsHolder::instance(); }
    AEBSimpleEventDelegate On(Listener& l) {
        return AEBSimpleEventDelegate::Bind(&l, &Listener::OnEvent);
    }
    void Call(std::string_view name, StateEventType kind) {
        for (const auto& h : *events().GetAnimationAccordingEvents(name))
            h(kind);
    }

    test::FreshEngine fresh;
    std::vector<std::string> heard;
    Listener a{"a", &heard};
    Listener b{"b", &heard};
};

TEST_F(AEBEventsHolderTest, OneObjectRegisteringTwiceIsRefusedOnceAndTwoObjectsBothHear) {
    engine::LogCapture log;
    events().AddEvent("WeaponUp", On(a));
    events().AddEvent("WeaponUp", On(a));
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 1u);
    EXPECT_TRUE(log.Contains("this handler already listen WeaponUp animation"));
    // Another object of the same class, and another method of the first.
    events().AddEvent("WeaponUp", On(b));
    events().AddEvent("WeaponUp", AEBSimpleEventDelegate::Bind(&a, &Listener::OnOther));
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 1u);
    ASSERT_EQ(events().GetAnimationAccordingEvents("WeaponUp")->size(), 3u);
    Call("WeaponUp", StateEventType::Start);
    EXPECT_EQ(heard, (std::vector<std::string>{"a:0", "b:0", "a:other"}));
    EXPECT_TRUE(events().ContainEvent("WeaponUp", On(b)));
    EXPECT_FALSE(events().ContainEvent("WeaponDown", On(b)));
}

TEST_F(AEBEventsHolderTest, RemovingKeepsTheNameAndALaterHandlerFillsIt) {
    // Removing what was never registered changes nothing.
    events().RemoveEvent("WeaponDown", On(a));
    EXPECT_FALSE(events().ContainAnimation("WeaponDown"));
    events().AddEvent("WeaponDown", On(a));
    events().RemoveEvent("WeaponDown", On(b));
    EXPECT_TRUE(events().ContainEvent("WeaponDown", On(a)));
    events().RemoveEvent("WeaponDown", On(a));
    EXPECT_TRUE(events().ContainAnimation("WeaponDown"));
    EXPECT_TRUE(events().GetAnimationAccordingEvents("WeaponDown")->empty());
    EXPECT_EQ(events().animationEventsCount(), 1u);
    events().AddEvent("WeaponDown", On(b));
    Call("WeaponDown", StateEventType::End);
    EXPECT_EQ(heard, (std::vector<std::string>{"b:2"}));
    EXPECT_EQ(events().GetHashesInfo(),
              std::to_string(engine::Animator::StringToHash("WeaponDown")) + "\n");
    events().Clean();
    EXPECT_EQ(events().animationEventsCount(), 0u);
}

TEST_F(AEBEventsHolderTest, TheArmsChangeStatesReportToTheFirstNameTheyMatch) {
    AnimatorEventBehavior::Register();
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    // Both names match the state "WeaponDown"; only the first registered is
    // called.
    events().AddEvent("Base Layer.WeaponDown", On(a));
    events().AddEvent("WeaponDown", On(b));
    events().AddEvent("WeaponUp", On(b));
    engine::GameObject* arms =
        engine::AnimationAssets::BuildModel("Animation/Models/FirstPersonArms");
    ASSERT_NE(arms, nullptr);
    runtime.Step(1.0 / 60);
    arms->GetComponent<engine::Animator>()->SetTrigger("Change");
    ASSERT_TRUE(
        runtime.RunUntil([&] { return !heard.empty() && heard.back() == "b:2"; }, 5, 1.0 / 60));
    // Down starts, updates and ends (on a's name), then up does on b's.
    ASSERT_GE(heard.size(), 4u);
    EXPECT_EQ(heard.front(), "a:0");
    const auto downEnd = std::find(heard.begin(), heard.end(), "a:2");
    ASSERT_NE(downEnd, heard.end());
    EXPECT_EQ(*std::next(downEnd), "b:0");
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "b:0"), 1);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "a:0"), 1);
}

}  // namespace
