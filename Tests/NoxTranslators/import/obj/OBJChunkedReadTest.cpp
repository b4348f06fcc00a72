// A read in chunks, on one thread or several, against the same file read line
// by line through the line handler: the same result, the same callbacks in
// the same order and the same log lines, for inputs whose statements, errors
// and line ends fall across chunk boundaries. Tiny chunks put a boundary
// between nearly every pair of bytes of these small fixtures.
#include "ObjTestUtil.h"

#include "NoxServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Outcome {
    bool ok = false;
    std::string trace;
    std::vector<std::string> log;
};

Outcome readWith(const std::filesystem::path& path, const OBJParser::Tuning& tuning)
{
    NoxSdkLog::clear();
    RecordingOBJFormat format;
    OBJParser parser(format);
    parser.setTuning(tuning);
    Outcome o;
    o.ok = parser.parseFile(path.string().c_str(), false, false, true);
    o.trace = format.joined();
    o.log = NoxSdkLog::getLines();
    NoxSdkLog::clear();
    return o;
}

std::string repeated(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// Little-endian UTF-16 with its byte-order mark.
std::string utf16(const std::string& ascii)
{
    std::string out = "\xFF\xFE";
    for (char c : ascii)
        out += std::string{c, '\0'};
    return out;
}

struct ChunkCase {
    const char* name;
    std::string obj;
    std::size_t maxLine = 0;
};

void PrintTo(const ChunkCase& c, std::ostream* os)
{
    *os << c.name;
}

const std::string kSquare = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\n";

class ChunkedRead : public ::testing::TestWithParam<ChunkCase> {};

TEST_P(ChunkedRead, MatchesTheLineByLineRead)
{
    const ChunkCase& c = GetParam();
    objtest::Files files;
    files.write("m.mtl", "newmtl red\nKd 1 0 0\nnewmtl blue\nKd 0 0 1\n");
    const auto path = files.write("s.obj", c.obj);
    OBJParser::Tuning reference;
    reference.lineByLine = true;
    reference.maxLine = c.maxLine;
    const Outcome expected = readWith(path, reference);
    for (std::size_t chunk : {std::size_t(1), std::size_t(2), std::size_t(3), std::size_t(7), std::size_t(16),
                              std::size_t(61), std::size_t(4096)})
        for (int threads : {1, 3}) {
            OBJParser::Tuning t;
            t.chunkBytes = chunk;
            t.threads = threads;
            t.maxLine = c.maxLine;
            const Outcome got = readWith(path, t);
            SCOPED_TRACE("chunks of " + std::to_string(chunk) + " bytes on " + std::to_string(threads) +
                         " threads");
            EXPECT_EQ(got.ok, expected.ok);
            EXPECT_EQ(got.trace, expected.trace);
            EXPECT_EQ(got.log, expected.log);
        }
}

INSTANTIATE_TEST_SUITE_P(
    Obj, ChunkedRead,
    ::testing::Values(
        // Indices counting back reach vertices of earlier chunks; 0 and
        // indices past the end address nothing.
        ChunkCase{"IndicesCountingBack",
                  kSquare + repeated("v 2 2 2\nvt 0.5 0.5\nf -1/-1 -2/-2 -3/-3\nf -4//1 1//2 -2//-1\n", 5) +
                      "f 0 1 2\nf 1/-9 2/1 3/99\nl -1 -2\np -3\nf -60 1 2\n"},
        ChunkCase{"AllVertexForms",
                  kSquare + "vn 0 0 1\nf 1 2 3\nf 1/1 2/2 3/3\nf 1//1 2//1 3//1\nf 1/1/1 2/2/1 3/3/1 4/1/1\n"
                            "f 1/1 2/2 3/3/1\nf  1   2\t3 \nv 1 2 3 0.5\nvt 0.25\nvt 1 2 3\nf 5/4 1/5 2/1\n"},
        // Errors spread over the file, more than the log says one by one.
        ChunkCase{"ErrorsInLaterChunks",
                  kSquare + "f 1 2 3\n" + repeated("v 1 2\nvt\nvn 1\nf 1/x\nf\n", 6) + "f 2 3 4\ng tail\nf 1 2 3\n"},
        ChunkCase{"NothingReadableFails", "v 1\nf x\nvn\n# c\nvt\n"},
        ChunkCase{"NulInALaterChunkStopsTheRead",
                  kSquare + std::string("# a\0b\nf 1 2 3\n", 14) + repeated("v 1 2 3\n", 5) +
                      std::string("f 1 2\0 3\nf 1 2 3\nv 1\n", 21)},
        ChunkCase{"LineLongerThanAChunk",
                  kSquare + "g " + std::string(300, 'n') + "\nf" + repeated(" 1/1 2/2 3/3 4/3", 40) + "\nf 1 2 3\n"},
        ChunkCase{"CrLfAndLoneCr", "v 0 0 0\r\nv 1 0 0\r\r\nv 1 1 0\rvt 1 1\r\nf 1/1 2/1 3/1\r\ng a b\rf 1 2 3\r\nl 1 2\r"},
        ChunkCase{"NoFinalLineEnd", kSquare + "f 1 2 3\nf 1 2 -1"},
        ChunkCase{"NoFinalLineEndAfterAnError", kSquare + "f 1 2 3\nv 1"},
        // A backslash joins the next line to an index list or knot list: the
        // joined lines may lie in later chunks, and their statements are not
        // read on their own.
        ChunkCase{"ContinuationLines",
                  kSquare + "f 1 2 \\\n3 4\nf 1/1 \\\n  2/2 \\\n3/3\nf 1 \\\nv 9 9 9\nf 1 2 3 \\\n\n\n4\n"
                            "vp 0 0\nvp 1 0\ncstype bspline\ndeg 1\ncurv 0 1 1 \\\n2\nparm u 0 \\\n0 1 1\nend\n"
                            "l 1 \\\n2 3\np 1 \\\n2\nf 1 2 3\nf 1 2 \\"},
        ChunkCase{"GroupsMaterialsAndObjects",
                  "mtllib m.mtl\n" + kSquare + "f 1 2 3\ng a\nusemtl red\nf 1 2 3\nusemtl blue\nf 2 3 4\no named\n"
                  "g a b\nf 1 3 4\nusemtl red\nl 1 2\ng a\nf 4 3 2\ns 1\nmg 1\nusemtl nosuch\nf 1 2 4\n"},
        // Face sets made ready on the replay's threads, sent in order: the
        // default UV that texture indices addressing none get is appended by
        // the first face set in the scene's order that needs it (one index
        // past the list among them), faces with bad points are dropped
        // inside material runs.
        ChunkCase{"DefaultUVAndDroppedFacesAcrossFaceSets",
                  "mtllib m.mtl\n" + kSquare + "g a\nf 1/1 2/2 3/3\ng b\nusemtl red\nf 1/1 2/9 3/3\nusemtl blue\n"
                  "f 1/4 2/2 3/3\nf 9/1 2/2 3/3\nf 2/2 3/3 4/1\ng c\nf 1/4 2/1 3/2\nf 1/-1 2/-2 3/-3\ng d\nf 1 2 3\n"
                  "f 4/1 3/2 2/3\ng e\nf 2/2 3/3 4/5\ng a\nf 3/3 4/4 1/1\n"},
        ChunkCase{"FreeFormGeometry",
                  "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nvp 0 0\nvp 1 0\nvp 1 1\ncstype bspline\ndeg 1\n"
                  "curv2 1 2 3 1\nparm u 0 0 1 2 3 3\nend\ndeg 1 1\nsurf 0 1 0 1 1 2 3 4\nparm u 0 0 1 1\n"
                  "parm v 0 0 1 1\ntrim 0 1 1\nend\ncstype rat bspline\ndeg 1\ncurv 0 1 1 2\nparm u 0 0 1 1\nend\n"},
        ChunkCase{"KeywordsAfterBlanksAndLongerKeywords",
                  "  v 0 0 0\n\tv 1 0 0\nvertex 1 1 0\nvt0.5 0.5\nvn 1 0 0\nfo 1/1 2/1 3/1\n  f 1 2 3\n#f 1 2\n"},
        // Lines past the cap are dropped and counted, in the chunks and by
        // the reader (a line longer than the reader's block).
        ChunkCase{"LongLinesDropped", kSquare + "f 1 2 3 4 1 2 3 4 1 2\ng " + std::string(40, 'x') + "\nf 1 2 3\n",
                  24},
        ChunkCase{"LongLineWithNulDropped", kSquare + "f 1 2 3\n# " + std::string(30, '\0') + "\nf 2 3 4\n", 24},
        // Numbers and corners next to the shapes the fast scanners take:
        // eight and nine digits, signs, blanks inside a corner, characters
        // glued behind, exponents, two points.
        ChunkCase{"NumbersBesideThePlainShapes",
                  kSquare + "v 1.5e3 -.5 +2\nv 0.1234567890123 1. -0\nv 1.2.3 4\nv 1-2 3 4\nv -12345678.12345678 "
                            "123456789.5 0.000000001\nv\t1\t2\t3\nvt 5.x 1\nvt 1E-3 -1e+2\n"
                            "f 1/1/1 2/2/2 00000003/003/3\nf 1/1/1 2/2/2 12345678/1/1\nf 1/1/1 2/2/2 123456789/1/1\n"
                            "f 1/1/1 2/ 2/2 3/3/3\nf +1/1/1 2/2/-1 3/3/3\nf 1/1/1 2/2/2x 3/3/3\nf 1/1/1\t2/2/2 3/3/3\n"
                            "f 1/1/1 2/2/2 3/3/300000000000000000000000000000\nf 4/4/4 1/1/1 2/2/2\n"},
        ChunkCase{"Utf16Text", utf16("v 1 2 3\r\nvt 1 1\nf 1/1 1/1 1/1\n")},
        // Lines on both sides of 16, 32 and 64 bytes, which the parser reads
        // in one step, and index lists past 64 bytes in every format.
        ChunkCase{"LinesAroundTheParsersSteps",
                  kSquare + "v 0.1 0.2 0.3\nv 1.234567 2.345678 3.456789 0.5\nv 12345678.1234567 -1234567.1234567 "
                            "1234567.1234567\nv -12345678.12345678 -12345678.12345678 -12345678.12345678 0.25\n"
                            "vt 0.12345678 0.87654321 0.5\n" +
                      "f" + repeated(" 4/4/4", 12) + "\nf" + repeated(" 1//2", 16) + "\nf" + repeated(" 3/2", 17) +
                      "\nf" + repeated(" 2", 40) + "\nf" + repeated(" 1234567/1234567/1234567", 4) +
                      "\nf 1/1/1 2/2/2 3/3/3" + std::string(60, ' ') + "4/4/4\nf 1/1/1" + repeated(" 2/2/2", 10) +
                      " 3/3/33333333x\n"},
        // The first corner sets the list's format; corners after it in
        // another format, or with signs, end or spoil the list.
        ChunkCase{"FirstCornerSetsTheFormat",
                  kSquare + "f 1/-1/1 2/-1/2 3/-1/3\nf 1/2 3/4 4/1\nf 1//2/3 4//1\nf 1/1/1 2//2 3/3/3\n"
                            "f 1 2/2 3\nf 1//1 2/2/2 3//3\nf 1/1 2/2/2 3/3\nf 1 -2 +3\nf 00000001 2 3\n"
                            "f 1/1/1\t2/2/2 3/3/3\r\nf\t1 2 3\r\nf 1/1/1 2/2/2 3/3/3\\\r\n4/4/4\n"},
        // A NUL inside a number or an index list far into a line stops the
        // read as anywhere else.
        ChunkCase{"NulInsideAVertexLine",
                  kSquare + "f 1 2 3\n" + repeated("v 1 2 3\n", 8) + std::string("v 1.5 2.\0 3\nf 1 2 3\n", 20)},
        ChunkCase{"NulLateInAnIndexList",
                  kSquare + "f 1 2 3\n" + std::string("f 1/1/1 2/2/2 3/3/3 4/4/4 1/1/1 2/2/2 3/3/3 4/4/4 1/1/1 2/\0/2\n", 62) +
                      "f 2 3 4\n"},
        ChunkCase{"WeightsFromALaterVertex",
                  repeated("v 1 2 3\n", 5) + "v 1 2 3 0.5\nv 4 5 6\nv 1 2 3 2 9\nf 1 2 3\nf 4 5 6\nf -1 -2 -3\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The default tuning picks one thread for small texts and a few for large
// ones, never more than the machine has.
TEST(ChunkedReadThreads, FollowTheTextSize)
{
    EXPECT_EQ(OBJParser::threadsFor(0), 1);
    EXPECT_EQ(OBJParser::threadsFor(1000), 1);
    const int big = OBJParser::threadsFor(std::size_t(1) << 30);
    EXPECT_GE(big, 1);
    EXPECT_LE(unsigned(big), std::max(1u, std::thread::hardware_concurrency()));
}

} // namespace
