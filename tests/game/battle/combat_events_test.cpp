// The roster applying the server's combat decisions, from scripted events:
// shot answers, energy, kills with streaks and marks, score updates, time
// over and the new game.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/realtime/codec.h"
#include "game/battle/battle_services.h"
#include "game/battle/datameter.h"
#include "game/battle/game_score.h"
#include "game/battle/player_manager.h"
#include "game/foundation/pool_wrapper.h"
#include "game/foundation/service_hooks.h"
#include "game/matchmaking/my_room_setting.h"
#include "game/net/realtime/zarvo_codes.h"
#include "game/profile/local_user.h"
#include "game/progression/achievement.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/room_samples.h"

namespace {

namespace rt = engine::realtime;
using test::rooms::K;
using PK = ZarvoParameterKeys;
using GK = ZarvoGameKeys;

// The local player's actor number. Battle events name players by actor (1, 2, 3), while score
// items are looked up by user id (501, 502, 503), so a test has to use the right one of the two.
constexpr int32_t kMe = 1;

// One player as the room describes it: name, user id and a nested info table. There is no clan tag
// in it, which is why a later test expects an empty tag for a player who is present.
rt::Table ActorData(int32_t userId, const std::string& name) {
    rt::Table info{{K(76), int32_t{7}}, {K(36), false}};
    return rt::Table{{K(242), name}, {K(241), userId}, {K(96), std::move(info)}};
}

// A spawn place on the x axis. Spawn passes the actor number, so two stands at x = 2 and three at
// x = 3, and no two players share a spot.
rt::Table At(float x) {
    return rt::Table{{K(1), x}, {K(2), 0.0f}, {K(3), 0.0f}, {K(4), 0.0f}, {K(5), 0.0f}};
}

// A complete score row. Experience is set to the same number as points, so a test that expects 300
// earned experience gets it from the points argument. Trophies are separate because the ranking
// goes by them. A row that lacks the trophy key counts as bad.
rt::Table ScoreRow(int32_t kills, int32_t points, int32_t trophies, int16_t team = 1) {
    return rt::Table{{GK::Team, team},
                     {GK::ScoreKill, kills},
                     {GK::ScoreDeath, int32_t{0}},
                     {GK::ScorePoint, points},
                     {GK::ScoreDominations, int32_t{0}},
                     {GK::ScoreExp, points},
                     {GK::Trop, trophies}};
}

// How often each feedback event of the roster has fired since the last Join. Tests compare exact
// counts, so an event raised twice fails just as a lost one does.
struct Hits {
    int health = 0, shotMe = 0, pointer = 0, force = 0, damage = 0, counted = 0;
};

// The fixture plays the server: its helpers build event tables and hand them to OnBattleEvent, and
// the tests then read the players, the score and the events recorded here. No network takes part.
class CombatEventsTest : public ::testing::Test {
protected:
    // The user id has to match the one Join gives to actor 1, and the pool and the character
    // templates are prepared before the first Join spawns anybody. HUD calls go into a list
    // instead of a real HUD.
    void SetUp() override {
        LocalUser::SetUserID(501);
        PoolWrapper::Instance()->Init();
        KXPlayerManager::RegisterCharacterTemplates();
        KXPlayerManager::HudSlot() = [this](HudCall c) { hud.push_back(c); };
    }

