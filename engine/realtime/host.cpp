/*
 * Runs the server side of a realtime connection: it takes in links, walks each through a connect
 * handshake and passes decoded operations to a listener. Service is the pump: Poll reads the links
 * and queues notes under the mutex, Deliver turns the notes into listener calls with the mutex
 * released, and a last pass updates the links again. Peers, queued notes and the acceptor are
 * shared behind that mutex, while application sends encode first and lock only to hand over the
 * bytes. Listen must succeed before peers can arrive.
 */
#include "engine/realtime/host.h"

#include <map>
#include <mutex>
#include <variant>

#include <fmt/format.h>

#include "engine/realtime/codec.h"

// Sections: [notes] [impl] [admission] [incoming] [sending] [host calls]

namespace engine::realtime {

// [SECTION] Notes

namespace {

// Notes are filled under the mutex and read after it is released, so they carry ids and their own
// data, not pointers to a HostPeer that may be gone by then.
struct AdmissionCall {
    PeerId peer;
    ConnectRequest request;
};
struct ConnectedNote {
    PeerId peer;
};
struct OperationNote {
    PeerId peer;
    OperationRequest request;
    Delivery delivery;
    uint8_t channel;
};
struct EndedNote {
    PeerId peer;
    PeerEndCause cause;
};
struct DebugNote {
    DebugLevel level;
    std::string text;
};
using HostNote = std::variant<AdmissionCall, ConnectedNote, OperationNote, EndedNote, DebugNote>;

// A peer only moves forward: a connect request takes it to Admitting, AcceptLocked to Connected.
enum class Phase : uint8_t { AwaitingRequest, Admitting, Connected };

struct HostPeer {
    std::unique_ptr<Link> link;
    Phase phase = Phase::AwaitingRequest;
    int64_t lastReceiveMs = 0;  // on the silence clock
    int64_t clientTimeMs = 0;   // from the connect request, echoed in the accept
};

ClockSource& DefaultClock() {
    static SystemClock clock;
    return clock;
}

// Encoding needs no host state, so it happens before the lock is taken.
std::vector<uint8_t>& Scratch() {
    // One buffer per thread, so concurrent senders do not clash. The encoders append, hence the
    // clear; the contents last until the same thread calls Scratch again.
    thread_local std::vector<uint8_t> buffer;
    buffer.clear();
    return buffer;
}

}  // namespace

// [SECTION] Impl

struct Host::Impl {
    // Members initialise in declaration order, so settings must stay ahead of clock, and clock
    // ahead of silence, which falls back to it.
    Impl(HostListener& l, std::shared_ptr<Transport> t, HostSettings s)
        : listener(l),
          transport(std::move(t)),
          settings(s),
          clock(settings.clock ? *settings.clock : DefaultClock()),
          silence(settings.silenceClock ? *settings.silenceClock : clock) {}

    // The listener, and any clocks given in the settings, are borrowed and must outlive the host.
    HostListener& listener;
    std::shared_ptr<Transport> transport;
    HostSettings settings;
    ClockSource& clock;
    ClockSource& silence;

    mutable std::mutex mutex;
    std::unique_ptr<Acceptor> acceptor;
    std::map<PeerId, HostPeer> peers;
    PeerId nextId = 1;
    std::vector<HostNote> notes;
    // Only the servicing thread touches it; kept to reuse its capacity.
    std::vector<HostNote> delivering;
    ReceivedMessage received;
    Message message;
    std::vector<uint8_t> control;

    int64_t NowMs() const { return clock.MonotonicNanos() / 1000000; }
    int64_t SilenceMs() const { return silence.MonotonicNanos() / 1000000; }

    void Debug(DebugLevel level, std::string text) {
        // Queued rather than reported at once, because callers hold the mutex and the listener may
        // call back into the host.
        if (level == DebugLevel::Off || level > settings.debugOut)
            return;
        notes.emplace_back(DebugNote{level, std::move(text)});
    }

    HostPeer* Find(PeerId id, Phase phase) {
        // The pointer holds only until the peer is erased, so it must not be used after
        // CloseWithNotice or once the mutex is released.
        auto it = peers.find(id);
        return it != peers.end() && it->second.phase == phase ? &it->second : nullptr;
    }

    size_t Admitted() const {
        size_t n = 0;
        for (const auto& [id, p] : peers)
            n += p.phase == Phase::Connected;
        return n;
    }

