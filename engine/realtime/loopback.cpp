/*
 * Simulates a network inside one process by moving packets between the two in-memory ends of a
 * pipe. Connect builds a pipe and queues its accepting link at the listener. Send only fills the
 * sender's outbox; a pump, run from a link's Update, moves outboxes onto the wire, due packets
 * into the far inbox and acks back, and Receive then reads the inbox. Links, acceptors and the
 * network share one Impl through shared pointers, and its single mutex guards the state that
 * changes. Without Update calls nothing travels, closes included.
 */
#include "engine/realtime/loopback.h"

#include <algorithm>
#include <bit>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <vector>

// Sections: [wire model] [network] [pump] [link] [acceptor] [transport calls]

namespace engine::realtime {

// [SECTION] Wire model

namespace {

enum class PacketKind : uint8_t { Data, Ack, Close };

struct Packet {
    PacketKind kind = PacketKind::Data;
    Delivery delivery = Delivery::Reliable;
    uint8_t channel = 0;
    bool sequenced = false;  // carries a reliability sequence number
    bool holdable = false;   // sent losslessly: survives a cut by waiting
    uint32_t seq = 0;
    uint32_t ackNext = 0;  // ack: every sequence number below this arrived
    uint64_t ackBits = 0;  // ack: bit i set when ackNext + 1 + i arrived
    std::vector<uint8_t> payload;
    int64_t deliverAtMs = 0;
    uint64_t order = 0;  // keeps packets due at the same time in send order
};

// The sender's copy of a sequenced message, kept until an ack covers its number and resent from
// here meanwhile.
struct Unacked {
    std::vector<uint8_t> payload;
    uint8_t channel = 0;
    int64_t lastSentMs = 0;
};

struct Queued {
    std::vector<uint8_t> payload;
    Delivery delivery;
    uint8_t channel;
};

// One side of a connection: its sending and its receiving state.
struct End {
    std::vector<Queued> outbox;
    // Used up only by messages sent with lossyReliable on, so unreliable and lossless traffic
    // leaves no gaps for the receiver to wait on.
    uint32_t nextSeq = 0;
    std::map<uint32_t, Unacked> unacked;
    int64_t lastLosslessMs = 0;
    // A local close marks the end Closed at once but only asks for the Close packet. The pump
    // sends that later, when nothing is left unacknowledged, and then sets closeSent.
    bool closeRequested = false;
    bool closeSent = false;

    uint32_t nextExpected = 0;
    std::map<uint32_t, Packet> early;  // arrived ahead of their turn
    bool ackDue = false;
    // Read from `inboxHead` on; emptied once all is read, its storage kept.
    std::vector<ReceivedMessage> inbox;
    size_t inboxHead = 0;

    LinkState state = LinkState::Open;
    LinkClose cause = LinkClose::None;
    bool attached = true;  // a Link object still uses this side
};

struct Pipe {
    End ends[2];                  // 0 the connecting side, 1 the accepting side
    std::vector<Packet> wire[2];  // wire[i] carries packets towards ends[i]
    bool unreachable = false;
    std::string remote;  // the address the connecting side asked for
};

// A cap on what one side may have queued or unacknowledged; a test transport
// does not need flow control beyond refusing more.
constexpr size_t kMaxQueued = 16384;

// Shared by the listeners map, where Connect finds it by address, and by the acceptor that takes
// links out of it.
struct ListenerState {
    Endpoint endpoint;
    std::deque<std::unique_ptr<Link>> pending;
};

}  // namespace

// [SECTION] Network

struct LoopbackNetwork::Impl {
    Impl(ClockSource& c, uint32_t seed) : clock(c), rng(seed) {}

    // Not owned. Links keep this Impl alive and their pumps read the clock, so it must outlive
    // them as well as the LoopbackNetwork.
    ClockSource& clock;
    std::mutex mutex;
    std::mt19937 rng;
    LoopbackFaults faults;
    bool cut = false;
    std::set<std::string> cutAddresses;
    LoopbackStats stats;
    uint64_t order = 0;
    uint16_t nextPort = 40000;
    std::map<std::string, std::shared_ptr<ListenerState>> listeners;
    std::vector<std::shared_ptr<Pipe>> pipes;
    // Every link's update pumps the whole network; a pump at the same time
    // with nothing sent, closed or due since the last one would change
    // nothing, so it is skipped.
    bool dirty = true;
    int64_t pumpedMs = INT64_MIN;

