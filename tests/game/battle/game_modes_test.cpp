// The mode controllers driven by the roster from scripted server tables:
// flags, control points and the zombie round; the gates' local pass; the
// escort machine's path and smoother.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/maps/map_data.h"
#include "engine/physics/collider.h"
#include "engine/render/renderer.h"
#include "engine/resources/resources.h"
#include "engine/ui/tweens.h"
#include "game/battle/control_point_mode.h"
#include "game/battle/escort.h"
#include "game/battle/flag_capture_mode.h"
#include "game/battle/game_mode.h"
#include "game/battle/gates.h"
#include "game/battle/network_transform_sync.h"
#include "game/battle/player_manager.h"
#include "game/battle/zombie_game_mode.h"
#include "game/foundation/pool_wrapper.h"
#include "game/profile/local_user.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/room_samples.h"

namespace {

namespace rt = engine::realtime;
using test::rooms::K;

// This is an actor number, not a user id. Join sends it under K(97) and pairs it with user id 501,
// the id SetUp gives to LocalUser. Events address players by actor number, while the score and the
// feed answer with user ids.
constexpr int32_t kMe = 1;

// The actor number is not in this table. It comes from outside: the key of the K(99) table in
// Join, or the actor argument of a PlayerDataReady event.
rt::Table ActorData(int32_t userId, const std::string& name) {
    rt::Table info{{K(76), int32_t{7}}, {K(36), false}};
    return rt::Table{{K(242), name}, {K(241), userId}, {K(96), std::move(info)}};
}

// Spawns and flag tables carry their place in this five-value form. Point, with three values,
// serves the K(238) entries of the snapshots.
rt::Table At(const glm::vec3& p) {
    return rt::Table{{K(1), p.x}, {K(2), p.y}, {K(3), p.z}, {K(4), 0.0f}, {K(5), 0.0f}};
}

rt::Table Point(const glm::vec3& p) {
    return rt::Table{{K(1), p.x}, {K(2), p.y}, {K(3), p.z}};
}

// The integer widths are part of the table's format: the team is 16 bits, the state is widened to
// 32. A bearer of -1 means nobody carries the flag; otherwise it is an actor number.
rt::Table FlagTable(int16_t team, const glm::vec3& at, FlagState state, int32_t bearer) {
    return rt::Table{
        {K(64), team}, {K(65), At(at)}, {K(62), static_cast<int32_t>(state)}, {K(63), bearer}};
}

rt::Table FlagEvent(FlagEventType type, rt::Table flag) {
    return rt::Table{{K(85), static_cast<int16_t>(type)}, {K(84), std::move(flag)}};
}

// The index counts from 1 in events: 1 reaches Points()[0], and 0 becomes -1 and is refused.
// Progress is in hundredths, so 50 reaches the HUD as 0.5.
rt::Table PointTable(int16_t index, ControlPointState state, uint8_t progress, int16_t team) {
    return rt::Table{
        {K(61), index}, {K(59), static_cast<int32_t>(state)}, {K(58), progress}, {K(60), team}};
}

// What the HUD was told.
struct HudLog {
    // The second value is the panel's row, not the team: team 1 is logged as row 2 and team 2 as
    // row 1.
    std::vector<std::pair<FlagState, int32_t>> flagRows;
    std::vector<bool> flagPanel, pointPanel;
    // Written by the show and hide hooks and read back by isMessagePanelActive, so the mode sees
    // the result of its own calls as it would with a real panel.
    bool message = false;
    // Counts the show calls, so a test can tell a message that came back from one that simply
    // stayed up.
    int shows = 0;
    std::vector<std::string> parameters;
    std::vector<std::pair<std::string, bool>> pointMarkers;
    // Team, letter and fraction, in the argument order of the setPointProgress hook.
    std::vector<std::tuple<int32_t, std::string, float>> progress;
    std::vector<std::pair<std::string, int32_t>> pointTeams;
    std::vector<uint8_t> zombiePhases;
    bool inited = false;
};

// Stands in for the server and the HUD. A test calls Join to build a roster and its mode from a
// snapshot, feeds it events through Spawn and Event, then reads the mode's objects, the score and
// the calls gathered in hud.
class GameModesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An earlier battle of the process may have quietened the log.
        engine::Log::SetEnabled(true);
        LocalUser::SetUserID(501);
        // The pools and the character and mode templates are registered here, before Join creates
        // a mode or Spawn a body.
        PoolWrapper::Instance()->Init();
        KXPlayerManager::RegisterCharacterTemplates();
        RegisterModeTemplates();
        // Must stay a reference: the lambdas below have to land in the shared hooks the modes
        // call, and a copy would leave hud empty. They capture this fixture, so each SetUp binds
        // the hooks to its own hud.
        ModeHud& h = ModeHud::Hooks();
        h.setTeamFlagState = [this](FlagState s, int32_t row) {
            hud.flagRows.emplace_back(s, row);
        };
        h.changeFlagPanelObjectState = [this](bool on) { hud.flagPanel.push_back(on); };
        h.changePointPanelObjectState = [this](bool on) { hud.pointPanel.push_back(on); };
        h.changePointState = [this](const std::string& l, bool on) {
            hud.pointMarkers.emplace_back(l, on);
        };
        h.setPointProgress = [this](int32_t team, const std::string& l, float p) {
            hud.progress.emplace_back(team, l, p);
        };
        h.setPointTeam = [this](const std::string& l, int32_t team) {
            hud.pointTeams.emplace_back(l, team);
        };
        h.isMessagePanelActive = [this] { return hud.message; };
        // The check sits inside the hook, so a centre message of another type fails the running
        // test even if that test never looks at messages.
        h.showCenterMessage = [this](int32_t type) {
            EXPECT_EQ(type, ModeHud::kWaitingTeamPlayers);
            hud.message = true;
            ++hud.shows;
        };
        h.hideCenterMessage = [this] { hud.message = false; };
        h.setCenterMessageParameters = [this](const std::vector<std::string>& p) {
            hud.parameters = p;
        };
        // Starts false and turns true through init, which lets a test see whether the game-ready
        // pass has run.
        h.isInited = [this] { return hud.inited; };
        h.init = [this] { hud.inited = true; };
        h.setZombieMode = [this](uint8_t code) { hud.zombiePhases.push_back(code); };
    }

    // Me (501), two (502) and three (503) in a room of that mode; the mode's
    // snapshot parts under their keys.
    void Join(uint8_t mode, rt::Table parts = {}) {
        // Overwrites the pointer without destroying the old roster. A test that joins twice
        // destroys the first roster's object itself before the second call.
        roster = engine::GameObject::Create("PlayerManager")->AddComponent<PlayerManager>();
        rt::Table settings = test::rooms::ByteSettings();
        // The mode byte replaces the one in the sample settings. The tests use 1 for deathmatch, 2
        // for team battle, 4 for flags, 8 for control points and 64 for zombies.
        settings.Set(K(8), mode);
        roster->Init(rt::Table{{K(100), std::move(settings)}});
        // The local player's data sits apart under K(98), while the others are keyed by actor
        // number under K(99). The same numbers mean other things in other tables: K(99) and K(100)
        // are plain integers in a spawn.
        rt::Table snapshot{{K(97), kMe},
                           {K(98), ActorData(501, "me")},
                           {K(99), rt::Table{{int32_t{2}, ActorData(502, "two")},
                                             {int32_t{3}, ActorData(503, "three")}}},
                           {K(77), false},
                           {K(95), int64_t{1000}}};
        // Merged last, so a part can also replace one of the entries above. With no parts the mode
        // gets no snapshot of its own, which the first flag test relies on.
        for (const rt::TableEntry& e : parts)
            snapshot.Set(e.key, e.value);
        roster->SetGameState(snapshot);
    }
    // The actor must already be known to the roster, from Join's snapshot or from a
    // PlayerDataReady event. He starts with 100 health.
    void Spawn(int32_t actor, int16_t team, const glm::vec3& at = glm::vec3(0)) {
        roster->OnBattleEvent(
            ZarvoEventCode::SpawnRequest, actor,
            rt::Table{
                {K(237), At(at)}, {K(239), team}, {K(100), int32_t{100}}, {K(99), int32_t{50}}});
    }
    // Takes the data before the actor, the reverse of OnBattleEvent, so that events about a flag
    // or a point can leave the actor out.
    void Event(ZarvoEventCode code, const rt::Table& data, int32_t actor = 0) {
        roster->OnBattleEvent(code, actor, data);
    }
    // Dereferences the cast unchecked, so it may be called only after Join(4); in another mode the
    // pointer would be null.
    FlagCaptureMode& Flags() { return *dynamic_cast<FlagCaptureMode*>(roster->GameMode()); }

    // Members are built in this order and destroyed in reverse: the fresh engine comes first and
    // outlives the rest, and the clock must precede the runtime that holds its address.
    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    engine::LogCapture log;
    KXPlayerManager* roster = nullptr;
    HudLog hud;
};

