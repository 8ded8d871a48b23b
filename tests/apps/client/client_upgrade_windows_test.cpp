// The upgrade and craft windows in the running client, reached from the
// weapons and wears windows and driven like a player against the local
// backend: the level row and its target, the blueprint bars of unpaid steps,
// price, lock, tint and the not-enough-blueprints prompt, an upgrade and a
// craft paid in the backend's store, and a blueprint sale.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "backend/web_api/catalogues.h"
#include "backend/web_api/web_api.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ui/spring_panel.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_scroll_view.h"
#include "engine/ui/ui_sprite.h"
#include "game/equipment_ui/craft_windows.h"
#include "game/equipment_ui/upgrade_windows.h"
#include "game/equipment_ui/weapons_window.h"
#include "game/equipment_ui/wears_window.h"
#include "game/profile/inventory.h"
#include "game/profile/local_user.h"
#include "game/profile/weapon_slot.h"
#include "game/shop/shop_manager.h"
#include "game/shop/windows/shop_tabs.h"
#include "game/shop/windows/shop_window.h"
#include "game/ui/popup_manager.h"
#include "game/ui/prompt_popup.h"
#include "game/ui/windows_manager.h"
#include "tests/apps/client/menu_window_steps.h"

namespace {

using backend::Json;
using GameUI::WeaponCraftWindow;
using GameUI::WeaponUpgradeWindow;
using GameUI::WeaponUpgradeWindowItem;

constexpr int32_t kBlueprint = 3;  // the blueprint kind the test chain spends
// Id of the extra top level. FourLevelPistolChain adds it to the catalogue, and Restart has to
// remove it with the other levels.
constexpr int32_t kTopLevel = 200;

// The helpers fall into two groups: some write the account straight into the backend's store and
// restart the client on it, the others reach the windows by taps. A fatal assertion inside a
// helper returns from that helper alone, so a test that can't go on after it wraps the call in
// ASSERT_NO_FATAL_FAILURE.
class ClientUpgradeWindowsTest : public test::MenuWindowTest {
protected:
    // The backend runs in the test's own process, so a test can set up and check stored state
    // directly, apart from what the client shows.
    backend::WebApi& Api() { return server.local.Api(); }
    // Read afresh at each call and used by these tests only after ToMenu, once the client has a
    // user. The store's calls take the id unsigned.
    uint32_t Me() const { return static_cast<uint32_t>(LocalUser::UserID()); }

