// What a counted kill costs: one int write to the store, and the Save that
// follows a batch of them.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/core/statics.h"
#include "engine/settings/settings.h"

namespace {

// Made on first use and removed when the program ends.
struct BenchFolder {
    BenchFolder() {
        std::string pattern = std::filesystem::temp_directory_path() / "settings-bench-XXXXXX";
        path = ::mkdtemp(pattern.data());
    }
    ~BenchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
};

const std::filesystem::path& Folder() {
    static BenchFolder folder;
    return folder.path;
}

void BM_SetInt(benchmark::State& state) {
    engine::Settings::SetFolder(Folder());
    int32_t i = 0;
    for (auto _ : state)
        engine::Settings::SetInt("QuestValue_7", ++i);
    engine::Statics::ResetAll();
}
BENCHMARK(BM_SetInt);

void BM_SaveAfterChanges(benchmark::State& state) {
    engine::Settings::SetFolder(Folder());
    const int changes = static_cast<int>(state.range(0));
    int32_t v = 0;
    for (auto _ : state) {
        for (int k = 0; k < changes; ++k) {
            engine::Settings::SetInt("QuestValue_" + std::to_string(k), ++v);
        }
        engine::Settings::Save();
    }
    engine::Statics::ResetAll();
}
BENCHMARK(BM_SaveAfterChanges)->Arg(1)->Arg(100);

}  // namespace

BENCHMARK_MAIN();
