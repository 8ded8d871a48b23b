// The roster applying the server's word on weapons and on what lies on the
// map, from scripted events: weapon changes and reloads, the kits, the
// dropped weapons with their registry, and the cameras a dead player
// watches through.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "backend/web_api/catalogues.h"
#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "engine/resources/resources.h"
#include "game/battle/droped_item_manager.h"
#include "game/battle/player_manager.h"
#include "game/battle/player_remote.h"
#include "game/battle/soldier_weapons.h"
#include "game/foundation/pool_wrapper.h"
#include "game/net/realtime/zarvo_codes.h"
#include "game/profile/local_user.h"
#include "game/shop/shop_manager.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/room_samples.h"

namespace {

namespace rt = engine::realtime;
using test::rooms::K;
using GK = ZarvoGameKeys;

// An actor number in the room, not a user id. Actor 1 is user 501, actor 2 is user 502 and actor 3
// is user 503.
constexpr int32_t kMe = 1;
// These three values go into the room settings under key 8 and choose the mode.
constexpr uint8_t kDeathmatch = 1;
constexpr uint8_t kTeams = 2;
constexpr uint8_t kZombie = 64;

rt::Table ActorData(int32_t userId, const std::string& name) {
    // Name and user id lie on the outer level under keys 242 and 241, while the remaining data
    // sits in a nested table under key 96.
    rt::Table info{{K(76), int32_t{7}}, {K(36), false}};
    return rt::Table{{K(242), name}, {K(241), userId}, {K(96), std::move(info)}};
}

rt::Table Point(const glm::vec3& p) {
    // The position alone, as a drop carries it.
    return rt::Table{{K(1), p.x}, {K(2), p.y}, {K(3), p.z}};
}

rt::Table At(const glm::vec3& p) {
    // The position with two further zero values under keys 4 and 5, the form used for spawns and
    // for items.
    return rt::Table{{K(1), p.x}, {K(2), p.y}, {K(3), p.z}, {K(4), 0.0f}, {K(5), 0.0f}};
}

// What the roster told a soldier's weapons.
struct WeaponsRecord {
    std::vector<std::string> calls;
    // The machine gun is held by default because it can be reloaded. Tests put a grenade or a
    // melee weapon here to see the reload refused.
    std::optional<WeaponType> current = WeaponType::MACHINE_GUN;
    // Clearing this makes HasWeaponInSlot(1) false, which stops a weapon change even when the
    // change names another slot.
    bool slotOne = true;
};

// Stands in for a soldier's weapons. Each order from the roster is written down as a short text,
// so a test can compare order and arguments in one go: changing slot 2 to the machine gun reads
// "change 2 4". Questions are answered from the record, which a test may edit between events.
class RecordingWeapons final : public SoldierWeapons {
public:
    // Keeps a reference, so the record must outlive this object and stay where it is.
    explicit RecordingWeapons(WeaponsRecord& r) : r_(r) {}
    std::optional<WeaponType> WeaponTypeInHand() const override { return r_.current; }
    // Only slot 1 can be made empty; the other slots report a weapon whatever is asked.
    bool HasWeaponInSlot(int32_t slot) const override { return slot != 1 || r_.slotOne; }
    std::optional<std::string> WeaponOfType(WeaponType type) const override {
        // Only the machine gun has a name here, so for any other type the roster is told there is
        // no such weapon.
        if (type == WeaponType::MACHINE_GUN)
            return "MG_1";
        return std::nullopt;
    }
    void ChangeWeapon(int32_t slot, WeaponType type) override {
        r_.calls.push_back("change " + std::to_string(slot) + " " +
                           std::to_string(static_cast<int>(type)));
    }
    void TakeReload(int32_t slot, int32_t loaded, int32_t reserve) override {
        r_.calls.push_back("take " + std::to_string(slot) + " " + std::to_string(loaded) + " " +
                           std::to_string(reserve));
    }
    void PlayReload() override { r_.calls.push_back("reload"); }
    void LaunchGrenade() override { r_.calls.push_back("grenade"); }
    void LaunchTaunt(int32_t id) override { r_.calls.push_back("taunt " + std::to_string(id)); }
    void PickupWeapon(int32_t slot, const rt::Table&) override {
        r_.calls.push_back("pick " + std::to_string(slot));
    }
    void AddAmmoToReserve(int32_t type, int32_t amount, bool all) override {
        // The last word shows whether the call covers all weapons: ammunition kits are recorded
        // with "all", the enhancer with "one".
        r_.calls.push_back("ammo " + std::to_string(type) + " " + std::to_string(amount) +
                           (all ? " all" : " one"));
    }

