// The file layer: exact bytes of every encoding, file opening, error
// latches, the header and record sizes.
#include "IlvoFileTestUtil.h"

#include "Bytes.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using noxtest::flags;
using noxtest::hex;
using noxtest::IlvoFileTest;
using noxtest::MemoryFile;
using noxtest::toHex;
using noxtest::writePackedFlags;

namespace {

// ---------------------------------------------------------------------------
// Golden bytes

struct Golden {
    const char* name;
    bool clearText;
    std::function<void(IlvoFile&)> write;
    // Held as std::string because many of the byte sequences contain zeros, at which a C string
    // would end.
    std::string expected;
};

// Binary numbers are big-endian: 710 is 2 * 256 + 198, hence 00 00 02 C6. In clear text a number
// is followed by one blank, an unsigned long also by an l, while characters and strings get no
// separator at all.
const Golden kGolden[] = {
    {"ReducedHeader", false, [](IlvoFile& f) { f.writeWholeString("ILVO"); f.writeInt(710); },
     hex("49 4C 56 4F 00 00 02 C6")},
    {"ClearTextHeader", true,
     [](IlvoFile& f) { f.writeWholeString("ILVO"); f.writeWholeString("CLEARTXT"); f.writeInt(710); },
     "ILVOCLEARTXT710 "},
    {"IntOne", false, [](IlvoFile& f) { f.writeInt(1); }, hex("00 00 00 01")},
    {"IntOneText", true, [](IlvoFile& f) { f.writeInt(1); }, "1 "},
    {"NegativeInt", false, [](IlvoFile& f) { f.writeInt(-2); }, hex("FF FF FF FE")},
    {"Short", false, [](IlvoFile& f) { f.writeShort(-2); f.writeShort(0x1234); }, hex("FF FE 12 34")},
    {"ULong", false, [](IlvoFile& f) { f.writeULong(0xA1B2C3D4u); }, hex("A1 B2 C3 D4")},
    {"ULongText", true, [](IlvoFile& f) { f.writeULong(7); }, "7l "},
    {"Float", false, [](IlvoFile& f) { f.writeFloat(1.5f); }, hex("3F C0 00 00")},
    {"DoubleAsFloat", false, [](IlvoFile& f) { f.writeDoubleAsFloat(1.0); }, hex("3F 80 00 00")},
    {"DoubleAsFloatText", true, [](IlvoFile& f) { f.writeDoubleAsFloat(0.1); }, "0.1 "},
    {"Char", false, [](IlvoFile& f) { f.writeChar('A'); }, "A"},
    {"CharText", true, [](IlvoFile& f) { f.writeChar('A'); f.writeChar('B'); }, "AB"},
    {"WChar", false, [](IlvoFile& f) { f.writeWChar(u'\u20AC'); }, hex("20 AC")},
    {"WCharTextLowByte", true, [](IlvoFile& f) { f.writeWChar(u'\u20AC'); }, hex("AC")},
    {"Floats", false, [](IlvoFile& f) { const float v[] = {1.5f, 2.0f}; f.writeFloats(2, v); },
     hex("3F C0 00 00 40 00 00 00")},
    {"FloatsText", true, [](IlvoFile& f) { const float v[] = {1.5f, 2.0f}; f.writeFloats(2, v); },
     "\n{ 1.5 2 } "},
    {"EmptyArray", false, [](IlvoFile& f) { f.writeFloats(0, nullptr); }, ""},
    {"EmptyArrayText", true, [](IlvoFile& f) { f.writeIndices(0, nullptr); }, "\n{ } "},
    {"DoubleAsFloats", false, [](IlvoFile& f) { const double v[] = {1.0, -2.0}; f.writeDoubleAsFloats(2, v); },
     hex("3F 80 00 00 C0 00 00 00")},
    {"Indices", false, [](IlvoFile& f) { const std::int32_t v[] = {1, -1}; f.writeIndices(2, v); },
     hex("00 00 00 01 FF FF FF FF")},
    {"ULongsText", true, [](IlvoFile& f) { const std::uint32_t v[] = {7, 8}; f.writeULongs(2, v); },
     "\n{ 7l 8l } "},
    {"LongAsIndicesText", true,
     [](IlvoFile& f) { const std::uint32_t v[] = {0xFFFFFFFFu}; f.writeLongAsIndices(1, v); }, "\n{ -1 } "},
    {"String", false, [](IlvoFile& f) { f.writeString(3, "abcdef"); }, "abc"},
    {"WStringLittleEndian", false, [](IlvoFile& f) { f.writeWString(2, u"A\u20AC"); }, hex("41 00 AC 20")},
    {"StringUnicodeBigEndian", false, [](IlvoFile& f) { f.writeStringUnicode(2, u"A\u20AC"); },
     hex("00 41 20 AC")},
    {"StringUnicodeTextLowBytes", true, [](IlvoFile& f) { f.writeStringUnicode(2, u"A\u20AC"); },
     hex("41 AC")},
    {"Name", false, [](IlvoFile& f) { f.writeName("ab"); }, hex("00 00 00 02 61 62")},
    {"NullName", false, [](IlvoFile& f) { f.writeName(static_cast<const char*>(nullptr)); },
     hex("00 00 00 00")},
    {"NameText", true, [](IlvoFile& f) { f.writeName("ab"); }, "2 ab"},
    {"NameU2", false, [](IlvoFile& f) { f.writeNameUnicode(u"\u00E9\u20AC"); }, hex("00 00 00 02 00 E9 20 AC")},
    {"NameU2Text", true, [](IlvoFile& f) { f.writeNameUnicode(u"\u00E9a"); }, "2 \xE9" "a"},
    // Flags 0, 2, 3, 8, 9 set out of ten: 0D 03, then zeros up to ten bytes.
    {"PackedFlags", false, [](IlvoFile& f) { writePackedFlags(f, flags({1, 0, 1, 1, 0, 0, 0, 0, 1, 1})); },
     hex("00 00 00 0A 0D 03 00 00 00 00 00 00 00 00")},
    {"NoFlags", false, [](IlvoFile& f) { f.writeCountedBytes(0, nullptr); }, hex("00 00 00 00")},
    {"Tag", false, [](IlvoFile& f) { f.writeTag("EOF     "); }, "EOF     "},
    {"TagText", true, [](IlvoFile& f) { f.writeTag("EOF     "); }, "\nEOF     "},
    {"Record", false,
     [](IlvoFile& f) {
         // The order is fixed: tag, markPosition, contents, writeSize. markPosition reserves four
         // bytes that writeSize later fills. Here the contents are 6 bytes of name and 4 of
         // integer, so the size is 10, or 0A; the tag and the size field are not counted.
         f.writeTag("LAYERU2 ");
         f.markPosition();
         f.writeNameUnicode(u"L");
         f.writeInt(1);
         f.writeSize();
     },
     hex("4C 41 59 45 52 55 32 20 00 00 00 0A 00 00 00 01 00 4C 00 00 00 01")},
    // The group's size covers its name, the nested shape and the shape's END.
    {"NestedRecords", false,
     [](IlvoFile& f) {
         {
             // The group's size is 33, or 21 in hex: 5 bytes of name, 16 for the shape (tag 8,
             // size 4, value 4) and 12 for its end record. Each scope writes its size on
             // destruction, so the braces decide which record is closed first.
             IlvoRecordScope group(f, "GROUP   ");
             f.writeName("g");
             {
                 IlvoRecordScope shape(f, "SHAPE   ");
                 f.writeInt(7);
             }
             // Declared after group, so it is destroyed before it. Its own size of 0 is therefore
             // in place when the group's size is worked out.
             IlvoRecordScope end(f, "ENDSHAPE");
         }
         // Stands outside the group's braces, so the end record follows the finished group and
         // does not count in its size.
         IlvoRecordScope end(f, "ENDGROUP");
     },
     std::string("GROUP   ") + hex("00 00 00 21 00 00 00 01 67") + "SHAPE   " + hex("00 00 00 04 00 00 00 07") +
         "ENDSHAPE" + hex("00 00 00 00") + "ENDGROUP" + hex("00 00 00 00")},
    // No sizes in clear text.
    {"RecordText", true,
     [](IlvoFile& f) {
         IlvoRecordScope rec(f, "SHAPE   ");
         f.writeInt(7);
     },
     "\nSHAPE   7 "},
};

void PrintTo(const Golden& g, std::ostream* os) { *os << g.name; }

class GoldenBytes : public IlvoFileTest, public ::testing::WithParamInterface<Golden> {};

TEST_P(GoldenBytes, Written)
{
    const Golden& g = GetParam();
    // Both sides are turned into hex so that a failure shows readable bytes instead of control
    // characters.
    EXPECT_EQ(toHex(written(g.clearText, g.write)), toHex(g.expected));
}

INSTANTIATE_TEST_SUITE_P(IlvoFile, GoldenBytes, ::testing::ValuesIn(kGolden),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IlvoFileRead, LegacyNameIsLittleEndian)
{
    // Only the 16-bit units are little-endian in this older form; the count in front is big-endian
    // as everywhere else. E9 00 is U+00E9 and AC 20 is U+20AC.
    MemoryFile m(hex("00 00 00 02 E9 00 AC 20"), false);
    KString name;
    ASSERT_TRUE(m.f.readNameUnicodeOld(name));
    EXPECT_EQ(name, KString(u"\u00E9\u20AC"));
}

TEST(IlvoFileRead, U2NameIsBigEndian)
{
    MemoryFile m(hex("00 00 00 02 00 E9 20 AC"), false);
    KString name;
    ASSERT_TRUE(m.f.readNameUnicode(name));
    EXPECT_EQ(name, KString(u"\u00E9\u20AC"));
}

// ---------------------------------------------------------------------------
// Opening files

struct OpenCase {
    const char* name;
    const char* ext;
    // Name of the file that must exist afterwards, relative to the case's own directory.
    const char* opened;
};

// The rule compares the end of the name, dot included, with the extension. Upper case does not
// match, and "scenemrv" lacks the dot, so both get the extension added. A dot in front of the
// given extension makes no difference, and a null extension leaves the name as it is.
const OpenCase kOpenCases[] = {
    {"scene", "mrv", "scene.mrv"},
    {"scene.mrv", ".mrv", "scene.mrv"},
    {"scene.mrv", "mrv", "scene.mrv"},
    {"scene.MRV", ".mrv", "scene.MRV.mrv"},
    {"scene", nullptr, "scene"},
    {"scene.xmrv", ".mrv", "scene.xmrv.mrv"},
    {"scenemrv", "mrv", "scenemrv.mrv"},
    {"scene.mrv.bak", ".mrv", "scene.mrv.bak.mrv"},
};

TEST_F(IlvoFileTest, OpenFileExtensionRule)
{
    for (const OpenCase& c : kOpenCases) {
        SCOPED_TRACE(std::string(c.name) + " + " + (c.ext ? c.ext : "(null)"));
        // The position in the table names a fresh directory for each case. With a single entry
        // expected in it, the test also shows that no second file appeared under another name.
        const auto dir = m_dir / std::to_string(&c - kOpenCases);
        std::filesystem::create_directories(dir);
        const std::string name = (dir / c.name).string();
        // Filled with 'x' and holding no terminator, so the comparison below works only if
        // openFile ends the string itself. The directory is a prefix of the name, so this length
        // is enough for it.
        std::vector<char> dirOut(name.size() + 16, 'x');
        IlvoFile f;
        ASSERT_NE(f.openFile(name.c_str(), c.ext, dirOut.data(), "wb", false), nullptr);
        f.closeFile();
        EXPECT_TRUE(std::filesystem::exists(dir / c.opened));
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
        EXPECT_EQ(std::string(dirOut.data()), dir.string() + "/");
    }
}

TEST_F(IlvoFileTest, OpenFileDirectoryPart)
{
    // On Linux "C:\a\b.mrv" is one file name; the rule still cuts at the last
    // of '/', ':' and '\'.
    char dirOut[512];
    IlvoFile f;
    // Without the cut at a backslash the directory would end at the last '/', in front of "C:".
    // The separator stays part of the result, so a file name can be appended directly.
    const std::string dosName = path("C:\\a\\b.mrv");
    ASSERT_NE(f.openFile(dosName.c_str(), ".mrv", dirOut, "wb", false), nullptr);
    EXPECT_EQ(std::string(dirOut), path("C:\\a\\"));
    f.closeFile();

    // A bare name is created in the current directory, so the test moves into its own one. It
    // moves back before the first assertion, as leaving early would keep the whole process there.
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(m_dir);
    // The old content shows that a name without a directory part sets the result to an empty
    // string instead of leaving it alone.
    std::strcpy(dirOut, "junk");
    const bool opened = f.openFile("bare", "mrv", dirOut, "wb", false) != nullptr;
    f.closeFile();
    std::filesystem::current_path(cwd);
    ASSERT_TRUE(opened);
    EXPECT_EQ(std::string(dirOut), "");
    EXPECT_TRUE(std::filesystem::exists(m_dir / "bare.mrv"));
}

TEST_F(IlvoFileTest, FailedOpenChangesNothing)
{
    IlvoFile f;
    ASSERT_NE(f.openFile(path("a").c_str(), "nox", nullptr, "wb", true), nullptr);
    // Sets the write latch by hand, so that there is some state, next to the open file and its
    // mode, that a failed open could wrongly reset.
    f.writeCheck(false);
    EXPECT_EQ(f.openFile(path("missing/dir/b").c_str(), "nox", nullptr, "rb", false), nullptr);
    EXPECT_TRUE(f.isOpen());
    EXPECT_TRUE(f.isClearText());
    EXPECT_TRUE(f.hasWriteError());
    EXPECT_EQ(f.getErrorMessage(), nullptr) << "a failed open stores no message";
    // The first file is still the one in use: a failed open neither closes nor replaces it, and
    // writing goes on.
    EXPECT_TRUE(f.writeInt(3));
}

TEST_F(IlvoFileTest, SuccessfulOpenClearsMessageAndLatches)
{
    IlvoFile f;
    ASSERT_NE(f.openFile(path("a").c_str(), "nox", nullptr, "wb", false), nullptr);
    // onError returns false, so a caller can report a failure and leave with one return statement.
    // It also closes the file, which is why the readInt further down fails and sets the read
    // latch.
    EXPECT_FALSE(f.onError("Not a valid file\n"));
    ASSERT_NE(f.getErrorMessage(), nullptr);
    EXPECT_STREQ(f.getErrorMessage(), "Not a valid file\n");
    f.writeCheck(false);
    f.readInt();
    EXPECT_TRUE(f.hasReadError());
    EXPECT_EQ(f.openFile(path("nowhere/a").c_str(), "nox", nullptr, "rb", false), nullptr);
    EXPECT_STREQ(f.getErrorMessage(), "Not a valid file\n") << "only a successful open clears it";
    // The file exists because the first open created it. This one success has four things to
    // reset: the message, both latches and the clear-text mode, which now follows the new call.
    ASSERT_NE(f.openFile(path("a").c_str(), "nox", nullptr, "rb", false), nullptr);
    EXPECT_EQ(f.getErrorMessage(), nullptr);
    EXPECT_FALSE(f.hasWriteError());
    EXPECT_FALSE(f.hasReadError());
    EXPECT_FALSE(f.isClearText());
}

// ---------------------------------------------------------------------------
// Errors

TEST_F(IlvoFileTest, OnErrorClosesKeepsMessageAndStopsTransfers)
{
    IlvoFile f;
    ASSERT_NE(f.openFile(path("a").c_str(), "nox", nullptr, "wb", false), nullptr);
    EXPECT_FALSE(f.onError("Cannot open given file\n"));
    EXPECT_FALSE(f.isOpen());
    EXPECT_STREQ(f.getErrorMessage(), "Cannot open given file\n");
    // Starts at 1 so that the zero stored by the failed read can be told from a variable that was
    // not touched.
    std::int32_t v = 1;
    EXPECT_EQ(f.localWrite(&v, 4, 1), 0u);
    EXPECT_EQ(f.localRead(&v, 4, 1), 0u);
    EXPECT_EQ(v, 0) << "a read that transfers nothing yields zeros";
    EXPECT_FALSE(f.onError("Not a valid file\n"));
    EXPECT_STREQ(f.getErrorMessage(), "Not a valid file\n") << "replaced";
    f.closeFile();
    EXPECT_STREQ(f.getErrorMessage(), "Not a valid file\n") << "closing keeps it";
    // Passing null removes the stored message, and the call still returns false.
    EXPECT_FALSE(f.onError(nullptr));
    EXPECT_EQ(f.getErrorMessage(), nullptr);
}

// Every primitive on a file that is not open fails cleanly: false, zero or
// null, latches set, nothing allocated, no crash.
TEST_F(IlvoFileTest, EveryPrimitiveOnAClosedFileFails)
{
    // The scalar reads are turned into "not zero", so false means failure for each entry: a
    // refused write, a zero value or a null pointer. Arrays that were returned after all are freed
    // by the unique_ptr.
    const std::vector<std::pair<const char*, std::function<bool(IlvoFile&)>>> ops = {
        {"writeShort", [](IlvoFile& f) { return f.writeShort(1); }},
        {"writeInt", [](IlvoFile& f) { return f.writeInt(1); }},
        {"writeULong", [](IlvoFile& f) { return f.writeULong(1); }},
        {"writeFloat", [](IlvoFile& f) { return f.writeFloat(1); }},
        {"writeDoubleAsFloat", [](IlvoFile& f) { return f.writeDoubleAsFloat(1); }},
        {"writeChar", [](IlvoFile& f) { return f.writeChar('a'); }},
        {"writeWChar", [](IlvoFile& f) { return f.writeWChar(u'a'); }},
        {"writeFloats", [](IlvoFile& f) { const float v[] = {1}; return f.writeFloats(1, v); }},
        {"writeIndices", [](IlvoFile& f) { const std::int32_t v[] = {1}; return f.writeIndices(1, v); }},
        {"writeString", [](IlvoFile& f) { return f.writeString(1, "a"); }},
        {"writeWString", [](IlvoFile& f) { return f.writeWString(1, u"a"); }},
        {"writeStringUnicode", [](IlvoFile& f) { return f.writeStringUnicode(1, u"a"); }},
        {"writeName", [](IlvoFile& f) { return f.writeName("a"); }},
        {"writeNameUnicode", [](IlvoFile& f) { return f.writeNameUnicode(u"a"); }},
        {"writeCountedBytes", [](IlvoFile& f) { const unsigned char b[] = {1}; return f.writeCountedBytes(1, b); }},
        {"writeTag", [](IlvoFile& f) { return f.writeTag("EOF     "); }},
        {"readShort", [](IlvoFile& f) { return f.readShort() != 0; }},
        {"readInt", [](IlvoFile& f) { return f.readInt() != 0; }},
        {"readULong", [](IlvoFile& f) { return f.readULong() != 0; }},
        {"readFloat", [](IlvoFile& f) { return f.readFloat() != 0; }},
        {"readDoubleAsFloat", [](IlvoFile& f) { return f.readDoubleAsFloat() != 0; }},
        {"readChar", [](IlvoFile& f) { return f.readChar() != 0; }},
        {"readWChar", [](IlvoFile& f) { return f.readWChar() != 0; }},
        {"readFloats", [](IlvoFile& f) { return std::unique_ptr<float[]>(f.readFloats(1)) != nullptr; }},
        {"readIndices", [](IlvoFile& f) { return std::unique_ptr<std::int32_t[]>(f.readIndices(1)) != nullptr; }},
        {"readFloatsInto", [](IlvoFile& f) { float v[1]; return f.readFloats(1, v); }},
        {"readString", [](IlvoFile& f) { return std::unique_ptr<char[]>(f.readString(1)) != nullptr; }},
        {"readWString", [](IlvoFile& f) { return std::unique_ptr<char16_t[]>(f.readWString(1)) != nullptr; }},
        {"readWString2", [](IlvoFile& f) { return std::unique_ptr<char16_t[]>(f.readWString2(1)) != nullptr; }},
        {"readName", [](IlvoFile& f) { std::string s; return f.readName(s); }},
        {"readNameUnicode", [](IlvoFile& f) { KString s; return f.readNameUnicode(s); }},
        {"readNameUnicodeOld", [](IlvoFile& f) { KString s; return f.readNameUnicodeOld(s); }},
        {"readCountedBytes", [](IlvoFile& f) { std::vector<unsigned char> b; return f.readCountedBytes(b); }},
        {"readRawBytes", [](IlvoFile& f) { unsigned char b[1]; return f.readRawBytes(1, b); }},
        {"readTag", [](IlvoFile& f) { char t[8]; return f.readTag(t); }},
        {"readHeader", [](IlvoFile& f) { return f.readHeader(); }},
    };
    // The 36 operations run in both modes, on an object that was never opened and on one opened
    // and closed again, each time with a fresh IlvoFile so that no latch carries over.
    for (bool clearText : {false, true}) {
        for (bool wasOpen : {false, true}) {
            for (const auto& [name, op] : ops) {
                SCOPED_TRACE(std::string(name) + (clearText ? " text" : " binary") +
                             (wasOpen ? " closed" : " never opened"));
                IlvoFile f;
                if (wasOpen) {
                    ASSERT_NE(f.openFile(path("a").c_str(), nullptr, nullptr, "wb", clearText), nullptr);
                    f.writeInt(5);
                    f.closeFile();
                }
                // An object that was never opened has not been given a mode by openFile, so it is
                // set here for both kinds.
                f.setClearText(clearText);
                EXPECT_FALSE(op(f));
                // Which trace is left depends on the operation: writes and reads have separate
                // latches, and some failures store a message. One of the three is enough, so that
                // the failure cannot pass unnoticed.
                EXPECT_TRUE(f.hasWriteError() || f.hasReadError() || f.getErrorMessage());
                EXPECT_FALSE(f.isOpen());
            }
        }
    }
}

TEST_F(IlvoFileTest, WriteErrorLatch)
{
    IlvoFile f;
    ASSERT_NE(f.openFile(path("a").c_str(), nullptr, nullptr, "wb", false), nullptr);
    // writeCheck returns its argument and remembers a false one. A caller can therefore wrap every
    // write in it and look at the latch once at the end.
    EXPECT_TRUE(f.writeCheck(true));
    EXPECT_FALSE(f.hasWriteError());
    EXPECT_FALSE(f.writeCheck(false));
    EXPECT_TRUE(f.hasWriteError());
    // The write itself works and returns true, yet the latch stays set: success later on does not
    // repair bytes lost earlier.
    EXPECT_TRUE(f.writeInt(1));
    EXPECT_TRUE(f.hasWriteError()) << "only openFile clears the latch";
    EXPECT_FALSE(f.writeString(1, nullptr));
    f.closeFile();
    EXPECT_TRUE(f.hasWriteError()) << "still readable after the close";
    ASSERT_NE(f.openFile(path("a").c_str(), nullptr, nullptr, "wb", false), nullptr);
    EXPECT_FALSE(f.hasWriteError());
}

// A full disk: small writes sit in the buffer and fail at the close; large
// ones go to the writer thread and fail at once or, when the thread is still
// behind, at the close. Both must latch, in binary and in clear text.
TEST_F(IlvoFileTest, FullDiskLatchesTheWriteError)
{
    // On Linux each write to /dev/full fails as if no space were left. It stands in for a full
    // disk without filling one.
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    for (bool clearText : {false, true}) {
        SCOPED_TRACE(clearText ? "text" : "binary");
        IlvoFile small;
        ASSERT_NE(small.openFile("/dev/full", nullptr, nullptr, "wb", clearText), nullptr);
        // A few bytes stay in the buffer, so no failure is visible until closeFile pushes them
        // out. That is why the latch is checked only after the close.
        small.writeInt(1);
        small.closeFile();
        EXPECT_TRUE(small.hasWriteError());

        IlvoFile large;
        ASSERT_NE(large.openFile("/dev/full", nullptr, nullptr, "wb", clearText), nullptr);
        const std::vector<float> v(1 << 20, 1.0f);
        // Either result is allowed here, because the thread may not yet have met the failure. Only
        // a false return must come with the latch already set; the check after the close holds in
        // both cases.
        if (!large.writeFloats(int(v.size()), v.data())) {
            EXPECT_TRUE(large.hasWriteError()) << "a refused write latches";
        }
        large.closeFile();
        EXPECT_TRUE(large.hasWriteError());
    }
}

// Arrays around the size at which they bypass the stream's buffer, written
// while smaller values sit in it and inside an open record: every value in
// order and in the file's byte order, and the record's size right.
TEST_F(IlvoFileTest, LargeArraysKeepOrderAndRecordSize)
{
    // 262144 elements are 1 MiB at 4 bytes each. The sizes are one below, exactly at and one above
    // this, and 524291, which is two blocks and a short rest.
    const std::size_t block = std::size_t(1) << 18;
    const std::size_t sizes[] = {block - 1, block, block + 1, 2 * block + 3};
    for (bool native : {false, true}) {
        SCOPED_TRACE(native ? "native order" : "big-endian");
        std::string want;
        // Appends one word to the expected bytes, independently of the code under test: 7 gives 00
        // 00 00 07, or 07 00 00 00 in native order. The second form means that the test expects a
        // little-endian machine.
        auto put = [&](std::uint32_t u) {
            for (int b = 0; b < 4; ++b)
                want.push_back(char(native ? u >> (8 * b) : u >> (8 * (3 - b))));
        };
        const std::string bytes = written(false, [&](IlvoFile& f) {
            f.setNativeByteOrder(native);
            f.writeInt(7);
            put(7);
            f.writeTag("TESTREC1");
            want += "TESTREC1";
            f.markPosition();
            // Remembers where the four size bytes start. Zeros hold the place until the contents
            // are complete, just as the file does it.
            const std::size_t sizeAt = want.size();
            put(0);
            for (std::size_t n : sizes) {
                std::vector<std::int32_t> ints(n);
                std::vector<float> floats(n);
                std::vector<double> doubles(n);
                for (std::size_t i = 0; i < n; ++i) {
                    // An odd factor gives a different 32-bit value for each index, so a piece that
                    // is lost, repeated or swapped shows up in the comparison.
                    ints[i] = std::int32_t(i * 2654435761u);
                    floats[i] = float(i) * 0.37f - 5.0f;
                    doubles[i] = double(i) * 1.0000001 + 0.1;
                }
                EXPECT_TRUE(f.writeIndices(int(n), ints.data()));
                for (std::int32_t v : ints)
                    put(std::uint32_t(v));
                // Two bytes between arrays leave something in the buffer that must go out before
                // the next large array. They also put that array at an offset that is not a
                // multiple of four.
                f.writeShort(3);
                want += native ? std::string("\x03\x00", 2) : std::string("\x00\x03", 2);
                EXPECT_TRUE(f.writeFloats(int(n), floats.data()));
                for (float v : floats) {
                    std::uint32_t u;
                    std::memcpy(&u, &v, 4);
                    put(u);
                }
                EXPECT_TRUE(f.writeDoubleAsFloats(int(n), doubles.data()));
                for (double d : doubles) {
                    // The file stores doubles as floats, so the expected bytes come from the same
                    // narrowing before the bits are copied.
                    const float v = float(d);
                    std::uint32_t u;
                    std::memcpy(&u, &v, 4);
                    put(u);
                }
            }
            EXPECT_TRUE(f.writeSize());
            // The size counts what follows the size field, so the four bytes of the field itself
            // are taken off.
            const std::uint32_t size = std::uint32_t(want.size() - sizeAt - 4);
            for (int b = 0; b < 4; ++b)
                want[sizeAt + std::size_t(b)] = char(native ? size >> (8 * b) : size >> (8 * (3 - b)));
            f.writeInt(9);
            put(9);
        });
        ASSERT_EQ(bytes.size(), want.size());
        // Compared through a bool, since EXPECT_EQ would print both strings of more than 15 MB on
        // a mismatch.
        EXPECT_TRUE(bytes == want);
    }
}

// Text tokens are gathered before they reach the stream: tokens, strings of
// every size around the gathering block and arrays still come out in the
// order written, with the position counted as they go.
TEST_F(IlvoFileTest, TextTokensAndLargeStringsKeepTheirOrder)
{
    std::string want;
    const std::string bytes = written(true, [&](IlvoFile& f) {
        for (std::size_t n : {std::size_t(1), std::size_t(65535), std::size_t(65536), std::size_t(65537),
                              std::size_t(200000), std::size_t(3)}) {
            // One round of tokens is 43890 bytes, 23890 for the integers and 20000 for the floats.
            // Some text is therefore likely to be waiting when the string arrives, and it must
            // reach the file ahead of the string.
            for (int i = 0; i < 5000; ++i) {
                f.writeInt(i);
                want += std::to_string(i) + " ";
                f.writeFloat(0.5f);
                want += "0.5 ";
            }
            // The length picks the letter, and the six lengths give six different ones, so strings
            // that changed places would be noticed.
            const std::string s(n, char('a' + n % 26));
            EXPECT_TRUE(f.writeString(int(s.size()), s.data()));
            want += s;
            // Bytes that are gathered but not yet handed on must count as well, otherwise the
            // position would lag behind what was written.
            EXPECT_EQ(f.tell(), std::int64_t(want.size()));
        }
        const std::int32_t ints[3] = {4, -5, 6};
        f.writeIndices(3, ints);
        want += "\n{ 4 -5 6 } ";
    });
    ASSERT_EQ(bytes.size(), want.size());
    EXPECT_TRUE(bytes == want);
}

// ---------------------------------------------------------------------------
// Header and record sizes

TEST(IlvoFileHeader, MagicsAndMode)
{
    // The position is where reading goes on: 4 after a binary header, and 12 when the 8 characters
    // of CLEARTXT follow. "ILVOCLEARTX" is one letter short, so it counts as binary and the
    // position returns to 4.
    const struct {
        std::string bytes;
        bool ok;
        bool clearText;
        std::int64_t pos;
    } cases[] = {
        {"ILVO" + hex("00 00 02 C6"), true, false, 4},
        {"MORV" + hex("00 00 00 CD"), true, false, 4},
        {"TARV" + hex("00 00 00 CD"), true, false, 4},
        {"ILVOCLEARTXT710 ", true, true, 12},
        {"ILVOCLEARTX", true, false, 4},
        {"ILVO", true, false, 4},
        {"ilvo" + hex("00 00 02 C6"), false, false, 0},
        {"IL", false, false, 0},
        {"", false, false, 0},
    };
    for (const auto& c : cases) {
        // The mode given at the open is only a first guess. The header decides, so both guesses
        // must lead to the same result.
        for (bool openedAsText : {false, true}) {
            SCOPED_TRACE(toHex(c.bytes) + (openedAsText ? " opened as text" : " opened as binary"));
            MemoryFile m(c.bytes, openedAsText);
            EXPECT_EQ(m.f.readHeader(), c.ok);
            if (c.ok) {
                EXPECT_EQ(m.f.isClearText(), c.clearText);
                EXPECT_EQ(m.f.tell(), c.pos);
                EXPECT_FALSE(m.f.hasReadError()) << "looking for CLEARTXT is not a read";
                EXPECT_EQ(m.f.getErrorMessage(), nullptr);
            } else {
                EXPECT_STREQ(m.f.getErrorMessage(), "Not a valid file\n");
                EXPECT_FALSE(m.f.isOpen());
            }
        }
    }
    MemoryFile m("ILVO" + hex("00 00 02 C6"), false);
    ASSERT_TRUE(m.f.readHeader());
    EXPECT_EQ(m.f.readInt(), 710);
}

TEST(IlvoFileTag, ClearTextSkipsTheRestOfTheLine)
{
    MemoryFile m("ILVOCLEARTXT710 \nINFO    3 a b\nEOF     ", true);
    ASSERT_TRUE(m.f.readHeader());
    EXPECT_EQ(m.f.readInt(), 710);
    // readTag fills eight characters and the ninth stays zero from the initialiser, which lets the
    // array be compared as a C string. The blanks that pad a tag belong to it.
    char tag[9] = {};
    ASSERT_TRUE(m.f.readTag(tag));
    EXPECT_STREQ(tag, "INFO    ");
    EXPECT_EQ(m.f.readInt(), 3);
    // Position is now behind "3", with "a b" still unread. Skipping to the newline lets a reader
    // ignore fields at the end of a record that it does not know.
    ASSERT_TRUE(m.f.readTag(tag));
    EXPECT_STREQ(tag, "EOF     ");
}

TEST_F(IlvoFileTest, ClearTextHasNoSizes)
{
    IlvoFile f;
    ASSERT_NE(f.openFile(path("a").c_str(), nullptr, nullptr, "wb", true), nullptr);
    // Both calls do nothing in clear text and writeSize still reports success, so code that writes
    // records can make the same calls in either mode.
    f.markPosition();
    EXPECT_EQ(f.openRecordDepth(), 0);
    EXPECT_TRUE(f.writeSize());
    EXPECT_EQ(f.tell(), 0);
}

TEST_F(IlvoFileTest, UnpairedWriteSizeFails)
{
    IlvoFile f;
    ASSERT_NE(f.openFile(path("a").c_str(), nullptr, nullptr, "wb", false), nullptr);
    // With no open record there is no place to put a size, so the call fails instead of writing
    // somewhere. The second call checks the same for a closed file.
    EXPECT_FALSE(f.writeSize());
    f.closeFile();
    EXPECT_FALSE(f.writeSize());
}

// A record that grew past 2 GiB cannot hold its size in an int32. The
// position is moved with a seek, so nothing near that size is written.
TEST_F(IlvoFileTest, RecordPastTwoGigabytesFails)
{
    const std::string p = path("big.nox");
    // INT32_MAX is the largest size that fits, and one more must be refused. Testing the pair pins
    // the limit to the exact byte.
    for (const std::int64_t size : {std::int64_t(INT32_MAX), std::int64_t(INT32_MAX) + 1}) {
        SCOPED_TRACE(size);
        IlvoFile f;
        ASSERT_NE(f.openFile(p.c_str(), nullptr, nullptr, "wb", false), nullptr);
        f.writeTag("SHAPE   ");
        f.markPosition();
        ASSERT_EQ(f.openRecordDepth(), 1);
        // The position now stands right behind the size field, so moving on by size makes the
        // record exactly that long.
        ASSERT_TRUE(f.seek(f.tell() + size));
        const bool ok = f.writeSize();
        // The record is closed even when its size is refused, so the depth does not stay off for
        // whatever follows.
        EXPECT_EQ(f.openRecordDepth(), 0);
        EXPECT_EQ(ok, size <= INT32_MAX);
        EXPECT_EQ(f.hasWriteError(), size > INT32_MAX);
        f.closeFile();
        const std::string bytes = noxtest::readFileBytes(p);
        // A seek past the end adds no bytes by itself, so the file keeps its 12: tag and size
        // field. When the size is refused, the zeros put there by markPosition remain.
        EXPECT_EQ(toHex(bytes), toHex("SHAPE   " + (ok ? hex("7F FF FF FF") : hex("00 00 00 00"))));
    }
}

TEST_F(IlvoFileTest, RecordScopeBalancesEveryExit)
{
    IlvoFile f;
    ASSERT_NE(f.openFile(path("a").c_str(), nullptr, nullptr, "wb", false), nullptr);
    auto body = [&](bool early) {
        // The destructor writes the size, so returning early still closes the record. The early
        // one holds one integer and gets size 4, the full one holds two and gets 8.
        IlvoRecordScope rec(f, "SHAPE   ");
        f.writeInt(1);
        if (early)
            return;
        f.writeInt(2);
    };
    body(true);
    body(false);
    EXPECT_EQ(f.openRecordDepth(), 0);
    f.closeFile();
    EXPECT_EQ(toHex(noxtest::readFileBytes(path("a"))),
              toHex("SHAPE   " + hex("00 00 00 04 00 00 00 01") + "SHAPE   " +
                    hex("00 00 00 08 00 00 00 01 00 00 00 02")));
}

TEST(IlvoFileByteOrder, ReverseAndNativeOrder)
{
    unsigned char b[] = {1, 2, 3, 4, 5, 6};
    // Swaps within each of three 2-byte elements and leaves their order alone. The next call
    // treats all six bytes as one element, which turns the whole array round.
    IlvoFile::reverseByteOrder(b, 3, 2);
    EXPECT_EQ(std::vector<unsigned char>(b, b + 6), (std::vector<unsigned char>{2, 1, 4, 3, 6, 5}));
    IlvoFile::reverseBytes(b, 1, 6);
    EXPECT_EQ(std::vector<unsigned char>(b, b + 6), (std::vector<unsigned char>{5, 6, 3, 4, 1, 2}));

    // In the format's usual order the first word would be 16777216. Reading it as 1 takes native
    // order on a little-endian machine, and both the single read and the array read must obey the
    // switch.
    MemoryFile m(hex("01 00 00 00 02 00 00 00"), false);
    m.f.setNativeByteOrder(true);
    EXPECT_EQ(m.f.readInt(), 1);
    std::unique_ptr<std::int32_t[]> v(m.f.readIndices(1));
    EXPECT_EQ(v[0], 2);
}

} // namespace


