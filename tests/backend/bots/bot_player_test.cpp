/*
 * Drives bots on a hand-stepped millisecond clock and checks what they raise, when, and where they
 * walk. Duel sets one bot against one scripted enemy and records the bot's events, while
 * BotsOnlyRoom seats several bots in a real BattleRoom and carries events both ways. In both, a
 * bot must first be told it joined, then hears events, and then acts in Update, whose callback
 * receives what it raises. Two further tests skip the bot and ask the per-mode rows directly for a
 * place and a goal. The generators are seeded, so a failing run can be repeated.
 */
#include "backend/bots/bot_player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "backend/battle/battle_room.h"
#include "backend/battle/map_rules.h"
#include "backend/battle/weapon_rules.h"
#include "backend/bots/nav_mesh.h"
#include "engine/maps/map_data.h"
#include "engine/resources/resources.h"
#include "tests/support/fresh_engine.h"

namespace {

namespace rt = engine::realtime;
using rt::EventData;
using rt::Table;
using rt::Value;

// Timings here are what the tests count on: shots at least 100 ms apart, 30 shots to the first
// reload, and no shot for 1500 ms after it. Change a number and the expectations below must
// follow.
backend::battle::WeaponStats Rifle() {
    backend::battle::WeaponStats w;
    w.type = 4;
    w.intervalMs = 100;
    w.reloadMs = 1500;
    w.magazine = 30;
    w.totalAmmo = 600;
    w.bands[0] = {10, 20, 24};
    w.bands[1] = {20, 14, 18};
    w.bands[2] = {40, 8, 12};
    w.spreadMin = 0.5f;
    w.spreadMax = 2.0f;
    return w;
}

// Builds event 100 for an actor at (x, z), with the height fixed at 0.5. The position sits one
// level deeper than in Move, in its own table under key 237 beside the team.
EventData Spawn(int32_t actor, float x, float z, int16_t team = 0) {
    return EventData{
        100,
        Table{{uint8_t{254}, actor},
              {uint8_t{245},
               Table{{uint8_t{237}, Table{{uint8_t{1}, x}, {uint8_t{2}, 0.5f}, {uint8_t{3}, z}}},
                     {uint8_t{239}, team},
                     {uint8_t{100}, int32_t{100}},
                     {uint8_t{99}, int32_t{100}}}}}};
}

// One event the bot raised. `at` is the clock value given to the Update call that raised it, so
// times are exact only to the step the test uses.
struct Raised {
    int64_t at;
    uint8_t code;
    Value data;
};

// Builds event 99, whose payload under 245 is the position itself. It shifts an actor who has
// already spawned, so a test can bring the enemy into view without spawning him anew.
EventData Move(int32_t actor, float x, float z) {
    return EventData{
        99, Table{{uint8_t{254}, actor},
                  {uint8_t{245}, Table{{uint8_t{1}, x}, {uint8_t{2}, 0.5f}, {uint8_t{3}, z}}}}};
}

// One bot facing one enemy (15 m away unless told) in the open: when its
// first shot goes, and how many of its shots carry the enemy as a target.
struct Duel {
    // Takes the bot through the whole entry in the order it needs: join answer, request, game
    // state, second request, then both spawns. The bot is actor 1 at the origin and the enemy
    // actor 2 straight ahead on z. Both spawns are heard at 20 ms, so tests step from 20 and count
    // the reaction time from there.
    explicit Duel(backend::bots::BotSkill skill, uint32_t seed = 3, float enemyAt = 15)
        : bot(1, {Rifle()}, skill), random(seed) {
        bot.Joined(Table{{uint8_t{248}, Table{{uint8_t{50}, Table{{uint8_t{53}, int32_t{100}},
                                                                  {uint8_t{95}, int16_t{1}}}}}},
                         {uint8_t{249}, Table{{int32_t{2}, Table{}}}}},
                   0);
        // The room keeps a plain pointer to this object's own generator, so a Duel must stay where
        // it was built: a copy would still draw from the first one's generator.
        room.random = &random;
        Step(0);  // asks for the game state
        bot.Hear(EventData{84, Table{{uint8_t{254}, int32_t{0}},
                                     {uint8_t{245}, Table{{uint8_t{77}, false}}}}},
                 0);
        Step(10);  // asks to spawn
        bot.Hear(Spawn(1, 0, 0), 20);
        bot.Hear(Spawn(2, 0, enemyAt), 20);
    }
    // Runs one bot update and files what it raises under the same clock value. Callers pass rising
    // times, which keeps `raised` in time order for the searches below.
    void Step(int64_t now) {
        bot.Update(now, room, [&](uint8_t code, Value data, bool) {
            raised.push_back({now, code, std::move(data)});
        });
    }
    // The first match is also the earliest because `raised` is in time order. It is empty when the
    // bot has not fired, so tests assert on it before reading the value.
    std::optional<int64_t> FirstShot() const {
        for (const Raised& r : raised)
            if (r.code == 97)
                return r.at;
        return std::nullopt;
    }
    // A shot counts as hitting when its table has key 86. Comparing that with `hitting` adds 1 or
    // 0, so Shots(true) and Shots(false) together make up every shot fired. The data is read as a
    // table unchecked, so an event 97 must carry one.
    int Shots(bool hitting) const {
        int n = 0;
        for (const Raised& r : raised)
            if (r.code == 97)
                n += r.data.If<Table>()->Contains(uint8_t{86}) == hitting;
        return n;
    }

