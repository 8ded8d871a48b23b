/*
 * Brings this client's program and a scripted peer into one battle room over the local server, for
 * tests that need a second player watching. SetUp signs in and installs the services; InBattle
 * then lets the peer open the room, connects this client to it, spawns both, and fills hub,
 * roster, them and me. StandAt and the shot helpers read those members, so InBattle has to succeed
 * first. Waiting goes through Until, which also runs the scripted peers' network work, and what
 * the peers recorded is the evidence of what the server passed on.
 */
#pragma once
// Two players of a room on the local battle server: this client's program
// and another player who speaks the protocol straight (and a third who
// joins late when a test asks). Both are alive in a deathmatch room.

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

namespace test {

namespace rt = engine::realtime;
using State = ServerListenerState;
using Torva::Network::Config::ServerConf::ServerConfig;
using Torva::Network::Config::ServerConf::ServerNetworkType;

inline constexpr uint32_t kPlayer = 501;
inline constexpr int32_t kOther = 77;
inline constexpr int32_t kLate = 78;
inline const std::string kRoom = "Red Heron Delta";

class TwoPlayerBattle : public GameLogicTest {
protected:
    void SetUp() override {
        // A fatal failure here makes gtest skip the test body but still run TearDown, so TearDown
        // has to cope with a half-built fixture.
        ASSERT_TRUE(started);
        BattleServerConnectionController::Install();
        WeaponsServices::Install();
        ASSERT_TRUE(SignInAs(kPlayer));
        ASSERT_TRUE(ConnectHub());
        // An empty scene under the map name that InBattle gives both in the room table and in the
        // join target.
        engine::Scenes::Register("Harbour", [] {});
        PoolWrapper::Instance()->Init();
        KXPlayerManager::RegisterCharacterTemplates();
    }
    void TearDown() override {
        // Both may be null: `other` is made in InBattle and `late` on the first LateSnapshotItems
        // call.
        for (auto* c : {other.get(), late.get()})
            if (c)
                c->peer.Disconnect();
    }

    // Picks the first Battle endpoint with index 0 over UDP and passes over the other roles and
    // transports. No match gives an empty string.
    std::string Endpoint() {
        for (const auto& e : local.Endpoints())
            if (e.role == backend::ServerRole::Battle && e.index == 0 &&
                e.transport == rt::TransportKind::Udp)
                return e.address;
        return {};
    }
    // Services both scripted peers before each check of the condition, so their answers and events
    // keep arriving while this client is being driven.
    bool Until(const std::function<bool()>& done) {
        return Drive([&] {
            for (auto* c : {other.get(), late.get()})
                if (c)
                    c->Service();
            return done();
        });
    }
    std::unique_ptr<RecordingClient> Player(int32_t id, const std::string& key) {
        // The session has to be open under this id and key before the client connects with them.
        // The checks below are EXPECT and not ASSERT because a function that returns a value
        // cannot use gtest's fatal assertions.
        local.Web().Sessions().Open(static_cast<uint32_t>(id), key);
        auto c = std::make_unique<RecordingClient>(server.clock, server.network, id, key);
        EXPECT_TRUE(c->Connect(Endpoint()));
        EXPECT_TRUE(Until([&] {
            // The client is not yet stored in `other` or `late`, so Until does not service it and
            // the condition has to.
            c->Service();
            return c->Connected();
        }));
        c->JoinLobby();
        EXPECT_TRUE(Until([&] {
            c->Service();
            // The lobby join is the first answer. A room join is therefore recognised by the
            // second one, as InBattle and LateSnapshotItems wait for.
            return c->answers.size() == 1;
        }));
        return c;
    }

