// The 3DS writer: names (short-name rule, cuts at UTF-8 characters, unique
// mesh names), the node hierarchy of groups, materials and their colours,
// the split at 16-bit counts, the write error; then scenes exported through
// the traversal and read by lib3ds's 3dsdump, by assimp and by our reader.
#include "../ExternalTool.h"
#include "../../native_export/FaceSetExportTestUtil.h"
#include "SceneCheck.h"
#include "TestPaths.h"

#include "export/3ds/NoxTo3DSTranslator.h"
#include "import/3ds/NoxFrom3DSTranslator.h"
#include "import/3ds/Parser3DS.h"
#include "native_export/NoxWriteAction.h"

#include "NoxMaterial.h"
#include "NoxSceneDump.h"
#include "NoxSceneGraph.h"
#include "NoxServices.h"

#include <lib3ds/file.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The deleter frees the whole tree that lib3ds_file_load builds, with its meshes, materials and
// nodes. unique_ptr does not call it for null, so a failed load is simply an empty Loaded, which
// the tests catch with ASSERT_TRUE(f).
struct FileFree {
    void operator()(Lib3dsFile* f) const { lib3ds_file_free(f); }
};
using Loaded = std::unique_ptr<Lib3dsFile, FileFree>;

// Each test starts with m_writer open on out.3ds, writes its shapes, groups or materials, and
// calls load() once to close the file and read it back with lib3ds. Mesh, node and material
// pointers taken from the result belong to the Loaded object and are good only while it lives.
class NoxTo3DSTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The servers and the two writer switches are global state that outlives a test, so they
        // are set before the file is opened and put back in TearDown. Otherwise a test that turns
        // short names off would change the names in the next one.
        NoxSDK::resetGlobals();
        NoxTo3DSTranslator::setShortNameState(true);
        NoxTo3DSTranslator::setGlobalSmoothingGroupsState(true);
        m_base = noxtest::tempDir() / "out";
        // A fatal failure here makes gtest skip the test body, so no test writes through a writer
        // without a file.
        ASSERT_TRUE(m_writer.openFile(m_base.c_str(), ".3ds", nullptr, "wb", false));
    }
    void TearDown() override
    {
        NoxTo3DSTranslator::setShortNameState(true);
        NoxTo3DSTranslator::setGlobalSmoothingGroupsState(true);
        NoxSDK::resetGlobals();
    }

    // One triangle as a shape.
    bool shape(const std::string& name, bool visible = true, const char16_t* wide = nullptr)
    {
        static const float p[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        static const int map[3] = {0, 1, 2};
        // A wide name replaces the narrow one, which is then ignored.
        if (wide)
            m_writer.beginShapeUnicode(visible, wide);
        else
            m_writer.beginShape(visible, name.c_str());
        // The fourth argument picks a point for each map entry, the last one picks map entries for
        // the corners; here both are 0, 1, 2. The result is false for a hidden shape, and endShape
        // still runs so that begin and end stay paired.
        const bool ok = m_writer.triangles(3, p, 3, map, 1, map);
        m_writer.endShape();
        return ok;
    }

    Loaded load()
    {
        // The file must be finished before lib3ds opens it, so a test can write nothing after
        // load(). EXPECT is used because ASSERT needs a function returning void.
        EXPECT_TRUE(m_writer.finishFile());
        return Loaded(lib3ds_file_load((m_base.string() + ".3ds").c_str()));
    }

    static std::vector<std::string> meshNames(Lib3dsFile* f)
    {
        std::vector<std::string> names;
        for (Lib3dsMesh* m = f->meshes; m; m = m->next)
            names.push_back(m->name);
        // Sorting frees the expected lists from the order of meshes in the file. The order is by
        // byte: capitals, then small letters, then '~', then the bytes of UTF-8 characters, so
        // "ABCDEFGH" comes before "ABCDEF~3".
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path m_base;
    NoxTo3DSTranslator m_writer;
};

TEST_F(NoxTo3DSTest, ShortNamesAndUniqueMeshNames)
{
    shape("a");
    shape("b");
    shape("c");
    shape("ABCDEFGHIJ"); // the fourth mesh: first six characters, '~' and 3
    shape("ABCDEFGH");   // eight characters stay
    shape("Box");
    // The number after '~' counts the visible shapes before this one, from 0: a, b, c, ABCDEFGHIJ,
    // ABCDEFGH and the first Box are 0 to 5, so this becomes "Box~6".
    shape("Box"); // a second mesh of the name would hide the first
    // A hidden shape uses up no number, which is why the next one ends in "~7" and not "~8".
    shape("hidden", false);
    shape("", true, u"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"); // nine two-byte characters
    Loaded f = load();
    ASSERT_TRUE(f);
    // "é" is two bytes: "%s~%d" keeps the characters that fit in ten bytes.
    const std::vector<std::string> expected = {"ABCDEFGH", "ABCDEF~3", "Box", "Box~6", "a", "b", "c",
                                               "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9~7"};
    EXPECT_EQ(meshNames(f.get()), expected);
}

TEST_F(NoxTo3DSTest, LongNamesAreCutAtCharacters)
{
    NoxTo3DSTranslator::setShortNameState(false);
    shape(std::string(70, 'x'));
    std::u16string wide(40, u'\u00e9'); // 80 bytes of UTF-8
    shape("", true, wide.c_str());
    Loaded f = load();
    ASSERT_TRUE(f);
    const std::vector<std::string> names = meshNames(f.get());
    ASSERT_EQ(names.size(), 2u);
    // 'x' sorts before the lead byte 0xC3, so the ASCII name is the first of the two.
    EXPECT_EQ(names[0], std::string(63, 'x'));
    std::string cut;
    for (int i = 0; i < 31; ++i)
        cut += "\xc3\xa9";
    EXPECT_EQ(names[1], cut); // 62 bytes: the 32nd character would not fit whole
    // The euro sign takes three bytes. After "ab" a limit of 4 leaves room for two, so the whole
    // character is dropped; a limit of 5 holds it exactly.
    EXPECT_EQ(NoxTo3DSTranslator::cutName("ab\xe2\x82\xac", 4), "ab");
    EXPECT_EQ(NoxTo3DSTranslator::cutName("ab\xe2\x82\xac", 5), "ab\xe2\x82\xac");
}

// One group holding two shapes: a "$$$DUMMY" node 1 without parent, mesh
// nodes 2 and 3 under it; a hidden shape writes nothing.
TEST_F(NoxTo3DSTest, GroupsBecomeDummyNodes)
{
    EXPECT_TRUE(m_writer.beginGroup(2, "g"));
    shape("one");
    // The hidden shape also takes no node id: "two" gets 3, straight after "one".
    EXPECT_FALSE(shape("gone", false));
    shape("two");
    EXPECT_TRUE(m_writer.endGroup());
    EXPECT_FALSE(m_writer.endGroup()); // nothing left open
    shape("top");
    Loaded f = load();
    ASSERT_TRUE(f);
    std::map<std::string, std::pair<int, int>> nodes; // name: id, parent id
    // The lambda calls itself for the children, so it needs a named std::function captured by
    // reference. Siblings are followed by the loop, levels by the recursion.
    std::function<void(Lib3dsNode*)> walk = [&](Lib3dsNode* n) {
        for (; n; n = n->next) {
            nodes[n->name] = {n->node_id, n->parent_id};
            walk(n->childs);
        }
    };
    walk(f->nodes);
    // 65535 is the 16-bit value for "no parent". Ids go on counting after the group closes, so
    // "top" is 4 but hangs under nothing.
    const std::map<std::string, std::pair<int, int>> expected = {
        {"$$$DUMMY", {1, 65535}}, {"one", {2, 1}}, {"two", {3, 1}}, {"top", {4, 65535}}};
    EXPECT_EQ(nodes, expected);
    EXPECT_EQ(meshNames(f.get()), (std::vector<std::string>{"one", "top", "two"}));
}

// Names differing by blank and underscore are one material; all three
// colour components are written; the node's material (materialId) names
// its faces, and a node without one has unnamed faces.
TEST_F(NoxTo3DSTest, MaterialsAndTheirFaces)
{
    // The components all differ within a colour, so one written twice or in the wrong place would
    // show up below.
    const float diffuse[4] = {0.25f, 0.5f, 0.75f, 1}, ambient[4] = {0.1f, 0.2f, 0.3f, 1},
                specular[4] = {0.9f, 0.8f, 0.7f, 1};
    EXPECT_TRUE(m_writer.materialItem(4, "Blue Steel", diffuse, ambient, specular, 0.5f, 0, 0, nullptr));
    // The repeated name is accepted, but the first definition stays: the colours checked below are
    // those of item 4, not these.
    EXPECT_TRUE(m_writer.materialItem(5, "Blue_Steel", ambient, ambient, ambient, 0.5f, 0, 0, nullptr));
    EXPECT_TRUE(m_writer.materialItem(6, "Red", specular, specular, specular, 0.5f, 0, 0, nullptr));
    m_writer.beginShape(true, "painted");
    EXPECT_TRUE(m_writer.materialId(4));
    static const float p[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    static const int map[3] = {0, 1, 2};
    m_writer.triangles(3, p, 3, map, 1, map);
    m_writer.endShape();
    // Written after a painted shape, this one shows that the material does not carry over to the
    // next shape.
    shape("bare");
    EXPECT_TRUE(m_writer.materialName("Red"));
    EXPECT_FALSE(m_writer.materialName("None"));
    Loaded f = load();
    ASSERT_TRUE(f);
    int materials = 0;
    for (Lib3dsMaterial* m = f->materials; m; m = m->next)
        ++materials;
    EXPECT_EQ(materials, 2);
    Lib3dsMaterial* m = lib3ds_file_material_by_name(f.get(), "Blue_Steel");
    ASSERT_TRUE(m);
    for (int i = 0; i < 3; ++i) {
        // The tolerance is one step of an 8-bit channel, so rounding a colour to bytes still
        // passes.
        EXPECT_NEAR(m->diffuse[i], diffuse[i], 1.0 / 255);
        EXPECT_NEAR(m->ambient[i], ambient[i], 1.0 / 255);
        EXPECT_NEAR(m->specular[i], specular[i], 1.0 / 255);
    }
    Lib3dsMesh* painted = lib3ds_file_mesh_by_name(f.get(), "painted");
    Lib3dsMesh* bare = lib3ds_file_mesh_by_name(f.get(), "bare");
    ASSERT_TRUE(painted && bare);
    EXPECT_STREQ(painted->faceL[0].material, "Blue_Steel");
    EXPECT_STREQ(bare->faceL[0].material, "");
    // The three low bits mark the three edges of the face as visible.
    EXPECT_EQ(painted->faceL[0].flags, 7);
    EXPECT_EQ(painted->faceL[0].smoothing, 1u);
}

// 70,000 separate triangles (210,000 points) do not fit 16-bit counts: they
// go as several meshes of at most 65,535 points and faces, every triangle
// with its own corners.
TEST_F(NoxTo3DSTest, LargeSetsAreSplitAt16BitCounts)
{
    const int triangles = 70000;
    std::vector<float> p(9 * std::size_t(triangles));
    std::vector<int> map(3 * std::size_t(triangles));
    for (int t = 0; t < triangles; ++t) {
        for (int k = 0; k < 3; ++k) {
            const std::size_t i = 3 * std::size_t(t) + std::size_t(k);
            map[i] = int(i);
            // x holds the triangle's number and y the corner's, so each point tells where it came
            // from after the split. A float holds whole numbers exactly up to 2^24, far above
            // 69,999.
            p[3 * i] = float(t);
            p[3 * i + 1] = float(k);
            p[3 * i + 2] = 0.5f;
        }
    }
    m_writer.beginShape(true, "big");
    ASSERT_TRUE(m_writer.triangles(int(map.size()), p.data(), int(map.size()), map.data(), triangles, map.data()));
    m_writer.endShape();
    Loaded f = load();
    ASSERT_TRUE(f);
    std::size_t faces = 0, meshes = 0;
    std::vector<bool> seen(std::size_t(triangles), false);
    for (Lib3dsMesh* m = f->meshes; m; m = m->next) {
        ++meshes;
        EXPECT_LE(m->points, 65535u);
        EXPECT_LE(m->faces, 65535u);
        faces += m->faces;
        for (Lib3dsDword i = 0; i < m->faces; ++i) {
            const Lib3dsFace& face = m->faceL[i];
            const int t = int(m->pointL[face.points[0]].pos[0]);
            // These must be ASSERTs: t comes from the file and is used as an index into seen just
            // below.
            ASSERT_GE(t, 0);
            ASSERT_LT(t, triangles);
            seen[std::size_t(t)] = true;
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(m->pointL[face.points[k]].pos[0], float(t));
                EXPECT_EQ(m->pointL[face.points[k]].pos[1], float(k));
            }
        }
    }
    EXPECT_EQ(faces, std::size_t(triangles));
    EXPECT_EQ(meshes, 4u); // 21,845 triangles use 65,535 points
    // With the face total equal to the number of triangles, no gap in seen also means that no
    // triangle was written twice. The first three meshes take 65,535 triangles, the fourth the
    // remaining 4,465.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), false), 0);
    EXPECT_EQ(meshNames(f.get()), (std::vector<std::string>{"big", "big~1", "big~2", "big~3"}));
}

TEST_F(NoxTo3DSTest, CornersOutsideTheArraysRefuseTheSet)
{
    static const float p[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    static const int bad[3] = {0, 1, 3};
    static const int map[3] = {0, 1, 2};
    m_writer.beginShape(true, "bad");
    // Index 3 is one past the end in both calls: here a corner asks for a fourth map entry, in the
    // next call a map entry asks for a fourth point. The refused sets leave no empty mesh behind.
    EXPECT_FALSE(m_writer.triangles(3, p, 3, map, 1, bad));
    EXPECT_FALSE(m_writer.triangles(3, p, 3, bad, 1, map));
    m_writer.endShape();
    Loaded f = load();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->meshes, nullptr);
}

// --- Scenes through the traversal, checked by other programs -------------

bool exportScene(NoxSceneGraph& scene, const fs::path& base)
{
    // This writer is separate from the fixture's m_writer, whose own out.3ds plays no part in the
    // scene tests.
    NoxTo3DSTranslator w;
    if (!w.openFile(base.c_str(), ".3ds", nullptr, "wb", false))
        return false;
    NoxWriteAction action;
    action.setSceneGraph(&scene);
    action.setTranslator(&w);
    PyxString path(base.string());
    const bool walked = action.apply(path);
    // finishFile stands first so that && cannot skip it: the file is closed even when the walk
    // failed.
    return w.finishFile() && walked;
}

// A group "House" with a red cube and a triangle, a blue cube beside it.
struct HouseScene {
    NoxSceneGraph scene;
    AutoRefUnref<NoxShape> cube, roof, shed;
    AutoRefUnref<NoxGroup> house;

    HouseScene()
    {
        NoxMaterial* red = NoxMaterialServer::addNewMaterial(u"red paint");
        red->setDiffuse({1, 0, 0});
        NoxMaterial* blue = NoxMaterialServer::addNewMaterial(u"blue");
        blue->setDiffuse({0, 0, 1});
        cube = noxtest::shapeOf(noxtest::unitCube());
        cube->setName(u"Cube");
        NoxFaceSetData tri;
        const float p[] = {0, 0, 1, 1, 0, 1, 0.5f, 0, 2};
        tri.setPoints(3, p);
        // Loop starts carry a closing entry: {0, 3} is one loop using indices 0 up to, but not
        // including, 3.
        tri.getLoopStarts() = {0, 3};
        tri.getIndices() = {0, 1, 2};
        roof = noxtest::shapeOf(tri);
        roof->setName(u"Roof");
        shed = noxtest::shapeOf(noxtest::unitCube());
        shed->setName(u"Shed");
        house = new NoxGroup;
        house->setName(u"House");
        scene.getRoot()->addChild(house.get());
        // Materials are set on the link returned by addChild, not on the shape. The roof's link
        // gets none, so its faces must come out without a material.
        house->addChild(cube.get())->setMaterial(red);
        house->addChild(roof.get());
        // The shift also sits on the link: the shed's corner (1, 1, 1) has to be written as (4, 1,
        // 1).
        scene.getRoot()->addChild(shed.get(), MatAff4f::translation({3, 0, 0}))->setMaterial(blue);
    }
};

TEST_F(NoxTo3DSTest, DumpToolReadsTheExport)
{
    if (!noxtest::haveTool("3dsdump"))
        GTEST_SKIP() << "3dsdump is not installed (Debian package lib3ds-dev)";
    HouseScene s;
    const fs::path base = noxtest::tempDir() / "house";
    ASSERT_TRUE(exportScene(s.scene, base));
    const auto out = noxtest::runTool("3dsdump -t -n -m", base.string() + ".3ds");
    ASSERT_TRUE(out.has_value());
    // The cube's six quads become 12 triangles, while its eight points stay shared.
    EXPECT_NE(out->find("Cube vertices=8 faces=12"), std::string::npos) << *out;
    EXPECT_NE(out->find("Roof vertices=3 faces=1"), std::string::npos) << *out;
    EXPECT_NE(out->find("Shed vertices=8 faces=12"), std::string::npos) << *out;
    EXPECT_NE(out->find("material:\"red_paint\""), std::string::npos) << *out;
    EXPECT_NE(out->find("material:\"blue\""), std::string::npos) << *out;
    EXPECT_NE(out->find("name:          red_paint"), std::string::npos) << *out;
    // Shed moved by its link: world-space points.
    EXPECT_NE(out->find("    4.000000 1.000000 1.000000"), std::string::npos) << *out;
    // The hierarchy: the dummy holds Cube and Roof.
    const std::regex tree(R"(\$\$\$DUMMY \[\] \(Object\)\n\s+Cube \[\] \(Object\)\n\s+Roof \[\] \(Object\)\n\s+Shed)");
    EXPECT_TRUE(std::regex_search(*out, tree)) << *out;
}

TEST_F(NoxTo3DSTest, AssimpReadsTheHierarchyNamesAndFaces)
{
    if (!noxtest::haveTool("assimp"))
        GTEST_SKIP() << "assimp is not installed (Debian package assimp-utils)";
    HouseScene s;
    const fs::path dir = noxtest::tempDir();
    ASSERT_TRUE(exportScene(s.scene, dir / "house"));
    const auto info = noxtest::runTool("assimp info", dir / "house.3ds", "-r");
    ASSERT_TRUE(info.has_value());
    // Twelve triangles for each cube and one for the roof make 25.
    EXPECT_EQ(noxtest::fieldAfter(*info, "Faces"), "25") << *info;
    const fs::path xml = dir / "house.xml";
    // The result of the run is not looked at; a failed export shows as an empty text below.
    noxtest::runTool("assimp export", dir / "house.3ds", noxtest::shellQuote(xml.string()) + " -fassxml");
    const std::string text = noxtest::readFileBytes(xml);
    ASSERT_FALSE(text.empty());
    // Node names by depth, in order.
    std::string nodes;
    int depth = 0;
    // The raw string needs its own delimiter, because the pattern contains )" and would otherwise
    // end there.
    const std::regex tag(R"re(<Node name="([^"]*)">|</Node>)re");
    // An opening tag is listed at the current depth and then goes one level down, a closing tag
    // comes back up. Cube, inside the dummy inside the root, is met at depth 2 and gets four
    // blanks.
    for (auto it = std::sregex_iterator(text.begin(), text.end(), tag); it != std::sregex_iterator(); ++it) {
        if ((*it)[0].str() == "</Node>") {
            --depth;
            continue;
        }
        nodes += std::string(std::size_t(2 * depth), ' ') + (*it)[1].str() + "\n";
        ++depth;
    }
    // The XML is not unescaped, so the angle brackets of the root's name appear as entities.
    EXPECT_EQ(nodes, "&lt;3DSRoot&gt;\n  $$$DUMMY\n    Cube\n    Roof\n  Shed\n");
}

// Our reader takes the export back: the same shapes, face counts and
// materials, points in world space.
TEST_F(NoxTo3DSTest, RoundTripThroughOurReader)
{
    HouseScene s;
    const fs::path base = noxtest::tempDir() / "house";
    ASSERT_TRUE(exportScene(s.scene, base));
    // Emptying the servers first makes sure that the materials found below come from the file and
    // not from the exported scene.
    NoxSDK::resetGlobals();
    NoxSceneGraph back;
    NoxFrom3DSTranslator builder(back);
    Parser3DS parser(builder);
    ASSERT_TRUE(parser.parseFile((base.string() + ".3ds").c_str()));
    EXPECT_SCENE_OK(back);
    const std::string tree = NoxSceneDump::describe(back);
    // The quads do not come back: the cube returns as 12 triangles on its eight points. The roof's
    // line has no material field, as its link had none.
    EXPECT_NE(tree.find("shape faceset \"Cube\" material=0 points=8 faces=12"), std::string::npos) << tree;
    EXPECT_NE(tree.find("shape faceset \"Roof\" points=3 faces=1"), std::string::npos) << tree;
    EXPECT_NE(tree.find("shape faceset \"Shed\" material=1 points=8 faces=12"), std::string::npos) << tree;
    // The one group is the dummy node read back.
    EXPECT_NE(tree.find("groups=1 shapes=3"), std::string::npos) << tree;
}

} // namespace
