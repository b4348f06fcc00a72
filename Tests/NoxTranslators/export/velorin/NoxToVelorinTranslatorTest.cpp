// The renderer's text scene writer: golden files of small scenes compared
// byte for byte, every file parsed back by the strict reader and checked, and
// the rules of the document, the scene tree, the geometry and the shaders.
//
// Golden files live in golden/ beside this file; NOX_UPDATE_GOLDEN=1 rewrites
// them. The test's temporary folder is written as "@DIR@/" in them.
#include "VelorinTestUtil.h"

#include "../ExternalTool.h"
#include "../../native_export/FaceSetExportTestUtil.h"

#include "NoxCatmullClark.h"
#include "NoxHistoryShapes.h"
#include "NoxMaterial.h"
#include "NoxSdkImage.h"
#include "NoxServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

namespace fs = std::filesystem;
using noxtest::parseVelorin;
using noxtest::VelorinNode;
using noxtest::VelorinParse;

// Built from the source directory, so the golden files are found whatever folder the test runs in,
// and an update writes straight into the source tree.
const fs::path kGoldenDir = fs::path(NOX_SOURCE_DIR) / "Tests/NoxTranslators/export/velorin/golden";

// Works on its own copy of s and returns it. An empty from gives the text back unchanged.
std::string replaceAll(std::string s, const std::string& from, const std::string& to)
{
    // The search resumes after the inserted text, so a replacement that contains from is not
    // replaced again. Without the test for an empty from, find would match at each position and
    // the loop would not end.
    for (std::size_t at = s.find(from); !from.empty() && at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

// Parses text and runs the structural check; the summary of a sound file.
velotest::Summary checked(const std::string& text)
{
    const VelorinParse p = parseVelorin(text);
    EXPECT_TRUE(p.ok) << p.error;
    // ASSERT macros need a function returning void, so a failed parse is recorded by EXPECT above
    // and an empty summary goes back, instead of summarising a tree that was not read to its end.
    if (!p.ok)
        return {};
    velotest::Summary s = velotest::summarise(p.root);
    EXPECT_EQ(s.error, "") << noxtest::dumpVelorin(p.root);
    return s;
}

// Puts a marker in place of the temporary folder, checks the structure and then compares bytes.
// The structure check comes before the update branch, so rewriting a golden file still reports a
// text that the strict reader refuses.
void expectGolden(const std::string& name, const fs::path& file, const fs::path& dir)
{
    // Absolute paths, such as that of a saved JPEG, hold the temporary folder. Replacing it
    // together with its slash makes the text independent of where the test ran.
    const std::string text = replaceAll(noxtest::readFileBytes(file), dir.string() + "/", "@DIR@/");
    checked(text);
    const fs::path golden = kGoldenDir / (name + ".vls");
    // The presence of the variable decides, not its value: setting it to 0 or to nothing also
    // rewrites the files. In this mode no comparison is made.
    if (std::getenv("NOX_UPDATE_GOLDEN")) {
        noxtest::writeFileBytes(golden, text);
        return;
    }
    ASSERT_TRUE(fs::exists(golden)) << golden << " is missing (NOX_UPDATE_GOLDEN=1 writes it)";
    EXPECT_EQ(text, noxtest::readFileBytes(golden)) << name;
}

// Fixture with two ways to a file: tests either call open() and drive the writer method by method,
// or set file themselves and let exportScene run the traversal. Both end in bytes that are
// compared or parsed.
class Velorin : public testing::Test {
protected:
    void SetUp() override
    {
        // Materials, textures, images and domains are registered through static server calls, so
        // the global state is reset both before and after a test; the ids and names of one test
        // must not show up in the next one.
        NoxSDK::resetGlobals();
        dir = noxtest::tempDir();
    }
    void TearDown() override { NoxSDK::resetGlobals(); }

    // The writer, opened on dir/name.vls.
    NoxToVelorinTranslator& open(const char* name = "scene")
    {
        // Replaces the previous writer, so a reference from an earlier open() dangles after the
        // next call. Tests that loop over rows close one file before opening the next and take the
        // new reference in each round.
        file = dir / (std::string(name) + ".vls");
        writer = std::make_unique<NoxToVelorinTranslator>();
        EXPECT_TRUE(writer->openFile(file.string().c_str(), nullptr, nullptr, "wb", true));
        return *writer;
    }
    // Finishes the file before reading it, since text still buffered would be missing from the
    // bytes. The writer object stays alive, so its shader lines can still be asked for afterwards.
    std::string close()
    {
        EXPECT_TRUE(writer->finishFile());
        return noxtest::readFileBytes(file);
    }
    // The object block's PmSt of the only object of a file.
    static const VelorinNode* geometryOf(const VelorinNode& root, int object = 0)
    {
        // Walks by position: the second block of the file is sc, and its first child is ob, which
        // holds the objects in the order they were written. Object 2 is thus the third shape. A
        // change in block order breaks this path.
        const VelorinNode& o = root.children.at(1).children.at(0).children.at(std::size_t(object));
        // The result points into root, so the parse must outlive it. at() throws on a missing
        // level, which makes a misshapen object fail the test instead of reading past the
        // children.
        return &o.children.at(2).children.at(0).children.at(0).children.at(0);
    }

    // dir is set by SetUp; file is set by open(), or by the test itself when it exports through
    // the traversal.
    fs::path dir, file;
    std::unique_ptr<NoxToVelorinTranslator> writer;
};

// Hands the same shape back, so that it can be created, named and added to a parent in one
// expression.
AutoRefUnref<NoxShape> named(AutoRefUnref<NoxShape> s, const char16_t* name)
{
    s->setName(name);
    return s;
}

// One counter-clockwise triangle facing +z. Loop starts are offsets into the corner list with a
// closing entry: {0, 3} is one loop over corners 0 to 2. Differing z values tell otherwise equal
// shapes apart in a golden file.
NoxFaceSetData triangle(float z = 0)
{
    NoxFaceSetData d;
    d.getPoints() = {{0, 0, z}, {1, 0, z}, {0, 1, z}};
    d.getLoopStarts() = {0, 3};
    d.getIndices() = {0, 1, 2};
    return d;
}

// Two polylines of three points, one open and one closed: the open one has two edges, the closed
// one three, the third leading back to its first point.
AutoRefUnref<NoxShape> polylineShape(const char16_t* name)
{
    AutoRefUnref<NoxShape> s(new NoxShape);
    s->setName(name);
    auto* g = new NoxPolylineSetGeom;
    NoxPolylineSetData& d = g->getData();
    const float open[] = {0, 0, 0, 1, 0, 0, 1, 1, 0}, closed[] = {5, 5, 5, 6, 5, 5, 6, 6, 5};
    d.addPolyline(open, 3, false);
    d.addPolyline(closed, 3, true);
    s->initShape(g);
    return s;
}

// Fixes specular, shininess and transparency, so materials made here differ in name and diffuse
// colour alone.
NoxMaterial* material(const char16_t* name, const Vector3f& diffuse)
{
    NoxMaterial* m = NoxMaterialServer::addNewMaterial(KString(name));
    m->setDiffuse(diffuse);
    m->setSpecular({0.5f, 0.5f, 0.5f});
    m->setShininess(0.25f);
    m->setTransparency(0.5f);
    return m;
}

// A texture on an image: with a file name, or with 4 × 4 RGB pixels.
NoxTexture* texture(const char* fileName, bool bump)
{
    // The image is created without a name. The branch below decides how the writer treats it: a
    // file name is written as a path, while bare pixels have to be saved to a file of their own
    // first.
    NoxImage* image = NoxImageServer::addNewImage(KString(), false);
    if (fileName) {
        image->setFileName(KString::fromUtf8(fileName));
    } else {
        std::vector<unsigned char> px(4 * 4 * 3);
        // 48 bytes rising in steps of 5, from 0 to 235, so no value wraps around in an unsigned
        // char.
        for (std::size_t i = 0; i < px.size(); ++i)
            px[i] = (unsigned char)(i * 5);
        image->setBitmap(4, 4, 3, px.data());
    }
    NoxTexture* t = NoxTextureServer::addNewTexture();
    t->setImage(image);
    t->setIsBump(bump);
    return t;
}

// ---------------------------------------------------------------------------
// Golden files

TEST_F(Velorin, GoldenMeshWithUVs)
{
    NoxSceneGraph scene;
    scene.getRoot()->addChild(named(noxtest::shapeOf(noxtest::unitCube()), u"Box").get());
    // exportScene takes the path directly and does not use the fixture's writer, so file is set by
    // hand for the comparison that follows.
    file = dir / "mesh.vls";
    ASSERT_TRUE(velotest::exportScene(scene, file));
    expectGolden("MeshWithUVs", file, dir);
}

// A group with a material (it names no shader) holding a shape linked twice
// and a hidden shape; a hidden group; a shape without material after one
// with a material takes that material's shader.
TEST_F(Velorin, GoldenGroupTreeWithInstances)
{
    NoxSceneGraph scene;
    NoxMaterial* wood = material(u"Wood", {0.6f, 0.4f, 0.2f});
    NoxMaterial* steel = material(u"Steel", {0.7f, 0.7f, 0.7f});
    AutoRefUnref<NoxGroup> table(new NoxGroup);
    table->setName(u"Table");
    NoxNodeLink* tl = scene.getRoot()->addChild(table.get());
    tl->setMaterial(wood);
    AutoRefUnref<NoxShape> leg = named(noxtest::shapeOf(triangle()), u"Leg");
    // The first link to Leg carries a material and the second carries none but a translation. One
    // shape therefore yields two tree entries that differ in placement and in where their shader
    // comes from.
    table->addChild(leg.get())->setMaterial(steel);
    table->addChild(leg.get(), MatAff4f::translation({2, 0, 0}));
    table->addChild(named(noxtest::shapeOf(triangle(1)), u"Ghost").get())->setVisible(false);
    AutoRefUnref<NoxGroup> hidden(new NoxGroup);
    hidden->setName(u"Stored");
    scene.getRoot()->addChild(hidden.get())->setVisible(false);
    hidden->addChild(named(noxtest::shapeOf(triangle(2)), u"Spare").get());
    scene.getRoot()->addChild(named(noxtest::shapeOf(triangle(3)), u"Top").get());
    file = dir / "tree.vls";
    ASSERT_TRUE(velotest::exportScene(scene, file));
    expectGolden("GroupTreeWithInstances", file, dir);

    const velotest::Summary s = checked(noxtest::readFileBytes(file));
    // The two hidden cases differ. A hidden shape keeps its entry, preceded by a hidden mark,
    // while the hidden group Stored is an entry without that mark and its child Spare does not
    // appear at all.
    EXPECT_EQ(s.tree, "gr Table\n  inpr Leg\n  inpr Leg\n  hidden\n  inpr Ghost\ngr Stored\ninpr Top\n");
    std::string expected;
    int polygons = 0;
    // Derives the same tree from the scene graph. Comparing it with the text spelled out above
    // also checks the helper itself against a known result.
    velotest::expectedTree(*scene.getRoot(), 0, expected, polygons);
    EXPECT_EQ(s.tree, expected);
}

TEST_F(Velorin, GoldenPolylines)
{
    NoxSceneGraph scene;
    // Sends the two polylines through the traversal; PolylineEdges below feeds the same kind of
    // data directly and covers the odd inputs.
    scene.getRoot()->addChild(polylineShape(u"Wires").get());
    file = dir / "lines.vls";
    ASSERT_TRUE(velotest::exportScene(scene, file));
    expectGolden("Polylines", file, dir);
}

// A Catmull-Clark shape whose control cage is a cube given with a weld map:
// its creases name the cage's own points, which the map folds onto the
// welded ones. Edge flags come from the creases (and open edges), not from
// the angles.
TEST_F(Velorin, GoldenSubdivisionWithEdgeFlags)
{
    NoxToVelorinTranslator& w = open("smooth");
    const NoxFaceSetData cube = noxtest::unitCube();
    // The outer shape stays open while its cage is begun inside it. That nesting marks the cage as
    // the control mesh, and it is why two endShape calls follow.
    ASSERT_TRUE(w.beginShape(true, "Smooth"));
    ASSERT_TRUE(w.smoothSurface(1, 2, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr));
    // A second smoothing call within the same shape is refused although its kind is accepted. It
    // asks for 3 levels instead of 2, so that taking it over would change the output.
    EXPECT_FALSE(w.smoothSurface(1, 3, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr));
    // Cage points 10 + i stand for cube point i; 99 is outside the map.
    const int creases[] = {13, 11, 10, 11, 10, 99};
    // Three pairs of points, six numbers in all. The false result does not mean that the creases
    // are dropped: the flags checked at the end show two of them as sharp.
    EXPECT_FALSE(w.setSmoothCreasedEdges(3, creases));
    ASSERT_TRUE(w.beginShape(true, "Cage"));
    // Eighteen entries cover cage points 0 to 17, of which 10 to 17 map to cube points 0 to 7. The
    // crease 13-11 becomes 3-1, 10-11 becomes 0-1, and 10-99 has no entry for 99, so it marks
    // nothing.
    PyxArray<int> weld(18, 0);
    for (int i = 0; i < 8; ++i)
        weld[std::size_t(10 + i)] = i;
    const NoxCoordsUVWData& uvw = cube.getUVWData();
    // One domain and one material, both -1, with the six faces assigned to entry 0. The weld map
    // goes in last and applies to the crease ends, while the corner indices already name cube
    // points.
    ASSERT_TRUE(w.faceSetWithUVs(cube.getPoints(), uvw.getUVs(), {}, {-1}, {-1}, {0, 0, 0, 0, 0, 0},
                                 cube.getLoopStarts(), cube.getIndices(), uvw.getUVIndices(), {}, weld));
    // The first call ends the cage and the second ends the smoothing shape around it. Both are
    // needed before Plain can begin as an object of its own.
    ASSERT_TRUE(w.endShape());
    ASSERT_TRUE(w.endShape());
    // Smoothing is over: the next shape's edges are flagged by angle.
    ASSERT_TRUE(w.beginShape(true, "Plain"));
    ASSERT_TRUE(w.faceSetWithUVs(cube.getPoints(), {}, {}, {}, {}, {}, cube.getLoopStarts(), cube.getIndices(), {},
                                 {}, {}));
    ASSERT_TRUE(w.endShape());
    close();
    expectGolden("SubdivisionWithEdgeFlags", file, dir);

    const VelorinParse p = parseVelorin(noxtest::readFileBytes(file));
    ASSERT_TRUE(p.ok);
    const VelorinNode* mesh = geometryOf(p.root, 0)->child("Pmsh");
    ASSERT_NE(mesh, nullptr);
    // The children of Edgs alternate between an edge and its flag, so the loop steps by two. Keys
    // are written with the smaller point number first, as in 1,3 for the crease given as 13-11.
    std::map<std::string, std::string> flags;
    const auto& e = mesh->child("Edgs")->children;
    for (std::size_t k = 0; k < e.size(); k += 2)
        flags[e[k].value()] = e[k + 1].value();
    // A cube has 12 edges, each shared by two faces. The map would hide repeated keys, so this
    // counts distinct edges.
    EXPECT_EQ(flags.size(), 12u);
    // The faces of the cube meet at right angles, which would make each edge sharp by angle. The
    // zeros therefore prove that the creases decide here.
    for (const auto& [edge, flag] : flags)
        EXPECT_EQ(flag, edge == "1,3" || edge == "0,1" ? "4" : "0") << edge;
    const VelorinNode* plain = geometryOf(p.root, 1)->child("Pmsh");
    ASSERT_NE(plain, nullptr);
    // Without the subt key the mesh is an ordinary one: the smoothing state must not leak from the
    // shape before it.
    EXPECT_EQ(plain->child("subt"), nullptr);
    for (const VelorinNode* f : plain->child("Edgs")->all("Flag"))
        EXPECT_EQ(f->value(), "4");
}

// Materials: a plain one, a white one with a file texture (Windows path),
// a red one with a bitmap texture saved as JPEG beside the file, and one
// whose bump texture is listed before its colour texture.
TEST_F(Velorin, GoldenMaterialsWithImages)
{
    NoxSceneGraph scene;
    NoxMaterial* plain = material(u"Plain", {0.2f, 0.4f, 0.6f});
    NoxMaterial* wood = material(u"Wood", {1, 1, 1});
    // Slot 0 holds the texture. The backslashes and the upper-case extension exercise both path
    // escaping and the choice of format; TexturePathsAndFormats spells out the expected lines.
    wood->setTexture(0, texture("C:\\maps\\wood.JPG", false));
    NoxMaterial* painted = material(u"Painted", {1, 0, 0});
    // Kept in a variable because the name of the saved JPEG is derived from the id of this
    // texture's image.
    NoxTexture* bitmap = texture(nullptr, false);
    painted->setTexture(0, bitmap);
    NoxMaterial* rough = material(u"Rough", {1, 1, 1});
    // The bump texture takes the first slot, so a writer that simply used slot 0 for the colour
    // would name bumps.tif instead of stone.png.
    rough->setTexture(0, texture("/srv/maps/bumps.tif", true));
    rough->setTexture(1, texture("/srv/maps/stone.png", false));
    AutoRefUnref<NoxShape> t = named(noxtest::shapeOf(triangle()), u"Tri");
    // Links one triangle four times with a different material on each link, so that all four
    // materials are used by the scene.
    for (NoxMaterial* m : {plain, wood, painted, rough})
        scene.getRoot()->addChild(t.get())->setMaterial(m);
    file = dir / "materials.vls";
    ASSERT_TRUE(velotest::exportScene(scene, file));
    expectGolden("MaterialsWithImages", file, dir);

    const fs::path jpeg = dir / (std::to_string(bitmap->getImage()->getId()) + ".jpg");
    ASSERT_TRUE(fs::exists(jpeg));
    // GTEST_SKIP leaves the test at once, so this stands after the golden comparison and the check
    // that the JPEG exists. Only the look inside the image is lost without the tool.
    if (!noxtest::haveTool("identify"))
        GTEST_SKIP() << "ImageMagick's identify is not installed (Debian package imagemagick)";
    const auto out = noxtest::runTool("identify", jpeg);
    ASSERT_TRUE(out.has_value());
    // Reading the format and size back proves that the pixels were really encoded as a 4 by 4
    // JPEG, and not merely stored under that extension.
    EXPECT_NE(out->find("JPEG 4x4"), std::string::npos) << *out;
}

// A baked map fed as the traversal reports it: the displacement shader stands
// inside the material block after the composite shader; a failed bake adds
// nothing but the closing brace.
TEST_F(Velorin, GoldenDisplacementShader)
{
    NoxToVelorinTranslator& w = open("disp");
    const float white[4] = {1, 1, 1, 1}, grey[4] = {0.5f, 0.5f, 0.5f, 1};
    // Opens a material block that stays open until a displacementItem call whose last argument is
    // true. That call has to come before the next materialItem.
    ASSERT_TRUE(w.materialItem(0, "Skin", white, white, grey, 0.5f, 0, 0, nullptr));
    PyxString map("C:\\out\\scene_disp1.tif");
    // The second argument says that the bake succeeded and the last one that the block does not
    // end yet, so this call adds the displacement shader.
    ASSERT_TRUE(w.displacementItem(map, true, 0.75f, false));
    // The backslashes are escaped in the output only; the caller's string must come back
    // unchanged.
    EXPECT_EQ(std::string(map.c_str()), "C:\\out\\scene_disp1.tif");
    ASSERT_TRUE(w.displacementItem(map, false, 0.75f, true));
    ASSERT_TRUE(w.materialItem(1, "Clay", grey, grey, grey, 0, 0, 0, nullptr));
    PyxString failed("/out/scene_disp2.tif");
    // The same two calls for a bake that failed: the first one adds nothing and the second closes
    // Clay's block, which leaves a complete material without displacement.
    ASSERT_TRUE(w.displacementItem(failed, false, 1, false));
    ASSERT_TRUE(w.displacementItem(failed, false, 1, true));
    close();
    expectGolden("DisplacementShader", file, dir);
}

// The whole road with displacement export on: the traversal bakes the
// Catmull-Clark shape's displacement into a map beside the export and the
// shape's material carries a displacement shader naming it.
TEST_F(Velorin, BakedDisplacementThroughTheTraversal)
{
    NoxSceneGraph scene;
    NoxMaterial* skin = material(u"Skin", {1, 1, 1});
    // Keeps a plain pointer beside the scene's own hold on the shape, because the displacement
    // values are filled in after the shape has been added.
    auto* cc = new NoxCatmullClarkShape;
    cc->setName(u"Smooth");
    NoxFaceSetData grid;
    // Nine points on the unit square in rows of three, with UVs equal to x and y, so the map
    // covers the surface without overlap.
    for (int y = 0; y <= 2; ++y)
        for (int x = 0; x <= 2; ++x) {
            grid.getPoints().add({float(x) / 2, float(y) / 2, 0});
            grid.getUVWData().getUVs().add({float(x) / 2, float(y) / 2});
        }
    grid.getLoopStarts().add(0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            // a is the lower left point of the quad, and a row is three points long, so the upper
            // ones are a + 3 and a + 4. For x = 1, y = 1 the corners are 4, 5, 8, 7.
            const int a = y * 3 + x;
            for (int c : {a, a + 1, a + 4, a + 3}) {
                grid.getIndices().add(c);
                grid.getUVWData().getUVIndices().add(c);
            }
            // Appends the number of corners so far, which is where the next loop starts. With the
            // leading 0 the four quads give 0, 4, 8, 12, 16.
            grid.getLoopStarts().add(grid.getIndices().getSize());
        }
    grid.getUVWData().setUVFlag(true);
    grid.getUVWData().setMappingType(2);
    AutoRefUnref<NoxShape> cage = named(noxtest::shapeOf(grid), u"Cage");
    cc->_addChild(cage.get());
    scene.getRoot()->addChild(cc)->setMaterial(skin);
    NoxCatmullClarkRefiner refiner;
    // Displacement is stored per point of a refined level, so the test refines the same grid
    // itself to learn how many points level 1 has and where they lie.
    ASSERT_TRUE(refiner.init(grid, 1, 1 << 20));
    NoxFaceSetData level1;
    ASSERT_TRUE(refiner.getLevel(1, {}, 0, level1));
    PyxArray<PyxArray<Vector3f>>& disp = cc->getAlgo().getPointsDisp();
    // The outer index is the level. Level 0 stays empty, and level 1 needs one vector for each
    // refined point, zero where nothing moves.
    disp.resize(2);
    disp[1].assign(level1.getPoints().size(), Vector3f());
    // Looks for the centre by position, which avoids relying on the refiner's point order. By
    // symmetry the middle of the grid stays at (0.5, 0.5) after a step, and a small tolerance
    // absorbs rounding. That point alone is raised, by 0.25.
    for (std::size_t i = 0; i < level1.getPoints().size(); ++i)
        if (std::fabs(level1.getPoints()[i].x - 0.5f) < 1e-6f && std::fabs(level1.getPoints()[i].y - 0.5f) < 1e-6f)
            disp[1][i] = Vector3f(0, 0, 0.25f);

    file = dir / "baked.vls";
    ASSERT_TRUE(velotest::exportScene(scene, file, {}, [](NoxWriteAction& a) {
        a.setExportFlags(false, true, true, true, 0, 1, 1, 64, 1.0f);
    }));
    // The map takes the full name of the export, extension included, with _disp1.tif appended, and
    // lies in the same folder.
    const fs::path map = dir / "baked.vls_disp1.tif";
    EXPECT_TRUE(fs::exists(map));
    const std::string text = noxtest::readFileBytes(file);
    const velotest::Summary s = checked(text);
    EXPECT_EQ(s.shaders, (std::vector<std::string>{"Skin"}));
    const std::size_t dshd = text.find("dshd {\n");
    ASSERT_NE(dshd, std::string::npos) << text;
    // The name must come before the displacement shader. Were it missing, find would return npos,
    // the largest value, and the comparison would fail as well.
    EXPECT_LT(text.find("name \"Skin\"\n"), dshd);
    // The search starts at the displacement block, so a path elsewhere in the file cannot satisfy
    // it. The absolute path, the bare file name and the format must follow one another directly.
    EXPECT_NE(text.find("Apth \"" + map.string() + "\"\nRpth \"baked.vls_disp1.tif\"\nFfmt TIFF\n", dshd),
              std::string::npos);
    // The amplitude equals the largest displacement given above, the single point raised by 0.25.
    EXPECT_NE(text.find("ampl 0.250000\n", dshd), std::string::npos);
}

// ---------------------------------------------------------------------------
// Document and scene tree

TEST_F(Velorin, SceneWithoutShapes)
{
    open();
    // Shows the fixed frame: the header, then sc with ob, shdr and tr in this order, and a root
    // group named Universe. The position-based lookups in these tests rely on that order.
    EXPECT_EQ(close(), "QVL {\nasci 1\nvs \"1.0\"\nsf \"Morvane \"\nprvw 0\n}\nsc {\nob {\n}\nshdr {\n}\ntr {\ngr {\n"
                       "nm \"Universe\"\nso {\n}\n}\n}\n}\n");
}

// Integers and floats as "%d" and the shortest "%g"-style text, with no
// separator.
TEST_F(Velorin, NumbersAsWritten)
{
    NoxToVelorinTranslator& w = open();
    // Covers zero, the steps from one digit count to the next, negatives and both ends of int.
    // INT_MIN matters because its absolute value does not fit in an int. The 0.5 after each number
    // shows that nothing is put between them.
    for (int v : {0, 7, 10, 99, 100, 12345, 1000000, -1, -40, INT_MIN, INT_MAX}) {
        EXPECT_TRUE(w.writeInt(v));
        w.writeFloat(0.5f);
    }
    w.writeFloat(1e-7f);
    w.writeFloat(0.1f);
    // A float cannot hold -123456789 exactly and stores -123456792. The shortest text that reads
    // back as the same float is -1.2345679e+08.
    w.writeFloat(-123456789.0f);
    const std::string text = close();
    // No shape is open, so the numbers land directly in the ob block. The 5 skips the opening
    // text, and the cut ends at the brace before shdr.
    const std::string numbers = text.substr(text.find("ob {\n") + 5, text.find("}\nshdr") - text.find("ob {\n") - 5);
    EXPECT_EQ(numbers, "00.570.5100.5990.51000.5123450.510000000.5-10.5-400.5-21474836480.521474836470.5"
                       "1e-070.1-1.2345679e+08");
}

TEST_F(Velorin, FailedOpenWritesNothing)
{
    NoxToVelorinTranslator w;
    // The folder is missing and openFile does not create it: the call returns null. Writing and
    // closing afterwards must be harmless, and the last check proves that no folder appeared.
    EXPECT_EQ(w.openFile((dir / "no/such/folder/x.vls").string().c_str(), nullptr, nullptr, "wb", true), nullptr);
    EXPECT_FALSE(w.writeFloat(1));
    w.closeFile();
    EXPECT_FALSE(fs::exists(dir / "no"));
}

// Object numbers belong to the writer: a second export in the same process
// writes the same bytes as the first.
TEST_F(Velorin, TwoExportsInOneProcessAreEqual)
{
    NoxSceneGraph scene;
    AutoRefUnref<NoxShape> s = named(noxtest::shapeOf(triangle()), u"A");
    scene.getRoot()->addChild(s.get());
    scene.getRoot()->addChild(s.get());
    // This writer is not opened. Merely constructing it must not disturb the numbering of the two
    // exports.
    NoxToVelorinTranslator other;  // constructed between the two, as a host may
    ASSERT_TRUE(velotest::exportScene(scene, dir / "one.vls"));
    ASSERT_TRUE(velotest::exportScene(scene, dir / "two.vls"));
    const std::string one = noxtest::readFileBytes(dir / "one.vls");
    EXPECT_EQ(one, noxtest::readFileBytes(dir / "two.vls"));
    // The shape is linked twice and is written as two objects, A_0 and A_1. The second file must
    // begin at 0 again, or the two files would differ in these names.
    EXPECT_NE(one.find("nm \"A_0\"\n"), std::string::npos);
    EXPECT_NE(one.find("nm \"A_1\"\n"), std::string::npos);
}

// The traversal sends a group's material just after the group; without one,
// the next shape's material must still name its shader.
TEST_F(Velorin, GroupWithoutMaterialDoesNotEatTheShapesMaterial)
{
    NoxSceneGraph scene;
    NoxMaterial* red = material(u"Red", {1, 0, 0});
    NoxMaterial* blue = material(u"Blue", {0, 0, 1});
    AutoRefUnref<NoxGroup> bare(new NoxGroup), painted(new NoxGroup);
    bare->setName(u"Bare");
    painted->setName(u"Painted");
    scene.getRoot()->addChild(bare.get());
    // InBare follows a group that has no material of its own. If the writer kept waiting for one,
    // it would take Red as the group's and InBare would name no shader.
    bare->addChild(named(noxtest::shapeOf(triangle()), u"InBare").get())->setMaterial(red);
    scene.getRoot()->addChild(painted.get())->setMaterial(red);
    painted->addChild(named(noxtest::shapeOf(triangle()), u"InPainted").get())->setMaterial(blue);
    painted->addChild(named(noxtest::shapeOf(triangle()), u"NoMaterial").get());
    file = dir / "groups.vls";
    ASSERT_TRUE(velotest::exportScene(scene, file));
    const VelorinParse p = parseVelorin(noxtest::readFileBytes(file));
    ASSERT_TRUE(p.ok) << p.error;
    std::vector<std::string> shaders;
    // Held in a std::function because the lambda calls itself. It visits the tree depth first, so
    // the entries come out in file order.
    std::function<void(const VelorinNode&)> walk = [&](const VelorinNode& n) {
        for (const VelorinNode& c : n.children) {
            if (c.key == "inpr")
                shaders.push_back(c.child("nm")->value() + ":" + c.child("shnm")->value());
            if (c.block)
                walk(c);
        }
    };
    // Starts at tr, the third block of sc, so entries are collected from the scene tree alone.
    walk(p.root.children.at(1).children.at(2));
    // NoMaterial gets Blue from the shape written before it, not Red from the group that holds it:
    // a group's material names no shader.
    EXPECT_EQ(shaders, (std::vector<std::string>{"InBare:Red", "InPainted:Blue", "NoMaterial:Blue"}));
}

// Quotes, backslashes, braces and control characters in names cannot break
// a value or a line: the reader gets the name back (control characters as
// '_').
TEST_F(Velorin, NamesThatWouldBreakTheFile)
{
    // The first string of a pair goes into the writer, the second is what the reader must return.
    // Newline and tab turn into underscores, while quotes, backslashes and braces survive
    // unchanged.
    const std::vector<std::pair<std::string, std::string>> names = {
        {"say \"hi\"", "say \"hi\""},   {"C:\\dir\\", "C:\\dir\\"}, {"{ }", "{ }"},
        {"two\nlines", "two_lines"}, {"tab\there", "tab_here"},   {"", ""},
        {"}", "}"},                   {"\\\"", "\\\""},
    };
    NoxToVelorinTranslator& w = open();
    for (const auto& n : names) {
        w.beginGroup(1, n.first.c_str());
        w.beginShape(false, n.first.c_str());
        w.endShape();
        w.endGroup();
    }
    const std::string text = close();
    const VelorinParse p = parseVelorin(text);
    ASSERT_TRUE(p.ok) << p.error << "\n" << text;
    // The path leads through sc, tr and the root group to its so block, which holds one group for
    // each name. A name that broke the syntax would change this count or stop the parse.
    const VelorinNode& so = p.root.children.at(1).children.at(2).children.at(0).children.at(1);
    ASSERT_EQ(so.children.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        const VelorinNode& gr = so.children[i];
        EXPECT_EQ(gr.child("nm")->value(), names[i].second);
        const VelorinNode* entry = gr.child("so")->child("inpr");
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->child("nm")->value(), names[i].second);
        // Each round writes one shape, so its object number equals the row. The empty name in row
        // 5 gives the object name _5, which keeps even nameless objects distinct.
        EXPECT_EQ(entry->child("ob")->value(), names[i].second + "_" + std::to_string(i));
    }
}

TEST_F(Velorin, WriteErrorFailsTheExport)
{
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    NoxToVelorinTranslator w;
    // This device opens normally and refuses the data with a disk-full error. Since output may be
    // buffered, the failure can surface as late as the final flush, so the verdict is asked of
    // finishFile.
    ASSERT_NE(w.openFile("/dev/full", nullptr, nullptr, "wb", true), nullptr);
    w.beginShape(true, "A");
    w.endShape();
    EXPECT_FALSE(w.finishFile());
    EXPECT_STREQ(w.getErrorMessage(), NoxToGenericTranslator::kMsgCannotWrite);
}

// ---------------------------------------------------------------------------
// Geometry

struct PolylineCase {
    const char* name;
    // Offsets into the points with a closing entry: {0, 2, 4} describes two polylines of two
    // points.
    std::vector<int> starts;
    std::vector<int> closed;  // shorter than the polylines on purpose in some rows
    // The expected result of plSet. A refused row must leave no Lays block, so its edge list is
    // empty.
    bool accepted;
    std::vector<std::string> edges;
};

TEST_F(Velorin, PolylineEdges)
{
    // A missing flag counts as open: in twoWithOneFlag the first pair closes with 1,0 and the
    // second gives 2,3 alone. An empty polyline adds nothing even when flagged closed. Starts must
    // not be negative, descend or exceed the four points.
    const PolylineCase cases[] = {
        {"open", {0, 3}, {0}, true, {"0,1", "1,2"}},
        {"closed", {0, 3}, {1}, true, {"0,1", "1,2", "2,0"}},
        {"twoWithOneFlag", {0, 2, 4}, {1}, true, {"0,1", "1,0", "2,3"}},
        {"noFlags", {0, 2, 4}, {}, true, {"0,1", "2,3"}},
        {"emptyPolyline", {0, 0, 2}, {1, 1}, true, {"0,1", "1,0"}},
        {"startPastPoints", {0, 5}, {0}, false, {}},
        {"descending", {0, 3, 1}, {0, 0}, false, {}},
        {"negative", {-1, 2}, {0}, false, {}},
    };
    for (const PolylineCase& c : cases) {
        NoxToVelorinTranslator& w = open(c.name);
        const float xyz[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
        ASSERT_TRUE(w.beginShape(true, "L"));
        // Without flags the count is 0 and the pointer null, so the writer must not read the flags
        // in that row.
        EXPECT_EQ(w.plSet(4, xyz, int(c.starts.size()), c.starts.data(), int(c.closed.size()),
                          c.closed.empty() ? nullptr : c.closed.data()),
                  c.accepted)
            << c.name;
        // The shape is ended after a refusal too. The file must still parse and pass the structure
        // check, with an object whose geometry lacks the layer.
        w.endShape();
        const std::string text = close();
        const VelorinParse p = parseVelorin(text);
        ASSERT_TRUE(p.ok) << c.name << ": " << p.error;
        EXPECT_EQ(velotest::summarise(p.root).error, "") << c.name;
        const VelorinNode* lays = geometryOf(p.root)->child("Lays");
        EXPECT_EQ(lays != nullptr, c.accepted) << c.name;
        std::vector<std::string> edges;
        if (lays)
            for (const VelorinNode* e : lays->child("PmsL")->child("Edgs")->all("EdgS"))
                edges.push_back(e->value());
        EXPECT_EQ(edges, c.edges) << c.name;
    }
}

TEST_F(Velorin, TrianglesAndPlainFaceSets)
{
    NoxToVelorinTranslator& w = open();
    // The coordinates are all zero because these checks concern indices; ten points are enough for
    // the largest mapping target, 9.
    const float xyz[30] = {};
    // Triangles 4,7,9 and 9,7,2 share the edge 7-9: written by both.
    const int toPoint[4] = {4, 7, 9, 2};
    // Triangle corners index toPoint, not the points: 0, 1, 2 become 4, 7, 9 and 2, 1, 3 become 9,
    // 7, 2.
    const int tris[6] = {0, 1, 2, 2, 1, 3};
    ASSERT_TRUE(w.beginShape(true, "T"));
    ASSERT_TRUE(w.triangles(10, xyz, 4, toPoint, 2, tris));
    w.endShape();
    // Corner 4 would be a valid point, but the mapping has just four entries, so the call must be
    // refused.
    const int bad[3] = {0, 1, 4};
    ASSERT_TRUE(w.beginShape(true, "Bad"));
    EXPECT_FALSE(w.triangles(10, xyz, 4, toPoint, 1, bad));
    // Two loops: the quad 0, 1, 2, 3 and the triangle 3, 4, 5. With five points the corner 5 is
    // out of range and the call is refused; with six the same lists are accepted below.
    const int loops[3] = {0, 4, 7};
    const int corners[7] = {0, 1, 2, 3, 3, 4, 5};
    EXPECT_FALSE(w.faceSet(5, xyz, 0, nullptr, 3, loops, 7, corners, 0, nullptr, 0, nullptr, 0, nullptr));
    w.endShape();
    ASSERT_TRUE(w.beginShape(true, "F"));
    ASSERT_TRUE(w.faceSet(6, xyz, 0, nullptr, 3, loops, 7, corners, 0, nullptr, 0, nullptr, 0, nullptr));
    w.endShape();
    // A 3 × 2 quad mesh: two quads.
    ASSERT_TRUE(w.beginShape(true, "Q"));
    ASSERT_TRUE(w.quadMesh(6, xyz, 3, 2, 0, 0, nullptr, 0, nullptr));
    // A 3 by 2 mesh needs 3 * 2 = 6 points. With five it is refused, and the quads written just
    // before stay as they are.
    EXPECT_FALSE(w.quadMesh(5, xyz, 3, 2, 0, 0, nullptr, 0, nullptr));
    w.endShape();
    const std::string text = close();
    const VelorinParse p = parseVelorin(text);
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(velotest::summarise(p.root).error, "");
    // Checked on the raw text because it concerns the spaces in front of the key.
    EXPECT_NE(text.find("        Vrts {\n"), std::string::npos);
    auto values = [](const VelorinNode* block, const char* key) {
        std::vector<std::string> v;
        for (const VelorinNode* n : block->all(key))
            v.push_back(n->value());
        return v;
    };
    const VelorinNode* t = geometryOf(p.root, 0);
    // Plain meshes list the outline of each polygon in turn, so the shared edge appears as 7,9 and
    // as 9,7. No merging takes place here, unlike in the flagged edge lists of faceSetWithUVs.
    EXPECT_EQ(values(t->child("Edgs"), "EdgS"),
              (std::vector<std::string>{"4,7", "7,9", "9,4", "9,7", "7,2", "2,9"}));
    EXPECT_EQ(values(t->child("Pgns"), "Pgon"), (std::vector<std::string>{"4,7,9", "9,7,2"}));
    // Both refused calls leave the block without children, yet the object itself exists. That is
    // why the face set is object 2 and the quad mesh object 3.
    EXPECT_TRUE(geometryOf(p.root, 1)->children.empty());
    const VelorinNode* f = geometryOf(p.root, 2);
    EXPECT_EQ(values(f->child("Pgns"), "PgSz"), (std::vector<std::string>{"4", "3"}));
    EXPECT_EQ(values(f->child("Edgs"), "EdgS"),
              (std::vector<std::string>{"0,1", "1,2", "2,3", "3,0", "3,4", "4,5", "5,3"}));
    const VelorinNode* q = geometryOf(p.root, 3);
    // Points run along rows of three, so the first quad is 0, 1, then 4 and 3 from the next row.
    EXPECT_EQ(values(q->child("Pgns"), "Pgon"), (std::vector<std::string>{"0,1,4,3", "1,2,5,4"}));
}

// A point used by four corners with UV indices 5, 2, 5, 2 lists UVs 2 then
// 5, and its corners take the slots 1, 0, 1, 0.
TEST_F(Velorin, UVListsPerPoint)
{
    NoxToVelorinTranslator& w = open();
    PyxArray<Vector3f> points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}};
    PyxArray<Vector2f> uvs(6);
    // UV i is (i, 10 + i), so a pair in the output reveals its index: 2,12 is UV 2 and 5,15 is UV
    // 5.
    for (int i = 0; i < 6; ++i)
        uvs[std::size_t(i)] = {float(i), float(10 + i)};
    // Four triangles around point 0.
    const PyxArray<int> starts = {0, 3, 6, 9, 12};
    const PyxArray<int> corners = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5};
    // Each group of three belongs to one triangle. Its first entry is for point 0: 5, 2, 5, 2. The
    // other points use the same UV at each of their corners.
    const PyxArray<int> uvIdx = {5, 0, 1, 2, 1, 3, 5, 3, 4, 2, 4, 0};
    ASSERT_TRUE(w.beginShape(true, "Fan"));
    ASSERT_TRUE(w.faceSetWithUVs(points, uvs, {}, {}, {}, {}, starts, corners, uvIdx, {}, {}));
    w.endShape();
    const VelorinParse p = parseVelorin(close());
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(velotest::summarise(p.root).error, "");
    const VelorinNode* mesh = geometryOf(p.root)->child("Pmsh");
    ASSERT_NE(mesh, nullptr);
    const VelorinNode& centre = mesh->child("Vrts")->children.at(0);
    // The first value is the number of UVs and the second lists their coordinates. The order
    // follows the UV index, not the order in which the corners meet them.
    EXPECT_EQ(centre.child("AdUV")->values, (std::vector<std::string>{"2", "2,12,5,15"}));
    std::vector<std::string> slots;
    for (const VelorinNode* n : mesh->child("Pgns")->all("Pguv"))
        slots.push_back(n->value());
    // Corners refer to a UV by its place in their own point's list. Point 0 alternates between
    // slots 1 and 0, while the points with a single UV use slot 0.
    EXPECT_EQ(slots, (std::vector<std::string>{"1,0,0", "0,0,0", "1,0,0", "0,0,0"}));
    // The smallest and largest values are taken per coordinate: u runs from 0 to 5 and v from 10
    // to 15.
    EXPECT_EQ(mesh->child("USMn")->value(), "0,10");
    EXPECT_EQ(mesh->child("USMx")->value(), "5,15");
}

