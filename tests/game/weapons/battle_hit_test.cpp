// The firing road against the local battle servers: the local soldier, as
// the program assembles it, holds the trigger on another player on the
// Harbour map; his firing controller computes the hit, the battle session
// sends it, the server decides the damage and its echo comes back and
// spends the cartridge.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/scenes.h"
#include "engine/maps/map_data.h"
#include "engine/physics/map_colliders.h"
#include "engine/render/renderer.h"
#include "engine/render/text_mesh.h"
#include "engine/resources/resources.h"
#include "game/battle/battle_network_manager.h"
#include "game/battle/battle_server_connection_controller.h"
#include "game/battle/network_transform_sync.h"
#include "game/battle/player_manager.h"
#include "game/foundation/pool_wrapper.h"
#include "game/foundation/service_hooks.h"
#include "game/fx/damage_info.h"
#include "game/fx/effects_pool.h"
#include "game/fx/fx_hooks.h"
#include "game/fx/fx_services.h"
#include "game/matchmaking/response_room.h"
#include "game/net/json_srv_item.h"
#include "game/soldier/cameras/soldier_camera.h"
#include "game/soldier/control/character_motor.h"
#include "game/soldier/control/soldier_control_settings.h"
#include "game/soldier/control/soldier_controller.h"
#include "game/soldier/soldier_services.h"
#include "game/weapons/model/weapon_type_helper.h"
#include "game/weapons/shooting/shot_controller.h"
#include "game/weapons/weapons_services.h"
#include "tests/game/net/realtime/game_logic_fixture.h"
#include "tests/game/weapons/shooting_scene.h"
#include "tests/support/recording_client.h"

