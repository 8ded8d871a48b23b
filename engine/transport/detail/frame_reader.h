#pragma once
// The framing of messages on a byte stream (the QUIC stream, the TLS stream):
//
//   u32 payload length (big-endian) | u8 type | u8 channel | payload
//
// QUIC uses only Hello (the client's first frame, so that the server learns
// the stream before the client has anything to say) and Message. TLS over TCP
// also carries its keep-alive, round-trip probes and close in frames, since
// TCP has none of its own that the application sees:
//   Ping / Pong: empty, a Ping answered by a Pong;
//   Close:       u64 application code, then the reason text.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace engine::transport::detail {

enum class FrameType : uint8_t { Message = 0, Hello = 1, Ping = 2, Pong = 3, Close = 4 };
constexpr uint8_t kLastFrameType = 4;
constexpr size_t kFrameHeaderBytes = 6;
// Longest close reason sent or kept (QUIC keeps 1024 of what it receives).
constexpr size_t kMaxReasonBytes = 1024;

void AppendFrame(std::vector<uint8_t>& out, FrameType type, uint8_t channel,
                 std::span<const uint8_t> payload);
void AppendU64(std::vector<uint8_t>& out, uint64_t value);
uint64_t ReadU64(std::span<const uint8_t> in);  // the first 8 bytes; 0 if fewer

// Cuts a byte stream into frames. A frame that lies whole inside the fed bytes
// is handed over in place; only frames split across feeds are copied, into a
// buffer that grows with the bytes that arrived, never with the length a
// header announces (a peer could announce the limit and send nothing).
class FrameReader {
public:
    explicit FrameReader(size_t maxPayload) : maxPayload_(maxPayload) {}

    // Calls onFrame(FrameType, uint8_t channel, std::span<const uint8_t>) for
    // each complete frame. False, with the rest ignored, on a frame longer than
    // the limit or of an unknown type; the reader stays failed.
    template <class OnFrame>
    bool Feed(std::span<const uint8_t> data, OnFrame&& onFrame);

    bool failed() const { return failed_; }
    // Memory held for a frame split across feeds.
    size_t BufferCapacity() const { return payload_.capacity(); }

private:
    bool TakeHeader(const uint8_t* header);

    size_t maxPayload_;
    bool failed_ = false;
    uint8_t header_[kFrameHeaderBytes] = {};
    size_t headerFill_ = 0;
    bool inPayload_ = false;  // header read, payload incomplete
    FrameType type_ = FrameType::Message;
    uint8_t channel_ = 0;
    size_t need_ = 0;  // payload bytes still missing
    std::vector<uint8_t> payload_;
};

template <class OnFrame>
bool FrameReader::Feed(std::span<const uint8_t> data, OnFrame&& onFrame) {
    while (!failed_ && !data.empty()) {
        if (!inPayload_) {
            if (headerFill_ == 0 && data.size() >= kFrameHeaderBytes) {
                if (!TakeHeader(data.data()))
                    return false;
                data = data.subspan(kFrameHeaderBytes);
                if (data.size() >= need_) {  // whole frame in place
                    onFrame(type_, channel_, data.first(need_));
                    data = data.subspan(need_);
                    continue;
                }
            } else {
                size_t take = std::min(kFrameHeaderBytes - headerFill_, data.size());
                std::copy_n(data.begin(), take, header_ + headerFill_);
                headerFill_ += take;
                data = data.subspan(take);
                if (headerFill_ < kFrameHeaderBytes)
                    return true;
                headerFill_ = 0;
                if (!TakeHeader(header_))
                    return false;
            }
            inPayload_ = true;
            payload_.clear();
            if (need_ == 0) {
                inPayload_ = false;
                onFrame(type_, channel_, std::span<const uint8_t>());
                continue;
            }
        }
        size_t take = std::min(need_, data.size());
        payload_.insert(payload_.end(), data.begin(), data.begin() + take);
        need_ -= take;
        data = data.subspan(take);
        if (need_ == 0) {
            inPayload_ = false;
            onFrame(type_, channel_, std::span<const uint8_t>(payload_));
        }
    }
    return !failed_;
}

}  // namespace engine::transport::detail