    void Enhance(WeaponType type, std::optional<int32_t> damage,
                 std::optional<int32_t> rapidity) override {
        // A value that was not sent is written as "-". Damage 1 without rapidity for the machine
        // gun reads "enhance 4 1 -".
        r_.calls.push_back("enhance " + std::to_string(static_cast<int>(type)) + " " +
                           (damage ? std::to_string(*damage) : "-") + " " +
                           (rapidity ? std::to_string(*rapidity) : "-"));
    }

private:
    WeaponsRecord& r_;
};

// Drives a real roster with hand-made server events. SetUp prepares the templates, the recording
// weapons and the shop's catalogue; Join() then builds a room of three spawned soldiers; after
// that a test sends events and looks at the map objects, the recorded weapon calls and the log.
class MapItemsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A battle of an earlier test may have left the log quiet.
        engine::Log::SetEnabled(true);
        // Matches the user id that Join() gives to actor 1, which makes that actor the local
        // player.
        LocalUser::SetUserID(501);
        PoolWrapper::Instance()->Init();
        // Soldiers and map items are built from templates, so these have to be registered before
        // the first Join().
        KXPlayerManager::RegisterCharacterTemplates();
        KXPlayerManager::RegisterMapItemTemplates();
        // Gives each actor one RecordingWeapons, made the first time it is asked for and returned
        // again later. It refers to the entry in `records`, which a std::map does not move when
        // others are added.
        KXPlayerManager::SoldierWeaponsSlot() = [this](CombatPlayer& p) -> SoldierWeapons* {
            auto it = weapons.find(p.playerID);
            if (it == weapons.end())
                it = weapons.emplace(p.playerID, RecordingWeapons(records[p.playerID])).first;
            return &it->second;
        };
        // The catalogue of the local backend: the names a drop may carry.
        backend::Catalogues catalogues;
        std::string why;
        ASSERT_TRUE(
            catalogues.Load(engine::Resources::DataFolder() / "backend" / "catalogues", &why))
            << why;
        // Drops are accepted only under a name from the shop, so the shop has to be filled before
        // any weapon is dropped.
        ShopManager::Instance()->OnLoadItems(
            catalogues.Answer(backend::CatalogueKind::Shop, "shop", "").dump());
        // The first weapon that is not a grenade lends its name to the drops, so no test depends
        // on a particular entry of the catalogue.
        for (const auto& w : ShopManager::Instance()->Weapons())
            if (w && w->WeaponType() != WeaponType::GRENADE) {
                weaponName = w->SystemName();
                break;
            }
        ASSERT_FALSE(weaponName.empty());
    }

    // Me (actor 1), two (2) and three (3), all spawned: me and two in
    // `myTeam`, three in `otherTeam`; the snapshot may carry items and drops.
    void Join(uint8_t mode, int16_t myTeam = 1, int16_t otherTeam = 2,
              std::optional<rt::Table> items = {}, std::optional<rt::Table> drops = {}) {
        // The order is fixed: the component first, then Init() with the room settings, then the
        // snapshot with the three players, and the spawns last, as these concern players the
        // roster must already know.
        roster = engine::GameObject::Create("PlayerManager")->AddComponent<PlayerManager>();
        rt::Table settings = test::rooms::ByteSettings();
        // Replaces the mode of the sample settings.
        settings.Set(K(8), mode);
        roster->Init(rt::Table{{K(100), std::move(settings)}});
        // Key 97 is our actor number, 98 our own data and 99 the other players by actor number.
        // Items go under key 80 and drops under key 23, and both are left out entirely when a test
        // gives none.
        rt::Table snapshot{{K(97), kMe},
                           {K(98), ActorData(501, "me")},
                           {K(99), rt::Table{{int32_t{2}, ActorData(502, "two")},
                                             {int32_t{3}, ActorData(503, "three")}}},
                           {K(77), false},
                           {K(95), int64_t{1000}}};
        if (items)
            snapshot.Set(K(80), std::move(*items));
        if (drops)
            snapshot.Set(K(23), std::move(*drops));
        roster->SetGameState(snapshot);
        Spawn(kMe, myTeam);
        Spawn(2, myTeam);
        Spawn(3, otherTeam);
    }
    void Spawn(int32_t actor, int16_t team, glm::vec3 at = {0, 0, 0}) {
        // Without a position each soldier gets his own spot on the x axis: actor 1 at 100, actor 2
        // at 200, actor 3 at 300. The origin itself therefore cannot be asked for.
        if (at == glm::vec3(0))
            at = {static_cast<float>(actor) * 100, 0, 0};
        // Every soldier starts with 60 health (key 100) and 20 energy (key 99), and the sums in
        // the tests build on these two numbers.
        roster->OnBattleEvent(
            ZarvoEventCode::SpawnRequest, actor,
            rt::Table{
                {K(237), At(at)}, {K(239), team}, {K(100), int32_t{60}}, {K(99), int32_t{20}}});
    }
    // Hands the event straight to the roster, with the actor number it would carry from the
    // server.
    void Event(ZarvoEventCode code, int32_t actor, rt::Table data) {
        roster->OnBattleEvent(code, actor, data);
    }
    static rt::Table Item(int32_t id, uint8_t type, int16_t subType, glm::vec3 at = {}) {
        return rt::Table{{GK::ItemID, id},
                         {GK::ItemType, type},
                         {GK::ItemTransform, At(at)},
                         {GK::ItemSubType, subType}};
    }
    rt::Table Drop(int32_t id, std::optional<glm::vec3> at, std::string name = {}) const {
        // An empty name stands for the catalogue weapon found in SetUp. Key 55 is the drop's id,
        // 99 its name and 98 its weapon type.
        rt::Table t{{K(55), id},
                    {K(99), name.empty() ? weaponName : name},
                    {K(98), static_cast<uint8_t>(WeaponType::MACHINE_GUN)}};
        // Without a position key 54 is missing altogether. Pick-up events are built this way, and
        // so is the drop that tests a missing position.
        if (at)
            t.Set(K(54), Point(*at));
        return t;
    }
    // Valid only after Join(), because it goes through the roster.
    DropedItemManager& Drops() { return *roster->DropedItems(); }
    CombatPlayer* Local() { return roster->LocalPlayer(); }

    test::FreshEngine fresh;
    engine::LogCapture log;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    // A plain pointer that Join() overwrites. A test that joins twice destroys the old roster
    // object first.
    KXPlayerManager* roster = nullptr;
    // Declared before `weapons`, whose entries refer into it, so it is destroyed after them.
    std::map<int32_t, WeaponsRecord> records;
    std::map<int32_t, RecordingWeapons> weapons;
    std::string weaponName;
};

