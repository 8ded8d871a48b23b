// Toggles and toggle groups tapped like a player, the value selector's
// wrapping, the quality toggle's limit and the turning clock.

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/settings/settings.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_test_driver.h"
#include "engine/ui/ui_tools.h"
#include "game/ui/timer_clock_view.h"
#include "game/ui/ui_sounds.h"
#include "game/ui/ui_toggle.h"
#include "game/ui/value_selector_with_buttons.h"
#include "tests/engine/ui/ui_canvas.h"
#include "tests/support/event_recorder.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::GameObject;
using engine::ui::UITools;
using GameUI::Additional::ComplexUIToggle;
using GameUI::Additional::QualityUIToggle;
using GameUI::Additional::UIToggle;
using GameUI::Additional::ValueSelectorWithButtons;

// The runtime takes the address of the clock and the driver that of the runtime, so the
// declaration order has to stay as it is.
class SharedWidgetsTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    test::UICanvas ui;
    engine::ui::UITestDriver driver{&runtime};

    // A toggle at x with "On" and "Off" children, wired as the editor does.
    template <class T = UIToggle>
    T* MakeToggle(const std::string& name, float x) {
        // The button and both children are in place before SetUpInEditor runs, and SetState(false)
        // then gives each test the same start: off, with no handler attached yet.
        GameObject* go = ui.MakeWidget(ui.panelObject, name, {x, 0}, {80, 80});
        go->AddComponent<engine::ui::UIButton>();
        auto* toggle = go->AddComponent<T>();
        toggle->_onObj = UITools::AddChild(go, "On");
        toggle->_offObj = UITools::AddChild(go, "Off");
        toggle->SetUpInEditor();
        toggle->SetState(false);
        return toggle;
    }
};

// One tap has a fixed order: the state flips, OnStateToggled is raised with the new state, then
// the click handlers run in the order they were added.
TEST_F(SharedWidgetsTest, ToggleClickFlipsShowsRaisesThenRunsHandlers) {
    UIToggle* toggle = MakeToggle("T", 0);
    toggle->_disableBtnColliderOnActive = true;
    std::vector<std::string> journal;
    toggle->OnStateToggled += [&](UIToggle* sender, bool on) {
        EXPECT_EQ(sender, toggle);
        journal.push_back(on ? "toggled on" : "toggled off");
    };
    engine::ui::EventDelegate::Add(toggle->_onClickedHandlers, [&] { journal.push_back("h1"); });
    engine::ui::EventDelegate::Add(toggle->_onClickedHandlers, [&] { journal.push_back("h2"); });
    test::EventRecorder played(UISounds::SoundPlayer);

    driver.Tap(toggle->gameObject());
    EXPECT_TRUE(toggle->State());
    EXPECT_TRUE(toggle->_onObj->activeSelf());
    EXPECT_FALSE(toggle->_offObj->activeSelf());
    EXPECT_EQ(journal, (std::vector<std::string>{"toggled on", "h1", "h2"}));
    // On, the button is disabled: a second tap does nothing.
    EXPECT_FALSE(toggle->_btn->isEnabled());
    // If this tap got through, the toggle would flip back to off and the next check would fail.
    driver.Tap(toggle->gameObject());
    EXPECT_TRUE(toggle->State());

    // Set from code: shown, no event, button back.
    toggle->SetState(false);
    EXPECT_TRUE(toggle->_offObj->activeSelf());
    EXPECT_TRUE(toggle->_btn->isEnabled());
    // Still the three entries of the first tap: SetState(false) added no "toggled off".
    EXPECT_EQ(journal.size(), 3u);
    EXPECT_TRUE(played.empty());  // no window manager in this scene
}

// Three toggles under one group that sits on the panel itself. An index in these tests is the
// position in _toggles.
class ToggleGroupTest : public SharedWidgetsTest {
protected:
    void SetUp() override {
        group = ui.panelObject->AddComponent<ComplexUIToggle>();
        // The centres lie at -200, 0 and 200. With widgets 80 wide that leaves gaps of 120, so a
        // tap at one centre cannot hit a neighbour.
        for (int i = 0; i < 3; ++i)
            group->_toggles.emplace_back(MakeToggle("T" + std::to_string(i), -200.0f + 200.0f * i));
        runtime.Step();  // the group subscribes when it starts
    }
    bool On(int i) const { return group->_toggles[static_cast<size_t>(i)]->State(); }
    void Tap(int i) { driver.Tap(group->_toggles[static_cast<size_t>(i)]->gameObject()); }

