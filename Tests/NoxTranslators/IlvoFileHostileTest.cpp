// Counts and sizes from a hostile file: negative, huge or past the end of the
// file. Each read fails with "Not a valid file\n", returns null or false and
// allocates nothing near the count. Short reads yield zeros and latch.
#include "IlvoFile.h"

#include "Bytes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

// Largest single allocation since the last reset, across the process.
static std::atomic<std::size_t> g_largestAllocation{0};

// Out of line, so that the compiler does not pair new expressions with free.
[[gnu::noinline]] void* operator new(std::size_t n)
{
    // A failed compare_exchange_weak reloads seen, so the loop tests n against the newest maximum.
    // With seen at 100 and n at 500, another thread storing 800 first makes seen 800, and the loop
    // ends without lowering the record.
    std::size_t seen = g_largestAllocation.load();
    while (n > seen && !g_largestAllocation.compare_exchange_weak(seen, n)) {
    }
    // malloc(0) may return null, which operator new must not do, so a request for zero bytes asks
    // for one. The default operator new[] forwards here, so array allocations are measured too.
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
// Memory from the operator new above comes from malloc, so both forms of delete must hand it to
// free. Replacing one side alone would mix two allocators.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

using noxtest::hex;

namespace {

// Exclusive upper bound on one allocation during a failing read. It leaves room for small strings
// such as the message, while INT_MAX floats would need about 8 GiB. A count of 4 stays below it
// whatever happens, so there the returned value is what tells.
constexpr std::size_t kSmall = 4096;

struct Hostile {
    std::string name;
    std::string bytes;  // the file
    // Runs the read; true when it claimed success.
    std::function<bool(IlvoFile&)> read;
};

// Takes the pointer by value, so an array that was returned by mistake is freed when the call ends
// and only the null test survives.
bool array(std::unique_ptr<float[]> p) { return p != nullptr; }

// Builds 70 cases: 5 counts times 14 reads. A case carries its own bytes and a closure over n, so
// the test body needs no knowledge of which read it runs.
std::vector<Hostile> binaryCases()
{
    const std::string payload = hex("00 00 00 01 00 00 00 02 00 00 00 03");  // 12 bytes
    std::vector<Hostile> v;
    // The payload holds three 4-byte words, so 4 is the smallest count that does not fit. 1 << 30
    // times 4 bytes is 2^32, which wraps to 0 in 32-bit arithmetic and would slip past a check
    // done in that width.
    for (const int n : {-1, INT_MIN, INT_MAX, 4, 1 << 30}) {
        // INT_MIN has to be tested before n < 0, as it is negative too and would otherwise share
        // the name "Neg" with -1. The words stand in for a minus sign, which GoogleTest does not
        // accept in a test name.
        const std::string tag = n == INT_MIN ? "Min" : n == INT_MAX ? "Max" : n < 0 ? "Neg" : std::to_string(n);
        // Element counts given by the caller, taken from a file field.
        v.push_back({"readFloats", payload, [n](IlvoFile& f) { return array(std::unique_ptr<float[]>(f.readFloats(n))); }});
        v.push_back({"readIndices", payload,
                     [n](IlvoFile& f) { return std::unique_ptr<std::int32_t[]>(f.readIndices(n)) != nullptr; }});
        v.push_back({"readULongs", payload,
                     [n](IlvoFile& f) { return std::unique_ptr<std::uint32_t[]>(f.readULongs(n)) != nullptr; }});
        v.push_back({"readLongAsIndices", payload,
                     [n](IlvoFile& f) { return std::unique_ptr<std::uint32_t[]>(f.readLongAsIndices(n)) != nullptr; }});
        v.push_back({"readDoubleAsFloats", payload,
                     [n](IlvoFile& f) { return std::unique_ptr<double[]>(f.readDoubleAsFloats(n)) != nullptr; }});
        // With a null destination the count has to be refused before anything is stored, since a
        // single write through the pointer would crash.
        v.push_back({"readFloatsIntoNull", payload, [n](IlvoFile& f) { return f.readFloats(n, nullptr); }});
        // Three bytes are left for the string reads, so a count of 4 is one byte too many here and
        // five too many for the 16-bit strings, which need 8.
        v.push_back({"readString", payload.substr(0, 3),
                     [n](IlvoFile& f) { return std::unique_ptr<char[]>(f.readString(n)) != nullptr; }});
        v.push_back({"readWString", payload.substr(0, 3),
                     [n](IlvoFile& f) { return std::unique_ptr<char16_t[]>(f.readWString(n)) != nullptr; }});
        v.push_back({"readWString2", payload.substr(0, 3),
                     [n](IlvoFile& f) { return std::unique_ptr<char16_t[]>(f.readWString2(n)) != nullptr; }});
        v.push_back({"readRawBytes", payload.substr(0, 3), [n](IlvoFile& f) {
                         // The buffer would hold 4 bytes, so for n = 4 the refusal can come only
                         // from the 3 bytes left in the file, not from the destination.
                         unsigned char b[16];
                         return f.readRawBytes(n, b);
                     }});
        // Counts stored in the file itself, followed by 3 bytes.
        std::string counted(4, '\0');
        // Writes n as a big-endian word: the shifts are 24, 16, 8 and 0, so 4 becomes 00 00 00 04
        // and -1 becomes FF FF FF FF. The cast to unsigned makes these plain bit moves for
        // negative n as well.
        for (int i = 0; i < 4; ++i)
            counted[std::size_t(i)] = char(std::uint32_t(n) >> (24 - 8 * i));
        counted += "abc";
        v.push_back({"readName", counted, [](IlvoFile& f) { std::string s; return f.readName(s); }});
        v.push_back({"readNameUnicode", counted, [](IlvoFile& f) { KString s; return f.readNameUnicode(s); }});
        v.push_back({"readNameUnicodeOld", counted, [](IlvoFile& f) { KString s; return f.readNameUnicodeOld(s); }});
        v.push_back({"readCountedBytes", counted,
                     [](IlvoFile& f) { std::vector<unsigned char> b; return f.readCountedBytes(b); }});
        // Tags the entries of this round only. The 14 must equal the number of push_back calls
        // above: a smaller number leaves untagged names that repeat in the next round, and
        // GoogleTest requires unique names.
        for (auto it = v.end() - 14; it != v.end(); ++it)
            it->name += tag;
    }
    return v;
}

class HostileBinary : public ::testing::TestWithParam<Hostile> {};

void PrintTo(const Hostile& h, std::ostream* os) { *os << h.name; }

TEST_P(HostileBinary, FailsWithTheMessage)
{
    const Hostile& h = GetParam();
    const std::string bytes = h.bytes;
    IlvoFile f;
    ASSERT_NE(f.openBuffer(bytes.data(), bytes.size(), false), nullptr);
    // Reset after the open, so that what openBuffer allocates is not counted against the read.
    g_largestAllocation = 0;
    EXPECT_FALSE(h.read(f));
    EXPECT_LT(g_largestAllocation.load(), kSmall);
    ASSERT_NE(f.getErrorMessage(), nullptr);
    EXPECT_STREQ(f.getErrorMessage(), "Not a valid file\n");
    EXPECT_FALSE(f.isOpen());
}

INSTANTIATE_TEST_SUITE_P(IlvoFile, HostileBinary, ::testing::ValuesIn(binaryCases()),
                         [](const auto& info) { return info.param.name; });

// The same counts in clear text, where every element takes at least a byte.
TEST(HostileClearText, CountsPastTheEnd)
{
    // The array text is 11 bytes long, so readULongs(12) asks for one element more than there are
    // bytes. In "12 abc" the count is followed by only 3 bytes.
    const std::vector<std::pair<const char*, std::string>> files = {
        {"array", "\n{ 1 2 3 } "},
        {"name", "2147483647 abc"},
        {"negativeName", "-5 abc"},
        {"longName", "12 abc"},
    };
    const std::vector<std::pair<const char*, std::function<bool(IlvoFile&)>>> reads = {
        {"readFloats", [](IlvoFile& f) { return std::unique_ptr<float[]>(f.readFloats(INT_MAX)) != nullptr; }},
        {"readIndicesNeg", [](IlvoFile& f) { return std::unique_ptr<std::int32_t[]>(f.readIndices(-3)) != nullptr; }},
        {"readULongs", [](IlvoFile& f) { return std::unique_ptr<std::uint32_t[]>(f.readULongs(12)) != nullptr; }},
        {"readString", [](IlvoFile& f) { return std::unique_ptr<char[]>(f.readString(100)) != nullptr; }},
    };
    for (const auto& [fname, bytes] : files) {
        auto check = [&](const char* what, const std::function<bool(IlvoFile&)>& read) {
            SCOPED_TRACE(std::string(fname) + " " + what);
            IlvoFile f;
            ASSERT_NE(f.openBuffer(bytes.data(), bytes.size(), true), nullptr);
            g_largestAllocation = 0;
            EXPECT_FALSE(read(f));
            EXPECT_LT(g_largestAllocation.load(), kSmall);
            EXPECT_STREQ(f.getErrorMessage(), "Not a valid file\n");
        };
        // The array file is read with counts passed by the caller, the name files with the count
        // that is their first token. Building a std::string compares the characters rather than
        // two pointers.
        if (std::string(fname) == "array") {
            for (const auto& [what, read] : reads)
                check(what, read);
        } else {
            check("readName", [](IlvoFile& f) { std::string s; return f.readName(s); });
            check("readNameUnicode", [](IlvoFile& f) { KString s; return f.readNameUnicode(s); });
            check("readCountedBytes", [](IlvoFile& f) { std::vector<unsigned char> b; return f.readCountedBytes(b); });
        }
    }
}

// A count that exactly fits is not refused.
TEST(HostileBoundary, ExactFitIsRead)
{
    const std::string bytes = hex("00 00 00 01 00 00 00 02 00 00 00 03");
    IlvoFile f;
    f.openBuffer(bytes.data(), bytes.size(), false);
    std::unique_ptr<std::int32_t[]> v(f.readIndices(3));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v[2], 3);
    EXPECT_EQ(f.getErrorMessage(), nullptr);

    const std::string name = hex("00 00 00 03") + "abc";
    IlvoFile g;
    g.openBuffer(name.data(), name.size(), false);
    std::string s;
    EXPECT_TRUE(g.readName(s));
    EXPECT_EQ(s, "abc");
}

// Short reads: zeros, never stale or uninitialised values, and the latch.
TEST(ShortReads, YieldZerosAndLatch)
{
    // The partial inputs use non-zero bytes so that leftovers show: 3F 80 is the first half of
    // 1.0f, so padding it with zeros would give 1 instead of 0.
    const std::vector<std::tuple<const char*, std::string, bool, std::function<double(IlvoFile&)>>> cases = {
        {"int from 3 bytes", hex("7F 7F 7F"), false, [](IlvoFile& f) { return double(f.readInt()); }},
        {"short from 1 byte", hex("7F"), false, [](IlvoFile& f) { return double(f.readShort()); }},
        {"float from 2 bytes", hex("3F 80"), false, [](IlvoFile& f) { return double(f.readFloat()); }},
        {"ulong at the end", "", false, [](IlvoFile& f) { return double(f.readULong()); }},
        {"wchar from 1 byte", hex("41"), false, [](IlvoFile& f) { return double(f.readWChar()); }},
        {"char at the end", "", false, [](IlvoFile& f) { return double(f.readChar()); }},
        {"text int, not a number", "abc ", true, [](IlvoFile& f) { return double(f.readInt()); }},
        {"text int too large", "99999999999 ", true, [](IlvoFile& f) { return double(f.readInt()); }},
        {"text float, not a number", "} ", true, [](IlvoFile& f) { return double(f.readFloat()); }},
        {"text ulong at the end", "", true, [](IlvoFile& f) { return double(f.readULong()); }},
        {"text char at the end", "", true, [](IlvoFile& f) { return double(f.readChar()); }},
        {"text array cut short", "\n{ 1 2 ", true,
         [](IlvoFile& f) {
             // The 7 bytes pass the check for 3 elements, then the third number is not there. The
             // sum must be 0, so the 1 and 2 already parsed are zeroed too; null gives -1 and
             // fails the test.
             std::unique_ptr<float[]> v(f.readFloats(3));
             return v ? double(v[0] + v[1] + v[2]) : -1.0;
         }},
    };
    for (const auto& [name, bytes, clearText, read] : cases) {
        SCOPED_TRACE(name);
        IlvoFile f;
        ASSERT_NE(f.openBuffer(bytes.data(), bytes.size(), clearText), nullptr);
        EXPECT_EQ(read(f), 0.0);
        EXPECT_TRUE(f.hasReadError());
    }

    const std::string name = hex("00 00 00 02") + "a";
    IlvoFile f;
    f.openBuffer(name.data(), name.size(), false);
    unsigned char b[2] = {0xAA, 0xAA};
    f.readInt();
    EXPECT_FALSE(f.readRawBytes(2, b)) << "count checked against what is left";
}

// A read cut short inside an element keeps the whole elements and zeros the
// rest, the partial element included.
TEST(ShortReads, StreamCutInsideAnElement)
{
    // Six bytes make one whole element and half of the next. The -1 start values show that v[1]
    // was really cleared, and not just left alone or filled with 12 34.
    const std::string bytes = hex("00 00 00 05 12 34");
    IlvoFile f;
    f.openBuffer(bytes.data(), bytes.size(), false);
    std::int32_t v[2] = {-1, -1};
    EXPECT_EQ(f.localRead(v, 4, 2), 1u);
    EXPECT_EQ(v[0], 5);
    EXPECT_EQ(v[1], 0);
    EXPECT_TRUE(f.hasReadError());
}

} // namespace
