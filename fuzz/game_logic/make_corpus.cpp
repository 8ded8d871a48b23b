// Writes the game-logic fuzzer's seed corpus: the events a game-logic server
// sends (a full save, an error, statistics), the join and statistics
// answers, and a bare save table, one file each.
//   game_logic_fuzz_corpus <folder>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/realtime/codec.h"
#include "fuzz/corpus_writer.h"

namespace rt = engine::realtime;

namespace {

// Builds well-formed messages in memory, encodes each with the realtime codec and writes the bytes
// as a seed. The save table is used twice: nested under key 52 of an event's data, and encoded
// bare at the end, so both of the fuzz target's decoding paths start from a valid save. The first
// failed encode or write ends the run, leaving the earlier seeds in place.
rt::Table Save() {
    return rt::Table{
        {uint8_t{1}, rt::Table{{uint8_t{2}, int16_t{1}},
                               {uint8_t{3}, int32_t{250}},
                               {uint8_t{4}, int32_t{100}},
                               {uint8_t{7}, "room"}}},
        {uint8_t{10}, rt::ObjectArray{rt::Table{{"w", int32_t{3}}, {"k", int32_t{4}}}}},
        {uint8_t{11}, rt::Table{{"kills", int32_t{5}}}},
        {uint8_t{12}, rt::ObjectArray{rt::Table{{"m", int32_t{1}}}}},
        {uint8_t{13}, rt::ObjectArray{rt::Table{{"map", "Default"}}}},
        {uint8_t{30}, rt::Table{{uint8_t{31}, int32_t{900}}, {uint8_t{36}, int32_t{40}}}},
        {uint8_t{40}, rt::Table{{uint8_t{42}, int32_t{77}}}},
        {uint8_t{50}, rt::Table{{int32_t{12}, rt::Table{{uint8_t{1}, int32_t{12}},
                                                        {uint8_t{2}, int32_t{3}},
                                                        {uint8_t{3}, true}}}}},
        {uint8_t{81}, rt::Table{{int16_t{12}, int16_t{2}}}},
    };
}

// Player 0 under key 241 is the signed-in user in the fuzz target, which requires an event for
// another player to raise nothing. The target looks this up with a uint8_t key as an int32_t,
// hence the spelled-out types.
rt::EventData Event(uint8_t code, rt::Table data) {
    return rt::EventData{code,
                         rt::Table{{uint8_t{241}, int32_t{0}}, {uint8_t{213}, std::move(data)}}};
}

}  // namespace

int main(int argc, char** argv) {
    const auto folder = fuzz::CorpusFolder(argc, argv);
    if (!folder)
        return 2;
    // Code 255 appears both accepted and refused with -2; the code 10 answer reaches the target's
    // comparison of DebugStats with the parameters.
    const rt::Message messages[] = {
        Event(205, rt::Table{{uint8_t{52}, Save()}, {uint8_t{55}, int64_t{41}}}),
        Event(205, rt::Table{{uint8_t{53}, uint8_t{33}}, {uint8_t{54}, "broken"}}),
        Event(204, rt::Table{{uint8_t{53}, uint8_t{31}}, {uint8_t{54}, ""}}),
        Event(210, rt::Table{{uint8_t{6}, int32_t{2}},
                             {uint8_t{7}, rt::Table{{int32_t{0}, rt::Table{{uint8_t{6}, 2}}}}}}),
        rt::OperationResponse{255, 0, {}, rt::Table{{uint8_t{3}, uint8_t{2}}}},
        rt::OperationResponse{255, -2, "invalid auth", {}},
        rt::OperationResponse{10, 0, {}, rt::Table{{uint8_t{194}, int32_t{12}}}},
    };
    int written = 0;
    for (const rt::Message& m : messages) {
        std::vector<uint8_t> bytes;
        // The number advances only after a successful encode, so the seven messages become
        // message-0 to message-6.
        if (!rt::EncodeMessage(m, bytes) ||
            !fuzz::WriteSeed(*folder / ("message-" + std::to_string(written++)), bytes))
            return 1;
    }
    std::vector<uint8_t> bytes;
    // The count carries on, giving save-7 and a printed total of 8.
    if (!rt::EncodeValue(rt::Value(Save()), bytes) ||
        !fuzz::WriteSeed(*folder / ("save-" + std::to_string(written++)), bytes))
        return 1;
    std::printf("%d seeds in %s\n", written, folder->string().c_str());
    return 0;
}
