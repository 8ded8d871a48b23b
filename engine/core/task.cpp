#include "engine/core/task.h"

#include <algorithm>
#include <cmath>

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/statics.h"

// Sections: scheduler state, driving a task, promise and awaiters, frame steps.

namespace engine {
namespace detail {

TaskState::~TaskState() {
    if (child)
        child->parent = nullptr;
    if (handle)
        handle.destroy();
}

}  // namespace detail

namespace {

using detail::TaskState;
using detail::WaitKind;

// [SECTION] Scheduler state. Started root tasks live in slots; wait lists hold
// (slot, generation) pairs so that a stopped task's entries go stale without
// being searched for. The lists are reused every frame: waiting allocates
// nothing once warm.

struct Slot {
    std::shared_ptr<TaskState> task;
    uint32_t generation = 0;
};

struct Entry {
    uint32_t slot;
    uint32_t generation;
    int64_t frame;  // frame in which the wait began
};

struct Timed {
    int64_t deadline;
    uint32_t slot;
    uint32_t generation;
    int64_t frame;
    bool operator>(const Timed& o) const { return deadline > o.deadline; }
};

struct Scheduler {
    std::vector<Slot> slots;
    std::vector<uint32_t> freeSlots;
    uint32_t nextGeneration = 1;
    size_t running = 0;

    std::vector<Entry> nextFrame, endOfFrame, fixedStep, polled, scratch;
    std::vector<Timed> gameTimers, realTimers, timerScratch;

    int64_t frame = 0;
    int64_t gameNanos = 0;
    int64_t realNanos = 0;

