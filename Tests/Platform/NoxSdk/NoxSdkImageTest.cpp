#include "NoxSdkImage.h"
#include "NoxServices.h"
#include "TestPaths.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include <jpeglib.h>

namespace {

struct Decoded {
    bool ok = false;
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
};

Decoded readPng(const std::filesystem::path& p)
{
    Decoded d;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, p.string().c_str()))
        return d;
    image.format = PNG_FORMAT_RGBA;
    d.rgba.resize(PNG_IMAGE_SIZE(image));
    d.ok = png_image_finish_read(&image, nullptr, d.rgba.data(), 0, nullptr) != 0;
    d.width = int(image.width);
    d.height = int(image.height);
    png_image_free(&image);
    return d;
}

// Every pixel of a JPEG file as grey or RGB bytes; not ok for a file libjpeg
// rejects (its default error handler would exit, so only files we expect
// to be sound are read).
struct DecodedJpeg {
    bool ok = false;
    int width = 0, height = 0, components = 0;
    std::vector<unsigned char> pixels;
};

DecodedJpeg readJpeg(const std::filesystem::path& p)
{
    DecodedJpeg d;
    std::FILE* f = std::fopen(p.string().c_str(), "rb");
    if (!f)
        return d;
    jpeg_decompress_struct info;
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, f);
    if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK) {
        jpeg_start_decompress(&info);
        d.width = int(info.output_width);
        d.height = int(info.output_height);
        d.components = info.output_components;
        d.pixels.resize(std::size_t(d.width) * std::size_t(d.height) * std::size_t(d.components));
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = d.pixels.data() + std::size_t(info.output_scanline) * std::size_t(d.width) *
                                                 std::size_t(d.components);
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        d.ok = true;
    }
    jpeg_destroy_decompress(&info);
    std::fclose(f);
    return d;
}

class SdkImage : public testing::Test {
protected:
    void SetUp() override { NoxSDK::resetGlobals(); }
    NoxSdkImage& writer = *NoxSdkGlobals::getImageObj();
};

TEST_F(SdkImage, WritesEveryPackingAndFlips)
{
    const auto dir = noxtest::tempDir();
    // 2 x 2 pixels, top row first: each pixel's first channel is its number.
    struct Row {
        int packing;
        std::vector<unsigned char> pixels;
        unsigned char alpha;
    };
    const Row rows[] = {
        {1, {0, 1, 2, 3}, 255},
        {2, {0, 9, 1, 9, 2, 9, 3, 9}, 9},
        {3, {0, 5, 6, 1, 5, 6, 2, 5, 6, 3, 5, 6}, 255},
        {4, {0, 5, 6, 7, 1, 5, 6, 7, 2, 5, 6, 7, 3, 5, 6, 7}, 7},
    };
    for (const Row& r : rows) {
        for (bool flip : {false, true}) {
            const auto file = dir / ("p" + std::to_string(r.packing) + (flip ? "f" : "") + ".png");
            writer.setPixels(r.pixels.data(), 2, 2, 0);
            writer.setPacking(r.packing);
            ASSERT_TRUE(writer.saveFile(KString::fromUtf8(file.string()), flip, NoxSdkImage::TypeByName));
            const Decoded d = readPng(file);
            ASSERT_TRUE(d.ok) << file;
            EXPECT_EQ(d.width, 2);
            EXPECT_EQ(d.height, 2);
            const int order[4] = {flip ? 2 : 0, flip ? 3 : 1, flip ? 0 : 2, flip ? 1 : 3};
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(d.rgba[std::size_t(4 * i)], order[i]) << "packing " << r.packing;
                EXPECT_EQ(d.rgba[std::size_t(4 * i + 3)], r.alpha);
            }
            EXPECT_TRUE(writer.fileExists(KString::fromUtf8(file.string())));
            EXPECT_NE(writer.getFileTime(KString::fromUtf8(file.string())), 0);
        }
    }
}

