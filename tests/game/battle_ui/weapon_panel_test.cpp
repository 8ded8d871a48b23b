// The HUD's weapon panel over the local firing controller: the slot buttons
// and the swipe ask for weapons, the controller's own rules refuse slots,
// and the panel follows the weapon the change (as the server confirms it
// and the animator raises it) makes current.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "backend/battle/weapon_rules.h"
#include "backend/web_api/catalogues.h"
#include "engine/resources/resources.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_event_listener.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_sprite.h"
#include "game/battle_ui/hud_controller.h"
#include "game/battle_ui/hud_manager.h"
#include "game/battle_ui/hud_weapon_panel.h"
#include "game/foundation/options_manager.h"
#include "game/profile/weapon.h"
#include "game/shop/shop_manager.h"
#include "game/soldier/animation/weapon_change_events.h"
#include "game/weapons/shooting/shot_controller.h"
#include "tests/game/battle_ui/battle_ui_fixture.h"

namespace {

namespace rt = engine::realtime;
namespace server = backend::battle;
using GameUI::HUD::HUDWeaponPanel;
using GameUI::HUD::HUDWeaponSwitcherButtonsScheme;
using GameUI::HUD::HUDWeaponSwitcherButtonsSchemeItem;
using GameUI::HUD::HUDWeaponSwitcherSwipeScheme;

struct Catalogued {
    int32_t id = 0;
    std::string icon;
};

class WeaponPanelTest : public test::BattleUiTest {
protected:
    ShotController* shots = nullptr;
    std::vector<Catalogued> catalogue;

    void SetUp() override {
        BattleUiTest::SetUp();
        backend::Catalogues catalogues;
        std::string why;
        ASSERT_TRUE(
            catalogues.Load(engine::Resources::DataFolder() / "backend" / "catalogues", &why))
            << why;
        ShopManager::Instance()->OnLoadItems(
            catalogues.Answer(backend::CatalogueKind::Shop, "shop", "").dump());
        for (const auto& w : ShopManager::Instance()->Weapons())
            if (w && !w->IcoFileName().empty() && catalogue.size() < 3)
                catalogue.push_back({w->WeaponID(), w->IcoFileName()});
        ASSERT_EQ(catalogue.size(), 3u);
    }

    static rt::Table ServerTable(int32_t id, WeaponType type, std::string name, int32_t magazine,
                                 int32_t total) {
        server::WeaponStats s;
        s.id = id;
        s.systemName = std::move(name);
        s.type = static_cast<uint8_t>(type);
        s.intervalMs = 100;
        s.reloadMs = 1000;
        s.magazine = magazine;
        s.totalAmmo = total;
        s.spreadMin = 1;
        s.spreadMax = 4;
        return server::WeaponTable(s, 1);
    }

    // A knife, a pistol (8 + 32) and a shotgun (6 + 18), the knife in hand.
    void ArmShooter() {
        shots = engine::GameObject::Create("Shooter")->AddComponent<ShotController>();
        const rt::Table weapons{
            {int32_t{0},
             ServerTable(catalogue[0].id, WeaponType::ONE_HANDED_COLD_ARMS, "OHCA_Knife", 0, 0)},
            {int32_t{1}, ServerTable(catalogue[1].id, WeaponType::HAND_GUN, "HG_Glock", 8, 40)},
            {int32_t{2},
             ServerTable(catalogue[2].id, WeaponType::SHOT_GUN, "SG_Winchester1887", 6, 24)}};
        shots->InitInstanceWeapon(weapons, rt::Table{}, WeaponController::WeaponNum);
        shots->RestoreWeaponFromInstances(true);
        shots->InitWeaponVisualization();
        ASSERT_EQ(ShotController::Instance(), shots);
    }

