/*
 * Records quads drawn in immediate mode and runs the registered draw callbacks once per frame. The
 * first PostRender::Add hooks RunFrame into the render phase; each run clears the last frame's
 * quads and then calls the live entries in the order they were added. The callbacks use the GL
 * functions, which all change one shared Drawing, and RunFrame tidies that state between callbacks
 * so that an unfinished one does not disturb the next.
 */
#include "engine/render/immediate.h"

#include <memory>

#include "engine/core/component.h"
#include "engine/core/frame_hooks.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/statics.h"
#include "engine/render/material.h"

namespace engine {

namespace {

struct Drawing {
    std::vector<GL::Quad> drawn;
    size_t pushed = 0;
    bool ortho = false;
    bool inQuads = false;
    std::string material;
    GL::Corner next;
    GL::Quad building;
    size_t corners = 0;
};

Drawing& D() {
    static Drawing d;
    static StaticReset reset("engine.GL", [] { d = Drawing{}; });
    return d;
}

struct Entry {
    // 0 marks a removed entry; real ids start at 1.
    PostRender::Id id = 0;
    Ref<const Component> owner;
    std::function<void()> draw;
};

struct Registry {
    std::vector<std::shared_ptr<Entry>> entries;
    PostRender::Id nextId = 1;
    FrameHookId hook = 0;
};

Registry& R() {
    static Registry r;
    // The frame hooks are reset too, so the hook goes with the entries.
    static StaticReset reset("engine.PostRender", [] { r = Registry{}; });
    return r;
}

void RunFrame() {
    Drawing& d = D();
    d.drawn.clear();
    d.pushed = 0;
    d.ortho = false;
    Registry& r = R();
    // The only place where entries leave the list. It runs before the loop, when no index into the
    // list is in use.
    std::erase_if(r.entries, [](const auto& e) { return e->id == 0 || !e->owner; });
    // Draws added while drawing wait for the next frame; removed ones are
    // only marked, so indices hold.
    const size_t n = r.entries.size();
    for (size_t i = 0; i < n; ++i) {
        // A copy of the pointer, not a reference into the vector: a callback that calls Add may
        // make the vector reallocate.
        const std::shared_ptr<Entry> e = r.entries[i];
        const Component* owner = e->owner.Get();
        if (e->id == 0 || !owner || !owner->isActiveAndEnabled())
            continue;
        try {
            // A standard exception ends only this callback's drawing; it is logged and the later
            // entries still run.
            e->draw();
        } catch (const std::exception& ex) {
            Log::Error("Uncaught exception after rendering: {}", ex.what());
        }
        if (d.pushed != 0) {
            Log::Warning("A drawing after rendering left {} matrices pushed", d.pushed);
            d.pushed = 0;
            d.ortho = false;
        }
        // A callback that threw or returned between Begin and End would otherwise leave its mode
        // and loose corners to the next one.
        d.inQuads = false;
        d.corners = 0;
    }
}

}  // namespace

namespace GL {

void PushMatrix() {
    ++D().pushed;
}

bool PopMatrix() {
    Drawing& d = D();
    if (d.pushed == 0)
        return false;
    // The projection is one flag, not saved per matrix, so it is dropped only when the depth is
    // back at 0. After push, LoadOrtho, push, pop it is still on; the second pop clears it.
    if (--d.pushed == 0)
        d.ortho = false;
    return true;
}

void LoadOrtho() {
    D().ortho = true;
}

bool SetPass(const Material& material, int32_t pass) {
    if (pass != 0)
        return false;
    D().material = material.name();
    return true;
}

void Begin(Mode) {
    Drawing& d = D();
    d.inQuads = true;
    d.corners = 0;
}

void End() {
    Drawing& d = D();
    d.inQuads = false;
    // Corners short of a full quad are discarded: six vertices give one quad and lose the last
    // two.
    d.corners = 0;
}

void Color(const glm::vec4& color) {
    D().next.color = color;
}

void TexCoord(const glm::vec3& uv) {
    D().next.uv = uv;
}

void Vertex(const glm::vec3& vertex) {
    Drawing& d = D();
    if (!d.inQuads)
        return;
    d.next.vertex = vertex;
    // Copies the current colour and uv with the position, so values set once hold for the
    // following corners until replaced.
    d.building.corners[d.corners++] = d.next;
    if (d.corners == 4) {
        // Material and projection are read at the fourth corner and apply to the whole quad, even
        // if they changed after its first corner.
        d.building.material = d.material;
        d.building.ortho = d.ortho;
        d.drawn.push_back(d.building);
        d.corners = 0;
    }
}

const std::vector<Quad>& Drawn() {
    return D().drawn;
}

size_t MatrixDepth() {
    return D().pushed;
}

}  // namespace GL

PostRender::Id PostRender::Add(const Component* owner, std::function<void()> draw) {
    Registry& r = R();
    // A reset of the registry sets hook back to 0, so the next Add installs RunFrame again.
    if (r.hook == 0)
        r.hook = FrameHooks::Add(FramePhase::Render, RunFrame);
    auto e = std::make_shared<Entry>();
    e->id = r.nextId++;
    e->owner = owner;
    e->draw = std::move(draw);
    r.entries.push_back(std::move(e));
    return r.entries.back()->id;
}

void PostRender::Remove(Id id) {
    for (const auto& e : R().entries)
        if (e->id == id)
            e->id = 0;
}

size_t PostRender::Count() {
    size_t n = 0;
    for (const auto& e : R().entries)
        n += e->id != 0 && e->owner;
    // Counts entries whose owner is disabled too; only removed ones and those with a destroyed
    // owner are left out.
    return n;
}

}  // namespace engine