    void Clear() {
        // Frames may hold Refs and tasks; drop them outside the vectors.
        std::vector<Slot> old;
        old.swap(slots);
        freeSlots.clear();
        running = 0;
        for (auto* v : {&nextFrame, &endOfFrame, &fixedStep, &polled, &scratch})
            v->clear();
        gameTimers.clear();
        realTimers.clear();
        timerScratch.clear();
        frame = gameNanos = realNanos = 0;
        for (Slot& s : old)
            if (s.task)
                s.task->generation = 0;
    }
};

Scheduler& S() {
    static Scheduler s;
    static StaticReset reset("engine.Tasks", [] { s.Clear(); });
    return s;
}

constexpr int kRunToEndLimit = 1'000'000;

std::string Describe(const TaskState* root) {
    if (root->host && root->host->IsAlive())
        return DescribeComponent(*root->host);
    return "a task";
}

void Unschedule(TaskState* root) {
    if (root->generation == 0)
        return;
    Scheduler& s = S();
    Slot& slot = s.slots[root->slot];
    root->generation = 0;
    root->host = nullptr;
    std::shared_ptr<TaskState> keep = std::move(slot.task);
    slot.generation = 0;
    s.freeSlots.push_back(root->slot);
    --s.running;
}

void Register(TaskState* root, TaskState* leaf) {
    Scheduler& s = S();
    Entry e{root->slot, root->generation, s.frame};
    switch (leaf->wait) {
        case WaitKind::NextFrame:
            s.nextFrame.push_back(e);
            break;
        case WaitKind::EndOfFrame:
            s.endOfFrame.push_back(e);
            break;
        case WaitKind::FixedStep:
            s.fixedStep.push_back(e);
            break;
        case WaitKind::Seconds:
            s.gameTimers.push_back({leaf->deadline, e.slot, e.generation, e.frame});
            std::push_heap(s.gameTimers.begin(), s.gameTimers.end(), std::greater<>{});
            break;
        case WaitKind::RealSeconds:
            s.realTimers.push_back({leaf->deadline, e.slot, e.generation, e.frame});
            std::push_heap(s.realTimers.begin(), s.realTimers.end(), std::greater<>{});
            break;
        case WaitKind::Until:
        case WaitKind::While:
        case WaitKind::Operation:
            s.polled.push_back(e);
            break;
        case WaitKind::None:
            break;
    }
}

// [SECTION] Driving. Resumes the leaf of a scheduled root until it waits,
// finishes, or is stopped. A finished nested task hands control back to its
// parent within the same drive.
void Drive(TaskState* rootPtr) {
    Scheduler& s = S();
    // Keeps the frame alive if the task stops itself or destroys its host.
    std::shared_ptr<TaskState> root = s.slots[rootPtr->slot].task;
    const uint32_t generation = root->generation;
    for (;;) {
        TaskState* leaf = root->Leaf();
        if (leaf->done) {
            if (leaf == root.get()) {
                Unschedule(root.get());
                return;
            }
            TaskState* parent = leaf->parent;
            parent->child = nullptr;
            leaf->parent = nullptr;
            leaf = parent;
        } else if (leaf->wait != WaitKind::None) {
            Register(root.get(), leaf);
            return;
        }
        leaf->handle.resume();
        if (root->generation != generation)
            return;  // stopped while running
    }
}

bool Ready(Entry e) {
    const Slot& slot = S().slots[e.slot];
    return slot.generation == e.generation && slot.task;
}

void Resume(Entry e) {
    if (!Ready(e))
        return;
    TaskState* root = S().slots[e.slot].task.get();
    TaskState* leaf = root->Leaf();
    leaf->wait = WaitKind::None;
    leaf->predicate = nullptr;
    leaf->operation.reset();
    Drive(root);
}

// True when a polled wait is over. A predicate that throws ends the wait; the
// exception is reported and the task goes on.
bool PolledDone(TaskState* leaf) {
    try {
        switch (leaf->wait) {
            case WaitKind::Until:
                return !leaf->predicate || leaf->predicate();
            case WaitKind::While:
                return !leaf->predicate || !leaf->predicate();
            case WaitKind::Operation:
                return !leaf->operation || leaf->operation->isDone();
            default:
                return true;
        }
    } catch (const std::exception& e) {
        Log::Error("Uncaught exception in a task's wait condition: {}", e.what());
        return true;
    }
}

void RunList(std::vector<Entry>& list, bool olderFramesOnly) {
    Scheduler& s = S();
    s.scratch.clear();
    s.scratch.swap(list);
    // Waits begun this frame stay for the next one, ahead of any re-waits.
    if (olderFramesOnly) {
        for (const Entry& e : s.scratch)
            if (e.frame >= s.frame)
                list.push_back(e);
    }
    for (size_t i = 0; i < s.scratch.size(); ++i) {
        Entry e = s.scratch[i];
        if (olderFramesOnly && e.frame >= s.frame)
            continue;
        Resume(e);
    }
    s.scratch.clear();
}

void RunTimers(std::vector<Timed>& heap, int64_t now) {
    Scheduler& s = S();
    s.timerScratch.clear();
    while (!heap.empty() && heap.front().deadline <= now) {
        std::pop_heap(heap.begin(), heap.end(), std::greater<>{});
        Timed t = heap.back();
        heap.pop_back();
        if (t.frame >= s.frame) {
            s.timerScratch.push_back(t);  // a zero wait still waits a frame
            continue;
        }
        Resume({t.slot, t.generation, t.frame});
    }
    for (const Timed& t : s.timerScratch) {
        heap.push_back(t);
        std::push_heap(heap.begin(), heap.end(), std::greater<>{});
    }
    s.timerScratch.clear();
}

void RunPolled() {
    Scheduler& s = S();
    s.scratch.clear();
    s.scratch.swap(s.polled);
    for (size_t i = 0; i < s.scratch.size(); ++i) {
        Entry e = s.scratch[i];
        if (!Ready(e))
            continue;
        TaskState* leaf = s.slots[e.slot].task->Leaf();
        if (e.frame < s.frame && PolledDone(leaf)) {
            Resume(e);
        } else {
            s.polled.push_back(e);
        }
    }
    s.scratch.clear();
}

int64_t ToNanos(double seconds) {
    if (!(seconds > 0))
        return 0;
    return static_cast<int64_t>(std::ceil(seconds * 1e9));
}

}  // namespace

// [SECTION] Task handle, promise and awaiters.

void Task::RunToEnd() {
    if (!state_)
        return;
    std::shared_ptr<TaskState> root = state_;
    Unschedule(root.get());
    for (int steps = 0; steps < kRunToEndLimit; ++steps) {
        TaskState* leaf = root->Leaf();
        if (leaf->done) {
            if (leaf == root.get())
                return;
            TaskState* parent = leaf->parent;
            parent->child = nullptr;
            leaf->parent = nullptr;
            leaf = parent;
        }
        leaf->wait = WaitKind::None;
        leaf->predicate = nullptr;
        leaf->operation.reset();
        leaf->handle.resume();
    }
    Log::Error("RunToEnd gave up on a task after {} steps", kRunToEndLimit);
}

namespace detail {

Task TaskPromise::get_return_object() {
    auto s = std::make_shared<TaskState>();
    s->handle = std::coroutine_handle<TaskPromise>::from_promise(*this);
    state = s.get();
    return Task(std::move(s));
}

void TaskPromise::unhandled_exception() noexcept {
    TaskState* root = state;
    while (root->parent)
        root = root->parent;
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error("Uncaught exception in {}: {}", Describe(root), e.what());
    } catch (...) {
        Log::Error("Uncaught exception in {}", Describe(root));
    }
    state->done = true;
}

void WaitAwaiter::await_suspend(std::coroutine_handle<TaskPromise> h) {
    TaskState* s = h.promise().state;
    s->wait = kind;
    if (kind == WaitKind::Seconds)
        s->deadline = S().gameNanos + amount;
    if (kind == WaitKind::RealSeconds)
        s->deadline = S().realNanos + amount;
    s->predicate = std::move(predicate);
    s->operation = std::move(operation);
}

bool NestedAwaiter::await_suspend(std::coroutine_handle<TaskPromise> h) {
    TaskState* parent = h.promise().state;
    TaskState* child = task.State().get();
    if (child->parent) {
        Log::Error("A task is awaited by two tasks at once; not waiting for it");
        return false;
    }
    Unschedule(child);  // adopted: it now runs as part of its parent
    parent->child = child;
    child->parent = parent;
    return true;
}

}  // namespace detail

