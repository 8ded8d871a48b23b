// The pick-up button over the dropped weapons in reach, and the zombie
// buttons' cooldowns.

#include <gtest/gtest.h>

#include "engine/ui/ui_button.h"
#include "engine/ui/ui_sprite.h"
#include "game/battle/droped_item_manager.h"
#include "game/battle/zombie_mode_config.h"
#include "game/battle_ui/hud_action_buttons.h"
#include "game/battle_ui/hud_controller.h"
#include "game/battle_ui/hud_manager.h"
#include "game/battle_ui/hud_taunt.h"
#include "game/foundation/configuration.h"
#include "tests/game/battle_ui/battle_ui_fixture.h"

namespace {

namespace rt = engine::realtime;
using test::rooms::K;

class ActionButtonsTest : public test::BattleUiTest {
protected:
    GameUI::HUDController* Ctrl() { return root->HUD()->Controller(); }
    void SpawnIntoHud() {
        EnterRoom(1);
        GameStateArrived();
        ASSERT_TRUE(Until([&] { return IsShown(PopupType::RespawnPopup); }));
        hud->SetPlayerState(State::DeadReady);
        SpawnMe(0);
        ASSERT_TRUE(root->HUD()->HudObject()->activeSelf());
    }
    static DropedWeapon* Drop(int32_t id) {
        auto* weapon = engine::GameObject::Create("Drop")->AddComponent<DropedWeapon>();
        weapon->SetParameters(0, id, "weapon" + std::to_string(id), WeaponType::MACHINE_GUN, {});
        return weapon;
    }
};

TEST_F(ActionButtonsTest, TheButtonOffersTheWeaponInReachUntilItIsLeftOrTaken) {
    SpawnIntoHud();
    // The roster makes its registry after the HUD was set up.
    roster->InitDrop(rt::Table{});
    DropedItemManager* drops = roster->DropedItems();
    ASSERT_NE(drops, nullptr);
    HUDPickUpPanel* panel = Ctrl()->_pickupPanel.Get();
    engine::GameObject* button = panel->_buttonIconSprite->gameObject();
    ASSERT_FALSE(button->activeSelf());
    DropedWeapon* first = Drop(7);
    DropedWeapon* second = Drop(8);
    drops->OnNearDropedItem(first);
    EXPECT_TRUE(button->activeSelf());
    EXPECT_EQ(panel->Offered(), first);
    drops->OnNearDropedItem(second);
    EXPECT_EQ(panel->Offered(), second);
    drops->OnNearDropedItem(nullptr);
    EXPECT_FALSE(button->activeSelf());
    EXPECT_EQ(panel->Offered(), nullptr);
    // A tap asks for it and forgets it; the button waits for the pick-up.
    drops->OnNearDropedItem(first);
    ASSERT_EQ(player.Tap(button), button);
    EXPECT_EQ(panel->Offered(), nullptr);
    EXPECT_TRUE(button->activeSelf());
    drops->OnPickupDropedItem(first);
    EXPECT_FALSE(button->activeSelf());
    // Another player's pick-up removes a drop; a death takes the offer too.
    drops->OnNearDropedItem(second);
    drops->OnRemoveDropedItem();
    EXPECT_FALSE(button->activeSelf());
    drops->OnNearDropedItem(second);
    roster->OnKillMe(false);
    EXPECT_FALSE(button->activeSelf());
}

TEST_F(ActionButtonsTest, ZombieButtonsRefillOverTheirTimeoutsDisabled) {
    SpawnIntoHud();
    rt::Table zombie{{K(85), int32_t{3}},
                     {K(86), int32_t{20000}},
                     {K(87), int32_t{10000}},
                     {K(92), int32_t{1500}},
                     {K(93), int32_t{3000}}};
    Configuration::SetZombieModeConfig(ZombieModeConfig::Read(rt::Table{{K(69), zombie}}));
    ASSERT_NE(Configuration::ZombieModeConfig(), nullptr);
    auto* jump = Ctrl()->_zombieJumpBtnObj->GetComponent<GameUI::HUD::HUDZombieJumpButton>();
    auto* special =
        Ctrl()->_zombieGrenadeBtnObj->GetComponent<GameUI::HUD::HUDZombieSpecialButton>();
    ASSERT_NE(jump, nullptr);
    ASSERT_NE(special, nullptr);
    // The zombie's buttons in place of the human's.
    root->HUD()->SetZombieJumpButtonState(true);
    root->HUD()->SetGreanadeButtonState(false);
    root->HUD()->SetZombieSpecialButtonState(true);
    ASSERT_EQ(player.Tap(jump->gameObject()), jump->gameObject());
    ASSERT_EQ(player.Tap(special->gameObject()), special->gameObject());
    EXPECT_TRUE(jump->IsCooldown);
    EXPECT_FLOAT_EQ(jump->Period(), 3.0f);
    EXPECT_FLOAT_EQ(special->Period(), 1.5f);
    EXPECT_FALSE(jump->_button->isEnabled());
    EXPECT_FALSE(special->_button->isEnabled());
    // Disabled while it fills: a tap changes nothing.
    runtime.RunFrames(60, 1.0 / 60.0);
    const float filled = jump->_fillSprite->fillAmount();
    EXPECT_NEAR(filled, 1.0f / 3.0f, 0.02f);
    player.Tap(jump->gameObject());
    EXPECT_GE(jump->_fillSprite->fillAmount(), filled);
    runtime.RunFrames(40, 1.0 / 60.0);
    EXPECT_TRUE(special->_button->isEnabled());
    EXPECT_FALSE(jump->_button->isEnabled());
    root->HUD()->Controller()->IsJumpBtnPressed = true;
    runtime.RunFrames(90, 1.0 / 60.0);
    EXPECT_TRUE(jump->_button->isEnabled());
    EXPECT_FALSE(jump->IsCooldown);
    // A ready jump button clears the jump flag.
    EXPECT_FALSE(root->HUD()->IsJumpBtnPressed());
}

}  // namespace

namespace {

// The taunt button: shown only with a taunt in the first slot; it fills
// over the cooldown and is enabled again only once the taunt is ready.
TEST_F(ActionButtonsTest, TheTauntButtonShowsOnlyWithATauntAndWaitsForItsCooldown) {
    SpawnIntoHud();
    GameUI::HUD::HUDTaunt* taunt = Ctrl()->_taunt.Get();
    ASSERT_NE(taunt, nullptr);
    EXPECT_EQ(taunt->gameObject()->name(), "TauntBtn");
    // The local player of this room has no taunts.
    EXPECT_FALSE(taunt->gameObject()->activeSelf());

    engine::ui::UIButton* button = taunt->_tauntBtn.Get();
    engine::GameObject* inactive = taunt->_inactiveStateObj.Get();
    ASSERT_TRUE(button && inactive && taunt->_tauntBtnSprite);
    struct Step {
        float progress;
        bool inactiveShown;
    } steps[] = {{0.0f, true}, {0.5f, true}, {0.985f, true}, {0.995f, false}, {1.0f, false}};
    for (const Step& s : steps) {
        taunt->UpdateTauntBtnState(s.progress >= 1.0f);
        taunt->UpdateTauntProgress(s.progress);
        EXPECT_EQ(taunt->_tauntBtnSprite->fillAmount(), s.progress);
        EXPECT_EQ(inactive->activeSelf(), s.inactiveShown) << s.progress;
        EXPECT_EQ(button->isEnabled(), s.progress >= 1.0f) << s.progress;
    }
}

}  // namespace
