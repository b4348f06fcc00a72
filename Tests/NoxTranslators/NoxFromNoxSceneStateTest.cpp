// Scene builder scene state: layers, view, grid textures, selections,
// memorised selections, measures, symmetry data and build-error counts.
#include "NoxFromNoxTranslator.h"

#include "NoxPath.h"
#include "NoxSceneGraph.h"
#include "NoxServices.h"
#include "NoxShape.h"
#include "SceneCheck.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The loop table holds start offsets plus a closing end offset, so one face needs two entries: {0,
// 3} means corners 0 to 2. That is why the loop count passed to faceSet is 2 while the scene gets
// one face.
const float kTri[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
const int kLoops[2] = {0, 3};
const int kCorners[3] = {0, 1, 2};
const float kX[3] = {1, 0, 0}, kY[3] = {0, 1, 0}, kO[3] = {0, 0, 0};

class NoxFromNoxSceneState : public testing::Test {
protected:
    // Signals are global, and the build-error test expects an empty list at its start, so the
    // reset must come before the body.
    void SetUp() override { NoxSDK::resetGlobals(); }
    // Bad selections, paths and layer numbers select or set nothing: the
    // scene stays one the host can use.
    void TearDown() override
    {
        EXPECT_SCENE_OK(scene);
        NoxSDK::resetGlobals();
    }

    // Called outside a shape record, it still places a nameless shape, which the symmetry test
    // relies on.
    bool tri() { return b.faceSet(3, kTri, 0, nullptr, 2, kLoops, 3, kCorners, 0, nullptr, 0, nullptr, 0, nullptr); }
    // Root: shape "A", group "G" holding shapes "B" and "C".
    void smallTree()
    {
        // The index paths in the tests depend on this order: {0} is A, {1} is G, {1, 0} is B and
        // {1, 1} is C. A node added in front would shift them.
        b.beginShape(true, "A");
        tri();
        b.endShape();
        b.beginGroup(2, "G");
        b.beginShape(true, "B");
        tri();
        b.endShape();
        b.beginShape(true, "C");
        tri();
        b.endShape();
        b.endGroup();
    }

    // The builder refers to the scene and puts its dynamic level back on destruction, so the scene
    // must be declared first and thus destroyed last.
    NoxSceneGraph scene;
    NoxFromNoxTranslator b{scene};
};

TEST_F(NoxFromNoxSceneState, LayerRecordsDefineLayersInOrder)
{
    // The flags are visible, then locked. Three records give three layers, not four: the first
    // takes the place of the "Default" layer that a new scene starts with.
    ASSERT_TRUE(b.layerUnicode(u"Base", false, true));
    ASSERT_TRUE(b.layerUnicode(u"Walls", true, false));
    ASSERT_TRUE(b.layerUnicode(u"Roof", true, true));
    const NoxLayerManager& l = scene.getLayerManager();
    ASSERT_EQ(l.getNum(), 3);
    EXPECT_EQ(l.getName(0), KString(u"Base"));
    EXPECT_FALSE(l.isVisible(0));
    EXPECT_TRUE(l.isLocked(0));
    EXPECT_EQ(l.getName(2), KString(u"Roof"));
    EXPECT_TRUE(l.isLocked(2));
    EXPECT_FALSE(l.isLocked(1));

    NoxSceneGraph other;
    NoxFromNoxTranslator off(other);
    off.setLayerSupport(false);
    // With layer support off the record still reports success, so a reader goes on, but the scene
    // keeps its single "Default" layer.
    EXPECT_TRUE(off.layerUnicode(u"Ignored", false, true));
    EXPECT_EQ(other.getLayerManager().getNum(), 1);
    EXPECT_EQ(other.getLayerManager().getName(0), KString(u"Default"));
}

TEST_F(NoxFromNoxSceneState, ViewAndGridTexturesAreKeptForTheHost)
{
    // 9 and 7 are markers: a getView with no view stored must return false and leave the caller's
    // values as they were.
    Vector3f p(9, 9, 9), t, u;
    float scale = 7;
    bool persp = true;
    EXPECT_FALSE(b.getView(p, t, u, scale, persp));
    EXPECT_EQ(p, Vector3f(9, 9, 9));
    EXPECT_EQ(scale, 7.0f);
    const float pos[3] = {1, 2, 3}, tgt[3] = {0, 0, 0}, up[3] = {0, 0, 1};
    ASSERT_TRUE(b.view(pos, tgt, up, 2.5f, false));
    ASSERT_TRUE(b.getView(p, t, u, scale, persp));
    EXPECT_EQ(p, Vector3f(1, 2, 3));
    EXPECT_EQ(u, Vector3f(0, 0, 1));
    EXPECT_EQ(scale, 2.5f);
    EXPECT_FALSE(persp);
    EXPECT_FALSE(b.view(nullptr, tgt, up, 1, true));

    bool flag = false;
    bool* flags = nullptr;
    std::string* names = nullptr;
    // As with the view, asking before a record has arrived reports false. The out pointers are
    // read below only after a call that succeeded.
    EXPECT_FALSE(b.getGridTextures(flag, &flags, &names));
    const bool vis[3] = {true, false, true};
    const std::string n[3] = {"top", "front", "side"};
    ASSERT_TRUE(b.gridTextures(true, vis, n));
    ASSERT_TRUE(b.getGridTextures(flag, &flags, &names));
    EXPECT_TRUE(flag);
    EXPECT_FALSE(flags[1]);
    EXPECT_EQ(names[2], "side");
}

TEST_F(NoxFromNoxSceneState, SelectionsGoToTheMemoEntryOrTheScene)
{
    smallTree();
    const int pathB[2] = {1, 0};
    // One face bit packed in a byte: 0x01 sets bit 0, so face 0 of B is selected and the set has
    // size 1.
    const unsigned char faces[1] = {0x01};
    // No memo entry and no selection yet: one is made.
    ASSERT_TRUE(b.selection(2, pathB, 0, nullptr, 0, nullptr, 1, faces));
    NoxSelection* sel = scene.getNoxSelection();
    ASSERT_NE(sel, nullptr);
    ASSERT_EQ(sel->getNumObjects(), 1);
    EXPECT_EQ(sel->getObject(0).path->getNode()->getName(), KString(u"B"));
    EXPECT_EQ(sel->getObject(0).faces.size(), 1);
    EXPECT_TRUE(sel->getObject(0).faces.get(0));
    const int pathA[1] = {0};
    ASSERT_TRUE(b.selection(1, pathA, 0, nullptr, 0, nullptr, 0, nullptr));
    EXPECT_EQ(sel->getNumObjects(), 2);

    // Inside a memo entry: the memorised selection of that slot.
    b.beginMemoSelectEntry(2, "Front", 5);
    // The record goes to slot 2 while the entry is open. The scene's count staying at 2 below
    // shows that it did not land in both places.
    ASSERT_TRUE(b.selection(1, pathA, 0, nullptr, 0, nullptr, 0, nullptr));
    b.endMemoSelectEntry();
    EXPECT_EQ(sel->getNumObjects(), 2);
    const NoxMemoSelect& memo = scene.getMemoSelect();
    ASSERT_NE(memo.getSelection(2), nullptr);
    EXPECT_EQ(memo.getSelectionName(2), KString(u"Front"));
    EXPECT_EQ(memo.getDynamicMode(2), 5);
    EXPECT_EQ(memo.getSelection(2)->getObject(0).path->getNode()->getName(), KString(u"A"));
    // beginSubSelection closes the entry.
    b.beginSubSelection(1);
    // A is already in the scene's selection, yet the count goes from 2 to 3: repeated paths are
    // added again, not merged.
    ASSERT_TRUE(b.selection(1, pathA, 0, nullptr, 0, nullptr, 0, nullptr));
    b.endSubSelection();
    EXPECT_EQ(sel->getNumObjects(), 3);
    EXPECT_EQ(NoxBaseClass::getRetainDepth(), 0);
}

TEST_F(NoxFromNoxSceneState, BadSelectionsSelectNothing)
{
    smallTree();
    // G has two children, so 5 under index 1 names nothing, although the first step of the path is
    // good.
    const int badPath[2] = {1, 5};
    EXPECT_FALSE(b.selection(2, badPath, 0, nullptr, 0, nullptr, 0, nullptr));
    const int negative[1] = {-1};
    EXPECT_FALSE(b.selection(1, negative, 0, nullptr, 0, nullptr, 0, nullptr));
    EXPECT_FALSE(b.selection(2, nullptr, 0, nullptr, 0, nullptr, 0, nullptr));
    const int pathA[1] = {0};
    // The path is good here, but a count of 3 with a null array must fail the whole record.
    EXPECT_FALSE(b.selection(1, pathA, 3, nullptr, 0, nullptr, 0, nullptr));
    b.beginMemoSelectEntry(NoxMemoSelect::kNumSlots + 1000, "Far", 0);
    // A slot out of range must not let the record fall through to the scene's own selection, so
    // that is still null below.
    EXPECT_FALSE(b.selection(1, pathA, 0, nullptr, 0, nullptr, 0, nullptr));
    EXPECT_EQ(scene.getNoxSelection(), nullptr);
    EXPECT_EQ(scene.getMemoSelect().getNumSelections(), 0);
    EXPECT_EQ(NoxBaseClass::getRetainDepth(), 0);
}

TEST_F(NoxFromNoxSceneState, IndexPathsFromTheRoot)
{
    smallTree();
    const int pathC[2] = {1, 1};
    // The returned path carries one reference that belongs to the caller, hence the unref after
    // use.
    NoxPath* p = b.convertIndicesToPath(2, pathC);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getRefCount(), 1);
    EXPECT_EQ(p->getNode()->getName(), KString(u"C"));
    p->unref();
    // An empty path means the root, so a null array is accepted when the count is 0.
    NoxPath* root = b.convertIndicesToPath(0, nullptr);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getNode(), scene.getRoot());
    root->unref();
    const int past[2] = {2, 0};
    EXPECT_EQ(b.convertIndicesToPath(2, past), nullptr);
    EXPECT_EQ(b.convertIndicesToPath(-1, pathC), nullptr);
}