namespace {

namespace rt = engine::realtime;
using State = ServerListenerState;
using Torva::Network::Config::ServerConf::ServerConfig;
using Torva::Network::Config::ServerConf::ServerNetworkType;

// Two accounts meet in one room: ours, signed in through the game's own services, and the host's,
// played by a recording client that raises and reads bare events.
constexpr uint32_t kPlayer = 501;
constexpr int32_t kHost = 77;
constexpr const char* kRoom = "Grey Gull Delta";

// A lane of the Harbour map clear of its containers.
constexpr glm::vec3 kMine{0, 0, 20};
// Ten units from our place along +x, which is why the view is later turned to 90 degrees.
constexpr glm::vec3 kTheirs{10, 0, 20};

// Runs our full client and a second, bare client against the same local servers. The host creates
// the room first and our session then joins it. What we do can be checked from both ends: in our
// own roster and in what the host heard.
class BattleHitTest : public test::GameLogicTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(started);
        BattleServerConnectionController::Install();
        ASSERT_TRUE(SignInAs(kPlayer));
        ASSERT_TRUE(ConnectHub());
        battle = BattleServerConnectionController::Instance();
        ASSERT_NE(battle, nullptr);
        // The map's scene: its colliders from the map data the servers use.
        engine::Scenes::Register("Harbour", [] {
            // This runs when the scene is loaded and not here. The soldier then stands among the
            // same walls that the servers reckon with.
            std::shared_ptr<const engine::TextAsset> text =
                engine::Resources::LoadText("maps/Harbour/map");
            std::string error;
            auto map = text ? engine::maps::ReadMap(text->text(), "Harbour", &error) : std::nullopt;
            if (map)
                engine::BuildMapObjects(*map);
        });
        PoolWrapper::Instance()->Init();
        KXPlayerManager::RegisterCharacterTemplates();
        SoldierServices::Install();
        WeaponsServices::Install();
        // The slots return the fixture's own panels, so the soldier's control and firing code has
        // a display to write to without a real interface.
        SoldierHooks::HudSlot() = [this]() -> SoldierHud* { return &hud; };
        BaseShotController::HudSlot() = [this]() -> FiringHud* { return &crosshair; };
        // Reports the playing state for the whole test. TearDown removes the hook again, because
        // it outlives the fixture.
        ServiceHooks::battleHudState = []() -> std::optional<int32_t> {
            return BattleNetworkManager::HUD_PLAY;
        };
    }
    void TearDown() override {
        ServiceHooks::battleHudState = nullptr;
        // The host is created in InBattle, so it is still null if the set-up failed or the test
        // stopped earlier.
        if (host)
            host->peer.Disconnect();
    }

    // Picks the UDP address of the first battle server and returns an empty string if there is
    // none. The host and our own session both connect to it, which is how they come to share a
    // room.
    std::string Endpoint() {
        for (const auto& e : local.Endpoints())
            if (e.role == backend::ServerRole::Battle && e.index == 0 &&
                e.transport == rt::TransportKind::Udp)
                return e.address;
        return {};
    }
    // Steps the servers and our client through Drive and serves the host in each step, before the
    // condition is tested. Waiting with Drive alone would leave the host without service, and
    // conditions on what it heard could not come true.
    bool Until(const std::function<bool()>& done) {
        return Drive([&] {
            if (host)
                host->Service();
            return done();
        });
    }

    // The other player's room, then ours in it with the game state heard.
    BattleNetworkManager* InBattle() {
        // The host does not sign in as we do, so its session is opened at the web server by hand,
        // with the same key that the client then presents.
        local.Web().Sessions().Open(kHost, "host-key");
        host = std::make_unique<test::RecordingClient>(server.clock, server.network, kHost,
                                                       "host-key");
        EXPECT_TRUE(host->Connect(Endpoint()));
        EXPECT_TRUE(Until([&] { return host->Connected(); }));
        host->JoinLobby();
        // The answers are counted in order: the first is for the lobby, the second for the room.
        // Waiting for each keeps the next request from overtaking it.
        EXPECT_TRUE(Until([&] { return host->answers.size() == 1; }));
        // The room has to exist before we can join it. Its name and map are the ones our own join
        // uses below, and the map is also the name of the scene registered in SetUp.
        rt::Table create{{uint8_t{3}, int16_t{5}},  {uint8_t{4}, int16_t{30}},
                         {uint8_t{5}, false},       {uint8_t{6}, int16_t{0}},
                         {uint8_t{7}, int16_t{0}},  {uint8_t{13}, int16_t{1}},
                         {uint8_t{8}, uint8_t{1}},  {uint8_t{9}, "Harbour"},
                         {uint8_t{10}, int16_t{8}}, {uint8_t{1}, kRoom}};
        host->JoinRoom(kRoom, create);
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
        battle->Connect(std::make_shared<ServerConfig>(item, "eu", ServerNetworkType::Battle));
        // The room can be asked for once the session is in the lobby, so this wait has to come
        // before JoinRoom.
        EXPECT_TRUE(Until([&] { return battle->ListenerState() == State::JoinedToLobby; }));
        auto room = std::make_shared<ResponseRoom>();
        room->SetName(kRoom);
        room->SetMapSystemName("Harbour");
        room->RoomMode = RoomMode::Join;
        room->UserMax = 16;
        EXPECT_TRUE(battle->JoinRoom(room, false));
        // JoinRoom returning true means that the request went out. The manager appears later, when
        // the room has been entered, and the test needs it to spawn.
        EXPECT_TRUE(Until([&] { return BattleNetworkManager::Instance() != nullptr; }));
        return BattleNetworkManager::Instance();
    }

    // Our last transform as the other player heard it.
    std::optional<glm::vec3> HeardAt() {
        // Reads the last movement event step by step and gives nothing if a part is missing, as
        // before our first move. The height is set to 0, so the comparison with kMine is made on
        // the ground plane.
        const rt::EventData* e = host->Last(99);
        const rt::Table* move = e ? e->parameters.GetIf<rt::Table>(uint8_t{245}) : nullptr;
        const float* x = move ? move->GetIf<float>(uint8_t{1}) : nullptr;
        const float* z = move ? move->GetIf<float>(uint8_t{3}) : nullptr;
        if (!x || !z)
            return std::nullopt;
        return glm::vec3(*x, 0, *z);
    }

    BattleServerConnectionController* battle = nullptr;
    std::unique_ptr<test::RecordingClient> host;
    test::PanelHud hud;
    test::CrosshairPanel crosshair;
};

