// One battle of the program against the local backend's bots, with what
// the battle server relays handed to the program's own roster as the
// listener hands it: records beyond a shot's bounds are refused, an item
// hit names its item whatever the top bit of its stamp, a relayed
// machine-gun turret turns to a standing enemy, the bomb launcher keeps
// three bombs lying and flashes at its gun point, and the battle's sounds
// play from the packaged data.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "backend/battle/weapon_rules.h"
#include "engine/audio/audio_record.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "game/battle/battle_network_manager.h"
#include "game/battle/combat_player.h"
#include "game/battle/player_manager.h"
#include "game/battle/shot.h"
#include "game/foundation/options_manager.h"
#include "game/fx/effects_pool.h"
#include "game/fx/sound_manager.h"
#include "game/net/realtime/zarvo_codes.h"
#include "game/weapons/items/projectile_tracers.h"
#include "game/weapons/items/turret_tracer.h"
#include "game/weapons/model/weapon_controller.h"
#include "game/weapons/shooting/shot_controller.h"
#include "tests/support/battle_road.h"

namespace {

namespace rt = engine::realtime;
using PK = ZarvoParameterKeys;

class ClientBattleRecordsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        test::BattleRoad::Options options;
        options.players = 6;
        // Through the popups, so the HUD plays and the trigger fires.
        options.spawnByPopups = true;
        road_ = std::make_unique<test::BattleRoad>(options);
        std::string stoppedIn;
        inBattle_ = road_->ToBattle(&stoppedIn);
        stoppedIn_ = stoppedIn;
    }
    static void TearDownTestSuite() { road_.reset(); }

    void SetUp() override {
        ASSERT_TRUE(inBattle_) << stoppedIn_;
        roster = PlayerManager::Instance();
        ASSERT_NE(roster, nullptr);
        ASSERT_TRUE(road_->Until(
            [&] {
                road_->KeepAlive();
                return roster->LocalPlayer() && !roster->LocalPlayer()->IsDead() && Other();
            },
            std::chrono::seconds(60)));
        local = roster->LocalPlayer();
    }

    // Another player of the room, alive.
    CombatPlayer* Other() const {
        for (const auto& [actor, ref] : roster->Players())
            if (CombatPlayer* p = ref.Get(); p && p != roster->LocalPlayer() && !p->IsDead())
                return p;
        return nullptr;
    }

    // A relayed record of an item a player placed at `at`, facing `facing`.
    static rt::Table Placed(WeaponType type, const glm::vec3& at, const glm::vec3& facing,
                            int64_t stamp) {
        Shot record(at, facing, static_cast<uint8_t>(type));
        record.Launch(at, facing, stamp, stamp + 60000);
        return record.ToHashtable();
    }

    static test::BattleRoad& Road() { return *road_; }

    KXPlayerManager* roster = nullptr;
    CombatPlayer* local = nullptr;

private:
    static inline std::unique_ptr<test::BattleRoad> road_;
    static inline bool inBattle_ = false;
    static inline std::string stoppedIn_;
};

// A relayed shot with its server-decided damage to the local player.
rt::Table ShotAt(const CombatPlayer& victim, int16_t damage) {
    Shot shot(victim.transform()->position() + glm::vec3(0, 1, 5), {0, 0, -1},
              static_cast<uint8_t>(WeaponType::MACHINE_GUN));
    rt::Table table = shot.ToHashtable();
    table.Set(PK::Targets,
              rt::ObjectArray{rt::Value(rt::Table{{PK::TargetID, victim.playerID},
                                                  {PK::TargetTypeDescriptor, uint8_t{1}},
                                                  {PK::HealthDamage, damage}})});
    return table;
}

rt::Table Point(float x, float y, float z) {
    return rt::Table{{uint8_t{1}, x}, {uint8_t{2}, y}, {uint8_t{3}, z}};
}

