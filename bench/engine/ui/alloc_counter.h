#pragma once
// Counts calls of the global operator new in the benchmark program.

#include <cstdint>

int64_t AllocationCount();
