// What a player reaches through the program's own set-up, against the local
// backend: a claimed contract's chest, the clan chat with another member and
// free gold after a rewarded video, and the regions a tester may choose.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/scenes.h"
#include "engine/resources/resources.h"
#include "engine/settings/settings.h"
#include "engine/ui/ui_button.h"
#include "game/matchmaking/battle_servers_manager.h"
#include "game/matchmaking/modes_window.h"
#include "game/menu/home_window.h"
#include "game/menu/loading_battle_window.h"
#include "game/menu/main_menu_head.h"
#include "game/menu/settings_region_tab.h"
#include "game/net/auth.h"
#include "game/profile/inventory.h"
#include "game/profile/local_user.h"
#include "game/progression/contracts_window.h"
#include "game/progression/quests_manager.h"
#include "game/shop/chest.h"
#include "game/shop/chest_info_popup.h"
#include "game/shop/chest_slot_views.h"
#include "game/social/clan.h"
#include "game/social/clan_network_manager.h"
#include "game/ui/popup_manager.h"
#include "game/ui/windows_manager.h"
#include "tests/apps/client/client_set_up_fixture.h"
#include "tests/game/social/clan_session_fixture.h"

namespace {

// Plays through longer paths of the client: contracts and chests, the way into a battle, clan
// chat, a rewarded video and the region choice. A test prepares the backend through Api(), brings
// the client to the menu, acts by tapping or by calling a handler, and then steps the client with
// Drive until the expected state appears. Results arrive over several steps, so values are read
// after such a wait and not right after the action. Rights and clan membership changed during a
// test are picked up by NextStart followed by a new way to the menu.
class ClientFlowsTest : public test::ClientSetUpTest {
protected:
    uint32_t Me() const { return static_cast<uint32_t>(LocalUser::UserID()); }
    backend::WebApi& Api() { return server.local.Api(); }
    // Joins the log lines of level Warning and above, one per row, to go with a failed wait, which
    // by itself would say only that the condition stayed false.
    std::string Errors() const {
        std::string text;
        for (const auto& line : log.Lines())
            if (line.level >= engine::LogLevel::Warning)
                text += line.text + "\n";
        return text;
    }
};

TEST_F(ClientFlowsTest, AClaimedContractsChestAppearsInAChestSlot) {
    ASSERT_TRUE(ToMenu());
    auto* quests = Quests::QuestsManager::Instance();
    // The contracts may arrive after the menu does, and taking element 0 below needs a list that
    // is not empty.
    ASSERT_TRUE(Drive([&] { return !quests->GetTodayQuests().empty(); }));
    // A battle is not built yet: the contract's progress is stored as one
    // would leave it, and the contract read again.
    Quests::Quest quest = quests->GetTodayQuests()[0];
    // Stores the contract's full value under its own settings key. This alone changes nothing in
    // the loaded list; the following call has the manager read its data again and pick the value
    // up.
    engine::Settings::SetInt(Quests::QuestsManager::FormQuestValuePrefsKey(quest.ID),
                             quest.MaxValue);
    quests->OnCodedQuestsDataUpdated(*LocalUser::GetQuestsCodedData());
    // quest is a copy, so it has to be fetched again before IsCompleted can see the stored
    // progress.
    quest = quests->GetTodayQuests()[0];
    ASSERT_TRUE(quest.IsCompleted());
    // Lists the id and slot of the chests held, without empty entries and without the video chest,
    // so that the count changes by exactly one when the contract's chest arrives.
    const auto held = [] {
        std::vector<std::pair<int32_t, int32_t>> chests;
        for (const auto& chest : Inventory::Instance()->Chests())
            if (chest && chest->Type != Chest::ChestType::VIDEO)
                chests.push_back({chest->ID, chest->Slot});
        return chests;
    };
    const auto before = held();

    quests->CompleteQuest(quest);  // the contract's claim button
    ASSERT_TRUE(Drive([&] { return held().size() == before.size() + 1; })) << Errors();
    const auto after = held();
    // The new chest is taken to be the last in the list. It needs a real id and a slot from 1 to
    // 4.
    const auto& added = after.back();
    EXPECT_GT(added.first, 0);
    EXPECT_GE(added.second, 1) << "a chest slot, not the video chest's";
    EXPECT_LE(added.second, 4);
}

TEST_F(ClientFlowsTest, TheHomeContractsButtonOpensTodaysContractsOneRowEach) {
    ASSERT_TRUE(ToIdleMenu());
    auto* quests = Quests::QuestsManager::Instance();
    ASSERT_TRUE(Drive([&] { return !quests->GetTodayQuests().empty(); })) << Errors();
    // Tap returns the object it hit. Comparing that with the button also proves that nothing lay
    // over it, which a mere test for null would not show.
    ASSERT_EQ(player.Tap(Named("BtnContracts")), Named("BtnContracts"));
    // The window is looked up with inactive objects included, as it may exist before it is shown;
    // the wait below covers its appearing.
    auto* window = engine::FindObjectOfType<GameUI::ContractsWindow>(true);
    ASSERT_NE(window, nullptr) << "the menu builds no contracts window";
    ASSERT_TRUE(Drive([&] { return window->gameObject()->activeInHierarchy(); })) << Errors();
    GameUI::ContractsWindowDailyTab* daily = window->_dailyTab.Get();
    ASSERT_NE(daily, nullptr);
    EXPECT_TRUE(daily->gameObject()->activeInHierarchy());
    for (const Quests::Quest& quest : quests->GetTodayQuests()) {
        // An entry with id 0 stands for no contract, so no row is asked for.
        if (quest.ID == 0)
            continue;
        SCOPED_TRACE(quest.ID);
        GameUI::ContractWindowDailyTabTaskItem* row = daily->GetQuestItemByQuestID(quest.ID);
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(row->gameObject()->activeInHierarchy());
    }
    // The row's replace button opens a popup the menu registered.
    EXPECT_TRUE(engine::Resources::HasPrefab(std::string(GameUI::PopupManager::POPUP_PATH) +
                                             PopupTypeName(PopupType::ContractReplacementPopup)));
}

TEST_F(ClientFlowsTest, ANewChestLightsTheHomeBadgeAndATapOnItsSlotShowsItsInfoPopup) {
    ASSERT_TRUE(ToIdleMenu());
    auto* quests = Quests::QuestsManager::Instance();
    ASSERT_TRUE(Drive([&] { return !quests->GetTodayQuests().empty(); })) << Errors();
    engine::GameObject* badge = Named("NewChest")->transform()->Find("Mark")->gameObject();
    // The badge must be dark at first, or its being lit later would prove nothing about the new
    // chest.
    ASSERT_FALSE(badge->activeSelf());
    // A contract's chest arrives as a claimed one brings it.
    Quests::Quest quest = quests->GetTodayQuests()[0];
    engine::Settings::SetInt(Quests::QuestsManager::FormQuestValuePrefsKey(quest.ID),
                             quest.MaxValue);
    quests->OnCodedQuestsDataUpdated(*LocalUser::GetQuestsCodedData());
    // Passes a freshly read contract, since the copy in quest was taken before its progress was
    // stored.
    quests->CompleteQuest(quests->GetTodayQuests()[0]);
    ASSERT_TRUE(Drive([&] { return badge->activeInHierarchy(); })) << Errors();
    // The claim's waiting blocker goes first.
    ASSERT_TRUE(Drive([&] { return !Shown("Blocker"); })) << Errors();
    ASSERT_EQ(player.Tap(Named("BtnChests")), Named("BtnChests"));
    // Opening the chests puts the badge out again, so it marks chests not yet looked at.
    ASSERT_TRUE(Drive([&] { return !badge->activeSelf(); }));
    // The chests button leads to the contracts window's chest tab.
    auto* wm = GameUI::WindowsManager::Instance();
    // The cast gives null while another window is active, which keeps the wait going. IsBlocked
    // must be false as well, so that the later Back() meets a window that has finished opening.
    ASSERT_TRUE(Drive([&] {
        auto* contracts = dynamic_cast<GameUI::ContractsWindow*>(wm->ActiveWindow());
        return contracts && !wm->IsBlocked() &&
               contracts->ActiveTab() == contracts->_chestsTab.Get();
    }));
    Back();

    GameUI::SimpleChestSlotView* filled = nullptr;
    // Looks for a slot that is both filled and visible. The loop does not stop at the first match,
    // so with several filled slots the last one found is used.
    ASSERT_TRUE(Drive([&] {
        for (auto* slot : engine::FindObjectsOfType<GameUI::SimpleChestSlotView>())
            if (slot->CurrentChest() && slot->gameObject()->activeInHierarchy())
                filled = slot;
        return filled != nullptr;
    }));
    engine::GameObject* chest = filled->transform()->Find("Active/Chest")->gameObject();
    ASSERT_EQ(player.Tap(chest), chest);
    GameUI::ChestInfoPopup* info = nullptr;
    // Searches anew at each step, because the popup may not exist yet right after the tap.
    ASSERT_TRUE(Drive([&] {
        info = engine::FindObjectOfType<GameUI::ChestInfoPopup>();
        return info && info->gameObject()->activeInHierarchy();
    })) << Errors();
    // Same chest object, so the popup describes the slot that was tapped and not another one.
    EXPECT_EQ(info->CurrentChest(), filled->CurrentChest());
}

TEST_F(ClientFlowsTest, TheHomeBattleButtonRefreshesTheBattleServersFromTheLoadingScene) {
    ASSERT_TRUE(ToMenu());
    auto* home = engine::FindObjectOfType<GameUI::HomeWindow>();
    ASSERT_NE(home, nullptr);
    engine::GameObject* battle = nullptr;
    // Searches the home window's buttons by object name, hidden ones included.
    for (auto* button : home->gameObject()->GetComponentsInChildren<engine::ui::UIButton>(true))
        if (button->gameObject()->name() == "BtnBattle")
            battle = button->gameObject();
    ASSERT_NE(battle, nullptr);
    // The pre-home chain's popups closed, as a player would.
    ASSERT_TRUE(Drive([&] {
        auto* popups = GameUI::PopupManager::InstanceIfExists();
        if (popups && popups->HasPopups()) {
            // The sign-up offer for guests, declined.
            for (GameUI::PopupInfo* p : popups->Popups())
                if (p->gameObject()->activeInHierarchy())
                    p->Destroy();
            return false;
        }
        return true;
    }));
    // Discovery probes every battle server of the backend for the quick
    // battle. What a finished pass found is read when it says so: the quick
    // battle goes on at once, and a room it must create starts the next pass
    // within the same frame.
    BattleServersManager* discovery = BattleServersManager::Instance();
    ASSERT_NE(discovery, nullptr);
    struct Pass {
        bool done = false;
        size_t probes = 0;
        bool best = false;
    } pass;
    // Subscribed before the tap, or a pass that ends early would be missed. The callback writes to
    // pass by reference; pass is declared first and so outlives the subscription, as locals are
    // destroyed in reverse order.
    const engine::Subscription refreshed = discovery->OnRefreshServers.Subscribe([&](bool ok) {
        // Keeps the first pass that succeeded: failed ones are ignored, and later ones must not
        // overwrite the figures with those of a probe run just begun.
        if (!ok || pass.done)
            return;
        pass = {true, discovery->Probes().size(), discovery->GetBestServer() != nullptr};
    });
    engine::GameObject* hit = player.Tap(battle);
    ASSERT_NE(hit, nullptr);
    ASSERT_EQ(hit->name(), "BtnBattle");
    ASSERT_TRUE(Drive([] { return engine::Scenes::ActiveSceneName() == "LoadingBattle"; }));
    auto* window = engine::FindObjectOfType<LoadingBattleWindow>();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetRoomMode(), RoomMode::Fast);
    ASSERT_TRUE(Drive([&] { return pass.done; })) << Errors();
    // One probe per server, and a best one among them.
    EXPECT_EQ(pass.probes, server.local.Battles().Loads().size());
    EXPECT_TRUE(pass.best);
    // At least the discovery's share: the battle session may already be joining.
    EXPECT_GE(window->Progress(), 0.32f);
}

