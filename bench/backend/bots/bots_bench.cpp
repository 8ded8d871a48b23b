// A battle room full of bots, ticked as the backend's service loop ticks it
// (the bots' turn, then the room's), and the navigation queries they make.

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/battle/map_rules.h"
#include "backend/bots/bot_director.h"
#include "engine/maps/map_data.h"
#include "engine/resources/resources.h"

namespace {

namespace bb = backend::battle;

constexpr int16_t kBots = 16;

// One room of kBots bots on a map, on a clock the benchmark moves.
struct Room {
    explicit Room(const std::string& mapName) {
        const auto data = engine::Resources::DataFolder();
        maps = std::make_unique<bb::MapFolder>(data / "maps");
        backend::bots::BotSettings settings;
        settings.fill[2] = kBots;
        settings.skills = {backend::bots::BotSkill{}};
        settings.names = {"Bench"};
        director = std::make_unique<backend::bots::BotDirector>(
            settings, data / "maps", maps->Provider(), [this] { return now; });
        std::ifstream shop(data / "backend" / "catalogues" / "shop.json");
        if (!director->Configure(nlohmann::ordered_json::parse(shop)))
            throw std::runtime_error("shop catalogue");
        bb::RoomSettings rs;
        rs.name = "Bench";
        rs.mode = 2;
        rs.map = mapName;
        rs.maxPlayers = kBots;
        rs.timeLimit = 60;
        rs.fragLimit = 1000;
        bb::RoomHost host;
        host.send = [this](std::span<const bb::PeerKey> to, const engine::realtime::EventData& e,
                           bool) { director->Deliver(to, e); };
        host.nowMs = [this] { return now; };
        room = std::make_unique<bb::BattleRoom>(rs, bb::GameParameters{}, maps->Get(mapName), 7,
                                                std::move(host));
        director->RoomMade(0, *room, 7);
        director->Balance(*room, 0);
        if (room->Online() != kBots)
            throw std::runtime_error("the room did not fill");
        // Into the fight: ready, spawned, walking.
        for (int i = 0; i < 2000; ++i)
            Tick(5);
    }
    void Tick(int64_t stepMs) {
        now += stepMs;
        director->Tick(*room);
        room->Tick();
    }

    int64_t now = 1000;
    std::unique_ptr<bb::MapFolder> maps;
    std::unique_ptr<backend::bots::BotDirector> director;
    std::unique_ptr<bb::BattleRoom> room;
};

// Arg: milliseconds between ticks (the service loop runs about every one;
// at 100 every bot walks, sends its transform and thinks or fires in each).
void TickRoom(benchmark::State& state, const std::string& map) {
    Room room(map);
    const int64_t step = state.range(0);
    for (auto _ : state)
        room.Tick(step);
    int32_t kills = 0;
    for (const auto& a : room.room->Actors())
        kills += a.kills;
    state.counters["bots"] = kBots;
    state.counters["kills"] = kills;
}
void BM_BotRoomTick(benchmark::State& state) {
    TickRoom(state, "Harbour");
}
BENCHMARK(BM_BotRoomTick)->Arg(1)->Arg(20)->Arg(100)->Unit(benchmark::kMicrosecond);
// Bases behind team gates: paths left out of closed gates, found again as
// they open and shut.
void BM_BotRoomTickBehindGates(benchmark::State& state) {
    TickRoom(state, "OilPlant_02");
}
BENCHMARK(BM_BotRoomTickBehindGates)->Arg(20)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_NavPath(benchmark::State& state) {
    const auto folder = engine::Resources::DataFolder() / "maps";
    const auto data = engine::maps::ReadMapFile(engine::maps::MapFile(folder, "CapeTown_02"));
    if (!data)
        throw std::runtime_error("map");
    backend::bots::NavQuery query(backend::bots::NavMesh::Build(*data));
    std::mt19937 random(3);
    std::uniform_int_distribution<size_t> pick(0, data->spawns.size() - 1);
    std::vector<glm::vec3> corners;
    for (auto _ : state) {
        const bool found = query.Path(data->spawns[pick(random)].position,
                                      data->spawns[pick(random)].position, &corners);
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NavPath);

void BM_NavMeshBuild(benchmark::State& state) {
    const auto folder = engine::Resources::DataFolder() / "maps";
    const auto data = engine::maps::ReadMapFile(engine::maps::MapFile(folder, "Desert"));
    if (!data)
        throw std::runtime_error("map");
    for (auto _ : state)
        benchmark::DoNotOptimize(backend::bots::NavMesh::Build(*data));
}
BENCHMARK(BM_NavMeshBuild)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
