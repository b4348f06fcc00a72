// Expanded B-reps in the scene builder: the face records become SMLib faces
// of a placed B-rep shape that reproduce every surface and trim curve; bad
// records build nothing.
#include "BrepFixture.h"
#include "NoxFromNoxTranslator.h"

#include "NoxBrepShape.h"
#include "NoxSceneDump.h"
#include "NoxSceneGraph.h"
#include "NoxServices.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace brepfx;

namespace {

class NoxFromNoxBrep : public testing::Test {
protected:
    void SetUp() override { NoxSDK::resetGlobals(); }
    void TearDown() override { NoxSDK::resetGlobals(); }

    const NoxBrepShape* shape(int i = 0) const { return kCast<NoxBrepShape>(scene.getRoot()->getChild(i)); }
    int placed() const { return scene.getRoot()->getNumChildren(); }

    NoxSceneGraph scene;
    NoxFromNoxTranslator b{scene};
};

void expectCurve(const IwBSplineCurve& c, const Curve& want)
{
    EXPECT_EQ(int(c.GetDegree()), want.degree);
    EXPECT_EQ(c.GetKnots().values, want.knots);
    EXPECT_EQ(c.GetKnots().mults, want.mults);
    EXPECT_EQ(c.GetControlPolygon(), want.uvw);
    EXPECT_TRUE(c.GetWeights().empty());
    EXPECT_EQ(c.GetNaturalInterval().min, want.knots.front());
    EXPECT_EQ(c.GetNaturalInterval().max, want.knots.back());
}

TEST_F(NoxFromNoxBrep, HoledPatchBecomesOneFaceWithBothLoops)
{
    IlvoTessHeader h;
    h.tolerances[0] = 0.25f;
    h.wireValue1 = 7;
    h.finalFlag = true;
    ASSERT_TRUE(b.beginBrep(1, h));
    b.setPendingName(u"patch");
    sendHoledFace(b);
    ASSERT_TRUE(b.endBrep());
    ASSERT_EQ(placed(), 1);
    const NoxBrepShape* s = shape();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getNurbsExt()->getBuiltByNurbs(), 2);
    EXPECT_EQ(s->getNurbsExt()->getTessDriver(), b.getTessDriver());
    EXPECT_EQ(s->getNurbsExt()->getTessDriver().getSMLib().tolerances[0], 0.25f);
    EXPECT_EQ(s->getNurbsExt()->getTessDriver().getWire().value1, 7);
    EXPECT_EQ(NoxSceneDump::describe(scene), "shape brep \"patch\" faces=1 loops=2 curves=5\n"
                                             "groups=0 shapes=1 instances=0 layers=1 materials=0\n");

    IwTA<IwFace*> faces;
    s->getBrepData().getIwBrep()->GetFaces(faces);
    ASSERT_EQ(faces.GetSize(), 1u);
    const IwBSplineSurface& surf = *faces[0]->GetBSplineSurface();
    const Surface want;
    EXPECT_EQ(surf.GetUDegree(), 2u);
    EXPECT_EQ(surf.GetVDegree(), 1u);
    EXPECT_EQ(surf.GetUKnots().values, want.uKnots);
    EXPECT_EQ(surf.GetUKnots().mults, want.uMults);
    EXPECT_EQ(surf.GetVKnots().values, want.vKnots);
    EXPECT_EQ(surf.GetVKnots().mults, want.vMults);
    EXPECT_EQ(surf.GetNumberControlPoints(true), 3u);
    EXPECT_EQ(surf.GetNumberControlPoints(false), 2u);
    EXPECT_EQ(surf.GetControlPoints(), want.xyz);
    EXPECT_EQ(surf.GetWeights(), want.weights);

    IwTA<IwFaceuse*> uses;
    faces[0]->GetFaceuses(uses);
    IwTA<IwLoopuse*> loops;
    uses[0]->GetLoopuses(loops);
    ASSERT_EQ(loops.GetSize(), 2u);
    IwTA<IwEdgeuse*> outer, inner;
    loops[0]->GetEdgeuses(outer);
    loops[1]->GetEdgeuses(inner);
    ASSERT_EQ(outer.GetSize(), 4u);
    ASSERT_EQ(inner.GetSize(), 1u);
    for (unsigned long i = 0; i < 4; ++i) {
        EXPECT_EQ(outer[i]->GetOrientation(), IW_OT_SAME);
        expectCurve(*outer[i]->GetUVTrimBSplineCurve(), outerLoop()[i]);
    }
    expectCurve(*inner[0]->GetUVTrimBSplineCurve(), hole());
    // The records outlive the B-rep until the next one begins.
    ASSERT_EQ(b.getTrimSurfaces().size(), 1u);
    EXPECT_EQ(b.getTrimSurfaces()[0].m_curves.GetSize(), 5u);
    EXPECT_TRUE(b.beginBrep(0));
    EXPECT_TRUE(b.getTrimSurfaces().empty());
}