    // Pistol chain 1 made four levels long, 10, 11, 12 and a top level 200:
    // 10 blueprints of kind 3 and 800 gold from level 1, 15 and 1600 gold
    // (player level 5) from level 2, 2400 gold from level 3.
    void FourLevelPistolChain() {
        // A copy: the edits below reach the backend only with the Set at the end.
        Json shop = Api().Catalogue().Get(backend::CatalogueKind::Shop);
        Json top;
        // The new top level starts as a full copy of weapon 12, so that it has every field a shop
        // item needs; then its id and names are replaced.
        for (const Json& w : shop["weap"]["items"])
            if (w["w_id"] == 12)
                top = w;
        top["w_id"] = kTopLevel;
        top["sn"] = top["sname"] = "w_pistol_top";
        shop["weap"]["items"].push_back(top);
        // Each step row holds what it costs to leave its level. Level 1 gets player level 1 and 10
        // blueprints, level 2 gets player level 5 and 15 blueprints, level 3 gets player level 1
        // and no blueprints. The gold prices stay as the catalogue has them.
        for (Json& u : shop["upg"]["weap"]) {
            if (u["u_id"] != 1)
                continue;
            const int lvl = u["lvl"];
            u["nlvl"] = lvl == 2 ? 5 : 1;
            u["bid"] = lvl <= 2 ? kBlueprint : 0;
            u["bcn"] = lvl == 1 ? 10 : lvl == 2 ? 15 : 0;
        }
        // The top level's row names no price and no blueprints, as no step leads on from it.
        shop["upg"]["weap"].push_back(
            {{"u_id", 1}, {"lvl", 4}, {"w_id", kTopLevel}, {"nlvl", 1}, {"ena", true}});
        // Both callers do this before ToMenu, so the client's first start already meets the longer
        // chain.
        Api().Catalogue().Set(backend::CatalogueKind::Shop, shop);
    }
    // The account as the next start finds it: the pistol of chain 1 owned
    // at `owned`, blueprints of kind 3, gold and level.
    void Restart(int32_t owned, int32_t blueprints, int64_t money, int32_t level) {
        backend::Store& store = Api().State();
        // Every level of the chain goes first, so that exactly one is owned afterwards. Without
        // this, a second Restart in the same test would leave the earlier level beside the new
        // one.
        for (int32_t id : {10, 11, 12, kTopLevel})
            store.RemoveOwnedItem(Me(), "we", id);
        store.PutOwnedItem(Me(), {.kind = "we", .itemId = owned});
        // Removed first and put back only for a positive count, so that 0 means no entry at all
        // and not an entry with a count of zero.
        store.RemoveOwnedItem(Me(), "bp", kBlueprint);
        if (blueprints > 0)
            store.PutOwnedItem(Me(), {.kind = "bp", .itemId = kBlueprint, .count = blueprints});
        // Read, changed and written back, so that the wallet's other fields keep their values. The
        // profile below is handled the same way.
        backend::Wallet wallet = store.GetWallet(Me());
        wallet.money = money;
        store.SetWallet(Me(), wallet);
        backend::ProfileRecord profile = store.Profile(Me());
        profile.level = level;
        store.SetProfile(Me(), profile);
        // The store was changed without the client taking part, so the client has to start again
        // to work from the new account.
        NextStart();
        ASSERT_TRUE(ToIdleMenu());
    }

    // The first start on the test chain, then the upgrade window of the
    // owned level as the next start finds the account.
    void OnTestChain(int32_t owned, int32_t blueprints, int64_t money, int32_t level) {
        // The order matters: the catalogue has to be in place before the first start, and Restart
        // needs the user id that this start provides.
        FourLevelPistolChain();
        ASSERT_TRUE(ToMenu());
        ASSERT_NO_FATAL_FAILURE(Restart(owned, blueprints, money, level));
        OpenUpgrade(owned);
    }

