/*
 * Drives the STL translator through the same calls a scene traversal makes and checks the bytes it
 * leaves on disk, in text and in binary form. Each test passes a callback to exportStl, which
 * opens the file, runs the calls, finishes the file and returns its path for reading. Expected
 * output is spelled out as strings or decoded from fixed offsets: 80 header bytes, a count at 80,
 * then 50-byte records from 84. The parameterised suite at the end has admesh judge a whole cube,
 * and skips itself where that tool is not installed.
 */
#include "export/stl/NoxToSTLTranslator.h"

#include "../ExternalTool.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <type_traits>
#include <vector>

static_assert(!std::is_copy_constructible_v<NoxToSTLTranslator>);
static_assert(!std::is_copy_assignable_v<NoxToSTLTranslator>);

namespace {

using Calls = std::function<void(NoxToSTLTranslator&)>;

std::filesystem::path exportStl(bool text, const Calls& calls, const char* file = "out.stl")
{
    const auto path = noxtest::tempDir() / file;
    NoxToSTLTranslator w;
    // The function returns a value, so gtest's ASSERT macros cannot be used here: a failed open is
    // recorded and the calls still run.
    EXPECT_NE(w.openFile(path.string().c_str(), ".stl", nullptr, "wb", text), nullptr);
    calls(w);
    // The file must be finished before the path is returned, because callers read it straight
    // away. They also read one result before exporting the next under the same default name.
    EXPECT_TRUE(w.finishFile());
    return path;
}

// n triangles over 3 points, identity vertex map.
void sendTriangles(NoxToSTLTranslator& w, int n)
{
    // Counter-clockwise seen from +z, so the facet normal is 0 0 1. All n triangles are this same
    // one; repeats are expected to be written, not merged.
    static const float p[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    static const int map[3] = {0, 1, 2};
    std::vector<int> tri;
    for (int i = 0; i < n; ++i)
        tri.insert(tri.end(), {0, 1, 2});
    EXPECT_TRUE(w.triangles(3, p, 3, map, n, tri.data()));
}

std::uint32_t le32(const std::string& b, std::size_t at)
{
    // The casts matter where char is signed: a byte such as 0xFF would otherwise widen to
    // 0xFFFFFFFF and flood the higher bits. Shifting makes the result independent of the host's
    // byte order.
    return std::uint32_t((unsigned char)b[at]) | std::uint32_t((unsigned char)b[at + 1]) << 8 |
           std::uint32_t((unsigned char)b[at + 2]) << 16 | std::uint32_t((unsigned char)b[at + 3]) << 24;
}

float lef(const std::string& b, std::size_t at)
{
    const std::uint32_t u = le32(b, at);
    float f;
    // Copies the bit pattern rather than converting the number: bytes 00 00 80 3F give 1.0, not
    // 1065353216.
    std::memcpy(&f, &u, 4);
    return f;
}

// A closed unit cube: 8 points, 12 triangles wound counter-clockwise seen
// from outside, through a vertex map that is not the identity.
struct Cube {
    std::vector<float> points;
    std::vector<int> vertexToPoint;
    std::vector<int> triangles;
    Cube()
    {
        // The bits of i are the coordinates, x lowest: point 6 is (0, 1, 1).
        for (int i = 0; i < 8; ++i)
            points.insert(points.end(), {float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)});
        for (int i = 7; i >= 0; --i)
            vertexToPoint.push_back(i);
        const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        // Splits each quad into a fan from its first corner: {0, 2, 3, 1} gives points 0, 2, 3 and
        // 0, 3, 1, stored as vertices 7, 5, 4 and 7, 4, 6.
        for (const auto& q : quads)
            for (int t : {0, 2})
                for (int k : {q[0], q[t == 0 ? 1 : 2], q[t == 0 ? 2 : 3]})
                    triangles.push_back(7 - k); // vertex whose point is k
    }
    void send(NoxToSTLTranslator& w) const
    {
        EXPECT_TRUE(w.triangles(8, points.data(), 8, vertexToPoint.data(), 12, triangles.data()));
    }
};

TEST(NoxToSTLTranslator, EmptyExportIsABareHeaderOrAnEmptyTextFile)
{
    const std::string bin = noxtest::readFileBytes(exportStl(false, [](NoxToSTLTranslator&) {}));
    // The zero bytes need the counted constructor, since a literal of them would end at the first
    // one.
    EXPECT_EQ(bin, std::string(80, ' ') + std::string(4, '\0'));
    const std::string text = noxtest::readFileBytes(exportStl(true, [](NoxToSTLTranslator&) {}));
    EXPECT_EQ(text, "");
}

TEST(NoxToSTLTranslator, TextSolidLayoutAndSanitisedName)
{
    const std::string got = noxtest::readFileBytes(exportStl(true, [](NoxToSTLTranslator& w) {
        EXPECT_TRUE(w.beginShape(true, "my part #2"));
        sendTriangles(w, 1);
        EXPECT_TRUE(w.endShape());
    }));
    EXPECT_EQ(got, "solid my_part__2\n"
                   "facet normal 0 0 1 \nouter loop\n"
                   "vertex 0 0 0 \nvertex 1 0 0 \nvertex 0 1 0 "
                   "\nendloop\nendfacet\n"
                   "endsolid my_part__2\n");
}

TEST(NoxToSTLTranslator, NameSanitisingCoversEveryByte)
{
    const std::string got = noxtest::readFileBytes(exportStl(true, [](NoxToSTLTranslator& w) {
        // The tab, both bytes of the two-byte UTF-8 character, the hyphen and the newline each
        // become one underscore. The shape is left open, so only the first line is compared.
        w.beginShape(true, "a\tb\xC3\xA9-9Z\n");
        sendTriangles(w, 1);
    }));
    EXPECT_EQ(got.substr(0, got.find('\n') + 1), "solid a_b___9Z_\n");
}

TEST(NoxToSTLTranslator, TextNumbersKeepFullPrecision)
{
    const std::string got = noxtest::readFileBytes(exportStl(true, [](NoxToSTLTranslator& w) {
        const float p[9] = {0.1f, 1.0f / 3.0f, 16777216.0f, 1, 0, 0, 0, 1, 0};
        const int map[3] = {0, 1, 2}, tri[3] = {0, 1, 2};
        w.triangles(3, p, 3, map, 1, tri);
    }));
    // Expects the shortest decimals that read back as the same float, and 2^24 written without an
    // exponent.
    EXPECT_NE(got.find("vertex 0.1 0.33333334 16777216 \n"), std::string::npos) << got;
}

TEST(NoxToSTLTranslator, DegenerateTriangleGetsAZeroNormal)
{
    // The points lie on one line, so the edges' cross product is zero and has no length to divide
    // by.
    const float p[9] = {0, 0, 0, 1, 1, 1, 2, 2, 2};
    const int map[3] = {0, 1, 2}, tri[3] = {0, 1, 2};
    const std::string text = noxtest::readFileBytes(
        exportStl(true, [&](NoxToSTLTranslator& w) { w.triangles(3, p, 3, map, 1, tri); }));
    EXPECT_NE(text.find("facet normal 0 0 0 \n"), std::string::npos) << text;
    const std::string bin = noxtest::readFileBytes(
        exportStl(false, [&](NoxToSTLTranslator& w) { w.triangles(3, p, 3, map, 1, tri); }));
    ASSERT_EQ(bin.size(), 84u + 50u);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(lef(bin, 84 + 4 * c), 0.0f);
}

// Corners through the vertex map, little-endian floats, two blanks after
// each record.
TEST(NoxToSTLTranslator, BinaryRecordLayout)
{
    // Point 0 is used by no corner, so its nines would show up if the map were skipped. The
    // corners are (0, 0, 0), (2, 0, 0) and (0, 2, 0), which gives the normal 0 0 1.
    const float p[12] = {9, 9, 9, 0, 0, 0, 0, 2, 0, 2, 0, 0};
    const int map[3] = {3, 1, 2}, tri[3] = {1, 0, 2}; // corners: points 1, 3, 2
    const std::string bin = noxtest::readFileBytes(
        exportStl(false, [&](NoxToSTLTranslator& w) { w.triangles(4, p, 3, map, 1, tri); }));
    ASSERT_EQ(bin.size(), 134u);
    EXPECT_EQ(le32(bin, 80), 1u);
    const float want[12] = {0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 2, 0};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(lef(bin, 84 + 4 * std::size_t(i)), want[i]) << i;
    EXPECT_EQ(bin.substr(132), "  ");
}

TEST(NoxToSTLTranslator, BinaryCountAddsUpOverShapes)
{
    const std::string bin = noxtest::readFileBytes(exportStl(false, [](NoxToSTLTranslator& w) {
        for (int n : {2, 5, 1}) {
            w.beginShape(true, "s");
            sendTriangles(w, n);
            w.endShape();
        }
    }));
    // One count covers the whole file, not one per shape: 2 + 5 + 1 = 8 records.
    EXPECT_EQ(bin.size(), 84u + 8u * 50u);
    EXPECT_EQ(le32(bin, 80), 8u);
    EXPECT_EQ(bin.substr(0, 80), std::string(80, ' '));
}

TEST(NoxToSTLTranslator, PolylinesAndHiddenShapesProduceNothing)
{
    for (bool text : {false, true}) {
        const std::string got = noxtest::readFileBytes(exportStl(text, [](NoxToSTLTranslator& w) {
            const float p[6] = {0, 0, 0, 1, 1, 1};
            const int starts[2] = {0, 2};
            EXPECT_TRUE(w.plSet(2, p, 2, starts, 0, nullptr));
            EXPECT_TRUE(w.beginShape(false, "hidden"));
            // The helper expects true from triangles, so a hidden set must be accepted and
            // dropped, not refused.
            sendTriangles(w, 3);
            EXPECT_TRUE(w.endShape());
        }));
        EXPECT_EQ(got, text ? "" : std::string(80, ' ') + std::string(4, '\0'));
    }
}

// Indices outside their arrays would read past the caller's data: the set is
// refused before anything is written, and the traversal has no other form.
TEST(NoxToSTLTranslator, BadIndicesRefuseTheSet)
{
    const float p[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const int goodMap[3] = {0, 1, 2}, badMap[3] = {0, 1, 3};
    // Index 3 is the first one past three entries, and -1 the first one below.
    const int goodTri[3] = {0, 1, 2}, badTri[3] = {0, 1, 3}, negTri[3] = {-1, 0, 1};
    struct Row {
        const char* name;
        const int* map;
        const int* tri;
        int numTriangles;
    } rows[] = {
        {"vertex past the map", goodMap, badTri, 1},
        {"negative vertex", goodMap, negTri, 1},
        {"point past the points", badMap, goodTri, 1},
        {"negative count", goodMap, goodTri, -1},
        {"null map", nullptr, goodTri, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string got = noxtest::readFileBytes(exportStl(true, [&](NoxToSTLTranslator& w) {
            EXPECT_FALSE(w.triangles(3, p, 3, r.map, r.numTriangles, r.tri));
        }));
        // No solid line either: the refusal comes before any text goes out, and finishing the file
        // still succeeds.
        EXPECT_EQ(got, "");
    }
}

class StlWithAdmesh : public ::testing::TestWithParam<bool> {};

TEST_P(StlWithAdmesh, ClosedUnitCubeIsOneSoundPartOfVolumeOne)
{
    if (!noxtest::haveTool("admesh"))
        GTEST_SKIP() << "admesh is not installed (Debian package admesh)";
    const bool text = GetParam();
    const auto path = exportStl(text, [](NoxToSTLTranslator& w) {
        w.beginShape(true, "cube");
        Cube().send(w);
        w.endShape();
    });
    const auto out = noxtest::runTool("admesh", path);
    ASSERT_TRUE(out.has_value());
    EXPECT_NE(out->find(text ? "ASCII STL file" : "Binary STL file"), std::string::npos) << *out;
    EXPECT_EQ(noxtest::fieldAfter(*out, "Number of facets"), "12") << *out;
    EXPECT_EQ(noxtest::fieldAfter(*out, "Number of parts"), "1") << *out;
    // The volume is signed by the winding, so a positive 1 also shows that the facets face
    // outwards.
    EXPECT_EQ(noxtest::fieldAfter(*out, "Volume"), "1.000000") << *out;
    EXPECT_EQ(noxtest::fieldAfter(*out, "Normals fixed"), "0") << *out;
    EXPECT_EQ(noxtest::fieldAfter(*out, "Backwards edges"), "0") << *out;
    EXPECT_EQ(noxtest::fieldAfter(*out, "Facets reversed"), "0") << *out;
    EXPECT_EQ(noxtest::fieldAfter(*out, "Degenerate facets"), "0") << *out;
}

// The lambda names the two runs Binary and Text in place of the default indices 0 and 1.
INSTANTIATE_TEST_SUITE_P(Modes, StlWithAdmesh, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Text" : "Binary"; });

} // namespace
