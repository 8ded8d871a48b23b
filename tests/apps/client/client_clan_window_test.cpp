// The clan window in the running client, opened from the home screen's clan
// button and driven like a player against the local backend, with other
// players of the clan as real accounts on their own clan connections: an
// entrance request accepted and declined, chat both ways, blueprints asked
// for and donated with the store's counts, the options each rank offers, and
// the chat's order and scrolling.

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "backend/clan/clan_server.h"
#include "backend/store/store.h"
#include "backend/web_api/clans.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ui/spring_panel.h"
#include "engine/ui/touch_screen_keyboard.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_grid.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_panel.h"
#include "engine/ui/ui_scroll_view.h"
#include "engine/ui/ui_table.h"
#include "game/matchmaking/room_info.h"
#include "game/profile/inventory.h"
#include "game/profile/local_user.h"
#include "game/shop/shop_manager.h"
#include "game/social/clan_membership.h"
#include "game/social/clan_network_manager.h"
#include "game/social/clan_window/clan_ask_blueprints_popup.h"
#include "game/social/clan_window/clan_chat_tab.h"
#include "game/social/clan_window/clan_members_tabs.h"
#include "game/social/clan_window/clan_window.h"
#include "game/ui/game_error_popup.h"
#include "game/ui/popup_manager.h"
#include "game/ui/small_notification_view.h"
#include "game/ui/windows_manager.h"
#include "tests/apps/client/menu_window_steps.h"
#include "tests/support/remote_clan_player.h"

namespace {

using ClansLogic::MemberAccessLevel;
using GameUI::Clans::ClanWindow;
using GameUI::Clans::Tabs::BlueprintsExchangeItem;
using GameUI::Clans::Tabs::ChatMessage;
using test::RemoteClanPlayer;

// Remote players are separate connections that move only when serviced. Waits that depend on them
// go through DriveAll(); plain Drive() serves waits on the client alone.
class ClientClanWindowTest : public test::MenuWindowTest {
protected:
    // Builds the clan parameter appended to a clan command, for example "&cid=12" for clan 12.
    static std::string Cid(int32_t cid) { return "&cid=" + std::to_string(cid); }
    using MenuWindowTest::Active;
    // Null counts as not active. Declaring this overload would hide the base class's Active(),
    // which is why that one is brought in by the using line above.
    static bool Active(const engine::GameObject* go) { return go && go->activeInHierarchy(); }

    backend::Clans& Clans() { return server.local.Api().Clans(); }
    backend::Store& State() { return server.local.Api().State(); }
    uint32_t Me() const { return static_cast<uint32_t>(LocalUser::UserID()); }

    // Frames, with the other players' connections serviced too.
    bool DriveAll(const std::function<bool()>& done) {
        // Each check of the condition is preceded by one round of service for all remotes, so
        // messages to and from them keep flowing while the client's frames run.
        return Drive([&] {
            for (RemoteClanPlayer* r : remotes)
                r->Service();
            return done();
        });
    }

    // The menu of a player of level 5 (enough for clans) in the clan that
    // `seed` makes, its clan session in the clan's room.
    int32_t ToMenuInClan(const std::function<int32_t()>& seed) {
        // The first start is there to have an account: the level and the seed both need Me(). The
        // second start comes after the clan exists.
        EXPECT_TRUE(ToIdleMenu()) << Errors();
        backend::ProfileRecord profile = State().Profile(Me());
        profile.level = 5;
        State().SetProfile(Me(), profile);
        const int32_t cid = seed();
        NextStart();
        EXPECT_TRUE(ToIdleMenu()) << Errors();
        // All of these are needed before a test relays anything: the session is connected, the
        // client knows its clan, and the server has the player in the clan's room. A message
        // relayed to the room before the last one holds could miss the player.
        EXPECT_TRUE(DriveAll([&] {
            ClanNetworkManager* s = ClanNetworkManager::Instance();
            return s && s->Connected() && ClanMembership::Clan() &&
                   server.local.Clan().Room(cid).contains(Me());
        })) << Errors();
        return cid;
    }

