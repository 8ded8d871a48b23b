#pragma once
// Messages that arrived and wait for Receive. Buffers go round: Receive swaps
// the caller's buffer in, and the next arrival reuses it.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "engine/transport/message_link.h"

namespace engine::transport::detail {

class InboundQueue {
public:
    void Push(std::span<const uint8_t> bytes, bool reliable, uint8_t channel);
    bool Pop(ReceivedMessage& out);
    size_t bytes() const { return bytes_; }
    bool empty() const { return queue_.empty(); }

private:
    std::deque<ReceivedMessage> queue_;
    std::vector<std::vector<uint8_t>> spare_;
    size_t bytes_ = 0;
};

}  // namespace engine::transport::detail
