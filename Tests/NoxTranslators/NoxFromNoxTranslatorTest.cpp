// Scene builder core: callback scripts and the trees they build.
#include "NoxFromNoxTranslator.h"

#include "NoxDynamicShape.h"
#include "NoxHistoryShapes.h"
#include "NoxMaterial.h"
#include "NoxPath.h"
#include "NoxSceneDump.h"
#include "NoxSceneGraph.h"
#include "NoxServices.h"
#include "SceneCheck.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// The same layout as the scripts' expected "points=3 faces=1": two loop offsets enclose one face
// of three corners.
const float kTri[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
const int kTriLoops[2] = {0, 3};
const int kTriCorners[3] = {0, 1, 2};

// Adds geometry without opening or closing a shape record, so scripts can put attributes before it
// or place several geometries in one record.
bool tri(NoxFromNoxTranslator& b)
{
    return b.faceSet(3, kTri, 0, nullptr, 2, kTriLoops, 3, kTriCorners, 0, nullptr, 0, nullptr, 0, nullptr);
}

// A shape record holding one triangle.
void shape(NoxFromNoxTranslator& b, const char16_t* name)
{
    EXPECT_TRUE(b.beginShapeUnicode(true, name));
    EXPECT_TRUE(tri(b));
    EXPECT_TRUE(b.endShape());
}

const float* translation(float x, float y, float z)
{
    // The buffer is shared by all calls, so a second call overwrites the first result. Pass the
    // pointer straight on and do not hold two at once.
    static float m[16];
    const MatAff4f t = MatAff4f::translation({x, y, z});
    t.getValue(m);
    return m;
}

// One case: the callbacks to run and the exact scene dump they must give. The name becomes part of
// the test name, so it must be unique and made of letters, digits or underscores.
struct Script {
    const char* name;
    std::function<void(NoxFromNoxTranslator&)> run;
    const char* tree;
};

class BuilderScripts : public testing::TestWithParam<Script> {
protected:
    void SetUp() override { NoxSDK::resetGlobals(); }
    void TearDown() override { NoxSDK::resetGlobals(); }
};

TEST_P(BuilderScripts, BuildTheExpectedTree)
{
    NoxSceneGraph scene;
    {
        // The builder lives in its own block so that the dump also shows what its destructor does
        // to the scene.
        NoxFromNoxTranslator b(scene);
        GetParam().run(b);
    }
    EXPECT_EQ(NoxSceneDump::describe(scene), GetParam().tree);
    EXPECT_SCENE_OK(scene);
}

// In the expected dumps each level of depth indents by two spaces, and the last line holds the
// totals. Attributes at their defaults are left out, so a node on layer 0 shows no layer. History
// shapes count among the shapes along with their inputs.
const Script kScripts[] = {
    {"pendingAttributesAppliedOnce",
     [](NoxFromNoxTranslator& b) {
         for (const char16_t* name : {u"L0", u"L1", u"L2"})
             b.layerUnicode(name, true, false);
         b.beginShapeUnicode(true, u"A");
         // No node exists yet between beginShape and the geometry, so these three values wait in
         // the builder until tri places one.
         b.setLocked(true);
         b.setLayer(2);
         b.setVisibility(false);
         tri(b);
         tri(b); // a second geometry in the same shape keeps them
         b.endShape();
         shape(b, u"B"); // the layer and nothing else carries over
     },
     "shape faceset \"A\" hidden locked layer=2 points=3 faces=1\n"
     "shape faceset \"A\" hidden locked layer=2 points=3 faces=1\n"
     "shape faceset \"B\" layer=2 points=3 faces=1\n"
     "groups=0 shapes=3 instances=0 layers=3 materials=0\n"},
    {"groupAttributesApplyAtOnce",
     [](NoxFromNoxTranslator& b) {
         b.layerUnicode(u"L0", true, false);
         b.layerUnicode(u"L1", true, false);
         // A group's node exists as soon as it is opened, so the calls below change it directly,
         // even its name. S inherits the current layer 1 but is neither hidden nor locked, which
         // shows that those two did not stay pending.
         b.beginGroupUnicode(1, u"G");
         b.setVisibility(false);
         b.setLocked(true);
         b.setLayer(1);
         b.setNameUnicode(u"Renamed");
         shape(b, u"S");
         b.endGroup();
     },
     "group \"Renamed\" hidden locked layer=1\n"
     "  shape faceset \"S\" layer=1 points=3 faces=1\n"
     "groups=1 shapes=1 instances=0 layers=2 materials=0\n"},
    // A number past the layers defined (a damaged file, or -1 for a link the
    // writer found on no layer) leaves the node on the first layer, with a
    // log line.
    {"layerNumbersOutsideTheLayersStayOnTheFirst",
     [](NoxFromNoxTranslator& b) {
         b.layerUnicode(u"L0", true, false);
         b.layerUnicode(u"L1", true, false);
         b.beginGroupUnicode(1, u"G");
         // Two layers allow the numbers 0 and 1, so 2 is the first one past the end. The refusal
         // must also leave the current layer alone, or S would show it.
         EXPECT_FALSE(b.setLayer(2));
         b.beginShapeUnicode(true, u"S");
         EXPECT_FALSE(b.setLayer(-1));
         tri(b);
         b.endShape();
         b.endGroup();
         b.beginShapeUnicode(true, u"T");
         EXPECT_TRUE(b.setLayer(1));
         tri(b);
         b.endShape();
         // The refusals are 2 and -1. The first log line is the one for 2, the earlier call.
         EXPECT_EQ(NoxSdkLog::getRefusedCount(), 2);
         EXPECT_EQ(NoxSdkLog::getLines().front(),
                   "NoxFromNoxTranslator: layer number refused (2 outside the 2 layers)\n");
     },
     "group \"G\"\n"
     "  shape faceset \"S\" points=3 faces=1\n"
     "shape faceset \"T\" layer=1 points=3 faces=1\n"
     "groups=1 shapes=2 instances=0 layers=2 materials=0\n"},
    {"visibilityOutsideGroupsOnlyHidesTheNextNode",
     [](NoxFromNoxTranslator& b) {
         b.setVisibility(false);
         // Geometry with no shape record around it. The pending hidden flag is used up here, so
         // the next triangle is visible.
         tri(b);
         b.endShape();
         tri(b);
     },
     "shape faceset \"\" hidden points=3 faces=1\n"
     "shape faceset \"\" points=3 faces=1\n"
     "groups=0 shapes=2 instances=0 layers=1 materials=0\n"},
    {"emptyGroupsAreRemovedFromTheirRealParent",
     [](NoxFromNoxTranslator& b) {
         b.beginGroup(0, "Outer");
         b.beginGroup(0, "Empty");
         // Removing the empty group must make Outer the current parent again, or Kept would end up
         // at the root.
         EXPECT_TRUE(b.endGroup());
         shape(b, u"Kept");
         EXPECT_TRUE(b.endGroup());
         b.beginGroup(0, "EmptyAtRoot");
         EXPECT_TRUE(b.endGroup());
         // Both groups opened at the root are closed by now, so a further end has nothing to close
         // and reports false.
         EXPECT_FALSE(b.endGroup());
         // The removed groups are gone from the instance lookup too.
         b.beginInstance("Empty");
         EXPECT_FALSE(b.endInstance());
     },
     "group \"Outer\"\n"
     "  shape faceset \"Kept\" points=3 faces=1\n"
     "groups=1 shapes=1 instances=0 layers=1 materials=0\n"},
    {"layersOffWhenLayerSupportIsOff",
     [](NoxFromNoxTranslator& b) {
         b.setLayerSupport(false);
         b.beginGroup(0, "G");
         // The scene has no layer 3 or 4. With layer support off the numbers are ignored before
         // any range check, so the calls succeed and the nodes stay on the first layer.
         EXPECT_TRUE(b.setLayer(3));
         b.beginShape(true, "S");
         EXPECT_TRUE(b.setLayer(4));
         tri(b);
         b.endShape();
         b.endGroup();
     },
     "group \"G\"\n"
     "  shape faceset \"S\" points=3 faces=1\n"
     "groups=1 shapes=1 instances=0 layers=1 materials=0\n"},
    {"instanceIndexNamesTheLaterShape",
     [](NoxFromNoxTranslator& b) {
         b.beginShapeUnicode(true, u"First");
         b.instanceIndex(0);
         tri(b);
         b.endShape();
         b.beginShapeUnicode(true, u"Second");
         // The index is given twice, and the later shape replaces the earlier one in the table. An
         // instance of "First" in the dump would mean that the old entry had won.
         b.instanceIndex(0);
         tri(b);
         b.endShape();
         b.beginInstanceUnicode(u"Second");
         b.instanceIndex(0);
         b.setTransform(translation(5, 0, 0));
         EXPECT_TRUE(b.endInstance());
     },
     "shape faceset \"First\" points=3 faces=1\n"
     "shape faceset \"Second\" points=3 faces=1\n"
     "instance \"Second\"\n"
     "groups=0 shapes=2 instances=1 layers=1 materials=0\n"},
    {"instanceByNameIgnoresCaseOnWideNames",
     [](NoxFromNoxTranslator& b) {
         shape(b, u"\u041a\u0443\u0431"); // both names read "???" in 8 bits
         shape(b, u"\u0414\u043e\u043c");
         shape(b, u"Box");
         // Must find the second shape: comparing names narrowed to 8 bits would match the first.
         b.beginInstanceUnicode(u"\u0414\u043e\u043c");
         EXPECT_TRUE(b.endInstance());
         // The match ignores case. The instance shares the node of the shape, which takes over the
         // instance's spelling, so the dump has "BOX" on both lines and no longer "Box".
         b.beginInstance("BOX");
         EXPECT_TRUE(b.endInstance());
         b.beginInstance("Missing");
         EXPECT_FALSE(b.endInstance());
     },
     "shape faceset \"\xd0\x9a\xd1\x83\xd0\xb1\" points=3 faces=1\n"
     "shape faceset \"\xd0\x94\xd0\xbe\xd0\xbc\" points=3 faces=1\n"
     "shape faceset \"BOX\" points=3 faces=1\n"
     "instance \"\xd0\x94\xd0\xbe\xd0\xbc\"\n"
     "instance \"BOX\"\n"
     "groups=0 shapes=3 instances=2 layers=1 materials=0\n"},
    {"failedInstanceClosesItsBracket",
     [](NoxFromNoxTranslator& b) {
         // The failed end must still leave the instance state. If the builder believed the
         // instance was open, the visibility set for G would stay pending and hide S instead.
         b.beginInstance("Nowhere");
         EXPECT_FALSE(b.endInstance());
         // The group's attributes must reach the group, not a later shape.
         b.beginGroup(0, "G");
         b.setVisibility(false);
         shape(b, u"S");
         b.endGroup();
     },
     "group \"G\" hidden\n"
     "  shape faceset \"S\" points=3 faces=1\n"
     "groups=1 shapes=1 instances=0 layers=1 materials=0\n"},
    {"instanceOfAnOpenGroupInsideItselfIsRefused",
     [](NoxFromNoxTranslator& b) {
         b.beginGroup(0, "Loop");
         // The index is registered while the group is still open, so the lookup of 4 below does
         // find Loop. Placing it would make the group its own descendant, a cycle that a walk over
         // the tree could not finish.
         b.instanceIndex(4);
         b.beginShape(true, "S");
         b.instanceIndex(5);
         tri(b);
         b.endShape();
         b.beginInstance("Loop");
         b.instanceIndex(4);
         EXPECT_FALSE(b.endInstance());
         b.endGroup();
     },
     "group \"Loop\"\n"
     "  shape faceset \"S\" points=3 faces=1\n"
     "groups=1 shapes=1 instances=0 layers=1 materials=0\n"},
    {"instanceTableGrowsOnlyAndTakesHugeIds",
     [](NoxFromNoxTranslator& b) {
         b.beginShape(true, "Far");
         // 0x7fffffff is the largest 32-bit int, so a table sized as index plus one would
         // overflow. The small index after it must not drop this entry either: the instance at the
         // end still has to find Far.
         b.instanceIndex(0x7fffffff);
         tri(b);
         b.endShape();
         b.beginShape(true, "Near");
         b.instanceIndex(1);
         tri(b);
         b.endShape();
         b.beginInstance("Far");
         b.instanceIndex(0x7fffffff);
         EXPECT_TRUE(b.endInstance());
     },
     "shape faceset \"Far\" points=3 faces=1\n"
     "shape faceset \"Near\" points=3 faces=1\n"
     "instance \"Far\"\n"
     "groups=0 shapes=2 instances=1 layers=1 materials=0\n"},
    {"staleInstanceIndexIsNotReused",
     [](NoxFromNoxTranslator& b) {
         b.beginShape(true, "Indexed");
         // The index serves one node. If it stayed pending, Unindexed would overwrite entry 3, and
         // the first instance below would show the wrong shape.
         b.instanceIndex(3);
         tri(b);
         b.endShape();
         shape(b, u"Unindexed"); // must not take entry 3
         b.beginInstance("Indexed");
         b.instanceIndex(3);
         EXPECT_TRUE(b.endInstance());
         b.beginInstance("Unindexed"); // by its name, not by the index before
         EXPECT_TRUE(b.endInstance());
     },
     "shape faceset \"Indexed\" points=3 faces=1\n"
     "shape faceset \"Unindexed\" points=3 faces=1\n"
     "instance \"Indexed\"\n"
     "instance \"Unindexed\"\n"
     "groups=0 shapes=2 instances=2 layers=1 materials=0\n"},
    {"groupIndexBelongsToTheGroupJustOpened",
     [](NoxFromNoxTranslator& b) {
         shape(b, u"NoIndex");
         b.beginGroup(1, "G");
         // The group has just been opened and has no children, but the index must go to it and not
         // to NoIndex, the last shape placed before.
         b.instanceIndex(8);
         b.beginShape(true, "Inside");
         b.instanceIndex(9);
         tri(b);
         b.endShape();
         b.endGroup();
         // No node is called "i", so the index alone decides. The dump shows the name "G", so the
         // instance's own name is not put on a node found by index.
         b.beginInstance("i");
         b.instanceIndex(8);
         EXPECT_TRUE(b.endInstance());
     },
     "shape faceset \"NoIndex\" points=3 faces=1\n"
     "group \"G\"\n"
     "  shape faceset \"Inside\" points=3 faces=1\n"
     "instance \"G\"\n"
     "groups=1 shapes=2 instances=1 layers=1 materials=0\n"},
    {"historyInputsAreReparented",
     [](NoxFromNoxTranslator& b) {
         auto* cc = new NoxCatmullClarkShape;
         cc->_addChild(new NoxShape); // created with a child: dropped
         b.beginShape(true, "Smooth");
         // The node takes the pending name "Smooth" and, being a history shape, becomes the parent
         // that the control primitives below are placed under.
         b.addNode(cc, true, true);
         b.beginControlPrimitives(1);
         b.beginShape(true, "Cage");
         // The lock belongs to Cage alone: neither the history shape above it nor the shape after
         // it may show it.
         b.setLocked(true);
         tri(b);
         b.endShape();
         b.endControlPrimitives();
         b.endShape();
         shape(b, u"After");
     },
     "shape NoxCatmullClarkShape \"Smooth\" range=0\n"
     "  shape faceset \"Cage\" locked points=3 faces=1\n"
     "shape faceset \"After\" points=3 faces=1\n"
     "groups=0 shapes=3 instances=0 layers=1 materials=0\n"},
    {"refusedHistoryRecordDoesNotPopTheEnclosingParent",
     [](NoxFromNoxTranslator& b) {
         b.beginShape(true, "Smooth");
         b.addNode(new NoxCatmullClarkShape, true, true);
         b.beginControlPrimitives(2);
         b.beginShape(true, "Bool");
         EXPECT_FALSE(b.boolOps(0)); // no dynamic parent of its own
         // The refused record's inputs still arrive, with their own begin and end. That end must
         // not remove Smooth as the parent, or SecondInput would be placed at the root. Operand
         // therefore lands in Smooth, next to SecondInput.
         b.beginControlPrimitives(1);
         shape(b, u"Operand");
         b.endControlPrimitives();
         b.endShape();
         shape(b, u"SecondInput");
         b.endControlPrimitives();
         b.endShape();
         shape(b, u"After");
     },
     "shape NoxCatmullClarkShape \"Smooth\" range=0\n"
     "  shape faceset \"Operand\" points=3 faces=1\n"
     "  shape faceset \"SecondInput\" points=3 faces=1\n"
     "shape faceset \"After\" points=3 faces=1\n"
     "groups=0 shapes=4 instances=0 layers=1 materials=0\n"},
    {"nestedHistoryShapesCloseInOrder",
     [](NoxFromNoxTranslator& b) {
         b.beginShape(true, "Outer");
         b.addNode(new NoxCatmullClarkShape, true, true);
         b.beginControlPrimitives(1);
         b.beginShape(true, "Inner");
         b.addNode(new NoxCatmullClarkShape, true, true);
         b.beginControlPrimitives(1);
         shape(b, u"Leaf");
         // The first end goes back from Inner to Outer, so Sibling stands beside Inner. The second
         // goes back to the root, where After is placed.
         b.endControlPrimitives();
         b.endShape();
         shape(b, u"Sibling");
         b.endControlPrimitives();
         b.endShape();
         EXPECT_TRUE(b.endControlPrimitives()); // one too many: harmless
         shape(b, u"After");
     },
     "shape NoxCatmullClarkShape \"Outer\" range=0\n"
     "  shape NoxCatmullClarkShape \"Inner\" range=0\n"
     "    shape faceset \"Leaf\" points=3 faces=1\n"
     "  shape faceset \"Sibling\" points=3 faces=1\n"
     "shape faceset \"After\" points=3 faces=1\n"
     "groups=0 shapes=5 instances=0 layers=1 materials=0\n"},
    {"textShapeBecomesTheNextGroup",
     [](NoxFromNoxTranslator& b) {
         const float o[3] = {0, 0, 0};
         // A text record makes no node by itself. The second replaces the first while both wait
         // for a group, Letters uses it up, and Plain is an ordinary group.
         b.textUnicode(u"first", u"Sans", false, false, false, "left", 1, 0, "none", o, 1);
         b.textUnicode(u"second", u"Sans", false, false, false, "left", 1, 0, "none", o, 1);
         b.beginGroupUnicode(1, u"Letters");
         shape(b, u"S");
         b.endGroup();
         b.beginGroupUnicode(1, u"Plain");
         shape(b, u"T");
         b.endGroup();
     },
     "group \"Letters\" text=\"second\" font=\"Sans\" bold=0 italic=0 nurbs=0 alignment=\"left\" scale=1 depth=0 "
     "bevel=\"none\" origin=(0 0 0) tesselation=1\n"
     "  shape faceset \"S\" points=3 faces=1\n"
     "group \"Plain\"\n"
     "  shape faceset \"T\" points=3 faces=1\n"
     "groups=2 shapes=2 instances=0 layers=1 materials=0\n"},
};

// The generator turns each script's name into the last part of the test name, so a failing script
// can be run alone by filter.
INSTANTIATE_TEST_SUITE_P(Core, BuilderScripts, testing::ValuesIn(kScripts),
                         [](const auto& info) { return std::string(info.param.name); });

// For checks that the dump cannot express: pointers, reference counts, links and return values.
// The tests make their builder in the body, so it is gone before TearDown checks the scene.
class NoxFromNoxCore : public testing::Test {
protected:
    void SetUp() override { NoxSDK::resetGlobals(); }
    void TearDown() override
    {
        EXPECT_SCENE_OK(scene);
        NoxSDK::resetGlobals();
    }
    NoxSceneGraph scene;
};

TEST_F(NoxFromNoxCore, TransformLinkIdAndNameReachTheLinkOnce)
{
    NoxFromNoxTranslator b(scene);
    b.beginShapeUnicode(true, u"A");
    b.setTransform(translation(1, 2, 3));
    b.linkID(42);
    tri(b);
    // The second geometry of the same record gets the transform again, since both parts must sit
    // in the same place, but not the link id, which would otherwise occur twice.
    tri(b);
    b.endShape();
    // This record is left open on purpose of the check on the third link: neither the transform
    // nor the id of A may reach it.
    b.beginShape(true, nullptr);
    tri(b);
    NoxRootNode* root = scene.getRoot();
    ASSERT_EQ(root->getNumChildren(), 3);
    MatAff4f m;
    ASSERT_TRUE(root->getChildLink(0)->getTransform(m));
    EXPECT_EQ(m, MatAff4f::translation({1, 2, 3}));
    EXPECT_EQ(root->getChildLink(0)->getID(), 42);
    EXPECT_EQ(root->getChildLink(1)->getID(), -1); // the id is used up
    EXPECT_TRUE(root->getChildLink(1)->getTransform(m)); // the transform is not
    EXPECT_FALSE(root->getChildLink(2)->getTransform(m));
    EXPECT_EQ(root->getChild(2)->getName(), KString()); // null name: empty
    EXPECT_FALSE(b.setTransform(nullptr));
}

TEST_F(NoxFromNoxCore, GroupTransformAndLinkIdGoToTheGroup)
{
    NoxFromNoxTranslator b(scene);
    b.beginGroup(1, "G");
    b.setTransform(translation(0, 0, 9));
    // The transform and the id go on the link from the root to G. Were the transform also kept for
    // S, the two would add up: S would sit at z = 18 instead of 9.
    b.linkID(3);
    shape(b, u"S");
    b.endGroup();
    NoxNodeLink* gl = scene.getRoot()->getChildLink(0);
    MatAff4f m;
    ASSERT_TRUE(gl->getTransform(m));
    EXPECT_EQ(m, MatAff4f::translation({0, 0, 9}));
    EXPECT_EQ(gl->getID(), 3);
    NoxNodeLink* sl = gl->getChild()->getChildLink(0);
    EXPECT_FALSE(sl->getTransform(m)); // reset after the group took it
    EXPECT_EQ(sl->getID(), -1);
}

TEST_F(NoxFromNoxCore, RemovedGroupLeavesNoDanglingLastNode)
{
    NoxFromNoxTranslator b(scene);
    b.beginGroup(0, "Empty");
    b.endGroup();
    // The removed group was the last node. The builder must forget it, because the calls below
    // work on the last node and would otherwise reach one that is no longer in the scene.
    EXPECT_EQ(b.getLastNode(), nullptr);
    const float axis[3] = {1, 0, 0}, centre[3] = {0, 0, 0};
    EXPECT_FALSE(b.symmetryCacheData(true, 0, axis, centre, true, 0.0f));
    const int faces[1] = {0};
    EXPECT_FALSE(b.faceDomain(1, faces, 0));
}

TEST_F(NoxFromNoxCore, EmptyGroupUnderAHistoryShapeIsRemovedThere)
{
    NoxFromNoxTranslator b(scene);
    auto* cc = new NoxCatmullClarkShape;
    b.addNode(cc, true, true);
    b.beginControlPrimitives(1);
    // The parent here is the history shape and not the root, so the removal has to look there. One
    // child left in cc, the one named "Input", shows that it did.
    b.beginGroup(0, "Empty");
    b.endGroup();
    shape(b, u"Input");
    b.endControlPrimitives();
    ASSERT_EQ(cc->getNumChildren(), 1);
    EXPECT_EQ(cc->getChild(0)->getName(), KString(u"Input"));
}

TEST_F(NoxFromNoxCore, CollapsedShapeIsWhatIsPlacedAndRegistered)
{
    // The test holds its own reference, so the shape exists before the builder places it and the
    // pointer can be compared afterwards.
    AutoRefUnref<NoxShape> collapsed(new NoxShape);
    NoxSDK::setCollapsedShapeProvider([&](NoxShape*, bool) { return collapsed.get(); });
    NoxFromNoxTranslator b(scene);
    auto* dyn = new NoxDynamicShape;
    // A nonzero kind lets the provider's shape replace this one. The name, index 6 and the last
    // node must then all refer to the replacement and not to dyn.
    dyn->createNurbsExt()->setBuiltByNurbs(2);
    b.setNameUnicode(u"Surface");
    b.instanceIndex(6);
    b.addNode(dyn, true, true);
    EXPECT_EQ(scene.getRoot()->getChild(0), collapsed.get());
    EXPECT_EQ(collapsed->getName(), KString(u"Surface"));
    EXPECT_EQ(b.getLastNode(), collapsed.get());
    // The replacement takes no inputs, so this shape goes beside it under the root, which then has
    // two children.
    b.beginShape(true, "NotAnInput"); // not pushed as a parent
    b.instanceIndex(7);
    tri(b);
    b.endShape();
    EXPECT_EQ(scene.getRoot()->getNumChildren(), 2);
    b.beginInstance("x");
    b.instanceIndex(6);
    ASSERT_TRUE(b.endInstance());
    // The instance found through index 6 is the very same node, now linked a second time as the
    // root's third child.
    EXPECT_EQ(scene.getRoot()->getChild(2), collapsed.get());

    // Built by NURBS kind 0: not collapsed, pushed as a parent.
    auto* plain = new NoxDynamicShape;
    plain->createNurbsExt();
    b.addNode(plain, true, true);
    shape(b, u"Input");
    EXPECT_EQ(plain->getNumChildren(), 1);
}

TEST_F(NoxFromNoxCore, TextShapeWaitsForTheNextGroup)
{
    // Held by pointer so that the builder can be destroyed before the checks. A reference it still
    // held would make the count of the text shape higher than 1.
    auto b = std::make_unique<NoxFromNoxTranslator>(scene);
    const float o[3] = {1, 2, 3};
    b->textUnicode(u"first", u"Sans", false, false, false, "left", 1, 0, "none", o, 1);
    b->textUnicode(u"second", u"Serif", true, false, true, "right", 2, 0.5f, "round", o, 4);
    b->beginGroupUnicode(1, u"Letters");
    shape(*b, u"L");
    b->endGroup();
    b->beginGroupUnicode(1, u"Plain");
    shape(*b, u"P");
    b->endGroup();
    b.reset();
    auto* t = kCast<NoxTextShape>(scene.getRoot()->getChild(0));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getText(), KString(u"second"));
    EXPECT_EQ(t->getAlignment(), KString(u"right"));
    EXPECT_EQ(t->getOrigin(), Vector3f(1, 2, 3));
    EXPECT_EQ(t->getTesselation(), 4);
    EXPECT_EQ(t->getRefCount(), 1); // the scene's link only
    EXPECT_EQ(kCast<NoxTextShape>(scene.getRoot()->getChild(1)), nullptr);
}

