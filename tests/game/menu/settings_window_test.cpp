// The settings window driven like a player: its tabs, the language switch,
// the help links and the battle test toggles.

#include "game/menu/settings_window.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/scenes.h"
#include "engine/localization/localization.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_tools.h"
#include "game/foundation/exception_analytic.h"
#include "game/foundation/scenes_names.h"
#include "game/menu/settings_battle_tab.h"
#include "game/menu/settings_language_tab.h"
#include "game/menu/settings_other_tab.h"
#include "game/ui/ui_sounds.h"
#include "game/ui/ui_toggle.h"
#include "tests/game/menu/settings_fixture.h"
#include "tests/support/event_recorder.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::GameObject;

class SettingsWindowTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::ManualClock clock;
    // Members are built from top to bottom and destroyed in reverse, so the clock exists before
    // the runtime takes its address, and the runtime outlives the settings fixture that refers to
    // it. Keep this order.
    engine::Runtime runtime{&clock};
    test::SettingsFixture settings{runtime};

    std::string Text(const std::string& path) const {
        return settings.driver.Text(settings.Find(path));
    }
    // Codes come back in the order the items are found, so comparing the result with another list
    // checks order and count as well as content.
    std::vector<std::string> ShownLanguageCodes() const {
        std::vector<std::string> codes;
        for (auto* item : settings.window->gameObject()
                              ->GetComponentsInChildren<GameUI::SettingsLanguageTabItem>())
            codes.push_back(item->LanguageCode);
        return codes;
    }
};

TEST_F(SettingsWindowTest, LanguageTabListsEveryEnabledLanguageOnceAndSwitchRelabels) {
    // The texts expected below are English, so the language is fixed before the window opens.
    ASSERT_TRUE(engine::Localization::SetCurrentLanguageCode("en"));
    settings.Open();
    ASSERT_TRUE(settings.window->gameObject()->activeInHierarchy());
    settings.ShowTab("TabLanguage");
    const std::vector<std::string> codes = engine::Localization::EnabledLanguageCodes();
    ASSERT_GE(codes.size(), 2u);
    // Comparing whole vectors makes a missing, doubled or misplaced item fail alike.
    EXPECT_EQ(ShownLanguageCodes(), codes);
    EXPECT_EQ(Text("Title"), "Settings");
    EXPECT_EQ(Text("Tabs/TabOther"), "Other");

    // Shown again: the same items, none added.
    settings.ShowTab("TabOther");
    settings.ShowTab("TabLanguage");
    EXPECT_EQ(ShownLanguageCodes(), codes);

    test::EventRecorder played(UISounds::SoundPlayer);
    // Stays null if no item carries "ru"; the assertion after the loop stops the test before the
    // pointer is used.
    GameUI::SettingsLanguageTabItem* russian = nullptr;
    for (auto* item :
         settings.window->gameObject()->GetComponentsInChildren<GameUI::SettingsLanguageTabItem>())
        if (item->LanguageCode == "ru")
            russian = item;
    ASSERT_NE(russian, nullptr);
    EXPECT_EQ(russian->_flagSprite->spriteName(), "ru");
    // Tap hands back an object, and comparing it with the item proves that the tap landed there
    // and not on something else.
    ASSERT_EQ(settings.driver.Tap(russian->gameObject()), russian->gameObject());

    EXPECT_EQ(engine::Localization::CurrentLanguageCode(), "ru");
    // The window is not reopened after the tap, so labels already on screen must have changed
    // their text, including the tab caption outside the language list.
    EXPECT_EQ(Text("Title"), "Настройки");
    EXPECT_EQ(Text("Tabs/TabOther"), "Другое");
    EXPECT_EQ(played.Last<1>(), "UI Sounds/ui_btn_secondary");
}

TEST_F(SettingsWindowTest, LanguageWithoutFlagShowsTheLastFlagAndIsReported) {
    settings.Open();
    // The language tab has not been shown in this test; the true argument widens the search to
    // inactive objects.
    auto* item =
        settings.window->gameObject()->GetComponentInChildren<GameUI::SettingsLanguageTabItem>(
            true);
    ASSERT_NE(item, nullptr);
    // Filling the item by hand gets a code with no flag of its own into it without touching the
    // enabled languages. The sprite must then fall back to the last entry of its atlas, with
    // exactly one report left pending.
    item->Fill("xx-YY", {});
    const auto& flags = item->_flagSprite->atlas()->spriteList();
    EXPECT_EQ(item->_flagSprite->spriteName(), flags.back().name);
    EXPECT_EQ(ExceptionAnalytic::Instance()->PendingCount(), 1u);
}

TEST_F(SettingsWindowTest, HelpLinksOpenTheirAddressesWithASound) {
    settings.Open();
    auto* other = settings.window->GetTab<GameUI::SettingsOtherTab>();
    ASSERT_NE(other, nullptr);
    // Only the help and terms addresses are set here; the privacy and social buttons keep what the
    // window gave them.
    other->_helpURL = "https://help.example.org/";
    other->_termsURL = "https://terms.example.org/";
    settings.ShowTab("TabOther");
    test::EventRecorder played(UISounds::SoundPlayer);
    // Addresses are counted from this point, so the checks below index from the old size instead
    // of assuming an empty list.
    const size_t opened = engine::Application::OpenedURLs().size();

    settings.driver.Tap(settings.Find("ContentTabOther/BtnHelp"));
    settings.driver.Tap(settings.Find("ContentTabOther/BtnTerms"));
    settings.driver.Tap(settings.Find("ContentTabOther/BtnPrivacy"));
    settings.driver.Tap(settings.Find("ContentTabOther/BtnSocial"));

    const std::vector<std::string>& urls = engine::Application::OpenedURLs();
    // Four taps add three addresses but play four sounds: the two set above come first, and the
    // other two buttons together add just one, the default address. A button that opens nothing
    // still clicks.
    ASSERT_EQ(urls.size(), opened + 3);
    EXPECT_EQ(urls[opened], "https://help.example.org/");
    EXPECT_EQ(urls[opened + 1], "https://terms.example.org/");
    EXPECT_EQ(urls[opened + 2], GameUI::SettingsOtherTab::DEFAULT_URL);
    EXPECT_EQ(played.count(), 4u);
}

