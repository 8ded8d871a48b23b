// What only QUIC does: datagrams, their fallback to the stream, and recovery
// from loss (a relay between client and server drops packets at random).
#include "engine/transport/message_link.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <random>

#include "engine/transport/address.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/link_fixture.h"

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

// A UDP relay on loopback between a client and a server that drops a share of
// the packets in each direction.
class LossyRelay {
public:
    LossyRelay(uint16_t serverPort, double dropRate, uint32_t seed)
        : dropRate_(dropRate), random_(seed) {
        front_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        back_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(front_, reinterpret_cast<sockaddr*>(&any), sizeof any);
        socklen_t length = sizeof any;
        ::getsockname(front_, reinterpret_cast<sockaddr*>(&any), &length);
        port_ = ntohs(any.sin_port);
        sockaddr_in server = any;
        server.sin_port = htons(serverPort);
        ::connect(back_, reinterpret_cast<sockaddr*>(&server), sizeof server);
    }
    ~LossyRelay() {
        ::close(front_);
        ::close(back_);
    }

    uint16_t port() const { return port_; }
    int forwarded() const { return forwarded_; }
    int dropped() const { return dropped_; }

    void Pump() {
        uint8_t buffer[65536];
        for (;;) {  // client to server
            socklen_t length = sizeof client_;
            ssize_t n = ::recvfrom(front_, buffer, sizeof buffer, 0,
                                   reinterpret_cast<sockaddr*>(&client_), &length);
            if (n < 0)
                break;
            haveClient_ = true;
            if (Drop())
                continue;
            ::send(back_, buffer, static_cast<size_t>(n), 0);
        }
        for (;;) {  // server to client
            ssize_t n = ::recv(back_, buffer, sizeof buffer, 0);
            if (n < 0)
                break;
            if (!haveClient_ || Drop())
                continue;
            ::sendto(front_, buffer, static_cast<size_t>(n), 0,
                     reinterpret_cast<sockaddr*>(&client_), sizeof client_);
        }
    }

private:
    bool Drop() {
        bool drop = std::uniform_real_distribution<double>(0, 1)(random_) < dropRate_;
        ++(drop ? dropped_ : forwarded_);
        return drop;
    }

    int front_ = -1;
    int back_ = -1;
    uint16_t port_ = 0;
    sockaddr_in client_{};
    bool haveClient_ = false;
    double dropRate_;
    std::mt19937 random_;
    int forwarded_ = 0;
    int dropped_ = 0;
};

TEST_F(QuicLinkTest, ReliableMessagesArriveOnceAndInOrderUnderTenPercentLoss) {
    ASSERT_TRUE(pair.Listen(test::ServerSettingsFor(test::TestIdentity())));
    LossyRelay relay(pair.server->LocalPort(), 0.10, 20240611);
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