TEST_F(MapItemsTest, KitsTakeTheirTemplateByTypeAndSubTypeAndGiveWhatTheyCarry) {
    struct Case {
        const char* name;
        uint8_t type;
        int16_t subType;
        const char* model;
        int32_t picker;
        int32_t health, energy;  // the local player's after the pick-up
        std::vector<std::string> weapons;
    };
    // Type 101 is health, 100 armour and 99 ammunition. Sub type 1 gives the small model and the
    // others tried here the normal one. For ammunition the sub type is also the weapon type, so
    // the small kit feeds weapon type 1. Each kit is worth 25: health goes from 60 to 85, or
    // energy from 20 to 45.
    const std::vector<Case> cases = {
        {"health", 101, 0, "HealthKit", kMe, 85, 20, {}},
        {"small health", 101, 1, "HealthKitSmall", kMe, 85, 20, {}},
        {"health of sub type 2", 101, 2, "HealthKit", kMe, 85, 20, {}},
        {"armour", 100, 0, "ArmorKit", kMe, 60, 45, {}},
        {"small armour", 100, 1, "ArmorKitSmall", kMe, 60, 45, {}},
        {"ammunition for a weapon type", 99, 4, "AmmoKit", kMe, 60, 20, {"ammo 4 25 all"}},
        {"small ammunition", 99, 1, "AmmoKitSmall", kMe, 60, 20, {"ammo 1 25 all"}},
        {"health taken by another", 101, 0, "HealthKit", 2, 60, 20, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both maps are emptied together: weapons left over from the last case would refer to
        // records that no longer exist.
        records.clear();
        weapons.clear();
        Join(kTeams);
        int changed = 0;
        auto sub = roster->OnLocalHealthChanged.Subscribe([&] { ++changed; });
        Event(ZarvoEventCode::SpawnItem, 0, Item(7, c.type, c.subType, {3, 1, 4}));
        ASSERT_EQ(roster->Items().count(7), 1u);
        engine::GameObject* kit = roster->Items().at(7).Get();
        ASSERT_NE(kit, nullptr);
        EXPECT_EQ(kit->name(), c.model);
        EXPECT_EQ(kit->transform()->position(), glm::vec3(3, 1, 4));
        // A kit hangs below the roster, so it belongs to the roster's part of the scene.
        EXPECT_EQ(kit->transform()->parent(), roster->transform());

        Event(ZarvoEventCode::PickItem, c.picker,
              rt::Table{{GK::ItemID, int32_t{7}},
                        {GK::ItemType, c.type},
                        {GK::ItemSubType, c.subType},
                        {GK::ItemValue, int32_t{25}}});
        EXPECT_EQ(roster->Items().count(7), 0u) << "a picked kit leaves the map";
        EXPECT_EQ(Local()->Health(), c.health);
        EXPECT_EQ(Local()->Energy(), c.energy);
        // The event is for the local player's health and armour. Ammunition does not raise it, nor
        // does a kit taken by someone else.
        EXPECT_EQ(changed, c.picker == kMe && c.type != 99 ? 1 : 0);
        EXPECT_EQ(records[kMe].calls, c.weapons);
        // Destroyed at once, so the next case starts without this roster and its objects.
        engine::DestroyImmediate(roster->gameObject());
    }
}

TEST_F(MapItemsTest, OtherItemTypesAreNotLaidOutAndAHeldIdReplacesItsObject) {
    Join(kTeams);
    // Type 95 has no object to lay out: the roster logs a message and keeps no entry for the id.
    Event(ZarvoEventCode::SpawnItem, 0, Item(3, 95, 0));
    EXPECT_TRUE(roster->Items().empty());
    EXPECT_TRUE(log.Contains("TouchMine is null"));

    Event(ZarvoEventCode::SpawnItem, 0, Item(4, 101, 0));
    // A Ref turns false once its object is destroyed, which a plain pointer could not show.
    engine::Ref<engine::GameObject> first = roster->Items().at(4);
    // The same id with another type: the old kit must be destroyed before the new one takes its
    // entry, or nothing would hold it any longer.
    Event(ZarvoEventCode::SpawnItem, 0, Item(4, 100, 1));
    EXPECT_FALSE(first) << "the first object is not left on the map";
    EXPECT_EQ(roster->Items().at(4)->name(), "ArmorKitSmall");

    // The snapshot's items are laid out as well.
    engine::DestroyImmediate(roster->gameObject());
    // Here the items arrive with the snapshot and not as events, and both ways have to end in the
    // same list.
    Join(kTeams, 1, 2, rt::Table{{int32_t{1}, Item(1, 99, 0)}, {int32_t{2}, Item(2, 100, 0)}});
    EXPECT_EQ(roster->Items().size(), 2u);
}

TEST_F(MapItemsTest, WeaponChangesAndReloadsReachTheWeaponsThatMayTakeThem) {
    Join(kTeams);
    const rt::Table change{{GK::WeaponSlotID, int32_t{2}},
                           {GK::WeaponTypeID, static_cast<uint8_t>(WeaponType::MACHINE_GUN)}};
    // Slot 2 with 30 rounds loaded and 90 in reserve.
    const rt::Table reload{{GK::WeaponSlotID, int32_t{2}},
                           {GK::WeaponMaxAmmo, int32_t{30}},
                           {GK::WeaponMaxAmmoReserve, int32_t{90}}};
    Event(ZarvoEventCode::ChangeWeapon, kMe, change);
    Event(ZarvoEventCode::ChangeWeapon, 2, change);
    Event(ZarvoEventCode::ReloadWeapon, kMe, reload);
    Event(ZarvoEventCode::ReloadWeapon, 2, reload);
    // We take over the server's ammunition numbers, while for another player only the reload
    // itself is played.
    EXPECT_EQ(records[kMe].calls, (std::vector<std::string>{"change 2 4", "take 2 30 90"}));
    EXPECT_EQ(records[2].calls, (std::vector<std::string>{"change 2 4", "reload"}));

    // A soldier with nothing in slot 1 keeps its weapon, without a word.
    records[3].slotOne = false;
    log.Clear();
    Event(ZarvoEventCode::ChangeWeapon, 3, change);
    EXPECT_TRUE(records[3].calls.empty());
    EXPECT_FALSE(log.Contains("KXM-870"));

    // Grenades and melee weapons are never reloaded, ours or another's.
    for (WeaponType held : {WeaponType::GRENADE, WeaponType::ONE_HANDED_COLD_ARMS,
                            WeaponType::TWO_HANDED_COLD_ARMS}) {
        SCOPED_TRACE(static_cast<int>(held));
        // The record is reset in place and not erased, so the weapons object that refers to it
        // stays valid.
        records[kMe] = {};
        records[2] = {};
        records[kMe].current = held;
        records[2].current = held;
        Event(ZarvoEventCode::ReloadWeapon, kMe, reload);
        Event(ZarvoEventCode::ReloadWeapon, 2, reload);
        EXPECT_TRUE(records[kMe].calls.empty());
        EXPECT_TRUE(records[2].calls.empty());
    }

    // An enhancer is the local player's alone.
    records[kMe] = {};
    records[2] = {};
    // One enhancer carries several gifts: 15 energy, 10 rounds under key 47 and 1 damage for the
    // machine gun.
    const rt::Table enhancer{{GK::Energy, int32_t{15}},
                             {uint8_t{47}, int32_t{10}},
                             {GK::WeaponDamage, int32_t{1}},
                             {GK::WeaponTypeID, static_cast<uint8_t>(WeaponType::MACHINE_GUN)}};
    Event(ZarvoEventCode::Enhancer, kMe, enhancer);
    Event(ZarvoEventCode::Enhancer, 2, enhancer);
    // The 20 energy from the spawn plus 15.
    EXPECT_EQ(Local()->Energy(), 35);
    EXPECT_EQ(records[kMe].calls, (std::vector<std::string>{"ammo 4 10 one", "enhance 4 1 -"}));
    EXPECT_TRUE(records[2].calls.empty());
    EXPECT_TRUE(log.Contains("Update Enhancer Leak"));

    // Only another living player's grenade is played; ours plays by itself.
    records[kMe] = {};
    records[2] = {};
    Event(ZarvoEventCode::LaunchGrenade, kMe, {});
    Event(ZarvoEventCode::LaunchGrenade, 2, {});
    EXPECT_EQ(records[2].calls, std::vector<std::string>{"grenade"});
    EXPECT_TRUE(records[kMe].calls.empty());

    // Another player's taunt plays on his soldier and the radar hears it;
    // ours is never echoed back, a taunt id of another type is dropped.
    records[2] = {};
    std::vector<CombatPlayer*> noises;
    engine::Subscription noise =
        roster->OnRemoteNoise.Subscribe([&](CombatPlayer* p) { noises.push_back(p); });
    const rt::Table taunt{{uint8_t{45}, int32_t{0}}, {uint8_t{55}, int32_t{8}}};
    Event(ZarvoEventCode::AnimationEvent, kMe, taunt);
    Event(ZarvoEventCode::AnimationEvent, 2, taunt);
    // The taunt id is text here instead of a number, so no taunt is played for it.
    Event(ZarvoEventCode::AnimationEvent, 2, {{uint8_t{55}, "8"}});
    EXPECT_EQ(records[2].calls, std::vector<std::string>{"taunt 8"});
    EXPECT_TRUE(records[kMe].calls.empty());
    // Two noises but one taunt: the event with the badly typed id plays nothing, yet it still
    // reaches the radar. Ours was sent first and raised none, since the first noise heard is
    // player 2's.
    ASSERT_EQ(noises.size(), 2u);
    EXPECT_EQ(noises[0], roster->Player(2));
}

TEST_F(MapItemsTest, ADropIsTracedWithinTheIntervalPickedUpAndRemoved) {
    // Drop 100 lies exactly where we spawn, and drop 101 is 600 away from us, so only the first
    // can be offered.
    Join(kTeams, 1, 2, std::nullopt,
         rt::Table{{int32_t{100}, Drop(100, glm::vec3(100, 0, 0))},
                   {int32_t{101}, Drop(101, glm::vec3(-500, 0, 0))}});
    ASSERT_NE(roster->DropedItems(), nullptr);
    ASSERT_EQ(Drops().Count(), 2u);
    DropedWeapon* weapon = Drops().Find(100);
    ASSERT_NE(weapon, nullptr);
    EXPECT_EQ(weapon->SystemName(), weaponName);
    EXPECT_EQ(weapon->DropID(), 100);
    EXPECT_EQ(weapon->transform()->position(), glm::vec3(100, 0, 0));
    EXPECT_TRUE(weapon->isinCheck({110, 5, -10})) << "the box reaches 12.5 around the weapon";
    // 15 from the centre on x, which is outside the 12.5 the box reaches.
    EXPECT_FALSE(weapon->isinCheck({115, 0, 0}));

    std::vector<DropedWeapon*> near;
    auto sub = Drops().OnNearDropedItem.Subscribe([&](DropedWeapon* w) { near.push_back(w); });
    // We stand at the weapon (we spawned at x = 100): it is offered within
    // the trace interval and then again every interval.
    const int64_t from = engine::Time::localNowTicks();
    ASSERT_TRUE(runtime.RunUntil([&] { return !near.empty(); }, 5));
    // Ticks are 100 ns long, so this allows one second for the trace interval and a tenth of a
    // second for the frames around it.
    EXPECT_LE(engine::Time::localNowTicks() - from, 10'000'000 + 1'000'000);
    EXPECT_EQ(near.front(), weapon);
    ASSERT_TRUE(runtime.RunUntil([&] { return near.size() == 2; }, 5));
    EXPECT_EQ(near.back(), weapon);

    // Walking away takes the offer back once.
    Local()->transform()->SetPosition({300, 0, 0});
    ASSERT_TRUE(runtime.RunUntil([&] { return near.size() == 3; }, 5));
    // A null weapon is the sign that the last offer has ended.
    EXPECT_EQ(near.back(), nullptr);
    // Long enough for two more traces, so a repeated null would show up here.
    runtime.RunFor(2.5);
    EXPECT_EQ(near.size(), 3u) << "away from every weapon, nothing more is raised";

    // Back at it, the server gives it to us: it leaves the ground.
    Local()->transform()->SetPosition({100, 0, 0});
    ASSERT_TRUE(runtime.RunUntil([&] { return near.size() == 4; }, 5));
    std::vector<DropedWeapon*> picked;
    auto pickSub =
        Drops().OnPickupDropedItem.Subscribe([&](DropedWeapon* w) { picked.push_back(w); });
    // Taken before the pick-up, because the weapon's object is destroyed by it and the plain
    // pointer must not be used afterwards.
    engine::Ref<engine::GameObject> object = weapon->gameObject();
    rt::Table pick = Drop(100, std::nullopt);
    // Key 89 is the slot the weapon goes to, which the record shows as "pick 2".
    pick.Set(K(89), int32_t{2});
    Event(ZarvoEventCode::PlayerPickWeapon, kMe, pick);
    EXPECT_EQ(picked.size(), 1u);
    EXPECT_FALSE(object);
    EXPECT_EQ(Drops().Count(), 1u);
    EXPECT_EQ(records[kMe].calls, std::vector<std::string>{"pick 2"});

    // Another player takes the other; the server removes what is left.
    rt::Table other = Drop(101, std::nullopt);
    other.Set(K(89), int32_t{2});
    engine::Ref<engine::GameObject> second = Drops().Find(101)->gameObject();
    // Player 3 stands nowhere near this drop. No distance is checked, as the server has already
    // decided who gets it.
    Event(ZarvoEventCode::PlayerPickWeapon, 3, other);
    EXPECT_FALSE(second);
    EXPECT_EQ(Drops().Count(), 0u);
    EXPECT_EQ(records[3].calls, std::vector<std::string>{"pick 2"});
    // The weapon is already gone, so the removal only leaves a message in the log.
    Event(ZarvoEventCode::RemoveDropWeapon, 0, rt::Table{{K(55), int32_t{101}}});
    EXPECT_TRUE(log.Contains("You try to delete droped item that already deleted! dropID:101"));
}

TEST_F(MapItemsTest, DropsAreRefusedTwiceOrFromOutsideTheCatalogueAndRemovedByTheirOwner) {
    Join(kTeams);
    Event(ZarvoEventCode::PlayerDropWeapon, 0, Drop(200, glm::vec3(5, 0, 5)));
    // The same id at another place: the first drop keeps its position and the second is not laid
    // out.
    Event(ZarvoEventCode::PlayerDropWeapon, 0, Drop(200, glm::vec3(9, 0, 9)));
    EXPECT_TRUE(log.Contains("DOUBLE DROP"));
    ASSERT_EQ(Drops().Count(), 1u);
    EXPECT_EQ(Drops().Find(200)->transform()->position(), glm::vec3(5, 0, 5));

    // The name makes a resource path: only the catalogue's names are laid out.
    for (const char* name : {"../../Characters/Fighter_locomotion", "NoSuchWeapon"}) {
        // One name climbs out of the weapons' folder and the other is merely unknown. Both are
        // refused because the catalogue does not hold them.
        Event(ZarvoEventCode::PlayerDropWeapon, 0, Drop(201, glm::vec3(1, 0, 1), name));
        EXPECT_FALSE(Drops().IsItemAlreadyDroped(201)) << name;
    }

    // Our own drop is not laid out (we hold it still); another's whose id
    // equals our actor number goes on the server's word like any other.
    Event(ZarvoEventCode::PlayerDropWeapon, kMe, Drop(300, glm::vec3(1, 0, 1)));
    EXPECT_FALSE(Drops().IsItemAlreadyDroped(300));
    // Drop ids and actor numbers are separate. This drop has id 1, like our actor, but its owner
    // is the actor of the event, player 3.
    Event(ZarvoEventCode::PlayerDropWeapon, 3, Drop(kMe, glm::vec3(1, 0, 1)));
    ASSERT_TRUE(Drops().IsItemAlreadyDroped(kMe));
    EXPECT_EQ(Drops().Find(kMe)->OwnerID(), 3);
    Event(ZarvoEventCode::RemoveDropWeapon, 0, rt::Table{{K(55), kMe}});
    EXPECT_FALSE(Drops().IsItemAlreadyDroped(kMe)) << "no ghost weapon stays to be taken again";

    // A pick-up the server confirms while we stand elsewhere clears it too.
    rt::Table pick = Drop(200, std::nullopt);
    pick.Set(K(89), int32_t{1});
    // We stand at x = 100 and no trace has run, so no weapon was offered to us. The pick-up goes
    // by the id the server names and not by what we are near.
    Event(ZarvoEventCode::PlayerPickWeapon, kMe, pick);
    EXPECT_EQ(Drops().Count(), 0u);
}

TEST_F(MapItemsTest, ADropFallsToTheGroundBelowItOrStaysWhereTheServerPutIt) {
    engine::GameObject* ground = engine::GameObject::Create("Ground");
    ground->transform()->SetPosition({0, -2, 0});
    // The box is 2 high around y = -2, so its top is at y = -1. It covers 10 to each side of the
    // origin on x and z.
    ground->AddComponent<engine::BoxCollider>()->SetSize({20, 2, 20});
    Join(kTeams);
    // A drop without a position is still laid out, with a message in the log, and falls to the
    // ground.
    Event(ZarvoEventCode::PlayerDropWeapon, 0, Drop(400, std::nullopt));
    Event(ZarvoEventCode::PlayerDropWeapon, 0, Drop(401, glm::vec3(2, 5, 3)));
    Event(ZarvoEventCode::PlayerDropWeapon, 0, Drop(402, glm::vec3(50, 5, 50)));
    ASSERT_EQ(Drops().Count(), 3u);
    EXPECT_TRUE(log.Contains("Drop contains no position"));
    EXPECT_NEAR(Drops().Find(400)->transform()->position().y, -1, 1e-3);
    const glm::vec3 landed = Drops().Find(401)->transform()->position();
    // The fall changes only the height: 5 becomes -1, while x and z stay as sent.
    EXPECT_NEAR(landed.x, 2, 1e-3);
    EXPECT_NEAR(landed.y, -1, 1e-3);
    EXPECT_NEAR(landed.z, 3, 1e-3);
    // x = 50 and z = 50 lie outside the ground box. Nothing is found below, so the drop hangs at
    // the height it was sent with.
    EXPECT_EQ(Drops().Find(402)->transform()->position(), glm::vec3(50, 5, 50));
}

}  // namespace

