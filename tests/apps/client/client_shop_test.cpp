// The shop window of the running client against the local backend: each
// tab's grid from the bank catalogue, a set pack bought from its popup, gold
// and premium bought from their tabs, the chest tab's road to an opened
// chest and its failure road, bundle popups per term, double taps and a
// purchase the backend refuses; and the home screen's offers: the items of
// the week, the rotating banners, the premium and reclaim panels, and the
// star rows of the set-pack popup.

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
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
#include "game/profile/weapon.h"
#include "game/shop/assemblage_manager.h"
#include "game/shop/bank_manager.h"
#include "game/shop/chest_info_popup.h"
#include "game/shop/chest_opening_popup.h"
#include "game/shop/chest_slot_views.h"
#include "game/shop/price_view.h"
#include "game/shop/shop_manager.h"
#include "game/shop/week_items_manager.h"
#include "game/shop/windows/bank_sets_popup.h"
#include "game/shop/windows/banners.h"
#include "game/shop/windows/chest_tab.h"
#include "game/shop/windows/consumable_popups.h"
#include "game/shop/windows/premium_panels.h"
#include "game/shop/windows/shop_tabs.h"
#include "game/shop/windows/shop_window.h"
#include "game/shop/windows/week_items_panel.h"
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

// Holds the helpers the shop and offer tests share. A test taps the client's own buttons through
// `player`, waits with Drive for a visible result, then compares two sides: what the client
// believes (LocalUser, BankManager) and what the backend stores (Api, Wallet). Checking only one
// side would miss a purchase credited on screen but not in the store, or the reverse.
class ClientShopTest : public test::ClientSetUpTest {
protected:
    // The backend's state is keyed by an unsigned id while the client keeps its own type, hence
    // the cast. The tests call this, and Wallet which builds on it, only once the menu has been
    // reached and the player is signed in.
    uint32_t Me() const { return static_cast<uint32_t>(LocalUser::UserID()); }
    backend::WebApi& Api() { return server.local.Api(); }
    // Returned by value, so a `before` taken ahead of a purchase stays as it was while the stored
    // wallet changes. Changing the returned wallet alters nothing until it is handed to SetWallet.
    backend::Wallet Wallet() { return Api().State().GetWallet(Me()); }

    // Changes the bank catalogue the backend serves before the client loads it.
    void EditBank(const std::function<void(Json&)>& edit) {
        // `bank` is a copy: the edit touches nothing that is served until Set puts the whole
        // catalogue back. Callers therefore edit first and call ToIdleMenu afterwards.
        Json bank = Api().Catalogue().Get(backend::CatalogueKind::Bank);
        edit(bank);
        Api().Catalogue().Set(backend::CatalogueKind::Bank, bank);
    }

    static GameUI::WindowsManager* Windows() { return GameUI::WindowsManager::Instance(); }
    // Null when there is no windows manager, no active window or a window of another class, since
    // the cast of a null or foreign window gives null. ShopOn relies on that to be callable at any
    // moment of a Drive.
    static ShopWindow* ShownShop() {
        auto* wm = Windows();
        return wm ? dynamic_cast<ShopWindow*>(wm->ActiveWindow()) : nullptr;
    }
    // The shop shown on that tab, its fade over.
    static bool ShopOn(ShopTab tab) {
        // The null test of the shop comes first, so Windows() is known to exist in the tests after
        // it. A tab counts as open only when it is the active one, its content shows and its
        // layout is finished; tests read positions and tap views right after this turns true,
        // which needs the grid to be placed.
        ShopWindow* shop = ShownShop();
        return shop && !Windows()->IsBlocked() && shop->ActiveTab() == shop->GetShopTab(tab) &&
               shop->GetShopTab(tab)->Content()->activeInHierarchy() &&
               !shop->GetShopTab(tab)->LayoutPending();
    }
    // BtnGifts opens the shop on its gems tab, so another tab takes a second tap and a second
    // wait. The checks are EXPECT because the fatal ASSERT macros work only in functions returning
    // void; on failure the test goes on to its own null check of the result. A tab that did not
    // open is recorded as a failure, yet the shop is still returned.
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
        // Walks the children by index, so the result follows the grid's order and can be compared
        // with a list directly. A child without a V, or one switched off itself, is left out.
        // activeSelf looks at the child alone, so views still count when a parent of the grid is
        // hidden.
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
        // The grid belongs to the tab, so this also reads a tab that is not the one on top. The
        // pointers are those of the moment: after a purchase that refills the tab, call it again
        // rather than reuse an older vector.
        return ShownChildren<V>(tab->_grid->transform());
    }

    // The menu, then the shop's chest tab with the chests on offer.
    ChestTab* ToChestTab() {
        // A result that is not null promises three things: the menu was reached, the chests tab is
        // a ChestTab, and at least one chest is listed. That is why the tests below take views[0]
        // after checking only the tab.
        if (!ToIdleMenu())
            return nullptr;
        ShopWindow* shop = OpenShop(ShopTab::Chests);
        auto* tab = shop ? dynamic_cast<ChestTab*>(shop->GetShopTab(ShopTab::Chests)) : nullptr;
        return tab && !Views<ChestsTabItemView>(tab).empty() ? tab : nullptr;
    }

    // Finds a popup the manager holds whether or not it shows yet; null means it is gone
    // altogether. PopupShown asks in addition that its object is active. The tests wait on
    // PopupShown before tapping and on a null Popup to know that a popup has closed.
    static GameUI::PopupInfo* Popup(PopupType type) {
        auto* popups = GameUI::PopupManager::Instance();
        return popups ? popups->GetPopupIfItContained(type) : nullptr;
    }
    static bool PopupShown(PopupType type) {
        GameUI::PopupInfo* popup = Popup(type);
        return popup && popup->gameObject()->activeInHierarchy();
    }
    // `name` is a path under the popup's transform, so it reaches children that are no buttons
    // too: PromptText uses it for the message. Null both when the popup is not held and when it
    // has no such child.
    engine::GameObject* Button(PopupType type, const char* name) {
        GameUI::PopupInfo* popup = Popup(type);
        engine::Transform* button = popup ? popup->transform()->Find(name) : nullptr;
        return button ? button->gameObject() : nullptr;
    }
    // Answers the shown purchase question.
    void Confirm() {
        // Hides the base fixture's Confirm, which also waits for the question to close. This one
        // returns right after the tap, so a test can look at the state in between, such as the
        // chest tab's IsWaiting. A failed ASSERT here leaves only this helper; the calling test
        // runs on.
        ASSERT_TRUE(Drive([] { return PopupShown(PopupType::PromptPopup); })) << Errors();
        ASSERT_NE(player.Tap(Button(PopupType::PromptPopup, "BtnYes")), nullptr);
    }
    std::string PromptText() {
        engine::GameObject* message = Button(PopupType::PromptPopup, "Message");
        return message ? player.Text(message) : std::string();
    }
    // Declaring Shown in this class hides the base fixture's overloads, which take a name or a
    // path. For a reference to a GameObject this non-template function is chosen over the template
    // below, which goes through the component's gameObject(). An empty reference counts as not
    // shown in both.
    static bool Shown(const engine::Ref<engine::GameObject>& go) {
        return go && go->activeInHierarchy();
    }
    template <class P>
    static bool Shown(const engine::Ref<P>& c) {
        return c && c->gameObject()->activeInHierarchy();
    }
};

