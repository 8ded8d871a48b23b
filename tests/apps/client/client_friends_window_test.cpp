// The friends window in the running client, opened from the home screen's
// friends button and driven like a player against the local backend, with
// other players on raw master connections: a request received, accepted,
// private lines both ways, a friend's battle state, removal; the rows'
// order by status; expired sent requests withdrawn; the search by name.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/settings/settings.h"
#include "engine/ui/touch_screen_keyboard.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_grid.h"
#include "game/matchmaking/master_server_network_controller.h"
#include "game/profile/local_user.h"
#include "game/social/comrades_manager.h"
#include "game/social/friends/friends_window.h"
#include "tests/apps/client/menu_window_steps.h"
#include "tests/support/recording_client.h"

namespace {

using engine::realtime::Table;
using engine::realtime::Value;
using GameUI::FriendsUI::FindFriendsTab;
using GameUI::FriendsUI::FriendsButton;
using GameUI::FriendsUI::FriendsTab;
using GameUI::FriendsUI::FriendsTabMsgItem;
using GameUI::FriendsUI::FriendsWindow;
using GameUI::FriendsUI::RequestsTab;
using Master = MasterServerNetworkController;

// Each test plays both sides of a conversation: the fixture drives the real client through taps,
// while raw connections kept in the fixture raise numbered events and count those that come back.
// Run ties the two together by servicing those connections in every frame, so whatever needs an
// answer from the master is waited for through it. Checks are made in up to three places: the
// window's rows and buttons, the client's own session and stores, and the backend's state. The
// window's tabs are reached only after OpenFromHome, and a tab's rows are read once a wait has
// shown them filled.
constexpr int32_t kBuddy = 9001;

class ClientFriendsWindowTest : public test::MenuWindowTest {
protected:
    // The order matters: the menu must be idle and the master session connected before the user id
    // is read. A fatal failure here keeps the test body from running.
    void SetUp() override {
        ASSERT_TRUE(ToIdleMenu());
        ASSERT_TRUE(Run([] { return Master::IsSessionConnected(); }));
        local = static_cast<int32_t>(LocalUser::UserID());
    }

    // Frames until the condition holds, the other players' connections
    // serviced with every frame.
    bool Run(const std::function<bool()>& done) {
        // The connections are serviced before the condition is evaluated, so a condition that
        // counts their events sees what this frame delivered. With no other players yet, as in
        // SetUp, the loop does nothing.
        return Drive([&] {
            for (auto& c : others)
                c->Service();
            return done();
        });
    }

    // Another player in the master's lobby, named, on a raw connection.
    test::RecordingClient& Other(int32_t user, const std::string& name) {
        // The same key goes into the backend's session store and into the client below, and the
        // session is opened before Connect so the master can match the two.
        const std::string key = "key-" + std::to_string(user);
        server.local.Web().Sessions().Open(static_cast<uint32_t>(user), key);
        server.local.Api().State().SetPlayerName(static_cast<uint32_t>(user), name);
        others.push_back(
            std::make_unique<test::RecordingClient>(server.clock, server.network, user, key));
        // The reference stays valid when later calls grow the vector, because the vector holds
        // pointers and the client itself does not move.
        auto& c = *others.back();
        std::string address;
        for (const auto& e : server.local.Endpoints())
            if (e.role == backend::ServerRole::Master &&
                e.transport == engine::realtime::TransportKind::Udp)
                address = e.address;
        // The checks here are EXPECT, not ASSERT, since a function that returns a value cannot use
        // the fatal form. A failed connect is therefore reported, but the steps after it still
        // run.
        EXPECT_TRUE(c.Connect(address));
        EXPECT_TRUE(Run([&] { return c.Connected(); }));
        c.JoinLobby();
        // Waiting for the first 214 after the join means the caller gets a player whose join has
        // been answered, so it can raise events at once.
        EXPECT_TRUE(Run([&] { return c.Count(214) > 0; }));
        return c;
    }

    // Looked up afresh on each call and null while the object does not exist, so a wait can poll
    // it from before the window is created.
    FriendsWindow* Window() const {
        engine::GameObject* go = Named("FriendsWindow");
        return go ? go->GetComponent<FriendsWindow>() : nullptr;
    }
    FriendsButton* Button() const {
        engine::GameObject* go = Named("BtnFriends");
        return go ? go->GetComponent<FriendsButton>() : nullptr;
    }

