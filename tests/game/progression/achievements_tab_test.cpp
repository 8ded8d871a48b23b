// The achievements tab on its own: one row per shown achievement with its
// lock, claim button, reward block and stars, the completed count, and the
// claim of a row against the local backend.

#include "game/progression/achievements_tab.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/platform/scripted_platform.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_grid.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_progress_bar.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_test_driver.h"
#include "engine/ui/ui_tools.h"
#include "game/profile/local_user.h"
#include "game/progression/achievement_manager.h"
#include "tests/game/progression/progression_fixture.h"
#include "tests/support/small_menu.h"

namespace {

using GameUI::PlayerInfo::AchievementsTab;
using GameUI::PlayerInfo::AchievementTabItem;

// 101: level 1 claimed, level 2 waiting; 106: level 1 claimed, its last
// level 2 waiting; 108: level 1 claimed, level 2 at 3 of 10; 102: level 1
// complete on the device only.
constexpr const char* kProgress = R"([
    {"i":1,"v":25,"c":true,"r":true},{"i":2,"v":100,"c":true},
    {"i":18,"v":3,"c":true,"r":true},{"i":19,"v":15,"c":true},
    {"i":23,"v":1,"c":true,"r":true},{"i":24,"v":3},
    {"i":5,"v":10,"c":true}])";

// The constructor brings the tab to its opened state, so each test starts with rows on screen. The
// order matters: the player level, the base list and the progress go into the model first, then
// the tab is built and given its callback, and SetState(true) comes last. A test that changes the
// level or the progress afterwards has to close and open the tab again.
class AchievementsTabTest : public ::testing::Test {
protected:
    AchievementsTabTest() {
        menu.Build({GameUI::WindowType::Home});
        menu.RunFade();
        LocalUser::SetLevel(3);
        // The list goes through text, so the model gets a plain nlohmann value whatever JSON type
        // the backend keeps it in.
        const auto ach = nlohmann::json::parse(f.Api().Achievements().BaseList().dump());
        model->InitBaseList(&ach);
        const auto uach = nlohmann::json::parse(kProgress);
        // Progress entries hold only i, v, c and r. Targets, rewards and level order are not in
        // them, which is why the base list is loaded first.
        model->ParseUserAchievements(&uach);
        engine::GameObject* bar = engine::ui::UITools::AddChild(menu.root, "Tabs");
        engine::GameObject* content = engine::ui::UITools::AddChild(menu.root, "Info");
        tab = GameUI::PlayerInfo::BuildAchievementsTab(bar, content);
        tab->InitCallbacks([this] { ++rewardTaken; });
        f.runtime.RunFrames(1);
        tab->SetState(true);
        f.runtime.RunFrames(1);
    }
    // Finds a row by its sub-id, whichever level it shows: 101 matches 10102 before a claim and
    // 10103 after it. Hidden children and rows without an achievement are skipped, and nullptr
    // means no such row is on screen. The tests call it again after a claim instead of keeping the
    // old pointer.
    AchievementTabItem* Row(int64_t subId) const {
        for (engine::Transform* child : tab->_grid->transform()->children()) {
            auto* row = child->gameObject()->GetComponent<AchievementTabItem>();
            if (row && child->gameObject()->activeSelf() && row->Achievement() &&
                row->Achievement()->AchievementSubID() == subId)
                return row;
        }
        return nullptr;
    }
    // Lit stars follow claimed levels, not completed ones: 102 has level 1 complete but unclaimed
    // and counts 0, while 101 goes from 1 to 2 once its level 2 is claimed.
    static int ActiveStars(const AchievementTabItem* row) {
        int stars = 0;
        for (const auto& star : row->_activeStarsSprites)
            stars += star->gameObject()->activeSelf() ? 1 : 0;
        return stars;
    }
    // Joins the text of every visible reward panel, so a row that showed two at once would give
    // something like "gold:1500gems:10" and fail the comparison. With no panel shown the result is
    // empty.
    static std::string Block(const AchievementTabItem* row) {
        std::string shown;
        if (row->_rewChestPanelObj->activeSelf())
            shown += "chest:" + row->_rewardChestSprite->spriteName();
        if (row->_rewGoldPanelObj->activeSelf())
            shown += "gold:" + row->_rewardGoldLabel->text();
        if (row->_rewGemsPanelObj->activeSelf())
            shown += "gems:" + row->_rewardGemsLabel->text();
        return shown;
    }
    // Both halves are needed. An incomplete level such as 108 keeps its button visible but
    // disabled, while a locked level hides the button altogether.
    bool Claimable(const AchievementTabItem* row) const {
        return row->_takeRewardBtn->gameObject()->activeSelf() && row->_takeRewardBtn->isEnabled();
    }

