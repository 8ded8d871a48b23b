// Reading the seed catalogues of the local backend: the shop items and the
// bank, as typed records only and as the whole catalogue of shared item
// objects; and the shop window filling its tabs from the whole catalogue.
// Counters: `MB_per_s` is the catalogue text read per second, `bytes` the
// text's size, `views` the item views one round of the tabs fills. The
// banner strip's frames (a sixtieth of a second each, a rotation every five
// seconds) count the banners they showed in `banners`.

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/statics.h"
#include "engine/resources/resources.h"
#include "engine/ui/ui_grid.h"
#include "engine/ui/ui_root.h"
#include "game/profile/local_user.h"
#include "game/shop/bank_manager.h"
#include "game/shop/shop_manager.h"
#include "game/shop/windows/banners.h"
#include "game/shop/windows/shop_tabs.h"
#include "game/shop/windows/shop_window.h"

namespace {

using Clock = std::chrono::steady_clock;

// The seed file as the web API answers it: the envelope first.
std::string Answer(const char* name) {
    std::ifstream file(engine::Resources::DataFolder() / "backend" / "catalogues" / name);
    std::stringstream text;
    text << file.rdbuf();
    std::string body = text.str();
    const size_t open = body.find('{');
    if (open == std::string::npos)
        return {};
    return "{\"result\":true,\"page\":\"shop\",\"code\":0," + body.substr(open + 1);
}

void Report(benchmark::State& state, size_t bytes, Clock::time_point start) {
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["MB_per_s"] =
        static_cast<double>(bytes) * static_cast<double>(state.iterations()) / seconds / 1e6;
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
}

void ShopRecords(benchmark::State& state) {
    const std::string text = Answer("shop.json");
    const auto start = Clock::now();
    for (auto _ : state) {
        auto answer = GameLogic::JSON::JSON_ShopItems::Parse(text);
        benchmark::DoNotOptimize(answer.weap.items.data());
    }
    Report(state, text.size(), start);
}

void ShopCatalogue(benchmark::State& state) {
    engine::Statics::ResetAll();
    const std::string text = Answer("shop.json");
    ShopManager* shop = ShopManager::Instance();
    const auto start = Clock::now();
    for (auto _ : state) {
        shop->Clear();
        if (!shop->OnLoadItems(text))
            state.SkipWithError("the seed catalogue did not load");
    }
    Report(state, text.size(), start);
    engine::Statics::ResetAll();
}

void BankRecords(benchmark::State& state) {
    const std::string text = Answer("bank.json");
    const auto start = Clock::now();
    for (auto _ : state) {
        auto answer = GameLogic::JSON::JSON_BankAnswer::Parse(text);
        benchmark::DoNotOptimize(answer.bpack->data());
    }
    Report(state, text.size(), start);
}

// Every tab of the open shop window shown in turn, each filling its grid
// from the catalogue (every chest of the catalogue on offer), then a frame
// for the layouts.
void ShopWindowTabs(benchmark::State& state) {
    engine::Statics::ResetAll();
    {
        engine::ManualClock clock;
        engine::Runtime runtime{&clock};
        if (!ShopManager::Instance()->OnLoadItems(Answer("shop.json")) ||
            !BankManager::Instance()->OnLoad(Answer("bank.json"))) {
            state.SkipWithError("the seed catalogues did not load");
            return;
        }
        std::vector<int32_t> offered;
        for (const auto& chest : ShopManager::Instance()->Chests())
            offered.push_back(chest->ID);
        LocalUser::Instance()->SetChestsToBuy(offered);
        engine::GameObject* root = engine::GameObject::Create("Menu");
        root->AddComponent<engine::ui::UIRoot>();
        GameUI::ShopWindow* window = GameUI::BuildShopWindow(root);
        window->gameObject()->SetActive(true);
        runtime.RunFrames(1);
        using GameUI::ShopTab;
        const ShopTab tabs[] = {ShopTab::Gems, ShopTab::Gold, ShopTab::Packs, ShopTab::Premium,
                                ShopTab::Chests};
        size_t views = 0;
        for (auto _ : state) {
            views = 0;
            for (ShopTab tab : tabs)
                if (auto* shown = window->ShowShopTab(tab))
                    views += shown->_grid->transform()->childCount();
            runtime.RunFrames(1);
        }
        state.counters["views"] = static_cast<double>(views);
        engine::DestroyImmediate(root);
    }
    engine::Statics::ResetAll();
}

// Frames of the home screen's banner strip over the seed bank's offers.
void BannerStripFrames(benchmark::State& state) {
    engine::Statics::ResetAll();
    {
        engine::ManualClock clock;
        engine::Runtime runtime{&clock};
        if (!ShopManager::Instance()->OnLoadItems(Answer("shop.json")) ||
            !BankManager::Instance()->OnLoad(Answer("bank.json"))) {
            state.SkipWithError("the seed catalogues did not load");
            return;
        }
        engine::GameObject* root = engine::GameObject::Create("Menu");
        root->AddComponent<engine::ui::UIRoot>();
        Banners::BannersManager* strip = Banners::BuildBannersStrip(root, {0, 0, 0});
        runtime.RunFrames(1);
        size_t banners = 0;
        std::shared_ptr<Banners::BannerData> shown;
        for (auto _ : state) {
            runtime.Step(1.0 / 60.0);
            if (strip->CurrentBanner() != shown) {
                shown = strip->CurrentBanner();
                ++banners;
            }
        }
        state.counters["banners"] = static_cast<double>(banners);
        engine::DestroyImmediate(root);
    }
    engine::Statics::ResetAll();
}

BENCHMARK(ShopRecords);
BENCHMARK(ShopCatalogue);
BENCHMARK(BankRecords);
BENCHMARK(ShopWindowTabs);
BENCHMARK(BannerStripFrames);

}  // namespace

BENCHMARK_MAIN();
