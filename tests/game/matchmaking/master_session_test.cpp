// The master session against the local backend's master server, and against
// a scripted master where a test needs replies the real one never gives.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/realtime/host.h"
#include "game/foundation/configuration.h"
#include "game/matchmaking/local_user_access.h"
#include "game/matchmaking/master_server_monitor.h"
#include "game/matchmaking/master_server_network_controller.h"
#include "game/net/web_urls.h"
#include "game/profile/local_user.h"
#include "tests/game/net/realtime/game_logic_fixture.h"
#include "tests/support/recording_client.h"

namespace {

using engine::realtime::EventData;
using engine::realtime::Table;
using engine::realtime::TransportKind;
using engine::realtime::Value;
using Torva::Network::Config::ServerConfigManager;
using ZarvoCommon::Social::ChatList;
using ZarvoCommon::Social::UserState;
using Master = MasterServerNetworkController;

// User ids of the player under test and of the second player; they also serve as keys in the
// friend, lobby and chat checks.
constexpr int32_t kLocal = 7;
constexpr int32_t kOther = 8;

// A master that refuses or admits, answers the lobby join and sends what the
// test scripts.
class ScriptedMaster : public engine::realtime::HostListener {
public:
    engine::realtime::Admission OnConnectRequest(engine::realtime::PeerId peer,
                                                 const engine::realtime::ConnectRequest&) override {
        // Counted before the decision, so refused attempts are included; the reconnect test relies
        // on that.
        ++connects;
        lastPeer = peer;
        return refuse ? engine::realtime::Admission::Refuse(
                            engine::realtime::DisconnectReason::ServerLogic, "closed")
                      : engine::realtime::Admission::Accept();
    }
    void OnOperationRequest(engine::realtime::PeerId peer,
                            const engine::realtime::OperationRequest& request,
                            engine::realtime::Delivery, uint8_t) override {
        // Requests are kept in order of arrival. Code 255, the lobby join, is the one that gets an
        // answer, with return code 0, so a test must send any further reply itself.
        operations.push_back(request);
        if (request.code == 255 && host)
            host->SendOperationResponse(peer, {255, 0, {}, {}});
    }
    // Puts the data under parameter 213 and the acting user under 225; an actor of -1 leaves 225
    // out. It goes to the peer that connected last, so a test has to wait for the connection
    // before calling it.
    void Send(uint8_t code, Table data, int32_t actor = -1) {
        EventData event{code, {}};
        if (actor != -1)
            event.parameters.Set(uint8_t{225}, actor);
        event.parameters.Set(uint8_t{213}, std::move(data));
        host->SendEvent(lastPeer, event, true);
    }

    // Not owned. It is set after construction, because the host itself is built with this
    // listener.
    engine::realtime::Host* host = nullptr;
    // May be changed between attempts, as it is read at each connection request.
    bool refuse = false;
    int connects = 0;
    engine::realtime::PeerId lastPeer = 0;
    std::vector<engine::realtime::OperationRequest> operations;
};

// Runs the master session in game frames against either of two masters: the local backend's, which
// is used by default, or the scripted one, which a test selects with SetMasters before the
// connection is restarted.
class MasterSessionTest : public test::GameLogicTest {
protected:
    MasterSessionTest() : GameLogicTest(1) {}

    void SetUp() override {
        ASSERT_TRUE(started);
        Master::Install();
        // The second player needs a name before taking part, because the lobby and chat checks
        // show it.
        local.Api().State().SetPlayerName(kOther, "Other");
        scripted.host = &scriptedHost;
        ASSERT_TRUE(scriptedHost.Listen("10.9.9.9:5055"));
    }

    Master* Session() { return Master::Instance(); }

    // Frames until the condition holds; the scripted master and the other
    // players are serviced with every frame.
    bool Run(const std::function<bool()>& done) {
        return Drive([&] {
            // Serviced before the condition is looked at, so whatever arrives in this frame
            // already counts for it.
            scriptedHost.Service();
            for (auto& c : others)
                c->Service();
            return done();
        });
    }