TEST_F(BattleHitTest, AHeldTriggerOnAnotherPlayerBringsBackTheServersDamage) {
    BattleNetworkManager* hub = InBattle();
    ASSERT_NE(hub, nullptr);
    KXPlayerManager* roster = PlayerManager::Instance();
    ASSERT_NE(roster, nullptr);
    // The roster learns of the host over the network, so he has to be waited for before his
    // pointer is taken.
    ASSERT_TRUE(Until([&] { return roster->GetPlayerByAuthID(kHost) != nullptr; }));
    CombatPlayer* other = roster->GetPlayerByAuthID(kHost);

    host->Raise(100, rt::Value(rt::Table{{uint8_t{239}, int16_t{0}}}));
    hub->SendSpawnRequest(0);
    // Both must be ready: our own soldier spawned and the host's alive. A shot at a dead player
    // would bring back no damage.
    ASSERT_TRUE(Until([&] { return roster->IsInit() && !other->IsDead(); }));
    CombatPlayer* me = roster->LocalPlayer();
    auto* firing = me->GetComponent<ShotController>();
    ASSERT_NE(firing, nullptr);
    // The component on our soldier has to be the one the rest of the program reaches through
    // Instance(), or the trigger would be held on the wrong controller.
    ASSERT_EQ(ShotController::Instance(), firing);

    // The other player walks to his place in the lane; we stand 10 from him
    // and look at him.
    TimeManager* clock = TimeManager::Instance();
    // The host has no soldier of its own to move, so it sends a ready-made transform. The stamp
    // comes from the network clock that our side also uses.
    NetworkTransform there;
    there.position = kTheirs;
    there.speed = {0, -90, 0};
    there.timeStamp = clock->NetworkTime() + 100;
    host->Raise(99, rt::Value(there.ToHashtable(false)), false);
    ASSERT_TRUE(
        Until([&] { return glm::distance(other->transform()->position(), kTheirs) < 0.1f; }));
    // What the battle session hands the soldier's control loop.
    me->GetComponent<SoldierController>()->Setup(
        SoldierControlSettings(rt::Table{{uint8_t{76}, int32_t{7}},
                                         {uint8_t{36}, false},
                                         {uint8_t{3}, 4.0f},
                                         {uint8_t{95}, 10.0f},
                                         {uint8_t{2}, 20.0f},
                                         {uint8_t{92}, 3.0f},
                                         {uint8_t{1}, 0.5f},
                                         {uint8_t{116}, int32_t{300}},
                                         {uint8_t{119}, 360.0f},
                                         {uint8_t{120}, 100.0f},
                                         {uint8_t{121}, 0.1f}}));
    auto* look = me->GetComponent<SoldierCamera>();
    look->x = 90;  // along +x
    look->y = 0;
    // He is put back and his speed cleared in every step, so that neither falling nor sliding
    // carries him off. The wait ends when the host has heard him within 0.05 of the place, which
    // shows that his position has been through the server before he fires.
    ASSERT_TRUE(Until([&] {
        me->transform()->SetPosition(kMine);
        if (CharacterMotor* motor = me->GetComponent<CharacterMotor>())
            motor->movement.velocity = glm::vec3(0);
        const std::optional<glm::vec3> heard = HeardAt();
        return heard && glm::distance(*heard, kMine) < 0.05f;
    }));
    // The weapon can arrive later than the soldier, and its type and ammunition are read below.
    ASSERT_TRUE(Until([&] { return firing->CurrentWeapon() != nullptr; }));
    const WeaponType type = firing->CurrentWeapon()->Type();

    // The shots are copied as they are fired, so they can be examined after the firing is over.
    std::vector<Shot> sent;
    auto shots = firing->OnShotEvent.Subscribe([&](const Shot* s) {
        if (s)
            sent.push_back(*s);
    });
    // Several hits may land before the trigger is released. With two hits of 12, firstHurt is 12
    // and hurt is 24. The floating number is looked up by the first hit, because each number shows
    // one hit and not the sum.
    int32_t hurt = 0;
    int32_t firstHurt = 0;
    PlayerHitZone zone = PlayerHitZone::BASE;
    auto damage = roster->OnShotDamage.Subscribe(
        [&](int32_t amount, engine::Transform* at, bool, PlayerHitZone z) {
            // Damage to anyone else is ignored, so hurt becomes positive through the host's
            // soldier alone.
            if (at == other->transform()) {
                if (hurt == 0)
                    firstHurt = amount;
                hurt += amount;
                zone = z;
            }
        });
    // The battle scene's effects, with the floating number's template.
    engine::Resources::RegisterPrefab("WeaponEffects/DamageInfo", [] {
        engine::GameObject* o = engine::GameObject::Create("DamageInfo");
        // Long enough for the number to be still visible when it is read after the firing.
        o->AddComponent<WeaponsEffectsPool::ReturnToPoolAfterSeconds>()->returnToPoolDelay = 60;
        o->AddComponent<DamageInfo>();
        engine::GameObject* text = engine::GameObject::Create("Text", o->transform());
        text->AddComponent<engine::TextMesh>();
        text->AddComponent<engine::MeshRenderer>()->SetMaterial(
            std::make_shared<engine::Material>());
        return o;
    });
    FxHooks::invertBillboard = [](engine::GameObject*) {};
    FxServices::CreateEffectManager();
    // Read before the trigger is pressed, as the mark against which the spent cartridge is
    // measured.
    const int32_t loaded = firing->CurrentWeapon()->LoadedAmmo();
    // The server keeps the weapon's pace by its own clock: a shot that
    // arrives too soon after the last is refused, and the next one counts.
    const size_t refusals = local.Battles().Refusals().size();
    std::string otherRefusal;
    firing->SetIsShooting(true);
    // Keeps him in place while he fires and ends on the first damage or on a refusal for another
    // reason than pace. Such a refusal would come back with every shot, so stopping at once gives
    // its reason instead of a bare timeout.
    const bool hit = Until([&] {
        me->transform()->SetPosition(kMine);
        for (size_t i = refusals; i < local.Battles().Refusals().size(); ++i)
            if (local.Battles().Refusals()[i].why != "faster than the weapon fires")
                otherRefusal = local.Battles().Refusals()[i].why;
        return hurt > 0 || !otherRefusal.empty();
    });
    // Released whether or not he hit, so that no more shots go out while the results are checked.
    firing->SetIsShooting(false);
    // Checked before the hit, so the server's reason is printed even though the next line ends the
    // test.
    EXPECT_TRUE(otherRefusal.empty()) << otherRefusal;
    ASSERT_TRUE(hit) << "weapon " << static_cast<int>(type) << ", shots " << sent.size()
                     << ", target under the crosshair " << firing->TargetID();

    ASSERT_FALSE(sent.empty());
    // A fatal check, because the next line follows the pointer to the first target.
    ASSERT_TRUE(sent.front().HasPlayerTargets());
    EXPECT_EQ(sent.front().GetTarget()->TargetID, other->playerID);
    EXPECT_EQ(zone, PlayerHitZone::CABIN);
    // The server's damage floats over him as a number.
    std::vector<std::string> numbers;
    // Numbers that are switched off or have no text are left out, so what is compared is what a
    // player would see.
    for (DamageInfo* n : engine::FindObjectsOfType<DamageInfo>())
        if (n->gameObject()->activeInHierarchy() && n->textMesh())
            numbers.push_back(n->textMesh()->text());
    EXPECT_NE(std::find(numbers.begin(), numbers.end(), "-" + std::to_string(firstHurt)),
              numbers.end())
        << numbers.size() << " numbers";
    // The echo spent the cartridge.
    if (WeaponTypeHelper::HoldsAmmunition(type)) {
        // The cartridge is taken when the echo arrives and not when the trigger is pulled, so the
        // count is waited for and not read once. Weapons that hold no ammunition have nothing to
        // count.
        EXPECT_TRUE(Until([&] { return firing->CurrentWeapon()->LoadedAmmo() < loaded; }));
    }
    // The other player heard our shot with the damage it did.
    const rt::Table* echo = host->LastData(97);
    ASSERT_NE(echo, nullptr);
}

}  // namespace
