// TGA decoding: hand-made files of every route and refusal, and every
// accepted kind written by ImageMagick and compared with its own decoding.
#include "TgaTestUtil.h"

#include "Bytes.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using tgatest::Header;
using tgatest::header;

std::string bytes(std::initializer_list<int> v)
{
    std::string s;
    for (int b : v)
        s.push_back(char(b));
    return s;
}

Header h2(int type, int w, int h, int depth, int descriptor = 0)
{
    Header r;
    r.imageType = type;
    r.width = w;
    r.height = h;
    r.depth = depth;
    r.descriptor = descriptor;
    return r;
}

Header mapped(int type, int w, int h, int first, int length, int entrySize, int descriptor = 0)
{
    Header r = h2(type, w, h, 8, descriptor);
    r.mapType = 1;
    r.firstEntry = first;
    r.mapLength = length;
    r.entrySize = entrySize;
    return r;
}

Header withId(Header h, int id)
{
    h.idLength = id;
    return h;
}

Header withMap(Header h, int length, int entrySize)
{
    h.mapType = 1;
    h.mapLength = length;
    h.entrySize = entrySize;
    return h;
}

struct DecodeCase {
    const char* name;
    std::string file;
    bool ok;
    int width, height, components;
    std::string pixels; // bottom row first
};

// A 2 × 2 picture: bottom row red, green; top row blue, white (BGR in files).
const std::string kBottomRowBgr = bytes({0, 0, 255, 0, 255, 0});
const std::string kTopRowBgr = bytes({255, 0, 0, 255, 255, 255});
const std::string kPicture = bytes({255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255});

