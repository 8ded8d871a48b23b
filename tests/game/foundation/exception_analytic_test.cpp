/*
 * Checks a reporter that queues exception reports and hands over at most one per frame, in the
 * order they were added. Reports may come from other threads while frames run on the test's
 * thread. What was handed over is read back from the captured log, so each test adds reports, runs
 * frames and compares the messages.
 */
#include <gtest/gtest.h>

#include <latch>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scenes.h"
#include "game/foundation/exception_analytic.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/problem_reports.h"

namespace {

class ExceptionAnalyticTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::LogCapture log;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};

    // Messages of the reports handed over so far, in order.
    std::vector<std::string> HandedOver() const { return test::HandedOverReports(log); }
};

TEST_F(ExceptionAnalyticTest, ReportsOfOneFrameLeaveOnePerFrameInOrder) {
    ExceptionAnalytic* reporter = ExceptionAnalytic::Instance();
    reporter->AddException("[A.First()] one");
    // For an exception pointer the report text is the exception's own message.
    reporter->AddException(std::make_exception_ptr(std::logic_error("[A.Second()] two")));
    reporter->AddException("[A.Third()] {0} of {1}", 3, "three");

    std::vector<size_t> perFrame;
    for (int frame = 0; frame < 5; ++frame) {
        runtime.Step();
        perFrame.push_back(HandedOver().size());
    }
    // Three reports take three frames, so the count goes 1, 2, 3. The two further frames must
    // leave it at 3, which shows that nothing is repeated.
    EXPECT_EQ(perFrame, (std::vector<size_t>{1, 2, 3, 3, 3}));
    EXPECT_EQ(HandedOver(), (std::vector<std::string>{"[A.First()] one", "[A.Second()] two",
                                                      "[A.Third()] 3 of three"}));
    EXPECT_EQ(reporter->PendingCount(), 0u);
}

// The first report leaves the queue in the first frame and the other frames find it empty. A later
// report has to start the handover again.
TEST_F(ExceptionAnalyticTest, AReportAfterTheQueueRanDryIsStillHandedOver) {
    ExceptionAnalytic* reporter = ExceptionAnalytic::Instance();
    reporter->AddException("first");
    runtime.RunFrames(4);  // hands it over, then clears the flag
    reporter->AddException("second");
    runtime.Step();
    EXPECT_EQ(HandedOver(), (std::vector<std::string>{"first", "second"}));
}

TEST_F(ExceptionAnalyticTest, AFormatThatCannotBeFilledIsReportedAsItStands) {
    // The second placeholder has no closing brace. The raw text is reported unchanged, without the
    // 7, so the report is not lost to a formatting error.
    ExceptionAnalytic::Instance()->AddException("[A.B()] {0} and {1", 7);
    runtime.RunFrames(2);
    EXPECT_EQ(HandedOver(), (std::vector<std::string>{"[A.B()] {0} and {1"}));
}

TEST_F(ExceptionAnalyticTest, ReportsFromAnotherThreadDuringFramesAreNeitherLostNorRepeated) {
    ExceptionAnalytic* reporter = ExceptionAnalytic::Instance();
    constexpr int kReports = 200;
    std::thread producer([reporter] {
        for (int i = 0; i < kReports; ++i)
            reporter->AddException("report {0}", i);
    });
    // Frames run while the producer adds; each frame hands over at most one.
    runtime.RunFrames(50);
    // After the join no more reports can arrive, so the wait below only has to drain what is still
    // queued, one report per frame.
    producer.join();
    ASSERT_TRUE(runtime.RunUntil([&] { return HandedOver().size() == kReports; }, 10.0));
    // Extra frames give a repeated report the chance to show up before the exact count is checked.
    runtime.RunFrames(3);
    const auto reports = HandedOver();
    ASSERT_EQ(reports.size(), static_cast<size_t>(kReports));
    // A single producer adds the reports, so their order has to match its loop.
    for (int i = 0; i < kReports; ++i)
        EXPECT_EQ(reports[i], "report " + std::to_string(i));
}

TEST_F(ExceptionAnalyticTest, SimultaneousFirstUsesCreateOneReporter) {
    // Holds each thread until the other has arrived, so both first uses come as close together as
    // possible. Each thread writes its own element of `seen`, which is read only after the joins.
    std::latch start(2);
    ExceptionAnalytic* seen[2] = {nullptr, nullptr};
    auto use = [&](int i) {
        start.arrive_and_wait();
        seen[i] = ExceptionAnalytic::Instance();
    };
    std::thread a(use, 0);
    std::thread b(use, 1);
    a.join();
    b.join();
    EXPECT_NE(seen[0], nullptr);
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(engine::FindObjectsOfType<ExceptionAnalytic>().size(), 1u);
}

TEST_F(ExceptionAnalyticTest, SurvivesSceneLoadsWithItsPendingReports) {
    engine::Scenes::Register("Next", [] { engine::GameObject::Create("SceneObject"); });
    ExceptionAnalytic* reporter = ExceptionAnalytic::Instance();
    reporter->AddException("before");
    reporter->AddException("after");
    // Both reports are still queued when the load is requested. Only one can leave per frame, so
    // the second has to outlast the scene change.
    engine::Scenes::Load("Next");
    runtime.RunFrames(4);
    EXPECT_EQ(ExceptionAnalytic::Instance(), reporter);
    EXPECT_EQ(engine::GameObject::Find("ExceptionAnalytic"), reporter->gameObject());
    EXPECT_EQ(HandedOver(), (std::vector<std::string>{"before", "after"}));
}

TEST_F(ExceptionAnalyticTest, ADestroyedReporterIsMadeAgainOnNextUse) {
    ExceptionAnalytic* first = ExceptionAnalytic::Instance();
    engine::DestroyImmediate(first->gameObject());
    ExceptionAnalytic* second = ExceptionAnalytic::Instance();
    ASSERT_NE(second, nullptr);
    // The new reporter is checked for being alive, not for a different address, since freed memory
    // may be used again.
    EXPECT_TRUE(second->IsAlive());
    second->AddException("still reported");
    runtime.RunFrames(2);
    EXPECT_EQ(HandedOver(), (std::vector<std::string>{"still reported"}));
}

}  // namespace