namespace {

DropedWeapon* Weapon(int32_t id, const engine::Bounds& box) {
    auto* w = engine::GameObject::Create("Drop" + std::to_string(id))->AddComponent<DropedWeapon>();
    // Fills the weapon by hand, with owner 0 and the given box, so neither a roster nor the
    // catalogue is needed.
    w->SetParameters(0, id, "MG_1", WeaponType::MACHINE_GUN, box);
    return w;
}

// Tests the registry of drops on its own. Times are passed to TraceItems() as plain numbers in
// milliseconds, so no clock has to run for them.
class DropRegistryTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    // The trace interval in milliseconds.
    DropedItemManager drops{1000};
    std::vector<DropedWeapon*> near;
    // Declared last, so it is destroyed before the registry and the list its handler fills.
    engine::Subscription sub =
        drops.OnNearDropedItem.Subscribe([this](DropedWeapon* w) { near.push_back(w); });
};

TEST_F(DropRegistryTest, TheFirstBoxRegisteredIsOfferedAndTheZeroBoxEverywhere) {
    DropedWeapon* a = Weapon(1, engine::Bounds({0, 0, 0}, {10, 10, 10}));
    DropedWeapon* b = Weapon(2, engine::Bounds({2, 0, 0}, {10, 10, 10}));
    ASSERT_TRUE(drops.AddDropedItem(a));
    ASSERT_TRUE(drops.AddDropedItem(b));
    EXPECT_FALSE(drops.AddDropedItem(Weapon(1, engine::Bounds()))) << "a held id";
    // The point x = 3 lies in both boxes. The weapon registered first is offered, and only that
    // one.
    drops.TraceItems(5000, glm::vec3(3, 0, 0));
    EXPECT_EQ(near, std::vector<DropedWeapon*>{a});

    // A registry of its own, so the two weapons above cannot be found first.
    DropedItemManager anywhere(1000);
    std::vector<DropedWeapon*> offered;
    auto s = anywhere.OnNearDropedItem.Subscribe([&](DropedWeapon* w) { offered.push_back(w); });
    // A box with no size does not mean "nowhere": the weapon is offered at whatever position we
    // stand.
    DropedWeapon* zero = Weapon(3, engine::Bounds());
    anywhere.AddDropedItem(zero);
    anywhere.TraceItems(5000, glm::vec3(-900, 40, 700));
    EXPECT_EQ(offered, std::vector<DropedWeapon*>{zero});
}

