// Construction-history records read into the scene builder: each kind becomes
// its history shape with its settings and its inputs as children (as the
// host tool prints them), bad records and records whose settings outrun their
// inputs leave the inputs as ordinary nodes, the evaluated geometry a file
// carries stays with its history shape, and every damaged variant of every
// fixture builds a sound scene.
#include "DamagedVariants.h"
#include "NativeFixtureWriter.h"
#include "NativeFixtures.h"
#include "NoxFromNoxTranslator.h"
#include "NoxHistoryShapes.h"
#include "NoxParam.h"
#include "NoxSceneDump.h"
#include "NoxSceneGraph.h"
#include "NoxServices.h"
#include "SceneCheck.h"
#include "TestPaths.h"
#include "native_export/NoxToTarvexTranslator.h"
#include "native_export/NoxWriteAction.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using W = NativeFixtureWriter;

const std::vector<float> kTri = {0, 0, 0, 1, 0, 0, 0, 1, 0};
const std::vector<float> kSquare = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};

void triangle(W& w)
{
    w.rec("FACESET ").points(kTri).intArray({}).intArray({0, 3}).intArray({0, 1, 2}).end();
}

void square(W& w)
{
    w.rec("FACESET ").points(kSquare).intArray({}).intArray({0, 4}).intArray({0, 1, 2, 3}).end();
}

void line(W& w)
{
    w.rec("PLSET   ").points({0, 0, 0, 1, 0, 0, 2, 1, 0}).intArray({0, 3}).intArray({0}).end();
}

void shape(W& w, const std::u16string& name, const std::function<void(W&)>& geometry)
{
    w.rec("SHAPEU2 ").nameU2(name);
    geometry(w);
    w.end().leaf("ENDSHAPE");
}

// A history shape as the writers send it: its record, the control block of
// its inputs, and optionally its evaluated geometry.
void history(W& w, const std::u16string& name, const std::function<void(W&)>& record,
             const std::vector<std::function<void(W&)>>& inputs, const std::function<void(W&)>& evaluated = {})
{
    w.rec("SHAPEU2 ").nameU2(name);
    record(w);
    w.rec("CTRL    ").i(int(inputs.size()));
    for (std::size_t i = 0; i < inputs.size(); ++i)
        shape(w, u"in" + std::u16string(1, char16_t(u'0' + i)), inputs[i]);
    w.end().leaf("ENDCTRL ");
    if (evaluated) {
        w.rec("BEGDGGEO");
        evaluated(w);
        w.end().leaf("ENDDGGEO");
    }
    w.end().leaf("ENDSHAPE");
}

struct Case {
    const char* name;
    std::function<void(W&)> body;
    const char* tree;
};

std::string build(const std::function<void(W&)>& body, bool clearText)
{
    W w(clearText);
    body(w);
    w.eof();
    return w.content();
}

// Reads bytes into a fresh scene; the dump, or the scene check's fault.
std::string readTree(const std::string& bytes, bool* ok = nullptr)
{
    NoxSceneGraph scene;
    NoxFromNoxTranslator builder(scene);
    const noxtest::NativeParse p = noxtest::parseNative(bytes, builder);
    if (ok)
        *ok = p.ok;
    const std::string fault = noxtest::checkScene(scene);
    return fault.empty() ? NoxSceneDump::describe(scene) : "scene check: " + fault;
}

