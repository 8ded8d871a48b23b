// The home window and the head bar: counters that count to new values, the
// level-gated clan and leagues buttons, the free-gold poll, the back button
// and the level-gated tab button.

#include <gtest/gtest.h>

#include "game/foundation/custom_scene_manager.h"
#include "game/matchmaking/room_connectors.h"

#include <nlohmann/json.hpp>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/platform/scripted_platform.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_grid.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_test_driver.h"
#include "engine/ui/ui_tools.h"
#include "game/foundation/configuration.h"
#include "game/matchmaking/my_room_setting.h"
#include "game/menu/home_screen_template.h"
#include "game/menu/home_window.h"
#include "game/menu/main_menu_head.h"
#include "game/platform/ads_manager.h"
#include "game/platform/ads_types.h"
#include "game/profile/local_user.h"
#include "game/progression/achievement_manager.h"
#include "game/progression/quests_data.h"
#include "game/progression/quests_manager.h"
#include "game/ui/popup_manager.h"
#include "game/ui/small_notification_view.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/small_menu.h"

namespace {

using engine::GameObject;
using engine::ui::UITools;
using GameUI::HomeWindow;
using GameUI::MainMenuHead;
using GameUI::MainMenuHeadItem;

// Builds the windows and counters by hand from bare objects, so a test needs only the parts it
// looks at. Time moves only when a test steps the runtime, which makes the counting and polling
// times exact.
class HomeScreenTest : public ::testing::Test {
protected:
    MainMenuHeadItem* MakeCounter(int32_t value) {
        GameObject* go = GameObject::Create("Counter");
        auto* item = go->AddComponent<MainMenuHeadItem>();
        // The label has to exist before Fill, which writes the number into it. Fill shows the
        // value at once, without counting up to it.
        item->itemLabel = UITools::AddChild(go, "Value")->AddComponent<engine::ui::UILabel>();
        item->Fill(value);
        return item;
    }
    // The values a counter shows, one per frame while it changes.
    static std::vector<std::string> Watch(engine::Runtime& rt, MainMenuHeadItem* item,
                                          int32_t target, double seconds) {
        std::vector<std::string> seen{item->itemLabel->text()};
        // The first step is made inside this call, so the text is compared once before any frame
        // runs; otherwise that step could be missed. A text equal to the last one is not added
        // again.
        item->StartAmountChanging(target);
        if (item->itemLabel->text() != seen.back())
            seen.push_back(item->itemLabel->text());
        for (double t = 0; t < seconds; t += 1.0 / 60.0) {
            rt.Step();
            if (item->itemLabel->text() != seen.back())
                seen.push_back(item->itemLabel->text());
        }
        return seen;
    }
    HomeWindow* MakeHome() {
        GameObject* go = UITools::AddChild(menu.root, "HomeScreen");
        // The object is kept inactive while its fields are filled, so the window's enabling code
        // first runs at the last SetActive, with the buttons in place. The badges are left unset;
        // the badge test adds them itself.
        go->SetActive(false);
        auto* home = go->AddComponent<HomeWindow>();
        GameObject* grid = UITools::AddChild(go, "LeftBottom");
        home->_leftBottomBtnsGrid = grid->AddComponent<engine::ui::UIGrid>();
        home->_clansBtnGO = UITools::AddChild(grid, "Clans");
        home->_leaguesBtnGO = UITools::AddChild(grid, "Leagues");
        home->_freeGoldBtn = UITools::AddChild(go, "FreeGold");
        // Starts hidden, so a visible button later is the work of the window's poll and not of the
        // test's setup.
        home->_freeGoldBtn->SetActive(false);
        go->SetActive(true);
        return home;
    }

    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    engine::platform::ScriptedPlatform platform = engine::platform::ScriptedPlatform::Install();
    test::SmallMenu menu{runtime};
};

// The step is a tenth of the distance, but at least 1. From 1000 to 1005 a tenth is 0.5, which in
// whole numbers would never move, so the count goes by 1; from 0 to 1000 it goes by 100.
TEST_F(HomeScreenTest, ACounterStepsTowardsItsNewValue) {
    struct Case {
        int32_t from, to;
        std::vector<std::string> shown;
    };
    // From 100 to 125, eleven moves of 2 reach 122. The next would give 124, which is within 2.5
    // of the target, so 125 is shown instead. Downwards the same happens at 103: 101 is close
    // enough and becomes 100.
    const Case cases[] = {
        {1000, 1005, {"1 000", "1 001", "1 002", "1 003", "1 004", "1 005"}},
        {0, 1000, {"0", "100", "200", "300", "400", "500", "600", "700", "800", "900", "1 000"}},
        {30, 25, {"30", "29", "28", "27", "26", "25"}},
        // Steps of 2.5 move by 2; the last move lands within 2.5 of the target and ends there.
        {100,
         125,
         {"100", "102", "104", "106", "108", "110", "112", "114", "116", "118", "120", "122",
          "125"}},
        {125,
         100,
         {"125", "123", "121", "119", "117", "115", "113", "111", "109", "107", "105", "103",
          "100"}},
    };
    for (const Case& c : cases) {
        MainMenuHeadItem* item = MakeCounter(c.from);
        // At a tenth of a second per step, the longest case has twelve steps and ends well within
        // the 1.5 seconds.
        EXPECT_EQ(Watch(runtime, item, c.to, 1.5), c.shown) << c.from << "->" << c.to;
    }
}

TEST_F(HomeScreenTest, EachCountStepTakesATenthOfASecond) {
    MainMenuHeadItem* item = MakeCounter(1000);
    runtime.Step();
    item->StartAmountChanging(1005);
    EXPECT_EQ(item->itemLabel->text(), "1 001") << "the first step at once";
    // At 0.07 seconds the second step is not yet due; the next 0.03 bring the total to 0.1, when
    // it is.
    runtime.RunFor(0.07);
    EXPECT_EQ(item->itemLabel->text(), "1 001");
    runtime.RunFor(0.03);
    EXPECT_EQ(item->itemLabel->text(), "1 002");
}

TEST_F(HomeScreenTest, ANewChangeDuringACountRestartsFromTheValueShown) {
    MainMenuHeadItem* item = MakeCounter(0);
    item->StartAmountChanging(1000);
    runtime.RunFor(0.25);  // 100, 200, 300 shown
    ASSERT_EQ(item->itemLabel->text(), "300");
    // 300 back to 0: steps of 30 from the value shown.
    const auto shown = Watch(runtime, item, 0, 1.5);
    // Guards the index used below, as a count that never started would return a single text.
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown[1], "270");
    EXPECT_EQ(shown.back(), "0");
}

