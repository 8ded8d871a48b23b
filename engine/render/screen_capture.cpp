/*
 * Models the screen as an in-memory pixel array and turns rectangles of it into PNG data. Painting
 * and reading both go through Buffer, which first matches the array to the current Screen size.
 * ReadPixels flips the bottom-up rows into the top-down order of RgbImage, and EncodePng writes
 * such an image as a signature, a header, the compressed rows and an end chunk.
 */
#include "engine/render/screen_capture.h"

#include <zlib.h>

#include <array>
#include <string_view>

#include "engine/core/statics.h"

namespace engine {
namespace {

constexpr Rgb kClearColour{49, 77, 121};

struct FrameBuffer {
    int32_t width = 0;
    int32_t height = 0;
    Rgb clear = kClearColour;
    std::vector<Rgb> pixels;  // bottom row first
};

FrameBuffer& Buffer() {
    static FrameBuffer buffer;
    static StaticReset reset{"engine.ScreenCapture", [] { buffer = FrameBuffer{}; }};
    // Follows the screen's size; a change of size starts it afresh.
    if (buffer.width != Screen::width() || buffer.height != Screen::height()) {
        buffer.width = Screen::width();
        buffer.height = Screen::height();
        // Painted pixels are lost here, but the colour last given to Clear fills the new array.
        // After a reset the size is 0 by 0, so the next call comes through here too.
        buffer.pixels.assign(static_cast<size_t>(buffer.width) * buffer.height, buffer.clear);
    }
    return buffer;
}

// Most significant byte first, as PNG requires: 300 becomes 0, 0, 1, 44.
void Append32(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 24));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

void Chunk(std::vector<uint8_t>& out, std::string_view type, const std::vector<uint8_t>& data) {
    Append32(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    // The checksum covers the type and the data but not the length, so it starts after the four
    // length bytes.
    const uLong crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
    Append32(out, static_cast<uint32_t>(crc));
}

}  // namespace

RgbImage ScreenCapture::ReadPixels(const ScreenRect& rect) {
    FrameBuffer& fb = Buffer();
    RgbImage image;
    image.width = rect.width > 0 ? static_cast<int32_t>(rect.width) : 0;
    image.height = rect.height > 0 ? static_cast<int32_t>(rect.height) : 0;
    image.pixels.resize(static_cast<size_t>(image.width) * image.height * 3);
    // With y0 = 10 and a height of 5, picture row 0 reads screen row 14 and picture row 4 reads
    // screen row 10.
    const auto x0 = static_cast<int32_t>(rect.x);
    const auto y0 = static_cast<int32_t>(rect.y);
    for (int32_t row = 0; row < image.height; ++row) {
        // The picture's top row is the rectangle's highest screen row.
        const int32_t y = y0 + image.height - 1 - row;
        for (int32_t col = 0; col < image.width; ++col) {
            const int32_t x = x0 + col;
            Rgb p{};
            if (x >= 0 && y >= 0 && x < fb.width && y < fb.height)
                p = fb.pixels[static_cast<size_t>(y) * fb.width + x];
            // Three bytes per pixel: in an image 4 wide, row 1, column 2 starts at byte (1 * 4 +
            // 2) * 3 = 18.
            uint8_t* out = &image.pixels[(static_cast<size_t>(row) * image.width + col) * 3];
            out[0] = p.r;
            out[1] = p.g;
            out[2] = p.b;
        }
    }
    return image;
}

void ScreenCapture::Clear(Rgb colour) {
    FrameBuffer& fb = Buffer();
    fb.clear = colour;
    fb.pixels.assign(fb.pixels.size(), colour);
}

void ScreenCapture::SetPixel(int32_t x, int32_t y, Rgb colour) {
    FrameBuffer& fb = Buffer();
    if (x >= 0 && y >= 0 && x < fb.width && y < fb.height)
        fb.pixels[static_cast<size_t>(y) * fb.width + x] = colour;
}

Rgb ScreenCapture::GetPixel(int32_t x, int32_t y) {
    FrameBuffer& fb = Buffer();
    if (x < 0 || y < 0 || x >= fb.width || y >= fb.height)
        return {};
    return fb.pixels[static_cast<size_t>(y) * fb.width + x];
}

std::vector<uint8_t> EncodePng(const RgbImage& image) {
    static constexpr std::array<uint8_t, 8> kSignature = {0x89, 'P',  'N',  'G',
                                                          '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> out(kSignature.begin(), kSignature.end());
    std::vector<uint8_t> header;
    Append32(header, static_cast<uint32_t>(image.width));
    Append32(header, static_cast<uint32_t>(image.height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit, RGB, deflate, no filter, no interlace
    Chunk(out, "IHDR", header);

    // Each row: the filter type 0 (none), then its bytes.
    const size_t stride = static_cast<size_t>(image.width) * 3;
    std::vector<uint8_t> raw;
    // One extra byte per row for the filter type: a 2 by 2 image takes (6 + 1) * 2 = 14 bytes.
    raw.reserve((stride + 1) * image.height);
    for (int32_t row = 0; row < image.height; ++row) {
        raw.push_back(0);
        const auto begin = image.pixels.begin() + static_cast<std::ptrdiff_t>(row * stride);
        raw.insert(raw.end(), begin, begin + static_cast<std::ptrdiff_t>(stride));
    }
    // compressBound gives the worst-case size for the buffer; compress2 then puts the real size in
    // its place, and the buffer is cut to that.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(size);
    compress2(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 6);
    packed.resize(size);
    Chunk(out, "IDAT", packed);
    Chunk(out, "IEND", {});
    return out;
}

}  // namespace engine
