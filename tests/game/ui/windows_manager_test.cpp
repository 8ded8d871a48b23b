/*
 * Checks how the window manager switches windows: the back stack, the fade over a switch, input
 * blocking, events, the head and restore entries. Most tests start from a three-window menu
 * resting on Home, ask for a switch, then read ActiveWindow, PrevWindows and the event strings the
 * fixture collects. Show switches at once, while FadeOutShow returns before the switch, so
 * menu.RunFade() has to run before the result can be read. A second fixture leaves the menu
 * unbuilt, because a restore entry must be queued before the menu starts.
 */
#include "game/ui/windows_manager.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/ui/tweens.h"
#include "engine/ui/ui_test_driver.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/small_menu.h"

namespace {

using GameUI::WindowBase;
using GameUI::WindowsManager;
using GameUI::WindowType;

class WindowsManagerTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::LogCapture log;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    test::SmallMenu menu{runtime};
    engine::ui::UITestDriver driver{&runtime};

    void SetUp() override {
        menu.Build({WindowType::Home, WindowType::Shop, WindowType::Weapons});
        // The manager exists only after Build, so the listeners are added here. Each one turns an
        // event into a short string, which lets a test compare kind, window and order in one go.
        menu.wm->OnWindowOpened += [this](WindowType t) { events.push_back("open " + Name(t)); };
        menu.wm->OnWindowClosed += [this](WindowType t, const std::string& result) {
            events.push_back("close " + Name(t) + " " + result);
        };
        menu.wm->OnWindowShownWithFader +=
            [this](WindowType t) { events.push_back("faded " + Name(t)); };
        menu.RunFade();
        // Drops whatever the opening of Home recorded, so every test starts with an empty list and
        // no fade running.
        events.clear();
    }

    static std::string Name(WindowType t) { return GameUI::WindowTypeName(t); }
    bool Blocked() const { return menu.wm->IsBlocked(); }

    std::vector<std::string> events;
};

TEST_F(WindowsManagerTest, MenuStartsOnHomeWithAnEmptyBackStack) {
    ASSERT_EQ(menu.wm->ActiveWindow(), menu.Window(WindowType::Home));
    EXPECT_TRUE(menu.Window(WindowType::Home)->gameObject()->activeSelf());
    EXPECT_TRUE(menu.wm->PrevWindows().empty());
    EXPECT_EQ(menu.wm->ShowPrevWindow(), nullptr);
    EXPECT_FALSE(Blocked());
    // Stops the test here if no call was recorded, since back() on an empty vector is undefined.
    ASSERT_FALSE(menu.head->calls.empty());
    EXPECT_EQ(menu.head->calls.back(), std::make_pair(true, false));  // Home: head, no back button
}

TEST_F(WindowsManagerTest, BackStackAcrossThreeWindows) {
    menu.wm->FadeOutShow(WindowType::Shop);
    menu.RunFade();
    menu.wm->FadeOutShow(WindowType::Weapons);
    menu.RunFade();
    EXPECT_EQ(menu.wm->ActiveWindow(), menu.Window(WindowType::Weapons));
    // The oldest window comes first, so the last element, Shop, is the one that going back returns
    // to.
    EXPECT_EQ(menu.wm->PrevWindows(), (std::vector{WindowType::Home, WindowType::Shop}));
    EXPECT_EQ(menu.head->calls.back(), std::make_pair(true, true));

    EXPECT_EQ(menu.wm->ShowPrevWindow(), menu.Window(WindowType::Shop));
    menu.RunFade();
    EXPECT_EQ(menu.wm->ActiveWindow(), menu.Window(WindowType::Shop));
    // Going back takes Shop off the stack and does not push Weapons, so there is no way forward
    // again.
    EXPECT_EQ(menu.wm->PrevWindows(), (std::vector{WindowType::Home}));

    EXPECT_EQ(menu.wm->ShowPrevWindow(), menu.Window(WindowType::Home));
    menu.RunFade();
    EXPECT_EQ(menu.wm->ActiveWindow(), menu.Window(WindowType::Home));
    EXPECT_TRUE(menu.wm->PrevWindows().empty());
    EXPECT_FALSE(menu.Window(WindowType::Shop)->gameObject()->activeSelf());
    EXPECT_FALSE(menu.Window(WindowType::Weapons)->gameObject()->activeSelf());
    EXPECT_EQ(menu.wm->ShowPrevWindow(), nullptr);
}

