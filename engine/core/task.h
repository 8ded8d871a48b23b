#pragma once
// Resumable per-frame tasks as C++20 coroutines.
//
//   engine::Task Blink(Ref<Sprite> s) {
//       while (s) {
//           co_await engine::Seconds(0.5f);
//           ...
//       }
//   }
//   handle = component->StartTask(Blink(sprite));
//
// A task runs synchronously up to its first wait when started, then resumes
// at the wait's place in the frame. Awaiting another Task runs it to its end
// first. A Task is a shared handle: a stopped task keeps its place, and
// starting the same Task again goes on from the step after its last wait.
//
// Every awaitable here is returned by value: g++ 12 copies the awaiter of
// `co_await f()` when f returns a reference, so operations are bound to a
// named reference (or a shared pointer) before awaiting.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/async_operation.h"
#include "engine/core/slab.h"

namespace engine {

class Component;

namespace detail {

enum class WaitKind : uint8_t {
    None,
    NextFrame,
    EndOfFrame,
    FixedStep,
    Seconds,      // scaled game time
    RealSeconds,  // real time, not capped at the maximum frame delta
    Until,        // resume when the predicate is true
    While,        // resume when the predicate is false
    Operation,    // resume when the operation is done
};

struct TaskPromise;
struct WaitAwaiter;

// A task's state lives in its coroutine frame (the promise derives from it),
// so resuming a task touches one allocation. Task handles and the scheduler
// share ownership of the frame through a shared_ptr to this state.
struct TaskState {
    // What a resume reads comes first: it shares a cache line with the
    // frame's resume pointer.
    TaskState* child = nullptr;  // the nested task this one awaits
    // The wait this coroutine is suspended on (leaf tasks only). The awaiter
    // lives in the frame until the task resumes; it holds the predicate or
    // operation of the waits that have one.
    const WaitAwaiter* awaiter = nullptr;
    // Scheduling of a started root task.
    uint32_t slot = 0;
    uint32_t generation = 0;  // of the slot while scheduled; 0 when not scheduled
    WaitKind wait = WaitKind::None;
    bool done = false;
    uint16_t driving = 0;  // nested drives of this root under way
    // Holds the frame while it runs after the scheduler let go of it (the
    // task stopped itself or destroyed its host).
    std::shared_ptr<TaskState> keepAlive;

    TaskState* parent = nullptr;  // the task awaiting this one
    Component* host = nullptr;
    int64_t deadline = 0;  // nanoseconds of the wait's clock

    TaskState() = default;
    TaskState(const TaskState&) = delete;
    TaskState& operator=(const TaskState&) = delete;

    TaskState* Leaf() {
        TaskState* s = this;
        while (s->child)
            s = s->child;
        return s;
    }
    std::coroutine_handle<TaskPromise> Handle();
    // Forgets the wait before the coroutine resumes past it.
    void ClearWait() {
        wait = WaitKind::None;
        awaiter = nullptr;
    }
};

}  // namespace detail

class Task {
public:
    using promise_type = detail::TaskPromise;

    Task() = default;
    explicit Task(std::shared_ptr<detail::TaskState> state) : state_(std::move(state)) {}

    // True once the coroutine has returned (or ended by an exception).
    bool Done() const { return !state_ || state_->done; }
    // True while started and not stopped or finished.
    bool IsRunning() const { return state_ && state_->generation != 0; }
    explicit operator bool() const { return state_ != nullptr; }

    // Drives the task to completion now, ignoring its waits. A task that never
    // ends is cut off after a bounded number of steps with an error line.
    void RunToEnd();

    const std::shared_ptr<detail::TaskState>& State() const { return state_; }
    bool operator==(const Task& other) const { return state_ == other.state_; }

private:
    std::shared_ptr<detail::TaskState> state_;
};

// What StartTask returns; stop a task through it.
using TaskHandle = Task;

namespace detail {

struct TaskPromise : TaskState {
    // Frames live in slabs by size, so the frames of tasks started together
    // lie together.
    static void* operator new(size_t size) { return SlabAllocate(size); }
    static void operator delete(void* p, size_t size) noexcept { SlabFree(p, size); }

