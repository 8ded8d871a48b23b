/*
 * Runs the clan requests of ClansAjaxManager and the start-up clan step against a local backend. A
 * test prepares clans directly in the backend, starts a request, and drives the runtime until the
 * callback has answered. It then compares the callback's results with the ClanMembership state,
 * the recorded web calls, the relays to the other servers and the popups. Many methods first apply
 * local rules and give that verdict at once, so a return value and a callback's state are two
 * separate answers. Faults added before a request replace the backend's normal reply.
 */
#include "game/social/clans_ajax_manager.h"
#include "game/profile/local_user.h"

#include <gtest/gtest.h>

#include "backend/web_api/web_faults.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_test_driver.h"
#include "game/net/ajax.h"
#include "game/net/auth.h"
#include "game/social/clan_membership.h"
#include "game/social/clan_server_relay.h"
#include "game/social/clan_start_up_step.h"
#include "game/ui/popup_manager.h"
#include "game/ui/stock_popup_templates.h"
#include "tests/game/social/clan_web_fixture.h"
#include "tests/game/social/social_fixture.h"
#include "tests/support/event_recorder.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/problem_reports.h"
#include "tests/support/web_client_driver.h"

namespace {

using backend::WebFault;
using ClansLogic::ClanAccessType;
using ClansLogic::ClanRequestState;
using Torva::Network::Netlink::Clan::OperationCode;
using S = ClanRequestState;

using ClansAjaxManagerTest = test::ClanWebTest;
using test::Relay;

// [SECTION] the loading chain's clan step

// The profile's summary of the player's clan, as the start-up answer sets it.
void SetSummary(int32_t cid) {
    // Only the id and the name are filled in, so members or a founder's name found later must come
    // from the loaded clan. Passing false keeps the game-logic server out of it, which the step's
    // test relies on when it expects no gmreqsc call.
    GameLogic::JSON::JSON_Clan summary;
    summary.cid = cid;
    summary.n = "Wolves";
    ClanMembership::SetClan(std::make_shared<ClanExtended>(summary), false);
}

TEST_F(ClansAjaxManagerTest, TheClanStepLoadsThePlayersClanOrClearsIt) {
    // Creating the clan makes the player its Owner and first member. Player 9 is the second, hence
    // the two members expected after loading.
    const int32_t cid = Clans().Create(me, "Wolves", "WLF");
    Clans().AddMember(cid, 9);
    int goneOn = 0;
    auto step = [&] {
        // The reset has to come before Run, because without a clan the callback fires inside Run
        // itself. A reset afterwards would wipe out that count.
        goneOn = 0;
        ClanStartUpStep::Run([&] { ++goneOn; });
    };

    // In a clan: the full clan is merged into the summary.
    SetSummary(cid);
    // Kept to compare identity: the load must fill this very object, so that code already holding
    // the model sees the members too.
    const auto summaryModel = ClanMembership::Clan();
    step();
    ASSERT_TRUE(web.Drive([&] { return goneOn > 0; }));
    EXPECT_EQ(ClanMembership::Clan(), summaryModel);  // merged, not replaced
    EXPECT_EQ(ClanMembership::Clan()->GetMembers().size(), 2u);
    EXPECT_EQ(ClanMembership::Clan()->FounderName, "Player" + std::to_string(me));
    ASSERT_TRUE(ClanMembership::ClanMember());
    EXPECT_EQ(ClanMembership::ClanMember()->MemberAccess, ClansLogic::MemberAccessLevel::Owner);
    EXPECT_EQ(web.Calls("clan", "i").size(), 1u);

    // In no clan: no request, and the road goes on at once.
    ClanMembership::RemoveClan(false);
    step();
    // Checked without driving the runtime, which proves that the callback ran inside the step.
    EXPECT_EQ(goneOn, 1);
    // A few frames give a stray request the chance to show up before the count is compared again.
    runtime.RunFrames(3);
    EXPECT_EQ(web.Calls("clan", "i").size(), 1u);
    EXPECT_EQ(ClanMembership::Clan(), nullptr);

    // A clan the web API does not know: cleared, without a popup.
    SetSummary(cid + 100);
    step();
    ASSERT_TRUE(web.Drive([&] { return goneOn > 0; }));
    EXPECT_EQ(ClanMembership::Clan(), nullptr);
    EXPECT_FALSE(Shows("Clan error!"));

    // A failing request: cleared, and the road goes on once although every
    // failed attempt answers.
    Faults().Add("clan", "i", WebFault::Drop(), backend::WebFaults::kAlways);
    SetSummary(cid);
    step();
    ASSERT_TRUE(web.Drive([&] { return goneOn > 0; }));
    EXPECT_EQ(ClanMembership::Clan(), nullptr);
    // Leaves time for the retries to run out. Their answers must not send the loading chain on a
    // second time.
    web.Advance(30.0);
    EXPECT_EQ(goneOn, 1);
    // The earlier two calls, then the first attempt and every retry.
    EXPECT_EQ(web.Calls("clan", "i").size(), 2u + 1u + Ajax::ERROR_ATTEMPT);

    // The game-logic server is told of none of this.
    EXPECT_TRUE(web.Calls("clan", "gmreqsc").empty());
}

TEST_F(ClansAjaxManagerTest, TwoInfoCallsInFlightBothReachTheLaterCallback) {
    const int32_t cid = Clans().Create(me, "Wolves", "WLF");
    int first = 0;
    int second = 0;
    ClansAjaxManager::Instance()->GetClanInfo(cid, [&](auto) { ++first; });
    ClansAjaxManager::Instance()->GetClanInfo(cid, [&](auto) { ++second; });
    // The later callback takes over both answers: it runs twice and the first one never does. A
    // caller that needs its own answer has to wait for it before asking for another clan, as the
    // fixture's Load does.
    EXPECT_TRUE(web.Drive([&] { return second == 2; }));
    EXPECT_EQ(first, 0);
}

// [SECTION] entering

TEST_F(ClansAjaxManagerTest, JoiningAnOpenClanAnswersFirstThenLoadsAndRelays) {
    // Access 2 is open, 1 takes requests to join and 0 is closed, as the states and relays in
    // these tests show.
    const int32_t cid = OthersClan(2);
    const auto target = Load(cid);
    std::vector<S> states;
    // The OK returned here means that the local rules passed and the request went out. Whether the
    // web API agreed is told to the callback later.
    ASSERT_EQ(
        ClansAjaxManager::Instance()->TryEnterClan(target.get(), [&](S s) { states.push_back(s); }),
        S::OK);
    // Driving stops as soon as the callback has run, which makes the gap before the clan has
    // loaded visible. A caller must not expect ClanMembership to hold the clan inside this
    // callback.
    ASSERT_TRUE(web.Drive([&] { return !states.empty(); }));
    EXPECT_EQ(states, std::vector<S>{S::OK});
    EXPECT_EQ(ClanMembership::Clan(), nullptr);  // the clan has not loaded yet
    EXPECT_TRUE(relays.empty());

    ASSERT_TRUE(web.Drive([&] { return !relays.empty(); }));
    ASSERT_TRUE(ClanMembership::Clan());
    EXPECT_EQ(ClanMembership::Clan()->ClanID, cid);
    EXPECT_EQ(relays[0].code, OperationCode::Join);
    EXPECT_EQ(relays[0].clanId, cid);
    // The relay carries signed text. The backend that issued it must accept it and find this
    // player's id inside.
    const auto action = Clans().Verify(relays[0].req);
    ASSERT_TRUE(action);
    EXPECT_EQ(action->op, 255);
    EXPECT_EQ(action->userId, me);
    EXPECT_EQ(Clans().ClanOf(me), cid);
    // Setting the clan told the game-logic server, through its signed text.
    EXPECT_TRUE(web.Drive([&] { return !gameLogic.empty(); }));
    EXPECT_EQ(web.Calls("clan", "gmreqsc")[0].target.find("&cid=" + std::to_string(cid)) !=
                  std::string::npos,
              true);
}

TEST_F(ClansAjaxManagerTest, EnteringChoosesByFounderAndAccess) {
    // Returns the immediate verdict only. The callback is empty because the closed clan is refused
    // before a request is made.
    auto state = [&](int32_t cid) {
        const auto clan = Load(cid);
        return ClansAjaxManager::Instance()->TryEnterClan(clan.get(), [](S) {});
    };
    EXPECT_EQ(state(OthersClan(0)), S::ClanIsClosed);
    EXPECT_TRUE(web.Calls("clan", "joinm").empty());
    EXPECT_TRUE(web.Calls("clan", "addinvite").empty());

    const int32_t invite = Clans().Create(8, "Invite", "INV", 1);
    std::vector<S> states;
    const auto clan = Load(invite);
    ASSERT_EQ(
        ClansAjaxManager::Instance()->TryEnterClan(clan.get(), [&](S s) { states.push_back(s); }),
        S::OK);
    ASSERT_TRUE(web.Drive([&] { return !states.empty(); }));
    EXPECT_EQ(states[0], S::OK);
    // A clan with access 1 gets one addinvite call and an AddInvite relay in place of a Join.
    ASSERT_EQ(relays.size(), 1u);
    EXPECT_EQ(relays[0].code, OperationCode::AddInvite);
    EXPECT_EQ(web.Calls("clan", "addinvite").size(), 1u);

    EXPECT_EQ(ClansAjaxManager::Instance()->TryEnterClan(nullptr, [](S) {}), S::UnknownError);
    // The clan is the one that took the request at level 10, so the lowered level is what turns
    // the player away.
    LocalUser::SetLevel(2);
    EXPECT_EQ(ClansAjaxManager::Instance()->TryEnterClan(clan.get(), [](S) {}),
              S::NotEnoughUserLevel);
}

TEST_F(ClansAjaxManagerTest, TheFounderJoinsAsFounder) {
    // A clan the player founded and left: joinf, though it is closed.
    const int32_t cid = Clans().Create(me, "Mine", "MIN", 0);
    auto founded = Load(cid);
    ASSERT_TRUE(founded);
    // Leave through the web API, then come back.
    bool left = false;
    // The flag takes the callback's value, so the wait below ends on a successful leave and not on
    // a mere answer.
    ClansAjaxManager::Instance()->LeaveClan(*founded, [&](bool ok) { left = ok; });
    ASSERT_TRUE(web.Drive([&] { return left; }));
    EXPECT_EQ(relays.back().code, OperationCode::Leave);
    // The first copy was loaded before the player left, so the clan is fetched again to decide on
    // its present state.
    founded = Load(cid);
    std::vector<S> states;
    ASSERT_EQ(ClansAjaxManager::Instance()->TryEnterClan(founded.get(),
                                                         [&](S s) { states.push_back(s); }),
              S::OK);
    // Waits for both conditions, since the callback answers before the clan has been loaded and
    // set.
    ASSERT_TRUE(web.Drive([&] { return !states.empty() && ClanMembership::Clan(); }));
    // The founder's route is joinf, which takes the player back although access 0 closes the clan
    // to others.
    EXPECT_EQ(web.Calls("clan", "joinf").size(), 1u);
    EXPECT_TRUE(web.Calls("clan", "joinm").empty());
    EXPECT_EQ(Clans().ClanOf(me), cid);
}

TEST_F(ClansAjaxManagerTest, RefusedStatesComeFromTheAnswersCode) {
    const std::pair<int32_t, S> table[] = {
        {358, S::ClanIsFull},
        {360, S::UnknownError},
        {357, S::UserIsInClanNow},
    };
    const auto clan = Load(OthersClan(1));
    for (const auto& [code, expected] : table) {
        // Without kAlways a fault is used up by one request, so each row meets its own code and
        // not one left over from the row before.
        Faults().Add("clan", "addinvite", WebFault::ErrorCode(code));
        std::vector<S> states;
        // Still OK, as the local rules have nothing against this clan. The refusal arrives through
        // the callback alone, and no relay may follow it.
        ASSERT_EQ(ClansAjaxManager::Instance()->SendEnterRequest(clan.get(),
                                                                 [&](S s) { states.push_back(s); }),
                  S::OK);
        ASSERT_TRUE(web.Drive([&] { return !states.empty(); }));
        EXPECT_EQ(states, std::vector<S>{expected}) << code;
    }
    EXPECT_TRUE(relays.empty());
    EXPECT_FALSE(Shows("Clan error!"));  // the state family leaves the message to the caller
}

// [SECTION] local refusals

TEST_F(ClansAjaxManagerTest, LocalRulesRefuseWithoutAWebCall) {
    // Shared by the callbacks that must stay silent. ApproveRequest differs: it reports its
    // refusal through the callback, so its states are gathered separately.
    int calls = 0;
    // Two characters are too few to search for. Three are enough, as "wol" shows in the search
    // test.
    EXPECT_FALSE(ClansAjaxManager::Instance()->SearchClan("ab", [&](auto) { ++calls; }));

    const int32_t cid = Clans().Create(me, "Wolves", "WLF");
    auto clan = Load(cid);
    ClanMembership::SetClan(clan, false);
    clan->MaxMembersCount = clan->MembersCount;  // full
    ClansLogic::ClanRequest request(77, 77, "Asker", 0, 1, 0);
    std::vector<S> approvals;
    ClansAjaxManager::Instance()->ApproveRequest(*clan, request,
                                                 [&](S s) { approvals.push_back(s); });
    // No driving comes before this check: the refusal is delivered while ApproveRequest is still
    // running.
    EXPECT_EQ(approvals, std::vector<S>{S::ClanIsFull});

    // Passes the clan's present values back, so there is no change to send.
    EXPECT_FALSE(ClansAjaxManager::Instance()->ChangeClanAccessLevel(
        *clan, clan->ClanAccessType, clan->MinUserLevelToEnterClan, clan->MinUserTropiesToEnterClan,
        [&](bool) { ++calls; }));
    ASSERT_TRUE(test::LoadShopCatalogue());
    const auto blueprint = ShopManager::Instance()->GetBlueprintByID(1);
    blueprint->SetCurrentCount(0);
    EXPECT_FALSE(
        ClansAjaxManager::Instance()->AskBlueprints(*clan, *blueprint, [&](int32_t) { ++calls; }));
    // Four blueprints in hand rule out an empty stock as the reason. The request below has 5 of 5
    // already, whereas the donation test further down uses 0 of 5 and is accepted.
    blueprint->SetCurrentCount(4);
    ClansLogic::ClanBlueprintRequest done(1, 9, 1, 0, 5, 5, 0);
    EXPECT_FALSE(
        ClansAjaxManager::Instance()->DonateBlueprints(*clan, done, 1, [&](bool) { ++calls; }));
    EXPECT_EQ(ClansAjaxManager::Instance()->ChangeDescription(*clan, "short", [](S) {}),
              S::InvalidDescLength);
    // The missing callback is never needed, because a name of two characters is refused through
    // the return value.
    EXPECT_EQ(ClansAjaxManager::Instance()->CreateClan("Ab", "TAG", "a description", nullptr),
              S::InvalidNameLength);
    // Gives a request sent by mistake time to reach the call log before the seven actions are
    // looked up there.
    web.Advance(0.5);
    EXPECT_EQ(calls, 0);
    for (const char* act : {"src", "accept", "caccess", "rbp", "dbp", "cdesc", "create"})
        EXPECT_TRUE(web.Calls("clan", act).empty()) << act;
}

// [SECTION] clans

TEST_F(ClansAjaxManagerTest, SearchPostsTheQueryOnceAndListsClans) {
    Clans().Create(8, "Wolves of Ash", "WOA");
    Clans().Create(9, "Bears", "BRS");
    std::vector<std::optional<std::vector<ClansAjaxManager::ClanPtr>>> found;
    // Were the ampersand not escaped, the backend would read the value as "wol" and find the first
    // clan. The empty list shows that the whole text arrived as one value.
    ASSERT_TRUE(ClansAjaxManager::Instance()->SearchClan(
        "wol&v=1", [&](auto c) { found.push_back(std::move(c)); }));
    ASSERT_TRUE(web.Drive([&] { return !found.empty(); }));
    ASSERT_TRUE(found[0]);
    EXPECT_TRUE(found[0]->empty());  // the text is one value, not parameters
    ASSERT_TRUE(ClansAjaxManager::Instance()->SearchClan(
        "wol", [&](auto c) { found.push_back(std::move(c)); }));
    ASSERT_TRUE(web.Drive([&] { return found.size() == 2; }));
    // Lower-case "wol" finds "Wolves of Ash", so the search ignores case.
    ASSERT_EQ(found[1]->size(), 1u);
    EXPECT_EQ((*found[1])[0]->Name, "Wolves of Ash");
    const auto calls = web.Calls("clan", "src");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].method, "POST");
    EXPECT_EQ(calls[1].formFields, std::vector<std::string>{"val"});

    std::optional<std::vector<std::shared_ptr<Clan>>> list;
    bool listed = false;
    ClansAjaxManager::Instance()->GetClansList([&](auto l) {
        list = std::move(l);
        listed = true;
    });
    ASSERT_TRUE(web.Drive([&] { return listed; }));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->size(), 2u);
}

