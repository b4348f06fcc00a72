// Real shapes: which record each geometry becomes, for native exporters and
// for the others, with baked points, face domains, extra data and the
// triangle fallback.
#include "NoxWriteActionTestUtil.h"

#include "NoxMaterial.h"
#include "NoxTextBlocks.h"
#include "native_export/NoxFaceSetTriangles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace wa;

namespace {

using Lines = std::vector<std::string>;

class WriteActionShapesTest : public ::testing::Test {
protected:
    void SetUp() override { NoxSDK::resetGlobals(); }
    void TearDown() override { NoxSDK::resetGlobals(); }
};

// Geometry records of a one-shape scene, the attribute records left out.
Lines geometryOf(NoxShape* shape, const std::function<void(NoxWriteAction&, RecordingExporter&)>& setup,
                 const MatAff4f& m = MatAff4f())
{
    NoxSceneGraph scene;
    link(scene.getRoot(), shape, m);
    Export e(scene);
    e.rec.quiet(kFrame);
    e.rec.quiet({"setVisibility", "beginShapeUnicode", "beginShape", "instanceIndex", "setTransform", "setLayer",
                 "linkID", "endShape"});
    setup(e.action, e.rec);
    EXPECT_TRUE(e.run());
    return e.rec.lines();
}

void plain(NoxWriteAction&, RecordingExporter&) {}
void native(NoxWriteAction&, RecordingExporter& r) { r.setNative(true); }

// Two triangles over a square, UVs indexed per corner, face 1 in a domain
// of its own with a material domain.
NoxShape* texturedSquare()
{
    NoxShape* s = faceShape(u"Sq", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {0, 3, 6}, {0, 1, 2, 0, 2, 3});
    auto* g = static_cast<NoxFaceSetGeom*>(s->getGeometry());
    NoxCoordsUVWData& uv = g->getData().getUVWData();
    uv.getUVs() = {Vector2f(0, 0), Vector2f(1, 1)};
    uv.getUVIndices() = {0, 1, 1, 0, 1, 1};
    uv.setUVFlag(true);
    uv.setMappingType(2);
    NoxMaterialDomainServer::addNewMaterialDomain(u"first");
    NoxMaterialDomain* md = NoxMaterialDomainServer::addNewMaterialDomain(u"second");
    md->setMaterial(NoxMaterialServer::addNewMaterial(u"mat"));
    NoxFaceDomainManager& domains = s->getDomainsManager();
    domains.addDomainFaces(domains.createFaceDomain(md), {1});
    return s;
}

TEST_F(WriteActionShapesTest, PolylineSetTwoPolylinesSecondClosed)
{
    NoxPolylineSetData d;
    const float a[6] = {0, 0, 0, 1, 0, 0};
    const float b[9] = {0, 1, 0, 1, 1, 0, 1, 2, 0};
    d.addPolyline(a, 2, false);
    d.addPolyline(b, 3, true);
    auto* g = new NoxPolylineSetGeom;
    g->copyData(d);
    auto* s = new NoxShape;
    s->initShape(g);
    EXPECT_EQ(geometryOf(s, plain), Lines{"plSet([0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 1, 2, 0], [0, 2, 5], [0, 1])"});
}

TEST_F(WriteActionShapesTest, QuadMeshAndQuadWire)
{
    NoxQuadMeshData q;
    const float p[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    q.setSizes(2, 2);
    q.setPoints(4, p);
    q.getClosure().setValue(1);
    auto* qg = new NoxQuadMeshGeom;
    qg->copyData(q);
    auto* qs = new NoxShape;
    qs->initShape(qg);
    // Points baked by the refused transform.
    EXPECT_EQ(geometryOf(qs, [](NoxWriteAction&, RecordingExporter& r) { r.refuse({"setTransform"}); },
                         MatAff4f::translation({0, 0, 1})),
              Lines{"quadMesh([0, 0, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1], 2, 2, 1, null, null)"});

    NoxQuadWireData w;
    w.setPoints(2, p);
    w.setSizes(3, 4, 5);
    auto* wg = new NoxQuadWireGeom;
    wg->copyData(w);
    auto* ws = new NoxQuadWire;
    ws->initShape(wg);
    EXPECT_EQ(geometryOf(ws, plain), Lines{"quadWire([0, 0, 0, 1, 0, 0], 3, 4, 5)"});
}

// Native: the stored points even when the transform was refused, the
// indexed UVs, one faceDomain per domain from 1, symmetry and the (empty)
// extra parameter list.
TEST_F(WriteActionShapesTest, NativeFaceSetWithDomainsAndExtraData)
{
    NoxShape* s = texturedSquare();
    NoxSymmetryServer::getSymmetryCacheData(s, 1)->init(true, 2, {0, 0, 1}, {0, 0, 0.5f}, true, 0.01f);
    EXPECT_EQ(geometryOf(s,
                         [](NoxWriteAction&, RecordingExporter& r) {
                             r.setNative(true);
                             r.refuse({"setTransform"});
                         },
                         MatAff4f::translation({9, 9, 9})),
              (Lines{"faceSetIndexedUVs([0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0], null, [0, 3, 6], [0, 1, 2, 0, 2, 3], [0, 1, 1, 0, 1, 1], [0, 0, 1, 1], null)",
                     "faceDomain([1], 1)", "symmetryCacheData(true, 2, [0, 0, 1], [0, 0, 0.5], true, 0.01)",
                     "beginParamList(0, false, null, 0, null)", "endParamList()"}));
}

TEST_F(WriteActionShapesTest, NativeFaceSetWithoutFlaggedUVsOrDomains)
{
    NoxShape* s = texturedSquare();
    static_cast<NoxFaceSetGeom*>(s->getGeometry())->getData().getUVWData().setUVFlag(false);
    NoxShape* t = triangleShape(u"T");
    EXPECT_EQ(geometryOf(s, native)[0],
              "faceSetIndexedUVs([0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0], null, [0, 3, 6], [0, 1, 2, 0, 2, 3], null, null, null)");
    EXPECT_EQ(geometryOf(t, native),
              (Lines{"faceSetIndexedUVs([0, 0, 0, 1, 0, 0, 0, 1, 0], null, [0, 3], [0, 1, 2], null, null, null)",
                     "beginParamList(0, false, null, 0, null)", "endParamList()"}));
}

// The native record has no quad-set flag: loop starts go with it.
TEST_F(WriteActionShapesTest, NativeQuadSetCarriesItsLoopStarts)
{
    NoxShape* s = faceShape(u"Q", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {}, {0, 1, 2, 3, 3, 2, 1, 0});
    static_cast<NoxFaceSetGeom*>(s->getGeometry())->getData().setQuadSet(true);
    EXPECT_EQ(geometryOf(s, native)[0],
              "faceSetIndexedUVs([0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0], null, [0, 4, 8], [0, 1, 2, 3, 3, 2, 1, 0], null, null, null)");
}

// Not native: the plain face set (face loops spelled out, no UVs, the
// host's smooth normals of a face set without its own), then the domains; no
// symmetry, no extra parameters.
TEST_F(WriteActionShapesTest, ExchangeFaceSetPlainForm)
{
    NoxShape* s = texturedSquare();
    NoxSymmetryServer::getSymmetryCacheData(s, 1)->init(true, 2, {0, 0, 1}, {0, 0, 0}, true, 0.01f);
    EXPECT_EQ(geometryOf(s, plain),
              (Lines{"faceSet([0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0], null, [0, 3, 6], [0, 1, 2, 0, 2, 3], [0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1], null, null)",
                     "faceDomain([1], 1)"}));
}

TEST_F(WriteActionShapesTest, ExchangeFaceSetIndexedFormWhenAsked)
{
    const auto withRoute = [](NoxWriteAction&, RecordingExporter& r) { r.useFaceSetWithUVs = true; };
    EXPECT_EQ(geometryOf(texturedSquare(), withRoute),
              (Lines{"faceSetWithUVs([0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0], [0, 0, 1, 1], [0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1], [-1, 1], [-1, 0], [0, 1], [0, 3, 6], [0, 1, 2, 0, 2, 3], [0, 1, 1, 0, 1, 1], [0, 1, 2, 0, 2, 3], null)",
                     "faceDomain([1], 1)"}));
    // Refused: the plain form follows for the same shape.
    NoxSDK::resetGlobals();
    const auto refusing = [](NoxWriteAction&, RecordingExporter& r) {
        r.useFaceSetWithUVs = true;
        r.refuse({"faceSetWithUVs"});
    };
    const Lines lines = geometryOf(texturedSquare(), refusing);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].substr(0, 15), "faceSetWithUVs(");
    EXPECT_EQ(lines[1].substr(0, 8), "faceSet(");
    // Face-set flag A off: no UVs in either form.
    NoxSDK::resetGlobals();
    const auto noUVs = [](NoxWriteAction& a, RecordingExporter& r) {
        r.useFaceSetWithUVs = true;
        a.setExportFlags(false, false, false, true, 0, 3, 5, 1024, 1.0f);
    };
    EXPECT_EQ(geometryOf(texturedSquare(), noUVs)[0],
              "faceSetWithUVs([0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0], null, [0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1], [-1, 1], [-1, 0], [0, 1], [0, 3, 6], [0, 1, 2, 0, 2, 3], null, [0, 1, 2, 0, 2, 3], null)");
}

