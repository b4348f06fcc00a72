/*
 * Drives the OBJ writer call by call and compares the OBJ and MTL text it leaves on disk, mostly
 * word for word. exportObj opens a file in a temporary folder, runs the calls it gets as a
 * function, finishes the file and hands back both texts; body() drops the fixed header so that a
 * test states only what its own calls wrote. IndexedSet and triangle() hold ready input for the
 * indexed face-set call, which tests extend or spoil. Refused calls must return false, and most of
 * those tests also look for stray text. The last test gives the files to the external assimp tool
 * instead.
 */
#include "export/obj/NoxToObjTranslator.h"

#include "../ExternalTool.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <sstream>
#include <type_traits>
#include <vector>

// The writer must stay uncopyable: a change that made it copyable stops the build here, before a
// test runs.
static_assert(!std::is_copy_constructible_v<NoxToObjTranslator>);
static_assert(!std::is_copy_assignable_v<NoxToObjTranslator>);

namespace {

// The mtllib name follows the file name, so this text fits only a file opened as "scene", as
// exportObj does. body() cuts by its length and does not compare it.
const std::string kHeader = "#Wavefront OBJ file created by Morvane 2 \nmtllib scene.mtl\n";

// Remembers the bitmaps it was asked to save instead of saving them.
class RecordingObj : public NoxToObjTranslator {
public:
    // Paths in the order the writer asked for them, folder included.
    std::vector<std::string> saved;

protected:
    bool saveBitmapImage(const std::string& path, int, int, int, int, const unsigned char*, bool) override
    {
        saved.push_back(path);
        // Reports success although no file is made; the texture test expects the map_Kd line to be
        // written all the same.
        return true;
    }
};

struct Exported {
    std::filesystem::path dir;
    std::string obj;
    std::string mtl;
    // std::min keeps substr from throwing when the file is shorter than the header, for example
    // empty; the result is then an empty string.
    std::string body() const { return obj.substr(std::min(obj.size(), kHeader.size())); }
};

// A test passes its own writer when it needs a subclass or one set up beforehand; otherwise a
// local one with default settings is used. The checks in here do not stop the run, so calls is run
// even after a failed open.
Exported exportObj(const std::function<void(NoxToObjTranslator&)>& calls, NoxToObjTranslator* writer = nullptr)
{
    Exported e;
    e.dir = noxtest::tempDir();
    NoxToObjTranslator local;
    NoxToObjTranslator& w = writer ? *writer : local;
    EXPECT_NE(w.openFile((e.dir / "scene").string().c_str(), ".obj", nullptr, "w", true), nullptr);
    calls(w);
    // finishFile has to come before the reads, or text still held in a buffer would be missing
    // from them.
    EXPECT_TRUE(w.finishFile());
    e.obj = noxtest::readFileBytes(e.dir / "scene.obj");
    e.mtl = noxtest::readFileBytes(e.dir / "scene.mtl");
    return e;
}

// The face-set arrays of the indexed form.
struct IndexedSet {
    PyxArray<Vector3f> points;
    PyxArray<Vector2f> uvs;
    PyxArray<Vector3f> normals;
    // loopStarts has one entry more than there are faces: {0, 3} is one triangle, {0, 3, 6} are
    // two. domainByFace has one entry per face, a position in materialIds and not an id. weldMap
    // stays empty in these tests.
    PyxArray<int> materialDomainIds, materialIds, domainByFace, loopStarts, pointIndices, uvIndices,
        normalIndices, weldMap;
    // Passes the arrays on unchanged and returns the writer's verdict, so one set can be sent
    // twice to the same writer.
    bool send(NoxToObjTranslator& w) const
    {
        return w.faceSetWithUVs(points, uvs, normals, materialDomainIds, materialIds, domainByFace, loopStarts,
                                pointIndices, uvIndices, normalIndices, weldMap);
    }
};

// A valid set of one face without uvs, normals or materials. With three points, 3 is the first
// point index that is out of range.
IndexedSet triangle()
{
    IndexedSet s;
    s.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    s.loopStarts = {0, 3};
    s.pointIndices = {0, 1, 2};
    return s;
}

// Sends one triangle over numPoints points that all lie at the origin, as the callers look at the
// numbering only. numPoints has to be at least 3 for three different corners.
void sendTriangles(NoxToObjTranslator& w, int numPoints)
{
    std::vector<float> p(std::size_t(numPoints) * 3, 0.0f);
    // Entry i holds i, so the map leaves the numbers in tri as they are.
    std::vector<int> map;
    for (int i = 0; i < numPoints; ++i)
        map.push_back(i);
    // Using the last point makes the face line show how many points were counted: 8 points give
    // the corners 0, 1, 7 and the line "f 1 2 8".
    const int tri[3] = {0, 1, numPoints - 1};
    EXPECT_TRUE(w.triangles(numPoints, p.data(), numPoints, map.data(), 1, tri));
}

const float kRed[4] = {1, 0, 0, 1};
const float kBlue[4] = {0, 0, 1, 1};
const float kBlack[4] = {0, 0, 0, 1};

// The g line names the open group and then the shape, and after both are closed a single bare g
// follows. No material was sent, so the library text is empty.
TEST(NoxToObjTranslator, OneShapeInAGroup)
{
    const Exported e = exportObj([](NoxToObjTranslator& w) {
        EXPECT_TRUE(w.beginGroup(1, "grp"));
        EXPECT_TRUE(w.beginShape(true, "box"));
        sendTriangles(w, 3);
        EXPECT_TRUE(w.endShape());
        EXPECT_TRUE(w.endGroup());
    });
    EXPECT_EQ(e.obj, kHeader + "g grp box\n# 3 \nv 0 0 0 \nv 0 0 0 \nv 0 0 0 \nf 1 2 3 \ng\n");
    EXPECT_EQ(e.mtl, "");
}

// OBJ counts vertices from 1 through the whole file, not per shape. Shape a takes 1 to 8, so the
// corners 0, 1 and 3 of shape b come out as 9, 10 and 12.
TEST(NoxToObjTranslator, IndicesAreGlobalToTheFile)
{
    const Exported e = exportObj([](NoxToObjTranslator& w) {
        w.beginShape(true, "a");
        sendTriangles(w, 8);
        w.endShape();
        w.beginShape(true, "b");
        sendTriangles(w, 4);
        w.endShape();
    });
    EXPECT_NE(e.obj.find("f 1 2 8 \n"), std::string::npos);
    EXPECT_NE(e.obj.find("f 9 10 12 \n"), std::string::npos);
}

TEST(NoxToObjTranslator, UnnamedShapeHasNoGroupLineAndHiddenShapeWritesNothing)
{
    const Exported e = exportObj([](NoxToObjTranslator& w) {
        EXPECT_TRUE(w.beginShape(true, ""));
        sendTriangles(w, 3);
        w.endShape();
        // False means the shape is left out, yet it still counts as begun: each geometry call up
        // to endShape is refused, and endShape itself returns true.
        EXPECT_FALSE(w.beginShape(false, "hidden"));
        const float p[9] = {};
        const int map[3] = {0, 1, 2}, starts[2] = {0, 3};
        EXPECT_FALSE(w.triangles(3, p, 3, map, 1, map));
        EXPECT_FALSE(w.plSet(3, p, 2, starts, 0, nullptr));
        EXPECT_FALSE(w.faceSet(3, p, 2, starts, 2, starts, 3, map, 0, nullptr, 0, nullptr, 0, nullptr));
        EXPECT_FALSE(triangle().send(w));
        EXPECT_FALSE(w.nurbsCurve(0, 1, 0, nullptr, 0, nullptr, 0, nullptr, 0, 1, 3, p, 0, nullptr, false));
        EXPECT_TRUE(w.endShape());
    });
    EXPECT_EQ(e.body(), "# 3 \nv 0 0 0 \nv 0 0 0 \nv 0 0 0 \nf 1 2 3 \n");
}

// Every corner form; the second set's numbers continue after the first's.
TEST(NoxToObjTranslator, IndexedCornersCarryPointUvAndNormalNumbers)
{
    struct Row {
        const char* name;
        bool uv, normal;
        const char* faces;
    } rows[] = {
        {"points", false, false, "f 1 2 3 \nf 4 5 6 \n"},
        {"uvs", true, false, "f 1/1 2/2 3/3 \nf 4/4 5/5 6/6 \n"},
        {"normals", false, true, "f 1//1 2//1 3//1 \nf 4//2 5//2 6//2 \n"},
        {"both", true, true, "f 1/1/1 2/2/1 3/3/1 \nf 4/4/2 5/5/2 6/6/2 \n"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        IndexedSet s = triangle();
        if (r.uv) {
            s.uvs = {{0, 0}, {1, 0}, {0, 1}};
            s.uvIndices = {0, 1, 2};
        }
        if (r.normal) {
            s.normals = {{0, 0, 1}};
            // All three corners share the one normal, so its number stays the same across a face
            // while the uv numbers move on.
            s.normalIndices = {0, 0, 0};
        }
        // Points, uvs and normals are counted separately. In "both" the second set goes on with
        // points 4 to 6 and uvs 4 to 6 but with normal 2, since each set brings a single normal.
        const Exported e = exportObj([&](NoxToObjTranslator& w) {
            EXPECT_TRUE(s.send(w));
            EXPECT_TRUE(s.send(w));
        });
        // Only the face lines are kept, so the rows need not spell out points, uvs and normals.
        // getline drops the line end, which is put back for the comparison.
        std::string faces;
        std::istringstream lines(e.body());
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("f ", 0) == 0)
                faces += line + "\n";
        EXPECT_EQ(faces, r.faces);
        if (r.uv) {
            EXPECT_NE(e.obj.find("# 3 4 \nvt 0 0 \n"), std::string::npos) << e.obj;
        }
    }
}

// A usemtl line belongs to a change between neighbouring faces, not to a material: the faces use
// red, red, blue, red, so "red mat" is named twice and four faces need three lines.
TEST(NoxToObjTranslator, MaterialRunsGetOneUsemtlEach)
{
    const Exported e = exportObj([](NoxToObjTranslator& w) {
        w.materialItem(5, "red mat", kRed, kRed, kBlack, 10, 0, 0, nullptr);
        // The colours go in as diffuse, ambient, specular: kBlue, kBlack, kBlack gives Kd 0 0 1
        // and Ka 0 0 0. The 0.25 is transparency while d is opacity, hence d 0.75.
        w.materialItem(6, "blue", kBlue, kBlack, kBlack, 10, 0.25f, 0, nullptr);
        IndexedSet s;
        s.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        s.loopStarts = {0, 3, 6, 9, 12};
        s.pointIndices = {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2};
        s.materialDomainIds = {1, 2};
        s.materialIds = {5, 6};
        // Position 0 leads to material 5 and position 1 to material 6.
        s.domainByFace = {0, 0, 1, 0};
        w.beginShape(true, "s");
        EXPECT_TRUE(s.send(w));
    });
    EXPECT_EQ(e.body(), "g s\n# 3 \nv 0 0 0 \nv 1 0 0 \nv 0 1 0 \n"
                        "usemtl red mat\nf 1 2 3 \nf 1 2 3 \n"
                        "usemtl blue\nf 1 2 3 \n"
                        "usemtl red mat\nf 1 2 3 \n");
    // An ambient colour equal to the diffuse one has no Ka line.
    EXPECT_EQ(e.mtl, "newmtl red mat\nKd 1 0 0\nKs 0 0 0\nNs 10\nd 1\nillum 2\n"
                     "newmtl blue\nKa 0 0 0\nKd 0 0 1\nKs 0 0 0\nNs 10\nd 0.75\nillum 2\n");
}

// An id without a material is no error: materialId returns true for -1 and 99 but writes nothing,
// since a usemtl line for them would name nothing in the library.
TEST(NoxToObjTranslator, NodeMaterialIdWritesUsemtlOnlyForKnownMaterials)
{
    const Exported e = exportObj([](NoxToObjTranslator& w) {
        w.materialItem(3, "m", kRed, kRed, kBlack, 1, 0, 0, nullptr);
        EXPECT_TRUE(w.materialId(3));
        EXPECT_TRUE(w.materialId(-1));
        EXPECT_TRUE(w.materialId(99));
    });
    EXPECT_EQ(e.body(), "usemtl m\n");
}

// Bad material tables cost the material switches, never the geometry.
TEST(NoxToObjTranslator, BadDomainTablesDropTheUsemtlSwitches)
{
    // There are two faces and one material, so the tables are bad in three ways: position 5 is
    // past the end, a single entry is too few, and -2 is negative.
    for (const PyxArray<int>& domains : {PyxArray<int>{0, 5}, PyxArray<int>{0}, PyxArray<int>{-2, 0}}) {
        const Exported e = exportObj([&](NoxToObjTranslator& w) {
            w.materialItem(5, "m", kRed, kRed, kBlack, 1, 0, 0, nullptr);
            IndexedSet s = triangle();
            s.loopStarts = {0, 3, 6};
            // The second face runs backwards, which tells its line "f 3 2 1" from the first one's.
            s.pointIndices = {0, 1, 2, 2, 1, 0};
            s.materialIds = {5};
            s.domainByFace = domains;
            EXPECT_TRUE(s.send(w));
        });
        // The first face of {0, 5} has a good entry and still gets no usemtl: one bad entry drops
        // the switches of the whole set.
        EXPECT_EQ(e.obj.find("usemtl"), std::string::npos) << e.obj;
        EXPECT_NE(e.obj.find("f 1 2 3 \nf 3 2 1 \n"), std::string::npos) << e.obj;
    }
}

// Corner numbers that point nowhere would make the OBJ refer to the wrong
// vertices: the set is refused and nothing is written.
TEST(NoxToObjTranslator, BadCornerIndicesRefuseTheIndexedSet)
{
    struct Row {
        const char* name;
        // Breaks one rule in an otherwise valid triangle, so that a refusal can be put down to
        // that rule.
        std::function<void(IndexedSet&)> spoil;
    } rows[] = {
        {"point index past the points", [](IndexedSet& s) { s.pointIndices[1] = 3; }},
        {"negative point index", [](IndexedSet& s) { s.pointIndices[0] = -1; }},
        {"loop start past the corners", [](IndexedSet& s) { s.loopStarts = {0, 4}; }},
        {"decreasing loop starts", [](IndexedSet& s) { s.loopStarts = {0, 3, 2}; }},
        {"uv indices shorter than corners", [](IndexedSet& s) {
             // The uv numbers themselves are in range here; there are only two of them for three
             // corners.
             s.uvs = {{0, 0}};
             s.uvIndices = {0, 0};
         }},
        {"uv index past the uvs", [](IndexedSet& s) {
             s.uvs = {{0, 0}};
             s.uvIndices = {0, 0, 1};
         }},
        {"normal index past the normals", [](IndexedSet& s) {
             s.normals = {{0, 0, 1}};
             s.normalIndices = {0, 1, 0};
         }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        IndexedSet s = triangle();
        r.spoil(s);
        const Exported e = exportObj([&](NoxToObjTranslator& w) { EXPECT_FALSE(s.send(w)); });
        // Not even the points may appear, so the writer has to check all corners before it writes
        // the first line of a set.
        EXPECT_EQ(e.body(), "");
    }
}

// A large set's corners are checked a block at a time on several threads: a
// bad number in any block, the last corner's included, refuses the set.
TEST(NoxToObjTranslator, BadCornerIndicesInALargeSetRefuseIt)
{
    // 180000 corners over 1000 points, so each index from 0 to 999 is used 180 times.
    const std::size_t points = 1000, corners = 3 * 60000;
    IndexedSet good;
    good.points.resize(points);
    good.uvs.resize(points);
    good.normals.resize(points);
    for (std::size_t c = 0; c < corners; ++c) {
        good.pointIndices.add(int(c % points));
        good.uvIndices.add(int(c % points));
        good.normalIndices.add(int(c % points));
    }
    // The <= adds the closing entry: 60001 starts for 60000 faces, the last start being 180000.
    for (std::size_t f = 0; f <= corners / 3; ++f)
        good.loopStarts.add(int(3 * f));
    // The "none" row is the control: it shows that the unspoiled set is accepted, so each refusal
    // comes from the one changed number. int(points) is 1000, one past the last good index.
    struct Row {
        const char* name;
        std::function<void(IndexedSet&)> spoil;
    } rows[] = {
        {"none", [](IndexedSet&) {}},
        {"last point index", [&](IndexedSet& s) { s.pointIndices[corners - 1] = int(points); }},
        {"a uv index in the middle", [&](IndexedSet& s) { s.uvIndices[corners / 2] = -1; }},
        {"a normal index near the start", [&](IndexedSet& s) { s.normalIndices[7000] = int(points) + 5; }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Each row starts again from good, as spoil changes the arrays in place and its damage
        // must not reach the next row.
        IndexedSet s = good;
        r.spoil(s);
        NoxToObjTranslator w;
        // Has to be set before the calls run, which is why this test brings its own writer instead
        // of using the one inside exportObj.
        w.setTextTuning({4, 4096});
        const bool refused = std::string(r.name) != "none";
        const Exported e = exportObj([&](NoxToObjTranslator& t) { EXPECT_EQ(s.send(t), !refused); }, &w);
        // Corner 999 can be divided by 3, so it opens face 333, and its index 999 is written as
        // 1000 for point, uv and normal alike.
        if (refused)
            EXPECT_EQ(e.body(), "");
        else
            EXPECT_NE(e.body().find("f 1000/1000/1000 "), std::string::npos);
    }
}

// The starts {0, 2, 5} cut five points into lines of two and three points. Only the second is
// marked closed, and it closes by naming its first point again: "l 3 4 5 3".
TEST(NoxToObjTranslator, PolylinesCloseOnTheirFirstPoint)
{
    const Exported e = exportObj([](NoxToObjTranslator& w) {
        const float p[15] = {};
        const int starts[3] = {0, 2, 5}, closed[2] = {0, 1};
        EXPECT_TRUE(w.plSet(5, p, 3, starts, 2, closed));
        // Start 6 lies past the five points. The refused set leaves no text, so the expected body
        // holds the first set alone.
        const int bad[3] = {0, 6, 5};
        EXPECT_FALSE(w.plSet(5, p, 3, bad, 0, nullptr));
    });
    EXPECT_EQ(e.body(), "# 5 \nv 0 0 0 \nv 0 0 0 \nv 0 0 0 \nv 0 0 0 \nv 0 0 0 \nl 1 2 \nl 3 4 5 3 \n");
}

// The plain form: one normal per point, numbered like the points.
TEST(NoxToObjTranslator, PlainFaceSetWithPerPointNormals)
{
    const float p[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    const float n[12] = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    // Two levels of start tables: face 0 owns loop 0, and loop 0 owns corners 0 to 3. The counts
    // passed along are table lengths, so one face or one loop gives 2.
    const int faceLoops[2] = {0, 1}, loops[2] = {0, 4}, corners[4] = {0, 1, 2, 3};
    const Exported e = exportObj([&](NoxToObjTranslator& w) {
        EXPECT_TRUE(w.faceSet(4, p, 2, faceLoops, 2, loops, 4, corners, 4, n, 0,
                              nullptr, 0, nullptr));
        // Without normals the corners are plain numbers, which go on after the first set's four
        // points as 5 to 8.
        EXPECT_TRUE(w.faceSet(4, p, 2, faceLoops, 2, loops, 4, corners, 0, nullptr, 0, nullptr, 0, nullptr));
        // Corner 4 is past the four points. Had this set been written, its face would begin with
        // 9, which the last check looks for.
        const int bad[4] = {0, 1, 2, 4};
        EXPECT_FALSE(w.faceSet(4, p, 2, faceLoops, 2, loops, 4, bad, 0, nullptr, 0, nullptr, 0, nullptr));
    });
    EXPECT_NE(e.obj.find("# 4 \nvn 0 0 1 \n"), std::string::npos) << e.obj;
    EXPECT_NE(e.obj.find("f 1//1 2//2 3//3 4//4 \n"), std::string::npos) << e.obj;
    EXPECT_NE(e.obj.find("# 0 \nf 5 6 7 8 \n"), std::string::npos) << e.obj;
    EXPECT_EQ(e.obj.find("f 9"), std::string::npos) << e.obj;
}

// Numbers take the fewest digits that read back as the same float: 0.1 stays 0.1, and a third
// needs eight digits, 0.33333334. 16777216 is 2 to the 24th and must not turn into an exponent
// form.
TEST(NoxToObjTranslator, NumbersKeepFullFloatPrecision)
{
    const Exported e = exportObj([](NoxToObjTranslator& w) {
        const float third[4] = {1.0f / 3.0f, 0.1f, 16777216.0f, 1};
        IndexedSet s = triangle();
        s.points[0] = {0.1f, 1.0f / 3.0f, 16777216.0f};
        EXPECT_TRUE(s.send(w));
        w.materialItem(1, "m", third, third, third, 0.1f, 0, 0, nullptr);
    });
    EXPECT_NE(e.obj.find("v 0.1 0.33333334 16777216 \n"), std::string::npos) << e.obj;
    EXPECT_NE(e.mtl.find("Kd 0.33333334 0.1 16777216\n"), std::string::npos) << e.mtl;
    EXPECT_NE(e.mtl.find("Ns 0.1\n"), std::string::npos) << e.mtl;
}

// A name holding a line break or a tab must not end or split its line, and
// "usemtl" must still name what "newmtl" defined.
TEST(NoxToObjTranslator, NamesCannotBreakTheirLines)
{
    const Exported e = exportObj([](NoxToObjTranslator& w) {
        w.beginGroup(1, "a\nb");
        // The carriage return becomes an underscore and the blank stays, which gives "m_1 x".
        // Blanks in group and shape names do separate names on a g line, as the "g a_b c_d_" below
        // shows.
        w.materialItem(1, "m\r1 x", kRed, kRed, kBlack, 1, 0, 0, nullptr);
        // Both the tab and the delete character at the end turn into underscores.
        w.beginShape(true, "c\td\x7F");
        w.materialId(1);
        // materialName writes a name handed to it directly, while materialId looks up a stored
        // one; both have to replace the same characters as newmtl does.
        w.materialName("n\nm");
        w.endShape();
        w.endGroup();
    });
    // Material names keep their inner blanks: the rest of the line is the name.
    EXPECT_EQ(e.body(), "g a_b c_d_\nusemtl m_1 x\nusemtl n_m\ng\n");
    // "newmtl m_1 x" is 12 characters, the line end is the 13th and K the 14th, so the name line
    // is seen to end where it should.
    EXPECT_EQ(e.mtl.substr(0, 14), "newmtl m_1 x\nK");
}

// Follows three chains from material to texture to image: 10 to 2 to 1, a file name that is taken
// over as it is; 11 to 4 to 3, pixels that are saved as a bitmap; 12 to 5 to -1, no image and so
// no map_Kd line.
TEST(NoxToObjTranslator, TexturesNameTheirImageFileOrTheSavedBitmap)
{
    RecordingObj w;
    const Exported e = exportObj(
        [](NoxToObjTranslator& o) {
            // 12 bytes are 2 by 2 pixels of 3 bytes each.
            const unsigned char px[12] = {};
            EXPECT_TRUE(o.imageFileItem(1, "tex.png"));
            EXPECT_TRUE(o.imageBitmapItem(3, 2, 2, 3, 12, px)); // a flipped image arrives as pixels
            EXPECT_TRUE(o.textureItem(2, 0, 0, 0, nullptr, nullptr, 1, false, false, true));
            EXPECT_TRUE(o.textureItem(4, 0, 0, 0, nullptr, nullptr, 3, false, false, true));
            EXPECT_TRUE(o.textureItem(5, 0, 0, 0, nullptr, nullptr, -1, false, false, true));
            // In t2 the -1 stands for no texture and is passed over; the 4 behind it supplies the
            // image.
            const int t1[1] = {2}, t2[2] = {-1, 4}, t3[1] = {5};
            o.materialItem(10, "file", kRed, kRed, kBlack, 1, 0, 1, t1);
            o.materialItem(11, "bitmap", kRed, kRed, kBlack, 1, 0, 2, t2);
            o.materialItem(12, "noimage", kRed, kRed, kBlack, 1, 0, 1, t3);
        },
        &w);
    const std::string base = (e.dir / "scene").string();
    EXPECT_NE(e.mtl.find("newmtl file\nKd 1 0 0\nKs 0 0 0\nNs 1\nd 1\nillum 2\nmap_Kd tex.png\n"), std::string::npos)
        << e.mtl;
    // The saved bitmap is named from the MTL file's own folder.
    EXPECT_NE(e.mtl.find("illum 2\nmap_Kd scene3.png\nnewmtl noimage"), std::string::npos) << e.mtl;
    EXPECT_EQ(e.mtl.find("noimage\nKd 1 0 0\nKs 0 0 0\nNs 1\nd 1\nillum 2\nmap_Kd"), std::string::npos) << e.mtl;
    // The bitmap is named by the base path, the image's id 3 and ".png". It is the only save, as
    // the image known by its file name needs none.
    EXPECT_EQ(w.saved, std::vector<std::string>{base + "3.png"});
}

// With flipping on, image 1 is named "scene1.png" after the base name and its id, although its own
// file name is known.
TEST(NoxToObjTranslator, FlipTexturesSendsEvenFileImagesToTheirBitmapName)
{
    const Exported e = exportObj([](NoxToObjTranslator& w) {
        w.setFlipTextures(true);
        w.imageFileItem(1, "tex.png");
        w.textureItem(2, 0, 0, 0, nullptr, nullptr, 1, false, false, true);
        const int t[1] = {2};
        w.materialItem(10, "m", kRed, kRed, kBlack, 1, 0, 1, t);
        // The middle argument is the file name, which is written as it is even with flipping on.
        w.textureImage("a", "other.png", "c");
    });
    EXPECT_NE(e.mtl.find("map_Kd scene1.png\n"), std::string::npos) << e.mtl;
    EXPECT_NE(e.mtl.find("map_Kd other.png\n"), std::string::npos) << e.mtl;
}

TEST(NoxToObjTranslator, InlineMaterialAndMaterialName)
{
    const Exported e = exportObj([](NoxToObjTranslator& w) {
        const float c[3] = {1, 0.5f, 0};
        w.beginShape(true, "part");
        // The material takes the open shape's name, "part", and not the name passed in. Each
        // colour is multiplied by the factor after it: c is 1 0.5 0, so 0.5 gives Kd 0.5 0.25 0
        // and 1 gives Ks 1 0.5 0. The 0.25 becomes d 0.75.
        EXPECT_TRUE(w.material("default_mat7", c, 0.5f, c, 0, c, 1, 20, 0, 0, 0, c, c, c, 0, 0, 0, 0, 0, 0.25f,
                               0, 0, 0, 0));
        // Writes the usemtl line only; no "shared" entry is added to the library.
        EXPECT_TRUE(w.materialName("shared"));
    });
    EXPECT_EQ(e.body(), "g part\nusemtl part\nusemtl shared\n");
    EXPECT_EQ(e.mtl, "newmtl part\nKa 0. 0. 0.\nKd 0.5 0.25 0\nKs 1 0.5 0\nNs 20\nd 0.75\nillum 2\n");
}

TEST(NoxToObjTranslator, NurbsCurveKnotsBreakAfterTheEleventhValue)
{
    // Twelve knots are chosen for the line break alone. A curve of degree 2 with three points has
    // 3 + 2 + 1 = 6 knots, and the writer accepts twelve all the same.
    std::vector<float> knots;
    for (int i = 0; i < 12; ++i)
        knots.push_back(float(i));
    const float p[9] = {0, 0, 0, 1, 0, 0, 2, 0, 0};
    const Exported e = exportObj([&](NoxToObjTranslator& w) {
        EXPECT_TRUE(w.nurbsCurve(0, 2, 0, nullptr, 12, knots.data(), 0, nullptr, 0, 1, 3, p, 0, nullptr, false));
        // Two weights for three points refuse the curve before any of it is written.
        const float weights[2] = {1, 1};
        EXPECT_FALSE(w.nurbsCurve(0, 2, 0, nullptr, 12, knots.data(), 0, nullptr, 0, 1, 3, p, 2, weights, false));
    });
    EXPECT_EQ(e.body(), "# 3 \nv 0 0 0 \nv 1 0 0 \nv 2 0 0 \ncstype bspline\ndeg 2 \ncurv 0 1 1 2 3 \n"
                        "parm u 0 1 2 3 4 5 6 7 8 9 10 \\\n11 \nend\n");
}

// Each knot is repeated by its multiplicity: 0 and 1, three times each, become "0 0 0 1 1 1". With
// weights the curve is marked rat and every v line carries its weight as a fourth number.
TEST(NoxToObjTranslator, RationalCurveWithMultiplicities)
{
    const float knots[2] = {0, 1};
    const int mults[2] = {3, 3};
    const float p[9] = {0, 0, 0, 1, 1, 0, 2, 0, 0}, w3[3] = {1, 0.5f, 1};
    const Exported e = exportObj([&](NoxToObjTranslator& w) {
        EXPECT_TRUE(w.nurbsCurve(0, 2, 0, nullptr, 2, knots, 2, mults, 0, 1, 3, p, 3, w3, false));
        // One multiplicity for two knots does not match, so the curve is refused and adds no text.
        const int badMults[1] = {3};
        EXPECT_FALSE(w.nurbsCurve(0, 2, 0, nullptr, 2, knots, 1, badMults, 0, 1, 3, p, 3, w3, false));
    });
    EXPECT_EQ(e.body(), "# 3 \nv 0 0 0 1 \nv 1 1 0 0.5 \nv 2 0 0 1 \ncstype rat bspline\ndeg 2 \n"
                        "curv 0 1 1 2 3 \nparm u 0 0 0 1 1 1 \nend\n");
}

// Trim curves first, then the surface's points, its statements and the
// trim and hole lines that refer to the curves.
TEST(NoxToObjTranslator, TrimmedSurfaceWithAHole)
{
    const double knots[2] = {0, 1};
    const std::uint32_t mults[2] = {2, 2};
    // Two points of three numbers each; the vp lines hold only the first two.
    const double uvw[6] = {0, 0, 1, 1, 0, 1};
    // Here v runs fastest, while OBJ wants u fastest, so the points are written in another order:
    // the stored point 2, which is (1, 0, 0), comes out second.
    const double xyz[12] = {0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 1, 0}; // point i * Nv + j
    const Exported e = exportObj([&](NoxToObjTranslator& w) {
        IlvoTessHeader tess;
        EXPECT_TRUE(w.beginBrep(1, tess));
        EXPECT_TRUE(w.beginBrepTrimLoops(2));
        EXPECT_TRUE(w.brepTrimLoop(1));
        EXPECT_TRUE(w.brepTrimCurve(1, 1, 2, knots, 2, mults, 0, 1, 2, uvw, 0, nullptr));
        EXPECT_TRUE(w.endBrepTrimLoop());
        // The first loop becomes the trim line and this second one the hole line, each naming its
        // curve by number.
        EXPECT_TRUE(w.brepTrimLoop(1));
        // The leading 0, where the first curve has 1, turns the curve round: its points are 3 and
        // 4 and are listed as "4 3".
        EXPECT_TRUE(w.brepTrimCurve(0, 1, 2, knots, 2, mults, 0, 1, 2, uvw, 0, nullptr));
        EXPECT_TRUE(w.endBrepTrimLoop());
        EXPECT_TRUE(w.brepNurbsSurface(1, 1, 2, knots, 2, mults, 2, knots, 2, mults, 0, 1, 0, 1, 2, 2, xyz, 0,
                                       nullptr));
        EXPECT_TRUE(w.endBrepTrimLoops());
        EXPECT_TRUE(w.endBrep());
    });
    // vp points have a count of their own: four of them come before the surface, and its v points
    // still start at 1.
    const std::string curve = "# 2 \nvp 0 0 \nvp 1 0 \ncstype bspline\ndeg 1 \n";
    EXPECT_EQ(e.body(), curve + "curv2 1 2 \nparm u 0 0 1 1 \nend\n" + curve + "curv2 4 3 \nparm u 0 0 1 1 \nend\n" +
                            "v 0 0 0 \nv 1 0 0 \nv 0 1 0 \nv 1 1 0 \ncstype bspline\ndeg 1 1 \n"
                            "surf 0 1 0 1 1 2 3 4 \nparm u 0 0 1 1 \nparm v 0 0 1 1 \n"
                            "trim 0 1 1 \nhole 0 1 2 \nend\n");
}

// Point numbers and knots follow the same rule: eleven items on the first line, then a backslash,
// so the twelfth stands alone on the next. The curve is accepted without a brep around it.
TEST(NoxToObjTranslator, LongListsBreakAfterEveryTenthItemPastTheFirst)
{
    std::vector<double> uvw(12 * 3, 0.0);
    const double knots[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    const Exported e = exportObj([&](NoxToObjTranslator& w) {
        EXPECT_TRUE(w.brepTrimCurve(1, 1, 12, knots, 0, nullptr, 0, 1, 12, uvw.data(), 0, nullptr));
    });
    EXPECT_NE(e.obj.find("curv2 1 2 3 4 5 6 7 8 9 10 11 \\\n12 \n"), std::string::npos) << e.obj;
    EXPECT_NE(e.obj.find("parm u 0 1 2 3 4 5 6 7 8 9 10 \\\n11 \nend\n"), std::string::npos) << e.obj;
}

// Each call is made with NURBS export off, and none may leave text behind.
TEST(NoxToObjTranslator, NurbsExportOffRefusesCurvesAndBreps)
{
    const Exported e = exportObj([](NoxToObjTranslator& w) {
        w.setExportNURBS(false);
        const float p[3] = {};
        const double d[3] = {};
        IlvoTessHeader tess;
        EXPECT_FALSE(w.nurbsCurve(0, 1, 0, nullptr, 0, nullptr, 0, nullptr, 0, 1, 1, p, 0, nullptr, false));
        EXPECT_FALSE(w.beginBrep(1, tess));
        EXPECT_FALSE(w.beginBrepTrimLoops(1));
        EXPECT_FALSE(w.brepTrimLoop(1));
        EXPECT_FALSE(w.brepTrimCurve(1, 1, 0, nullptr, 0, nullptr, 0, 1, 1, d, 0, nullptr));
        EXPECT_FALSE(w.endBrepTrimLoop());
        EXPECT_FALSE(w.brepNurbsSurface(1, 1, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, 1, 0, 1, 1, 1, d,
                                        0, nullptr));
        // Returns true although beginBrepTrimLoops was refused, so its result does not tell
        // whether the loops were written.
        EXPECT_TRUE(w.endBrepTrimLoops());
        EXPECT_FALSE(w.endBrep());
    });
    EXPECT_EQ(e.body(), "");
}

// An extension already at the end of the name is not added again, but the match is case-sensitive,
// so "scene.OBJ" gets a second ".obj". Given as "obj" without its dot, the extension still leads
// to "scene.obj".
TEST(NoxToObjTranslator, LibraryIsNamedAfterTheObjFile)
{
    struct Row {
        const char* name;
        const char* ext;
        const char* objFile;
        const char* mtlFile;
        // What getMtlBase returns, the path without the extension. With the extension "obj" the
        // dot is not part of it and stays in the base.
        const char* base; // relative to the folder
    } rows[] = {
        {"scene.obj", ".obj", "scene.obj", "scene.mtl", "scene"},
        {"scene", "obj", "scene.obj", "scene.mtl", "scene."},
        {"scene.OBJ", ".obj", "scene.OBJ.obj", "scene.OBJ.mtl", "scene.OBJ"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const auto dir = noxtest::tempDir();
        NoxToObjTranslator w;
        // Asked for binary, an OBJ is still text.
        ASSERT_NE(w.openFile((dir / r.name).string().c_str(), r.ext, nullptr, "w", false), nullptr);
        EXPECT_EQ(w.getMtlBase(), (dir / r.base).string());
        EXPECT_TRUE(w.finishFile());
        EXPECT_EQ(noxtest::readFileBytes(dir / r.objFile),
                  std::string("#Wavefront OBJ file created by Morvane 2 \nmtllib ") + r.mtlFile + "\n");
        // The library is created even when no material was sent, so the mtllib line names a file
        // that exists.
        EXPECT_TRUE(std::filesystem::exists(dir / r.mtlFile));
    }
}

TEST(NoxToObjTranslator, UnopenableLibraryClosesTheObjAndFails)
{
    const auto dir = noxtest::tempDir();
    // A folder in the library's place cannot be opened for writing, not even by a user who may
    // write everywhere.
    std::filesystem::create_directory(dir / "scene.mtl");
    NoxToObjTranslator w;
    EXPECT_EQ(w.openFile((dir / "scene").string().c_str(), ".obj", nullptr, "w", true), nullptr);
    EXPECT_FALSE(w.isOpen());
    ASSERT_NE(w.getErrorMessage(), nullptr);
    EXPECT_STREQ(w.getErrorMessage(), IlvoFile::kMsgCannotOpen);
}

// A cube of six quads with UVs and normals and a red material, then a blue
// triangle, read back by another program.
TEST(NoxToObjTranslator, AssimpReadsMeshesCountsAndMaterialColours)
{
    if (!noxtest::haveTool("assimp"))
        GTEST_SKIP() << "assimp is not installed (Debian package assimp-utils)";
    const Exported e = exportObj([](NoxToObjTranslator& w) {
        w.materialItem(1, "red", kRed, kBlack, kBlack, 10, 0, 0, nullptr);
        w.materialItem(2, "blue", kBlue, kBlack, kBlack, 10, 0, 0, nullptr);
        IndexedSet cube;
        // The bits of i are the coordinates: 5 is 101 in binary, so point 5 has x 1, y 0 and z 1.
        for (int i = 0; i < 8; ++i)
            cube.points.push_back({float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)});
        cube.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        // The corners run counterclockwise seen from outside, so each quad's winding agrees with
        // the normal at the same place in dirs: 0, 2, 3, 1 faces towards minus z.
        const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        const Vector3f dirs[6] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
        for (int f = 0; f < 6; ++f) {
            cube.normals.push_back(dirs[f]);
            cube.loopStarts.push_back(4 * f);
            cube.domainByFace.push_back(0);
            for (int k = 0; k < 4; ++k) {
                cube.pointIndices.push_back(quads[f][k]);
                cube.uvIndices.push_back(k);
                cube.normalIndices.push_back(f);
            }
        }
        // The closing entry: six faces of four corners end at 24.
        cube.loopStarts.push_back(24);
        cube.materialDomainIds = {-1};
        cube.materialIds = {1};
        w.beginGroup(2, "grp");
        w.beginShape(true, "box");
        EXPECT_TRUE(cube.send(w));
        w.endShape();
        w.beginShape(true, "roof");
        // Applies to the set that follows, which has no materials per face.
        w.materialId(2);
        IndexedSet t = triangle();
        EXPECT_TRUE(t.send(w));
        w.endShape();
        w.endGroup();
    });
    const auto info = noxtest::runTool("assimp info", e.dir / "scene.obj", "-r");
    ASSERT_TRUE(info.has_value());
    // 24 vertices are one per corner of the six quads, not the eight points, and 6 faces mean that
    // the quads were not split. The mesh name is the whole g line.
    EXPECT_NE(info->find("(grp box): [24 / 0 / 6 |"), std::string::npos) << *info;
    EXPECT_NE(info->find("(grp roof): [3 / 0 / 1 |"), std::string::npos) << *info;

    const auto xml = e.dir / "scene.xml";
    const auto dump = noxtest::runTool("assimp export", e.dir / "scene.obj", noxtest::shellQuote(xml.string()) +
                                                                                 " -fassxml");
    ASSERT_TRUE(dump.has_value());
    const std::string text = noxtest::readFileBytes(xml);
    ASSERT_FALSE(text.empty()) << *dump;
    auto diffuseOf = [&](const std::string& name) {
        // The class of blanks and non-blanks also matches line ends, which a dot does not. The
        // lazy repeat stops at the first diffuse colour after the name, so "red" does not pick up
        // the colour of "blue".
        const std::regex re("\"" + name + "\"\\s*</MatProperty>[\\s\\S]*?key=\"\\$clr\\.diffuse\"[^>]*>\\s*([^<]*?)\\s*<");
        std::smatch m;
        return std::regex_search(text, m, re) ? m[1].str() : std::string("(none)");
    };
    EXPECT_EQ(diffuseOf("red"), "1.000000 0.000000 0.000000");
    EXPECT_EQ(diffuseOf("blue"), "0.000000 0.000000 1.000000");
}

} // namespace
