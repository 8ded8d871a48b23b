// Tap resolution over a tree of 2,000 widgets and one layout pass of a
// 200-item grid. Budgets: a tap under 50 us, the grid pass under 1 ms. The
// allocation counters check that neither path allocates once warm.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/statics.h"
#include "engine/ui/box_collider_2d.h"
#include "engine/ui/ui_camera.h"
#include "engine/ui/ui_grid.h"
#include "engine/ui/ui_hit_index.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_panel.h"
#include "engine/ui/ui_root.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_tools.h"
#include "tests/support/allocation_counter.h"

namespace {

using engine::GameObject;
using namespace engine::ui;

// Runs the benchmark loop and reports microseconds and allocations per
// iteration as counters, next to the budget.
template <class F>
void Measure(benchmark::State& state, const char* name, double budgetUs, F&& body) {
    const int64_t allocations = test::AllocationCount();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        body();
    const std::chrono::duration<double, std::micro> spent =
        std::chrono::steady_clock::now() - start;
    const auto n = static_cast<double>(state.iterations());
    state.counters[std::string("us_per_") + name] = spent.count() / n;
    state.counters["allocs_per_" + std::string(name)] =
        static_cast<double>(test::AllocationCount() - allocations) / n;
    if (budgetUs > 0)
        state.counters["budget_us"] = budgetUs;
}

GameObject* AddSprite(GameObject* parent, const char* name, glm::vec2 pos, glm::ivec2 size,
                      int depth, bool collider) {
    GameObject* go = UITools::AddChild(parent, name);
    go->transform()->SetLocalPosition({pos, 0.0f});
    auto* s = go->AddComponent<UISprite>();
    s->SetDimensions(size.x, size.y);
    s->SetDepth(depth);
    if (collider)
        UITools::AddWidgetCollider(go);
    return go;
}

// 20 stacked windows of 10 rows; each row has a background with a collider,
// a button with a collider, and eight plain widgets: 20 + 200 * 10 = 2,020
// widgets, 400 colliders, all overlapping at the centre of the screen.
struct WidgetTree {
    GameObject* root;
    int widgets = 0;

    WidgetTree() {
        root = GameObject::Create("UI Root");
        root->AddComponent<UIRoot>();
        GameObject* panel = UITools::AddChild(root, "Panel");
        panel->AddComponent<UIPanel>();
        for (int w = 0; w < 20; ++w) {
            GameObject* window =
                AddSprite(panel, "Window", {w * 3.0f, w * 2.0f}, {900, 700}, w, false);
            ++widgets;
            for (int r = 0; r < 10; ++r) {
                GameObject* row =
                    AddSprite(window, "Row", {0, 300.0f - 60.0f * r}, {860, 56}, w, true);
                AddSprite(row, "Button", {350, 0}, {120, 50}, w + 1, true);
                for (int i = 0; i < 8; ++i)
                    AddSprite(row, "Part", {-350.0f + 80 * i, 0}, {70, 40}, w, false);
                widgets += 10;
            }
        }
    }
    ~WidgetTree() { engine::DestroyImmediate(root); }
};

void BM_TapResolve(benchmark::State& state) {
    WidgetTree tree;
    const glm::vec2 centre(960.0f, 540.0f);
    UIHitIndex& index = tree.root->GetComponent<UIRoot>()->hitIndex();
    benchmark::DoNotOptimize(UICamera::Raycast(centre));  // builds the index
    const uint64_t rebuilds = index.rebuildCount();
    Measure(state, "tap", 50.0, [&] { benchmark::DoNotOptimize(UICamera::Raycast(centre)); });
    state.counters["widgets"] = tree.widgets;
    state.counters["nodes"] = static_cast<double>(index.nodeCount());
    state.counters["rebuilds"] = static_cast<double>(index.rebuildCount() - rebuilds);
}
BENCHMARK(BM_TapResolve)->Unit(benchmark::kMicrosecond);

// A whole tap: press and release (a hit test each) with the events they raise.
void BM_TapDispatch(benchmark::State& state) {
    WidgetTree tree;
    const glm::vec2 centre(960.0f, 540.0f);
    UICamera::Tap(centre);
    Measure(state, "tap", 0.0, [&] { benchmark::DoNotOptimize(UICamera::Tap(centre)); });
}
BENCHMARK(BM_TapDispatch)->Unit(benchmark::kMicrosecond);

// The cost paid once after widgets are created or destroyed.
void BM_HitIndexRebuild(benchmark::State& state) {
    WidgetTree tree;
    const glm::vec2 centre(960.0f, 540.0f);
    for (auto _ : state) {
        UIRoot::MarkChanged();
        benchmark::DoNotOptimize(UICamera::Raycast(centre));
    }
}
BENCHMARK(BM_HitIndexRebuild)->Unit(benchmark::kMicrosecond);

void BM_GridLayout200(benchmark::State& state) {
    GameObject* root = GameObject::Create("UI Root");
    root->AddComponent<UIRoot>();
    GameObject* gridObject = UITools::AddChild(root, "Grid");
    auto* grid = gridObject->AddComponent<UIGrid>();
    grid->maxPerLine = 4;
    grid->cellWidth = 220;
    grid->cellHeight = 120;
    grid->pivot = UIWidget::Pivot::Top;
    for (int i = 0; i < 200; ++i) {
        GameObject* item = AddSprite(gridObject, "Item", {0, 0}, {200, 100}, 0, true);
        auto* label = UITools::AddWidget<UILabel>(item, "Name");
        label->SetText("Item " + std::to_string(i));
    }
    grid->Reposition();
    Measure(state, "pass", 1000.0, [&] { grid->Reposition(); });
    state.counters["items"] = 200;
    engine::DestroyImmediate(root);
}
BENCHMARK(BM_GridLayout200)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
