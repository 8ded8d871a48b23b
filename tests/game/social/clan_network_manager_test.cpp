#include "game/social/clan_network_manager.h"
#include "game/profile/local_user.h"

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/utf8.h"
#include "engine/localization/localization.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_test_driver.h"
#include "game/foundation/configuration.h"
#include "game/net/auth.h"
#include "tests/game/social/clan_session_fixture.h"
#include "tests/support/event_recorder.h"
#include "tests/support/problem_reports.h"

namespace {

using test::RemoteClanPlayer;
namespace rt = engine::realtime;

class ClanNetworkManagerTest : public test::ClanSessionTest {
protected:
    // A clan founded by the remote player, with this player as a member.
    int32_t SharedClan(RemoteClanPlayer& founder) {
        const int32_t cid = Clans().Create(founder.id, "Wolves", "WLF", 1);
        Clans().AddMember(cid, kMe);
        return cid;
    }
    RemoteClanPlayer Remote(uint32_t id) { return RemoteClanPlayer(local, server.network, id); }
    std::string Cid(int32_t cid) const { return "&cid=" + std::to_string(cid); }
};

TEST_F(ClanNetworkManagerTest, TwoMembersSeeEachOthersChatOnceAsWritten) {
    RemoteClanPlayer other = Remote(6001);
    remotes.push_back(&other);
    const int32_t cid = SharedClan(other);
    LoadClan(cid);
    ConnectInClan(cid);
    EnterRoom(other, cid);

    test::EventRecorder received(Session()->OnMessageReceivedEvent);
    // Clan chat is not filtered, and markup stays text.
    const std::string line = "gg [ff0000]fuck[-] you";
    other.Chat(line);
    ASSERT_TRUE(DriveAll([&] { return !received.empty(); }));
    Advance(0.5);  // nothing more arrives
    ASSERT_EQ(received.count(), 1u);
    const auto& message = *received.Last<0>();
    EXPECT_EQ(message.MessageText, line);
    EXPECT_EQ(message.SenderID, static_cast<int32_t>(other.id));
    EXPECT_EQ(message.SenderName, "Player6001");
    EXPECT_EQ(ClanMembership::Clan()->ChatMessages().size(), 1u);
    EXPECT_EQ(Session()->NotificationManager().NewClanChatEventsCount(), 1);

    // The player's own line shows only when the server sends it back.
    ASSERT_TRUE(Session()->SendChatMessage("hello\twolves"));
    EXPECT_EQ(ClanMembership::Clan()->ChatMessages().size(), 1u);
    // The other member gets both lines once, its own included.
    ASSERT_TRUE(DriveAll([&] { return other.Events(200).size() == 2 && received.count() == 2; }));
    Advance(0.5);
    ASSERT_EQ(other.Events(200).size(), 2u);
    EXPECT_EQ(*other.Events(200)[1].parameters.GetIf<std::string>(uint8_t{100}), "hello\twolves");
    EXPECT_EQ(received.Last<0>()->SenderID, static_cast<int32_t>(kMe));

    // The other member told where it is: online, in the menu.
    EXPECT_EQ(ClanMembership::Clan()->GetMember(static_cast<int32_t>(other.id))->Status(),
              UserStatus::Online);
}

TEST_F(ClanNetworkManagerTest, ChatLinesAreCheckedBeforeTheyGo) {
    RemoteClanPlayer other = Remote(6001);
    remotes.push_back(&other);
    const int32_t cid = SharedClan(other);
    LoadClan(cid);
    ConnectInClan(cid);
    EnterRoom(other, cid);
    EXPECT_FALSE(Session()->SendChatMessage("   "));
    EXPECT_FALSE(Session()->SendChatMessage(""));
    EXPECT_TRUE(Session()->SendChatMessage("\t"));
    std::string longLine;
    for (int i = 0; i < 501; ++i)
        longLine += i % 2 ? "a" : "ж";
    EXPECT_TRUE(Session()->SendChatMessage(longLine));
    ASSERT_TRUE(DriveAll([&] { return other.Events(200).size() == 2; }));
    EXPECT_EQ(*other.Events(200)[0].parameters.GetIf<std::string>(uint8_t{100}), "\t");
    const auto sent = *other.Events(200)[1].parameters.GetIf<std::string>(uint8_t{100});
    EXPECT_EQ(engine::utf8::Utf16Length(sent), 500u);
    EXPECT_EQ(sent, longLine.substr(0, longLine.size() - 2));  // the last "ж" is cut
}

TEST_F(ClanNetworkManagerTest, AKickedMemberLosesTheClan) {
    RemoteClanPlayer owner = Remote(6001);
    remotes.push_back(&owner);
    // A clan name is another player's text: its markup shows as written.
    const int32_t cid = Clans().Create(owner.id, "[ff0000]Wolves[-]", "WLF", 1);
    Clans().AddMember(cid, kMe);
    LoadClan(cid);
    ConnectInClan(cid);
    EnterRoom(owner, cid);
    engine::Localization::SetText("English", "Popups/txtYouHaveBeenRemovedFromClanPopupText",
                                  "Removed from {[CLAN_NAME]}.");
    test::EventRecorder removed(Session()->OnClanMemberRemovedEvent);
    test::EventRecorder gone(ClanMembership::OnClanHasBeenRemovedEvent());

    owner.Relay(251, cid, owner.Clan("remove", "&uid=" + std::to_string(kMe) + Cid(cid)));
    ASSERT_TRUE(DriveAll([&] { return !removed.empty(); }));
    EXPECT_EQ(removed.Last<0>(), static_cast<int32_t>(kMe));
    EXPECT_EQ(removed.Last<1>()->RemoverName, "Player6001");
    EXPECT_EQ(ClanMembership::Clan(), nullptr);
    EXPECT_EQ(gone.count(), 1u);
    EXPECT_EQ(Session()->NotificationManager().NewClanChatEventsCount(), 0);
    // The popup names the clan; the game-logic server hears the player has none.
    const engine::ui::UITestDriver driver(&runtime);
    const auto* popupText = driver.Find("PopupManager/Normal/GameErrorPopup/Description");
    ASSERT_NE(popupText, nullptr);
    const auto* label = popupText->GetComponent<engine::ui::UILabel>();
    EXPECT_EQ(engine::ui::UITestDriver::ShownText(*label), "Removed from [ff0000]Wolves[-].");
    ASSERT_TRUE(DriveAll([&] { return !web.Calls("clan", "gmreqsc").empty(); }));
    EXPECT_NE(web.Calls("clan", "gmreqsc")[0].target.find("&cid=0"), std::string::npos);
    // Out of the room: the clan's chat no longer reaches the player.
    EXPECT_FALSE(local.Clan().Room(cid).contains(kMe));
}

// A join text is fetched while a member; used after a removal it is refused:
// the clan server checks membership at every join.
TEST_F(ClanNetworkManagerTest, AJoinTextFetchedBeforeARemovalEntersNoRoom) {
    RemoteClanPlayer owner = Remote(6001);
    RemoteClanPlayer removed = Remote(6002);
    remotes.push_back(&owner);
    remotes.push_back(&removed);
    const int32_t cid = Clans().Create(owner.id, "Wolves", "WLF", 1);
    Clans().AddMember(cid, removed.id);
    EnterRoom(owner, cid);
    removed.ConnectToClanServer();
    ASSERT_TRUE(DriveAll([&] { return removed.Connected(); }));
    const backend::Json stale = removed.Clan("reqjoin", Cid(cid));
    ASSERT_TRUE(stale["result"].get<bool>());
    ASSERT_TRUE(owner.Clan("remove", "&uid=" + std::to_string(removed.id) + Cid(cid))["result"]
                    .get<bool>());

    const size_t refusedBefore = local.Clan().Refused();
    removed.Relay(255, cid, stale);
    ASSERT_TRUE(DriveAll([&] { return local.Clan().Refused() > refusedBefore; }));
    EXPECT_FALSE(local.Clan().Room(cid).contains(removed.id));
}

TEST_F(ClanNetworkManagerTest, EventsOfTheClanChangeTheModel) {
    RemoteClanPlayer owner = Remote(6001);
    RemoteClanPlayer asker = Remote(6002);
    remotes = {&owner, &asker};
    const int32_t cid = SharedClan(owner);
    LoadClan(cid);
    ConnectInClan(cid);
    EnterRoom(owner, cid);

    // An entrance request, accepted by the owner: a new member in the feed.
    asker.ConnectToClanServer();
    ASSERT_TRUE(DriveAll([&] { return asker.Connected(); }));
    test::EventRecorder added(Session()->OnInviteAddedEvent);
    asker.Relay(254, cid, asker.Clan("addinvite", Cid(cid)));
    ASSERT_TRUE(DriveAll([&] { return !added.empty(); }));
    EXPECT_EQ(added.Last<0>()->InvitedUserID, static_cast<int32_t>(asker.id));
    EXPECT_EQ(added.Last<0>()->UserLevel, -1);
    EXPECT_EQ(ClanMembership::Clan()->GetRequests().size(), 1u);

    test::EventRecorder accepted(Session()->OnInviteAcceptedEvent);
    owner.Relay(253, cid, owner.Clan("accept", Cid(cid) + "&uid=" + std::to_string(asker.id)));
    ASSERT_TRUE(DriveAll([&] { return !accepted.empty() && !asker.answers.empty(); }));
    ASSERT_TRUE(accepted.Last<1>());
    EXPECT_EQ(accepted.Last<1>()->UserID, static_cast<int32_t>(asker.id));
    EXPECT_TRUE(ClanMembership::Clan()->GetRequests().empty());
    EXPECT_EQ(ClanMembership::Clan()->InvitationAcceptedEvents().size(), 1u);
    EXPECT_EQ(ClanMembership::Clan()->MembersCount, 3);
    // The accepted player hears it as the answer 253 with the clan's id.
    EXPECT_EQ(asker.answers[0].code, 253);
    EXPECT_EQ(*asker.answers[0].parameters.GetIf<int32_t>(uint8_t{1}), cid);

    // Rename and rules, as the owner decides them.
    owner.Relay(244, cid, owner.Clan("caccess", Cid(cid) + "&type=2&lvl=5&trop=100"));
    test::EventRecorder rules(Session()->OnClanAccessRulesChangedEvent);
    ASSERT_TRUE(DriveAll([&] { return !rules.empty(); }));
    EXPECT_EQ(ClanMembership::Clan()->ClanAccessType, ClansLogic::ClanAccessType::Open);
    EXPECT_EQ(ClanMembership::Clan()->MinUserLevelToEnterClan, 5);
    EXPECT_EQ(ClanMembership::Clan()->MinUserTropiesToEnterClan, 100);

    // A blueprint request of the owner, and its wait is not the player's.
    owner.Relay(246, cid, owner.Clan("rbp", Cid(cid) + "&bid=1"));
    test::EventRecorder asked(Session()->OnBlueprintRequestedEvent);
    ASSERT_TRUE(DriveAll([&] { return !asked.empty(); }));
    EXPECT_EQ(asked.Last<0>()->UserID, static_cast<int32_t>(owner.id));
    const auto wait = ClanMembership::Clan()->GetDuration();
    EXPECT_TRUE(!wait || wait->IsFinished());

    // The owner goes offline.
    test::EventRecorder states(Session()->OnMemberStateChangedEvent);
    owner.Disconnect();
    ASSERT_TRUE(DriveAll([&] { return !states.empty(); }));
    EXPECT_EQ(states.Last<0>()->Status(), UserStatus::Offline);
}

TEST_F(ClanNetworkManagerTest, AnAcceptedRequestOfThePlayerBringsItsClan) {
    RemoteClanPlayer owner = Remote(6001);
    remotes.push_back(&owner);
    const int32_t cid = Clans().Create(owner.id, "Wolves", "WLF", 1);
    ConnectionManager::Instance()->Restart();
    ASSERT_TRUE(DriveAll([&] { return Session()->Connected(); }));
    EnterRoom(owner, cid);

    std::shared_ptr<ClanExtended> target;
    ClansAjaxManager::Instance()->GetClanInfo(cid, [&](auto c) { target = c; });
    ASSERT_TRUE(DriveAll([&] { return target != nullptr; }));
    std::vector<ClansLogic::ClanRequestState> states;
    ASSERT_EQ(ClansAjaxManager::Instance()->SendEnterRequest(target.get(),
                                                             [&](auto s) { states.push_back(s); }),
              ClansLogic::ClanRequestState::OK);
    ASSERT_TRUE(DriveAll([&] { return !states.empty(); }));
    EXPECT_EQ(ClanMembership::Clan(), nullptr);  // only a request so far

    owner.Relay(253, cid, owner.Clan("accept", Cid(cid) + "&uid=" + std::to_string(kMe)));
    ASSERT_TRUE(
        DriveAll([&] { return ClanMembership::Clan() && local.Clan().Room(cid).contains(kMe); }));
    EXPECT_EQ(ClanMembership::Clan()->ClanID, cid);
    EXPECT_NE(ClanMembership::Clan()->GetMember(static_cast<int32_t>(kMe)), nullptr);
    // The owner learnt of the request and of the new member.
    EXPECT_FALSE(owner.Events(254).empty());
    EXPECT_FALSE(owner.Events(253).empty());
}

TEST_F(ClanNetworkManagerTest, AnAcceptanceCountsOnlyForAnOpenRequestWhileInNoClan) {
    const int32_t cid = Clans().Create(6001, "Wolves", "WLF", 1);
    const int32_t own = Clans().Create(6002, "Bears", "BRS", 1);
    ConnectionManager::Instance()->Restart();
    ASSERT_TRUE(DriveAll([&] { return Session()->Connected(); }));
    // The answer as the clan server would send it, then time for any fetch.
    auto accept = [&](int32_t clanId, int16_t returnCode) {
        Session()->Listener()->OnOperationResponse(
            rt::OperationResponse{253, returnCode, {}, rt::Table{{uint8_t{1}, clanId}}});
        Advance(1.0);
    };
    auto fetches = [&] { return web.Calls("clan", "i").size(); };

    accept(cid, 0);  // the player asked no clan to enter
    EXPECT_EQ(fetches(), 0u);
    EXPECT_TRUE(
        log.Contains("[ClanNetworkManager.OnLocalUserJoinRequestAccepted] ignored for clan"));

    std::shared_ptr<ClanExtended> target;
    ClansAjaxManager::Instance()->GetClanInfo(cid, [&](auto c) { target = c; });
    ASSERT_TRUE(DriveAll([&] { return target != nullptr; }));
    bool sent = false;
    ASSERT_EQ(
        ClansAjaxManager::Instance()->SendEnterRequest(target.get(), [&](auto) { sent = true; }),
        ClansLogic::ClanRequestState::OK);
    ASSERT_TRUE(DriveAll([&] { return sent; }));
    const size_t before = fetches();
    accept(cid, -1);     // the server refused the operation
    accept(cid + 9, 0);  // a clan the player did not ask
    EXPECT_EQ(fetches(), before);

    // Already in a clan: an acceptance changes nothing.
    Clans().AddMember(own, kMe);
    LoadClan(own);
    const size_t inClan = fetches();
    accept(cid, 0);
    EXPECT_EQ(fetches(), inClan);
    EXPECT_EQ(ClanMembership::Clan()->ClanID, own);
}

TEST_F(ClanNetworkManagerTest, ReconnectsAfterADropAndAfterATimeOut) {
    RemoteClanPlayer other = Remote(6001);
    remotes.push_back(&other);
    const int32_t cid = SharedClan(other);
    LoadClan(cid);
    ConnectInClan(cid);
    ASSERT_EQ(web.Calls("clan", "reqjoin").size(), 1u);

    // The server ends the link: the same server again, 3 s later.
    auto* host = local.RealtimeHost(backend::ServerRole::Clan, rt::TransportKind::Udp);
    for (rt::PeerId peer : host->ConnectedPeers())
        host->DisconnectPeer(peer, rt::DisconnectReason::ByServer, "restart");
    ASSERT_TRUE(DriveAll([&] { return !Session()->Connected(); }));
    Advance(2.5);
    EXPECT_FALSE(Session()->Connected());
    ASSERT_TRUE(DriveAll([&] {
        return Session()->Connected() && web.Calls("clan", "reqjoin").size() == 2 &&
               local.Clan().Room(cid).contains(kMe);
    }));

    // Nothing heard for the time-out: a drop all the same.
    Session()->Listener()->Peer->SetDisconnectTimeout(300);
    server.network->SetCut(true);
    ASSERT_TRUE(DriveAll([&] { return !Session()->Connected(); }));
    server.network->SetCut(false);
    ASSERT_TRUE(DriveAll(
        [&] { return Session()->Connected() && web.Calls("clan", "reqjoin").size() == 3; }));
    EXPECT_EQ(Session()->CurrentServerInfo()->Type,
              Torva::Network::Config::ServerConf::ServerNetworkType::Clan);
    // Three connects and joins, and the session key never reached the log.
    ASSERT_FALSE(Auth::Key().empty());
    for (const auto& l : log.Lines())
        EXPECT_EQ(l.text.find(Auth::Key()), std::string::npos) << l.text;
}

// Clan servers that take no connects: every attempt fails and counts as a drop.
class ClanServerChoiceTest : public ClanNetworkManagerTest {
protected:
    void ListServers(int count) {
        std::vector<GameLogic::JSON::JSON_SrvItem> items;
        for (int i = 0; i < count; ++i)
            items.push_back(
                {.i = 100 + i, .t = 3, .h = "10.9.9." + std::to_string(i), .udp = 5055});
        Torva::Network::Config::ServerConfigManager::Instance()->Update(items, "EU");
    }
    std::string Host() const {
        const auto& s = ClanNetworkManager::Instance()->CurrentServerInfo();
        return s ? s->Host() : "";
    }
    // The wait before the next attempt, which fails at once.
    void NextAttempt() { Advance(3.2); }
};

TEST_F(ClanServerChoiceTest, TheUserIdPicksTheServerAndDropsRotateIt) {
    LocalUser::SetUserID(10);
    ListServers(3);
    ConnectionManager::Instance()->Restart();
    EXPECT_EQ(Host(), "10.9.9.1");  // 10 modulo 3
    std::vector<std::string> hosts;
    for (int i = 0; i < 4; ++i) {
        NextAttempt();
        hosts.push_back(Host());
    }
    // The first drop retries the same server, each further one moves on.
    EXPECT_EQ(hosts, (std::vector<std::string>{"10.9.9.1", "10.9.9.2", "10.9.9.0", "10.9.9.1"}));
}

TEST_F(ClanServerChoiceTest, WithOneServerTheFourthDropInARowShowsTheError) {
    ListServers(1);
    ConnectionManager::Instance()->Restart();  // the first attempt fails at once: drop 1
    auto shown = [&] { return log.Contains("[ConnectionManager.AddError(error=1111)]"); };
    NextAttempt();  // 2
    NextAttempt();  // 3
    EXPECT_FALSE(shown());
    NextAttempt();  // 4: more than three drops for the one server
    EXPECT_TRUE(shown());
    runtime.RunFrames(3);
    const auto reports = test::HandedOverReports(log);
    EXPECT_NE(
        std::find(reports.begin(), reports.end(),
                  "[ClanNetworkManager] All clan servers not avail totalDisconnectCounter: 4"),
        reports.end());
    // The counters start again: three more drops bring no second error.
    log.Clear();
    for (int i = 0; i < 3; ++i)
        NextAttempt();
    EXPECT_FALSE(shown());
}

TEST_F(ClanNetworkManagerTest, APlayerBelowTheClanLevelNeverConnects) {
    LocalUser::SetLevel(2);
    ConnectionManager::Instance()->Restart();
    Advance(1.0);
    EXPECT_FALSE(Session()->Connected());
    EXPECT_EQ(local.Clan().Connections(), 0u);
    LocalUser::SetLevel(3);  // reaching the level later
    Advance(5.0);
    EXPECT_EQ(local.Clan().Connections(), 0u);
}

TEST_F(ClanNetworkManagerTest, APlayerInNoClanConnectsButJoinsNothing) {
    ConnectionManager::Instance()->Restart();
    ASSERT_TRUE(DriveAll([&] { return Session()->Connected(); }));
    Advance(1.0);
    EXPECT_TRUE(web.Calls("clan", "reqjoin").empty());
    EXPECT_EQ(local.Clan().Connections(), 1u);
}

}  // namespace
