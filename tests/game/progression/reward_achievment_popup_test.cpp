// The achievement reward popup: the summed rewards of a battle's completed
// levels, the icons' hover, and the OK button claiming every level against
// the local backend until each claim has its outcome.

#include "game/progression/reward_achievment_popup.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/platform/scripted_platform.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_grid.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_panel.h"
#include "engine/ui/ui_scroll_view.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_table.h"
#include "engine/ui/ui_test_driver.h"
#include "game/net/ajax.h"
#include "game/progression/achievement_manager.h"
#include "tests/game/progression/progression_fixture.h"
#include "tests/support/small_menu.h"

namespace {

using GameUI::RewardAchievmentPopup;
using GameUI::RewardAchievmentPopupHover;
using GameUI::RewardAchievmentPopupItem;
using GameUI::RewardAchievmentPopupRItem;

// Runs the real popup in a small menu against the local backend. The menu and the driver are built
// from f.runtime, so f has to stay declared before them.
class RewardAchievmentPopupTest : public ::testing::Test {
protected:
    RewardAchievmentPopupTest() {
        // The home window is built and its fade finished before a popup is shown, so that taps are
        // not made during the transition.
        menu.Build({GameUI::WindowType::Home});
        menu.RunFade();
        RewardAchievmentPopup::RegisterTemplate();
        // The backend has its own JSON type, so the list is written out as text and parsed again.
        // It has to be loaded before Done, which looks the levels up in the model.
        const auto ach = nlohmann::json::parse(f.Api().Achievements().BaseList().dump());
        model->InitBaseList(&ach);
    }
    void LoadProgress(const char* uach) {
        // Takes the player's records as JSON text. "[]" means that the server has no progress,
        // which does not keep the popup from showing the levels handed to it.
        const auto records = nlohmann::json::parse(uach);
        model->ParseUserAchievements(&records);
    }
    // The battle's copy of a level, as leaving the room hands it over.
    std::shared_ptr<Achievement> Done(int64_t fullId) {
        const Achievement* level = model->GetAchievementBySubID(fullId);
        EXPECT_NE(level, nullptr) << fullId;
        // The maximum is passed both as the value and as the target, which makes the copy
        // complete. It is an object of its own that refers to the model's level.
        return std::make_shared<Achievement>(fullId, level->MaxValue(), level->MaxValue(),
                                             level->Reward(), level);
    }
    RewardAchievmentPopup* Show(std::vector<std::shared_ptr<Achievement>> levels) {
        auto* popup =
            menu.Popups()->ShowPopup<RewardAchievmentPopup>(PopupType::RewardAchievmentPopup);
        EXPECT_NE(popup, nullptr);
        // The check above does not stop the function, because a fatal gtest assertion cannot be
        // used where a value is returned. A null popup is passed back, and each test asserts on
        // it.
        if (popup)
            popup->Fill(std::move(levels));
        // Gives the filled popup one frame before its contents are examined.
        f.runtime.RunFrames(1);
        return popup;
    }
    // The shown entries of a list, in sibling order.
    template <class T>
    static std::vector<T*> Shown(engine::Transform* content) {
        // Inactive children and those without a T are left out, so the table's title and hidden
        // entries do not shift the indexes used by the tests.
        std::vector<T*> out;
        for (engine::Transform* child : content->children())
            if (auto* view = child->gameObject()->GetComponent<T>();
                view && child->gameObject()->activeSelf())
                out.push_back(view);
        return out;
    }
    bool Open() const { return menu.Popups()->IsContained(PopupType::RewardAchievmentPopup); }

