// The contracts window driven like a player, against the local backend:
// today's rows, the claim of a complete contract, the replacement paid by a
// video, the timer, and the prompt when no chest slot is free.

#include "game/progression/contracts_window.h"

#include <gtest/gtest.h>

#include <string>

#include "backend/web_api/web_api.h"
#include "engine/audio/audio_source.h"
#include "engine/core/scenes.h"
#include "engine/platform/scripted_platform.h"
#include "engine/settings/settings.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_progress_bar.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_test_driver.h"
#include "game/foundation/unix_time.h"
#include "game/platform/ads_manager.h"
#include "game/progression/contracts_window_template.h"
#include "game/progression/quests_manager.h"
#include "game/ui/popup_manager.h"
#include "game/ui/prompt_popup.h"
#include "game/ui/stock_popup_templates.h"
#include "tests/game/progression/progression_fixture.h"
#include "tests/support/small_menu.h"

namespace {

using GameLogic::JSON::JSON_QuestBase;
using Quests::QuestsManager;

constexpr int64_t kNow = 1'800'000'000;

// A test first stores any QuestValue settings, then calls Today() to give the backend and the
// device the same three contracts, and then Open() to build and show the window. The window's rows
// come from QuestsManager, while claims and replacements go to the backend through f.web and are
// answered as the test drives it.
class ContractsWindowTest : public ::testing::Test {
protected:
    ContractsWindowTest() {
        // The device clock, the backend and the server time offset all start from the same second.
        // A contract due at kNow + 90 is then 90 seconds away on both sides.
        f.clock.SetUnixSeconds(kNow);
        f.Api().SetServerTime(kNow);
        UnixTime::SetTimeDifferent(kNow);
        // Only the placement for changing a contract has a video ready, and it is marked so before
        // the ads manager starts.
        platform.ads->ready.emplace(*Torva::ADS::PlacementId(Torva::ADS::ADSType::ChangeContract));
        ADSManager::Initialize();
        GameUI::RegisterStockPopupTemplates();
        GameUI::RegisterContractReplacementPopup();
        // As the seed has them: kills (5), flag points (20), a taunt played
        // (3), the tutorial.
        manager->InitBaseList(std::vector<JSON_QuestBase>{{1, "1000000000000", 5, 1, 100},
                                                          {4, "2000004000004", 20, 1, 100},
                                                          {7, "5040000000000", 3, 1, 100},
                                                          {250, "0", 1, 1, 100}});
    }

    // Today's record on the backend and on the device.
    void Today(int32_t a, int32_t b, int32_t c, bool allow, int64_t next = kNow + 600,
               int32_t completed = 0) {
        // Both records are written from the same arguments, so the rows on the device and the
        // backend's answers agree about which contract is in which place.
        f.Api().Contract().Put(f.userId, {{a, b, c}, next, allow, completed});
        Quests::QuestsCodedData coded;
        // The three ids share one integer, eight bits each with the first place lowest: 1, 4, 7
        // gives 1 + 4 * 256 + 7 * 65536 = 459777. An id must therefore lie between 0 and 255, and
        // 0 stands for an empty place.
        coded.CodedIDs = a | (b << 8) | (c << 16);
        coded.TimeWhenCanCancelOrGetNewQuest = next;
        coded.AllowCancel = allow;
        coded.CompletedQuestsCount = completed;
        manager->OnCodedQuestsDataUpdated(coded);
    }

    // The menu and the window are made by the scene's builder, so wm and window are usable only
    // once the scene has loaded and stepped. The first fade finishes the home window's entry and
    // the second finishes the change to the contracts window; checks made earlier could meet a
    // half-shown menu.
    void Open() {
        engine::Scenes::Register("Menu", [this] {
            menu.Build({GameUI::WindowType::Home});
            menu.root->AddComponent<engine::AudioSource>();
            window = GameUI::BuildContractsWindow(menu.root);
            menu.wm->AddWindow(window);
        });
        engine::Scenes::Load("Menu");
        f.runtime.Step();
        menu.RunFade();
        menu.wm->FadeOutShow(GameUI::WindowType::Contracts);
        menu.RunFade();
    }

    GameUI::ContractsWindowDailyTab* Daily() const { return window->_dailyTab.Get(); }
    // Collects the rows that exist, in the order of their places. An empty place gives no row:
    // with 1, 0, 7 the result holds two entries, contract 1 and contract 7, so an index here is
    // not a place number.
    std::vector<GameUI::ContractWindowDailyTabTaskItem*> Rows() const {
        std::vector<GameUI::ContractWindowDailyTabTaskItem*> shown;
        for (auto* row : window->gameObject()
                             ->GetComponentsInChildren<GameUI::ContractWindowDailyTabTaskItem>())
            shown.push_back(row);
        return shown;
    }
    engine::GameObject* Part(GameUI::ContractWindowDailyTabTaskItem* row, const char* path) const {
        engine::Transform* t = row->transform()->Find(path);
        return t ? t->gameObject() : nullptr;
    }
    // Looks at the whole chain of parents, so a part inside a hidden panel is not shown. A path
    // that isn't found gives false as well.
    bool Shown(GameUI::ContractWindowDailyTabTaskItem* row, const char* path) const {
        engine::GameObject* go = Part(row, path);
        return go && go->activeInHierarchy();
    }

