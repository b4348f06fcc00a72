// Native files read through Ilvo7Parser into the scene builder, compared as
// the host tool prints them; and the sample file that ships with the tool.
//
// NOX_UPDATE_SAMPLES=1 rewrites Tools/samples/sample.nox, truncated.nox and refused.nox
// from the fixture writer (sample.txt, the expected output, is written by
// hand).
#include "Ilvo7Parser.h"
#include "NativeFixtureWriter.h"
#include "NativeFixtures.h"
#include "NoxFromNoxTranslator.h"
#include "NoxGeom.h"
#include "NoxSceneDump.h"
#include "NoxSceneGraph.h"
#include "NoxServices.h"
#include "SceneCheck.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using W = NativeFixtureWriter;

// The folder comes from a path fixed at compile time, so the tests read and rewrite the samples in
// the source tree whatever the working directory is.
const std::filesystem::path kSamples = std::filesystem::path(NOX_SOURCE_DIR) / "Tools" / "samples";

// Nine floats make three points, so the point indices that fit it are 0 to 2. The refusal cases
// below rely on this when they use 3, 9 or -1.
const std::vector<float> kTri = {0, 0, 0, 1, 0, 0, 0, 1, 0};

// The empty first array leaves out the loops by face. The loop starts {0, 3} carry the end as well
// as the start, so the single loop takes corners 0 to 2. The record is opened and closed here, so
// the function works both as the callback of shape() and inside a SHAPEU2 record the caller has
// open.
void triangle(W& w)
{
    w.rec("FACESET ").points(kTri).intArray({}).intArray({0, 3}).intArray({0, 1, 2}).end();
}

// A shape record as the writers send it: attributes, then the geometry.
void shape(W& w, const std::u16string& name, int index, const std::function<void(W&)>& geometry, int layer = 0)
{
    // The SHAPEU2 record stays open while the attributes and the geometry are nested in it. The
    // callback must therefore close exactly the records it opens, or the end() after it closes the
    // wrong one and ENDSHAPE is written at the wrong depth.
    w.rec("SHAPEU2 ").nameU2(name);
    w.rec("INSTIND ").i(index).end().rec("LAYERNUM").i(layer).end();
    geometry(w);
    w.end().leaf("ENDSHAPE");
}

// The id is what a MATID record refers to. It need not be the index in the scene: in the
// MaterialsAndLayers case ids 3 and 4 both come out as material 0.
void material(W& w, int id, const std::u16string& name, float r, float g, float b, float transparency)
{
    w.rec("MATITEU2").i(id).nameU2(name).floats({r, g, b, 1}).floats({0.1f, 0.1f, 0.1f, 1});
    w.floats({1, 1, 1, 1}).f(20).f(transparency).intArray({}).end();
}

