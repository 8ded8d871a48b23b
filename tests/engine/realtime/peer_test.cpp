/*
 * Runs a peer against a host over the loopback network and checks the statuses, events, responses
 * and host records each scenario leaves behind. Connect, Disconnect and SendOperation start or
 * queue work; servicing both sides carries it across, and the peer's callbacks come out of its own
 * Service. Recording listeners on both sides collect what happened, and tests compare whole lists,
 * so an extra or misplaced status fails as well as a missing one. Time-outs run on manual clocks,
 * and the last tests split the servers' time from a separate silence clock.
 */
#include "engine/realtime/peer.h"

#include <gtest/gtest.h>

#include "tests/engine/realtime/realtime_fixture.h"

namespace engine::realtime::testing {
namespace {

using S = StatusCode;

TEST_F(RealtimeTest, CallbacksArriveOnlyInsideService) {
    // Sent from inside the host's own callback, so the event follows directly behind the admission
    // and both wait for the peer's next Service.
    hostListener.onConnected = [&](PeerId id) {
        host.SendEvent(id, EventData{101, {{uint8_t{1}, "welcome"}}}, true);
    };
    ASSERT_TRUE(peer.Connect(kAddress, "ZarvoApplication"));
    EXPECT_EQ(peer.State(), PeerState::Connecting);
    // The host admits the peer and sends its event; the peer is not serviced.
    for (int i = 0; i < 5; ++i) {
        clock.Advance(0.01);
        host.Service();
    }
    ASSERT_EQ(hostListener.connected.size(), 1u);
    // The host has already admitted the peer, yet nothing may show on this side until the peer
    // itself is serviced.
    EXPECT_TRUE(listener.statuses.empty());
    EXPECT_TRUE(listener.events.empty());

    // One call hands over both the Connect status and the event queued behind it.
    ServicePeer();
    EXPECT_EQ(listener.statuses, (std::vector<int32_t>{S::Connect}));
    ASSERT_EQ(listener.events.size(), 1u);
    EXPECT_EQ(listener.events[0].parameters.Get<std::string>(uint8_t{1}), "welcome");

    peer.Disconnect();
    // Disconnect changes the state at once, while the matching status waits for the next Service.
    // Code that polls the state can thus be ahead of code that listens for statuses.
    EXPECT_EQ(peer.State(), PeerState::Disconnecting);
    EXPECT_EQ(listener.statuses.size(), 1u);
    ServicePeer();
    EXPECT_EQ(listener.statuses.back(), S::Disconnect);
    EXPECT_EQ(peer.State(), PeerState::Disconnected);
    EXPECT_EQ(listener.callbacksOutsideService, 0);
}

TEST_F(RealtimeTest, ConnectDataReachesTheHostWithItsTypes) {
    // One typed number and one secret: the table must compare equal on the host, and the secret
    // must keep its mark across the wire.
    Table data{{uint8_t{241}, int32_t{4711}}, {uint8_t{240}, Value::Secret("k3y-abc")}};
    ConnectPeer(data);
    ASSERT_EQ(hostListener.requests.size(), 1u);
    const ConnectRequest& request = hostListener.requests[0];
    EXPECT_EQ(request.appId, "ZarvoApplication");
    ASSERT_TRUE(request.connectData);
    EXPECT_EQ(*request.connectData, Value(data));
    const Table& got = request.connectData->As<Table>();
    EXPECT_EQ(got.Get<int32_t>(uint8_t{241}), 4711);
    EXPECT_TRUE(got.At(uint8_t{240}).IsSecret());
    // Printing the table must not reveal the text of the secret value, since such strings end up
    // in logs.
    EXPECT_EQ(request.connectData->ToString().find("k3y"), std::string::npos);
    EXPECT_EQ(listener.statuses, (std::vector<int32_t>{S::Connect}));
}

TEST_F(RealtimeTest, ARefusedConnectReports1043WithTheServersReason) {
    // Admission hangs on whether connect data came along. The Connect below passes none, so it is
    // refused.
    hostListener.admit = [](PeerId, const ConnectRequest& r) {
        return r.connectData ? Admission::Accept()
                             : Admission::Refuse(DisconnectReason::ServerLogic, "no session key");
    };
    ASSERT_TRUE(peer.Connect(kAddress, "ZarvoApplication"));
    ASSERT_TRUE(StepUntil([&] { return peer.State() == PeerState::Disconnected; }));
    // A refusal gives two statuses, first the cause and then the plain Disconnect. There is no
    // Connect status, because the connection never came up.
    EXPECT_EQ(listener.statuses, (std::vector<int32_t>{S::DisconnectByServerLogic, S::Disconnect}));
    // The listener notes the state as each status arrives: the cause is reported while the peer is
    // still Disconnecting, and Disconnected is reached by the time of the final status.
    EXPECT_EQ(listener.statesAtStatus,
              (std::vector<PeerState>{PeerState::Disconnecting, PeerState::Disconnected}));
    EXPECT_TRUE(listener.DebugContains("no session key"));
    EXPECT_TRUE(hostListener.connected.empty());
    EXPECT_TRUE(hostListener.ended.empty());  // never admitted
}

TEST_F(RealtimeTest, ServerDisconnectReasonsMapToStatuses) {
    const std::pair<DisconnectReason, int32_t> cases[] = {
        {DisconnectReason::ByServer, S::DisconnectByServer},
        {DisconnectReason::ServerUserLimit, S::DisconnectByServerUserLimit},
        {DisconnectReason::ServerLogic, S::DisconnectByServerLogic},
    };
    for (const auto& [reason, status] : cases) {
        SCOPED_TRACE(status);
        // One listener serves all three connections, so the list is emptied to let each case
        // expect exactly its own three statuses.
        listener.statuses.clear();
        ConnectPeer();
        ASSERT_TRUE(host.DisconnectPeer(LastPeer(), reason, "kicked for testing"));
        ASSERT_TRUE(StepUntil([&] { return peer.State() == PeerState::Disconnected; }));
        EXPECT_EQ(listener.statuses, (std::vector<int32_t>{S::Connect, status, S::Disconnect}));
        // The reason given to the peer varies, but the host records the same end cause for each,
        // under the id of the connection just ended.
        EXPECT_EQ(hostListener.ended.back(),
                  std::make_pair(LastPeer(), PeerEndCause::DisconnectedByHost));
    }
    EXPECT_TRUE(listener.DebugContains("kicked for testing"));
}

TEST_F(RealtimeTest, ACutLinkTimesOutOnceAfterTheTimeOut) {
    ConnectPeer();
    net->SetCut(true);
    // The time-out is about 10 seconds: at 9.9 the silent link must still count as connected, and
    // at 10.2 it must be gone.
    StepFor(9900);
    EXPECT_EQ(peer.State(), PeerState::Connected);
    EXPECT_EQ(listener.statuses, (std::vector<int32_t>{S::Connect}));
    StepFor(300);
    EXPECT_EQ(listener.statuses,
              (std::vector<int32_t>{S::Connect, S::TimeoutDisconnect, S::Disconnect}));
    EXPECT_EQ(listener.statesAtStatus[1], PeerState::Disconnecting);
    EXPECT_EQ(peer.State(), PeerState::Disconnected);
    // Another 30 seconds of silence must add no status on the peer and no second end on the host.
    StepFor(30000, 100);
    EXPECT_EQ(listener.statuses.size(), 3u);
    ASSERT_EQ(hostListener.ended.size(), 1u);
    EXPECT_EQ(hostListener.ended[0].second, PeerEndCause::TimedOut);
}

TEST_F(RealtimeTest, TheTimeOutIsASetting) {
    // Set before connecting. With 2000 ms the peer is still up after 1950 ms of silence and gone
    // after 2050.
    peer.SetDisconnectTimeout(2000);
    EXPECT_EQ(peer.DisconnectTimeout(), 2000);
    ConnectPeer();
    net->SetCut(true);
    StepFor(1950);
    EXPECT_EQ(peer.State(), PeerState::Connected);
    StepFor(100);
    EXPECT_EQ(listener.statuses,
              (std::vector<int32_t>{S::Connect, S::TimeoutDisconnect, S::Disconnect}));
}

TEST_F(RealtimeTest, AnIdleConnectionStaysUpOnItsPings) {
    ConnectPeer();
    // A minute is about six time-outs with no operation sent, so the keep-alive traffic alone has
    // to hold both sides up.
    StepFor(60000, 100);
    EXPECT_EQ(peer.State(), PeerState::Connected);
    EXPECT_EQ(host.PeerCount(), 1u);
    EXPECT_EQ(listener.statuses, (std::vector<int32_t>{S::Connect}));
}

TEST_F(RealtimeTest, TheSamePeerConnectsAgainAfterADisconnect) {
    ConnectPeer();
    PeerId first = LastPeer();
    peer.Disconnect();
    Step();
    ASSERT_EQ(peer.State(), PeerState::Disconnected);
    // The peer is already Disconnected after the first step; this one gives the host time to
    // record that it left.
    Step();
    EXPECT_EQ(hostListener.ended.back(), std::make_pair(first, PeerEndCause::Left));

    // A time-out ends the second connection; the third comes after it.
    ConnectPeer();
    net->SetCut(true);
    StepFor(10500);
    // Must come before the next connect, which could not get through a cut network.
    net->SetCut(false);
    ASSERT_EQ(peer.State(), PeerState::Disconnected);
    ConnectPeer();
    EXPECT_EQ(hostListener.connected.size(), 3u);
    // A new connection gets a new id, so the host can tell a returning peer's connection from its
    // old one.
    EXPECT_NE(LastPeer(), first);
    ASSERT_TRUE(peer.SendOperation(5, {{uint8_t{1}, "again"}}, true));
    ASSERT_TRUE(StepUntil([&] { return !hostListener.operations.empty(); }));
    EXPECT_EQ(hostListener.operations[0].peer, LastPeer());
    // The first connection ends with a bare Disconnect because the peer asked for it; the second
    // has TimeoutDisconnect in front of it to name the cause.
    EXPECT_EQ(listener.statuses,
              (std::vector<int32_t>{S::Connect, S::Disconnect, S::Connect, S::TimeoutDisconnect,
                                    S::Disconnect, S::Connect}));
}

TEST_F(RealtimeTest, ReliableMessagesArriveOnceAndInOrderUnder20PercentLoss) {
    // Set before connecting, so the connection itself is also made under loss.
    net->SetFaults({.dropRate = 0.2,
                    .duplicateRate = 0.1,
                    .reorderRate = 0.2,
                    .reorderDelayMs = 40,
                    .unreliableDelayMs = 5,
                    .reliableDelayMs = 5,
                    .lossyReliable = true,
                    .resendAfterMs = 40});
    // The host echoes each operation as an event, so both directions are tested.
    hostListener.onOperation = [&](PeerId id, const OperationRequest& op) {
        host.SendEvent(id, EventData{op.code, op.parameters}, true);
    };
    ConnectPeer();
    constexpr int kCount = 300;
    for (int i = 0; i < kCount; ++i) {
        ASSERT_TRUE(peer.SendOperation(7, {{uint8_t{1}, int32_t{i}}}, true));
        // Three operations go out per step, 100 steps in all, so that several are under way
        // together and can be reordered.
        if (i % 3 == 2)
            Step();
    }
    ASSERT_TRUE(StepUntil([&] { return listener.events.size() >= kCount; }, 2000));
    StepFor(1000);  // late duplicates would show up now

    // Both lists must equal 0 to 299 exactly. That one comparison catches a missing, repeated or
    // misplaced number, at the host for the operations and at the peer for the echoes.
    std::vector<int32_t> atHost, atPeer, expected;
    for (const auto& op : hostListener.operations) {
        atHost.push_back(op.request.parameters.Get<int32_t>(uint8_t{1}));
    }
    for (const auto& ev : listener.events)
        atPeer.push_back(ev.parameters.Get<int32_t>(uint8_t{1}));
    for (int i = 0; i < kCount; ++i)
        expected.push_back(i);
    EXPECT_EQ(atHost, expected);
    EXPECT_EQ(atPeer, expected);
    auto stats = net->Stats();
    // Without these counts the test would also pass on a network that injected nothing.
    EXPECT_GT(stats.dropped, 0u);
    EXPECT_GT(stats.duplicated, 0u);
    EXPECT_GT(stats.reordered, 0u);
    EXPECT_GT(stats.resent, 0u);
    EXPECT_EQ(listener.statuses, (std::vector<int32_t>{S::Connect}));
}

TEST_F(RealtimeTest, UnreliableMessagesSufferTheInjectedFaults) {
    ConnectPeer();
    // Sends the same number twice, unreliably under code 99 and reliably under 98. As
    // lossyReliable stays unset, the drop, duplicate and reorder faults may touch 99 alone.
    auto sendBoth = [&](int32_t n) {
        ASSERT_TRUE(peer.SendOperation(99, {{uint8_t{1}, n}}, false));
        ASSERT_TRUE(peer.SendOperation(98, {{uint8_t{1}, n}}, true));
    };
    // Lists the numbers that reached the host under one code, in order of arrival.
    auto arrived = [&](uint8_t code) {
        std::vector<int32_t> n;
        for (const auto& op : hostListener.operations) {
            if (op.request.code == code)
                n.push_back(op.request.parameters.Get<int32_t>(uint8_t{1}));
        }
        return n;
    };

    net->SetFaults({.dropRate = 1.0});
    sendBoth(1);
    StepFor(100);
    net->SetFaults({.duplicateRate = 1.0});
    sendBoth(2);
    StepFor(100);
    // Number 3 is held back for 50 ms. After a single step the faults are cleared and 4 is sent,
    // so 4 overtakes it.
    net->SetFaults({.reorderRate = 1.0, .reorderDelayMs = 50});
    sendBoth(3);
    Step();
    net->SetFaults({});
    sendBoth(4);
    StepFor(100);
    net->SetFaults({.unreliableDelayMs = 200});
    sendBoth(5);
    StepFor(150);
    // 1 was dropped, 2 came twice, 4 passed 3, and 5 is still on the wire, since 150 ms of its 200
    // have gone by.
    EXPECT_EQ(arrived(99), (std::vector<int32_t>{2, 2, 4, 3}));
    StepFor(100);

    EXPECT_EQ(arrived(99), (std::vector<int32_t>{2, 2, 4, 3, 5}));
    // The reliable copies arrive once each and in order through all five settings.
    EXPECT_EQ(arrived(98), (std::vector<int32_t>{1, 2, 3, 4, 5}));
    // The last arrival is the delayed unreliable 5; its reliable twin came long before it.
    EXPECT_EQ(hostListener.operations.back().delivery, Delivery::Unreliable);
}

TEST_F(RealtimeTest, ReliableDelayDelaysOperations) {
    ConnectPeer();
    // Set after connecting, so the delay falls on the operation and not on the handshake. At 250
    // ms nothing may have arrived, at 350 ms it must have.
    net->SetFaults({.reliableDelayMs = 300});
    ASSERT_TRUE(peer.SendOperation(1, {}, true));
    StepFor(250);
    EXPECT_TRUE(hostListener.operations.empty());
    StepFor(100);
    EXPECT_EQ(hostListener.operations.size(), 1u);
}

TEST_F(RealtimeTest, ConnectIsRefusedAtOnceWhenItCannotStart) {
    // In turn: no port, an empty port, an empty host, port zero, a port above 65535, and an IPv6
    // address without brackets, where the port cannot be told from the address.
    for (const char* address : {"nohost", "host:", ":5055", "host:0", "host:99999", "::1:5055"}) {
        SCOPED_TRACE(address);
        EXPECT_FALSE(peer.Connect(address, "App"));
        EXPECT_EQ(peer.State(), PeerState::Disconnected);
    }
    ServicePeer();
    // A Connect that returns false reports no status at all. The return value is the answer, and
    // the debug text that explains it arrives with the next Service.
    EXPECT_TRUE(listener.statuses.empty());
    EXPECT_TRUE(listener.DebugContains("malformed address"));

    ASSERT_TRUE(peer.Connect(kAddress, "App"));
    EXPECT_FALSE(peer.Connect(kAddress, "App"));  // already connecting

    RecordingPeerListener other;
    // These settings name no transport, and the refusal also depends on none being installed for
    // Tcp.
    Peer noTransport(other, TransportKind::Tcp, PeerSettings{.clock = &clock});
    EXPECT_FALSE(noTransport.Connect(kAddress, "App"));
    // Oversized connect data cannot be sent.
    Peer big(other, TransportKind::Udp, PeerSettings{.clock = &clock, .transport = net});
    // 5 << 20 is 5,242,880 bytes. The refusal comes from Connect itself, before anything is sent.
    EXPECT_FALSE(big.Connect(kAddress, "App", Value(ByteArray(5 << 20))));
}

TEST_F(RealtimeTest, ThePeerUsesTheInstalledTransportOfItsKind) {
    // The peer below gets no transport in its settings, so it has to find this one by its kind.
    Transports::Set(TransportKind::Tcp, net);
    RecordingPeerListener other;
    Peer tcp(other, TransportKind::Tcp, PeerSettings{.clock = &clock});
    EXPECT_EQ(tcp.UsedTransport(), TransportKind::Tcp);
    ASSERT_TRUE(tcp.Connect(kAddress, "App"));
    // The clock stands still here: without an injected delay, servicing both sides in turn is
    // enough to connect. The bound keeps a failure from looping forever.
    for (int i = 0; i < 10 && tcp.State() != PeerState::Connected; ++i) {
        tcp.Service();
        host.Service();
    }
    EXPECT_EQ(tcp.State(), PeerState::Connected);
    EXPECT_EQ(tcp.ServerAddress(), kAddress);
}

TEST_F(RealtimeTest, NobodyAtTheAddressYields1023) {
    // Connect succeeds because the address is well formed. That nobody listens there is learned
    // later and reported as statuses.
    ASSERT_TRUE(peer.Connect("nobody.local:1", "App"));
    Step();
    EXPECT_EQ(listener.statuses, (std::vector<int32_t>{S::ExceptionOnConnect, S::Disconnect}));
    EXPECT_EQ(peer.State(), PeerState::Disconnected);
}

TEST_F(RealtimeTest, AHostThatNeverAnswersTimesTheConnectOut) {
    // Defer neither accepts nor refuses, so the peer hears no verdict and stays in Connecting.
    hostListener.admit = [](PeerId, const ConnectRequest&) { return Admission::Defer(); };
    ASSERT_TRUE(peer.Connect(kAddress, "App"));
    // The same 10-second limit covers a connect that gets no answer: still waiting at 9.99
    // seconds, given up by 10.09. No Connect status comes first.
    StepFor(9990);
    EXPECT_EQ(peer.State(), PeerState::Connecting);
    StepFor(100);
    EXPECT_EQ(listener.statuses, (std::vector<int32_t>{S::TimeoutDisconnect, S::Disconnect}));
}

TEST_F(RealtimeTest, SendOperationNeedsAConnection) {
    EXPECT_FALSE(peer.SendOperation(1, {}, true));
    ASSERT_TRUE(peer.Connect(kAddress, "App"));
    EXPECT_FALSE(peer.SendOperation(1, {}, true));  // still connecting
    ASSERT_TRUE(StepUntil([&] { return peer.State() == PeerState::Connected; }));
    EXPECT_TRUE(peer.SendOperation(1, {}, true));
    Table tooDeep;
    // Each pass wraps the table so far as the single value of a new one, giving 40 levels around
    // the empty one. The send is refused although the peer is connected, so a false return does
    // not prove a lost connection.
    for (int i = 0; i < 40; ++i)
        tooDeep = Table{{uint8_t{1}, tooDeep}};
    EXPECT_FALSE(peer.SendOperation(1, tooDeep, true));
    ServicePeer();
    EXPECT_TRUE(listener.DebugContains("nested too deep"));
}

TEST_F(RealtimeTest, DebugOutFiltersByLevel) {
    peer.SetDebugOut(DebugLevel::Error);
    ASSERT_TRUE(peer.Connect(kAddress, "App"));
    EXPECT_FALSE(peer.Connect(kAddress, "App"));    // a warning
    EXPECT_FALSE(peer.SendOperation(1, {}, true));  // an error
    ServicePeer();
    // Of the two messages the warning is filtered out, which leaves the error from the send.
    ASSERT_EQ(listener.debug.size(), 1u);
    EXPECT_EQ(listener.debug[0].first, DebugLevel::Error);
    // Off silences errors too, so the refused send below adds nothing to the list.
    peer.SetDebugOut(DebugLevel::Off);
    EXPECT_FALSE(peer.SendOperation(1, {}, true));
    ServicePeer();
    EXPECT_EQ(listener.debug.size(), 1u);
}

// Every listener runs with the default filter: why a server refused or
// dropped the peer must pass it.
TEST_F(RealtimeTest, WhyTheConnectionEndedPassesTheDefaultFilter) {
    // Taken from fresh settings and not written as a fixed level, so the test follows the default
    // if that changes.
    peer.SetDebugOut(PeerSettings{}.debugOut);
    // The application name decides here: the first connect is refused by its name, and the
    // connections after it are let in under another.
    hostListener.admit = [](PeerId, const ConnectRequest& r) {
        return r.appId == "Refused" ? Admission::Refuse(DisconnectReason::ServerLogic, "no session")
                                    : Admission::Accept();
    };
    ASSERT_TRUE(peer.Connect(kAddress, "Refused"));
    ASSERT_TRUE(StepUntil([&] { return peer.State() == PeerState::Disconnected; }));
    EXPECT_TRUE(listener.DebugContains("no session"));

    const std::pair<DisconnectReason, const char*> kicks[] = {
        {DisconnectReason::ByServer, "kicked"},
        {DisconnectReason::ServerUserLimit, "too many"},
        {DisconnectReason::ServerLogic, "bad state"},
    };
    for (const auto& [reason, text] : kicks) {
        SCOPED_TRACE(text);
        ConnectPeer();
        ASSERT_TRUE(host.DisconnectPeer(LastPeer(), reason, text));
        ASSERT_TRUE(StepUntil([&] { return peer.State() == PeerState::Disconnected; }));
        EXPECT_TRUE(listener.DebugContains(text));
    }

    ConnectPeer();
    net->SetCut(true);
    // Just past the 10-second limit, so the third way to lose a connection, silence, also has to
    // explain itself.
    StepFor(10200);
    ASSERT_EQ(listener.statuses.back(), S::Disconnect);
    EXPECT_TRUE(listener.DebugContains("nothing heard from"));
}

TEST_F(RealtimeTest, RoundTripTimeAndServerTimeComeFromTimeSync) {
    // The delay works on each direction, so a round trip takes at least 50 ms.
    net->SetFaults({.reliableDelayMs = 25});
    // Before any connection there is no estimate, and the server time reads 0.
    EXPECT_EQ(peer.ServerTimeInMilliSeconds(), 0);
    ConnectPeer();
    StepFor(10000);
    // 25 ms each way, and each side sees a packet at its next 10 ms frame.
    EXPECT_GE(peer.RoundTripTime(), 50);
    EXPECT_LE(peer.RoundTripTime(), 70);
    EXPECT_LE(peer.RoundTripTimeVariance(), 10);
    // Going through uint32_t keeps the low 32 bits of the host's milliseconds, the same wrapped
    // form as the peer's value: 2147483648 turns into -2147483648.
    auto serverNow = static_cast<int32_t>(static_cast<uint32_t>(host.ServerTimeMs()));
    EXPECT_NEAR(peer.ServerTimeInMilliSeconds(), serverNow, 15);
    EXPECT_EQ(peer.LocalTimeInMilliSeconds(),
              static_cast<int32_t>(clock.MonotonicNanos() / 1000000));
}

TEST_F(RealtimeTest, ResponsesAndEventsReachTheListenerInArrivalOrder) {
    hostListener.onOperation = [&](PeerId id, const OperationRequest& op) {
        // The response is sent before the event, from one callback, so that their order on the
        // peer can be relied on.
        host.SendOperationResponse(id,
                                   {op.code, -17, "game logic error", {{uint8_t{14}, uint8_t{3}}}});
        host.SendEvent(id, {90, {{uint8_t{88}, int16_t{5}}}}, true);
    };
    ConnectPeer();
    ASSERT_TRUE(peer.SendOperation(255, {{uint8_t{255}, "lobby"}}, true));
    // Waiting for the event is enough: the response was sent ahead of it and must be there by
    // then.
    ASSERT_TRUE(StepUntil([&] { return !listener.events.empty(); }));
    ASSERT_EQ(listener.responses.size(), 1u);
    const OperationResponse& r = listener.responses[0];
    EXPECT_EQ(r.code, 255);
    EXPECT_EQ(r.returnCode, -17);
    EXPECT_EQ(r.debugMessage, "game logic error");
    // Values are read back with the type they were sent as, a byte here and a 16-bit number in the
    // event below.
    EXPECT_EQ(r.parameters.Get<uint8_t>(uint8_t{14}), 3);
    EXPECT_EQ(listener.events[0].parameters.Get<int16_t>(uint8_t{88}), 5);
}

}  // namespace
}  // namespace engine::realtime::testing