TEST_F(WindowsManagerTest, FadedSwitchBlocksInputUntilTheFadeEnds) {
    WindowBase* shop = menu.wm->FadeOutShow(WindowType::Shop);
    EXPECT_EQ(shop, menu.Window(WindowType::Shop));  // returned before it is shown
    EXPECT_FALSE(shop->gameObject()->activeSelf());
    EXPECT_TRUE(Blocked());
    // The tap aims at Home's button but lands on the blocker, which lies over the windows during
    // the fade.
    EXPECT_EQ(driver.Tap("Menu/Home/Btn"), driver.Find("Menu/Blocker"));
    EXPECT_TRUE(menu.clicked.empty());

    menu.RunFade();
    EXPECT_FALSE(Blocked());
    // The old window closes before the new one opens, and the fader event comes last.
    // DefaultClosingResult is what a window reports when no closing result was set on it.
    EXPECT_EQ(events, (std::vector<std::string>{"close Home DefaultClosingResult", "open Shop",
                                                "faded Shop"}));
    driver.Tap("Menu/Shop/Btn");
    EXPECT_EQ(menu.clicked, (std::vector{WindowType::Shop}));
}

TEST_F(WindowsManagerTest, FadedSwitchToAMissingWindowLeavesInputUnblocked) {
    // A try block is used in place of EXPECT_THROW so that the message can be compared as well.
    try {
        menu.wm->FadeOutShow(WindowType::Modes);
        FAIL() << "a missing window must fail";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Window with type Modes does not exist.");
    }
    // Checked here and again after a fade's time has passed: the failed call must leave neither a
    // blocker nor a fade that would switch later.
    EXPECT_FALSE(Blocked());
    menu.RunFade();
    EXPECT_FALSE(Blocked());
    driver.Tap("Menu/Home/Btn");
    EXPECT_EQ(menu.clicked, (std::vector{WindowType::Home}));
    EXPECT_EQ(menu.wm->ActiveWindow(), menu.Window(WindowType::Home));
}

TEST_F(WindowsManagerTest, ImmediateSwitchToAMissingWindowFailsAndChangesNothing) {
    EXPECT_THROW(menu.wm->Show(WindowType::Modes), std::runtime_error);
    EXPECT_EQ(menu.wm->ActiveWindow(), menu.Window(WindowType::Home));
    // The lookup fails before Home is hidden, so not even a close event is raised.
    EXPECT_TRUE(events.empty());
}

TEST_F(WindowsManagerTest, TwoFadedSwitchesAskedDuringOneFadeCompleteInOrder) {
    menu.wm->FadeOutShow(WindowType::Shop);
    // The second request does not replace the first. Shop really opens and closes on the way,
    // which is why it appears in both the back stack and the events.
    menu.wm->FadeOutShow(WindowType::Weapons);
    menu.RunFade();
    EXPECT_EQ(menu.wm->ActiveWindow(), menu.Window(WindowType::Weapons));
    EXPECT_EQ(menu.wm->PrevWindows(), (std::vector{WindowType::Home, WindowType::Shop}));
    EXPECT_EQ(events, (std::vector<std::string>{"close Home DefaultClosingResult", "open Shop",
                                                "faded Shop", "close Shop DefaultClosingResult",
                                                "open Weapons", "faded Weapons"}));
    EXPECT_FALSE(Blocked());
}

TEST_F(WindowsManagerTest, ReopeningTheActiveKindHidesAndShowsItWithoutPushing) {
    int hidden = 0;
    WindowBase* home = menu.Window(WindowType::Home);
    home->AddOnWindowHiddenEventListener([&](const std::string&, WindowBase* next) {
        ++hidden;
        // The listener is told which window comes next, and when a window is reopened from itself
        // that is the same window.
        EXPECT_EQ(next, home);
    });
    menu.wm->FadeOutShow(WindowType::Home);
    menu.RunFade();
    EXPECT_EQ(menu.wm->ActiveWindow(), home);
    EXPECT_TRUE(home->gameObject()->activeSelf());
    EXPECT_TRUE(menu.wm->PrevWindows().empty());
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(events, (std::vector<std::string>{"close Home DefaultClosingResult", "open Home",
                                                "faded Home"}));
}

