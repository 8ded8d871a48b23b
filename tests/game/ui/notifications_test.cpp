// Badges, new-item marks, state views, hovers opened by taps, the on-screen
// keyboard wrapper, the safe-area fitter and the information title terms.

#include <any>
#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/scenes.h"
#include "engine/render/screen.h"
#include "engine/ui/touch_screen_keyboard.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_root.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_test_driver.h"
#include "engine/ui/ui_tools.h"
#include "game/ui/item_view_state_base.h"
#include "game/ui/native_keyboard.h"
#include "game/ui/new_item_notification_view.h"
#include "game/ui/notification_info_helper.h"
#include "game/ui/screen_safe_area_controller.h"
#include "game/ui/small_notification_view.h"
#include "game/ui/ui_hover.h"
#include "tests/engine/ui/ui_canvas.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::GameObject;
using engine::ui::TouchScreenKeyboard;
using engine::ui::UITools;

// Members are built in the order they are declared and destroyed in reverse, so the engine state
// comes up first and goes last. The runtime is given the clock's address and the driver the
// runtime's, which is why each stands below what it points to. Keep that order when adding a
// member.
class NotificationsTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    test::UICanvas ui;
    engine::ui::UITestDriver driver{&runtime};
};

// The counts run 3, 0, -2, 1. The main object is on for 3 and 1 and off for 0 and -2, while the
// label is rewritten in all four cases, so a hidden badge still reads "-2". Ending on 1 shows that
// a badge switched off by an earlier count comes back.
TEST_F(NotificationsTest, BadgeShowsOnlyAPositiveCountButAlwaysWritesIt) {
    GameObject* go = UITools::AddChild(ui.panelObject, "Badge");
    auto* badge = go->AddComponent<SmallNotificationView>();
    badge->_MainObj = UITools::AddChild(go, "Main");
    badge->_countLabel = UITools::AddWidget<engine::ui::UILabel>(badge->_MainObj.Get(), "Count");
    for (const auto& [count, shown] :
         {std::pair{3, true}, std::pair{0, false}, std::pair{-2, false}, std::pair{1, true}}) {
        badge->SetCount(count);
        EXPECT_EQ(badge->_MainObj->activeSelf(), shown) << count;
        EXPECT_EQ(badge->_countLabel->text(), std::to_string(count));
    }
    // Either part may be missing.
    auto* bare = UITools::AddChild(ui.panelObject, "Bare")->AddComponent<SmallNotificationView>();
    // Neither the main object nor the label is set on this one, so the check is simply that the
    // call returns without touching them.
    bare->SetCount(5);
}

// A mark watching item kind 7.
class GrenadeMark : public GameUI::NewItemNotificationView {
public:
    int32_t ItemType() const override { return 7; }
    // The pointer form of any_cast gives null for a value of another type instead of throwing, so
    // a string "7" is turned down rather than ending the test with an exception. The null test has
    // to come before the dereference.
    bool IsSuitable(const std::any& item) const override {
        const int* kind = std::any_cast<int>(&item);
        return kind && *kind == 7;
    }
};

TEST_F(NotificationsTest, NewItemMarkCountsItsKindThroughTheRecordsCounter) {
    GameObject* go = UITools::AddChild(ui.panelObject, "Tab");
    auto* mark = go->AddComponent<GrenadeMark>();
    mark->_notificationObj = UITools::AddChild(go, "Mark");
    // This program has no record of unseen items.
    EXPECT_EQ(mark->NewOpenedItemsCount(), 0);

    auto& counter = GameUI::NewItemNotificationView::NewItemsCount();
    // The counter is a function reached through a static call that returns a reference, so this
    // assignment replaces it for the class and not just for this mark. It is handed the mark's
    // ItemType, 7, and 7 * 2 gives the 14 below. With no function set the count is 0, as checked
    // above, and it is put back to null because it does not belong to the fixture.
    counter = [](int32_t kind) { return kind * 2; };
    EXPECT_EQ(mark->NewOpenedItemsCount(), 14);
    counter = nullptr;
    EXPECT_TRUE(mark->IsSuitable(std::any(7)));
    EXPECT_FALSE(mark->IsSuitable(std::any(std::string("7"))));

    mark->SetNewItemState(false);
    EXPECT_FALSE(mark->_notificationObj->activeSelf());
    mark->SetNewItemState(true);
    EXPECT_TRUE(mark->_notificationObj->activeSelf());
}

