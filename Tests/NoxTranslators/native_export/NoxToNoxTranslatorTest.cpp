/*
 * Compares the native writer's output with bytes built by hand, in binary and in clear text. Most
 * tests pass a list of callbacks to exportBytes, which opens a file, runs them, finishes the file
 * and returns its contents; the Bytes helper builds the expected string. In binary a record is an
 * eight-character tag, a four-byte size and a payload, with integers and floats big-endian.
 * Version writes the header and the close writes the end marker, so tests that skip version expect
 * no header.
 */
#include "native_export/NoxToNoxTranslator.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

static_assert(!std::is_copy_constructible_v<NoxToNoxTranslator>);
static_assert(!std::is_copy_assignable_v<NoxToNoxTranslator>);

namespace {

// The UTF-16 records are written only by a native exporter.
class NativeWriter : public NoxToNoxTranslator {
public:
    // The flag is set in the constructor, so it already holds when openFile and the callbacks run.
    NativeWriter() { m_isNative = true; }
};

// Expected bytes, spelled out.
struct Bytes {
    std::string s;
    // Takes exactly eight characters, so shorter tags must be padded with spaces in the literal; a
    // shorter literal would be read past its end.
    Bytes& tag(const char* t8) { s.append(t8, 8); return *this; }
    Bytes& i32(std::uint32_t v)
    {
        // Highest byte first, whatever the machine's own order: 710 is 0x2C6 and becomes 00 00 02
        // C6.
        for (int sh = 24; sh >= 0; sh -= 8)
            s.push_back(char((v >> sh) & 0xFF));
        return *this;
    }
    Bytes& u16(std::uint16_t v)
    {
        s.push_back(char(v >> 8));
        s.push_back(char(v & 0xFF));
        return *this;
    }
    Bytes& f32(float f)
    {
        std::uint32_t u;
        // Copies the bit pattern instead of converting the value, so 1.0f goes out as 3F 80 00 00.
        std::memcpy(&u, &f, 4);
        return i32(u);
    }
    Bytes& str(const std::string& t) { s += t; return *this; }
    // Length first, then the characters with no terminator: "bc" takes 4 + 2 = 6 bytes. The many
    // 5s in the sizes below are one-letter names.
    Bytes& name(const std::string& t) { i32(std::uint32_t(t.size())); return str(t); }
};

using Calls = std::function<void(NoxToNoxTranslator&)>;

std::string exportBytes(NoxToNoxTranslator& w, bool clear, const Calls& calls, bool* ok = nullptr)
{
    const auto path = noxtest::tempDir() / "scene.nox";
    EXPECT_NE(w.openFile(path.string().c_str(), ".nox", nullptr, "wb", clear), nullptr);
    calls(w);
    // The file must be finished before it is read, as buffered bytes and the end marker reach it
    // only then.
    const bool done = w.finishFile();
    if (ok)
        *ok = done;
    return noxtest::readFileBytes(path);
}

std::string exportBytes(bool clear, const Calls& calls)
{
    NoxToNoxTranslator w;
    return exportBytes(w, clear, calls);
}

// Eight bytes: the four letters, then the version number as an integer.
const std::string kBinaryHeader = Bytes().str("ILVO").i32(710).s;
// The end marker is a bare tag, with no size after it.
const std::string kBinaryEnd = "EOF     ";

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
const float kTri[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
const int kFaceLoops[2] = {0, 1};
const int kLoops[2] = {0, 3};
const int kCorners[3] = {0, 1, 2};

// One row of the table: the callbacks to run and the bytes they must produce. The name becomes
// part of the test's name.
struct BinaryCase {
    const char* name;
    Calls calls;
    std::string expected; // between the header and the end marker
};

// Found by GoogleTest through argument lookup, so that a failing case is shown by name and not as
// a dump of the struct.
void PrintTo(const BinaryCase& c, std::ostream* os)
{
    *os << c.name;
}

class NoxToNoxBinary : public ::testing::TestWithParam<BinaryCase> {};

TEST_P(NoxToNoxBinary, WritesTheRecordsByteForByte)
{
    const BinaryCase& c = GetParam();
    // Each case starts after version, so its expected bytes hold only its own records.
    const std::string got = exportBytes(false, [&](NoxToNoxTranslator& w) {
        w.version(2, 5);
        c.calls(w);
    });
    EXPECT_EQ(got, kBinaryHeader + c.expected + kBinaryEnd);
}

// Sizes count the payload after the size field. For Info that is 5 + 4 + 6 = 15, where the null
// string is written like an empty one, as a length of 0.
const BinaryCase kBinaryCases[] = {
    {"Info", [](NoxToNoxTranslator& w) { EXPECT_TRUE(w.info("a", nullptr, "bc")); },
     Bytes().tag("INFO    ").i32(15).name("a").name("").name("bc").s},
    // The group's size covers its name, count and the whole nested shape,
    // not the ENDGROUP that follows it.
    {"GroupHoldingOneShape",
     [](NoxToNoxTranslator& w) {
         // 38 is the name (5), the count (4), the SHAPE record (8 + 4 + 5 = 17) and ENDSHAPE (8 +
         // 4 = 12).
         EXPECT_TRUE(w.beginGroup(1, "g"));
         EXPECT_TRUE(w.beginShape(true, "s"));
         EXPECT_TRUE(w.endShape());
         EXPECT_TRUE(w.endGroup());
     },
     Bytes()
         .tag("GROUP   ").i32(38).name("g").i32(1)
         .tag("SHAPE   ").i32(5).name("s")
         .tag("ENDSHAPE").i32(0)
         .tag("ENDGROUP").i32(0).s},
    {"HiddenShapeGetsInvisRightAfterItsName",
     [](NoxToNoxTranslator& w) {
         // The size 17 is the name (5) plus the whole INVIS record (12). ENDSHAPE is not counted
         // in the shape's own size, just as ENDGROUP is not in the group's.
         w.beginShape(false, "h");
         w.endShape();
     },
     Bytes().tag("SHAPE   ").i32(17).name("h").tag("INVIS   ").i32(0).tag("ENDSHAPE").i32(0).s},
    {"VisibilityTrueAndUnlockedWriteNothing",
     [](NoxToNoxTranslator& w) {
         // Visible and unlocked are the states a reader assumes, so these two calls succeed
         // without a record.
         EXPECT_TRUE(w.setVisibility(true));
         EXPECT_TRUE(w.setLocked(false));
         EXPECT_TRUE(w.setVisibility(false));
         EXPECT_TRUE(w.setLocked(true));
     },
     Bytes().tag("INVIS   ").i32(0).tag("LOCKED  ").i32(0).s},
    {"InstanceWithIndexLayerAndTransform",
     [](NoxToNoxTranslator& w) {
         EXPECT_TRUE(w.beginInstance("i"));
         EXPECT_TRUE(w.instanceIndex(-3));
         EXPECT_TRUE(w.setLayer(2));
         EXPECT_TRUE(w.setTransform(kIdentity));
         EXPECT_TRUE(w.endInstance());
     },
     [] {
         Bytes b;
         // The size takes in the nested records with their own tags and sizes: 5 for the name, 16
         // each for INSTIND and LAYERNUM, and 12 + 64 for the transform, 113 in all.
         b.tag("INST    ").i32(5 + 16 + 16 + 12 + 64).name("i");
         // Negative indices are written in two's complement, so -3 becomes FF FF FF FD.
         b.tag("INSTIND ").i32(4).i32(std::uint32_t(-3));
         b.tag("LAYERNUM").i32(4).i32(2);
         b.tag("TRANSFOR").i32(64);
         for (float f : kIdentity)
             b.f32(f);
         return b.tag("ENDINST ").i32(0).s;
     }()},
    {"ControlPrimitivesAndBareName",
     [](NoxToNoxTranslator& w) {
         EXPECT_TRUE(w.beginControlPrimitives(1));
         // The name goes out as length and characters with no tag, so the enclosing record's size
         // is 4 for the count plus 5 for the name.
         EXPECT_TRUE(w.setName("p"));
         EXPECT_TRUE(w.endControlPrimitives());
     },
     Bytes().tag("CTRL    ").i32(9).i32(1).name("p").tag("ENDCTRL ").i32(0).s},
    {"LayerCameraAndView",
     [](NoxToNoxTranslator& w) {
         const float p[3] = {1, 2, 3}, t[3] = {4, 5, 6}, u[3] = {0, 1, 0};
         EXPECT_TRUE(w.layer("L", true, false));
         EXPECT_TRUE(w.camera("c", true, p, t, u, 0.5f, false));
         EXPECT_TRUE(w.view(p, t, u, 0.5f, true));
     },
     [] {
         Bytes b;
         b.tag("LAYER2  ").i32(13).name("L").i32(1).i32(0);
         // 53 bytes: name 5, one flag 4, three vectors 36, one float 4 and the last flag 4. Flags
         // take a full four-byte integer.
         b.tag("CAMERA2 ").i32(5 + 4 + 36 + 4 + 4).name("c").i32(1);
         for (float f : {1.f, 2.f, 3.f, 4.f, 5.f, 6.f, 0.f, 1.f, 0.f})
             b.f32(f);
         b.f32(0.5f).i32(0);
         b.tag("VIEW2   ").i32(44);
         for (float f : {1.f, 2.f, 3.f, 4.f, 5.f, 6.f, 0.f, 1.f, 0.f})
             b.f32(f);
         return b.f32(0.5f).i32(1).s;
     }()},
    {"PolylineSet",
     [](NoxToNoxTranslator& w) {
         const int starts[2] = {0, 3}, closed[1] = {1};
         EXPECT_TRUE(w.plSet(3, kTri, 2, starts, 1, closed));
     },
     [] {
         Bytes b;
         // Each array is preceded by its count: 3 points (4 + 36), 2 starts (4 + 8) and 1 closed
         // flag (4 + 4), 60 bytes together.
         b.tag("PLSET   ").i32(4 + 36 + 4 + 8 + 4 + 4).i32(3);
         for (float f : kTri)
             b.f32(f);
         return b.i32(2).i32(0).i32(3).i32(1).i32(1).s;
     }()},
    // The ninth and tenth arguments have no field; UVs and floats follow the
    // corner indices.
    {"FaceSetWithUVsAndFloats",
     [](NoxToNoxTranslator& w) {
         const float uv[2] = {0.25f, 0.75f}, fl[1] = {9};
         // Values that occur nowhere else in the payload apart from the 9 in fl, so writing this
         // array by mistake would change both the size and the bytes.
         const float ignored[3] = {7, 8, 9};
         EXPECT_TRUE(w.faceSet(3, kTri, 2, kFaceLoops, 2, kLoops, 3, kCorners, 1, ignored, 1, uv, 1, fl));
     },
     [] {
         Bytes b;
         // 100 bytes: points 4 + 36, face loops 12, loops 12, corners 16, one UV pair 4 + 8, one
         // float 4 + 4.
         b.tag("FACESETT").i32(4 + 36 + 12 + 12 + 16 + 12 + 8).i32(3);
         for (float f : kTri)
             b.f32(f);
         b.i32(2).i32(0).i32(1).i32(2).i32(0).i32(3).i32(3).i32(0).i32(1).i32(2);
         return b.i32(1).f32(0.25f).f32(0.75f).i32(1).f32(9).s;
     }()},
    {"Text",
     [](NoxToNoxTranslator& w) {
         const float v[3] = {1, 0, 0};
         EXPECT_TRUE(w.text("t", "f", true, false, true, "c", 1.5f, 2.f, "d", v, 4));
     },
     [] {
         Bytes b;
         // 56 bytes. The three flags make up the 12 after the two names, and the 8 is the pair of
         // floats between the third and fourth strings.
         b.tag("TEXT    ").i32(5 + 5 + 12 + 5 + 8 + 5 + 12 + 4).name("t").name("f").i32(1).i32(0).i32(1);
         return b.name("c").f32(1.5f).f32(2.f).name("d").f32(1).f32(0).f32(0).i32(4).s;
     }()},
    // Only a native exporter writes the wide records.
    {"WideCallbacksRefusedWhenNotNative",
     [](NoxToNoxTranslator& w) {
         // Besides answering false, the refused calls must leave no partial record, so nothing is
         // expected between header and end marker.
         const float p[3] = {};
         EXPECT_FALSE(w.beginGroupUnicode(0, u"g"));
         EXPECT_FALSE(w.beginShapeUnicode(true, u"s"));
         EXPECT_FALSE(w.beginInstanceUnicode(u"i"));
         EXPECT_FALSE(w.layerUnicode(KString(u"l"), true, true));
         EXPECT_FALSE(w.cameraUnicode(u"c", true, p, p, p, 1, true));
         EXPECT_FALSE(w.textUnicode(KString(u"t"), KString(u"f"), false, false, false, "", 0, 0, "", p, 0));
     },
     ""},
};

// Case names serve as test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Records, NoxToNoxBinary, ::testing::ValuesIn(kBinaryCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A shape with its attributes and a face set, as the traversal sends it:
// magic, 710, then INFO.
TEST(NoxToNoxTranslator, BinaryExportOfOneShapeStartsWithMagicVersionAndInfo)
{
    const std::string got = exportBytes(false, [](NoxToNoxTranslator& w) {
        EXPECT_TRUE(w.version(2, 5));
        w.info("a", "b", "c");
        w.layer("Layer 0", true, false);
        // The nine floats of kTri are used as three vectors, at offsets 0, 3 and 6.
        w.view(kTri, kTri + 3, kTri + 6, 0.7f, true);
        w.beginShape(true, "box");
        w.instanceIndex(0);
        w.setLayer(0);
        w.faceSet(3, kTri, 2, kFaceLoops, 2, kLoops, 3, kCorners, 0, nullptr, 0, nullptr, 0, nullptr);
        w.endShape();
    });
    // The length 4 is given explicitly because the version begins with zero bytes, at which a
    // plain C string would end.
    const std::string start = std::string("ILVO") + std::string("\x00\x00\x02\xC6", 4) + "INFO    ";
    EXPECT_EQ(got.substr(0, start.size()), start);
    for (const char* tag : {"LAYER2  ", "VIEW2   ", "SHAPE   ", "INSTIND ", "LAYERNUM", "FACESETT", "ENDSHAPE"})
        EXPECT_NE(got.find(tag), std::string::npos) << tag;
    // Searching with the trailing blanks finds the opening tag only: in ENDSHAPE the same letters
    // are followed by a zero size and not by spaces.
    EXPECT_LT(got.find("SHAPE   "), got.find("FACESETT"));
    EXPECT_EQ(got.substr(got.size() - 8), "EOF     ");
}

TEST(NoxToNoxTranslator, ClearTextHasNoSizesAndEndsWithNewlineEof)
{
    const std::string got = exportBytes(true, [](NoxToNoxTranslator& w) {
        w.version(2, 5);
        w.info("a", "", nullptr);
        w.beginGroup(1, "g");
        w.beginShape(false, "s");
        w.setTransform(kIdentity);
        w.endShape();
        w.endGroup();
    });
    // A string is its length, a blank and its characters, with nothing after them. In "1 a0 0 "
    // the a is therefore followed directly by the length 0 of the empty string, and then by that
    // of the null one. The hidden shape gets INVIS here too.
    EXPECT_EQ(got, "ILVOCLEARTXT710 "
                   "\nINFO    1 a0 0 "
                   "\nGROUP   1 g1 "
                   "\nSHAPE   1 s"
                   "\nINVIS   "
                   "\nTRANSFOR\n{ 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 } "
                   "\nENDSHAPE"
                   "\nENDGROUP"
                   "\nEOF     ");
}

TEST(NoxToNoxTranslator, ClearTextFloatsKeepFullPrecision)
{
    const std::string got = exportBytes(true, [](NoxToNoxTranslator& w) {
        // 1/3 needs eight digits to read back as the same float, while 0.1 must stay short and not
        // become 0.100000001. 16777216 is 2 to the 24th and must not turn into exponent form.
        const float p[3] = {0.1f, 1.0f / 3.0f, 16777216.0f};
        w.view(p, p, p, 0.1f, false);
    });
    EXPECT_NE(got.find("{ 0.1 0.33333334 16777216 } "), std::string::npos) << got;
}

TEST(NoxToNoxTranslator, LayerSupportOffWritesNoLayerRecords)
{
    const std::string got = exportBytes(false, [](NoxToNoxTranslator& w) {
        w.setLayerSupport(false);
        EXPECT_TRUE(w.layer("L", true, true));
        EXPECT_TRUE(w.setLayer(3));
    });
    // Version is not called, so the end marker is all that remains once both layer calls have been
    // dropped. They still answer true, so a caller does not take the setting for a failure.
    EXPECT_EQ(got, kBinaryEnd);
}

// Wide names are UTF-16 big-endian, counted in units: a character outside
// the basic plane is a surrogate pair, two units.
TEST(NoxToNoxTranslator, NativeWideNamesKeepSurrogatePairs)
{
    NativeWriter w;
    const std::u16string name = u"a\U0001F600";
    // Makes sure the literal holds a surrogate pair; the expected sizes below are built on three
    // units.
    ASSERT_EQ(name.size(), 3u);
    const std::string got = exportBytes(w, false, [&](NoxToNoxTranslator& n) {
        EXPECT_TRUE(n.beginShapeUnicode(true, name.c_str()));
        EXPECT_TRUE(n.endShape());
        EXPECT_TRUE(n.layerUnicode(KString(name), true, false));
    });
    // U+1F600 less 0x10000 is 0xF600. Its upper ten bits, 0x3D, give D83D and its lower ten,
    // 0x200, give DE00.
    const std::string units = Bytes().u16(0x0061).u16(0xD83D).u16(0xDE00).s;
    // The stored count is 3 units but the size counts bytes: 4 + 3 x 2 = 10 for the shape, and 8
    // more for the layer's two flags.
    const std::string expected = Bytes()
                                     .tag("SHAPEU2 ").i32(4 + 6).i32(3).str(units)
                                     .tag("ENDSHAPE").i32(0)
                                     .tag("LAYERU2 ").i32(4 + 6 + 8).i32(3).str(units).i32(1).i32(0)
                                     .str(kBinaryEnd)
                                     .s;
    EXPECT_EQ(got, expected);
}

TEST(NoxToNoxTranslator, NativeWideTextAndCameraRecords)
{
    NativeWriter w;
    const float p[3] = {1, 2, 3};
    const std::string got = exportBytes(w, false, [&](NoxToNoxTranslator& n) {
        EXPECT_TRUE(n.beginGroupUnicode(2, u"g"));
        EXPECT_TRUE(n.endGroup());
        EXPECT_TRUE(n.beginInstanceUnicode(u"i"));
        EXPECT_TRUE(n.endInstance());
        EXPECT_TRUE(n.cameraUnicode(u"c", false, p, p, p, 0.25f, true));
        EXPECT_TRUE(n.textUnicode(KString(u"t"), KString(u"f"), false, true, false, "", 0, 0, "", p, 1));
    });
    Bytes b;
    // 10 is the unit count (4), one unit (2) and the child count (4). ENDGROUP is the same record
    // that closes a narrow group.
    b.tag("GROUPU2 ").i32(10).i32(1).u16('g').i32(2).tag("ENDGROUP").i32(0);
    b.tag("INSTU2  ").i32(6).i32(1).u16('i').tag("ENDINST ").i32(0);
    b.tag("CAMERAU2").i32(6 + 4 + 36 + 8).i32(1).u16('c').i32(0);
    for (int k = 0; k < 3; ++k)
        b.f32(1).f32(2).f32(3);
    b.f32(0.25f).i32(1);
    // Only the first two strings are wide, at 4 + 2 bytes each. The other two are empty and take
    // just their four-byte length, giving 56 in all.
    b.tag("TEXTU2  ").i32(6 + 6 + 12 + 4 + 8 + 4 + 12 + 4).i32(1).u16('t').i32(1).u16('f').i32(0).i32(1).i32(0);
    b.i32(0).f32(0).f32(0).i32(0).f32(1).f32(2).f32(3).i32(1);
    EXPECT_EQ(got, b.s + kBinaryEnd);
}

TEST(NoxToNoxTranslator, WriteErrorFailsTheExportInBothModes)
{
    // Writes to this Linux device fail for lack of space, so an error can be forced without
    // filling a disk.
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full on this machine";
    for (bool clear : {false, true}) {
        SCOPED_TRACE(clear ? "clear text" : "binary");
        NoxToNoxTranslator w;
        ASSERT_NE(w.openFile("/dev/full", nullptr, nullptr, "wb", clear), nullptr);
        // Callbacks still answer true: the failure surfaces at the close.
        EXPECT_TRUE(w.version(2, 5));
        EXPECT_TRUE(w.info("a", "b", "c"));
        // Finishing must report the failure even though each callback before it succeeded, so a
        // caller has to check this result and not only the callbacks.
        EXPECT_FALSE(w.finishFile());
        ASSERT_NE(w.getErrorMessage(), nullptr);
        EXPECT_STREQ(w.getErrorMessage(), NoxToGenericTranslator::kMsgCannotWrite);
    }
}

TEST(NoxToNoxTranslator, CloseTwiceWritesOneEndMarker)
{
    NoxToNoxTranslator w;
    const std::string got = exportBytes(w, false, [](NoxToNoxTranslator& n) { n.version(2, 5); });
    EXPECT_EQ(got, kBinaryHeader + kBinaryEnd);
    // exportBytes has already finished the file, so both calls meet a closed writer; finishing
    // again must still answer true.
    w.closeFile();
    EXPECT_TRUE(w.finishFile());
}

} // namespace
