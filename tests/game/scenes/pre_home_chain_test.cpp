// The pre-home popup chain of the menu scene with queued events, chests
// holding drops and the one-time sign-up offer, against the local backend.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scenes.h"
#include "engine/platform/scripted_platform.h"
#include "engine/ui/ui_test_driver.h"
#include "game/foundation/configuration.h"
#include "game/foundation/scenes_names.h"
#include "game/net/auth.h"
#include "game/profile/inventory.h"
#include "game/profile/local_user.h"
#include "game/progression/achievement_manager.h"
#include "game/progression/game_events.h"
#include "game/progression/new_level_popup.h"
#include "game/progression/reward_achievment_popup.h"
#include "game/scenes/menu_scene_manager.h"
#include "game/scenes/start_up_scenes.h"
#include "game/shop/chest_opening_popup.h"
#include "game/shop/inventory_chests.h"
#include "game/shop/shop_chests_manager.h"
#include "game/shop/shop_manager.h"
#include "game/ui/windows_manager.h"
#include "tests/game/progression/progression_fixture.h"
#include "tests/support/small_menu.h"

namespace {

// Declaration order matters here: the menu is built on f.runtime, so f must come first. The
// subscription comes last and is therefore destroyed first, while the list its callback writes to
// still exists.
class PreHomeChainTest : public ::testing::Test {
protected:
    // Builds a menu with the Home window alone and lets its fade finish before subscribing, so
    // kinds holds just the popups opened after that point, in opening order.
    PreHomeChainTest() {
        menu.Build({GameUI::WindowType::Home});
        menu.RunFade();
        opened = menu.Popups()->OnPopupOpen.Subscribe(
            [this](GameUI::PopupInfo* p) { kinds.push_back(p->CurrentType()); });
    }
    // Adding the manager is enough to start the chain: the tests find popups after these three
    // frames without calling ProcessPreHomeUISequence first. Whatever the chain should react to,
    // such as events, chests, the guest state or the banner setting, must be in place before this
    // call.
    MenuSceneManager* StartMenuScene() {
        auto* manager = engine::GameObject::Create("MenuScene")->AddComponent<MenuSceneManager>();
        f.runtime.RunFrames(3);
        return manager;
    }
    // Queues the event on the backend alone; the client's manager gets it through LoadEvents. The
    // reward and chest fields are the same for every event, so tests tell events apart by id, type
    // and level.
    void AddEvent(int32_t id, int32_t type, int32_t level) {
        f.Api().Progress().AddEvent(
            f.userId,
            {.id = id, .type = type, .level = level, .vcur = 10, .chestId = 2, .chestSlot = 1});
    }
    // Hands the backend's queue straight to the client's event manager without a web request. It
    // has to run after the last AddEvent and before the scene starts, or the chain would miss
    // events.
    void LoadEvents() {
        const auto evs = f.Api().Progress().EventsJson(f.userId);
        const engine::json::Context ctx("evs");
        for (size_t i = 0; i < evs.size(); ++i)
            events->AddToList(GameEvent::FromJson(evs[i], ctx.Element(i)));
    }
    // withDrops decides whether the chain has anything to show: a chest given a Result, here one
    // VCUR item of 5, gets a popup, while one left without it is passed over.
    static std::shared_ptr<Chest> OwnedChest(int32_t id, int32_t slot, bool withDrops) {
        GameLogic::JSON::JSON_Chest record;
        record.i = id;
        record.t = static_cast<int32_t>(Chest::ChestType::IRON);
        auto chest = std::make_shared<Chest>(record);
        chest->Slot = slot;
        if (withDrops) {
            chest->Result = std::make_shared<ChestResult>();
            chest->Result->Items = {{ChestResult::DropType::VCUR, 0, 5}};
        }
        return chest;
    }
    // Gives null when no chest popup is contained, so the tests use it to check for absence as
    // well as to reach the popup.
    GameUI::ChestOpeningPopup* OpenChestPopup() const {
        return dynamic_cast<GameUI::ChestOpeningPopup*>(
            menu.Popups()->GetPopupIfItContained(PopupType::ChestOpeningPopup));
    }

