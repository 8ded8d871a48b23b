// Bots against a real room on an open floor: what they take from the ground
// and what they throw and launch, checked by what the room itself does.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "backend/battle/battle_protocol.h"
#include "backend/battle/battle_room.h"
#include "backend/battle/battle_tables.h"
#include "backend/battle/map_rules.h"
#include "backend/battle/weapon_rules.h"
#include "backend/bots/bot_player.h"
#include "backend/bots/nav_mesh.h"
#include "engine/maps/map_data.h"

namespace {

namespace rt = engine::realtime;
namespace bb = backend::battle;
using rt::EventData;
using rt::Table;
using rt::Value;

// A gun whose figures drop by 4 from band to band. A hit of 14 gives {15, 14, 18}, {30, 10, 14}
// and {60, 6, 10}.
bb::WeaponStats Gun(const std::string& name, uint8_t type, int32_t hit, int32_t intervalMs) {
    bb::WeaponStats w;
    w.systemName = name;
    w.type = type;
    w.intervalMs = intervalMs;
    w.reloadMs = 1500;
    w.magazine = 30;
    w.totalAmmo = 300;
    w.bands[0] = {15, hit, hit + 4};
    w.bands[1] = {30, hit - 4, hit};
    w.bands[2] = {60, hit - 8, hit - 4};
    w.spreadMin = 0.5f;
    w.spreadMax = 2.0f;
    return w;
}

// The gun bots start with in several tests, and the one every test-driven player carries.
bb::WeaponStats Weak() {
    return Gun("mg_weak", bb::weapon::kMachineGun, 14, 150);
}
// Better than the weak gun on both counts, 30 against 14 a hit and 100 ms against 150 between
// shots, so the choice between them is clear.
bb::WeaponStats Strong() {
    return Gun("mg_strong", bb::weapon::kMachineGun, 30, 100);
}

// Starts from Gun and replaces the first band only. The other two keep the values made from a hit
// of 80: {30, 76, 80} and {60, 72, 76}.
bb::WeaponStats Explosive(const std::string& name, uint8_t type, int32_t velocity) {
    bb::WeaponStats w = Gun(name, type, 80, 800);
    w.velocity = velocity;
    w.lifeMs = 5000;
    w.radius = 6;
    w.bands[0] = {30, 80, 90};
    return w;
}

engine::maps::MapObject Floor() {
    engine::maps::MapObject o;
    o.shape.kind = engine::maps::Shape::Kind::Box;
    o.shape.size = {120, 1, 120};
    // Lowered by half its thickness of 1, which puts the walking surface at height 0.
    o.position = {0, -0.5f, 0};
    return o;
}

// One open floor, a deathmatch room on it, bots the fixture runs and
// players the test drives itself.
struct Floorplay {
    // Builds one world for both sides: the map data gives the navigation mesh the bots walk on and
    // the rules the room enforces. `lay` lets a test add kits or weapons before the rules become
    // const. The seed feeds the bots' random source and the room alike.
    explicit Floorplay(std::function<void(bb::BattleMap&)> lay, uint32_t seed = 5) : random(seed) {
        engine::maps::MapData data;
        data.objects = {Floor()};
        nav = std::make_unique<backend::bots::NavQuery>(backend::bots::NavMesh::Build(data));
        auto rules = std::make_shared<bb::BattleMap>(*bb::MapRulesOf(data));
        // Replaces the spawns with a single one at the centre, so every actor starts from a known
        // spot and offsets in the tests can be worked out.
        rules->spawns = {{0, 127, {0, 0.5f, 0}, 0}};
        lay(*rules);
        map = rules;
        // The weapons the bots can look up by name. A test that lays out another weapon has to add
        // it here as well.
        arsenal = {{Weak().systemName, Weak()}, {Strong().systemName, Strong()}};
        // Holds plain pointers to members of this fixture, and the callbacks below capture `this`,
        // so a Floorplay must stay where it was built.
        shared = {map.get(), nav.get(), &random, bb::mode::kDeathmatch, nullptr, &arsenal};
        bb::RoomHost host;
        host.send = [this](std::span<const bb::PeerKey> to, const EventData& e, bool) {
            // The third part of a peer key is the number AddBot and AddPlayer gave out, and it
            // picks the inbox. Test-driven players get inboxes too, but nothing reads them.
            for (const bb::PeerKey& k : to)
                inbox[static_cast<int32_t>(std::get<2>(k))].push_back(e);
            // Once per send, however many peers receive it, so counts taken from `heard` are
            // counts of events and not of deliveries.
            heard.push_back(e);
        };
        host.nowMs = [this] { return now; };
        host.refuse = [this](uint32_t user, uint8_t code, const std::string& why) {
            refused.push_back(std::to_string(user) + ":" + std::to_string(code) + " " + why);
        };
        // The room's catalogue: which weapon a type laid out on the map turns into. Types other
        // than these two have none.
        host.weaponOfType = [](uint8_t type) -> std::optional<bb::WeaponStats> {
            if (type == bb::weapon::kMachineGun)
                return Strong();
            if (type == bb::weapon::kHandGun)
                return Gun("pistol_poor", bb::weapon::kHandGun, 6, 400);
            return std::nullopt;
        };
        bb::RoomSettings settings;
        settings.name = "Floor";
        settings.map = "Floor";
        settings.mode = bb::mode::kDeathmatch;
        settings.timeLimit = 30;
        settings.fragLimit = 100;
        room = std::make_unique<bb::BattleRoom>(settings, bb::GameParameters{}, map, seed, host);
    }

