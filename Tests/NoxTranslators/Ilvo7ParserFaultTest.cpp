// Broken and hostile files: each case reads to its end with the message and
// result the reader owes, never a crash, hang or huge allocation.
#include "Ilvo7Parser.h"
#include "NativeFixtures.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using noxtest::parseNative;
using W = NativeFixtureWriter;

std::string be32(std::int32_t v)
{
    const auto u = std::uint32_t(v);
    return {char(u >> 24), char(u >> 16), char(u >> 8), char(u)};
}

std::string file(bool clear, const std::function<void(W&)>& body, bool eof = true)
{
    W w(clear);
    body(w);
    if (eof)
        w.eof();
    return w.content();
}

constexpr const char* kInvalid = "Not a valid file\n";

struct Case {
    const char* name;
    std::string bytes;
    bool ok;
    const char* message;
    const char* trace; // after setPath
};

void check(const Case& c)
{
    RecordingFormat f;
    const auto r = parseNative(c.bytes, f);
    EXPECT_EQ(r.ok, c.ok) << c.name;
    EXPECT_EQ(r.message, c.message) << c.name;
    EXPECT_EQ(f.trace(), std::string("setPath(u\"\")\n") + c.trace) << c.name;
    // The same bytes through the scene builder leave a scene the host can use.
    EXPECT_EQ(noxtest::importNative(c.bytes).sceneFault, "") << c.name;
}

TEST(Ilvo7ParserFaults, RecordSizes)
{
    const Case cases[] = {
        {"NegativeSize", file(false, [](W& w) { w.rawRecord("LAYERNUM", -4, be32(1)); }), false, kInvalid, ""},
        {"NegativeSizeUnknownTag",
         file(false, [](W& w) { w.rec("LAYERNUM").i(1).end().rawRecord("FOOBAR  ", -12, ""); }), false, kInvalid,
         "setLayer(1)\n"},
        {"LeafPastTheFile", file(false, [](W& w) { w.rawRecord("LAYERNUM", 1000, be32(1)); }, false), false,
         kInvalid, ""},
        {"UnknownPastTheFile", file(false, [](W& w) { w.rawRecord("FOOBAR  ", INT_MAX, "abc"); }, false), false,
         kInvalid, ""},
        {"SizeCutShort", file(false, [](W& w) { w.raw("LAYERNUM").raw(std::string(2, '\0')); }, false), false,
         kInvalid, ""},
        // A child claiming to end past its (intact) container.
        {"LeafPastItsContainer",
         file(false,
              [](W& w) {
                  w.rec("GROUP   ").name("g").i(0).rawRecord("LAYERNUM", 8, be32(2)).end().leaf("ENDGROUP");
                  w.rec("LAYERNUM").i(3).end();
              }),
         false, kInvalid, "beginGroup(0, \"g\")\nendGroup()\n"},
        {"ContainerPastItsContainer",
         file(false,
              [](W& w) {
                  w.rec("GROUP   ").name("g").i(0).rawRecord("SHAPE   ", 100, be32(0)).end().leaf("ENDGROUP");
              }),
         false, kInvalid, "beginGroup(0, \"g\")\nendGroup()\n"},
        // A container whose size runs past the file is a cut file: what is there
        // is read and closed, and the read fails.
        {"ContainerPastTheFile",
         file(false, [](W& w) { w.rawRecord("GROUP   ", INT_MAX, be32(1) + "g" + be32(0)).rec("LAYERNUM").i(1).end(); },
              false),
         false, kInvalid, "beginGroup(0, \"g\")\nsetLayer(1)\nendGroup()\n"},
        {"TrailingBytesShorterThanATag", file(false, [](W& w) { w.rec("LAYERNUM").i(1).end().raw("EOF"); }, false),
         true, "", "setLayer(1)\n"},
    };
    for (const auto& c : cases)
        check(c);
}

TEST(Ilvo7ParserFaults, LeafRecordsReadWithinTheirSize)
{
    const Case cases[] = {
        {"MissingTrailingFieldsDefault",
         file(false,
              [](W& w) {
                  w.rawRecord("CAMERA2 ", 9, be32(1) + "C" + be32(1)).rawRecord("LAYERNUM", 0, "");
                  w.rawRecord("LAYERNUM", 2, "\x7f\x7f");
              }),
         true, "",
         "camera(\"C\", true, [0, 0, 0], [0, 0, 0], [0, 0, 0], 0, false)\nsetLayer(0)\nsetLayer(0)\n"},
        {"ExtraBytesSkipped",
         file(false, [](W& w) { w.rawRecord("LAYERNUM", 10, be32(3) + "junk!!").rec("LAYERNUM").i(4).end(); }),
         true, "", "setLayer(3)\nsetLayer(4)\n"},
        {"ArrayPastTheRecord",
         file(false, [](W& w) { w.rawRecord("PLSET   ", 8, be32(1) + be32(0)).rec("LAYERNUM").i(4).end(); }),
         false, kInvalid, ""},
        {"NamePastTheRecord", file(false, [](W& w) { w.rawRecord("TYPENAME", 6, be32(5) + "ab"); }), false, kInvalid,
         ""},
    };
    for (const auto& c : cases)
        check(c);
}

