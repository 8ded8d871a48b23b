// What only QUIC does: datagrams, their fallback to the stream, session
// resumption, and recovery from loss (a relay between client and server drops packets at random).
#include "engine/transport/message_link.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "engine/transport/address.h"
#include "engine/transport/detail/handshake_gate.h"
#include "engine/transport/server_identity.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/link_fixture.h"
#include "tests/support/lossy_relay.h"

namespace {

using namespace engine::transport;
using namespace std::chrono_literals;
using test::Bytes;
using test::Text;

class QuicLinkTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    test::LinkPair pair{LinkKind::Quic, "127.0.0.1"};
};

TEST_F(QuicLinkTest, UnreliableMessagesGoAsDatagrams) {
    ASSERT_TRUE(pair.Establish());
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(pair.client->Send(Bytes("move " + std::to_string(i)), false, 1));
    std::vector<ReceivedMessage> got;
    ASSERT_TRUE(pair.PumpUntil([&] {
        ReceivedMessage m;
        while (pair.accepted->Receive(m))
            got.push_back(m);
        return got.size() >= 50;
    }));
    for (const ReceivedMessage& m : got) {
        EXPECT_FALSE(m.reliable);
        EXPECT_EQ(m.channel, 1);
        EXPECT_EQ(Text(m.bytes).rfind("move ", 0), 0u);
    }
    EXPECT_EQ(pair.client->Stats().datagramsSent, 50u);
    EXPECT_EQ(pair.accepted->Stats().datagramsReceived, 50u);

    // And the other way.
    ASSERT_TRUE(pair.accepted->Send(Bytes("state"), false));
    ReceivedMessage m;
    ASSERT_TRUE(pair.PumpUntil([&] { return pair.client->Receive(m); }));
    EXPECT_FALSE(m.reliable);
    EXPECT_EQ(Text(m.bytes), "state");
}

TEST_F(QuicLinkTest, UnreliableMessagesUseTheStreamWhenDatagramsCannotCarryThem) {
    // The server takes no datagrams, so the client must not send any; a
    // message too big for a datagram goes on the stream either way.
    auto server = test::ServerSettingsFor(test::TestIdentity());
    server.datagrams = false;
    ASSERT_TRUE(pair.Establish(server, test::ClientSettingsFor(test::TestIdentity())));
    ASSERT_TRUE(pair.client->Send(Bytes("small"), false));
    ASSERT_TRUE(pair.accepted->Send(std::vector<uint8_t>(5000, 7), false));
    ASSERT_TRUE(pair.accepted->Send(Bytes("fits"), false));

    ReceivedMessage atServer;
    std::vector<ReceivedMessage> atClient;
    ASSERT_TRUE(pair.PumpUntil([&] {
        ReceivedMessage m;
        while (pair.client->Receive(m))
            atClient.push_back(m);
        return atClient.size() >= 2 && (atServer.bytes.size() || pair.accepted->Receive(atServer));
    }));
    EXPECT_EQ(Text(atServer.bytes), "small");
    EXPECT_TRUE(atServer.reliable);
    EXPECT_EQ(pair.client->Stats().datagramsSent, 0u);
    // The client does take datagrams: only the big one used the stream.
    ASSERT_EQ(atClient.size(), 2u);
    const ReceivedMessage& big = atClient[0].bytes.size() == 5000 ? atClient[0] : atClient[1];
    const ReceivedMessage& small = atClient[0].bytes.size() == 5000 ? atClient[1] : atClient[0];
    EXPECT_TRUE(big.reliable);
    EXPECT_EQ(big.bytes, std::vector<uint8_t>(5000, 7));
    EXPECT_FALSE(small.reliable);
    EXPECT_EQ(Text(small.bytes), "fits");
}

TEST_F(QuicLinkTest, StoppingTheServerClosesItsLinksWithAReason) {
    ASSERT_TRUE(pair.Establish());
    pair.server->Stop();
    EXPECT_EQ(pair.accepted->State(), LinkState::Closed);
    EXPECT_FALSE(pair.accepted->Send(Bytes("x"), true));
    ASSERT_TRUE(pair.PumpUntil([&] { return pair.client->State() == LinkState::Closed; }));
    EXPECT_EQ(pair.client->CloseDetails().reason, CloseReason::Remote);
    EXPECT_EQ(pair.client->CloseDetails().text, "server stopped");
}