    test::ProgressionFixture f;
    engine::LogCapture log;
    engine::platform::ScriptedPlatform platform = engine::platform::ScriptedPlatform::Install();
    test::SmallMenu menu{f.runtime};
    GameEventsManager* events = GameEventsManager::Instance();
    std::vector<PopupType> kinds;
    engine::Subscription opened;
};

TEST_F(PreHomeChainTest, WithNothingToAcknowledgeTheChainShowsNothingAndEndsAtOnce) {
    Auth::SetIsGuest(false);
    // The banner is switched on, so being registered is what keeps the offer away in this test.
    Configuration::SetENABLE_GOOGLE_SIGNUP_BANNER(1);
    MenuSceneManager* manager = StartMenuScene();
    EXPECT_TRUE(kinds.empty()) << "not even the waiting popup";
    int done = 0;
    // Runs the chain a second time with a callback, because the run begun by the scene gives the
    // test nothing to count.
    manager->ProcessPreHomeUISequence([&] { ++done; });
    f.runtime.RunFrames(2);
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(kinds.empty());
    EXPECT_EQ(Configuration::ENABLE_GOOGLE_SIGNUP_BANNER(), 1) << "a registered player keeps it";
}

TEST_F(PreHomeChainTest, BattleChestsAreConfirmedWithoutAPopup) {
    AddEvent(1, 16, 0);
    AddEvent(2, 16, 0);
    LoadEvents();
    std::vector<int32_t> confirmed;
    // Subscribed before the scene starts so that no confirmation is missed. An event processed
    // without success is not counted.
    auto sub =
        events->OnEventProcessingDone.Subscribe([&](bool ok, const std::string&, GameEvent& e) {
            if (ok)
                confirmed.push_back(e.EventID);
        });
    StartMenuScene();
    // Confirming needs answers from the backend, so the web is driven until both ids have arrived.
    ASSERT_TRUE(f.web.Drive([&] { return confirmed.size() == 2; }));
    EXPECT_TRUE(kinds.empty());
    EXPECT_EQ(f.chests.size(), 2u);
}

TEST_F(PreHomeChainTest, EachChestWithDropsGetsItsPopupInListOrder) {
    // This is a reference to the inventory's own list, so the assignment below replaces what the
    // player owns.
    auto& chests = Inventory::Instance()->Chests();
    // Chest 12 has no drops and stands between two that do. The expected order 11, 13 shows that
    // it is skipped without ending the chain.
    chests = {OwnedChest(11, 1, true), OwnedChest(12, 2, false), OwnedChest(13, 3, true)};
    ShopChestsManager* operations = ShopManager::Instance()->ChestsManager();
    StartMenuScene();
    ASSERT_FALSE(kinds.empty());
    EXPECT_EQ(kinds.front(), PopupType::WaitingPopup);
    auto* waiting = menu.Popups()->GetPopupIfItContained(PopupType::WaitingPopup);
    // The waiting popup may be gone already or still be held but inactive; both are accepted.
    EXPECT_TRUE(!waiting || !waiting->gameObject()->activeSelf()) << "shown only for a frame";
    std::vector<int32_t> shown;
    for (int i = 0; i < 2; ++i) {
        GameUI::ChestOpeningPopup* popup = OpenChestPopup();
        ASSERT_NE(popup, nullptr) << "popup " << i;
        shown.push_back(popup->CurrentChest()->ID);
        // The player takes the drops; the backend's answer completes the chest.
        auto chest = popup->CurrentChest();
        // The chest leaves the inventory before its completion is raised, so the list no longer
        // holds it when the chain goes on to the next one.
        InventoryChests::RemoveChest(chest);
        operations->OnChestCompletedEvent(chest);
        f.runtime.RunFrames(2);
    }
    EXPECT_EQ(shown, (std::vector<int32_t>{11, 13}));
    EXPECT_EQ(OpenChestPopup(), nullptr);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), PopupType::ChestOpeningPopup), 2);
    EXPECT_FALSE(menu.Popups()->IsContained(PopupType::WaitingPopup));
}

