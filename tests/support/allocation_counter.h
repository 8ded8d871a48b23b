#pragma once
// AllocationCount: heap allocations (calls of the global operator new) made
// by this program so far. A program that links test_allocation_counter gets
// counting allocation functions in place of the standard ones; the benchmarks
// report allocations per iteration with it, and the idle-frame tests check
// that an idle frame makes none.
//
// ThreadAllocationCount: the same, made by the calling thread alone, so that
// a frame's figure leaves out what other threads (a backend's servers) did
// meanwhile.
//
// WatchThreadAllocations: calls `watcher` with the size of every allocation
// the calling thread makes from now on (nullptr stops it), to find where a
// frame allocates. Allocations the watcher makes itself are counted and not
// reported again.

#include <cstddef>
#include <cstdint>

namespace test {

int64_t AllocationCount();
int64_t ThreadAllocationCount();

using AllocationWatcher = void (*)(std::size_t size, void* context);
void WatchThreadAllocations(AllocationWatcher watcher, void* context = nullptr);

}  // namespace test
