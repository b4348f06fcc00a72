// The Open Inventor 2.1, VRML 1.0 and VRML 2.0 writers driven by the export
// traversal, each file read back by Coin3D: node counts, face counts,
// transforms, references and names.
#include "../../native_export/FaceSetExportTestUtil.h"
#include "../../../Platform/OivReader/OivFixtures.h"
#include "TestPaths.h"

#include "OivSceneReader.h"
#include "export/oiv/NoxToOivTranslator.h"
#include "export/vrml1/NoxToVRML1Translator.h"
#include "export/vrml2/NoxToVRML2Translator.h"
#include "import/oiv/NoxFromOivVRMLTranslator.h"
#include "native_export/NoxWriteAction.h"

#include "NoxSceneGraph.h"
#include "NoxServices.h"

#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/SoPrimitiveVertex.h>
#include <Inventor/VRMLnodes/SoVRMLIndexedFaceSet.h>
#include <Inventor/VRMLnodes/SoVRMLShape.h>
#include <Inventor/VRMLnodes/SoVRMLTransform.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGetMatrixAction.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/nodes/SoIndexedFaceSet.h>
#include <Inventor/nodes/SoIndexedLineSet.h>
#include <Inventor/nodes/SoNurbsCurve.h>
#include <Inventor/nodes/SoNurbsProfile.h>
#include <Inventor/nodes/SoNurbsSurface.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoShape.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

enum class Dialect { Inventor, VRML1, VRML2 };
const Dialect kDialects[] = {Dialect::Inventor, Dialect::VRML1, Dialect::VRML2};

const char* nameOf(Dialect d)
{
    return d == Dialect::Inventor ? "Inventor" : d == Dialect::VRML1 ? "VRML 1.0" : "VRML 2.0";
}

// The caller owns the writer. VRML 2.0 is what remains after the two checks, so a new dialect
// needs its own branch here.
std::unique_ptr<NoxToGenericTranslator> writerOf(Dialect d)
{
    if (d == Dialect::Inventor)
        return std::make_unique<NoxToOivTranslator>();
    if (d == Dialect::VRML1)
        return std::make_unique<NoxToVRML1Translator>();
    return std::make_unique<NoxToVRML2Translator>();
}

// Each test starts and ends with the SDK's globals reset. Tests that build several scenes in a
// loop reset them again themselves, since SetUp runs once per test. Coin has to be initialised
// before its node types or reader are used.
class OivWriters : public testing::Test {
protected:
    void SetUp() override
    {
        NoxSDK::resetGlobals();
        OivSceneReader::initCoin();
    }
    void TearDown() override { NoxSDK::resetGlobals(); }
};

// The file the writer makes of scene, through the traversal.
std::string exportScene(NoxSceneGraph& scene, Dialect d)
{
    // The base has no extension: the writer is given ext separately, and the result is read back
    // from base plus ext.
    const fs::path base = noxtest::tempDir() / "out";
    auto w = writerOf(d);
    const char* ext = d == Dialect::Inventor ? ".iv" : ".wrl";
    EXPECT_TRUE(w->openFile(base.c_str(), ext, nullptr, "wb", true));
    // The writer is opened before the traversal and finished after it, both here. The action only
    // sends the scene through a writer that is already open.
    NoxWriteAction action;
    action.setSceneGraph(&scene);
    action.setTranslator(w.get());
    PyxString path(base.string());
    EXPECT_TRUE(action.apply(path));
    EXPECT_TRUE(w->finishFile());
    return noxtest::readFileBytes(base.string() + ext);
}

