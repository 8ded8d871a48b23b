/*
 * Checks how a soldier's WeaponController turns the server's weapon tables into weapons, and how
 * spawning, switching, pooling and lookups treat them. Join builds a soldier by the roster's own
 * assembly and feeds it the tables through CombatPlayer::Init, which creates the source instances;
 * Spawn then puts a weapon in hand and refills ammunition from them. The tables come from the
 * backend's own WeaponTable, so server and client have to agree on the format. Work that is
 * finished in a later frame is waited for with the runtime.
 */
#include "game/weapons/model/weapon_controller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/battle/weapon_rules.h"
#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/resources/resources.h"
#include "game/battle/combat_player.h"
#include "game/battle/player_manager.h"
#include "game/battle/player_remote.h"
#include "game/weapons/model/item_tracer.h"
#include "game/weapons/weapons_services.h"
#include "tests/support/fresh_engine.h"

namespace {

namespace rt = engine::realtime;
namespace server = backend::battle;

// Builds a weapon as the server would send it; timing, bands and spread are the same for all. The
// total includes the loaded rounds: magazine 8 and total 40 leave a reserve of 32 after a spawn.
rt::Table ServerTable(int32_t id, WeaponType type, std::string name, int32_t magazine,
                      int32_t total) {
    server::WeaponStats s;
    s.id = id;
    s.systemName = std::move(name);
    s.type = static_cast<uint8_t>(type);
    s.intervalMs = 100;
    s.reloadMs = 1000;
    s.magazine = magazine;
    s.totalAmmo = total;
    s.bands[0] = {10, 5, 9};
    s.bands[1] = {30, 3, 6};
    s.bands[2] = {60, 1, 2};
    s.spreadMin = 1;
    s.spreadMax = 4;
    return server::WeaponTable(s, 1);
}

// The player's weapons and grenades as the battle server lists them in his
// actor info: slot index to the weapon's table, and the grenade under 0.
rt::Table Weapons() {
    // The keys are indexes from 0, while GetWeapon and ChangeWeaponVisualization count slots from
    // 1: the pistol at index 1 is GetWeapon(2).
    return rt::Table{
        {int32_t{0}, ServerTable(11, WeaponType::ONE_HANDED_COLD_ARMS, "OHCA_Knife", 0, 0)},
        {int32_t{1}, ServerTable(12, WeaponType::HAND_GUN, "HG_Glock", 8, 40)},
        {int32_t{2}, ServerTable(13, WeaponType::SHOT_GUN, "SG_Winchester1887", 6, 24)}};
}

rt::Table Grenades(int32_t count) {
    rt::Table g = ServerTable(14, WeaponType::GRENADE, "GR_Frag", 1, count);
    // Replaces the magazine of 1 with the full count, so all grenades count as loaded. With a
    // count of 3 the controller ends up with 3 loaded and 3 - 3 = 0 in reserve.
    g.Set(uint8_t{92}, count);
    return rt::Table{{int32_t{0}, std::move(g)}};
}

class WeaponControllerTest : public ::testing::Test {
protected:
    // Members are constructed before this body runs, so the fresh engine and the runtime already
    // exist when the services are installed.
    WeaponControllerTest() { WeaponsServices::Install(); }

    // A remote soldier as the roster assembles it, joined with the tables.
    CombatPlayer* Join(const rt::Table& weapons, const rt::Table& grenades) {
        engine::GameObject* root = engine::GameObject::Create("Enemy");
        engine::GameObject::Create("Capsule", root->transform())
            ->AddComponent<engine::CapsuleCollider>();
        root->AddComponent<PlayerRemote>();
        // The assembly runs after the capsule child and PlayerRemote are in place, and works on
        // the template rather than on the soldier under test.
        KXPlayerManager::AssembleSoldierSlot()(*root, false);
        // The pool hands out copies of the assembled template.
        root = engine::Instantiate(root);
        // From here on `root` is the copy. What the assembly set up therefore has to survive
        // Instantiate for the tests to pass, as it must for pooled soldiers.
        auto* player = root->AddComponent<CombatPlayer>();
        // The actor info travels nested under key 96 of the player's properties, with the weapons
        // under 94 and the grenades under 117.
        rt::Table info{{uint8_t{76}, int32_t{3}},
                       {uint8_t{36}, int32_t{0}},
                       {uint8_t{94}, weapons},
                       {uint8_t{117}, grenades}};
        player->Init(
            5,
            rt::Table{
                {uint8_t{242}, "Rex"}, {uint8_t{241}, int32_t{9}}, {uint8_t{96}, std::move(info)}},
            nullptr);
        return player;
    }

