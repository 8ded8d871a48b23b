// Weapons on the ground of a room of the local battle server: the map's
// weapon reaches our registry with the game state, we stand at it and take
// it, the weapon it replaces lies in its place, and another player takes
// that one; a map kit we walk onto leaves the map on the server's word.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/scenes.h"
#include "engine/core/transform.h"
#include "game/battle/battle_network_manager.h"
#include "game/battle/battle_server_connection_controller.h"
#include "game/battle/droped_item_manager.h"
#include "game/battle/player_manager.h"
#include "game/battle/shot.h"
#include "game/foundation/pool_wrapper.h"
#include "game/foundation/service_hooks.h"
#include "game/matchmaking/response_room.h"
#include "game/net/json_srv_item.h"
#include "game/shop/shop_manager.h"
#include "tests/game/net/realtime/game_logic_fixture.h"
#include "tests/support/recording_client.h"

namespace {

namespace rt = engine::realtime;
using State = ServerListenerState;
using Torva::Network::Config::ServerConf::ServerConfig;
using Torva::Network::Config::ServerConf::ServerNetworkType;

constexpr uint32_t kPlayer = 601;
constexpr int32_t kHost = 88;
constexpr const char* kRoom = "Grey Heron Kilo";
// Where the harbour lays its rifle out.
const glm::vec3 kRifleSpot{-120, 13, -40};
const glm::vec3 kAmmoKit{15, 1, 20};

class WeaponDropsRoomTest : public test::GameLogicTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(started);
        BattleServerConnectionController::Install();
        ASSERT_TRUE(SignInAs(kPlayer));
        ASSERT_TRUE(ConnectHub());
        bool loaded = false;
        auto sub = ShopManager::Instance()->OnLoadData.Subscribe([&] { loaded = true; });
        ShopManager::Instance()->Init();
        ASSERT_TRUE(Drive([&] { return loaded; }));
        engine::Scenes::Register("Harbour", [] {});
        PoolWrapper::Instance()->Init();
        KXPlayerManager::RegisterCharacterTemplates();
        KXPlayerManager::RegisterMapItemTemplates();
        ServiceHooks::battleHudState = []() -> std::optional<int32_t> {
            return BattleNetworkManager::HUD_PLAY;
        };
    }
    void TearDown() override {
        ServiceHooks::battleHudState = nullptr;
        if (host)
            host->peer.Disconnect();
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
            if (host)
                host->Service();
            return done();
        });
    }
    void NoRefusals() {
        for (const auto& r : local.Battles().Refusals())
            ADD_FAILURE() << "refused " << int(r.code) << ": " << r.why;
    }

    // The other player makes a deathmatch room on the harbour and asks for
    // its game state; we join it.
    KXPlayerManager* InRoom() {
        local.Web().Sessions().Open(kHost, "host-key");
        host = std::make_unique<test::RecordingClient>(server.clock, server.network, kHost,
                                                       "host-key");
        EXPECT_TRUE(host->Connect(Endpoint()));
        EXPECT_TRUE(Until([&] { return host->Connected(); }));
        host->JoinLobby();
        EXPECT_TRUE(Until([&] { return host->answers.size() == 1; }));
        host->JoinRoom(kRoom, rt::Table{{uint8_t{3}, int16_t{5}},
                                        {uint8_t{4}, int16_t{30}},
                                        {uint8_t{5}, false},
                                        {uint8_t{6}, int16_t{0}},
                                        {uint8_t{7}, int16_t{0}},
                                        {uint8_t{13}, int16_t{1}},
                                        {uint8_t{8}, uint8_t{1}},
                                        {uint8_t{9}, "Harbour"},
                                        {uint8_t{10}, int16_t{8}},
                                        {uint8_t{1}, std::string(kRoom)}});
        EXPECT_TRUE(Until([&] { return host->answers.size() == 2; }));
        host->Raise(84, std::nullopt);
        EXPECT_TRUE(Until([&] { return host->Count(84) == 1; }));

        const std::string address = Endpoint();
        const size_t colon = address.rfind(':');
        GameLogic::JSON::JSON_SrvItem item;
        item.i = 1;
        item.t = static_cast<int32_t>(ServerNetworkType::Battle);
        item.h = address.substr(0, colon);
        item.udp = std::stoi(address.substr(colon + 1));
        BattleServerConnectionController* battle = BattleServerConnectionController::Instance();
        battle->Connect(std::make_shared<ServerConfig>(item, "eu", ServerNetworkType::Battle));
        EXPECT_TRUE(Until([&] { return battle->ListenerState() == State::JoinedToLobby; }));
        auto room = std::make_shared<ResponseRoom>();
        room->SetName(kRoom);
        room->SetMapSystemName("Harbour");
        room->RoomMode = RoomMode::Join;
        room->UserMax = 16;
        EXPECT_TRUE(battle->JoinRoom(room, false));
        EXPECT_TRUE(Until([&] {
            KXPlayerManager* roster = PlayerManager::Instance();
            return roster && roster->DropedItems() && roster->LocalPlayer() &&
                   roster->GetPlayerByAuthID(kHost);
        }));
        return PlayerManager::Instance();
    }

    // Our soldier stands there, and the server has heard it.
    bool StandAt(KXPlayerManager* roster, const glm::vec3& at) {
        roster->LocalPlayer()->transform()->SetPosition(at);
        return Until([&] {
            const rt::Table* move = host->LastData(99);
            const float* x = move ? move->GetIf<float>(uint8_t{1}) : nullptr;
            const float* z = move ? move->GetIf<float>(uint8_t{3}) : nullptr;
            return x && z && std::abs(*x - at.x) < 0.01f && std::abs(*z - at.z) < 0.01f;
        });
    }

    std::unique_ptr<test::RecordingClient> host;
};

