#pragma once
// The frame loop. One frame is, in order:
//   1. clocks advance (delta = real delta capped, times the time scale);
//   2. Start for every component enabled since the last frame;
//   3. fixed steps: FixedUpdate, the physics hook, fixed-step tasks, while the
//      accumulator holds a step;
//   4. input is sampled;
//   5. Update, then tasks waiting for the next frame, for seconds, for a
//      condition or for an operation; then the animation players step;
//   6. pending I/O is polled (web transfers, background loads);
//   7. LateUpdate;
//   8. end-of-frame tasks;
//   9. deferred destroys; a requested scene change.
// Within a step, objects go in creation order.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/event.h"

namespace engine {

class Runtime {
public:
    // Tests pass a ManualClock (owned by the caller); by default the system clock.
    explicit Runtime(ClockSource* clock = nullptr);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // The runtime being driven; null when none exists.
    static Runtime* Current();

    ClockSource& clock() { return *clock_; }

    // [SECTION] Driving with a manual clock (tests). Step advances the clock
    // by `seconds` and runs one frame.
    void Step(double seconds = 1.0 / 60.0);
    void RunFrames(int frames, double secondsPerFrame = 1.0 / 60.0);
    void RunFor(double seconds, double secondsPerFrame = 1.0 / 60.0);
    // Steps until the predicate holds (checked before each frame) or the
    // limit of game-clock seconds passes; returns whether it held.
    bool RunUntil(const std::function<bool()>& predicate, double limitSeconds = 60.0,
                  double secondsPerFrame = 1.0 / 60.0);

    // [SECTION] Driving in real time (the client program): frames paced by
    // the target frame rate until `keepRunning` is false or Quit is called.
    void RunRealTime(const std::function<bool()>& keepRunning = nullptr);

    // Runs one frame with whatever time the clock has moved since the last.
    void Frame();

    // [SECTION] Application notices.
    void Pause(bool paused);
    // Raises OnApplicationQuit once and ends a real-time run.
    void Quit();
    bool quitting() const { return quitRequested_; }

private:
    ClockSource* clock_;
    std::unique_ptr<ClockSource> ownedClock_;
    int64_t lastNanos_ = 0;
    int64_t fixedAccumulator_ = 0;
    int64_t startNanos_ = 0;
    bool inFrame_ = false;
    bool quitRequested_ = false;
    bool quitRaised_ = false;
    void RaiseQuitOnce();
};

namespace detail {
// What Time::deltaTime returns, kept by the runtime: the frame's delta, or the
// fixed step inside fixed steps. Read inline, since Update bodies call it
// between reading and writing their own state.
inline float currentDeltaTime = 0;
}  // namespace detail

// Frame times, read by game code. Seconds unless said otherwise.
class Time {
public:
    static float deltaTime() { return detail::currentDeltaTime; }  // scaled, capped
    static float unscaledDeltaTime();                              // capped
    static float fixedDeltaTime();
    static void SetFixedDeltaTime(float seconds);
    static float timeScale();
    static void SetTimeScale(float scale);
    static float maximumDeltaTime();
    static void SetMaximumDeltaTime(float seconds);
    static double time();          // scaled game time since start
    static double unscaledTime();  // unscaled time since start
    static double realtimeSinceStartup();
    static int64_t frameCount();
    // Game time in nanoseconds, exact (used by waits and timers).
    static int64_t timeNanos();
    static int64_t unscaledTimeNanos();
    // Wall clocks in 100 ns ticks since 0001-01-01.
    static int64_t utcNowTicks();
    static int64_t localNowTicks();
    // True inside FixedUpdate and the fixed-step tasks.
    static bool inFixedTimeStep();
};

// Application-level settings the platform models read.
class Application {
public:
    // Frames per second a real-time run is paced to; -1 is the platform
    // default (60 here).
    static int targetFrameRate();
    static void SetTargetFrameRate(int fps);
    static bool isPlaying();  // a runtime exists
    static bool isPaused();
    // Asks the current runtime to quit: OnApplicationQuit is raised at the
    // end of the frame and a real-time run ends.
    static void Quit();
    // Raised once when the application quits, after every component's
    // OnApplicationQuit: services write what they hold (the settings stores).
    static Event<>& quitting();

    // Opens a web address in the system's browser. Headless, the address is
    // logged and kept, newest last, for developer views and tests.
    static void OpenURL(const std::string& url);
    static const std::vector<std::string>& OpenedURLs();

    // Script calls into the web page hosting a browser build: a script to
    // run, and a page function called with one JSON argument. Headless there
    // is no page: each call is logged and kept, oldest first.
    struct PageCall {
        std::string script;    // ExternalEval
        std::string function;  // ExternalCall
        std::string argument;
        bool operator==(const PageCall&) const = default;
    };
    static void ExternalEval(const std::string& script);
    static void ExternalCall(const std::string& function, const std::string& jsonArgument);
    static const std::vector<PageCall>& PageCalls();
};

}  // namespace engine
