// The chunk parser's numbers against the bounded scanners (which read as
// strtof does), bit for bit: the trace of a read prints floats to six digits
// only. Random vertex lines of every length up to past the parser's
// 64-byte window, numbers of the shapes its masks take and of those beside
// them, each line at every position near the end of the text.
#include "import/obj/OBJParser.h"
#include "import/obj/ObjChunk.h"
#include "import/obj/TextScan.h"
#include "import/obj/KeywordParser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

KeywordParser objKeywords()
{
    KeywordParser k;
    k.addKeywords(OBJParser::s_objKeywords, OBJParser::kKeywordCount);
    return k;
}

std::string randomNumber(std::mt19937& rng)
{
    std::uniform_int_distribution<int> digits(0, 10), pick(0, 99), digit(0, 9);
    std::string s;
    const int sign = pick(rng);
    if (sign < 30)
        s += '-';
    else if (sign < 33)
        s += '+';
    const int whole = digits(rng), fraction = digits(rng);
    for (int i = 0; i < whole; ++i)
        s += char('0' + digit(rng));
    if (pick(rng) < 85) {
        s += '.';
        for (int i = 0; i < fraction; ++i)
            s += char('0' + digit(rng));
    }
    const int tail = pick(rng);
    if (tail < 5)
        s += "e" + std::to_string(digit(rng) - 5);
    else if (tail < 7)
        s += "E+1";
    else if (tail < 8)
        s += "x";
    else if (tail < 9)
        s += ".5";
    return s;
}

std::string randomGap(std::mt19937& rng)
{
    std::uniform_int_distribution<int> pick(0, 99);
    const int g = pick(rng);
    return g < 80 ? " " : g < 90 ? "   " : g < 95 ? "\t" : g < 98 ? " \t " : "";
}

TEST(ObjChunk, VertexNumbersReadAsTheBoundedScanner)
{
    const KeywordParser keywords = objKeywords();
    const ObjChunkParser parser(keywords, 4096);
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> count(0, 5), kind(0, 2), ending(0, 9);
    for (int round = 0; round < 40000; ++round) {
        const char* keyword = kind(rng) == 0 ? "vt" : "v";
        std::string line = keyword;
        const int n = count(rng);
        for (int i = 0; i < n; ++i)
            line += (i == 0 ? " " : "") + randomGap(rng) + randomNumber(rng);
        if (ending(rng) == 0)
            line += "  ";
        line += ending(rng) < 2 ? "\r\n" : "\n";
        // Empty lines behind it put its start anywhere near the text's end,
        // where the parser reads in smaller steps.
        std::string text = line + std::string(std::size_t(round % 40), '\n');
        const std::size_t length = text.size();
        text += std::string(40, '7'); // the line reader's padding: digits must not be taken
        ObjChunk chunk;
        chunk.begin = text.data();
        chunk.end = text.data() + length;
        parser.parse(chunk);

        const char* rest = chunk.begin + std::strlen(keyword);
        const char* eol = std::strpbrk(rest, "\r\n");
        float want[4] = {0, 0, 0, 0};
        const bool isVertex = keyword[1] == 0;
        const int got = objscan::scanFloats(rest, eol + 1, want, isVertex ? 4 : 3);
        SCOPED_TRACE(line);
        if (isVertex && (got == 3 || got == 4)) {
            ASSERT_EQ(chunk.xyz.size(), 3u);
            EXPECT_EQ(std::memcmp(chunk.xyz.data(), want, 3 * sizeof(float)), 0)
                << chunk.xyz[0] << " " << chunk.xyz[1] << " " << chunk.xyz[2];
            if (got == 4) {
                ASSERT_EQ(chunk.weights.size(), 1u);
                EXPECT_EQ(std::memcmp(chunk.weights.data(), want + 3, sizeof(float)), 0) << chunk.weights[0];
            } else {
                EXPECT_TRUE(chunk.weights.empty());
            }
            EXPECT_TRUE(chunk.events.empty());
        } else if (!isVertex && got > 0) {
            ASSERT_EQ(chunk.uvw.size(), 3u);
            EXPECT_EQ(std::memcmp(chunk.uvw.data(), want, 3 * sizeof(float)), 0)
                << chunk.uvw[0] << " " << chunk.uvw[1] << " " << chunk.uvw[2];
            EXPECT_TRUE(chunk.events.empty());
        } else {
            EXPECT_TRUE(chunk.xyz.empty() && chunk.uvw.empty());
            ASSERT_EQ(chunk.events.size(), 1u);
            EXPECT_EQ(chunk.events[0].kind, ObjChunk::kMalformed);
        }
    }
}

// The weights of a chunk start with the first vertex that gives one; those
// before it weigh 1. Normals are counted, checked as the line handler checks
// them.
TEST(ObjChunk, WeightsFromTheFirstThatGivesOneAndNormalsCounted)
{
    const KeywordParser keywords = objKeywords();
    const ObjChunkParser parser(keywords, 4096);
    std::string text = "v 1 2 3\nvn 1 2 3\nv 4 5 6 0.5\nvn 1 2\nv 7 8 9\nvn 1e400 -.5 +2\nvn 1 2 x\n";
    const std::size_t length = text.size();
    text += std::string(40, '\n');
    ObjChunk chunk;
    chunk.begin = text.data();
    chunk.end = text.data() + length;
    parser.parse(chunk);
    EXPECT_EQ(chunk.xyz, (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(chunk.weights, (std::vector<float>{1, 0.5f, 1}));
    EXPECT_EQ(chunk.normals, 2u);
    ASSERT_EQ(chunk.events.size(), 2u);
    EXPECT_EQ(chunk.events[0].kind, ObjChunk::kMalformed);
    EXPECT_EQ(chunk.events[0].vertices, 2u);
    EXPECT_EQ(chunk.events[1].kind, ObjChunk::kMalformed);
    EXPECT_EQ(chunk.events[1].vertices, 3u);
}

} // namespace
