/*
 * Drives pairs of raw links through an in-process network and checks order, loss recovery, cuts,
 * delays and closing. Delays and resends run on a manual clock, so a test sends, advances the
 * time, calls Update on the links and then reads with Receive until it returns false. The fixture
 * must listen, connect and accept in that order, since Accept hands out the server end of the link
 * that Connect made. Most payloads are a four-byte number, so comparing lists of numbers shows
 * loss, duplicates and wrong order at once.
 */
#include "engine/realtime/loopback.h"

#include <gtest/gtest.h>

#include "tests/support/allocation_counter.h"

namespace engine::realtime {
namespace {

using Bytes = std::vector<uint8_t>;

// Lowest byte first: 258 becomes 2, 1, 0, 0.
Bytes Number(uint32_t n) {
    return {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
}
// Needs at least four bytes and ignores the rest, so it also reads the number at the head of a
// longer body.
uint32_t Number(const Bytes& b) {
    // The top byte is widened before its shift: as a plain int, a value from 128 up would reach
    // the sign bit.
    return b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24;
}

// Two raw links over one loopback network, driven by a manual clock.
class LoopbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        acceptor = net.Listen({"server", 7000}, error);
        ASSERT_TRUE(acceptor) << error;
        client = net.Connect({"server", 7000}, error);
        ASSERT_TRUE(client);
        server = acceptor->Accept();
        ASSERT_TRUE(server);
    }

    // Time moves first, so a message that falls due in this step is seen by the updates after it.
    // Both links must exist; a test that has dropped its client has to advance the clock and
    // update the server itself.
    void Step(int ms = 10) {
        clock.Advance(ms / 1000.0);
        client->Update();
        server->Update();
    }

    // Empties the link and returns the numbers in arrival order, or an empty list when nothing
    // waits. A message of the other delivery kind fails the test but is still listed; an ASSERT
    // could not be used here, as it needs a function returning void.
    std::vector<uint32_t> Drain(Link& link, Delivery delivery) {
        std::vector<uint32_t> got;
        ReceivedMessage m;
        while (link.Receive(m)) {
            EXPECT_EQ(m.delivery, delivery);
            got.push_back(Number(m.bytes));
        }
        return got;
    }

