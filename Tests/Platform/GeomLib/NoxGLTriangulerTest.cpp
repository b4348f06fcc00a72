#include "NoxGLTrianguler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using Loop = std::vector<Vector3f>;
using Face = std::vector<Loop>;

// Flat arrays of a face set built from faces of loops, with UVs that are the
// points' x and y and normals that are all +z.
struct Arrays {
    PyxArray<Vector3f> points, normals;
    PyxArray<Vector2f> uvs;
    PyxArray<float> ws;
    PyxArray<int> faceLoops{0}, loopStarts{0}, indices, uvIndices, normalIndices;

    explicit Arrays(const std::vector<Face>& faces, bool withUVs = true, bool withNormals = true)
    {
        if (withNormals)
            normals.add({0, 0, 1});
        for (const Face& f : faces) {
            for (const Loop& l : f) {
                for (const Vector3f& p : l) {
                    indices.add(points.getSize());
                    points.add(p);
                    if (withUVs) {
                        uvIndices.add(uvs.getSize());
                        uvs.add({p.x, p.y});
                    }
                    if (withNormals)
                        normalIndices.add(0);
                }
                loopStarts.add(indices.getSize());
            }
            faceLoops.add(loopStarts.getSize() - 1);
        }
    }

    bool cut(NoxGeomModif& m)
    {
        return NoxGLTrianguler::triangulateHoles(points, uvs, ws, faceLoops, loopStarts, indices, uvIndices, normals,
                                                 normalIndices, m);
    }

    int numFaces() const { return faceLoops.getSize() - 1; }
    Vector3f faceNormal(int f) const // Newell, twice the area
    {
        Vector3f n;
        const int from = loopStarts[std::size_t(f)], to = loopStarts[std::size_t(f) + 1];
        for (int k = from; k < to; ++k) {
            const Vector3f& a = points[std::size_t(indices[std::size_t(k)])];
            const Vector3f& b = points[std::size_t(indices[std::size_t(k + 1 < to ? k + 1 : from)])];
            n += a.cross(b);
        }
        return n;
    }
    float area() const
    {
        float sum = 0;
        for (int f = 0; f < numFaces(); ++f)
            sum += faceNormal(f).length() / 2;
        return sum;
    }
};