// Keeps the order of the list, so comparing the result with the ids read from the views checks the
// order and the number of entries along with the ids.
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
    // The vectors are equal only if ids, order and count agree, so this also fails on a disabled
    // pack that slipped in. The next check makes sure the catalogue has a disabled pack at all;
    // without one the filter would go untested.
    EXPECT_EQ(shownGems, enabledGems);
    EXPECT_LT(enabledGems.size(), BankManager::GemPacks().size()) << "a disabled pack to leave out";
    for (auto* view : gems) {
        EXPECT_FALSE(Shown(view->_buyBtnPriceView));
        EXPECT_EQ(view->_addRewardLabel->text(),
                  "+" + Utils::GetMoneyFormattedStr(static_cast<int32_t>(
                            ShopCostHelper::GetSelectedShopPrice(view->Pack->GaveCost))));
        // A hit pack shows the badge even with a discount of 0. The gold packs further down add
        // one more condition, that the pack is not locked.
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
    // gold[1] is read below, and the left start with free dragging is the rule for more than three
    // packs, so fewer than four would make the later checks wrong rather than merely weak.
    ASSERT_GE(gold.size(), 4u);
    for (auto* view : gold) {
        const BankMoneyPack& pack = *view->Pack;
        // A previous reward that is not zero marks a sale. Then the two sale labels show and the
        // plain one hides; otherwise it is the other way round. The pack edited to 3000 at the top
        // of the test takes the sale side.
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
    // The 3000 written to the second bank entry before the client loaded it comes back here, with
    // a space between the thousands. gold[1] is that entry because the gold tab lists every pack
    // in catalogue order, as checked above.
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
    // Equal ids show only the order of the children, not that they were placed. Each view has to
    // stand strictly to the right of the one before it, so views left on top of each other fail.
    for (size_t i = 1; i < premiumViews.size(); ++i)
        EXPECT_LT(premiumViews[i - 1]->transform()->localPosition().x,
                  premiumViews[i]->transform()->localPosition().x)
            << i;
    // The centred layout is the rule for at most three offers. With a fourth in the seed data the
    // two checks after this would no longer describe the tab, so the test stops here.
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
    // The offer is an optional, and reading an empty one with * is undefined, so the test must
    // stop here if the profile brought no offer.
    ASSERT_TRUE(LocalUser::Instance()->ChestsToBuy().has_value());
    EXPECT_EQ(shownChests, *LocalUser::Instance()->ChestsToBuy());
    // Sibling indices start at 0, so the last child has childCount - 1: with four children the
    // slot must be at 3. The slot sits in the same grid but is no ChestsTabItemView, so the list
    // of shown chests above does not contain it.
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
    // Counts the two special packs met in the loop, the one above the player's level and the one
    // with a SystemName. Their checks sit inside conditions, so without this count the test would
    // pass even if the catalogue held neither.
    int checked = 0;
    for (auto* view : views) {
        const BankSetPack& pack = *view->Pack;
        SCOPED_TRACE(pack.ID);
        // Only a pack within the player's level and without a SystemName is sold for in-game
        // currency. For such a pack a gold cost of 0 means it is priced in gems, so exactly one of
        // the two buy buttons shows; for the others neither does.
        const bool inGame = pack.IsAccessibleForLocalUserByLevel() && pack.SystemName.empty();
        const bool gems = pack.ShopCost.SelectedVCost() == 0;
        EXPECT_EQ(Shown(view->_buyBtnPriceView), inGame && !gems);
        EXPECT_EQ(Shown(view->_buyByGemsPriceView), inGame && gems);
        EXPECT_EQ(Shown(view->_buyByGemsPrevPriceView), inGame && gems);
        EXPECT_EQ(Shown(view->_inactiveStateObj), !pack.IsAccessibleForLocalUserByLevel());
        EXPECT_EQ(Shown(view->_discountOrHitView),
                  pack.IsAccessibleForLocalUserByLevel() && (pack.Discount > 0 || pack.IsHit));
        if (inGame && gems) {
            // Gem prices are compared as bare digits from std::to_string, while the gold tab's
            // prices go through GetMoneyFormattedStr with its separated thousands.
            EXPECT_EQ(view->_buyByGemsPriceView->_priceLabel->text(),
                      std::to_string(pack.ShopCost.SelectedRCost()));
            EXPECT_EQ(view->_buyByGemsPrevPriceView->_priceLabel->text(),
                      std::to_string(pack.PrevShopCost.SelectedRCost()));
            EXPECT_EQ(view->_buyByGemsPrevPriceView->_currencySprite->spriteName(),
                      ShopCostHelper::GetPrevSelectedShopType(pack.PrevShopCost));
        }
        // Ties the check to the catalogue edit above: the first entry, whose lowest level was set
        // to 10, is expected to carry id 1. Its label must name that lower bound of 10, not the
        // upper one of 20.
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
        // The duration may be null for a pack without a sale window, so it is tested before it is
        // read. One that has run down to 0 seconds hides the panel just like a missing one.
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
    // Takes the first pack whose gem button shows, which leaves out packs priced in gold, packs
    // above the player's level and those with a SystemName. The price must also be within the
    // player's gems, or the purchase would end in the shortfall question.
    for (auto* view : Views<PacksTabItemView>(packsTab))
        if (Shown(view->_buyByGemsPriceView) &&
            view->Pack->ShopCost.SelectedRCost() <= static_cast<uint32_t>(LocalUser::Gems())) {
            chosen = view;
            break;
        }
    ASSERT_NE(chosen, nullptr);
    // Holds the pack itself, not just its view. After the purchase the bank drops the pack and the
    // tab lists one view less, yet the checks at the end still read its price and items.
    const std::shared_ptr<BankSetPack> pack = chosen->Pack;
    const size_t listed = Views<PacksTabItemView>(packsTab).size();
    const backend::Wallet before = Wallet();

    // Closed without a buy result, the popup buys nothing.
    engine::GameObject* back = chosen->gameObject()->transform()->Find("Back")->gameObject();
    ASSERT_NE(player.Tap(back), nullptr);
    ASSERT_TRUE(Drive([] { return PopupShown(PopupType::BankSetsPopup); }));
    ASSERT_NE(player.Tap(Button(PopupType::BankSetsPopup, "BtnClose")), nullptr);
    // Waits until the manager no longer holds the popup. Checked any earlier, the absence of a
    // question on the next line would prove little, as the close might still be under way.
    ASSERT_TRUE(Drive([] { return Popup(PopupType::BankSetsPopup) == nullptr; }));
    EXPECT_EQ(Popup(PopupType::PromptPopup), nullptr);

    ASSERT_NE(player.Tap(back), nullptr);
    ASSERT_TRUE(Drive([] { return PopupShown(PopupType::BankSetsPopup); }));
    auto* popup = dynamic_cast<GameUI::BankSetsPopup*>(Popup(PopupType::BankSetsPopup));
    // Compares the pointers: the popup must show the very pack object of the tapped view, not one
    // that merely looks the same. The search in UniqueSetPacks further down depends on the same
    // identity.
    ASSERT_EQ(popup->Pack(), pack);
    // Its entries: items with their icons, currency with its sprite and count.
    const auto entries = ShownChildren<GameUI::BankSetsPopupScrollItem>(popup->_grid->transform());
    // The entries and the pack's items are read by the same index below, so a different size has
    // to stop the test.
    ASSERT_EQ(entries.size(), pack->Items.size());
    // Sums the gold in the pack while walking its entries, for the balance check after the
    // purchase. Entries of 100 and 200 would add up to 300; a pack without any leaves the sum at 0
    // and the gold balance has to stay the same.
    int64_t gold = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto& item = pack->Items[i];
        // The icon texture is on only for entries that stand for an item; a currency entry uses
        // its sprite instead. A count label appears from 2 pieces on, so a single item carries no
        // "1".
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
    // The label is filled even when its panel is hidden: a pack with a discount of 0 must read
    // "0%" here while the line above expects the panel not to show.
    EXPECT_EQ(popup->_discount_1_Label->text(), std::to_string(pack->Discount) + "%");

    ASSERT_NE(player.Tap(popup->_buyByGemsPriceView->gameObject()), nullptr);
    Confirm();
    // The pack leaving the client's list is the sign that the client has taken in the answer. The
    // backend lives in the same process and can have charged the wallet earlier, so waiting on its
    // wallet alone could catch the client with its old balances.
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
    // Only weapons are looked up, in the store's "we" list and by the client's own IsBuyed mark.
    // Entries without an item, such as currency, and items of other kinds are skipped.
    for (const auto& item : pack->Items) {
        if (!item.Item || item.BankItemType != BankSetPack::BankPackageItemType::Weapon)
            continue;
        EXPECT_TRUE(Api().State().FindOwnedItem(Me(), "we", item.ID).has_value()) << item.ID;
        EXPECT_TRUE(item.Item->IsBuyed) << item.ID;
    }
    // The tab lists one pack less; the head bar counts to the new balances.
    EXPECT_TRUE(Drive([&] { return Views<PacksTabItemView>(packsTab).size() == listed - 1; }));
    auto* head = engine::FindObjectOfType<GameUI::MainMenuHead>();
    // The head bar runs its numbers up or down over several frames, so the shown values are
    // awaited rather than compared at once. Both have to match in the same frame.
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
    // Watches the panel of the same shop window, which is neither closed nor reopened: the
    // countdown has to start from the purchase itself. Before it, the checks above saw the
    // opposite state, with the panel hidden and the label for no premium showing.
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
    // The handler is called directly instead of through a tap, so no frame runs between the two
    // calls. Nothing the first one schedules for a later frame can be what stops the second.
    view->OnBuyBtnClicked();
    Confirm();
    // Comes after the question has been answered, when the purchase may still be on its way. It
    // must open no second question and send no second request, which the call count and the check
    // for popups below establish.
    view->OnBuyBtnClicked();
    const uint32_t reward = ShopCostHelper::GetSelectedShopPrice(view->Pack->RewardCost);
    ASSERT_TRUE(Drive([&] { return LocalUser::Money() == before.money + reward; })) << Errors();
    // A purchase left pending would block the next one of this pack, so the mark has to be gone
    // once the reward has arrived.
    EXPECT_FALSE(ShopManager::Instance()->IsPurchasePending(view->Pack.get()));
    // The balance alone is weak evidence, because the wait above ends as soon as the first reward
    // lands. The number of requests received shows directly that the extra calls sent nothing.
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
    // Only the backend's wallet is emptied. The client still counts its old gems, so its own check
    // lets the purchase through and the refusal has to come from the backend.
    emptied.gems = 0;
    Api().State().SetWallet(Me(), emptied);
    const int32_t money = LocalUser::Money(), gems = LocalUser::Gems();
    ASSERT_GT(gems, 0);

    ASSERT_NE(player.Tap(views[0]->_buyBtnPriceView->gameObject()), nullptr);
    Confirm();
    // The purchase question and the shortfall question are both a PromptPopup. Waiting for the
    // type alone could be satisfied by the first one while it closes, so the text is compared too.
    ASSERT_TRUE(Drive([&] {
        return PopupShown(PopupType::PromptPopup) &&
               PromptText() == engine::Localization::GetText("Popups/txtNotEnoughGems");
    })) << Errors();
    // The refusal must leave the client's numbers as they were: no reward credited and no gems
    // taken. They are not pulled down to the backend's 0 either.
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
    // Kept apart from the view, because the tab refills after the purchase and the chest's price
    // is still needed for the balance check at the end.
    const std::shared_ptr<Chest> chest = view->Chest;
    ASSERT_EQ(chest->Cost->SelectedVCost(), 0u) << "a gem-priced chest";
    const backend::Wallet before = Wallet();

    // Two taps: one question, one purchase.
    ASSERT_NE(player.Tap(view->_buyBtnPriceView->gameObject()), nullptr);
    view->OnBuyBtnClicked();
    Confirm();
    // Checked straight after the tap on yes, before any wait: the tab has to enter its waiting
    // state with the answer itself. The wait ends when the opening popup shows, and both signs of
    // it must be gone by then.
    EXPECT_TRUE(tab->IsWaiting());
    EXPECT_TRUE(Popup(PopupType::WaitingPopup) != nullptr);
    ASSERT_TRUE(Drive([] { return PopupShown(PopupType::ChestOpeningPopup); })) << Errors();
    EXPECT_FALSE(tab->IsWaiting());
    EXPECT_EQ(Popup(PopupType::WaitingPopup), nullptr);
    EXPECT_EQ(web.Calls("buy", "bch").size(), 1u);
    auto* opening = dynamic_cast<GameUI::ChestOpeningPopup*>(Popup(PopupType::ChestOpeningPopup));
    // TakeRewardBtnGO gives a plain pointer, which is wrapped in a Ref to fit the Shown overload.
    // The popup shows before this button does, so the contents of the chest are read only after
    // this second wait.
    ASSERT_TRUE(Drive([&] {
        return Shown(engine::Ref<engine::GameObject>(opening->TakeRewardBtnGO()));
    })) << Errors();
    EXPECT_FALSE(opening->_itemsPanel->CreatedViews().empty());
    ASSERT_NE(opening->CurrentChest(), nullptr);
    ASSERT_NE(opening->CurrentChest()->Result, nullptr);
    // A chest can hold currency itself, so its drops have to enter the expected balances. Drops of
    // other types are left out of the two sums.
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
    // Gold changes by the drops alone, since this chest is paid in gems. For gems, 100 before, a
    // price of 30 and a drop of 5 have to leave 75; a second charge would show here as 45.
    EXPECT_EQ(Wallet().money, before.money + goldDrops);
    EXPECT_EQ(LocalUser::Money(), Wallet().money);
    EXPECT_EQ(LocalUser::Gems(), Wallet().gems);
    ASSERT_TRUE(LocalUser::Instance()->ChestsToBuy().has_value());
    // The views are collected again, as those from the start of the test stand for the old offer.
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
    // Drops every answer to a chest purchase. With kAlways the fault outlasts the first request,
    // so a client that sends the purchase again meets it again and has to give up in the end.
    Api().Faults().Add("buy", "bch", backend::WebFault::Drop(), backend::WebFaults::kAlways);

    ASSERT_NE(player.Tap(views[0]->_buyBtnPriceView->gameObject()), nullptr);
    Confirm();
    EXPECT_TRUE(tab->IsWaiting());
    ASSERT_TRUE(Drive([] { return PopupShown(PopupType::GameErrorPopup); })) << Errors();
    // The failure road has to undo what the answer to the question started: the waiting state and
    // its popup. Left behind, they would keep the player waiting for a chest that will not come.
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
    // The expected text below speaks of gems, which fits only a chest without a gold price.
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
    // A refusal for lack of currency leaves by another road than a lost answer, with a question
    // instead of the error popup, but it has to end the tab's wait all the same.
    EXPECT_FALSE(tab->IsWaiting());
    EXPECT_EQ(Popup(PopupType::WaitingPopup), nullptr);
}

TEST_F(ClientShopTest, AnOfferedChestTheCatalogueLacksIsReportedAndShortListsStartAtTheLeft) {
    // Chest 3 is in the catalogue and 9999 is not. Of the two offered, one view must remain, and
    // the unknown id must be reported instead of breaking the tab. The offer is set before the
    // client starts, as it reaches the client with the profile.
    Api().Chests().SetOffered({3, 9999});
    ChestTab* tab = ToChestTab();
    ASSERT_NE(tab, nullptr) << Errors();
    const auto views = Views<ChestsTabItemView>(tab);
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0]->Chest->ID, 3);
    // The chest tab's short list starts at the left, unlike the bank tabs'.
    EXPECT_EQ(tab->_scrollView->contentPivot, engine::ui::UIWidget::Pivot::Left);
    EXPECT_TRUE(tab->_scrollView->disableDragIfFits);
    // The report may be handed over some frames after the tab has filled, so the log is searched
    // again on each pass until the line turns up or the time is over.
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
    // The card's background opens the chest's details, while its price button leads straight to
    // the purchase question. From the popup's own buy button on, the road is the one of the tab:
    // question, wait, opened chest, one request.
    ASSERT_NE(player.Tap(view->gameObject()->transform()->Find("Back")->gameObject()), nullptr);
    ASSERT_TRUE(Drive([] { return PopupShown(PopupType::ChestInfoPopup); }));
    auto* info = dynamic_cast<GameUI::ChestInfoPopup*>(Popup(PopupType::ChestInfoPopup));
    EXPECT_EQ(info->CurrentChest(), view->Chest);
    // The same popup has a form with only an OK button. Opened from the shop it has to show the
    // buy button in its place.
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
    // The term picks both the price read from the grenade's cost and the button tapped in the
    // popup. The pieces are what that button has to promise on its label and then add to the
    // player's stock.
    DurationType term;
    int32_t pieces;
};

