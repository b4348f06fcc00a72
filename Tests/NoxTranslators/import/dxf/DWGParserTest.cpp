// The DXF reader through its callbacks: what each kind of entity becomes,
// blocks and inserts, layers and units, and the faults it must not have.
#include "DxfTestUtil.h"
#include "SceneCheck.h"

#include "NoxSceneDump.h"
#include "NoxServices.h"
#include "import/dxf/DWGFormat.h"
#include "import/dxf/DWGParser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <vector>

using dxftest::drawing;
using dxftest::groups;
using dxftest::line;

namespace {

// Keeps what the reader sends, points already as floats.
class Recorder : public DWGFormat {
public:
    // One line3D call. The points are flat x, y, z triples, a closed line does not repeat its
    // first point, and the layer is the one current at the call.
    struct Line {
        std::vector<float> xyz;
        bool closed;
        int layer;
    };
    // One indexedFaceSet call. The indices count points, not floats, and each face ends with -1.
    struct Faces {
        int points, faces;
        std::vector<float> xyz;
        std::vector<int> indices;
        int layer;
    };
    std::vector<Line> lines;
    std::vector<Faces> faceSets;
    std::vector<std::vector<float>> transforms; // every setTransform
    std::vector<std::string> calls;             // kind names in order
    std::vector<std::string> layers;
    // Set by setLayer and stamped on the lines and face sets that follow, so the reader has to
    // announce the layer before it sends the geometry.
    int layer = 0;
    // Angles are kept as sent, in radians; a full circle is stored with both at 0.
    struct Arc {
        float center[3], radius, start, end;
    };
    std::vector<Arc> arcs;
    std::vector<float> ellipseRatio;
    // Counts instead of values: the tests check how many knots, control points, weights and fit
    // points arrive.
    struct Spline {
        int degree, knots, control, weights, fit;
        bool closed;
    };
    std::vector<Spline> splines;