// With the panel off the view is invisible, yet IsStateActive still says true because it reads the
// view's own flag. In the same way a view switched off under a closed panel stays off when the
// panel opens again.
TEST_F(NotificationsTest, StateViewCountsItsOwnFlagNotItsParents) {
    GameObject* panel = UITools::AddChild(ui.panelObject, "InfoPanel");
    auto* view = UITools::AddChild(panel, "Owned")->AddComponent<GameUI::ItemViewStateBase>();
    panel->SetActive(false);
    EXPECT_TRUE(view->IsStateActive());
    view->SetState(false);
    EXPECT_FALSE(view->IsStateActive());
    panel->SetActive(true);
    EXPECT_FALSE(view->gameObject()->activeInHierarchy());
    view->SetState(true);
    EXPECT_TRUE(view->gameObject()->activeInHierarchy());
}

// [SECTION] Hovers

class CountingHover : public GameUI::UIHover {
public:
    // Counts of hook calls, which let a test tell a hover that stayed open from one that was
    // closed and opened again.
    int enabled = 0;
    int disabled = 0;

protected:
    void OnHoverEnabled() override { ++enabled; }
    void OnHoverDisabled() override { ++disabled; }
};

class HoverTest : public NotificationsTest {
protected:
    // The two widgets are 100 wide with centres 600 apart, so a tap on one cannot land on the
    // other. The hover is switched off before the controller gets it, which makes the first tap on
    // the owner the thing that opens it.
    void SetUp() override {
        owner = ui.MakeWidget(ui.panelObject, "Owner", {-300, 0}, {100, 100});
        other = ui.MakeWidget(ui.panelObject, "Other", {300, 0}, {100, 100});
        GameObject* hoverObject = UITools::AddChild(ui.panelObject, "Hover");
        hover = hoverObject->AddComponent<CountingHover>();
        hoverObject->SetActive(false);
        controller = owner->AddComponent<GameUI::UIHoverController>();
        controller->_hover = hover;
    }
    bool Open() const { return hover->gameObject()->activeInHierarchy(); }

    GameObject* owner = nullptr;
    GameObject* other = nullptr;
    CountingHover* hover = nullptr;
    GameUI::UIHoverController* controller = nullptr;
};

// The second tap on the owner neither closes the hover nor runs the enabled hook again, so the
// count stays at 1. A tap on another widget and a tap on empty space both close it, with one
// disabled hook for each closing.
TEST_F(HoverTest, OpensOnItsOwnersTapAndClosesOnAnyOtherTap) {
    driver.Tap(owner);
    driver.Tap(owner);
    EXPECT_TRUE(Open());
    EXPECT_EQ(hover->enabled, 1);

    driver.Tap(other);
    EXPECT_FALSE(Open());
    EXPECT_EQ(hover->disabled, 1);

    driver.Tap(owner);
    driver.TapAt({5, 5});  // on nothing
    EXPECT_FALSE(Open());
    EXPECT_EQ(hover->enabled, 2);
    EXPECT_EQ(hover->disabled, 2);
}

// The drag begins on the other widget, not on the hover or its owner, and still closes it. The
// second half starts from that closed state: a disabled controller lets the owner's tap pass, and
// the same tap opens the hover once the controller is enabled again.
TEST_F(HoverTest, ClosesWhenAnyDragStartsAndIgnoresTapsWhileDisabled) {
    driver.Tap(owner);
    driver.Drag(other, {0, 200});
    EXPECT_FALSE(Open());
    EXPECT_EQ(hover->disabled, 1);

    controller->SetEnabled(false);
    driver.Tap(owner);
    EXPECT_FALSE(Open());
    controller->SetEnabled(true);
    driver.Tap(owner);
    EXPECT_TRUE(Open());
}

// Enable sets the object's own flag and runs its hook even though the closed parent keeps the
// hover out of sight. Disable goes by the state in the hierarchy, finds the hover off already and
// leaves both flag and hook alone, so the two hooks need not come in pairs.
TEST_F(HoverTest, UnderAnInactiveParentTheHoverCountsAsOff) {
    GameObject* parent = UITools::AddChild(ui.panelObject, "Closed");
    hover->transform()->SetParent(parent->transform());
    parent->SetActive(false);
    hover->Enable();
    EXPECT_TRUE(hover->gameObject()->activeSelf());
    EXPECT_EQ(hover->enabled, 1);
    hover->Disable();  // already off in the hierarchy: no hook, stays set
    EXPECT_EQ(hover->disabled, 0);
    EXPECT_TRUE(hover->gameObject()->activeSelf());
}