    backend::bots::BotPlayer bot;
    std::mt19937 random;
    backend::bots::BotRoom room;
    // Filled from the constructor on: the two requests made before the spawn are entries 0 and 1,
    // ahead of anything a test steps.
    std::vector<Raised> raised;
};

// The enemy stands in view from the spawn at 20 ms, so a reaction of 150 must give a first shot
// from 170 to 180. The upper bound allows one 10 ms step, the finest the loop can resolve.
TEST(BotPlayerTest, ShootsAnEnemyInSightWhenItsReactionTimeIsOverAndNotBefore) {
    for (int32_t reaction : {150, 400, 900}) {
        backend::bots::BotSkill skill;
        skill.reactionMs = reaction;
        Duel duel(skill);
        for (int64_t t = 20; t <= 2000; t += 10)
            duel.Step(t);
        ASSERT_TRUE(duel.FirstShot()) << reaction;
        EXPECT_GE(*duel.FirstShot(), 20 + reaction);
        EXPECT_LE(*duel.FirstShot(), 20 + reaction + 10);
        // Spawn asked first, then transforms and shots at the weapon's rate.
        EXPECT_EQ(duel.raised[0].code, 84);
        EXPECT_EQ(duel.raised[1].code, 100);
        // Half of the minimum makes the first gap huge without overflow; subtracting INT64_MIN
        // itself from a positive time would not fit in 64 bits.
        int64_t last = INT64_MIN / 2;
        for (const Raised& r : duel.raised)
            if (r.code == 97) {
                EXPECT_GE(r.at - last, 100);
                last = r.at;
            }
    }
}

// An enemy who steps into sight between two decisions is noticed at once:
// the first shot comes the reaction time after that first sight, whatever
// the decision pace.
TEST(BotPlayerTest, AnEnemySteppingIntoSightIsShotTheReactionTimeAfterItsFirstSight) {
    // Decisions are much rarer than the reaction is long. With 3000 and 150 the shot is due
    // between 850 and 860 ms, so a bot that looked for enemies only when deciding would be late.
    const struct {
        int32_t decisionMs, reactionMs;
    } cases[] = {{3000, 150}, {3000, 750}, {1200, 400}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.decisionMs << " " << c.reactionMs);
        backend::bots::BotSkill skill;
        skill.decisionMs = c.decisionMs;
        skill.reactionMs = c.reactionMs;
        Duel duel(skill, 3, 300);  // far out of reach
        // Stops at 690, so the step at 700 is the first update after the enemy's move is heard and
        // the reaction can be counted from exactly 700.
        for (int64_t t = 20; t < 700; t += 10)
            duel.Step(t);
        ASSERT_FALSE(duel.FirstShot());
        duel.bot.Hear(Move(2, 0, 15), 700);
        for (int64_t t = 700; t <= 700 + c.reactionMs + 1000; t += 10)
            duel.Step(t);
        ASSERT_TRUE(duel.FirstShot());
        EXPECT_GE(*duel.FirstShot(), 700 + c.reactionMs);
        EXPECT_LE(*duel.FirstShot(), 700 + c.reactionMs + 10);
    }
}