TEST_F(DropRegistryTest, NoTraceWhileDeadUnheardEmptyOrWithinTheInterval) {
    // Empty: nothing happens and the scan time stays.
    drops.TraceItems(5000, glm::vec3(0));
    EXPECT_EQ(drops.LastScanTime(), 0);
    drops.AddDropedItem(Weapon(1, engine::Bounds({0, 0, 0}, {4, 4, 4})));
    drops.TraceItems(5000, std::nullopt);  // dead
    EXPECT_TRUE(near.empty());
    // A trace that was skipped must not use up the interval, so the scan time is still 0 and the
    // next real trace may run at once.
    EXPECT_EQ(drops.LastScanTime(), 0);
    // Nobody listens to this registry, so it does not search at all: neither the scan time nor the
    // traced item changes.
    DropedItemManager unheard(1000);
    unheard.AddDropedItem(Weapon(2, engine::Bounds({0, 0, 0}, {4, 4, 4})));
    unheard.TraceItems(5000, glm::vec3(0));
    EXPECT_EQ(unheard.LastScanTime(), 0);
    EXPECT_EQ(unheard.LastTracedItem(), nullptr);

    drops.TraceItems(5000, glm::vec3(0));
    // Exactly 1000 ms after the last scan, and the gap has to be larger than the interval, so this
    // call does nothing.
    drops.TraceItems(6000, glm::vec3(0));  // not more than the interval
    EXPECT_EQ(near.size(), 1u);
    EXPECT_EQ(drops.LastScanTime(), 5000);
}

