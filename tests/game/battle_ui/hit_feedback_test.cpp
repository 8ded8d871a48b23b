// The kill marker at the crosshair, the machine-gun scope's swell and the
// arrows towards the enemies who hit the local player.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/transform.h"
#include "engine/ui/tweens.h"
#include "game/battle/combat_player.h"
#include "game/battle/game_score.h"
#include "game/battle_ui/hud_controller.h"
#include "game/battle_ui/hud_cross_hairs.h"
#include "game/battle_ui/hud_hit_feedback.h"
#include "game/battle_ui/hud_manager.h"
#include "game/battle_ui/hud_nameplates.h"
#include "game/foundation/configuration.h"
#include "tests/game/battle_ui/battle_ui_fixture.h"

namespace {

using GameUI::HUD::AimOverlayScaler;
using GameUI::HUD::HUDCrosshairKillIndicator;
using GameUI::HUD::HUDHitsPointers;

// Starts each test in the battle UI fixture with the local player spawned and the HUD up, since
// the crosshair marker, the scope and the hit arrows are all read from the live HUD controller.
class HitFeedbackTest : public test::BattleUiTest {
protected:
    GameUI::HUDController* Ctrl() { return root->HUD()->Controller(); }
    // Brings the local player into play through the respawn popup: the popup has to be up first,
    // then DeadReady opens the way into play and the spawn shows the HUD. It returns void because
    // the ASSERT macros need that.
    void SpawnIntoHud() {
        EnterRoom(1);
        GameStateArrived();
        ASSERT_TRUE(Until([&] { return IsShown(PopupType::RespawnPopup); }));
        hud->SetPlayerState(State::DeadReady);
        SpawnMe(0);
        ASSERT_TRUE(root->HUD()->HudObject()->activeSelf());
    }
    // Only the two ids and the type matter to these tests, the other arguments are fixed filler.
    // The same id twice makes a suicide.
    static FragPtr Frag(int32_t killer, int32_t killed,
                        FragKill::FragType type = FragKill::FragType::None) {
        return std::make_shared<FragKill>(killer, "k", "", 1, killed, "v", "", 2, 3,
                                          WeaponType::MACHINE_GUN, "Rifle", PlayerHitZone::BASE,
                                          100, 0, type, 3);
    }
    // Searches below the crosshair object and may give null, so the caller checks the result
    // before using it.
    HUDCrosshairKillIndicator* Indicator() {
        return Ctrl()->_crossHairs->gameObject()->GetComponentInChildren<HUDCrosshairKillIndicator>(
            true);
    }
};

TEST_F(HitFeedbackTest, TheMarkerPulsesOncePerBatchOfOwnKillsAndNeverForASuicide) {
    SpawnIntoHud();
    HUDCrosshairKillIndicator* marker = Indicator();
    ASSERT_NE(marker, nullptr);
    ::GameScore* score = roster->GameScore();
    // Neither frag may pulse: in the first the local player is killer and victim at once, in the
    // second the killer is somebody else.
    score->AddFrag(Frag(test::kMyUser, test::kMyUser));
    score->AddFrag(Frag(502, 600));
    EXPECT_EQ(marker->Pulses(), 0);
    // An assisted kill of ours comes as a batch of two.
    score->AddFrag(Frag(test::kMyUser, 502, FragKill::FragType::Assist));
    EXPECT_EQ(marker->Pulses(), 1);

    // It grows to 1.1 while fading in, then shrinks back to 0.1 fading out.
    engine::ui::TweenScale* scale = marker->_tweenScale.Get();
    engine::ui::TweenAlpha* alpha = marker->_tweenAlpha.Get();
    // The turning point shows in the tween itself: once its start value equals the end scale, the
    // way back has begun. By then the fade-in has brought alpha above one half.
    ASSERT_TRUE(Until([&] { return scale->from.x == marker->_scaleEndValue; }, 5.0));
    EXPECT_GT(alpha->value(), 0.5f);
    // The tween switches itself off when it is done, so the disabled state marks the end of the
    // shrink and the values can be compared with the starting ones.
    ASSERT_TRUE(Until([&] { return !scale->enabled(); }, 5.0));
    EXPECT_NEAR(marker->transform()->localScale().x, marker->_scaleStartValue, 1e-4f);
    EXPECT_NEAR(alpha->value(), marker->_alphaStartValue, 1e-4f);

    // Hidden with the HUD it hears nothing.
    root->HUD()->HideHUD();
    score->AddFrag(Frag(test::kMyUser, 502));
    EXPECT_EQ(marker->Pulses(), 1);
    root->HUD()->ShowHUD();
    // The count goes from 1 to 2 and not to 3: the kill made while the HUD was hidden is not
    // replayed when it is shown again.
    score->AddFrag(Frag(test::kMyUser, 502));
    EXPECT_EQ(marker->Pulses(), 2);
}

TEST_F(HitFeedbackTest, TheScopeSwellsPerCountedShotAndShrinksBetween) {
    SpawnIntoHud();
    engine::GameObject* scope = Ctrl()->_crossHairs->_mgZoomObj.Get();
    auto* scaler = scope->GetComponent<AimOverlayScaler>();
    ASSERT_NE(scaler, nullptr);
    const float up = Configuration::AimOverlayRecoilSpeed();
    const float down = Configuration::AimOverlayReturnSpeed();
    // The expected factors below have terms for the swell and return speeds only, so they hold
    // just while this addition is zero.
    ASSERT_EQ(Configuration::AimOverlayRecoilAdd(), 0.0f);
    const glm::vec3 origin = scope->transform()->localScale();
    const float dt = 0.01f;
    const float shot = 0.035f;  // a counted shot every fourth frame
    struct Frame {
        bool scoped, firing;
        float factor;
    };
    // Each row builds on the factor the row before it left. With steps of 0.01 and a shot interval
    // of 0.035, frame 0 counts a shot, frames 1 to 3 reach 0.01, 0.02 and 0.03 since then and only
    // shrink, and frame 4 reaches 0.04 and counts again.
    const Frame frames[] = {
        {true, true, dt * up},                        // counted at once
        {true, true, dt * up - dt * down},            // between shots
        {true, true, dt * up - 2 * dt * down},        //
        {true, true, dt * up - 3 * dt * down},        //
        {true, true, 2 * dt * up - 3 * dt * down},    // the next counted shot
        {true, false, 2 * dt * up - 4 * dt * down},   // released
        {false, false, 2 * dt * up - 4 * dt * down},  // scope down: kept, not shown
    };
    for (size_t i = 0; i < std::size(frames); ++i) {
        const Frame& f = frames[i];
        scaler->Step(f.scoped, f.firing, shot, dt);
        EXPECT_NEAR(scaler->Factor(), f.factor, 1e-5f) << "frame " << i;
        // The factor outlives the scope being lowered, but the object's scale goes straight back
        // to its origin.
        const glm::vec3 want = f.scoped ? origin + scaler->maximumScaleOffset * f.factor : origin;
        EXPECT_NEAR(scope->transform()->localScale().x, want.x, 1e-5f) << "frame " << i;
    }
    // Never past the full swell.
    for (int i = 0; i < 50; ++i)
        scaler->Step(true, true, 0.0f, 0.1f);
    EXPECT_FLOAT_EQ(scaler->Factor(), 1.0f);
    EXPECT_NEAR(scope->transform()->localScale().x, origin.x + scaler->maximumScaleOffset.x, 1e-5f);
}

TEST_F(HitFeedbackTest, EachEnemyWhoHitsKeepsOneArrowUntilTheNextSpawn) {
    SpawnIntoHud();
    HUDHitsPointers* pointers = Ctrl()->_hitsPointers.Get();
    ASSERT_NE(pointers, nullptr);
    CombatPlayer* other = roster->Player(2);
    ASSERT_NE(other, nullptr);
    // These checks keep a broken setup apart from a broken arrow: the controller must be set up,
    // the local player alive and the template present before a hit is reported.
    ASSERT_TRUE(Ctrl()->IsInited());
    ASSERT_FALSE(roster->LocalPlayer()->IsDead());
    ASSERT_NE(pointers->_enemyHitPointerTemplate.Get(), nullptr);
    // Two hits from the same player must share one arrow, which is found again by the attacker's
    // id.
    roster->OnHitPointer(2);
    roster->OnHitPointer(2);
    EXPECT_EQ(pointers->Count(), 1);
    GameUI::TargetPointer* arrow = nullptr;
    for (engine::Transform* t : pointers->transform()->children())
        if (auto* p = t->gameObject()->GetComponent<GameUI::TargetPointer>(); p && p->TargetID == 2)
            arrow = p;
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->Target.Get(), other->transform());
    EXPECT_EQ(arrow->Me.Get(), roster->LocalPlayer()->transform());
    EXPECT_TRUE(arrow->gameObject()->activeSelf());
    EXPECT_FLOAT_EQ(arrow->transform()->localScale().x, 128.0f);

    // A hit while dead leaves no arrow; the next spawn clears them.
    roster->LocalPlayer()->Kill();
    ASSERT_TRUE(roster->LocalPlayer()->IsDead());
    roster->OnHitPointer(2);
    EXPECT_EQ(pointers->Count(), 1);
    // The spawn alone empties the list; the test makes no other call to clear it.
    SpawnMe(0);
    EXPECT_EQ(pointers->Count(), 0);
}

}  // namespace
