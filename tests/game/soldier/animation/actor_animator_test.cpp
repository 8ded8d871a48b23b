// The body animator on a soldier model moved by hand: the locomotion clip
// of the key state, the clip sets of the stances applied on the frame they
// change, the bend pose from the aim pitch and its clamp, the jump clip once
// per flight, and the upper-body taunt, reload and shot clips against the
// bend pose.

#include "game/soldier/animation/actor_animator.h"

#include <gtest/gtest.h>

#include "engine/animation/animation.h"
#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "game/battle/player_remote.h"
#include "game/soldier/animation/soldier_body.h"
#include "game/soldier/control/soldier_controller.h"
#include "tests/support/fresh_engine.h"

namespace {

constexpr double kFrame = 1.0 / 50;

class ActorAnimatorTest : public ::testing::Test {
protected:
    ActorAnimatorTest() {
        SoldierBody::Install();
        soldier = engine::GameObject::Create("Soldier");
        remote = soldier->AddComponent<PlayerRemote>();
        EXPECT_TRUE(SoldierBody::AssembleBody(*soldier, false));
        animator = soldier->GetComponent<ActorAnimator>();
        // Outside a battle the step runs only for this flag.
        animator->IsAIDebug = true;
        runtime.Step(kFrame);
    }
    engine::Animation* Clips() { return animator->animation(); }
    engine::AnimationState* State(const char* name) { return Clips()->GetState(name); }
    // One frame moving at a local speed (units per second).
    void Move(glm::vec3 speed) {
        soldier->transform()->SetPosition(soldier->transform()->position() +
                                          speed * static_cast<float>(kFrame));
        runtime.Step(kFrame);
    }
    void Frames(int n, glm::vec3 speed) {
        for (int i = 0; i < n; ++i)
            Move(speed);
    }
    // Moves frame by frame until the condition holds (at most a minute).
    template <class F>
    bool MoveUntil(glm::vec3 speed, F done) {
        for (int i = 0; i < 3000; ++i) {
            if (done())
                return true;
            Move(speed);
        }
        return done();
    }

    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    engine::GameObject* soldier = nullptr;
    PlayerRemote* remote = nullptr;
    ActorAnimator* animator = nullptr;
};

TEST_F(ActorAnimatorTest, TheKeyStatesClipOfTheStancesSetIsCrossFadedIn) {
    struct Step {
        const char* what;
        glm::vec3 speed;
        bool crouch;
        const char* clip;
        float clipSpeed;
    };
    for (const Step& s :
         {Step{"running", {0, 0, 20}, false, "Run2", 1.3f},
          Step{"walking back", {0, 0, -5}, false, "WalkBackwards", 1.1f},
          Step{"standing", {0, 0, 0}, false, "Idle", 1.0f},
          Step{"strafing left crouched", {-5, 0, 0}, true, "CroachStrafeLeftWalk", 1.1f},
          // A run crouched keeps the crouch clips at run speed.
          Step{"running crouched", {0, 0, 20}, true, "CroachWalk", 1.3f}}) {
        remote->SetCrouchStatus(s.crouch);
        ASSERT_TRUE(MoveUntil(s.speed, [&] { return State(s.clip)->weight() > 0.99f; })) << s.what;
        EXPECT_FLOAT_EQ(State(s.clip)->speed(), s.clipSpeed) << s.what;
        EXPECT_TRUE(Clips()->IsPlaying(s.clip)) << s.what;
    }
}

TEST_F(ActorAnimatorTest, AStancesClipSetIsAppliedOnlyOnTheFrameItChanges) {
    remote->SetCrouchStatus(true);
    Move({0, 0, 0});
    EXPECT_EQ(animator->RunAnimationName, "CroachWalk");
    EXPECT_EQ(animator->IdleAnimationName(), "CroachIdle");
    EXPECT_FLOAT_EQ(State("CroachStrafeRightWalk")->speed(), 1.1f);
    // Changed by hand, it stays until the set is applied again.
    State("CroachStrafeRightWalk")->SetSpeed(3);
    Frames(3, {0, 0, 0});
    EXPECT_FLOAT_EQ(State("CroachStrafeRightWalk")->speed(), 3);
    remote->SetCrouchStatus(false);
    Move({0, 0, 0});
    EXPECT_EQ(animator->RunAnimationName, "Run2");
    remote->SetCrouchStatus(true);
    Move({0, 0, 0});
    EXPECT_FLOAT_EQ(State("CroachStrafeRightWalk")->speed(), 1.1f);
    // The zombie set holds the bend pose at 0.
    animator->SetZombieAnimation(true);
    Frames(2, {0, 0, 0});
    EXPECT_EQ(animator->RunAnimationName, "Zombie_Run");
    EXPECT_EQ(animator->JumpAnimationName, "Zombie_Jump");
    EXPECT_EQ(State("Bat_Bend")->weight(), 0);
}

TEST_F(ActorAnimatorTest, TheBendPoseFollowsTheAimPitchWithinItsClamp) {
    auto* controller = soldier->AddComponent<BaseSoldierController>();
    controller->SetEnabled(false);
    animator->soldierController = controller;
    animator->ChangeWeaponAnimation("Rifle", "Bat");
    EXPECT_EQ(animator->BendAnimationName(), "Rifle_Bend");
    struct Pitch {
        float degrees;
        float bend;
    };
    for (const Pitch& p :
         {Pitch{0, 0.5f}, Pitch{36, 0.7f}, Pitch{90, 0.96f}, Pitch{-90, 0}, Pitch{-120, 0}}) {
        controller->targetXRotation = p.degrees;
        Move({0, 0, 0});
        EXPECT_NEAR(animator->BendAnimationAngle, p.bend, 1e-5f) << p.degrees;
        EXPECT_NEAR(State("Rifle_Bend")->time(), p.bend, 1e-5f) << p.degrees;
        // The transform sender reads it from here.
        EXPECT_NEAR(remote->BendAnimationAngle, p.bend, 1e-5f) << p.degrees;
    }
    EXPECT_TRUE(runtime.RunUntil([&] { return State("Rifle_Bend")->weight() > 0.99f; }, 2, kFrame));
    // A weapon without clips of its own takes the default's.
    animator->ChangeWeaponAnimation("Laser", "Pistol");
    EXPECT_EQ(animator->BendAnimationName(), "Pistol_Bend");
}

TEST_F(ActorAnimatorTest, TauntReloadAndShotClipsTakeTheUpperBodyFromTheBendPose) {
    animator->ChangeWeaponAnimation("Rifle", "Bat");
    ASSERT_TRUE(runtime.RunUntil([&] { return State("Rifle_Bend")->weight() > 0.99f; }, 2, kFrame));
    EXPECT_EQ(State("Rifle_Bend")->layer(), 1);

    animator->TauntAnimation("Taunt1");
    ASSERT_TRUE(runtime.RunUntil([&] { return State("Taunt1")->weight() > 0.99f; }, 2, kFrame));
    EXPECT_EQ(State("Rifle_Bend")->weight(), 0);
    // Without the bend, the pose comes back only through the frame's step.
    animator->FinishTauntAnimation(false);
    EXPECT_FALSE(animator->taunting);
    ASSERT_TRUE(runtime.RunUntil([&] { return State("Rifle_Bend")->weight() > 0.99f; }, 4, kFrame));

    animator->ReloadWeaponAnimation("Rifle", "Shotgun");
    EXPECT_EQ(animator->reloadAnimationName, "Rifle_Reload");
    ASSERT_TRUE(
        runtime.RunUntil([&] { return State("Rifle_Reload")->weight() > 0.99f; }, 2, kFrame));
    EXPECT_EQ(State("Rifle_Reload")->blendMode(), engine::AnimationBlendMode::Additive);
    EXPECT_FALSE(animator->IsBendAnimation());
    // Once the reload ends the bend pose returns.
    ASSERT_TRUE(runtime.RunUntil([&] { return animator->IsBendAnimation(); }, 4, kFrame));

    animator->ShotWeaponAnimation("Katana");
    EXPECT_FLOAT_EQ(State("Katana_Shot")->speed(), 1.75f);
    int ended = 0;
    animator->ShotWeaponAnimation("Bat", [&] { ++ended; });
    EXPECT_FLOAT_EQ(State("Bat_Shot")->speed(), 2.0f);
    ASSERT_TRUE(runtime.RunUntil([&] { return ended == 1; }, 3, kFrame));

    // A missing reload clip is reported and play goes on.
    engine::LogCapture log;
    EXPECT_NO_THROW(animator->ReloadWeaponAnimation("Laser", "Blaster"));
    EXPECT_EQ(animator->reloadAnimationName, "Blaster_Reload");
    EXPECT_NO_THROW(animator->TauntAnimation("Taunt42"));
    EXPECT_TRUE(log.Contains("No taunt Animtion: \"Taunt42\""));
}

TEST_F(ActorAnimatorTest, AShotRequestBeforeTheClipSetUpDoesNothing) {
    engine::GameObject* other = engine::GameObject::Create("Unstarted");
    other->AddComponent<PlayerRemote>();
    ASSERT_TRUE(SoldierBody::AssembleBody(*other, false));
    auto* unstarted = other->GetComponent<ActorAnimator>();
    unstarted->ShotWeaponAnimation("Katana");
    engine::AnimationState* shot = unstarted->animation()->GetState("Katana_Shot");
    EXPECT_EQ(shot->weight(), 0);
    EXPECT_FLOAT_EQ(shot->speed(), 1);
    EXPECT_EQ(unstarted->shotAnimationName, "Bat_Shot");
}

TEST_F(ActorAnimatorTest, TheJumpClipStartsOncePerFlight) {
    int starts = 0;
    bool wasPlaying = false;
    auto count = [&] {
        const bool playing = State("Jump")->weight() > 0 && State("Jump")->time() < 0.05f &&
                             State("Jump")->enabled();
        if (playing && !wasPlaying)
            ++starts;
        wasPlaying = playing;
    };
    remote->InAir = true;
    for (int i = 0; i < 100; ++i) {
        Move({0, 0, 0});
        count();
    }
    EXPECT_TRUE(animator->jump);
    EXPECT_EQ(starts, 1);
    remote->InAir = false;
    Move({0, 0, 0});
    EXPECT_FALSE(animator->jump);
}

}  // namespace
