#pragma once
// The terminal's top-down view of the battle: the map's walls, the players
// by team, the local player and the shots heard lately, redrawn about once
// a second in place at the top of the terminal while the road's lines scroll
// below it. Off the terminal (a pipe, a file) it draws nothing.
//
// The frame itself is a pure function of a small state, so it can be
// checked without a battle.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/frame_hooks.h"
#include "engine/core/object.h"

namespace engine::maps {
struct MapData;
}
class BattleNetworkManager;

namespace client {

// A solid footprint on the ground plane (world x to the right, world z up
// the screen), drawn with its glyph.
struct ViewRect {
    float minX = 0, minZ = 0, maxX = 0, maxZ = 0;
    char glyph = '#';
};

struct ViewPlayer {
    float x = 0, z = 0;
    int32_t team = 0;  // 0 deathmatch, 1 red, 2 blue
    bool local = false;
    bool dead = false;
};

struct ViewShot {
    float fromX = 0, fromZ = 0, toX = 0, toZ = 0;
};

struct BattleViewState {
    // The ground area shown; an empty one takes the players' extent.
    float minX = 0, minZ = 0, maxX = 0, maxZ = 0;
    std::vector<ViewRect> walls;
    std::vector<ViewPlayer> players;
    std::vector<ViewShot> shots;
    std::string title;  // the map's name and the score, on the top border
};

// The view's size in characters, borders and legend included.
inline constexpr int kViewColumns = 60;
inline constexpr int kViewRows = 24;

// Draws one frame of kViewRows lines of kViewColumns characters, each ended
// by '\n', into `out` (its capacity is reused): a border, the walls, the
// shots as dotted lines, the players ('R' red, 'B' blue, 'P' deathmatch,
// 'x' dead, '@' the local player, who is drawn last so he is never hidden)
// and a legend on the last line. No terminal control codes.
void RenderBattleView(const BattleViewState& state, std::string& out);

// The solid footprints of a map: walls and blockers on the default layer
// as '#', team gates as '=', raised walkable tops (platforms, crates,
// stairs) as '+'. The ground and triggers are left out.
std::vector<ViewRect> MapFootprints(const engine::maps::MapData& map);

// Whether the view draws on that stream: only on a terminal.
bool DrawsOn(std::FILE* out);

class BattleView {
public:
    // Installs its frame hook; draws only when `out` is a terminal.
    explicit BattleView(std::FILE* out);
    ~BattleView();
    BattleView(const BattleView&) = delete;
    BattleView& operator=(const BattleView&) = delete;

    bool Drawing() const { return drawing_; }
    // Frames drawn so far.
    int64_t Frames() const { return frames_; }

private:
    void Poll();
    void Follow(BattleNetworkManager* hub);
    void Collect();
    void Draw();
    void Release();
    void LoadMap(const std::string& name);

    std::FILE* out_;
    bool drawing_;
    engine::FrameHookId hook_ = 0;
    // The terminal's top rows are the view's while a battle is shown.
    bool regionSet_ = false;
    int terminalRows_ = 0;
    std::chrono::steady_clock::time_point nextDraw_{};
    int64_t frames_ = 0;

    std::string mapName_;
    BattleViewState state_;
    std::vector<ViewRect> mapWalls_;
    struct HeardShot {
        ViewShot line;
        std::chrono::steady_clock::time_point at;
    };
    std::vector<HeardShot> heard_;
    engine::Ref<BattleNetworkManager> hub_;
    engine::Subscription shotNotice_;
    std::string frame_;
    std::string output_;
};

}  // namespace client
