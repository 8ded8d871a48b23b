// Writes the profile reader's seed corpus: the full and the light profile
// answers of a running local backend for a new account and for one with a
// changed wallet and level.
//   profile_answer_fuzz_corpus <folder>

#include <cstdio>
#include <memory>
#include <string>

#include "backend/local/local_backend.h"
#include "backend/web/web_params.h"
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
    const uint32_t user = api.Account().Register({}).account.userId;
    int written = 0;
    bool ok = true;
    auto write = [&](const char* query) {
        backend::WebRequest request;
        request.page = "pl";
        request.act = "i";
        request.query = backend::ParseParams(query);
        request.userId = user;
        ok = ok && fuzz::WriteSeed(*folder / ("seed_" + std::to_string(written++)),
                                   api.Profile().Answer(request).dump());
    };
    write("v=1");
    write("");
    api.State().SetProfile(user, {.level = 12, .trophies = 900});
    write("v=1");
    write("");
    local.Stop();
    if (!ok)
        return 1;
    std::printf("%d seeds in %s\n", written, folder->string().c_str());
    return 0;
}