    // Members are built in the order declared, and menu and driver take f.runtime, so f has to
    // stay ahead of them.
    test::ProgressionFixture f;
    engine::LogCapture log;
    engine::platform::ScriptedPlatform platform = engine::platform::ScriptedPlatform::Install();
    test::SmallMenu menu{f.runtime};
    engine::ui::UITestDriver driver{&f.runtime};
    AchievementManager* model = AchievementManager::Instance();
    AchievementsTab* tab = nullptr;
    // Counts answered claims, not granted ones: it also rises after a refusal. The tests drive the
    // backend until it reaches the number they expect.
    int rewardTaken = 0;
};

TEST_F(AchievementsTabTest, EachRowShowsItsLevelRewardStarsAndWhetherItCanBeClaimed) {
    struct Case {
        int64_t subId;
        int64_t shown;
        bool claimable;
        int stars;
        const char* block;
        const char* progress;
    };
    // A shown id is the sub-id times 100 plus the level, so 101 at level 2 is 101 * 100 + 2 =
    // 10102. 103 has no entry in kProgress and therefore starts at level 1 with 0/5.
    const Case cases[] = {{101, 10102, true, 1, "gold:1500", "100/100"},
                          {106, 10602, true, 1, "gems:10", "15/15"},
                          {108, 10802, false, 1, "chest:img_IRON", "3/10"},
                          {102, 10201, true, 0, "gold:400", "10/10"},
                          {103, 10301, false, 0, "gold:300", "0/5"}};
    for (const Case& c : cases) {
        const AchievementTabItem* row = Row(c.subId);
        ASSERT_NE(row, nullptr) << c.subId;
        EXPECT_EQ(row->Achievement()->AchievementID(), c.shown);
        EXPECT_EQ(Claimable(row), c.claimable) << c.subId;
        // The button is visible in all five cases, even for 108 and 103 which can't be claimed;
        // only a lock hides it.
        EXPECT_TRUE(row->_takeRewardBtn->gameObject()->activeSelf()) << c.subId;
        EXPECT_FALSE(row->_lockedPanelObj->activeSelf()) << c.subId;
        EXPECT_EQ(ActiveStars(row), c.stars) << c.subId;
        EXPECT_EQ(Block(row), c.block) << c.subId;
        EXPECT_EQ(row->_progressBarTextValue->text(), c.progress) << c.subId;
        EXPECT_EQ(row->_nameLabelLoc->term(), "Achivements/ach" + std::to_string(c.shown) + "name");
    }
    EXPECT_FLOAT_EQ(Row(108)->_progressBar->value(), 0.3f);
    // The completed among the eight shown: 101, 106 and 102.
    EXPECT_EQ(tab->_totalProgressLocParams->GetParameterValue("value1"), "3");
    EXPECT_EQ(tab->_totalProgressLocParams->GetParameterValue("value2"), "8");
    EXPECT_EQ(tab->_socialPlatformIconSprite->spriteName(), "IconGoogleActive");
    EXPECT_EQ(tab->_socialPlatformIconSprite->width(), 64);
    EXPECT_EQ(tab->_socialPlatformIconSprite->height(), 48);
}