// Large binary arrays reach the file through a writer thread, and whatever
// follows them (scalars, strings, the sizes of records put in place behind
// records that span many pieces) goes behind them: the bytes are the
// format's, from any offset (a word across two pieces included), in either
// byte order.
TEST_F(IlvoFileTest, LargeBinaryArraysKeepTheFileInOrder)
{
    // In the file these arrays take 800000, 360004, 280000 and 160000 bytes, the doubles being
    // stored as floats. The odd 90001 keeps the sizes from being round throughout.
    std::vector<float> floats(200000);
    std::vector<std::int32_t> ints(90001);
    std::vector<double> doubles(70000);
    std::vector<std::uint32_t> longs(40000);
    for (std::size_t i = 0; i < floats.size(); ++i)
        floats[i] = float(i) * 0.37f - 1000.0f;
    for (std::size_t i = 0; i < ints.size(); ++i)
        ints[i] = std::int32_t(i * 2654435761u);
    for (std::size_t i = 0; i < doubles.size(); ++i)
        doubles[i] = double(i) / 7.0;
    for (std::size_t i = 0; i < longs.size(); ++i)
        longs[i] = std::uint32_t(i * 40503u);

    for (const bool bigEndian : {true, false}) {
        // Builds the expected bytes of one word by shifting, so the result does not depend on the
        // machine that runs the test.
        auto word = [bigEndian](std::uint32_t v) {
            std::string b(4, '\0');
            for (int k = 0; k < 4; ++k)
                b[std::size_t(k)] = char(bigEndian ? v >> (24 - 8 * k) : v >> (8 * k));
            return b;
        };
        auto words = [&](const auto& a, std::size_t n) {
            std::string b;
            for (std::size_t i = 0; i < n; ++i) {
                std::uint32_t v;
                // Chosen at compile time by element size: 8-byte doubles are narrowed to float
                // first, as the file stores them, and 4-byte elements are copied bit by bit.
                if constexpr (sizeof(a[0]) == 8) {
                    const float f = float(a[i]);
                    std::memcpy(&v, &f, 4);
                } else {
                    std::memcpy(&v, &a[i], 4);
                }
                b += word(v);
            }
            return b;
        };
        auto record = [&](const char* tag, const std::string& body) {
            return std::string(tag, 8) + word(std::uint32_t(body.size())) + body;
        };
        // 0 to 3 give each possible offset of a word modulo four. 262141 and 262143 lie 3 and 1
        // bytes before 2^18, so the first float straddles that boundary; 4093 does the same at
        // 4096.
        for (const std::size_t lead : {0, 1, 2, 3, 4093, 262141, 262143}) {
            const std::string before(lead, 'x');
            // The single character makes this body 160001 bytes long and shifts all that follows
            // by one byte. The outer body is then 360004 + 12 + 160001 + 280000 + 40 = 800057
            // bytes.
            const std::string inner = std::string(1, 'c') + words(longs, longs.size());
            const std::string outer = words(ints, ints.size()) + record("INNERREC", inner) +
                                      words(doubles, doubles.size()) + words(ints, 10);
            const std::string expected = before + words(floats, floats.size()) + word(std::uint32_t(-5)) +
                                         record("OUTERREC", outer) + words(floats, 3);
            const std::string got = written(false, [&](IlvoFile& w) {
                w.setNativeByteOrder(!bigEndian);
                w.writeString(int(lead), before.data());
                w.writeFloats(int(floats.size()), floats.data());
                w.writeInt(-5);
                {
                    // The size field of this record is some 800000 bytes back when the scope ends,
                    // and that of the inner record 160001. Filling them in must not disturb data
                    // still on its way to the file or the position of later writes.
                    IlvoRecordScope outerRecord(w, "OUTERREC");
                    w.writeIndices(int(ints.size()), ints.data());
                    {
                        IlvoRecordScope innerRecord(w, "INNERREC");
                        w.writeChar('c');
                        w.writeULongs(int(longs.size()), longs.data());
                    }
                    w.writeDoubleAsFloats(int(doubles.size()), doubles.data());
                    w.writeIndices(10, ints.data());
                }
                w.writeFloats(3, floats.data());
                // Checked while the file is still open: the position has to include bytes that the
                // thread may not have written yet, and it must be back at the end after the sizes
                // were filled in.
                EXPECT_EQ(w.tell(), std::int64_t(expected.size()));
            });
            EXPECT_TRUE(got == expected) << lead << " bytes first, " << (bigEndian ? "big" : "little")
                                         << "-endian: " << got.size() << " bytes against " << expected.size();
        }
    }
}

// Written behind the caller, a failing disk shows at the latest when the
// file is closed.
TEST_F(IlvoFileTest, AFullDiskFailsLargeBinaryArrays)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    const std::vector<float> floats(300000, 1.5f);
    IlvoFile w;
    ASSERT_NE(w.openFile("/dev/full", nullptr, nullptr, "wb", false), nullptr);
    {
        // Closing the record makes the file go back and write a size while the data before it may
        // already have failed. That step and the further array below must not hide the failure.
        IlvoRecordScope record(w, "FLOATREC");
        w.writeFloats(int(floats.size()), floats.data());
    }
    w.writeFloats(int(floats.size()), floats.data());
    // The results of the single writes are not looked at, since they depend on how far the thread
    // has come. Only after the close is the latch certain to be set, so a program that saves a
    // file has to look at it there.
    w.closeFile();
    EXPECT_TRUE(w.hasWriteError());
}