    bool SendControl(HostPeer& p, const Message& m) {
        control.clear();
        return EncodeMessage(m, control) && p.link->Send(control, Delivery::Reliable, 0);
    }

    // Sends the notice and closes; the link delivers the notice before the close.
    void CloseWithNotice(PeerId id, DisconnectReason reason, std::string_view text) {
        // Works in any phase and erases the entry, so a caller must not be iterating over the
        // peers map.
        auto it = peers.find(id);
        if (it == peers.end())
            return;
        SendControl(it->second, DisconnectNotice{reason, std::string(text)});
        it->second.link->Close();
        // A peer that was never admitted was never announced as connected, so its end is not
        // reported either.
        if (it->second.phase == Phase::Connected) {
            notes.emplace_back(EndedNote{id, PeerEndCause::DisconnectedByHost});
        }
        peers.erase(it);
    }

    // [SECTION] Admission

    bool AcceptLocked(PeerId id) {
        HostPeer* p = Find(id, Phase::Admitting);
        if (!p)
            return false;
        // Zero means no limit. The candidate is still Admitting and not counted: with maxPeers 2
        // and two connected, 2 >= 2 turns a third away even though the listener accepted it.
        if (settings.maxPeers && Admitted() >= settings.maxPeers) {
            CloseWithNotice(id, DisconnectReason::ServerUserLimit, "the server is full");
            return false;
        }
        p->phase = Phase::Connected;
        SendControl(*p, ConnectAccept{p->clientTimeMs, NowMs()});
        return true;
    }

    bool RefuseLocked(PeerId id, DisconnectReason reason, std::string_view text) {
        if (!Find(id, Phase::Admitting))
            return false;
        CloseWithNotice(id, reason, text);
        return true;
    }

    // [SECTION] Incoming

    // False when the peer must be dropped; `cause` says why.
    bool Handle(PeerId id, HostPeer& p, PeerEndCause& cause) {
        // Preset for the false returns below; after a true return Poll overwrites it before using
        // it.
        cause = PeerEndCause::ProtocolError;
        if (auto r = DecodeMessage(received.bytes, message); !r) {
            Debug(DebugLevel::Warning,
                  fmt::format("peer {}: malformed message: {}", id, r.Message()));
            return false;
        }
        // Only a message that decodes counts as a sign of life.
        p.lastReceiveMs = SilenceMs();
        switch (p.phase) {
            case Phase::AwaitingRequest: {
                auto* request = std::get_if<ConnectRequest>(&message);
                if (!request) {
                    Debug(DebugLevel::Warning,
                          fmt::format("peer {}: no connect request first", id));
                    return false;
                }
                p.phase = Phase::Admitting;
                p.clientTimeMs = request->clientTimeMs;
                if (request->protocolVersion != kProtocolVersion) {
                    SendControl(p, DisconnectNotice{DisconnectReason::ServerLogic,
                                                    "unsupported protocol version"});
                    return false;
                }
                // The request is moved out of the shared message, which the next decode fills
                // again. As the phase is already Admitting, any further message before the
                // verdict, even a ping, drops the peer.
                notes.emplace_back(AdmissionCall{id, std::move(*request)});
                return true;
            }
            case Phase::Admitting:
                Debug(DebugLevel::Warning, fmt::format("peer {}: message before admission", id));
                return false;
            case Phase::Connected:
                break;
        }
        if (auto* op = std::get_if<OperationRequest>(&message)) {
            notes.emplace_back(
                OperationNote{id, std::move(*op), received.delivery, received.channel});
        } else if (auto* ping = std::get_if<Ping>(&message)) {
            SendControl(p, Pong{ping->clientTimeMs, NowMs()});
        } else {
            Debug(DebugLevel::Warning, fmt::format("peer {}: unexpected message kind", id));
            return false;
        }
        return true;
    }