    Task get_return_object();
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept { done = true; }
    void unhandled_exception() noexcept;
};

inline std::coroutine_handle<TaskPromise> TaskState::Handle() {
    return std::coroutine_handle<TaskPromise>::from_promise(static_cast<TaskPromise&>(*this));
}

// The deadline of a timed wait of `amount` nanoseconds begun now.
int64_t WaitDeadline(WaitKind kind, int64_t amount);

// Records the wait a task suspends on; `awaiter` holds its predicate or
// operation, if it has one.
inline void BeginWait(TaskState& s, WaitKind kind, int64_t amount, const WaitAwaiter* awaiter) {
    s.wait = kind;
    s.awaiter = awaiter;
    if (kind == WaitKind::Seconds || kind == WaitKind::RealSeconds)
        s.deadline = WaitDeadline(kind, amount);
}

struct WaitAwaiter {
    WaitKind kind;
    int64_t amount = 0;  // nanoseconds for the timed waits
    std::function<bool()> predicate;
    AsyncOperationPtr operation;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<TaskPromise> h) {
        BeginWait(h.promise(), kind, amount, this);
    }
    void await_resume() const noexcept {}
};

// The waits that carry nothing but a kind and a length: small in the frame
// of the task awaiting them, and convertible to the general awaiter.
struct StepAwaiter {
    WaitKind kind;
    int64_t amount = 0;  // nanoseconds for the timed waits

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<TaskPromise> h) {
        BeginWait(h.promise(), kind, amount, nullptr);
    }
    void await_resume() const noexcept {}
    operator WaitAwaiter() const { return {kind, amount}; }
};

struct NestedAwaiter {
    Task task;
    bool await_ready() const noexcept { return !task || task.Done(); }
    bool await_suspend(std::coroutine_handle<TaskPromise> h);
    void await_resume() const noexcept {}
};

}  // namespace detail

// Resumes after Update of a later frame. Inline, as the most common wait of
// every per-frame loop.
inline detail::StepAwaiter NextFrame() {
    return {detail::WaitKind::NextFrame};
}
// Resumes at the end of the frame, after LateUpdate.
inline detail::StepAwaiter EndOfFrame() {
    return {detail::WaitKind::EndOfFrame};
}
// Resumes after the next fixed step.
inline detail::StepAwaiter FixedStep() {
    return {detail::WaitKind::FixedStep};
}
// Resumes on the first frame at or after `seconds` of scaled game time.
detail::StepAwaiter Seconds(double seconds);
// The same in real time: unscaled and not capped at the maximum delta, so a
// long frame counts whole.
detail::StepAwaiter RealSeconds(double seconds);
detail::WaitAwaiter Until(std::function<bool()> predicate);
detail::WaitAwaiter While(std::function<bool()> predicate);
detail::WaitAwaiter Operation(AsyncOperationPtr operation);

inline detail::NestedAwaiter operator co_await(Task task) {
    return {std::move(task)};
}
template <class Op>
requires std::is_base_of_v<AsyncOperation, Op> detail::WaitAwaiter operator co_await(
    std::shared_ptr<Op> op) {
    return Operation(std::move(op));
}

// The scheduler the runtime drives. Components start tasks through their own
// StartTask; these are for the runtime and for hostless service tasks.
class Tasks {
public:
    // Runs the task up to its first wait and schedules it. A stopped task
    // goes on from the step after its last wait.
    static Task Start(Task task, Component* host = nullptr);
    static void Stop(const Task& task);
    static void StopAllOf(const Component* host);
    static size_t RunningCount();

    // Frame steps, called by the runtime.
    static void RunFixedStep();
    static void RunFrame();  // next-frame, timed, predicate and operation waits
    static void RunEndOfFrame();

    // The clocks of the timed waits, nanoseconds; set by the runtime.
    static void SetClocks(int64_t frame, int64_t gameNanos, int64_t realNanos);
};

}  // namespace engine