TEST_F(WindowsManagerTest, AKindIsPushedAgainOnlyWhenNotAlreadyOnTop) {
    menu.Window(WindowType::Shop)->SetClosingResult("bought");
    menu.wm->Show(WindowType::Shop);
    menu.wm->HideActiveWindow(true, nullptr, true);  // Shop is already on top: not pushed twice
    menu.wm->Show(WindowType::Shop);
    menu.wm->Show(WindowType::Home);
    menu.wm->Show(WindowType::Shop);
    // Home is pushed by the first switch. Shop is left more than once in a row but pushed once,
    // because it is already on top. Home is pushed again, because Shop lies above the earlier Home
    // by then.
    EXPECT_EQ(menu.wm->PrevWindows(),
              (std::vector{WindowType::Home, WindowType::Shop, WindowType::Home}));
    // Entries 0 and 1 are Home closing and Shop opening, so entry 2 is the first hide of Shop,
    // carrying the result set above.
    EXPECT_EQ(events[2], "close Shop bought");
}

TEST_F(WindowsManagerTest, BackWithoutFaderIsSilentAndStopsAtTheBottom) {
    menu.wm->Show(WindowType::Shop);
    menu.wm->Show(WindowType::Weapons);
    events.clear();
    // The stack is {Home, Shop} here, so the calls give Shop, then Home, then null, and Home stays
    // active. Unlike the faded way back, this one is expected to raise no events.
    EXPECT_EQ(menu.wm->ShowPrevWindowWithoutFader(), menu.Window(WindowType::Shop));
    EXPECT_EQ(menu.wm->ShowPrevWindowWithoutFader(), menu.Window(WindowType::Home));
    EXPECT_EQ(menu.wm->ShowPrevWindowWithoutFader(), nullptr);
    EXPECT_EQ(menu.wm->ActiveWindow(), menu.Window(WindowType::Home));
    EXPECT_TRUE(menu.wm->PrevWindows().empty());
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(menu.Window(WindowType::Weapons)->gameObject()->activeSelf());
}

TEST_F(WindowsManagerTest, AHiddenHandlerGivenToTwoShowsRunsTwicePerHide) {
    std::vector<std::string> results;
    WindowsManager::WindowHidden handler = [&](const std::string& result, WindowBase*) {
        results.push_back(result);
    };
    menu.wm->Show(WindowType::Shop, handler);
    menu.wm->Show(WindowType::Shop, handler);  // re-shown from itself: the first copy runs once
    EXPECT_EQ(results.size(), 1u);
    results.clear();
    // Hiding does not remove handlers, so the copy that has already run runs again beside the
    // second one.
    menu.wm->Show(WindowType::Home);
    EXPECT_EQ(results.size(), 2u);
}

TEST_F(WindowsManagerTest, ShowAndHideRefuseAWindowAlreadyInThatState) {
    WindowBase* home = menu.Window(WindowType::Home);
    // Asking for the state a window is already in returns false and writes a log line; it does not
    // throw.
    EXPECT_FALSE(home->Show());
    EXPECT_TRUE(log.Contains("Window Home already have been enabled"));
    WindowBase* shop = menu.Window(WindowType::Shop);
    EXPECT_FALSE(shop->Hide(nullptr));
    EXPECT_TRUE(log.Contains("Window Shop already has been disabled"));
}

TEST_F(WindowsManagerTest, HeadFollowsEachWindowsNeeds) {
    menu.Window(WindowType::Shop)->SetNeedHead(false);
    menu.wm->Show(WindowType::Shop);
    // The pair is head shown, then back button shown. The back flag stays true for Shop although
    // its head is hidden, and turns false on Home.
    EXPECT_EQ(menu.head->calls.back(), std::make_pair(false, true));
    menu.wm->Show(WindowType::Weapons);
    EXPECT_EQ(menu.head->calls.back(), std::make_pair(true, true));
    menu.wm->Show(WindowType::Home);
    EXPECT_EQ(menu.head->calls.back(), std::make_pair(true, false));
}

TEST_F(WindowsManagerTest, FadeEndKeepsTheBlockerWhilePopupsAreQueued) {
    GameUI::PopupInfo* popup = menu.Popups()->ShowPopup(PopupType::PromptPopup);
    ASSERT_NE(popup, nullptr);
    // Popups and fades share one blocker, so the end of either must not release it while the other
    // still needs it. Here the fade ends first.
    EXPECT_TRUE(Blocked());
    menu.wm->FadeOutShow(WindowType::Shop);
    menu.RunFade();
    EXPECT_EQ(menu.wm->ActiveWindow(), menu.Window(WindowType::Shop));
    EXPECT_TRUE(Blocked());
    // This was the last reason to block, so input is released at once, with no frame in between.
    menu.Popups()->DestroyPopup(popup);
    EXPECT_FALSE(Blocked());
}

