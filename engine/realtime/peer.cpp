/*
 * Drives one client connection as a state machine that moves on calls to Connect, Disconnect and
 * Service. Connect opens a link and queues the handshake on it; Service then pumps the link,
 * decodes what arrived, judges silence, sends the periodic ping and runs the listener's callbacks
 * near its end. Other code does not call the listener directly: statuses, debug texts, events and
 * responses are queued as notes in the order they arose, and Deliver hands them out. Two clocks
 * are kept apart: one stamps pings and estimates server time, the other measures round trips and
 * silence.
 */
#include "engine/realtime/peer.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <deque>
#include <optional>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "engine/core/statics.h"
#include "engine/realtime/codec.h"

// Sections: [notes] [impl] [connection] [incoming] [time sync] [delivery] [peer calls]

namespace engine::realtime {

// [SECTION] Notes

namespace {

// A status to deliver; `enter` is the state the peer takes just before it.
struct StatusNote {
    int32_t code;
    // Empty leaves the state as it is, as for a cause that is reported while still Disconnecting.
    std::optional<PeerState> enter;
};

struct DebugNote {
    DebugLevel level;
    std::string text;
};

using Note = std::variant<StatusNote, DebugNote, EventData, OperationResponse>;

// Status of a closed link, by state: handshake failures are connect
// exceptions; after admission a vanished server counts as its disconnect.
struct LinkCloseStatus {
    LinkClose cause;
    int32_t whileConnecting;
    int32_t whileConnected;
};
// Needs a row for every LinkClose value: OnLinkClosed does nothing for a cause it cannot find, and
// the peer would then stay live until the silence time-out.
constexpr LinkCloseStatus kLinkCloseStatus[] = {
    {LinkClose::Unreachable, StatusCode::ExceptionOnConnect, StatusCode::Exception},
    {LinkClose::Security, StatusCode::SecurityExceptionOnConnect, StatusCode::Exception},
    {LinkClose::Remote, StatusCode::ExceptionOnConnect, StatusCode::DisconnectByServer},
    {LinkClose::Failed, StatusCode::ExceptionOnConnect, StatusCode::Exception},
    {LinkClose::TimedOut, StatusCode::TimeoutDisconnect, StatusCode::TimeoutDisconnect},
    {LinkClose::Local, StatusCode::Exception, StatusCode::Exception},
    {LinkClose::None, StatusCode::Exception, StatusCode::Exception},
};

constexpr int32_t StatusForReason(DisconnectReason reason) {
    switch (reason) {
        case DisconnectReason::ByServer:
            return StatusCode::DisconnectByServer;
        case DisconnectReason::ServerUserLimit:
            return StatusCode::DisconnectByServerUserLimit;
        case DisconnectReason::ServerLogic:
            return StatusCode::DisconnectByServerLogic;
    }
    // Reached only by a value outside the enumerators, which a cast from a raw number can produce.
    return StatusCode::DisconnectByServer;
}

// Not owned. Null here means the system clock; null in the silence pointer means that silence is
// judged on the peer's own clock.
std::atomic<ClockSource*> g_defaultClock{nullptr};
std::atomic<ClockSource*> g_defaultSilence{nullptr};
engine::StaticReset resetDefaultClock{"engine::realtime::Peer.defaultClock", [] {
                                          g_defaultClock = nullptr;
                                          g_defaultSilence = nullptr;
                                      }};

ClockSource& DefaultClock() {
    static SystemClock system;
    ClockSource* chosen = g_defaultClock.load();
    return chosen ? *chosen : system;
}

// Time syncs remembered while their answers are awaited.
constexpr size_t kMaxInFlight = 64;

std::string_view KindName(TransportKind kind) {
    return kind == TransportKind::Tcp ? "TCP" : "UDP";
}

}  // namespace

// [SECTION] Impl

struct Peer::Impl {
    // Members initialise in declaration order, so settings must stay declared before clock, and
    // clock before silence. The initialisers read the member, since the parameter s has been moved
    // from by then.
    Impl(PeerListener& l, TransportKind k, PeerSettings s)
        : listener(l),
          kind(k),
          settings(std::move(s)),
          clock(settings.clock ? *settings.clock : DefaultClock()),
          silence(SilenceClock(settings, clock)) {}

