// The weapons window and the weapon parts window in the running client,
// opened from the home screen and driven like a player against the local
// backend: buying (the shop equips, the slot's event selects), the tab
// remembered across openings, a rented weapon running out on virtual time,
// and putting a part on, taking it off and a refused fit.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "backend/game_logic/game_logic_server.h"
#include "backend/web_api/web_api.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/localization/localization.h"
#include "engine/ui/ui_label.h"
#include "game/equipment_ui/weapon_part_window.h"
#include "game/equipment_ui/weapons_window.h"
#include "game/profile/character_summary_manager.h"
#include "game/profile/inventory.h"
#include "game/profile/local_user.h"
#include "game/profile/newly_added_items_manager.h"
#include "game/profile/weapon_part_slot.h"
#include "game/profile/weapon_slot.h"
#include "game/shop/shop_manager.h"
#include "game/ui/popup_manager.h"
#include "game/ui/popup_type.h"
#include "game/ui/prompt_popup.h"
#include "game/ui/windows_manager.h"
#include "tests/apps/client/menu_window_steps.h"

namespace {

using GameUI::WeaponItem;
using GameUI::WeaponPartItem;
using GameUI::WeaponPartWindow;
using GameUI::WeaponsWindow;

class ClientWeaponsWindowTest : public test::MenuWindowTest {
protected:
    WeaponsWindow* Weapons() const {
        engine::GameObject* go = Named("WeaponsWindow");
        return go ? go->GetComponent<WeaponsWindow>() : nullptr;
    }
    WeaponPartWindow* Parts() const {
        engine::GameObject* go = Named("WeaponPartWindow");
        return go ? go->GetComponent<WeaponPartWindow>() : nullptr;
    }
    static int32_t SelectedID(const WeaponsWindow* w) {
        const WeaponItem* e = w->SelectedItem();
        return e && e->ItemData() ? e->ItemData()->ItemID() : -1;
    }
    WeaponItem* EntryOf(int32_t id) const {
        for (const auto& ref : Weapons()->_items)
            if (WeaponItem* e = ref.Get(); e && e->ItemData()->ItemID() == id)
                return e;
        return nullptr;
    }
    WeaponPartItem* PartEntryOf(int32_t id) const {
        for (const auto& ref : Parts()->_items)
            if (WeaponPartItem* e = ref.Get(); e && e->ItemData()->ItemID() == id)
                return e;
        return nullptr;
    }

