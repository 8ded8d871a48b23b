// Writes the realtime decoder fuzzer's seed corpus: real messages of every
// kind and the tables inside them as bare values, one file each.
//   realtime_fuzz_corpus <folder>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/realtime/codec.h"
#include "tests/support/realtime_samples.h"

namespace rt = engine::realtime;

namespace {

bool Write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    int written = 0;
    for (const auto& m : test::realtime::SampleMessages()) {
        std::vector<uint8_t> bytes;
        if (!rt::EncodeMessage(m, bytes) ||
            !Write(folder / ("message-" + std::to_string(written++)), bytes)) {
            return 1;
        }
    }
    const rt::Value values[] = {test::realtime::TransformTable(), test::realtime::ScoreTable(),
                                test::realtime::EveryTypeTable()};
    for (const auto& v : values) {
        std::vector<uint8_t> bytes;
        if (!rt::EncodeValue(v, bytes) ||
            !Write(folder / ("value-" + std::to_string(written++)), bytes)) {
            return 1;
        }
    }
    std::printf("%d seeds in %s\n", written, folder.string().c_str());
    return 0;
}
