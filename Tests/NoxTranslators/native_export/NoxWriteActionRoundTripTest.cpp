// Whole native round trips: a scene walked by the traversal into the reduced
// native writer, the file read back by the native reader into a new scene,
// and that scene written again. Both scenes must print the same tree, and
// the second file must equal the first byte for byte, in either mode.
#include "NoxWriteActionTestUtil.h"

#include "Ilvo7Parser.h"
#include "NoxFromNoxTranslator.h"
#include "NoxHistoryShapes.h"
#include "NoxSceneDump.h"
#include "RecordingFormat.h"
#include "TestPaths.h"
#include "native_export/NoxToNoxTranslator.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace wa;

namespace {

class WriteActionRoundTripTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { NoxSDK::resetGlobals(); }
    void TearDown() override { NoxSDK::resetGlobals(); }
};

struct View {
    Vector3f position{3, 4, 5}, target{0, 1, 0}, up{0, 0, 1};
    float scale = 2.0f;
    bool perspective = false;
};

// Writes scene to path with the reduced writer; the file's bytes.
std::string writeScene(NoxSceneGraph& scene, const std::filesystem::path& path, bool clearText, const View& v)
{
    NoxToNoxTranslator writer;
    EXPECT_NE(writer.openFile(path.string().c_str(), nullptr, nullptr, "wb", clearText), nullptr);
    NoxWriteAction action;
    action.setSceneGraph(&scene);
    action.setTranslator(&writer);
    action.setView(v.position, v.target, v.up, v.scale, v.perspective);
    PyxString base(path.string());
    EXPECT_TRUE(action.apply(base));
    EXPECT_TRUE(writer.finishFile()) << (writer.getErrorMessage() ? writer.getErrorMessage() : "");
    return noxtest::readFileBytes(path);
}

// Reads path into scene; the view the file carried.
View readScene(NoxSceneGraph& scene, const std::filesystem::path& path)
{
    NoxFromNoxTranslator builder(scene);
    Ilvo7Parser parser(builder);
    EXPECT_TRUE(parser.parseFile(path.string().c_str())) << (parser.getErrorMessage() ? parser.getErrorMessage() : "");
    View v;
    EXPECT_TRUE(builder.getView(v.position, v.target, v.up, v.scale, v.perspective));
    return v;
}

// Groups, an instance, hidden and locked shapes, a polyline set, face sets
// with indexed UVs, face domains and a quad set, transforms at every level.
// (The reduced writer's face sets carry neither UVs nor domains.)
void buildScene(NoxSceneGraph& scene)
{
    NoxRootNode* root = scene.getRoot();
    NoxGroup* house = group(u"House");
    NoxShape* cube =
        faceShape(u"Cube", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1},
                  {0, 4, 8, 12, 16, 20, 24},
                  {0, 3, 2, 1, 4, 5, 6, 7, 0, 1, 5, 4, 1, 2, 6, 5, 2, 3, 7, 6, 3, 0, 4, 7});
    NoxCoordsUVWData& uv = static_cast<NoxFaceSetGeom*>(cube->getGeometry())->getData().getUVWData();
    uv.getUVs() = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1)};
    for (int f = 0; f < 6; ++f)
        for (int k = 0; k < 4; ++k)
            uv.getUVIndices().add(k);
    uv.setUVFlag(true);
    uv.setMappingType(2);
    NoxFaceDomainManager& domains = cube->getDomainsManager();
    domains.addDomainFaces(domains.createFaceDomain(nullptr), {0, 1});
    link(house, cube)->setLocked(true);
    NoxPolylineSetData outline;
    const float a[6] = {0, 0, 0, 2, 0, 0};
    const float b[12] = {0, 1, 0, 1, 1, 0, 1, 2, 0, 0, 2, 0};
    outline.addPolyline(a, 2, false);
    outline.addPolyline(b, 4, true);
    auto* pg = new NoxPolylineSetGeom;
    pg->copyData(outline);
    auto* pl = new NoxShape;
    pl->setName(u"Outline");
    pl->initShape(pg);
    link(house, pl, MatAff4f::translation({0, 0, 1}))->setVisible(false);
    link(root, house, MatAff4f::rotation({0, 0, 1}, 0.5f));

    NoxShape* terrain = faceShape(u"Terrain", {0, 0, 0, 1, 0, 0, 2, 0, 0, 0, 1, 0, 1, 1, 0.5f, 2, 1, 0, 0, 2, 0, 1, 2, 0,
                                               2, 2, 0},
                                  {}, {0, 1, 4, 3, 1, 2, 5, 4, 3, 4, 7, 6, 4, 5, 8, 7});
    static_cast<NoxFaceSetGeom*>(terrain->getGeometry())->getData().setQuadSet(true);
    link(root, terrain, MatAff4f::scaling({10, 10, 1}));
    link(root, cube, MatAff4f::translation({5, 0, 0}));

    NoxGroup* hidden = group(u"Hidden group");
    link(hidden, triangleShape(u"Inside"));
    link(root, hidden)->setVisible(false);
}

TEST_P(WriteActionRoundTripTest, SceneFileSceneFile)
{
    const bool clearText = GetParam();
    const auto dir = noxtest::tempDir();
    NoxSceneGraph original;
    buildScene(original);
    const std::string tree = NoxSceneDump::describe(original);
    const View view;
    const std::string withoutCamera = writeScene(original, dir / "nocamera.nox", clearText, view);

    // The scene builder makes no camera of a camera record (an open
    // question of the reading side), so the camera is in the first file
    // only, and the second file equals the first without it.
    auto* cam = new NoxCamera;
    cam->setName(u"Cam");
    original.addCamera(cam);
    original.setCurrentCameraIndex(0);
    const std::string first = writeScene(original, dir / "first.nox", clearText, view);
    EXPECT_NE(first.find("CAMERA2 "), std::string::npos);

    NoxSceneGraph readBack;
    const View readView = readScene(readBack, dir / "first.nox");
    EXPECT_EQ(NoxSceneDump::describe(readBack), tree);
    EXPECT_EQ(tree.substr(tree.rfind('\n', tree.size() - 2) + 1),
              "groups=2 shapes=4 instances=1 layers=1 materials=0\n");

    const std::string second = writeScene(readBack, dir / "second.nox", clearText, readView);
    EXPECT_EQ(second, withoutCamera);
}

