// The boosts window in the running client, opened from the home screen and
// driven like a player against the local backend: the tab switch at the end
// of the frame, the lists (enabled or owned, by order), each kind's
// selection kept across openings, a taunt put into slot 0, bundles bought,
// the booster badge and the figures' texts.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/game_logic/game_logic_server.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "game/equipment_ui/boosts_window.h"
#include "game/profile/equipment_slots.h"
#include "game/profile/local_user.h"
#include "game/shop/shop_manager.h"
#include "game/shop/windows/consumable_popups.h"
#include "game/ui/popup_manager.h"
#include "game/ui/prompt_popup.h"
#include "tests/apps/client/menu_window_steps.h"

namespace {

using GameUI::BoostsWindow;

class ClientBoostsWindowTest : public test::MenuWindowTest {
protected:
    BoostsWindow* Boosts() const {
        engine::GameObject* go = Named("BoostsWindow");
        return go ? go->GetComponent<BoostsWindow>() : nullptr;
    }
    std::string TextAt(const engine::Component* under, const char* path) {
        engine::Transform* t = under->transform()->Find(path);
        return t ? player.Text(t->gameObject()) : "<missing " + std::string(path) + ">";
    }
    template <class Entry>
    static std::vector<int32_t> IDs(const std::vector<engine::Ref<Entry>>& entries) {
        std::vector<int32_t> ids;
        for (const auto& ref : entries)
            ids.push_back(ref->ItemData()->ItemID());
        return ids;
    }
    template <class Entry>
    static Entry* EntryOf(const std::vector<engine::Ref<Entry>>& entries, int32_t id) {
        for (const auto& ref : entries)
            if (Entry* e = ref.Get(); e && e->ItemData()->ItemID() == id)
                return e;
        return nullptr;
    }
    template <class Entry>
    static int32_t SelectedID(const engine::Ref<Entry>& selected) {
        const Entry* e = selected.Get();
        return e && e->ItemData() ? e->ItemData()->ItemID() : -1;
    }
    // What the window should list: enabled, owned or in use, by order.
    template <class Item>
    static std::vector<int32_t> Expected(const std::vector<std::shared_ptr<Item>>& items) {
        std::vector<std::shared_ptr<Item>> kept;
        for (const auto& item : items)
            if (item->Enabled() || item->IsBuyed || item->IsUsedByLocalUser())
                kept.push_back(item);
        std::stable_sort(kept.begin(), kept.end(),
                         [](const auto& a, const auto& b) { return a->Order() < b->Order(); });
        std::vector<int32_t> ids;
        for (const auto& item : kept)
            ids.push_back(item->ItemID());
        return ids;
    }

    // The buy button of whichever of the panel's buying views shows.
    static engine::GameObject* ShownBuyButton(const engine::Component* info) {
        for (const char* path :
             {"States/Equipped/BtnBuy", "States/Owned/BtnBuy", "States/Purchasable/BtnBuy"})
            if (engine::Transform* t = info->transform()->Find(path);
                t && t->gameObject()->activeInHierarchy())
                return t->gameObject();
        return nullptr;
    }