    RemoteClanPlayer& Remote(uint32_t id) {
        // Each remote lives in its own allocation, so the returned reference stays valid when the
        // vector grows. The plain pointer in remotes is what DriveAll() walks. The player is not
        // connected yet; Connect() does that.
        owned.push_back(std::make_unique<RemoteClanPlayer>(server.local, server.network, id));
        remotes.push_back(owned.back().get());
        return *owned.back();
    }
    // Connected to the clan server, and in the clan's room when a member.
    void Connect(RemoteClanPlayer& remote, std::optional<int32_t> roomOf = std::nullopt) {
        // Connect() may be called twice for one player: first without a room, while it is only
        // asking to join, and again with the clan's room once it is a member. The second call
        // keeps the connection.
        if (!remote.Connected())
            remote.ConnectToClanServer();
        ASSERT_TRUE(DriveAll([&] { return remote.Connected(); }));
        if (!roomOf)
            return;
        // The result of the web command is handed to the relay, and the wait below confirms on the
        // server that the player is in the room.
        remote.Relay(255, *roomOf, remote.Clan("reqjoin", Cid(*roomOf)));
        ASSERT_TRUE(
            DriveAll([&] { return server.local.Clan().Room(*roomOf).contains(remote.id); }));
        // Room 0 and address 0 stand for a member who is not in a battle; the battle test later
        // sets both to other values.
        remote.ChangeState(0, 0);
    }

    // Null while no such window exists. Most helpers use the result without a check, so they may
    // be called only after OpenFromHome().
    ClanWindow* Window() const {
        engine::GameObject* go = Named("ClanWindow");
        return go ? go->GetComponent<ClanWindow>() : nullptr;
    }
    void OpenFromHome() {
        ASSERT_NE(player.Tap(Named("BtnClans")), nullptr);
        // The window can be missing or still empty in the first frames. Active(w) stands before
        // the access to w, and a filling time above zero means that the window has received its
        // content.
        ASSERT_TRUE(Drive([&] {
            ClanWindow* w = Window();
            return Active(w) && !GameUI::WindowsManager::Instance()->IsBlocked() &&
                   w->LastFillingTime() > 0;
        })) << Errors();
    }
    void TapTab(const char* name) {
        ASSERT_NE(
            player.Tap(Window()->transform()->Find(std::string("Tabs/") + name)->gameObject()),
            nullptr);
    }
    template <class P>
    P* ShownPopup() {
        // Several popups can be listed at once. The first one that has the wanted class and is
        // active is taken; null means that none is shown now.
        for (GameUI::PopupInfo* p : GameUI::PopupManager::Instance()->Popups())
            if (auto* shown = dynamic_cast<P*>(p); shown && Active(shown))
                return shown;
        return nullptr;
    }
    template <class P>
    P* WaitForPopup() {
        P* popup = nullptr;
        // Uses Drive(), so remotes are not serviced during the wait: the popup has to come from
        // the client's side. After a timeout the result is null.
        EXPECT_TRUE(Drive([&] { return (popup = ShownPopup<P>()) != nullptr; })) << Errors();
        return popup;
    }
    // Besides having no popup, the window manager must be unblocked, so that a tap made right
    // after this is accepted.
    bool NoPopups() {
        auto* popups = GameUI::PopupManager::Instance();
        return !popups->HasPopups() && !GameUI::WindowsManager::Instance()->IsBlocked();
    }

    GameUI::Clans::Tabs::ClanChatTab* Chat() { return Window()->_chatTab.Get(); }
    // The chat's shown entries in the table's order, as "kind:text".
    std::vector<std::string> ChatLines() {
        // The table's child list gives the order on screen, so comparing this vector checks order
        // and content together.
        std::vector<std::string> lines;
        for (engine::Transform* t : Chat()->_table->GetChildList()) {
            // A view without data adds no line, so an unused view does not count as an entry. A
            // member joining or leaving gives just "event", without a name.
            if (auto* m = t->gameObject()->GetComponent<ChatMessage>(); m && m->MsgData())
                lines.push_back("chat:" + m->MsgData()->MessageText);
            else if (auto* b = t->gameObject()->GetComponent<BlueprintsExchangeItem>();
                     b && b->Request())
                lines.push_back("bp:" + std::to_string(b->Request()->UserID));
            else if (t->gameObject()->GetComponent<GameUI::Clans::Tabs::AddOrRemoveMemberMsg>())
                lines.push_back("event");
        }
        return lines;
    }
    BlueprintsExchangeItem* RequestViewOf(uint32_t userId) {
        // The views are keyed by user id, so a player has at most one request view here. Null
        // means that the player has no request shown.
        const auto& views = Chat()->BlueprintViews();
        const auto it = views.find(static_cast<int32_t>(userId));
        return it != views.end() ? it->second.Get() : nullptr;
    }
    int32_t StoredBlueprints(uint32_t user, int32_t id) {
        // A player without a record for this blueprint owns none, so the missing record reads as 0
        // and the differences below still work.
        const auto item = State().FindOwnedItem(user, "bp", id);
        return item ? item->count : 0;
    }
    // Types a line on the chat's keyboard and sends it.
    void Write(const std::string& text) {
        ASSERT_NE(player.Tap(Chat()->_writeMsgBtn->gameObject()), nullptr);
        // The keyboard comes up some frames after the tap, and only then can text be typed into
        // it.
        ASSERT_TRUE(Drive([] { return engine::ui::TouchScreenKeyboard::visible(); }));
        auto keyboard = engine::ui::TouchScreenKeyboard::visibleKeyboard();
        keyboard->Type(text);
        keyboard->Submit();
    }

