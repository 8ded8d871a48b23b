// The settings window's option tabs: what leaving it stores, the sliders'
// ends and labels, the timed quality change, the debug resolution factors
// and the region change that restarts the game.

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/scenes.h"
#include "engine/render/quality_settings.h"
#include "engine/settings/settings.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_progress_bar.h"
#include "engine/ui/ui_tools.h"
#include "game/foundation/custom_scene_manager.h"
#include "game/foundation/exception_analytic.h"
#include "game/foundation/options_manager.h"
#include "game/foundation/scenes_names.h"
#include "game/matchmaking/local_user_access.h"
#include "game/menu/settings_debug_tab.h"
#include "game/menu/settings_game_tab.h"
#include "game/menu/settings_media_tab.h"
#include "game/menu/settings_region_tab.h"
#include "game/net/auth.h"
#include "game/net/web_urls.h"
#include "game/profile/local_user.h"
#include "game/ui/popup_manager.h"
#include "game/ui/ui_sounds.h"
#include "game/ui/ui_toggle.h"
#include "tests/game/menu/settings_fixture.h"
#include "tests/support/event_recorder.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::GameObject;

// Works the settings window through its controls and checks the effect in OptionsManager, the
// stored settings, the quality level or the region. SettingsFixture opens the window in a named
// scene, and the tests tap buttons or move sliders found by path, then run frames where an effect
// takes time. Options, permissions, region and stored keys are global state, so whatever a tab
// should show at first has to be set before Open. The keys listed here are the ones that leaving
// the window must store.
const std::vector<std::string> kOptionKeys{
    "smute",  "sma",     "smu",      "sme",           "qli",       "resKoef", "aframrate",
    "vsync2", "uautosh", "uautoaim", "switchWScheme", "cmsensity", "cminvert"};

class SettingsOptionsTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    // Holds a reference to the runtime, so it has to be declared after it.
    test::SettingsFixture settings{runtime};

    GameObject* Find(const std::string& path) const { return settings.Find(path); }
    // The path must exist: Find gives null for an unknown path, and that result is used here
    // without a check.
    engine::ui::UISlider* Slider(const std::string& path) const {
        return Find(path)->GetComponent<engine::ui::UISlider>();
    }
    std::string Text(const std::string& path) const { return settings.driver.Text(Find(path)); }
    // The region items top to bottom, as the grid shows them; "*" marks
    // the selected one.
    std::vector<std::string> Items() const {
        // The order in which the components are returned is not relied on. Sorting by height, with
        // the larger y first, gives the order seen on screen.
        std::vector<GameUI::SettingsRegionItem*> shown =
            Find("ContentTabRegion/Grid")->GetComponentsInChildren<GameUI::SettingsRegionItem>();
        std::sort(shown.begin(), shown.end(), [](const auto* a, const auto* b) {
            return a->transform()->localPosition().y > b->transform()->localPosition().y;
        });
        // An entry reads like "Region_0:EU*": object name, region code and the selection mark, so
        // one comparison covers order, content and selection.
        std::vector<std::string> items;
        for (auto* item : shown)
            items.push_back(item->gameObject()->name() + ":" + item->Region() +
                            (item->_active->activeSelf() ? "*" : ""));
        return items;
    }
    // Goes through kOptionKeys in order, so the result equals that list exactly when all its keys
    // are stored. Stored keys outside the list are not reported.
    static std::vector<std::string> StoredKeys() {
        std::vector<std::string> keys;
        for (const std::string& key : kOptionKeys)
            if (engine::Settings::HasKey(key))
                keys.push_back(key);
        return keys;
    }
};

struct LeaveCase {
    const char* name;
    // A plain function pointer is enough, because the lambdas given below capture nothing.
    void (*leave)(GameUI::WindowsManager* wm);
    // Lets the test framework print the case by its name in place of its raw bytes.
    friend void PrintTo(const LeaveCase& c, std::ostream* os) { *os << c.name; }
};

