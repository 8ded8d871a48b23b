/*
 * Puts a GMListener in front of the fixture's host and checks which events it raises, in what
 * order, and what it logs instead. Recorder turns each raised event into one line of text, so a
 * test compares a whole run with a list of strings. Network cases first call Connect, since Send
 * addresses the peer the host saw last, and both step the listener so that the messages arrive.
 * Operation answers are instead handed straight to the listener, which allows return codes the
 * host would not give by itself.
 */
#include "game/net/realtime/gm_listener.h"

#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "game/net/realtime/operations.h"
#include "tests/game/net/realtime/listener_fixture.h"

namespace {

using engine::realtime::DisconnectReason;
using engine::realtime::EventData;
using engine::realtime::OperationResponse;
using engine::realtime::Table;
using engine::realtime::TransportKind;
using Torva::Network::Netlink::GMListener;
using Torva::Network::Netlink::Listener;

// What a game-logic listener reported, in order.
struct Recorder {
    // The handlers capture this, so a Recorder must stay where it was built while it is
    // subscribed. As subs is declared after seen, it is destroyed first.
    explicit Recorder(GMListener& l) {
        subs += l.OnConnectedEvent.Subscribe([this] { seen.push_back("connected"); });
        subs += l.OnDisconnectedEvent.Subscribe(
            [this](ZarvoEventCode c) { seen.push_back("disconnected " + ZarvoEventCodeName(c)); });
        subs += l.OnJoinedEvent.Subscribe([this](Listener::JoinType type, const std::any& a) {
            seen.push_back(
                "joined " + std::to_string(static_cast<int>(type)) + " " +
                std::any_cast<Torva::Network::Netlink::GM::Operations::JoinResponce>(a).ToString());
        });
        subs += l.OnError.Subscribe([this](GameLogicErrorType t, const std::string& m) {
            seen.push_back("error " + std::to_string(static_cast<int>(t)) + " '" + m + "'");
        });
        subs +=
            l.OnSave.Subscribe([this](const Table& d) { seen.push_back("save " + d.ToString()); });
        subs += l.OnServerStats.Subscribe(
            [this](const Table& d) { seen.push_back("stats " + d.ToString()); });
    }
    std::vector<std::string> seen;
    engine::Subscriptions subs;
};

class GMListenerTest : public test::ListenerTest {
protected:
    // The last Step lets the join reach the host: a test finds exactly one operation there
    // afterwards. A failed ASSERT leaves only this helper, and the calling test runs on.
    void Connect() {
        ASSERT_TRUE(listener.Connect(kAddress, "ZarvoApplication"));
        ASSERT_TRUE(StepUntil(listener, [&] { return listener.IsConnected(); }));
        Step(listener);
    }
    void Send(EventData event) {
        host.SendEvent(recorder.lastPeer, event, true);
        Step(listener);
    }
    // Builds an event as the listener expects it: the player number as an int32 under 241, the
    // payload table under 213. Player 0 counts as the signed-in one in these tests, while 5 is
    // turned away.
    static EventData Event(uint8_t code, Table data, int32_t player = 0) {
        return EventData{code, Table{{uint8_t{241}, player}, {uint8_t{213}, std::move(data)}}};
    }