// [SECTION] Keyboard

TEST_F(NotificationsTest, KeyboardInstanceIsPerScene) {
    GameUI::NativeKeyboard* keyboard = GameUI::NativeKeyboard::Instance();
    EXPECT_EQ(keyboard->gameObject()->name(), "NativeKeyboard");
    EXPECT_EQ(GameUI::NativeKeyboard::Instance(), keyboard);
    // Destroying the object must also make the instance lookup let go of it, or the next call
    // would hand back a dead keyboard.
    engine::DestroyImmediate(keyboard->gameObject());
    GameUI::NativeKeyboard* next = GameUI::NativeKeyboard::Instance();
    EXPECT_NE(next, nullptr);
    EXPECT_TRUE(next->IsAlive());
}

TEST_F(NotificationsTest, KeyboardAnswersWhenItClosesWithTheLastKeyboardsText) {
    GameUI::NativeKeyboard* keyboard = GameUI::NativeKeyboard::Instance();
    std::vector<std::pair<std::string, bool>> answers;
    auto record = [&](const std::string& text, bool canceled) {
        answers.emplace_back(text, canceled);
    };
    keyboard->Open("hi", "Say something", TouchScreenKeyboard::KeyboardType::Default, true, record);
    const auto first = TouchScreenKeyboard::visibleKeyboard();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->text(), "hi");
    EXPECT_EQ(first->placeholder(), "Say something");
    EXPECT_TRUE(first->multiline());
    EXPECT_FALSE(first->secure());

    // Opened while the first request is still unanswered. Both requests now wait on the one
    // visible keyboard, so a single submit answers twice, each time with "second".
    keyboard->Open("", "", TouchScreenKeyboard::KeyboardType::ASCIICapable, false, record);
    runtime.RunFrames(3);
    EXPECT_TRUE(answers.empty());  // the first lost its focus; the wait follows the second

    // The visible keyboard is fetched anew here because the second Open has replaced the one held
    // in "first".
    TouchScreenKeyboard::visibleKeyboard()->Type("second");
    TouchScreenKeyboard::visibleKeyboard()->Submit();
    runtime.RunFrames(2);
    using Answer = std::pair<std::string, bool>;
    EXPECT_EQ(answers, (std::vector<Answer>{{"second", false}, {"second", false}}));

    keyboard->Open("x", "", TouchScreenKeyboard::KeyboardType::Default, false, record);
    // Nothing was typed, so the canceled answer carries the text the keyboard was opened with,
    // together with the canceled flag.
    TouchScreenKeyboard::visibleKeyboard()->Cancel();
    runtime.RunFrames(2);
    EXPECT_EQ(answers.back(), (Answer{"x", true}));
}

// The limit is 6. The first five characters take 5 units and the next would bring the total to 7,
// so it is dropped whole instead of being split. The "!" after it goes too, although 5 + 1 would
// fit: the text is cut at that point, not filtered.
TEST_F(NotificationsTest, KeyboardTextBeyondTheLimitIsCutAtACharacterBoundary) {
    std::optional<std::string> answer;
    GameUI::NativeKeyboard::Instance()->Open(
        "", "", TouchScreenKeyboard::KeyboardType::Default, false,
        [&](const std::string& text, bool) { answer = text; }, 6);
    // Five units, then a character of two units that would pass the limit.
    TouchScreenKeyboard::visibleKeyboard()->Type("h\xC3\xA9llo\xF0\x9F\x98\x80!");
    TouchScreenKeyboard::visibleKeyboard()->Submit();
    runtime.RunFrames(2);
    ASSERT_TRUE(answer.has_value());
    // A hex escape runs on for as long as hex digits follow. It ends here because "l" is not one;
    // a letter from a to f in that place would be taken into the escape.
    EXPECT_EQ(*answer, "h\xC3\xA9llo");
}

// [SECTION] Safe area