    // The order matters: the runtime holds the clock's address, so the clock is declared before it
    // and destroyed after it.
    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
};

TEST_F(WeaponControllerTest, AJoinBuildsTheOwnWeaponsAndEachSpawnRestoresThem) {
    CombatPlayer* player = Join(Weapons(), Grenades(3));
    auto* set = player->GetComponent<WeaponController>();
    ASSERT_NE(set, nullptr);
    // The join alone creates the source instances; nothing is in hand until the first spawn.
    ASSERT_EQ(set->SourceInstances().size(), 3u);
    EXPECT_EQ(set->SourceInstances()[1]->SystemName(), "HG_Glock");
    EXPECT_EQ(set->SourceInstances()[2]->Index(), 2);
    EXPECT_EQ(set->CurrentWeapon(), nullptr);

    std::vector<std::pair<CombatWeapon*, CombatWeapon*>> changes;
    auto sub = set->OnCurrentWeaponChanged.Subscribe(
        [&](CombatWeapon* before, CombatWeapon* now) { changes.emplace_back(before, now); });
    // The first spawn takes slot 1, the knife, and raises one change with no previous weapon.
    player->Spawn(nullptr, {0, 0, 0}, {0, 0, 0}, 1, 100, 100, false, ZombieType::Human);
    ASSERT_NE(set->CurrentWeapon(), nullptr);
    EXPECT_EQ(set->CurrentWeapon()->SystemName(), "OHCA_Knife");
    EXPECT_EQ(set->CurrentWeapon()->WeaponMode(), WeaponMode::Changing);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].first, nullptr);
    ASSERT_NE(set->Grenade(), nullptr);
    // The server sends the grenade count as its magazine and its total.
    EXPECT_EQ(set->Grenade()->LoadedAmmo(), 3);
    EXPECT_EQ(set->Grenade()->AmmoReserve(), 0);

    // Spent ammunition comes back with the next spawn; the current weapon
    // staying current raises nothing.
    CombatWeapon* pistol = set->GetWeapon(2);
    ASSERT_NE(pistol, nullptr);
    // Takes one round out of the magazine, and the next call empties the reserve. The respawn has
    // to bring back 8 loaded and 40 - 8 = 32 in reserve in the same weapon object, since the test
    // keeps its pointer.
    pistol->ShootAmmo();
    pistol->SetAmmoReserve(0);
    player->Kill();
    player->Spawn(nullptr, {0, 0, 0}, {0, 0, 0}, 1, 100, 100, false, ZombieType::Human);
    EXPECT_EQ(pistol->LoadedAmmo(), 8);
    EXPECT_EQ(pistol->AmmoReserve(), 32);
    EXPECT_EQ(changes.size(), 1u);

    // Slot 3 is the shotgun at index 2. This time the weapon really changes, so the event is
    // raised again.
    set->ChangeWeaponVisualization(3);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1].second->Type(), WeaponType::SHOT_GUN);
}

TEST_F(WeaponControllerTest, GoingBackToThePoolDestroysTheWeaponModels) {
    CombatPlayer* player = Join(Weapons(), Grenades(1));
    auto* set = player->GetComponent<WeaponController>();
    engine::GameObject* container =
        engine::GameObject::Create("HandGunWeapon", player->transform());
    // The model is made by hand and attached with SetWeaponView below, because this test registers
    // no model resource.
    engine::GameObject* model = engine::GameObject::Create("HG_Glock", container->transform());
    player->Spawn(nullptr, {0, 0, 0}, {0, 0, 0}, 1, 100, 100, false, ZombieType::Human);
    CombatWeapon* pistol = set->GetWeapon(2);
    ASSERT_NE(pistol, nullptr);
    pistol->SetWeaponView(model);
    // Showing a slot activates its model and showing another one deactivates it.
    set->ChangeWeaponVisualization(2);
    EXPECT_TRUE(model->activeSelf());
    set->ChangeWeaponVisualization(1);
    EXPECT_FALSE(model->activeSelf());
    // The reference turns null once the object is destroyed, where the raw pointer would be left
    // dangling.
    engine::Ref<engine::GameObject> watched(model);
    set->OnSendToPool();
    EXPECT_EQ(pistol->WeaponView(), nullptr);
    // The weapon drops its view at once, but the destruction of the model is completed by the
    // engine later, so frames have to run.
    ASSERT_TRUE(runtime.RunUntil([&] { return watched.Get() == nullptr; }));
}

