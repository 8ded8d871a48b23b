// The program's set-up gives a battle scene its effect manager as the scene
// loads, and the menu none; every template the effects and the launched
// items ask the application pool for is registered; and a battle against
// the local backend's bots plays its effects from those templates, reusing
// what came back.

#include <chrono>
#include <map>
#include <set>
#include <string>

#include "engine/core/scenes.h"
#include "game/foundation/pool_wrapper.h"
#include "game/fx/decals_and_tracers.h"
#include "game/fx/effect_manager.h"
#include "game/fx/effects_pool.h"
#include "game/fx/fx_templates.h"
#include "tests/apps/client/client_set_up_fixture.h"
#include "tests/support/battle_road.h"

namespace {

class ClientBattleEffectsTest : public test::ClientSetUpTest {};

TEST_F(ClientBattleEffectsTest, ABattleMapSceneGetsItsEffectManagerAndTheMenuNone) {
    ASSERT_TRUE(ToMenu()) << "scene: " << engine::Scenes::ActiveSceneName();
    EXPECT_EQ(EffectManager::Instance(), nullptr);
    // A battle map's scene, as the battle road will register one per map.
    engine::Scenes::Register("Harbour", [] { engine::GameObject::Create("Floor"); });
    engine::Scenes::Load("Harbour");
    ASSERT_TRUE(runtime.RunUntil([] { return engine::Scenes::ActiveSceneName() == "Harbour"; }, 5));
    EffectManager* manager = EffectManager::Instance();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->gameObject()->sceneHandle(), engine::Scenes::ActiveScene().handle);
    EXPECT_NE(manager->decalManager(), nullptr);
}

// A decal taken again from the pool lives in the persistent scene: it goes
// back to the pool with its battle map, and no mark stays on the next scene.
TEST_F(ClientBattleEffectsTest, DecalsReusedFromThePoolEndWithTheirBattleMap) {
    ASSERT_TRUE(ToMenu()) << "scene: " << engine::Scenes::ActiveSceneName();
    engine::Scenes::Register("Harbour", [] { engine::GameObject::Create("Floor"); });
    engine::Scenes::Load("Harbour");
    ASSERT_TRUE(runtime.RunUntil([] { return engine::Scenes::ActiveSceneName() == "Harbour"; }, 5));
    ASSERT_NE(EffectManager::Instance(), nullptr);
    DecalManager* decals = EffectManager::Instance()->decalManager();
    ASSERT_NE(decals, nullptr);
    const auto shown = [] {
        int n = 0;
        for (ShotDecal* d : engine::FindObjectsOfType<ShotDecal>(true))
            if (d->gameObject()->activeInHierarchy() && d->render && d->render->enabled())
                ++n;
        return n;
    };
    // Two made afresh, back in the pool, then taken again with a third.
    decals->CreateDecal({0, 0, 0}, {0, 1, 0}, nullptr);
    decals->CreateDecal({1, 0, 0}, {0, 1, 0}, nullptr);
    decals->ClearDecals();
    for (float x : {2.0f, 3.0f, 4.0f})
        decals->CreateDecal({x, 0, 0}, {0, 1, 0}, nullptr);
    ASSERT_EQ(decals->CurrentDecalsCount(), 3);
    ASSERT_EQ(shown(), 3);
    engine::Scenes::Load("Menu");
    ASSERT_TRUE(Drive([] { return engine::Scenes::ActiveSceneName() == "Menu"; }));
    EXPECT_EQ(shown(), 0);
    // The reused ones wait in the pool for the next battle.
    EXPECT_GE(PoolWrapper::Instance()->CountInPool(GroupKey::MapItems, DecalManager::kDecalName),
              2);
}