    ComplexUIToggle* group = nullptr;
};

TEST_F(ToggleGroupTest, TapsKeepOneSelectedAndReportNewAndPrevious) {
    test::EventRecorder changes(group->OnToggleEnabled);
    Tap(1);
    Tap(2);
    EXPECT_FALSE(On(1));
    EXPECT_TRUE(On(2));
    Tap(2);  // the selected one again: off, its own index both ways
    EXPECT_FALSE(On(2));
    using Change = std::tuple<int32_t, int32_t>;
    // Each pair is the new index and the previous one. The first tap has no previous toggle and
    // reports -1, the second goes from 1 to 2, and the third reports 2 twice.
    EXPECT_EQ(changes.calls, (std::vector<Change>{{1, -1}, {2, 1}, {2, 2}}));
    // The index outlives the selection: no toggle is on now, yet it still reads 2. Whoever needs
    // to know whether something is on has to ask the toggle's State.
    EXPECT_EQ(group->SelectedIndex(), 2);
}

TEST_F(ToggleGroupTest, ByIndexSelectsQuietlyWithinRange) {
    test::EventRecorder changes(group->OnToggleEnabled);
    group->EnableByIndex(0);
    group->EnableByIndex(2);
    EXPECT_FALSE(On(0));
    EXPECT_TRUE(On(2));
    // With three toggles the valid indices are 0 to 2. The values just outside, 3 and -1, change
    // neither the selection nor the index.
    group->EnableByIndex(3);
    group->EnableByIndex(-1);
    EXPECT_TRUE(On(2));
    EXPECT_EQ(group->SelectedIndex(), 2);
    EXPECT_TRUE(changes.empty());

    group->DisableAll();
    EXPECT_FALSE(On(0) || On(1) || On(2));
    EXPECT_EQ(group->SelectedIndex(), 2);
    Tap(0);  // the kept index is the previous one
    // The second argument of the event is the previous index. It is 2 here although DisableAll had
    // switched that toggle off.
    EXPECT_EQ(changes.Last<1>(), 2);

    group->SetVisibleStateByIndex(1, false);
    EXPECT_FALSE(group->_toggles[1]->gameObject()->activeSelf());
    // An index outside the list is ignored here as well.
    group->SetVisibleStateByIndex(7, false);
    group->SetVisibleStateByIndex(1, true);
    EXPECT_TRUE(group->_toggles[1]->gameObject()->activeSelf());
}

TEST_F(SharedWidgetsTest, QualityToggleTakesTheCalibratedLimit) {
    EXPECT_EQ(MakeToggle<QualityUIToggle>("Q0", 0)->_maxQualty, 10);
    // The setting has to be stored before the toggle is made, because the helper returns it with
    // its limit already taken. With nothing stored, the toggle above got 10.
    engine::Settings::SetInt("MAX_ALLOW_LEVEL2", 3);
    EXPECT_EQ(MakeToggle<QualityUIToggle>("Q1", 100)->_maxQualty, 3);
}

// Each letter in presses is one tap, and values lists what OnValueChangedEvent must report, one
// entry per tap and in the same order.
struct SelectorCase {
    const char* name;
    int32_t min, max, step, start;
    std::string presses;  // 'L' and 'R'
    std::vector<int32_t> values;
    friend void PrintTo(const SelectorCase& c, std::ostream* os) { *os << c.name; }
};

class ValueSelectorTest : public SharedWidgetsTest,
                          public ::testing::WithParamInterface<SelectorCase> {};