    GMListener listener{TransportKind::Udp, Settings()};
};

// The extra subscription notes how many operations the host holds at the moment the connected
// event is raised. The expected single 0 means handlers run before the join arrives, which lets a
// session send its waiting reports first.
TEST_F(GMListenerTest, ConnectedComesBeforeTheLobbyJoin) {
    Recorder r(listener);
    std::vector<size_t> operationsAtConnect;
    auto sub = listener.OnConnectedEvent.Subscribe(
        [&] { operationsAtConnect.push_back(recorder.operations.size()); });
    Connect();
    EXPECT_EQ(r.seen, std::vector<std::string>{"connected"});
    EXPECT_EQ(operationsAtConnect, std::vector<size_t>{0});
    ASSERT_EQ(recorder.operations.size(), 1u);
    EXPECT_EQ(recorder.operations[0].code, 255);
    EXPECT_TRUE(recorder.reliable[0]);
    const auto& join = recorder.operations[0].parameters;
    EXPECT_EQ(join.Size(), 2u);  // neither 248 nor 250
    EXPECT_EQ(*join.GetIf<std::string>(uint8_t{255}), "ZarvoApplication_lobby");
    EXPECT_TRUE(join.GetIf<Table>(uint8_t{249})->Find(uint8_t{240})->IsSecret());
}

TEST_F(GMListenerTest, AnEndedConnectionIsReportedOnce) {
    const DisconnectReason reasons[] = {DisconnectReason::ByServer,
                                        DisconnectReason::ServerUserLimit,
                                        DisconnectReason::ServerLogic};
    // Each pass has its own Recorder, so its list starts empty and the same listener is shown to
    // connect again after the previous end.
    for (DisconnectReason reason : reasons) {
        Recorder r(listener);
        Connect();
        host.DisconnectPeer(recorder.lastPeer, reason, "bye");
        StepUntil(listener, [&] { return !listener.IsConnected(); });
        // One more step gives a second report the chance to appear, which the comparison would
        // then catch.
        Step(listener);
        EXPECT_EQ(r.seen, (std::vector<std::string>{"connected", "disconnected Disconnected"}))
            << static_cast<int>(reason);
    }
    // Nothing heard for the time-out: 1040 and then 1025, one report.
    Recorder r(listener);
    Connect();
    // Only the listener is serviced here, so the host stays silent. The loop allows at most 120 *
    // 0.1 = 12 s; without a time-out by then, the list would lack its second line.
    for (int i = 0; i < 120 && listener.State() != engine::realtime::PeerState::Disconnected; ++i) {
        clock.Advance(0.1);
        listener.Service();
    }
    EXPECT_EQ(r.seen, (std::vector<std::string>{"connected", "disconnected Disconnected"}));
}

// Of the four answers two are reported: return code 0 gives the join, and -2 gives error 31 with
// an empty text, the server's message being dropped. Return code -1 and the -2 of operation 100
// leave no line.
TEST_F(GMListenerTest, JoinAnswersBecomeJoinedOrAnAuthorisationError) {
    Recorder r(listener);
    Connect();
    listener.OnOperationResponse(OperationResponse{255, 0, {}, Table{{uint8_t{3}, uint8_t{2}}}});
    listener.OnOperationResponse(OperationResponse{255, -2, "invalid auth", {}});
    listener.OnOperationResponse(OperationResponse{255, -1, "other", {}});
    listener.OnOperationResponse(OperationResponse{100, -2, "not a join", {}});
    EXPECT_EQ(r.seen, (std::vector<std::string>{"connected", "joined 2 [JoinResponce] State:Valid",
                                                "error 31 ''"}));
    // With the Recorder gone the same answer must end in the log, server message included.
    r.subs.Clear();
    listener.OnOperationResponse(OperationResponse{255, -2, "invalid auth", {}});
    EXPECT_TRUE(
        log.Contains(engine::LogLevel::Error, "[GMListener] Join operation return invalid auth"));

    // Answer 10 raises no event that is checked here; its parameters are kept whole in DebugStats.
    const Table stats{{uint8_t{194}, int32_t{12}}};
    listener.OnOperationResponse(OperationResponse{10, 0, {}, stats});
    EXPECT_EQ(listener.DebugStats, stats);
}

struct EventCase {
    const char* name;
    uint8_t code;
    Table data;
    int32_t player;
    // The complete expected list, so an empty one means the event must raise nothing.
    std::vector<std::string> seen;
    const char* logged;  // a log line fragment, or null for none of the listener's
    friend void PrintTo(const EventCase& c, std::ostream* os) { *os << c.name; }
};

class GMListenerEventTest : public GMListenerTest,
                            public ::testing::WithParamInterface<EventCase> {};

TEST_P(GMListenerEventTest, EventsOfThePlayerAreDispatchedByCode) {
    const EventCase& c = GetParam();
    Connect();
    // Recorder and log both start after the connect; otherwise "connected" would head each list,
    // and log lines from connecting could break the check that the listener logged nothing.
    Recorder r(listener);
    log.Clear();
    Send(Event(c.code, c.data, c.player));
    EXPECT_EQ(r.seen, c.seen);
    if (c.logged)
        EXPECT_TRUE(log.Contains(c.logged)) << c.logged;
    else
        EXPECT_FALSE(log.Contains("[GMListener]"));
}

// Shared by two cases: for player 0 it is reported as a save, for player 5 it only leaves a log
// line.
const Table kSave{{uint8_t{52}, Table{{uint8_t{1}, Table{}}}}};

INSTANTIATE_TEST_SUITE_P(
    Events, GMListenerEventTest,
    ::testing::Values(
        EventCase{"Error",
                  204,
                  Table{{uint8_t{53}, uint8_t{34}}, {uint8_t{54}, "save failed"}},
                  0,
                  {"error 34 'save failed'"},
                  nullptr},
        EventCase{"ErrorWithoutMessage",
                  204,
                  Table{{uint8_t{53}, uint8_t{32}}},
                  0,
                  {"error 32 ''"},
                  nullptr},
        EventCase{"Save", 205, kSave, 0, {"save " + kSave.ToString()}, nullptr},
        EventCase{"Stats",
                  210,
                  Table{{uint8_t{6}, int32_t{3}}},
                  0,
                  {"stats " + Table{{uint8_t{6}, int32_t{3}}}.ToString()},
                  nullptr},
        EventCase{"ReconnectInGame", 203, Table{}, 0, {}, nullptr},
        EventCase{"GameChange", 206, Table{}, 0, {}, nullptr},
        EventCase{"Change", 207, Table{}, 0, {}, nullptr},
        EventCase{"Console", 208, Table{}, 0, {}, nullptr},
        EventCase{"ClanIsOnlyLogged", 209, Table{}, 0, {}, "[GMListener] OnEvent 209"},
        EventCase{"AnotherPlayers", 205, kSave, 5, {}, "for player 5, not the signed-in one"}),
    [](const auto& info) { return std::string(info.param.name); });

// The first event is sent before a Recorder exists, so its code and text go to the log. The rest
// are malformed and must be dropped without a report.
TEST_F(GMListenerTest, AnErrorWithoutSubscribersIsLoggedAndEventsOutsideTheProtocolAreIgnored) {
    Connect();
    Send(Event(204, Table{{uint8_t{53}, uint8_t{34}}, {uint8_t{54}, "save failed"}}));
    EXPECT_TRUE(log.Contains("[GMListener] OnEvent=OnError errorType:34 msg:save failed"));

    Recorder r(listener);
    Send(EventData{205, Table{{uint8_t{241}, int32_t{0}}}});  // no data
    Send(EventData{205, Table{{uint8_t{213}, Table{}}}});     // no player
    Send(Event(204, Table{{uint8_t{53}, int32_t{34}}}));      // type not a byte
    // The player number has the right value, 0, but is 16 bits wide; the field must be an int32 to
    // count.
    Send(EventData{205, Table{{uint8_t{241}, int16_t{0}}, {uint8_t{213}, Table{}}}});
    EXPECT_TRUE(r.seen.empty());
}

}  // namespace
