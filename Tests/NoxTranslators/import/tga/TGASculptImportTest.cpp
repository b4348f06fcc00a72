// The sculpt-map import: pixels to vertices with averaged poles, the sphere's
// faces, the collector's replay, and the sculpt shape the builder places;
// damaged maps through the whole import.
#include "TgaTestUtil.h"

#include "DamagedVariants.h"
#include "NoxSceneGraph.h"
#include "NoxServices.h"
#include "NoxShape.h"
#include "SceneCheck.h"
#include "TestPaths.h"
#include "import/tga/NoxFromTGATranslator.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

using tgatest::Header;

// Records the replay.
struct RecordingSculpt : SculptFormat {
    std::vector<std::string> calls;
    std::vector<float> points;
    std::vector<int> faceStarts, corners, uvIndices;
    std::vector<float> uvs;
    int width = 0, height = 0;

    bool beginShape(bool visible, const char* name) override
    {
        calls.push_back(std::string("beginShape ") + (visible ? "visible " : "hidden ") + name);
        return true;
    }
    bool endShape() override
    {
        calls.push_back("endShape");
        return true;
    }
    bool SculptfaceSetIndexedUVs(int np, const float* xyz, int nf, const int* fs, int nc, const int* c, int nt,
                                 const int* t, int nuv, const float* uv, int w, int h) override
    {
        calls.push_back("SculptfaceSetIndexedUVs");
        points.assign(xyz, xyz + 3 * np);
        faceStarts.assign(fs, fs + nf);
        corners.assign(c, c + nc);
        uvIndices.assign(t, t + nt);
        uvs.assign(uv, uv + 3 * nuv);
        width = w;
        height = h;
        return true;
    }
};

// A grey map of w × h whose pixel bytes are given bottom row first.
std::string greyMap(int w, int h, const std::string& pixels, bool rle = false)
{
    Header hd;
    hd.imageType = rle ? 11 : 3;
    hd.width = w;
    hd.height = h;
    hd.depth = 8;
    return tgatest::header(hd) + pixels;
}

std::string rgbMap(int w, int h, const std::vector<std::array<int, 3>>& rgb, int depth = 24)
{
    Header hd;
    hd.width = w;
    hd.height = h;
    hd.depth = depth;
    std::string s = tgatest::header(hd);
    for (const auto& p : rgb) {
        s += char(p[2]);
        s += char(p[1]);
        s += char(p[0]);
        if (depth == 32)
            s += char(255);
    }
    return s;
}

bool import(SculptFormat& format, const std::string& file)
{
    TGAParser parser(format);
    return parser.parseBuffer(reinterpret_cast<const unsigned char*>(file.data()), file.size());
}

float coord(int byte)
{
    return float(byte - 127) / 32.0f;
}

TEST(TGASculptImport, VerticesPolesAndReplay)
{
    // Bottom row 0, 255, 0, 255 (average 127); rows between 10 + k; top row
    // 100, 101, 102, 103 (average 101).
    std::string px = {0, char(255), 0, char(255)};
    for (int k = 0; k < 8; ++k)
        px += char(10 + k);
    px += std::string{100, 101, 102, 103};
    RecordingSculpt rec;
    ASSERT_TRUE(import(rec, greyMap(4, 4, px)));
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"beginShape visible default", "SculptfaceSetIndexedUVs",
                                                   "endShape"}));
    EXPECT_EQ(rec.width, 4);
    EXPECT_EQ(rec.height, 4);
    ASSERT_EQ(rec.points.size(), 30u);
    // Vertices renumbered by first use: collect them by position.
    std::vector<float> expected = {coord(127)};
    for (int k = 0; k < 8; ++k)
        expected.push_back(coord(10 + k));
    expected.push_back(coord(101));
    std::multiset<float> ours, theirs(expected.begin(), expected.end());
    for (std::size_t i = 0; i < rec.points.size(); i += 3) {
        EXPECT_EQ(rec.points[i], rec.points[i + 1]);
        EXPECT_EQ(rec.points[i], rec.points[i + 2]);
        ours.insert(rec.points[i]);
    }
    EXPECT_EQ(ours, theirs);
    // The first pole is used first: it is the average of the bottom row.
    EXPECT_EQ(rec.points[0], 0.0f);

    // (h - 1) × w faces: quads between the rings, triangles at the poles.
    ASSERT_EQ(rec.faceStarts.size(), 13u);
    int triangles = 0, quads = 0;
    for (std::size_t f = 0; f + 1 < rec.faceStarts.size(); ++f) {
        const int n = rec.faceStarts[f + 1] - rec.faceStarts[f];
        triangles += n == 3;
        quads += n == 4;
    }
    EXPECT_EQ(triangles, 8);
    EXPECT_EQ(quads, 4);
    EXPECT_EQ(rec.faceStarts.back(), int(rec.corners.size()));
    for (int c : rec.corners)
        EXPECT_TRUE(c >= 0 && c < 10);

    // Every corner names UV 1 of the one coordinate sent (0, 0, 0).
    EXPECT_EQ(rec.uvs, (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(rec.uvIndices, std::vector<int>(rec.corners.size(), 1));
}

TEST(TGASculptImport, ChannelsGiveCoordinates)
{
    std::vector<std::array<int, 3>> rgb(9, {127, 127, 127});
    rgb[4] = {159, 127, 95};
    RecordingSculpt a, b;
    ASSERT_TRUE(import(a, rgbMap(3, 3, rgb)));
    ASSERT_TRUE(import(b, rgbMap(3, 3, rgb, 32)));
    // Opaque 32-bit maps import exactly as 24-bit ones.
    EXPECT_EQ(a.points, b.points);
    bool found = false;
    for (std::size_t i = 0; i < a.points.size(); i += 3)
        found |= a.points[i] == 1.0f && a.points[i + 1] == 0.0f && a.points[i + 2] == -1.0f;
    EXPECT_TRUE(found);
}

TEST(TGASculptImport, TheBuilderPlacesASculptShapeWithGridUVs)
{
    NoxSDK::resetGlobals();
    NoxSceneGraph scene;
    NoxFromTGATranslator builder(scene);
    std::string px;
    for (int k = 0; k < 5 * 4; ++k)
        px += char(k * 9);
    ASSERT_TRUE(import(builder, greyMap(5, 4, px)));
    ASSERT_SCENE_OK(scene);
    ASSERT_EQ(scene.getRoot()->getNumChildren(), 1);
    auto* shape = kCast<NoxSculptShape>(scene.getRoot()->getChild(0));
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->GetWidth(), 5);
    EXPECT_EQ(shape->GetHeight(), 4);
    auto* geom = kCast<NoxFaceSetGeom>(shape->getGeometry());
    ASSERT_NE(geom, nullptr);
    const NoxFaceSetData& d = geom->getData();
    EXPECT_EQ(d.getNumPoints(), 2 * 5 + 2);
    EXPECT_EQ(d.getNumFaces(), 3 * 5);
    // No UV reached the builder: it took them from the grid.
    const NoxCoordsUVWData& uv = d.getUVWData();
    EXPECT_TRUE(uv.getUVFlag());
    EXPECT_EQ(uv.getUVIndices().getSize(), d.getNumCorners());
    EXPECT_GT(uv.getUVs().getSize(), 1);
}

