/*
 * Checks both directions of a ClanListener: the operations it sends and the events, answers and
 * status changes it takes in. Connect and Deliver run over the fixture's host, so that traffic
 * passes through the link. Answers, and a few statuses, are handed straight to OnOperationResponse
 * and OnStatusChanged, which needs no connection. Outcomes are read from the recorder's
 * operations, from subscribed callbacks and from the log, where a dropped or unused message leaves
 * its line.
 */
#include "game/social/clan_listener.h"

#include <gtest/gtest.h>

#include "tests/game/net/realtime/listener_fixture.h"

namespace {

namespace rt = engine::realtime;
using rt::EventData;
using rt::OperationResponse;
using rt::Table;
using Torva::Network::Netlink::ClanListener;
namespace Ev = Torva::Network::Netlink::Clan::Event;
namespace Op = Torva::Network::Netlink::Clan::Operations;

// The two keys an event of a user carries here: the user under 241 and the time under 239, the
// latter as int64_t. With one more key set, the table has three entries, the number the log lines
// further down show.
Table Base(int32_t user = 7) {
    return Table{{uint8_t{241}, user}, {uint8_t{239}, int64_t{1700000000}}};
}

class ClanListenerTest : public test::ListenerTest {
protected:
    // The ASSERTs end only this helper, not the calling test, so after a failed connect the test
    // still runs on and reports further failures.
    void Connect() {
        ASSERT_TRUE(listener.Connect(kAddress, "Clan"));
        ASSERT_TRUE(StepUntil(listener, [&] { return listener.IsConnected(); }));
        Step(listener);
    }
    // Sends to recorder.lastPeer, so Connect has to come first.
    void Deliver(EventData event) {
        host.SendEvent(recorder.lastPeer, event, true);
        Step(listener);
        Step(listener);
    }

    ClanListener listener{rt::TransportKind::Udp, Settings()};
};

TEST_F(ClanListenerTest, OperationsCarryTheirTables) {
    Connect();
    EXPECT_TRUE(listener.OperationRequest(Torva::Network::Netlink::Clan::OperationCode::Leave, 12,
                                          "signed"));
    EXPECT_TRUE(listener.OperationChatMessage("hi"));
    EXPECT_TRUE(listener.OperationChangeState(3, 0x7F000001));
    EXPECT_TRUE(listener.OperationGetStates());
    StepUntil(listener, [&] { return recorder.operations.size() == 4; });
    // The result of StepUntil is not checked, so this ASSERT is what keeps the indexing below from
    // reading past the end when fewer than four operations arrive.
    ASSERT_EQ(recorder.operations.size(), 4u);
    const auto& relay = recorder.operations[0];
    EXPECT_EQ(relay.code, 249);
    EXPECT_EQ(*relay.parameters.GetIf<int32_t>(uint8_t{1}), 12);
    EXPECT_EQ(*relay.parameters.GetIf<std::string>(uint8_t{2}), "signed");
    EXPECT_TRUE(relay.parameters.Find(uint8_t{2})->IsSecret());  // never in a log line
    EXPECT_EQ(*recorder.operations[1].parameters.GetIf<std::string>(uint8_t{100}), "hi");
    EXPECT_EQ(*recorder.operations[2].parameters.GetIf<int32_t>(uint8_t{9}), 0x7F000001);
    EXPECT_EQ(recorder.operations[3].code, 202);
    EXPECT_EQ(recorder.operations[3].parameters.Size(), 0u);
    for (bool reliable : recorder.reliable)
        EXPECT_TRUE(reliable);
}

TEST_F(ClanListenerTest, EventsReachTheirCallbackOnlyWhenSomeoneListens) {
    Connect();
    std::vector<std::string> chat;
    // Malformed and unheard: dropped without a word.
    Deliver(EventData{200, Table{{uint8_t{100}, int32_t{5}}}});
    // The table has neither 241 nor 239, and its key 100 is an int32 instead of a string. With no
    // subscriber even that leaves no error line, while the same kind of fault is logged once
    // someone listens.
    EXPECT_FALSE(log.Contains(engine::LogLevel::Error, "ClanListener"));

    auto sub = listener.OnChatMessage.Subscribe(
        [&](const Ev::EvChatMessage& e) { chat.push_back(e.Message); });
    Table line = Base();
    line.Set(uint8_t{100}, std::string("hello"));
    Deliver(EventData{200, line});
    EXPECT_EQ(chat, std::vector<std::string>{"hello"});

    // A malformed event is dropped with the key named, and the next is handled.
    Deliver(EventData{200, Table{{uint8_t{241}, int32_t{7}}, {uint8_t{100}, std::string("x")}}});
    // Keys 241 and 100 are present and well typed, so 239 is the one key that can be named.
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "event=ChatMsg dropped: key 239 is missing"));
    Deliver(EventData{200, line});
    // One "hello" from before the malformed event and one from after it; its "x" never reaches the
    // callback.
    EXPECT_EQ(chat.size(), 2u);
}