TEST_F(PreHomeChainTest, AChestPopupClosedByAnErrorDoesNotHoldTheChain) {
    Inventory::Instance()->Chests() = {OwnedChest(11, 1, true)};
    // The type 10 event gives the chain something to show after the chest; its NewLevelPopup is
    // the proof that the chain moved on.
    AddEvent(5, 10, 4);
    LoadEvents();
    StartMenuScene();
    ASSERT_NE(OpenChestPopup(), nullptr);
    // The chest stays in the inventory and no completion is raised, so the error alone has to
    // release the chain.
    ShopManager::Instance()->ChestsManager()->OnChestErrorEvent(ErrorInfo::CODE::CHEST_NOT_FOUND,
                                                                "ch");
    f.runtime.RunFrames(3);
    EXPECT_TRUE(menu.Popups()->IsContained(PopupType::NewLevelPopup));
}

TEST_F(PreHomeChainTest, ThreeNewLevelsGetOnePopupHandedTheFirst) {
    AddEvent(1, 10, 4);
    AddEvent(2, 10, 5);
    AddEvent(3, 10, 6);
    LoadEvents();
    Auth::SetIsGuest(true);
    Configuration::SetENABLE_GOOGLE_SIGNUP_BANNER(1);
    StartMenuScene();
    auto* popup = dynamic_cast<GameUI::NewLevelPopup*>(
        menu.Popups()->GetPopupIfItContained(PopupType::NewLevelPopup));
    ASSERT_NE(popup, nullptr);
    ASSERT_NE(popup->CurrentEvent(), nullptr);
    // Levels 4, 5 and 6 were loaded in that order, and the popup carries the first of them.
    EXPECT_EQ(popup->CurrentEvent()->Level, 4);
    EXPECT_FALSE(menu.Popups()->IsContained(PopupType::SignUpForGooglePlayPopup))
        << "held until the level popup closes";
    // Stands for the player closing the popup. The chain needs a few frames to go on, and it goes
    // to the sign-up offer, not to further popups for levels 5 and 6.
    popup->Destroy();
    f.runtime.RunFrames(3);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), PopupType::NewLevelPopup), 1);
    EXPECT_TRUE(menu.Popups()->IsContained(PopupType::SignUpForGooglePlayPopup));
}

TEST_F(PreHomeChainTest, TheBattlesAchievementsComeAfterTheNewLevelAndHoldTheChainUntilClosed) {
    const auto ach = nlohmann::json::parse(f.Api().Achievements().BaseList().dump());
    AchievementManager* model = AchievementManager::Instance();
    // The base list has to be loaded before the achievements below are made, since each of them
    // looks up its entry by sub ID.
    model->InitBaseList(&ach);
    const auto none = nlohmann::json::array();
    model->ParseUserAchievements(&none);
    std::vector<std::shared_ptr<Achievement>> battle = {
        std::make_shared<Achievement>(10101, 25, 25, 500, model->GetAchievementBySubID(10101)),
        std::make_shared<Achievement>(10201, 10, 10, 400, model->GetAchievementBySubID(10201))};
    // The battle's achievements are collected before the scene starts, so that the chain finds
    // them waiting in the model.
    model->CollectDoneAchievements(battle);
    AddEvent(1, 10, 4);
    LoadEvents();
    Auth::SetIsGuest(true);
    Configuration::SetENABLE_GOOGLE_SIGNUP_BANNER(1);
    MenuSceneManager* manager = StartMenuScene();

    auto* level = menu.Popups()->GetPopupIfItContained(PopupType::NewLevelPopup);
    ASSERT_NE(level, nullptr);
    // The order under test is new level, then achievements, then sign-up offer. At each stage the
    // test checks that a later popup has not opened yet.
    EXPECT_FALSE(menu.Popups()->IsContained(PopupType::RewardAchievmentPopup));
    level->Destroy();
    f.runtime.RunFrames(3);
    auto* rewards = dynamic_cast<GameUI::RewardAchievmentPopup*>(
        menu.Popups()->GetPopupIfItContained(PopupType::RewardAchievmentPopup));
    ASSERT_NE(rewards, nullptr);
    ASSERT_EQ(rewards->Achievements().size(), 2u);
    EXPECT_EQ(rewards->Achievements()[1]->AchievementID(), 10201);
    EXPECT_TRUE(model->GetDoneAchievements().empty()) << "handed over once";
    EXPECT_FALSE(menu.Popups()->IsContained(PopupType::SignUpForGooglePlayPopup));

    // Neither level is complete on the server: both claims are refused and
    // the popup closes all the same.
    rewards->OnOKBtnClicked();
    ASSERT_TRUE(f.web.Drive(
        [&] { return menu.Popups()->IsContained(PopupType::SignUpForGooglePlayPopup); }));
    EXPECT_FALSE(menu.Popups()->IsContained(PopupType::RewardAchievmentPopup));
    // One claim is sent for each of the two achievements, even though the backend refuses them.
    EXPECT_EQ(f.web.Calls("pl", "ra").size(), 2u);

    // The next menu start has no battle achievements left to show.
    menu.Popups()->GetPopupIfItContained(PopupType::SignUpForGooglePlayPopup)->Destroy();
    f.runtime.RunFrames(2);
    // An empty callback is accepted. The count below stays at 1 because the model gave up its done
    // achievements in the first run.
    manager->ProcessPreHomeUISequence({});
    f.runtime.RunFrames(3);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), PopupType::RewardAchievmentPopup), 1);
}

