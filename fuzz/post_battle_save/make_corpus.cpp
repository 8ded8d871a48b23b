// Writes the post-battle save target's seeds: encoded save tables with the
// main figures, statistics, rating and achievements a battle brings.
//   post_battle_save_fuzz_corpus <folder>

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
    // Goes into the first save inside an object array, the form the target hands to the weapon,
    // game mode and map adds.
    const rt::Table weapon{{"wid", int32_t{3}}, {"k", int32_t{4}},   {"hs", int32_t{2}},
                           {"ns", int32_t{0}},  {"sh", int32_t{40}}, {"hi", int32_t{12}}};
    // Stays a plain table, the form that reaches the player statistics and league row adds. One
    // count is 64-bit among 32-bit ones, so the seed holds both widths.
    const rt::Table totals{{"k", int32_t{5}},  {"d", int32_t{2}},   {"s", int32_t{0}},
                           {"hs", int32_t{1}}, {"pt", int32_t{9}},  {"w", int32_t{1}},
                           {"l", int32_t{0}},  {"mdo", int32_t{2}}, {"sh", int64_t{80}}};
    // The first save fills many sections at once; its key 50 is the one the target looks up for a
    // separate achievements update. The second holds a single figure, 2147483647, the largest
    // int32: added to a 32-bit counter that already stands at 1, it would overflow.
    const rt::Table saves[] = {
        {{uint8_t{1},
          rt::Table{
              {uint8_t{2}, int16_t{1}}, {uint8_t{3}, int32_t{250}}, {uint8_t{4}, int32_t{100}}}},
         {uint8_t{10}, rt::ObjectArray{weapon}},
         {uint8_t{11}, totals},
         {uint8_t{12}, rt::ObjectArray{rt::Table{{"m", uint8_t{1}}, {"w", int32_t{1}}}}},
         {uint8_t{13}, rt::ObjectArray{rt::Table{{"n", "Default"}, {"pt", int32_t{9}}}}},
         {uint8_t{30}, rt::Table{{uint8_t{32}, int16_t{1}},
                                 {uint8_t{33}, int32_t{40}},
                                 {uint8_t{34}, int32_t{5}},
                                 {uint8_t{36}, int32_t{9}}}},
         {uint8_t{50}, rt::Table{{int32_t{12}, rt::Table{{uint8_t{1}, int32_t{12}},
                                                         {uint8_t{2}, int32_t{3}},
                                                         {uint8_t{3}, true}}}}}},
        {{uint8_t{1}, rt::Table{{uint8_t{4}, int32_t{2147483647}}}}},
    };
    int written = 0;
    for (const rt::Table& save : saves) {
        std::vector<uint8_t> bytes;
        // The table is wrapped in a value because the target decodes a value first and drops any
        // that is not a table. The number advances only after encoding succeeds, giving save-0 and
        // save-1.
        if (!rt::EncodeValue(rt::Value(save), bytes) ||
            !fuzz::WriteSeed(*folder / ("save-" + std::to_string(written++)), bytes))
            return 1;
    }
    std::printf("%d seeds in %s\n", written, folder->string().c_str());
    return 0;
}