TEST_F(ClientShopTest, BundlePopupsPriceEachTermInItsOwnCurrencyAndBuyThatBundle) {
    // A grenade priced in gold for a day and in gems for a week and a month.
    Json shopCatalogue = Api().Catalogue().Get(backend::CatalogueKind::Shop);
    // A reference into the copied catalogue, so the prices written next land in shopCatalogue; Set
    // then hands the whole of it back. The edit has to precede ToIdleMenu, because the client
    // builds its grenades from what it is served.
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
        // Filled in the same frame it is opened, before Drive runs any further ones, just as a
        // window would do it. The prices and labels checked below come from this call.
        popup->Fill(grenade);
        ASSERT_TRUE(Drive([] { return PopupShown(PopupType::BuyGrenadePopup); }));
        const auto& button = c.term == DurationType::DAY    ? popup->_smalest
                             : c.term == DurationType::WEEK ? popup->_middle
                                                            : popup->_biggest;
        // A gold price that is not 0 decides the currency. The day has 40 in gold, so its label
        // reads 40 with gold's sprites; the week has no gold price and 6 in gems, so it reads 6
        // with those of gems.
        const uint32_t soft = grenade->Shop_Cost()->VCost(c.term);
        const uint32_t hard = grenade->Shop_Cost()->RCost(c.term);
        EXPECT_EQ(
            player.Text(button.countLocParams->gameObject()),
            engine::Localization::GetText("Gui/txtPieces", {{"VALUE", std::to_string(c.pieces)}}));
        EXPECT_EQ(button.priceLabel->text(), std::to_string(soft != 0 ? soft : hard));
        EXPECT_EQ(button.priceSprite->spriteName(), ShopCostHelper::GetSelectedShopSprite(soft));
        EXPECT_EQ(button.btnSprite->spriteName(), ShopCostHelper::GetBuyBtnCostSprite(soft));

        const backend::Wallet before = Wallet();
        // A player without this grenade has no stored entry, so a default one stands in for it. In
        // the later rounds the count includes what the rounds before have bought.
        const int32_t owned =
            Api().State().FindOwnedItem(Me(), "gr", grenadeId).value_or(backend::OwnedItem{}).count;
        ASSERT_NE(player.Tap(button.btnSprite->gameObject()), nullptr);
        EXPECT_FALSE(PopupShown(PopupType::BuyGrenadePopup)) << "closed at once";
        // The store changes before the client has heard the answer, so the count alone is not
        // enough. Waiting for the pending mark to clear as well lets the client's balances settle
        // and leaves the next round free to buy the same grenade.
        ASSERT_TRUE(Drive([&] {
            const auto item = Api().State().FindOwnedItem(Me(), "gr", grenadeId);
            return item && item->count == owned + c.pieces &&
                   !ShopManager::Instance()->IsPurchasePending(grenade.get());
        })) << Errors();
        // Exactly one currency is charged per term: the day takes 40 gold and no gems, the week 6
        // gems and no gold. Charging both, or the wrong one, fails one of these two lines.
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
    // The packs are matched by index below, so the sizes must agree. Unlike the shop's gems tab,
    // this popup is given the full list and shows disabled packs too.
    ASSERT_EQ(items.size(), BankManager::GemPacks().size());
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(items[i]->GemsPack(), BankManager::GemPacks()[i]) << i;
    EXPECT_FALSE(popup->_buyBtn->isEnabled());
    // Nothing picked: the buy button does nothing.
    player.Tap(popup->_buyBtn->gameObject());
    EXPECT_TRUE(PopupShown(PopupType::GameMiniShopPopup));

    // Picks the second entry, so a popup that simply takes the first one would fail. The pick
    // shows in three places: SelectedItem, the enabled buy button and a background colour
    // different from an entry that is not picked.
    ASSERT_NE(player.Tap(items[1]->_backgroundSprite->gameObject()), nullptr);
    EXPECT_EQ(popup->SelectedItem(), items[1]);
    EXPECT_TRUE(popup->_buyBtn->isEnabled());
    EXPECT_NE(items[1]->_backgroundSprite->color(), items[0]->_backgroundSprite->color());
    // Buying here purchases nothing by itself: it closes the popup and opens the shop on its gems
    // tab.
    ASSERT_NE(player.Tap(popup->_buyBtn->gameObject()), nullptr);
    EXPECT_TRUE(Drive([] { return ShopOn(ShopTab::Gems); })) << Errors();
    EXPECT_EQ(Popup(PopupType::GameMiniShopPopup), nullptr);

    // An empty list: an empty grid and no buy.
    popup = popups->ShowPopup<GameUI::GameMiniShopPopup>(PopupType::GameMiniShopPopup);
    ASSERT_NE(popup, nullptr);
    // The popup is shown a second time, after a pick was made in the first round. Filled with
    // nothing, it must show neither the old entries nor a buy button enabled by the old pick.
    popup->Fill({});
    EXPECT_FALSE(popup->_buyBtn->isEnabled());
    EXPECT_TRUE(ShownChildren<GameUI::GameMiniShopPopupItem>(popup->_grid->transform()).empty());
}

