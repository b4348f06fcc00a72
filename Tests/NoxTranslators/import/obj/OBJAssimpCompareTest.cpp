// Our face and vertex counts against those of a second reader, assimp's
// "assimp info" (Debian assimp-utils), for the polygonal files of the corpus.
#include "ObjTestUtil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace {

struct AssimpCounts {
    bool loaded = false;
    long vertices = -1;
    long faces = -1;
};

bool haveAssimp()
{
    return std::system("command -v assimp > /dev/null 2>&1") == 0;
}

// "assimp info FILE [-r]": Vertices and Faces of the summary.
AssimpCounts assimpInfo(const std::filesystem::path& file, bool raw)
{
    AssimpCounts c;
    const std::string p = file.string();
    if (p.find('\'') != std::string::npos)
        return c;
    std::string cmd = "assimp info '" + p + "'" + (raw ? " -r" : "") + " 2>/dev/null";
    std::FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe)
        return c;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        long v;
        if (std::sscanf(line, "Vertices: %ld", &v) == 1 && c.vertices < 0)
            c.vertices = v;
        else if (std::sscanf(line, "Faces: %ld", &v) == 1 && c.faces < 0)
            c.faces = v;
    }
    c.loaded = pclose(pipe) == 0 && c.faces >= 0;
    return c;
}

TEST(ObjAssimpCompare, PolygonalFilesAgree)
{
    const auto dir = noxtest::corpusDir() / "OBJ";
    if (!std::filesystem::is_directory(dir))
        GTEST_SKIP() << "no corpus at " << noxtest::corpusDir();
    if (!haveAssimp())
        GTEST_SKIP() << "assimp not installed (Debian assimp-utils)";
    // Lines and points are faces to assimp; a UTF-16 file and a point cloud
    // hold no polygon for either reader.
    const std::set<std::string> notPolygonal = {"testline.obj", "testmixed.obj", "testpoints.obj",
                                                "point_cloud.obj", "box_UTF16BE.obj"};
    // Files whose faces use positions only: our points per shape are then
    // assimp's vertices once it joins identical ones.
    const std::set<std::string> positionsOnly = {"box.obj",          "box_mat_with_spaces.obj",
                                                 "box_without_lineending.obj", "mtl_different_folder.obj",
                                                 "multiple_spaces.obj", "number_formats.obj", "regr_3429812.obj"};
    int compared = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".obj" || notPolygonal.count(name))
            continue;
        RecordingOBJFormat format;
        format.recordGeometry = false;
        ASSERT_TRUE(objtest::read(entry.path(), true, false, &format).ok) << name;
        AssimpCounts raw = assimpInfo(entry.path(), true);
        ASSERT_TRUE(raw.loaded) << name;
        // Without post-processing assimp keeps polygons and makes one vertex
        // per face corner.
        EXPECT_EQ(format.faces, raw.faces) << name;
        EXPECT_EQ(format.corners, raw.vertices) << name;
        if (positionsOnly.count(name)) {
            AssimpCounts joined = assimpInfo(entry.path(), false);
            EXPECT_EQ(format.points, joined.vertices) << name;
        }
        ++compared;
    }
    EXPECT_GT(compared, 10);
}

// Where the two differ on purpose: assimp refuses a file with a face index
// past the vertices; we drop the faces that address nothing and keep four.
TEST(ObjAssimpCompare, MalformedIndicesAreDroppedNotFatal)
{
    const auto file = noxtest::corpusDir() / "invalid" / "malformed.obj";
    if (!std::filesystem::exists(file))
        GTEST_SKIP() << "no corpus at " << noxtest::corpusDir();
    if (!haveAssimp())
        GTEST_SKIP() << "assimp not installed (Debian assimp-utils)";
    EXPECT_FALSE(assimpInfo(file, true).loaded);
    RecordingOBJFormat format;
    format.recordGeometry = false;
    EXPECT_TRUE(objtest::read(file, true, false, &format).ok);
    EXPECT_EQ(format.faces, 4);
}

} // namespace