TEST_F(Velorin, FaceSetWithUVsRefusesBadIndices)
{
    const PyxArray<Vector3f> points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // A single UV makes index 1 the first bad one, as the uvPastUVs row uses it.
    const PyxArray<Vector2f> uvs = {{0, 0}};
    struct Row {
        const char* name;
        PyxArray<int> starts, corners, uvIdx, domainIds, byFace;
    };
    // Each row breaks one rule: corners name existing points, starts stay within the corners, UV
    // indices name existing UVs and match the corners in number, and two domains need an
    // assignment per face.
    const Row rows[] = {
        {"cornerPastPoints", {0, 3}, {0, 1, 3}, {}, {}, {}},
        {"startPastCorners", {0, 4}, {0, 1, 2}, {}, {}, {}},
        {"uvPastUVs", {0, 3}, {0, 1, 2}, {0, 0, 1}, {}, {}},
        {"uvCountDiffers", {0, 3}, {0, 1, 2}, {0, 0}, {}, {}},
        {"domainsWithoutFaces", {0, 3}, {0, 1, 2}, {}, {1, 2}, {}},
    };
    for (const Row& r : rows) {
        NoxToVelorinTranslator& w = open(r.name);
        w.beginShape(true, "S");
        EXPECT_FALSE(w.faceSetWithUVs(points, uvs, {}, r.domainIds, {}, r.byFace, r.starts, r.corners, r.uvIdx,
                                      {}, {}))
            << r.name;
        w.endShape();
        const VelorinParse p = parseVelorin(close());
        ASSERT_TRUE(p.ok) << r.name;
        // Refusal is all or nothing: the data is checked before output begins, so no half-written
        // mesh remains in the block.
        EXPECT_TRUE(geometryOf(p.root)->children.empty()) << r.name;
    }
}