// Coin3D's reading of a text; null when it refuses it.
struct CoinScene {
    explicit CoinScene(const std::string& text)
    {
        SoInput in;
        in.setBuffer(text.data(), text.size());
        root = SoDB::readAll(&in);
        // A root just read has a count of zero, and an action applied to it could delete it on the
        // way out. This reference holds it until the destructor.
        if (root)
            root->ref();
    }
    ~CoinScene()
    {
        if (root)
            root->unref();
    }
    // Counts paths, not nodes, so a node reached through two links counts twice; searching all
    // includes children that a Switch leaves out. root must not be null, which is why tests assert
    // it first.
    int count(SoType type) const
    {
        SoSearchAction s;
        s.setType(type);
        s.setInterest(SoSearchAction::ALL);
        s.setSearchingAll(TRUE);
        s.apply(root);
        return s.getPaths().getLength();
    }
    // Triangles of the shapes that are not NURBS shapes, every path walked.
    long long triangles() const
    {
        long long n = 0;
        SoCallbackAction a;
        // Prunes NURBS shapes before their triangles are made, as that number depends on how
        // finely they are cut up.
        a.addPreCallback(
            SoShape::getClassTypeId(),
            [](void*, SoCallbackAction*, const SoNode* node) {
                return node->isOfType(SoNurbsSurface::getClassTypeId()) ||
                               node->isOfType(SoNurbsCurve::getClassTypeId())
                           ? SoCallbackAction::PRUNE
                           : SoCallbackAction::CONTINUE;
            },
            nullptr);
        // The counter travels as user data because Coin takes plain function pointers, and a
        // lambda that captures does not convert to one.
        a.addTriangleCallback(
            SoShape::getClassTypeId(),
            [](void* c, SoCallbackAction*, const SoPrimitiveVertex*, const SoPrimitiveVertex*,
               const SoPrimitiveVertex*) { ++*static_cast<long long*>(c); },
            &n);
        a.apply(root);
        return n;
    }
    SoSeparator* root = nullptr;
};

// Coin reads VRML 2.0 face sets into a class of their own, while Inventor and VRML 1.0 share
// SoIndexedFaceSet.
SoType faceSetType(Dialect d)
{
    return d == Dialect::VRML2 ? SoVRMLIndexedFaceSet::getClassTypeId() : SoIndexedFaceSet::getClassTypeId();
}

// Compared byte for byte, including the tabs and the missing line end after the last brace.
// Reading the text back shows that even a root without children is valid in each format.
TEST_F(OivWriters, EmptySceneIsTheBareRoot)
{
    const std::pair<Dialect, const char*> cases[] = {
        {Dialect::Inventor, "#Inventor V2.1 ascii\n\tSeparator {\n}"},
        {Dialect::VRML1, "#VRML V1.0 ascii\n\tDEF scene Separator {\n}"},
        {Dialect::VRML2, "#VRML V2.0 utf8\n\tGroup { children [\n\t]}"},
    };
    for (const auto& [d, text] : cases) {
        NoxSceneGraph scene;
        const std::string out = exportScene(scene, d);
        EXPECT_EQ(out, text) << nameOf(d);
        EXPECT_TRUE(CoinScene(out).root) << nameOf(d);
    }
}

// The imported fixtures written again in every dialect: Coin3D reads each
// file and finds the triangles it found in the source.
TEST_F(OivWriters, ImportedScenesKeepTheirTrianglesInEveryDialect)
{
    for (const char* source : {oivfx::kVrml1, oivfx::kVrml2}) {
        // The source is counted by the same reader as the result, so no number is fixed here and a
        // changed fixture needs no change in this test.
        const long long expected = CoinScene(source).triangles();
        for (Dialect d : kDialects) {
            // The source is imported anew for each dialect, so no writer sees what an earlier
            // export may have left in the scene or the globals.
            NoxSDK::resetGlobals();
            NoxSceneGraph scene;
            OivSceneReader reader;
            ASSERT_TRUE(reader.readBuffer(source, std::strlen(source)));
            NoxFromOivVRMLTranslator builder(scene);
            // Plays what readBuffer took in to the builder, which fills scene; the export has to
            // come after this.
            reader.feed(builder);
            const std::string out = exportScene(scene, d);
            CoinScene coin(out);
            ASSERT_TRUE(coin.root) << nameOf(d) << "\n" << out;
            EXPECT_EQ(coin.triangles(), expected) << nameOf(d);
        }
    }
}