TEST_F(HomeScreenTest, TheHeadBarShowsTheProfileAndFollowsItsChanges) {
    LocalUser::SetMoney(1000);
    LocalUser::SetGems(0);
    LocalUser::SetName("Rook");
    LocalUser::SetLevel(7);
    LocalUser::SetMinExp(100);
    LocalUser::SetMaxExp(300);
    LocalUser::SetExp(150);
    GameObject* go = GameObject::Create("Head");
    // As with the home window, the fields are set while the object is inactive, since enabling the
    // bar fills them from the profile.
    go->SetActive(false);
    auto* head = go->AddComponent<MainMenuHead>();
    head->_goldCountItem = MakeCounter(0);
    head->_gemsCountItem = MakeCounter(0);
    head->_levelLabel = UITools::AddChild(go, "Level")->AddComponent<engine::ui::UILabel>();
    head->_playerNameLabel = UITools::AddChild(go, "Name")->AddComponent<engine::ui::UILabel>();
    head->_expProgressBar = UITools::AddChild(go, "Exp")->AddComponent<engine::ui::UISprite>();
    go->SetActive(true);
    runtime.Step();
    // After a single frame the whole amount is shown. The opening values are filled in directly; a
    // count from 0 would show a smaller number here.
    EXPECT_EQ(head->_goldCountItem->itemLabel->text(), "1 000");
    EXPECT_EQ(head->_gemsCountItem->itemLabel->text(), "0");
    EXPECT_EQ(head->_playerNameLabel->text(), "Rook");
    EXPECT_EQ(head->_levelLabel->text(), "7");
    // The bar shows progress within the level, not total experience: (150 - 100) / (300 - 100) =
    // 0.25. With 250 it becomes 150 / 200 = 0.75.
    EXPECT_FLOAT_EQ(head->_expProgressBar->fillAmount(), 0.25f);

    LocalUser::SetMoney(1005);
    LocalUser::SetGems(1000);
    // Gems go from 0 to 1000 in ten steps, the first at once and the last about 0.9 seconds later,
    // so 1.2 seconds are enough for both counters.
    runtime.RunFor(1.2);
    EXPECT_EQ(head->_goldCountItem->itemLabel->text(), "1 005");
    EXPECT_EQ(head->_gemsCountItem->itemLabel->text(), "1 000");
    LocalUser::SetExp(250);
    EXPECT_FLOAT_EQ(head->_expProgressBar->fillAmount(), 0.75f);

    // Disabled it stops following.
    go->SetActive(false);
    LocalUser::SetName("Bishop");
    // The label keeps the old name, which shows that the bar gave up its subscription to the
    // profile when it was disabled.
    EXPECT_EQ(head->_playerNameLabel->text(), "Rook");
}