    // Owns the remote players until the fixture goes; the pointers in remotes refer to these
    // objects and must not outlive them.
    std::vector<std::unique_ptr<RemoteClanPlayer>> owned;
    std::vector<RemoteClanPlayer*> remotes;
};

TEST_F(ClientClanWindowTest, AJoinAcceptedChatBothWaysAndBlueprintsDonatedBothWays) {
    const int32_t cid =
        ToMenuInClan([&] { return Clans().Create(Me(), "Wolves", "WLF", /*by invite*/ 1); });
    RemoteClanPlayer& asker = Remote(7001);
    // No room is given: the asker is not a member yet and can only be connected to the clan
    // server.
    Connect(asker);

    // The request reaches the open window's requests tab (the owner's badge
    // counted it first).
    asker.Relay(254, cid, asker.Clan("addinvite", Cid(cid)));
    // The client hears of the request through its clan session while the window is still closed,
    // which is why the badge has a count to show on opening.
    ASSERT_TRUE(DriveAll([&] { return ClanMembership::Clan()->GetRequests().size() == 1; }));
    OpenFromHome();
    ClanWindow* w = Window();
    EXPECT_TRUE(Active(w->_chatTab.Get()->Content()));
    EXPECT_TRUE(w->_requestTabBtn->activeSelf());
    EXPECT_EQ(
        w->_requestsNotification->_countLabel->text(),
        std::to_string(
            ClanNetworkManager::Instance()->NotificationManager().NewClanEntranceRequestsCount()));
    TapTab("TabRequests");
    auto* requests = w->_requestsTab.Get();
    ASSERT_TRUE(Drive([&] { return Active(requests->Content()) && requests->Rows().size() == 1; }));
    // Showing the requests tab counts as having seen them, so the badge goes.
    EXPECT_FALSE(Active(w->_requestsNotification.Get()));

    // Accept: the web call, its relay 253, the event; the row moves to the
    // members tab and the asker hears it.
    auto* row = requests->Rows().begin()->second.Get();
    ASSERT_NE(player.Tap(row->transform()->Find("BtnOptions")->gameObject()), nullptr);
    auto* popup = WaitForPopup<GameUI::Clans::ClanEnterRequestPopup>();
    ASSERT_NE(popup, nullptr);
    ASSERT_NE(player.Tap(popup->transform()->Find("Buttons/BtnAccept")->gameObject()), nullptr);
    // Three things end at different moments: the row leaves the tab, the asker receives its
    // answer, and the popup closes. DriveAll() is needed for the second.
    ASSERT_TRUE(DriveAll([&] {
        return requests->Rows().empty() && !asker.answers.empty() && NoPopups();
    })) << Errors();
    EXPECT_EQ(asker.answers[0].code, 253);
    EXPECT_EQ(Clans().ClanOf(asker.id), cid);
    EXPECT_TRUE(Active(requests->_inactiveStateGO.Get()));
    TapTab("TabMembers");
    auto* members = w->_membersTab.Get();
    ASSERT_TRUE(Drive([&] { return Active(members->Content()); }));
    // The two rows are the owner and the player just accepted.
    EXPECT_EQ(members->Rows().size(), 2u);
    EXPECT_TRUE(members->Rows().contains(static_cast<int32_t>(asker.id)));

    // Chat both ways: the asker's line (markup drawn as written) and the
    // player's own, echoed by the clan server.
    Connect(asker, cid);
    TapTab("TabChat");
    ASSERT_TRUE(Drive([&] { return Active(Chat()->Content()); }));
    asker.Chat("hello [b]wolves[/b]");
    ASSERT_TRUE(DriveAll([&] { return ChatLines().size() >= 2; }));
    Write("evening");
    ASSERT_TRUE(DriveAll([&] {
        // Exactly one, because the player's own line comes back from the server and must not
        // appear a second time. The asker has to receive both lines, its own and the player's.
        const auto lines = ChatLines();
        return std::count(lines.begin(), lines.end(), "chat:evening") == 1 &&
               !asker.Events(200).empty() && asker.Events(200).size() >= 2;
    })) << Errors();
    const auto lines = ChatLines();
    const auto hello = std::find(lines.begin(), lines.end(), "chat:hello [b]wolves[/b]");
    const auto evening = std::find(lines.begin(), lines.end(), "chat:evening");
    ASSERT_NE(hello, lines.end());
    // Both iterators belong to the same vector, so comparing them compares positions: the earlier
    // line stands above the later one.
    EXPECT_LT(hello, evening);
    for (engine::Transform* t : Chat()->_table->GetChildList()) {
        auto* m = t->gameObject()->GetComponent<ChatMessage>();
        if (!m || !m->MsgData())
            continue;
        // The text as drawn must equal the text as sent, for the asker's line with its bold marks
        // and for the player's line alike.
        EXPECT_EQ(engine::ui::UITestDriver::ShownText(*m->_msgLabel.Get()),
                  m->MsgData()->MessageText);
    }

    // The asker asks; the player donates one from its own stock. Blueprint
    // events count only when later than the clan's snapshot, taken this
    // very second: the clan server's clock moves on.
    Clans().SetNow(std::time(nullptr) + 2);
    // The donation below takes one blueprint 1 from the player, so the player must own at least
    // one to begin with.
    const int32_t mine = StoredBlueprints(Me(), 1);
    ASSERT_GT(mine, 0);
    asker.Relay(246, cid, asker.Clan("rbp", Cid(cid) + "&bid=1"));
    ASSERT_TRUE(DriveAll([&] { return RequestViewOf(asker.id) != nullptr; }));
    // Taken before the donation, as the base for both later comparisons of the asker's stock.
    const int32_t theirs = StoredBlueprints(asker.id, 1);
    BlueprintsExchangeItem* their = RequestViewOf(asker.id);
    ASSERT_TRUE(their->CanDonate());
    ASSERT_TRUE(TapWhenReachable(their->_shareBtnGO.Get()));
    ASSERT_TRUE(DriveAll([&] {
        return their->Request() && their->Request()->CurrentCount == 1 && NoPopups();
    })) << Errors();
    // One blueprint moves from player to asker. With 3 and 0 before, the store must hold 2 and 1
    // after, and the client's shop model must show 2 without a new start.
    EXPECT_EQ(StoredBlueprints(Me(), 1), mine - 1);
    EXPECT_EQ(StoredBlueprints(asker.id, 1), theirs + 1);
    EXPECT_EQ(ShopManager::Instance()->GetBlueprintByID(1)->CurrentCount(), mine - 1);
    EXPECT_EQ(their->Request()->DonatedByLocalUser, 1);
    // One donated of the five that the request asks for.
    EXPECT_EQ(player.Text(their->_progressBarText->gameObject()), "1/5");

    // The player asks through the popup; the wait starts and the asker donates.
    ASSERT_TRUE(Active(Chat()->_bpRequestBtnGO.Get()));
    ASSERT_NE(player.Tap(Chat()->_bpRequestBtnGO.Get()), nullptr);
    auto* ask = WaitForPopup<GameUI::Clans::ClanAskBlueprintsPopup>();
    ASSERT_NE(ask, nullptr);
    GameUI::Clans::ClanAskBlueprintsPopupScrollItem* choice = nullptr;
    // The popup offers many blueprints. Items without a model are passed over, and blueprint 1 is
    // chosen again so that the counts above can be reused.
    for (auto* item :
         ask->gameObject()
             ->GetComponentsInChildren<GameUI::Clans::ClanAskBlueprintsPopupScrollItem>())
        if (item->BlueprintModel() && item->BlueprintModel()->ID == 1)
            choice = item;
    ASSERT_NE(choice, nullptr);
    ASSERT_TRUE(TapWhenReachable(choice->gameObject()));
    ASSERT_TRUE(DriveAll([&] { return RequestViewOf(Me()) != nullptr && NoPopups(); })) << Errors();
    // While the own request runs, the button for asking gives way to the waiting panel.
    EXPECT_FALSE(Active(Chat()->_bpRequestBtnGO.Get()));
    EXPECT_TRUE(Active(Chat()->_bpRequestInactivePanelGO.Get()));
    // A player cannot donate to the own request, even with blueprints in stock.
    EXPECT_FALSE(RequestViewOf(Me())->CanDonate());
    // Read again because the first donation already lowered it to mine - 1.
    const int32_t before = StoredBlueprints(Me(), 1);
    // The asker's donation names the request by its id, which is known only once the request has
    // its view in the chat.
    const int32_t request = RequestViewOf(Me())->Request()->RequestID;
    asker.Relay(245, cid,
                asker.Clan("dbp", Cid(cid) + "&rid=" + std::to_string(request) + "&cnt=1"));
    ASSERT_TRUE(DriveAll([&] { return RequestViewOf(Me())->Request()->CurrentCount == 1; }));
    EXPECT_EQ(StoredBlueprints(Me(), 1), before + 1);
    // The asker received one and gave one: theirs + 1 - 1 is the starting count again.
    EXPECT_EQ(StoredBlueprints(asker.id, 1), theirs);
    EXPECT_EQ(ShopManager::Instance()->GetBlueprintByID(1)->CurrentCount(), before + 1);
}

TEST_F(ClientClanWindowTest, ARequesterInAnotherClanIsDeclinedAfterTheNotice) {
    const int32_t cid =
        ToMenuInClan([&] { return Clans().Create(Me(), "Wolves", "WLF", /*by invite*/ 1); });
    RemoteClanPlayer& asker = Remote(7011);
    Connect(asker);
    asker.Relay(254, cid, asker.Clan("addinvite", Cid(cid)));
    ASSERT_TRUE(DriveAll([&] { return ClanMembership::Clan()->GetRequests().size() == 1; }));
    // Meanwhile the asker founded a clan of its own.
    Clans().Create(asker.id, "Foxes", "FOX", 2);
    // Founding the other clan did not withdraw the request, so the tab still lists it and it can
    // still be accepted by hand.
    OpenFromHome();
    TapTab("TabRequests");
    auto* requests = Window()->_requestsTab.Get();
    ASSERT_TRUE(Drive([&] { return requests->Rows().size() == 1; }));
    ASSERT_NE(
        player.Tap(requests->Rows().begin()->second->transform()->Find("BtnOptions")->gameObject()),
        nullptr);
    auto* popup = WaitForPopup<GameUI::Clans::ClanEnterRequestPopup>();
    ASSERT_NE(player.Tap(popup->transform()->Find("Buttons/BtnAccept")->gameObject()), nullptr);
    // Accepting ends in this notice instead of a new member, because the web call answers that the
    // asker already belongs to another clan.
    auto* notice = WaitForPopup<GameUI::GameErrorPopup>();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->_titleLocLabel->term(), "Clan/txtUserAlreadyInOtherClanRequestResponseTitle");
    // The request is still open until the notice is read; then it goes.
    EXPECT_EQ(Clans().Find(cid)->requests.size(), 1u);
    ASSERT_NE(player.Tap(notice->transform()->Find("BtnOk")->gameObject()), nullptr);
    // Closing the notice is what lets the decline go on, so the row disappears only after this
    // tap.
    ASSERT_TRUE(DriveAll([&] { return requests->Rows().empty() && NoPopups(); })) << Errors();
    EXPECT_TRUE(Clans().Find(cid)->requests.empty());
    EXPECT_NE(Clans().ClanOf(asker.id), cid);
}