// The Inventor file keeps curves and trimmed surfaces as NURBS nodes: one
// curve, one surface with a profile per trim curve.
TEST_F(OivWriters, InventorKeepsCurvesAndTrimmedSurfaces)
{
    NoxSceneGraph scene;
    OivSceneReader reader;
    ASSERT_TRUE(reader.readBuffer(oivfx::kInventor, std::strlen(oivfx::kInventor)));
    NoxFromOivVRMLTranslator builder(scene);
    reader.feed(builder);
    const std::string out = exportScene(scene, Dialect::Inventor);
    CoinScene coin(out);
    ASSERT_TRUE(coin.root) << out;
    EXPECT_EQ(coin.count(SoNurbsCurve::getClassTypeId()), 1);
    EXPECT_EQ(coin.count(SoNurbsSurface::getClassTypeId()), 1);
    // Only a lower bound, unlike the exact counts around it.
    EXPECT_GE(coin.count(SoNurbsProfile::getClassTypeId()), 2);
    EXPECT_EQ(coin.count(SoIndexedLineSet::getClassTypeId()), 2);
    EXPECT_EQ(coin.count(SoIndexedFaceSet::getClassTypeId()), 3);
    // A number that is not finite would be printed as a word such as nan, so the text itself is
    // searched.
    EXPECT_EQ(out.find("nan"), std::string::npos);
    EXPECT_NE(out.find("Complexity {\n\tvalue 0.5"), std::string::npos) << "tessellation 15 gives 0.5";
}

// A VRML 2.0 Transform holds the node's matrix: translation, rotation,
// scale and scale orientation decomposed, Coin3D composes them back.
TEST_F(OivWriters, Vrml2TransformsEqualTheirMatrices)
{
    const MatAff4f rotate = MatAff4f::rotation(Vector3f(1, 2, 3).normalized(), 0.7f);
    // Scaling and rotation appear in both orders, and for one of the two an uneven scale needs a
    // scale orientation. The mirror has a negative determinant, which no rotation can give. The
    // half turn has a trace of -1, where the axis can no longer be taken from the differences
    // across the diagonal.
    const MatAff4f cases[] = {
        MatAff4f(),
        MatAff4f::translation(Vector3f(1, -2, 3)),
        MatAff4f::scaling(Vector3f(2, 3, 0.5f)) * rotate * MatAff4f::translation(Vector3f(4, 5, 6)),
        rotate * MatAff4f::scaling(Vector3f(2, 3, 0.5f)) * MatAff4f::translation(Vector3f(-1, 0, 2)),
        MatAff4f::scaling(Vector3f(-1, 1, 1)) * rotate,
        MatAff4f::rotation(Vector3f(0, 0, 1), 3.14159265f),
    };
    for (const MatAff4f& m : cases) {
        NoxSDK::resetGlobals();
        NoxSceneGraph scene;
        AutoRefUnref<NoxShape> cube = noxtest::shapeOf(noxtest::unitCube());
        scene.getRoot()->addChild(cube.get(), m);
        const std::string out = exportScene(scene, Dialect::VRML2);
        CoinScene coin(out);
        ASSERT_TRUE(coin.root) << out;
        SoSearchAction s;
        s.setType(SoVRMLShape::getClassTypeId());
        s.apply(coin.root);
        ASSERT_TRUE(s.getPath()) << out;
        // The constructor asks for a viewport; its size has no part in the matrix.
        SoGetMatrixAction g(SbViewportRegion(100, 100));
        g.apply(s.getPath());
        const SbMatrix& got = g.getMatrix();
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(got[r][c], m[r][c], 1e-5) << r << c << "\n" << out;
        // Six quads make 12 triangles, in the mirrored case too.
        EXPECT_EQ(coin.triangles(), 12);
    }
}

