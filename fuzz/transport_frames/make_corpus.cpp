// Writes the frame reader fuzzer's seed corpus: the streams the transports
// send (the QUIC hello and messages, the TLS link's ping, pong and close),
// whole and cut at the places a socket read can cut them.
//   transport_frames_fuzz_corpus <folder>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "engine/realtime/codec.h"
#include "engine/transport/detail/frame_reader.h"
#include "fuzz/corpus_writer.h"
#include "fuzz/transport_frames/frames_input.h"
#include "tests/support/realtime_samples.h"

namespace td = engine::transport::detail;

namespace {

std::span<const uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace

int main(int argc, char** argv) {
    const auto folder = fuzz::CorpusFolder(argc, argv);
    if (!folder)
        return 2;

    // Messages as the realtime peer sends them.
    std::vector<uint8_t> messages;
    td::AppendFrame(messages, td::FrameType::Hello, 0, {});
    uint8_t channel = 0;
    for (const auto& m : test::realtime::SampleMessages()) {
        std::vector<uint8_t> encoded;
        if (!engine::realtime::EncodeMessage(m, encoded))
            return 1;
        td::AppendFrame(messages, td::FrameType::Message, channel++ % 3, encoded);
    }
    // The TLS link's own frames, ending in a close with a code and reason.
    std::vector<uint8_t> control;
    td::AppendFrame(control, td::FrameType::Ping, 0, {});
    td::AppendFrame(control, td::FrameType::Pong, 0, {});
    std::vector<uint8_t> close;
    td::AppendU64(close, 4001);
    const std::string_view reason = "server shutting down";
    close.insert(close.end(), reason.begin(), reason.end());
    td::AppendFrame(control, td::FrameType::Close, 0, close);
    // A frame announcing more than the reader takes.
    std::vector<uint8_t> oversize;
    td::AppendFrame(oversize, td::FrameType::Message, 0, Bytes(std::string(300, 'x')));

    struct Seed {
        const char* name;
        uint16_t limit;
        std::vector<uint16_t> cuts;
        const std::vector<uint8_t>& stream;
    };
    const uint16_t mid = static_cast<uint16_t>(messages.size() / 2);
    const Seed seeds[] = {
        {"messages-whole", 16384, {}, messages},
        {"messages-cut-in-headers", 16384, {1, 3, 5, 7, 11}, messages},
        {"messages-cut-mid", 16384, {mid, static_cast<uint16_t>(mid + 1)}, messages},
        {"control-whole", 1024, {}, control},
        {"control-bytewise", 1024, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, control},
        {"oversize", 256, {4}, oversize},
    };
    int written = 0;
    for (const Seed& s : seeds) {
        std::vector<uint8_t> bytes;
        fuzz::frames::Write(bytes, s.limit, s.cuts, s.stream);
        if (!fuzz::WriteSeed(*folder / s.name, bytes))
            return 1;
        ++written;
    }
    std::printf("%d seeds in %s\n", written, folder->string().c_str());
    return 0;
}
