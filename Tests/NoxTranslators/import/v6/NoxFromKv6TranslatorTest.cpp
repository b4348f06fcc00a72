// The version-6 scene builder: what generated fixtures import as (scene
// dumps, golden for the every-kind file, NOX_UPDATE_GOLDEN=1 rewrites it),
// the complete native writer's round trip, the damaged-file sweep, and the
// rules of materials, knots, group visibility and history shapes.
#include "DamagedVariants.h"
#include "Ilvo6Fixtures.h"
#include "NativeFixtures.h"
#include "NoxFromNoxTranslator.h"
#include "NoxHistoryShapes.h"
#include "NoxMaterial.h"
#include "NoxSceneDump.h"
#include "NoxSceneGraph.h"
#include "NoxServices.h"
#include "SceneCheck.h"
#include "TestPaths.h"
#include "import/v6/Ilvo6Layout.h"
#include "import/v6/Ilvo6Parser.h"
#include "import/v6/NoxFromKv6Translator.h"
#include "native_export/NoxToTarvexTranslator.h"
#include "native_export/NoxWriteAction.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
namespace L = Ilvo6Layout;

// Parses the bytes straight from memory and returns the text dump that the tests compare. The
// scene belongs to the caller because it must outlive the builder, which exists only inside this
// call. A failed parse or an unsound scene is recorded without stopping, so the dump is still
// returned and shows how far the import got.
std::string import(const std::string& file, NoxSceneGraph& scene)
{
    NoxFromKv6Translator builder(scene);
    Ilvo6Parser parser(builder);
    EXPECT_TRUE(parser.parseBuffer(file.data(), file.size(), "/dir/"));
    EXPECT_SCENE_OK(scene);
    return NoxSceneDump::describe(scene);
}

// For tests that need only the text. The globals are reset before the scene is created, because
// the material server and the log are shared by the whole process and would otherwise carry
// entries over from an earlier import.
std::string dumpOf(const std::string& file)
{
    NoxSDK::resetGlobals();
    NoxSceneGraph scene;
    return import(file, scene);
}

// Each element is a callable that writes itself into the writer, so the order of the vector is the
// order of the top-level shapes in the file and in the dump.
std::string fileOf(const std::vector<v6fix::Element>& top, int version = 600)
{
    Ilvo6FixtureWriter w(version);
    for (const v6fix::Element& e : top)
        writeTopShape(w, e);
    return w.finish();
}

// Two-point lines told apart by name in the dumps, which print names and counts but no
// coordinates. kAfter is put behind a record under test to show that reading goes on at the right
// place.
const v6fix::Element kA = v6fix::geomElement(v6fix::polyline("A", {0, 0, 0, 1, 0, 0}));
const v6fix::Element kB = v6fix::geomElement(v6fix::polyline("B", {0, 0, 0, 0, 1, 0}));
const v6fix::Element kC = v6fix::geomElement(v6fix::polyline("C", {0, 0, 0, 0, 0, 1}));
const v6fix::Element kAfter = v6fix::geomElement(v6fix::polyline("After", {0, 0, 0, 2, 0, 0}));

// Wraps a history in a geometry record of its own. The controls are the inputs of the operation,
// the code selects it, and the callback writes the fields that belong to that code, in file order.
// The callback may be null, as for the unknown code. The last flag marks the record as a surface,
// which decides how smoothing modes are read.
v6fix::Element historyOf(const std::string& name, const std::vector<v6fix::Element>& controls, int code,
                         const std::function<void(V6Bytes&)>& fields, bool surface = false)
{
    return v6fix::geomElement(v6fix::historyRecord(name, v6fix::history(controls, code, fields), surface));
}

} // namespace