Loop square(float x0, float y0, float x1, float y1, bool ccw = true)
{
    Loop l{{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
    if (!ccw)
        std::swap(l[1], l[3]);
    return l;
}

struct HoleCase {
    const char* name;
    std::vector<Face> faces;
    float area;
    std::vector<int> toOld; // -1: do not check
};

class TriangulateHoles : public testing::TestWithParam<HoleCase> {};

TEST_P(TriangulateHoles, FacesBecomeSingleLoopsWithTheOuterAreaLessTheHoles)
{
    const HoleCase& c = GetParam();
    Arrays a(c.faces);
    NoxGeomModif m;
    ASSERT_TRUE(a.cut(m));
    EXPECT_EQ(m.getTopoModif().getModifType(), 1);
    EXPECT_NEAR(a.area(), c.area, 1e-5);
    // Every face one loop, wound like its outer loop (+z), every array in step.
    for (int f = 0; f <= a.numFaces(); ++f)
        EXPECT_EQ(a.faceLoops[std::size_t(f)], f);
    ASSERT_EQ(a.uvIndices.size(), a.indices.size());
    ASSERT_EQ(a.normalIndices.size(), a.indices.size());
    // (The tessellator may keep a zero-area triangle along collinear corners.)
    for (int f = 0; f < a.numFaces(); ++f)
        EXPECT_GE(a.faceNormal(f).z, 0) << "face " << f;
    for (std::size_t k = 0; k < a.indices.size(); ++k) {
        const Vector3f& p = a.points[std::size_t(a.indices[k])];
        const Vector2f& uv = a.uvs[std::size_t(a.uvIndices[k])];
        EXPECT_NEAR(uv.x, p.x, 1e-6);
        EXPECT_NEAR(uv.y, p.y, 1e-6);
        EXPECT_EQ(a.normals[std::size_t(a.normalIndices[k])], Vector3f(0, 0, 1));
    }
    const PyxArray<int>& toOld = m.getTopoModif().getToOld();
    ASSERT_EQ(toOld.getSize(), a.numFaces());
    if (!c.toOld.empty()) {
        EXPECT_EQ(std::vector<int>(toOld.begin(), toOld.end()), c.toOld);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TriangulateHoles,
    testing::Values(
        HoleCase{"holeTurningTheOtherWay", {{square(0, 0, 2, 2), square(0.5f, 0.5f, 1.5f, 1.5f, false)}}, 3, {}},
        HoleCase{"holeTurningTheSameWay", {{square(0, 0, 2, 2), square(0.5f, 0.5f, 1.5f, 1.5f)}}, 3, {}},
        HoleCase{"twoHoles",
                 {{square(0, 0, 4, 2), square(0.5f, 0.5f, 1.5f, 1.5f), square(2.5f, 0.5f, 3.5f, 1.0f)}},
                 8 - 1 - 0.5f,
                 {}},
        HoleCase{"singleLoopFacesAreKept",
                 {{square(0, 0, 1, 1)}, {square(2, 0, 5, 3), square(3, 1, 4, 2)}, {square(6, 0, 7, 1)}},
                 1 + 8 + 1,
                 {0, 1, 1, 1, 1, 1, 1, 1, 1, 2}},
        // Odd winding: the part of the hole outside the outer loop is inside.
        HoleCase{"holeCrossingTheBorderAddsPoints", {{square(0, 0, 2, 2), square(1, 0.5f, 3, 1.5f)}}, 4 - 1 + 1, {}}),
    [](const testing::TestParamInfo<HoleCase>& i) { return i.param.name; });

TEST(TriangulateHoles, CrossingPointsGetInterpolatedUVsAndNormals)
{
    Arrays a({{square(0, 0, 2, 2), square(1, 0.5f, 3, 1.5f)}});
    a.normals = {{0, 0, 1}, {1, 0, 0}};
    for (std::size_t k = 4; k < 8; ++k)
        a.normalIndices[k] = 1;
    a.ws = {0, 0, 0, 0, 1, 1, 1, 1};
    const int before = a.points.getSize();
    NoxGeomModif m;
    ASSERT_TRUE(a.cut(m));
    ASSERT_GT(a.points.getSize(), before);
    EXPECT_EQ(a.uvs.size(), a.points.size());
    EXPECT_EQ(a.ws.size(), a.uvs.size());
    for (int i = before; i < a.points.getSize(); ++i) {
        const Vector3f& p = a.points[std::size_t(i)];
        EXPECT_NEAR(p.x, 2, 1e-6); // the crossings lie on the outer border x = 2
        EXPECT_NEAR(a.uvs[std::size_t(i)].x, p.x, 1e-6);
        EXPECT_NEAR(a.uvs[std::size_t(i)].y, p.y, 1e-6);
        EXPECT_GT(a.ws[std::size_t(i)], 0);
        EXPECT_LT(a.ws[std::size_t(i)], 1);
    }
    for (const Vector3f& n : a.normals)
        EXPECT_NEAR(n.length(), 1, 1e-5);
}

TEST(TriangulateHoles, TiltedFaceKeepsItsAreaAndWinding)
{
    // The face with its hole, in the plane x + z = 0.
    auto tilt = [](Loop l) {
        for (Vector3f& p : l)
            p = {p.x, p.y, -p.x};
        return l;
    };
    Arrays a({{tilt(square(0, 0, 2, 2)), tilt(square(0.5f, 0.5f, 1.5f, 1.5f, false))}}, false, false);
    NoxGeomModif m;
    ASSERT_TRUE(a.cut(m));
    EXPECT_NEAR(a.area(), 3 * std::sqrt(2.0f), 1e-5);
    for (int f = 0; f < a.numFaces(); ++f)
        EXPECT_GE(a.faceNormal(f).dot({1, 0, 1}), 0);
    EXPECT_TRUE(a.uvIndices.empty());
    EXPECT_TRUE(a.normalIndices.empty());
}

TEST(TriangulateHoles, DegenerateHoledFaceKeepsItsOuterLoop)
{
    const Loop line{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    Arrays a({{line, line}});
    NoxGeomModif m;
    EXPECT_TRUE(a.cut(m));
    ASSERT_EQ(a.numFaces(), 1);
    EXPECT_EQ(a.loopStarts, (PyxArray<int>{0, 3}));
}

TEST(TriangulateHoles, FaceWithoutLoopsGoes)
{
    Arrays a({{square(0, 0, 1, 1)}, {}, {square(0, 0, 1, 1), square(0.25f, 0.25f, 0.75f, 0.75f)}});
    NoxGeomModif m;
    ASSERT_TRUE(a.cut(m));
    const PyxArray<int>& toOld = m.getTopoModif().getToOld();
    ASSERT_FALSE(toOld.empty());
    EXPECT_EQ(toOld[0], 0);
    for (std::size_t f = 1; f < toOld.size(); ++f)
        EXPECT_EQ(toOld[f], 2);
}

struct BadCase {
    const char* name;
    void (*spoil)(Arrays&);
};

class TriangulateHolesRefuses : public testing::TestWithParam<BadCase> {};

TEST_P(TriangulateHolesRefuses, ArraysThatDoNotFit)
{
    Arrays a({{square(0, 0, 2, 2), square(0.5f, 0.5f, 1.5f, 1.5f)}});
    GetParam().spoil(a);
    const Arrays before = a;
    NoxGeomModif m;
    EXPECT_FALSE(a.cut(m));
    EXPECT_EQ(m.getTopoModif().getModifType(), 0);
    EXPECT_EQ(a.indices, before.indices);
    EXPECT_EQ(a.loopStarts, before.loopStarts);
    EXPECT_EQ(a.faceLoops, before.faceLoops);
    EXPECT_EQ(a.points.size(), before.points.size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TriangulateHolesRefuses,
    testing::Values(BadCase{"pointIndexPastEnd", [](Arrays& a) { a.indices[5] = 99; }},
                    BadCase{"negativePointIndex", [](Arrays& a) { a.indices[0] = -1; }},
                    BadCase{"loopStartsDecrease", [](Arrays& a) { a.loopStarts[1] = 9; }},
                    BadCase{"loopStartPastCorners", [](Arrays& a) { a.loopStarts[2] = 9; }},
                    BadCase{"faceLoopsPastLoops", [](Arrays& a) { a.faceLoops[1] = 3; }},
                    BadCase{"noFaceLoops", [](Arrays& a) { a.faceLoops.clear(); }},
                    BadCase{"uvIndexPastEnd", [](Arrays& a) { a.uvIndices[2] = 8; }},
                    BadCase{"uvIndicesShort", [](Arrays& a) { a.uvIndices.pop_back(); }},
                    BadCase{"normalIndexPastEnd", [](Arrays& a) { a.normalIndices[7] = 1; }}),
    [](const testing::TestParamInfo<BadCase>& i) { return i.param.name; });

} // namespace
