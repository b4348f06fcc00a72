// The walk: call order, node attributes, instance references, fallbacks of
// refusing exporters, the export matrix, visibility, selection-only export,
// build counts, progress, and the traversal's own state.
#include "NoxWriteActionTestUtil.h"

#include "NoxDynamicShape.h"
#include "NoxMaterial.h"

#include <gtest/gtest.h>

#include <type_traits>

using namespace wa;

namespace {

// The tests build a small scene, run NoxWriteAction over it with a RecordingExporter as its
// target, and compare the recorded callbacks as text. Export ties scene, action and recorder
// together; options, refusals and quiet lists are set on it before run(), and the trace is read
// afterwards. A refused callback still leaves its line in the trace, so a fallback shows as the
// refused call followed by its replacement. The tree cases share a single test body and differ in
// scene, set-up and expected trace. Materials, log lines and signals are reached through static
// calls, so the fixtures reset them around each test.
const char* const kPl01 = "plSet([0, 0, 0, 1, 0, 0], [0, 2], [0])";

// Resetting on both sides keeps a test independent of what ran before it. Expectations such as an
// exact number of log lines or signals hold only when those lists start empty.
class WriteActionTest : public ::testing::Test {
protected:
    void SetUp() override { NoxSDK::resetGlobals(); }
    void TearDown() override { NoxSDK::resetGlobals(); }
};

// Joins the expected records into the form that text() of the recorder has: a newline after each
// record, the last one included. A trace that lacks its final newline would not match.
std::string lines(std::initializer_list<std::string> l)
{
    std::string s;
    for (const std::string& x : l)
        s += x + "\n";
    return s;
}

// With no nodes at all, the header, layer, view and sub-selection records are still written before
// the closing counts, and both counts are sent even when they are zero.
TEST_F(WriteActionTest, EmptyRootStillWritesEverythingAroundTheTree)
{
    NoxSceneGraph scene;
    Export e(scene);
    EXPECT_TRUE(e.run());
    // No group record for the root, and a view of initialised values
    // although setView was never called.
    EXPECT_EQ(e.rec.text(), lines({
                                "version(2, 5)",
                                "info(\"\", \"\", \"\")",
                                "layerUnicode(u\"Default\", true, false)",
                                "view([0, 0, 10], [0, 0, 0], [0, 1, 0], 1, true)",
                                "setVisibility(true)",
                                "beginSubSelection(0)",
                                "endSubSelection()",
                                "setNumBuildErrors(0)",
                                "setNumBuildWarnings(0)",
                            }));
}

TEST_F(WriteActionTest, SettersReachTheirCallbacks)
{
    NoxSceneGraph scene;
    // The level comes back as the argument of beginSubSelection, which is 0 in a scene where it
    // was not set.
    scene.setDynamicLevel(2);
    Export e(scene);
    e.action.setFileInfo("a", "b", "c");
    e.action.setView({1, 2, 3}, {4, 5, 6}, {0, 0, 1}, 2.5f, false);
    // The unit leaves no line in the trace; it is read back from the exporter itself after the
    // run.
    e.action.setUnit(KUnitServer::Meters);
    const bool flags[3] = {true, false, true};
    // The names arrive as 8-bit text, so the u-umlaut, which is not ASCII, turns into a question
    // mark: "gr?n". The empty third name is still passed on, to keep the three names in step with
    // the three flags.
    const KString names[3] = {u"x", u"gr\u00FCn", u""};
    e.action.setGridTextures(true, flags, names);
    EXPECT_TRUE(e.run());
    EXPECT_EQ(e.rec.getUnit(), KUnitServer::Meters);
    EXPECT_EQ(e.rec.text(), lines({
                                "version(2, 5)",
                                "info(\"a\", \"b\", \"c\")",
                                "layerUnicode(u\"Default\", true, false)",
                                "view([1, 2, 3], [4, 5, 6], [0, 0, 1], 2.5, false)",
                                "setVisibility(true)",
                                "beginSubSelection(2)",
                                "endSubSelection()",
                                "gridTextures(true, true, false, true, \"x\", \"gr?n\", \"\")",
                                "setNumBuildErrors(0)",
                                "setNumBuildWarnings(0)",
                            }));
}

TEST_F(WriteActionTest, NoSceneOrNoTranslatorFailsBeforeAnyCallback)
{
    NoxSceneGraph scene;
    RecordingExporter rec;
    PyxString path("x");
    NoxWriteAction noScene;
    noScene.setTranslator(&rec);
    EXPECT_FALSE(noScene.apply(path));
    NoxWriteAction noTranslator;
    noTranslator.setSceneGraph(&scene);
    EXPECT_FALSE(noTranslator.apply(path));
    // The recorder was handed to the action without a scene, so an empty trace shows that apply
    // gave up before its first callback, the version record included.
    EXPECT_TRUE(rec.lines().empty());
}

// One scene and exporter set-up per row, and the trace of the tree.
struct TreeCase {
    const char* name;
    // Runs before the Export is made, so the scene is complete when the action receives it.
    std::function<void(NoxSceneGraph&)> build;
    // Runs after the records around the tree have been silenced, and may add refusals, options or
    // further quiet names on top.
    std::function<void(NoxWriteAction&, RecordingExporter&)> setup;
    std::string expected;
};

// GoogleTest finds this overload by argument-dependent lookup when it prints a parameter. Without
// it, a failing case would be shown as a dump of the bytes of the struct.
void PrintTo(const TreeCase& c, std::ostream* os)
{
    *os << c.name;
}

// A row without set-up needs a real callable here: calling an empty std::function in the test body
// would throw.
void noSetup(NoxWriteAction&, RecordingExporter&) {}

// Printed matrices put the translation in the last four numbers, so this one ends in 0, 0, 5, 1.
const MatAff4f kUp5 = MatAff4f::translation({0, 0, 5});

// The table holds lambdas rather than finished scenes because GoogleTest evaluates it while
// registering tests, before SetUp runs. Nodes and materials must therefore be created inside
// build, or the reset in SetUp would come after them.
std::vector<TreeCase> treeCases()
{
    return {
        {"NodeLinkedTwiceBecomesAnInstanceReference",
         [](NoxSceneGraph& s) {
             // The same node hangs under two links. The first visit writes it in full as index 1;
             // the second writes a reference that repeats index 1 and carries the transform of its
             // own link, without any geometry.
             NoxShape* a = polyShape(u"A");
             link(s.getRoot(), a);
             link(s.getRoot(), a, kUp5);
         },
         noSetup,
         lines({"setVisibility(true)", "beginShapeUnicode(true, u\"A\")", "instanceIndex(1)", "setLayer(0)", "linkID(-1)", kPl01,
                "endShape()", "beginInstanceUnicode(u\"A\")", "setVisibility(true)", "instanceIndex(1)",
                "setTransform([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1])", "setLayer(0)", "linkID(-1)", "endInstance()"})},
        {"RefusedInstanceWritesTheNodeAgainWithItsOwnIndex",
         [](NoxSceneGraph& s) {
             // Both forms of the reference are tried, Unicode first and then 8-bit. When both are
             // refused, the shape is written in full once more and takes the next free index, 2,
             // since it is now a separate record for the exporter.
             NoxShape* a = polyShape(u"A");
             link(s.getRoot(), a);
             link(s.getRoot(), a, kUp5);
         },
         [](NoxWriteAction&, RecordingExporter& r) { r.refuse({"beginInstanceUnicode", "beginInstance"}); },
         lines({"setVisibility(true)", "beginShapeUnicode(true, u\"A\")", "instanceIndex(1)", "setLayer(0)", "linkID(-1)", kPl01,
                "endShape()", "beginInstanceUnicode(u\"A\")", "beginInstance(\"A\")", "beginShapeUnicode(true, u\"A\")",
                "instanceIndex(2)", "setTransform([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1])", "setLayer(0)", "linkID(-1)",
                kPl01, "endShape()"})},
        {"GroupInstanceSendsAttributesBeforeVisibility",
         [](NoxSceneGraph& s) {
             // A reference to a group sends its visibility after linkID, as a full group record
             // does, whereas a reference to a shape sends it straight after the begin call. The
             // false comes from the second link; the first link to the same group stays visible.
             NoxGroup* g = group(u"G");
             link(g, polyShape(u"S"));
             link(s.getRoot(), g);
             link(s.getRoot(), g)->setVisible(false);
         },
         noSetup,
         lines({"setVisibility(true)", "beginGroupUnicode(1, u\"G\")", "instanceIndex(1)", "setLayer(0)", "linkID(-1)",
                "setVisibility(true)", "beginShapeUnicode(true, u\"S\")", "instanceIndex(2)", "setLayer(0)", "linkID(-1)",
                kPl01, "endShape()", "endGroup()", "beginInstanceUnicode(u\"G\")", "instanceIndex(1)", "setLayer(0)",
                "linkID(-1)", "setVisibility(false)", "endInstance()"})},
        {"RefusingExporterGets8BitNamesAndBakedPoints",
         [](NoxSceneGraph& s) {
             NoxGroup* g = group(u"G\u00E9");
             // With setTransform refused, the matrices add up along the path and end in the
             // points: (1, 0, 0) moves by (0, 5, 0) and then by the group's (10, 0, 0) to (11, 5,
             // 0). The refused call is still made with the link's own matrix, not with the
             // accumulated one.
             link(g, polyShape(u"S\u00E9", {1, 0, 0, 2, 0, 0}), MatAff4f::translation({0, 5, 0}));
             link(g, polyShape(u"T"));
             link(s.getRoot(), g, MatAff4f::translation({10, 0, 0}));
         },
         [](NoxWriteAction&, RecordingExporter& r) {
             r.refuse({"beginGroupUnicode", "beginShapeUnicode", "setTransform"});
         },
         // A link without transform under a refused one keeps baking.
         lines({"setVisibility(true)", "beginGroupUnicode(2, u\"G\\u00E9\")", "beginGroup(2, \"G?\")", "instanceIndex(1)",
                "setTransform([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1])", "setLayer(0)", "linkID(-1)", "setVisibility(true)",
                "beginShapeUnicode(true, u\"S\\u00E9\")", "beginShape(true, \"S?\")", "instanceIndex(2)",
                "setTransform([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 5, 0, 1])", "setLayer(0)", "linkID(-1)",
                "plSet([11, 5, 0, 12, 5, 0], [0, 2], [0])", "endShape()", "beginShapeUnicode(true, u\"T\")",
                "beginShape(true, \"T\")", "instanceIndex(3)", "setLayer(0)", "linkID(-1)",
                "plSet([10, 0, 0, 11, 0, 0], [0, 2], [0])", "endShape()", "endGroup()"})},
        {"HiddenGroupThatCannotBeHiddenLosesItsChildren",
         [](NoxSceneGraph& s) {
             // The refusal matters because the value is false: the group could not be hidden, so
             // writing its children would make them visible. The group record is still opened and
             // closed. The refused setVisibility(true) at the root does not stop the walk.
             NoxGroup* g = group(u"G");
             link(g, polyShape(u"S"));
             link(s.getRoot(), g)->setVisible(false);
         },
         [](NoxWriteAction&, RecordingExporter& r) { r.refuse({"setVisibility"}); },
         lines({"setVisibility(true)", "beginGroupUnicode(1, u\"G\")", "instanceIndex(1)", "setLayer(0)", "linkID(-1)",
                "setVisibility(false)", "endGroup()"})},
        {"HiddenGroupAndHiddenShapeWhenHidingIsAccepted",
         [](NoxSceneGraph& s) {
             NoxGroup* g = group(u"G");
             // A shape carries its visibility as the first argument of its begin call, so no
             // setVisibility line belongs to it. The group above accepts being hidden, which is
             // why its child is written at all.
             link(g, polyShape(u"S"))->setVisible(false);
             link(s.getRoot(), g)->setVisible(false);
         },
         noSetup,
         lines({"setVisibility(true)", "beginGroupUnicode(1, u\"G\")", "instanceIndex(1)", "setLayer(0)", "linkID(-1)",
                "setVisibility(false)", "beginShapeUnicode(false, u\"S\")", "instanceIndex(2)", "setLayer(0)", "linkID(-1)", kPl01,
                "endShape()", "endGroup()"})},
        // The export matrix (a scale by 2) goes to every node directly under
        // the root, groups included, after the node's own transform; nodes
        // inside a group keep theirs.
        {"ExportMatrixOnEveryTopLevelNode",
         [](NoxSceneGraph& s) {
             // The order of the product shows in the translation: moving by 1 and then scaling by
             // 2 gives 2 in the matrix, while the opposite order would leave 1.
             link(s.getRoot(), polyShape(u"A"), MatAff4f::translation({1, 0, 0}));
             NoxGroup* g = group(u"G");
             link(g, polyShape(u"B"), MatAff4f::translation({0, 1, 0}));
             link(s.getRoot(), g);
         },
         [](NoxWriteAction& a, RecordingExporter&) { a.setExportMatrix(MatAff4f::scaling({2, 2, 2})); },
         lines({"setVisibility(true)", "beginShapeUnicode(true, u\"A\")", "instanceIndex(1)",
                "setTransform([2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 2, 0, 0, 1])", "setLayer(0)", "linkID(-1)", kPl01, "endShape()",
                "beginGroupUnicode(1, u\"G\")", "instanceIndex(2)", "setTransform([2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1])",
                "setLayer(0)", "linkID(-1)", "setVisibility(true)", "beginShapeUnicode(true, u\"B\")", "instanceIndex(3)",
                "setTransform([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 1])", "setLayer(0)", "linkID(-1)", kPl01, "endShape()",
                "endGroup()"})},
        {"ExportMatrixBakedAtEveryDepthWhenTransformsAreRefused",
         [](NoxSceneGraph& s) {
             link(s.getRoot(), polyShape(u"A"), MatAff4f::translation({1, 0, 0}));
             NoxGroup* g = group(u"G");
             // B's points start at (0, 0, 0) and (1, 0, 0), move up by 1 and are then doubled by
             // the matrix inherited from G, which gives (0, 2, 0) and (2, 2, 0). A's points become
             // (2, 0, 0) and (4, 0, 0) in the same way.
             link(g, polyShape(u"B"), MatAff4f::translation({0, 1, 0}));
             link(s.getRoot(), g);
         },
         [](NoxWriteAction& a, RecordingExporter& r) {
             a.setExportMatrix(MatAff4f::scaling({2, 2, 2}));
             r.refuse({"setTransform"});
         },
         lines({"setVisibility(true)", "beginShapeUnicode(true, u\"A\")", "instanceIndex(1)",
                "setTransform([2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 2, 0, 0, 1])", "setLayer(0)", "linkID(-1)",
                "plSet([2, 0, 0, 4, 0, 0], [0, 2], [0])", "endShape()", "beginGroupUnicode(1, u\"G\")",
                "instanceIndex(2)", "setTransform([2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1])", "setLayer(0)", "linkID(-1)",
                "setVisibility(true)", "beginShapeUnicode(true, u\"B\")", "instanceIndex(3)",
                "setTransform([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 1])", "setLayer(0)", "linkID(-1)",
                "plSet([0, 2, 0, 2, 2, 0], [0, 2], [0])", "endShape()", "endGroup()"})},
        {"LayersOutsideTheTableLockAndMaterial",
         [](NoxSceneGraph& s) {
             // Together with the default layer this makes 0 and 1 the valid numbers. Both 5 and -3
             // fall outside and are sent as -1, so neither an index too large nor a negative one
             // reaches the exporter unchanged.
             s.getLayerManager().add();
             NoxNodeLink* a = link(s.getRoot(), polyShape(u"A"));
             a->setLayerNum(1);
             a->setLocked(true);
             a->setID(7);
             NoxNodeLink* b = link(s.getRoot(), polyShape(u"B"));
             b->setLayerNum(5);
             // Takes index 0, so that the expected materialId(1) proves that the index of the
             // node's own material is sent. Nodes without a material send no materialId at all.
             NoxMaterialServer::addNewMaterial(u"first");
             b->setMaterial(NoxMaterialServer::addNewMaterial(u"second"));
             link(s.getRoot(), polyShape(u"C"))->setLayerNum(-3);
         },
         noSetup,
         // setLocked(false) is never sent.
         lines({"setVisibility(true)", "beginShapeUnicode(true, u\"A\")", "instanceIndex(1)", "setLocked(true)", "setLayer(1)",
                "linkID(7)", kPl01, "endShape()", "beginShapeUnicode(true, u\"B\")", "instanceIndex(2)", "setLayer(-1)",
                "materialId(1)", "linkID(-1)", kPl01, "endShape()", "beginShapeUnicode(true, u\"C\")", "instanceIndex(3)",
                "setLayer(-1)", "linkID(-1)", kPl01, "endShape()"})},
        // Only unselected children of the root are skipped: B is selected but
        // lies under the unselected G; everything under the selected H goes.
        {"OnlySelectedSkipsUnselectedChildrenOfTheRoot",
         [](NoxSceneGraph& s) {
             NoxRootNode* root = s.getRoot();
             link(root, polyShape(u"A"));
             NoxGroup* g = group(u"G");
             link(g, polyShape(u"B"));
             link(root, g);
             NoxGroup* h = group(u"H");
             link(h, polyShape(u"C"));
             link(root, h);
             auto* sel = new NoxSelection;
             NoxNodePath p;
             // The steps are child indices from the root: {0} is A, {1, 0} is B inside G, and {2}
             // is H. The path is started afresh from the root for each one, or the steps would
             // pile up.
             for (std::vector<int> steps : {std::vector<int>{0}, {1, 0}, {2}}) {
                 p.init(root);
                 for (int i : steps)
                     p.push(i);
                 sel->addObject(&p, nullptr, nullptr, nullptr);
             }
             s.setSelection(sel, 0);
         },
         [](NoxWriteAction& a, RecordingExporter& r) {
             a.exportOnlySelectedObject(true);
             // The selection record is not among the silenced frame records and would otherwise
             // appear in the trace.
             r.quiet({"selection"});
         },
         lines({"setVisibility(true)", "beginShapeUnicode(true, u\"A\")", "instanceIndex(1)", "setLayer(0)", "linkID(-1)", kPl01,
                "endShape()", "beginGroupUnicode(1, u\"H\")", "instanceIndex(2)", "setLayer(0)", "linkID(-1)",
                "setVisibility(true)", "beginShapeUnicode(true, u\"C\")", "instanceIndex(3)", "setLayer(0)", "linkID(-1)", kPl01,
                "endShape()", "endGroup()"})},
        {"BuildErrorsKeepTheShapeRecordButNoGeometry",
         [](NoxSceneGraph& s) {
             NoxShape* a = polyShape(u"A");
             // Build errors suppress the geometry but not the begin, attribute and end records, so
             // A keeps its index 1 and B still becomes 2. A mere warning, as on B, leaves the
             // geometry in place.
             a->setNumBuildErrors(2);
             link(s.getRoot(), a);
             NoxShape* b = polyShape(u"B");
             b->setNumBuildWarnings(1);
             link(s.getRoot(), b);
         },
         noSetup,
         lines({"setVisibility(true)", "beginShapeUnicode(true, u\"A\")", "instanceIndex(1)", "setLayer(0)", "linkID(-1)",
                "endShape()", "beginShapeUnicode(true, u\"B\")", "instanceIndex(2)", "setLayer(0)", "linkID(-1)", kPl01,
                "endShape()"})},
        // The text record comes before the group of its letters.
        {"TextGroupSendsItsRecordFirst",
         [](NoxSceneGraph& s) {
             auto* t = new NoxTextShape;
             t->setName(u"Hello");
             link(s.getRoot(), t);
         },
         noSetup,
         lines({"setVisibility(true)", "textUnicode(u\"\", u\"\", false, false, false, \"\", 1, 0, \"\", [0, 0, 0], 0)",
                "beginGroupUnicode(0, u\"Hello\")", "instanceIndex(1)", "setLayer(0)", "linkID(-1)", "setVisibility(true)",
                "endGroup()"})},
    };
}

class WriteActionTreeTest : public ::testing::TestWithParam<TreeCase> {
protected:
    void SetUp() override { NoxSDK::resetGlobals(); }
    void TearDown() override { NoxSDK::resetGlobals(); }
};

// The order of the steps matters: the frame records are silenced first, and the row's set-up then
// adds its own quiet names to them. The root's setVisibility(true) is not silenced, so each
// expected trace begins with it.
TEST_P(WriteActionTreeTest, Trace)
{
    const TreeCase& c = GetParam();
    NoxSceneGraph scene;
    c.build(scene);
    Export e(scene);
    e.rec.quiet(kFrame);
    c.setup(e.action, e.rec);
    EXPECT_TRUE(e.run());
    EXPECT_EQ(e.rec.text(), c.expected);
}

// The names become part of the test names, so a new row needs a unique one made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, WriteActionTreeTest, ::testing::ValuesIn(treeCases()),
                         [](const ::testing::TestParamInfo<TreeCase>& i) { return std::string(i.param.name); });