TEST_F(ClanListenerTest, UnknownCodesAreLoggedByCodeAndSizeOnly) {
    Connect();
    Table secret = Base();
    secret.Set(uint8_t{100}, std::string("private words"));
    Deliver(EventData{202, secret});
    Deliver(EventData{11, Table{}});
    // Base gives two entries and key 100 the third, hence "3 entries": the line tells the size of
    // the table but none of its values.
    EXPECT_TRUE(
        log.Contains(engine::LogLevel::Error, "Unprocessed event=GetStates, fullData=3 entries"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Unprocessed event=GCCollect"));
    // Answers to the relays and chat lines have no use.
    listener.OnOperationResponse(OperationResponse{255, 0, {}, secret});
    // The failing return code changes nothing for a code without a handler: the answer is still
    // logged as unprocessed.
    listener.OnOperationResponse(OperationResponse{200, -1, {}, {}});
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Unprocessed operation=Join. fullData=3"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Unprocessed operation=ChatMsg"));
    // Scans the whole log, so the text would be caught whether it came from the event path or from
    // the answer path.
    for (const auto& l : log.Lines())
        EXPECT_EQ(l.text.find("private words"), std::string::npos) << l.text;
}

TEST_F(ClanListenerTest, TheTwoAnswersTheSessionUses) {
    std::vector<int32_t> accepted;
    std::vector<size_t> states;
    auto a = listener.OnLocalUserJoinRequestAcceptedEvent.Subscribe(
        [&](const Op::LocalUserJoinRequestAcceptedResponse& r) { accepted.push_back(r.ClanID); });
    auto s = listener.OnGetStates.Subscribe(
        [&](const Op::GetStatesResponse& r) { states.push_back(r.States.size()); });
    // A missing key 1 is no error: the callback runs with clan id 0. A key 1 of the wrong type,
    // further down, is dropped instead.
    listener.OnOperationResponse(OperationResponse{253, 0, {}, Table{}});
    listener.OnOperationResponse(OperationResponse{253, 0, {}, Table{{uint8_t{1}, int32_t{9}}}});
    listener.OnOperationResponse(OperationResponse{202, 0, {}, Table{}});
    // Key 8 must hold an array of tables; a plain int32 there makes the answer malformed, whereas
    // the empty table before it counts as zero states.
    listener.OnOperationResponse(OperationResponse{202, 0, {}, Table{{uint8_t{8}, int32_t{1}}}});
    // A refused operation's answer and a mistyped clan id are dropped, and
    // the next answer is handled.
    const Table players{{uint8_t{8}, rt::ObjectArray{Table{{uint8_t{92}, int32_t{4}}}}}};
    // This answer and the next carry well-formed tables, so the return code alone is the reason
    // they are dropped.
    listener.OnOperationResponse(OperationResponse{253, -1, {}, Table{{uint8_t{1}, int32_t{5}}}});
    listener.OnOperationResponse(OperationResponse{202, 3, {}, players});
    listener.OnOperationResponse(
        OperationResponse{253, 0, {}, Table{{uint8_t{1}, std::string("5")}}});
    listener.OnOperationResponse(OperationResponse{202, 0, {}, players});
    // The 0 comes from the empty table and the 9 from the second answer. The refused 5 and the
    // string "5" add nothing.
    EXPECT_EQ(accepted, (std::vector<int32_t>{0, 9}));
    EXPECT_EQ(states, (std::vector<size_t>{0, 1}));  // the malformed one is dropped
    EXPECT_TRUE(
        log.Contains(engine::LogLevel::Error, "operation=AcceptInvite refused, return code -1"));
    EXPECT_TRUE(
        log.Contains(engine::LogLevel::Error, "operation=GetStates refused, return code 3"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error,
                             "operation=AcceptInvite dropped: key 1 must be int32"));
    const Table stats{{uint8_t{194}, int32_t{12}}};
    listener.OnOperationResponse(OperationResponse{10, 0, {}, stats});
    // The answer with code 10 has its table kept whole in DebugStats.
    EXPECT_EQ(listener.DebugStats, stats);
}

TEST_F(ClanListenerTest, AnEndIsReportedOnceAlsoAfterATimeOut) {
    std::vector<std::string> seen;
    auto c = listener.OnConnectedEvent.Subscribe([&] { seen.push_back("connected"); });
    auto d = listener.OnDisconnectedEvent.Subscribe(
        [&](ZarvoEventCode code) { seen.push_back(ZarvoEventCodeName(code)); });
    Connect();
    host.DisconnectPeer(recorder.lastPeer, rt::DisconnectReason::ServerLogic, "bye");
    StepUntil(listener, [&] { return listener.State() == rt::PeerState::Disconnected; });
    Step(listener);
    EXPECT_EQ(seen, (std::vector<std::string>{"connected", "Disconnected"}));

    // Nothing heard: the time-out (1040, then 1025) is one drop as well.
    seen.clear();
    Connect();
    net->SetCut(true);
    // At most 150 steps of 0.1 s, 15 s on the test clock. If the time-out never came, the loop
    // would still end and the check below would fail for want of "Disconnected".
    for (int i = 0; i < 150 && listener.State() != rt::PeerState::Disconnected; ++i) {
        clock.Advance(0.1);
        listener.Service();
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"connected", "Disconnected"}));

    // A time-out reported alone still counts.
    seen.clear();
    // Calls the listener directly and does not wait for the link, so no "connected" is recorded
    // before the time-out status is fed in by hand.
    listener.Connect(kAddress, "Clan");
    listener.OnStatusChanged(rt::StatusCode::TimeoutDisconnect);
    EXPECT_EQ(seen, std::vector<std::string>{"Disconnected"});
    listener.OnStatusChanged(rt::StatusCode::ExceptionOnConnect);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Unprocessed status=1023"));
}

}  // namespace
