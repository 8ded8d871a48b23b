/*
 * Builds clan models from the JSON of an info answer, then applies joins, removals, donations,
 * chat lines and whole newer answers to them. The checks centre on what must move together: the
 * member list with the member count and the trophy total, and a member with its blueprint request.
 * Merging a newer answer replaces what the answer describes but keeps what it cannot know, the
 * online states and the feed. Answer is the shared starting point, and the numbers expected in the
 * tests derive from it.
 */
#include "game/social/clan.h"

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "game/foundation/unix_time.h"
#include "tests/game/social/social_fixture.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/problem_reports.h"

namespace {

using nlohmann::json;
namespace Ev = Torva::Network::Netlink::Clan::Event;
using ClansLogic::ClanBlueprintDonation;
using ClansLogic::MemberAccessLevel;

// The log capture is declared before the runtime, so it is in place before the runtime starts and
// outlives it.
class ClanTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::LogCapture log;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    test::ClanPlayer player{42};

    // The clan info answer: members 1 (1000 trophies) and 2 (200), a request
    // of user 9, a blueprint request of member 2 at 3 of 5.
    json Answer() const {
        json a = test::ClanAnswer(7, 1, 2, 30);
        // Equals the members' own trophies, 1000 + 200, so the totals checked after joins and
        // removals can be worked out from the members.
        a["i"]["tr"] = 1200;
        a["m"] = {{{"uid", 1}, {"mlvl", 5}, {"n", "Founder"}, {"utr", 1000}, {"ul", 20}},
                  {{"uid", 2}, {"mlvl", 2}, {"n", "Member"}, {"utr", 200}, {"ul", 5}}};
        a["inv"] = {
            {{"uid", 9}, {"iuid", 9}, {"d", 1700000000}, {"n", "Asker"}, {"tr", 3}, {"l", 4}}};
        a["br"] = {{{"i", 77}, {"uid", 2}, {"bid", 11}, {"c", 3}, {"mc", 5}, {"d", 1700000001}}};
        // One of 3 invitations is used. The wait is given as the absolute time at which it ends,
        // here 600 seconds from now, and not as a length.
        a["ui"] = {{"u", 1}, {"m", 3}, {"t", UnixTime::CurrentTime() + 600}};
        return a;
    }
    // The event's user is the joiner, so id decides whether the clan sees a new member or one it
    // already has.
    static Ev::EvJoin Joiner(int32_t id, int32_t trophies, std::string name = "Joiner") {
        Ev::EvJoin e(id, 2000000000);
        e.Name = std::move(name);
        e.Trophies = trophies;
        e.MemberLevel = 2;
        return e;
    }
};

TEST_F(ClanTest, TheInfoAnswerBuildsTheWholeModel) {
    auto clan = test::ClanFrom(Answer());
    EXPECT_EQ(clan->ClanID, 7);
    EXPECT_EQ(clan->GetMembers().size(), 2u);
    EXPECT_EQ(clan->GetMember(1)->Name, "Founder");
    // Level 5 in the answer is the owner's rank.
    EXPECT_EQ(clan->GetMember(1)->MemberAccess, MemberAccessLevel::Owner);
    ASSERT_EQ(clan->GetRequests().size(), 1u);
    EXPECT_EQ(clan->GetRequests()[0]->RequestTime, 1700000000);
    EXPECT_EQ(clan->GetBlueprintRequest(77)->UserID, 2);
    EXPECT_EQ(clan->UsedInvitations, 1);
    EXPECT_EQ(clan->MaxInvitations, 3);
    ASSERT_TRUE(clan->GetDuration());
    // The model turns the end time into the time left: (now + 600) - now = 600.
    EXPECT_EQ(clan->GetDuration()->TotalSec(), 600);
    EXPECT_EQ(clan->LastUpdateTime, UnixTime::CurrentTime());

    // Missing parts: empty collections; a wait already over has ended.
    json bare = test::ClanAnswer(8, 1, 0, 30);
    // An end 5 seconds ago still gives a duration, already finished. Callers therefore have to
    // check IsFinished as well as null.
    bare["ui"] = {{"t", UnixTime::CurrentTime() - 5}};
    auto empty = test::ClanFrom(bare);
    EXPECT_TRUE(empty->GetMembers().empty());
    ASSERT_TRUE(empty->GetDuration());
    EXPECT_TRUE(empty->GetDuration()->IsFinished());
}

