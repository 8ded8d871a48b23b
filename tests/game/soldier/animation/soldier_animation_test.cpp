// The soldiers of a battle animate as the program builds them: the local
// soldier's body follows its own move with footsteps and holds its aim
// pitch for the transform sender, its first-person arms raise and change
// the weapon models, and a remote soldier animates from how the network
// moves it, falls as a ragdoll when the server kills it and rises on its
// respawn.

#include <gtest/gtest.h>

#include "engine/animation/animation.h"
#include "engine/audio/audio_source.h"
#include "engine/physics/rigidbody.h"
#include "game/battle/battle_network_manager.h"
#include "game/battle/network_transform_sync.h"
#include "game/net/realtime/zarvo_codes.h"
#include "game/soldier/animation/actor_animator.h"
#include "game/soldier/animation/weapon_animator.h"
#include "game/soldier/weapon_views/weapon_view.h"
#include "game/soldier/weapon_views/weapon_view_controller.h"
#include "tests/game/soldier/soldier_scene.h"

namespace {

using test::rooms::K;
using PK = ZarvoParameterKeys;
namespace rt = engine::realtime;

constexpr int32_t kEnemy = 2;

class SoldierAnimationTest : public ::testing::Test {
protected:
    SoldierAnimationTest() { scene.SpawnAt({0, 1, 0}); }

    CombatPlayer* AddEnemy() { return AddRemote(kEnemy, 2, {30, 0, 30}); }
    // Adds a remote player by the same two events the roster handles in battle, in this order: the
    // player data makes the actor known, then the spawn gives it team and place. The player is
    // looked up only after both.
    CombatPlayer* AddRemote(int32_t actor, int16_t team, glm::vec3 at) {
        scene.roster->OnBattleEvent(
            ZarvoEventCode::PlayerDataReady, actor,
            rt::Table{{K(242), "p" + std::to_string(actor)},
                      {K(241), int32_t{500 + actor}},
                      {K(96), rt::Table{{K(76), int32_t{7}}, {K(36), false}}}});
        // Keys 1 to 3 hold the position. Key 4 is the one that carries the pitch in the bend pose
        // test below; here it is zero.
        rt::Table where{{K(1), at.x}, {K(2), at.y}, {K(3), at.z},
                        {K(4), 0.0f}, {K(5), 0.0f}, {K(7), 0.0f}};
        scene.roster->OnBattleEvent(ZarvoEventCode::SpawnRequest, actor,
                                    rt::Table{{K(237), std::move(where)},
                                              {K(239), team},
                                              {K(100), int32_t{100}},
                                              {K(99), int32_t{20}}});
        return scene.roster->Player(actor);
    }

