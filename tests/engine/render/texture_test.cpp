#include "engine/render/texture.h"
#include "tests/engine/render/test_images.h"

#include <gtest/gtest.h>

#include <random>

using namespace av;
using namespace av::test;

namespace {

TEST(Texture, ANewTextureHasItsSizeFormatAndNoMipmaps)
{
    Texture dxt(4, 4, PixelFormat::DXT1);
    EXPECT_EQ(dxt.width(), 4);
    EXPECT_EQ(dxt.height(), 4);
    EXPECT_EQ(dxt.format(), PixelFormat::DXT1);
    EXPECT_FALSE(dxt.has_mipmaps());
    EXPECT_EQ(dxt.pixels().size(), 8u); // one block
    EXPECT_EQ(Texture(5, 3, PixelFormat::DXT1).pixels().size(), 16u); // blocks cover partial edges
    EXPECT_EQ(Texture(5, 3, PixelFormat::RGBA8).pixels().size(), 60u);
}

TEST(Texture, PngAndJpegDecodeIntoRgba8WithTheImagesSize)
{
    struct Case {
        const char* name;
        std::string file;
        int w, h;
    };
    const Case cases[] = {
        {"png rgb", png(8, 6, 3), 8, 6},
        {"png with alpha", png(3, 5, 4), 3, 5},
        {"png grey", png(2, 2, 1), 2, 2},
        {"jpeg", jpeg(16, 9), 16, 9},
        {"png at the bound", png(4096, 1, 1), 4096, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Texture t(4, 4, PixelFormat::DXT1);
        std::string error;
        ASSERT_TRUE(t.load_image(bytes(c.file), &error)) << error;
        EXPECT_EQ(t.width(), c.w);
        EXPECT_EQ(t.height(), c.h);
        EXPECT_EQ(t.format(), PixelFormat::RGBA8);
        EXPECT_EQ(t.pixels().size(), static_cast<std::size_t>(c.w * c.h * 4));
        EXPECT_FALSE(t.has_mipmaps());
    }
    // The pixels are the image's: the first pixel of the RGB gradient, opaque.
    Texture t(4, 4, PixelFormat::DXT1);
    ASSERT_TRUE(t.load_image(bytes(png(2, 1, 3))));
    EXPECT_EQ(std::vector<std::uint8_t>(t.pixels().begin(), t.pixels().begin() + 8),
              (std::vector<std::uint8_t>{0, 7, 14, 255, 21, 28, 35, 255}));
}

// What the renderer gets: the pixels themselves up to 2048 a side; a larger image
// halved, each pixel the mean of the four it covers (a side of 1 stays 1).
TEST(Texture, AnImageOfMoreThan2048ASideIsDrawnHalved)
{
    Texture small(4, 4, PixelFormat::DXT1);
    ASSERT_TRUE(small.load_image(bytes(png(2048, 3, 3))));
    EXPECT_EQ(small.drawn().width, 2048);
    EXPECT_EQ(small.drawn().pixels.data(), small.pixels().data());

    Texture wide(4, 4, PixelFormat::DXT1);
    ASSERT_TRUE(wide.load_image(bytes(png(4096, 1, 1))));
    const Texture::Drawn d = wide.drawn();
    EXPECT_EQ(d.width, 2048);
    EXPECT_EQ(d.height, 1);
    ASSERT_EQ(d.pixels.size(), 2048u * 4u);
    const auto& px = wide.pixels(); // grey 0, 7, 14, 21...: the first drawn pixel is the mean of 0 and 7
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(d.pixels[c], (px[c] + px[c] + px[4 + c] + px[4 + c] + 2) / 4);
    EXPECT_EQ(d.pixels[3], 255);
}

TEST(Texture, WhatIsNotAnAcceptedImageLeavesTheTextureAsItWas)
{
    const std::string good = png(8, 8);
    std::string bmp = "BM" + std::string(60, '\0');
    std::string gif = "GIF89a" + std::string(20, '\0');
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"nothing", "", "no image data"},
        {"html", "<!DOCTYPE html><html></html>", "neither a PNG nor a JPEG"},
        {"bmp", bmp, "neither a PNG nor a JPEG"},
        {"gif", gif, "neither a PNG nor a JPEG"},
        {"truncated png", good.substr(0, good.size() / 2), "cannot be"},
        {"png header only", good.substr(0, 8), "cannot be"},
        // A JPEG's faults are named as a JPEG decoder finds them, never as a PNG's.
        {"jpeg mark only", jpeg(8, 8).substr(0, 3) + std::string(40, 'x'), "the image cannot be read: unknown marker"},
        {"truncated jpeg", jpeg(8, 8).substr(0, 200), "the image cannot be decoded: "},
        // A Huffman table that claims 16 x 255 codes, which the decoder would write past its table.
        {"jpeg huffman table too long", std::string("\xFF\xD8\xFF\xC4\x00\x13\x00", 7) + std::string(16, '\xFF') + std::string(64, 'x'),
         "the image cannot be read: bad DHT header"},
        {"too wide", png(4097, 1, 1), "at most 4096 a side"},
        {"too tall", png(1, 4097, 1), "at most 4096 a side"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Texture t(4, 4, PixelFormat::DXT1);
        std::string error;
        EXPECT_FALSE(t.load_image(bytes(c.bytes), &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(error.find("png sig"), std::string::npos) << error;
        EXPECT_EQ(t.width(), 4);
        EXPECT_EQ(t.height(), 4);
        EXPECT_EQ(t.format(), PixelFormat::DXT1);
        EXPECT_EQ(t.pixels(), std::vector<std::uint8_t>(8, 0));
        EXPECT_EQ(t.revision(), 0u);
    }
}

TEST(Texture, AHeaderThatClaimsAHugeImageIsRefusedBeforeAnyDecoding)
{
    // A valid PNG signature and IHDR chunk for 5000 x 5000 pixels, and no image data:
    // decoding it would ask for 100 MB.
    std::string file = png(1, 1, 1);
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
    };
    put32(16, 5000);
    put32(20, 5000);
    Texture t(4, 4, PixelFormat::DXT1);
    std::string error;
    EXPECT_FALSE(t.load_image(bytes(file), &error));
    EXPECT_NE(error.find("5000 x 5000"), std::string::npos) << error;
}

// Damaged copies of real files must never crash the decoder nor yield a texture
// outside the bound; the sanitizer build runs this too.
TEST(Texture, DamagedImagesNeverCrashTheDecode)
{
    const std::string seeds[] = {png(13, 7, 4), jpeg(24, 16)};
    std::mt19937 rng(20240611);
    int decoded = 0;
    for (const std::string& seed : seeds) {
        for (int round = 0; round < 1500; ++round) {
            std::string file = seed;
            const int edits = 1 + static_cast<int>(rng() % 8);
            for (int e = 0; e < edits; ++e) {
                const std::size_t at = 2 + rng() % (file.size() - 2); // keep the signature's first bytes
                switch (rng() % 3) {
                case 0: file[at] = static_cast<char>(rng()); break;
                case 1: file.erase(at, 1 + rng() % 16); break;
                default: file.insert(at, std::string(1 + rng() % 16, static_cast<char>(rng()))); break;
                }
                if (file.size() < 4)
                    break;
            }
            if (rng() % 4 == 0)
                file.resize(rng() % file.size());
            Texture t(4, 4, PixelFormat::DXT1);
            if (t.load_image(bytes(file), nullptr, 64)) {
                ++decoded;
                EXPECT_LE(t.width(), 64);
                EXPECT_LE(t.height(), 64);
                EXPECT_EQ(t.pixels().size(), static_cast<std::size_t>(t.width() * t.height() * 4));
            } else {
                EXPECT_EQ(t.width(), 4);
            }
        }
    }
    EXPECT_GT(decoded, 0); // some damage is harmless: the decode path itself was exercised
}

}