    // Whole milliseconds, cut off rather than rounded: 1,999,999 ns is still 1. Pumps within the
    // same millisecond count as being at the same time.
    int64_t NowMs() const { return clock.MonotonicNanos() / 1000000; }

    // A rate of zero draws no random number, so switching one fault on or off also shifts which
    // packets the others hit for a given seed. Draws lie in [0, 1), so a rate of 1 hits without
    // exception.
    bool Chance(double p) {
        return p > 0 && std::uniform_real_distribution<double>(0.0, 1.0)(rng) < p;
    }

    // Message buffers go round: a send takes one, a receive hands back the
    // reader's previous one, so warm traffic allocates nothing.
    std::vector<std::vector<uint8_t>> spare;
    std::vector<Packet> due, later;  // a pump's sorting, kept between pumps

    std::vector<uint8_t> TakeBuffer() {
        if (spare.empty())
            return {};
        std::vector<uint8_t> b = std::move(spare.back());
        spare.pop_back();
        return b;
    }
    void GiveBack(std::vector<uint8_t>&& b) {
        constexpr size_t kMaxSpare = 1024, kMaxKept = 64 * 1024;
        // Capacity 0 is what a payload leaves behind when it was moved into an inbox. The two
        // limits bound the idle store at 1024 buffers of 64 KiB, 64 MiB in all.
        if (b.capacity() == 0 || b.capacity() > kMaxKept || spare.size() >= kMaxSpare)
            return;
        b.clear();
        spare.push_back(std::move(b));
    }

