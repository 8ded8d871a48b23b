#pragma once
// A text hash that gives the same value in every run and every build, for
// identities that are stored on the device (std::hash may differ between
// runs of other standard libraries and between builds). FNV-1a, 32 bits,
// over the text's bytes.

#include <cstdint>
#include <string_view>

namespace game {

constexpr int32_t StableHash(std::string_view text) {
    uint32_t h = 2166136261u;
    for (char c : text) {
        h ^= static_cast<uint8_t>(c);
        h *= 16777619u;
    }
    return static_cast<int32_t>(h);
}

// The two 32-bit halves of a 64-bit value combined by exclusive or.
constexpr int32_t HashInt64(int64_t value) {
    const auto u = static_cast<uint64_t>(value);
    return static_cast<int32_t>(static_cast<uint32_t>(u) ^ static_cast<uint32_t>(u >> 32));
}

}  // namespace game