TEST_F(ClansAjaxManagerTest, CreatingAClanSetsItAndJoinsItsRoom) {
    std::vector<std::pair<ClansAjaxManager::ClanPtr, S>> created;
    ASSERT_EQ(ClansAjaxManager::Instance()->CreateClan(
                  "Wolves", "WLF", "a clan of wolves",
                  [&](auto clan, S s) { created.emplace_back(std::move(clan), s); }),
              S::OK);
    ASSERT_TRUE(web.Drive([&] { return !created.empty(); }));
    ASSERT_EQ(created.size(), 1u);
    ASSERT_TRUE(created[0].first);
    EXPECT_EQ(created[0].second, S::OK);
    // The callback receives the same object that ClanMembership holds, not a second copy of the
    // clan.
    EXPECT_EQ(ClanMembership::Clan(), created[0].first);
    EXPECT_TRUE(ClanMembership::HaveUserCreatedClan());
    ASSERT_FALSE(relays.empty());
    EXPECT_EQ(relays.back().code, OperationCode::Join);
    EXPECT_EQ(relays.back().clanId, created[0].first->ClanID);

    // A second clan: refused by the web API, no clan handed over.
    ClanMembership::RemoveClan(false);
    created.clear();
    ClansAjaxManager::Instance()->CreateClan(
        "Bears", "BRS", "a clan of bears", [&](auto clan, S s) { created.emplace_back(clan, s); });
    ASSERT_TRUE(web.Drive([&] { return !created.empty(); }));
    EXPECT_EQ(created[0].first, nullptr);
    EXPECT_EQ(created[0].second, S::UserIsInClanNow);
}

