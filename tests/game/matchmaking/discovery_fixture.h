#pragma once
// Discovery against the local backend's battle servers (three on the
// loopback network), scripted battle servers beside them (one that is
// full, one that never admits a connection), the signed-in player on the
// game-logic server, and the map catalogue the backend serves.

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/web_api/catalogues.h"
#include "engine/realtime/host.h"
#include "engine/resources/resources.h"
#include "game/foundation/configuration.h"
#include "game/matchmaking/battle_servers_manager.h"
#include "game/matchmaking/map_list.h"
#include "game/matchmaking/room_list_manager.h"
#include "game/net/server_config_manager.h"
#include "game/net/web_urls.h"
#include "tests/game/net/realtime/game_logic_fixture.h"
#include "tests/support/recording_client.h"

namespace test {

// A battle server that admits, answers the lobby join, lists its rooms and
// answers the actor count with the actors and capacity the test sets.
class ScriptedBattle : public engine::realtime::HostListener {
public:
    void OnOperationRequest(engine::realtime::PeerId peer,
                            const engine::realtime::OperationRequest& request,
                            engine::realtime::Delivery, uint8_t) override {
        using engine::realtime::Table;
        using engine::realtime::Value;
        if (request.code == 255) {
            ++lobbyJoins;
            host->SendOperationResponse(peer, {255, 0, {}, Table{{uint8_t{254}, int32_t{-1}}}});
            host->SendEvent(peer, {252, Table{{uint8_t{245}, rooms}}}, true);
        } else if (request.code == 253) {
            const uint8_t* code = request.parameters.GetIf<uint8_t>(uint8_t{244});
            if (code && *code == 83)
                host->SendEvent(
                    peer,
                    {83,
                     Table{{uint8_t{245}, Table{{uint8_t{75}, actors}, {uint8_t{28}, capacity}}}}},
                    true);
        }
    }

    engine::realtime::Host* host = nullptr;
    engine::realtime::Table rooms;
    int32_t actors = 1;  // the probe itself
    int32_t capacity = 100;
    int lobbyJoins = 0;
};

class DiscoveryTest : public GameLogicTest {
protected:
    static constexpr uint32_t kUser = 21;

    DiscoveryTest() : GameLogicTest(1) {}
    struct RealSocketsTag {};
    explicit DiscoveryTest(RealSocketsTag) : GameLogicTest(RealSockets{}) {}

    void SetUp() override {
        ASSERT_TRUE(started);
        ASSERT_TRUE(SignInAs(kUser));
        LoadMaps();
        BattleServersManager::RegisterWithHub();
        Configuration::SetEnableMasterRL(false);
        full.host = &fullHost;
        normal.host = &normalHost;
        full.actors = 9;  // eight players and the probe
        full.capacity = 8;
        ASSERT_TRUE(fullHost.Listen("10.7.7.1:5056"));
        ASSERT_TRUE(normalHost.Listen("10.7.7.3:5056"));
        ASSERT_TRUE(silentHost.Listen("10.7.7.2:5056"));
    }

    static void LoadMaps() {
        backend::Catalogues catalogues;
        std::string error;
        if (!catalogues.Load(engine::Resources::DataFolder() / "backend" / "catalogues", &error))
            ADD_FAILURE() << error;
        const auto answer = catalogues.Answer(backend::CatalogueKind::Base, "shop", "0");
        MapList::Instance()->InitBaseList(nlohmann::json::parse(answer.at("maps").dump()));
    }

    BattleServersManager* Manager() { return BattleServersManager::Instance(); }

    // Frames until the condition holds; the scripted servers that answer are
    // serviced with each frame (the silent one never is).
    bool Run(const std::function<bool()>& done) {
        return Drive([&] {
            fullHost.Service();
            normalHost.Service();
            for (auto& c : clients)
                c->Service();
            if (alsoService)
                alsoService();
            return done();
        });
    }

