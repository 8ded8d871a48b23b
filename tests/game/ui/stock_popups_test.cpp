/*
 * Opens the game's stock popups through the popup manager of a small menu, taps their buttons by
 * scene path and checks what the player and the calling code get back. A popup goes from being
 * shown, through a tap, a condition or a reachability check, to its closing, where its listeners
 * receive a result string and it leaves the queue. Waiting popups share one current coroutine, and
 * reachability, localised texts and opened pages are static engine state that the tests set before
 * the step that reads them. The last tests build scene components by hand or call button handlers
 * directly.
 */
#include <any>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/runtime.h"
#include "engine/device/device.h"
#include "engine/localization/localization.h"
#include "engine/ui/ui_anchor.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_grid.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_test_driver.h"
#include "game/foundation/static_and_const_items.h"
#include "game/ui/game_error_popup.h"
#include "game/ui/information_popup.h"
#include "game/ui/loading_circle.h"
#include "game/ui/no_connection_popup.h"
#include "game/ui/prompt_popup.h"
#include "game/ui/store_popups.h"
#include "game/ui/three_choice_action_popup.h"
#include "game/ui/user_action_popup.h"
#include "game/ui/waiting_popup.h"
#include "tests/support/event_recorder.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/small_menu.h"

namespace {

using GameUI::GameErrorPopup;
using GameUI::PopupInfo;
using GameUI::PromptPopup;
using GameUI::WaitingPopup;
using GameUI::WindowType;

// The middle part of the path is the layer, which follows the priority a popup is shown with. The
// same popup shown with another priority has to be looked up under another path.
const std::string kPrompt = "PopupManager/Normal/PromptPopup/";
const std::string kError = "PopupManager/Critical/GameErrorPopup/";

// The menu and the driver both work on the runtime, which in turn points to the clock, so these
// members must keep their order. A test starts with the Home window built and its fade run.
class StockPopupsTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    test::SmallMenu menu{runtime};
    engine::ui::UITestDriver driver{&runtime};

    void SetUp() override {
        menu.Build({WindowType::Home});
        menu.RunFade();
    }
    // activeInHierarchy also takes the parents into account, so a popup that is active itself but
    // sits under an inactive layer counts as hidden. A null popup is not visible.
    static bool Visible(const PopupInfo* p) { return p && p->gameObject()->activeInHierarchy(); }
    // Only addresses are compared and p is never dereferenced, so this may be asked about a popup
    // that has already closed. A hidden popup can still be queued, which is why this check is
    // separate from Visible.
    bool Queued(const PopupInfo* p) {
        for (PopupInfo* q : menu.Popups()->Popups())
            if (q == p)
                return true;
        return false;
    }
};

// [SECTION] Prompt

struct PromptButtonCase {
    const char* button;
    const char* result;
};

class PromptButtonsTest : public StockPopupsTest,
                          public ::testing::WithParamInterface<PromptButtonCase> {};

TEST_P(PromptButtonsTest, EachButtonClosesThePromptWithItsResult) {
    auto* prompt = menu.Popups()->ShowPopup<PromptPopup>(PopupType::PromptPopup);
    ASSERT_NE(prompt, nullptr);
    // The raw pointer cannot tell whether the popup still exists. The Ref tests false once its
    // object has been destroyed.
    engine::Ref<PromptPopup> alive(prompt);
    std::vector<std::string> results;
    prompt->AddDestroyEventListener([&](const std::string& r) { results.push_back(r); });
    EXPECT_TRUE(menu.wm->IsBlocked());
    EXPECT_NE(driver.Tap(kPrompt + GetParam().button), nullptr);
    EXPECT_EQ(results, std::vector<std::string>{GetParam().result});
    // The popup leaves the queue and the menu is unblocked within the tap itself. The object lives
    // on until the next step, so both stages are checked apart.
    EXPECT_FALSE(Queued(prompt));
    EXPECT_FALSE(menu.wm->IsBlocked());
    runtime.Step();
    EXPECT_FALSE(alive);
}

INSTANTIATE_TEST_SUITE_P(Buttons, PromptButtonsTest,
                         ::testing::Values(PromptButtonCase{"BtnYes", "YES_BTN_CLICKED"},
                                           PromptButtonCase{"BtnNo", "NO_BTN_CLICKED"},
                                           PromptButtonCase{"BtnClose", "CLOE_BTN_CLICKED"}),
                         [](const auto& info) { return std::string(info.param.button); });

