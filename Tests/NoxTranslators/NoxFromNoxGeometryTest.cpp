// Scene builder geometry callbacks: what each stores, and the calls whose
// counts or indices do not fit, which build nothing.
#include "NoxFromNoxTranslator.h"

#include "NoxDynamicShape.h"
#include "NoxHistoryShapes.h"
#include "NoxMaterial.h"
#include "NoxSceneDump.h"
#include "NoxSceneGraph.h"
#include "NoxServices.h"
#include "SceneCheck.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

std::vector<float> points(int n)
{
    std::vector<float> p;
    for (int i = 0; i < n; ++i)
        p.insert(p.end(), {float(i), float(i % 3), float(i / 3)});
    return p;
}

class NoxFromNoxGeometry : public testing::Test {
protected:
    void SetUp() override { NoxSDK::resetGlobals(); }
    // Repaired, dropped or refused: whatever a test's calls built is a scene
    // the host can use.
    void TearDown() override
    {
        EXPECT_SCENE_OK(scene);
        NoxSDK::resetGlobals();
    }

    NoxShape* child(int i) { return kCast<NoxShape>(scene.getRoot()->getChild(i)); }
    const NoxFaceSetData& faceData(int i)
    {
        return kCast<NoxFaceSetGeom>(child(i)->getGeometry())->getData();
    }
    int placed() { return scene.getRoot()->getNumChildren(); }

    NoxSceneGraph scene;
    NoxFromNoxTranslator b{scene};
};

// Calls that must be refused without placing anything.
struct BadCall {
    const char* name;
    std::function<bool(NoxFromNoxTranslator&)> call;
};

class RefusedGeometry : public testing::TestWithParam<BadCall> {};

TEST_P(RefusedGeometry, BuildsNothing)
{
    NoxSDK::resetGlobals();
    NoxSceneGraph scene;
    NoxFromNoxTranslator b(scene);
    EXPECT_FALSE(GetParam().call(b));
    EXPECT_EQ(scene.getRoot()->getNumChildren(), 0);
    EXPECT_SCENE_OK(scene);
    // Nothing is dropped in silence: one log line names the record.
    EXPECT_EQ(NoxSdkLog::getRefusedCount(), 1);
    ASSERT_FALSE(NoxSdkLog::getLines().empty());
    EXPECT_NE(NoxSdkLog::getLines().back().find(" refused ("), std::string::npos) << NoxSdkLog::getLines().back();
}

const std::vector<float> P5 = points(5), P6 = points(6), P16 = points(16);
const int L3[2] = {0, 3};
const int C3[3] = {0, 1, 2};
const float UV3[6] = {0, 0, 1, 0, 0, 1};

