#pragma once
// A runtime on a manual clock, on top of a fresh engine. Tests step it.

#include "engine/core/clock.h"
#include "engine/core/runtime.h"
#include "tests/support/engine_fixture.h"

namespace test {

class RuntimeTest : public EngineTest {
protected:
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
};

}  // namespace test
