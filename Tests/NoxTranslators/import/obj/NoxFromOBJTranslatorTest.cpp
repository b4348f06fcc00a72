// OBJ files imported into the stand-in scene through the OBJ scene builder.
#include "import/obj/MTLData.h"
#include "import/obj/NoxFromOBJTranslator.h"

#include "DamagedVariants.h"
#include "NoxSceneDump.h"
#include "NoxSceneGraph.h"
#include "NoxServices.h"
#include "NoxShape.h"
#include "ObjTestUtil.h"
#include "SceneCheck.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

namespace {

struct Imported {
    bool ok = false;
    std::string dump;
    NoxSceneDump::Counts counts;
    long faces = 0;
};

Imported import(const std::filesystem::path& path, bool objectVertices = true)
{
    NoxSceneGraph scene;
    NoxFromOBJTranslator builder(scene);
    OBJParser parser(builder);
    Imported r;
    r.ok = parser.parseFile(path.string().c_str(), false, false, objectVertices);
    r.dump = NoxSceneDump::describe(scene, &r.counts);
    for (std::size_t at = 0; (at = r.dump.find(" faces=", at)) != std::string::npos; at += 7)
        r.faces += std::atol(r.dump.c_str() + at + 7);
    return r;
}

TEST(NoxFromOBJTranslator, SceneOfGroupsMaterialsLinesAndCurves)
{
    objtest::Files files;
    files.write("m.mtl", "newmtl red\nKd 1 0 0\nnewmtl blue\nKd 0 0 1\nmap_Kd b.png\n");
    auto path = files.write("s.obj", "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 2 2\n"
                                     "vp 0.1 0.1\nvp 0.9 0.1\nvp 0.9 0.9\n"
                                     "g a b\nusemtl red\nf 1 2 3\nusemtl blue\nf 1 3 4\n"
                                     "g c\nl 1 2 3\nl 3 4\np 1\n"
                                     "g d\ncstype bspline\ndeg 1\ncurv 0 1 1 2 3\nparm u 0 0 0.5 1 1\nend\n"
                                     "curv2 1 2 3 1\nparm u 0 0 1 2 3 3\nend\n"
                                     "deg 1 1\nsurf 0 1 0 1 1 2 4 3\nparm u 0 0 1 1\nparm v 0 0 1 1\n"
                                     "trim 0 3 1\nend\n");
    for (bool objectVertices : {true, false}) {
        Imported r = import(path, objectVertices);
        ASSERT_TRUE(r.ok);
        // The point set makes no node, the trimmed patch is a B-rep of one
        // face; the rest is placed as the groups say.
        EXPECT_EQ(r.dump, "group \"a\"\n"
                          "  shape faceset \"b\" material=0 points=4 faces=2\n"
                          "group \"c\"\n"
                          "  shape polylines \"c_0\" material=1 points=5 polylines=2\n"
                          "group \"d\"\n"
                          "  shape nurbs \"d_0\" material=1 points=3 curves=1\n"
                          "  shape brep \"d_1\" material=1 faces=1 loops=1 curves=1\n"
                          "groups=3 shapes=4 instances=0 layers=1 materials=2\n")
            << (objectVertices ? "object vertices" : "file vertices");
    }
}

// The corpus into the scene: shapes with geometry and their faces.
TEST(NoxFromOBJTranslator, CorpusFilesImport)
{
    const std::map<std::string, std::pair<int, long>> expected = {
        {"WusonOBJ.obj", {1, 3732}},
        {"box.obj", {1, 6}},
        {"box_UTF16BE.obj", {1, 6}},
        {"box_longline.obj", {1, 6}},
        {"box_mat_with_spaces.obj", {1, 6}},
        {"box_without_lineending.obj", {1, 6}},
        {"concave_polygon.obj", {1, 1}},
        {"cube_mtllib_after_g.obj", {1, 12}},
        {"cube_usemtl.obj", {1, 12}},
        {"cube_with_vertexcolors.obj", {1, 12}},
        {"cube_with_vertexcolors_uni.obj", {1, 12}},
        {"empty_mat.obj", {1, 256}},
        {"mtl_different_folder.obj", {1, 6}},
        {"multiple_spaces.obj", {1, 1}},
        {"number_formats.obj", {1, 1}},
        {"only_a_part_of_vertexcolors.obj", {1, 3}},
        {"point_cloud.obj", {0, 0}},
        {"regr01.obj", {55, 2710}},
        {"regr_3429812.obj", {3, 3}},
        {"space_in_material_name.obj", {1, 1}},
        {"spider.obj", {19, 1368}},
        {"testline.obj", {1, 0}},
        {"testmixed.obj", {3, 6}}, // the two point sets make no node
        {"testpoints.obj", {0, 0}},
        {"empty.obj", {0, 0}},
        {"malformed.obj", {1, 4}},
        {"malformed2.obj", {1, 5}},
    };
    int seen = 0;
    for (const auto& dir : {noxtest::corpusDir() / "OBJ", noxtest::corpusDir() / "invalid"}) {
        if (!std::filesystem::is_directory(dir))
            continue;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            if (entry.path().extension() != ".obj")
                continue;
            const std::string name = entry.path().filename().string();
            auto it = expected.find(name);
            ASSERT_NE(it, expected.end()) << name;
            Imported r = import(entry.path());
            EXPECT_TRUE(r.ok) << name;
            EXPECT_EQ(r.counts.shapes, it->second.first) << name << "\n" << r.dump;
            EXPECT_EQ(r.faces, it->second.second) << name;
            ++seen;
        }
    }
    if (seen == 0)
        GTEST_SKIP() << "no corpus at " << noxtest::corpusDir();
}

