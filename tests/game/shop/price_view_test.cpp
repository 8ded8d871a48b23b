// The price widgets: amounts and sprites of the selected term, the buy
// button's look, the discount-or-hit badge, the former price and the
// set-pack countdown.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/game_object.h"
#include "engine/localization/localization.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_tools.h"
#include "game/foundation/shop_cost.h"
#include "game/profile/duration_manager.h"
#include "game/shop/bank_offers.h"
#include "game/shop/chest.h"
#include "game/shop/price_view.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::GameObject;
using engine::ui::UITools;
using GameUI::Additional::DiscountOrHitView;
using GameUI::Additional::PriceView;
using GameUI::Additional::SaleOldPriceView;
using GameUI::Additional::StockTimerPanel;

// Builds small widget trees by hand and fills the views' public fields itself, so a view can be
// tested with neither a prefab nor a loaded shop behind it.
class PriceWidgetsTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;

    // A price view with a currency sprite, a label and, when asked, a button
    // that carries its own sprite (and optionally a colour-tween target).
    PriceView* MakePriceView(bool withButton, bool tweenTarget = false) {
        GameObject* root = GameObject::Create("Price");
        auto* view = root->AddComponent<PriceView>();
        view->_currencySprite =
            UITools::AddChild(root, "Icon")->AddComponent<engine::ui::UISprite>();
        view->_priceLabel = UITools::AddChild(root, "Value")->AddComponent<engine::ui::UILabel>();
        // btnSprite and target point at the parts of the view made last, so a test with several
        // views must check one before making the next. A view without a button leaves both
        // pointers as they were.
        if (withButton) {
            GameObject* btn = UITools::AddChild(root, "Btn");
            btnSprite = btn->AddComponent<engine::ui::UISprite>();
            btnSprite->SetSpriteName("Original");
            view->_btn = btn->AddComponent<engine::ui::UIButton>();
            if (tweenTarget) {
                target = UITools::AddChild(btn, "Look")->AddComponent<engine::ui::UISprite>();
                target->SetSpriteName("OriginalLook");
                view->_btn->SetTweenTarget(target->gameObject());
            }
        }
        return view;
    }

    static ShopCost Permanent(uint32_t soft, uint32_t hard) { return ShopCost(soft, hard); }

    engine::ui::UISprite* btnSprite = nullptr;
    engine::ui::UISprite* target = nullptr;
};

TEST_F(PriceWidgetsTest, APriceShowsTheAmountAndSpritesOfItsCurrency) {
    struct Case {
        uint32_t soft, hard;
        bool prevLook;
        const char *text, *currency, *button;
    };
    // A soft amount above zero wins over the hard one: 250 soft with 40 hard shows 250 and the
    // soft sprites. The prevLook flag changes the currency sprite but not the button's. Thousands
    // are set apart by a space, so 1500 reads 1 500.
    const Case cases[] = {
        {0, 150, false, "150", "IconGem", "BtnGreenBuy"},
        {0, 150, true, "150", "IconGemWhiteMood", "BtnGreenBuy"},
        {1500, 0, false, "1 500", "IconContrabucks", "BtnYellowBattle"},
        {1500, 0, true, "1 500", "IconGoldWhiteMood", "BtnYellowBattle"},
        {250, 40, false, "250", "IconContrabucks", "BtnYellowBattle"},
    };
    for (const Case& c : cases) {
        PriceView* view = MakePriceView(true);
        const ShopCost price = Permanent(c.soft, c.hard);
        EXPECT_TRUE(view->Fill(&price, c.prevLook, false)) << c.text;
        EXPECT_TRUE(view->gameObject()->activeSelf());
        EXPECT_EQ(view->_priceLabel->text(), c.text);
        EXPECT_EQ(view->_currencySprite->spriteName(), c.currency) << c.text;
        // With no tween target, the visible sprite and the button's stored normal sprite have to
        // change together, or the two would disagree about the look.
        EXPECT_EQ(btnSprite->spriteName(), c.button) << c.text;
        EXPECT_EQ(view->_btn->normalSprite(), c.button) << c.text;
    }
}

