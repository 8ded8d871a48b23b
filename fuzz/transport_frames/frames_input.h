#pragma once
// The frame reader fuzzer's input: the reader's payload limit, where the
// stream is cut into feeds, then the stream itself.
//
//   u16 limit (big-endian) | u8 cut count | cut count x u16 offsets | stream

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace fuzz::frames {

struct Input {
    size_t limit = 0;
    std::vector<size_t> cuts;  // ascending offsets into the stream
    std::span<const uint8_t> stream;
};

inline Input Parse(std::span<const uint8_t> data) {
    Input in;
    if (data.size() < 3)
        return in;
    in.limit = static_cast<size_t>(data[0]) << 8 | data[1];
    const size_t count = std::min<size_t>(data[2], (data.size() - 3) / 2);
    std::span<const uint8_t> offsets = data.subspan(3, count * 2);
    in.stream = data.subspan(3 + count * 2);
    for (size_t i = 0; i < count; ++i) {
        const size_t at = static_cast<size_t>(offsets[2 * i]) << 8 | offsets[2 * i + 1];
        in.cuts.push_back(std::min(at, in.stream.size()));
    }
    std::sort(in.cuts.begin(), in.cuts.end());
    return in;
}

inline void Write(std::vector<uint8_t>& out, uint16_t limit, const std::vector<uint16_t>& cuts,
                  std::span<const uint8_t> stream) {
    out.push_back(static_cast<uint8_t>(limit >> 8));
    out.push_back(static_cast<uint8_t>(limit));
    out.push_back(static_cast<uint8_t>(cuts.size()));
    for (uint16_t c : cuts) {
        out.push_back(static_cast<uint8_t>(c >> 8));
        out.push_back(static_cast<uint8_t>(c));
    }
    out.insert(out.end(), stream.begin(), stream.end());
}

}  // namespace fuzz::frames
