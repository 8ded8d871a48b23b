#pragma once
// Base fixture: every test starts from fresh class-level state, keeps its
// stored settings and files in a folder of its own, and can read what was
// logged.

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/statics.h"
#include "engine/device/device.h"
#include "tests/support/temp_folder.h"

namespace test {

class EngineTest : public ::testing::Test {
protected:
    EngineTest() {
        engine::Statics::ResetAll();
        engine::Device::SetPersistentDataPath(storage.path() / "persistent");
        engine::Device::SetTemporaryCachePath(storage.path() / "cache");
    }
    ~EngineTest() override { engine::Statics::ResetAll(); }

    TempFolder storage;
    engine::LogCapture log;
};

}  // namespace test
