// The Illustrator and EPS reader on hand-written files: path operators and
// their pieces, painting, the prolog and setup, refusals, hostile lines and
// numbers, and the file names it opens.
#include "AiTestUtil.h"

#include "NoxServices.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

using aitest::Curve;
using aitest::eps;

// Feeds short Illustrator texts and files to the reader and compares the curves, messages and log
// lines that come back. The table-driven cases wrap a body with eps, read it with aitest::readText
// and match each curve in the order painted. The remaining tests cover the header, the unpainted
// paths, the number locale and the file lookup, the last through a parser and recorder of its own.
// The log and the C locale are process-wide, so the tests that use them clear or restore them.
struct Case {
    const char* name;
    std::string body;
    // Points are x, y, z triples. Starts holds the first point of each piece and ends with the
    // point count; kinds runs parallel to it, 1 for a Bezier piece and 0 otherwise.
    std::vector<Curve> expected;
};

// LineThenCurve shows the layout: the line takes points 0 and 1, the curve repeats (5, 0) as point
// 2 and adds its two controls, and its end is point 5 in a piece of its own, so starts is 0, 2, 5,
// 6. A curve that follows such a one-point piece turns it into the Bezier without repeating the
// point. Closed is expected where the last point equals the first, not because of the operator s.
const Case kCases[] = {
    {"ClosedSquare", "0 0 m\n10 0 l\n10 10 l\n0 0 l\nS\n",
     {{{0, 0, 0, 10, 0, 0, 10, 10, 0, 0, 0, 0}, {0, 4}, {0, 0}, true}}},
    {"SinglePointPieceBecomesTheBezier", "0 0 m\n1 1 2 2 3 0 c\nS\n",
     {{{0, 0, 0, 1, 1, 0, 2, 2, 0, 3, 0, 0}, {0, 3, 4}, {1, 0, 0}, false}}},
    {"LineThenCurve", "0 0 m\n5 0 l\n6 1 7 1 8 0 c\nn\n",
     {{{0, 0, 0, 5, 0, 0, 5, 0, 0, 6, 1, 0, 7, 1, 0, 8, 0, 0}, {0, 2, 5, 6}, {0, 1, 0, 0}, false}}},
    {"VTakesTheCurrentPointAsFirstControl", "0 0 m\n2 2 3 0 v\nf\n",
     {{{0, 0, 0, 0, 0, 0, 2, 2, 0, 3, 0, 0}, {0, 3, 4}, {1, 0, 0}, false}}},
    {"YTakesTheEndAsSecondControl", "0 0 m\n1 1 3 0 y\nF\n",
     {{{0, 0, 0, 1, 1, 0, 3, 0, 0, 3, 0, 0}, {0, 3, 4}, {1, 0, 0}, false}}},
    {"CloseStrokeEndsThePath", "0 0 m\n4 0 l\ns\n", {{{0, 0, 0, 4, 0, 0}, {0, 2}, {0, 0}, false}}},
    {"UpperCaseOperators", "0 0 M\n4 0 L\n1 1 2 2 3 3 C\nB\n",
     {{{0, 0, 0, 4, 0, 0, 4, 0, 0, 1, 1, 0, 2, 2, 0, 3, 3, 0}, {0, 2, 5, 6}, {0, 1, 0, 0}, false}}},
    {"EveryPaintingOperator", "0 0 m\n1 0 l\nB\n0 0 m\n1 0 l\nb\n0 0 m\n1 0 l\nN\n0 0 m\n1 0 l\nf\n",
     {{{0, 0, 0, 1, 0, 0}, {0, 2}, {0, 0}, false},
      {{0, 0, 0, 1, 0, 0}, {0, 2}, {0, 0}, false},
      {{0, 0, 0, 1, 0, 0}, {0, 2}, {0, 0}, false},
      {{0, 0, 0, 1, 0, 0}, {0, 2}, {0, 0}, false}}},
    // Painting twice, or a lone moveto, sends nothing.
    {"EmptySetsAreNotSent", "0 0 m\n1 0 l\nS\nS\n5 5 m\nf\n", {{{0, 0, 0, 1, 0, 0}, {0, 2}, {0, 0}, false}}},
    {"OperatorGluedToItsOperandIsIgnored", "0 0 m\n10 0l\n5 5 l\nS\n",
     {{{0, 0, 0, 5, 5, 0}, {0, 2}, {0, 0}, false}}},
    {"PathOperatorsWithoutAPathAreIgnored", "1 1 l\n1 2 3 4 5 6 c\n1 1 2 2 v\n0 0 m\n1 0 l\nS\n7 7 l\nS\n",
     {{{0, 0, 0, 1, 0, 0}, {0, 2}, {0, 0}, false}}},
    // Each line reads its own operands: what it lacks is 0, never the value
    // of an earlier line.
    {"MissingOperandsAreZero", "3 4 m\n5 l\n9 9 9 9 9 9 c\n1 c\nS\n",
     {{{3, 4, 0, 5, 0, 0, 5, 0, 0, 9, 9, 0, 9, 9, 0, 9, 9, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0},
       {0, 2, 5, 8, 9},
       {0, 1, 1, 0, 0},
       false}}},
    {"NumbersOfEveryForm", "+1.5 -2e1 m\n.25 1E-1 l\nS\n", {{{1.5f, -20, 0, 0.25f, 0.1f, 0}, {0, 2}, {0, 0}, false}}},
    {"NotANumberAndInfinityAreZero", "nan inf m\n1e999 2 l\nS\n", {{{0, 0, 0, 0, 0, 0}, {0, 2}, {0, 0}, true}}},
    {"CommentsAndOtherOperatorsAreSkipped",
     "%0 0 m\n0 0 m\n0 0 0 1 k\n*u\n1 0 l\n[]0 d\n0 D\n1 D\nu\nU\n*U\n2 0 l\nf\n",
     {{{0, 0, 0, 1, 0, 0, 2, 0, 0}, {0, 3}, {0, 0}, false}}},
    {"CarriageReturnsEndLines", "0 0 m\r1 0 l\r\n2 0 l\rS\r", {{{0, 0, 0, 1, 0, 0, 2, 0, 0}, {0, 3}, {0, 0}, false}}},
    {"LastLineWithoutLineFeed", "0 0 m\n1 0 l\nS", {{{0, 0, 0, 1, 0, 0}, {0, 2}, {0, 0}, false}}},
    {"TabsAndTrailingBlanks", "0\t0\tm  \n1 0\tl\t\nS   \n", {{{0, 0, 0, 1, 0, 0}, {0, 2}, {0, 0}, false}}},
    // A line far longer than any buffer: its operands at the start, its
    // operator at the end.
    {"LongLinesAreReadWhole", "1 2 m\n3 4" + std::string(100000, ' ') + "l\n" + std::string(9000, 'x') + "\nS\n",
     {{{1, 2, 0, 3, 4, 0}, {0, 2}, {0, 0}, false}}},
};

