#include "engine/core/task.h"

#include <algorithm>
#include <cmath>

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/statics.h"

// Sections: scheduler state, driving a task, promise and awaiters, frame steps.

namespace engine {
namespace {

using detail::TaskState;
using detail::WaitKind;

// [SECTION] Scheduler state. Started root tasks live in slots; wait lists hold
// (slot, generation) pairs so that a stopped task's entries go stale without
// being searched for. The generations sit in their own array, so checking an
// entry reads a few bytes, and an entry carries its task's state so a frame
// can be fetched ahead of its turn. The lists are reused every frame: waiting
// allocates nothing once warm.

struct Entry {
    // Constructors of their own: clang 14 cannot emplace aggregates.
    Entry(TaskState* t, uint32_t sl, uint32_t g, int64_t f)
        : task(t), slot(sl), generation(g), frame(f) {}
    TaskState* task;  // valid only while the slot's generation matches
    uint32_t slot;
    uint32_t generation;
    int64_t frame;  // frame in which the wait began
};

struct Timed {
    Timed(int64_t d, Entry e) : deadline(d), entry(e) {}
    int64_t deadline;
    Entry entry;
    bool operator>(const Timed& o) const { return deadline > o.deadline; }
};

struct Scheduler {
    std::vector<std::shared_ptr<TaskState>> slots;
    std::vector<uint32_t> generations;  // per slot; 0 when free
    std::vector<uint32_t> freeSlots;
    uint32_t nextGeneration = 1;
    size_t running = 0;

    std::vector<Entry> nextFrame, endOfFrame, fixedStep, polled, scratch;
    std::vector<Timed> gameTimers, realTimers, timerScratch;

    int64_t frame = 0;
    int64_t gameNanos = 0;
    int64_t realNanos = 0;

