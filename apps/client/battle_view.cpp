/*
 * Shows a running battle as a character map on a terminal. A frame hook calls Poll on each frame;
 * while a battle is up, about once a second, it has Collect copy map, players and recent shots
 * into state_, and Draw turn that into text and write it out. Shots arrive between redraws through
 * the subscription made by Follow, and wait in heard_ until they age out. RenderBattleView and
 * MapFootprints use nothing of the view object, so they work on plain data alone. Leaving the
 * battle or destroying the view goes through Release, which gives the terminal's rows back.
 */
#include "apps/client/battle_view.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/maps/map_data.h"
#include "engine/resources/resources.h"
#include "game/battle/battle_network_manager.h"
#include "game/battle/battle_server_connection_controller.h"
#include "game/battle/combat_player.h"
#include "game/battle/game_score.h"
#include "game/battle/player_manager.h"
#include "game/battle/shot.h"
#include "game/matchmaking/map.h"
#include "game/matchmaking/my_room_setting.h"
#include "game/matchmaking/response_room.h"

namespace client {
namespace {

// With a view of 60 by 24 this leaves 58 columns and 21 rows inside the border.
constexpr int kInnerColumns = kViewColumns - 2;
constexpr int kInnerRows = kViewRows - 3;  // two borders and the legend
constexpr const char* kLegend = "@ you R red B blue P any x dead # wall = gate + top . shot";
// A shot heard stays on the view this long.
constexpr auto kShotShown = std::chrono::milliseconds(1500);
// How far a shot that hit nobody is drawn.
constexpr float kShotReach = 40.0f;

// Maps ground coordinates to inner cells. Both spans must be above zero, since they divide; GridOf
// supplies them.
struct Grid {
    float minX, minZ, spanX, spanZ;