class Paths : public ::testing::TestWithParam<Case> {};

TEST_P(Paths, Trace)
{
    const Case& c = GetParam();
    const auto r = aitest::readText(eps(c.body));
    ASSERT_TRUE(r.ok) << r.message;
    // Fatal on purpose, because the loop indexes the read curves by the expected count.
    ASSERT_EQ(r.curves.size(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
        // Compared exactly, without a tolerance, so 1E-1 has to become the same float as 0.1f.
        EXPECT_EQ(r.curves[i].points, c.expected[i].points) << i;
        EXPECT_EQ(r.curves[i].starts, c.expected[i].starts) << i;
        EXPECT_EQ(r.curves[i].kinds, c.expected[i].kinds) << i;
        EXPECT_EQ(r.curves[i].closed, c.expected[i].closed) << i;
    }
}

// The case name becomes part of the test name, so it must be unique and hold letters, digits and
// underscores alone.
INSTANTIATE_TEST_SUITE_P(IllustratorParser, Paths, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IllustratorParser, PrologAndSetupHoldNoPaths)
{
    // The paths before the end of the setup reach x = 1 and the one after it x = 2, so the x of
    // the second point tells which was read.
    const std::string withPaths = "%!PS-Adobe-3.0\n0 0 m\n1 0 l\nS\n%%EndProlog\n0 0 m\n1 0 l\nS\n%%EndSetup\n";
    auto r = aitest::readText(withPaths + "0 0 m\n2 0 l\nS\n");
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.curves.size(), 1u);
    EXPECT_EQ(r.curves[0].points[3], 2);
    // No end of setup: no path is read, and that is no error.
    r = aitest::readText("%!PS-Adobe-3.0\n%%EndProlog\n0 0 m\n1 0 l\nS\n");
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.curves.empty());
}