    // The caller must hold the mutex for these five; none of them locks it, and it is not
    // recursive.
    void Transmit(Pipe& pipe, int to, Packet p, bool faulty, int64_t delayMs);
    void Pump();
    void PumpPipe(Pipe& pipe, int64_t now);
    void Arrive(Pipe& pipe, int at, Packet& p);
    void SendAck(Pipe& pipe, int from);
};

// [SECTION] Pump

void LoopbackNetwork::Impl::Transmit(Pipe& pipe, int to, Packet p, bool faulty, int64_t delayMs) {
    int64_t now = NowMs();
    ++stats.packets;
    // A pump sends acks after it has handled arrivals, so an ack without delay is left for the
    // next pump. If the clock has not moved, only this flag keeps that pump from being skipped.
    // Delayed packets need no flag, as the clock must advance before they are due.
    if (delayMs <= 0)
        dirty = true;  // it may arrive at this very time
    auto& wire = pipe.wire[to];
    if (!faulty) {
        // Lossless traffic keeps its order even if the delay setting shrinks.
        End& from = pipe.ends[1 - to];
        p.holdable = true;
        // Sent at 100 with a delay of 50, a packet is due at 150. If the delay then drops to 0,
        // one sent at 110 would be due at 110 and overtake it; the maximum makes it 150 too, and
        // the order number settles the tie.
        p.deliverAtMs = std::max(now + delayMs, from.lastLosslessMs);
        from.lastLosslessMs = p.deliverAtMs;
        p.order = order++;
        wire.push_back(std::move(p));
        return;
    }
    if (Chance(faults.dropRate)) {
        ++stats.dropped;
        return;
    }
    bool duplicate = Chance(faults.duplicateRate);
    int64_t extra = 0;
    if (Chance(faults.reorderRate)) {
        ++stats.reordered;
        extra = faults.reorderDelayMs;
    }
    p.deliverAtMs = now + delayMs + extra;
    p.order = order++;
    if (duplicate) {
        ++stats.duplicated;
        Packet copy = p;
        // The copy skips the reorder delay, so when both faults hit, the copy comes on time and
        // the original trails it. It still counts as one in stats.packets.
        copy.deliverAtMs = now + delayMs;
        copy.order = order++;
        wire.push_back(std::move(copy));
    }
    wire.push_back(std::move(p));
}

void LoopbackNetwork::Impl::Pump() {
    int64_t now = NowMs();
    // With a resend interval of 0, unacknowledged messages are due again at every pump even while
    // the clock stands still, so such a pump may not be skipped.
    if (!dirty && now == pumpedMs && faults.resendAfterMs > 0)
        return;
    dirty = false;
    pumpedMs = now;
    for (auto& pipe : pipes)
        PumpPipe(*pipe, now);
    // A pipe is finished once both sides are closed and every local close
    // has gone out; its Link objects may still read what arrived.
    std::erase_if(pipes, [](const std::shared_ptr<Pipe>& p) {
        for (const End& e : p->ends) {
            if (e.state != LinkState::Closed)
                return false;
            if (e.closeRequested && !e.closeSent)
                return false;
        }
        return true;
    });
}

void LoopbackNetwork::Impl::PumpPipe(Pipe& pipe, int64_t now) {
    // Connect to an address without a listener still returns an open link; the failure shows only
    // here, at the first pump. Nothing is sent for such a pipe.
    if (pipe.unreachable) {
        End& client = pipe.ends[0];
        if (client.state == LinkState::Open) {
            client.state = LinkState::Closed;
            client.cause = LinkClose::Unreachable;
        }
        client.outbox.clear();
        return;
    }
    // Both ends send before either receives, so a message without delay crosses within a single
    // pump, whichever end pumps.
    for (int from = 0; from < 2; ++from) {
        End& e = pipe.ends[from];
        int to = 1 - from;
        for (auto& q : e.outbox) {
            Packet p;
            p.delivery = q.delivery;
            p.channel = q.channel;
            if (q.delivery == Delivery::Unreliable) {
                p.payload = std::move(q.payload);
                Transmit(pipe, to, std::move(p), true, faults.unreliableDelayMs);
            } else if (faults.lossyReliable) {
                p.sequenced = true;
                p.seq = e.nextSeq++;
                // Copied, not moved: the original goes into `unacked` on the next line for later
                // resends.
                p.payload = q.payload;
                e.unacked[p.seq] = Unacked{std::move(q.payload), q.channel, now};
                Transmit(pipe, to, std::move(p), true, faults.reliableDelayMs);
            } else {
                p.payload = std::move(q.payload);
                Transmit(pipe, to, std::move(p), false, faults.reliableDelayMs);
            }
        }
        e.outbox.clear();
        // Runs whether or not lossyReliable is still on, so sequenced messages already under way
        // are finished after it is switched off. With an interval of 50, a message last sent at
        // 100 goes out again at the first pump at 150 or later.
        for (auto& [seq, u] : e.unacked) {
            if (now - u.lastSentMs < faults.resendAfterMs)
                continue;
            Packet p;
            p.sequenced = true;
            p.seq = seq;
            p.channel = u.channel;
            p.payload = u.payload;
            u.lastSentMs = now;
            ++stats.resent;
            Transmit(pipe, to, std::move(p), true, faults.reliableDelayMs);
        }
        // The far end discards data once it has closed, so a Close that overtook a message still
        // being resent would lose it. Lossless messages need no such wait, as the Close travels
        // behind them in order.
        if (e.closeRequested && !e.closeSent && e.unacked.empty()) {
            Packet p;
            p.kind = PacketKind::Close;
            Transmit(pipe, to, std::move(p), false, faults.reliableDelayMs);
            e.closeSent = true;
        }
    }
    for (int at = 0; at < 2; ++at) {
        auto& wire = pipe.wire[at];
        due.clear();
        later.clear();
        for (auto& p : wire) {
            // Checked before the cut, so a cut strikes packets when they fall due, not when they
            // are sent. One sent during a cut gets through if the link is mended before its time.
            if (p.deliverAtMs > now) {
                later.push_back(std::move(p));
            } else if (cut || cutAddresses.count(pipe.remote)) {
                // Lossless traffic waits for the link to be mended; the rest is lost.
                if (p.holdable) {
                    later.push_back(std::move(p));
                } else {
                    ++stats.dropped;
                }
            } else {
                due.push_back(std::move(p));
            }
        }
        // Swapping keeps the storage of both vectors. `later` now holds the old wire's leftovers,
        // which is why it is cleared before each use.
        wire.swap(later);
        std::sort(due.begin(), due.end(), [](const Packet& a, const Packet& b) {
            return a.deliverAtMs != b.deliverAtMs ? a.deliverAtMs < b.deliverAtMs
                                                  : a.order < b.order;
        });
        for (auto& p : due) {
            Arrive(pipe, at, p);
            GiveBack(std::move(p.payload));  // what no one took
        }
    }
    // Sent after all arrivals, so one ack covers everything that an end received in this pump.
    for (int from = 0; from < 2; ++from) {
        if (pipe.ends[from].ackDue)
            SendAck(pipe, from);
    }
}

void LoopbackNetwork::Impl::Arrive(Pipe& pipe, int at, Packet& p) {
    End& e = pipe.ends[at];
    // Data for a closed or abandoned end is dropped, yet its sequence numbers still advance below
    // so that the acks stay right.
    bool takes = e.state == LinkState::Open && e.attached;
    auto deliver = [&](Packet& d) {
        if (takes)
            e.inbox.push_back(ReceivedMessage{std::move(d.payload), d.delivery, d.channel});
    };
    switch (p.kind) {
        case PacketKind::Close:
            // An end that closed itself first keeps Local as its cause. Messages already in the
            // inbox stay readable.
            if (e.state == LinkState::Open) {
                e.state = LinkState::Closed;
                e.cause = LinkClose::Remote;
            }
            return;
        case PacketKind::Ack: {
            auto& unacked = e.unacked;
            // Here `e` is the end that sent the data. An ack that comes late or twice does no
            // harm: it names only numbers that have arrived, and erasing a missing one does
            // nothing.
            unacked.erase(unacked.begin(), unacked.lower_bound(p.ackNext));
            for (uint32_t i = 0; i < 64; ++i) {
                if ((p.ackBits >> i) & 1)
                    unacked.erase(p.ackNext + 1 + i);
            }
            return;
        }
        case PacketKind::Data:
            break;
    }
    if (!p.sequenced) {
        deliver(p);
        return;
    }
    // Closed sides still acknowledge, so that the other side's close can go out.
    e.ackDue = true;
    // Tested after ackDue is set, so a duplicate is acknowledged again. Its resend may mean that
    // the earlier ack was lost, and without a new one the sender would go on resending.
    if (p.seq < e.nextExpected || e.early.count(p.seq))
        return;  // a duplicate
    e.early.emplace(p.seq, std::move(p));
    // Releases the run that is now complete. With 3 and 4 waiting and 2 expected, the arrival of 2
    // delivers 2, 3 and 4 and leaves 5 expected.
    while (!e.early.empty() && e.early.begin()->first == e.nextExpected) {
        deliver(e.early.begin()->second);
        e.early.erase(e.early.begin());
        ++e.nextExpected;
    }
}

void LoopbackNetwork::Impl::SendAck(Pipe& pipe, int from) {
    End& e = pipe.ends[from];
    e.ackDue = false;
    Packet p;
    p.kind = PacketKind::Ack;
    p.ackNext = e.nextExpected;
    for (const auto& entry : e.early) {
        // With 0, 1, 3 and 5 received, ackNext is 2; 3 gives offset 0 and 5 gives offset 2, so
        // ackBits is 5. `early` never holds nextExpected itself, so the subtraction cannot wrap.
        // Numbers past the 64 bits go unreported and are resent until a later ack covers them.
        uint32_t offset = entry.first - e.nextExpected - 1;
        if (offset < 64)
            p.ackBits |= uint64_t{1} << offset;
    }
    // Acks cross the faulty wire and are not resent themselves; a lost one is made good when the
    // data comes again.
    Transmit(pipe, 1 - from, std::move(p), true, faults.reliableDelayMs);
}

// [SECTION] Link

namespace {

class LoopbackLink final : public Link {
public:
    LoopbackLink(std::shared_ptr<LoopbackNetwork::Impl> net, std::shared_ptr<Pipe> pipe, int side)
        : net_(std::move(net)), pipe_(std::move(pipe)), side_(side) {}

