// Scenes exported through the traversal to OBJ and STL, checked by other
// programs (assimp from Debian assimp-utils, admesh) and read back by our own
// OBJ reader.
#include "../native_export/FaceSetExportTestUtil.h"
#include "ExternalTool.h"
#include "TestPaths.h"

#include "export/obj/NoxToObjTranslator.h"
#include "export/stl/NoxToSTLTranslator.h"
#include "import/obj/NoxFromOBJTranslator.h"
#include "import/obj/OBJParser.h"
#include "native_export/NoxWriteAction.h"

#include "NoxDynamicShape.h"
#include "NoxMaterial.h"
#include "NoxSceneGraph.h"
#include "NoxServices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <regex>

namespace fs = std::filesystem;
using noxtest::shapeOf;
using noxtest::unitCube;

namespace {

class ExchangeExport : public testing::Test {
protected:
    void SetUp() override { NoxSDK::resetGlobals(); }
    void TearDown() override { NoxSDK::resetGlobals(); }
};

// Exports scene to base + ext with the writer; true when the walk and the
// file both succeeded.
bool exportScene(NoxSceneGraph& scene, NoxToGenericTranslator& w, const fs::path& base, const char* ext,
                 bool clearText, const std::function<void(NoxWriteAction&)>& setup = {})
{
    if (!w.openFile(base.string().c_str(), ext, nullptr, "wb", clearText))
        return false;
    NoxWriteAction action;
    action.setSceneGraph(&scene);
    action.setTranslator(&w);
    if (setup)
        setup(action);
    PyxString path(base.string());
    const bool walked = action.apply(path);
    return w.finishFile() && walked;
}

NoxShape* named(AutoRefUnref<NoxShape>& s, const char16_t* name)
{
    s->setName(name);
    return s.get();
}

// admesh's report on an STL file: the fields every closed, consistently
// wound solid must show.
void expectSoundSolid(const fs::path& file, bool text, const char* volume)
{
    const auto out = noxtest::runTool("admesh", file);
    ASSERT_TRUE(out.has_value());
    EXPECT_NE(out->find(text ? "ASCII STL file" : "Binary STL file"), std::string::npos) << *out;
    EXPECT_EQ(noxtest::fieldAfter(*out, "Number of facets"), "12") << *out;
    EXPECT_EQ(noxtest::fieldAfter(*out, "Number of parts"), "1") << *out;
    EXPECT_EQ(noxtest::fieldAfter(*out, "Volume"), volume) << *out;
    EXPECT_EQ(noxtest::fieldAfter(*out, "Normals fixed"), "0") << *out;
    EXPECT_EQ(noxtest::fieldAfter(*out, "Backwards edges"), "0") << *out;
    EXPECT_EQ(noxtest::fieldAfter(*out, "Facets reversed"), "0") << *out;
    EXPECT_EQ(noxtest::fieldAfter(*out, "Degenerate facets"), "0") << *out;
}

struct CubeCase {
    const char* name;
    MatAff4f link;
    const char* volume;
};

class StlCubeFromScene : public testing::TestWithParam<std::tuple<CubeCase, bool>> {
protected:
    void SetUp() override { NoxSDK::resetGlobals(); }
};

// The cube is a face set of quads inside a group; its link, or the group's,
// may mirror and stretch it: the STL must stay one closed solid wound outward.
TEST_P(StlCubeFromScene, IsOneClosedSolidForAdmesh)
{
    if (!noxtest::haveTool("admesh"))
        GTEST_SKIP() << "admesh is not installed (Debian package admesh)";
    const CubeCase& c = std::get<0>(GetParam());
    const bool text = std::get<1>(GetParam());
    NoxSceneGraph scene;
    AutoRefUnref<NoxShape> cube = shapeOf(unitCube());
    AutoRefUnref<NoxGroup> g(new NoxGroup);
    scene.getRoot()->addChild(g.get(), c.link);
    g->addChild(named(cube, u"cube"));
    const fs::path base = noxtest::tempDir() / "cube";
    NoxToSTLTranslator w;
    ASSERT_TRUE(exportScene(scene, w, base, ".stl", text));
    expectSoundSolid(base.string() + ".stl", text, c.volume);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StlCubeFromScene,
    testing::Combine(testing::Values(CubeCase{"plain", MatAff4f(), "1.000000"},
                                     CubeCase{"mirrored", MatAff4f::scaling({-1, 1, 1}), "1.000000"},
                                     CubeCase{"mirroredAndStretched",
                                              MatAff4f::rotation(Vector3f(1, 1, 0).normalized(), 0.5f) *
                                                  MatAff4f::scaling({2, -1, 1}),
                                              "2.000000"}),
                     testing::Bool()),
    [](const auto& i) {
        return std::string(std::get<0>(i.param).name) + (std::get<1>(i.param) ? "Text" : "Binary");
    });

// The OBJ file's normals of a mirrored and stretched cube, read back: each
// face's normal points out of the cube and agrees with the face's winding.
TEST_F(ExchangeExport, ObjNormalsOfAMirroredCubeAgreeWithTheWinding)
{
    NoxSceneGraph scene;
    NoxFaceSetData d = unitCube();
    AutoRefUnref<NoxShape> cube = shapeOf(d);
    scene.getRoot()->addChild(named(cube, u"cube"),
                              MatAff4f::scaling({-2, 1, 0.5f}) * MatAff4f::rotation({0, 0, 1}, 0.3f));
    const fs::path base = noxtest::tempDir() / "mirror";
    NoxToObjTranslator w;
    ASSERT_TRUE(exportScene(scene, w, base, ".obj", true));
    // "v", "vn" and "f v/vt/vn" lines, read plainly.
    std::vector<Vector3f> v, vn;
    std::vector<std::vector<std::pair<int, int>>> faces;
    std::istringstream in(noxtest::readFileBytes(base.string() + ".obj"));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream l(line);
        std::string key;
        l >> key;
        if (key == "v" || key == "vn") {
            Vector3f p;
            l >> p.x >> p.y >> p.z;
            (key == "v" ? v : vn).push_back(p);
        } else if (key == "f") {
            faces.emplace_back();
            std::string corner;
            while (l >> corner) {
                int a = 0, b = 0, c = 0;
                ASSERT_EQ(std::sscanf(corner.c_str(), "%d/%d/%d", &a, &b, &c), 3) << corner;
                faces.back().emplace_back(a - 1, c - 1);
            }
        }
    }
    ASSERT_EQ(faces.size(), 6u);
    ASSERT_EQ(vn.size(), 6u);
    Vector3f centre;
    for (const Vector3f& p : v)
        centre += p * (1.0f / float(v.size()));
    for (const auto& f : faces) {
        Vector3f wind;
        for (std::size_t k = 0; k < f.size(); ++k)
            wind += v[std::size_t(f[k].first)].cross(v[std::size_t(f[(k + 1) % f.size()].first)]);
        EXPECT_GT(wind.dot(v[std::size_t(f[0].first)] - centre), 0);
        for (const auto& corner : f)
            EXPECT_NEAR(vn[std::size_t(corner.second)].dot(wind.normalized()), 1, 1e-5);
    }
}