    // Frames whose game time follows the wall clock, as in the program, for
    // links whose delays are real time (real sockets, a slowed loopback).
    bool RunInRealTime(const std::function<bool()>& done) {
        auto last = std::chrono::steady_clock::now();
        const auto deadline = last + std::chrono::seconds(20);
        while (!done()) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline)
                return false;
            runtime.Step(std::chrono::duration<double>(now - last).count());
            last = now;
            server.local.Service();
            std::this_thread::yield();
        }
        return true;
    }

    // The backend's battle servers, in the sign-in list's order.
    static std::vector<BattleServersManager::ServerPtr> BackendServers() {
        const auto* list = Torva::Network::Config::ServerConfigManager::Instance()->GetServers(
            Torva::Network::Config::ServerConf::ServerNetworkType::Battle);
        return list ? *list : std::vector<BattleServersManager::ServerPtr>{};
    }

    // The battle list replaced by these "host:port" entries (the backend's
    // own among them where the test names them); the other kinds stay.
    static void SetBattleServers(const std::vector<std::string>& addresses) {
        using Torva::Network::Config::ServerConfigManager;
        using Torva::Network::Config::ServerConf::ServerNetworkType;
        std::vector<GameLogic::JSON::JSON_SrvItem> items;
        for (ServerNetworkType type :
             {ServerNetworkType::GameLogic, ServerNetworkType::Master, ServerNetworkType::Clan}) {
            if (const auto* list = ServerConfigManager::Instance()->GetServers(type))
                for (const auto& s : *list)
                    items.push_back({s->ID, static_cast<int32_t>(type), s->HostV4(), s->HostV6,
                                     s->TcpPort, s->UdpPort});
        }
        int32_t id = 100;
        for (const std::string& a : addresses) {
            const size_t colon = a.rfind(':');
            const int32_t port = std::stoi(a.substr(colon + 1));
            items.push_back({id++, static_cast<int32_t>(ServerNetworkType::Battle),
                             a.substr(0, colon), "", port, port});
        }
        ServerConfigManager::Instance()->Update(items, WebUrls::CurrentRegion());
    }

    std::string BattleAddress(size_t index) const {
        for (const auto& e : local.Endpoints())
            if (e.role == backend::ServerRole::Battle && e.index == index &&
                e.transport == engine::realtime::TransportKind::Udp)
                return e.address;
        return {};
    }

    // A player of the backend in a battle server's lobby.
    RecordingClient& InLobby(uint32_t user, size_t serverIndex) {
        const std::string key = "key-" + std::to_string(user);
        local.Web().Sessions().Open(user, key);
        local.Api().State().SetPlayerName(user, "Player" + std::to_string(user));
        clients.push_back(std::make_unique<RecordingClient>(server_clock(), server.network,
                                                            static_cast<int32_t>(user), key));
        RecordingClient& c = *clients.back();
        EXPECT_TRUE(c.Connect(BattleAddress(serverIndex)));
        EXPECT_TRUE(Run([&] { return c.Connected(); }));
        c.JoinLobby();
        EXPECT_TRUE(Run([&] { return c.Count(252) > 0; }));
        return c;
    }

    // A player of the backend who made a room on a battle server and stays
    // in it.
    RecordingClient& RoomOwner(uint32_t user, size_t serverIndex, const std::string& room,
                               uint8_t mode, int16_t capacity, const std::string& map = "Harbour") {
        using engine::realtime::Table;
        RecordingClient& c = InLobby(user, serverIndex);
        Table t{{uint8_t{3}, int16_t{5}}, {uint8_t{4}, int16_t{30}}, {uint8_t{5}, false},
                {uint8_t{6}, int16_t{0}}, {uint8_t{7}, int16_t{99}}, {uint8_t{13}, int16_t{1}},
                {uint8_t{8}, mode},       {uint8_t{9}, map},         {uint8_t{10}, capacity},
                {uint8_t{1}, room}};
        const size_t before = c.answers.size();
        c.JoinRoom(room, std::move(t));
        EXPECT_TRUE(Run([&] { return c.answers.size() > before; }));
        EXPECT_EQ(c.answers.back().returnCode, 0) << c.answers.back().debugMessage;
        return c;
    }
    engine::ClockSource& server_clock() { return server.clock; }

    // Runs one query to its first end; its result.
    std::optional<bool> QueryOnce(bool infinite = false, bool realTime = false) {
        std::optional<bool> result;
        auto sub = Manager()->OnRefreshServers.Subscribe([&](bool ok) {
            if (!result)
                result = ok;
        });
        Manager()->QueryBattleServers(infinite);
        const auto got = [&] { return result.has_value(); };
        if (!(realTime ? RunInRealTime(got) : Run(got)))
            return std::nullopt;
        return result;
    }

    bool Queued(ErrorInfo::CODE code) const {
        for (auto c : ConnectionManager::Instance()->QueuedErrors())
            if (c == code)
                return true;
        return false;
    }

    ScriptedBattle full;
    ScriptedBattle normal;
    engine::realtime::HostListener silent;
    engine::realtime::Host fullHost{full, server.network};
    engine::realtime::Host normalHost{normal, server.network};
    engine::realtime::Host silentHost{silent, server.network};
    std::vector<std::unique_ptr<RecordingClient>> clients;
    std::function<void()> alsoService;
};

}  // namespace test