    // Adds the actor to the room and a BotPlayer to act for it. Both are given the same weapons
    // and grenades, because each keeps its own account of them.
    int32_t AddBot(std::vector<bb::WeaponStats> arms, std::optional<bb::WeaponStats> grenade = {},
                   int32_t grenades = 0) {
        // One number serves as user id, peer key, inbox key and key in `bots`. The actor number
        // returned to the test comes from the room and is a separate thing.
        const uint32_t peer = nextPeer++;
        bb::ActorProfile p;
        p.userId = peer;
        p.name = "Bot" + std::to_string(peer);
        p.weapons = arms;
        p.grenade = grenade;
        p.grenades = grenades;
        const int32_t actor = room->Add({0, rt::TransportKind::Udp, peer}, p, Table{});
        bots[static_cast<int32_t>(peer)] = std::make_unique<backend::bots::BotPlayer>(
            actor, arms, backend::bots::BotSkill{}, grenade, grenades);
        // The bot learns the state of the room from the join answer before any step lets it hear
        // events or act.
        bots[static_cast<int32_t>(peer)]->Joined(room->JoinAnswer(actor), now);
        return actor;
    }

    // A player the test moves itself: in play at `at`, standing still.
    int32_t AddPlayer(const glm::vec3& at) {
        const uint32_t peer = nextPeer++;
        bb::ActorProfile p;
        p.userId = peer;
        p.name = "P" + std::to_string(peer);
        p.weapons = {Weak()};
        const int32_t actor = room->Add({0, rt::TransportKind::Udp, peer}, p, Table{});
        // The order matters: the state request first, then the spawn, then the move that takes the
        // player from the shared spawn to its place.
        room->OnEvent(actor, bb::ev::kGameStateRequest, nullptr, true);
        Raise(actor, bb::ev::kSpawnRequest, Table{{bb::key::kTeam, int16_t{0}}});
        Place(actor, at);
        return actor;
    }
    // Moves the actor with an ordinary move event, so the room handles it by the same path as a
    // player's own movement.
    void Place(int32_t actor, const glm::vec3& at) {
        Raise(actor, bb::ev::kMove,
              Table{{bb::tf::kX, at.x},
                    {bb::tf::kY, at.y},
                    {bb::tf::kZ, at.z},
                    {bb::tf::kRotationX, 0.0f},
                    {bb::tf::kRotationY, 0.0f}});
    }
    void Raise(int32_t actor, uint8_t code, Table data) {
        // The room gets a pointer to this local value, which lives until the call returns.
        const Value v(std::move(data));
        room->OnEvent(actor, code, &v, true);
    }
    // One hit of the player's weapon on a target standing in the open.
    void Hit(int32_t shooter, int32_t target) {
        // The shooter has to be in the room, as the view is used unchecked. The shot starts 1.6
        // above its position and names the weapon type AddPlayer gave it.
        const auto view = Of(shooter);
        Raise(shooter, bb::ev::kShot,
              Table{{bb::shot::kPosition, bb::PointTable(view->position + glm::vec3(0, 1.6f, 0))},
                    {bb::shot::kRotation, Table{{bb::shot::kNormalX, uint8_t{127}},
                                                {bb::shot::kNormalY, uint8_t{127}},
                                                {bb::shot::kNormalZ, uint8_t{254}}}},
                    {bb::shot::kWeaponType, bb::weapon::kMachineGun},
                    {bb::shot::kTimestamp, now},
                    {bb::shot::kTargets,
                     rt::ObjectArray{Value(Table{{bb::shot::kTargetId, target},
                                                 {bb::shot::kDescriptor, bb::kTargetPlayer}})}}});
    }