TEST_F(QuicLinkTest, ServerDropsConnectionsOnceClosedAndReleased) {
    ASSERT_TRUE(pair.Establish());
    MessageServer& server = *pair.server;
    EXPECT_EQ(server.ConnectionCount(), 1u);
    pair.accepted.reset();  // closes gracefully
    ASSERT_TRUE(pair.PumpUntil([&] { return pair.client->State() == LinkState::Closed; }));
    EXPECT_EQ(pair.client->CloseDetails().reason, CloseReason::Remote);
    ASSERT_TRUE(pair.PumpUntil([&] { return server.ConnectionCount() == 0; }));
}

// Reconnects to one server: from the second connect on, the client resumes
// the session it holds a ticket for.
class QuicResumptionTest : public ::testing::Test {
protected:
    // A message there and back, after which the server's ticket has arrived
    // (it goes out with the first packet after the handshake).
    bool RoundTrip() {
        ReceivedMessage m;
        if (!pair.client->Send(Bytes("ping"), true) ||
            !pair.PumpUntil([&] { return pair.accepted && pair.accepted->Receive(m); }) ||
            !pair.accepted->Send(Bytes("pong"), true))
            return false;
        return pair.PumpUntil([&] { return pair.client->Receive(m); }) && Text(m.bytes) == "pong";
    }
    // Ends the current connection and makes a new one with `settings`.
    bool Reconnect(const ClientSettings& settings) {
        pair.client->Close(0, "again");
        if (!pair.PumpUntil([&] { return pair.client->State() == LinkState::Closed; }))
            return false;
        pair.accepted.reset();
        if (!pair.Connect(settings))
            return false;
        return pair.PumpUntil(
            [&] { return pair.accepted != nullptr && pair.client->State() == LinkState::Open; });
    }

    test::FreshEngine fresh;
    test::LinkPair pair{LinkKind::Quic, "127.0.0.1"};
    ClientSettings settings = test::ClientSettingsFor(test::TestIdentity());
};

TEST_F(QuicResumptionTest, ReconnectsResumeWithoutTheCertificateAndMessagesFlow) {
    ASSERT_TRUE(pair.Establish());
    ASSERT_TRUE(RoundTrip());
    EXPECT_FALSE(pair.client->Stats().resumed);
    EXPECT_FALSE(pair.accepted->Stats().resumed);
    uint64_t fullBytes = pair.client->Stats().bytesReceived;
    // Each resumed session brings the ticket for the next connect.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(Reconnect(settings));
        ASSERT_TRUE(RoundTrip());
        EXPECT_TRUE(pair.client->Stats().resumed);
        EXPECT_TRUE(pair.accepted->Stats().resumed);
        // No certificate came (a 1200-byte padded first datagram hides part
        // of the difference).
        EXPECT_LT(pair.client->Stats().bytesReceived, fullBytes);
    }
}

TEST_F(QuicResumptionTest, ATicketDoesNotStandInForAnotherPin) {
    std::string error;
    auto other = GenerateServerIdentity(&error);
    ASSERT_TRUE(other) << error;
    ASSERT_TRUE(pair.Establish());
    ASSERT_TRUE(RoundTrip());
    ClientSettings wrong = test::ClientSettingsFor(*other);
    pair.client->Close(0, "again");
    ASSERT_TRUE(pair.PumpUntil([&] { return pair.client->State() == LinkState::Closed; }));
    pair.accepted.reset();
    ASSERT_TRUE(pair.Connect(wrong));
    ASSERT_TRUE(pair.PumpUntil([&] { return pair.client->State() == LinkState::Closed; }));
    EXPECT_EQ(pair.client->CloseDetails().reason, CloseReason::Security);
    EXPECT_NE(pair.client->CloseDetails().text.find("pinned"), std::string::npos)
        << pair.client->CloseDetails().text;
    // The right pin still has its ticket.
    ASSERT_TRUE(pair.Connect(settings));
    ASSERT_TRUE(pair.PumpUntil(
        [&] { return pair.accepted != nullptr && pair.client->State() == LinkState::Open; }));
    EXPECT_TRUE(pair.client->Stats().resumed);
}

