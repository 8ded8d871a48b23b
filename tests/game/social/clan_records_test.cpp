/*
 * Checks the clan's small records one at a time: members, entry requests, blueprint requests,
 * donations and chat lines. Several updates carry an identity, and a record ignores one meant for
 * somebody else: the user for a member, the request id for a donation, the requesting user for a
 * replacement. Blueprint requests also follow the count of a blueprint in the shop catalogue, so
 * those tests change the catalogue's blueprint and watch the request raise its own event.
 */
#include "game/social/clan_records.h"

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/runtime.h"
#include "tests/game/social/social_fixture.h"
#include "tests/support/fresh_engine.h"

namespace {

using namespace ClansLogic;
namespace Ev = Torva::Network::Netlink::Clan::Event;

class ClanRecordsTest : public ::testing::Test {
protected:
    // A constructor body runs after the members are built, so the catalogue loads with the fresh
    // engine, the runtime and the player already in place.
    ClanRecordsTest() { EXPECT_TRUE(test::LoadShopCatalogue()); }
    // Asks the shop manager anew on each call, so a count set through the result is set on the
    // catalogue's blueprint, the one that requests listen to.
    static std::shared_ptr<Blueprint> Bp(int32_t id) {
        return ShopManager::Instance()->GetBlueprintByID(id);
    }

    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    test::ClanPlayer player{42};
};

TEST_F(ClanRecordsTest, MemberStatusFollowsOnlineStateRoomAndServer) {
    struct Case {
        bool online;
        uint32_t room;
        uint32_t server;
        UserStatus status;
    };
    // Fighting needs all three: online, a room other than 0 and a server other than 0. Room 5 with
    // server 0 is merely Online, and being offline outweighs any room and server.
    const Case cases[] = {
        {true, 5, 0, UserStatus::Online},          {true, 5, 0x7F000001, UserStatus::Fighting},
        {true, 0, 0x7F000001, UserStatus::Online}, {false, 5, 0x7F000001, UserStatus::Offline},
        {true, 0, 0, UserStatus::Online},
    };
    for (const Case& c : cases) {
        ClanMember m(7, MemberAccessLevel::User, "M", 10, 3);
        m.UpdateState(7, c.online, c.room, c.server);
        EXPECT_EQ(m.Status(), c.status) << c.online << " " << c.room << " " << c.server;
    }
}

TEST_F(ClanRecordsTest, MemberUpdatesApplyOnlyToTheSameUser) {
    ClanMember m(7, MemberAccessLevel::User, "Old", 10, 3);
    // Room 5 on server 9 makes the member Fighting, so a state wrongly taken from user 8 would
    // show up as Offline.
    m.UpdateState(7, true, 5, 9);
    m.UpdateState(8, false, 0, 0);
    m.UpdateMember(ClanMember(8, MemberAccessLevel::Admin, "Stranger", 99, 9));
    EXPECT_EQ(m.Name, "Old");
    EXPECT_EQ(m.Status(), UserStatus::Fighting);

    m.UpdateMember(ClanMember(7, MemberAccessLevel::Moder, "New", 20, 4));
    EXPECT_EQ(m.MemberAccess, MemberAccessLevel::Moder);
    EXPECT_EQ(m.Name, "New");
    EXPECT_EQ(m.UserTropies, 20);
    EXPECT_EQ(m.UserLevel, 4);
    EXPECT_EQ(m.Status(), UserStatus::Fighting);  // the online state stays

    // Members compare by trophies alone, ascending: 20 against 21 gives -1. The differing ids and
    // levels play no part. Clan::CompareTo runs the other way, with the richer clan first.
    EXPECT_EQ(m.CompareTo(ClanMember(1, MemberAccessLevel::User, "", 20, 1)), 0);
    EXPECT_EQ(m.CompareTo(ClanMember(1, MemberAccessLevel::User, "", 21, 1)), -1);
    EXPECT_EQ(m.CompareTo(ClanMember(1, MemberAccessLevel::User, "", 19, 1)), 1);
}

TEST_F(ClanRecordsTest, RequestFromAnAddInviteEventHasNoLevelAndUpdatesInPlace) {
    // The event's own user, 30, is the one who invites, and its time becomes the request time; the
    // invited user is set separately.
    Ev::EvAddInvite first(30, 1000);
    first.InvitedId = 55;
    first.Name = "Newbie";
    first.Trophy = 12;
    ClanRequest r(first);
    EXPECT_EQ(r.InvitedUserID, 55);
    EXPECT_EQ(r.InviterID, 30);
    // The event carries no user level, and -1 marks it as unknown rather than as level 0.
    EXPECT_EQ(r.UserLevel, -1);
    EXPECT_EQ(r.RequestTime, 1000);

    Ev::EvAddInvite again(31, 2000);
    again.InvitedId = 66;  // ignored: the invited user identifies the request
    again.Name = "Renamed";
    again.Trophy = 15;
    r.UpdateRequest(again);
    EXPECT_EQ(r.InvitedUserID, 55);
    EXPECT_EQ(r.InviterID, 31);
    EXPECT_EQ(r.RequestTime, 2000);
    EXPECT_EQ(r.UserName, "Renamed");
    EXPECT_EQ(r.UserTropies, 15);
}

TEST_F(ClanRecordsTest, DonationsCountOnlyForTheirRequest) {
    // The request starts with 3 blueprints of the 5 it asks for.
    ClanBlueprintRequest request(/*request*/ 9, /*user*/ 7, /*bp*/ 11, 0, 3, 5, 100);
    request.ProcessDonation(ClanBlueprintDonation(42, 8, 2));  // another request
    EXPECT_EQ(request.CurrentCount, 3);
    EXPECT_EQ(request.DonatedByLocalUser, 0);

    // 3 + 2 = 5 reaches the maximum, which is enough to be done. The donor is 42, the local
    // player, so the gift also goes into the player's own share.
    request.ProcessDonation(ClanBlueprintDonation(42, 9, 2));  // the player gives 2
    EXPECT_EQ(request.CurrentCount, 5);
    EXPECT_EQ(request.DonatedByLocalUser, 2);
    EXPECT_TRUE(request.IsRequestDone());

    request.ProcessDonation(ClanBlueprintDonation(43, 9, 1));  // another member: past the max
    // The count is not capped at the maximum: 5 + 1 = 6. Donor 43 leaves the local player's share
    // at 2.
    EXPECT_EQ(request.CurrentCount, 6);
    EXPECT_EQ(request.DonatedByLocalUser, 2);
    EXPECT_TRUE(request.IsRequestDone());
    EXPECT_FALSE(request.IsLocalUserRequest());
    EXPECT_TRUE(ClanBlueprintDonation(42, 9, 1).IsDonatorALocalUser());
}

TEST_F(ClanRecordsTest, ReplaceFollowsTheNewBlueprintsCount) {
    ClanBlueprintRequest request(9, 7, 1, 1, 1, 5, 100);
    int raised = 0;
    request.OnBlueprintCountChangedEvent += [&] { ++raised; };
    Bp(1)->SetCurrentCount(3);
    EXPECT_EQ(raised, 1);

    // The arguments start with user, blueprint, request, whereas the constructor takes request,
    // user, blueprint; all are plain numbers, so the compiler will not catch a swap.
    request.ReplaceRequest(8, 2, 10, 0, 0, 4, 200);  // another member's: nothing
    EXPECT_EQ(request.BlueprintID(), 1);
    EXPECT_EQ(request.RequestID, 9);

    // User 7 owns the request, so this one applies. The request moves its listening from blueprint
    // 1 to blueprint 2, while handlers already attached to the request stay attached.
    request.ReplaceRequest(7, 2, 10, 0, 2, 4, 200);
    EXPECT_EQ(request.BlueprintID(), 2);
    EXPECT_EQ(request.BlueprintModel(), Bp(2));
    EXPECT_EQ(request.RequestID, 10);
    EXPECT_EQ(request.CurrentCount, 2);
    EXPECT_EQ(request.MaxCount, 4);
    EXPECT_EQ(request.RequestTime, 200);
    Bp(1)->SetCurrentCount(4);  // the old blueprint no longer counts
    EXPECT_EQ(raised, 1);
    Bp(2)->SetCurrentCount(1);
    EXPECT_EQ(raised, 2);
}

TEST_F(ClanRecordsTest, RequestsFromTheAnswerAndFromEventsFollowTheCountAtOnce) {
    GameLogic::JSON::JSON_BlueprintRequests entry;
    entry.i = 4;
    entry.uid = 7;
    entry.bid = 1;
    entry.mc = 5;
    Torva::Network::Netlink::Clan::Event::EvBlueprintRequest event(8, 100);
    event.RequestId = 5;
    event.BlueprintId = 2;
    event.MaxCount = 3;
    // Nothing asks for the blueprint model before the counts change, so both constructors must
    // start listening by themselves.
    ClanBlueprintRequest fromAnswer(entry);
    ClanBlueprintRequest fromEvent(event);
    // The two handlers add different amounts, 1 and 10, so a sum of 11 means one raise from each;
    // a missed or doubled raise gives another sum.
    int raised = 0;
    fromAnswer.OnBlueprintCountChangedEvent += [&] { ++raised; };
    fromEvent.OnBlueprintCountChangedEvent += [&] { raised += 10; };
    Bp(1)->SetCurrentCount(2);
    Bp(2)->SetCurrentCount(2);
    EXPECT_EQ(raised, 11);
}

TEST_F(ClanRecordsTest, AMissingBlueprintIsLookedUpAgainEachTime) {
    // The catalogue has no blueprint 99 yet. The request may exist without its model, but it must
    // not remember the failed lookup as final.
    ClanBlueprintRequest request(9, 7, 99, 0, 0, 5, 100);
    EXPECT_EQ(request.BlueprintModel(), nullptr);
    // The catalogue learns it.
    ASSERT_TRUE(test::LoadShopCatalogue([](nlohmann::json& c) {
        // Copying an existing item and changing only its id keeps the other fields as the loader
        // already accepts them.
        nlohmann::json bp = c["bp"]["items"][0];
        bp["i"] = 99;
        c["bp"]["items"].push_back(bp);
    }));
    ASSERT_TRUE(request.BlueprintModel());
    EXPECT_EQ(request.BlueprintModel()->ID, 99);
    int raised = 0;
    // There was no blueprint to listen to when the request was built, so a raise here shows that
    // the listening began after the catalogue was reloaded.
    request.OnBlueprintCountChangedEvent += [&] { ++raised; };
    Bp(99)->SetCurrentCount(1);
    EXPECT_EQ(raised, 1);
}

TEST_F(ClanRecordsTest, ChatLineTextFormCutsLongTexts) {
    // Fifteen characters is the longest text printed whole.
    Ev::EvChatMessage fifteen(7, 5);
    fifteen.Message = "123456789012345";
    EXPECT_EQ(ClanChatMessage(fifteen, "Bob").ToString(),
              "[ClanChatMessage] SenderID=7, SenderName=Bob, MessageTime=5, "
              "MessageText=123456789012345");
    Ev::EvChatMessage sixteen(7, 5);
    // This text has 17 characters, and the first 15 remain before the truncation mark. The limit
    // counts characters, not bytes: a Cyrillic letter takes two bytes in UTF-8, so a byte limit
    // would cut much earlier.
    sixteen.Message = "привет, как дела?";
    EXPECT_EQ(ClanChatMessage(sixteen, "Bob").ToString(),
              "[ClanChatMessage] SenderID=7, SenderName=Bob, MessageTime=5, "
              "MessageText=привет, как дел...<truncated>");
}

}  // namespace