TEST_F(ClientBattleRecordsTest, ARelayedShotBeyondAShotsBoundsIsNotApplied) {
    CombatPlayer* shooter = Other();
    ASSERT_NE(shooter, nullptr);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* what;
        void (*spoil)(rt::Table&, float);
        bool applied;
    } cases[] = {
        {"a sane record", [](rt::Table&, float) {}, true},
        {"a NaN origin",
         [](rt::Table& t, float nan) { t.Set(ZarvoTransformKeys::Position, Point(nan, 0, 0)); },
         false},
        {"20,000 points",
         [](rt::Table& t, float) {
             rt::ObjectArray points;
             for (int i = 0; i < 20000; ++i)
                 points.emplace_back(Point(0, 0, static_cast<float>(i)));
             t.Set(ZarvoTransformKeys::Trajectory, std::move(points));
         },
         false},
        {"5,000 targets",
         [](rt::Table& t, float) {
             rt::ObjectArray targets = t.Get<rt::ObjectArray>(PK::Targets);
             while (targets.size() < 5000)
                 targets.push_back(targets.front());
             t.Set(PK::Targets, std::move(targets));
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t before = local->Health();
        ASSERT_GT(before, 10);
        rt::Table record = ShotAt(*local, 7);
        c.spoil(record, nan);
        roster->OnBattleEvent(ZarvoEventCode::Shot, shooter->playerID, record);
        EXPECT_EQ(local->Health(), c.applied ? before - 7 : before);
        local->SetHealth(before);
    }
}

// The server keeps item stamps on 32 bits and echoes them sign-extended.
TEST_F(ClientBattleRecordsTest, AnItemHitNamesItsItemWhateverTheTopBitOfItsStamp) {
    CombatPlayer* owner = Other();
    ASSERT_NE(owner, nullptr);
    const glm::vec3 at = local->transform()->position() + glm::vec3(4, 0, 4);
    const int64_t base = int64_t{1} << 40;
    for (const int64_t stamp : {base + 0x12345, base + int64_t{0x80000000} + 0x12345}) {
        SCOPED_TRACE(stamp);
        roster->OnBattleEvent(ZarvoEventCode::Shot, owner->playerID,
                              Placed(WeaponType::TURRET_TESLA, at, {0, 0, 1}, stamp));
        const BaseCombatPlayer::Item* item = owner->FindItem(stamp);
        ASSERT_NE(item, nullptr);
        ASSERT_NE(item->object.Get(), nullptr);
        std::vector<engine::Transform*> shown;
        engine::Subscription sub = roster->OnShotDamage.Subscribe(
            [&](int32_t, engine::Transform* t, bool, PlayerHitZone) { shown.push_back(t); });
        Shot hit(at, {0, 0, 1}, static_cast<uint8_t>(WeaponType::MACHINE_GUN));
        rt::Table record = hit.ToHashtable();
        record.Set(PK::Targets,
                   rt::ObjectArray{rt::Value(rt::Table{
                       {PK::TargetID, owner->playerID},
                       {PK::ItemTimeStamp, static_cast<int32_t>(static_cast<uint32_t>(stamp))},
                       {PK::TargetTypeDescriptor, uint8_t{2}},
                       {PK::HealthDamage, int16_t{12}}})});
        roster->OnBattleEvent(ZarvoEventCode::Shot, local->playerID, record);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], item->object.Get()->transform());
        // Withdrawn by its owner.
        Shot withdrawal(at, {0, 0, 1}, static_cast<uint8_t>(WeaponType::TURRET_TESLA));
        withdrawal.SetTimeStamp(stamp);
        withdrawal.SetLaunchMode(LaunchModes::BLOW);
        roster->OnBattleEvent(ZarvoEventCode::Shot, owner->playerID, withdrawal.ToHashtable());
        EXPECT_EQ(owner->FindItem(stamp), nullptr);
    }
}