TEST_F(PreHomeChainTest, AGuestIsOfferedTheSignUpOncePerProcess) {
    Auth::SetIsGuest(true);
    Configuration::SetENABLE_GOOGLE_SIGNUP_BANNER(1);
    MenuSceneManager* manager = StartMenuScene();
    auto* offer = menu.Popups()->GetPopupIfItContained(PopupType::SignUpForGooglePlayPopup);
    ASSERT_NE(offer, nullptr);
    // Showing the offer turns the banner setting from 1 to 0. The second run therefore ends at
    // once, although the player is still a guest.
    EXPECT_EQ(Configuration::ENABLE_GOOGLE_SIGNUP_BANNER(), 0);
    int done = 0;
    offer->Destroy();
    f.runtime.RunFrames(2);
    // The next menu start of the same process.
    manager->ProcessPreHomeUISequence([&] { ++done; });
    f.runtime.RunFrames(2);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), PopupType::SignUpForGooglePlayPopup), 1);
}

}  // namespace

namespace {

TEST_F(PreHomeChainTest, TheMenuSceneShowsTheHomeWindowUnderTheHeadBar) {
    LocalUser::SetLevel(12);
    LocalUser::SetMoney(2500);
    // Unlike the tests above, this one loads the registered "Menu" scene by name, so the set-up of
    // the real scene is covered too. Level and money are set first because the head bar shows
    // them.
    game::scenes::RegisterStartUpScenes();
    engine::Scenes::Load(ScenesNames::Menu);
    f.runtime.RunFrames(30);
    GameUI::WindowsManager* wm = GameUI::WindowsManager::Instance();
    ASSERT_NE(wm, nullptr);
    ASSERT_NE(wm->ActiveWindow(), nullptr);
    EXPECT_EQ(wm->ActiveWindow()->Type(), GameUI::WindowType::Home);
    engine::ui::UITestDriver driver{&f.runtime};
    EXPECT_TRUE(driver.IsShown(driver.Find("Menu/MainMenuHead")));
    EXPECT_EQ(driver.Text("Menu/MainMenuHead/LeftPanel/Level"), "12");
    // Thousands are set apart by a space, so 2500 reads "2 500".
    EXPECT_EQ(driver.Text("Menu/MainMenuHead/Gold/Value"), "2 500");
    EXPECT_NE(driver.Find("Menu/Home/ChestPanel/Slot4"), nullptr);
}

}  // namespace
