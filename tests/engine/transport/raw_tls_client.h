#pragma once
// A TLS client on a non-blocking TCP socket that speaks whatever bytes it is
// given, for driving a server as a hostile or foreign peer would: frames
// made by hand, no reading, another ALPN or TLS version. It checks no
// certificate. Nothing here waits: the caller services the server between
// the calls. (The benchmarks use it too, so no test framework here.)

#include <gnutls/gnutls.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/transport/detail/socket_address.h"

namespace test {

class RawTlsClient {
public:
    struct Options {
        std::string alpn;  // none when empty
        std::string priority = "NORMAL:-VERS-ALL:+VERS-TLS1.3";
    };
    enum class Handshake { Pending, Done, Failed };

    RawTlsClient() = default;
    ~RawTlsClient();
    RawTlsClient(const RawTlsClient&) = delete;
    RawTlsClient& operator=(const RawTlsClient&) = delete;

    // Starts the TCP connect to a numeric "host:port". False with a reason.
    bool Connect(const std::string& address, const Options& options, std::string* error);
    // One step of the handshake.
    Handshake Step();
    // The alert the server sent when the handshake failed, -1 for none.
    int ReceivedAlert() const { return alert_; }
    const std::string& FailureText() const { return failure_; }

    // Hands as much of `data` to TLS as the socket takes now; the bytes taken.
    // A record TLS took but could not send yet counts as taken. -1 once the
    // connection failed.
    int64_t WriteSome(std::span<const uint8_t> data);
    // Writes `pattern` over and over, going on where the last call stopped,
    // at most `max` bytes and as far as the socket takes them now.
    int64_t WriteRepeated(std::span<const uint8_t> pattern, uint64_t max);

private:
    engine::transport::detail::UniqueFd fd_;
    gnutls_session_t session_ = nullptr;
    gnutls_certificate_credentials_t credentials_ = nullptr;
    std::string alpn_;
    int alert_ = -1;
    std::string failure_;
    std::vector<uint8_t> pending_;
    size_t patternOffset_ = 0;
};

// Empty Ping frames filling about `bytes`.
std::vector<uint8_t> PingFrames(size_t bytes);

}  // namespace test
