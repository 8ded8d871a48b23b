// Purchases with in-game currency and the chest operations in the client as
// its set-up wires them: the start-up road to "Menu" against the local
// backend, then purchases made the way the windows make them, checked
// against the backend's store, the game-logic server's change reports, the
// profile and the analytics provider.

#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/platform/scripted_platform.h"
#include "engine/settings/settings.h"
#include "engine/ui/ui_localize.h"
#include "game/net/auth.h"
#include "game/net/realtime/connection_manager.h"
#include "game/net/realtime/gm_network_manager.h"
#include "game/profile/equipment_slots.h"
#include "game/profile/inventory.h"
#include "game/profile/local_user.h"
#include "game/profile/player_view.h"
#include "game/profile/weapon_slot.h"
#include "game/shop/inventory_chests.h"
#include "game/shop/shop_chests_manager.h"
#include "game/shop/shop_manager.h"
#include "game/ui/prompt_popup.h"
#include "tests/game/scenes/main_loading_chain_fixture.h"
#include "tests/support/event_recorder.h"

namespace {

using Charge = ShopManager::Charge;

// The "k" of a signed text: what the backend signed it for.
std::string SignedFor(const std::string& req) {
    // The text starts with a payload written as pairs of hex digits up to the first dot. For
    // example, "7b7d.x" has its dot at 4, so the pairs 7b and 7d give "{}", which has no "k" and
    // returns an empty string.
    const size_t dot = req.find('.');
    std::string payload;
    // Without a dot the loop does not run and the payload stays empty.
    for (size_t i = 0; i + 1 < dot && dot != std::string::npos; i += 2)
        payload += static_cast<char>(std::stoi(req.substr(i, 2), nullptr, 16));
    // With exceptions switched off, text that is not JSON gives a discarded value. That is not an
    // object, so the result is an empty string instead of a throw.
    auto json = nlohmann::json::parse(payload, nullptr, false);
    return json.is_object() ? json.value("k", std::string()) : std::string();
}

// Each test starts with a signed-in player in "Menu" and a live game-logic session. Helpers then
// compare three views of a purchase: the client's profile, the backend's store and the reports
// that reached the game-logic server.
class ShopPurchasesTest : public test::MainLoadingChainTest {
protected:
    // The order counts: the user ID is read once the start-up has reached "Menu", and the hub is
    // restarted after that. A fatal failure here keeps the test body from running.
    void SetUp() override {
        Start();
        ASSERT_TRUE(DriveToScene("Menu"));
        user = static_cast<uint32_t>(Auth::UserID());
        shop = ShopManager::Instance();
        // The menu scene connects the hub; the fixture's small "Menu" does not.
        ConnectionManager::Instance()->Restart();
        // The game-logic session is up, so forwarded texts reach its server.
        ASSERT_TRUE(web.Drive([] {
            // The manager may still be null while the connection is being made, so it is checked
            // before Connected.
            GMNetworkManager* gm = ConnectionManager::GMNetworkManager();
            return gm && gm->Connected();
        }));
    }