// The three runs share the default seed and differ in aim error alone. At the weapon's best rate a
// magazine and its reload take about 4.5 s, so a minute gives some 400 shots, within the 600
// rounds carried.
TEST(BotPlayerTest, LowerSkillMissesMore) {
    auto hits = [](float aimErrorDeg) {
        backend::bots::BotSkill skill;
        skill.reactionMs = 0;
        skill.aimErrorDeg = aimErrorDeg;
        Duel duel(skill);
        for (int64_t t = 20; t <= 60000; t += 10)
            duel.Step(t);
        // Enough shots to make the share meaningful, and a total that is not zero for the
        // division. EXPECT is used because an ASSERT cannot stand in a lambda that returns a
        // value.
        EXPECT_GT(duel.Shots(true) + duel.Shots(false), 200);
        return static_cast<double>(duel.Shots(true)) / (duel.Shots(true) + duel.Shots(false));
    };
    const double sharp = hits(0.3f), fair = hits(1.5f), poor = hits(5.0f);
    EXPECT_GT(sharp, fair);
    EXPECT_GT(fair, poor);
    // The order alone would also hold for 3, 2 and 1 percent, so the ends are pinned as well.
    EXPECT_GT(sharp, 0.6);
    EXPECT_LT(poor, 0.3);
}

// Eight seconds cover the first magazine (about 3 s), the 1.5 s reload and the shots after it, so
// the hold-fire check has shots to look at.
TEST(BotPlayerTest, ReloadsAnEmptyMagazineAndHoldsFireWhileReloading) {
    backend::bots::BotSkill skill;
    skill.reactionMs = 0;
    Duel duel(skill);
    for (int64_t t = 20; t <= 8000; t += 10)
        duel.Step(t);
    int shotsBefore = 0;
    std::optional<int64_t> reload;
    for (const Raised& r : duel.raised) {
        // Keeps the first reload only. Shots before it count towards the magazine, and later ones
        // are measured against it.
        if (r.code == 96 && !reload)
            reload = r.at;
        if (r.code == 97 && !reload)
            ++shotsBefore;
        if (r.code == 97 && reload) {
            EXPECT_GE(r.at, *reload + 1500);
        }
    }
    ASSERT_TRUE(reload);
    // Exactly the magazine: fewer would mean an early reload, more would mean firing with nothing
    // loaded.
    EXPECT_EQ(shotsBefore, 30);
}

}  // namespace

