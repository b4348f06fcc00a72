// Opening, header and version rules, messages, file inspection, progress and
// cancel, and the framing cases of the native reader, on files and on
// hand-assembled bytes.
#include "Ilvo7Parser.h"
#include "NativeFixtures.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using noxtest::parseNative;
using W = NativeFixtureWriter;

// Builds a whole input file in memory: header, the records that body writes, then the end marker.
// Passing eof as false leaves the marker off, for the cases where the data stops without one.
std::string file(bool clear, const char* magic, int version, const std::function<void(W&)>& body, bool eof = true)
{
    W w(clear, magic, version);
    body(w);
    if (eof)
        w.eof();
    return w.content();
}

// One INFO record with three names. Only the first varies, so when several files lie side by side
// the callback's first argument tells which of them was read.
std::string infoFile(const char* a, const char* magic = "MORV", int version = 710, bool clear = false)
{
    return file(clear, magic, version, [&](W& w) { w.rec("INFO    ").name(a).name("b").name("c").end(); });
}

std::string bytes(std::initializer_list<int> b)
{
    // Taking ints lets a list hold values such as 0xC6 or 0xFF without a narrowing error; the cast
    // then keeps the low eight bits. Appending one char at a time also keeps zero bytes, which a C
    // string would end at.
    std::string s;
    for (int c : b)
        s += char(c);
    return s;
}

// Open and version rules ------------------------------------------------------

TEST(Ilvo7ParserOpen, TriesMrvThenTvxThenNox)
{
    const auto dir = noxtest::tempDir();
    noxtest::writeFileBytes(dir / "scene.nox", infoFile("nox"));
    noxtest::writeFileBytes(dir / "scene.tvx", infoFile("tvx"));
    // The name is passed without an extension, so the parser has to pick among the files itself.
    // With .nox and .tvx present, .tvx must win; .mrv is added later.
    const std::string base = (dir / "scene").string();
    {
        RecordingFormat f;
        Ilvo7Parser p(f);
        EXPECT_TRUE(p.parseFile(base.c_str(), 0, 0));
        EXPECT_EQ(f.lines().at(1), "info(\"tvx\", \"b\", \"c\")");
    }
    // The other two files stay in place, so reading "mrv" now shows that this extension comes
    // before both.
    noxtest::writeFileBytes(dir / "scene.mrv", infoFile("mrv"));
    RecordingFormat f;
    Ilvo7Parser p(f);
    EXPECT_TRUE(p.parseFile(base.c_str(), 0, 0));
    // A read from disk passes the directory with a closing slash to setPath. The reads from memory
    // further down get an empty path instead.
    EXPECT_EQ(f.trace(), "setPath(u\"" + dir.string() + "/\")\ninfo(\"mrv\", \"b\", \"c\")\n");
    EXPECT_EQ(p.getVersion(), 710);
}

TEST(Ilvo7ParserOpen, MissingFileIsReported)
{
    const auto dir = noxtest::tempDir();
    RecordingFormat f;
    Ilvo7Parser p(f);
    EXPECT_FALSE(p.parseFile((dir / "none").string().c_str(), 0, 0));
    ASSERT_NE(p.getErrorMessage(), nullptr);
    EXPECT_STREQ(p.getErrorMessage(), "Cannot open given file\n");
    // Not even setPath is called when no file can be opened, so the format object is left
    // untouched.
    EXPECT_EQ(f.trace(), "");
}

TEST(Ilvo7ParserOpen, OldVersionReadsAsTvxButNotAsNox)
{
    // The complete writer's version 205.
    const std::string old = infoFile("x", "MORV", 205);
    const auto dir = noxtest::tempDir();
    // The same bytes go under both names, so the different outcome cannot come from the contents.
    // Version 205 passes as .tvx and is refused as .nox.
    noxtest::writeFileBytes(dir / "a.tvx", old);
    noxtest::writeFileBytes(dir / "b.nox", old);
    {
        RecordingFormat f;
        Ilvo7Parser p(f);
        EXPECT_TRUE(p.parseFile((dir / "a.tvx").string().c_str(), 0, 0));
        // The two lines are setPath and info: the old version is read in full, not just accepted.
        EXPECT_EQ(f.lines().size(), 2u);
        EXPECT_EQ(p.getVersion(), 205);
    }
    RecordingFormat f;
    Ilvo7Parser p(f);
    EXPECT_FALSE(p.parseFile((dir / "b").string().c_str(), 0, 0));
    EXPECT_STREQ(p.getErrorMessage(), "Too old file, use Ilvo6Parser to read it\n");
    // The version is refused before setPath, so a file that is too old leaves no callbacks behind.
    EXPECT_EQ(f.trace(), "");
}