TEST(NoxFromKv6Translator, EveryKindFileMatchesItsGoldenScene)
{
    NoxSDK::resetGlobals();
    NoxSceneGraph scene;
    const std::string dump = import(v6fix::everyKindFile(), scene);
    const fs::path golden = fs::path(NOX_SOURCE_DIR) / "Tests/NoxTranslators/import/v6/golden/every-kind.scene";
    // Rewriting comes before the comparison, so an update run compares the dump with the file it
    // has just written. Look at the difference in the golden file itself, since such a run cannot
    // show a regression.
    if (std::getenv("NOX_UPDATE_GOLDEN"))
        noxtest::writeFileBytes(golden, dump);
    EXPECT_EQ(dump, noxtest::readFileBytes(golden));
    // The log keeps the sweep line as hosts compare it.
    const auto& log = NoxSdkLog::getLines();
    // The match is on the complete string with its newline, so a change of spacing, of the number
    // of decimals or of the spelling in the message fails here.
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "Sweep: orient=1 mode=3, dblSeepMode=0, scale=1.500000, closeBot=0, closeTop=0\n"),
              log.end());
    // The material is colour times intensity; its textures build nothing.
    const NoxMaterial* m = NoxMaterialServer::getMaterialFromName(KString::from8Bit("Painted"));
    ASSERT_NE(m, nullptr);
    EXPECT_FLOAT_EQ(m->getDiffuse().x, 0.03125f * 0.34375f);
    EXPECT_FLOAT_EQ(m->getAmbient().y, 0.25f * 0.3125f);
    EXPECT_FLOAT_EQ(m->getSpecular().z, 0.5f * 0.375f);
    EXPECT_FLOAT_EQ(m->getShininess(), 0.40625f);
    EXPECT_FLOAT_EQ(m->getTransparency(), 0.5f);
    for (int i = 0; i < m->getNumTextureChannels(); ++i)
        EXPECT_EQ(m->getTexture(i), nullptr);
}

namespace {

// Writes the scene to disk through the write action and returns the bytes. The order matters: the
// translator needs its open file before the action is applied, and finishFile must come before the
// file is read back, or the bytes could be incomplete.
std::string writeComplete(NoxSceneGraph& scene, const fs::path& file)
{
    NoxToTarvexTranslator writer;
    EXPECT_NE(writer.openFile(file.string().c_str(), nullptr, nullptr, "wb", false), nullptr);
    NoxWriteAction action;
    action.setSceneGraph(&scene);
    action.setTranslator(&writer);
    PyxString base(file.string());
    EXPECT_TRUE(action.apply(base));
    EXPECT_TRUE(writer.finishFile());
    return noxtest::readFileBytes(file);
}

} // namespace

// Compares dumps, not bytes: a scene written and read again must describe itself exactly as the
// imported one did. What NoxSceneDump does not print is therefore not covered here.
TEST(NoxFromKv6Translator, RoundTripThroughTheCompleteNativeWriter)
{
    NoxSDK::resetGlobals();
    NoxSceneGraph first;
    const std::string dump = import(v6fix::everyKindFile(), first);
    const std::string bytes = writeComplete(first, noxtest::tempDir() / "scene.mrv");
    NoxSceneGraph second;
    {
        // The inner scope destroys the builder before the scene is checked, so the check sees the
        // scene as a caller would keep it.
        NoxFromNoxTranslator builder(second);
        ASSERT_TRUE(noxtest::parseNative(bytes, builder).ok);
    }
    EXPECT_SCENE_OK(second);
    EXPECT_EQ(NoxSceneDump::describe(second), dump);
}