TEST_F(GameModesTest, TheFlagSnapshotThenItsEventsMoveTheFlagsTheHudAndTheScore) {
    // Red at home; blue named as carried by actor 4, who is not in the room yet.
    rt::Table home = FlagTable(1, {0, 0, 50}, FlagState::None, -1);
    // Gives the red flag a K(238) point as well as its current place. The blue table has none, so
    // both forms of the snapshot entry are read.
    home.Set(K(238), Point({0, 0, 50}));
    rt::Table flags{{int32_t{0}, home},
                    {int32_t{1}, FlagTable(2, {5, 0, -50}, FlagState::Captured, 4)}};
    // An event before the snapshot is lost.
    Join(4);
    // Join was given no K(79) entry, so the mode exists but is not initialised. The event must
    // leave a log line and no HUD row.
    Event(ZarvoEventCode::UpdateFlag,
          FlagEvent(FlagEventType::Captured, FlagTable(1, {0, 0, 0}, FlagState::Captured, 2)));
    EXPECT_TRUE(log.Contains("KXM-538 Flag mode initialization not done yet"));
    EXPECT_TRUE(hud.flagRows.empty());
    engine::DestroyImmediate(roster->gameObject());
    // Assigning an empty log keeps the object's address, so the hooks go on writing to it. Without
    // this the rows of the first roster would spoil the exact comparison below.
    hud = {};

    Join(4, rt::Table{{K(79), flags}});
    FlagCaptureMode& mode = Flags();
    ASSERT_TRUE(mode.ModeIsInit());
    // Items and score teams count from 0, teams from 1: Item(0) and Teams()[0] belong to team 1,
    // red.
    FlagPoint* red = mode.Item(0);
    FlagPoint* blue = mode.Item(1);
    ASSERT_NE(red, nullptr);
    ASSERT_NE(blue, nullptr);
    EXPECT_EQ(red->gameObject()->name(), "FlagPoint1");
    EXPECT_EQ(red->transform()->position(), glm::vec3(0, 0, 50));
    EXPECT_EQ(red->transform()->parent()->gameObject()->name(), "finish4");
    // Team 1's flag shows in the red row, which the panel selects by 2.
    EXPECT_EQ(hud.flagRows, (std::vector<std::pair<FlagState, int32_t>>{{FlagState::None, 2},
                                                                        {FlagState::Captured, 1}}));
    GameScore& score = *roster->GameScore();
    EXPECT_EQ(score.Teams()[0]->Flag(), FlagState::None);
    EXPECT_EQ(score.Teams()[1]->Flag(), FlagState::Captured);
    // The bearer is remembered although actor 4 has no body yet; that is what lets his later spawn
    // pick the flag up.
    EXPECT_EQ(blue->bearerID, 4);

    // The named bearer arrives and spawns: the flag goes onto his body.
    Event(ZarvoEventCode::PlayerDataReady, ActorData(504, "four"), 4);
    // Team 1 carries team 2's flag. The flag is attached at the spawn, with no further flag event.
    Spawn(4, 1, {20, 0, 0});
    CombatPlayer* four = roster->Player(4);
    ASSERT_NE(four, nullptr);
    EXPECT_TRUE(blue->flagObject->transform()->IsChildOf(four->transform()));
    // He dies: the flag is detached, lying where it was until the server says.
    roster->KillEnemy(4, false, glm::vec3(0));
    EXPECT_EQ(blue->flagObject->transform()->parent(), nullptr);
    EXPECT_EQ(blue->bearerID, -1);

    // Lowered by 5.2 only when dropped.
    struct Case {
        FlagEventType type;
        FlagState state;
        float y;
    };
    // All four events carry y = 10. The dropped flag ends at 10 - 5.2 = 4.8, the others stay at
    // 10. They run in a row on the same flag, so each case also starts from the one before.
    for (const Case& c : {Case{FlagEventType::Droped, FlagState::Droped, 4.8f},
                          Case{FlagEventType::Returned, FlagState::None, 10},
                          Case{FlagEventType::Resetted, FlagState::None, 10},
                          Case{FlagEventType::Delivered, FlagState::None, 10}}) {
        Event(ZarvoEventCode::UpdateFlag, FlagEvent(c.type, FlagTable(2, {3, 10, 4}, c.state, -1)));
        EXPECT_NEAR(blue->flagObject->transform()->position().y, c.y, 1e-4)
            << static_cast<int>(c.type);
        // The point itself lies at the transform whatever the event.
        EXPECT_EQ(blue->State(), FlagState::Droped);
        // The score and the HUD row take the state as sent, so they differ from the point's own
        // state in the last three cases.
        EXPECT_EQ(score.Teams()[1]->Flag(), c.state);
        EXPECT_EQ(hud.flagRows.back(), std::make_pair(c.state, 1));
    }

    // Captured by us: our transforms go out marked; a drop clears the mark.
    Spawn(kMe, 2);
    // Fetched after the spawn, since the sender is reached through the local player. The same
    // pointer serves both checks of the mark.
    NetworkTransformSender* sender = roster->LocalPlayer()->networkTransformSender();
    Event(ZarvoEventCode::UpdateFlag,
          FlagEvent(FlagEventType::Captured, FlagTable(1, {0, 0, 50}, FlagState::Captured, kMe)));
    EXPECT_TRUE(sender->FlagBearer());
    EXPECT_EQ(red->State(), FlagState::Captured);
    EXPECT_TRUE(red->flagObject->transform()->IsChildOf(roster->LocalPlayer()->transform()));
    // The carried flag has a local scale of 6 under the body, so a change to how it is attached
    // must keep the scale too.
    EXPECT_EQ(red->flagObject->transform()->localScale(), glm::vec3(6));
    Event(ZarvoEventCode::UpdateFlag,
          FlagEvent(FlagEventType::Droped, FlagTable(1, {1, 6, 1}, FlagState::Droped, -1)));
    EXPECT_FALSE(sender->FlagBearer());
    EXPECT_EQ(red->flagObject->transform()->parent(), nullptr);
    // A team outside 1..2 is refused after the HUD row.
    Event(ZarvoEventCode::UpdateFlag,
          FlagEvent(FlagEventType::Captured, FlagTable(3, {0, 0, 0}, FlagState::Captured, 2)));
    EXPECT_TRUE(log.Contains("Team with index(from 1) 3 not found"));
}