const DecodeCase kCases[] = {
    {"TrueColor24", header(h2(2, 2, 2, 24)) + kBottomRowBgr + kTopRowBgr, true, 2, 2, 3, kPicture},
    {"TopToBottomGivesTheSameBytes", header(h2(2, 2, 2, 24, 0x20)) + kTopRowBgr + kBottomRowBgr, true, 2, 2, 3,
     kPicture},
    {"OpaqueAlphaIsDropped", header(h2(2, 2, 1, 32)) + bytes({1, 2, 3, 255, 4, 5, 6, 255}), true, 2, 1, 3,
     bytes({3, 2, 1, 6, 5, 4})},
    {"OneAlphaBelow255KeepsFour", header(h2(2, 2, 1, 32)) + bytes({1, 2, 3, 255, 4, 5, 6, 254}), true, 2, 1, 4,
     bytes({3, 2, 1, 255, 6, 5, 4, 254})},
    {"Pixels15Bit", header(h2(2, 3, 1, 16)) + bytes({0xFF, 0x7F, 0x21, 0x04, 0x00, 0xFC}), true, 3, 1, 3,
     bytes({255, 255, 255, 8, 8, 8, 255, 0, 0})},
    {"Depth15IsThe15BitForm", header(h2(2, 1, 1, 15)) + bytes({0x1F, 0x00}), true, 1, 1, 3, bytes({0, 0, 255})},
    {"Grey", header(h2(3, 3, 1, 8)) + bytes({0, 128, 255}), true, 3, 1, 1, bytes({0, 128, 255})},
    {"TrueColorType8BitIsGrey", header(h2(2, 2, 1, 8)) + bytes({7, 9}), true, 2, 1, 1, bytes({7, 9})},
    {"ImageIdIsSkipped", header(withId(h2(3, 2, 1, 8), 3)) + "abc" + bytes({1, 2}), true, 2, 1, 1, bytes({1, 2})},
    {"MapOnATrueColorImageIsSkipped", header(withMap(h2(2, 1, 1, 24), 2, 24)) + std::string(6, 'm') +
                                          bytes({1, 2, 3}),
     true, 1, 1, 3, bytes({3, 2, 1})},
    {"RunPacketRepeats", header(h2(10, 4, 1, 24)) + bytes({0x83, 1, 2, 3}), true, 4, 1, 3,
     bytes({3, 2, 1, 3, 2, 1, 3, 2, 1, 3, 2, 1})},
    {"RawPacketCopies", header(h2(10, 4, 1, 24)) + bytes({0x03, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), true, 4,
     1, 3, bytes({3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10})},
    {"PacketsRunAcrossRows", header(h2(11, 3, 2, 8)) + bytes({0x84, 9, 0x00, 7}), true, 3, 2, 1,
     bytes({9, 9, 9, 9, 9, 7})},
    {"RunPastTheImageIsCut", header(h2(11, 2, 1, 8)) + bytes({0xFF, 5}), true, 2, 1, 1, bytes({5, 5})},
    {"RawPastTheImageIsCut", header(h2(11, 2, 1, 8)) + bytes({0x03, 1, 2, 3, 4}), true, 2, 1, 1, bytes({1, 2})},
    {"Rle15Bit", header(h2(10, 2, 1, 16)) + bytes({0x81, 0x21, 0x04}), true, 2, 1, 3, bytes({8, 8, 8, 8, 8, 8})},
    {"Rle32Alpha", header(h2(10, 2, 1, 32)) + bytes({0x01, 1, 2, 3, 4, 5, 6, 7, 255}), true, 2, 1, 4,
     bytes({3, 2, 1, 4, 7, 6, 5, 255})},
    {"Rle32OpaqueDropsAlpha", header(h2(10, 2, 1, 32)) + bytes({0x81, 1, 2, 3, 255}), true, 2, 1, 3,
     bytes({3, 2, 1, 3, 2, 1})},
    {"RleTopToBottomIsFlipped", header(h2(11, 1, 2, 8, 0x20)) + bytes({0x01, 1, 2}), true, 1, 2, 1,
     bytes({2, 1})},
    // Map entries 10 and 11; indices below the first entry and past the end
    // are clamped.
    {"MapIndicesAreClamped", header(mapped(1, 4, 1, 10, 2, 24)) + bytes({1, 2, 3, 4, 5, 6}) + bytes({0, 10, 11, 200}),
     true, 4, 1, 3, bytes({3, 2, 1, 3, 2, 1, 6, 5, 4, 6, 5, 4})},
    {"Map15Bit", header(mapped(1, 1, 1, 0, 1, 15)) + bytes({0x00, 0x7C}) + bytes({0}), true, 1, 1, 3,
     bytes({255, 0, 0})},
    {"Map32KeepsFourComponents", header(mapped(1, 1, 1, 0, 1, 32)) + bytes({1, 2, 3, 255}) + bytes({0}), true, 1, 1,
     4, bytes({3, 2, 1, 255})},
    {"MapOfGreyEntries", header(mapped(1, 2, 1, 0, 2, 8)) + bytes({40, 80}) + bytes({1, 0}), true, 2, 1, 1,
     bytes({80, 40})},
    {"MapTopToBottomReadsRowsBackwards", header(mapped(1, 1, 2, 0, 2, 8, 0x20)) + bytes({40, 80}) + bytes({1, 0}),
     true, 1, 2, 1, bytes({40, 80})},
    {"MapRle", header(mapped(9, 3, 1, 0, 2, 24)) + bytes({1, 2, 3, 4, 5, 6}) + bytes({0x81, 1, 0x00, 0}), true, 3,
     1, 3, bytes({6, 5, 4, 6, 5, 4, 3, 2, 1})},
    {"MapTypeWithoutMapIsGrey", header(h2(1, 2, 1, 8)) + bytes({3, 4}), true, 2, 1, 1, bytes({3, 4})},

    {"ShorterThanTheHeader", header(h2(2, 1, 1, 24)).substr(0, 17), false, 0, 0, 0, ""},
    {"UnknownType", header(h2(4, 1, 1, 24)) + bytes({1, 2, 3}), false, 0, 0, 0, ""},
    {"MapTypeWithDepth16", header(h2(1, 1, 1, 16)) + bytes({1, 2}), false, 0, 0, 0, ""},
    {"GreyWithDepth24", header(h2(3, 1, 1, 24)) + bytes({1, 2, 3}), false, 0, 0, 0, ""},
    {"Depth12", header(h2(2, 1, 1, 12)) + bytes({1, 2}), false, 0, 0, 0, ""},
    {"RightToLeft", header(h2(2, 1, 1, 24, 0x10)) + bytes({1, 2, 3}), false, 0, 0, 0, ""},
    {"WidthZero", header(h2(2, 0, 1, 24)) + bytes({1, 2, 3}), false, 0, 0, 0, ""},
    {"HeightZero", header(h2(2, 1, 0, 24)) + bytes({1, 2, 3}), false, 0, 0, 0, ""},
    {"OnePixelByteShort", header(h2(2, 2, 1, 24)) + bytes({1, 2, 3, 4, 5}), false, 0, 0, 0, ""},
    {"PacketsEndBeforeTheImage", header(h2(10, 300, 1, 24)) + bytes({0xFF, 1, 2, 3, 0xFF, 1, 2, 3, 0xFF}), false,
     0, 0, 0, ""},
    {"RawPacketShort", header(h2(10, 4, 1, 24)) + bytes({0x03, 1, 2, 3, 4, 5, 6}), false, 0, 0, 0, ""},
    {"HugeImageInATinyFile", header(h2(10, 65535, 65535, 32)) + bytes({0xFF, 1, 2, 3, 4}), false, 0, 0, 0, ""},
    {"IdPastTheEnd", header(withId(h2(3, 1, 1, 8), 200)) + bytes({1}), false, 0, 0, 0, ""},
    {"MapPastTheEnd", header(mapped(1, 1, 1, 0, 100, 24)) + bytes({1, 2, 3, 0}), false, 0, 0, 0, ""},
    {"MapOfNoEntries", header(mapped(1, 1, 1, 0, 0, 24)) + bytes({0}), false, 0, 0, 0, ""},
    {"MapWithDepth16", [] {
         Header h = mapped(9, 1, 1, 0, 1, 24);
         h.depth = 16;
         return header(h) + bytes({1, 2, 3, 0x80, 0, 0});
     }(),
     false, 0, 0, 0, ""},
};

class Decode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Decode, Bytes)
{
    const DecodeCase& c = GetParam();
    const tgatest::Decoded d = tgatest::decode(c.file);
    ASSERT_EQ(d.ok, c.ok);
    if (!c.ok)
        return;
    EXPECT_EQ(d.width, c.width);
    EXPECT_EQ(d.height, c.height);
    EXPECT_EQ(d.components, c.components);
    EXPECT_EQ(noxtest::toHex(d.pixels), noxtest::toHex(c.pixels));
}

