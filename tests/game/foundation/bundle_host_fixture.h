#pragma once
// A manual-clock runtime on an Android device whose packaged assets are
// served by the local backend from bundle folders the test writes, with a
// data folder of its own. Web transfers run in real time, so Drive steps
// the game clock while waiting on their sockets.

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
    bool Drive(const std::function<bool()>& done, double limit = 60.0, double frame = 0.05) {
        const double end = engine::Time::time() + limit;
        while (!done()) {
            if (engine::Time::time() > end)
                return false;
            runtime.Step(frame);
            engine::http::WaitForActivity(2);
        }
        return true;
    }

    TempFolder data;
    LocalBackendFixture backend;
};

}  // namespace test