    // The local player's account: named once the store handed out its id
    // (the id counter skips ids that already hold a name).
    bool SignInLocal() {
        if (!SignInAs(kLocal))
            return false;
        local.Api().State().SetPlayerName(kLocal, "Local");
        return true;
    }

    // For tests on the backend's own master. With the scripted one this would not finish, since
    // the session counts as connected only after a friend list, which the test has to send itself;
    // those tests sign in, set the masters and restart step by step.
    bool SignInAndConnect() {
        if (!SignInLocal())
            return false;
        ConnectionManager::Instance()->Restart();
        return Run([] { return Master::IsSessionConnected(); });
    }

    // The first master endpoint offered over UDP, or an empty text if the backend has none.
    std::string MasterAddress() const {
        for (const auto& e : local.Endpoints())
            if (e.role == backend::ServerRole::Master && e.transport == TransportKind::Udp)
                return e.address;
        return {};
    }

    // The master list replaced by these "host:port" entries, in order.
    static void SetMasters(const std::vector<std::string>& addresses) {
        std::vector<GameLogic::JSON::JSON_SrvItem> items;
        int32_t id = 1;
        for (const std::string& a : addresses) {
            // The last colon separates the port, so each entry must end in a colon and a number;
            // std::stoi throws if no number follows.
            const size_t colon = a.rfind(':');
            const int32_t port = std::stoi(a.substr(colon + 1));
            // Ids run from 1 in the given order, and the one port fills both port fields.
            items.push_back({id++,
                             static_cast<int32_t>(
                                 Torva::Network::Config::ServerConf::ServerNetworkType::Master),
                             a.substr(0, colon), "", port, port});
        }
        // Entered for the current region, and before the connection restarts, so that the session
        // picks its master from these entries.
        ServerConfigManager::Instance()->Update(items, WebUrls::CurrentRegion());
    }

    // Another player in the master's lobby, on a raw connection.
    test::RecordingClient& Other(int32_t user) {
        const std::string key = "key-" + std::to_string(user);
        // The key is registered with the backend before the client presents it to the master.
        local.Web().Sessions().Open(user, key);
        others.push_back(
            std::make_unique<test::RecordingClient>(server.clock, server.network, user, key));
        // The reference stays valid when more players are added, because the vector holds pointers
        // and the clients themselves do not move.
        auto& c = *others.back();
        // EXPECT rather than ASSERT here and below: a fatal assertion returns without a value,
        // which a function with a result does not allow.
        EXPECT_TRUE(c.Connect(MasterAddress()));
        EXPECT_TRUE(Run([&] { return c.Connected(); }));
        c.JoinLobby();
        // Event 214 carries the lobby listing; once it is here the player is in the lobby and can
        // raise events to others.
        EXPECT_TRUE(Run([&] { return c.Count(214) > 0; }));
        return c;
    }

    // Null both for a missing event and for one without a table, so a caller needs a single check.
    static const Table* Data(const EventData* e) {
        return e ? e->parameters.GetIf<Table>(uint8_t{213}) : nullptr;
    }

