/*
 * Runs a tabbed window inside a small menu and checks which tab is active, which content is shown
 * and which hooks ran. The fixture adds a Modes window with two tabs whose hooks write "+label" or
 * "-label" to one shared journal, so a test can compare the order of hiding and showing as well as
 * the end state. Tests open and close the window through menu.wm, switch tabs on the window
 * itself, and clear the journal just before the step they measure. The tests at the end build
 * single tab buttons and check that their look follows SetState.
 */
#include "game/ui/tabs_window_base.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/localization/localization.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_test_driver.h"
#include "engine/ui/ui_tools.h"
#include "game/ui/tab_view.h"
#include "game/ui/windows_manager.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/small_menu.h"

namespace {

using GameUI::TabsWindowBase;
using GameUI::TabViewBase;
using GameUI::WindowsManager;
using GameUI::WindowType;

// Records its content hooks into a shared journal.
class JournalTab : public TabViewBase {
public:
    // Points at the fixture's vector and does not own it. The hooks dereference it unchecked, so
    // AddTab must set it before any content changes.
    std::vector<std::string>* journal = nullptr;
    std::string label;

protected:
    void OnContentEnabled() override { journal->push_back("+" + label); }
    void OnContentDisabled() override { journal->push_back("-" + label); }
};
// The classes add nothing but their type, which is what ShowTabByType and GetTab search by.
// MissingTab is never attached to the window, so looking it up has to fail.
class FirstTab : public JournalTab {};
class SecondTab : public JournalTab {};
class MissingTab : public JournalTab {};

class TabsTest : public ::testing::Test {
protected:
    // Declaration order matters: the runtime takes the clock's address, and the menu and driver
    // take the runtime, so each must come after what it uses and is destroyed before it.
    test::FreshEngine fresh;
    engine::LogCapture log;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    test::SmallMenu menu{runtime};
    engine::ui::UITestDriver driver{&runtime};

    // A Modes window with two tabs, the first the default, built inactive
    // under the menu before it wakes.
    void SetUp() override {
        menu.Build({WindowType::Home});
        menu.RunFade();
        engine::GameObject* go = engine::ui::UITools::AddChild(menu.root, "Modes");
        go->SetActive(false);
        window = go->AddComponent<TabsWindowBase>();
        window->SetType(WindowType::Modes);
        first = AddTab<FirstTab>(go, "A");
        second = AddTab<SecondTab>(go, "B");
        window->SetDefaultTab(first);
        // Without this registration Show(WindowType::Modes) would throw, since menu.Build was
        // given only Home.
        menu.wm->AddWindow(window);
    }

    // Builds a "Tab" object with an inactive "Content" child, for example TabA/Content for label
    // "A". Starting inactive makes the first showing a real change, so it reaches the journal as
    // "+A".
    template <class T>
    T* AddTab(engine::GameObject* parent, const char* label) {
        engine::GameObject* go = engine::ui::UITools::AddChild(parent, std::string("Tab") + label);
        T* tab = go->AddComponent<T>();
        tab->journal = &journal;
        tab->label = label;
        engine::GameObject* content = engine::ui::UITools::AddChild(go, "Content");
        content->SetActive(false);
        tab->SetContent(content);
        return tab;
    }

    // Reads the content's own flag, so the answer does not depend on whether the window above it
    // is active.
    bool Shown(const TabViewBase* tab) const { return tab->Content()->activeSelf(); }