TEST_F(WriteActionTest, BuildErrorsAreCountedAndSignalled)
{
    NoxSceneGraph scene;
    NoxShape* a = polyShape(u"A");
    a->setNumBuildErrors(1);
    link(scene.getRoot(), a);
    link(scene.getRoot(), a);
    NoxShape* b = polyShape(u"B");
    b->setNumBuildWarnings(3);
    link(scene.getRoot(), b);
    Export e(scene);
    // Without references, A is written twice and its error counts twice, giving 2. B's three
    // warnings add just 1: warnings are counted per shape written, not summed. However many shapes
    // fail, the export raises a single signal.
    e.rec.refuse({"beginInstanceUnicode", "beginInstance"});
    EXPECT_TRUE(e.run());
    EXPECT_EQ(e.rec.linesOf({"setNumBuildErrors", "setNumBuildWarnings"}),
              (std::vector<std::string>{"setNumBuildErrors(2)", "setNumBuildWarnings(1)"}));
    ASSERT_EQ(NoxSdkSignalManager::getSignals().size(), 1u);
    EXPECT_EQ(NoxSdkSignalManager::getSignals()[0], NoxSDK::getRSTxt("read-build-errors"));

    // A clean export signals nothing and counts from zero again.
    NoxSdkSignalManager::clear();
    a->setNumBuildErrors(0);
    e.rec.clear();
    EXPECT_TRUE(e.run());
    EXPECT_EQ(e.rec.linesOf({"setNumBuildErrors"}), (std::vector<std::string>{"setNumBuildErrors(0)"}));
    EXPECT_TRUE(NoxSdkSignalManager::getSignals().empty());
}