// Every damaged variant of a fixture with every kind of element (the shared
// variants, with the text edits) imports from memory into a scene that passes
// the shared check. Nearly every variant tessellates the trimmed surface:
// it bulges gently and its weight is near 1, since a steeper one only gave
// each variant more of the same triangles to make.
TEST(NoxFromOBJTranslator, DamagedFilesImportSafely)
{
    const std::string rich = "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 2 0 0\nv 0 1 0\nv 1 1 0.1\nv 2 1 0\nv 0 2 0\n"
                             "v 1 2 0\nv 2 2 0 0.9\nvt 0 0\nvt 1 0\nvp 0.1 0.1\nvp 0.9 0.1\nvp 0.9 0.9\n"
                             "g a b\nusemtl red\nf 1/1 2/2 5/1\nusemtl blue\nf -1 -2 -3 4\ng c\nl 1 2 3\np 4\n"
                             "cstype rat bspline\ndeg 1\ncurv2 1 2 3 1\nparm u 0 0 1 2 3 3\nend\n"
                             "curv 0 1 1 2 3\nparm u 0 0 0.5 1 1\nend\n"
                             "deg 2 2\nsurf 0 1 0 1 1 2 3 4 5 6 7 8 9\nparm u 0 0 0 1 1 1\nparm v 0 0 0 1 1 1\n"
                             "trim 0 3 1\nend\n";
    objtest::Files files;
    files.write("m.mtl", "newmtl red\nKd 1 0 0\nnewmtl blue\nmap_Kd b.png\n");
    const std::string dir = files.dir.string();
    noxtest::DamagedVariantOptions options;
    options.textEdits = true;
    options.hugeCounts = false; // binary counts: the text edits put huge numbers in
    noxtest::forEachDamagedVariant(
        rich,
        [&](const noxtest::DamagedVariant& v) {
            NoxSDK::resetGlobals();
            NoxSceneGraph scene;
            {
                NoxFromOBJTranslator builder(scene);
                OBJParser parser(builder);
                parser.parseBuffer(v.bytes, dir.c_str(), false, false, true);
            }
            ASSERT_SCENE_OK(scene) << v.what;
        },
        options);
    NoxSDK::resetGlobals();
}

// The in-memory entry point reads as the file one does, and without a folder
// it opens no material library.
TEST(NoxFromOBJTranslator, TextInMemoryReadsAsTheFile)
{
    objtest::Files files;
    files.write("m.mtl", "newmtl red\nKd 1 0 0\n");
    const std::string text = "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nusemtl red\nf 1 2 3\n";
    const Imported fromFile = import(files.write("s.obj", text));
    ASSERT_TRUE(fromFile.ok);
    for (bool withFolder : {true, false}) {
        NoxSDK::resetGlobals();
        NoxSceneGraph scene;
        NoxFromOBJTranslator builder(scene);
        OBJParser parser(builder);
        const std::string dir = withFolder ? files.dir.string() : std::string();
        ASSERT_TRUE(parser.parseBuffer(text, dir.c_str(), false, false, true));
        if (withFolder)
            EXPECT_EQ(NoxSceneDump::describe(scene), fromFile.dump);
        else
            for (const auto& m : parser.materialLibrary().materials())
                EXPECT_FALSE(m->diffuse[0] == 1.0f && m->diffuse[1] == 0.0f) << "the library was read";
        EXPECT_SCENE_OK(scene);
    }
    NoxSDK::resetGlobals();
}

