// Filling the weapons, weapon parts, boosts and wears windows with the seed
// shop catalogue: every weapon slot's list with its selection and info
// panel, the optic list of a weapon, the taunt, grenade and booster lists
// with theirs, and every wear kind's list with its try-on and info panel.
// Counter: `entries` filled per fill.

#include <benchmark/benchmark.h>

#include <array>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/statics.h"
#include "engine/resources/resources.h"
#include "engine/ui/ui_root.h"
#include "game/equipment_ui/boosts_window.h"
#include "game/equipment_ui/equipment_windows_template.h"
#include "game/equipment_ui/weapon_part_window.h"
#include "game/equipment_ui/weapons_window.h"
#include "game/equipment_ui/wears_window.h"
#include "game/profile/player_view.h"
#include "game/shop/shop_manager.h"

namespace {

// Wraps the seed shop file as a server reply and hands it to the shop manager, returning that
// call's result. A missing file leaves the body empty, so no brace is found and the result is
// false.
bool LoadCatalogue() {
    std::ifstream file(engine::Resources::DataFolder() / "backend" / "catalogues" / "shop.json");
    std::stringstream text;
    text << file.rdbuf();
    const std::string body = text.str();
    const size_t open = body.find('{');
    if (open == std::string::npos)
        return false;
    // The file's own opening brace is dropped because the literal supplies one with the reply
    // fields: a file starting {"items": becomes {"result":true,"page":"shop","code":0,"items":.
    // The literal ends in a comma, so the file's object must have at least one member.
    return ShopManager::Instance()->OnLoadItems("{\"result\":true,\"page\":\"shop\",\"code\":0," +
                                                body.substr(open + 1));
}

// Each benchmark function builds its own Menu, and the library may call that function several
// times while it settles the iteration count, so all of this set-up runs again each time and stays
// outside the timed loop.
struct Menu {
    Menu() {
        engine::Statics::ResetAll();
        // A constructor has no return value, so the outcome is kept in a flag that each benchmark
        // checks before its loop. The catalogue goes in before the windows are built.
        loaded = LoadCatalogue();
        engine::GameObject* root = engine::GameObject::Create("Menu");
        root->AddComponent<engine::ui::UIRoot>();
        weapons = GameUI::BuildWeaponsWindow(root);
        parts = GameUI::BuildWeaponPartWindow(root);
        boosts = GameUI::BuildBoostsWindow(root);
        wears = GameUI::BuildWearsWindow(root);
        weapons->gameObject()->SetActive(true);
        parts->gameObject()->SetActive(true);
        boosts->gameObject()->SetActive(true);
        wears->gameObject()->SetActive(true);
        // One step of zero length with the windows switched on, so that whatever they do in it
        // happens before timing starts.
        runtime.Step(0.0);
    }
    // The destructor body runs before the members are destroyed, so the statics are reset while
    // the runtime and its clock still exist.
    ~Menu() { engine::Statics::ResetAll(); }

    // Must stay declared above the runtime, which is given its address: members are built in this
    // order and destroyed in reverse.
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    bool loaded = false;
    GameUI::WeaponsWindow* weapons = nullptr;
    GameUI::WeaponPartWindow* parts = nullptr;
    GameUI::BoostsWindow* boosts = nullptr;
    GameUI::Wears::WearsWindow* wears = nullptr;
};

// Every list of a window filled once per iteration; `fill` fills one and
// says how many entries it holds.
template <class Lists, class FillOne>
void FillEveryList(benchmark::State& state, const Lists& lists, FillOne fill) {
    int64_t entries = 0;
    for (auto _ : state)
        for (const auto& list : lists)
            entries += fill(list);
    // The sum covers the whole run and the flag divides it by the iterations: seven lists of 10
    // entries over 100 iterations sum to 7000 and report 70. The time, likewise, is for one sweep
    // over all the lists.
    state.counters["entries"] =
        benchmark::Counter(static_cast<double>(entries), benchmark::Counter::kAvgIterations);
}

void WeaponsWindowFillsEverySlot(benchmark::State& state) {
    Menu menu;
    if (!menu.loaded) {
        state.SkipWithError("the seed catalogue did not load");
        return;
    }
    FillEveryList(state, std::array{1, 2, 3, 4, 5, 6, 7}, [&](int32_t slot) {
        menu.weapons->Fill(slot);
        return static_cast<int64_t>(menu.weapons->FilledItemsCount());
    });
}

void WeaponPartWindowFillsTheOptics(benchmark::State& state) {
    Menu menu;
    std::shared_ptr<Weapon> rifle;
    // There is no early exit, so the last match would win if an id occurred twice. The pointer
    // stays null when nothing matches, and the check below reports that with the same message as a
    // failed load.
    for (const auto& weapon : ShopManager::Instance()->Weapons())
        if (weapon->ItemID() == 22)
            rifle = weapon;
    if (!menu.loaded || !rifle) {
        state.SkipWithError("the seed catalogue did not load");
        return;
    }
    // Done once before the loop, so only the filling is timed.
    menu.parts->Init(rifle, WeaponPart::Type::OPTIC);
    for (auto _ : state) {
        menu.parts->Fill();
        benchmark::DoNotOptimize(menu.parts->_items.data());
    }
    // This is the size after the last fill rather than a running sum, so it is not divided by the
    // iterations.
    state.counters["entries"] = static_cast<double>(menu.parts->_items.size());
}

void BoostsWindowFillsEveryKind(benchmark::State& state) {
    Menu menu;
    if (!menu.loaded) {
        state.SkipWithError("the seed catalogue did not load");
        return;
    }
    GameUI::BoostsWindow* w = menu.boosts;
    // The lambdas capture nothing, which lets them convert to plain function pointers and share
    // one array type. The window therefore comes in as an argument.
    const std::array<int64_t (*)(GameUI::BoostsWindow*), 3> kinds{
        [](GameUI::BoostsWindow* b) {
            b->FillTaunts();
            return static_cast<int64_t>(b->_tauntsViewItems.size());
        },
        [](GameUI::BoostsWindow* b) {
            b->FillGrenades();
            return static_cast<int64_t>(b->_grenadesViewItems.size());
        },
        [](GameUI::BoostsWindow* b) {
            b->FillBoosters();
            return static_cast<int64_t>(b->_boostersViewItems.size());
        },
    };
    FillEveryList(state, kinds, [w](auto fillKind) { return fillKind(w); });
    // A kind with no entries would make the fill look cheap, so the run is marked as failed
    // instead of reporting a misleading time.
    if (w->_tauntsViewItems.empty() || w->_grenadesViewItems.empty() ||
        w->_boostersViewItems.empty())
        state.SkipWithError("a kind listed nothing");
}

void WearsWindowFillsEveryKind(benchmark::State& state) {
    Menu menu;
    if (!menu.loaded) {
        state.SkipWithError("the seed catalogue did not load");
        return;
    }
    // The count is read right after each fill because the window has one item list for whichever
    // kind was filled last.
    FillEveryList(state, PlayerView::kKinds, [&](KXWearType kind) {
        menu.wears->FillEquipments(kind);
        return static_cast<int64_t>(menu.wears->_viewsItems.size());
    });
}

}  // namespace

BENCHMARK(WeaponsWindowFillsEverySlot)->Unit(benchmark::kMicrosecond);
BENCHMARK(WeaponPartWindowFillsTheOptics)->Unit(benchmark::kMicrosecond);
BENCHMARK(BoostsWindowFillsEveryKind)->Unit(benchmark::kMicrosecond);
BENCHMARK(WearsWindowFillsEveryKind)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
