// Writes the room-table fuzzer's seed corpus: the room settings tables in
// both forms, a room list row, and room names, one file each.
//   room_tables_fuzz_corpus <folder>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/realtime/codec.h"
#include "tests/support/room_samples.h"

namespace rt = engine::realtime;

namespace {

// Truncation lets a rerun replace a seed of the same name. A file that cannot be opened also gives
// false, because the stream stays failed through the write.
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
    // Both loops share this counter, so the names run from value-0 to value-2 and then from text-3
    // to text-5.
    int written = 0;
    const rt::Value values[] = {
        test::rooms::ByteSettings(), test::rooms::TextSettings(),
        rt::StringArray{"Desert", "1", "30", "64", "7", "100", "5", "12", "True", "False"}};
    for (const auto& v : values) {
        std::vector<uint8_t> bytes;
        // A value that does not encode is never written and ends the run with 1; seeds already
        // written stay in the folder.
        if (!rt::EncodeValue(v, bytes) ||
            !Write(folder / ("value-" + std::to_string(written++)), bytes)) {
            return 1;
        }
    }
    // Stored raw, since the fuzzer also reads its input as plain text. The last one splits at its
    // commas into ten fields, as many as the string array above has.
    for (const std::string text :
         {"Rot Adler Festung (12)", "Iron Tiger Harbour", "Harbour,1,30,2,5,50,3,8,true,FALSE"}) {
        if (!Write(folder / ("text-" + std::to_string(written++)),
                   std::vector<uint8_t>(text.begin(), text.end()))) {
            return 1;
        }
    }
    std::printf("%d seeds in %s\n", written, folder.string().c_str());
    return 0;
}