// The sample scene: layers, two materials, a group with a UV-mapped cube, a
// hidden and locked outline and a NURBS arc, a quad-mesh terrain and a
// second link to the cube.
void sampleBody(W& w)
{
    w.rec("INFO    ").name("nox sample").name("").name("written by the test fixture writer").end();
    // Layers are numbered by the order of their records, so Default is 0, Walls 1 and Hidden 2.
    // The LAYERNUM records below and the layer checks in SampleSceneDetails depend on that order.
    w.rec("LAYERU2 ").nameU2(u"Default").i(1).i(0).end();
    w.rec("LAYERU2 ").nameU2(u"Walls").i(1).i(0).end();
    w.rec("LAYERU2 ").nameU2(u"Hidden").i(0).i(1).end();
    material(w, 0, u"Red", 0.8f, 0.1f, 0.1f, 0);
    material(w, 1, u"Glass", 0.6f, 0.8f, 0.9f, 0.5f);
    w.rec("VIEW2   ").floats({10, 10, 10}).floats({0, 0, 0}).floats({0, 0, 1}).f(1).i(1).end();

    // The 3 is the number of children that follow: Cube, Outline and Arc. The record stays open
    // until the end() before ENDGROUP, so a child added here needs the count raised too.
    w.rec("GROUPU2 ").nameU2(u"House").i(3);
    w.rec("INSTIND ").i(1).end();
    // The translation sits in the last row of the sixteen values, so this one moves the origin to
    // (5, 0, 0).
    w.rec("TRANSFOR").floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1}).end();
    w.rec("LAYERNUM").i(0).end();

    w.rec("SHAPEU2 ").nameU2(u"Cube");
    w.rec("INSTIND ").i(2).end().rec("LAYERNUM").i(1).end().rec("MATID   ").i(0).end().rec("LINKID  ").i(100).end();
    // Points 0 to 3 are the square at z = 0 and points 4 to 7 the same square at z = 1. Six quads
    // need seven loop starts, the last being the corner count, 24.
    w.rec("FACESUVI").points({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1});
    w.intArray({}).intArray({0, 4, 8, 12, 16, 20, 24});
    const std::vector<std::int32_t> corners = {0, 3, 2, 1, 4, 5, 6, 7, 0, 1, 5, 4, 1, 2, 6, 5, 2, 3, 7, 6, 3, 0, 4, 7};
    std::vector<std::int32_t> uvIndices;
    // The 24 corners share four UVs: c % 4 gives every quad the indices 0, 1, 2, 3, so each face
    // shows the whole unit square.
    for (std::size_t c = 0; c < corners.size(); ++c)
        uvIndices.push_back(std::int32_t(c % 4));
    // FACESUVI has one array more than FACESETT: the UV indices, which go between the corners and
    // the UVs.
    w.intArray(corners).intArray(uvIndices).uvs({0, 0, 1, 0, 1, 1, 0, 1}).floatArray({}).end();
    w.end().leaf("ENDSHAPE");

    w.rec("SHAPEU2 ").nameU2(u"Outline").leaf("INVIS   ");
    w.rec("INSTIND ").i(3).end().leaf("LOCKED  ").rec("LAYERNUM").i(0).end();
    // Seven points with starts {0, 4, 7} make two polylines, of four and three points. The array
    // after the starts has one entry for each polyline.
    w.rec("PLSET   ").points({0, 0, 0, 2, 0, 0, 2, 2, 0, 0, 2, 0, 0, 0, 3, 1, 0, 3, 2, 0, 3});
    w.intArray({0, 4, 7}).intArray({1, 0}).end();
    w.end().leaf("ENDSHAPE");

    shape(w, u"Arc", 4, [](W& g) {
        // The knots 0 and 1 with multiplicities 4 and 4 make eight knots, which is what a cubic
        // curve with four control points needs (4 + 3 + 1).
        g.rec("NURBSC  ").i(8).i(3).floatArray({}).floatArray({0, 1}).intArray({4, 4}).f(0).f(1);
        g.points({0, 0, 0, 1, 2, 0, 3, 2, 0, 4, 0, 0}).floatArray({}).i(0).end();
    });
    w.end().leaf("ENDGROUP");

    w.rec("SHAPEU2 ").nameU2(u"Terrain");
    w.rec("INSTIND ").i(5).end().rec("LAYERNUM").i(2).end().rec("MATID   ").i(1).end();
    // The nine points fill the 3 by 3 mesh with x running fastest. The two counts must multiply to
    // the number of points. The empty arrays after them mean no UVs.
    w.rec("QUADMEST").points({0, 0, 0, 1, 0, 0.5f, 2, 0, 0, 0, 1, 0.5f, 1, 1, 1, 2, 1, 0.5f, 0, 2, 0, 1, 2, 0.5f, 2,
                              2, 0});
    w.i(3).i(3).i(0).uvs({}).floatArray({}).end();
    w.end().leaf("ENDSHAPE");

    // Index 2 and the name are those of the cube inside the group, so this adds a link to that
    // node and no new geometry. It is the third child of the root, after House and Terrain, which
    // is why SampleSceneDetails asks for link 2.
    w.rec("INSTU2  ").nameU2(u"Cube");
    w.rec("INSTIND ").i(2).end();
    w.rec("TRANSFOR").floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 5, 0, 1}).end();
    w.rec("LAYERNUM").i(0).end();
    w.end().leaf("ENDINST ");
}

// One body serves both encodings, so a test can demand the same result from binary and clear text.
// The end-of-file record is written here, so a body must not write it and must leave no record
// open.
std::string build(const std::function<void(W&)>& body, bool clearText)
{
    W w(clearText);
    body(w);
    w.eof();
    return w.content();
}

struct Read {
    bool ok = false;
    std::string message, tree;
};

// The tree is described even when the parse fails, which lets the truncation test see what was
// built before the error. The inner block destroys the builder and the scene before the second
// reset, and what is returned is plain strings that outlive them.
Read readNative(const std::string& bytes)
{
    NoxSDK::resetGlobals();
    Read r;
    {
        NoxSceneGraph scene;
        NoxFromNoxTranslator builder(scene);
        const noxtest::NativeParse p = noxtest::parseNative(bytes, builder);
        r.ok = p.ok;
        r.message = p.message;
        r.tree = NoxSceneDump::describe(scene);
    }
    NoxSDK::resetGlobals();
    return r;
}

