/*
 * Runs the popup manager over a small menu with a Home and a Shop window and checks what it shows,
 * blocks and reports. Popups go into a normal or a critical queue; the newest in a queue covers
 * those below it, and an open critical popup hides the whole normal layer. Tests open popups,
 * close them through the manager, a button or a scene change, then read back the queues, the
 * visibility, the blur count and the menu's blocker. A scene load takes effect in the next runtime
 * step, so a step has to follow it before its results are checked.
 */
#include "game/ui/popup_manager.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scenes.h"
#include "engine/resources/resources.h"
#include "engine/ui/ui_test_driver.h"
#include "game/ui/game_error_popup.h"
#include "game/ui/prompt_popup.h"
#include "tests/support/event_recorder.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/small_menu.h"

namespace {

using GameUI::PopupInfo;
using GameUI::PopupManager;
using GameUI::WindowType;

// The members depend on those above them: the runtime points at the clock, and the menu and the
// driver work on the runtime. The log capture stands before these, so it is already listening when
// the menu is built.
class PopupManagerTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::LogCapture log;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    test::SmallMenu menu{runtime};
    engine::ui::UITestDriver driver{&runtime};

    // The opening fade is run to its end first, so a test starts with the menu settled. The popup
    // manager is not touched here, which the test of its first use relies on.
    void SetUp() override {
        menu.Build({WindowType::Home, WindowType::Shop});
        menu.RunFade();
    }

    // Duplicates are off by default, so asking twice for one kind gives the same popup. A test
    // that needs two of a kind has to pass true.
    PopupInfo* Show(PopupType type, PopupPriority priority = PopupPriority::Normal,
                    bool blur = true, bool duplicates = false) {
        return menu.Popups()->ShowPopup(type, priority, blur, duplicates);
    }
    // Looks at the whole hierarchy, so a popup that is on itself but sits in a hidden layer counts
    // as not visible.
    static bool Visible(const PopupInfo* p) { return p->gameObject()->activeInHierarchy(); }
    // Reads the layer's own flag without creating a manager. One must exist already, because the
    // result of the lookup is used unchecked.
    bool NormalLayerShown() const {
        return PopupManager::InstanceIfExists()
            ->GetLayer(PopupPriority::Normal)
            ->gameObject()
            ->activeSelf();
    }
};

TEST_F(PopupManagerTest, CreatedOnFirstUseAsAPersistentObjectWithTwoLayers) {
    EXPECT_EQ(PopupManager::InstanceIfExists(), nullptr);
    PopupManager* manager = PopupManager::Instance();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(PopupManager::Instance(), manager);
    EXPECT_NE(driver.Find("PopupManager/Normal"), nullptr);
    EXPECT_NE(driver.Find("PopupManager/Critical"), nullptr);

    // The scene's builder is empty, so nothing in it could create a manager. Finding the same
    // pointer after the step means that the old one outlived the change.
    engine::Scenes::Register("Other", [] {});
    engine::Scenes::Load("Other");
    runtime.Step();
    EXPECT_EQ(PopupManager::InstanceIfExists(), manager);
}

// NeedDestroy marks the manager's object, and the next use comes before the frame is over.
// Instance must already pass over the marked manager and create another with an empty queue. After
// the step the old one is gone, as its reference shows, and the new one is still in place and can
// open popups.
TEST_F(PopupManagerTest, ARestartThatDestroysTheManagerGetsAFreshOneOnNextUse) {
    PopupManager* old = menu.Popups();
    engine::Ref<PopupManager> oldRef(old);
    ASSERT_NE(Show(PopupType::PromptPopup), nullptr);
    for (auto* marked : engine::FindObjectsOfType<DontDestroyOnLoadObject>())
        marked->NeedDestroy();
    PopupManager* fresh = PopupManager::Instance();
    EXPECT_NE(fresh, old);
    EXPECT_TRUE(fresh->Popups().empty());
    runtime.Step();
    EXPECT_FALSE(oldRef);
    EXPECT_EQ(PopupManager::Instance(), fresh);
    EXPECT_NE(Show(PopupType::PromptPopup), nullptr);
}

// The second request returns the open popup without raising the open event or adding to the blur
// count. Counting it again would leave the blur on after the single close.
TEST_F(PopupManagerTest, SameKindWithoutDuplicatesIsTheSamePopup) {
    test::EventRecorder opened(menu.Popups()->OnPopupOpen);
    PopupInfo* first = Show(PopupType::PromptPopup);
    PopupInfo* again = Show(PopupType::PromptPopup);
    EXPECT_EQ(first, again);
    ASSERT_EQ(opened.count(), 1u);
    EXPECT_EQ(opened.Last<0>(), first);
    EXPECT_EQ(menu.Popups()->BlurCount(), 1);
    EXPECT_EQ(menu.Popups()->Popups().size(), 1u);
}