TEST_F(PriceWidgetsTest, ThePriceOfTheSelectedTermDecidesAmountAndCurrency) {
    // A day for 30 gold, for good 200 gems: the day is the selected term.
    GameLogic::JSON::JSON_ShopCost record;
    // t1v is a soft amount for one day and tPr a hard one for good. Both are set so that a mix-up
    // shows: the label must not read 200, nor the 30 stand beside a gem.
    record.t1v = 30;
    record.tPr = 200;
    const ShopCost fromRecord(record);
    PriceView* view = MakePriceView(true);
    ASSERT_TRUE(view->Fill(&fromRecord, false, false));
    EXPECT_EQ(view->_priceLabel->text(), "30");
    EXPECT_EQ(view->_currencySprite->spriteName(), "IconContrabucks");
    EXPECT_EQ(btnSprite->spriteName(), "BtnYellowBattle");
}

TEST_F(PriceWidgetsTest, NoPriceOrAZeroPriceHidesTheViewUnlessZerosAreShown) {
    PriceView* view = MakePriceView(false);
    // The null price is tried with zeros allowed, which proves that the flag cannot bring up a
    // view that has no price.
    EXPECT_FALSE(view->Fill(nullptr, false, true));
    EXPECT_FALSE(view->gameObject()->activeSelf());

    const ShopCost zero = Permanent(0, 0);
    // The call before hid the view, so it is switched on again; the next false is then the work of
    // this Fill.
    view->gameObject()->SetActive(true);
    EXPECT_FALSE(view->Fill(&zero, false, false));
    EXPECT_FALSE(view->gameObject()->activeSelf());

    // Fill also turns the hidden view back on. A zero price has no soft amount, so the gem sprite
    // is chosen.
    EXPECT_TRUE(view->Fill(&zero, false, true));
    EXPECT_TRUE(view->gameObject()->activeSelf());
    EXPECT_EQ(view->_priceLabel->text(), "0");
    EXPECT_EQ(view->_currencySprite->spriteName(), "IconGem");
}

TEST_F(PriceWidgetsTest, AButtonWithATweenTargetChangesOnlyItsNormalSprite) {
    PriceView* view = MakePriceView(true, true);
    const ShopCost price = Permanent(0, 150);
    // With a tween target, the button's look belongs to the target. SetBtnSprite therefore
    // replaces the stored normal sprite and leaves the sprite on the button object at Original.
    view->SetBtnSprite(price);
    EXPECT_EQ(view->_btn->normalSprite(), "BtnGreenBuy");
    EXPECT_EQ(btnSprite->spriteName(), "Original");

    PriceView* plain = MakePriceView(false);
    plain->SetButtonEnabled(false);  // no button: nothing to do
    // The button is optional: label and currency are still filled when _btn is null.
    EXPECT_TRUE(plain->Fill(&price, false, false));
    EXPECT_EQ(plain->_btnSprite(), nullptr);
}

