#pragma once
// WebServerFixture: the local backend's web server alone, started on a free
// loopback port with its key pinned and transfer time-outs of a few seconds.
// Declare it after the test's FreshEngine.
//
// Header-only: a test using it links engine_http and backend_web.

#include <string>

#include <gtest/gtest.h>

#include "backend/web/web_server.h"
#include "engine/core/statics.h"
#include "engine/http/config.h"
#include "engine/http/transfer.h"
#include "tests/support/poll_transfers.h"

namespace test {

class WebServerFixture {
public:
    WebServerFixture() {
        started = server.Start();
        engine::http::Config config;
        config.pinnedKeyHex = server.PinnedKeyHex();
        // The connect time-out covers the TLS handshake, which on a busy
        // machine can take most of a second; time-out tests set their own.
        config.connectTimeoutMs = 5000;
        config.lowSpeedTimeSeconds = 5;
        engine::http::Configure(config);
    }
    ~WebServerFixture() {
        // Client connections first, so the server's stop finds them closed.
        engine::Statics::ResetAll();
        server.Stop();
    }
    WebServerFixture(const WebServerFixture&) = delete;
    WebServerFixture& operator=(const WebServerFixture&) = delete;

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
