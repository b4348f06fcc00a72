// The version-6 reader through its callbacks: exact traces of generated
// fixtures (Ilvo6Fixtures) and of hand-assembled bytes, for every block,
// element, attribute block, stamp and history kind, with the version rules
// and the messages.
//
// The golden trace of the every-kind file lives in golden/ beside this
// file; NOX_UPDATE_GOLDEN=1 rewrites it.
#include "Bytes.h"
#include "Ilvo6Fixtures.h"
#include "RecordingV6Format.h"
#include "TestPaths.h"
#include "import/v6/Ilvo6Parser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Runs byte strings through the version-6 parser into a recording receiver and compares the text
// of the recorded callbacks, so both the order and the arguments of the calls are pinned down.
// Most tests build their bytes with the fixture writer, hand them to parse() and compare the
// returned trace, often from a table of cases. Others patch bytes at known offsets or spell a
// whole file out in hex. The progress tests use their own runner and two globals, which have to be
// reset before each run.
struct Parsed {
    bool ok = false;
    std::string message;
    std::string trace;
};

// Each call gets its own recorder and parser, so traces do not mix. The vertex count is what the
// recorder gives for smoothing and sizes the per-vertex array; the callbacks named in refused
// return false. The directory "/dir/" turns up in the expected image paths.
Parsed parse(const std::string& bytes, int vertexCount = 0, const std::vector<std::string>& refused = {})
{
    RecordingV6Format rec;
    rec.setSmoothingVertexCount(vertexCount);
    for (const std::string& r : refused)
        rec.setResult(r, false);
    Ilvo6Parser parser(rec);
    Parsed p;
    p.ok = parser.parseBuffer(bytes.data(), bytes.size(), "/dir/");
    // The parser may have no message; a null becomes "" so that the tables can compare strings.
    p.message = parser.getErrorMessage() ? parser.getErrorMessage() : "";
    p.trace = rec.trace();
    return p;
}

// The result is a complete file of one top-level shape holding g, with the header before it and
// the end marker after it, so its byte offsets are fixed up to the first list of the record.
std::string oneShape(const V6Geom& g, int version = 600)
{
    Ilvo6FixtureWriter w(version);
    writeTopShape(w, v6fix::geomElement(g));
    return w.finish();
}

} // namespace

TEST(Ilvo6ParserTrace, EveryKindFileMatchesItsGoldenTrace)
{
    const Parsed p = parse(v6fix::everyKindFile(), 4);
    // Stops here on failure, so that an update run cannot store the trace of a failed read as the
    // golden one.
    ASSERT_TRUE(p.ok) << p.message;
    const fs::path golden = fs::path(NOX_SOURCE_DIR) / "Tests/NoxTranslators/import/v6/golden/every-kind.trace";
    // The write comes before the comparison, so an update run compares the trace with what it has
    // just written and passes.
    if (std::getenv("NOX_UPDATE_GOLDEN"))
        noxtest::writeFileBytes(golden, p.trace);
    EXPECT_EQ(p.trace, noxtest::readFileBytes(golden));
}