    static ClockSource& SilenceClock(const PeerSettings& s, ClockSource& clock) {
        if (s.silenceClock)
            return *s.silenceClock;
        // A peer given its own clock but no silence clock skips the process default, so both its
        // measures run on the one clock it was given.
        if (s.clock)
            return clock;
        ClockSource* chosen = g_defaultSilence.load();
        return chosen ? *chosen : clock;
    }

    PeerListener& listener;
    TransportKind kind;
    PeerSettings settings;
    // Bound once at construction: a later SetDefaultClock does not reach this peer, and the clock
    // must outlive it.
    ClockSource& clock;
    ClockSource& silence;

    PeerState state = PeerState::Disconnected;
    // Null whenever no connection is under way; CloseLink and a refused Connect reset it.
    std::unique_ptr<Link> link;
    std::string address;
    int64_t lastReceiveMs = 0;  // on the silence clock
    // On `clock`, unlike lastReceiveMs: if that clock runs ten times fast, a 1000 ms ping interval
    // passes in 100 ms of wall time.
    int64_t lastPingMs = 0;

    bool hasTimeSync = false;
    // Of the time sync's own samples, on the silence clock (wall time), for
    // a transport that keeps no round trip of its own.
    int64_t rttMs = 0;
    int64_t rttVarianceMs = 0;
    // The transport's own round trip as the last time sync found it.
    std::optional<int64_t> transportRttMs;
    // Added to NowMs() it gives the estimated server time; it may be negative.
    int64_t serverOffsetMs = 0;
    // Time syncs on the way: their stamp on `clock` and when they left on
    // the silence clock. The answers come in order.
    std::deque<std::pair<int64_t, int64_t>> inFlight;

    std::vector<Note> notes;
    // A member rather than a local, so that the swap in Deliver reuses the capacity of both
    // vectors.
    std::vector<Note> delivering;
    std::vector<uint8_t> sendBuffer;
    ReceivedMessage received;
    Message message;

    int64_t NowMs() const { return clock.MonotonicNanos() / 1000000; }
    int64_t SilenceMs() const { return silence.MonotonicNanos() / 1000000; }

    // Filters when the text is raised, not when it is delivered. With debugOut at Warning (2),
    // Error (1) is queued and Info (3) is dropped.
    void Debug(DebugLevel level, std::string text) {
        if (level == DebugLevel::Off || level > settings.debugOut)
            return;
        notes.emplace_back(DebugNote{level, std::move(text)});
    }

    bool SendControl(const Message& m) {
        sendBuffer.clear();
        if (!EncodeMessage(m, sendBuffer))
            return false;
        return link && link->Send(sendBuffer, Delivery::Reliable, 0);
    }

    // [SECTION] Connection

    bool Connect(std::string_view text, std::string_view appId, std::optional<Value> data) {
        // Disconnecting is refused too, so a new connection waits until the old one's final status
        // is due. The state is already Disconnected inside that callback, so Connect may be called
        // from there.
        if (state != PeerState::Disconnected) {
            Debug(DebugLevel::Warning,
                  fmt::format("Connect() refused: the peer is not disconnected (state {})",
                              static_cast<int>(state)));
            return false;
        }
        auto endpoint = Endpoint::Parse(text);
        if (!endpoint) {
            Debug(DebugLevel::Error,
                  fmt::format("Connect() refused: malformed address '{}'", text));
            return false;
        }
        auto transport = settings.transport ? settings.transport : Transports::Get(kind);
        if (!transport) {
            Debug(DebugLevel::Error,
                  fmt::format("Connect() refused: no {} transport is installed", KindName(kind)));
            return false;
        }
        // Encoded before the transport is asked for a link, so unsendable connect data opens no
        // connection. The stamp in the request is used again below as the first time sync.
        ConnectRequest request{kProtocolVersion, std::string(appId), std::move(data), NowMs()};
        sendBuffer.clear();
        if (auto r = EncodeMessage(request, sendBuffer); !r) {
            Debug(DebugLevel::Error,
                  "Connect() refused: connect data not sendable: " + r.Message());
            return false;
        }
        std::string error;
        link = transport->Connect(*endpoint, error);
        if (!link || !link->Send(sendBuffer, Delivery::Reliable, 0)) {
            Debug(DebugLevel::Error,
                  "Connect() refused: " + (error.empty() ? "link refused" : error));
            link.reset();
            return false;
        }
        address = std::string(text);
        state = PeerState::Connecting;
        // Estimates of an earlier connection must not leak into this one: the server may differ,
        // and old stamps could be matched with new answers.
        hasTimeSync = false;
        rttMs = rttVarianceMs = serverOffsetMs = 0;
        transportRttMs.reset();
        inFlight.clear();
        // The handshake doubles as a time sync: ConnectAccept carries this stamp back, so
        // admission already yields a round trip.
        inFlight.emplace_back(request.clientTimeMs, SilenceMs());
        lastPingMs = NowMs();
        // Starts the silence count now, so a server that never answers ends in TimeoutDisconnect
        // instead of leaving the peer Connecting for good.
        lastReceiveMs = SilenceMs();
        return true;
    }

