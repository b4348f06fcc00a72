#include "NoxTessSurfAlgo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using Loop = std::vector<Vector3f>;

struct ConvexCase {
    const char* name;
    Loop loop;
    bool convex;
};

class ConvexLoop : public testing::TestWithParam<ConvexCase> {};

TEST_P(ConvexLoop, InItsOwnPlane)
{
    const ConvexCase& c = GetParam();
    PyxArray<Vector3f> pts(c.loop.begin(), c.loop.end());
    std::vector<int> idx;
    for (int i = 0; i < pts.getSize(); ++i)
        idx.push_back(i);
    EXPECT_EQ(NoxTessSurfAlgo::isConvexLoop(pts, idx.data(), int(idx.size())), c.convex);
}

Loop star()
{
    Loop l;
    for (int i = 0; i < 5; ++i) {
        const double a = 2 * 3.14159265358979 * (2 * i) / 5;
        l.push_back({float(std::cos(a)), float(std::sin(a)), 0});
    }
    return l;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConvexLoop,
    testing::Values(ConvexCase{"triangle", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, true},
                    ConvexCase{"square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, true},
                    ConvexCase{"squareClockwise", {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, true},
                    ConvexCase{"squareInXZ", {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}}, true},
                    ConvexCase{"collinearCorner", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}, true},
                    ConvexCase{"repeatedCorner", {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, true},
                    ConvexCase{"lShape",
                               {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}},
                               false},
                    ConvexCase{"bowTie", {{0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}}, false},
                    ConvexCase{"pentagram", star(), false}),
    [](const testing::TestParamInfo<ConvexCase>& i) { return i.param.name; });

// A face set of single-loop faces (or with loops by face when given).
NoxFaceSetData faceSet(const std::vector<std::vector<Loop>>& faces, bool withFaceLoops)
{
    NoxFaceSetData d;
    PyxArray<int> faceLoops{0}, starts{0}, idx;
    for (const auto& f : faces) {
        for (const Loop& l : f) {
            for (const Vector3f& p : l) {
                idx.add(d.getPoints().getSize());
                d.getPoints().add(p);
            }
            starts.add(idx.getSize());
        }
        faceLoops.add(starts.getSize() - 1);
    }
    d.getLoopStarts() = starts;
    d.getIndices() = idx;
    if (withFaceLoops)
        d.getFaceLoops() = faceLoops;
    d.getUVWData().getUVIndices() = idx;
    for (const Vector3f& p : d.getPoints())
        d.getUVWData().getUVs().add({p.x, p.y});
    return d;
}

float faceArea(const NoxFaceSetData& d, int from, int to)
{
    Vector3f n;
    for (int k = from; k < to; ++k)
        n += d.getPoints()[std::size_t(d.getIndices()[std::size_t(k)])].cross(
            d.getPoints()[std::size_t(d.getIndices()[std::size_t(k + 1 < to ? k + 1 : from)])]);
    return n.z / 2;
}

float totalArea(const NoxFaceSetData& d)
{
    float a = 0;
    for (int l = 0; l < d.getNumLoops(); ++l)
        a += faceArea(d, d.getLoopStarts()[std::size_t(l)], d.getLoopStarts()[std::size_t(l) + 1]);
    return a;
}

const Loop kSquare{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
const Loop kL{{2, 0, 0}, {4, 0, 0}, {4, 1, 0}, {3, 1, 0}, {3, 2, 0}, {2, 2, 0}};

TEST(ConvexifyFaceSet, ConcaveFacesBecomeTrianglesConvexOnesStay)
{
    NoxFaceSetData d = faceSet({{kSquare}, {kL}}, false);
    PyxArray<int> toOld;
    ASSERT_TRUE(NoxTessSurfAlgo::convexifyFaceSet(d, 1, toOld, nullptr, false));
    ASSERT_TRUE(d.isValid());
    EXPECT_TRUE(d.getFaceLoops().empty());
    EXPECT_EQ(d.getNumFaces(), 1 + 4);
    EXPECT_EQ(std::vector<int>(toOld.begin(), toOld.end()), (std::vector<int>{0, 1, 1, 1, 1}));
    EXPECT_EQ(std::vector<int>(d.getIndices().begin(), d.getIndices().begin() + 4), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_NEAR(totalArea(d), 1 + 3, 1e-5);
    // The tessellator may keep a zero-area triangle along collinear corners.
    for (int l = 0; l < d.getNumLoops(); ++l)
        EXPECT_GE(faceArea(d, d.getLoopStarts()[std::size_t(l)], d.getLoopStarts()[std::size_t(l) + 1]), 0);
    // UV indices still follow their corners.
    for (std::size_t k = 0; k < d.getIndices().size(); ++k) {
        const Vector3f& p = d.getPoints()[std::size_t(d.getIndices()[k])];
        EXPECT_EQ(d.getUVWData().getUVs()[std::size_t(d.getUVWData().getUVIndices()[k])], Vector2f(p.x, p.y));
    }
}

TEST(ConvexifyFaceSet, FaceWithHoleIsCutAndLoopsByFaceStay)
{
    const Loop hole{{0.25f, 0.25f, 0}, {0.75f, 0.25f, 0}, {0.75f, 0.75f, 0}, {0.25f, 0.75f, 0}};
    NoxFaceSetData d = faceSet({{kSquare, hole}, {kSquare}}, true);
    PyxArray<int> toOld;
    ASSERT_TRUE(NoxTessSurfAlgo::convexifyFaceSet(d, 1, toOld, nullptr, false));
    ASSERT_TRUE(d.isValid());
    EXPECT_EQ(d.getFaceLoops().getSize(), d.getNumLoops() + 1);
    EXPECT_NEAR(totalArea(d), 0.75f + 1, 1e-5);
    EXPECT_EQ(toOld.back(), 1);
}

TEST(ConvexifyFaceSet, OnlyFlaggedFacesAndQuadSets)
{
    NoxFaceSetData d = faceSet({{kL}, {kL}}, false);
    PyxBoolArray flags(2);
    flags.set(1, true);
    PyxArray<int> toOld;
    ASSERT_TRUE(NoxTessSurfAlgo::convexifyFaceSet(d, 1, toOld, &flags, false));
    EXPECT_EQ(d.getNumFaces(), 1 + 4);
    EXPECT_EQ(d.getLoopStarts()[1], 6);

    NoxFaceSetData q = faceSet({{kSquare}, {kSquare}}, false);
    q.getLoopStarts().clear();
    q.setQuadSet(true);
    ASSERT_TRUE(NoxTessSurfAlgo::convexifyFaceSet(q, 1, toOld, nullptr, false));
    EXPECT_FALSE(q.isQuadSet());
    EXPECT_EQ(q.getLoopStarts(), (PyxArray<int>{0, 4, 8}));
}

TEST(ConvexifyFaceSet, RefusesUnknownModeAndBrokenData)
{
    NoxFaceSetData d = faceSet({{kL}}, false);
    PyxArray<int> toOld;
    EXPECT_FALSE(NoxTessSurfAlgo::convexifyFaceSet(d, 2, toOld, nullptr, false));
    EXPECT_EQ(d.getNumFaces(), 1);
    d.getIndices()[3] = 40;
    EXPECT_FALSE(NoxTessSurfAlgo::convexifyFaceSet(d, 1, toOld, nullptr, false));
    EXPECT_EQ(d.getIndices()[3], 40);
}

} // namespace