    void Poll() {
        // Read once for the pass. A message handled later may stamp lastReceiveMs after this
        // moment; the signed difference is then negative and does not look like a long silence.
        const int64_t now = SilenceMs();
        if (acceptor) {
            acceptor->Update();
            while (auto link = acceptor->Accept()) {
                // Ids count up from 1. Silence is measured from arrival, so a link that never
                // sends a connect request times out too.
                peers.emplace(nextId++, HostPeer{std::move(link), Phase::AwaitingRequest, now, 0});
            }
        }
        for (auto it = peers.begin(); it != peers.end();) {
            PeerId id = it->first;
            HostPeer& p = it->second;
            p.link->Update();
            bool keep = true;
            PeerEndCause cause = PeerEndCause::Left;
            // Drained before the closed state is checked, so operations that arrived ahead of a
            // remote close still reach the listener, before the ended note.
            while (keep && p.link->Receive(received))
                keep = Handle(id, p, cause);
            if (keep && p.link->State() == LinkState::Closed) {
                keep = false;
                cause = p.link->CloseCause() == LinkClose::Remote ? PeerEndCause::Left
                                                                  : PeerEndCause::LinkFailed;
            }
            // Strictly greater: with a timeout of 10000, a silence of 10000 keeps the peer and
            // 10001 drops it. This also bounds a deferred admission, since an Admitting peer
            // cannot refresh its time.
            if (keep && now - p.lastReceiveMs > settings.disconnectTimeoutMs) {
                keep = false;
                cause = PeerEndCause::TimedOut;
            }
            if (keep) {
                ++it;
                continue;
            }
            p.link->Close();
            if (p.phase == Phase::Connected)
                notes.emplace_back(EndedNote{id, cause});
            it = peers.erase(it);
        }
    }

    // Must run without the mutex, which is not recursive, so that callbacks can send or
    // disconnect. They must not call Service, which would swap and clear the batch being walked.
    // If a callback disconnects a peer, its operations later in this batch are still delivered.
    void Deliver(std::vector<HostNote>& batch) {
        for (auto& note : batch) {
            if (auto* a = std::get_if<AdmissionCall>(&note)) {
                Admission verdict = listener.OnConnectRequest(a->peer, a->request);
                bool admitted = false;
                {
                    std::lock_guard lock(mutex);
                    // Any other verdict leaves the peer Admitting until AcceptPeer or RefusePeer
                    // settles it, or its link ends or times out.
                    if (verdict.verdict == Admission::Verdict::Accept) {
                        admitted = AcceptLocked(a->peer);
                    } else if (verdict.verdict == Admission::Verdict::Refuse) {
                        RefuseLocked(a->peer, verdict.reason, verdict.message);
                    }
                }
                // False when the peer vanished meanwhile or the host was full. The direct call
                // comes before any operation of this peer, since only a later Poll can take those
                // in.
                if (admitted)
                    listener.OnPeerConnected(a->peer);
            } else if (auto* c = std::get_if<ConnectedNote>(&note)) {
                listener.OnPeerConnected(c->peer);
            } else if (auto* o = std::get_if<OperationNote>(&note)) {
                listener.OnOperationRequest(o->peer, o->request, o->delivery, o->channel);
            } else if (auto* e = std::get_if<EndedNote>(&note)) {
                listener.OnPeerDisconnected(e->peer, e->cause);
            } else if (auto* d = std::get_if<DebugNote>(&note)) {
                listener.DebugReturn(d->level, d->text);
            }
        }
        batch.clear();
    }

    // [SECTION] Sending

    size_t SendEncoded(std::span<const PeerId> ids, std::span<const uint8_t> bytes, bool reliable,
                       uint8_t channel) {
        std::lock_guard lock(mutex);
        size_t sent = 0;
        // Each id is looked up afresh, so peers that have left are skipped. A repeated id is sent
        // to, and counted, again.
        for (PeerId id : ids) {
            HostPeer* p = Find(id, Phase::Connected);
            if (p && p->link->Send(bytes, reliable ? Delivery::Reliable : Delivery::Unreliable,
                                   channel)) {
                ++sent;
            }
        }
        return sent;
    }