const Case kCases[] = {
    {"ArcCSA",
     [](W& w) {
         history(w, u"arc", [](W& r) { r.rec("ARCCSA2 ").i(1).i(2).floats({1, 0, 0}).floats({0, 1, 0}).floats({0, 0, 2}).f(3).end(); },
                 {line});
     },
     "shape NoxArcCircleCSA \"arc\" arc=1,2 p0=(1 0 0) p1=(0 1 0) angle=3 normal=(0 0 2)\n"
     "  shape polylines \"in0\" points=3 polylines=1\n"
     "groups=0 shapes=2 instances=0 layers=1 materials=0\n"},
    {"ArcSEIAndSET",
     [](W& w) {
         history(w, u"sei", [](W& r) { r.rec("ARCSEI  ").i(1).i(2).floats({1, 2, 3}).floats({4, 5, 6}).floats({7, 8, 9}).end(); },
                 {});
         history(w, u"set", [](W& r) { r.rec("ARCSET  ").i(3).i(4).floats({1, 2, 3}).floats({4, 5, 6}).floats({7, 8, 9}).end(); },
                 {});
     },
     "shape NoxArcCircleSEI \"sei\" arc=1,2 p0=(1 2 3) p1=(4 5 6) p2=(7 8 9)\n"
     "shape NoxArcCircleSET \"set\" arc=3,4 p0=(1 2 3) p1=(4 5 6) tangent=(7 8 9)\n"
     "groups=0 shapes=2 instances=0 layers=1 materials=0\n"},
    {"Bend",
     [](W& w) {
         history(w, u"bend", [](W& r) { r.rec("BEND2   ").bytes({0x05, 0, 0}).i(2).end(); }, {triangle});
         history(w, u"old", [](W& r) { r.rec("BEND    ").bytes({}).end(); }, {triangle});
     },
     "shape NoxBendShape \"bend\" plane=2 pointFlags=101\n"
     "  shape faceset \"in0\" points=3 faces=1\n"
     "shape NoxBendShape \"old\" plane=1\n"
     "  shape faceset \"in0\" points=3 faces=1\n"
     "groups=0 shapes=4 instances=0 layers=1 materials=0\n"},
    {"SimpleKinds",
     [](W& w) {
         history(w, u"bump", [](W& r) { r.rec("BUMP    ").f(1).f(2).floatArray({3, 4}).end(); }, {});
         history(w, u"ds", [](W& r) { r.rec("DBLSWEE2").i(1).i(0).i(1).end(); }, {});
         history(w, u"dsOld", [](W& r) { r.rec("DBLSWEEP").i(1).i(1).end(); }, {});
         history(w, u"gordon", [](W& r) { r.rec("GORDON  ").i(1).i(1).end(); }, {line, line});
         history(w, u"mm", [](W& r) { r.rec("MMANIF  ").i(5).end(); }, {});
         history(w, u"nffd", [](W& r) { r.rec("NFFD    ").i(1).ints({2, 3, 4}).ints({5, 6, 7}).end(); }, {});
         history(w, u"ns", [](W& r) { r.rec("NSIDED  ").i(2).end(); }, {line, line});
     },
     "shape NoxBumpShape \"bump\" low=1 high=2 coeff=[3 4]\n"
     "shape NoxDoubleSweepShape \"ds\" up=1 down=0 staticBase=1\n"
     "shape NoxDoubleSweepShape \"dsOld\" up=1 down=1 staticBase=0\n"
     "shape NoxGordonShape \"gordon\" curvesU=1 curvesV=1\n"
     "  shape polylines \"in0\" points=3 polylines=1\n"
     "  shape polylines \"in1\" points=3 polylines=1\n"
     "shape NoxMakeManifoldShape \"mm\"\n"
     "shape NoxNFFDShape \"nffd\" type=1 degrees=[2 3 4] ranges=[5 6 7]\n"
     "shape NoxNSidedShape \"ns\" curves=2\n"
     "  shape polylines \"in0\" points=3 polylines=1\n"
     "  shape polylines \"in1\" points=3 polylines=1\n"
     "groups=0 shapes=11 instances=0 layers=1 materials=0\n"},
    {"Ruled",
     [](W& w) {
         history(w, u"r3", [](W& r) {
             r.rec("RULED3  ").i(1).i(0).i(1).i(2).intArray({3, 4}).intArray({1}).intArray({}).intArray({2});
             r.floatArray({1}).f(1).f(2).end();
         }, {line, line});
         history(w, u"r", [](W& r) { r.rec("RULED   ").i(1).i(1).end(); }, {});
     },
     "shape NoxRuledSurfaceShape \"r3\" up=1 down=0 closure=1 degree=2 refPoints=[3 4]\n"
     "  shape polylines \"in0\" points=3 polylines=1\n"
     "  shape polylines \"in1\" points=3 polylines=1\n"
     "shape NoxRuledSurfaceShape \"r\" up=1 down=1 closure=0 degree=1 refPoints=[]\n"
     "groups=0 shapes=4 instances=0 layers=1 materials=0\n"},
    {"MoreKinds",
     [](W& w) {
         history(w, u"soften", [](W& r) { r.rec("SOFTEN  ").i(1).i(2).i(1).f(0.5f).end(); }, {});
         history(w, u"sph", [](W& r) { r.rec("SPHERIZE").f(0.75f).end(); }, {});
         history(w, u"sweep", [](W& r) { r.rec("SWEEPC  ").i(3).i(1).i(0).floatArray({1, 2}).end(); }, {line, line});
         history(w, u"thick", [](W& r) { r.rec("THICK   ").i(1).f(2.5f).i(3).i(4).end(); }, {});
         history(w, u"wrap", [](W& r) { r.rec("WRAP    ").f(1).f(2).f(3).f(4).floats({0, 0, 1}).f(5).f(6).f(7).i(8).i(9).end(); }, {});
     },
     "shape NoxSoftenShape \"soften\" mode=1 level=2 freeze=1 coeff=0.5\n"
     "shape NoxSpherizeShape \"sph\" coeff=0.75\n"
     "shape NoxSweepShape \"sweep\"\n"
     "  shape polylines \"in0\" points=3 polylines=1\n"
     "  shape polylines \"in1\" points=3 polylines=1\n"
     "shape NoxThickShape \"thick\" type=1 thickness=2.5 plane=3 points=4\n"
     "shape NoxWrapShape \"wrap\" interval=[1 2 3 4] origin=(0 0 1) radius=5 height=6 altitude=7 plane=8 mode=9\n"
     "groups=0 shapes=7 instances=0 layers=1 materials=0\n"},
    {"Smoothings",
     [](W& w) {
         history(w, u"chaikin", [](W& r) {
             r.rec("SMOOC   ").i(2).i(3).floatArray({0.5f}).bytes({1}).floatArray({}).bytes({}).end();
         }, {line});
         history(w, u"cc", [](W& r) {
             r.rec("SMOOS   ").i(1).i(2).floatArray({0.5f, 1}).bytes({1, 0}).floatArray({1, 2}).bytes({0x0a, 0});
             r.floatArray({4}).bytes({1}).end();
             r.rec("CCPACKED").i(1).i(1).i(2).points({0, 0, 1, 0, 0, 2}).intArray({}).end();
         }, {square});
         history(w, u"fillet6", [](W& r) {
             r.rec("SMOOS   ").i(6).i(1).floatArray({}).bytes({}).floatArray({}).bytes({}).floatArray({}).bytes({}).end();
         }, {square});
         history(w, u"fillet", [](W& r) {
             r.rec("FILLETS ").i(3).floatArray({1}).bytes({1}).floatArray({2}).bytes({2}).floatArray({3});
             r.bytes({1}).floatArray({4, 5, 6, 7, 8, 9}).end();
         }, {square});
     },
     "shape NoxChaikinShape \"chaikin\" range=3 alphas=[0.5] pointFlags=1\n"
     "  shape polylines \"in0\" points=3 polylines=1\n"
     "shape NoxCatmullClarkShape \"cc\" range=2 alphas=[0.5 1] pointFlags=10 betas=[1 2] edgeFlags=01 "
     "gammas=[4] faceFlags=1 displacements=0,2\n"
     "  shape faceset \"in0\" points=4 faces=1\n"
     "shape NoxFilletSurfaceShape \"fillet6\" range=1 radii=[]\n"
     "  shape faceset \"in0\" points=4 faces=1\n"
     "shape NoxFilletSurfaceShape \"fillet\" range=3 alphas=[1] pointFlags=1 betas=[2] edgeFlags=0 gammas=[3] "
     "faceFlags=1 radii=[(4 5) (6 7) (8 9)]\n"
     "  shape faceset \"in0\" points=4 faces=1\n"
     "groups=0 shapes=8 instances=0 layers=1 materials=0\n"},
    {"TextTwiceBeforeItsGroupAndEightBitText",
     [](W& w) {
         w.rec("TEXTU2  ").nameU2(u"First").nameU2(u"Font").i(1).i(0).i(1).name("c").f(1).f(2).name("d");
         w.floats({0, 0, 1}).i(4).end();
         w.rec("TEXTU2  ").nameU2(u"Hi").nameU2(u"Font").i(0).i(1).i(0).name("left").f(2).f(0.5f).name("none");
         w.floats({1, 2, 3}).i(5).end();
         w.rec("GROUPU2 ").nameU2(u"letters").i(1);
         shape(w, u"H", triangle);
         w.end().leaf("ENDGROUP");
         w.rec("TEXT    ").name("Lo").name("Sans").i(1).i(1).i(0).name("right").f(1).f(0).name("flat");
         w.floats({0, 0, 0}).i(3).end();
         w.rec("GROUP   ").name("more").i(1);
         shape(w, u"L", triangle);
         w.end().leaf("ENDGROUP");
     },
     "group \"letters\" text=\"Hi\" font=\"Font\" bold=0 italic=1 nurbs=0 alignment=\"left\" scale=2 depth=0.5 "
     "bevel=\"none\" origin=(1 2 3) tesselation=5\n"
     "  shape faceset \"H\" points=3 faces=1\n"
     "group \"more\" text=\"Lo\" font=\"Sans\" bold=1 italic=1 nurbs=0 alignment=\"right\" scale=1 depth=0 "
     "bevel=\"flat\" origin=(0 0 0) tesselation=3\n"
     "  shape faceset \"L\" points=3 faces=1\n"
     "groups=2 shapes=2 instances=0 layers=1 materials=0\n"},
    {"EvaluatedGeometryStaysWithItsShape",
     [](W& w) {
         history(w, u"bump", [](W& r) { r.rec("BUMP    ").f(1).f(2).floatArray({}).end(); }, {triangle}, square);
         // Refused records keep no evaluated geometry: it is skipped.
         history(w, u"union", [](W& r) { r.rec("BOOLSPS ").i(0).end(); }, {triangle}, square);
     },
     "shape faceset \"bump\" points=4 faces=1 history=NoxBumpShape low=1 high=2 coeff=[]\n"
     "  shape faceset \"in0\" points=3 faces=1\n"
     "shape faceset \"in0\" points=3 faces=1\n"
     "groups=0 shapes=3 instances=0 layers=1 materials=0\n"},
    {"RecordsThatOutrunTheirInputsLeaveThemOrdinary",
     [](W& w) {
         history(w, u"gordon", [](W& r) { r.rec("GORDON  ").i(2).i(1).end(); }, {line, line});
         history(w, u"ns", [](W& r) { r.rec("NSIDED  ").i(3).end(); }, {line});
         history(w, u"bend", [](W& r) { r.rec("BEND2   ").bytes({0x0f, 0, 0, 0}).i(1).end(); }, {triangle});
         history(w, u"cc", [](W& r) {
             r.rec("SMOOS   ").i(1).i(1).floatArray({}).bytes({}).floatArray({1, 2, 3, 4, 5}).bytes({});
             r.floatArray({}).bytes({}).end();
         }, {square});
         history(w, u"kind", [](W& r) {
             r.rec("SMOOS   ").i(12).i(1).floatArray({}).bytes({}).floatArray({}).bytes({}).floatArray({}).bytes({}).end();
         }, {square});
         history(w, u"gordonNegative", [](W& r) { r.rec("GORDON  ").i(-1).i(1).end(); }, {line});
         history(w, u"kept", [](W& r) { r.rec("NSIDED  ").i(1).end(); }, {line});
     },
     "shape polylines \"in0\" points=3 polylines=1\n"
     "shape polylines \"in1\" points=3 polylines=1\n"
     "shape polylines \"in0\" points=3 polylines=1\n"
     "shape faceset \"in0\" points=3 faces=1\n"
     "shape faceset \"in0\" points=4 faces=1\n"
     "shape faceset \"in0\" points=4 faces=1\n"
     "shape polylines \"in0\" points=3 polylines=1\n"
     "shape NoxNSidedShape \"kept\" curves=1\n"
     "  shape polylines \"in0\" points=3 polylines=1\n"
     "groups=0 shapes=9 instances=0 layers=1 materials=0\n"},
};