const BadCall kBadCalls[] = {
    {"faceSetPointIndexPastEnd",
     [](auto& b) {
         const int c[3] = {0, 1, 5};
         return b.faceSet(5, P5.data(), 0, nullptr, 2, L3, 3, c, 0, nullptr, 0, nullptr, 0, nullptr);
     }},
    {"faceSetLoopStartPastCorners",
     [](auto& b) {
         const int l[2] = {0, 4};
         return b.faceSet(5, P5.data(), 0, nullptr, 2, l, 3, C3, 0, nullptr, 0, nullptr, 0, nullptr);
     }},
    {"faceSetLoopsByFacePastLoops",
     [](auto& b) {
         const int f[2] = {0, 2};
         return b.faceSet(5, P5.data(), 2, f, 2, L3, 3, C3, 0, nullptr, 0, nullptr, 0, nullptr);
     }},
    {"faceSetNegativeCount",
     [](auto& b) { return b.faceSet(-1, P5.data(), 0, nullptr, 2, L3, 3, C3, 0, nullptr, 0, nullptr, 0, nullptr); }},
    {"faceSetNullArray",
     [](auto& b) { return b.faceSet(5, P5.data(), 0, nullptr, 2, nullptr, 3, C3, 0, nullptr, 0, nullptr, 0, nullptr); }},
    // Corners without loop starts: no quad set is guessed.
    {"faceSetCornersWithoutLoops",
     [](auto& b) {
         const int c[8] = {0, 1, 2, 3, 1, 2, 3, 4};
         return b.faceSet(5, P5.data(), 0, nullptr, 0, nullptr, 8, c, 0, nullptr, 0, nullptr, 0, nullptr);
     }},
    {"indexedNoPointsButLoops",
     [](auto& b) { return b.faceSetIndexedUVs(0, nullptr, 0, nullptr, 2, L3, 3, C3, 0, nullptr, 0, nullptr, 0, nullptr); }},
    {"sculptTooNarrow",
     [](auto& b) {
         return b.SculptfaceSetIndexedUVs(2, P5.data(), 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0,
                                          nullptr, 1, 2);
     }},
    {"sculptMorePointsThanTheGrid",
     [](auto& b) {
         return b.SculptfaceSetIndexedUVs(5, P5.data(), 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0,
                                          nullptr, 2, 2);
     }},
    {"sculptSizeThatDoesNotMapThePoints",
     [](auto& b) {
         return b.SculptfaceSetIndexedUVs(3, P5.data(), 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0,
                                          nullptr, 4, 4);
     }},
    {"plSetClosuresNotOnePerPolyline",
     [](auto& b) {
         const int o[3] = {0, 2, 5};
         const int c[1] = {1};
         return b.plSet(5, P5.data(), 3, o, 1, c);
     }},
    {"plSetOffsetPastPoints",
     [](auto& b) {
         const int o[3] = {0, 2, 6};
         return b.plSet(5, P5.data(), 3, o, 0, nullptr);
     }},
    {"plSetOffsetsDecrease",
     [](auto& b) {
         const int o[3] = {0, 3, 2};
         return b.plSet(5, P5.data(), 3, o, 0, nullptr);
     }},
    {"quadMeshSizesNotThePoints",
     [](auto& b) { return b.quadMesh(6, P6.data(), 2, 2, 0, 0, nullptr, 0, nullptr); }},
    {"quadMeshNegativeSize",
     [](auto& b) { return b.quadMesh(6, P6.data(), -2, -3, 0, 0, nullptr, 0, nullptr); }},
    {"quadMeshHugeSizes",
     [](auto& b) { return b.quadMesh(6, P6.data(), 65536, 65536, 0, 0, nullptr, 0, nullptr); }},
    {"quadMeshUVsNotOnePerPoint",
     [](auto& b) { return b.quadMesh(6, P6.data(), 3, 2, 0, 3, UV3, 0, nullptr); }},
    {"quadWireNullPoints", [](auto& b) { return b.quadWire(3, nullptr, 1, 2, 3); }},
    {"nurbsMultiplicitiesDoNotSum",
     [](auto& b) {
         const float k[2] = {0, 1};
         const int m[2] = {4, 3};
         return b.nurbsCurve(5, 3, 0, nullptr, 2, k, 2, m, 0, 1, 4, P5.data(), 0, nullptr, false);
     }},
    {"nurbsKnotsWithoutMultiplicities",
     [](auto& b) {
         const float k[2] = {0, 1};
         const int m[1] = {8};
         return b.nurbsCurve(5, 3, 0, nullptr, 2, k, 1, m, 0, 1, 4, P5.data(), 0, nullptr, false);
     }},
    {"nurbsWeightsNotOnePerPoint",
     [](auto& b) {
         const float k[2] = {0, 1};
         const int m[2] = {4, 4};
         const float w[3] = {1, 1, 1};
         return b.nurbsCurve(5, 3, 0, nullptr, 2, k, 2, m, 0, 1, 4, P5.data(), 3, w, false);
     }},
    {"nurbsClosedWithoutPoints",
     [](auto& b) { return b.nurbsCurve(5, 1, 0, nullptr, 0, nullptr, 0, nullptr, 0, 1, 0, nullptr, 0, nullptr, true); }},
    {"compositeNoStarts", [](auto& b) { return b.compositeCurve(5, P5.data(), 0, nullptr, nullptr, false, 0, 0.01f); }},
    {"compositeStartPastPoints",
     [](auto& b) {
         const int s[2] = {0, 6}, k[2] = {0, 0};
         return b.compositeCurve(5, P5.data(), 2, s, k, false, 0, 0.01f);
     }},
    {"compositeBezierRunsOffTheEnd",
     [](auto& b) {
         const int s[2] = {2, 5}, k[2] = {1, 0};
         return b.compositeCurve(5, P5.data(), 2, s, k, false, 0, 0.01f);
     }},
    {"compositeStartsDecrease",
     [](auto& b) {
         const int s[3] = {3, 1, 5}, k[3] = {0, 0, 0};
         return b.compositeCurve(5, P5.data(), 3, s, k, false, 0, 0.01f);
     }},
    {"compositeJoinFails",
     [](auto& b) {
         std::vector<float> p = points(5);
         p[4] = std::numeric_limits<float>::quiet_NaN();
         const int s[2] = {0, 4}, k[2] = {1, 0};
         return b.compositeCurve(5, p.data(), 2, s, k, false, 0, 0.01f);
     }},
};