// A polygon longer than a text block is written number by number, across
// the block's end.
TEST_F(Velorin, PolygonLongerThanATextBlock)
{
    const int n = 70000;  // more than kTextBlock / 16 corners
    PyxArray<Vector3f> points(static_cast<std::size_t>(n));
    PyxArray<int> corners(static_cast<std::size_t>(n));
    // Spreads the points evenly around the unit circle, which gives one flat polygon without
    // repeated points.
    for (int i = 0; i < n; ++i) {
        const float a = float(i) * 6.2831853f / float(n);
        points[std::size_t(i)] = {std::cos(a), std::sin(a), 0};
        corners[std::size_t(i)] = i;
    }
    NoxToVelorinTranslator& w = open();
    w.beginShape(true, "Disc");
    ASSERT_TRUE(w.faceSetWithUVs(points, {}, {}, {}, {}, {}, {0, n}, corners, {}, {}, {}));
    w.endShape();
    const VelorinParse p = parseVelorin(close());
    ASSERT_TRUE(p.ok) << p.error;
    const velotest::Summary s = velotest::summarise(p.root);
    EXPECT_EQ(s.error, "");
    EXPECT_EQ(s.polygons, 1);
    std::vector<double> pgon;
    ASSERT_TRUE(geometryOf(p.root)->child("Pmsh")->child("Pgns")->child("Pgon")->numbers(pgon));
    // A number split or lost at the block's end would change the count, and the last corner,
    // 69999, shows that the tail arrived whole.
    ASSERT_EQ(pgon.size(), std::size_t(n));
    EXPECT_EQ(pgon.back(), n - 1);
}