    // A snapshot copied from the room, empty when the actor is gone. Ask again after each change
    // rather than keep it.
    std::optional<bb::BattleRoom::ActorView> Of(int32_t actor) const {
        for (const auto& a : room->Actors())
            if (a.number == actor)
                return a;
        return std::nullopt;
    }
    // Searches by actor number because the map is keyed by peer. An unknown number throws, which
    // fails the test at once.
    const backend::bots::BotPlayer& Bot(int32_t actor) const {
        for (const auto& [peer, bot] : bots)
            if (bot->Actor() == actor)
                return *bot;
        throw std::out_of_range("no such bot");
    }

    // Runs the room and its bots in 20 ms steps of its clock until `done`,
    // for at most `seconds` of that clock.
    bool RunUntil(const std::function<bool()>& done, int64_t seconds) {
        // The end is fixed at the start: 10 seconds are 500 steps of 20 ms. The clock keeps its
        // value between calls, so later waits go on from there.
        for (const int64_t end = now + seconds * 1000; now < end; now += 20) {
            if (done())
                return true;
            // The room ticks first, so that what it sends in this step is in the inboxes before
            // the bots listen.
            room->Tick();
            for (auto& [peer, bot] : bots) {
                auto& box = inbox[peer];
                for (const EventData& e : box)
                    bot->Hear(e, now);
                // Cleared before Update, because the bot's own actions can make the room send into
                // this same box. Those events then wait for the next step instead of being wiped.
                box.clear();
                // What a bot raises goes straight into the room within the call, so bots later in
                // the loop can already hear it in the same step.
                bot->Update(now, shared, [&](uint8_t code, Value data, bool reliable) {
                    room->OnEvent(bot->Actor(), code, &data, reliable);
                });
            }
        }
        return done();
    }

    // The room's events of a code raised by an actor, from `from` on.
    std::vector<const EventData*> Heard(uint8_t code, int32_t actor, size_t from = 0) const {
        // The pointers lead into `heard` and hold only until another event is recorded, so use
        // them before running the room again.
        std::vector<const EventData*> out;
        for (size_t i = from; i < heard.size(); ++i) {
            // Events without an actor number are passed over.
            const int32_t* who = heard[i].parameters.GetIf<int32_t>(bb::opkey::kActorNr);
            if (heard[i].code == code && who && *who == actor)
                out.push_back(&heard[i]);
        }
        return out;
    }