// Uses the bar as the game builds it, because the setting under test belongs to the built label.
// ShownText gives what the player would see, so a tag treated as markup would be missing from it.
TEST_F(HomeScreenTest, TheBuiltHeadBarShowsThePlayersNameAsWritten) {
    LocalUser::SetName("[FF0000]Admin[-]");
    MainMenuHead* head = GameUI::BuildMainMenuHead(menu.root);
    runtime.Step();
    ASSERT_NE(head->_playerNameLabel, nullptr);
    EXPECT_EQ(engine::ui::UITestDriver::ShownText(*head->_playerNameLabel), "[FF0000]Admin[-]");
    for (const char* name : {"[b]Rook[/b]", "[url=x]me[/url]", "a[[]b", "Plain"}) {
        LocalUser::SetName(name);
        // The name changes while the bar is enabled and is compared without a frame in between, so
        // the label must follow the change directly.
        EXPECT_EQ(engine::ui::UITestDriver::ShownText(*head->_playerNameLabel), name);
    }
}

TEST_F(HomeScreenTest, TheBackButtonRunsItsHandlerInsteadOfGoingBack) {
    menu.Build({GameUI::WindowType::Home, GameUI::WindowType::Shop});
    menu.RunFade();
    // Going to the shop from home gives the back button a place to return to. Without this step,
    // staying in the shop would prove nothing.
    menu.wm->FadeOutShow(GameUI::WindowType::Shop);
    menu.RunFade();
    GameObject* go = GameObject::Create("Head");
    auto* head = go->AddComponent<MainMenuHead>();
    int handled = 0;
    head->SetBackBtnClickHandler([&] { ++handled; });
    head->OnBackBtnClicked();
    menu.RunFade();
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(menu.wm->ActiveWindow()->Type(), GameUI::WindowType::Shop);
    // An empty function takes the handler away, and the button goes back through the windows
    // again.
    head->SetBackBtnClickHandler({});
    head->OnBackBtnClicked();
    menu.RunFade();
    EXPECT_EQ(menu.wm->ActiveWindow()->Type(), GameUI::WindowType::Home);
}

TEST_F(HomeScreenTest, ClanAndLeaguesButtonsAppearAtTheirLevel) {
    menu.Build({GameUI::WindowType::Home});
    // One setting gates both buttons: although it is named for clans, the leagues button appears
    // at the same level. The level itself is included, so 4 hides and 5 shows.
    Configuration::SetMinLevelToEnterClan(5);
    LocalUser::SetLevel(4);
    HomeWindow* home = MakeHome();
    EXPECT_FALSE(home->_clansBtnGO->activeSelf());
    EXPECT_FALSE(home->_leaguesBtnGO->activeSelf());
    LocalUser::SetLevel(5);
    // No frame is run after the level changes, so the window must react to the change itself and
    // not to a poll.
    EXPECT_TRUE(home->_clansBtnGO->activeSelf());
    EXPECT_TRUE(home->_leaguesBtnGO->activeSelf());

    // Disabled, the window no longer follows the level.
    home->gameObject()->SetActive(false);
    LocalUser::SetLevel(3);
    // At level 3 an enabled window would hide the button. activeSelf reads the button's own flag,
    // so it stays true although the window above it is inactive.
    EXPECT_TRUE(home->_clansBtnGO->activeSelf());
}