// Edge flags by angle: the faces of a cube meet at 90 degrees (all sharp); a
// flat grid is sharp only on its border; a fold just under 50.5 degrees is
// smooth, just over it sharp.
TEST_F(Velorin, EdgeFlagsByAngle)
{
    struct Row {
        const char* name;
        PyxArray<Vector3f> points;
        PyxArray<int> starts, corners;
        std::map<std::string, std::string> flags;
    };
    // Triangles 0,1,2 (facing +z) and 1,0,3 share the edge 0-1; the second
    // is turned about it by the given angle.
    auto fold = [](float degrees) {
        // The third corner swings about the x axis: 0 degrees puts it at (0.5, -1, 0), in the
        // plane of the first triangle, and 90 degrees at (0.5, 0, 1). The second normal is (0, sin
        // a, cos a), so the angle between the normals is exactly a.
        const float a = degrees * 3.14159265f / 180.0f;
        return PyxArray<Vector3f>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.5f, -std::cos(a), std::sin(a)}};
    };
    // The other four edges belong to one triangle each and are sharp at whatever angle; the shared
    // edge alone takes the flag under test.
    auto foldFlags = [](const char* shared) {
        return std::map<std::string, std::string>{
            {"0,1", shared}, {"0,2", "4"}, {"1,2", "4"}, {"0,3", "4"}, {"1,3", "4"}};
    };
    // In the grid the edge 1-4 is the one between the two quads, and the flat surface makes it
    // smooth. The folds at 50 and 51 degrees bracket the limit, so a limit of either whole
    // number's far side would fail a row.
    const Row rows[] = {
        {"grid",
         {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}},
         {0, 4, 8},
         {0, 1, 4, 3, 1, 2, 5, 4},
         {{"0,1", "4"}, {"1,2", "4"}, {"2,5", "4"}, {"4,5", "4"}, {"3,4", "4"}, {"0,3", "4"}, {"1,4", "0"}}},
        {"foldUnderTheLimit", fold(50), {0, 3, 6}, {0, 1, 2, 1, 0, 3}, foldFlags("0")},
        {"foldOverTheLimit", fold(51), {0, 3, 6}, {0, 1, 2, 1, 0, 3}, foldFlags("4")},
        {"flat", fold(0), {0, 3, 6}, {0, 1, 2, 1, 0, 3}, foldFlags("0")},
    };
    for (const Row& r : rows) {
        NoxToVelorinTranslator& w = open(r.name);
        w.beginShape(true, "S");
        ASSERT_TRUE(w.faceSetWithUVs(r.points, {}, {}, {}, {}, {}, r.starts, r.corners, {}, {}, {})) << r.name;
        w.endShape();
        const VelorinParse p = parseVelorin(close());
        ASSERT_TRUE(p.ok) << p.error;
        EXPECT_EQ(velotest::summarise(p.root).error, "") << r.name;
        std::map<std::string, std::string> flags;
        const auto& e = geometryOf(p.root)->child("Pmsh")->child("Edgs")->children;
        for (std::size_t k = 0; k + 1 < e.size(); k += 2)
            flags[e[k].value()] = e[k + 1].value();
        // Comparing whole maps also catches a missing or an extra edge, not just a wrong flag.
        EXPECT_EQ(flags, r.flags) << r.name;
    }
}