// [SECTION] failures

TEST_F(ClansAjaxManagerTest, ABoolActionReportsEachFailureAndTheLaterSuccess) {
    const int32_t cid = Clans().Create(me, "Wolves", "WLF");
    const auto clan = Load(cid);
    Faults().Add("clan", "leave", WebFault::Drop());
    std::vector<bool> results;
    ClansAjaxManager::Instance()->LeaveClan(*clan, [&](bool ok) { results.push_back(ok); });
    // Waits for two results because the callback runs once for the dropped attempt and again for
    // the retry that succeeds. A false from such an action is therefore not final.
    ASSERT_TRUE(web.Drive([&] { return results.size() == 2; }));
    EXPECT_EQ(results, (std::vector<bool>{false, true}));
    // The transport's text is no answer: reported, no popup.
    runtime.RunFrames(3);
    const auto reports = test::HandedOverReports(log);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("[ClansAjaxManager.ShowErrorPopup(string)] Exception."),
              std::string::npos);
    EXPECT_FALSE(Shows("Clan error!"));
}

TEST_F(ClansAjaxManagerTest, ADonationOfAWrongCountStaysSilent) {
    const int32_t cid = Clans().Create(8, "Wolves", "WLF");
    // The player has to be a member of the clan, yet not the one asking: the request below belongs
    // to player 8.
    Clans().AddMember(cid, me);
    const auto clan = Load(cid);
    ASSERT_TRUE(test::LoadShopCatalogue());
    ShopManager::Instance()->GetBlueprintByID(1)->SetCurrentCount(4);
    ClansLogic::ClanBlueprintRequest request(1, 8, 1, 0, 0, 5, 0);
    // The silent code must come first. A popup opened by 362 could still be on screen in the next
    // round and would spoil the check that 363 shows none.
    for (const auto& [code, popup] : {std::pair{363, false}, std::pair{362, true}}) {
        Faults().Add("clan", "dbp", WebFault::ErrorCode(code));
        std::vector<bool> results;
        // The donation passes the local rules and returns true. The error code in the answer then
        // turns into the false given to the callback.
        ASSERT_TRUE(ClansAjaxManager::Instance()->DonateBlueprints(
            *clan, request, 1, [&](bool ok) { results.push_back(ok); }));
        ASSERT_TRUE(web.Drive([&] { return !results.empty(); }));
        EXPECT_EQ(results, std::vector<bool>{false});
        // Lets a popup be built and shown before the labels are searched.
        runtime.RunFrames(2);
        EXPECT_EQ(Shows("CLAN_BLUEPRINT_REQUEST_TIMEOUT"), popup) << code;
        EXPECT_EQ(Shows("Clan error!"), popup) << code;
    }
}

TEST_F(ClansAjaxManagerTest, TheGameLogicServerLearnsOfNoClan) {
    std::vector<bool> results;
    // Having no clan is a message of its own: null is sent as clan id 0, and the backend still
    // signs a text for it that is passed on to the game-logic server.
    ClansAjaxManager::Instance()->SendSetClanToGM(nullptr, [&](bool ok) { results.push_back(ok); });
    ASSERT_TRUE(web.Drive([&] { return !results.empty(); }));
    EXPECT_EQ(results, std::vector<bool>{true});
    const auto calls = web.Calls("clan", "gmreqsc");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NE(calls[0].target.find("&cid=0"), std::string::npos);
    ASSERT_EQ(gameLogic.size(), 1u);
    EXPECT_TRUE(Clans().Verify(gameLogic[0]));
    // Signed texts never reach the log.
    for (const auto& line : log.Lines())
        EXPECT_EQ(line.text.find(gameLogic[0]), std::string::npos) << line.text;
}

}  // namespace