// Asking again moves the prompt from under the information popup to the top. That closing it once
// brings the information popup back shows that it was moved and not queued a second time.
TEST_F(PopupManagerTest, AnOpenPopupAskedForAgainComesToTheTopOfItsQueue) {
    PopupInfo* prompt = Show(PopupType::PromptPopup);
    PopupInfo* info = Show(PopupType::InformationPopup);
    EXPECT_FALSE(Visible(prompt));
    EXPECT_EQ(Show(PopupType::PromptPopup), prompt);
    EXPECT_TRUE(Visible(prompt));
    EXPECT_FALSE(Visible(info));
    menu.Popups()->DestroyPopup(prompt);
    EXPECT_TRUE(Visible(info));
}

// An open handler that shows another popup: within each queue only the
// newest popup is shown, the one being opened included.
TEST_F(PopupManagerTest, APopupShownFromAnOpenHandlerCoversTheOneBeingOpened) {
    // The last field is the prompt's own active flag while the other popup is open. It is false
    // when the other lies above it in the same queue, and true when the other is critical, because
    // then the layer hides the prompt and its own flag stays set.
    struct Case {
        const char* name;
        PopupType shown;
        PopupPriority priority;
        bool promptShownInItsQueue;
    };
    const Case cases[] = {
        {"same queue", PopupType::InformationPopup, PopupPriority::Normal, false},
        {"critical queue", PopupType::GameErrorPopup, PopupPriority::Critical, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PopupInfo* other = nullptr;
        // Showing a popup in the handler raises the same event again, this time for the inner
        // popup. The check for the prompt's kind stops the handler from answering its own popup
        // without end.
        engine::EventToken token = menu.Popups()->OnPopupOpen += [&](PopupInfo* opened) {
            if (opened->CurrentType() == PopupType::PromptPopup)
                other = Show(c.shown, c.priority, true, true);
        };
        PopupInfo* prompt = Show(PopupType::PromptPopup);
        // The handler refers to variables of this round of the loop, so it has to be removed
        // before they go out of scope.
        menu.Popups()->OnPopupOpen -= token;
        ASSERT_NE(other, nullptr);
        EXPECT_TRUE(Visible(other));
        // The own flag differs between the two cases, while the visibility checked next is false
        // in both.
        EXPECT_EQ(prompt->gameObject()->activeSelf(), c.promptShownInItsQueue);
        EXPECT_FALSE(Visible(prompt));

        menu.Popups()->DestroyPopup(other);
        EXPECT_TRUE(Visible(prompt));
        menu.Popups()->DestroyPopup(prompt);
        EXPECT_TRUE(menu.Popups()->Popups().empty());
    }
}

// Closing the upper of two critical popups reveals the lower one and keeps the menu blocked. The
// block is lifted and the normal layer is on once the last is closed.
TEST_F(PopupManagerTest, TwoCriticalPopupsShowOneAfterTheOther) {
    PopupInfo* first = Show(PopupType::GameErrorPopup, PopupPriority::Critical, true, true);
    PopupInfo* second = Show(PopupType::GameErrorPopup, PopupPriority::Critical, true, true);
    ASSERT_NE(first, second);
    EXPECT_FALSE(Visible(first));
    EXPECT_TRUE(Visible(second));

    menu.Popups()->DestroyPopup(second);
    EXPECT_TRUE(Visible(first));
    EXPECT_TRUE(menu.wm->IsBlocked());
    menu.Popups()->DestroyPopup(first);
    EXPECT_TRUE(menu.Popups()->Popups().empty());
    EXPECT_FALSE(menu.wm->IsBlocked());
    EXPECT_TRUE(NormalLayerShown());
}

// The normal popups stay queued while the error is open; they are hidden through their layer. When
// it closes, the layer comes back with its order intact: b is visible again and a is still covered
// by it.
TEST_F(PopupManagerTest, CriticalPopupHidesTheNormalLayerUntilTheLastOneCloses) {
    PopupInfo* a = Show(PopupType::PromptPopup);
    PopupInfo* b = Show(PopupType::InformationPopup);
    PopupInfo* error = Show(PopupType::GameErrorPopup, PopupPriority::Critical, true, true);
    EXPECT_FALSE(NormalLayerShown());
    EXPECT_FALSE(Visible(b));
    EXPECT_EQ(menu.Popups()->Popups(), (std::vector<PopupInfo*>{a, b, error}));

    menu.Popups()->DestroyPopup(error);
    EXPECT_TRUE(NormalLayerShown());
    EXPECT_TRUE(Visible(b));
    EXPECT_FALSE(Visible(a));
    EXPECT_EQ(menu.Popups()->Popups(), (std::vector<PopupInfo*>{a, b}));
}

TEST_F(PopupManagerTest, ClosedCallbackRunsBeforeTheLowerPopupIsShown) {
    PopupInfo* lower = Show(PopupType::InformationPopup);
    PopupInfo* upper = Show(PopupType::PromptPopup);
    test::EventRecorder closes(menu.Popups()->OnPopupClose);
    // Takes down what the listener sees at the moment it runs. It starts out zeroed, so a listener
    // that was not called would fail the checks for the block, for the blur count of 2 and for the
    // result.
    struct Seen {
        bool lowerShown, blocked;
        int blur;
        size_t closes;
        std::string result;
    } seen{};
    upper->SetClosingResult("done");
    upper->AddDestroyEventListener([&](const std::string& result) {
        seen = {Visible(lower), menu.wm->IsBlocked(), menu.Popups()->BlurCount(), closes.count(),
                result};
    });
    // Both popups still count towards the blur inside the callback, hence 2 there and 1 after the
    // return. The lower popup is shown and the close event raised after the callback, so a
    // listener that needs the final state should use the event.
    EXPECT_TRUE(menu.Popups()->DestroyPopup(upper));
    EXPECT_FALSE(seen.lowerShown);
    EXPECT_TRUE(seen.blocked);
    EXPECT_EQ(seen.blur, 2);
    EXPECT_EQ(seen.closes, 0u);
    EXPECT_EQ(seen.result, "done");
    EXPECT_TRUE(Visible(lower));
    EXPECT_EQ(menu.Popups()->BlurCount(), 1);
    ASSERT_EQ(closes.count(), 1u);
    EXPECT_EQ(closes.Last<0>(), upper);
}

// No frame runs between the calls, so the second close meets a popup that has left the queue but
// was closed a moment ago. It returns false, as null does, and the listener is not run again.
TEST_F(PopupManagerTest, ClosingAPopupThatIsNotQueuedDoesNothing) {
    PopupInfo* popup = Show(PopupType::PromptPopup);
    int calls = 0;
    popup->AddDestroyEventListener([&](const std::string&) { ++calls; });
    EXPECT_TRUE(menu.Popups()->DestroyPopup(popup));
    EXPECT_FALSE(menu.Popups()->DestroyPopup(popup));
    EXPECT_FALSE(menu.Popups()->DestroyPopup(nullptr));
    EXPECT_EQ(calls, 1);
}

// One row of the blur test. The number to close must not exceed the number shown, since the loop
// takes the last element of the list without checking that there is one.
struct BlurCase {
    const char* name;
    std::vector<bool> shownWithBlur;  // popups shown in order, each with or without blur
    int closeNewest;                  // how many of the newest to close
    int blurAfter;
};

class BlurCountTest : public PopupManagerTest, public ::testing::WithParamInterface<BlurCase> {};

// A close lowers the count when that popup was shown with blur. With a blurred popup below an
// unblurred one, closing the upper leaves 1, while closing three of which two were blurred leaves
// 0. Duplicates are on, as the popups are of one kind.
TEST_P(BlurCountTest, BlurStaysUntilTheLastBlurredPopupCloses) {
    const BlurCase& c = GetParam();
    std::vector<PopupInfo*> shown;
    for (bool blur : c.shownWithBlur)
        shown.push_back(Show(PopupType::GameErrorPopup, PopupPriority::Critical, blur, true));
    for (int i = 0; i < c.closeNewest; ++i) {
        menu.Popups()->DestroyPopup(shown.back());
        shown.pop_back();
    }
    EXPECT_EQ(menu.Popups()->BlurCount(), c.blurAfter);
}

// The case name becomes part of the test's name, so it has to be unique in the list and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, BlurCountTest,
                         ::testing::Values(BlurCase{"TwoBlurredOneClosed", {true, true}, 1, 1},
                                           BlurCase{
                                               "UnblurredAboveBlurredClosed", {true, false}, 1, 1},
                                           BlurCase{"UnblurredOnly", {false, false}, 0, 0},
                                           BlurCase{"AllClosed", {true, false, true}, 3, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The unload closes both queues and runs the listeners, each with its popup's own result; a popup
// that was given none reports "None". The expected list also fixes the order, with the prompt
// closed before the error.
TEST_F(PopupManagerTest, SceneChangeClosesEveryPopupWithItsResult) {
    PopupInfo* prompt = Show(PopupType::PromptPopup);
    PopupInfo* error = Show(PopupType::GameErrorPopup, PopupPriority::Critical, true, true);
    error->SetClosingResult(PopupInfo::INTERRUPTION_CLOSING_RESULT);
    std::vector<std::string> results;
    prompt->AddDestroyEventListener(
        [&](const std::string& r) { results.push_back("prompt " + r); });
    error->AddDestroyEventListener([&](const std::string& r) { results.push_back("error " + r); });

    engine::Scenes::Register("Other", [] {});
    engine::Scenes::Load("Other");
    runtime.Step();
    EXPECT_EQ(results, (std::vector<std::string>{"prompt None", "error Imterruption"}));
    EXPECT_TRUE(menu.Popups()->Popups().empty());
    EXPECT_EQ(menu.Popups()->BlurCount(), 0);
}

// The listener opens a popup while the manager is closing the old ones. The newcomer must not be
// swept up with them: it is alone in the queue, visible, and has the blur count to itself.
TEST_F(PopupManagerTest, PopupShownByAClosedHandlerDuringTheUnloadStaysOpen) {
    PopupInfo* prompt = Show(PopupType::PromptPopup);
    PopupInfo* follow = nullptr;
    prompt->AddDestroyEventListener(
        [&](const std::string&) { follow = Show(PopupType::InformationPopup); });
    engine::Scenes::Register("Other", [] {});
    engine::Scenes::Load("Other");
    runtime.Step();
    ASSERT_NE(follow, nullptr);
    EXPECT_EQ(menu.Popups()->Popups(), (std::vector<PopupInfo*>{follow}));
    EXPECT_TRUE(Visible(follow));
    EXPECT_EQ(menu.Popups()->BlurCount(), 1);
    // One more frame, so that a destruction put off until later would show up as well.
    runtime.Step();
    EXPECT_TRUE(follow->IsAlive());
}

TEST_F(PopupManagerTest, APopupThatOutlivedTheUnloadBlocksTheNextMenu) {
    PopupInfo* prompt = Show(PopupType::PromptPopup);
    prompt->AddDestroyEventListener([&](const std::string&) { Show(PopupType::InformationPopup); });
    // Runs during the step, when the new scene is built. The list still names the windows of the
    // scene that is going away, so it is emptied before the new window is put in.
    engine::Scenes::Register("Menu2", [this] {
        menu.windows.clear();
        menu.Build({WindowType::Home});
    });
    engine::Scenes::Load("Menu2");
    runtime.Step();
    ASSERT_NE(GameUI::WindowsManager::Instance(), nullptr);
    // Build has stored the new scene's manager in menu.wm, so the checks below speak of the new
    // menu and not of the one from SetUp.
    EXPECT_EQ(GameUI::WindowsManager::Instance(), menu.wm);
    menu.RunFade();
    EXPECT_TRUE(menu.wm->IsBlocked());
    // Tap returns the object it hit. Getting the blocker instead of Home's button shows that the
    // block really stops input and is not just a flag.
    EXPECT_EQ(driver.Tap("Menu/Home/Btn"), driver.Find("Menu/Blocker"));
}

// Destroying the manager has to end its scene subscriptions at once. If they lasted as long as its
// memory, the unload in the same frame would still close the popup in its queue.
TEST_F(PopupManagerTest, ADestroyedManagerHearsNoSceneChange) {
    PopupInfo* prompt = Show(PopupType::PromptPopup);
    // Moved out of the manager's tree, the popup outlives it, still queued.
    engine::GameObject* elsewhere = engine::GameObject::Create("Elsewhere");
    // The new parent has to outlive the scene change too, or the prompt would go with the scene
    // and the check that it is alive would fail for another reason.
    engine::DontDestroyOnLoad(elsewhere);
    prompt->transform()->SetParent(elsewhere->transform(), false);
    int closed = 0;
    prompt->AddDestroyEventListener([&](const std::string&) { ++closed; });
    // Taken while the manager is still subscribed. Each event should have exactly one handler
    // fewer at the end.
    const size_t unloaded = engine::Scenes::sceneUnloaded().Count();
    const size_t loaded = engine::Scenes::sceneLoaded().Count();

    engine::DestroyImmediate(menu.Popups()->gameObject());
    // The change comes in the same frame, while the manager's memory lasts.
    engine::Scenes::Register("Other", [] {});
    engine::Scenes::Load("Other");
    runtime.Step();
    EXPECT_EQ(closed, 0) << "the destroyed manager closed its popups on the unload";
    EXPECT_TRUE(prompt->IsAlive());
    EXPECT_EQ(engine::Scenes::sceneUnloaded().Count(), unloaded - 1);
    EXPECT_EQ(engine::Scenes::sceneLoaded().Count(), loaded - 1);
}

// The failed request must leave things as they were: the open prompt is neither covered nor
// hidden, and the blur count stays at 1. The log is cleared beforehand so that earlier output
// cannot satisfy the two searches.
TEST_F(PopupManagerTest, AKindWithoutATemplateGivesNoneAndLeavesTheQueueVisible) {
    PopupInfo* prompt = Show(PopupType::PromptPopup);
    log.Clear();
    EXPECT_EQ(Show(PopupType::DailyBonusPopup), nullptr);
    EXPECT_TRUE(Visible(prompt));
    EXPECT_EQ(menu.Popups()->BlurCount(), 1);
    runtime.Step();  // the reporter hands its report over in a frame
    EXPECT_TRUE(log.Contains("[PopupManager.GetPopupPrefab(PopupType)]"));
    EXPECT_TRUE(log.Contains("Gui/Prefabs/Popups/DailyBonusPopup"));
}

// The manager is already up when the templates are taken away, so the shortcuts meet the gap at
// the moment they ask for a popup. They have to pass the null on instead of filling in texts on
// it, and must leave the menu unblocked.
TEST_F(PopupManagerTest, StockShortcutsOfAMissingTemplateReturnNone) {
    menu.Popups();
    engine::Resources::UnregisterPrefab("Gui/Prefabs/Popups/PromptPopup");
    engine::Resources::UnregisterPrefab("Gui/Prefabs/Popups/GameErrorPopup");
    EXPECT_EQ(menu.Popups()->ShowNoMoneyPopup(true, false), nullptr);
    EXPECT_EQ(menu.Popups()->ShowErrorPopup(ErrorInfo::CODE::SYSTEM_ERROR), nullptr);
    EXPECT_TRUE(menu.Popups()->Popups().empty());
    EXPECT_FALSE(menu.wm->IsBlocked());
}

TEST_F(PopupManagerTest, ListedTemplateIsCopiedAndWinsOverTheRegisteredOne) {
    engine::GameObject* go = engine::GameObject::Create("MyPrompt");
    auto* tpl = go->AddComponent<GameUI::PromptPopup>();
    // AddPopupPrefab is given no kind of its own, so the template has to carry the kind it stands
    // for before it is listed.
    tpl->SetCurrentType(PopupType::PromptPopup);
    menu.Popups()->AddPopupPrefab(tpl);
    PopupInfo* popup = Show(PopupType::PromptPopup);
    ASSERT_NE(popup, nullptr);
    EXPECT_NE(popup, tpl);
    // The name tells which template was used, since a registered one exists for the same kind. The
    // listed object itself is switched off and serves as a model for copies.
    EXPECT_EQ(popup->gameObject()->name(), "MyPrompt(Clone)");
    EXPECT_FALSE(go->activeSelf());
    // GetPopupCopy makes a copy without queueing it, so the count stays at 1. Asking for a
    // component type that the template does not have gives null.
    auto* copy = menu.Popups()->GetPopupCopy<GameUI::PromptPopup>(PopupType::PromptPopup);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(menu.Popups()->Popups().size(), 1u);
    EXPECT_EQ(menu.Popups()->GetPopupCopy<GameUI::GameErrorPopup>(PopupType::PromptPopup), nullptr);
}

// The object is destroyed directly, not through DestroyPopup. The manager still drops it from the
// queue, lowers the blur count and shows the popup below, but the closing listener does not run.
// Code that waits for a result must therefore close through the manager.
TEST_F(PopupManagerTest, APopupDestroyedBehindTheManagersBackLeavesItsQueue) {
    PopupInfo* lower = Show(PopupType::InformationPopup);
    PopupInfo* upper = Show(PopupType::PromptPopup);
    int calls = 0;
    upper->AddDestroyEventListener([&](const std::string&) { ++calls; });
    engine::DestroyImmediate(upper->gameObject());
    EXPECT_EQ(menu.Popups()->Popups(), (std::vector<PopupInfo*>{lower}));
    EXPECT_TRUE(Visible(lower));
    EXPECT_EQ(menu.Popups()->BlurCount(), 1);
    EXPECT_EQ(calls, 0);
}

// [SECTION] Stock shortcuts

TEST_F(PopupManagerTest, ErrorPopupOfCodeZeroShowsNothingButLogs) {
    EXPECT_EQ(menu.Popups()->ShowErrorPopup(ErrorInfo::CODE::NONE), nullptr);
    EXPECT_TRUE(menu.Popups()->Popups().empty());
    EXPECT_TRUE(log.Contains("[ShowErrorPopup] Error info code: NONE"));
}

// The same code twice gives two separate popups, unlike a plain request for one kind. Tapping the
// button closes the visible upper one and uncovers the first, which leaves one in the critical
// queue.
TEST_F(PopupManagerTest, ErrorPopupsAllowDuplicatesInTheCriticalQueue) {
    auto* first = menu.Popups()->ShowErrorPopup(ErrorInfo::CODE::SERVER_DISCONNECTED);
    auto* second = menu.Popups()->ShowErrorPopup(ErrorInfo::CODE::SERVER_DISCONNECTED);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(menu.Popups()->GetQueue(PopupPriority::Critical).size(), 2u);
    EXPECT_EQ(second->Priority(), PopupPriority::Critical);
    EXPECT_FALSE(Visible(first));

    driver.Tap("PopupManager/Critical/GameErrorPopup/BtnOk");
    EXPECT_TRUE(Visible(first));
    EXPECT_EQ(menu.Popups()->GetQueue(PopupPriority::Critical).size(), 1u);
}

// A true isLowMoney stands for gold and a false one for gems. The rows cross it with the clan
// flag, and the text is the same for both values of that flag.
struct NoMoneyCase {
    const char* name;
    bool isLowMoney;
    bool isClan;
    const char* text;
};

class NoMoneyTest : public PopupManagerTest, public ::testing::WithParamInterface<NoMoneyCase> {};

TEST_P(NoMoneyTest, PromptTextsFollowTheCurrencyAndIgnoreTheClanFlag) {
    const NoMoneyCase& c = GetParam();
    bool bought = false;
    auto* popup =
        menu.Popups()->ShowNoMoneyPopup(c.isLowMoney, c.isClan, [&](bool buy) { bought = buy; });
    ASSERT_NE(popup, nullptr);
    // The path holds the layer's name, so finding the texts under it also shows that the prompt
    // went into the normal queue.
    const std::string base = "PopupManager/Normal/PromptPopup/";
    EXPECT_EQ(driver.Text(base + "Title"), "Attention");
    EXPECT_EQ(driver.Text(base + "Message"), c.text);
    EXPECT_EQ(driver.Text(base + "BtnYes"), "Buy");
    EXPECT_EQ(driver.Text(base + "BtnNo"), "Close");
    driver.Tap(base + "BtnYes");
    EXPECT_TRUE(bought);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoMoneyTest,
    ::testing::Values(NoMoneyCase{"Gold", true, false, "You do not have enough gold."},
                      NoMoneyCase{"GoldClan", true, true, "You do not have enough gold."},
                      NoMoneyCase{"Gems", false, false, "You do not have enough gems."},
                      NoMoneyCase{"GemsClan", false, true, "You do not have enough gems."}),
    [](const auto& info) { return std::string(info.param.name); });

// No callback is passed, so the switch to the shop is the shortcut's own doing. The fade is run
// after "Close" as well, to give a mistaken switch time to finish before the window is checked.
// After "Buy" the popup must be gone too, or the shop would open behind the blocker.
TEST_F(PopupManagerTest, NoMoneyBuyOpensTheShopAndCloseDoesNot) {
    menu.Popups()->ShowNoMoneyPopup(true, false);
    driver.Tap("PopupManager/Normal/PromptPopup/BtnNo");
    menu.RunFade();
    EXPECT_EQ(menu.wm->ActiveWindow(), menu.Window(WindowType::Home));

    menu.Popups()->ShowNoMoneyPopup(true, false);
    driver.Tap("PopupManager/Normal/PromptPopup/BtnYes");
    menu.RunFade();
    EXPECT_EQ(menu.wm->ActiveWindow(), menu.Window(WindowType::Shop));
    EXPECT_FALSE(menu.wm->IsBlocked());
}

}  // namespace