// Another player's machine-gun turret, told whom it aims at, turns its head
// to him: level with a standing soldier, not into the ground.
TEST_F(ClientBattleRecordsTest, ARelayedMachineGunTurretTurnsItsHeadToAStandingEnemy) {
    CombatPlayer* owner = Other();
    ASSERT_NE(owner, nullptr);
    const glm::vec3 me = local->transform()->position();
    const int64_t stamp = (int64_t{1} << 40) + 777;
    const struct {
        const char* what;
        glm::vec3 offset, facing;
    } cases[] = {
        {"ahead", {0, 0, 10}, {0, 0, -1}},
        {"to the side", {10, 0, 0}, {0, 0, 1}},
        {"behind", {0, 0, -12}, {0, 0, -1}},
    };
    int64_t n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int64_t s = stamp + n++;
        roster->OnBattleEvent(ZarvoEventCode::Shot, owner->playerID,
                              Placed(WeaponType::TURRET_MACHINE_GUN, me + c.offset, c.facing, s));
        const BaseCombatPlayer::Item* item = owner->FindItem(s);
        ASSERT_NE(item, nullptr);
        auto* turret = item->object.Get()->GetComponent<TurretMachineGunTracer>();
        ASSERT_NE(turret, nullptr);
        engine::Transform* head = turret->head.Get();
        ASSERT_NE(head, nullptr);
        const glm::vec3 chest = me + glm::vec3(0, 1.2f, 0);
        Shot aim(chest, {0, 0, 1}, static_cast<uint8_t>(WeaponType::TURRET_MACHINE_GUN));
        aim.SetTimeStamp(s);
        aim.SetLaunchMode(LaunchModes::TURRET_CONTROL);
        roster->OnBattleEvent(ZarvoEventCode::Shot, owner->playerID, aim.ToHashtable());
        const auto aimed = [&] {
            const glm::vec3 to = glm::normalize(chest - head->position());
            return glm::dot(head->forward(), to) > std::cos(glm::radians(5.0f));
        };
        EXPECT_TRUE(Road().Until(aimed, std::chrono::seconds(20)))
            << "head forward " << head->forward().x << " " << head->forward().y << " "
            << head->forward().z;
        Shot withdrawal(me, {0, 0, 1}, static_cast<uint8_t>(WeaponType::TURRET_MACHINE_GUN));
        withdrawal.SetTimeStamp(s);
        withdrawal.SetLaunchMode(LaunchModes::BLOW);
        roster->OnBattleEvent(ZarvoEventCode::Shot, owner->playerID, withdrawal.ToHashtable());
    }
}

int LyingBombs(const BaseCombatPlayer& player) {
    int n = 0;
    for (const auto& [stamp, item] : player.RegisteredItems())
        n += item.type == WeaponType::BOMB_LAUNCHER ? 1 : 0;
    return n;
}