TEST_F(ClientFlowsTest, TheModesWindowOffersAPlayerTwoTabsAndItsQuickBattleStarts) {
    ASSERT_TRUE(ToMenu());
    // Popups are cleared away in the same manner as in the battle button test, one round per step
    // until none is left.
    ASSERT_TRUE(Drive([&] {
        auto* popups = GameUI::PopupManager::InstanceIfExists();
        if (popups && popups->HasPopups()) {
            for (GameUI::PopupInfo* p : popups->Popups())
                if (p->gameObject()->activeInHierarchy())
                    p->Destroy();
            return false;
        }
        return true;
    }));
    auto* home = engine::FindObjectOfType<GameUI::HomeWindow>();
    ASSERT_NE(home, nullptr);
    // Calls the button's handler directly; this test is about the window it opens, not about
    // hitting the button.
    home->OnModesBtnClicked();
    auto* windows = engine::FindObjectOfType<GameUI::WindowsManager>();
    ASSERT_TRUE(Drive([&] {
        return windows->ActiveWindow() &&
               windows->ActiveWindow()->Type() == GameUI::WindowType::Modes;
    }));
    auto* modes = dynamic_cast<GameUI::ModesWindow*>(windows->ActiveWindow());
    ASSERT_NE(modes, nullptr);
    // All four tab buttons exist, and an ordinary player sees two: quick battle and friends'
    // rooms. The rooms list and room creation stay hidden.
    EXPECT_TRUE(modes->_fastBattleTabGO->activeSelf());
    EXPECT_TRUE(modes->_friendsRoomsTabGO->activeSelf());
    EXPECT_FALSE(modes->_roomsListTabGO->activeSelf());
    EXPECT_FALSE(modes->_createRoomTabGO->activeSelf());
    auto* fast = dynamic_cast<GameUI::ModesTabs::FastConnectTab*>(modes->ActiveTab());
    ASSERT_NE(fast, nullptr);
    // The mode is selected some steps after the tab becomes active, and the next line reads
    // through the pointer.
    ASSERT_TRUE(Drive([&] { return fast->SelectedMode() != nullptr; }));
    EXPECT_EQ(fast->SelectedMode()->_mapMode, MapMode::MODE::TEAM_DEATHMATCH);
    ASSERT_NE(player.Tap(fast->_createBattleBtn->gameObject()), nullptr);
    ASSERT_TRUE(Drive([] { return engine::Scenes::ActiveSceneName() == "LoadingBattle"; }));
    auto* window = engine::FindObjectOfType<LoadingBattleWindow>();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetRoomMode(), RoomMode::Fast);
}

