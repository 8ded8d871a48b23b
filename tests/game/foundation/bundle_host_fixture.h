#pragma once
// A manual-clock runtime on an Android device whose packaged assets are
// served by the local backend from bundle folders the test writes, with a
// data folder of its own. Web transfers run in real time; Drive steps the
// game clock only while none is in flight.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include "backend/local/local_backend.h"
#include "engine/core/runtime.h"
#include "engine/device/device.h"
#include "engine/http/transfer.h"
#include "engine/resources/asset_bundle.h"
#include "engine/resources/resources.h"
#include "tests/support/local_backend_fixture.h"

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "tests/support/fresh_engine.h"

namespace test {

class BundleHostTest : public ::testing::Test {
protected:
    FreshEngine fresh;
    engine::LogCapture log;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    BundleHostTest() {
        engine::Device::SetPlatform(engine::Platform::Android);
        engine::Resources::SetDataFolder(data.path());
        backend.local.Api().Bundles().SetFolder(data.path() / "bundles");
        engine::AssetBundles::SetPackagedAssetsUrl(backend.local.BundlesUrl());
    }
    // A bundle folder with one texture asset.
    void WriteTextureBundle(const std::string& name, int width = 256) {
        Write("bundles/" + name + "/bundle.json",
              R"({"assets": [{"name": ")" + name + R"(", "type": "texture", "width": )" +
                  std::to_string(width) + R"(, "height": 128}]})");
    }
    void Write(const std::filesystem::path& relative, const std::string& text) {
        const auto file = data.path() / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }

    // Calls of the asset host for that file name.
    size_t Fetches(const std::string& name) {
        size_t n = 0;
        for (const auto& e : backend.local.Web().Requests().Entries())
            n += e.page == "bundles" && e.act == name;
        return n;
    }

    // Steps frames of `frame` seconds until `done` or the game-time limit.
    // Game time stands still while a transfer is in flight, so waits between
    // attempts are exact however long the host takes to answer; `realLimit`
    // bounds the whole wait.
    bool Drive(const std::function<bool()>& done, double limit = 60.0, double frame = 0.05,
               std::chrono::milliseconds realLimit = std::chrono::seconds(60)) {
        const double end = engine::Time::time() + limit;
        const auto deadline = std::chrono::steady_clock::now() + realLimit;
        while (!done()) {
            if (engine::Time::time() > end || std::chrono::steady_clock::now() >= deadline)
                return false;
            if (engine::http::RunningCount() > 0) {
                runtime.Step(0.0);
                engine::http::WaitForActivity(5);
            } else {
                runtime.Step(frame);
            }
        }
        return true;
    }

    TempFolder data;
    LocalBackendFixture backend;
};

}  // namespace test
