// A transfer to a server that cannot be reached or never answers ends as an
// error within its (test-short) time-outs; it never hangs.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "engine/http/config.h"
#include "engine/http/transfer.h"
#include "tests/engine/http/raw_server.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/poll_transfers.h"

namespace {

using namespace std::chrono_literals;
using test::RawServer;

enum class Target { ClosedPort, Silent, NoAccept, Trickle };

struct TimeoutCase {
    const char* name;
    Target target;
    const char* scheme;
    const char* errorPart;
    // The error must not come before this: it is the time-out, not a refusal.
    std::chrono::milliseconds notBefore;
    long status = 0;  // the answer's status, when its head came
    friend void PrintTo(const TimeoutCase& c, std::ostream* os) { *os << c.name; }
};

class TransferTimeoutTest : public ::testing::TestWithParam<TimeoutCase> {
protected:
    test::FreshEngine fresh;

    TransferTimeoutTest() {
        engine::http::Config config;
        config.connectTimeoutMs = 300;
        config.lowSpeedTimeSeconds = 1;
        config.totalTimeoutMs = 1500;
        // A trickle must meet the overall limit, not the low-speed one: a
        // loaded machine can slow the trickle below the low-speed rate.
        if (GetParam().target == Target::Trickle)
            config.lowSpeedTimeSeconds = 30;
        // Any valid key: the silent TLS server never shows one.
        config.pinnedKeyHex = "3006020105020103";
        engine::http::Configure(config);
    }
};

int ClosedPort() {
    RawServer gone(RawServer::Mode::Silent);
    return gone.port();
}

TEST_P(TransferTimeoutTest, EndsAsAnErrorInTime) {
    const TimeoutCase& c = GetParam();
    std::unique_ptr<RawServer> server;
    std::string url;
    if (c.target == Target::ClosedPort) {
        url = std::string(c.scheme) + "://127.0.0.1:" + std::to_string(ClosedPort()) + "/";
    } else {
        const RawServer::Mode mode = c.target == Target::Silent    ? RawServer::Mode::Silent
                                     : c.target == Target::Trickle ? RawServer::Mode::Trickle
                                                                   : RawServer::Mode::NoAccept;
        server =
            std::make_unique<RawServer>(mode, "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n");
        url = server->Url(c.scheme, "/ajax.php?page=a&act=b");
    }
    const auto start = std::chrono::steady_clock::now();
    auto t = engine::http::Transfer::Get(url);
    t->Send();
    ASSERT_TRUE(test::PollUntilDone(t, 5s)) << "still running: " << t->url();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(t->Failed());
    EXPECT_NE(t->error().find(c.errorPart), std::string::npos) << t->error();
    EXPECT_GE(elapsed, c.notBefore) << t->error();
    EXPECT_EQ(t->responseCode(), c.status);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TransferTimeoutTest,
    ::testing::Values(
        TimeoutCase{"ClosedPort", Target::ClosedPort, "http", "Cannot connect", 0ms},
        TimeoutCase{"ClosedPortHttps", Target::ClosedPort, "https", "Cannot connect", 0ms},
        // Connected, request sent, no byte back: the low-speed abort.
        TimeoutCase{"SilentHttp", Target::Silent, "http", "Request timeout", 900ms},
        // The TLS handshake never completes: the connect time-out covers it.
        TimeoutCase{"SilentHttps", Target::Silent, "https", "Request timeout", 250ms},
        // The TCP handshake never completes.
        TimeoutCase{"NoAcceptHttp", Target::NoAccept, "http", "Request timeout", 250ms},
        // Ten bytes a second keep above the low-speed limit: the overall
        // time-out ends it.
        TimeoutCase{"TrickleHttp", Target::Trickle, "http", "Request timeout", 1400ms, 200}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
