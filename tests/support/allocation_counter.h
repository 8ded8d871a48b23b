#pragma once
// AllocationCount: heap allocations (calls of the global operator new) made
// by this program so far. A program that links test_allocation_counter gets
// counting allocation functions in place of the standard ones; the benchmarks
// report allocations per iteration with it, and the idle-frame tests check
// that an idle frame makes none.

#include <cstdint>

namespace test {

int64_t AllocationCount();

}  // namespace test