// The shading library and two shapes: a textured red box and a blue roof
// whose one face lies in a material domain.
struct ObjScene {
    NoxSceneGraph scene;
    AutoRefUnref<NoxShape> box, roof;
    AutoRefUnref<NoxGroup> group;
    NoxMaterial* red = nullptr;
    NoxMaterial* blue = nullptr;
    NoxImage* image = nullptr;

    ObjScene()
    {
        red = NoxMaterialServer::addNewMaterial(u"red paint");
        red->setDiffuse({1, 0, 0});
        blue = NoxMaterialServer::addNewMaterial(u"blue");
        blue->setDiffuse({0, 0, 1});
        blue->setAmbient({0, 0, 1});
        // A flipped pixel image: the OBJ writer saves it as a PNG of its own.
        image = NoxImageServer::addNewImage(KString(), true);
        const unsigned char px[12] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
        image->setBitmap(2, 2, 3, px);
        NoxTexture* t = NoxTextureServer::addNewTexture();
        t->setImage(image);
        red->setTexture(0, t);
        NoxMaterialDomain* md = NoxMaterialDomainServer::addNewMaterialDomain(u"roofing");
        md->setMaterial(blue);

        box = shapeOf(unitCube());
        NoxFaceSetData tri;
        const float p[] = {0, 0, 1, 1, 0, 1, 0.5f, 0, 2};
        tri.setPoints(3, p);
        tri.getLoopStarts() = {0, 3};
        tri.getIndices() = {0, 1, 2};
        roof = shapeOf(tri);
        NoxFaceDomainManager& m = roof->getDomainsManager();
        m.addDomainFaces(m.createFaceDomain(md), {0});

        group = new NoxGroup;
        group->setName(u"grp");
        scene.getRoot()->addChild(group.get());
        group->addChild(named(box, u"box"))->setMaterial(red);
        group->addChild(named(roof, u"roof"));
    }
};