TEST_F(WeaponControllerTest, ItemsAreFiledByTheLow32BitsOfTheirStamp) {
    CombatPlayer* owner = Join(Weapons(), Grenades(1));
    auto item = [](int64_t stamp) {
        auto* tracer = engine::GameObject::Create("Mine")->AddComponent<ItemTracer>();
        tracer->SetTimeStamp(stamp);
        tracer->SetWeaponType(WeaponType::MINE_TOUCH);
        return tracer;
    };
    // 7 * 4294967296 + 1234 = 30064772306; its low 32 bits are 1234, the key under which the item
    // is filed.
    const int64_t stamp = (int64_t{7} << 32) + 1234;
    ItemTracer* first = item(stamp);
    EXPECT_TRUE(first->RegisterWith(*owner));
    // The server's echo carries the stamp on 32 bits: it finds the item.
    ASSERT_EQ(owner->RegisteredItems().count(1234), 1u);
    EXPECT_EQ(owner->RegisteredItems().at(1234).object.Get(), first->gameObject());
    EXPECT_EQ(owner->RegisteredItems().at(1234).type, WeaponType::MINE_TOUCH);
    // This stamp is different in full but has the same low 32 bits, so it collides. Registration
    // is refused and the first item keeps its place.
    EXPECT_FALSE(item(1234)->RegisterWith(*owner));
    EXPECT_EQ(owner->RegisteredItems().at(1234).object.Get(), first->gameObject());
    // Removing an unknown key leaves the list as it was.
    owner->UnregisterItem(999);
    EXPECT_EQ(owner->RegisteredItems().size(), 1u);
}

TEST_F(WeaponControllerTest, ASpawnPlacesTheModelsUnderTheirTypesContainers) {
    // A third-person model resource of the pistol, with a part named after
    // the second field of its system name.
    engine::Resources::RegisterPrefab("Weapons/WeaponEnemy/SG_Winchester1887", [] {
        // The root's name differs from the weapon's on purpose: the check below expects the placed
        // model to carry the system name, which this builder does not give it.
        auto* model = engine::GameObject::Create("prefab");
        engine::GameObject::Create("Winchester1887", model->transform());
        return model;
    });
    CombatPlayer* player = Join(Weapons(), Grenades(1));
    auto* set = player->GetComponent<WeaponController>();
    // The containers sit one level below the player, so finding them takes a search deeper than
    // his direct children.
    engine::GameObject* hands = engine::GameObject::Create("Hands", player->transform());
    engine::GameObject* shotguns = engine::GameObject::Create("ShotGunWeapon", hands->transform());
    engine::GameObject::Create("HandGunWeapon", hands->transform());
    // Has to exist before the spawn, because the missing models are reported during it.
    engine::LogCapture log;
    player->Spawn(nullptr, {0, 0, 0}, {0, 0, 0}, 1, 100, 100, false, ZombieType::Human);

    CombatWeapon* shotgun = set->GetWeapon(3);
    ASSERT_NE(shotgun, nullptr);
    engine::GameObject* model = shotgun->WeaponView();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->name(), "SG_Winchester1887");
    // The model goes under the container named for its type, not under the pistol's next to it.
    EXPECT_EQ(model->transform()->parent(), shotguns->transform());
    // The pistol's model resource is missing: reported, and no model.
    EXPECT_EQ(set->GetWeapon(2)->WeaponView(), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "fullPath=Weapons/WeaponEnemy/HG_Glock"));
    // The soldier's body holds a container for every type: the knife's
    // model resource is looked for there, missing too, and reported.
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "fullPath=Weapons/WeaponEnemy/OHCA_Knife"));
    EXPECT_EQ(set->GetWeapon(1)->WeaponView(), nullptr);

    ASSERT_NE(set->GetWeaponTransformByType(WeaponType::SHOT_GUN), nullptr);
    // The weapon's transform is the part inside the model named after what follows the underscore:
    // "SG_Winchester1887" gives "Winchester1887". Slot 3 and weapon id 13 lead to the same part,
    // and a weapon without a model gives null.
    EXPECT_EQ(set->GetWeaponTransformByIndex(3)->gameObject()->name(), "Winchester1887");
    EXPECT_EQ(set->GetWeaponTransformByID(13), set->GetWeaponTransformByIndex(3));
    EXPECT_EQ(set->GetWeaponTransformByIndex(2), nullptr);

    set->ChangeWeaponVisualization(3);
    EXPECT_TRUE(model->activeSelf());
    set->ChangeWeaponVisualization(1);
    EXPECT_FALSE(model->activeSelf());
    // A respawn keeps the own weapon's model.
    player->Spawn(nullptr, {0, 0, 0}, {0, 0, 0}, 1, 100, 100, false, ZombieType::Human);
    EXPECT_EQ(shotgun->WeaponView(), model);
}

