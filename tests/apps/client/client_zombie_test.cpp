// The local player's zombie switch in the program's set-up: turned into a
// zombie by the server (the boss draw or an infection), he fights with the
// claws of his kind, jumps as his kind jumps and sees the zombie's HUD; at the
// next round's spawn as a human all of it comes back.

#include <gtest/gtest.h>

#include <utility>

#include "engine/core/game_object.h"
#include "engine/settings/settings.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_label.h"
#include "game/battle/combat_player.h"
#include "game/battle/player_manager.h"
#include "game/battle/zombie_mode_config.h"
#include "game/battle_ui/hud_controller.h"
#include "game/battle_ui/hud_impact.h"
#include "game/battle_ui/hud_weapon_panel.h"
#include "game/foundation/configuration.h"
#include "game/foundation/options_manager.h"
#include "game/soldier/control/soldier_controller.h"
#include "game/weapons/shooting/shot_controller.h"
#include "tests/support/battle_road.h"

namespace {

// A null object counts as hidden, so an expectation that a control is hidden also passes when the
// HUD holds no such object.
bool Shown(const engine::GameObject* object) {
    return object && object->activeSelf();
}

// A snapshot of the objects behind the local player, held as plain pointers and owning nothing.
// The waits below take a new one at each poll instead of keeping the first. Apart from Complete(),
// the methods dereference these pointers unchecked, so call them only once Complete() has returned
// true.
struct LocalView {
    CombatPlayer* player = nullptr;
    GameUI::HUDController* hud = nullptr;
    ShotController* shots = nullptr;
    SoldierController* soldier = nullptr;