    // From the home screen, as a player: the weapons button, then the
    // window filled for its shown tab.
    void OpenFromHome(int32_t slot) {
        ASSERT_NE(player.Tap("Menu/Home/BtnWeapons"), nullptr);
        ASSERT_TRUE(Drive([&] {
            WeaponsWindow* w = Weapons();
            return Active(w) && w->FilledItemsSlotID() == slot && w->SelectedItem();
        })) << "slot "
            << (Weapons() ? Weapons()->FilledItemsSlotID() : -2);
    }
    void ShowTab(int32_t slot) {
        ASSERT_NE(
            player.Tap(
                Weapons()->transform()->Find("Tabs/Tab" + std::to_string(slot))->gameObject()),
            nullptr);
        ASSERT_TRUE(Drive([&] { return Weapons()->FilledItemsSlotID() == slot; }));
    }
};

TEST_F(ClientWeaponsWindowTest, TheHomeButtonOpensTheFirstSlotWithItsEquippedWeaponSelected) {
    ASSERT_TRUE(ToIdleMenu());
    OpenFromHome(1);
    WeaponsWindow* w = Weapons();
    // Every enabled or default weapon of the slot, by catalogue order.
    std::vector<int32_t> expected;
    std::vector<std::shared_ptr<Weapon>> slotOne;
    for (const auto& weapon : ShopManager::Instance()->Weapons())
        if (weapon->WeaponSlot() == 1 && (weapon->Enabled() || weapon->IsDefault()))
            slotOne.push_back(weapon);
    std::stable_sort(slotOne.begin(), slotOne.end(),
                     [](const auto& a, const auto& b) { return a->Order() < b->Order(); });
    for (const auto& weapon : slotOne)
        expected.push_back(weapon->ItemID());
    std::vector<int32_t> listed;
    for (const auto& ref : w->_items)
        listed.push_back(ref->ItemData()->ItemID());
    EXPECT_EQ(listed, expected);
    ASSERT_GT(listed.size(), 3u);

    const auto equipped = LocalUser::WeaponSlot()->GetWpn(1);
    ASSERT_NE(equipped, nullptr);
    EXPECT_EQ(SelectedID(w), equipped->ItemID());
    GameUI::WeaponInfo* info = w->_wpnInfo.Get();
    EXPECT_TRUE(Active(info->_equippedStateView.Get()));
    EXPECT_FALSE(Active(info->_unequippedStateView.Get()));
    EXPECT_FALSE(Active(info->_activeStateView.Get()));
    EXPECT_TRUE(Shown(EntryOf(equipped->ItemID()), "Equipped"));
    // The start inventory's elite rifle is owned, not worn, and needs level 30.
    WeaponItem* rifle = EntryOf(22);
    ASSERT_NE(rifle, nullptr);
    EXPECT_TRUE(Shown(rifle, "Owned"));
    EXPECT_FALSE(Shown(rifle, "Locked"));
    EXPECT_EQ(player.Text(rifle->transform()->Find("Name")->gameObject()), "Elite rifle");
    EXPECT_TRUE(Shown(EntryOf(34), "Locked"));  // level 11, not owned
}

TEST_F(ClientWeaponsWindowTest, BuyingRefillsEquipsAndTheSlotEventSelectsTheEquippedView) {
    ASSERT_TRUE(ToIdleMenu());
    OpenFromHome(1);
    ShowTab(6);
    WeaponsWindow* w = Weapons();
    WeaponItem* launcher = EntryOf(67);  // level 1, a day for 130 gold
    ASSERT_NE(launcher, nullptr);
    ASSERT_NE(player.Tap(launcher->gameObject()), nullptr);
    ASSERT_EQ(SelectedID(w), 67);
    GameUI::WeaponInfo* info = w->_wpnInfo.Get();
    ASSERT_TRUE(Active(info->_activeStateView.Get()));
    EXPECT_EQ(player.Text(info->transform()->Find("States/Purchasable/BtnBuy/Price")->gameObject()),
              "130");
    const int32_t money = LocalUser::Money();

    ASSERT_NE(player.Tap(info->transform()->Find("States/Purchasable/BtnBuy")->gameObject()),
              nullptr);
    Confirm();
    ASSERT_TRUE(Drive([&] { return LocalUser::WeaponSlot()->GetWpn(6) == launcher->ItemData(); }));
    EXPECT_EQ(LocalUser::Money(), money - 130);
    EXPECT_EQ(SelectedID(w), 67);
    EXPECT_TRUE(Active(info->_equippedStateView.Get()));
    EXPECT_FALSE(Active(info->_activeStateView.Get()));
    EXPECT_TRUE(Shown(launcher, "Equipped"));
    // Weapons are bought for good, as the backend keeps them.
    EXPECT_FALSE(Shown(launcher, "Clock"));
    EXPECT_FALSE(Shown(info, "States/Equipped/Time"));
    // The game-logic server heard the slot change; the summary counts it.
    ASSERT_TRUE(Drive([&] { return Reported(2); }));
    const auto& summary = CharacterSummary::CharacterSummaryManager::Instance()->AllEquippedWeapons;
    EXPECT_NE(std::find(summary.begin(), summary.end(), launcher->ItemData()), summary.end());

    // Equipping another owned weapon of the slot: the slot event moves the marker.
    ShowTab(1);
    ASSERT_TRUE(TapWhenReachable(EntryOf(22)->gameObject()));
    ASSERT_TRUE(Active(info->_unequippedStateView.Get()));
    ASSERT_NE(player.Tap(info->transform()->Find("States/Owned/BtnEquip")->gameObject()), nullptr);
    ASSERT_TRUE(Drive([&] { return LocalUser::WeaponSlot()->GetWpn(1)->ItemID() == 22; }));
    EXPECT_TRUE(Active(info->_equippedStateView.Get()));
    EXPECT_TRUE(Shown(EntryOf(22), "Equipped"));
    for (const auto& ref : w->_items) {
        if (ref->ItemData()->ItemID() != 22) {
            EXPECT_FALSE(Shown(ref.Get(), "Equipped")) << ref->ItemData()->ItemID();
        }
    }
}

// The web API failing a purchase: nothing changes in the client or the
// store, and the player sees why where there is something to do about it.
TEST_F(ClientWeaponsWindowTest, APurchaseTheWebApiFailsChangesNothingAndShowsTheShortfall) {
    struct Case {
        const char* name;
        backend::WebFault fault;
        int times;
        std::optional<PopupType> shown;  // none: the refusal is only logged
        const char* close;
    };
    const Case cases[] = {
        {"no money", backend::WebFault::ErrorCode(101), 1, PopupType::PromptPopup, "BtnNo"},
        {"another error code", backend::WebFault::ErrorCode(7), 1, std::nullopt, nullptr},
        {"a dropped connection", backend::WebFault::Drop(), backend::WebFaults::kAlways,
         PopupType::GameErrorPopup, "BtnOk"},
    };
    ASSERT_TRUE(ToIdleMenu());
    OpenFromHome(1);
    ShowTab(6);
    WeaponsWindow* w = Weapons();
    WeaponItem* launcher = EntryOf(67);  // level 1, 130 gold
    ASSERT_NE(launcher, nullptr);
    ASSERT_TRUE(TapWhenReachable(launcher->gameObject()));
    GameUI::WeaponInfo* info = w->_wpnInfo.Get();
    const uint32_t me = static_cast<uint32_t>(LocalUser::UserID());
    const int32_t money = LocalUser::Money();
    const auto popup = [](PopupType type) -> GameUI::PopupInfo* {
        GameUI::PopupInfo* p = GameUI::PopupManager::Instance()->GetPopupIfItContained(type);
        return p && p->gameObject()->activeInHierarchy() ? p : nullptr;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t calls = web.Calls("buy", "bweap").size();
        server.local.Api().Faults().Add("buy", "bweap", c.fault, c.times);
        ASSERT_TRUE(Active(info->_activeStateView.Get()));
        ASSERT_NE(player.Tap(info->transform()->Find("States/Purchasable/BtnBuy")->gameObject()),
                  nullptr);
        Confirm();
        ASSERT_TRUE(Drive([&] {
            return web.Calls("buy", "bweap").size() > calls &&
                   !ShopManager::Instance()->IsPurchasePending(launcher->ItemData().get());
        }));
        server.local.Api().Faults().Clear();
        if (c.shown) {
            ASSERT_TRUE(Drive([&] { return popup(*c.shown) != nullptr; }));
            if (*c.shown == PopupType::PromptPopup) {
                EXPECT_EQ(player.Text(popup(*c.shown)->transform()->Find("Message")->gameObject()),
                          engine::Localization::GetText("Popups/txtNotEnoughGold"));
            }
            // Closed as a player closes it.
            engine::Transform* close = popup(*c.shown)->transform()->Find(c.close);
            ASSERT_NE(close, nullptr);
            ASSERT_NE(player.Tap(close->gameObject()), nullptr);
        }
        ASSERT_TRUE(Drive([&] {
            return GameUI::PopupManager::Instance()->Popups().empty() &&
                   !GameUI::WindowsManager::Instance()->IsBlocked();
        }));
        EXPECT_EQ(LocalUser::Money(), money);
        EXPECT_EQ(server.local.Api().State().GetWallet(me).money, money);
        EXPECT_FALSE(launcher->ItemData()->IsBuyed);
        EXPECT_FALSE(server.local.Api().State().FindOwnedItem(me, "we", 67).has_value());
        EXPECT_EQ(LocalUser::WeaponSlot()->GetWpn(6), nullptr);
        EXPECT_TRUE(Active(info->_activeStateView.Get()));
    }
}

// A slow answer under a double tap: one purchase, charged once.
TEST_F(ClientWeaponsWindowTest, ADoubleTapOnASlowPurchaseBuysOnce) {
    ASSERT_TRUE(ToIdleMenu());
    OpenFromHome(1);
    ShowTab(6);
    WeaponsWindow* w = Weapons();
    WeaponItem* launcher = EntryOf(67);
    ASSERT_NE(launcher, nullptr);
    ASSERT_TRUE(TapWhenReachable(launcher->gameObject()));
    GameUI::WeaponInfo* info = w->_wpnInfo.Get();
    const int32_t money = LocalUser::Money();
    server.local.Api().Faults().Add("buy", "bweap", backend::WebFault::Delay(1500), 1);
    engine::GameObject* buy = info->transform()->Find("States/Purchasable/BtnBuy")->gameObject();
    ASSERT_NE(player.Tap(buy), nullptr);
    player.Tap(buy);  // the second tap lands on the confirmation or its shade
    Confirm();
    ASSERT_TRUE(Drive([&] { return LocalUser::WeaponSlot()->GetWpn(6) == launcher->ItemData(); }));
    // Any second question the taps raised is answered too.
    for (GameUI::PopupInfo* p : GameUI::PopupManager::Instance()->Popups())
        if (auto* prompt = dynamic_cast<GameUI::PromptPopup*>(p); prompt && Active(prompt))
            player.Tap(prompt->transform()->Find("BtnYes")->gameObject());
    ASSERT_TRUE(Drive([&] { return !GameUI::WindowsManager::Instance()->IsBlocked(); }));
    ASSERT_TRUE(Drive([&] { return server.local.Api().Faults().Pending() == 0; }));
    EXPECT_EQ(web.Calls("buy", "bweap").size(), 1u);
    EXPECT_EQ(LocalUser::Money(), money - 130);
    EXPECT_EQ(
        server.local.Api().State().GetWallet(static_cast<uint32_t>(LocalUser::UserID())).money,
        money - 130);
}

TEST_F(ClientWeaponsWindowTest, ASlotWithoutWeaponsLeavesNoEarlierWeaponWithLiveButtons) {
    ASSERT_TRUE(ToIdleMenu());
    OpenFromHome(1);
    WeaponsWindow* w = Weapons();
    GameUI::WeaponInfo* info = w->_wpnInfo.Get();
    ASSERT_TRUE(Active(info->_equippedStateView.Get()));
    w->Fill(8);  // no weapon of the catalogue goes into slot 8
    EXPECT_TRUE(w->_items.empty());
    EXPECT_EQ(w->SelectedItem(), nullptr);
    EXPECT_EQ(info->CurrentWeapon(), nullptr);
    for (const char* view : {"Purchasable", "Locked", "Equipped", "Owned", "Blueprint"})
        EXPECT_FALSE(Shown(info, (std::string("States/") + view).c_str())) << view;
}

TEST_F(ClientWeaponsWindowTest, TheTabAndItsSelectionAreRememberedAcrossOpenings) {
    ASSERT_TRUE(ToIdleMenu());
    OpenFromHome(1);
    ShowTab(4);
    WeaponsWindow* w = Weapons();
    ASSERT_GT(w->_items.size(), 2u);
    WeaponItem* second = w->_items[1].Get();
    ASSERT_NE(player.Tap(second->gameObject()), nullptr);
    const int32_t picked = second->ItemData()->ItemID();
    ASSERT_EQ(SelectedID(w), picked);
    Back();
    OpenFromHome(4);
    EXPECT_EQ(SelectedID(w), picked);
    // Another tab forgets it: the slot's first weapon, none being equipped there.
    ShowTab(1);
    ShowTab(4);
    EXPECT_EQ(SelectedID(w), w->_items[0]->ItemData()->ItemID());
}

TEST_F(ClientWeaponsWindowTest, ANewWeaponIsMarkedUntilItsEntryIsTapped) {
    ASSERT_TRUE(ToIdleMenu());
    // A weapon arrives as a chest drop does: owned and unseen.
    const auto smg = ShopManager::Instance()->GetItemByID(ShopManager::Instance()->Weapons(), 34);
    ASSERT_NE(smg, nullptr);
    ASSERT_TRUE(
        Inventory::Instance()->AddItemIfDoesNotExist(Inventory::Instance()->Weapons(), smg, true));
    OpenFromHome(1);
    WeaponsWindow* w = Weapons();
    WeaponItem* entry = EntryOf(34);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(Shown(entry, "New"));
    EXPECT_TRUE(entry->IsItemNewlyAdded());
    EXPECT_TRUE(Shown(w, "Tabs/Tab1/New"));
    EXPECT_FALSE(Shown(w, "Tabs/Tab2/New"));
    EXPECT_FALSE(Shown(EntryOf(22), "New"));

    ASSERT_NE(player.Tap(entry->gameObject()), nullptr);
    EXPECT_EQ(SelectedID(w), 34);
    EXPECT_FALSE(Shown(entry, "New"));
    EXPECT_FALSE(smg->IsNewAdded());
    EXPECT_FALSE(Shown(w, "Tabs/Tab1/New"));
    EXPECT_EQ(NewlyAddedItemsManager::GetNewItemsOfType(KXItemType::WEAPON)->size(), 0u);
    // The next fill of the slot does not mark it again.
    ShowTab(2);
    ShowTab(1);
    EXPECT_FALSE(Shown(EntryOf(34), "New"));
}

TEST_F(ClientWeaponsWindowTest, ARentedWeaponLosesItsClockWhenItsTimeRunsOut) {
    ASSERT_TRUE(ToIdleMenu());
    OpenFromHome(1);
    ShowTab(2);
    // The start inventory's gold pistol, rented for three days.
    WeaponItem* pistol = EntryOf(13);
    ASSERT_NE(pistol, nullptr);
    ASSERT_TRUE(Shown(pistol, "Clock"));
    ASSERT_NE(player.Tap(pistol->gameObject()), nullptr);
    GameUI::WeaponInfo* info = Weapons()->_wpnInfo.Get();
    ASSERT_TRUE(Active(info->_unequippedStateView.Get()));
    EXPECT_TRUE(Shown(info, "States/Owned/Time"));

    // Three days of game time in frames of a minute.
    engine::Time::SetFixedDeltaTime(60.0f);
    engine::Time::SetTimeScale(3600.0f);
    ASSERT_TRUE(Drive([&] { return !Shown(pistol, "Clock"); }));
    engine::Time::SetTimeScale(1.0f);
    engine::Time::SetFixedDeltaTime(0.02f);
    EXPECT_FALSE(pistol->ItemData()->IsBuyed);
    EXPECT_FALSE(Shown(pistol, "Owned"));
    // Its refill came from the inventory's expiry, not from a new fill.
    EXPECT_EQ(Weapons()->FilledItemsSlotID(), 2);
}

TEST_F(ClientWeaponsWindowTest, APartIsPutOnTakenOffAndARefusedFitPutsItBack) {
    ASSERT_TRUE(ToIdleMenu());
    OpenFromHome(1);
    WeaponsWindow* w = Weapons();
    ASSERT_TRUE(TapWhenReachable(EntryOf(22)->gameObject()));
    GameUI::WeaponInfo* info = w->_wpnInfo.Get();
    ASSERT_TRUE(Active(info->_unequippedStateView.Get()));
    // The elite rifle takes optics and muzzles only.
    EXPECT_TRUE(Shown(info, "States/Owned/Parts/BtnOPTIC"));
    EXPECT_TRUE(Shown(info, "States/Owned/Parts/BtnMUZZLE"));
    EXPECT_FALSE(Shown(info, "States/Owned/Parts/BtnSKIN"));
    ASSERT_NE(player.Tap(info->transform()->Find("States/Owned/Parts/BtnOPTIC")->gameObject()),
              nullptr);
    ASSERT_TRUE(Drive([&] { return Active(Parts()) && !Parts()->_items.empty(); }));
    WeaponPartWindow* parts = Parts();
    GameUI::WeaponPartInfoPanel* panel = parts->_partInfoPanel.Get();
    const auto rifle = EntryOf(22)->ItemData();
    EXPECT_EQ(player.Text(parts->_titleLocaLabel->gameObject()), "Optics");

    // Nothing on: the empty place is selected with the panel that says so.
    EXPECT_EQ(parts->_selectedPart.Get(), nullptr);
    EXPECT_TRUE(Shown(parts, "EmptyItem/Selected"));
    EXPECT_TRUE(Active(panel->_unequippedWithoutItemState.Get()));
    EXPECT_TRUE(Shown(panel, "States/NoItem/NoPart"));
    EXPECT_FALSE(Shown(panel, "States/NoItem/BtnTakeOff"));

    // The start inventory's optic: owned, named, put on.
    WeaponPartItem* optic = PartEntryOf(1);
    ASSERT_NE(optic, nullptr);
    EXPECT_EQ(player.Text(optic->transform()->Find("Name")->gameObject()), "Optic 1");
    ASSERT_NE(player.Tap(optic->gameObject()), nullptr);
    ASSERT_TRUE(Active(panel->_unequippedStateView.Get()));
    ASSERT_NE(player.Tap(panel->transform()->Find("States/Owned/BtnEquip")->gameObject()), nullptr);
    ASSERT_TRUE(Drive([&] { return Active(panel->_equippedStateView.Get()); }));
    EXPECT_EQ(rifle->PartSlot().GetEquippedWeaponPart(WeaponPart::Type::OPTIC), optic->ItemData());
    EXPECT_TRUE(Shown(optic, "Equipped"));
    EXPECT_FALSE(Shown(parts, "EmptyItem/Equipped"));
    ASSERT_TRUE(Drive([&] { return Reported(18); }));

    // Taken off from the empty place's view.
    ASSERT_NE(player.Tap(parts->_emptyItemView->gameObject()), nullptr);
    ASSERT_TRUE(Shown(panel, "States/NoItem/BtnTakeOff"));
    ASSERT_NE(player.Tap(panel->transform()->Find("States/NoItem/BtnTakeOff")->gameObject()),
              nullptr);
    ASSERT_TRUE(Drive([&] { return Shown(panel, "States/NoItem/NoPart"); }));
    EXPECT_FALSE(rifle->PartSlot().IsSet(WeaponPart::Type::OPTIC));
    EXPECT_FALSE(Shown(optic, "Equipped"));
    EXPECT_TRUE(Shown(parts, "EmptyItem/Equipped"));

    // The backend refuses the next fit: the part goes back off, the view stays owned.
    server.local.Api().Faults().Add("pl", "swepart",
                                    backend::WebFault::Body(R"({"result":false})"));
    ASSERT_NE(player.Tap(optic->gameObject()), nullptr);
    ASSERT_NE(player.Tap(panel->transform()->Find("States/Owned/BtnEquip")->gameObject()), nullptr);
    ASSERT_TRUE(Drive([&] {
        return !rifle->PartSlot().RequestPending() && server.local.Api().Faults().Pending() == 0;
    }));
    EXPECT_FALSE(rifle->PartSlot().IsSet(WeaponPart::Type::OPTIC));
    EXPECT_TRUE(Active(panel->_unequippedStateView.Get()));
    EXPECT_FALSE(Shown(optic, "Equipped"));
}

}  // namespace