TEST_F(NoxFromNoxCore, CopyTakesItsOwnReferences)
{
    // Read after the builder is gone, which works because the material server keeps a reference of
    // its own.
    NoxMaterial* m = nullptr;
    {
        NoxFromNoxTranslator b(scene);
        const float c[4] = {1, 0, 0, 1};
        b.materialItem(0, "Red", c, c, c, 0, 0, 0, nullptr);
        // The item above registers the material as number 0; this call makes it the current one,
        // which the copy then has to share.
        b.materialId(0);
        m = b.getCurrentMaterial();
        ASSERT_NE(m, nullptr);
        // This count already includes the first builder's hold on the material, so it is the value
        // to return to once the copy is gone.
        const int before = m->getRefCount();
        {
            NoxFromNoxTranslator copy(b);
            EXPECT_EQ(copy.getCurrentMaterial(), m);
            EXPECT_GT(m->getRefCount(), before);
            // Releasing in the copy drops the copy's reference alone. Its destructor follows
            // directly and must not release again, or the count would fall below the starting
            // value.
            copy.releaseCurrentMaterial();
        }
        EXPECT_EQ(m->getRefCount(), before);
        EXPECT_EQ(b.getCurrentMaterial(), m);
    }
    EXPECT_EQ(m->getRefCount(), 1); // the server's
}