// Shader domains: entries of the domains the face set uses, a polygon's
// domain index and a layered shader only with two or more face domains;
// without any materialDomain call no entry at all.
TEST_F(Velorin, ShaderDomainsAndLayeredShaders)
{
    NoxMaterial* red = material(u"Red", {1, 0, 0});
    NoxMaterial* blue = material(u"Blue", {0, 0, 1});
    NoxMaterialDomain* d0 = NoxMaterialDomainServer::addNewMaterialDomain(KString(u"Front"));
    NoxMaterialDomain* d1 = NoxMaterialDomainServer::addNewMaterialDomain(KString(u"Back"));
    NoxMaterialDomain* d2 = NoxMaterialDomainServer::addNewMaterialDomain(KString(u"Side"));
    const PyxArray<Vector3f> points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    const PyxArray<int> starts = {0, 3, 6, 9}, corners = {0, 1, 2, 1, 3, 2, 2, 3, 0};

    {
        NoxToVelorinTranslator& w = open("noDomains");
        w.beginShape(true, "S");
        // The face set has a material but its domain is -1 and no domain was announced to the
        // writer, so neither entries nor layers may appear.
        ASSERT_TRUE(w.faceSetWithUVs(points, {}, {}, {-1}, {red->getId()}, {0, 0, 0}, starts, corners, {}, {}, {}));
        w.endShape();
        const std::string text = close();
        EXPECT_EQ(text.find("ShDo"), std::string::npos);
        EXPECT_EQ(text.find("slay"), std::string::npos);
    }
    NoxToVelorinTranslator& w = open("domains");
    // The writer learns ids and names here, before the shapes that use them. The order of these
    // calls, Front, Back, Side, also decides the order of the entries further down.
    for (NoxMaterialDomain* d : {d0, d1, d2})
        w.materialDomain(d->getId(), 0, d->getName().toAsciiPatch().c_str());
    w.beginShape(true, "One");
    // A single domain gives an entry for Back but no index per polygon and no layered shader, as
    // nothing has to be told apart.
    ASSERT_TRUE(w.faceSetWithUVs(points, {}, {}, {d1->getId()}, {red->getId()}, {0, 0, 0}, starts, corners, {}, {},
                                 {}));
    w.endShape();
    // Three domains; the second's material id names no material: two
    // layers, numbered 0 and 2.
    w.beginShape(true, "Three");
    // Positions in the two lists belong together: 0 is Side with Blue, 1 is the unknown 77 with
    // 99, and 2 is Front with Red. The faces 2, 0, 1 therefore lie in Front, Side and the unknown
    // domain.
    ASSERT_TRUE(w.faceSetWithUVs(points, {}, {}, {d2->getId(), 77, d0->getId()}, {blue->getId(), 99, red->getId()},
                                 {2, 0, 1}, starts, corners, {}, {}, {}));
    w.endShape();
    const std::string text = close();
    const VelorinParse p = parseVelorin(text);
    ASSERT_TRUE(p.ok) << p.error;
    const velotest::Summary s = velotest::summarise(p.root);
    EXPECT_EQ(s.error, "");
    auto entries = [&](int object) {
        std::vector<std::string> v;
        for (const VelorinNode* n : geometryOf(p.root, object)->all("ShDo"))
            v.push_back(n->value());
        return v;
    };
    EXPECT_EQ(entries(0), (std::vector<std::string>{"default", "Back"}));
    // The entries follow the order of the announcements, not that of the face set's list, so Front
    // precedes Side. The unknown id 77 gets no entry.
    EXPECT_EQ(entries(1), (std::vector<std::string>{"default", "Front", "Side"}));
    EXPECT_EQ(geometryOf(p.root, 0)->child("Pmsh")->child("Pgns")->child("ShDo"), nullptr);
    std::vector<std::string> byFace;
    for (const VelorinNode* n : geometryOf(p.root, 1)->child("Pmsh")->child("Pgns")->all("ShDo"))
        byFace.push_back(n->value());
    // The polygons keep the positions from the face set's own list, which are also the numbers
    // that the layers use as uvid.
    EXPECT_EQ(byFace, (std::vector<std::string>{"2", "0", "1"}));
    // The layered shader is named after the shape with -shd appended, and the shape's tree entry
    // refers to it by that name. The shape with one domain produces none.
    EXPECT_EQ(s.shaders, (std::vector<std::string>{"Three-shd"}));
    EXPECT_NE(text.find("Name \"Blue\"\nisEx 0\nchnl 1\nprkd 0\n}\n}\n}\nuvid 0\n"), std::string::npos);
    EXPECT_NE(text.find("Name \"Red\"\nisEx 0\nchnl 1\nprkd 0\n}\n}\n}\nuvid 2\n"), std::string::npos);
    // The unknown material leaves a gap in the numbers. Closing the gap would link Red's layer to
    // the wrong polygons.
    EXPECT_EQ(text.find("uvid 1"), std::string::npos);
    EXPECT_NE(text.find("shnm \"Three-shd\"\nnm \"Three\"\n"), std::string::npos);
}