// A NURBS surface is tessellated as it becomes a B-rep, the costliest step
// by far: its damaged variants are swept in a file of its own, with fewer
// positions, so that the sweep stays within seconds under the sanitizers.
TEST(NoxFromKv6Translator, DamagedFilesBuildSoundScenes)
{
    // A small but valid patch, so that failures come from the damage alone. Degrees 1 and 2 with 2
    // and 3 control points need 1 + 2 + 1 = 4 and 2 + 3 + 1 = 6 knots, and 2 * 3 = 6 points give
    // 18 coordinates and 6 weights.
    V6Geom patch;
    patch.name = "Patch";
    patch.surfaceNurbs = V6SurfaceNurbs{1, 2, 2, 3, {0, 0, 1, 1}, {0, 0, 0, 1, 1, 1},
                                        {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 1, 0, 2, 0, 1, 2, 1}, {1, 1, 1, 1, 1, 1}};
    struct Sweep {
        std::string file;
        std::size_t positions;
    } sweeps[] = {{v6fix::everyKindFile(false), 150}, {fileOf({v6fix::geomElement(patch)}), 4}};
    for (const Sweep& s : sweeps) {
        noxtest::DamagedVariantOptions options;
        // The cost grows with the number of positions tried: up to 150 for the cheap file but only
        // 4 for the patch.
        options.maxPositions = s.positions;
        noxtest::forEachDamagedVariant(
            s.file,
            [&](const noxtest::DamagedVariant& v) {
                NoxSDK::resetGlobals();
                NoxSceneGraph scene;
                {
                    NoxFromKv6Translator builder(scene);
                    Ilvo6Parser parser(builder);
                    // The result is ignored on purpose: a damaged file may be refused or accepted,
                    // and both are fine as long as the scene left behind is sound.
                    parser.parseBuffer(v.bytes.data(), v.bytes.size(), "/dir/");
                }
                ASSERT_SCENE_OK(scene) << v.what;
            },
            options);
    }
}

TEST(NoxFromKv6Translator, MaterialsTakeIdsInOrderAndLeaveTheCallersColours)
{
    NoxSDK::resetGlobals();
    NoxSceneGraph scene;
    NoxFromKv6Translator builder(scene);
    const float c1[3] = {0.5f, 0.5f, 0.5f}, c2[3] = {1, 1, 1}, c3[3] = {0.25f, 0.5f, 1};
    // All three get the same arrays. If the builder wrote the scaled colours back into them, M1
    // would be scaled twice: its specular z would be 1 * 2 * 2 = 4 and not the 2 expected below.
    for (const char* name : {"M0", "M1", "M2"})
        EXPECT_TRUE(builder.material(name, c1, 0.5f, c2, 0.25f, c3, 2, 0.75f, 0, 0, 0, c1, c1, c1, 0, 0, 0, 0, 1,
                                     0.125f, 0, 0, 0, 0));
    EXPECT_EQ(c1[0], 0.5f);
    EXPECT_EQ(c3[2], 1.0f);
    const NoxMaterial* m1 = NoxMaterialServer::getMaterialFromName(KString::from8Bit("M1"));
    ASSERT_NE(m1, nullptr);
    // The intensity is applied once, whatever the number of materials.
    EXPECT_FLOAT_EQ(m1->getDiffuse().x, 0.25f);
    // 1 * 2 = 2: an intensity above one is kept and not clamped to the colour range.
    EXPECT_FLOAT_EQ(m1->getSpecular().z, 2.0f);
    EXPECT_FLOAT_EQ(m1->getTransparency(), 0.125f);
    // Ids 0, 1, 2: the last one is the current material of the next shape.
    EXPECT_TRUE(builder.beginShape(true, "S"));
    const float xyz[6] = {0, 0, 0, 1, 0, 0};
    // Given inside the open shape and before its geometry, M3 takes the next id, 3, and becomes
    // the shape's material in place of 2. The dump shows this as material=3, with materials=4 for
    // the total.
    EXPECT_TRUE(builder.material("M3", c1, 1, c2, 1, c3, 1, 0, 0, 0, 0, c1, c1, c1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0));
    EXPECT_TRUE(builder.line3D(2, xyz, false));
    builder.endShape();
    EXPECT_EQ(NoxSceneDump::describe(scene), "shape polylines \"S\" material=3 points=2 polylines=1\n"
                                             "groups=0 shapes=1 instances=0 layers=1 materials=4\n");
}

