#include "game/ui/windows_manager.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/ui/tweens.h"
#include "tests/game/ui/menu_fixture.h"

namespace {

using GameUI::WindowBase;
using GameUI::WindowsManager;
using GameUI::WindowType;

class WindowsManagerTest : public test::MenuTest {
protected:
    void SetUp() override {
        BuildMenu({WindowType::Home, WindowType::Shop, WindowType::Weapons});
        wm->OnWindowOpened += [this](WindowType t) { events.push_back("open " + Name(t)); };
        wm->OnWindowClosed += [this](WindowType t, const std::string& result) {
            events.push_back("close " + Name(t) + " " + result);
        };
        wm->OnWindowShownWithFader += [this](WindowType t) { events.push_back("faded " + Name(t)); };
        RunFade();
        events.clear();
    }

    static std::string Name(WindowType t) { return GameUI::WindowTypeName(t); }
    bool Blocked() const { return wm->IsBlocked(); }

    std::vector<std::string> events;
};

TEST_F(WindowsManagerTest, MenuStartsOnHomeWithAnEmptyBackStack) {
    ASSERT_EQ(wm->ActiveWindow(), Window(WindowType::Home));
    EXPECT_TRUE(Window(WindowType::Home)->gameObject()->activeSelf());
    EXPECT_TRUE(wm->PrevWindows().empty());
    EXPECT_EQ(wm->ShowPrevWindow(), nullptr);
    EXPECT_FALSE(Blocked());
    ASSERT_FALSE(head->calls.empty());
    EXPECT_EQ(head->calls.back(), std::make_pair(true, false));  // Home: head, no back button
}

TEST_F(WindowsManagerTest, BackStackAcrossThreeWindows) {
    wm->FadeOutShow(WindowType::Shop);
    RunFade();
    wm->FadeOutShow(WindowType::Weapons);
    RunFade();
    EXPECT_EQ(wm->ActiveWindow(), Window(WindowType::Weapons));
    EXPECT_EQ(wm->PrevWindows(), (std::vector{WindowType::Home, WindowType::Shop}));
    EXPECT_EQ(head->calls.back(), std::make_pair(true, true));

    EXPECT_EQ(wm->ShowPrevWindow(), Window(WindowType::Shop));
    RunFade();
    EXPECT_EQ(wm->ActiveWindow(), Window(WindowType::Shop));
    EXPECT_EQ(wm->PrevWindows(), (std::vector{WindowType::Home}));

    EXPECT_EQ(wm->ShowPrevWindow(), Window(WindowType::Home));
    RunFade();
    EXPECT_EQ(wm->ActiveWindow(), Window(WindowType::Home));
    EXPECT_TRUE(wm->PrevWindows().empty());
    EXPECT_FALSE(Window(WindowType::Shop)->gameObject()->activeSelf());
    EXPECT_FALSE(Window(WindowType::Weapons)->gameObject()->activeSelf());
    EXPECT_EQ(wm->ShowPrevWindow(), nullptr);
}

TEST_F(WindowsManagerTest, FadedSwitchBlocksInputUntilTheFadeEnds) {
    WindowBase* shop = wm->FadeOutShow(WindowType::Shop);
    EXPECT_EQ(shop, Window(WindowType::Shop));  // returned before it is shown
    EXPECT_FALSE(shop->gameObject()->activeSelf());
    EXPECT_TRUE(Blocked());
    EXPECT_EQ(driver.Tap("Menu/Home/Btn"), driver.Find("Menu/Blocker"));
    EXPECT_TRUE(clicked.empty());

    RunFade();
    EXPECT_FALSE(Blocked());
    EXPECT_EQ(events, (std::vector<std::string>{"close Home DefaultClosingResult", "open Shop",
                                                "faded Shop"}));
    driver.Tap("Menu/Shop/Btn");
    EXPECT_EQ(clicked, (std::vector{WindowType::Shop}));
}

TEST_F(WindowsManagerTest, FadedSwitchToAMissingWindowLeavesInputUnblocked) {
    try {
        wm->FadeOutShow(WindowType::Modes);
        FAIL() << "a missing window must fail";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Window with type Modes does not exist.");
    }
    EXPECT_FALSE(Blocked());
    RunFade();
    EXPECT_FALSE(Blocked());
    driver.Tap("Menu/Home/Btn");
    EXPECT_EQ(clicked, (std::vector{WindowType::Home}));
    EXPECT_EQ(wm->ActiveWindow(), Window(WindowType::Home));
}

TEST_F(WindowsManagerTest, ImmediateSwitchToAMissingWindowFailsAndChangesNothing) {
    EXPECT_THROW(wm->Show(WindowType::Modes), std::runtime_error);
    EXPECT_EQ(wm->ActiveWindow(), Window(WindowType::Home));
    EXPECT_TRUE(events.empty());
}

TEST_F(WindowsManagerTest, TwoFadedSwitchesAskedDuringOneFadeCompleteInOrder) {
    wm->FadeOutShow(WindowType::Shop);
    wm->FadeOutShow(WindowType::Weapons);
    RunFade();
    EXPECT_EQ(wm->ActiveWindow(), Window(WindowType::Weapons));
    EXPECT_EQ(wm->PrevWindows(), (std::vector{WindowType::Home, WindowType::Shop}));
    EXPECT_EQ(events, (std::vector<std::string>{"close Home DefaultClosingResult", "open Shop",
                                                "faded Shop", "close Shop DefaultClosingResult",
                                                "open Weapons", "faded Weapons"}));
    EXPECT_FALSE(Blocked());
}

TEST_F(WindowsManagerTest, ReopeningTheActiveKindHidesAndShowsItWithoutPushing) {
    int hidden = 0;
    WindowBase* home = Window(WindowType::Home);
    home->AddOnWindowHiddenEventListener([&](const std::string&, WindowBase* next) {
        ++hidden;
        EXPECT_EQ(next, home);
    });
    wm->FadeOutShow(WindowType::Home);
    RunFade();
    EXPECT_EQ(wm->ActiveWindow(), home);
    EXPECT_TRUE(home->gameObject()->activeSelf());
    EXPECT_TRUE(wm->PrevWindows().empty());
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(events, (std::vector<std::string>{"close Home DefaultClosingResult", "open Home",
                                                "faded Home"}));
}

TEST_F(WindowsManagerTest, AKindIsPushedAgainOnlyWhenNotAlreadyOnTop) {
    Window(WindowType::Shop)->SetClosingResult("bought");
    wm->Show(WindowType::Shop);
    wm->HideActiveWindow(true, nullptr, true);  // Shop is already on top: not pushed twice
    wm->Show(WindowType::Shop);
    wm->Show(WindowType::Home);
    wm->Show(WindowType::Shop);
    EXPECT_EQ(wm->PrevWindows(),
              (std::vector{WindowType::Home, WindowType::Shop, WindowType::Home}));
    EXPECT_EQ(events[2], "close Shop bought");
}

TEST_F(WindowsManagerTest, BackWithoutFaderIsSilentAndStopsAtTheBottom) {
    wm->Show(WindowType::Shop);
    wm->Show(WindowType::Weapons);
    events.clear();
    EXPECT_EQ(wm->ShowPrevWindowWithoutFader(), Window(WindowType::Shop));
    EXPECT_EQ(wm->ShowPrevWindowWithoutFader(), Window(WindowType::Home));
    EXPECT_EQ(wm->ShowPrevWindowWithoutFader(), nullptr);
    EXPECT_EQ(wm->ActiveWindow(), Window(WindowType::Home));
    EXPECT_TRUE(wm->PrevWindows().empty());
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(Window(WindowType::Weapons)->gameObject()->activeSelf());
}

TEST_F(WindowsManagerTest, AHiddenHandlerGivenToTwoShowsRunsTwicePerHide) {
    std::vector<std::string> results;
    WindowsManager::WindowHidden handler = [&](const std::string& result, WindowBase*) {
        results.push_back(result);
    };
    wm->Show(WindowType::Shop, handler);
    wm->Show(WindowType::Shop, handler);  // re-shown from itself: the first copy runs once
    EXPECT_EQ(results.size(), 1u);
    results.clear();
    wm->Show(WindowType::Home);
    EXPECT_EQ(results.size(), 2u);
}

TEST_F(WindowsManagerTest, ShowAndHideRefuseAWindowAlreadyInThatState) {
    WindowBase* home = Window(WindowType::Home);
    EXPECT_FALSE(home->Show());
    EXPECT_TRUE(log.Contains("Window Home already have been enabled"));
    WindowBase* shop = Window(WindowType::Shop);
    EXPECT_FALSE(shop->Hide(nullptr));
    EXPECT_TRUE(log.Contains("Window Shop already has been disabled"));
}

TEST_F(WindowsManagerTest, HeadFollowsEachWindowsNeeds) {
    Window(WindowType::Shop)->SetNeedHead(false);
    wm->Show(WindowType::Shop);
    EXPECT_EQ(head->calls.back(), std::make_pair(false, true));
    wm->Show(WindowType::Weapons);
    EXPECT_EQ(head->calls.back(), std::make_pair(true, true));
    wm->Show(WindowType::Home);
    EXPECT_EQ(head->calls.back(), std::make_pair(true, false));
}

TEST_F(WindowsManagerTest, FadeEndKeepsTheBlockerWhilePopupsAreQueued) {
    GameUI::PopupInfo* popup = Popups()->ShowPopup(PopupType::PromptPopup);
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(Blocked());
    wm->FadeOutShow(WindowType::Shop);
    RunFade();
    EXPECT_EQ(wm->ActiveWindow(), Window(WindowType::Shop));
    EXPECT_TRUE(Blocked());
    Popups()->DestroyPopup(popup);
    EXPECT_FALSE(Blocked());
}

TEST_F(WindowsManagerTest, PopupClosedDuringAFadeLeavesTheFadeBlocked) {
    GameUI::PopupInfo* popup = Popups()->ShowPopup(PopupType::PromptPopup);
    wm->FadeOutShow(WindowType::Shop);
    Popups()->DestroyPopup(popup);
    EXPECT_TRUE(Blocked());
    RunFade();
    EXPECT_FALSE(Blocked());
}

TEST_F(WindowsManagerTest, FaderCoversTheScreenDuringTheSwitchAndClearsAfter) {
    engine::ui::TweenAlpha* tween = wm->faderController()->tweener();
    ASSERT_NE(tween, nullptr);
    EXPECT_EQ(tween->gameObject(), fader);
    EXPECT_FLOAT_EQ(tween->value(), 0.0f);
    float alphaAtSwitch = -1.0f;
    wm->FadeOutShow(WindowType::Shop, [&](WindowBase*) { alphaAtSwitch = tween->value(); });
    runtime.RunFor(0.1);
    EXPECT_GT(tween->value(), 0.2f);
    EXPECT_LT(tween->value(), 0.8f);
    RunFade();
    EXPECT_FLOAT_EQ(alphaAtSwitch, 1.0f);  // the switch happened behind an opaque fader
    EXPECT_FLOAT_EQ(tween->value(), 0.0f);
}

// [SECTION] Restore entry

class RestoreTest : public test::MenuTest {};

TEST_F(RestoreTest, RestoreEntryReopensItsWindowOnceAtTheNextMenuStart) {
    WindowsManager::QueueForRestoringAfterHome =
        std::make_shared<WindowsManager::QueueForRestoring>(WindowType::Shop);
    BuildMenu({WindowType::Home, WindowType::Shop});
    RunFade();
    EXPECT_EQ(wm->ActiveWindow(), Window(WindowType::Shop));
    EXPECT_EQ(wm->PrevWindows(), (std::vector{WindowType::Home}));
    EXPECT_EQ(WindowsManager::QueueForRestoringAfterHome, nullptr);

    engine::Destroy(menu);
    runtime.Step();
    windows.clear();
    BuildMenu({WindowType::Home, WindowType::Shop});
    RunFade();
    EXPECT_EQ(wm->ActiveWindow(), Window(WindowType::Home));
}

TEST_F(RestoreTest, InstanceReadsEmptyOnceTheMenuIsGone) {
    BuildMenu({WindowType::Home});
    EXPECT_EQ(WindowsManager::Instance(), wm);
    engine::Destroy(menu);
    runtime.Step();
    EXPECT_EQ(WindowsManager::Instance(), nullptr);
}

}  // namespace