// The smoothing state: a kind other than Catmull-Clark is refused; a
// smoothing shape without control primitives still closes its object; creases
// given out of order are found.
TEST_F(Velorin, SubdivisionState)
{
    NoxToVelorinTranslator& w = open();
    ASSERT_TRUE(w.beginShape(true, "Loop"));
    // The refusal leaves the shape usable: it ends normally and still has its entry in the tree.
    EXPECT_FALSE(w.smoothSurface(2, 1, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr));
    w.endShape();
    ASSERT_TRUE(w.beginShape(true, "Empty"));
    // The object of a smoothing shape has to be completed by endShape even if no cage was begun
    // inside it.
    ASSERT_TRUE(w.smoothSurface(1, 1, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr));
    w.endShape();
    const NoxFaceSetData cube = noxtest::unitCube();
    ASSERT_TRUE(w.beginShape(true, "Creased"));
    ASSERT_TRUE(w.smoothSurface(1, 3, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr));
    // The pairs are 7-6, 3-1 and 0-1: neither the pairs nor the points within the first two are in
    // ascending order. They must still match the edges 6,7, then 1,3 and 0,1.
    const int creases[] = {7, 6, 3, 1, 0, 1};
    w.setSmoothCreasedEdges(3, creases);
    ASSERT_TRUE(w.beginShape(true, "Cage"));
    ASSERT_TRUE(w.faceSetWithUVs(cube.getPoints(), {}, {}, {}, {}, {}, cube.getLoopStarts(), cube.getIndices(), {},
                                 {}, {}));
    w.endShape();
    w.endShape();
    const VelorinParse p = parseVelorin(close());
    ASSERT_TRUE(p.ok) << p.error;
    const velotest::Summary s = velotest::summarise(p.root);
    EXPECT_EQ(s.error, "");
    EXPECT_EQ(s.tree, "inpr Loop\ninpr Empty\ninpr Creased\n");
    // Index 2 is right because the cage is not counted: its mesh sits in the object of the shape
    // around it.
    const VelorinNode* mesh = geometryOf(p.root, 2)->child("Pmsh");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->child("subl")->value(), "3");
    std::vector<std::string> sharp;
    const auto& e = mesh->child("Edgs")->children;
    for (std::size_t k = 0; k + 1 < e.size(); k += 2)
        if (e[k + 1].value() == "4")
            sharp.push_back(e[k].value());
    // Here the edges are compared as a list, so their order in the file counts as well.
    EXPECT_EQ(sharp, (std::vector<std::string>{"0,1", "1,3", "6,7"}));
}