TEST(NoxFromNoxEndToEnd, CommittedSampleIsTheFixtureWritersOutput)
{
    // This one string is used twice, whole and cut at half its length, so a change to sampleBody
    // makes both sample.nox and truncated.nox stale.
    const std::string bytes = build(sampleBody, false);
    // The tool's failure case: the sample cut inside the group record.
    const std::string truncated = bytes.substr(0, bytes.size() / 2);
    // The tool's case of a read that goes on past a refused record.
    const std::string refused = build(
        [](W& w) {
            // The good shape comes first and the refused one last. Corner 9 does not exist among
            // three points, so only the first can be built.
            shape(w, u"Good", 1, triangle);
            shape(w, u"Bad", 2, [](W& g) {
                g.rec("FACESET ").points(kTri).intArray({}).intArray({0, 3}).intArray({0, 1, 9}).end();
            });
        },
        false);
    // Any value counts as set, even 0. The files are written before the comparisons read them
    // back, so an updating run compares the new bytes with themselves.
    if (std::getenv("NOX_UPDATE_SAMPLES")) {
        noxtest::writeFileBytes(kSamples / "sample.nox", bytes);
        noxtest::writeFileBytes(kSamples / "truncated.nox", truncated);
        noxtest::writeFileBytes(kSamples / "refused.nox", refused);
    }
    EXPECT_EQ(noxtest::readFileBytes(kSamples / "sample.nox"), bytes)
        << "Tools/samples/sample.nox is stale: run this test with NOX_UPDATE_SAMPLES=1";
    EXPECT_EQ(noxtest::readFileBytes(kSamples / "truncated.nox"), truncated);
    EXPECT_EQ(noxtest::readFileBytes(kSamples / "refused.nox"), refused);
}

TEST(NoxFromNoxEndToEnd, SampleReadsAsTheToolPrintsIt)
{
    const std::string expected = noxtest::readFileBytes(kSamples / "sample.txt");
    // One expected text serves both encodings, so a difference between the binary and the clear
    // text reader shows up as a failure of one of the two passes.
    for (bool clear : {false, true}) {
        const Read r = readNative(build(sampleBody, clear));
        EXPECT_TRUE(r.ok) << r.message;
        EXPECT_EQ(r.tree, expected) << (clear ? "clear text" : "binary");
    }
}

TEST(NoxFromNoxEndToEnd, SampleSceneDetails)
{
    NoxSDK::resetGlobals();
    NoxSceneGraph scene;
    NoxFromNoxTranslator builder(scene);
    ASSERT_TRUE(noxtest::parseNative(build(sampleBody, false), builder).ok);
    // The view is kept for the host; the group's transform is on its link.
    Vector3f p, t, u;
    float scale = 0;
    bool persp = false;
    ASSERT_TRUE(builder.getView(p, t, u, scale, persp));
    EXPECT_EQ(p, Vector3f(10, 10, 10));
    EXPECT_TRUE(persp);
    // Links are taken by position, so this relies on House being the first node the sample writes.
    NoxNodeLink* house = scene.getRoot()->getChildLink(0);
    MatAff4f m;
    ASSERT_TRUE(house->getTransform(m));
    // Mapping the origin picks out the translation alone: (0, 0, 0) becomes the last row of the
    // matrix, (5, 0, 0).
    EXPECT_EQ(m.multPoint({0, 0, 0}), Vector3f(5, 0, 0));
    NoxNodeLink* cube = house->getChild()->getChildLink(0);
    // The 100 comes from the LINKID record in the cube's shape, which belongs to the link and not
    // to the node.
    EXPECT_EQ(cube->getID(), 100);
    // The second link to the cube has its own transform.
    NoxNodeLink* again = scene.getRoot()->getChildLink(2);
    // Both links must lead to the very same node. An equal copy would fail here.
    EXPECT_EQ(again->getChild(), cube->getChild());
    ASSERT_TRUE(again->getTransform(m));
    EXPECT_EQ(m.multPoint({0, 0, 0}), Vector3f(0, 5, 0));
    // The cube's own record has no TRANSFOR, so its link reports none, and the matrix of the
    // second link must not have leaked onto it.
    EXPECT_FALSE(cube->getTransform(m));
    // Layers as the layer records define them.
    EXPECT_EQ(scene.getLayerManager().getName(1), KString(u"Walls"));
    EXPECT_FALSE(scene.getLayerManager().isVisible(2));
    NoxSDK::resetGlobals();
}

// The name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores. An empty message also states that the read must succeed, so a case that expects
// failure has to give its message.
struct Case {
    const char* name;
    std::function<void(W&)> body;
    const char* tree;
    const char* message = ""; // the reader's message when the read fails
};