TEST(Ilvo7ParserOpen, MagicsAndHeaders)
{
    struct Case {
        const char* name;
        std::string bytes;
        bool ok;
        const char* message;
        // A null trace means no callback at all, as the header was refused before setPath. An
        // empty string means that setPath was called and nothing after it.
        const char* trace;
    };
    // Once the magic matches, a short file still reads as an empty scene. HeaderOnly carries
    // 0x02C6, which is 2 * 256 + 198 = 710; VersionCutShort has just two of the four version bytes
    // and succeeds as well.
    const Case cases[] = {
        {"Morv", infoFile("m", "MORV"), true, "", "info(\"m\", \"b\", \"c\")\n"},
        {"Tarv", infoFile("t", "TARV"), true, "", "info(\"t\", \"b\", \"c\")\n"},
        {"Ilvo", infoFile("i", "ILVO"), true, "", "info(\"i\", \"b\", \"c\")\n"},
        {"IlvoClearText", infoFile("i", "ILVO", 710, true), true, "", "info(\"i\", \"b\", \"c\")\n"},
        {"BadMagic", infoFile("x", "MORX"), false, "Not a valid file\n", nullptr},
        {"Empty", "", false, "Not a valid file\n", nullptr},
        // Magic and version only: an empty scene.
        {"HeaderOnly", bytes({'I', 'L', 'V', 'O', 0, 0, 2, 0xC6}), true, "", ""},
        {"VersionCutShort", bytes({'I', 'L', 'V', 'O', 0, 0}), true, "", ""},
    };
    for (const auto& c : cases) {
        RecordingFormat f;
        const auto r = parseNative(c.bytes, f);
        EXPECT_EQ(r.ok, c.ok) << c.name;
        EXPECT_EQ(r.message, c.message) << c.name;
        if (c.trace)
            EXPECT_EQ(f.trace(), std::string("setPath(u\"\")\n") + c.trace) << c.name;
        else
            EXPECT_EQ(f.trace(), "") << c.name;
    }
}

// Hand-assembled bytes, so that the fixture writer and the reader cannot share
// one mistake.

