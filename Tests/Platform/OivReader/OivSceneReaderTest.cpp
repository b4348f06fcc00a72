// The stand-in of the host's Inventor/VRML reader (Coin3D) driving the
// library's builder: scenes of every dialect, files the reader refuses,
// damaged variants, and the WRL corpus against Coin3D's own count.
#include "DamagedVariants.h"
#include "OivFixtures.h"
#include "SceneCheck.h"
#include "TestPaths.h"

#include "OivSceneReader.h"
#include "import/oiv/NoxFromOivVRMLTranslator.h"

#include "NoxBrepShape.h"
#include "NoxGeom.h"
#include "NoxSceneDump.h"
#include "NoxSceneGraph.h"
#include "NoxServices.h"
#include "NoxShape.h"

#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/SoPrimitiveVertex.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/nodes/SoIndexedNurbsSurface.h>
#include <Inventor/nodes/SoNurbsCurve.h>
#include <Inventor/nodes/SoIndexedNurbsCurve.h>
#include <Inventor/nodes/SoNurbsSurface.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoShape.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Drives scene text through Coin3D's reader into the library's builder and judges the scene that
// comes out. Most tests go through import, which parses first and feeds the builder only when that
// worked, and then look at a dump of the tree, at single shapes or at the log. The materials and
// the log are global and outlive a scene, so the fixture resets them around each test, and tests
// that loop over inputs mostly reset again before each one. The corpus test at the end takes
// another road: it counts triangles once with Coin3D alone and once in the built scene, and the
// two must agree.
class OivReader : public testing::Test {
protected:
    void SetUp() override { NoxSDK::resetGlobals(); }
    void TearDown() override { NoxSDK::resetGlobals(); }
};

// Reads text into a fresh scene; the reader's message, empty on success.
std::string import(const std::string& text, NoxSceneGraph& scene)
{
    // The message is copied into the returned string before the reader goes out of scope. A
    // refusal returns before the builder exists, so the scene stays as the caller passed it. A
    // failure in feed is a test failure here and not a message, because a file that parsed is
    // expected to build.
    OivSceneReader reader;
    if (!reader.readBuffer(text.data(), text.size()))
        return reader.getErrorMessage();
    NoxFromOivVRMLTranslator builder(scene);
    EXPECT_TRUE(reader.feed(builder));
    return "";
}

bool logged(const char* part)
{
    // Matches a part of any line kept so far, whichever import wrote it. To tie a line to one
    // import, clear the log or reset the globals before that import.
    for (const std::string& l : NoxSdkLog::getLines())
        if (l.find(part) != std::string::npos)
            return true;
    return false;
}

// The tree is compared as a whole with the dump, so a shape too many, a lost name or a changed
// material number fails the case.
struct SceneCase {
    const char* name;
    const char* text;
    const char* tree;
};

TEST_F(OivReader, ScenesOfEveryDialectBuildTheirShapes)
{
    // The numbers follow from the fixtures. Quad lists three faces over 5 points, but the one with
    // index 9 is dropped, which leaves 2. Lines holds two polylines, and each becomes a shape of
    // its own under the same name. A cube gives 12 faces, two triangles for each of its six sides.
    // In the VRML 2.0 scene the blue material of Tile is number 0 and the shapes without an
    // appearance share number 1; its point set leaves no shape, so five Shape nodes give four
    // shapes.
    const SceneCase cases[] = {
        {"Inventor", oivfx::kInventor,
         "group \"Root\"\n"
         "  shape faceset \"Quad\" material=0 points=5 faces=2\n"
         "  shape faceset \"Counted\" material=0 points=5 faces=1\n"
         "  shape polylines \"Lines\" material=0 points=3 polylines=1\n"
         "  shape polylines \"Lines\" material=0 points=2 polylines=1\n"
         "  shape nurbs \"Arc\" material=0 points=3 curves=1\n"
         "  shape brep \"Patch\" material=0 faces=1 loops=2 curves=2\n"
         "  shape faceset \"Box\" material=0 points=20 faces=12\n"
         "groups=1 shapes=7 instances=0 layers=1 materials=1\n"},
        {"VRML 1.0", oivfx::kVrml1,
         "group \"Top\"\n"
         "  shape faceset \"Square\" material=0 points=4 faces=1\n"
         "  shape faceset \"\" material=0 points=20 faces=12\n"
         "groups=1 shapes=2 instances=0 layers=1 materials=1\n"},
        {"VRML 2.0", oivfx::kVrml2,
         "group \"Part\"\n"
         "  shape faceset \"Tile\" material=0 points=5 faces=2\n"
         "  shape polylines \"\" material=1 points=2 polylines=1\n"
         "  shape polylines \"\" material=1 points=2 polylines=1\n"
         "  shape faceset \"\" material=1 points=20 faces=12\n"
         "groups=1 shapes=4 instances=0 layers=1 materials=2\n"},
    };
    for (const SceneCase& c : cases) {
        // Without this the materials of one dialect could shift the numbers and the totals in the
        // dump of the next.
        NoxSDK::resetGlobals();
        NoxSceneGraph scene;
        ASSERT_EQ(import(c.text, scene), "") << c.name;
        EXPECT_EQ(NoxSceneDump::describe(scene), c.tree) << c.name;
        EXPECT_SCENE_OK(scene) << c.name;
    }
}

