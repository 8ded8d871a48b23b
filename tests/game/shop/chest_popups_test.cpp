// The chest info and opening popups: the action each chest is offered, the
// controller's forms, and the opening road against the local backend with
// the drops revealed one by one.

#include <gtest/gtest.h>

#include "engine/ui/ui_button.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_test_driver.h"
#include "game/foundation/unix_time.h"
#include "game/shop/chest_info_popup.h"
#include "game/shop/chest_opening_popup.h"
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

const std::string kInfo = "PopupManager/Normal/ChestInfoPopup/";
const std::string kOpening = "PopupManager/Normal/ChestOpeningPopup/";

ChestPtr MakeChest(Chest::ChestType type, int64_t secondsLeft, bool counting, uint32_t rollGems = 0,
                   int32_t rolls = 0) {
    GameLogic::JSON::JSON_Chest record;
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

class ChestPopupsTest : public test::ShopTest {
protected:
    void SetUp() override {
        menu.Build({GameUI::WindowType::Home});
        menu.RunFade();
        ChestInfoPopup::RegisterTemplate();
        ChestOpeningPopup::RegisterTemplate();
    }
    bool Open(PopupType type) const { return menu.Popups()->IsContained(type); }
    static bool Shown(const engine::Ref<engine::GameObject>& go) { return go && go->activeSelf(); }

    test::SmallMenu menu{runtime};
    engine::ui::UITestDriver driver{&runtime};
};

TEST_F(ChestPopupsTest, TheInfoPopupOffersTheOneActionThatFitsTheChest) {
    bool videoAvailable = true;
    ShopChestsManager::Services().HaveAds = [&](Torva::ADS::ADSType place) {
        return place == Torva::ADS::ADSType::VideoChest && videoAvailable;
    };
    struct Case {
        const char* what;
        ChestPtr chest;
        bool canBeBought, video;
        bool ok, buy, unlock, force, open, watch, watchEnabled;
    };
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
        videoAvailable = c.video;
        auto* popup = menu.Popups()->ShowPopup<ChestInfoPopup>(PopupType::ChestInfoPopup);
        ASSERT_NE(popup, nullptr);
        if (c.chest)
            popup->Fill(c.chest, c.canBeBought);
        else
            popup->FakeFill(Chest::ChestType::SILVER);
        EXPECT_EQ(Shown(popup->_okBtnObj), c.ok) << c.what;
        EXPECT_EQ(Shown(popup->_buyBtnObj), c.buy) << c.what;
        EXPECT_EQ(Shown(popup->_unlockBtnObj), c.unlock) << c.what;
        EXPECT_EQ(Shown(popup->_forceUnlockBtnObj), c.force) << c.what;
        EXPECT_EQ(Shown(popup->_openBtnObj), c.open) << c.what;
        if (c.watch || !c.chest || c.canBeBought) {
            EXPECT_EQ(popup->_watchVideoBtn->gameObject()->activeSelf(), c.watch) << c.what;
            EXPECT_EQ(popup->_watchVideoBtn->isEnabled(), c.watchEnabled) << c.what;
        }
        if (c.buy) {
            EXPECT_TRUE(popup->_buyBtnPriceData->gameObject()->activeSelf());
            EXPECT_EQ(popup->_buyBtnPriceData->_priceLabel->text(), "40");
            EXPECT_FALSE(popup->_prevBuyPriceData->gameObject()->activeSelf()) << "no former price";
        }
        if (c.force) {
            EXPECT_EQ(popup->_forceUnlockPriceLabel->text(), "15") << "900 s";
        }
        popup->Destroy();
        runtime.RunFrames(1);
    }
}

TEST_F(ChestPopupsTest, TheForceUnlockPriceFollowsTheCountdown) {
    ChestPtr chest = MakeChest(Chest::ChestType::GOLD, 600, true);
    auto* popup = menu.Popups()->ShowPopup<ChestInfoPopup>(PopupType::ChestInfoPopup);
    ASSERT_NE(popup, nullptr);
    popup->Fill(chest, false);
    runtime.RunFrames(1);
    EXPECT_EQ(popup->_forceUnlockPriceLabel->text(), "10");
    chest->SetDuration(std::make_shared<Duration>(599));
    runtime.RunFrames(1);
    EXPECT_EQ(popup->_forceUnlockPriceLabel->text(), "5");
}

