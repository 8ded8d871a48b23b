// Writes the realtime decoder fuzzer's seed corpus: real messages of every
// kind and the tables inside them as bare values, one file each.
//   realtime_decoder_fuzz_corpus <folder>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/realtime/codec.h"
#include "fuzz/corpus_writer.h"
#include "tests/support/realtime_samples.h"

namespace rt = engine::realtime;

int main(int argc, char** argv) {
    const auto folder = fuzz::CorpusFolder(argc, argv);
    if (!folder)
        return 2;
    int written = 0;
    for (const auto& m : test::realtime::SampleMessages()) {
        std::vector<uint8_t> bytes;
        if (!rt::EncodeMessage(m, bytes) ||
            !fuzz::WriteSeed(*folder / ("message-" + std::to_string(written++)), bytes)) {
            return 1;
        }
    }
    const rt::Value values[] = {test::realtime::TransformTable(), test::realtime::ScoreTable(),
                                test::realtime::EveryTypeTable()};
    for (const auto& v : values) {
        std::vector<uint8_t> bytes;
        if (!rt::EncodeValue(v, bytes) ||
            !fuzz::WriteSeed(*folder / ("value-" + std::to_string(written++)), bytes)) {
            return 1;
        }
    }
    std::printf("%d seeds in %s\n", written, folder->string().c_str());
    return 0;
}