TEST_F(StockPopupsTest, MenuUnderAPromptTakesNoTaps) {
    menu.Popups()->ShowPopup(PopupType::PromptPopup);
    // The tap lands on the blocker in front of the menu, so no menu button receives it.
    EXPECT_EQ(driver.TapAt({200.0f, 200.0f}), driver.Find("Menu/Blocker"));
    EXPECT_TRUE(menu.clicked.empty());
}

// The red channel is enough to tell the two caption colours apart: it is 0 on the main button and
// 1 on the other.
struct MainButtonCase {
    bool yes;
    const char* yesSprite;
    const char* noSprite;
    float yesCaptionRed;
};

class PromptMainButtonTest : public StockPopupsTest,
                             public ::testing::WithParamInterface<MainButtonCase> {};

TEST_P(PromptMainButtonTest, MainButtonGetsTheMainSpriteAndCaptionColour) {
    auto* prompt = menu.Popups()->ShowPopup<PromptPopup>(PopupType::PromptPopup);
    prompt->SetMainBtn(GetParam().yes);
    auto sprite = [&](const char* name) {
        return driver.Find(kPrompt + name)->GetComponent<engine::ui::UISprite>()->spriteName();
    };
    EXPECT_EQ(sprite("BtnYes"), GetParam().yesSprite);
    EXPECT_EQ(sprite("BtnNo"), GetParam().noSprite);
    EXPECT_FLOAT_EQ(prompt->_yesBtnLabel->color().r, GetParam().yesCaptionRed);
    // Exactly one caption has the main colour, so the other one's red is the complement: 0 for yes
    // means 1 for no.
    EXPECT_FLOAT_EQ(prompt->_noBtnLabel->color().r, 1.0f - GetParam().yesCaptionRed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PromptMainButtonTest,
    ::testing::Values(MainButtonCase{true, "BtnYellowBattle", "BtnGreyMood", 0.0f},
                      MainButtonCase{false, "BtnGreyMood", "BtnYellowBattle", 1.0f}));

TEST_F(StockPopupsTest, PromptTextsByTermAndAsPlainTextThatSurvivesBeingHidden) {
    auto* prompt = menu.Popups()->ShowPopup<PromptPopup>(PopupType::PromptPopup);
    prompt->FillWithLocalization("Popups/titleAttention", "Popups/txtExitPopup");
    prompt->FillButtonsWithLocalization("Gui/btnOk", "Gui/btnCancel");
    EXPECT_EQ(driver.Text(kPrompt + "Title"), "Attention");
    EXPECT_EQ(driver.Text(kPrompt + "Message"), "Do you want to quit the game?");
    EXPECT_EQ(driver.Text(kPrompt + "BtnNo"), "Cancel");

    prompt->FillWithText("Sale", "Two for one");
    // The popup above hides the prompt, and destroying it shows the prompt again. The plain texts
    // have to come through this without the earlier terms, such as "Attention", being written over
    // them.
    PopupInfo* above = menu.Popups()->ShowPopup(PopupType::InformationPopup);
    menu.Popups()->DestroyPopup(above);
    ASSERT_TRUE(Visible(prompt));
    EXPECT_EQ(driver.Text(kPrompt + "Title"), "Sale");
    EXPECT_EQ(driver.Text(kPrompt + "Message"), "Two for one");

    // Plain text does not cut the labels off from localisation for good: filling by term works
    // again afterwards.
    prompt->FillWithLocalization("Popups/titleAttention", "Popups/txtExitPopup");
    EXPECT_EQ(driver.Text(kPrompt + "Title"), "Attention");
}

TEST_F(StockPopupsTest, DisabledPromptButtonTakesNoTap) {
    auto* prompt = menu.Popups()->ShowPopup<PromptPopup>(PopupType::PromptPopup);
    // The third flag belongs to the close button. Switched off, it leaves the prompt queued after
    // the tap.
    prompt->SetBtnState(true, true, false);
    driver.Tap(kPrompt + "BtnClose");
    EXPECT_TRUE(Queued(prompt));
}

// [SECTION] Error popup

struct ErrorTextCase {
    const char* name;
    // A plain number and not the enum, because one case uses 77, which has no member in the enum.
    int32_t code;
    const char* title;
    const char* description;
    const char* button;
};

class ErrorTextsTest : public StockPopupsTest, public ::testing::WithParamInterface<ErrorTextCase> {
protected:
    void SetUp() override {
        // This override replaces the base SetUp, so it has to call it, or there would be no menu
        // to show popups in.
        StockPopupsTest::SetUp();
        engine::Localization::SetText("English", "ErrorsInfoTitles/SYSTEM_ERROR", "Error");
        engine::Localization::SetText("English", "ErrorsInfoMainButton/SYSTEM_ERROR", "OK");
        // An empty text counts as none: the shipped tables describe every code.
        engine::Localization::SetText("English", "ErrorsInfoDescr/SYSTEM_ERROR", "");
        engine::Localization::SetText("Russian", "ErrorsInfoDescr/SYSTEM_ERROR", "");
        // A code without a member has no name to append, so its term ends at the slash. Giving
        // that term a text makes the title of code 77 predictable.
        engine::Localization::SetText("English", "ErrorsInfoTitles/", "Unknown error");
    }
};

TEST_P(ErrorTextsTest, TextsComeFromTheCodesTerms) {
    const ErrorTextCase& c = GetParam();
    auto* popup = menu.Popups()->ShowErrorPopup(static_cast<ErrorInfo::CODE>(c.code));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(driver.Text(kError + "Title"), c.title);
    EXPECT_EQ(driver.Text(kError + "Description"), c.description);
    EXPECT_EQ(driver.Text(kError + "BtnOk"), c.button);
}

// Code 1100 finds all three of its terms. Code 100 has a name but an emptied description, so the
// name itself is shown. Code 77 has no name either, so the description falls back to the number
// and the button stays without a caption.
INSTANTIATE_TEST_SUITE_P(
    Codes, ErrorTextsTest,
    ::testing::Values(ErrorTextCase{"WithDescriptionTerm", 1100, "No connection",
                                    "Check your internet connection and try again.", "Try again"},
                      ErrorTextCase{"WithoutDescriptionTermShowsTheName", 100, "Error",
                                    "SYSTEM_ERROR", "OK"},
                      ErrorTextCase{"WithoutMemberShowsTheNumber", 77, "Unknown error", "77", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StockPopupsTest, ErrorPopupButtonsGiveOkAndCallTheActionAfterClosing) {
    // Both buttons must give the same result, so closing the popup counts as OK.
    for (const char* button : {"BtnOk", "BtnClose"}) {
        std::vector<std::string> seen;
        auto* popup = menu.Popups()->ShowErrorPopup(
            ErrorInfo::CODE::SERVER_DISCONNECTED,
            [&](const std::any& param) {
                // The any_cast needs the exact stored type, which is why the parameter is passed
                // as std::string("retry"): a bare literal would be stored as const char* and the
                // cast would throw. An empty queue at this moment proves that the popup was
                // already closed.
                seen.push_back(std::any_cast<std::string>(param) +
                               (menu.Popups()->Popups().empty() ? " after close" : " while open"));
            },
            std::string("retry"));
        popup->AddDestroyEventListener([&](const std::string& r) { seen.push_back(r); });
        driver.Tap(kError + button);
        // The destroy listener comes first with the result, then the action with its parameter.
        EXPECT_EQ(seen, (std::vector<std::string>{"OK_BTN_CLICKED", "retry after close"}))
            << button;
    }
}

TEST_F(StockPopupsTest, ErrorPopupWithPlainTexts) {
    auto* popup = menu.Popups()->ShowPopup<GameErrorPopup>(PopupType::GameErrorPopup,
                                                           PopupPriority::Critical, true, true);
    popup->InitWithText("Removed", "You left the clan");
    EXPECT_EQ(driver.Text(kError + "Title"), "Removed");
    EXPECT_EQ(driver.Text(kError + "Description"), "You left the clan");
    // InitWithText takes only a title and a description, and the button still has its caption.
    EXPECT_EQ(driver.Text(kError + "BtnOk"), "OK");
}

TEST_F(StockPopupsTest, TheRemovedFromClanPopupShowsTheClanNameAsText) {
    engine::Localization::SetText("English", "Popups/txtYouHaveBeenRemovedFromClanPopupTitle",
                                  "[b]Removed[/b]");
    engine::Localization::SetText("English", "Popups/txtYouHaveBeenRemovedFromClanPopupText",
                                  "You were removed from {[CLAN_NAME]}.");
    // This popup goes to the Normal layer, so the kError path, which leads to the Critical one,
    // would not find it.
    const std::string normal = "PopupManager/Normal/GameErrorPopup/";
    menu.Popups()->ShowExcludedFromClanWarningPopup("[ff0000]Wolves[-] [b]X");
    auto* text = driver.Find(normal + "Description")->GetComponent<engine::ui::UILabel>();
    // The clan name is chosen by players, so its brackets must show as typed and must not be read
    // as colour or bold markup. ShownText gives the text as it appears on screen.
    EXPECT_EQ(engine::ui::UITestDriver::ShownText(*text),
              "You were removed from [ff0000]Wolves[-] [b]X.");
    // The popup's own title keeps its markup.
    EXPECT_EQ(engine::ui::UITestDriver::ShownText(
                  *driver.Find(normal + "Title")->GetComponent<engine::ui::UILabel>()),
              "Removed");
    // A later popup of the same kind reads markup again.
    driver.Tap(normal + "BtnOk");
    // A closed popup is destroyed only in a later frame. Without this frame the lookup by path
    // could still find the old label in place of the new popup's.
    runtime.RunFrames(1);
    auto* error = menu.Popups()->ShowPopup<GameErrorPopup>(PopupType::GameErrorPopup);
    error->InitWithText("T", "[ff0000]red");
    // Showing a name literally must not stick to the label: the next popup of this kind has to
    // read markup again.
    EXPECT_TRUE(driver.Find(normal + "Description")
                    ->GetComponent<engine::ui::UILabel>()
                    ->supportEncoding());
    driver.Tap(normal + "BtnOk");
    runtime.RunFrames(1);

    // While the slot reports a battle, the call shows no popup at all, so the lookup finds
    // nothing.
    GameUI::PopupManager::IsInBattleSlot() = [] { return true; };
    menu.Popups()->ShowExcludedFromClanWarningPopup(std::nullopt);
    EXPECT_EQ(driver.Find(normal + "Description"), nullptr);
    // The slot is static, so it is cleared again. An empty slot counts as not being in a battle,
    // as the popup shown next proves.
    GameUI::PopupManager::IsInBattleSlot() = nullptr;
    menu.Popups()->ShowExcludedFromClanWarningPopup(std::nullopt);
    // Without a clan name the placeholder is filled with a fixed marker, so the sentence is still
    // complete.
    EXPECT_EQ(driver.Text(normal + "Description"), "You were removed from CLAN_IS_NULL_ERROR.");
}

// [SECTION] Information popup

TEST_F(StockPopupsTest, InformationPopupCallsBackBeforeItCloses) {
    auto* popup = menu.Popups()->ShowPopup<GameUI::InformationPopup>(PopupType::InformationPopup);
    ASSERT_NE(popup, nullptr);
    bool queuedDuringCallback = false;
    int param = 0;
    popup->SetupPopup(
        "News", "Double gold today",
        [&](const std::any& p) {
            // The callback runs while the popup is still queued, the opposite of the error popup,
            // whose action runs after closing. Code that opens another popup from here has to
            // allow for that.
            queuedDuringCallback = Queued(popup);
            param = std::any_cast<int>(p);
        },
        7);
    EXPECT_EQ(driver.Text("PopupManager/Normal/InformationPopup/Text"), "Double gold today");
    std::string result;
    popup->AddDestroyEventListener([&](const std::string& r) { result = r; });
    driver.Tap("PopupManager/Normal/InformationPopup/BtnClose");
    EXPECT_TRUE(queuedDuringCallback);
    EXPECT_EQ(param, 7);
    // Closing this popup sets no result of its own, so listeners receive the default "None".
    EXPECT_EQ(result, "None");
}

// [SECTION] Waiting popup

TEST_F(StockPopupsTest, WaitingPopupClosesWhenItsConditionEnds) {
    // The condition reads this local by reference, so changing it here is what ends the wait. The
    // wait must be over before the variable goes out of scope.
    bool waiting = true;
    WaitingPopup* popup = WaitingPopup::ShowPopupWhile([&] { return waiting; });
    ASSERT_NE(popup, nullptr);
    runtime.RunFrames(5);
    EXPECT_TRUE(Queued(popup));
    waiting = false;
    runtime.RunFrames(2);
    EXPECT_FALSE(Queued(popup));
    // Closing also clears the shared coroutine handle, so the next wait finds nothing to end.
    EXPECT_FALSE(WaitingPopup::CurrentCoroutine());
}

TEST_F(StockPopupsTest, ANewWaitEndsThePreviousOneAtOnce) {
    // Neither flag changes until both popups have been checked, so only the second call can have
    // closed the first popup.
    bool first = true;
    bool second = true;
    WaitingPopup* a = WaitingPopup::ShowPopupWhile([&] { return first; });
    WaitingPopup* b = WaitingPopup::ShowPopupWhile([&] { return second; });
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    // No frame has run since the second call: the old wait is ended inside ShowPopupWhile.
    EXPECT_FALSE(Queued(a));
    EXPECT_TRUE(Queued(b));
    second = false;
    runtime.RunFrames(2);
    EXPECT_FALSE(Queued(b));
}

TEST_F(StockPopupsTest, DoneLastCoroutineClosesTheWaitWhateverItsCondition) {
    WaitingPopup* popup = WaitingPopup::ShowPopupWhile([] { return true; });
    // The condition never turns false, so this call alone closes the popup, again without a frame.
    WaitingPopup::DoneLastCoroutineIfNeed();
    EXPECT_FALSE(Queued(popup));
    EXPECT_FALSE(WaitingPopup::CurrentCoroutine());
}

struct HiddenWaitCase {
    const char* name;
    PopupType above;
    PopupPriority priority;
};

class HiddenWaitTest : public StockPopupsTest,
                       public ::testing::WithParamInterface<HiddenWaitCase> {};

// The wait stopped while its popup was hidden; started again on enable it
// goes on from the step after its wait and closes the popup at once.
TEST_P(HiddenWaitTest, RestartedOnEnableTheWaitGoesOnFromItsNextStep) {
    WaitingPopup* popup = WaitingPopup::ShowPopupWhile([] { return true; });
    // Either case hides the waiting popup, and hiding it stops its coroutine.
    PopupInfo* above = menu.Popups()->ShowPopup(GetParam().above, GetParam().priority, true, true);
    ASSERT_NE(above, nullptr);
    EXPECT_FALSE(Visible(popup));
    // The coroutine is stopped, but its handle is kept. Only closing the popup empties the handle,
    // so the two states must not be confused.
    EXPECT_FALSE(WaitingPopup::CurrentCoroutine().IsRunning());
    runtime.RunFrames(3);
    EXPECT_TRUE(Queued(popup));

    menu.Popups()->DestroyPopup(above);
    // The condition is still true and no frame has run since the popup above was destroyed, so it
    // is the enabling itself that resumes the coroutine and closes the popup.
    EXPECT_FALSE(Queued(popup));
    EXPECT_FALSE(WaitingPopup::CurrentCoroutine());
    EXPECT_TRUE(menu.Popups()->Popups().empty());
    EXPECT_FALSE(menu.wm->IsBlocked());
}

// The two ways to be hidden: by a newer popup of the same priority, and by a popup of the Critical
// layer while the waiting one stays in Normal.
INSTANTIATE_TEST_SUITE_P(
    Cases, HiddenWaitTest,
    ::testing::Values(HiddenWaitCase{"NewerPopupOfItsQueue", PopupType::PromptPopup,
                                     PopupPriority::Normal},
                      HiddenWaitCase{"NormalLayerUnderACriticalPopup", PopupType::GameErrorPopup,
                                     PopupPriority::Critical}),
    [](const auto& info) { return std::string(info.param.name); });

// A wait started from the closed handler of the previous waiting popup is the
// running wait: hidden and shown again, its popup closes at once.
TEST_F(StockPopupsTest, AWaitStartedWhenTheLastOneClosesIsTheRunningWait) {
    struct Case {
        const char* name;
        bool byCondition;  // else ended at once by the next wait
    };
    for (const Case c : {Case{"ended by its condition", true}, Case{"ended at once", false}}) {
        SCOPED_TRACE(c.name);
        bool waiting = true;
        WaitingPopup* next = nullptr;
        WaitingPopup* first = WaitingPopup::ShowPopupWhile([&] { return waiting; });
        ASSERT_NE(first, nullptr);
        // The new wait starts in the middle of closing the first one. The closing code must not
        // clear the shared handle after the listeners have run, because by then it holds the new
        // wait.
        first->AddDestroyEventListener(
            [&](const std::string&) { next = WaitingPopup::ShowPopupWhile([] { return true; }); });
        if (c.byCondition) {
            waiting = false;
            runtime.RunFrames(2);
        } else {
            // This path closes the first popup within the call, while the condition path above
            // needs frames to notice the change.
            WaitingPopup::DoneLastCoroutineIfNeed();
        }
        ASSERT_NE(next, nullptr);
        EXPECT_FALSE(Queued(first));
        EXPECT_TRUE(Visible(next));
        EXPECT_TRUE(WaitingPopup::CurrentCoroutine().IsRunning());

        PopupInfo* above =
            menu.Popups()->ShowPopup(PopupType::PromptPopup, PopupPriority::Normal, true, true);
        // These frames pass with the new popup hidden and its coroutine stopped, so the closing
        // below must come from showing it again.
        runtime.RunFrames(2);
        menu.Popups()->DestroyPopup(above);
        EXPECT_FALSE(Queued(next));
        EXPECT_FALSE(WaitingPopup::CurrentCoroutine());
        EXPECT_TRUE(menu.Popups()->Popups().empty());
        EXPECT_FALSE(menu.wm->IsBlocked());
        // A step lets the closed popups be destroyed before the second case builds its own.
        runtime.Step();
    }
}

TEST_F(StockPopupsTest, WaitingPopupAnchorsItsCircleToTheNormalLayer) {
    WaitingPopup* popup = WaitingPopup::ShowPopupWhile([] { return true; });
    // The assertion stops the test here if the anchor is missing, as the next line reads through
    // it.
    ASSERT_NE(popup->_loadingAnchor.Get(), nullptr);
    EXPECT_EQ(popup->_loadingAnchor->container.Get(), driver.Find("PopupManager/Normal"));
}

// [SECTION] No-connection popup

class NoConnectionTest : public StockPopupsTest {
protected:
    void SetReachable(bool reachable) {
        engine::Device::SetInternetReachability(
            reachable ? engine::NetworkReachability::ReachableViaLocalAreaNetwork
                      : engine::NetworkReachability::NotReachable);
    }
    // The recorder listens to a static event. As a member of the derived fixture it is built after
    // the engine members of the base and destroyed before them.
    test::EventRecorder<> reachableRaised{GameUI::NoConnectionPopup::InternetReachableAction};
};

TEST_F(NoConnectionTest, StaysOpenWithoutInternetAndClosesOnceReachable) {
    SetReachable(false);
    PopupInfo* popup = menu.Popups()->ShowPopup(PopupType::NoConnectionPopup);
    ASSERT_NE(popup, nullptr);
    runtime.Step();
    EXPECT_EQ(driver.Text("PopupManager/Normal/NoConnectionPopup/Title"), "No connection");
    // Without a connection both buttons leave the popup open and raise nothing, so the player
    // cannot get past it.
    driver.Tap("PopupManager/Normal/NoConnectionPopup/BtnClose");
    driver.Tap("PopupManager/Normal/NoConnectionPopup/BtnMain");
    EXPECT_TRUE(Queued(popup));
    EXPECT_EQ(reachableRaised.count(), 0u);

    SetReachable(true);
    driver.Tap("PopupManager/Normal/NoConnectionPopup/BtnMain");
    EXPECT_FALSE(Queued(popup));
    // One event for the whole test: the two taps made without a connection did not count.
    EXPECT_EQ(reachableRaised.count(), 1u);
}

TEST_F(NoConnectionTest, ShownWhileReachableItClosesAtOnce) {
    SetReachable(true);
    PopupInfo* popup = menu.Popups()->ShowPopup(PopupType::NoConnectionPopup);
    // No tap and no frame was needed, so the check is already made while the popup is being shown.
    // The returned pointer is used for its address only.
    EXPECT_FALSE(Queued(popup));
    EXPECT_EQ(reachableRaised.count(), 1u);
    EXPECT_FALSE(menu.wm->IsBlocked());
}

TEST_F(NoConnectionTest, ResumingFromAPauseChecksAgain) {
    SetReachable(false);
    PopupInfo* popup = menu.Popups()->ShowPopup(PopupType::NoConnectionPopup);
    runtime.Pause(true);
    SetReachable(true);
    // The connection came back during the pause, and nothing has looked at it yet.
    EXPECT_TRUE(Queued(popup));
    runtime.Pause(false);
    // The resume itself triggers the check, without a tap on the popup.
    EXPECT_FALSE(Queued(popup));
    EXPECT_EQ(reachableRaised.count(), 1u);
}

// [SECTION] Scene components

TEST_F(StockPopupsTest, LoadingCircleGoesOnWhereItStoppedWhenShownAgain) {
    engine::GameObject* go = engine::GameObject::Create("Circle");
    // The object is inactive while the component is added, so the transform and the angles are set
    // before it is first enabled.
    go->SetActive(false);
    auto* circle = go->AddComponent<GameUI::LoadingCircle>();
    circle->_centerAnchorTr = go->transform();
    circle->_angels = {0.0f, 90.0f, 180.0f};
    go->SetActive(true);
    auto angle = [&] { return go->transform()->localEulerAngles().z; };
    EXPECT_NEAR(angle(), 0.0f, 1e-3);
    // The hand moves on about every 0.25 seconds, and 0.26 passes exactly one such interval.
    runtime.RunFor(0.26);
    EXPECT_NEAR(angle(), 90.0f, 1e-3);
    go->SetActive(false);
    // This second would be enough for four moves, but an inactive circle does not advance.
    runtime.RunFor(1.0);
    go->SetActive(true);
    // Enabling continues at the current angle. It neither goes back to the first one nor skips
    // ahead.
    EXPECT_NEAR(angle(), 90.0f, 1e-3);
    runtime.RunFor(0.26);
    EXPECT_NEAR(angle(), 180.0f, 1e-3);
    // Since the circle was shown again 0.51 seconds have passed, just over two intervals, so it
    // goes from 180 back to the first entry.
    runtime.RunFor(0.25);
    EXPECT_NEAR(angle(), 0.0f, 1e-3);  // wraps round the list
}

// Holds a pointer to the handler method, so one test body can run each button without building
// widgets for them.
struct ThreeChoiceCase {
    void (GameUI::ThreeChoiceActionPopup::*button)();
    GameUI::ThreeChoiceActionPopup::Result result;
};

class ThreeChoiceTest : public StockPopupsTest,
                        public ::testing::WithParamInterface<ThreeChoiceCase> {};

TEST_P(ThreeChoiceTest, EachButtonHandsItsResultThenHides) {
    engine::GameObject* go = engine::GameObject::Create("Choice");
    auto* panel = go->AddComponent<GameUI::ThreeChoiceActionPopup>();
    // The panel starts hidden, which makes the check after Show prove that Show activates it.
    go->SetActive(false);
    std::vector<GameUI::ThreeChoiceActionPopup::Result> results;
    bool activeDuringHandler = false;
    panel->Show([&](auto r) {
        results.push_back(r);
        activeDuringHandler = go->activeSelf();
    });
    EXPECT_TRUE(go->activeSelf());
    (panel->*GetParam().button)();
    EXPECT_EQ(results, std::vector{GetParam().result});
    // The handler runs before the panel hides. Swapping the two would let the handler see an
    // inactive panel.
    EXPECT_TRUE(activeDuringHandler);
    EXPECT_FALSE(go->activeSelf());
}

using Choice = GameUI::ThreeChoiceActionPopup;
INSTANTIATE_TEST_SUITE_P(
    Buttons, ThreeChoiceTest,
    ::testing::Values(ThreeChoiceCase{&Choice::OnGreenBtnClicked, Choice::Result::Accept},
                      ThreeChoiceCase{&Choice::OnRedBtnClicked, Choice::Result::Cancel},
                      ThreeChoiceCase{&Choice::OnBlueBtnClicked, Choice::Result::ThirdAction},
                      ThreeChoiceCase{&Choice::OnCloseBtnClicked, Choice::Result::Close}));

TEST_F(StockPopupsTest, UserActionPopupFillsAndFitsItsBackAroundTheButtons) {
    engine::GameObject* go = engine::GameObject::Create("UserAction");
    auto* popup = go->AddComponent<GameUI::UserActionPopup>();
    auto* name = engine::ui::UITools::AddWidget<engine::ui::UILabel>(go, "Name");
    auto* idLabel = engine::ui::UITools::AddWidget<engine::ui::UILabel>(go, "Id");
    // The placeholder is filled by the UILocalizeParams on the same object, which turns 4021 into
    // "ID 4021".
    engine::Localization::SetText("English", "Test/userId", "ID {[value]}");
    idLabel->gameObject()->AddComponent<engine::ui::UILocalize>()->SetTerm("Test/userId");
    popup->_userNameLabel = name;
    popup->_userIDLocParams = idLabel->gameObject()->AddComponent<engine::ui::UILocalizeParams>();
    popup->_mainBackSprite = engine::ui::UITools::AddWidget<engine::ui::UISprite>(go, "Back");
    // None of the three coordinates is zero, so the check at the end can tell which are kept: x
    // and z stay, and only y is rewritten.
    popup->_mainBackSprite->transform()->SetLocalPosition({5.0f, 40.0f, 2.0f});
    auto* grid = engine::ui::UITools::AddWidget<engine::ui::UIGrid>(go, "Grid");
    grid->arrangement = engine::ui::UIGrid::Arrangement::Vertical;
    // Three buttons 100 high and 110 apart span 2 * 110 + 100 = 320 units, the first part of the
    // height expected below.
    grid->cellHeight = 110.0f;
    for (const char* b : {"A", "B", "C"})
        engine::ui::UITools::AddWidget<engine::ui::UISprite>(grid->gameObject(), b)
            ->SetDimensions(200, 100);
    popup->_btnsGrid = grid;

    popup->Fill("Rex", 4021);
    EXPECT_EQ(name->text(), "Rex");
    // Filling again replaces the earlier name, and the brackets in the new one have to show
    // literally.
    popup->Fill("[00FF00]Rex[-] [b]", 4021);
    EXPECT_EQ(engine::ui::UITestDriver::ShownText(*name), "[00FF00]Rex[-] [b]")
        << "a name shows as written";
    EXPECT_EQ(idLabel->text(), "ID 4021");
    popup->RescalePopup();
    // The span of the buttons plus a fixed 325 makes 645.
    EXPECT_EQ(popup->_mainBackSprite->height(), 320 + 325);
    EXPECT_EQ(popup->_mainBackSprite->transform()->localPosition(), glm::vec3(5.0f, -10.0f, 2.0f));
}

}  // namespace

namespace {

// The same setup as for the other popups, with the members again in the order in which they depend
// on each other.
class StorePopupsTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    test::SmallMenu menu{runtime};
    engine::ui::UITestDriver driver{&runtime};

    void SetUp() override {
        menu.Build({GameUI::WindowType::Home});
        menu.RunFade();
    }
};

TEST_F(StorePopupsTest, UpdateAndBannerPopupsOpenTheirStorePagesAndClose) {
    engine::Device::SetAppIdentifier("com.example.shooter");
    // The space in this identifier shows that it is encoded for the address: it arrives there as a
    // plus sign.
    StaticAndConstItems::SetAdvertisedGameIdentifier("com.example.other game");
    // ShowPopup returns the base type here. The cast gives null when the popup is of another
    // class, and the assertion stops the test before it is used.
    auto* update = dynamic_cast<GameUI::UpdateGamePopup*>(
        menu.Popups()->ShowPopup(PopupType::UpdateGamePopup));
    ASSERT_NE(update, nullptr);
    // The handler is called directly, so the test does not depend on where the button sits in the
    // popup.
    update->OnProceedBtnClicked();
    auto* banner = dynamic_cast<GameUI::BannerVarnPopup*>(
        menu.Popups()->ShowPopup(PopupType::BannerVarnPopup));
    ASSERT_NE(banner, nullptr);
    banner->OnOkBtnClicked();
    // The list collects pages in the order they were opened: the game's own first, then the
    // advertised one.
    EXPECT_EQ(engine::Application::OpenedURLs(),
              (std::vector<std::string>{
                  "https://play.google.com/store/apps/details?id=com.example.shooter",
                  "https://play.google.com/store/apps/details?id=com.example.other+game"}));
    EXPECT_FALSE(menu.Popups()->IsContained(PopupType::UpdateGamePopup));
    EXPECT_FALSE(menu.Popups()->IsContained(PopupType::BannerVarnPopup));

    // Without an advertised game the banner only closes.
    StaticAndConstItems::SetAdvertisedGameIdentifier("");
    auto* again = dynamic_cast<GameUI::BannerVarnPopup*>(
        menu.Popups()->ShowPopup(PopupType::BannerVarnPopup));
    ASSERT_NE(again, nullptr);
    again->OnOkBtnClicked();
    // Still the two pages from before, so this click opened nothing, yet the banner closed as
    // usual.
    EXPECT_EQ(engine::Application::OpenedURLs().size(), 2u);
    EXPECT_FALSE(menu.Popups()->IsContained(PopupType::BannerVarnPopup));
}

}  // namespace
