// The 3DS reader on files lib3ds writes: the callback trace in scene order,
// the mended faults (bad face indices, short texel lists, singular matrices,
// texture names leaving the scene's folder), the chunk check that refuses
// damaged files before lib3ds reads them, and the scene the builder makes.
#include "DamagedVariants.h"
#include "Fixtures3DS.h"
#include "SceneCheck.h"
#include "TestPaths.h"

#include "import/3ds/Format3DS.h"
#include "import/3ds/NoxFrom3DSTranslator.h"
#include "import/3ds/Parser3DS.h"

#include "IlvoFile.h"
#include "NoxMaterial.h"
#include "NoxSceneDump.h"
#include "NoxSceneGraph.h"
#include "NoxServices.h"

#include <lib3ds/chunk.h>
#include <lib3ds/file.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>
#include <lib3ds/tracks.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::string num(float v)
{
    char buf[40];
    return std::string(buf, IlvoFile::formatFloat(v, buf, 32));
}

template <class T>
std::string list(const T* p, int n)
{
    if (!p)
        return "null";
    std::string s = "[";
    for (int i = 0; i < n; ++i) {
        if (i)
            s += ", ";
        if constexpr (std::is_same_v<T, float>)
            s += num(p[i]);
        else
            s += std::to_string(p[i]);
    }
    return s + "]";
}

std::string str(const char* s)
{
    return s ? "\"" + std::string(s) + "\"" : "null";
}

// Writes down the 3DS reader's callbacks, one line each.
class Recording3DS : public Format3DS {
public:
    std::string trace;

    bool beginGroup(int n, const char* name) override { return add("beginGroup(" + std::to_string(n) + ", " + str(name) + ")"); }
    bool endGroup() override { return add("endGroup()"); }
    bool beginShape(bool visible, const char* name) override
    {
        return add(std::string("beginShape(") + (visible ? "true" : "false") + ", " + str(name) + ")");
    }
    bool endShape() override { return add("endShape()"); }
    bool setTransform(const float* m) override { return add("setTransform(" + list(m, 16) + ")"); }
    bool beginInstance(const char* name) override { return add("beginInstance(" + str(name) + ")"); }
    bool endInstance() override { return add("endInstance()"); }
    bool setPath(KString path) override { return add("setPath(\"" + path.toUtf8() + "\")"); }
    bool mesh(int numPoints, const float* points, int numFaces, const int* indices, int numTexels,
              const float* texels) override
    {
        return add("mesh(" + std::to_string(numPoints) + ", " + list(points, 3 * numPoints) + ", " +
                   std::to_string(numFaces) + ", " + list(indices, 3 * numFaces) + ", " + std::to_string(numTexels) +
                   ", " + list(texels, 2 * numTexels) + ")");
    }
    using Format3DS::material;
    bool material(const char* name, const float* diffuse, const float* ambient, const float* specular,
                  float shininess, float transparency, const char* texture) override
    {
        return add("material(" + str(name) + ", " + list(diffuse, 3) + ", " + list(ambient, 3) + ", " +
                   list(specular, 3) + ", " + num(shininess) + ", " + num(transparency) + ", " + str(texture) + ")");
    }
    bool faceDomain(int count, const int* faces, int number) override
    {
        return add("faceDomain(" + std::to_string(count) + ", " + list(faces, count) + ", " + std::to_string(number) +
                   ")");
    }

private:
    bool add(const std::string& line)
    {
        trace += line + "\n";
        return true;
    }
};

std::string traceOf(const std::string& bytes, const char* dir = "scenes/", bool* ok = nullptr)
{
    Recording3DS rec;
    Parser3DS parser(rec);
    const bool r = parser.parseBuffer(bytes.data(), bytes.size(), dir);
    if (ok)
        *ok = r;
    return rec.trace;
}

class Parser3DSTest : public testing::Test {
protected:
    void SetUp() override
    {
        NoxSDK::resetGlobals();
        NoxSdkLog::clear();
    }
    void TearDown() override { NoxSDK::resetGlobals(); }

