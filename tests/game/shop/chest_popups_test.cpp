// The chest info and opening popups: the action each chest is offered, the
// controller's forms, and the opening road against the local backend with
// the drops revealed one by one.

#include <gtest/gtest.h>

#include "engine/localization/localization.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_test_driver.h"
#include "engine/ui/ui_tools.h"
#include "game/foundation/unix_time.h"
#include "game/shop/chest_info_popup.h"
#include "game/shop/chest_opening_popup.h"
#include "game/shop/chest_slot_views.h"
#include "game/shop/price_view.h"
#include "game/shop/shop_chests_manager.h"
#include "tests/game/shop/shop_fixture.h"
#include "tests/support/small_menu.h"

namespace {

using ChestPtr = std::shared_ptr<Chest>;
using GameUI::ChestInfoPopup;
using GameUI::ChestInfoPopupCtrl;
using GameUI::ChestOpeningPopup;
using State = Chest::ChestState;

// A tap target is the path from the popup manager down to the button, so tests append a button
// name such as BtnOk to one of these prefixes.
const std::string kInfo = "PopupManager/Normal/ChestInfoPopup/";
const std::string kOpening = "PopupManager/Normal/ChestOpeningPopup/";

// The countdown arguments pick the state a test sees. With `counting` false the chest gets no
// Duration and is offered as locked, whatever `secondsLeft` says. With it true, 900 gives a chest
// that is unlocking and 0 one whose time has run out, so it can be opened. The buy price is fixed
// at 40, and a roll price or draw count left out is 0.
ChestPtr MakeChest(Chest::ChestType type, int64_t secondsLeft, bool counting, uint32_t rollGems = 0,
                   int32_t rolls = 0) {
    GameLogic::JSON::JSON_Chest record;
    // Derived from the kind, so chests of different kinds get different values while two of one
    // kind get the same.
    record.i = 50 + static_cast<int32_t>(type);
    record.t = static_cast<int32_t>(type);
    record.sc.tPr = 40;
    record.rsc.tPr = rollGems;
    record.rC = rolls;
    auto chest = std::make_shared<Chest>(record);
    if (counting)
        chest->SetDuration(std::make_shared<Duration>(secondsLeft));
    return chest;
}

// Adds a small home menu and a tap driver to the shop fixture. Both work on the fixture's
// `runtime`, which exists before them because base class members are constructed first. A popup
// shown in a test becomes reachable through the menu's popup manager, and frames have to be run
// before the effects of a show or a tap are checked.
class ChestPopupsTest : public test::ShopTest {
protected:
    // The menu is built and its fade run out before a test starts, and both popup templates are
    // registered before anything asks the manager for these popups by type.
    void SetUp() override {
        menu.Build({GameUI::WindowType::Home});
        menu.RunFade();
        ChestInfoPopup::RegisterTemplate();
        ChestOpeningPopup::RegisterTemplate();
    }
    bool Open(PopupType type) const { return menu.Popups()->IsContained(type); }
    // A null reference counts as not shown, so a button object that is absent fails an expectation
    // instead of crashing the test.
    static bool Shown(const engine::Ref<engine::GameObject>& go) { return go && go->activeSelf(); }
    // Null when the manager hands back no popup or one of another class, which is why callers
    // assert the result before using it.
    ChestInfoPopup* Info() const {
        return dynamic_cast<ChestInfoPopup*>(
            menu.Popups()->GetPopupIfItContained(PopupType::ChestInfoPopup));
    }
    // A slot view as a container holds it: faces are not needed here.
    template <class View>
    View* MakeSlotView(int32_t slot, const ChestPtr& chest) {
        engine::GameObject* go =
            engine::ui::UITools::AddChild(menu.root, ("Slot" + std::to_string(slot)).c_str());
        // The object stays inactive until slot and chest are set, so the view first becomes active
        // with both in place. A null chest stands for an empty slot.
        go->SetActive(false);
        auto* view = go->AddComponent<View>();
        view->SetSlot(slot);
        view->Fill(chest);
        go->SetActive(true);
        return view;
    }
    // Shows the slot form through `show`, checks the action it offers and
    // taps `button`.
    void ShowAndTap(const std::function<void()>& show,
                    engine::Ref<engine::GameObject> ChestInfoPopup::*offered,
                    const std::string& button) {
        show();
        // The popup is looked up a frame after the call, and the tap gets a frame of its own
        // below, before the caller checks what it did.
        runtime.RunFrames(1);
        ChestInfoPopup* popup = Info();
        // A failed ASSERT returns from this helper alone. Callers therefore wrap the call in
        // ASSERT_NO_FATAL_FAILURE, so that the test stops too.
        ASSERT_NE(popup, nullptr) << button;
        // `offered` is a pointer to member, so a caller can name the button object before any
        // popup exists; it is applied here to the popup just found.
        EXPECT_TRUE(Shown(popup->*offered)) << button;
        ASSERT_NE(driver.Tap(kInfo + button), nullptr) << button;
        runtime.RunFrames(1);
    }

