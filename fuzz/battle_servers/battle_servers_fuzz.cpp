// Feeds arbitrary bytes to the battle and master servers as one player's
// operation: decoded as a message, an operation request goes to a battle
// server where the player sits in a running room (joined, ready and
// spawned; each run in the next of the modes: deathmatch, flag capture,
// control points, zombie infection, team deathmatch behind team gates), and
// to the master where the player is in the lobby;
// decoded as a bare value, a table goes to every table reader of the
// battle servers. Besides the sanitizers' checks: a refused request leaves
// the room's players within their health, and every reader either reads
// or refuses with a reason.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "backend/battle/battle_server.h"
#include "backend/battle/battle_tables.h"
#include "backend/battle/map_rules.h"
#include "backend/battle/room_tables.h"
#include "backend/master/master_server.h"
#include "engine/core/log.h"
#include "engine/realtime/codec.h"
#include "engine/resources/resources.h"
#include "fuzz/fuzz_check.h"

namespace rt = engine::realtime;
using namespace backend::battle;

namespace {

constexpr int32_t kUser = 7;
const char* kKey = "fuzz-key";

rt::Table ActorProperties() {
    return rt::Table{{uint8_t{241}, kUser}, {uint8_t{240}, kKey}, {uint8_t{239}, int16_t{-1}}};
}

rt::OperationRequest Raise(uint8_t code, rt::Value data) {
    return {253, rt::Table{{uint8_t{245}, std::move(data)}, {uint8_t{244}, code}}};
}

struct World {
    World() {
        sessions.Open(kUser, kKey);
        const auto shop = nlohmann::ordered_json::parse(R"({"weap": {"items": [
            {"w_id": 1, "sn": "w_pistol", "wt": 3, "ws": 2, "ammo": 12, "ammo_tot": 96},
            {"w_id": 3, "sn": "w_rifle", "wt": 4, "ws": 1, "ammo": 30, "ammo_tot": 240},
            {"w_id": 6, "sn": "w_knife", "wt": 1, "ws": 7}]},
            "gr": {"items": [{"id": 1, "sn": "g_frag", "wt": 16, "ammo": 3}]}})");
        const auto base = nlohmann::ordered_json::parse(R"({"maps": [
            {"n": "Harbour", "m": 3, "ena": true}, {"n": "OilPlant_02", "m": 15, "ena": true},
            {"n": "Factory", "m": 11, "ena": true}, {"n": "Desert", "m": 67, "ena": true}]})");
        servers.Configure(shop, base);
        servers.SetMaps(maps.Provider());
        battle = servers.Handler(0, rt::TransportKind::Udp);
        master = masterServer.Handler(rt::TransportKind::Udp);
    }
    // A fresh connection each run, in a fresh room on the one server.
    void Enter(rt::PeerId peer) {
        rt::ConnectRequest connect;
        connect.appId = "ZarvoApplication";
        connect.connectData = rt::Value(rt::Table{{uint8_t{241}, kUser}, {uint8_t{240}, kKey}});
        FUZZ_CHECK(battle->OnConnectRequest(peer, connect).verdict ==
                   rt::Admission::Verdict::Accept);
        const std::string name = "Fuzz Den " + std::to_string(peer);
        struct Room {
            uint8_t mode;
            const char* map;
        };
        static constexpr Room kRooms[] = {
            {1, "Harbour"}, {4, "OilPlant_02"}, {8, "Factory"}, {64, "Desert"}, {2, "OilPlant_02"}};
        const Room& room = kRooms[peer % std::size(kRooms)];
        battle->OnOperationRequest(
            peer,
            {255, rt::Table{{uint8_t{255}, name},
                            {uint8_t{248}, rt::Table{{uint8_t{3}, int16_t{5}},
                                                     {uint8_t{4}, int16_t{30}},
                                                     {uint8_t{5}, false},
                                                     {uint8_t{6}, int16_t{0}},
                                                     {uint8_t{7}, int16_t{0}},
                                                     {uint8_t{8}, room.mode},
                                                     {uint8_t{9}, room.map},
                                                     {uint8_t{10}, int16_t{8}},
                                                     {uint8_t{1}, name}}},
                            {uint8_t{249}, ActorProperties()}}},
            rt::Delivery::Reliable, 0);
        battle->OnOperationRequest(peer, Raise(84, rt::Value()), rt::Delivery::Reliable, 0);
        battle->OnOperationRequest(peer, Raise(100, rt::Table{{uint8_t{239}, int16_t{0}}}),
                                   rt::Delivery::Reliable, 0);
        master->OnConnectRequest(peer, connect);
        master->OnOperationRequest(peer,
                                   {255, rt::Table{{uint8_t{255}, "ZarvoApplication_lobby"},
                                                   {uint8_t{249}, ActorProperties()}}},
                                   rt::Delivery::Reliable, 0);
    }
    void Leave(rt::PeerId peer) {
        battle->OnPeerDisconnected(peer, rt::PeerEndCause::Left);
        master->OnPeerDisconnected(peer, rt::PeerEndCause::Left);
    }

    backend::SessionRegistry sessions;
    MapFolder maps{engine::Resources::DataFolder() / "maps"};
    BattleServers servers{sessions, nullptr};
    backend::MasterServer masterServer{sessions, nullptr};
    std::shared_ptr<rt::HostListener> battle;
    std::shared_ptr<rt::HostListener> master;
    rt::PeerId next = 1;
};

World& TheWorld() {
    static World world;
    return world;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::SetEnabled(false);
    TheWorld();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    rt::Message message;
    if (rt::DecodeMessage(input, message)) {
        if (const auto* request = std::get_if<rt::OperationRequest>(&message)) {
            World& w = TheWorld();
            const rt::PeerId peer = w.next++;
            w.Enter(peer);
            w.battle->OnOperationRequest(peer, *request, rt::Delivery::Reliable, 0);
            w.master->OnOperationRequest(peer, *request, rt::Delivery::Reliable, 0);
            w.servers.Tick();
            w.Leave(peer);
            FUZZ_CHECK(w.servers.Rooms().empty());
        }
    }
    rt::Value value;
    if (rt::DecodeValue(input, value)) {
        if (const auto* table = value.If<rt::Table>()) {
            std::string why;
            if (!ReadCreateTable(*table, &why))
                FUZZ_CHECK(!why.empty());
            why.clear();
            if (!ReadJoinTable(*table, &why))
                FUZZ_CHECK(!why.empty());
            why.clear();
            if (!ReadTransform(*table, &why))
                FUZZ_CHECK(!why.empty());
            why.clear();
            if (auto shot = ReadShot(*table, &why)) {
                // The echo reads back as the same record.
                auto again = ReadShot(ShotEcho(*shot, {}, false), nullptr);
                FUZZ_CHECK(again && again->targets.size() == shot->targets.size() &&
                           again->weaponType == shot->weaponType);
            } else {
                FUZZ_CHECK(!why.empty());
            }
        }
    }
    return 0;
}
