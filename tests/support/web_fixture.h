#pragma once
// A fresh engine with the local backend's web server started on a free
// loopback port, its key pinned, and short transfer time-outs. Transfers are
// driven the way the frame loop drives them: PollIO runs, with a bounded
// wait on the sockets in between.
//
// Header-only: a test using it links engine_http and backend_web.

#include <chrono>
#include <functional>
#include <string>

#include "backend/web/web_server.h"
#include "engine/core/frame_hooks.h"
#include "engine/http/config.h"
#include "engine/http/transfer.h"
#include "tests/support/engine_fixture.h"

namespace test {

// Runs PollIO until `done` holds or `limit` passes; false on time-out.
inline bool PollUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        engine::FrameHooks::Run(engine::FramePhase::PollIO);
        engine::http::WaitForActivity(5);
    }
    return true;
}

inline bool PollUntilDone(const engine::http::TransferPtr& t,
                          std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    return PollUntil([&] { return t->isDone(); }, limit);
}

class WebTest : public EngineTest {
protected:
    WebTest() {
        started = server.Start();
        engine::http::Config config;
        config.pinnedKeyHex = server.PinnedKeyHex();
        config.connectTimeoutMs = 500;
        config.lowSpeedTimeSeconds = 1;
        engine::http::Configure(config);
    }
    ~WebTest() override {
        // Client connections first, so the server's stop finds them closed.
        engine::Statics::ResetAll();
        server.Stop();
    }

    // Sends a GET of the base URL followed by `query` and waits for it.
    engine::http::TransferPtr Fetch(const std::string& query) {
        auto t = engine::http::Transfer::Get(server.BaseUrl() + query);
        t->Send();
        EXPECT_TRUE(PollUntilDone(t)) << query;
        return t;
    }

    backend::WebServer server;
    bool started = false;
};

}  // namespace test
