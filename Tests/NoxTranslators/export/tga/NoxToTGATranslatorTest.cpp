// The displacement-map writer: bytes of the normalised points, the layouts,
// hidden shapes, several maps in one file, the UV layout and its triangle
// tests, degenerate input; a sculpt map through import, traversal and export
// checked by ImageMagick's identify and read back by our import.
#include "../../import/tga/TgaTestUtil.h"

#include "Bytes.h"
#include "NoxSceneGraph.h"
#include "NoxServices.h"
#include "TestPaths.h"
#include "export/tga/NoxToTGATranslator.h"
#include "import/tga/NoxFromTGATranslator.h"
#include "native_export/NoxWriteAction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>

namespace fs = std::filesystem;

namespace {

const PyxArray<Vector2f> kNoUVs;
const PyxArray<Vector3f> kNoNormals;
const PyxArray<int> kNone;

struct Writer {
    NoxToTGATranslator tga;
    fs::path path = noxtest::tempDir() / "map.tga";

    Writer() { EXPECT_NE(tga.openFile(path.string().c_str(), ".tga", nullptr, "wb", false), nullptr); }

    bool write(const PyxArray<Vector3f>& points, const PyxArray<Vector2f>& uvs = kNoUVs,
               const PyxArray<int>& loopStarts = kNone, const PyxArray<int>& pointIndices = kNone,
               const PyxArray<int>& uvIndices = kNone)
    {
        return tga.faceSetWithUVs(points, uvs, kNoNormals, kNone, kNone, kNone, loopStarts, pointIndices,
                                  uvIndices, kNone, kNone);
    }
    std::string finish()
    {
        EXPECT_TRUE(tga.finishFile());
        return noxtest::readFileBytes(path);
    }
};

// Pixel i of the image that starts at offset: (x, y, z) bytes.
std::array<int, 3> pixel(const std::string& file, std::size_t i, std::size_t offset = 0)
{
    const std::size_t at = offset + 18 + 4 * i;
    return {int((unsigned char)file[at + 2]), int((unsigned char)file[at + 1]), int((unsigned char)file[at])};
}

PyxArray<Vector3f> line(int n)
{
    PyxArray<Vector3f> p;
    for (int i = 0; i < n; ++i)
        p.emplace_back(float(i), float(i % 7), float(-i % 5));
    return p;
}

TEST(NoxToTGATranslator, HeaderAndNormalisedBytes)
{
    Writer w;
    w.tga.setWdith(2);
    w.tga.setHegiht(1);
    w.tga.setTGAType(NoxSculptShape::TGAHeight);
    ASSERT_TRUE(w.write({{-1, 0, 0}, {1, 0, 0}}));
    const std::string f = w.finish();
    ASSERT_EQ(f.size(), 18u + 8u);
    EXPECT_EQ(noxtest::toHex(f.substr(0, 18)), "00 00 02 00 00 00 00 00 00 00 00 00 02 00 01 00 20 00");
    // Blue z, green y, red x, alpha 0; -0.5 gives trunc(-1) raised to 0.
    EXPECT_EQ(noxtest::toHex(f.substr(18)), "7F 7F 00 00 7F 7F FF 00");
}

TEST(NoxToTGATranslator, FixedCountsWithoutASize)
{
    struct Case {
        int count;
        bool firstRowIsFirstPoint;
        bool mirrored;
    };
    for (const Case c : {Case{3970, true, false}, Case{4096, false, false}, Case{3776, false, true}}) {
        Writer w;
        const PyxArray<Vector3f> pts = line(c.count);
        ASSERT_TRUE(w.write(pts)) << c.count;
        const std::string f = w.finish();
        ASSERT_EQ(f.size(), 18u + 64u * 64u * 4u) << c.count;
        EXPECT_EQ(int((unsigned char)f[12]), 64);
        EXPECT_EQ(int((unsigned char)f[14]), 64);
        if (c.firstRowIsFirstPoint) {
            for (std::size_t i = 0; i < 64; ++i) {
                EXPECT_EQ(pixel(f, i), pixel(f, 0));
                EXPECT_EQ(pixel(f, 63 * 64 + i), pixel(f, 64 * 64 - 1));
            }
            EXPECT_NE(pixel(f, 0), pixel(f, 64 * 64 - 1));
        }
        // The cylinder repeats its first row twice before the points, each
        // row reversed.
        if (c.mirrored) {
            EXPECT_EQ(pixel(f, 0), pixel(f, 64 + 0));
            EXPECT_EQ(pixel(f, 0), pixel(f, 2 * 64 + 0));
            EXPECT_NE(pixel(f, 0), pixel(f, 63));
        }
    }
}

TEST(NoxToTGATranslator, LayoutsBySize)
{
    // 3 × 4 maps of distinct points.
    const PyxArray<Vector3f> six = line(6), three = line(3), twelve = line(12);
    {
        // The sphere: the first point over the first row, the last over the
        // last: (4 - 2) × 3 + 2 = 8 points fill it.
        Writer w;
        w.tga.setWdith(3);
        w.tga.setHegiht(4);
        w.tga.setTGAType(NoxSculptShape::TGANone);
        const PyxArray<Vector3f> eight = line(8);
        ASSERT_TRUE(w.write(eight));
        const std::string f = w.finish();
        EXPECT_EQ(pixel(f, 0), pixel(f, 2));
        EXPECT_EQ(pixel(f, 9), pixel(f, 11));
        EXPECT_NE(pixel(f, 2), pixel(f, 3));
    }
    {
        // The cylinder: rows reversed; first row, first row, the points, the
        // first row again.
        Writer w;
        w.tga.setWdith(3);
        w.tga.setHegiht(4);
        w.tga.setTGAType(NoxSculptShape::TGACylinder);
        ASSERT_TRUE(w.write(three));
        const std::string f = w.finish();
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 3; ++col)
                EXPECT_EQ(pixel(f, std::size_t(row * 3 + col)), pixel(f, std::size_t(col))) << row << col;
        // The first pixel is the last point of the row: the largest x.
        EXPECT_EQ(pixel(f, 0)[0], 255);
        EXPECT_EQ(pixel(f, 2)[0], 0);
    }
    {
        // Any other type: as they are; pixels past the points hold the centre.
        Writer w;
        w.tga.setWdith(3);
        w.tga.setHegiht(4);
        w.tga.setTGAType(NoxSculptShape::TGAHeight);
        ASSERT_TRUE(w.write(six));
        const std::string f = w.finish();
        EXPECT_EQ(pixel(f, 0)[0], 0);
        EXPECT_EQ(pixel(f, 5)[0], 255);
        for (std::size_t i = 6; i < 12; ++i)
            EXPECT_EQ(pixel(f, i), (std::array<int, 3>{127, 127, 127}));
    }
}