    // Gives the backend's live state by reference, so tests can read the stored wallet and items
    // without a request.
    backend::Store& Store() { return server.local.Api().State(); }
    std::vector<backend::GameLogicChange> Changes() {
        return server.local.GameLogic().Changes(user);
    }
    // Null when no prompt is shown, which the tests also use to prove that nothing was asked.
    GameUI::PromptPopup* Question() { return Shown<GameUI::PromptPopup>(PopupType::PromptPopup); }
    // Answers the purchase question shown now.
    void Answer(bool yes) {
        // The assertion leaves just this helper and not the calling test; the failure is still
        // recorded.
        GameUI::PromptPopup* q = Question();
        ASSERT_NE(q, nullptr);
        if (yes)
            q->OnYesBtnClicked();
        else
            q->OnNoBtnClicked();
        // One frame lets the click take effect before the test looks at popups or calls.
        web.Frame();
    }
    // count is the total number of calls seen for the act, not the number of new ones, so callers
    // note the total beforehand and pass it plus one.
    bool DriveCalls(const std::string& act, size_t count) {
        return web.Drive([&] { return web.Calls("buy", act).size() >= count; });
    }
    // The Add2Inventory reports received since `from`.
    std::vector<std::string> ForwardedSince(size_t from) {
        // from is a position in Changes(), taken by the caller before the purchase. Reports of
        // another kind, or whose data is not text, are left out.
        std::vector<std::string> texts;
        const auto all = Changes();
        for (size_t i = from; i < all.size(); ++i)
            if (all[i].kind == 1)
                if (const auto* req = all[i].data.If<std::string>())
                    texts.push_back(*req);
        return texts;
    }
    std::vector<std::string> AnalyticsNames() const {
        std::vector<std::string> names;
        for (const auto& e : platform.analytics->events)
            names.push_back(e.name);
        return names;
    }
    template <class T>
    std::shared_ptr<T> Unowned(const std::vector<std::shared_ptr<T>>& list,
                               const std::function<bool(const ShopCost&)>& fits) {
        // Gives the first item whose price fits and which the player lacks, judged both by the
        // inventory and by the item's own IsBuyed flag. Null means the shop has none, so callers
        // assert on it.
        for (const auto& item : list)
            if (item && item->Shop_Cost() && fits(*item->Shop_Cost()) &&
                !Inventory::Instance()->IsHaveWithID(item.get()) && !item->IsBuyed)
                return item;
        return nullptr;
    }

