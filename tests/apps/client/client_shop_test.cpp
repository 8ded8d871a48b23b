// The shop window of the running client against the local backend: each
// tab's grid from the bank catalogue, a set pack bought from its popup, gold
// and premium bought from their tabs, the chest tab's road to an opened
// chest and its failure road, bundle popups per term, double taps and a
// purchase the backend refuses.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/localization/localization.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_grid.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_scroll_view.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_texture.h"
#include "game/foundation/shop_cost.h"
#include "game/foundation/utils.h"
#include "game/menu/main_menu_head.h"
#include "game/profile/inventory.h"
#include "game/profile/local_user.h"
#include "game/shop/bank_manager.h"
#include "game/shop/chest_info_popup.h"
#include "game/shop/chest_opening_popup.h"
#include "game/shop/chest_slot_views.h"
#include "game/shop/price_view.h"
#include "game/shop/shop_manager.h"
#include "game/shop/windows/bank_sets_popup.h"
#include "game/shop/windows/chest_tab.h"
#include "game/shop/windows/consumable_popups.h"
#include "game/shop/windows/shop_tabs.h"
#include "game/shop/windows/shop_window.h"
#include "game/ui/popup_manager.h"
#include "game/ui/prompt_popup.h"
#include "game/ui/windows_manager.h"
#include "tests/apps/client/client_set_up_fixture.h"
#include "tests/support/problem_reports.h"

namespace {

using GameUI::ShopTab;
using GameUI::ShopWindow;
using namespace GameUI::ShopTabs;
using Json = nlohmann::json;

class ClientShopTest : public test::ClientSetUpTest {
protected:
    uint32_t Me() const { return static_cast<uint32_t>(LocalUser::UserID()); }
    backend::WebApi& Api() { return server.local.Api(); }
    backend::Wallet Wallet() { return Api().State().GetWallet(Me()); }

    // Changes the bank catalogue the backend serves before the client loads it.
    void EditBank(const std::function<void(Json&)>& edit) {
        Json bank = Api().Catalogue().Get(backend::CatalogueKind::Bank);
        edit(bank);
        Api().Catalogue().Set(backend::CatalogueKind::Bank, bank);
    }

    static GameUI::WindowsManager* Windows() { return GameUI::WindowsManager::Instance(); }
    static ShopWindow* ShownShop() {
        auto* wm = Windows();
        return wm ? dynamic_cast<ShopWindow*>(wm->ActiveWindow()) : nullptr;
    }
    // The shop shown on that tab, its fade over.
    static bool ShopOn(ShopTab tab) {
        ShopWindow* shop = ShownShop();
        return shop && !Windows()->IsBlocked() && shop->ActiveTab() == shop->GetShopTab(tab) &&
               shop->GetShopTab(tab)->Content()->activeInHierarchy() &&
               !shop->GetShopTab(tab)->LayoutPending();
    }
    ShopWindow* OpenShop(ShopTab tab) {
        EXPECT_NE(player.Tap(Named("BtnGifts")), nullptr);
        EXPECT_TRUE(Drive([] { return ShopOn(ShopTab::Gems); })) << Errors();
        ShopWindow* shop = ShownShop();
        if (shop && tab != ShopTab::Gems) {
            EXPECT_NE(player.Tap(shop->GetShopTab(tab)->gameObject()), nullptr);
            EXPECT_TRUE(Drive([tab] { return ShopOn(tab); }));
        }
        return shop;
    }

    // The shown views of class V under a grid, in its order.
    template <class V>
    static std::vector<V*> ShownChildren(engine::Transform* grid) {
        std::vector<V*> views;
        for (size_t i = 0; i < grid->childCount(); ++i)
            if (V* view = grid->GetChild(i)->gameObject()->template GetComponent<V>();
                view && view->gameObject()->activeSelf())
                views.push_back(view);
        return views;
    }
    // The shown item views of a tab, in grid order.
    template <class V>
    static std::vector<V*> Views(BaseShopTab* tab) {
        return ShownChildren<V>(tab->_grid->transform());
    }

    // The menu, then the shop's chest tab with the chests on offer.
    ChestTab* ToChestTab() {
        if (!ToIdleMenu())
            return nullptr;
        ShopWindow* shop = OpenShop(ShopTab::Chests);
        auto* tab = shop ? dynamic_cast<ChestTab*>(shop->GetShopTab(ShopTab::Chests)) : nullptr;
        return tab && !Views<ChestsTabItemView>(tab).empty() ? tab : nullptr;
    }