TEST_F(ChestPopupsTest, TheControllerHandsTheResultToItsForm) {
    ChestInfoPopupCtrl ctrl;
    // Information: the kind, whatever closed the popup.
    for (const char* button : {"BtnOk", "BtnCancel"}) {
        std::vector<Chest::ChestType> closed;
        ctrl.Show(Chest::ChestType::ELITE, [&](Chest::ChestType t) { closed.push_back(t); });
        runtime.RunFrames(1);
        ASSERT_NE(driver.Tap(kInfo + button), nullptr) << button;
        runtime.RunFrames(1);
        EXPECT_EQ(closed, std::vector<Chest::ChestType>{Chest::ChestType::ELITE}) << button;
    }
    // Shop: the chest only for the buy button.
    ChestPtr chest = MakeChest(Chest::ChestType::GOLD, 0, false);
    for (const char* button : {"BtnCancel", "BtnBuy"}) {
        std::vector<ChestPtr> bought;
        ctrl.Show(chest, [&](ChestPtr c) { bought.push_back(c); });
        runtime.RunFrames(1);
        ASSERT_NE(driver.Tap(kInfo + button), nullptr) << button;
        runtime.RunFrames(1);
        EXPECT_EQ(bought.size(), std::string(button) == "BtnBuy" ? 1u : 0u) << button;
        EXPECT_FALSE(Open(PopupType::ChestInfoPopup));
    }
}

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
    const size_t callsBefore = web.Calls("ch", "op").size();
    popup->OpenChest(chest, 2, {}, Torva::ADS::ADSType::None);
    ASSERT_NE(popup->CurrentChestModel(), nullptr);
    EXPECT_FALSE(popup->TakeRewardBtnGO()->activeSelf()) << "before the opening ends";

    runtime.RunFor(0.9);
    EXPECT_FALSE(popup->TakeRewardBtnGO()->activeSelf()) << "the model opens for a second";
    for (int frame = 0; frame < 20 && !popup->TakeRewardBtnGO()->activeSelf(); ++frame)
        runtime.Step();
    ASSERT_TRUE(popup->TakeRewardBtnGO()->activeSelf());
    EXPECT_EQ(popup->_leftItemsCountLabel->text(), "4");
    const auto& views = popup->_itemsPanel->CreatedViews();
    ASSERT_EQ(views.size(), 3u);
    auto shown = [&] {
        int n = 0;
        for (const auto& v : views)
            n += v->gameObject()->activeSelf() ? 1 : 0;
        return n;
    };
    EXPECT_EQ(shown(), 1);
    runtime.RunFor(0.4);
    EXPECT_EQ(shown(), 1);
    runtime.RunFor(0.15);
    EXPECT_EQ(shown(), 2);
    runtime.RunFor(0.5);
    EXPECT_EQ(shown(), 3);
    auto* coins = dynamic_cast<GameUI::ChestDropItems::CoinsDropItem*>(views[0].Get());
    ASSERT_NE(coins, nullptr);
    EXPECT_EQ(coins->_countLabel->text(), "150");
    EXPECT_FALSE(popup->_rollBtnObj->activeSelf()) << "no roll price";
    EXPECT_EQ(web.Calls("ch", "op").size(), callsBefore);
}

TEST_F(ChestPopupsTest, TheRollButtonNeedsAPriceAndDrawsLeft) {
    struct Case {
        uint32_t price;
        int32_t rolls;
        bool shown;
    };
    for (const Case c : {Case{0, 3, false}, Case{20, 0, false}, Case{20, 2, true}}) {
        auto* popup = menu.Popups()->ShowPopup<ChestOpeningPopup>(PopupType::ChestOpeningPopup);
        ASSERT_NE(popup, nullptr);
        popup->PrepareRollBtn(*MakeChest(Chest::ChestType::GOLD, 0, true, c.price, c.rolls));
        EXPECT_EQ(popup->_rollBtnObj->activeSelf(), c.shown) << c.price << " " << c.rolls;
        if (c.shown) {
            EXPECT_EQ(popup->_rollPriceLabel->text(), "20");
        }
        popup->Destroy();
        runtime.RunFrames(1);
    }
}

