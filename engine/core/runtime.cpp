/*
 * Drives the game one frame at a time and keeps the clocks that Time reads. The stepping and
 * real-time runs all go through Frame, which measures how far the clock has moved, updates the
 * shared TimeState, then hands control to World, FrameHooks, Tasks and Scenes in a fixed order.
 * TimeState sits outside Runtime, so settings such as the time scale can be set before a runtime
 * exists and carry over to the next one until the static reset runs.
 */
#include "engine/core/runtime.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "engine/core/frame_hooks.h"
#include "engine/core/log.h"
#include "engine/core/scenes.h"
#include "engine/core/statics.h"
#include "engine/core/task.h"
#include "engine/core/world.h"

namespace engine {
namespace {

constexpr int64_t kNanos = 1'000'000'000;
constexpr int kDefaultFrameRate = 60;

struct TimeState {
    int64_t frame = 0;
    int64_t deltaNanos = 0;
    int64_t unscaledDeltaNanos = 0;
    int64_t gameNanos = 0;
    int64_t unscaledNanos = 0;
    int64_t realNanos = 0;  // uncapped: real-time waits must not run long after a hitch
    int64_t realSinceStartNanos = 0;
    float fixedDelta = 0.02f;
    float timeScale = 1.0f;
    float maximumDelta = 0.3333333f;
    bool inFixed = false;
    int targetFrameRate = -1;
    bool paused = false;
    std::vector<std::string> openedUrls;
    std::vector<Application::PageCall> pageCalls;
};

TimeState& MakeTime() {
    static TimeState t;
    static StaticReset reset("engine.Time", [] {
        // Assigned in place, so the reference cached in T() stays valid. The inline delta lives
        // outside the struct and needs its own reset.
        t = TimeState{};
        detail::currentDeltaTime = 0;
    });
    return t;
}

// Inlined into the accessors, which game code calls every frame.
inline TimeState& T() {
    static TimeState& t = MakeTime();
    return t;
}

Runtime* g_current = nullptr;

// Never destroyed: services subscribe from their first use, which may come
// from another static's destructor at exit.
Event<>& QuitNotice() {
    static Event<>& quitting = *new Event<>();
    static StaticReset reset("engine.Application.quitting", [] { quitting.Clear(); });
    return quitting;
}

// Rounds to the nearest nanosecond: 1/60 s becomes 16,666,667.
int64_t ToNanos(double seconds) {
    return static_cast<int64_t>(std::llround(seconds * 1e9));
}

}  // namespace

Runtime::Runtime(ClockSource* clock) : clock_(clock) {
    if (!clock_) {
        ownedClock_ = std::make_unique<SystemClock>();
        clock_ = ownedClock_.get();
    }
    if (g_current)
        Log::Warning("A second runtime replaces the current one");
    g_current = this;
    // Starting from the present reading keeps the time before construction out of the first
    // frame's delta.
    lastNanos_ = startNanos_ = clock_->MonotonicNanos();
}

// A runtime that has already been replaced must not clear its successor's registration.
Runtime::~Runtime() {
    if (g_current == this)
        g_current = nullptr;
}

Runtime* Runtime::Current() {
    return g_current;
}

void Runtime::Frame() {
    TimeState& t = T();
    World& world = World::Get();
    inFrame_ = true;

    // 1. Clocks.
    const int64_t now = clock_->MonotonicNanos();
    // A clock that reads earlier than last time counts as no time passed, so the totals never run
    // backwards.
    const int64_t real = std::max<int64_t>(0, now - lastNanos_);
    lastNanos_ = now;
    // With the default cap, a 2 s hitch moves unscaled time by about 0.333 s, and game time by
    // that times the scale, while realNanos takes the full 2 s.
    const int64_t capped = std::min(real, ToNanos(t.maximumDelta));
    const int64_t scaled = ToNanos(static_cast<double>(capped) / 1e9 * t.timeScale);
    ++t.frame;
    t.deltaNanos = scaled;
    detail::currentDeltaTime = static_cast<float>(scaled / 1e9);
    t.unscaledDeltaNanos = capped;
    t.gameNanos += scaled;
    t.unscaledNanos += capped;
    t.realNanos += real;
    t.realSinceStartNanos = now - startNanos_;
    // Set before any game code runs, so tasks see this frame's times throughout the frame.
    Tasks::SetClocks(t.frame, t.gameNanos, t.realNanos);

    // 2. Start.
    world.RunStarts();

    // 3. Fixed steps.
    fixedAccumulator_ += scaled;
    // A tiny fixed delta can round to 0 ns, which would keep the loop below from ending; 1 ns is
    // the floor. The step is read once, so a change made inside a fixed step alters the loop's
    // step from the next frame on.
    const int64_t step = std::max<int64_t>(1, ToNanos(t.fixedDelta));
    // The remainder carries over: at the default 20 ms step, a scaled delta of 50 ms runs two
    // steps and leaves 10 ms for the next frame.
    while (fixedAccumulator_ >= step) {
        fixedAccumulator_ -= step;
        t.inFixed = true;
        detail::currentDeltaTime = t.fixedDelta;
        world.RunFixedUpdates();
        FrameHooks::Run(FramePhase::PhysicsStep);
        Tasks::RunFixedStep();
        t.inFixed = false;
        // Puts the frame's own delta back, so that Update does not read the fixed step.
        detail::currentDeltaTime = static_cast<float>(t.deltaNanos / 1e9);
    }

    // 4. Input.
    FrameHooks::Run(FramePhase::InputSample);

    // 5. Update and tasks.
    world.RunUpdates();
    Tasks::RunFrame();
    FrameHooks::Run(FramePhase::Animate);

    // 6. Polled I/O.
    FrameHooks::Run(FramePhase::PollIO);
    Scenes::PollLoads();

    // 7, 8.
    world.RunLateUpdates();
    FrameHooks::Run(FramePhase::Render);
    Tasks::RunEndOfFrame();

    // 9. Destroys and scene change.
    world.RunDestroys();
    Scenes::ApplyPending();
    // Runs again for destroys asked for during the scene change, so they do not wait for the next
    // frame.
    world.RunDestroys();
    // A quit asked for during the frame is raised only here, once updates, destroys and any scene
    // change are done.
    if (quitRequested_)
        RaiseQuitOnce();
    world.FreeGraveyard();
    inFrame_ = false;
}

void Runtime::Step(double seconds) {
    clock_->SleepNanos(ToNanos(seconds));
    Frame();
}

void Runtime::RunFrames(int frames, double secondsPerFrame) {
    for (int i = 0; i < frames; ++i)
        Step(secondsPerFrame);
}

void Runtime::RunFor(double seconds, double secondsPerFrame) {
    // Rounds up to whole frames: 0.05 s at 0.02 s a frame is 2.5, so 3 frames. The small
    // subtraction keeps a quotient such as 3.0000000000000004 from costing a fourth.
    const int frames = static_cast<int>(std::ceil(seconds / secondsPerFrame - 1e-9));
    RunFrames(frames, secondsPerFrame);
}

bool Runtime::RunUntil(const std::function<bool()>& predicate, double limitSeconds,
                       double secondsPerFrame) {
    const int64_t limit = ToNanos(limitSeconds);
    const int64_t begin = clock_->MonotonicNanos();
    // The predicate is tested before the limit, so one that comes true on the last step still
    // counts. A limit of 0 tests it once and runs no frame.
    while (!predicate()) {
        if (clock_->MonotonicNanos() - begin >= limit)
            return false;
        Step(secondsPerFrame);
    }
    return true;
}

void Runtime::RunRealTime(const std::function<bool()>& keepRunning) {
    while (!quitRequested_ && (!keepRunning || keepRunning())) {
        const int64_t begin = clock_->MonotonicNanos();
        Frame();
        const int fps = T().targetFrameRate > 0 ? T().targetFrameRate : kDefaultFrameRate;
        const int64_t spent = clock_->MonotonicNanos() - begin;
        // At 60 frames per second the budget is 16,666,666 ns. A frame that overruns it skips the
        // sleep, and later frames do not make up the lost time.
        const int64_t budget = kNanos / fps;
        if (spent < budget)
            clock_->SleepNanos(budget - spent);
    }
}

void Runtime::Pause(bool paused) {
    if (T().paused == paused)
        return;
    T().paused = paused;
    World::Get().RaisePause(paused);
}

// Inside a frame this only leaves the request for Frame to raise at its end; outside one there is
// no such point to wait for, so the notices go out at once.
void Runtime::Quit() {
    quitRequested_ = true;
    if (!inFrame_)
        RaiseQuitOnce();
}

void Runtime::RaiseQuitOnce() {
    if (quitRaised_)
        return;
    // Set before the handlers run, so a handler that calls Quit again does not raise the notices a
    // second time.
    quitRaised_ = true;
    World::Get().RaiseQuit();
    try {
        QuitNotice().Invoke();
    } catch (const std::exception& e) {
        Log::Error("Uncaught exception in a quit handler: {}", e.what());
    }
}

// [SECTION] Time.

float Time::unscaledDeltaTime() {
    return static_cast<float>(T().unscaledDeltaNanos / 1e9);
}
float Time::fixedDeltaTime() {
    return T().fixedDelta;
}
void Time::SetFixedDeltaTime(float seconds) {
    if (seconds <= 0)
        return;
    T().fixedDelta = seconds;
    // Inside a fixed step deltaTime stands for the fixed delta, so it has to follow the change at
    // once.
    if (T().inFixed)
        detail::currentDeltaTime = seconds;
}
float Time::timeScale() {
    return T().timeScale;
}
void Time::SetTimeScale(float scale) {
    // Negative scales become 0. At 0, game time stands still and no fixed time builds up, while
    // Update still runs and unscaled time moves on.
    T().timeScale = std::max(0.0f, scale);
}
float Time::maximumDeltaTime() {
    return T().maximumDelta;
}
void Time::SetMaximumDeltaTime(float seconds) {
    if (seconds > 0)
        T().maximumDelta = seconds;
}
double Time::time() {
    return T().gameNanos / 1e9;
}
double Time::unscaledTime() {
    return T().unscaledNanos / 1e9;
}
double Time::realtimeSinceStartup() {
    return T().realSinceStartNanos / 1e9;
}
int64_t Time::frameCount() {
    return T().frame;
}
int64_t Time::timeNanos() {
    return T().gameNanos;
}
int64_t Time::unscaledTimeNanos() {
    return T().unscaledNanos;
}
bool Time::inFixedTimeStep() {
    return T().inFixed;
}

int64_t Time::utcNowTicks() {
    if (g_current)
        return g_current->clock().UtcTicks();
    SystemClock c;
    return c.UtcTicks();
}

int64_t Time::localNowTicks() {
    ClockSource* c = g_current ? &g_current->clock() : nullptr;
    SystemClock system;
    if (!c)
        c = &system;
    const int64_t utc = c->UtcTicks();
    // Widened to 64 bits before multiplying: an offset of 3,600 s is 36,000,000,000 ticks, more
    // than 32 bits hold.
    return utc + static_cast<int64_t>(c->UtcOffsetSeconds(utc)) * kTicksPerSecond;
}

// [SECTION] Application.

int Application::targetFrameRate() {
    return T().targetFrameRate;
}
void Application::SetTargetFrameRate(int fps) {
    // Zero and negative rates are all stored as -1, which RunRealTime paces at kDefaultFrameRate.
    T().targetFrameRate = fps <= 0 ? -1 : fps;
}
bool Application::isPlaying() {
    return g_current != nullptr;
}
bool Application::isPaused() {
    return T().paused;
}
void Application::Quit() {
    if (g_current)
        g_current->Quit();
}

Event<>& Application::quitting() {
    return QuitNotice();
}

void Application::OpenURL(const std::string& url) {
    Log::Info("[Application] open URL {}", url);
    T().openedUrls.push_back(url);
}

const std::vector<std::string>& Application::OpenedURLs() {
    return T().openedUrls;
}

void Application::ExternalEval(const std::string& script) {
    Log::Info("[Application] page script {}", script);
    // Only the script is filled in here and only the function and argument in ExternalCall, which
    // tells the two kinds of entry apart.
    T().pageCalls.push_back({script, {}, {}});
}

void Application::ExternalCall(const std::string& function, const std::string& jsonArgument) {
    Log::Info("[Application] page call {}", function);
    T().pageCalls.push_back({{}, function, jsonArgument});
}

const std::vector<Application::PageCall>& Application::PageCalls() {
    return T().pageCalls;
}

}  // namespace engine
