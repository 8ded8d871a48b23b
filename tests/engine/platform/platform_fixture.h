#pragma once
// A runtime on a manual clock with the Linux provider's stores in the
// test's folder and the desktop kept out of it. `NextRun` is the client's
// next start on the same install: class-level state goes, the files stay.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/platform/linux_provider.h"
#include "engine/platform/services.h"
#include "engine/resources/resources.h"
#include "tests/support/data_folder.h"
#include "tests/support/fresh_engine.h"

namespace test {

class LinuxPlatformTest : public ::testing::Test {
protected:
    LinuxPlatformTest() {
        options.desktopNotifications = false;
        options.playerName = "Dana";
        options.analyticsFile = fresh.storage / "analytics.jsonl";
        Install();
    }

    void Install() { engine::platform::InstallLinuxProvider(options); }

    void NextRun() {
        fresh.Restart();
        engine::Resources::SetDataFolder(data.path());
        Install();
    }

    void WriteData(const std::string& path, const std::string& text) {
        data.Write(path, text);
        engine::Resources::Refresh();
    }

    FreshEngine fresh;
    DataFolder data;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    engine::LogCapture log;
    engine::platform::LinuxProviderOptions options;
};

}  // namespace test
