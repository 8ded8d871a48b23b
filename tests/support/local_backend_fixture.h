#pragma once
// LocalBackendFixture: the local backend started in the test's own process:
// the web API over HTTPS on a loopback port and the realtime servers on an
// in-process loopback network, with the backend's key pinned and transfer
// time-outs of a few seconds. Declare it after the test's FreshEngine; when
// it goes, the client's class-level state goes first, so the backend's stop
// finds the client's connections closed.
//
// Header-only: a test using it links backend_local, engine_http and
// engine_realtime.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "backend/local/local_backend.h"
#include "engine/core/clock.h"
#include "engine/core/statics.h"
#include "engine/http/config.h"
#include "engine/realtime/loopback.h"

namespace test {

class LocalBackendFixture {
public:
    // The realtime servers run on the fixture's loopback network unless the
    // options name transports of their own, or on real sockets (QUIC and TLS
    // over TCP on 127.0.0.1, presenting the pinned key) when asked.
    explicit LocalBackendFixture(backend::LocalBackendOptions options = {},
                                 bool realSockets = false) {
        if (!options.udp && !realSockets)
            options.udp = network;
        if (!options.tcp && !realSockets)
            options.tcp = network;
        // Rooms keep the time limits tests give them unless a test asks.
        if (options.roundMinutes < 0)
            options.roundMinutes = 0;
        std::string error;
        started = local.Start(options, &error);
        EXPECT_TRUE(started) << error;
        ConfigureTransfers();
    }
    ~LocalBackendFixture() {
        engine::Statics::ResetAll();
        local.Stop();
    }
    LocalBackendFixture(const LocalBackendFixture&) = delete;
    LocalBackendFixture& operator=(const LocalBackendFixture&) = delete;

    // The backend's key, and time-outs that a busy machine stays well inside
    // (the connect one covers the TLS handshake, a store write may wait on a
    // busy disk) yet below the tests' drive limits, so a silent server still
    // ends as a transfer error. A test of a hanging server sets short ones.
    void ConfigureTransfers() const {
        engine::http::Config config;
        config.pinnedKeyHex = local.PinnedKeyHex();
        config.connectTimeoutMs = 5000;
        config.lowSpeedTimeSeconds = 5;
        engine::http::Configure(config);
    }

    engine::SystemClock clock;
    std::shared_ptr<engine::realtime::LoopbackNetwork> network =
        std::make_shared<engine::realtime::LoopbackNetwork>(clock);
    backend::LocalBackend local;
    bool started = false;
};

}  // namespace test