TEST(NoxFromKv6Translator, KnotsAreFoldedAndDividedBySpan)
{
    // The values are the distinct knots after the division and the mults say how often each was
    // repeated, so the mults add up to the length of the knot vector: 3 + 1 + 3 = 7 in the first
    // case.
    struct Case {
        std::vector<float> knots;
        std::vector<float> values;
        std::vector<int> mults;
    } cases[] = {
        // The rule divides by the span: (0, 2, 4) over 4.
        {{0, 0, 0, 2, 4, 4, 4}, {0, 0.5f, 1}, {3, 1, 3}},
        {{0, 0, 1, 1}, {0, 1}, {2, 2}},
        // Divided, not shifted.
        {{2, 2, 4, 4}, {1, 2}, {2, 2}},
        // No span: nothing to divide by.
        {{3, 3, 3, 3}, {3}, {4}},
    };
    for (const Case& c : cases) {
        NoxSDK::resetGlobals();
        NoxSceneGraph scene;
        NoxFromKv6Translator builder(scene);
        // For degree 1 a knot vector has two more entries than there are control points, so the
        // count is derived from the knots: 7 knots go with 5 points.
        const int count = int(c.knots.size()) - 2;
        std::vector<float> cvs;
        // Control points are four floats each, the last being the weight, here 1.
        for (int i = 0; i < count; ++i)
            cvs.insert(cvs.end(), {float(i), 0, 0, 1});
        builder.beginShape(true, "N");
        // The return value is not checked here, as the last case is expected to build nothing. The
        // 7 is an arbitrary range that must reach the curve's data unchanged.
        builder.nurbsCurve(7, 1, count, int(c.knots.size()), c.knots.data(), cvs.data());
        builder.endShape();
        // A refused curve leaves the root without children, so the count is tested before child 0
        // is fetched.
        const auto* curve = scene.getRoot()->getNumChildren() ? kCast<NoxNurbsCurveShape>(scene.getRoot()->getChild(0)) : nullptr;
        if (c.values.size() < 2) {
            // One knot value makes no curve.
            EXPECT_EQ(curve, nullptr);
            continue;
        }
        ASSERT_NE(curve, nullptr);
        const NoxNurbsExt* ext = curve->getNurbsExt();
        EXPECT_EQ(ext->getRange(), 7);
        // Exact comparison of floats is possible because the expected quotients, such as 2 / 4 =
        // 0.5, have exact binary values.
        EXPECT_EQ(std::vector<float>(ext->getForcedParams().begin(), ext->getForcedParams().end()), c.values);
        EXPECT_EQ(std::vector<int>(ext->getNurbsCurveData().getKnotsMult().begin(),
                                   ext->getNurbsCurveData().getKnotsMult().end()),
                  c.mults);
        ASSERT_NE(curve->getControlPolyline(), nullptr);
    }
}

TEST(NoxFromKv6Translator, GroupVisibilityIsPerGroup)
{
    // The last argument makes the line invisible; it defaults to visible for the other lines.
    const v6fix::Element hidden = v6fix::geomElement(v6fix::polyline("H", {0, 0, 0, 1, 0, 0}, false));
    auto group = [](const std::string& name, std::vector<v6fix::Element> children) {
        // The name and the children are captured by value: they are parameters of the outer lambda
        // and gone by the time the writer calls the returned element. The child count goes into
        // the file ahead of the children, so it must equal the number the callback writes.
        return [name, children](Ilvo6FixtureWriter& w) {
            writeGroup(
                w, int(children.size()),
                [&children](Ilvo6FixtureWriter& c) {
                    for (const auto& e : children)
                        e(c);
                },
                name);
        };
    };
    // A hidden inner group after a visible shape leaves its group visible.
    EXPECT_EQ(dumpOf(fileOf({group("Outer", {kA, group("Inner", {hidden})})})),
              "group \"Outer\"\n  shape polylines \"A\" points=2 polylines=1\n  group \"Inner\" hidden\n"
              "    shape polylines \"H\" hidden points=2 polylines=1\ngroups=2 shapes=2 instances=0 layers=1 "
              "materials=0\n");
    // A visible inner group makes its group visible.
    EXPECT_EQ(dumpOf(fileOf({group("Outer", {hidden, group("Inner", {kA})})})),
              "group \"Outer\"\n  shape polylines \"H\" hidden points=2 polylines=1\n  group \"Inner\"\n"
              "    shape polylines \"A\" points=2 polylines=1\ngroups=2 shapes=2 instances=0 layers=1 materials=0\n");
}