namespace {

// A box is placed by its centre and given its full size: height 1 at y = -0.5 makes a floor whose
// top is y = 0.
engine::maps::MapObject Box(glm::vec3 at, glm::vec3 size) {
    engine::maps::MapObject o;
    o.shape.kind = engine::maps::Shape::Kind::Box;
    o.shape.size = size;
    o.position = at;
    return o;
}

TEST(BotPlayerTest, WhenHurtInSightItBreaksSightBehindCover) {
    engine::maps::MapData map;
    // The wall covers x from -4 to 4 and z from 4.5 to 5.5, up to y = 4. The line from the bot at
    // (8, 0) to the enemy at (0, 20) crosses z = 5 at x = 6, past the wall's end, so they start in
    // sight, with cover a few steps to the side.
    map.objects = {Box({0, -0.5f, 0}, {80, 1, 80}), Box({0, 2, 5}, {8, 4, 1})};
    backend::bots::NavQuery nav(backend::bots::NavMesh::Build(map));
    const auto rules = backend::battle::MapRulesOf(map);
    backend::bots::BotSkill skill;
    skill.retreatHealth = 40;
    Duel duel(skill);
    // The room borrows both the rules and the mesh query. They are declared before the duel and so
    // outlive it.
    duel.room.map = rules.get();
    duel.room.nav = &nav;
    // These second spawns replace the places given by the constructor, putting both actors where
    // the wall can come between them.
    duel.bot.Hear(Spawn(1, 8, 0), 30);
    duel.bot.Hear(Spawn(2, 0, 20), 30);
    const glm::vec3 enemy{0, 0.5f, 20};
    // Traces from 1.6 above the bot's position to 1.0 above the enemy's. The enemy's place can be
    // a constant because no later event moves him.
    auto seen = [&] {
        return rules->clearSight(duel.bot.Position() + glm::vec3(0, 1.6f, 0),
                                 enemy + glm::vec3(0, 1.0f, 0));
    };
    ASSERT_TRUE(seen());
    for (int64_t t = 30; t <= 1000; t += 10)
        duel.Step(t);
    // The control: unhurt, the bot fights on in the open for a second, so losing sight afterwards
    // is owed to the wound.
    EXPECT_EQ(duel.bot.CurrentGoal(), backend::bots::Goal::Engage);
    EXPECT_TRUE(seen());
    // Hit hard: it falls back out of the enemy's sight and stays there.
    duel.bot.Hear(
        EventData{97, Table{{uint8_t{254}, int32_t{2}},
                            {uint8_t{245},
                             Table{{uint8_t{86},
                                    rt::ObjectArray{Value(Table{{uint8_t{94}, int32_t{1}},
                                                                {uint8_t{92}, int16_t{70}},
                                                                {uint8_t{93}, int16_t{0}}})}}}}}},
        1000);
    for (int64_t t = 1010; t <= 8000; t += 10)
        duel.Step(t);
    // The hit carries 70 under key 92 and is taken off the 100 it spawned with, leaving 30, which
    // is under the retreat limit of 40.
    EXPECT_EQ(duel.bot.Health(), 30);
    // Hold rather than Retreat, since a hurt bot out of sight has arrived; the goal table below
    // has the same case.
    EXPECT_EQ(duel.bot.CurrentGoal(), backend::bots::Goal::Hold);
    EXPECT_FALSE(seen()) << duel.bot.Position().x << ", " << duel.bot.Position().z;
}

// The argument is the amount taken off, not what remains: 70 brings a bot with 100 down to 30. The
// hit is on actor 1 and comes from actor 2.
EventData HitOnOne(int16_t health) {
    return EventData{
        97,
        Table{{uint8_t{254}, int32_t{2}},
              {uint8_t{245},
               Table{{uint8_t{86}, rt::ObjectArray{Value(Table{{uint8_t{94}, int32_t{1}},
                                                               {uint8_t{92}, health},
                                                               {uint8_t{93}, int16_t{0}}})}}}}}};
}

// No map rules are set, so no wall offers cover and the choice is between a kit and backing away.
// The health kit lies about 13.4 m off and the other about 6.7 m, so a bot that simply took the
// nearest would fail.
TEST(BotPlayerTest, WhenHurtItMakesForAHealthKitTheRoomShowsAndForgetsOneTaken) {
    engine::maps::MapData map;
    map.objects = {Box({0, -0.5f, 0}, {80, 1, 80})};
    backend::bots::NavQuery nav(backend::bots::NavMesh::Build(map));
    backend::bots::BotSkill skill;
    skill.retreatHealth = 40;
    Duel duel(skill);
    duel.room.nav = &nav;
    auto kit = [](int32_t id, uint8_t type, float x, float z) {
        return EventData{
            94, Table{{uint8_t{254}, int32_t{0}},
                      {uint8_t{245},
                       Table{{uint8_t{75}, id},
                             {uint8_t{73}, type},
                             {uint8_t{71},
                              Table{{uint8_t{1}, x}, {uint8_t{2}, 1.0f}, {uint8_t{3}, z}}}}}}};
    };
    duel.bot.Hear(kit(1, 101, -12, -6), 20);  // health
    duel.bot.Hear(kit(2, 99, 6, -3), 20);     // ammunition, nearer
    duel.bot.Hear(HitOnOne(70), 20);
    bool reached = false;
    // Ends on arrival, as the bot need not stay there. The events after the loop are stamped 10000
    // or later, so the clock jumps forward but not back.
    for (int64_t t = 20; t <= 10000 && !reached; t += 10) {
        duel.Step(t);
        const glm::vec3 p = duel.bot.Position();
        // Ground distance to the health kit at (-12, -6), with height left out because the kit's y
        // differs from the bot's.
        reached = std::hypot(p.x + 12, p.z + 6) < 1.0f;
    }
    EXPECT_TRUE(reached);
    // Someone took it: nothing to make for, so the bot backs off from the enemy.
    duel.bot.Hear(EventData{93, Table{{uint8_t{254}, int32_t{2}},
                                      {uint8_t{245}, Table{{uint8_t{75}, int32_t{1}}}}}},
                  10000);
    // Taken after the kit is gone, so the last check measures only the move made since, as growing
    // distance from the enemy at z = 15.
    const glm::vec3 at = duel.bot.Position();
    for (int64_t t = 10010; t <= 14000; t += 10)
        duel.Step(t);
    EXPECT_GT(glm::distance(duel.bot.Position(), glm::vec3(0, 0.5f, 15)),
              glm::distance(at, glm::vec3(0, 0.5f, 15)));
}

// Each row of the table goes first through the mode's objective function, then through its choice
// of goal, with no bot and no clock involved.
TEST(BotGoalsTest, EachModeChoosesItsGoalAndPlace) {
    using backend::bots::Goal;
    backend::bots::Objectives places;
    places.flags = {{1, {0, 0, -50}}, {2, {0, 0, 50}}};
    places.points = {{-30, 0, 0}, {30, 0, 0}};
    places.escortPath = {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}};
    struct Case {
        uint8_t mode;
        int32_t actor;
        int16_t team;
        int32_t health;
        bool inSight, known;
        Goal goal;
        // Empty where the mode names no place to go, as in modes 1, 2 and 64 here.
        std::optional<glm::vec3> place;
    };
    const Case cases[] = {
        {1, 3, 0, 100, false, true, Goal::Seek, std::nullopt},
        {1, 3, 0, 100, true, true, Goal::Engage, std::nullopt},
        {1, 3, 0, 20, true, true, Goal::Retreat, std::nullopt},
        {1, 3, 0, 20, false, true, Goal::Hold, std::nullopt},  // in cover
        {2, 3, 1, 100, false, false, Goal::Roam, std::nullopt},
        {4, 3, 1, 100, false, true, Goal::Objective, glm::vec3(0, 0, 50)},   // raids
        {4, 6, 1, 100, false, true, Goal::Objective, glm::vec3(0, 0, -50)},  // guards
        {4, 6, 1, 100, true, true, Goal::Engage, glm::vec3(0, 0, -50)},
        {8, 5, 2, 100, false, true, Goal::Objective, glm::vec3(30, 0, 0)},
        {32, 5, 2, 100, false, true, Goal::Objective, glm::vec3(0, 0, 0)},  // the machine
        {32, 5, 1, 100, true, true, Goal::Objective, glm::vec3(0, 0, 0)},   // pushes under fire
        {64, 5, 1, 10, true, true, Goal::Engage, std::nullopt},  // a zombie never falls back
        {64, 5, 2, 100, false, true, Goal::Hold, std::nullopt},
        {64, 5, 2, 10, true, true, Goal::Retreat, std::nullopt},
        {8, 5, 2, 10, true, true, Goal::Retreat, glm::vec3(30, 0, 0)},
        {8, 5, 2, 10, false, true, Goal::Objective, glm::vec3(30, 0, 0)},  // nothing heals
    };
    for (const Case& c : cases) {
        const auto& row = backend::bots::RowOf(c.mode);
        // The walker stands at x = 1, so the points at 30 and -30 are 29 and 31 away and do not
        // tie. The last two flags start false and are filled in below, once the objective is
        // known.
        backend::bots::Situation s{
            c.actor, c.team, glm::vec3(1, 0, 0), c.health, 30, c.inSight, c.known, false, false};
        // A row may have no objective function, so it is tested before the call. The empty view
        // means nothing was heard of the mode, which leaves the map's own places to go by.
        const auto aim = row.objective ? row.objective(s, places, {}) : std::nullopt;
        const auto place = aim ? std::optional<glm::vec3>(aim->position) : std::nullopt;
        // The choice reads both flags, so they must be set before `choose`; otherwise a mode with
        // a place to go would look like one without.
        s.hasObjective = place.has_value();
        s.objectiveFirst = aim && aim->first;
        EXPECT_EQ(row.choose(s), c.goal) << int(c.mode) << " actor " << c.actor;
        EXPECT_EQ(place, c.place) << int(c.mode) << " actor " << c.actor;
        EXPECT_EQ(row.teams, c.mode != 1) << int(c.mode);
    }
}