// [SECTION] Home offers

// A sale-window date of the bank, `seconds` from the backend's now.
std::string BankDate(int64_t unixSeconds) {
    // Turns Unix seconds into the text form of the bank's sale dates. As an example, 0 gives
    // "1970-01-01 00:00:00" and 86399 gives "1970-01-01 23:59:59".
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    // Breaks the time down in UTC. With local time the sale windows would shift by the time zone
    // of the machine the test runs on, and an offer due to end in 60 seconds could be over
    // already.
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

// Adds the home screen's side: the banner strip, the premium panel and the catalogue that holds
// the items of the week. The purchase helpers of the shop tests stay available, as several offers
// lead into the shop.
class ClientOffersTest : public ClientShopTest {
protected:
    static Banners::BannersManager* Strip() {
        return engine::FindObjectOfType<Banners::BannersManager>();
    }
    static PremiumPanel* Premium() { return engine::FindObjectOfType<PremiumPanel>(); }
    // The banner chosen and its view made, filled and shown in full.
    static bool BannerSettled() {
        // While the strip changes over, CurrentBanner is already the new offer but the view still
        // carries the old one. Comparing the two makes this false during the change, and the alpha
        // test keeps it false until the strip has faded in completely.
        Banners::BannersManager* strip = Strip();
        Banners::BaseBanner* view = strip ? strip->CurrentBannerView() : nullptr;
        return view && view->Data() == strip->CurrentBanner() && Active(view) &&
               strip->GetComponent<engine::ui::UISprite>()->finalAlpha() >= 1.0f;
    }
    // The counterpart of EditBank for the sets catalogue, whose "week" list feeds the items of the
    // week. It has to run before the client starts for the same reason.
    void EditAssemblages(const std::function<void(Json&)>& edit) {
        Json sets = Api().Catalogue().Get(backend::CatalogueKind::Assemblage);
        edit(sets);
        Api().Catalogue().Set(backend::CatalogueKind::Assemblage, sets);
    }
    static int32_t FirstId(const Json& shop, const char* list, const char* key,
                           const char* items = "items") {
        // at() throws when a key or the first entry is missing, so a catalogue of another shape
        // ends the test with an error instead of giving a made-up id. Weapon parts keep their list
        // under "weap" instead of "items", which is what the last parameter is for.
        return shop.at(list).at(items).at(0).at(key).get<int32_t>();
    }
};

TEST_F(ClientOffersTest, TheWeekTableHoldsOneItemPerKindAndTheHomeShowsEach) {
    const Json shop = Api().Catalogue().Get(backend::CatalogueKind::Shop);
    // Every kind once; the weapon twice (the later one counts) and a record
    // with nothing in it, which takes the NONE place.
    const std::vector<std::pair<KXItemType, int32_t>> kinds = {
        {KXItemType::WEAPON, FirstId(shop, "weap", "w_id")},
        {KXItemType::ENHANCER, FirstId(shop, "enh", "e_id")},
        {KXItemType::WEAR, FirstId(shop, "wear", "w_id")},
        {KXItemType::TAUNT, FirstId(shop, "taunt", "t_id")},
        {KXItemType::BLUEPRINT, 1},
        {KXItemType::GRENADE, FirstId(shop, "gr", "id")},
        {KXItemType::ASEEMBLAGE, 2},
        {KXItemType::WEAPONPART, FirstId(shop, "part", "id", "weap")},
        {KXItemType::BOOSTERS, FirstId(shop, "bo", "id")}};
    // Assumes that the id after the first weapon's belongs to a weapon as well; the loop over the
    // shop's weapons further down fails if it does not.
    const int32_t featuredWeapon = FirstId(shop, "weap", "w_id") + 1;
    EditAssemblages([&](Json& sets) {
        Json week = Json::array();
        int32_t id = 1;
        for (const auto& [kind, item] : kinds)
            week.push_back({{"id", id++},
                            {"it", static_cast<int32_t>(kind)},
                            {"ii", item},
                            {"d", "<b>week</b> " + std::to_string(static_cast<int32_t>(kind))}});
        // Repeats kind 1, the weapon, after the loop has already written a weapon entry. Coming
        // later in the list it has to replace the first one, with both its item and its text
        // "again".
        week.push_back({{"id", 50}, {"it", 1}, {"ii", featuredWeapon}, {"d", "again"}});
        week.push_back(Json::object());
        sets["week"] = week;
    });
    ASSERT_TRUE(ToIdleMenu()) << Errors();

    const auto& table = WeekItemsManager::Instance()->WeekItems();
    // Eleven records are served: nine kinds, the repeated weapon and the empty one. The repeat
    // shares a place with the first weapon and the empty record takes NONE, which leaves ten.
    ASSERT_EQ(table.size(), kinds.size() + 1);
    for (const auto& [kind, item] : kinds) {
        SCOPED_TRACE(static_cast<int32_t>(kind));
        ASSERT_EQ(table.count(kind), 1u);
        EXPECT_EQ(table.at(kind)->ItemID(), kind == KXItemType::WEAPON ? featuredWeapon : item);
    }
    EXPECT_EQ(table.at(KXItemType::NONE)->ItemID(), 0);
    EXPECT_EQ(table.at(KXItemType::NONE)->Description(), "");
    // Only the featured weapon and set carry their entry.
    int32_t featured = 0;
    // Goes through all weapons and counts, so the weapon that lost its place to the later record
    // must not carry an entry any more. A null relation is the normal case for a weapon that is
    // not featured.
    for (const auto& weapon : ShopManager::Instance()->Weapons())
        if (weapon->WeekItemRel()) {
            ++featured;
            EXPECT_EQ(weapon->WeaponID(), featuredWeapon);
            EXPECT_EQ(weapon->WeekItemRel()->Description(), "again");
        }
    EXPECT_EQ(featured, 1);
    for (const auto& set : AssemblageManager::Instance()->Assemblages())
        EXPECT_EQ(set->WeekItemRel() != nullptr, set->ID() == 2) << set->ID();

    // The home screen: a row per kind in the kinds' order, named after the
    // catalogue's item, the description as the server wrote it.
    auto* panel = engine::FindObjectOfType<GameUI::WeekItemsPanel>();
    ASSERT_TRUE(Active(panel));
    const auto rows = ShownChildren<GameUI::WeekItemView>(panel->_grid->transform());
    ASSERT_EQ(rows.size(), table.size());
    // The table and the rows are walked side by side, so the rows have to follow the order of the
    // table. The equal sizes asserted above keep `entry` from running past the end.
    auto entry = table.begin();
    for (GameUI::WeekItemView* row : rows) {
        SCOPED_TRACE(static_cast<int32_t>(entry->first));
        EXPECT_EQ(row->Item(), entry->second);
        EXPECT_EQ(row->_nameLocLabel->term(), GameUI::WeekItemsPanel::NameTermOf(*entry->second));
        // The descriptions served here contain <b> tags, and they have to arrive with them: the
        // text is compared with the entry's own, not with a version freed of markup.
        EXPECT_EQ(player.Text(row->_descriptionLabel->gameObject()), entry->second->Description());
        ++entry;
    }
    // Every kind of the catalogues is named; blueprints have no names.
    for (const auto& [kind, item] : kinds)
        EXPECT_EQ(GameUI::WeekItemsPanel::NameTermOf(*table.at(kind)).empty(),
                  kind == KXItemType::BLUEPRINT)
            << static_cast<int32_t>(kind);
}

TEST_F(ClientOffersTest, TheSeedWeekReachesTheHome) {
    ASSERT_TRUE(ToIdleMenu()) << Errors();
    const Json seed = Api().Catalogue().Get(backend::CatalogueKind::Assemblage)["week"];
    ASSERT_GE(seed.size(), 2u);
    const auto& table = WeekItemsManager::Instance()->WeekItems();
    // Holds only while each record of the seed week has a kind of its own, because two records of
    // one kind share a place in the table.
    EXPECT_EQ(table.size(), seed.size());
    for (const Json& record : seed) {
        const auto kind = static_cast<KXItemType>(record["it"].get<int32_t>());
        ASSERT_EQ(table.count(kind), 1u);
        EXPECT_EQ(table.at(kind)->ItemID(), record["ii"].get<int32_t>());
        EXPECT_EQ(table.at(kind)->Description(), record["d"].get<std::string>());
    }
    auto* panel = engine::FindObjectOfType<GameUI::WeekItemsPanel>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(ShownChildren<GameUI::WeekItemView>(panel->_grid->transform()).size(), seed.size());
}

TEST_F(ClientOffersTest, BannersRotateTheSetPacksEveryFiveSecondsAndNeverTheRest) {
    ASSERT_TRUE(ToIdleMenu()) << Errors();
    Banners::BannersManager* strip = Strip();
    ASSERT_TRUE(Active(strip));
    // Builds the expected rotation from the bank itself: the packs whose level range contains the
    // player's level, both bounds included, in catalogue order. The strip's high list has to match
    // it entry by entry.
    std::vector<int32_t> high;
    for (const auto& pack : BankManager::UniqueSetPacks())
        if (pack->LevelMin <= LocalUser::Level() && LocalUser::Level() <= pack->LevelMax)
            high.push_back(pack->ID);
    ASSERT_GE(high.size(), 2u);
    const auto& lists = strip->BannersList();
    std::vector<int32_t> listed;
    for (const auto& data : lists.at(Banners::BannerPriority::High)) {
        EXPECT_EQ(data->Type, Banners::BannerType::BankSet);
        listed.push_back(data->ItemID());
    }
    EXPECT_EQ(listed, high);
    // Gems and premium are listed behind the packs, in this order. The test's later steps expect
    // to see set packs only, as the normal list has to wait while the high one has entries.
    ASSERT_EQ(lists.at(Banners::BannerPriority::Normal).size(), 2u);
    EXPECT_EQ(lists.at(Banners::BannerPriority::Normal)[0]->Type, Banners::BannerType::BankGems);
    EXPECT_EQ(lists.at(Banners::BannerPriority::Normal)[1]->Type, Banners::BannerType::BankPremium);

    ASSERT_TRUE(Drive(BannerSettled));
    std::vector<int32_t> shown{strip->CurrentBanner()->ItemID()};
    double changedAt = 0.0;
    // Two full rounds, so the wrap from the last pack to the first is passed twice. With three
    // packs there are six changes and seven banners in `shown`: places 0, 1, 2, 0, 1, 2, 0.
    for (size_t step = 0; step < 2 * high.size(); ++step) {
        const auto before = strip->CurrentBanner();
        ASSERT_TRUE(
            web.Drive([&] { return strip->CurrentBanner() != before; }, std::chrono::seconds(120)));
        const double now = engine::Time::realtimeSinceStartup();
        // Measured from the first change on: the first banner came with the menu.
        if (step > 0) {
            EXPECT_NEAR(now - changedAt, strip->ROTATE_TIME, 0.05) << step;
        }
        // The time runs from one change of the current offer to the next, so the fade and the wait
        // for the settled banner are part of the period. Stamping it after the wait instead would
        // make the measured period too short.
        changedAt = now;
        // The old banner stays while the strip hides.
        EXPECT_EQ(strip->CurrentBannerView()->Data(), before);
        ASSERT_TRUE(Drive(BannerSettled));
        EXPECT_EQ(strip->CurrentBannerView()->Data()->Type, Banners::BannerType::BankSet);
        shown.push_back(strip->CurrentBanner()->ItemID());
    }
    // The place of the n-th banner is n modulo the number of packs. This expects the rotation to
    // begin with the first pack of the list and to skip or repeat none.
    std::vector<int32_t> expected;
    for (size_t i = 0; i < shown.size(); ++i)
        expected.push_back(high[i % high.size()]);
    EXPECT_EQ(shown, expected);
    // The view shows its offer: title, and the countdown only with a sale end.
    Banners::BaseBanner* view = strip->CurrentBannerView();
    EXPECT_EQ(view->_nameLocLabel->term(), strip->CurrentBanner()->NameTerm);
    // An offer without a sale end has no duration, which is tested before the seconds are read.
    const auto duration = strip->CurrentBanner()->GetDuration();
    EXPECT_EQ(Active(view->_timerPanel.Get()), duration && duration->TotalSec() > 0);
}

TEST_F(ClientOffersTest, AnEndedOfferLeavesTheRotationAndTheNormalOnesFollowTheLast) {
    // The sale windows are laid around the backend's own clock, not that of the machine, since the
    // client's countdowns run on the time it is told.
    const int64_t now = Api().Now();
    EditBank([now](Json& bank) {
        // Both offers start from the same pack, made fit for any player from level 1 to 99, free
        // of a SystemName and on sale for an hour already. They differ in id and end: one ends
        // after 60 seconds, the other after 90, so for a while a single pack is left.
        Json pack = bank["bpack"][0];
        pack["l"] = 1;
        pack["lM"] = 99;
        pack["sn"] = "";
        pack["sD"] = BankDate(now - 3600);
        Json first = pack, second = pack;
        first["i"] = 1;
        first["eD"] = BankDate(now + 60);
        second["i"] = 2;
        second["eD"] = BankDate(now + 90);
        bank["bpack"] = Json::array({first, second});
    });
    ASSERT_TRUE(ToIdleMenu()) << Errors();
    Banners::BannersManager* strip = Strip();
    ASSERT_TRUE(Drive(BannerSettled));
    ASSERT_EQ(strip->BannersList().at(Banners::BannerPriority::High).size(), 2u);
    // The banners count down with their packs, each on a countdown of its own.
    for (const auto& data : strip->BannersList().at(Banners::BannerPriority::High)) {
        const auto& packs = BankManager::UniqueSetPacks();
        const auto pack = std::find_if(packs.begin(), packs.end(),
                                       [&](const auto& p) { return p->ID == data->ItemID(); });
        ASSERT_NE(pack, packs.end());
        ASSERT_NE(data->GetDuration(), nullptr);
        // Compares pointers: a countdown shared by pack and banner would be the same object. The
        // next line then makes sure the two still agree to within a second.
        EXPECT_NE(data->GetDuration(), (*pack)->GetDuration());
        EXPECT_NEAR(data->GetDuration()->TotalSec(), (*pack)->GetDuration()->TotalSec(), 1);
    }
    std::vector<Banners::BannerType> seen;
    bool normalWhileHigh = false;
    // Looks at the strip on each pass, not just at the end. `seen` takes a kind only when it
    // changes, and the flag records a normal offer shown while a pack was still listed. The run
    // ends once the gems banner is settled, well within the 240 seconds given for sales of 60 and
    // 90.
    ASSERT_TRUE(web.Drive(
        [&] {
            const auto& current = strip->CurrentBanner();
            if (seen.empty() || seen.back() != current->Type)
                seen.push_back(current->Type);
            if (current->Priority() == Banners::BannerPriority::Normal &&
                !strip->BannersList().at(Banners::BannerPriority::High).empty())
                normalWhileHigh = true;
            return current->Type == Banners::BannerType::BankGems && BannerSettled();
        },
        std::chrono::seconds(240)))
        << Errors();
    EXPECT_FALSE(normalWhileHigh);
    EXPECT_TRUE(strip->BannersList().at(Banners::BannerPriority::High).empty());
    EXPECT_EQ(seen.front(), Banners::BannerType::BankSet);
    // Gems and premium go on alternating.
    const auto gems = strip->CurrentBanner();
    // A change alone would be true while the strip is still hiding, so the new banner has to be
    // settled too. With the high list empty, the next one after gems can only be premium.
    ASSERT_TRUE(web.Drive([&] { return strip->CurrentBanner() != gems && BannerSettled(); },
                          std::chrono::seconds(60)));
    EXPECT_EQ(strip->CurrentBanner()->Type, Banners::BannerType::BankPremium);
}

TEST_F(ClientOffersTest, OneBannerStaysWithoutRotating) {
    // Without packs and gem offers, premium is the only banner left.
    EditBank([](Json& bank) {
        bank["bpack"] = Json::array();
        bank["bgem"] = Json::array();
    });
    ASSERT_TRUE(ToIdleMenu()) << Errors();
    Banners::BannersManager* strip = Strip();
    ASSERT_TRUE(Drive(BannerSettled));
    EXPECT_EQ(strip->CurrentBanner()->Type, Banners::BannerType::BankPremium);
    Banners::BaseBanner* view = strip->CurrentBannerView();
    // Waits three whole rotation periods by the engine's clock, long enough for a strip that still
    // rotates to have changed its view.
    const double until = engine::Time::realtimeSinceStartup() + 3 * strip->ROTATE_TIME;
    ASSERT_TRUE(web.Drive([&] { return engine::Time::realtimeSinceStartup() >= until; },
                          std::chrono::seconds(120)));
    // The view must be the same object, so a strip that hides and rebuilds the same offer fails as
    // well. FLT_MAX as the next rotation time stands for one that does not come due.
    EXPECT_EQ(strip->CurrentBannerView(), view);
    EXPECT_EQ(strip->NextRotate(), FLT_MAX);
}

// One case per kind of offer: the banner that has to show when the bank holds nothing else, and
// the shop tab a tap on it has to open. The name becomes the last part of the test's name.
struct BannerTapCase {
    const char* name;
    Banners::BannerType kind;
    ShopTab tab;
};

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface. TestWithParam would bring a second Test base along.
class ClientBannerTapTest : public ClientOffersTest,
                            public ::testing::WithParamInterface<BannerTapCase> {};

TEST_P(ClientBannerTapTest, ATapOnTheStripOpensTheShopOnTheOffersTab) {
    const BannerTapCase c = GetParam();
    // Only the offers of the case's kind are left in the bank.
    EditBank([&](Json& bank) {
        if (c.kind != Banners::BannerType::BankSet)
            bank["bpack"] = Json::array();
        if (c.kind != Banners::BannerType::BankGems)
            bank["bgem"] = Json::array();
        if (c.kind != Banners::BannerType::BankPremium)
            bank["prem"] = Json::array();
    });
    ASSERT_TRUE(ToIdleMenu()) << Errors();
    ASSERT_TRUE(Drive(BannerSettled));
    EXPECT_EQ(Strip()->CurrentBanner()->Type, c.kind);
    ASSERT_NE(player.Tap(Strip()->gameObject()), nullptr);
    EXPECT_TRUE(Drive([&] { return ShopOn(c.tab); })) << Errors();
}

// The last argument names each case after its parameter, such as
// Kinds/ClientBannerTapTest.ATapOnTheStripOpensTheShopOnTheOffersTab/Gems. googletest accepts only
// letters, digits and underscores there and needs the names to differ, which a new case has to
// respect.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ClientBannerTapTest,
    ::testing::Values(BannerTapCase{"Set", Banners::BannerType::BankSet, ShopTab::Packs},
                      BannerTapCase{"Gems", Banners::BannerType::BankGems, ShopTab::Gems},
                      BannerTapCase{"Premium", Banners::BannerType::BankPremium, ShopTab::Premium}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClientOffersTest, TheMostAttractiveGemPackAndPremiumOfferGetTheBanners) {
    struct Case {
        const char* name;
        std::vector<std::pair<int32_t, bool>> gems;  // discount, hit
        std::vector<size_t> chosen;                  // the places that may be chosen
    };
    // The hit wins over any discount; else the largest discount, the earlier
    // of two; else any enabled pack (the last one is disabled below).
    const std::vector<Case> cases = {{"hit", {{20, false}, {30, false}, {0, true}}, {2}},
                                     {"discount", {{20, false}, {30, false}, {0, false}}, {1}},
                                     {"equal", {{30, false}, {30, false}, {0, false}}, {0}},
                                     {"none", {{0, false}, {0, false}, {0, false}}, {0, 1}}};
    // The menu is needed only so that the bank is loaded: its first three gem packs serve as
    // patterns for the made-up ones, which is why at least three must exist.
    ASSERT_TRUE(ToIdleMenu()) << Errors();
    const auto& real = BankManager::GemPacks();
    ASSERT_GE(real.size(), 3u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::shared_ptr<BankGemPack>> packs;
        for (size_t i = 0; i < c.gems.size(); ++i) {
            // A copy of the real pack, so that the changed ids, discounts and hits do not reach
            // the bank. The id is set to the place in the case, which lets the drawn id be
            // compared with `chosen` directly.
            auto pack = std::make_shared<BankGemPack>(*real[i]);
            pack->ID = static_cast<int32_t>(i);
            pack->Discount = c.gems[i].first;
            pack->IsHit = c.gems[i].second;
            // Every pack but the last is enabled; the last one only if it has a discount or is the
            // hit. In "hit" the third pack stays enabled and wins, while in "none" it is disabled
            // and only places 0 and 1 may be drawn.
            pack->IsEnable = i + 1 < c.gems.size() || c.gems[i].first > 0 || c.gems[i].second;
            packs.push_back(pack);
        }
        std::set<size_t> drawn;
        // The choice is repeated on 40 fixed seeds, so the result is the same on each run. Where
        // the rule picks one pack, all draws must agree; in "none" both places have to turn up, so
        // a choice that simply takes the first pack fails.
        for (uint32_t seed = 0; seed < 40; ++seed) {
            engine::Random::InitState(seed);
            auto best = Banners::BannersManager::GetMostSuitableOffer(packs);
            ASSERT_NE(best, nullptr);
            drawn.insert(static_cast<size_t>(best->ID));
        }
        EXPECT_EQ(drawn, std::set<size_t>(c.chosen.begin(), c.chosen.end()));
    }
    EXPECT_EQ(
        Banners::BannersManager::GetMostSuitableOffer(std::vector<std::shared_ptr<BankPremium>>{}),
        nullptr);
}

TEST_F(ClientOffersTest, ExtendingPremiumBuysTheFirstOfferAndTheClockShowsItsTime) {
    ASSERT_TRUE(ToIdleMenu()) << Errors();
    PremiumPanel* panel = Premium();
    ASSERT_TRUE(Active(panel));
    PremiumStateController* state = panel->_stateController.Get();
    ASSERT_FALSE(LocalUser::Instance()->HavePremium());
    EXPECT_TRUE(Shown(state->_nonPremiumState));
    EXPECT_FALSE(Shown(state->_premiumState));
    EXPECT_FLOAT_EQ(state->_premiumWidget->alpha(), state->inactiveAlpha);
    EXPECT_FLOAT_EQ(state->_nonPremiumWidget->alpha(), 1.0f);
    const std::shared_ptr<BankPremium> first = BankManager::Premiums().front();
    // If the offer cost more than the player has, the tap would bring up the shortfall question,
    // and Confirm would answer that one instead of buying.
    ASSERT_LE(first->Cost.SelectedRCost(), static_cast<uint32_t>(LocalUser::Gems()));
    const backend::Wallet before = Wallet();

    ASSERT_NE(player.Tap(panel->transform()->Find("BtnExtend")->gameObject()), nullptr);
    Confirm();
    // The two states swap as a pair: the object shown changes over, and so does the dimming, with
    // the inactive side at inactiveAlpha and the active one at 1.
    ASSERT_TRUE(Drive([&] { return Shown(state->_premiumState); })) << Errors();
    EXPECT_FALSE(Shown(state->_nonPremiumState));
    EXPECT_FLOAT_EQ(state->_premiumWidget->alpha(), 1.0f);
    EXPECT_FLOAT_EQ(state->_nonPremiumWidget->alpha(), state->inactiveAlpha);
    EXPECT_EQ(Wallet().gems, before.gems - first->Cost.SelectedRCost());
    EXPECT_GT(Api().State().Profile(Me()).premiumEnd, 0);

    // The clock follows the ticker: whole hours, then minutes and seconds.
    const auto clockOf = [](int64_t s) {
        char text[32];
        std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                      static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
        return std::string(text);
    };
    const auto duration = LocalUser::PremiumData()->GetDuration();
    const int64_t from = duration->TotalSec();
    // At least two seconds have to pass, so the label compared next cannot be the one drawn when
    // premium started: it must have followed the countdown.
    ASSERT_TRUE(Drive([&] { return duration->TotalSec() <= from - 2; }));
    EXPECT_EQ(panel->_premiumTimerWidgetLabel->text(), clockOf(duration->TotalSec()));
    // Checks the expectation's own helper: 25 hours and 61 seconds are 90061 seconds, which gives
    // 25 hours, 1 minute and 1 second. Hours run on past 24 instead of turning into days.
    EXPECT_EQ(clockOf(25 * 3600 + 61), "25:01:01");
}

TEST_F(ClientOffersTest, ExtendingWithTooLittleCurrencyOffersTheMiniShopAndBuysNothing) {
    EditBank([](Json& bank) {
        for (Json& premium : bank["prem"])
            premium["sc"]["tPr"] = 100000;
    });
    ASSERT_TRUE(ToIdleMenu()) << Errors();
    PremiumPanel* panel = Premium();
    ASSERT_TRUE(Active(panel));
    engine::GameObject* extend = panel->transform()->Find("BtnExtend")->gameObject();
    const backend::Wallet before = Wallet();
    // The same button is tapped twice, answered with no and then with yes. No comes first because
    // yes leaves the mini-shop open, which would then cover the panel.
    for (const char* answer : {"BtnNo", "BtnYes"}) {
        SCOPED_TRACE(answer);
        ASSERT_NE(player.Tap(extend), nullptr);
        ASSERT_TRUE(Drive([] { return PopupShown(PopupType::PromptPopup); })) << Errors();
        EXPECT_EQ(PromptText(), engine::Localization::GetText("Popups/txtNotEnoughGems"));
        ASSERT_NE(player.Tap(Button(PopupType::PromptPopup, answer)), nullptr);
        ASSERT_TRUE(Drive([] { return Popup(PopupType::PromptPopup) == nullptr; }));
        const bool buy = std::string(answer) == "BtnYes";
        if (buy) {
            ASSERT_TRUE(Drive([] { return PopupShown(PopupType::GameMiniShopPopup); }));
        } else {
            // After a no there is nothing to wait for, so ten frames are run to give a mini-shop
            // opened by mistake the time to appear.
            for (int i = 0; i < 10; ++i)
                web.Frame();
        }
        EXPECT_EQ(PopupShown(PopupType::GameMiniShopPopup), buy);
    }
    auto* mini = dynamic_cast<GameUI::GameMiniShopPopup*>(Popup(PopupType::GameMiniShopPopup));
    ASSERT_NE(mini, nullptr);
    EXPECT_EQ(ShownChildren<GameUI::GameMiniShopPopupItem>(mini->_grid->transform()).size(),
              BankManager::GemPacks().size());
    EXPECT_EQ(Wallet().gems, before.gems);
    EXPECT_EQ(Api().State().Profile(Me()).premiumEnd, 0);
    EXPECT_FALSE(LocalUser::Instance()->HavePremium());
}

TEST_F(ClientOffersTest, ARefusedPremiumPurchaseKeepsTheLookThePlayerHas) {
    // Cheap enough to buy twice.
    EditBank([](Json& bank) {
        for (Json& premium : bank["prem"])
            premium["sc"]["tPr"] = 50;
    });
    ASSERT_TRUE(ToIdleMenu()) << Errors();
    PremiumPanel* panel = Premium();
    PremiumStateController* state = panel->_stateController.Get();
    engine::GameObject* extend = panel->transform()->Find("BtnExtend")->gameObject();
    ASSERT_NE(player.Tap(extend), nullptr);
    Confirm();
    ASSERT_TRUE(Drive([&] { return Shown(state->_premiumState); })) << Errors();
    // A second extension the backend refuses: premium still runs.
    Api().Faults().Add("buy", "bprem", backend::WebFault::ErrorCode(100));
    bool refused = false;
    // The handler writes to `refused` through a reference. The subscription is declared after it
    // and so is destroyed before it, which keeps the handler from outliving the flag.
    engine::Subscription seen = ShopManager::Instance()->OnPremiumBought.Subscribe(
        [&](const std::shared_ptr<BankPremium>&, bool success) { refused = !success; });
    ASSERT_NE(player.Tap(extend), nullptr);
    Confirm();
    // A refusal leaves the panel as it was, so there is no change on screen to wait for; the event
    // is the only sign that the answer has arrived.
    ASSERT_TRUE(Drive([&] { return refused; })) << Errors();
    EXPECT_TRUE(Shown(state->_premiumState));
    EXPECT_FALSE(Shown(state->_nonPremiumState));
}

TEST_F(ClientOffersTest, TheReclaimPanelDrawsEveryPackOnSaleAtThePlayersLevel) {
    EditBank([](Json& bank) {
        // Two packs on sale at level 1, one above it and one whose sale ended.
        Json base = bank["bpack"][0];
        base["sn"] = "";
        base["sD"] = "2024-01-01 00:00:00";
        base.erase("eD");
        // Four copies of one pack that differ only where it matters: 1 and 2 stay on sale, 3 asks
        // for level 10, and 4 had its end in the past. Only 1 and 2 may be drawn.
        Json a = base, b = base, high = base, ended = base;
        a["i"] = 1;
        b["i"] = 2;
        high["i"] = 3;
        high["l"] = 10;
        ended["i"] = 4;
        ended["eD"] = "2024-06-01 00:00:00";
        bank["bpack"] = Json::array({a, b, high, ended});
    });
    ASSERT_TRUE(ToIdleMenu()) << Errors();
    auto* panel = engine::FindObjectOfType<GameUI::ReclaimPanel>();
    ASSERT_TRUE(Active(panel));
    ASSERT_NE(panel->Pack(), nullptr);
    // Starts with what the home's own panel drew, so that draw has to obey the rule as well.
    std::set<int32_t> drawn{panel->Pack()->ID};
    // Each wake draws again: copies of the home's panel, on many seeds.
    for (uint32_t seed = 0; seed < 30; ++seed) {
        engine::Random::InitState(seed);
        // The copy draws its pack while it is being created, so the random state has to be set
        // before this line. Its pack can be read at once, without running a frame.
        auto* copy = engine::Instantiate(panel, panel->transform()->parent());
        ASSERT_NE(copy->Pack(), nullptr);
        drawn.insert(copy->Pack()->ID);
        EXPECT_EQ(copy->_nameLoc->term(), copy->Pack()->NameTerm());
        EXPECT_EQ(copy->_priceLabel->text(),
                  Utils::GetMoneyFormattedStr(static_cast<int32_t>(
                      ShopCostHelper::GetSelectedShopPrice(copy->Pack()->ShopCost))));
        EXPECT_EQ(copy->_priceIcon->spriteName(),
                  ShopCostHelper::GetSelectedShopSprite(copy->Pack()->ShopCost));
        EXPECT_FALSE(Shown(copy->_discountBack));
        // Removed at once, not at the end of a frame: no frame runs in this loop, and the copies
        // would otherwise pile up beside the real panel.
        engine::DestroyImmediate(copy->gameObject());
    }
    // Equality asks for two things: neither the pack above the player's level nor the ended one
    // was drawn, and over 31 draws both allowed packs came up.
    EXPECT_EQ(drawn, (std::set<int32_t>{1, 2}));
}

TEST_F(ClientOffersTest, TheSetPopupRatesItsWeaponsInStars) {
    ASSERT_TRUE(ToIdleMenu());
    ShopWindow* shop = OpenShop(ShopTab::Packs);
    ASSERT_NE(shop, nullptr);
    auto* packsTab = dynamic_cast<PacksTab*>(shop->GetShopTab(ShopTab::Packs));
    // Ends up as the first pack with a weapon among its items. The test for null inside the loops
    // keeps later packs from replacing it.
    PacksTabItemView* withWeapon = nullptr;
    for (auto* view : Views<PacksTabItemView>(packsTab))
        for (const auto& entry : view->Pack->Items)
            if (!withWeapon && dynamic_cast<const Weapon*>(entry.Item.get()))
                withWeapon = view;
    ASSERT_NE(withWeapon, nullptr);
    ASSERT_NE(player.Tap(withWeapon->transform()->Find("Back")->gameObject()), nullptr);
    ASSERT_TRUE(Drive([] { return PopupShown(PopupType::BankSetsPopup); }));
    auto* popup = dynamic_cast<GameUI::BankSetsPopup*>(Popup(PopupType::BankSetsPopup));
    const auto entries = ShownChildren<GameUI::BankSetsPopupScrollItem>(popup->_grid->transform());
    int32_t weapons = 0;
    // Counts a star as lit only when its active sprite is on and its inactive one off, so a star
    // showing both does not count.
    const auto lit = [](GameUI::Old::WeaponsStarsPanel* row) {
        int32_t count = 0;
        for (const auto& star : row->_rates)
            count += star->_activeStar->enabled() && !star->_unactiveStar->enabled();
        return count;
    };
    for (GameUI::BankSetsPopupScrollItem* entry : entries) {
        const auto* item = entry->_nameLocLabel ? entry : nullptr;
        ASSERT_NE(item, nullptr);
        GameUI::Old::WeaponStarsTable* stars = entry->_starsTable.Get();
        const Weapon* weapon = nullptr;
        // An entry is matched to its weapon by the name term on its label, as the pack's list is
        // searched anew for each entry. No match means the entry is some other item, and its star
        // table has to be hidden.
        for (const auto& e : withWeapon->Pack->Items)
            if (auto* w = dynamic_cast<const Weapon*>(e.Item.get());
                w && entry->_nameLocLabel->term() == w->Name())
                weapon = w;
        EXPECT_EQ(Active(stars), weapon != nullptr);
        if (!weapon)
            continue;
        ++weapons;
        const std::pair<GameUI::Old::WeaponsStarsPanel*, float> rows[] = {
            {stars->_damagePanel.Get(), weapon->Damage()},
            {stars->_fireratePanel.Get(), weapon->Rapidity()},
            {stars->_accuracyPanel.Get(), weapon->Deviation()},
            {stars->_rangePanel.Get(), weapon->Distance()}};
        for (const auto& [row, value] : rows) {
            EXPECT_EQ(Active(row), value != 0.0f);
            if (value != 0.0f) {
                // Part of a star counts as a whole one, and the row's length is the upper limit:
                // 2.5 lights three, and 7.2 on a row of five lights five.
                EXPECT_EQ(lit(row), std::min<int32_t>(static_cast<int32_t>(std::ceil(value)),
                                                      static_cast<int32_t>(row->_rates.size())));
            }
        }
    }
    // The star checks are skipped for entries that are no weapons, so at least one weapon has to
    // have been rated for the loop to mean anything.
    EXPECT_GE(weapons, 1);

    // A row's rule, on the popup's own row.
    GameUI::Old::WeaponsStarsPanel* row = nullptr;
    for (GameUI::BankSetsPopupScrollItem* entry : entries)
        if (Active(entry->_starsTable.Get()))
            row = entry->_starsTable->_damagePanel.Get();
    ASSERT_NE(row, nullptr);
    // Covers a value below one, a fraction, a whole number that must not be rounded up any
    // further, and a value of five.
    const std::pair<float, int32_t> values[] = {{0.5f, 1}, {2.5f, 3}, {3.0f, 3}, {5.0f, 5}};
    for (const auto& [value, count] : values) {
        row->SetStars(value);
        EXPECT_TRUE(Active(row)) << value;
        EXPECT_EQ(lit(row), count) << value;
        // Unlit stars stay in the row and merely show their inactive look, so the row keeps its
        // width whatever the value.
        for (const auto& star : row->_rates)
            EXPECT_TRUE(Active(star.Get())) << value;
    }
    // A value of 0 switches off the row itself instead of showing it with no star lit. activeSelf
    // reads the row's own switch, so a hidden parent could not make this pass by accident.
    row->SetStars(0.0f);
    EXPECT_FALSE(row->gameObject()->activeSelf());
}

}  // namespace