class HistoryScenes : public testing::TestWithParam<Case> {
protected:
    void SetUp() override { NoxSDK::resetGlobals(); }
    void TearDown() override { NoxSDK::resetGlobals(); }
};

TEST_P(HistoryScenes, ReadIntoTheirHistoryShapes)
{
    for (bool clear : {false, true}) {
        bool ok = false;
        EXPECT_EQ(readTree(build(GetParam().body, clear), &ok), GetParam().tree) << (clear ? "clear text" : "binary");
        EXPECT_TRUE(ok);
    }
}

TEST_P(HistoryScenes, EveryDamagedVariantBuildsASoundScene)
{
    noxtest::DamagedVariantOptions options;
    options.maxPositions = 150;
    noxtest::forEachDamagedVariant(build(GetParam().body, false), [](const noxtest::DamagedVariant& v) {
        const std::string tree = readTree(std::string(v.bytes));
        ASSERT_EQ(tree.rfind("scene check: ", 0), std::string::npos) << v.what << ": " << tree;
    }, options);
}

// The scene written by the complete native writer and read back: the same
// scene, and a second write equal to the first byte for byte.
std::string writeComplete(NoxSceneGraph& scene, const std::filesystem::path& file)
{
    NoxToTarvexTranslator writer;
    EXPECT_NE(writer.openFile(file.string().c_str(), nullptr, nullptr, "wb", false), nullptr);
    NoxWriteAction action;
    action.setSceneGraph(&scene);
    action.setTranslator(&writer);
    // With the evaluated geometry the history shapes hold.
    action.setExportDGGeomFlag(true);
    PyxString base(file.string());
    EXPECT_TRUE(action.apply(base));
    EXPECT_TRUE(writer.finishFile());
    return noxtest::readFileBytes(file);
}