    void OpenFromHome() {
        ASSERT_NE(player.Tap("Menu/Home/BtnFriends"), nullptr);
        // An active window is not enough: the manager must also have stopped blocking before the
        // next step taps inside it.
        ASSERT_TRUE(Run([&] {
            FriendsWindow* w = Window();
            return w && Active(w) && !GameUI::WindowsManager::Instance()->IsBlocked();
        }));
    }
    void ShowTab(const GameUI::TabViewBase* tab) {
        // Compared with the tab's own object and not just with null, so a tap that lands on
        // something else fails here.
        ASSERT_EQ(player.Tap(tab->gameObject()), tab->gameObject());
    }
    // A null parent or an unknown path gives null instead of a crash. The overload below does the
    // same, starting from a component's own transform.
    static engine::GameObject* Under(const engine::Transform* parent, const char* path) {
        engine::Transform* t = parent ? parent->Find(path) : nullptr;
        return t ? t->gameObject() : nullptr;
    }
    static engine::GameObject* Under(const engine::Component* row, const char* path) {
        engine::Transform* t = row ? row->transform()->Find(path) : nullptr;
        return t ? t->gameObject() : nullptr;
    }
    // A null button counts as disabled, so this can be polled without a separate null check.
    static bool Enabled(const engine::ui::UIButton* button) {
        return button && button->isEnabled();
    }
    // The chat rows shown, by their text.
    std::vector<std::string> ChatLines() const {
        std::vector<std::string> lines;
        // Rows that are inactive or have no label are left out. The lines come in the order the
        // object search gives them, so tests look for a text with Contains and do not rely on
        // position.
        for (auto* row : engine::FindObjectsOfType<FriendsTabMsgItem>(false))
            if (Active(row) && row->_msg)
                lines.push_back(row->_msg->Text);
        return lines;
    }
    static bool Contains(const std::vector<std::string>& lines, const std::string& text) {
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    }
    // The keyboard the window opened, typed into and sent.
    bool TypeAndSend(const std::string& text) {
        // The keyboard is fetched only after it is reported visible. False means it never
        // appeared, and nothing was typed.
        if (!Run([] { return engine::ui::TouchScreenKeyboard::visible(); }))
            return false;
        auto keyboard = engine::ui::TouchScreenKeyboard::visibleKeyboard();
        keyboard->Type(text);
        keyboard->Submit();
        return true;
    }

