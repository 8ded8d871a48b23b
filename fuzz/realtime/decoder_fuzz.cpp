// Feeds arbitrary bytes to the realtime decoder, as a message and as a bare
// value. Besides the sanitizers' checks it holds the codec to its promises:
// whatever decodes encodes again, decodes back to an equal value, and the
// second encoding is byte for byte the first (the encoder's form is stable).

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "engine/realtime/codec.h"

namespace rt = engine::realtime;

namespace {

template <class T>
void CheckRoundTrip(const T& decoded, rt::CodecResult (*encode)(const T&, std::vector<uint8_t>&),
                    rt::CodecResult (*decode)(std::span<const uint8_t>, T&)) {
    std::vector<uint8_t> once;
    if (!encode(decoded, once))
        std::abort();
    T again;
    if (!decode(once, again) || !(again == decoded))
        std::abort();
    std::vector<uint8_t> twice;
    if (!encode(again, twice) || twice != once)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> input(data, size);

    rt::Message message;
    if (rt::DecodeMessage(input, message)) {
        CheckRoundTrip<rt::Message>(message, rt::EncodeMessage, rt::DecodeMessage);
    }

    rt::Value value;
    if (rt::DecodeValue(input, value)) {
        CheckRoundTrip<rt::Value>(value, rt::EncodeValue, rt::DecodeValue);
        // The log form walks every value too.
        if (value.ToString().empty())
            std::abort();
    }
    return 0;
}