TEST_F(WeaponDropsRoomTest, WeTakeTheMapsWeaponAndAnotherTakesTheOneWeDropped) {
    KXPlayerManager* roster = InRoom();
    ASSERT_NE(roster, nullptr);
    DropedItemManager* drops = roster->DropedItems();
    // The game state carried the map's rifle.
    ASSERT_EQ(drops->Count(), 1u);
    std::optional<int32_t> rifle;
    for (int32_t id = 100000; id < 100010 && !rifle; ++id)
        if (drops->Find(id))
            rifle = id;
    ASSERT_TRUE(rifle);
    EXPECT_EQ(drops->Find(*rifle)->type(), WeaponType::SNIPER_RIFLE);
    EXPECT_EQ(drops->Find(*rifle)->transform()->position(), kRifleSpot);

    std::vector<engine::Ref<DropedWeapon>> near;
    auto nearSub = drops->OnNearDropedItem.Subscribe([&](DropedWeapon* w) { near.push_back(w); });
    BattleNetworkManager::Instance()->SendSpawnRequest(0);
    ASSERT_TRUE(Until([&] { return roster->IsInit(); }));
    ASSERT_TRUE(StandAt(roster, kRifleSpot));
    // Standing at it, we are offered it; the pick-up button sends the request.
    ASSERT_TRUE(Until([&] { return !near.empty() && near.back(); }));
    EXPECT_EQ(near.back()->DropID(), *rifle);
    engine::Ref<engine::GameObject> rifleObject = near.back()->gameObject();
    std::vector<int32_t> picked;
    auto pickSub = drops->OnPickupDropedItem.Subscribe(
        [&](DropedWeapon* w) { picked.push_back(w->DropID()); });
    BattleNetworkManager::Instance()->SendPickWeaponRequest(*rifle);
    ASSERT_TRUE(Until([&] { return !drops->IsItemAlreadyDroped(*rifle); }));
    NoRefusals();
    EXPECT_EQ(picked, std::vector<int32_t>{*rifle});
    EXPECT_FALSE(rifleObject);

    // The weapon it replaced lies where the rifle was.
    ASSERT_TRUE(Until([&] { return drops->Count() == 1; }));
    std::optional<int32_t> ours;
    for (int32_t id = *rifle + 1; id < *rifle + 10 && !ours; ++id)
        if (drops->Find(id))
            ours = id;
    ASSERT_TRUE(ours);
    EXPECT_NE(drops->Find(*ours)->type(), WeaponType::SNIPER_RIFLE);
    engine::Ref<engine::GameObject> oursObject = drops->Find(*ours)->gameObject();

    // The other player comes and takes it: it leaves our ground (and the
    // other player's weapon lies there in turn).
    host->Raise(100, rt::Value(rt::Table{{uint8_t{239}, int16_t{0}}}));
    CombatPlayer* other = roster->GetPlayerByAuthID(kHost);
    ASSERT_TRUE(Until([&] { return !other->IsDead(); }));
    NetworkTransform t;
    t.position = kRifleSpot;
    host->Raise(99, rt::Value(t.ToHashtable(false)));
    host->Raise(63, rt::Value(rt::Table{{uint8_t{55}, *ours}}));
    const bool gone = Until([&] { return !drops->IsItemAlreadyDroped(*ours); });
    NoRefusals();
    ASSERT_TRUE(gone);
    EXPECT_FALSE(oursObject);
    EXPECT_EQ(picked.size(), 1u) << "another's pick-up is no pick-up of ours";
    ASSERT_TRUE(Until([&] { return host->Count(63) >= 2; }));
    EXPECT_EQ(host->Last(63)->parameters.GetIf<rt::Table>(uint8_t{245})->At(uint8_t{55}),
              rt::Value(*ours));
}