    std::vector<PeerId> ConnectedIds() const {
        // A copy of the ids, so the caller may erase peers while walking it.
        std::vector<PeerId> ids;
        for (const auto& [id, p] : peers) {
            if (p.phase == Phase::Connected)
                ids.push_back(id);
        }
        return ids;
    }
};

// [SECTION] Host calls

Host::Host(HostListener& listener, std::shared_ptr<Transport> transport, HostSettings settings)
    : impl_(std::make_unique<Impl>(listener, std::move(transport), settings)) {}

Host::~Host() {
    Close();
}

bool Host::Listen(std::string_view address, std::string* error) {
    std::string why;
    auto endpoint = Endpoint::Parse(address, /*allowAnyPort=*/true);
    std::lock_guard lock(impl_->mutex);
    if (!endpoint) {
        why = fmt::format("malformed address '{}'", address);
    } else if (impl_->acceptor) {
        why = "already listening";
    } else if (!impl_->transport) {
        why = "no transport";
    } else {
        impl_->acceptor = impl_->transport->Listen(*endpoint, why);
    }
    if (error)
        *error = why;
    // An earlier acceptor is still set when this call fails with "already listening", so the
    // pointer alone does not prove success.
    return impl_->acceptor != nullptr && why.empty();
}

std::optional<Endpoint> Host::LocalEndpoint() const {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->acceptor)
        return std::nullopt;
    return impl_->acceptor->LocalEndpoint();
}

void Host::Close() {
    std::unique_ptr<Acceptor> acceptor;
    {
        std::lock_guard lock(impl_->mutex);
        for (PeerId id : impl_->ConnectedIds()) {
            impl_->CloseWithNotice(id, DisconnectReason::ByServer, "the server is shutting down");
        }
        for (auto& [id, p] : impl_->peers)
            p.link->Close();
        impl_->peers.clear();
        // This also discards the ended notes queued just above, so the listener is not told of
        // peers closed here.
        impl_->notes.clear();
        // Leaves the member null, so a second Close finds nothing to do and Listen can be called
        // again.
        acceptor = std::move(impl_->acceptor);
    }
    if (acceptor)
        acceptor->Close();
}

void Host::Service() {
    auto& batch = impl_->delivering;
    {
        std::lock_guard lock(impl_->mutex);
        impl_->Poll();
        // Leaves the emptied batch of the last round to collect new notes; whatever callbacks
        // cause to be queued waits for the next Service.
        batch.swap(impl_->notes);
    }
    impl_->Deliver(batch);
    // What the callbacks sent goes out now rather than a Service later.
    std::lock_guard lock(impl_->mutex);
    for (auto& [id, p] : impl_->peers)
        p.link->Update();
}

bool Host::AcceptPeer(PeerId peer) {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->AcceptLocked(peer))
        return false;
    // Queued under the same lock that made the peer Connected, so OnPeerConnected comes before its
    // first operation.
    impl_->notes.emplace_back(ConnectedNote{peer});
    return true;
}

bool Host::RefusePeer(PeerId peer, DisconnectReason reason, std::string_view message) {
    std::lock_guard lock(impl_->mutex);
    return impl_->RefuseLocked(peer, reason, message);
}

bool Host::SendOperationResponse(PeerId peer, const OperationResponse& response, bool reliable,
                                 uint8_t channel) {
    auto& bytes = Scratch();
    if (!EncodeOperationResponse(response.code, response.returnCode, response.debugMessage,
                                 response.parameters, bytes)) {
        return false;
    }
    return impl_->SendEncoded({&peer, 1}, bytes, reliable, channel) == 1;
}

bool Host::SendEvent(PeerId peer, const EventData& event, bool reliable, uint8_t channel) {
    return SendEvent(std::span<const PeerId>(&peer, 1), event, reliable, channel) == 1;
}

size_t Host::SendEvent(std::span<const PeerId> peers, const EventData& event, bool reliable,
                       uint8_t channel) {
    auto& bytes = Scratch();
    // Encoded once, however many peers receive it.
    if (!EncodeEvent(event.code, event.parameters, bytes))
        return 0;
    return impl_->SendEncoded(peers, bytes, reliable, channel);
}

size_t Host::Broadcast(const EventData& event, bool reliable, uint8_t channel) {
    // The mutex is released between listing and sending: a peer admitted in between misses the
    // event.
    return SendEvent(ConnectedPeers(), event, reliable, channel);
}

bool Host::DisconnectPeer(PeerId peer, DisconnectReason reason, std::string_view message) {
    std::lock_guard lock(impl_->mutex);
    // Any phase will do, so this can also end a peer still in the handshake.
    if (!impl_->peers.count(peer))
        return false;
    impl_->CloseWithNotice(peer, reason, message);
    return true;
}

std::vector<PeerId> Host::ConnectedPeers() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->ConnectedIds();
}

size_t Host::PeerCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->Admitted();
}

int64_t Host::ServerTimeMs() const {
    return impl_->NowMs();
}

}  // namespace engine::realtime