    // Kept signed, as the event tables take it; calls into the backend's store cast it to
    // unsigned.
    int32_t local = 0;
    std::vector<std::unique_ptr<test::RecordingClient>> others;
};

TEST_F(ClientFriendsWindowTest, RequestAcceptPrivateLinesBothWaysBattleStateAndRemoval) {
    auto& buddy = Other(kBuddy, "Buddy");
    // The event names its target: key 207 holds the local player's id. Keys are written as uint8_t
    // because the table is keyed by typed values.
    buddy.Raise(222, Value(Table{{uint8_t{207}, local}}));
    // The home button counts the new request once the session has it.
    ASSERT_TRUE(Run([&] { return Button() && Button()->Count() == 1; }));

    OpenFromHome();
    ShowTab(Window()->_requestsTab.Get());
    RequestsTab* requests = Window()->_requestsTab.Get();
    // The wait also guards the at() below, which would throw for a user without a row.
    ASSERT_TRUE(Run([&] { return requests->Received().count(kBuddy) == 1; }));
    // Seen once the tab filled.
    EXPECT_EQ(Master::Instance()->NotificationsManager().NewFriendsRequestsCount(), 0);
    engine::GameObject* accept = Under(requests->Received().at(kBuddy).Get(), "BtnAccept");
    ASSERT_TRUE(TapWhenReachable(accept));
    // Both ends must agree: the client lists the friend, and the friend has received exactly one
    // 221.
    ASSERT_TRUE(Run([&] { return Master::IsFriend(kBuddy) && buddy.Count(221) == 1; }));
    EXPECT_TRUE(requests->Received().empty());

    ShowTab(Window()->_friendsTab.Get());
    FriendsTab* friends = Window()->_friendsTab.Get();
    ASSERT_TRUE(Run([&] { return friends->Items().count(kBuddy) == 1; }));
    // This pointer is compared with the selection and read again during the battle steps, so the
    // same row object has to survive those updates. It is not used after the removal.
    auto* row = friends->Items().at(kBuddy).Get();
    EXPECT_FALSE(Enabled(friends->_writeBtn.Get()));  // nobody selected
    ASSERT_TRUE(TapWhenReachable(row->gameObject()));
    ASSERT_TRUE(Run([&] { return friends->SelectedFriendItem() == row; }));
    EXPECT_TRUE(Enabled(friends->_writeBtn.Get()));    // online
    EXPECT_FALSE(Enabled(friends->_battleBtn.Get()));  // not fighting

    // The player's line, its breaks and blanks tidied, reaches the friend and
    // shows when the master echoes it.
    ASSERT_EQ(player.Tap(friends->_writeBtn->gameObject()), friends->_writeBtn->gameObject());
    // The blanks at both ends go and the three line breaks become one, so the text sent is
    // "hello", one break, "there".
    ASSERT_TRUE(TypeAndSend("  hello\n\n\nthere  "));
    ASSERT_TRUE(Run([&] { return buddy.Count(217) == 1; }));
    // On arrival the line sits in a table nested under key 213, with its text under 77. The
    // friend's own raise further down puts 77 at the top level.
    const Table* sent = buddy.Last(217)->parameters.GetIf<Table>(uint8_t{213});
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(*sent->GetIf<std::string>(uint8_t{77}), "hello\nthere");
    // Awaited separately, because the friend's copy and the echo to the sender are two deliveries
    // and either may come first.
    ASSERT_TRUE(Run([&] { return Contains(ChatLines(), "hello\nthere"); }));

    // The friend's answer, markup and all, is a plain line of the open chat.
    buddy.Raise(217, Value(Table{{uint8_t{77}, "[ff0000]hi back"},
                                 {uint8_t{80}, Master::MESSAGE_PRIVATE},
                                 {uint8_t{68}, local}}));
    // The bracketed colour code must appear literally; if the label took it as markup, another
    // player could style the chat.
    ASSERT_TRUE(Run([&] { return Contains(ChatLines(), "[ff0000]hi back"); }));
    // Seen at once: the friend's chat is the one open.
    EXPECT_EQ(Master::Instance()->NotificationsManager().GetNewMessagesCount(kBuddy), 0);

    // The friend goes into a battle and comes back.
    server.local.Master().SetWhereabouts(
        kBuddy, backend::PlayerWhereabouts{"127.0.0.1:5056", "room one", "Harbor", 1, 60});
    // The friend's row is still selected, so the button has to follow the new state without
    // another tap on the row.
    ASSERT_TRUE(Run([&] { return Enabled(friends->_battleBtn.Get()); }));
    EXPECT_EQ(row->FriendData->RoomInfo.roomName, "room one");
    // An empty optional takes the friend out of the battle again, and the button must switch back.
    server.local.Master().SetWhereabouts(kBuddy, std::nullopt);
    ASSERT_TRUE(Run([&] { return !Enabled(friends->_battleBtn.Get()); }));

    ASSERT_NE(player.Tap(Under(row, "BtnRemove")), nullptr);
    // No frames are waited for between the tap and these three checks: the row, the write button
    // and the chat must be cleared on the client's side, ahead of the friend's 219 awaited below.
    EXPECT_EQ(friends->Items().count(kBuddy), 0u);
    EXPECT_FALSE(Enabled(friends->_writeBtn.Get()));
    EXPECT_TRUE(ChatLines().empty());
    ASSERT_TRUE(Run([&] { return buddy.Count(219) == 1 && !Master::IsFriend(kBuddy); }));
    EXPECT_FALSE(server.local.Api().State().FriendLinkOf(static_cast<uint32_t>(local), kBuddy));
    // Covers the whole test: the master must not have refused any operation along the way. The
    // collected errors are printed if it did.
    EXPECT_EQ(server.local.Master().Refused(), 0u) << Errors();
}

TEST_F(ClientFriendsWindowTest, FriendsSortByUnseenLinesThenOnlineThenFightingThenOffline) {
    // Four friends in the store: one offline, three online, one of them in a
    // battle and one who writes; a fifth player's request brings the list.
    const int32_t offline = 9101, fighting = 9102, online = 9103, writer = 9104;
    // The links are written straight into the store while the client is already connected, so the
    // client does not know of them until the list is next sent.
    auto& store = server.local.Api().State();
    store.SetPlayerName(offline, "Offline");
    // The links are stored in the order 9101, 9102, 9103, 9104, the exact reverse of the order
    // expected in the grid, so a list shown in stored order would fail.
    for (int32_t id : {offline, fighting, online, writer})
        store.SetFriendLink(static_cast<uint32_t>(local), static_cast<uint32_t>(id), 1, 1, 1);
    Other(fighting, "Fighting");
    Other(online, "Online");
    auto& w = Other(writer, "Writer");
    server.local.Master().SetWhereabouts(
        fighting, backend::PlayerWhereabouts{"127.0.0.1:5056", "room", "Harbor", 1, 60});
    auto& asker = Other(9105, "Asker");
    asker.Raise(222, Value(Table{{uint8_t{207}, local}}));
    ASSERT_TRUE(Run([&] { return Master::FriendCount() == 4 && Master::RequestCount() == 1; }));
    // Raised while the window is still closed, so the line stays unseen and counts towards both
    // the sort and the home button.
    w.Raise(217, Value(Table{{uint8_t{77}, "unseen"},
                             {uint8_t{80}, Master::MESSAGE_PRIVATE},
                             {uint8_t{68}, local}}));
    ASSERT_TRUE(Run([&] {
        return Master::Instance()->NotificationsManager().GetNewMessagesCount(writer) == 1;
    }));
    // One request and one unseen line on the home button.
    ASSERT_TRUE(Run([&] { return Button()->Count() == 2; }));

    OpenFromHome();
    FriendsTab* friends = Window()->_friendsTab.Get();
    ASSERT_TRUE(Run([&] { return friends->IsFilled() && friends->Items().size() == 4; }));
    std::vector<int32_t> order;
    // The order is read from the grid's children, which is what the player sees; Items() is looked
    // up by user id and says nothing about position. Children without a friend item, or inactive,
    // are skipped.
    engine::Transform* grid = friends->_friendsGrid->transform();
    for (size_t i = 0; i < grid->childCount(); ++i)
        if (auto* item =
                grid->GetChild(i)->gameObject()->GetComponent<GameUI::FriendsUI::FriendsTabItem>();
            item && Active(item))
            order.push_back(item->FriendData->UserID());
    EXPECT_EQ(order, (std::vector<int32_t>{writer, online, fighting, offline}));

    struct Row {
        int32_t id;
        bool write, battle;
    };
    // Writing needs the friend online and joining a battle needs the friend in one, so offline
    // gets neither button, fighting gets both, and the other two can only be written to.
    for (const Row& r : {Row{offline, false, false}, Row{online, true, false},
                         Row{fighting, true, true}, Row{writer, true, false}}) {
        // Adds the friend's id to a failure message, since the same lines run for four rows.
        SCOPED_TRACE(r.id);
        auto* row = friends->Items().at(r.id).Get();
        ASSERT_TRUE(TapWhenReachable(row->gameObject()));
        ASSERT_TRUE(Run([&] { return friends->SelectedFriendItem() == row; }));
        EXPECT_EQ(Enabled(friends->_writeBtn.Get()), r.write);
        EXPECT_EQ(Enabled(friends->_battleBtn.Get()), r.battle);
    }
    // Selecting the writer saw the line: no count is left on the friends tab's side.
    EXPECT_EQ(Master::Instance()->NotificationsManager().GetNewMessagesCount(), 0);
    EXPECT_TRUE(Contains(ChatLines(), "unseen"));
}

TEST_F(ClientFriendsWindowTest, ExpiredSentRequestsAreWithdrawnWhenTheRequestsTabConnects) {
    Other(kBuddy, "Buddy");
    // A real request is sent first, so the backend holds a link that the withdrawal can later
    // remove. Only the client's record of its time is replaced below.
    ASSERT_TRUE(Master::SendFriendRequest(kBuddy));
    ASSERT_TRUE(Run([] { return Master::NotConfirmCount() == 1; }));
    // Sent 72 hours ago, as the stored time says.
    auto& sent = ComradesManager::Instance()->SentRequestsManager();
    // For this friend the text reads {"9001":N}, where N is the local tick count at this moment.
    // The test expects that value to count as run out by the time the tab fills.
    const std::string stored = "{\"" + std::to_string(kBuddy) +
                               "\":" + std::to_string(engine::Time::localNowTicks()) + "}";
    // The live entry is dropped, the text is written, and Restore comes last because it is what
    // loads the new value.
    sent.Remove(kBuddy);
    engine::Settings::SetString(SentFriendsRequestsManager::PREFS_KEY, stored);
    sent.Restore();

    OpenFromHome();
    ShowTab(Window()->_requestsTab.Get());
    RequestsTab* requests = Window()->_requestsTab.Get();
    // The count of unconfirmed requests was 1 before the window opened, so this cannot hold until
    // the withdrawal has really gone through. Zero pending withdrawals alone could also be true
    // before any had started.
    ASSERT_TRUE(Run([&] {
        return requests->IsFilled() && requests->PendingWithdrawals() == 0 &&
               Master::NotConfirmCount() == 0 && requests->Sent().empty();
    }));
    EXPECT_FALSE(server.local.Api().State().FriendLinkOf(static_cast<uint32_t>(local), kBuddy));
    // A user with no recorded time reads as 0; the last test relies on the opposite, a value above
    // 0 after sending.
    EXPECT_EQ(sent[kBuddy], 0);
}

TEST_F(ClientFriendsWindowTest, RemoveAllRejectsReceivedAndWithdrawsSentRequestsAfterTheYes) {
    // The two players stand for the two directions: 9001 asks the local player, and the local
    // player asks 9002. One button has to clear both lists.
    auto& asker = Other(kBuddy, "Buddy");
    auto& asked = Other(9002, "Asked");
    asker.Raise(222, Value(Table{{uint8_t{207}, local}}));
    ASSERT_TRUE(Run([] { return Master::RequestCount() == 1; }));
    ASSERT_TRUE(Master::SendFriendRequest(9002));
    ASSERT_TRUE(Run([] { return Master::NotConfirmCount() == 1; }));

    OpenFromHome();
    ShowTab(Window()->_requestsTab.Get());
    RequestsTab* requests = Window()->_requestsTab.Get();
    ASSERT_TRUE(
        Run([&] { return requests->Received().size() == 1 && requests->Sent().size() == 1; }));
    engine::GameObject* removeAll = Under(requests->Content()->transform(), "BtnRemoveAll");
    ASSERT_TRUE(TapWhenReachable(removeAll));
    // Nothing is removed until the question is answered, and the lists are checked straight after,
    // without waiting for the master.
    Confirm();
    EXPECT_TRUE(requests->Received().empty() && requests->Sent().empty());
    // The two directions end with different events: the player who asked gets a 220, the one who
    // was asked gets a 219.
    ASSERT_TRUE(Run([&] { return asker.Count(220) == 1 && asked.Count(219) == 1; }));
    ASSERT_TRUE(Run([] { return Master::RequestCount() == 0 && Master::NotConfirmCount() == 0; }));
    // With both requests gone, the store must hold no link at all for the local player, in either
    // direction.
    EXPECT_TRUE(server.local.Api().State().FriendLinks(static_cast<uint32_t>(local)).empty());
}

TEST_F(ClientFriendsWindowTest, TheFindTabSearchesByNameAndSendsARequest) {
    auto& buddy = Other(kBuddy, "Buddy");
    Other(9002, "Budgie");
    Other(9003, "Carl");
    OpenFromHome();
    ShowTab(Window()->_findTab.Get());
    FindFriendsTab* find = Window()->_findTab.Get();
    ASSERT_TRUE(Run([&] { return find->IsFilled(); }));
    // Blanks only: nothing goes out.
    EXPECT_FALSE(find->SearchName("   "));
    ASSERT_NE(player.Tap(find->_findBtn->gameObject()), nullptr);
    ASSERT_TRUE(TypeAndSend("Bud"));
    // "Bud" matches Buddy and Budgie but not Carl, hence two rows out of three players.
    ASSERT_TRUE(Run([&] { return find->Items().size() == 2; }));
    std::vector<std::string> names;
    for (const auto& item : find->Items())
        names.push_back(item->UserData->Name());
    // The order is checked too, because the next step takes the first row and expects it to be
    // Buddy.
    EXPECT_EQ(names, (std::vector<std::string>{"Buddy", "Budgie"}));

    auto* row = find->Items().front().Get();
    ASSERT_NE(player.Tap(Under(row, "BtnSend")), nullptr);
    ASSERT_TRUE(Run([&] { return buddy.Count(222) == 1 && Master::NotConfirmCount() == 1; }));
    // The player just asked leaves the results, so two rows become one.
    EXPECT_EQ(find->Items().size(), 1u);
    EXPECT_GT(ComradesManager::Instance()->SentRequestsManager()[kBuddy], 0);
}

}  // namespace
