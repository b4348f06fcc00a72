// The file layer's primitives read back what they wrote, in binary and in
// clear text; clear-text floats in their shortest exact form, in the C locale.
#include "IlvoFileTestUtil.h"

#include "Bytes.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

using noxtest::flags;
using noxtest::hex;
using noxtest::IlvoFileTest;
using noxtest::MemoryFile;
using noxtest::toHex;
using noxtest::writePackedFlags;

namespace {

// In binary it is 00 5E A1 ED. A reader that is one byte early or late gets other bytes in at
// least one place, so the comparison catches a shift that the case's own values did not reveal.
constexpr std::int32_t kSentinel = 0x5EA1ED;

// ---------------------------------------------------------------------------
// Round trips: every primitive, binary and clear text, followed by a
// sentinel that shows the stream is still in step.

struct RoundTrip {
    const char* name;
    std::function<void(IlvoFile&)> write;
    // Must consume exactly what write produced, in the same order. One value too few or too many
    // moves the sentinel and fails the case.
    std::function<void(IlvoFile&, bool clearText)> readBack;
    bool binaryOnly = false;
};

std::vector<float> sampleFloats()
{
    // -0.0f equals 0.0f under ==, so it needs the sign test made by the Float case. 16777216 is
    // 2^24, beyond which floats skip integers. NaN is left to its own case because it does not
    // compare equal to itself.
    return {0.0f, -0.0f, 1.5f, 0.1f, 1.0f / 3.0f, 123456.7f, 16777216.0f, 1e-5f, -2.5e-7f, 3.4e38f, FLT_MAX,
            FLT_MIN, std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::infinity(),
            -std::numeric_limits<float>::infinity()};
}

template <class T>
void expectArray(const T* got, const std::vector<T>& want)
{
    // The assertion leaves only this helper, which is enough to keep the loop from reading through
    // null. The caller must have asked for at least want.size() elements, as got carries no
    // length.
    ASSERT_NE(got, nullptr);
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(got[i], want[i]) << "element " << i;
}

const std::vector<std::int32_t> kInts = {INT_MIN, -1, 0, 1, 710, INT_MAX};
// The two values above INT_MAX matter for writeLongAsIndices, which prints signed numbers in clear
// text: 0xFFFFFFFF goes out as -1 and has to come back as 0xFFFFFFFF.
const std::vector<std::uint32_t> kULongs = {0u, 7u, 0x80000000u, 0xFFFFFFFFu};
// 0.0 and -1e10 are exact as floats, while 0.1 and 1/3 lose bits on the way through the file.
const std::vector<double> kDoubles = {0.0, 0.1, -1e10, 1.0 / 3.0};

// Gives the values a reader can expect after a double was stored as a 4-byte float: 0.1 comes back
// as about 0.10000000149, not as 0.1. Comparing with the unrounded input would fail for such
// values.
std::vector<double> narrowed(const std::vector<double>& v)
{
    std::vector<double> r;
    for (double d : v)
        r.push_back(double(float(d)));
    return r;
}

// The first string becomes part of a test name, so it must be unique and hold only letters, digits
// or underscores. A trailing true marks a case for binary alone.
const RoundTrip kRoundTrips[] = {
    {"Short", [](IlvoFile& f) { for (int v : {-32768, -1, 0, 32767}) f.writeShort(std::int16_t(v)); },
     [](IlvoFile& f, bool) { for (int v : {-32768, -1, 0, 32767}) EXPECT_EQ(f.readShort(), v); }},
    {"Int", [](IlvoFile& f) { for (auto v : kInts) f.writeInt(v); },
     [](IlvoFile& f, bool) { for (auto v : kInts) EXPECT_EQ(f.readInt(), v); }},
    {"ULong", [](IlvoFile& f) { for (auto v : kULongs) f.writeULong(v); },
     [](IlvoFile& f, bool) { for (auto v : kULongs) EXPECT_EQ(f.readULong(), v); }},
    {"Float", [](IlvoFile& f) { for (float v : sampleFloats()) f.writeFloat(v); },
     [](IlvoFile& f, bool) {
         for (float v : sampleFloats()) {
             const float got = f.readFloat();
             EXPECT_EQ(got, v);
             EXPECT_EQ(std::signbit(got), std::signbit(v)) << v;
         }
     }},
    {"NaN", [](IlvoFile& f) { f.writeFloat(std::numeric_limits<float>::quiet_NaN()); },
     [](IlvoFile& f, bool) { EXPECT_TRUE(std::isnan(f.readFloat())); }},
    {"DoubleAsFloat", [](IlvoFile& f) { for (double v : kDoubles) f.writeDoubleAsFloat(v); },
     [](IlvoFile& f, bool) { for (double v : narrowed(kDoubles)) EXPECT_EQ(f.readDoubleAsFloat(), v); }},
    {"Char", [](IlvoFile& f) { for (char c : {'A', ' ', '\n', '\xE9'}) f.writeChar(c); },
     [](IlvoFile& f, bool) { for (char c : {'A', ' ', '\n', '\xE9'}) EXPECT_EQ(f.readChar(), c); }},
    {"WChar", [](IlvoFile& f) { f.writeWChar(u'A'); f.writeWChar(u'\u00E9'); },
     [](IlvoFile& f, bool) { EXPECT_EQ(f.readWChar(), u'A'); EXPECT_EQ(f.readWChar(), u'\u00E9'); }},
    {"WCharWide", [](IlvoFile& f) { f.writeWChar(u'\u20AC'); },
     [](IlvoFile& f, bool) { EXPECT_EQ(f.readWChar(), u'\u20AC'); }, true},
    {"Indices", [](IlvoFile& f) { f.writeIndices(int(kInts.size()), kInts.data()); },
     [](IlvoFile& f, bool) {
         // The array readers hand over memory that the caller must release with delete[], hence
         // the unique_ptr of array type.
         std::unique_ptr<std::int32_t[]> v(f.readIndices(int(kInts.size())));
         expectArray(v.get(), kInts);
     }},
    {"ULongs", [](IlvoFile& f) { f.writeULongs(int(kULongs.size()), kULongs.data()); },
     [](IlvoFile& f, bool) {
         std::unique_ptr<std::uint32_t[]> v(f.readULongs(int(kULongs.size())));
         expectArray(v.get(), kULongs);
     }},
    {"LongAsIndices", [](IlvoFile& f) { f.writeLongAsIndices(int(kULongs.size()), kULongs.data()); },
     [](IlvoFile& f, bool) {
         std::unique_ptr<std::uint32_t[]> v(f.readLongAsIndices(int(kULongs.size())));
         expectArray(v.get(), kULongs);
     }},
    {"Floats", [](IlvoFile& f) { auto v = sampleFloats(); f.writeFloats(int(v.size()), v.data()); },
     [](IlvoFile& f, bool) {
         auto want = sampleFloats();
         std::unique_ptr<float[]> v(f.readFloats(int(want.size())));
         expectArray(v.get(), want);
     }},
    {"DoubleAsFloats", [](IlvoFile& f) { f.writeDoubleAsFloats(int(kDoubles.size()), kDoubles.data()); },
     [](IlvoFile& f, bool) {
         std::unique_ptr<double[]> v(f.readDoubleAsFloats(int(kDoubles.size())));
         expectArray(v.get(), narrowed(kDoubles));
     }},
    {"FloatsIntoCallerArray", [](IlvoFile& f) { const float v[] = {1, 2, 3}; f.writeFloats(3, v); },
     [](IlvoFile& f, bool) {
         float v[3] = {};
         EXPECT_TRUE(f.readFloats(3, v));
         EXPECT_EQ(std::vector<float>(v, v + 3), (std::vector<float>{1, 2, 3}));
     }},
    {"ULongsIntoCallerArray", [](IlvoFile& f) { f.writeULongs(int(kULongs.size()), kULongs.data()); },
     [](IlvoFile& f, bool) {
         std::vector<std::uint32_t> v(kULongs.size());
         EXPECT_TRUE(f.readULongs(int(v.size()), v.data()));
         EXPECT_EQ(v, kULongs);
     }},
    {"DoublesIntoCallerArray", [](IlvoFile& f) { f.writeDoubleAsFloats(int(kDoubles.size()), kDoubles.data()); },
     [](IlvoFile& f, bool) {
         std::vector<double> v(kDoubles.size());
         EXPECT_TRUE(f.readDoubleAsFloats(int(v.size()), v.data()));
         EXPECT_EQ(v, narrowed(kDoubles));
     }},
    // Empty arrays: nothing in binary, "{ } " in clear text, consumed either way.
    {"EmptyArrays",
     [](IlvoFile& f) {
         // The eight writes match the eight reads below in kind and order. In clear text each
         // leaves its own pair of braces, so a reader that returned early on zero without
         // consuming them would hit a brace at the sentinel.
         f.writeIndices(0, nullptr);
         f.writeULongs(0, nullptr);
         f.writeLongAsIndices(0, nullptr);
         f.writeFloats(0, nullptr);
         f.writeDoubleAsFloats(0, nullptr);
         f.writeFloats(0, nullptr);
         f.writeULongs(0, nullptr);
         f.writeDoubleAsFloats(0, nullptr);
     },
     [](IlvoFile& f, bool) {
         // Null is the normal answer to a count of zero here, not a failure: the test body later
         // expects no read error and no message. The forms that fill a caller's array answer false
         // in the same way.
         EXPECT_EQ(f.readIndices(0), nullptr);
         EXPECT_EQ(f.readULongs(0), nullptr);
         EXPECT_EQ(f.readLongAsIndices(0), nullptr);
         EXPECT_EQ(f.readFloats(0), nullptr);
         EXPECT_EQ(f.readDoubleAsFloats(0), nullptr);
         float fl[1];
         std::uint32_t ul[1];
         double d[1];
         EXPECT_FALSE(f.readFloats(0, fl));
         EXPECT_FALSE(f.readULongs(0, ul));
         EXPECT_FALSE(f.readDoubleAsFloats(0, d));
     }},
    // Exactly n bytes, newlines and blanks included.
    {"String", [](IlvoFile& f) { f.writeString(7, "a b\nc\td"); f.writeString(0, ""); },
     [](IlvoFile& f, bool) {
         std::unique_ptr<char[]> s(f.readString(7));
         ASSERT_NE(s, nullptr);
         EXPECT_EQ(std::string(s.get()), "a b\nc\td");
         // A string of length zero differs from an empty number array: the reader returns a real
         // one-element array holding the terminator, so callers can use it as a C string.
         std::unique_ptr<char[]> e(f.readString(0));
         ASSERT_NE(e, nullptr);
         EXPECT_EQ(e[0], '\0');
     }},
    {"WholeString", [](IlvoFile& f) { f.writeWholeString("abc"); f.writeWholeString(std::string("de\nf")); },
     [](IlvoFile& f, bool) {
         // No count and no separator goes between whole strings, so 3 and 4 characters read back
         // as a single run of 7.
         std::unique_ptr<char[]> s(f.readString(7));
         EXPECT_EQ(std::string(s.get()), "abcde\nf");
     }},
    {"WStringLittleEndian", [](IlvoFile& f) { f.writeWString(3, u"A\u20AC\U0001F600"); },
     [](IlvoFile& f, bool) {
         // Counts are UTF-16 units, not characters. The literal has four units, as the last
         // character takes two, so writing 3 cuts the pair and leaves the lone first half D83D.
         std::unique_ptr<char16_t[]> s(f.readWString(3));
         EXPECT_EQ(std::u16string(s.get()), u"A\u20AC\xD83D");
     },
     true},
    {"StringUnicode", [](IlvoFile& f) { f.writeStringUnicode(3, u"A\u00E9 "); },
     [](IlvoFile& f, bool) {
         std::unique_ptr<char16_t[]> s(f.readWString2(3));
         EXPECT_EQ(std::u16string(s.get()), u"A\u00E9 ");
     }},
    {"StringUnicodeWide", [](IlvoFile& f) { f.writeStringUnicode(2, u"\U0001F600"); },
     [](IlvoFile& f, bool) {
         std::unique_ptr<char16_t[]> s(f.readWString2(2));
         EXPECT_EQ(std::u16string(s.get()), u"\U0001F600");
     },
     true},
    {"Names",
     [](IlvoFile& f) {
         // A null name is stored like an empty one. The name " 12 " is there for clear text, where
         // it is written as its length, one blank and the four characters: a reader that skipped
         // more than one blank would lose the leading space.
         f.writeName("Shape 1");
         f.writeName("");
         f.writeName(static_cast<const char*>(nullptr));
         f.writeName(std::string("two\nlines"));
         f.writeName(" 12 ");
     },
     [](IlvoFile& f, bool) {
         for (const char* want : {"Shape 1", "", "", "two\nlines", " 12 "}) {
             // The old content shows that reading an empty name replaces the string and does not
             // leave it untouched.
             std::string s = "junk";
             EXPECT_TRUE(f.readName(s));
             EXPECT_EQ(s, want);
         }
     }},
    {"NamesU2", [](IlvoFile& f) { f.writeNameUnicode(u"Caf\u00E9 1"); f.writeNameUnicode(nullptr); },
     [](IlvoFile& f, bool) {
         KString s;
         EXPECT_TRUE(f.readNameUnicode(s));
         EXPECT_EQ(s, KString(u"Caf\u00E9 1"));
         EXPECT_TRUE(f.readNameUnicode(s));
         EXPECT_TRUE(s.isEmpty());
     }},
    {"NameU2Wide", [](IlvoFile& f) { f.writeNameUnicode(u"\u20AC\U0001F600"); },
     [](IlvoFile& f, bool) {
         KString s;
         EXPECT_TRUE(f.readNameUnicode(s));
         EXPECT_EQ(s, KString(u"\u20AC\U0001F600"));
     },
     true},
    // Raw bytes that look like separators, a NUL and a high byte.
    {"CountedBytes",
     [](IlvoFile& f) {
         // In clear text these bytes are not escaped or split into tokens, so only the leading
         // count says where they end. Stopping at a newline, a blank or a brace would cut the data
         // short.
         const unsigned char b[] = {'\n', ' ', 0, 0xFF, '}'};
         f.writeCountedBytes(5, b);
         f.writeCountedBytes(0, nullptr);
     },
     [](IlvoFile& f, bool) {
         std::vector<unsigned char> b;
         EXPECT_TRUE(f.readCountedBytes(b));
         EXPECT_EQ(b, (std::vector<unsigned char>{'\n', ' ', 0, 0xFF, '}'}));
         // The vector still holds five bytes from the first read, so a count of zero has to empty
         // it.
         EXPECT_TRUE(f.readCountedBytes(b));
         EXPECT_TRUE(b.empty());
     }},
    {"PackedFlags", [](IlvoFile& f) { writePackedFlags(f, flags({1, 0, 0, 1, 1, 1, 1, 1, 1, 0, 1})); },
     [](IlvoFile& f, bool) {
         std::vector<unsigned char> b;
         ASSERT_TRUE(f.readCountedBytes(b));
         // The count is the number of flags, not of packed bytes. These 11 flags pack, lowest bit
         // first, into F9 05, and nine zero bytes follow. assign then unpacks as many flags as it
         // is told, so the size must be right first.
         ASSERT_EQ(b.size(), 11u);
         PyxBoolArray a;
         a.assign(int(b.size()), b.data());
         EXPECT_EQ(a, flags({1, 0, 0, 1, 1, 1, 1, 1, 1, 0, 1}));
     }},
    {"RawBytesAfterCount",
     [](IlvoFile& f) {
         f.writeInt(3);
         f.writeString(3, "\n 1");
     },
     [](IlvoFile& f, bool) {
         // In clear text the file holds "3 " and then a newline, a blank and "1". readInt may take
         // the one blank after its number but no further white space, since that belongs to the
         // raw bytes.
         const int n = f.readInt();
         unsigned char b[3];
         EXPECT_TRUE(f.readRawBytes(n, b));
         EXPECT_EQ(std::string(reinterpret_cast<char*>(b), 3), "\n 1");
     }},
};

void PrintTo(const RoundTrip& r, std::ostream* os) { *os << r.name; }

class RoundTrips : public IlvoFileTest,
                   public ::testing::WithParamInterface<std::tuple<RoundTrip, bool>> {};

TEST_P(RoundTrips, ReadBackWhatWasWritten)
{
    const auto& [c, clearText] = GetParam();
    // The test counts on written() leaving its file at out.nox, which is then opened by name. The
    // extension is already there, so openFile does not add it again.
    const std::string bytes = written(clearText, [&](IlvoFile& f) {
        c.write(f);
        f.writeInt(kSentinel);
    });
    IlvoFile f;
    ASSERT_NE(f.openFile(path("out.nox").c_str(), ".nox", nullptr, "rb", clearText), nullptr);
    c.readBack(f, clearText);
    EXPECT_EQ(f.readInt(), kSentinel) << "out of step; bytes: " << toHex(bytes);
    EXPECT_FALSE(f.hasReadError());
    EXPECT_EQ(f.getErrorMessage(), nullptr);
    EXPECT_LE(f.bytesLeft(), clearText ? 1 : 0) << "only the sentinel's blank may be left";
}

// Clear text keeps only the low byte of a UTF-16 unit: wide cases are binary.
std::vector<std::tuple<RoundTrip, bool>> roundTripModes()
{
    std::vector<std::tuple<RoundTrip, bool>> r;
    for (const RoundTrip& c : kRoundTrips) {
        // The tuple keeps its own copy of the case, so the parameters do not refer back into the
        // table.
        r.emplace_back(c, false);
        if (!c.binaryOnly)
            r.emplace_back(c, true);
    }
    return r;
}

INSTANTIATE_TEST_SUITE_P(IlvoFile, RoundTrips, ::testing::ValuesIn(roundTripModes()),
                         [](const auto& info) {
                             // The suffix keeps the two modes of one case apart, as in ShortBinary
                             // and ShortText.
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "Text" : "Binary");
                         });