    void SpawnIntoHud(WeaponSwitchScheme scheme) {
        OptionsManager::SetWeaponSwitchScheme(scheme);
        ArmShooter();
        EnterRoom(1);
        GameStateArrived();
        ASSERT_TRUE(Until([&] { return IsShown(PopupType::RespawnPopup); }));
        hud->SetPlayerState(State::DeadReady);
        SpawnMe(0);
        ASSERT_TRUE(root->HUD()->HudObject()->activeSelf());
        panel = root->HUD()->Controller()->_weaponPanel.Get();
        ASSERT_NE(panel, nullptr);
        for (const auto& s : panel->_schemes) {
            if (auto* b = dynamic_cast<HUDWeaponSwitcherButtonsScheme*>(s.Get()))
                buttons = b;
            if (auto* w = dynamic_cast<HUDWeaponSwitcherSwipeScheme*>(s.Get()))
                swipe = w;
        }
        ASSERT_NE(buttons, nullptr);
        ASSERT_NE(swipe, nullptr);
    }

    // The server's confirmation of a change and the animator's lowering and
    // raising of the weapons.
    void CompleteChange(int32_t slotNumber) {
        shots->OnChangeWeapon(slotNumber);
        WeaponChangeEvents::WeaponDown()(StateEventType::End);
        WeaponChangeEvents::WeaponUp()(StateEventType::Start);
    }

    HUDWeaponSwitcherButtonsSchemeItem* Item(int32_t i) { return buttons->_items[i].Get(); }
    std::string AmmoOf(int32_t i, bool selected) {
        auto* look = selected ? Item(i)->_activeState.Get() : Item(i)->_inactiveState.Get();
        return look->_wpnAmmoLabel->text();
    }
    bool ReloadEnabled() { return panel->_reloadBtn->isEnabled(); }