    // Declared ahead of the host that is built on it: members are constructed in this order and
    // destroyed in reverse, so the listener outlives its host.
    ScriptedMaster scripted;
    engine::realtime::Host scriptedHost{scripted, server.network};
    // Run services these with each frame; a client kept elsewhere would neither send nor receive.
    std::vector<std::unique_ptr<test::RecordingClient>> others;
};

// [SECTION] Session

TEST_F(MasterSessionTest, MenuStartConnectsJoinsTheLobbyAndTheBattleServerListReachesTheMonitor) {
    ASSERT_TRUE(SignInAndConnect());
    // Looks from the backend's side, so the lobby join is confirmed by the master and not just by
    // the session's own state.
    EXPECT_TRUE(local.Master().LobbyUsers().count(kLocal));
    ASSERT_NE(Session()->FriendList(), nullptr);
    EXPECT_EQ(Session()->FriendList()->UserID(), kLocal);

    // Optional, to tell a list that has not come from one that came empty.
    std::optional<Table> list;
    MasterServerMonitor::Instance()->OnServerList = [&](const Table& t) { list = t; };
    ASSERT_TRUE(Master::SendServerListRequest());
    ASSERT_TRUE(Run([&] { return list.has_value(); }));
    EXPECT_EQ(list->Size(), local.Battles().Loads().size());
    // Each listed server keeps one reading while the master list is on.
    EXPECT_EQ(MasterServerMonitor::Instance()->StateQueue().size(), list->Size());
    for (const auto& [host, queue] : MasterServerMonitor::Instance()->StateQueue())
        EXPECT_EQ(queue.size(), 1u) << host;
}

TEST_F(MasterSessionTest, ServerListBeforeTheFriendListIsDroppedAndConnectedWaitsForTheFriendList) {
    ASSERT_TRUE(SignInLocal());
    SetMasters({"10.9.9.9:5055"});
    int lists = 0;
    MasterServerMonitor::Instance()->OnServerList = [&](const Table&) { ++lists; };
    ConnectionManager::Instance()->Restart();
    // Waits for the bare connection. The session itself is not connected yet, because the scripted
    // master has sent no friend list.
    ASSERT_TRUE(Run([&] { return Session()->Listener()->IsConnected(); }));
    EXPECT_FALSE(Master::IsSessionConnected());
    // A request is refused until the friend list is there, even though the connection is up.
    EXPECT_FALSE(Master::SendServerListRequest());

    // Event 223 is the server list and 224 the friend list. This one goes out first and must not
    // reach the monitor, which the count of 0 shows once the session is connected.
    scripted.Send(223, Table{{"1.2.3.4:5056",
                              Table{{uint8_t{214}, int32_t{3}}, {uint8_t{199}, int16_t{1}}}}});
    // An empty friend list is enough to complete the session.
    scripted.Send(224, Table{});
    ASSERT_TRUE(Run([] { return Master::IsSessionConnected(); }));
    EXPECT_EQ(lists, 0);
    // The same list after the friend list is taken.
    scripted.Send(223, Table{{"1.2.3.4:5056",
                              Table{{uint8_t{214}, int32_t{3}}, {uint8_t{199}, int16_t{1}}}}});
    ASSERT_TRUE(Run([&] { return lists == 1; }));
}

TEST_F(MasterSessionTest, TwoReconnectsGoToTheSameMasterThenTheNextOneAfterFiveSecondsEach) {
    ASSERT_TRUE(SignInLocal());
    scripted.refuse = true;
    // The refusing master comes first and the backend's second, so a successful connection proves
    // that the session moved on.
    SetMasters({"10.9.9.9:5055", MasterAddress()});
    ConnectionManager::Instance()->Restart();
    // Three attempts in all: the first connection and two reconnects to the same master.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        ASSERT_TRUE(Run([&] { return scripted.connects == attempt; })) << attempt;
        ASSERT_TRUE(Run([&] { return Session()->Listener()->IsDisconnected(); }));
        // Nothing goes out before the wait is over.
        const double since = engine::Time::time();
        // Just short of the five seconds, so a reconnect that comes too early is caught while the
        // due one is left to the next round.
        ASSERT_TRUE(Run([&] { return engine::Time::time() >= since + 4.9; }));
        EXPECT_EQ(scripted.connects, attempt);
        // The second master must not have been tried during the wait either.
        EXPECT_FALSE(local.Master().LobbyUsers().count(kLocal));
    }
    // The third drop moves on to the next master, which lets the player in.
    ASSERT_TRUE(Run([] { return Master::IsSessionConnected(); }));
    // Still three: the fourth attempt went to the other master. The drop counter is back at 0
    // because that one succeeded.
    EXPECT_EQ(scripted.connects, 3);
    EXPECT_TRUE(local.Master().LobbyUsers().count(kLocal));
    EXPECT_EQ(Session()->DisconnectCounter(), 0);
}

