// The soldiers' bodies in a battle of the program against the local
// backend's bots: the hold pose of the weapon in hand, the lean to the aim
// pitch, and the soldiers the pool keeps.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "engine/animation/animation.h"
#include "engine/core/game_object.h"
#include "engine/core/scenes.h"
#include "engine/core/transform.h"
#include "game/battle/combat_player.h"
#include "game/battle/player_manager.h"
#include "game/battle/player_remote.h"
#include "game/foundation/pool_wrapper.h"
#include "game/soldier/animation/actor_animator.h"
#include "game/soldier/weapon_views/weapons_data_wrapper.h"
#include "game/weapons/model/weapon_controller.h"
#include "tests/apps/client/client_set_up_fixture.h"
#include "tests/support/battle_road.h"

namespace {

// `f` for every living remote soldier with a weapon in hand, while it
// holds; false when it fails for one, or when there is none.
bool EachArmedRemote(const std::function<bool(CombatPlayer&, ActorAnimator&, CombatWeapon&)>& f) {
    KXPlayerManager* roster = PlayerManager::Instance();
    bool any = false;
    for (const auto& [actor, ref] : roster->Players()) {
        CombatPlayer* p = ref.Get();
        if (!p || p->IsDead() || p == roster->LocalPlayer())
            continue;
        auto* set = p->GetComponent<WeaponController>();
        ActorAnimator* body = ActorAnimator::Of(*p->gameObject());
        CombatWeapon* weapon = set ? set->CurrentWeapon() : nullptr;
        if (!body || !weapon)
            continue;
        any = true;
        if (!f(*p, *body, *weapon))
            return false;
    }
    return any;
}

TEST(ClientSoldierBodyTest, ARemoteSoldierHoldsHisWeaponsPoseAndLeansToHisAim) {
    std::string stoppedIn;
    const auto inBattle = test::BattleRoad::InBattle(test::BattleRoad::Six(), &stoppedIn);
    ASSERT_TRUE(inBattle) << stoppedIn;
    test::BattleRoad& road = *inBattle;
    // Every living bot holds the pose of his weapon's kind, as the weapon
    // presentation data names it ("Pistol_Bend" for "w_pistol_mk1"), and
    // some hold another than the default.
    const auto expected = [](CombatWeapon& weapon) {
        const std::string* pose = WeaponsDataWrapper::Instance().GetAnimationName(
            weapon.Type(), weapon.SystemName(), WeaponsData::AnimationNameTypes::Bend);
        return pose ? *pose + "_Bend" : std::string();
    };
    ASSERT_TRUE(road.Until(
        [&] {
            bool other = false;
            const bool all =
                EachArmedRemote([&](CombatPlayer&, ActorAnimator& body, CombatWeapon& weapon) {
                    other = other || body.BendAnimationName() != "Bat_Bend";
                    return body.BendAnimationName() == expected(weapon) &&
                           body.animation()->GetState(body.BendAnimationName());
                });
            return all && other;
        },
        std::chrono::seconds(60)));
    // The pose is held at full weight, at the pitch the sender reports,
    // whenever no shot or reload moves the upper body.
    bool leaned = false;
    ASSERT_TRUE(road.Until(
        [&] {
            EachArmedRemote([&](CombatPlayer&, ActorAnimator& body, CombatWeapon&) {
                const engine::AnimationState* bend =
                    body.animation()->GetState(body.BendAnimationName());
                if (bend && bend->weight() >= 1 && bend->time() == body.BendAnimationAngle &&
                    body.animation()->IsPlaying(body.BendAnimationName()))
                    leaned = true;
                return true;
            });
            return leaned;
        },
        std::chrono::seconds(60)));
}

TEST(ClientSoldierBodyTest, ASoldierInThePoolRunsNoScriptAndComesBackWhole) {
    // The pool holds the room's count of copies and the local player takes
    // none of them, so one stays there.
    std::string stoppedIn;
    const auto inBattle = test::BattleRoad::InBattle(test::BattleRoad::Six(), &stoppedIn);
    ASSERT_TRUE(inBattle) << stoppedIn;
    ResourceGroup* group = PoolWrapper::Instance()->Item(GroupKey::Characters);
    ASSERT_NE(group, nullptr);
    engine::Transform* holder = group->holder()->transform();
    int pooled = 0;
    for (size_t i = 0; i < holder->childCount(); ++i) {
        engine::GameObject* soldier = holder->GetChild(i)->gameObject();
        if (soldier->name() != KXPlayerManager::kEnemyTemplate)
            continue;
        ++pooled;
        SCOPED_TRACE(i);
        ActorAnimator* body = ActorAnimator::Of(*soldier);
        ASSERT_NE(body, nullptr);
        EXPECT_FALSE(body->enabled());
        EXPECT_FALSE(soldier->GetComponent<PlayerRemote>()->enabled());
        EXPECT_FALSE(soldier->GetComponent<WeaponController>()->enabled());
        // Parked far from the map with its hit capsule.
        EXPECT_GT(soldier->transform()->Find("Capsule")->position().x, 5000.0f);
    }
    ASSERT_GT(pooled, 0);
    // The soldiers in the battle came out of the pool with their scripts on.
    for (const auto& [actor, ref] : PlayerManager::Instance()->Players()) {
        CombatPlayer* p = ref.Get();
        if (!p || p == PlayerManager::Instance()->LocalPlayer())
            continue;
        ActorAnimator* body = ActorAnimator::Of(*p->gameObject());
        ASSERT_NE(body, nullptr);
        EXPECT_TRUE(body->enabled());
        EXPECT_TRUE(p->GetComponent<PlayerRemote>()->enabled());
        EXPECT_TRUE(p->GetComponent<WeaponController>()->enabled());
    }
}

class ClientSoldierTemplateTest : public test::ClientSetUpTest {};

TEST_F(ClientSoldierTemplateTest, TheBodyLeansUnlessAShotOrReloadMovesIt) {
    ASSERT_TRUE(ToMenu()) << "scene: " << engine::Scenes::ActiveSceneName();
    engine::GameObject* soldier = PoolWrapper::Instance()->GetObjectInstance(
        GroupKey::Characters, KXPlayerManager::kEnemyTemplate);
    ASSERT_NE(soldier, nullptr);
    ActorAnimator* body = ActorAnimator::Of(*soldier);
    ASSERT_NE(body, nullptr);
    body->Init();
    // The set-up leaves every weapon clip enabled at weight 0: none moves
    // the body yet.
    EXPECT_TRUE(body->IsBendAnimation());
    body->ShotWeaponAnimation("Rifle");
    EXPECT_FALSE(body->IsBendAnimation());
    ASSERT_TRUE(runtime.RunUntil([&] { return body->IsBendAnimation(); }, 10));
    body->ReloadWeaponAnimation("Rifle", "Rifle");
    EXPECT_FALSE(body->IsBendAnimation());
}

}  // namespace