// A face set handed over by its arrays builds what the same arrays copied
// build: points, loops, corners, compacted UVs and their third components,
// with the builder's rules for indices that address nothing.
TEST(NoxFromOBJTranslator, FaceSetTakenAsItIsCopied)
{
    struct Case {
        const char* name;
        std::vector<float> xyz;
        std::vector<int> faceStarts, indices, uvIndices;
        std::vector<float> uvw;
        bool compact;
    };
    const std::vector<float> square = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    const std::vector<float> uvw = {0, 0, 0, 1, 0, 0.5f, 1, 1, 0, 0, 1, 0, 0.5f, 0.5f, 1};
    const std::vector<Case> cases = {
        {"UVs used out of order, one unused", square, {0, 3, 6}, {0, 1, 2, 0, 2, 3}, {3, 1, 1, 2, 3, 0}, uvw, true},
        {"every UV kept", square, {0, 3, 6}, {0, 1, 2, 0, 2, 3}, {3, 1, 1, 2, 3, 0}, uvw, false},
        {"no UVs", square, {0, 4}, {0, 1, 2, 3}, {}, uvw, true},
        {"UV indices addressing nothing", square, {0, 4}, {0, 1, 2, 3}, {-1, 7, 2, 2}, uvw, true},
        {"no UV addressed", square, {0, 4}, {0, 1, 2, 3}, {-1, 7, 9, 5}, uvw, true},
        {"point indices addressing nothing", square, {0, 4}, {0, 9, 2, -3}, {0, 1, 2, 3}, uvw, true},
        {"fewer UV indices than corners", square, {0, 4}, {0, 1, 2, 3}, {0, 1}, uvw, true},
        {"corners without points", {}, {0, 3}, {0, 1, 2}, {0, 1, 2}, uvw, true},
        {"no faces", {}, {0}, {}, {}, uvw, true},
    };
    auto faceSetOf = [](NoxSceneGraph& scene) -> const NoxFaceSetData* {
        if (scene.getRoot()->getNumChildren() != 1)
            return nullptr;
        auto* shape = kCast<NoxShape>(scene.getRoot()->getChild(0));
        auto* geom = shape ? kCast<NoxFaceSetGeom>(shape->getGeometry()) : nullptr;
        return geom ? &geom->getData() : nullptr;
    };
    for (const Case& c : cases) {
        const int numUVs = int(c.uvw.size() / 3);
        NoxSDK::resetGlobals();
        NoxSceneGraph copied, taken;
        {
            NoxFromOBJTranslator builder(copied);
            builder.beginShape(true, "s");
            builder.faceSetIndexedUVs(int(c.xyz.size() / 3), c.xyz.empty() ? nullptr : c.xyz.data(),
                                      int(c.faceStarts.size()), c.faceStarts.data(), int(c.indices.size()),
                                      c.indices.empty() ? nullptr : c.indices.data(), int(c.uvIndices.size()),
                                      c.uvIndices.empty() ? nullptr : c.uvIndices.data(), numUVs, c.uvw.data(),
                                      c.compact);
            builder.endShape();
        }
        {
            NoxFromOBJTranslator builder(taken);
            OBJFormat::FaceSetArrays a;
            for (std::size_t k = 0; k + 2 < c.xyz.size(); k += 3)
                a.points.emplace_back(c.xyz.data() + k);
            a.faceStarts.assign(c.faceStarts.begin(), c.faceStarts.end());
            a.indices.assign(c.indices.begin(), c.indices.end());
            a.uvIndices.assign(c.uvIndices.begin(), c.uvIndices.end());
            a.numUVs = numUVs;
            a.uvs = c.uvw.data();
            a.compactUVs = c.compact;
            builder.beginShape(true, "s");
            builder.takeFaceSet(a);
            builder.endShape();
        }
        EXPECT_EQ(NoxSceneDump::describe(taken), NoxSceneDump::describe(copied)) << c.name;
        const NoxFaceSetData* want = faceSetOf(copied);
        const NoxFaceSetData* got = faceSetOf(taken);
        ASSERT_EQ(got != nullptr, want != nullptr) << c.name;
        if (!want)
            continue;
        EXPECT_EQ(got->getPoints(), want->getPoints()) << c.name;
        EXPECT_EQ(got->getFaceLoops(), want->getFaceLoops()) << c.name;
        EXPECT_EQ(got->getLoopStarts(), want->getLoopStarts()) << c.name;
        EXPECT_EQ(got->getIndices(), want->getIndices()) << c.name;
        const NoxCoordsUVWData& gu = got->getUVWData();
        const NoxCoordsUVWData& wu = want->getUVWData();
        EXPECT_EQ(gu.getUVs(), wu.getUVs()) << c.name;
        EXPECT_EQ(gu.getUVIndices(), wu.getUVIndices()) << c.name;
        EXPECT_EQ(gu.getW(), wu.getW()) << c.name;
        EXPECT_EQ(gu.getUVFlag(), wu.getUVFlag()) << c.name;
        EXPECT_EQ(gu.getWFlag(), wu.getWFlag()) << c.name;
        EXPECT_EQ(gu.getMappingType(), wu.getMappingType()) << c.name;
    }
    NoxSDK::resetGlobals();
}

