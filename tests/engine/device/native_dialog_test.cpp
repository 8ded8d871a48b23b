/*
 * Opens two native dialogs, presses buttons from code and checks that a dialog closes on its first
 * valid press, reports that button's index once and leaves the other dialog open.
 */
#include "engine/device/native_dialog.h"

#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "tests/support/fresh_engine.h"

namespace {

class NativeDialogTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::LogCapture log;
};

TEST_F(NativeDialogTest, ADialogWaitsForOneOfItsButtonsAndAnswersOnce) {
    auto info = engine::NativeDialogs::Show("Title", "Message", {"OK"});
    auto choice = engine::NativeDialogs::Show("Title", "Again?", {"Yes", "No"});
    EXPECT_EQ(engine::NativeDialogs::Open().size(), 2u);
    std::vector<int32_t> answers;
    choice->completed += [&](int32_t button) { answers.push_back(button); };

    EXPECT_FALSE(engine::NativeDialogs::Press(choice, 2)) << "no third button";
    // Buttons count from 0, so 1 is "No". The refused press of 2 just before must have left the
    // dialog open for this one to succeed.
    EXPECT_TRUE(engine::NativeDialogs::Press(choice, 1));
    EXPECT_FALSE(engine::NativeDialogs::Press(choice, 0)) << "already closed";
    EXPECT_EQ(answers, std::vector<int32_t>{1});
    EXPECT_FALSE(choice->isOpen());
    ASSERT_EQ(engine::NativeDialogs::Open().size(), 1u);
    EXPECT_EQ(engine::NativeDialogs::Open()[0], info);
}

}  // namespace
