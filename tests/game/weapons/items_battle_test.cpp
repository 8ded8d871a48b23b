// Networked items between two players of a room on the local battle
// server: this client's program and another player who speaks the protocol
// straight. Each side places a mine; the other sees it, a joining player
// finds it in the battle's state, and both see its end.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include <glm/geometric.hpp>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/scenes.h"
#include "engine/core/transform.h"
#include "game/battle/battle_network_manager.h"
#include "game/battle/battle_server_connection_controller.h"
#include "game/battle/combat_player.h"
#include "game/battle/network_transform.h"
#include "game/battle/player_manager.h"
#include "game/battle/shot.h"
#include "game/foundation/pool_wrapper.h"
#include "game/foundation/service_hooks.h"
#include "game/fx/fx_services.h"
#include "game/matchmaking/response_room.h"
#include "game/net/json_srv_item.h"
#include "game/weapons/items/item_launcher.h"
#include "game/weapons/items/mine_tracer.h"
#include "game/weapons/items/turret_tracer.h"
#include "game/weapons/weapons_services.h"
#include "tests/game/net/realtime/game_logic_fixture.h"
#include "tests/support/recording_client.h"

namespace {

namespace rt = engine::realtime;
using State = ServerListenerState;
using Torva::Network::Config::ServerConf::ServerConfig;
using Torva::Network::Config::ServerConf::ServerNetworkType;

constexpr uint32_t kPlayer = 501;
constexpr int32_t kOther = 77;
constexpr int32_t kLate = 78;
const std::string kRoom = "Red Heron Delta";

class ItemsBattleTest : public test::GameLogicTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(started);
        BattleServerConnectionController::Install();
        WeaponsServices::Install();
        ASSERT_TRUE(SignInAs(kPlayer));
        ASSERT_TRUE(ConnectHub());
        engine::Scenes::Register("Harbour", [] {});
        PoolWrapper::Instance()->Init();
        KXPlayerManager::RegisterCharacterTemplates();
    }
    void TearDown() override {
        for (auto* c : {other.get(), late.get()})
            if (c)
                c->peer.Disconnect();
    }

    std::string Endpoint() {
        for (const auto& e : local.Endpoints())
            if (e.role == backend::ServerRole::Battle && e.index == 0 &&
                e.transport == rt::TransportKind::Udp)
                return e.address;
        return {};
    }
    bool Until(const std::function<bool()>& done) {
        return Drive([&] {
            for (auto* c : {other.get(), late.get()})
                if (c)
                    c->Service();
            return done();
        });
    }
    std::unique_ptr<test::RecordingClient> Player(int32_t id, const std::string& key) {
        local.Web().Sessions().Open(static_cast<uint32_t>(id), key);
        auto c = std::make_unique<test::RecordingClient>(server.clock, server.network, id, key);
        EXPECT_TRUE(c->Connect(Endpoint()));
        EXPECT_TRUE(Until([&] {
            c->Service();
            return c->Connected();
        }));
        c->JoinLobby();
        EXPECT_TRUE(Until([&] {
            c->Service();
            return c->answers.size() == 1;
        }));
        return c;
    }

    // The other player's deathmatch room with both of us alive in it.
    void InBattle() {
        other = Player(kOther, "other-key");
        rt::Table room{{uint8_t{3}, int16_t{5}},  {uint8_t{4}, int16_t{30}},
                       {uint8_t{5}, false},       {uint8_t{6}, int16_t{0}},
                       {uint8_t{7}, int16_t{0}},  {uint8_t{13}, int16_t{1}},
                       {uint8_t{8}, uint8_t{1}},  {uint8_t{9}, "Harbour"},
                       {uint8_t{10}, int16_t{8}}, {uint8_t{1}, kRoom}};
        other->JoinRoom(kRoom, room);
        ASSERT_TRUE(Until([&] { return other->answers.size() == 2; }));
        ASSERT_EQ(other->answers.back().returnCode, 0);
        other->Raise(84, std::nullopt);
        ASSERT_TRUE(Until([&] { return other->Count(84) == 1; }));

        BattleServerConnectionController* battle = BattleServerConnectionController::Instance();
        const std::string address = Endpoint();
        const size_t colon = address.rfind(':');
        GameLogic::JSON::JSON_SrvItem item;
        item.i = 1;
        item.t = static_cast<int32_t>(ServerNetworkType::Battle);
        item.h = address.substr(0, colon);
        item.udp = std::stoi(address.substr(colon + 1));
        battle->Connect(std::make_shared<ServerConfig>(item, "eu", ServerNetworkType::Battle));
        ASSERT_TRUE(Until([&] { return battle->ListenerState() == State::JoinedToLobby; }));
        auto target = std::make_shared<ResponseRoom>();
        target->SetName(kRoom);
        target->SetMapSystemName("Harbour");
        target->RoomMode = RoomMode::Join;
        target->UserMax = 16;
        ASSERT_TRUE(battle->JoinRoom(target, false));
        ASSERT_TRUE(Until([&] { return BattleNetworkManager::Instance() != nullptr; }));
        hub = BattleNetworkManager::Instance();
        FxServices::CreateEffectManager();
        roster = PlayerManager::Instance();
        ASSERT_NE(roster, nullptr);
        ASSERT_TRUE(Until([&] { return roster->GetPlayerByAuthID(kOther) != nullptr; }));
        them = roster->GetPlayerByAuthID(kOther);

        other->Raise(100, rt::Value(rt::Table{{uint8_t{239}, int16_t{0}}}));
        ServiceHooks::battleHudState = []() -> std::optional<int32_t> {
            return BattleNetworkManager::HUD_PLAY;
        };
        hub->SendSpawnRequest(0);
        ASSERT_TRUE(Until([&] { return roster->IsInit() && !them->IsDead(); }));
        me = roster->LocalPlayer();
        ASSERT_FALSE(me->IsDead());
    }

    // Both players where the server has them: we stand at `mine`, the other
    // player walks to `theirs`.
    void StandAt(const glm::vec3& mine, const glm::vec3& theirs) {
        me->transform()->SetPosition(mine);
        NetworkTransform t;
        t.position = theirs;
        t.timeStamp = TimeManager::Instance()->NetworkTime();
        other->Raise(99, rt::Value(t.ToHashtable(false)), false);
        ASSERT_TRUE(Until([&] {
            const rt::EventData* e = other->Last(99);
            const rt::Table* move = e ? e->parameters.GetIf<rt::Table>(uint8_t{245}) : nullptr;
            const float* x = move ? move->GetIf<float>(uint8_t{1}) : nullptr;
            return x && std::abs(*x - mine.x) < 0.01f &&
                   glm::distance(them->transform()->position(), theirs) < 0.1f;
        }));
    }

    // The shots the other player heard from us.
    size_t ShotsFromUs() const {
        size_t n = 0;
        for (const auto& e : other->events)
            if (e.code == 97)
                if (const int32_t* actor = e.parameters.GetIf<int32_t>(uint8_t{254});
                    actor && *actor == me->playerID)
                    ++n;
        return n;
    }
    const rt::Table* LastShotFromUs() const {
        for (auto it = other->events.rbegin(); it != other->events.rend(); ++it)
            if (it->code == 97)
                if (const int32_t* actor = it->parameters.GetIf<int32_t>(uint8_t{254});
                    actor && *actor == me->playerID)
                    return it->parameters.GetIf<rt::Table>(uint8_t{245});
        return nullptr;
    }
    // The other players' items a player joining now is shown.
    rt::Table LateSnapshotItems() {
        if (!late) {
            late = Player(kLate, "late-key");
            late->JoinRoom(kRoom, rt::Table{{uint8_t{1}, kRoom}});
            EXPECT_TRUE(Until([&] { return late->answers.size() == 2; }));
        }
        const size_t asked = late->Count(84);
        late->Raise(84, std::nullopt);
        EXPECT_TRUE(Until([&] { return late->Count(84) == asked + 1; }));
        const rt::Table* snapshot = late->LastData(84);
        const rt::Table* items = snapshot ? snapshot->GetIf<rt::Table>(uint8_t{74}) : nullptr;
        return items ? *items : rt::Table{};
    }

    std::unique_ptr<test::RecordingClient> other, late;
    BattleNetworkManager* hub = nullptr;
    KXPlayerManager* roster = nullptr;
    CombatPlayer* them = nullptr;
    CombatPlayer* me = nullptr;
};

