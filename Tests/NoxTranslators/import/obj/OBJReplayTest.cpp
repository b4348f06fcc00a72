// Exact callback traces of whole OBJ reads: groups and group paths, material
// runs, lines, points, curves and trimmed patches.
#include "ObjTestUtil.h"

#include <gtest/gtest.h>

using objtest::readText;

namespace {

const char* kSquare = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";

const std::pair<std::string, std::string> kColours{"m.mtl",
                                                   "newmtl red\nKd 1 0 0\nnewmtl blue\nKd 0 0 1 0.5\n"
                                                   "newmtl unused\nKd 0 1 0\n"
                                                   "newmtl wood\nKd 0.5 0.4 0.3\nNs 10\nd 0.25\nmap_Kd wood.png\n"};

struct TraceCase {
    const char* name;
    std::string obj;
    std::string expected;
};

class ReplayTrace : public ::testing::TestWithParam<TraceCase> {};

TEST_P(ReplayTrace, MatchesExactly)
{
    const TraceCase& c = GetParam();
    auto r = readText(c.obj, {kColours});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.trace, "setFlipTextures 0\n" + c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Obj, ReplayTrace,
    ::testing::Values(
        TraceCase{"FacesBeforeAnyGroupGoToDefault", std::string(kSquare) + "f 1 2 3\nf 1 3 4\n",
                  "beginShape 1 default\n"
                  "faceSetIndexedUVs 4 [0 0 0 1 0 0 1 1 0 0 1 0] [0 3 6] [0 1 2 0 2 3] [0 0 0 0 0 0] 1 compact\n"
                  "endShape\n"},
        TraceCase{"GroupNamedAgainContinuesItsFaceSet",
                  std::string(kSquare) + "g a\nf 1 2 3\ng b\nf 2 3 4\ng a\nf 1 3 4\n",
                  "beginShape 1 a\n"
                  "faceSetIndexedUVs 4 [0 0 0 1 0 0 1 1 0 0 1 0] [0 3 6] [0 1 2 0 2 3] [0 0 0 0 0 0] 1 compact\n"
                  "endShape\n"
                  "beginShape 1 b\n"
                  "faceSetIndexedUVs 3 [1 0 0 1 1 0 0 1 0] [0 3] [0 1 2] [0 0 0] 1 compact\n"
                  "endShape\n"},
        TraceCase{"GroupPathNestsAndRepeatedPathStartsANewFaceSet",
                  std::string(kSquare) + "g a b\nf 1 2 3\ng c\nf 1 2 3\ng a b\nf 2 3 4\n",
                  "beginGroup 1 a\n"
                  "beginGroup 2 b\n"
                  "beginShape 1 b_0\n"
                  "faceSetIndexedUVs 3 [0 0 0 1 0 0 1 1 0] [0 3] [0 1 2] [0 0 0] 1 compact\n"
                  "endShape\n"
                  "beginShape 1 b_1\n"
                  "faceSetIndexedUVs 3 [1 0 0 1 1 0 0 1 0] [0 3] [0 1 2] [0 0 0] 1 compact\n"
                  "endShape\n"
                  "endGroup\n"
                  "endGroup\n"
                  "beginShape 1 c\n"
                  "faceSetIndexedUVs 3 [0 0 0 1 0 0 1 1 0] [0 3] [0 1 2] [0 0 0] 1 compact\n"
                  "endShape\n"},
        // The faces read before the first "usemtl" make the face set take red
        // without a run of its own; the last "usemtl" leaves an empty run.
        TraceCase{"UsemtlRunsInOneFaceSet",
                  std::string("mtllib m.mtl\n") + kSquare +
                      "g a\nf 1 2 3\nusemtl red\nf 1 2 3\nf 1 3 4\nusemtl blue\nf 2 3 4\nusemtl nowhere\n"
                      "l 1 2\n",
                  "materialItem 0 'red' [1 0 0 -1] [0.2 0.2 0.2 0.2] [0.2 0.2 0.2 0.2] 0 0 []\n"
                  "materialDomain 0 0 red\n"
                  "materialItem 1 'blue' [0 0 1 0.5] [0.2 0.2 0.2 0.2] [0.2 0.2 0.2 0.2] 0 0 []\n"
                  "materialDomain 1 1 blue\n"
                  "materialItem 2 'nowhere' [0.2 0.2 0.2 0.2] [0.2 0.2 0.2 0.2] [0.2 0.2 0.2 0.2] 0 0 []\n"
                  "materialDomain 2 2 nowhere\n"
                  "beginGroup 2 a\n"
                  "beginShape 1 a_0\n"
                  "materialId 0\n"
                  "faceSetIndexedUVs 4 [0 0 0 1 0 0 1 1 0 0 1 0] [0 3 6 9 12] [0 1 2 0 1 2 0 2 3 1 2 3] "
                  "[0 0 0 0 0 0 0 0 0 0 0 0] 1 compact\n"
                  "faceDomain [3] 1\n"
                  "faceDomain [] 2\n"
                  "endShape\n"
                  "beginShape 1 a_1\n"
                  "materialId 2\n"
                  "plSet 2 [0 0 0 1 0 0] [0 2]\n"
                  "endShape\n"
                  "endGroup\n"},
        TraceCase{"MaterialOnAGroupAndOneShapePerMaterialForLines",
                  std::string("mtllib m.mtl\n") + kSquare +
                      "g a\nusemtl red\nl 1 2\nusemtl blue\nl 2 3\nusemtl red\nl 3 4 1\n",
                  "materialItem 0 'red' [1 0 0 -1] [0.2 0.2 0.2 0.2] [0.2 0.2 0.2 0.2] 0 0 []\n"
                  "materialDomain 0 0 red\n"
                  "materialItem 1 'blue' [0 0 1 0.5] [0.2 0.2 0.2 0.2] [0.2 0.2 0.2 0.2] 0 0 []\n"
                  "materialDomain 1 1 blue\n"
                  "materialId 0\n"
                  "beginGroup 2 a\n"
                  "beginShape 1 a_0\n"
                  "materialId 0\n"
                  "plSet 5 [0 0 0 1 0 0 1 1 0 0 1 0 0 0 0] [0 2 5]\n"
                  "endShape\n"
                  "beginShape 1 a_1\n"
                  "materialId 1\n"
                  "plSet 2 [1 0 0 1 1 0] [0 2]\n"
                  "endShape\n"
                  "endGroup\n"},
        TraceCase{"TexturedMaterial",
                  "mtllib m.mtl\n" + std::string(kSquare) + "usemtl wood\nf 1 2 3\n",
                  "imageFileItem 0 DIR/wood.png\n"
                  "textureItem 0 0 0 0 [1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1] [0 0 0 1] 0 001\n"
                  "materialItem 0 'wood' [0.5 0.4 0.3 -1] [0.5 0.4 0.3 -1] [0.5 0.4 0.3 -1] 10 0.75 [0]\n"
                  "materialDomain 0 0 wood\n"
                  "beginShape 1 default\n"
                  "materialId 0\n"
                  "faceSetIndexedUVs 3 [0 0 0 1 0 0 1 1 0] [0 3] [0 1 2] [0 0 0] 1 compact\n"
                  "faceDomain [0] 0\n"
                  "endShape\n"},
        TraceCase{"PointsGiveAnEmptyShapeAndORenamesTheCurrentObject",
                  std::string(kSquare) + "o first\np 1 2 3\np -1\nf 1 2 3\no second\n",
                  "beginGroup 2 default\n"
                  "beginShape 1 default_0\n"
                  "endShape\n"
                  "beginShape 1 second\n"
                  "faceSetIndexedUVs 3 [0 0 0 1 0 0 1 1 0] [0 3] [0 1 2] [0 0 0] 1 compact\n"
                  "endShape\n"
                  "endGroup\n"},
        TraceCase{"RationalCurve",
                  "v 0 0 0\nv 1 0 0\nv 2 1 0\nv 3 0 0 0.5\ncstype rat bspline\ndeg 2\n"
                  "curv 0.0 1.0 1 2 3 4\nparm u 0 0 0 0.5 1 1 1\nend\n",
                  "beginShape 1 default\n"
                  "nurbsCurve 2 [0 0 0 0.5 1 1 1] 0 1 4 [0 0 0 1 0 0 2 1 0 3 0 0] [1 1 1 0.5]\n"
                  "endShape\n"},
        TraceCase{"NonRationalCurveSendsNoWeights",
                  "v 0 0 0\nv 1 1 0\ncstype bspline\ndeg 1\ncurv 0.2 0.8 1 2\nparm u 0 0 1 1\nend\n",
                  "beginShape 1 default\n"
                  "nurbsCurve 1 [0 0 1 1] 0.2 0.8 2 [0 0 0 1 1 0] []\n"
                  "endShape\n"},
        TraceCase{"PatchWithoutTrimStatements",
                  "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 1\ncstype bspline\ndeg 1 1\nsurf 0 1 0 1 1 2 3 4\n"
                  "parm u 0 0 1 1\nparm v 0 0 2 2\nend\n",
                  "beginShape 1 default\n"
                  "beginTrimmedSurface 0\n"
                  "nurbsSurface 1 1 [0 0 1 1] [0 0 2 2] 0 1 0 2 2x2 [0 0 0 1 0 0 0 1 0 1 1 1] []\n"
                  "endTrimmedSurface\n"
                  "endShape\n"},
        TraceCase{"TrimmedPatchWithHoles",
                  "v 0 0 0\nv 1 0 0\nv 2 0 0\nv 0 1 0\nv 1 1 1\nv 2 1 0\nv 0 2 0\nv 1 2 0\nv 2 2 0 0.5\n"
                  "vp 0.1 0.1\nvp 0.9 0.1\nvp 0.9 0.9\nvp 0.1 0.9\nvp 0.4 0.4 2\nvp 0.6 0.4\nvp 0.5 0.6\n"
                  "cstype bspline\ndeg 1\n"
                  "curv2 -7 -6 -5 -4 -7\nparm u 0 0 1 2 3 4 4\nend\n"
                  "curv2 5 6 7 5\nparm u 0 0 1 2 3 3\nend\n"
                  "cstype rat bspline\ndeg 2 2\nsurf 0 1 0 1 1 2 3 4 5 6 7 8 9\n"
                  "parm u 0 0 0 1 1 1\nparm v 0 0 0 \\\n 2 2 2\n"
                  "trim 0.0 4.0 1\nhole 0 3 2\nhole 0 3 -1\nend\n",
                  "beginShape 1 default\n"
                  "beginTrimmedSurface 3\n"
                  "beginTrimLoop 1\n"
                  "trimCurve 1 [0 0 1 2 3 4 4] 0 4 5 [0.1 0.1 1 0.9 0.1 1 0.9 0.9 1 0.1 0.9 1 0.1 0.1 1] []\n"
                  "beginTrimLoop 1\n"
                  "trimCurve 1 [0 0 1 2 3 3] 0 3 4 [0.4 0.4 2 0.6 0.4 1 0.5 0.6 1 0.4 0.4 2] [2 1 1 2]\n"
                  "beginTrimLoop 1\n"
                  "trimCurve 1 [0 0 1 2 3 3] 0 3 4 [0.4 0.4 2 0.6 0.4 1 0.5 0.6 1 0.4 0.4 2] [2 1 1 2]\n"
                  "nurbsSurface 2 2 [0 0 0 1 1 1] [0 0 0 2 2 2] 0 1 0 2 3x3 "
                  "[0 0 0 1 0 0 2 0 0 0 1 0 1 1 1 2 1 0 0 2 0 1 2 0 2 2 0] [1 1 1 1 1 1 1 1 0.5]\n"
                  "endTrimmedSurface\n"
                  "endShape\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The points of a face set: with object vertices the vertices it uses in
// order of first use; without, the file's vertices it uses in file order.
TEST(ObjReplay, FaceSetPointsPerObjectOrInFileOrder)
{
    std::string obj;
    for (int i = 0; i < 10; ++i)
        obj += "v " + std::to_string(i) + " 0 0\n";
    obj += "f 6 3 10\n";
    auto perObject = readText(obj, {}, true);
    EXPECT_NE(perObject.trace.find("faceSetIndexedUVs 3 [5 0 0 2 0 0 9 0 0] [0 3] [0 1 2] [0 0 0] 1 compact"),
              std::string::npos)
        << perObject.trace;
    auto fileOrder = readText(obj, {}, false);
    EXPECT_NE(fileOrder.trace.find("faceSetIndexedUVs 3 [2 0 0 5 0 0 9 0 0] [0 3] [1 0 2] [0 0 0] 1 full"),
              std::string::npos)
        << fileOrder.trace;
}

TEST(ObjReplay, FirstGroupOnlyHonoursTheFirstGroupLine)
{
    std::string obj = std::string(kSquare) + "g top mid leaf\nf 1 2 3\ng other\nf 1 3 4\n";
    auto all = readText(obj, {}, true, false);
    EXPECT_NE(all.trace.find("beginShape 1 other"), std::string::npos) << all.trace;
    auto first = readText(obj, {}, true, true);
    EXPECT_EQ(first.trace.find("other"), std::string::npos) << first.trace;
    EXPECT_NE(first.trace.find("beginGroup 1 top\nbeginGroup 1 mid\nbeginShape 1 leaf\n"), std::string::npos)
        << first.trace;
}

} // namespace