    static GameUI::PopupInfo* Popup(PopupType type) {
        auto* popups = GameUI::PopupManager::Instance();
        return popups ? popups->GetPopupIfItContained(type) : nullptr;
    }
    static bool PopupShown(PopupType type) {
        GameUI::PopupInfo* popup = Popup(type);
        return popup && popup->gameObject()->activeInHierarchy();
    }
    engine::GameObject* Button(PopupType type, const char* name) {
        GameUI::PopupInfo* popup = Popup(type);
        engine::Transform* button = popup ? popup->transform()->Find(name) : nullptr;
        return button ? button->gameObject() : nullptr;
    }
    // Answers the shown purchase question.
    void Confirm() {
        ASSERT_TRUE(Drive([] { return PopupShown(PopupType::PromptPopup); })) << Errors();
        ASSERT_NE(player.Tap(Button(PopupType::PromptPopup, "BtnYes")), nullptr);
    }
    std::string PromptText() {
        engine::GameObject* message = Button(PopupType::PromptPopup, "Message");
        return message ? player.Text(message) : std::string();
    }
    static bool Shown(const engine::Ref<engine::GameObject>& go) {
        return go && go->activeInHierarchy();
    }
    template <class P>
    static bool Shown(const engine::Ref<P>& c) {
        return c && c->gameObject()->activeInHierarchy();
    }
};

template <class T>
std::vector<int32_t> Ids(const std::vector<std::shared_ptr<T>>& list) {
    std::vector<int32_t> ids;
    for (const auto& item : list)
        ids.push_back(item->ID);
    return ids;
}

// [SECTION] Grids

TEST_F(ClientShopTest, EachTabListsItsBankListInOrderWithItsLayoutRules) {
    // A former reward on one gold pack: the sale groups show beside it.
    EditBank([](Json& bank) { bank["bmon"][1]["prsc"]["tPv"] = 3000; });
    ASSERT_TRUE(ToIdleMenu());
    ShopWindow* shop = OpenShop(ShopTab::Gems);
    ASSERT_NE(shop, nullptr);

    // Gems: the enabled packs only, in list order; no in-game price.
    std::vector<int32_t> enabledGems;
    for (const auto& pack : BankManager::GemPacks())
        if (pack->IsEnable)
            enabledGems.push_back(pack->ID);
    auto* gemsTab = shop->GetShopTab(ShopTab::Gems);
    auto gems = Views<GemsTabTabItemView>(gemsTab);
    std::vector<int32_t> shownGems;
    for (auto* view : gems)
        shownGems.push_back(view->Pack->ID);
    EXPECT_EQ(shownGems, enabledGems);
    EXPECT_LT(enabledGems.size(), BankManager::GemPacks().size()) << "a disabled pack to leave out";
    for (auto* view : gems) {
        EXPECT_FALSE(Shown(view->_buyBtnPriceView));
        EXPECT_EQ(view->_addRewardLabel->text(),
                  "+" + Utils::GetMoneyFormattedStr(static_cast<int32_t>(
                            ShopCostHelper::GetSelectedShopPrice(view->Pack->GaveCost))));
        EXPECT_EQ(Shown(view->_discountOrHitView), view->Pack->Discount > 0 || view->Pack->IsHit);
    }

    // Gold: every pack; the plain or the sale reward; locked packs show no badge.
    ASSERT_NE(player.Tap(shop->GetShopTab(ShopTab::Gold)->gameObject()), nullptr);
    ASSERT_TRUE(Drive([] { return ShopOn(ShopTab::Gold); }));
    auto* goldTab = shop->GetShopTab(ShopTab::Gold);
    auto gold = Views<GoldTabItemView>(goldTab);
    std::vector<int32_t> shownGold;
    for (auto* view : gold)
        shownGold.push_back(view->Pack->ID);
    EXPECT_EQ(shownGold, Ids(BankManager::MoneyPacks()));
    ASSERT_GE(gold.size(), 4u);
    for (auto* view : gold) {
        const BankMoneyPack& pack = *view->Pack;
        const bool sale = ShopCostHelper::GetSelectedShopPrice(pack.PrevRewardShopCost) != 0;
        EXPECT_EQ(Shown(view->_addRewardLabel), !sale) << pack.ID;
        EXPECT_EQ(Shown(view->_addSaleRewardLabel), sale) << pack.ID;
        EXPECT_EQ(Shown(view->_prevAddSaleRewardLabel), sale) << pack.ID;
        EXPECT_EQ(Shown(view->_discountOrHitView),
                  !pack.IsLocked() && (pack.Discount > 0 || pack.IsHit))
            << pack.ID;
        EXPECT_TRUE(Shown(view->_buyBtnPriceView)) << pack.ID;
        EXPECT_EQ(view->_buyBtnPriceView->_priceLabel->text(),
                  Utils::GetMoneyFormattedStr(
                      static_cast<int32_t>(ShopCostHelper::GetSelectedShopPrice(pack.ShopCost))));
    }
    EXPECT_EQ(gold[1]->_addSaleRewardLabel->text(),
              "+" + Utils::GetMoneyFormattedStr(static_cast<int32_t>(
                        ShopCostHelper::GetSelectedShopPrice(gold[1]->Pack->RewardCost))));
    EXPECT_EQ(gold[1]->_prevAddSaleRewardLabel->text(), "+3 000");
    // More than three start at the left and drag.
    EXPECT_EQ(goldTab->_scrollView->contentPivot, engine::ui::UIWidget::Pivot::Left);
    EXPECT_FALSE(goldTab->_scrollView->disableDragIfFits);

    // Premium: three offers are centred and drag only when they do not fit.
    ASSERT_NE(player.Tap(shop->GetShopTab(ShopTab::Premium)->gameObject()), nullptr);
    ASSERT_TRUE(Drive([] { return ShopOn(ShopTab::Premium); }));
    auto* premiumTab = shop->GetShopTab(ShopTab::Premium);
    std::vector<int32_t> shownPremiums;
    for (auto* view : Views<PremiumsTabItemView>(premiumTab))
        shownPremiums.push_back(view->Premium->ID);
    EXPECT_EQ(shownPremiums, Ids(BankManager::Premiums()));
    // Laid out side by side in list order.
    auto premiumViews = Views<PremiumsTabItemView>(premiumTab);
    for (size_t i = 1; i < premiumViews.size(); ++i)
        EXPECT_LT(premiumViews[i - 1]->transform()->localPosition().x,
                  premiumViews[i]->transform()->localPosition().x)
            << i;
    ASSERT_LE(shownPremiums.size(), 3u);
    EXPECT_EQ(premiumTab->_scrollView->contentPivot, engine::ui::UIWidget::Pivot::Center);
    EXPECT_TRUE(premiumTab->_scrollView->disableDragIfFits);

    // Chests: the profile's offer in its order, then the video chest slot.
    ASSERT_NE(player.Tap(shop->GetShopTab(ShopTab::Chests)->gameObject()), nullptr);
    ASSERT_TRUE(Drive([] { return ShopOn(ShopTab::Chests); }));
    auto* chestTab = dynamic_cast<ChestTab*>(shop->GetShopTab(ShopTab::Chests));
    std::vector<int32_t> shownChests;
    for (auto* view : Views<ChestsTabItemView>(chestTab))
        shownChests.push_back(view->Chest->ID);
    ASSERT_TRUE(LocalUser::Instance()->ChestsToBuy().has_value());
    EXPECT_EQ(shownChests, *LocalUser::Instance()->ChestsToBuy());
    EXPECT_EQ(chestTab->_videoChestSlot->transform()->GetSiblingIndex(),
              chestTab->_grid->transform()->childCount() - 1);
    ASSERT_NE(chestTab->_videoChestSlot->CurrentChest(), nullptr);
    EXPECT_EQ(chestTab->_videoChestSlot->CurrentChest()->Type, Chest::ChestType::VIDEO);
}

TEST_F(ClientShopTest, SetPacksShowTheirPriceOrTheLevelTheyNeed) {
    EditBank([](Json& bank) {
        bank["bpack"][0]["l"] = 10;  // above a new player's level
        bank["bpack"][0]["lM"] = 20;
    });
    ASSERT_TRUE(ToIdleMenu());
    ShopWindow* shop = OpenShop(ShopTab::Packs);
    ASSERT_NE(shop, nullptr);
    auto* packsTab = dynamic_cast<PacksTab*>(shop->GetShopTab(ShopTab::Packs));
    auto views = Views<PacksTabItemView>(packsTab);
    std::vector<int32_t> shown;
    for (auto* view : views)
        shown.push_back(view->Pack->ID);
    EXPECT_EQ(shown, Ids(BankManager::UniqueSetPacks()));
    ASSERT_FALSE(views.empty());
    int checked = 0;
    for (auto* view : views) {
        const BankSetPack& pack = *view->Pack;
        SCOPED_TRACE(pack.ID);
        const bool inGame = pack.IsAccessibleForLocalUserByLevel() && pack.SystemName.empty();
        const bool gems = pack.ShopCost.SelectedVCost() == 0;
        EXPECT_EQ(Shown(view->_buyBtnPriceView), inGame && !gems);
        EXPECT_EQ(Shown(view->_buyByGemsPriceView), inGame && gems);
        EXPECT_EQ(Shown(view->_buyByGemsPrevPriceView), inGame && gems);
        EXPECT_EQ(Shown(view->_inactiveStateObj), !pack.IsAccessibleForLocalUserByLevel());
        EXPECT_EQ(Shown(view->_discountOrHitView),
                  pack.IsAccessibleForLocalUserByLevel() && (pack.Discount > 0 || pack.IsHit));
        if (inGame && gems) {
            EXPECT_EQ(view->_buyByGemsPriceView->_priceLabel->text(),
                      std::to_string(pack.ShopCost.SelectedRCost()));
            EXPECT_EQ(view->_buyByGemsPrevPriceView->_priceLabel->text(),
                      std::to_string(pack.PrevShopCost.SelectedRCost()));
            EXPECT_EQ(view->_buyByGemsPrevPriceView->_currencySprite->spriteName(),
                      ShopCostHelper::GetPrevSelectedShopType(pack.PrevShopCost));
        }
        if (pack.ID == 1) {
            EXPECT_EQ(player.Text(view->_needLvlParams->gameObject()),
                      engine::Localization::GetText("Bank/txtNeedLevel", {{"VALUE", "10"}}));
            ++checked;
        }
        if (!pack.SystemName.empty()) {
            EXPECT_FALSE(Shown(view->_buyBtnPriceView));
            EXPECT_FALSE(Shown(view->_buyByGemsPriceView));
            ++checked;
        }
        EXPECT_EQ(Shown(view->_timerPanel),
                  pack.GetDuration() && pack.GetDuration()->TotalSec() > 0);
    }
    EXPECT_EQ(checked, 2) << "the level-bound pack and the store's pack";
}

// [SECTION] Purchases

TEST_F(ClientShopTest, APackBoughtFromItsPopupIsInTheStoreAndOnScreen) {
    ASSERT_TRUE(ToIdleMenu());
    ShopWindow* shop = OpenShop(ShopTab::Packs);
    ASSERT_NE(shop, nullptr);
    auto* packsTab = dynamic_cast<PacksTab*>(shop->GetShopTab(ShopTab::Packs));
    PacksTabItemView* chosen = nullptr;
    for (auto* view : Views<PacksTabItemView>(packsTab))
        if (Shown(view->_buyByGemsPriceView) &&
            view->Pack->ShopCost.SelectedRCost() <= static_cast<uint32_t>(LocalUser::Gems())) {
            chosen = view;
            break;
        }
    ASSERT_NE(chosen, nullptr);
    const std::shared_ptr<BankSetPack> pack = chosen->Pack;
    const size_t listed = Views<PacksTabItemView>(packsTab).size();
    const backend::Wallet before = Wallet();

    // Closed without a buy result, the popup buys nothing.
    engine::GameObject* back = chosen->gameObject()->transform()->Find("Back")->gameObject();
    ASSERT_NE(player.Tap(back), nullptr);
    ASSERT_TRUE(Drive([] { return PopupShown(PopupType::BankSetsPopup); }));
    ASSERT_NE(player.Tap(Button(PopupType::BankSetsPopup, "BtnClose")), nullptr);
    ASSERT_TRUE(Drive([] { return Popup(PopupType::BankSetsPopup) == nullptr; }));
    EXPECT_EQ(Popup(PopupType::PromptPopup), nullptr);

    ASSERT_NE(player.Tap(back), nullptr);
    ASSERT_TRUE(Drive([] { return PopupShown(PopupType::BankSetsPopup); }));
    auto* popup = dynamic_cast<GameUI::BankSetsPopup*>(Popup(PopupType::BankSetsPopup));
    ASSERT_EQ(popup->Pack(), pack);
    // Its entries: items with their icons, currency with its sprite and count.
    const auto entries = ShownChildren<GameUI::BankSetsPopupScrollItem>(popup->_grid->transform());
    ASSERT_EQ(entries.size(), pack->Items.size());
    int64_t gold = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto& item = pack->Items[i];
        EXPECT_EQ(entries[i]->_tex->enabled(), item.Item != nullptr) << i;
        EXPECT_EQ(entries[i]->_countLabel->enabled(), item.Count > 1) << i;
        if (item.BankItemType == BankSetPack::BankPackageItemType::VCur) {
            gold += item.Count;
            EXPECT_EQ(entries[i]->_sprite->spriteName(), "Gold");
            EXPECT_EQ(entries[i]->_nameLocLabel->term(), "Gui/btnGold");
            EXPECT_EQ(entries[i]->_countLabel->text(), std::to_string(item.Count));
        }
    }
    EXPECT_FALSE(Shown(popup->_buyBtnPriceView));
    ASSERT_TRUE(Shown(popup->_buyByGemsPriceView));
    EXPECT_EQ(Shown(popup->_discounts_Panel), pack->Discount >= 1);
    EXPECT_EQ(popup->_discount_1_Label->text(), std::to_string(pack->Discount) + "%");

