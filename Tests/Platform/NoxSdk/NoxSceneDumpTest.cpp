#include "NoxDynamicShape.h"
#include "NoxHistoryShapes.h"
#include "NoxMaterial.h"
#include "NoxNodeBuilder.h"
#include "NoxSceneDump.h"
#include "NoxSceneGraph.h"
#include "NoxServices.h"

#include <gtest/gtest.h>

namespace {

NoxShape* faceSetShape(const char16_t* name, NoxShape* s = nullptr)
{
    if (!s)
        s = new NoxShape;
    s->setName(name);
    NoxFaceSetData d;
    const float p[] = {0, 0, 0, 1, 0, 0, 1, 1, 0};
    d.setPoints(3, p);
    d.getLoopStarts() = {0, 3};
    d.getIndices() = {0, 1, 2};
    auto* g = new NoxFaceSetGeom;
    NoxGeomModif m;
    g->copyData(d, m);
    s->initShape(g);
    return s;
}

TEST(NoxSceneDump, TreeAttributesInstancesAndSummary)
{
    NoxSDK::resetGlobals();
    NoxSceneGraph scene;
    scene.getLayerManager().add();
    NoxMaterial* steel = NoxMaterialServer::addNewMaterial(u"Steel");
    NoxMaterialServer::addNewMaterial(u"Unused");

    auto* group = new NoxGroup;
    group->setName(u"Parts \"A\"");
    NoxNodeLink* gl = scene.getRoot()->addChild(group);
    gl->setLocked(true);
    NoxShape* box = faceSetShape(u"Box");
    NoxNodeLink* bl = group->addChild(box);
    bl->setLayerNum(1);
    bl->setMaterial(steel);
    NoxPolylineSetData pl;
    const float xyz[] = {0, 0, 0, 1, 0, 0, 2, 0, 0};
    pl.addPolyline(xyz, 3, false);
    pl.addPolyline(xyz, 2, true);
    NoxShape* wire = NoxNodeBuilder::createPolylineSet(pl, false);
    wire->setName(u"W\u00e9");
    group->addChild(wire)->setVisible(false);
    scene.getRoot()->addChild(box); // second link: an instance

    auto* cc = new NoxCatmullClarkShape;
    cc->setName(u"Smooth");
    scene.getRoot()->addChild(cc);
    cc->_addChild(faceSetShape(u"Cage", new NoxSculptShape));
    NoxNurbsCurveData curve;
    NoxPolylineData cv;
    cv.getPoints() = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}};
    curve.setCanonical(cv, 2, false, 0);
    NoxShape* nurbs = NoxNodeBuilder::createNurbsCurve(curve, 5, false);
    nurbs->setName(u"Arc");
    scene.getRoot()->addChild(nurbs);
    auto* empty = new NoxShape;
    empty->setName(u"Nothing\n");
    scene.getRoot()->addChild(empty);

    NoxSceneDump::Counts counts;
    const std::string text = NoxSceneDump::describe(scene, &counts);
    EXPECT_EQ(text,
              "group \"Parts \\\"A\\\"\" locked\n"
              "  shape faceset \"Box\" layer=1 material=0 points=3 faces=1\n"
              "  shape polylines \"W\xc3\xa9\" hidden points=5 polylines=2\n"
              "instance \"Box\"\n"
              "shape NoxCatmullClarkShape \"Smooth\" range=0\n"
              "  shape sculpt \"Cage\" points=3 faces=1\n"
              "shape nurbs \"Arc\" points=3 curves=1\n"
              "shape empty \"Nothing\\x0A\"\n"
              "groups=1 shapes=6 instances=1 layers=2 materials=2\n");
    EXPECT_EQ(counts.shapes, 6);
    NoxSDK::resetGlobals();
}

TEST(NoxSceneDump, EmptyScene)
{
    NoxSDK::resetGlobals();
    NoxSceneGraph scene;
    EXPECT_EQ(NoxSceneDump::describe(scene), "groups=0 shapes=0 instances=0 layers=1 materials=0\n");
}

} // namespace