    // Me (501), two (502) and three (503), all spawned: me and two in
    // `myTeam`, three in `otherTeam`.
    void Join(uint8_t mode, int16_t myTeam = 1, int16_t otherTeam = 2) {
        // Table tests call Join once for each row, so the roster of the row before has to go
        // before the next is created. A test that destroys the roster itself must set the pointer
        // to null, or this would destroy it twice.
        if (roster)
            engine::DestroyImmediate(roster->gameObject());
        roster = engine::GameObject::Create("PlayerManager")->AddComponent<PlayerManager>();
        rt::Table settings = test::rooms::ByteSettings();
        // The sample room is used as it is except for its mode: 2 for the team games here, 1 for
        // the case in which everybody is in team 0.
        settings.Set(K(8), mode);
        roster->Init(rt::Table{{K(100), std::move(settings)}});
        // The joined state: my own actor number, my own data, and then the others in a table keyed
        // by their actor numbers.
        roster->SetGameState(rt::Table{{K(97), kMe},
                                       {K(98), ActorData(501, "me")},
                                       {K(99), rt::Table{{int32_t{2}, ActorData(502, "two")},
                                                         {int32_t{3}, ActorData(503, "three")}}},
                                       {K(77), false},
                                       {K(95), int64_t{1000}}});
        // The players spawn before anything is subscribed, so these spawns leave no trace in the
        // counters and each test starts from zero.
        Spawn(kMe, myTeam);
        Spawn(2, myTeam);
        Spawn(3, otherTeam);
        // Handlers of the previous roster are dropped before new ones are added, otherwise the
        // collection would grow with each Join.
        subs.Clear();
        hits = {};
        streaks.clear();
        rewards.clear();
        subs += roster->OnLocalHealthChanged.Subscribe([this] { ++hits.health; });
        subs += roster->OnShotMe.Subscribe([this] { ++hits.shotMe; });
        subs += roster->OnHitPointer.Subscribe([this](int32_t) { ++hits.pointer; });
        subs += roster->OnShotForce.Subscribe(
            [this](const glm::vec3&, WeaponType, bool) { ++hits.force; });
        subs += roster->OnShotDamage.Subscribe(
            [this](int32_t, engine::Transform*, bool, PlayerHitZone) { ++hits.damage; });
        subs += roster->OnLocalShotCounted.Subscribe([this](WeaponType) { ++hits.counted; });
        // The second value of a streak event tells whether it is shown in gold, so it is kept
        // beside the type.
        subs += roster->OnKillStreak.Subscribe(
            [this](KillStreakType t, bool gold) { streaks.emplace_back(t, gold); });
        subs += roster->OnKillReward.Subscribe([this](ZarvoRewardType r) { rewards.push_back(r); });
    }
    // Brings an actor into play, or back into it after a death, with 100 health. The expected
    // figures in the tests count down from there, such as 100 to 90 to 85 in the energy test.
    void Spawn(int32_t actor, int16_t team) {
        roster->OnBattleEvent(ZarvoEventCode::SpawnRequest, actor,
                              rt::Table{{K(237), At(static_cast<float>(actor))},
                                        {K(239), team},
                                        {K(100), int32_t{100}},
                                        {K(99), int32_t{50}}});
    }
    // The sender of the event is the killer and the victim travels inside it. By default this is a
    // plain body kill: kind 0 alone, and -1 for no assistant. The victim need not be alive, and
    // the streak test relies on that when it kills three again and again without a spawn.
    void Kill(int32_t killer, int32_t victim, PlayerHitZone zone = PlayerHitZone::BASE,
              rt::ByteArray kinds = {0}, int32_t assistant = -1,
              WeaponType weapon = WeaponType::MACHINE_GUN) {
        roster->OnBattleEvent(ZarvoEventCode::KillPlayer, killer,
                              rt::Table{{PK::TargetID, victim},
                                        {PK::WeaponType, static_cast<uint8_t>(weapon)},
                                        {PK::TargetTypeDescriptor, static_cast<uint8_t>(zone)},
                                        {PK::KillAssist, assistant},
                                        {PK::KillType, std::move(kinds)}});
    }
    // Encodes a real Shot and adds one target row to it, as in the server's answer. The health and
    // energy values are the damage to take off, not the figures that remain afterwards.
    rt::Table ShotAt(int32_t target, WeaponType weapon, int16_t health, int16_t energy,
                     LaunchModes mode = LaunchModes::SHOT) {
        Shot shot({0, 0, 0}, {0, 0, 1}, static_cast<uint8_t>(weapon));
        shot.SetLaunchMode(mode);
        rt::Table t = shot.ToHashtable();
        t.Set(PK::Targets,
              rt::ObjectArray{rt::Value(rt::Table{{PK::TargetID, target},
                                                  {PK::TargetTypeDescriptor, uint8_t{1}},
                                                  {PK::HealthDamage, health},
                                                  {PK::EnergyDamage, energy}})});
        return t;
    }
    // Asks the current roster each time, so after another Join it gives the new score. It needs a
    // Join first, and a reference taken from it should not be kept across the next one.
    GameScore& Score() { return *roster->GameScore(); }

