/*
 * Sets the static screen state and reads it back, for an accepted resolution and a refused one.
 */
#include "engine/render/screen.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::Screen;

class ScreenTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::LogCapture log;
};

TEST_F(ScreenTest, SetResolutionChangesSizeModeAndSafeArea) {
    Screen::SetSafeArea({0, 40, 1920, 1000});
    const engine::Resolution native = Screen::currentResolution();
    // Eight tenths of the native 1920 by 1080 give the 1536 by 864 expected below.
    Screen::SetResolution(native.width * 8 / 10, native.height * 8 / 10, true);
    EXPECT_EQ(Screen::width(), 1536);
    EXPECT_EQ(Screen::height(), 864);
    EXPECT_EQ(Screen::currentResolution(), (engine::Resolution{1536, 864, native.refreshRate}));
    EXPECT_TRUE(Screen::fullScreen());
    // The old safe area would not fit the new size, so it becomes the whole screen.
    EXPECT_EQ(Screen::safeArea(), (engine::ScreenRect{0, 0, 1536, 864}));

    // One zero side is enough to refuse the call, and the old size stays.
    Screen::SetResolution(0, 100, false);
    EXPECT_EQ(Screen::width(), 1536);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "refused"));
}

}  // namespace