    test::SoldierScene scene{{}, true};
};

TEST_F(SoldierAnimationTest, TheLocalBodyFollowsItsMoveWithFootstepsAndHoldsItsAimPitch) {
    CombatPlayer* me = scene.Player();
    ActorAnimator* body = ActorAnimator::Of(*me->gameObject());
    ASSERT_NE(body, nullptr);
    engine::AudioSource* legs = body->LegsAudio();
    ASSERT_NE(legs, nullptr);
    engine::Animation* clips = body->animation();
    // The body must have settled into standing first. Otherwise the silent legs and the later
    // change to the walk clip would be measured from a pose that is still blending in.
    ASSERT_TRUE(scene.runtime.RunUntil([&] { return clips->GetState("Idle")->weight() > 0.9f; }, 5,
                                       test::SoldierScene::kFrame));
    EXPECT_FALSE(legs->isPlaying());

    // Full stick ahead: the legs sound once the footstep period of moving
    // has passed (counting the first frame of the move), with the clip of
    // the pace, and the body takes the pace's forward clip.
    scene.Stick({0, scene.hud.ringRadius});
    double movingSince = -1;
    ASSERT_TRUE(scene.runtime.RunUntil(
        [&] {
            // The move is first noticed at the end of a frame that already counted as moving, so
            // that frame's length is taken off. A move seen at 2.00 s after a 0.02 s frame counts
            // from 1.98 s. Without this the measured delay could come out one frame short.
            if (movingSince < 0 && (body->IsRunning() || body->IsWalking()))
                movingSince = engine::Time::time() - engine::Time::deltaTime();
            return legs->isPlaying();
        },
        10, test::SoldierScene::kFrame));
    // If the legs sounded before any move was seen, movingSince would still be -1 and the delay
    // check below could pass on a meaningless difference.
    ASSERT_GE(movingSince, 0);
    EXPECT_GE(engine::Time::time() - movingSince, body->walkingSoundPlayDelayInSeconds - 1e-4);
    ASSERT_NE(legs->clip(), nullptr);
    // The sound is chosen by the pace the body reports, so either clip is accepted as long as it
    // agrees with IsRunning at this moment.
    EXPECT_EQ(legs->clip()->name(), body->IsRunning() ? "MOVE_Run" : "MOVE_Walk");
    EXPECT_EQ(body->keyState, KeyState::Walking);
    EXPECT_EQ(body->RunAnimationName, "Walk");
    EXPECT_TRUE(scene.runtime.RunUntil([&] { return clips->GetState("Walk")->weight() > 0.9f; }, 5,
                                       test::SoldierScene::kFrame));
    // The arms sway forward with the motor's speed.
    engine::Animator* arms = WeaponAnimator::Of(*me->gameObject())->_weaponOverralAnimator.Get();
    ASSERT_NE(arms, nullptr);
    EXPECT_TRUE(scene.runtime.RunUntil([&] { return arms->GetFloat("DeltaZ") > 0.5f; }, 5,
                                       test::SoldierScene::kFrame));
    // The stick points straight ahead, so the sideways part of the sway has to stay near zero
    // while the forward part grows.
    EXPECT_NEAR(arms->GetFloat("DeltaX"), 0, 0.05f);
    scene.StickUp();
    EXPECT_TRUE(
        scene.runtime.RunUntil([&] { return !legs->isPlaying(); }, 10, test::SoldierScene::kFrame));

    // Looking up: the bend pose and what the sender reads follow.
    scene.Controller()->targetXRotation = 45;
    // The bend reaches its value over several frames, so the test waits for 0.75, the value that
    // belongs to a look of 45 degrees, in the field of the remote component.
    ASSERT_TRUE(scene.runtime.RunUntil(
        [&] { return std::fabs(me->playerRemote()->BendAnimationAngle - 0.75f) < 1e-4f; }, 2,
        test::SoldierScene::kFrame));
    // The bend value is used as a time within the bend clip: the pose is picked by placing the
    // clip at 0.75 s, not by weighting it.
    EXPECT_NEAR(clips->GetState(body->BendAnimationName())->time(), 0.75f, 1e-4f);
}

TEST_F(SoldierAnimationTest, TheLocalArmsRaiseAndChangeTheWeaponModels) {
    engine::GameObject* me = scene.Player()->gameObject();
    WeaponAnimator* arms = WeaponAnimator::Of(*me);
    ASSERT_NE(arms, nullptr);
    // The containers of the body's hand, then those of the arms: the weapon
    // set takes the last of a name, the first-person one.
    const std::vector<WeaponLook*> containers = me->GetComponentsInChildren<WeaponLook>(true);
    // Inactive children are included in the search. The 24 containers are two sets of 12 in the
    // same order, the hand's first, so adding 12 to an index moves from a hand container to the
    // matching one of the arms.
    ASSERT_EQ(containers.size(), 24u);
    EXPECT_EQ(containers.front()->transform()->parent()->gameObject()->name(), "Bip01 R Hand");
    EXPECT_EQ(containers.back()->transform()->parent()->gameObject()->name(), "Weapon");
    engine::Transform* rifles = containers[12 + 3]->transform();
    engine::Transform* pistols = containers[12 + 2]->transform();
    ASSERT_EQ(rifles->gameObject()->name(), "MachineGunWeapon");
    // The models start switched off, so an active model later on can only have been switched on by
    // the view.
    for (auto [name, container] : {std::pair{"w_ak47", rifles}, std::pair{"w_glock", pistols}}) {
        engine::GameObject* model = engine::GameObject::Create(name, container);
        model->AddComponent<WeaponViewController>();
        model->SetActive(false);
    }

    FPSWeaponView view("w_ak47", rifles, arms, me->transform());
    // The view is not ready at once, as raising the weapon takes time. The change below starts
    // only after this, so it begins from a raised rifle.
    ASSERT_TRUE(
        scene.runtime.RunUntil([&] { return view.IsViewReady(); }, 5, test::SoldierScene::kFrame));
    EXPECT_TRUE(rifles->Find("w_ak47")->gameObject()->activeSelf());
    int rose = 0;
    // The change lowers the rifle, swaps the models and raises the pistol. The callback has to run
    // exactly once, and by the time the view is ready again only the pistol's model may be on.
    view.ChangeView(
        "w_glock", pistols, [&] { ++rose; }, 0.3f);
    ASSERT_TRUE(
        scene.runtime.RunUntil([&] { return view.IsViewReady(); }, 5, test::SoldierScene::kFrame));
    EXPECT_EQ(rose, 1);
    EXPECT_FALSE(rifles->Find("w_ak47")->gameObject()->activeSelf());
    EXPECT_TRUE(pistols->Find("w_glock")->gameObject()->activeSelf());
}

TEST_F(SoldierAnimationTest, ARemoteSoldierAnimatesFallsAsARagdollAndRises) {
    CombatPlayer* enemy = AddEnemy();
    ASSERT_NE(enemy, nullptr);
    ActorAnimator* body = ActorAnimator::Of(*enemy->gameObject());
    ASSERT_NE(body, nullptr);
    engine::Animation* clips = body->animation();
    // Moved backwards by the network, it runs backwards.
    ASSERT_TRUE(scene.runtime.RunUntil(
        [&] {
            // The soldier is moved by its transform alone, so the animator has to work out the
            // motion from the change of position. Half a unit a frame is 30 units a second at 60
            // frames a second, well into running, and stepping against its own forward makes it a
            // backward run.
            engine::Transform* t = enemy->transform();
            t->SetPosition(t->position() - t->forward() * 0.5f);
            return clips->GetState("RunBackwards")->weight() > 0.9f;
        },
        5, test::SoldierScene::kFrame));
    EXPECT_EQ(body->keyState, KeyState::RuningBack);

    ASSERT_NE(body->actorPhysics(), nullptr);
    RigidBodyController* root = body->actorPhysics()->GetBodyPart("Bip01");
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->rigidbody()->isKinematic());
    // Taken before the kill, while the bodies still follow the skeleton, as the reference for how
    // far the corpse falls and which way it is pushed.
    const glm::vec3 standing = root->collider()->bounds().center;
    // The event's actor is the killer and TargetID names the victim. Point is (1, 0, 0), which is
    // why the corpse is later expected further along x.
    scene.roster->OnBattleEvent(
        ZarvoEventCode::KillPlayer, test::SoldierScene::kMe,
        rt::Table{{PK::TargetID, kEnemy},
                  {PK::WeaponType, static_cast<uint8_t>(WeaponType::MACHINE_GUN)},
                  {PK::Point, rt::Table{{K(1), 1.0f}, {K(2), 0.0f}, {K(3), 0.0f}}}});
    // Checked without a step in between: a remote body becomes physical while the kill event is
    // handled. The clips go off with it, so they no longer pose the bones that the bodies now
    // move.
    EXPECT_FALSE(root->rigidbody()->isKinematic());
    EXPECT_FALSE(clips->enabled());
    // The corpse falls, pushed along the shot, and comes to rest.
    ASSERT_TRUE(scene.runtime.RunUntil([&] { return root->rigidbody()->isKinematic(); }, 30,
                                       test::SoldierScene::kFrame));
    EXPECT_LT(root->collider()->bounds().center.y, standing.y - 1);
    EXPECT_GT(root->collider()->bounds().center.x, standing.x);

