// Lookups go through the cached index: their cost must not grow with the
// number of files in the data folder.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/resources/resources.h"

namespace {

void BM_ExistsAmongFiles(benchmark::State& state) {
    std::string pattern = std::filesystem::temp_directory_path() / "resources-bench-XXXXXX";
    const std::filesystem::path root(::mkdtemp(pattern.data()));
    const auto files = state.range(0);
    for (int64_t i = 0; i < files; ++i) {
        const auto dir = root / "Gui" / "Icons" / std::to_string(i % 10);
        std::filesystem::create_directories(dir);
        std::ofstream(dir / ("icon_" + std::to_string(i) + ".txt")) << i;
    }
    engine::Resources::SetDataFolder(root);
    engine::Resources::Exists("gui/icons/0/icon_0");  // builds the index
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine::Resources::Exists("GUI/Icons/5/ICON_5"));
    }
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_ExistsAmongFiles)->Arg(10)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