detail::WaitAwaiter NextFrame() {
    return {WaitKind::NextFrame};
}
detail::WaitAwaiter EndOfFrame() {
    return {WaitKind::EndOfFrame};
}
detail::WaitAwaiter FixedStep() {
    return {WaitKind::FixedStep};
}
detail::WaitAwaiter Seconds(double seconds) {
    return {WaitKind::Seconds, ToNanos(seconds)};
}
detail::WaitAwaiter RealSeconds(double seconds) {
    return {WaitKind::RealSeconds, ToNanos(seconds)};
}
detail::WaitAwaiter Until(std::function<bool()> predicate) {
    return {WaitKind::Until, 0, std::move(predicate)};
}
detail::WaitAwaiter While(std::function<bool()> predicate) {
    return {WaitKind::While, 0, std::move(predicate)};
}
detail::WaitAwaiter Operation(AsyncOperationPtr operation) {
    return {WaitKind::Operation, 0, nullptr, std::move(operation)};
}

// [SECTION] Scheduling and frame steps.

Task Tasks::Start(Task task, Component* host) {
    TaskState* root = task.State().get();
    if (!root || root->done)
        return task;
    if (root->parent) {
        Log::Error("Cannot start a task that another task is awaiting");
        return task;
    }
    if (root->generation != 0)
        return task;  // already running
    Scheduler& s = S();
    uint32_t slot;
    if (!s.freeSlots.empty()) {
        slot = s.freeSlots.back();
        s.freeSlots.pop_back();
    } else {
        slot = static_cast<uint32_t>(s.slots.size());
        s.slots.emplace_back();
    }
    uint32_t generation = s.nextGeneration++;
    if (generation == 0)
        generation = s.nextGeneration++;
    s.slots[slot] = {task.State(), generation};
    ++s.running;
    root->slot = slot;
    root->generation = generation;
    root->host = host;
    // A task stopped at a wait goes on from the step after it.
    TaskState* leaf = root->Leaf();
    leaf->wait = WaitKind::None;
    leaf->predicate = nullptr;
    leaf->operation.reset();
    Drive(root);
    return task;
}

void Tasks::Stop(const Task& task) {
    if (task.State())
        Unschedule(task.State().get());
}

void Tasks::StopAllOf(const Component* host) {
    if (!host)
        return;
    Scheduler& s = S();
    for (Slot& slot : s.slots)
        if (slot.task && slot.task->host == host)
            Unschedule(slot.task.get());
}

size_t Tasks::RunningCount() {
    return S().running;
}

void Tasks::RunFixedStep() {
    RunList(S().fixedStep, false);
}

void Tasks::RunFrame() {
    Scheduler& s = S();
    RunList(s.nextFrame, true);
    RunTimers(s.gameTimers, s.gameNanos);
    RunTimers(s.realTimers, s.realNanos);
    RunPolled();
}

void Tasks::RunEndOfFrame() {
    RunList(S().endOfFrame, false);
}

void Tasks::SetClocks(int64_t frame, int64_t gameNanos, int64_t realNanos) {
    Scheduler& s = S();
    s.frame = frame;
    s.gameNanos = gameNanos;
    s.realNanos = realNanos;
}

}  // namespace engine