    HUDWeaponPanel* panel = nullptr;
    HUDWeaponSwitcherButtonsScheme* buttons = nullptr;
    HUDWeaponSwitcherSwipeScheme* swipe = nullptr;
};

TEST_F(WeaponPanelTest, SlotButtonsAskForTheirWeaponAndFollowTheChange) {
    SpawnIntoHud(WeaponSwitchScheme::Buttons);
    EXPECT_EQ(panel->CurrentScheme(), buttons);
    EXPECT_TRUE(buttons->gameObject()->activeSelf());
    EXPECT_FALSE(swipe->gameObject()->activeSelf());
    // The knife in hand: its slot selected, no count but the sign, no reload.
    EXPECT_TRUE(Item(0)->Selected());
    EXPECT_FALSE(Item(1)->Selected());
    EXPECT_TRUE(Item(0)->_activeState->_infinityAmmoIconObj->activeSelf());
    EXPECT_FALSE(Item(0)->_activeState->_wpnAmmoLabel->gameObject()->activeSelf());
    EXPECT_EQ(AmmoOf(1, false), "8/32");
    EXPECT_FALSE(Item(1)->_inactiveState->_infinityAmmoIconObj->activeSelf());
    EXPECT_EQ(Item(2)->_inactiveState->_wpnTexture->spriteName(), catalogue[2].icon);
    EXPECT_FALSE(ReloadEnabled());
    EXPECT_EQ(panel->CurrentWeaponID(), catalogue[0].id);

    // A tap asks; only the confirmed, raised weapon moves the selection.
    engine::GameObject* third = Item(2)->transform()->Find("Btn")->gameObject();
    ASSERT_EQ(player.Tap(third), third);
    EXPECT_EQ(panel->WeaponIndex(), 2);
    EXPECT_TRUE(Item(0)->Selected());
    CompleteChange(3);
    ASSERT_EQ(shots->CurrentWeapon(), shots->GetWeapon(3));
    EXPECT_FALSE(Item(0)->Selected());
    EXPECT_TRUE(Item(2)->Selected());
    EXPECT_TRUE(Item(2)->_activeState->gameObject()->activeSelf());
    EXPECT_FALSE(Item(2)->_inactiveState->gameObject()->activeSelf());
    EXPECT_EQ(panel->CurrentWeaponID(), catalogue[2].id);
    EXPECT_TRUE(ReloadEnabled());
    // The weapon in hand reports its counts to its slot, and its reload.
    shots->CurrentWeapon()->UpdateAmmoCount(2, 10);
    EXPECT_EQ(AmmoOf(2, true), "2/10");
    shots->CurrentWeapon()->OnReload();
    EXPECT_FALSE(ReloadEnabled());
    shots->CurrentWeapon()->OnWeaponReady();
    EXPECT_TRUE(ReloadEnabled());

    // A pistol without cartridges while the shotgun has some is refused.
    shots->GetWeapon(2)->UpdateAmmoCount(0, 0);
    engine::GameObject* second = Item(1)->transform()->Find("Btn")->gameObject();
    ASSERT_EQ(player.Tap(second), second);
    EXPECT_EQ(panel->WeaponIndex(), 2);
    // The knife is always there.
    ASSERT_EQ(player.Tap(Item(0)->transform()->Find("Btn")->gameObject()),
              Item(0)->transform()->Find("Btn")->gameObject());
    EXPECT_EQ(panel->WeaponIndex(), 0);
}

TEST_F(WeaponPanelTest, TheOptionSwapsTheSchemeAndASwipeStepsOnceWithWrap) {
    SpawnIntoHud(WeaponSwitchScheme::Buttons);
    OptionsManager::SetWeaponSwitchScheme(WeaponSwitchScheme::Swipe);
    EXPECT_EQ(panel->CurrentScheme(), swipe);
    EXPECT_FALSE(buttons->gameObject()->activeSelf());
    EXPECT_TRUE(swipe->gameObject()->activeSelf());
    // At once the knife's picture and no count.
    EXPECT_EQ(swipe->_weaponTexture->spriteName(), catalogue[0].icon);
    EXPECT_FALSE(swipe->_ammoLabel->gameObject()->activeSelf());

    // Left from slot 0 wraps to slot 2, however far the finger goes.
    engine::GameObject* area = swipe->gameObject();
    player.Drag(area, {-300.0f, 0.0f}, 6);
    EXPECT_EQ(panel->WeaponIndex(), 2);
    CompleteChange(3);
    EXPECT_EQ(swipe->_weaponTexture->spriteName(), catalogue[2].icon);
    EXPECT_TRUE(swipe->_ammoLabel->gameObject()->activeSelf());
    EXPECT_EQ(swipe->_ammoLabel->text(), "6/18");
    // Right from slot 2 wraps to slot 0.
    player.Drag(area, {300.0f, 0.0f}, 6);
    EXPECT_EQ(panel->WeaponIndex(), 0);

    // The threshold: the drag's sum must pass 30 units, once per drag.
    struct Case {
        std::vector<float> moves;
        int32_t from, to;
    };
    const Case cases[] = {{{25.0f, -10.0f}, 0, 0},
                          {{31.0f}, 0, 1},
                          {{31.0f, 100.0f, 100.0f}, 0, 1},
                          {{-20.0f, -20.0f}, 0, 2},
                          {{30.0f}, 0, 0}};
    for (const Case& c : cases) {
        panel->ChangeSwitchScheme(WeaponSwitchScheme::Swipe);
        // Back to the start slot through the panel's own step.
        while (panel->WeaponIndex() != c.from)
            swipe->Forward();
        swipe->OnDragStart();
        for (float dx : c.moves)
            swipe->OnDrag({dx, 0.0f});
        swipe->OnDragEnd();
        EXPECT_EQ(panel->WeaponIndex(), c.to) << c.moves.size() << " moves from " << c.from;
    }

    // A press without a drag blocks the controls until the release.
    auto* listener = engine::ui::UIEventListener::Get(area);
    listener->OnPress(true);
    EXPECT_TRUE(panel->IsProcessing());
    EXPECT_TRUE(root->IsControllsBlocked());
    listener->OnPress(false);
    EXPECT_FALSE(root->IsControllsBlocked());
}

}  // namespace
