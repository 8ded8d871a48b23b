/*
 * Checks the two registries that run stored callbacks: resets, kept under string keys and run
 * newest first, and frame hooks, kept by phase and run in the order they were added. ResetAll also
 * empties the frame hooks, which ties the two together.
 */
#include "engine/core/statics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/frame_hooks.h"

namespace {

TEST(Statics, ResetsRunNewestFirstAndReRegistrationReplacesInPlace) {
    std::vector<std::string> order;
    engine::Statics::Register("test.a", [&] { order.push_back("a"); });
    engine::Statics::Register("test.b", [&] { order.push_back("b"); });
    // Takes over the place of the first "test.a", which is older than "test.b", so it still runs
    // last.
    engine::Statics::Register("test.a", [&] { order.push_back("a2"); });
    engine::Statics::ResetAll();
    // Only the relative order of ours matters; the engine registers its own too.
    std::erase_if(order, [](const std::string& s) { return s != "a" && s != "b" && s != "a2"; });
    // A replaced reset keeps its place.
    EXPECT_EQ(order, (std::vector<std::string>{"b", "a2"}));
    // The callbacks hold a reference to a local vector and must be gone before the test returns.
    engine::Statics::Unregister("test.a");
    engine::Statics::Unregister("test.b");
    order.clear();
    engine::Statics::ResetAll();
    EXPECT_TRUE(order.empty());
}

TEST(FrameHooks, RunByPhaseInOrderAndRemovableFromInside) {
    std::vector<int> calls;
    engine::FrameHookId second = 0;
    engine::FrameHooks::Add(engine::FramePhase::PollIO, [&] { calls.push_back(1); });
    // The hook reads its own id through a reference, because the id is assigned only after Add
    // returns.
    second = engine::FrameHooks::Add(engine::FramePhase::PollIO, [&] {
        calls.push_back(2);
        engine::FrameHooks::Remove(second);  // itself
        // Added during a run, so it waits for the next one: the first run gives 1, 2 and the
        // second 1, 3.
        engine::FrameHooks::Add(engine::FramePhase::PollIO, [&] { calls.push_back(3); });
    });
    // Belongs to a phase that is not run here, so 9 must not show up.
    engine::FrameHooks::Add(engine::FramePhase::InputSample, [&] { calls.push_back(9); });
    engine::FrameHooks::Run(engine::FramePhase::PollIO);
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    calls.clear();
    engine::FrameHooks::Run(engine::FramePhase::PollIO);
    EXPECT_EQ(calls, (std::vector<int>{1, 3}));
    EXPECT_EQ(engine::FrameHooks::Count(engine::FramePhase::PollIO), 2u);
    engine::Statics::ResetAll();
    EXPECT_EQ(engine::FrameHooks::Count(engine::FramePhase::PollIO), 0u);
}

}  // namespace