TEST_F(DropRegistryTest, TheIntervalKeepsItsStepOnALongRunningServerClock) {
    drops.AddDropedItem(Weapon(1, engine::Bounds({0, 0, 0}, {4, 4, 4})));
    // Thirty days of server time in ms, then a trace every 1001 ms.
    const int64_t start = 30LL * 24 * 3600 * 1000;
    for (int i = 0; i < 5; ++i)
        drops.TraceItems(start + i * 1001, glm::vec3(0));
    // Each step is 1 ms longer than the interval, so all five calls trace, and the same weapon is
    // offered each time.
    EXPECT_EQ(near.size(), 5u);
    EXPECT_EQ(drops.LastScanTime(), start + 4 * 1001);
}

TEST_F(DropRegistryTest, PickUpsTakeTheTracedOrNamedWeaponAndRemovalsDestroyIt) {
    DropedWeapon* a = Weapon(1, engine::Bounds({0, 0, 0}, {4, 4, 4}));
    DropedWeapon* b = Weapon(2, engine::Bounds({50, 0, 0}, {4, 4, 4}));
    drops.AddDropedItem(a);
    drops.AddDropedItem(b);
    // Without a traced weapon nothing can be picked up, even if the id is registered, and the
    // registry stays as it was.
    EXPECT_EQ(drops.PickUpDropedItem(1), nullptr) << "we stand at no weapon";
    EXPECT_EQ(drops.Count(), 2u);
    drops.TraceItems(5000, glm::vec3(0));
    ASSERT_EQ(drops.LastTracedItem(), a);
    // We stand at weapon 1, but the id in the call decides. Being at some weapon only opens the
    // way for a pick-up.
    EXPECT_EQ(drops.PickUpDropedItem(2), b) << "the named one is taken";
    EXPECT_EQ(drops.PickUpDropedItem(9), nullptr);
    // A pick-up also forgets the traced weapon, although a different one was taken.
    EXPECT_EQ(drops.PickUpLastDefinedWeapon(), nullptr) << "nothing is traced any more";

    int removed = 0;
    auto s = drops.OnRemoveDropedItem.Subscribe([&] { ++removed; });
    engine::Ref<engine::GameObject> object = a->gameObject();
    drops.RemoveDropedItem(1);
    // The second removal finds nothing and raises no event, which the count of 1 below confirms.
    drops.RemoveDropedItem(1);
    EXPECT_FALSE(object);
    EXPECT_EQ(removed, 1);
    // Weapon 2 left the registry with its pick-up and weapon 1 with its removal.
    EXPECT_EQ(drops.Count(), 0u);
    EXPECT_EQ(a->ToString().empty(), false);
}

}  // namespace