TEST(NoxFromKv6Translator, SweepOptionsFollowTheMode)
{
    // Only the mode field of the sweep record varies. The options combine bit by bit: mode 0x13 is
    // 0x03 together with 0x10, and 53 | 22 = 55. Bit 16 is set in each expected option, even for
    // mode 0.
    struct Case {
        int mode;
        int option;
    } cases[] = {{0, 16}, {0x01, 52}, {0x03, 53}, {0x10, 22}, {0x40, 23}, {0x13, 55}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        NoxSDK::resetGlobals();
        NoxSceneGraph scene;
        import(fileOf({historyOf("S", {kA, kB}, L::kSweep,
                                 [&c](V6Bytes& f) { f.i32(0).i32(c.mode).i32(0).f32(1).i32(L::kCloseBottom); })}),
               scene);
        // Stops the test when the record was not built as a single shape, since the next line
        // fetches child 0.
        ASSERT_EQ(scene.getRoot()->getNumChildren(), 1);
        const auto* s = kCast<NoxSweepShape>(scene.getRoot()->getChild(0));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->getOption(), c.option);
        EXPECT_TRUE(s->isBottomClosed());
        EXPECT_FALSE(s->isTopClosed());
        // Both inputs, A and B, stay in the scene as children of the sweep.
        EXPECT_EQ(s->getNumChildren(), 2);
    }
}

TEST(NoxFromKv6Translator, CapsFromTheRecordsFaces)
{
    // Each face is its number of corners followed by that many indices. This is nine quads and a
    // closing triangle that starts at point 0.
    const int tenFaces[] = {4, 0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 0, 1, 2, 3,
                            4, 0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 0, 1, 2, 3, 3, 0, 5, 6};
    // One quad, then a triangle that starts at point 1.
    const int lastAtOne[] = {4, 0, 1, 2, 3, 3, 1, 5, 6};
    using P = std::pair<bool, bool>;
    // The result depends on how many faces exceed the first argument. Two extra, 10 - 8, mean both
    // caps.
    EXPECT_EQ(NoxFromKv6Translator::capsFromFaces(8, 10, tenFaces), P(true, true));
    // With one extra face, the first index of the last face decides: 0 gives the first cap, and 1,
    // as in the next check, gives the second.
    EXPECT_EQ(NoxFromKv6Translator::capsFromFaces(9, 10, tenFaces), P(true, false));
    EXPECT_EQ(NoxFromKv6Translator::capsFromFaces(1, 2, lastAtOne), P(false, true));
    // Five extra faces fit neither pattern, so no cap is assumed.
    EXPECT_EQ(NoxFromKv6Translator::capsFromFaces(5, 10, tenFaces), P(false, false));
    // With no faces the array may be null.
    EXPECT_EQ(NoxFromKv6Translator::capsFromFaces(0, 0, nullptr), P(false, false));
}