TEST_P(HistoryScenes, RoundTripThroughTheCompleteWriter)
{
    NoxSceneGraph first;
    {
        NoxFromNoxTranslator builder(first);
        ASSERT_TRUE(noxtest::parseNative(build(GetParam().body, false), builder).ok);
    }
    const auto dir = noxtest::tempDir();
    const std::string bytes = writeComplete(first, dir / "first.mrv");
    NoxSceneGraph second;
    {
        NoxFromNoxTranslator builder(second);
        ASSERT_TRUE(noxtest::parseNative(bytes, builder).ok);
    }
    EXPECT_EQ(NoxSceneDump::describe(second), NoxSceneDump::describe(first));
    EXPECT_EQ(writeComplete(second, dir / "second.mrv"), bytes);
}

// NOX_WRITE_FUZZ_CORPUS=1 adds each fixture to the native fuzz seeds.
TEST_P(HistoryScenes, SeedsTheFuzzCorpus)
{
    if (!std::getenv("NOX_WRITE_FUZZ_CORPUS"))
        GTEST_SKIP() << "NOX_WRITE_FUZZ_CORPUS not set";
    const auto dir = std::filesystem::path(NOX_SOURCE_DIR) / "Fuzz" / "corpus" / "native";
    for (bool clear : {false, true})
        noxtest::writeFileBytes(dir / (std::string("seed-History") + GetParam().name + (clear ? "-text" : "-binary")),
                                build(GetParam().body, clear));
}