    ASSERT_NE(player.Tap(popup->_buyByGemsPriceView->gameObject()), nullptr);
    Confirm();
    ASSERT_TRUE(Drive([&] {
        const auto& unique = BankManager::UniqueSetPacks();
        return std::find(unique.begin(), unique.end(), pack) == unique.end();
    })) << Errors();
    const int64_t price = pack->ShopCost.SelectedRCost();
    const backend::Wallet after = Wallet();
    EXPECT_EQ(after.gems, before.gems - price);
    EXPECT_EQ(after.money, before.money + gold);
    EXPECT_EQ(LocalUser::Gems(), after.gems);
    EXPECT_EQ(LocalUser::Money(), after.money);
    for (const auto& item : pack->Items) {
        if (!item.Item || item.BankItemType != BankSetPack::BankPackageItemType::Weapon)
            continue;
        EXPECT_TRUE(Api().State().FindOwnedItem(Me(), "we", item.ID).has_value()) << item.ID;
        EXPECT_TRUE(item.Item->IsBuyed) << item.ID;
    }
    // The tab lists one pack less; the head bar counts to the new balances.
    EXPECT_TRUE(Drive([&] { return Views<PacksTabItemView>(packsTab).size() == listed - 1; }));
    auto* head = engine::FindObjectOfType<GameUI::MainMenuHead>();
    ASSERT_TRUE(Drive([&] {
        return head->_gemsCountItem->ShownValue() == after.gems &&
               head->_goldCountItem->ShownValue() == after.money;
    }));
}

