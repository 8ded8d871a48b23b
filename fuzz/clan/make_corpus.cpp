// Writes the clan fuzzer's seed corpus: real answers, events, stored lists
// and word lines, one file each (clan_input.h gives the layout).
//   clan_fuzz_corpus <folder>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/realtime/codec.h"
#include "fuzz/clan/clan_input.h"
#include "fuzz/corpus_writer.h"

namespace rt = engine::realtime;
using namespace fuzz::clan;

namespace {

// Shared by Text and Table, so numbering runs on across both: the 12 texts take seed-0 to seed-11,
// the five events seed-12 to seed-16 and the two operation answers seed-17 and seed-18.
int written = 0;

// Puts the reader's letter before the text, where the fuzz target looks for it and strips it off
// again.
bool Text(const std::filesystem::path& folder, Reader reader, const std::string& text) {
    return fuzz::WriteSeed(folder / ("seed-" + std::to_string(written++)),
                           std::string(1, static_cast<char>(reader)) + text);
}

// The buffer starts with the reader and code bytes, and the encoded table must land after them.
// This relies on EncodeValue adding to the vector and not clearing it.
bool Table(const std::filesystem::path& folder, Reader reader, uint8_t code, const rt::Table& t) {
    std::vector<uint8_t> bytes{static_cast<uint8_t>(reader), code};
    return rt::EncodeValue(rt::Value(t), bytes) &&
           fuzz::WriteSeed(folder / ("seed-" + std::to_string(written++)), bytes);
}

// Gives each event the two entries under 241 and 239, then adds those the caller passes. Event({})
// therefore still yields a table of two entries, not an empty one.
rt::Table Event(std::initializer_list<std::pair<uint8_t, rt::Value>> more) {
    rt::Table t{{rt::Key(uint8_t{241}), rt::Value(int32_t{7})},
                {rt::Key(uint8_t{239}), rt::Value(int64_t{1700000000})}};
    for (const auto& [k, v] : more)
        t.Set(rt::Key(k), v);
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    const auto folder = fuzz::CorpusFolder(argc, argv);
    if (!folder)
        return 2;
    // Each pair is a reader letter and its text. The letter must be one of the Reader values in
    // clan_input.h, because the fuzz target drops an input with any other first byte.
    const std::string texts[][2] = {
        {"i",
         R"({"i":{"cid":7,"fid":1,"a":2,"mcnt":2,"macnt":30,"tr":1200,"n":"Wolves","t":"WLF"},)"
         R"("m":[{"uid":1,"mlvl":5,"n":"Founder","utr":1000,"ul":20},{"uid":2,"mlvl":2}],)"
         R"("inv":[{"uid":9,"iuid":9,"d":1700000000,"n":"Asker","tr":3,"l":4}],)"
         R"("br":[{"i":77,"uid":2,"bid":11,"c":3,"mc":5,"d":1700000001}],)"
         R"("ui":{"u":1,"m":3,"t":1700000600}})"},
        {"a", R"({"result":true,"page":"clan","code":0,"req":"signed"})"},
        {"a", R"({"result":false,"page":"clan","code":358})"},
        {"a", R"({"result":true,"page":"clan","code":0,"d":[{"cid":3,"n":"A","t":"B"}]})"},
        {"a", R"({"result":true,"page":"clan","code":0,"id":12,"req":"x","gmreq":"y"})"},
        {"p",
         R"([{"ID":123,"Level":7,"Name":"Ab","Trophies":0},{"ID":5,"Level":1,"Name":"\u00EB"}])"},
        {"r", R"({"5":100,"-3":638000000000000000})"},
        {"r", R"({"5":573,"-3":83e6000})"},  // a number past a double
        {"f",
         R"({"result":true,"page":"account","code":0,"names":[{"i":5,"n":"Ann","l":3,"t":40},{"i":6}]})"},
        {"f", R"({"result":false,"page":"account","code":300})"},
        {"w", "a[bc]d"},
        {"w", "жоп[ау]"},
    };
    // Only the first character of the letter string is used, so it must not be empty.
    for (const auto& [reader, text] : texts)
        if (!Text(*folder, static_cast<Reader>(reader[0]), text))
            return 1;
    // The fuzz target picks the record by the code's remainder by 16, so these codes reach the
    // join, accept invite, blueprint request, chat message and unjoin records. If its switch is
    // renumbered, the tables here no longer fit their records.
    const std::pair<uint8_t, rt::Table> events[] = {
        {0, Event({{1, int32_t{5}}, {98, std::string("Bob")}, {90, int32_t{30}}})},
        {2, Event({{89, int32_t{5}},
                   {90, int32_t{3}},
                   {98, std::string("N")},
                   {91, int32_t{2}},
                   {104, int32_t{4}}})},
        {9, Event({{95, int32_t{9}}, {96, int32_t{11}}, {94, int32_t{5}}})},
        {13, Event({{100, std::string("hello")}})},
        {14, Event({})},
    };
    for (const auto& [code, table] : events)
        if (!Table(*folder, kEvent, code, table))
            return 1;
    // One state item, wrapped below in an array under key 8, so that the seed shows the fuzzer a
    // filled list.
    const rt::Table item{{rt::Key(uint8_t{92}), rt::Value(int32_t{4})},
                         {rt::Key(uint8_t{10}), rt::Value(int32_t{2})}};
    const rt::Table states{{rt::Key(uint8_t{8}), rt::Value(rt::ObjectArray{rt::Value(item)})}};
    // The two codes cover both operation records: 202 selects the states answer, and 253, like any
    // code but 202, the join request answer. The first failure skips the second seed and ends with
    // code 1.
    if (!Table(*folder, kOperationAnswer, 202, states) ||
        !Table(*folder, kOperationAnswer, 253,
               rt::Table{{rt::Key(uint8_t{1}), rt::Value(int32_t{12})}}))
        return 1;
    std::printf("%d seeds in %s\n", written, folder->string().c_str());
    return 0;
}
