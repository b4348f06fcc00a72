#include "NoxFaceSetData.h"
#include "NoxFaceSetCheck.h"
#include "NoxPolylineData.h"
#include "NoxQuadMeshData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<float> grid(int n)
{
    std::vector<float> p;
    for (int i = 0; i < n; ++i)
        p.insert(p.end(), {float(i), float(i * i), 0.0f});
    return p;
}

struct FaceSetCase {
    const char* name;
    int points;
    std::vector<int> faceLoops, loopStarts, indices;
    bool quadSet;
    bool valid;
    int faces;
};

class FaceSetValidity : public testing::TestWithParam<FaceSetCase> {};

NoxFaceSetData faceSetOf(const FaceSetCase& c)
{
    NoxFaceSetData d;
    const auto p = grid(c.points);
    d.setPoints(c.points, p.data());
    d.getFaceLoops() = {c.faceLoops.begin(), c.faceLoops.end()};
    d.getLoopStarts() = {c.loopStarts.begin(), c.loopStarts.end()};
    d.getIndices() = {c.indices.begin(), c.indices.end()};
    d.setQuadSet(c.quadSet);
    return d;
}

TEST_P(FaceSetValidity, ChecksStructure)
{
    const FaceSetCase& c = GetParam();
    const NoxFaceSetData d = faceSetOf(c);
    EXPECT_EQ(d.isValid(), c.valid);
    if (c.valid) {
        EXPECT_EQ(d.getNumFaces(), c.faces);
    }
}

