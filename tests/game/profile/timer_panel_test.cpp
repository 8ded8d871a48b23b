// The countdown label follows its own timed thing through the one-second
// ticker while it is shown, and ends with it.

#include "game/profile/timer_panel.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "game/profile/duration_manager.h"
#include "tests/support/fresh_engine.h"

namespace {

// A bare timed item whose id also serves as its hash code, so items that run side by side need
// different ids.
class Timed : public IItemWithDuration {
public:
    Timed(int32_t id, int64_t seconds) : id_(id), duration_(std::make_shared<Duration>(seconds)) {}
    std::shared_ptr<Duration> GetDuration() const override { return duration_; }
    void SetDuration(std::shared_ptr<Duration> d) override { duration_ = std::move(d); }
    int32_t ItemID() const override { return id_; }
    int32_t ItemIDHashCode() const override { return id_; }
    std::string ToString() const override { return "[Timed] " + std::to_string(id_); }

private:
    int32_t id_;
    std::shared_ptr<Duration> duration_;
};

class TimerPanelTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};

    TimerPanelTest() {
        // The object stays inactive while its components and references are filled in; the tests
        // activate it only after Init has given the panel its item.
        panelObject->SetActive(false);
        label = panelObject->AddComponent<engine::ui::UILabel>();
        panel = panelObject->AddComponent<GameUI::Additional::TimerPanel>();
        panel->_timerLocLabel = panelObject->AddComponent<engine::ui::UILocalize>();
        panel->_timerParams = panelObject->AddComponent<engine::ui::UILocalizeParams>();
        panel->InitCallbacks([this] { ++ended; });
    }
    void RunSeconds(int n) {
        // Four steps of 0.25 make one second, and 0.25 is exact in binary, so no rounding error
        // builds up.
        for (int i = 0; i < n * 4; ++i)
            runtime.Step(0.25);
    }

    // Member initializers run before the constructor body, so the object exists by the time the
    // body adds components to it.
    engine::GameObject* panelObject = engine::GameObject::Create("Timer");
    engine::ui::UILabel* label = nullptr;
    GameUI::Additional::TimerPanel* panel = nullptr;
    int ended = 0;
};

TEST_F(TimerPanelTest, CountsDownItsOwnItemAndEndsWithIt) {
    auto mine = std::make_shared<Timed>(1, 62);
    auto other = std::make_shared<Timed>(2, 3);
    DurationManager::Add(mine);
    DurationManager::Add(other);
    panel->Init(mine);
    panelObject->SetActive(true);
    // From a minute up the label shows whole minutes: 62 seconds read as 1 min.
    EXPECT_EQ(label->text(), "1 min");

    RunSeconds(5);  // the other item ticks and ends meanwhile
    // The remaining time is read from the item, so the label is compared with the model and not
    // with a fixed number.
    const int64_t left = mine->GetDuration()->TotalSec();
    EXPECT_LT(left, 60);
    EXPECT_EQ(label->text(), std::to_string(left) + " s");
    // The other item's 3 seconds ran out within these 5, and that must not call this panel's end
    // callback.
    EXPECT_EQ(ended, 0);

    // Hidden, it neither follows nor ends; shown again, it catches up.
    panelObject->SetActive(false);
    RunSeconds(10);
    EXPECT_EQ(label->text(), std::to_string(left) + " s");
    panelObject->SetActive(true);
    // The item went on counting while the panel was hidden, so the label drops by the full 10
    // seconds at once.
    EXPECT_EQ(label->text(), std::to_string(left - 10) + " s");

    // 5, 10 and 48 seconds make 63, just past the item's 62, and the callback has run exactly
    // once.
    RunSeconds(48);
    EXPECT_EQ(ended, 1);
}

TEST_F(TimerPanelTest, ItemWithoutDurationLeavesTheLabel) {
    auto untimed = std::make_shared<Timed>(3, 10);
    untimed->SetDuration(nullptr);
    label->SetText("--");
    // The localizer is switched off to keep it from writing a text of its own over the
    // placeholder.
    panel->_timerLocLabel->SetEnabled(false);
    panel->Init(untimed);
    panelObject->SetActive(true);
    EXPECT_EQ(label->text(), "--");
}

}  // namespace
