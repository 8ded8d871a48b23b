// The crosshair: its widget group tweeners, the view per weapon type, the
// colours of the firing states with the ready colour's fade, the hit
// indicators' widening, clamp, shrink and fade, the frame's size and
// visibility, the reset.

#include <gtest/gtest.h>

#include <functional>

#include "engine/ui/ui_sprite.h"
#include "game/battle/shot.h"
#include "game/battle_ui/crosshair_views.h"
#include "game/battle_ui/group_widget_tweeners.h"
#include "game/battle_ui/hud_controller.h"
#include "game/battle_ui/hud_cross_hairs.h"
#include "game/battle_ui/hud_manager.h"
#include "tests/game/battle_ui/battle_ui_fixture.h"

namespace {

using GameUI::Additional::GroupWidgetAlphaTweener;
using GameUI::Additional::GroupWidgetColorTweener;
using GameUI::Additional::WidgetGroup;
using GameUI::HUD::CrosshairViewBase;
using GameUI::HUD::DynamicCrosshairView;
using GameUI::HUD::HUDCrossHairs;
using Items = StaticAndConstItems;

// Tests the crosshair from its building blocks up to the calls the battle makes. The tweener tests
// run on three bare sprites, with a small component standing in for the view that would call the
// tween each frame. The crosshair tests use the battle scene: they call the HUD manager and read
// the result from the views' sprites and widgets. Some effects are checked straight after the call
// and others only after frames have run, and that difference is part of what is tested. The
// tweener tests use this coarse step of 0.1 s so that blend factors come out as round numbers.
constexpr double kFrame = 0.1;

// Calls its owner's tween once a frame, as a crosshair view does.
class Ticker final : public engine::Component {
public:
    std::function<void()> tick;

protected:
    void Update() override {
        // The component is attached before its function is assigned, and calling an empty
        // std::function throws.
        if (tick)
            tick();
    }
};

class TweenerTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    // Members are initialised in declaration order, so this object is created after the engine and
    // runtime above it.
    engine::GameObject* go = engine::GameObject::Create("Group");
    std::vector<engine::ui::UISprite*> sprites;
    WidgetGroup group;

    void SetUp() override {
        for (int i = 0; i < 3; ++i) {
            auto* child = engine::GameObject::Create("Sprite");
            child->transform()->SetParent(go->transform(), false);
            sprites.push_back(child->AddComponent<engine::ui::UISprite>());
            group.emplace_back(sprites.back());
        }
    }
    // The callers' lambdas capture a local tweener by reference, so frames may run only while that
    // tweener is in scope. Each call adds another Ticker; calling it twice for one tweener would
    // advance it twice a frame.
    void Tick(std::function<void()> tick) { go->AddComponent<Ticker>()->tick = std::move(tick); }
};

TEST_F(TweenerTest, OpacityWaitsItsDelayOnlyWhileOnThenEasesToTheTargetAndStays) {
    // Opacity 1 to 0, a delay of 0.2 s, speed 1: two frames use up the delay, and each blending
    // frame adds 0.1 to the factor.
    GroupWidgetAlphaTweener tweener(group, 1.0f, 0.0f, 0.2f, 1.0f);
    Tick([&] { tweener.Update(); });
    // Off: not even the delay runs down.
    runtime.RunFrames(10, kFrame);
    for (auto* s : sprites)
        EXPECT_EQ(s->alpha(), 1.0f);
    tweener.ProcessTween = true;
    runtime.RunFrames(1, kFrame);
    EXPECT_EQ(sprites[0]->alpha(), 1.0f);
    // The frame that ends the delay already blends.
    runtime.RunFrames(1, kFrame);
    EXPECT_NEAR(tweener.Progress(), 0.1f, 1e-5);
    for (auto* s : sprites)
        EXPECT_NEAR(s->alpha(), 0.9f, 1e-5);
    runtime.RunFrames(1, kFrame);
    // Each frame blends from the present opacity, not from the start value, while the factor
    // grows. The second blend has factor 0.2 and takes 0.9 to 0.72; a straight line from the start
    // would give 0.8.
    EXPECT_NEAR(sprites[2]->alpha(), 0.9f - 0.9f * 0.2f, 1e-5);
    // Past 1 the group sits on the target; the factor goes on growing.
    runtime.RunFrames(12, kFrame);
    for (auto* s : sprites)
        EXPECT_EQ(s->alpha(), 0.0f);
    // Fourteen blending frames at 0.1 each bring the factor to about 1.4.
    EXPECT_GT(tweener.Progress(), 1.2f);
    // No frame runs between the resets and their checks, so the resets themselves must write the
    // sprites' opacity.
    tweener.ResetToStart();
    EXPECT_EQ(tweener.Progress(), 0.0f);
    EXPECT_EQ(sprites[1]->alpha(), 1.0f);
    tweener.ResetToEnd();
    EXPECT_EQ(tweener.Progress(), 1.0f);
    EXPECT_EQ(sprites[1]->alpha(), 0.0f);
}

