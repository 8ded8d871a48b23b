// The chest slots and the home chest panel against the local backend: the
// unlock countdown in whole seconds, the faces of a slot, the video slot's
// faces and its chest given for a watched video, the panel's counts and its
// free video chest.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/platform/scripted_platform.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_test_driver.h"
#include "engine/ui/ui_tools.h"
#include "game/foundation/configuration.h"
#include "game/foundation/unix_time.h"
#include "game/platform/ads_manager.h"
#include "game/platform/ads_types.h"
#include "game/profile/duration_manager.h"
#include "game/profile/inventory.h"
#include "game/shop/chest_opening_popup.h"
#include "game/shop/chest_slot_views.h"
#include "game/shop/inventory_chests.h"
#include "game/shop/shop_chests_manager.h"
#include "tests/game/shop/shop_fixture.h"
#include "tests/support/small_menu.h"

namespace {

using ChestPtr = std::shared_ptr<Chest>;
using engine::GameObject;
using engine::ui::UITools;
using GameUI::HomeChestsPanel;
using GameUI::SimpleChestSlotView;
using GameUI::VideoChestSlotView;

// Builds slot views and their widgets by hand, runs them on the fixture's runtime and reduces
// their visible state to short words through Face. The Make helpers return inactive objects, so a
// test chooses whether the chest is filled in before or after activation.
class ChestSlotsTest : public test::ShopTest {
protected:
    void SetUp() override {
        menu.Build({GameUI::WindowType::Home});
        menu.RunFade();
        GameUI::ChestOpeningPopup::RegisterTemplate();
    }
    // The shop is loaded before the clocks are set, and both clocks get the same kNow so that a
    // countdown started by the backend has its full length in the game.
    void SignedInWithShop() {
        ASSERT_TRUE(started);
        SignIn();
        ASSERT_TRUE(LoadShop());
        local.Api().SetServerTime(kNow);
        UnixTime::SetTimeDifferent(kNow);
        // The result is dropped: the call is there for the manager to exist before a countdown
        // needs its ticks.
        DurationManager::Instance();
    }
    // The catalogue chest of an id owned in a slot, as the inventory adds it.
    ChestPtr Owned(int32_t id, int32_t slot) {
        for (const auto& c : ShopManager::Instance()->Chests())
            if (c->ID == id) {
                GameLogic::JSON::JSON_InventoryChest record;
                record.id = id;
                record.slot = slot;
                c->UpdateByInventoryData(record);
                Inventory::Instance()->Chests().push_back(c);
                return c;
            }
        // ASSERT macros need a function returning void, so a missing chest is recorded as a
        // failure and null is returned.
        ADD_FAILURE() << "no chest " << id;
        return nullptr;
    }
    // Makes a chest without the catalogue or the backend. No value for `secondsLeft` leaves it
    // without a Duration, thus locked; 0 is a countdown already over, and a positive number one
    // still running. Calls with equal arguments give chests with equal contents that differ only
    // as objects, which some tests depend on.
    static ChestPtr Made(Chest::ChestType type, int32_t slot, std::optional<int64_t> secondsLeft) {
        GameLogic::JSON::JSON_Chest record;
        record.i = 70 + slot;
        record.t = static_cast<int32_t>(type);
        auto chest = std::make_shared<Chest>(record);
        chest->Slot = slot;
        if (secondsLeft)
            chest->SetDuration(std::make_shared<Duration>(*secondsLeft));
        return chest;
    }
    // Label, localization and its parameters sit on one object, and the panel's fields are
    // connected by hand. Tests read the countdown back through the parameters.
    static GameUI::Additional::ChestTimerPanel* AddTimer(GameObject* parent) {
        GameObject* timerGo = UITools::AddChild(parent, "Timer");
        timerGo->AddComponent<engine::ui::UILabel>();
        auto* timer = timerGo->AddComponent<GameUI::Additional::ChestTimerPanel>();
        timer->_timerLocLabel = timerGo->AddComponent<engine::ui::UILocalize>();
        timer->_timerParams = timerGo->AddComponent<engine::ui::UILocalizeParams>();
        return timer;
    }
    // The view type is deduced from both the view and the handler, so a button cannot be connected
    // to a handler of an unrelated view class.
    template <class View>
    static engine::ui::UIButton* AddButton(GameObject* parent, const char* name, View* view,
                                           void (View::*onClick)()) {
        GameObject* b = UITools::AddChild(parent, name);
        // The sprite and its size come before the collider, which is made for the widget already
        // on the object and is what a tap has to hit.
        b->AddComponent<engine::ui::UISprite>()->SetDimensions(100, 60);
        UITools::AddWidgetCollider(b, true);
        auto* button = b->AddComponent<engine::ui::UIButton>();
        button->onClick.emplace_back(view, onClick);
        return button;
    }
    // The video slot: the chest face with its open button, the countdown face.
    VideoChestSlotView* MakeVideoSlot() {
        GameObject* go = UITools::AddChild(menu.root, "VideoSlot");
        go->SetActive(false);
        auto* view = go->AddComponent<VideoChestSlotView>();
        view->_fullStateObj = UITools::AddChild(go, "Chest");
        view->_emptyStateObj = UITools::AddChild(go, "Countdown");
        view->_timerPanel = AddTimer(view->_emptyStateObj.Get());
        view->_openBtn = AddButton(go, "BtnOpen", view, &VideoChestSlotView::OnOpenChestBtnClicked);
        return view;
    }
    // Exactly one face must be active; both or neither gives \"?\". An enabled button during a
    // countdown gets a text that no test expects, so that mix fails with a message that names it.
    static std::string Face(const VideoChestSlotView* view) {
        const bool chest = view->_fullStateObj->activeSelf();
        const bool countdown = view->_emptyStateObj->activeSelf();
        if (chest == countdown)
            return "?";
        if (countdown)
            return view->OpenBtn()->isEnabled() ? "counting, open enabled" : "counting";
        return view->OpenBtn()->isEnabled() ? "open" : "open without video";
    }
    // Gives the view an active and an empty state object with the widgets the view writes to. It
    // is returned inactive, with its slot set but no chest.
    SimpleChestSlotView* MakeSlot(int32_t slot) {
        GameObject* go = UITools::AddChild(menu.root, ("Slot" + std::to_string(slot)).c_str());
        go->SetActive(false);
        auto* view = go->AddComponent<SimpleChestSlotView>();
        view->SetSlot(slot);
        GameObject* active = UITools::AddChild(go, "Active");
        auto* face = active->AddComponent<GameUI::ChestItemViewActiveState>();
        view->_activeState = face;
        view->_emptyState =
            UITools::AddChild(go, "Empty")->AddComponent<GameUI::ChestItemViewEmptyState>();
        face->_timePanelObj = UITools::AddChild(active, "Time");
        // View and face refer to the same time panel, so the visibility read by Face is the one
        // the view works with.
        view->_timePanelObj = face->_timePanelObj;
        view->_timerPanel = AddTimer(face->_timePanelObj.Get());
        // The face's fields hold game objects, so the button's object is returned and not the
        // button component.
        auto button = [&](const char* name, void (SimpleChestSlotView::*onClick)()) {
            return AddButton(active, name, view, onClick)->gameObject();
        };
        face->_unlockBtnObj = button("BtnUnlock", &SimpleChestSlotView::OnUnlockBtnClicked);
        face->_forceUnlockBtnObj =
            button("BtnForce", &SimpleChestSlotView::OnForceUnlockBtnClicked);
        face->_openBtnObj = button("BtnOpen", &SimpleChestSlotView::OnOpenBtnClicked);
        face->_forceUnlockBtnLabel = UITools::AddChild(face->_forceUnlockBtnObj.Get(), "Price")
                                         ->AddComponent<engine::ui::UILabel>();
        face->_unlockBtnLabel = UITools::AddChild(face->_unlockBtnObj.Get(), "Time")
                                    ->AddComponent<engine::ui::UILabel>();
        face->_lockLabel = UITools::AddChild(active, "Lock")->AddComponent<engine::ui::UILabel>();
        return view;
    }
    // Reads the state from what is active, in a fixed order: the active state object, then the
    // open button, then the force unlock button together with the time panel, then the unlock
    // button. A force unlock button without its time panel does not count as unlocking.
    std::string Face(const SimpleChestSlotView* view) const {
        if (!view->_activeState->gameObject()->activeSelf())
            return view->_emptyState->gameObject()->activeSelf() ? "empty" : "none";
        const auto* f = view->_activeState.Get();
        if (f->_openBtnObj->activeSelf())
            return "unlocked";
        if (f->_forceUnlockBtnObj->activeSelf() && f->_timePanelObj->activeSelf())
            return "unlocking";
        return f->_unlockBtnObj->activeSelf() ? "locked" : "?";
    }
    // The dash marks a parameter that was never set, which is different from a countdown showing
    // zero.
    static std::string Seconds(const SimpleChestSlotView* view) {
        return view->_timerPanel->_timerParams->GetParameterValue("S").value_or("-");
    }