// Both text records refused: a text group has no geometry to fall back on.
TEST_F(WriteActionTest, RefusedTextGroupLogsUnknownGeometry)
{
    NoxSceneGraph scene;
    auto* t = new NoxTextShape;
    t->setName(u"T\u00E9xt");
    link(scene.getRoot(), t);
    Export e(scene);
    e.rec.refuse({"textUnicode", "text"});
    EXPECT_TRUE(e.run());
    ASSERT_EQ(NoxSdkLog::getLines().size(), 1u);
    // The log takes the name as UTF-8, unlike the 8-bit exporter records, which replace such a
    // letter by a question mark. The export itself still succeeds.
    EXPECT_EQ(NoxSdkLog::getLines()[0], "NoxWriteAction: unknown geometry type (shape T\xC3\xA9xt)\n");
}

// Instance indices are full ints: past 32767 written nodes a reference
// still names its node (a 16-bit mark would wrap negative, or to "unwritten").
TEST_F(WriteActionTest, InstanceIndicesDoNotWrapPast16Bits)
{
    NoxSceneGraph scene;
    NoxGroup* g = group(u"G");
    const int n = 40000;
    NoxShape* last = nullptr;
    for (int i = 0; i < n; ++i) {
        last = new NoxShape;
        link(g, last);
    }
    link(scene.getRoot(), g);
    // The last shape and then G are linked again after the whole group has been written, so both
    // come out as references: one to the highest index, one to the lowest.
    link(scene.getRoot(), last);
    link(scene.getRoot(), g);
    Export e(scene);
    // References must be accepted here, or the shapes would be written again under new indices.
    // The refused begin calls do no harm, since the indices are sent all the same.
    e.rec.acceptOnly({"beginInstanceUnicode", "instanceIndex"});
    e.rec.quiet({"setCurrentTranslatedObject", "setCurrentTranslatedObjectMatrix", "beginShapeUnicode",
                 "beginShape", "setLayer", "linkID", "endShape", "setVisibility", "faceSet", "triangles"});
    EXPECT_TRUE(e.run());
    const auto idx = e.rec.linesOf({"instanceIndex", "beginInstanceUnicode"});
    // One index for G and one for each of the 40000 shapes, then two lines for each of the two
    // references: 40005 in all. Read as a signed 16-bit number, 40001 would have come out as
    // -25535.
    ASSERT_EQ(idx.size(), std::size_t(n + 1 + 2 + 2));
    // G is 1, its shapes 2 to 40001.
    EXPECT_EQ(idx[std::size_t(n)], "instanceIndex(40001)");
    EXPECT_EQ(idx[std::size_t(n) + 1], "beginInstanceUnicode(u\"\")");
    EXPECT_EQ(idx[std::size_t(n) + 2], "instanceIndex(40001)");
    EXPECT_EQ(idx[std::size_t(n) + 3], "beginInstanceUnicode(u\"G\")");
    EXPECT_EQ(idx[std::size_t(n) + 4], "instanceIndex(1)");
}