TEST_F(ClientBattleEffectsTest, EveryTemplateTheEffectsAndItemsAskForIsRegisteredBySetUp) {
    ASSERT_TRUE(ToMenu()) << "scene: " << engine::Scenes::ActiveSceneName();
    const struct {
        GroupKey group;
        const char* name;
    } cases[] = {
        // Hitscan, melee and turret shots.
        {GroupKey::WeaponEffects, "MachineGun"},
        {GroupKey::WeaponEffects, "MachineGunSpark"},
        {GroupKey::WeaponEffects, "BatSparkConcrete"},
        // Muzzle flashes.
        {GroupKey::WeaponEffects, "MachineGunShaftSpark"},
        {GroupKey::WeaponEffects, "RocketLauncherShaftSpark"},
        {GroupKey::WeaponEffects, "grenadeLaucherShaftSpark"},
        // Blows, hits, numbers.
        {GroupKey::WeaponEffects, "Explo"},
        {GroupKey::WeaponEffects, "ExploSnowPrefab"},
        {GroupKey::WeaponEffects, "HealthHit"},
        {GroupKey::WeaponEffects, "DamageInfo"},
        // Projectiles and placed items.
        {GroupKey::WeaponEffects, "rocket"},
        {GroupKey::WeaponEffects, "GrenadePrefab"},
        {GroupKey::WeaponEffects, "SnowballPrefab"},
        {GroupKey::WeaponEffects, "GrenadeRegularPrefab"},
        {GroupKey::WeaponEffects, "BombPrefab"},
        {GroupKey::WeaponEffects, "MinePrefab"},
        {GroupKey::WeaponEffects, "MineRemotePrefab"},
        {GroupKey::WeaponEffects, "TurretTeslaPrefab"},
        {GroupKey::WeaponEffects, "TurretMachineGunPrefab"},
        // The map-items the effects take.
        {GroupKey::MapItems, "shotDecal"},
        {GroupKey::MapItems, "Blood"},
        {GroupKey::MapItems, "FX_Health"},
    };
    PoolWrapper* pool = PoolWrapper::Instance();
    for (const auto& c : cases) {
        engine::GameObject* t = pool->GetObject<engine::GameObject>(c.group, c.name);
        ASSERT_NE(t, nullptr) << GroupKeyName(c.group) << "/" << c.name;
        EXPECT_EQ(t->name(), c.name);
    }
    EXPECT_FALSE(log.Contains("have not loaded yet"));
}

// Copies of the effects' templates in the scene, on or back in the pool,
// with how often each was switched on.
class EffectWatch {
public:
    void Look() {
        for (auto* o : engine::FindObjectsOfType<WeaponsEffectsPool::BasePoolObject>(true)) {
            engine::GameObject* go = o->gameObject();
            const bool on = go->activeInHierarchy();
            auto [at, made] = copies_.try_emplace(go, Copy{o->PoolKey(), false});
            if (!made && at->second.key != o->PoolKey()) {
                // A destroyed copy's place taken by another object.
                at->second = Copy{o->PoolKey(), false};
                made = true;
            }
            if (on && (made || !at->second.on))
                ++plays_[at->second.key];
            at->second.on = on;
        }
        for (auto* mark : engine::FindObjectsOfType<MapItemLifetime>(true))
            if (mark->gameObject()->name() == "Blood")
                blood_.insert(mark->gameObject());
    }
    int Plays(const std::string& key) const {
        auto it = plays_.find(key);
        return it == plays_.end() ? 0 : it->second;
    }
    int Copies(const std::string& key) const {
        int n = 0;
        for (const auto& [object, copy] : copies_)
            n += copy.key == key ? 1 : 0;
        return n;
    }
    size_t BloodMarks() const { return blood_.size(); }

private:
    struct Copy {
        std::string key;
        bool on;
    };
    std::map<engine::GameObject*, Copy> copies_;
    std::map<std::string, int> plays_;
    std::set<engine::GameObject*> blood_;
};

TEST(ClientBattleEffectsRoadTest, BotsShotsBlowsAndKillsPlayFromThePoolWithNoTemplateMissing) {
    test::BattleRoad::Options options;
    options.players = 8;
    options.speed = 3;
    test::BattleRoad road(options);
    engine::LogCapture log;
    std::string stoppedIn;
    ASSERT_TRUE(road.ToBattle(&stoppedIn)) << stoppedIn;
    EffectWatch watch;
    // Hitscan impacts, blows played again from returned copies, and blood
    // at the bots' deaths.
    const bool played = road.Until(
        [&] {
            road.KeepAlive();
            watch.Look();
            return watch.Plays("MachineGunSpark") > 0 &&
                   watch.Plays("Explo") > watch.Copies("Explo") && watch.BloodMarks() > 0;
        },
        std::chrono::seconds(120));
    EXPECT_TRUE(played) << "impacts " << watch.Plays("MachineGunSpark") << ", blows "
                        << watch.Plays("Explo") << " on " << watch.Copies("Explo")
                        << " copies, blood marks " << watch.BloodMarks();
    EXPECT_FALSE(log.Contains("have not loaded yet"));
}

}  // namespace