TEST(Ilvo7ParserFaults, HostileCounts)
{
    auto faceSetCount = [](std::int32_t n) {
        return [=](W& w) { w.rec("FACESET ").i(n).floats({1, 2, 3}).intArray({}).intArray({}).intArray({}).end(); };
    };
    for (bool clear : {false, true}) {
        const Case cases[] = {
            {"PointsMax", file(clear, faceSetCount(INT_MAX)), false, kInvalid, ""},
            {"PointsNegative", file(clear, faceSetCount(-1)), false, kInvalid, ""},
            {"PointsTimesThreeOverflows", file(clear, faceSetCount(0x55555556)), false, kInvalid, ""},
            {"GridOverflows",
             file(clear,
                  [](W& w) {
                      w.rec("BREPNSS ").i(1).i(2).intArray({}).intArray({}).intArray({}).intArray({});
                      w.f(0).f(0).f(0).f(0).i(0x10000).i(0x10000).floats({1}).end();
                  }),
             false, kInvalid, ""},
            {"GridNegative",
             file(clear,
                  [](W& w) {
                      w.rec("NURBSS  ").i(1).i(2).i(3).i(4);
                      for (int k = 0; k < 6; ++k)
                          w.intArray({});
                      w.f(0).f(0).f(0).f(0).i(-1).i(-1).end();
                  }),
             false, kInvalid, ""},
            {"BytesNegative", file(clear, [](W& w) { w.rec("BEND2   ").i(-5).i(0).end(); }), false, kInvalid, ""},
            {"FloatArrayParamHuge", file(clear, [](W& w) { w.rec("PFLOATAR").i(INT_MAX).f(1).end(); }), false,
             kInvalid, ""},
            {"ColormapHuge", file(clear, [](W& w) { w.rec("TEXCMAP ").name("c").i(INT_MAX / 2).end(); }), false,
             kInvalid, ""},
            {"NameHuge", file(clear, [](W& w) { w.rec("TYPENAME").i(INT_MAX).raw("abc").end(); }), false, kInvalid,
             ""},
            {"WideNameHuge", file(clear, [](W& w) { w.rec("SHAPEU2 ").i(INT_MAX - 1).raw("ab").end(); }), false,
             kInvalid, ""},
            {"HeaderProfileHuge",
             file(clear,
                  [](W& w) {
                      w.rec("IWBREP3 ").floats({0, 0, 0, 0, 0, 0}).i(0).i(0).i(0).i(0).i(0).i(INT_MAX).end();
                  }),
             false, kInvalid, ""},
        };
        for (const auto& c : cases)
            check(c);
    }
}

// Behind the one fixed message: the offset at which the reader found the
// damage and the record it was reading, so that a damaged file can be told
// from another.
TEST(Ilvo7ParserFaults, TheFirstFailureIsLocated)
{
    constexpr std::int64_t kAnyOffset = -2;
    auto hugeFaceSet = [](W& w) { w.rec("FACESET ").i(INT_MAX).floats({1, 2, 3}).end(); };
    const struct {
        const char* name;
        std::string bytes;
        std::int64_t offset;
        const char* record;
    } cases[] = {
        {"BadMagic", std::string("XXXX\0\0\0\0", 8), 4, ""},
        {"NegativeSize", file(false, [](W& w) { w.rawRecord("LAYERNUM", -4, be32(1)); }), 20, "LAYERNUM"},
        {"HugeCount", file(false, hugeFaceSet), 24, "FACESET "},
        {"SecondRecordDamaged",
         file(false, [](W& w) { w.rec("LAYERNUM").i(1).end().rawRecord("INSTIND ", -1, ""); }), 36, "INSTIND "},
        {"ContainerCutByTheEnd",
         file(false, [](W& w) { w.rawRecord("GROUP   ", 1000, be32(1) + "g" + be32(0)); }, false), 29, "GROUP   "},
        {"ClearTextHugeCount", file(true, hugeFaceSet), kAnyOffset, "FACESET "},
    };
    for (const auto& c : cases) {
        RecordingFormat f;
        Ilvo7Parser p(f);
        EXPECT_FALSE(p.parseBuffer(c.bytes.data(), c.bytes.size())) << c.name;
        EXPECT_STREQ(p.getErrorMessage(), kInvalid) << c.name;
        if (c.offset != kAnyOffset)
            EXPECT_EQ(p.getErrorOffset(), c.offset) << c.name;
        else
            EXPECT_GT(p.getErrorOffset(), 0) << c.name;
        EXPECT_EQ(p.getErrorRecord(), c.record) << c.name;
        EXPECT_EQ(noxtest::importNative(c.bytes).sceneFault, "") << c.name;
    }
    RecordingFormat f;
    Ilvo7Parser p(f);
    const std::string good = file(false, [](W& w) { w.rec("LAYERNUM").i(1).end(); });
    EXPECT_TRUE(p.parseBuffer(good.data(), good.size()));
    EXPECT_EQ(p.getErrorOffset(), -1);
    EXPECT_EQ(p.getErrorRecord(), "");
}

