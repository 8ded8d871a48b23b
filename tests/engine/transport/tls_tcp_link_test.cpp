// The TLS-over-TCP server driven by a client of our own making that sends
// frames by hand, as a hostile peer would.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/transport/message_link.h"
#include "tests/engine/transport/raw_tls_client.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/link_fixture.h"

namespace {

using namespace engine::transport;
using namespace std::chrono_literals;

class TlsTcpFloodTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    // Listens with `settings` and completes a raw client's handshake.
    void Open(const ServerSettings& settings) {
        ASSERT_TRUE(pair.Listen(settings));
        std::string error;
        ASSERT_TRUE(raw.Connect(pair.Address(), {.alpn = "rtmsg-tls/1"}, &error)) << error;
        RawTlsClient::Handshake step = RawTlsClient::Handshake::Pending;
        // (A handshake step after the handshake would be a key update.)
        ASSERT_TRUE(pair.PumpUntil([&] {
            if (step == RawTlsClient::Handshake::Pending)
                step = raw.Step();
            return step != RawTlsClient::Handshake::Pending && pair.accepted;
        }));
        ASSERT_EQ(step, RawTlsClient::Handshake::Done) << raw.FailureText();
    }

    using RawTlsClient = test::RawTlsClient;
    test::LinkPair pair{LinkKind::TlsTcp, "127.0.0.1"};
    RawTlsClient raw;
};

// Every Ping is owed a Pong, but a client that never reads must not make the
// server keep one per Ping: the queue stays a frame or two while the Pings
// go on arriving, and the link stays open on them.
TEST_F(TlsTcpFloodTest, PingsWithoutReadingQueueNoPongs) {
    ASSERT_NO_FATAL_FAILURE(Open(test::ServerSettingsFor(test::TestIdentity())));
    const std::vector<uint8_t> pings = test::PingFrames(16 * 1024);
    constexpr uint64_t kFlood = 32u << 20;
    uint64_t flooded = 0;
    uint64_t maxQueued = 0;
    ASSERT_TRUE(pair.PumpUntil(
        [&] {
            int64_t n = raw.WriteRepeated(pings, std::min<uint64_t>(kFlood - flooded, 1u << 20));
            if (n > 0)
                flooded += static_cast<uint64_t>(n);
            maxQueued = std::max(maxQueued, pair.accepted->Stats().queuedBytes);
            return flooded >= kFlood || pair.accepted->State() != LinkState::Open;
        },
        60s))
        << "flooded " << flooded;
    EXPECT_EQ(pair.accepted->State(), LinkState::Open)
        << ToString(pair.accepted->CloseDetails().reason) << ": "
        << pair.accepted->CloseDetails().text;
    EXPECT_LT(maxQueued, 1024u);
}

}  // namespace