TEST_F(QuicResumptionTest, ARestartedServerTakesNoOldTicketAndMakesAFullHandshake) {
    ASSERT_TRUE(pair.Establish());
    ASSERT_TRUE(RoundTrip());
    std::string address = pair.Address();
    pair.server->Stop();
    ASSERT_TRUE(pair.PumpUntil([&] { return pair.client->State() == LinkState::Closed; }));
    pair.accepted.reset();
    std::string error;
    ASSERT_TRUE(pair.server->Listen(address, test::ServerSettingsFor(test::TestIdentity()), &error))
        << error;
    ASSERT_TRUE(pair.Connect(settings));
    ASSERT_TRUE(pair.PumpUntil([&] {
        return pair.accepted != nullptr && pair.client->State() == LinkState::Open;
    })) << pair.client->CloseDetails().text;
    ASSERT_TRUE(RoundTrip());
    EXPECT_FALSE(pair.client->Stats().resumed);
    EXPECT_FALSE(pair.accepted->Stats().resumed);
    // The new server's ticket works.
    ASSERT_TRUE(Reconnect(settings));
    EXPECT_TRUE(pair.client->Stats().resumed);
}

TEST_F(QuicResumptionTest, WithResumptionOffEveryConnectIsAFullHandshake) {
    ASSERT_TRUE(pair.Establish());
    ASSERT_TRUE(RoundTrip());  // a ticket is held
    ClientSettings off = settings;
    off.resumeSessions = false;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(Reconnect(off));
        ASSERT_TRUE(RoundTrip());
        EXPECT_FALSE(pair.client->Stats().resumed);
        EXPECT_FALSE(pair.accepted->Stats().resumed);
    }
}

// A plain UDP socket on loopback for packets made by hand.
class RawUdp {
public:
    RawUdp() {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&any), sizeof any);
    }
    ~RawUdp() { ::close(fd_); }
    void SendTo(uint16_t port, const std::vector<uint8_t>& packet) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(port);
        ::sendto(fd_, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    // The next datagram that arrived, empty when none.
    std::vector<uint8_t> Receive() {
        std::vector<uint8_t> packet(65536);
        ssize_t n = ::recv(fd_, packet.data(), packet.size(), 0);
        packet.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return packet;
    }

private:
    int fd_ = -1;
};

// A long-header packet of `version` with these ids, padded to `size` (if
// longer).
std::vector<uint8_t> LongHeader(uint32_t version, const std::vector<uint8_t>& dcid,
                                const std::vector<uint8_t>& scid, size_t size) {
    std::vector<uint8_t> p = {0xc0, uint8_t(version >> 24), uint8_t(version >> 16),
                              uint8_t(version >> 8), uint8_t(version)};
    p.push_back(uint8_t(dcid.size()));
    p.insert(p.end(), dcid.begin(), dcid.end());
    p.push_back(uint8_t(scid.size()));
    p.insert(p.end(), scid.begin(), scid.end());
    if (p.size() < size)
        p.resize(size, 0);
    return p;
}

TEST_F(QuicLinkTest, AnUnknownVersionIsAnsweredWithVersionNegotiation) {
    ASSERT_TRUE(pair.Listen(test::ServerSettingsFor(test::TestIdentity())));
    // Ids as our clients make them, and as long as another version may have
    // them (any length up to 255).
    const std::pair<size_t, size_t> idLengths[] = {{8, 4}, {200, 255}};
    for (const auto& [dcidLength, scidLength] : idLengths) {
        SCOPED_TRACE(dcidLength);
        RawUdp raw;
        std::vector<uint8_t> dcid(dcidLength), scid(scidLength);
        for (size_t i = 0; i < dcid.size(); ++i)
            dcid[i] = uint8_t(i + 1);
        for (size_t i = 0; i < scid.size(); ++i)
            scid[i] = uint8_t(0xff - i);
        // Too small to be a client's first datagram: no answer (an answer must
        // not be bigger than what provoked it). Then one of full size.
        raw.SendTo(pair.server->LocalPort(), LongHeader(0x1a2a3a4a, {0xee}, {0xee}, 200));
        raw.SendTo(pair.server->LocalPort(), LongHeader(0x1a2a3a4a, dcid, scid, 1200));
        std::vector<uint8_t> answer;
        ASSERT_TRUE(pair.PumpUntil([&] {
            answer = raw.Receive();
            return !answer.empty();
        }));
        // Long header, version 0, the ids swapped, then the versions offered.
        ASSERT_GE(answer.size(), 7u + scid.size() + dcid.size() + 4);
        EXPECT_TRUE(answer[0] & 0x80);
        EXPECT_EQ(std::vector<uint8_t>(answer.begin() + 1, answer.begin() + 5),
                  (std::vector<uint8_t>{0, 0, 0, 0}));
        auto at = answer.begin() + 5;
        ASSERT_EQ(*at, scid.size());
        EXPECT_EQ(std::vector<uint8_t>(at + 1, at + 1 + long(scid.size())), scid);
        at += 1 + long(scid.size());
        ASSERT_EQ(*at, dcid.size());
        EXPECT_EQ(std::vector<uint8_t>(at + 1, at + 1 + long(dcid.size())), dcid);
        at += 1 + long(dcid.size());
        bool offersV1 = false;
        for (; at + 4 <= answer.end(); at += 4)
            offersV1 |= at[0] == 0 && at[1] == 0 && at[2] == 0 && at[3] == 1;
        EXPECT_TRUE(offersV1);
        EXPECT_TRUE(raw.Receive().empty());  // nothing for the small one
    }
    EXPECT_EQ(pair.server->ConnectionCount(), 0u);
}

