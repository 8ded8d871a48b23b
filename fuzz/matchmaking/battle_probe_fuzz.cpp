// Feeds arbitrary bytes, read as a realtime value, to a battle-server probe
// as the parameters of the events it reads (room list, room list update,
// actor count) and as a server state from the master's list. The readers
// drop what they cannot read; an exception, a crash or a sanitizer finding
// is a fault.

#include <cstdint>
#include <memory>
#include <span>

#include "engine/core/log.h"
#include "engine/realtime/codec.h"
#include "game/matchmaking/battle_server_info_listener.h"
#include "game/matchmaking/room_list_manager.h"

namespace rt = engine::realtime;
using Torva::Network::Config::ServerConf::ServerConfig;
using Torva::Network::Config::ServerConf::ServerNetworkType;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::Log::SetEnabled(false);
    rt::Value value;
    if (!rt::DecodeValue(std::span<const uint8_t>(data, size), value))
        return 0;
    const rt::Table* table = value.If<rt::Table>();
    if (!table)
        return 0;
    static auto server = std::make_shared<ServerConfig>(
        GameLogic::JSON::JSON_SrvItem{1, 2, "127.0.0.1", "", 5056, 5056}, "eu",
        ServerNetworkType::Battle);
    BattleServerInfoListener probe(server, rt::TransportKind::Udp);
    for (uint8_t code : {uint8_t{252}, uint8_t{251}, uint8_t{83}})
        probe.OnEvent(rt::EventData{code, *table});
    probe.ProcessServerStateFromMaster(*table);
    (void)RoomListManager::Instance()->GetAvailRooms(MapMode::MODE::NONE, "Default", 1000);
    RoomListManager::Instance()->Clear();
    return 0;
}