    test::SmallMenu menu{runtime};
    engine::ui::UITestDriver driver{&runtime};
};

// Runs one popup per row of a table and compares its buttons with the row. A null chest selects
// the information form, `canBeBought` the shop form, and otherwise the chest's kind and countdown
// decide.
TEST_F(ChestPopupsTest, TheInfoPopupOffersTheOneActionThatFitsTheChest) {
    bool videoAvailable = true;
    // `videoAvailable` is captured by reference, so the loop changes the answer for each row by
    // assigning it. A question about any place but VideoChest is answered with no, which would
    // show as a disabled watch button.
    ShopChestsManager::Services().HaveAds = [&](Torva::ADS::ADSType place) {
        return place == Torva::ADS::ADSType::VideoChest && videoAvailable;
    };
    struct Case {
        const char* what;
        ChestPtr chest;
        bool canBeBought, video;
        bool ok, buy, unlock, force, open, watch, watchEnabled;
    };
    // The shop and locked rows use chests built alike and differ in `canBeBought` alone: buy
    // against unlock. The last three rows show that a video chest keeps its watch button visible
    // throughout; it is enabled just when the countdown is over and a video is available.
    const Case cases[] = {
        {"information", nullptr, false, true, true, false, false, false, false, false, false},
        {"shop", MakeChest(Chest::ChestType::GOLD, 0, false), true, true, false, true, false, false,
         false, false, false},
        {"locked", MakeChest(Chest::ChestType::GOLD, 0, false), false, true, false, false, true,
         false, false, false, false},
        {"unlocking", MakeChest(Chest::ChestType::GOLD, 900, true), false, true, false, false,
         false, true, false, false, false},
        {"unlocked", MakeChest(Chest::ChestType::GOLD, 0, true), false, true, false, false, false,
         false, true, false, false},
        {"video ready", MakeChest(Chest::ChestType::VIDEO, 0, true), false, true, false, false,
         false, false, false, true, true},
        {"video counting", MakeChest(Chest::ChestType::VIDEO, 60, true), false, true, false, false,
         false, false, false, true, false},
        {"video, none to watch", MakeChest(Chest::ChestType::VIDEO, 0, true), false, false, false,
         false, false, false, false, true, false},
    };
    for (const Case& c : cases) {
        // Set before the popup is filled, since the filling is where the buttons are decided.
        videoAvailable = c.video;
        auto* popup = menu.Popups()->ShowPopup<ChestInfoPopup>(PopupType::ChestInfoPopup);
        ASSERT_NE(popup, nullptr);
        // The information form gets a kind and no chest, so it has no state or price to act on and
        // offers OK.
        if (c.chest)
            popup->Fill(c.chest, c.canBeBought);
        else
            popup->FakeFill(Chest::ChestType::SILVER);
        EXPECT_EQ(Shown(popup->_okBtnObj), c.ok) << c.what;
        EXPECT_EQ(Shown(popup->_buyBtnObj), c.buy) << c.what;
        EXPECT_EQ(Shown(popup->_unlockBtnObj), c.unlock) << c.what;
        EXPECT_EQ(Shown(popup->_forceUnlockBtnObj), c.force) << c.what;
        EXPECT_EQ(Shown(popup->_openBtnObj), c.open) << c.what;
        // The watch button is compared in the video rows, the information row and the shop row.
        // The locked, unlocking and unlocked gold rows leave it out.
        if (c.watch || !c.chest || c.canBeBought) {
            EXPECT_EQ(popup->_watchVideoBtn->gameObject()->activeSelf(), c.watch) << c.what;
            EXPECT_EQ(popup->_watchVideoBtn->isEnabled(), c.watchEnabled) << c.what;
        }
        if (c.buy) {
            EXPECT_TRUE(popup->_buyBtnPriceData->gameObject()->activeSelf());
            // 40 is the price MakeChest writes into its records.
            EXPECT_EQ(popup->_buyBtnPriceData->_priceLabel->text(), "40");
            EXPECT_FALSE(popup->_prevBuyPriceData->gameObject()->activeSelf()) << "no former price";
        }
        if (c.force) {
            // The amounts expected in this file fit 5 for each full 300 seconds left: 900 gives
            // 15, 600 gives 10 and 599 already drops to 5.
            EXPECT_EQ(popup->_forceUnlockPriceLabel->text(), "15") << "900 s";
        }
        // The popup is removed and a frame run, so the next row starts from a newly shown popup
        // and no button state carries over.
        popup->Destroy();
        runtime.RunFrames(1);
    }
}

// Fills the popup once and then changes the chest behind it, so a new price can come only from the
// popup reading the countdown again by itself.
TEST_F(ChestPopupsTest, TheForceUnlockPriceFollowsTheCountdown) {
    ChestPtr chest = MakeChest(Chest::ChestType::GOLD, 600, true);
    auto* popup = menu.Popups()->ShowPopup<ChestInfoPopup>(PopupType::ChestInfoPopup);
    ASSERT_NE(popup, nullptr);
    popup->Fill(chest, false);
    runtime.RunFrames(1);
    EXPECT_EQ(popup->_forceUnlockPriceLabel->text(), "10");
    // One second less crosses a price step: 600 seconds cost 10, 599 cost 5. Replacing the
    // Duration avoids waiting for real time, and there is no second Fill.
    chest->SetDuration(std::make_shared<Duration>(599));
    runtime.RunFrames(1);
    EXPECT_EQ(popup->_forceUnlockPriceLabel->text(), "5");
}

// Covers two forms of Show that differ in when they call back: the information form reports on any
// closing, the shop form only on a purchase.
TEST_F(ChestPopupsTest, TheControllerHandsTheResultToItsForm) {
    ChestInfoPopupCtrl ctrl;
    // Information: the kind, whatever closed the popup.
    for (const char* button : {"BtnOk", "BtnCancel"}) {
        std::vector<Chest::ChestType> closed;
        ctrl.Show(Chest::ChestType::ELITE, [&](Chest::ChestType t) { closed.push_back(t); });
        runtime.RunFrames(1);
        ASSERT_NE(driver.Tap(kInfo + button), nullptr) << button;
        runtime.RunFrames(1);
        // Comparing the whole vector checks the kind and also that the handler ran exactly once.
        EXPECT_EQ(closed, std::vector<Chest::ChestType>{Chest::ChestType::ELITE}) << button;
    }
    // Shop: the chest only for the buy button.
    ChestPtr chest = MakeChest(Chest::ChestType::GOLD, 0, false);
    // One controller and one chest serve both passes, cancel first, so a handler left over from
    // the cancelled show would be noticed when the buy button is tapped.
    for (const char* button : {"BtnCancel", "BtnBuy"}) {
        std::vector<ChestPtr> bought;
        ctrl.Show(chest, [&](ChestPtr c) { bought.push_back(c); });
        runtime.RunFrames(1);
        ASSERT_NE(driver.Tap(kInfo + button), nullptr) << button;
        runtime.RunFrames(1);
        // Cancel leaves the list empty and buy adds one entry; the popup is closed in both cases.
        EXPECT_EQ(bought.size(), std::string(button) == "BtnBuy" ? 1u : 0u) << button;
        EXPECT_FALSE(Open(PopupType::ChestInfoPopup));
    }
}

// The chest arrives with its Result set, which lets the popup skip the request. Four drops become
// three views because the two VCUR drops are merged, and the views then appear one at a time on a
// timer that starts when the take button does.
TEST_F(ChestPopupsTest,
       DropsAlreadyDrawnAreShownWithoutARequestGroupedAndRevealedHalfASecondApart) {
    ChestPtr chest = MakeChest(Chest::ChestType::GOLD, 0, true);
    auto result = std::make_shared<ChestResult>();
    result->Items = {{ChestResult::DropType::VCUR, 0, 100},
                     {ChestResult::DropType::RCUR, 0, 5},
                     {ChestResult::DropType::VCUR, 0, 50},
                     {ChestResult::DropType::EXP, 0, 30}};
    chest->Result = result;
    auto* popup = menu.Popups()->ShowPopup<ChestOpeningPopup>(PopupType::ChestOpeningPopup);
    ASSERT_NE(popup, nullptr);
    // Calls are compared with a count taken beforehand, so requests made earlier by the fixture
    // would not matter.
    const size_t callsBefore = web.Calls("ch", "op").size();
    popup->OpenChest(chest, 2, {}, Torva::ADS::ADSType::None);
    ASSERT_NE(popup->CurrentChestModel(), nullptr);
    EXPECT_FALSE(popup->TakeRewardBtnGO()->activeSelf()) << "before the opening ends";

    runtime.RunFor(0.9);
    EXPECT_FALSE(popup->TakeRewardBtnGO()->activeSelf()) << "the model opens for a second";
    // Steps single frames to the one in which the opening ends. The reveal times below are then
    // measured from that frame and not from a rounded second; the limit of 20 keeps a popup that
    // never gets there from hanging the test.
    for (int frame = 0; frame < 20 && !popup->TakeRewardBtnGO()->activeSelf(); ++frame)
        runtime.Step();
    ASSERT_TRUE(popup->TakeRewardBtnGO()->activeSelf());
    // The label counts the drops, 4, and not the 3 grouped views.
    EXPECT_EQ(popup->_leftItemsCountLabel->text(), "4");
    const auto& views = popup->_itemsPanel->CreatedViews();
    ASSERT_EQ(views.size(), 3u);
    // Counts the active views anew on each call. The views exist from the start and are revealed
    // by activation, so the size of the list says nothing about progress.
    auto shown = [&] {
        int n = 0;
        for (const auto& v : views)
            n += v->gameObject()->activeSelf() ? 1 : 0;
        return n;
    };
    // The first view comes together with the take button. Counted from there, 0.4 s still shows
    // one, 0.55 s shows two and 1.05 s shows three, which brackets a step of half a second.
    EXPECT_EQ(shown(), 1);
    runtime.RunFor(0.4);
    EXPECT_EQ(shown(), 1);
    runtime.RunFor(0.15);
    EXPECT_EQ(shown(), 2);
    runtime.RunFor(0.5);
    EXPECT_EQ(shown(), 3);
    // The merged coins take the place of the first VCUR drop, ahead of RCUR and EXP, and show 100
    // + 50 = 150.
    auto* coins = dynamic_cast<GameUI::ChestDropItems::CoinsDropItem*>(views[0].Get());
    ASSERT_NE(coins, nullptr);
    EXPECT_EQ(coins->_countLabel->text(), "150");
    EXPECT_FALSE(popup->_rollBtnObj->activeSelf()) << "no roll price";
    EXPECT_EQ(web.Calls("ch", "op").size(), callsBefore);
}

// A price without draws and draws without a price both hide the button; only the row with 20 and 2
// shows it.
TEST_F(ChestPopupsTest, TheRollButtonNeedsAPriceAndDrawsLeft) {
    struct Case {
        uint32_t price;
        int32_t rolls;
        bool shown;
    };
    for (const Case c : {Case{0, 3, false}, Case{20, 0, false}, Case{20, 2, true}}) {
        auto* popup = menu.Popups()->ShowPopup<ChestOpeningPopup>(PopupType::ChestOpeningPopup);
        ASSERT_NE(popup, nullptr);
        // Called directly, without opening a chest. The chest is a temporary that is gone after
        // this statement, so the checks below read what the popup has already put on its button.
        popup->PrepareRollBtn(*MakeChest(Chest::ChestType::GOLD, 0, true, c.price, c.rolls));
        EXPECT_EQ(popup->_rollBtnObj->activeSelf(), c.shown) << c.price << " " << c.rolls;
        if (c.shown) {
            EXPECT_EQ(popup->_rollPriceLabel->text(), "20");
        }
        popup->Destroy();
        runtime.RunFrames(1);
    }
}

// Follows a bought chest from purchase to taken reward. Events about a foreign chest are raised
// while the own opening is still unanswered, the moment at which a popup that did not compare
// chests would show the wrong drops or close.
TEST_F(ChestPopupsTest, AChestIsOpenedAndTakenAgainstTheBackendAndOtherChestsEventsAreIgnored) {
    ASSERT_TRUE(started);
    SignIn();
    ASSERT_TRUE(LoadShop());
    // Hands the backend's present time to the game clock, so both sides judge countdowns from the
    // same moment.
    UnixTime::SetTimeDifferent(local.Api().Now());
    ShopChestsManager* chests = ShopManager::Instance()->ChestsManager();
    ChestPtr offered;
    for (const auto& c : ShopManager::Instance()->Chests())
        if (c->IsShop && !offered)
            offered = c;
    ASSERT_NE(offered, nullptr);
    TakeTheWallet();
    // Subscribed before the purchase starts, so the event cannot be missed.
    test::EventRecorder bought(chests->OnChestBoughtEvent);
    chests->BuyChest(offered, [](bool) {});
    ASSERT_TRUE(AnswerPurchase(true));
    ASSERT_TRUE(Drive([&] { return !bought.empty(); }));
    // A bought chest has no numbered slot of its own, so it is given the slot constant for
    // purchased chests, which is then passed to OpenChest.
    offered->Slot = ShopChestsManager::PURCHASABLE_CHESTS_SLOT;

    auto* popup = menu.Popups()->ShowPopup<ChestOpeningPopup>(PopupType::ChestOpeningPopup);
    ASSERT_NE(popup, nullptr);
    // The reference turns false once the popup is destroyed, while the raw pointer would dangle.
    // After the last Drive only `alive` may be asked.
    engine::Ref<ChestOpeningPopup> alive(popup);
    int doneCalls = 0;
    runtime.RunFrames(1);
    popup->OpenChest(
        offered, offered->Slot, [&] { ++doneCalls; }, Torva::ADS::ADSType::None);

    // Another screen's chest: its drops and completion leave this popup alone.
    ChestPtr other = MakeChest(Chest::ChestType::IRON, 0, true);
    auto otherDrops = std::make_shared<ChestResult>();
    otherDrops->Items = {{ChestResult::DropType::RCUR, 0, 9}};
    // Raised by hand before any Drive, so the take button could be visible below only because of
    // these drops.
    chests->OnChestOpenedEvent(otherDrops, other);
    chests->OnChestCompletedEvent(other);
    EXPECT_TRUE(alive);
    EXPECT_EQ(popup->CurrentChest(), offered);
    EXPECT_FALSE(popup->TakeRewardBtnGO()->activeSelf());

    ASSERT_TRUE(Drive([&] { return popup->TakeRewardBtnGO()->activeSelf(); }));
    ASSERT_NE(offered->Result, nullptr);
    // The backend chooses the drops, so the expected count is read from the result and not written
    // as a number.
    EXPECT_EQ(popup->_leftItemsCountLabel->text(), std::to_string(offered->Result->Items.size()));
    ASSERT_NE(driver.Tap(kOpening + "BtnTake"), nullptr);
    // The button goes at once with the tap, while the popup is still open and the answer
    // outstanding.
    EXPECT_FALSE(popup->TakeRewardBtnGO()->activeSelf());
    ASSERT_TRUE(Drive([&] { return !alive; }));
    // Exactly one call also shows that the other chest's completion did not run the handler.
    EXPECT_EQ(doneCalls, 1);
    // Taking the reward clears the drops. A Result left behind would make the next opening show
    // them again without a request.
    EXPECT_EQ(offered->Result, nullptr);
}

// The done handler stands for a completed reward, so an error has to close the popup without
// running it.
TEST_F(ChestPopupsTest, AChestErrorClosesTheOpeningPopupWithoutItsDoneHandler) {
    auto* popup = menu.Popups()->ShowPopup<ChestOpeningPopup>(PopupType::ChestOpeningPopup);
    ASSERT_NE(popup, nullptr);
    engine::Ref<ChestOpeningPopup> alive(popup);
    runtime.RunFrames(1);
    int doneCalls = 0;
    ChestPtr chest = MakeChest(Chest::ChestType::GOLD, 0, true);
    // An empty result is enough to make the popup skip its request, so the error raised below is
    // the only event it gets.
    chest->Result = std::make_shared<ChestResult>();
    popup->OpenChest(
        chest, 1, [&] { ++doneCalls; }, Torva::ADS::ADSType::None);
    // The event carries a code and a request name but no chest, so the popup cannot compare it
    // with its own chest and closes on it.
    ShopManager::Instance()->ChestsManager()->OnChestErrorEvent(ErrorInfo::CODE::CHEST_NOT_FOUND,
                                                                "ch");
    runtime.RunFrames(1);
    EXPECT_FALSE(alive);
    EXPECT_EQ(doneCalls, 0);
}

// Walks one chest through cancel, unlock, force unlock and open. Every stage relies on the state
// the one before it left, so the order cannot be changed.
TEST_F(ChestPopupsTest, TheSlotFormHandsEachActionToTheSlotViewAgainstTheBackend) {
    ASSERT_TRUE(started);
    SignIn();
    ASSERT_TRUE(LoadShop());
    UnixTime::SetTimeDifferent(local.Api().Now());
    TakeTheWallet();
    ChestPtr chest;  // seed: slot 1 holds chest 2, 15 minutes, locked
    for (const auto& c : ShopManager::Instance()->Chests())
        if (c->ID == 2)
            chest = c;
    ASSERT_NE(chest, nullptr);
    GameLogic::JSON::JSON_InventoryChest record;
    record.id = 2;
    record.slot = 1;
    // Puts the catalogue chest into slot 1, which is the number the controller matches against the
    // views.
    chest->UpdateByInventoryData(record);
    // An empty slot 2 comes first in the list, so the search has to pass a view that does not fit
    // before it finds the right one.
    auto* other = MakeSlotView<GameUI::SimpleChestSlotView>(2, nullptr);
    auto* mine = MakeSlotView<GameUI::SimpleChestSlotView>(1, chest);
    const std::vector<engine::Ref<GameUI::ChestSlotViewBase>> views{other, mine};
    ChestInfoPopupCtrl ctrl;
    // The two lambdas reach the two slot forms of Show: one searches a list for the chest's slot,
    // the other is given the view directly.
    auto showFromViews = [&] { ctrl.Show(chest, views); };
    auto showForMine = [&] { ctrl.Show(chest, mine); };

    // Cancel does nothing.
    ASSERT_NO_FATAL_FAILURE(ShowAndTap(showFromViews, &ChestInfoPopup::_unlockBtnObj, "BtnCancel"));
    EXPECT_FALSE(Open(PopupType::ChestInfoPopup));
    EXPECT_FALSE(mine->IsWaiting());
    EXPECT_TRUE(Calls("ch", "un").empty());

    // Locked: unlock, through the view of the chest's slot.
    ASSERT_NO_FATAL_FAILURE(ShowAndTap(showFromViews, &ChestInfoPopup::_unlockBtnObj, "BtnUnlock"));
    EXPECT_TRUE(mine->IsWaiting());
    EXPECT_FALSE(other->IsWaiting());
    ASSERT_TRUE(Drive([&] { return chest->State() == State::Unlocking; }));
    EXPECT_FALSE(mine->IsWaiting());
    EXPECT_EQ(Calls("ch", "un").size(), 1u);

    // Unlocking: force unlock; the bought-off chest opens at once.
    ASSERT_NO_FATAL_FAILURE(
        ShowAndTap(showForMine, &ChestInfoPopup::_forceUnlockBtnObj, "BtnForceUnlock"));
    EXPECT_TRUE(mine->IsWaiting());
    ASSERT_TRUE(Drive([&] { return Open(PopupType::ChestOpeningPopup); }));
    EXPECT_FALSE(mine->IsWaiting());
    EXPECT_EQ(Calls("ch", "fun").size(), 1u);
    // The drops are awaited because the last stage needs a chest that already holds them.
    ASSERT_TRUE(Drive([&] { return chest->Result != nullptr; }));
    // Destroyed without taking the reward, so Result stays on the chest.
    menu.Popups()->GetPopupIfItContained(PopupType::ChestOpeningPopup)->Destroy();
    runtime.RunFrames(1);

    // Unlocked and drawn: open shows the drops without another request.
    const size_t opens = Calls("ch", "op").size();
    ASSERT_NO_FATAL_FAILURE(ShowAndTap(showForMine, &ChestInfoPopup::_openBtnObj, "BtnOpen"));
    auto* opening = dynamic_cast<ChestOpeningPopup*>(
        menu.Popups()->GetPopupIfItContained(PopupType::ChestOpeningPopup));
    ASSERT_NE(opening, nullptr);
    EXPECT_EQ(opening->CurrentChest(), chest);
    // Gives a request half a second to turn up before the count is compared.
    web.Advance(0.5);
    EXPECT_EQ(Calls("ch", "op").size(), opens);
}

// The list form looks at the views in order and stops at the first match, so the position of a
// destroyed view decides whether it matters.
TEST_F(ChestPopupsTest, TheSlotFormSearchesTheViewsAndReportsAMissingOne) {
    ChestPtr chest = MakeChest(Chest::ChestType::GOLD, 0, true);
    chest->Slot = 3;
    auto* first = MakeSlotView<GameUI::SimpleChestSlotView>(1, nullptr);
    auto* mine = MakeSlotView<GameUI::SimpleChestSlotView>(3, chest);
    auto* lost = MakeSlotView<GameUI::SimpleChestSlotView>(2, nullptr);
    const engine::Ref<GameUI::ChestSlotViewBase> lostRef(lost);
    // Destroying the object and running a frame leaves `lostRef` pointing at nothing, which is how
    // a missing view looks to the controller.
    engine::Destroy(lost->gameObject());
    runtime.RunFrames(1);
    ASSERT_FALSE(lostRef);
    ChestInfoPopupCtrl ctrl;

    ctrl.Show(nullptr, {first, mine});
    ChestPtr elsewhere = MakeChest(Chest::ChestType::GOLD, 0, true);
    elsewhere->Slot = 4;
    ctrl.Show(elsewhere, {first, mine});
    runtime.RunFrames(1);
    EXPECT_FALSE(Open(PopupType::ChestInfoPopup)) << "no chest, or no view of its slot";

    // A view missing after the one found does not matter.
    ctrl.Show(chest, {first, mine, lostRef});
    runtime.RunFrames(1);
    ASSERT_NE(Info(), nullptr);
    EXPECT_EQ(Info()->CurrentChest(), chest);
    ASSERT_NE(driver.Tap(kInfo + "BtnOpen"), nullptr);
    runtime.RunFrames(1);
    auto* opening = dynamic_cast<ChestOpeningPopup*>(
        menu.Popups()->GetPopupIfItContained(PopupType::ChestOpeningPopup));
    ASSERT_NE(opening, nullptr);
    EXPECT_EQ(opening->CurrentChest(), chest);
    // Closed so that the last Show starts with neither popup open.
    opening->Destroy();
    runtime.RunFrames(1);

    // One met before it ends the search with a report.
    ctrl.Show(chest, {first, lostRef, mine});
    runtime.RunFrames(3);
    EXPECT_FALSE(Open(PopupType::ChestInfoPopup));
    std::vector<std::string> reports;
    for (const std::string& r : test::HandedOverReports(log))
        if (r.starts_with("[ChestInfoPopupCtrl"))
            reports.push_back(r);
    // One report in total also means that the null chest and the unmatched slot 4 were passed over
    // without one.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].starts_with(
        "[ChestInfoPopupCtrl.Show(Chest, ChestSlotViewBase[])] Exception has been caught."))
        << reports[0];
    EXPECT_NE(reports[0].find("chestsViews=ChestSlotViewBase[3], have any null in chestsViews "
                              "array? = 1"),
              std::string::npos)
        << reports[0];
}