// The traversal keeps its marks to itself: the host's node tags are left
// alone, and a second apply numbers from the start again.
TEST_F(WriteActionTest, MarksAreTheTraversalsOwn)
{
    NoxSceneGraph scene;
    NoxShape* a = polyShape(u"A");
    // Any value other than the default would do; it has to survive the export, which shows that
    // the walk does not use this tag for its own numbering.
    a->setSerializationTag(12);
    link(scene.getRoot(), a);
    Export e(scene);
    EXPECT_TRUE(e.run());
    EXPECT_EQ(a->getSerializationTag(), 12);
    const auto first = e.rec.linesOf({"instanceIndex"});
    e.rec.clear();
    EXPECT_TRUE(e.run());
    EXPECT_EQ(e.rec.linesOf({"instanceIndex"}), first);
    EXPECT_EQ(first, std::vector<std::string>{"instanceIndex(1)"});
}

TEST_F(WriteActionTest, ProgressCountsShapesAndStepsPerNode)
{
    NoxSceneGraph scene;
    NoxGroup* g = group(u"G");
    NoxGroup* sub = group(u"Sub");
    link(sub, polyShape(u"B"));
    link(sub, polyShape(u"C"));
    link(g, polyShape(u"A"));
    link(g, sub);
    link(scene.getRoot(), g);
    std::vector<std::string> calls;
    NoxProgressBarMgr::setHandler({[&](int total) { calls.push_back("start " + std::to_string(total)); },
                                   [&](int pos) {
                                       calls.push_back("next " + std::to_string(pos));
                                       return false;  // an export is not cancelled
                                   },
                                   [&] { calls.push_back("end"); }});
    Export e(scene);
    EXPECT_TRUE(e.run());
    // The total of 3 counts the shapes A, B and C at any depth; the groups G and Sub add nothing
    // to it and cause no step. The total is announced before the first step, so the shapes are
    // counted ahead of the writing.
    EXPECT_EQ(calls, (std::vector<std::string>{"start 3", "next 1", "next 2", "next 3", "end"}));
    EXPECT_EQ(e.rec.linesOf({"beginShapeUnicode"}).size(), 3u);
}