    // What was sent before still goes out, since the network holds the pipe until the close is
    // through. That takes pumps from other links, as this one can no longer update.
    ~LoopbackLink() override {
        std::lock_guard lock(net_->mutex);
        net_->dirty = true;
        CloseLocked();
        End& e = pipe_->ends[side_];
        e.attached = false;
        e.inbox.clear();
        e.inboxHead = 0;
    }

    LinkState State() const override {
        std::lock_guard lock(net_->mutex);
        return pipe_->ends[side_].state;
    }

    LinkClose CloseCause() const override {
        std::lock_guard lock(net_->mutex);
        return pipe_->ends[side_].cause;
    }

    std::string CloseDetail() const override {
        // CloseCause takes the lock itself, so locking here as well would deadlock.
        return CloseCause() == LinkClose::Unreachable ? "nobody listens at that address" : "";
    }

    bool Send(std::span<const uint8_t> message, Delivery delivery, uint8_t channel) override {
        std::lock_guard lock(net_->mutex);
        net_->dirty = true;
        End& e = pipe_->ends[side_];
        if (e.state != LinkState::Open)
            return false;
        // Checked before a buffer is taken. False means that nothing was queued, and acks or a
        // pump must make room first.
        if (e.outbox.size() + e.unacked.size() >= kMaxQueued)
            return false;
        std::vector<uint8_t> bytes = net_->TakeBuffer();
        // Grown in powers of two, so that buffers going round settle soon.
        if (bytes.capacity() < message.size())
            bytes.reserve(std::bit_ceil(std::max<size_t>(message.size(), 64)));
        bytes.assign(message.begin(), message.end());
        e.outbox.push_back(Queued{std::move(bytes), delivery, channel});
        return true;
    }