// The view's ads service accepts the question but refuses to play. A view that kept waiting for
// the result would leave the player behind a waiting popup, so the refusal has to end the wait and
// show a message.
TEST_F(ChestPopupsTest, TheVideoChestsWatchButtonGoesToTheVideoSlotAndARefusalTellsThePlayer) {
    ShopChestsManager::Services().HaveAds = [](Torva::ADS::ADSType place) {
        return place == Torva::ADS::ADSType::VideoChest;
    };
    std::vector<Torva::ADS::ADSType> asked;
    // False means that no video starts; the result callback is dropped and never called.
    ShopChestsManager::Services().ShowAds = [&](Torva::ADS::ADSType place,
                                                std::function<void(bool)>) {
        asked.push_back(place);
        return false;
    };
    ChestPtr ready = MakeChest(Chest::ChestType::VIDEO, 0, true);
    auto* view = MakeSlotView<GameUI::VideoChestSlotView>(0, ready);
    ChestInfoPopupCtrl ctrl;

    // Still counting down: the button is there but cannot be used.
    ctrl.Show(MakeChest(Chest::ChestType::VIDEO, 60, true), view);
    // The view still holds `ready`, so the disabled button must come from the counting chest
    // passed to Show.
    runtime.RunFrames(1);
    ASSERT_NE(Info(), nullptr);
    EXPECT_TRUE(Info()->_watchVideoBtn->gameObject()->activeSelf());
    EXPECT_FALSE(Info()->_watchVideoBtn->isEnabled());
    ASSERT_NE(driver.Tap(kInfo + "BtnCancel"), nullptr);
    runtime.RunFrames(1);
    EXPECT_TRUE(asked.empty());

    ctrl.Show(ready, view);
    runtime.RunFrames(1);
    ASSERT_NE(Info(), nullptr);
    EXPECT_TRUE(Info()->_watchVideoBtn->isEnabled());
    ASSERT_NE(driver.Tap(kInfo + "BtnWatchVideo"), nullptr);
    runtime.RunFrames(2);
    // Two places are involved: availability is asked for VideoChest, the video itself for
    // VideoSupplyChest.
    EXPECT_EQ(asked, std::vector<Torva::ADS::ADSType>{Torva::ADS::ADSType::VideoSupplyChest});
    EXPECT_FALSE(view->IsWaiting()) << "no result will come for a refused video";
    EXPECT_FALSE(Open(PopupType::WaitingPopup));
    EXPECT_TRUE(Open(PopupType::InformationPopup));
    EXPECT_NE(driver.FindLabel(engine::Localization::GetText("Popups/txtNoVideoNow")), nullptr);
    EXPECT_FALSE(Open(PopupType::ChestOpeningPopup));
}

}  // namespace