TEST_F(ClientClanWindowTest, DecliningAllCountsRequestsOthersAnsweredMeanwhile) {
    const int32_t cid = ToMenuInClan([&] {
        const int32_t id = Clans().Create(Me(), "Wolves", "WLF", /*by invite*/ 1);
        // Rank 3 is a moderator, which is enough to accept a request from another connection.
        Clans().AddMember(id, 7021, 3);
        return id;
    });
    RemoteClanPlayer* officer = &Remote(7021);
    Connect(*officer, cid);
    std::vector<RemoteClanPlayer*> askers;
    for (uint32_t id : {7022u, 7023u, 7024u}) {
        askers.push_back(&Remote(id));
        Connect(*askers.back());
        askers.back()->Relay(254, cid, askers.back()->Clan("addinvite", Cid(cid)));
    }
    // All three requests must be known to the client before the tab opens, so that declining all
    // starts with the full set.
    ASSERT_TRUE(DriveAll([&] { return ClanMembership::Clan()->GetRequests().size() == 3; }));
    OpenFromHome();
    TapTab("TabRequests");
    auto* requests = Window()->_requestsTab.Get();
    ASSERT_TRUE(Drive([&] { return requests->Rows().size() == 3; }));
    ASSERT_NE(
        player.Tap(requests->_activeStateGO->transform()->Find("BtnDeclineAll")->gameObject()),
        nullptr);
    // Declining everything asks for confirmation first; the task starts with the tap on yes.
    auto* prompt = WaitForPopup<GameUI::PromptPopup>();
    ASSERT_NE(prompt, nullptr);
    ASSERT_NE(player.Tap(prompt->transform()->Find("BtnYes")->gameObject()), nullptr);
    // Right as the task starts, the officer accepts one of them.
    officer->Relay(253, cid,
                   officer->Clan("accept", Cid(cid) + "&uid=" + std::to_string(askers[0]->id)));
    // When the task's decline of that request reaches the web API after the
    // accept, the web API refuses it and the clan error popup says so.
    int32_t refusals = 0;
    // The condition also acts: it closes an error popup when it finds one and reports that the
    // wait is not over. An open popup would keep NoPopups() false and the wait would never end.
    ASSERT_TRUE(DriveAll([&] {
        if (auto* error = ShownPopup<GameUI::GameErrorPopup>()) {
            ++refusals;
            player.Tap(error->transform()->Find("BtnOk")->gameObject());
            return false;
        }
        return requests->Rows().empty() && NoPopups();
    })) << Errors();
    // Either order of accept and decline is allowed. If the accept is handled in time for the task
    // to skip that request there is no refusal, otherwise there is one.
    EXPECT_LE(refusals, 1);
    EXPECT_TRUE(Clans().Find(cid)->requests.empty());
    EXPECT_TRUE(ClanMembership::Clan()->GetRequests().empty());
    // The accepted player stays a member although the task was declining everything; the other two
    // end without a clan.
    EXPECT_EQ(Clans().ClanOf(askers[0]->id), cid);
    EXPECT_FALSE(Clans().ClanOf(askers[1]->id));
    EXPECT_FALSE(Clans().ClanOf(askers[2]->id));
}