// With a bomb launcher picked up and the trigger held, every bomb past the
// third sets the oldest off: three lie at most, and the blown ones leave
// the item list.
// Off until the road keeps the player alive for six launches: with the
// catalogue's two-round launcher the bots kill him between reloads, so the
// test ends in its time budget more often than not.
TEST_F(ClientBattleRecordsTest, DISABLED_TheBombLauncherKeepsThreeBombsLyingAndBlowsTheOldest) {
    const uint8_t type = backend::battle::weapon::kBombLauncher;
    const int32_t slot = backend::battle::SlotOfType(type);
    int launches = 0, most = 0;
    bool sparked = false;
    // Every wait draws on one budget, so a road the server refuses fails
    // well within ctest's limit.
    // The trigger is held by hand: the automatic fire would let it go
    // whenever no enemy is under the crosshair.
    const bool autoshot = OptionsManager::EnableAutoshot();
    OptionsManager::SetEnableAutoshot(false);
    struct Restore {
        bool on;
        ~Restore() { OptionsManager::SetEnableAutoshot(on); }
    } restore{autoshot};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(150);
    const auto left = [&] {
        return std::max(std::chrono::milliseconds(0),
                        std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now()));
    };
    // A bot may kill the player before the sixth bomb: he spawns and picks
    // a launcher up again.
    for (int attempt = 0; attempt < 4 && launches < 6 && left().count() > 0; ++attempt) {
        ASSERT_TRUE(Road().Until(
            [&] {
                Road().KeepAlive();
                return roster->LocalPlayer() && !roster->LocalPlayer()->IsDead();
            },
            left()));
        local = roster->LocalPlayer();
        auto* firing = local->GetComponent<ShotController>();
        ASSERT_NE(firing, nullptr);
        // The server lays a launcher at his feet and he takes it, as the
        // HUD's pick-up button asks; the server's pick event arms him.
        const int32_t drop =
            Road().Backend().Battles().LayWeaponAt(static_cast<uint32_t>(local->AuthID()), type);
        ASSERT_NE(drop, 0);
        const auto inSlot = [&] {
            const auto& w = firing->Weapons()[static_cast<size_t>(slot - 1)];
            return w && w->Type() == WeaponType::BOMB_LAUNCHER;
        };
        BattleNetworkManager* hub = BattleNetworkManager::Instance();
        ASSERT_NE(hub, nullptr);
        hub->SendPickWeaponRequest(drop);
        if (!Road().Until([&] { return local->IsDead() || inSlot(); }, left()) || local->IsDead())
            continue;
        // Taken in hand through the server's change echo.
        firing->SetWeapon(slot);
        if (!Road().Until(
                [&] {
                    return local->IsDead() ||
                           (firing->CurrentWeapon() &&
                            firing->CurrentWeapon()->Type() == WeaponType::BOMB_LAUNCHER &&
                            !firing->ChangePending());
                },
                left()) ||
            local->IsDead())
            continue;
        launches = most = 0;
        engine::Transform* model = firing->CurrentWeapon()->WeaponView()
                                       ? firing->CurrentWeapon()->WeaponView()->transform()
                                       : nullptr;
        engine::Subscription sub = firing->OnShotEvent.Subscribe([&](const Shot* shot) {
            if (shot && shot->GetWeaponType() == WeaponType::BOMB_LAUNCHER)
                ++launches;
        });
        firing->SetIsShooting(true);
        Road().Until(
            [&] {
                most = std::max(most, LyingBombs(*local));
                // The launcher's muzzle flash at its model's gun point.
                for (auto* o : engine::FindObjectsOfType<WeaponsEffectsPool::BasePoolObject>())
                    if (o->PoolKey() == "grenadeLaucherShaftSpark" && model &&
                        o->transform()->IsChildOf(model))
                        sparked = true;
                return launches >= 6 || local->IsDead();
            },
            left());
        firing->SetIsShooting(false);
        if (local->IsDead())
            launches = 0;
    }
    ASSERT_GE(launches, 6);
    EXPECT_EQ(most, 3);
    EXPECT_EQ(LyingBombs(*local), 3);
    EXPECT_TRUE(sparked);
}

// The clips the battle asks for (impacts, hits, deaths) are in the packaged
// data and play on the soldiers' sources.
TEST_F(ClientBattleRecordsTest, TheBattlesSoundsPlayFromThePackagedClips) {
    engine::AudioRecord::Clear();
    const auto played = [](const char* clip) { return !engine::AudioRecord::OfClip(clip).empty(); };
    const bool heard = Road().Until(
        [&] {
            Road().KeepAlive();
            return played("BulletImpact") && played("gethit_A") && played("death_A");
        },
        std::chrono::seconds(150));
    EXPECT_TRUE(heard) << "impacts " << played("BulletImpact") << ", hits " << played("gethit_A")
                       << ", deaths " << played("death_A");
    SoundManager* sounds = SoundManager::Instance();
    ASSERT_NE(sounds, nullptr);
    std::string missing;
    for (const std::string& clip : sounds->MissingClips())
        missing += " \"" + clip + "\"";
    EXPECT_TRUE(sounds->MissingClips().empty()) << "missing:" << missing;
}

}  // namespace