TEST_F(MasterSessionTest, CloneAlertEndsTheSessionWithoutReconnectAndTellsThePlayer) {
    ASSERT_TRUE(SignInAndConnect());
    // The same account connects from another device.
    others.push_back(
        std::make_unique<test::RecordingClient>(server.clock, server.network, kLocal, Auth::Key()));
    // Same user id and same key as the signed-in player, which makes the master see one account
    // twice.
    ASSERT_TRUE(others.back()->Connect(MasterAddress()));
    // The session has to know the reason before the connection ends, or the drop would look like
    // one to reconnect after.
    ASSERT_TRUE(Run([&] { return Session()->Cloned(); }));
    ASSERT_TRUE(Run([&] { return Session()->Listener()->IsDisconnected(); }));
    const double since = engine::Time::time();
    // Six seconds outlast the five second reconnect wait, so a reconnect started by mistake would
    // show up in the checks below.
    ASSERT_TRUE(Run([&] { return engine::Time::time() >= since + 6.0; }));
    EXPECT_TRUE(Session()->Listener()->IsDisconnected());
    // The one connection left belongs to the second device.
    EXPECT_EQ(local.Master().Connections(), 1u);
    EXPECT_TRUE(log.Contains("same account elsewhere"));
    // The player is told: queued, or shown already.
    const auto& queued = ConnectionManager::Instance()->QueuedErrors();
    EXPECT_TRUE(
        std::find(queued.begin(), queued.end(), ErrorInfo::CODE::GM_MULTIJOIN) != queued.end() ||
        ShownErrors() == std::vector<std::string>{test::ErrorTerm(ErrorInfo::CODE::GM_MULTIJOIN)});
}

TEST_F(MasterSessionTest, ConnectionErrorQueuesThePopupAndStartsNoReconnect) {
    ASSERT_TRUE(SignInLocal());
    SetMasters({"10.9.9.8:5055"});  // nobody listens there
    ConnectionManager::Instance()->Restart();
    // The error may leave the queue for the screen between two frames, so a shown error ends the
    // wait as well.
    ASSERT_TRUE(Run([&] {
        for (auto code : ConnectionManager::Instance()->QueuedErrors())
            if (code == ErrorInfo::CODE::SERVER_CONNECTION_ERROR)
                return true;
        return !ShownErrors().empty();
    }));
    const double since = engine::Time::time();
    ASSERT_TRUE(Run([&] { return engine::Time::time() >= since + 6.0; }));
    EXPECT_TRUE(Session()->Listener()->IsDisconnected());
    // A connection that never came about does not count as a drop, so the rules for reconnecting
    // do not apply.
    EXPECT_EQ(Session()->DisconnectCounter(), 0);
}

// [SECTION] Friends