TEST_F(ClientShopTest, PremiumBoughtFromItsTabStartsTheCountdownAtOnce) {
    ASSERT_TRUE(ToIdleMenu());
    ShopWindow* shop = OpenShop(ShopTab::Premium);
    ASSERT_NE(shop, nullptr);
    EXPECT_FALSE(Shown(shop->_premTimerPanel));
    EXPECT_TRUE(Shown(shop->_premDisabledLocLabelObj));
    auto views = Views<PremiumsTabItemView>(shop->GetShopTab(ShopTab::Premium));
    ASSERT_FALSE(views.empty());
    const backend::Wallet before = Wallet();
    ASSERT_NE(player.Tap(views[0]->_buyBtnPriceView->gameObject()), nullptr);
    Confirm();
    ASSERT_TRUE(Drive([&] { return Shown(shop->_premTimerPanel); })) << Errors();
    EXPECT_FALSE(Shown(shop->_premDisabledLocLabelObj));
    EXPECT_GT(Api().State().Profile(Me()).premiumEnd, 0);
    EXPECT_EQ(Wallet().gems, before.gems - views[0]->Premium->Cost.SelectedRCost());
    EXPECT_EQ(LocalUser::Gems(), Wallet().gems);
}

TEST_F(ClientShopTest, ADoubleTapOnAGoldPackSendsOnePurchase) {
    ASSERT_TRUE(ToIdleMenu());
    ShopWindow* shop = OpenShop(ShopTab::Gold);
    ASSERT_NE(shop, nullptr);
    auto views = Views<GoldTabItemView>(shop->GetShopTab(ShopTab::Gold));
    ASSERT_FALSE(views.empty());
    GoldTabItemView* view = views[0];
    const backend::Wallet before = Wallet();
    // Two taps within one frame, then a third on the open question.
    view->OnBuyBtnClicked();
    view->OnBuyBtnClicked();
    Confirm();
    view->OnBuyBtnClicked();
    const uint32_t reward = ShopCostHelper::GetSelectedShopPrice(view->Pack->RewardCost);
    ASSERT_TRUE(Drive([&] { return LocalUser::Money() == before.money + reward; })) << Errors();
    EXPECT_FALSE(ShopManager::Instance()->IsPurchasePending(view->Pack.get()));
    EXPECT_EQ(web.Calls("buy", "bmon").size(), 1u);
    EXPECT_FALSE(GameUI::PopupManager::Instance()->HasPopups());
    EXPECT_EQ(Wallet().money, before.money + reward);
    EXPECT_EQ(Wallet().gems, before.gems - view->Pack->ShopCost.SelectedRCost());
}