TEST_F(NoxFromNoxCore, EmbeddingContract)
{
    NoxFromNoxTranslator b(scene);
    // The name waits for the next geometry without a shape record, and faceSet takes its arrays
    // from one data object here instead of separate arguments.
    b.setPendingName(u"Named");
    NoxFaceSetData d;
    d.setPoints(3, kTri);
    d.setLoopStarts(2, kTriLoops);
    d.setIndices(3, kTriCorners);
    EXPECT_TRUE(b.faceSet(d));
    EXPECT_EQ(scene.getRoot()->getChild(0)->getName(), KString(u"Named"));
    // The same data can be used again after faceSet. The width and height are passed beside it and
    // reach the shape unchanged.
    EXPECT_TRUE(b.sculptSet(d, 4, 5));
    auto* sculpt = kCast<NoxSculptShape>(scene.getRoot()->getChild(1));
    ASSERT_NE(sculpt, nullptr);
    EXPECT_EQ(sculpt->GetWidth(), 4);
    EXPECT_EQ(sculpt->GetHeight(), 5);
    d.getIndices()[0] = 3; // no such point
    // Three points allow the corners 0 to 2. Both calls must refuse before they place a node, so
    // the root keeps its two children.
    EXPECT_FALSE(b.faceSet(d));
    EXPECT_FALSE(b.sculptSet(d, 4, 5));
    EXPECT_EQ(scene.getRoot()->getNumChildren(), 2);
    EXPECT_TRUE(b.beginBrep(3));
    EXPECT_EQ(b.getBrepFaceCount(), 3);
    b.addNode(nullptr, false, true); // nothing happens
    EXPECT_EQ(scene.getRoot()->getNumChildren(), 2);
}

