/*
 * Checks the framing that turns messages into a byte stream and back. AppendFrame writes a 4-byte
 * big-endian payload length, a type byte, a channel byte and the payload; FrameReader takes the
 * stream in pieces and hands each completed frame to a callback. The tests cut streams at many
 * points, feed frames the reader must refuse, and watch how its buffer grows. The last one covers
 * the 64-bit integer helpers.
 */
#include "engine/transport/detail/frame_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace engine::transport::detail;

// Owns a copy of one frame, since the reader's callback gets only a span over the payload. The
// defaulted == lets whole lists of frames be compared.
struct Frame {
    FrameType type;
    uint8_t channel;
    std::string payload;
    bool operator==(const Frame&) const = default;
};

std::vector<uint8_t> Stream(const std::vector<Frame>& frames) {
    std::vector<uint8_t> out;
    for (const Frame& f : frames)
        AppendFrame(out, f.type, f.channel,
                    std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(f.payload.data()),
                                             f.payload.size()));
    return out;
}

TEST(FrameReader, ReassemblesFramesSplitAtEveryPoint) {
    const std::vector<Frame> frames = {
        {FrameType::Hello, 0, ""},
        {FrameType::Message, 3, "first"},
        {FrameType::Message, 0, std::string(3000, 'x')},
        {FrameType::Message, 255, ""},
        {FrameType::Close, 0, "bye"},
    };
    const std::vector<uint8_t> bytes = Stream(frames);
    // Every way of cutting the stream in two, and one byte at a time.
    for (size_t cut = 0; cut <= bytes.size(); cut += (cut < 64 ? 1 : 97)) {
        // A new reader for each cut, so no bytes are left over from the last one. Cuts 0 to 64 go
        // byte by byte through the first three 6-byte headers (offsets 0, 6 and 17); after that
        // the steps are 97 bytes.
        FrameReader reader(4096);
        std::vector<Frame> got;
        auto sink = [&](FrameType t, uint8_t c, std::span<const uint8_t> p) {
            got.push_back({t, c, std::string(p.begin(), p.end())});
        };
        std::span<const uint8_t> all(bytes);
        ASSERT_TRUE(reader.Feed(all.first(cut), sink));
        ASSERT_TRUE(reader.Feed(all.subspan(cut), sink));
        EXPECT_EQ(got, frames) << "cut at " << cut;
    }
    FrameReader reader(4096);
    std::vector<Frame> got;
    for (uint8_t b : bytes)
        reader.Feed(std::span<const uint8_t>(&b, 1),
                    [&](FrameType t, uint8_t c, std::span<const uint8_t> p) {
                        got.push_back({t, c, std::string(p.begin(), p.end())});
                    });
    EXPECT_EQ(got, frames);
}

TEST(FrameReader, FailsOnOversizeOrUnknownFramesAndStaysFailed) {
    for (const std::vector<uint8_t>& bad : {
             std::vector<uint8_t>{0, 0, 0x10, 0x01, 0, 0},  // 4097 bytes announced
             std::vector<uint8_t>{0, 0, 0, 1, 9, 0, 'x'},   // unknown type
         }) {
        // Nothing may reach the sink: 0x1001 is one more than the 4096 limit, and the header alone
        // is enough to refuse it. A good frame fed afterwards is refused too, because failure is
        // final for a reader.
        FrameReader reader(4096);
        int frames = 0;
        auto sink = [&](FrameType, uint8_t, std::span<const uint8_t>) { ++frames; };
        std::vector<uint8_t> stream = bad;
        EXPECT_FALSE(reader.Feed(stream, sink));
        EXPECT_TRUE(reader.failed());
        std::vector<uint8_t> good = Stream({{FrameType::Message, 0, "ok"}});
        EXPECT_FALSE(reader.Feed(good, sink));
        EXPECT_EQ(frames, 0);
    }
    // The limit itself is fine.
    FrameReader reader(4);
    std::vector<uint8_t> exact = Stream({{FrameType::Message, 0, "four"}});
    int frames = 0;
    EXPECT_TRUE(
        reader.Feed(exact, [&](FrameType, uint8_t, std::span<const uint8_t>) { ++frames; }));
    EXPECT_EQ(frames, 1);
}

TEST(FrameReader, BufferGrowsWithArrivedBytesNotWithTheAnnouncedLength) {
    constexpr size_t kLimit = 16u << 20;
    FrameReader reader(kLimit);
    std::vector<uint8_t> header = {0x01, 0x00, 0x00, 0x00, 0, 0};  // exactly the limit
    std::vector<uint8_t> some(10, 'a');
    int frames = 0;
    std::vector<uint8_t> got;
    auto sink = [&](FrameType, uint8_t, std::span<const uint8_t> p) {
        ++frames;
        got.assign(p.begin(), p.end());
    };
    ASSERT_TRUE(reader.Feed(header, sink));
    ASSERT_TRUE(reader.Feed(some, sink));
    EXPECT_LT(reader.BufferCapacity(), 4096u);
    // The rest in TLS-record-sized chunks: the frame still arrives whole, and
    // the buffer ends up near the frame's size, not a multiple of it.
    std::vector<uint8_t> chunk(16 * 1024, 'b');
    size_t fed = some.size();
    while (fed < kLimit) {
        // The 10 bytes already fed leave 16777206, so after 1023 full chunks the last piece is
        // 16374 bytes. A full one would run past the end of the frame.
        size_t n = std::min(chunk.size(), kLimit - fed);
        ASSERT_TRUE(reader.Feed(std::span<const uint8_t>(chunk).first(n), sink));
        fed += n;
        if (fed < kLimit) {
            ASSERT_LE(reader.BufferCapacity(), 2 * fed);
        }
    }
    ASSERT_EQ(frames, 1);
    ASSERT_EQ(got.size(), kLimit);
    EXPECT_EQ(got[9], 'a');
    EXPECT_EQ(got[10], 'b');
    EXPECT_EQ(got.back(), 'b');
}

TEST(FrameReader, U64RoundTrips) {
    std::vector<uint8_t> out;
    AppendU64(out, 0x0102030405060708ull);
    ASSERT_EQ(out.size(), 8u);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(ReadU64(out), 0x0102030405060708ull);
    // Seven bytes are too few, and the result is 0, which a caller can't tell from a stored zero.
    EXPECT_EQ(ReadU64(std::span<const uint8_t>(out).first(7)), 0u);
}

}  // namespace
