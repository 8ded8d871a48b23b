// The rewarded-video question screens ask every frame while their video
// button is hidden (the daily bonus popup does): ADSManager::HaveAds over
// the Linux provider's local ads, with videos ready and with the ceilings
// reached. Counter: `allocs` is heap allocations per question, which must
// stay 0 (the idle frame allocates nothing).

#include <benchmark/benchmark.h>

#include <filesystem>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/statics.h"
#include "engine/platform/linux_provider.h"
#include "engine/platform/services.h"
#include "game/foundation/configuration.h"
#include "game/platform/ads_manager.h"
#include "tests/support/allocation_counter.h"

namespace {

using Torva::ADS::ADSType;

void HaveAds(benchmark::State& state, bool ceilingReached) {
    engine::Statics::ResetAll();
    engine::Log::SetEnabled(false);
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    engine::platform::LinuxProviderOptions options;
    options.desktopNotifications = false;
    options.adLoadSeconds = 0;
    options.folder = std::filesystem::temp_directory_path() / "shooter-bench-platform";
    engine::platform::InstallLinuxProvider(options);
    if (ceilingReached)
        Configuration::SetAdsPlaceDailyBonus(0);
    ADSManager::Initialize();
    benchmark::DoNotOptimize(ADSManager::HaveAds(ADSType::DailyBonus));
    const int64_t before = test::AllocationCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(ADSManager::HaveAds(ADSType::DailyBonus));
    state.counters["allocs"] = static_cast<double>(test::AllocationCount() - before) /
                               static_cast<double>(state.iterations());
    engine::Statics::ResetAll();
    std::error_code ec;
    std::filesystem::remove_all(options.folder, ec);
}

void HaveAdsReady(benchmark::State& state) {
    HaveAds(state, false);
}

void HaveAdsCeilingReached(benchmark::State& state) {
    HaveAds(state, true);
}

}  // namespace

BENCHMARK(HaveAdsReady);
BENCHMARK(HaveAdsCeilingReached);
BENCHMARK_MAIN();
