/*
 * Plays a complete three-player round through a battle room with no network and checks that the
 * seed alone decides how it goes. A host made of callbacks supplies the time and records what the
 * room sends and saves, so a battle becomes two lists of strings. The test builds three battles,
 * plays them out and compares the lists: equal for equal seeds, different for another seed.
 */
#include "backend/battle/battle_room.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/battle/map_rules.h"
#include "engine/resources/resources.h"
#include "tests/support/fresh_engine.h"

namespace {

using namespace backend::battle;
using engine::realtime::EventData;
using engine::realtime::ObjectArray;
using engine::realtime::Table;
using engine::realtime::TransportKind;
using engine::realtime::Value;

// The stars fill in a complete set of stats first; then the interval and the reach of the farthest
// band are replaced, so the round does not depend on how stars turn into those two figures.
WeaponStats Weapon(uint8_t type, int32_t interval, int32_t reach) {
    CatalogueWeapon w;
    w.type = type;
    w.ammo = 30;
    w.ammoTotal = 90;
    w.rapidity = w.distance = w.damage = w.deviation = 3;
    w.critPercent = 30;
    WeaponStats s = StatsOf(w);
    s.intervalMs = interval;
    s.bands[2].range = reach;
    return s;
}

// A whole deathmatch round between three players driven straight through
// the room, on a clock of its own; what every player heard, in order.
struct Battle {
    // The callbacks keep the address of this object, so a Battle has to stay where it was built
    // for as long as its room can call them.
    explicit Battle(uint32_t seed) {
        RoomHost host;
        host.send = [this](std::span<const PeerKey> to, const EventData& e, bool) {
            for (const PeerKey& k : to)
                heard.push_back(std::to_string(std::get<2>(k)) + ":" + std::to_string(e.code) +
                                " " + e.parameters.ToString());
        };
        host.nowMs = [this] { return now; };
        host.results = [this](uint32_t user, int32_t, Table save) {
            results.push_back(std::to_string(user) + " " + save.ToString());
        };
        RoomSettings settings;
        settings.name = "Seed Den";
        settings.map = "Harbour";
        settings.timeLimit = 1;
        settings.fragLimit = 50;
        room = std::make_unique<BattleRoom>(settings, GameParameters{}, maps.Get("Harbour"), seed,
                                            host);
        for (uint32_t user = 1; user <= 3; ++user) {
            ActorProfile p;
            p.userId = user;
            p.name = "P" + std::to_string(user);
            p.weapons = {Weapon(4, 100, 400), Weapon(3, 300, 400), Weapon(1, 500, 4)};
            room->Add({0, TransportKind::Udp, user}, p, Table{});
        }
    }
    void Raise(int32_t actor, uint8_t code, Table data) {
        const Value v(std::move(data));
        room->OnEvent(actor, code, &v, true);
    }
    void Play() {
        for (int32_t actor = 1; actor <= 3; ++actor)
            Raise(actor, 84, Table{});
        for (int round = 0; round < 60; ++round) {
            for (int32_t actor = 1; actor <= 3; ++actor) {
                Raise(actor, 100, Table{{uint8_t{239}, int16_t{0}}});
                // Everyone stands in the open lane and fires at the next one.
                Raise(actor, 99,
                      Table{{uint8_t{1}, -10.0f + 10.0f * static_cast<float>(actor)},
                            {uint8_t{2}, 0.5f},
                            {uint8_t{3}, 20.0f}});
                // The target wraps round with actor % 3 + 1: player 1 fires at 2, 2 at 3 and 3 at
                // 1.
                Table shot{{uint8_t{11}, Table{}},
                           {uint8_t{12}, Table{}},
                           {uint8_t{91}, uint8_t{4}},
                           {uint8_t{86}, ObjectArray{Value(Table{{uint8_t{94}, actor % 3 + 1},
                                                                 {uint8_t{68}, uint8_t{1}}})}}};
                Raise(actor, 97, shot);
            }
            // The clock moves only here, from 1000 to 61000 over the sixty passes, which covers
            // the one-minute limit of the round.
            now += 1000;
            room->Tick();
        }
    }
    MapFolder maps{engine::Resources::DataFolder() / "maps"};
    int64_t now = 1000;
    std::unique_ptr<BattleRoom> room;
    std::vector<std::string> heard;
    std::vector<std::string> results;
};

TEST(BattleRoomDeterminismTest, OneSeedReplaysOneBattleAndAnotherSeedPlaysAnother) {
    test::FreshEngine fresh;
    Battle first(42), again(42), other(43);
    first.Play();
    again.Play();
    other.Play();
    ASSERT_FALSE(first.heard.empty());
    EXPECT_EQ(first.heard, again.heard);
    EXPECT_EQ(first.results, again.results);
    EXPECT_NE(first.heard, other.heard);
    // The minute ran out within the sixty seconds: one time over, results for all three.
    EXPECT_EQ(first.results.size(), 3u);
    EXPECT_TRUE(first.room->Paused());
    size_t kills = 0;
    // A line is the user, a colon, the code and the data, so "1:95 " picks the kills as player 1
    // heard them, and a kill sent to all three counts once.
    for (const auto& line : first.heard)
        kills += line.starts_with("1:95 ");
    EXPECT_GT(kills, 0u);
}

}  // namespace