TEST_F(OivReader, WhatTheInterfaceCannotTakeLeavesALogLine)
{
    NoxSceneGraph scene;
    ASSERT_EQ(import(oivfx::kInventor, scene), "");
    EXPECT_TRUE(logged("faces with indices outside their coordinates dropped"));
    EXPECT_TRUE(logged("File node \"/dev/null\" not followed"));
    // Drops the lines of the Inventor import, so that the last check can be met only by the VRML
    // one, whose point set is the shape not taken.
    NoxSdkLog::clear();
    NoxSceneGraph vrml;
    ASSERT_EQ(import(oivfx::kVrml2, vrml), "");
    EXPECT_TRUE(logged("shapes without surfaces, curves or lines not taken"));
}

// The trimmed surface arrives as one B-rep of one face with its two loops,
// the transform of the state on its link, the tessellation from the
// complexity (the default 0.5 gives 15).
TEST_F(OivReader, TrimmedSurfaceBecomesABrepWithItsLoops)
{
    NoxSceneGraph scene;
    ASSERT_EQ(import(oivfx::kInventor, scene), "");
    const NoxNode* root = scene.getRoot()->getChild(0);
    const NoxBrepShape* brep = nullptr;
    const NoxNodeLink* link = nullptr;
    // The search goes by type and not by position, so shapes may be added to the fixture before
    // Patch. The link is fetched with the same index because the placement belongs to the link
    // between parent and child, not to the shape.
    for (int i = 0; i < root->getNumChildren(); ++i)
        if ((brep = kCast<const NoxBrepShape>(root->getChild(i))) != nullptr) {
            link = root->getChildLink(i);
            break;
        }
    ASSERT_TRUE(brep);
    IwTA<IwFace*> faces;
    brep->getBrepData().getIwBrep()->GetFaces(faces);
    ASSERT_EQ(faces.GetSize(), 1u);
    IwTA<IwFaceuse*> uses;
    // Loops are reached through a use of the face and not from the face itself; the first use is
    // enough to count them. The two expected are the outer square and the hole from 0.4 to 0.6.
    faces[0]->GetFaceuses(uses);
    ASSERT_GT(uses.GetSize(), 0u);
    IwTA<IwLoopuse*> loops;
    uses[0]->GetLoopuses(loops);
    EXPECT_EQ(loops.GetSize(), 2u);
    MatAff4f m;
    ASSERT_TRUE(link->getTransform(m));
    // The origin shows the translation alone: the fixture's Translation node moves it to (1, 2,
    // 3), whatever the rest of the matrix holds.
    EXPECT_EQ(m.multPoint(Vector3f()), Vector3f(1, 2, 3));
    EXPECT_EQ(brep->getNurbsExt()->getTessDriver().getPhigs().value1, 15);
}

TEST_F(OivReader, TextureCoordinatesOfAVrmlFaceSetArrivePerCorner)
{
    NoxSceneGraph scene;
    ASSERT_EQ(import(oivfx::kVrml2, scene), "");
    const auto* shape = kCast<const NoxShape>(scene.getRoot()->getChild(0)->getChild(0));
    ASSERT_TRUE(shape);
    const auto* g = kCast<const NoxFaceSetGeom>(shape->getGeometry());
    ASSERT_TRUE(g);
    const auto& t = g->getData().getUVWData();
    // Two triangles have 6 corners. The third has coordinate index 2 but texture index 4, so the
    // right answer is (0.5, 0.5); a builder that reused the coordinate indices would give (1, 1)
    // and fail here.
    ASSERT_EQ(t.getUVIndices().size(), 6u);
    const Vector2f third = t.getUVs()[std::size_t(t.getUVIndices()[2])];
    EXPECT_EQ(third.x, 0.5f);
    EXPECT_EQ(third.y, 0.5f);
}