TEST(NoxToTGATranslator, HiddenShapesAreSkippedAndMapsFollowEachOther)
{
    Writer w;
    w.tga.setWdith(2);
    w.tga.setHegiht(2);
    w.tga.setTGAType(NoxSculptShape::TGAHeight);
    const PyxArray<Vector3f> pts = line(4);
    EXPECT_FALSE(w.tga.beginShape(false, "hidden"));
    EXPECT_FALSE(w.write(pts));
    EXPECT_TRUE(w.tga.endShape());
    EXPECT_TRUE(w.tga.beginShape(true, "a"));
    EXPECT_TRUE(w.write(pts));
    EXPECT_TRUE(w.tga.endShape());
    EXPECT_TRUE(w.write(pts));
    const std::string f = w.finish();
    ASSERT_EQ(f.size(), 2 * (18u + 16u));
    EXPECT_EQ(f.substr(0, 34), f.substr(34));
}

TEST(NoxToTGATranslator, RefusalsWriteNothing)
{
    const PyxArray<Vector3f> pts = line(10);
    Writer w;
    // No size, no fixed count, no UVs.
    EXPECT_FALSE(w.write(pts));
    for (auto [width, height] : {std::pair{65536, 2}, std::pair{2, 70000}, std::pair{-3, 2}, std::pair{40000, 40000}}) {
        w.tga.setWdith(width);
        w.tga.setHegiht(height);
        EXPECT_FALSE(w.write(pts)) << width << " x " << height;
    }
    EXPECT_EQ(w.finish(), "");
}