// A Catmull-Clark shape through the traversal: one object holding its cage's
// mesh with the subdivision keys, the cage's marked edges as creases, and one
// tree entry (the cage is a control primitive, not an object of its own).
TEST_F(Velorin, CatmullClarkThroughTheTraversal)
{
    NoxSceneGraph scene;
    AutoRefUnref<NoxCatmullClarkShape> cc(new NoxCatmullClarkShape);
    cc->setName(u"Smooth");
    // The range given here comes out as the subdivision level subl below.
    cc->setRange(2);
    scene.getRoot()->addChild(cc.get());
    cc->_addChild(named(noxtest::shapeOf(noxtest::unitCube()), u"Cage").get());
    // The cage's edges in the order of NoxEdges: the first quad, 0,2,3,1,
    // gives 0-2, 2-3, 3-1 and 1-0 first.
    PyxBoolArray marked(12);
    // Flags 0 and 2 mark the edges 0-2 and 3-1. The file names them 0,2 and 1,3, with the smaller
    // point first.
    marked.set(0, true);
    marked.set(2, true);
    cc->setEdgeFlags(marked);
    file = dir / "cc.vls";
    ASSERT_TRUE(velotest::exportScene(scene, file));
    const VelorinParse p = parseVelorin(noxtest::readFileBytes(file));
    ASSERT_TRUE(p.ok) << p.error;
    const velotest::Summary s = velotest::summarise(p.root);
    EXPECT_EQ(s.error, "");
    EXPECT_EQ(s.tree, "inpr Smooth\n");
    // The cage passes through the traversal as well, yet it must not add a second object or a tree
    // entry.
    EXPECT_EQ(s.objects, 1);
    const VelorinNode* mesh = geometryOf(p.root)->child("Pmsh");
    ASSERT_NE(mesh, nullptr) << noxtest::dumpVelorin(p.root);
    EXPECT_EQ(mesh->child("subt")->value(), "1667331181");
    EXPECT_EQ(mesh->child("subl")->value(), "2");
    std::vector<std::string> sharp;
    const auto& e = mesh->child("Edgs")->children;
    for (std::size_t k = 0; k + 1 < e.size(); k += 2)
        if (e[k + 1].value() == "4")
            sharp.push_back(e[k].value());
    EXPECT_EQ(sharp, (std::vector<std::string>{"0,2", "1,3"}));
}

