#pragma once
// Battle servers of an in-process local backend on a loopback network and a
// manual clock, with players that speak the wire as the client does; and two
// of them spawned in one deathmatch room.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/battle/battle_room.h"
#include "backend/local/local_backend.h"
#include "engine/realtime/loopback.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/recording_client.h"

namespace test::battle_wire {

using engine::realtime::EventData;
using engine::realtime::ObjectArray;
using engine::realtime::StringArray;
using engine::realtime::Table;
using engine::realtime::TransportKind;
using engine::realtime::Value;

// A create table as the client's room settings write it.
inline Table CreateTable(const std::string& name, int16_t capacity = 16,
                         const std::string& password = {}, uint8_t mode = 1, int16_t minutes = 5,
                         const std::string& map = "Harbour") {
    Table t{{uint8_t{3}, minutes},    {uint8_t{4}, int16_t{30}}, {uint8_t{5}, false},
            {uint8_t{6}, int16_t{0}}, {uint8_t{7}, int16_t{0}},  {uint8_t{13}, int16_t{1}},
            {uint8_t{8}, mode},       {uint8_t{9}, map},         {uint8_t{10}, capacity},
            {uint8_t{1}, name}};
    if (!password.empty())
        t.Set(uint8_t{12}, password);
    return t;
}

// A join table: the name and the password (a null value when none was set).
inline Table JoinTable(const std::string& name,
                       std::optional<std::string> password = std::nullopt) {
    Table t{{uint8_t{1}, name}};
    t.Set(uint8_t{12}, password ? Value(*password) : Value());
    return t;
}

inline Table Point(float x, float y, float z) {
    return Table{{uint8_t{1}, x}, {uint8_t{2}, y}, {uint8_t{3}, z}};
}

inline Table Move(float x, float y, float z) {
    return Table{{uint8_t{1}, x},    {uint8_t{2}, y},     {uint8_t{3}, z},
                 {uint8_t{4}, 0.5f}, {uint8_t{5}, 90.0f}, {uint8_t{8}, int64_t{1}}};
}

// A direct-fire shot record with one player target.
inline Table Shot(uint8_t weaponType, int32_t target, uint8_t descriptor = 1) {
    return Table{
        {uint8_t{11}, Point(0, 1, 0)},
        {uint8_t{12}, Table{{uint8_t{19}, uint8_t{127}},
                            {uint8_t{20}, uint8_t{127}},
                            {uint8_t{21}, uint8_t{254}}}},
        {uint8_t{91}, weaponType},
        {uint8_t{8}, int64_t{0}},
        {uint8_t{86}, ObjectArray{Value(Table{{uint8_t{94}, target}, {uint8_t{68}, descriptor}})}}};
}

class BattleServerTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    void SetUp() override {
        backend::LocalBackendOptions options;
        options.udp = net;
        options.tcp = net;
        options.serviceThread = false;
        options.clock = &clock;
        options.battleServers = 2;
        options.bots = false;  // rooms hold only the players the test brings
        options.roundMinutes = roundMinutes;
        options.checkMoves = checkMoves;
        std::string error;
        ASSERT_TRUE(local.Start(options, &error)) << error;
        for (int32_t user : {7, 8, 9}) {
            local.Web().Sessions().Open(user, "key-" + std::to_string(user));
            local.Api().State().SetPlayerName(user, "Player-" + std::to_string(user));
        }
    }
    void TearDown() override { local.Stop(); }

    std::string Address(backend::ServerRole role, size_t index = 0) {
        for (const auto& e : local.Endpoints())
            if (e.role == role && e.index == index && e.transport == TransportKind::Udp)
                return e.address;
        return {};
    }

    bool RunUntil(const std::function<bool()>& done, int rounds = 5000) {
        for (int i = 0; i < rounds; ++i) {
            if (done())
                return true;
            Step();
        }
        return done();
    }
    void Step(int64_t nanos = 1000000) {
        for (auto& c : clients)
            c->Service();
        local.Service();
        clock.AdvanceNanos(nanos);
    }
    // Runs the servers' time on by whole seconds, keeping every link alive.
    void RunFor(double seconds) {
        const int steps = static_cast<int>(seconds * 20);
        for (int i = 0; i < steps; ++i)
            Step(50000000);
    }