// The node's material is the default of domains without one.
TEST_F(WriteActionShapesTest, IndexedFormDefaultsToTheNodesMaterial)
{
    NoxSceneGraph scene;
    NoxShape* s = triangleShape(u"T");
    NoxMaterialServer::addNewMaterial(u"a");
    link(scene.getRoot(), s)->setMaterial(NoxMaterialServer::addNewMaterial(u"b"));
    Export e(scene);
    e.rec.useFaceSetWithUVs = true;
    EXPECT_TRUE(e.run());
    EXPECT_EQ(e.rec.linesOf({"faceSetWithUVs"}),
              Lines{"faceSetWithUVs([0, 0, 0, 1, 0, 0, 0, 1, 0], null, [0, 0, 1, 0, 0, 1, 0, 0, 1], [-1], [1], [0], [0, 3], [0, 1, 2], null, [0, 1, 2], null)"});
}

// Refused face sets fall back to triangles, one vertex per corner; under a
// mirror, faces and triangles turn round to keep their outside.
TEST_F(WriteActionShapesTest, TrianglesAndMirrors)
{
    const auto refuseFaceSet = [](NoxWriteAction&, RecordingExporter& r) { r.refuse({"faceSet"}); };
    EXPECT_EQ(geometryOf(texturedSquare(), refuseFaceSet),
              (Lines{"faceSet([0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0], null, [0, 3, 6], [0, 1, 2, 0, 2, 3], [0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1], null, null)",
                     "triangles([0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0], [0, 1, 2, 0, 2, 3], [0, 1, 2, 3, 4, 5])"}));

    const MatAff4f mirror = MatAff4f::scaling({-1, 1, 1});
    const auto bake = [](NoxWriteAction&, RecordingExporter& r) { r.refuse({"setTransform"}); };
    EXPECT_EQ(geometryOf(triangleShape(u"T"), bake, mirror),
              Lines{"faceSet([0, 0, 0, -1, 0, 0, 0, 1, 0], null, [0, 3], [2, 1, 0], [-0, 0, 1, -0, 0, 1, -0, 0, 1], null, null)"});
    const auto bakeTriangles = [](NoxWriteAction&, RecordingExporter& r) { r.refuse({"setTransform", "faceSet"}); };
    EXPECT_EQ(geometryOf(triangleShape(u"T"), bakeTriangles, mirror)[1],
              "triangles([0, 0, 0, -1, 0, 0, 0, 1, 0], [0, 1, 2], [0, 2, 1])");
    // Accepted transforms keep points and order as stored.
    EXPECT_EQ(geometryOf(triangleShape(u"T"), plain, mirror),
              Lines{"faceSet([0, 0, 0, 1, 0, 0, 0, 1, 0], null, [0, 3], [0, 1, 2], [0, 0, 1, 0, 0, 1, 0, 0, 1], null, null)"});
}

