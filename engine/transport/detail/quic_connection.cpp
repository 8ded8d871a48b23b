// QUIC connection. Sections:
//   [callbacks]  ngtcp2's callbacks: they only record what happened
//   [creation]   client and server set-up, TLS session
//   [events]     what read_pkt and handle_expiry reported
//   [writing]    packets, datagrams, the closing period
//   [link]       Send, Receive, Close for the link classes
#include "engine/transport/detail/quic_connection.h"

#include <gnutls/crypto.h>
#include <ngtcp2/ngtcp2_crypto_gnutls.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/core/log.h"
#include "engine/transport/detail/session_cache.h"

namespace engine::transport::detail {

namespace {

constexpr uint64_t kMs = NGTCP2_MILLISECONDS;
// Initial windows; ngtcp2 grows them up to the maxima as they are used.
constexpr uint64_t kStreamWindow = 1u << 20;
constexpr uint64_t kConnectionWindow = 2u << 20;
constexpr uint64_t kMaxStreamWindow = 8u << 20;
constexpr uint64_t kMaxConnectionWindow = 16u << 20;
// Unread messages beyond this hold back flow-control credit, so a link whose
// reader stalls stops its sender instead of growing without bound.
constexpr size_t kHoldCreditAbove = 8u << 20;
// Small messages share a chunk up to this size (one allocation, one vec).
constexpr size_t kCoalesceBelow = 16 * 1024;
// At this count Send drops the oldest waiting datagram to make room for the new one.
constexpr size_t kMaxPendingDatagrams = 1024;
// Bounds one call of WritePackets, so that a single connection with much to send cannot hold up
// its caller for long.
constexpr size_t kMaxPacketsPerService = 512;
// Packets read between writes while a batch is read (see OnPacket).
constexpr int kWriteEveryReads = 2;
// The datagram frame's type and length, and room kept for an ACK frame.
constexpr size_t kDatagramFrameOverhead = 3;
constexpr size_t kDatagramPacketMargin = 64;
constexpr uint64_t kMinClosingPeriod = 30 * kMs;

// A positive setting wins. Otherwise it is a third of the idle time-out, kept within 1 to 1000 ms:
// 1500 gives 500, 30000 gives 1000, and 2 gives 1 instead of 0.
int32_t KeepAliveMs(const LinkSettings& s) {
    if (s.keepAliveMs > 0)
        return s.keepAliveMs;
    return std::clamp(s.idleTimeoutMs / 3, 1, 1000);
}

// The reason is a pointer and a length without a terminating zero, and it is copied here because
// it belongs to ngtcp2.
std::string CloseErrorText(const ngtcp2_connection_close_error& e) {
    return std::string(reinterpret_cast<const char*>(e.reason), e.reasonlen);
}

}  // namespace

void RandomBytes(uint8_t* data, size_t size) {
    gnutls_rnd(GNUTLS_RND_RANDOM, data, size);
}

// `length` must fit the fixed array inside ngtcp2_cid.
ngtcp2_cid RandomCid(size_t length) {
    ngtcp2_cid cid{};
    cid.datalen = length;
    RandomBytes(cid.data, length);
    return cid;
}

// [SECTION] Callbacks

struct QuicConnection::Callbacks {
    static QuicConnection& Self(void* user) { return *static_cast<QuicConnection*>(user); }

    // Looks conn_ up at each call, because connRef_ is filled in by the constructor, before conn_
    // exists.
    static ngtcp2_conn* GetConn(ngtcp2_crypto_conn_ref* ref) {
        return static_cast<QuicConnection*>(ref->user_data)->conn_;
    }

    // Runs inside ngtcp2's packet reading, so it only leaves a flag; AfterEvents opens the stream
    // and changes the phase once that call has returned.
    static int HandshakeCompleted(ngtcp2_conn*, void* user) {
        Self(user).handshakeEvent_ = true;
        return 0;
    }

    static int RecvStreamData(ngtcp2_conn*, uint32_t, int64_t streamId, uint64_t,
                              const uint8_t* data, size_t length, void* user, void*) {
        Self(user).OnStreamData(streamId, std::span<const uint8_t>(data, length));
        return 0;
    }

    static int AckedStreamDataOffset(ngtcp2_conn*, int64_t streamId, uint64_t offset,
                                     uint64_t length, void* user, void*) {
        Self(user).OnStreamAcked(streamId, offset, length);
        return 0;
    }

    static int StreamOpen(ngtcp2_conn*, int64_t streamId, void* user) {
        QuicConnection& self = Self(user);
        // The client's bidirectional stream 0 is the message stream.
        if (self.server_ && self.streamId_ < 0 && streamId == 0)
            self.streamId_ = streamId;
        return 0;
    }

    // Only the message stream matters, and the first failure noted is the one reported.
    // AfterEvents turns the text into a protocol-violation close; a non-empty pendingFailure_ also
    // makes OnStreamData stop parsing.
    static int StreamClose(ngtcp2_conn*, uint32_t, int64_t streamId, uint64_t, void* user, void*) {
        QuicConnection& self = Self(user);
        if (streamId == self.streamId_ && self.pendingFailure_.empty())
            self.pendingFailure_ = "the message stream was closed";
        return 0;
    }

    static int StreamReset(ngtcp2_conn*, int64_t streamId, uint64_t, uint64_t, void* user, void*) {
        QuicConnection& self = Self(user);
        if (streamId == self.streamId_ && self.pendingFailure_.empty())
            self.pendingFailure_ = "the message stream was reset";
        return 0;
    }

    static void Rand(uint8_t* dest, size_t length, const ngtcp2_rand_ctx*) {
        RandomBytes(dest, length);
    }

    // On a server each id ngtcp2 issues must be in the map, or packets sent to it would not be
    // matched to this connection. ids_held_ mirrors what was registered, so that ForgetIds can
    // take it all out again. A client has no map and only needs the random id and token.
    static int GetNewConnectionId(ngtcp2_conn*, ngtcp2_cid* cid, uint8_t* token, size_t length,
                                  void* user) {
        QuicConnection& self = Self(user);
        *cid = RandomCid(length);
        RandomBytes(token, NGTCP2_STATELESS_RESET_TOKENLEN);
        if (self.ids_) {
            self.ids_->Associate(*cid, &self);
            self.ids_held_.push_back(*cid);
        }
        return 0;
    }

    static int RemoveConnectionId(ngtcp2_conn*, const ngtcp2_cid* cid, void* user) {
        QuicConnection& self = Self(user);
        if (self.ids_) {
            self.ids_->Dissociate(*cid);
            std::erase_if(self.ids_held_,
                          [&](const ngtcp2_cid& c) { return ngtcp2_cid_eq(&c, cid); });
        }
        return 0;
    }

