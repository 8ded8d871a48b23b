/*
 * Drives the clan badge counters with hand-stamped events and checks both the counts and the order
 * of the change notifications. An event's time is given relative to the manager's start time,
 * which decides whether it counts; entrance requests also depend on the rank the local player
 * holds in ClanMembership. A recorder subscribed to the manager's change event lets the tests see
 * which counter was announced, and when.
 */
#include "game/social/clan_notifications_manager.h"

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/runtime.h"
#include "game/foundation/unix_time.h"
#include "game/social/clan_membership.h"
#include "tests/game/social/social_fixture.h"
#include "tests/support/event_recorder.h"
#include "tests/support/fresh_engine.h"

namespace {

using Type = ClanNotificationsManager::EventType;
using Torva::Network::Netlink::Clan::EventBase;

// Declaration order matters: the recorder binds to an event inside the manager, so it is built
// after the manager and destroyed before it.
class ClanNotificationsManagerTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    test::ClanPlayer player{42};
    ClanNotificationsManager notifications;
    test::EventRecorder<Type> changes{notifications.OnSomeChangesOccurred};

    EventBase At(int64_t offset) const { return {1, notifications.StartTime() + offset}; }
    // The member list holds one entry, user 42 like the fixture's player, so the model finds the
    // asked rank for the local player.
    void JoinAs(ClansLogic::MemberAccessLevel rank) {
        nlohmann::json answer = test::ClanAnswer(7, 1, 1, 30);
        answer["m"] = {{{"uid", 42}, {"mlvl", static_cast<int32_t>(rank)}}};
        ClanMembership::SetClan(test::ClanFrom(answer), false);
    }
};

TEST_F(ClanNotificationsManagerTest, OnlyEventsAfterTheStartCount) {
    // The comparison is strict: an event stamped exactly at the start is old.
    notifications.ProcessChatMsgAdded(At(0));
    EXPECT_EQ(notifications.NewClanChatEventsCount(), 0);
    EXPECT_TRUE(changes.empty());
    notifications.ProcessChatMsgAdded(At(1));
    notifications.ProcessBlueprintDonated(At(1));
    // Chat messages and donations share one counter, 1 + 1 = 2, with one notification each.
    EXPECT_EQ(notifications.NewClanChatEventsCount(), 2);
    EXPECT_EQ(changes.count(), 2u);
    EXPECT_EQ(changes.Last<0>(), Type::NewClanChatEvents);
}

TEST_F(ClanNotificationsManagerTest, EntranceRequestsCountOnlyForThoseWhoHandleThem) {
    notifications.ProcessInvitationAdded(At(1));  // no clan
    JoinAs(ClansLogic::MemberAccessLevel::User);
    notifications.ProcessInvitationAdded(At(1));
    EXPECT_EQ(notifications.NewClanEntranceRequestsCount(), 0);
    JoinAs(ClansLogic::MemberAccessLevel::Moder);
    ClanMembership::RemoveClan(false);
    JoinAs(ClansLogic::MemberAccessLevel::Moder);
    notifications.ProcessInvitationAdded(At(1));
    notifications.ProcessInvitationAdded(At(2));  // an updated request counts again
    EXPECT_EQ(notifications.NewClanEntranceRequestsCount(), 2);
}

TEST_F(ClanNotificationsManagerTest, SeenAndClean) {
    notifications.OnClanChatEventsHaveBeenSeen();
    // Marking as seen notifies twice even when the count was already 0: the counter first, then
    // the seen mark.
    ASSERT_EQ(changes.count(), 2u);
    EXPECT_EQ(changes.Arg<0>(0), Type::NewClanChatEvents);
    EXPECT_EQ(changes.Arg<0>(1), Type::ClanChatEventsHaveBeenSeen);

    notifications.ProcessChatMsgAdded(At(5));
    JoinAs(ClansLogic::MemberAccessLevel::Owner);
    notifications.ProcessInvitationAdded(At(5));
    // Cleared so that the two notifications counted below come from Clean alone.
    changes.calls.clear();
    notifications.Clean();
    EXPECT_EQ(notifications.NewClanChatEventsCount(), 0);
    EXPECT_EQ(notifications.NewClanEntranceRequestsCount(), 0);
    ASSERT_EQ(changes.count(), 2u);
    EXPECT_EQ(changes.Arg<0>(1), Type::NewClanEntranceRequests);

    // A badge that stays on screen through a kick or a leave keeps counting.
    ASSERT_FALSE(notifications.OnSomeChangesOccurred.Empty());
    notifications.ProcessChatMsgAdded(At(6));
    ASSERT_EQ(changes.count(), 3u);
    EXPECT_EQ(changes.Last<0>(), Type::NewClanChatEvents);
    EXPECT_EQ(notifications.NewClanChatEventsCount(), 1);
}

}  // namespace