TEST_F(WriteActionShapesTest, ShapeWithoutKnownGeometryWritesNothing)
{
    EXPECT_TRUE(geometryOf(new NoxShape, plain).empty());
    EXPECT_TRUE(NoxSdkLog::getLines().empty());
    // A face set without points is not sent in any form.
    EXPECT_TRUE(geometryOf(faceShape(u"E", {}, {}, {}), plain).empty());
}

// Triangles cover each face exactly once and keep its winding: the summed
// signed area (in the face's plane) equals the face's area.
double signedAreaZ(const NoxFaceSetData& d, const NoxFaceSetTriangles& t)
{
    double a = 0;
    const auto& p = d.getPoints();
    for (std::size_t i = 0; i + 2 < t.triangles.size(); i += 3) {
        const Vector3f& p0 = p[std::size_t(t.vertexToPoint[std::size_t(t.triangles[i])])];
        const Vector3f& p1 = p[std::size_t(t.vertexToPoint[std::size_t(t.triangles[i + 1])])];
        const Vector3f& p2 = p[std::size_t(t.vertexToPoint[std::size_t(t.triangles[i + 2])])];
        const double cross = double(p1.x - p0.x) * (p2.y - p0.y) - double(p1.y - p0.y) * (p2.x - p0.x);
        EXPECT_GT(cross, 0) << "triangle " << i / 3 << " turned or flat";
        a += cross / 2;
    }
    return a;
}

