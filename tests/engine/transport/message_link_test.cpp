// Behaviour shared by both link kinds, over IPv4 and IPv6 loopback.
#include <gtest/gtest.h>

#include <numeric>

#include "engine/transport/address.h"
#include "engine/transport/detail/quic_link.h"
#include "engine/transport/detail/tls_tcp_link.h"
#include "engine/transport/key_pin.h"
#include "engine/transport/message_link.h"
#include "engine/transport/server_identity.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/link_fixture.h"

namespace {

using namespace engine::transport;
using namespace std::chrono_literals;
using test::Bytes;
using test::Text;

// Runs each TEST_P once per entry of AllLinkCases, which names a link kind and a loopback host.
// The pair holds the client, the server and, once the server has taken the connection, the
// accepted link. PumpUntil runs the pair until its condition holds or its time limit passes, so
// the tests alternate between calls on the links and pumping.
class LinkTest : public ::testing::TestWithParam<test::LinkCase> {
protected:
    void SetUp() override {
        if (test::Ipv6LoopbackMissingFor(GetParam().host))
            GTEST_SKIP() << "no IPv6 loopback on this machine";
    }

    // Declared before the pair, so it is constructed first and destroyed last, after the links are
    // gone.
    test::FreshEngine fresh;
    test::LinkPair pair{GetParam().kind, GetParam().host};
};

// Drains every message that arrived at a link into `into`.
void Drain(MessageLink& link, std::vector<ReceivedMessage>& into) {
    // Refilled by each Receive, and push_back copies it. Entries already in the vector stay, so a
    // PumpUntil condition can call Drain again and again until enough has gathered.
    ReceivedMessage message;
    while (link.Receive(message))
        into.push_back(message);
}

TEST_P(LinkTest, MessagesTravelBothWaysInOrder) {
    ASSERT_TRUE(pair.Listen(test::ServerSettingsFor(test::TestIdentity())));
    ASSERT_TRUE(pair.Connect(test::ClientSettingsFor(test::TestIdentity())));
    // Queued while still connecting: they go once the handshake is done.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(pair.client->Send(Bytes("up " + std::to_string(i)), true, uint8_t(i % 3)));
    // Still Connecting, so the sends above were queued and not written to an open link.
    EXPECT_EQ(pair.client->State(), LinkState::Connecting);

    std::vector<ReceivedMessage> atServer;
    ASSERT_TRUE(pair.PumpUntil([&] {
        // accepted stays null until the server has taken the connection, so early turns of the
        // pump have nothing to drain.
        if (pair.accepted)
            Drain(*pair.accepted, atServer);
        return atServer.size() >= 20;
    }));
    ASSERT_EQ(atServer.size(), 20u);
    for (int i = 0; i < 20; ++i) {
        // Messages 0, 1 and 2 went out on channels 0, 1 and 2 and still have to arrive in that
        // order: reliable messages keep one order across channels.
        EXPECT_EQ(Text(atServer[i].bytes), "up " + std::to_string(i));
        EXPECT_EQ(atServer[i].channel, i % 3);
        EXPECT_TRUE(atServer[i].reliable);
    }

    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(pair.accepted->Send(Bytes("down " + std::to_string(i)), true));
    std::vector<ReceivedMessage> atClient;
    ASSERT_TRUE(pair.PumpUntil([&] {
        Drain(*pair.client, atClient);
        return atClient.size() >= 20;
    }));
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(Text(atClient[i].bytes), "down " + std::to_string(i));

    EXPECT_EQ(pair.client->State(), LinkState::Open);
    EXPECT_EQ(pair.accepted->State(), LinkState::Open);
    EXPECT_EQ(pair.client->RemoteAddress(), pair.Address());
    // Loopback: a real sample, far below a millisecond or so.
    EXPECT_GT(pair.client->SmoothedRttMs(), 0.0);
    EXPECT_LT(pair.client->SmoothedRttMs(), 100.0);
    EXPECT_GT(pair.client->Stats().bytesSent, 0u);
}

TEST_P(LinkTest, EmptyMessagesArrive) {
    ASSERT_TRUE(pair.Establish());
    // An empty message still counts: Receive returns true for it and hands over no bytes. The
    // second message shows that the link is still in step afterwards.
    ASSERT_TRUE(pair.client->Send({}, true));
    ASSERT_TRUE(pair.client->Send(Bytes("after"), true));
    std::vector<ReceivedMessage> got;
    ASSERT_TRUE(pair.PumpUntil([&] {
        Drain(*pair.accepted, got);
        return got.size() >= 2;
    }));
    EXPECT_TRUE(got[0].bytes.empty());
    EXPECT_EQ(Text(got[1].bytes), "after");
}

TEST_P(LinkTest, FourMebibyteMessageArrivesWholeBothWays) {
    ASSERT_TRUE(pair.Establish());
    std::vector<uint8_t> big(4u << 20);
    // Neighbouring bytes differ (0, 187 and 119 are the first three), so a lost or shifted piece
    // shows up in the comparison.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
    ASSERT_TRUE(pair.client->Send(big, true));
    // Sent behind the big one to show that a small message does not overtake it.
    ASSERT_TRUE(pair.client->Send(Bytes("tail"), true));

    std::vector<ReceivedMessage> got;
    ASSERT_TRUE(pair.PumpUntil(
        [&] {
            Drain(*pair.accepted, got);
            return got.size() >= 2;
        },
        60s));
    ASSERT_EQ(got[0].bytes.size(), big.size());
    EXPECT_TRUE(got[0].bytes == big);
    EXPECT_EQ(Text(got[1].bytes), "tail");

    ASSERT_TRUE(pair.accepted->Send(got[0].bytes, true));
    std::vector<ReceivedMessage> back;
    ASSERT_TRUE(pair.PumpUntil(
        [&] {
            Drain(*pair.client, back);
            return !back.empty();
        },
        60s));
    EXPECT_TRUE(back[0].bytes == big);
}

TEST_P(LinkTest, WrongPinnedKeyFailsTheConnectAsSecurity) {
    std::string error;
    auto other = GenerateServerIdentity(&error);
    ASSERT_TRUE(other) << error;
    ASSERT_TRUE(pair.Listen(test::ServerSettingsFor(test::TestIdentity())));
    // The server presents TestIdentity while the client pins the other key, so the handshake has
    // to fail on the client's side.
    ASSERT_TRUE(pair.Connect(test::ClientSettingsFor(*other)));
    ASSERT_TRUE(pair.PumpUntil([&] { return pair.client->State() == LinkState::Closed; }));
    EXPECT_EQ(pair.client->CloseDetails().reason, CloseReason::Security);
    EXPECT_NE(pair.client->CloseDetails().text.find("pinned"), std::string::npos)
        << pair.client->CloseDetails().text;
    EXPECT_EQ(pair.accepted, nullptr);
}

// A client of another protocol, or one that names none, is refused during the
// handshake with the TLS alert no_application_protocol (120; QUIC closes with
// the crypto error 0x100 + 120), and never reaches Accept.
TEST_P(LinkTest, ClientWithoutOurAlpnIsRefusedWithTheAlert) {
    for (const char* alpn : {"", "h3", "rtmsg/0"}) {
        SCOPED_TRACE(std::string("ALPN '") + alpn + "'");
        // Hides the fixture's pair. Each ALPN gets its own, so accepted and the close details
        // belong to this attempt alone.
        test::LinkPair pair(GetParam().kind, GetParam().host);
        if (GetParam().kind == LinkKind::Quic)
            pair.client = std::make_unique<detail::QuicClientLink>(alpn);
        else
            pair.client = std::make_unique<detail::TlsTcpClientLink>(alpn);
        ASSERT_TRUE(pair.Listen(test::ServerSettingsFor(test::TestIdentity())));
        ASSERT_TRUE(pair.Connect(test::ClientSettingsFor(test::TestIdentity())));
        // Waits for the end of Connecting, not for Closed, so a client that gets in fails the next
        // check at once instead of running into the time limit.
        ASSERT_TRUE(pair.PumpUntil([&] { return pair.client->State() != LinkState::Connecting; }));
        ASSERT_EQ(pair.client->State(), LinkState::Closed);
        const CloseInfo& close = pair.client->CloseDetails();
        EXPECT_EQ(close.reason, CloseReason::Security) << close.text;
        EXPECT_NE(close.text.find("alert 120"), std::string::npos) << close.text;
        if (GetParam().kind == LinkKind::Quic) {
            EXPECT_EQ(close.code, 0x178u);
        }
        EXPECT_EQ(pair.accepted, nullptr);
    }
}

TEST_P(LinkTest, PinAsSubjectPublicKeyInfoIsAcceptedToo) {
    auto client = test::ClientSettingsFor(test::TestIdentity());
    client.pinnedKeyHex = ToUpperHex(test::TestIdentity().publicKeySpkiDer);
    ASSERT_TRUE(pair.Establish(test::ServerSettingsFor(test::TestIdentity()), client));
}

// The realtime servers' Ed25519 key: pinned by its SubjectPublicKeyInfo, and
// an RSA key of the same certificate name is not taken for it.
TEST_P(LinkTest, AnEd25519ServerIsAcceptedByItsPinOnly) {
    std::string error;
    auto ed = GenerateServerIdentity(KeyKind::Ed25519, &error);
    ASSERT_TRUE(ed) << error;
    ASSERT_TRUE(pair.Establish(test::ServerSettingsFor(*ed), test::ClientSettingsFor(*ed)));

    // A second pair, as the first is already connected. Here the server holds the Ed25519 key and
    // the client pins the RSA one.
    test::LinkPair wrong(GetParam().kind, GetParam().host);
    ASSERT_TRUE(wrong.Listen(test::ServerSettingsFor(*ed)));
    ASSERT_TRUE(wrong.Connect(test::ClientSettingsFor(test::TestIdentity())));
    ASSERT_TRUE(wrong.PumpUntil([&] { return wrong.client->State() == LinkState::Closed; }));
    EXPECT_EQ(wrong.client->CloseDetails().reason, CloseReason::Security);
    EXPECT_EQ(wrong.accepted, nullptr);
}

TEST_P(LinkTest, NobodyListeningIsUnreachable) {
    ASSERT_TRUE(pair.Listen(test::ServerSettingsFor(test::TestIdentity())));
    std::string address = pair.Address();
    pair.server->Stop();  // the port is free again and nobody answers there
    auto client = test::ClientSettingsFor(test::TestIdentity());
    // Bounds the wait for the case that nothing comes back at all, not even a refusal.
    client.connectTimeoutMs = 3000;
    ASSERT_TRUE(pair.client->Connect(address, client));
    ASSERT_TRUE(pair.PumpUntil([&] { return pair.client->State() == LinkState::Closed; }));
    EXPECT_EQ(pair.client->CloseDetails().reason, CloseReason::Unreachable);
}

TEST_P(LinkTest, SilentServerGivesIdleTimeoutAfterTheSetting) {
    constexpr int kIdleMs = 400;
    auto server = test::ServerSettingsFor(test::TestIdentity());
    auto client = test::ClientSettingsFor(test::TestIdentity());
    server.idleTimeoutMs = 5000;  // QUIC takes the smaller: the client's
    client.idleTimeoutMs = kIdleMs;
    ASSERT_TRUE(pair.Establish(server, client));
    // Quiet but alive: keep-alives hold it open past the time-out.
    auto start = std::chrono::steady_clock::now();
    // The condition is never true, so this pumps both ends for the full 800 ms, twice the idle
    // time-out, and its result says nothing.
    pair.PumpUntil([] { return false; }, std::chrono::milliseconds(2 * kIdleMs));
    ASSERT_EQ(pair.client->State(), LinkState::Open);

    // From here on the pump leaves the server alone, so the client gets neither answers nor
    // keep-alives from it.
    pair.serviceServer = false;
    start = std::chrono::steady_clock::now();
    ASSERT_TRUE(pair.PumpUntil([&] { return pair.client->State() == LinkState::Closed; }, 10s));
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    EXPECT_EQ(pair.client->CloseDetails().reason, CloseReason::IdleTimeout);
    // Counted from the last packet heard, which may precede the stop a little.
    EXPECT_GE(elapsed.count(), kIdleMs - 150);
    // With kIdleMs at 400, the two bounds accept 250 to 1400 ms; the upper one leaves a second for
    // timer and scheduling delay.
    EXPECT_LE(elapsed.count(), kIdleMs + 1000);
}

// A code and a text the server closes with; the client has to report both unchanged.
struct ServerCloseCase {
    uint64_t code;
    const char* reason;
};

TEST_P(LinkTest, ServerCloseReachesTheClientWithCodeAndReason) {
    const ServerCloseCase cases[] = {
        {1, "disconnected by the server"},
        {2, "server user limit"},
        {3, "server logic"},
    };
    for (const ServerCloseCase& c : cases) {
        SCOPED_TRACE(c.reason);
        test::LinkPair pair(GetParam().kind, GetParam().host);
        ASSERT_TRUE(pair.Establish());
        // Sent before the close: delivered before it.
        ASSERT_TRUE(pair.accepted->Send(Bytes("last words"), true));
        pair.accepted->Close(c.code, c.reason);
        // Close ends sending at once, even though the message queued before it still goes out.
        EXPECT_FALSE(pair.accepted->Send(Bytes("too late"), true));
        ASSERT_TRUE(pair.PumpUntil([&] {
            return pair.client->State() == LinkState::Closed &&
                   pair.accepted->State() == LinkState::Closed;
        }));
        EXPECT_EQ(pair.client->CloseDetails().reason, CloseReason::Remote);
        EXPECT_EQ(pair.client->CloseDetails().code, c.code);
        EXPECT_EQ(pair.client->CloseDetails().text, c.reason);
        EXPECT_EQ(pair.accepted->CloseDetails().reason, CloseReason::Local);
        ReceivedMessage message;
        // Messages that arrived before the close stay readable after the link is Closed.
        ASSERT_TRUE(pair.client->Receive(message));
        EXPECT_EQ(Text(message.bytes), "last words");
        EXPECT_FALSE(pair.client->Receive(message));
    }
}

TEST_P(LinkTest, ClientCloseReachesTheServerAndTheClientCanConnectAgain) {
    ASSERT_TRUE(pair.Establish());
    pair.client->Close(7, "bye");
    // Close only starts the shutdown; the pair has to be pumped until both ends are Closed.
    EXPECT_EQ(pair.client->State(), LinkState::Closing);
    ASSERT_TRUE(pair.PumpUntil([&] {
        return pair.client->State() == LinkState::Closed &&
               pair.accepted->State() == LinkState::Closed;
    }));
    EXPECT_EQ(pair.accepted->CloseDetails().reason, CloseReason::Remote);
    EXPECT_EQ(pair.accepted->CloseDetails().code, 7u);
    EXPECT_EQ(pair.accepted->CloseDetails().text, "bye");
    EXPECT_EQ(pair.client->CloseDetails().reason, CloseReason::Local);

    // Drops the finished link. Otherwise the check for accepted below would be met by the old
    // connection, before the server had taken the new one.
    pair.accepted.reset();
    ASSERT_TRUE(pair.Connect(test::ClientSettingsFor(test::TestIdentity())));
    ASSERT_TRUE(
        pair.PumpUntil([&] { return pair.accepted && pair.client->State() == LinkState::Open; }));
    ASSERT_TRUE(pair.client->Send(Bytes("again"), true));
    ReceivedMessage message;
    ASSERT_TRUE(pair.PumpUntil([&] { return pair.accepted->Receive(message); }));
    EXPECT_EQ(Text(message.bytes), "again");
}

TEST_P(LinkTest, SendRefusesOversizeAndFullQueue) {
    auto client = test::ClientSettingsFor(test::TestIdentity());
    client.maxMessageBytes = 1000;
    client.maxQueuedBytes = 5000;
    ASSERT_TRUE(pair.Listen(test::ServerSettingsFor(test::TestIdentity())));
    ASSERT_TRUE(pair.Connect(client));
    std::vector<uint8_t> message(1000);
    EXPECT_FALSE(pair.client->Send(std::vector<uint8_t>(1001), true));
    int taken = 0;
    // Nothing pumps in this loop, so the queue can only fill. With 1000-byte messages 5000 bytes
    // hold five, or four if 6-byte frame headers count too (5 x 1006 = 5030). The bound of 100
    // ends the loop for a link that never refuses.
    while (pair.client->Send(message, true) && taken < 100)
        ++taken;
    EXPECT_GE(taken, 4);
    EXPECT_LE(taken, 5);
}

TEST_P(LinkTest, OversizeIncomingMessageFailsTheLink) {
    auto server = test::ServerSettingsFor(test::TestIdentity());
    // Only the server's limit is lowered, so the client lets the 1001 bytes go and the receiving
    // side has to refuse them.
    server.maxMessageBytes = 1000;
    ASSERT_TRUE(pair.Establish(server, test::ClientSettingsFor(test::TestIdentity())));
    ASSERT_TRUE(pair.client->Send(std::vector<uint8_t>(1001), true));
    ASSERT_TRUE(pair.PumpUntil([&] { return pair.accepted->State() == LinkState::Closed; }));
    EXPECT_EQ(pair.accepted->CloseDetails().reason, CloseReason::Failed);
    ReceivedMessage message;
    // No part of the refused message is handed out.
    EXPECT_FALSE(pair.accepted->Receive(message));
}

// The server answers every message; the client sends on and reads nothing.
// Once the client's side is full, the server's answers back up: the server
// stops reading (the client can send no more than the buffers hold), and
// drops the client when nothing of its output is taken for the idle time-out.
TEST_P(LinkTest, APeerThatReadsNothingIsHeldBackAndDropped) {
    auto server = test::ServerSettingsFor(test::TestIdentity());
    server.maxQueuedBytes = 1u << 20;
    // The server is to be the side that gives up: it waits 1 second, while the client's 30 seconds
    // outlast the 20 seconds of pumping below.
    server.idleTimeoutMs = 1000;
    auto client = test::ClientSettingsFor(test::TestIdentity());
    client.idleTimeoutMs = 30000;
    ASSERT_TRUE(pair.Establish(server, client));
    const std::vector<uint8_t> message(64 * 1024, 0x42);
    // Counts what the client's queue took, while answered counts what the server read. At the end
    // sent must lead by more than 2 MiB, half of the 4 MiB the client tops its queue up to.
    uint64_t sent = 0;
    uint64_t answered = 0;
    ReceivedMessage received;
    bool dropped = pair.PumpUntil(
        [&] {
            // Tops up the client's queue without ever calling Receive, which is what makes the
            // answers pile up. A refused Send ends the loop uncounted.
            while (pair.client->Stats().queuedBytes < (4u << 20) &&
                   pair.client->Send(message, true))
                sent += message.size();
            while (pair.accepted->Receive(received)) {
                answered += received.bytes.size();
                pair.accepted->Send(received.bytes, true);  // refused once full
            }
            // One message over the limit is tolerated: 1048576 + 65536 = 1114112 bytes.
            EXPECT_LE(pair.accepted->Stats().queuedBytes, server.maxQueuedBytes + message.size());
            return pair.accepted->State() == LinkState::Closed;
        },
        20s);
    ASSERT_TRUE(dropped) << "sent " << sent << ", read by the server " << answered;
    EXPECT_EQ(pair.accepted->CloseDetails().reason, CloseReason::Failed);
    EXPECT_NE(pair.accepted->CloseDetails().text.find("takes nothing"), std::string::npos)
        << pair.accepted->CloseDetails().text;
    // Held back: what the client still holds never reached the server.
    EXPECT_LT(answered + (2u << 20), sent);
}

// Runs only where the machine has no IPv6 (skipped elsewhere): the connect
// fails at once instead of timing out later.
TEST(ClientLinkConnect, Ipv6WithoutIpv6IsRefusedAtOnce) {
    if (Ipv6LoopbackAvailable())
        GTEST_SKIP() << "this machine has IPv6";
    // Connect has to report this through its return value and the error text; no pumping is
    // involved.
    for (LinkKind kind : {LinkKind::Quic, LinkKind::TlsTcp}) {
        auto link = MakeClientLink(kind);
        std::string error;
        EXPECT_FALSE(
            link->Connect("[::1]:5000", test::ClientSettingsFor(test::TestIdentity()), &error));
        EXPECT_NE(error.find("IPv6"), std::string::npos) << error;
    }
}

// The case name becomes the end of each test's name, so it must be unique and made of letters,
// digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Kinds, LinkTest, ::testing::ValuesIn(test::AllLinkCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ClientLinkConnect, RefusedAtOnce) {
    const ClientSettings good = test::ClientSettingsFor(test::TestIdentity());
    ClientSettings no_pin = good;
    no_pin.pinnedKeyHex.clear();
    ClientSettings bad_pin = good;
    // Starts like a DER sequence, but Z is no hex digit.
    bad_pin.pinnedKeyHex = "3082ZZ";
    // The rows point at the settings above, which outlive the loops. The last two share one
    // address with different settings, so there only the pin can be the cause.
    const struct {
        const char* address;
        const ClientSettings* settings;
    } cases[] = {
        {"127.0.0.1", &good},          // no port
        {"127.0.0.1:0", &good},        // no port
        {"::1:5000", &good},           // IPv6 without brackets
        {"example.com:5000", &good},   // names are not looked up
        {"127.0.0.1:5000", &no_pin},   // no accept-all without a pin
        {"127.0.0.1:5000", &bad_pin},  // a pin that is no key
    };
    for (LinkKind kind : {LinkKind::Quic, LinkKind::TlsTcp}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.address);
            auto link = MakeClientLink(kind);
            std::string error;
            // Bad arguments are refused within the call itself: this test starts no server, and
            // the link is Closed straight away without being pumped.
            EXPECT_FALSE(link->Connect(c.address, *c.settings, &error));
            EXPECT_FALSE(error.empty());
            EXPECT_EQ(link->State(), LinkState::Closed);
        }
    }
}

}  // namespace