    // Looked up by name at each call, because a restart can replace the window. Null when no such
    // object exists or it lacks the component.
    GameUI::WeaponsWindow* Weapons() const {
        engine::GameObject* go = Named("WeaponsWindow");
        return go ? go->GetComponent<GameUI::WeaponsWindow>() : nullptr;
    }
    // Null until the window exists. View and the tests use the result unchecked, so OpenUpgrade
    // has to succeed first.
    WeaponUpgradeWindow* Upgrade() const {
        engine::GameObject* go = Named("WeaponUpgradeWindow");
        return go ? go->GetComponent<WeaponUpgradeWindow>() : nullptr;
    }
    WeaponCraftWindow* Craft() const {
        engine::GameObject* go = Named("WeaponCraftWindow");
        return go ? go->GetComponent<WeaponCraftWindow>() : nullptr;
    }
    // The path is relative to the given component. A missing child and a tap that hits nothing
    // both fail with the path in the message.
    void Tap(const engine::Component* under, const char* path) {
        engine::Transform* t = under->transform()->Find(path);
        ASSERT_NE(t, nullptr) << path;
        ASSERT_NE(player.Tap(t->gameObject()), nullptr) << path;
    }
    // The weapons window on a slot's tab with a weapon selected, as a player.
    void SelectWeapon(int32_t slot, int32_t id) {
        // Starts from the home screen, so the caller must have the idle menu showing.
        ASSERT_NE(player.Tap("Menu/Home/BtnWeapons"), nullptr);
        // Being active is not enough: the window counts as ready once its first fill has selected
        // an entry.
        ASSERT_TRUE(Drive([&] { return Active(Weapons()) && Weapons()->SelectedItem(); }));
        Tap(Weapons(), ("Tabs/Tab" + std::to_string(slot)).c_str());
        // Until the fill for this slot is done, the list may still hold the entries of the tab
        // shown before, and the search below would look through the wrong weapons.
        ASSERT_TRUE(Drive([&] { return Weapons()->FilledItemsSlotID() == slot; }));
        GameUI::WeaponItem* entry = nullptr;
        for (const auto& ref : Weapons()->_items)
            if (ref.Get() && ref->ItemData()->ItemID() == id)
                entry = ref.Get();
        ASSERT_NE(entry, nullptr) << id;
        ASSERT_TRUE(TapWhenReachable(entry->gameObject()));
        // Compares the entry itself and not just its id, so the tap must have selected this very
        // view.
        ASSERT_TRUE(Drive([&] { return Weapons()->SelectedItem() == entry; }));
    }
    // From the owned weapon's view to its upgrade window, filled.
    void OpenUpgrade(int32_t owned) {
        SelectWeapon(2, owned);
        GameUI::WeaponInfo* info = Weapons()->_wpnInfo.Get();
        // The equipped and the owned state each have an upgrade button of their own, and just the
        // one in the shown state can be tapped.
        const char* path = Active(info->_equippedStateView.Get()) ? "States/Equipped/BtnUpgrade"
                                                                  : "States/Owned/BtnUpgrade";
        Tap(info, path);
        // Waits for three things: the window is active, its row has a selected level, and the
        // windows manager no longer blocks input. A tap made earlier could be lost.
        ASSERT_TRUE(Drive([&] {
            WeaponUpgradeWindow* w = Upgrade();
            return Active(w) && w->_selectedItemView.Get() &&
                   !GameUI::WindowsManager::Instance()->IsBlocked();
        }));
    }
    // Gives -1 for a missing view or level, so a comparison with a real level, which starts at 1,
    // fails instead of crashing.
    static int32_t LevelOf(const WeaponUpgradeWindowItem* view) {
        return view && view->_level ? view->_level->Level() : -1;
    }
    // Finds a view by its level and not by its place in the row. Null when no view has that level.
    WeaponUpgradeWindowItem* View(int32_t level) const {
        for (const auto& ref : Upgrade()->LevelViews())
            if (LevelOf(ref.Get()) == level)
                return ref.Get();
        return nullptr;
    }
    // The manager's list can hold other kinds of popup, and a prompt counts only while it is
    // active, hence both the cast and the check.
    GameUI::PromptPopup* ShownPrompt() const {
        for (GameUI::PopupInfo* p : GameUI::PopupManager::Instance()->Popups())
            if (auto* prompt = dynamic_cast<GameUI::PromptPopup*>(p); prompt && Active(prompt))
                return prompt;
        return nullptr;
    }
    // An empty string stands for no prompt or no message, so a failed comparison prints the
    // difference instead of crashing.
    std::string PromptMessage() {
        GameUI::PromptPopup* prompt = ShownPrompt();
        engine::Transform* msg = prompt ? prompt->transform()->Find("Message") : nullptr;
        return msg ? player.Text(msg->gameObject()) : "";
    }
    // Returns only when the prompt is gone and input is free again, so the caller's next tap
    // reaches the window behind it.
    void AnswerPrompt(const char* button) {
        GameUI::PromptPopup* prompt = ShownPrompt();
        ASSERT_NE(prompt, nullptr);
        Tap(prompt, button);
        ASSERT_TRUE(Drive(
            [&] { return !ShownPrompt() && !GameUI::WindowsManager::Instance()->IsBlocked(); }));
    }
    static bool On(const engine::GameObject* go) { return go && go->activeInHierarchy(); }
    // Compares with the disabled colour the panel itself holds, so a change of that colour in the
    // panel needs no change here. A missing sprite counts as not grey.
    static bool Grey(const engine::ui::UISprite* sprite, const glm::vec4& disabled) {
        return sprite && sprite->color() == disabled;
    }
};

TEST_F(ClientUpgradeWindowsTest, TheRowListsTheChainAndTargetsTheOwnedLevelsNextOne) {
    struct Case {
        int32_t owned;
        int32_t target;
        bool springs;  // the row springs to a target from the fourth level on
    };
    // The catalogue is changed once for both cases; Restart then swaps the account between them.
    FourLevelPistolChain();
    ASSERT_TRUE(ToMenu());
    // Weapon 11 is level 2, so the window aims at level 3; weapon 12 is level 3, so it aims at the
    // top level 4.
    for (const Case& c : {Case{11, 3, false}, Case{12, 4, true}}) {
        SCOPED_TRACE(c.owned);
        Restart(c.owned, 0, 0, 1);
        OpenUpgrade(c.owned);
        WeaponUpgradeWindow* w = Upgrade();
        ASSERT_EQ(w->LevelViews().size(), 4u);
        EXPECT_EQ(LevelOf(w->_selectedItemView.Get()), c.target);
        // Goes through the whole row, so a second marker left on another level fails too.
        for (int32_t level = 1; level <= 4; ++level)
            EXPECT_EQ(Shown(View(level), "Selected"), level == c.target) << level;
        // The target is one above the owned level: target 3 means level 2 is owned, so the views
        // of levels 1 and 2 show a name and those of 3 and 4 don't.
        const int32_t ownedLevel = c.target - 1;
        EXPECT_EQ(player.Text(View(1)->transform()->Find("Name")->gameObject()), "Base rank");
        for (int32_t level = 2; level <= 4; ++level)
            EXPECT_EQ(Shown(View(level), "Name"), level <= ownedLevel) << level;
        // The strength of 5 tells the row's own spring from one with another setting, so for
        // target 3 a missing spring and a different one both pass.
        auto* spring = w->_bottomScrollView->gameObject()->GetComponent<engine::ui::SpringPanel>();
        EXPECT_EQ(spring != nullptr && spring->strength == 5.0f, c.springs);
        // The info panel has to compare with the same item that is selected in the row.
        EXPECT_EQ(w->_upgInfo->CompareToItem->ItemID(), w->_selectedItemView->ItemData()->ItemID());
    }
}

TEST_F(ClientUpgradeWindowsTest, TheBlueprintBarsCountTheUnpaidStepsBelow) {
    // 12 blueprints cover the first step of 10 but not the second of 15, which gives one bar of
    // each kind.
    ASSERT_NO_FATAL_FAILURE(OnTestChain(10, 12, 0, 1));
    auto bar = [&](int32_t level) { return View(level)->_bpProgressPanel.Get(); };
    ASSERT_TRUE(Active(bar(2)));
    // The step to level 2 is the first unpaid one, so its bar counts all 12 copies held against
    // 10, and the arrow is active.
    EXPECT_EQ(bar(2)->_progressLabel->text(), "[79FBFFFF]12[F8F3E4FF]/10[-]");
    EXPECT_EQ(bar(2)->_arrowSprite->spriteName(), "IconArrowActive");
    ASSERT_TRUE(Active(bar(3)));
    // The step below is taken off first: 12 held minus 10 for level 2 leaves 2 of the 15 needed,
    // so the arrow is inactive.
    EXPECT_EQ(bar(3)->_progressLabel->text(), "[79FBFFFF]2[F8F3E4FF]/15[-]");
    EXPECT_EQ(bar(3)->_arrowSprite->spriteName(), "IconArrowInactive");
    // The owned level and a step paid in gold only show no bar.
    EXPECT_FALSE(Active(bar(1)));
    EXPECT_FALSE(Active(bar(4)));
    // The window's own line shows the full count held against the need of the selected level,
    // which is level 2 here.
    EXPECT_EQ(
        player.Text(Named("WeaponUpgradeWindow")->transform()->Find("Blueprints")->gameObject()),
        "Blueprints 12/10");
}

TEST_F(ClientUpgradeWindowsTest, PriceLockTintAndThePromptFollowTheSelectedLevel) {
    // 5000 gold covers the step, so the one thing short is a single blueprint.
    ASSERT_NO_FATAL_FAILURE(OnTestChain(10, 9, 5000, 1));
    // These pointers belong to the window of this start. After the restart further down, info is
    // fetched again and the button is reached through it.
    GameUI::WeaponUpgradeInfo* info = Upgrade()->_upgInfo.Get();
    engine::ui::UIButton* button = info->_upgBtn.Get();
    const glm::vec4 grey = info->_disabledCraftBtnColor;
    // A hidden price view reads as "none", so text left over in its label can't pass for a shown
    // price.
    auto price = [&] {
        return Active(info->_upgradePriceView.Get())
                   ? player.Text(info->_upgradePriceView->_priceLabel->gameObject())
                   : std::string("none");
    };
    // The next level: its step's price, pressable but grey for 9 of 10.
    EXPECT_EQ(price(), "800");
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(Grey(info->_upgBtnSprite.Get(), grey));
    EXPECT_TRUE(On(info->_unlockedPanelObj.Get()));

    // With 9 of 10 copies the press leads to the offer of chests, not to the purchase question.
    ASSERT_NE(player.Tap(button->gameObject()), nullptr);
    ASSERT_TRUE(Drive([&] { return ShownPrompt() != nullptr; }));
    EXPECT_EQ(PromptMessage(), "You need 10 blueprints. Find more in chests?");
    AnswerPrompt("BtnNo");
    EXPECT_TRUE(Active(Upgrade()));

    // Two levels up: the step from level 2 needs player level 5.
    ASSERT_TRUE(TapWhenReachable(View(3)->gameObject()));
    ASSERT_TRUE(Drive([&] { return LevelOf(Upgrade()->_selectedItemView.Get()) == 3; }));
    // The account has player level 1, so the locked panel takes the place of the unlocked one.
    EXPECT_TRUE(On(info->_lockedPanelObj.Get()));
    EXPECT_FALSE(On(info->_unlockedPanelObj.Get()));
    EXPECT_EQ(player.Text(info->_lockedPanelObj->transform()->Find("NeedLevel")->gameObject()),
              "Level 5 needed");
    EXPECT_FALSE(button->isEnabled());

    // The owned level itself: no price, a disabled grey button.
    ASSERT_TRUE(TapWhenReachable(View(1)->gameObject()));
    ASSERT_TRUE(Drive([&] { return LevelOf(Upgrade()->_selectedItemView.Get()) == 1; }));
    EXPECT_EQ(price(), "none");
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(Grey(info->_upgBtnSprite.Get(), grey));
    EXPECT_TRUE(On(info->_baseLevelPanelObj.Get()));
    // A press on it buys nothing.
    player.Tap(button->gameObject());
    EXPECT_FALSE(ShownPrompt());
    // The store still has level 1 of the pistol, so no upgrade went through behind the window.
    EXPECT_TRUE(Api().State().FindOwnedItem(Me(), "we", 10).has_value());

    // Level 4 lies two steps further: priced, yet the button stays off.
    Restart(10, 9, 5000, 5);
    // Player level 5 removes the lock on level 3, so its price of 1600 gold can be checked as
    // well.
    OpenUpgrade(10);
    info = Upgrade()->_upgInfo.Get();
    ASSERT_TRUE(TapWhenReachable(View(3)->gameObject()));
    ASSERT_TRUE(Drive([&] { return LevelOf(Upgrade()->_selectedItemView.Get()) == 3; }));
    EXPECT_EQ(price(), "1 600");
    // Gold and player level now suffice, and a lack of blueprints alone left the button enabled
    // earlier. What keeps it off is that level 3 is two steps above the owned level 1.
    EXPECT_FALSE(info->_upgBtn->isEnabled());
}

TEST_F(ClientUpgradeWindowsTest, AnUpgradeIsPaidInTheStoreAndTheWindowMovesToTheNextLevel) {
    // Enough of everything for the first step: 12 blueprints for 10, 5000 gold for 800.
    ASSERT_NO_FATAL_FAILURE(OnTestChain(10, 12, 5000, 5));
    GameUI::WeaponUpgradeInfo* info = Upgrade()->_upgInfo.Get();
    EXPECT_FALSE(Grey(info->_upgBtnSprite.Get(), info->_disabledCraftBtnColor));
    ASSERT_NE(player.Tap(info->_upgBtn->gameObject()), nullptr);
    ASSERT_TRUE(Drive([&] { return ShownPrompt() != nullptr; }));
    EXPECT_EQ(PromptMessage(), "Upgrade Pistol Mk2 for 800 gold and 10 blueprints?");
    Confirm();
    // The window stays open and takes over the new item, so the change of its model to weapon 11
    // marks the end of the purchase.
    ASSERT_TRUE(Drive([&] {
        return Upgrade()->_itemModel && Upgrade()->_itemModel->ItemID() == 11;
    })) << Errors();
    // The window now owns level 2 and aims at level 3.
    EXPECT_EQ(LevelOf(Upgrade()->_selectedItemView.Get()), 3);
    EXPECT_TRUE(Shown(View(2), "Name"));
    // 5000 minus 800 gold leaves 4200, and 12 minus 10 blueprints leaves 2. The same figures are
    // checked in the store below.
    EXPECT_EQ(LocalUser::Money(), 4200);
    EXPECT_EQ(ShopManager::Instance()->GetBlueprintByID(kBlueprint)->CurrentCount(), 2);
    // No equip button was tapped, yet slot 2 has to hold the new level.
    EXPECT_EQ(LocalUser::WeaponSlot()->GetWpn(2)->ItemID(), 11);
    backend::Store& store = Api().State();
    EXPECT_TRUE(store.FindOwnedItem(Me(), "we", 11).has_value());
    // An upgrade replaces the weapon: the old level must be gone, not kept beside the new one.
    EXPECT_FALSE(store.FindOwnedItem(Me(), "we", 10).has_value());
    EXPECT_EQ(store.GetWallet(Me()).money, 4200);
    EXPECT_EQ(store.FindOwnedItem(Me(), "bp", kBlueprint)->count, 2);
    ASSERT_TRUE(Drive([&] { return Reported(1); }));
    // The cancel button goes back to the weapons window.
    Tap(info, "BtnCancel");
    ASSERT_TRUE(Drive([&] { return Active(Weapons()) && !Active(Upgrade()); }));
}

TEST_F(ClientUpgradeWindowsTest, AWearIsUpgradedFromTheWearsWindow) {
    // This test runs on the shop's own wears chain, so the catalogue stays unchanged and only gold
    // and player level are prepared.
    ASSERT_TRUE(ToMenu());
    backend::Wallet wallet = Api().State().GetWallet(Me());
    wallet.money = 5000;
    Api().State().SetWallet(Me(), wallet);
    backend::ProfileRecord profile = Api().State().Profile(Me());
    profile.level = 24;  // the camo hat's first step
    Api().State().SetProfile(Me(), profile);
    NextStart();
    ASSERT_TRUE(ToIdleMenu());
    ASSERT_NE(player.Tap("Menu/Home/BtnEquipment"), nullptr);
    auto* wears = Named("WearsWindow")->GetComponent<GameUI::Wears::WearsWindow>();
    // The window fills tab by tab, so the list of views is searched only once a current tab is
    // set.
    ASSERT_TRUE(Drive([&] { return Active(wears) && wears->CurrentTab(); }));
    GameUI::Wears::WearItem* hat = nullptr;
    for (const auto& ref : wears->_viewsItems)
        if (ref.Get() && ref->ItemData()->ItemID() == 2)
            hat = ref.Get();
    ASSERT_NE(hat, nullptr);
    ASSERT_TRUE(TapWhenReachable(hat->gameObject()));
    GameUI::Wears::WearInfoPanel* info = wears->_infoPanel.Get();
    // The panel follows the tap with a delay of its own and may have no wear at first, hence the
    // null check while waiting.
    ASSERT_TRUE(Drive([&] { return info->CurrentWear && info->CurrentWear->ItemID() == 2; }));
    const char* path =
        Shown(info, "States/Equipped") ? "States/Equipped/BtnUpgrade" : "States/Owned/BtnUpgrade";
    Tap(info, path);
    auto* window = Named("WearUpgradeWindow")->GetComponent<GameUI::WearUpgradeWindow>();
    ASSERT_TRUE(Drive([&] {
        return Active(window) && window->_selectedItemView.Get() &&
               !GameUI::WindowsManager::Instance()->IsBlocked();
    }));
    // Wear 2 is owned, so the window aims at wear 3, the next in the chain.
    EXPECT_EQ(window->_selectedItemView->ItemData()->ItemID(), 3);
    ASSERT_NE(player.Tap(window->_upgInfo->_upgBtn->gameObject()), nullptr);
    Confirm();
    ASSERT_TRUE(Drive([&] { return window->_itemModel && window->_itemModel->ItemID() == 3; }))
        << Errors();
    EXPECT_TRUE(Api().State().FindOwnedItem(Me(), "wr", 3).has_value());
    EXPECT_FALSE(Api().State().FindOwnedItem(Me(), "wr", 2).has_value());
    // 5000 minus the step's 800 gold.
    EXPECT_EQ(Api().State().GetWallet(Me()).money, 4200);
}

// Blueprint 1 crafts the bomb launcher 76 (slot 6, level 19) from 10 copies
// for 1100 gold.
TEST_F(ClientUpgradeWindowsTest, TheCraftWindowLocksTintsPromptsAndClosesOnItsOwnCraft) {
    ASSERT_TRUE(ToMenu());
    backend::Store& store = Api().State();
    // 4 of the 10 copies needed, on an account below level 19, so both the lock and the grey tint
    // show in the first half.
    store.PutOwnedItem(Me(), {.kind = "bp", .itemId = 1, .count = 4});
    NextStart();
    ASSERT_TRUE(ToIdleMenu());
    SelectWeapon(6, 76);
    Tap(Weapons()->_wpnInfo.Get(), "States/Blueprint/BtnCraft");
    ASSERT_TRUE(
        Drive([&] { return Active(Craft()) && !GameUI::WindowsManager::Instance()->IsBlocked(); }));
    WeaponCraftWindow* w = Craft();
    GameUI::CraftWeaponInfo* info = w->_infoView.Get();
    EXPECT_EQ(player.Text(w->transform()->Find("Blueprints")->gameObject()), "Blueprints 4/10");
    EXPECT_TRUE(On(w->_lockPanelObj.Get()));
    EXPECT_EQ(player.Text(w->_lockPanelObj->transform()->Find("NeedLevel")->gameObject()),
              "Level 19 needed");
    // The lock panel is up, so the craft button shows no price.
    EXPECT_FALSE(Active(w->_craftBtnPrice.Get()));
    EXPECT_TRUE(Grey(info->_craft._craftBtnSprite.Get(), info->_craft._disabledCraftBtnColor));
    // Grey yet pressable: the prompt, whose yes opens the shop's chests.
    ASSERT_NE(player.Tap(info->_craft._craftBtn->gameObject()), nullptr);
    ASSERT_TRUE(Drive([&] { return ShownPrompt() != nullptr; }));
    EXPECT_EQ(PromptMessage(), "You need 10 blueprints. Find more in chests?");
    AnswerPrompt("BtnYes");
    ASSERT_TRUE(Drive([&] {
        auto* shop =
            dynamic_cast<GameUI::ShopWindow*>(GameUI::WindowsManager::Instance()->ActiveWindow());
        return shop && shop->ActiveTab() == shop->GetShopTab(GameUI::ShopTab::Chests);
    }));

    // Enough copies at the needed level: the price, the normal tint, a craft
    // paid in the store, and the window gone back to the weapons window.
    store.PutOwnedItem(Me(), {.kind = "bp", .itemId = 1, .count = 10});
    backend::ProfileRecord profile = store.Profile(Me());
    // Exactly the needed level, so the lock has to open at 19 and not above it.
    profile.level = 19;
    store.SetProfile(Me(), profile);
    backend::Wallet wallet = store.GetWallet(Me());
    wallet.money = 5000;
    store.SetWallet(Me(), wallet);
    NextStart();
    ASSERT_TRUE(ToIdleMenu());
    SelectWeapon(6, 76);
    Tap(Weapons()->_wpnInfo.Get(), "States/Blueprint/BtnCraft");
    ASSERT_TRUE(
        Drive([&] { return Active(Craft()) && !GameUI::WindowsManager::Instance()->IsBlocked(); }));
    // The restart brings a new window, so both pointers are fetched again.
    w = Craft();
    info = w->_infoView.Get();
    EXPECT_FALSE(On(w->_lockPanelObj.Get()));
    EXPECT_EQ(player.Text(w->_craftBtnPrice->_priceLabel->gameObject()), "1 100");
    EXPECT_FALSE(Grey(info->_craft._craftBtnSprite.Get(), info->_craft._disabledCraftBtnColor));
    ASSERT_NE(player.Tap(info->_craft._craftBtn->gameObject()), nullptr);
    Confirm();
    // Nothing is tapped to leave: the finished craft itself closes the window.
    ASSERT_TRUE(Drive([&] { return Active(Weapons()) && !Active(Craft()); })) << Errors();
    EXPECT_TRUE(store.FindOwnedItem(Me(), "we", 76).has_value());
    // All 10 copies are spent, and a count of zero leaves no entry. The gold goes from 5000 to
    // 3900.
    EXPECT_FALSE(store.FindOwnedItem(Me(), "bp", 1).has_value());
    EXPECT_EQ(store.GetWallet(Me()).money, 3900);
    EXPECT_EQ(LocalUser::Money(), 3900);
    // The crafted weapon goes into its slot without an equip tap.
    EXPECT_EQ(LocalUser::WeaponSlot()->GetWpn(6)->ItemID(), 76);
}

TEST_F(ClientUpgradeWindowsTest, ABlueprintSaleCreditsTheWalletAndExperienceOnBothSides) {
    ASSERT_TRUE(ToMenu());
    backend::Store& store = Api().State();
    store.PutOwnedItem(Me(), {.kind = "bp", .itemId = 1, .count = 3});
    NextStart();
    ASSERT_TRUE(ToIdleMenu());
    // Held as a shared pointer, so the blueprint can still be compared with the inventory's
    // entries after the sale has removed it.
    const auto bp = ShopManager::Instance()->GetBlueprintByID(1);
    ASSERT_EQ(bp->CurrentCount(), 3);
    // The amounts before the sale are noted on both sides, so the checks rest on differences and
    // not on the start account.
    const int32_t money = LocalUser::Money();
    const int32_t exp = LocalUser::Exp();
    const int64_t storedMoney = store.GetWallet(Me()).money;
    // Collects each answer in order, so the count shows when the second sale is done and the
    // values tell the two apart.
    std::vector<bool> outcomes;
    auto told = [&](const std::shared_ptr<Blueprint>&, int32_t, bool ok) {
        outcomes.push_back(ok);
    };
    // More than held is refused at once and tells so.
    ShopManager::Instance()->SellBlueprints(bp, 4, told);
    // No frame is driven in between: the refusal has to arrive inside the call itself.
    ASSERT_EQ(outcomes, std::vector<bool>{false});
    ShopManager::Instance()->SellBlueprints(bp, 3, told);
    // The allowed sale goes through the backend, so frames have to run until its answer comes.
    ASSERT_TRUE(Drive([&] { return outcomes.size() == 2; }));
    EXPECT_TRUE(outcomes[1]);
    // 20 gold and 11 experience a copy; the last copy leaves the inventory.
    EXPECT_EQ(LocalUser::Money(), money + 60);
    EXPECT_EQ(LocalUser::Exp(), exp + 33);
    EXPECT_EQ(store.GetWallet(Me()).money, storedMoney + 60);
    EXPECT_FALSE(store.FindOwnedItem(Me(), "bp", 1).has_value());
    const auto& held = Inventory::Instance()->Blueprints();
    // Searched by pointer: the very object sold must no longer be in the client's inventory.
    EXPECT_EQ(std::find(held.begin(), held.end(), bp), held.end());
}

}  // namespace