TEST_F(ClientShopTest, ARefusedPurchaseCreditsNothingAndTellsOfItsCurrencysShortfall) {
    ASSERT_TRUE(ToIdleMenu());
    ShopWindow* shop = OpenShop(ShopTab::Gold);
    ASSERT_NE(shop, nullptr);
    auto views = Views<GoldTabItemView>(shop->GetShopTab(ShopTab::Gold));
    ASSERT_FALSE(views.empty());
    // The backend's wallet holds no gems, the client still counts its own.
    backend::Wallet emptied = Wallet();
    emptied.gems = 0;
    Api().State().SetWallet(Me(), emptied);
    const int32_t money = LocalUser::Money(), gems = LocalUser::Gems();
    ASSERT_GT(gems, 0);

    ASSERT_NE(player.Tap(views[0]->_buyBtnPriceView->gameObject()), nullptr);
    Confirm();
    ASSERT_TRUE(Drive([&] {
        return PopupShown(PopupType::PromptPopup) &&
               PromptText() == engine::Localization::GetText("Popups/txtNotEnoughGems");
    })) << Errors();
    EXPECT_EQ(LocalUser::Money(), money);
    EXPECT_EQ(LocalUser::Gems(), gems);
    EXPECT_EQ(Wallet().money, emptied.money);
    EXPECT_EQ(Wallet().gems, 0);
    // Its buy answer lands on the gems tab of the shop already open.
    ASSERT_NE(player.Tap(Button(PopupType::PromptPopup, "BtnYes")), nullptr);
    EXPECT_TRUE(Drive([] { return ShopOn(ShopTab::Gems); }));
}