    // The cell of a ground point; false outside the area.
    bool Cell(float x, float z, int& column, int& row) const {
        const float u = (x - minX) / spanX;
        const float v = (z - minZ) / spanZ;
        // Written as a negated range test so that a NaN coordinate, which fails each comparison,
        // is rejected before the casts to int.
        if (!(u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f))
            return false;
        // A point exactly on the far edge has u = 1 and would give column 58, one past the end, so
        // it is held at 57. With minX = -10 and spanX = 20, x = 0 gives u = 0.5 and column 29.
        column = std::min(kInnerColumns - 1, static_cast<int>(u * kInnerColumns));
        // Rows count downwards while z grows up the screen, so v is flipped: the largest z lands
        // in row 0.
        row = std::min(kInnerRows - 1, static_cast<int>((1.0f - v) * kInnerRows));
        return true;
    }
    // The clamped cell of a point, for rectangles that reach outside.
    void ClampedCell(float x, float z, int& column, int& row) const {
        // Clamping does not remove NaN, so callers must have ruled it out first.
        const float u = std::clamp((x - minX) / spanX, 0.0f, 1.0f);
        const float v = std::clamp((z - minZ) / spanZ, 0.0f, 1.0f);
        column = std::min(kInnerColumns - 1, static_cast<int>(u * kInnerColumns));
        row = std::min(kInnerRows - 1, static_cast<int>((1.0f - v) * kInnerRows));
    }
};

// Uses the map's bounds when they enclose an area. Otherwise it spans the players with finite
// positions, or a fixed square around the origin when there are none.
Grid GridOf(const BattleViewState& state) {
    float minX = state.minX, minZ = state.minZ, maxX = state.maxX, maxZ = state.maxZ;
    if (!(maxX > minX && maxZ > minZ)) {
        // No map area: the players' extent with a margin.
        minX = minZ = -10.0f;
        maxX = maxZ = 10.0f;
        bool first = true;
        for (const ViewPlayer& p : state.players) {
            if (!std::isfinite(p.x) || !std::isfinite(p.z))
                continue;
            // The first usable player replaces the default square, so the origin does not stretch
            // the extent when everyone is far from it.
            if (first) {
                minX = maxX = p.x;
                minZ = maxZ = p.z;
                first = false;
            }
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minZ = std::min(minZ, p.z);
            maxZ = std::max(maxZ, p.z);
        }
        // The margin also keeps the spans above zero when a single player gives an extent of no
        // width: one player at x = 5 gives -5 to 15.
        minX -= 10.0f;
        minZ -= 10.0f;
        maxX += 10.0f;
        maxZ += 10.0f;
    }
    return {minX, minZ, maxX - minX, maxZ - minZ};
}

// Local is tested before dead, so the local player keeps '@' even when dead.
char PlayerGlyph(const ViewPlayer& p) {
    if (p.local)
        return '@';
    if (p.dead)
        return 'x';
    return p.team == 1 ? 'R' : p.team == 2 ? 'B' : 'P';
}

}  // namespace

// Later layers overwrite earlier ones in the cell array, so the order walls, shots, players
// decides what is visible.
void RenderBattleView(const BattleViewState& state, std::string& out) {
    out.clear();
    char cells[kInnerRows][kInnerColumns];
    for (auto& row : cells)
        std::fill(std::begin(row), std::end(row), ' ');
    const Grid grid = GridOf(state);

    for (const ViewRect& r : state.walls) {
        // Drops rectangles wholly outside the area, which clamping would otherwise smear along the
        // border. The negated form drops NaN edges as well.
        if (!(r.maxX >= grid.minX && r.minX <= grid.minX + grid.spanX && r.maxZ >= grid.minZ &&
              r.minZ <= grid.minZ + grid.spanZ))
            continue;
        int c0, r0, c1, r1;
        // The top left corner pairs minX with maxZ because rows run against z; this keeps r0 <= r1
        // for the loops below.
        grid.ClampedCell(r.minX, r.maxZ, c0, r0);
        grid.ClampedCell(r.maxX, r.minZ, c1, r1);
        for (int row = r0; row <= r1; ++row)
            for (int column = c0; column <= c1; ++column)
                cells[row][column] = r.glyph;
    }
    for (const ViewShot& s : state.shots) {
        // Sampled finely enough to touch every cell on the way.
        const float du = std::fabs(s.toX - s.fromX) / grid.spanX * kInnerColumns;
        const float dv = std::fabs(s.toZ - s.fromZ) / grid.spanZ * kInnerRows;
        if (!std::isfinite(du) || !std::isfinite(dv))
            continue;
        // Two samples per cell of the longer axis: 40 units along x on an area 100 wide is 23.2
        // cells, so 47 steps. The lower limit of 1 avoids dividing by zero for a shot of no
        // length, and the upper one bounds the work for shots reaching far outside.
        const int steps = std::clamp(static_cast<int>(std::ceil(std::max(du, dv) * 2.0f)), 1,
                                     2 * (kInnerColumns + kInnerRows));
        for (int i = 0; i <= steps; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(steps);
            int column, row;
            // Dots go only into blank cells, so a shot never erases a wall, gate or raised top.
            if (grid.Cell(s.fromX + (s.toX - s.fromX) * t, s.fromZ + (s.toZ - s.fromZ) * t, column,
                          row) &&
                cells[row][column] == ' ')
                cells[row][column] = '.';
        }
    }
    // Dead players under the living, the local player over everyone.
    for (int pass = 0; pass < 3; ++pass) {
        for (const ViewPlayer& p : state.players) {
            const int rank = p.local ? 2 : p.dead ? 0 : 1;
            int column, row;
            if (rank == pass && grid.Cell(p.x, p.z, column, row))
                cells[row][column] = PlayerGlyph(p);
        }
    }

    std::string_view title = state.title;
    // At most 54 characters fit: with "+-", two spaces, one closing dash and '+', they make
    // exactly 60.
    if (title.size() > static_cast<size_t>(kViewColumns - 6))
        title = title.substr(0, kViewColumns - 6);
    out += "+-";
    if (!title.empty()) {
        out += ' ';
        out += title;
        out += ' ';
    }
    // This is still the first line, so out.size() is the column reached. The cut above keeps the
    // subtraction from wrapping below zero.
    out.append(kViewColumns - 1 - out.size(), '-');
    out += "+\n";
    for (const auto& row : cells) {
        out += '|';
        // The row has no terminating zero, so its length is passed explicitly.
        out.append(row, kInnerColumns);
        out += "|\n";
    }
    out += '+';
    out.append(kInnerColumns, '-');
    out += "+\n";
    const std::string_view legend(kLegend);
    out += legend.substr(0, kViewColumns);
    // The legend has 58 characters, so two spaces fill it up to the full width.
    out.append(kViewColumns - std::min<size_t>(legend.size(), kViewColumns), ' ');
    out += '\n';
}

// Takes each object's bounds in its own space, carries them through its world matrix and keeps the
// x/z extent of the result.
std::vector<ViewRect> MapFootprints(const engine::maps::MapData& map) {
    namespace maps = engine::maps;
    std::vector<ViewRect> out;
    const float mapArea = (map.boundsMax.x - map.boundsMin.x) * (map.boundsMax.z - map.boundsMin.z);
    for (size_t i = 0; i < map.objects.size(); ++i) {
        const maps::MapObject& o = map.objects[i];
        if (o.shape.kind == maps::Shape::Kind::None || o.trigger || !o.enabled)
            continue;
        // Objects on other layers are not drawn, even when they have a shape.
        if (o.layer != maps::layer::kDefault && o.layer != maps::layer::kTeamGate)
            continue;
        glm::vec3 lo, hi;
        const maps::Shape& s = o.shape;
        switch (s.kind) {
            case maps::Shape::Kind::Box:
                lo = s.center - s.size * 0.5f;
                hi = s.center + s.size * 0.5f;
                break;
            case maps::Shape::Kind::Sphere:
                lo = s.center - glm::vec3(s.radius);
                hi = s.center + glm::vec3(s.radius);
                break;
            case maps::Shape::Kind::Capsule:
                lo = s.center - glm::vec3(s.radius, s.height * 0.5f, s.radius);
                hi = s.center + glm::vec3(s.radius, s.height * 0.5f, s.radius);
                break;
            case maps::Shape::Kind::Mesh:
                // An empty mesh has no first vertex to start from; the continue here skips the
                // whole object, not just the switch.
                if (s.vertices.empty())
                    continue;
                lo = hi = s.vertices.front();
                for (const glm::vec3& v : s.vertices) {
                    lo = glm::min(lo, v);
                    hi = glm::max(hi, v);
                }
                break;
            default:
                continue;
        }
        const glm::mat4 world = map.WorldMatrix(i);
        ViewRect r;
        // Inverted infinities let the first corner set all four edges.
        r.minX = r.minZ = INFINITY;
        r.maxX = r.maxZ = -INFINITY;
        // The bits of corner choose low or high per axis: 5 is high x, low y, high z. Height
        // matters too, because a tilted object moves it into x and z. A 2 by 2 box turned 45
        // degrees about y gets a footprint about 2.83 wide.
        for (int corner = 0; corner < 8; ++corner) {
            const glm::vec4 p =
                world * glm::vec4(corner & 1 ? hi.x : lo.x, corner & 2 ? hi.y : lo.y,
                                  corner & 4 ? hi.z : lo.z, 1.0f);
            r.minX = std::min(r.minX, p.x);
            r.maxX = std::max(r.maxX, p.x);
            r.minZ = std::min(r.minZ, p.z);
            r.maxZ = std::max(r.maxZ, p.z);
        }
        // On a map of 100 by 100, a floor of 80 by 70 is dropped and one of 50 by 50 is kept. A
        // map without area keeps all its floors.
        if (o.floor) {
            // The ground itself would cover the whole view.
            if (mapArea > 0 && (r.maxX - r.minX) * (r.maxZ - r.minZ) >= 0.5f * mapArea)
                continue;
            r.glyph = '+';
        } else {
            r.glyph = o.layer == maps::layer::kTeamGate ? '=' : '#';
        }
        // Rectangles keep the object order, so where two overlap the later object's glyph shows.
        out.push_back(r);
    }
    return out;
}

// A null stream counts as no terminal, and is tested before fileno needs it.
bool DrawsOn(std::FILE* out) {
    return out && ::isatty(::fileno(out)) == 1;
}

BattleView::BattleView(std::FILE* out) : out_(out), drawing_(DrawsOn(out)) {
    // Off a terminal there is nothing to do at all, not even a frame hook.
    if (drawing_)
        hook_ = engine::FrameHooks::Add(engine::FramePhase::PollIO, [this] { Poll(); });
}

// The hook holds a pointer to this view, so it is removed before the terminal is given back and
// the members go.
BattleView::~BattleView() {
    if (hook_)
        engine::FrameHooks::Remove(hook_);
    Release();
}

// Runs on each frame, in or out of battle, so the calls made outside a battle must be harmless
// when repeated.
void BattleView::Poll() {
    KXPlayerManager* roster = PlayerManager::Instance();
    if (!roster || !roster->IsInit()) {
        // Out of the battle: the terminal is the road's again.
        Release();
        Follow(nullptr);
        heard_.clear();
        mapName_.clear();
        return;
    }
    // Done before the time check, so a new manager is followed at once and shots between two
    // redraws are heard.
    Follow(BattleNetworkManager::Instance());
    const auto now = std::chrono::steady_clock::now();
    if (now < nextDraw_)
        return;
    nextDraw_ = now + std::chrono::seconds(1);
    Collect();
    Draw();
}

// Subscribes only when the manager changes; null just drops the current one.
void BattleView::Follow(BattleNetworkManager* hub) {
    if (hub == hub_.Get())
        return;
    hub_ = hub;
    shotNotice_ = {};
    if (!hub)
        return;
    shotNotice_ = hub->OnIncomingEvent.Subscribe([this](ZarvoEventCode code, int32_t actor,
                                                        const engine::realtime::Table& data) {
        if (code != ZarvoEventCode::Shot && code != ZarvoEventCode::SpecialShot)
            return;
        const std::optional<Shot> shot = Shot::FromHashtable(data);
        if (!shot)
            return;
        KXPlayerManager* roster = PlayerManager::Instance();
        glm::vec3 from = shot->Origin();
        // A shot sent without an origin is drawn from where its shooter stands now, if the roster
        // knows him.
        if (!shot->HasOrigin() && roster)
            if (CombatPlayer* shooter = roster->Player(actor))
                from = shooter->transform()->position();
        // This end point stands for shots that hit no known player; a player target replaces it
        // with the victim's position at this moment.
        glm::vec3 to = from + shot->Direction() * kShotReach;
        if (const ShotTarget* target = shot->GetTarget();
            target && target->TargetType == ShotTargetType::PLAYER && roster)
            if (CombatPlayer* victim = roster->Player(target->TargetID))
                to = victim->transform()->position();
        const auto now = std::chrono::steady_clock::now();
        // Shots come fast: the old ones go first, and never more than a few dozen stay.
        heard_.erase(std::remove_if(heard_.begin(), heard_.end(),
                                    [&](const HeardShot& h) { return now - h.at > kShotShown; }),
                     heard_.end());
        // Entries are in order of arrival, so the front is the oldest. Removing it before the push
        // keeps the list at 48 or fewer.
        if (heard_.size() >= 48)
            heard_.erase(heard_.begin());
        heard_.push_back({{from.x, from.z, to.x, to.z}, now});
    });
}

// The name is stored before anything can fail, so Collect does not retry a bad map, and repeat its
// warning, on each redraw. Zeroed bounds make GridOf fall back to the players' extent.
void BattleView::LoadMap(const std::string& name) {
    mapName_ = name;
    mapWalls_.clear();
    state_.minX = state_.minZ = state_.maxX = state_.maxZ = 0;
    // The name becomes part of a file path, so it is checked before the path is built.
    if (!engine::maps::IsSafeMapName(name))
        return;
    std::string error;
    const auto map = engine::maps::ReadMapFile(
        engine::maps::MapFile(engine::Resources::DataFolder() / "maps", name), &error);
    if (!map) {
        engine::Log::Warning("battle view: no map \"{}\": {}", name, error);
        return;
    }
    mapWalls_ = MapFootprints(*map);
    state_.minX = map->boundsMin.x;
    state_.minZ = map->boundsMin.z;
    state_.maxX = map->boundsMax.x;
    state_.maxZ = map->boundsMax.z;
}

// Needs a live roster, which Poll has checked just before the call.
void BattleView::Collect() {
    KXPlayerManager* roster = PlayerManager::Instance();
    std::string name;
    // The map's name comes from the room settings first; the connection's current room is asked
    // only if that gives nothing.
    if (MyRoomSetting* room = roster->RoomSettings())
        name = room->Map() ? room->Map()->SystemName : room->MapSystemName();
    if (BattleServerConnectionController* battle = BattleServerConnectionController::Instance();
        name.empty() && battle && battle->CurrentRoom())
        name = battle->CurrentRoom()->MapSystemName();
    if (name != mapName_)
        LoadMap(name);

    state_.walls = mapWalls_;
    state_.players.clear();
    int alive = 0;
    CombatPlayer* local = roster->LocalPlayer();
    for (const auto& [actor, ref] : roster->Players()) {
        // An empty reference is not drawn or counted as alive, but still counts in the total shown
        // in the title.
        CombatPlayer* p = ref.Get();
        if (!p)
            continue;
        const glm::vec3 at = p->transform()->position();
        state_.players.push_back({at.x, at.z, p->Team(), p == local, p->IsDead()});
        alive += p->IsDead() ? 0 : 1;
    }
    const auto now = std::chrono::steady_clock::now();
    state_.shots.clear();
    // Old shots are removed from heard_ only when a new one arrives, so age is tested again here
    // or the last shots would stay on screen.
    for (const HeardShot& h : heard_)
        if (now - h.at <= kShotShown)
            state_.shots.push_back(h.line);

    state_.title = mapName_.empty() ? std::string("battle") : mapName_;
    state_.title +=
        "  alive " + std::to_string(alive) + "/" + std::to_string(roster->Players().size());
    if (const ::GameScore* score = roster->GameScore()) {
        try {
            // Both scores are read before the title is appended to, so an exception leaves no
            // half-written score.
            state_.title +=
                "  red " + std::to_string(score->GetTeamPoints(ScoreTeam::TeamColor::Red)) +
                " : blue " + std::to_string(score->GetTeamPoints(ScoreTeam::TeamColor::Blue));
        } catch (const std::out_of_range&) {
            // Not a team mode: no team score.
        }
    }
}

void BattleView::Draw() {
    RenderBattleView(state_, frame_);
    output_.clear();
    if (!regionSet_) {
        struct winsize size {};
        // Measured on the first frame after a release; a failed query gives 0 rows, which takes
        // the small-terminal path.
        terminalRows_ = ::ioctl(::fileno(out_), TIOCGWINSZ, &size) == 0 ? size.ws_row : 0;
        if (terminalRows_ >= kViewRows + 4) {
            // Push what is shown up out of the way, then keep the top rows
            // for the view and let the road's lines scroll below it.
            output_.append(kViewRows, '\n');
            // Limits scrolling to the rows below the view: on a terminal of 40 rows this sends
            // "25;40r".
            output_ +=
                "\x1b[" + std::to_string(kViewRows + 1) + ";" + std::to_string(terminalRows_) + "r";
            // Setting the region moves the cursor to the top left, so it is put back on the bottom
            // row, where other output continues.
            output_ += "\x1b[" + std::to_string(terminalRows_) + ";1H";
        }
        regionSet_ = true;
    } else if (terminalRows_ < kViewRows + 4) {
        // A terminal too small to share: the view redraws over itself.
        output_ += "\x1b[" + std::to_string(kViewRows) + "A";
    }
    if (terminalRows_ >= kViewRows + 4) {
        // Saves the cursor and goes to the top left. The literal is split because "\x1b7" would be
        // read as one longer hex escape.
        output_ +=
            "\x1b"
            "7\x1b[1;1H";
        // Relies on each line of the frame ending in '\n'; a last line without it would send start
        // back to 0 and loop forever.
        for (size_t start = 0; start < frame_.size();) {
            const size_t end = frame_.find('\n', start);
            output_.append(frame_, start, end - start);
            output_ += "\x1b[K\r\n";
            start = end + 1;
        }
        // Restores the saved cursor, so other output goes on where it was.
        output_ +=
            "\x1b"
            "8";
    } else {
        output_ += frame_;
    }
    std::fwrite(output_.data(), 1, output_.size(), out_);
    std::fflush(out_);
    ++frames_;
}

// Does nothing unless a frame was drawn since the last release. Clearing the flag makes the next
// battle measure the terminal and set the region afresh.
void BattleView::Release() {
    if (!regionSet_)
        return;
    regionSet_ = false;
    if (terminalRows_ >= kViewRows + 4) {
        // Resetting the region also moves the cursor to the top left, so it is sent to the bottom
        // row again.
        const std::string reset = "\x1b[r\x1b[" + std::to_string(terminalRows_) + ";1H";
        std::fwrite(reset.data(), 1, reset.size(), out_);
        std::fflush(out_);
    }
}

}  // namespace client
