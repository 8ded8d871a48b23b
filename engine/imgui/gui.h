#pragma once
// The immediate-mode GUI of the staff and developer tools, on Dear ImGui,
// headless: one context per runtime, one GUI frame per engine frame (after
// the cameras have drawn), the engine's mouse and first touch fed in as
// ImGui's pointer. Nothing reaches a screen; each frame's widgets and draw
// totals are kept until the next frame so that tools and tests can read
// what was drawn.
//
// Rectangles are screen pixels with the origin at the top left, y down (the
// engine's input has it at the bottom left; the feed turns it). Calls are
// valid only inside a pass. Main thread only.
//
//   engine::Gui::AddPass(this, [this] {
//       engine::Gui::Label("Count: " + std::to_string(count_));
//       if (engine::Gui::Button("Refresh")) Refresh();
//   });

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Component;

struct GuiRect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    bool operator==(const GuiRect&) const = default;
};

// One widget a pass drew, where ImGui placed it.
struct GuiItem {
    enum class Kind : uint8_t { Label, Button };
    Kind kind = Kind::Label;
    std::string text;
    GuiRect rect;
    bool clicked = false;  // a button's click was handled in this frame
};

// Totals of the frame's ImGui draw data.
struct GuiDrawTotals {
    int32_t lists = 0;
    int32_t commands = 0;
    int32_t vertices = 0;
    int32_t indices = 0;
};

class Gui {
public:
    using Id = uint64_t;

    // [SECTION] passes
    // `draw` runs in every GUI frame while `owner` is active and enabled,
    // until removed; a destroyed owner's pass is dropped.
    static Id AddPass(const Component* owner, std::function<void()> draw);
    static void RemovePass(Id id);
    static size_t PassCount();

    // [SECTION] widgets in fixed rectangles
    static void Label(const GuiRect& rect, std::string_view text);
    // True in the frame that handles the click.
    static bool Button(const GuiRect& rect, std::string_view text);

    // [SECTION] widgets in automatic layout: a vertical stack, or a row
    // with 3 px spaces between BeginHorizontal and EndHorizontal
    static void Label(std::string_view text);
    static bool Button(std::string_view text);
    static void BeginHorizontal();
    static void EndHorizontal();

    // [SECTION] what the last frame drew
    static const std::vector<GuiItem>& Drawn();
    static GuiDrawTotals DrawTotals();
    // GUI frames run since the context was made.
    static int64_t Frames();
};

}  // namespace engine
