// The ragdoll: a death makes the skeleton's bodies physical, they fall and
// freeze the root first and no earlier than 2 s after the death; a respawn
// makes them kinematic at once and puts the root back.

#include "game/soldier/animation/actor_physics.h"

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/maps/map_data.h"
#include "engine/physics/map_colliders.h"
#include "game/battle/combat_player.h"
#include "game/battle/player_remote.h"
#include "game/soldier/animation/actor_animator.h"
#include "game/soldier/animation/soldier_body.h"
#include "tests/support/fresh_engine.h"

namespace {

constexpr double kFrame = 1.0 / 60;

class ActorPhysicsTest : public ::testing::Test {
protected:
    ActorPhysicsTest() {
        engine::maps::MapData map;
        engine::maps::MapObject ground;
        ground.name = "Ground";
        ground.position = {0, -0.5f, 0};
        ground.shape.kind = engine::maps::Shape::Kind::Box;
        ground.shape.size = {200, 1, 200};
        map.objects.push_back(ground);
        engine::BuildMapObjects(map);
        SoldierBody::Install();
        soldier = engine::GameObject::Create("Soldier");
        soldier->AddComponent<PlayerRemote>();
        EXPECT_TRUE(SoldierBody::AssembleBody(*soldier, false));
        animator = soldier->GetComponent<ActorAnimator>();
        runtime.Step(kFrame);
        animator->Init();
    }
    RigidBodyController* Part(const char* name) {
        return animator->actorPhysics()->GetBodyPart(name);
    }
    bool Kinematic(const char* name) { return Part(name)->rigidbody()->isKinematic(); }

    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    engine::GameObject* soldier = nullptr;
    ActorAnimator* animator = nullptr;
};

TEST_F(ActorPhysicsTest, ACorpseFreezesFromTheRootOutwardsAfterTwoSeconds) {
    ASSERT_EQ(animator->actorPhysics()->rigidBodyControllers().size(), 11u);
    const glm::vec3 standing = Part("Bip01")->collider()->bounds().center;
    const double died = engine::Time::realtimeSinceStartup();
    animator->Defeat({0, 0, 400});
    EXPECT_FALSE(Kinematic("Bip01"));
    EXPECT_FALSE(Kinematic("Bip01 Head"));
    // Every other body freezes only once the root has.
    bool orderKept = true;
    double rootFrozeAt = -1;
    ASSERT_TRUE(runtime.RunUntil(
        [&] {
            bool all = true;
            for (const auto& [name, c] : animator->actorPhysics()->rigidBodyControllers()) {
                if (!c.rigidbody()->isKinematic()) {
                    all = false;
                    continue;
                }
                if (name != "Bip01" && !Kinematic("Bip01"))
                    orderKept = false;
            }
            if (rootFrozeAt < 0 && Kinematic("Bip01"))
                rootFrozeAt = engine::Time::realtimeSinceStartup();
            return all;
        },
        30, kFrame));
    EXPECT_TRUE(orderKept);
    EXPECT_GE(rootFrozeAt - died, 2.0 - 1e-6);
    // It fell and was pushed along the shot.
    const glm::vec3 lying = Part("Bip01")->collider()->bounds().center;
    EXPECT_LT(lying.y, standing.y - 1);
    EXPECT_GT(lying.z, standing.z);

    animator->Ressurrect();
    for (const auto& [name, c] : animator->actorPhysics()->rigidBodyControllers())
        EXPECT_TRUE(c.rigidbody()->isKinematic()) << name;
    EXPECT_EQ(Part("Bip01")->rigidbody()->transform()->localPosition(), glm::vec3(0));
    EXPECT_EQ(Part("Bip01")->rigidBodyForce()->Vector, glm::vec3(0));
}

// A death falls; the deaths of the round's end leave every body standing.
TEST_F(ActorPhysicsTest, APlayersDeathFallsExceptAtTheRoundsEnd) {
    auto* player = soldier->AddComponent<CombatPlayer>();
    runtime.Step(kFrame);  // the animator finds the player
    player->FallsOnDeath = false;
    player->Kill();
    EXPECT_TRUE(Kinematic("Bip01"));
    EXPECT_TRUE(Kinematic("Bip01 Head"));
    player->FallsOnDeath = true;
    player->Kill();
    EXPECT_FALSE(Kinematic("Bip01"));
}

TEST_F(ActorPhysicsTest, BodyPartPositionsOnlyOfBodiesWithColliders) {
    std::vector<glm::vec3> at{{1, 2, 3}};
    EXPECT_FALSE(animator->actorPhysics()->GetBodyPartPositions({"Bip01 Neck", "Nose"}, at));
    EXPECT_TRUE(at.empty());
    EXPECT_TRUE(animator->actorPhysics()->GetBodyPartPositions({"Nose", "Bip01 Head"}, at));
    ASSERT_EQ(at.size(), 1u);
    EXPECT_GT(at[0].y, 5.0f);
    // The hit boxes of another soldier stay on; switched off on request.
    animator->actorPhysics()->SetColliders(false);
    EXPECT_FALSE(Part("Bip01 Head")->collider()->enabled());
    animator->OnPop();
    EXPECT_TRUE(Part("Bip01 Head")->collider()->enabled());
}

}  // namespace