    // The common starting second of both clocks. Tests move the backend's clock by adding to it,
    // so no result depends on the real time.
    static constexpr uint32_t kNow = 1'767'225'600;
    test::SmallMenu menu{runtime};
    engine::ui::UITestDriver driver{&runtime};
};

// Takes one chest through locked, unlocking, unlocked and opened by tapping the slot's own
// buttons. The backend answers the unlock and the opening, while the end of the countdown has to
// come from the game itself.
TEST_F(ChestSlotsTest, AChestUnlockedFromItsSlotCountsDownInWholeSecondsAndOpens) {
    SignedInWithShop();
    const ChestPtr chest = Owned(2, 1);  // seed: slot 1 holds chest 2, 15 minutes
    SimpleChestSlotView* view = MakeSlot(1);
    view->Fill(chest);
    view->gameObject()->SetActive(true);
    EXPECT_EQ(Face(view), "locked");

    ASSERT_NE(driver.Tap(view->_activeState->_unlockBtnObj.Get()), nullptr);
    EXPECT_TRUE(view->IsWaiting());
    ASSERT_TRUE(Drive([&] { return Face(view) == "unlocking"; }));
    EXPECT_FALSE(view->IsWaiting()) << "the unlock closes the waiting popup";
    // 15 minutes left cost 15, as for the 900 seconds in the popup test.
    EXPECT_EQ(view->_activeState->_forceUnlockBtnLabel->text(), "15");

    // The value is sampled twice, a second apart, because the first reading depends on when the
    // backend's answer arrived.
    web.Advance(1.0);
    const std::string first = Seconds(view);
    web.Advance(1.0);
    const std::string second = Seconds(view);
    ASSERT_NE(first, "-");
    // The seconds wrap at the minute, so 60 is added when the second reading is larger. From 0 to
    // 59 this gives 0 - 59 + 60 = 1, and from 42 to 41 simply 1.
    EXPECT_EQ(
        std::stoi(first) - std::stoi(second) + (std::stoi(second) > std::stoi(first) ? 60 : 0), 1)
        << first << " then " << second;

    // The countdown ends on the ticker without a web call; the backend's
    // clock has moved on as well.
    local.Api().SetServerTime(kNow + 15 * 60 + 5);
    // Counted before the wait, so that an unlock request sent at the end of the countdown would
    // show up.
    const size_t unlockCalls = Calls("ch", "un").size();
    // Two seconds have already gone by, so another 900 certainly pass the end of the 15 minutes.
    web.Advance(15 * 60.0);
    EXPECT_EQ(Face(view), "unlocked");
    EXPECT_EQ(Calls("ch", "un").size(), unlockCalls);

    ASSERT_NE(driver.Tap(view->_activeState->_openBtnObj.Get()), nullptr);
    ASSERT_TRUE(menu.Popups()->IsContained(PopupType::ChestOpeningPopup));
    ASSERT_TRUE(Drive([&] { return chest->Result != nullptr; }));
    EXPECT_FALSE(chest->Result->Items.empty());
}

// The event reaches every listening slot. Ending the wait is right for any chest, but changing the
// face or opening the popup belongs to the slot whose chest was unlocked.
TEST_F(ChestSlotsTest, AForceUnlockOfAnotherChestOnlyClosesThisSlotsWaitingPopup) {
    SimpleChestSlotView* view = MakeSlot(2);
    const ChestPtr mine = Made(Chest::ChestType::GOLD, 2, std::nullopt);
    view->Fill(mine);
    view->gameObject()->SetActive(true);
    // The wait is started by hand, so no request is pending and the event below is what has to end
    // it.
    view->ShowWaitingPopup();
    ShopManager::Instance()->ChestsManager()->OnChestForceUnlockedEvent(
        5, Made(Chest::ChestType::IRON, 3, std::nullopt));
    EXPECT_FALSE(view->IsWaiting());
    EXPECT_EQ(Face(view), "locked");
    EXPECT_FALSE(menu.Popups()->IsContained(PopupType::ChestOpeningPopup));
}

// The slot's price is renewed by the ticker and not by frames, so the tick is raised directly and
// no time is run.
TEST_F(ChestSlotsTest, TheForceUnlockPriceFollowsTheTicker) {
    SimpleChestSlotView* view = MakeSlot(1);
    const ChestPtr chest = Made(Chest::ChestType::GOLD, 1, 600);
    view->Fill(chest);
    view->gameObject()->SetActive(true);
    EXPECT_EQ(view->_activeState->_forceUnlockBtnLabel->text(), "10");
    chest->SetDuration(std::make_shared<Duration>(599));
    // The tick names the chest it is for. 600 seconds cost 10 and 599 cost 5, so one second is
    // enough to see the label change.
    DurationManager::OnTick(chest);
    EXPECT_EQ(view->_activeState->_forceUnlockBtnLabel->text(), "5");
}

// Covers the panel's ready count first and then its free video chest in three situations: none
// given, still counting, and ready but refused by the ads service.
TEST_F(ChestSlotsTest, ThePanelCountsReadyChestsWithoutTheVideoChest) {
    // Of the three ordinary chests one has run out, one is counting and one is locked, which makes
    // 1/3. The finished video chest would turn this into 2/4 if it were counted.
    Inventory::Instance()->Chests() = {
        Made(Chest::ChestType::GOLD, 1, 0), Made(Chest::ChestType::IRON, 2, 300),
        Made(Chest::ChestType::SILVER, 3, std::nullopt), Made(Chest::ChestType::VIDEO, 0, 0)};
    GameObject* go = UITools::AddChild(menu.root, "Chests");
    go->SetActive(false);
    auto* panel = go->AddComponent<HomeChestsPanel>();
    panel->_progressLabel = UITools::AddChild(go, "Progress")->AddComponent<engine::ui::UILabel>();
    panel->_infoPanel = UITools::AddChild(go, "Info");
    panel->_timePanel = UITools::AddChild(go, "Time");
    GameObject* btn = UITools::AddChild(go, "FreeChest");
    btn->AddComponent<engine::ui::UISprite>()->SetDimensions(100, 60);
    UITools::AddWidgetCollider(btn, true);
    panel->_freeChestBtn = btn->AddComponent<engine::ui::UIButton>();
    // Nothing but the activation fills the panel, so the inventory and the connected fields have
    // to be in place before it.
    go->SetActive(true);
    EXPECT_EQ(panel->_progressLabel->text(), "[FFC233FF]1[-]/3");
    EXPECT_TRUE(panel->_infoPanel->activeSelf());
    EXPECT_FALSE(panel->_timePanel->activeSelf());

    // A video chest still counting down: the free chest waits.
    ShopChestsManager::Services().HaveAds = [](Torva::ADS::ADSType) { return true; };
    int shows = 0;
    ShopChestsManager::Services().ShowAds = [&](Torva::ADS::ADSType, std::function<void(bool)>) {
        ++shows;
        return false;
    };
    auto counting = Made(Chest::ChestType::VIDEO, 0, 120);
    // 120 seconds are left, so the time panel appears and the button is disabled although videos
    // are available.
    panel->FillTime(counting);
    EXPECT_TRUE(panel->_timePanel->activeSelf());
    EXPECT_FALSE(panel->_freeChestBtn->isEnabled());
    // Calling the handler directly goes round the disabled button and shows that the handler
    // checks the countdown itself.
    panel->OnFreeChestBtnClicked();
    EXPECT_EQ(shows, 0);

    // Ready, but the ads service refuses: no waiting popup stays, the
    // player is told.
    panel->FillTime(Made(Chest::ChestType::VIDEO, 0, 0));
    panel->OnFreeChestBtnClicked();
    // The count of one belongs to this last press; the press during the countdown added nothing.
    EXPECT_EQ(shows, 1);
    EXPECT_FALSE(panel->IsWaiting());
    EXPECT_TRUE(menu.Popups()->IsContained(PopupType::InformationPopup));
    EXPECT_FALSE(menu.Popups()->IsContained(PopupType::WaitingPopup))
        << "closed now, not left waiting under the message";
}

// First the face for a table of countdowns and video answers, then the switch from countdown to
// chest when the ticker reports the end.
TEST_F(ChestSlotsTest, TheVideoSlotShowsItsCountdownOrItsChestAsTheVideosAllow) {
    bool video = true;
    // Captured by reference, so each row sets the answer by assigning `video`. VideoChest is the
    // place whose videos decide the face.
    ShopChestsManager::Services().HaveAds = [&](Torva::ADS::ADSType place) {
        return place == Torva::ADS::ADSType::VideoChest && video;
    };
    VideoChestSlotView* view = MakeVideoSlot();
    view->gameObject()->SetActive(true);
    struct Case {
        std::optional<int64_t> secondsLeft;
        bool video;
        const char* face;
    };
    // A running countdown wins over a missing video, as the row with 1 second shows. A chest with
    // no countdown at all looks like one that has finished, and without a video the chest face
    // stays but its button is disabled.
    const Case cases[] = {
        {120, true, "counting"},      {1, false, "counting"},           {0, true, "open"},
        {std::nullopt, true, "open"}, {0, false, "open without video"},
    };
    for (const Case& c : cases) {
        video = c.video;
        // The same view is filled again and again, so each row also has to undo what the previous
        // one left.
        view->Fill(Made(Chest::ChestType::VIDEO, 0, c.secondsLeft));
        EXPECT_EQ(Face(view), c.face) << c.secondsLeft.value_or(-1) << " s, video " << c.video;
    }

    // The countdown in the chest time format; its end on the ticker opens
    // the chest face without anything else.
    video = true;
    const ChestPtr chest = Made(Chest::ChestType::VIDEO, 0, 125);
    view->Fill(chest);
    const auto* timer = view->_timerPanel.Get();
    // 125 seconds are 2 minutes and 5 seconds, padded to two digits: 02 and 05.
    EXPECT_EQ(timer->_timerLocLabel->term(), "Timers/txtChestTimeLessHour");
    EXPECT_EQ(timer->_timerParams->GetParameterValue("M").value_or("-"), "02");
    EXPECT_EQ(timer->_timerParams->GetParameterValue("S").value_or("-"), "05");
    // Replacing the Duration does not change the face yet; the view waits for the ticker's end
    // event.
    chest->SetDuration(std::make_shared<Duration>(0));
    // This chest has the same kind, slot and remaining time as the one shown, so the view can tell
    // them apart only by comparing the objects.
    DurationManager::OnEnd(Made(Chest::ChestType::VIDEO, 0, 0));
    EXPECT_EQ(Face(view), "counting") << "another chest's end";
    DurationManager::OnEnd(chest);
    EXPECT_EQ(Face(view), "open");
}

// When its chest is completed the slot takes the video chest found in the inventory, and it does
// so only while it is active.
TEST_F(ChestSlotsTest, ACompletedVideoChestBringsTheNextOneWithItsCountdown) {
    ShopChestsManager* chests = ShopManager::Instance()->ChestsManager();
    const ChestPtr watched = Made(Chest::ChestType::VIDEO, 0, 0);
    const ChestPtr next = Made(Chest::ChestType::VIDEO, 0, 3600);
    // The gold chest comes first, so taking simply the first entry would give the wrong kind. The
    // watched chest is already absent.
    Inventory::Instance()->Chests() = {Made(Chest::ChestType::GOLD, 1, std::nullopt), next};
    VideoChestSlotView* view = MakeVideoSlot();
    view->Fill(watched);
    view->gameObject()->SetActive(true);

    chests->OnChestCompletedEvent(Made(Chest::ChestType::GOLD, 1, 0));
    EXPECT_EQ(view->CurrentChest(), watched) << "another kind's completion";
    chests->OnChestCompletedEvent(watched);
    EXPECT_EQ(view->CurrentChest(), next);
    // The new chest has an hour left, so the slot goes straight to its countdown.
    EXPECT_EQ(Face(view), "counting");

    view->gameObject()->SetActive(false);
    // With `watched` back in the inventory, a slot that still listened would change to it; keeping
    // `next` proves that it does not.
    Inventory::Instance()->Chests() = {watched};
    chests->OnChestCompletedEvent(next);
    EXPECT_EQ(view->CurrentChest(), next) << "a disabled slot follows nothing";
}

// Plays the video twice through the scripted ads platform, first skipped and then finished, and
// follows the finished one through opening, taking and replacement of the chest.
TEST_F(ChestSlotsTest, AWatchedVideoGivesTheVideoChestAndTheNextOneTakesItsPlace) {
    SignedInWithShop();
    Configuration::SetAdsVideoMaxCount(10);
    Configuration::SetAdsPlaceVideoChest(5);
    Configuration::SetAdsPlaceVideoSupplyChest(5);
    auto platform = engine::platform::ScriptedPlatform::Install();
    // Every place is marked as ready before the ads manager is initialized, so availability never
    // hides the slot's button here.
    for (Torva::ADS::ADSType type : Torva::ADS::kPlaces)
        platform.ads->ready.emplace(*Torva::ADS::PlacementId(type));
    ADSManager::Initialize();
    ShopInventoryCatalogue().SubscribePurchases(*Inventory::Instance());
    InventoryChests::AddFirstMockVideoChestIfNeed();
    // The chest just added is expected at the end of the inventory; the check of its kind guards
    // that assumption.
    const ChestPtr placeholder = Inventory::Instance()->Chests().back();
    ASSERT_EQ(placeholder->Type, Chest::ChestType::VIDEO);

    VideoChestSlotView* view = MakeVideoSlot();
    view->Fill(placeholder);
    view->gameObject()->SetActive(true);
    ASSERT_EQ(Face(view), "open");

    // A video given up on closes the waiting popup and opens nothing.
    platform.ads->showResult = engine::platform::AdShowResult::Skipped;
    ASSERT_NE(driver.Tap(view->OpenBtn()->gameObject()), nullptr);
    EXPECT_TRUE(view->IsWaiting());
    // An ASSERT, because the next line reads the first entry.
    ASSERT_EQ(platform.ads->shows.size(), 1u);
    EXPECT_EQ(platform.ads->shows[0],
              *Torva::ADS::PlacementId(Torva::ADS::ADSType::VideoSupplyChest));
    // The result comes back over the following frames, which is why the slot is still waiting
    // right after the tap.
    runtime.RunFrames(2);
    EXPECT_FALSE(view->IsWaiting());
    EXPECT_FALSE(menu.Popups()->IsContained(PopupType::ChestOpeningPopup));
    EXPECT_TRUE(Calls("ch", "vop").empty());

    // The same slot is tapped again, so this also shows that a skipped video leaves it usable.
    platform.ads->showResult = engine::platform::AdShowResult::Finished;
    ASSERT_NE(driver.Tap(view->OpenBtn()->gameObject()), nullptr);
    runtime.RunFrames(2);
    EXPECT_FALSE(view->IsWaiting());
    auto* popup = dynamic_cast<GameUI::ChestOpeningPopup*>(
        menu.Popups()->GetPopupIfItContained(PopupType::ChestOpeningPopup));
    ASSERT_NE(popup, nullptr);
    engine::Ref<GameUI::ChestOpeningPopup> alive(popup);
    ASSERT_TRUE(Drive([&] { return popup->TakeRewardBtnGO()->activeSelf(); }));
    // A video chest has requests of its own: `vop` brings the drops and `vco` is sent when they
    // are taken. The skipped video caused neither.
    ASSERT_EQ(Calls("ch", "vop").size(), 1u);
    // The ampersands on both sides pin the whole parameter, so a value such as 05 would not match.
    EXPECT_NE(Calls("ch", "vop")[0].target.find("&ads=0&"), std::string::npos)
        << "the slot's video is not the free chest's: " << Calls("ch", "vop")[0].target;

    ASSERT_NE(driver.Tap(popup->TakeRewardBtnGO()), nullptr);
    ASSERT_TRUE(Drive([&] { return !alive; }));
    EXPECT_EQ(Calls("ch", "vco").size(), 1u);
    // The slot has already moved on by the time the popup is gone, without being filled by the
    // test.
    const ChestPtr shown = view->CurrentChest();
    ASSERT_NE(shown, nullptr);
    EXPECT_NE(shown, placeholder);
    EXPECT_EQ(shown->Type, Chest::ChestType::VIDEO);
    EXPECT_EQ(shown->Result, nullptr) << "the next chest holds no drops yet";
    // One video chest must remain: the next one replaces the placeholder and is not added beside
    // it.
    int videoChests = 0;
    for (const auto& c : Inventory::Instance()->Chests())
        videoChests += c->Type == Chest::ChestType::VIDEO ? 1 : 0;
    EXPECT_EQ(videoChests, 1);
    // Searched by pointer, so the slot and the inventory must share the same chest object.
    EXPECT_TRUE(std::find(Inventory::Instance()->Chests().begin(),
                          Inventory::Instance()->Chests().end(),
                          shown) != Inventory::Instance()->Chests().end());
}

// The slot is activated without ever being filled, so a finished video finds no chest. It then
// takes the inventory's video chest and reports the case, but opens nothing on that pass.
TEST_F(ChestSlotsTest, AVideoSlotThatLostItsChestRefillsFromTheInventoryAndReports) {
    const ChestPtr owned = Made(Chest::ChestType::VIDEO, 0, 0);
    Inventory::Instance()->Chests() = {Made(Chest::ChestType::GOLD, 1, std::nullopt), owned};
    VideoChestSlotView* view = MakeVideoSlot();
    view->gameObject()->SetActive(true);

    // Only a finished video of the slot's own place goes on.
    view->ADSManager_OnShow(Torva::ADS::ADSType::VideoChest, true);
    // The right place but an unfinished video; together with the call above, each condition fails
    // once by itself and the slot stays empty.
    view->ADSManager_OnShow(Torva::ADS::ADSType::VideoSupplyChest, false);
    EXPECT_EQ(view->CurrentChest(), nullptr);
    view->ADSManager_OnShow(Torva::ADS::ADSType::VideoSupplyChest, true);
    EXPECT_EQ(view->CurrentChest(), owned);
    EXPECT_FALSE(menu.Popups()->IsContained(PopupType::ChestOpeningPopup));
    runtime.RunFrames(2);
    std::vector<std::string> reports;
    for (const std::string& r : test::HandedOverReports(log))
        if (r.starts_with("[VideoChestSlotView"))
            reports.push_back(r);
    // A single report shows that the two ignored calls wrote none.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(
        reports[0].starts_with("[VideoChestSlotView.ADSManager_OnShow(ADSType "
                               "type=VideoSupplyChest, bool result=True)] KXM-903. Chest "
                               "is null. Current scene="))
        << reports[0];
}

}  // namespace