TEST_F(ItemsBattleTest, AnotherPlayersMineIsShownHereOnlyAndEndsWithItsExplosion) {
    InBattle();
    const glm::vec3 at = them->transform()->position() + glm::vec3(12, 0, 0);
    // We stand on the other player's mine: our copy of it never answers.
    StandAt(at, them->transform()->position());
    const int64_t stamp = TimeManager::Instance()->NetworkTime() + 200;
    Shot placed(at, {0, 1, 0}, static_cast<uint8_t>(WeaponType::MINE_TOUCH));
    placed.Launch(at, {0, 1, 0}, stamp, stamp + 60000);
    other->Raise(97, rt::Value(placed.ToHashtable()));
    ASSERT_TRUE(Until([&] { return them->RegisteredItems().size() == 1; }));
    engine::GameObject* object = them->RegisteredItems().begin()->second.object.Get();
    ASSERT_NE(object, nullptr);
    auto* mine = object->GetComponent<MineTracer>();
    ASSERT_NE(mine, nullptr);
    EXPECT_FALSE(mine->Control());
    EXPECT_EQ(mine->transform()->position(), at);
    ASSERT_TRUE(Until([&] { return mine->Active(); }));

    // A player joining now is shown it under its owner and stamp.
    const rt::Table items = LateSnapshotItems();
    const rt::Table* theirs = items.GetIf<rt::Table>(them->playerID);
    ASSERT_NE(theirs, nullptr) << items.ToString();
    EXPECT_TRUE(theirs->Contains(static_cast<int32_t>(static_cast<uint32_t>(stamp))));

    // Its owner's explosion ends our copy; we never sent a word about it.
    Shot blow(at, {0, 1, 0}, static_cast<uint8_t>(WeaponType::MINE_TOUCH));
    blow.SetTimeStamp(stamp);
    other->Raise(97, rt::Value(blow.ToHashtable()));
    ASSERT_TRUE(Until([&] { return them->RegisteredItems().empty(); }));
    EXPECT_TRUE(mine->Ended());
    EXPECT_EQ(ShotsFromUs(), 0u);
    EXPECT_TRUE(LateSnapshotItems().Size() == 0);
}