INSTANTIATE_TEST_SUITE_P(Geometry, RefusedGeometry, testing::ValuesIn(kBadCalls),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NoxFromNoxGeometry, FaceSetWithPerCornerUVs)
{
    const float uv[6] = {0, 0, 1, 0, 1, 1};
    const float w[2] = {0.5f, 0.25f};
    ASSERT_TRUE(b.faceSet(5, P5.data(), 0, nullptr, 2, L3, 3, C3, 9, nullptr, 3, uv, 2, w));
    const NoxCoordsUVWData& t = faceData(0).getUVWData();
    EXPECT_TRUE(t.getUVFlag());
    EXPECT_EQ(t.getMappingType(), 2);
    EXPECT_EQ(t.getUVIndices(), (PyxArray<int>{0, 1, 2}));
    EXPECT_TRUE(t.getWFlag());
    EXPECT_EQ(t.getW(), (PyxArray<float>{0.5f, 0.25f}));

    ASSERT_TRUE(b.faceSet(5, P5.data(), 0, nullptr, 2, L3, 3, C3, 0, nullptr, 0, nullptr, 0, nullptr));
    EXPECT_FALSE(faceData(1).getUVWData().getUVFlag());
    EXPECT_EQ(faceData(1).getUVWData().getMappingType(), 0);
    EXPECT_FALSE(faceData(1).getUVWData().getWFlag());
}

// UVs that cannot be matched to the corners are dropped with one log line;
// the geometry is kept.
TEST_F(NoxFromNoxGeometry, UVsThatDoNotFitTheCornersAreDroppedNotTheShape)
{
    const int u[2] = {0, 1};
    NoxSdkLog::clear();
    ASSERT_TRUE(b.faceSet(5, P5.data(), 0, nullptr, 2, L3, 3, C3, 0, nullptr, 2, UV3, 0, nullptr));
    ASSERT_TRUE(b.faceSetIndexedUVs(5, P5.data(), 0, nullptr, 2, L3, 3, C3, 2, u, 3, UV3, 0, nullptr));
    for (int i : {0, 1}) {
        EXPECT_EQ(faceData(i).getNumFaces(), 1);
        EXPECT_TRUE(faceData(i).getUVWData().getUVIndices().empty());
        EXPECT_FALSE(faceData(i).getUVWData().getUVFlag());
    }
    ASSERT_EQ(NoxSdkLog::getLines().size(), 2u);
    EXPECT_EQ(NoxSdkLog::getLines()[0], "NoxFromNoxTranslator: face set UVs dropped (2 UVs for 3 corners)\n");
    EXPECT_EQ(NoxSdkLog::getRefusedCount(), 0);
}