    test::ProgressionFixture f;
    engine::LogCapture log;
    engine::platform::ScriptedPlatform platform = engine::platform::ScriptedPlatform::Install();
    test::SmallMenu menu{f.runtime};
    engine::ui::UITestDriver driver{&f.runtime};
    AchievementManager* model = AchievementManager::Instance();
};

TEST_F(RewardAchievmentPopupTest, RewardsAreSummedByKindSortedAndOnlyTheFirstHasNoPlus) {
    LoadProgress("[]");
    // Soft 500 and 400, chests of type 2 twice and of type 3 once, gems 5,
    // handed over in no order.
    RewardAchievmentPopup* popup =
        Show({Done(10802), Done(10101), Done(10104), Done(10402), Done(10201), Done(10303)});
    ASSERT_NE(popup, nullptr);

    const auto items = Shown<RewardAchievmentPopupRItem>(popup->_rewardsTable->transform());
    // Six levels become four entries: 500 + 400 soft currency, 5 gems, two chests of one type and
    // one of the other.
    ASSERT_EQ(items.size(), 4u);
    struct Expected {
        const char* value;
        const char* sprite;
        glm::vec4 color;
        const engine::ui::UIAtlas* atlas;
    };
    // Coins and gems come first, in this order, with a text colour each. Both chest entries share
    // one colour and take their sprites from the atlas for chests.
    const Expected expected[] = {
        {"900", "IconContrabucks", popup->_coinsTextColor, popup->_mainAtlas.get()},
        {"5", "IconGem", popup->_gemsTextColor, popup->_mainAtlas.get()},
        {"2", "img_IRON", popup->_chestTextColor, popup->_chestsAtlas.get()},
        {"1", "img_SILVER", popup->_chestTextColor, popup->_chestsAtlas.get()}};
    // The two chest groups may stand in either order.
    std::vector<RewardAchievmentPopupRItem*> ordered = items;
    // Reorders the copy alone, so the checks below can use fixed indexes whichever chest group
    // comes first.
    if (ordered[2]->_sprite->spriteName() != "img_IRON")
        std::swap(ordered[2], ordered[3]);
    for (size_t i = 0; i < 4; ++i) {
        const Expected& e = expected[i];
        EXPECT_EQ(ordered[i]->_valueLabel->text(), e.value) << i;
        EXPECT_EQ(ordered[i]->_valueLabel->color(), e.color) << i;
        EXPECT_EQ(ordered[i]->_sprite->spriteName(), e.sprite) << i;
        EXPECT_EQ(ordered[i]->_sprite->atlas().get(), e.atlas) << i;
    }
    // Uses the shown order and not the reordered copy, because the plus depends on the position
    // and not on the kind of reward.
    EXPECT_FALSE(items[0]->_plusLabelGO->activeSelf());
    for (size_t i = 1; i < 4; ++i)
        EXPECT_TRUE(items[i]->_plusLabelGO->activeSelf()) << i;
    // The table's title stays in front of the rewards.
    EXPECT_EQ(popup->_rewardPanelTitleLabelTr->GetSiblingIndex(), 0u);
    // Fitted into 86 x 86, keeping the proportions.
    EXPECT_EQ(ordered[0]->_sprite->width(), 86);
    EXPECT_EQ(ordered[2]->_sprite->width(), 86);
    // This sprite is wider than it is tall, so the width takes the whole 86 and the height follows
    // at 64.
    EXPECT_EQ(ordered[2]->_sprite->height(), 64);

    const auto icons = Shown<RewardAchievmentPopupItem>(popup->_grid->transform());
    ASSERT_EQ(icons.size(), 6u);
    // The icons keep the order in which the levels were handed over, one for each level. Sorting
    // and summing apply to the rewards alone.
    EXPECT_EQ(icons[0]->Level()->AchievementID(), 10802);
    EXPECT_EQ(icons[5]->Level()->AchievementID(), 10303);
    EXPECT_EQ(popup->_scrollView->contentPivot, engine::ui::UIWidget::Pivot::Left)
        << "more icons than fit scroll";
}

TEST_F(RewardAchievmentPopupTest, IconsThatFitKeepThePivotAndLoseTheClipSoftness) {
    LoadProgress("[]");
    RewardAchievmentPopup* popup = Show({Done(10101), Done(10201), Done(10802)});
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->_scrollView->contentPivot, engine::ui::UIWidget::Pivot::Center);
    // With no softness, the icons at the edges are not faded as if there were more to scroll to.
    EXPECT_EQ(popup->_scrollView->panel()->clipSoftness(), glm::vec2(0.0f));
    const auto items = Shown<RewardAchievmentPopupRItem>(popup->_rewardsTable->transform());
    // 500 and 400 are summed into one entry and the chest is the second. There are no gems here,
    // and no entry is shown for them.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->_valueLabel->text(), "900");
    EXPECT_EQ(items[1]->_valueLabel->text(), "1");
    EXPECT_FALSE(items[0]->_plusLabelGO->activeSelf());
    EXPECT_TRUE(items[1]->_plusLabelGO->activeSelf());
}