TEST_F(ClientFlowsTest, TwoMembersOfOneClanExchangeAChatLine) {
    ASSERT_TRUE(ToMenu());
    const uint32_t me = Me();
    // The second member is driven by the test itself and shares the local server and network with
    // the client. This player founds the clan, and the signed-in one is added straight at the
    // backend.
    test::RemoteClanPlayer other(server.local, server.network, 6001);
    const int32_t cid = Api().Clans().Create(other.id, "Wolves", "WLF", 1);
    Api().Clans().AddMember(cid, me);
    backend::ProfileRecord profile = Api().State().Profile(me);
    profile.level = 10;  // clans take players from a level on
    Api().State().SetProfile(me, profile);

    // The next start finds the player in the clan and connects its session.
    NextStart();
    ASSERT_TRUE(ToMenu());
    // The second member has no loop of its own, so its connection is serviced in each step before
    // the condition is checked. With plain Drive its messages would not move and the waits on it
    // would run out.
    auto serviced = [&](const std::function<bool()>& done) {
        return Drive([&] {
            other.Service();
            return done();
        });
    };
    // Checks both ends: the client's session reports a connection and the server has the player in
    // the clan's room. Either may come first.
    ASSERT_TRUE(serviced([&] {
        auto* session = ClanNetworkManager::Instance();
        return session && session->Connected() && server.local.Clan().Room(cid).contains(me);
    })) << Errors();
    other.ConnectToClanServer();
    ASSERT_TRUE(serviced([&] { return other.Connected(); }));
    other.Relay(255, cid, other.Clan("reqjoin", "&cid=" + std::to_string(cid)));
    // The chat line is sent once the room holds both members, since it is meant to reach the
    // signed-in player there.
    ASSERT_TRUE(serviced([&] { return server.local.Clan().Room(cid).contains(other.id); }));

    other.Chat("hello from the other side");
    // The clan may still be null or its history empty, so both are tested before back() is used on
    // the messages.
    ASSERT_TRUE(serviced([&] {
        const auto& clan = LocalUser::Clan();
        return clan && !clan->ChatMessages().empty();
    }));
    EXPECT_EQ(LocalUser::Clan()->ChatMessages().back()->MessageText, "hello from the other side");

    ASSERT_TRUE(ClanNetworkManager::Instance()->SendChatMessage("hello back"));
    // Goes through the events the second member has received. GetIf yields null when the parameter
    // is missing or not a string, so other events of the same code are passed over.
    ASSERT_TRUE(serviced([&] {
        for (const auto& e : other.Events(200))
            if (const auto* text = e.parameters.GetIf<std::string>(uint8_t{100});
                text && *text == "hello back")
                return true;
        return false;
    }));
}