    void OpenFromHome() {
        ASSERT_NE(player.Tap("Menu/Home/BtnBoosters"), nullptr);
        ASSERT_TRUE(Drive([&] {
            BoostsWindow* w = Boosts();
            return Active(w) && !GameUI::WindowsManager::Instance()->IsBlocked() &&
                   (w->_selectedTaunt.Get() || w->_selectedGrenade.Get() ||
                    w->_selectedBooster.Get());
        }));
    }
    void TapTab(const char* name) {
        ASSERT_NE(
            player.Tap(Boosts()->transform()->Find(std::string("Tabs/") + name)->gameObject()),
            nullptr);
    }
};

TEST_F(ClientBoostsWindowTest, TheHomeButtonOpensTauntsAndTabsSwitchAtTheFrameEndByName) {
    ASSERT_TRUE(ToIdleMenu());
    OpenFromHome();
    BoostsWindow* w = Boosts();
    ShopManager* shop = ShopManager::Instance();
    EXPECT_EQ(IDs(w->_tauntsViewItems), Expected(shop->Taunts()));
    ASSERT_GT(w->_tauntsViewItems.size(), 3u);
    EXPECT_TRUE(Active(w->_tauntInfo.Get()));
    EXPECT_FALSE(Active(w->_grenadeInfo.Get()));
    EXPECT_FALSE(Active(w->_boosterInfo.Get()));
    const auto selected = w->_selectedTaunt->ItemData();
    EXPECT_EQ(TextAt(w->_tauntInfo.Get(), "Stats/Heal/Value"),
              "+" + std::to_string(selected->HealHPCount));
    EXPECT_EQ(TextAt(w->_tauntInfo.Get(), "Stats/Reload/Value"),
              std::to_string(selected->CooldownSec) + " s");

    // The tap only starts the switch; the list is filled at the frame's end.
    TapTab("GrenadesTab");
    EXPECT_TRUE(w->_grenadesViewItems.empty());
    ASSERT_TRUE(Drive([&] { return !w->_grenadesViewItems.empty(); }));
    EXPECT_EQ(IDs(w->_grenadesViewItems), Expected(shop->Grenades()));
    EXPECT_TRUE(Active(w->_grenadeInfo.Get()));
    EXPECT_FALSE(Active(w->_tauntInfo.Get()));
    // The taunt entries are hidden under the shared grid, not destroyed.
    for (const auto& ref : w->_tauntsViewItems)
        EXPECT_FALSE(Active(ref.Get()));
    // With nothing remembered the equipped grenade is selected.
    const auto& equipped = LocalUser::GrenadeSlot();
    const int32_t selectedGrenade = SelectedID(w->_selectedGrenade);
    ASSERT_NE(selectedGrenade, -1);
    EXPECT_TRUE(w->_selectedGrenade->ItemData()->IsUsedByLocalUser() ||
                (equipped->GrenadeID(1) == 0 && equipped->GrenadeID(2) == 0 &&
                 equipped->GrenadeID(3) == 0));
    GameUI::GrenadeInfo* grenadeInfo = w->_grenadeInfo.Get();
    const auto grenade = grenadeInfo->Item();
    EXPECT_EQ(TextAt(grenadeInfo, "Stats/Damage/Value"), std::to_string(grenade->StarDamage()));
    EXPECT_EQ(TextAt(grenadeInfo, "Stats/Delay/Value"), std::to_string(grenade->Delay()) + " s");
    EXPECT_EQ(TextAt(grenadeInfo, "Stats/Count/Value"), "x" + std::to_string(grenade->Count()));

    TapTab("BoostersTab");
    ASSERT_TRUE(Drive([&] { return Active(w->_boosterInfo.Get()); }));
    EXPECT_EQ(IDs(w->_boostersViewItems), Expected(shop->Boosters()));
    EXPECT_FALSE(Active(w->_grenadeInfo.Get()));
    // The first-aid kit of the start inventory: 28000 ms, heals 25.
    GameUI::BoosterItem* kit = EntryOf(w->_boostersViewItems, 1);
    ASSERT_NE(kit, nullptr);
    ASSERT_NE(player.Tap(kit->gameObject()), nullptr);
    EXPECT_EQ(TextAt(w->_boosterInfo.Get(), "Stats/Cooldown/Value"), "28.000");
    EXPECT_EQ(TextAt(w->_boosterInfo.Get(), "Stats/Value/Value"), "25");
    EXPECT_EQ(TextAt(w->_boosterInfo.Get(), "Stats/Count/Value"),
              "x" + std::to_string(kit->ItemData()->Count()));
    // Boosters are enabled in the catalogue: their tab's badge object shows.
    EXPECT_TRUE(Shown(w, "Tabs/BoostersTab"));
}

TEST_F(ClientBoostsWindowTest, EachKindKeepsItsSelectionAcrossOpenings) {
    ASSERT_TRUE(ToIdleMenu());
    OpenFromHome();
    BoostsWindow* w = Boosts();
    TapTab("GrenadesTab");
    ASSERT_TRUE(Drive([&] { return !w->_grenadesViewItems.empty(); }));
    // A grenade that is not the selected one.
    GameUI::GrenadeItem* other = nullptr;
    for (const auto& ref : w->_grenadesViewItems)
        if (ref.Get() != w->_selectedGrenade.Get())
            other = ref.Get();
    ASSERT_NE(other, nullptr);
    const int32_t grenadeID = other->ItemData()->ItemID();
    ASSERT_NE(player.Tap(other->gameObject()), nullptr);
    ASSERT_EQ(SelectedID(w->_selectedGrenade), grenadeID);
    TapTab("BoostersTab");
    ASSERT_TRUE(Drive([&] { return !w->_boostersViewItems.empty(); }));
    GameUI::BoosterItem* last = w->_boostersViewItems.back().Get();
    const int32_t boosterID = last->ItemData()->ItemID();
    ASSERT_NE(player.Tap(last->gameObject()), nullptr);
    Back();

    // Reopened on the boosters tab: that booster, whatever grenades remember.
    OpenFromHome();
    ASSERT_TRUE(Drive([&] { return SelectedID(w->_selectedBooster) == boosterID; }));
    EXPECT_TRUE(Active(w->_boosterInfo.Get()));
    EXPECT_EQ(w->_boosterInfo->Item()->ItemID(), boosterID);
    TapTab("GrenadesTab");
    ASSERT_TRUE(Drive([&] { return Active(w->_grenadeInfo.Get()); }));
    EXPECT_EQ(SelectedID(w->_selectedGrenade), grenadeID);
    EXPECT_EQ(w->_grenadeInfo->Item()->ItemID(), grenadeID);
}

TEST_F(ClientBoostsWindowTest, ATauntBoughtAndEquippedGoesIntoSlotZeroAndReachesTheServers) {
    ASSERT_TRUE(ToIdleMenu());
    OpenFromHome();
    BoostsWindow* w = Boosts();
    GameUI::TauntsInfo* info = w->_tauntInfo.Get();
    // A purchasable taunt: not owned, not locked, with a price.
    std::shared_ptr<Taunt> target;
    for (const auto& ref : w->_tauntsViewItems) {
        const auto& t = ref->ItemData();
        if (!target && !t->IsBuyed && !t->IsLocked() && !t->IsUsedByLocalUser() && t->Shop_Cost())
            target = t;
    }
    ASSERT_NE(target, nullptr);
    // At level 1 the first such taunt lies beyond the list's shown part, and
    // the list scrolls by no drag yet: the window's own selection with
    // springing brings it in.
    w->SelectTaunt(EntryOf(w->_tauntsViewItems, target->ItemID()), true);
    ASSERT_TRUE(Active(info->_activeState.Get()));
    ASSERT_NE(player.Tap(info->transform()->Find("States/Purchasable/BtnBuy")->gameObject()),
              nullptr);
    Confirm();
    // The shop puts a bought taunt into slot 0; the window selects it equipped.
    ASSERT_TRUE(Drive([&] { return LocalUser::TauntSlot()->Taunt0 == target; }));
    EXPECT_EQ(SelectedID(w->_selectedTaunt), target->ItemID());
    EXPECT_TRUE(Active(info->_equippedState.Get()));
    EXPECT_FALSE(Active(info->_activeState.Get()));
    EXPECT_TRUE(Shown(EntryOf(w->_tauntsViewItems, target->ItemID()), "Equipped"));

    // Another owned taunt equipped from its owned view replaces it in slot 0.
    std::shared_ptr<Taunt> owned;
    for (const auto& ref : w->_tauntsViewItems) {
        const auto& t = ref->ItemData();
        if (!owned && t != target && t->IsBuyed && !t->IsUsedByLocalUser())
            owned = t;
    }
    ASSERT_NE(owned, nullptr) << "the start inventory owns a taunt not worn";
    w->SelectTaunt(EntryOf(w->_tauntsViewItems, owned->ItemID()), true);
    ASSERT_TRUE(Active(info->_unequippedState.Get()));
    ASSERT_NE(player.Tap(info->transform()->Find("States/Owned/BtnEquip")->gameObject()), nullptr);
    ASSERT_TRUE(Drive([&] { return LocalUser::TauntSlot()->Taunt0 == owned; }));
    EXPECT_EQ(SelectedID(w->_selectedTaunt), owned->ItemID());
    EXPECT_TRUE(Active(info->_equippedState.Get()));
    EXPECT_TRUE(Shown(EntryOf(w->_tauntsViewItems, owned->ItemID()), "Equipped"));
    EXPECT_FALSE(Shown(EntryOf(w->_tauntsViewItems, target->ItemID()), "Equipped"));
    EXPECT_TRUE(Shown(EntryOf(w->_tauntsViewItems, target->ItemID()), "Owned"));
    ASSERT_TRUE(Drive([&] { return Reported(5); }));
}

// The seed catalogue prices grenades for the whole term only (a bundle of
// 100); the ten, thirty and fifty bundles have no price there.
TEST_F(ClientBoostsWindowTest, ABundleBoughtRefreshesAndSelectsTheGrenadeAndEquipsIt) {
    ASSERT_TRUE(ToIdleMenu());
    OpenFromHome();
    BoostsWindow* w = Boosts();
    TapTab("GrenadesTab");
    ASSERT_TRUE(Drive([&] { return !w->_grenadesViewItems.empty(); }));
    GameUI::GrenadeItem* smoke = EntryOf(w->_grenadesViewItems, 2);  // level 1, two owned
    ASSERT_NE(smoke, nullptr);
    const auto grenade = smoke->ItemData();
    ASSERT_NE(player.Tap(smoke->gameObject()), nullptr);
    GameUI::GrenadeInfo* info = w->_grenadeInfo.Get();
    const char* view = grenade->IsUsedByLocalUser() ? "States/Equipped" : "States/Owned";
    EXPECT_EQ(TextAt(info, (std::string(view) + "/BuyCount").c_str()), "100");
    EXPECT_EQ(TextAt(info, (std::string(view) + "/BtnBuy/Price").c_str()), "300");
    // Another entry selected, so the purchase's own selection shows.
    ASSERT_NE(player.Tap(w->_grenadesViewItems.front()->gameObject()), nullptr);
    ASSERT_NE(SelectedID(w->_selectedGrenade), 2);
    const int32_t before = grenade->Count();
    const int32_t money = LocalUser::Money();
    const bool wasUsed = grenade->IsUsedByLocalUser();
    ShopManager::Instance()->BuyGrenade(grenade, DurationType::PERMANENT);
    ASSERT_TRUE(Drive([&] { return grenade->Count() == before + 100; }));
    EXPECT_EQ(LocalUser::Money(), money - 300);
    EXPECT_EQ(SelectedID(w->_selectedGrenade), 2);
    EXPECT_EQ(TextAt(info, "Stats/Count/Value"), "x" + std::to_string(before + 100));
    // A bought grenade not in use goes into its slot, reported to the servers.
    EXPECT_TRUE(grenade->IsUsedByLocalUser());
    EXPECT_TRUE(Active(info->_equippedState.Get()));
    if (!wasUsed) {
        ASSERT_TRUE(Drive([&] { return Reported(16); }));
    }
}

// The panels' buy buttons open the shop's bundle popups with their item; a
// bundle pressed there buys it and the window follows.
TEST_F(ClientBoostsWindowTest, BuyButtonsOpenTheBundlePopupsWhichBuyTheirItem) {
    // The seed prices no day bundle: one grenade gets a gold price for it.
    // Its boosters all need a higher level than a new player's: one needs none.
    nlohmann::json catalogue = server.local.Api().Catalogue().Get(backend::CatalogueKind::Shop);
    const int32_t grenadeId = catalogue["gr"]["items"][1]["id"];
    catalogue["gr"]["items"][1]["sc"]["t1v"] = 40;
    const int32_t boosterId = catalogue["bo"]["items"][0]["id"];
    catalogue["bo"]["items"][0]["nlvl"] = 0;
    server.local.Api().Catalogue().Set(backend::CatalogueKind::Shop, catalogue);
    ASSERT_TRUE(ToIdleMenu());
    OpenFromHome();
    BoostsWindow* w = Boosts();
    auto* popups = GameUI::PopupManager::Instance();
    auto shown = [popups](PopupType type) {
        GameUI::PopupInfo* popup = popups->GetPopupIfItContained(type);
        return popup && popup->gameObject()->activeInHierarchy() ? popup : nullptr;
    };

    TapTab("GrenadesTab");
    ASSERT_TRUE(Drive([&] { return !w->_grenadesViewItems.empty(); }));
    GameUI::GrenadeItem* entry = EntryOf(w->_grenadesViewItems, grenadeId);
    ASSERT_NE(entry, nullptr);
    const auto grenade = entry->ItemData();
    ASSERT_TRUE(TapWhenReachable(entry->gameObject()));
    ASSERT_EQ(SelectedID(w->_selectedGrenade), grenadeId);
    GameUI::GrenadeInfo* info = w->_grenadeInfo.Get();
    ASSERT_TRUE(Drive([&] { return ShownBuyButton(info) != nullptr; }));
    ASSERT_TRUE(TapWhenReachable(ShownBuyButton(info)));
    GameUI::BuyGrenadePopup* bundles = nullptr;
    ASSERT_TRUE(Drive([&] {
        return (bundles = dynamic_cast<GameUI::BuyGrenadePopup*>(
                    shown(PopupType::BuyGrenadePopup))) != nullptr;
    }));
    EXPECT_EQ(bundles->ItemToBuy(), grenade);
    const int32_t before = grenade->Count();
    const int32_t money = LocalUser::Money();
    ASSERT_NE(player.Tap(bundles->_smalest.btnSprite->gameObject()), nullptr);
    ASSERT_TRUE(Drive([&] {
        return grenade->Count() == before + 10 &&
               !ShopManager::Instance()->IsPurchasePending(grenade.get());
    }));
    EXPECT_EQ(LocalUser::Money(), money - 40);
    EXPECT_EQ(SelectedID(w->_selectedGrenade), grenadeId);
    EXPECT_EQ(TextAt(info, "Stats/Count/Value"), "x" + std::to_string(before + 10));
    EXPECT_EQ(shown(PopupType::BuyGrenadePopup), nullptr);

    TapTab("BoostersTab");
    ASSERT_TRUE(Drive([&] { return !w->_boostersViewItems.empty(); }));
    GameUI::BoosterItem* open = EntryOf(w->_boostersViewItems, boosterId);
    ASSERT_NE(open, nullptr);
    ASSERT_FALSE(open->ItemData()->IsLocked());
    const auto booster = open->ItemData();
    ASSERT_TRUE(TapWhenReachable(open->gameObject()));
    GameUI::BoosterInfo* boosterInfo = w->_boosterInfo.Get();
    ASSERT_TRUE(Drive([&] { return ShownBuyButton(boosterInfo) != nullptr; }));
    ASSERT_TRUE(TapWhenReachable(ShownBuyButton(boosterInfo)));
    GameUI::BuyBoosterPopup* boosterBundles = nullptr;
    ASSERT_TRUE(Drive([&] {
        return (boosterBundles = dynamic_cast<GameUI::BuyBoosterPopup*>(
                    shown(PopupType::BuyBoosterPopup))) != nullptr;
    }));
    EXPECT_EQ(boosterBundles->ItemToBuy(), booster);
}

TEST(BoostTextsTest, CooldownsHaveThreeDecimalsAndCountsFollowTheTranslation) {
    struct Row {
        int32_t millis;
        const char* text;
    };
    for (const Row& r :
         {Row{1500, "1.500"}, Row{28000, "28.000"}, Row{250, "0.250"}, Row{0, "0.000"}})
        EXPECT_EQ(GameUI::BoostTexts::Cooldown(r.millis), r.text) << r.millis;
    struct CountRow {
        const char* format;
        int32_t count;
        const char* text;
    };
    for (const CountRow& r :
         {CountRow{"x{0}", 3, "x3"}, CountRow{"{0} pcs", 12, "12 pcs"}, CountRow{"{0", 7, "7"},
          CountRow{"{1}", 4, "4"}, CountRow{"{0:99999999}", 5, "5"}, CountRow{"", 2, "2"},
          CountRow{"{0}/{0}", -1, "-1/-1"}})
        EXPECT_EQ(GameUI::BoostTexts::Count(r.format, r.count), r.text) << r.format;
    EXPECT_EQ(GameUI::BoostTexts::Heal(25), "+25");
}

}  // namespace