TEST_F(ItemsBattleTest, OurMineIsSeenByTheOthersAndBlowsWhenTheOtherPlayerComesNear) {
    InBattle();
    const glm::vec3 start = them->transform()->position();
    const glm::vec3 at = start + glm::vec3(12, 0, 0);
    StandAt(start + glm::vec3(0, 0, 1), start);
    ItemTracer* placed = ItemLauncher::Place(*me, WeaponType::MINE_TOUCH, at, glm::vec3(0, 1, 0));
    ASSERT_NE(placed, nullptr);
    auto* mine = dynamic_cast<MineTracer*>(placed);
    ASSERT_NE(mine, nullptr);
    EXPECT_TRUE(mine->Control());
    ASSERT_TRUE(Until([&] { return ShotsFromUs() == 1; }));
    const std::optional<Shot> heard = Shot::FromHashtable(*LastShotFromUs());
    ASSERT_TRUE(heard);
    EXPECT_EQ(heard->LaunchMode(), LaunchModes::LAUNCH);
    EXPECT_EQ(heard->GetWeaponType(), WeaponType::MINE_TOUCH);
    ASSERT_TRUE(Until([&] { return mine->Active(); }));
    const rt::Table items = LateSnapshotItems();
    ASSERT_NE(items.GetIf<rt::Table>(me->playerID), nullptr) << items.ToString();

    // The other player walks onto it: it blows for the server to find whom it hurts.
    StandAt(start + glm::vec3(0, 0, 1), at + glm::vec3(1, 0, 0));
    ASSERT_TRUE(Until([&] { return ShotsFromUs() == 2; }));
    EXPECT_TRUE(mine->Ended());
    EXPECT_TRUE(me->RegisteredItems().empty());
    const std::optional<Shot> blast = Shot::FromHashtable(*LastShotFromUs());
    ASSERT_TRUE(blast);
    EXPECT_EQ(blast->LaunchMode(), LaunchModes::SHOT);
    EXPECT_EQ(blast->TimeStamp(), mine->TimeStamp());
    ASSERT_TRUE(blast->GetTarget());
    EXPECT_EQ(blast->GetTarget()->TargetID, them->playerID);
    EXPECT_GT(blast->GetTarget()->HealthDamage + blast->GetTarget()->EnergyDamage, 0);
    EXPECT_TRUE(LateSnapshotItems().Size() == 0);
}