class LeaveTest : public SettingsOptionsTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(LeaveTest, LeavingTheWindowStoresEveryOption) {
    settings.Open();
    // Opening stores nothing, so the keys found at the end come from leaving the window.
    EXPECT_TRUE(StoredKeys().empty());
    GetParam().leave(settings.menu.wm);
    // Changing windows takes a fade, and the active window is checked after that has run.
    settings.menu.RunFade();
    EXPECT_NE(settings.menu.wm->ActiveWindow(), settings.window);
    EXPECT_EQ(StoredKeys(), kOptionKeys);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, LeaveTest,
    ::testing::Values(LeaveCase{"AnotherWindow",
                                [](GameUI::WindowsManager* wm) {
                                    wm->FadeOutShow(GameUI::WindowType::Home);
                                }},
                      LeaveCase{"Back", [](GameUI::WindowsManager* wm) { wm->ShowPrevWindow(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsOptionsTest, DestroyingTheWindowStoresEveryOption) {
    settings.Open();
    // Cleared after opening, so the keys found afterwards can come only from destroying the
    // window.
    engine::Settings::DeleteAll();
    engine::DestroyImmediate(settings.window->gameObject());
    EXPECT_EQ(StoredKeys(), kOptionKeys);
}

// [SECTION] Game tab

struct SensCase {
    const char* name;
    // Position of the slider from 0 to 1. The expected sensitivity is this value plus 0.3.
    float slider;
    float sensitivity;
    const char* label;
    friend void PrintTo(const SensCase& c, std::ostream* os) { *os << c.name; }
};

class SensitivityTest : public SettingsOptionsTest,
                        public ::testing::WithParamInterface<SensCase> {};

TEST_P(SensitivityTest, SliderSetsTheOptionAndTheLabel) {
    settings.Open();
    // Starts recording after the window is open, so sounds from opening it are not counted.
    test::EventRecorder played(UISounds::SoundPlayer);
    Slider("ContentTabGame/Sensitivity")->SetValue(GetParam().slider);
    EXPECT_NEAR(OptionsManager::Sensivity(), GetParam().sensitivity, 1e-5);
    EXPECT_EQ(Text("ContentTabGame/Sensitivity/Value"), GetParam().label);
    EXPECT_EQ(played.Last<1>(), "UI Sounds/ui_btn_secondary");
}

INSTANTIATE_TEST_SUITE_P(Ends, SensitivityTest,
                         ::testing::Values(SensCase{"Lowest", 0.0f, 0.3f, "0/100"},
                                           SensCase{"Highest", 1.0f, 1.3f, "100/100"},
                                           SensCase{"Default", 0.3f, 0.6f, "30/100"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsOptionsTest, GameTabShowsTheOptionsAndItsTogglesSetThem) {
    // Set before Open, because the tab reads the options when it fills its toggles. Auto-shoot is
    // left alone and is expected to be on.
    OptionsManager::SetWeaponSwitchScheme(WeaponSwitchScheme::Swipe);
    OptionsManager::SetEnableAutoaim(false);
    settings.Open();
    auto toggle = [&](const char* name) {
        return Find(std::string("ContentTabGame/") + name)
            ->GetComponent<GameUI::Additional::UIToggle>();
    };
    EXPECT_TRUE(toggle("Swipe")->State());
    EXPECT_FALSE(toggle("Buttons")->State());
    EXPECT_TRUE(toggle("AutoShoot")->State());
    EXPECT_FALSE(toggle("AutoAim")->State());
    // The slider stands at 0.3 for the untouched sensitivity of 0.6, the reverse of the mapping in
    // SensitivityTest.
    EXPECT_NEAR(Slider("ContentTabGame/Sensitivity")->value(), 0.3f, 1e-5);

    settings.driver.Tap(toggle("Buttons")->gameObject());
    EXPECT_EQ(OptionsManager::WeaponSwitchScheme(), WeaponSwitchScheme::Buttons);
    EXPECT_FALSE(toggle("Swipe")->State());                // one choice of two
    settings.driver.Tap(toggle("Buttons")->gameObject());  // off: the scheme stays
    EXPECT_EQ(OptionsManager::WeaponSwitchScheme(), WeaponSwitchScheme::Buttons);
    settings.driver.Tap(toggle("AutoAim")->gameObject());
    settings.driver.Tap(toggle("AutoShoot")->gameObject());
    EXPECT_TRUE(OptionsManager::EnableAutoaim());
    EXPECT_FALSE(OptionsManager::EnableAutoshot());

    // The factor in force is shown: rounded to one decimal place.
    Slider("ContentTabGame/Resolution")->SetValue(0.75f);
    // 0.75 lies halfway between two tenths and comes out as 0.8. The label shows this rounded
    // factor, not the slider's raw position.
    EXPECT_FLOAT_EQ(OptionsManager::ResoulutionKoef(), 0.8f);
    EXPECT_EQ(Text("ContentTabGame/Resolution/Value"), "0.8");

    // Auto-shoot was tapped off above, so seeing it on again, both as an option and on its toggle,
    // shows that the button resets the options and refreshes the controls.
    settings.driver.Tap(Find("ContentTabGame/BtnDefault"));
    EXPECT_TRUE(OptionsManager::EnableAutoshot());
    EXPECT_TRUE(toggle("AutoShoot")->State());
    EXPECT_TRUE(toggle("Buttons")->State());
    EXPECT_FALSE(toggle("Swipe")->State());
}

TEST_F(SettingsOptionsTest, HudLayoutButtonOpensTheEditorWhereThereIsOne) {
    settings.Open();
    // This menu has no layout editor: reported, and the settings stay.
    settings.driver.Tap(Find("ContentTabGame/BtnHudLayout"));
    // The failed request is reported once and does not throw into the tap.
    EXPECT_EQ(ExceptionAnalytic::Instance()->PendingCount(), 1u);
    settings.menu.RunFade();
    EXPECT_EQ(settings.menu.wm->ActiveWindow(), settings.window);

    GameObject* editorObject = engine::ui::UITools::AddChild(settings.menu.root, "HUDLayout");
    // Inactive while it is put together, so the editor window does not show before the window
    // manager opens it.
    editorObject->SetActive(false);
    auto* editor = editorObject->AddComponent<GameUI::SimpleWindowBase>();
    // The type has to be set before the window is added, since the button asks for its target by
    // type.
    editor->SetType(GameUI::WindowType::HUDLayout);
    settings.menu.wm->AddWindow(editor);
    // The same button as before. The difference is that the menu now has a window of the requested
    // type.
    settings.driver.Tap(Find("ContentTabGame/BtnHudLayout"));
    settings.menu.RunFade();
    EXPECT_EQ(settings.menu.wm->ActiveWindow(), editor);
}

// [SECTION] Media tab

TEST_F(SettingsOptionsTest, QualityChangeWaitsBehindTheWaitingPopup) {
    // The steps below assume level 3 at the start, so a different level ends the test here.
    ASSERT_EQ(engine::QualitySettings::GetQualityLevel(), 3);
    settings.Open();
    settings.ShowTab("TabMedia");
    auto* group =
        Find("ContentTabMedia/Quality")->GetComponent<GameUI::Additional::ComplexUIToggle>();
    EXPECT_EQ(group->SelectedIndex(), 3);

    settings.driver.Tap(Find("ContentTabMedia/Quality/Quality5"));
    // At once: the level in force is shown again, behind the waiting popup.
    EXPECT_EQ(group->SelectedIndex(), 3);
    // The toggles are checked as well as the index, because the tap itself had already switched
    // the fifth one on.
    EXPECT_TRUE(group->_toggles[3]->State());
    EXPECT_FALSE(group->_toggles[5]->State());
    EXPECT_TRUE(settings.menu.Popups()->IsContained(PopupType::WaitingPopup));
    EXPECT_EQ(engine::QualitySettings::GetQualityLevel(), 3);

    // Time since the tap: at 0.15 seconds the old level is still in force, at 0.25 the new one is
    // set with the popup still up, and at 1.05 the popup is gone. The change thus falls between
    // the first two checks and the popup's end between the last two.
    runtime.RunFor(0.15);
    EXPECT_EQ(engine::QualitySettings::GetQualityLevel(), 3);
    runtime.RunFor(0.1);
    EXPECT_EQ(engine::QualitySettings::GetQualityLevel(), 5);
    EXPECT_EQ(group->SelectedIndex(), 5);
    EXPECT_TRUE(settings.menu.Popups()->IsContained(PopupType::WaitingPopup));
    runtime.RunFor(0.8);
    EXPECT_FALSE(settings.menu.Popups()->IsContained(PopupType::WaitingPopup));
}

TEST_F(SettingsOptionsTest, MediaTabSetsVolumeSyncMuteAndFrameRate) {
    settings.Open();
    settings.ShowTab("TabMedia");
    EXPECT_EQ(Text("ContentTabMedia/Volume/Value"), "50");
    // The volume label shows whole percents without a sign, so 0.25 reads "25".
    Slider("ContentTabMedia/Volume")->SetValue(0.25f);
    EXPECT_FLOAT_EQ(OptionsManager::SoundVolumeMaster(), 0.25f);
    EXPECT_EQ(Text("ContentTabMedia/Volume/Value"), "25");

    GameObject* warning = Find("ContentTabMedia/VSyncWarning");
    EXPECT_FALSE(warning->activeSelf());
    settings.driver.Tap(Find("ContentTabMedia/VSync"));
    EXPECT_TRUE(OptionsManager::VSync());
    // The warning follows the sync option: it appears as soon as the option goes on and hides when
    // the defaults turn it off.
    EXPECT_TRUE(warning->activeSelf());
    settings.driver.Tap(Find("ContentTabMedia/Mute"));
    EXPECT_TRUE(OptionsManager::SoundIsMute());
    settings.driver.Tap(Find("ContentTabMedia/FrameRate"));
    EXPECT_TRUE(OptionsManager::AllowFrameRate());

    settings.driver.Tap(Find("ContentTabMedia/BtnDefault"));
    EXPECT_FALSE(OptionsManager::VSync());
    EXPECT_FALSE(warning->activeSelf());
    EXPECT_FALSE(OptionsManager::SoundIsMute());
    // The defaults bring 75, not the 50 that the window opened with, so the button does not merely
    // undo the changes made here.
    EXPECT_EQ(Text("ContentTabMedia/Volume/Value"), "75");
}

// [SECTION] Debug tab

TEST_F(SettingsOptionsTest, DebugFactorsRoundToOneDecimalAndReopenAtTheFirstOnNoMatch) {
    settings.Open();
    settings.ShowTab("TabDebug");
    settings.driver.Tap(Find("ContentTabDebug/Resolution/Resolution0"));
    EXPECT_FLOAT_EQ(OptionsManager::ResoulutionKoef(), 0.2f);  // 0.25, halves to even
    settings.driver.Tap(Find("ContentTabDebug/Resolution/Resolution2"));
    // The option keeps the rounded value, not the toggle's exact factor. That is why the reopened
    // tab below cannot find its toggle again.
    EXPECT_FLOAT_EQ(OptionsManager::ResoulutionKoef(), 0.8f);

    // Next time the tab fills its toggles, 0.8 matches no factor.
    test::SettingsFixture again{runtime};
    // A second window in another scene has to read the stored factor afresh, where the first one
    // would still hold its tapped toggle.
    again.Open("Battle");
    auto* group = again.Find("ContentTabDebug/Resolution")
                      ->GetComponent<GameUI::Additional::ComplexUIToggle>();
    // Without a match the group falls back to its first toggle, so what it shows then differs from
    // the factor in force.
    EXPECT_EQ(group->SelectedIndex(), 0);
}

TEST_F(SettingsOptionsTest, ChangeNameButtonOnlyInTheMenu) {
    settings.Open("Menu");
    settings.ShowTab("TabDebug");
    // Asserted before the tap, because the rest of the test depends on the button being there.
    ASSERT_TRUE(Find("ContentTabDebug/BtnChangeName")->activeSelf());
    test::EventRecorder played(UISounds::SoundPlayer);
    settings.driver.Tap(Find("ContentTabDebug/BtnChangeName"));
    runtime.Step();
    EXPECT_TRUE(settings.menu.Popups()->IsContained(PopupType::ChangeNamePopup));
    EXPECT_EQ(played.Last<1>(), "UI Sounds/ui_btn_secondary");
    // The button's state depends on the scene the window is opened in, so a second window is built
    // in "Battle" and compared with the first.
    test::SettingsFixture battle{runtime};
    battle.Open("Battle");
    EXPECT_FALSE(battle.Find("ContentTabDebug/BtnChangeName")->activeSelf());
}

TEST_F(SettingsOptionsTest, StaffSeeTheirControls) {
    // The permission is updated before Open, so the tabs already see a staff member when they are
    // filled.
    const nlohmann::json staff = {{"a", 1}};
    LocalUser::MutablePermission().Update(&staff);
    settings.Open();
    settings.ShowTab("TabRegion");
    // Staff get the extra DEV region at the end. Players see the list without it, as RegionTest
    // expects.
    EXPECT_EQ(Items(), (std::vector<std::string>{"Region_0:EU*", "Region_1:NA", "Region_2:SA",
                                                 "Region_3:AS", "Region_4:OC", "Region_5:DEV"}));

    // This is the control's own flag, so it can be read although the tab that holds it is not the
    // one shown.
    EXPECT_TRUE(Find("ContentTabOther/AdminDebug")->activeSelf());
    settings.ShowTab("TabDebug");
    test::EventRecorder stats(GameUI::SettingsDebugTab::OnServersStatsRequested);
    ASSERT_TRUE(Find("ContentTabDebug/BtnStats")->activeSelf());
    settings.driver.Tap(Find("ContentTabDebug/BtnStats"));
    EXPECT_EQ(stats.count(), 1u);
}

TEST_F(SettingsOptionsTest, PlayersSeeNoStaffControls) {
    settings.Open();
    EXPECT_FALSE(Find("ContentTabOther/AdminDebug")->activeSelf());
    EXPECT_FALSE(Find("ContentTabDebug/BtnStats")->activeSelf());
    test::EventRecorder stats(GameUI::SettingsDebugTab::OnServersStatsRequested);
    // The button is hidden from players, so its handler is called directly. It must refuse by
    // itself and raise no request.
    settings.window->GetTab<GameUI::SettingsDebugTab>()->OnStatsBtnClicked();
    EXPECT_TRUE(stats.empty());
}

// [SECTION] Region tab

class RegionTest : public SettingsOptionsTest {
protected:
    // The region is set both in WebUrls and in the stored settings before the window opens, so the
    // list can mark EU as current. The first loading scene is replaced by a counter, which lets a
    // restart be observed without loading the game.
    void SetUp() override {
        engine::Scenes::Register(std::string(ScenesNames::FirstLoadingPerfomance),
                                 [this] { ++firstScenes; });
        WebUrls::SetCurrentRegion("EU");
        // A recognisable key, so that the region change can be seen to drop it from the session
        // address.
        WebUrls::SetSessionKey("&kxid=7&kxkey=secret");
        engine::Settings::SetString("uReg", "EU");
        settings.Open();
        settings.ShowTab("TabRegion");
    }
    // Counts how often the first loading scene was built, that is, how many restarts took place.
    int firstScenes = 0;
};

TEST_F(RegionTest, ListsTheRegionsWithTheCurrentOneSelected) {
    EXPECT_EQ(Items(), (std::vector<std::string>{"Region_0:EU*", "Region_1:NA", "Region_2:SA",
                                                 "Region_3:AS", "Region_4:OC"}));
    // The item shows a readable name, while Region() returns the short code that is stored.
    EXPECT_EQ(Text("ContentTabRegion/Grid/Region_1/Name"), "North America");
}

struct RegionCase {
    const char* name;
    const char* region;
    friend void PrintTo(const RegionCase& c, std::ostream* os) { *os << c.name; }
};

class RegionChangeTest : public RegionTest, public ::testing::WithParamInterface<RegionCase> {};

TEST_P(RegionChangeTest, SignsOutStoresTheRegionAndRestartsFully) {
    const std::string region = GetParam().region;
    GameObject* item = nullptr;
    // The item is looked up by its region code, so the test does not depend on the order of the
    // list.
    for (auto* view :
         Find("ContentTabRegion/Grid")->GetComponentsInChildren<GameUI::SettingsRegionItem>())
        if (view->Region() == region)
            item = view->gameObject();
    // Guards the tap: without a matching item there would be nothing to press.
    ASSERT_NE(item, nullptr);
    settings.driver.Tap(item);

    EXPECT_EQ(WebUrls::CurrentRegion(), region);
    // The choice has to be stored as well as set in memory, because the restart begins again from
    // the first scene.
    EXPECT_EQ(engine::Settings::GetString("uReg"), region);
    EXPECT_EQ(WebUrls::SESSION_URL().find("secret"), std::string::npos);
    // Signing out leaves user id 0 and an empty key.
    EXPECT_EQ(Auth::UserID(), 0u);
    EXPECT_EQ(Auth::Key(), "");
    // The restart is not complete within the tap, so two frames run before the scene is checked.
    runtime.RunFrames(2);
    // Exactly one restart: a second load of the first scene would be counted here too.
    EXPECT_EQ(firstScenes, 1);
    EXPECT_EQ(engine::Scenes::ActiveSceneName(), ScenesNames::FirstLoadingPerfomance);
}

// The fixture starts in EU, so the second case picks the region already in force. It must sign out
// and restart just like a real change.
INSTANTIATE_TEST_SUITE_P(Regions, RegionChangeTest,
                         ::testing::Values(RegionCase{"AnotherRegion", "NA"},
                                           RegionCase{"TheSelectedRegionAgain", "EU"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