TEST_F(NoxFromNoxGeometry, IndexedUVsAreCompacted)
{
    const int uvi[3] = {0, 2, 2};
    ASSERT_TRUE(b.faceSetIndexedUVs(5, P5.data(), 0, nullptr, 2, L3, 3, C3, 3, uvi, 3, UV3, 0, nullptr));
    const NoxCoordsUVWData& t = faceData(0).getUVWData();
    EXPECT_EQ(t.getUVs(), (PyxArray<Vector2f>{{0, 0}, {0, 1}}));
    EXPECT_EQ(t.getUVIndices(), (PyxArray<int>{0, 1, 1}));
    EXPECT_TRUE(t.getUVFlag());
    EXPECT_EQ(t.getMappingType(), 2);

    // Every UV used, in any order: all kept as they are.
    const int all[3] = {2, 0, 1};
    ASSERT_TRUE(b.faceSetIndexedUVs(5, P5.data(), 0, nullptr, 2, L3, 3, C3, 3, all, 3, UV3, 0, nullptr));
    const NoxCoordsUVWData& u = faceData(1).getUVWData();
    EXPECT_EQ(u.getUVs(), (PyxArray<Vector2f>{{0, 0}, {1, 0}, {0, 1}}));
    EXPECT_EQ(u.getUVIndices(), (PyxArray<int>{2, 0, 1}));
    EXPECT_TRUE(u.getUVFlag());
}

TEST_F(NoxFromNoxGeometry, IndexedOutOfRangeIndicesBecomeZero)
{
    const int c[3] = {0, 7, 2};
    const int uvi[3] = {1, -4, 9};
    ASSERT_TRUE(b.faceSetIndexedUVs(5, P5.data(), 0, nullptr, 2, L3, 3, c, 3, uvi, 3, UV3, 0, nullptr));
    EXPECT_EQ(faceData(0).getIndices(), (PyxArray<int>{0, 0, 2}));
    // UVs 0 and 1 are used; index 1 renumbers to 1, zeros to 0.
    EXPECT_EQ(faceData(0).getUVWData().getUVIndices(), (PyxArray<int>{1, 0, 0}));
    EXPECT_EQ(c[1], 7); // the caller's array is left alone

    // UV indices without UVs are dropped; corners without points too.
    ASSERT_TRUE(b.faceSetIndexedUVs(5, P5.data(), 0, nullptr, 2, L3, 3, C3, 3, uvi, 0, nullptr, 0, nullptr));
    EXPECT_FALSE(faceData(1).getUVWData().getUVFlag());
    EXPECT_EQ(faceData(1).getUVWData().getMappingType(), 0);
    ASSERT_TRUE(b.faceSetIndexedUVs(0, nullptr, 0, nullptr, 0, nullptr, 3, C3, 0, nullptr, 0, nullptr, 0, nullptr));
    EXPECT_EQ(faceData(2).getNumCorners(), 0);
}

TEST_F(NoxFromNoxGeometry, SculptMapRowsAreMirrored)
{
    // 4 × 4 grid with 10 points: o = 3, r = 3, s = 1.
    const std::vector<float> p = points(10);
    const int c[4] = {0, 1, 5, 9};
    const int l[2] = {0, 4};
    ASSERT_TRUE(b.SculptfaceSetIndexedUVs(10, p.data(), 0, nullptr, 2, l, 4, c, 0, nullptr, 0, nullptr, 0, nullptr,
                                          4, 4));
    auto* s = kCast<NoxSculptShape>(child(0));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetWidth(), 4);
    const NoxFaceSetData& d = faceData(0);
    const int expected[10] = {0, 4, 3, 2, 1, 8, 7, 6, 5, 9};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(d.getPoints()[std::size_t(expected[i])], Vector3f(&p[3 * std::size_t(i)])) << i;
    EXPECT_EQ(d.getIndices(), (PyxArray<int>{0, 4, 8, 9}));
    // UVs from the grid: q = index + 3 gives columns 3, 3, 3, 0 and rows 0, 1, 2, 3.
    const NoxCoordsUVWData& t = d.getUVWData();
    EXPECT_TRUE(t.getUVFlag());
    EXPECT_EQ(t.getMappingType(), 2);
    ASSERT_EQ(t.getUVIndices().size(), 4u);
    const Vector2f expectUV[4] = {{1, 0}, {1, 1.0f / 3}, {1, 2.0f / 3}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        const Vector2f& uv = t.getUVs()[std::size_t(t.getUVIndices()[std::size_t(i)])];
        EXPECT_FLOAT_EQ(uv.x, expectUV[i].x);
        EXPECT_FLOAT_EQ(uv.y, expectUV[i].y);
    }
}