class NativeScenes : public testing::TestWithParam<Case> {};

TEST_P(NativeScenes, ReadIntoTheExpectedTree)
{
    for (bool clear : {false, true}) {
        const Read r = readNative(build(GetParam().body, clear));
        // The expected success is derived from the message: an empty one means ok must be true,
        // any other means it must be false.
        EXPECT_EQ(r.ok, *GetParam().message == '\0') << r.message;
        EXPECT_EQ(r.message, GetParam().message);
        EXPECT_EQ(r.tree, GetParam().tree) << (clear ? "clear text" : "binary");
    }
}

// With no records at all the scene still has one layer. Layer records define layers from 0 upwards
// instead of adding to it, which is why the three in MaterialsAndLayers give layers=3 and not 4.
const Case kCases[] = {
    {"Empty", [](W&) {}, "groups=0 shapes=0 instances=0 layers=1 materials=0\n"},
    {"NestedGroupsAndAnEmptyOne",
     [](W& w) {
         w.rec("GROUPU2 ").nameU2(u"Outer").i(2);
         // A group with no children leaves nothing behind: three groups are written, but the tree
         // shows two and counts groups=2.
         w.rec("GROUPU2 ").nameU2(u"Empty").i(0).end().leaf("ENDGROUP");
         w.rec("GROUP   ").name("Inner").i(1).leaf("INVIS   ");
         shape(w, u"Leaf", 3, triangle);
         w.end().leaf("ENDGROUP");
         w.end().leaf("ENDGROUP");
     },
     "group \"Outer\"\n"
     "  group \"Inner\" hidden\n"
     "    shape faceset \"Leaf\" points=3 faces=1\n"
     "groups=2 shapes=1 instances=0 layers=1 materials=0\n"},
    {"InstancesByIndexAndByName",
     [](W& w) {
         shape(w, u"Bolt", 7, triangle);
         w.rec("INSTU2  ").nameU2(u"Bolt").rec("INSTIND ").i(7).end().end().leaf("ENDINST ");
         // The name is matched without regard to case, and the shared node ends up with this
         // spelling, so the shape and both instances print as BOLT.
         w.rec("INST    ").name("BOLT").end().leaf("ENDINST ");
         w.rec("INST    ").name("Nut").end().leaf("ENDINST "); // no such node: nothing
     },
     "shape faceset \"BOLT\" points=3 faces=1\n"
     "instance \"BOLT\"\n"
     "instance \"BOLT\"\n"
     "groups=0 shapes=1 instances=2 layers=1 materials=0\n"},
    {"GeometryKinds",
     [](W& w) {
         shape(w, u"Line", 1, [](W& g) { g.rec("PLSET   ").points(kTri).intArray({0, 3}).intArray({}).end(); });
         shape(w, u"Wire", 2, [](W& g) { g.rec("QUADWIRE").points(kTri).i(3).i(1).i(0).end(); });
         shape(w, u"Mesh", 3, [](W& g) {
             // Four points as 2 by 2 make a single quad, and the mesh comes out as a face set with
             // one face.
             g.rec("QUADMESH").points({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}).i(2).i(2).i(0).end();
         });
         shape(w, u"Tex", 4, [](W& g) {
             // Here the loops by face are spelled out: {0, 1} gives the one face the one loop. The
             // result is the same as with the empty array used elsewhere.
             g.rec("FACESETT").points(kTri).intArray({0, 1}).intArray({0, 3}).intArray({0, 1, 2});
             g.uvs({0, 0, 1, 0, 0, 1}).floatArray({}).end();
         });
     },
     "shape polylines \"Line\" points=3 polylines=1\n"
     "shape quadwire \"Wire\" points=3\n"
     "shape faceset \"Mesh\" points=4 faces=1\n"
     "shape faceset \"Tex\" points=3 faces=1\n"
     "groups=0 shapes=4 instances=0 layers=1 materials=0\n"},
    {"BadGeometryBuildsNothingAndTheReadGoesOn",
     [](W& w) {
         // The shape goes with its geometry: no empty node is left in the tree, and the read
         // itself still counts as successful.
         shape(w, u"Bad", 1, [](W& g) {
             g.rec("FACESET ").points(kTri).intArray({}).intArray({0, 3}).intArray({0, 1, 9}).end();
         });
         shape(w, u"Good", 2, triangle);
     },
     "shape faceset \"Good\" points=3 faces=1\n"
     "groups=0 shapes=1 instances=0 layers=1 materials=0\n"},
    {"RefusedHistoryKeepsItsInputs",
     [](W& w) {
         // The shape's geometry is a history record, with its two inputs nested in CTRL. The
         // history is refused, so no Union node appears, while A and B become ordinary shapes
         // under the root.
         w.rec("SHAPEU2 ").nameU2(u"Union").rec("INSTIND ").i(1).end();
         w.rec("BOOLSPS ").i(0).end();
         w.rec("CTRL    ").i(2);
         shape(w, u"A", 2, triangle);
         shape(w, u"B", 3, triangle);
         w.end().leaf("ENDCTRL ");
         w.end().leaf("ENDSHAPE");
     },
     "shape faceset \"A\" points=3 faces=1\n"
     "shape faceset \"B\" points=3 faces=1\n"
     "groups=0 shapes=2 instances=0 layers=1 materials=0\n"},
    {"MaterialsAndLayers",
     [](W& w) {
         w.rec("LAYERU2 ").nameU2(u"Zero").i(1).i(0).end();
         w.rec("LAYER2  ").name("One").i(1).i(0).end(); // the reduced writer's 8-bit form
         w.rec("LAYERU2 ").nameU2(u"Two").i(1).i(0).end();
         material(w, 3, u"Steel", 0.5f, 0.5f, 0.5f, 0);
         material(w, 4, u"Steel", 1, 0, 0, 0); // same name: the same material
         // MATID 4 names the second Steel, which was merged into the first, so the shape prints
         // material=0. LAYERNUM 1 picks the second layer record.
         w.rec("SHAPEU2 ").nameU2(u"S").rec("LAYERNUM").i(1).end().rec("MATID   ").i(4).end();
         triangle(w);
         w.end().leaf("ENDSHAPE");
     },
     "shape faceset \"S\" layer=1 material=0 points=3 faces=1\n"
     "groups=0 shapes=1 instances=0 layers=3 materials=1\n"},
};