TEST_F(NoxFromNoxCore, RefusedAndDefaultCallbacks)
{
    NoxFromNoxTranslator b(scene);
    EXPECT_TRUE(b.info("a", "b", "c"));
    // The arguments are plausible, so these refusals do not come from bad input: the builder
    // declines the records themselves.
    EXPECT_FALSE(b.camera("c", true, kTri, kTri, kTri, 1.0f, true));
    EXPECT_FALSE(b.convert2Nurbs());
    EXPECT_FALSE(b.circle(1, false, 3));
    EXPECT_FALSE(b.extrude(true, true));
    EXPECT_FALSE(b.beginDGGeom());
    EXPECT_FALSE(b.endDGGeom());
    EXPECT_FALSE(b.materialName("m"));
    EXPECT_FALSE(b.textureImage("a", "b", "c"));
    EXPECT_FALSE(b.version(2, 5));
    EXPECT_FALSE(b.indexedFaceSet(3, kTri, 1, 3, kTriCorners));
    EXPECT_FALSE(b.isNative());
    // Closing calls without a matching begin report success and change nothing.
    EXPECT_TRUE(b.endBrepTrimLoops());
    EXPECT_TRUE(b.endMemoSelectEntry());
    // After all these calls the scene must still match an empty one, with its single default
    // layer.
    EXPECT_EQ(NoxSceneDump::describe(scene), "groups=0 shapes=0 instances=0 layers=1 materials=0\n");
}