// What the options popup offers for a member of each rank, as the player's
// own rank goes down: the clan's rights table.
TEST_F(ClientClanWindowTest, TheOptionsFollowTheRightsTableAndRowsRankByTrophies) {
    // One member for each rank from 0 to 4, in rising order. The order matters, as the expected
    // offers below are looked up by the same index.
    const std::vector<std::pair<uint32_t, int32_t>> others = {
        {90000, 0}, {90001, 1}, {90002, 2}, {90003, 3}, {90004, 4}};
    const int32_t cid = ToMenuInClan([&] {
        const int32_t id = Clans().Create(7031, "Wolves", "WLF", 1);
        // The player joins with rank 5, the same as the founder. The founder stays in the clan as
        // the one who later lowers the player's rank.
        Clans().AddMember(id, Me(), 5);
        int32_t trophies = 100;
        for (const auto& [user, rank] : others) {
            Clans().AddMember(id, user, rank);
            backend::ClanPlayer p;
            // The sum is raised first and then stored, so 90000 gets 150, 90001 gets 200, and so
            // on up to 350 for 90004.
            p.trophies = trophies += 50;
            Clans().SetPlayer(user, p);
        }
        return id;
    });
    // The founder has to be online in the room, since every change of the player's rank comes from
    // this connection.
    RemoteClanPlayer* boss = &Remote(7031);
    Connect(*boss, cid);
    OpenFromHome();
    TapTab("TabMembers");
    auto* members = Window()->_membersTab.Get();
    // Seven rows: the five members above, the founder and the player.
    ASSERT_TRUE(Drive([&] { return Active(members->Content()) && members->Rows().size() == 7; }));

    // More trophies stand higher: the place labels follow the trophies.
    std::vector<int32_t> trophies;
    for (engine::Transform* t : members->_grid->GetChildList())
        if (auto* row =
                t->gameObject()->GetComponent<GameUI::Clans::Tabs::Members::ClanMemberItemView>();
            row && row->MemberModel)
            trophies.push_back(row->MemberModel->UserTropies);
    // Read from the back the numbers must not fall, which means that from the top they never rise.
    // Equal neighbours are accepted.
    EXPECT_TRUE(std::is_sorted(trophies.rbegin(), trophies.rend()));
    // This member has 350 trophies, the highest number seeded, and so takes the first place.
    EXPECT_EQ(player.Text(members->Rows().at(90004)->_placeLabel->gameObject()), "1");
    // The player's own row has no options.
    EXPECT_FALSE(Active(members->Rows().at(static_cast<int32_t>(Me()))->_optionBtnGO.Get()));

    struct Offer {
        bool raise, lower, remove;
    };
    // Rows: the member's rank None, Visitor, User, Moder, Admin, then Owner.
    const std::vector<std::pair<int32_t, std::vector<Offer>>> table = {
        {5,
         {{true, false, true},
          {true, false, true},
          {true, false, true},
          {true, true, true},
          {false, true, true},
          {false, true, false}}},
        {4,
         {{true, false, true},
          {true, false, true},
          {true, false, true},
          {false, true, true},
          {false, true, false},
          {false, false, false}}},
        {3,
         {{false, false, false},
          {false, false, false},
          {false, false, false},
          {false, false, false},
          {false, false, false},
          {false, false, false}}},
    };
    // The ranks go down 5, 4, 3 within one session and with the window open, so the test also
    // covers that the popup follows a change of rank without reopening the clan window.
    for (const auto& [myRank, offers] : table) {
        if (myRank != 5) {
            boss->Relay(250, cid,
                        boss->Clan("cmaccess", Cid(cid) + "&uid=" + std::to_string(Me()) +
                                                   "&mlvl=" + std::to_string(myRank)));
            // The popup's offers depend on the player's own rank, so the client must know the new
            // one before any options are opened.
            ASSERT_TRUE(DriveAll([&] {
                return static_cast<int32_t>(ClanMembership::ClanMember()->MemberAccess) == myRank;
            }));
        }
        std::vector<uint32_t> users;
        for (const auto& [user, rank] : others)
            users.push_back(user);
        // The founder comes last, at index 5, to match the Owner row. With the player at rank 5
        // that row is lower only: another owner can be neither raised nor removed.
        users.push_back(boss->id);
        for (size_t i = 0; i < users.size(); ++i) {
            SCOPED_TRACE("player rank " + std::to_string(myRank) + ", member " + std::to_string(i));
            // The row is looked up in each round by user id, so its position in the list does not
            // matter.
            auto* row = members->Rows().at(static_cast<int32_t>(users[i])).Get();
            ASSERT_TRUE(TapWhenReachable(row->_optionBtnGO.Get()));
            auto* popup = WaitForPopup<GameUI::ClanMemberOptionsPopup>();
            ASSERT_NE(popup, nullptr);
            // All three buttons exist in every popup; a right that the player lacks shows as an
            // inactive button. A moderator, rank 3, gets none of the three for anybody.
            EXPECT_EQ(popup->_raiseUserClanLvlBtn->activeSelf(), offers[i].raise);
            EXPECT_EQ(popup->_dropUserClanLvlBtn->activeSelf(), offers[i].lower);
            EXPECT_EQ(popup->_removeUserBtn->activeSelf(), offers[i].remove);
            // Nobody here plays in a room.
            EXPECT_FALSE(popup->_inBattleBtn->isEnabled());
            ASSERT_NE(player.Tap(popup->transform()->Find("BtnClose")->gameObject()), nullptr);
            // The next member's button can be reached only after this popup has closed and the
            // manager is unblocked.
            ASSERT_TRUE(Drive([&] { return NoPopups(); }));
        }
        // Moderators handle requests; the tab stays offered.
        EXPECT_TRUE(Window()->_requestTabBtn->activeSelf());
    }
    // A demotion to User takes the requests tab away, also while it shows.
    TapTab("TabRequests");
    ASSERT_TRUE(Drive([&] { return Active(Window()->_requestsTab->Content()); }));
    // Rank 2 is below moderator, the lowest rank that keeps the requests tab in the loop above.
    boss->Relay(250, cid,
                boss->Clan("cmaccess", Cid(cid) + "&uid=" + std::to_string(Me()) + "&mlvl=2"));
    ASSERT_TRUE(DriveAll([&] { return !Window()->_requestTabBtn->activeSelf(); }));
    // The tab that was showing is gone, so the window falls back to the chat instead of leaving an
    // empty area.
    EXPECT_TRUE(Active(Chat()->Content()));
}