TEST_F(NoxFromNoxBrep, EmptyBrepAndSurfaceWithoutLoops)
{
    ASSERT_TRUE(b.beginBrep(0));
    ASSERT_TRUE(b.endBrep());
    ASSERT_TRUE(b.beginBrep(1));
    ASSERT_TRUE(b.beginBrepTrimLoops(0));
    ASSERT_TRUE(sendSurface(b, Surface()));
    ASSERT_TRUE(b.endBrep());
    ASSERT_EQ(placed(), 2);
    EXPECT_EQ(shape(0)->getBrepData().getIwBrep()->GetNumFaces(), 0u);
    IwTA<IwFace*> faces;
    shape(1)->getBrepData().getIwBrep()->GetFaces(faces);
    ASSERT_EQ(faces.GetSize(), 1u);
    EXPECT_EQ(faces[0]->GetUVDomain().u.max, 1.0);
    IwTA<IwFaceuse*> uses;
    faces[0]->GetFaceuses(uses);
    IwTA<IwLoopuse*> loops;
    uses[0]->GetLoopuses(loops);
    EXPECT_EQ(loops.GetSize(), 0u);
}

TEST_F(NoxFromNoxBrep, ReversedDomainAndIntervalAreReportedAndStillMade)
{
    const long before = iwos_ErrorCount();
    ASSERT_TRUE(b.beginBrep(1));
    b.beginBrepTrimLoops(0);
    b.brepTrimLoop(1);
    const Curve c = hole();
    EXPECT_TRUE(b.brepTrimCurve(1, c.degree, 4, c.knots.data(), 4, c.mults.data(), 3, 0, 5, c.uvw.data(), 0,
                                nullptr));
    EXPECT_EQ(iwos_LastError(), IW_ERR_INTERVAL);
    const Surface s;
    EXPECT_TRUE(b.brepNurbsSurface(2, 1, 2, s.uKnots.data(), 2, s.uMults.data(), 2, s.vKnots.data(), 2,
                                   s.vMults.data(), 1, 0, 0, 1, 3, 2, s.xyz.data(), 0, nullptr));
    EXPECT_EQ(iwos_LastError(), IW_ERR_DOMAIN);
    EXPECT_EQ(iwos_ErrorCount(), before + 2);
    EXPECT_TRUE(b.endBrep());
    EXPECT_EQ(placed(), 1);
}

TEST_F(NoxFromNoxBrep, FaceCountThatDisagreesBuildsNothing)
{
    ASSERT_TRUE(b.beginBrep(2));
    sendHoledFace(b);
    EXPECT_FALSE(b.endBrep());
    EXPECT_EQ(placed(), 0);
}

// A loop whose curve count does not match the curves sent makes the face
// fail, and the shape is not placed.
TEST_F(NoxFromNoxBrep, LoopCountsThatDisagreeWithTheCurvesWithholdTheShape)
{
    ASSERT_TRUE(b.beginBrep(1));
    b.beginBrepTrimLoops(0);
    b.brepTrimLoop(3);
    sendCurve(b, hole());
    sendSurface(b, Surface());
    EXPECT_FALSE(b.endBrep());
    EXPECT_EQ(placed(), 0);
}

struct BadRecord {
    const char* name;
    std::function<bool(NoxFromNoxTranslator&)> call;
};

class RefusedBrepRecord : public testing::TestWithParam<BadRecord> {};

// Each bad record is refused and leaves its face without that surface or
// curve; the face record itself still counts.
TEST_P(RefusedBrepRecord, IsRefusedAndAddsNothing)
{
    NoxSDK::resetGlobals();
    NoxSceneGraph scene;
    NoxFromNoxTranslator b(scene);
    b.beginBrep(1);
    b.beginBrepTrimLoops(0);
    EXPECT_FALSE(GetParam().call(b));
    ASSERT_EQ(b.getTrimSurfaces().size(), 1u);
    EXPECT_EQ(b.getTrimSurfaces()[0].m_surface, nullptr);
    EXPECT_EQ(b.getTrimSurfaces()[0].m_curves.GetSize(), 0u);
}

const Surface kS;
const Curve kC = hole();