TEST(Ilvo7ParserBytes, BinaryFileByHand)
{
    // A record is an eight-byte tag, a four-byte big-endian size and the body; the size leaves out
    // the tag and itself. INFO: (4 + 1) + (4 + 0) + (4 + 2) = 15. LAYERU2: 4 + 2 * 2 + 4 + 4 = 16,
    // as a U2 name counts two-byte units, not bytes. SHAPEU2: name 6, INVIS 8 + 4 = 12, FACESET 8
    // + 4 + 21 = 33, together 51. Change a field and the sizes of its record and of the records
    // around it must follow.
    const std::string b = bytes({
        'M', 'O', 'R', 'V', 0x00, 0x00, 0x02, 0xC6, // magic, version 710
        'I', 'N', 'F', 'O', ' ', ' ', ' ', ' ',     // tag
        0x00, 0x00, 0x00, 0x0F,                     // size 15
        0x00, 0x00, 0x00, 0x01, 'a',                // name "a"
        0x00, 0x00, 0x00, 0x00,                     // name ""
        0x00, 0x00, 0x00, 0x02, 'x', 'y',           // name "xy"
        'L', 'A', 'Y', 'E', 'R', 'U', '2', ' ',     // tag
        0x00, 0x00, 0x00, 0x10,                     // size 16
        0x00, 0x00, 0x00, 0x02, 0x00, 'L', 0x01, 0x00, // U2 name "L" U+0100, big-endian units
        0x00, 0x00, 0x00, 0x01,                     // visible
        0x00, 0x00, 0x00, 0x00,                     // not locked
        'S', 'H', 'A', 'P', 'E', 'U', '2', ' ',     // tag
        0x00, 0x00, 0x00, 0x33,                     // size 51: name and the two nested records
        0x00, 0x00, 0x00, 0x01, 0x00, 'S',          // U2 name "S"
        'I', 'N', 'V', 'I', 'S', ' ', ' ', ' ',     // nested: hidden
        0x00, 0x00, 0x00, 0x00,                     // size 0
        'F', 'A', 'C', 'E', 'S', 'E', 'T', ' ',     // nested face set
        0x00, 0x00, 0x00, 0x15,                     // size 21 (one byte more than its fields)
        0x00, 0x00, 0x00, 0x01,                     // 1 point
        0x3F, 0xC0, 0x00, 0x00,                     // 1.5
        0xC0, 0x00, 0x00, 0x00,                     // -2
        0x00, 0x00, 0x00, 0x00,                     // 0
        0x00, 0x00, 0x00, 0x00,                     // no face loops
        0xEE,                                       // extra byte, skipped; the rest is missing
        'E', 'N', 'D', 'S', 'H', 'A', 'P', 'E',     // end of the shape, outside its size
        0x00, 0x00, 0x00, 0x00,                     // size 0
        'S', 'T', 'R', 'A', 'N', 'G', 'E', '!',     // unknown record, 12 bytes
        0x00, 0x00, 0x00, 0x0C, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,
        'L', 'A', 'Y', 'E', 'R', 'N', 'U', 'M',     // tag
        0x00, 0x00, 0x00, 0x04, 0xFF, 0xFF, 0xFF, 0xFE, // -2
        'E', 'O', 'F', ' ', ' ', ' ', ' ', ' ',     // end marker, no size
    });
    RecordingFormat f;
    const auto r = parseNative(b, f);
    EXPECT_TRUE(r.ok) << r.message;
    // The face set's body ends after the face loop count, and the fields that would follow arrive
    // as 0 and null. The unknown record leaves no line: its 12 bytes are stepped over by its size,
    // and the LAYERNUM behind it is still read correctly.
    EXPECT_EQ(f.trace(), "setPath(u\"\")\n"
                         "info(\"a\", \"\", \"xy\")\n"
                         "layerUnicode(u\"L\\u0100\", true, false)\n"
                         "beginShapeUnicode(true, u\"S\")\n"
                         "setVisibility(false)\n"
                         "faceSet(1, [1.5, -2, 0], 0, null, 0, null, 0, null, 0, null, 0, null, 0, null)\n"
                         "endShape()\n"
                         "setLayer(-2)\n");
}

TEST(Ilvo7ParserBytes, ClearTextFileByHand)
{
    // Clear text records have no size, and tags are padded with blanks to eight characters. A name
    // is taken by its count, so no blank is needed after it: "1 a0 2 xy" gives "a", then a count
    // of 0 for "", then "xy", and "2 L11 0" gives "L1", 1 and 0.
    const std::string b = "ILVOCLEARTXT710 "      // magic, marker, version
                          "\nINFO    1 a0 2 xy"   // names: count, one blank, the bytes
                          "\nLAYER2  2 L11 0 "    // name "L1", visible, not locked
                          "\nGROUP   1 g1 "       // name "g", one child
                          "\nSHAPE   1 s"
                          "\nTRANSFOR "
                          "\n{ 1 0 0 0 0 1 0 0 0 0 1 0 0.5 -1e-05 3.25 1 } "
                          "\nPLSET   1 \n{ 1 2 3 } 0 \n{ } 1 \n{ 1 } "
                          "\nENDSHAPE"
                          "\nPINT    7 "           // value record outside a list
                          "\nENDGROUP"
                          "\nEOF     ";
    RecordingFormat f;
    const auto r = parseNative(b, f);
    EXPECT_TRUE(r.ok) << r.message;
    // An array with count 0 reaches the callback as null, not as an empty list, though the text
    // still holds its pair of braces. The point count 1 stands for three floats.
    EXPECT_EQ(f.trace(), "setPath(u\"\")\n"
                         "info(\"a\", \"\", \"xy\")\n"
                         "layer(\"L1\", true, false)\n"
                         "beginGroup(1, \"g\")\n"
                         "beginShape(true, \"s\")\n"
                         "setTransform([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5, -1e-05, 3.25, 1])\n"
                         "plSet(1, [1, 2, 3], 0, null, 1, [1])\n"
                         "endShape()\n"
                         "paramInt(7)\n"
                         "endGroup()\n");
}