    // The other player's deathmatch room with both of us alive in it.
    void InBattle() {
        other = Player(kOther, "other-key");
        // Key 9 carries the map and key 1 the room name; the late player later joins with key 1
        // alone. The casts fix the type each key and value is stored with.
        rt::Table room{{uint8_t{3}, int16_t{5}},  {uint8_t{4}, int16_t{30}},
                       {uint8_t{5}, false},       {uint8_t{6}, int16_t{0}},
                       {uint8_t{7}, int16_t{0}},  {uint8_t{13}, int16_t{1}},
                       {uint8_t{8}, uint8_t{1}},  {uint8_t{9}, "Harbour"},
                       {uint8_t{10}, int16_t{8}}, {uint8_t{1}, kRoom}};
        other->JoinRoom(kRoom, room);
        ASSERT_TRUE(Until([&] { return other->answers.size() == 2; }));
        ASSERT_EQ(other->answers.back().returnCode, 0);
        // Code 84 is both the request and its reply. Waiting for the reply finishes the peer's
        // entry before this client starts its own.
        other->Raise(84, std::nullopt);
        ASSERT_TRUE(Until([&] { return other->Count(84) == 1; }));

        BattleServerConnectionController* battle = BattleServerConnectionController::Instance();
        const std::string address = Endpoint();
        // Splits at the last colon, so "host:5055" gives the host "host" and the UDP port 5055.
        const size_t colon = address.rfind(':');
        GameLogic::JSON::JSON_SrvItem item;
        item.i = 1;
        item.t = static_cast<int32_t>(ServerNetworkType::Battle);
        item.h = address.substr(0, colon);
        item.udp = std::stoi(address.substr(colon + 1));
        battle->Connect(std::make_shared<ServerConfig>(item, "eu", ServerNetworkType::Battle));
        // The room join below is made from the lobby, so the connection has to get there first.
        ASSERT_TRUE(Until([&] { return battle->ListenerState() == State::JoinedToLobby; }));
        auto target = std::make_shared<ResponseRoom>();
        target->SetName(kRoom);
        target->SetMapSystemName("Harbour");
        // Join, not create: the peer has already opened a room of this name.
        target->RoomMode = RoomMode::Join;
        target->UserMax = 16;
        ASSERT_TRUE(battle->JoinRoom(target, false));
        // The network manager appears while the join is being driven, so its pointer is taken
        // after the wait.
        ASSERT_TRUE(Until([&] { return BattleNetworkManager::Instance() != nullptr; }));
        hub = BattleNetworkManager::Instance();
        FxServices::CreateEffectManager();
        roster = PlayerManager::Instance();
        ASSERT_NE(roster, nullptr);
        ASSERT_TRUE(Until([&] { return roster->GetPlayerByAuthID(kOther) != nullptr; }));
        them = roster->GetPlayerByAuthID(kOther);

        // Raw event 100 asks for the peer's spawn, as SendSpawnRequest does for this client below.
        // The last wait needs the peer alive in our roster too.
        other->Raise(100, rt::Value(rt::Table{{uint8_t{239}, int16_t{0}}}));
        // Answers for a HUD that this test does not have. It is set before our spawn request so
        // that it is in place when the spawn is handled.
        ServiceHooks::battleHudState = []() -> std::optional<int32_t> {
            return BattleNetworkManager::HUD_PLAY;
        };
        hub->SendSpawnRequest(0);
        ASSERT_TRUE(Until([&] { return roster->IsInit() && !them->IsDead(); }));
        // Fetched after IsInit holds, since the local player belongs to the initialised roster.
        me = roster->LocalPlayer();
        ASSERT_FALSE(me->IsDead());
    }

    // Both players where the server has them: we stand at `mine`, the other
    // player walks to `theirs`.
    void StandAt(const glm::vec3& mine, const glm::vec3& theirs) {
        // Our own position is set on the transform and reaches the server through this client's
        // normal movement sending, while the peer's is sent as a raw event 99.
        me->transform()->SetPosition(mine);
        NetworkTransform t;
        t.position = theirs;
        t.timeStamp = TimeManager::Instance()->NetworkTime();
        other->Raise(99, rt::Value(t.ToHashtable(false)), false);
        // A second step on the same spot: his copy here then stops there.
        // After one step it would walk on past it at that step's speed,
        // through the spot between two frames of a busy machine.
        t.timeStamp += 1;
        other->Raise(99, rt::Value(t.ToHashtable(false)), false);
        // Waits for both directions: the peer's latest movement event carries our x to within
        // 0.01, and our copy of him is within 0.1 of his spot.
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
        // Counts over everything the peer has recorded, so a test for a new shot should compare
        // with a count taken before it. Key 254 names the acting player, which leaves out shots by
        // others.
        size_t n = 0;
        for (const auto& e : other->events)
            if (e.code == 97)
                if (const int32_t* actor = e.parameters.GetIf<int32_t>(uint8_t{254});
                    actor && *actor == me->playerID)
                    ++n;
        return n;
    }
    // Searches from the newest event back. The result points into the peer's recording, so copy it
    // before more events are received. Null means no shot of ours, or a newest one without a table
    // under key 245.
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
        // The late player joins on the first call; later calls reuse him and ask for a fresh
        // snapshot.
        if (!late) {
            late = Player(kLate, "late-key");
            late->JoinRoom(kRoom, rt::Table{{uint8_t{1}, kRoom}});
            EXPECT_TRUE(Until([&] { return late->answers.size() == 2; }));
        }
        // Counted before asking, so a reply left from an earlier call cannot end the wait: with 1
        // on record it waits for 2.
        const size_t asked = late->Count(84);
        late->Raise(84, std::nullopt);
        EXPECT_TRUE(Until([&] { return late->Count(84) == asked + 1; }));
        const rt::Table* snapshot = late->LastData(84);
        const rt::Table* items = snapshot ? snapshot->GetIf<rt::Table>(uint8_t{74}) : nullptr;
        // Returns a copy, and an empty table when the snapshot or its key 74 is absent.
        return items ? *items : rt::Table{};
    }

    std::unique_ptr<RecordingClient> other, late;
    // Borrowed pointers, null until InBattle fills them.
    BattleNetworkManager* hub = nullptr;
    KXPlayerManager* roster = nullptr;
    CombatPlayer* them = nullptr;
    CombatPlayer* me = nullptr;
};

}  // namespace test
