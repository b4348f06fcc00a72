#include "NoxFaceSetData.h"
#include "NoxGeomModif.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

// Two faces: a square (0 1 2 3) and a triangle (1 4 2) with UV and normal
// indices that differ from the point indices.
NoxFaceSetData twoFaces()
{
    NoxFaceSetData d;
    const float p[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 0, 0};
    d.setPoints(5, p);
    d.getLoopStarts() = {0, 4, 7};
    d.getIndices() = {0, 1, 2, 3, 1, 4, 2};
    d.getUVWData().getUVs() = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {2, 0}, {3, 0}, {4, 0}};
    d.getUVWData().getUVIndices() = {0, 1, 2, 3, 4, 5, 6};
    d.getNormals() = {{0, 0, 1}, {0, 0, -1}};
    d.getNormalIndices() = {0, 0, 0, 0, 1, 1, 1};
    return d;
}

std::vector<int> v(const PyxArray<int>& a)
{
    return {a.begin(), a.end()};
}

TEST(FaceSetEdit, QuadSetGetsItsLoopStarts)
{
    NoxFaceSetData d;
    d.getIndices() = {0, 1, 2, 3, 3, 2, 1, 0};
    d.setQuadSet(true);
    d.generateFacesLoopsForQuadSet();
    EXPECT_FALSE(d.isQuadSet());
    EXPECT_EQ(v(d.getLoopStarts()), (std::vector<int>{0, 4, 8}));
    EXPECT_EQ(v(d.getIndices()), (std::vector<int>{0, 1, 2, 3, 3, 2, 1, 0}));
}

TEST(FaceSetEdit, ReverseFacesTurnsEveryPerCornerArray)
{
    NoxFaceSetData d = twoFaces();
    ASSERT_TRUE(d.reverseFaces(nullptr));
    EXPECT_EQ(v(d.getIndices()), (std::vector<int>{3, 2, 1, 0, 2, 4, 1}));
    EXPECT_EQ(v(d.getUVWData().getUVIndices()), (std::vector<int>{3, 2, 1, 0, 6, 5, 4}));
    EXPECT_EQ(v(d.getNormalIndices()), (std::vector<int>{0, 0, 0, 0, 1, 1, 1}));

    NoxFaceSetData e = twoFaces();
    PyxBoolArray flags(2);
    flags.set(1, true);
    ASSERT_TRUE(e.reverseFaces(&flags));
    EXPECT_EQ(v(e.getIndices()), (std::vector<int>{0, 1, 2, 3, 2, 4, 1}));

    NoxFaceSetData bad = twoFaces();
    bad.getIndices()[0] = 9;
    EXPECT_FALSE(bad.reverseFaces(nullptr));
    EXPECT_EQ(bad.getIndices()[1], 1);
}

