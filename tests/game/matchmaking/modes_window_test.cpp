// The modes window: its tabs per right, the mode and map choice of the
// quick-battle and create-room tabs, the room list's filter and battle
// button, with the game-logic server of the local backend connected.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_input.h"
#include "engine/ui/ui_tools.h"
#include "game/foundation/exception_analytic.h"
#include "game/matchmaking/master_server_network_controller.h"
#include "game/matchmaking/modes_window.h"
#include "game/profile/local_user.h"
#include "tests/game/matchmaking/discovery_fixture.h"

namespace {

using engine::GameObject;
using engine::ui::UITools;
using MODE = MapMode::MODE;
using namespace GameUI::ModesTabs;

// Tabs and windows are wired by hand here: the tests that depend on it create the object inactive,
// fill in its fields, then activate it, so whatever a component does on activation finds its grid
// and items in place.
class ModesWindowTest : public test::DiscoveryTest {
protected:
    void SetUp() override {
        DiscoveryTest::SetUp();
        GameUI::ModesWindow::RegisterOpenTabs();
        ASSERT_TRUE(ConnectHub());
    }

    // Writes both rights on each call, so "t" is always 0 and the tests differ by "a" alone.
    void SetAdmin(bool admin) {
        const nlohmann::json rights = {{"t", 0}, {"a", admin ? 1 : 0}};
        LocalUser::MutablePermission().Update(&rights);
    }

    // A quick-battle tab with its mode items in template order.
    template <class Tab = FastConnectTab>
    Tab* MakeTab(const std::vector<MODE>& modes) {
        GameObject* go = GameObject::Create("Tab");
        // Inactive until the grid and the mode items are attached; activated any earlier, the tab
        // would start with no modes to lock or select.
        go->SetActive(false);
        auto* tab = go->AddComponent<Tab>();
        tab->_mapsGrid = UITools::AddChild(go, "Maps");
        int32_t position = 0;
        for (MODE m : modes) {
            auto* item = UITools::AddChild(go, "Mode")->AddComponent<CreateRoomTabModeItem>();
            item->_mapMode = m;
            // Positions follow the order of the argument, counted from 0: {CAPTURE_THE_FLAG,
            // ZOMBIE, DEATHMATCH} puts ZOMBIE at 1.
            item->_positionInViewList = position++;
            tab->_modesItems.push_back(item);
        }
        go->SetActive(true);
        // One frame runs after activation, so callers look at a tab that has had its first update.
        runtime.Step(1.0 / 60.0);
        return tab;
    }

    // Names come in the order of MapItems(). An item without a map gives "?" and keeps its place,
    // so positions still match.
    static std::vector<std::string> Maps(const CreateRoomTab& tab) {
        std::vector<std::string> out;
        for (auto* item : tab.MapItems())
            out.push_back(item->Map ? item->Map->SystemName : "?");
        return out;
    }

