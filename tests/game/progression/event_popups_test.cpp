// The daily bonus and new level popups against the local backend's pending
// events, tapped through the UI.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/platform/scripted_platform.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_test_driver.h"
#include "game/foundation/configuration.h"
#include "game/platform/ads_manager.h"
#include "game/platform/ads_types.h"
#include "game/progression/daily_bonus_popup.h"
#include "game/progression/game_events.h"
#include "game/progression/new_level_popup.h"
#include "tests/game/progression/progression_fixture.h"
#include "tests/support/small_menu.h"

namespace {

using GameUI::DailyBonusPanel;
using GameUI::DailyBonusPopup;
using GameUI::NewLevelPopup;

// The parts' names are appended straight to these paths, so the slash at the end is needed.
const std::string kBonus = "PopupManager/Normal/DailyBonusPopup/";
const std::string kLevel = "PopupManager/Normal/NewLevelPopup/";

// An event takes the same way in most tests: AddEvent() stores it on the backend, LoadEvents()
// copies what is pending into GameEventsManager, and a popup then shows it. A tap sends the
// confirmation, f.web.Drive() lets the answer arrive, and the subscription notes it in done. An
// event added to the backend after LoadEvents() would not be known to the popup.
class EventPopupsTest : public ::testing::Test {
protected:
    EventPopupsTest() {
        menu.Build({GameUI::WindowType::Home});
        menu.RunFade();
        DailyBonusPopup::RegisterTemplate();
        NewLevelPopup::RegisterTemplate();
    }

    // Type 11 makes a daily bonus and type 10 a new level. vcur is the gold and rcur the gems. day
    // counts from 1, so day 3 is the panel at index 2.
    void AddEvent(int32_t id, int32_t type, int32_t level, int32_t vcur, int32_t rcur,
                  int32_t day) {
        f.Api().Progress().AddEvent(
            f.userId,
            {.id = id, .type = type, .level = level, .vcur = vcur, .rcur = rcur, .day = day});
    }
    // The backend's pending events, read back the way the profile loader does.
    void LoadEvents() {
        // Events are added in the backend's order, which is why index 0 in the manager is the
        // first one a test created.
        const auto evs = f.Api().Progress().EventsJson(f.userId);
        const engine::json::Context ctx("evs");
        for (size_t i = 0; i < evs.size(); ++i)
            events->AddToList(GameEvent::FromJson(evs[i], ctx.Element(i)));
    }
    // Tells what the backend still holds. An event can have left the device's list while its
    // confirmation is on the way, so 0 here shows that the backend accepted them all.
    size_t BackendPending() { return f.Api().Progress().EventsJson(f.userId).size(); }
    // The frame lets the popup fill its panels before a test reads them. The pointer is not owned,
    // and a test that looks at the popup after its last bonus holds an engine::Ref instead.
    DailyBonusPopup* ShowBonusPopup() {
        auto* popup = menu.Popups()->ShowPopup<DailyBonusPopup>(PopupType::DailyBonusPopup);
        f.runtime.RunFrames(1);
        return popup;
    }
    bool Open(PopupType type) const { return menu.Popups()->IsContained(type); }
    // With no current bonus the result is -1, which none of the test events uses as an id.
    int32_t ShownEventId(const DailyBonusPopup* popup) const {
        return popup->CurrentBonus() ? popup->CurrentBonus()->EventID : -1;
    }