INSTANTIATE_TEST_SUITE_P(EndToEnd, NativeScenes, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Two quads, the second with UVs for only three of its corners: both shapes
// are built, the second without UVs, and one log line says so; the bad
// geometry beside them is refused with one counted line.
TEST(NoxFromNoxEndToEnd, OddUVsLoseTheUVsNotTheShape)
{
    const std::vector<float> quad = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    const auto body = [&](W& w) {
        shape(w, u"Good", 1, [&](W& g) {
            g.rec("FACESETT").points(quad).intArray({}).intArray({0, 4}).intArray({0, 1, 2, 3});
            g.uvs({0, 0, 1, 0, 1, 1, 0, 1}).floatArray({}).end();
        });
        shape(w, u"Odd", 2, [&](W& g) {
            g.rec("FACESETT").points(quad).intArray({}).intArray({0, 4}).intArray({0, 1, 2, 3});
            // Six floats are three UVs, one short of the four corners, so no UV can be assigned by
            // corner.
            g.uvs({0, 0, 1, 0, 1, 1}).floatArray({}).end();
        });
        shape(w, u"Bad", 3, [](W& g) {
            g.rec("FACESET ").points(kTri).intArray({}).intArray({0, 3}).intArray({0, 1, 9}).end();
        });
    };
    for (bool clear : {false, true}) {
        // The log and the refusal count are compared exactly below, so each pass has to start from
        // cleared globals or the second would also see the lines of the first.
        NoxSDK::resetGlobals();
        NoxSceneGraph scene;
        {
            NoxFromNoxTranslator builder(scene);
            ASSERT_TRUE(noxtest::parseNative(build(body, clear), builder).ok);
        }
        EXPECT_EQ(NoxSceneDump::describe(scene), "shape faceset \"Good\" points=4 faces=1\n"
                                                 "shape faceset \"Odd\" points=4 faces=1\n"
                                                 "groups=0 shapes=2 instances=0 layers=1 materials=0\n");
        EXPECT_SCENE_OK(scene);
        // The order follows the file: Odd is read before Bad. Dropping UVs is logged but is not a
        // refusal, so the count stays at 1 with two lines.
        EXPECT_EQ(NoxSdkLog::getLines(),
                  (std::vector<std::string>{"NoxFromNoxTranslator: face set UVs dropped (3 UVs for 4 corners)\n",
                                            "NoxFromNoxTranslator: face set refused (point index)\n"}));
        EXPECT_EQ(NoxSdkLog::getRefusedCount(), 1);
    }
    NoxSDK::resetGlobals();
}

// The builder keeps the reader's own arrays where it can, the reader filling
// new ones for the next record: each face set must hold what a builder called
// with copies of the same arrays holds, out-of-range corners mended and
// unused UVs dropped alike.
TEST(NoxFromNoxEndToEnd, ArraysTakenFromTheReaderHoldWhatCopiesHold)
{
    // The tag decides which arrays are written and which builder call is made, so arrays the tag
    // has no place for must stay empty.
    struct FaceSet {
        const char* tag;
        std::vector<float> xyz;
        std::vector<int> faceLoops, loops, corners, uvIndices;
        std::vector<float> uvs, w;
    };
    // The second set has the awkward input: corner 7 with five points, and UV 1, which no corner
    // uses. In this indexed form the bad corner is mended, whereas the plain FACESET refuses one.
    // The third set has one face made of two loops, from loops by face {0, 2}.
    const std::vector<FaceSet> sets = {
        {"FACESET ", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {}, {0, 3, 6}, {0, 1, 2, 0, 2, 3}, {}, {}, {}},
        {"FACESUVI", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 2, 2}, {0, 1}, {0, 4}, {0, 7, 2, 3}, {2, 0, 2, 2},
         {0, 0, 1, 0, 1, 1}, {0.5f}},
        {"FACESET ", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 2, 2, 3, 3, 3}, {0, 2}, {0, 3, 6},
         {0, 1, 2, 3, 4, 5}, {}, {}, {}},
        {"FACESETT", {0, 0, 0, 1, 0, 0, 1, 1, 0}, {}, {0, 3}, {0, 1, 2}, {}, {0, 0, 1, 0, 1, 1}, {}},
    };
    const auto body = [&](W& w) {
        int index = 0;
        for (const FaceSet& f : sets)
            shape(w, u"S", ++index, [&](W& g) {
                g.rec(f.tag).points(f.xyz).intArray(f.faceLoops).intArray(f.loops).intArray(f.corners);
                // The tag is a char pointer, so the comparison goes through std::string to compare
                // the text and not the addresses.
                if (f.tag == std::string("FACESUVI"))
                    g.intArray(f.uvIndices);
                if (f.tag != std::string("FACESET "))
                    g.uvs(f.uvs).floatArray(f.w);
                g.end();
            });
    };
    // The return type is written out so that the lambda gives a reference into the scene's
    // geometry and not a copy. The reference lasts as long as that geometry does.
    auto dataOf = [](NoxSceneGraph& scene, int i) -> const NoxFaceSetData& {
        return kCast<NoxFaceSetGeom>(kCast<NoxShape>(scene.getRoot()->getChild(i))->getGeometry())->getData();
    };
    NoxSDK::resetGlobals();
    // This scene is the yardstick for both passes. It is built from the test's own const vectors,
    // which the builder cannot take over and has to copy.
    NoxSceneGraph copied;
    {
        NoxFromNoxTranslator b(copied);
        for (const FaceSet& f : sets) {
            // The calls want counts of points and UVs, not of floats: the second set has 15 / 3 =
            // 5 points and 6 / 2 = 3 UVs.
            const int n = int(f.xyz.size() / 3), k = int(f.uvs.size() / 2);
            // An empty vector may return a pointer that is not null, so an absent array is passed
            // explicitly as null beside its count of 0.
            auto at = [](const auto& v) { return v.empty() ? nullptr : v.data(); };
            // FACESET and FACESETT share the second call, with no UV indices, so UVs there go with
            // the corners in order.
            if (f.tag == std::string("FACESUVI"))
                ASSERT_TRUE(b.faceSetIndexedUVs(n, f.xyz.data(), int(f.faceLoops.size()), at(f.faceLoops),
                                                int(f.loops.size()), at(f.loops), int(f.corners.size()),
                                                at(f.corners), int(f.uvIndices.size()), at(f.uvIndices), k,
                                                at(f.uvs), int(f.w.size()), at(f.w)));
            else
                ASSERT_TRUE(b.faceSet(n, f.xyz.data(), int(f.faceLoops.size()), at(f.faceLoops),
                                      int(f.loops.size()), at(f.loops), int(f.corners.size()), at(f.corners), 0,
                                      nullptr, k, at(f.uvs), int(f.w.size()), at(f.w)));
        }
    }
    for (bool clear : {false, true}) {
        NoxSceneGraph scene;
        NoxFromNoxTranslator builder(scene);
        ASSERT_TRUE(noxtest::parseNative(build(body, clear), builder).ok);
        // Checked with ASSERT because dataOf() below fetches children by index and would reach for
        // ones that are not there.
        ASSERT_EQ(scene.getRoot()->getNumChildren(), int(sets.size()));
        for (int i = 0; i < int(sets.size()); ++i) {
            const NoxFaceSetData& got = dataOf(scene, i);
            const NoxFaceSetData& want = dataOf(copied, i);
            SCOPED_TRACE(std::string(clear ? "clear text, " : "binary, ") + "face set " + std::to_string(i));
            EXPECT_EQ(got.getPoints(), want.getPoints());
            EXPECT_EQ(got.getFaceLoops(), want.getFaceLoops());
            EXPECT_EQ(got.getLoopStarts(), want.getLoopStarts());
            EXPECT_EQ(got.getIndices(), want.getIndices());
            EXPECT_EQ(got.getUVWData().getUVs(), want.getUVWData().getUVs());
            EXPECT_EQ(got.getUVWData().getUVIndices(), want.getUVWData().getUVIndices());
            EXPECT_EQ(got.getUVWData().getW(), want.getUVWData().getW());
        }
        // The comparisons above would pass if both builders mended the corner in the same wrong
        // way, so the value is fixed here too: {0, 7, 2, 3} must become {0, 0, 2, 3}.
        EXPECT_EQ(dataOf(scene, 1).getIndices(), (PyxArray<int>{0, 0, 2, 3}));
        EXPECT_SCENE_OK(scene);
    }
    NoxSDK::resetGlobals();
}