    static bool logHas(const std::string& part)
    {
        for (const std::string& l : NoxSdkLog::getLines())
            if (l.find(part) != std::string::npos)
                return true;
        return false;
    }
};

const char* const kIdentity = "[1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]";

TEST_F(Parser3DSTest, SceneFixtureInSceneOrder)
{
    bool ok = false;
    const std::string trace = traceOf(noxtest::sceneFixture(), "scenes/", &ok);
    ASSERT_TRUE(ok);
    // The dummy's children are grouped without a shape of its own; the
    // instance node sends the mesh it names first, once, then its triple;
    // the points come back into the mesh's own coordinates (the matrix moves
    // them by 10, 20, 30; lib3ds's inverse leaves 2e-6 on z). lib3ds stores
    // colours in 24 bits.
    const std::string expected = std::string("setPath(\"scenes/\")\n") +
                                 "beginGroup(0, null)\n"
                                 "beginShape(true, \"Box\")\n"
                                 "setTransform([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1])\n"
                                 "material(\"Red\", [1, 0, 0], [0.5019608, 0, 0], [1, 1, 1], 0.25, 0.5, null)\n"
                                 "material(\"Wood\", [0.5019608, 0.2509804, 0], [0.2509804, 0.1254902, 0], [1, 1, 1], 0.25, 0.5, "
                                 "\"scenes/wood.png\")\n"
                                 "material(\"Red\", [1, 0, 0], [0.5019608, 0, 0], [1, 1, 1], 0.25, 0.5, null)\n"
                                 "mesh(5, [0, 0, 1.9073486e-06, 1, 0, 1.9073486e-06, 1, 1, 1.9073486e-06, 0, 1, 1.9073486e-06, 0, 0, "
                                 "1.0000019], 4, "
                                 "[0, 1, 2, 0, 2, 3, 0, 1, 4, 1, 2, 4], 5, [0, 0, 1, 0, 1, 1, 0, 1, 0.5, 0.5])\n"
                                 "faceDomain(2, [0, 1], 1)\n"
                                 "faceDomain(1, [2], 2)\n"
                                 "faceDomain(1, [3], 3)\n"
                                 "endShape()\n"
                                 "beginInstance(\"Box\")\n"
                                 "setTransform(" +
                                 kIdentity +
                                 ")\n"
                                 "endInstance()\n"
                                 "endGroup()\n"
                                 "beginShape(true, \"Tri\")\n"
                                 "setTransform(" +
                                 kIdentity +
                                 ")\n"
                                 "material(\"Wood\", [0.5019608, 0.2509804, 0], [0.2509804, 0.1254902, 0], [1, 1, 1], 0.25, 0.5, "
                                 "\"scenes/wood.png\")\n"
                                 "mesh(3, [0, 0, 0, 1, 0, 0, 0, 1, 0], 1, [0, 1, 2], 0, null)\n"
                                 "faceDomain(1, [0], 1)\n"
                                 "endShape()\n";
    EXPECT_EQ(trace, expected);
}

TEST_F(Parser3DSTest, MeshesWithoutNodesFollowInListOrder)
{
    const std::string trace = traceOf(noxtest::plainFixture(), "");
    EXPECT_NE(trace.find("beginShape(true, \"Quad\")"), std::string::npos) << trace;
    EXPECT_NE(trace.find("beginShape(true, \"Bare\")"), std::string::npos) << trace;
    // An unnamed face has no material and no face domain.
    EXPECT_NE(trace.find("mesh(3, [0, 0, 1, 1, 0, 1, 0, 1, 1], 1, [0, 1, 2], 0, null)\nendShape()"),
              std::string::npos)
        << trace;
    EXPECT_EQ(trace.find("beginGroup"), std::string::npos) << trace;
}

// Two nodes naming one mesh send it once.
TEST_F(Parser3DSTest, TwoNodesOfOneMeshSendItOnce)
{
    const std::string bytes = noxtest::write3ds([](Lib3dsFile& f) {
        noxtest::addMesh(f, {"M", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2}, {}, {}, nullptr});
        noxtest::addNode(f, "M", 1, 65535);
        noxtest::addNode(f, "M", 2, 65535);
    });
    const std::string trace = traceOf(bytes, "");
    EXPECT_EQ(trace.find("beginShape"), trace.rfind("beginShape")) << trace;
}

