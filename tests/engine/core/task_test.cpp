/*
 * These tests drive coroutine tasks by hand: a test starts a task on a host component, steps the
 * runtime frame by frame, and compares what ran and in which frame with what it expects. StartTask
 * runs the body at once up to its first wait, and later frames resume it from there. The tests
 * cover how long each kind of wait lasts, stopping and restarting, nesting, exceptions, and what
 * happens when the host is deactivated or destroyed. Several coroutines are lambdas that reach
 * their captures through the closure object, so that object has to outlive the task's last step.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/task.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::GameObject;
using engine::Task;

struct Host : engine::Component {};

// Parameters live in the coroutine frame; a lambda's captures would not.
Task CountFrames(int& n) {
    // The first increment happens inside StartTask, before any frame, so after k frames the count
    // is k + 1.
    for (;;) {
        ++n;
        co_await engine::NextFrame();
    }
}

// Members are built in the order they are declared, and the order matters: the runtime takes a
// pointer to the clock, so the clock comes first and is destroyed after it. The host is created
// last, once the engine state and the runtime exist.
class TaskTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::LogCapture log;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};

    Host* host = GameObject::Create("host")->AddComponent<Host>();
    std::vector<std::string> steps;
    // Frame in which each step ran.
    std::vector<int64_t> frames;

    // Pushes to both vectors, so entry i of frames belongs to entry i of steps. That pairing holds
    // only while Mark is the sole writer and neither vector is cleared by itself.
    void Mark(std::string s) {
        steps.push_back(std::move(s));
        frames.push_back(engine::Time::frameCount());
    }
};

TEST_F(TaskTest, RunsSynchronouslyToFirstWaitThenNextFrames) {
    // The closure has a name, so it lives to the end of the test. A temporary lambda would be gone
    // after the starting statement, and the resumed body would read a dangling this.
    auto task = [this]() -> Task {
        Mark("a");
        co_await engine::NextFrame();
        Mark("b");
        co_await engine::NextFrame();
        Mark("c");
    };
    runtime.Step();  // frame 1
    host->StartTask(task());
    EXPECT_EQ(steps, (std::vector<std::string>{"a"}));
    runtime.Step();
    runtime.Step();
    // The task ended in frame 3, so this fourth frame has nothing to resume and must add no step.
    runtime.Step();
    EXPECT_EQ(steps, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(frames, (std::vector<int64_t>{1, 2, 3}));
    EXPECT_EQ(engine::Tasks::RunningCount(), 0u);
}

TEST_F(TaskTest, EachWaitResumesOnItsFrame) {
    // A wait started in frame 1's Update phase (here: before frame 2 begins,
    // which the scheduler treats the same way).
    struct Case {
        const char* name;
        std::function<engine::detail::WaitAwaiter()> wait;
        int64_t frame;  // frame of resumption, at 0.1 s per frame
    };
    // Declared outside the loop because the wait factories below hold a reference to it; each case
    // sets it back to false.
    bool flag = false;
    // Each entry is a factory, so the awaiter is made inside the running task and its wait begins
    // at that moment. The real-time case starts at 0.1 s and is due at 0.6 s, which is frame 6.
    const std::vector<Case> cases = {
        {"next frame", [] { return engine::NextFrame(); }, 2},
        {"end of frame", [] { return engine::EndOfFrame(); }, 2},
        {"fixed step", [] { return engine::FixedStep(); }, 2},
        // 2 s from t=0.1: first frame at or after t=2.1 is frame 21.
        {"2 s", [] { return engine::Seconds(2); }, 21},
        {"zero seconds still waits a frame", [] { return engine::Seconds(0); }, 2},
        {"real seconds ignore time scale", [] { return engine::RealSeconds(0.5); }, 6},
        {"until", [&flag] { return engine::Until([&flag] { return flag; }); }, 4},
        {"while", [&flag] { return engine::While([&flag] { return !flag; }); }, 4},
    };
    for (const Case& c : cases) {
        // Each case gets a reset engine and a runtime of its own, so frame numbers start over and
        // the expected frames don't depend on the cases before. The fixture's runtime is not
        // stepped here.
        engine::Statics::ResetAll();
        engine::ManualClock clk;
        engine::Runtime rt(&clk);
        Host* h = GameObject::Create("h")->AddComponent<Host>();
        flag = false;
        int64_t resumed = -1;
        rt.Step(0.1);
        auto body = [&]() -> Task {
            co_await c.wait();
            resumed = engine::Time::frameCount();
        };
        h->StartTask(body());
        // The bound ends the loop when a wait never resumes; resumed then stays -1 and the check
        // below names the case.
        for (int i = 0; i < 30 && resumed < 0; ++i) {
            // Set after frame 3 and before the next step, so frame 4 is the first in which the
            // predicates can see it.
            if (engine::Time::frameCount() == 3)
                flag = true;
            // Stops game time before every step, so the wait can come due only if it counts real
            // time.
            if (c.name == std::string("real seconds ignore time scale"))
                engine::Time::SetTimeScale(0);
            rt.Step(0.1);
        }
        EXPECT_EQ(resumed, c.frame) << c.name;
    }
}

TEST_F(TaskTest, RealSecondsCountUncappedTimeAfterAHitch) {
    // Frames of 1 s, far over the maximum delta: game time advances by the
    // cap per frame, real time by the whole second.
    struct Case {
        const char* name;
        std::function<engine::detail::WaitAwaiter()> wait;
        int frames;  // 1 s frames until the task resumes
    };
    // Three capped frames must add up to less than one game second and four to at least one, which
    // gives the 4 in the last case. The real-time waits count 1 s per frame, so 2.5 s needs three.
    const std::vector<Case> cases = {
        {"1 real second", [] { return engine::RealSeconds(1); }, 1},
        {"2.5 real seconds", [] { return engine::RealSeconds(2.5); }, 3},
        {"game seconds stay capped", [] { return engine::Seconds(1); }, 4},
    };
    for (const Case& c : cases) {
        engine::Statics::ResetAll();
        engine::ManualClock clk;
        engine::Runtime rt(&clk);
        Host* h = GameObject::Create("h")->AddComponent<Host>();
        rt.Step(0.1);
        bool resumed = false;
        auto body = [&]() -> Task {
            co_await c.wait();
            resumed = true;
        };
        h->StartTask(body());
        int frames = 0;
        // The limit of 10 lies above every expected count, so a wait that never ends fails the
        // comparison instead of hanging the test.
        while (!resumed && frames < 10) {
            rt.Step(1.0);
            ++frames;
        }
        EXPECT_EQ(frames, c.frames) << c.name;
    }
}

// A new wait begins in the frame the last one ended, so each gap is at least 1 s and overshoots by
// less than one 0.07 s step. The small tolerance covers rounding in the summed times.
TEST_F(TaskTest, SecondsTickerNeverTicksEarly) {
    std::vector<double> ticks;
    auto ticker = [&]() -> Task {
        for (;;) {
            co_await engine::Seconds(1);
            ticks.push_back(engine::Time::time());
        }
    };
    host->StartTask(ticker());
    // Uneven frames: 0.3 s, then 0.07 s steps.
    runtime.Step(0.3);
    // These steps add 4.2 s. Three gaps take at most about 3 × 1.07 = 3.21 s, so three ticks are
    // certain to fit.
    for (int i = 0; i < 60; ++i)
        runtime.Step(0.07);
    ASSERT_GE(ticks.size(), 3u);
    double last = 0;
    for (double t : ticks) {
        EXPECT_GE(t - last, 1.0 - 1e-9);
        EXPECT_LT(t - last, 1.0 + 0.07 + 1e-9);
        last = t;
    }
}

TEST_F(TaskTest, OperationWait) {
    // Complete is called from inside the operation, so this subclass gives the test a way to
    // finish it at a chosen moment.
    struct Op : engine::AsyncOperation {
        void Finish() { Complete(); }
    };
    auto op = std::make_shared<Op>();
    bool resumed = false;
    auto body = [&]() -> Task {
        co_await op;
        resumed = true;
    };
    host->StartTask(body());
    runtime.RunFrames(3);
    EXPECT_FALSE(resumed);
    op->Finish();
    // Resumption is checked only after a full step, so the test does not depend on whether Finish
    // itself would resume the waiter.
    runtime.Step();
    EXPECT_TRUE(resumed);
}

TEST_F(TaskTest, StoppedTaskRestartsFromItsNextStep) {
    auto body = [this]() -> Task {
        for (int i = 0; i < 5; ++i) {
            Mark(std::to_string(i));
            co_await engine::NextFrame();
        }
    };
    // The test keeps its own Task, so the coroutine and its loop counter survive StopTask and can
    // be started again.
    Task task = body();
    engine::TaskHandle handle = host->StartTask(task);
    runtime.Step();  // "1"
    host->StopTask(handle);
    EXPECT_FALSE(task.IsRunning());
    runtime.RunFrames(3);
    EXPECT_EQ(steps, (std::vector<std::string>{"0", "1"}));
    host->StartTask(task);  // goes on at once from the step after its wait
    EXPECT_EQ(steps, (std::vector<std::string>{"0", "1", "2"}));
    // Two frames bring steps 3 and 4, and a third resumes the loop so that it can end. Only then
    // is the task done; the other frames have nothing to do.
    runtime.RunFrames(5);
    EXPECT_EQ(steps, (std::vector<std::string>{"0", "1", "2", "3", "4"}));
    EXPECT_TRUE(task.Done());
}

// RunToEnd drives the body directly, with no runtime step, so neither the 100 s wait nor the
// condition that is never true holds it up. A body without an end is given up with an error and
// stays not done.
TEST_F(TaskTest, RunToEndIgnoresWaitsAndCutsOffEndlessTasks) {
    auto body = [this]() -> Task {
        Mark("a");
        co_await engine::Seconds(100);
        Mark("b");
        co_await engine::Until([] { return false; });
        Mark("c");
    };
    Task task = body();
    task.RunToEnd();
    EXPECT_EQ(steps, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(task.Done());

    auto endless = []() -> Task {
        for (;;)
            co_await engine::NextFrame();
    };
    Task forever = endless();
    forever.RunToEnd();
    EXPECT_FALSE(forever.Done());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "RunToEnd gave up"));
}

TEST_F(TaskTest, NestedTasksRunToTheirEndFirst) {
    // The name is taken by value, so it lives in the coroutine frame and can still be read after
    // the wait.
    auto inner = [this](std::string name) -> Task {
        Mark(name + "1");
        co_await engine::NextFrame();
        Mark(name + "2");
    };
    auto outer = [&, this]() -> Task {
        Mark("start");
        co_await inner("x");
        Mark("between");
        co_await inner("y");
        Mark("end");
    };
    // The inner task's first step runs within this same call, so x1 is there before any frame.
    host->StartTask(outer());
    EXPECT_EQ(steps, (std::vector<std::string>{"start", "x1"}));
    runtime.RunFrames(3);
    EXPECT_EQ(steps, (std::vector<std::string>{"start", "x1", "x2", "between", "y1", "y2", "end"}));
}

// The exception does not travel through co_await into the parent. It ends the inner task, its text
// is logged, and the parent resumes as after a normal end.
TEST_F(TaskTest, ExceptionEndsTheTaskAndTheParentGoesOn) {
    auto failing = []() -> Task {
        co_await engine::NextFrame();
        throw std::runtime_error("bad step");
    };
    auto outer = [&, this]() -> Task {
        co_await failing();
        Mark("parent goes on");
    };
    host->StartTask(outer());
    runtime.RunFrames(2);
    EXPECT_EQ(steps, (std::vector<std::string>{"parent goes on"}));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "bad step"));
}

TEST_F(TaskTest, DeactivationAndDestroyStopTasksButDisablingDoesNot) {
    GameObject* parent = GameObject::Create("parent");
    Host* a = GameObject::Create("a", parent->transform())->AddComponent<Host>();
    Host* b = GameObject::Create("b")->AddComponent<Host>();
    // Starting brings each counter to 1. Over the three frames na stays at 1, nb gets one more
    // because Destroy takes effect at the end of the frame, and nc gets three more, ending at 4.
    int na = 0, nb = 0, nc = 0;
    a->StartTask(CountFrames(na));
    b->StartTask(CountFrames(nb));
    host->StartTask(CountFrames(nc));

    host->SetEnabled(false);   // keeps running
    parent->SetActive(false);  // stops a's task
    engine::Destroy(b->gameObject());
    runtime.RunFrames(3);
    EXPECT_EQ(na, 1);
    EXPECT_EQ(nb, 2) << "runs until the end of the frame of Destroy";
    EXPECT_EQ(nc, 4);
    EXPECT_EQ(engine::Tasks::RunningCount(), 1u);
}

// A task belongs to the component it was started on, not to the one whose code started it.
TEST_F(TaskTest, TaskHostedOnAnotherObjectEndsWithThatHost) {
    Host* other = GameObject::Create("other")->AddComponent<Host>();
    int n = 0;
    // Start runs in the first step rather than in AddComponent, so the test can still fill in
    // target and counter after adding the component.
    struct Starter : engine::Component {
        engine::Ref<Host> target;
        int* counter = nullptr;
        void Start() override { target->StartTask(CountFrames(*counter)); }
    };
    auto* starter = GameObject::Create("starter")->AddComponent<Starter>();
    starter->target = other;
    starter->counter = &n;
    runtime.Step();
    engine::DestroyImmediate(starter->gameObject());
    runtime.RunFrames(2);
    // One count from starting in the first step, and one from each of the two frames after it.
    EXPECT_EQ(n, 3) << "the starter's destruction does not stop it";
    engine::DestroyImmediate(other->gameObject());
    runtime.RunFrames(2);
    EXPECT_EQ(n, 3);
}

TEST_F(TaskTest, StartOnInactiveObjectIsRefused) {
    host->gameObject()->SetActive(false);
    bool ran = false;
    // Calling body() only creates the task; none of its code runs until it is started, so a
    // refused start leaves ran false. The co_return is what makes this lambda a coroutine, as it
    // has no wait.
    auto body = [&]() -> Task {
        ran = true;
        co_return;
    };
    host->StartTask(body());
    EXPECT_FALSE(ran);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Cannot start a task"));
}

TEST_F(TaskTest, TaskLetGoWhileRunningFinishesItsStepBeforeItsFrameGoes) {
    // The scheduler holds the only reference; the task cuts itself loose in
    // the middle of a step, which must not free the frame it runs in.
    struct Probe {
        std::vector<std::string>* steps;
        ~Probe() { steps->push_back("frame gone"); }
    };
    struct Case {
        const char* name;
        std::function<void(Host*)> letGo;
    };
    const std::vector<Case> cases = {
        {"stops its own tasks", [](Host* h) { h->StopAllTasks(); }},
        {"destroys its host at once", [](Host* h) { engine::DestroyImmediate(h->gameObject()); }},
    };
    for (const Case& c : cases) {
        // Clears only steps, and Probe also writes only there, so frames no longer lines up with
        // steps in this test.
        steps.clear();
        Host* h = GameObject::Create("h")->AddComponent<Host>();
        auto body = [&, this](Host* self) -> Task {
            Probe probe{&steps};
            co_await engine::NextFrame();
            Mark("let go");
            c.letGo(self);
            Mark("after");
            // The task has been let go by now, so this wait is where its step ends. The frame is
            // freed without being resumed, which is why "resumed" must not appear.
            co_await engine::NextFrame();
            Mark("resumed");
        };
        h->StartTask(body(h));
        runtime.RunFrames(3);
        EXPECT_EQ(steps, (std::vector<std::string>{"let go", "after", "frame gone"})) << c.name;
        EXPECT_EQ(engine::Tasks::RunningCount(), 0u) << c.name;
    }
}

TEST_F(TaskTest, WaitBegunInUpdateRunsNextFrameAheadOfOlderWaiters) {
    // Every frame's next-frame waiters resume in the order they began to wait.
    struct StartsInUpdate : engine::Component {
        std::function<void()> once;
        void Update() override {
            // The function is moved out and the member cleared before the call, so later Updates
            // find it empty and b is started only once.
            if (auto f = std::move(once)) {
                once = nullptr;
                f();
            }
        }
    };
    auto loop = [this](std::string name) -> Task {
        for (;;) {
            Mark(name);
            co_await engine::NextFrame();
        }
    };
    host->StartTask(loop("a"));  // before frame 1
    auto* starter = GameObject::Create("starter")->AddComponent<StartsInUpdate>();
    starter->once = [&] { host->StartTask(loop("b")); };
    runtime.RunFrames(3);
    // Frame 1: b begins in Update and waits; a resumes and waits behind it.
    EXPECT_EQ(steps, (std::vector<std::string>{"a", "b", "a", "b", "a", "b", "a"}));
    // Frame 0 is the start before any step. From frame 1 on b comes first, because in frame 1 it
    // had begun its wait before a was resumed and waited again.
    EXPECT_EQ(frames, (std::vector<int64_t>{0, 1, 1, 2, 2, 3, 3}));
}

}  // namespace