TEST_F(ExchangeExport, AssimpReadsObjMeshesCountsAndMaterialColours)
{
    if (!noxtest::haveTool("assimp"))
        GTEST_SKIP() << "assimp is not installed (Debian package assimp-utils)";
    ObjScene s;
    const fs::path dir = noxtest::tempDir();
    NoxToObjTranslator w;
    ASSERT_TRUE(exportScene(s.scene, w, dir / "scene", ".obj", true));

    const auto info = noxtest::runTool("assimp info", dir / "scene.obj", "-r");
    ASSERT_TRUE(info.has_value());
    EXPECT_NE(info->find("(grp box): [24 / 0 / 6 |"), std::string::npos) << *info;
    EXPECT_NE(info->find("(grp roof): [3 / 0 / 1 |"), std::string::npos) << *info;

    const fs::path xml = dir / "scene.xml";
    const auto dump = noxtest::runTool("assimp export", dir / "scene.obj", noxtest::shellQuote(xml.string()) + " -fassxml");
    ASSERT_TRUE(dump.has_value());
    const std::string text = noxtest::readFileBytes(xml);
    ASSERT_FALSE(text.empty()) << *dump;
    auto property = [&](const std::string& name, const std::string& key) {
        const std::regex re("\"" + name + "\"\\s*</MatProperty>[\\s\\S]*?key=\"" + key + "\"[^>]*>\\s*([^<]*?)\\s*<");
        std::smatch m;
        return std::regex_search(text, m, re) ? m[1].str() : std::string("(none)");
    };
    EXPECT_EQ(property("red paint", "\\$clr\\.diffuse"), "1.000000 0.000000 0.000000");
    EXPECT_EQ(property("blue", "\\$clr\\.diffuse"), "0.000000 0.000000 1.000000");
    EXPECT_EQ(property("red paint", "\\$tex\\.file"), "\"scene" + std::to_string(s.image->getId()) + ".png\"");
    // The flipped image was saved beside the MTL file, as a PNG.
    const std::string png = noxtest::readFileBytes(dir / ("scene" + std::to_string(s.image->getId()) + ".png"));
    EXPECT_EQ(png.substr(1, 3), "PNG");
}

// What our own reader makes of a shape: face count, UV count, material name.
struct ReadShape {
    std::string name;
    int faces = -1;
    int uvs = 0;
    std::string material;
    const NoxNurbsExt* curve = nullptr;
};

void collect(NoxNode& node, std::vector<ReadShape>& out)
{
    for (int i = 0; i < node.getNumChildren(); ++i) {
        NoxNodeLink* l = node.getChildLink(i);
        NoxNode* child = l ? l->getChild() : nullptr;
        if (!child)
            continue;
        if (auto* shape = kCast<NoxShape>(child)) {
            ReadShape r;
            r.name = shape->getName().toUtf8();
            if (const auto* fs = kCast<const NoxFaceSetGeom>(shape->getGeometry())) {
                r.faces = fs->getData().getNumFaces();
                r.uvs = fs->getData().getUVWData().getUVs().getSize();
            }
            if (l->getMaterial())
                r.material = l->getMaterial()->getName().toUtf8();
            r.curve = kCast<const NoxNurbsCurveShape>(shape) ? shape->getNurbsExt() : nullptr;
            out.push_back(r);
        }
        collect(*child, out);
    }
}

