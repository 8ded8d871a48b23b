// An idle menu frame allocates nothing: the menu's window stack with Home
// shown and a popup open over it, once the first frames have grown what they
// grow. A program of its own, since it replaces the allocation functions.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <new>
#include <ostream>
#include <string>

#include "engine/core/clock.h"
#include "engine/core/runtime.h"
#include "engine/device/device.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_tools.h"
#include "game/foundation/error_info.h"
#include "game/ui/bound_attacher.h"
#include "game/ui/game_error_popup.h"
#include "game/ui/popup_manager.h"
#include "game/ui/timer_clock_view.h"
#include "game/ui/ui_hover.h"
#include "game/ui/waiting_popup.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/small_menu.h"

namespace {

using GameUI::WindowType;

TEST(AllocationCounter, CountsEachCallOfTheAllocationFunctions) {
    void* volatile kept = nullptr;
    const int64_t before = test::AllocationCount();
    kept = ::operator new(24);
    ::operator delete(kept);
    kept = ::operator new[](8, std::align_val_t{64});
    ::operator delete[](kept, std::align_val_t{64});
    EXPECT_EQ(test::AllocationCount() - before, 2);
}

// One popup kind open over the menu while it idles.
struct IdleCase {
    const char* name;
    std::function<GameUI::PopupInfo*()> show;
    friend void PrintTo(const IdleCase& c, std::ostream* os) { *os << c.name; }
};

class IdleMenuFrameTest : public ::testing::TestWithParam<IdleCase> {
protected:
    // Frames of 1/60 s; returns the allocations they made.
    int64_t AllocationsOver(int frames) {
        const int64_t before = test::AllocationCount();
        for (int i = 0; i < frames; ++i)
            runtime.Step(1.0 / 60.0);
        return test::AllocationCount() - before;
    }

    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    test::SmallMenu menu{runtime};
};

TEST_P(IdleMenuFrameTest, AllocatesNothingOnceWarm) {
    menu.Build({WindowType::Home, WindowType::Shop});
    menu.RunFade();
    GameUI::PopupInfo* popup = GetParam().show();
    ASSERT_NE(popup, nullptr);
    runtime.RunFrames(30);  // the popup's tweens end, lists reach their size
    ASSERT_TRUE(popup->gameObject()->activeInHierarchy());

    EXPECT_EQ(AllocationsOver(300), 0);
}

// The menu's self-updating widgets: a turning clock, a bound attacher that
// follows every frame and a hover controller listening for taps.
TEST_F(IdleMenuFrameTest, WidgetsThatUpdateEveryFrameAllocateNothingOnceWarm) {
    menu.Build({WindowType::Home, WindowType::Shop});
    menu.RunFade();
    engine::GameObject* home = menu.Window(WindowType::Home)->gameObject();
    auto* clockView = engine::ui::UITools::AddChild(home, "Clock")
                          ->AddComponent<GameUI::Additional::TimerClockView>();
    clockView->_arrowTr =
        engine::ui::UITools::AddChild(clockView->gameObject(), "Hand")->transform();
    engine::GameObject* attached = engine::ui::UITools::AddChild(home, "Attached");
    engine::ui::UITools::AddWidget<engine::ui::UISprite>(attached, "Content");
    auto* attacher = attached->AddComponent<GameUI::Helper::BoundAttacher>();
    attacher->_forSnapTransform = home->transform();
    attacher->_updateType = GameUI::Helper::CalculateType::Update;
    engine::ui::UITools::AddChild(home, "Owner")->AddComponent<GameUI::UIHoverController>();
    runtime.RunFrames(30);

    EXPECT_EQ(AllocationsOver(300), 0);
}

GameUI::PopupInfo* Show(PopupType type) {
    return GameUI::PopupManager::Instance()->ShowPopup(type);
}

INSTANTIATE_TEST_SUITE_P(
    Popups, IdleMenuFrameTest,
    ::testing::Values(IdleCase{"Prompt", [] { return Show(PopupType::PromptPopup); }},
                      IdleCase{"Information", [] { return Show(PopupType::InformationPopup); }},
                      IdleCase{"GameError",
                               [] {
                                   return GameUI::PopupManager::Instance()->ShowErrorPopup(
                                       ErrorInfo::CODE::SERVER_MAINTENANCE);
                               }},
                      IdleCase{"NoConnection",  // asks for the reachability every frame
                               [] {
                                   engine::Device::SetInternetReachability(
                                       engine::NetworkReachability::NotReachable);
                                   return Show(PopupType::NoConnectionPopup);
                               }},
                      IdleCase{"Waiting",  // a spinner, and its condition asked every frame
                               [] {
                                   return GameUI::WaitingPopup::ShowPopupWhile([] { return true; });
                               }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