INSTANTIATE_TEST_SUITE_P(TGAParser, Decode, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TGAParser, FiveBitTableRoundsToEightBits)
{
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(TGAParser::s5to8bits[i], int(std::lround(i * 255.0 / 31.0))) << i;
}

TEST(TGAParser, RightToLeftIsRefusedAfterTheReceiverIsSized)
{
    SculptFormat format;
    TGAParser reader(format), image(format);
    const std::string f = header(h2(2, 3, 2, 24, 0x10)) + std::string(18, '\1');
    reader.loadBuffer(reinterpret_cast<const unsigned char*>(f.data()), f.size());
    ASSERT_TRUE(reader.parseHeader());
    EXPECT_FALSE(reader.parseBody(&image));
    EXPECT_EQ(image.getWidth(), 3);
    EXPECT_EQ(image.getHeight(), 2);
}

TEST(TGAParser, AFailedHeaderFreesTheFile)
{
    SculptFormat format;
    TGAParser reader(format);
    const std::string f = header(h2(4, 1, 1, 24)) + "abc";
    reader.loadBuffer(reinterpret_cast<const unsigned char*>(f.data()), f.size());
    EXPECT_FALSE(reader.parseHeader());
    EXPECT_EQ(reader.getData(), nullptr);
    EXPECT_EQ(reader.getDataSize(), 0);
}