TEST_F(WindowsManagerTest, PopupClosedDuringAFadeLeavesTheFadeBlocked) {
    GameUI::PopupInfo* popup = menu.Popups()->ShowPopup(PopupType::PromptPopup);
    menu.wm->FadeOutShow(WindowType::Shop);
    menu.Popups()->DestroyPopup(popup);
    // The reverse order: the popup goes first, and the blocker has to stay until the fade is over.
    EXPECT_TRUE(Blocked());
    menu.RunFade();
    EXPECT_FALSE(Blocked());
}

TEST_F(WindowsManagerTest, AManagerDestroyedDuringAFadeIsNotCalledAtItsEnd) {
    menu.wm->FadeOutShow(WindowType::Shop);
    engine::DestroyImmediate(menu.wm);  // the fader and its tween stay
    menu.RunFade();
    // The switch was still waiting for the fade when the manager went, so it never happens: Shop
    // stays hidden and Home stays shown.
    EXPECT_FALSE(menu.Window(WindowType::Shop)->gameObject()->activeSelf());
    EXPECT_TRUE(menu.Window(WindowType::Home)->gameObject()->activeSelf());
    EXPECT_EQ(WindowsManager::Instance(), nullptr);
}

TEST_F(WindowsManagerTest, FaderCoversTheScreenDuringTheSwitchAndClearsAfter) {
    engine::ui::TweenAlpha* tween = menu.wm->faderController()->tweener();
    ASSERT_NE(tween, nullptr);
    EXPECT_EQ(tween->gameObject(), menu.fader);
    EXPECT_FLOAT_EQ(tween->value(), 0.0f);
    // No alpha value is negative, so the check for 1.0 below also fails if the callback never
    // runs.
    float alphaAtSwitch = -1.0f;
    menu.wm->FadeOutShow(WindowType::Shop, [&](WindowBase*) { alphaAtSwitch = tween->value(); });
    // Stops partway through the darkening. The bounds are wide, from 0.2 to 0.8, so the test does
    // not hang on an exact value at this moment.
    runtime.RunFor(0.1);
    EXPECT_GT(tween->value(), 0.2f);
    EXPECT_LT(tween->value(), 0.8f);
    menu.RunFade();
    EXPECT_FLOAT_EQ(alphaAtSwitch, 1.0f);  // the switch happened behind an opaque fader
    EXPECT_FLOAT_EQ(tween->value(), 0.0f);
}

// [SECTION] Restore entry

class RestoreTest : public ::testing::Test {
protected:
    // There is no SetUp here: each test builds the menu itself, after preparing what the start
    // should find.
    test::FreshEngine fresh;
    engine::LogCapture log;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    test::SmallMenu menu{runtime};
    engine::ui::UITestDriver driver{&runtime};
};

TEST_F(RestoreTest, RestoreEntryReopensItsWindowOnceAtTheNextMenuStart) {
    // Must be set before Build, since the starting menu is what picks the entry up. It is static,
    // so it does not depend on any one menu being alive.
    WindowsManager::QueueForRestoringAfterHome =
        std::make_shared<WindowsManager::QueueForRestoring>(WindowType::Shop);
    menu.Build({WindowType::Home, WindowType::Shop});
    menu.RunFade();
    EXPECT_EQ(menu.wm->ActiveWindow(), menu.Window(WindowType::Shop));
    // Home is opened before the restored window, so going back from Shop leads to Home.
    EXPECT_EQ(menu.wm->PrevWindows(), (std::vector{WindowType::Home}));
    // The entry is cleared once used, which is why the second start below stays on Home.
    EXPECT_EQ(WindowsManager::QueueForRestoringAfterHome, nullptr);

    engine::Destroy(menu.root);
    // Destroy does not take effect at once as DestroyImmediate does, so a frame has to pass before
    // the old menu is gone.
    runtime.Step();
    // These pointers belong to the destroyed menu and must not be found when the new one is built.
    menu.windows.clear();
    menu.Build({WindowType::Home, WindowType::Shop});
    menu.RunFade();
    EXPECT_EQ(menu.wm->ActiveWindow(), menu.Window(WindowType::Home));
}

TEST_F(RestoreTest, InstanceReadsEmptyOnceTheMenuIsGone) {
    menu.Build({WindowType::Home});
    EXPECT_EQ(WindowsManager::Instance(), menu.wm);
    engine::Destroy(menu.root);
    runtime.Step();
    // The accessor gives null after the menu's destruction, not a pointer to the dead manager, so
    // callers can test for it.
    EXPECT_EQ(WindowsManager::Instance(), nullptr);
}

}  // namespace