// A node linked twice: the second link is a reference to the first, each
// with its own transform, in every dialect.
TEST_F(OivWriters, ASecondLinkIsAReferenceWithItsOwnTransform)
{
    for (Dialect d : kDialects) {
        NoxSDK::resetGlobals();
        NoxSceneGraph scene;
        AutoRefUnref<NoxShape> cube = noxtest::shapeOf(noxtest::unitCube());
        cube->setName(u"cube");
        AutoRefUnref<NoxGroup> group(new NoxGroup);
        group->setName(u"pair");
        // The root links the group twice and the group links the cube twice, so the cube is
        // reached by 2 times 2 paths and gives 48 triangles.
        scene.getRoot()->addChild(group.get(), MatAff4f::translation(Vector3f(0, 0, 5)));
        group->addChild(cube.get());
        group->addChild(cube.get(), MatAff4f::translation(Vector3f(3, 0, 0)));
        scene.getRoot()->addChild(group.get(), MatAff4f::translation(Vector3f(0, 7, 0)));
        const std::string out = exportScene(scene, d);
        CoinScene coin(out);
        ASSERT_TRUE(coin.root) << nameOf(d) << "\n" << out;
        EXPECT_EQ(coin.triangles(), 4 * 12) << nameOf(d) << "\n" << out;
        EXPECT_NE(out.find("USE cube"), std::string::npos) << nameOf(d);
        EXPECT_NE(out.find("USE pair"), std::string::npos) << nameOf(d);
        if (d != Dialect::VRML2) {
            EXPECT_NE(out.find("USE cube }"), std::string::npos) << "a blank before the brace";
        }
        // One face-set node, reached four times, each time moved by its own
        // links only.
        SoSearchAction s;
        s.setType(faceSetType(d));
        s.setInterest(SoSearchAction::ALL);
        s.setSearchingAll(TRUE);
        s.apply(coin.root);
        ASSERT_EQ(s.getPaths().getLength(), 4) << nameOf(d);
        // In traversal order, each the sum of the inner and the outer link: the second is (3, 0,
        // 0) plus (0, 0, 5). A transform leaking from one link into the next would shift the later
        // ones.
        const SbVec3f expected[] = {{0, 0, 5}, {3, 0, 5}, {0, 7, 0}, {3, 7, 0}};
        for (int k = 0; k < 4; ++k) {
            // The same node at the end of each path shows that the file shares one cube and does
            // not hold copies.
            EXPECT_EQ(s.getPaths()[k]->getTail(), s.getPaths()[0]->getTail()) << nameOf(d);
            SoGetMatrixAction g(SbViewportRegion(100, 100));
            g.apply(s.getPaths()[k]);
            SbVec3f origin;
            g.getMatrix().multVecMatrix(SbVec3f(0, 0, 0), origin);
            EXPECT_TRUE(origin.equals(expected[k], 1e-6f)) << nameOf(d) << " " << k;
        }
    }
}

// Names that are no identifiers are made into some, and two nodes of one
// name get two DEF names, so every USE means one node.
TEST_F(OivWriters, NamesBecomeIdentifiersDefinedOnce)
{
    const char16_t* names[] = {u"my part.1", u"a{b}#c,d[e]\"f\\g'h+i", u"3d", u"box", u"box"};
    // Matches names by position. Each character that is not allowed becomes one underscore, so the
    // brace and the hash after b give two. A leading digit gets an underscore in front, and the
    // second "box" gets a number.
    const char* defs[] = {"my_part_1", "a_b__c_d_e__f_g_h_i", "_3d", "box", "box_1"};
    for (Dialect d : kDialects) {
        NoxSDK::resetGlobals();
        NoxSceneGraph scene;
        std::vector<AutoRefUnref<NoxShape>> shapes;
        for (const char16_t* n : names) {
            shapes.push_back(noxtest::shapeOf(noxtest::unitCube()));
            shapes.back()->setName(n);
            scene.getRoot()->addChild(shapes.back().get());
        }
        // The second "box" linked again: its reference names box_1.
        scene.getRoot()->addChild(shapes.back().get(), MatAff4f::translation(Vector3f(2, 0, 0)));
        const std::string out = exportScene(scene, d);
        CoinScene coin(out);
        ASSERT_TRUE(coin.root) << nameOf(d) << "\n" << out;
        for (const char* def : defs) {
            SoSearchAction s;
            s.setName(def);
            s.setInterest(SoSearchAction::ALL);
            s.apply(coin.root);
            // box_1 is found twice, at its definition and at its later reference; the other names
            // once.
            EXPECT_EQ(s.getPaths().getLength(), std::string(def) == "box_1" ? 2 : 1) << nameOf(d) << " " << def;
        }
        EXPECT_NE(out.find("USE box_1"), std::string::npos) << nameOf(d);
        // Five cubes and one repeated link make six times 12 triangles.
        EXPECT_EQ(coin.triangles(), 6 * 12) << nameOf(d);
    }
}