TEST(TGASculptImport, RefusalsSendNothing)
{
    NoxSdkLog::clear();
    struct Case {
        const char* name;
        std::string file;
        bool logged;
    };
    const Case cases[] = {
        {"not a TGA", "P6\n1 1\n255\nabc", false},
        {"empty", "", false},
        {"narrower than 3", greyMap(2, 5, std::string(10, 'a')), true},
        {"lower than 3", greyMap(6, 2, std::string(12, 'a')), true},
    };
    for (const Case& c : cases) {
        RecordingSculpt rec;
        NoxSdkLog::clear();
        TGAParser parser(rec);
        EXPECT_FALSE(parser.parseBuffer(reinterpret_cast<const unsigned char*>(c.file.data()), c.file.size()))
            << c.name;
        EXPECT_TRUE(rec.calls.empty()) << c.name;
        EXPECT_EQ(parser.getData(), nullptr) << c.name;
        EXPECT_EQ(!NoxSdkLog::getLines().empty(), c.logged) << c.name;
    }
}

TEST(TGASculptImport, ParseFileReadsThePath)
{
    const auto p = noxtest::tempDir() / "map.tga";
    noxtest::writeFileBytes(p, greyMap(3, 3, std::string(9, char(127))));
    RecordingSculpt rec;
    TGAParser parser(rec);
    EXPECT_TRUE(parser.parseFile(p.string().c_str()));
    EXPECT_EQ(rec.calls.size(), 3u);
    RecordingSculpt none;
    TGAParser missing(none);
    EXPECT_FALSE(missing.parseFile((noxtest::tempDir() / "none.tga").string().c_str()));
    EXPECT_TRUE(none.calls.empty());
}

// Damaged maps of each route through the whole import into a scene.
TEST(TGASculptImport, DamagedMapsBuildSoundScenes)
{
    std::string grey;
    for (int k = 0; k < 6 * 5; ++k)
        grey += char(k * 7);
    Header rle;
    rle.imageType = 10;
    rle.width = 5;
    rle.height = 4;
    rle.depth = 32;
    const std::string rleMap = tgatest::header(rle) + std::string{char(0x84), 1, 2, 3, 4} +
                               std::string{char(0x0E)} + std::string(15 * 4, char(200));
    Header mapped;
    mapped.imageType = 1;
    mapped.mapType = 1;
    mapped.mapLength = 3;
    mapped.entrySize = 24;
    mapped.width = 4;
    mapped.height = 3;
    mapped.depth = 8;
    mapped.descriptor = 0x20;
    const std::string mappedMap = tgatest::header(mapped) + std::string(9, char(90)) + std::string(12, char(1));

    for (const std::string& fixture : {greyMap(6, 5, grey), rleMap, mappedMap}) {
        std::size_t accepted = 0;
        const std::size_t n = noxtest::forEachDamagedVariant(fixture, [&](const noxtest::DamagedVariant& v) {
            NoxSceneGraph scene;
            NoxFromTGATranslator builder(scene);
            TGAParser parser(builder);
            const bool ok =
                parser.parseBuffer(reinterpret_cast<const unsigned char*>(v.bytes.data()), v.bytes.size());
            accepted += ok;
            EXPECT_SCENE_OK(scene) << v.what;
            EXPECT_EQ(scene.getRoot()->getNumChildren(), ok ? 1 : 0) << v.what;
        });
        EXPECT_GT(n, 100u);
        EXPECT_GT(accepted, 0u);
    }
}

} // namespace