namespace {

// Adds two short cuts to the roster fixture for tests of whose camera is shown once the local
// player is dead.
class BattleCamerasTest : public MapItemsTest {
protected:
    engine::GameObject* Tps(int32_t actor) {
        // The camera object belonging to the actor's soldier; the actor has to be in the roster.
        return roster->Player(actor)->playerRemote()->TPSCamera.Get();
    }
    void Die(int32_t actor) { roster->Player(actor)->Kill(); }
};

TEST_F(BattleCamerasTest, TheNextTeammateWrapsAroundAndTheZombieWatcherSeesAnyone) {
    // Actors 1 (me), 2 and 3; a fourth, 4, joins our team.
    Join(kTeams, 1, 2);
    // The player's data has to arrive before his spawn, as the roster must know him first.
    Event(ZarvoEventCode::PlayerDataReady, 4, ActorData(504, "four"));
    Spawn(4, 1);
    Die(kMe);
    // Nobody has been watched yet, so the search begins with the first living teammate, which is
    // player 2.
    roster->nextCamera();
    EXPECT_EQ(roster->PreviousCameraPlayer(), roster->Player(2));
    EXPECT_EQ(roster->FreeCamera(), Tps(2));
    EXPECT_TRUE(Tps(2)->activeSelf());
    roster->nextCamera();
    EXPECT_EQ(roster->PreviousCameraPlayer(), roster->Player(4)) << "three is of the other team";
    // A switch also turns off the camera it leaves, so the one watched before is no longer shown.
    EXPECT_FALSE(Tps(2)->activeSelf());
    roster->nextCamera();
    EXPECT_EQ(roster->PreviousCameraPlayer(), roster->Player(2)) << "wrapped around";

    // With four dead, two is the only teammate: nothing changes.
    Die(4);
    roster->nextCamera();
    EXPECT_EQ(roster->PreviousCameraPlayer(), roster->Player(2));
    EXPECT_EQ(roster->FreeCamera(), Tps(2));

    // A zombie spectator of team 0 may be shown anyone after the last one.
    engine::DestroyImmediate(roster->gameObject());
    // We and player 2 are in team 0, and player 3 is in team 2.
    Join(kZombie, 0, 2);
    Die(kMe);
    // Starts from our last teammate, so the next step has to leave the team and reaches player 3.
    roster->SetPreviousCameraPlayer(roster->Player(2));
    roster->nextCamera();
    EXPECT_EQ(roster->PreviousCameraPlayer(), roster->Player(3));
}

TEST_F(BattleCamerasTest, TheNextPlayerOfATeamIsOfTeamZeroInDeathmatch) {
    Join(kDeathmatch, 0, 0);
    Die(kMe);
    // Everyone is in team 0 in a deathmatch. The team asked for is ignored, and the call still
    // finds player 2.
    roster->nextCamera(int16_t{2});
    EXPECT_EQ(roster->PreviousCameraPlayer(), roster->Player(2));
    roster->nextCamera(int16_t{2});
    EXPECT_EQ(roster->PreviousCameraPlayer(), roster->Player(3));
    roster->nextCamera(int16_t{1});
    EXPECT_EQ(roster->PreviousCameraPlayer(), roster->Player(2)) << "wrapped around";

    engine::DestroyImmediate(roster->gameObject());
    Join(kTeams, 1, 2);
    // We are alive this time; a view of a named team does not depend on our own death.
    roster->nextCamera(int16_t{2});
    EXPECT_EQ(roster->PreviousCameraPlayer(), roster->Player(3));
    roster->nextCamera(int16_t{2});
    EXPECT_EQ(roster->PreviousCameraPlayer(), roster->Player(3)) << "the only one of team 2";
}

TEST_F(BattleCamerasTest, ALeavingFollowedPlayerHandsTheViewBackAndSwitchesMayWait) {
    Join(kTeams, 1, 2);
    // Two nulls clear both cameras, which gives the checks below a known start.
    roster->CameraSwitch(nullptr, nullptr);
    EXPECT_EQ(roster->FreeCamera(), nullptr);
    EXPECT_EQ(roster->ActiveCamera(), nullptr);

    Die(kMe);
    roster->nextCamera();
    ASSERT_EQ(roster->FreeCamera(), Tps(2));
    engine::GameObject* own = Tps(kMe);
    // Turned off by hand, so the check below proves that the hand-over turned it on again.
    own->SetActive(false);
    Event(ZarvoEventCode::ActorLeft, 2, {});
    EXPECT_EQ(roster->FreeCamera(), own);
    EXPECT_TRUE(own->activeSelf()) << "shown while we are dead";
    EXPECT_EQ(roster->ActiveCamera(), own);

    // The delayed switch comes after its two seconds, not at once.
    engine::GameObject* three = Tps(3);
    const int64_t from = engine::Time::localNowTicks();
    roster->DelayedCameraSwitch(three);
    // A single frame is far shorter than the delay, so our own camera must still be the free one.
    runtime.Step();
    EXPECT_EQ(roster->FreeCamera(), own);
    ASSERT_TRUE(runtime.RunUntil([&] { return roster->FreeCamera() == three; }, 10));
    // 19,000,000 ticks are 1.9 s, a little less than the delay of two seconds to leave room for
    // frame steps.
    EXPECT_GE(engine::Time::localNowTicks() - from, 19'000'000) << "about two seconds";
    EXPECT_TRUE(three->activeSelf());
    EXPECT_FALSE(own->activeSelf());

    roster->FreeCameraAsTPSCamera();
    EXPECT_EQ(roster->FreeCamera(), own);
    // The camera is also put back to its place, 10 behind the soldier.
    EXPECT_EQ(own->transform()->localPosition(), glm::vec3(0, 0, -10));
}

TEST_F(BattleCamerasTest, TheRostersOwnCameraIsTheOverviewAndTheFirstFreeCamera) {
    // Built by hand and not through Join(), because the child with the camera must already hang
    // below the object when the roster is added and initialised.
    engine::GameObject* object = engine::GameObject::Create("PlayerManager");
    engine::GameObject* overview = engine::GameObject::Create("Overview", object->transform());
    auto* camera = overview->AddComponent<engine::Camera>();
    roster = object->AddComponent<PlayerManager>();
    rt::Table settings = test::rooms::ByteSettings();
    roster->Init(rt::Table{{K(100), std::move(settings)}});
    EXPECT_EQ(roster->AreaCamera(), overview);
    EXPECT_EQ(camera->depth, 1);
    EXPECT_EQ(roster->FreeCamera(), overview);
    EXPECT_EQ(roster->ActiveCamera(), overview);
    roster->DisableAreaCamera();
    // Disabling hides the object but keeps it as the free camera. Only the switch to null below
    // takes it out of use, and UseAreaCamera() then brings it back.
    EXPECT_FALSE(overview->activeSelf());
    EXPECT_EQ(roster->ActiveCamera(), overview) << "still the free camera";
    roster->CameraSwitch(nullptr, nullptr);
    EXPECT_EQ(roster->ActiveCamera(), nullptr);
    roster->UseAreaCamera();
    EXPECT_EQ(roster->ActiveCamera(), overview);
}

}  // namespace