// ---------------------------------------------------------------------------
// Clear-text floats

std::string textOf(float v)
{
    // Returns the characters written for one float, without the blank that ends a clear-text
    // number. The explicit close comes before the file is read, because a small write may still
    // sit in the stream's buffer.
    IlvoFile f;
    const auto dir = noxtest::tempDir();
    const std::string p = (dir / "float.txt").string();
    f.openFile(p.c_str(), nullptr, nullptr, "wb", true);
    f.writeFloat(v);
    f.closeFile();
    std::string s = noxtest::readFileBytes(p);
    EXPECT_FALSE(s.empty());
    EXPECT_EQ(s.back(), ' ');
    if (!s.empty())
        s.pop_back();
    return s;
}

// Widening to double is exact, so it does not change the digits printed. At the 6 to 9 digits used
// here the longest results, such as -1.17549435e-38, fit easily into 64 characters.
std::string printfG(float v, int prec = 6)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*g", prec, double(v));
    return buf;
}

// Counts digits from the first non-zero one up to the exponent, trailing zeros included:
// "0.33333334" has 8, "100000" has 6 and "1e+06" has 1. The result serves as a precision for
// printfG.
int significantDigits(const std::string& s)
{
    int n = 0;
    bool leading = true;
    for (char c : s) {
        if (c == 'e' || c == 'E')
            break;
        if (c < '0' || c > '9')
            continue;
        if (c != '0')
            leading = false;
        if (!leading)
            ++n;
    }
    return n;
}