TEST_F(QuicLinkTest, AnInitialWithAForgedRetryTokenGetsNoConnection) {
    ASSERT_TRUE(pair.Listen(test::ServerSettingsFor(test::TestIdentity())));
    RawUdp raw;
    const std::vector<uint8_t> dcid = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<uint8_t> scid = {9, 10, 11, 12};
    // Initial of version 1: the ids, a token that looks like a Retry token
    // of ours, the length, then junk where the protected payload would be.
    std::vector<uint8_t> initial = LongHeader(1, dcid, scid, 0);
    std::vector<uint8_t> token(60, 0x5c);
    token[0] = 0xb6;
    initial.push_back(uint8_t(token.size()));
    initial.insert(initial.end(), token.begin(), token.end());
    size_t rest = 1200 - initial.size() - 2;
    initial.push_back(uint8_t(0x40 | rest >> 8));
    initial.push_back(uint8_t(rest));
    initial.resize(1200, 0x33);
    raw.SendTo(pair.server->LocalPort(), initial);
    std::vector<uint8_t> answer;
    ASSERT_TRUE(pair.PumpUntil([&] {
        answer = raw.Receive();
        return !answer.empty();
    }));
    // A close in an Initial packet back to the sender's id (INVALID_TOKEN
    // inside, under keys of the Initial's id), and no connection.
    ASSERT_GT(answer.size(), 6u + scid.size());
    EXPECT_EQ(answer[0] & 0xf0, 0xc0);
    ASSERT_EQ(answer[5], scid.size());
    EXPECT_EQ(std::vector<uint8_t>(answer.begin() + 6, answer.begin() + 10), scid);
    pair.server->Service();
    EXPECT_EQ(pair.server->ConnectionCount(), 0u);
}

// Initials that are never followed up (here: clients that send their first
// packet and are never serviced again) make no more than a few handshakes;
// past them the server answers with Retry, which a real client follows.
TEST_F(QuicLinkTest, AnInitialFloodGetsRetriesAndAFreshClientStillConnects) {
    ASSERT_TRUE(pair.Listen(test::ServerSettingsFor(test::TestIdentity())));
    const auto client = test::ClientSettingsFor(test::TestIdentity());
    std::vector<std::unique_ptr<ClientLink>> flood;
    for (int i = 0; i < 200; ++i) {
        flood.push_back(MakeClientLink(LinkKind::Quic));
        ASSERT_TRUE(flood.back()->Connect(pair.Address(), client));  // sends its Initial
        if (i % 20 == 19)
            pair.server->Service();
    }
    for (int i = 0; i < 10; ++i)
        pair.server->Service();
    EXPECT_LE(pair.server->ConnectionCount(), detail::HandshakeGate::kRetryAbove);

    auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(pair.Connect(client));
    ASSERT_TRUE(
        pair.PumpUntil([&] { return pair.client->State() == LinkState::Open && pair.accepted; }));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
    // One of the flood, serviced at last, follows its Retry and gets in.
    ClientLink& late = *flood.back();
    ASSERT_TRUE(pair.PumpUntil([&] {
        late.Service();
        return late.State() != LinkState::Connecting;
    }));
    EXPECT_EQ(late.State(), LinkState::Open) << late.CloseDetails().text;
}