TEST(FaceSetEdit, CleanTopologyMergesPointsAndDropsDegenerateCorners)
{
    NoxFaceSetData d = twoFaces();
    // Point 5 repeats point 1, point 6 repeats point 2; the second face
    // collapses to an edge once they are merged.
    d.getPoints().add({1, 0, 0});
    d.getPoints().add({1, 1, 0});
    d.getLoopStarts() = {0, 5, 8, 11};
    d.getIndices() = {0, 1, 5, 2, 3, 1, 5, 6, 1, 4, 6};
    d.getUVWData().getUVIndices() = {0, 1, 1, 2, 3, 4, 5, 6, 4, 5, 6};
    d.getNormalIndices() = {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1};
    NoxGeomModif m;
    ASSERT_TRUE(d.cleanFaceSetTopo(&m));
    ASSERT_TRUE(d.isValid());
    EXPECT_EQ(d.getNumPoints(), 5);
    EXPECT_EQ(v(d.getLoopStarts()), (std::vector<int>{0, 4, 7}));
    EXPECT_EQ(v(d.getIndices()), (std::vector<int>{0, 1, 2, 3, 1, 4, 2}));
    EXPECT_EQ(v(d.getUVWData().getUVIndices()), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(v(d.getNormalIndices()), (std::vector<int>{0, 0, 0, 0, 1, 1, 1}));
    EXPECT_EQ(m.getTopoModif().getModifType(), 1);
    EXPECT_EQ(v(m.getTopoModif().getToOld()), (std::vector<int>{0, 2}));
}

TEST(FaceSetEdit, CleanTopologyDropsLoopsAndKeepsFaceLoopsInStep)
{
    NoxFaceSetData d = twoFaces();
    // Face 0 has a degenerate second loop (a repeated point); face 1 stays.
    d.getLoopStarts() = {0, 4, 7, 10};
    d.getIndices() = {0, 1, 2, 3, 4, 4, 4, 1, 4, 2};
    d.getFaceLoops() = {0, 2, 3};
    d.getUVWData().getUVIndices().clear();
    d.getNormalIndices().clear();
    NoxGeomModif m;
    ASSERT_TRUE(d.cleanFaceSetTopo(&m));
    EXPECT_EQ(v(d.getFaceLoops()), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(v(d.getLoopStarts()), (std::vector<int>{0, 4, 7}));
    EXPECT_EQ(v(m.getTopoModif().getToOld()), (std::vector<int>{0, 1}));
}

// Face sets that are clean or nearly so: what stays must stay exactly, and
// a single flaw anywhere must still be mended.
TEST(FaceSetEdit, CleanTopologyTellsCleanFromNearlyClean)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::vector<Vector3f> extraPoints;
        std::vector<int> faceLoops, loopStarts, indices;
        int points;
        std::vector<int> wantFaceLoops, wantStarts, wantIndices, wantToOld;
    };
    const std::vector<Case> cases = {
        {"clean", {}, {}, {0, 4, 7}, {0, 1, 2, 3, 1, 4, 2}, 5, {}, {0, 4, 7}, {0, 1, 2, 3, 1, 4, 2}, {0, 1}},
        {"last corner repeats the first", {}, {}, {0, 5, 8}, {0, 1, 2, 3, 0, 1, 4, 2}, 5, {}, {0, 4, 7},
         {0, 1, 2, 3, 1, 4, 2}, {0, 1}},
        {"face without loops", {}, {0, 1, 1, 2}, {0, 4, 7}, {0, 1, 2, 3, 1, 4, 2}, 5, {0, 1, 2}, {0, 4, 7},
         {0, 1, 2, 3, 1, 4, 2}, {0, 2}},
        {"loop of two corners", {}, {}, {0, 4, 6, 9}, {0, 1, 2, 3, 1, 4, 1, 4, 2}, 5, {}, {0, 4, 7},
         {0, 1, 2, 3, 1, 4, 2}, {0, 2}},
        {"minus zero repeats zero", {{-0.0f, 0, -0.0f}}, {}, {0, 4, 7}, {5, 1, 2, 3, 1, 4, 2}, 5, {}, {0, 4, 7},
         {0, 1, 2, 3, 1, 4, 2}, {0, 1}},
        {"a repeated point joins two corners", {{1, 0, 0}}, {}, {0, 4, 7}, {0, 1, 5, 2, 1, 4, 2}, 5, {}, {0, 3, 6},
         {0, 1, 2, 1, 4, 2}, {0, 1}},
        {"NaN points stay apart", {{nan, 0, 0}, {nan, 0, 0}}, {}, {0, 4, 7, 10}, {0, 1, 2, 3, 1, 4, 2, 5, 6, 0}, 7,
         {}, {0, 4, 7, 10}, {0, 1, 2, 3, 1, 4, 2, 5, 6, 0}, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NoxFaceSetData d = twoFaces();
        d.getUVWData().getUVIndices().clear();
        d.getNormalIndices().clear();
        for (const Vector3f& p : c.extraPoints)
            d.getPoints().add(p);
        d.getFaceLoops() = {c.faceLoops.begin(), c.faceLoops.end()};
        d.getLoopStarts() = {c.loopStarts.begin(), c.loopStarts.end()};
        d.getIndices() = {c.indices.begin(), c.indices.end()};
        NoxGeomModif m;
        ASSERT_TRUE(d.cleanFaceSetTopo(&m));
        EXPECT_EQ(d.getNumPoints(), c.points);
        EXPECT_EQ(v(d.getFaceLoops()), c.wantFaceLoops);
        EXPECT_EQ(v(d.getLoopStarts()), c.wantStarts);
        EXPECT_EQ(v(d.getIndices()), c.wantIndices);
        EXPECT_EQ(m.getTopoModif().getModifType(), 1);
        EXPECT_EQ(v(m.getTopoModif().getToOld()), c.wantToOld);
    }
}

} // namespace
