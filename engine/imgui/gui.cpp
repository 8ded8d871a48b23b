/*
 * Runs the registered tool passes as one ImGui frame in the engine's render phase and keeps a
 * record of what they drew. AddPass stores a pass and hooks RunFrame on first use. RunFrame then
 * drops dead passes, renews the context when the runtime has changed, feeds the input and calls
 * each live pass inside one full-screen window. Widget calls work only while inFrame is set; each
 * draws through ImGui and then appends itself to the drawn list. Everything shared sits in the one
 * State behind S().
 */
#include "engine/imgui/gui.h"

#include <imgui.h>

#include <algorithm>
#include <memory>

#include "engine/core/component.h"
#include "engine/core/frame_hooks.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/core/statics.h"
#include "engine/input/input.h"
#include "engine/render/screen.h"

namespace engine {

namespace {

// The id is 0 once the pass is removed; RunFrame erases such entries at the start of its next run.
struct Pass {
    Gui::Id id = 0;
    Ref<const Component> owner;
    std::function<void()> draw;
};

struct State {
    std::vector<std::shared_ptr<Pass>> passes;
    // Starts at 1, so 0 is free to mean a removed pass.
    Gui::Id nextId = 1;
    FrameHookId hook = 0;
    // The context and the runtime it was made for: a new runtime gets a
    // fresh context, so no pointer state leaks from one run to the next.
    ImGuiContext* context = nullptr;
    const Runtime* runtime = nullptr;
    bool inFrame = false;
    // Row state of the automatic layout, reset for each pass.
    bool horizontal = false;
    bool firstInRow = true;
    int32_t widgetIndex = 0;
    std::vector<GuiItem> drawn;
    GuiDrawTotals totals;
    int64_t frames = 0;
};

// Clears both pointers, so the next RunFrame sees no context and makes one.
void DestroyContext(State& s) {
    if (s.context)
        ImGui::DestroyContext(s.context);
    s.context = nullptr;
    s.runtime = nullptr;
}

State& S() {
    static State s;
    // The context must go first: assigning a fresh State would lose the only pointer to it.
    static StaticReset reset("engine.Gui", [] {
        DestroyContext(s);
        s = State{};
    });
    return s;
}

void MakeContext(State& s) {
    // CreateContext leaves an already current context current, so the old one is destroyed before
    // the new one is made; GetIO below reads the current one.
    DestroyContext(s);
    s.context = ImGui::CreateContext();
    s.runtime = Runtime::Current();
    s.frames = 0;
    ImGuiIO& io = ImGui::GetIO();
    // Headless: nothing is written beside the program.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    // The atlas is built once so frames can start; its pixels go nowhere.
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsAlpha8(&pixels, &width, &height);
}

// The engine's pointer as ImGui's: the mouse, or the first finger while one
// is down.
void FeedInput(ImGuiIO& io) {
    const float height = io.DisplaySize.y;
    glm::vec2 pointer = Input::mousePosition();
    bool down[3] = {Input::GetMouseButton(0), Input::GetMouseButton(1), Input::GetMouseButton(2)};
    if (Input::touchCount() > 0) {
        const Touch& touch = Input::GetTouch(0);
        pointer = touch.position;
        // A touch stays listed for one frame after it ends, so ImGui gets the release at the
        // finger's last position.
        down[0] = touch.phase != TouchPhase::Ended && touch.phase != TouchPhase::Canceled;
    }
    // Turns y from bottom-up to top-down: on a 600 px high screen, an engine y of 100 becomes 500.
    io.MousePos = ImVec2(pointer.x, height - pointer.y);
    for (int i = 0; i < 3; ++i)
        io.MouseDown[i] = down[i];
    io.MouseWheel = Input::GetAxis("Mouse ScrollWheel");
}

// Call right after the widget, before another item is submitted: the rectangle is that of ImGui's
// last item. Corners (10, 20) and (110, 40) are stored as x 10, y 20, width 100, height 20.
void Record(GuiItem::Kind kind, std::string_view text, bool clicked) {
    State& s = S();
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    s.drawn.push_back(
        {kind, std::string(text), {min.x, min.y, max.x - min.x, max.y - min.y}, clicked});
}

// Places an automatic-layout widget: on the row after the previous one.
void NextInFlow() {
    State& s = S();
    // The first widget of a row skips SameLine and so starts a new line.
    if (s.horizontal && !s.firstInRow)
        ImGui::SameLine(0.0f, 3.0f);
    s.firstInRow = false;
}

bool InFrame() {
    if (S().inFrame)
        return true;
    Log::Warning("A GUI call outside a GUI pass is ignored");
    return false;
}

void RunFrame() {
    State& s = S();
    // Passes are erased only here, before drawing, never while the loop below walks the list.
    std::erase_if(s.passes, [](const auto& p) { return p->id == 0 || !p->owner; });
    // Without passes no GUI frame runs, and the drawn list, totals and frame count keep their last
    // values.
    if (s.passes.empty())
        return;
    if (!s.context || s.runtime != Runtime::Current())
        MakeContext(s);
    ImGui::SetCurrentContext(s.context);
    ImGuiIO& io = ImGui::GetIO();
    // At least 1 x 1, even when the screen reports a size of zero.
    io.DisplaySize = ImVec2(static_cast<float>(std::max(1, Screen::width())),
                            static_cast<float>(std::max(1, Screen::height())));
    // ImGui needs time to pass between frames; a paused clock still draws.
    io.DeltaTime = std::max(Time::unscaledDeltaTime(), 1.0f / 1000.0f);
    FeedInput(io);
    s.drawn.clear();
    ImGui::NewFrame();
    // With the window at the origin, window and screen coordinates agree, which the label's wrap
    // position relies on.
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    constexpr ImGuiWindowFlags kScreen =
        ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
        ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove |
        ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoScrollWithMouse;
    ImGui::Begin("##screen", nullptr, kScreen);
    s.inFrame = true;
    // Passes added while drawing wait for the next frame; removed ones are
    // only marked, so indices hold.
    const size_t n = s.passes.size();
    for (size_t i = 0; i < n; ++i) {
        // The copied pointer keeps the pass alive if its draw adds passes and the vector
        // reallocates.
        const std::shared_ptr<Pass> p = s.passes[i];
        const Component* owner = p->owner.Get();
        if (p->id == 0 || !owner || !owner->isActiveAndEnabled())
            continue;
        // Scopes widget ids to the pass, so the first buttons of two passes don't clash.
        ImGui::PushID(static_cast<int>(p->id));
        s.horizontal = false;
        s.firstInRow = true;
        s.widgetIndex = 0;
        try {
            p->draw();
        } catch (const std::exception& ex) {
            Log::Error("Uncaught exception in a GUI pass: {}", ex.what());
        }
        ImGui::PopID();
    }
    s.inFrame = false;
    ImGui::End();
    ImGui::Render();
    const ImDrawData* data = ImGui::GetDrawData();
    // Commands are summed with += below, so the totals must start from zero.
    s.totals = {};
    if (data) {
        s.totals.lists = data->CmdListsCount;
        s.totals.vertices = data->TotalVtxCount;
        s.totals.indices = data->TotalIdxCount;
        for (int i = 0; i < data->CmdListsCount; ++i)
            s.totals.commands += data->CmdLists[i]->CmdBuffer.Size;
    }
    ++s.frames;
}

}  // namespace

Gui::Id Gui::AddPass(const Component* owner, std::function<void()> draw) {
    State& s = S();
    if (s.hook == 0)
        s.hook = FrameHooks::Add(FramePhase::Render, RunFrame);
    auto p = std::make_shared<Pass>();
    p->id = s.nextId++;
    p->owner = owner;
    // The callable is kept until the pass is erased, so what it captures must live as long.
    p->draw = std::move(draw);
    s.passes.push_back(std::move(p));
    return s.passes.back()->id;
}

// Only marks the pass, so a draw may remove itself or others mid-frame. An unknown id changes
// nothing.
void Gui::RemovePass(Id id) {
    for (const auto& p : S().passes)
        if (p->id == id)
            p->id = 0;
}

size_t Gui::PassCount() {
    size_t n = 0;
    // Counts passes whose owner is disabled too; they are skipped when drawing but stay
    // registered.
    for (const auto& p : S().passes)
        n += p->id != 0 && p->owner;
    return n;
}

void Gui::Label(const GuiRect& rect, std::string_view text) {
    if (!InFrame())
        return;
    ImGui::SetCursorScreenPos(ImVec2(rect.x, rect.y));
    // The wrap position is an x coordinate, not a width: x 10 and width 100 wrap at 110.
    ImGui::PushTextWrapPos(rect.x + rect.width);
    // Passing the end pointer means the view needs no terminating null.
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopTextWrapPos();
    Record(GuiItem::Kind::Label, text, false);
}

bool Gui::Button(const GuiRect& rect, std::string_view text) {
    if (!InFrame())
        return false;
    ImGui::SetCursorScreenPos(ImVec2(rect.x, rect.y));
    // The label is shown whole; the id is the widget's place in the pass.
    ImGui::PushID(S().widgetIndex++);
    const std::string label(text);
    // ImGui hashes only from "###" on, so a button whose text changes from "Count: 1" to "Count:
    // 2" keeps its id, and a press in progress survives.
    const bool clicked = ImGui::Button((label + "###b").c_str(), ImVec2(rect.width, rect.height));
    ImGui::PopID();
    Record(GuiItem::Kind::Button, text, clicked);
    return clicked;
}

void Gui::Label(std::string_view text) {
    if (!InFrame())
        return;
    NextInFlow();
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    Record(GuiItem::Kind::Label, text, false);
}

bool Gui::Button(std::string_view text) {
    if (!InFrame())
        return false;
    NextInFlow();
    // Shares the counter with the fixed-rectangle buttons; an extra button drawn earlier in the
    // pass shifts the ids of those after it.
    ImGui::PushID(S().widgetIndex++);
    const std::string label(text);
    const bool clicked = ImGui::Button((label + "###b").c_str());
    ImGui::PopID();
    Record(GuiItem::Kind::Button, text, clicked);
    return clicked;
}

void Gui::BeginHorizontal() {
    State& s = S();
    s.horizontal = true;
    s.firstInRow = true;
}

void Gui::EndHorizontal() {
    // The next automatic widget gets no SameLine and falls on a new line.
    S().horizontal = false;
}

const std::vector<GuiItem>& Gui::Drawn() {
    // Refers to the live list, which the next GUI frame clears; copy it to keep it longer.
    return S().drawn;
}

GuiDrawTotals Gui::DrawTotals() {
    return S().totals;
}

int64_t Gui::Frames() {
    return S().frames;
}

}  // namespace engine
