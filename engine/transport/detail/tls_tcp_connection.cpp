// TLS over TCP connection. Sections:
//   [creation]   sessions and the socket glue
//   [service]    the phases: connect, handshake, open, closing
//   [frames]     what arrives, and the keep-alive
//   [link]       Send, Receive, Close for the link classes
#include "engine/transport/detail/tls_tcp_connection.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace engine::transport::detail {

namespace {

constexpr uint64_t kMsNs = 1000000;
constexpr size_t kMaxRecord = 16 * 1024;
// Bounds one Service call: at most 512 reads of up to 16 KiB each, 8 MiB in all, so a fast sender
// cannot keep ReadRecords from returning.
constexpr int kMaxRecordsPerService = 512;
// Reading pauses while this much waits unread, so TCP holds the sender back.
constexpr size_t kPauseReadingAbove = 8u << 20;
// Compact the outgoing buffer once this much at its front is sent.
constexpr size_t kCompactAbove = 1u << 20;

// Negative settings count as zero. Without the clamp, the cast to unsigned would turn -1 into a
// huge number and upset every deadline built from it.
uint64_t Ms(int32_t ms) {
    return static_cast<uint64_t>(std::max(ms, 0)) * kMsNs;
}

// With no explicit setting, a third of the idle time-out is used, so more than one ping fits into
// it, held between 1 ms and 1 s. An idle time-out of 2400 ms gives 800 ms, one of 30000 ms gives
// 10000, cut to 1000.
uint64_t KeepAliveNs(const LinkSettings& s) {
    if (s.keepAliveMs > 0)
        return Ms(s.keepAliveMs);
    return Ms(std::clamp(s.idleTimeoutMs / 3, 1, 1000));
}

bool WouldBlock(ssize_t rv) {
    return rv == GNUTLS_E_AGAIN || rv == GNUTLS_E_INTERRUPTED;
}

}  // namespace

// [SECTION] Creation