TEST(Ilvo7ParserFaults, CountedFollowOnRecordsStopAtTheEnd)
{
    // Counts far beyond what the file holds: the loops end with the file,
    // which the end marker closes properly.
    for (bool clear : {false, true}) {
        const Case cases[] = {
            {"BrepTrims",
             file(clear,
                  [](W& w) {
                      w.rec("TRIMS   ").i(INT_MAX).end().rec("TRIMLOOP").i(INT_MAX).end().leaf("ENDTRIML");
                  }),
             true, "", "beginBrepTrimLoops(2147483647)\nbrepTrimLoop(2147483647)\n"},
            {"Brep",
             file(clear,
                  [](W& w) {
                      w.rec("BREP    ").i(INT_MAX).i(0).i(0).i(0).floats({0, 0}).i(0).floats({0, 0, 0, 0}).end();
                      w.leaf("ENDBREP ");
                  }),
             true, "", "beginBrep(2147483647, true, 0, 0, 0, 0, 0, 0, 0, 0, 0, false, false)\nendBrep()\n"},
            {"Enum", file(clear, [](W& w) { w.rec("PENUM   ").i(INT_MAX).i(0).end().rec("PINT    ").i(1).end(); }),
             true, "", "beginParamEnumList(2147483647, 0)\nparamInt(1)\n"},
            {"Ctrl",
             file(clear,
                  [](W& w) { w.rec("CTRL    ").i(INT_MAX).rec("LAYERNUM").i(1).end().end().leaf("ENDCTRL "); }),
             true, "", "beginControlPrimitives(0)\nsetLayer(1)\nendControlPrimitives()\n"},
            {"ZeroCount", file(clear, [](W& w) { w.rec("TRIMS   ").i(0).end().leaf("ENDTRIMS"); }), true, "",
             "beginBrepTrimLoops(0)\nendBrepTrimLoops()\n"},
            {"NegativeCount", file(clear, [](W& w) { w.rec("TRIMS   ").i(-2).end().leaf("ENDTRIMS"); }), false,
             kInvalid, ""},
        };
        for (const auto& c : cases)
            check(c);
    }
    // Without the end marker the file is cut inside the counted records.
    check({"CutInsideCountedRecords",
           file(false, [](W& w) { w.rec("TRIMS   ").i(3).end().leaf("ENDTRIMS"); }, false), false, kInvalid,
           "beginBrepTrimLoops(3)\nendBrepTrimLoops()\n"});
    // A parameter list whose count exceeds its entries stops at the container's end.
    check({"ParamListInsideShape",
           file(false,
                [](W& w) {
                    w.rec("SHAPE   ").name("s").rec("PARAM   ").i(1000).i(1).end().name("a");
                    w.rec("PINT    ").i(1).end().end().leaf("ENDSHAPE").rec("LAYERNUM").i(2).end();
                }),
           true, "",
           "beginShape(true, \"s\")\nbeginParamList(1000, true, \"\", 1, null)\nsetName(\"a\")\nparamInt(1)\n"
           "endShape()\nsetLayer(2)\n"});
}

std::string nestedGroups(bool clear, int depth)
{
    W w(clear);
    for (int i = 0; i < depth; ++i)
        w.rec("GROUP   ").name("g").i(1);
    for (int i = 0; i < depth; ++i)
        w.end().leaf("ENDGROUP");
    w.eof();
    return w.content();
}