// What a bot heard of the mode decides where it goes: carry a flag home,
// return its own, take theirs, take the nearest point not held, follow the
// machine along its path.
TEST(BotGoalsTest, TheHeardModeStateSendsEachBotToItsObjective) {
    using backend::bots::ModeView;
    backend::bots::Objectives places;
    places.flags = {{1, {0, 0, -50}}, {2, {0, 0, 50}}};
    places.points = {{-30, 0, 0}, {30, 0, 0}, {0, 0, 40}};
    places.escortPath = {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}};  // closed: 10 + 10 + 14.1
    // Heard positions differ from the flags' homes at z = -50 and 50, so the expected place shows
    // which of the two was used. A bearer of -1 means nobody carries the flag.
    auto flags = [](int32_t ownState, int32_t ownBearer, int32_t theirState, int32_t theirBearer) {
        ModeView v;
        v.flags = {{1, ownState, ownBearer, {5, 0, -20}},
                   {2, theirState, theirBearer, {-5, 0, 20}}};
        return v;
    };
    auto points = [](int16_t first, int16_t second, int16_t third) {
        ModeView v;
        // The loop's element type is deduced from the first entry, which is why only that one
        // spells out std::pair.
        for (auto [at, team] : {std::pair{glm::vec3(-30, 0, 0), first},
                                {glm::vec3(30, 0, 0), second},
                                {glm::vec3(0, 0, 40), third}})
            v.points.push_back({at, 12, team > 0 ? 2 : 0, team});
        return v;
    };
    ModeView half;
    // The round trip is about 34.1 long, so this is a progress of about 0.44. Fifteen along the
    // path is the first leg of 10 plus 5 of the second, which puts the machine at (10, 0, 5).
    half.escortProgress = 15.0f / (20.0f + std::sqrt(200.0f));
    struct Case {
        const char* what;
        uint8_t mode;
        int32_t actor;
        int16_t team;
        glm::vec3 at;
        ModeView view;
        glm::vec3 place;
        bool first;
    };
    // For the points, the walker at x = 25 is 5 from the second, about 47 from the third and 55
    // from the first. With the second held, the third is therefore next. When all are held the
    // third is expected although the second is nearer, so bots do not crowd one point.
    const Case cases[] = {
        {"carrier runs home", 4, 4, 1, {0, 0, 0}, flags(0, -1, 1, 4), {0, 0, -50}, true},
        {"returns own lying flag", 4, 3, 1, {0, 0, 0}, flags(2, -1, 0, -1), {5, 0, -20}, true},
        {"raider takes theirs", 4, 3, 1, {0, 0, 0}, flags(0, -1, 0, -1), {-5, 0, 20}, true},
        {"raider covers the carrier", 4, 3, 1, {0, 0, 0}, flags(0, -1, 1, 7), {-5, 0, 20}, false},
        {"guard at home", 4, 6, 1, {0, 0, 0}, flags(0, -1, 0, -1), {0, 0, -50}, false},
        {"guard chases own flag", 4, 7, 1, {0, 0, 0}, flags(1, 9, 0, -1), {5, 0, -20}, false},
        {"nearest point not held", 8, 5, 1, {25, 0, 0}, points(0, 0, 0), {30, 0, 0}, true},
        {"skips points held", 8, 5, 1, {25, 0, 0}, points(0, 1, 0), {0, 0, 40}, false},
        {"takes the enemy's", 8, 5, 1, {25, 0, 0}, points(1, 2, 1), {30, 0, 0}, true},
        {"all held: spread", 8, 5, 1, {25, 0, 0}, points(1, 1, 1), {0, 0, 40}, false},
        {"pusher at the machine", 32, 5, 1, {0, 0, 0}, half, {10, 0, 5}, true},
        {"stopper at the machine", 32, 6, 2, {0, 0, 0}, half, {10, 0, 5}, false},
    };
    for (const Case& c : cases) {
        const auto& row = backend::bots::RowOf(c.mode);
        backend::bots::Situation s{c.actor, c.team, c.at, 100, 30, true, true, false, false};
        const auto aim = row.objective(s, places, c.view);
        ASSERT_TRUE(aim.has_value()) << c.what;
        // Compared with a tolerance because the machine's place is worked out from a rounded
        // progress figure.
        EXPECT_LT(glm::distance(aim->position, c.place), 0.01f) << c.what;
        EXPECT_EQ(aim->first, c.first) << c.what;
        // With an enemy in sight, a place that comes first still wins.
        s.hasObjective = true;
        s.objectiveFirst = aim->first;
        EXPECT_EQ(row.choose(s) == backend::bots::Goal::Objective, c.first) << c.what;
    }
}