    test::ProgressionFixture f;
    engine::platform::ScriptedPlatform platform = engine::platform::ScriptedPlatform::Install();
    QuestsManager* manager = QuestsManager::Instance();
    test::SmallMenu menu{f.runtime};
    engine::ui::UITestDriver driver{&f.runtime};
    // Set by the scene builder in Open(); Daily() and Rows() go through it and must not be called
    // before that.
    GameUI::ContractsWindow* window = nullptr;
};

TEST_F(ContractsWindowTest, TheDaysThreeContractsShowWithTheirProgress) {
    // Progress is stored under a key made of the contract's id, and is set before the rows are
    // built. Contract 250 gets no value and so shows 0/1.
    engine::Settings::SetInt("QuestValue_1", 7);
    engine::Settings::SetInt("QuestValue_4", 4);
    Today(1, 4, 250, true, kNow + 600, 1);
    Open();
    ASSERT_TRUE(window->gameObject()->activeInHierarchy());
    EXPECT_EQ(driver.Text(window->transform()->Find("Title")->gameObject()), "Contracts");

    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    struct Expect {
        int16_t id;
        const char* text;
        const char* progress;
        bool complete;
        bool replace;
    };
    const Expect expect[] = {
        {1, "Destroy 5 enemies", "5/5", true, true},  // 7 of 5 shows 5/5
        {4, "Earn 20 points capturing flags", "4/20", false, true},
        {250, "Finish the battle training", "0/1", false, false},  // never replaced
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        const Expect& e = expect[i];
        ASSERT_NE(rows[i]->Quest(), nullptr);
        EXPECT_EQ(rows[i]->Quest()->ID, e.id);
        EXPECT_EQ(driver.Text(Part(rows[i], "Task")), e.text) << e.id;
        EXPECT_EQ(driver.Text(Part(rows[i], "Progress/Value")), e.progress) << e.id;
        EXPECT_EQ(Shown(rows[i], "Active"), e.complete) << e.id;
        EXPECT_EQ(Shown(rows[i], "Inactive"), !e.complete) << e.id;
        EXPECT_EQ(Shown(rows[i], "BtnCancel"), e.replace) << e.id;
        EXPECT_EQ(rows[i]->_chestSprite->spriteName(), "img_IRON");
    }
    // The bar is capped like the text: 7 of 5 gives a full 1.0 rather than 1.4. The second row is
    // 4 / 20 = 0.2.
    EXPECT_FLOAT_EQ(rows[0]->_progressSlider->value(), 1.0f);
    EXPECT_FLOAT_EQ(rows[1]->_progressSlider->value(), 0.2f);
    EXPECT_EQ(Daily()->GetQuestItemByQuestID(250), rows[2]);
    // Contract 7 is in the base list but not among today's three, so it has no row.
    EXPECT_EQ(Daily()->GetQuestItemByQuestID(7), nullptr);
    // The next change is 600 seconds away, but no place is empty and replacing is allowed, so
    // there is nothing to wait for.
    EXPECT_FALSE(Daily()->_timerItem->gameObject()->activeSelf());

    // The all-three row: the server's count of today's places.
    auto* all = Daily()->_countableItem.Get();
    // Contract 1 is complete but unclaimed and adds nothing here. The 1 is the completed count
    // passed to Today().
    EXPECT_EQ(driver.Text(all->_progressLabel->gameObject()), "1/3");
    EXPECT_EQ(all->_chestSprite->spriteName(), "img_SILVER");
    EXPECT_FALSE(all->_activeState->activeSelf());
}

TEST_F(ContractsWindowTest, ClaimingFromTheRowPaysOnceAndRefills) {
    engine::Settings::SetInt("QuestValue_1", 5);
    Today(1, 4, 7, true);
    Open();
    auto* row = Daily()->GetQuestItemByQuestID(1);
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(row->TakeRewardBtn()->gameObject()->activeInHierarchy());
    // Nothing drives the backend between the two taps, so the second one comes while the first
    // claim is still open. It must not send another request or pay a second chest.
    driver.Tap(row->TakeRewardBtn()->gameObject());
    driver.Tap(row->TakeRewardBtn()->gameObject());  // twice before the answer
    ASSERT_TRUE(f.web.Drive([&] { return Rows().size() == 2; }));
    EXPECT_EQ(f.web.Calls("pl", "cocont").size(), 1u);
    EXPECT_EQ(f.chests.size(), 1u);
    EXPECT_EQ(Daily()->GetQuestItemByQuestID(1), nullptr);
    // Today() started the count at its default of 0, so the one granted claim makes it 1.
    EXPECT_EQ(driver.Text(Daily()->_countableItem->_progressLabel->gameObject()), "1/3");
}

TEST_F(ContractsWindowTest, AnEmptyPlaceShowsTheTimerUntilTheNextContract) {
    // The 0 leaves the middle place empty, and replacing is off until 90 seconds from now.
    Today(1, 0, 7, false, kNow + 90);
    Open();
    ASSERT_EQ(Rows().size(), 2u);
    EXPECT_EQ(Rows()[0]->Quest()->ID, 1);
    EXPECT_EQ(Rows()[1]->Quest()->ID, 7);
    auto* timer = Daily()->_timerItem.Get();
    ASSERT_TRUE(timer->gameObject()->activeInHierarchy());
    EXPECT_EQ(timer->transform()->GetSiblingIndex(),
              timer->transform()->parent()->childCount() - 1);  // below the rows
    // At 90 seconds left the label uses the minutes text; below, at 90 - 45 = 45 seconds, it has
    // changed to the seconds text with a single parameter.
    EXPECT_EQ(timer->_label->term(), "Timers/txtDurationInMin");
    for (auto* row : Rows())
        EXPECT_FALSE(Shown(row, "BtnCancel"));  // replacing not allowed yet

    f.clock.SetUnixSeconds(kNow + 45);
    f.runtime.RunFrames(1);
    EXPECT_EQ(timer->_label->term(), "Timers/txtDurationInSec");  // counts down
    ASSERT_EQ(timer->_params->count(), 1);
    EXPECT_EQ(timer->_params->parameters()[0].value, "45");

    f.clock.SetUnixSeconds(kNow + 90);
    f.runtime.RunFrames(2);
    EXPECT_FALSE(Daily()->UpdatesTimer());
    EXPECT_FALSE(timer->gameObject()->activeSelf());
    // The passing of time alone brings the buttons back: the test gives no new record after the
    // one that had replacing switched off.
    for (auto* row : Rows())
        EXPECT_TRUE(Shown(row, "BtnCancel"));
}

TEST_F(ContractsWindowTest, AFinishedVideoReplacesTheContract) {
    Today(1, 4, 7, true);
    Open();
    auto* row = Daily()->GetQuestItemByQuestID(4);
    ASSERT_NE(row, nullptr);
    // A skipped video replaces nothing.
    platform.ads->showResult = engine::platform::AdShowResult::Skipped;
    driver.Tap(Part(row, "BtnCancel"));
    auto* popup =
        test::SmallMenu::Popups()->GetPopupIfItContained(PopupType::ContractReplacementPopup);
    ASSERT_NE(popup, nullptr);
    driver.Tap(popup->transform()->Find("BtnPlayAds")->gameObject());
    // Half a second gives a request the time to go out, so the empty list below means that none
    // was sent.
    f.web.Advance(0.5);
    EXPECT_TRUE(f.web.Calls("pl", "chcont").empty());

    f.clock.Advance(3601);  // the next ad period
    platform.ads->showResult = engine::platform::AdShowResult::Finished;
    driver.Tap(Part(row, "BtnCancel"));
    popup = test::SmallMenu::Popups()->GetPopupIfItContained(PopupType::ContractReplacementPopup);
    ASSERT_NE(popup, nullptr);
    driver.Tap(popup->transform()->Find("BtnPlayAds")->gameObject());
    // Only the finished video leads to a request, and the old row disappears once the backend has
    // answered it.
    ASSERT_TRUE(f.web.Drive([&] { return Daily()->GetQuestItemByQuestID(4) == nullptr; }));
    const auto calls = f.web.Calls("pl", "chcont");
    ASSERT_EQ(calls.size(), 1u);
    // Places are counted from 0 in the request: contract 4 is the second of 1, 4, 7, so its index
    // is 1.
    EXPECT_NE(calls[0].target.find("&ind=1"), std::string::npos);
}

TEST_F(ContractsWindowTest, NoFreeChestSlotPromptsAndLeadsToTheChestsTab) {
    engine::Settings::SetInt("QuestValue_1", 5);
    // The contract itself is complete; the full chest slots alone keep the claim from going
    // through.
    f.FillChestSlots();
    Today(1, 4, 7, true);
    Open();
    driver.Tap(Daily()->GetQuestItemByQuestID(1)->TakeRewardBtn()->gameObject());
    auto* prompt = test::SmallMenu::Popups()->GetPopupIfItContained(PopupType::PromptPopup);
    ASSERT_NE(prompt, nullptr);
    // The answer is given without a tap on the button. The result has to be set before Destroy(),
    // since it is read when the popup closes.
    prompt->SetClosingResult(GameUI::PromptPopup::YES_BTN_CLICKED);
    prompt->Destroy();
    menu.RunFade();
    f.web.Advance(0.5);
    // No claim went out, so the contract is not used up while its chest has nowhere to go.
    EXPECT_TRUE(f.web.Calls("pl", "cocont").empty());
    EXPECT_EQ(window->ActiveTab(), window->_chestsTab.Get());
    EXPECT_TRUE(window->_chestsTab->Content()->activeInHierarchy());
}

}  // namespace