TEST_F(ClientFlowsTest, AFinishedFreeGoldVideoIsCreditedAndTheHeadBarCountsToIt) {
    backend::AdRewardSettings reward;
    reward.freeGoldVcur = 40;
    reward.freeGoldRcur = 3;
    // Set before the client goes to the menu, so the amounts are in place by the time it asks for
    // them.
    Api().Rewards().SetSettings(reward);
    ASSERT_TRUE(ToIdleMenu());
    ASSERT_TRUE(Drive([&] { return Shown("BtnFreeGold"); })) << Errors();
    // The balances are noted before the video, so the checks rest on the difference: with 100
    // money and 10 gems at the start, 140 and 13 are expected.
    const int32_t money = LocalUser::Money();
    const int32_t gems = LocalUser::Gems();

    ASSERT_EQ(player.Tap(Named("BtnFreeGold")), Named("BtnFreeGold"));
    // The video plays to its end; the popup tells of the grant.
    ASSERT_TRUE(Drive([&] { return Shown("FreeGemsPopup"); })) << Errors();
    ASSERT_TRUE(player.Tap(Named("FreeGemsPopup")->transform()->Find("BtnClose")->gameObject()));
    ASSERT_TRUE(Drive([&] {
        return LocalUser::Money() == money + 40 && LocalUser::Gems() == gems + 3;
    })) << Errors();
    // The backend's wallet must agree with the client's figures; otherwise the reward would exist
    // on the screen alone.
    const backend::Wallet wallet = Api().State().GetWallet(Me());
    EXPECT_EQ(wallet.money, LocalUser::Money());
    EXPECT_EQ(wallet.gems, LocalUser::Gems());

    auto* head = engine::FindObjectOfType<GameUI::MainMenuHead>();
    ASSERT_NE(head, nullptr);
    // The head bar runs up to the new amount instead of jumping, so its shown value is waited for.
    ASSERT_TRUE(Drive([&] {
        return head->_goldCountItem->ShownValue() == money + 40 &&
               head->_gemsCountItem->ShownValue() == gems + 3;
    }));
}

