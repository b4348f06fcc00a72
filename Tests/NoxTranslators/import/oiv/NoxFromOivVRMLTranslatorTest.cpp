// The Open Inventor / VRML scene builder on direct calls: what each callback
// makes of its arrays, and that every walk stays inside the counts it is
// given.
#include "SceneCheck.h"

#include "import/oiv/NoxFromOivVRMLTranslator.h"

#include "NoxBrepShape.h"
#include "NoxGeom.h"
#include "NoxMaterial.h"
#include "NoxSceneGraph.h"
#include "NoxServices.h"
#include "NoxShape.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class OivBuilder : public testing::Test {
protected:
    void SetUp() override { NoxSDK::resetGlobals(); }
    void TearDown() override
    {
        EXPECT_SCENE_OK(scene);
        NoxSDK::resetGlobals();
    }

    std::vector<NoxShape*> shapes() const
    {
        std::vector<NoxShape*> out;
        collect(scene.getRoot(), out);
        return out;
    }
    static void collect(NoxNode* n, std::vector<NoxShape*>& out)
    {
        for (int i = 0; i < n->getNumChildren(); ++i) {
            NoxNode* c = n->getChild(i);
            if (auto* s = kCast<NoxShape>(c))
                out.push_back(s);
            collect(c, out);
        }
    }
    const NoxFaceSetData& faceSet(std::size_t k = 0) const
    {
        static const NoxFaceSetData empty;
        const auto all = shapes();
        if (k >= all.size())
            return empty;
        const auto* g = kCast<const NoxFaceSetGeom>(all[k]->getGeometry());
        return g ? g->getData() : empty;
    }
    const NoxNurbsCurveData* curve(std::size_t k = 0) const
    {
        const auto all = shapes();
        if (k >= all.size() || !all[k]->getNurbsExt())
            return nullptr;
        return &all[k]->getNurbsExt()->getNurbsCurveData();
    }

    NoxSceneGraph scene;
    NoxFromOivVRMLTranslator t{scene};
};

std::vector<int> ints(const PyxArray<int>& a)
{
    return {a.begin(), a.end()};
}

const float kSquare[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 2, 0, 3, 3, 0, 4, 4, 0, 5, 5, 0, 6, 6, 0};