// [SECTION] Chest tab

TEST_F(ClientShopTest, AChestBoughtOnTheChestTabOpensAndTheTabRefillsOnceItIsTaken) {
    ChestTab* tab = ToChestTab();
    ASSERT_NE(tab, nullptr) << Errors();
    auto views = Views<ChestsTabItemView>(tab);
    ChestsTabItemView* view = views[0];
    const std::shared_ptr<Chest> chest = view->Chest;
    ASSERT_EQ(chest->Cost->SelectedVCost(), 0u) << "a gem-priced chest";
    const backend::Wallet before = Wallet();

    // Two taps: one question, one purchase.
    ASSERT_NE(player.Tap(view->_buyBtnPriceView->gameObject()), nullptr);
    view->OnBuyBtnClicked();
    Confirm();
    EXPECT_TRUE(tab->IsWaiting());
    EXPECT_TRUE(Popup(PopupType::WaitingPopup) != nullptr);
    ASSERT_TRUE(Drive([] { return PopupShown(PopupType::ChestOpeningPopup); })) << Errors();
    EXPECT_FALSE(tab->IsWaiting());
    EXPECT_EQ(Popup(PopupType::WaitingPopup), nullptr);
    EXPECT_EQ(web.Calls("buy", "bch").size(), 1u);
    auto* opening = dynamic_cast<GameUI::ChestOpeningPopup*>(Popup(PopupType::ChestOpeningPopup));
    ASSERT_TRUE(Drive([&] {
        return Shown(engine::Ref<engine::GameObject>(opening->TakeRewardBtnGO()));
    })) << Errors();
    EXPECT_FALSE(opening->_itemsPanel->CreatedViews().empty());
    ASSERT_NE(opening->CurrentChest(), nullptr);
    ASSERT_NE(opening->CurrentChest()->Result, nullptr);
    int64_t goldDrops = 0, gemDrops = 0;
    for (const auto& drop : opening->CurrentChest()->Result->Items) {
        if (drop.DType == ChestResult::DropType::VCUR)
            goldDrops += drop.Value;
        if (drop.DType == ChestResult::DropType::RCUR)
            gemDrops += drop.Value;
    }
    ASSERT_NE(player.Tap(opening->TakeRewardBtnGO()), nullptr);
    ASSERT_TRUE(Drive([] { return Popup(PopupType::ChestOpeningPopup) == nullptr; })) << Errors();
    // Charged once, the drops credited, in the store and the client alike;
    // the offer is the answer's.
    EXPECT_EQ(Wallet().gems, before.gems - int64_t{chest->Cost->SelectedRCost()} + gemDrops);
    EXPECT_EQ(Wallet().money, before.money + goldDrops);
    EXPECT_EQ(LocalUser::Money(), Wallet().money);
    EXPECT_EQ(LocalUser::Gems(), Wallet().gems);
    ASSERT_TRUE(LocalUser::Instance()->ChestsToBuy().has_value());
    std::vector<int32_t> shown;
    for (auto* v : Views<ChestsTabItemView>(tab))
        shown.push_back(v->Chest->ID);
    EXPECT_EQ(shown, *LocalUser::Instance()->ChestsToBuy());
}

TEST_F(ClientShopTest, AChestPurchaseThatFailsForGoodEndsTheWaitWithItsError) {
    ChestTab* tab = ToChestTab();
    ASSERT_NE(tab, nullptr) << Errors();
    auto views = Views<ChestsTabItemView>(tab);
    const backend::Wallet before = Wallet();
    Api().Faults().Add("buy", "bch", backend::WebFault::Drop(), backend::WebFaults::kAlways);

    ASSERT_NE(player.Tap(views[0]->_buyBtnPriceView->gameObject()), nullptr);
    Confirm();
    EXPECT_TRUE(tab->IsWaiting());
    ASSERT_TRUE(Drive([] { return PopupShown(PopupType::GameErrorPopup); })) << Errors();
    EXPECT_FALSE(tab->IsWaiting());
    EXPECT_EQ(Popup(PopupType::WaitingPopup), nullptr);
    EXPECT_EQ(Popup(PopupType::ChestOpeningPopup), nullptr);
    EXPECT_EQ(Wallet().gems, before.gems);
    EXPECT_EQ(LocalUser::Gems(), before.gems);
    Api().Faults().Clear();
}