TEST_F(ClanTest, FullAndNameWithTag) {
    Clan clan;
    clan.MaxMembersCount = 30;
    // Full means at or above the limit, so 31 of 30 counts as full too.
    const std::pair<int32_t, bool> full[] = {{29, false}, {30, true}, {31, true}};
    for (const auto& [members, isFull] : full) {
        clan.MembersCount = members;
        EXPECT_EQ(clan.IsFull(), isFull) << members;
    }
    EXPECT_EQ(Clan::FormClanNameWithTag("AB", "Wolves"), "[AB] Wolves");
    EXPECT_EQ(Clan::FormClanNameWithTag("", "Wolves"), "Wolves");
    // Only when both parts are empty is there no name at all. A tag without a name still gives the
    // brackets and the space after them.
    EXPECT_EQ(Clan::FormClanNameWithTag("", ""), std::nullopt);
    EXPECT_EQ(Clan::FormClanNameWithTag("AB", ""), "[AB] ");

    Clan rich, poor;
    rich.ClanTropiesCount = 1200;
    poor.ClanTropiesCount = 800;
    // The clan with more trophies compares as smaller, so an ascending sort puts the richest clan
    // first.
    EXPECT_EQ(rich.CompareTo(poor), -1);
    EXPECT_EQ(poor.CompareTo(rich), 1);
    EXPECT_EQ(poor.CompareTo(poor), 0);
}

TEST_F(ClanTest, MembersComeAndGoWithTheirCounts) {
    auto clan = test::ClanFrom(Answer());
    // A repeated join gives null and must leave the count and the total alone; otherwise the same
    // event delivered twice would add the 500 trophies.
    EXPECT_EQ(clan->AddMember(Joiner(1, 500)), nullptr);  // already a member
    EXPECT_EQ(clan->MembersCount, 2);
    EXPECT_EQ(clan->ClanTropiesCount, 1200);

    auto joined = clan->AddMember(Joiner(3, 50));
    ASSERT_TRUE(joined);
    // A join says nothing about presence, so a new member is Offline until a state update arrives.
    EXPECT_EQ(joined->Status(), UserStatus::Offline);
    EXPECT_EQ(clan->MembersCount, 3);
    // 1200 + 50 = 1250.
    EXPECT_EQ(clan->ClanTropiesCount, 1250);

    // Removing member 2 also drops its blueprint request.
    auto removed = clan->RemoveMember(2);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->Name, "Member");
    EXPECT_EQ(clan->GetBlueprintRequest(77), nullptr);
    EXPECT_EQ(clan->MembersCount, 2);
    // Member 2 takes its 200 trophies along: 1250 - 200 = 1050.
    EXPECT_EQ(clan->ClanTropiesCount, 1050);
    EXPECT_EQ(clan->RemoveMember(2), nullptr);
}

TEST_F(ClanTest, BlueprintRequestsAreOnePerMemberAndGoWhenDone) {
    auto clan = test::ClanFrom(Answer());
    Ev::EvBlueprintRequest again(2, 10);
    again.RequestId = 78;
    again.BlueprintId = 12;
    again.MaxCount = 4;
    // Member 2 already has request 77 at 3 of 5. The new request takes its place, so the list
    // stays at one entry and the count starts again at 0 instead of carrying over the 3.
    auto request = clan->AddBlueprintRequest(again);
    EXPECT_EQ(clan->BlueprintsRequests().size(), 1u);
    EXPECT_EQ(request->RequestID, 78);
    EXPECT_EQ(request->CurrentCount, 0);

    // 2 of 4, then 3 more: past the maximum, done and removed.
    EXPECT_EQ(clan->ProcessBlueprintDonation(ClanBlueprintDonation(1, 78, 2)), request);
    EXPECT_EQ(clan->BlueprintsRequests().size(), 1u);
    // 2 + 3 = 5 passes the maximum of 4. The donation that completes the request still returns it,
    // although the list no longer holds it, so a caller can use the finished request.
    EXPECT_EQ(clan->ProcessBlueprintDonation(ClanBlueprintDonation(1, 78, 3)), request);
    EXPECT_EQ(request->CurrentCount, 5);
    EXPECT_TRUE(clan->BlueprintsRequests().empty());

    // A donation to a request the model does not hold: one report.
    EXPECT_EQ(clan->ProcessBlueprintDonation(ClanBlueprintDonation(1, 500, 1)), nullptr);
    // Problem reports are handed over while frames run, so a few must pass before the log is read.
    runtime.RunFrames(3);
    const auto reports = test::HandedOverReports(log);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("[ClanExtended.ProcessBlueprintDonation(...)] Cant find request! "
                              "donation=[ClanBlueprintDonation] DonatorUserID=1, RequestID=500"),
              std::string::npos)
        << reports[0];
}