TEST(TGAParser, AReceiverWhoseDataWasFreedIsFilledAgain)
{
    SculptFormat format;
    TGAParser image(format);
    const std::string f = header(h2(3, 2, 1, 8)) + bytes({1, 2});
    for (int round = 0; round < 2; ++round) {
        TGAParser reader(format);
        reader.loadBuffer(reinterpret_cast<const unsigned char*>(f.data()), f.size());
        ASSERT_TRUE(reader.parseHeader());
        ASSERT_TRUE(reader.parseBody(&image));
        ASSERT_NE(image.getData(), nullptr);
        EXPECT_EQ(image.getData()[1], 2);
        image.deleteData();
    }
}

TEST(TGAParser, CopyConvertsComponentsAndFlipReversesRows)
{
    SculptFormat format;
    TGAParser rgb(format, 1, 2, 3), rgba(format, 1, 2, 4);
    const unsigned char px[6] = {1, 2, 3, 4, 5, 6};
    std::copy(px, px + 6, rgb.getData());
    rgba.copy(&rgb);
    EXPECT_EQ(noxtest::toHex(std::string(reinterpret_cast<const char*>(rgba.getData()), 8)),
              noxtest::toHex(bytes({1, 2, 3, 255, 4, 5, 6, 255})));
    rgba.verticalFlip();
    EXPECT_EQ(rgba.getData()[0], 4);
    TGAParser back(format, 1, 2, 3);
    back.copy(&rgba);
    EXPECT_EQ(back.getData()[3], 1);
    const TGAParser copied(back);
    EXPECT_NE(copied.getData(), back.getData());
    EXPECT_EQ(copied.getData()[3], 1);
}

TEST(TGAParser, LoadFileTakesOnlyRegularFiles)
{
    SculptFormat format;
    TGAParser reader(format);
    EXPECT_FALSE(reader.loadFile(noxtest::tempDir().string().c_str()));
    EXPECT_FALSE(reader.loadFile("/dev/zero"));
    EXPECT_FALSE(reader.loadFile((noxtest::tempDir() / "missing.tga").string().c_str()));
    const auto p = noxtest::tempDir() / "a.tga";
    noxtest::writeFileBytes(p, header(h2(3, 1, 1, 8)) + "x");
    EXPECT_TRUE(reader.loadFile(p.string().c_str()));
    EXPECT_EQ(reader.getDataSize(), 19);
}

// Every accepted kind, as ImageMagick writes it, decodes to ImageMagick's own
// reading of the file. Its raw pixels keep the rows in file order whatever
// the origin bit says, while ours put the file's first row first only when
// that row is the bottom one: a top-to-bottom file is compared flipped.
struct MagickCase {
    const char* name;
    const char* options;
    int imageType;
    int depth;
    bool topToBottom;
};

const MagickCase kMagickCases[] = {
    {"TrueColor24", "-alpha off -type TrueColor -compress None", 2, 24, false},
    {"TrueColor24Rle", "-alpha off -type TrueColor -compress RLE", 10, 24, false},
    {"TrueColor32", "-type TrueColorAlpha -compress None", 2, 32, false},
    {"TrueColor32Rle", "-type TrueColorAlpha -compress RLE", 10, 32, false},
    {"TrueColor16", "-alpha off -type TrueColor -depth 5 -compress None", 2, 16, false},
    {"TrueColor16Rle", "-alpha off -type TrueColor -depth 5 -compress RLE", 10, 16, false},
    {"Grey", "-alpha off -colorspace Gray -type Grayscale -compress None", 3, 8, false},
    {"GreyRle", "-alpha off -colorspace Gray -type Grayscale -compress RLE", 11, 8, false},
    {"ColorMapped", "-alpha off -type Palette -compress None", 1, 8, false},
    {"ColorMappedRle", "-alpha off -type Palette -compress RLE", 9, 8, false},
    {"TopLeftTrueColor", "-alpha off -type TrueColor -compress None -orient TopLeft", 2, 24, true},
    {"TopLeftTrueColorRle", "-alpha off -type TrueColor -compress RLE -orient TopLeft", 10, 24, true},
    {"TopLeftGrey", "-alpha off -colorspace Gray -type Grayscale -compress None -orient TopLeft", 3, 8, true},
    {"TopLeftColorMapped", "-alpha off -type Palette -compress None -orient TopLeft", 1, 8, true},
    {"TopLeftColorMappedRle", "-alpha off -type Palette -compress RLE -orient TopLeft", 9, 8, true},
};

