// Displacement baking: a displaced plane into a 16-bit map whose texels
// follow the encoding of signed distances, the map file ImageMagick reads,
// the level clamping, the fringe passes, and the refusals.
#include "NoxWriteActionTestUtil.h"

#include "../export/ExternalTool.h"
#include "NoxCatmullClark.h"
#include "NoxHistoryShapes.h"
#include "NoxMaterial.h"
#include "NativeFixtureWriter.h"
#include "NoxPath.h"
#include "TestPaths.h"
#include "export/obj/NoxToObjTranslator.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

using namespace wa;

namespace {

// The bake's own entry points.
class Baker : public NoxWriteAction {
public:
    using NoxWriteAction::AddSmoothFringe;
    using NoxWriteAction::checkAndUpdateBumpFromDispLevels;
    using NoxWriteAction::computeBumpFromDisp;
};

// A plane of n × n unit quads over [0, 1]², UVs equal to x and y per corner.
NoxShape* grid(int n, bool withUVs = true)
{
    NoxFaceSetData d;
    PyxArray<Vector3f>& p = d.getPoints();
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x)
            p.emplace_back(float(x) / float(n), float(y) / float(n), 0.0f);
    NoxCoordsUVWData& uv = d.getUVWData();
    // One UV per point in point order, so a corner can use the same index for both.
    for (const Vector3f& q : p)
        uv.getUVs().emplace_back(q.x, q.y);
    d.getLoopStarts().add(0);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // The lower left point of the quad, as a row holds n + 1 points. For n = 4 and x = y =
            // 1 it is 6, and the corners 6, 7, 12, 11 run counter-clockwise.
            const int a = y * (n + 1) + x;
            for (int c : {a, a + 1, a + n + 2, a + n + 1}) {
                d.getIndices().add(c);
                uv.getUVIndices().add(c);
            }
            d.getLoopStarts().add(d.getIndices().getSize());
        }
    if (withUVs) {
        uv.setUVFlag(true);
        uv.setMappingType(2);
    } else {
        uv.clear();
    }
    auto* g = new NoxFaceSetGeom;
    // Swaps the arrays into the geometry instead of copying them, so d no longer holds the grid
    // from here on.
    g->swapData(d);
    // Returned as a raw pointer: the caller has to hand it to a parent or hold a reference.
    auto* s = new NoxShape;
    s->setName(u"cage");
    s->initShape(g);
    return s;
}

// A Catmull-Clark shape over a 4 × 4 grid with displacement levels 0 to 2:
// levels 0 and 1 empty, level 2 lifting the point at (0.5, 0.5) by lift.
struct DisplacedPlane {
    NoxSceneGraph scene;
    // Declared after the scene and so destroyed before it.
    AutoRefUnref<NoxNodePath> path;
    // A plain pointer for the tests' convenience, to be used only while this object lives.
    NoxCatmullClarkShape* shape = nullptr;

    explicit DisplacedPlane(float lift, bool withUVs = true)
    {
        shape = new NoxCatmullClarkShape;
        NoxShape* cage = grid(4, withUVs);
        shape->_addChild(cage);
        link(scene.getRoot(), shape);
        NoxCatmullClarkRefiner r;
        // EXPECT and not ASSERT, since the fatal form returns from the function and cannot be used
        // in a constructor. The refiner is run only to learn where the points of level 2 lie and
        // in which order.
        EXPECT_TRUE(r.init(static_cast<NoxFaceSetGeom*>(cage->getGeometry())->getData(), 2, 1 << 20));
        NoxFaceSetData level2;
        EXPECT_TRUE(r.getLevel(2, {}, 0, level2));
        PyxArray<PyxArray<Vector3f>>& disp = shape->getAlgo().getPointsDisp();
        disp.resize(3);
        // One vector per point of level 2, all zero at first. Two levels split the 4 × 4 grid into
        // 16 × 16 quads, which makes 17 × 17 = 289 points.
        disp[2].assign(level2.getPoints().size(), Vector3f());
        for (std::size_t i = 0; i < level2.getPoints().size(); ++i) {
            const Vector3f& q = level2.getPoints()[i];
            // Refined positions are computed floats, so the centre is found within a small
            // tolerance instead of by equality.
            if (std::fabs(q.x - 0.5f) < 1e-6f && std::fabs(q.y - 0.5f) < 1e-6f)
                disp[2][i] = Vector3f(0, 0, lift);
        }
        path.reset(new NoxNodePath);
        path->init(scene.getRoot());
        // Steps from the root to its first child, the shape linked above.
        path->push(0);
    }
};