struct TriangulationCase {
    const char* name;
    std::vector<float> xyz;
    std::vector<int> loopStarts, corners, faceLoops;
    int triangles;
    double area;
};

TEST_F(WriteActionShapesTest, TriangulationOfConcaveFacesAndHoles)
{
    const std::vector<TriangulationCase> cases = {
        {"triangle", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 3}, {0, 1, 2}, {}, 1, 0.5},
        {"L shape", {0, 0, 0, 2, 0, 0, 2, 1, 0, 1, 1, 0, 1, 2, 0, 0, 2, 0}, {0, 6}, {0, 1, 2, 3, 4, 5}, {}, 4, 3},
        {"arrow", {0, 0, 0, 4, 2, 0, 0, 4, 0, 1, 2, 0}, {0, 4}, {0, 1, 2, 3}, {}, 2, 6},
        {"square with a hole",
         {0, 0, 0, 4, 0, 0, 4, 4, 0, 0, 4, 0, 1, 1, 0, 1, 3, 0, 3, 3, 0, 3, 1, 0},
         {0, 4, 8},
         {0, 1, 2, 3, 4, 5, 6, 7},
         {0, 2},
         8,
         12},
        {"two holes",
         {0, 0, 0, 6, 0, 0, 6, 3, 0, 0, 3, 0, 1, 1, 0, 2, 1, 0, 2, 2, 0, 1, 2, 0, 4, 1, 0, 5, 1, 0, 5, 2, 0, 4, 2, 0},
         {0, 4, 8, 12},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
         {0, 3},
         14,
         16},
        {"two faces, quads", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 0, 0, 2, 1, 0}, {0, 4, 8}, {0, 1, 2, 3, 1, 4, 5, 2},
         {}, 4, 2},
    };
    for (const TriangulationCase& c : cases) {
        SCOPED_TRACE(c.name);
        NoxFaceSetData d;
        d.setPoints(int(c.xyz.size() / 3), c.xyz.data());
        d.setLoopStarts(int(c.loopStarts.size()), c.loopStarts.data());
        d.setIndices(int(c.corners.size()), c.corners.data());
        d.setFaceLoops(int(c.faceLoops.size()), c.faceLoops.data());
        NoxFaceSetTriangles t;
        ASSERT_TRUE(t.build(d));
        EXPECT_EQ(t.vertexToPoint, d.getIndices());
        EXPECT_EQ(t.triangles.getSize(), c.triangles * 3);
        EXPECT_NEAR(signedAreaZ(d, t), c.area, 1e-9);
    }
    // Star-shaped loops of random radii (fixed seed), concave nearly
    // everywhere: still one cover of the face with its winding.
    unsigned seed = 12345;
    auto rnd = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return double((seed >> 8) & 0xFFFF) / 65536.0;
    };
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        const int n = 5 + round % 40;
        std::vector<float> xyz;
        std::vector<int> corners;
        for (int i = 0; i < n; ++i) {
            const double a = 2 * std::numbers::pi * i / n, r = 0.2 + rnd();
            xyz.insert(xyz.end(), {float(r * std::cos(a)), float(r * std::sin(a)), 0});
            corners.push_back(i);
        }
        double area = 0;
        for (int i = 0; i < n; ++i) {
            const int j = (i + 1) % n;
            area += (double(xyz[std::size_t(3 * i)]) * xyz[std::size_t(3 * j + 1)] -
                     double(xyz[std::size_t(3 * j)]) * xyz[std::size_t(3 * i + 1)]) / 2;
        }
        NoxFaceSetData d;
        const int starts[2] = {0, n};
        d.setPoints(n, xyz.data());
        d.setLoopStarts(2, starts);
        d.setIndices(n, corners.data());
        NoxFaceSetTriangles t;
        ASSERT_TRUE(t.build(d));
        EXPECT_EQ(t.triangles.getSize(), (n - 2) * 3);
        EXPECT_NEAR(signedAreaZ(d, t), area, 1e-5);
    }

    // Inconsistent data is refused.
    NoxFaceSetData bad;
    const float p[3] = {0, 0, 0};
    const int starts[2] = {0, 3}, corners[3] = {0, 1, 5};
    bad.setPoints(1, p);
    bad.setLoopStarts(2, starts);
    bad.setIndices(3, corners);
    NoxFaceSetTriangles t;
    EXPECT_FALSE(t.build(bad));
}