TEST_F(OivReader, FilesTheReaderRefuses)
{
    struct Case {
        const char* name;
        std::string text;
    };
    // The binary case passes its length, because the text holds zero bytes and a string built from
    // the bare pointer would end at the first one. The nesting case opens one brace more than the
    // limit allows.
    const Case cases[] = {
        {"empty", ""},
        {"no header", "Separator { Cube { } }"},
        {"broken syntax", "#VRML V2.0 utf8\nShape { geometry IndexedFaceSet { coordIndex [ 0 1 "},
        {"nesting deeper than the limit",
         "#Inventor V2.1 ascii\n" + std::string(OivSceneReader::kMaxDepth + 1, '{')},
        // Coin3D released the unfinished node twice when such a read failed.
        {"a node inside its own definition, read failing", "#VRML\nDEF p Separator{Separator{USE p"},
        {"a node inside its own definition, bad field after it",
         "#Inventor V2.1 ascii\nDEF p Separator{Separator{USE p 1} }"},
        {"a node inside its own definition, well formed",
         "#Inventor V2.1 ascii\nDEF Loop Separator { Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] }"
         " IndexedFaceSet { coordIndex [ 0, 1, 2 ] } USE Loop }\n"},
        {"a node inside its own definition, behind bytes the parser skips",
         std::string("#VRML V2.0 utf8\nDEF T\xff\xff[oP Separator {\nSeparator { USE T\xff\xff[oP")},
        {"a node inside its own definition, named again inside it up to a byte no name takes",
         std::string("#VRML\nDEF T\xff Separator{Separator{DEF T Separator{}USE T\xff")},
        {"a node inside its own definition, behind form feeds and vertical tabs",
         "#VRML\n\f\f\v\fDEF Tp Separator{Separator{\vUSE Tp"},
        {"a node inside its own definition, its name joined to the keyword by a byte no identifier takes",
         std::string("#VRML\nDEF\xff\xff\xffoP Separator{Separator{USE\xff\xff\xffoP")},
        {"a node inside its own definition, named with a quote", "#VRML\nDEF \"x Separator{Separator{USE \"x"},
        {"a node inside its own definition, a quote inside its name",
         "#Inventor V2.1 ascii\nDEF a\"x Separator{Separator{USE a\"x"},
        {"a node inside its own definition, a number sign inside its name", "#VRML\nDEF a#x Separator{Separator{USE a#x"},
        // The text check takes the "}" for a brace; Coin3D reads it as a
        // name, so only the guard on Coin3D's own lookup sees this one.
        {"a node inside its own definition, a brace read as a name",
         std::string("#VRML\nDEF T\xff\xff\xff[oP Separator{DEF} Separator{USE T\xff\xff\xff[oP")},
        {"binary Inventor", std::string("#Inventor V2.1 binary\n\0\0\0\x09Separator\0\0\0", 36)},
        {"a VRML node inside its own definition",
         "#VRML V2.0 utf8\nDEF T Transform { children [ Transform { children [ USE T ] } ] }\n"},
    };
    for (const Case& c : cases) {
        NoxSDK::resetGlobals();
        NoxSceneGraph scene;
        EXPECT_EQ(import(c.text, scene), "Not a valid file\n") << c.name;
        // A refusal must leave no half-built scene behind, whatever part of the text was already
        // parsed.
        EXPECT_EQ(scene.getRoot()->getNumChildren(), 0) << c.name;
        // Coin3D may fail such a file by itself, having freed the node
        // twice: only the text check's refusal shows it never parsed.
        if (std::string_view(c.name).find("inside its own definition") != std::string_view::npos) {
            EXPECT_TRUE(logged("used inside its own definition")) << c.name;
        }
    }
    OivSceneReader reader;
    EXPECT_FALSE(reader.readFile("/nonexistent/scene.wrl"));
    EXPECT_STREQ(reader.getErrorMessage(), "Cannot open given file\n");
    // Opening a FIFO for reading normally waits until some process opens it for writing, and none
    // does here. A reader that opens the path without looking at its type would hang the test
    // instead of failing it. The call to mkfifo itself fails if the name already exists.
    const fs::path fifo = noxtest::tempDir() / "pipe.wrl";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(reader.readFile(fifo.c_str())) << "a FIFO would block the read";
    EXPECT_STREQ(reader.getErrorMessage(), "Cannot open given file\n");
}