    engine::platform::ScriptedPlatform platform = engine::platform::ScriptedPlatform::Install();
    // Stays 0 until SetUp has signed in; every look into the backend's store uses this ID.
    uint32_t user = 0;
    ShopManager* shop = nullptr;
};

bool SoftDay(const ShopCost& c) {
    // The selected price must differ from TimePVCost, so that a charge at the wrong one of the two
    // would show up in the wallet.
    return c.SelectedDuration() == DurationType::DAY && c.SelectedVCost() > 0 &&
           c.TimePVCost() != c.SelectedVCost();
}
bool HardOnly(const ShopCost& c) {
    // The gold price must be 0, because a cost with both prices set is charged in gold.
    return c.SelectedVCost() == 0 && c.SelectedRCost() > 0;
}
bool Soft(const ShopCost& c) {
    // The upper bound is exclusive: 2999 fits and 3000 does not.
    return c.SelectedVCost() > 0 && c.SelectedVCost() < 3000;
}

// One purchase of each kind and term, each checked end to end.
TEST_F(ShopPurchasesTest, EachKindSettlesItsTestedPriceForwardsItsSignedTextAndApplies) {
    // One row describes a purchase from start to finish. start makes the purchase and says what to
    // expect of it, and the loop below does the checks common to all rows before it runs the row's
    // own check.
    struct Case {
        std::string name;
        std::string act;
        // Starts the purchase; gives the query fragment after the act, the
        // charge expected and whether a question is asked.
        std::function<std::tuple<std::string, Charge, bool>()> start;
        std::string analytic;
        std::string storeKind;
        int32_t storeId = 0;
        // The client's side after the answer: term, count, equipment.
        std::function<void()> check;
    };
    std::vector<Case> cases;
    // Seconds left of each timed item as its purchase event is raised: the
    // term just granted, before any game time passes.
    std::map<const void*, int64_t> granted;
    // The sender is a std::any that holds a shared pointer to the item's exact type. The pointer
    // form of any_cast gives null on another type, so both types can be tried in turn.
    auto grants = shop->OnBuyed.Subscribe([&](const std::any& sender) {
        // -1 marks an item without a duration and cannot be mistaken for an expired one with 0
        // seconds left.
        if (const auto* t = std::any_cast<std::shared_ptr<Taunt>>(&sender))
            granted[t->get()] = (*t)->GetDuration() ? (*t)->GetDuration()->TotalSec() : -1;
        if (const auto* e = std::any_cast<std::shared_ptr<Enhancer>>(&sender))
            granted[e->get()] = (*e)->GetDuration() ? (*e)->GetDuration()->TotalSec() : -1;
    });

    // The items are picked before anything is bought. The rows capture them by reference, so they
    // must stay in scope until the loop has run.
    auto weapon = Unowned(shop->Weapons(), SoftDay);
    ASSERT_NE(weapon, nullptr) << "a weapon priced by the day in gold";
    // The selected term is a day, yet the expected query carries nothing but the ID, unlike the
    // taunt and enhancer rows, which also send their term.
    cases.push_back({"weapon for gold, day term selected", "bweap",
                     [&] {
                         shop->BuyWeapon(weapon);
                         return std::tuple{"&id=" + std::to_string(weapon->ItemID()),
                                           Charge{weapon->Shop_Cost()->SelectedVCost(), 0}, true};
                     },
                     "buyWeapon", "we", weapon->ItemID(),
                     [&] {
                         EXPECT_TRUE(weapon->IsBuyed);
                         // The purchase equips the weapon too, besides adding it to the inventory.
                         EXPECT_TRUE(LocalUser::WeaponSlot()->IsEquip(*weapon));
                         EXPECT_TRUE(Inventory::HaveItemWithID(Inventory::Instance()->Weapons(),
                                                               weapon->ItemID()));
                     }});
    auto wear = Unowned(shop->Wears(), Soft);
    ASSERT_NE(wear, nullptr);
    cases.push_back(
        {"wear for gold", "bwear",
         [&] {
             shop->BuyWear(wear);
             return std::tuple{"&id=" + std::to_string(wear->ItemID()),
                               Charge{wear->Shop_Cost()->SelectedVCost(), 0}, true};
         },
         "buyWear", "wr", wear->ItemID(),
         [&] {
             // Bought wear is put on at once, as the weapon is equipped.
             EXPECT_TRUE(LocalUser::View()->IsDressed(wear.get()));
             EXPECT_TRUE(Inventory::HaveItemWithID(Inventory::Instance()->Wears(), wear->ItemID()));
         }});
    std::shared_ptr<Taunt> taunt;
    // The loop has no early exit, so the last taunt that fits is taken.
    for (const auto& t : shop->Taunts())
        if (t->Shop_Cost() && HardOnly(*t->Shop_Cost()) &&
            t->Shop_Cost()->SelectedDuration() == DurationType::WEEK &&
            !Inventory::HaveItemWithID(Inventory::Instance()->Taunts(), t->ItemID()))
            taunt = t;
    ASSERT_NE(taunt, nullptr) << "a taunt priced by the week in gems";
    // The week term is sent as dur=2, and the charge is in gems with no gold part.
    cases.push_back({"taunt for gems, week term", "btaunt",
                     [&] {
                         shop->BuyTaunt(taunt);
                         return std::tuple{"&id=" + std::to_string(taunt->ItemID()) + "&dur=2",
                                           Charge{0, taunt->Shop_Cost()->SelectedRCost()}, true};
                     },
                     "buyTaunt", "ta", taunt->ItemID(),
                     [&] { EXPECT_EQ(granted[taunt.get()], 605220); }});
    std::shared_ptr<Enhancer> enhancer;
    // As with the taunts, the last enhancer that fits is the one bought.
    for (const auto& e : shop->Enhancers())
        if (e->Shop_Cost() && e->Shop_Cost()->SelectedDuration() == DurationType::DAY &&
            !Inventory::HaveItemWithID(Inventory::Instance()->Enhancers(), e->ItemID()))
            enhancer = e;
    ASSERT_NE(enhancer, nullptr);
    cases.push_back({"enhancer for gold, day term", "benh",
                     [&] {
                         shop->BuyEnhancer(enhancer);
                         return std::tuple{"&id=" + std::to_string(enhancer->ItemID()) + "&dur=1",
                                           Charge{enhancer->Shop_Cost()->SelectedVCost(), 0}, true};
                     },
                     "buyEnhancer", "en", enhancer->ItemID(),
                     [&] {
                         // 86400 seconds of one day plus 60.
                         EXPECT_EQ(granted[enhancer.get()], 86460);
                         // Compares pointers, so the inventory must hold the shop's own object,
                         // and hold it once.
                         EXPECT_EQ(std::count(Inventory::Instance()->Enhancers().begin(),
                                              Inventory::Instance()->Enhancers().end(), enhancer),
                                   1);
                     }});
    // Grenades are counted, so the first one will do, whether the player has some or not.
    std::shared_ptr<Grenade> grenade = shop->Grenades().front();
    int16_t grenadesBefore = 0;
    cases.push_back({"grenades, the permanent bundle", "bgr",
                     [&] {
                         // Read at the moment of purchase and kept by reference, so that the check
                         // can compare against it later.
                         grenadesBefore = grenade->Count();
                         shop->BuyGrenade(grenade, DurationType::PERMANENT);
                         // The last argument chooses the currency: true asks for the gold price
                         // and false for the gem price. ChargeOf then settles which of the two is
                         // charged.
                         const auto v = ShopCostHelper::GetBoosterShopPrice(
                             *grenade->Shop_Cost(), DurationType::PERMANENT, true);
                         const auto r = ShopCostHelper::GetBoosterShopPrice(
                             *grenade->Shop_Cost(), DurationType::PERMANENT, false);
                         // The term goes out as "d" and not "dur", and no question is asked for
                         // grenades.
                         return std::tuple{"&id=" + std::to_string(grenade->ItemID()) + "&d=4",
                                           ShopManager::ChargeOf(v, r), false};
                     },
                     "buyGrenades", "gr", grenade->ItemID(),
                     [&] {
                         // The permanent bundle adds 100 pieces to whatever was there before.
                         EXPECT_EQ(grenade->Count(), grenadesBefore + 100);
                         EXPECT_EQ(std::count(Inventory::Instance()->Grenades().begin(),
                                              Inventory::Instance()->Grenades().end(), grenade),
                                   1);
                     }});

    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from what the row before it left behind, so the baselines are read again
        // and the client is first checked against the backend.
        const int32_t money = LocalUser::Money(), gems = LocalUser::Gems();
        const backend::Wallet stored = Store().GetWallet(user);
        ASSERT_EQ(stored.money, money);
        ASSERT_EQ(stored.gems, gems);
        // The counts are taken before start, because a purchase without a question may send its
        // request at once.
        const size_t calls = web.Calls("buy", c.act).size();
        const size_t changes = Changes().size();
        const size_t events = platform.analytics->events.size();
        auto [query, charge, asks] = c.start();
        if (asks) {
            // While the question is open, the number of requests must not have changed.
            EXPECT_TRUE(web.Calls("buy", c.act).size() == calls) << "nothing before yes";
            Answer(true);
        }
        ASSERT_TRUE(DriveCalls(c.act, calls + 1));
        // The report travels over another connection than the shop's answer, so it is waited for
        // separately.
        ASSERT_TRUE(web.Drive([&] { return !ForwardedSince(changes).empty(); }));
        const std::string target = web.Calls("buy", c.act).back().target;
        EXPECT_NE(target.find("page=buy&act=" + c.act + query), std::string::npos) << target;
        // The forwarded report: Add2Inventory with the text signed for this purchase.
        const auto forwarded = ForwardedSince(changes);
        ASSERT_EQ(forwarded.size(), 1u);
        // The signed text names the act and the item, in the form "bweap:" followed by the
        // weapon's ID, so a text signed for another purchase would fail here.
        EXPECT_EQ(SignedFor(forwarded[0]), c.act + ":" + std::to_string(c.storeId));
        // Only the tested currency, at the tested amount, on both sides.
        EXPECT_EQ(LocalUser::Money(), money - static_cast<int32_t>(charge.soft));
        // One part of the charge is 0, so these two lines also check that the other currency was
        // left alone.
        EXPECT_EQ(LocalUser::Gems(), gems - static_cast<int32_t>(charge.hard));
        const backend::Wallet after = Store().GetWallet(user);
        EXPECT_EQ(after.money, LocalUser::Money());
        EXPECT_EQ(after.gems, LocalUser::Gems());
        EXPECT_TRUE(Store().FindOwnedItem(user, c.storeKind, c.storeId).has_value());
        c.check();
        // Makes sure that there is a new event, since back() below would otherwise read one from
        // an earlier row.
        ASSERT_GT(platform.analytics->events.size(), events);
        EXPECT_EQ(platform.analytics->events.back().name, c.analytic);
        EXPECT_FALSE(shop->IsPurchasePending(nullptr));
    }
    // No signed text in any log line.
    for (const auto& change : Changes()) {
        // Changes without text have nothing to look for and are skipped.
        const auto* req = change.data.If<std::string>();
        if (!req)
            continue;
        for (const auto& line : log.Lines())
            EXPECT_EQ(line.text.find(*req), std::string::npos) << line.text;
    }
}