// JPEG is lossy: flat 8 × 8 blocks of one value each come back within a few
// levels. The top half is dark, the bottom half light; flipped, the other
// way round. Alpha bytes are dropped.
TEST_F(SdkImage, WritesJpegForEveryPackingAndFlips)
{
    const auto dir = noxtest::tempDir();
    const int w = 16, h = 16;
    for (int packing = 1; packing <= 4; ++packing) {
        std::vector<unsigned char> px(std::size_t(w * h * packing));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < packing; ++c)
                    px[std::size_t((y * w + x) * packing + c)] =
                        (packing % 2 == 0 && c == packing - 1) ? 77 : (y < h / 2 ? 40 : 200);
        for (bool flip : {false, true})
            for (const char* ext : {".jpg", ".JPEG"}) {
                const auto file = dir / ("j" + std::to_string(packing) + (flip ? "f" : "") + ext);
                writer.setPixels(px.data(), w, h, 0);
                writer.setPacking(packing);
                ASSERT_TRUE(writer.saveFile(KString::fromUtf8(file.string()), flip, NoxSdkImage::TypeByName));
                const DecodedJpeg d = readJpeg(file);
                ASSERT_TRUE(d.ok) << file;
                EXPECT_EQ(d.width, w);
                EXPECT_EQ(d.height, h);
                EXPECT_EQ(d.components, packing <= 2 ? 1 : 3);
                const int top = d.pixels.front(), bottom = d.pixels.back();
                EXPECT_NEAR(top, flip ? 200 : 40, 4) << file;
                EXPECT_NEAR(bottom, flip ? 40 : 200, 4) << file;
            }
    }
}

TEST_F(SdkImage, RowPaddingIsSkipped)
{
    const auto file = noxtest::tempDir() / "padded.png";
    const unsigned char px[8] = {10, 20, 99, 99, 30, 40, 99, 99};
    writer.setPixels(px, 2, 2, 4);
    writer.setPacking(1);
    ASSERT_TRUE(writer.saveFile(KString::fromUtf8(file.string()), false, NoxSdkImage::TypePNG));
    const Decoded d = readPng(file);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.rgba[8], 30);
}

TEST_F(SdkImage, RefusesWhatItCannotWrite)
{
    const auto dir = noxtest::tempDir();
    const unsigned char px[4] = {1, 2, 3, 4};
    struct Row {
        const char* name;
        int type;
        int packing;
        bool withPixels;
    };
    const Row rows[] = {
        {"a.jpg", NoxSdkImage::TypeJPEG, 5, true},  {"a.bmp", NoxSdkImage::TypeByName, 1, true},
        {"a.tif", NoxSdkImage::TypeTIFF, 5, true},  {"f.jpeg", NoxSdkImage::TypeJPEG, 1, false},
        {"b.png", NoxSdkImage::TypePNG, 5, true},   {"c.png", NoxSdkImage::TypePNG, 0, true},
        {"d.png", NoxSdkImage::TypePNG, 1, false},  {"no/such/dir/e.png", NoxSdkImage::TypePNG, 1, true},
    };
    for (const Row& r : rows) {
        if (r.withPixels)
            writer.setPixels(px, 2, 2, 0);
        writer.setPacking(r.packing);
        const auto file = dir / r.name;
        EXPECT_FALSE(writer.saveFile(KString::fromUtf8(file.string()), false, r.type)) << r.name;
        EXPECT_FALSE(std::filesystem::exists(file)) << r.name;
    }
    // 16-bit samples go to TIFF only, and must fill whole pixels.
    for (const char* name : {"f.png", "g.tif"}) {
        writer.setPixels(px, 2, 1, 0);
        writer.setPacking(name[0] == 'f' ? 2 : 1);
        writer.setBitsPerSample(16);
        const auto file = dir / name;
        EXPECT_FALSE(writer.saveFile(KString::fromUtf8(file.string()), false, NoxSdkImage::TypeByName)) << name;
        EXPECT_FALSE(std::filesystem::exists(file)) << name;
    }
    // Saving forgets the pixels: a second save has nothing to write.
    writer.setPixels(px, 2, 2, 0);
    writer.setPacking(1);
    EXPECT_TRUE(writer.saveFile(KString::fromUtf8((dir / "once.png").string()), false, NoxSdkImage::TypePNG));
    EXPECT_FALSE(writer.saveFile(KString::fromUtf8((dir / "twice.png").string()), false, NoxSdkImage::TypePNG));
    EXPECT_FALSE(writer.fileExists(KString()));
    EXPECT_EQ(writer.getFileTime(KString::fromUtf8((dir / "twice.png").string())), 0);
}

} // namespace