TEST(Ilvo7ParserBytes, BinarySwitchesToClearTextAtMarker)
{
    // The marker is framed as an ordinary binary record, tag and size 0, and everything behind it
    // is read as text. The version stays binary here, since the switch comes later.
    std::string b = bytes({'M', 'O', 'R', 'V', 0, 0, 2, 0xC6,  // header
                           'L', 'A', 'Y', 'E', 'R', 'N', 'U', 'M', 0, 0, 0, 4, 0, 0, 0, 5, // binary record
                           'C', 'L', 'E', 'A', 'R', 'T', 'X', 'T', 0, 0, 0, 0}); // the switch, size 0
    // In "LAYERNUM6" the tag fills all eight characters, so the value follows at once; "INST" and
    // "ENDINST" need their padding blanks.
    b += "\nLAYERNUM6 \nINST    1 i\nENDINST \nEOF     ";
    RecordingFormat f;
    const auto r = parseNative(b, f);
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_EQ(f.trace(), "setPath(u\"\")\nsetLayer(5)\nsetLayer(6)\nbeginInstance(\"i\")\nendInstance()\n");

    // The same through the fixture writer.
    RecordingFormat g;
    // Layer 5 is written in binary and layer 6 as text, so a reader that missed the switch would
    // lose the second setLayer.
    parseNative(file(false, "MORV", 710,
                     [](W& w) { w.rec("LAYERNUM").i(5).end().switchToClearText().rec("LAYERNUM").i(6).end(); }),
                g);
    EXPECT_EQ(g.trace(), "setPath(u\"\")\nsetLayer(5)\nsetLayer(6)\n");
}

// Structure edge cases ------------------------------------------------------------

TEST(Ilvo7ParserStructure, HiddenShapeReadsVisibleThenHidden)
{
    // INVIS is nested behind the shape's name, so the begin callback has already gone out with
    // true when it is read. A format must therefore take the later setVisibility(false) as the
    // final word.
    for (bool clear : {false, true}) {
        RecordingFormat f;
        parseNative(file(clear, "MORV", 205,
                         [](W& w) { w.rec("SHAPEU2 ").nameU2(u"hid").leaf("INVIS   ").end().leaf("ENDSHAPE"); }),
                    f);
        EXPECT_EQ(f.trace(), "setPath(u\"\")\nbeginShapeUnicode(true, u\"hid\")\nsetVisibility(false)\nendShape()\n");
    }
}

TEST(Ilvo7ParserStructure, FileEndingInsideAGroupStillEndsIt)
{
    // Cut after the shape: no "ENDGROUP", no end marker; the group's size says
    // more was to come.
    for (bool clear : {false, true}) {
        std::string full = file(clear, "MORV", 710, [](W& w) {
            w.rec("GROUP   ").name("g").i(2).rec("SHAPE   ").name("s").end().leaf("ENDSHAPE");
            w.rec("SHAPE   ").name("t").end().leaf("ENDSHAPE").end().leaf("ENDGROUP");
        });
        // The search starts at the first shape's end tag. The three blanks in the pattern keep it
        // from matching the letters SHAPE inside ENDSHAPE, so it finds the tag of shape "t". In
        // clear text a line break stands before the tag, and the extra 1 cuts that off too.
        const std::string cut = full.substr(0, full.find("SHAPE   ", full.find("ENDSHAPE")) - (clear ? 1 : 0));
        RecordingFormat f;
        const auto r = parseNative(cut, f);
        // The group announced two children and delivered one, yet its end callback still comes, so
        // begin and end calls stay paired in a read that fails.
        EXPECT_EQ(f.trace(), "setPath(u\"\")\nbeginGroup(2, \"g\")\nbeginShape(true, \"s\")\nendShape()\nendGroup()\n")
            << clear;
        // Data is missing: the read says so.
        EXPECT_FALSE(r.ok);
        // Same text as for a bad magic, but here callbacks have already been made: a false result
        // does not mean that the format received nothing.
        EXPECT_EQ(r.message, "Not a valid file\n");
    }
}

TEST(Ilvo7ParserStructure, MissingEndMarkerAtTopLevelIsTolerated)
{
    for (bool clear : {false, true}) {
        RecordingFormat f;
        // The last argument leaves out the end marker. Data that stops between top-level records
        // is a normal end, unlike data that stops inside an open group.
        const auto r = parseNative(
            file(clear, "MORV", 710, [](W& w) { w.rec("GROUP   ").name("g").i(0).end().leaf("ENDGROUP"); }, false),
            f);
        EXPECT_TRUE(r.ok) << r.message;
        EXPECT_EQ(f.trace(), "setPath(u\"\")\nbeginGroup(0, \"g\")\nendGroup()\n");
    }
}