    void Disconnect() {
        if (state == PeerState::Disconnected || state == PeerState::Disconnecting)
            return;
        // The link goes at once, with any message not yet read from it, but Disconnected is
        // entered only when the next Service delivers the note. Notes queued earlier still come
        // first.
        CloseLink();
        state = PeerState::Disconnecting;
        notes.emplace_back(StatusNote{StatusCode::Disconnect, PeerState::Disconnected});
    }

    // Ends the connection for a reason other than Disconnect().
    void End(int32_t cause) {
        // Callers check Live() first, and Disconnecting is not live, so a connection gets one
        // cause and one final Disconnect status.
        CloseLink();
        state = PeerState::Disconnecting;
        notes.emplace_back(StatusNote{cause, std::nullopt});
        notes.emplace_back(StatusNote{StatusCode::Disconnect, PeerState::Disconnected});
    }

    void CloseLink() {
        if (!link)
            return;
        // Close comes before the reset because it is what tries to deliver reliable messages
        // already sent.
        link->Close();
        link.reset();
    }

    bool Live() const { return state == PeerState::Connecting || state == PeerState::Connected; }

    // [SECTION] Incoming

    void Service() {
        if (link) {
            link->Update();
            // Handle may end the connection and reset the link, so both are tested again before
            // each Receive.
            while (Live() && link && link->Receive(received))
                Handle();
            // Tested only after the waiting messages are read, so a DisconnectNotice that arrived
            // before the close is reported with its own reason rather than as a plain link close.
            if (Live() && link && link->State() == LinkState::Closed)
                OnLinkClosed();
        }
        int64_t now = NowMs();
        // Measured after the messages are handled: if Service is called 12 s late and an answer is
        // waiting, quiet is about 0 and the connection lives on.
        const int64_t quiet = SilenceMs() - lastReceiveMs;
        // Why a connection ended goes out at the level of the status that
        // follows (an error), so the default filter passes it.
        if (Live() && quiet > settings.disconnectTimeoutMs) {
            Debug(DebugLevel::Error,
                  fmt::format("nothing heard from {} for {} ms", address, quiet));
            End(StatusCode::TimeoutDisconnect);
        }
        if (state == PeerState::Connected && now - lastPingMs >= settings.pingIntervalMs) {
            // Set even if the send fails, so a refused ping is tried again an interval later, not
            // at every Service. Missed intervals are not made up: after a 5 s gap one ping goes
            // out.
            lastPingMs = now;
            if (SendControl(Ping{now})) {
                inFlight.emplace_back(now, SilenceMs());
                // A server that never answers must not grow the list.
                if (inFlight.size() > kMaxInFlight)
                    inFlight.pop_front();
            }
        }
        // Runs after all the steps above, so what they raised reaches the listener in this same
        // call.
        Deliver();
        // Sends made by the callbacks go out now rather than a Service later.
        if (link)
            link->Update();
    }

    void OnLinkClosed() {
        // Cause and detail are copied out first because End destroys the link.
        LinkClose cause = link->CloseCause();
        std::string detail = link->CloseDetail();
        for (const auto& row : kLinkCloseStatus) {
            if (row.cause != cause)
                continue;
            // Must be read before End changes the state. A Remote close gives 1023 while
            // connecting and 1041 once connected.
            int32_t status =
                state == PeerState::Connecting ? row.whileConnecting : row.whileConnected;
            Debug(DebugLevel::Error, fmt::format("connection to {} closed{}{}", address,
                                                 detail.empty() ? "" : ": ", detail));
            End(status);
            return;
        }
    }