TEST_F(HomeScreenTest, TheFreeGoldButtonShowsAtThePollAfterAVideoBecameAvailable) {
    menu.Build({GameUI::WindowType::Home});
    ADSManager::Initialize();
    HomeWindow* home = MakeHome();
    runtime.RunFor(5.0);
    EXPECT_FALSE(home->_freeGoldBtn->activeSelf());
    // A video is made ready for each of the listed places, at about 5 seconds. The button must not
    // react at once, as availability is read only at the polls.
    for (Torva::ADS::ADSType type : Torva::ADS::kPlaces)
        platform.ads->ready.emplace(*Torva::ADS::PlacementId(type));
    runtime.RunFor(0.9);
    EXPECT_FALSE(home->_freeGoldBtn->activeSelf()) << "between two polls";
    // The total is now about 6.1 seconds, just past a poll; at 5.9 the button was still hidden.
    runtime.RunFor(0.2);
    EXPECT_TRUE(home->_freeGoldBtn->activeSelf()) << "at the poll of 6 s";
    EXPECT_TRUE(home->HaveAds());

    // The hour's only free-gold video watched: the button hides for good.
    home->OnOpenFreeGoldChestBtnClicked();
    runtime.RunFor(0.1);
    EXPECT_FALSE(home->_freeGoldBtn->activeSelf());
    EXPECT_TRUE(home->EndAds());
    // Two hours are more than the hour that limits the video, and videos were made ready earlier,
    // yet the window must not bring the button back once its ads have ended.
    runtime.RunFor(3600.0 * 2, 1.0);
    EXPECT_FALSE(home->_freeGoldBtn->activeSelf());
}

TEST_F(HomeScreenTest, TheBattleButtonStartsAQuickBattleOnAnyModeAndMapBehindTheWaitingPopup) {
    menu.Build({GameUI::WindowType::Home});
    HomeWindow* home = MakeHome();
    // No quick battle exists until the button is pressed; the window creates it in the click
    // handler.
    EXPECT_EQ(home->QuickBattle(), nullptr);
    home->OnBattleBtnClicked();
    EXPECT_TRUE(menu.Popups()->IsContained(PopupType::WaitingPopup));
    ASSERT_NE(home->QuickBattle(), nullptr);
    const auto& room = home->QuickBattle()->Room();
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->RoomMode, RoomMode::Fast);
    // No mode and the map name "Default" are the values that the room list's suitability check
    // takes as any mode and any map, so the quick battle does not narrow the search.
    EXPECT_EQ(room->GameMode(), MapMode::MODE::NONE);
    EXPECT_EQ(room->MapSystemName(), "Default");
    // The road goes through the battle loading scene.
    EXPECT_EQ(CustomSceneManager::Instance()->CurrentLoaded(), "LoadingBattle");
}

TEST_F(HomeScreenTest, ATabButtonBelowItsLevelIsLockedAndItsOverlayExplains) {
    menu.Build({GameUI::WindowType::Home});
    LocalUser::SetLevel(1);
    GameObject* go = GameObject::Create("TabBtn");
    go->SetActive(false);
    auto* button = go->AddComponent<UIAccessLimitation::OpenTabButton>();
    UITools::AddWidgetCollider(go, true);
    button->_buttonComp = go->AddComponent<engine::ui::UIButton>();
    button->_blockedPanelObj = UITools::AddChild(go, "Lock");
    button->_blockedPanelObj->SetActive(false);
    button->_tabScrollContent = UITools::AddChild(go, "Scroll");
    // The window type decides which level the tab needs. It must be set before the object is
    // activated, since the lock is already expected right after that, without a frame.
    button->_winType = GameUI::WindowType::Modes;
    go->SetActive(true);
    EXPECT_FALSE(button->_buttonComp->isEnabled());
    EXPECT_TRUE(button->_blockedPanelObj->activeSelf());
    // The scroll content was active when created, so the lock has to switch it off as well as
    // disable the button.
    EXPECT_FALSE(button->_tabScrollContent->activeSelf());
    // The overlay has its own handler, because the disabled button itself can no longer explain
    // why the tab is closed.
    button->OnBlockItemClicked();
    EXPECT_TRUE(menu.Popups()->IsContained(PopupType::GameErrorPopup));
}

}  // namespace