TEST(Ilvo7ParserStructure, RecordAfterAContainerThatIsNotItsEnd)
{
    // The group's size ends before a record that is not "ENDGROUP": the group
    // closes there and the record is read after it.
    RecordingFormat f;
    // Binary only, because the case rests on the group's size: name 4 + 1 and count 4 make 9
    // bytes, and LAYERNUM lies behind them. The late ENDGROUP then has no open group and must not
    // cause a second endGroup.
    const auto r = parseNative(
        file(false, "MORV", 710,
             [](W& w) { w.rec("GROUP   ").name("g").i(0).end().rec("LAYERNUM").i(1).end().leaf("ENDGROUP"); }),
        f);
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_EQ(f.trace(), "setPath(u\"\")\nbeginGroup(0, \"g\")\nendGroup()\nsetLayer(1)\n");
}

TEST(Ilvo7ParserStructure, EndMarkerInsideAGroupEndsTheRead)
{
    for (bool clear : {false, true}) {
        RecordingFormat f;
        const auto r = parseNative(file(clear, "MORV", 710,
                                        [](W& w) {
                                            // The marker is written while the group is still open,
                                            // so the group's size also covers the LAYERNUM behind
                                            // it.
                                            w.rec("GROUP   ").name("g").i(0).eof();
                                            w.rec("LAYERNUM").i(1).end().end().leaf("ENDGROUP");
                                        }),
                                   f);
        EXPECT_TRUE(r.ok) << r.message;
        // No setLayer(1): nothing after the marker is read. The open group is closed and the read
        // counts as a success, since a marker was found, whereas a plain cut at such a place
        // fails.
        EXPECT_EQ(f.trace(), "setPath(u\"\")\nbeginGroup(0, \"g\")\nendGroup()\n");
    }
}

// Progress and cancel ------------------------------------------------------------

struct Progress {
    // The parser takes plain function pointers, which carry no object, so the counters have to be
    // static. All progress tests share them, and each must call reset before it parses.
    static inline int inits = 0, updates = 0, stops = 0, cancelAt = -1;
    static void init(int) { ++inits; }
    // Returning false asks the parser to cancel. The counter goes up before the comparison, so
    // cancelAt counts calls from 1: with 2, the first call returns true and the second false.
    static bool update(int) { return ++updates != cancelAt; }
    static void stop() { ++stops; }
    static void reset(int at)
    {
        inits = updates = stops = 0;
        // With -1 the reader is never cancelled, because updates only counts up from 0.
        cancelAt = at;
    }
};

std::string threeGroups(bool clear)
{
    return file(clear, "MORV", 710, [](W& w) {
        // Three records a group, each with an update call of its own: GROUP, the nested LAYERNUM
        // and ENDGROUP. The expected counts below depend on this shape.
        for (const char* n : {"a", "b", "c"})
            w.rec("GROUP   ").name(n).i(0).rec("LAYERNUM").i(1).end().end().leaf("ENDGROUP");
    });
}

TEST(Ilvo7ParserProgress, CancelOnTheFirstRecordBuildsNothing)
{
    for (bool clear : {false, true}) {
        Progress::reset(1);
        RecordingFormat f;
        Ilvo7Parser p(f);
        p.initProgressBarCB(&Progress::init, &Progress::update, &Progress::stop);
        const std::string b = threeGroups(clear);
        // A cancelled read still returns true; cancelling is not treated as an error.
        EXPECT_TRUE(p.parseBuffer(b.data(), b.size()));
        // The update call comes before the record's own callback, so cancelling on the first
        // record leaves just setPath.
        EXPECT_EQ(f.trace(), "setPath(u\"\")\n");
        EXPECT_EQ(Progress::updates, 1);
        EXPECT_EQ(Progress::inits, 1);
        // The stop callback is due after a cancel too, so that a progress display that was opened
        // gets closed.
        EXPECT_EQ(Progress::stops, 1);
    }
}

