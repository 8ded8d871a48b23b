// Sends any text as a call of a signed-in player to a running local backend
// (its own web server on a loopback port, its own store under TMPDIR): the
// first line names the page, the second the act, the third is the rest of
// the query as it stands and each further line a form field "name=value"
// (a form makes the call a POST). Every route and its number readers see
// it. Besides the sanitizers' checks (the handlers run in this process), a
// handler answers every call with an envelope: one that throws is a fault.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "backend/local/local_backend.h"
#include "engine/core/clock.h"
#include "engine/core/frame_hooks.h"
#include "engine/core/log.h"
#include "engine/http/config.h"
#include "engine/http/form.h"
#include "engine/http/transfer.h"
#include "engine/realtime/loopback.h"
#include "fuzz/fuzz_check.h"

namespace {

struct Backend {
    engine::SystemClock clock;
    std::shared_ptr<engine::realtime::LoopbackNetwork> network =
        std::make_shared<engine::realtime::LoopbackNetwork>(clock);
    backend::LocalBackend local;
    uint32_t user = 0;
    std::string session;

    Backend() {
        const char* tmp = std::getenv("TMPDIR");
        const auto folder = std::filesystem::path(tmp ? tmp : "/tmp") /
                            ("backend_routes_fuzz." + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        backend::LocalBackendOptions options;
        options.dataFolder = SHOOTER_SEED_DIR;
        options.storeFile = folder / "state.sqlite";
        options.udp = network;
        options.tcp = network;
        std::string error;
        if (!local.Start(options, &error)) {
            std::fprintf(stderr, "the local backend did not start: %s\n", error.c_str());
            std::abort();
        }
        user = local.Api().Account().Register({}).account.userId;
        local.Web().Sessions().Open(user, "fuzz-session");
        session = "kxid=" + std::to_string(user) + "&kxkey=fuzz-session&";
        engine::http::Config config;
        config.pinnedKeyHex = local.PinnedKeyHex();
        config.connectTimeoutMs = 2000;
        config.lowSpeedTimeSeconds = 5;
        engine::http::Configure(config);
    }
};

Backend& TheBackend() {
    static Backend* b = new Backend;
    return *b;
}

std::string_view NextLine(std::string_view& text) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Backend& b = TheBackend();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string_view page = NextLine(text);
    const std::string_view act = NextLine(text);
    const std::string_view rest = NextLine(text);
    std::string url = b.local.BaseUrl() + b.session + "page=" + engine::http::FormEncode(page) +
                      "&act=" + engine::http::FormEncode(act) + "&";
    for (char c : rest)
        if (c != '#' && c > ' ' && c < 0x7f)
            url += c;
    engine::http::Form form;
    while (!text.empty()) {
        const std::string_view field = NextLine(text);
        const size_t eq = field.find('=');
        form.AddField(std::string(field.substr(0, eq)), eq == std::string_view::npos
                                                            ? std::string()
                                                            : std::string(field.substr(eq + 1)));
    }
    b.local.Web().Requests().Clear();
    auto transfer = form.fields().empty() ? engine::http::Transfer::Get(url)
                                          : engine::http::Transfer::Post(url, std::move(form));
    transfer->Send();
    while (!transfer->isDone()) {
        engine::FrameHooks::Run(engine::FramePhase::PollIO);
        engine::http::WaitForActivity(5);
    }
    for (const auto& entry : b.local.Web().Requests().Entries())
        FUZZ_CHECK(entry.outcome != backend::RequestOutcome::HandlerFailed);
    return 0;
}
