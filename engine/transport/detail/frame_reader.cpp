/*
 * Builds outgoing frames and big-endian numbers at the end of a byte buffer, and decodes the fixed
 * six-byte header for Feed, which then collects the payload.
 */
#include "engine/transport/detail/frame_reader.h"

namespace engine::transport::detail {

void AppendFrame(std::vector<uint8_t>& out, FrameType type, uint8_t channel,
                 std::span<const uint8_t> payload) {
    uint32_t length = static_cast<uint32_t>(payload.size());
    // A 300-byte payload gives the length bytes 0, 0, 1, 44; the header itself is not counted.
    const uint8_t header[kFrameHeaderBytes] = {
        static_cast<uint8_t>(length >> 24), static_cast<uint8_t>(length >> 16),
        static_cast<uint8_t>(length >> 8),  static_cast<uint8_t>(length),
        static_cast<uint8_t>(type),         channel};
    out.insert(out.end(), header, header + kFrameHeaderBytes);
    out.insert(out.end(), payload.begin(), payload.end());
}

void AppendU64(std::vector<uint8_t>& out, uint64_t value) {
    for (int shift = 56; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

uint64_t ReadU64(std::span<const uint8_t> in) {
    if (in.size() < 8)
        return 0;
    uint64_t value = 0;
    for (size_t i = 0; i < 8; ++i)
        value = value << 8 | in[i];
    return value;
}

bool FrameReader::TakeHeader(const uint8_t* header) {
    size_t length = static_cast<size_t>(header[0]) << 24 | static_cast<size_t>(header[1]) << 16 |
                    static_cast<size_t>(header[2]) << 8 | header[3];
    // Both fields are checked before any is stored, so type_ holds a known type and need_ stays
    // within the limit.
    if (length > maxPayload_ || header[4] > kLastFrameType) {
        failed_ = true;
        return false;
    }
    type_ = static_cast<FrameType>(header[4]);
    channel_ = header[5];
    need_ = length;
    return true;
}

}  // namespace engine::transport::detail
