// The clan session's handlers, fed events through its listener as the clan
// server would deliver them, against a clan model loaded from the backend.

#include <gtest/gtest.h>

#include "game/foundation/configuration.h"
#include "game/foundation/unix_time.h"
#include "game/shop/shop_manager.h"
#include "game/social/clan_network_manager.h"
#include "tests/game/social/clan_session_fixture.h"
#include "tests/game/social/social_fixture.h"
#include "tests/support/event_recorder.h"

namespace {

namespace rt = engine::realtime;
using rt::EventData;
using rt::Table;

class ClanEventApplicationTest : public test::ClanSessionTest {
protected:
    static constexpr int32_t kOther = 6001;

    void SetUp() override {
        clanId = Clans().Create(kOther, "Wolves", "WLF", 1);
        Clans().AddMember(clanId, kMe);
        LoadClan(clanId);
        ConnectionManager::Instance()->Restart();  // subscribes the session
        ASSERT_TRUE(Session());
    }
    std::shared_ptr<ClanExtended> Model() { return ClanMembership::Clan(); }
    // An event of the user at the time (the model's snapshot time plus `after`).
    static Table Of(int32_t user, int64_t time) {
        return Table{{uint8_t{241}, user}, {uint8_t{239}, time}};
    }
    Table At(int32_t user, int64_t after = 1) { return Of(user, Model()->LastUpdateTime + after); }
    void Raise(uint8_t code, Table data) { Session()->Listener()->OnEvent(EventData{code, data}); }
    static Table With(Table t, std::initializer_list<std::pair<uint8_t, rt::Value>> more) {
        for (const auto& [k, v] : more)
            t.Set(k, v);
        return t;
    }

    int32_t clanId = 0;
};

TEST_F(ClanEventApplicationTest, ChatFromSomeoneWhoIsNoMember) {
    test::EventRecorder received(Session()->OnMessageReceivedEvent);
    Raise(200, With(At(777), {{100, std::string("hi")}}));
    ASSERT_EQ(received.count(), 1u);
    EXPECT_EQ(received.Last<0>()->SenderName, "Sender ID = 777");
}

TEST_F(ClanEventApplicationTest, BlueprintEventsOlderThanTheSnapshotAreIgnored) {
    test::EventRecorder asked(Session()->OnBlueprintRequestedEvent);
    auto request = [&](int64_t after, int32_t user) {
        Raise(246, With(At(user, after), {{95, int32_t{9}}, {96, int32_t{1}}, {94, int32_t{5}}}));
    };
    request(0, kOther);
    EXPECT_TRUE(asked.empty());
    request(1, kOther);
    EXPECT_EQ(asked.count(), 1u);

    // The player's own request restarts the wait, also while one runs.
    Model()->SetDuration(std::make_shared<Duration>(100));
    request(2, static_cast<int32_t>(kMe));
    ASSERT_TRUE(Model()->GetDuration());
    EXPECT_EQ(Model()->GetDuration()->TotalSec(),
              Configuration::MinSecBetweenBlueprintsRequestsInClan());
    EXPECT_EQ(Model()->BlueprintsRequests().size(), 2u);
}

TEST_F(ClanEventApplicationTest, DonationsMoveThePlayersStock) {
    ASSERT_TRUE(test::LoadShopCatalogue());
    const auto blueprint = ShopManager::Instance()->GetBlueprintByID(1);
    blueprint->SetCurrentCount(10);
    // The other member's request, to which the player gives 2.
    Raise(246, With(At(kOther), {{95, int32_t{9}}, {96, int32_t{1}}, {94, int32_t{5}}}));
    Raise(245, With(At(static_cast<int32_t>(kMe)), {{95, int32_t{9}}, {93, int32_t{2}}}));
    EXPECT_EQ(blueprint->CurrentCount(), 8);
    // The player's own request, to which the other member gives 1.
    Raise(246, With(At(static_cast<int32_t>(kMe)),
                    {{95, int32_t{10}}, {96, int32_t{1}}, {94, int32_t{5}}}));
    Raise(245, With(At(kOther), {{95, int32_t{10}}, {93, int32_t{1}}}));
    EXPECT_EQ(blueprint->CurrentCount(), 9);
    // A donation to no request is raised with none and reported.
    test::EventRecorder donated(Session()->OnBlueprintDonatedEvent);
    Raise(245, With(At(kOther), {{95, int32_t{999}}, {93, int32_t{1}}}));
    ASSERT_EQ(donated.count(), 1u);
    EXPECT_EQ(donated.Last<1>(), nullptr);
}

TEST_F(ClanEventApplicationTest, EntranceRequestsAreUpdatedAndDeclinedByBothIds) {
    auto invite = [&](int32_t inviter, int32_t trophies) {
        Raise(254, With(At(inviter), {{89, int32_t{55}}, {90, trophies}, {98, std::string("N")}}));
    };
    invite(55, 3);
    invite(56, 7);  // the same user asks again
    ASSERT_EQ(Model()->GetRequests().size(), 1u);
    EXPECT_EQ(Model()->GetRequests()[0]->InviterID, 56);
    EXPECT_EQ(Model()->GetRequests()[0]->UserTropies, 7);

    test::EventRecorder rejected(Session()->OnInviteRejectedEvent);
    Raise(252, With(At(kOther), {{88, int32_t{55}}, {89, int32_t{55}}}));  // another inviter
    EXPECT_EQ(Model()->GetRequests().size(), 1u);
    EXPECT_TRUE(rejected.empty());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error,
                             "[ClanNetworkManager.OnInviteRejected] Cant find request."));
    Raise(252, With(At(kOther), {{88, int32_t{56}}, {89, int32_t{55}}}));
    EXPECT_TRUE(Model()->GetRequests().empty());
    EXPECT_EQ(rejected.count(), 1u);
}