TEST(NoxToTGATranslator, DegenerateInputGivesTheCentre)
{
    // All points equal: no extent to divide by.
    Writer w;
    w.tga.setWdith(2);
    w.tga.setHegiht(2);
    w.tga.setTGAType(NoxSculptShape::TGAHeight);
    ASSERT_TRUE(w.write({{3, 3, 3}, {3, 3, 3}, {3, 3, 3}, {3, 3, 3}}));
    // UVs all equal: no scale; every UV on the first pixel.
    w.tga.setWdith(0);
    const PyxArray<Vector2f> uvs = {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}};
    const PyxArray<int> loops = {0, 3}, corners = {0, 1, 2};
    ASSERT_TRUE(w.write({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, uvs, loops, corners, corners));
    const std::string f = w.finish();
    ASSERT_EQ(f.size(), 18u + 16u + 18u + 64u * 64u * 4u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(pixel(f, i), (std::array<int, 3>{127, 127, 127}));
    const std::size_t second = 18 + 16;
    // The last corner on the pixel wins: point 2, normalised.
    EXPECT_NE(pixel(f, 0, second), (std::array<int, 3>{127, 127, 127}));
    EXPECT_EQ(pixel(f, 1, second), (std::array<int, 3>{127, 127, 127}));
}

TEST(NoxToTGATranslator, UVLayoutFillsTheFaces)
{
    // One triangle over the whole map: UV corners at pixels (0, 0), (63, 0)
    // and (0, 63).
    Writer w;
    const PyxArray<Vector3f> pts = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {0, 0, 5}};
    const PyxArray<Vector2f> uvs = {{0, 0}, {1, 0}, {0, 1}};
    const PyxArray<int> loops = {0, 3}, corners = {0, 1, 2};
    ASSERT_TRUE(w.write(pts, uvs, loops, corners, corners));
    const std::string f = w.finish();
    ASSERT_EQ(f.size(), 18u + 64u * 64u * 4u);
    float normal[12];
    w.tga.normalizePoints(pts, normal);
    auto byte = [](float v) { return std::max(0, int(std::trunc(v * 256 + 127))); };
    EXPECT_EQ(pixel(f, 0)[0], byte(normal[0]));
    EXPECT_EQ(pixel(f, 63)[0], byte(normal[3]));
    EXPECT_EQ(pixel(f, 63 * 64)[1], byte(normal[7]));
    // Inside: the barycentric mix; outside the triangle: the centre.
    const float s = 20.0f / 63, t = 10.0f / 63;
    const float x = (1 - s - t) * normal[0] + s * normal[3] + t * normal[6];
    EXPECT_NEAR(pixel(f, 10 * 64 + 20)[0], byte(x), 1);
    EXPECT_EQ(pixel(f, 63 * 64 + 63), (std::array<int, 3>{127, 127, 127}));
}

TEST(NoxToTGATranslator, TriangleTestAndInterpolation)
{
    NoxToTGATranslator w;
    PyxArray<Vector2i> tri = {{0, 0}, {10, 0}, {0, 10}};
    int corners[3] = {0, 1, 2};
    for (auto [p, inside] : {std::pair{Vector2i(0, 0), true}, std::pair{Vector2i(5, 0), true},
                             std::pair{Vector2i(5, 5), true}, std::pair{Vector2i(2, 3), true},
                             std::pair{Vector2i(6, 6), false}, std::pair{Vector2i(-1, 4), false}}) {
        EXPECT_EQ(w.checkInTriangle(p, corners, tri), inside) << p.x << "," << p.y;
    }
    PyxArray<Vector3f> image(16 * 16);
    image[0] = {0, 0, 0};
    image[10] = {1, 0, 0};
    image[10 * 16] = {0, 1, 0};
    Vector2i p(5, 5);
    const Vector3f v = w.computePointInTriangle(p, corners, tri, image, 16);
    EXPECT_NEAR(v.x, 0.5f, 1e-6);
    EXPECT_NEAR(v.y, 0.5f, 1e-6);
}