TEST_F(SettingsWindowTest, TutorialButtonReplaysTheBattleTutorialAtOnce) {
    int built = 0;
    // The scene builder only counts its calls, so the test can tell that the scene was really
    // built, and built once.
    engine::Scenes::Register(std::string(ScenesNames::Training), [&] { ++built; });
    settings.Open();
    test::EventRecorder replays(GameUI::SettingsOtherTab::OnTutorialReplay);
    settings.ShowTab("TabOther");
    settings.driver.Tap(settings.Find("ContentTabOther/BtnTutorial"));
    EXPECT_EQ(replays.count(), 1u);  // the menu tutorial will not follow
    // The replay event is expected before this step and the scene after it: one frame is enough to
    // build the scene and make it active.
    runtime.Step();
    EXPECT_EQ(built, 1);
    EXPECT_EQ(engine::Scenes::ActiveSceneName(), ScenesNames::Training);
}

TEST_F(SettingsWindowTest, BattleTabOnlyOutsideTheMenu) {
    settings.Open("Menu");
    // The hidden tab button must still be found, since it is dereferenced here; hiding means
    // inactive, not removed.
    EXPECT_FALSE(settings.Find("Tabs/TabBattle")->activeSelf());
    EXPECT_TRUE(settings.Find("Tabs/TabOther")->activeSelf());
}

class SettingsBattleTabTest : public SettingsWindowTest {
protected:
    // A battle map's lights (the warm one switched off) and popups camera.
    void SetUp() override {
        // The map and camera have to exist before the window opens, and they are marked to survive
        // a scene load, because the toggles checked later take their first state from them.
        GameObject* map = GameObject::Create("finish4");
        GameObject* lights = engine::ui::UITools::AddChild(map, "Lights");
        cold = engine::ui::UITools::AddChild(lights, GameUI::SettingsBattleTab::COLD_LIGHT_NAME);
        warm = engine::ui::UITools::AddChild(lights, GameUI::SettingsBattleTab::WARM_LIGHT_NAME);
        warm->SetActive(false);
        camera = GameObject::Create("Camera");
        // The object's name is plain, while the tag comes from the tab's own constant, so the tag
        // must be set for the tab to find it.
        camera->SetTag(GameUI::SettingsBattleTab::POPUPS_CAMERA_TAG);
        engine::DontDestroyOnLoad(map);
        engine::DontDestroyOnLoad(camera);
        settings.Open("map_finish");
        settings.ShowTab("TabBattle");
    }
    GameUI::Additional::UIToggle* Toggle(const char* name) const {
        return settings.Find(std::string("ContentTabBattle/") + name)
            ->GetComponent<GameUI::Additional::UIToggle>();
    }

    // Plain pointers to engine objects, filled in SetUp; the fixture does not own or free them.
    GameObject* cold = nullptr;
    GameObject* warm = nullptr;
    GameObject* camera = nullptr;
};

TEST_F(SettingsBattleTabTest, TogglesShowAndSwitchTheLightsAndTheCamera) {
    EXPECT_TRUE(settings.Find("Tabs/TabBattle")->activeSelf());
    // Starting states mirror the map: the warm light was switched off in SetUp, so its toggle
    // alone starts off. With equal lights a toggle that ignored them could pass.
    EXPECT_TRUE(Toggle("ColdLight")->State());
    EXPECT_FALSE(Toggle("WarmLight")->State());
    EXPECT_TRUE(Toggle("PopupsCamera")->State());

    // One tap flips one object: warm goes from off to on, cold and camera from on to off.
    settings.driver.Tap(Toggle("WarmLight")->gameObject());
    settings.driver.Tap(Toggle("ColdLight")->gameObject());
    settings.driver.Tap(Toggle("PopupsCamera")->gameObject());
    EXPECT_TRUE(warm->activeSelf());
    EXPECT_FALSE(cold->activeSelf());
    EXPECT_FALSE(camera->activeSelf());

    // The camera was found once, so it switches back on though now inactive.
    settings.driver.Tap(Toggle("PopupsCamera")->gameObject());
    EXPECT_TRUE(camera->activeSelf());

    // Hidden tab: its toggles no longer reach the map.
    settings.ShowTab("TabOther");
    // Flipped by a direct call, as the tab is no longer on show. The warm light was turned on by
    // the earlier tap, so a toggle still connected to the map would turn it off here.
    Toggle("WarmLight")->Toggle();
    EXPECT_TRUE(warm->activeSelf());
}

TEST_F(SettingsBattleTabTest, FieldOfViewChoicesCarryTheirValues) {
    std::vector<std::string> shown;
    // Captions rise by 5 from 45, so index 3 reads 45 + 3 * 5 = 60. Changing the number of choices
    // means changing this loop bound and the list together.
    for (int i = 0; i < 6; ++i)
        shown.push_back(Text("ContentTabBattle/Fov/Fov" + std::to_string(i) + "/Caption"));
    EXPECT_EQ(shown, (std::vector<std::string>{"45", "50", "55", "60", "65", "70"}));
}

}  // namespace