TEST_F(OivBuilder, IndexedFaceSetRunsBecomeLoopsAndStarts)
{
    const int idx[] = {0, 1, 2, -1, 2, 3, 0, -1};
    EXPECT_TRUE(t.addIndexedFaceSet(2, 4, kSquare, nullptr, nullptr, 8, idx, nullptr, nullptr));
    const NoxFaceSetData& d = faceSet();
    EXPECT_EQ(ints(d.getFaceLoops()), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(ints(d.getLoopStarts()), (std::vector<int>{0, 3, 6}));
    EXPECT_EQ(ints(d.getIndices()), (std::vector<int>{0, 1, 2, 2, 3, 0}));
}

// Counts that do not match the runs: the walk ends at the index count and at
// the face count, whichever comes first, and a last run needs no -1.
TEST_F(OivBuilder, IndexedFaceSetWalkIsBoundedByItsCounts)
{
    struct Case {
        const char* name;
        int faces, count;
        std::vector<int> idx;
        std::vector<int> starts, corners;
    };
    const Case cases[] = {
        {"more faces claimed than runs", 5, 8, {0, 1, 2, -1, 2, 3, 0, -1}, {0, 3, 6}, {0, 1, 2, 2, 3, 0}},
        {"fewer faces claimed", 1, 8, {0, 1, 2, -1, 2, 3, 0, -1}, {0, 3}, {0, 1, 2}},
        {"count cuts a run", 2, 6, {0, 1, 2, -1, 2, 3, 0, -1}, {0, 3, 5}, {0, 1, 2, 2, 3}},
        {"no closing -1", 2, 7, {0, 1, 2, -1, 2, 3, 0}, {0, 3, 6}, {0, 1, 2, 2, 3, 0}},
        {"empty runs are no faces", 3, 6, {-1, 0, 1, 2, -1, -1}, {0, 3}, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        NoxSDK::resetGlobals();
        NoxSceneGraph s;
        NoxFromOivVRMLTranslator tr(s);
        EXPECT_TRUE(tr.addIndexedFaceSet(c.faces, 4, kSquare, nullptr, nullptr, c.count, c.idx.data(), nullptr,
                                         nullptr))
            << c.name;
        ASSERT_EQ(s.getRoot()->getNumChildren(), 1) << c.name;
        const auto* g = kCast<const NoxFaceSetGeom>(kCast<NoxShape>(s.getRoot()->getChild(0))->getGeometry());
        ASSERT_TRUE(g) << c.name;
        EXPECT_EQ(ints(g->getData().getLoopStarts()), c.starts) << c.name;
        EXPECT_EQ(ints(g->getData().getIndices()), c.corners) << c.name;
        EXPECT_SCENE_OK(s) << c.name;
    }
}

// Texture coordinates (one pair per point) reach the face set once per
// corner, read through their own indices, or not at all.
TEST_F(OivBuilder, TextureCoordinatesAreDeindexedOrLeftOut)
{
    const float uv[] = {0, 0, 1, 0, 1, 1, 0, 1};
    const int idx[] = {0, 1, 2, -1, 2, 3, 0, -1};
    struct Case {
        const char* name;
        std::vector<int> tex;
        std::vector<float> expected; // u, v per corner
    };
    const Case cases[] = {
        {"own indices", {3, 2, 1, -1, 0, 1, 2, -1}, {0, 1, 1, 1, 1, 0, 0, 0, 1, 0, 1, 1}},
        {"first index -1: none", {-1, 2, 1, -1, 0, 1, 2, -1}, {}},
        {"an index past the points: none", {0, 1, 2, -1, 2, 3, 4, -1}, {}},
        {"a negative index: none", {0, 1, 2, -1, 2, -7, 0, -1}, {}},
    };
    for (const Case& c : cases) {
        NoxSDK::resetGlobals();
        NoxSceneGraph s;
        NoxFromOivVRMLTranslator tr(s);
        tr.addIndexedFaceSet(2, 4, kSquare, nullptr, uv, 8, idx, nullptr, c.tex.data());
        const auto* g = kCast<const NoxFaceSetGeom>(kCast<NoxShape>(s.getRoot()->getChild(0))->getGeometry());
        ASSERT_TRUE(g) << c.name;
        std::vector<float> got;
        const auto& t = g->getData().getUVWData();
        for (int i : t.getUVIndices()) {
            got.push_back(t.getUVs()[std::size_t(i)].x);
            got.push_back(t.getUVs()[std::size_t(i)].y);
        }
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST_F(OivBuilder, FaceSetByCountsNumbersItsCorners)
{
    const int counts[] = {3, 4};
    EXPECT_TRUE(t.addFaceSet(2, 7, kSquare, nullptr, nullptr, counts));
    const NoxFaceSetData& d = faceSet();
    EXPECT_EQ(ints(d.getFaceLoops()), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(ints(d.getLoopStarts()), (std::vector<int>{0, 3, 7}));
    EXPECT_EQ(ints(d.getIndices()), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
}

TEST_F(OivBuilder, FaceSetWhoseCountsPassThePointsBuildsNothing)
{
    const int tooMany[] = {3, 5};
    const int negative[] = {3, -1};
    EXPECT_TRUE(t.addFaceSet(2, 7, kSquare, nullptr, nullptr, tooMany));
    EXPECT_TRUE(t.addFaceSet(2, 7, kSquare, nullptr, nullptr, negative));
    EXPECT_TRUE(t.addFaceSet(-1, 7, kSquare, nullptr, nullptr, tooMany));
    EXPECT_TRUE(shapes().empty());
    EXPECT_FALSE(NoxSdkLog::getLines().empty());
}

TEST_F(OivBuilder, IndexedLineTakesTheFirstRunWithoutItsClosingRepeat)
{
    struct Case {
        const char* name;
        std::vector<int> idx;
        int points;
    };
    const Case cases[] = {
        {"closing repeat", {4, 5, 6, 4, -1}, 3},
        {"only the first run", {4, 5, 6, -1, 7, 8, -1}, 3},
        {"a single index", {4, -1}, 1},
    };
    for (const Case& c : cases) {
        NoxSDK::resetGlobals();
        NoxSceneGraph s;
        NoxFromOivVRMLTranslator tr(s);
        EXPECT_TRUE(tr.addIndexedLine(9, kSquare, c.idx.data(), true)) << c.name;
        ASSERT_EQ(s.getRoot()->getNumChildren(), 1) << c.name;
        const auto* g =
            kCast<const NoxPolylineSetGeom>(kCast<NoxShape>(s.getRoot()->getChild(0))->getGeometry());
        ASSERT_TRUE(g) << c.name;
        EXPECT_EQ(int(g->getData().getPoints().size()), c.points) << c.name;
    }
    // An index past the points it names builds nothing.
    const int bad[] = {4, 9, -1};
    EXPECT_TRUE(t.addIndexedLine(9, kSquare, bad, false));
    EXPECT_TRUE(shapes().empty());
}

TEST_F(OivBuilder, KnotsFoldIntoValuesAndMultiplicities)
{
    const float knots[] = {0, 0, 0, 2, 4, 4, 4};
    const float values[] = {0, 0, 0, 1, 1, 0, 2, 0, 0, 3, 1, 0};
    EXPECT_TRUE(t.addNurbsCurve(5, false, 2, 4, values, 7, knots));
    const NoxNurbsCurveData* c = curve();
    ASSERT_TRUE(c);
    EXPECT_EQ(std::vector<float>(c->getKnots().begin(), c->getKnots().end()), (std::vector<float>{0, 2, 4}));
    EXPECT_EQ(ints(c->getKnotsMult()), (std::vector<int>{3, 1, 3}));
    float start = -1, end = -1;
    c->getStartEnd(start, end);
    EXPECT_EQ(start, 0.0f);
    EXPECT_EQ(end, 4.0f);
    EXPECT_TRUE(c->getWeights().empty());
}

// Rational values are homogeneous in every callback: x, y, z divided by w.
TEST_F(OivBuilder, RationalCurvesAreHomogeneousWhetherIndexedOrNot)
{
    const float knots[] = {0, 0, 0, 1, 1, 1};
    const float values[] = {0, 0, 0, 1, 2, 2, 0, 2, 4, 0, 0, 1};
    const int valueIndices[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    EXPECT_TRUE(t.addNurbsCurve(5, true, 2, 3, values, 6, knots));
    EXPECT_TRUE(t.addIndexedNurbsCurve(5, true, 2, 3, values, valueIndices, 6, knots));
    for (std::size_t k = 0; k < 2; ++k) {
        const NoxNurbsCurveData* c = curve(k);
        ASSERT_TRUE(c) << k;
        const auto& p = c->getCVs().getPoints();
        ASSERT_EQ(p.size(), 3u);
        EXPECT_EQ(p[1], Vector3f(1, 1, 0)) << k;
        EXPECT_EQ(p[2], Vector3f(4, 0, 0)) << k;
        EXPECT_EQ(std::vector<float>(c->getWeights().begin(), c->getWeights().end()),
                  (std::vector<float>{1, 2, 1}))
            << k;
    }
}

TEST_F(OivBuilder, ZeroWeightsAreRefused)
{
    const float knots[] = {0, 0, 0, 1, 1, 1};
    const float values[] = {0, 0, 0, 1, 2, 2, 0, 0, 4, 0, 0, 1};
    EXPECT_TRUE(t.addNurbsCurve(5, true, 2, 3, values, 6, knots));
    EXPECT_TRUE(shapes().empty());
    const float grid[] = {0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 0, 1, 1, 0, 1};
    const float lin[] = {0, 0, 1, 1};
    t.beginBrep(15);
    t.beginBrepTrimLoops(0);
    EXPECT_TRUE(t.addNurbsSurface(true, 1, 1, 2, 2, grid, 4, lin, 4, lin));
    t.endBrepTrimLoops();
    t.endBrep();
    // The face got no surface: whatever the builder places holds no face.
    for (NoxShape* s : shapes()) {
        const auto* b = kCast<NoxBrepShape>(s);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->getBrepData().getIwBrep()->GetNumFaces(), 0u);
    }
}

// A 2 × 3 grid given u fastest reaches the builder u-major, P0 P2 P4 P1 P3
// P5; an indexed grid reads three values a point when not rational.
TEST_F(OivBuilder, SurfaceGridsArriveUMajorWithTheirStride)
{
    const float lin[] = {0, 0, 1, 1};
    const float quad[] = {0, 0, 0, 1, 1, 1};
    std::vector<float> p;
    for (int k = 0; k < 6; ++k)
        p.insert(p.end(), {float(k), float(k * k), 0});
    const int identity[] = {0, 1, 2, 3, 4, 5};
    for (bool indexed : {false, true}) {
        NoxSDK::resetGlobals();
        NoxSceneGraph s;
        NoxFromOivVRMLTranslator tr(s);
        ASSERT_TRUE(tr.beginBrep(15));
        tr.beginBrepTrimLoops(0);
        if (indexed)
            tr.addIndexedNurbsSurface(false, 1, 2, 2, 3, p.data(), identity, 4, lin, 6, quad);
        else
            tr.addNurbsSurface(false, 1, 2, 2, 3, p.data(), 4, lin, 6, quad);
        tr.endBrepTrimLoops();
        ASSERT_TRUE(tr.endBrep()) << indexed;
        ASSERT_EQ(s.getRoot()->getNumChildren(), 1);
        const auto* b = kCast<NoxBrepShape>(s.getRoot()->getChild(0));
        ASSERT_TRUE(b);
        IwTA<IwFace*> faces;
        b->getBrepData().getIwBrep()->GetFaces(faces);
        ASSERT_EQ(faces.GetSize(), 1u);
        const IwSurface* any = faces[0]->GetSurface();
        ASSERT_TRUE(any && any->IsKindOf(IW_BSPLINE_SURFACE));
        const auto* surface = static_cast<const IwBSplineSurface*>(any);
        const int order[] = {0, 2, 4, 1, 3, 5};
        for (int k = 0; k < 6; ++k) {
            const std::vector<double>& q = surface->GetControlPoints();
            ASSERT_EQ(q.size(), 18u);
            EXPECT_EQ(q[std::size_t(3 * k)], double(order[k])) << indexed << " " << k;
            EXPECT_EQ(q[std::size_t(3 * k + 1)], double(order[k] * order[k])) << indexed << " " << k;
        }
        EXPECT_SCENE_OK(s);
    }
}

TEST_F(OivBuilder, TrimmedSurfaceBecomesOneBrepAndTwoFacesBuildNothing)
{
    const float lin[] = {0, 0, 1, 1};
    const float grid[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    float trimKnots[] = {0, 0, 1, 2, 3, 4, 4};
    float square[] = {0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1, 0, 0, 1};
    ASSERT_TRUE(t.beginBrep(15));
    ASSERT_TRUE(t.beginBrepTrimLoops(1));
    ASSERT_TRUE(t.brepTrimLoop(1));
    EXPECT_TRUE(t.brepTrimCurve(0, false, 1, 7, trimKnots, 5, square));
    EXPECT_TRUE(t.addNurbsSurface(false, 1, 1, 2, 2, grid, 4, lin, 4, lin));
    EXPECT_TRUE(t.endBrepTrimLoops());
    EXPECT_TRUE(t.endBrep());
    ASSERT_EQ(shapes().size(), 1u);
    EXPECT_EQ(t.builder().getTessDriver().getPhigs().value1, 15);

    ASSERT_TRUE(t.beginBrep(15));
    for (int f = 0; f < 2; ++f) {
        t.beginBrepTrimLoops(0);
        t.addNurbsSurface(false, 1, 1, 2, 2, grid, 4, lin, 4, lin);
        t.endBrepTrimLoops();
    }
    EXPECT_FALSE(t.endBrep());
    EXPECT_EQ(shapes().size(), 1u);
}

TEST_F(OivBuilder, PrimitivesAreRefusedViewpointsTakenMaterialsBecomeItems)
{
    const float c[] = {0, 0, 0};
    EXPECT_FALSE(t.addCube(c, 1, 1, 1));
    EXPECT_FALSE(t.addCircle(c, c, 1, 8));
    EXPECT_FALSE(t.addSphere(c, 1, 8, 8));
    EXPECT_FALSE(t.addCylinder(c, 0, 1, 1, 8, 8, true));
    EXPECT_FALSE(t.addCone(c, 0, 1, 1, 8, 8, true));
    EXPECT_TRUE(t.setViewpoint(c, c, 0.7f));
    float p[3] = {};
    EXPECT_TRUE(t.camera(true, p, p, p));
    EXPECT_TRUE(shapes().empty());

    const float red[] = {1, 0, 0}, grey[] = {0.2f, 0.2f, 0.2f}, black[] = {0, 0, 0};
    const int idx[] = {0, 1, 2, -1};
    EXPECT_TRUE(t.setMaterial(grey, red, black, black, 0.5f, 0.25f));
    t.addIndexedFaceSet(1, 4, kSquare, nullptr, nullptr, 4, idx, nullptr, nullptr);
    EXPECT_TRUE(t.setMaterial(grey, red, black, black, 0.5f, 0.25f));
    t.addIndexedFaceSet(1, 4, kSquare, nullptr, nullptr, 4, idx, nullptr, nullptr);
    ASSERT_EQ(NoxMaterialServer::getNumMaterials(), 1) << "equal materials share one item";
    const NoxMaterial* m = NoxMaterialServer::getMaterial(0);
    EXPECT_EQ(m->getDiffuse(), Vector3f(1, 0, 0));
    EXPECT_FLOAT_EQ(m->getTransparency(), 0.25f);
    for (int i = 0; i < scene.getRoot()->getNumChildren(); ++i)
        EXPECT_EQ(scene.getRoot()->getChildLink(i)->getMaterial(), m);
}

} // namespace