// Reads one 16-bit sample, counting rows as they are stored. Rows are taken as width samples with
// no padding: (100, 100) in a map 1024 wide is sample 102500. The image must hold 16-bit samples.
std::uint16_t texel(const NoxImage& image, int x, int row)
{
    const auto* t = reinterpret_cast<const std::uint16_t*>(image.getBitmap());
    return t[std::size_t(row) * std::size_t(image.getWidth()) + std::size_t(x)];
}

class DisplacementBake : public testing::Test {
protected:
    void SetUp() override { NoxSDK::resetGlobals(); }
    void TearDown() override { NoxSDK::resetGlobals(); }
};

TEST_F(DisplacementBake, DisplacedPlaneFollowsTheEncoding)
{
    DisplacedPlane plane(0.5f);
    Baker b;
    NoxImage image;
    float amplitude = 0;
    // Starts at a value that the bake is not expected to report, so the 0 below shows that it was
    // written.
    int code = -1;
    ASSERT_TRUE(b.computeBumpFromDisp(plane.path.get(), 0, 3, 5, image, amplitude, 1024, 1024, 4, code));
    EXPECT_EQ(code, 0);
    EXPECT_FLOAT_EQ(amplitude, 0.5f);
    // Size and depth are asserted before any texel is read, because texel trusts both.
    ASSERT_EQ(image.getWidth(), 1024);
    ASSERT_EQ(image.getBitsPerSample(), 16);
    // d = 0 gives trunc(m × 65535 / 2m) = 32767 on the flat part, d = m
    // gives 65535 at the lifted point; rows are flipped (v = 0.5 is row
    // 1023 - 512). The points of level 2 lie 64 texels apart, and values
    // are linear between them.
    EXPECT_EQ(texel(image, 100, 100), 32767);
    EXPECT_EQ(texel(image, 0, 0), 32767);
    EXPECT_EQ(texel(image, 1023, 1023), 32767);
    // The ramp falls by 32768 over 64 texels, about 512 per texel along an axis. The tolerance of
    // 1100 allows roughly two such steps for the offset between texel centres and the lifted
    // point.
    EXPECT_NEAR(texel(image, 512, 511), 65535, 1100);
    EXPECT_NEAR(texel(image, 512 + 32, 511), (65535 + 32767) / 2, 1100);
    // A full point spacing from the peak, so the ramp has ended and the value is flat again, with
    // no tolerance.
    EXPECT_EQ(texel(image, 512 + 64, 511), 32767);
    EXPECT_EQ(texel(image, 512 + 64 + 10, 511), 32767);
}

TEST_F(DisplacementBake, NoDisplacementIsMidGreyWhereTheMeshIs)
{
    DisplacedPlane plane(0.0f);
    Baker b;
    NoxImage image;
    float amplitude = 0;
    int code = -1;
    ASSERT_TRUE(b.computeBumpFromDisp(plane.path.get(), 0, 3, 5, image, amplitude, 64, 64, 4, code));
    // The amplitude stays just above zero, so the encoding still has a range to divide by: d = 0
    // gives half of 65535, truncated to 32767.
    EXPECT_FLOAT_EQ(amplitude, FLT_EPSILON);
    for (int r = 0; r < 64; ++r)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(texel(image, x, r), 32767) << x << "," << r;
}