// A room on a map driven straight, with bots as its only players: each
// bot hears what the room sends its seat and raises into the room.
struct BotsOnlyRoom {
    // Seats the bots through the room's own join path. If the map cannot be loaded it returns
    // early with `room` still null, so callers must check that before running.
    BotsOnlyRoom(uint8_t mode, const std::string& mapName, int32_t bots, uint32_t seed)
        : random(seed) {
        namespace bb = backend::battle;
        const auto folder = engine::Resources::DataFolder() / "maps";
        map = maps.Get(mapName);
        auto data = engine::maps::ReadMapFile(engine::maps::MapFile(folder, mapName));
        if (!map || !data)
            return;
        nav = std::make_unique<backend::bots::NavQuery>(backend::bots::NavMesh::Build(*data));
        // Copied, since `data` ends with this constructor while the bots read the path throughout
        // the run.
        places.escortPath = data->escortPath;
        for (const auto& f : map->flags)
            places.flags.push_back({f.team, f.position});
        for (const auto& p : map->points)
            places.points.push_back(p.position);
        // Plain pointers into this object's members, good only while it stays in place.
        shared = {map.get(), nav.get(), &random, mode, &places};
        bb::RoomHost host;
        // Events are queued, not handed over at once: the room may send while a bot is inside
        // Update, and that bot must not be changed halfway. The queue is picked by the third part
        // of the peer key, the user number given to Add.
        host.send = [this](std::span<const bb::PeerKey> to, const EventData& e, bool) {
            for (const bb::PeerKey& k : to) {
                inbox[static_cast<int32_t>(std::get<2>(k))].push_back(e);
                heard.push_back(e);
            }
        };
        // The room reads the same clock that the bots are given, so both sides agree on the time
        // without any real waiting.
        host.nowMs = [this] { return now; };
        // Refusals are kept as text for the tests, which expect none: a bot must play by the rules
        // the room enforces.
        host.refuse = [this](uint32_t user, uint8_t code, const std::string& why) {
            refused.push_back(std::to_string(user) + ":" + std::to_string(code) + " " + why);
        };
        bb::RoomSettings settings;
        settings.name = "Bots";
        settings.map = mapName;
        settings.mode = mode;
        settings.timeLimit = 30;
        settings.fragLimit = 50;
        room = std::make_unique<bb::BattleRoom>(settings, bb::GameParameters{}, map, seed, host);
        for (int32_t user = 1; user <= bots; ++user) {
            bb::ActorProfile p;
            p.userId = static_cast<uint32_t>(user);
            p.name = "B" + std::to_string(user);
            p.weapons = {Rifle()};
            const int32_t actor =
                room->Add({0, rt::TransportKind::Udp, static_cast<uint32_t>(user)}, p, Table{});
            players.emplace(user, std::make_unique<backend::bots::BotPlayer>(
                                      actor, p.weapons, backend::bots::BotSkill{}));
            // What the room sent during the joins stays in the inboxes and is heard on the first
            // pass of RunUntil, after this answer.
            players[user]->Joined(room->JoinAnswer(actor), now);
        }
    }
    // Runs the room and its bots in 20 ms steps until `done`, for at most
    // `seconds` of the room's clock.
    bool RunUntil(const std::function<bool()>& done, int64_t seconds) {
        // The end is fixed on entry, so 600 seconds is at most 30000 steps. The clock is a member
        // and carries on into a later call.
        for (int64_t end = now + seconds * 1000; now < end; now += 20) {
            if (done())
                return true;
            room->Tick();
            // Refreshed after the tick and before the bots act, so that they plan with the gates
            // as the room has them now.
            shared.openGates = room->OpenGates();
            for (auto& [user, bot] : players) {
                // The reference stays good even if a send adds another user's inbox, because a
                // std::map does not move its entries.
                auto& box = inbox[user];
                for (const EventData& e : box)
                    bot->Hear(e, now);
                // Emptied before Update, not after: what the bot raises may make the room send to
                // this same inbox, and clearing later would lose those events.
                box.clear();
                bot->Update(now, shared, [&](uint8_t code, Value data, bool reliable) {
                    room->OnEvent(bot->Actor(), code, &data, reliable);
                });
            }
        }
        // Asked once more because the last step may have met the condition just as the time ran
        // out.
        return done();
    }

