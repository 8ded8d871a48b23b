/*
 * Queues received messages and keeps a running total of their bytes, while recycling buffers
 * between Pop and Push to spare allocations.
 */
#include "engine/transport/detail/inbound_queue.h"

#include <utility>

namespace engine::transport::detail {

namespace {
constexpr size_t kMaxSpare = 64;
constexpr size_t kMaxSpareCapacity = 64 * 1024;  // big buffers are not worth keeping
}  // namespace

void InboundQueue::Push(std::span<const uint8_t> bytes, bool reliable, uint8_t channel) {
    ReceivedMessage& message = queue_.emplace_back();
    if (!spare_.empty()) {
        message.bytes = std::move(spare_.back());
        spare_.pop_back();
    }
    message.bytes.assign(bytes.begin(), bytes.end());
    message.reliable = reliable;
    message.channel = channel;
    bytes_ += bytes.size();
}

bool InboundQueue::Pop(ReceivedMessage& out) {
    if (queue_.empty())
        return false;
    ReceivedMessage& front = queue_.front();
    // Subtracted before the swap, since afterwards front.bytes is the caller's old buffer, whose
    // size has nothing to do with the total.
    bytes_ -= front.bytes.size();
    std::swap(out.bytes, front.bytes);
    out.reliable = front.reliable;
    out.channel = front.channel;
    // A buffer without capacity would save the next Push nothing.
    if (spare_.size() < kMaxSpare && front.bytes.capacity() <= kMaxSpareCapacity &&
        front.bytes.capacity() > 0)
        spare_.push_back(std::move(front.bytes));
    queue_.pop_front();
    return true;
}

}  // namespace engine::transport::detail
