/*
 * Drives GnuTLS by hand over a non-blocking socket. Connect opens the socket and builds the
 * session, Step is then repeated until the handshake ends, and the write calls come after that.
 * They share one session, and a record that GnuTLS could not send yet is kept in a member between
 * writes, so the next write can finish it before taking new bytes. A full socket shows as a short
 * count, not as an error.
 */
#include "tests/engine/transport/raw_tls_client.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

#include "engine/transport/detail/frame_reader.h"

namespace test {

using namespace engine::transport;

namespace {

// A TLS record carries at most 16 KiB of plaintext, so one send makes one record and a blocked
// send leaves just that one to keep.
constexpr size_t kRecord = 16 * 1024;

bool WouldBlock(ssize_t rv) {
    return rv == GNUTLS_E_AGAIN || rv == GNUTLS_E_INTERRUPTED;
}

}  // namespace

// The session is freed first because it refers to the credentials. Both are still null if Connect
// failed early.
RawTlsClient::~RawTlsClient() {
    if (session_)
        gnutls_deinit(session_);
    if (credentials_)
        gnutls_certificate_free_credentials(credentials_);
}

bool RawTlsClient::Connect(const std::string& address, const Options& options, std::string* error) {
    auto fail = [&](std::string text) {
        if (error)
            *error = std::move(text);
        return false;
    };
    auto parsed = HostPort::Parse(address, true);
    if (!parsed)
        return fail("bad address " + address);
    auto remote = detail::ResolveHost(*parsed, error);
    if (!remote)
        return false;
    fd_ = detail::OpenSocket(remote->family(), SOCK_STREAM);
    if (!fd_)
        return fail("no socket");
    // A non-blocking connect normally ends in EINPROGRESS; a refusal then surfaces in a later
    // Step.
    if (::connect(fd_.get(), remote->sockaddr(), remote->length) != 0 && errno != EINPROGRESS)
        return fail(detail::ErrnoText(errno));
    // The first error stays in rv and skips the remaining setup, so a single check at the end
    // reports it.
    int rv = gnutls_certificate_allocate_credentials(&credentials_);
    if (rv == 0)
        rv = gnutls_init(&session_, GNUTLS_CLIENT | GNUTLS_NONBLOCK);
    if (rv == 0)
        rv = gnutls_priority_set_direct(session_, options.priority.c_str(), nullptr);
    if (rv == 0)
        rv = gnutls_credentials_set(session_, GNUTLS_CRD_CERTIFICATE, credentials_);
    alpn_ = options.alpn;
    if (rv == 0 && !alpn_.empty()) {
        gnutls_datum_t protocol{reinterpret_cast<unsigned char*>(alpn_.data()),
                                static_cast<unsigned>(alpn_.size())};
        rv = gnutls_alpn_set_protocols(session_, &protocol, 1, 0);
    }
    if (rv != 0)
        return fail(gnutls_strerror(rv));
    gnutls_transport_set_int(session_, fd_.get());
    return true;
}

RawTlsClient::Handshake RawTlsClient::Step() {
    int rv = gnutls_handshake(session_);
    if (rv == GNUTLS_E_SUCCESS)
        return Handshake::Done;
    if (WouldBlock(rv) || !gnutls_error_is_fatal(rv))
        return Handshake::Pending;
    // Only an alert from the server is recorded; after a local failure alert_ stays -1.
    if (rv == GNUTLS_E_FATAL_ALERT_RECEIVED)
        alert_ = static_cast<int>(gnutls_alert_get(session_));
    failure_ = gnutls_strerror(rv);
    return Handshake::Failed;
}

int64_t RawTlsClient::WriteSome(std::span<const uint8_t> data) {
    // The held record was counted when it was taken, so sending it now adds nothing to the result.
    // While it is still blocked, none of the new data is touched.
    if (!pending_.empty()) {
        ssize_t rv = gnutls_record_send(session_, pending_.data(), pending_.size());
        if (WouldBlock(rv))
            return 0;
        if (rv < 0)
            return -1;
        pending_.clear();
    }
    int64_t taken = 0;
    while (!data.empty()) {
        size_t length = std::min(kRecord, data.size());
        ssize_t rv = gnutls_record_send(session_, data.data(), length);
        if (WouldBlock(rv)) {
            // GnuTLS holds the record; it goes with the next call, which
            // must pass the same bytes again.
            pending_.assign(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(length));
            return taken + static_cast<int64_t>(length);
        }
        // Bytes taken before the error are still reported; -1 is returned only when there are
        // none.
        if (rv < 0)
            return taken > 0 ? taken : -1;
        taken += rv;
        data = data.subspan(static_cast<size_t>(rv));
    }
    return taken;
}

int64_t RawTlsClient::WriteRepeated(std::span<const uint8_t> pattern, uint64_t max) {
    int64_t taken = 0;
    while (static_cast<uint64_t>(taken) < max) {
        std::span<const uint8_t> rest = pattern.subspan(patternOffset_);
        // With a pattern of 10 bytes, an offset of 7 and a max of 5, the first round offers 3
        // bytes and the second the first 2, leaving the offset at 2.
        rest = rest.first(std::min<uint64_t>(rest.size(), max - static_cast<uint64_t>(taken)));
        int64_t n = WriteSome(rest);
        if (n < 0)
            return taken > 0 ? taken : -1;
        // An empty pattern also stops here, before the modulo by its size.
        if (n == 0)
            break;
        taken += n;
        patternOffset_ = (patternOffset_ + static_cast<size_t>(n)) % pattern.size();
    }
    return taken;
}

std::vector<uint8_t> PingFrames(size_t bytes) {
    std::vector<uint8_t> frames;
    // Only whole frames are added, so fewer bytes than one header give an empty result.
    while (frames.size() + detail::kFrameHeaderBytes <= bytes)
        detail::AppendFrame(frames, detail::FrameType::Ping, 0, {});
    return frames;
}

}  // namespace test