TEST_F(WeaponDropsRoomTest, AKitWeWalkOntoLeavesTheMapOnTheServersWord) {
    KXPlayerManager* roster = InRoom();
    ASSERT_NE(roster, nullptr);
    // The game state laid the harbour's four kits out.
    ASSERT_EQ(roster->Items().size(), 4u);
    std::optional<int32_t> ammo;
    for (const auto& [id, object] : roster->Items())
        if (object && object->transform()->position() == kAmmoKit)
            ammo = id;
    ASSERT_TRUE(ammo);
    EXPECT_EQ(roster->Items().at(*ammo)->name(), "AmmoKit");

    BattleNetworkManager* hub = BattleNetworkManager::Instance();
    hub->SendSpawnRequest(0);
    ASSERT_TRUE(Until([&] { return roster->IsInit(); }));
    // One shot at nobody leaves room for a round in the reserve of the
    // weapon in hand (the first); the server keeps the weapon's pace and
    // refuses a shot too soon after the spawn, which goes again.
    const rt::Table* first = roster->LocalPlayer()->WeaponsInfo().GetIf<rt::Table>(int32_t{0});
    ASSERT_NE(first, nullptr);
    const auto type = static_cast<uint8_t>(first->At(uint8_t{98}).ToNumber<int32_t>());
    Shot shot(roster->LocalPlayer()->transform()->position(), {1, 0, 0}, type);
    const size_t echoes = host->Count(97);
    size_t refusals = local.Battles().Refusals().size();
    hub->SendShot(&shot);
    ASSERT_TRUE(Until([&] {
        if (local.Battles().Refusals().size() > refusals) {
            refusals = local.Battles().Refusals().size();
            hub->SendShot(&shot);
        }
        return host->Count(97) > echoes;
    }));

    ASSERT_TRUE(StandAt(roster, kAmmoKit));
    ASSERT_TRUE(Until([&] { return roster->Items().count(*ammo) == 0; }));
    // The other player heard that we took it, and how much it gave.
    ASSERT_TRUE(Until([&] { return host->Count(93) == 1; }));
    const rt::Table* pick = host->LastData(93);
    ASSERT_NE(pick, nullptr);
    EXPECT_EQ(pick->At(uint8_t{75}), rt::Value(*ammo));
    EXPECT_GT(pick->At(uint8_t{70}).ToNumber<int32_t>(), 0);
}

}  // namespace
