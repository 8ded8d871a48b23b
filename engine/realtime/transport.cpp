#include "engine/realtime/transport.h"

#include <array>
#include <charconv>
#include <mutex>

#include "engine/core/statics.h"

namespace engine::realtime {

std::optional<Endpoint> Endpoint::Parse(std::string_view address, bool allowAnyPort) {
    std::string_view host;
    std::string_view port;
    if (!address.empty() && address.front() == '[') {
        size_t close = address.find(']');
        if (close == std::string_view::npos || close + 1 >= address.size() ||
            address[close + 1] != ':') {
            return std::nullopt;
        }
        host = address.substr(1, close - 1);
        port = address.substr(close + 2);
    } else {
        size_t colon = address.rfind(':');
        if (colon == std::string_view::npos)
            return std::nullopt;
        host = address.substr(0, colon);
        port = address.substr(colon + 1);
        // Several colons without brackets: an IPv6 literal whose port cannot be told apart.
        if (host.find(':') != std::string_view::npos)
            return std::nullopt;
    }
    if (host.empty() || port.empty() || port.size() > 5)
        return std::nullopt;
    for (char c : host) {
        if (static_cast<unsigned char>(c) <= ' ' || c == '/' || c == '[' || c == ']') {
            return std::nullopt;
        }
    }
    unsigned value = 0;
    auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (ec != std::errc() || end != port.data() + port.size() || (value == 0 && !allowAnyPort) ||
        value > 65535) {
        return std::nullopt;
    }
    return Endpoint{std::string(host), static_cast<uint16_t>(value)};
}

std::string Endpoint::ToString() const {
    std::string port = std::to_string(this->port);
    if (host.find(':') != std::string::npos)
        return "[" + host + "]:" + port;
    return host + ":" + port;
}

namespace {
struct Registry {
    std::mutex mutex;
    std::array<std::shared_ptr<Transport>, 2> byKind;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

engine::StaticReset resetTransports{"engine::realtime::Transports", [] {
                                        auto& r = TheRegistry();
                                        std::lock_guard lock(r.mutex);
                                        r.byKind = {};
                                    }};
}  // namespace

void Transports::Set(TransportKind kind, std::shared_ptr<Transport> transport) {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.byKind[static_cast<size_t>(kind) & 1] = std::move(transport);
}

std::shared_ptr<Transport> Transports::Get(TransportKind kind) {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    return r.byKind[static_cast<size_t>(kind) & 1];
}

}  // namespace engine::realtime