// A face set whose loops-by-face array is empty (every loop a face) is
// written with that array empty, read back so and written again byte for
// byte; the face set with its own array keeps it.
TEST_P(WriteActionRoundTripTest, EmptyLoopsByFaceStayEmpty)
{
    const bool clearText = GetParam();
    const auto dir = noxtest::tempDir();
    NoxSceneGraph original;
    link(original.getRoot(), faceShape(u"Two", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {0, 3, 6}, {0, 1, 2, 0, 2, 3}));
    link(original.getRoot(),
         faceShape(u"Holed", {0, 0, 0, 4, 0, 0, 4, 4, 0, 0, 4, 0, 1, 1, 0, 2, 1, 0, 2, 2, 0}, {0, 4, 7},
                   {0, 1, 2, 3, 4, 6, 5}, {0, 2}));
    const View view;
    const std::string first = writeScene(original, dir / "first.nox", clearText, view);

    RecordingFormat rec;
    Ilvo7Parser reader(rec);
    ASSERT_TRUE(reader.parseBuffer(first.data(), first.size(), true));
    std::vector<std::string> faceSets;
    for (const std::string& l : rec.lines())
        if (l.rfind("faceSet(", 0) == 0)
            faceSets.push_back(l);
    EXPECT_EQ(faceSets,
              (std::vector<std::string>{
                  "faceSet(4, [0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0], 0, null, 3, [0, 3, 6], 6, [0, 1, 2, 0, 2, 3], 0, "
                  "null, 0, null, 0, null)",
                  "faceSet(7, [0, 0, 0, 4, 0, 0, 4, 4, 0, 0, 4, 0, 1, 1, 0, 2, 1, 0, 2, 2, 0], 2, [0, 2], 3, [0, 4, 7], "
                  "7, [0, 1, 2, 3, 4, 6, 5], 0, null, 0, null, 0, null)"}));

    NoxSceneGraph readBack;
    const View readView = readScene(readBack, dir / "first.nox");
    EXPECT_EQ(writeScene(readBack, dir / "second.nox", clearText, readView), first);
}

// Layers of a reduced file travel as 8-bit layer records.
TEST_P(WriteActionRoundTripTest, LayersSurvive)
{
    const bool clearText = GetParam();
    const auto dir = noxtest::tempDir();
    NoxSceneGraph original;
    NoxLayerManager& layers = original.getLayerManager();
    layers.setName(layers.add(), u"Walls");
    layers.setName(layers.add(), u"Roof");
    layers.hide(2);
    link(original.getRoot(), triangleShape(u"A"))->setLayerNum(1);
    link(original.getRoot(), triangleShape(u"B"))->setLayerNum(2);
    const View view;
    const std::string first = writeScene(original, dir / "first.nox", clearText, view);
    NoxSceneGraph readBack;
    const View readView = readScene(readBack, dir / "first.nox");
    EXPECT_EQ(NoxSceneDump::describe(readBack), NoxSceneDump::describe(original));
    EXPECT_EQ(writeScene(readBack, dir / "second.nox", clearText, readView), first);
}

// History through the reduced writer: text goes as its 8-bit record and comes
// back as the text shape of its group; other history goes as its evaluated
// geometry, which reads back as a plain shape.
TEST_P(WriteActionRoundTripTest, TextAndEvaluatedHistorySurvive)
{
    const bool clearText = GetParam();
    const auto dir = noxtest::tempDir();
    NoxSceneGraph original;
    auto* text = new NoxTextShape;
    text->setName(u"Sign");
    text->setText(u"Hi");
    text->setFontName(u"Sans");
    text->setBold(true);
    text->setAlignment(u"center");
    text->setScale(2);
    text->setBevel(u"round");
    text->setOrigin({1, 2, 3});
    text->setTesselation(4);
    link(text, triangleShape(u"H"));
    link(original.getRoot(), text, MatAff4f::translation({0, 0, 1}));
    auto* sphere = new NoxSpherizeShape;
    sphere->setName(u"Round");
    sphere->setCoeff(0.5f);
    giveGeometry(sphere, triangleShape(u""));
    link(sphere, triangleShape(u"Input"));
    link(original.getRoot(), sphere);

    const View view;
    const std::string first = writeScene(original, dir / "first.nox", clearText, view);
    EXPECT_NE(first.find("TEXT    "), std::string::npos);
    NoxSceneGraph readBack;
    const View readView = readScene(readBack, dir / "first.nox");
    EXPECT_EQ(NoxSceneDump::describe(readBack),
              "group \"Sign\" text=\"Hi\" font=\"Sans\" bold=1 italic=0 nurbs=0 alignment=\"center\" scale=2 depth=0 "
              "bevel=\"round\" origin=(1 2 3) tesselation=4\n"
              "  shape faceset \"H\" points=3 faces=1\n"
              "shape faceset \"Round\" points=3 faces=1\n"
              "groups=1 shapes=2 instances=0 layers=1 materials=0\n");
    EXPECT_EQ(writeScene(readBack, dir / "second.nox", clearText, readView), first);
}

INSTANTIATE_TEST_SUITE_P(Modes, WriteActionRoundTripTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "ClearText" : "Binary"; });

} // namespace
