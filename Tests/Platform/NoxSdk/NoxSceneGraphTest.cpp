#include "NoxDynamicShape.h"
#include "NoxHistoryShapes.h"
#include "NoxPath.h"
#include "NoxSceneGraph.h"
#include "NoxServices.h"

#include <gtest/gtest.h>

namespace {

class NoxSceneGraphTest : public testing::Test {
protected:
    void SetUp() override { NoxSDK::resetGlobals(); }
    NoxSceneGraph scene;
};

TEST_F(NoxSceneGraphTest, NodeLinkedTwiceIsOneNodeWithTwoLinks)
{
    AutoRefUnref<NoxGroup> group(new NoxGroup);
    AutoRefUnref<NoxShape> box(new NoxShape);
    scene.getRoot()->addChild(group.get());
    NoxNodeLink* a = group->addChild(box.get());
    NoxNodeLink* b = scene.getRoot()->addChild(box.get(), MatAff4f::translation({1, 2, 3}));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(box->getNumParents(), 2);
    EXPECT_EQ(box->getParentLink(0), a);
    EXPECT_EQ(box->getParentLink(1), b);
    EXPECT_EQ(a->getParent(), group.get());
    EXPECT_EQ(b->getChild(), box.get());
    EXPECT_EQ(scene.getRoot()->findChildLink(b), 1);
    // Each link has its own attributes.
    a->setVisible(false);
    a->setLayerNum(3);
    EXPECT_TRUE(b->isVisible());
    EXPECT_EQ(b->getLayerNum(), 0);
    MatAff4f m;
    EXPECT_FALSE(a->getTransform(m));
    ASSERT_TRUE(b->getTransform(m));
    EXPECT_EQ(m, MatAff4f::translation({1, 2, 3}));
    b->setTransform(MatAff4f());
    EXPECT_FALSE(b->getTransform(m)); // the identity is no transform
}

TEST_F(NoxSceneGraphTest, LinksHoldTheirChildAlive)
{
    auto* shape = new NoxShape;
    scene.getRoot()->addChild(shape);
    EXPECT_EQ(shape->getRefCount(), 1);
    AutoRefUnref<NoxShape> hold(shape);
    EXPECT_TRUE(scene.getRoot()->removeChild(shape));
    EXPECT_EQ(shape->getNumParents(), 0);
    EXPECT_EQ(shape->getRefCount(), 1);
    EXPECT_FALSE(scene.getRoot()->removeChild(shape));
    EXPECT_FALSE(scene.getRoot()->_removeChild(0));
}

TEST_F(NoxSceneGraphTest, CyclesAreRefused)
{
    AutoRefUnref<NoxGroup> a(new NoxGroup), b(new NoxGroup);
    scene.getRoot()->addChild(a.get());
    a->addChild(b.get());
    EXPECT_EQ(b->addChild(a.get()), nullptr);
    EXPECT_EQ(a->addChild(a.get()), nullptr);
    EXPECT_EQ(b->addChild(scene.getRoot()), nullptr);
    EXPECT_EQ(a->addChild(nullptr), nullptr);
    EXPECT_EQ(b->getNumChildren(), 0);
    // Linking a node twice under one parent is an instance, not a cycle.
    EXPECT_NE(a->addChild(b.get()), nullptr);
    EXPECT_EQ(a->getNumChildren(), 2);
}

TEST_F(NoxSceneGraphTest, PathAccumulatesTransformsFromTheEndUp)
{
    AutoRefUnref<NoxGroup> g(new NoxGroup);
    AutoRefUnref<NoxShape> s(new NoxShape);
    scene.getRoot()->addChild(g.get(), MatAff4f::translation({10, 0, 0}));
    g->addChild(s.get(), MatAff4f::scaling({2, 2, 2}));
    NoxPath path;
    path.init(scene.getRoot());
    EXPECT_EQ(path.getTail(), nullptr);
    ASSERT_TRUE(path.push(0));
    ASSERT_TRUE(path.push(s.get()));
    EXPECT_FALSE(path.push(5));
    EXPECT_EQ(path.getLength(), 2);
    EXPECT_EQ(path.getNode(), s.get());
    EXPECT_EQ(path.getTail(), g->getChildLink(0));
    // The point is scaled by its own link first, then moved by the group's.
    const Vector3f p = path.getTransform().multPoint({1, 1, 1});
    EXPECT_EQ(p, Vector3f(12, 2, 2));

    AutoRefUnref<NoxNodePath> copy(path.getObject());
    EXPECT_TRUE(*copy == path);
    path.pop();
    EXPECT_EQ(path.getNode(), g.get());
    // Removing the link invalidates the stored path instead of dangling.
    g->removeAllChildren();
    EXPECT_FALSE(copy->isValid());
    EXPECT_EQ(copy->getTail(), nullptr);
    EXPECT_EQ(copy->getNode(), s.get()); // still held
}

TEST_F(NoxSceneGraphTest, LayerManagerStartsWithOneLayer)
{
    NoxLayerManager& l = scene.getLayerManager();
    ASSERT_EQ(l.getNum(), 1);
    EXPECT_EQ(l.getName(0), KString(u"Default"));
    EXPECT_TRUE(l.isVisible(0));
    EXPECT_FALSE(l.isLocked(0));
    EXPECT_EQ(l.add(), 1);
    EXPECT_TRUE(l.hide(1));
    EXPECT_TRUE(l.lock(1));
    EXPECT_TRUE(l.setName(1, u"Walls"));
    EXPECT_FALSE(l.isVisible(1));
    EXPECT_TRUE(l.isLocked(1));
    EXPECT_EQ(l.getName(1), KString(u"Walls"));
    EXPECT_FALSE(l.hide(2));
    EXPECT_FALSE(l.setName(-1, u"x"));
    EXPECT_EQ(l.getNum(), 2);
}

TEST_F(NoxSceneGraphTest, SelectionsKeepTheirOwnPaths)
{
    AutoRefUnref<NoxShape> s(new NoxShape);
    scene.getRoot()->addChild(s.get());
    AutoRefUnref<NoxPath> p(new NoxPath);
    p->init(scene.getRoot());
    p->push(0);
    PyxBoolArray faces(3);
    faces.set(1, true);
    AutoRefUnref<NoxSelection> sel(new NoxSelection);
    EXPECT_TRUE(sel->addObject(p.get(), nullptr, nullptr, &faces));
    p->pop();
    ASSERT_EQ(sel->getNumObjects(), 1);
    EXPECT_EQ(sel->getObject(0).path->getNode(), s.get());
    EXPECT_EQ(sel->getObject(0).faces, faces);
    NoxNodePath dead;
    EXPECT_FALSE(sel->addObject(&dead, nullptr, nullptr, nullptr));
    EXPECT_FALSE(sel->addObject(nullptr, nullptr, nullptr, nullptr));

    EXPECT_EQ(scene.getNoxSelection(), nullptr);
    scene.setSelection(sel.get(), 0);
    EXPECT_EQ(scene.getNoxSelection(), sel.get());

    NoxMemoSelect& memo = scene.getMemoSelect();
    EXPECT_EQ(memo.getNumSelections(), 0);
    EXPECT_TRUE(memo.setSelectionAndName(3, sel.get(), 2, u"Front"));
    EXPECT_FALSE(memo.setSelectionAndName(NoxMemoSelect::kNumSlots, sel.get(), 2, u"x"));
    EXPECT_FALSE(memo.setSelectionAndName(-1, sel.get(), 2, u"x"));
    EXPECT_EQ(memo.getNumSelections(), 4);
    EXPECT_EQ(memo.getSelection(3), sel.get());
    EXPECT_EQ(memo.getSelection(2), nullptr);
    EXPECT_EQ(memo.getSelectionName(3), KString(u"Front"));
    EXPECT_EQ(memo.getDynamicMode(3), 2);
}

TEST_F(NoxSceneGraphTest, MeasuresCamerasAndSceneSettings)
{
    NoxMeasureInfo* m = scene.getMeasureInfoMgr().addMeasureInfo();
    m->setPointIndex(2, 7);
    m->setPointIndex(3, 9); // ignored
    EXPECT_EQ(m->getPointIndex(2), 7);
    EXPECT_EQ(m->getObject(0), nullptr);
    EXPECT_EQ(scene.getMeasureInfoMgr().getNumMeasureInfo(), 1);
    EXPECT_EQ(scene.getMeasureInfoMgr().getMeasureInfo(1), nullptr);

    EXPECT_EQ(scene.addCamera(new NoxCamera), 0);
    EXPECT_EQ(scene.addCamera(new NoxCamera), 1);
    scene.setCurrentCameraIndex(1);
    EXPECT_EQ(scene.getNumCameras(), 2);
    EXPECT_EQ(scene.getCamera(2), nullptr);

    EXPECT_TRUE(scene.areLightsVisible());
    scene.hideLights();
    EXPECT_FALSE(scene.areLightsVisible());
    scene.setDynamicLevel(2);
    EXPECT_EQ(scene.getDynamicLevel(), 2);
}

TEST_F(NoxSceneGraphTest, KindTestsGoThroughTheKernel)
{
    AutoRefUnref<NoxNode> cc(kCast<NoxNode>(KType::getFromName("NoxCatmullClarkShape")->createInstance()));
    ASSERT_TRUE(cc);
    EXPECT_NE(kCast<NoxDynamicShape>(cc.get()), nullptr);
    EXPECT_NE(kCast<NoxShape>(cc.get()), nullptr);
    EXPECT_EQ(kCast<NoxGroup>(cc.get()), nullptr);
    EXPECT_EQ(kCast<NoxNurbsExt>(cc.get()), nullptr);
    kCast<NoxShape>(cc.get())->createNurbsExt();
    EXPECT_EQ(kCast<NoxNurbsExt>(cc.get()), kCast<NoxShape>(cc.get())->getNurbsExt());
    AutoRefUnref<NoxNurbsCurveShape> curve(new NoxNurbsCurveShape);
    EXPECT_NE(kCast<NoxNurbsExt>(curve.get()), nullptr);
    EXPECT_EQ(KType::getFromName("NoxRootNode")->createInstance(), nullptr);
}

} // namespace