    void Update() override {
        std::lock_guard lock(net_->mutex);
        net_->Pump();
    }

    // Does not look at the link's state, so messages that arrived before a remote close can still
    // be read after it.
    bool Receive(ReceivedMessage& out) override {
        std::lock_guard lock(net_->mutex);
        End& e = pipe_->ends[side_];
        if (e.inboxHead >= e.inbox.size())
            return false;
        ReceivedMessage& next = e.inbox[e.inboxHead++];
        // The caller's old buffer lands in the inbox slot and goes from there to the spare ones,
        // so `out` should be reused from call to call.
        std::swap(out.bytes, next.bytes);
        out.delivery = next.delivery;
        out.channel = next.channel;
        net_->GiveBack(std::move(next.bytes));
        if (e.inboxHead == e.inbox.size()) {
            e.inbox.clear();
            e.inboxHead = 0;
        }
        return true;
    }

    void Close() override {
        std::lock_guard lock(net_->mutex);
        net_->dirty = true;
        CloseLocked();
    }

private:
    void CloseLocked() {
        End& e = pipe_->ends[side_];
        // Keeps the first cause: closing again, or after the remote side did, changes nothing.
        if (e.state != LinkState::Open)
            return;
        e.state = LinkState::Closed;
        e.cause = LinkClose::Local;
        // The pump sends no Close on an unreachable pipe. A request there would stay unsent for
        // good, and the pipe would never be removed.
        e.closeRequested = !pipe_->unreachable;
    }

    std::shared_ptr<LoopbackNetwork::Impl> net_;
    std::shared_ptr<Pipe> pipe_;
    int side_;
};

// [SECTION] Acceptor

class LoopbackAcceptor final : public Acceptor {
public:
    LoopbackAcceptor(std::shared_ptr<LoopbackNetwork::Impl> net,
                     std::shared_ptr<ListenerState> state)
        : net_(std::move(net)), state_(std::move(state)) {}

    ~LoopbackAcceptor() override { Close(); }

    // Needs no lock: the endpoint is set before the acceptor exists and not changed afterwards.
    Endpoint LocalEndpoint() const override { return state_->endpoint; }

    std::unique_ptr<Link> Accept() override {
        std::lock_guard lock(net_->mutex);
        net_->dirty = true;
        if (state_->pending.empty())
            return nullptr;
        auto link = std::move(state_->pending.front());
        state_->pending.pop_front();
        return link;
    }