const NoxFaceSetData& sculptData(NoxSceneGraph& scene)
{
    auto* shape = kCast<NoxSculptShape>(scene.getRoot()->getChild(0));
    EXPECT_NE(shape, nullptr);
    return kCast<NoxFaceSetGeom>(shape->getGeometry())->getData();
}

TEST(NoxToTGATranslator, SculptMapThroughImportExportAndBack)
{
    NoxSDK::resetGlobals();
    const int W = 6, H = 5;
    tgatest::Header hd;
    hd.width = W;
    hd.height = H;
    std::string map = tgatest::header(hd);
    for (int k = 0; k < W * H; ++k)
        map += std::string{char(40 + 5 * k), char(200 - 3 * k), char((k * 37) % 256)};
    const fs::path in = noxtest::tempDir() / "in.tga", out = noxtest::tempDir() / "out.tga";
    noxtest::writeFileBytes(in, map);

    NoxSceneGraph scene;
    {
        NoxFromTGATranslator builder(scene);
        TGAParser parser(builder);
        ASSERT_TRUE(parser.parseFile(in.string().c_str()));
    }
    NoxToTGATranslator tga;
    ASSERT_NE(tga.openFile(out.string().c_str(), ".tga", nullptr, "wb", false), nullptr);
    NoxWriteAction action;
    action.setSceneGraph(&scene);
    action.setTranslator(&tga);
    PyxString path(out.string());
    ASSERT_TRUE(action.apply(path));
    ASSERT_TRUE(tga.finishFile());
    const std::string file = noxtest::readFileBytes(out);
    // The preparation handed over the map's size.
    ASSERT_EQ(file.size(), 18u + std::size_t(W * H * 4));

    if (tgatest::haveImageMagick()) {
        const auto id = noxtest::runTool("identify -format '%m %w %h %r'", out);
        ASSERT_TRUE(id.has_value());
        EXPECT_TRUE(std::regex_match(*id, std::regex("TGA 6 5 DirectClass sRGB (Alpha|Matte)"))) << *id;
    }

    // The import keeps the map's order: point 1 + (r - 1) × W + c is the
    // pixel of row r, column c.
    const NoxFaceSetData& first = sculptData(scene);
    ASSERT_EQ(first.getNumPoints(), (H - 2) * W + 2);
    for (int r = 1; r + 1 < H; ++r)
        for (int c = 0; c < W; ++c) {
            const int k = r * W + c;
            // Files hold blue, green, red.
            const Vector3f expected(((k * 37) % 256 - 127) / 32.0f, (200 - 3 * k - 127) / 32.0f,
                                    (40 + 5 * k - 127) / 32.0f);
            EXPECT_EQ(first.getPoints()[std::size_t(1 + (r - 1) * W + c)], expected) << r << " " << c;
        }

    // Back in: each point is the exported point, normalised and scaled by 8,
    // within one step of 1 / 32, in the same place.
    std::vector<float> normal(3 * std::size_t(first.getNumPoints()));
    tga.normalizePoints(first.getPoints(), normal.data());
    NoxSceneGraph again;
    NoxFromTGATranslator builder(again);
    TGAParser parser(builder);
    ASSERT_TRUE(parser.parseFile(out.string().c_str()));
    const NoxFaceSetData& second = sculptData(again);
    ASSERT_EQ(second.getNumPoints(), first.getNumPoints());
    for (int i = 0; i < first.getNumPoints(); ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(second.getPoints()[std::size_t(i)][c], 8 * normal[3 * std::size_t(i) + std::size_t(c)],
                        1.0 / 32 + 1e-6)
                << i << " " << c;
}

} // namespace
