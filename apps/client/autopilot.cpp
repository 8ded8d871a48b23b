#include "apps/client/autopilot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "apps/client/client_console.h"
#include "backend/bots/nav_mesh.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/maps/map_data.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/resources/resources.h"
#include "engine/ui/ui_camera.h"
#include "engine/ui/ui_test_driver.h"
#include "engine/ui/ui_widget.h"
#include "game/battle/battle_server_connection_controller.h"
#include "game/battle/combat_player.h"
#include "game/battle/control_point_mode.h"
#include "game/battle/flag_capture_mode.h"
#include "game/battle/gates.h"
#include "game/battle/player_manager.h"
#include "game/battle_ui/game_hud.h"
#include "game/battle_ui/game_ui_manager.h"
#include "game/battle_ui/hud_controller.h"
#include "game/battle_ui/hud_manager.h"
#include "game/battle_ui/hud_mode_panels.h"
#include "game/battle_ui/hud_radar.h"
#include "game/foundation/static_and_const_items.h"
#include "game/matchmaking/map.h"
#include "game/matchmaking/my_room_setting.h"
#include "game/matchmaking/response_room.h"
#include "game/weapons/weapons_services.h"

namespace client {
namespace {

// Where on a body the autopilot aims: a little above the middle.
constexpr float kAimHeight = WeaponsServices::kBodyHeight * 0.6f;
// Closer than this it stops walking at an enemy and sidesteps instead.
constexpr float kCloseIn = 30.0f;
// Walls and ground only: bodies, items and the map's invisible edges do not
// hide anybody.
constexpr int32_t kSightMask =
    ~((1 << engine::maps::layer::kIgnoreRaycast) | (1 << engine::maps::layer::kLocalPlayer) |
      (1 << engine::maps::layer::kCharacter) | (1 << engine::maps::layer::kHitBox) |
      (1 << engine::maps::layer::kClip) | (1 << engine::maps::layer::kItem));
// Pixels of look drag per pixel the enemy stands off the crosshair, across
// and up; the look turns half as much up as across for a drag.
constexpr glm::vec2 kAimGain{0.06f, 0.12f};
constexpr float kMaxDrag = 60.0f;
// Less than this much headway in a second is no headway.
constexpr float kHeadway = 2.0f;
// A path's corner this near is passed; a goal that moved this far is
// planned for again.
constexpr float kCornerReach = 1.0f;
constexpr float kReplanMove = 6.0f;
// Roaming picks points at least this far off, and is there this near.
constexpr float kRoamFar = 40.0f;
constexpr float kRoamThere = 4.0f;
// Headway checks in a row without headway before roaming gives a point up.
constexpr int kGiveUpChecks = 4;

float Horizontal(const glm::vec3& d) {
    return std::hypot(d.x, d.z);
}

glm::vec2 ScreenSize() {
    return {static_cast<float>(engine::Screen::width()),
            static_cast<float>(engine::Screen::height())};
}

bool Shown(const engine::GameObject* go) {
    return go && go->activeInHierarchy();
}

// Where a point shows on the screen through the camera, when it is in view
// and no wall hides it.
std::optional<glm::vec2> OnScreen(const engine::Camera& camera, const glm::vec3& point) {
    const glm::vec2 screen = ScreenSize();
    const glm::vec3 eye = camera.transform()->position();
    const glm::vec3 local = glm::inverse(camera.transform()->rotation()) * (point - eye);
    if (local.z < 1.0f)
        return std::nullopt;
    const float halfHeight = std::tan(glm::radians(camera.fieldOfView) / 2);
    const float aspect = screen.y > 0 ? screen.x / screen.y : 1.0f;
    const glm::vec2 viewport{local.x / (local.z * halfHeight * aspect),
                             local.y / (local.z * halfHeight)};
    if (std::abs(viewport.x) > 1 || std::abs(viewport.y) > 1)
        return std::nullopt;
    engine::RaycastHit hit;
    if (engine::Physics::Linecast(eye, point, &hit, kSightMask))
        return std::nullopt;
    return (viewport + 1.0f) * 0.5f * screen;
}

// The name of the shown child: the state a HUD row shows.
std::string ShownChild(const engine::Transform* row) {
    if (row)
        for (engine::Transform* child : row->children())
            if (Shown(child->gameObject()))
                return child->gameObject()->name();
    return {};
}

// The team whose sign a point's HUD marker shows; -1 for none.
int32_t SignTeam(const GameUI::HUD::CPMSignatureController& point) {
    const engine::Transform* signs = point.signs.Get();
    if (signs)
        for (size_t i = 0; i < signs->childCount(); ++i)
            if (Shown(signs->GetChild(i)->gameObject()))
                return static_cast<int32_t>(i);
    return -1;
}

}  // namespace

Autopilot::Autopilot(ClientConsole& console, uint32_t seed) : console_(console), random_(seed) {
    hook_ = engine::FrameHooks::Add(engine::FramePhase::PollIO, [this] { Poll(); });
}

Autopilot::~Autopilot() {
    engine::FrameHooks::Remove(hook_);
}

void Autopilot::Poll() {
    Intent intent;
    if (!Intend(intent)) {
        if (playing_)
            LiftAll();
        playing_ = false;
        return;
    }
    // Said once a battle, not at every spawn.
    if (GameHUD* hud = GameHUD::Instance(); hud != announcedFor_) {
        console_.Summary("autopilot: in play; moving, aiming and firing on the player's behalf");
        announcedFor_ = hud;
    }
    playing_ = true;
    ++counts_.played;
    if (glm::length(intent.stick) > 0.05f)
        ++counts_.moving;
    Apply(intent);
}

bool Autopilot::Intend(Intent& intent) {
    GameUI::GameUIManager* root = GameUI::GameUIManager::Instance();
    GameHUD* hud = GameHUD::Instance();
    if (!root || !hud || hud->PlayerState() != GameHUD::GameState::Play ||
        root->IsControllsBlocked())
        return false;
    GameUI::HUDManager* shown = root->HUD();
    GameUI::HUDController* ctrl = shown ? shown->Controller() : nullptr;
    if (!ctrl || !Shown(shown->HudObject()) || !ctrl->_leftjoystick)
        return false;
    KXPlayerManager* roster = PlayerManager::Instance();
    CombatPlayer* me = roster ? roster->LocalPlayer() : nullptr;
    engine::GameObject* eyes = me && !me->IsDead() ? me->Camera() : nullptr;
    auto* camera = eyes ? eyes->GetComponent<engine::Camera>() : nullptr;
    if (!camera)
        return false;

    // The enemies on screen, through the camera's projection, that no wall hides.
    const glm::vec2 screen = ScreenSize();
    const glm::vec3 eye = camera->transform()->position();
    float nearest = 0;
    std::optional<glm::vec2> target;
    glm::vec3 targetAt{0.0f};
    for (const auto& [actor, ref] : roster->Players()) {
        CombatPlayer* p = ref.Get();
        if (!p || p == me || p->IsDead() || (me->Team() != 0 && p->Team() == me->Team()))
            continue;
        const glm::vec3 chest = p->transform()->position() + glm::vec3(0, kAimHeight, 0);
        const std::optional<glm::vec2> shown = OnScreen(*camera, chest);
        if (!shown)
            continue;
        const float distance = glm::length(chest - eye);
        if (!target || distance < nearest) {
            nearest = distance;
            target = shown;
            targetAt = p->transform()->position();
        }
    }

    const glm::vec3 at = me->transform()->position();
    forward_ = camera->transform()->forward();
    if (walker_ != me) {
        walker_ = me;
        plannedFor_.reset();
        roamTo_.reset();
    }
    CurrentMap();
    const std::optional<Goal> goal = Objective(*me, *camera);
    if (goal)
        ++counts_.objective;
    const float horizon = std::clamp(-forward_.y * 100.0f, -20.0f, 20.0f);

    if (target) {
        ++counts_.sighted;
        const glm::vec2 off = *target - screen * 0.5f;
        intent.look = glm::clamp(off * kAimGain, -kMaxDrag, kMaxDrag);
        const auto* crosshair = ctrl->_crossHairs.Get();
        const bool red = crosshair && crosshair->CurrentColor() ==
                                          StaticAndConstItems::ReadyToFireCrosshairColor;
        const bool onTarget = red || glm::length(off) < 0.02f * screen.y;
        if (onTarget)
            ++counts_.onTarget;
        intent.fire = onTarget;
        // Now and then a grenade at an enemy in throwing range.
        const double now = engine::Time::time();
        if (nearest > 12.0f && nearest < 45.0f && now >= nextGrenadeAt_) {
            intent.grenade = true;
            nextGrenadeAt_ = now + std::uniform_real_distribution<double>(8.0, 14.0)(random_);
        }
        // The objective goes on while it fights, unless the enemy is close.
        if (goal && (carrying_ || nearest > kCloseIn) && GoTowards(intent, *goal, at, false))
            return true;
        // Far off: along the path to him, the eyes kept on him.
        if (nearest > kCloseIn && GoTowards(intent, Goal{targetAt, kCloseIn}, at, false))
            return true;
        if (nearest > kCloseIn)
            intent.stick = {0, std::abs(off.x) < screen.x / 6 ? 1.0f : 0.4f};
        else
            intent.stick = {std::sin(static_cast<float>(now) * 1.7f) * 0.7f, 0};
        return true;
    }

    if (goal) {
        // There: stand and look about for enemies.
        if (!GoTowards(intent, *goal, at, true))
            intent.look.x = 4.0f;
        intent.look.y = horizon;
        return true;
    }

    // A point on the radar: turn towards it and walk.
    if (Shown(ctrl->_radarPanel.Get()) && ctrl->_radar) {
        const engine::Transform* heard = nullptr;
        for (const GameUI::HUD::RadarPoint& point : ctrl->_radar->Targets()) {
            const engine::Transform* dot = point.radarPoint();
            if (dot && Shown(dot->gameObject()) &&
                (!heard || glm::length(dot->localPosition()) < glm::length(heard->localPosition())))
                heard = dot;
        }
        if (heard) {
            // Where the dot puts him: the radar's frame holds the ground about
            // the soldier, his facing up. Walked to by the path.
            const engine::ui::UIWidget* borders = ctrl->_radar->_bordersWidget.Get();
            if (borders) {
                const glm::vec3 d = borders->transform()->InverseTransformPoint(heard->position());
                const glm::vec3 there = at + me->transform()->rotation() * glm::vec3(d.x, 0, d.y);
                if (GoTowards(intent, Goal{there, 2.0f}, at, true))
                    return true;
            }
            const glm::vec3 p = heard->localPosition();
            const float degrees = glm::degrees(std::atan2(p.x, p.y));
            intent.look = {std::clamp(degrees * 0.3f, -40.0f, 40.0f), 0};
            intent.stick = {0, std::abs(degrees) < 45 ? 1.3f : 0.3f};
            return true;
        }
    }
    Roam(intent, *me, at);
    // Eyes back to the horizon while roaming.
    intent.look.y = horizon;
    return true;
}

const engine::maps::MapData* Autopilot::CurrentMap() {
    KXPlayerManager* roster = PlayerManager::Instance();
    MyRoomSetting* room = roster ? roster->RoomSettings() : nullptr;
    // Asked every frame: the name is read where it stands, not copied.
    static const std::string kNone;
    const std::string* name =
        room ? (room->Map() ? &room->Map()->SystemName : &room->MapSystemName()) : &kNone;
    if (BattleServerConnectionController* battle = BattleServerConnectionController::Instance();
        name->empty() && battle && battle->CurrentRoom())
        name = &battle->CurrentRoom()->MapSystemName();
    if (*name != mapName_) {
        mapName_ = *name;
        map_.reset();
        query_.reset();
        mesh_.reset();
        corners_.clear();
        plannedFor_.reset();
        roamTo_.reset();
        if (engine::maps::IsSafeMapName(mapName_))
            map_ = engine::maps::ReadMapFile(
                engine::maps::MapFile(engine::Resources::DataFolder() / "maps", mapName_));
        // The ground it walks, cut once for the map.
        std::string error;
        if (map_)
            mesh_ = backend::bots::NavMesh::Build(*map_, &error);
        if (mesh_)
            query_ = std::make_unique<backend::bots::NavQuery>(mesh_);
        else if (map_)
            console_.Road("autopilot: no path-finding on " + mapName_ + ": " + error);
    }
    return map_ ? &*map_ : nullptr;
}

std::optional<Autopilot::Goal> Autopilot::Objective(const CombatPlayer& me,
                                                    const engine::Camera& camera) {
    KXPlayerManager* roster = PlayerManager::Instance();
    MyRoomSetting* room = roster ? roster->RoomSettings() : nullptr;
    if (!room)
        return std::nullopt;
    switch (room->GameMode()) {
        case MapMode::MODE::CAPTURE_THE_FLAG:
            return FlagGoal(me, camera);
        case MapMode::MODE::CONTROL_POINTS:
            return PointGoal(me);
        default:
            return std::nullopt;
    }
}

std::optional<Autopilot::Goal> Autopilot::FlagGoal(const CombatPlayer& me,
                                                   const engine::Camera& camera) {
    GameUI::HUDController* ctrl = GameUI::GameUIManager::Instance()->HUD()->Controller();
    const GameUI::HUD::HUDFlagCapturePanel* panel = ctrl->_flagPanel.Get();
    const int32_t mine = me.Team();
    if (!panel || (mine != 1 && mine != 2))
        return std::nullopt;
    const int32_t enemy = 3 - mine;
    const glm::vec3 at = me.transform()->position();
    // The panel's red row tells the first team's flag, its blue row the second's.
    const std::string row = ShownChild(enemy == 1 ? panel->redTeam.Get() : panel->blueTeam.Get());
    // The enemy flag where it shows on the screen.
    for (FlagPoint* flag : engine::FindObjectsOfType<FlagPoint>())
        if (flag->team == enemy && flag->flagObject && Shown(flag->flagObject.Get()) &&
            OnScreen(camera, flag->flagObject->transform()->position() + glm::vec3(0, 1, 0)))
            enemyFlagSeen_ = flag->flagObject->transform()->position();
    // Stolen the moment our soldier stood on it: he carries it.
    if (row == "Stolen" && enemyFlagRow_ != "Stolen" && enemyFlagSeen_ &&
        glm::distance(at, *enemyFlagSeen_) < 10.0f)
        carrying_ = true;
    if (row != "Stolen")
        carrying_ = false;
    if (row == "Home" && enemyFlagRow_ != "Home")
        enemyFlagSeen_.reset();
    enemyFlagRow_ = row;

    const engine::maps::MapData* map = CurrentMap();
    auto base = [map](int32_t team) -> std::optional<glm::vec3> {
        if (map)
            for (const auto& f : map->flags)
                if (f.team == team)
                    return f.position;
        return std::nullopt;
    };
    if (carrying_) {
        if (auto home = base(mine))
            return Goal{*home, 1.5f};
        return std::nullopt;
    }
    // A team-mate carries it: fight on.
    if (row == "Stolen")
        return std::nullopt;
    if (enemyFlagSeen_)
        return Goal{*enemyFlagSeen_, 0.5f};
    if (auto theirs = base(enemy))
        return Goal{*theirs, 0.5f};
    return std::nullopt;
}

std::optional<Autopilot::Goal> Autopilot::PointGoal(const CombatPlayer& me) {
    GameUI::HUDController* ctrl = GameUI::GameUIManager::Instance()->HUD()->Controller();
    const GameUI::HUD::HUDControllPointPanel* panel = ctrl->_controlPointPanel.Get();
    if (!panel || !Shown(panel->gameObject()))
        return std::nullopt;
    const glm::vec3 at = me.transform()->position();
    std::optional<Goal> best;
    float bestDistance = 0;
    // The lettered markers stand on the map; the HUD's sign of each letter
    // tells whose it is.
    for (ControlPoint* point : engine::FindObjectsOfType<ControlPoint>()) {
        if (!Shown(point->gameObject()))
            continue;
        const GameUI::HUD::CPMSignatureController* sign = panel->Controller(point->letter());
        if (!sign || SignTeam(*sign) == me.Team())
            continue;
        const glm::vec3 where = point->transform()->position();
        const float distance = glm::distance(at, where);
        if (!best || distance < bestDistance) {
            bestDistance = distance;
            best = Goal{where, 2.5f};
        }
    }
    return best;
}

bool Autopilot::GoTowards(Intent& intent, const Goal& goal, const glm::vec3& at, bool turn) {
    glm::vec3 left = goal.at - at;
    left.y = 0;
    if (glm::length(left) <= goal.within)
        return false;
    glm::vec3 to = Waypoint(at, goal.at) - at;
    to.y = 0;
    if (glm::length(to) < 1e-3f)
        to = left;
    glm::vec3 forward{forward_.x, 0, forward_.z};
    if (glm::length(forward) < 1e-3f)
        return false;
    forward = glm::normalize(forward);
    const glm::vec3 right{forward.z, 0, -forward.x};
    const glm::vec3 dir = glm::normalize(to);
    glm::vec2 stick{glm::dot(dir, right), glm::dot(dir, forward)};
    // No headway: step aside for a while and hop.
    const double now = engine::Time::time();
    if (now >= nextHeadwayCheck_) {
        stuck_ = glm::distance(at, lastCheckedAt_) < kHeadway;
        stuckChecks_ = stuck_ ? stuckChecks_ + 1 : 0;
        if (stuck_) {
            turnLeft_ = std::uniform_real_distribution<float>(0, 1)(random_) < 0.5f ? -1.0f : 1.0f;
            // Off the path: found again from where he stands.
            replanAt_ = 0;
        }
        lastCheckedAt_ = at;
        nextHeadwayCheck_ = now + 1.0;
    }
    if (stuck_) {
        const float side = turnLeft_ < 0 ? -1.0f : 1.0f;
        stick = glm::vec2{stick.y * side, -stick.x * side};
        intent.jump = true;
    }
    intent.stick = stick * (glm::length(left) > 4.0f ? 1.3f : 0.6f);
    if (turn) {
        const float degrees =
            glm::degrees(std::atan2(glm::dot(dir, right), glm::dot(dir, forward)));
        intent.look.x = std::clamp(degrees * 0.3f, -40.0f, 40.0f);
    }
    return true;
}

glm::vec3 Autopilot::Waypoint(const glm::vec3& at, const glm::vec3& goal) {
    if (!query_ || !walker_)
        return goal;
    const double now = engine::Time::time();
    const uint16_t bars = BarredGates(*walker_);
    if (!plannedFor_ || now >= replanAt_ || bars != plannedBars_ ||
        Horizontal(goal - *plannedFor_) > kReplanMove) {
        query_->Bar(bars);
        plannedBars_ = bars;
        plannedFor_ = goal;
        replanAt_ = now + 1.0;
        corner_ = 0;
        if (!query_->Path(at, goal, &corners_))
            corners_.clear();
    }
    while (corner_ + 1 < corners_.size() && Horizontal(corners_[corner_] - at) < kCornerReach)
        ++corner_;
    return corner_ < corners_.size() ? corners_[corner_] : goal;
}

uint16_t Autopilot::BarredGates(const CombatPlayer& me) const {
    KXPlayerManager* roster = PlayerManager::Instance();
    MyRoomSetting* room = roster ? roster->RoomSettings() : nullptr;
    GatesManager* gates = roster ? roster->Gates() : nullptr;
    const int32_t mine = me.Team();
    if (!map_ || !room || !gates || !GatesController::TeamGates(room->GameMode()) ||
        (mine != 1 && mine != 2))
        return 0;
    uint16_t barred = 0;
    for (size_t g = 0; g < map_->gates.size() && g < backend::bots::kMaxNavGates; ++g) {
        const engine::maps::Gate& gate = map_->gates[g];
        if (gate.team != 1 && gate.team != 2)
            continue;
        // A gate whose leaf he sees up lets anybody through while it stays so.
        auto it = gates->Gates().find(gate.id);
        const AutomaticDoor* door = it == gates->Gates().end() ? nullptr : it->second.Get();
        if (gate.team != mine && door && door->doorProgress() < 0.9f)
            barred |= backend::bots::GateFlag(g);
    }
    return barred;
}

std::optional<glm::vec3> Autopilot::RoamPoint(const CombatPlayer& me, const glm::vec3& at) {
    if (!map_ || !query_)
        return std::nullopt;
    KXPlayerManager* roster = PlayerManager::Instance();
    MyRoomSetting* room = roster ? roster->RoomSettings() : nullptr;
    const int32_t mine = me.Team();
    const bool teams =
        room && GatesController::TeamGates(room->GameMode()) && (mine == 1 || mine == 2);
    // Where each team's soldiers come in: the middle of its spawn points.
    auto middle = [this](int32_t team) {
        glm::vec3 sum{0.0f};
        int n = 0;
        for (const auto& s : map_->spawns)
            if (s.team == team)
                sum += s.position, ++n;
        return n ? std::optional<glm::vec3>(sum / static_cast<float>(n)) : std::nullopt;
    };
    const std::optional<glm::vec3> ours = teams ? middle(mine) : std::nullopt;
    const std::optional<glm::vec3> theirs = teams ? middle(3 - mine) : std::nullopt;
    std::vector<glm::vec3> points;
    for (const auto& p : map_->pickups)
        points.push_back(p.position);
    for (const auto& s : map_->spawns)
        points.push_back(s.position);
    for (const auto& f : map_->flags)
        points.push_back(f.position);
    for (const auto& c : map_->controlPoints)
        points.push_back(c.position);
    query_->Bar(BarredGates(me));
    std::vector<glm::vec3> far, enemySide, corners;
    for (const glm::vec3& p : points) {
        // Only where a path ends at the point itself: not behind a shut gate.
        if (Horizontal(p - at) < kRoamFar || !query_->Path(at, p, &corners) || corners.empty() ||
            Horizontal(corners.back() - p) > kRoamThere)
            continue;
        far.push_back(p);
        if (ours && theirs && glm::distance(p, *theirs) < glm::distance(p, *ours))
            enemySide.push_back(p);
    }
    plannedFor_.reset();
    const std::vector<glm::vec3>& pick = enemySide.empty() ? far : enemySide;
    if (pick.empty())
        return std::nullopt;
    return pick[std::uniform_int_distribution<size_t>(0, pick.size() - 1)(random_)];
}

void Autopilot::Roam(Intent& intent, const CombatPlayer& me, const glm::vec3& at) {
    // To a far point by its path; another once there, or when the way
    // there keeps stopping him.
    if (roamTo_ && (Horizontal(*roamTo_ - at) <= kRoamThere || stuckChecks_ >= kGiveUpChecks)) {
        ++(stuckChecks_ >= kGiveUpChecks ? counts_.roamsGivenUp : counts_.roamed);
        roamTo_.reset();
        stuckChecks_ = 0;
    }
    if (!roamTo_)
        roamTo_ = RoamPoint(me, at);
    if (roamTo_ && GoTowards(intent, Goal{*roamTo_, kRoamThere}, at, true))
        return;
    intent.stick = {0, 1.3f};
    const double now = engine::Time::time();
    if (now >= nextHeadwayCheck_) {
        stuck_ = glm::distance(at, lastCheckedAt_) < kHeadway;
        std::uniform_real_distribution<float> turn(-1.0f, 1.0f);
        if (stuck_) {
            // A wall ahead: turn well aside and hop.
            const float t = turn(random_);
            turnLeft_ = (t < 0 ? -1.0f : 1.0f) * (400.0f + 400.0f * std::abs(t));
        } else if (std::uniform_real_distribution<float>(0, 1)(random_) < 0.2f) {
            turnLeft_ = 300.0f * turn(random_);
        }
        lastCheckedAt_ = at;
        nextHeadwayCheck_ = now + 1.0;
    }
    intent.jump = stuck_;
    const float step = std::clamp(turnLeft_, -25.0f, 25.0f);
    intent.look.x = step;
    turnLeft_ -= step;
}

void Autopilot::Apply(const Intent& intent) {
    GameUI::HUDController* ctrl = GameUI::GameUIManager::Instance()->HUD()->Controller();
    const glm::vec2 screen = ScreenSize();

    // The movement joystick: pressed at its centre, then held off it.
    GameUI::HUD::HUDLeftJoystick* stick = ctrl->_leftjoystick.Get();
    const glm::vec2 centre = stick->GetScreenPos();
    const float radius = std::sqrt(stick->GetScreenRadius());
    if (glm::length(intent.stick) < 0.05f || radius <= 0) {
        Lift(stick_);
    } else if (!stick_.down) {
        Press(stick_, centre, true);
    } else {
        const glm::vec2 to = centre + intent.stick * radius * 0.95f;
        if (to != stick_.at)
            MoveTo(stick_, to);
    }

    // The look: a drag on the right half, taken up again from its home
    // when it nears the edge.
    const glm::vec2 home{0.72f * screen.x, 0.55f * screen.y};
    if (glm::length(intent.look) >= 0.5f) {
        const glm::vec2 to = look_.at + intent.look;
        if (!look_.down)
            Press(look_, home);
        else if (to.x < 0.55f * screen.x || to.x > 0.97f * screen.x || to.y < 0.1f * screen.y ||
                 to.y > 0.9f * screen.y)
            Lift(look_);
        else
            MoveTo(look_, to);
    }

    Hold(fire_, ctrl->_fireBtnObj.Get(), intent.fire);
    // A throw is a tap: pressed this frame, lifted the next.
    const bool canThrow = !Shown(ctrl->_grenadeInactiveState.Get());
    if (grenade_.down) {
        Lift(grenade_);
    } else if (intent.grenade && canThrow && Shown(ctrl->_grenadeBtnObj.Get())) {
        Press(grenade_, engine::ui::UITestDriver().ScreenPoint(ctrl->_grenadeBtnObj.Get()), true);
        ++counts_.grenades;
    }
    Hold(jump_, ctrl->_jumpBtnObj.Get(), intent.jump);
}

void Autopilot::Hold(Finger& f, engine::GameObject* button, bool held) {
    held = held && Shown(button);
    if (held && !f.down) {
        Press(f, engine::ui::UITestDriver().ScreenPoint(button), true);
    } else if (!held && f.down) {
        Lift(f);
    }
}

void Autopilot::LiftAll() {
    for (Finger* f : {&stick_, &look_, &fire_, &jump_, &grenade_})
        Lift(*f);
    turnLeft_ = 0;
}

void Autopilot::Press(Finger& f, glm::vec2 at, bool ui) {
    engine::Input::InjectTouch(f.id, engine::TouchPhase::Began, at);
    if (ui)
        engine::ui::UICamera::Press(at, f.id);
    f.down = true;
    f.ui = ui;
    f.at = at;
}

void Autopilot::MoveTo(Finger& f, glm::vec2 at) {
    engine::Input::InjectTouch(f.id, engine::TouchPhase::Moved, at);
    if (f.ui)
        engine::ui::UICamera::Move(at, f.id);
    f.at = at;
}

void Autopilot::Lift(Finger& f) {
    if (!f.down)
        return;
    engine::Input::InjectTouch(f.id, engine::TouchPhase::Ended, f.at);
    if (f.ui)
        engine::ui::UICamera::Release(f.at, f.id);
    f.down = false;
}

}  // namespace client