    test::RecordingClient& Client(int32_t user) {
        clients.push_back(std::make_unique<test::RecordingClient>(clock, net, user,
                                                                  "key-" + std::to_string(user)));
        for (auto& c : clients)
            for (int32_t other : {7, 8, 9})
                if (other != c->userId)
                    c->forbidden.push_back("key-" + std::to_string(other));
        return *clients.back();
    }

    // Connected to a battle server and in its lobby (the room list arrived).
    test::RecordingClient& InLobby(int32_t user, size_t server = 0) {
        auto& c = Client(user);
        EXPECT_TRUE(c.Connect(Address(backend::ServerRole::Battle, server)));
        EXPECT_TRUE(RunUntil([&] { return c.Connected(); }));
        c.JoinLobby();
        EXPECT_TRUE(RunUntil([&] { return c.Count(252) == 1; }));
        return c;
    }

    // The answer of a room join or create.
    const engine::realtime::OperationResponse* Enter(test::RecordingClient& c,
                                                     const std::string& name, Table properties) {
        const size_t before = c.answers.size();
        c.JoinRoom(name, std::move(properties));
        EXPECT_TRUE(RunUntil([&] { return c.answers.size() > before; }));
        return c.LastAnswer(255);
    }

    static int32_t ActorOf(const EventData& e) {
        const int32_t* a = e.parameters.GetIf<int32_t>(uint8_t{254});
        return a ? *a : 0;
    }

    // The rooms' own time limits unless a test takes the seed data's.
    int16_t roundMinutes = 0;
    // Tests place soldiers where they need them unless they test the moves.
    bool checkMoves = false;
    engine::ManualClock clock;
    std::shared_ptr<engine::realtime::LoopbackNetwork> net =
        std::make_shared<engine::realtime::LoopbackNetwork>(clock);
    backend::LocalBackend local;
    std::vector<std::unique_ptr<test::RecordingClient>> clients;
};

// Two players in a deathmatch on Harbour, in the open between two rows of
// containers, or with a container between them.
class BattleRoomTest : public BattleServerTest {
protected:
    void SetUp() override {
        BattleServerTest::SetUp();
        a = &InLobby(7);
        b = &InLobby(8);
        ASSERT_EQ(Enter(*a, "Duel Den", CreateTable("Duel Den", 8, {}, 1, minutes))->returnCode, 0);
        ASSERT_EQ(Enter(*b, "Duel Den", JoinTable("Duel Den"))->returnCode, 0);
        for (auto* c : {a, b})
            c->Raise(84, std::nullopt);
        ASSERT_TRUE(RunUntil([&] { return a->Count(84) == 1 && b->Count(84) == 1; }));
        for (auto* c : {a, b})
            c->Raise(100, Value(Table{{uint8_t{239}, int16_t{0}}}));
        ASSERT_TRUE(RunUntil([&] { return a->Count(100) == 2 && b->Count(100) == 2; }));
    }
    void Place(test::RecordingClient& c, float x, float z) {
        const size_t seen = (&c == a ? b : a)->Count(99);
        c.Raise(99, Value(Move(x, 0.5f, z)), false);
        ASSERT_TRUE(RunUntil([&] { return (&c == a ? b : a)->Count(99) == seen + 1; }));
    }
    void InTheOpen() {
        Place(*a, -10, 20);
        Place(*b, 10, 20);
    }
    // Past the rewind a shot is judged only where the players stand now.
    void Settle() { RunFor(static_cast<double>(backend::battle::kShotRewindMs) / 1000.0 + 0.1); }
    int16_t minutes = 5;
    test::RecordingClient* a = nullptr;
    test::RecordingClient* b = nullptr;
};

}  // namespace test::battle_wire
