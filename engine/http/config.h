#pragma once
// Process-wide settings of web transfers. The client fills them from the
// device settings at start; tests set short time-outs. Each transfer reads
// them when it is sent, so a change affects later transfers only.

#include <cstddef>
#include <cstdint>
#include <string>

namespace engine::http {

struct Config {
    // The server's RSA public key as uppercase hexadecimal of its PKCS#1
    // RSAPublicKey DER. When set, an HTTPS server is accepted exactly when its
    // key equals this one (CA and host-name checks are then off); when empty,
    // HTTPS uses the system's CA verification. Plain http:// needs no key.
    std::string pinnedKeyHex;

    // A silent server must end as a transfer error, never as a hang.
    int32_t connectTimeoutMs = 10000;
    int32_t lowSpeedLimitBytesPerSecond = 1;
    int32_t lowSpeedTimeSeconds = 30;
    // A server trickling bytes stays above the low-speed limit: this bounds
    // a whole transfer. Two minutes carry the largest catalogue (a few MB)
    // over a slow mobile link.
    int32_t totalTimeoutMs = 120000;

    // A larger body fails the transfer instead of exhausting memory.
    size_t maxBodyBytes = 64u << 20;
};

void Configure(const Config& config);
const Config& CurrentConfig();
void SetPinnedKey(std::string hex);

}  // namespace engine::http