TEST_F(ClanEventApplicationTest, MemberEventsWithoutAMember) {
    test::EventRecorder levels(Session()->OnMemberAccessLevelChangedEvent);
    Raise(250, With(At(kOther), {{92, int32_t{12345}}, {91, int32_t{3}}}));
    ASSERT_EQ(levels.count(), 1u);
    EXPECT_EQ(levels.Last<0>(), nullptr);

    // A join without a name adds nothing, also for a user who is no member.
    test::EventRecorder joined(Session()->OnNewMemberJoinedEvent);
    Raise(255, At(888));
    EXPECT_TRUE(joined.empty());
    EXPECT_EQ(Model()->GetMember(888), nullptr);
    Raise(255, With(At(888), {{98, std::string("New")}, {90, int32_t{5}}}));
    EXPECT_EQ(joined.count(), 1u);
    EXPECT_EQ(Model()->GetMember(888)->Name, "New");
}

TEST_F(ClanEventApplicationTest, WithoutAClan) {
    ClanMembership::RemoveClan(false);
    // The states answer is ignored without a word.
    log.Clear();
    test::EventRecorder updated(Session()->OnMembersStatesUpdatedEvent);
    Session()->Listener()->OnOperationResponse(rt::OperationResponse{202, 0, {}, Table{}});
    EXPECT_TRUE(updated.empty());
    EXPECT_FALSE(log.Contains("ClanNetworkManager"));
    // Other events are dropped with their line.
    Raise(200, With(Of(kOther, 5), {{100, std::string("hi")}}));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error,
                             "[ClanNetworkManager.OnChatMessageReceived] Local user clan is null. "
                             "msg=[EvChatResponse: Message=hi, base:[EventBase: UserID=6001 "
                             "Time=5]]"));
    Raise(247, With(Of(kOther, 6), {{99, std::string("new")}}));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error,
                             "[ClanNetworkManager.OnChangeDescription] Local user clan is null. "
                             "data=[EvChangeDescription: Description=new"));
    // An acceptance from a clan the player never asked to enter is not believed.
    Session()->Listener()->OnOperationResponse(
        rt::OperationResponse{253, 0, {}, Table{{uint8_t{1}, clanId}}});
    web.Advance(0.5);
    EXPECT_EQ(ClanMembership::Clan(), nullptr);
    EXPECT_TRUE(web.Calls("clan", "i").size() == 1u);  // only the first load

    // A join while the player is in no clan fetches the clan, sets it, then adds the joiner.
    test::EventRecorder joined(Session()->OnNewMemberJoinedEvent);
    Raise(255, With(Of(889, 5), {{1, clanId}, {98, std::string("Late")}}));
    ASSERT_TRUE(Drive([&] { return !joined.empty(); }));
    ASSERT_TRUE(ClanMembership::Clan());
    EXPECT_EQ(ClanMembership::Clan()->ClanID, clanId);
    EXPECT_EQ(ClanMembership::Clan()->GetMember(889)->Name, "Late");
}

}  // namespace