TEST_F(TweenerTest, ColourMovesWithoutTouchingOpacity) {
    for (auto* s : sprites)
        s->SetColor({1.0f, 1.0f, 1.0f, 0.5f});
    const glm::vec4 red{1.0f, 0.0f, 0.0f, 1.0f};
    GroupWidgetColorTweener tweener(group, glm::vec4(1.0f), red, 0.0f, 2.5f);
    tweener.ProcessTween = true;
    Tick([&] { tweener.Update(); });
    runtime.RunFrames(1, kFrame);
    for (auto* s : sprites) {
        // Speed 2.5 over 0.1 s gives a factor of 0.25, so green falls from 1 to 0.75. The target's
        // opacity of 1 is ignored and the sprite keeps its 0.5.
        EXPECT_NEAR(s->color().g, 0.75f, 1e-5);
        EXPECT_EQ(s->color().a, 0.5f);
    }
    runtime.RunFrames(5, kFrame);
    for (auto* s : sprites)
        EXPECT_EQ(s->color(), glm::vec4(1.0f, 0.0f, 0.0f, 0.5f));
    // The flag decides whether the sprites are written at all. With true the whole start colour is
    // set, opacity included, which is the one case here where the 0.5 is lost.
    tweener.ResetToStart(false);
    EXPECT_EQ(sprites[0]->color(), glm::vec4(1.0f, 0.0f, 0.0f, 0.5f));
    tweener.ResetToStart(true);
    EXPECT_EQ(sprites[0]->color(), glm::vec4(1.0f));
    // ProcessTween still reads True after two resets: a reset does not switch the tween off.
    EXPECT_EQ(tweener.ToString(),
              "[GroupWidgetColorTweener] Delay=0, LerpSpeed=2.5, StartColor=RGBA(1, 1, 1, 1), "
              "TargetColor=RGBA(1, 0, 0, 1), ProcessTween=True, Widgets count=3");
}

class CrosshairTest : public test::BattleUiTest {
protected:
    HUDCrossHairs* cross = nullptr;
    GameUI::HUDManager* Hud() { return root->HUD(); }

    // Shows the HUD directly, without the popups or a spawn. `cross` is null until this has run,
    // so a test calls it first or sets the pointer itself.
    void ShowHud() {
        EnterRoom(2);
        Hud()->ShowHUD();
        cross = Hud()->Controller()->_crossHairs.Get();
        ASSERT_NE(cross, nullptr);
    }
    DynamicCrosshairView* MachineGun() {
        return dynamic_cast<DynamicCrosshairView*>(cross->_machineGunView.Get());
    }
    // Compares exactly, opacity included, so a fade counts as finished only once it has landed on
    // its target. A view without sprites would pass.
    static bool AllColoured(const CrosshairViewBase* view, const glm::vec4& colour) {
        for (const auto& s : view->_crosshairSprites)
            if (s->color() != colour)
                return false;
        return true;
    }
};

TEST_F(CrosshairTest, EachWeaponTypeShowsItsViewAloneInTheCurrentColour) {
    ShowHud();
    const struct {
        WeaponType type;
        engine::Ref<CrosshairViewBase> HUDCrossHairs::*view;
    } cases[] = {
        {WeaponType::ONE_HANDED_COLD_ARMS, &HUDCrossHairs::_pointView},
        {WeaponType::SNIPER_RIFLE, &HUDCrossHairs::_pointView},
        {WeaponType::FLAMER, &HUDCrossHairs::_rocketLauncherView},
        {WeaponType::SNOW_GUN, &HUDCrossHairs::_rocketLauncherView},
        {WeaponType::GATLING_GUN, &HUDCrossHairs::_gatlingGunView},
        {WeaponType::SHOT_GUN, &HUDCrossHairs::_shotgunView},
        {WeaponType::HAND_GUN, &HUDCrossHairs::_machineGunView},
        {WeaponType::GRENADE_LAUNCHER, &HUDCrossHairs::_machineGunView},
        {WeaponType::TURRET_MACHINE_GUN, &HUDCrossHairs::_machineGunView},
        {WeaponType::TWO_HANDED_COLD_ARMS, &HUDCrossHairs::_pointView},
    };
    // Set once before the loop, so each view has to pick up the colour when it is shown.
    Hud()->SetCrosshairColor(Items::BlockedCrosshairColor, false);
    for (const auto& c : cases) {
        SCOPED_TRACE(WeaponTypeName(c.type));
        Hud()->SetCrosshairType(c.type);
        // The table holds pointers to members because the HUD, and with it `cross`, exists only at
        // run time; here the pointer is applied to the actual object.
        CrosshairViewBase* expected = (cross->*c.view).Get();
        ASSERT_EQ(cross->CurrentView(), expected);
        for (auto* ref : {&cross->_machineGunView, &cross->_shotgunView, &cross->_gatlingGunView,
                          &cross->_pointView, &cross->_rocketLauncherView})
            EXPECT_EQ((*ref)->gameObject()->activeSelf(), ref->Get() == expected);
        EXPECT_TRUE(AllColoured(expected, Items::BlockedCrosshairColor));
    }
}