TEST_F(RewardAchievmentPopupTest, TheHoverFollowsTheTappedIconAndClosesOnATapElsewhere) {
    LoadProgress("[]");
    RewardAchievmentPopup* popup = Show({Done(10101), Done(10402), Done(10802)});
    ASSERT_NE(popup, nullptr);
    const auto icons = Shown<RewardAchievmentPopupItem>(popup->_grid->transform());
    ASSERT_EQ(icons.size(), 3u);
    // All icons use the same hover object. It is taken from the first icon and then checked after
    // tapping each of them.
    RewardAchievmentPopupHover* hover = icons[0]->_achievHover.Get();
    ASSERT_NE(hover, nullptr);
    EXPECT_FALSE(hover->gameObject()->activeSelf());

    struct Case {
        size_t icon;
        const char* sprite;
        const char* name;
        const char* count;
    };
    const Case cases[] = {{0, "IconGoldWhiteMood", "Achivements/ach10101name", "500"},
                          {1, "IconGemWhiteMood", "Achivements/ach10402name", "5"},
                          {2, "FindCaseIcon", "Achivements/ach10802name", "1"}};
    // The hover stays open from one case to the next, so tapping another icon has to refill and
    // move it rather than close it.
    for (const Case& c : cases) {
        // The driver returns the object that received the tap. Comparing it with the icon makes
        // sure nothing lies on top, and the path in the message tells what did.
        engine::GameObject* hit = driver.Tap(icons[c.icon]->gameObject());
        ASSERT_EQ(hit, icons[c.icon]->gameObject()) << (hit ? hit->transform()->GetPath() : "");
        EXPECT_TRUE(hover->gameObject()->activeSelf()) << c.icon;
        EXPECT_EQ(hover->_rewardIcon->spriteName(), c.sprite);
        EXPECT_EQ(hover->_achievNameLocalize->term(), c.name);
        EXPECT_EQ(hover->_achievRewardValueLabel->text(), c.count);
        EXPECT_FLOAT_EQ(hover->transform()->position().x, icons[c.icon]->transform()->position().x);
    }
    ASSERT_NE(driver.Tap(popup->gameObject()->transform()->Find("Back")->gameObject()), nullptr);
    EXPECT_FALSE(hover->gameObject()->activeSelf());
}

TEST_F(RewardAchievmentPopupTest, OkClaimsEveryLevelAndClosesWhenEachHasItsOutcome) {
    // 10101 and 10402 are complete on the server; 10201 only on the device,
    // so the server refuses it; the chest of 10802 finds no free slot.
    f.Api().Achievements().Count(f.userId, 1, 25);
    f.Api().Achievements().Count(f.userId, 13, 30);
    LoadProgress(R"([{"i":1,"v":25,"c":true},{"i":13,"v":30,"c":true},
                     {"i":5,"v":10,"c":true},{"i":24,"v":10,"c":true}])");
    // With every slot taken, the chest's claim is turned down on the device and no request is sent
    // for it. That is why four levels lead to three calls.
    f.FillChestSlots();
    RewardAchievmentPopup* popup = Show({Done(10101), Done(10201), Done(10402), Done(10802)});
    ASSERT_NE(popup, nullptr);
    // The reference turns false once the popup is destroyed. The raw pointer must not be used
    // after that.
    engine::Ref<RewardAchievmentPopup> alive(popup);

    ASSERT_NE(driver.Tap("PopupManager/Normal/RewardAchievmentPopup/BtnOk"), nullptr);
    // The button is disabled by the first tap, so the levels cannot be claimed a second time while
    // the answers are out.
    EXPECT_FALSE(popup->_okBtn->isEnabled());
    EXPECT_TRUE(menu.Popups()->IsContained(PopupType::PromptPopup)) << "no free chest slot";
    // Waits for the three calls as well as for the gems, because a recorded call does not yet mean
    // that its reward has arrived.
    ASSERT_TRUE(f.web.Drive([&] { return f.web.Calls("pl", "ra").size() == 3 && f.gems == 5; }));
    f.runtime.RunFrames(2);
    // Every claim is answered; the popup closes once the prompt above it
    // is gone.
    ASSERT_TRUE(alive);
    menu.Popups()->DestroyPopup(menu.Popups()->GetPopupIfItContained(PopupType::PromptPopup));
    ASSERT_TRUE(f.web.Drive([&] { return !alive; }));

    EXPECT_FALSE(Open());
    EXPECT_EQ(f.web.Calls("pl", "ra").size(), 3u);
    // Only the 500 of level 10101. The refused level 10201 would have added 400 more.
    EXPECT_EQ(f.money, 500);
    EXPECT_EQ(f.gems, 5);
    EXPECT_TRUE(model->GetAchievementBySubID(10101)->HasTakenReward());
    EXPECT_TRUE(model->GetAchievementBySubID(10402)->HasTakenReward());
    // Refused levels stay claimable.
    EXPECT_FALSE(model->GetAchievementBySubID(10201)->HasTakenReward());
    EXPECT_FALSE(model->GetAchievementBySubID(10802)->HasTakenReward());
    // The two refused levels, 10201 and 10802, still ask for attention.
    EXPECT_EQ(model->GetNotificationsCount(), 2);
}