// The builder compacting UVs itself, from the whole list the reader gives.
class SelfCompactingBuilder : public NoxFromOBJTranslator {
public:
    using NoxFromOBJTranslator::NoxFromOBJTranslator;
    bool takesCompactedUVs() const override { return false; }
};

// The face sets of a scene, depth first.
std::vector<const NoxFaceSetData*> faceSetsOf(const NoxSceneGraph& scene)
{
    std::vector<const NoxFaceSetData*> out;
    std::vector<const NoxNode*> todo = {scene.getRoot()};
    while (!todo.empty()) {
        const NoxNode* n = todo.back();
        todo.pop_back();
        if (auto* shape = kCast<NoxShape>(const_cast<NoxNode*>(n)))
            if (auto* geom = kCast<NoxFaceSetGeom>(shape->getGeometry()))
                out.push_back(&geom->getData());
        for (int i = n->getNumChildren() - 1; i >= 0; --i)
            todo.push_back(n->getChild(i));
    }
    return out;
}

// The reader compacts the UVs for the builder, on one thread or on the
// threads that make its face sets ready: every face set's arrays are those
// of the builder compacting them itself. Answers how many face sets the
// file makes.
std::size_t expectCompactedAsByTheBuilder(const std::string& text)
{
    objtest::Files dir;
    dir.write("m.mtl", "newmtl red\nKd 1 0 0\nnewmtl blue\nKd 0 0 1\n");
    const auto path = dir.write("s.obj", text);
    OBJParser::Tuning one, several;
    one.lineByLine = true;
    several.threads = 3;
    several.chunkBytes = 5;
    std::size_t faceSets = 0;
    for (const bool objectVertices : {true, false}) {
        SCOPED_TRACE(objectVertices ? "object vertices" : "file's vertices");
        auto read = [&](NoxFromOBJTranslator& builder, const OBJParser::Tuning& tuning) {
            OBJParser parser(builder);
            parser.setTuning(tuning);
            return parser.parseFile(path.string().c_str(), false, false, objectVertices);
        };
        NoxSDK::resetGlobals();
        NoxSceneGraph want;
        SelfCompactingBuilder reference(want);
        EXPECT_TRUE(read(reference, one));
        for (const OBJParser::Tuning& tuning : {one, several}) {
            SCOPED_TRACE(tuning.lineByLine ? "line by line" : "in chunks");
            NoxSDK::resetGlobals();
            NoxSceneGraph got;
            NoxFromOBJTranslator builder(got);
            EXPECT_TRUE(read(builder, tuning));
            EXPECT_SCENE_OK(got);
            EXPECT_EQ(NoxSceneDump::describe(got), NoxSceneDump::describe(want));
            const auto w = faceSetsOf(want), g = faceSetsOf(got);
            EXPECT_EQ(g.size(), w.size());
            faceSets = w.size();
            for (std::size_t k = 0; k < std::min(w.size(), g.size()); ++k) {
                SCOPED_TRACE("face set " + std::to_string(k));
                EXPECT_EQ(g[k]->getPoints(), w[k]->getPoints());
                EXPECT_EQ(g[k]->getLoopStarts(), w[k]->getLoopStarts());
                EXPECT_EQ(g[k]->getIndices(), w[k]->getIndices());
                const NoxCoordsUVWData& gu = g[k]->getUVWData();
                const NoxCoordsUVWData& wu = w[k]->getUVWData();
                EXPECT_EQ(gu.getUVs(), wu.getUVs());
                EXPECT_EQ(gu.getUVIndices(), wu.getUVIndices());
                EXPECT_EQ(gu.getW(), wu.getW());
                EXPECT_EQ(gu.getUVFlag(), wu.getUVFlag());
            }
        }
    }
    NoxSDK::resetGlobals();
    return faceSets;
}