// ---------------------------------------------------------------------------
// Shaders

TEST_F(Velorin, PlainMaterialShader)
{
    NoxToVelorinTranslator& w = open();
    const float d[4] = {0.5f, 0.25f, 1, 1}, s[4] = {0.1f, 0.2f, 0.3f, 1};
    // Of each colour the first three components are written. The 0.25 comes out as 75, which fits
    // (1 - 0.25) * 100, and the 0.5 appears as 0.5.
    w.materialItem(3, "M", d, d, s, 0.25f, 0.5f, 0, nullptr);
    PyxString none;
    // Without a map this call just closes the block. The last three braces expected below end
    // scmp, shdr and mash.
    w.displacementItem(none, false, 1, true);
    EXPECT_EQ(w.getShaderLines(),
              (NoxToVelorinTranslator::LineList{
                  "mash {\n", "name \"M\"\n", "shdr {\n", "scmp {\n", "Shc0 {\n", "shdr {\n", "sclr {\n",
                  "colr 0.500000, 0.250000, 1.000000\n", "}\n", "}\n", "}\n", "Shc1 {\n", "shdr {\n", "sclr {\n",
                  "colr 0.100000, 0.200000, 0.300000\n", "}\n", "}\n", "}\n", "Shc2 {\n", "shdr {\n", "sval {\n",
                  "Val 75.000000\n", "}\n", "}\n", "}\n", "Shc5 {\n", "shdr {\n", "sval {\n", "Val 0.500000\n",
                  "}\n", "}\n", "}\n", "}\n", "}\n", "}\n"}));
    // A closing call with no material open adds nothing.
    w.displacementItem(none, false, 1, true);
    // Four opening lines, four channels of seven lines and three closing braces make 35, the same
    // as before the extra call.
    EXPECT_EQ(w.getShaderLines().size(), 35u);
    close();
}

// Texture paths: the file name is what follows the last '/' or '\', the
// format comes from its extension, in any case.
TEST_F(Velorin, TexturePathsAndFormats)
{
    struct Row {
        const char* path;
        const char* written;  // as the Apth value shows it
        const char* relative;
        const char* format;
    };
    // The rows cover both separators, even mixed in one path, dots in folder names that must not
    // count as an extension, and quotes that need escaping. A null format means that no format
    // line is written, as for a missing extension or exr.
    const Row rows[] = {
        {"C:\\maps\\wood.JPG", "C:\\\\maps\\\\wood.JPG", "wood.JPG", "Ffmt JPEG\n"},
        {"/maps/a.b/stone.tiff", "/maps/a.b/stone.tiff", "stone.tiff", "Ffmt TIFF\n"},
        {"mixed/dir\\x.Gif", "mixed/dir\\\\x.Gif", "x.Gif", "Ffmt GIFf\n"},
        {"plain.png", "plain.png", "plain.png", "Ffmt IGNP\n"},
        {"/m/pic.bmp", "/m/pic.bmp", "pic.bmp", "Ffmt ANIB\n"},
        {"/m/noext", "/m/noext", "noext", nullptr},
        {"/m.d/\"raw\".exr", "/m.d/\\\"raw\\\".exr", "\\\"raw\\\".exr", nullptr},
    };
    for (const Row& r : rows) {
        NoxSDK::resetGlobals();
        NoxTexture* t = texture(r.path, false);
        NoxToVelorinTranslator& w = open();
        const float red[4] = {1, 0, 0, 1};
        // The -1 stands for an empty slot; the writer must pass over it and still find the texture
        // behind it.
        const int ids[2] = {-1, t->getId()};
        w.materialItem(0, "M", red, red, red, 0, 0, 2, ids);
        const auto& lines = w.getShaderLines();
        // Finds the line with the relative name and then checks its neighbours, because their
        // order matters: the full path before it and the format after it. Without a format the
        // next block follows at once.
        const auto rpth = std::find(lines.begin(), lines.end(), "Rpth \"" + std::string(r.relative) + "\"\n");
        ASSERT_NE(rpth, lines.end()) << r.path;
        EXPECT_EQ(*(rpth - 1), "Apth \"" + std::string(r.written) + "\"\n");
        EXPECT_EQ(*(rpth + 1), r.format ? r.format : "MInf {\n") << r.path;
        // A red colour does not multiply the map.
        EXPECT_EQ(std::find(lines.begin(), lines.end(), "smul {\n"), lines.end());
        close();
    }
}

// An image without a file is saved once per export as <id>.jpg in the
// output folder, and named where the file will end up.
TEST_F(Velorin, BitmapSavedAsJpegBesideTheFile)
{
    NoxTexture* t = texture(nullptr, false);
    const int id = t->getImage()->getId();
    const float white[4] = {1, 1, 1, 1};
    const int ids[1] = {t->getId()};
    NoxToVelorinTranslator& w = open();
    // The file is written to the temporary folder but is meant to end up elsewhere. The JPEG must
    // lie beside the written file, while the path inside the file names the final folder.
    EXPECT_TRUE(w.setPath(KString::fromUtf8("/final/place")));
    w.materialItem(0, "A", white, white, white, 0, 0, 1, ids);
    w.materialItem(1, "B", white, white, white, 0, 0, 1, ids);
    close();
    EXPECT_TRUE(fs::exists(dir / (std::to_string(id) + ".jpg")));
    // The lines are still available after close(), since the fixture keeps the writer.
    const auto& lines = w.getShaderLines();
    const std::string apth = "Apth \"/final/place/" + std::to_string(id) + ".jpg\"\n";
    // Both materials share one texture, so both name the same file. Their white colour brings in
    // an smul block each, which the red material in the test above does not have.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), apth), 2);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "smul {\n"), 2);
}

} // namespace