TEST(Ilvo7ParserProgress, CancelInsideAGroupClosesItAndAsksNoMore)
{
    for (bool clear : {false, true}) {
        Progress::reset(2); // the group's first nested record
        RecordingFormat f;
        Ilvo7Parser p(f);
        p.initProgressBarCB(&Progress::init, &Progress::update, &Progress::stop);
        const std::string b = threeGroups(clear);
        EXPECT_TRUE(p.parseBuffer(b.data(), b.size()));
        // Cancelled at LAYERNUM, the read skips setLayer, still closes group "a" and never begins
        // "b" or "c". The count of 2 below shows that update is not asked again on the way out.
        EXPECT_EQ(f.trace(), "setPath(u\"\")\nbeginGroup(0, \"a\")\nendGroup()\n");
        EXPECT_EQ(Progress::updates, 2);
    }
}

TEST(Ilvo7ParserProgress, OneUpdatePerRecord)
{
    Progress::reset(-1);
    RecordingFormat f;
    Ilvo7Parser p(f);
    p.initProgressBarCB(&Progress::init, &Progress::update, &Progress::stop);
    const std::string b = threeGroups(false);
    EXPECT_TRUE(p.parseBuffer(b.data(), b.size()));
    EXPECT_EQ(Progress::updates, 3 * 3 + 1); // group, layer, end record; then the end marker
}

// Forced SMLib tessellation ---------------------------------------------------------

TEST(Ilvo7ParserForceSMLib, ClearsTheFinalFlagAndTheOldFirstFlags)
{
    // The switch is static and outlives the parser, so it must be turned off again or later tests
    // in the same process would read with it on.
    Ilvo7Parser::forceSMLibTesselation(true);
    EXPECT_TRUE(Ilvo7Parser::isSMLibTesselationForced());
    // IWBREP holds its first flag as the leading 1, BREP2 as the 1 behind the leading 0; both
    // arrive as false. BREP stores no such flag: the true in its callback does not come from the
    // record, and forcing leaves it alone.
    const std::string b = file(false, "MORV", 710, [](W& w) {
        w.rec("IWBREP  ").i(1).i(2).i(3).i(4).floats({1, 2, 3, 4, 5, 6}).i(0).i(0).bytes({}).end();
        w.rec("BREP2   ").i(0).i(1).i(2).i(3).i(4).floats({1, 2, 3, 4, 5, 6}).i(0).i(0).end().leaf("ENDBREP ");
        w.rec("BREP    ").i(0).i(2).i(3).i(4).floats({1, 2}).i(0).floats({3, 4, 5, 6}).end().leaf("ENDBREP ");
    });
    RecordingFormat f;
    parseNative(b, f);
    // Turned off before the comparison; the trace is already recorded and no longer depends on the
    // switch.
    Ilvo7Parser::forceSMLibTesselation(false);
    EXPECT_EQ(f.trace(), "setPath(u\"\")\n"
                         "brepSMLib(false, 2, 3, 4, 1, 2, 3, 4, 5, 6, false, false, x\"\")\n"
                         "beginBrep(0, false, 2, 3, 4, 1, 2, 3, 4, 5, 6, false, false)\nendBrep()\n"
                         "beginBrep(0, true, 2, 3, 4, 1, 2, 3, 4, 5, 6, false, false)\nendBrep()\n");

    // The header's final flag, in the fixture table set to 1.
    Ilvo7Parser::forceSMLibTesselation(true);
    for (const auto& fx : noxtest::nativeFixtures()) {
        // The fixtures are picked by name, so a name changed in the table has to be changed here
        // as well.
        if (std::string(fx.name) != "IwBrep3" && std::string(fx.name) != "IwBrep2" &&
            std::string(fx.name) != "Brep3FollowedByCountPlusOne")
            continue;
        RecordingFormat g;
        parseNative(noxtest::buildNativeFixture(fx, false), g);
        // The search text is the tail of the printed header, its last four numbers and the final
        // flag. The stored 1 must show up as false.
        EXPECT_NE(g.lines().at(1).find(", [5, 6, 7, 8], false}"), std::string::npos) << g.lines().at(1);
    }
    Ilvo7Parser::forceSMLibTesselation(false);
}

// File inspection ------------------------------------------------------------------