    std::mt19937 random;
    std::unique_ptr<backend::bots::NavQuery> nav;
    std::shared_ptr<const bb::BattleMap> map;
    std::map<std::string, bb::WeaponStats> arsenal;
    backend::bots::BotRoom shared;
    std::unique_ptr<bb::BattleRoom> room;
    std::map<int32_t, std::unique_ptr<backend::bots::BotPlayer>> bots;  // by peer
    std::map<int32_t, std::vector<EventData>> inbox;
    std::vector<EventData> heard;
    // Refusals of every actor, the test-driven players included, so an empty list vouches for
    // both.
    std::vector<std::string> refused;
    uint32_t nextPeer = 1;
    int64_t now = 1000;
};

// The event's data table, or null when it carries none.
const Table* DataOf(const EventData& e) {
    return e.parameters.GetIf<Table>(bb::opkey::kData);
}

TEST(BotItemsTest, ABotInNeedTakesTheKitNearItOnceTheFightIsOver) {
    struct Case {
        const char* what;
        uint8_t kit;
        int32_t totalAmmo;
        bool hurt;  // else it has spent rounds
    };
    const Case cases[] = {
        {"hurt, a health kit", 101, 300, true},
        {"short of rounds, an ammunition kit", 99, 40, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The unneeded kit is the nearer one, 5 from the spawn against about 14.4 for the other,
        // so a bot that just walked to the closest kit would pick the wrong type.
        Floorplay play([&](bb::BattleMap& m) {
            // The kit it needs lies beyond one it does not.
            m.kits = {{c.kit == 101 ? uint8_t{99} : uint8_t{101}, 127, {4, 0.5f, -3}},
                      {c.kit, 127, {12, 0.5f, 8}}};
        });
        bb::WeaponStats gun = Weak();
        // With 40 rounds in all, the 12 shots awaited below leave at most 28. The hurt bot has 300
        // and so no reason to want ammunition.
        gun.totalAmmo = c.totalAmmo;
        const int32_t bot = play.AddBot({gun});
        ASSERT_TRUE(play.RunUntil([&] { return play.Bot(bot).Alive(); }, 10));
        const int32_t enemy = play.AddPlayer(play.Bot(bot).Position() + glm::vec3(0, 0, 6));
        if (c.hurt) {
            // At most 20 hits, ending as soon as health is under 70.
            for (int i = 0; i < 20 && play.Of(bot)->health >= 70; ++i) {
                // The clock is moved by hand, so neither the room ticks nor the bot acts during
                // the beating. The 200 ms are longer than the weak gun's 150 ms between shots.
                play.now += 200;
                play.Hit(enemy, bot);
            }
            ASSERT_LT(play.Of(bot)->health, 70);
        } else {
            // Here the bot empties its gun itself, by fighting the enemy placed in front of it.
            ASSERT_TRUE(play.RunUntil([&] { return play.Bot(bot).ShotsFired() >= 12; }, 20));
        }
        const int32_t before = play.Of(bot)->health;
        // Taking the enemy away ends the fight; only picks after `mark` are then counted.
        play.room->Remove(enemy);
        const size_t mark = play.heard.size();
        ASSERT_TRUE(
            play.RunUntil([&] { return !play.Heard(bb::ev::kPickItem, bot, mark).empty(); }, 30));
        const Table* pick = DataOf(*play.Heard(bb::ev::kPickItem, bot, mark).front());
        ASSERT_NE(pick, nullptr);
        EXPECT_EQ(*pick->GetIf<uint8_t>(bb::game::kItemType), c.kit);
        if (c.hurt) {
            // Compared with the health just before the enemy was removed, to show that the room
            // applied the kit and did not merely announce it.
            EXPECT_GT(play.Of(bot)->health, before);
            // The bot hears what it took.
            EXPECT_TRUE(
                play.RunUntil([&] { return play.Bot(bot).Health() == play.Of(bot)->health; }, 1));
        }
        EXPECT_TRUE(play.refused.empty()) << play.refused.front();
    }
}

TEST(BotItemsTest, ABotTakesALyingWeaponBetterThanItsOwnAndLeavesAWorseOne) {
    struct Case {
        const char* what;
        uint8_t type;          // the map's weapon: the room lays out its catalogue weapon
        bb::WeaponStats mine;  // the bot's weapon of that slot
        bool taken;
    };
    const Case cases[] = {
        {"a better machine gun", bb::weapon::kMachineGun, Weak(), true},
        {"a worse pistol", bb::weapon::kHandGun, Gun("pistol_good", bb::weapon::kHandGun, 20, 300),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Floorplay play([&](bb::BattleMap& m) { m.weapons = {{c.type, 127, {10, 0.5f, -9}}}; });
        // Without this entry the bot could not look up the pistol lying there, and leaving it
        // would prove nothing about the comparison.
        play.arsenal["pistol_poor"] = Gun("pistol_poor", bb::weapon::kHandGun, 6, 400);
        // SlotOfType counts from 1 and the weapon list from 0.
        const size_t slot = static_cast<size_t>(bb::SlotOfType(c.type) - 1);
        std::vector<bb::WeaponStats> arms{Weak()};
        // The machine gun is already in the list at index 0, so only the pistol case adds its own
        // weapon.
        if (slot == 1)
            arms.push_back(c.mine);
        const int32_t bot = play.AddBot(arms);
        auto taken = [&] { return !play.Heard(bb::ev::kPlayerPickWeapon, bot).empty(); };
        if (!c.taken) {
            // To show that something does not happen, the full 30 seconds are played, and the bot
            // must still hold its own pistol at the end.
            play.RunUntil(taken, 30);
            EXPECT_FALSE(taken());
            EXPECT_EQ(play.Bot(bot).WeaponOf(slot)->systemName, c.mine.systemName);
            continue;
        }
        // The room announces the pick first, and the bot's own list follows once it has heard of
        // it, hence the second, short wait.
        ASSERT_TRUE(play.RunUntil(taken, 30));
        ASSERT_TRUE(play.RunUntil(
            [&] { return play.Bot(bot).WeaponOf(slot)->systemName == Strong().systemName; }, 5));
        // Its old weapon lies where the new one was, and it does not go back for it.
        const size_t mark = play.heard.size();
        // The drop is looked for under actor number 0, not under the bot's.
        EXPECT_FALSE(play.Heard(bb::ev::kPlayerDropWeapon, 0).empty());
        // Ten more seconds next to the dropped gun: a bot that did not compare the two would swap
        // back and forth.
        play.RunUntil([] { return false; }, 10);
        EXPECT_TRUE(play.Heard(bb::ev::kPlayerPickWeapon, bot, mark).empty());
        EXPECT_TRUE(play.refused.empty()) << play.refused.front();
    }
}

// What the room did with a bot's blow: the blast's echo and its damage.
struct Blast {
    // How many targets lost something, while `damage` adds up what they all lost.
    int32_t damaged = 0;
    int32_t damage = 0;
};
// Empty when the event is not a blow of this weapon type. A blow that reached nobody gives a Blast
// of zeros, so callers can tell the two apart.
std::optional<Blast> BlowOf(const EventData& e, uint8_t type) {
    const Table* d = DataOf(e);
    const uint8_t* launch = d ? d->GetIf<uint8_t>(bb::shot::kLaunch) : nullptr;
    const uint8_t* weapon = d ? d->GetIf<uint8_t>(bb::shot::kWeaponType) : nullptr;
    if (!launch || *launch != bb::kLaunchBlow || !weapon || *weapon != type)
        return std::nullopt;
    Blast b;
    if (const auto* targets = d->GetIf<rt::ObjectArray>(bb::shot::kTargets))
        for (const Value& t : *targets) {
            const Table* row = t.If<Table>();
            const int16_t* h = row ? row->GetIf<int16_t>(bb::shot::kHealthDamage) : nullptr;
            const int16_t* a = row ? row->GetIf<int16_t>(bb::shot::kEnergyDamage) : nullptr;
            // Damage may be split between health and energy, and a missing part counts as 0. A row
            // with 40 and 10 adds 50 to the damage and one to the damaged.
            const int32_t sum = (h ? *h : 0) + (a ? *a : 0);
            b.damaged += sum > 0;
            b.damage += sum;
        }
    return b;
}

TEST(BotItemsTest, ABotThrowsAGrenadeAtAGroupOfEnemiesAndTheRoomAppliesItsBlast) {
    const bb::WeaponStats grenade = Explosive("g_frag", bb::weapon::kGrenade, 18);
    struct Case {
        const char* what;
        std::vector<glm::vec3> enemies;  // from the bot's spot
        bool thrown;
    };
    // The three stand within about 2.3 of one another, well inside the grenade's radius of 6, so
    // one blast can reach them all.
    const Case cases[] = {
        {"three close together", {{-1, 0, 15}, {1, 0, 15}, {0, 0, 17}}, true},
        {"one alone", {{0, 0, 15}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Floorplay play([](bb::BattleMap&) {});
        const int32_t bot = play.AddBot({Weak()}, grenade, 2);
        ASSERT_TRUE(play.RunUntil([&] { return play.Bot(bot).Alive(); }, 10));
        // The position is read once the bot is alive, and the enemies are placed from it before
        // the next step lets the bot move.
        const glm::vec3 at = play.Bot(bot).Position();
        std::vector<int32_t> enemies;
        for (const glm::vec3& offset : c.enemies)
            enemies.push_back(play.AddPlayer(at + offset));
        auto thrown = [&] { return !play.Heard(bb::ev::kLaunchGrenade, bot).empty(); };
        // True once the room has sent a blow of the bot's grenade, which comes later than the
        // launch itself.
        auto blown = [&] {
            for (const EventData* e : play.Heard(bb::ev::kShot, bot))
                if (BlowOf(*e, bb::weapon::kGrenade))
                    return true;
            return false;
        };
        if (!c.thrown) {
            // It fights the lone enemy with its gun.
            ASSERT_TRUE(play.RunUntil([&] { return play.Bot(bot).ShotsFired() >= 30; }, 30));
            EXPECT_FALSE(thrown());
            EXPECT_EQ(play.Bot(bot).GrenadesLeft(), 2);
            continue;
        }
        ASSERT_TRUE(play.RunUntil(blown, 20));
        EXPECT_TRUE(thrown());
        // The wait ends at the first blow, when one of the two grenades has been spent.
        EXPECT_EQ(play.Bot(bot).GrenadesLeft(), 1);
        std::optional<Blast> blast;
        // Keeps the first blow only; later ones are skipped once `blast` is set.
        for (const EventData* e : play.Heard(bb::ev::kShot, bot))
            if (!blast)
                blast = BlowOf(*e, bb::weapon::kGrenade);
        ASSERT_TRUE(blast);
        // Two of three are enough, so the test does not hang on the exact spot where the grenade
        // comes down.
        EXPECT_GE(blast->damaged, 2) << "the blast reaches the group";
        EXPECT_GT(blast->damage, 0);
        EXPECT_TRUE(play.refused.empty()) << play.refused.front();
    }
}

TEST(BotItemsTest, ABotFiresItsLauncherAndItsProjectileBlowsWhereTheEnemyStands) {
    for (const bb::WeaponStats& launcher : {Explosive("rl", bb::weapon::kRocketLauncher, 40),
                                            Explosive("gl", bb::weapon::kGrenadeLauncher, 25)}) {
        SCOPED_TRACE(launcher.systemName);
        Floorplay play([](bb::BattleMap&) {});
        // The launcher is the bot's only weapon, so it has no gun to fall back on.
        const int32_t bot = play.AddBot({launcher});
        ASSERT_TRUE(play.RunUntil([&] { return play.Bot(bot).Alive(); }, 10));
        // Twenty away, far beyond the blast radius of 6, so the bot is clear of a blow at the
        // enemy's feet.
        const int32_t enemy = play.AddPlayer(play.Bot(bot).Position() + glm::vec3(0, 0, 20));
        // Blows that came to nothing are allowed; the first that hurts shows
        // the launch came first and the room took the blow.
        auto hurt = [&] {
            for (const EventData* e : play.Heard(bb::ev::kShot, bot))
                if (auto b = BlowOf(*e, launcher.type); b && b->damaged > 0)
                    return true;
            return false;
        };
        ASSERT_TRUE(play.RunUntil(hurt, 30));
        // Health and energy are added because the blast may take from either.
        EXPECT_LT(play.Of(enemy)->health + play.Of(enemy)->energy, 200);
        size_t launches = 0;
        for (const EventData* e : play.Heard(bb::ev::kShot, bot)) {
            // Launches and blows share the shot event, and the launch key tells them apart.
            const uint8_t* mode = DataOf(*e)->GetIf<uint8_t>(bb::shot::kLaunch);
            launches += mode && *mode == bb::kLaunchLaunch;
        }
        EXPECT_GE(launches, 1u);
        EXPECT_TRUE(play.refused.empty()) << play.refused.front();
    }
}

}  // namespace