TEST_F(DisplacementBake, RefusedObjects)
{
    Baker b;
    NoxImage image;
    float amplitude = 0;
    int code = -1;
    {
        DisplacedPlane plane(0.5f, false);
        EXPECT_FALSE(b.computeBumpFromDisp(plane.path.get(), 0, 3, 5, image, amplitude, 64, 64, 4, code));
        // Missing UVs have a code of their own, so this refusal can be told from the others.
        EXPECT_EQ(code, 1);
    }
    {
        // No displacement levels: nothing is allocated.
        DisplacedPlane plane(0.5f);
        plane.shape->getAlgo().getPointsDisp().clear();
        EXPECT_FALSE(b.computeBumpFromDisp(plane.path.get(), 0, 3, 5, image, amplitude, 64, 64, 4, code));
        // The code is 0 here too although the bake failed, so a caller must look at the return
        // value and not only at the code.
        EXPECT_EQ(code, 0);
        // The same image went through the bake without UVs above, so that refusal must not have
        // allocated it either.
        EXPECT_EQ(image.getBitmap(), nullptr);
    }
    NoxSceneGraph scene;
    // An ordinary shape, not a Catmull-Clark one, which the bake must refuse as well.
    link(scene.getRoot(), triangleShape(u"plain"));
    AutoRefUnref<NoxNodePath> path(new NoxNodePath);
    path->init(scene.getRoot());
    path->push(0);
    EXPECT_FALSE(b.computeBumpFromDisp(path.get(), 0, 3, 5, image, amplitude, 64, 64, 4, code));
    EXPECT_FALSE(b.computeBumpFromDisp(nullptr, 0, 3, 5, image, amplitude, 64, 64, 4, code));
}

// The three levels as asked for, and as they must come back.
struct Levels {
    int in[3];
    int out[3];
};

TEST_F(DisplacementBake, LevelsAreClampedToTheShapesDeepestLevel)
{
    // The plane's deepest level is 2.
    const Levels cases[] = {
        {{0, 3, 5}, {0, 2, 2}},  {{-1, -1, -1}, {0, 0, 2}}, {{3, 0, 1}, {2, 0, 2}},
        {{1, 5, 0}, {1, 1, 2}},  {{0, 1, 1}, {0, 1, 1}},    {{2, 2, 2}, {2, 0, 2}},
    };
    // In the rows above the first level is held to 0 to 2, and the second to what the first
    // leaves: 1 and 5 give 1 and 1, while 2 and 2 give 2 and 0. A third level that is below the
    // sum of the other two or beyond the deepest becomes 2, but 0, 1, 1 passes unchanged.
    DisplacedPlane plane(0.5f);
    Baker b;
    for (const Levels& c : cases) {
        // Copied into variables because the call changes its arguments, while the messages below
        // still need the input.
        int l1 = c.in[0], l2 = c.in[1], l3 = c.in[2];
        ASSERT_TRUE(b.checkAndUpdateBumpFromDispLevels(plane.path.get(), l1, l2, l3));
        EXPECT_EQ(l1, c.out[0]) << c.in[0] << " " << c.in[1] << " " << c.in[2];
        EXPECT_EQ(l2, c.out[1]) << c.in[0] << " " << c.in[1] << " " << c.in[2];
        EXPECT_EQ(l3, c.out[2]) << c.in[0] << " " << c.in[1] << " " << c.in[2];
    }
}