    rt::Table where{{K(1), 30.0f}, {K(2), 0.0f}, {K(3), 30.0f},
                    {K(4), 0.0f},  {K(5), 0.0f}, {K(7), 0.0f}};
    // The respawn uses the same event as the first spawn. Its effects are checked with no step
    // after it, so clips, bodies and the root's local position must all be restored inside the
    // handler, even from a frozen ragdoll.
    scene.roster->OnBattleEvent(ZarvoEventCode::SpawnRequest, kEnemy,
                                rt::Table{{K(237), std::move(where)},
                                          {K(239), int16_t{2}},
                                          {K(100), int32_t{100}},
                                          {K(99), int32_t{20}}});
    EXPECT_TRUE(clips->enabled());
    for (const auto& [name, c] : body->actorPhysics()->rigidBodyControllers())
        EXPECT_TRUE(c.rigidbody()->isKinematic()) << name;
    EXPECT_EQ(root->rigidbody()->transform()->localPosition(), glm::vec3(0));
}

}  // namespace

namespace {

// A player who leaves is not destroyed but switched off and parked in the pool, which is why the
// pointers taken before the event can still be used after it.
TEST_F(SoldierAnimationTest, APooledSoldiersAnimatorRestsAndWakesWithItsHitBoxes) {
    CombatPlayer* enemy = AddEnemy();
    ASSERT_NE(enemy, nullptr);
    engine::GameObject* soldier = enemy->gameObject();
    ActorAnimator* body = ActorAnimator::Of(*soldier);
    scene.runtime.Step(test::SoldierScene::kFrame);
    scene.roster->OnBattleEvent(ZarvoEventCode::ActorLeft, kEnemy, rt::Table{});
    EXPECT_FALSE(body->enabled());
    EXPECT_EQ(soldier->transform()->position(), ActorAnimator::kParking);
    ASSERT_NE(body->actorPhysics(), nullptr);
    // Switched off by hand while the soldier rests, so the final check can only pass if leaving
    // the pool turns the hit boxes on again.
    body->actorPhysics()->SetColliders(false);

    // Taken from the pool again, it wakes with its hit boxes on.
    PoolWrapper* pool = PoolWrapper::Instance();
    // The pool may hold other spare soldiers and their order is not assumed. The count is read
    // once before the loop, since each pop lowers it, and popping goes on until this very soldier
    // comes out.
    const int32_t spare = pool->CountInPool(GroupKey::Characters, KXPlayerManager::kEnemyTemplate);
    engine::GameObject* popped = nullptr;
    for (int32_t i = 0; i < spare && popped != soldier; ++i)
        popped = pool->GetFromPool(GroupKey::Characters, KXPlayerManager::kEnemyTemplate);
    ASSERT_EQ(popped, soldier);
    EXPECT_TRUE(body->enabled());
    for (const auto& [name, c] : body->actorPhysics()->rigidBodyControllers())
        EXPECT_TRUE(c.collider()->enabled()) << name;
}

}  // namespace

