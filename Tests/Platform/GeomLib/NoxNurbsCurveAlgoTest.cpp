#include "NoxNurbsCurveAlgo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

NoxPolylineData poly(std::vector<Vector3f> pts)
{
    NoxPolylineData p;
    p.getPoints() = {pts.begin(), pts.end()};
    return p;
}

NoxNurbsCurveData bezier(Vector3f a, Vector3f b, Vector3f c, Vector3f d)
{
    NoxNurbsCurveData n;
    n.setCVs(poly({a, b, c, d}));
    n.setDegree(3);
    n.setKnots({0.0f, 1.0f}, {4, 4});
    n.setWeights({1, 1, 1, 1});
    return n;
}

NoxNurbsCurveData line(std::vector<Vector3f> pts)
{
    NoxNurbsCurveData n;
    EXPECT_TRUE(n.setCanonical(poly(pts), 1, false, 1));
    return n;
}

void expectNear(const Vector3f& a, const Vector3f& b, float eps = 1e-4f)
{
    EXPECT_TRUE(a.equalsEps(b, eps)) << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                     << ", " << b.z << ")";
}

// The joints of the result: its distinct knots.
std::vector<Vector3f> joints(const NoxNurbsCurveData& c)
{
    std::vector<Vector3f> out;
    for (float k : c.getKnots())
        out.push_back(c.evaluate(k));
    return out;
}

TEST(NoxNurbsCurveData, ValidityOfKnotsMultiplicitiesAndWeights)
{
    NoxNurbsCurveData c = bezier({0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 0, 0});
    EXPECT_TRUE(c.isValid());
    NoxNurbsCurveData bad = c;
    bad.setKnots({0.0f, 1.0f}, {4, 3}); // sum 7 for 4 points of degree 3
    EXPECT_FALSE(bad.isValid());
    bad = c;
    bad.setKnots({0.0f, 1.0f, 2.0f}, {4, 4}); // counts differ
    EXPECT_FALSE(bad.isValid());
    bad = c;
    bad.setKnots({1.0f, 0.0f}, {4, 4}); // decreasing
    EXPECT_FALSE(bad.isValid());
    bad = c;
    bad.setWeights({1, 1, 1}); // one short
    EXPECT_FALSE(bad.isValid());
    bad.setWeights({1, 0, 1, 1}); // not positive
    EXPECT_FALSE(bad.isValid());
    bad = c;
    bad.setDegree(0);
    EXPECT_FALSE(bad.isValid());
    bad = c;
    bad.getCVs().getPoints()[1].y = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(bad.isValid());
}

TEST(NoxNurbsCurveData, CanonicalPolylineInterpolatesItsPoints)
{
    NoxNurbsCurveData c = line({{0, 0, 0}, {3, 0, 0}, {3, 4, 0}});
    ASSERT_TRUE(c.isValid());
    EXPECT_EQ(c.getDegree(), 1);
    // Chord length: knots 0, 3, 7.
    EXPECT_EQ(c.getKnots(), (PyxArray<float>{0, 3, 7}));
    EXPECT_EQ(c.getKnotsMult(), (PyxArray<int>{2, 1, 2}));
    expectNear(c.evaluate(1.5), {1.5f, 0, 0});
    expectNear(c.evaluate(5), {3, 2, 0});
    float s, e;
    c.getStartEnd(s, e);
    EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(e, 7.0f);

    NoxNurbsCurveData u;
    ASSERT_TRUE(u.setCanonical(poly({{0, 0, 0}, {0, 0, 0}, {1, 0, 0}}), 1, false, 1));
    EXPECT_EQ(u.getKnots(), (PyxArray<float>{0, 1, 2})); // repeated point: uniform
    NoxNurbsCurveData closed;
    ASSERT_TRUE(closed.setCanonical(poly({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}), 3, true, 0));
    EXPECT_EQ(closed.getNumCVs(), 4);
    EXPECT_EQ(closed.getDegree(), 3);
    expectNear(closed.evaluate(3), {0, 0, 0});
    NoxNurbsCurveData none;
    EXPECT_FALSE(none.setCanonical(poly({{0, 0, 0}}), 1, false, 0));
}