INSTANTIATE_TEST_SUITE_P(Builder, HistoryScenes, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

class HistoryBuilder : public testing::Test {
protected:
    void SetUp() override { NoxSDK::resetGlobals(); }
    void TearDown() override { NoxSDK::resetGlobals(); }
    NoxSceneGraph scene;
};

TEST_F(HistoryBuilder, RefusalsSayWhy)
{
    NoxFromNoxTranslator b(scene);
    EXPECT_FALSE(b.smoothCurve(12, 0, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr));
    EXPECT_FALSE(b.bend(2, nullptr, 1));
    EXPECT_FALSE(b.gordon(1, -1));
    const auto& log = NoxSdkLog::getLines();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "NoxFromNoxTranslator: SMOOC record refused (unknown smoothing kind); its input nodes stay "
                      "ordinary nodes\n");
    EXPECT_EQ(scene.getRoot()->getNumChildren(), 0);
}

TEST_F(HistoryBuilder, CatmullClarkDisplacementsReachItsAlgorithm)
{
    NoxFromNoxTranslator b(scene);
    ASSERT_TRUE(b.smoothSurface(1, 2, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr));
    const float v[6] = {0, 0, 1, 0, 2, 0};
    const int runs[2] = {1, 2};
    ASSERT_TRUE(b.catmullClarkPackedPointsDisp(1, 3, 4, 2, v, 2, runs));
    ASSERT_TRUE(b.catmullClarkPointsDisp(2, 2, v));
    // An entry that does not fit its count is dropped from the algorithm.
    const int bad[1] = {7};
    ASSERT_TRUE(b.catmullClarkPackedPointsDisp(3, 2, 4, 1, v, 1, bad));
    const auto* cc = kCast<NoxCatmullClarkShape>(scene.getRoot()->getChild(0));
    ASSERT_NE(cc, nullptr);
    const PyxArray<PyxArray<Vector3f>>& levels = cc->getAlgo().getPointsDisp();
    ASSERT_EQ(levels.size(), 4u);
    EXPECT_TRUE(levels[0].empty());
    EXPECT_EQ(levels[1], (PyxArray<Vector3f>{{0, 0, 0}, {0, 0, 1}, {0, 2, 0}, {0, 0, 0}}));
    EXPECT_EQ(levels[2], (PyxArray<Vector3f>{{0, 0, 1}, {0, 2, 0}}));
    EXPECT_TRUE(levels[3].empty());
    ASSERT_EQ(NoxSdkLog::getLines().size(), 1u);
}

