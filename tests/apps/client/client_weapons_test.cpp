// The program's set-up gives every soldier the roster takes from the pool
// a weapon set, which a join fills from the battle server's weapon tables
// and a spawn restores.

#include <vector>

#include "backend/battle/weapon_rules.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scenes.h"
#include "engine/core/transform.h"
#include "engine/particles/particle_system.h"
#include "engine/resources/resources.h"
#include "game/battle/combat_player.h"
#include "game/battle/player_manager.h"
#include "game/foundation/pool_wrapper.h"
#include "game/fx/muzzle_and_flame.h"
#include "game/weapons/model/weapon_controller.h"
#include "tests/apps/client/client_set_up_fixture.h"
#include "tests/support/battle_road.h"

namespace {

namespace rt = engine::realtime;

// ArmedSoldier returns null when a piece of the set-up is missing, so each test checks its result
// before use.
class ClientWeaponsTest : public test::ClientSetUpTest {
protected:
    // A soldier from the program's pool, joined with one rifle and spawned.
    WeaponController* ArmedSoldier() {
        PoolWrapper* pool = PoolWrapper::Instance();
        if (!pool)
            return nullptr;
        engine::GameObject* soldier =
            pool->GetObjectInstance(GroupKey::Characters, KXPlayerManager::kEnemyTemplate);
        if (!soldier)
            return nullptr;
        // Written as the battle server's own stats and turned into a table by its WeaponTable, so
        // the client is tested on the form the server really sends.
        backend::battle::WeaponStats rifle{.id = 31,
                                           .systemName = "MG_Rifle",
                                           .type = backend::battle::weapon::kMachineGun,
                                           .intervalMs = 120,
                                           .reloadMs = 1800,
                                           .magazine = 30,
                                           .totalAmmo = 150};
        rifle.spreadMax = 5;
        rifle.spreadMin = 1;
        // The rifle is the one entry, under key 0, of the nested table 94. This whole table then
        // travels inside the join data as key 96.
        rt::Table info{
            {uint8_t{76}, int32_t{4}},
            {uint8_t{36}, int32_t{0}},
            {uint8_t{94}, rt::Table{{int32_t{0}, backend::battle::WeaponTable(rifle, 1)}}},
            {uint8_t{117}, rt::Table{}}};
        auto* player = soldier->AddComponent<CombatPlayer>();
        // The join has to come before the spawn: it fills the weapon set from the table, and the
        // spawn works on what is there.
        player->Init(
            3,
            rt::Table{
                {uint8_t{242}, "Eve"}, {uint8_t{241}, int32_t{8}}, {uint8_t{96}, std::move(info)}},
            nullptr);
        player->Spawn(nullptr, {0, 0, 0}, {0, 0, 0}, 2, 100, 100, false, ZombieType::Human);
        // Not added by this helper, unlike CombatPlayer, so a null here means that the set-up gave
        // the soldier no weapon set.
        return soldier->GetComponent<WeaponController>();
    }
};

TEST_F(ClientWeaponsTest, APooledSoldierIsArmedByItsJoinAndSpawn) {
    ASSERT_TRUE(ToMenu()) << "scene: " << engine::Scenes::ActiveSceneName();
    WeaponController* set = ArmedSoldier();
    ASSERT_NE(set, nullptr);
    // The set has three source instances although the join named a single rifle; that one sits in
    // the first place.
    ASSERT_EQ(set->SourceInstances().size(), 3u);
    ASSERT_NE(set->SourceInstances()[0], nullptr);
    ASSERT_NE(set->CurrentWeapon(), nullptr);
    EXPECT_EQ(set->CurrentWeapon()->SystemName(), "MG_Rifle");
    EXPECT_EQ(set->CurrentWeapon()->ShotTime(), 1'300'000);
    // The total is the 150 rounds of the stats; the magazine of 30 is not added on top.
    EXPECT_EQ(set->CurrentWeapon()->TotalBulletsCount(), 150);
}

// An enhancer's mode cleared stays clear, whether or not it was set.
TEST_F(ClientWeaponsTest, ClearingAnEnhancerModeLeavesItClearAndTheOthersAlone) {
    ASSERT_TRUE(ToMenu()) << "scene: " << engine::Scenes::ActiveSceneName();
    WeaponController* set = ArmedSoldier();
    ASSERT_NE(set, nullptr);
    CombatWeapon* gun = set->CurrentWeapon();
    ASSERT_NE(gun, nullptr);
    // The modes are read back as one integer of combined bits, so the expected values are built as
    // integers too.
    constexpr int32_t D = static_cast<int32_t>(EnhancerMode::Damage);
    constexpr int32_t R = static_cast<int32_t>(EnhancerMode::Rapidity);
    // The first and third rows clear a mode that isn't set. Code that flipped the bit would turn
    // Damage on there: 0 would become D, and R would become R with D.
    const struct {
        std::vector<EnhancerMode> set;
        EnhancerMode cleared;
        int32_t left;
    } cases[] = {
        {{}, EnhancerMode::Damage, 0},
        {{EnhancerMode::Damage}, EnhancerMode::Damage, 0},
        {{EnhancerMode::Rapidity}, EnhancerMode::Damage, R},
        {{EnhancerMode::Damage, EnhancerMode::Rapidity}, EnhancerMode::Rapidity, D},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(static_cast<int>(c.cleared)) + " after " +
                     testing::PrintToString(c.set.size()));
        // The cases share one gun, so what the last one left is cleared first. Speed is set by no
        // case but is cleared with the rest.
        for (EnhancerMode m : {EnhancerMode::Damage, EnhancerMode::Rapidity, EnhancerMode::Speed})
            gun->UnsetEnhancerMode(m);
        for (EnhancerMode m : c.set)
            gun->SetEnhancerMode(m);
        gun->UnsetEnhancerMode(c.cleared);
        EXPECT_EQ(gun->EnhacerModes(), c.left);
        // The roster's enhancer event clears through the same call.
        set->Enhance(gun->Type(), 0, std::nullopt);
        // The event clears Damage alone: in the last row D turns into 0, while in the third R
        // stays R.
        EXPECT_EQ(gun->EnhacerModes(), c.left & ~D);
    }
}