namespace {

// The count label sits below _MainObj, so switching that one object hides the number and its
// background together while the view's own object stays active. It starts hidden, so a visible
// badge means that a count was set.
SmallNotificationView* MakeBadge(GameObject* parent, const char* name) {
    auto* badge = UITools::AddChild(parent, name)->AddComponent<SmallNotificationView>();
    badge->_MainObj = UITools::AddChild(badge->gameObject(), "Back");
    badge->_countLabel =
        UITools::AddChild(badge->_MainObj.Get(), "Count")->AddComponent<engine::ui::UILabel>();
    badge->_MainObj->SetActive(false);
    return badge;
}

// Follows the badges through claims with the window enabled, disabled and enabled again. The
// models are filled before the window exists, so the first counts come from the enabling code and
// not from change events.
TEST_F(HomeScreenTest, TheBadgesCountWaitingRewardsAndFollowClaimsWhileEnabled) {
    menu.Build({GameUI::WindowType::Home, GameUI::WindowType::Contracts});
    menu.RunFade();
    AchievementManager* model = AchievementManager::Instance();
    const auto ach = nlohmann::json::parse(R"([
        {"id": 1, "i": "10101", "v": 10, "r": 5, "ul": 1, "rT": 1, "ena": true},
        {"id": 2, "i": "10102", "v": 20, "r": 5, "ul": 1, "rT": 1, "ena": true},
        {"id": 3, "i": "10201", "v": 5, "r": 1, "ul": 1, "rT": 2, "ena": true},
        {"id": 4, "i": "10301", "v": 5, "r": 1, "ul": 1, "rT": 2, "ena": true}])");
    // The base list goes in first, since the player's rows name its entries by id. Ids 1 and 2 are
    // the two levels of chain 101, id 3 belongs to chain 102, and id 4 has no row for the player
    // and adds nothing to the badge.
    model->InitBaseList(&ach);
    const auto uach = nlohmann::json::parse(
        R"([{"i":1,"v":10,"c":true},{"i":2,"v":20,"c":true},{"i":3,"v":5,"c":true}])");
    model->ParseUserAchievements(&uach);
    // Replacing a contract is allowed and its reminder never seen.
    Quests::QuestsCodedData today;
    today.AllowCancel = true;
    Quests::QuestsManager::Instance()->OnCodedQuestsDataUpdated(today);

    HomeWindow* home = MakeHome();
    // MakeHome returns an enabled window without badges. It is disabled while they are attached,
    // so that enabling it again counts into them.
    home->gameObject()->SetActive(false);
    home->_contractsNotification = MakeBadge(home->gameObject(), "Contracts");
    home->_achievementsNotifications = MakeBadge(home->gameObject(), "Achievements");
    home->gameObject()->SetActive(true);
    // One waiting level per achievement counts: 101 and 102.
    EXPECT_EQ(home->_achievementsNotifications->_countLabel->text(), "2");
    EXPECT_TRUE(home->_achievementsNotifications->_MainObj->activeSelf());
    EXPECT_EQ(home->_contractsNotification->_countLabel->text(), "1");

    // A claim answered: the badge follows at once.
    Achievement* first = model->Chain(101)->at(0);
    first->SetHasTakenReward(true);
    // The shown list is moved on to the chain's next level before the claim is announced, as the
    // badge counts when the announcement comes. Level 2 of chain 101 is waiting too, so the total
    // stays at 2.
    model->UpdateAchievementInShownList(model->GetLastSuitableToProcessAchievementLevel(101));
    model->OnAchievementRewardTaken(*first);
    EXPECT_EQ(home->_achievementsNotifications->_countLabel->text(), "2")
        << "101 now shows its waiting level 2";
    Achievement* gems = model->Chain(102)->at(0);
    gems->SetHasTakenReward(true);
    // Chain 102 has a single level, so nothing takes its place and the count falls from 2 to 1.
    model->OnAchievementRewardTaken(*gems);
    EXPECT_EQ(home->_achievementsNotifications->_countLabel->text(), "1");

    // Disabled, the window no longer follows; enabled, it counts again.
    home->gameObject()->SetActive(false);
    Achievement* second = model->Chain(101)->at(1);
    second->SetHasTakenReward(true);
    model->OnAchievementRewardTaken(*second);
    // The claim was announced while the window was disabled, so the badge still shows the old 1;
    // the recount on enabling brings it to 0.
    EXPECT_EQ(home->_achievementsNotifications->_countLabel->text(), "1");
    // Opening the contracts marks the reminder seen.
    home->OnContactsBtnClicked();
    home->gameObject()->SetActive(true);
    EXPECT_EQ(home->_achievementsNotifications->_countLabel->text(), "0");
    // At zero the badge hides its main object but still writes "0" into the label, so both can be
    // checked.
    EXPECT_FALSE(home->_achievementsNotifications->_MainObj->activeSelf());
    EXPECT_EQ(home->_contractsNotification->_countLabel->text(), "0");
}

}  // namespace