    test::FreshEngine fresh;
    // Members are built from top to bottom and destroyed in reverse. The runtime is given the
    // address of the clock, so the clock has to stand above it.
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    // Not owned here: the component lives on its game object. Null means that there is no battle
    // for Join to clear away.
    KXPlayerManager* roster = nullptr;
    // Join does not empty this list, so the tests look at its last entry and not at its length.
    std::vector<HudCall> hud;
    engine::Subscriptions subs;
    Hits hits;
    std::vector<std::pair<KillStreakType, bool>> streaks;
    std::vector<ZarvoRewardType> rewards;
};

// Each row joins anew, sends one shot at me and compares the change in my figures with three kinds
// of feedback. The damage is taken off in every row, whoever fired. What differs is whether the
// pointer, the push and the hit signal follow.
TEST_F(CombatEventsTest, ShotAnswersHurtPointAndPushByWeaponTeamAndDamage) {
    struct Case {
        const char* name;
        uint8_t mode;
        int16_t myTeam, otherTeam;
        int32_t shooter;
        WeaponType weapon;
        int16_t health, energy;
        LaunchModes launch;
        int pointer, force, shotMe;
    };
    using W = WeaponType;
    // The first row takes 10 health and 5 energy and fires all three events once. A teammate's
    // charger still costs 5 health but gives no feedback, while in mode 1 the same weapon from a
    // player of the same team 0 counts as an enemy's. A rocket signals the hit without pointer or
    // push, and my own turret signals nothing.
    const std::vector<Case> cases = {
        {"enemy machine gun", 2, 1, 2, 3, W::MACHINE_GUN, 10, 5, LaunchModes::SHOT, 1, 1, 1},
        {"shotgun at zero damage", 2, 1, 2, 3, W::SHOT_GUN, 0, 0, LaunchModes::SHOT, 0, 0, 0},
        {"shotgun with damage", 2, 1, 2, 3, W::SHOT_GUN, 3, 0, LaunchModes::SHOT, 1, 1, 1},
        {"flamer at zero", 2, 1, 2, 3, W::FLAMER, 0, 0, LaunchModes::SHOT, 0, 0, 0},
        {"rocket never pushes", 2, 1, 2, 3, W::ROCKET_LAUNCHER, 20, 0, LaunchModes::BLOW, 0, 0, 1},
        {"teammate's charger", 2, 1, 1, 2, W::CHARGER, 5, 0, LaunchModes::SHOT, 0, 0, 0},
        {"teammate's turret", 2, 1, 1, 2, W::TURRET_MACHINE_GUN, 5, 0, LaunchModes::SHOT, 0, 0, 0},
        {"charger in one team 0", 1, 0, 0, 3, W::CHARGER, 5, 0, LaunchModes::SHOT, 1, 1, 1},
        {"enemy charger", 2, 1, 2, 3, W::MEGA_CHARGER, 5, 0, LaunchModes::SHOT, 1, 1, 1},
        {"my own shot on me", 2, 1, 2, kMe, W::ROCKET_LAUNCHER, 5, 0, LaunchModes::BLOW, 0, 0, 1},
        {"my own turret on me", 2, 1, 2, kMe, W::TURRET_TESLA, 5, 0, LaunchModes::TURRET_SHOT, 0, 0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Join(c.mode, c.myTeam, c.otherTeam);
        CombatPlayer* me = roster->LocalPlayer();
        // Read after the spawn, so the checks below compare differences and do not depend on the
        // starting figures.
        const int32_t health = me->Health(), energy = me->Energy();
        const int64_t spawnedStun = me->LastHit();
        // The clock moves by hand alone. Without this step a stun stamp set by the hit would equal
        // the one set at the spawn, and the last check could not tell them apart.
        clock.Advance(0.01);
        roster->OnBattleEvent(ZarvoEventCode::Shot, c.shooter,
                              ShotAt(kMe, c.weapon, c.health, c.energy, c.launch));
        EXPECT_EQ(me->Health(), health - c.health);
        EXPECT_EQ(me->Energy(), energy - c.energy);
        // The health update is expected once in each row, also in the two rows whose damage is
        // zero.
        EXPECT_EQ(hits.health, 1);
        EXPECT_EQ(hits.pointer, c.pointer);
        EXPECT_EQ(hits.force, c.force);
        EXPECT_EQ(hits.shotMe, c.shotMe);
        // Energy damage counts as a hit as well as health damage. In the two rows with 0 and 0 the
        // stamp must stay as the spawn left it.
        EXPECT_EQ(me->LastHit() != spawnedStun, c.health + c.energy > 0)
            << "a hit starts the stun timing";
    }

    // A dead local player keeps its figures but still feels the push.
    Join(2);
    CombatPlayer* me = roster->LocalPlayer();
    me->Kill();
    roster->OnBattleEvent(ZarvoEventCode::Shot, 3, ShotAt(kMe, W::MACHINE_GUN, 10, 0));
    EXPECT_EQ(me->Health(), 0);
    // This is the total for the kill and the shot together, so one of the two gives an update and
    // the other none.
    EXPECT_EQ(hits.health, 1);
    EXPECT_EQ(hits.force, 1);
}

// My own shots come back from the server, and the echo is where they are counted. Three is an
// enemy here and each shot names a target, so a counted shot raises both the count of all shots
// and the count of shots with targets.
TEST_F(CombatEventsTest, OwnEchoesCountFiredShotsByWeaponFamily) {
    struct Case {
        WeaponType weapon;
        LaunchModes launch;
        bool counted;
    };
    using W = WeaponType;
    using L = LaunchModes;
    // Machine gun, gatling gun, shotgun, flamer and shocker count when they shoot. Rocket and
    // grenade count at their launch and not again when they blow up, so one rocket with its two
    // events is one shot. A launched cold weapon is not counted.
    for (const Case& c :
         {Case{W::MACHINE_GUN, L::SHOT, true}, Case{W::MACHINE_GUN, L::BLOW, false},
          Case{W::FLAMER, L::SHOT, true}, Case{W::GATLING_GUN, L::LAUNCH, false},
          Case{W::GATLING_GUN, L::SHOT, true}, Case{W::SHOT_GUN, L::SHOT, true},
          Case{W::ROCKET_LAUNCHER, L::LAUNCH, true}, Case{W::ROCKET_LAUNCHER, L::BLOW, false},
          Case{W::GRENADE, L::LAUNCH, true}, Case{W::GRENADE, L::BLOW, false},
          Case{W::ONE_HANDED_COLD_ARMS, L::LAUNCH, false},
          Case{W::ELECTRO_SHOCKER, L::SHOT, true}}) {
        // Weapon and launch mode are put into one number for the failure message: the launch mode
        // is the last digit as long as its value is below ten.
        SCOPED_TRACE(static_cast<int>(c.weapon) * 10 + static_cast<int>(c.launch));
        Join(2);
        roster->OnBattleEvent(ZarvoEventCode::Shot, kMe, ShotAt(3, c.weapon, 7, 0, c.launch));
        EXPECT_EQ(hits.counted, c.counted ? 1 : 0);
        EXPECT_EQ(Score().Item(501).AllShots(), c.counted ? 1 : 0);
        EXPECT_EQ(Score().Item(501).ShotsWithTargets(), c.counted ? 1 : 0);
        // The damage number does not depend on the counting above: it is expected in the uncounted
        // rows too.
        EXPECT_EQ(hits.damage, 1) << "my hit on an enemy shows its damage number";
        EXPECT_EQ(hits.health, 0);
    }
    // Another player's shot never counts for the local weapon; the traffic
    // meter, when on, counts it by size and family.
    Join(2);
    // The meter is switched on after the loop, so the loop's shots are not in it and the single
    // shot below must bring its counter to exactly 1.
    Datameter::enabled = true;
    const rt::Table answer = ShotAt(2, W::MACHINE_GUN, 7, 0);
    roster->OnBattleEvent(ZarvoEventCode::Shot, 3, answer);
    EXPECT_EQ(Datameter::Shots.ShotCounter, 1);
    // The expected size comes from encoding the same table with the codec, so it stays right if
    // the shot's layout changes.
    EXPECT_EQ(Datameter::Shots.ShotSizeCounter,
              static_cast<float>(rt::EncodedSize(rt::Value(answer))));
    EXPECT_EQ(Datameter::Shots.RapidFire, 1);
    EXPECT_EQ(hits.counted, 0);
    EXPECT_EQ(hits.damage, 0);
    EXPECT_EQ(Score().Item(501).AllShots(), 0);
}

// The first half separates frags from the local death event. The second half feeds the achievement
// event tables of five, three and two entries.
TEST_F(CombatEventsTest, LocalDeathFragsAndAchievementEvents) {
    Join(2);
    int deaths = 0;
    auto sub = Score().OnLocalUserDeathFragAdded.Subscribe([&](const FragPtr& f) {
        ++deaths;
        // A frag names the killer by user id: the event said actor 3, the frag says 503.
        EXPECT_EQ(f->KillerID(), 503);
    });
    Kill(3, kMe);
    EXPECT_EQ(deaths, 1);
    Spawn(kMe, 1);
    Kill(kMe, kMe);
    EXPECT_EQ(deaths, 1) << "a suicide is no death by somebody else";
    // Both deaths leave a frag, the suicide too, although the death event fired for the first
    // alone.
    EXPECT_EQ(Score().Frags().size(), 2u);

    // Four or more entries are taken as sent; three are looked up in the
    // catalogue, where an unknown key ends the event.
    roster->OnBattleEvent(ZarvoEventCode::Achievement, 0,
                          rt::Table{{int32_t{0}, int64_t{1001}},
                                    {int32_t{1}, int32_t{5}},
                                    {int32_t{2}, int32_t{5}},
                                    {int32_t{3}, int32_t{40}},
                                    {int32_t{4}, int32_t{502}}});
    // In this long form entry 3 is the reward, 40, and entry 4 is the user, 502. The achievement
    // goes to that user's score item, although the event's sender is 0.
    ASSERT_EQ(Score().Item(502).Achievements().size(), 1u);
    EXPECT_EQ(Score().Item(502).Achievements()[0]->Reward(), 40);
    // The short form: the catalogue key comes first and the user last. Key 999 is not in the
    // catalogue, so nothing is added for 502.
    roster->OnBattleEvent(
        ZarvoEventCode::Achievement, 0,
        rt::Table{
            {int32_t{0}, int32_t{999}}, {int32_t{1}, int32_t{1}}, {int32_t{2}, int32_t{502}}});
    // Two entries are too few for either form. The count below must still be 1, and the event must
    // not throw.
    roster->OnBattleEvent(ZarvoEventCode::Achievement, 0,
                          rt::Table{{int32_t{0}, int32_t{1}}, {int32_t{1}, int32_t{502}}});
    EXPECT_EQ(Score().Item(502).Achievements().size(), 1u);
}

// The information is made from an actor number alone and finds the rest through the current
// battle. It must also work for an actor who has left, since a frag can be shown after that.
TEST_F(CombatEventsTest, FragInformationOfAnActorPresentAndGone) {
    Join(2);
    const PlayerFragInformation three(3);
    EXPECT_EQ(three.PlayerAuthID, 503);
    EXPECT_EQ(three.PlayerName, "three");
    // An empty tag means a present player without a clan. It is not the same as the placeholder
    // used for a missing player further down.
    EXPECT_EQ(three.PlayerClanTag, "");
    EXPECT_EQ(three.PlayerTeam, 2);
    roster->OnBattleEvent(ZarvoEventCode::ActorLeft, 3, rt::Table{});
    EXPECT_FALSE(Score().ContainsUser(503)) << "a leaving player's row goes";
    // With the actor gone the number that was passed in is kept, and the user id, name, clan tag
    // and team fall back to fixed placeholders.
    const PlayerFragInformation gone(3);
    EXPECT_EQ(gone.PlayerActorID, 3);
    EXPECT_EQ(gone.PlayerAuthID, -1);
    EXPECT_EQ(gone.PlayerName, "noname");
    EXPECT_EQ(gone.PlayerClanTag, "noclan");
    EXPECT_EQ(gone.PlayerTeam, -1);
}

// The two events carry different things: an energy event sets the new figure, an impact takes its
// value off the current one.
TEST_F(CombatEventsTest, EnergyAndImpactEvents) {
    Join(2);
    CombatPlayer* me = roster->LocalPlayer();
    // The energy becomes 30 and is not lowered by 30. The event has no health entry, so health has
    // to stay at 100.
    roster->OnBattleEvent(ZarvoEventCode::UpdatePlayerEnergy, kMe,
                          rt::Table{{GK::Energy, int32_t{30}}});
    EXPECT_EQ(me->Energy(), 30);
    EXPECT_EQ(me->Health(), 100);
    EXPECT_EQ(hits.shotMe, 0) << "energy alone gives no hit feedback";
    EXPECT_EQ(hits.health, 1);
    // Key 100 is the health figure here. It goes from 100 to 90, and with a health loss the hit
    // signal comes too.
    roster->OnBattleEvent(ZarvoEventCode::UpdatePlayerEnergy, kMe,
                          rt::Table{{uint8_t{100}, int32_t{90}}});
    EXPECT_EQ(me->Health(), 90);
    EXPECT_EQ(hits.shotMe, 1);
    // Another player's energy event is a leak and changes nothing.
    roster->OnBattleEvent(ZarvoEventCode::UpdatePlayerEnergy, 2,
                          rt::Table{{uint8_t{100}, int32_t{1}}});
    EXPECT_EQ(me->Health(), 90);

    // This time 5 is damage: 90 goes to 85, and the hit signal fires for the second time.
    roster->OnBattleEvent(
        ZarvoEventCode::Impact, 3,
        rt::Table{
            {PK::TargetID, kMe}, {PK::HealthDamage, int16_t{5}}, {PK::ImpactType, uint8_t{1}}});
    EXPECT_EQ(me->Health(), 85);
    EXPECT_EQ(hits.shotMe, 2);
    roster->OnBattleEvent(ZarvoEventCode::Impact, kMe,
                          rt::Table{{PK::TargetID, int32_t{3}},
                                    {PK::EnergyDamage, int16_t{4}},
                                    {PK::ImpactType, uint8_t{3}}});
    EXPECT_EQ(hits.damage, 1) << "my impact shows its damage number";
    // A target of -1 is nobody. The event must pass without a lookup failure, and the count of
    // damage numbers stays at 1.
    roster->OnBattleEvent(ZarvoEventCode::Impact, kMe,
                          rt::Table{{PK::TargetID, int32_t{-1}}, {PK::ImpactType, uint8_t{3}}});
    EXPECT_EQ(hits.damage, 1);
}

// Each kill shows at most one term, picked from the length of the series, the zone, the zone of
// the kill before and the frag kinds. The table walks through these choices in order, so a row
// depends on all the rows above it.
TEST_F(CombatEventsTest, KillStreakTermsFollowTheSeriesWindowAndZones) {
    Join(2);
    using Z = PlayerHitZone;
    using T = KillStreakType;
    struct Step {
        // Seconds since the kill before. A gap of 9.999 keeps the series going and a gap of 10.0
        // starts a new one.
        double gapSeconds;
        Z zone;
        rt::ByteArray kinds;
        T shown;  // None: nothing shown
    };
    // Kill 3 is a first cabin hit and shows the triple kill. Kill 4 hits the cabin again, so the
    // head series wins over the four. After 10 seconds the count starts again with an engine hit,
    // and a second engine hit goes before the double kill. The last series starts at the revenge,
    // so the two rows at the end are its kills 5 and 6, and 6 has no term.
    const std::vector<Step> steps = {
        {0, Z::BASE, {0}, T::FirstBlood},      {9.999, Z::BASE, {0}, T::DoubleKill},
        {9.999, Z::CABIN, {0}, T::TripleKill}, {9.999, Z::CABIN, {0}, T::HeadSeries},
        {10.0, Z::ENGINE, {0}, T::NutShot},    {5, Z::ENGINE, {0}, T::OmeletteMaster},
        {10.0, Z::BASE, {0, 4}, T::Revenge},   {1, Z::BASE, {0}, T::DoubleKill},
        {1, Z::BASE, {0}, T::TripleKill},      {1, Z::BASE, {0}, T::KillingFour},
        {1, Z::BASE, {0}, T::Bloodthirsty5X},  {1, Z::BASE, {0}, T::None},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        clock.Advance(steps[i].gapSeconds);
        // Emptied before each kill, so the size check below means one term for this kill and not
        // for the series.
        streaks.clear();
        Kill(kMe, 3, steps[i].zone, steps[i].kinds);
        if (steps[i].shown == T::None) {
            EXPECT_TRUE(streaks.empty());
        } else {
            ASSERT_EQ(streaks.size(), 1u);
            EXPECT_EQ(streaks[0].first, steps[i].shown);
            // The gold flag is expected for the terms whose enum value is above 5, first blood
            // excepted. Changing the order of the enum therefore changes this expectation.
            EXPECT_EQ(streaks[0].second,
                      static_cast<int>(steps[i].shown) > 5 && steps[i].shown != T::FirstBlood);
        }
    }
    // On to the 27th kill of the series: 10, 15, 20, 25, then past 25.
    std::vector<T> shown;
    // n is the kill's number in the running series. The table ended at its sixth kill, so this
    // goes on with 7, and half a second between kills stays well inside the window.
    for (int n = 7; n <= 27; ++n) {
        clock.Advance(0.5);
        streaks.clear();
        Kill(kMe, 3, n == 27 ? Z::CABIN : Z::BASE);
        shown.push_back(streaks.empty() ? T::None : streaks[0].first);
    }
    // The list starts at kill 7, so kill n is found at index n - 7: the tenth kill is entry 3.
    EXPECT_EQ(shown[10 - 7], T::Ruthless10X);
    EXPECT_EQ(shown[15 - 7], T::Brutal15X);
    EXPECT_EQ(shown[20 - 7], T::Heartless20X);
    EXPECT_EQ(shown[25 - 7], T::Fierce25X);
    EXPECT_EQ(shown[26 - 7], T::Irrepressible25Plus);
    // The cabin hit gets no term of its own here, because kill 26 was a body hit. The next kill
    // below repeats the cabin zone, and that is what changes the term.
    EXPECT_EQ(shown[27 - 7], T::Irrepressible25Plus) << "a head shot after a body shot";
    EXPECT_EQ(shown[8 - 7], T::None);
    EXPECT_EQ(roster->KillSeries(), 27);

    // A repeated head zone past 25 shows the head series.
    clock.Advance(0.5);
    streaks.clear();
    Kill(kMe, 3, Z::CABIN);
    ASSERT_EQ(streaks.size(), 1u);
    EXPECT_EQ(streaks[0].first, T::HeadSeries);

    // A kill without a weapon leaves the series alone.
    clock.Advance(0.5);
    Kill(kMe, 3, Z::BASE, {0}, -1, WeaponType::NONE);
    // 28 is the 27 kills of the loop and the one cabin hit after it.
    EXPECT_EQ(roster->KillSeries(), 28);
}

// First blood is judged by the scoreboard, not by the kill events this client has seen. Three gets
// a kill through a score update alone, and that is enough to deny it to me.
TEST_F(CombatEventsTest, FirstBloodOnlyWhileNobodyHasScored) {
    Join(2);
    roster->OnBattleEvent(
        ZarvoEventCode::UpdateScore, 0,
        rt::Table{{PK::PlayerScores, rt::Table{{int32_t{3}, ScoreRow(1, 100, 0, 2)}}}});
    // A cabin hit, so that a term is still shown and it can be told from first blood.
    Kill(kMe, 3, PlayerHitZone::CABIN);
    ASSERT_EQ(streaks.size(), 1u);
    EXPECT_EQ(streaks[0].first, KillStreakType::HeadShot);
    // Still false after my kill: in this test the flag turns true with the first blood below, not
    // with this one.
    EXPECT_FALSE(roster->HasKills());

    // A new game forgets only the round's first blood.
    roster->OnBattleEvent(ZarvoEventCode::NewGame, 0, rt::Table{{PK::StartTime, int64_t{5000}}});
    EXPECT_EQ(roster->RoomSettings()->StartTime(), 5000);
    // The new game puts the scores back to zero, and so first blood can be won again.
    EXPECT_EQ(Score().Item(503).Kill(), 0);
    streaks.clear();
    // The clock has not moved since the kill before, yet first blood is shown and not a double
    // kill.
    Kill(kMe, 3);
    ASSERT_EQ(streaks.size(), 1u);
    EXPECT_EQ(streaks[0].first, KillStreakType::FirstBlood);
    EXPECT_TRUE(roster->HasKills());
    EXPECT_EQ(hud.back(), HudCall::TimeOverReady);
}

// Frag kinds in these tables: 0 is the plain kill, 1 an assist, 4 a revenge and 5 a domination.
// The first part follows one feud between me and three, the second checks who gets an entry and an
// announcement for an assist.
TEST_F(CombatEventsTest, DominationRevengeRewardsAndAssists) {
    Join(2);
    CombatPlayer* three = roster->Player(3);
    // Three dominates me.
    Kill(3, kMe, PlayerHitZone::BASE, {0, 5});
    EXPECT_TRUE(three->IsDominator());
    EXPECT_TRUE(Score().Item(503).Nemesis);
    EXPECT_FALSE(Score().Item(503).Victim);
    EXPECT_TRUE(roster->LocalPlayer()->IsDead());
    EXPECT_TRUE(Score().Item(501).IsDead());
    EXPECT_TRUE(rewards.empty()) << "another's rewards are not announced";
    Spawn(kMe, 1);
    Spawn(3, 2);
    // My revenge; the later of two frag kinds wins.
    Kill(kMe, 3, PlayerHitZone::BASE, {0, 5, 4});
    EXPECT_FALSE(three->IsDominator());
    EXPECT_FALSE(Score().Item(503).Nemesis);
    EXPECT_EQ(rewards.size(), 3u);
    EXPECT_EQ(roster->AllReceivedRewards(), (std::vector<uint8_t>{0, 5, 4}));
    ASSERT_FALSE(Score().Frags().empty());
    EXPECT_EQ(Score().Frags().back()->FType(), FragKill::FragType::Revenge);
    EXPECT_TRUE(three->IsDead());
    EXPECT_TRUE(Score().Item(503).IsDead());
    Spawn(3, 2);
    Kill(kMe, 3, PlayerHitZone::BASE, {0, 5});
    EXPECT_TRUE(Score().Item(503).Victim);

    struct Case {
        const char* name;
        int32_t killer, victim, assistant;
        rt::ByteArray kinds;
        // Number of frags handed over by this one kill event.
        size_t entries;
        bool assistAnnounced;
    };
    // An assisted kill gives two entries, one for the killer and one for the assistant. The
    // exception is my own domination helped by a third player, which gives one. The announcement
    // depends on one thing: whether the assistant is me.
    const std::vector<Case> cases = {
        {"assisted by me", 3, 2, kMe, {0, 1}, 2, true},
        {"domination assisted by a third player", kMe, 3, 2, {0, 5, 1}, 1, false},
        {"domination assisted by me", 3, 2, kMe, {0, 5, 1}, 2, true},
        {"plain assist by a third player", kMe, 3, 2, {0, 1}, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new Join empties the announced rewards, so an assist from one row cannot satisfy the
        // next.
        Join(2);
        std::vector<FragPtr> added;
        auto sub = Score().OnAddFrag.Subscribe([&](const std::vector<FragPtr>& f) { added = f; });
        Kill(c.killer, c.victim, PlayerHitZone::BASE, c.kinds, c.assistant);
        EXPECT_EQ(added.size(), c.entries);
        const bool announced =
            std::find(rewards.begin(), rewards.end(), ZarvoRewardType::KillAssist) != rewards.end();
        EXPECT_EQ(announced, c.assistAnnounced);
        EXPECT_EQ(std::count(roster->AllReceivedRewards().begin(),
                             roster->AllReceivedRewards().end(), uint8_t{1}),
                  0)
            << "an assist never joins the received rewards";
    }

    // Three entries and an assisted kill leave five.
    Join(2);
    for (int i = 0; i < 3; ++i) {
        Spawn(3, 2);
        Kill(kMe, 3);
    }
    Spawn(3, 2);
    Kill(kMe, 3, PlayerHitZone::BASE, {0, 1}, 2);
    // Three plain kills give one entry each and the assisted one gives two: 3 + 2 = 5.
    EXPECT_EQ(Score().Frags().size(), 5u);
}

// One update mixes good rows with ones that must be passed over, and the checks show that the good
// rows after them are still applied.
TEST_F(CombatEventsTest, ScoreUpdatesRankTeamsAndSkipBadRows) {
    Join(2);
    std::vector<int32_t> rewardShown;
    auto sub = roster->OnBattleReward.Subscribe([&](int32_t r) { rewardShown.push_back(r); });
    rt::Table bad = ScoreRow(1, 1, 1);
    bad.Remove(GK::Trop);
    const rt::Table update{
        {PK::PlayerScores, rt::Table{{int32_t{kMe}, ScoreRow(2, 300, 10)},
                                     {int32_t{2}, ScoreRow(5, 100, 40)},
                                     {int32_t{3}, bad},
                                     {int32_t{9}, ScoreRow(1, 1, 99)}}},
        {PK::TeamScores, rt::Table{{uint8_t{1}, rt::Table{{GK::ScorePoint, int32_t{7}}}},
                                   {uint8_t{255}, rt::Table{{GK::ScorePoint, int32_t{3}}}},
                                   {uint8_t{2}, rt::Table{{GK::ScorePoint, int32_t{4}}}}}},
        {PK::RewardBank, int32_t{25}}};
    roster->OnBattleEvent(ZarvoEventCode::UpdateScore, 0, update);
    const ScoreTeam& red = *Score().Teams()[0];
    // Two and me, with no place for the unknown actor 9.
    ASSERT_EQ(red.SortedUserList().size(), 2u);
    EXPECT_EQ(red.SortedUserList()[0]->UserID(), 502) << "ranked by trophies, not points";
    // Positions count from 1, so second place is 2.
    EXPECT_EQ(Score().Item(501).Position(), 2);
    EXPECT_EQ(Score().Item(501).Kill(), 2);
    EXPECT_EQ(Score().Item(503).Kill(), 0) << "the bad row is skipped";
    EXPECT_EQ(Score().GetTeamPoints(ScoreTeam::TeamColor::Red), 7);
    EXPECT_EQ(Score().GetTeamPoints(ScoreTeam::TeamColor::Blue), 4)
        << "a team outside 1 and 2 does not end the event";
    EXPECT_EQ(rewardShown, std::vector<int32_t>{25});

    // The back key asks the battle what the round has earned so far.
    BattleServices::Install();
    ASSERT_TRUE(ServiceHooks::battleEarnedExp);
    // The experience from my row above, equal to its points.
    EXPECT_EQ(ServiceHooks::battleEarnedExp(), std::optional<int32_t>(300));
    // With no battle running the hook must throw and not answer with zero or an empty value. The
    // pointer is cleared because the component is gone with its object.
    engine::DestroyImmediate(roster->gameObject());
    roster = nullptr;
    EXPECT_THROW(ServiceHooks::battleEarnedExp(), std::logic_error);
}

// The round's rewards can come in two shapes: a row for each user, or separate tables for reward
// kinds and experience. Both passes send the separate tables, and the first adds the rows, which
// then take precedence.
TEST_F(CombatEventsTest, TimeOverEndsTheRoundWithAndWithoutRewardData) {
    for (bool withRewardData : {true, false}) {
        SCOPED_TRACE(withRewardData);
        Join(2);
        std::vector<uint8_t> resultsRewards;
        bool resultsTold = false;
        // Set anew in each pass, because the handler holds references to this pass's local
        // variables.
        GameScore::BattleEndKillRewardsSlot() = [&](const std::vector<uint8_t>& r) {
            resultsRewards = r;
            resultsTold = true;
        };
        // These tables are keyed by user id, not by actor number. The two numbers of wins belong
        // to the first and the second team.
        rt::Table over{{PK::StartTime, int64_t{90000}},
                       {PK::TotalTeamWin, rt::Int16Array{2, 1}},
                       {PK::RewardActors, rt::Table{{int32_t{501}, rt::ByteArray{42, 51}}}},
                       {PK::ExperienceActors, rt::Table{{int32_t{502}, 12.0f}}}};
        // The row lists kind 42 alone, while the separate table lists 42 and 51. The results
        // therefore show which source was used.
        if (withRewardData)
            over.Set(PK::RewardData,
                     rt::Table{{int32_t{501}, rt::Table{{PK::AuthID, int32_t{501}},
                                                        {PK::ExperienceActors, 80.0f},
                                                        {PK::Point, 80.0f},
                                                        {PK::RewardBank, int32_t{8}},
                                                        {PK::RewardChests, true},
                                                        {PK::RewardActors, rt::ByteArray{42}}}}});
        roster->OnBattleEvent(ZarvoEventCode::TimeOver, 0, over);
        // Nobody was killed in this test, so it is the end of the round that makes everyone dead.
        for (const auto& [actor, player] : roster->Players())
            EXPECT_TRUE(player->IsDead()) << actor;
        EXPECT_TRUE(Score().Item(502).IsDead());
        EXPECT_EQ(Score().Teams()[0]->Wins(), 2);
        EXPECT_EQ(Score().Teams()[1]->Wins(), 1);
        EXPECT_EQ(roster->RoomSettings()->StartTime(), 90000);
        EXPECT_EQ(hud.back(), HudCall::TimeOver);
        if (withRewardData) {
            EXPECT_TRUE(resultsTold);
            EXPECT_EQ(resultsRewards, std::vector<uint8_t>{42})
                << "the reward row's kinds, never key 90, reach the results with key 103";
            EXPECT_FLOAT_EQ(Score().GetUserEndData(501).experience, 80.0f);
            EXPECT_TRUE(Score().GetUserEndData(501).isGetChest);
            EXPECT_TRUE(Score().containUserEndData(502)) << "a user without a row gets zeros";
            // The separate table says 12 for this user, and it must be ignored once reward rows
            // are present.
            EXPECT_FLOAT_EQ(Score().GetUserEndData(502).experience, 0.0f);
        } else {
            EXPECT_TRUE(resultsTold);
            EXPECT_EQ(resultsRewards, (std::vector<uint8_t>{42, 51}));
            // Without rows the separate tables are the source: 12 experience for 502 and two
            // reward kinds for 501.
            EXPECT_FLOAT_EQ(Score().GetUserEndData(502).experience, 12.0f);
            ASSERT_TRUE(Score().GetUserEndData(501).rewards);
            EXPECT_EQ(Score().GetUserEndData(501).rewards->size(), 2u);
        }
    }
}

}  // namespace