TEST_F(DisplacementBake, FringeTakesTheMeanOfCoveredNeighbours)
{
    // One row: covered 1000, empty, covered 2001, empty, covered 0 (a value).
    std::uint16_t t[5] = {1000, 0, 2001, 0, 0};
    // Coverage is kept apart from the values because 0 is a legal texel: entries 3 and 4 both hold
    // 0, but only entry 3 is to be filled.
    std::uint8_t covered[5] = {1, 0, 1, 0, 1};
    Baker::AddSmoothFringe(t, covered, 5, 1);
    // (1000 + 2001) / 2 is 1500.5, truncated to 1500.
    EXPECT_EQ(t[1], 1500);
    // The covered 0 counts as a neighbour: (2001 + 0) / 2 truncates to 1000. Leaving it out would
    // give 2001.
    EXPECT_EQ(t[3], 1000);
    EXPECT_EQ(t[4], 0);
    std::uint16_t lone[3] = {1000, 0, 0};
    std::uint8_t loneCovered[3] = {1, 0, 0};
    Baker::AddSmoothFringe(lone, loneCovered, 3, 1);
    // A single covered neighbour is its own mean.
    EXPECT_EQ(lone[1], 1000);
    // One pass reaches direct neighbours only. A texel filled in this pass must not serve as a
    // source for the next one.
    EXPECT_EQ(loneCovered[2], 0);
}

TEST_F(DisplacementBake, MapFileIsSixteenBitGreyAndNeverWrittenOver)
{
    DisplacedPlane plane(0.5f);
    const std::filesystem::path file = noxtest::tempDir() / "scene_disp1.tif";
    Baker b;
    PyxString name(file.string());
    ASSERT_TRUE(b.applyOnDisplacement(plane.path.get(), name));
    ASSERT_TRUE(std::filesystem::exists(file));
    // The same name a second time is refused, because the file now exists.
    EXPECT_FALSE(b.applyOnDisplacement(plane.path.get(), name));
    // Only the check of the file's format needs the tool, so the tests above have already run when
    // this skips.
    if (!noxtest::haveTool("identify"))
        GTEST_SKIP() << "ImageMagick's identify is not installed";
    EXPECT_EQ(noxtest::runTool("identify -format '%w %h %z %[colorspace]'", file), "1024 1024 16 Gray");
}

} // namespace

namespace {

TEST_F(DisplacementBake, ObjExportWritesTheMapBesideItAndNamesIt)
{
    DisplacedPlane plane(0.25f);
    NoxMaterial* m = NoxMaterialServer::addNewMaterial(u"clay");
    // The material is set on the child link, as part of this use of the shape.
    plane.scene.getRoot()->getChildLink(0)->setMaterial(m);
    const auto dir = noxtest::tempDir();
    NoxToObjTranslator writer;
    ASSERT_NE(writer.openFile((dir / "scene").string().c_str(), ".obj", nullptr, "w", true), nullptr);
    NoxWriteAction action;
    action.setSceneGraph(&plane.scene);
    action.setTranslator(&writer);
    // 0, 3, 5 are the same levels that the direct bakes above ask for, again beyond the shape's
    // deepest level of 2.
    action.setExportFlags(true, true, true, true, 0, 3, 5, 256, 1.0f);
    PyxString base((dir / "scene").string());
    ASSERT_TRUE(action.apply(base));
    // The writer is finished before the files are read back, so that the material file is
    // complete.
    ASSERT_TRUE(writer.finishFile());
    EXPECT_TRUE(std::filesystem::exists(dir / "scene_disp1.tif"));
    const std::string mtl = noxtest::readFileBytes(dir / "scene.mtl");
    EXPECT_NE(mtl.find("newmtl clay\n"), std::string::npos) << mtl;
    // The -mm option gives a base and a gain. With a lift of 0.25 the map's 0 to 1 becomes -0.25
    // to 0.25, so mid-grey means no displacement.
    EXPECT_NE(mtl.find("disp -mm -0.25 0.5 scene_disp1.tif\n"), std::string::npos) << mtl;
}

} // namespace