TEST_F(NoxFromNoxCore, BrepHeaderGoesToTheTessellationGroups)
{
    NoxFromNoxTranslator b(scene);
    // Six different values, so a tolerance stored in the wrong place shows. They are stored as
    // floats, hence the float comparison of the last one with 0.6f.
    const double tol[6] = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6};
    IlvoTessHeader h = IlvoTessHeader::defaultProfile(tol, true, false, 7, 8, 9, true);
    EXPECT_TRUE(b.beginBrep(2, h));
    const NoxTessDriver& d = b.getTessDriver();
    EXPECT_EQ(d.getCommonMode(), 1);
    EXPECT_FLOAT_EQ(d.getSMLib().tolerances[5], 0.6f);
    EXPECT_TRUE(d.getSMLib().flag1);
    EXPECT_EQ(d.getPhigs().value1, 7);
    // Two breaks, 9 and 25, go with a count of 3, so the count is not the size of the break array.
    EXPECT_EQ(d.getPhigs().profile1Count(), 3);
    EXPECT_EQ(d.getPhigs().profile1Breaks, (PyxArray<int>{9, 25}));
    // The PCF group must equal the Phigs group, so the values 7, 8 and 9 given once above serve
    // both.
    EXPECT_EQ(d.getPCF(), d.getPhigs());
    EXPECT_EQ(d.getWire().wire1[1], 20.0f);
    // This overload has to record the face count as well as the header, just like beginBrep
    // without one.
    EXPECT_EQ(b.getBrepFaceCount(), 2);
}

} // namespace