TEST_F(HistoryBuilder, TypeNamesMakeOnlyTheirKind)
{
    NoxFromNoxTranslator b(scene);
    // Registered, but no node: nothing is made or placed.
    EXPECT_FALSE(b.shapeType("NoxBoolParam"));
    EXPECT_EQ(scene.getRoot()->getNumChildren(), 0);
    EXPECT_TRUE(b.shapeType("NoxGordonShape"));
    EXPECT_TRUE(b.beginParamList(1, false, "", 0, ""));
    // Registered, but no list.
    EXPECT_FALSE(b.beginParamList(1, true, "l", 0, "NoxGordonShape"));
    EXPECT_TRUE(b.beginParamList(1, true, "l", 0, "NoxMultiParam"));
    EXPECT_TRUE(b.endParamList());
    EXPECT_TRUE(b.endParamList());
    EXPECT_EQ(NoxSceneDump::describe(scene), "shape NoxGordonShape \"\" params=1 curvesU=0 curvesV=0\n"
                                             "groups=0 shapes=1 instances=0 layers=1 materials=0\n");
}

TEST_F(HistoryBuilder, EnumerationsPairUp)
{
    NoxFromNoxTranslator b(scene);
    EXPECT_TRUE(b.shapeType("NoxDynamicShape"));
    EXPECT_FALSE(b.endParamEnumList());
    EXPECT_TRUE(b.beginParamEnumList(1, 0));
    EXPECT_TRUE(b.paramString("dropped"));
    // A second beginning releases the first, with a log line.
    EXPECT_TRUE(b.beginParamEnumList(1, 1));
    EXPECT_TRUE(b.paramString("kept"));
    EXPECT_TRUE(b.endParamEnumList());
    const NoxNode* n = scene.getRoot()->getChild(0);
    ASSERT_EQ(n->getParamContainer().getNumParams(), 1);
    const auto* e = kCast<const NoxEnumParam>(n->getParamContainer().getParam(0));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->getValueAsInt(), 1);
    ASSERT_EQ(e->getNumEnumStrings(), 1);
    EXPECT_EQ(std::string(e->getEnumString(0)), "kept");
    EXPECT_EQ(NoxSdkLog::getLines().size(), 1u);
}

} // namespace