    void Handle() {
        // A message that cannot be decoded ends the connection; it is not skipped.
        if (auto r = DecodeMessage(received.bytes, message); !r) {
            Debug(DebugLevel::Error, "malformed message from the server: " + r.Message());
            End(state == PeerState::Connecting ? StatusCode::ExceptionOnConnect
                                               : StatusCode::Exception);
            return;
        }
        // Any decodable message counts as a sign of life, not only the answer to a ping.
        lastReceiveMs = SilenceMs();
        if (auto* accept = std::get_if<ConnectAccept>(&message)) {
            // A second admission is ignored, so Connect is reported once per connection.
            if (state != PeerState::Connecting)
                return;
            TimeSample(accept->clientTimeMs, accept->serverTimeMs);
            // Set here and not by the note, because events behind the admission in the same
            // Service are checked against Connected before any note is delivered.
            state = PeerState::Connected;
            lastPingMs = NowMs();
            notes.emplace_back(StatusNote{StatusCode::Connect, std::nullopt});
        } else if (auto* notice = std::get_if<DisconnectNotice>(&message)) {
            Debug(DebugLevel::Error,
                  fmt::format("the server closed the connection (reason {}){}{}",
                              static_cast<int>(notice->reason), notice->message.empty() ? "" : ": ",
                              notice->message));
            End(StatusForReason(notice->reason));
        } else if (auto* pong = std::get_if<Pong>(&message)) {
            TimeSample(pong->clientTimeMs, pong->serverTimeMs);
        } else if (state != PeerState::Connected) {
            Debug(DebugLevel::Warning, "message before admission ignored");
        } else if (auto* event = std::get_if<EventData>(&message)) {
            // Moved out, so `message` must not be read again before the next decode.
            notes.emplace_back(std::move(*event));
        } else if (auto* response = std::get_if<OperationResponse>(&message)) {
            notes.emplace_back(std::move(*response));
        } else {
            Debug(DebugLevel::Warning, "unexpected message kind from the server ignored");
        }
    }

    // [SECTION] Time sync

    void TimeSample(int64_t clientTimeMs, int64_t serverTimeMs) {
        int64_t now = NowMs();
        // Taken on `clock`, because the offset below needs it in that clock's time. With stamp
        // 1000, now 1080 and server time 5000, sample is 80 and the offset 5000 + 40 - 1080 =
        // 3960.
        int64_t sample = std::max<int64_t>(0, now - clientTimeMs);
        // The round trip is wall time: on a sped-up clock the same trip
        // reads that many times longer.
        while (!inFlight.empty() && inFlight.front().first < clientTimeMs)
            inFlight.pop_front();
        // Older stamps were dropped above as unanswered. Without an exact match, as after the list
        // overflowed, the round trip keeps its value and only the offset moves.
        if (!inFlight.empty() && inFlight.front().first == clientTimeMs) {
            const int64_t wall = std::max<int64_t>(0, SilenceMs() - inFlight.front().second);
            inFlight.pop_front();
            if (!hasTimeSync) {
                rttMs = wall;
                rttVarianceMs = wall / 2;
                hasTimeSync = true;
            } else {
                // The usual smoothing of round-trip estimators: 1/8 of each
                // new sample, 1/4 of its deviation.
                rttVarianceMs += (std::llabs(wall - rttMs) - rttVarianceMs) / 4;
                rttMs += (wall - rttMs) / 8;
            }
        }
        // A transport that acknowledges its packets measures the network
        // itself, without the resends and the queue behind other messages
        // that a time sync's answer waits through under loss. Read at each
        // time sync, so the figure moves at the same pace either way.
        if (link)
            if (const std::optional<int32_t> transport = link->RoundTripMs())
                transportRttMs = *transport;
        // The server stamped its time about half a round trip ago, on the
        // clock both keep.
        serverOffsetMs = serverTimeMs + sample / 2 - now;
    }

    // Once the transport has given a figure it is used until the next Connect, even if later reads
    // give none.
    int64_t RoundTrip() const { return transportRttMs ? *transportRttMs : rttMs; }

    // [SECTION] Delivery

