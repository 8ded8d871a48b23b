// Feeds an address text to the host/port parser, for connecting and for
// listening, and what parses to the transports' numeric resolver. A parsed
// address prints to a text that parses back to it; listening takes all that
// connecting takes; a resolved address prints as the same host and port.

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "engine/core/host_port.h"
#include "engine/core/log.h"
#include "engine/transport/detail/socket_address.h"
#include "fuzz/fuzz_check.h"

using engine::HostPort;

namespace {

void CheckParsed(const HostPort& address, bool allowAnyPort) {
    FUZZ_CHECK(!address.host.empty() && (allowAnyPort || address.port != 0));
    const std::optional<HostPort> again = HostPort::Parse(address.ToString(), allowAnyPort);
    FUZZ_CHECK(again && *again == address);

    const auto resolved = engine::transport::detail::ResolveHost(address, nullptr);
    if (!resolved)
        return;
    FUZZ_CHECK(resolved->port() == address.port);
    const std::optional<HostPort> printed = HostPort::Parse(resolved->ToString(), true);
    FUZZ_CHECK(printed && printed->port == address.port);
    const auto back = engine::transport::detail::ResolveHost(*printed, nullptr);
    FUZZ_CHECK(back && *back == *resolved);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::SetEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<HostPort> connect = HostPort::Parse(text);
    const std::optional<HostPort> listen = HostPort::Parse(text, true);
    if (connect) {
        FUZZ_CHECK(listen && *listen == *connect);
        CheckParsed(*connect, false);
    }
    if (listen)
        CheckParsed(*listen, true);
    return 0;
}