// A reader's view of the arrays as it read them decides the topology as the
// arrays do, with the same reason, and a refusal leaves nothing noted.
TEST_P(FaceSetValidity, ReaderSpansDecideAsTheArrays)
{
    const FaceSetCase& c = GetParam();
    const NoxFaceSetData d = faceSetOf(c);
    const NoxFaceSetData plain = d;
    noxgeom::TopologySpans spans;
    spans.faceLoops.take(c.faceLoops.data(), c.faceLoops.size());
    spans.loopStarts.take(c.loopStarts.data(), c.loopStarts.size());
    spans.indices.take(c.indices.data(), c.indices.size());
    const char* why = nullptr;
    const char* plainWhy = nullptr;
    EXPECT_EQ(d.isTopologyValid(spans, &why), plain.isTopologyValid(&plainWhy));
    EXPECT_STREQ(why, plainWhy);
    if (!c.valid) {
        // Nothing noted: the next check looks at the arrays again.
        EXPECT_FALSE(d.isTopologyValid());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FaceSetValidity,
    testing::Values(
        FaceSetCase{"empty", 0, {}, {}, {}, false, true, 0},
        FaceSetCase{"twoTriangles", 4, {}, {0, 3, 6}, {0, 1, 2, 0, 2, 3}, false, true, 2},
        FaceSetCase{"faceWithHole", 8, {0, 2}, {0, 4, 8}, {0, 1, 2, 3, 4, 5, 6, 7}, false, true, 1},
        FaceSetCase{"pointIndexPastEnd", 3, {}, {0, 3}, {0, 1, 3}, false, false, 0},
        FaceSetCase{"negativePointIndex", 3, {}, {0, 3}, {0, -1, 2}, false, false, 0},
        FaceSetCase{"loopStartPastCorners", 3, {}, {0, 4}, {0, 1, 2}, false, false, 0},
        FaceSetCase{"loopStartsDecrease", 3, {}, {0, 3, 2}, {0, 1, 2}, false, false, 0},
        FaceSetCase{"faceLoopsPastLoops", 3, {0, 2}, {0, 3}, {0, 1, 2}, false, false, 0},
        FaceSetCase{"cornersWithoutLoops", 3, {}, {}, {0, 1, 2}, false, false, 0},
        FaceSetCase{"quadSet", 4, {}, {}, {0, 1, 2, 3, 3, 2, 1, 0}, true, true, 2},
        FaceSetCase{"quadSetOddCorners", 4, {}, {}, {0, 1, 2}, true, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NoxFaceSetData, ParallelArraysMustMatchCorners)
{
    NoxFaceSetData d;
    const auto p = grid(3);
    d.setPoints(3, p.data());
    d.getLoopStarts() = {0, 3};
    d.getIndices() = {0, 1, 2};
    d.getUVWData().getUVs() = {{0, 0}, {1, 0}};
    d.getUVWData().getUVIndices() = {0, 1};
    EXPECT_FALSE(d.isValid()); // two UV indices for three corners
    d.getUVWData().getUVIndices() = {0, 1, 2};
    EXPECT_FALSE(d.isValid()); // UV 2 does not exist
    d.getUVWData().getUVIndices() = {0, 1, 1};
    EXPECT_TRUE(d.isValid());
    d.getNormalIndices() = {0, 0, 0};
    EXPECT_FALSE(d.isValid()); // no normals to index
    d.getNormals() = {{0, 0, 1}};
    EXPECT_TRUE(d.isValid());
}

// The UV indices decided from a reader's view of them, as their array
// decides them, with the same reason.
TEST(NoxFaceSetData, SpansDecideUVIndicesAsTheArrays)
{
    const auto p = grid(3);
    const std::vector<int> loopStarts = {0, 3}, indices = {0, 1, 2};
    for (const std::vector<int>& uvi : std::vector<std::vector<int>>{{}, {0, 1}, {0, 1, 2}, {0, 1, 1}, {-1, 0, 1}}) {
        NoxFaceSetData d;
        d.setPoints(3, p.data());
        d.getLoopStarts() = {loopStarts.begin(), loopStarts.end()};
        d.getIndices() = {indices.begin(), indices.end()};
        d.getUVWData().getUVs() = {{0, 0}, {1, 0}};
        d.getUVWData().getUVIndices() = {uvi.begin(), uvi.end()};
        const NoxFaceSetData plain = d;
        noxgeom::TopologySpans spans;
        spans.loopStarts.take(loopStarts.data(), loopStarts.size());
        spans.indices.take(indices.data(), indices.size());
        noxgeom::IntSpan uvSpan;
        uvSpan.take(uvi.data(), uvi.size());
        const char* why = nullptr;
        const char* plainWhy = nullptr;
        EXPECT_EQ(d.isValid(spans, uvSpan, &why), plain.isValid(&plainWhy)) << uvi.size();
        EXPECT_STREQ(why, plainWhy) << uvi.size();
    }
}

// A check that passed is remembered until the face set may change: each
// change below, made after a passing check, must be seen by the next one.
struct ChangeAfterCheck {
    const char* name;
    void (*change)(NoxFaceSetData&);
};

class ValidityIsNotStale : public testing::TestWithParam<ChangeAfterCheck> {};

TEST_P(ValidityIsNotStale, ChangeAfterACheckIsSeen)
{
    NoxFaceSetData d;
    const auto p = grid(4);
    d.setPoints(4, p.data());
    d.setLoopStarts(3, std::vector<int>{0, 3, 6}.data());
    d.setIndices(6, std::vector<int>{0, 1, 2, 0, 2, 3}.data());
    d.getUVWData().getUVs() = {{0, 0}, {1, 0}, {1, 1}};
    d.getUVWData().getUVIndices() = {0, 1, 2, 0, 2, 1};
    ASSERT_TRUE(d.isValid());
    ASSERT_TRUE(d.isTopologyValid());
    GetParam().change(d);
    EXPECT_FALSE(d.isValid());
    // A copy and a moved face set carry what they hold, checked anew.
    NoxFaceSetData copy = d;
    EXPECT_FALSE(copy.isValid());
    NoxFaceSetData moved = std::move(copy);
    EXPECT_FALSE(moved.isValid());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ValidityIsNotStale,
    testing::Values(
        ChangeAfterCheck{"pointsDropped", [](NoxFaceSetData& d) { d.getPoints().pop_back(); }},
        ChangeAfterCheck{"pointsSet", [](NoxFaceSetData& d) { d.setPoints(1, grid(1).data()); }},
        ChangeAfterCheck{"cornerPastPoints", [](NoxFaceSetData& d) { d.getIndices()[0] = 9; }},
        ChangeAfterCheck{"cornersSet", [](NoxFaceSetData& d) { d.setIndices(2, std::vector<int>{0, 1}.data()); }},
        ChangeAfterCheck{"loopStartsDecrease", [](NoxFaceSetData& d) { d.getLoopStarts()[1] = 7; }},
        ChangeAfterCheck{"loopStartsSet", [](NoxFaceSetData& d) { d.setLoopStarts(2, std::vector<int>{0, 9}.data()); }},
        ChangeAfterCheck{"faceLoopsPastLoops", [](NoxFaceSetData& d) { d.getFaceLoops() = {0, 5}; }},
        ChangeAfterCheck{"faceLoopsSet", [](NoxFaceSetData& d) { d.setFaceLoops(2, std::vector<int>{0, 5}.data()); }},
        ChangeAfterCheck{"quadSetOfSixCorners", [](NoxFaceSetData& d) { d.setQuadSet(true); }},
        ChangeAfterCheck{"uvIndexPastUVs", [](NoxFaceSetData& d) { d.getUVWData().getUVIndices()[0] = 3; }},
        ChangeAfterCheck{"normalsWithoutValues", [](NoxFaceSetData& d) { d.getNormalIndices() = {0, 0, 0, 0, 0, 0}; }},
        ChangeAfterCheck{"normalIndexPastNormals",
                         [](NoxFaceSetData& d) {
                             d.getNormalIndices() = {0, 0, 0, 0, 0, 0};
                             d.getNormals() = {{0, 0, 1}};
                             ASSERT_TRUE(d.isValid());
                             d.getNormals().clear();
                         }},
        ChangeAfterCheck{"clearedThenCornersAdded",
                         [](NoxFaceSetData& d) {
                             d.clear();
                             ASSERT_TRUE(d.isValid());
                             d.getIndices() = {0};
                         }},
        ChangeAfterCheck{"swappedWithADamagedOne",
                         [](NoxFaceSetData& d) {
                             NoxFaceSetData bad;
                             bad.getIndices() = {0, 1, 2};
                             std::swap(d, bad);
                             EXPECT_TRUE(bad.isValid());
                         }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NoxCoordsUVWData, CleanPointsMergesEqualUVsKeepingFirst)
{
    NoxCoordsUVWData t;
    t.getUVs() = {{0, 0}, {1, 0}, {0, 0}, {1, 1}, {1, 0}, {-0.0f, 0}};
    t.getUVIndices() = {0, 1, 2, 3, 4, 5, 7};
    EXPECT_EQ(t.cleanPoints(), 3);
    const PyxArray<Vector2f> uvs = {{0, 0}, {1, 0}, {1, 1}};
    EXPECT_EQ(t.getUVs(), uvs);
    // -0 equals 0; an index naming no UV is left alone.
    const PyxArray<int> idx = {0, 1, 0, 2, 1, 0, 7};
    EXPECT_EQ(t.getUVIndices(), idx);
}

struct QuadCase {
    const char* name;
    int u, v, closure;
    int faces;
    std::vector<int> firstFace;
};

class QuadMeshToFaceSet : public testing::TestWithParam<QuadCase> {};

TEST_P(QuadMeshToFaceSet, OneQuadPerCell)
{
    const QuadCase& c = GetParam();
    NoxQuadMeshData q;
    q.setSizes(c.u, c.v);
    q.getClosure().setValue(c.closure);
    const auto p = grid(c.u * c.v);
    q.setPoints(c.u * c.v, p.data());
    ASSERT_TRUE(q.isValid());
    NoxFaceSetData f;
    f.copyData(q);
    ASSERT_TRUE(f.isValid());
    EXPECT_EQ(f.getNumFaces(), c.faces);
    EXPECT_EQ(f.getNumPoints(), c.u * c.v);
    EXPECT_FALSE(f.isQuadSet());
    ASSERT_GE(f.getIndices().size(), 4u);
    EXPECT_EQ(std::vector<int>(f.getIndices().begin(), f.getIndices().begin() + 4), c.firstFace);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuadMeshToFaceSet,
    testing::Values(QuadCase{"open3x2", 3, 2, 0, 2, {0, 1, 4, 3}},
                    QuadCase{"closedU3x2", 3, 2, 1, 3, {0, 1, 4, 3}},
                    QuadCase{"closedBoth3x3", 3, 3, 3, 9, {0, 1, 4, 3}},
                    // A direction of two points cannot wrap.
                    QuadCase{"closedU2x2", 2, 2, 1, 1, {0, 1, 3, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NoxQuadMeshData, SizesMustMatchPointsAndUVs)
{
    NoxQuadMeshData q;
    const auto p = grid(6);
    q.setPoints(6, p.data());
    q.setSizes(2, 2);
    EXPECT_FALSE(q.isValid());
    q.setSizes(0, 6);
    EXPECT_FALSE(q.isValid());
    q.setSizes(3, 2);
    EXPECT_TRUE(q.isValid());
    const float uv[4] = {0, 0, 1, 1};
    q.setUVs(2, uv);
    EXPECT_FALSE(q.isValid());
    NoxFaceSetData f;
    f.copyData(q);
    EXPECT_EQ(f.getNumPoints(), 0); // an invalid mesh gives nothing
}

TEST(NoxQuadMeshData, PerPointUVsBecomeCornerIndices)
{
    NoxQuadMeshData q;
    const auto p = grid(4);
    q.setPoints(4, p.data());
    q.setSizes(2, 2);
    const float uv[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    q.setUVs(4, uv);
    NoxFaceSetData f;
    f.copyData(q);
    ASSERT_TRUE(f.isValid());
    EXPECT_TRUE(f.getUVWData().getUVFlag());
    EXPECT_EQ(f.getUVWData().getMappingType(), 2);
    EXPECT_EQ(f.getUVWData().getUVIndices(), f.getIndices());
}

TEST(NoxPolylineData, CleanPointsModes)
{
    const float xyz[] = {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0};
    NoxPolylineData a(6, xyz, false);
    EXPECT_EQ(a.cleanPoints(true), 2); // the path 0 1 0 1 stays
    EXPECT_EQ(a.getNumPoints(), 4);
    NoxPolylineData b(6, xyz, false);
    EXPECT_EQ(b.cleanPoints(false), 4);
    EXPECT_EQ(b.getNumPoints(), 2);
}

TEST(NoxPolylineData, ClosedControlPointsRepeatTheFirst)
{
    const float xyz[] = {0, 0, 0, 1, 0, 0, 1, 1, 0};
    NoxPolylineData p(3, xyz, true);
    p.formatPolylineAsCVs();
    ASSERT_EQ(p.getNumPoints(), 4);
    EXPECT_EQ(p.getPoints()[3], p.getPoints()[0]);
    NoxPolylineData open(3, xyz, false);
    open.formatPolylineAsCVs();
    EXPECT_EQ(open.getNumPoints(), 3);
}

TEST(NoxPolylineSetData, BoundariesAndClosures)
{
    NoxPolylineSetData s;
    EXPECT_TRUE(s.isValid());
    EXPECT_EQ(s.getNumPolylines(), 0);
    const float xyz[] = {0, 0, 0, 1, 0, 0, 2, 0, 0};
    s.addPolyline(xyz, 2, false);
    s.addPolyline(xyz, 3, true);
    EXPECT_TRUE(s.isValid());
    EXPECT_EQ(s.getNumPolylines(), 2);
    const PyxArray<int> bounds = {0, 2, 5};
    EXPECT_EQ(s.getIndices(), bounds);
    EXPECT_FALSE(s.isClosed(0));
    EXPECT_TRUE(s.isClosed(1));
    EXPECT_EQ(s.getPolyline(1).getNumPoints(), 3);
    s.getIndices()[2] = 6; // past the points
    EXPECT_FALSE(s.isValid());
    s.getIndices()[2] = 5;
    s.getClosures().push(false); // one flag too many
    EXPECT_FALSE(s.isValid());
}

} // namespace