TEST(Ilvo7ParserInfo, ReadsTheInfoRecordWhereverItIs)
{
    const auto dir = noxtest::tempDir();
    for (bool clear : {false, true}) {
        noxtest::writeFileBytes(dir / "i.nox", file(clear, "MORV", 205, [](W& w) {
                                    // INFO is placed behind a group with a nested record, so the
                                    // search has to get past a whole container before it finds the
                                    // names.
                                    w.rec("GROUP   ").name("g").i(0).rec("LAYERNUM").i(1).end().end();
                                    w.leaf("ENDGROUP").rec("INFO    ").name("one").name("").name("three").end();
                                }));
        Ilvo7Format none;
        Ilvo7Parser p(none);
        int version = 0;
        std::string a, b, c;
        // Version 205 under .nox is refused by parseFile, yet inspection reads it and reports the
        // version.
        EXPECT_TRUE(p.getFileInfo((dir / "i").string().c_str(), version, a, b, c));
        EXPECT_EQ(version, 205);
        EXPECT_EQ(a, "one");
        EXPECT_EQ(b, "");
        EXPECT_EQ(c, "three");
    }
    Ilvo7Format none;
    Ilvo7Parser p(none);
    int version = 0;
    std::string a, b, c;
    EXPECT_FALSE(p.getFileInfo((dir / "missing").string().c_str(), version, a, b, c));
    EXPECT_STREQ(p.getErrorMessage(), "Cannot open given file\n");
}

TEST(Ilvo7ParserInfo, HaveLayers)
{
    struct Case {
        const char* name;
        std::string bytes;
        bool layers;
    };
    auto two = [](const char* t1, const char* t2) {
        // The inner lambda runs after this one has returned, so it must copy t1 and t2; captured
        // by reference they would dangle.
        return [=](W& w) {
            w.rec(t1).name("0").i(1).i(0).end();
            w.rec(t2).name("1").i(1).i(0).end();
        };
    };
    // The answer is true when two layer records with the same tag come first, with an INFO record
    // allowed before them. LAYER2 followed by LAYER gives false, and so does one layer followed by
    // a shape.
    const Case cases[] = {
        {"TwoLayer2", file(false, "ILVO", 710, two("LAYER2  ", "LAYER2  ")), true},
        {"InfoThenTwoLayers",
         file(false, "ILVO", 710,
              [&](W& w) {
                  w.rec("INFO    ").name("a").name("b").name("c").end();
                  two("LAYER   ", "LAYER   ")(w);
              }),
         true},
        {"ClearText", file(true, "ILVO", 710, two("LAYER2  ", "LAYER2  ")), true},
        {"OneLayerThenShape",
         file(false, "ILVO", 710,
              [](W& w) { w.rec("LAYER2  ").name("0").i(1).i(0).end().rec("SHAPE   ").name("s").end(); }),
         false},
        {"DifferentLayerTags", file(false, "ILVO", 710, two("LAYER2  ", "LAYER   ")), false},
        {"NoLayers", infoFile("x", "ILVO"), false},
        // The complete writer's files carry version 205: their records say.
        {"CompleteWriterVersion",
         file(false, "MORV", 205,
              [](W& w) {
                  w.rec("INFO    ").name("a").name("b").name("c").end();
                  w.rec("LAYERU2 ").nameU2(u"0").i(1).i(0).end().rec("LAYERU2 ").nameU2(u"1").i(1).i(0).end();
              }),
         true},
        {"OldVersionOfAnotherWriter",
         file(false, "ILVO", 205,
              [](W& w) {
                  // The same layer records and version as in the case before, but with another
                  // magic and no INFO record in front: here the answer is false.
                  w.rec("LAYERU2 ").nameU2(u"0").i(1).i(0).end().rec("LAYERU2 ").nameU2(u"1").i(1).i(0).end();
              }),
         false},
    };
    const auto dir = noxtest::tempDir();
    for (const auto& c : cases) {
        // One file name serves all cases and is overwritten each time, so only the bytes differ
        // between them.
        noxtest::writeFileBytes(dir / "l.mrv", c.bytes);
        Ilvo7Format none;
        Ilvo7Parser p(none);
        EXPECT_EQ(p.haveLayers((dir / "l").string().c_str(), 0, 0), c.layers) << c.name;
    }
    Ilvo7Format none;
    Ilvo7Parser p(none);
    // A file that cannot be opened gives the same false as a file without layers; the return value
    // alone does not tell the two apart.
    EXPECT_FALSE(p.haveLayers((dir / "missing").string().c_str(), 0, 0));
}

} // namespace