TEST_F(AchievementsTabTest, AGrantedClaimShowsTheNextLevelOrTheSameOneClaimed) {
    // kProgress went to the device only. The backend decides on a claim by its own counts, so the
    // same values are entered there: 2 at 100 for 101's second level and 19 at 15 for 106's.
    // Without them both claims would be refused like the one for 102.
    f.Api().Achievements().Count(f.userId, 2, 100);
    f.Api().Achievements().Count(f.userId, 19, 15);

    // 101 moves on to level 3, which needs player level 5.
    ASSERT_NE(driver.Tap(Row(101)->_takeRewardBtn->gameObject()), nullptr);
    // Checked before the backend is driven, while the claim is still unanswered.
    EXPECT_TRUE(menu.Popups()->IsContained(PopupType::WaitingPopup));
    ASSERT_TRUE(f.web.Drive([&] { return rewardTaken == 1; }));
    const AchievementTabItem* row = Row(101);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Achievement()->AchievementID(), 10103);
    // The fixture's player is level 3 and this level needs 5, so the lock replaces the button.
    EXPECT_FALSE(row->_takeRewardBtn->gameObject()->activeSelf());
    EXPECT_TRUE(row->_lockedPanelObj->activeSelf());
    EXPECT_EQ(row->_needLvlLocParams->GetParameterValue("VALUE"), "5");
    EXPECT_EQ(ActiveStars(row), 2);
    EXPECT_EQ(f.money, 1500);

    // 106 has no level after 2: the same level, claimed.
    Row(106)->OnGetRewardBtnClicked();
    ASSERT_TRUE(f.web.Drive([&] { return rewardTaken == 2; }));
    row = Row(106);
    EXPECT_EQ(row->Achievement()->AchievementID(), 10602);
    EXPECT_TRUE(row->_takeRewardBtn->gameObject()->activeSelf());
    // A claimed last level keeps its button, only disabled. This differs from the locked row
    // above, where the button is gone.
    EXPECT_FALSE(row->_takeRewardBtn->isEnabled());
    EXPECT_EQ(ActiveStars(row), 2);
    EXPECT_EQ(f.gems, 10);
    f.runtime.RunFrames(2);
    EXPECT_FALSE(menu.Popups()->IsContained(PopupType::WaitingPopup));
    // Not refilled after a claim.
    EXPECT_EQ(tab->_totalProgressLocParams->GetParameterValue("value1"), "3");
}

// The callback runs although nothing was granted, so waiting on rewardTaken works here too. The
// row stays claimable, the money stays 0, and the waiting popup must still go away.
TEST_F(AchievementsTabTest, ARefusedClaimLeavesTheRowAsItWas) {
    // 102's level 1 is complete only on the device: the server refuses.
    Row(102)->OnGetRewardBtnClicked();
    ASSERT_TRUE(f.web.Drive([&] { return rewardTaken == 1; }));
    const AchievementTabItem* row = Row(102);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Achievement()->AchievementID(), 10201);
    EXPECT_TRUE(Claimable(row));
    EXPECT_EQ(f.money, 0);
    f.runtime.RunFrames(2);
    EXPECT_FALSE(menu.Popups()->IsContained(PopupType::WaitingPopup));
}

// Level 3 of 101 is complete here with 500, yet the lock wins over the claim because the player is
// only level 1. The two stars come from levels 1 and 2, both claimed.
TEST_F(AchievementsTabTest, ALevelAboveThePlayersShowsTheLockInsteadOfTheButton) {
    LocalUser::SetLevel(1);
    const auto uach = nlohmann::json::parse(
        R"([{"i":1,"c":true,"r":true},{"i":2,"c":true,"r":true},{"i":3,"v":500,"c":true}])");
    model->ParseUserAchievements(&uach);
    // The constructor already opened the tab with the old level and progress; closing and opening
    // it makes the rows take the new ones.
    tab->SetState(false);
    tab->SetState(true);
    const AchievementTabItem* row = Row(101);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Achievement()->AchievementID(), 10103);
    EXPECT_FALSE(row->_takeRewardBtn->gameObject()->activeSelf());
    EXPECT_TRUE(row->_lockedPanelObj->activeSelf());
    EXPECT_EQ(row->_needLvlLocParams->GetParameterValue("VALUE"), "5");
    EXPECT_EQ(ActiveStars(row), 2);
}

}  // namespace