TEST_F(ChestPopupsTest, AChestIsOpenedAndTakenAgainstTheBackendAndOtherChestsEventsAreIgnored) {
    ASSERT_TRUE(started);
    SignIn();
    ASSERT_TRUE(LoadShop());
    UnixTime::SetTimeDifferent(local.Api().Now());
    ShopChestsManager* chests = ShopManager::Instance()->ChestsManager();
    ChestPtr offered;
    for (const auto& c : ShopManager::Instance()->Chests())
        if (c->IsShop && !offered)
            offered = c;
    ASSERT_NE(offered, nullptr);
    test::EventRecorder bought(chests->OnChestBoughtEvent);
    chests->BuyChest(offered, [](bool) {});
    ASSERT_TRUE(Drive([&] { return !bought.empty(); }));
    offered->Slot = ShopChestsManager::PURCHASABLE_CHESTS_SLOT;

    auto* popup = menu.Popups()->ShowPopup<ChestOpeningPopup>(PopupType::ChestOpeningPopup);
    ASSERT_NE(popup, nullptr);
    engine::Ref<ChestOpeningPopup> alive(popup);
    int doneCalls = 0;
    runtime.RunFrames(1);
    popup->OpenChest(
        offered, offered->Slot, [&] { ++doneCalls; }, Torva::ADS::ADSType::None);

    // Another screen's chest: its drops and completion leave this popup alone.
    ChestPtr other = MakeChest(Chest::ChestType::IRON, 0, true);
    auto otherDrops = std::make_shared<ChestResult>();
    otherDrops->Items = {{ChestResult::DropType::RCUR, 0, 9}};
    chests->OnChestOpenedEvent(otherDrops, other);
    chests->OnChestCompletedEvent(other);
    EXPECT_TRUE(alive);
    EXPECT_EQ(popup->CurrentChest(), offered);
    EXPECT_FALSE(popup->TakeRewardBtnGO()->activeSelf());

    ASSERT_TRUE(Drive([&] { return popup->TakeRewardBtnGO()->activeSelf(); }));
    ASSERT_NE(offered->Result, nullptr);
    EXPECT_EQ(popup->_leftItemsCountLabel->text(), std::to_string(offered->Result->Items.size()));
    ASSERT_NE(driver.Tap(kOpening + "BtnTake"), nullptr);
    EXPECT_FALSE(popup->TakeRewardBtnGO()->activeSelf());
    ASSERT_TRUE(Drive([&] { return !alive; }));
    EXPECT_EQ(doneCalls, 1);
    EXPECT_EQ(offered->Result, nullptr);
}

TEST_F(ChestPopupsTest, AChestErrorClosesTheOpeningPopupWithoutItsDoneHandler) {
    auto* popup = menu.Popups()->ShowPopup<ChestOpeningPopup>(PopupType::ChestOpeningPopup);
    ASSERT_NE(popup, nullptr);
    engine::Ref<ChestOpeningPopup> alive(popup);
    runtime.RunFrames(1);
    int doneCalls = 0;
    ChestPtr chest = MakeChest(Chest::ChestType::GOLD, 0, true);
    chest->Result = std::make_shared<ChestResult>();
    popup->OpenChest(
        chest, 1, [&] { ++doneCalls; }, Torva::ADS::ADSType::None);
    ShopManager::Instance()->ChestsManager()->OnChestErrorEvent(ErrorInfo::CODE::CHEST_NOT_FOUND,
                                                                "ch");
    runtime.RunFrames(1);
    EXPECT_FALSE(alive);
    EXPECT_EQ(doneCalls, 0);
}

}  // namespace