TEST_F(CrosshairTest, ReadyFadesInAfterItsDelayWhileBlockedAndReadyToFireSwitchAtOnce) {
    ShowHud();
    Hud()->SetCrosshairType(WeaponType::MACHINE_GUN);
    CrosshairViewBase* view = cross->CurrentView();
    Hud()->SetCrosshairColor(Items::BlockedCrosshairColor, false);
    EXPECT_TRUE(AllColoured(view, Items::BlockedCrosshairColor));
    EXPECT_EQ(Hud()->CrosshairColor(), Items::BlockedCrosshairColor);
    Hud()->SetCrosshairColor(Items::ReadyCrosshairColor, true);
    // The current colour changes at the call, while the sprites keep the old one until the fade
    // reaches them.
    EXPECT_EQ(cross->CurrentColor(), Items::ReadyCrosshairColor);
    // Within the delay nothing moves.
    runtime.RunFrames(5, 1.0 / 60.0);
    EXPECT_TRUE(AllColoured(view, Items::BlockedCrosshairColor));
    ASSERT_TRUE(Until([&] { return AllColoured(view, Items::ReadyCrosshairColor); }));
    Hud()->SetCrosshairColor(Items::ReadyToFireCrosshairColor, false);
    // No frame has run since the call, so without the fade flag the sprites must be recoloured
    // within it.
    EXPECT_TRUE(AllColoured(view, Items::ReadyToFireCrosshairColor));
    // A view shown later takes the current colour.
    Hud()->SetCrosshairType(WeaponType::SHOT_GUN);
    EXPECT_TRUE(AllColoured(cross->CurrentView(), Items::ReadyToFireCrosshairColor));
}

TEST_F(CrosshairTest, HitsWidenTheFrameFromItsWidthUpToTheClampThenItShrinksAndFades) {
    ShowHud();
    Hud()->SetCrosshairType(WeaponType::MACHINE_GUN);
    DynamicCrosshairView* view = MachineGun();
    engine::ui::UIWidget* hits = view->_hitRect.Get();
    runtime.RunFrames(1);
    ASSERT_EQ(hits->width(), 2);
    ASSERT_EQ(hits->alpha(), 0.0f);
    // This is the view's own frame, which sets the limit for the hit indicator; it is not the
    // `_crosshairRect` of HUDCrossHairs.
    const int32_t frame = view->_crosshairRect->width();
    // Each hit adds its step of the current width, rounded up.
    Hud()->IndicateDamage();
    EXPECT_EQ(hits->width(), 3);
    Hud()->IndicateDamage();
    Hud()->IndicateDamage();
    // At these small widths the step rounds up to 1, so the three hits give 3, 4 and 5.
    EXPECT_EQ(hits->width(), 5);
    for (int i = 0; i < 40; ++i)
        Hud()->IndicateDamage();
    EXPECT_EQ(hits->width(), frame + 10);
    // Held visible while wide, back at rest after a third of a second.
    runtime.RunFrames(10, 1.0 / 60.0);
    EXPECT_GT(hits->width(), 2);
    EXPECT_EQ(hits->alpha(), 1.0f);
    // Together with the ten frames before, this makes 21 frames or 0.35 s, just past the third of
    // a second.
    runtime.RunFrames(11, 1.0 / 60.0);
    EXPECT_EQ(hits->width(), 2);
    ASSERT_TRUE(Until([&] { return hits->alpha() < 0.5f; }));
    // A type of the same view keeps its hit state.
    Hud()->IndicateDamage();
    const int32_t wide = hits->width();
    // HAND_GUN and MACHINE_GUN share `_machineGunView`, so no view is swapped and the width
    // survives. The change to SNIPER_RIFLE below does swap it, and the view left behind goes back
    // to its resting width of 2.
    Hud()->SetCrosshairType(WeaponType::HAND_GUN);
    EXPECT_EQ(hits->width(), wide);
    // A static view shows no hits.
    Hud()->SetCrosshairType(WeaponType::SNIPER_RIFLE);
    EXPECT_EQ(hits->width(), 2);
    Hud()->IndicateDamage();
    EXPECT_EQ(hits->width(), 2);
}