// Many faces are cut on threads, each into its own place: the triangles are
// those of one thread, in the same order, whatever the faces (quads, concave
// stars, faces with holes, faces too small to cut, faces with no loop) and
// however many threads.
TEST(FaceSetTriangles, ManyFacesCutOnThreadsAsOnOne)
{
    std::vector<float> xyz;
    std::vector<int> loopStarts{0}, corners, faceLoops{0};
    auto loop = [&](const std::vector<std::pair<float, float>>& uv, float z) {
        for (const auto& [u, v] : uv) {
            corners.push_back(int(xyz.size() / 3));
            xyz.insert(xyz.end(), {u, v, z});
        }
        loopStarts.push_back(int(corners.size()));
    };
    for (int face = 0; face < 6000; ++face) {
        const float x = float(face % 100) * 4, y = float(face / 100) * 4, z = float(face % 7);
        switch (face % 5) {
        case 0: loop({{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}}, z); break;
        case 1: { // a concave star
            std::vector<std::pair<float, float>> star;
            for (int i = 0; i < 10; ++i) {
                const double a = 2 * std::numbers::pi * i / 10, r = i % 2 ? 0.5 : 1.5;
                star.push_back({x + float(r * std::cos(a)), y + float(r * std::sin(a))});
            }
            loop(star, z);
            break;
        }
        case 2: // two holes in a square
            loop({{x, y}, {x + 3, y}, {x + 3, y + 3}, {x, y + 3}}, z);
            loop({{x + 0.5f, y + 0.5f}, {x + 0.5f, y + 1}, {x + 1, y + 1}, {x + 1, y + 0.5f}}, z);
            loop({{x + 2, y + 2}, {x + 2, y + 2.5f}, {x + 2.5f, y + 2.5f}}, z);
            break;
        case 3: loop({{x, y}, {x + 1, y}}, z); break; // too small to cut
        default: break;                               // no loop at all
        }
        faceLoops.push_back(int(loopStarts.size()) - 1);
    }
    NoxFaceSetData d;
    d.setPoints(int(xyz.size() / 3), xyz.data());
    d.setLoopStarts(int(loopStarts.size()), loopStarts.data());
    d.setIndices(int(corners.size()), corners.data());
    d.setFaceLoops(int(faceLoops.size()), faceLoops.data());
    ASSERT_TRUE(NoxFaceSetTriangles::spreads(d));
    NoxFaceSetTriangles one;
    ASSERT_TRUE(one.build(d));
    EXPECT_EQ(one.triangles.getSize(), 3 * (1200 * 2 + 1200 * 8 + 1200 * 13));
    for (const int threads : {2, 3, 8}) {
        NoxTextBlocks::Pool pool(threads);
        NoxFaceSetTriangles many;
        ASSERT_TRUE(many.build(d, &pool));
        EXPECT_EQ(many.vertexToPoint, one.vertexToPoint) << threads;
        EXPECT_EQ(many.triangles, one.triangles) << threads;
    }
}

} // namespace