TEST_F(WeaponControllerTest, AnUnreadableSlotStaysEmptyAndTheRestArrive) {
    rt::Table weapons = Weapons();
    // A copy is taken, damaged and put back. This key 94 belongs to the weapon's own table and is
    // not the key 94 that holds the weapons in the actor info.
    rt::Table broken = weapons.Get<rt::Table>(int32_t{1});
    broken.Remove(uint8_t{94});
    weapons.Set(int32_t{1}, broken);
    // An index beyond the controller's slots. It is dropped without making the list longer, so
    // four entries still give three instances.
    weapons.Set(int32_t{7}, ServerTable(15, WeaponType::MACHINE_GUN, "MG_Far", 30, 60));
    CombatPlayer* player = Join(weapons, rt::Table{});
    auto* set = player->GetComponent<WeaponController>();
    ASSERT_EQ(set->SourceInstances().size(), 3u);
    EXPECT_NE(set->SourceInstances()[0], nullptr);
    // The broken weapon leaves a null in its place instead of moving the shotgun up, so indexes
    // keep matching the server's. Code that walks the list has to expect nulls.
    EXPECT_EQ(set->SourceInstances()[1], nullptr);
    EXPECT_NE(set->SourceInstances()[2], nullptr);
    EXPECT_EQ(set->GetWeaponInstanceByType(WeaponType::MACHINE_GUN), nullptr);
    player->Spawn(nullptr, {0, 0, 0}, {0, 0, 0}, 1, 100, 100, false, ZombieType::Human);
    // With an empty grenade table the spawn still goes through and there is simply no grenade.
    EXPECT_EQ(set->Grenade(), nullptr);
    EXPECT_EQ(set->GetWeapon(2), nullptr);
}

TEST_F(WeaponControllerTest, LookupsByTypeIdAndName) {
    CombatPlayer* player = Join(Weapons(), Grenades(2));
    auto* set = player->GetComponent<WeaponController>();
    player->Spawn(nullptr, {0, 0, 0}, {0, 0, 0}, 1, 100, 100, false, ZombieType::Human);

    EXPECT_EQ(set->GetWeaponByType(WeaponType::SHOT_GUN).get(), set->GetWeapon(3));
    EXPECT_EQ(set->GetWeaponByType(WeaponType::GRENADE).get(), set->Grenade());
    EXPECT_EQ(set->GetWeaponByType(WeaponType::SNIPER_RIFLE), nullptr);
    // The loadout has no such weapon, yet the lookup creates one, and a new object on each call. A
    // caller who needs the same weapon again has to keep the pointer.
    auto a = set->GetWeaponByType(WeaponType::KAMIKADZE);
    auto b = set->GetWeaponByType(WeaponType::KAMIKADZE);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->WeaponID(), 996);
    EXPECT_EQ(a->SystemName(), "OHCA_Kamikadze");
    EXPECT_EQ(set->GetWeaponByID(12), set->GetWeapon(2));
    // The asked name may go on after the system name, as with a skin suffix, but a shortened name
    // finds nothing.
    EXPECT_EQ(set->GetWeaponInstanceByName("HG_Glock_gold"), set->SourceInstances()[1].get());
    EXPECT_EQ(set->GetWeaponInstanceByName("HG_Glo"), nullptr);

    // A second grenade keeps the first and rebalances its count.
    CombatWeapon* first = set->Grenade();
    // One loaded and five in reserve. InitGrenade keeps this object and the total of 6, but moves
    // one from the reserve: 2 loaded and 4 left.
    first->UpdateAmmoCount(1, 5);
    auto other = std::make_shared<CombatWeapon>(3, 99, WeaponType::GRENADE, "GR_Other");
    set->InitGrenade(other, false);
    EXPECT_EQ(set->Grenade(), first);
    EXPECT_EQ(first->LoadedAmmo(), 2);
    EXPECT_EQ(first->AmmoReserve(), 4);
}

TEST_F(WeaponControllerTest, TheZombieClawsBecomeCurrentNextFrameWithoutTheEvent) {
    CombatPlayer* player = Join(Weapons(), Grenades(1));
    auto* set = player->GetComponent<WeaponController>();
    player->Spawn(nullptr, {0, 0, 0}, {0, 0, 0}, 1, 100, 100, false, ZombieType::Human);
    int changes = 0;
    // Subscribed after the spawn, so the change that the spawn raises is not counted.
    auto sub =
        set->OnCurrentWeaponChanged.Subscribe([&](CombatWeapon*, CombatWeapon*) { ++changes; });
    set->InitZombieWeapon(true);
    // The claws are not in hand when InitZombieWeapon returns; frames have to run first. Listeners
    // of the change event hear nothing of it.
    ASSERT_TRUE(runtime.RunUntil([&] {
        return set->CurrentWeapon() && set->CurrentWeapon()->SystemName() == "OHCA_Zombie";
    }));
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(set->CurrentWeapon()->ShotTime(), 7'100'000);
    // Setting the current weapon directly clears it without raising the event either.
    set->SetCurrentWeapon(nullptr);
    EXPECT_EQ(set->CurrentWeapon(), nullptr);
    EXPECT_EQ(changes, 0);
}

}  // namespace