// The topology of a face set whose arrays the builder takes is decided from
// what the reader saw of them as they passed: each fault must be refused for
// its own reason and each sound face set kept, in binary and clear text.
TEST(NoxFromNoxEndToEnd, TakenArraysAreCheckedAsTheyWereRead)
{
    struct Case {
        const char* name;
        std::vector<int> faceLoops, loops, corners;
        const char* refusal; // null: kept
    };
    // Starts may repeat but not fall: {0, 3, 3, 6} holds an empty middle loop and is kept, {0, 3,
    // 2} is refused. The other limits are the array sizes: a start of 4 is past three corners, {0,
    // 2} asks for two loops where one exists, and index 3 is one past the last of three points.
    const std::vector<Case> cases = {
        {"two triangles", {}, {0, 3, 6}, {0, 1, 2, 0, 2, 1}, nullptr},
        {"an empty loop between", {0, 1, 3}, {0, 3, 3, 6}, {0, 1, 2, 2, 1, 0}, nullptr},
        {"loop starts fall", {}, {0, 3, 2}, {0, 1, 2}, "loop starts"},
        {"a loop start past the corners", {}, {0, 4}, {0, 1, 2}, "loop starts"},
        {"a negative loop start", {}, {-1, 3}, {0, 1, 2}, "loop starts"},
        {"loops by face past the loops", {0, 2}, {0, 3}, {0, 1, 2}, "loops by face"},
        {"loops by face fall", {0, 2, 1}, {0, 3, 6}, {0, 1, 2, 0, 2, 1}, "loops by face"},
        {"a point index past the points", {}, {0, 3}, {0, 1, 3}, "point index"},
        {"a negative point index", {}, {0, 3}, {0, -1, 2}, "point index"},
        {"corners without loops", {}, {}, {0, 1, 2}, "corners without loops"},
    };
    for (bool clear : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(clear ? "clear text, " : "binary, ") + c.name);
            const auto body = [&](W& w) {
                shape(w, u"S", 1, [&](W& g) {
                    g.rec("FACESET ").points(kTri).intArray(c.faceLoops).intArray(c.loops).intArray(c.corners).end();
                });
            };
            NoxSDK::resetGlobals();
            NoxSceneGraph scene;
            {
                NoxFromNoxTranslator builder(scene);
                // The parse must report success even for the refused sets: a bad face set costs
                // its shape, not the file.
                ASSERT_TRUE(noxtest::parseNative(build(body, clear), builder).ok);
            }
            EXPECT_EQ(scene.getRoot()->getNumChildren(), c.refusal ? 0 : 1);
            // The whole log is compared, so a refused set must give exactly one line with its own
            // reason, and a kept one must give none.
            EXPECT_EQ(NoxSdkLog::getLines(),
                      c.refusal ? std::vector<std::string>{std::string("NoxFromNoxTranslator: face set refused (") +
                                                           c.refusal + ")\n"}
                                : std::vector<std::string>{});
            EXPECT_SCENE_OK(scene);
        }
    }
    NoxSDK::resetGlobals();
}

