#pragma once
// Base fixture: every test starts from fresh class-level state and can read
// what was logged.

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/statics.h"

namespace test {

class EngineTest : public ::testing::Test {
protected:
    EngineTest() { engine::Statics::ResetAll(); }
    ~EngineTest() override { engine::Statics::ResetAll(); }

    engine::LogCapture log;
};

}  // namespace test