// A member in a battle: the options' battle button is enabled and leads to
// the clan member room connector with the member's server and room, which
// refuses a server it does not know.
TEST_F(ClientClanWindowTest, AFightingMembersBattleIsJoinedThroughTheRoomConnector) {
    const int32_t cid = ToMenuInClan([&] {
        const int32_t id = Clans().Create(Me(), "Wolves", "WLF", 1);
        Clans().AddMember(id, 7051, 2);
        return id;
    });
    RemoteClanPlayer* fighter = &Remote(7051);
    Connect(*fighter, cid);
    // In a room on 10.1.2.3, a server the client never heard of.
    const uint32_t room = RoomInfo::FormRoomID(1, 1, 0, 0, 0);
    fighter->ChangeState(static_cast<int32_t>(room), 0x0A010203);
    // The state reaches the client through the clan server, and the member's status turns to
    // Fighting because of the room it carries.
    ASSERT_TRUE(DriveAll([&] {
        const auto m = ClanMembership::Clan()->GetMember(static_cast<int32_t>(fighter->id));
        return m && m->Status() == UserStatus::Fighting;
    }));
    OpenFromHome();
    TapTab("TabMembers");
    auto* members = Window()->_membersTab.Get();
    ASSERT_TRUE(Drive([&] { return Active(members->Content()) && members->Rows().size() == 2; }));
    // The player and the fighter are both online; a member in battle counts as well.
    EXPECT_EQ(members->OnlineCount(), 2);
    auto* row = members->Rows().at(static_cast<int32_t>(fighter->id)).Get();
    ASSERT_TRUE(TapWhenReachable(row->_optionBtnGO.Get()));
    auto* popup = WaitForPopup<GameUI::ClanMemberOptionsPopup>();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(popup->_inBattleBtn->isEnabled());
    ASSERT_NE(player.Tap(popup->_inBattleBtn->gameObject()), nullptr);
    // The first line shows that the room and the address arrived at the connector unchanged, the
    // second that the connection was refused. Both are needed, since a refusal alone could also
    // come from wrong data.
    ASSERT_TRUE(Drive([&] {
        return log.Contains("Parsed Data. RoomName=" + RoomInfo::RoomIDToName(room).value_or("?") +
                            ", ServerIP=10.1.2.3") &&
               log.Contains(
                   "[ClanMembersTab.OnInBattleBtnClicked(ClanMember)] Connect() returned false");
    })) << Errors();
    // The refused attempt must not leave the popup open or the window manager blocked.
    EXPECT_TRUE(Drive([&] { return NoPopups(); }));
}