TEST(IlvoFileClearTextFloat, KnownForms)
{
    // "%g" changes to exponent form when the decimal exponent reaches the precision. At 6 digits
    // 100000 (exponent 5) stays plain while 1e6 turns into 1e+06; 16777216 needs 8 digits to be
    // exact, and its exponent 7 is below 8, so it stays plain.
    const struct {
        float v;
        const char* text;
    } cases[] = {
        {1.5f, "1.5"},          {2.0f, "2"},          {0.1f, "0.1"},         {100000.0f, "100000"},
        {1e6f, "1e+06"},        {1e-5f, "1e-05"},     {-0.0f, "-0"},         {1.0f / 3.0f, "0.33333334"},
        {123456.7f, "123456.7"}, {16777216.0f, "16777216"}, {FLT_MAX, "3.4028235e+38"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(textOf(c.v), c.text) << printfG(c.v, 9);
}

// Shortest of "%g" (6 digits) to 9 digits that reads back exactly; equal to
// "%g" wherever "%g" is exact.
TEST(IlvoFileClearTextFloat, ShortestExactAndLikePrintfWhereThatIsExact)
{
    // A fixed seed makes each run test the same values, so a failure can be repeated.
    std::mt19937 rng(7);
    std::vector<float> values = sampleFloats();
    for (int i = 0; i < 2000; ++i) {
        // Random bits rather than random numbers reach tiny and huge magnitudes and denormals
        // alike. Patterns that are infinite or NaN are dropped just below.
        const std::uint32_t bits = rng();
        float v;
        std::memcpy(&v, &bits, 4);
        if (std::isfinite(v))
            values.push_back(v);
        // Values from 0 to 999.99 have at most five significant digits, so "%g" is exact for them.
        // They feed the first branch of the comparison, which random bit patterns seldom reach.
        values.push_back(float(int(rng() % 100000)) / 100.0f);
    }
    const auto dir = noxtest::tempDir();
    const std::string p = (dir / "floats.txt").string();
    {
        // The braces end the writer's life, and with it close the file, before the reader opens
        // it.
        IlvoFile f;
        ASSERT_NE(f.openFile(p.c_str(), nullptr, nullptr, "wb", true), nullptr);
        for (float v : values)
            f.writeFloat(v);
    }
    IlvoFile in;
    ASSERT_NE(in.openFile(p.c_str(), nullptr, nullptr, "rb", true), nullptr);
    const std::string all = noxtest::readFileBytes(p);
    std::size_t at = 0;
    for (float v : values) {
        // Cuts the text at blanks while in parses the same file number by number, so a failure can
        // show the exact characters behind each value.
        const std::size_t end = all.find(' ', at);
        ASSERT_NE(end, std::string::npos);
        const std::string text = all.substr(at, end - at);
        at = end + 1;
        EXPECT_EQ(in.readFloat(), v) << text;
        // Nine significant digits are enough to tell any two floats apart.
        EXPECT_LE(significantDigits(text), 9) << text;
        const std::string g = printfG(v);
        // For 1/3, "%g" gives 0.333333, which reads back as a different float. The file then holds
        // 0.33333334, and printing with that text's own 8 digits must give the same characters.
        if (std::strtof(g.c_str(), nullptr) == v)
            EXPECT_EQ(text, g);
        else
            EXPECT_EQ(text, printfG(v, significantDigits(text))) << "not the shortest %g form";
    }
    EXPECT_FALSE(in.hasReadError());
}

// The number text is built from one shortest conversion; it must be, byte for
// byte, what printing with "%g" at 6 to 9 digits and reading back gives: a
// million random bit patterns, and every power of ten and its neighbours.
TEST(IlvoFileClearTextFloat, SameBytesAsPrintingAndReadingBack)
{
    auto reference = [](float v) {
        for (int prec = 6;; ++prec) {
            const std::string t = printfG(v, prec);
            // Stops at the first precision that reads back exactly, and at 9 in any case. NaN
            // differs from itself and so could not end the loop early; v != v lets it out at once.
            if (prec == 9 || std::strtof(t.c_str(), nullptr) == v || (v != v))
                return t;
        }
    };
    std::vector<float> values;
    // 1e-45 rounds to the smallest denormal and 1e38 is the largest power of ten a float holds.
    // Neighbours are where rounding changes the exponent: 999999.9375, just below 1e6, prints as
    // 1e+06 with 6 digits and needs 8 to read back.
    for (int e = -45; e <= 38; ++e) {
        const float p = std::pow(10.0f, float(e));
        values.insert(values.end(), {p, std::nextafter(p, 0.0f), std::nextafter(p, INFINITY), -p});
    }
    std::mt19937 rng(11);
    for (int i = 0; i < 1000000; ++i) {
        const std::uint32_t bits = rng();
        float v;
        std::memcpy(&v, &bits, 4);
        if (std::isfinite(v))
            values.push_back(v);
    }
    int mismatches = 0;
    for (float v : values) {
        char buf[40];
        // formatFloat fills buf and returns the length, and both happen before the string is built
        // from them. The blank after a number is not part of its result.
        const std::string ours(buf, IlvoFile::formatFloat(v, buf, 32));
        // The increment runs for each difference, so the total stays right while only the first
        // ten are reported.
        if (ours != reference(v) && ++mismatches <= 10)
            ADD_FAILURE() << ours << " instead of " << reference(v);
    }
    EXPECT_EQ(mismatches, 0);
}

// Numbers do not follow the process locale: a comma-decimal locale would
// otherwise write "1,5" and read "1" then fail on ",5".
//
// Uses an installed German or French locale, else compiles the German one
// into the test's directory when the locale sources are there.
bool setCommaLocale(const std::filesystem::path& dir)
{
    // localeconv describes the locale in force, so this must be called after setlocale. On success
    // the function leaves the new locale set; even on failure it may have changed it, so the
    // caller restores it either way.
    auto comma = [] { return std::string(std::localeconv()->decimal_point) == ","; };
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
        if (std::setlocale(LC_ALL, name) && comma())
            return true;
    if (!std::filesystem::exists("/usr/share/i18n/locales/de_DE"))
        return false;
    const std::string cmd = "localedef -i de_DE -f UTF-8 '" + (dir / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0)
        return false;
    ::setenv("LOCPATH", dir.c_str(), 1);
    // LOCPATH tells glibc to look for compiled locales in the test's directory. It is needed only
    // during this call and is removed straight after, so that later lookups go to the system's
    // locales again.
    const bool ok = std::setlocale(LC_ALL, "de_DE.UTF-8") && comma();
    ::unsetenv("LOCPATH");
    return ok;
}

TEST(IlvoFileClearTextFloat, CLocaleWhateverTheProcessLocale)
{
    // Copied into a string because later calls of setlocale may overwrite the text it returned.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    const auto dir = noxtest::tempDir();
    if (!setCommaLocale(dir)) {
        std::setlocale(LC_ALL, before.c_str());
        GTEST_SKIP() << "no comma-decimal locale (Debian: the package locales provides them)";
    }
    const std::string p = (dir / "locale.txt").string();
    {
        IlvoFile f;
        f.openFile(p.c_str(), nullptr, nullptr, "wb", true);
        const float v[] = {1.5f, -0.25f, 1e-5f};
        f.writeFloats(3, v);
        f.writeULong(7);
    }
    const std::string bytes = noxtest::readFileBytes(p);
    IlvoFile in;
    in.openFile(p.c_str(), nullptr, nullptr, "rb", true);
    std::unique_ptr<float[]> v(in.readFloats(3));
    const std::uint32_t u = in.readULong();
    // The old locale comes back before the first check, since a failing assertion would leave the
    // test and pass the comma locale on to the tests that follow.
    std::setlocale(LC_ALL, before.c_str());
    EXPECT_EQ(bytes, "\n{ 1.5 -0.25 1e-05 } 7l ");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v[0], 1.5f);
    EXPECT_EQ(v[1], -0.25f);
    EXPECT_EQ(v[2], 1e-5f);
    EXPECT_EQ(u, 7u);
}

// Out of range for a float: "%g" scanning overflows to infinity and
// underflows to zero, it does not read a zero for 1e50.
TEST(IlvoFileClearTextFloat, OutOfRangeReadsAsScanfWould)
{
    // The limits are about 3.4e38 and 1.4e-45 for a float, and 1.8e308 for a double, so 1e400
    // overflows even that. Unlike an integer that is too large, none of these sets the read error.
    MemoryFile m("1e50 -1e50 1e-50 -1e-60 1e400 ", true);
    EXPECT_EQ(m.f.readFloat(), std::numeric_limits<float>::infinity());
    EXPECT_EQ(m.f.readFloat(), -std::numeric_limits<float>::infinity());
    const float tiny = m.f.readFloat();
    EXPECT_EQ(tiny, 0.0f);
    const float negTiny = m.f.readFloat();
    EXPECT_EQ(negTiny, 0.0f);
    EXPECT_TRUE(std::signbit(negTiny));
    EXPECT_EQ(m.f.readDoubleAsFloat(), std::numeric_limits<double>::infinity());
    EXPECT_FALSE(m.f.hasReadError());
}

} // namespace