// Large face sets of changing sizes: a slot whose array the builder took
// gets a block for the next one at once, so each array must hold its own
// values whatever the block held or was made for, and the scene keeps no
// block much larger than its array.
TEST(NoxFromNoxEndToEnd, LargeArraysOfChangingSizesHoldTheirOwn)
{
    struct Grid {
        std::vector<float> xyz;
        std::vector<int> loops, corners;
    };
    // An n by n grid has n * n points and (n - 1) * (n - 1) quads. For 148 that is 21904 points,
    // 262848 bytes as floats, just over the quarter megabyte of 262144. The z value differs for
    // each grid, so the two of size 150 cannot be mistaken for each other.
    auto grid = [](int n, float z) {
        Grid g;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
                g.xyz.insert(g.xyz.end(), {float(i), float(j), z});
        g.loops.push_back(0);
        for (int j = 0; j + 1 < n; ++j)
            for (int i = 0; i + 1 < n; ++i) {
                // Points are numbered row by row, so the first quad for n = 150 is 0, 1, 151, 150.
                // The start pushed after each quad is the running corner count, which leaves the
                // total as the last entry.
                g.corners.insert(g.corners.end(), {j * n + i, j * n + i + 1, (j + 1) * n + i + 1, (j + 1) * n + i});
                g.loops.push_back(int(g.corners.size()));
            }
        return g;
    };
    // Above a quarter of a megabyte of points and corners each, but the
    // third, whose slots were made ready for larger arrays.
    const std::vector<Grid> grids = {grid(150, 0), grid(190, 1), grid(100, 2), grid(150, 3), grid(148, 4)};
    const auto body = [&](W& w) {
        int index = 0;
        for (const Grid& g : grids)
            shape(w, u"G", ++index, [&](W& r) {
                r.rec("FACESET ").points(g.xyz).intArray({}).intArray(g.loops).intArray(g.corners).end();
            });
    };
    // At most an eighth may be spare. The 100 grid has 10000 points and so may hold room for
    // 11250; a block sized for the 36100 points of the grid before it would fail.
    auto fits = [](const auto& a) { return a.capacity() <= a.size() + a.size() / 8; };
    for (bool clear : {false, true}) {
        SCOPED_TRACE(clear ? "clear text" : "binary");
        NoxSDK::resetGlobals();
        NoxSceneGraph scene;
        {
            NoxFromNoxTranslator builder(scene);
            ASSERT_TRUE(noxtest::parseNative(build(body, clear), builder).ok);
        }
        ASSERT_EQ(scene.getRoot()->getNumChildren(), int(grids.size()));
        for (int i = 0; i < int(grids.size()); ++i) {
            SCOPED_TRACE("face set " + std::to_string(i));
            const NoxFaceSetData& d =
                kCast<NoxFaceSetGeom>(kCast<NoxShape>(scene.getRoot()->getChild(i))->getGeometry())->getData();
            const Grid& g = grids[std::size_t(i)];
            // This has to come before the next check, which walks the points as a flat run of
            // floats from the first x and would run off the end of a shorter array. That walk also
            // relies on a point being three packed floats.
            ASSERT_EQ(d.getPoints().size() * 3, g.xyz.size());
            EXPECT_TRUE(std::equal(g.xyz.begin(), g.xyz.end(), &d.getPoints()[0].x));
            EXPECT_EQ(d.getLoopStarts(), PyxArray<int>(g.loops.begin(), g.loops.end()));
            EXPECT_EQ(d.getIndices(), PyxArray<int>(g.corners.begin(), g.corners.end()));
            EXPECT_TRUE(fits(d.getPoints()) && fits(d.getLoopStarts()) && fits(d.getIndices()));
        }
        EXPECT_SCENE_OK(scene);
    }
    NoxSDK::resetGlobals();
}