TEST_F(WriteActionTest, LightsAreShownDuringTheWalkAndHiddenAgain)
{
    NoxSceneGraph scene;
    // The lights start hidden so that an export that left them switched on would be noticed.
    scene.hideLights();
    Export e(scene);
    EXPECT_TRUE(e.run());
    EXPECT_FALSE(scene.areLightsVisible());
}

TEST_F(WriteActionTest, RunTimeTypeIsWriteAction)
{
    const KType* t = KType::getFromName("WriteAction");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t, NoxWriteAction::getClassTypeID());
    EXPECT_EQ(t->getParent(), NoxBaseClass::getClassTypeID());
    // The type can be found by name but not created through it; an action is constructed directly,
    // as below.
    EXPECT_EQ(t->createInstance(), nullptr);
    NoxWriteAction a;
    EXPECT_EQ(a.getTypeID(), t);
    EXPECT_EQ(NoxWriteAction::cast(&a), &a);
    EXPECT_TRUE(NoxWriteAction::hasCompatibleType(&a));
    NoxGroup g;
    EXPECT_EQ(NoxWriteAction::cast(&g), nullptr);
    EXPECT_FALSE(NoxWriteAction::hasCompatibleType(&g));
    // A null pointer is a valid argument and counts as not compatible.
    EXPECT_FALSE(NoxWriteAction::hasCompatibleType(nullptr));
}

// A copy drives the same exporter with the same options.
TEST_F(WriteActionTest, CopyKeepsExporterAndOptions)
{
    NoxSceneGraph scene;
    link(scene.getRoot(), polyShape(u"A"));
    Export e(scene);
    e.action.setExportMatrix(MatAff4f::translation({0, 0, 1}));
    e.rec.quiet(kFrame);
    // Taken after the matrix has been set, so the matrix must travel with the copy. The exporter
    // is shared, not duplicated: the copy's records turn up in e.rec. A has no transform of its
    // own, so the recorded one is exactly the export matrix.
    NoxWriteAction copy(e.action);
    PyxString path("p");
    EXPECT_TRUE(copy.apply(path));
    EXPECT_EQ(e.rec.linesOf({"setTransform"}),
              std::vector<std::string>{"setTransform([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1])"});
}

} // namespace