TEST_F(ClientClanWindowTest, ChatKeepsTimeOrderAndScrollsOnlyAtTheBottomOrForOwnLines) {
    const int32_t cid = ToMenuInClan([&] {
        const int32_t id = Clans().Create(Me(), "Wolves", "WLF", 1);
        Clans().AddMember(id, 7041, 2);
        return id;
    });
    RemoteClanPlayer* friendly = &Remote(7041);
    Connect(*friendly, cid);
    OpenFromHome();
    ASSERT_TRUE(Drive([&] { return Active(Chat()->Content()); }));
    for (int i = 0; i < 12; ++i)
        friendly->Chat("line " + std::to_string(i));
    // Exactly twelve: the members were seeded before the start, so no join entry stands among the
    // lines.
    ASSERT_TRUE(DriveAll([&] { return ChatLines().size() == 12; }));
    std::vector<std::string> expected;
    for (int i = 0; i < 12; ++i)
        expected.push_back("chat:line " + std::to_string(i));
    EXPECT_EQ(ChatLines(), expected);

    // Scrolled up to the oldest line: another member's line leaves the list
    // where it is, the player's own brings it down.
    auto* scroll = Chat()->_scrollView.Get();
    scroll->ResetPosition();
    // The list may still be moving on a spring after the reset. Its position is taken only at
    // rest, as it is compared exactly below.
    ASSERT_TRUE(Drive([&] { return !engine::ui::SpringPanel::current(); }));
    const glm::vec3 scrolledUp = Chat()->_scrollViewPanel->transform()->localPosition();
    friendly->Chat("while scrolled up");
    ASSERT_TRUE(DriveAll([&] { return ChatLines().size() == 13; }));
    // The thirteenth line has arrived by now, so an unchanged position means that the list was
    // left alone and not that nothing came.
    EXPECT_EQ(Chat()->_scrollViewPanel->transform()->localPosition(), scrolledUp);
    Write("mine");
    // A greater y means that the content has moved up and later lines show. Asking for more than
    // 100 units keeps a small shift from passing as a scroll to the bottom.
    ASSERT_TRUE(DriveAll([&] {
        return ChatLines().size() == 14 &&
               Chat()->_scrollViewPanel->transform()->localPosition().y > scrolledUp.y + 100.0f;
    })) << Errors();
    EXPECT_EQ(ChatLines().back(), "chat:mine");

    // A long chat keeps its newest lines in at most 200 views: the oldest
    // view is taken for the newest line.
    for (int i = 0; i < 200; ++i)
        friendly->Chat("more " + std::to_string(i));
    // Only the newest line is awaited. Counting entries would not do, because the number stops
    // growing at the limit.
    ASSERT_TRUE(DriveAll([&] {
        const auto lines = ChatLines();
        return !lines.empty() && lines.back() == "chat:more 199";
    })) << Errors();
    const auto lines = ChatLines();
    EXPECT_EQ(lines.size(), GameUI::Clans::Tabs::ClanChatTab::MAX_VIEWS_PER_KIND);
    // 12 + 1 + 1 + 200 lines make 214. With room for 200, the first 14 are gone, so the oldest one
    // left is "more 0".
    EXPECT_EQ(lines.front(), "chat:more 0");
    // Inactive views are counted here as well, so the limit holds for the views that exist and not
    // just for those shown: old ones are reused and not hidden beside new ones.
    EXPECT_EQ(Chat()->_table->gameObject()->GetComponentsInChildren<ChatMessage>(true).size(),
              GameUI::Clans::Tabs::ClanChatTab::MAX_VIEWS_PER_KIND);
    (void)cid;
}

}  // namespace
