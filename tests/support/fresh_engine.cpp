// Compiles the fixtures that need only the engine's core on their own, so each
// header stays self-contained.
#include "tests/support/fresh_engine.h"
#include "tests/support/event_recorder.h"
#include "tests/support/problem_reports.h"