    // One flag per mode item, in the order given to MakeTab, so the result compares directly with
    // a case's list.
    static std::vector<bool> Locks(const CreateRoomTab& tab) {
        std::vector<bool> out;
        for (const auto& item : tab._modesItems)
            out.push_back(item->IsLocked);
        return out;
    }
};

TEST_F(ModesWindowTest, PlayersSeeTwoTabsAndAdministratorsFour) {
    GameObject* go = GameObject::Create("Modes");
    go->SetActive(false);
    auto* window = go->AddComponent<GameUI::ModesWindow>();
    window->_fastBattleTabGO = UITools::AddChild(go, "FastBtn");
    window->_roomsListTabGO = UITools::AddChild(go, "RoomsBtn");
    window->_createRoomTabGO = UITools::AddChild(go, "CreateBtn");
    window->_friendsRoomsTabGO = UITools::AddChild(go, "FriendsBtn");
    auto* fast = UITools::AddChild(go, "Fast")->AddComponent<FastConnectTab>();
    auto* rooms = UITools::AddChild(go, "Rooms")->AddComponent<RoomsTab>();
    // The same window goes through both rounds, the player's first. The second round shows that
    // rights are read again on activation and not kept from the first.
    for (bool admin : {false, true}) {
        SetAdmin(admin);
        // Switching the window off and on makes it set up its tab buttons again under the rights
        // just written.
        go->SetActive(false);
        go->SetActive(true);
        EXPECT_TRUE(window->_fastBattleTabGO->activeSelf());
        EXPECT_TRUE(window->_friendsRoomsTabGO->activeSelf());
        EXPECT_EQ(window->_roomsListTabGO->activeSelf(), admin);
        EXPECT_EQ(window->_createRoomTabGO->activeSelf(), admin);
    }
    // The window is not activated again here, so its buttons still stand as the administrator's
    // round left them. The refusal below therefore has to come from ShowTab checking the rights
    // itself.
    SetAdmin(false);
    window->ShowTab(fast);
    EXPECT_EQ(window->ActiveTab(), fast);
    // The count is taken just before the refused call, so the test asks for exactly one new report
    // whatever was reported earlier.
    const size_t reports = ExceptionAnalytic::Instance()->PendingCount();
    window->ShowTab(rooms);
    EXPECT_EQ(window->ActiveTab(), fast) << "a player stays on the tab";
    EXPECT_EQ(ExceptionAnalytic::Instance()->PendingCount(), reports + 1);
    // The same call succeeds once the right is there, so the refusal leaves nothing behind that
    // blocks the tab.
    SetAdmin(true);
    window->ShowTab(rooms);
    EXPECT_EQ(window->ActiveTab(), rooms);
}

// Team deathmatch is the default: with all three modes open it wins although deathmatch stands
// before it. Where the list lacks it, the first open mode is taken: at level 12 flag capture is
// locked, so ZOMBIE at position 1 is selected, not DEATHMATCH at 2. With every mode locked nothing
// is selected.
TEST_F(ModesWindowTest, ClosedModesAreLockedAndTheDefaultOrFirstOpenModeIsSelected) {
    struct Case {
        int16_t level;
        std::vector<MODE> modes;
        std::vector<bool> locked;
        MODE selected;  // NONE: nothing
    };
    // The backend's catalogue has deathmatch and team deathmatch maps, and
    // zombie maps from level 10; flag capture is coming soon.
    const Case cases[] = {
        {1,
         {MODE::DEATHMATCH, MODE::TEAM_DEATHMATCH, MODE::ZOMBIE},
         {true, false, true},
         MODE::TEAM_DEATHMATCH},
        {12,
         {MODE::DEATHMATCH, MODE::TEAM_DEATHMATCH, MODE::ZOMBIE},
         {false, false, false},
         MODE::TEAM_DEATHMATCH},
        {12,
         {MODE::CAPTURE_THE_FLAG, MODE::ZOMBIE, MODE::DEATHMATCH},
         {true, false, false},
         MODE::ZOMBIE},
        {1, {MODE::CAPTURE_THE_FLAG, MODE::ZOMBIE}, {true, true}, MODE::NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        // The level has to be set before the tab is built, because the locks are read from the tab
        // without any later refresh.
        LocalUser::SetLevel(c.level);
        auto* tab = MakeTab(c.modes);
        EXPECT_EQ(Locks(*tab), c.locked);
        if (c.selected == MODE::NONE) {
            EXPECT_EQ(tab->SelectedMode(), nullptr);
        } else {
            // Stops the test before the lines below follow a null mode.
            ASSERT_NE(tab->SelectedMode(), nullptr);
            EXPECT_EQ(tab->SelectedMode()->_mapMode, c.selected);
            EXPECT_EQ(tab->RoomSettings()->GameMode(), c.selected);
        }
        // Removed at once, so the next case's tab does not share the scene with this one.
        engine::DestroyImmediate(tab->gameObject());
    }
}

TEST_F(ModesWindowTest, TheAnyMapItemComesFirstAndIsSelectedAndClosedMapsShowLocked) {
    // Level 6 gives a mixed list: some team deathmatch maps are open while Desert, from level 10,
    // is closed. The order check and both click checks need each kind.
    LocalUser::SetLevel(6);
    auto* tab = MakeTab({MODE::TEAM_DEATHMATCH, MODE::DEATHMATCH});
    const auto maps = Maps(*tab);
    ASSERT_FALSE(maps.empty());
    EXPECT_EQ(maps.front(), "Default");
    EXPECT_TRUE(dynamic_cast<CreateRoomTabEmptyItem*>(tab->SelectedMap()));
    EXPECT_TRUE(tab->SelectedMap()->Selected());
    EXPECT_EQ(tab->RoomSettings()->MapSystemName(), "Default");
    // Every map of team deathmatch, open ones first.
    for (const auto& m : tab->AllowedMaps())
        EXPECT_TRUE(m->HaveMode(MODE::TEAM_DEATHMATCH)) << m->SystemName;
    // Turns true at the first closed map, after which any open one fails. Open, open, closed
    // passes; open, closed, open fails at the third. The cast skips the any-map item, which is of
    // another type.
    bool sawLocked = false;
    for (auto* item : tab->MapItems())
        if (auto* map = dynamic_cast<CreateRoomTabItem*>(item)) {
            if (map->Locked())
                sawLocked = true;
            else
                EXPECT_FALSE(sawLocked)
                    << "an open map after a closed one: " << map->Map->SystemName;
        }
    EXPECT_TRUE(sawLocked) << "Desert needs level 10";
    // A closed map changes nothing; an open one becomes the setting's map.
    for (auto* item : tab->MapItems())
        if (auto* map = dynamic_cast<CreateRoomTabItem*>(item); map && map->Locked()) {
            // Clicked while the setting still says "Default", so a closed map that was wrongly
            // accepted would show at once.
            map->OnItemClicked();
            EXPECT_EQ(tab->RoomSettings()->MapSystemName(), "Default");
            break;
        }
    for (auto* item : tab->MapItems())
        if (auto* map = dynamic_cast<CreateRoomTabItem*>(item); map && !map->Locked()) {
            map->OnItemClicked();
            EXPECT_EQ(tab->RoomSettings()->MapSystemName(), map->Map->SystemName);
            EXPECT_TRUE(map->Selected());
            // Selection is exclusive: choosing a map takes the mark off the any-map item at the
            // front.
            EXPECT_FALSE(tab->MapItems().front()->Selected());
            break;
        }
    // Choosing another mode lists its maps and starts again on any map.
    tab->OnModeItemClicked(tab->_modesItems[1].Get());
    // Item 1 is DEATHMATCH, the second mode handed to MakeTab above.
    EXPECT_EQ(tab->RoomSettings()->GameMode(), MODE::DEATHMATCH);
    // The map picked before is dropped, so a choice made for one mode cannot carry over to a mode
    // that the map may lack.
    EXPECT_EQ(tab->RoomSettings()->MapSystemName(), "Default");
}

TEST_F(ModesWindowTest, TheRoomListFiltersByNameInAnyCaseAndTheBattleButtonFollowsItsRule) {
    SetAdmin(true);
    // Level 12 lies below the 20 that Station needs, so one of the three rooms is closed by level
    // alone.
    LocalUser::SetLevel(12);
    // Two names contain "Fox" and the third does not, so the filter has something to keep and
    // something to drop. Blue Fox Valley takes two players, which lets a single join fill it
    // later.
    RoomOwner(31, 0, "Red Fox Den", 2, 8);
    RoomOwner(32, 1, "Blue Fox Valley", 1, 2);
    RoomOwner(33, 2, "Green Eagle Canyon", 1, 8, "Station");
    GameObject* go = GameObject::Create("Rooms");
    go->SetActive(false);
    auto* tab = go->AddComponent<RoomsTab>();
    tab->_grid = UITools::AddChild(go, "Grid");
    tab->_inBattleBtn = UITools::AddChild(go, "Battle")->AddComponent<engine::ui::UIButton>();
    tab->_filterInput = UITools::AddChild(go, "Filter")->AddComponent<engine::ui::UIInput>();
    tab->SetContent(UITools::AddChild(go, "Content"));
    tab->Content()->SetActive(false);
    go->SetActive(true);
    tab->SetState(true);
    // Rooms arrive over the simulated network, so the test runs until all three are listed; the
    // name checks below depend on that.
    ASSERT_TRUE(Run([&] { return tab->RoomsCount() == 3; }));
    EXPECT_TRUE(Manager()->IsInfiniteUpdate()) << "the list keeps refreshing while shown";

    tab->_filterInput->SetValue("FOX");
    // Called by hand after SetValue, so the check does not depend on the input field announcing
    // its change.
    tab->OnFilterChanged();
    std::vector<std::string> names;
    for (auto* item : tab->ShownItems())
        names.push_back(item->Room->Name());
    // Sorted first, because the order of the list is not what is tested here.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Blue Fox Valley", "Red Fox Den"}));
    tab->_filterInput->SetValue("");
    tab->OnFilterChanged();
    EXPECT_EQ(tab->ShownItems().size(), 3u);

    // Clicks the shown room of that name and gives the button's state afterwards. A name that is
    // not shown clicks nothing, so the answer then belongs to the earlier selection.
    const auto pick = [&](const std::string& name) {
        for (auto* item : tab->ShownItems())
            if (item->Room->Name() == name)
                tab->OnRoomItemClicked(item);
        return tab->BattleButtonEnabled();
    };
    EXPECT_FALSE(tab->BattleButtonEnabled()) << "nothing selected";
    EXPECT_TRUE(pick("Red Fox Den"));
    EXPECT_FALSE(pick("Green Eagle Canyon")) << "Station needs level 20";
    EXPECT_TRUE(pick("Blue Fox Valley"));
    // Another player takes the last seat: the streamed update closes it.
    auto& filler = InLobby(34, 1);
    // The room's name goes under byte key 1 in the join table, the same key that room settings use
    // for it.
    filler.JoinRoom("Blue Fox Valley", engine::realtime::Table{{uint8_t{1}, "Blue Fox Valley"}});
    // The room is clicked again on each pass, so the button is judged on the room's latest player
    // count and not on the one at the first click.
    ASSERT_TRUE(Run([&] { return !pick("Blue Fox Valley"); }));
    // Looks at the button object itself, beside the tab's own answer.
    EXPECT_FALSE(tab->_inBattleBtn->isEnabled());

    // Hiding the tab has to end the refresh that showing it started.
    tab->SetState(false);
    EXPECT_FALSE(Manager()->IsInfiniteUpdate());
}

// An offline friend is not listed, an online one is listed without a working button, and one in a
// battle room gets the button. Friend 42 never connects, so a list of one also shows that offline
// friends stay out.
TEST_F(ModesWindowTest, TheFriendsTabFollowsItsFriendsOnlineInBattleAndOffline) {
    for (uint32_t other : {41u, 42u}) {
        local.Api().State().SetFriendLink(kUser, other, 1, 1, 0);
        local.Api().State().SetPlayerName(other, "Friend" + std::to_string(other));
    }
    local.Api().State().SetPlayerName(kUser, "Local");
    MasterServerNetworkController::Install();
    // Links, names and the controller are in place before the restart, so the new connection
    // starts with all of them.
    ConnectionManager::Instance()->SetRestart();
    ConnectionManager::Instance()->Restart();
    ASSERT_TRUE(Run([] { return MasterServerNetworkController::IsSessionConnected(); }));

    GameObject* go = GameObject::Create("Friends");
    auto* tab = go->AddComponent<ConnectToFriendTab>();
    tab->_grid = UITools::AddChild(go, "Grid");
    tab->SetContent(UITools::AddChild(go, "Content"));
    tab->Content()->SetActive(false);
    tab->SetState(true);
    EXPECT_TRUE(tab->ShownItems().empty()) << "both offline";

    // Friend 41 comes online in the master's lobby.
    std::string master;
    // There is no break, so with several matching endpoints the last one is used.
    for (const auto& e : local.Endpoints())
        if (e.role == backend::ServerRole::Master &&
            e.transport == engine::realtime::TransportKind::Udp)
            master = e.address;
    local.Web().Sessions().Open(41, "key-41");
    // The client signs in with the user id and key of the session opened just above.
    clients.push_back(
        std::make_unique<test::RecordingClient>(server.clock, server.network, 41, "key-41"));
    // Refers to the client itself and not to its slot in the vector, so it stays valid when
    // further clients are added.
    auto& online = *clients.back();
    ASSERT_TRUE(online.Connect(master));
    ASSERT_TRUE(Run([&] { return online.Connected(); }));
    online.JoinLobby();
    ASSERT_TRUE(Run([&] { return tab->ShownItems().size() == 1; }));
    ConnectToFriendTabItem* item = tab->ShownItems().front();
    EXPECT_EQ(item->FriendData->UserID(), 41);
    EXPECT_FALSE(item->BattleButtonActive()) << "online, not fighting";

    // It enters a battle room: the in-battle look and a working button.
    RoomOwner(41, 1, "Red Fox Den", 2, 8);
    // The list is read anew on each pass, and its size is checked before front(), which must not
    // be called on an empty list.
    ASSERT_TRUE(Run([&] {
        auto items = tab->ShownItems();
        return items.size() == 1 && items.front()->BattleButtonActive();
    }));
    // Fetched again, since the update that changed the friend's state may also have replaced the
    // item.
    item = tab->ShownItems().front();
    item->OnBattleBtnClicked();
    ASSERT_NE(tab->Connector(), nullptr);
    // Connector and room are both checked before the name is read through them.
    ASSERT_NE(tab->Connector()->Room(), nullptr);
    EXPECT_EQ(tab->Connector()->Room()->Name(), "Red Fox Den");
    EXPECT_EQ(tab->Connector()->Room()->RoomMode, RoomMode::Friend);

    // It leaves the master: gone from the tab.
    online.peer.Disconnect();
    // Only the connection to the master was closed, so the entry depends on that connection and
    // not on the battle room.
    ASSERT_TRUE(Run([&] { return tab->ShownItems().empty(); }));
}

}  // namespace