TEST_F(ClientWeaponsTest, CatalogueWeaponsGetPlainModelsAndFlamerTypesShootFromAnEmitter) {
    ASSERT_TRUE(ToMenu()) << "scene: " << engine::Scenes::ActiveSceneName();
    struct Case {
        const char* name;
        bool known, flames;
    };
    // One flamer, one ordinary weapon and one name the shop doesn't have, for which no model may
    // be made.
    const Case cases[] = {{"w_flamer_mk1", true, true},
                          {"w_pistol_mk1", true, false},
                          {"w_not_in_the_shop", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = KXPlayerManager::DropModelPath(c.name);
        EXPECT_EQ(KXPlayerManager::EnsureWeaponModel(path, c.name), c.known);
        // The answer alone isn't enough: the prefab must exist under the path for a known name and
        // must not for the unknown one.
        ASSERT_EQ(engine::Resources::HasPrefab(path), c.known);
        if (!c.known)
            continue;
        engine::GameObject* model = engine::Resources::LoadPrefab(path);
        ASSERT_NE(model, nullptr);
        EXPECT_NE(model->transform()->Find("Target"), nullptr);
        auto* flamer = model->GetComponent<Flamer>();
        ASSERT_EQ(flamer != nullptr, c.flames);
        if (!flamer)
            continue;
        // The check on the count comes first because the lines below take the first emitter
        // directly.
        ASSERT_EQ(flamer->Flamers().size(), 1u);
        flamer->fire(true);
        EXPECT_TRUE(flamer->Flamers()[0]->emissionEnabled());
        EXPECT_TRUE(flamer->Flamers()[0]->isPlaying());
    }
}

// Stands outside the fixture: BattleRoad brings the client into a battle by itself.
TEST(ClientWeaponModelsTest, EverySoldiersWeaponInABattleShowsAModelWithItsGunPoint) {
    test::BattleRoad::Options options;
    options.players = 6;
    test::BattleRoad road(options);
    // Starts before the road to battle, so a missing prefab reported at any point on the way is
    // caught by the last check.
    engine::LogCapture log;
    std::string stoppedIn;
    ASSERT_TRUE(road.ToBattle(&stoppedIn)) << stoppedIn;
    KXPlayerManager* roster = PlayerManager::Instance();
    // True once each living soldier other than the local player holds a weapon with a view. Empty
    // references and the dead are passed over, as they may have none.
    const auto armed = [&] {
        for (const auto& [actor, ref] : roster->Players()) {
            CombatPlayer* p = ref.Get();
            if (!p || p->IsDead() || p == roster->LocalPlayer())
                continue;
            auto* set = p->GetComponent<WeaponController>();
            CombatWeapon* weapon = set ? set->CurrentWeapon() : nullptr;
            if (!weapon || !weapon->WeaponView())
                return false;
        }
        return true;
    };
    // Views can appear some time after the battle starts, so this waits up to 30 seconds.
    ASSERT_TRUE(road.Until(armed, std::chrono::seconds(30)));
    // The same soldiers are passed over as in the wait above, which is why the weapon and its view
    // can be used here without null checks.
    for (const auto& [actor, ref] : roster->Players()) {
        CombatPlayer* p = ref.Get();
        if (!p || p->IsDead() || p == roster->LocalPlayer())
            continue;
        engine::GameObject* view =
            p->GetComponent<WeaponController>()->CurrentWeapon()->WeaponView();
        SCOPED_TRACE(view->name());
        // Tracers and muzzle flashes start at the gun point.
        EXPECT_NE(view->transform()->Find("Target"), nullptr);
        // The model has to hang below its own soldier, so that it moves with him.
        EXPECT_TRUE(view->transform()->IsChildOf(p->transform()));
    }
    EXPECT_FALSE(log.Contains("Cant find weapon prefab"));
}

}  // namespace
