// An idle frame with the settings window open allocates nothing, whichever
// tab is shown. A program of its own, since it replaces the allocation
// functions.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/core/clock.h"
#include "engine/core/runtime.h"
#include "tests/game/menu/settings_fixture.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/fresh_engine.h"

namespace {

class IdleSettingsFrameTest : public ::testing::TestWithParam<const char*> {
protected:
    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    test::SettingsFixture settings{runtime};
};

TEST_P(IdleSettingsFrameTest, AllocatesNothingOnceWarm) {
    settings.Open("Battle");  // every tab exists outside the menu
    settings.ShowTab(GetParam());
    runtime.RunFrames(30);
    const int64_t before = test::AllocationCount();
    for (int i = 0; i < 300; ++i)
        runtime.Step(1.0 / 60.0);
    EXPECT_EQ(test::AllocationCount() - before, 0);
}

INSTANTIATE_TEST_SUITE_P(Tabs, IdleSettingsFrameTest,
                         ::testing::Values("TabGame", "TabMedia", "TabLanguage", "TabRegion",
                                           "TabOther", "TabDebug", "TabBattle"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
