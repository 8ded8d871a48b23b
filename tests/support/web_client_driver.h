#pragma once
// WebClientDriver: the client's web layer pointed at a LocalBackendFixture
// (transfers configured, every region's base URL at the backend) and driven
// frame by frame on the test's runtime with a manual clock.
//
// Transfers are real; game time stands still while one is in flight and
// moves in frames of 1/60 s otherwise, so retry waits are exact and no test
// sleeps on the engine clock.
//
//   test::FreshEngine fresh;
//   engine::ManualClock clock;
//   engine::Runtime runtime{&clock};
//   test::LocalBackendFixture server;
//   test::WebClientDriver web{runtime, server};
//
// Header-only: a test using it links game_net and what LocalBackendFixture
// needs.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/runtime.h"
#include "engine/http/transfer.h"
#include "game/net/web_urls.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/local_backend_fixture.h"

namespace test {

class WebClientDriver {
public:
    static constexpr double kFrame = 1.0 / 60.0;

    WebClientDriver(engine::Runtime& runtime, LocalBackendFixture& server)
        : runtime_(runtime), server_(server) {
        Configure();
    }
    WebClientDriver(const WebClientDriver&) = delete;
    WebClientDriver& operator=(const WebClientDriver&) = delete;

    // What a program sets at start: transfers, the backend's hosts and key.
    void Configure() {
        server_.ConfigureTransfers();
        WebUrls::SetHosts(WebHosts::AllAt(server_.local.BaseUrl()));
    }

    // The next run of the client on the same device (see FreshEngine::Restart),
    // set up again as a program would.
    void Restart(FreshEngine& fresh) {
        fresh.Restart();
        Configure();
    }

    // Runs frames until the predicate holds: no game time while a transfer
    // is in flight, a frame of game time otherwise. False after `limit` of
    // real time.
    bool Drive(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        return DriveWith(
            done, [this] { Frame(); }, limit);
    }

    // Realtime servers without a service thread of their own answer after
    // each frame, so client and servers take turns in this thread.
    void Frame() {
        FrameWith(runtime_, [this] { server_.local.Service(); });
    }

    // The same for servers of another kind: `service` answers after each frame.
    static void FrameWith(engine::Runtime& runtime, const std::function<void()>& service) {
        if (engine::http::RunningCount() > 0) {
            runtime.Step(0.0);
            engine::http::WaitForActivity(5);
        } else {
            runtime.Step(kFrame);
        }
        service();
    }
    static bool DriveWith(const std::function<bool()>& done, const std::function<void()>& frame,
                          std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            frame();
        }
        return true;
    }

    // Lets `seconds` of game time pass, serving transfers meanwhile.
    void Advance(double seconds) {
        const double end = engine::Time::time() + seconds - 1e-9;
        Drive([end] { return engine::Time::time() >= end; });
    }

    // Calls the backend saw of one page and act.
    std::vector<backend::RequestLogEntry> Calls(const std::string& page,
                                                const std::string& act) const {
        std::vector<backend::RequestLogEntry> out;
        for (auto& e : server_.local.Web().Requests().Entries())
            if (e.page == page && e.act == act)
                out.push_back(std::move(e));
        return out;
    }

private:
    engine::Runtime& runtime_;
    LocalBackendFixture& server_;
};

}  // namespace test