namespace {

TEST_F(SoldierAnimationTest, ARemoteSoldiersBendPoseIsThePitchItsMovesCarry) {
    CombatPlayer* enemy = AddEnemy();
    ASSERT_NE(enemy, nullptr);
    ActorAnimator* body = ActorAnimator::Of(*enemy->gameObject());
    // The battle's clock, here on the device's own time.
    TimeManager* clock = engine::GameObject::Create("Clock")->AddComponent<TimeManager>();
    ASSERT_EQ(TimeManager::Instance(), clock);
    // Moves keep coming with the pitch 0.8 (and one beyond the clamp later).
    float pitch = 0.8f;
    int64_t lastSent = 0;
    // Called on every frame, but sends only when network time has advanced by at least 50 since
    // the last move. Each move is stamped with that time under key 8, so the receiver gets a
    // steady stream to interpolate. Pitch is captured by reference, so a later change reaches the
    // next move.
    auto send = [&] {
        const int64_t now = clock->NetworkTime();
        if (now - lastSent < 50)
            return;
        lastSent = now;
        rt::Table move{{K(1), 30.0f}, {K(2), 0.0f}, {K(3), 30.0f},
                       {K(4), pitch}, {K(5), 0.0f}, {K(7), 0.0f}};
        move.Set(K(8), now);
        scene.roster->OnBattleEvent(ZarvoEventCode::Move, kEnemy, move);
    };
    // The pitch arrives through interpolation between received moves, so it takes a run of them
    // before the body shows 0.8.
    ASSERT_TRUE(scene.runtime.RunUntil(
        [&] {
            send();
            return std::fabs(body->BendAnimationAngle - 0.8f) < 1e-3f;
        },
        10, test::SoldierScene::kFrame));
    EXPECT_NEAR(body->animation()->GetState(body->BendAnimationName())->time(), 0.8f, 1e-3f);
    pitch = 1.0f;
    ASSERT_TRUE(scene.runtime.RunUntil(
        [&] {
            send();
            // The wait is on the receiver's own value and not on the body's: the receiver passes
            // on the full 1.0, while the body stops at kMaxBend and would never get beyond 0.99 if
            // the limit is lower.
            return enemy->networkTransformReceiver()->Interpolation().BendAnimationAngle() > 0.99f;
        },
        10, test::SoldierScene::kFrame));
    // One more frame lets the animator take over the value the receiver has just reached before
    // the clamp is checked.
    scene.runtime.Step(test::SoldierScene::kFrame);
    EXPECT_FLOAT_EQ(body->BendAnimationAngle, ActorAnimator::kMaxBend);
}

}  // namespace

