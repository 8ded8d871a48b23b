// The save a round leaves each player: its statistics agree with the round
// the room played, and the grenades thrown are the ones the save reports.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "backend/battle/battle_protocol.h"
#include "backend/battle/battle_room.h"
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

// Builds the stats through StatsOf from one fixed catalogue entry, then overwrites the fields the
// test depends on, so that only id, type and firing interval differ between the weapons made here.
WeaponStats Weapon(int32_t id, uint8_t type, int32_t interval) {
    CatalogueWeapon w;
    w.id = id;
    w.type = type;
    w.ammo = 30;
    w.ammoTotal = 90;
    w.rapidity = w.distance = w.damage = w.deviation = 3;
    WeaponStats s = StatsOf(w);
    s.id = id;
    s.intervalMs = interval;
    // Equal minimum and maximum leave no spread, and the same 45 in each band makes the damage
    // independent of the distance between shooter and target.
    for (DamageBand& band : s.bands)
        band.min = band.max = 45;
    s.bands[2].range = 400;
    return s;
}

// A missing key reads as 0, so a comparison with 0 cannot tell an absent entry from a zero one.
int32_t Count(const Table& t, const char* key) {
    const Value* v = t.Find(key);
    return v ? v->ToNumber<int32_t>() : 0;
}

// Drives a room directly, with no network: events go in through OnEvent, time moves only through
// now, and saves come back through host.results. The first round is fought and compared with the
// room's own counts; the second checks who gets a save at all.
TEST(RoundSaveTest, EachPlayersSaveAgreesWithTheRoundTheRoomPlayed) {
    test::FreshEngine fresh;
    MapFolder maps{engine::Resources::DataFolder() / "maps"};
    int64_t now = 1000;
    std::map<uint32_t, Table> saves;
    std::map<uint32_t, int32_t> rounds;
    RoomHost host;
    host.send = [](std::span<const PeerKey>, const EventData&, bool) {};
    host.nowMs = [&] { return now; };
    // Keyed by user, so a repeated save replaces the earlier one and saves.size() counts distinct
    // players, which both loops use to stop.
    host.results = [&](uint32_t user, int32_t round, Table save) {
        saves[user] = std::move(save);
        rounds[user] = round;
    };
    RoomSettings settings;
    settings.name = "Tally";
    settings.map = "Harbour";
    settings.mode = 1;
    settings.timeLimit = 1;
    settings.fragLimit = 50;
    BattleRoom room(settings, GameParameters{}, maps.Get("Harbour"), 7, host);
    // The order of adding matters: later code addresses actors 1 to 3 by number and expects actor
    // 1 to be user 1.
    for (uint32_t user = 1; user <= 3; ++user) {
        ActorProfile p;
        p.userId = user;
        p.name = "P" + std::to_string(user);
        p.weapons = {Weapon(300 + static_cast<int32_t>(user), 4, 100), Weapon(20, 3, 300),
                     Weapon(30, 1, 500)};
        // One of the two grenades is thrown, so a save reporting the stock carried instead of the
        // use would show 2, not 1. The id 12 is the key the use is looked up by.
        p.grenade = Weapon(12, weapon::kGrenade, 1000);
        p.grenades = 2;
        room.Add({0, TransportKind::Udp, user}, p, Table{});
    }
    auto raise = [&](int32_t actor, uint8_t code, Table data) {
        const Value v(std::move(data));
        room.OnEvent(actor, code, &v, true);
    };
    for (int32_t actor = 1; actor <= 3; ++actor)
        raise(actor, ev::kGameStateRequest, Table{});
    bool thrown = false;
    for (int second = 0; second < 70 && saves.size() < 3; ++second) {
        for (int32_t actor = 1; actor <= 3; ++actor) {
            raise(actor, ev::kSpawnRequest, Table{{uint8_t{239}, int16_t{0}}});
            // Sent after the spawn request so that actors 1, 2 and 3 stand at x 0, 10 and 20, the
            // places the shots are aimed at.
            raise(actor, ev::kMove,
                  Table{{uint8_t{1}, -10.0f + 10.0f * static_cast<float>(actor)},
                        {uint8_t{2}, 0.5f},
                        {uint8_t{3}, 20.0f}});
            // At the target's head, where he stands.
            const int32_t target = actor % 3 + 1;
            // Targets run in a ring: 1 shoots 2, 2 shoots 3, 3 shoots 1. In the first pass only
            // actor 3 has a target that has already asked to spawn.
            raise(
                actor, ev::kShot,
                Table{{uint8_t{11}, Table{{uint8_t{1}, -10.0f + 10.0f * static_cast<float>(target)},
                                          {uint8_t{2}, 0.5f + kBodyHeight + kHeadRadius},
                                          {uint8_t{3}, 20.0f}}},
                      {uint8_t{12}, Table{}},
                      {uint8_t{91}, uint8_t{4}},
                      {uint8_t{86}, ObjectArray{Value(Table{{uint8_t{94}, target},
                                                            {uint8_t{68}, uint8_t{1 | 32}}})}}});
        }
        // Actor 1 may have just been shot by actor 3, so the throw waits for a second in which he
        // is alive, and the flag keeps it to one.
        if (!thrown)
            for (const auto& a : room.Actors())
                if (a.number == 1 && a.alive) {
                    raise(1, ev::kLaunchGrenade, Table{});
                    thrown = true;
                }
        now += 1000;
        room.Tick();
    }
    ASSERT_TRUE(thrown);
    ASSERT_EQ(saves.size(), 3u);

    int32_t kills = 0, deaths = 0, wins = 0, losses = 0;
    // The loop ended with the tick that brought the last save, so the room's counters must still
    // be those of the saved round.
    for (const auto& a : room.Actors()) {
        SCOPED_TRACE(a.userId);
        const Table& save = saves.at(a.userId);
        EXPECT_EQ(rounds.at(a.userId), room.Round());
        const Table& totals = save.At(uint8_t{11}).As<Table>();
        EXPECT_EQ(Count(totals, "k"), a.kills);
        EXPECT_EQ(Count(totals, "d"), a.deaths);
        EXPECT_EQ(Count(totals, "w") + Count(totals, "l"), 1);
        EXPECT_EQ(Count(totals, "pt"), 1);
        // Every shot was aimed at the head: each kill is a head shot.
        EXPECT_EQ(Count(totals, "hs"), a.kills);
        // This holds only while nothing but head shots kills; a death by the grenade would break
        // it.
        EXPECT_EQ(Count(totals, "dhs"), a.deaths);
        EXPECT_GE(Count(totals, "sh"), Count(totals, "hi"));
        kills += a.kills, deaths += a.deaths;
        wins += Count(totals, "w"), losses += Count(totals, "l");
        // The weapon records hold the same kills.
        int32_t byWeapon = 0;
        for (const Value& v : save.At(uint8_t{10}).As<ObjectArray>())
            byWeapon += Count(v.As<Table>(), "k");
        EXPECT_EQ(byWeapon, a.kills);
        const Table& mode = save.At(uint8_t{12}).As<ObjectArray>().at(0).As<Table>();
        EXPECT_EQ(Count(mode, "m"), 1);
        const Table& map = save.At(uint8_t{13}).As<ObjectArray>().at(0).As<Table>();
        EXPECT_EQ(map.At("n").As<std::string>(), "Harbour");
        const Table& rating = save.At(uint8_t{30}).As<Table>();
        EXPECT_EQ(rating.At(uint8_t{34}).ToNumber<int32_t>(), a.kills);
        EXPECT_EQ(rating.At(uint8_t{35}).ToNumber<int32_t>(), a.deaths);
        // Only the thrower used a grenade.
        const Table* used = save.GetIf<Table>(uint8_t{81});
        // For the other two players the entry must be absent, not merely empty.
        ASSERT_EQ(used != nullptr, a.userId == 1);
        if (used) {
            EXPECT_EQ(used->At(int16_t{12}).ToNumber<int32_t>(), 1);
        }
    }
    // Without a kill the equality below would hold trivially as 0 = 0.
    EXPECT_GT(kills, 0);
    EXPECT_EQ(kills, deaths);
    // A free-for-all has one winner.
    EXPECT_EQ(wins, 1);
    EXPECT_EQ(losses, 2);

    // The next round: the third player never spawns in it (still on the
    // last round's results) and earns nothing of its end.
    const int32_t first = room.Round();
    // Emptied so that the size counts only the second round's saves.
    saves.clear();
    // Only spawn requests are sent now, with no shots, so the round ends by the clock alone. If
    // the third player were saved in the same tick as the others, the size would be 3 and the
    // check below would fail.
    for (int second = 0; second < 120 && saves.size() < 2; ++second) {
        for (int32_t actor = 1; actor <= 2; ++actor)
            raise(actor, ev::kSpawnRequest, Table{{uint8_t{239}, int16_t{0}}});
        now += 1000;
        room.Tick();
    }
    EXPECT_GT(room.Round(), first);
    EXPECT_EQ(saves.size(), 2u);
    EXPECT_EQ(saves.count(3), 0u);
}

}  // namespace
