// NURBS curve shapes in an export: their curve record, with control points
// baked where the exporter refused the node's transform; the real geometry
// when the record is refused.
#include "NoxWriteActionTestUtil.h"

#include "NoxDynamicShape.h"
#include "NoxTessDriver.h"

#include <gtest/gtest.h>

using namespace wa;

namespace {

class WriteActionCurveTest : public testing::Test {
protected:
    void SetUp() override { NoxSDK::resetGlobals(); }
    void TearDown() override { NoxSDK::resetGlobals(); }

    // A cubic curve of five control points, with weights and forced
    // parameters, under the root with a translation.
    std::vector<std::string> curveLines(const std::function<void(RecordingExporter&)>& setup)
    {
        NoxSceneGraph scene;
        auto* s = new NoxNurbsCurveShape;
        s->setName(u"wire");
        NoxNurbsExt* ext = s->getNurbsExt();
        ext->setRange(7);
        ext->getForcedParams() = {0.25f};
        NoxNurbsCurveData& c = ext->getNurbsCurveData();
        const float cv[] = {0, 0, 0, 1, 2, 0, 2, -1, 0, 3, 0, 1, 4, 1, 0};
        c.setCVs(NoxPolylineData(5, cv, true));
        c.setDegree(3);
        c.setKnots({0, 0.5f, 1}, {4, 1, 4});
        c.setWeights({1, 2, 1, 1, 1});
        c.setStartEnd(0, 1);
        link(scene.getRoot(), s, MatAff4f::translation({0, 0, 5}));
        Export e(scene);
        setup(e.rec);
        EXPECT_TRUE(e.run());
        return e.rec.linesOf({"nurbsCurve", "plSet", "triangles"});
    }
};

TEST_F(WriteActionCurveTest, CurveRecordWithItsOwnRangeAndLocalPoints)
{
    const auto lines = curveLines([](RecordingExporter&) {});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "nurbsCurve(7, 3, [0.25], [0, 0.5, 1], [4, 1, 4], 0, 1, [0, 0, 0, 1, 2, 0, 2, -1, 0, 3, 0, 1, 4, 1, 0], [1, 2, 1, 1, 1], true)");
}

TEST_F(WriteActionCurveTest, RefusedTransformBakesTheControlPointsAndTheExportDriverSetsTheRange)
{
    NoxTessDriverMgr::setUseExportDriver(true);
    NoxTessDriverMgr::setNurbsCurveExportRange(12);
    const auto lines = curveLines([](RecordingExporter& r) { r.refuse({"setTransform"}); });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "nurbsCurve(12, 3, [0.25], [0, 0.5, 1], [4, 1, 4], 0, 1, [0, 0, 5, 1, 2, 5, 2, -1, 5, 3, 0, 6, 4, 1, 5], [1, 2, 1, 1, 1], true)");
}

TEST_F(WriteActionCurveTest, RefusedRecordFallsBackToTheRealGeometry)
{
    const auto lines = curveLines([](RecordingExporter& r) { r.refuse({"nurbsCurve"}); });
    // The curve shape holds no polygonal geometry of its own: nothing more.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("nurbsCurve(7, 3", 0), 0u);
}

} // namespace