TEST_F(NoxFromNoxSceneState, SubSelectionLevelsNest)
{
    // Levels are saved on a stack: 1 is saved when 4 starts and 4 when 6 starts, so the two ends
    // give back 4 and then 1.
    scene.setDynamicLevel(1);
    b.beginSubSelection(4);
    b.beginSubSelection(6);
    EXPECT_EQ(scene.getDynamicLevel(), 6);
    b.endSubSelection();
    EXPECT_EQ(scene.getDynamicLevel(), 4);
    b.endSubSelection();
    EXPECT_EQ(scene.getDynamicLevel(), 1);
    EXPECT_TRUE(b.endSubSelection()); // nothing saved: nothing changes
    EXPECT_EQ(scene.getDynamicLevel(), 1);

    // A file that ends inside sub-selections: the builder puts the level back.
    {
        // The destructor must unwind both levels: stopping after one would leave 3 instead of 1.
        NoxFromNoxTranslator early(scene);
        early.beginSubSelection(3);
        early.beginSubSelection(8);
    }
    EXPECT_EQ(scene.getDynamicLevel(), 1);
}

TEST_F(NoxFromNoxSceneState, Measures)
{
    smallTree();
    const int pathA[1] = {0}, pathC[2] = {1, 1}, bad[1] = {9};
    const float p1[3] = {1, 1, 1}, p2[3] = {2, 2, 2};
    // Three objects follow the axes, given as path length, path and point index. The third has
    // length 0, which stands for the root.
    ASSERT_TRUE(b.measure(3, 1, kX, kY, 1, pathA, 4, 2, pathC, 5, 0, nullptr, -1, 0.5f, 1.5f, 2.5f, 3.5f, 4.5f, 5.5f,
                          p1, p2));
    // Unlike a selection, a measure with a path to no node is kept, and that object reads back as
    // null.
    ASSERT_TRUE(b.measure(1, 0, kX, kY, 1, bad, 0, 0, nullptr, 0, 0, nullptr, 0, 0, 0, 0, 0, 0, 0, p1, p2));
    const NoxMeasureInfoMgr& mgr = scene.getMeasureInfoMgr();
    ASSERT_EQ(mgr.getNumMeasureInfo(), 2);
    const NoxMeasureInfo* m = mgr.getMeasureInfo(0);
    EXPECT_EQ(m->type, 3);
    EXPECT_EQ(m->axisY, Vector3f(0, 1, 0));
    EXPECT_EQ(m->getObject(0)->getNode()->getName(), KString(u"A"));
    EXPECT_EQ(m->getObject(1)->getNode()->getName(), KString(u"C"));
    EXPECT_EQ(m->getObject(2)->getNode(), scene.getRoot()); // empty path
    EXPECT_EQ(m->getPointIndex(1), 5);
    EXPECT_EQ(m->aire, 3.5f);
    EXPECT_EQ(m->freePoint2, Vector3f(2, 2, 2));
    EXPECT_EQ(mgr.getMeasureInfo(1)->getObject(0), nullptr); // names no node
    EXPECT_FALSE(b.measure(1, 0, nullptr, kY, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr, 0, 0, 0, 0, 0, 0, 0, p1, p2));
    // Length 2 with a null path is refused, while length 0 with a null path was accepted above.
    // Refused records add nothing, so the count stays 2.
    EXPECT_FALSE(b.measure(1, 0, kX, kY, 2, nullptr, 0, 0, nullptr, 0, 0, nullptr, 0, 0, 0, 0, 0, 0, 0, p1, p2));
    EXPECT_EQ(mgr.getNumMeasureInfo(), 2);
}

