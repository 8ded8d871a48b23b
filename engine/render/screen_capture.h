#pragma once
// Reading back what the screen shows, and PNG encoding. The headless
// client draws nothing yet, so its frame buffer holds the clear colour
// unless something paints into it (tests do); a rectangle is read in whole
// pixels with the origin at the bottom left, and what lies outside the
// screen reads as black.

#include <cstdint>
#include <vector>

#include "engine/render/screen.h"

namespace engine {

// 24-bit RGB, rows from the top of the picture down.
struct RgbImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;  // width * height * 3 bytes
};

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

class ScreenCapture {
public:
    // The rectangle's pixels; its size is its width and height cut to
    // whole pixels (300.7 x 200.2 reads 300 x 200).
    static RgbImage ReadPixels(const ScreenRect& rect);

    // [SECTION] The headless frame buffer, as large as the screen.
    static void Clear(Rgb colour);
    // Pixel (x, y) counted from the bottom left; outside the screen nothing.
    static void SetPixel(int32_t x, int32_t y, Rgb colour);
    static Rgb GetPixel(int32_t x, int32_t y);
};

// The picture as a PNG file (8-bit RGB, no interlace).
std::vector<uint8_t> EncodePng(const RgbImage& image);

}  // namespace engine