const BadRecord kBadRecords[] = {
    {"SurfaceKnotsNotAddingUp",
     [](NoxFromNoxTranslator& b) {
         const std::uint32_t m[] = {3, 2};
         return b.brepNurbsSurface(2, 1, 2, kS.uKnots.data(), 2, m, 2, kS.vKnots.data(), 2, kS.vMults.data(), 0, 1,
                                   0, 1, 3, 2, kS.xyz.data(), 0, nullptr);
     }},
    {"SurfaceKnotsNotIncreasing",
     [](NoxFromNoxTranslator& b) {
         const double k[] = {1, 0};
         return b.brepNurbsSurface(2, 1, 2, k, 2, kS.uMults.data(), 2, kS.vKnots.data(), 2, kS.vMults.data(), 0, 1,
                                   0, 1, 3, 2, kS.xyz.data(), 0, nullptr);
     }},
    {"SurfaceWeightCountWrong",
     [](NoxFromNoxTranslator& b) {
         return b.brepNurbsSurface(2, 1, 2, kS.uKnots.data(), 2, kS.uMults.data(), 2, kS.vKnots.data(), 2,
                                   kS.vMults.data(), 0, 1, 0, 1, 3, 2, kS.xyz.data(), 5, kS.weights.data());
     }},
    {"SurfaceZeroWeight",
     [](NoxFromNoxTranslator& b) {
         const double w[] = {1, 1, 0, 1, 1, 1};
         return b.brepNurbsSurface(2, 1, 2, kS.uKnots.data(), 2, kS.uMults.data(), 2, kS.vKnots.data(), 2,
                                   kS.vMults.data(), 0, 1, 0, 1, 3, 2, kS.xyz.data(), 6, w);
     }},
    {"SurfaceHugeGrid",
     [](NoxFromNoxTranslator& b) {
         return b.brepNurbsSurface(2, 1, 2, kS.uKnots.data(), 2, kS.uMults.data(), 2, kS.vKnots.data(), 2,
                                   kS.vMults.data(), 0, 1, 0, 1, 1 << 20, 1 << 20, kS.xyz.data(), 0, nullptr);
     }},
    {"SurfaceWithoutPoles",
     [](NoxFromNoxTranslator& b) {
         return b.brepNurbsSurface(2, 1, 2, kS.uKnots.data(), 2, kS.uMults.data(), 2, kS.vKnots.data(), 2,
                                   kS.vMults.data(), 0, 1, 0, 1, 3, 2, nullptr, 0, nullptr);
     }},
    {"CurveMultiplicityAboveOrder",
     [](NoxFromNoxTranslator& b) {
         const std::uint32_t m[] = {4, 1, 0, 3};
         return b.brepTrimCurve(1, 2, 4, kC.knots.data(), 4, m, 0, 3, 5, kC.uvw.data(), 0, nullptr);
     }},
    {"CurveMultCountDiffersFromKnots",
     [](NoxFromNoxTranslator& b) {
         return b.brepTrimCurve(1, 2, 4, kC.knots.data(), 3, kC.mults.data(), 0, 3, 5, kC.uvw.data(), 0, nullptr);
     }},
    {"CurveDegreeZero",
     [](NoxFromNoxTranslator& b) {
         return b.brepTrimCurve(1, 0, 4, kC.knots.data(), 4, kC.mults.data(), 0, 3, 5, kC.uvw.data(), 0, nullptr);
     }},
    {"CurveNotANumberPole",
     [](NoxFromNoxTranslator& b) {
         std::vector<double> p = kC.uvw;
         p[4] = std::numeric_limits<double>::quiet_NaN();
         return b.brepTrimCurve(1, 2, 4, kC.knots.data(), 4, kC.mults.data(), 0, 3, 5, p.data(), 0, nullptr);
     }},
    {"NegativeLoopCount", [](NoxFromNoxTranslator& b) { return b.brepTrimLoop(-1); }},
};

INSTANTIATE_TEST_SUITE_P(Brep, RefusedBrepRecord, testing::ValuesIn(kBadRecords),
                         [](const testing::TestParamInfo<BadRecord>& i) { return std::string(i.param.name); });

TEST_F(NoxFromNoxBrep, RecordsWithoutAnOpenFaceAreRefused)
{
    b.beginBrep(1);
    EXPECT_FALSE(b.brepTrimLoop(1));
    EXPECT_FALSE(sendCurve(b, hole()));
    EXPECT_FALSE(sendSurface(b, Surface()));
    EXPECT_FALSE(b.endBrep());
    EXPECT_EQ(placed(), 0);
}

} // namespace