TEST_F(ClanTest, MergingKeepsOnlineStatesAndTheFeed) {
    auto clan = test::ClanFrom(Answer());
    // Room 4 and a server other than 0 make the founder Fighting, a state that no info answer
    // carries and that the merge must keep.
    clan->GetMember(1)->UpdateState(1, true, 4, 0x0A000001);
    Ev::EvChatMessage line(1, 5);
    line.Message = "hello";
    clan->AddChatMessage(std::make_shared<ClansLogic::ClanChatMessage>(line, "Founder"));

    json fresh = Answer();
    fresh["i"]["n"] = "Renamed";
    // Covers the three cases of a merge: member 1 has changed, member 2 is missing and member 3 is
    // new.
    fresh["m"] = {{{"uid", 1}, {"mlvl", 5}, {"n", "Founder2"}, {"utr", 1100}, {"ul", 21}},
                  {{"uid", 3}, {"mlvl", 2}, {"n", "New"}, {"utr", 10}, {"ul", 3}}};
    fresh["inv"] = {{{"uid", 10}, {"iuid", 10}, {"n", "Other"}}};
    fresh["br"] = json::array();
    // Ends exactly now. With 0 seconds left there is no duration at all, unlike an end in the
    // past, which gives a finished one.
    fresh["ui"] = {{"u", 2}, {"m", 3}, {"t", UnixTime::CurrentTime()}};
    auto newer = test::ClanFrom(fresh);
    // A member in both models is updated in place, one missing from the newer is dropped, and a
    // new one is taken over as the newer model's own object, which the two models then share.
    clan->UpdateInfo(*newer);

    EXPECT_EQ(clan->Name, "Renamed");
    const auto founder = clan->GetMember(1);
    EXPECT_EQ(founder->Name, "Founder2");
    EXPECT_EQ(founder->UserTropies, 1100);
    EXPECT_EQ(founder->Status(), UserStatus::Fighting);  // kept
    EXPECT_EQ(clan->GetMember(2), nullptr);              // gone, with no left entry
    EXPECT_TRUE(clan->MemberLeftEvents().empty());
    EXPECT_EQ(clan->GetMember(3), newer->GetMember(3));  // the same object
    ASSERT_EQ(clan->GetRequests().size(), 1u);
    EXPECT_EQ(clan->GetRequests()[0]->InvitedUserID, 10);
    EXPECT_TRUE(clan->BlueprintsRequests().empty());
    EXPECT_EQ(clan->UsedInvitations, 2);
    EXPECT_EQ(clan->GetDuration(), nullptr);  // a wait of 0 left
    EXPECT_EQ(clan->ChatMessages().size(), 1u);

    // Another clan's model changes nothing.
    json other = test::ClanAnswer(99, 1, 0, 30);
    other["i"]["n"] = "Stranger";
    clan->UpdateInfo(*test::ClanFrom(other));
    EXPECT_EQ(clan->Name, "Renamed");
    EXPECT_TRUE(clan->GetMember(1));
}

TEST_F(ClanTest, FeedListsKeepTheNewestEntries) {
    auto clan = test::ClanFrom(Answer());
    // Five more than the list keeps. The texts run from 0 to 204, and the oldest five fall out at
    // the front, leaving 5 to 204, which is 200 entries.
    for (int i = 0; i < 205; ++i) {
        Ev::EvChatMessage line(1, i);
        line.Message = std::to_string(i);
        clan->AddChatMessage(std::make_shared<ClansLogic::ClanChatMessage>(line, "F"));
    }
    ASSERT_EQ(clan->ChatMessages().size(), ClanExtended::MAX_FEED_ENTRIES);
    EXPECT_EQ(clan->ChatMessages().front()->MessageText, "5");
    EXPECT_EQ(clan->ChatMessages().back()->MessageText, "204");
}

}  // namespace