// A picture of 61 × 23 pixels in 40 colours, with runs and changes and, in
// the alpha channel, a band of half-transparent pixels.
std::string sourcePam(int w, int h)
{
    std::string s = "P7\nWIDTH " + std::to_string(w) + "\nHEIGHT " + std::to_string(h) +
                    "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int k = (x / 5 + y / 3 * 7) % 40;
            s.push_back(char(k * 6));
            s.push_back(char(255 - k * 5));
            s.push_back(char((k * 97) % 256));
            s.push_back(char(y >= 10 && y < 14 ? 128 : 255));
        }
    return s;
}

class MagickFixture : public ::testing::TestWithParam<MagickCase> {};

TEST_P(MagickFixture, DecodesAsImageMagickDoes)
{
    if (!tgatest::haveImageMagick())
        GTEST_SKIP() << "ImageMagick not installed (Debian imagemagick)";
    const MagickCase& c = GetParam();
    const auto dir = noxtest::tempDir();
    const auto src = dir / "src.pam", out = dir / "f.tga";
    noxtest::writeFileBytes(src, sourcePam(61, 23));
    ASSERT_TRUE(tgatest::magick(noxtest::shellQuote(src.string()) + " " + c.options + " " +
                                noxtest::shellQuote(out.string())));
    const std::string file = noxtest::readFileBytes(out);
    ASSERT_GE(file.size(), 18u);
    // The generator made the kind it claims.
    EXPECT_EQ(int((unsigned char)file[2]), c.imageType);
    EXPECT_EQ(int((unsigned char)file[16]), c.depth);
    EXPECT_EQ(((unsigned char)file[17] & 0x20) != 0, c.topToBottom);

    const tgatest::Decoded d = tgatest::decode(file);
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.width, 61);
    ASSERT_EQ(d.height, 23);
    const bool alpha = d.components == 4;
    EXPECT_EQ(alpha, c.depth == 32);
    const auto theirs = tgatest::magickPixels(out, alpha ? "rgba" : "rgb");
    ASSERT_TRUE(theirs.has_value());
    std::string ours = c.topToBottom ? tgatest::flipRows(d.pixels, d.width, d.height, d.components) : d.pixels;
    if (d.components == 1) {
        std::string rgb;
        for (char g : ours)
            rgb.append(3, g);
        ours = rgb;
    }
    ASSERT_EQ(ours.size(), theirs->size());
    // Five-bit channels widen by rounding (i × 255 / 31); ImageMagick's own
    // widening truncates instead, one step lower for some values.
    const int tolerance = c.depth == 16 ? 1 : 0;
    std::size_t bad = 0, first = 0;
    for (std::size_t i = 0; i < ours.size(); ++i)
        if (std::abs(int((unsigned char)ours[i]) - int((unsigned char)(*theirs)[i])) > tolerance && bad++ == 0)
            first = i;
    EXPECT_EQ(bad, 0u) << "first difference at byte " << first;
}

INSTANTIATE_TEST_SUITE_P(TGAParser, MagickFixture, ::testing::ValuesIn(kMagickCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