    void Deliver() {
        // Notes raised by the callbacks wait for the next Service.
        delivering.swap(notes);
        // Callbacks may call Disconnect or SendOperation, which append to `notes`; looping over
        // the swapped vector keeps those appends from invalidating this loop.
        for (auto& note : delivering) {
            if (auto* s = std::get_if<StatusNote>(&note)) {
                // The state changes before the callback, so a listener that asks State() inside it
                // sees the new one.
                if (s->enter)
                    state = *s->enter;
                listener.OnStatusChanged(s->code);
            } else if (auto* d = std::get_if<DebugNote>(&note)) {
                listener.DebugReturn(d->level, d->text);
            } else if (auto* e = std::get_if<EventData>(&note)) {
                listener.OnEvent(*e);
            } else if (auto* r = std::get_if<OperationResponse>(&note)) {
                listener.OnOperationResponse(*r);
            }
        }
        delivering.clear();
    }

    bool SendOperation(uint8_t code, const Table& parameters, bool reliable, uint8_t channel) {
        // Fails without a status, as does an encoding error; only a refusal by the link also
        // queues SendError.
        if (state != PeerState::Connected || !link) {
            Debug(DebugLevel::Error, fmt::format("operation {} not sent: not connected", code));
            return false;
        }
        sendBuffer.clear();
        if (auto r = EncodeOperationRequest(code, parameters, sendBuffer); !r) {
            Debug(DebugLevel::Error, fmt::format("operation {} not sent: {}", code, r.Message()));
            return false;
        }
        if (!link->Send(sendBuffer, reliable ? Delivery::Reliable : Delivery::Unreliable,
                        channel)) {
            Debug(DebugLevel::Error, fmt::format("operation {} not sent: link refused it", code));
            notes.emplace_back(StatusNote{StatusCode::SendError, std::nullopt});
            return false;
        }
        return true;
    }
};

// [SECTION] Peer calls

void Peer::SetDefaultClock(ClockSource* clock, ClockSource* silence) {
    // Affects only peers constructed afterwards.
    g_defaultClock = clock;
    g_defaultSilence = silence;
}

Peer::Peer(PeerListener& listener, TransportKind transport, PeerSettings settings)
    : impl_(std::make_unique<Impl>(listener, transport, std::move(settings))) {}

// Defined here because unique_ptr needs the complete Impl to destroy it.
Peer::~Peer() = default;

bool Peer::Connect(std::string_view address, std::string_view appId,
                   std::optional<Value> connectData) {
    return impl_->Connect(address, appId, std::move(connectData));
}

void Peer::Disconnect() {
    impl_->Disconnect();
}
void Peer::Service() {
    impl_->Service();
}

bool Peer::SendOperation(uint8_t code, const Table& parameters, bool reliable, uint8_t channel) {
    return impl_->SendOperation(code, parameters, reliable, channel);
}

PeerState Peer::State() const {
    return impl_->state;
}
int32_t Peer::RoundTripTime() const {
    return static_cast<int32_t>(impl_->RoundTrip());
}
int32_t Peer::RoundTripTimeVariance() const {
    // Comes from the time sync samples even when RoundTripTime reports the transport's own figure.
    return static_cast<int32_t>(impl_->rttVarianceMs);
}

int32_t Peer::ServerTimeInMilliSeconds() const {
    // Without this check the bare local clock would pass for server time.
    if (!impl_->hasTimeSync)
        return 0;
    // Wraps around like the system's int time stamps.
    return static_cast<int32_t>(static_cast<uint32_t>(impl_->NowMs() + impl_->serverOffsetMs));
}

int32_t Peer::LocalTimeInMilliSeconds() const {
    // Keeps the low 32 bits: 2147483648 ms reads as -2147483648.
    return static_cast<int32_t>(static_cast<uint32_t>(impl_->NowMs()));
}

const std::string& Peer::ServerAddress() const {
    // Set only when Connect is accepted; a refused call leaves the earlier address, and a
    // disconnect keeps it.
    return impl_->address;
}
TransportKind Peer::UsedTransport() const {
    return impl_->kind;
}
PeerListener& Peer::Listener() const {
    return impl_->listener;
}
DebugLevel Peer::DebugOut() const {
    return impl_->settings.debugOut;
}
void Peer::SetDebugOut(DebugLevel level) {
    // Texts already queued are still delivered under the old level.
    impl_->settings.debugOut = level;
}
int32_t Peer::DisconnectTimeout() const {
    return impl_->settings.disconnectTimeoutMs;
}
void Peer::SetDisconnectTimeout(int32_t ms) {
    // Read at each Service, so it also applies to a connection already open.
    impl_->settings.disconnectTimeoutMs = ms;
}

}  // namespace engine::realtime