// Mended: faces naming a point past the point list are dropped with a log
// line, the rest of the mesh kept; texels fewer than the points are not
// used; a matrix without inverse leaves the points as stored.
TEST_F(Parser3DSTest, BadFacesShortTexelsAndSingularMatrix)
{
    static const float flat[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 5, 5, 5, 1};
    const std::string bytes = noxtest::write3ds([](Lib3dsFile& f) {
        noxtest::addMaterial(f, "A", 1, 1, 1);
        noxtest::addMaterial(f, "B", 0, 0, 0);
        noxtest::addMesh(f, {"M",
                             {0, 0, 0, 1, 0, 0, 0, 1, 0},
                             {0, 1, 2, 0, 1, 7, 2, 1, 0, 9, 0, 1},
                             {"A", "B", "A", "A"},
                             {0, 0, 1, 0},
                             flat});
    });
    const std::string trace = traceOf(bytes, "");
    EXPECT_NE(trace.find("mesh(3, [0, 0, 0, 1, 0, 0, 0, 1, 0], 2, [0, 1, 2, 2, 1, 0], 0, null)"), std::string::npos)
        << trace;
    // The dropped B face joins the two A faces into one run.
    EXPECT_NE(trace.find("faceDomain(2, [0, 1], 1)\nendShape()"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("\"B\""), std::string::npos) << trace;
    EXPECT_TRUE(logHas("2 faces naming a point past its 3 points dropped"));
    EXPECT_TRUE(logHas("2 texture coordinates for 3 points dropped"));
    EXPECT_TRUE(logHas("no inverse"));
}

struct PathCase {
    const char* directory;
    const char* map;
    const char* expected;
};

// Mended: the scene's folder ends at '/' as well as at '\\', and a name that
// would leave it is looked up by its base name beside the scene.
TEST_F(Parser3DSTest, TexturePaths)
{
    const PathCase cases[] = {
        {"", "wood.png", "wood.png"},
        {"a/b/", "wood.png", "a/b/wood.png"},
        {"a/", "maps/wood.png", "a/maps/wood.png"},
        {"a/", "..\\wood.png", "a/wood.png"},
        {"a/", "maps/../../wood.png", "a/wood.png"},
        {"a/", "/etc/wood.png", "a/wood.png"},
        {"a/", "\\\\server\\share\\wood.png", "a/wood.png"},
        {"a/", "C:\\maps\\wood.png", "a/wood.png"},
        {"a/", "..", "a/.."}, // the builder refuses what is left
        {"a/", "x..y.png", "a/x..y.png"},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(Parser3DS::texturePath(c.directory, c.map), c.expected) << c.map;
    EXPECT_EQ(Parser3DS::directoryOf("dir/sub\\scene.3ds"), "dir/sub\\");
    EXPECT_EQ(Parser3DS::directoryOf("c:\\scenes\\scene.3ds"), "c:\\scenes\\");
    EXPECT_EQ(Parser3DS::directoryOf("/tmp/x/scene.3ds"), "/tmp/x/");
    EXPECT_EQ(Parser3DS::directoryOf("scene.3ds"), "");
}

// Chunk editing on a fixture: the offset of the first chunk with the tag.
std::size_t findChunk(const std::string& bytes, std::uint16_t tag, std::size_t from = 0)
{
    // Headers are found by walking; a plain byte search would also hit data.
    struct Walk {
        const std::string& b;
        std::uint16_t tag;
        std::size_t found = std::string::npos;
        std::size_t dataStart(std::uint16_t t, std::size_t at)
        {
            if (t == LIB3DS_NAMED_OBJECT)
                return b.find('\0', at + 6) + 1;
            if (t == LIB3DS_FACE_ARRAY)
                return at + 8 + 8 * std::size_t(std::uint8_t(b[at + 6]) | (std::uint8_t(b[at + 7]) << 8));
            return at + 6;
        }
        void walk(std::size_t at, std::size_t end, std::size_t from)
        {
            while (found == std::string::npos && at + 6 <= end) {
                const std::uint16_t t = std::uint16_t(std::uint8_t(b[at]) | (std::uint8_t(b[at + 1]) << 8));
                std::uint32_t size;
                std::memcpy(&size, b.data() + at + 2, 4);
                if (t == tag && at >= from) {
                    found = at;
                    return;
                }
                if (t == LIB3DS_M3DMAGIC || t == LIB3DS_MDATA || t == LIB3DS_NAMED_OBJECT ||
                    t == LIB3DS_N_TRI_OBJECT || t == LIB3DS_FACE_ARRAY || t == LIB3DS_KFDATA ||
                    t == LIB3DS_OBJECT_NODE_TAG || t == LIB3DS_MAT_ENTRY)
                    walk(dataStart(t, at), at + size, from);
                at += size;
            }
        }
    } w{bytes, tag};
    w.walk(0, bytes.size(), from);
    return w.found;
}

void putU16(std::string& b, std::size_t at, std::uint16_t v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}

void putU32(std::string& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + std::size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

struct DamageCase {
    const char* name;
    std::function<void(std::string&)> damage;
    const char* fault; // part of the log line
};

// Files lib3ds would read outside its buffers, or without end: refused with
// the reader's message before lib3ds sees them, and nothing sent.
TEST_F(Parser3DSTest, DamagedChunksAreRefusedBeforeLib3ds)
{
    const DamageCase cases[] = {
        {"empty", [](std::string& b) { b.clear(); }, "size smaller than its header"},
        {"not 3DS", [](std::string& b) { putU16(b, 0, 0x1234); }, "not a 3DS file"},
        {"root past the file end", [](std::string& b) { putU32(b, 2, std::uint32_t(b.size() + 1)); },
         "runs past its parent or the file end"},
        {"child past its parent",
         [](std::string& b) { putU32(b, findChunk(b, LIB3DS_POINT_ARRAY) + 2, 0x10000); },
         "runs past its parent"},
        {"child smaller than a header", [](std::string& b) { putU32(b, findChunk(b, LIB3DS_MESH_MATRIX) + 2, 3); },
         "size smaller than its header"},
        {"more points than the array",
         [](std::string& b) { putU16(b, findChunk(b, LIB3DS_POINT_ARRAY) + 6, 500); }, "count larger than its array"},
        {"more texels than the array", [](std::string& b) { putU16(b, findChunk(b, LIB3DS_TEX_VERTS) + 6, 500); },
         "count larger than its array"},
        {"more faces than the array", [](std::string& b) { putU16(b, findChunk(b, LIB3DS_FACE_ARRAY) + 6, 500); },
         "face count larger than its array"},
        {"material group face past the faces",
         [](std::string& b) {
             const std::size_t at = findChunk(b, LIB3DS_MSH_MAT_GROUP);
             const std::size_t list = b.find('\0', at + 6) + 3;
             putU16(b, list, 4);
         },
         "names a face past the face list"},
        {"material group count past its chunk",
         [](std::string& b) {
             const std::size_t at = findChunk(b, LIB3DS_MSH_MAT_GROUP);
             putU16(b, b.find('\0', at + 6) + 1, 300);
         },
         "face count larger than its list"},
        {"object name without its end",
         [](std::string& b) {
             const std::size_t at = findChunk(b, LIB3DS_NAMED_OBJECT);
             putU32(b, at + 2, 8);
         },
         "name without its end"},
        {"huge track key count",
         [](std::string& b) { putU32(b, findChunk(b, LIB3DS_POS_TRACK_TAG) + 16, 0x7FFFFFFF); },
         "key count out of range"},
        {"track keys past the chunk",
         [](std::string& b) { putU32(b, findChunk(b, LIB3DS_POS_TRACK_TAG) + 16, 1000); },
         "key count larger than its keys"},
    };
    const std::string original = noxtest::sceneFixture();
    ASSERT_FALSE(original.empty());
    for (const DamageCase& c : cases) {
        std::string bytes = original;
        c.damage(bytes);
        NoxSdkLog::clear();
        bool ok = true;
        testing::internal::CaptureStdout();
        const std::string trace = traceOf(bytes, "", &ok);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(ok) << c.name;
        EXPECT_EQ(out, std::string(Parser3DS::kMsgLoadFailed) + "\n") << c.name;
        EXPECT_EQ(trace, "") << c.name;
        EXPECT_TRUE(logHas(c.fault)) << c.name << ": " << (NoxSdkLog::getLines().empty() ? "" : NoxSdkLog::getLines().back());
    }
}

struct NodeCase {
    const char* name;
    std::vector<std::pair<int, int>> nodes; // id, parent
    const char* fault;                      // null: the file loads
};

// lib3ds hangs every node under its parent by recursion, nodes read later
// too: parent ids in a cycle never end it, a long chain overflows its stack
// (both found by the fuzz target).
TEST_F(Parser3DSTest, NodeTreesLib3dsCannotBuildAreRefused)
{
    auto chain = [](int depth) {
        std::vector<std::pair<int, int>> nodes;
        for (int i = 1; i <= depth; ++i)
            nodes.emplace_back(i, i == 1 ? 65535 : i - 1);
        return nodes;
    };
    const NodeCase cases[] = {
        {"chain of 20", chain(20), nullptr},
        {"chain of 300", chain(300), "node hierarchy too deep"},
        {"its own parent", {{5, 5}}, "node parent ids form a cycle"},
        {"each other's parent", {{1, 2}, {2, 1}}, "node parent ids form a cycle"},
        {"child before its parent", {{2, 1}, {1, 65535}}, nullptr},
    };
    for (const NodeCase& c : cases) {
        const std::string bytes = noxtest::write3ds([&c](Lib3dsFile& f) {
            for (auto it = c.nodes.rbegin(); it != c.nodes.rend(); ++it)
                noxtest::addNodeUnlinked(f, "N" + std::to_string(it->first), it->first, it->second);
        });
        NoxSdkLog::clear();
        bool ok = false;
        testing::internal::CaptureStdout();
        traceOf(bytes, "", &ok);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(ok, c.fault == nullptr) << c.name;
        if (c.fault) {
            EXPECT_TRUE(logHas(c.fault)) << c.name;
        }
    }
}

// Without their chunks lib3ds numbers nodes by their place and gives them
// parent 0: a first node that lost its header is its own parent.
TEST_F(Parser3DSTest, NodesWithoutIdOrHeaderChunks)
{
    std::string bytes = noxtest::write3ds([](Lib3dsFile& f) {
        noxtest::addNode(f, "A", 0, 65535);
        noxtest::addNode(f, "B", 7, 65535);
    });
    // The first node's header becomes a chunk nobody reads.
    putU16(bytes, findChunk(bytes, LIB3DS_NODE_HDR), 0x7777);
    bool ok = true;
    testing::internal::CaptureStdout();
    traceOf(bytes, "", &ok);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(ok);
    EXPECT_TRUE(logHas("node parent ids form a cycle"));
}

// A key whose flags name spline settings the chunk does not hold: lib3ds
// would read past the track, fail, and leak the node (found by the fuzz
// target).
TEST_F(Parser3DSTest, TrackKeysMustFitTheirChunk)
{
    std::string bytes = noxtest::write3ds([](Lib3dsFile& f) {
        noxtest::addNode(f, "A", 1, 65535);
        Lib3dsLin3Key* key = lib3ds_lin3_key_new();
        key->value[0] = 2;
        lib3ds_lin3_track_insert(&f.nodes->data.object.pos_track, key);
    });
    bool ok = false;
    traceOf(bytes, "", &ok);
    EXPECT_TRUE(ok);
    const std::size_t track = findChunk(bytes, LIB3DS_POS_TRACK_TAG);
    putU16(bytes, track + 6 + 14 + 4, 0x1F);
    testing::internal::CaptureStdout();
    traceOf(bytes, "", &ok);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(ok);
    EXPECT_TRUE(logHas("key count larger than its keys"));
}

// A mesh with faces but no points: lib3ds would read the faces' points.
TEST_F(Parser3DSTest, FacesWithoutPointsAreDropped)
{
    std::string bytes = noxtest::write3ds([](Lib3dsFile& f) {
        noxtest::addMesh(f, {"M", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2, 2, 1, 0}, {}, {}, nullptr});
    });
    putU16(bytes, findChunk(bytes, LIB3DS_POINT_ARRAY), 0x7777);
    bool ok = false;
    const std::string trace = traceOf(bytes, "", &ok);
    EXPECT_TRUE(ok);
    EXPECT_NE(trace.find("mesh(0, null, 0, null, 0, null)"), std::string::npos) << trace;
    EXPECT_TRUE(logHas("2 faces naming a point past its 0 points dropped"));
}

TEST_F(Parser3DSTest, MissingAndSpecialFiles)
{
    Recording3DS rec;
    Parser3DS parser(rec);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(parser.parseFile("/nonexistent/scene.3ds"));
    EXPECT_FALSE(parser.parseFile("/dev/zero"));
    EXPECT_FALSE(parser.parseFile(nullptr));
    testing::internal::GetCapturedStdout();
    const std::filesystem::path dir = noxtest::tempDir();
    noxtest::writeFileBytes(dir / "scene.3ds", noxtest::plainFixture());
    EXPECT_TRUE(parser.parseFile((dir / "scene.3ds").c_str()));
    EXPECT_NE(rec.trace.find("setPath(\"" + dir.string() + "/\")"), std::string::npos) << rec.trace;
}

bool cancelAt60(int position)
{
    return position < 60;
}

void noInit(int) {}

TEST_F(Parser3DSTest, CancelledProgressStopsTheRead)
{
    Recording3DS rec;
    Parser3DS parser(rec);
    parser.initProgressBarCB(noInit, cancelAt60, nullptr);
    const std::string bytes = noxtest::sceneFixture();
    EXPECT_FALSE(parser.parseBuffer(bytes.data(), bytes.size(), ""));
    EXPECT_EQ(rec.trace.find("beginShape"), std::string::npos) << rec.trace;
}

// Through the builder: materials with their texture, domains per mesh, and
// the shared scene check.
TEST_F(Parser3DSTest, BuilderMakesMaterialsTexturesAndDomains)
{
    NoxSceneGraph scene;
    NoxFrom3DSTranslator builder(scene);
    Parser3DS parser(builder);
    const std::string bytes = noxtest::sceneFixture();
    ASSERT_TRUE(parser.parseBuffer(bytes.data(), bytes.size(), ""));
    EXPECT_SCENE_OK(scene);
    // Red, Wood and the second Red announcement reuse the two materials.
    EXPECT_EQ(NoxMaterialServer::getNumMaterials(), 2);
    const std::string tree = NoxSceneDump::describe(scene);
    EXPECT_NE(tree.find("shape faceset \"Box\""), std::string::npos) << tree;
    EXPECT_NE(tree.find("points=5 faces=4"), std::string::npos) << tree;
    EXPECT_NE(tree.find("shape faceset \"Tri\""), std::string::npos) << tree;
    // The textured Wood is the Tri shape's material as well.
    EXPECT_NE(tree.find("\"Tri\" material="), std::string::npos) << tree;
}

TEST_F(Parser3DSTest, DamagedVariantsThroughTheBuilder)
{
    for (const std::string& original : {noxtest::sceneFixture(), noxtest::plainFixture()}) {
        ASSERT_FALSE(original.empty());
        int loaded = 0, refused = 0;
        testing::internal::CaptureStdout();
        noxtest::DamagedVariantOptions options;
        options.maxPositions = 400;
        noxtest::forEachDamagedVariant(
            original,
            [&](const noxtest::DamagedVariant& v) {
                NoxSDK::resetGlobals();
                NoxSceneGraph scene;
                NoxFrom3DSTranslator builder(scene);
                Parser3DS parser(builder);
                (parser.parseBuffer(v.bytes.data(), v.bytes.size(), "") ? loaded : refused)++;
                EXPECT_SCENE_OK(scene) << v.what;
            },
            options);
        testing::internal::GetCapturedStdout();
        EXPECT_GT(loaded, 0);
        EXPECT_GT(refused, 0);
    }
}

} // namespace