// The no-slot prompt hides the popup, which stops its claim task; closing
// the prompt before any answer is in starts the task again, and the popup
// still waits for every claim's outcome before it closes.
TEST_F(RewardAchievmentPopupTest, ClosingThePromptBeforeTheAnswersKeepsThePopupUntilTheOutcomes) {
    f.Api().Achievements().Count(f.userId, 1, 25);
    LoadProgress(R"([{"i":1,"v":25,"c":true},{"i":24,"v":10,"c":true}])");
    f.FillChestSlots();
    RewardAchievmentPopup* popup = Show({Done(10101), Done(10802)});
    ASSERT_NE(popup, nullptr);
    engine::Ref<RewardAchievmentPopup> alive(popup);

    ASSERT_NE(driver.Tap("PopupManager/Normal/RewardAchievmentPopup/BtnOk"), nullptr);
    ASSERT_TRUE(menu.Popups()->IsContained(PopupType::PromptPopup)) << "no free chest slot";
    // No frame has run, so the claim of 10101 is still out.
    menu.Popups()->DestroyPopup(menu.Popups()->GetPopupIfItContained(PopupType::PromptPopup));
    EXPECT_TRUE(Open()) << "closed before the claim's outcome";
    // No money yet, which confirms that the prompt was closed before the claim was answered.
    EXPECT_EQ(f.money, 0);

    ASSERT_TRUE(f.web.Drive([&] { return !alive; }));
    EXPECT_EQ(f.money, 500) << "closed only once the claim was answered";
    EXPECT_TRUE(model->GetAchievementBySubID(10101)->HasTakenReward());
    // The chest never became a request, and starting the task again did not send the claim of
    // 10101 a second time.
    EXPECT_EQ(f.web.Calls("pl", "ra").size(), 1u);
}

TEST_F(RewardAchievmentPopupTest, AClaimThatFailsForGoodStillClosesThePopup) {
    f.Api().Achievements().Count(f.userId, 1, 25);
    LoadProgress(R"([{"i":1,"v":25,"c":true}])");
    // One fault for the first attempt and one for each retry, so that no attempt gets through.
    f.Api().Faults().Add("pl", "ra", backend::WebFault::EmptyBody(), Ajax::ERROR_ATTEMPT + 1);
    RewardAchievmentPopup* popup = Show({Done(10101)});
    ASSERT_NE(popup, nullptr);
    engine::Ref<RewardAchievmentPopup> alive(popup);
    popup->OnOKBtnClicked();
    // Stops after the first failed call. A retry is still to come, so the claim has no outcome yet
    // and the popup has to stay.
    ASSERT_TRUE(f.web.Drive([&] { return f.web.Calls("pl", "ra").size() == 1; }));
    EXPECT_TRUE(alive) << "closed before the retries gave up";
    ASSERT_TRUE(f.web.Drive([&] { return !alive; }));
    EXPECT_EQ(f.money, 0);
    // The popup closes on a final failure too, but the level is not marked as taken and can be
    // claimed later.
    EXPECT_FALSE(model->GetAchievementBySubID(10101)->HasTakenReward());
}

TEST_F(RewardAchievmentPopupTest, HiddenWhileClaimingItClosesWhenShownAgain) {
    f.Api().Achievements().Count(f.userId, 1, 25);
    LoadProgress(R"([{"i":1,"v":25,"c":true}])");
    RewardAchievmentPopup* popup = Show({Done(10101)});
    ASSERT_NE(popup, nullptr);
    engine::Ref<RewardAchievmentPopup> alive(popup);
    popup->OnOKBtnClicked();
    // Another popup covers it while the answer comes back.
    popup->Disable();
    // The request goes on while the popup is hidden, and the reward is paid. Only the popup's own
    // task, which would close it, is stopped.
    ASSERT_TRUE(f.web.Drive([&] { return f.money == 500; }));
    f.runtime.RunFrames(2);
    ASSERT_TRUE(alive) << "its task waits while it is hidden";
    popup->Enable();
    // Once shown, the task runs again, finds that the claim has its outcome and closes the popup
    // within these frames.
    f.runtime.RunFrames(2);
    EXPECT_FALSE(alive);
}

}  // namespace