// Hidden shapes: nothing in Inventor (its transform neither), a switched-off
// Switch in VRML 1.0, written in VRML 2.0; the files stay balanced.
TEST_F(OivWriters, HiddenShapesPerDialect)
{
    // VRML 2.0 counts both cubes, since the hidden one is written like the other. In VRML 1.0 it
    // is in the file, but a walk does not enter a child that is switched off.
    const std::pair<Dialect, long long> cases[] = {
        {Dialect::Inventor, 12}, {Dialect::VRML1, 12}, {Dialect::VRML2, 24}};
    for (const auto& [d, triangles] : cases) {
        NoxSDK::resetGlobals();
        NoxSceneGraph scene;
        AutoRefUnref<NoxShape> hidden = noxtest::shapeOf(noxtest::unitCube());
        AutoRefUnref<NoxShape> shown = noxtest::shapeOf(noxtest::unitCube());
        AutoRefUnref<NoxGroup> group(new NoxGroup);
        group->setName(u"after");
        scene.getRoot()->addChild(hidden.get(), MatAff4f::translation(Vector3f(9, 9, 9)))->setVisible(false);
        scene.getRoot()->addChild(group.get());
        group->addChild(shown.get());
        const std::string out = exportScene(scene, d);
        CoinScene coin(out);
        ASSERT_TRUE(coin.root) << nameOf(d) << "\n" << out;
        EXPECT_EQ(coin.triangles(), triangles) << nameOf(d);
        if (d == Dialect::Inventor) {
            // Only the hidden link has a transform in this scene, so any MatrixTransform in the
            // text would be its own.
            EXPECT_EQ(out.find("MatrixTransform"), std::string::npos) << out;
        }
        if (d == Dialect::VRML1) {
            // A whichChild of -1 selects no child.
            EXPECT_NE(out.find("whichChild -1"), std::string::npos);
        }
        // The shown cube is not moved by the hidden one's transform.
        SoSearchAction s;
        s.setType(faceSetType(d));
        // The hidden cube comes first in the scene, so where both are written the last face set is
        // the shown one.
        s.setInterest(SoSearchAction::LAST);
        s.apply(coin.root);
        ASSERT_TRUE(s.getPath());
        SoGetMatrixAction g(SbViewportRegion(100, 100));
        g.apply(s.getPath());
        EXPECT_TRUE(g.getMatrix().equals(SbMatrix::identity(), 1e-6f)) << nameOf(d) << "\n" << out;
    }
}

// Without a material the VRML 2.0 appearance holds a default Material, not
// a "USE" without a name.
TEST_F(OivWriters, Vrml2AppearanceWithoutMaterialIsADefaultOne)
{
    NoxSceneGraph scene;
    AutoRefUnref<NoxShape> cube = noxtest::shapeOf(noxtest::unitCube());
    scene.getRoot()->addChild(cube.get());
    const std::string out = exportScene(scene, Dialect::VRML2);
    EXPECT_NE(out.find("appearance Appearance { material Material { }"), std::string::npos) << out;
    // A reference needs a node defined earlier, and this scene has no material that could be one.
    EXPECT_EQ(out.find("material USE"), std::string::npos);
    EXPECT_TRUE(CoinScene(out).root);
}

// The settings do not lie on one straight line: 3 gives 0.3 and 30 gives 1, while the curve test
// above has 15 giving 0.5. A setting of 0 still gives 0.1, not 0.
TEST_F(OivWriters, ComplexityOfTessellationSettings)
{
    EXPECT_FLOAT_EQ(NoxToOivTranslator::getRange(3), 0.3f);
    EXPECT_FLOAT_EQ(NoxToOivTranslator::getRange(30), 1.0f);
    // Negative, zero, small and very large settings need only give a finite number, as the result
    // ends up as text in the Complexity node.
    for (int n : {-5, 0, 1, 2, 6, 1000})
        EXPECT_TRUE(std::isfinite(NoxToOivTranslator::getRange(n))) << n;
    EXPECT_FLOAT_EQ(NoxToOivTranslator::getRange(0), 0.1f);
}

} // namespace
