// Writes the shop readers' seed corpus: the local backend's seed shop and
// bank catalogues as answers, modifier texts in both forms, chest answers
// and dates, each behind the byte that picks its reader.
//   shop_readers_fuzz_corpus <folder>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/corpus_writer.h"

namespace {

// Turns a catalogue file into a server answer by placing the result field right after the first
// brace: {"a":1} becomes {"result":true,"a":1}. Text before that brace is dropped. Without a brace
// the body is returned as it is, and a file that cannot be opened gives an empty one.
std::string Answer(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    const std::string body = text.str();
    const size_t open = body.find('{');
    return open == std::string::npos ? body : "{\"result\":true," + body.substr(open + 1);
}

}  // namespace

int main(int argc, char** argv) {
    const auto folder = fuzz::CorpusFolder(argc, argv);
    if (!folder)
        return 2;
    const std::filesystem::path seeds = SHOOTER_SEED_DIR;
    // The first of each pair is the reader's number as a raw byte, not a digit, and must match the
    // switch in shop_readers_fuzz.cpp, which takes it modulo 8.
    const std::vector<std::pair<char, std::string>> inputs = {
        {0, Answer(seeds / "shop.json")},
        {1, Answer(seeds / "bank.json")},
        {5, Answer(seeds / "assemblage.json")},
        {6, Answer(seeds / "base.json")},
        {2, R"([{"vt":2,"t":21,"v":10},{"vt":1,"t":1,"v":25,"wt":4,"wid":12,"it":0}])"},
        {2,
         R"([{"type":"2","t":"1","sdam":"15","wt":"4"},{"type":"-1","vt":"1","t":"3","v":"8"}])"},
        {3,
         R"({"result":true,"page":"ch","code":0,"items":[{"t":1,"i":0,"v":100,"num":0},{"t":24,"i":5,"v":2}],"id":1})"},
        {3,
         R"({"id":3,"slot":2,"roolCnt":1,"opTime":1767225600,"res":"[{\"t\":2,\"i\":0,\"v\":7}]"})"},
        {4, "2024-05-01 10:00:00"},
        {7, R"([{"id":1,"it":1,"ii":26,"d":"week"},{"id":2,"it":9,"ii":3},{}])"},
        {7, R"("[{\"id\":1,\"it\":3,\"ii\":6,\"d\":7}]")"},
    };
    int written = 0;
    for (const auto& [reader, text] : inputs) {
        // The count-and-character constructor keeps the zero byte of reader 0, which would end a C
        // string.
        const std::string seed = std::string(1, reader) + text;
        if (!fuzz::WriteSeed(*folder / ("seed_" + std::to_string(written++)),
                             std::string_view(seed)))
            return 1;
    }
    std::printf("%d seeds in %s\n", written, folder->string().c_str());
    return 0;
}
