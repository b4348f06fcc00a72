// The OBJ reader's statement rules and error flag, and the faults it mends:
// indices that address nothing, surfaces that do not match their knots, trim
// loops that reference missing curves, continuation lines, number syntax,
// long lines and material-library paths.
#include "ObjTestUtil.h"

#include "import/obj/MTLData.h"
#include "import/obj/OBJ2IlvoData.h"
#include "import/obj/OBJTmpObjects.h"

#include "NoxServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <new>
#include <sys/stat.h>
#include <type_traits>

using objtest::readText;

namespace {

const std::string kSquare = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";

struct LineCase {
    const char* name;
    std::string obj;
    bool ok;
    std::vector<std::string> contains; // lines the trace must hold
    std::vector<std::string> lacks = {};
};

class ObjStatements : public ::testing::TestWithParam<LineCase> {};

TEST_P(ObjStatements, FollowTheirRules)
{
    const LineCase& c = GetParam();
    auto r = readText(c.obj);
    EXPECT_EQ(r.ok, c.ok) << r.trace;
    for (const auto& s : c.contains)
        EXPECT_NE(r.trace.find(s + "\n"), std::string::npos) << "missing: " << s << "\n" << r.trace;
    for (const auto& s : c.lacks)
        EXPECT_EQ(r.trace.find(s), std::string::npos) << "unexpected: " << s << "\n" << r.trace;
}

const std::string kFs = "faceSetIndexedUVs ";

INSTANTIATE_TEST_SUITE_P(
    Obj, ObjStatements,
    ::testing::Values(
        LineCase{"EmptyFile", "", true, {}, {"beginShape"}},
        LineCase{"CommentsAndBlankLinesOnly", "# a\n\n   \n\t\n\r\n# b", true, {}, {"beginShape"}},
        LineCase{"OneValueTextureCoordinate", kSquare + "vt 0.5\nf 1/1 2/1 3/1\n", true,
                 {kFs + "3 [0 0 0 1 0 0 1 1 0] [0 3] [0 1 2] [0 0 0] 1 compact"}},
        LineCase{"FacesWithoutUVsShareOneDefault", kSquare + "f 1 2 3\nf 1 3 4\nvt 0.3 0.3\nf 1/1 2/1 3/1\n", true,
                 {kFs + "4 [0 0 0 1 0 0 1 1 0 0 1 0] [0 3 6 9] [0 1 2 0 2 3 0 1 2] [1 1 1 1 1 1 0 0 0] 2 compact"}},
        LineCase{"FirstVertexFixesTheFormat", kSquare + "vt 0 0\nvt 1 1\nvt 1 0\nf 1/1 2/2 3/3/3\n", true,
                 {kFs + "3 [0 0 0 1 0 0 1 1 0] [0 3] [0 1 2] [0 1 2] 3 compact"}},
        LineCase{"ContinuationLineJoinsTheFace", kSquare + "f 1 2 \\\n3 4\n", true,
                 {kFs + "4 [0 0 0 1 0 0 1 1 0 0 1 0] [0 4] [0 1 2 3] [0 0 0 0] 1 compact"}},
        LineCase{"TabsDoNotSeparateVertices", kSquare + "f 1\t2\t3\n", true, {kFs + "1 [0 0 0] [0 1] [0] [0] 1 compact"}},
        LineCase{"SeveralBlanksSeparateVertices", kSquare + "f  1   2  3   \n", true,
                 {kFs + "3 [0 0 0 1 0 0 1 1 0] [0 3] [0 1 2] [0 0 0] 1 compact"}},
        LineCase{"KeywordMatchesAsPrefix", "vertex 1 2 3\nvt0.5 0.5\nfo 1/1\n", true,
                 {kFs + "1 [1 2 3] [0 1] [0] [0] 1 compact"}},
        LineCase{"VertexWeightIsKept", "v 1 2 3 0.5\ncstype rat bspline\ndeg 0\ncurv 0 1 1\nparm u 0 1\nend\n", true,
                 {"nurbsCurve 0 [0 1] 0 1 1 [1 2 3] [0.5]"}},
        LineCase{"DegreeBeforeCstypeIsIgnored", "v 0 0 0\nv 1 0 0\ndeg 1\ncstype bspline\ncurv 0 1 1 2\nparm u 0 0 1 1\nend\n",
                 true, {"nurbsCurve 0 [0 0 1 1] 0 1 2 [0 0 0 1 0 0] []"}},
        LineCase{"BezierCurvesDoNothingAndClearTheError", "v 1\ncstype bezier\ncurv 0 1 1 2\nparm u 0 1\nend\n", true,
                 {}, {"nurbsCurve"}},
        LineCase{"MalformedFaceThenGoodFaceReads", kSquare + "f x\nf 1 2 3\n", true, {"beginShape 1 default"}},
        LineCase{"MalformedVertexThenGoodFaceReads", kSquare + "v 1 2\nf 1 2 3\n", true, {"beginShape 1 default"}},
        // A malformed statement is skipped wherever it stands; only a file
        // with nothing readable fails.
        LineCase{"MalformedVertexAtTheEndIsSkipped", kSquare + "f 1 2 3\nv 1 2\n", true, {"beginShape 1 default"}},
        LineCase{"MalformedVertexBeforeAFaceIsSkipped", kSquare + "v 1 2\nf 1 2 3\n", true, {"beginShape 1 default"}},
        LineCase{"MalformedNormalAndParameterVertexAreSkipped", kSquare + "vn 1 2\nvp 1\n", true, {}, {"beginShape"}},
        LineCase{"MissingContinuationLineIsSkipped", kSquare + "f 1 2 3 \\\n", true, {}, {"beginShape"}},
        LineCase{"CurveWithoutControlPointsIsSkipped", "cstype bspline\ncurv 0 1\n", true, {}, {"beginShape"}},
        LineCase{"NothingButMalformedStatementsFails", "v 1 2\nf\nvn\n", false, {}, {"beginShape"}},
        LineCase{"NulByteOutsideACommentFails", kSquare + std::string("f 1 2 3\0\n", 9), false, {}, {"beginShape"}},
        LineCase{"NulByteInACommentIsText", kSquare + std::string("# a\0b\nf 1 2 3\n", 14), true,
                 {"beginShape 1 default"}},
        LineCase{"KnotsWithoutAnOpenElementAreIgnored", kSquare + "parm u x y\nf 1 2 3\n", true, {"beginShape 1 default"}},
        LineCase{"MalformedKnotsAreSkipped", "v 0 0 0\ncstype bspline\ncurv 0 1 1\nparm u 0 x\nend\n", true, {}},
        LineCase{"TrimWithoutTripleFailsUnlessLaterCleared", "trim 0 1\n", false, {}},
        LineCase{"UnknownStatementsAreIgnored", kSquare + "xyz 1 2\ns 1\nmg 1\nf 1 2 3\n", true, {"beginShape 1 default"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- mended faults

TEST(ObjMended, IndicesAddressingNothingDropTheirElement)
{
    // 12 and 0 address no vertex and -9 reaches before the first: those faces
    // go; the vt 7 of a kept face gets the default coordinate.
    auto r = readText(kSquare + "vt 0.5 0.5\nf 1 2 12\nf 0 1 2\nf -9 1 2\nf -1/1 1/7 2/1\nl 1 5\nl 2 3\np 0\n");
    ASSERT_TRUE(r.ok);
    EXPECT_NE(r.trace.find(kFs + "3 [0 1 0 0 0 0 1 0 0] [0 3] [0 1 2] [0 1 0] 2 compact\n"), std::string::npos)
        << r.trace;
    EXPECT_NE(r.trace.find("plSet 2 [1 0 0 1 1 0] [0 2]\n"), std::string::npos) << r.trace;
}

TEST(ObjMended, IndexZeroNeverAddressesALaterVertex)
{
    // Counted from the end at the time of the face, 0 would address the
    // vertex defined after it.
    auto r = readText("v 0 0 0\nv 1 0 0\nf 0 1 2\nv 2 0 0\nf 1 2 3\n");
    ASSERT_TRUE(r.ok);
    EXPECT_NE(r.trace.find(kFs + "3 [0 0 0 1 0 0 2 0 0] [0 3] [0 1 2] [0 0 0] 1 compact\n"), std::string::npos)
        << r.trace;
}

TEST(ObjMended, DefaultUVAddedAtReplayWhenNoFaceNeededOne)
{
    auto r = readText(kSquare + "vt 0.5 0.5\nf 1/1 2/9 3/0\n");
    ASSERT_TRUE(r.ok);
    EXPECT_NE(r.trace.find(kFs + "3 [0 0 0 1 0 0 1 1 0] [0 3] [0 1 2] [0 1 1] 2 compact\n"), std::string::npos)
        << r.trace;
}

TEST(ObjMended, SurfaceNotMatchingItsKnotsIsSkipped)
{
    const std::string grid = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\ncstype bspline\n";
    struct Case {
        const char* surface;
        bool sent;
    } cases[] = {
        {"deg 1 1\nsurf 0 1 0 1 1 2 3 4\nparm u 0 0 1 1\nparm v 0 0 1 1\nend\n", true},
        {"deg 1 1\nsurf 0 1 0 1 1 2 3\nparm u 0 0 1 1\nparm v 0 0 1 1\nend\n", false},       // 3 of 2x2
        {"deg 1 1\nsurf 0 1 0 1 1 2 3 4\nparm u 0 0 1 1\nend\n", false},                     // Nv = -2
        {"deg 3 1\nsurf 0 1 0 1 1 2 3 4\nparm u 0 0 1 1\nparm v 0 0 1 1\nend\n", false},     // Nu = 0
        {"deg -3 -3\nsurf 0 1 0 1 1 2 3 4\nparm u 0 0 1 1\nparm v 0 0 1 1\nend\n", false},   // 16 of 4
        {"deg 1 1\nsurf 0 1 0 1 1 2 3 9\nparm u 0 0 1 1\nparm v 0 0 1 1\nend\n", false},     // no vertex 9
    };
    for (const Case& c : cases) {
        auto r = readText(grid + c.surface);
        ASSERT_TRUE(r.ok) << c.surface;
        EXPECT_EQ(r.trace.find("nurbsSurface") != std::string::npos, c.sent) << c.surface << r.trace;
        EXPECT_EQ(r.trace.find("beginTrimmedSurface") != std::string::npos, c.sent) << c.surface;
    }
}

TEST(ObjMended, TrimLoopAnnouncesTheCurvesSent)
{
    auto r = readText("v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nvp 0 0\nvp 1 0\nvp 1 1\n"
                      "cstype bspline\ndeg 1\ncurv2 1 2 3 1\nparm u 0 0 1 2 3 3\nend\n"
                      "curv2 1 2\nend\n"          // no knots
                      "curv2 1 9\nparm u 0 0 1 1\nend\n" // no parameter vertex 9
                      "deg 1 1\nsurf 0 1 0 1 1 2 3 4\nparm u 0 0 1 1\nparm v 0 0 1 1\n"
                      "trim 0 1 1 0 1 2 0 1 3 0 1 7\nhole 0 1 5\nend\n");
    ASSERT_TRUE(r.ok);
    EXPECT_NE(r.trace.find("beginTrimmedSurface 2\nbeginTrimLoop 1\ntrimCurve 1 [0 0 1 2 3 3] 0 3 4 "),
              std::string::npos)
        << r.trace;
    EXPECT_NE(r.trace.find("\nbeginTrimLoop 0\nnurbsSurface"), std::string::npos) << r.trace;
}

TEST(ObjMended, TrimLoopThatMakesNoProgressEnds)
{
    // A vertical tab is white space to the number reader but not to the
    // character sets that walk the text; the loop used to repeat forever.
    auto r = readText("v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\ncstype bspline\ndeg 1 1\nsurf 0 1 0 1 1 2 3 4\n"
                      "parm u 0 0 1 1\nparm v 0 0 1 1\ntrim 0 1 \v3\nend\n");
    EXPECT_TRUE(r.ok);
    EXPECT_NE(r.trace.find("beginTrimmedSurface 1\nbeginTrimLoop 0\n"), std::string::npos) << r.trace;
}

TEST(ObjMended, ManyContinuationLinesJoinWithoutRecursion)
{
    std::string obj = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1";
    const int joins = 200000;
    for (int i = 0; i < joins; ++i)
        obj += " \\\n" + std::to_string(i % 3 + 1);
    obj += "\ncstype bspline\nv 0 0 1\ncurv 0 1 1 2\nparm u 0 \\\n";
    for (int i = 0; i < joins; ++i)
        obj += "0 \\\n";
    obj += "1\nend\n";
    RecordingOBJFormat format;
    format.recordGeometry = false;
    objtest::Files files;
    auto r = objtest::read(files.write("long.obj", obj), true, false, &format);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(format.faceSets, 1);
    EXPECT_EQ(format.faces, 1);
}

// The message about a statement continued on a line the reader had to read
// a new block for showed whatever the reader had put where the statement was.
TEST(ObjMended, ContinuedStatementKeepsItsTextForTheMessage)
{
    NoxSdkLog::clear();
    auto r = readText(kSquare + "f 1 2 \\\n" + std::string(3 << 20, 'y') + "\nf 1 2 3\n");
    ASSERT_TRUE(r.ok);
    const auto& log = NoxSdkLog::getLines();
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.front().find("malformed statement skipped: \"f 1 2 \\\""), std::string::npos) << log.front();
    NoxSdkLog::clear();
}

TEST(ObjMended, NumbersIgnoreTheLocaleAndTakeSignsAndExponents)
{
    // A locale with a decimal comma, when the machine has one.
    const char* locales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "C.UTF-8"};
    std::string before = std::setlocale(LC_NUMERIC, nullptr);
    for (const char* l : locales)
        if (std::setlocale(LC_NUMERIC, l))
            break;
    auto r = readText("v +1.5 -2.e1 3.1e-1\nv 1E2 +.5 -0\nv 1e40 -1e40 1e-50\nf 1 2 3\n");
    std::setlocale(LC_NUMERIC, before.c_str());
    ASSERT_TRUE(r.ok);
    EXPECT_NE(r.trace.find(kFs + "3 [1.5 -20 0.31 100 0.5 -0 inf -inf 0] "), std::string::npos) << r.trace;
}

TEST(ObjMended, LongNamesAndLinesHaveNoLimit)
{
    const std::string longName(300000, 'n');
    std::string face = "f";
    for (int i = 0; i < 100000; ++i)
        face += " " + std::to_string(i % 4 + 1);
    auto r = readText(kSquare + "g " + longName + "\nusemtl " + longName + "\n" + face + "\n");
    ASSERT_TRUE(r.ok);
    EXPECT_NE(r.trace.find("beginShape 1 " + longName + "\n"), std::string::npos);
    EXPECT_NE(r.trace.find("materialItem 0 '" + longName + "'"), std::string::npos);
}

TEST(ObjMended, MaterialLibraryPaths)
{
    objtest::Files files;
    files.write("lib/red.mtl", "newmtl red\nKd 1 0 0\n");
    files.write("outside.mtl", "newmtl out\nKd 0 1 0\n");
    const std::string absolute = (files.dir / "lib" / "red.mtl").string();
    // An absolute path is read as given; a name that climbs out of the scene
    // file's folder is refused even though the file exists.
    auto scene = files.write("scenes/s.obj", "mtllib " + absolute + " ../outside.mtl\nmtllib sub/../../outside.mtl\n"
                                             "v 0 0 0\nusemtl red\nusemtl out\np 1\n");
    auto r = objtest::read(scene);
    ASSERT_TRUE(r.ok);
    EXPECT_NE(r.trace.find("materialItem 0 'red' [1 0 0 -1]"), std::string::npos) << r.trace;
    EXPECT_NE(r.trace.find("materialItem 1 'out' [0.2 0.2 0.2 0.2]"), std::string::npos) << r.trace;
}

// A library or texture name that is a FIFO or a device is not read: the
// FIFO blocked the read, /dev/zero grew the line buffer without end.
TEST(ObjMended, LibrariesAndTexturesMustBeRegularFiles)
{
    objtest::Files files;
    const auto fifo = files.dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    files.write("lib.mtl", "newmtl t\nmap_Kd " + fifo.string() + "\n");
    auto r = objtest::read(files.write("s.obj", "mtllib pipe /dev/zero lib.mtl\nv 0 0 0\nusemtl t\np 1\n"));
    ASSERT_TRUE(r.ok);
    EXPECT_NE(r.trace.find("materialItem 0 't'"), std::string::npos) << r.trace;
}

TEST(ObjMended, GroupPathsHaveABoundedDepth)
{
    auto path = [](int depth) {
        std::string g = "g";
        for (int i = 0; i < depth; ++i)
            g += " n" + std::to_string(i);
        return g + "\n";
    };
    // The deepest path allowed is replayed (without recursion); a deeper one
    // is a malformed line: skipped.
    RecordingOBJFormat format;
    format.recordGeometry = false;
    objtest::Files files;
    auto r = objtest::read(files.write("deep.obj", kSquare + path(OBJParser::kMaxGroupDepth) + "f 1 2 3\n"), true,
                           false, &format);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(std::count(format.trace.begin(), format.trace.end(), "endGroup"), OBJParser::kMaxGroupDepth - 1);
    EXPECT_TRUE(readText(kSquare + "f 1 2 3\n" + path(OBJParser::kMaxGroupDepth + 1)).ok);
    auto later = readText(kSquare + path(OBJParser::kMaxGroupDepth + 1) + "f 1 2 3\n");
    ASSERT_TRUE(later.ok);
    EXPECT_NE(later.trace.find("beginShape 1 default\n"), std::string::npos);
}

TEST(ObjMended, CollectorAndObjectsAreNotCopyable)
{
    static_assert(!std::is_copy_constructible_v<OBJ2IlvoData> && !std::is_copy_assignable_v<OBJ2IlvoData>);
    static_assert(!std::is_copy_constructible_v<TmpFaceSet> && !std::is_copy_assignable_v<OBJGroup>);
    static_assert(!std::is_copy_constructible_v<MTLData> && !std::is_copy_constructible_v<Material>);
    static_assert(!std::is_copy_constructible_v<OBJParser>);
}

// Many groups, materials and objects: the lookups are by name, not by scan,
// so this reads at once (the benchmark measures the cost).
TEST(ObjMended, ManyGroupsAndMaterials)
{
    std::string obj = kSquare;
    const int n = 20000;
    for (int i = 0; i < n; ++i)
        obj += "g g" + std::to_string(i) + "\nusemtl m" + std::to_string(i) + "\nf 1 2 3\nusemtl m" +
               std::to_string(i + 1) + "\nl 1 2\nusemtl m" + std::to_string(i) + "\nl 2 3\n";
    RecordingOBJFormat format;
    format.recordGeometry = false;
    objtest::Files files;
    auto r = objtest::read(files.write("many.obj", obj), true, false, &format);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(format.faceSets, n);
    EXPECT_EQ(format.lines, 2 * n);
    EXPECT_EQ(format.shapes, 3 * n);
}

} // namespace

namespace {

// A builder that runs out of memory when a face set reaches it, on the
// caller's thread or on the reader's threads.
class OutOfMemoryFormat : public RecordingOBJFormat {
public:
    explicit OutOfMemoryFormat(bool onThreads) : m_onThreads(onThreads) {}
    mutable std::atomic<int> thrown{0};

    bool takeFaceSet(FaceSetArrays& arrays) override
    {
        if (!m_onThreads) {
            ++thrown;
            throw std::bad_alloc();
        }
        return RecordingOBJFormat::takeFaceSet(arrays);
    }
    void readyFaceSet(FaceSetArrays&) const override
    {
        if (m_onThreads) {
            ++thrown;
            throw std::bad_alloc();
        }
    }

private:
    bool m_onThreads;
};

} // namespace

TEST(ObjOutOfMemory, FailsTheReadWithALogLineInsteadOfThrowing)
{
    std::string text;
    for (int g = 0; g < 4; ++g) {
        text += "g part" + std::to_string(g) + "\n";
        for (int i = 0; i < 50; ++i)
            text += "v " + std::to_string(i) + " 1 2\n";
        text += "f -1 -2 -3\nf -4 -5 -6\n";
    }
    struct Case {
        const char* name;
        bool onThreads;
        int threads;
        bool lineByLine;
    };
    for (const Case& c : {Case{"caller, line by line", false, 1, true}, Case{"caller, 3 threads", false, 3, false},
                          Case{"reader's threads", true, 3, false}}) {
        SCOPED_TRACE(c.name);
        NoxSdkLog::clear();
        OutOfMemoryFormat format(c.onThreads);
        OBJParser parser(format);
        OBJParser::Tuning tuning;
        tuning.threads = c.threads;
        tuning.chunkBytes = c.lineByLine ? 0 : 64;
        tuning.lineByLine = c.lineByLine;
        parser.setTuning(tuning);
        bool ok = true;
        EXPECT_NO_THROW(ok = parser.parseBuffer(text, "", false, false, false));
        ASSERT_GT(format.thrown.load(), 0);
        EXPECT_FALSE(ok);
        const auto lines = NoxSdkLog::getLines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), "OBJ: not enough memory to read the file"), lines.end());
        NoxSdkLog::clear();
    }
}
