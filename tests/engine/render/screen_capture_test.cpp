/*
 * Paints pixels into the captured screen, reads rectangles back and checks the PNG encoder's
 * bytes. Screen coordinates count up from the bottom while the image stores its top row first, so
 * reading flips the rows. The PNG is taken apart here with zlib rather than with engine code, so
 * an error in the encoder cannot cancel itself out.
 */
#include "engine/render/screen_capture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "tests/support/fresh_engine.h"

namespace {

using engine::Rgb;
using engine::ScreenCapture;

// Each byte is widened to unsigned before its shift; as a plain int, a byte of 0x80 or more
// shifted by 24 would reach the sign bit. The caller must have four bytes from at on.
uint32_t Be32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// The chunks of a PNG file: type and data, each checked against its CRC.
std::vector<std::pair<std::string, std::vector<uint8_t>>> Chunks(const std::vector<uint8_t>& png) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> out;
    // The chunks begin after the 8-byte PNG signature.
    size_t at = 8;
    // A chunk takes 12 bytes besides its data: 4 each for length, type and CRC.
    while (at + 12 <= png.size()) {
        const uint32_t length = Be32(png, at);
        const std::string type(png.begin() + at + 4, png.begin() + at + 8);
        std::vector<uint8_t> data(png.begin() + at + 8, png.begin() + at + 8 + length);
        // The CRC covers the type and the data but not the length field, hence length + 4 from the
        // type on.
        const uLong crc = crc32(0, png.data() + at + 4, length + 4);
        EXPECT_EQ(Be32(png, at + 8 + length), static_cast<uint32_t>(crc)) << type;
        out.emplace_back(type, std::move(data));
        at += 12 + length;
    }
    EXPECT_EQ(at, png.size());
    return out;
}

class ScreenCaptureTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
};

TEST_F(ScreenCaptureTest, ARectangleReadsWholePixelsTopRowFirstAndBlackOffScreen) {
    engine::Screen::SetResolution(8, 6, false);
    ScreenCapture::Clear({1, 2, 3});
    ScreenCapture::SetPixel(2, 1, {200, 0, 0});  // inside the rectangle, its bottom row
    ScreenCapture::SetPixel(3, 3, {0, 200, 0});  // its top row
    // Fractions are dropped from place and size alike: this reads x 2 to 4 and y 1 to 3, three by
    // three pixels.
    const auto image = ScreenCapture::ReadPixels({2.9f, 1.2f, 3.7f, 3.9f});
    ASSERT_EQ(image.width, 3);
    ASSERT_EQ(image.height, 3);
    auto at = [&](int col, int row) {
        const uint8_t* p = &image.pixels[(row * image.width + col) * 3];
        return Rgb{p[0], p[1], p[2]};
    };
    // Screen pixel (2, 1) is column 0 of the lowest row, image row 2; pixel (3, 3) becomes column
    // 1 of row 0.
    EXPECT_EQ(at(0, 2), (Rgb{200, 0, 0}));
    EXPECT_EQ(at(1, 0), (Rgb{0, 200, 0}));
    EXPECT_EQ(at(2, 1), (Rgb{1, 2, 3}));

    // On an 8 by 6 screen this covers x 6 to 9 and y 4 to 7. The first image pixel is (6, 7),
    // above the screen and black; the bottom left is (6, 4), which has the clear colour.
    const auto offScreen = ScreenCapture::ReadPixels({6, 4, 4, 4});
    EXPECT_EQ(offScreen.pixels[0], 0) << "beyond the top right";
    EXPECT_EQ(offScreen.pixels[(3 * 4 + 0) * 3], 1) << "the bottom left is on screen";
}

TEST_F(ScreenCaptureTest, ThePngHoldsThePicturesSizeAndRowsExactly) {
    engine::RgbImage image{3, 2, {}};
    for (int i = 0; i < 18; ++i)
        image.pixels.push_back(static_cast<uint8_t>(i * 13));
    const auto png = engine::EncodePng(image);
    ASSERT_GE(png.size(), 8u);
    EXPECT_EQ(std::vector<uint8_t>(png.begin(), png.begin() + 8),
              (std::vector<uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}));
    const auto chunks = Chunks(png);
    // Three chunks mean that all pixel data sits in one, so chunk 1 can be inflated alone.
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].first, "IHDR");
    EXPECT_EQ(Be32(chunks[0].second, 0), 3u);
    EXPECT_EQ(Be32(chunks[0].second, 4), 2u);
    EXPECT_EQ(chunks[0].second[8], 8) << "bit depth";
    EXPECT_EQ(chunks[0].second[9], 2) << "colour type RGB";
    EXPECT_EQ(chunks[2].first, "IEND");

    // Each row is one filter byte and 3 * 3 colour bytes, so two rows make 20.
    std::vector<uint8_t> raw(2 * (1 + 9));
    uLongf size = raw.size();
    ASSERT_EQ(uncompress(raw.data(), &size, chunks[1].second.data(), chunks[1].second.size()),
              Z_OK);
    ASSERT_EQ(size, raw.size());
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(raw[row * 10], 0) << "filter type";
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(raw[row * 10 + 1 + i], image.pixels[row * 9 + i]);
    }
}

}  // namespace