TEST_F(ItemsBattleTest, OurTimeMineExplodesAtTheEndOfItsLife) {
    InBattle();
    const glm::vec3 start = them->transform()->position();
    const glm::vec3 at = start + glm::vec3(2, 0, 0);
    StandAt(start + glm::vec3(-25, 0, 0), start);
    auto* mine = dynamic_cast<MineTracer*>(
        ItemLauncher::Place(*me, WeaponType::MINE_TIME, at, glm::vec3(0, 1, 0)));
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->LandingTime() - mine->TimeStamp(), ItemLauncher::kTimeMineLife);
    ASSERT_TRUE(Until([&] { return ShotsFromUs() == 2; }));
    EXPECT_GE(TimeManager::Instance()->NetworkTime(), mine->LandingTime());
    EXPECT_TRUE(mine->Ended());
    const std::optional<Shot> blast = Shot::FromHashtable(*LastShotFromUs());
    ASSERT_TRUE(blast);
    EXPECT_EQ(blast->LaunchMode(), LaunchModes::SHOT);
    EXPECT_EQ(blast->Origin(), at);
    ASSERT_TRUE(blast->GetTarget());
    EXPECT_EQ(blast->GetTarget()->TargetID, them->playerID);
    EXPECT_GT(blast->GetTarget()->HealthDamage + blast->GetTarget()->EnergyDamage, 0);
}

TEST_F(ItemsBattleTest, OurTeslaTurretStrikesTheOtherPlayerFromTwoSecondsOnAtItsPace) {
    InBattle();
    const glm::vec3 start = them->transform()->position();
    StandAt(start + glm::vec3(0, 0, 1), start);
    const glm::vec3 at = start + glm::vec3(3, 0, 0);
    // We keep well out of its reach: a tesla spares nobody nearer.
    StandAt(start + glm::vec3(-25, 0, 0), start);
    const size_t refusals = local.Battles().Refusals().size();
    auto* turret = dynamic_cast<TurretTeslaTracer*>(
        ItemLauncher::Place(*me, WeaponType::TURRET_TESLA, at, glm::vec3(0, 0, 1)));
    ASSERT_NE(turret, nullptr);
    ASSERT_TRUE(Until([&] { return ShotsFromUs() == 1; }));

    // Each strike as the turret fires it (its pace is the sender's: delivery
    // may bunch two strikes up), and as the other player hears it.
    std::vector<int64_t> firedAt;
    std::vector<double> firedOnGameClock;
    std::vector<int32_t> damage;
    size_t seen = ShotsFromUs();
    double paced = turret->CanFireTime();
    ASSERT_TRUE(Until([&] {
        if (turret->CanFireTime() != paced) {
            paced = turret->CanFireTime();
            firedAt.push_back(turret->LastScanTime());
            firedOnGameClock.push_back(paced);
        }
        if (ShotsFromUs() > seen) {
            seen = ShotsFromUs();
            const std::optional<Shot> strike = Shot::FromHashtable(*LastShotFromUs());
            if (strike && strike->LaunchMode() == LaunchModes::TURRET_SHOT && strike->GetTarget()) {
                damage.push_back(strike->GetTarget()->HealthDamage +
                                 strike->GetTarget()->EnergyDamage);
                EXPECT_EQ(strike->GetTarget()->TargetID, them->playerID);
                EXPECT_EQ(strike->TimeStamp(), turret->TimeStamp());
            }
        }
        return damage.size() == 3 && firedAt.size() >= 3;
    }));
    // Never before two seconds after its placing, then at its pace: 250 ms
    // of game time, tried at most every 100 ms of network time.
    EXPECT_GE(firedAt.front(), turret->FireTime());
    for (size_t i = 1; i < firedAt.size(); ++i) {
        EXPECT_GE(firedAt[i] - firedAt[i - 1], 100) << i;
        EXPECT_GE(firedOnGameClock[i] - firedOnGameClock[i - 1], 0.25 - 1e-9) << i;
    }
    for (int32_t d : damage)
        EXPECT_GT(d, 0);
    const auto refused = local.Battles().Refusals();
    for (size_t i = refusals; i < refused.size(); ++i)
        ADD_FAILURE() << "refused: " << refused[i].why;
}

}  // namespace