TEST_F(PriceWidgetsTest, TheBadgeShowsTheDiscountOrTheHitMark) {
    struct Case {
        int32_t discount;
        bool hit, canBeEquipped, locked;
        bool shown, hitShown, discountShown;
    };
    // The hit mark wins over the discount, so 15 with a hit shows the mark. An item that can be
    // equipped or is locked hides the whole badge, yet its parts are still set: in the fourth row
    // the root is off and the discount on.
    const Case cases[] = {
        {15, false, false, false, true, false, true}, {15, true, false, false, true, true, false},
        {0, true, false, false, true, true, false},   {15, false, true, false, false, false, true},
        {15, true, false, true, false, true, false},  {0, false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        GameObject* root = GameObject::Create("Badge");
        auto* view = root->AddComponent<DiscountOrHitView>();
        view->_hitLabelObj = UITools::AddChild(root, "Hit");
        // Both parts start switched off, so one that is on afterwards was switched on by Fill.
        view->_hitLabelObj->SetActive(false);
        view->_discountPrecentLabel =
            UITools::AddChild(root, "Discount")->AddComponent<engine::ui::UILabel>();
        view->_discountPrecentLabel->gameObject()->SetActive(false);
        view->Fill(c.discount, c.hit, c.canBeEquipped, c.locked);
        const std::string at = std::to_string(c.discount) + (c.hit ? " hit" : "");
        EXPECT_EQ(root->activeSelf(), c.shown) << at;
        // activeSelf reads an object's own flag and ignores its parents, which lets the parts be
        // checked under a hidden badge.
        EXPECT_EQ(view->_hitLabelObj->activeSelf(), c.hitShown) << at;
        EXPECT_EQ(view->_discountPrecentLabel->gameObject()->activeSelf(), c.discountShown) << at;
        // The label gets its text even when the hit mark hides it. The non-zero discounts in the
        // table are all 15, hence the fixed text.
        if (c.discount > 0) {
            EXPECT_EQ(view->_discountPrecentLabel->text(), "-15%") << at;
        }
    }
}

TEST_F(PriceWidgetsTest, TheFormerPriceShowsOnlyANonZeroAmountOfTheSelectedTerm) {
    GameObject* root = GameObject::Create("OldPrice");
    auto* view = root->AddComponent<SaleOldPriceView>();
    view->_saleOldPriceLabel =
        UITools::AddChild(root, "Value")->AddComponent<engine::ui::UILabel>();
    view->Fill(nullptr);
    EXPECT_FALSE(root->activeSelf());

    GameLogic::JSON::JSON_BaseItem record;
    record.psc.emplace();
    // Seven days is the one term with an amount, so it is the selected one and its 2400 is shown
    // with the space.
    record.psc->t7v = 2400;
    const KXItem item(record, false);
    view->Fill(&item);
    EXPECT_TRUE(root->activeSelf());
    EXPECT_EQ(view->_saleOldPriceLabel->text(), "2 400");

    // A cost that is present but empty has to hide the view just as a null item does.
    record.psc = GameLogic::JSON::JSON_ShopCost{};
    const KXItem free(record, false);
    view->Fill(&free);
    EXPECT_FALSE(root->activeSelf());
}

TEST_F(PriceWidgetsTest, TheStockTimerFollowsOnlyTheSetPackOfItsItemsId) {
    // The format takes hours, minutes and seconds, the last two padded to two digits. 3725 seconds
    // are 1 hour, 2 minutes and 5 seconds, which gives 1:02:05.
    engine::Localization::SetText("English", "Timers/txtDurationInMoreHoursStock",
                                  "{0}:{1:00}:{2:00}");
    GameObject* root = GameObject::Create("Timer");
    // The tree stays off until Init has run, so the panel becomes active with its pack and
    // callback already in place.
    root->SetActive(false);
    GameObject* labelGo = UITools::AddChild(root, "Label");
    labelGo->AddComponent<engine::ui::UILabel>();
    auto* panel = root->AddComponent<StockTimerPanel>();
    panel->_timerLocLabel = labelGo->AddComponent<engine::ui::UILocalize>();
    panel->_timerParams = labelGo->AddComponent<engine::ui::UILocalizeParams>();
    int ended = 0;
    panel->InitCallbacks([&] { ++ended; });

    auto makePack = [](int16_t id, int64_t seconds) {
        GameLogic::JSON::JSON_BankItemPackageBase record;
        record.i = id;
        auto pack = std::make_shared<BankSetPack>(record);
        pack->SetDuration(std::make_shared<Duration>(seconds));
        return pack;
    };
    auto pack = makePack(7, 3725);
    panel->Init(pack);
    root->SetActive(true);
    auto time = [&] { return panel->_timerParams->GetParameterValue("TIME").value_or("-"); };
    // A marker that is no time text, so a tick the panel ignored can be told from one it handled.
    panel->_timerParams->SetParameterValue("TIME", "unset");

    GameLogic::JSON::JSON_Chest chestRecord;
    chestRecord.i = 7;
    auto chest = std::make_shared<Chest>(chestRecord);
    chest->SetDuration(std::make_shared<Duration>(10));
    // The chest shares id 7 but is no set pack, and the next object is a set pack with id 8: kind
    // and id must both match. The chest's end must not fire the callback either.
    DurationManager::OnTick(chest);
    DurationManager::OnTick(makePack(8, 100));
    EXPECT_EQ(time(), "unset");
    DurationManager::OnEnd(chest);
    EXPECT_EQ(ended, 0);

    // Another object carrying the pack's id counts as the pack.
    DurationManager::OnTick(makePack(7, 50));
    // The ticked object has 50 seconds left, but the text comes from the pack given to Init, which
    // still stands at 3725.
    EXPECT_EQ(time(), "1:02:05");
    DurationManager::OnEnd(makePack(7, 0));
    EXPECT_EQ(ended, 1);
}

}  // namespace