TEST_F(MasterSessionTest, FriendRequestFamilyWithTheLocalPlayerAsSenderOrTarget) {
    ASSERT_TRUE(SignInAndConnect());
    auto& other = Other(kOther);
    // The other player must be in the session's lobby list first, because the rows below read that
    // entry without a null check.
    ASSERT_TRUE(Run([&] { return Session()->ChatList()->GetUser(kOther) != nullptr; }));

    // One step of the exchange and the state expected after it: the friend, received and sent
    // counts, the state in the chat list and the badge of new requests.
    struct Row {
        const char* what;
        bool localActs;
        uint8_t code;
        int32_t friends, received, sent;
        UserState chatState;
        int32_t badge;
    };
    // The order matters, as each row starts where the one before ended. The sent request goes 1
    // then 0, the received one turns into a friend, and the friend is removed again. The badge
    // rises to 1 when the other player asks and stays there through the confirmation and the
    // removal.
    const Row rows[] = {
        {"local asks", true, 222, 0, 0, 1, UserState::Request, 0},
        {"other declines", false, 220, 0, 0, 0, UserState::NotFriend, 0},
        {"other asks", false, 222, 0, 1, 0, UserState::NotConfirm, 1},
        {"local confirms", true, 221, 1, 0, 0, UserState::Friend, 1},
        {"other removes", false, 219, 0, 0, 0, UserState::NotFriend, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<uint8_t> heard;
        // Subscribed anew for each row and before the action, so the count of one event below
        // speaks of this step alone.
        auto sub = Session()->OnNewNetlinkEventProcessed.Subscribe(
            [&](uint8_t code, const Master::EventData&) { heard.push_back(code); });
        // The local player acts through the session's own call, the other one by a raw event that
        // names its target under 207. Both sides of each event are covered this way.
        if (row.localActs) {
            ASSERT_TRUE(Master::SendRequestToMasterServer(row.code, kOther));
        } else {
            other.Raise(row.code, Value(Table{{uint8_t{207}, kLocal}}));
        }
        // The event, then the fresh friend list where the rule asks for one.
        ASSERT_TRUE(Run([&] {
            // Counts and event are awaited together, since they may arrive in different frames.
            return Master::FriendCount() == row.friends && Master::RequestCount() == row.received &&
                   Master::NotConfirmCount() == row.sent &&
                   std::count(heard.begin(), heard.end(), row.code) == 1;
        })) << Master::FriendCount()
            << " " << Master::RequestCount() << " " << Master::NotConfirmCount() << " heard "
            << testing::PrintToString(heard);
        EXPECT_EQ(Session()->ChatList()->GetUser(kOther)->State, row.chatState);
        EXPECT_EQ(Session()->NotificationsManager().NewFriendsRequestsCount(), row.badge);
        // The last-battle list asks the session who is a friend.
        EXPECT_EQ(LastBattleFriendsManager::FriendListSlot()(kOther), row.friends == 1);
    }
    // None of the requests above was turned down by the master.
    EXPECT_EQ(local.Master().Refused(), 0u);
}

TEST_F(MasterSessionTest, FriendRequestIsRecordedOnlyWhenSentAndNeverToOneself) {
    // The record sits in a shared manager, so it is cleared first in case something was left in
    // it.
    ComradesManager::Instance()->SentRequestsManager().Remove(kOther);
    EXPECT_FALSE(Master::SendFriendRequest(kOther));  // no session yet
    // 0 means that no request is on record; a request that could not be sent must not leave a
    // trace.
    EXPECT_EQ(ComradesManager::Instance()->SentRequestsManager()[kOther], 0);
    ASSERT_TRUE(SignInAndConnect());
    EXPECT_FALSE(Master::SendFriendRequest(kLocal));
    EXPECT_TRUE(Master::SendFriendRequest(kOther));
    EXPECT_GT(ComradesManager::Instance()->SentRequestsManager()[kOther], 0);
    EXPECT_TRUE(Master::FriendRemove(kOther));
    // Removing the friend also clears the record of the request.
    EXPECT_EQ(ComradesManager::Instance()->SentRequestsManager()[kOther], 0);
}

// [SECTION] Chat

TEST_F(MasterSessionTest, PrivateLinesTravelBothWaysAndEnterTheConversationOnTheEcho) {
    ASSERT_TRUE(SignInAndConnect());
    auto& other = Other(kOther);
    ASSERT_TRUE(Run([&] { return Session()->ChatList()->GetUser(kOther) != nullptr; }));
    auto& conversations = ChatList::PrivateConversations();

    ASSERT_TRUE(Master::SendChatMessage("  hello there", Master::MESSAGE_PRIVATE, kOther));
    // No frame has run since the send, so the line cannot be back yet. A missing conversation and
    // an empty one are both fine at this point.
    EXPECT_FALSE(conversations.count(kOther) && !conversations.at(kOther).ShownMessages().empty());
    // The master's echo is what enters the line; exactly one entry shows that sending did not add
    // a second.
    ASSERT_TRUE(Run([&] {
        return conversations.count(kOther) && conversations.at(kOther).ShownMessages().size() == 1;
    }));
    ASSERT_TRUE(Run([&] { return other.Count(217) == 1; }));
    const Table* line = Data(other.Last(217));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(*line->GetIf<std::string>(uint8_t{77}), "  hello there");  // as written
    EXPECT_FALSE(conversations.at(kOther).HaveNewMessages());            // the player's own line

    // Text under 77, kind under 80 and addressee under 68. No name is sent, so the "Other" checked
    // below has to come from what the session knows about the sender.
    other.Raise(217, Value(Table{{uint8_t{77}, "hi"},
                                 {uint8_t{80}, Master::MESSAGE_PRIVATE},
                                 {uint8_t{68}, kLocal}}));
    ASSERT_TRUE(Run([&] { return conversations.at(kOther).ShownMessages().size() == 2; }));
    EXPECT_EQ(conversations.at(kOther).ShownMessages().back().SenderName, "Other");
    EXPECT_EQ(conversations.at(kOther).ShownMessages().back().Text, "hi");
    EXPECT_TRUE(Master::NewPrivateMessages());
    // Not a friend: no row of the friends tab could show or clear a count.
    EXPECT_EQ(Session()->NotificationsManager().GetNewMessagesCount(kOther), 0);
}

TEST_F(MasterSessionTest, ChatLinesThatMustNotGoOut) {
    // Comes before signing in, where there is no connection to send on.
    EXPECT_FALSE(Master::SendChatMessage("hi", Master::MESSAGE_PRIVATE, kOther));  // no session
    ASSERT_TRUE(SignInAndConnect());
    // The session is connected by now, so each refusal below is due to the line itself.
    struct Row {
        const char* text;
        uint8_t type;
    };
    // Blank lines, and commands without the staff right.
    for (const Row& row :
         {Row{"   ", Master::MESSAGE_PRIVATE}, Row{"", Master::MESSAGE_PUBLIC},
          Row{" /vip 8", Master::MESSAGE_PUBLIC}, Row{"/ban 8", Master::MESSAGE_PRIVATE},
          Row{"x", Master::MESSAGE_COMMAND}}) {
        SCOPED_TRACE(row.text);
        // A leading blank does not hide a command, and asking for the command kind outright is
        // refused as well.
        EXPECT_FALSE(Master::SendChatMessage(row.text, row.type, std::nullopt));
    }
    // The lines were held back before sending; had one reached the master and been turned down, it
    // would be counted here.
    EXPECT_EQ(local.Master().Refused(), 0u);
}

TEST_F(MasterSessionTest, StaffCommandGoesOutAsCommand) {
    const nlohmann::json admin = {{"a", 1}};
    // The right is granted before the lines are written, because it decides whether a leading
    // slash makes a command or a refused line.
    LocalUser::MutablePermission().Update(&admin);
    ASSERT_TRUE(SignInLocal());
    SetMasters({"10.9.9.9:5055"});
    ConnectionManager::Instance()->Restart();
    ASSERT_TRUE(Run([&] { return Session()->Listener()->IsConnected(); }));
    ASSERT_TRUE(Master::SendChatMessage("/vip 8", Master::MESSAGE_PUBLIC, std::nullopt));
    ASSERT_TRUE(Master::SendChatMessage("plain", Master::MESSAGE_PUBLIC, std::nullopt));
    // Three, because the lobby join was recorded first at index 0; the two chat lines follow at 1
    // and 2 in the order they were sent.
    ASSERT_TRUE(Run([&] { return scripted.operations.size() >= 3; }));
    const Table* command = scripted.operations[1].parameters.GetIf<Table>(uint8_t{245});
    const Table* plain = scripted.operations[2].parameters.GetIf<Table>(uint8_t{245});
    ASSERT_TRUE(command && plain);
    // The line was handed over as public, but the slash turned its kind into a command.
    EXPECT_EQ(*command->GetIf<uint8_t>(uint8_t{80}), Master::MESSAGE_COMMAND);
    // A public line travels without a kind, so a missing 80 stands for public.
    EXPECT_EQ(plain->Find(uint8_t{80}), nullptr);
    // The permission is shared by the whole program, so it is put back for the tests that follow.
    LocalUser::MutablePermission().SetDefault();
}

TEST_F(MasterSessionTest, ChatLinesOfOtherKindsAndStrangersAreIgnored) {
    ASSERT_TRUE(SignInLocal());
    SetMasters({"10.9.9.9:5055"});
    ConnectionManager::Instance()->Restart();
    ASSERT_TRUE(Run([&] { return Session()->Listener()->IsConnected(); }));
    scripted.Send(224, Table{});
    scripted.Send(214, Table{{kOther, Table{{uint8_t{212}, "Other"}, {uint8_t{211}, uint8_t{2}}}}});
    ASSERT_TRUE(Run([] { return Master::IsSessionConnected(); }));
    // The lobby listing turns an offline user online.
    EXPECT_EQ(Session()->ChatList()->GetUser(kOther)->Status, UserStatus::Online);
    int chats = 0;
    // Events that the session ignores are not announced here, so the counter covers accepted chat
    // lines only.
    auto sub = Session()->OnNewNetlinkEventProcessed.Subscribe(
        [&](uint8_t code, const Master::EventData&) { chats += code == 217; });
    // The sender is known from the lobby, so the kind alone is the reason to drop this line.
    scripted.Send(217, Table{{uint8_t{77}, "team"}, {uint8_t{80}, Master::MESSAGE_TEAM}}, kOther);
    // Here the kind and the addressee are right, but user 99 is in neither the lobby listing nor
    // the friend list.
    scripted.Send(217,
                  Table{{uint8_t{77}, "stranger"},
                        {uint8_t{80}, Master::MESSAGE_PRIVATE},
                        {uint8_t{68}, kLocal}},
                  99);
    // The good line goes last to give the wait something to end on; a count of 1 then shows that
    // the two before it were passed over.
    scripted.Send(
        217,
        Table{{uint8_t{77}, "ok"}, {uint8_t{80}, Master::MESSAGE_PRIVATE}, {uint8_t{68}, kLocal}},
        kOther);
    ASSERT_TRUE(Run([&] { return chats > 0; }));
    EXPECT_EQ(chats, 1);
    ASSERT_EQ(ChatList::PrivateConversations().size(), 1u);
    EXPECT_EQ(ChatList::PrivateConversations().at(kOther).ShownMessages().back().Text, "ok");
}

TEST_F(MasterSessionTest, LobbyJoinGameStateAndLeaveFollowTheFriendAndTheLobbyUser) {
    ASSERT_TRUE(SignInLocal());
    SetMasters({"10.9.9.9:5055"});
    ConnectionManager::Instance()->Restart();
    ASSERT_TRUE(Run([&] { return Session()->Listener()->IsConnected(); }));
    // The other player starts as an offline friend who is not in the lobby, so each row below
    // changes something that can be seen.
    scripted.Send(224, Table{{kOther, Table{{uint8_t{212}, "Other"},
                                            {uint8_t{208}, uint8_t{1}},
                                            {uint8_t{211}, uint8_t{2}}}}});
    scripted.Send(214, Table{});
    ASSERT_TRUE(Run([] { return Master::IsSessionConnected(); }));
    std::vector<std::pair<uint8_t, Master::EventData>> heard;
    auto sub = Session()->OnNewNetlinkEventProcessed.Subscribe(
        [&](uint8_t code, const Master::EventData& data) { heard.emplace_back(code, data); });
    // Looks the friend up at each call, so no pointer is kept while events change the list.
    const auto entry = [&] { return Session()->FriendList()->GetFriend(kOther); };

    struct Row {
        const char* what;
        uint8_t code;
        int32_t actor;
        Table data;
        UserStatus status;
        bool listed;  // in the lobby's users
        const char* room;
    };
    // Joining and leaving name the friend as the actor, while the game state event comes with the
    // local player as actor and the friend under 207. The status byte under 211 is 1 for online, 2
    // for offline and 3 for fighting. The rows build on each other: leaving the battle sends no
    // room, which must clear the old one, and leaving the lobby removes the lobby user but keeps
    // the friend.
    const Row rows[] = {
        {"joins the lobby", 213, kOther, Table{{uint8_t{212}, "Other"}, {uint8_t{211}, uint8_t{1}}},
         UserStatus::Online, true, ""},
        {"enters a battle", 211, kLocal,
         Table{{uint8_t{207}, kOther},
               {uint8_t{211}, uint8_t{3}},
               {uint8_t{209}, "room one"},
               {uint8_t{210}, "10.0.0.2:5056"}},
         UserStatus::Fighting, true, "room one"},
        {"leaves the battle", 211, kLocal,
         Table{{uint8_t{207}, kOther}, {uint8_t{211}, uint8_t{1}}}, UserStatus::Online, true, ""},
        {"leaves the lobby", 212, kOther, Table{{uint8_t{211}, uint8_t{2}}}, UserStatus::Offline,
         false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Emptied before sending, so that the wait cannot end on the event of the row before.
        heard.clear();
        scripted.Send(row.code, row.data, row.actor);
        ASSERT_TRUE(Run([&] { return !heard.empty(); }));
        EXPECT_EQ(heard[0].first, row.code);
        EXPECT_EQ(entry()->Status, row.status);
        EXPECT_EQ(entry()->RoomInfo.roomName, row.room);
        EXPECT_EQ(Session()->ChatList()->GetUser(kOther) != nullptr, row.listed);
        // The event is passed on with exactly one entry of data, whichever of the three codes it
        // had.
        ASSERT_EQ(heard[0].second.size(), 1u);
    }
}

// [SECTION] Monitor

TEST_F(MasterSessionTest, ThreeRefusedListRequestsSwitchTheMasterListOff) {
    // A global setting, so it is switched on explicitly instead of relying on what ran before.
    Configuration::SetEnableMasterRL(true);
    auto* monitor = MasterServerMonitor::Instance();
    // There is no session yet, so this request and the next are refused and counted; two failures
    // leave the master list on.
    monitor->ListUpdate();
    monitor->ListUpdate();
    EXPECT_TRUE(Configuration::EnableMasterRL());
    ASSERT_TRUE(SignInAndConnect());
    monitor->ListUpdate();  // taken: the count stays
    EXPECT_EQ(monitor->FailConnectServer(), 2);
    // Ends the session so that the next request is refused again. With the two from the start that
    // makes three, although a successful one lies between them.
    Session()->Dispose();
    monitor->ListUpdate();
    EXPECT_FALSE(Configuration::EnableMasterRL());
    monitor->ListUpdate();  // off: not even counted
    EXPECT_EQ(monitor->FailConnectServer(), 3);
}

TEST_F(MasterSessionTest, StaffReportMarksAnElevenSecondOldReadingLaggedAndKeysUnknownHosts) {
    auto* monitor = MasterServerMonitor::Instance();
    monitor->SetReport(true);
    // Builds the state of one server with the given lag; the other value is the same for each host
    // and plays no part in the expected types.
    auto state = [](int16_t lag) { return Table{{uint8_t{214}, int32_t{4}}, {uint8_t{199}, lag}}; };
    monitor->OnReport(Table{{"a.host:1", state(1)}});
    const double since = engine::Time::unscaledTime();
    // Uses unscaled time, the clock by which this test measures the age of a reading.
    ASSERT_TRUE(Run([&] { return engine::Time::unscaledTime() >= since + 11.0; }));
    // The first host is left out, so its reading is by now eleven seconds old. The two new ones
    // differ in lag alone, 1 against 81.
    monitor->OnReport(Table{{"b.host:1", state(1)}, {"c.host:1", state(81)}});
    const auto& rows = monitor->LastReports();
    // Three rows from two reports: a host missing from the newer report keeps its row.
    ASSERT_EQ(rows.size(), 3u);
    struct Want {
        const char* host;
        MasterServerMonitor::ServerStateType type;
    };
    // The first host is lagged by age in spite of its low lag, the last one by its lag in spite of
    // being fresh.
    for (const Want& want : {Want{"a.host:1", MasterServerMonitor::ServerStateType::Lagged},
                             Want{"b.host:1", MasterServerMonitor::ServerStateType::Normal},
                             Want{"c.host:1", MasterServerMonitor::ServerStateType::Lagged}}) {
        auto it = std::find_if(rows.begin(), rows.end(),
                               [&](const auto& r) { return r.serverIP == want.host; });
        ASSERT_NE(it, rows.end()) << want.host;
        EXPECT_EQ(it->stateType, want.type) << want.host;
        // None of these hosts is in the server list, and such rows get negative keys.
        EXPECT_LT(it->key, 0) << want.host;
    }
    EXPECT_TRUE(monitor->WarningPlayed());
    monitor->ProcessCommand({"-d", "1.2.3.4"});
    EXPECT_EQ(monitor->DetailServer(), "1.2.3.4");
    // The same command without an address clears the chosen server.
    monitor->ProcessCommand({"-d"});
    EXPECT_EQ(monitor->DetailServer(), "");
}

}  // namespace