TEST(NoxFromKv6Translator, RefusedHistoryKeepsTheRecordsGeometryAndTheShapesAfterIt)
{
    // The geometry stored in the record itself, a two-point line named H, takes the place of the
    // refused history. After must follow it, which shows that the refused record's fields were
    // skipped in full.
    const std::string fallback = "shape polylines \"H\" points=2 polylines=1\n"
                                 "shape polylines \"After\" points=2 polylines=1\n"
                                 "groups=0 shapes=2 instances=0 layers=1 materials=0\n";
    // Each record is readable but cannot be built. The gordon one asks for 2 + 3 = 5 curves and
    // has 3 inputs, and the double sweep is marked by the 1 in its third field but has two inputs.
    // The unknown code writes no fields at all.
    struct Case {
        const char* what;
        v6fix::Element record;
    } cases[] = {
        {"gordon with fewer inputs than curves",
         historyOf("H", {kA, kB, kC}, L::kGordon, [](V6Bytes& f) { f.i32(0).i32(0).i32(2).i32(3).u8(0).u8(0).raw(std::string(6 * 72, '\0')); })},
        {"extrude of one input", historyOf("H", {kA}, L::kExtrude, [](V6Bytes& f) { f.i32(0).pt(0, 0, 1).i32(0); })},
        {"double sweep of two inputs",
         historyOf("H", {kA, kB}, L::kSweep, [](V6Bytes& f) { f.i32(0).i32(0).i32(1).f32(1).i32(0); })},
        {"smoothing of no known mode", historyOf("H", {kA}, L::kSmoothing, [](V6Bytes& f) { f.i32(0x1000).i32(1).f32(0).f32(0); })},
        {"unknown history code", historyOf("H", {kA}, 0x77, nullptr)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The helper also expects the parse to succeed, so refusing a history must not make the
        // whole file fail.
        EXPECT_EQ(dumpOf(fileOf({c.record, kAfter})), fallback);
    }
}

TEST(NoxFromKv6Translator, HistoryShapes)
{
    V6Geom mesh = v6fix::square("M");
    const v6fix::Element meshElement = v6fix::geomElement(mesh);
    // 200 points, far more than the two values stamped on the nested record, so that taking the
    // count from the wrong shape would show.
    std::vector<float> longLine;
    for (int i = 0; i < 200; ++i)
        longLine.insert(longLine.end(), {float(i), 0, 0});
    V6Geom nested = v6fix::historyRecord("Inner", v6fix::history({kB, v6fix::geomElement(v6fix::polyline("Long", longLine))},
                                                                 L::kExtrude, [](V6Bytes& f) { f.i32(0).pt(0, 0, 1).i32(0); }));
    // The values are stamped on the record that holds the inner history, not on one of its inputs.
    nested.stamps = {V6Stamp{"subc", "blvr", v6Doubles({7, 8}), 0}};
    const v6fix::Element nestedWithValues = v6fix::geomElement(nested);
    // The diagonal 0-2 is no edge of the square face; 0-3 is its fourth
    // edge, past the two the record lists.
    V6Geom diagonal = v6fix::square("D");
    // Pairs of point indices: two edges, 0-2 and 0-3.
    diagonal.edges = {0, 2, 0, 3};
    const v6fix::Element diagonalElement = v6fix::geomElement(diagonal);
    struct Case {
        const char* what;
        v6fix::Element record;
        std::string dump;
    } cases[] = {
        {"ruled surface keeps the order of its sections",
         historyOf("R", {kC, kA, kB}, L::kRuled, [](V6Bytes& f) { f.i32(0).i32(0).i32(0); }),
         "shape NoxRuledSurfaceShape \"R\" up=0 down=0 closure=0 degree=1 refPoints=[]\n"
         "  shape polylines \"C\" points=2 polylines=1\n  shape polylines \"A\" points=2 polylines=1\n"
         "  shape polylines \"B\" points=2 polylines=1\n"},
        {"Catmull-Clark at the record's level", historyOf("S", {meshElement}, L::kSmoothing, [](V6Bytes& f) {
             // The first field holds the mode bits and the second the level, which comes back as
             // range=3. The betas are one per mesh point, zero when the record stamps no values.
             f.i32(0x02).i32(3).f32(0).f32(0);
         }, true),
         "shape NoxCatmullClarkShape \"S\" range=3 betas=[0 0 0 0]\n  shape faceset \"M\" points=4 faces=1\n"},
        {"Doo-Sabin", historyOf("S", {meshElement}, L::kSmoothing, [](V6Bytes& f) { f.i32(0x01).i32(1).f32(0).f32(0); }, true),
         "shape NoxDooSabinShape \"S\" range=1 betas=[0 0 0 0]\n  shape faceset \"M\" points=4 faces=1\n"},
        {"Loop", historyOf("S", {meshElement}, L::kSmoothing, [](V6Bytes& f) { f.i32(0x08).i32(2).f32(0).f32(0); }, true),
         "shape NoxLoopShape \"S\" range=2 betas=[0 0 0 0]\n  shape faceset \"M\" points=4 faces=1\n"},
        {"butterfly", historyOf("S", {meshElement}, L::kSmoothing, [](V6Bytes& f) { f.i32(0x10).i32(2).f32(0).f32(0); }, true),
         "shape NoxButterflyShape \"S\" range=2 betas=[0 0 0 0]\n  shape faceset \"M\" points=4 faces=1\n"},
        // Bit 0x01 is Doo-Sabin's on a surface only.
        {"cubic curve", historyOf("S", {kA}, L::kSmoothing, [](V6Bytes& f) { f.i32(0x201).i32(3).f32(0).f32(0); }),
         "shape NoxCubicCurveShape \"S\" range=3 alphas=[0 0]\n  shape polylines \"A\" points=2 polylines=1\n"},
        {"crease bit first", historyOf("S", {meshElement}, L::kSmoothing, [](V6Bytes& f) {
             // 0x21 also holds the Doo-Sabin bit 0x01, yet the crease bit 0x20 decides. The square
             // has four edges, which gives the block sizes: 4 * 3 = 12 bytes, then 4 * 4 = 16
             // entries of 12 bytes, 16 bytes, and 16 entries again. The level of 1 appears as
             // range=2.
             f.i32(0x21).i32(1).f32(0).raw(std::string(12, '\0')).raw(std::string(16 * 12 + 16 + 16 * 12, '\0'));
         }, true),
         "shape NoxVeskSurfaceShape \"S\" range=2 edgeFlags=0000\n  shape faceset \"M\" points=4 faces=1\n"},
        {"edges the control lacks or past the record's drop their creases", historyOf("S", {diagonalElement}, L::kSmoothing, [](V6Bytes& f) {
             // Here the record lists two edges, so the blocks are half as long: 2 * 3 = 6 bytes,
             // then 8 entries. Two of the six bytes are set, and edgeFlags=00 shows that neither
             // crease was kept.
             f.i32(0x20).i32(1).f32(0).raw(std::string("\x01\x00\x00\x01\x00\x00", 6));
             f.raw(std::string(8 * 12 + 8 + 8 * 12, '\0'));
         }, true),
         "shape NoxVeskSurfaceShape \"S\" range=2 edgeFlags=00\n  shape faceset \"D\" points=4 faces=1\n"},
        {"Chaikin curve", historyOf("S", {kA}, L::kSmoothing, [](V6Bytes& f) { f.i32(0x100).i32(2).f32(0).f32(0); }),
         "shape NoxChaikinShape \"S\" range=2 alphas=[0 0]\n  shape polylines \"A\" points=2 polylines=1\n"},
        // The vertex values are those of the inner record (two), not one
        // per point of the inner history's last input.
        {"smoothing over a nested history", historyOf("S", {nestedWithValues}, L::kSmoothing, [](V6Bytes& f) {
             f.i32(0x100).i32(2).f32(0).f32(0);
         }),
         "shape NoxChaikinShape \"S\" range=2\n  shape NoxSweepShape \"Inner\"\n"
         "    shape polylines \"B\" points=2 polylines=1\n    shape polylines \"Long\" points=200 polylines=1\n"},
        {"Vesk curve with its vertex values",
         historyOf("S", {v6fix::geomElement([] {
                       V6Geom g = v6fix::polyline("V", {0, 0, 0, 1, 0, 0, 2, 0, 0});
                       // One value per point, in point order: 0.5, 1 and 2 must come back as the
                       // alphas of the curve.
                       g.stamps = {V6Stamp{"subc", "blvr", v6Doubles({0.5, 1, 2}), 0}};
                       return g;
                   }())},
                   L::kSmoothing,
                   [](V6Bytes& f) { f.i32(0x20).i32(4).f32(0).raw(std::string(2 * 3 + 2 * 48 + 2 * 4, '\0')); }),
         "shape NoxVeskCurveShape \"S\" range=4 alphas=[0.5 1 2]\n  shape polylines \"V\" points=3 polylines=1\n"},
        {"interpolated curve", historyOf("S", {kA}, L::kSmoothing, [](V6Bytes& f) { f.i32(0x40).i32(6).f32(0).i32(0); }),
         "shape NoxInterpolatedCurveShape \"S\" range=6\n  shape polylines \"A\" points=2 polylines=1\n"},
        {"nested history: the inner shape is an input of the outer",
         historyOf("Outer", {historyOf("Inner", {kA, kB}, L::kExtrude, [](V6Bytes& f) { f.i32(0).pt(0, 0, 1).i32(0); }), kC},
                   L::kCoons, [](V6Bytes& f) { f.i32(0).i32(0); }),
         "shape NoxNSidedShape \"Outer\" curves=2\n  shape NoxSweepShape \"Inner\"\n"
         "    shape polylines \"A\" points=2 polylines=1\n    shape polylines \"B\" points=2 polylines=1\n"
         "  shape polylines \"C\" points=2 polylines=1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string dump = dumpOf(fileOf({c.record}));
        // Cuts off the closing line of totals, so that a case states only its shape tree.
        dump = dump.substr(0, dump.rfind("groups="));
        EXPECT_EQ(dump, c.dump);
    }
}

TEST(NoxFromKv6Translator, BadCallsBuildNothing)
{
    NoxSDK::resetGlobals();
    NoxSceneGraph scene;
    NoxFromKv6Translator builder(scene);
    const float xyz[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    // The face announces five corners but the array ends after four indices.
    const int pastTheEnd[] = {5, 0, 1, 2, 3};
    // Index 9 lies outside the four points.
    const int outside[] = {3, 0, 1, 9};
    const float cvs[8] = {0, 0, 0, 1, 1, 0, 0, 1};
    const float knots[4] = {0, 0, 1, 1};
    builder.beginShape(true, "S");
    EXPECT_FALSE(builder.indexedFaceSet(4, xyz, 1, 5, pastTheEnd));
    EXPECT_FALSE(builder.indexedFaceSet(4, xyz, 1, 4, outside));
    EXPECT_FALSE(builder.indexedFaceSet(4, nullptr, 1, 4, outside));
    // A line without points is refused even though the pointer is valid.
    EXPECT_FALSE(builder.line3D(0, xyz, false));
    // Degree 3 needs at least four control points, and two points of that degree would need 2 + 3
    // + 1 = 6 knots, not 4.
    EXPECT_FALSE(builder.nurbsCurve(0, 3, 2, 4, knots, cvs));
    // The counts agree here (2 + 1 + 1 = 4 knots each way); the missing control points are the
    // reason to refuse.
    EXPECT_FALSE(builder.nurbsSurface(0, 0, 1, 1, 2, 2, 4, 4, knots, knots, nullptr, true));
    // One point in each direction is too few for degree 1, which needs two.
    EXPECT_FALSE(builder.nurbsSurface(0, 0, 1, 1, 1, 1, 2, 2, knots, knots, cvs, true));
    // History without control primitives.
    EXPECT_FALSE(builder.coons(0, 0));
    EXPECT_FALSE(builder.smoothing(true, 1, nullptr, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr));
    builder.endShape();
    // Closing a shape in which every call was refused must not leave an empty shape in the scene.
    EXPECT_EQ(scene.getRoot()->getNumChildren(), 0);
    // Cameras and spot lights leave no trace.
    const float p[3] = {0, 0, 0};
    EXPECT_FALSE(builder.camera("C", false, p, p, p));
    EXPECT_FALSE(builder.spot(0, 0, 0, 0, 0, 0, 0, 0, 0));
    Vector3f a, b, c;
    float s;
    bool persp;
    // The camera call above must not have set a view. The outputs are left uninitialised because a
    // false result means they are not to be read.
    EXPECT_FALSE(builder.getBuilder().getView(a, b, c, s, persp));
    EXPECT_SCENE_OK(scene);
}