    // A datagram is one channel byte followed by the message: 5 received bytes make a 4-byte
    // message. It is counted only once queued, so dropped ones do not show in the statistics. The
    // drop threshold is 16 MiB of unread bytes, twice the level at which stream credit is held
    // back.
    static int RecvDatagram(ngtcp2_conn*, uint32_t, const uint8_t* data, size_t length,
                            void* user) {
        QuicConnection& self = Self(user);
        if (length == 0)
            return 0;  // no channel byte: not ours
        // Unreliable: dropped rather than kept for a reader that lags far behind.
        if (length - 1 > self.settings_.maxMessageBytes ||
            self.inbound_.bytes() > 2 * kHoldCreditAbove)
            return 0;
        self.inbound_.Push(std::span<const uint8_t>(data + 1, length - 1), false, data[0]);
        ++self.stats_.datagramsReceived;
        return 0;
    }

    // The client checks the server's key; GnuTLS hands us the session whose
    // pointer is the conn_ref that ngtcp2's crypto glue needs.
    static int VerifyServer(gnutls_session_t session) {
        // The pointer was set by SetUpTls. A non-zero result makes GnuTLS abort the handshake, and
        // OnReadError then looks at pinCheck_ to tell a wrong key from other TLS failures.
        auto* ref = static_cast<ngtcp2_crypto_conn_ref*>(gnutls_session_get_ptr(session));
        auto& self = *static_cast<QuicConnection*>(ref->user_data);
        return CheckPinnedKey(session, self.pinCheck_);
    }