TEST_F(NoxFromNoxGeometry, SculptMapGeneratedUVsAreMerged)
{
    // A full 2 × 2 grid, two triangles sharing two corners: four UVs remain.
    const int c[6] = {0, 1, 2, 1, 3, 2};
    const int l[3] = {0, 3, 6};
    ASSERT_TRUE(b.SculptfaceSetIndexedUVs(4, P5.data(), 0, nullptr, 3, l, 6, c, 0, nullptr, 0, nullptr, 0, nullptr,
                                          2, 2));
    EXPECT_EQ(faceData(0).getUVWData().getUVs().size(), 4u);
    EXPECT_EQ(faceData(0).getUVWData().getUVIndices().size(), 6u);
    EXPECT_TRUE(faceData(0).isValid());
}

TEST_F(NoxFromNoxGeometry, PolylinesAndQuads)
{
    const float xyz[6] = {0, 0, 0, 1, 0, 0};
    ASSERT_TRUE(b.line3D(2, xyz, true));
    const int o[3] = {0, 2, 5};
    const int closed[2] = {0, 3};
    ASSERT_TRUE(b.plSet(5, P5.data(), 3, o, 2, closed));
    ASSERT_TRUE(b.plSet(5, P5.data(), 3, o, 0, nullptr));
    ASSERT_TRUE(b.quadMesh(6, P6.data(), 3, 2, 1, 0, nullptr, 0, nullptr));
    ASSERT_TRUE(b.quadWire(5, P5.data(), 7, 8, 9));
    EXPECT_EQ(NoxSceneDump::describe(scene),
              "shape polylines \"\" points=2 polylines=1\n"
              "shape polylines \"\" points=5 polylines=2\n"
              "shape polylines \"\" points=5 polylines=2\n"
              "shape faceset \"\" points=6 faces=3\n"
              "shape quadwire \"\" points=5\n"
              "groups=0 shapes=5 instances=0 layers=1 materials=0\n");
    const auto& line = kCast<NoxPolylineSetGeom>(child(0)->getGeometry())->getData();
    EXPECT_TRUE(line.isClosed(0));
    const auto& pl = kCast<NoxPolylineSetGeom>(child(1)->getGeometry())->getData();
    EXPECT_FALSE(pl.isClosed(0));
    EXPECT_TRUE(pl.isClosed(1));
    const auto& plain = kCast<NoxPolylineSetGeom>(child(2)->getGeometry())->getData();
    EXPECT_EQ(plain.getClosures().countTrue(), 0);
    ASSERT_NE(kCast<NoxQuadWire>(child(4)), nullptr);
    int s1, s2, s3;
    kCast<NoxQuadWireGeom>(child(4)->getGeometry())->getData().getSizes(s1, s2, s3);
    EXPECT_EQ(s1 * 100 + s2 * 10 + s3, 789);
}