TEST_F(CrosshairTest, TheLocalPlayersDamagingHitsReachTheIndicators) {
    EnterRoom(1);
    GameStateArrived();
    ASSERT_TRUE(Until([&] { return IsShown(PopupType::RespawnPopup); }));
    hud->SetPlayerState(State::DeadReady);
    SpawnMe(0);
    // This test spawns the player instead of calling ShowHud, so it has to fetch the pointer
    // itself before MachineGun() uses it.
    cross = Hud()->Controller()->_crossHairs.Get();
    Hud()->SetCrosshairType(WeaponType::MACHINE_GUN);
    engine::ui::UIWidget* hits = MachineGun()->_hitRect.Get();
    ASSERT_EQ(hits->width(), 2);
    // A hit of 0 damage must not widen the indicator; the hit of 30 that follows adds exactly one
    // step, 2 to 3.
    roster->OnShotDamage(0, nullptr, false, PlayerHitZone::BASE);
    EXPECT_EQ(hits->width(), 2);
    roster->OnShotDamage(30, nullptr, true, PlayerHitZone::BASE);
    EXPECT_EQ(hits->width(), 3);
}

TEST_F(CrosshairTest, TheFrameFollowsTheSpreadAndShowsOnlyOnAChange) {
    ShowHud();
    engine::GameObject* frame = cross->_crosshairRect->gameObject();
    ASSERT_TRUE(frame->activeSelf());
    // Hiding first does nothing: the flag starts false.
    Hud()->SetCrossHairState(false);
    EXPECT_TRUE(frame->activeSelf());
    Hud()->SetCrossHairState(true);
    Hud()->SetCrossHairState(false);
    EXPECT_FALSE(frame->activeSelf());
    Hud()->SetCrossHairState(true);
    EXPECT_TRUE(frame->activeSelf());
    Hud()->SetCrosshairRectSize(30.7f);
    // The target is twice the spread as a whole number: 30.7 gives 61.4 and so 61. It is set at
    // once, while the widget's width is waited for over the following frames.
    EXPECT_EQ(cross->TargetSize(), 61);
    ASSERT_TRUE(Until([&] { return cross->_crosshairRect->width() == 61; }));
    Hud()->SetCrosshairRectSize(80.0f);
    ASSERT_TRUE(Until([&] { return cross->_crosshairRect->width() == 160; }));
}

TEST_F(CrosshairTest, TheResetWhitensEveryViewAndHidesItsHitsButKeepsTheColour) {
    ShowHud();
    Hud()->SetCrosshairType(WeaponType::SHOT_GUN);
    Hud()->SetCrosshairType(WeaponType::MACHINE_GUN);
    Hud()->SetCrosshairColor(Items::ReadyToFireCrosshairColor, false);
    Hud()->IndicateDamage();
    Hud()->IndicateDamage();
    // Makes sure there is a widened indicator for the reset to undo; otherwise the checks on width
    // below would prove nothing.
    ASSERT_GT(MachineGun()->_hitRect->width(), 2);
    Hud()->ResetHUD();
    for (auto* ref : {&cross->_machineGunView, &cross->_shotgunView, &cross->_gatlingGunView,
                      &cross->_pointView, &cross->_rocketLauncherView})
        EXPECT_TRUE(AllColoured(ref->Get(), Items::ReadyCrosshairColor));
    for (const auto& s : MachineGun()->_hitSprites)
        EXPECT_EQ(s->color(), Items::ReadyCrosshairColor);
    EXPECT_EQ(MachineGun()->_hitRect->width(), 2);
    EXPECT_EQ(MachineGun()->_hitRect->alpha(), 0.0f);
    // After a reset the sprites and the stored colour differ on purpose: the sprites show the
    // ready colour, while CurrentColor() still gives the last one set.
    EXPECT_EQ(cross->CurrentColor(), Items::ReadyToFireCrosshairColor);
}

}  // namespace