    test::ProgressionFixture f;
    engine::LogCapture log;
    engine::platform::ScriptedPlatform platform = engine::platform::ScriptedPlatform::Install();
    test::SmallMenu menu{f.runtime};
    engine::ui::UITestDriver driver{&f.runtime};
    GameEventsManager* events = GameEventsManager::Instance();
    // One entry for each processed event, in order, with whether it succeeded. Its size is what
    // the tests wait on.
    std::vector<std::pair<bool, int32_t>> done;
    // The initializer already uses events, so that member has to be declared above this one.
    engine::Subscription onDone =
        events->OnEventProcessingDone.Subscribe([this](bool ok, const std::string&, GameEvent& e) {
            done.push_back({ok, e.EventID});
        });
};

TEST_F(EventPopupsTest, TheCurrentDayShowsTheEventsBonusAndTheOthersTheFixedOnes) {
    AddEvent(1, 11, 0, 250, 0, 3);
    LoadEvents();
    DailyBonusPopup* popup = ShowBonusPopup();
    ASSERT_NE(popup, nullptr);
    struct Day {
        const char *value, *icon, *term;
        bool passed, current;
    };
    // Only day 3 comes from the event, with its 250 gold. Days before it are passed, days after it
    // are next, and exactly one of the three state objects is visible on each panel.
    const Day days[] = {{"100", "Gold", "Gui/btnGold", true, false},
                        {"150", "Gold", "Gui/btnGold", true, false},
                        {"250", "Gold", "Gui/btnGold", false, true},
                        {"500", "Gold", "Gui/btnGold", false, false},
                        {"15", "Gems", "Gui/btnCrystals", false, false}};
    // The loop and the check after it index the panels directly, so a wrong count has to stop the
    // test here.
    ASSERT_EQ(popup->_bonusPanels.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        const DailyBonusPanel* panel = popup->_bonusPanels[i].Get();
        const Day& d = days[i];
        EXPECT_EQ(panel->_bonusLabel->text(), d.value) << "day " << i + 1;
        EXPECT_EQ(panel->_bonusIcon->spriteName(), d.icon) << "day " << i + 1;
        EXPECT_EQ(panel->_nameLabel->term(), d.term) << "day " << i + 1;
        EXPECT_EQ(panel->_dayLabelParams->GetParameterValue("value"), std::to_string(i + 1));
        EXPECT_EQ(panel->_passedStateObj->activeSelf(), d.passed) << "day " << i + 1;
        EXPECT_EQ(panel->_currentStateObj->activeSelf(), d.current) << "day " << i + 1;
        EXPECT_EQ(panel->_nextStateObj->activeSelf(), !d.passed && !d.current) << "day " << i + 1;
        EXPECT_EQ(panel->_dayLabel->color(), d.passed    ? panel->_passedDayLabelColor
                                             : d.current ? panel->_currentDayLabelColor
                                                         : panel->_nextDayLabelColor);
    }
    EXPECT_EQ(popup->_bonusPanels[2]->_bonusLabel->color(),
              popup->_bonusPanels[2]->_goldValueColor);
}

// With vcur at 0 the panel falls back to rcur. Day 2 would otherwise show 150 gold, so the value,
// icon, name and colour all have to change together.
TEST_F(EventPopupsTest, ABonusWithoutGoldShowsItsGemsOnTheCurrentDay) {
    AddEvent(1, 11, 0, 0, 7, 2);
    LoadEvents();
    DailyBonusPopup* popup = ShowBonusPopup();
    ASSERT_NE(popup, nullptr);
    const DailyBonusPanel* today = popup->_bonusPanels[1].Get();
    EXPECT_EQ(today->_bonusLabel->text(), "7");
    EXPECT_EQ(today->_bonusIcon->spriteName(), "Gems");
    EXPECT_EQ(today->_nameLabel->term(), "Gui/btnCrystals");
    EXPECT_EQ(today->_bonusLabel->color(), today->_gemsValueColor);
}

TEST_F(EventPopupsTest, ThreeBonusesAreEachShownAndConfirmedThoughConfirmationsEndBetweenTakes) {
    AddEvent(1, 11, 0, 100, 0, 1);
    AddEvent(2, 11, 0, 150, 0, 2);
    AddEvent(3, 11, 0, 250, 0, 3);
    LoadEvents();
    DailyBonusPopup* popup = ShowBonusPopup();
    ASSERT_NE(popup, nullptr);
    // The popup is destroyed after its last bonus. The reference then turns false, which can be
    // tested without touching the dead object.
    engine::Ref<DailyBonusPopup> alive(popup);
    std::vector<int32_t> shown;
    for (int take = 0; take < 3; ++take) {
        // Read before the tap, since the tap moves the popup on to the next bonus.
        shown.push_back(ShownEventId(popup));
        ASSERT_NE(driver.Tap(kBonus + "Buttons/BtnTake"), nullptr) << "take " << take;
        // The confirmation ends before the next take.
        ASSERT_TRUE(f.web.Drive([&] { return done.size() == static_cast<size_t>(take + 1); }));
        // After the third take the popup is meant to close, so it is expected to be open only
        // after the first two.
        if (take < 2) {
            EXPECT_TRUE(Open(PopupType::DailyBonusPopup)) << "closed after take " << take;
        }
    }
    f.runtime.RunFrames(1);
    EXPECT_EQ(shown, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_FALSE(Open(PopupType::DailyBonusPopup));
    EXPECT_FALSE(alive);
    EXPECT_EQ(done, (std::vector<std::pair<bool, int32_t>>{{true, 1}, {true, 2}, {true, 3}}));
    EXPECT_EQ(f.money, 100 + 150 + 250);
    EXPECT_EQ(BackendPending(), 0u);
    EXPECT_EQ(events->GetCount(GameEventType::DailyBonus), 0);
}

TEST_F(EventPopupsTest, ABonusArrivingWhileThePopupIsOpenStaysPending) {
    AddEvent(1, 11, 0, 100, 0, 1);
    LoadEvents();
    ASSERT_NE(ShowBonusPopup(), nullptr);
    // This event is made by hand and exists only on the device. It arrives after the popup has
    // opened, so the popup must close after the first bonus without showing it.
    auto late = std::make_shared<GameDailyBonusEvent>(static_cast<int32_t>(f.userId), 9);
    late->SetData(300, 0, 4);
    events->AddToList(late);
    ASSERT_NE(driver.Tap(kBonus + "Buttons/BtnTake"), nullptr);
    f.runtime.RunFrames(1);
    EXPECT_FALSE(Open(PopupType::DailyBonusPopup));
    // The one left is the late event: the bonus that was taken is already out of the list.
    EXPECT_EQ(events->GetCount(GameEventType::DailyBonus), 1);
    EXPECT_EQ(events->Get(GameEventType::DailyBonus, 0), late);
}

TEST_F(EventPopupsTest, AFinishedVideoDoublesTheBonusAndTheVideoButtonStaysOffAfterwards) {
    // Every ad place gets a ready video before the manager starts, so the doubling button is
    // offered.
    for (Torva::ADS::ADSType type : Torva::ADS::kPlaces)
        platform.ads->ready.emplace(*Torva::ADS::PlacementId(type));
    ADSManager::Initialize();
    AddEvent(1, 11, 0, 100, 0, 1);
    AddEvent(2, 11, 0, 150, 0, 2);
    LoadEvents();
    // The shared pointers keep both events alive, so IsX2() can still be asked after the manager
    // has dropped them.
    auto first =
        std::static_pointer_cast<GameDailyBonusEvent>(events->Get(GameEventType::DailyBonus, 0));
    auto second =
        std::static_pointer_cast<GameDailyBonusEvent>(events->Get(GameEventType::DailyBonus, 1));
    DailyBonusPopup* popup = ShowBonusPopup();
    ASSERT_NE(popup, nullptr);
    f.runtime.RunFrames(1);
    ASSERT_TRUE(popup->adsButton->activeSelf()) << "a video is available";

    ASSERT_NE(driver.Tap(kBonus + "Buttons/BtnDouble"), nullptr);
    // The second bonus appears only once the video and the first take are through.
    ASSERT_TRUE(f.web.Drive([&] { return ShownEventId(popup) == 2; }));
    EXPECT_TRUE(first->IsX2());
    // One video doubles one bonus: the button is now disabled, and the second bonus is taken
    // plain.
    EXPECT_FALSE(popup->AdsUIButton()->isEnabled());

    ASSERT_NE(driver.Tap(kBonus + "Buttons/BtnTake"), nullptr);
    ASSERT_TRUE(f.web.Drive([&] { return done.size() == 2; }));
    EXPECT_FALSE(second->IsX2());
    // The first bonus pays 2 * 100 and the second its plain 150, 350 in all.
    EXPECT_EQ(f.money, 200 + 150);
}

TEST_F(EventPopupsTest, ASkippedVideoConfirmsTheBonusUndoubled) {
    for (Torva::ADS::ADSType type : Torva::ADS::kPlaces)
        platform.ads->ready.emplace(*Torva::ADS::PlacementId(type));
    // The doubling button is tapped as before, but the video is broken off. The bonus is still
    // confirmed and the popup still closes, with 100 paid instead of 200.
    platform.ads->showResult = engine::platform::AdShowResult::Skipped;
    ADSManager::Initialize();
    AddEvent(1, 11, 0, 100, 0, 1);
    LoadEvents();
    DailyBonusPopup* popup = ShowBonusPopup();
    ASSERT_NE(popup, nullptr);
    f.runtime.RunFrames(1);
    ASSERT_NE(driver.Tap(kBonus + "Buttons/BtnDouble"), nullptr);
    ASSERT_TRUE(f.web.Drive([&] { return done.size() == 1; }));
    EXPECT_EQ(f.money, 100);
    EXPECT_FALSE(Open(PopupType::DailyBonusPopup));
}

TEST_F(EventPopupsTest, TwoNewLevelsAreShownInOnePopupOneAfterTheOther) {
    // The popup shows this configured reward, not the event's own vcur: the label reads 75
    // although the first event carries 50.
    Configuration::SetLEVEL_UP_REWARD(75);
    AddEvent(1, 10, 5, 50, 0, 0);
    AddEvent(2, 10, 6, 60, 0, 0);
    LoadEvents();
    auto* popup = menu.Popups()->ShowPopup<NewLevelPopup>(PopupType::NewLevelPopup);
    ASSERT_NE(popup, nullptr);
    engine::Ref<NewLevelPopup> alive(popup);
    // Only the first level is handed over here. The popup takes the second from the pending events
    // itself once the first is confirmed.
    popup->ProcessNewLvlData(
        std::static_pointer_cast<GameNewLvlEvent>(events->Get(GameEventType::NewLevel, 0)));
    f.runtime.RunFrames(1);
    EXPECT_EQ(driver.Text(kLevel + "Level"), "5");
    EXPECT_EQ(driver.Text(kLevel + "Reward"), "75");

    ASSERT_NE(driver.Tap(kLevel + "BtnOk"), nullptr);
    // Disabled from the tap until the next level is shown, so one level can't be confirmed twice.
    EXPECT_FALSE(popup->_confirmBtn->isEnabled());
    ASSERT_TRUE(f.web.Drive([&] { return done.size() == 1; }));
    // The lines below use popup directly, so the test has to stop here if it is already gone.
    ASSERT_TRUE(alive) << "closed before the second level";
    EXPECT_EQ(driver.Text(kLevel + "Level"), "6");
    EXPECT_TRUE(popup->_confirmBtn->isEnabled());

    ASSERT_NE(driver.Tap(kLevel + "BtnOk"), nullptr);
    ASSERT_TRUE(f.web.Drive([&] { return done.size() == 2; }));
    f.runtime.RunFrames(1);
    EXPECT_FALSE(alive);
    // Both levels were granted, each once and in the order they were shown.
    EXPECT_EQ(f.levels, (std::vector<int32_t>{5, 6}));
    EXPECT_EQ(BackendPending(), 0u);
}

TEST_F(EventPopupsTest, NoLevelEventClosesTheNewLevelPopup) {
    auto* popup = menu.Popups()->ShowPopup<NewLevelPopup>(PopupType::NewLevelPopup);
    ASSERT_NE(popup, nullptr);
    // Without an event there is nothing to show or confirm, and the popup must close by itself
    // within a frame rather than stay open empty.
    popup->ProcessNewLvlData(nullptr);
    f.runtime.RunFrames(1);
    EXPECT_FALSE(Open(PopupType::NewLevelPopup));
}

}  // namespace
