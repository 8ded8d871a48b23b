// Grenades and taunts between two players of a room on the local battle
// server: ours reach the other player, his reach our view of his soldier.

#include <gtest/gtest.h>

#include "engine/physics/collider.h"
#include "game/weapons/shooting/shot_controller.h"
#include "tests/game/weapons/two_player_battle.h"

namespace {

namespace rt = engine::realtime;
using GrenadeTauntBattleTest = test::TwoPlayerBattle;

// The events of a code the other player heard from an actor.
size_t HeardFrom(const test::RecordingClient& client, uint8_t code, int32_t actor) {
    size_t n = 0;
    for (const auto& e : client.events)
        if (e.code == code)
            if (const int32_t* from = e.parameters.GetIf<int32_t>(uint8_t{254});
                from && *from == actor)
                ++n;
    return n;
}

TEST_F(GrenadeTauntBattleTest, OurThrownGrenadeReachesTheServerWhoseBlastHurtsTheOtherPlayer) {
    InBattle();
    ShotController* firing = ShotController::Instance();
    ASSERT_NE(firing, nullptr);
    ASSERT_NE(firing->Grenade(), nullptr);
    const glm::vec3 start = them->transform()->position();
    const glm::vec3 mine = start + glm::vec3(-3, 0, 0);
    StandAt(mine, start);
    // A closed room around us: the grenade bounces off its walls and comes
    // to rest inside, near us.
    const std::optional<std::vector<glm::vec3>> aim =
        firing->GrenadeWeaponCalculateShot().Trajectory();
    ASSERT_TRUE(aim && !aim->empty());
    const glm::vec3 hand = aim->front();
    const glm::vec3 feet = me->transform()->position();
    const float top = hand.y + 2.0f;
    auto wall = [](const glm::vec3& at, const glm::vec3& size) {
        engine::GameObject* box = engine::GameObject::Create("Wall");
        box->transform()->SetPosition(at);
        box->AddComponent<engine::BoxCollider>()->SetSize(size);
    };
    wall({feet.x, feet.y - 0.5f, feet.z}, {12, 1, 12});
    wall({feet.x, top + 0.5f, feet.z}, {12, 1, 12});
    wall({feet.x + 5.5f, (feet.y + top) / 2, feet.z}, {1, top - feet.y + 2, 12});
    wall({feet.x - 5.5f, (feet.y + top) / 2, feet.z}, {1, top - feet.y + 2, 12});
    wall({feet.x, (feet.y + top) / 2, feet.z + 5.5f}, {12, top - feet.y + 2, 1});
    wall({feet.x, (feet.y + top) / 2, feet.z - 5.5f}, {12, top - feet.y + 2, 1});
    // Where it will land; the other player waits there.
    const std::optional<std::vector<glm::vec3>> path =
        firing->GrenadeWeaponCalculateShot().Trajectory();
    ASSERT_TRUE(path && !path->empty());
    const glm::vec3 landing = path->back();
    ASSERT_LT(glm::distance(glm::vec2(landing.x, landing.z), glm::vec2(feet.x, feet.z)), 6.0f);
    // Out of the grenade's proximity on its way, in its blast where it
    // lands: past the landing, away from us; twice, so that his copy here
    // stands still rather than walks on.
    glm::vec3 away(landing.x - feet.x, 0, landing.z - feet.z);
    away = glm::length(away) > 0.5f ? glm::normalize(away) : glm::vec3(0, 0, 1);
    const glm::vec3 there = glm::vec3(landing.x, start.y, landing.z) + away * 4.0f;
    StandAt(mine, there);
    StandAt(mine, there);
    ASSERT_LT(glm::distance(them->transform()->position(), there), 0.1f);

    ASSERT_TRUE(firing->IsCanThrowGrenade());
    firing->LaunchGrenade();
    ASSERT_TRUE(firing->IsThrowingGrenade());
    EXPECT_FALSE(firing->IsCanThrowGrenade());
    // The throw is announced, its grenade flies from its own record, and the
    // server finds him in its blast.
    ASSERT_TRUE(Until([&] { return HeardFrom(*other, 60, me->playerID) == 1; }));
    std::optional<Shot> launched, blast;
    ASSERT_TRUE(Until([&] {
        for (const auto& e : other->events) {
            const int32_t* from = e.parameters.GetIf<int32_t>(uint8_t{254});
            const rt::Table* t = e.parameters.GetIf<rt::Table>(uint8_t{245});
            if (e.code != 97 || !from || *from != me->playerID || !t)
                continue;
            std::optional<Shot> s = Shot::FromHashtable(*t);
            if (s && s->LaunchMode() == LaunchModes::LAUNCH)
                launched = s;
            else if (s && s->GetTarget())
                blast = s;
        }
        return launched && blast;
    }));
    EXPECT_EQ(launched->GetWeaponType(), WeaponType::GRENADE);
    ASSERT_TRUE(launched->Trajectory());
    EXPECT_EQ(launched->Trajectory()->back(), landing);
    EXPECT_EQ(blast->GetWeaponType(), WeaponType::GRENADE);
    EXPECT_EQ(blast->GetTarget()->TargetID, them->playerID);
    EXPECT_GT(blast->GetTarget()->HealthDamage + blast->GetTarget()->EnergyDamage, 0);
    ASSERT_TRUE(Until([&] { return !firing->IsThrowingGrenade(); }));
}

TEST_F(GrenadeTauntBattleTest, OurTauntIsSeenByTheOtherPlayerAndHisPlaysOnHisSoldier) {
    InBattle();
    ShotController* firing = ShotController::Instance();
    ASSERT_NE(firing, nullptr);
    // The server's own taunt slots: the default taunt in the first.
    ASSERT_NE(me->GetTaunt(0), nullptr);
    EXPECT_EQ(me->GetTaunt(0)->ID(), 1);
    firing->LaunchTaunt();
    EXPECT_TRUE(firing->IsTauntPlaying());
    ASSERT_TRUE(Until([&] {
        for (const auto& e : other->events)
            if (e.code == 77)
                if (const int32_t* from = e.parameters.GetIf<int32_t>(uint8_t{254});
                    from && *from == me->playerID)
                    if (const rt::Table* t = e.parameters.GetIf<rt::Table>(uint8_t{245}))
                        if (const int32_t* id = t->GetIf<int32_t>(uint8_t{55}))
                            return *id == 1;
        return false;
    }));
    ASSERT_TRUE(Until([&] { return !firing->IsTauntPlaying(); }));

    // His taunt and his grenade play on his soldier here.
    auto* his = them->GetComponent<WeaponController>();
    ASSERT_NE(his, nullptr);
    other->Raise(77, rt::Value(rt::Table{{uint8_t{45}, int32_t{0}}, {uint8_t{55}, int32_t{1}}}));
    ASSERT_TRUE(Until([&] { return his->IsTaunting(); }));
    ASSERT_TRUE(Until([&] { return !his->IsTaunting(); }));
    other->Raise(60, rt::Value(rt::Table{}));
    ASSERT_TRUE(Until([&] { return his->IsThrowingGrenade(); }));
    ASSERT_TRUE(Until([&] { return !his->IsThrowingGrenade(); }));
}

}  // namespace
