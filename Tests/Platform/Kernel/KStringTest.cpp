// The host's wide string: UTF-16 storage, UTF-8 and 8-bit conversions, the
// 7-bit patch for 8-bit callbacks, case-insensitive comparison.
#include "KString.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Utf8Case {
    const char* name;
    std::string utf8;
    std::u16string utf16;
};

// Valid UTF-8 converts both ways unchanged.
const Utf8Case kValid[] = {
    {"empty", "", u""},
    {"ascii", "Shape 1", u"Shape 1"},
    {"latin1", "Caf\xC3\xA9", u"Caf\u00E9"},
    {"euro", "\xE2\x82\xAC", u"\u20AC"},
    {"lastBmp", "\xEF\xBF\xBF", u"\uFFFF"},
    {"surrogatePair", "\xF0\x9F\x98\x80", u"\U0001F600"},
    {"lastCodePoint", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
    {"mixed", "a\xC3\xA9\xF0\x9F\x98\x80z", u"a\u00E9\U0001F600z"},
};

TEST(KString, Utf8BothWays)
{
    for (const Utf8Case& c : kValid) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KString::fromUtf8(c.utf8).str(), c.utf16);
        EXPECT_EQ(KString(c.utf16).toUtf8(), c.utf8);
    }
}

// A byte that does not start a valid sequence stands for its Latin-1
// character; the bytes after it are read afresh.
const Utf8Case kInvalid[] = {
    {"loneHighByte", "\xFF", u"\u00FF"},
    {"loneContinuation", "a\x80", u"a\u0080"},
    {"truncatedPair", "\xC3", u"\u00C3"},
    {"truncatedTriple", "\xE2\x82", u"\u00E2\u0082"},
    {"badContinuation", "\xC3(", u"\u00C3("},
    {"overlongNul", "\xC0\x80", u"\u00C0\u0080"},
    {"overlongSlash", "\xE0\x80\xAF", u"\u00E0\u0080\u00AF"},
    {"encodedSurrogate", "\xED\xA0\x80", u"\u00ED\u00A0\u0080"},
    {"pastLastCodePoint", "\xF4\x90\x80\x80", u"\u00F4\u0090\u0080\u0080"},
    {"validAfterInvalid", "\xFF\xC3\xA9", u"\u00FF\u00E9"},
};

TEST(KString, InvalidUtf8FallsBackToLatin1)
{
    for (const Utf8Case& c : kInvalid) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KString::fromUtf8(c.utf8).str(), c.utf16);
    }
}

TEST(KString, LoneSurrogatesBecomeReplacementCharacters)
{
    EXPECT_EQ(KString(u"a\xD800z").toUtf8(), "a\xEF\xBF\xBDz");
    EXPECT_EQ(KString(u"\xDC00").toUtf8(), "\xEF\xBF\xBD");
    // Low then high is no pair.
    const char16_t reversed[] = {0xDE00, 0xD83D, 0};
    EXPECT_EQ(KString(reversed).toUtf8(), "\xEF\xBF\xBD\xEF\xBF\xBD");
    const char16_t highAtEnd[] = {u'x', 0xD83D, 0};
    EXPECT_EQ(KString(highAtEnd).toUtf8(), "x\xEF\xBF\xBD");
}

TEST(KString, From8BitIsLatin1)
{
    EXPECT_EQ(KString::from8Bit("Caf\xE9 \x80\xFF").str(), u"Caf\u00E9 \u0080\u00FF");
    EXPECT_EQ(KString::from8Bit(std::string("a\0b", 3)).length(), 3u);
}

TEST(KString, ToAsciiPatch)
{
    EXPECT_EQ(KString(u"Layer 0").toAsciiPatch(), "Layer 0");
    EXPECT_EQ(KString(u"Caf\u00E9 \u20AC").toAsciiPatch(), "Caf? ?");
    EXPECT_EQ(KString(u"\x7F\x80").toAsciiPatch(), "\x7F?");
    EXPECT_EQ(KString().toAsciiPatch(), "");
}

TEST(KString, CmpNoCase)
{
    const struct {
        std::u16string a, b;
        int sign;
    } cases[] = {
        {u"abc", u"ABC", 0},
        {u"Shape", u"sHAPE", 0},
        {u"a", u"b", -1},
        {u"B", u"a", 1},
        {u"ab", u"abc", -1},
        {u"abc", u"AB", 1},
        {u"", u"", 0},
        {u"\u00C9t\u00C9", u"\u00E9t\u00E9", 0},     // Latin-1 letters
        {u"\u00D7", u"\u00F7", -1},                  // times and divide are not a case pair
        {u"\u00DF", u"\u00FF", -1},                  // sharp s has no capital here
        {u"\u0100", u"\u0101", -1},                  // beyond Latin-1: exact
        {u"[", u"a", -1},
    };
    for (const auto& c : cases) {
        const int r = KString(c.a).cmpNoCase(KString(c.b));
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << KString(c.a).toUtf8() << " vs " << KString(c.b).toUtf8();
        const int back = KString(c.b).cmpNoCase(KString(c.a));
        EXPECT_EQ((back > 0) - (back < 0), -c.sign) << "antisymmetric";
    }
    EXPECT_TRUE(KString(u"NAME").equalsNoCase(KString(u"name")));
}

TEST(KString, ConstructionAndLength)
{
    EXPECT_TRUE(KString(static_cast<const char16_t*>(nullptr)).isEmpty());
    EXPECT_EQ(KString(u"abcdef", 3).str(), u"abc");
    EXPECT_EQ(KString(nullptr, 4).length(), 0u);
    EXPECT_EQ(kStrLen16(u"abc"), 3u);
    EXPECT_EQ(kStrLen16(nullptr), 0u);
    EXPECT_EQ(KString(u"\U0001F600").length(), 2u) << "UTF-16 units";
    EXPECT_EQ((KString(u"a") + KString(u"b")).str(), u"ab");
}

} // namespace