    TabsWindowBase* window = nullptr;
    FirstTab* first = nullptr;
    SecondTab* second = nullptr;
    std::vector<std::string> journal;
};

TEST_F(TabsTest, OpeningTheWindowShowsItsDefaultTab) {
    menu.wm->Show(WindowType::Modes);
    EXPECT_EQ(window->ActiveTab(), first);
    EXPECT_TRUE(Shown(first));
    EXPECT_FALSE(Shown(second));
    // There is no "-B": the second tab was already hidden, so its hook has nothing to report.
    EXPECT_EQ(journal, (std::vector<std::string>{"+A"}));
}

TEST_F(TabsTest, ShowingTheActiveTabAgainHidesAndShowsItsContent) {
    menu.wm->Show(WindowType::Modes);
    journal.clear();
    // ShowTab takes no shortcut for the tab that is already active; its content goes through a
    // full hide and show.
    window->ShowTab(first);
    EXPECT_EQ(journal, (std::vector<std::string>{"-A", "+A"}));
}

TEST_F(TabsTest, SwitchingTabsHidesTheOldOne) {
    menu.wm->Show(WindowType::Modes);
    journal.clear();
    EXPECT_EQ(window->ShowTabByType<SecondTab>(), second);
    EXPECT_EQ(journal, (std::vector<std::string>{"-A", "+B"}));
    EXPECT_EQ(window->ActiveTab(), second);
    // Lookup by class also finds a tab that is not the active one.
    EXPECT_EQ(window->GetTab<FirstTab>(), first);
}

TEST_F(TabsTest, AWindowReopensOnTheTabItClosedOn) {
    menu.wm->Show(WindowType::Modes);
    window->ShowTabByType<SecondTab>();
    menu.wm->Show(WindowType::Home);
    journal.clear();
    menu.wm->Show(WindowType::Modes);
    // The default tab is still A, but the recorded choice of B outlives the closing and wins.
    EXPECT_EQ(window->ActiveTab(), second);
    EXPECT_TRUE(Shown(second));
    EXPECT_FALSE(Shown(first));
    // The closed window kept its content shown, so it is hidden and shown again.
    EXPECT_EQ(journal, (std::vector<std::string>{"-B", "+B"}));
}

TEST_F(TabsTest, ATabChosenWhileTheWindowIsClosedIsTheOneItOpensOn) {
    // The window has never been opened here. The choice is recorded all the same and takes the
    // place of the default tab.
    window->ShowTabByType<SecondTab>();
    menu.wm->Show(WindowType::Modes);
    EXPECT_EQ(window->ActiveTab(), second);
    EXPECT_TRUE(Shown(second));
    EXPECT_FALSE(Shown(first));
}

TEST_F(TabsTest, AnUnknownTabClassChangesNothing) {
    menu.wm->Show(WindowType::Modes);
    journal.clear();
    EXPECT_EQ(window->ShowTabByType<MissingTab>(), nullptr);
    // An unknown tab is logged and answered with null, while an unknown window type makes the
    // manager throw.
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Tab with type MissingTab does not exist."));
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(window->ActiveTab(), first);
}

TEST_F(TabsTest, ShowingNoTabHidesTheActiveOneAndKeepsItRecorded) {
    menu.wm->Show(WindowType::Modes);
    window->ShowTab(nullptr);
    EXPECT_FALSE(Shown(first));
    // ActiveTab alone therefore does not tell whether any content is visible.
    EXPECT_EQ(window->ActiveTab(), first);
}

// One row gives the content's starting flag, the state asked for and the journal expected. Going
// from false to true must give {"+A"}; going from true to true must give nothing.
struct StateCase {
    const char* name;
    bool contentShown;
    bool setTo;
    std::vector<std::string> hooks;
};

class TabStateTest : public TabsTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(TabStateTest, HooksRunOnlyWhenTheContentChanges) {
    // Set on the content object directly, not through SetState, so no hook runs and the journal is
    // still empty before the measured call.
    first->Content()->SetActive(GetParam().contentShown);
    first->SetState(GetParam().setTo);
    EXPECT_EQ(journal, GetParam().hooks);
    EXPECT_EQ(Shown(first), GetParam().setTo);
}

// The last argument turns the name field into the test suffix, so names must be unique and hold
// only characters that are valid in a test name.
INSTANTIATE_TEST_SUITE_P(Cases, TabStateTest,
                         ::testing::Values(StateCase{"Show", false, true, {"+A"}},
                                           StateCase{"Hide", true, false, {"-A"}},
                                           StateCase{"AlreadyShown", true, true, {}},
                                           StateCase{"AlreadyHidden", false, false, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TabsTest, ADestroyedTabIgnoresStateChanges) {
    // Fetched before the tab is destroyed, so that the check below does not have to ask the dead
    // tab for it.
    engine::GameObject* content = first->Content();
    engine::DestroyImmediate(first);
    // Its memory lasts to the end of the frame; a late call must not touch
    // the content it no longer owns.
    first->SetState(true);
    EXPECT_FALSE(content->activeSelf());
    EXPECT_TRUE(journal.empty());
}

TEST_F(TabsTest, RestoreEntryReopensTheWindowOnItsTab) {
    WindowsManager::QueueForRestoringAfterHome =
        std::make_shared<WindowsManager::QueueForRestoringTab<SecondTab>>(WindowType::Modes);
    // Called by hand because this menu has already started; a queued entry is otherwise used up
    // when a menu starts.
    WindowsManager::QueueForRestoringAfterHome->Restore(menu.wm);
    menu.RunFade();
    EXPECT_EQ(menu.wm->ActiveWindow(), window);
    EXPECT_EQ(window->ActiveTab(), second);
    EXPECT_TRUE(Shown(second));
    EXPECT_FALSE(Shown(first));
}

TEST_F(TabsTest, RestoringATabOfAWindowWithoutTabsFails) {
    WindowsManager::QueueForRestoringTab<SecondTab> entry(WindowType::Home);
    // A failed dynamic_cast to a reference throws std::bad_cast, so a window kind without tabs
    // ends the restore with an exception, not a null tab.
    EXPECT_THROW(entry.Restore(menu.wm), std::bad_cast);
}

// [SECTION] Tab button look

class TabViewTest : public TabsTest {};

TEST_F(TabViewTest, LookFollowsTheStateAndTheCaptionItsTerm) {
    engine::GameObject* go = engine::ui::UITools::AddChild(menu.root, "TabView");
    auto* tab = go->AddComponent<GameUI::TabView>();
    auto* caption = engine::ui::UITools::AddWidget<engine::ui::UILabel>(go, "Caption");
    // Fill and SetState work on these linked parts, so they are set before the first call. No
    // content object is given, so the look must change without one.
    tab->_textLabel = caption;
    tab->_textLocalize = caption->gameObject()->AddComponent<engine::ui::UILocalize>();
    tab->_activeSprite = engine::ui::UITools::AddWidget<engine::ui::UISprite>(go, "On");
    tab->_inactiveSprite = engine::ui::UITools::AddWidget<engine::ui::UISprite>(go, "Off");

    // Takes a localization term and the starting state: the term resolves to "OK", and true picks
    // the active colour and sprite.
    tab->Fill("Gui/btnOk", true);
    EXPECT_EQ(caption->text(), "OK");
    EXPECT_EQ(caption->color(), tab->_activeTextColor);
    EXPECT_TRUE(tab->_activeSprite->enabled());
    EXPECT_FALSE(tab->_inactiveSprite->enabled());

    tab->SetState(false);
    EXPECT_EQ(caption->color(), tab->_inactiveTextColor);
    EXPECT_FALSE(tab->_activeSprite->enabled());
    EXPECT_TRUE(tab->_inactiveSprite->enabled());
}

// This variant swaps two whole objects where TabView changes a colour and two sprites. Both
// directions are checked, so exactly one object is active after each call.
TEST_F(TabViewTest, OldTabShowsOneOfItsTwoStateObjects) {
    engine::GameObject* go = engine::ui::UITools::AddChild(menu.root, "OldTab");
    auto* tab = go->AddComponent<GameUI::TabViewOld>();
    tab->_activeStateObj = engine::ui::UITools::AddChild(go, "On");
    tab->_disableStateObj = engine::ui::UITools::AddChild(go, "Off");
    tab->SetState(true);
    EXPECT_TRUE(tab->_activeStateObj->activeSelf());
    EXPECT_FALSE(tab->_disableStateObj->activeSelf());
    tab->SetState(false);
    EXPECT_FALSE(tab->_activeStateObj->activeSelf());
    EXPECT_TRUE(tab->_disableStateObj->activeSelf());
}

}  // namespace