TlsTcpConnection::TlsTcpConnection(UniqueFd fd, const SocketAddress& remote,
                                   const LinkSettings& settings, bool server)
    : fd_(std::move(fd)),
      remote_(remote),
      settings_(settings),
      server_(server),
      phase_(server ? Phase::Handshake : Phase::TcpConnect),
      reader_(settings.maxMessageBytes) {
    int on = 1;
    ::setsockopt(fd_.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // One deadline covers the TCP connect and the TLS handshake together; StepConnect does not
    // restart it when it moves on.
    deadline_ = NowNs() + Ms(settings.connectTimeoutMs);
}

// The session holds raw pointers to this object and to the credentials, so it must be released
// here, before the members are destroyed. Only an open connection has a close frame to send; in
// the closing phases one was queued already.
TlsTcpConnection::~TlsTcpConnection() {
    if (phase_ == Phase::Open) {
        QueueClose(0, {});
        WriteOut(NowNs());
        gnutls_bye(session_, GNUTLS_SHUT_WR);
    }
    if (session_)
        gnutls_deinit(session_);
}

// GnuTLS calls this during the client's handshake, and a nonzero result aborts it. StepHandshake
// then reads pinCheck_.mismatch to tell a wrong key from other failures.
int TlsTcpConnection::Verify(gnutls_session_t session) {
    auto* self = static_cast<TlsTcpConnection*>(gnutls_session_get_ptr(session));
    return CheckPinnedKey(session, self->pinCheck_);
}

// Our own push and pull: MSG_NOSIGNAL keeps a closed peer from raising
// SIGPIPE, and the counts are the bytes on the wire.
ssize_t TlsTcpConnection::Push(gnutls_transport_ptr_t p, const void* data, size_t size) {
    auto* self = static_cast<TlsTcpConnection*>(p);
    // A failure goes back as -1 with errno as send() left it, since GnuTLS reads errno to tell a
    // full socket from a broken one. Any call added after this one must preserve errno.
    ssize_t n = ::send(self->fd_.get(), data, size, MSG_NOSIGNAL);
    if (n > 0) {
        // Counts successful send() calls, not TCP segments, which the kernel cuts as it likes.
        ++self->stats_.packetsSent;
        self->stats_.bytesSent += static_cast<uint64_t>(n);
    }
    return n;
}

ssize_t TlsTcpConnection::Pull(gnutls_transport_ptr_t p, void* data, size_t size) {
    auto* self = static_cast<TlsTcpConnection*>(p);
    ssize_t n = ::recv(self->fd_.get(), data, size, 0);
    // Zero means the peer closed its side. It is passed on uncounted, and GnuTLS turns it into an
    // error or an end of stream for ReadRecords.
    if (n > 0) {
        ++self->stats_.packetsReceived;
        self->stats_.bytesReceived += static_cast<uint64_t>(n);
    }
    return n;
}

bool TlsTcpConnection::SetUpTls(std::shared_ptr<TlsCredentials> credentials, std::string_view alpn,
                                std::string* error) {
    // GnuTLS keeps only a pointer to the credentials, so this shared reference must live as long
    // as the session.
    credentials_ = std::move(credentials);
    unsigned flags = (server_ ? GNUTLS_SERVER : GNUTLS_CLIENT | kClientKeyShare) | GNUTLS_NONBLOCK |
                     GNUTLS_NO_TICKETS;
    // Each step below runs only if the ones before it succeeded, so rv holds the first error. On
    // failure the session may already exist; the destructor releases it when the caller drops the
    // object.
    int rv = gnutls_init(&session_, flags);
    if (rv == 0)
        rv = Tls13Priority() ? gnutls_priority_set(session_, Tls13Priority())
                             : GNUTLS_E_INTERNAL_ERROR;
    if (rv == 0)
        rv = gnutls_credentials_set(session_, GNUTLS_CRD_CERTIFICATE, credentials_->get());
    if (rv == 0)
        rv = SetAlpn(session_, alpn, server_);
    if (rv != 0) {
        if (error)
            *error = std::string("TLS session: ") + gnutls_strerror(rv);
        return false;
    }
    if (server_)
        RefuseForeignClients(session_);
    // From here on GnuTLS calls back with this address, so the object must never move. Copying is
    // deleted, and both factories build it on the heap.
    gnutls_session_set_ptr(session_, this);
    gnutls_transport_set_ptr(session_, this);
    gnutls_transport_set_push_function(session_, &TlsTcpConnection::Push);
    gnutls_transport_set_pull_function(session_, &TlsTcpConnection::Pull);
    // Our own deadline (connectTimeoutMs) bounds the handshake.
    gnutls_handshake_set_timeout(session_, GNUTLS_INDEFINITE_TIMEOUT);
    return true;
}

std::unique_ptr<TlsTcpConnection> TlsTcpConnection::ForClient(
    UniqueFd fd, const SocketAddress& remote, const ClientSettings& settings, KeyPin pin,
    int connectError, std::string_view alpn, std::string* error) {
    std::unique_ptr<TlsTcpConnection> c(
        new TlsTcpConnection(std::move(fd), remote, settings, false));
    c->pin_ = std::move(pin);
    // Points into this same object, so pin_ must stay in place and unchanged until the handshake
    // has checked it.
    c->pinCheck_.pin = &c->pin_;
    c->connectError_ = connectError;
    auto credentials = TlsCredentials::ForClient(&TlsTcpConnection::Verify, error);
    if (!credentials || !c->SetUpTls(std::move(credentials), alpn, error))
        return nullptr;
    return c;
}

std::unique_ptr<TlsTcpConnection> TlsTcpConnection::ForServer(
    UniqueFd fd, const SocketAddress& remote, const LinkSettings& settings,
    std::shared_ptr<TlsCredentials> credentials, std::string* error) {
    std::unique_ptr<TlsTcpConnection> c(
        new TlsTcpConnection(std::move(fd), remote, settings, true));
    if (!c->SetUpTls(std::move(credentials), kTlsTcpAlpn, error))
        return nullptr;
    return c;
}

// [SECTION] Service

void TlsTcpConnection::Service(uint64_t now) {
    if (phase_ == Phase::TcpConnect)
        StepConnect(now);
    if (phase_ == Phase::Handshake)
        StepHandshake(now);
    if (phase_ == Phase::Open || phase_ == Phase::Flushing || phase_ == Phase::ShutdownWait)
        ReadRecords(now);
    if (phase_ == Phase::Open)
        KeepTime(now);
    if (phase_ == Phase::Open || phase_ == Phase::Flushing)
        WriteOut(now);
    // Flushing ends when everything, close frame included, has gone to TLS, or when time runs out
    // with data still queued.
    if (phase_ == Phase::Flushing &&
        ((outPos_ == out_.size() && pendingRecord_ == 0) || now >= deadline_))
        StartShutdown(now);
    // A peer that never answers our close still ends the connection, as a local close and not as
    // an error.
    if (phase_ == Phase::ShutdownWait && now >= deadline_)
        Finish(CloseReason::Local, 0, {});
}

void TlsTcpConnection::StepConnect(uint64_t now) {
    if (connectError_ != 0) {
        Finish(CloseReason::Unreachable, 0, ErrnoText(connectError_));
        return;
    }
    pollfd p{fd_.get(), POLLOUT, 0};
    // A zero time-out only asks, never waits. An interrupted poll is treated like "not yet" and
    // tried again on the next Service until the deadline.
    if (::poll(&p, 1, 0) <= 0) {
        if (now >= deadline_)
            Finish(CloseReason::Unreachable, 0, "no answer");
        return;
    }
    // A socket also becomes ready when connecting failed, so readiness alone proves nothing;
    // SO_ERROR holds the outcome.
    int error = 0;
    socklen_t length = sizeof error;
    ::getsockopt(fd_.get(), SOL_SOCKET, SO_ERROR, &error, &length);
    if (error != 0) {
        Finish(CloseReason::Unreachable, 0, ErrnoText(error));
        return;
    }
    phase_ = Phase::Handshake;
}

void TlsTcpConnection::StepHandshake(uint64_t now) {
    // Goes as far as the socket allows and resumes on the next Service.
    int rv = gnutls_handshake(session_);
    if (rv == GNUTLS_E_SUCCESS) {
        phase_ = Phase::Open;
        handshakeDone_ = true;
        // These clocks start at zero. Left so, KeepTime, which runs later in this same Service,
        // would see an idle time since the clock's origin and could close the new link at once.
        lastReceived_ = now;
        lastOutputProgress_ = now;
        nextPing_ = now + KeepAliveNs(settings_);
        return;
    }
    if (WouldBlock(rv) || !gnutls_error_is_fatal(rv)) {
        if (now >= deadline_)
            Finish(CloseReason::Unreachable, 0, "no handshake in time");
        return;
    }
    // The socket closing mid-handshake means nobody is serving TLS there;
    // anything TLS itself refused is a security failure.
    bool lost = rv == GNUTLS_E_PREMATURE_TERMINATION || rv == GNUTLS_E_PUSH_ERROR ||
                rv == GNUTLS_E_PULL_ERROR || rv == GNUTLS_E_UNEXPECTED_PACKET_LENGTH;
    std::string text;
    // The pin comes first because GnuTLS's own code would only report a failed certificate check.
    // A mismatch also keeps the reason at Security below, even if the socket was lost meanwhile.
    if (pinCheck_.mismatch) {
        text = "the server's key is not the pinned key";
    } else if (rv == GNUTLS_E_FATAL_ALERT_RECEIVED) {
        text = "TLS refused by the other side (alert " +
               std::to_string(static_cast<int>(gnutls_alert_get(session_))) + ")";
    } else {
        text = std::string("TLS handshake: ") + gnutls_strerror(rv);
    }
    // Tell the other side why (no_application_protocol, protocol_version,
    // bad_certificate, ...), as far as the socket takes it at once.
    if (!lost && rv != GNUTLS_E_FATAL_ALERT_RECEIVED) {
        gnutls_alert_send_appropriate(session_, rv);
        ::shutdown(fd_.get(), SHUT_WR);
    }
    Finish(lost && !pinCheck_.mismatch ? CloseReason::Unreachable : CloseReason::Security, 0,
           std::move(text));
}

void TlsTcpConnection::StartShutdown(uint64_t now) {
    // Best effort: a full socket buffer only delays TCP's own FIN.
    gnutls_bye(session_, GNUTLS_SHUT_WR);
    ::shutdown(fd_.get(), SHUT_WR);
    phase_ = Phase::ShutdownWait;
    // The wait gets a fresh time limit after the flush has used its own. With closeTimeoutMs at
    // 500, a close can take about 1000 ms in all.
    deadline_ = now + Ms(settings_.closeTimeoutMs);
}

void TlsTcpConnection::Finish(CloseReason reason, uint64_t code, std::string text) {
    if (phase_ == Phase::Closed)
        return;
    phase_ = Phase::Closed;
    // The first reason recorded wins. Close() stores its own before flushing, so a later error or
    // remote close cannot replace it. Messages in inbound_ are left alone and can still be
    // received.
    if (close_.reason == CloseReason::None)
        close_ = CloseInfo{reason, code, std::move(text)};
    fd_.Reset();
}

// TCP's own smoothed round trip, as QUIC's is its own: the kernel measures
// it on every acknowledgement.
double TlsTcpConnection::SmoothedRttMs() const {
    if (fd_ && handshakeDone_) {
        tcp_info info{};
        socklen_t length = sizeof info;
        // tcpi_rtt is in microseconds: 25000 becomes 25.0 ms. If the call fails, the last known
        // value stands.
        if (::getsockopt(fd_.get(), IPPROTO_TCP, TCP_INFO, &info, &length) == 0)
            lastRttMs_ = static_cast<double>(info.tcpi_rtt) / 1000.0;
    }
    return lastRttMs_;
}

uint64_t TlsTcpConnection::NextDeadline() const {
    switch (phase_) {
        case Phase::TcpConnect:
        case Phase::Handshake:
        case Phase::Flushing:
        case Phase::ShutdownWait:
            return deadline_;
        case Phase::Open: {
            // Must mirror the limits KeepTime checks. If one is missing here, a caller sleeping
            // until this time notices that time-out late.
            uint64_t deadline = std::min(nextPing_, lastReceived_ + Ms(settings_.idleTimeoutMs));
            if (OutputFull())
                deadline = std::min(deadline, lastOutputProgress_ + Ms(settings_.idleTimeoutMs));
            return deadline;
        }
        case Phase::Closed:
            break;
    }
    return UINT64_MAX;
}

bool TlsTcpConnection::WantsWrite() const {
    if (phase_ == Phase::TcpConnect)
        return true;
    // GnuTLS reports 1 when the handshake stopped while writing. Asking for writability while it
    // waits to read would wake poll() at once, again and again.
    if (phase_ == Phase::Handshake)
        return gnutls_record_get_direction(session_) == 1;
    return pendingRecord_ > 0 || outPos_ < out_.size();
}

LinkState TlsTcpConnection::State() const {
    switch (phase_) {
        case Phase::TcpConnect:
        case Phase::Handshake:
            return LinkState::Connecting;
        case Phase::Open:
            return LinkState::Open;
        case Phase::Flushing:
        case Phase::ShutdownWait:
            return LinkState::Closing;
        case Phase::Closed:
            break;
    }
    return LinkState::Closed;
}

// [SECTION] Frames

void TlsTcpConnection::ReadRecords(uint64_t now) {
    for (int i = 0; i < kMaxRecordsPerService && phase_ != Phase::Closed; ++i) {
        if (inbound_.bytes() > kPauseReadingAbove || OutputFull()) {
            lastReceived_ = now;  // a lagging reader is not an idle link
            return;
        }
        ssize_t n = gnutls_record_recv(session_, rx_.data(), rx_.size());
        if (n > 0) {
            lastReceived_ = now;
            // WriteOut cuts its buffer into records without regard to frames, so one record may
            // hold several frames or part of one; the reader has to join them.
            if (!reader_.Feed(std::span<const uint8_t>(rx_.data(), static_cast<size_t>(n)),
                              [&](FrameType type, uint8_t channel, std::span<const uint8_t> p) {
                                  OnFrame(type, channel, p);
                              }))
                Finish(CloseReason::Failed, 0, "malformed message frame");
            continue;
        }
        if (WouldBlock(n))
            return;
        if (n == 0 || n == GNUTLS_E_PREMATURE_TERMINATION) {
            // The other side's close: expected once we sent ours.
            if (phase_ == Phase::ShutdownWait)
                Finish(CloseReason::Local, 0, {});
            else
                Finish(CloseReason::Failed, 0, "connection closed by the other side");
            return;
        }
        // Non-fatal results, such as a warning alert, leave the session usable. They still count
        // towards the loop's limit.
        if (!gnutls_error_is_fatal(static_cast<int>(n)))
            continue;
        Finish(phase_ == Phase::ShutdownWait ? CloseReason::Local : CloseReason::Failed, 0,
               gnutls_strerror(static_cast<int>(n)));
        return;
    }
}

void TlsTcpConnection::OnFrame(FrameType type, uint8_t channel, std::span<const uint8_t> payload) {
    // Drops frames that follow a Close in the same record.
    if (phase_ == Phase::Closed)
        return;
    switch (type) {
        case FrameType::Message:
            inbound_.Push(payload, true, channel);
            return;
        case FrameType::Ping:
            // The answer keeps our side's idle watch independent of the
            // other side's keep-alive setting.
            if (phase_ == Phase::Open)
                pongOwed_ = true;
            return;
        // Nothing to do: ReadRecords already renewed lastReceived_ when the record arrived.
        case FrameType::Pong:
            return;
        case FrameType::Close: {
            uint64_t code = ReadU64(payload);
            // The first 8 bytes are the code, the rest is the reason, as QueueClose lays them out.
            // A 13-byte payload has a 5-byte reason; one of 8 bytes or fewer has none.
            auto text = payload.size() > 8 ? payload.subspan(8) : std::span<const uint8_t>();
            text = text.first(std::min(text.size(), kMaxReasonBytes));
            // In ShutdownWait our TLS close has been sent already, so it is not sent twice.
            if (phase_ == Phase::Open || phase_ == Phase::Flushing)
                gnutls_bye(session_, GNUTLS_SHUT_WR);
            Finish(CloseReason::Remote, code, std::string(text.begin(), text.end()));
            return;
        }
        case FrameType::Hello:
            return;
    }
}

void TlsTcpConnection::KeepTime(uint64_t now) {
    // The difference is unsigned, so `now` must not lie before lastReceived_, or it wraps and the
    // link is closed as idle.
    if (now - lastReceived_ > Ms(settings_.idleTimeoutMs)) {
        Finish(CloseReason::IdleTimeout, 0, "idle time-out");
        return;
    }
    if (!OutputFull()) {
        lastOutputProgress_ = now;
    } else if (now - lastOutputProgress_ > Ms(settings_.idleTimeoutMs)) {
        Finish(CloseReason::Failed, 0, "the other side takes nothing of what is sent");
        return;
    }
    if (now >= nextPing_) {
        QueueFrame(FrameType::Ping, 0, {});
        // Counted from now, not from the missed time, so a late Service queues one ping instead of
        // a burst.
        nextPing_ = now + KeepAliveNs(settings_);
    }
}

void TlsTcpConnection::WriteOut(uint64_t now) {
    if (pongOwed_ && phase_ == Phase::Open && Backlog() == 0) {
        pongOwed_ = false;
        QueueFrame(FrameType::Pong, 0, {});
    }
    while (pendingRecord_ > 0 || outPos_ < out_.size()) {
        // Forty thousand queued bytes go out as records of 16384, 16384 and 7232. For a pending
        // record the earlier length must be kept, even if more has been queued since.
        size_t length =
            pendingRecord_ ? pendingRecord_ : std::min(kMaxRecord, out_.size() - outPos_);
        // A record TLS already took is sent again with no data, as GnuTLS asks.
        ssize_t rv = pendingRecord_ ? gnutls_record_send(session_, nullptr, 0)
                                    : gnutls_record_send(session_, out_.data() + outPos_, length);
        if (rv > 0) {
            outPos_ += static_cast<size_t>(rv);
            pendingRecord_ = 0;
            lastOutputProgress_ = now;
            continue;
        }
        if (WouldBlock(rv)) {
            // outPos_ stays put, so these bytes still count in Backlog until TLS reports them
            // sent. The retry passes no pointer, so out_ may grow or be compacted in between.
            pendingRecord_ = length;
            break;
        }
        Finish(CloseReason::Failed, 0, gnutls_strerror(static_cast<int>(rv)));
        return;
    }
    if (outPos_ == out_.size()) {
        out_.clear();
        outPos_ = 0;
    } else if (outPos_ > kCompactAbove) {
        // Erasing moves all unsent bytes to the front, so it waits until over 1 MiB can be
        // reclaimed rather than running after every partial write.
        out_.erase(out_.begin(), out_.begin() + static_cast<std::ptrdiff_t>(outPos_));
        outPos_ = 0;
    }
}

void TlsTcpConnection::QueueFrame(FrameType type, uint8_t channel,
                                  std::span<const uint8_t> payload) {
    AppendFrame(out_, type, channel, payload);
}

void TlsTcpConnection::QueueClose(uint64_t code, std::string_view reason) {
    std::vector<uint8_t> payload;
    AppendU64(payload, code);
    reason = reason.substr(0, kMaxReasonBytes);
    payload.insert(payload.end(), reason.begin(), reason.end());
    QueueFrame(FrameType::Close, 0, payload);
}

// [SECTION] Link

bool TlsTcpConnection::Send(std::span<const uint8_t> message, bool reliable, uint8_t channel) {
    (void)reliable;  // TCP delivers everything
    // Messages sent before the link opens wait in out_, since Service writes only from the Open
    // phase on.
    bool accepting =
        phase_ == Phase::TcpConnect || phase_ == Phase::Handshake || phase_ == Phase::Open;
    if (!accepting || message.size() > settings_.maxMessageBytes)
        return false;
    // The backlog includes frame headers, the new message counts without its own. With a limit of
    // 1000 and 900 waiting, 100 bytes fit and 101 are refused. Pings and the close frame bypass
    // this limit.
    if (out_.size() - outPos_ + message.size() > settings_.maxQueuedBytes)
        return false;
    QueueFrame(FrameType::Message, channel, message);
    return true;
}

LinkStats TlsTcpConnection::Stats() const {
    LinkStats stats = stats_;
    stats.queuedBytes = Backlog();
    return stats;
}

bool TlsTcpConnection::Receive(ReceivedMessage& out) {
    return inbound_.Pop(out);
}

void TlsTcpConnection::Close(uint64_t code, std::string_view reason) {
    std::string text(reason.substr(0, kMaxReasonBytes));
    // Without a finished handshake no close frame can be sent, so the connection ends at once and
    // messages queued so far are dropped.
    if (phase_ == Phase::TcpConnect || phase_ == Phase::Handshake) {
        close_ = CloseInfo{CloseReason::Local, code, text};
        Finish(CloseReason::Local, code, text);
        return;
    }
    if (phase_ != Phase::Open)
        return;
    close_ = CloseInfo{CloseReason::Local, code, text};
    // The frame goes behind all queued messages, so the peer gets those first. Send refuses more
    // once the phase changes.
    QueueClose(code, text);
    phase_ = Phase::Flushing;
    uint64_t now = NowNs();
    deadline_ = now + Ms(settings_.closeTimeoutMs);
    Service(now);
}

}  // namespace engine::transport::detail