TEST_F(NoxFromNoxGeometry, NurbsCurves)
{
    const float k[2] = {0, 1};
    const int m[2] = {4, 4};
    const float f[2] = {0.25f, 0.5f};
    ASSERT_TRUE(b.nurbsCurve(6, 3, 2, f, 2, k, 2, m, 0, 1, 4, P5.data(), 0, nullptr, false));
    auto* c = kCast<NoxNurbsCurveShape>(child(0));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getNurbsExt()->getRange(), 6);
    EXPECT_EQ(c->getNurbsExt()->getForcedParams(), (PyxArray<float>{0.25f, 0.5f}));
    EXPECT_EQ(c->getNurbsExt()->getNurbsCurveData().getNumCVs(), 4);
    ASSERT_NE(c->getControlPolyline(), nullptr);
    EXPECT_FALSE(c->isInEdition());
    EXPECT_EQ(c->getNumEditionsEnded(), 1);

    // Closed: the stored last point (a copy of the first) is dropped and put
    // back, so the curve keeps its point count.
    std::vector<float> loop = points(4);
    loop.insert(loop.end(), {0, 0, 0});
    const float kc[5] = {0, 1, 2, 3, 4};
    const int mc[5] = {2, 1, 1, 1, 2}; // degree 1, five points
    ASSERT_TRUE(b.nurbsCurve(4, 1, 0, nullptr, 5, kc, 5, mc, 0, 4, 5, loop.data(), 0, nullptr, true));
    auto* cc = kCast<NoxNurbsCurveShape>(child(1));
    const auto& cv = cc->getNurbsExt()->getNurbsCurveData().getCVs();
    EXPECT_EQ(cv.getNumPoints(), 5);
    EXPECT_TRUE(cv.getClosure());
    EXPECT_EQ(cv.getPoints()[4], cv.getPoints()[0]);
}

TEST_F(NoxFromNoxGeometry, CompositeCurveOfLinesAndBeziers)
{
    // Starts 0, 2, 5, 6 and kinds 0, 1, 0, 0 over six points: a straight
    // piece of two points, a Bezier, and a one-point piece that is skipped.
    const int s[4] = {0, 2, 5, 6}, kinds[4] = {0, 1, 0, 0};
    ASSERT_TRUE(b.compositeCurve(6, P6.data(), 4, s, kinds, false, 0, 0.01f));
    auto* c = kCast<NoxNurbsCurveShape>(child(0));
    ASSERT_NE(c, nullptr);
    const NoxNurbsCurveData& d = c->getNurbsExt()->getNurbsCurveData();
    EXPECT_EQ(d.getDegree(), 3);
    // Points 1 and 2 do not meet: the gap is bridged and the flag recorded.
    EXPECT_TRUE(b.getConcatFlag());
    EXPECT_TRUE(c->getAllowBezierEdition());
    EXPECT_EQ(c->getEditModeSave(), 3);
    EXPECT_EQ(c->getNurbsExt()->getRange(), 5);
    EXPECT_TRUE(d.evaluate(d.getKnots().back()).equalsEps(Vector3f(&P6[15]), 1e-5f));
    EXPECT_TRUE(d.evaluate(d.getKnots().front()).equalsEps(Vector3f(&P6[0]), 1e-5f));

    const int s2[2] = {1, 5}, k2[2] = {1, 0};
    ASSERT_TRUE(b.compositeCurve(6, P6.data(), 2, s2, k2, false, 4, 0.01f));
    EXPECT_FALSE(kCast<NoxNurbsCurveShape>(child(1))->getAllowBezierEdition());
}

TEST_F(NoxFromNoxGeometry, CompositeCurveOfLinesOnly)
{
    const int one[1] = {0}, k1[1] = {0};
    ASSERT_TRUE(b.compositeCurve(5, P5.data(), 1, one, k1, false, 0, 0.01f));
    EXPECT_EQ(kCast<NoxPolylineSetGeom>(child(0)->getGeometry())->getData().getNumPolylines(), 0);
    // A repeated point is cleaned; a piece that returns to its start closes.
    const float sq[] = {0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0, 5, 5, 5, 6, 6, 6};
    const int s[3] = {0, 5, 7}, k[3] = {0, 0, 0};
    ASSERT_TRUE(b.compositeCurve(7, sq, 3, s, k, true, 0, 0.01f));
    const auto& d = kCast<NoxPolylineSetGeom>(child(1)->getGeometry())->getData();
    ASSERT_EQ(d.getNumPolylines(), 2);
    EXPECT_EQ(d.getPolyline(0).getNumPoints(), 3);
    EXPECT_TRUE(d.isClosed(0));
    EXPECT_FALSE(d.isClosed(1));
    EXPECT_FALSE(b.getConcatFlag());
}