TEST_F(ShopPurchasesTest, RefusalsRaiseOnBuyedErrorOrOpenTheNoMoneyFormOfThePrice) {
    auto enhancer = shop->Enhancers().front();
    auto taunt = shop->Taunts().back();
    // The rows below rely on these prices: the first enhancer costs gold and the last taunt costs
    // gems alone.
    ASSERT_TRUE(enhancer->Shop_Cost()->SelectedVCost() > 0);
    ASSERT_TRUE(HardOnly(*taunt->Shop_Cost()));
    const int32_t money = LocalUser::Money(), gems = LocalUser::Gems();
    struct Case {
        std::string name;
        std::function<void()> buy;
        std::string act;
        // Decides where a refusal ends up: with a listener on OnBuyedError the event is raised,
        // and without one the shop opens a prompt itself.
        bool subscribed;
        bool goldForm;  // meaningful without subscribers
    };
    const std::vector<Case> cases = {
        {"gold price, a window listens", [&] { shop->BuyEnhancer(enhancer); }, "benh", true, true},
        {"gold price, nobody listens", [&] { shop->BuyEnhancer(enhancer); }, "benh", false, true},
        {"gem price, nobody listens", [&] { shop->BuyTaunt(taunt); }, "btaunt", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::any> errors;
        // Lives for one row, so a listener from the first row is gone when the next row needs
        // nobody to listen.
        engine::Subscription sub;
        if (c.subscribed)
            sub = shop->OnBuyedError.Subscribe([&](const std::any& tag) { errors.push_back(tag); });
        // The error is planned before the purchase, so the request sent after the yes meets it.
        Faults().Add("buy", c.act, backend::WebFault::ErrorCode(101));
        const size_t calls = web.Calls("buy", c.act).size();
        c.buy();
        Answer(true);
        ASSERT_TRUE(DriveCalls(c.act, calls + 1));
        if (c.subscribed) {
            ASSERT_TRUE(web.Drive([&] { return !errors.empty(); }));
            // The tag handed to the listener is the refused item itself, which lets a window find
            // the entry it belongs to.
            EXPECT_EQ(std::any_cast<std::shared_ptr<Enhancer>>(errors[0]), enhancer);
            EXPECT_EQ(Question(), nullptr) << "no popup while a window listens";
        } else {
            // Gives an empty string when there is no prompt or no label, so it can be polled while
            // the popup is still on its way.
            auto noMoneyTerm = [&]() -> std::string {
                GameUI::PromptPopup* q = Question();
                const auto* msg = q ? q->_msgLocLabel.Get() : nullptr;
                return msg ? msg->term() : std::string();
            };
            ASSERT_TRUE(
                web.Drive([&] { return noMoneyTerm().starts_with("Popups/txtNotEnough"); }));
            EXPECT_EQ(noMoneyTerm(),
                      c.goldForm ? "Popups/txtNotEnoughGold" : "Popups/txtNotEnoughGems");
            // Closes the no-money prompt; otherwise the next row would answer it in place of its
            // purchase question.
            Answer(false);
        }
        EXPECT_EQ(LocalUser::Money(), money);
        EXPECT_EQ(LocalUser::Gems(), gems);
        // A refused item must not stay pending, because taps on a pending item are ignored.
        EXPECT_FALSE(shop->IsPurchasePending(enhancer.get()) ||
                     shop->IsPurchasePending(taunt.get()));
    }
    // A request that fails for good: OnBuyedError, and the item may be tried again.
    std::vector<std::any> errors;
    auto sub = shop->OnBuyedError.Subscribe([&](const std::any& tag) { errors.push_back(tag); });
    // The drop applies to every attempt, so repeated requests cannot rescue the purchase.
    Faults().Add("buy", "benh", backend::WebFault::Drop(), backend::WebFaults::kAlways);
    shop->BuyEnhancer(enhancer);
    Answer(true);
    ASSERT_TRUE(web.Drive([&] { return !errors.empty(); }));
    EXPECT_EQ(std::any_cast<std::shared_ptr<Enhancer>>(errors[0]), enhancer);
    EXPECT_FALSE(shop->IsPurchasePending(enhancer.get()));
    EXPECT_EQ(LocalUser::Money(), money);
    Faults().Clear();
    shop->BuyEnhancer(enhancer);
    // A pending item would open no question, so seeing one proves that the failed purchase was
    // cleared.
    EXPECT_NE(Question(), nullptr) << "a new purchase is accepted";
}

TEST_F(ShopPurchasesTest, ADoubleTapChargesOnceAndADeclinedQuestionSendsNothing) {
    auto weapon = Unowned(shop->Weapons(), SoftDay);
    ASSERT_NE(weapon, nullptr);
    const int32_t money = LocalUser::Money();
    shop->BuyWeapon(weapon);
    // After a no, nothing may be sent and the item must be free again, or the purchase below could
    // not start.
    Answer(false);
    web.Frame();
    EXPECT_TRUE(web.Calls("buy", "bweap").empty());
    EXPECT_FALSE(shop->IsPurchasePending(weapon.get()));

    shop->BuyWeapon(weapon);
    shop->BuyWeapon(weapon);  // the second tap while the first is asked
    Answer(true);
    // If the second tap had queued its own question, it would show up here once the first was
    // answered.
    EXPECT_EQ(Question(), nullptr) << "one question for two taps";
    shop->BuyWeapon(weapon);  // and a third while the request is on its way
    ASSERT_TRUE(web.Drive([&] { return weapon->IsBuyed; }));
    web.Frame();
    // Three taps lead to one request and one charge, and the wallets on both sides agree.
    EXPECT_EQ(web.Calls("buy", "bweap").size(), 1u);
    EXPECT_EQ(LocalUser::Money(),
              money - static_cast<int32_t>(weapon->Shop_Cost()->SelectedVCost()));
    EXPECT_EQ(Store().GetWallet(user).money, LocalUser::Money());
}

TEST_F(ShopPurchasesTest, AChestBoughtUnlockedRolledAndCollectedCreditsItsDropsOnBothSides) {
    ShopChestsManager* chests = shop->ChestsManager();
    std::shared_ptr<Chest> offered;
    // Takes the first shop chest that can be rolled; the roll is needed further down.
    for (const auto& c : shop->Chests())
        if (c->IsShop && c->CanBeRolled > 0 && !offered)
            offered = c;
    ASSERT_NE(offered, nullptr);
    const int32_t gems = LocalUser::Gems();
    std::vector<bool> handled;
    chests->BuyChest(offered, [&](bool yes) { handled.push_back(yes); });
    ASSERT_NE(Question(), nullptr) << "a chest is bought only when confirmed";
    Answer(true);
    test::EventRecorder bought(chests->OnChestBoughtEvent);
    ASSERT_TRUE(web.Drive([&] { return !bought.empty(); }));
    // The callback ran exactly once, with the player's yes.
    EXPECT_EQ(handled, std::vector<bool>{true});
    EXPECT_EQ(LocalUser::Gems(), gems - static_cast<int32_t>(offered->Cost->SelectedRCost()));
    EXPECT_EQ(Store().GetWallet(user).gems, LocalUser::Gems());

    // As the chest tab does: the bought chest joins the inventory and opens.
    GameLogic::JSON::JSON_InventoryChest record;
    // The inventory record is filled in by hand from the offered chest, in the slot kept for
    // bought chests.
    record.id = offered->ID;
    record.slot = ShopChestsManager::PURCHASABLE_CHESTS_SLOT;
    record.roolCnt = offered->CanBeRolled;
    test::EventRecorder opened(chests->OnChestOpenedEvent);
    // Adding the chest with this record also opens it: the opened event is awaited with no call to
    // OpenChest.
    InventoryChests::AddChest(offered, &record);
    ASSERT_TRUE(web.Drive([&] { return !opened.empty(); }));
    // The chest is the event's second argument. From here on the test works with this object and
    // not with the shop's offer.
    auto chest = opened.Last<1>();

    // The gems are read again, since buying the chest has already changed them.
    const int32_t beforeRoll = LocalUser::Gems();
    test::EventRecorder rolled(chests->OnChestRolledEvent);
    ASSERT_TRUE(chests->RollChest(chest, chest->Slot));
    ASSERT_TRUE(web.Drive([&] { return !rolled.empty(); }));
    // ChargeOf gives the amount for the currency the roll is priced in, and the gem part is what
    // must leave the wallet.
    const Charge rollCharge = ShopManager::ChargeOf(*chest->RollCost);
    EXPECT_EQ(LocalUser::Gems(), beforeRoll - static_cast<int32_t>(rollCharge.hard));
    EXPECT_EQ(LocalUser::Money() + 0, Store().GetWallet(user).money);

    // The drops are taken after the roll has been answered, because these are the ones the player
    // collects.
    const auto drops = chest->Result;
    ASSERT_NE(drops, nullptr);
    const int32_t money = LocalUser::Money(), gemsNow = LocalUser::Gems(), exp = LocalUser::Exp();
    // A chest may hold several drops of one currency, so they are added up: two VCUR drops of 5
    // and 10 would mean 15 more gold.
    int32_t addMoney = 0, addGems = 0, addExp = 0;
    for (const auto& d : drops->Items) {
        addMoney += d.DType == ChestResult::DropType::VCUR ? d.Value : 0;
        addGems += d.DType == ChestResult::DropType::RCUR ? d.Value : 0;
        addExp += d.DType == ChestResult::DropType::EXP ? d.Value : 0;
    }
    const size_t changes = Changes().size();
    test::EventRecorder completed(chests->OnChestCompletedEvent);
    chests->CompleteChest(chest, chest->Slot);
    ASSERT_TRUE(web.Drive([&] { return !completed.empty(); }));
    ASSERT_TRUE(web.Drive([&] { return !ForwardedSince(changes).empty(); }));
    const std::string forwarded = ForwardedSince(changes).front();
    // Collecting is signed as "co:" and the chest's ID, unlike the purchases above, which are
    // signed with their act and item ID.
    EXPECT_EQ(SignedFor(forwarded), "co:" + std::to_string(chest->ID));
    EXPECT_EQ(LocalUser::Money(), money + addMoney);
    EXPECT_EQ(LocalUser::Gems(), gemsNow + addGems);
    EXPECT_EQ(LocalUser::Exp(), exp + addExp);
    const backend::Wallet wallet = Store().GetWallet(user);
    EXPECT_EQ(wallet.money, LocalUser::Money());
    EXPECT_EQ(wallet.gems, LocalUser::Gems());
    // The currency drops were covered by the sums above; this loop looks up the items, each in the
    // backend's store and in the client.
    for (const auto& d : drops->Items) {
        SCOPED_TRACE(ChestResult::DropTypeName(d.DType));
        // Grenades stack, so owning some proves little; the client's total has to equal the stored
        // count.
        if (d.DType == ChestResult::DropType::GRENADE) {
            auto owned = Store().FindOwnedItem(user, "gr", d.ItemID);
            ASSERT_TRUE(owned.has_value());
            EXPECT_EQ(Inventory::FindItemByID(Inventory::Instance()->Grenades(), d.ItemID)->Count(),
                      owned->count);
        } else if (d.DType == ChestResult::DropType::ENHANCER) {
            EXPECT_TRUE(Store().FindOwnedItem(user, "en", d.ItemID).has_value());
            EXPECT_TRUE(Inventory::HaveItemWithID(Inventory::Instance()->Enhancers(), d.ItemID));
        } else if (d.DType == ChestResult::DropType::TAUNT) {
            EXPECT_TRUE(Store().FindOwnedItem(user, "ta", d.ItemID).has_value());
            EXPECT_TRUE(Inventory::HaveItemWithID(Inventory::Instance()->Taunts(), d.ItemID));
        } else if (d.DType == ChestResult::DropType::BLUEPRINT_WEAPON ||
                   d.DType == ChestResult::DropType::BLUEPRINT_WEAR) {
            // Blueprints are counted on the shop's own object, and that count is compared with the
            // store.
            auto owned = Store().FindOwnedItem(user, "bp", d.ItemID);
            ASSERT_TRUE(owned.has_value());
            EXPECT_EQ(shop->GetBlueprintByID(d.ItemID)->CurrentCount(), owned->count);
        }
    }
    // A collected chest must be gone from the inventory, or it could be collected again.
    EXPECT_EQ(std::count(Inventory::Instance()->Chests().begin(),
                         Inventory::Instance()->Chests().end(), chest),
              0);
    const auto names = AnalyticsNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "buyChest"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "openChest"), names.end());
    for (const auto& line : log.Lines())
        EXPECT_EQ(line.text.find(forwarded), std::string::npos) << line.text;

    // A chest of a slot: unlocked, its countdown bought off for the gems
    // the backend charged, then opened.
    std::shared_ptr<Chest> slotted;
    // Looks for the first chest that has a real slot, a waiting time and is still locked. VIDEO
    // chests are left out.
    for (const auto& c : Inventory::Instance()->Chests())
        if (c && c->Type != Chest::ChestType::VIDEO && c->Slot >= 1 && c->OpenMins > 0 &&
            c->State() == Chest::ChestState::Locked && !slotted)
            slotted = c;
    ASSERT_NE(slotted, nullptr) << "the account starts with a locked chest";
    test::EventRecorder unlocked(chests->OnChestUnlockedEvent);
    chests->UnlockChest(slotted);
    ASSERT_TRUE(web.Drive([&] { return !unlocked.empty(); }));
    // Unlocking starts the countdown; the chest is not open yet, which is what makes buying the
    // rest of the time possible.
    EXPECT_EQ(slotted->State(), Chest::ChestState::Unlocking);
    test::EventRecorder bought_off(chests->OnChestForceUnlockedEvent);
    const int32_t gemsBeforeOff = LocalUser::Gems();
    ASSERT_TRUE(chests->ForceUnlockChest(slotted));
    ASSERT_TRUE(web.Drive([&] { return !bought_off.empty(); }));
    // The event's first argument is the number of gems charged. The test takes the amount from
    // there because it does not know the price in advance.
    EXPECT_GT(bought_off.Last<0>(), 0);
    EXPECT_EQ(LocalUser::Gems(), gemsBeforeOff - bought_off.Last<0>());
    EXPECT_EQ(Store().GetWallet(user).gems, LocalUser::Gems());
    EXPECT_EQ(slotted->State(), Chest::ChestState::Unlocked);
    test::EventRecorder openedSlot(chests->OnChestOpenedEvent);
    // The chest bought off is Unlocked but still closed; a separate call opens it, and the Result
    // appears with the answer.
    chests->OpenChest(slotted, slotted->Slot, Torva::ADS::ADSType::None);
    ASSERT_TRUE(web.Drive([&] { return !openedSlot.empty(); }));
    EXPECT_NE(slotted->Result, nullptr);
}

}  // namespace

