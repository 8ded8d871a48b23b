// Feeds a byte stream to the transports' frame reader whole and cut into the
// places the fuzzer chose. Both must hand over the same frames and fail alike, and
// what they hand over must be exactly the stream: the frames, framed again,
// are its prefix; what is left is an unfinished frame, or on failure the
// header of one that is too long or of an unknown type.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/transport/detail/frame_reader.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/transport_frames/frames_input.h"

namespace td = engine::transport::detail;

namespace {

struct Frame {
    td::FrameType type;
    uint8_t channel;
    std::vector<uint8_t> payload;
    bool operator==(const Frame&) const = default;
};

struct Outcome {
    std::vector<Frame> frames;
    bool ok = true;
};

Outcome Run(size_t limit, std::span<const uint8_t> stream, const std::vector<size_t>& cuts) {
    td::FrameReader reader(limit);
    Outcome out;
    auto sink = [&](td::FrameType type, uint8_t channel, std::span<const uint8_t> payload) {
        out.frames.push_back({type, channel, {payload.begin(), payload.end()}});
    };
    size_t from = 0;
    for (size_t cut : cuts) {
        const bool fed = reader.Feed(stream.subspan(from, cut - from), sink);
        FUZZ_CHECK(out.ok || !fed);  // once failed, every feed says so
        out.ok = out.ok && fed;
        from = cut;
    }
    const bool fed = reader.Feed(stream.subspan(from), sink);
    FUZZ_CHECK(out.ok || !fed);
    out.ok = out.ok && fed;
    FUZZ_CHECK(reader.failed() != out.ok);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::frames::Input in = fuzz::frames::Parse(std::span<const uint8_t>(data, size));

    const Outcome whole = Run(in.limit, in.stream, {});
    const Outcome split = Run(in.limit, in.stream, in.cuts);
    FUZZ_CHECK(whole.frames == split.frames && whole.ok == split.ok);

    std::vector<uint8_t> again;
    for (const Frame& f : whole.frames) {
        FUZZ_CHECK(f.payload.size() <= in.limit);
        td::AppendFrame(again, f.type, f.channel, f.payload);
        if (f.type == td::FrameType::Close && f.payload.size() >= 8) {
            std::vector<uint8_t> code;
            td::AppendU64(code, td::ReadU64(f.payload));
            FUZZ_CHECK(std::equal(code.begin(), code.end(), f.payload.begin()));
        }
    }
    FUZZ_CHECK(again.size() <= in.stream.size() &&
               std::equal(again.begin(), again.end(), in.stream.begin()));

    const std::span<const uint8_t> rest = in.stream.subspan(again.size());
    if (rest.size() >= td::kFrameHeaderBytes) {
        const size_t length = static_cast<size_t>(rest[0]) << 24 |
                              static_cast<size_t>(rest[1]) << 16 |
                              static_cast<size_t>(rest[2]) << 8 | rest[3];
        const bool refused = length > in.limit || rest[4] > td::kLastFrameType;
        FUZZ_CHECK(whole.ok != refused);
        // No whole frame is left behind.
        FUZZ_CHECK(!whole.ok || rest.size() < td::kFrameHeaderBytes + length);
    } else {
        FUZZ_CHECK(whole.ok);  // no failure without a header to blame
    }
    return 0;
}