// Shared groups, and shares doubling at every level, which stop at the
// walk's budget with a log line.
TEST_F(OivReader, SharesAndDoublingSharesEnd)
{
    // Names defined again, used after their definitions closed, and used
    // after a later definition of the same name: shares, not cycles.
    NoxSceneGraph shares;
    ASSERT_EQ(import("#Inventor V2.1 ascii\nSeparator { DEF A Separator { Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] }"
                     " IndexedFaceSet { coordIndex [ 0, 1, 2 ] } } DEF B Separator { USE A DEF A Group { } USE A } }\n",
                     shares),
              "");
    EXPECT_SCENE_OK(shares);
    // Names alike up to a character Coin3D takes in names are two names.
    NoxSceneGraph alike;
    ASSERT_EQ(import("#VRML V2.0 utf8\nDEF Wheel-2 Shape { geometry Box { } }\n"
                     "DEF Wheel-1 Transform { children [ USE Wheel-2 ] }\n",
                     alike),
              "");
    EXPECT_SCENE_OK(alike);
    // An engine, which nothing holds once read, used by the fields it drives.
    NoxSceneGraph engines;
    ASSERT_EQ(import("#Inventor V2.1 ascii\nDEF E ElapsedTime { }\n"
                     "Separator { Rotor { rotation 0 1 0 0 speed = USE E.timeOut } Cube { } }\n",
                     engines),
              "");
    EXPECT_SCENE_OK(engines);

    // Each level uses the one before it twice, so 24 short lines make a walk of exponential size:
    // L24 alone reaches L0 2^24 = 16777216 times. No group contains itself, so the check for
    // cycles has nothing to refuse, and only the budget ends the walk. The import still succeeds,
    // with the part read so far as its scene.
    std::string text = "#Inventor V2.1 ascii\nSeparator { Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n"
                       "DEF L0 Group { IndexedLineSet { coordIndex [ 0, 1 ] } }\n";
    for (int level = 1; level <= 24; ++level)
        text += "DEF L" + std::to_string(level) + " Group { USE L" + std::to_string(level - 1) + " USE L" +
                std::to_string(level - 1) + " }\n";
    text += "}\n";
    NoxSDK::resetGlobals();
    NoxSceneGraph doubling;
    ASSERT_EQ(import(text, doubling), "");
    EXPECT_TRUE(logged("nodes to walk; the rest is not read"));
    EXPECT_SCENE_OK(doubling);
}

TEST_F(OivReader, DialectComesFromTheHeaderLine)
{
    const std::pair<const char*, OivSceneReader::Dialect> cases[] = {
        {oivfx::kInventor, OivSceneReader::Inventor},
        {oivfx::kVrml1, OivSceneReader::VRML1},
        {oivfx::kVrml2, OivSceneReader::VRML2},
    };
    for (const auto& [text, dialect] : cases) {
        // A fresh reader for each text, so that no dialect is left over from the one before.
        OivSceneReader reader;
        ASSERT_TRUE(reader.readBuffer(text, std::strlen(text)));
        EXPECT_EQ(reader.getDialect(), dialect);
    }
}

// Coin3D reads each damaged variant or refuses it; whatever it hands over,
// our callbacks and the builder must turn into a sound scene.
TEST_F(OivReader, DamagedVariantsThroughTheBuilder)
{
    for (const char* fixture : {oivfx::kInventor, oivfx::kVrml1, oivfx::kVrml2}) {
        // Text edits lengthen numbers and cut lines, which suits a text format better than
        // overwriting bytes with large binary counts, so those are off. The cap on positions
        // limits the run, as each variant costs a full parse and build.
        noxtest::DamagedVariantOptions options;
        options.textEdits = true;
        options.hugeCounts = false;
        options.maxPositions = 200;
        const std::size_t n = noxtest::forEachDamagedVariant(
            fixture,
            [&](const noxtest::DamagedVariant& v) {
                NoxSDK::resetGlobals();
                NoxSceneGraph scene;
                const std::string message = import(std::string(v.bytes), scene);
                // Both outcomes are accepted, but no third message. The scene is checked after a
                // refusal too, where it should be empty and therefore sound.
                EXPECT_TRUE(message.empty() || message == "Not a valid file\n") << v.what;
                EXPECT_SCENE_OK(scene) << v.what;
            },
            options);
        // Guards against a generator that yields next to nothing, which would let the loop pass
        // without testing much.
        EXPECT_GT(n, 100u);
    }
}