TEST_F(NoxFromNoxGeometry, FaceDomainIndicesAreRepaired)
{
    const int c[12] = {0, 1, 2, 0, 2, 3, 0, 1, 3, 1, 2, 3};
    const int l[5] = {0, 3, 6, 9, 12};
    ASSERT_TRUE(b.faceSet(5, P5.data(), 0, nullptr, 5, l, 12, c, 0, nullptr, 0, nullptr, 0, nullptr));
    b.materialDomain(3, -1, "Top");
    const int faces[4] = {-1, 3, 99, 2};
    ASSERT_TRUE(b.faceDomain(4, faces, 3));
    NoxFaceDomainManager& m = child(0)->getDomainsManager();
    ASSERT_EQ(m.getNumFaceDomains(), 2);
    EXPECT_EQ(m.getFaceDomain(1)->getFaces(), (PyxArray<int>{2, 3}));
    EXPECT_EQ(m.getDomainsByFace(), (PyxArray<int>{0, 0, 1, 1}));
    EXPECT_EQ(m.getFaceDomain(1)->getMaterialDomain()->getName(), KString(u"Top"));
    const int none[2] = {-5, 40};
    ASSERT_TRUE(b.faceDomain(2, none, 77)); // no valid face, unknown domain
    EXPECT_EQ(m.getNumFaceDomains(), 3);
    EXPECT_TRUE(m.getFaceDomain(2)->getFaces().empty());
    EXPECT_EQ(m.getFaceDomain(2)->getMaterialDomain(), nullptr);
    EXPECT_FALSE(b.faceDomain(2, nullptr, 0));
}

TEST_F(NoxFromNoxGeometry, CatmullClarkDisplacementsByLevel)
{
    auto* cc = new NoxCatmullClarkShape;
    b.addNode(cc, false, true);
    const float d[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_TRUE(b.catmullClarkPointsDisp(2, 2, d));
    ASSERT_EQ(cc->getDisplacementsToApply().size(), 3u);
    EXPECT_EQ(cc->getDisplacementsToApply()[0], NoxPackedDisplacement());
    EXPECT_EQ(cc->getDisplacementsToApply()[2].kind, 1);
    EXPECT_EQ(cc->getDisplacementsToApply()[2].count, 2);
    EXPECT_EQ(cc->getDisplacementsToApply()[2].points[1], Vector3f(4, 5, 6));

    const int idx[2] = {5, 9};
    ASSERT_TRUE(b.catmullClarkPackedPointsDisp(0, 3, 17, 1, d, 2, idx));
    ASSERT_EQ(cc->getDisplacementsToApply().size(), 3u); // a lower level drops nothing
    EXPECT_EQ(cc->getDisplacementsToApply()[0].kind, 3);
    EXPECT_EQ(cc->getDisplacementsToApply()[0].count, 17);
    EXPECT_EQ(cc->getDisplacementsToApply()[0].indices, (PyxArray<int>{5, 9}));
    ASSERT_TRUE(b.catmullClarkPackedPointsDisp(2, 9, 4, 0, nullptr, 0, nullptr));
    EXPECT_EQ(cc->getDisplacementsToApply()[2].kind, 1); // kind 9 keeps the kind

    EXPECT_FALSE(b.catmullClarkPointsDisp(NoxFromNoxTranslator::kMaxDisplacementLevel + 1, 2, d));
    EXPECT_FALSE(b.catmullClarkPointsDisp(0x7fffffff, 2, d));
    EXPECT_FALSE(b.catmullClarkPointsDisp(-1, 2, d));
    EXPECT_EQ(cc->getDisplacementsToApply().size(), 3u);

    // On another shape: nothing to do; without a shape: refused.
    const int l[2] = {0, 3};
    b.faceSet(5, P5.data(), 0, nullptr, 2, l, 3, C3, 0, nullptr, 0, nullptr, 0, nullptr);
    EXPECT_TRUE(b.catmullClarkPointsDisp(0, 2, d));
    b.beginGroup(0, "G");
    EXPECT_FALSE(b.catmullClarkPointsDisp(0, 2, d));
}

} // namespace