TEST_F(ClientShopTest, AChestTheBackendRefusesForMoneyAsksForItsOwnCurrency) {
    ChestTab* tab = ToChestTab();
    ASSERT_NE(tab, nullptr) << Errors();
    auto views = Views<ChestsTabItemView>(tab);
    ASSERT_EQ(views[0]->Chest->Cost->SelectedVCost(), 0u) << "a gem-priced chest";
    backend::Wallet emptied = Wallet();
    emptied.gems = 0;
    Api().State().SetWallet(Me(), emptied);

    ASSERT_NE(player.Tap(views[0]->_buyBtnPriceView->gameObject()), nullptr);
    Confirm();
    ASSERT_TRUE(Drive([&] {
        return PopupShown(PopupType::PromptPopup) &&
               PromptText() == engine::Localization::GetText("Popups/txtNotEnoughGems");
    })) << Errors();
    EXPECT_FALSE(tab->IsWaiting());
    EXPECT_EQ(Popup(PopupType::WaitingPopup), nullptr);
}

TEST_F(ClientShopTest, AnOfferedChestTheCatalogueLacksIsReportedAndShortListsStartAtTheLeft) {
    Api().Chests().SetOffered({3, 9999});
    ChestTab* tab = ToChestTab();
    ASSERT_NE(tab, nullptr) << Errors();
    const auto views = Views<ChestsTabItemView>(tab);
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0]->Chest->ID, 3);
    // The chest tab's short list starts at the left, unlike the bank tabs'.
    EXPECT_EQ(tab->_scrollView->contentPivot, engine::ui::UIWidget::Pivot::Left);
    EXPECT_TRUE(tab->_scrollView->disableDragIfFits);
    ASSERT_TRUE(Drive([&] {
        for (const std::string& report : test::HandedOverReports(log))
            if (report.find("[ChestTab.Fill()] Chest with id 9999 does not exist") !=
                std::string::npos)
                return true;
        return false;
    }));
}

TEST_F(ClientShopTest, AChestsInfoPopupInShopFormBuysItThroughTheSameQuestion) {
    ChestTab* tab = ToChestTab();
    ASSERT_NE(tab, nullptr) << Errors();
    ChestsTabItemView* view = Views<ChestsTabItemView>(tab)[0];
    ASSERT_NE(player.Tap(view->gameObject()->transform()->Find("Back")->gameObject()), nullptr);
    ASSERT_TRUE(Drive([] { return PopupShown(PopupType::ChestInfoPopup); }));
    auto* info = dynamic_cast<GameUI::ChestInfoPopup*>(Popup(PopupType::ChestInfoPopup));
    EXPECT_EQ(info->CurrentChest(), view->Chest);
    EXPECT_TRUE(Shown(info->_buyBtnObj));
    EXPECT_FALSE(Shown(info->_okBtnObj));
    ASSERT_NE(player.Tap(info->_buyBtnObj.Get()), nullptr);
    Confirm();
    EXPECT_TRUE(tab->IsWaiting());
    ASSERT_TRUE(Drive([] { return PopupShown(PopupType::ChestOpeningPopup); })) << Errors();
    EXPECT_EQ(web.Calls("buy", "bch").size(), 1u);
}

// [SECTION] Bundle popups

struct BundleCase {
    DurationType term;
    int32_t pieces;
};