    // A ticket arrived after a handshake that passed the pin check or resumed
    // one that did.
    static int TicketReceived(gnutls_session_t session, unsigned, unsigned, unsigned,
                              const gnutls_datum_t*) {
        auto* ref = static_cast<ngtcp2_crypto_conn_ref*>(gnutls_session_get_ptr(session));
        auto& self = *static_cast<QuicConnection*>(ref->user_data);
        // Starts out null so that the gnutls_free below is harmless when no session data was
        // fetched. GnuTLS allocates the data, hence the copy into the cache and the free. The hook
        // reports success either way, since a ticket that could not be kept must not end a working
        // connection.
        gnutls_datum_t data{nullptr, 0};
        if (!self.sessionKey_.empty() && gnutls_session_get_data2(session, &data) == 0) {
            SessionCache::Shared().Put(self.sessionKey_,
                                       std::vector<uint8_t>(data.data, data.data + data.size));
        }
        gnutls_free(data.data);
        return 0;
    }
};

// [SECTION] Creation

QuicConnection::QuicConnection(int fd, const SocketAddress& local, const SocketAddress& remote,
                               const LinkSettings& settings, bool server)
    : server_(server),
      fd_(fd),
      local_(local),
      remote_(remote),
      settings_(settings),
      reader_(settings.maxMessageBytes) {
    // connRef_ carries this object's address into GnuTLS and ngtcp2, so the object must stay where
    // it was created; Connect and Accept therefore build it on the heap.
    connRef_.get_conn = &Callbacks::GetConn;
    connRef_.user_data = this;
}

// The ids go first, so that the map is not left with pointers to a dead connection. conn_ goes
// before session_ because it still refers to the session as its TLS handle. Either can be null
// when creation stopped half-way. No close is sent from here.
QuicConnection::~QuicConnection() {
    ForgetIds();
    if (conn_)
        ngtcp2_conn_del(conn_);
    if (session_)
        gnutls_deinit(session_);
}

// Key derivation and packet protection are left to ngtcp2's own GnuTLS helpers; the Callbacks
// functions cover streams, datagrams, ids and randomness. The two sides differ only in how the
// first keys are made and in that only a client can receive a Retry.
ngtcp2_callbacks QuicConnection::MakeCallbacks(bool server) {
    ngtcp2_callbacks cb{};
    if (server) {
        cb.recv_client_initial = ngtcp2_crypto_recv_client_initial_cb;
    } else {
        cb.client_initial = ngtcp2_crypto_client_initial_cb;
        cb.recv_retry = ngtcp2_crypto_recv_retry_cb;
    }
    cb.recv_crypto_data = ngtcp2_crypto_recv_crypto_data_cb;
    cb.handshake_completed = &Callbacks::HandshakeCompleted;
    cb.encrypt = ngtcp2_crypto_encrypt_cb;
    cb.decrypt = ngtcp2_crypto_decrypt_cb;
    cb.hp_mask = ngtcp2_crypto_hp_mask_cb;
    cb.recv_stream_data = &Callbacks::RecvStreamData;
    cb.acked_stream_data_offset = &Callbacks::AckedStreamDataOffset;
    cb.stream_open = &Callbacks::StreamOpen;
    cb.stream_close = &Callbacks::StreamClose;
    cb.stream_reset = &Callbacks::StreamReset;
    cb.rand = &Callbacks::Rand;
    cb.get_new_connection_id = &Callbacks::GetNewConnectionId;
    cb.remove_connection_id = &Callbacks::RemoveConnectionId;
    cb.update_key = ngtcp2_crypto_update_key_cb;
    cb.delete_crypto_aead_ctx = ngtcp2_crypto_delete_crypto_aead_ctx_cb;
    cb.delete_crypto_cipher_ctx = ngtcp2_crypto_delete_crypto_cipher_ctx_cb;
    cb.recv_datagram = &Callbacks::RecvDatagram;
    cb.get_path_challenge_data = ngtcp2_crypto_get_path_challenge_data_cb;
    cb.version_negotiation = ngtcp2_crypto_version_negotiation_cb;
    return cb;
}

void QuicConnection::ApplyCommonSettings(ngtcp2_settings& s, ngtcp2_transport_params& p,
                                         uint64_t now) const {
    ngtcp2_settings_default(&s);
    s.initial_ts = now;
    // The lower bound of 1 also guards the cast: a negative setting would otherwise become a huge
    // unsigned time.
    s.initial_rtt = static_cast<uint64_t>(std::max(settings_.initialRttMs, 1)) * kMs;
    s.handshake_timeout = static_cast<uint64_t>(std::max(settings_.connectTimeoutMs, 1)) * kMs;
    s.max_window = kMaxConnectionWindow;
    s.max_stream_window = kMaxStreamWindow;
    // 1200-byte packets pass on every path; probing for more is not worth it
    // for game messages.
    s.no_pmtud = 1;
    // BBRv2 models the path from delivery rate and RTT: random loss on a
    // mobile link does not shrink its window round after round as Cubic's
    // and Reno's cuts do (20 % loss leaves those a few packets per round).
    s.cc_algo = NGTCP2_CC_ALGO_BBR2;

    // These values are announced to the other side and limit what it may send to us, whereas the
    // settings above steer our own end.
    ngtcp2_transport_params_default(&p);
    p.initial_max_stream_data_bidi_local = kStreamWindow;
    p.initial_max_stream_data_bidi_remote = kStreamWindow;
    p.initial_max_data = kConnectionWindow;
    // Messages use one bidirectional stream, so the other side may open no unidirectional ones.
    p.initial_max_streams_uni = 0;
    p.max_idle_timeout = static_cast<uint64_t>(std::max(settings_.idleTimeoutMs, 1)) * kMs;
    // Announcing 0 tells the other side not to send datagrams at all; its DatagramLimit is then 0
    // and unreliable messages travel on the stream.
    p.max_datagram_frame_size = settings_.datagrams ? 65535 : 0;
}

// Needs conn_ to exist already, since the last step ties the session to it. Each step runs only
// while rv is 0, so the first error is the one reported. On failure session_ is left as it is, and
// the destructor frees it.
bool QuicConnection::SetUpTls(std::shared_ptr<TlsCredentials> credentials, std::string_view alpn,
                              std::string* error) {
    // Kept as a member because GnuTLS stores only a pointer to the credentials, which must
    // therefore live as long as the session.
    credentials_ = std::move(credentials);
    // The server turns automatic tickets off because AfterEvents sends exactly one itself after
    // the handshake.
    unsigned flags =
        server_ ? GNUTLS_SERVER | GNUTLS_NO_AUTO_SEND_TICKET : GNUTLS_CLIENT | kClientKeyShare;
    int rv = gnutls_init(&session_, flags | GNUTLS_NO_END_OF_EARLY_DATA);
    if (rv == 0) {
        rv = server_ ? ngtcp2_crypto_gnutls_configure_server_session(session_)
                     : ngtcp2_crypto_gnutls_configure_client_session(session_);
        // The ngtcp2 helpers return a plain failure value, not a GnuTLS code, so it is replaced by
        // one that gnutls_strerror can name.
        if (rv != 0)
            rv = GNUTLS_E_INTERNAL_ERROR;
    }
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
    if (server_) {
        RefuseForeignClients(session_);
        rv = gnutls_session_ticket_enable_server(session_, credentials_->TicketKey());
        if (rv != 0) {
            if (error)
                *error = std::string("TLS session tickets: ") + gnutls_strerror(rv);
            return false;
        }
    } else if (!sessionKey_.empty()) {
        // sessionKey_ is empty when resumption is switched off, and then neither an old ticket is
        // used nor a new one collected. The session data has to be set before the handshake
        // starts.
        if (auto ticket = SessionCache::Shared().Take(sessionKey_))
            gnutls_session_set_data(session_, ticket->data(), ticket->size());  // else a full one
        gnutls_handshake_set_hook_function(session_, GNUTLS_HANDSHAKE_NEW_SESSION_TICKET,
                                           GNUTLS_HOOK_POST, &Callbacks::TicketReceived);
    }
    // VerifyServer, TicketReceived and ngtcp2's crypto helpers all find the connection through
    // this pointer, so it must be set before the first packet is processed.
    gnutls_session_set_ptr(session_, &connRef_);
    ngtcp2_conn_set_tls_native_handle(conn_, session_);
    return true;
}

// Builds the connection completely but sends nothing; the first WritePackets, normally from
// Service, starts the handshake. Every failure returns null, and the partly built object cleans up
// in its destructor.
std::unique_ptr<QuicConnection> QuicConnection::Connect(int fd, const SocketAddress& local,
                                                        const SocketAddress& remote,
                                                        const ClientSettings& settings, KeyPin pin,
                                                        std::string_view alpn, std::string* error) {
    std::unique_ptr<QuicConnection> c(new QuicConnection(fd, local, remote, settings, false));
    c->pin_ = std::move(pin);
    // Points at the member, not at the argument, because the check runs during the handshake, long
    // after Connect has returned.
    c->pinCheck_.pin = &c->pin_;
    if (settings.resumeSessions)
        c->sessionKey_ = SessionCache::KeyFor(remote.ToString(), alpn, c->pin_);
    uint64_t now = NowNs();
    ngtcp2_settings s;
    ngtcp2_transport_params p;
    c->ApplyCommonSettings(s, p, now);
    p.initial_max_streams_bidi = 0;  // the server opens no streams
    // A client invents the id for its first packets; the server then replaces it with one of its
    // own. `scid` is the id under which the server addresses us.
    ngtcp2_cid dcid = RandomCid(kServerCidLength);
    ngtcp2_cid scid = RandomCid(kServerCidLength);
    ngtcp2_path path{{const_cast<sockaddr*>(c->local_.sockaddr()), c->local_.length},
                     {const_cast<sockaddr*>(c->remote_.sockaddr()), c->remote_.length},
                     nullptr};
    ngtcp2_callbacks cb = MakeCallbacks(false);
    int rv = ngtcp2_conn_client_new(&c->conn_, &dcid, &scid, &path, NGTCP2_PROTO_VER_V1, &cb, &s,
                                    &p, nullptr, c.get());
    if (rv != 0) {
        if (error)
            *error = std::string("QUIC client: ") + ngtcp2_strerror(rv);
        return nullptr;
    }
    auto credentials = TlsCredentials::ForClient(&Callbacks::VerifyServer, error);
    if (!credentials || !c->SetUpTls(std::move(credentials), alpn, error))
        return nullptr;
    ngtcp2_conn_set_keep_alive_timeout(c->conn_,
                                       static_cast<uint64_t>(KeepAliveMs(settings)) * kMs);
    // The first frame makes the stream known to the server at once.
    std::vector<uint8_t> hello;
    AppendFrame(hello, FrameType::Hello, 0, {});
    // The Hello is 6 bytes, a header without payload, so the stream's queue ends at offset 6. It
    // waits in chunks_ until AfterEvents has opened the stream.
    c->queuedEnd_ = hello.size();
    c->chunks_.push_back(std::move(hello));
    return c;
}

// Creates the server's side for a client's Initial packet, whose header is passed in. That packet
// itself is not processed here; the caller still has to hand it to OnPacket. `ids` must not be
// null and must stay alive until ForgetIds or Detach has run.
std::unique_ptr<QuicConnection> QuicConnection::Accept(
    int fd, const SocketAddress& local, const SocketAddress& remote, const ngtcp2_pkt_hd& header,
    const ngtcp2_cid* retriedFrom, const LinkSettings& settings,
    std::shared_ptr<TlsCredentials> credentials, ConnectionIdMap* ids, std::string* error) {
    std::unique_ptr<QuicConnection> c(new QuicConnection(fd, local, remote, settings, true));
    uint64_t now = NowNs();
    ngtcp2_settings s;
    ngtcp2_transport_params p;
    c->ApplyCommonSettings(s, p, now);
    // Exactly one: the client's message stream, which gets id 0.
    p.initial_max_streams_bidi = 1;
    if (retriedFrom) {
        // The client's first Initial went to the id it chose; this one to the
        // id of our Retry. The token lifts the limit on what may be sent to
        // an unvalidated address.
        p.original_dcid = *retriedFrom;
        p.retry_scid = header.dcid;
        p.retry_scid_present = 1;
        s.token = header.token;
        c->addressValidated_ = true;
    } else {
        // The client compares this value with the id it first sent to, and gives up the handshake
        // if they differ.
        p.original_dcid = header.dcid;
    }
    p.stateless_reset_token_present = 1;
    RandomBytes(p.stateless_reset_token, sizeof p.stateless_reset_token);
    ngtcp2_cid scid = RandomCid(kServerCidLength);
    ngtcp2_path path{{const_cast<sockaddr*>(c->local_.sockaddr()), c->local_.length},
                     {const_cast<sockaddr*>(c->remote_.sockaddr()), c->remote_.length},
                     nullptr};
    ngtcp2_callbacks cb = MakeCallbacks(true);
    // The source id in the client's header becomes the destination of our packets.
    int rv = ngtcp2_conn_server_new(&c->conn_, &header.scid, &scid, &path, header.version, &cb, &s,
                                    &p, nullptr, c.get());
    if (rv != 0) {
        if (error)
            *error = std::string("QUIC server connection: ") + ngtcp2_strerror(rv);
        return nullptr;
    }
    if (!c->SetUpTls(std::move(credentials), kQuicAlpn, error))
        return nullptr;
    ngtcp2_conn_set_keep_alive_timeout(c->conn_,
                                       static_cast<uint64_t>(KeepAliveMs(settings)) * kMs);
    // Set only after everything that can fail, so a failed Accept leaves no entry in the map.
    c->ids_ = ids;
    // Retransmitted Initials still carry the client's chosen id.
    for (const ngtcp2_cid& cid : {scid, header.dcid}) {
        ids->Associate(cid, c.get());
        c->ids_held_.push_back(cid);
    }
    return c;
}

// Clearing ids_ makes a second call harmless, as when the destructor follows Detach, and stops
// GetNewConnectionId from registering further ids.
void QuicConnection::ForgetIds() {
    if (ids_) {
        for (const ngtcp2_cid& cid : ids_held_)
            ids_->Dissociate(cid);
    }
    ids_held_.clear();
    ids_ = nullptr;
}

// [SECTION] Events

void QuicConnection::OnPacket(const SocketAddress& from, std::span<const uint8_t> packet,
                              uint64_t now) {
    // Counted before the phase is looked at, so packets that arrive for a closing or closed
    // connection show in the statistics too.
    ++stats_.packetsReceived;
    stats_.bytesReceived += packet.size();
    if (phase_ == Phase::Closed)
        return;
    if (phase_ == Phase::ClosingPeriod) {
        // The other side missed our close: say it again.
        SendClosePacket();
        return;
    }
    ngtcp2_path path{{const_cast<sockaddr*>(local_.sockaddr()), local_.length},
                     {const_cast<sockaddr*>(from.sockaddr()), from.length},
                     nullptr};
    ngtcp2_pkt_info info{};
    // Runs the callbacks before it returns: stream data, datagrams and acknowledgements are
    // already dealt with by then, while the flags they left wait for AfterEvents. `from` is passed
    // as the remote end of the path, so ngtcp2 can notice that a client's address has changed.
    int rv = ngtcp2_conn_read_pkt(conn_, &path, &info, packet.data(), packet.size(), now);
    if (rv != 0) {
        OnReadError(rv);
        return;
    }
    AfterEvents();
    // Acknowledge while a batch is read, not once after it: a single ACK for
    // a whole burst, lost, leaves the sender without feedback for a round
    // trip. Every other packet, as ngtcp2 asks for an ACK (ack_thresh 2).
    if (++readsSinceWrite_ >= kWriteEveryReads &&
        (phase_ == Phase::Open || phase_ == Phase::Flushing))
        WritePackets(now);
}

void QuicConnection::OnSocketError(int error) {
    // Only before the handshake: afterwards an ICMP message (which anyone can
    // forge) does not end an authenticated connection; the idle time-out does.
    if (phase_ == Phase::Handshake &&
        (error == ECONNREFUSED || error == EHOSTUNREACH || error == ENETUNREACH))
        Finish(CloseReason::Unreachable, 0, ErrnoText(error));
}

// Acts on what the callbacks noted, outside of ngtcp2's calls. The handshake comes first, because
// one batch can bring both its completion and a failure, and handshakeDone_ decides how later
// errors are classed.
void QuicConnection::AfterEvents() {
    if (handshakeEvent_) {
        handshakeEvent_ = false;
        handshakeDone_ = true;
        if (!server_) {
            // The client's first bidirectional stream gets id 0, which is the one the server looks
            // for. From here on WritePackets can send what was queued during the handshake,
            // beginning with the Hello.
            int rv = ngtcp2_conn_open_bidi_stream(conn_, &streamId_, nullptr);
            if (rv != 0) {
                FailWith(CloseReason::Failed,
                         std::string("cannot open the message stream: ") + ngtcp2_strerror(rv),
                         nullptr);
                return;
            }
        }
        // Only from Handshake, so that a connection already closing does not go back to Open.
        if (phase_ == Phase::Handshake)
            phase_ = Phase::Open;
        stats_.resumed = gnutls_session_is_resumed(session_) != 0;
        // One ticket for the client's next connect; without it that one is
        // a full handshake, so a failure here is no failure of this one.
        if (server_)
            gnutls_session_ticket_send(session_, 1, 0);
    }
    if (!pendingFailure_.empty()) {
        // Cleared explicitly after the move, because emptiness is the sign that no failure is
        // pending and a moved-from string need not be empty.
        std::string text = std::move(pendingFailure_);
        pendingFailure_.clear();
        ngtcp2_connection_close_error ccerr;
        ngtcp2_connection_close_error_set_transport_error(
            &ccerr, NGTCP2_PROTOCOL_VIOLATION, reinterpret_cast<const uint8_t*>(text.data()),
            std::min(text.size(), kMaxReasonBytes));
        // `ccerr` points into `text`, so FailWith is given a copy and the original stays valid
        // while the close packet is written.
        FailWith(CloseReason::Failed, text, &ccerr);
    }
}

// Sorts ngtcp2's read errors by what the other side should hear. Nothing is sent when it has
// closed already or when the connection is to be dropped silently; a packet that can merely be
// discarded changes nothing. The remaining errors go out as a transport close through FailWith.
void QuicConnection::OnReadError(int rv) {
    ngtcp2_connection_close_error ccerr;
    switch (rv) {
        case NGTCP2_ERR_DRAINING:
            OnRemoteClose();
            return;
        case NGTCP2_ERR_DISCARD_PKT:
            return;
        case NGTCP2_ERR_DROP_CONN:
        case NGTCP2_ERR_RETRY:
            // Before the handshake is done this counts as not having reached the other side;
            // afterwards as a failure of a connection that worked.
            Finish(handshakeDone_ ? CloseReason::Failed : CloseReason::Unreachable, 0,
                   ngtcp2_strerror(rv));
            return;
        case NGTCP2_ERR_CRYPTO: {
            uint8_t alert = ngtcp2_conn_get_tls_alert(conn_);
            ngtcp2_connection_close_error_set_transport_error_tls_alert(&ccerr, alert, nullptr, 0);
            std::string text = pinCheck_.mismatch
                                   ? "the server's key is not the pinned key"
                                   : "TLS handshake failed (alert " + std::to_string(alert) + ")";
            // A TLS error is a matter of security only while the handshake runs. Afterwards the
            // other side has already been accepted, and it is reported as an ordinary failure.
            FailWith(handshakeDone_ ? CloseReason::Failed : CloseReason::Security, text, &ccerr);
            return;
        }
        default:
            ngtcp2_connection_close_error_set_transport_error_liberr(&ccerr, rv, nullptr, 0);
            FailWith(CloseReason::Failed, ngtcp2_strerror(rv), &ccerr);
            return;
    }
}

// The two time-outs end the connection without a packet, while an unexpected error is told to the
// other side. A time-out before the handshake is done becomes Unreachable, because the peer was
// never properly reached.
void QuicConnection::OnExpiryError(int rv) {
    switch (rv) {
        case NGTCP2_ERR_IDLE_CLOSE:
            // Silently, as QUIC's idle close is: the other side times out too.
            Finish(handshakeDone_ ? CloseReason::IdleTimeout : CloseReason::Unreachable, 0,
                   handshakeDone_ ? "idle time-out" : "no answer");
            return;
        case NGTCP2_ERR_HANDSHAKE_TIMEOUT:
            Finish(CloseReason::Unreachable, 0, "no handshake in time");
            return;
        default: {
            ngtcp2_connection_close_error ccerr;
            ngtcp2_connection_close_error_set_transport_error_liberr(&ccerr, rv, nullptr, 0);
            FailWith(CloseReason::Failed, ngtcp2_strerror(rv), &ccerr);
        }
    }
}

// The order of the tests matters. An application close is the other side's own Close and keeps its
// code and text. Next come TLS alerts, which QUIC carries as 0x100 plus the alert: 0x128 is alert
// 40. They count as Security only during the handshake. A transport close without error is still a
// normal remote close.
void QuicConnection::OnRemoteClose() {
    ngtcp2_connection_close_error e;
    ngtcp2_conn_get_connection_close_error(conn_, &e);
    std::string text = CloseErrorText(e);
    if (e.type == NGTCP2_CONNECTION_CLOSE_ERROR_CODE_TYPE_APPLICATION) {
        Finish(CloseReason::Remote, e.error_code, std::move(text));
    } else if (!handshakeDone_ && e.error_code >= NGTCP2_CRYPTO_ERROR &&
               e.error_code < NGTCP2_CRYPTO_ERROR + 0x100) {
        Finish(CloseReason::Security, e.error_code,
               "TLS refused by the other side (alert " +
                   std::to_string(e.error_code - NGTCP2_CRYPTO_ERROR) + ")");
    } else if (e.error_code == NGTCP2_NO_ERROR) {
        Finish(CloseReason::Remote, 0, std::move(text));
    } else {
        Finish(CloseReason::Failed, e.error_code,
               "closed by the other side with transport error " + std::to_string(e.error_code) +
                   (text.empty() ? "" : ": " + text));
    }
}

// Ends the connection at once, with at most one close packet and no closing period, so a lost
// packet is not repeated. Without `ccerr` nothing is sent. ngtcp2 writes no further close while
// closing or draining, which the condition respects.
void QuicConnection::FailWith(CloseReason reason, std::string text,
                              const ngtcp2_connection_close_error* ccerr) {
    if (phase_ == Phase::Closed)
        return;
    if (ccerr && fd_ >= 0 && !ngtcp2_conn_is_in_closing_period(conn_) &&
        !ngtcp2_conn_is_in_draining_period(conn_)) {
        ngtcp2_path_storage ps;
        ngtcp2_path_storage_zero(&ps);
        ngtcp2_pkt_info info{};
        ngtcp2_ssize n = ngtcp2_conn_write_connection_close(conn_, &ps.path, &info, tx_.data(),
                                                            tx_.size(), ccerr, NowNs());
        if (n > 0)
            Transmit(ps.path, tx_.data(), static_cast<size_t>(n));
    }
    Finish(reason, 0, std::move(text));
}

// The first cause recorded stays. When Close has already stored Local and a time-out then strikes
// during the flush, CloseDetails still shows the local close.
void QuicConnection::Finish(CloseReason reason, uint64_t code, std::string text) {
    if (phase_ == Phase::Closed)
        return;
    phase_ = Phase::Closed;
    if (close_.reason == CloseReason::None)
        close_ = CloseInfo{reason, code, std::move(text)};
    // A packet the socket refused earlier is of no use any more.
    blocked_.clear();
}

// [SECTION] Writing

void QuicConnection::Service(uint64_t now) {
    if (phase_ == Phase::Closed)
        return;
    // ngtcp2 is no longer consulted in this phase: the stored close packet is repeated when due,
    // and the end of the period closes the connection. The close details were set by Close before
    // the phase began.
    if (phase_ == Phase::ClosingPeriod) {
        if (now >= closingEnd_) {
            phase_ = Phase::Closed;
        } else if (closeRepeatsLeft_ > 0 && now >= nextCloseRepeat_) {
            --closeRepeatsLeft_;
            nextCloseRepeat_ = now + closeRepeatInterval_;
            SendClosePacket();
        }
        return;
    }
    // Has to precede writing: handling the timer is what makes ngtcp2 declare packets lost, and
    // WritePackets below then sends the replacements.
    if (now >= ngtcp2_conn_get_expiry(conn_)) {
        int rv = ngtcp2_conn_handle_expiry(conn_, now);
        if (rv != 0) {
            OnExpiryError(rv);
            return;
        }
    }
    AfterEvents();
    if (phase_ == Phase::Closed)
        return;
    // The flush ends when everything is delivered or its time is up, whichever comes first. The
    // closing period then takes over and no more messages are written.
    if (phase_ == Phase::Flushing && (AllDelivered() || now >= flushDeadline_)) {
        StartClosingPeriod(now);
        return;
    }
    WatchOutput(now);
    if (phase_ == Phase::Closed)
        return;
    // Before WritePackets, so that the enlarged windows are announced in the packets written now.
    ReleaseCredit();
    WritePackets(now);
}

// Catches a peer that keeps the connection alive but accepts none of our data, which the idle
// time-out would not notice. The clock restarts whenever the output is not full; newly
// acknowledged stream bytes and accepted datagrams move it forward too. Only an unbroken stall
// longer than idleTimeoutMs ends the connection.
void QuicConnection::WatchOutput(uint64_t now) {
    if (phase_ != Phase::Open || !OutputFull()) {
        lastOutputProgress_ = now;
        return;
    }
    if (now - lastOutputProgress_ <= static_cast<uint64_t>(settings_.idleTimeoutMs) * kMs)
        return;
    static constexpr char kText[] = "the other side takes nothing of what is sent";
    ngtcp2_connection_close_error ccerr;
    ngtcp2_connection_close_error_set_application_error(
        &ccerr, 0, reinterpret_cast<const uint8_t*>(kText), sizeof kText - 1);
    FailWith(CloseReason::Failed, kText, &ccerr);
}

// Must cover every timer that Service acts on, since WaitOn sleeps no longer than this: the
// repeats and the end of the closing period, ngtcp2's own timers, the stall check of WatchOutput
// and the flush deadline. A packet still waiting for the socket makes the connection due at once.
uint64_t QuicConnection::NextDeadline() const {
    switch (phase_) {
        case Phase::Closed:
            return UINT64_MAX;
        case Phase::ClosingPeriod:
            return closeRepeatsLeft_ > 0 ? std::min(closingEnd_, nextCloseRepeat_) : closingEnd_;
        default: {
            if (!blocked_.empty())
                return 0;
            uint64_t expiry = ngtcp2_conn_get_expiry(conn_);
            if (phase_ == Phase::Open && OutputFull())
                expiry = std::min(expiry, lastOutputProgress_ +
                                              static_cast<uint64_t>(settings_.idleTimeoutMs) * kMs);
            return phase_ == Phase::Flushing ? std::min(expiry, flushDeadline_) : expiry;
        }
    }
}

// Stream bytes count when acknowledged, datagrams as soon as they have left the queue, because
// their arrival is not tracked.
bool QuicConnection::AllDelivered() const {
    return acked_ >= queuedEnd_ && datagrams_.empty();
}

// The longest message that fits in one datagram, or 0 for none. With a peer that announces 65535
// and packets of 1200 bytes, the frame would allow 65532 and the packet 1136, so the result is
// 1135.
size_t QuicConnection::DatagramLimit() const {
    if (!handshakeDone_)
        return 0;
    const ngtcp2_transport_params* remote = ngtcp2_conn_get_remote_transport_params(conn_);
    // Also keeps the subtractions below from wrapping: an announced 3 would leave 0, and taking
    // off the channel byte would give a huge limit.
    if (!remote || remote->max_datagram_frame_size <= kDatagramFrameOverhead + 1)
        return 0;
    size_t by_frame = remote->max_datagram_frame_size - kDatagramFrameOverhead;
    size_t by_packet = NGTCP2_MAX_UDP_PAYLOAD_SIZE - kDatagramPacketMargin;
    return std::min(by_frame, by_packet) - 1;  // minus the channel byte
}

// Lists the unwritten bytes from written_ on, without copying. All positions are stream offsets,
// and writeIndexStart_ is that of chunks_[writeIndex_]. With a 50-byte chunk at offset 100 and
// written_ at 120, the first entry skips 20 bytes and holds 30; later chunks are taken whole.
// ngtcp2 keeps these pointers for resending, so the chunks must stay untouched until acknowledged.
size_t QuicConnection::GatherStreamData(ngtcp2_vec* vecs, size_t max) const {
    size_t count = 0;
    uint64_t start = writeIndexStart_;
    for (size_t i = writeIndex_; i < chunks_.size() && count < max; ++i) {
        const std::vector<uint8_t>& chunk = chunks_[i];
        size_t skip = written_ > start ? static_cast<size_t>(written_ - start) : 0;
        if (skip < chunk.size()) {
            vecs[count].base = const_cast<uint8_t*>(chunk.data()) + skip;
            vecs[count].len = chunk.size() - skip;
            ++count;
        }
        start += chunk.size();
    }
    return count;
}

// Steps over chunks that are fully written but does not free them; that is left to OnStreamAcked,
// as lost data is sent again from the same memory.
void QuicConnection::AdvanceWritten(uint64_t bytes) {
    written_ += bytes;
    while (writeIndex_ < chunks_.size() &&
           written_ >= writeIndexStart_ + chunks_[writeIndex_].size()) {
        writeIndexStart_ += chunks_[writeIndex_].size();
        ++writeIndex_;
    }
}

// Sends in a fixed order: first the packet the socket refused, then datagrams, then stream data
// together with whatever ngtcp2 itself has to say. It stops when ngtcp2 has nothing more to send,
// the socket is full, the packet limit is reached or an error ends the connection.
void QuicConnection::WritePackets(uint64_t now) {
    readsSinceWrite_ = 0;
    if (fd_ < 0)
        return;
    if (!blocked_.empty()) {
        ngtcp2_path to{{nullptr, 0}, {blockedTo_.sockaddr(), blockedTo_.length}, nullptr};
        // Moved out first, because Transmit writes to blocked_ when the socket refuses again and
        // must not copy from the buffer it is filling. New packets wait until this one is out.
        std::vector<uint8_t> packet = std::move(blocked_);
        blocked_.clear();
        if (!Transmit(to, packet.data(), packet.size()))
            return;
    }
    ngtcp2_path_storage ps;
    ngtcp2_path_storage_zero(&ps);
    ngtcp2_pkt_info info{};
    size_t packet_size = std::min(ngtcp2_conn_get_max_tx_udp_payload_size(conn_), tx_.size());
    bool stream_blocked = false;
    ngtcp2_vec vecs[16];
    // The loop header has no increment: only finished packets count, not the turns that merely add
    // another frame to the packet being built.
    for (size_t packets = 0; packets < kMaxPacketsPerService;) {
        ngtcp2_ssize n = 0;
        if (handshakeDone_ && !datagrams_.empty()) {
            std::vector<uint8_t>& d = datagrams_.front();
            // `d` includes the channel byte, which DatagramLimit leaves out, hence the 1. This
            // mostly concerns messages queued during the handshake, when the limit was not known
            // yet.
            if (d.size() > DatagramLimit() + 1) {
                // The other side takes no datagrams, or not this big: the
                // stream carries it.
                QueueStreamFrame(std::span<const uint8_t>(d).subspan(1), d[0]);
                datagramBytes_ -= d.size();
                datagrams_.pop_front();
                continue;
            }
            ngtcp2_vec v{d.data(), d.size()};
            int accepted = 0;
            // The MORE flag lets ngtcp2 keep the packet open while there is room. It then returns
            // WRITE_MORE, and the next turn must go on with the same tx_ buffer, so small
            // datagrams and stream data share a packet.
            n = ngtcp2_conn_writev_datagram(conn_, &ps.path, &info, tx_.data(), packet_size,
                                            &accepted, NGTCP2_WRITE_DATAGRAM_FLAG_MORE, 0, &v, 1,
                                            now);
            // Independent of `n`: a finished packet can come back without this datagram in it,
            // which then stays at the front for the next one. Its size is read before pop_front
            // destroys it.
            if (accepted) {
                lastOutputProgress_ = now;
                ++stats_.datagramsSent;
                datagramBytes_ -= d.size();
                datagrams_.pop_front();
            }
            if (n == NGTCP2_ERR_WRITE_MORE)
                continue;
        } else {
            // Stream -1 means no stream data: ngtcp2 then writes only handshake data,
            // acknowledgements and the like, or completes the packet left open above. A server
            // stays at -1 until the client's stream is known.
            int64_t stream = -1;
            size_t count = 0;
            if (streamId_ >= 0 && !stream_blocked && written_ < queuedEnd_) {
                stream = streamId_;
                count = GatherStreamData(vecs, std::size(vecs));
            }
            ngtcp2_ssize taken = -1;
            n = ngtcp2_conn_writev_stream(conn_, &ps.path, &info, tx_.data(), packet_size, &taken,
                                          NGTCP2_WRITE_STREAM_FLAG_MORE, stream, vecs, count, now);
            if (n == NGTCP2_ERR_WRITE_MORE) {
                AdvanceWritten(static_cast<uint64_t>(taken));
                continue;
            }
            if (n == NGTCP2_ERR_STREAM_DATA_BLOCKED) {
                stream_blocked = true;  // flow control: acks may still go out
                continue;
            }
            // `taken` is -1 when the packet carries no stream data, so it must be tested before
            // the cast to unsigned.
            if (n >= 0 && taken > 0)
                AdvanceWritten(static_cast<uint64_t>(taken));
        }
        if (n < 0) {
            ngtcp2_connection_close_error ccerr;
            ngtcp2_connection_close_error_set_transport_error_liberr(&ccerr, static_cast<int>(n),
                                                                     nullptr, 0);
            FailWith(CloseReason::Failed, ngtcp2_strerror(static_cast<int>(n)), &ccerr);
            return;
        }
        if (n == 0)
            break;  // nothing more, or congestion limited
        ++packets;
        // ngtcp2 already regards the packet as sent, so when the socket is full Transmit keeps it
        // in blocked_ for the next call.
        if (!Transmit(ps.path, tx_.data(), static_cast<size_t>(n)))
            break;
    }
    // Pacing from the first RTT sample on (see the file comment).
    ngtcp2_conn_stat stat;
    ngtcp2_conn_get_conn_stat(conn_, &stat);
    if (stat.first_rtt_sample_ts != UINT64_MAX)
        ngtcp2_conn_update_pkt_tx_time(conn_, now);
}

// True only if the system took the packet. A server names the destination on every call, because
// one socket serves all its clients; a client's socket is connected and needs no address.
bool QuicConnection::Transmit(const ngtcp2_path& path, const uint8_t* data, size_t size) {
    if (fd_ < 0)
        return false;
    ssize_t sent;
    do {
        sent = server_ ? ::sendto(fd_, data, size, 0, path.remote.addr, path.remote.addrlen)
                       : ::send(fd_, data, size, 0);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0) {
        // Saved at once, since later calls may overwrite errno.
        int error = errno;
        if (error == EAGAIN || error == EWOULDBLOCK || error == ENOBUFS) {
            blocked_.assign(data, data + size);
            if (server_) {
                std::memcpy(&blockedTo_.storage, path.remote.addr, path.remote.addrlen);
                blockedTo_.length = path.remote.addrlen;
            }
            return false;
        }
        OnSocketError(error);
        return false;  // other errors: the packet is lost; QUIC resends
    }
    ++stats_.packetsSent;
    stats_.bytesSent += size;
    return true;
}

// Writes one close packet and keeps it, so that it can be repeated word for word without ngtcp2.
// Without a socket, or when ngtcp2 yields no packet, there is nothing to repeat and the connection
// is closed immediately.
void QuicConnection::StartClosingPeriod(uint64_t now) {
    ngtcp2_connection_close_error ccerr;
    ngtcp2_connection_close_error_set_application_error(
        &ccerr, closeCode_, reinterpret_cast<const uint8_t*>(closeReason_.data()),
        closeReason_.size());
    ngtcp2_path_storage ps;
    ngtcp2_path_storage_zero(&ps);
    ngtcp2_pkt_info info{};
    ngtcp2_ssize n = fd_ < 0 ? 0
                             : ngtcp2_conn_write_connection_close(
                                   conn_, &ps.path, &info, tx_.data(), tx_.size(), &ccerr, now);
    if (n <= 0) {
        phase_ = Phase::Closed;
        return;
    }
    closePacket_.assign(tx_.data(), tx_.data() + n);
    std::memcpy(&closeTo_.storage, ps.path.remote.addr, ps.path.remote.addrlen);
    closeTo_.length = ps.path.remote.addrlen;
    uint64_t pto = ngtcp2_conn_get_pto(conn_);
    phase_ = Phase::ClosingPeriod;
    // Three probe time-outs, but at least 30 ms. A `pto` of 50 ms gives a period of 150 ms with
    // repeats at 50 and 100 ms; one of 2 ms gives 30 ms with repeats at 5 and 10 ms.
    closingEnd_ = now + std::max(3 * pto, kMinClosingPeriod);
    // Besides answering whatever arrives, repeat the close twice within the
    // period: a lost close would otherwise leave a quiet peer waiting for its
    // idle time-out.
    closeRepeatInterval_ = std::max(pto, uint64_t{5} * kMs);
    nextCloseRepeat_ = now + closeRepeatInterval_;
    closeRepeatsLeft_ = 2;
    SendClosePacket();
}

void QuicConnection::SendClosePacket() {
    if (closePacket_.empty())
        return;
    ngtcp2_path to{{nullptr, 0}, {closeTo_.sockaddr(), closeTo_.length}, nullptr};
    Transmit(to, closePacket_.data(), closePacket_.size());
    blocked_.clear();  // a refused close is not worth queueing
}

// For a connection that loses its socket and id map while an AcceptedLink may still share
// ownership of it. Abort leaves the phase at Closed in every case, and it has to run before fd_ is
// cleared, or its close packet could not be sent.
void QuicConnection::Detach(std::string_view reason) {
    // What was sent last (a goodbye message, often) gets one try before the close.
    if (phase_ == Phase::Open || phase_ == Phase::Flushing)
        WritePackets(NowNs());
    Abort(0, reason);
    fd_ = -1;
    ForgetIds();
}

// [SECTION] Link

LinkState QuicConnection::State() const {
    switch (phase_) {
        case Phase::Handshake:
            return LinkState::Connecting;
        case Phase::Open:
            return LinkState::Open;
        case Phase::Flushing:
        case Phase::ClosingPeriod:
            return LinkState::Closing;
        case Phase::Closed:
            break;
    }
    return LinkState::Closed;
}

// Gives 0 until a round trip has been measured; before that ngtcp2's value is just the configured
// initial guess.
double QuicConnection::SmoothedRttMs() const {
    ngtcp2_conn_stat stat;
    ngtcp2_conn_get_conn_stat(conn_, &stat);
    if (stat.first_rtt_sample_ts == UINT64_MAX)
        return 0;
    return static_cast<double>(stat.smoothed_rtt) / static_cast<double>(kMs);
}

// Appends a framed copy of the message to the outgoing stream. queuedEnd_ less the last chunk's
// size is the offset where that chunk starts: with queuedEnd_ at 300 and a 100-byte chunk, it may
// still grow while written_ is at most 200. Growing it later could move memory that ngtcp2 points
// to.
void QuicConnection::QueueStreamFrame(std::span<const uint8_t> message, uint8_t channel) {
    size_t frame = kFrameHeaderBytes + message.size();
    // Coalesce into the last chunk while ngtcp2 has not been handed any of it
    // (it keeps pointers to what it was given).
    if (!chunks_.empty() && queuedEnd_ - chunks_.back().size() >= written_ &&
        chunks_.back().size() + frame <= kCoalesceBelow) {
        AppendFrame(chunks_.back(), FrameType::Message, channel, message);
    } else {
        std::vector<uint8_t>& chunk = chunks_.emplace_back();
        // A small frame reserves 1024 bytes so that the next ones can join it without
        // reallocation; larger frames get their exact size.
        chunk.reserve(std::max(frame, frame < kCoalesceBelow ? size_t{1024} : frame));
        AppendFrame(chunk, FrameType::Message, channel, message);
    }
    queuedEnd_ += frame;
}

// Accepts messages already during the handshake; they wait in the queues. False means nothing was
// queued: the link is closing or closed, the message is too long, or the backlog is full.
bool QuicConnection::Send(std::span<const uint8_t> message, bool reliable, uint8_t channel) {
    if (phase_ != Phase::Handshake && phase_ != Phase::Open)
        return false;
    if (message.size() > settings_.maxMessageBytes)
        return false;
    // Counts stream bytes until they are acknowledged, not just until they are written, because
    // their chunks stay in memory that long.
    if ((queuedEnd_ - acked_) + datagramBytes_ + message.size() > settings_.maxQueuedBytes)
        return false;
    // The peer's limit is unknown during the handshake, so an unreliable message is queued as a
    // datagram whatever its size, and WritePackets sorts it out later. After the handshake one
    // that is too big goes on the stream and arrives marked as reliable.
    bool as_datagram =
        !reliable && (phase_ == Phase::Handshake || message.size() <= DatagramLimit());
    if (!as_datagram) {
        QueueStreamFrame(message, channel);
        return true;
    }
    if (datagrams_.size() >= kMaxPendingDatagrams) {  // unreliable: the oldest goes
        datagramBytes_ -= datagrams_.front().size();
        datagrams_.pop_front();
    }
    std::vector<uint8_t>& d = datagrams_.emplace_back();
    d.reserve(message.size() + 1);
    d.push_back(channel);
    d.insert(d.end(), message.begin(), message.end());
    datagramBytes_ += d.size();
    return true;
}

// Called from within ngtcp2's packet reading, so a malformed frame is only noted for AfterEvents.
// The reader keeps a partly received frame between calls, and frames other than Message, such as
// the Hello, are dropped.
void QuicConnection::OnStreamData(int64_t streamId, std::span<const uint8_t> data) {
    if (server_ && streamId_ < 0 && streamId == 0)
        streamId_ = 0;
    if (streamId == streamId_ && pendingFailure_.empty()) {
        bool ok = reader_.Feed(
            data, [this](FrameType type, uint8_t channel, std::span<const uint8_t> payload) {
                if (type == FrameType::Message)
                    inbound_.Push(payload, true, channel);
            });
        if (!ok)
            pendingFailure_ = "malformed message frame";
    }
    // Every received byte must be credited sooner or later, even those ignored after a failure, or
    // the windows would shrink for good. While credit is held, the amount is added up for
    // ReleaseCredit.
    if (streamId == streamId_ && HoldingCredit()) {
        heldCredit_ += data.size();
    } else {
        GiveCredit(streamId, data.size());
    }
}

// Input is held back for two reasons: more than 8 MiB lie unread, or our own output is full, so
// that a peer which takes nothing cannot keep sending either.
bool QuicConnection::HoldingCredit() const {
    return inbound_.bytes() > kHoldCreditAbove || OutputFull();
}

// Called both from Receive, which lowers the unread amount, and from Service, because the output
// can also drain without anyone reading. The held amount is returned in one piece.
void QuicConnection::ReleaseCredit() {
    if (heldCredit_ > 0 && !HoldingCredit() && streamId_ >= 0 && phase_ != Phase::Closed) {
        GiveCredit(streamId_, heldCredit_);
        heldCredit_ = 0;
    }
}

// QUIC limits each stream and the connection as a whole, and both must be extended. With the
// stream alone, everything would stop once the initial 2 MiB of the connection were used up.
void QuicConnection::GiveCredit(int64_t streamId, uint64_t bytes) {
    ngtcp2_conn_extend_max_stream_offset(conn_, streamId, bytes);
    ngtcp2_conn_extend_max_offset(conn_, bytes);
}

// Frees chunks that are acknowledged to their last byte. With chunks of 100 bytes each from offset
// 0 and acked_ at 150, the first goes and chunksStart_ becomes 100; the second stays until 200.
void QuicConnection::OnStreamAcked(int64_t streamId, uint64_t offset, uint64_t length) {
    if (streamId != streamId_)
        return;
    if (offset + length > acked_) {
        acked_ = offset + length;
        lastOutputProgress_ = NowNs();
    }
    while (!chunks_.empty() && chunksStart_ + chunks_.front().size() <= acked_) {
        chunksStart_ += chunks_.front().size();
        chunks_.pop_front();
        // writeIndex_ counts from the front of chunks_, so it moves down with each chunk removed
        // in order to keep naming the same one.
        if (writeIndex_ > 0)
            --writeIndex_;
    }
    if (chunks_.empty() || writeIndex_ == 0)
        writeIndexStart_ = std::max(writeIndexStart_, chunksStart_);
}

// Does not look at the phase, so messages that arrived before a close can still be read after it.
bool QuicConnection::Receive(ReceivedMessage& out) {
    if (!inbound_.Pop(out))
        return false;
    ReleaseCredit();
    return true;
}

LinkStats QuicConnection::Stats() const {
    LinkStats stats = stats_;
    stats.queuedBytes = Backlog();
    return stats;
}

// Works once; later calls are ignored. The details are recorded first, so that no error during the
// flush replaces them. An open connection first delivers what is queued, whereas during the
// handshake the closing starts right away.
void QuicConnection::Close(uint64_t code, std::string_view reason) {
    if (phase_ != Phase::Handshake && phase_ != Phase::Open)
        return;
    closeCode_ = code;
    closeReason_ = std::string(reason.substr(0, kMaxReasonBytes));
    close_ = CloseInfo{CloseReason::Local, code, closeReason_};
    uint64_t now = NowNs();
    if (phase_ == Phase::Handshake) {
        StartClosingPeriod(now);
        return;
    }
    phase_ = Phase::Flushing;
    // With closeTimeoutMs at 0 or below the deadline is `now`, so the Service call below goes
    // straight to the closing period.
    flushDeadline_ = now + static_cast<uint64_t>(std::max(settings_.closeTimeoutMs, 0)) * kMs;
    Service(now);
}

// Ends the link without waiting for queued messages or for a closing period. During the closing
// period the close has already been sent, so only the phase changes.
void QuicConnection::Abort(uint64_t code, std::string_view reason) {
    if (phase_ == Phase::Closed)
        return;
    if (phase_ == Phase::ClosingPeriod) {
        phase_ = Phase::Closed;
        return;
    }
    std::string text(reason.substr(0, kMaxReasonBytes));
    ngtcp2_connection_close_error ccerr;
    ngtcp2_connection_close_error_set_application_error(
        &ccerr, code, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    // Stored here because FailWith passes code 0 on to Finish, and the caller's code would be
    // lost. Details left by an earlier Close are kept.
    if (close_.reason == CloseReason::None)
        close_ = CloseInfo{CloseReason::Local, code, text};
    FailWith(CloseReason::Local, text, &ccerr);
}

}  // namespace engine::transport::detail
