// Replaces the global allocation functions with counting ones. Kept in a file
// of its own so that no caller inlines them.

#include "tests/support/allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

// g++ sees malloc and free behind the replaced operators and warns wrongly.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

std::atomic<int64_t> g_allocations{0};
// Plain thread-locals, constant-initialised: no allocation on first use.
thread_local int64_t t_allocations = 0;
thread_local test::AllocationWatcher t_watcher = nullptr;
thread_local void* t_watcherContext = nullptr;
thread_local bool t_inWatcher = false;

void Count(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    ++t_allocations;
    if (t_watcher && !t_inWatcher) {
        t_inWatcher = true;
        t_watcher(size, t_watcherContext);
        t_inWatcher = false;
    }
}

void* Allocate(std::size_t size) {
    Count(size);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
    Count(size);
    const auto align = static_cast<std::size_t>(alignment);
    // aligned_alloc wants a size that is a multiple of the alignment.
    if (void* p = std::aligned_alloc(align, (size + align - 1) / align * align))
        return p;
    throw std::bad_alloc();
}

}  // namespace

namespace test {

int64_t AllocationCount() {
    return g_allocations.load(std::memory_order_relaxed);
}

int64_t ThreadAllocationCount() {
    return t_allocations;
}

void WatchThreadAllocations(AllocationWatcher watcher, void* context) {
    t_watcher = watcher;
    t_watcherContext = context;
}

}  // namespace test

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return AllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return AllocateAligned(size, alignment);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
