/*
 * Checks the social models that are fed by server tables: the friend list, private conversations,
 * the chat list, new-message and request badges, and the expiry of sent requests. Tables keyed by
 * byte codes become player records, which later events move between lists or update by user id.
 * Conversations and the time of the last sent line are reached through static ChatList calls, so
 * they are shared beyond one ChatList object. Time moves only through the manual clock, which lets
 * the tests stand exactly on a limit.
 */
#include "game/social/friends_models.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/clock.h"
#include "engine/core/runtime.h"
#include "engine/settings/settings.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::realtime::Table;
using FNM = FriendsNotificationsManager;
using namespace ZarvoCommon::Social;

// The signed-in player's id. The models compare senders and targets with it to tell the local side
// from the other one.
constexpr int32_t kLocal = 7;

// One user as the master's friend list gives it.
Table User(const char* name, uint8_t state, uint8_t status = 1) {
    // The keys are, in order, name, level, relation state and online status. In the state, 1 is a
    // friend, 2 a request sent by the local player and 3 a request received. Each number carries
    // an explicit width because a table value keeps its type.
    return Table{{uint8_t{212}, name},
                 {uint8_t{205}, int16_t{12}},
                 {uint8_t{208}, state},
                 {uint8_t{211}, status}};
}

class FriendsModelsTest : public ::testing::Test {
protected:
    // The runtime holds the clock's address, so the clock is declared ahead of it and outlives it.
    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};

    static ChatMessage Line(int32_t sender, const char* text = "x") {
        return ChatMessage(sender, "someone", text, 250);
    }
};

// [SECTION] Friend list

TEST_F(FriendsModelsTest, TheFriendListSortsEntriesByStateAndReadsEachEntryOnItsOwn) {
    Table fighting = User("Fighter", 1, 3);
    fighting.Set(uint8_t{209}, "room-1");
    fighting.Set(uint8_t{210}, "10.0.0.1:5056");
    fighting.Set(uint8_t{191}, "Harbor");
    fighting.Set(uint8_t{204}, uint8_t{3});
    fighting.Set(uint8_t{203}, uint8_t{9});
    fighting.Set(uint8_t{192}, int32_t{1700000000});
    // With no state there is no list to put the entry in, so it must be skipped and not default to
    // one of them.
    const Table noState{{uint8_t{212}, "NoState"}, {uint8_t{211}, uint8_t{1}}};
    Table undated = User("Undated", 3);
    undated.Set(uint8_t{192}, int32_t{0});
    // Entries 10 and 11 become friends, 12 a sent request and 13 a received one. States 0 and 5,
    // the missing state and the key that is not a user id are dropped without stopping the entries
    // around them.
    const Table list{{int32_t{10}, fighting},        {int32_t{11}, User("Plain", 1)},
                     {int32_t{12}, User("Sent", 2)}, {int32_t{13}, undated},
                     {int32_t{14}, User("Zero", 0)}, {int32_t{15}, User("Five", 5)},
                     {int32_t{16}, noState},         {"text-key", User("Key", 1)}};
    const FriendlyList friends(kLocal, list);

    // The count of 2 also shows that the text-keyed entry was left out, although its state is that
    // of a friend.
    EXPECT_EQ(friends.FriendsList().size(), 2u);
    EXPECT_EQ(friends.NotConfirmedRequests().size(), 1u);
    ASSERT_EQ(friends.Requests().size(), 1u);
    EXPECT_TRUE(friends.NotConfirmedRequests().count(12));
    for (int32_t skipped : {14, 15, 16})
        EXPECT_EQ(friends.GetFriend(skipped), nullptr) << skipped;

    const FriendPtr fighter = friends.GetFriend(10);
    ASSERT_NE(fighter, nullptr);
    EXPECT_EQ(fighter->Name(), "Fighter");
    EXPECT_EQ(fighter->Level(), 12);
    EXPECT_EQ(fighter->Status, UserStatus::Fighting);
    EXPECT_EQ(fighter->TimeOfAdditionToFriends, 1700000000);
    EXPECT_EQ(fighter->RoomInfo.roomName, "room-1");
    EXPECT_EQ(fighter->RoomInfo.serverAddress, "10.0.0.1:5056");
    EXPECT_EQ(fighter->RoomInfo.levelMin, 3);
    EXPECT_EQ(fighter->RoomInfo.levelMax, 9);
    // The entry after it keeps none of its room.
    const FriendPtr plain = friends.GetFriend(11);
    EXPECT_TRUE(plain->RoomInfo.roomName.empty() && plain->RoomInfo.serverAddress.empty() &&
                plain->RoomInfo.mapSystemName.empty() && plain->RoomInfo.levelMax == 0);
    // A zero date stays 0 and is not turned into some other time.
    EXPECT_EQ(friends.GetFriend(13)->TimeOfAdditionToFriends, 0);
}