class SafeAreaTest : public NotificationsTest {
protected:
    // A full-screen target and a widget fitted over it, built inactive so
    // the fitter wakes complete.
    ScreenSafeAreaController* Build(int32_t leftPadding, int32_t rightPadding) {
        target = UITools::AddWidget<engine::ui::UISprite>(ui.panelObject, "Screen");
        target->SetDimensions(1920, 1080);
        GameObject* go = UITools::AddChild(ui.panelObject, "SafeArea");
        go->SetActive(false);
        widget = UITools::AddWidget<engine::ui::UISprite>(go, "Content");
        // The offset and the double scale are there to be undone: the fitter has to reset the
        // scale to 1 and place the widget itself for the edges to come out right.
        widget->transform()->SetLocalPosition({40, 40, 0});
        widget->transform()->SetLocalScale({2, 2, 1});
        auto* fitter = go->AddComponent<ScreenSafeAreaController>();
        fitter->_target = target->transform();
        fitter->_safeAreaWidget = widget;
        fitter->_otherDevicesLeftPadding = leftPadding;
        fitter->_otherDevicesRightPadding = rightPadding;
        go->SetActive(true);
        return fitter;
    }
    // Corners 0 and 2 lie diagonally opposite, so their x values are the widget's left and right
    // edges.
    float Left() const { return widget->worldCorners()[0].x; }
    float Right() const { return widget->worldCorners()[2].x; }
    // Root units here are screen pixels around the centre.
    float RootX(float x) const { return ui.root->transform()->InverseTransformPoint({x, 0, 0}).x; }

    engine::ui::UISprite* target = nullptr;
    engine::ui::UISprite* widget = nullptr;
};

// Paddings are signed offsets along x, so a negative right padding moves the right edge inwards.
// With 20 and -30 the edges land at -940 and 930, which leaves a width of 1870.
TEST_F(SafeAreaTest, OrdinaryScreenTakesTheTemplatesPaddings) {
    Build(20, -30);
    EXPECT_EQ(widget->transform()->localScale(), glm::vec3(1.0f));
    EXPECT_NEAR(RootX(Left()), -960.0f + 20.0f, 0.5f);
    EXPECT_NEAR(RootX(Right()), 960.0f - 30.0f, 0.5f);
    EXPECT_EQ(widget->width(), 1920 - 50);
}

TEST_F(SafeAreaTest, NotchedScreenKeepsClearOfTheInsetsAndRefitsAFrameAfterStart) {
    engine::Screen::SetResolution(2436, 1125, true);
    engine::Screen::SetSafeArea({132.0f, 63.0f, 2172.0f, 1062.0f});
    // No frame has run since the resolution changed, so the root's scale is brought up to date by
    // hand before the fitter wakes and before the pixel size is read.
    ui.root->UpdateScale();
    Build(20, -30);
    const float toVirtual = ui.root->pixelSizeAdjustment();
    // The safe area starts at 132 and is 2172 wide on a screen of 2436, which leaves 2436 - 132 -
    // 2172 = 132 on the right as well. Hence one inset, rounded up to whole units, is taken off
    // twice, and the template's paddings of 20 and -30 play no part.
    const float inset = std::ceil(132.0f * toVirtual);
    EXPECT_EQ(widget->width(), target->width() - 2 * static_cast<int32_t>(inset));

    // The safe area settles after the first frame (a rotation, say).
    engine::Screen::SetSafeArea({0.0f, 0.0f, 2300.0f, 1125.0f});
    // Now the left inset is 0 and the right one 2436 - 2300 = 136, so a single rounded inset comes
    // off. The fitter has to notice this by itself, as nothing here calls it.
    runtime.RunFrames(3);
    EXPECT_EQ(widget->width(), target->width() - static_cast<int32_t>(std::ceil(136 * toVirtual)));
}

// Codes 11, 0 and -3 have no name and give an empty string, which leaves the bare prefix as the
// term. No fixture is needed, since the lookup is a static call without an engine object. The
// pairs hold their names as plain character pointers, so names of different lengths can share one
// list.
TEST(NotificationInfoTest, TitleTermIsTheKindsName) {
    for (const auto& [code, name] :
         {std::pair{1, "ERROR"}, std::pair{6, "SET_NAME"}, std::pair{10, "GAMELOGIC_ERROR"},
          std::pair{11, ""}, std::pair{0, ""}, std::pair{-3, ""}})
        EXPECT_EQ("NotificationInfoTitles/" + NotificationInfoHelper::GetLocalizationTerm(code),
                  std::string("NotificationInfoTitles/") + name)
            << code;
}

}  // namespace
