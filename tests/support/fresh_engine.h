#pragma once
// FreshEngine: fresh class-level state for one test. Every registered static
// is reset when the fixture is made and again when it goes, and the device's
// persistent and cache folders point into a folder of the test's own.
// Declare it first among a test's members, so it is made first and goes last.
//
//   class MyTest : public ::testing::Test {
//   protected:
//       test::FreshEngine fresh;
//       engine::ManualClock clock;
//       engine::Runtime runtime{&clock};
//   };

#include "engine/core/statics.h"
#include "engine/device/device.h"
#include "tests/support/temp_folder.h"

namespace test {

class FreshEngine {
public:
    FreshEngine() { Restart(); }
    ~FreshEngine() { engine::Statics::ResetAll(); }
    FreshEngine(const FreshEngine&) = delete;
    FreshEngine& operator=(const FreshEngine&) = delete;

    // The next run of the program on the same device: class-level state and
    // unsaved settings are gone, the stored files stay.
    void Restart() {
        engine::Statics::ResetAll();
        engine::Device::SetPersistentDataPath(storage.path() / "persistent");
        engine::Device::SetTemporaryCachePath(storage.path() / "cache");
    }

    TempFolder storage;
};

}  // namespace test
