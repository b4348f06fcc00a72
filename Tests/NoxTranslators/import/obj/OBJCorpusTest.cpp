// Every OBJ file of the real-world corpus reads without a sanitizer report;
// the shape and face counts are those the files hold.
#include "ObjTestUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace {

struct Expected {
    bool ok;
    int shapes;
    int faces;
    int lines;
};

// What each file holds, as this reader takes it (see the notes on the cases
// that differ from other readers).
const std::map<std::string, Expected> kExpected = {
    {"WusonOBJ.obj", {true, 1, 3732, 0}},
    {"box.obj", {true, 1, 6, 0}},
    // UTF-16 text with its byte-order mark, read as UTF-8.
    {"box_UTF16BE.obj", {true, 1, 6, 0}},
    {"box_longline.obj", {true, 1, 6, 0}},
    {"box_mat_with_spaces.obj", {true, 1, 6, 0}},
    {"box_without_lineending.obj", {true, 1, 6, 0}},
    {"concave_polygon.obj", {true, 1, 1, 0}},
    {"cube_mtllib_after_g.obj", {true, 1, 12, 0}},
    {"cube_usemtl.obj", {true, 1, 12, 0}},
    {"cube_with_vertexcolors.obj", {true, 1, 12, 0}},
    {"cube_with_vertexcolors_uni.obj", {true, 1, 12, 0}},
    {"empty.obj", {true, 0, 0, 0}},
    {"empty_mat.obj", {true, 1, 256, 0}},
    // Faces using vertex 12 of 8 and vertex 0 are dropped.
    {"malformed.obj", {true, 1, 4, 0}},
    // A bare "f" fails, the next face clears the error.
    {"malformed2.obj", {true, 1, 5, 0}},
    {"mtl_different_folder.obj", {true, 1, 6, 0}},
    {"multiple_spaces.obj", {true, 1, 1, 0}},
    {"number_formats.obj", {true, 1, 1, 0}},
    {"only_a_part_of_vertexcolors.obj", {true, 1, 3, 0}},
    {"point_cloud.obj", {true, 0, 0, 0}},
    // 111 group lines name 55 groups; groups named again continue.
    {"regr01.obj", {true, 55, 2710, 0}},
    {"regr_3429812.obj", {true, 3, 3, 0}},
    {"space_in_material_name.obj", {true, 1, 1, 0}},
    {"spider.obj", {true, 19, 1368, 0}},
    {"testline.obj", {true, 1, 0, 6}},
    // Lines, points, faces, points, faces: one object per change of kind.
    {"testmixed.obj", {true, 5, 6, 6}},
    // Points make an empty shape.
    {"testpoints.obj", {true, 1, 0, 0}},
};

TEST(ObjCorpus, EveryFileReads)
{
    const auto dirs = {noxtest::corpusDir() / "OBJ", noxtest::corpusDir() / "invalid"};
    int seen = 0;
    for (const auto& dir : dirs) {
        if (!std::filesystem::is_directory(dir))
            continue;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            if (entry.path().extension() != ".obj")
                continue;
            ++seen;
            RecordingOBJFormat format;
            format.recordGeometry = false;
            auto r = objtest::read(entry.path(), true, false, &format);
            const std::string name = entry.path().filename().string();
            auto it = kExpected.find(name);
            if (it == kExpected.end()) {
                ADD_FAILURE() << "no expectation for " << name;
                continue;
            }
            EXPECT_EQ(r.ok, it->second.ok) << name;
            EXPECT_EQ(format.shapes, it->second.shapes) << name;
            EXPECT_EQ(format.faces, it->second.faces) << name;
            EXPECT_EQ(format.lines, it->second.lines) << name;
        }
    }
    if (seen == 0)
        GTEST_SKIP() << "no corpus at " << noxtest::corpusDir();
}

} // namespace
