// Callback lists, and their copies in cloned templates.

#include "engine/ui/event_delegate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/runtime.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_test_driver.h"
#include "tests/engine/ui/ui_canvas.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::GameObject;
using engine::ui::EventDelegate;
using engine::ui::UIButton;

// Counts per instance, which shows whether the original's or the clone's method ran.
struct Row : engine::Component {
    int clicks = 0;
    void OnRowClicked() { ++clicks; }
};

class EventDelegateTest : public ::testing::Test {
protected:
    // Declared first, so it is built before the runtime, canvas and driver and destroyed after
    // them.
    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    test::UICanvas ui;
    engine::ui::UITestDriver driver{&runtime};
};

TEST_F(EventDelegateTest, ClonedButtonCallsTheClonedTarget) {
    int plain = 0;
    UIButton* button = ui.MakeButton(ui.panelObject, "Row", {0, 0}, {100, 40}, 0, &plain);
    Row* row = button->gameObject()->AddComponent<Row>();
    // MakeButton has already put in the function that counts in plain, so this is the second
    // entry.
    EventDelegate::Add(button->onClick, EventDelegate(row, &Row::OnRowClicked));

    GameObject* copy = engine::Instantiate(button->gameObject(), ui.panelObject->transform());
    // Moves the 40 high copy 100 down, clear of the original, so that the tap can reach only the
    // copy.
    copy->transform()->SetLocalPosition({0, -100, 0});
    driver.Tap(copy);

    EXPECT_EQ(copy->GetComponent<Row>()->clicks, 1);
    EXPECT_EQ(row->clicks, 0);
    EXPECT_EQ(plain, 1);  // a plain function entry is shared as it is
    EXPECT_EQ(copy->GetComponent<UIButton>()->onClick.size(), 2u);
}

TEST_F(EventDelegateTest, ListRunsInOrderDropsOneShotsAndSurvivesEdits) {
    std::vector<EventDelegate> list;
    std::vector<int> calls;
    EventDelegate third([&] { calls.push_back(3); });
    // The last argument marks a one-shot, which leaves the list once it has run.
    EventDelegate::Add(
        list, [&] { calls.push_back(1); }, true);
    EventDelegate::Add(list, [&] {
        calls.push_back(2);
        EventDelegate::Remove(list, third);  // removes an entry not yet run
        EventDelegate::Add(
            list, [&] { calls.push_back(4); }, true);
    });
    EventDelegate::Add(list, third);
    EventDelegate::Add(list, third);  // no duplicates

    // First run: 1 runs and drops out, then 2 removes 3 before its turn and adds 4, which still
    // runs in the same pass. Second run: only 2 is left, and it adds a new 4, giving 2, 4.
    EventDelegate::Execute(list);
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 4}));
    calls.clear();
    EventDelegate::Execute(list);
    EXPECT_EQ(calls, (std::vector<int>{2, 4}));
}

TEST_F(EventDelegateTest, AFunctionOwnedByAComponentRunsOnlyWhileItsOwnerLives) {
    int plain = 0;
    UIButton* button = ui.MakeButton(ui.panelObject, "Row", {0, 0}, {100, 40}, 0, &plain);
    Row* owner = button->gameObject()->AddComponent<Row>();
    std::vector<std::string> calls;
    EventDelegate::Add(button->onClick, EventDelegate(owner, [&] { calls.push_back("first"); }));
    // Another function of the same owner is an entry of its own.
    EventDelegate second(owner, [&] { calls.push_back("second"); });
    EventDelegate::Add(button->onClick, second);
    EventDelegate::Add(button->onClick, second);
    // The plain function, "first" and one "second": adding the same delegate again changes
    // nothing.
    ASSERT_EQ(button->onClick.size(), 3u);

    // A clone's copy keeps its owner: the captures belong to the original.
    GameObject* copy = engine::Instantiate(button->gameObject(), ui.panelObject->transform());
    copy->transform()->SetLocalPosition({0, -100, 0});
    // Index 1 is "first", as the plain function sits at 0. Its target is the original Row, not the
    // clone's.
    EXPECT_EQ(copy->GetComponent<UIButton>()->onClick[1].target(), owner);
    driver.Tap(copy);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));

    // Destroys only the Row component; both buttons stay and can still be tapped.
    engine::DestroyImmediate(owner);
    calls.clear();
    driver.Tap(copy);
    driver.Tap(button->gameObject());
    EXPECT_TRUE(calls.empty()) << "an entry called into its destroyed owner";
    // One tap before the owner was destroyed and two after it: the plain entry has no owner and
    // goes on running.
    EXPECT_EQ(plain, 3);
    // An entry whose owner is gone is skipped, not erased, and Remove can still match it.
    EXPECT_TRUE(EventDelegate::Remove(button->onClick, second));
}

TEST_F(EventDelegateTest, EntryOfADestroyedTargetIsSkipped) {
    GameObject* go = engine::GameObject::Create("Target");
    Row* row = go->AddComponent<Row>();
    std::vector<EventDelegate> list;
    EventDelegate::Add(list, EventDelegate(row, &Row::OnRowClicked));
    EXPECT_TRUE(EventDelegate::IsValid(list));
    engine::DestroyImmediate(go);
    // The list still holds its entry, but a list with no live target does not count as valid.
    EXPECT_FALSE(EventDelegate::IsValid(list));
    EventDelegate::Execute(list);  // must not call into the destroyed row
}

}  // namespace