TEST(Ilvo7ParserFaults, NestingDepthIsCapped)
{
    for (bool clear : {false, true}) {
        {
            Ilvo7Format none;
            const auto r = parseNative(nestedGroups(clear, Ilvo7Parser::kMaxDepth), none);
            EXPECT_TRUE(r.ok) << r.message;
        }
        RecordingFormat f;
        const auto r = parseNative(nestedGroups(clear, Ilvo7Parser::kMaxDepth + 1), f);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, kInvalid);
        int begins = 0, ends = 0;
        for (const auto& l : f.lines()) {
            begins += l.rfind("beginGroup(", 0) == 0;
            ends += l == "endGroup()";
        }
        EXPECT_EQ(begins, Ilvo7Parser::kMaxDepth + 1);
        EXPECT_EQ(ends, begins);
        EXPECT_EQ(noxtest::importNative(nestedGroups(clear, Ilvo7Parser::kMaxDepth + 1)).sceneFault, "");
    }
}

TEST(Ilvo7ParserFaults, ClearTextRules)
{
    const std::string head = "MORVCLEARTXT710 ";
    const Case cases[] = {
        // An unknown tag loses its whole line, however long, and its array lines.
        {"UnknownLongLine", head + "\nNEWREC  " + std::string(300, 'x') + "\n{ 1 2 }\nLAYERNUM5 \nEOF     ", true, "",
         "setLayer(5)\n"},
        {"UnknownShortArrayLine", head + "\nNEWREC  1 \n{ } \nLAYERNUM5 \nEOF     ", true, "", "setLayer(5)\n"},
        // Missing trailing fields default, as in binary.
        {"MissingTrailingFields", head + "\nCAMERA2 1 C1 \nLAYERNUM \nEOF     ", true, "",
         "camera(\"C\", true, [0, 0, 0], [0, 0, 0], [0, 0, 0], 0, false)\nsetLayer(0)\n"},
        {"GarbageNumber", head + "\nLAYERNUMabc \nLAYERNUM1 \nEOF     ", false, kInvalid, ""},
        {"CutInsideARecord", head + "\nCAMERA2 1 C1 \n{ 1 2", false, kInvalid, ""},
        // Raw bytes hold exactly their count, newlines included.
        {"RawBytesWithNewlines", head + "\nBEND2   3 \n\nA2 \nLAYERNUM5 \nEOF     ", true, "",
         "bend(3, x\"0a0a41\", 2)\nsetLayer(5)\n"},
        // Selections and bitmaps have no size to skip by: read and dropped.
        {"SelectionAndBitmapDropped",
         head + "\nSELECT  2 \n{ 0 1 } 1 \x01" "0 2 ab\nIMGBITEM1 2 1 3 2 \n\n\nLAYERNUM5 \nEOF     ", true, "",
         "setLayer(5)\n"},
    };
    for (const auto& c : cases)
        check(c);
}

TEST(Ilvo7ParserFaults, RefusedEvaluatedGeometryInClearTextReachesNothing)
{
    RecordingFormat f;
    f.setResult("beginDGGeom", false);
    const std::string b = file(true, [](W& w) {
        w.rec("SHAPE   ").name("s").rec("BEGDGGEO").rec("GROUP   ").name("inner").i(0).end().leaf("ENDGROUP");
        w.rec("BEGDGGEO").leaf("INVIS   ").end().leaf("ENDDGGEO");
        w.rec("LAYERNUM").i(9).end().end().leaf("ENDDGGEO").rec("LAYERNUM").i(2).end().end().leaf("ENDSHAPE");
    });
    const auto r = parseNative(b, f);
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_EQ(f.trace(), "setPath(u\"\")\nbeginShape(true, \"s\")\nbeginDGGeom()\nendDGGeom()\nsetLayer(2)\n"
                         "endShape()\n");
}

TEST(Ilvo7ParserFaults, InspectionChecksSizesToo)
{
    const auto dir = noxtest::tempDir();
    noxtest::writeFileBytes(dir / "bad.nox", file(false, [](W& w) {
                                w.rawRecord("FOOBAR  ", -1, "");
                                w.rec("INFO    ").name("a").name("b").name("c").end();
                            }));
    Ilvo7Format none;
    {
        Ilvo7Parser p(none);
        int version = 0;
        std::string a, b, c;
        EXPECT_FALSE(p.getFileInfo((dir / "bad").string().c_str(), version, a, b, c));
        EXPECT_STREQ(p.getErrorMessage(), kInvalid);
        EXPECT_EQ(a, "");
    }
    noxtest::writeFileBytes(dir / "layers.nox", file(false, [](W& w) {
                                w.rawRecord("LAYER2  ", 2000, "");
                                w.rec("LAYER2  ").name("b").i(1).i(1).end();
                            }));
    Ilvo7Parser p(none);
    EXPECT_FALSE(p.haveLayers((dir / "layers").string().c_str(), 0, 0));
    EXPECT_STREQ(p.getErrorMessage(), kInvalid);
}

} // namespace