// The regions the settings window's region tab offers, in its order.
std::vector<std::string> OfferedRegions() {
    std::vector<std::pair<std::string, std::string>> items;  // item name, region
    for (auto* item : engine::FindObjectsOfType<GameUI::SettingsRegionItem>())
        items.push_back({item->gameObject()->name(), item->Region()});
    // The search promises no order, so items are sorted by object name, which carries their place
    // in the tab. Pairs compare by name first and by region if names are equal.
    std::sort(items.begin(), items.end());
    std::vector<std::string> regions;
    for (const auto& item : items)
        regions.push_back(item.second);
    return regions;
}

TEST_F(ClientFlowsTest, OnlyATesterIsOfferedTheDevelopmentRegion) {
    const std::vector<std::string> everyone{"EU", "NA", "SA", "AS", "OC"};
    // Uses EXPECT and not ASSERT because the lambda returns a value, and a GoogleTest ASSERT
    // returns without one. After a failed wait it therefore goes on and returns whatever is
    // offered.
    auto regionsShown = [&] {
        player.Tap(Named("BtnSettings"));
        EXPECT_TRUE(Drive([&] { return Shown("TabRegion"); })) << Errors();
        player.Tap(Named("TabRegion"));
        EXPECT_TRUE(Drive([&] { return OfferedRegions().size() >= everyone.size(); })) << Errors();
        return OfferedRegions();
    };
    ASSERT_TRUE(ToIdleMenu());
    // Comparing vectors checks the order too, and a sixth region would make it fail.
    EXPECT_EQ(regionsShown(), everyone);
    EXPECT_EQ(player.FindLabel("Development"), nullptr);

    // The backend's staff grant the tester right; the next start's profile
    // answer carries it.
    Api().Profile().SetStaffRights(Me(), {{"t", 1}});
    NextStart();
    ASSERT_TRUE(ToIdleMenu());
    std::vector<std::string> tester = everyone;
    // The development region is expected last, after the five that everyone gets.
    tester.push_back("DEV");
    EXPECT_EQ(regionsShown(), tester);
    EXPECT_NE(player.FindLabel("Development"), nullptr);
}

}  // namespace