    void Clear() {
        // Frames may hold Refs and tasks; drop them outside the vectors. A
        // task running now (the reset came from inside it) keeps its frame
        // until its drive ends.
        std::vector<std::shared_ptr<TaskState>> old;
        old.swap(slots);
        generations.clear();
        freeSlots.clear();
        running = 0;
        for (auto* v : {&nextFrame, &endOfFrame, &fixedStep, &polled, &scratch})
            v->clear();
        gameTimers.clear();
        realTimers.clear();
        timerScratch.clear();
        frame = gameNanos = realNanos = 0;
        for (auto& task : old) {
            if (!task)
                continue;
            task->generation = 0;
            task->host = nullptr;
            if (TaskState* t = task.get(); t->driving > 0)
                t->keepAlive = std::move(task);
        }
    }
};

Scheduler& MakeScheduler() {
    static Scheduler s;
    static StaticReset reset("engine.Tasks", [] { s.Clear(); });
    return s;
}

// Inlined into the frame steps: the first call registers the reset.
inline Scheduler& S() {
    static Scheduler& s = MakeScheduler();
    return s;
}

constexpr int kRunToEndLimit = 1'000'000;

// How far ahead of its turn a waiting task's frame is fetched.
constexpr size_t kPrefetchAhead = 8;

std::string Describe(const TaskState* root) {
    if (root->host && root->host->IsAlive())
        return DescribeComponent(*root->host);
    return "a task";
}

void Unschedule(Scheduler& s, TaskState* root) {
    if (root->generation == 0)
        return;
    std::shared_ptr<TaskState> keep = std::move(s.slots[root->slot]);
    s.generations[root->slot] = 0;
    s.freeSlots.push_back(root->slot);
    root->generation = 0;
    root->host = nullptr;
    --s.running;
    // A frame cannot be destroyed while it runs: its drive releases it.
    if (root->driving > 0)
        root->keepAlive = std::move(keep);
}

void Register(Scheduler& s, TaskState* root, TaskState* leaf) {
    // Built in place: a copy of an entry just written field by field would
    // stall on store forwarding.
    auto add = [&](std::vector<Entry>& list) {
        list.emplace_back(root, root->slot, root->generation, s.frame);
    };
    auto addTimed = [&](std::vector<Timed>& heap) {
        heap.emplace_back(leaf->deadline, Entry{root, root->slot, root->generation, s.frame});
        std::push_heap(heap.begin(), heap.end(), std::greater<>{});
    };
    // The common wait first, ahead of the jump table.
    if (leaf->wait == WaitKind::NextFrame) {
        add(s.nextFrame);
        return;
    }
    switch (leaf->wait) {
        case WaitKind::NextFrame:
            add(s.nextFrame);
            break;
        case WaitKind::EndOfFrame:
            add(s.endOfFrame);
            break;
        case WaitKind::FixedStep:
            add(s.fixedStep);
            break;
        case WaitKind::Seconds:
            addTimed(s.gameTimers);
            break;
        case WaitKind::RealSeconds:
            addTimed(s.realTimers);
            break;
        case WaitKind::Until:
        case WaitKind::While:
        case WaitKind::Operation:
            add(s.polled);
            break;
        case WaitKind::None:
            break;
    }
}

// [SECTION] Driving. Resumes the leaf of a scheduled root until it waits,
// finishes, or is stopped. A finished nested task hands control back to its
// parent within the same drive.
void Drive(Scheduler& s, TaskState* root) {
    const uint32_t generation = root->generation;
    ++root->driving;
    for (;;) {
        TaskState* leaf = root->Leaf();
        if (leaf->done) {
            if (leaf == root) {
                Unschedule(s, root);
                break;
            }
            TaskState* parent = leaf->parent;
            parent->child = nullptr;
            leaf->parent = nullptr;
            leaf = parent;
        } else if (leaf->wait != WaitKind::None) {
            Register(s, root, leaf);
            break;
        }
        leaf->Handle().resume();
        if (root->generation != generation)
            break;  // stopped while running
    }
    if (--root->driving == 0 && root->keepAlive)
        std::shared_ptr<TaskState> release = std::move(root->keepAlive);
}

bool Ready(const Scheduler& s, const Entry& e) {
    return s.generations[e.slot] == e.generation;
}

void Resume(Scheduler& s, const Entry& e) {
    if (!Ready(s, e))
        return;
    e.task->Leaf()->ClearWait();
    Drive(s, e.task);
}

void Prefetch(const std::vector<Entry>& list, size_t i) {
    if (i + kPrefetchAhead < list.size())
        __builtin_prefetch(list[i + kPrefetchAhead].task);
}

// True when a polled wait is over. A predicate that throws ends the wait; the
// exception is reported and the task goes on.
bool PolledDone(const TaskState* leaf) {
    const detail::WaitAwaiter* a = leaf->awaiter;
    try {
        switch (leaf->wait) {
            case WaitKind::Until:
                return !a || !a->predicate || a->predicate();
            case WaitKind::While:
                return !a || !a->predicate || !a->predicate();
            case WaitKind::Operation:
                return !a || !a->operation || a->operation->isDone();
            default:
                return true;
        }
    } catch (const std::exception& e) {
        Log::Error("Uncaught exception in a task's wait condition: {}", e.what());
        return true;
    }
}

void RunList(Scheduler& s, std::vector<Entry>& list, bool olderFramesOnly) {
    s.scratch.clear();
    s.scratch.swap(list);
    size_t n = s.scratch.size();
    // Waits begun this frame stay for the next one, ahead of any re-waits.
    // Entries are appended in frame order, so those are a tail of the list.
    if (olderFramesOnly) {
        while (n > 0 && s.scratch[n - 1].frame >= s.frame)
            --n;
        list.insert(list.end(), s.scratch.begin() + static_cast<ptrdiff_t>(n), s.scratch.end());
    }
    for (size_t i = 0; i < n; ++i) {
        Prefetch(s.scratch, i);
        Resume(s, s.scratch[i]);
    }
    s.scratch.clear();
}

void RunTimers(Scheduler& s, std::vector<Timed>& heap, int64_t now) {
    s.timerScratch.clear();
    while (!heap.empty() && heap.front().deadline <= now) {
        std::pop_heap(heap.begin(), heap.end(), std::greater<>{});
        Timed t = heap.back();
        heap.pop_back();
        if (t.entry.frame >= s.frame) {
            s.timerScratch.push_back(t);  // a zero wait still waits a frame
            continue;
        }
        Resume(s, t.entry);
    }
    for (const Timed& t : s.timerScratch) {
        heap.push_back(t);
        std::push_heap(heap.begin(), heap.end(), std::greater<>{});
    }
    s.timerScratch.clear();
}

void RunPolled(Scheduler& s) {
    s.scratch.clear();
    s.scratch.swap(s.polled);
    for (size_t i = 0; i < s.scratch.size(); ++i) {
        const Entry e = s.scratch[i];
        if (!Ready(s, e))
            continue;
        if (e.frame < s.frame && PolledDone(e.task->Leaf())) {
            Resume(s, e);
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
    Unschedule(S(), root.get());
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
        leaf->ClearWait();
        leaf->Handle().resume();
    }
    Log::Error("RunToEnd gave up on a task after {} steps", kRunToEndLimit);
}

namespace detail {

Task TaskPromise::get_return_object() {
    // The last owner destroys the frame, and with it this state.
    return Task(std::shared_ptr<TaskState>(this, [](TaskState* s) {
        if (s->child)
            s->child->parent = nullptr;
        s->Handle().destroy();
    }));
}

void TaskPromise::unhandled_exception() noexcept {
    TaskState* root = this;
    while (root->parent)
        root = root->parent;
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error("Uncaught exception in {}: {}", Describe(root), e.what());
    } catch (...) {
        Log::Error("Uncaught exception in {}", Describe(root));
    }
    done = true;
}

int64_t WaitDeadline(WaitKind kind, int64_t amount) {
    const Scheduler& s = S();
    return (kind == WaitKind::RealSeconds ? s.realNanos : s.gameNanos) + amount;
}

bool NestedAwaiter::await_suspend(std::coroutine_handle<TaskPromise> h) {
    TaskState* parent = &h.promise();
    TaskState* child = task.State().get();
    if (child->parent) {
        Log::Error("A task is awaited by two tasks at once; not waiting for it");
        return false;
    }
    Unschedule(S(), child);  // adopted: it now runs as part of its parent
    parent->child = child;
    child->parent = parent;
    return true;
}

}  // namespace detail

detail::StepAwaiter Seconds(double seconds) {
    return {WaitKind::Seconds, ToNanos(seconds)};
}
detail::StepAwaiter RealSeconds(double seconds) {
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
        s.generations.push_back(0);
    }
    uint32_t generation = s.nextGeneration++;
    if (generation == 0)
        generation = s.nextGeneration++;
    s.slots[slot] = task.State();
    s.generations[slot] = generation;
    ++s.running;
    root->slot = slot;
    root->generation = generation;
    root->host = host;
    // A task stopped at a wait goes on from the step after it.
    root->Leaf()->ClearWait();
    Drive(s, root);
    return task;
}

void Tasks::Stop(const Task& task) {
    if (task.State())
        Unschedule(S(), task.State().get());
}

void Tasks::StopAllOf(const Component* host) {
    if (!host)
        return;
    Scheduler& s = S();
    for (size_t i = 0; i < s.slots.size(); ++i)
        if (s.slots[i] && s.slots[i]->host == host)
            Unschedule(s, s.slots[i].get());
}

size_t Tasks::RunningCount() {
    return S().running;
}

void Tasks::RunFixedStep() {
    Scheduler& s = S();
    RunList(s, s.fixedStep, false);
}

void Tasks::RunFrame() {
    Scheduler& s = S();
    RunList(s, s.nextFrame, true);
    RunTimers(s, s.gameTimers, s.gameNanos);
    RunTimers(s, s.realTimers, s.realNanos);
    RunPolled(s);
}

void Tasks::RunEndOfFrame() {
    Scheduler& s = S();
    RunList(s, s.endOfFrame, false);
}

void Tasks::SetClocks(int64_t frame, int64_t gameNanos, int64_t realNanos) {
    Scheduler& s = S();
    s.frame = frame;
    s.gameNanos = gameNanos;
    s.realNanos = realNanos;
}

}  // namespace engine