namespace engine::realtime::testing {

// A process whose servers run on a faster clock hands the same clock to the
// peers it makes without one: their keep-alives then come on that clock, and
// a peer sending nothing else outlives the host's time-out.
TEST_F(RealtimeTest, APeerWithoutAClockKeepsTheDefaultClocksTime) {
    Peer::SetDefaultClock(&clock);
    RecordingPeerListener quietListener;
    Peer quiet{quietListener, TransportKind::Udp, PeerSettings{.transport = net}};
    // The default is shared by the whole process, so it is taken back right after use. The peer
    // made above keeps the clock it was built with.
    Peer::SetDefaultClock(nullptr);
    // The listener is tied to its peer by hand, as the peer did not exist when the listener was
    // made. Declaring the listener first also means it outlives the peer that refers to it.
    quietListener.peer = &quiet;
    EXPECT_EQ(quiet.LocalTimeInMilliSeconds(),
              static_cast<int32_t>(clock.MonotonicNanos() / 1000000));
    ASSERT_TRUE(quiet.Connect(kAddress, "ZarvoApplication"));
    auto step = [&] {
        clock.Advance(0.01);
        quiet.Service();
        host.Service();
    };
    // At most 5 seconds of manual time, after which the assertion below reports the failure.
    for (int i = 0; i < 500 && quiet.State() != PeerState::Connected; ++i)
        step();
    ASSERT_EQ(quiet.State(), PeerState::Connected);
    // Three host time-outs of the manual clock with nothing but keep-alives.
    for (int i = 0; i < 3000; ++i)
        step();
    EXPECT_EQ(quiet.State(), PeerState::Connected);
    EXPECT_TRUE(hostListener.ended.empty());

    // With the default taken back, a new peer reads the system clock again.
    clock.Advance(1e6);
    RecordingPeerListener laterListener;
    Peer later{laterListener, TransportKind::Udp, PeerSettings{.transport = net}};
    // The manual clock has just jumped a million seconds, or 1,000,000,000 ms, so a peer still
    // reading it would match this value exactly.
    EXPECT_NE(later.LocalTimeInMilliSeconds(),
              static_cast<int32_t>(clock.MonotonicNanos() / 1000000));
}

// On a sped-up clock a stall of a few wall seconds is many seconds of the
// servers' time: silence is judged on its own clock on both sides, and only
// that clock's passing ends a quiet connection.
TEST_F(RealtimeTest, SilenceIsJudgedOnTheSilenceClockOnBothSides) {
    // Stands still until near the end, so no silence builds up however far the servers' clock
    // runs.
    ManualClock wall;
    // Shares the fixture's listener, so the records checked below would include this host's peers.
    // Servers' time and silence are given as two separate clocks.
    Host judged{hostListener, net, HostSettings{.clock = &clock, .silenceClock = &wall}};
    constexpr const char* kJudged = "judged.local:5056";
    ASSERT_TRUE(judged.Listen(kJudged));
    // The second argument is the silence clock for peers built without one. The peer below thus
    // judges silence on the same clock as its host.
    Peer::SetDefaultClock(&clock, &wall);
    RecordingPeerListener quietListener;
    Peer quiet{quietListener, TransportKind::Udp, PeerSettings{.transport = net}};
    Peer::SetDefaultClock(nullptr);
    quietListener.peer = &quiet;
    ASSERT_TRUE(quiet.Connect(kJudged, "ZarvoApplication"));
    for (int i = 0; i < 500 && quiet.State() != PeerState::Connected; ++i) {
        clock.Advance(0.01);
        quiet.Service();
        judged.Service();
    }
    ASSERT_EQ(quiet.State(), PeerState::Connected);
    // Both stall for three time-outs of the servers' time; neither side
    // hears the other, and neither ends the connection.
    clock.Advance(30.0);
    quiet.Service();
    judged.Service();
    EXPECT_EQ(quiet.State(), PeerState::Connected);
    EXPECT_TRUE(hostListener.ended.empty());
    // A time-out of the silence clock with nothing heard ends it on both.
    wall.Advance(11.0);
    // Eleven seconds are past the 10-second limit. The host is serviced first, and one Service on
    // each side has to be enough.
    judged.Service();
    quiet.Service();
    EXPECT_EQ(hostListener.ended.size(), 1u);
    // Checks that the connection is over without fixing whether the peer is still Disconnecting or
    // already Disconnected.
    EXPECT_NE(quiet.State(), PeerState::Connected);
}

// A process on a sped-up clock (the client's --speed) gives its connections
// the servers' fast clock: the round trip it reports is still the network's
// on wall time, and the server time estimate keeps the fast clock.
TEST_F(RealtimeTest, TheRoundTripIsWallTimeOnASpedUpClock) {
    ManualClock wall;
    // The network runs on wall time, so its 25 ms delay stays 25 ms of wall time however fast the
    // servers' clock goes.
    auto wallNet = std::make_shared<LoopbackNetwork>(wall, 3);
    wallNet->SetFaults({.reliableDelayMs = 25});
    Host fastHost{hostListener, wallNet, HostSettings{.clock = &clock, .silenceClock = &wall}};
    constexpr const char* kFast = "fast.local:5057";
    ASSERT_TRUE(fastHost.Listen(kFast));
    RecordingPeerListener fastListener;
    // Peer and host get the same pair of clocks. The round trip is expected in wall time, the
    // server time on the fast clock.
    Peer fast{fastListener, TransportKind::Udp,
              PeerSettings{.clock = &clock, .silenceClock = &wall, .transport = wallNet}};
    fastListener.peer = &fast;
    ASSERT_TRUE(fast.Connect(kFast, "ZarvoApplication"));
    // Ten times faster: 10 ms of wall time is 100 ms of the servers' time.
    for (int i = 0; i < 2000; ++i) {
        wall.Advance(0.01);
        clock.Advance(0.1);
        fast.Service();
        fastHost.Service();
    }
    ASSERT_EQ(fast.State(), PeerState::Connected);
    // 25 ms each way and a 10 ms frame on each side, not ten times that.
    EXPECT_GE(fast.RoundTripTime(), 50);
    // Measured on the fast clock, the same trip would read 500 to 700 ms.
    EXPECT_LE(fast.RoundTripTime(), 70);
    const auto serverNow = static_cast<int32_t>(static_cast<uint32_t>(fastHost.ServerTimeMs()));
    // The tolerance is in servers' time: 200 ms there are 20 ms of wall time, or two frames of
    // this loop.
    EXPECT_NEAR(fast.ServerTimeInMilliSeconds(), serverNow, 200);
}

}  // namespace engine::realtime::testing