    // Each lookup may come back empty while the battle is still being set up; the soldier is
    // looked up through the player and stays null without one.
    static LocalView Now() {
        LocalView view;
        KXPlayerManager* roster = PlayerManager::Instance();
        view.player = roster ? roster->LocalPlayer() : nullptr;
        view.hud = engine::FindObjectOfType<GameUI::HUDController>();
        view.shots = ShotController::Instance();
        view.soldier = view.player ? view.player->GetComponent<SoldierController>() : nullptr;
        return view;
    }
    bool Complete() const { return player && hud && shots && soldier; }
    // Having no weapon at all also gives false here, so a false result alone does not prove that a
    // human weapon is in hand.
    bool HoldsClaws() const {
        return shots->CurrentWeapon() &&
               shots->CurrentWeapon()->SystemName() == WeaponController::kZombieClaws;
    }
    float JumpHeight() const { return soldier->soldierControlSettings->motorSettings->JumpHeight; }
    // Reads the button's own active flag, not the panel's; a missing panel or button counts as not
    // shown.
    bool ReloadShown() const {
        GameUI::HUD::HUDWeaponPanel* panel = hud->_weaponPanel.Get();
        return panel && panel->_reloadBtn && Shown(panel->_reloadBtn->gameObject());
    }
    bool WeaponPanelShown() const {
        return hud->_weaponPanel && Shown(hud->_weaponPanel->gameObject());
    }
};

// The HUD of a zombie or of a human: each control shown for one kind only.
void ExpectKindOnHud(const LocalView& view, bool zombie) {
    const std::pair<const char*, bool> shown[] = {
        {"weapon panel", view.WeaponPanelShown()},
        {"reload", view.ReloadShown()},
        {"jump", Shown(view.hud->_jumpBtnObj.Get())},
        {"fire", Shown(view.hud->_fireBtnObj.Get())},
    };
    // The human controls must be the inverse of the flag: with zombie true, each of the four has
    // to be hidden. EXPECT carries on after a mismatch, so one run names every wrong control.
    for (const auto& [what, on] : shown)
        EXPECT_EQ(on, !zombie) << what;
    const std::pair<const char*, bool> zombieShown[] = {
        {"spit", Shown(view.hud->_zombieGrenadeBtnObj.Get())},
        {"zombie jump", Shown(view.hud->_zombieJumpBtnObj.Get())},
        {"zombie fire", Shown(view.hud->_zombieFireBtnObj.Get())},
        {"zombie overlay", Shown(view.hud->_overlay->_zombieObj.Get())},
    };
    for (const auto& [what, on] : zombieShown)
        EXPECT_EQ(on, zombie) << what;
}

TEST(ClientZombieTest, TheLocalPlayerTurnsIntoAZombieWithClawsJumpAndHudAndBackAtTheNextRound) {
    test::BattleRoad::Options options;
    options.mode = MapMode::MODE::ZOMBIE;
    options.map = "Desert";  // a map that offers the zombie mode
    options.players = 6;     // the map's fewest
    options.speed = 10;
    options.roundMinutes = 1;
    test::BattleRoad road(options);
    // A player who fires by hand: the zombie's own fire button replaces his.
    engine::Settings::SetInt("uautosh", 0);
    std::string stoppedIn;
    // The lambda after the stage name is called on the spot, but gtest evaluates the streamed
    // message only when the assertion fails, so a good run never gathers this report.
    ASSERT_TRUE(road.ToBattle(&stoppedIn)) << stoppedIn << ": " << [] {
        KXPlayerManager* roster = PlayerManager::Instance();
        CombatPlayer* me = roster ? roster->LocalPlayer() : nullptr;
        std::string text = "players " + std::to_string(roster ? roster->Players().size() : 0);
        text += me ? (me->IsDead() ? ", dead" : ", alive") : ", no local player";
        if (auto* popups = GameUI::PopupManager::InstanceIfExists())
            for (GameUI::PopupInfo* popup : popups->Popups())
                for (auto* label :
                     popup->gameObject()->GetComponentsInChildren<engine::ui::UILabel>(true))
                    text += ", popup " + popup->gameObject()->name() + ": " + label->text();
        return text;
    }();

    // Declared outside the wait so that the last snapshot polled is still there for the failure
    // message and for the checks that follow.
    LocalView view;
    const bool zombie = road.Until(
        [&] {
            road.KeepAlive();
            view = LocalView::Now();
            // Complete() has to come first, as the later terms dereference what it checks. The
            // claws are part of the condition, so the wait does not end on the zombie flag alone
            // while another weapon is still held.
            return view.Complete() && view.player->IsZombie() && !view.player->IsDead() &&
                   view.HoldsClaws();
        },
        std::chrono::seconds(150));
    ASSERT_TRUE(zombie) << "zombie " << (view.player && view.player->IsZombie()) << ", claws "
                        << (view.Complete() && view.HoldsClaws());
    const auto& config = Configuration::ZombieModeConfig();
    ASSERT_NE(config, nullptr);
    // Either way of turning is accepted, so the expected numbers come from the settings of the
    // kind he actually became.
    const ZombieSetting& kind = view.player->ZombieType() == ZombieType::Boss
                                    ? config->BossSetting()
                                    : config->ZombieSetting();
    // The pace of his kind, not the remote soldiers' stock claws.
    const CombatWeapon paced(1, WeaponType::ONE_HANDED_COLD_ARMS, kind.Rapidity, 0, 0, 0, 0);
    // Comparing with a weapon built from the same rapidity lets CombatWeapon do the conversion to
    // a shot time, so the test does not repeat the formula.
    EXPECT_EQ(view.shots->CurrentWeapon()->ShotTime(), paced.ShotTime());
    EXPECT_FLOAT_EQ(view.shots->CurrentWeapon()->Radius(), static_cast<float>(kind.Range));
    EXPECT_FLOAT_EQ(view.JumpHeight(), kind.JumpHeight);
    EXPECT_FALSE(Shown(view.hud->_grenadeBtnObj.Get()));
    // The fire button expectations assume firing by hand, so the setting written before the battle
    // must still hold here.
    ASSERT_FALSE(OptionsManager::EnableAutoshot());
    ExpectKindOnHud(view, true);

    // The next round starts everyone human.
    const bool human = road.Until(
        [&] {
            road.KeepAlive();
            view = LocalView::Now();
            // The weapon is tested separately because HoldsClaws() is also false with empty hands;
            // without that term the wait could end before he has a weapon again.
            return view.Complete() && !view.player->IsZombie() && !view.player->IsDead() &&
                   view.shots->CurrentWeapon() && !view.HoldsClaws();
        },
        std::chrono::seconds(150));
    ASSERT_TRUE(human);
    // The expected height is the Jump value in the soldier's own motor settings, so the check
    // needs no fixed number.
    const float ownJump = view.soldier->soldierControlSettings->motorSettings->Jump;
    EXPECT_FLOAT_EQ(view.JumpHeight(), ownJump);
    ExpectKindOnHud(view, false);
}

}  // namespace