TEST_F(FriendsModelsTest, ConfirmDeclineAndRemoveMoveTheOtherSidesEntry) {
    struct Row {
        const char* what;
        // The entry affected is the one on the other side: the target when the local player is the
        // sender, otherwise the sender.
        int32_t sender, target;
        enum { Confirm, Decline, Remove } op;
        // Whether confirming gives back the moved entry. It is false for declines and removals,
        // which hand nothing back here.
        bool returned;
        // List sizes after the call, each starting at 1. When the local player accepts 21, the
        // entry goes from received to friends, so 1, 1, 1 becomes 2, 0, 1.
        size_t friends, received, sent;
    };
    // The list holds friend 20, received request 21 and sent request 22.
    const Row rows[] = {
        {"local accepts 21", kLocal, 21, Row::Confirm, true, 2, 0, 1},
        {"22 accepts the local request", 22, kLocal, Row::Confirm, true, 2, 1, 0},
        {"23 accepts what nobody asked", 23, kLocal, Row::Confirm, false, 1, 1, 1},
        {"local declines 21", kLocal, 21, Row::Decline, false, 1, 0, 1},
        {"22 declines", 22, kLocal, Row::Decline, false, 1, 1, 0},
        {"local removes friend 20", kLocal, 20, Row::Remove, false, 0, 1, 1},
        {"local withdraws 22", kLocal, 22, Row::Remove, false, 1, 1, 0},
        {"21 withdraws", 21, kLocal, Row::Remove, false, 1, 0, 1},
        {"20 removes the local player", 20, kLocal, Row::Remove, false, 0, 1, 1},
        {"local removes a stranger", kLocal, 99, Row::Remove, false, 1, 1, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Built anew for each row, so that no row depends on what an earlier one moved.
        FriendlyList friends(kLocal, Table{{int32_t{20}, User("F", 1)},
                                           {int32_t{21}, User("R", 3)},
                                           {int32_t{22}, User("S", 2)}});
        FriendPtr moved;
        if (row.op == Row::Confirm)
            moved = friends.OnConfirmRequest(row.sender, row.target);
        else if (row.op == Row::Decline)
            friends.OnDeclineRequest(row.sender, row.target);
        else
            friends.OnRemoveFriend(row.sender, row.target);
        EXPECT_EQ(moved != nullptr, row.returned);
        if (moved) {
            EXPECT_EQ(moved->State, UserState::Friend);
            EXPECT_TRUE(friends.IsFriend(moved->UserID()));
        }
        EXPECT_EQ(friends.FriendsList().size(), row.friends);
        EXPECT_EQ(friends.Requests().size(), row.received);
        EXPECT_EQ(friends.NotConfirmedRequests().size(), row.sent);
    }
}

TEST_F(FriendsModelsTest, GameStateReplacesTheRoomAndUnknownIdsChangeNothing) {
    FriendlyList friends(kLocal, Table{{int32_t{20}, User("F", 1)}, {int32_t{30}, User("S", 2)}});
    // An unknown id changes nothing.
    EXPECT_EQ(friends.OnFriendUpdateStatus(99, UserStatus::Online), UserState::NotFriend);
    EXPECT_EQ(friends.OnFriendUpdateState(99, User("x", 1)), nullptr);
    // Carries only the status and a room, with no name or state. The entry is a sent request, so
    // updates are not limited to confirmed friends.
    Table fighting{{uint8_t{211}, uint8_t{3}}, {uint8_t{209}, "r"}};
    ASSERT_NE(friends.OnFriendUpdateState(30, fighting), nullptr);
    EXPECT_EQ(friends.GetFriend(30)->Status, UserStatus::Fighting);
    EXPECT_EQ(friends.GetFriend(30)->RoomInfo.roomName, "r");
    // This update names no room, so the old one must go: the room is replaced as a whole, not
    // merged field by field.
    friends.OnFriendUpdateState(30, Table{{uint8_t{211}, uint8_t{1}}});
    EXPECT_TRUE(friends.GetFriend(30)->RoomInfo.roomName.empty());
}

// [SECTION] Conversations and the chat list

TEST_F(FriendsModelsTest, ARefreshPastTwoHundredShownLinesDropsTheOldestTen) {
    struct Row {
        size_t shown, pending, after;
    };
    // The length is tested before the pending lines are added. 201 is past 200, so 201 - 10 + 1 =
    // 192; 200 is not, so it grows to 201; 195 + 20 reaches 215 with nothing dropped.
    for (const Row& row : {Row{201, 1, 192}, Row{200, 1, 201}, Row{195, 20, 215}}) {
        SCOPED_TRACE(row.shown);
        Conversation c(
            std::make_shared<SocialPlayer>(8, "Other", 1, UserStatus::Online, UserState::Friend));
        for (size_t i = 0; i < row.shown; ++i)
            c.Add(Line(8), kLocal);
        // This refresh shows all lines without trimming, which sets the starting length for the
        // row.
        c.RefreshDisplayMessages();
        for (size_t i = 0; i < row.pending; ++i)
            c.Add(Line(8, "new"), kLocal);
        // Lines added after a refresh wait as pending and are not shown until the next one.
        EXPECT_EQ(c.NewMessagesCount(), row.pending);
        c.TryRefreshDisplayMessages();
        EXPECT_EQ(c.ShownMessages().size(), row.after);
        EXPECT_EQ(c.ShownMessages().back().Text, "new");
        EXPECT_EQ(c.NewMessagesCount(), 0u);
    }
    Conversation c(nullptr);
    for (int i = 0; i < 215; ++i)
        c.Add(Line(8), kLocal);
    c.RefreshDisplayMessages();
    c.Add(Line(8), kLocal);
    c.TryRefreshDisplayMessages();
    // 215 - 10 + 1 = 206. One refresh drops ten lines however far past 200 the list is, and does
    // not cut it back to 200.
    EXPECT_EQ(c.ShownMessages().size(), 206u);
}

TEST_F(FriendsModelsTest, OnlyAnotherUsersLineMarksNewLinesAndReadingSeesThem) {
    Conversation c(nullptr);
    // The local player's id, whatever name it carries: a namesake's line still counts.
    c.Add(ChatMessage(kLocal, "Other", "mine", 250), kLocal);
    EXPECT_FALSE(c.HaveNewMessages());
    c.Add(ChatMessage(8, "Local", "theirs", 250), kLocal);
    EXPECT_TRUE(c.HaveNewMessages());
    c.TryRefreshDisplayMessages();
    // The local line is shown as well, though it did not raise the new-lines mark.
    EXPECT_EQ(c.DisplayMessages().size(), 2u);
    EXPECT_FALSE(c.HaveNewMessages());
    c.TryRefreshDisplayMessages();  // nothing pending
    EXPECT_EQ(c.ShownMessages().size(), 2u);
}

TEST_F(FriendsModelsTest, TheDisplayListRefreshesFirstThenEveryTenSeconds) {
    ChatList chat(kLocal);
    chat.AddUser(8, Table{{uint8_t{212}, "Anna"}}, UserState::NotFriend);
    chat.AddUser(9, Table{{uint8_t{212}, "Boris"}}, UserState::NotFriend);
    chat.TryRefreshDisplayList();  // the first refresh builds
    EXPECT_TRUE(chat.DisplayList().empty());
    chat.TryRefreshDisplayList();  // and the next one publishes it
    EXPECT_EQ(chat.DisplayList().size(), 2u);
    chat.AddUser(10, Table{{uint8_t{212}, "Anton"}}, UserState::NotFriend);
    // Two calls again, enough to build and publish, but the clock has not moved and so Anton stays
    // out.
    chat.TryRefreshDisplayList();
    chat.TryRefreshDisplayList();
    EXPECT_EQ(chat.DisplayList().size(), 2u);  // within ten seconds
    // Past the ten-second wait, a refresh still takes two calls: one builds the list and the next
    // publishes it.
    clock.Advance(10.5);
    chat.TryRefreshDisplayList();
    chat.TryRefreshDisplayList();
    EXPECT_EQ(chat.DisplayList().size(), 3u);
}

TEST_F(FriendsModelsTest, AListedUserIsNotAddedTwiceYetItsConversationPartnerFollows) {
    ChatList chat(kLocal);
    auto partner =
        std::make_shared<SocialPlayer>(8, "Other", 1, UserStatus::Offline, UserState::NotFriend);
    // The conversation is made before the user is listed, so the chat list has a record of user 8
    // to find.
    ChatList::AddPrivateConversation(partner);
    EXPECT_TRUE(chat.AddUser(8, Table{{uint8_t{211}, uint8_t{1}}}, UserState::Request));
    EXPECT_EQ(chat.GetUser(8), partner);  // the conversation's record is listed
    // False says only that no entry was added. The new status and state are still written to the
    // record that the list and the conversation share.
    EXPECT_FALSE(chat.AddUser(8, Table{{uint8_t{211}, uint8_t{3}}}, UserState::Friend));
    EXPECT_EQ(partner->Status, UserStatus::Fighting);
    EXPECT_EQ(partner->State, UserState::Friend);
    // Removal takes the user off the list but leaves the conversation, so a second removal finds
    // nothing.
    EXPECT_TRUE(chat.RemoveUser(8));
    EXPECT_FALSE(chat.RemoveUser(8));
    // Still known through the conversation.
    EXPECT_EQ(chat.OnUserUpdateState(8, Table{{uint8_t{211}, uint8_t{2}}}), partner);
    // User 99 is neither listed nor in a conversation, so there is no record to update and none is
    // created.
    EXPECT_EQ(chat.OnUserUpdateState(99, Table{}), nullptr);
}

TEST_F(FriendsModelsTest, PrivateLinesArePacedFiveSecondsApart) {
    EXPECT_TRUE(ChatList::CanSendMessage());  // nothing sent yet
    ChatList::UpdateLastMessageTime();
    EXPECT_FALSE(ChatList::CanSendMessage());
    // Exactly five seconds is still too early, as the wait must be exceeded. The next step of 100
    // ns, one tick, is enough.
    clock.Advance(5.0);
    EXPECT_FALSE(ChatList::CanSendMessage());
    clock.AdvanceNanos(100);
    EXPECT_TRUE(ChatList::CanSendMessage());
}

// [SECTION] Badges

TEST_F(FriendsModelsTest, AFriendsLineRaisesOnlyItsOwnConversationsCount) {
    // Users 20 and 21 are friends. User 30, used below, is missing on purpose.
    FriendlyList friends(kLocal, Table{{int32_t{20}, User("A", 1)}, {int32_t{21}, User("B", 1)}});
    FNM badges;
    std::vector<std::pair<FNM::EventType, int32_t>> heard;
    // Declared after the badges and the vector it writes to, so it is destroyed before either of
    // them.
    auto sub = badges.OnSomeChangesOccurred.Subscribe(
        [&](FNM::EventType type, int32_t id) { heard.emplace_back(type, id); });
    // Adds the line to the sender's conversation first, then passes the same message to the badges
    // as event 217. A sender who is not a friend gets a stand-alone player record.
    auto line = [&](int32_t from) {
        ChatMessage m = Line(from);
        auto& c = ChatList::AddPrivateConversation(
            friends.GetFriend(from) ? friends.GetFriend(from)
                                    : std::make_shared<SocialPlayer>(
                                          from, "s", 1, UserStatus::Online, UserState::NotFriend));
        c.Add(m, kLocal);
        badges.ProcessMasterServerNetworkControllerEvent(217, {m}, kLocal, &friends);
    };
    line(20);
    line(21);
    line(21);
    line(30);  // not a friend
    EXPECT_EQ(badges.GetNewMessagesCount(20), 1);
    EXPECT_EQ(badges.GetNewMessagesCount(21), 2);
    EXPECT_EQ(badges.GetNewMessagesCount(30), 0);
    // The total is 1 + 2 + 0: the stranger's line has a conversation but adds nothing to the
    // badges.
    EXPECT_EQ(badges.GetNewMessagesCount(), 3);
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[0], std::make_pair(FNM::EventType::NewMessages, 20));

    heard.clear();
    badges.OnChatWithUserHasBeenSeen(30);  // no count: nothing raised
    badges.OnChatWithUserHasBeenSeen(21);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], std::make_pair(FNM::EventType::MessagesHaveBeenSeen, 21));
    // Seeing the chat with 21 takes away its two lines and leaves the one from 20.
    EXPECT_EQ(badges.GetNewMessagesCount(), 1);

    // A request counts only when it is addressed to the local player.
    heard.clear();
    // The arguments are sender, then target. The first call is a request to the local player and
    // counts; the second is the local player's own and raises neither the count nor an event.
    badges.ProcessMasterServerNetworkControllerEvent(222, {int32_t{20}, kLocal}, kLocal, &friends);
    badges.ProcessMasterServerNetworkControllerEvent(222, {kLocal, int32_t{20}}, kLocal, &friends);
    EXPECT_EQ(badges.NewFriendsRequestsCount(), 1);
    badges.OnFriendsRequestsHaveBeenSeen();
    EXPECT_EQ(badges.NewFriendsRequestsCount(), 0);
    // One event for the counted request and one for seeing it.
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].first, FNM::EventType::RequestsHaveBeenSeen);
}