TEST_F(ExchangeExport, ObjRoundTripKeepsShapesFacesUVsMaterialsAndCurves)
{
    ObjScene s;
    // A NURBS curve and a face with a hole next to the box and the roof.
    AutoRefUnref<NoxShape> curve(new NoxNurbsCurveShape);
    NoxNurbsCurveData& c = curve->getNurbsExt()->getNurbsCurveData();
    const float cv[] = {0, 0, 0, 1, 2, 0, 2, -1, 0, 3, 0, 1, 4, 1, 0};
    c.setCVs(NoxPolylineData(5, cv, false));
    c.setDegree(3);
    c.setKnots({0, 0.5f, 1}, {4, 1, 4});
    c.setStartEnd(0, 1);
    s.group->addChild(named(curve, u"wire"));
    NoxFaceSetData holed;
    const float hp[] = {0, 0, 0, 3, 0, 0, 3, 3, 0, 0, 3, 0, 1, 1, 0, 1, 2, 0, 2, 2, 0, 2, 1, 0};
    holed.setPoints(8, hp);
    holed.getFaceLoops() = {0, 2};
    holed.getLoopStarts() = {0, 4, 8};
    holed.getIndices() = {0, 1, 2, 3, 4, 5, 6, 7};
    AutoRefUnref<NoxShape> frame = shapeOf(holed);
    s.scene.getRoot()->addChild(named(frame, u"frame"));

    const fs::path dir = noxtest::tempDir();
    NoxToObjTranslator w;
    ASSERT_TRUE(exportScene(s.scene, w, dir / "scene", ".obj", true));

    // Read into a fresh host: empty servers, a new scene.
    NoxSDK::resetGlobals();
    NoxSceneGraph back;
    NoxFromOBJTranslator builder(back);
    OBJParser parser(builder);
    ASSERT_TRUE(parser.parseFile((dir / "scene.obj").string().c_str(), false, false, true));
    std::vector<ReadShape> shapes;
    collect(*back.getRoot(), shapes);
    std::map<std::string, ReadShape> byName;
    for (const ReadShape& r : shapes)
        byName[r.name] = r;
    ASSERT_EQ(byName.count("box"), 1u) << noxtest::readFileBytes(dir / "scene.obj");
    ASSERT_EQ(byName.count("roof"), 1u);
    ASSERT_EQ(byName.count("wire"), 1u);
    ASSERT_EQ(byName.count("frame"), 1u);
    EXPECT_EQ(byName["box"].faces, 6);
    EXPECT_EQ(byName["box"].uvs, 24);
    EXPECT_EQ(byName["roof"].faces, 1);
    // The hole was cut: triangles of the frame less its hole.
    EXPECT_EQ(byName["frame"].faces, 8);
    ASSERT_NE(NoxMaterialServer::getMaterialFromName(u"red paint"), nullptr);
    EXPECT_EQ(NoxMaterialServer::getMaterialFromName(u"red paint")->getDiffuse(), Vector3f(1, 0, 0));
    ASSERT_NE(NoxMaterialServer::getMaterialFromName(u"blue"), nullptr);
    EXPECT_EQ(NoxMaterialServer::getMaterialFromName(u"blue")->getDiffuse(), Vector3f(0, 0, 1));
    const NoxNurbsExt* read = byName["wire"].curve;
    ASSERT_NE(read, nullptr);
    const NoxNurbsCurveData& rc = read->getNurbsCurveData();
    EXPECT_EQ(rc.getDegree(), 3);
    EXPECT_EQ(rc.getCVs().getPoints(), c.getCVs().getPoints());
    EXPECT_EQ(rc.fullKnots(), c.fullKnots());
}

// Every OBJ file of the corpus converts to OBJ and to binary STL, and assimp
// reads each result with the faces of the original: the same polygons in
// the OBJ file, their triangles in the STL file.
TEST_F(ExchangeExport, CorpusConvertsToObjAndStl)
{
    const fs::path corpus = noxtest::corpusDir() / "OBJ";
    if (!fs::is_directory(corpus))
        GTEST_SKIP() << "no corpus at " << noxtest::corpusDir();
    if (!noxtest::haveTool("assimp"))
        GTEST_SKIP() << "assimp is not installed (Debian package assimp-utils)";
    auto counts = [](const fs::path& file, bool raw) {
        const auto out = noxtest::runTool("assimp info", file, raw ? "-r" : "");
        std::pair<long, long> c{-1, -1}; // faces, vertices
        if (!out)
            return std::make_pair(c, std::string());
        std::smatch m;
        if (std::regex_search(*out, m, std::regex(R"(\nFaces:\s*(\d+))")))
            c.first = std::stol(m[1]);
        if (std::regex_search(*out, m, std::regex(R"(\nVertices:\s*(\d+))")))
            c.second = std::stol(m[1]);
        const bool pointsOrLines = std::regex_search(*out, std::regex(R"(Primitive Types:.*(point|line))"));
        return std::make_pair(c, std::string(pointsOrLines ? "mixed" : "polygons"));
    };
    const fs::path dir = noxtest::tempDir();
    int compared = 0;
    for (const auto& entry : fs::directory_iterator(corpus)) {
        if (entry.path().extension() != ".obj")
            continue;
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        NoxSDK::resetGlobals();
        NoxSceneGraph scene;
        {
            NoxFromOBJTranslator builder(scene);
            OBJParser parser(builder);
            ASSERT_TRUE(parser.parseFile(entry.path().string().c_str(), false, false, true));
        }
        NoxToObjTranslator obj;
        ASSERT_TRUE(exportScene(scene, obj, dir / name, ".obj", true));
        NoxToSTLTranslator stl;
        ASSERT_TRUE(exportScene(scene, stl, dir / name, ".stl", false));

        const auto [original, kind] = counts(entry.path(), true);
        if (original.first <= 0 || kind != "polygons")
            continue; // nothing assimp calls a polygon, or points and lines mixed in
        const auto [ours, oursKind] = counts(dir / (name + ".obj"), true);
        EXPECT_EQ(ours.first, original.first);
        // Raw, assimp makes one vertex per corner: a polygon of n corners
        // is n - 2 triangles.
        const auto [triangles, stlKind] = counts(dir / (name + ".stl"), true);
        EXPECT_EQ(triangles.first, original.second - 2 * original.first);
        ++compared;
    }
    EXPECT_GT(compared, 15);
}

} // namespace
