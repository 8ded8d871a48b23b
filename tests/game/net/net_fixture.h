#pragma once
// The client's web layer against the local backend started in the test: a
// runtime on a manual clock, the backend on loopback with its key pinned,
// every region's base URL at the backend, short transfer time-outs.
//
// Transfers are real; game time stands still while one is in flight and
// moves in frames of 1/60 s otherwise, so retry waits are exact and no
// test sleeps on the engine clock.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/device/device.h"
#include "engine/http/transfer.h"
#include "game/net/web_urls.h"
#include "tests/support/local_backend_fixture.h"
#include "tests/support/runtime_fixture.h"

namespace test {

class NetTest : public RuntimeTest {
protected:
    static constexpr double kFrame = 1.0 / 60.0;

    NetTest() { ConfigureClient(); }
    explicit NetTest(backend::LocalBackendOptions options, bool realSockets = false)
        : harness(std::move(options), realSockets) {
        ConfigureClient();
    }
    ~NetTest() override {
        // Client transfers first, so the server's stop finds them gone.
        engine::Statics::ResetAll();
        local.Stop();
    }

    // What a program sets at start: transfers, the backend's hosts and key.
    void ConfigureClient() {
        harness.ConfigureTransfers();
        WebUrls::SetHosts(WebHosts::AllAt(local.BaseUrl()));
    }

    // The next run of the client on the same device: class-level state and
    // unsaved settings are gone, the stored files stay.
    void RestartClient() {
        engine::Statics::ResetAll();
        engine::Device::SetPersistentDataPath(storage.path() / "persistent");
        engine::Device::SetTemporaryCachePath(storage.path() / "cache");
        ConfigureClient();
    }

    // Runs frames until the predicate holds: no game time while a transfer
    // is in flight, a frame of game time otherwise. False after `limit` of
    // real time.
    bool Drive(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            Frame();
        }
        return true;
    }

    // Realtime servers without a service thread of their own answer after
    // each frame, so client and servers take turns in this thread.
    void Frame() {
        if (engine::http::RunningCount() > 0) {
            runtime.Step(0.0);
            engine::http::WaitForActivity(5);
        } else {
            runtime.Step(kFrame);
        }
        local.Service();
    }

    // Lets `seconds` of game time pass, serving transfers meanwhile.
    void Advance(double seconds) {
        const double end = engine::Time::time() + seconds - 1e-9;
        Drive([end] { return engine::Time::time() >= end; });
    }

    // Calls the backend saw of one page and act.
    std::vector<backend::RequestLogEntry> Calls(const std::string& page, const std::string& act) {
        std::vector<backend::RequestLogEntry> out;
        for (auto& e : local.Web().Requests().Entries())
            if (e.page == page && e.act == act)
                out.push_back(std::move(e));
        return out;
    }

    // Problem reports handed over so far.
    std::vector<std::string> Reports() const {
        static constexpr std::string_view kHandOver =
            "Uncaught exception in ExceptionAnalytic.LateUpdate on \"ExceptionAnalytic\": ";
        std::vector<std::string> out;
        for (const auto& line : log.Lines())
            if (line.text.starts_with(kHandOver))
                out.push_back(line.text.substr(kHandOver.size()));
        return out;
    }

    LocalBackendFixture harness;
    backend::LocalBackend& local = harness.local;
    const bool started = harness.started;
};

}  // namespace test