// [SECTION] without the program

TEST(ShopChargeTest, OnlyTheSelectedTermsShownCurrencyIsTestedAndCharged) {
    // No start-up, web or scenes are needed here: the checks depend on the player's money and gems
    // and on the two prices.
    test::FreshEngine fresh;
    struct Case {
        uint32_t v, r;
        int32_t money, gems;
        bool affordable;
        Charge charge;
    };
    // In the row {200, 7} the player's 100 gems would cover 7, yet the answer is no, because gold
    // is the currency tested and 100 is less than 200.
    const std::vector<Case> cases = {
        {500, 0, 400, 1000, false, {500, 0}},  // a gold price is not paid in gems
        {500, 0, 500, 0, true, {500, 0}},
        {0, 30, 0, 30, true, {0, 30}},
        {0, 30, 10000, 29, false, {0, 30}},
        {200, 7, 100, 100, false, {200, 0}},  // both set: gold is the price shown
        {0, 0, 100, 100, false, {0, 0}},      // nothing is sold for nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.v << "/" << c.r);
        LocalUser::SetMoney(c.money);
        LocalUser::SetGems(c.gems);
        EXPECT_EQ(ShopManager::CanBuyCheck(c.v, c.r, false), c.affordable);
        EXPECT_EQ(ShopManager::ChargeOf(c.v, c.r), c.charge);
    }
    LocalUser::SetMoney(100);
    // 100 - 500 would be -400; the balance stops at 0.
    ShopManager::Settle({500, 0});
    EXPECT_EQ(LocalUser::Money(), 0) << "never below 0";
    // A missing cost counts as not affordable.
    EXPECT_FALSE(ShopManager::CanBuyCheck(nullptr, false));
}