    void Close() override {
        std::deque<std::unique_ptr<Link>> dropped;
        {
            std::lock_guard lock(net_->mutex);
            net_->dirty = true;
            auto it = net_->listeners.find(state_->endpoint.ToString());
            // Close runs again from the destructor, and by then another listener may have taken
            // the same address; the comparison keeps that one registered.
            if (it != net_->listeners.end() && it->second == state_)
                net_->listeners.erase(it);
            dropped.swap(state_->pending);
        }
        // Destroyed unlocked: a link's destructor takes the network's lock.
    }

private:
    std::shared_ptr<LoopbackNetwork::Impl> net_;
    std::shared_ptr<ListenerState> state_;
};

}  // namespace

// [SECTION] Transport calls

LoopbackNetwork::LoopbackNetwork(ClockSource& clock, uint32_t seed)
    : impl_(std::make_shared<Impl>(clock, seed)) {}

LoopbackNetwork::~LoopbackNetwork() = default;

std::unique_ptr<Link> LoopbackNetwork::Connect(const Endpoint& remote, std::string& error) {
    (void)error;
    std::lock_guard lock(impl_->mutex);
    impl_->dirty = true;
    auto pipe = std::make_shared<Pipe>();
    pipe->remote = remote.ToString();
    auto it = impl_->listeners.find(pipe->remote);
    if (it == impl_->listeners.end()) {
        pipe->unreachable = true;
        // Marks the missing side as finished, so that the pipe can be removed as soon as the
        // connecting side closes.
        pipe->ends[1].state = LinkState::Closed;
        pipe->ends[1].attached = false;
    } else {
        // The accepting end is open from the start, so the peer may send before Accept is called;
        // the messages wait in that end's inbox.
        it->second->pending.push_back(std::make_unique<LoopbackLink>(impl_, pipe, 1));
    }
    impl_->pipes.push_back(pipe);
    return std::make_unique<LoopbackLink>(impl_, pipe, 0);
}

std::unique_ptr<Acceptor> LoopbackNetwork::Listen(const Endpoint& local, std::string& error) {
    std::lock_guard lock(impl_->mutex);
    impl_->dirty = true;
    Endpoint endpoint = local;
    if (endpoint.port == 0) {
        // Counts up from 40000 and passes over ports already listened on under the same name. The
        // acceptor's LocalEndpoint reports the one chosen.
        do {
            endpoint.port = impl_->nextPort++;
        } while (impl_->listeners.count(endpoint.ToString()));
    }
    std::string key = endpoint.ToString();
    if (impl_->listeners.count(key)) {
        error = "address in use: " + key;
        return nullptr;
    }
    auto state = std::make_shared<ListenerState>();
    state->endpoint = endpoint;
    impl_->listeners[key] = state;
    return std::make_unique<LoopbackAcceptor>(impl_, state);
}

// Packets already on the wire keep the delivery time they were given; the new delays and rates
// apply to later ones.
void LoopbackNetwork::SetFaults(const LoopbackFaults& faults) {
    std::lock_guard lock(impl_->mutex);
    impl_->dirty = true;
    impl_->faults = faults;
}

LoopbackFaults LoopbackNetwork::Faults() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->faults;
}

void LoopbackNetwork::SetCut(bool cut) {
    std::lock_guard lock(impl_->mutex);
    impl_->dirty = true;
    impl_->cut = cut;
}

// The address must match the text that Endpoint::ToString gives for the target. Mending it does
// not lift a cut of the whole network, as a packet passes only when neither applies.
void LoopbackNetwork::SetCut(const std::string& address, bool cut) {
    std::lock_guard lock(impl_->mutex);
    impl_->dirty = true;
    if (cut)
        impl_->cutAddresses.insert(address);
    else
        impl_->cutAddresses.erase(address);
}

bool LoopbackNetwork::IsCut() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->cut;
}

LoopbackStats LoopbackNetwork::Stats() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->stats;
}

// Finished pipes are removed by a pump, so one whose ends have both closed is still counted until
// the next Update.
size_t LoopbackNetwork::OpenConnections() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->pipes.size();
}

}  // namespace engine::realtime