    std::mt19937 random;
    backend::battle::MapFolder maps{engine::Resources::DataFolder() / "maps"};
    std::shared_ptr<const backend::battle::BattleMap> map;
    std::unique_ptr<backend::bots::NavQuery> nav;
    backend::bots::Objectives places;
    backend::bots::BotRoom shared;
    // Declared after the map and the mesh, and so destroyed before them.
    std::unique_ptr<backend::battle::BattleRoom> room;
    std::map<int32_t, std::unique_ptr<backend::bots::BotPlayer>> players;  // by user
    std::map<int32_t, std::vector<EventData>> inbox;
    std::vector<EventData> heard;
    std::vector<std::string> refused;
    int64_t now = 1000;
};

// The escort machine, which no map of the quick battles offers yet, is
// pushed by a room of bots alone: team 1 stays by it, team 2 comes to stop
// it, and the same seed replays the push.
TEST(BotPlayerTest, BotsPushTheEscortMachineAndTheSameSeedReplaysIt) {
    test::FreshEngine fresh;
    // Builds a fresh arena per run, so two runs share nothing but the seed. The trace is written
    // at the end, when the push succeeded or time ran out.
    auto run = [](uint32_t seed, std::string* trace) {
        BotsOnlyRoom arena(engine::maps::mode::kEscort, "OilPlant_02", 6, seed);
        EXPECT_NE(arena.room, nullptr);
        if (!arena.room)
            return false;
        float progress = 0;
        const bool pushed = arena.RunUntil(
            [&] {
                // Progress is taken from what the bots heard, not from the room, so this also
                // shows that the news reaches them. The maximum serves because they may hear it at
                // different steps.
                for (const auto& [user, bot] : arena.players)
                    progress = std::max(progress, bot->HeardMode(arena.shared).escortProgress);
                return progress >= 0.1f;
            },
            600);
        // The message is evaluated only when the check fails, and then the list has a first entry
        // to read.
        EXPECT_TRUE(arena.refused.empty()) << arena.refused.front();
        // Team, x position and final clock for each bot in user order: equal traces mean the push
        // took equally long and left the bots at the same x.
        for (const auto& [user, bot] : arena.players)
            *trace += std::to_string(bot->Team()) + "@" + std::to_string(bot->Position().x) + ",";
        *trace += std::to_string(arena.now);
        return pushed;
    };
    std::string first, second;
    EXPECT_TRUE(run(4, &first)) << first;
    EXPECT_TRUE(run(4, &second));
    EXPECT_EQ(first, second);
}