namespace {

// Tools/samples/displaced.mrv, the host tool's displacement check: a
// material, and a Catmull-Clark shape of that material over a 4 × 4 grid
// with UVs, lifted at (0.5, 0.5) at level 2. NOX_UPDATE_SAMPLES=1 rewrites it.
TEST(DisplacementSample, CommittedSampleIsCurrent)
{
    NoxShape* cage = grid(4);
    // Holds the raw pointer from grid for the whole test, as d refers into the cage's geometry.
    AutoRefUnref<NoxShape> hold(cage);
    const NoxFaceSetData& d = static_cast<NoxFaceSetGeom*>(cage->getGeometry())->getData();
    NoxCatmullClarkRefiner r;
    ASSERT_TRUE(r.init(d, 2, 1 << 20));
    NoxFaceSetData level2;
    ASSERT_TRUE(r.getLevel(2, {}, 0, level2));
    std::vector<float> lift;
    for (const Vector3f& q : level2.getPoints()) {
        const bool centre = std::fabs(q.x - 0.5f) < 1e-6f && std::fabs(q.y - 0.5f) < 1e-6f;
        // Three floats per point in the refiner's order for level 2, with the lift in z at the
        // centre only.
        lift.insert(lift.end(), {0.0f, 0.0f, centre ? 0.25f : 0.0f});
    }
    std::vector<float> points;
    for (const Vector3f& q : d.getPoints())
        points.insert(points.end(), {q.x, q.y, q.z});
    std::vector<float> uvs;
    for (const Vector2f& t : d.getUVWData().getUVs())
        uvs.insert(uvs.end(), {t.x, t.y});
    NativeFixtureWriter w(false);
    // Record tags are eight characters long, and shorter ones are padded with blanks. A record
    // stays open until its end(), so records started in between are nested inside it.
    w.rec("MATITEU2").i(0).nameU2(u"clay").floats({0.8f, 0.6f, 0.5f, 1}).floats({0.1f, 0.1f, 0.1f, 1});
    w.floats({1, 1, 1, 1}).f(20).f(0).intArray({}).end();
    // The MATID of 0 refers to the material record written above with the number 0.
    w.rec("SHAPEU2 ").nameU2(u"Sculpt").rec("INSTIND ").i(1).end().rec("MATID   ").i(0).end();
    w.rec("SMOOS   ").i(1).i(2).floatArray({}).bytes({}).floatArray({}).bytes({}).floatArray({}).bytes({}).end();
    // The leading 2 is the level to which the vectors in lift belong.
    w.rec("CCPOINTS").i(2).points(lift).end();
    // Left open so that the cage is written inside it, as the child of the smoothed shape.
    w.rec("CTRL    ").i(1);
    w.rec("SHAPEU2 ").nameU2(u"cage").rec("INSTIND ").i(2).end();
    w.rec("FACESUVI").points(points).intArray({}).intArray(std::vector<std::int32_t>(d.getLoopStarts().begin(),
                                                                                       d.getLoopStarts().end()));
    w.intArray(std::vector<std::int32_t>(d.getIndices().begin(), d.getIndices().end()));
    w.intArray(std::vector<std::int32_t>(d.getUVWData().getUVIndices().begin(), d.getUVWData().getUVIndices().end()));
    w.uvs(uvs).floatArray({}).end();
    // The open records close from the inside out: the cage, then CTRL, then the outer shape. Each
    // is followed by its own end leaf.
    w.end().leaf("ENDSHAPE");
    w.end().leaf("ENDCTRL ");
    w.end().leaf("ENDSHAPE");
    w.eof();
    const std::string bytes = w.content();
    const auto file = std::filesystem::path(NOX_SOURCE_DIR) / "Tools" / "samples" / "displaced.mrv";
    // Only the presence of the variable counts, so even the value 0 rewrites the sample. The write
    // comes before the comparison, which then reads the new file.
    if (std::getenv("NOX_UPDATE_SAMPLES"))
        noxtest::writeFileBytes(file, bytes);
    // Compares byte for byte, so a change to the grid, the refiner's point order or the fixture
    // writer can make the sample stale.
    EXPECT_EQ(noxtest::readFileBytes(file), bytes) << "displaced.mrv is stale: run with NOX_UPDATE_SAMPLES=1";
}

} // namespace