TEST(NoxFromNoxEndToEnd, TruncatedFileKeepsWhatWasRead)
{
    const auto body = [](W& w) {
        w.rec("GROUPU2 ").nameU2(u"G").i(2);
        shape(w, u"Kept", 1, triangle);
        shape(w, u"Cut", 2, triangle);
        w.end().leaf("ENDGROUP");
    };
    for (bool clear : {false, true}) {
        const std::string bytes = build(body, clear);
        // The inner find locates the first shape, and adding 8 steps over its tag so that the
        // outer one finds the second. This works in both encodings because the tag appears as the
        // same eight characters in each.
        const std::size_t second = bytes.find("SHAPEU2 ", bytes.find("SHAPEU2 ") + 8);
        ASSERT_NE(second, std::string::npos);
        // The cut falls four bytes after the second shape's tag, so its record has begun but
        // cannot be complete.
        const Read r = readNative(bytes.substr(0, second + 12));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, "Not a valid file\n");
        // The group announced two children and never reached its end, yet it is kept in the scene
        // with the one shape that was finished.
        EXPECT_EQ(r.tree, "group \"G\"\n"
                          "  shape faceset \"Kept\" points=3 faces=1\n"
                          "groups=1 shapes=1 instances=0 layers=1 materials=0\n")
            << (clear ? "clear text" : "binary");
    }
}

} // namespace
