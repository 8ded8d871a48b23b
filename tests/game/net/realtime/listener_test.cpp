/*
 * Drives a Listener against the fixture's recording host and checks what the host receives, what
 * the calls return and what reaches the log. Both sides run on the manual clock, so a connect or a
 * ping has to be followed by rounds of Step before the host sees it. Two tests at the end use no
 * network: they read the state out of a join answer and put a host and a port together into an
 * address.
 */
#include "game/net/realtime/listener.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "game/net/realtime/operations.h"
#include "tests/game/net/realtime/listener_fixture.h"

namespace {

using engine::realtime::DebugLevel;
using engine::realtime::OperationResponse;
using engine::realtime::Table;
using engine::realtime::TransportKind;
using engine::realtime::Value;
using Torva::Network::Netlink::HostAddress;
using Torva::Network::Netlink::Listener;
using Torva::Network::Netlink::Operations::JoinResponce;
using Torva::Network::Netlink::Operations::JoinResponseState;

class NetlinkListenerTest : public test::ListenerTest {};

TEST_F(NetlinkListenerTest, ConnectDataSelectsTheConnectWithDataForm) {
    // The two rounds share the host and the recorder but not the listener. The requests pile up
    // over the rounds, which is why the checks look at back().
    for (bool withData : {true, false}) {
        Listener listener(TransportKind::Udp, Settings());
        std::optional<Value> data;
        // Left empty in the second round, where the host is expected to have recorded no connect
        // data either.
        if (withData)
            data = Value(Table{{uint8_t{241}, int32_t{7}}});
        ASSERT_TRUE(listener.Connect(kAddress, "ZarvoApplication", data));
        ASSERT_TRUE(StepUntil(listener, [&] { return listener.IsConnected(); }));
        ASSERT_FALSE(recorder.requests.empty());
        EXPECT_EQ(recorder.requests.back().appId, "ZarvoApplication");
        EXPECT_EQ(recorder.requests.back().connectData, data) << withData;

        // Ping: operation 249 without parameters, reliably.
        EXPECT_TRUE(listener.OperationPing());
        ASSERT_TRUE(StepUntil(listener, [&] { return !recorder.operations.empty(); }));
        EXPECT_EQ(recorder.operations.back().code, 249);
        EXPECT_TRUE(recorder.operations.back().parameters.Empty());
        EXPECT_TRUE(recorder.reliable.back());
        // Emptied so that the wait for the next round's ping cannot end at once on this one.
        recorder.operations.clear();
        listener.Disconnect();
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error,
                                 "[Listener] Disconnect type:Torva::Network::Netlink::Listener"));
        Step(listener);
    }
}

TEST_F(NetlinkListenerTest, AListenerWithoutAPeerDoesNothing) {
    Listener listener(TransportKind::Udp, Settings());
    // From here on the calls must get by without a peer: Connect and the ping return false, and
    // the state reads Disconnected.
    listener.Peer.reset();
    listener.Service();
    listener.Disconnect();
    EXPECT_FALSE(listener.Connect(kAddress, "ZarvoApplication"));
    EXPECT_FALSE(listener.OperationPing());
    EXPECT_EQ(listener.State(), engine::realtime::PeerState::Disconnected);
    host.Service();
    EXPECT_TRUE(recorder.requests.empty());
}

TEST_F(NetlinkListenerTest, AMalformedAddressIsRefusedAtOnce) {
    Listener listener(TransportKind::Udp, Settings());
    int connected = 0;
    auto sub = listener.OnConnectedEvent.Subscribe([&] { ++connected; });
    // Without brackets the last colon could belong to the address or set off the port, so Connect
    // returns false and no request goes out, even after a round.
    EXPECT_FALSE(listener.Connect("fd00::1:5055", "ZarvoApplication"));
    Step(listener);
    EXPECT_EQ(connected, 0);
    EXPECT_TRUE(recorder.requests.empty());
}

struct DebugCase {
    DebugLevel level;
    std::optional<engine::LogLevel> logged;
};

TEST_F(NetlinkListenerTest, DebugMessagesReachTheLogByTheirLevel) {
    // All is logged as Info, and the bare number 4 gives no line, just like Off.
    const DebugCase cases[] = {
        {DebugLevel::Off, std::nullopt},
        {DebugLevel::Error, engine::LogLevel::Error},
        {DebugLevel::Warning, engine::LogLevel::Warning},
        {DebugLevel::Info, engine::LogLevel::Info},
        {DebugLevel::All, engine::LogLevel::Info},
        {static_cast<DebugLevel>(4), std::nullopt},
    };
    Listener listener(TransportKind::Udp, Settings());
    for (const DebugCase& c : cases) {
        // The log is shared by the cases, and the count of exactly one line below holds only if it
        // starts empty.
        log.Clear();
        listener.DebugReturn(c.level, "peer says hello");
        const auto lines = log.Lines();
        if (!c.logged) {
            EXPECT_TRUE(lines.empty()) << static_cast<int>(c.level);
            continue;
        }
        ASSERT_EQ(lines.size(), 1u) << static_cast<int>(c.level);
        EXPECT_EQ(lines[0].level, *c.logged);
        EXPECT_EQ(lines[0].text, "peer says hello");
    }
}

TEST(JoinResponceTest, TheStateIsTheAnswersByteAtKey3) {
    struct Case {
        Table parameters;
        JoinResponseState state;
        const char* text;
    };
    // A byte without a name is kept: 9 under key 3 becomes state 9 and is printed as a number
    // instead of falling back to None.
    const Case cases[] = {
        {Table{}, JoinResponseState::None, "[JoinResponce] State:None"},
        {Table{{uint8_t{3}, uint8_t{2}}}, JoinResponseState::Valid, "[JoinResponce] State:Valid"},
        {Table{{uint8_t{3}, uint8_t{3}}}, JoinResponseState::InValid,
         "[JoinResponce] State:InValid"},
        // Another type under the key is not a state.
        {Table{{uint8_t{3}, int32_t{2}}}, JoinResponseState::None, "[JoinResponce] State:None"},
        {Table{{uint8_t{3}, uint8_t{9}}}, static_cast<JoinResponseState>(9),
         "[JoinResponce] State:9"},
    };
    for (const Case& c : cases) {
        const JoinResponce join(OperationResponse{255, 0, {}, c.parameters});
        EXPECT_EQ(join.State(), c.state);
        EXPECT_EQ(join.ToString(), c.text);
    }
}

// Brackets are added when the host has colons of its own; a host that already has them stays as it
// is.
TEST(HostAddressTest, AnIpv6LiteralIsBracketed) {
    EXPECT_EQ(HostAddress("10.1.2.3", "5055"), "10.1.2.3:5055");
    EXPECT_EQ(HostAddress("gm.local", "5055"), "gm.local:5055");
    EXPECT_EQ(HostAddress("fd00::1", "5055"), "[fd00::1]:5055");
    EXPECT_EQ(HostAddress("[fd00::1]", "5055"), "[fd00::1]:5055");
    // An empty host gives a text no transport takes.
    EXPECT_EQ(HostAddress("", "5055"), ":5055");
}

}  // namespace
