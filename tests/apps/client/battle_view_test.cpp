// The terminal's battle view: its frame from a small state, the map's
// footprints, and that it draws only on a terminal.

#include "apps/client/battle_view.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/frame_hooks.h"
#include "engine/core/runtime.h"
#include "engine/maps/map_data.h"
#include "tests/support/battle_road.h"
#include "tests/support/fresh_engine.h"

namespace {

using client::BattleViewState;
using client::kViewColumns;
using client::kViewRows;
using client::ViewPlayer;
using client::ViewRect;
using client::ViewShot;

// std::getline drops the line ends and adds no empty line after a final one, so the count is the
// number of rows whether or not the frame ends in a line break.
std::vector<std::string> Lines(const std::string& frame) {
    std::vector<std::string> out;
    std::istringstream in(frame);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// An area of one world unit per cell: x 0..58 are the columns, z 21..0 the
// rows from the top, so a point's cell is plain to read.
BattleViewState UnitArea() {
    BattleViewState s;
    s.minX = 0;
    s.minZ = 0;
    // Two columns are lost to the side borders, and three rows to the title line and the two lines
    // under the area, the last of which is the legend.
    s.maxX = kViewColumns - 2;
    s.maxZ = kViewRows - 3;
    return s;
}
// The character drawn at a cell of the area (borders not counted).
char At(const std::vector<std::string>& lines, int column, int row) {
    // The added ones step over the title line and the left border. With at() a frame that is too
    // small throws and fails the test instead of reading past its end.
    return lines.at(static_cast<size_t>(row) + 1).at(static_cast<size_t>(column) + 1);
}
// The centre of a cell, in world units.
float X(int column) {
    return static_cast<float>(column) + 0.5f;
}
// Rows count downwards while z grows upwards. In the area of 21 units row 4 is z 16.5 and row 6 is
// z 14.5, so a rectangle's minZ comes from its larger row.
float Z(int row) {
    return static_cast<float>(kViewRows - 3 - row) - 0.5f;
}

TEST(BattleViewFrameTest, DrawsWallsShotsAndPlayersByTeamInAFixedFrame) {
    BattleViewState s = UnitArea();
    s.title = "Harbour  red 3 : blue 5";
    // The 0.4 margins stay inside the outer cells: x runs from 10.1 to 12.9 and z from 14.1 to
    // 16.9, which fills columns 10 to 12 and rows 4 to 6 and leaves the neighbours blank.
    s.walls.push_back({X(10) - 0.4f, Z(6) - 0.4f, X(12) + 0.4f, Z(4) + 0.4f, '#'});
    // A rectangle without any extent must still take the one cell it lies in.
    s.walls.push_back({X(40), Z(15), X(40), Z(15), '='});
    s.shots.push_back({X(20), Z(10), X(30), Z(10)});
    // The third value is the team, then come the local and dead flags. The cells below expect R
    // for team 1, B for team 2, P for team 0, x for a dead player and @ for the local one.
    s.players = {
        {X(20), Z(10), 1, false, false},  // the shooter, over the shot's start
        {X(30), Z(10), 2, false, true},   // the dead victim
        {X(50), Z(2), 0, false, false},   {X(5), Z(18), 2, false, false},
        {X(5), Z(18), 1, true, false},     // the local player, over a teammate
        {X(11), Z(5), 2, false, false},    // standing in a wall: still shown
        {500.0f, 500.0f, 1, false, false}  // parked off the map: not drawn
    };
    // The old text has to be replaced: if the frame were appended to it, the first line would not
    // begin with "+-".
    std::string frame = "stale";
    client::RenderBattleView(s, frame);

    const std::vector<std::string> lines = Lines(frame);
    ASSERT_EQ(lines.size(), static_cast<size_t>(kViewRows));
    for (const std::string& line : lines)
        EXPECT_EQ(line.size(), static_cast<size_t>(kViewColumns)) << line;
    // The frame is plain text. The cursor and scroll sequences checked in the terminal test are
    // not part of what RenderBattleView returns.
    EXPECT_EQ(frame.find('\x1b'), std::string::npos);
    EXPECT_EQ(lines.front().rfind("+- Harbour  red 3 : blue 5 -", 0), 0u) << lines.front();
    EXPECT_EQ(lines.back().rfind("@ you", 0), 0u) << lines.back();
    EXPECT_NE(lines.back().find(". shot"), std::string::npos) << lines.back();  // not cut

    struct Cell {
        int column, row;
        char glyph;
    };
    // Cell 25, 11 lies right under the middle of the shot and must be blank, so the line is one
    // row thick.
    const Cell cells[] = {
        {10, 4, '#'},  {12, 6, '#'},  {11, 5, 'B'},
        {9, 5, ' '},   {13, 5, ' '},  // the wall's edges
        {40, 15, '='},                // a point-sized gate
        {20, 10, 'R'}, {25, 10, '.'}, {29, 10, '.'},
        {30, 10, 'x'}, {25, 11, ' '},  // the shot
        {50, 2, 'P'},  {5, 18, '@'},
    };
    for (const Cell& c : cells)
        EXPECT_EQ(At(lines, c.column, c.row), c.glyph) << "column " << c.column << " row " << c.row;
    // Only the rows of the area are counted, since the legend holds an @ of its own. Of the seven
    // players, five remain: B in the wall, R, x, P and @.
    int drawn = 0;
    for (size_t row = 1; row + 2 < lines.size(); ++row)
        for (char ch : lines[row])
            drawn += ch == 'R' || ch == 'B' || ch == 'P' || ch == 'x' || ch == '@';
    EXPECT_EQ(drawn, 5);  // the teammate under '@' and the parked player are hidden
}

TEST(BattleViewFrameTest, WithoutAMapAreaThePlayersExtentIsShownAndALongTitleIsCut) {
    BattleViewState s;
    s.title = std::string(200, 't');
    // No bounds are set, so the area has to come from the players, here x from -300 to 900 and z
    // from -70 to 40. Both stand at its corners and must still be drawn inside the borders.
    s.players = {{-300.0f, 40.0f, 1, false, false}, {900.0f, -70.0f, 2, true, false}};
    std::string frame;
    client::RenderBattleView(s, frame);
    const std::vector<std::string> lines = Lines(frame);
    ASSERT_EQ(lines.size(), static_cast<size_t>(kViewRows));
    EXPECT_EQ(lines.front().size(), static_cast<size_t>(kViewColumns));
    EXPECT_NE(frame.find('R'), std::string::npos);
    EXPECT_NE(frame.find('@'), std::string::npos);
    // One frame after another reuses the text.
    const std::string first = frame;
    // Drawing the same state into the filled string must give the same text, so nothing of the
    // earlier frame may remain.
    client::RenderBattleView(s, frame);
    EXPECT_EQ(frame, first);
}

// Eight objects go in and three rectangles are expected. Root and Gate have no shape of their own;
// Ground, the trigger Pickup and Edge must be left out although each has a box.
TEST(BattleViewMapTest, FootprintsAreTheMapsSolidsOnTheGroundWithTheirTransforms) {
    namespace maps = engine::maps;
    maps::MapData map;
    map.boundsMin = {-50, -5, -50};
    map.boundsMax = {50, 30, 50};
    const auto box = [](glm::vec3 size) {
        maps::Shape s;
        s.kind = maps::Shape::Kind::Box;
        s.size = size;
        return s;
    };
    // The parent is an index into map.objects, with -1 for none, so the order of the calls below
    // matters: an object inserted before Gate would shift the 3 that GateLeaf refers to.
    const auto add = [&](const char* name, int32_t parent, int32_t layer, glm::vec3 at,
                         glm::vec3 rotation, maps::Shape shape, bool floor = false,
                         bool trigger = false) {
        maps::MapObject o;
        o.name = name;
        o.parent = parent;
        o.layer = layer;
        o.position = at;
        o.rotation = rotation;
        o.shape = std::move(shape);
        o.floor = floor;
        o.trigger = trigger;
        map.objects.push_back(std::move(o));
    };
    add("Root", -1, maps::layer::kDefault, {0, 0, 0}, {0, 0, 0}, {});
    add("Ground", 0, maps::layer::kDefault, {0, -0.5f, 0}, {0, 0, 0}, box({100, 1, 100}), true);
    // The box is 1 by 20 on the ground; turned by 90 degrees it is 20 along x and 1 along z, so
    // around x 10 it covers 0 to 20 and -0.5 to 0.5.
    add("Wall", 0, maps::layer::kDefault, {10, 5, 0}, {0, 90, 0}, box({1, 10, 20}));
    add("Gate", 0, maps::layer::kTeamGate, {0, 0, 30}, {0, 0, 0}, {});
    // Its own z is 0 and Gate's is 30, so with a depth of 1 it must come out at 29.5 to 30.5.
    // Without the parent's transform it would lie around 0.
    add("GateLeaf", 3, maps::layer::kTeamGate, {0, 5, 0}, {0, 0, 0}, box({8, 10, 1}));
    // Marked as floor like Ground, yet it is expected in the result, with '+' in place of a wall's
    // '#'.
    add("Crate", 0, maps::layer::kDefault, {-20, 2, -20}, {0, 0, 0}, box({4, 4, 4}), true);
    add("Pickup", 0, maps::layer::kIgnoreRaycast, {5, 1, 5}, {0, 0, 0}, box({2, 2, 2}), false,
        true);
    // With a depth of 2 around z 51 it spans 50 to 52, so it begins just where the map's bounds
    // end.
    add("Edge", 0, maps::layer::kClip, {0, 10, 51}, {0, 0, 0}, box({100, 20, 2}));

    const std::vector<ViewRect> rects = client::MapFootprints(map);
    // An assertion that stops the test, because the loop below indexes three elements. It compares
    // by position, so the rectangles must keep the order of the map's objects.
    ASSERT_EQ(rects.size(), 3u);
    struct Want {
        float minX, minZ, maxX, maxZ;
        char glyph;
    };
    // The wall turned a quarter about up lies along x; the leaf sits where its parent stands.
    const Want want[] = {
        {0, -0.5f, 20, 0.5f, '#'}, {-4, 29.5f, 4, 30.5f, '='}, {-22, -22, -18, -18, '+'}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(rects[i].minX, want[i].minX, 1e-3) << i;
        EXPECT_NEAR(rects[i].minZ, want[i].minZ, 1e-3) << i;
        EXPECT_NEAR(rects[i].maxX, want[i].maxX, 1e-3) << i;
        EXPECT_NEAR(rects[i].maxZ, want[i].maxZ, 1e-3) << i;
        EXPECT_EQ(rects[i].glyph, want[i].glyph) << i;
    }
}

// A pseudo-terminal: the view's side and the side that reads what it drew.
struct Pty {
    // -1 and null stand for an end that was not opened; the destructor closes only what was
    // opened.
    int master = -1;
    std::FILE* terminal = nullptr;
    // A terminal of that many rows; 0 leaves its size unknown.
    explicit Pty(unsigned short rows = 0) {
        // A constructor has no result to return, so on failure terminal stays null and the tests
        // assert on that. O_NOCTTY keeps the pseudo-terminal from becoming the controlling
        // terminal of the test process.
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
            return;
        // Set before the stream is handed out, so a view made on it can already read the size.
        if (rows) {
            struct winsize size {};
            size.ws_row = rows;
            size.ws_col = 100;
            ::ioctl(master, TIOCSWINSZ, &size);
        }
        const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
        if (slave >= 0)
            terminal = ::fdopen(slave, "w");
        ::fcntl(master, F_SETFL, O_NONBLOCK);
    }
    ~Pty() {
        if (terminal)
            std::fclose(terminal);
        if (master >= 0)
            ::close(master);
    }
    // Returns what has been written since the last call. The master is non-blocking, so read gives
    // -1 once nothing is left and the loop ends; a blocking read would wait for ever while the
    // terminal side stays open.
    std::string Drain() const {
        std::string out;
        char buffer[4096];
        for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
            out.append(buffer, static_cast<size_t>(n));
        return out;
    }
};

TEST(BattleViewTerminalTest, OnlyATerminalGetsTheViewAndOutsideABattleNothingIsDrawn) {
    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    Pty pty;
    ASSERT_NE(pty.terminal, nullptr);
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    // The stream takes over the write end, and fclose closes it; the read end has to be closed on
    // its own.
    std::FILE* pipe = ::fdopen(pipeEnds[1], "w");
    std::FILE* file = std::tmpfile();

    // Other hooks may be registered already, so the checks compare with this count: a view that
    // draws adds one and takes it away when it is destroyed.
    const size_t hooks = engine::FrameHooks::Count(engine::FramePhase::PollIO);
    {
        // The inner scope destroys the views before the hooks are counted again and before their
        // streams are closed.
        client::BattleView onPipe(pipe);
        client::BattleView onFile(file);
        EXPECT_FALSE(onPipe.Drawing());
        EXPECT_FALSE(onFile.Drawing());
        EXPECT_EQ(engine::FrameHooks::Count(engine::FramePhase::PollIO), hooks);

        client::BattleView onTerminal(pty.terminal);
        EXPECT_TRUE(onTerminal.Drawing());
        EXPECT_EQ(engine::FrameHooks::Count(engine::FramePhase::PollIO), hooks + 1);
        runtime.RunFrames(5);
        EXPECT_EQ(onTerminal.Frames(), 0);
    }
    EXPECT_EQ(engine::FrameHooks::Count(engine::FramePhase::PollIO), hooks);
    // Pushes out whatever is still in the stream's buffer, so that an empty Drain means nothing
    // was written.
    std::fflush(pty.terminal);
    EXPECT_EQ(pty.Drain(), "");
    EXPECT_FALSE(client::DrawsOn(nullptr));
    std::fclose(pipe);
    ::close(pipeEnds[0]);
    std::fclose(file);
}

TEST(BattleViewTerminalTest, InAQuickBattleTheTerminalShowsTheMapThePlayersAndTheLocalPlayer) {
    test::BattleRoad::Options options;
    options.players = 6;
    test::BattleRoad road(options);
    ASSERT_TRUE(road.Started()) << road.Error();
    // Forty rows are more than the view needs, which leaves rows 25 to 40 for the scrolling text
    // checked at the end.
    Pty pty(40);
    ASSERT_NE(pty.terminal, nullptr);
    client::BattleView view(pty.terminal);
    ASSERT_TRUE(road.ToMenu()) << engine::Scenes::ActiveSceneName();
    std::string shown = pty.Drain();
    EXPECT_EQ(view.Frames(), 0);
    EXPECT_EQ(shown, "");
    ASSERT_TRUE(road.IntoBattle()) << engine::Scenes::ActiveSceneName();
    // The next frame the view draws has the local player alive in it.
    const int64_t before = view.Frames();
    ASSERT_TRUE(road.Until(
        [&] {
            // Reading on every check also keeps the pseudo-terminal's limited buffer from filling
            // up, which could block the view's writes.
            shown += pty.Drain();
            return view.Frames() > before;
        },
        std::chrono::seconds(30)));
    shown += pty.Drain();
    // The last title found starts the newest frame; the checks that follow look only at the text
    // from there on.
    const size_t last = shown.rfind("+- OilPlant_02  alive ");
    ASSERT_NE(last, std::string::npos) << shown;
    const std::string frame = shown.substr(last);
    EXPECT_NE(frame.find("/6  red "), std::string::npos) << frame;
    EXPECT_NE(frame.find('@'), std::string::npos) << frame;
    EXPECT_NE(frame.find('#'), std::string::npos) << frame;  // the map's walls
    EXPECT_NE(frame.find("@ you"), std::string::npos) << frame;
    // Drawn in place: the terminal's top rows are the view's, the rest scrolls.
    EXPECT_NE(shown.find("\x1b[25;40r"), std::string::npos) << shown;
    // These sequences are standard terminal control: the one above limits scrolling to rows 25 to
    // 40, this one puts the cursor in the top left corner.
    EXPECT_NE(shown.find("\x1b[1;1H"), std::string::npos) << shown;
}

}  // namespace