TEST(NoxNurbsCurveData, RationalEvaluationKeepsTheCircle)
{
    // Quarter circle as a rational quadratic Bezier.
    NoxNurbsCurveData q;
    q.setCVs(poly({{1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
    q.setDegree(2);
    q.setKnots({0.0f, 1.0f}, {3, 3});
    q.setWeights({1, float(std::sqrt(0.5)), 1});
    ASSERT_TRUE(q.isValid());
    for (double t : {0.1, 0.37, 0.5, 0.9})
        EXPECT_NEAR(q.evaluate(t).length(), 1.0f, 1e-5f);
}

TEST(NoxNurbsCurveAlgo, JoinPassesThroughPieceEnds)
{
    PyxArray<NoxNurbsCurveData> pieces;
    pieces.add(line({{0, 0, 0}, {1, 0, 0}}));
    pieces.add(bezier({1, 0, 0}, {2, 1, 0}, {3, 1, 0}, {4, 0, 0}));
    pieces.add(line({{4, 0, 0}, {4, -2, 0}, {0, -2, 0}}));
    NoxNurbsCurveData out;
    int result = -1;
    ASSERT_TRUE(NoxNurbsCurveAlgo::concatNurbs(pieces, out, 0, 0.01f, 0.001f, result));
    EXPECT_EQ(result, 0);
    ASSERT_TRUE(out.isValid());
    EXPECT_EQ(out.getDegree(), 3);
    EXPECT_FALSE(out.isRational());
    const std::vector<Vector3f> j = joints(out);
    ASSERT_EQ(j.size(), 5u); // 0-1, the Bezier, two line segments
    expectNear(j[0], {0, 0, 0});
    expectNear(j[1], {1, 0, 0});
    expectNear(j[2], {4, 0, 0});
    expectNear(j[3], {4, -2, 0});
    expectNear(j[4], {0, -2, 0});
    // Raised to degree 3 the lines stay straight and the Bezier keeps its
    // shape: its midpoint is (2.5, 0.75).
    float s, e;
    out.getStartEnd(s, e);
    EXPECT_EQ(s, out.getKnots().front());
    EXPECT_EQ(e, out.getKnots().back());
    const double a = out.getKnots()[1], b = out.getKnots()[2];
    expectNear(out.evaluate((a + b) / 2), {2.5f, 0.75f, 0});
    expectNear(out.evaluate((out.getKnots()[0] + a) / 2), {0.5f, 0, 0});
}

TEST(NoxNurbsCurveAlgo, GapsAreSnappedOrBridged)
{
    PyxArray<NoxNurbsCurveData> pieces;
    pieces.add(line({{0, 0, 0}, {1, 0, 0}}));
    pieces.add(line({{1.005f, 0, 0}, {2, 0, 0}})); // within tolerance: snapped
    NoxNurbsCurveData out;
    int result = -1;
    ASSERT_TRUE(NoxNurbsCurveAlgo::concatNurbs(pieces, out, 0, 0.01f, 0.001f, result));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(joints(out).size(), 3u);
    expectNear(joints(out)[1], {1, 0, 0});

    pieces.add(line({{3, 0, 0}, {4, 0, 0}})); // gap of 1: bridged
    ASSERT_TRUE(NoxNurbsCurveAlgo::concatNurbs(pieces, out, 0, 0.01f, 0.001f, result));
    EXPECT_EQ(result, 1);
    const auto j = joints(out);
    ASSERT_EQ(j.size(), 5u);
    expectNear(j[2], {2, 0, 0});
    expectNear(j[3], {3, 0, 0});
    expectNear(j[4], {4, 0, 0});
}

TEST(NoxNurbsCurveAlgo, RationalPiecesKeepTheirShape)
{
    NoxNurbsCurveData q;
    q.setCVs(poly({{1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
    q.setDegree(2);
    q.setKnots({0.0f, 1.0f}, {3, 3});
    q.setWeights({2, 2 * float(std::sqrt(0.5)), 2}); // scaled weights: same circle
    PyxArray<NoxNurbsCurveData> pieces;
    pieces.add(line({{0, 0, 0}, {1, 0, 0}}));
    pieces.add(q);
    NoxNurbsCurveData out;
    int result = -1;
    ASSERT_TRUE(NoxNurbsCurveAlgo::concatNurbs(pieces, out, 0, 0.01f, 0.001f, result));
    ASSERT_TRUE(out.isRational());
    const double a = out.getKnots()[1], b = out.getKnots()[2];
    for (double f : {0.2, 0.5, 0.8})
        EXPECT_NEAR(out.evaluate(a + f * (b - a)).length(), 1.0f, 1e-4f);
    expectNear(out.evaluate(b), {0, 1, 0});
}

TEST(NoxNurbsCurveAlgo, InteriorKnotsBecomeJoints)
{
    // A cubic with an interior knot is split into two Bezier segments.
    NoxNurbsCurveData c;
    c.setCVs(poly({{0, 0, 0}, {1, 2, 0}, {2, 2, 0}, {3, 0, 0}, {4, -1, 0}}));
    c.setDegree(3);
    c.setKnots({0.0f, 0.5f, 1.0f}, {4, 1, 4});
    ASSERT_TRUE(c.isValid());
    PyxArray<NoxNurbsCurveData> pieces;
    pieces.add(c);
    NoxNurbsCurveData out;
    int result = -1;
    ASSERT_TRUE(NoxNurbsCurveAlgo::concatNurbs(pieces, out, 0, 0.01f, 0.001f, result));
    ASSERT_EQ(out.getKnots().size(), 3u);
    expectNear(out.evaluate(out.getKnots()[1]), c.evaluate(0.5));
    expectNear(out.evaluate(out.getKnots()[2]), {4, -1, 0});
}

TEST(NoxNurbsCurveAlgo, FailsOnEmptyOrInvalidPieces)
{
    PyxArray<NoxNurbsCurveData> pieces;
    NoxNurbsCurveData out;
    int result = 7;
    EXPECT_FALSE(NoxNurbsCurveAlgo::concatNurbs(pieces, out, 0, 0.01f, 0.001f, result));
    EXPECT_EQ(result, 0);
    NoxNurbsCurveData bad = bezier({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0});
    bad.setKnots({0.0f, 1.0f}, {4, 2});
    pieces.add(line({{0, 0, 0}, {1, 0, 0}}));
    pieces.add(bad);
    EXPECT_FALSE(NoxNurbsCurveAlgo::concatNurbs(pieces, out, 0, 0.01f, 0.001f, result));
    EXPECT_EQ(out.getNumCVs(), 0);
}

TEST(NoxNurbsCurveAlgo, DegeneratePiecesAreDropped)
{
    PyxArray<NoxNurbsCurveData> pieces;
    pieces.add(line({{0, 0, 0}, {1, 0, 0}}));
    pieces.add(line({{1, 0, 0}, {1.0001f, 0, 0}}));
    pieces.add(line({{1, 0, 0}, {2, 0, 0}}));
    NoxNurbsCurveData out;
    int result = -1;
    ASSERT_TRUE(NoxNurbsCurveAlgo::concatNurbs(pieces, out, 0, 0.01f, 0.001f, result));
    EXPECT_EQ(out.getKnots().size(), 3u);
}

} // namespace
