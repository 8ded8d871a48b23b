/*
 * Runs method sequences through a manually stepped runtime and checks when each element is polled,
 * when the step and end callbacks fire, and what stops a run. Conditions, tasks and callbacks
 * append to one trace string, so a single comparison checks both their number and their order: "|"
 * marks a finished element and "$" the end of the sequence. PlaySequence runs up to the first wait
 * before it returns, and later progress needs runtime frames. The remaining tests stop, restart,
 * deactivate or destroy a run midway and confirm that no end callback follows.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "game/foundation/method_sequence.h"
#include "tests/support/fresh_engine.h"

namespace {

struct Host : engine::Component {};

// Waits `frames` frames, noting its start and end in the trace.
engine::Task Step(std::string* trace, std::string name, int frames) {
    *trace += name + "<";
    // The name was taken by value, so it lives in the coroutine frame across these suspensions.
    // The trace is only a pointer and must outlive the task.
    for (int i = 0; i < frames; ++i)
        co_await engine::NextFrame();
    *trace += name + ">";
}

class MethodSequenceTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so the engine, clock and runtime exist before the
    // host object is created below. Moving the host above them would break that.
    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};

    Host* host = engine::GameObject::Create("Host")->AddComponent<Host>();
    std::string trace;
    int steps = 0;
    int ends = 0;

    BaseMethodSequence::Callback OnStep() {
        return [this] {
            ++steps;
            trace += "|";
        };
    }
    BaseMethodSequence::Callback OnEnd() {
        return [this] {
            ++ends;
            trace += "$";
        };
    }
    // A condition that holds for `frames` calls, noting each call.
    MethodLoopsSequence::Condition HoldsFor(std::string name, int frames) {
        // The count sits behind a shared pointer so that copies of the condition draw from the
        // same number. It is never refilled: with 2 the calls give true, true, false, and stay
        // false on a later play.
        auto left = std::make_shared<int>(frames);
        return [this, name, left] {
            trace += name;
            return (*left)-- > 0;
        };
    }
};

TEST_F(MethodSequenceTest, LoopsPollOncePerFrameAndMoveOnWithinTheFrame) {
    MethodLoopsSequence sequence(host, OnStep(), OnEnd(), {HoldsFor("a", 2), HoldsFor("b", 0)});
    runtime.Step();
    // The first poll happens inside PlaySequence, which is why the trace already holds one "a"
    // before a frame has run.
    sequence.PlaySequence();
    EXPECT_EQ(trace, "a");
    runtime.Step();
    EXPECT_EQ(trace, "aa");
    runtime.Step();  // a's first false: step, then b in the same frame, false at once
    EXPECT_EQ(trace, "aaa|b|$");
    EXPECT_FALSE(sequence.IsPlaying());
}

TEST_F(MethodSequenceTest, ASequenceWithNothingToWaitForEndsAtOnceAndCanPlayAgain) {
    MethodLoopsSequence allFalse(host, OnStep(), OnEnd(), {HoldsFor("a", 0), HoldsFor("b", 0)});
    allFalse.PlaySequence();
    EXPECT_EQ(trace, "a|b|$");
    EXPECT_FALSE(allFalse.IsPlaying());
    // Both counts are already below zero here, so the conditions are false again and the second
    // play also finishes inside the call.
    allFalse.PlaySequence();
    EXPECT_EQ(trace, "a|b|$a|b|$");

    MethodYieldsSequence empty(host, OnStep(), OnEnd(), {});
    empty.PlaySequence();
    // The two plays above gave two steps each and one end each. The empty sequence adds an end but
    // no step, hence 4 and 3.
    EXPECT_EQ(steps, 4);
    EXPECT_EQ(ends, 3);
    EXPECT_FALSE(empty.IsPlaying());
}

TEST_F(MethodSequenceTest, TasksRunOneAfterAnotherAndAgainOnEveryPlay) {
    // The elements are functions that make a task, not tasks themselves, because a finished
    // coroutine cannot run again. Each play calls them for new ones.
    MethodEnumeratorsSequence sequence(
        host, OnStep(), OnEnd(),
        {[this] { return Step(&trace, "x", 2); }, [this] { return Step(&trace, "y", 1); }});
    sequence.PlaySequence();
    ASSERT_TRUE(runtime.RunUntil([&] { return !sequence.IsPlaying(); }, 1.0));
    EXPECT_EQ(trace, "x<x>|y<y>|$");
    sequence.PlaySequence();
    ASSERT_TRUE(runtime.RunUntil([&] { return !sequence.IsPlaying(); }, 1.0));
    EXPECT_EQ(trace, "x<x>|y<y>|$x<x>|y<y>|$");
}

TEST_F(MethodSequenceTest, ASequenceStoppedHalfWayGoesNoFurther) {
    bool firstDone = false, secondDone = false, thirdDone = false;
    MethodYieldsSequence sequence(
        host, OnStep(), OnEnd(),
        {[&] { return !firstDone; }, [&] { return !secondDone; }, [&] { return !thirdDone; }});
    sequence.PlaySequence();
    runtime.RunFrames(2);
    EXPECT_EQ(steps, 0);
    firstDone = true;
    // This frame sees the first condition turn false, counts one step and goes on to wait for the
    // second, so the stop below lands between two elements.
    runtime.Step();
    EXPECT_EQ(steps, 1);
    sequence.StopSequence();
    EXPECT_FALSE(sequence.IsPlaying());
    secondDone = thirdDone = true;
    runtime.RunFrames(5);
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(ends, 0);
}

TEST_F(MethodSequenceTest, PlayingAgainRestartsOnlyWhenForced) {
    MethodLoopsSequence sequence(host, OnStep(), OnEnd(), {HoldsFor("a", 1000), HoldsFor("b", 0)});
    sequence.PlaySequence();
    runtime.RunFrames(2);
    // Without force, a play during a run does nothing: no extra poll reaches the trace. The forced
    // play polls at once and adds the fourth "a".
    sequence.PlaySequence(false);
    EXPECT_EQ(trace, "aaa");
    sequence.PlaySequence(true);  // the abandoned run ends without its callback
    EXPECT_EQ(trace, "aaaa");
    EXPECT_EQ(ends, 0);
    EXPECT_TRUE(sequence.IsPlaying());
}

TEST_F(MethodSequenceTest, TheEndCallbackMayStartAFreshPlay) {
    int plays = 0;
    std::unique_ptr<MethodEnumeratorsSequence> sequence;
    sequence = std::make_unique<MethodEnumeratorsSequence>(
        host, nullptr,
        [&] {
            // The sequence must already count as idle when its end callback runs, or the unforced
            // play below would be ignored. Plays 1 and 2 start another run and play 3 does not,
            // which gives three "s<s>" pairs.
            EXPECT_FALSE(sequence->IsPlaying());
            if (++plays < 3)
                sequence->PlaySequence();
        },
        std::vector<MethodEnumeratorsSequence::Step>{[this] { return Step(&trace, "s", 1); }});
    sequence->PlaySequence();
    runtime.RunFrames(10);
    EXPECT_EQ(plays, 3);
    EXPECT_EQ(trace, "s<s>s<s>s<s>");
    EXPECT_FALSE(sequence->IsPlaying());
}

// Deactivating the host stops the task; the sequence is idle then and plays
// afresh once the host is back.
TEST_F(MethodSequenceTest, ASequenceWhoseHostWasDeactivatedPlaysAgainFromTheStart) {
    MethodLoopsSequence sequence(host, OnStep(), OnEnd(), {HoldsFor("a", 3), HoldsFor("b", 0)});
    sequence.PlaySequence();
    runtime.Step();
    EXPECT_EQ(trace, "aa");
    host->gameObject()->SetActive(false);
    EXPECT_FALSE(sequence.IsPlaying());
    runtime.RunFrames(3);
    EXPECT_EQ(trace, "aa");

    host->gameObject()->SetActive(true);
    trace.clear();
    sequence.PlaySequence();
    EXPECT_TRUE(sequence.IsPlaying());
    // The "a" condition had 3 true answers and used 2 before the deactivation. One is left, so
    // this play polls it true, then false, and moves on to "b".
    ASSERT_TRUE(runtime.RunUntil([&] { return !sequence.IsPlaying(); }, 1.0));
    // From the first condition again, which holds once more.
    EXPECT_EQ(trace, "aa|b|$");
    EXPECT_EQ(ends, 1);
}

TEST_F(MethodSequenceTest, DestroyingAPlayingSequenceStopsItsTask) {
    auto sequence = std::make_unique<MethodLoopsSequence>(
        host, OnStep(), OnEnd(), std::vector<MethodLoopsSequence::Condition>{HoldsFor("a", 100)});
    sequence->PlaySequence();
    // Destroying the sequence must end its task too, since a task left running would go on polling
    // through an owner that no longer exists.
    sequence.reset();
    runtime.RunFrames(3);
    EXPECT_EQ(trace, "a");
    EXPECT_EQ(engine::Tasks::RunningCount(), 0u);
}

}  // namespace