// Team deathmatch on a map whose bases stand behind their teams' gates: a
// bot going for an enemy in the other base waits at the closed gate and
// walks in once it stands open.
TEST(BotPlayerTest, ABotWaitsAtTheOtherTeamsClosedGateAndPassesOnceItOpens) {
    test::FreshEngine fresh;
    const auto folder = engine::Resources::DataFolder() / "maps";
    auto data = engine::maps::ReadMapFile(engine::maps::MapFile(folder, "OilPlant_02"));
    ASSERT_TRUE(data);
    const auto rules = backend::battle::MapRulesOf(*data);
    // Starts one past the last index, so the assertion below fails if the map has no gate of team
    // 1.
    size_t red = rules->gates.size();
    for (size_t g = 0; g < rules->gates.size(); ++g)
        if (rules->gates[g].team == 1)
            red = g;
    ASSERT_LT(red, rules->gates.size());
    // Middle of the leaf along z. The red base lies on the lower side, so the sign of the bot's z
    // minus this tells which side it is on.
    const float leaf = (rules->gates[red].min.z + rules->gates[red].max.z) * 0.5f;
    backend::bots::NavQuery nav(backend::bots::NavMesh::Build(*data));
    Duel duel(backend::bots::BotSkill{});
    duel.room.mode = engine::maps::mode::kTeamDeathmatch;
    duel.room.map = rules.get();
    duel.room.nav = &nav;
    // One bit per gate: zero keeps them all shut, and the all-ones value further down opens them.
    duel.room.openGates = 0;
    duel.bot.Hear(Spawn(1, 0, leaf + 40, 2), 30);
    // In the red base, out of sight, and deeper than the bot's fighting
    // distance from the gateway: it must walk in to fight him.
    duel.bot.Hear(Spawn(2, 20, leaf - 24, 1), 30);
    // Shared by both loops, so the bot's clock runs on when the gate opens.
    int64_t t = 30;
    float nearest = 1e9f;
    for (; t <= 30000; t += 10) {
        duel.Step(t);
        // Checked at every step, because a bot that slipped through and came back would pass a
        // check made at the end.
        ASSERT_GT(duel.bot.Position().z, leaf) << "through the closed gate at " << t;
        nearest = std::min(nearest, duel.bot.Position().z - leaf);
    }
    // It started 40 m from the leaf, so being within 8 shows it came up to the gate instead of
    // staying put.
    EXPECT_LT(nearest, 8.0f) << "it waits by the gate";
    duel.room.openGates = ~uint64_t{0};
    bool inside = false;
    for (; t <= 60000 && !inside; t += 10) {
        duel.Step(t);
        inside = duel.bot.Position().z < leaf - 1.0f;  // past the leaf's thickness
    }
    EXPECT_TRUE(inside);
}

}  // namespace
