// Writes the realtime servers target's seeds: operations a client sends to
// the game-logic server (join, raise event, set clan) and the clan server
// (requests with a clan id and a signed text).
//   realtime_servers_fuzz_corpus <folder>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/realtime/codec.h"
#include "fuzz/corpus_writer.h"

namespace rt = engine::realtime;

int main(int argc, char** argv) {
    const auto folder = fuzz::CorpusFolder(argc, argv);
    if (!folder)
        return 2;
    struct Seed {
        uint8_t server;  // 0 game logic, 1 clan
        uint8_t code;
        rt::Table parameters;
    };
    const Seed seeds[] = {
        {0, 255, rt::Table{{uint8_t{224}, "ZarvoApplication_lobby"}}},
        {0, 253, rt::Table{{uint8_t{244}, uint8_t{7}}, {uint8_t{245}, rt::Table{{uint8_t{1}, 2}}}}},
        {0, 230, rt::Table{{uint8_t{1}, "signed.text"}}},
        {1, 1, rt::Table{{uint8_t{1}, int32_t{7}}, {uint8_t{2}, "signed.text"}}},
        {1, 2, rt::Table{{uint8_t{1}, int32_t{7}}}},
        {1, 202, rt::Table{}},
    };
    int written = 0;
    for (const Seed& s : seeds) {
        std::vector<uint8_t> bytes;
        if (!rt::EncodeValue(rt::Value(s.parameters), bytes))
            return 1;
        bytes.insert(bytes.begin(), {s.server, s.code});
        if (!fuzz::WriteSeed(*folder / ("op-" + std::to_string(written++)), bytes))
            return 1;
    }
    std::printf("%d seeds in %s\n", written, folder->string().c_str());
    return 0;
}
