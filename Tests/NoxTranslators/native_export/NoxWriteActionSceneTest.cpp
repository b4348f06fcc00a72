// Scene-level records: layers, cameras, selections, memorised selections,
// measures and their index paths.
#include "NoxWriteActionTestUtil.h"

#include <gtest/gtest.h>

using namespace wa;

namespace {

// Each test builds a scene, runs it through an Export whose recorder keeps the records as text
// lines, and compares those lines with literals. NoxSDK's globals are reset before and after each
// test, so state one test leaves there does not reach the next.
class WriteActionSceneTest : public ::testing::Test {
protected:
    void SetUp() override { NoxSDK::resetGlobals(); }
    void TearDown() override { NoxSDK::resetGlobals(); }
};

using Lines = std::vector<std::string>;

// Starts at the root and pushes one child index per level, so {1, 0} names the first child of the
// root's second child. Callers link their nodes before asking for a path.
NoxNodePath pathTo(NoxSceneGraph& s, std::initializer_list<int> steps)
{
    NoxNodePath p;
    p.init(s.getRoot());
    for (int i : steps)
        p.push(i);
    return p;
}

TEST_F(WriteActionSceneTest, LayersWideFirstThen8Bit)
{
    NoxSceneGraph scene;
    NoxLayerManager& layers = scene.getLayerManager();
    // Layer 0 exists without an add() call. The two add() calls below return 1 and 2, which is why
    // hide(1) and lock(2) hit "Hidden" and "Locked".
    layers.setName(0, u"B\u00E4se");
    layers.setName(layers.add(), u"Hidden");
    layers.hide(1);
    layers.setName(layers.add(), u"Locked");
    layers.lock(2);
    {
        Export e(scene);
        EXPECT_TRUE(e.run());
        // Asking for both record names also proves that no 8-bit layer is written once the wide
        // one is accepted. The two flags are visible, then locked.
        EXPECT_EQ(e.rec.linesOf({"layerUnicode", "layer"}),
                  (Lines{"layerUnicode(u\"B\\u00E4se\", true, false)", "layerUnicode(u\"Hidden\", false, false)",
                         "layerUnicode(u\"Locked\", true, true)"}));
    }
    Export e(scene);
    // With the wide record refused, the same scene must fall back to 8-bit records, where U+00E4
    // becomes a question mark.
    e.rec.refuse({"layerUnicode"});
    EXPECT_TRUE(e.run());
    EXPECT_EQ(e.rec.linesOf({"layer"}),
              (Lines{"layer(\"B?se\", true, false)", "layer(\"Hidden\", false, false)", "layer(\"Locked\", true, true)"}));
}

TEST_F(WriteActionSceneTest, ThreeCamerasSecondCurrent)
{
    NoxSceneGraph scene;
    for (int i = 0; i < 3; ++i) {
        auto* c = new NoxCamera;
        // Only the third name leaves ASCII, so in the 8-bit fallback it alone changes, to "C?".
        c->setName(i == 2 ? KString(u"C\u00E9") : KString(i == 0 ? u"A" : u"B"));
        // The index makes every camera distinct: x is 0, 1, 2, the scale 0.5, 1, 1.5, and only B
        // is not in perspective.
        c->position = {float(i), 0, 10};
        c->orthoScaleFactor = 0.5f * float(i + 1);
        c->perspective = i != 1;
        scene.addCamera(c);
    }
    // Index 1 is B, so the flag after the name is true in its record alone.
    scene.setCurrentCameraIndex(1);
    {
        Export e(scene);
        // The export matrix does not move cameras.
        e.action.setExportMatrix(MatAff4f::translation({5, 5, 5}));
        EXPECT_TRUE(e.run());
        EXPECT_EQ(e.rec.linesOf({"cameraUnicode", "camera"}),
                  (Lines{"cameraUnicode(u\"A\", false, [0, 0, 10], [0, 0, 0], [0, 1, 0], 0.5, true)",
                         "cameraUnicode(u\"B\", true, [1, 0, 10], [0, 0, 0], [0, 1, 0], 1, false)",
                         "cameraUnicode(u\"C\\u00E9\", false, [2, 0, 10], [0, 0, 0], [0, 1, 0], 1.5, true)"}));
    }
    Export e(scene);
    e.rec.refuse({"cameraUnicode"});
    EXPECT_TRUE(e.run());
    EXPECT_EQ(e.rec.linesOf({"camera"}),
              (Lines{"camera(\"A\", false, [0, 0, 10], [0, 0, 0], [0, 1, 0], 0.5, true)", "camera(\"B\", true, [1, 0, 10], [0, 0, 0], [0, 1, 0], 1, false)",
                     "camera(\"C?\", false, [2, 0, 10], [0, 0, 0], [0, 1, 0], 1.5, true)"}));
}

// A node two levels below the root is named by two indices; flag arrays
// go as count and that many bytes, packed first, zeros after.
TEST_F(WriteActionSceneTest, SelectionIndexPathsAndPackedFlags)
{
    NoxSceneGraph scene;
    link(scene.getRoot(), polyShape(u"A"));
    NoxGroup* g = group(u"G");
    link(g, polyShape(u"B"));
    link(g, polyShape(u"C"));
    link(scene.getRoot(), g);
    auto* sel = new NoxSelection;
    const NoxNodePath c = pathTo(scene, {1, 1});
    // Bits fill each byte from the lowest up. Points 0 and 2 give 1 + 4 = 05, followed by two zero
    // bytes to make the count of three.
    PyxBoolArray points(3);
    points.set(0, true);
    points.set(2, true);
    // Face 9 is bit 1 of the second byte, hence 00 02 and then eight zero bytes, ten in all.
    PyxBoolArray faces(10);
    faces.set(9, true);
    sel->addObject(&c, &points, nullptr, &faces);
    const NoxNodePath a = pathTo(scene, {0});
    sel->addObject(&a, nullptr, nullptr, nullptr);
    scene.setSelection(sel, 0);
    // At level 1 the expected selection records stand bare; the next test uses level 3 and expects
    // them inside beginSubSelection(3).
    scene.setDynamicLevel(1);

    Export e(scene);
    // Silenced records drop out of lines(), which is then compared whole, so any record not named
    // here would fail the test. The selections come in the order they were added, not in tree
    // order.
    e.rec.quiet(kFrame);
    e.rec.quiet({"beginShapeUnicode", "beginGroupUnicode", "instanceIndex", "setLayer", "linkID", "plSet",
                 "endShape", "endGroup", "setVisibility"});
    EXPECT_TRUE(e.run());
    EXPECT_EQ(e.rec.lines(), (Lines{"selection([1, 1], x\"050000\", null, x\"00020000000000000000\")",
                                    "selection([0], null, null, null)"}));
}

TEST_F(WriteActionSceneTest, SubSelectionThenMemorisedSelectionsIn8Bit)
{
    NoxSceneGraph scene;
    link(scene.getRoot(), polyShape(u"A"));
    link(scene.getRoot(), polyShape(u"B"));
    scene.setDynamicLevel(3);
    const NoxNodePath a = pathTo(scene, {0});
    const NoxNodePath b = pathTo(scene, {1});
    auto* current = new NoxSelection;
    current->addObject(&a, nullptr, nullptr, nullptr);
    scene.setSelection(current, 0);
    auto* memo = new NoxSelection;
    memo->addObject(&b, nullptr, nullptr, nullptr);
    // Slot 0 is empty: skipped, but the slots keep their numbers.
    scene.getMemoSelect().setSelectionAndName(2, memo, 4, u"S\u00E9lection \U0001F600");

    Export e(scene);
    EXPECT_TRUE(e.run());
    EXPECT_EQ(e.rec.linesOf({"beginSubSelection", "endSubSelection", "beginMemoSelectEntry", "endMemoSelectEntry",
                             "selection"}),
              (Lines{"beginSubSelection(3)", "selection([0], null, null, null)", "endSubSelection()",
                     "beginMemoSelectEntry(2, \"S?lection ??\", 4)", "selection([1], null, null, null)",
                     "endMemoSelectEntry()"}));
}

TEST_F(WriteActionSceneTest, MeasuresWithPathsAndAnEmptyThirdPath)
{
    NoxSceneGraph scene;
    link(scene.getRoot(), polyShape(u"A"));
    NoxGroup* g = group(u"G");
    link(g, polyShape(u"B"));
    link(scene.getRoot(), g);
    NoxMeasureInfo* m = scene.getMeasureInfoMgr().addMeasureInfo();
    m->setType(2);
    m->setMode(1);
    m->setAxisX({1, 0, 0});
    m->setAxisY({0, 1, 0});
    // Objects 0 and 1 get paths and point indices, while object 2 is left unset and must appear as
    // a null path with point index -1.
    m->setObject(0, new NoxNodePath(pathTo(scene, {0})));
    m->setObject(1, new NoxNodePath(pathTo(scene, {1, 0})));
    m->setPointIndex(0, 4);
    m->setPointIndex(1, 7);
    m->setDistance(2.5f);
    m->setFreePoint({1, 2, 3});
    Export e(scene);
    EXPECT_TRUE(e.run());
    EXPECT_EQ(e.rec.linesOf({"measure"}),
              Lines{"measure(2, 1, [1, 0, 0], [0, 1, 0], [0], 4, [1, 0], 7, null, -1, 0, 2.5, 0, 0, 0, 0, [1, 2, 3], [0, 0, 0])"});
}

// A path whose link was removed names nothing: no selection record, and an
// empty path in a measure.
TEST_F(WriteActionSceneTest, BrokenPathsAreNotWrittenAsIndices)
{
    NoxSceneGraph scene;
    link(scene.getRoot(), polyShape(u"A"));
    link(scene.getRoot(), polyShape(u"B"));
    // The path has to be taken while B is still linked; the selection and the measure both receive
    // it before the link goes.
    const NoxNodePath b = pathTo(scene, {1});
    auto* sel = new NoxSelection;
    sel->addObject(&b, nullptr, nullptr, nullptr);
    scene.setSelection(sel, 0);
    scene.getMeasureInfoMgr().addMeasureInfo()->setObject(0, new NoxNodePath(b));
    // Only A remains, at index 0, so writing the old index 1 would name a child that no longer
    // exists.
    scene.getRoot()->_removeChild(1);
    Export e(scene);
    EXPECT_TRUE(e.run());
    EXPECT_TRUE(e.rec.linesOf({"selection"}).empty());
    // The measure is still written, with null in place of the path, whereas the selection record
    // is left out altogether.
    EXPECT_EQ(e.rec.linesOf({"measure"}),
              Lines{"measure(0, 0, [0, 0, 0], [0, 0, 0], null, -1, null, -1, null, -1, 0, 0, 0, 0, 0, 0, [0, 0, 0], [0, 0, 0])"});
}

} // namespace
