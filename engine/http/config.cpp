/*
 * Holds one process-wide Config, created on first use and put back to its defaults by the
 * registered reset. CurrentConfig returns a reference, so later changes show through it.
 */
#include "engine/http/config.h"

#include "engine/core/statics.h"

namespace engine::http {
namespace {

Config& Current() {
    static Config config;
    static StaticReset reset("engine.http.Config", [] { config = Config{}; });
    return config;
}

}  // namespace

void Configure(const Config& config) {
    Current() = config;
}

const Config& CurrentConfig() {
    return Current();
}

void SetPinnedKey(std::string hex) {
    Current().pinnedKeyHex = std::move(hex);
}

}  // namespace engine::http
