/*
 * Computes repeatable 3D gradient noise. Noise finds the unit cell holding the point, hashes the
 * cell's eight corners through the shared permutation table, and blends each corner's Grad value
 * with weights from Fade. The table is built on first use and only read after that.
 */
#include "engine/core/perlin.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace engine {
namespace {

// A fixed permutation of 0..255, doubled so lookups need no wrap.
const std::array<uint8_t, 512>& Permutation() {
    static const std::array<uint8_t, 512> table = [] {
        std::array<uint8_t, 256> p{};
        for (int i = 0; i < 256; ++i)
            p[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
        // A fixed-seed shuffle (xorshift), so every run draws the same noise.
        uint32_t s = 0x9E3779B9u;
        // Swaps each entry with one at or below it, so the table stays a permutation: each of
        // 0..255 appears exactly once.
        for (int i = 255; i > 0; --i) {
            s ^= s << 13;
            s ^= s >> 17;
            s ^= s << 5;
            const auto j = static_cast<size_t>(s % static_cast<uint32_t>(i + 1));
            std::swap(p[static_cast<size_t>(i)], p[j]);
        }
        std::array<uint8_t, 512> out{};
        for (size_t i = 0; i < 512; ++i)
            out[i] = p[i & 255];
        return out;
    }();
    return table;
}

// Slope and curvature are zero at t = 0 and t = 1, so neighbouring cells meet without a crease.
// Fade(0.5) is 0.5.
float Fade(float t) {
    return t * t * t * (t * (t * 6 - 15) + 10);
}

float Lerp(float t, float a, float b) {
    return a + t * (b - a);
}

// The low four bits of the hash pick two of the coordinates and their signs: 0 gives x + y, 13
// gives -y + z.
float Grad(int hash, float x, float y, float z) {
    const int h = hash & 15;
    const float u = h < 8 ? x : y;
    const float v = h < 4 ? y : (h == 12 || h == 14 ? x : z);
    return ((h & 1) ? -u : u) + ((h & 2) ? -v : v);
}

}  // namespace

float Perlin::Noise(float x, float y, float z) {
    const auto& p = Permutation();
    const float fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
    // The mask also wraps negative cells, -1 becoming 255, so the pattern repeats every 256 units
    // on each axis.
    const int X = static_cast<int>(fx) & 255, Y = static_cast<int>(fy) & 255,
              Z = static_cast<int>(fz) & 255;
    x -= fx;
    y -= fy;
    z -= fz;
    const float u = Fade(x), v = Fade(y), w = Fade(z);
    // Each sum is at most 255 + 255 = 510, so even the + 1 lookups stay within the table's 512
    // entries.
    const int A = p[static_cast<size_t>(X)] + Y, AA = p[static_cast<size_t>(A)] + Z,
              AB = p[static_cast<size_t>(A + 1)] + Z;
    const int B = p[static_cast<size_t>(X + 1)] + Y, BA = p[static_cast<size_t>(B)] + Z,
              BB = p[static_cast<size_t>(B + 1)] + Z;
    auto P = [&](int i) { return static_cast<int>(p[static_cast<size_t>(i)]); };
    return Lerp(
        w,
        Lerp(v, Lerp(u, Grad(P(AA), x, y, z), Grad(P(BA), x - 1, y, z)),
             Lerp(u, Grad(P(AB), x, y - 1, z), Grad(P(BB), x - 1, y - 1, z))),
        Lerp(v, Lerp(u, Grad(P(AA + 1), x, y, z - 1), Grad(P(BA + 1), x - 1, y, z - 1)),
             Lerp(u, Grad(P(AB + 1), x, y - 1, z - 1), Grad(P(BB + 1), x - 1, y - 1, z - 1))));
}

}  // namespace engine