TEST(NoxFromOBJTranslator, UVsCompactedByTheReaderOnAnyThreads)
{
    const std::string square = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0 0.5\nvt 1 1\n";
    const std::vector<std::string> files = {
        "mtllib m.mtl\n" + square + "g a\nf 1/1 2/2 3/3\ng b\nusemtl red\nf 1/3 2/9 3/3\nusemtl blue\n"
        "f 1/4 2/2 3/3\nf 9/1 2/2 3/3\nf 2/2 3/3 4/1\ng c\nf 1/4 2/1 3/2\nf 4/-1 2/-2 3/-3\ng d\nf 1 2 3\n"
        "f 4/1 3/2 2/3\ng e\nf 2/2 3/3 4/5\ng a\nf 3/3 4/4 1/1\n",
        square + "g a\nf 4/2 3/3 2/2\ng b\nf 1 2 3\ng c\nf 3/1 2/3 1/2 4/1\nvt 0.25 0.75\nf 1/4 2/4 3/1\n",
        // Faces dropped in the middle of a set and at its ends, a set whose
        // every face is dropped, one without faces, one whose texture
        // indices all address nothing, and one without any.
        square + "g a\nf 5/1 2/2 3/3\nf 1/1 2/2 3/3\nf 1/2 0/2 3/3\nf 2/3 3/1 4/2\nf 4/1 -9/2 1/3\n"
        "g b\nf 7/1 8/2 9/3\nf -5/1 2/2 3/3\ng c\ng d\nf 1/7 2/8 3/9\nf 3/0 4/-7 1/5\n"
        "g e\nf 4 3 2\nf 2 1 4\ng f\nf 1/3 4/3 3/1\nf 2/2 1/1 4/3 3/2\n",
    };
    for (const std::string& text : files)
        EXPECT_GT(expectCompactedAsByTheBuilder(text), 2u);
}

// The same over files of random faces: lists that grow between the faces,
// indices that count back, address nothing or are left out, groups named
// again and materials changing inside a set.
TEST(NoxFromOBJTranslator, RandomFacesCompactedAsByTheBuilder)
{
    std::uint32_t seed = 12345;
    auto next = [&](int n) {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % std::uint32_t(n));
    };
    for (int file = 0; file < 24; ++file) {
        std::string text = "mtllib m.mtl\n";
        int vertices = 0, uvs = 0;
        for (int line = 0; line < 120; ++line) {
            const int what = next(16);
            if (what < 3) {
                text += "v " + std::to_string(next(9)) + " " + std::to_string(line) + " 0\n";
                ++vertices;
            } else if (what < 5) {
                text += "vt 0." + std::to_string(next(9)) + " " + std::to_string(line % 7) + "\n";
                ++uvs;
            } else if (what == 5) {
                text += "g g" + std::to_string(next(4)) + "\n";
            } else if (what == 6) {
                text += next(2) ? "usemtl red\n" : "usemtl blue\n";
            } else {
                const int corners = 3 + next(3);
                const int form = next(4); // v, v/vt, v//vn, v/vt/vn
                text += "f";
                for (int c = 0; c < corners; ++c) {
                    auto index = [&](int count) {
                        const int kind = next(10);
                        if (kind == 0)
                            return std::to_string(count + 1 + next(3)); // past the end
                        if (kind == 1 && count > 0)
                            return std::to_string(-1 - next(count)); // counting back
                        return std::to_string(1 + next(std::max(count, 1)));
                    };
                    text += " " + index(vertices);
                    if (form == 1 || form == 3)
                        text += "/" + index(uvs);
                    else if (form == 2)
                        text += "/";
                    if (form >= 2)
                        text += "/1";
                }
                text += "\n";
            }
        }
        SCOPED_TRACE(text);
        expectCompactedAsByTheBuilder(text);
    }
}

} // namespace