TEST(IllustratorParser, RefusalsGiveTheirMessages)
{
    // The bare prefix is accepted. The others fail because they are empty, have another header,
    // start with a line feed or stop one letter short.
    for (const std::string& text : {std::string(""), std::string("%!PS-Adobe"), std::string("%!PS\n0 0 m\n"),
                                    std::string("\n%!PS-Adobe-3.0\n"), std::string("%!PS-Adob")}) {
        const auto r = aitest::readText(text);
        // With position 0, rfind tests the start of the text alone, so the header behind a line
        // feed does not count.
        if (text.rfind("%!PS-Adobe", 0) == 0) {
            EXPECT_TRUE(r.ok) << text;
            continue;
        }
        EXPECT_FALSE(r.ok) << text;
        EXPECT_EQ(r.message, "Not a valid EPS file\n") << text;
    }
}

TEST(IllustratorParser, UnpaintedPathsLeaveALogLine)
{
    // The test expects an exact number of lines, so anything logged earlier has to go first.
    NoxSdkLog::clear();
    // The first path is dropped by the moveto to (5, 5) and the last by the end of the text; each
    // leaves one line, and only the middle one is painted.
    const auto r = aitest::readText(eps("0 0 m\n1 0 l\n5 5 m\n6 6 l\nS\n7 7 m\n8 8 l\n"));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.curves.size(), 1u);
    EXPECT_EQ(NoxSdkLog::getLines().size(), 2u);
}

TEST(IllustratorParser, NumbersReadTheSameInACommaLocale)
{
    const char* before = std::setlocale(LC_ALL, nullptr);
    // Copied at once, since a later setlocale may overwrite the string it returned.
    const std::string saved = before ? before : "C";
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no comma-decimal locale installed (Debian locales)";
    const auto r = aitest::readText(eps("1.5 2.25 m\n3,5 4 l\nS\n"));
    // Restored before the assertions, since a failing ASSERT leaves the test and would pass the
    // comma locale on to later ones.
    std::setlocale(LC_ALL, saved.c_str());
    ASSERT_EQ(r.curves.size(), 1u);
    // A locale-aware conversion would stop at the point in 1.5. The operand 3,5 reads as 3 even
    // here, and y becomes 0 rather than the 4 that follows.
    EXPECT_EQ(r.curves[0].points, (std::vector<float>{1.5f, 2.25f, 0, 3, 0, 0}));
}

TEST(IllustratorParser, FileNames)
{
    const auto dir = noxtest::tempDir();
    const std::string body = eps("0 0 m\n1 0 l\nS\n");
    noxtest::writeFileBytes(dir / "given.eps", body);
    noxtest::writeFileBytes(dir / "plain.ai", body);
    // The extension is appended to the whole name and does not replace .eps, so other.eps finds
    // this one.
    noxtest::writeFileBytes(dir / "other.eps.ai", body);
    struct Name {
        const char* path;
        bool ok;
    };
    // As given when that file exists, else with ".ai".
    for (const Name n : {Name{"given.eps", true}, Name{"plain.ai", true}, Name{"plain", true},
                         Name{"other.eps", true}, Name{"missing.eps", false}, Name{"", false}}) {
        aitest::RecordingIllustrator rec;
        IllustratorParser parser(rec);
        // The empty name yields the folder itself, which must be refused too. The string is kept
        // in a variable so that its c_str stays valid.
        const std::string p = (dir / n.path).string();
        EXPECT_EQ(parser.parseFile(p.c_str()), n.ok) << n.path;
        // A fresh recorder for each name makes this the count of one file; a refused one must send
        // no curve.
        EXPECT_EQ(rec.curves.size(), n.ok ? 1u : 0u) << n.path;
        if (!n.ok) {
            EXPECT_STREQ(parser.getErrorMessage(), "Cannot open given file\n") << n.path;
        }
    }
    // A folder is no file.
    aitest::RecordingIllustrator rec;
    IllustratorParser parser(rec);
    EXPECT_FALSE(parser.parseFile(dir.string().c_str()));
}

} // namespace