namespace {

TEST_F(SoldierAnimationTest, TheLocalBodysHitBoxesAreOnOnlyWhileItLiesDead) {
    AddEnemy();
    ActorAnimator* body = ActorAnimator::Of(*scene.Player()->gameObject());
    ASSERT_NE(body->actorPhysics(), nullptr);
    // True only if every box is in the given state, so boxesOn(false) means that all are off, not
    // merely that some are.
    const auto boxesOn = [&](bool on) {
        for (const auto& [name, c] : body->actorPhysics()->rigidBodyControllers())
            if (c.collider()->enabled() != on)
                return false;
        return true;
    };
    EXPECT_TRUE(boxesOn(false));
    scene.roster->OnBattleEvent(
        ZarvoEventCode::KillPlayer, kEnemy,
        rt::Table{{PK::TargetID, test::SoldierScene::kMe},
                  {PK::WeaponType, static_cast<uint8_t>(WeaponType::MACHINE_GUN)}});
    // The local body falls a tenth of a second after the death.
    RigidBodyController* root = body->actorPhysics()->GetBodyPart("Bip01");
    // Unlike a remote soldier, the local one is still kinematic right after the kill event. This
    // is checked before any step, so the delay below is measured from the death itself.
    EXPECT_TRUE(root->rigidbody()->isKinematic());
    const double died = engine::Time::time();
    ASSERT_TRUE(scene.runtime.RunUntil([&] { return !root->rigidbody()->isKinematic(); }, 5,
                                       test::SoldierScene::kFrame));
    EXPECT_GE(engine::Time::time() - died, 0.1 - 1e-6);
    // The boxes come on together with the fall, as the corpse needs its colliders to land on the
    // ground.
    EXPECT_TRUE(boxesOn(true));
    // The respawn must undo both at once, with no step in between: the boxes go off and the root
    // becomes kinematic again.
    scene.SpawnAt({0, 1, 0});
    EXPECT_TRUE(boxesOn(false));
    EXPECT_TRUE(body->actorPhysics()->GetBodyPart("Bip01")->rigidbody()->isKinematic());
}

}  // namespace

namespace {

TEST_F(SoldierAnimationTest, WithTheQuietStepsEnhancerFriendsRunUnheardAndEnemiesHeard) {
    // The local player holds the enhancer (type 11) from its actor data.
    CombatPlayer* me = scene.Player();
    // The enhancer sits under key 108 of the battle parameters, in a table keyed by its type. Init
    // is run a second time with these data, and the player is then spawned again so that the test
    // starts from a living one.
    rt::Table info = test::BattleParameters({});
    info.Set(K(108), rt::Table{{uint8_t{11}, rt::Table{}}});
    me->Init(test::SoldierScene::kMe,
             rt::Table{{K(242), std::string("me")}, {K(241), int32_t{501}}, {K(96), info}},
             me->Audio());
    scene.SpawnAt({0, 1, 0});
    ASSERT_FALSE(me->IsDead());
    // Sharing the local player's team makes one soldier a friend, and the next team number makes
    // the other an enemy. Both relations are asserted, since the whole test rests on them.
    CombatPlayer* friendly = AddRemote(3, me->Team(), {-30, 0, 30});
    CombatPlayer* enemy = AddRemote(4, me->Team() + 1, {30, 0, 30});
    ASSERT_FALSE(friendly->IsEnemy());
    ASSERT_TRUE(enemy->IsEnemy());
    engine::AudioSource* friendLegs = ActorAnimator::Of(*friendly->gameObject())->LegsAudio();
    engine::AudioSource* enemyLegs = ActorAnimator::Of(*enemy->gameObject())->LegsAudio();
    // Both run alike from the same frame.
    ASSERT_TRUE(scene.runtime.RunUntil(
        [&] {
            // Twenty units a second whatever the frame length, as the step is scaled by kFrame.
            // That is above the 15 at which forward motion turns into running.
            for (CombatPlayer* p : {friendly, enemy})
                p->transform()->SetPosition(p->transform()->position() +
                                            glm::vec3(0, 0, 20 * test::SoldierScene::kFrame));
            // Both have moved for the same frames, so once the enemy's steps sound the friend's
            // would be due as well. Stopping here rules out that the friend is silent only because
            // its footstep period has not passed.
            return enemyLegs->isPlaying();
        },
        5, test::SoldierScene::kFrame));
    EXPECT_EQ(enemyLegs->clip()->name(), "MOVE_Run");
    // The friend is seen to run, so its silence comes from the sound being held back and not from
    // a body that stands still.
    EXPECT_TRUE(ActorAnimator::Of(*friendly->gameObject())->IsRunning());
    EXPECT_FALSE(friendLegs->isPlaying());
}

}  // namespace