TEST_F(NoxFromNoxSceneState, SymmetryDataOfTheLastShape)
{
    EXPECT_FALSE(b.symmetryCacheData(true, 1, kX, kO, true, 0.01f)); // nothing placed yet
    tri();
    ASSERT_TRUE(b.symmetryCacheData(true, 2, kX, kO, false, 0.01f));
    auto* shape = kCast<NoxShape>(b.getLastNode());
    const NoxSymmetryCacheData* d = NoxSymmetryServer::getSymmetryCacheData(shape, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->getSymType(), 2);
    EXPECT_EQ(d->getSymmetryPlaneAxis(), Vector3f(1, 0, 0));
    // kO as the axis has zero length and gives no plane direction.
    EXPECT_FALSE(b.symmetryCacheData(true, 2, kO, kO, false, 0.01f)); // no axis
    EXPECT_FALSE(b.symmetryCacheData(true, 2, nullptr, kO, false, 0.01f));
    // Opening the group makes it the last node, and symmetry data attaches to shapes, so the same
    // arguments that worked above now fail.
    b.beginGroup(0, "G"); // the last node is a group now
    EXPECT_FALSE(b.symmetryCacheData(true, 2, kX, kO, false, 0.01f));
}

TEST_F(NoxFromNoxSceneState, BuildErrorsAreSignalledOnce)
{
    b.setNumBuildErrors(0);
    // Neither zero errors nor a nonzero warning count raises a signal; three errors raise a single
    // one.
    b.setNumBuildWarnings(5);
    EXPECT_TRUE(NoxSdkSignalManager::getSignals().empty());
    b.setNumBuildErrors(3);
    ASSERT_EQ(NoxSdkSignalManager::getSignals().size(), 1u);
    EXPECT_EQ(NoxSdkSignalManager::getSignals()[0], NoxSDK::getRSTxt("read-build-errors"));
}

} // namespace