    bool setLayer(int l) override
    {
        layer = l;
        return true;
    }
    bool addLayer(int index, const char* name, bool visible, bool locked) override
    {
        // Flags appear only when they differ from a plain layer: index 1, name A, off and locked
        // gives "1:A:hidden:locked".
        layers.push_back(std::to_string(index) + ":" + name + (visible ? "" : ":hidden") + (locked ? ":locked" : ""));
        return true;
    }
    bool line3D(int n, const float* xyz, bool closed) override
    {
        calls.push_back("line3D");
        // The coordinates are copied, so the record does not depend on the reader's buffer after
        // the call.
        lines.push_back({std::vector<float>(xyz, xyz + 3 * n), closed, layer});
        return true;
    }
    bool indexedFaceSet(int n, const float* xyz, int faces, int numIndices, const int* indices) override
    {
        calls.push_back("indexedFaceSet");
        faceSets.push_back(
            {n, faces, std::vector<float>(xyz, xyz + 3 * n), std::vector<int>(indices, indices + numIndices), layer});
        return true;
    }
    bool setTransform(const float* m) override
    {
        // A matrix is 16 floats; the placement and the reset to identity both land here, in order.
        transforms.emplace_back(m, m + 16);
        return true;
    }
    bool circle(const float* c, float r) override
    {
        calls.push_back("circle");
        arcs.push_back({{c[0], c[1], c[2]}, r, 0, 0});
        return true;
    }
    bool arcCircle(const float* c, float r, float a, float b) override
    {
        calls.push_back("arcCircle");
        arcs.push_back({{c[0], c[1], c[2]}, r, a, b});
        return true;
    }
    bool ellipse(const float*, float ratio, float, float) override
    {
        calls.push_back("ellipse");
        ellipseRatio.push_back(ratio);
        return true;
    }
    // The unnamed arguments are ignored; nk, nc, nw and nf are the lengths of the arrays that
    // follow them.
    bool spline(int, int degree, int nk, const float*, double, int nc, const float*, double, int nw, const float*,
                int nf, const float*, double, const float*, const float*, bool closed, bool) override
    {
        calls.push_back("spline");
        splines.push_back({degree, nk, nc, nw, nf, closed});
        return true;
    }
};

bool parse(Recorder& r, const std::string& bytes)
{
    // The parser ends with this call and its error message with it, so tests that check the
    // message, or parse twice, make their own.
    DWGParser p(r);
    return p.parseBuffer(bytes.data(), bytes.size());
}

// Joins the kinds with single blanks, so one string comparison checks both which calls came and
// their order.
std::string calls(const Recorder& r)
{
    std::string s;
    for (const std::string& c : r.calls)
        s += (s.empty() ? "" : " ") + c;
    return s;
}

std::string vertex(double x, double y, double z, int flags, double bulge = 0)
{
    // std::to_string writes six decimals, so test coordinates finer than that would be lost.
    return groups({{0, "VERTEX"}, {8, "0"}, {10, std::to_string(x)}, {20, std::to_string(y)},
                   {30, std::to_string(z)}, {42, std::to_string(bulge)}, {70, std::to_string(flags)}});
}

// A face of a polyface mesh, marked by flag 128. Corners count from 1, a negative one stands for
// the same point as its positive value, and 0 means no corner.
std::string faceRecord(int a, int b, int c, int d)
{
    return groups({{0, "VERTEX"}, {8, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {70, "128"}, {71, std::to_string(a)},
                   {72, std::to_string(b)}, {73, std::to_string(c)}, {74, std::to_string(d)}});
}

// Opens a polyline; the vertices have to follow it directly and kSeqEnd has to close it. The bits
// in flags choose its kind: 8 for 3D, 16 for a mesh, 64 for a polyface, and 1 closes it. Only
// meshes need m and n.
std::string polyline(int flags, double elevation = 0, int m = 0, int n = 0)
{
    return groups({{0, "POLYLINE"}, {8, "0"}, {66, "1"}, {10, "0"}, {20, "0"}, {30, std::to_string(elevation)},
                   {70, std::to_string(flags)}, {71, std::to_string(m)}, {72, std::to_string(n)}});
}

const std::string kSeqEnd = groups({{0, "SEQEND"}, {8, "0"}});

// The point (bx, by) is the base point, which an insert places at its own position.
std::string block(const std::string& name, const std::string& body, double bx = 0, double by = 0,
                  bool invisible = false)
{
    return groups({{0, "BLOCK"}, {8, "0"}, {2, name}, {70, "0"}, {10, std::to_string(bx)}, {20, std::to_string(by)},
                   {30, "0"}, {60, invisible ? "1" : "0"}}) +
           body + groups({{0, "ENDBLK"}, {8, "0"}});
}

// One factor scales all three axes, and the rotation is in degrees.
std::string insert(const std::string& name, double x, double y, double scale = 1, double rotation = 0,
                   bool invisible = false)
{
    return groups({{0, "INSERT"}, {8, "0"}, {2, name}, {10, std::to_string(x)}, {20, std::to_string(y)},
                   {30, "0"}, {41, std::to_string(scale)}, {42, std::to_string(scale)}, {43, std::to_string(scale)},
                   {50, std::to_string(rotation)}, {60, invisible ? "1" : "0"}});
}

// The log and other library state are global, so they are reset on both sides of each test: none
// inherits lines from an earlier one or leaves any behind.
class DxfReader : public testing::Test {
protected:
    void SetUp() override { NoxSDK::resetGlobals(); }
    void TearDown() override { NoxSDK::resetGlobals(); }
};

TEST_F(DxfReader, LineGoesOutInDrawingSpace)
{
    Recorder r;
    ASSERT_TRUE(parse(r, drawing(line(1, 2, 3, 4))));
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_EQ(r.lines[0].xyz, (std::vector<float>{1, 2, 0, 3, 4, 0}));
    EXPECT_FALSE(r.lines[0].closed);
}

TEST_F(DxfReader, InsertPlacesBlockByScaleRotationAndPosition)
{
    // The block's line runs from its base point one unit along X; inserted at
    // (10, 0), twice as large, turned a quarter counterclockwise.
    Recorder r;
    // The end (2, 0) less the base point (1, 0) is (1, 0), scaled (2, 0), turned (0, 2) and moved
    // (10, 2). The start falls on the base point and so lands on the insert's position.
    ASSERT_TRUE(parse(r, drawing(insert("B", 10, 0, 2, 90), block("B", line(1, 0, 2, 0), 1, 0))));
    ASSERT_EQ(r.lines.size(), 1u);
    const auto& p = r.lines[0].xyz;
    // A quarter turn goes through sine and cosine, whose results are not exact, hence the
    // tolerance.
    EXPECT_NEAR(p[0], 10, 1e-5);
    EXPECT_NEAR(p[1], 0, 1e-5);
    EXPECT_NEAR(p[3], 10, 1e-5);
    EXPECT_NEAR(p[4], 2, 1e-5);
}

TEST_F(DxfReader, InvisibleInsertOrBlockHidesItsEntities)
{
    for (bool invisibleInsert : {true, false}) {
        Recorder r;
        // Each pass hides exactly one of the two, the insert or the block, so either has to be
        // enough by itself.
        ASSERT_TRUE(parse(r, drawing(insert("B", 0, 0, 1, 0, invisibleInsert) + line(0, 0, 1, 1),
                                     block("B", line(0, 0, 5, 5), 0, 0, !invisibleInsert))));
        // The visible line comes after the insert, which shows that the hidden state ends with the
        // insert.
        ASSERT_EQ(r.lines.size(), 1u) << invisibleInsert;
        EXPECT_EQ(r.lines[0].xyz[3], 1) << "only the line after the insert";
    }
}

// Lines is the number expected before the repeat stops the expansion. In throughAnother A draws
// one, B draws one, the insert of A inside B is refused, and the line after the insert makes 3.
struct CycleCase {
    const char* name;
    std::string blocks;
    std::string entities;
    std::size_t lines;
};

class DxfReaderCycles : public testing::TestWithParam<CycleCase> {};

// A block that inserts itself, directly or through others, is drawn up to the
// first repeat and the reader goes on.
TEST_P(DxfReaderCycles, StopAtTheFirstRepeat)
{
    // This suite does not derive from DxfReader, so it resets the global state itself; otherwise
    // an old log line could satisfy the search below.
    NoxSDK::resetGlobals();
    const CycleCase& c = GetParam();
    Recorder r;
    ASSERT_TRUE(parse(r, drawing(c.entities, c.blocks)));
    EXPECT_EQ(r.lines.size(), c.lines);
    bool logged = false;
    for (const std::string& l : NoxSdkLog::getLines())
        logged = logged || l.find("inserts itself") != std::string::npos;
    EXPECT_TRUE(logged);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DxfReaderCycles,
    testing::Values(CycleCase{"direct", block("A", line(0, 0, 1, 0) + insert("A", 1, 0)), insert("A", 0, 0), 1},
                    CycleCase{"throughAnother",
                              block("A", line(0, 0, 1, 0) + insert("B", 0, 0)) +
                                  block("B", line(0, 0, 2, 0) + insert("A", 0, 0)),
                              insert("A", 0, 0) + line(9, 9, 8, 8), 3}),
    [](const testing::TestParamInfo<CycleCase>& i) { return std::string(i.param.name); });

TEST_F(DxfReader, DeepButAcyclicNestingIsCappedAndCounted)
{
    // Each block inserts the next twice: 2^40 lines if nothing stopped it.
    std::string blocks;
    // Only the last block holds a line, and each one before it doubles the number of inserts. The
    // 40 levels have to stay within kMaxInsertDepth, or no line would be reached and the lower
    // bound below would fail.
    for (int i = 0; i < 40; ++i)
        blocks += block("B" + std::to_string(i), i == 39 ? line(0, 0, 1, 0)
                                                         : insert("B" + std::to_string(i + 1), 0, 0) +
                                                               insert("B" + std::to_string(i + 1), 1, 0));
    Recorder r;
    ASSERT_TRUE(parse(r, drawing(insert("B0", 0, 0), blocks)));
    EXPECT_LE(r.lines.size(), std::size_t(DWGParser::kMaxExpandedEntities));
    // The lower bound shows that the reader expands up to its cap instead of dropping the whole
    // insert.
    EXPECT_GT(r.lines.size(), 1000u);
}

TEST_F(DxfReader, InsertsNestedPastTheDepthCapAreNotExpanded)
{
    // A chain of single inserts: each level costs a frame of the reader's
    // own stack, so the chain stops at the cap however few entities it holds.
    for (const int levels : {DWGParser::kMaxInsertDepth, DWGParser::kMaxInsertDepth + 1}) {
        // Both passes search the log, so the second must not start with lines of the first.
        NoxSDK::resetGlobals();
        std::string blocks;
        // The line sits in the innermost block alone, so a chain that is cut anywhere yields no
        // lines at all.
        for (int i = 0; i < levels; ++i)
            blocks += block("C" + std::to_string(i),
                            i + 1 == levels ? line(0, 0, 1, 0) : insert("C" + std::to_string(i + 1), 1, 0));
        Recorder r;
        ASSERT_TRUE(parse(r, drawing(insert("C0", 0, 0), blocks)));
        bool logged = false;
        for (const std::string& l : NoxSdkLog::getLines())
            logged = logged || l.find("nested deeper than") != std::string::npos;
        const bool capped = levels > DWGParser::kMaxInsertDepth;
        EXPECT_EQ(r.lines.size(), capped ? 0u : 1u) << levels;
        EXPECT_EQ(logged, capped) << levels;
        if (!capped) {
            // The EXPECT above does not stop the test, so the size is asserted again before the
            // element is read.
            ASSERT_EQ(r.lines.size(), 1u);
            // Moved by one unit at every level below the first.
            EXPECT_FLOAT_EQ(r.lines[0].xyz[0], float(levels - 1));
        }
    }
}

TEST_F(DxfReader, SecondParseStartsClean)
{
    // A drawing left half done (an open polyline, open faces) must not leak
    // into the next parse of the same reader.
    const std::string first = drawing(polyline(8) + vertex(0, 0, 0, 32) + vertex(1, 1, 1, 32) +
                                      groups({{0, "3DFACE"}, {8, "0"}, {10, "0"}, {11, "1"}, {12, "1"}, {22, "1"},
                                              {13, "0"}, {23, "1"}}));
    const std::string second = drawing(line(0, 0, 1, 0));
    Recorder r;
    // One parser for both drawings, unlike the parse helper, because what is tested is the state
    // it keeps between them.
    DWGParser p(r);
    ASSERT_TRUE(p.parseBuffer(first.data(), first.size()));
    // Taken after the first parse, so the test does not fix what the unfinished drawing sends.
    const std::size_t before = r.calls.size();
    ASSERT_TRUE(p.parseBuffer(second.data(), second.size()));
    ASSERT_EQ(r.calls.size(), before + 1);
    EXPECT_EQ(r.calls.back(), "line3D");
    // Two points of three floats; vertices left over from the open polyline would make it longer.
    EXPECT_EQ(r.lines.back().xyz.size(), 6u);
}

TEST_F(DxfReader, TwoDPolylineKeepsItsVerticesAtItsElevationWithoutFrameVertices)
{
    Recorder r;
    // Flag 16 marks the vertex at (7, 7) as part of the spline frame, which is not drawn, while
    // the one with flag 8 stays.
    ASSERT_TRUE(parse(r, drawing(polyline(1, 5) + vertex(0, 0, 0, 0) + vertex(7, 7, 0, 16) + vertex(2, 0, 0, 8) +
                                 vertex(2, 2, 0, 0) + kSeqEnd)));
    ASSERT_EQ(r.lines.size(), 1u);
    // The vertices say z = 0, and the 5 comes from the polyline's own elevation.
    EXPECT_EQ(r.lines[0].xyz, (std::vector<float>{0, 0, 5, 2, 0, 5, 2, 2, 5}));
    EXPECT_TRUE(r.lines[0].closed);
}

TEST_F(DxfReader, BulgeBecomesAnArcThroughItsMidpoint)
{
    // Bulge 1 from (0, 0) to (2, 0): a half circle about (1, 0),
    // counterclockwise, so below the chord.
    Recorder r;
    // A bulge is the tangent of a quarter of the arc's angle, so 1 means a half turn. It belongs
    // to the segment that starts at its vertex, so the second vertex has none.
    ASSERT_TRUE(parse(r, drawing(polyline(0) + vertex(0, 0, 0, 0, 1) + vertex(2, 0, 0, 0) + kSeqEnd)));
    ASSERT_EQ(r.lines.size(), 1u);
    const auto& p = r.lines[0].xyz;
    const std::size_t n = p.size() / 3;
    // For a half turn 16 * pi is 50.27, cut to 50 segments, which with both ends makes 51 points.
    EXPECT_EQ(n, std::size_t(std::max(3, int(16 * std::numbers::pi))) + 1);
    bool throughBottom = false;
    for (std::size_t i = 0; i < n; ++i) {
        EXPECT_NEAR(std::hypot(p[3 * i] - 1, p[3 * i + 1]), 1, 1e-5);
        // An even number of equal segments puts a point in the middle of the arc, at (1, -1). An
        // arc bent the other way would also pass the radius check, but would go through (1, 1).
        throughBottom = throughBottom || (std::fabs(p[3 * i] - 1) < 1e-5 && std::fabs(p[3 * i + 1] + 1) < 1e-5);
    }
    EXPECT_TRUE(throughBottom);
}

TEST_F(DxfReader, PolylineKindsOnTheirSeqEnd)
{
    struct Case {
        const char* name;
        std::string entities;
        const char* calls;
        int faces;
    };
    // An open mesh of 3 x 4 vertices has 2 * 3 = 6 faces; closed in N each of the 2 rows gains
    // one, so 8. In the polyface the record with corner 9 has one usable corner among 4 points and
    // is dropped, leaving 2. A mesh short of vertices still sends its call, with no faces.
    const Case cases[] = {
        {"3D closed", polyline(9) + vertex(0, 0, 0, 32) + vertex(1, 0, 1, 32) + vertex(1, 1, 2, 32) + kSeqEnd,
         "line3D", 0},
        {"polyface triangle and quad",
         polyline(64) + vertex(0, 0, 0, 192) + vertex(1, 0, 0, 192) + vertex(1, 1, 0, 192) + vertex(0, 1, 0, 192) +
             faceRecord(1, 2, 3, 3) + faceRecord(1, -3, 4, 0) + faceRecord(1, 9, 0, 0) + kSeqEnd,
         "indexedFaceSet", 2},
        {"mesh 3 x 4", polyline(16, 0, 3, 4) + [] {
             // Mesh vertices are listed with N running fastest, so the loop over n has to be the
             // inner one.
             std::string v;
             for (int m = 0; m < 3; ++m)
                 for (int n = 0; n < 4; ++n)
                     v += vertex(m, n, 0, 64);
             return v;
         }() + kSeqEnd,
         "indexedFaceSet", 6},
        {"mesh 3 x 4 closed in N", polyline(16 | 32, 0, 3, 4) + [] {
             // The vertices are the same as in the open mesh; the extra faces come from bit 32
             // joining the last N to the first.
             std::string v;
             for (int m = 0; m < 3; ++m)
                 for (int n = 0; n < 4; ++n)
                     v += vertex(m, n, 0, 64);
             return v;
         }() + kSeqEnd,
         "indexedFaceSet", 8},
        {"mesh short of vertices", polyline(16, 0, 3, 4) + vertex(0, 0, 0, 64) + vertex(0, 1, 0, 64) + kSeqEnd,
         "indexedFaceSet", 0},
    };
    for (const Case& c : cases) {
        Recorder r;
        ASSERT_TRUE(parse(r, drawing(c.entities))) << c.name;
        EXPECT_EQ(calls(r), c.calls) << c.name;
        if (!r.faceSets.empty()) {
            EXPECT_EQ(r.faceSets[0].faces, c.faces) << c.name;
            int ends = 0;
            for (int i : r.faceSets[0].indices) {
                // Each face ends with one -1, so the number of ends must equal the number of faces
                // announced.
                ends += i == -1;
                // An index equal to the point count would already read past the end of the
                // coordinates.
                EXPECT_LT(i, r.faceSets[0].points) << c.name;
            }
            EXPECT_EQ(ends, c.faces) << c.name;
        }
    }
}

TEST_F(DxfReader, PolyfaceIndicesBecomeFacesWithoutRepeats)
{
    NoxSdkLog::clear();
    Recorder r;
    // The last two records are a corner beyond the points and an edge.
    ASSERT_TRUE(parse(r, drawing(polyline(64) + vertex(0, 0, 0, 192) + vertex(1, 0, 0, 192) + vertex(1, 1, 0, 192) +
                                 faceRecord(1, 2, 3, 3) + faceRecord(9, 0, 0, 0) + faceRecord(2, -3, 3, 2) +
                                 kSeqEnd)));
    ASSERT_EQ(r.faceSets.size(), 1u);
    // Corners 1, 2, 3, 3 become 0, 1, 2, with the repeated one dropped. In the record 2, -3, 3, 2
    // only two distinct points remain, too few for a face.
    EXPECT_EQ(r.faceSets[0].indices, (std::vector<int>{0, 1, 2, -1}));
    // Counts matching lines: the two dropped records must share one summary line instead of
    // logging one each.
    int logged = 0;
    for (const std::string& l : NoxSdkLog::getLines())
        logged += l.find("2 polyface face records of fewer than three usable corners") != std::string::npos;
    EXPECT_EQ(logged, 1);
}

TEST_F(DxfReader, ObjectCoordinateSystemPlacesCircleArcAndLightweightPolyline)
{
    // Seen from below (extrusion 0, 0, -1) the object X axis is world -X.
    const std::string ext = groups({{210, "0"}, {220, "0"}, {230, "-1"}});
    const std::string circle = groups({{0, "CIRCLE"}, {8, "0"}, {10, "3"}, {20, "0"}, {30, "0"}, {40, "1"}}) + ext;
    const std::string lw = groups({{0, "LWPOLYLINE"}, {8, "0"}, {90, "2"}, {70, "0"}, {38, "4"}, {10, "1"}, {20, "2"},
                                   {10, "5"}, {20, "6"}}) +
                           ext;
    Recorder r;
    ASSERT_TRUE(parse(r, drawing(circle + lw)));
    // Both belong to the circle, its placement and the return to identity. The polyline sends
    // none, since its points are converted before they go out.
    ASSERT_EQ(r.transforms.size(), 2u);
    const auto& m = r.transforms[0];
    EXPECT_FLOAT_EQ(m[0], -1); // X axis -> -X
    EXPECT_FLOAT_EQ(m[5], 1);  // Y axis -> Y
    EXPECT_FLOAT_EQ(m[10], -1); // Z axis -> -Z
    ASSERT_EQ(r.lines.size(), 1u);
    // The first vertex (1, 2) at elevation 4 becomes (-1, 2, -4): X and Z change sign and Y stays.
    EXPECT_EQ(r.lines[0].xyz, (std::vector<float>{-1, 2, -4, -5, 6, -4}));
}

TEST_F(DxfReader, LightweightPolylineCountIsNotTrusted)
{
    Recorder r;
    // Group 90 claims two billion vertices where two follow; storage reserved by that number would
    // run to many gigabytes.
    ASSERT_TRUE(parse(r, drawing(groups({{0, "LWPOLYLINE"}, {8, "0"}, {90, "2000000000"}, {70, "1"}, {10, "1"},
                                         {20, "2"}, {10, "3"}, {20, "4"}}))));
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_EQ(r.lines[0].xyz.size(), 6u);
    EXPECT_TRUE(r.lines[0].closed);
}

TEST_F(DxfReader, ThreeDFacesMergeByRunAndKeepTheirLayer)
{
    // Layer numbers follow the order of the table: 0, A, B are 0, 1, 2. In the record of A, flag 4
    // locks the layer and the negative colour turns it off.
    const std::string tables =
        groups({{0, "TABLE"}, {2, "LAYER"}, {0, "LAYER"}, {2, "0"}, {70, "0"}, {62, "7"}, {0, "LAYER"}, {2, "A"},
                {70, "4"}, {62, "-1"}, {0, "LAYER"}, {2, "B"}, {70, "0"}, {62, "1"}, {0, "ENDTAB"}});
    // One unit square at height z, four corners to a face.
    auto face = [](const char* layer, double z) {
        const std::string zs = std::to_string(z);
        return groups({{0, "3DFACE"}, {8, layer}, {10, "0"}, {20, "0"}, {30, zs}, {11, "1"}, {21, "0"}, {31, zs},
                       {12, "1"}, {22, "1"}, {32, zs}, {13, "0"}, {23, "1"}, {33, zs}});
    };
    Recorder r;
    // Two things end a run of faces: another entity, here the line, and a change of layer, here
    // from B back to A.
    ASSERT_TRUE(parse(r, drawing(face("A", 0) + face("A", 1) + face("A", 2) + line(0, 0, 1, 1, "B") + face("B", 3) +
                                     face("A", 4),
                                 {}, {}, tables)));
    EXPECT_EQ(calls(r), "indexedFaceSet line3D indexedFaceSet indexedFaceSet");
    ASSERT_EQ(r.faceSets.size(), 3u);
    // Merged faces do not share corners: 3 faces of 4 corners give 12 points.
    EXPECT_EQ(r.faceSets[0].points, 12);
    EXPECT_EQ(r.faceSets[0].faces, 3);
    EXPECT_EQ(r.faceSets[0].layer, 1);
    EXPECT_EQ(r.lines[0].layer, 2);
    // The faces were held back while their run lasted, so the layer has to be set to that of the
    // run when they go out, not to that of the entity that ended it.
    EXPECT_EQ(r.faceSets[1].layer, 2);
    EXPECT_EQ(r.faceSets[2].layer, 1);
    EXPECT_EQ(r.layers, (std::vector<std::string>{"0:0", "1:A:hidden:locked", "2:B"}));
}

TEST_F(DxfReader, UnitsFromTheHeader)
{
    // Code 8 has no counterpart among the units here and has to read as Undefined, the same as 0.
    const std::pair<const char*, KUnitServer::Units> cases[] = {
        {"0", KUnitServer::Undefined}, {"1", KUnitServer::Inches},      {"2", KUnitServer::Feet},
        {"3", KUnitServer::Miles},     {"4", KUnitServer::Millimeters}, {"5", KUnitServer::Centimeters},
        {"6", KUnitServer::Meters},    {"7", KUnitServer::Kilometers},  {"8", KUnitServer::Undefined},
    };
    for (const auto& [code, unit] : cases) {
        Recorder r;
        ASSERT_TRUE(parse(r, drawing(line(0, 0, 1, 1), {}, groups({{9, "$INSUNITS"}, {70, code}}))));
        EXPECT_EQ(r.getUnit(), unit) << code;
    }
}

TEST_F(DxfReader, ArcsCirclesEllipsesAndSplinesInTheirOwnFrame)
{
    // Runs from 350 to 10 degrees, across zero. The angles have to go out as they are, start
    // greater than end, with neither swapped nor raised by a full turn.
    const std::string arc =
        groups({{0, "ARC"}, {8, "0"}, {10, "1"}, {20, "2"}, {30, "0"}, {40, "3"}, {50, "350"}, {51, "10"}});
    const std::string ellipse = groups({{0, "ELLIPSE"}, {8, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {11, "2"},
                                        {21, "0"}, {31, "0"}, {40, "0.5"}, {41, "0"}, {42, "3.14"}});
    // The counts fit together: 2 control points of degree 1 need 2 + 1 + 1 = 4 knots, and there is
    // one weight for each control point.
    const std::string spline = groups({{0, "SPLINE"}, {8, "0"}, {70, "4"}, {71, "1"}, {40, "0"}, {40, "0"},
                                       {40, "1"}, {40, "1"}, {10, "0"}, {20, "0"}, {30, "0"}, {10, "1"}, {20, "1"},
                                       {30, "0"}, {41, "1"}, {41, "2"}});
    Recorder r;
    ASSERT_TRUE(parse(r, drawing(arc + ellipse + spline)));
    EXPECT_EQ(calls(r), "arcCircle ellipse spline");
    ASSERT_EQ(r.arcs.size(), 1u);
    EXPECT_NEAR(r.arcs[0].start, 350 * std::numbers::pi / 180, 1e-6);
    EXPECT_NEAR(r.arcs[0].end, 10 * std::numbers::pi / 180, 1e-6);
    // Each is framed by its placement and the identity.
    EXPECT_EQ(r.transforms.size(), 6u);
    ASSERT_EQ(r.splines.size(), 1u);
    EXPECT_EQ(r.splines[0].knots, 4);
    EXPECT_EQ(r.splines[0].control, 2);
    EXPECT_EQ(r.splines[0].weights, 2);
}

TEST_F(DxfReader, RefusedInputs)
{
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    };
    // The binary cases give their length explicitly, because a string built from a plain literal
    // would stop at the first zero byte. Change that number together with the bytes.
    const Case cases[] = {
        {"DWG without sections", std::string("AC1015") + std::string(100, '\0'), DwgToolkit::kMsgBadDwg},
        {"DWG of a later release", std::string("AC1018") + std::string(100, '\0'), DwgToolkit::kMsgDwgNotSupported},
        {"old DWG without sections", std::string("AC2.10") + std::string(100, '\0'), DwgToolkit::kMsgBadDwg},
        {"empty", "", DwgToolkit::kMsgNotADrawing},
        {"text", "hello\nworld\n", DwgToolkit::kMsgBadDxf},
        {"group code too big", "0\nSECTION\n2\nENTITIES\n99999\nx\n", DwgToolkit::kMsgBadDxf},
        {"binary cut in a number",
         std::string("AutoCAD Binary DXF\r\n\x1a\0", 22) + std::string("\0\0SECTION\0\x02\0ENTITIES\0\x0a\0\x01\x02", 25),
         DwgToolkit::kMsgBadDxf},
        {"binary unknown code",
         std::string("AutoCAD Binary DXF\r\n\x1a\0", 22) + std::string("\0\0SECTION\0\xf0\x0f", 12),
         DwgToolkit::kMsgBadDxf},
        {"groups outside a section", "0\nLINE\n8\n0\n", DwgToolkit::kMsgBadDxf},
    };
    for (const Case& c : cases) {
        Recorder r;
        // Made here instead of through parse, because the message is read from the parser after
        // the call.
        DWGParser p(r);
        EXPECT_FALSE(p.parseBuffer(c.bytes.data(), c.bytes.size())) << c.name;
        ASSERT_NE(p.getErrorMessage(), nullptr) << c.name;
        EXPECT_STREQ(p.getErrorMessage(), c.message) << c.name;
        // A refused drawing must not have sent any geometry first.
        EXPECT_TRUE(r.calls.empty()) << c.name;
    }
}

TEST_F(DxfReader, MissingFileAndDataFileName)
{
    Recorder r;
    DWGParser p(r);
    EXPECT_FALSE(p.parseFile("/nonexistent/drawing.dxf"));
    EXPECT_STREQ(p.getErrorMessage(), DwgToolkit::kMsgCannotOpen);
    // It exists and can be opened, so success in opening is not enough for the reader to accept
    // it.
    EXPECT_FALSE(p.parseFile("/dev/null")) << "no regular file";

    // The empty name, the null pointer and the name of 4096 characters are ignored and leave the
    // earlier one in place; 4095 characters is the longest accepted. The name is static and so
    // shared by all readers.
    DWGFormat::setDataFileName("toolkit.dat");
    DWGFormat::setDataFileName("");
    DWGFormat::setDataFileName(std::string(4096, 'x').c_str());
    DWGFormat::setDataFileName(nullptr);
    EXPECT_STREQ(DWGFormat::getDataFileName(), "toolkit.dat");
    DWGFormat::setDataFileName(std::string(4095, 'y').c_str());
    EXPECT_EQ(std::string(DWGFormat::getDataFileName()), std::string(4095, 'y'));
}

TEST_F(DxfReader, TransformStackOfTheInterface)
{
    Recorder r;
    const MatAff4f t = MatAff4f::translation({1, 0, 0});
    const MatAff4f s = MatAff4f::scaling({2, 2, 2});
    r.pushTransform(t, true);
    r.pushTransform(s, false);
    // The pushed one acts first: (1, 0, 0) scaled, then moved.
    const Vector3f p = r.getTransform().multPoint({1, 0, 0});
    // Scaling first gives 2 and the move makes it 3; the other order would give (1 + 1) * 2 = 4.
    EXPECT_FLOAT_EQ(p.x, 3);
    r.popTransform();
    r.popTransform();
    // One pop more than there were pushes: it must leave the identity in place.
    r.popTransform();
    EXPECT_TRUE(r.getTransform().isIdentity());
    ASSERT_FALSE(r.transforms.empty());
    // The identity also has to be sent through setTransform, not just be restored inside.
    EXPECT_TRUE(MatAff4f(r.transforms.back().data()).isIdentity());
}

TEST_F(DxfReader, EndOfLineKindsAndCodePages)
{
    // CR LF line ends, blanks around codes, a Windows-1252 layer name.
    std::string text = drawing(line(0, 0, 1, 1, "Caf\xe9"), {}, groups({{9, "$ACADVER"}, {1, "AC1015"}}));
    // Each line feed becomes CR LF, so a reader that kept the CR would carry it into names and
    // keywords.
    std::string crlf;
    for (char c : text) {
        if (c == '\n')
            crlf += "\r\n";
        else
            crlf += c;
    }
    Recorder r;
    // The two blanks come before the very first group code, where the kind of file is still to be
    // recognized.
    ASSERT_TRUE(parse(r, "  " + crlf));
    ASSERT_EQ(r.layers.size(), 1u);
    // The single byte E9 of Windows-1252 comes out as the two UTF-8 bytes C3 A9.
    EXPECT_EQ(r.layers[0], "0:Caf\xc3\xa9");
    ASSERT_EQ(r.lines.size(), 1u);
}

} // namespace