TEST_F(GameModesTest, TheWaitingMessageFollowsTheCountOfSpawnedPlayers) {
    // An empty flag table still counts as the mode's snapshot, so the waiting message can be
    // tested without any flags.
    Join(4, rt::Table{{K(79), rt::Table{}}});
    Spawn(2, 1);
    EXPECT_TRUE(hud.message);
    EXPECT_EQ(hud.shows, 1);
    // The parameters are the players present and the players needed: one has spawned out of two.
    EXPECT_EQ(hud.parameters, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(hud.flagPanel.back(), false);
    // Our spawn is the game-ready pass: two live players hide the message.
    Spawn(kMe, 2);
    EXPECT_TRUE(hud.inited);
    EXPECT_FALSE(hud.message);
    EXPECT_EQ(hud.flagPanel.back(), true);
    // One leaves: the message is back with one of two.
    Event(ZarvoEventCode::ActorLeft, rt::Table{}, 2);
    EXPECT_TRUE(hud.message);
    EXPECT_EQ(hud.shows, 2);
    EXPECT_EQ(hud.parameters, (std::vector<std::string>{"1", "2"}));
    // The control-point mode uses its own panel.
    engine::DestroyImmediate(roster->gameObject());
    // The reset also clears the flag panel's calls, without which the check that this mode leaves
    // that panel alone would fail.
    hud = {};
    Join(8, rt::Table{{K(78), rt::Table{}}});
    // The local player never spawns here: two others are enough to hide the message and show the
    // point panel.
    Spawn(2, 1);
    Spawn(3, 2);
    EXPECT_FALSE(hud.message);
    EXPECT_EQ(hud.pointPanel.back(), true);
    EXPECT_TRUE(hud.flagPanel.empty());
}

TEST_F(GameModesTest, ControlPointsAreLetteredBySpawnOrderAndColouredByTheirOwner) {
    // The table with index 2 is put first in the snapshot, under key 0, to show that letters
    // follow the snapshot's order and not the index inside the table.
    rt::Table second = PointTable(2, ControlPointState::None, 0, -1);
    second.Set(K(238), Point({30, 0, 0}));
    rt::Table first = PointTable(1, ControlPointState::None, 0, -1);
    Join(8, rt::Table{{K(78), rt::Table{{int32_t{0}, second}, {int32_t{1}, first}}}});
    auto& mode = *dynamic_cast<ControllPointGameMode*>(roster->GameMode());
    ASSERT_EQ(mode.Points().size(), 2u);
    ControlPoint* a = mode.Points()[0].Get();
    ControlPoint* b = mode.Points()[1].Get();
    EXPECT_EQ(a->letter(), "A");
    EXPECT_EQ(b->letter(), "B");
    EXPECT_EQ(a->transform()->position(), glm::vec3(30, 0, 0));
    // This marker's table has no K(238) point, so it takes its place from the mode's own
    // positions.
    EXPECT_EQ(b->transform()->position(), ControllPointGameMode::GetPosition(1));
    EXPECT_EQ(hud.pointMarkers,
              (std::vector<std::pair<std::string, bool>>{{"A", true}, {"B", true}}));
    // Reads the colour from the first renderer found at or below the marker, so it checks what is
    // drawn and not only the stored team.
    auto colour = [](ControlPoint* p) {
        return p->gameObject()->GetComponentInChildren<engine::Renderer>()->material()->GetColor(
            "_Color");
    };
    EXPECT_EQ(colour(a), ControlPoint::TeamColor(-1));

    auto send = [&](const rt::Table& t) {
        Event(ZarvoEventCode::UpdateControlPoint, rt::Table{{K(82), t}});
    };
    // Index 1 is the first marker: captured by blue.
    send(PointTable(1, ControlPointState::Captured, 100, 2));
    EXPECT_EQ(a->Team(), 2);
    EXPECT_EQ(colour(a), ControlPoint::TeamColor(2));
    EXPECT_EQ(hud.pointTeams.back(), std::make_pair(std::string("A"), 2));
    // A capture under way only moves the progress.
    const size_t teams = hud.pointTeams.size();
    send(PointTable(2, ControlPointState::Capture, 50, 1));
    EXPECT_EQ(hud.progress.back(), std::make_tuple(1, std::string("B"), 0.5f));
    EXPECT_EQ(b->Team(), -1);
    EXPECT_EQ(hud.pointTeams.size(), teams);
    // Neutral again: grey, though the HUD sign gets the team as sent.
    send(PointTable(1, ControlPointState::None, 0, 2));
    EXPECT_EQ(a->Team(), -1);
    EXPECT_EQ(colour(a), ControlPoint::TeamColor(0));
    EXPECT_EQ(hud.pointTeams.back(), std::make_pair(std::string("A"), 2));
    // Out of range: logged, nothing changed.
    send(PointTable(0, ControlPointState::Captured, 100, 1));
    EXPECT_TRUE(log.Contains("KXM-582 OutOfRange: point index is -1"));
    // One more than the saved count: that is the neutral event's call, and the refused index added
    // none.
    EXPECT_EQ(hud.pointTeams.size(), teams + 1);
    // A fourth marker has no letter of its own.
    ControlPoint* c = mode.SpawnControllPoint({0, 0, 0});
    ControlPoint* d = mode.SpawnControllPoint({0, 0, 0});
    EXPECT_EQ(c->letter(), "C");
    EXPECT_EQ(d->letter(), "UNKNOWN");
}

TEST_F(GameModesTest, ZombieEventsChangePhasesKindsRowsAndTheFeed) {
    // K(51) is used twice: outside it names the mode's part of the snapshot, inside it holds the
    // phase.
    Join(64, rt::Table{{K(51), rt::Table{{K(51), uint8_t{2}}}}});
    EXPECT_EQ(hud.zombiePhases, std::vector<uint8_t>{2});
    Spawn(kMe, 2);
    Spawn(2, 2);
    Spawn(3, 2);
    GameScore& score = *roster->GameScore();
    // Builds the player half of a zombie event. Whom it changes is not in the table but in the
    // event's actor argument.
    auto zombie = [](int16_t team, int32_t health, ZombieType type) {
        return rt::Table{{K(239), team},
                         {K(100), health},
                         {K(99), int32_t{0}},
                         {K(10), static_cast<uint8_t>(type)}};
    };
    // A phase with player data changes only the phase.
    rt::Table phase = zombie(1, 300, ZombieType::Regular);
    // When K(51) is present the rest of the table is passed over: actor 2 stays on team 2 although
    // the table says team 1.
    phase.Set(K(51), uint8_t{3});
    Event(ZarvoEventCode::UpdateZombie, phase, 2);
    EXPECT_EQ(hud.zombiePhases.back(), 3);
    EXPECT_EQ(roster->Player(2)->Team(), 2);

    // The boss: its kind, health and score row, without a feed line.
    const size_t frags = score.Frags().size();
    Event(ZarvoEventCode::UpdateZombie, zombie(1, 1500, ZombieType::Boss), 2);
    EXPECT_EQ(roster->Player(2)->Team(), 1);
    EXPECT_EQ(roster->Player(2)->Health(), 1500);
    // The score is asked by user id, 502, while the event named the same player as actor 2.
    EXPECT_EQ(score.GetUserTeam(502), 1);
    EXPECT_EQ(score.Frags().size(), frags);

    // An infection by the boss is a "Zombie" line of the feed.
    rt::Table infection = zombie(1, 300, ZombieType::Regular);
    // In this event K(97) is the infector's actor number; its presence is what makes the change a
    // feed line. The boss event had none and added nothing.
    infection.Set(K(97), int32_t{2});
    Event(ZarvoEventCode::UpdateZombie, infection, 3);
    EXPECT_EQ(roster->Player(3)->Team(), 1);
    ASSERT_EQ(score.Frags().size(), frags + 1);
    const FragPtr line = score.Frags().back();
    EXPECT_EQ(line->WeaponSystemName(), "Zombie");
    EXPECT_EQ(line->KillerID(), 502);
    EXPECT_EQ(line->KilledID(), 503);
    // An infector who is gone is "noname".
    infection.Set(K(97), int32_t{9});
    Event(ZarvoEventCode::UpdateZombie, infection, kMe);
    EXPECT_EQ(score.Frags().back()->KillerID(), -1);
    EXPECT_EQ(score.Frags().back()->KillerShowedName(), "[noclan] noname");
}

// [SECTION] gates

class GatesTest : public GameModesTest {
protected:
    // A red gate: a 10-wide leaf at the origin sliding 10 up.
    AutomaticDoor* MakeDoor(uint8_t team) {
        // Parented to the roster so that a GatesManager given the roster's transform finds the
        // door, and so that destroying the roster removes it too.
        engine::GameObject* door = engine::GameObject::Create("Door_Red", roster->transform());
        engine::GameObject* leaf = engine::GameObject::Create("Leaf", door->transform());
        // The leaf is 2 deep and centred on the origin, so its near face is at z = 1. A player at
        // z = 10 is therefore 9 away, and one at z = 4 is 3 away.
        leaf->AddComponent<engine::BoxCollider>()->SetSize({10, 10, 2});
        auto* tween = leaf->AddComponent<engine::ui::TweenPosition>();
        tween->to = {0, 10, 0};
        // Switched off so that the leaf rests at its start; the door is to decide when it slides.
        tween->SetEnabled(false);
        auto* automatic = door->AddComponent<AutomaticDoor>();
        automatic->gatesTween = tween;
        automatic->Team = team;
        automatic->gateID = 7;
        // The slide is 10 long, so at 20 a second it takes 10 / 20 = 0.5 s.
        automatic->doorSpeed = 20;  // half a second to open
        return automatic;
    }
    // Needs a player who has already been spawned, as it moves his body directly and sends no
    // event.
    void Place(int32_t actor, const glm::vec3& at) {
        roster->Player(actor)->transform()->SetPosition(at);
    }
    // Runs frames of 20 ms until the condition holds and gives up after 10 s of the runtime's
    // time, so a gate that never moves fails the test and does not hang it.
    bool Frames(const std::function<bool()>& done) { return runtime.RunUntil(done, 10.0, 0.02); }
};

TEST_F(GatesTest, AGateOpensForItsTeamOnlyAndFinishesItsMoveBeforeTurning) {
    struct Case {
        const char* what;
        uint8_t mode;
        int16_t team;
        bool opens;
    };
    const Case cases[] = {{"red at a red gate, team battle", 2, 1, true},
                          {"blue at a red gate, team battle", 2, 2, false},
                          {"blue at a red gate, deathmatch", 1, 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Join(c.mode);
        AutomaticDoor* door = MakeDoor(1);
        // Made after the door, because the gates are gathered in the constructor, as the size
        // check right below shows.
        GatesManager gates(roster->transform(), true);
        ASSERT_EQ(gates.Gates().size(), 1u);
        Spawn(2, c.team);
        // Both players are on the same team, and actor 3 stays far off throughout, so what the
        // gate does depends on actor 2 alone.
        Spawn(3, c.team);
        Place(2, {0, 0, 40});  // far away
        Place(3, {0, 0, 40});
        runtime.RunFrames(3, 0.02);
        EXPECT_EQ(door->currentState(), DoorState::Close);
        Place(2, {0, 0, 10});  // 9 from the leaf's box
        const int64_t near = AutomaticDoor::time();
        if (!c.opens) {
            // Half a second covers several passes of the 100 ms scan, so a closed gate here means
            // a refusal and not a scan still to come.
            runtime.RunFor(0.5, 0.02);
            EXPECT_EQ(door->currentState(), DoorState::Close);
        } else {
            ASSERT_TRUE(Frames([&] { return door->doorProgress() > 0; }));
            // The pass runs every 100 ms; the leaf moves on the frame after.
            EXPECT_LE(AutomaticDoor::time() - near, GatesController::scanDelay + 40);
            // Gone while it opens: it opens fully, then closes.
            ASSERT_TRUE(Frames([&] { return door->doorProgress() > 0.5f; }));
            // He leaves after the halfway mark but before the end, so a gate that turned at once
            // would never come near full progress.
            Place(2, {0, 0, 40});
            float highest = 0;
            ASSERT_TRUE(Frames([&] {
                // The peak has to be kept, as the progress has fallen again by the time the door
                // is closed. Without it an early turn would pass as a full opening.
                highest = std::max(highest, door->doorProgress());
                return door->currentState() == DoorState::Close && highest > 0.98f;
            }));
        }
        // Each case joins anew, so the roster goes here and takes the door with it.
        engine::DestroyImmediate(roster->gameObject());
    }
}

TEST_F(GatesTest, TheScansKeepToDistanceTeamsAndTheApproachBox) {
    Join(2);
    AutomaticDoor* door = MakeDoor(1);
    door->touchDistance = 5;
    // Lets the door run its first frames before the scans use its collider. No GatesManager is
    // made yet; the scans are called directly.
    runtime.RunFrames(2, 0.02);
    Spawn(2, 1);
    Spawn(3, 2);
    Place(2, {0, 0, 10});  // in the approach box, 9 from the leaf
    Place(3, {100, 0, 0});
    // A scan returns the actor number found, or -1 for none. The team passed is the one left out:
    // with 2, actor 2 of team 1 can be found, but at 9 he is beyond the reach of 5.
    EXPECT_EQ(TeamScaner::TeamScanWithColliderClosePoint(*door, 5, 2, false, true), -1);
    Place(2, {0, 0, 4});
    EXPECT_EQ(TeamScaner::TeamScanWithColliderClosePoint(*door, 5, 2, false, true), 2);
    // Team 1 is never found by a scan for team 1; team 0 and 2 are.
    Place(3, {1, 0, 0});
    // Actor 2 is left out by his team, and he is also about 4.1 away, outside the reach of 3.
    // Actor 3 stands on the very point.
    EXPECT_EQ(TeamScaner::TeamScan({1, 0, 0}, 3, 1, true), 3);
    Place(3, {100, 0, 0});
    // Now actor 2 stands exactly on the scanned point, so only his team keeps him out. The plain
    // Scan of the same point, which takes no team, finds him.
    EXPECT_EQ(TeamScaner::TeamScan({0, 0, 4}, 3, 1, true), -1);
    EXPECT_EQ(TeamScaner::Scan({0, 0, 4}, 3, true), 2);
    EXPECT_EQ(GatesController::OtherTeam(1), 2);
    EXPECT_EQ(GatesController::OtherTeam(0), 0);
    EXPECT_EQ(GatesController::OtherTeam(2), 1);
    // With gates off the doors are put away.
    GatesManager off(roster->transform(), false);
    EXPECT_TRUE(off.Gates().empty());
    EXPECT_FALSE(door->gameObject()->activeSelf());
}

TEST_F(GatesTest, AMapsGatesBecomeDoorsWithTheirTeamsReachAndSlide) {
    Join(2);
    std::string error;
    const auto map = engine::maps::ReadMapFile(
        engine::maps::MapFile(engine::Resources::DataFolder() / "maps", "OilPlant_02"), &error);
    // Stops the test with the reader's message when the map cannot be read, since everything below
    // dereferences it.
    ASSERT_TRUE(map) << error;
    ASSERT_EQ(map->gates.size(), 2u);
    // The doors must be built before the manager that gathers them from under the same transform.
    GatesManager::BuildDoors(*map, roster->transform());
    GatesManager gates(roster->transform(), true);
    ASSERT_EQ(gates.Gates().size(), 2u);
    for (const engine::maps::Gate& g : map->gates) {
        SCOPED_TRACE(g.door);
        // Gates are keyed by the id from the map, not by their order, so each door can be matched
        // to its own map entry.
        AutomaticDoor* door = gates.Gates().at(g.id).Get();
        ASSERT_NE(door, nullptr);
        EXPECT_EQ(door->Team, g.team);
        EXPECT_EQ(door->touchDistance, g.touch);
        EXPECT_EQ(door->gameObject()->name(), g.door);
        const size_t at = static_cast<size_t>(map->Find(g.door));
        EXPECT_EQ(door->transform()->position(), map->WorldPosition(at));
    }
    // The doors need frames before their colliders and bounds are looked at, so those checks wait
    // for this second loop.
    runtime.RunFrames(2, 0.02);
    for (const engine::maps::Gate& g : map->gates) {
        AutomaticDoor* door = gates.Gates().at(g.id).Get();
        ASSERT_NE(door->doorCollider(), nullptr);
        // The leaf under the door object, 24 wide, 14 high and 1 deep.
        EXPECT_EQ(door->doorCollider()->size(), glm::vec3(24, 14, 1));
        EXPECT_NEAR(door->InitialBounds().min().y, door->transform()->position().y, 1e-3);
        EXPECT_EQ(door->gatesTween->to, g.open);
        // The time follows from the slide and the speed, as in MakeDoor, where 10 at 20 gives half
        // a second.
        EXPECT_NEAR(door->gatesTween->duration, glm::length(g.open) / g.speed, 1e-4);
        EXPECT_EQ(door->currentState(), DoorState::Close);
    }
}

// [SECTION] escort

TEST(EscortTest, ASquarePathItsPositionsAndItsMoves) {
    Trajectory square;
    for (const glm::vec3& p :
         {glm::vec3(0, 0, 0), glm::vec3(10, 0, 0), glm::vec3(10, 0, 10), glm::vec3(0, 0, 10)})
        square.AddNode(p);
    // Finalize comes after the last node. The length of 40 shows that the path is closed: the
    // three sides between the four nodes make only 30.
    square.Finalize();
    EXPECT_FLOAT_EQ(square.TrajectoryLength(), 40);
    EXPECT_EQ(square.GetPosition(0), glm::vec3(0));
    // Positions are asked for as a fraction of the length: 0.125 * 40 = 5 along the first side,
    // and 0.5 * 40 = 20 is the third corner.
    EXPECT_EQ(square.GetPosition(0.125f), glm::vec3(5, 0, 0));
    EXPECT_EQ(square.GetPosition(0.5f), glm::vec3(10, 0, 10));
    EXPECT_EQ(square.GetPosition(0.9f), glm::vec3(0));  // on the closing side
    // A move keeps to the line of the side it starts on: 12 from the first corner passes the
    // second at 10 and ends at x = 12 with no turn. Starting on the second corner, the next move
    // takes the second side.
    const glm::vec3 moved = square.Move({0, 0, 0}, 12);
    EXPECT_NEAR(moved.x, 12, 1e-5);
    EXPECT_NEAR(moved.z, 0, 1e-5);
    const glm::vec3 next = square.Move({10, 0, 0}, 4);
    EXPECT_NEAR(next.z, 4, 1e-5);

    // The back time goes up in steps, and a ping equal to a step takes the next one: 50 gives 100,
    // not 50.
    EXPECT_EQ(ServerNavigationController::BackTimeForPing(10), 50);
    EXPECT_EQ(ServerNavigationController::BackTimeForPing(50), 100);
    EXPECT_EQ(ServerNavigationController::BackTimeForPing(399), 400);
    EXPECT_EQ(ServerNavigationController::BackTimeForPing(600), 1000);
    // A difference over half a turn is shortened but keeps its sign: 10 - 350 = -340 becomes -20,
    // and 340 becomes 20.
    EXPECT_FLOAT_EQ(ServerNavigationController::AngleDifference(10, 350), -20);
    EXPECT_FLOAT_EQ(ServerNavigationController::AngleDifference(350, 10), 20);
    EXPECT_FLOAT_EQ(ServerNavigationController::AngleDifference(30, 10), 20);
}

TEST(EscortTest, TheMachineFollowsItsTableAndTheSmootherDecaysWithoutStates) {
    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    auto square = std::make_shared<Trajectory>();
    for (const glm::vec3& p :
         {glm::vec3(0, 0, 0), glm::vec3(10, 0, 0), glm::vec3(10, 0, 10), glm::vec3(0, 0, 10)})
        square->AddNode(p);
    square->Finalize();
    auto* machine = engine::GameObject::Create("Machine")->AddComponent<EscortMachine>();
    // The machine is placed at once from its progress: 0.25 of the path's 40 is 10, the second
    // corner.
    machine->SetupEscortMachine(
        rt::Table{{K(13), int16_t{0}}, {K(239), int16_t{1}}, {K(12), uint8_t{1}}, {K(11), 0.25f}},
        square);
    EXPECT_EQ(machine->Team(), 1);
    EXPECT_EQ(machine->oppositeTeam, 2);
    EXPECT_TRUE(machine->Moving());
    EXPECT_EQ(machine->transform()->position(), glm::vec3(10, 0, 0));
    // The step is a fraction of the path, like the progress itself: half a unit out of 40 is
    // 0.0125.
    EXPECT_FLOAT_EQ(machine->escortProgressStep, 0.5f / 40);
    const rt::Table wire = machine->ToHashtable();
    EXPECT_EQ(*wire.GetIf<float>(K(11)), 0.25f);
    EXPECT_EQ(*wire.GetIf<uint8_t>(K(12)), 1);
    // Reset moves the machine to 0.5 * 40 = 20 along the path, stops it and empties the smoother's
    // states. K(12) is written only while moving, so it then disappears from the table.
    machine->Reset(0.5f);
    EXPECT_EQ(machine->transform()->position(), glm::vec3(10, 0, 10));
    EXPECT_FALSE(machine->ToHashtable().Contains(K(12)));
    EXPECT_EQ(machine->GetComponent<ServerNavigationController>()->StatesCount(), 0);

    // The smoother: two states a second apart, played 700 ms behind.
    auto* smoother = engine::GameObject::Create("Cart")->AddComponent<ServerNavigationController>();
    smoother->maxAcceleration = 1;  // the step grows by 1 a frame, up to 4
    smoother->StartReceiving();
    NetworkTransform a, b;
    a.position = {0, 0, 0};
    a.timeStamp = 1000;
    b.position = {10, 0, 0};
    b.timeStamp = 2000;
    smoother->ReceiveTransform(a);
    smoother->ReceiveTransform(b);
    // The target is x = 5, but the step starts from zero and may grow by just 1, so the cart gets
    // to 1 and is still 4 behind.
    smoother->Step(2200);  // render time 1500: half way, 5 off
    EXPECT_NEAR(smoother->transform()->position().x, 1, 1e-4);
    // 4 off is within the largest step: the step keeps its length.
    smoother->Step(2200);
    EXPECT_NEAR(smoother->transform()->position().x, 2, 1e-4);
    // The speed is the length moved in one Step call, not per second, which is why it equals the 1
    // just travelled.
    const float step = glm::length(smoother->InterpolatedSpeed());
    EXPECT_NEAR(step, 1, 1e-4);
    // Render time is 5000 - 700 = 4300, well beyond the newest state at 2000, so there is nothing
    // to play towards and the step shrinks to 0.95 of itself.
    smoother->Step(5000);  // past the newest: the step decays
    EXPECT_NEAR(glm::length(smoother->InterpolatedSpeed()), step * 0.95f, 1e-4);
    // Shrinking by 0.95 alone would leave about 1e-9 after 400 calls, so the exact zero asked for
    // below needs Step to cut a tiny remainder off. The bound keeps the loop from running on if it
    // does not.
    for (int i = 0; i < 400 && glm::length(smoother->InterpolatedSpeed()) > 0; ++i)
        smoother->Step(5000);
    EXPECT_EQ(smoother->InterpolatedSpeed(), glm::vec3(0));
}

}  // namespace
