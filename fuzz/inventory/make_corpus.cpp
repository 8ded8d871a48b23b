// Writes the inventory reader's seed corpus: the inventory answers of a
// running local backend for a new account and after changes to it.
//   inventory_answer_fuzz_corpus <folder>

#include <cstdio>
#include <memory>
#include <string>

#include "backend/local/local_backend.h"
#include "engine/core/clock.h"
#include "engine/realtime/loopback.h"
#include "fuzz/corpus_writer.h"

int main(int argc, char** argv) {
    const auto folder = fuzz::CorpusFolder(argc, argv);
    if (!folder)
        return 2;
    engine::SystemClock clock;
    auto network = std::make_shared<engine::realtime::LoopbackNetwork>(clock);
    backend::LocalBackendOptions options;
    options.dataFolder = SHOOTER_SEED_DIR;
    options.udp = network;
    options.tcp = network;
    backend::LocalBackend local;
    std::string error;
    if (!local.Start(options, &error)) {
        std::fprintf(stderr, "the local backend did not start: %s\n", error.c_str());
        return 1;
    }
    backend::WebApi& api = local.Api();
    int written = 0;
    auto write = [&](const backend::Json& answer) {
        return fuzz::WriteSeed(*folder / ("seed_" + std::to_string(written++)), answer.dump());
    };
    bool ok = write(api.Inventory().Answer(7, "pl"));
    // A bought chest with its drop, parts on a weapon, a spent grenade.
    api.State().PutChest(7, {99, 4, 1, 0, R"([{"t":1,"i":0,"v":50,"num":0}])"});
    backend::OwnedItem weapon{.kind = "we", .itemId = 22, .upgradeId = 2};
    weapon.parts[0] = 1;
    weapon.parts[1] = 13;
    api.State().PutOwnedItem(7, weapon);
    api.State().PutOwnedItem(7, {.kind = "gr", .itemId = 1, .count = 0});
    ok = ok && write(api.Inventory().Answer(7, "pl"));
    ok = ok && write(api.Inventory().Answer(8, "pl"));
    local.Stop();
    if (!ok)
        return 1;
    std::printf("%d seeds in %s\n", written, folder->string().c_str());
    return 0;
}
