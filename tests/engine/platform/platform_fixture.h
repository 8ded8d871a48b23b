#pragma once
// A runtime on a manual clock with the Linux provider's stores in the
// test's folder and the desktop kept out of it. `NextRun` is the client's
// next start on the same install: class-level state goes, the files stay.

#include <fstream>
#include <string>

#include "engine/core/runtime.h"
#include "engine/device/device.h"
#include "engine/platform/linux_provider.h"
#include "engine/platform/services.h"
#include "engine/resources/resources.h"
#include "tests/support/runtime_fixture.h"

namespace test {

class LinuxPlatformTest : public RuntimeTest {
protected:
    LinuxPlatformTest() {
        std::filesystem::create_directories(storage / "data" / "platform");
        engine::Resources::SetDataFolder(storage / "data");
        options.desktopNotifications = false;
        options.playerName = "Dana";
        options.analyticsFile = storage / "analytics.jsonl";
        Install();
    }

    void Install() { engine::platform::InstallLinuxProvider(options); }

    void NextRun() {
        engine::Statics::ResetAll();
        engine::Device::SetPersistentDataPath(storage.path() / "persistent");
        engine::Resources::SetDataFolder(storage / "data");
        Install();
    }

    void WriteData(const std::string& path, const std::string& text) {
        std::ofstream(storage / "data" / path) << text;
        engine::Resources::Refresh();
    }

    engine::platform::LinuxProviderOptions options;
};

}  // namespace test