    ManualClock clock;
    // Members are destroyed in reverse order, so the links and the acceptor go before the network,
    // and the network before the clock it was given.
    LoopbackNetwork net{clock, 7};
    std::unique_ptr<Acceptor> acceptor;
    std::unique_ptr<Link> client;
    std::unique_ptr<Link> server;
};

// Once its buffers went round, steady traffic both ways (waiting on the wire
// for its delay, read by readers that keep their message) allocates nothing,
// and each message still arrives whole and in order.
TEST_F(LoopbackTest, WarmTrafficAllocatesNothing) {
    // At 10 ms a round, 20 ms keeps messages of several rounds on the wire. The two delays are
    // equal because the readers expect one common order across reliable and unreliable messages.
    net.SetFaults({.unreliableDelayMs = 20, .reliableDelayMs = 20});
    // Sizes run from 5 to 304, for example 42 for n = 1 and 38 for n = 9. The minimum leaves one
    // fill byte after the four-byte number.
    const auto size = [](uint32_t n) { return 5 + (n * 37) % 300; };
    std::vector<Bytes> bodies;
    // All 400 rounds of three messages are built ahead, so that making the bodies does not count
    // as an allocation of the traffic.
    for (uint32_t n = 0; n < 1200; ++n) {
        bodies.push_back(Bytes(size(n), uint8_t(n)));
        const Bytes number = Number(n);
        std::copy(number.begin(), number.end(), bodies.back().begin());
    }
    // Kept outside the round so that their buffers are reused from one Receive to the next.
    ReceivedMessage atServer, atClient;
    uint32_t sent = 0, toServer = 0, toClient = 0;
    const auto round = [&] {
        for (int i = 0; i < 3; ++i, ++sent) {
            const Delivery d = sent % 2 ? Delivery::Unreliable : Delivery::Reliable;
            ASSERT_TRUE(client->Send(bodies[sent], d, 0));
            ASSERT_TRUE(server->Send(bodies[sent], d, 1));
        }
        Step(10);
        while (server->Receive(atServer)) {
            ASSERT_EQ(Number(atServer.bytes), toServer);
            ASSERT_EQ(atServer.bytes.size(), size(toServer));
            // The last byte is fill, never part of the number, so a body cut short or mixed with
            // another shows here.
            EXPECT_EQ(atServer.bytes.back(), uint8_t(toServer));
            ++toServer;
        }
        while (client->Receive(atClient)) {
            ASSERT_EQ(Number(atClient.bytes), toClient);
            EXPECT_EQ(atClient.channel, 1);
            ++toClient;
        }
    };
    for (int i = 0; i < 300; ++i)
        round();
    const int64_t before = test::AllocationCount();
    const uint32_t arrivedBefore = toServer;
    for (int i = 0; i < 100; ++i)
        round();
    EXPECT_EQ(test::AllocationCount() - before, 0);
    // 100 rounds of three. As many messages are on the wire at the start of the measured part as
    // at its end, so arrivals equal sends.
    EXPECT_EQ(toServer - arrivedBefore, 300u);
    EXPECT_EQ(toServer, toClient);
}

TEST_F(LoopbackTest, ReliabilityLayerRecoversLossReorderAndDuplicates) {
    // Without lossyReliable the drop, duplicate and reorder rates would leave reliable messages
    // alone and there would be nothing to recover.
    net.SetFaults({.dropRate = 0.2,
                   .duplicateRate = 0.2,
                   .reorderRate = 0.2,
                   .reorderDelayMs = 40,
                   .unreliableDelayMs = 5,
                   .reliableDelayMs = 5,
                   .lossyReliable = true,
                   .resendAfterMs = 30});
    std::vector<uint32_t> got;
    for (uint32_t i = 0; i < 500; ++i) {
        ASSERT_TRUE(client->Send(Number(i), Delivery::Reliable, 0));
        // Five messages share a step, which gives them the chance to overtake one another.
        if (i % 5 == 4) {
            Step();
            auto more = Drain(*server, Delivery::Reliable);
            got.insert(got.end(), more.begin(), more.end());
        }
    }
    // Waits for resends of the tail, at most 3 seconds of manual time, so a lost message ends in a
    // failed comparison and not in an endless loop.
    for (int i = 0; i < 300 && got.size() < 500; ++i) {
        Step();
        auto more = Drain(*server, Delivery::Reliable);
        got.insert(got.end(), more.begin(), more.end());
    }
    std::vector<uint32_t> expected(500);
    for (uint32_t i = 0; i < 500; ++i)
        expected[i] = i;
    EXPECT_EQ(got, expected);
    auto stats = net.Stats();
    // A rate of 0.2 over 500 messages gives about 100 of each fault, so 50 leaves a wide margin
    // while proving that the faults really struck.
    EXPECT_GT(stats.dropped, 50u);
    EXPECT_GT(stats.duplicated, 50u);
    EXPECT_GT(stats.reordered, 50u);
    EXPECT_GT(stats.resent, 50u);
}

TEST_F(LoopbackTest, ACutLosesUnreliableTrafficAndHoldsReliableUntilMended) {
    net.SetCut(true);
    client->Send(Number(1), Delivery::Reliable, 0);
    client->Send(Number(2), Delivery::Unreliable, 0);
    for (int i = 0; i < 50; ++i)
        Step();
    EXPECT_TRUE(Drain(*server, Delivery::Reliable).empty());
    net.SetCut(false);
    Step();
    EXPECT_EQ(Drain(*server, Delivery::Reliable), (std::vector<uint32_t>{1}));
    // The unreliable message counts as dropped; the reliable one was held back, which is not a
    // drop.
    EXPECT_EQ(net.Stats().dropped, 1u);
}

TEST_F(LoopbackTest, ACutOfOneAddressSilencesOnlyTheLinksToIt) {
    std::string error;
    auto otherAcceptor = net.Listen({"server", 7001}, error);
    ASSERT_TRUE(otherAcceptor) << error;
    auto otherClient = net.Connect({"server", 7001}, error);
    ASSERT_TRUE(otherClient);
    auto otherServer = otherAcceptor->Accept();
    ASSERT_TRUE(otherServer);

    net.SetCut("server:7000", true);
    // IsCut speaks for the whole network, so cutting one address leaves it false.
    EXPECT_FALSE(net.IsCut());
    client->Send(Number(1), Delivery::Reliable, 0);
    server->Send(Number(2), Delivery::Unreliable, 0);
    otherClient->Send(Number(3), Delivery::Reliable, 0);
    otherServer->Send(Number(4), Delivery::Reliable, 0);
    // Step updates the fixture's pair alone, so the second pair is updated by hand.
    for (int i = 0; i < 50; ++i) {
        Step();
        otherClient->Update();
        otherServer->Update();
    }
    // Neither way reaches the cut address; the other one is untouched.
    EXPECT_TRUE(Drain(*server, Delivery::Reliable).empty());
    EXPECT_TRUE(Drain(*client, Delivery::Unreliable).empty());
    EXPECT_EQ(Drain(*otherServer, Delivery::Reliable), (std::vector<uint32_t>{3}));
    EXPECT_EQ(Drain(*otherClient, Delivery::Reliable), (std::vector<uint32_t>{4}));
    net.SetCut("server:7000", false);
    Step();
    EXPECT_EQ(Drain(*server, Delivery::Reliable), (std::vector<uint32_t>{1}));
}

TEST_F(LoopbackTest, ReliableDelayHoldsMessagesInOrder) {
    net.SetFaults({.reliableDelayMs = 50});
    client->Send(Number(1), Delivery::Reliable, 3);
    Step(20);
    // Message 1 is due at 50 ms. Message 2, sent at 20 ms with no delay, must still wait behind
    // it: nothing may arrive at 40 ms, and both are there at 80 ms.
    net.SetFaults({.reliableDelayMs = 0});  // a shorter delay must not overtake
    client->Send(Number(2), Delivery::Reliable, 3);
    Step(20);
    EXPECT_TRUE(Drain(*server, Delivery::Reliable).empty());
    Step(40);
    ReceivedMessage m;
    ASSERT_TRUE(server->Receive(m));
    EXPECT_EQ(Number(m.bytes), 1u);
    EXPECT_EQ(m.channel, 3);
    EXPECT_EQ(Drain(*server, Delivery::Reliable), (std::vector<uint32_t>{2}));
}

TEST_F(LoopbackTest, ClosingDeliversWhatWasSentFirstEvenUnderLoss) {
    net.SetFaults({.dropRate = 0.5, .lossyReliable = true, .resendAfterMs = 20});
    for (uint32_t i = 0; i < 20; ++i)
        client->Send(Number(i), Delivery::Reliable, 0);
    // No Update runs between the sends and the close, so all 20 messages are still to be delivered
    // when the client goes away.
    client->Close();
    client.reset();  // the network goes on resending for the closed side
    std::vector<uint32_t> got;
    // The loop ends when the close reaches the server, or after 2 seconds of manual time. If the
    // close overtook a message, the count below would fall short.
    for (int i = 0; i < 200 && server->State() == LinkState::Open; ++i) {
        clock.Advance(0.01);
        server->Update();
        auto more = Drain(*server, Delivery::Reliable);
        got.insert(got.end(), more.begin(), more.end());
    }
    auto more = Drain(*server, Delivery::Reliable);
    got.insert(got.end(), more.begin(), more.end());
    EXPECT_EQ(got.size(), 20u);
    EXPECT_EQ(server->State(), LinkState::Closed);
    EXPECT_EQ(server->CloseCause(), LinkClose::Remote);
    EXPECT_EQ(net.OpenConnections(), 0u);
}

TEST(LoopbackNetworkTest, ListeningAndConnectingToNobody) {
    ManualClock clock;
    LoopbackNetwork net(clock);
    std::string error;
    // Port 0 asks the network to choose a port, which is then read back from LocalEndpoint.
    auto a = net.Listen({"h", 0}, error);
    ASSERT_TRUE(a);
    EXPECT_NE(a->LocalEndpoint().port, 0);
    EXPECT_FALSE(net.Listen(a->LocalEndpoint(), error));
    EXPECT_NE(error.find("in use"), std::string::npos);

    auto link = net.Connect({"nobody", 1}, error);
    // Connecting to nobody still yields a link in the Open state; the failure appears at its first
    // Update. Callers must therefore watch the state and not rely on Connect returning null.
    ASSERT_TRUE(link);
    EXPECT_EQ(link->State(), LinkState::Open);
    link->Update();
    EXPECT_EQ(link->State(), LinkState::Closed);
    EXPECT_EQ(link->CloseCause(), LinkClose::Unreachable);
    EXPECT_FALSE(link->Send(Number(1), Delivery::Reliable, 0));
}

}  // namespace
}  // namespace engine::realtime
