// Writes the battle servers' fuzzer seed corpus: the operations a player
// sends inside a room (transform, shot, launch and blow, grenade, weapon
// change, reload, animation, taunt, spawn, state request, weapon pick-up,
// kick vote start and vote, chat line), a room join, a master chat line and
// friend request, and bare create, join, transform and shot tables.
//   battle_servers_fuzz_corpus <folder>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/realtime/codec.h"
#include "fuzz/corpus_writer.h"

namespace rt = engine::realtime;

namespace {

// A table of byte keys to floats, used twice: as the base of the move table in main and nested
// under key 11 in Shot(). A change here alters every seed built from either.
rt::Table Point() {
    return rt::Table{{uint8_t{1}, 1.0f}, {uint8_t{2}, 0.5f}, {uint8_t{3}, 20.0f}};
}

// Puts a table, a byte, a 64-bit integer and an array of tables under one roof, so that its seeds
// hold values nested several levels deep. It returns by value, which lets the callers in main
// change their own copy.
rt::Table Shot() {
    return rt::Table{{uint8_t{11}, Point()},
                     {uint8_t{12}, rt::Table{{uint8_t{19}, uint8_t{127}}}},
                     {uint8_t{91}, uint8_t{4}},
                     {uint8_t{8}, int64_t{0}},
                     {uint8_t{86}, rt::ObjectArray{rt::Value(rt::Table{
                                       {uint8_t{94}, int32_t{1}}, {uint8_t{68}, uint8_t{33}}})}}};
}

// Wraps an in-room operation in an outer one whose code is 253 every time. The payload goes under
// key 245 and the inner code under 244, so Raise(99, move) becomes operation 253 with {245: move,
// 244: 99}.
rt::OperationRequest Raise(uint8_t code, rt::Value data) {
    return {253, rt::Table{{uint8_t{245}, std::move(data)}, {uint8_t{244}, code}}};
}

}  // namespace

int main(int argc, char** argv) {
    const auto folder = fuzz::CorpusFolder(argc, argv);
    if (!folder)
        return 2;
    // Kept as a variable because it is used twice: raised with code 99 below, and encoded bare
    // among the tables at the end.
    rt::Table move = Point();
    move.Set(uint8_t{53}, uint8_t{30});
    // A seed's place in this list gives its file number, so an entry put in the middle renumbers
    // the files after it.
    const rt::Message messages[] = {
        Raise(99, move),
        Raise(97, Shot()),
        Raise(98, rt::Table{{uint8_t{78}, int32_t{2}}, {uint8_t{89}, uint8_t{3}}}),
        Raise(96, rt::Table{{uint8_t{89}, uint8_t{4}}}),
        Raise(77, rt::Table{{uint8_t{60}, uint8_t{2}}, {uint8_t{58}, int64_t{9}}}),
        Raise(100, rt::Table{{uint8_t{239}, int16_t{0}}}),
        Raise(84, rt::Value()),
        Raise(97,
              [] {
                  // The table has to be changed after it is made, and a list entry must be an
                  // expression, so a lambda called on the spot does the work.
                  rt::Table t = Shot();
                  t.Set(uint8_t{16}, uint8_t{1});
                  return t;
              }()),
        Raise(97,
              [] {
                  rt::Table t = Shot();
                  t.Set(uint8_t{16}, uint8_t{2});
                  // Shot() already fills key 91, with 4, whereas key 16 above is new to it.
                  t.Set(uint8_t{91}, uint8_t{16});
                  return t;
              }()),
        Raise(60, rt::Table{}),
        Raise(77, rt::Table{{uint8_t{45}, int32_t{0}}, {uint8_t{55}, int32_t{1}}}),
        Raise(63, rt::Table{{uint8_t{55}, int32_t{100000}}}),
        Raise(70,
              rt::Table{
                  {uint8_t{1}, int32_t{7}}, {uint8_t{5}, int32_t{1}}, {uint8_t{9}, uint8_t{1}}}),
        Raise(70,
              rt::Table{{uint8_t{1}, int32_t{7}}, {uint8_t{5}, int32_t{1}}, {uint8_t{2}, true}}),
        Raise(155, rt::Table{{uint8_t{77}, "gg"}, {uint8_t{80}, uint8_t{249}}}),
        Raise(83, rt::Value()),
        Raise(
            217,
            rt::Table{{uint8_t{77}, "hi"}, {uint8_t{80}, uint8_t{250}}, {uint8_t{68}, int32_t{8}}}),
        Raise(222, rt::Table{{uint8_t{207}, int32_t{8}}}),
        rt::OperationRequest{254, rt::Table{{uint8_t{255}, "Fuzz Den 1"}}},
        rt::OperationRequest{255, rt::Table{{uint8_t{255}, "Other Den"},
                                            {uint8_t{248}, rt::Table{{uint8_t{1}, "Other Den"},
                                                                     {uint8_t{12}, rt::Value()}}}}},
    };
    // These are encoded with EncodeValue, without the message around them that the list above has.
    const rt::Value tables[] = {
        rt::Table{{uint8_t{3}, int16_t{5}},
                  {uint8_t{4}, int16_t{30}},
                  {uint8_t{5}, false},
                  {uint8_t{6}, int16_t{0}},
                  {uint8_t{7}, int16_t{0}},
                  {uint8_t{8}, uint8_t{2}},
                  {uint8_t{9}, "Harbour"},
                  {uint8_t{10}, int16_t{12}},
                  {uint8_t{1}, "A Den"}},
        rt::Table{{uint8_t{1}, "A Den"}, {uint8_t{12}, "pw"}, {uint8_t{11}, true}},
        move,
        Shot(),
    };
    // One counter runs through both loops: the 20 messages become message_0 to message_19 and the
    // four tables table_20 to table_23, so the count printed at the end is 24.
    int written = 0;
    for (const rt::Message& m : messages) {
        std::vector<uint8_t> bytes;
        // A failed encoding stops the program before a file is opened or a number used up. Seeds
        // already written stay in the folder, and exit code 1 sets this apart from the 2 for a
        // missing argument.
        if (!rt::EncodeMessage(m, bytes) ||
            !fuzz::WriteSeed(*folder / ("message_" + std::to_string(written++)), bytes))
            return 1;
    }
    for (const rt::Value& v : tables) {
        std::vector<uint8_t> bytes;
        if (!rt::EncodeValue(v, bytes) ||
            !fuzz::WriteSeed(*folder / ("table_" + std::to_string(written++)), bytes))
            return 1;
    }
    std::printf("%d seeds\n", written);
    return 0;
}