// Coin3D's own count: the triangles it makes of every shape that is not a
// NURBS shape (which it could tessellate only with a GL context).
long long coinTriangles(const fs::path& file)
{
    // Coin3D's classes have no type ids before it is initialised, and the callbacks below are
    // registered by type id.
    OivSceneReader::initCoin();
    SoInput in;
    if (!in.openFile(file.c_str()))
        return -1;
    SoSeparator* root = SoDB::readAll(&in);
    if (!root)
        return -1;
    // readAll returns a node with a reference count of zero. Without this reference the action's
    // own ref and unref would delete the tree during apply; the unref below then frees it.
    root->ref();
    long long count = 0;
    SoCallbackAction a;
    a.addPreCallback(
        SoShape::getClassTypeId(),
        [](void*, SoCallbackAction*, const SoNode* n) {
            const bool nurbs = n->isOfType(SoNurbsSurface::getClassTypeId()) ||
                               n->isOfType(SoIndexedNurbsSurface::getClassTypeId()) ||
                               n->isOfType(SoNurbsCurve::getClassTypeId()) ||
                               n->isOfType(SoIndexedNurbsCurve::getClassTypeId());
            return nurbs ? SoCallbackAction::PRUNE : SoCallbackAction::CONTINUE;
        },
        nullptr);
    // Coin3D takes plain function pointers, so the lambda can't capture the counter and gets its
    // address as user data.
    a.addTriangleCallback(
        SoShape::getClassTypeId(),
        [](void* c, SoCallbackAction*, const SoPrimitiveVertex*, const SoPrimitiveVertex*,
           const SoPrimitiveVertex*) { ++*static_cast<long long*>(c); },
        &count);
    a.apply(root);
    root->unref();
    return count;
}

// Ours: every face of every face set, fanned.
long long sceneTriangles(const NoxNode* n)
{
    long long count = 0;
    for (int i = 0; i < n->getNumChildren(); ++i) {
        const NoxNode* c = n->getChild(i);
        if (const auto* s = kCast<const NoxShape>(c))
            if (const auto* g = kCast<const NoxFaceSetGeom>(s->getGeometry())) {
                // Loop k runs from starts[k] to starts[k + 1], so there is one start more than
                // there are faces. A face of n corners fans into n - 2 triangles: starts 0, 4, 7
                // give 2 + 1 = 3. Faces with fewer than three corners count as 0 and not as a
                // negative number. Writing k + 1 < size() also keeps an empty list from wrapping
                // below zero.
                const auto& starts = g->getData().getLoopStarts();
                for (std::size_t k = 0; k + 1 < starts.size(); ++k)
                    count += std::max(0, starts[k + 1] - starts[k] - 2);
            }
        // A child shared by several parents is counted under each of them, as Coin3D counts it on
        // each visit.
        count += sceneTriangles(c);
    }
    return count;
}

TEST_F(OivReader, CorpusFacesAgreeWithCoinsOwnCount)
{
    const fs::path dir = noxtest::corpusDir() / "WRL";
    if (!fs::is_directory(dir))
        GTEST_SKIP() << "no corpus at " << dir;
    int compared = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        NoxSDK::resetGlobals();
        // Coin3D's verdict comes first because it decides what is expected of ours: -1 means it
        // could not read the file, while 0 is a real count of a file without triangles.
        const long long coin = coinTriangles(e.path());
        NoxSceneGraph scene;
        OivSceneReader reader;
        NoxFromOivVRMLTranslator builder(scene);
        const bool ok = reader.importFile(e.path().c_str(), builder);
        if (coin < 0) {
            // A file Coin3D itself cannot read is refused with the message.
            EXPECT_FALSE(ok) << e.path();
            EXPECT_STREQ(reader.getErrorMessage(), "Not a valid file\n") << e.path();
            continue;
        }
        ASSERT_TRUE(ok) << e.path();
        EXPECT_SCENE_OK(scene) << e.path();
        EXPECT_EQ(sceneTriangles(scene.getRoot()), coin) << e.path();
        ++compared;
    }
    // Refused files are not counted, so a corpus in which nothing could be compared fails instead
    // of passing unnoticed.
    EXPECT_GT(compared, 0);
}

} // namespace