TEST_P(ValueSelectorTest, StepsAndWrapsToTheOtherEnd) {
    const SelectorCase& c = GetParam();
    GameObject* go = UITools::AddChild(ui.panelObject, "Selector");
    auto* selector = go->AddComponent<ValueSelectorWithButtons>();
    auto* left =
        ui.MakeWidget(go, "Left", {-200, 0}, {60, 60})->AddComponent<engine::ui::UIButton>();
    auto* right =
        ui.MakeWidget(go, "Right", {200, 0}, {60, 60})->AddComponent<engine::ui::UIButton>();
    // The delegates bind the selector's own methods to the real buttons, so the taps below pass
    // through the whole click path.
    engine::ui::EventDelegate::Add(
        left->onClick,
        engine::ui::EventDelegate(selector, &ValueSelectorWithButtons::OnLeftBtnClicked));
    engine::ui::EventDelegate::Add(
        right->onClick,
        engine::ui::EventDelegate(selector, &ValueSelectorWithButtons::OnRightBtnClicked));
    selector->_leftBtn = left;
    selector->_rightBtn = right;
    selector->_valueLabel = UITools::AddWidget<engine::ui::UILabel>(go, "Value");
    selector->Init(c.start, c.min, c.max, c.step,
                   [](int32_t v) { return "#" + std::to_string(v); });

    std::vector<int32_t> values;
    // The handler is added after Init, so the list holds only the changes made by taps.
    selector->OnValueChangedEvent += [&](int32_t v) { values.push_back(v); };
    for (char press : c.presses)
        driver.Tap((press == 'L' ? left : right)->gameObject());
    EXPECT_EQ(values, c.values);
    EXPECT_EQ(selector->_valueLabel->text(), "#" + std::to_string(selector->CurrentIndex()));

    selector->SetButtonsStates(false);
    EXPECT_FALSE(left->gameObject()->activeSelf() || right->gameObject()->activeSelf());
}

// A step beyond one end lands exactly on the other end, however far it overshoots. From 3 in 0 to
// 4, a step of 2 would reach 5 and gives 0, and the next tap gives 2. From 2 in 1 to 5, a step
// left would reach 0 and gives 5, then 3.
INSTANTIATE_TEST_SUITE_P(
    Ranges, ValueSelectorTest,
    ::testing::Values(SelectorCase{"RightFromMaxToMin", 0, 4, 1, 4, "R", {0}},
                      SelectorCase{"LeftFromMinToMax", 0, 4, 1, 0, "L", {4}},
                      SelectorCase{"WrapsToMinNotByRemainder", 0, 4, 2, 3, "RR", {0, 2}},
                      SelectorCase{"LeftPastMinByTwo", 1, 5, 2, 2, "LL", {5, 3}},
                      SelectorCase{"InsideTheRange", 0, 4, 1, 1, "RRL", {2, 3, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SharedWidgetsTest, ValueSelectorRaisesOnlyOnChange) {
    auto* selector =
        UITools::AddChild(ui.panelObject, "Selector")->AddComponent<ValueSelectorWithButtons>();
    test::EventRecorder changes(selector->OnValueChangedEvent);
    // The empty function stands for no formatter, so Init must neither call it nor expect a label.
    selector->Init(2, 0, 4, 1, {});  // no label, no text: only the event
    selector->SetCurrentIndex(2);
    // Init with 2 and setting 2 again make a single event between them.
    EXPECT_EQ(changes.count(), 1u);
    selector->SetCurrentIndex(9);
    // 9 lies above the maximum of 4 and wraps to the minimum. It is not cut down to 4.
    EXPECT_EQ(selector->CurrentIndex(), 0);
    EXPECT_EQ(changes.count(), 2u);
}

TEST_F(SharedWidgetsTest, ClockHandTurnsByFrameTimeWhileShown) {
    GameObject* go = UITools::AddChild(ui.panelObject, "Clock");
    auto* clockView = go->AddComponent<GameUI::Additional::TimerClockView>();
    GameObject* hand = UITools::AddChild(go, "Hand");
    clockView->_arrowTr = hand->transform();
    clockView->_rotSpeed = 45.0f;
    runtime.RunFor(2.0);
    // 45 degrees per second for 2 seconds give 90. The tolerance of 1 degree covers about 0.02
    // seconds of frame time.
    EXPECT_NEAR(hand->transform()->localEulerAngles().z, 90.0f, 1.0f);

    clockView->SetState(false);
    runtime.RunFor(1.0);
    // Had the hand kept turning, this further second would have brought it to about 135.
    EXPECT_NEAR(hand->transform()->localEulerAngles().z, 90.0f, 1.0f);
}

}  // namespace