// A burst read in one go is acknowledged as it is read: one ACK for all of
// it, lost, would leave the sender without feedback for a round trip.
TEST_F(QuicLinkTest, ABurstReadAtOnceIsAcknowledgedAsItIsRead) {
    ASSERT_TRUE(pair.Establish());
    pair.PumpUntil([] { return false; }, 50ms);  // the handshake's last packets
    LinkStats clientBefore = pair.client->Stats();
    LinkStats serverBefore = pair.accepted->Stats();
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(pair.client->Send(std::vector<uint8_t>(1100, uint8_t(i)), true));
    pair.client->Service();  // the whole window in one write
    uint64_t burst = pair.client->Stats().packetsSent - clientBefore.packetsSent;
    ASSERT_GE(burst, 8u);
    pair.server->Service();  // reads the burst in one go
    uint64_t acks = pair.accepted->Stats().packetsSent - serverBefore.packetsSent;
    EXPECT_EQ(pair.accepted->Stats().packetsReceived - serverBefore.packetsReceived, burst);
    EXPECT_GE(acks, burst / 2);
}

class QuicLossTest : public ::testing::TestWithParam<double> {
protected:
    test::FreshEngine fresh;
    test::LinkPair pair{LinkKind::Quic, "127.0.0.1"};
};

INSTANTIATE_TEST_SUITE_P(Rates, QuicLossTest, ::testing::Values(0.10, 0.20),
                         [](const ::testing::TestParamInfo<double>& info) {
                             return std::to_string(static_cast<int>(info.param * 100)) + "Percent";
                         });

TEST_P(QuicLossTest, ReliableMessagesArriveOnceAndInOrder) {
    ASSERT_TRUE(pair.Listen(test::ServerSettingsFor(test::TestIdentity())));
    test::LossyRelay relay(pair.server->LocalPort(), GetParam(), 20240611);
    auto settings = test::ClientSettingsFor(test::TestIdentity());
    ASSERT_TRUE(pair.client->Connect("127.0.0.1:" + std::to_string(relay.port()), settings));
    auto pump = [&](auto done, std::chrono::milliseconds limit) {
        return pair.PumpUntil(
            [&] {
                relay.Pump();
                return done();
            },
            limit);
    };

    constexpr int kCount = 300;
    std::vector<uint8_t> filler(700, 0xab);  // several messages per packet, some split
    for (int i = 0; i < kCount; ++i) {
        std::vector<uint8_t> message = Bytes(std::to_string(i) + ":");
        message.insert(message.end(), filler.begin(), filler.begin() + (i * 37) % filler.size());
        ASSERT_TRUE(pair.client->Send(message, true));
    }
    std::vector<std::string> atServer;
    ASSERT_TRUE(pump(
        [&] {
            ReceivedMessage m;
            while (pair.accepted && pair.accepted->Receive(m))
                atServer.push_back(Text(m.bytes));
            return atServer.size() >= kCount;
        },
        60s));
    ASSERT_EQ(atServer.size(), static_cast<size_t>(kCount));
    for (int i = 0; i < kCount; ++i) {
        std::string prefix = std::to_string(i) + ":";
        ASSERT_EQ(atServer[i].substr(0, prefix.size()), prefix);
        EXPECT_EQ(atServer[i].size(), prefix.size() + (i * 37) % filler.size());
    }

    for (int i = 0; i < kCount; ++i)
        ASSERT_TRUE(pair.accepted->Send(Bytes(std::to_string(i)), true));
    std::vector<std::string> atClient;
    ASSERT_TRUE(pump(
        [&] {
            ReceivedMessage m;
            while (pair.client->Receive(m))
                atClient.push_back(Text(m.bytes));
            return atClient.size() >= kCount;
        },
        60s));
    for (int i = 0; i < kCount; ++i)
        ASSERT_EQ(atClient[i], std::to_string(i));

    // Nothing more arrives: each message came exactly once.
    pump([] { return false; }, 200ms);
    ReceivedMessage extra;
    EXPECT_FALSE(pair.client->Receive(extra));
    EXPECT_FALSE(pair.accepted->Receive(extra));
    EXPECT_GT(relay.dropped(), 0);

    // The close gets through the loss as well (it is repeated).
    pair.accepted->Close(2, "full");
    ASSERT_TRUE(pump([&] { return pair.client->State() == LinkState::Closed; }, 20s));
    EXPECT_EQ(pair.client->CloseDetails().reason, CloseReason::Remote);
    EXPECT_EQ(pair.client->CloseDetails().code, 2u);
}

}  // namespace