// [SECTION] Sent requests

TEST_F(FriendsModelsTest, ASentRequestIsWithdrawnWhenItsExpiryComes) {
    SentFriendsRequestsManager sent;
    sent.Add(5);
    // Sets the two requests one second apart, so that their expiries can be told apart below.
    clock.Advance(1.0);
    sent.Add(6);
    const int64_t added = sent.GetAdditionTime(5);
    // The addition time is derived from the stored expiry by taking off 72 hours, or 259,200
    // seconds, in ticks. An id with no request gives 0.
    EXPECT_EQ(added + 72LL * 3600 * engine::kTicksPerSecond, sent[5]);
    EXPECT_EQ(sent.GetAdditionTime(99), 0);
    std::vector<int32_t> withdrawn;
    // RemoveExpired leaves the removal to this callback, which erases from the manager while that
    // call is still running. It has to cope with entries vanishing under it.
    auto remove = [&](int32_t id) {
        withdrawn.push_back(id);
        sent.Remove(id);
    };
    // One second has already passed since request 5 was added, so this lands exactly on its 72
    // hours. Reaching the expiry is enough; it need not be exceeded.
    clock.Advance(72.0 * 3600 - 1.0);  // request 5 expires now, 6 a second later
    EXPECT_EQ(sent.RemoveExpired(remove), 1);
    EXPECT_EQ(withdrawn, std::vector<int32_t>{5});
    clock.AdvanceNanos(999'999'900);  // 6 is one tick away
    EXPECT_EQ(sent.RemoveExpired(remove), 0);
    clock.AdvanceNanos(100);
    EXPECT_EQ(sent.RemoveExpired(remove), 1);
    EXPECT_TRUE(sent.Requests().empty());
}

}  // namespace