TEST(Ilvo6ParserTrace, HeaderAndTopLevelBlocks)
{
    // The length 24 is two points of three 4-byte floats. The third vector of the expected line,
    // [0, 1, 0], is not in these bytes; the reader supplies it, and it has no name to send, hence
    // the null.
    const std::string view = V6Bytes().op("BLOK").op("VIEW").i32(24).pt(1, 2, 3).pt(4, 5, 6).str();
    const std::string viewLine = "camera6(null, true, [1, 2, 3], [4, 5, 6], [0, 1, 0])\n";
    // In these cases a wrong magic or a version of 700 makes the parse fail with a message.
    // Trouble after the header just ends the reading: the result is true, the message is empty,
    // and the view behind the bad block is missing from the trace.
    struct Case {
        const char* what;
        std::string bytes;
        bool ok;
        const char* message;
        std::string trace;
    } cases[] = {
        {"wrong magic", V6Bytes().op("ILVX").i32(600).op("EOF ").str(), false, "Not an Ilvo File\n", ""},
        {"empty file", "", false, "Not an Ilvo File\n", ""},
        {"magic cut short", "ILV", false, "Not an Ilvo File\n", ""},
        {"version 700", V6Bytes().op("ILVO").i32(700).op("EOF ").str(), false,
         "Version too high for this parser (>= 700)\n", ""},
        {"version 699", V6Bytes().op("ILVO").i32(699).raw(view).op("EOF ").str(), true, "", viewLine},
        {"header and end only", V6Bytes().op("ILVO").i32(600).op("EOF ").str(), true, "", ""},
        {"no end marker", V6Bytes().op("ILVO").i32(600).raw(view).str(), true, "", viewLine},
        {"other block skipped by its length",
         V6Bytes().op("ILVO").i32(600).op("BLOK").op("XTRA").i32(3).raw("abc").raw(view).op("EOF ").str(), true,
         "", viewLine},
        {"negative length ends the reading",
         V6Bytes().op("ILVO").i32(600).op("BLOK").op("XTRA").i32(-1).raw(view).op("EOF ").str(), true, "", ""},
        {"length past the end ends the reading",
         V6Bytes().op("ILVO").i32(600).op("BLOK").op("XTRA").i32(1000).raw(view).op("EOF ").str(), true, "", ""},
        {"no block marker ends the reading", V6Bytes().op("ILVO").i32(600).op("blok").raw(view).str(), true, "", ""},
        // The length of a view is not used: what follows its 24 bytes is
        // the next block.
        {"long view block", V6Bytes().op("ILVO").i32(600).op("BLOK").op("VIEW").i32(40).pt(1, 2, 3).pt(4, 5, 6)
                                .raw(view).op("EOF ").str(),
         true, "", viewLine + viewLine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Parsed p = parse(c.bytes);
        EXPECT_EQ(p.ok, c.ok);
        EXPECT_EQ(p.message, c.message);
        EXPECT_EQ(p.trace, c.trace);
    }
}

TEST(Ilvo6ParserTrace, GeometryRecords)
{
    V6Geom empty;
    empty.curve = true;
    empty.name = "Empty";
    V6Geom closedLine = v6fix::polyline("Closed", {0, 0, 0, 1, 0, 0, 1, 1, 0});
    // Bit 0 of the flags means open, so clearing it gives true as the last argument of line3D,
    // while the other lines here send false.
    closedLine.flags = 0;
    V6Geom bare = v6fix::polyline("", {0, 0, 0, 1, 0, 0});
    // Removes the name block altogether; the shape is then sent with an empty name and not with
    // null.
    bare.name.reset();
    // The axes end up as columns and the scale works on rows. The second row of the expected
    // matrix, [6, 15, 24, 8], is the y parts 2, 5 and 8 of the three axes times the y scale 3,
    // followed by the y translation 8.
    V6Geom moved = v6fix::polyline("Moved", {0, 0, 0, 1, 0, 0});
    // T, then the axes, then a scale that differs per row.
    moved.matrix = std::array<float, 15>{7, 8, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 2, 3, 4};
    V6Geom faces = v6fix::square("Faces");
    // Each face is sent as its corner count followed by its corners, so two triangles give 2 × (1
    // + 3) = 8 indices. The hidden flag set below shows up as the false in beginShape.
    faces.faces = {{0, 1, 2}, {0, 2, 3}};
    faces.visible = false;
    // The vertices stay in the record, but with no face to use them no geometry line is sent, just
    // the begin and end of the shape.
    V6Geom noFaces = v6fix::square("NoFaces");
    noFaces.faces.clear();
    struct Case {
        const char* what;
        V6Geom g;
        std::string trace;
    } cases[] = {
        {"curve without nurb and vertices", empty, "beginShape(true, \"Empty\")\nendShape()\n"},
        {"flags byte 0 closes the line", closedLine,
         "beginShape(true, \"Closed\")\nline3D(3, [0, 0, 0, 1, 0, 0, 1, 1, 0], true)\nendShape()\n"},
        {"no attribute block at all", bare, "beginShape(true, \"\")\nline3D(2, [0, 0, 0, 1, 0, 0], false)\nendShape()\n"},
        {"transform before the shape, each row scaled by its own component", moved,
         "setTransform([2, 8, 14, 7, 6, 15, 24, 8, 12, 24, 36, 9, 0, 0, 0, 1])\nbeginShape(true, \"Moved\")\n"
         "line3D(2, [0, 0, 0, 1, 0, 0], false)\nendShape()\n"},
        {"faces in runs", faces,
         "beginShape(false, \"Faces\")\nindexedFaceSet(4, [0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0], 2, 8, [3, 0, 1, 2, 3, 0, "
         "2, 3])\nendShape()\n"},
        {"surface without faces", noFaces, "beginShape(true, \"NoFaces\")\nendShape()\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Parsed p = parse(oneShape(c.g));
        EXPECT_TRUE(p.ok);
        EXPECT_EQ(p.trace, c.trace);
    }
}

TEST(Ilvo6ParserTrace, GroupsSpotsAndCameras)
{
    Ilvo6FixtureWriter w;
    // The count 3 includes the element of unknown kind, and beginGroup passes on the count from
    // the file, so a receiver can get fewer children than it was told: here two of three.
    writeTopShape(w, [](Ilvo6FixtureWriter& g) {
        writeGroup(
            g, 3,
            [](Ilvo6FixtureWriter& c) {
                writeGeom(c, v6fix::polyline("A", {0, 0, 0, 1, 0, 0}));
                // An element of another kind is skipped by its length.
                c.beginInner("xxxx").i32(1).i32(2).endInner();
                // A group's name is stored after its children, which is why beginGroup has null
                // and setName comes just before endGroup. The spot sends its own setName inside
                // the inner group before that.
                writeGroup(
                    c, 1, [](Ilvo6FixtureWriter& d) { writeSpot(d, "S"); }, "Inner");
            },
            "Outer", {V6Stamp{"misc", "misc", "123", 0}});
    });
    // A camera inside a shape has a name and sends false as second argument, whereas a top-level
    // view sends null and true.
    writeTopShape(w, [](Ilvo6FixtureWriter& g) { writeCamera(g, "Cam"); });
    const Parsed p = parse(w.finish());
    EXPECT_TRUE(p.ok);
    // The "misc" stamp of the outer group leaves no line in the trace.
    EXPECT_EQ(p.trace, "beginGroup(3, null)\n"
                       "beginShape(true, \"A\")\nline3D(2, [0, 0, 0, 1, 0, 0], false)\nendShape()\n"
                       "beginGroup(1, null)\nsetName(\"S\")\nspot(1, 2, 3, 0.5, 1.5, 2.5, 3.5, 4.5, 5.5)\n"
                       "setName(\"Inner\")\nendGroup()\n"
                       "setName(\"Outer\")\nendGroup()\n"
                       "camera6(\"Cam\", false, [1, 2, 3], [4, 5, 6], [0, 1, 0])\n");
}

TEST(Ilvo6ParserTrace, HistoryFieldsFollowTheFileVersion)
{
    const v6fix::Element a = v6fix::geomElement(v6fix::polyline("A", {0, 0, 0, 1, 0, 0}));
    const v6fix::Element b = v6fix::geomElement(v6fix::polyline("B", {0, 0, 0, 0, 0, 1}));
    // The part that all cases share. Two control primitives are wrapped in a group called
    // "controls"; a record with a single one sends it without a group. Visibility and name of the
    // record follow the primitives and precede the history call.
    const std::string prims = "beginControlPrimitives(0)\nbeginGroup(2, null)\n"
                              "beginShape(true, \"A\")\nline3D(2, [0, 0, 0, 1, 0, 0], false)\nendShape()\n"
                              "beginShape(true, \"B\")\nline3D(2, [0, 0, 0, 0, 0, 1], false)\nendShape()\n"
                              "setName(\"controls\")\nendGroup()\nsetVisibility(true)\nsetName(\"H\")\n";
    // Extrude and sweep have an options word in the cases from 501 on, and below 600 an index list
    // may follow it. In version 501 the options 4 are followed by the count 2 and the indices 7
    // and 8, which are read past and not sent; in 599 the options 0 have no list. In the options,
    // 4 sets the first of the two flags and 2 the second, so 6 sets both.
    struct Case {
        const char* what;
        int version;
        int code;
        std::function<void(V6Bytes&)> fields;
        std::string call;
    } cases[] = {
        {"extrude before options", 500, 0x400000, [](V6Bytes& f) { f.i32(0).pt(1, 2, 3); },
         "extrude(false, [1, 2, 3], false, false)"},
        {"extrude with options and the old index list", 501, 0x400000,
         [](V6Bytes& f) { f.i32(1).pt(1, 2, 3).i32(4).i32(2).i32(7).i32(8); }, "extrude(true, [1, 2, 3], true, false)"},
        {"extrude with options of no index", 599, 0x400000, [](V6Bytes& f) { f.i32(1).pt(1, 2, 3).i32(0); },
         "extrude(true, [1, 2, 3], false, false)"},
        {"extrude without the index list", 600, 0x400000, [](V6Bytes& f) { f.i32(1).pt(1, 2, 3).i32(2); },
         "extrude(true, [1, 2, 3], false, true)"},
        {"sweep before options", 500, 0x200000, [](V6Bytes& f) { f.i32(2).i32(17).i32(1).f32(0.5f); },
         "sweep(2, 17, true, 0.5, false, false, 0, null)"},
        {"sweep with the old index list", 550, 0x200000,
         [](V6Bytes& f) { f.i32(2).i32(17).i32(0).f32(0.5f).i32(6).i32(1).i32(9); },
         "sweep(2, 17, false, 0.5, true, true, 0, null)"},
        {"ruled without indices", 600, 0x800000, [](V6Bytes& f) { f.i32(5).i32(1).i32(0).pt(1, 1, 1); },
         "ruled(5, 1, [1, 1, 1], false, null, 0, null)"},
        {"gordon before the network", 549, 0x100000, [](V6Bytes& f) { f.i32(1).i32(2); },
         "gordon(1, 2, 0, 0, null, null, null, null, null, null, null, null, null, null)"},
        {"gordon with an empty network", 550, 0x100000, [](V6Bytes& f) { f.i32(1).i32(2).i32(0).i32(0).u8(0).u8(0); },
         "gordon(1, 2, 0, 0, null, null, null, null, null, null, null, null, null, null)"},
        {"smoothing with a second float", 600, 0x40000, [](V6Bytes& f) { f.i32(0x02).i32(3).f32(0.5f).f32(0.25f); },
         "smoothing(true, 2, null, 0, 3, 0.5, null, null, null, null, 0, 0.25, null, null)"},
        {"smoothing with a third value", 600, 0x40000, [](V6Bytes& f) { f.i32(0x40).i32(3).f32(0.5f).i32(4); },
         "smoothing(true, 64, null, 0, 3, 0.5, null, null, null, null, 4, 0, null, null)"},
        // A group has no edges: a crease record over it has empty arrays.
        {"smoothing creases over a group", 600, 0x40000, [](V6Bytes& f) { f.i32(0x20).i32(3).f32(0.5f); },
         "smoothing(true, 32, null, 0, 3, 0.5, null, null, null, null, 0, 0, null, null)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        V6Geom g = v6fix::historyRecord("H", v6fix::history({a, b}, c.code, c.fields));
        // What follows the record must still be read where it begins.
        Ilvo6FixtureWriter w(c.version);
        writeTopShape(w, v6fix::geomElement(g));
        // One field read too many or too few would shift the block markers, and the camera line at
        // the end of the expected trace would be lost.
        w.beginTop("VIEW").pt(0, 0, 0).pt(0, 0, 0).endTop();
        const Parsed p = parse(w.finish());
        EXPECT_TRUE(p.ok);
        EXPECT_EQ(p.trace, prims + c.call + "\nendControlPrimitives()\n" +
                               "camera6(null, true, [0, 0, 0], [0, 0, 0], [0, 1, 0])\n");
    }
}

TEST(Ilvo6ParserTrace, RefusedHistoryFallsBackToTheRecordsGeometry)
{
    const v6fix::Element a = v6fix::geomElement(v6fix::polyline("A", {0, 0, 0, 1, 0, 0}));
    V6Geom g = v6fix::historyRecord("H", v6fix::history({a}, 0x80000, [](V6Bytes& f) { f.i32(1).i32(2); }));
    // Zero translation, unit axes and a scale of 1 make the identity. The trace shows that the
    // transform is sent once, ahead of the control primitives, and is not repeated for the shape
    // that replaces the refused history.
    g.matrix = std::array<float, 15>{0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1};
    // Makes the coons callback return false. The parser then closes the control primitives first
    // and sends the record's own line as an ordinary shape afterwards, so a receiver that refuses
    // a history still gets geometry.
    const Parsed p = parse(oneShape(g), 0, {"coons"});
    EXPECT_EQ(p.trace, "setTransform([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1])\n"
                       "beginControlPrimitives(0)\n"
                       "beginShape(true, \"A\")\nline3D(2, [0, 0, 0, 1, 0, 0], false)\nendShape()\n"
                       "setVisibility(true)\nsetName(\"H\")\ncoons(1, 2)\nendControlPrimitives()\n"
                       "beginShape(true, \"H\")\nline3D(2, [0, 0, 0, 0, 0, 5], false)\nendShape()\n");
}

TEST(Ilvo6ParserTrace, HistoryRecordSendsItsMaterialWithoutTextures)
{
    const v6fix::Element a = v6fix::geomElement(v6fix::polyline("A", {0, 0, 0, 1, 0, 0}));
    V6Geom g = v6fix::historyRecord("H", v6fix::history({a}, 0x80000, [](V6Bytes& f) { f.i32(1).i32(2); }));
    V6Bytes tex;
    // A shader entry with one texture. The last argument of the expected material still counts it
    // as 1, although no texture line follows for a history record.
    tex.i32(1).i16(1).i32(0).i32(0).i32(0).f32(0).i32(0).i32(0);
    g.stamps = {V6Stamp{"rnd ", "shad", v6ShaderStamp(-1244, "M", v6ShaderBuffer(tex.str(), true, 1, 0)), 0}};
    // A history record has no beginShape to carry its visibility, so the flag arrives through
    // setVisibility(false).
    g.visible = false;
    const Parsed p = parse(oneShape(g));
    EXPECT_EQ(p.trace, "beginControlPrimitives(0)\n"
                       "beginShape(true, \"A\")\nline3D(2, [0, 0, 0, 1, 0, 0], false)\nendShape()\n"
                       "material(\"M\", [0, 0, 0], 0, [0, 0, 0], 0, [0, 0, 0], 0, 0, 0, 0, 19, [0, 0, 0], [0, 0, 0], "
                       "[0, 0, 0], 23, -1, 0, 0, 1, 1, 0, 0, 0, 1)\n"
                       "setVisibility(false)\nsetName(\"H\")\ncoons(1, 2)\nendControlPrimitives()\n");
}

namespace {

// The material and texture lines a shape with the given shader stamp value
// gets, without the shape's own lines.
std::string materialLines(const std::string& stampValue, const std::vector<V6Stamp>& more = {})
{
    V6Geom g = v6fix::polyline("S", {0, 0, 0, 1, 0, 0});
    g.stamps = more;
    // The tested stamp goes in front of the extra ones, because the order of stamps decides which
    // shader is used.
    g.stamps.insert(g.stamps.begin(), V6Stamp{"rnd ", "shad", stampValue, 0});
    std::string t = parse(oneShape(g)).trace;
    const std::string head = "beginShape(true, \"S\")\n";
    const std::string tail = "line3D(2, [0, 0, 0, 1, 0, 0], false)\nendShape()\n";
    // A trace without the expected frame comes back marked as unexpected, which equals no expected
    // text and so fails with the whole trace shown. The size test must precede the last one: for a
    // shorter trace the unsigned subtraction would wrap around.
    if (t.rfind(head, 0) != 0 || t.size() < head.size() + tail.size() || t.substr(t.size() - tail.size()) != tail)
        return "unexpected: " + t;
    return t.substr(head.size(), t.size() - head.size() - tail.size());
}

// The material line for a shader buffer from the fixture writer. The 19 and the 23 are its values
// 11 and 15, and the last number of rest is the count of textures. The -1 comes from a value 16 of
// zero, which is sent reduced by one, just as 2.0 goes out as 1 in the hand-assembled material.
std::string plainMaterial(const std::string& name, const std::string& v19, const std::string& v20,
                          const std::string& rest = "0, 0, 0, 0")
{
    return "material(\"" + name +
           "\", [0, 0, 0], 0, [0, 0, 0], 0, [0, 0, 0], 0, 0, 0, 0, 19, [0, 0, 0], [0, 0, 0], [0, 0, 0], 23, -1, 0, "
           "0, " +
           v19 + ", " + v20 + ", " + rest + ")\n";
}

} // namespace

TEST(Ilvo6ParserTrace, ShaderStamps)
{
    // A buffer without entries. The second argument says whether the closing tag 0 is written, and
    // the third is the version of the buffer; the cases below vary both.
    const std::string zero = v6ShaderBuffer({}, true, 1, 0);
    V6Bytes failingTexture;
    // A texture whose closing int after value 7 is 1 fails; the entry after
    // it (tag 4) is not read.
    failingTexture.i32(1).i16(1).i32(0).i32(0).i32(0).f32(0).i32(0).i32(1).f32(2).i32(1);
    // The expected line shows no trace of this 9, and its texture count is 0, so the texture that
    // failed is not counted either.
    failingTexture.i32(4).f32(9);
    V6Bytes inverted;
    inverted.i16(1);
    for (int i = 0; i < 18; ++i)
        inverted.f32(0);
    // Colour 12 is stored as (0.5, 0.25, 1) and must arrive as one minus each part, [0.5, 0.75,
    // 0]; colour 14 turns from (1, 0, 0) into [0, 1, 1]. Shader kind -1245 asks for this, while
    // -1244 sends the colours as stored.
    inverted.i32(0).f32s({0.5f, 0.25f, 1}).i32(0).f32s({1, 0, 0}).f32s({1, 0, 0}).i32(0);
    // An empty lines field means that the shape is sent without any material. In the case cut
    // short, the 20 bytes are the kind (4), the counted name (4 + 1), the buffer length (4), the
    // version (2) and the first 5 bytes of a colour, so the name survives and the colours read as
    // zeros.
    struct Case {
        const char* what;
        std::string stamp;
        std::string lines;
    } cases[] = {
        {"material", v6ShaderStamp(-1244, "M", zero), plainMaterial("M", "1", "1")},
        {"buffer of another version: name only", v6ShaderStamp(-1244, "V2", v6ShaderBuffer({}, true, 2, 1)),
         "material(\"V2\", [0, 0, 0], 0, [0, 0, 0], 0, [0, 0, 0], 0, 0, 0, 0, 0, [0, 0, 0], [0, 0, 0], [0, 0, 0], 0, "
         "-1, 0, 0, 0, 0, 0, 0, 0, 0)\n"},
        {"buffer ends without its tag 0", v6ShaderStamp(-1244, "M", v6ShaderBuffer({}, false, 1, 0)),
         plainMaterial("M", "1", "1")},
        {"failing texture ends the buffer", v6ShaderStamp(-1244, "F", v6ShaderBuffer(failingTexture.str(), true, 1, 0)),
         plainMaterial("F", "1", "1")},
        {"inverted colours 12 and 14", v6ShaderStamp(-1245, "I", inverted.str()),
         "material(\"I\", [0, 0, 0], 0, [0, 0, 0], 0, [0, 0, 0], 0, 0, 0, 0, 0, [0.5, 0.75, 0], [0, 0, 0], [0, 1, "
         "1], 0, 0, 0, 0, 0.5, 0.625, 0, 0, 0, 0)\n"},
        {"named shader without material", V6Bytes().i32(-1255).i32(0).counted("N").str(), ""},
        {"no material", V6Bytes().i32(-1247).str(), ""},
        {"no material either", V6Bytes().i32(-1246).str(), ""},
        {"unknown kind", V6Bytes().i32(7).str(), ""},
        {"empty stamp", "", ""},
        // What is missing reads as zeros; values 19 and 20 are set anyway.
        {"cut short", v6ShaderStamp(-1244, "M", zero).substr(0, 20),
         "material(\"M\", [0, 0, 0], 0, [0, 0, 0], 0, [0, 0, 0], 0, 0, 0, 0, 0, [0, 0, 0], [0, 0, 0], [0, 0, 0], 0, "
         "-1, 0, 0, 1, 1, 0, 0, 0, 0)\n"},
        {"binding of another version drops the material",
         V6Bytes().i32(-1244).counted("M").counted(zero).i32(-1244).counted("x").i32(0).i16(2).str(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(materialLines(c.stamp), c.lines);
    }
    // The first shader stamp counts.
    EXPECT_EQ(materialLines(v6ShaderStamp(-1244, "First", zero), {V6Stamp{"rnd ", "shad", v6ShaderStamp(-1244, "Second", zero), 0}}),
              plainMaterial("First", "1", "1"));
}

TEST(Ilvo6ParserTrace, ImageBindingsAndImagePaths)
{
    const fs::path dir = noxtest::tempDir();
    const fs::path image = dir / "real.png";
    // The content is no real image; it is enough that a regular file exists under this path.
    noxtest::writeFileBytes(image, "png");
    // The name looks like an image, so a check for existence alone would accept this directory.
    fs::create_directories(dir / "folder.png");
    // One mapping without 2D texture, named "map".
    V6Bytes e;
    e.i32(1).i16(1).i32(2).i32(0).i32(0).f32(0).i32(0);
    e.i16(1).i32(0).f32s({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}).i32(0).f32s({0, 0, 0, 0}).f32(0);
    // The name is stored as its length 3 and its bytes. It serves both as the key looked up in the
    // bindings and as the file name when no binding is of use.
    e.i32(3).raw("map").i32(0).i32(0).i32(0);
    const std::string buffer = v6ShaderBuffer(e.str(), true, 1, 0);
    // The 1 at the end of the material announces the one texture whose lines follow.
    const std::string head = plainMaterial("M", "1", "1", "0, 0, 0, 1") + "texture(\"M\", 2, 0, 0, 0, 0, 0)\n"
                             "mapping(\"M\", 0, [0, 0, 0], [0, 0, 0], [0, 0, 0], [0, 0, 0], 0, [0, 0], [0, 0], 0, 3, 0, 0)\n";
    struct Case {
        const char* what;
        // Pairs of a mapping name and an image path, as the shader stamp stores them after its
        // buffer.
        std::vector<std::pair<std::string, std::string>> bindings;
        std::string image;
    } cases[] = {
        {"no binding: the directory and the mapping's name", {}, "/dir/map"},
        {"existing image", {{"map", image.string()}}, image.string()},
        {"the second binding of a name counts", {{"map", "/nope"}, {"map", image.string()}}, image.string()},
        {"a binding of another name changes nothing", {{"other", image.string()}}, "/dir/map"},
        {"missing image", {{"map", (dir / "missing.png").string()}}, "/dir/map"},
        {"a directory is no image", {{"map", (dir / "folder.png").string()}}, "/dir/map"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The mapping keeps its name "map" as second argument in every case; just the path after
        // it changes. A binding without a usable file falls back to the directory given to parse()
        // plus that name.
        EXPECT_EQ(materialLines(v6ShaderStamp(-1244, "M", buffer, c.bindings)),
                  head + "textureImage(\"M\", \"map\", \"" + c.image + "\")\n");
    }
}

TEST(Ilvo6ParserTrace, SubdivisionValuesAreLittleEndianAndPaddedWithZeros)
{
    V6Geom mesh = v6fix::square("Mesh");
    // The square has four edges and four vertices, so both arrays need four values. The first
    // "bler" has two and is filled up to [0.5, 0.25, 0, 0]; the nines of the second are ignored.
    // Cutting "blvr" to 20 bytes leaves two whole doubles and half of a third, which is dropped:
    // [1, 2, 0, 0].
    mesh.stamps = {V6Stamp{"subc", "bler", v6Doubles({0.5, 0.25}), 0},
                   V6Stamp{"subc", "bler", v6Doubles({9, 9, 9, 9}), 0},
                   V6Stamp{"subc", "blvr", v6Doubles({1, 2, 3, 4}).substr(0, 20), 0}};
    V6Geom g = v6fix::historyRecord("H", v6fix::history({v6fix::geomElement(mesh)}, 0x40000,
                                                        [](V6Bytes& f) { f.i32(0x01).i32(1).f32(0).f32(0); }));
    // The 4 given to parse() is the number of vertices the recorder answers with; it sets the
    // length of the last array.
    const std::string t = parse(oneShape(g), 4).trace;
    EXPECT_NE(t.find("smoothing(true, 1, [0, 1, 1, 2, 3, 2, 0, 3], 4, 1, 0, null, null, null, null, 0, 0, "
                     "[0.5, 0.25, 0, 0], [1, 2, 0, 0])\n"),
              std::string::npos)
        << t;

    // Edges naming a vertex the primitive lacks reach no callback; their
    // count still sizes the record's arrays.
    mesh.edges = {0, 1, 1, 4};
    // The two edges are (0, 1) and (1, 4), and the square's vertices end at 3. One bad edge makes
    // the whole edge array null, while the count 2 is still sent. Without stamps both value arrays
    // are null as well, not zeros.
    mesh.stamps.clear();
    g = v6fix::historyRecord("H", v6fix::history({v6fix::geomElement(mesh)}, 0x40000,
                                                 [](V6Bytes& f) { f.i32(0x01).i32(1).f32(0).f32(0); }));
    const std::string bad = parse(oneShape(g), 4).trace;
    EXPECT_NE(bad.find("smoothing(true, 1, null, 2, 1, 0, null, null, null, null, 0, 0, null, null)\n"),
              std::string::npos)
        << bad;
}

TEST(Ilvo6ParserTrace, DamagedRecordsAreCheckedBeforeAnyCallback)
{
    // Builds a file with the given faces. The delta changes the stored number of face indices and
    // leaves the indices alone, so that the two contradict each other.
    auto withFaces = [](std::vector<std::vector<int>> faces, int faceIndexCountDelta = 0) {
        V6Geom g = v6fix::square("F");
        g.faces = std::move(faces);
        std::string file = oneShape(g);
        if (faceIndexCountDelta) {
            // The face-index count sits after the three other counts.
            const std::size_t at = 8 + 12 + 12 + 3 + 12;
            // The offset is 47: magic and version (8), two block headers of two tags and a length
            // (12 each), three single bytes, and three counts (12). For the face {0, 1, 2, 3} with
            // delta -1 the count becomes 1 + 4 - 1 = 4, so the face claims four corners where
            // three indices remain.
            const std::string n = V6Bytes().i32(int(g.faces.size() + 4) + faceIndexCountDelta).str();
            file.replace(at, 4, n);
        }
        return file;
    };
    struct Case {
        const char* what;
        std::string file;
    } cases[] = {
        {"corner outside the vertices", withFaces({{0, 1, 4, 2}})},
        {"negative corner", withFaces({{0, -1, 2, 3}})},
        {"corner count past the indices", withFaces({{0, 1, 2, 3}}, -1)},
        {"indices left after the last face", withFaces({{0, 1, 2}}, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Parsed p = parse(c.file);
        EXPECT_TRUE(p.ok);
        // The shape itself is still opened with its visibility; what is held back is the face set
        // as a whole, not the bad face alone.
        EXPECT_EQ(p.trace.rfind("beginShape(true, ", 0), 0u) << p.trace;
        EXPECT_EQ(p.trace.find("indexedFaceSet"), std::string::npos) << p.trace;
    }

    // Counts past the end stop the reading; what came before stays.
    V6Geom line = v6fix::polyline("L", {0, 0, 0, 1, 0, 0});
    std::string file = oneShape(line);
    const std::string cut = file.substr(0, file.size() - 4);
    // The large values are chosen for their products: 2^28 vertices of 16 bytes and 2^29 edges of
    // 8 bytes both make 2^32 bytes, which would wrap to 0 in 32 bits and seem to fit. Offset 35 is
    // the vertex count, 39 the edge count, and 16 the length of the top block after its two tags.
    struct Count {
        const char* what;
        std::size_t at;
        std::int32_t value;
    } counts[] = {
        {"vertex count", 8 + 12 + 12 + 3, 1 << 28}, {"negative vertex count", 8 + 12 + 12 + 3, -2},
        {"edge count", 8 + 12 + 12 + 7, 1 << 29},   {"negative edge count", 8 + 12 + 12 + 7, -1},
        {"block length", 8 + 8, -5},
    };
    for (const Count& c : counts) {
        SCOPED_TRACE(c.what);
        // Each case patches its own copy, so one damaged count does not carry over to the next.
        std::string bad = file;
        bad.replace(c.at, 4, V6Bytes().i32(c.value).str());
        const Parsed p = parse(bad);
        EXPECT_TRUE(p.ok);
        // The counts are tested before beginShape is sent, so a record that cannot be read leaves
        // no half-open shape behind.
        EXPECT_EQ(p.trace, "");
    }
}

TEST(Ilvo6ParserTrace, RangeOutsideTheIntegersReadsAsZero)
{
    V6Geom curve;
    curve.curve = true;
    curve.name = "C";
    // 3e9 is above the largest 32-bit int, 2147483647, and converting such a float to int is
    // undefined in C++. The reader has to test the range first, and sends 0.
    curve.range1 = 3e9f;
    curve.curveNurbs = V6CurveNurbs{1, {0, 0, 1, 1}, {1, 1}, {0, 0, 0, 1, 0, 0}};
    EXPECT_NE(parse(oneShape(curve)).trace.find("nurbsCurve6(0, 1, 2, 4,"), std::string::npos);
    // Inside the range the fraction is cut off towards zero, so -2.9 becomes -2 and not -3. The
    // numbers after it are the 1 of the curve, its 2 points and its 4 knots.
    curve.range1 = -2.9f;
    EXPECT_NE(parse(oneShape(curve)).trace.find("nurbsCurve6(-2, 1, 2, 4,"), std::string::npos);
}

TEST(Ilvo6ParserTrace, DeepNestingEndsTheReading)
{
    Ilvo6FixtureWriter w;
    // A std::function, because the lambda has to call itself by name. A group is written for each
    // depth down to 0, so starting at kMaxDepth + 10 nests kMaxDepth + 11 groups, more than the
    // reader will enter.
    std::function<void(Ilvo6FixtureWriter&, int)> nest = [&](Ilvo6FixtureWriter& g, int depth) {
        writeGroup(
            g, 1, [&](Ilvo6FixtureWriter& c) {
                if (depth > 0)
                    nest(c, depth - 1);
            },
            "G");
    };
    writeTopShape(w, [&](Ilvo6FixtureWriter& g) { nest(g, Ilvo6Parser::kMaxDepth + 10); });
    const Parsed p = parse(w.finish());
    EXPECT_TRUE(p.ok);
    std::size_t begins = 0, ends = 0;
    // The step past each hit keeps find from returning the same place again.
    for (std::size_t at = 0; (at = p.trace.find("beginGroup", at)) != std::string::npos; ++at)
        ++begins;
    for (std::size_t at = 0; (at = p.trace.find("endGroup", at)) != std::string::npos; ++at)
        ++ends;
    // The groups beyond the limit are not opened at all, and the parse still counts as a success.
    EXPECT_EQ(begins, std::size_t(Ilvo6Parser::kMaxDepth));
    // Every group opened is closed.
    EXPECT_EQ(ends, begins);
}

namespace {

// The progress callbacks are plain functions that receive one int, so the count and the point of
// cancelling have to live outside them.
int g_updates = 0;
// Reports are counted from 1, so -1 matches none of them and means that the run is not cancelled.
int g_cancelAt = -1;

void noInit(int) {}

// Returning false asks the parser to stop. The count goes up before the comparison: with
// g_cancelAt 3 the first two reports return true and the third false.
bool countUpdate(int)
{
    return ++g_updates != g_cancelAt;
}

// Resets both globals first, since the counts of an earlier run would move the cancel point. The
// message is not filled in.
Parsed parseWithProgress(const std::string& bytes, int cancelAt)
{
    g_updates = 0;
    g_cancelAt = cancelAt;
    RecordingV6Format rec;
    Ilvo6Parser parser(rec);
    parser.initProgressBarCB(noInit, countUpdate, nullptr);
    Parsed p;
    p.ok = parser.parseBuffer(bytes.data(), bytes.size());
    p.trace = rec.trace();
    return p;
}

} // namespace

TEST(Ilvo6ParserTrace, ProgressEveryTenOpsAndCancelClosesTheBrackets)
{
    // Ops: magic, then per view block "BLOK" and its tag, then "EOF ".
    Ilvo6FixtureWriter w;
    for (int i = 0; i < 10; ++i)
        w.beginTop("VIEW").pt(0, 0, 0).pt(0, 0, 0).endTop();
    const std::string views = w.finish();
    EXPECT_TRUE(parseWithProgress(views, -1).ok);
    // 22 ops: a report before the 11th and before the 21st.
    EXPECT_EQ(g_updates, 2);

    // The count starts again with each file: two reads of 6 ops by one
    // parser report nothing.
    Ilvo6FixtureWriter two;
    // Two views make 1 + 2 × 2 + 1 = 6 ops. A count carried over into the second read would reach
    // 12 and report before the 11th op.
    for (int i = 0; i < 2; ++i)
        two.beginTop("VIEW").pt(0, 0, 0).pt(0, 0, 0).endTop();
    const std::string six = two.finish();
    {
        // One parser has to read twice here, which parseWithProgress() cannot do as it makes a new
        // one per call, so the globals are reset by hand.
        g_updates = 0;
        g_cancelAt = -1;
        RecordingV6Format rec;
        Ilvo6Parser parser(rec);
        parser.initProgressBarCB(noInit, countUpdate, nullptr);
        EXPECT_TRUE(parser.parseBuffer(six.data(), six.size()));
        EXPECT_TRUE(parser.parseBuffer(six.data(), six.size()));
        EXPECT_EQ(g_updates, 0);
    }

    // A cancel inside a group still closes it, and one inside control
    // primitives closes them without reporting the record.
    Ilvo6FixtureWriter g;
    writeTopShape(g, [](Ilvo6FixtureWriter& e) {
        writeGroup(
            e, 2,
            [](Ilvo6FixtureWriter& c) {
                writeGeom(c, v6fix::historyRecord(
                                 "H", v6fix::history({v6fix::geomElement(v6fix::polyline("A", {0, 0, 0, 1, 0, 0}))},
                                                     0x80000, [](V6Bytes& f) { f.i32(1).i32(2); })));
                writeGeom(c, v6fix::polyline("B", {0, 0, 0, 1, 0, 0}));
            },
            "G");
    });
    // The third report comes before the 31st op, by which time the control primitive has been read
    // but the record has not been finished. Hence the trace has no coons, no shape B and no group
    // name, yet both open brackets are closed, and a cancelled read returns true.
    const Parsed p = parseWithProgress(g.finish(), 3);
    EXPECT_TRUE(p.ok);
    EXPECT_EQ(p.trace, "beginGroup(2, null)\nbeginControlPrimitives(0)\n"
                       "beginShape(true, \"A\")\nline3D(2, [0, 0, 0, 1, 0, 0], false)\nendShape()\n"
                       "endControlPrimitives()\nendGroup()\n");
}

TEST(Ilvo6ParserTrace, ParseFileAppendsTheExtensionAndKeepsTheDirectory)
{
    const fs::path dir = noxtest::tempDir();
    noxtest::writeFileBytes(dir / "scene.nox", v6fix::everyKindFile());
    RecordingV6Format rec;
    Ilvo6Parser parser(rec);
    // The path has no extension; the file on disk is scene.nox, so the parser must add it. The
    // directory is then the part up to and including the last slash, and image names are appended
    // to it.
    EXPECT_TRUE(parser.parseFile((dir / "scene").c_str()));
    EXPECT_EQ(parser.getVersion(), 600);
    EXPECT_EQ(parser.getDirectory(), dir.string() + "/");
    EXPECT_NE(rec.trace().find("textureImage(\"Painted\", \"tile.png\", \"" + dir.string() + "/tile.png\")"),
              std::string::npos);
    // The parser lets go of the file by itself once the reading is done.
    EXPECT_FALSE(parser.isOpen());

    // A directory longer than any fixed buffer is kept whole.
    fs::path deep = dir;
    // Six names of 200 characters make a path of more than 1200, while each name alone stays
    // within the 255 that common file systems allow.
    for (int i = 0; i < 6; ++i)
        deep /= std::string(200, char('a' + i));
    fs::create_directories(deep);
    noxtest::writeFileBytes(deep / "scene.nox", v6fix::everyKindFile(false));
    // The recorder is shared with the first parser and its trace goes on growing; searching for
    // the deep path still tells the two reads apart, because the first one ran in the shorter
    // directory.
    Ilvo6Parser deepParser(rec);
    EXPECT_TRUE(deepParser.parseFile((deep / "scene.nox").c_str()));
    EXPECT_EQ(deepParser.getDirectory(), deep.string() + "/");
    EXPECT_NE(rec.trace().find("\"" + deep.string() + "/tile.png\")"), std::string::npos);

    Ilvo6Parser missing(rec);
    EXPECT_FALSE(missing.parseFile((dir / "none").c_str()));
    EXPECT_STREQ(missing.getErrorMessage(), "Cannot open given file\n");
}

// Bytes assembled by hand from the layout, so that the reader is not only
// checked against the test writer.
TEST(Ilvo6ParserTrace, HandAssembledFiles)
{
    // Numbers are stored with the high byte first: 00 00 02 58 is 2 × 256 + 88 = 600, and 3F 80 00
    // 00 is the float 1.0. Each vertex has four floats, of which the trace shows the first three.
    // The name fills its 20 bytes with zeros and must be cut at the first one.
    const std::string polyline = noxtest::hex(
        "49 4C 56 4F"                      // "ILVO"
        "00 00 02 58"                      // version 600
        "42 4C 4F 4B 53 48 41 50 00 00 00 00" // "BLOK" "SHAP", length (not used)
        "62 6C 6F 6B 67 65 6F 6D 00 00 00 00" // "blok" "geom", length (not used)
        "01"                               // flags: bit 0, the line is open
        "01"                               // kind: a curve
        "00"                               // hidden
        "00 00 00 02"                      // 2 vertices
        "00 00 00 00"                      // no edges
        "00 00 00 00"                      // no faces
        "00 00 00 00"                      // no face indices
        "00 00 00 00 00 00 00 00"          // unused, kept
        "00 00 00 00 00 00 00 00"          // ranges 0.0, 0.0
        "00 00 00 2A"                      // identifier
        "3F 80 00 00 00 00 00 00 00 00 00 00 3F 80 00 00" // (1, 0, 0), w 1
        "00 00 00 00 40 00 00 00 00 00 00 00 3F 80 00 00" // (0, 2, 0), w 1
        "62 6C 6F 6B 6E 61 6D 65 00 00 00 14" // "blok" "name", 20
        "57 69 72 65 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00" // "Wire"
        "65 6F 66 20"                      // "eof "
        "45 4F 46 20");                    // "EOF "
    EXPECT_EQ(parse(polyline).trace, "beginShape(false, \"Wire\")\nline3D(2, [1, 0, 0, 0, 2, 0], false)\nendShape()\n");

    // Neither the record nor its primitive has a name block, so both names are sent as "". The
    // primitive's flags are 0, which closes the line even though it has a single vertex.
    const std::string extrude = noxtest::hex(
        "49 4C 56 4F 00 00 01 F4"          // "ILVO", version 500: no options word
        "42 4C 4F 4B 53 48 41 50 00 00 00 00" // "BLOK" "SHAP"
        "62 6C 6F 6B 67 65 6F 6D 00 00 00 00" // "blok" "geom": the history record
        "00 01 01"                         // flags 0, a curve, visible
        "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00" // no vertices, edges, faces, face indices
        "00 00 00 00 00 00 00 00"          // unused, kept
        "00 00 00 00 00 00 00 00 00 00 00 00" // ranges, identifier
        "62 6C 6F 6B 63 74 72 6C 00 00 00 00" // "blok" "ctrl"
        "62 6C 6F 6B 67 65 6F 6D 00 00 00 00" // the control primitive: "blok" "geom"
        "00 01 01"                         // flags 0 (closed), a curve, visible
        "00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 00" // 1 vertex
        "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
        "40 40 00 00 00 00 00 00 00 00 00 00 3F 80 00 00" // (3, 0, 0), w 1
        "65 6F 66 20"                      // "eof " of the primitive
        "00 40 00 00"                      // code 0x400000: extrude
        "00 00 00 01"                      // flag
        "00 00 00 00 00 00 00 00 3F 80 00 00" // direction (0, 0, 1)
        "65 6F 66 20"                      // "eof " of the record
        "45 4F 46 20");                    // "EOF "
    EXPECT_EQ(parse(extrude).trace, "beginControlPrimitives(0)\nbeginShape(true, \"\")\nline3D(1, [3, 0, 0], true)\n"
                                    "endShape()\nsetVisibility(true)\nsetName(\"\")\n"
                                    "extrude(true, [0, 0, 1], false, false)\nendControlPrimitives()\n");

    // The lengths add up as follows: the buffer's 122 bytes are its version, the values listed and
    // the closing tag; kind (4), name (5), buffer length (4), buffer (122) and binding count (4)
    // make the 139 bytes of the stamp's value.
    const std::string material = noxtest::hex(
        "49 4C 56 4F 00 00 02 58"          // "ILVO", version 600
        "42 4C 4F 4B 53 48 41 50 00 00 00 00" // "BLOK" "SHAP"
        "62 6C 6F 6B 67 65 6F 6D 00 00 00 00" // "blok" "geom"
        "00 00 01"                         // flags 0, a surface, visible
        "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
        "00 00 00 00 00 00 00 00 00 00 00 00"
        "62 6C 6F 6B 69 6E 66 6F 00 00 00 97" // "blok" "info", length 12 + 139
        "72 6E 64 20 73 68 61 64 00 00 00 00" // "rnd " "shad", unused int
        "FF FF FB 24"                      // shader kind -1244: a material follows
        "00 00 00 01 4D"                   // name "M"
        "00 00 00 7A"                      // shader buffer of 122 bytes
        "00 01"                            // version 1
        "3F 80 00 00 00 00 00 00 00 00 00 00" // colour 1 (1, 0, 0)
        "00 00 00 00 00 00 00 00 00 00 00 00" // colour 13
        "00 00 00 00 3F 80 00 00 00 00 00 00" // colour 2 (0, 1, 0)
        "3F 00 00 00"                      // intensity 2: 0.5
        "3E 80 00 00"                      // intensity 1: 0.25
        "00 00 00 00 00 00 00 00"          // intensity 3, value 8
        "00 00 00 00 00 00 00 00 00 00 00 00" // colour 3
        "00 00 00 00 00 00 00 00"          // values 9, 10
        "00 00 00 05"                      // value 11
        "00 00 00 00 00 00 00 00 00 00 00 00" // colour 12
        "00 00 00 06"                      // value 15
        "00 00 00 00 00 00 00 00 00 00 00 00" // colour 14
        "40 00 00 00 00 00 00 00 00 00 00 00" // values 16 (2.0, sent as 1.0), 17, 18
        "00 00 00 00"                      // tag 0
        "00 00 00 00"                      // no image binding
        "65 6F 66 20 45 4F 46 20");        // "eof ", "EOF "
    // Intensity 2 is stored ahead of intensity 1, but each is sent behind its own colour: 0.25
    // with colour 1 and 0.5 with colour 2. Values that differ would show a swap. The surface has
    // no faces, so no geometry line follows the material.
    EXPECT_EQ(parse(material).trace,
              "beginShape(true, \"\")\nmaterial(\"M\", [1, 0, 0], 0.25, [0, 1, 0], 0.5, [0, 0, 0], 0, 0, 0, 0, 5, "
              "[0, 0, 0], [0, 0, 0], [0, 0, 0], 6, 1, 0, 0, 1, 1, 0, 0, 0, 0)\nendShape()\n");
}

// The host tool's version-6 sample is the every-kind file.
TEST(Ilvo6ParserTrace, ToolSampleIsTheEveryKindFile)
{
    const fs::path sample = fs::path(NOX_SOURCE_DIR) / "Tools/samples/version6.nox";
    // The same variable also rewrites the golden trace, so both files move together when the
    // fixture changes.
    if (std::getenv("NOX_UPDATE_GOLDEN"))
        noxtest::writeFileBytes(sample, v6fix::everyKindFile());
    // The comparison is byte for byte and the fixture is built anew on each call, so it has to
    // produce the same bytes every time.
    EXPECT_EQ(noxtest::readFileBytes(sample), v6fix::everyKindFile());
}
