/*
 * Checks a callable holder that can chain several handlers and can drop them after one run.
 * Execute calls the handlers in the order they were added, and calling it while empty logs an
 * error instead of failing.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/log.h"
#include "game/foundation/optional_action.h"
#include "tests/support/fresh_engine.h"

namespace {

class OptionalActionTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::LogCapture log;
};

TEST_F(OptionalActionTest, OneShotRunsOnceThenLogsTheMissingHandler) {
    int runs = 0;
    // The second argument makes the action one-shot: the first Execute empties it, so the next one
    // only logs.
    OptionalAction action([&] { ++runs; }, true);
    action.Execute();
    EXPECT_FALSE(action.CanExecute());
    action.Execute();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 1u);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "cant execute this handler"));
}

TEST_F(OptionalActionTest, ChainsRunInOrderAndStayUnlessOneShot) {
    std::string trace;
    OptionalAction action([&] { trace += "a"; });
    // Adding with + changes the action itself and returns a reference to it, not a new combined
    // action.
    OptionalAction& same = action + [&] { trace += "b"; };
    EXPECT_EQ(&same, &action);
    action.Modify([&] { trace += "c"; });
    action.Execute();
    action.Execute();
    EXPECT_EQ(trace, "abcabc");
    EXPECT_TRUE(action.CanExecute());
}

TEST_F(OptionalActionTest, EmptyHolderCannotExecute) {
    OptionalAction action;
    EXPECT_FALSE(action.CanExecute());
    action += [] {};
    EXPECT_TRUE(action.CanExecute());
}

}  // namespace