TEST_F(ClientShopTest, BundlePopupsPriceEachTermInItsOwnCurrencyAndBuyThatBundle) {
    // A grenade priced in gold for a day and in gems for a week and a month.
    Json shopCatalogue = Api().Catalogue().Get(backend::CatalogueKind::Shop);
    Json& sc = shopCatalogue["gr"]["items"][1]["sc"];
    sc["t1v"] = 40;
    sc["t7r"] = 6;
    sc["t30r"] = 9;
    const int32_t grenadeId = shopCatalogue["gr"]["items"][1]["id"];
    Api().Catalogue().Set(backend::CatalogueKind::Shop, shopCatalogue);
    ASSERT_TRUE(ToIdleMenu());
    std::shared_ptr<Grenade> grenade;
    for (const auto& g : ShopManager::Instance()->Grenades())
        if (g->ItemID() == grenadeId)
            grenade = g;
    ASSERT_NE(grenade, nullptr);

    const BundleCase cases[] = {
        {DurationType::DAY, 10}, {DurationType::WEEK, 30}, {DurationType::MONTH, 50}};
    for (const BundleCase& c : cases) {
        SCOPED_TRACE(DurationTypeName(c.term));
        // As the consumables window opens it.
        auto* popup = GameUI::PopupManager::Instance()->ShowPopup<GameUI::BuyGrenadePopup>(
            PopupType::BuyGrenadePopup);
        ASSERT_NE(popup, nullptr);
        popup->Fill(grenade);
        ASSERT_TRUE(Drive([] { return PopupShown(PopupType::BuyGrenadePopup); }));
        const auto& button = c.term == DurationType::DAY    ? popup->_smalest
                             : c.term == DurationType::WEEK ? popup->_middle
                                                            : popup->_biggest;
        const uint32_t soft = grenade->Shop_Cost()->VCost(c.term);
        const uint32_t hard = grenade->Shop_Cost()->RCost(c.term);
        EXPECT_EQ(
            player.Text(button.countLocParams->gameObject()),
            engine::Localization::GetText("Gui/txtPieces", {{"VALUE", std::to_string(c.pieces)}}));
        EXPECT_EQ(button.priceLabel->text(), std::to_string(soft != 0 ? soft : hard));
        EXPECT_EQ(button.priceSprite->spriteName(), ShopCostHelper::GetSelectedShopSprite(soft));
        EXPECT_EQ(button.btnSprite->spriteName(), ShopCostHelper::GetBuyBtnCostSprite(soft));

        const backend::Wallet before = Wallet();
        const int32_t owned =
            Api().State().FindOwnedItem(Me(), "gr", grenadeId).value_or(backend::OwnedItem{}).count;
        ASSERT_NE(player.Tap(button.btnSprite->gameObject()), nullptr);
        EXPECT_FALSE(PopupShown(PopupType::BuyGrenadePopup)) << "closed at once";
        ASSERT_TRUE(Drive([&] {
            const auto item = Api().State().FindOwnedItem(Me(), "gr", grenadeId);
            return item && item->count == owned + c.pieces &&
                   !ShopManager::Instance()->IsPurchasePending(grenade.get());
        })) << Errors();
        EXPECT_EQ(Wallet().money, before.money - soft);
        EXPECT_EQ(Wallet().gems, before.gems - (soft != 0 ? 0 : hard));
        EXPECT_EQ(LocalUser::Money(), Wallet().money);
        EXPECT_EQ(LocalUser::Gems(), Wallet().gems);
    }
}

// [SECTION] Mini-shop

TEST_F(ClientShopTest, TheMiniShopOffersTheGemPacksAndItsBuyLeadsToTheGemsTab) {
    ASSERT_TRUE(ToIdleMenu());
    auto* popups = GameUI::PopupManager::Instance();
    // As the premium panel opens it: with the bank's gem packs.
    auto* popup = popups->ShowPopup<GameUI::GameMiniShopPopup>(PopupType::GameMiniShopPopup);
    ASSERT_NE(popup, nullptr);
    popup->Fill(BankManager::GemPacks());
    ASSERT_TRUE(Drive([] { return PopupShown(PopupType::GameMiniShopPopup); }));
    const auto items = ShownChildren<GameUI::GameMiniShopPopupItem>(popup->_grid->transform());
    ASSERT_EQ(items.size(), BankManager::GemPacks().size());
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(items[i]->GemsPack(), BankManager::GemPacks()[i]) << i;
    EXPECT_FALSE(popup->_buyBtn->isEnabled());
    // Nothing picked: the buy button does nothing.
    player.Tap(popup->_buyBtn->gameObject());
    EXPECT_TRUE(PopupShown(PopupType::GameMiniShopPopup));

    ASSERT_NE(player.Tap(items[1]->_backgroundSprite->gameObject()), nullptr);
    EXPECT_EQ(popup->SelectedItem(), items[1]);
    EXPECT_TRUE(popup->_buyBtn->isEnabled());
    EXPECT_NE(items[1]->_backgroundSprite->color(), items[0]->_backgroundSprite->color());
    ASSERT_NE(player.Tap(popup->_buyBtn->gameObject()), nullptr);
    EXPECT_TRUE(Drive([] { return ShopOn(ShopTab::Gems); })) << Errors();
    EXPECT_EQ(Popup(PopupType::GameMiniShopPopup), nullptr);

    // An empty list: an empty grid and no buy.
    popup = popups->ShowPopup<GameUI::GameMiniShopPopup>(PopupType::GameMiniShopPopup);
    ASSERT_NE(popup, nullptr);
    popup->Fill({});
    EXPECT_FALSE(popup->_buyBtn->isEnabled());
    EXPECT_TRUE(ShownChildren<GameUI::GameMiniShopPopupItem>(popup->_grid->transform()).empty());
}

}  // namespace
