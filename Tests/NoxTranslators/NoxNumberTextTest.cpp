// The text writers' number text: integers as "%d", floats byte for byte as the
// formatter the library had before its fast paths (kept here as the
// reference): the library's shortest conversion laid out as "%g" lays it
// out, printing and reading back for subnormals; and byte for byte as the
// fast formatter before this one (FloatTextReference.h).
#include "FloatTextReference.h"
#include "IlvoFile.h"
#include "NoxNumberText.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <charconv>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string referenceText(float v)
{
    char buf[32];
    if (!std::isfinite(v))
        return std::string(buf, std::to_chars(buf, buf + 32, v, std::chars_format::general, 6).ptr);
    if (v != 0 && std::fabs(v) < FLT_MIN) {
        for (int prec = 6;; ++prec) {
            const char* end = std::to_chars(buf, buf + 32, v, std::chars_format::general, prec).ptr;
            float back = 0;
            std::from_chars(buf, end, back);
            if (prec == 9 || back == v)
                return std::string(static_cast<const char*>(buf), end);
        }
    }
    char sci[32];
    const auto r = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific);
    const char* p = sci;
    std::string out;
    if (*p == '-')
        out += *p++;
    std::string digits;
    for (; p < r.ptr && *p != 'e'; ++p)
        if (*p != '.')
            digits += *p;
    int exp = 0;
    if (p < r.ptr) {
        ++p;
        const bool negative = *p == '-';
        if (*p == '-' || *p == '+')
            ++p;
        for (; p < r.ptr; ++p)
            exp = exp * 10 + (*p - '0');
        if (negative)
            exp = -exp;
    }
    if (digits == "0")
        return out + "0";
    const int d = int(digits.size());
    const int precision = d > 6 ? d : 6;
    if (exp < -4 || exp >= precision) {
        out += digits[0];
        if (d > 1)
            out += "." + digits.substr(1);
        out += exp < 0 ? "e-" : "e+";
        const int e = exp < 0 ? -exp : exp;
        if (e >= 100)
            out += char('0' + e / 100);
        out += char('0' + e / 10 % 10);
        out += char('0' + e % 10);
    } else if (exp < 0) {
        out += "0." + std::string(std::size_t(-exp - 1), '0') + digits;
    } else {
        for (int i = 0; i <= exp; ++i)
            out += i < d ? digits[std::size_t(i)] : '0';
        if (d > exp + 1)
            out += "." + digits.substr(std::size_t(exp) + 1);
    }
    return out;
}

std::string fastText(float v)
{
    char buf[NoxNumberText::kMaxFloat + 8];
    std::string s(buf, NoxNumberText::putFloat(buf, v));
    EXPECT_LE(s.size(), 15u) << s;
    return s;
}

float bitsToFloat(std::uint32_t bits)
{
    return std::bit_cast<float>(bits);
}

// Every way through the formatter, with the text it must give.
TEST(NoxNumberTextFloat, TableOfEdgesGivesTheFormerBytes)
{
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float v;
        const char* text;
    } cases[] = {
        // zeros and whole numbers
        {0.0f, "0"},
        {-0.0f, "-0"},
        {1.0f, "1"},
        {-7.0f, "-7"},
        {999999.0f, "999999"},
        {1e6f, "1e+06"},
        {1000001.0f, "1000001"},
        {16777216.0f, "16777216"},
        {16777215.0f, "16777215"},
        // powers of two: the step below is half the step above
        {0.5f, "0.5"},
        {0.0009765625f, "0.0009765625"},
        {std::ldexp(1.0f, 30), "1.0737418e+09"},
        {std::ldexp(1.0f, -30), "9.313226e-10"},
        // the fixed and exponent boundaries of "%g"
        {1e-4f, "0.0001"},
        {std::nextafter(1e-4f, 0.0f), "9.999999e-05"},
        {std::nextafter(1e-4f, 1.0f), "0.000100000005"},
        {1e-5f, "1e-05"},
        {std::nextafter(1e-5f, 1.0f), "1.0000001e-05"},
        {1e5f, "100000"},
        {123456.0f, "123456"},
        {1234567.0f, "1234567"},
        {12345678.0f, "12345678"},
        {100000.5f, "100000.5"},
        {999999.5f, "999999.5"},
        {999999.94f, "999999.94"},
        {9999999.0f, "9999999"},
        {1e7f, "1e+07"},
        // "%g" not exact: the shortest longer form
        {0.1f, "0.1"},
        {1.0f / 3.0f, "0.33333334"},
        {3.14159274f, "3.1415927"},
        {1.0000001f, "1.0000001"},
        {123456.7f, "123456.7"},
        {-2.5e-7f, "-2.5e-07"},
        {0.707106769f, "0.70710677"},
        // two nearest decimals as near: the even one
        {0.00244140625f, "0.0024414062"},
        {0.00439453125f, "0.0043945312"},
        {0.1269531250f, "0.12695312"},
        // a carry into the next decade
        {9.9999999e-3f, "0.01"},
        {std::nextafter(1.0f, 0.0f), "0.99999994"},
        // whole numbers past 2^27: a decimal of 10 on the end of the step
        // reads back only when the end does
        {bitsToFloat(0x4D00004F), "1.3421899e+08"},
        {bitsToFloat(0x4D000050), "1.34219e+08"},
        // past the fast ranges, and the ends of the floats
        {std::ldexp(1.5f, 61), "3.4587645e+18"},
        {std::ldexp(1.5f, -61), "6.505213e-19"},
        {FLT_MAX, "3.4028235e+38"},
        {-FLT_MAX, "-3.4028235e+38"},
        {FLT_MIN, "1.1754944e-38"},
        {std::nextafter(FLT_MIN, 1.0f), "1.1754945e-38"},
        // subnormals
        {std::numeric_limits<float>::denorm_min(), "1.4013e-45"},
        {std::nextafter(FLT_MIN, 0.0f), "1.1754942e-38"},
        {bitsToFloat(0x00000003), "4.2039e-45"},
        {-bitsToFloat(0x00012345), "-1.04488e-40"},
        // what the writers meet when the geometry is broken
        {inf, "inf"},
        {-inf, "-inf"},
        {std::numeric_limits<float>::quiet_NaN(), "nan"},
        {-std::numeric_limits<float>::quiet_NaN(), "-nan"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(referenceText(c.v), c.text) << "the table itself";
        EXPECT_EQ(fastText(c.v), c.text);
    }
}

// A million floats of each kind compared byte for byte with the reference:
// random bit patterns, and values as models have them.
TEST(NoxNumberTextFloat, MillionRandomFloatsGiveTheFormerBytes)
{
    std::mt19937 rng(2027);
    std::uniform_real_distribution<float> coordinate(-1000.0f, 1000.0f);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_real_distribution<float> exponent(-8.0f, 8.0f);
    std::uniform_int_distribution<int> millimetres(-1000000, 1000000);
    const struct {
        const char* name;
        std::function<float()> next;
    } kinds[] = {
        {"bit patterns", [&] { return bitsToFloat(std::uint32_t(rng())); }},
        {"coordinates", [&] { return coordinate(rng); }},
        {"unit interval", [&] { return unit(rng); }},
        {"log-uniform magnitudes", [&] { return std::pow(10.0f, exponent(rng)) * (rng() & 1 ? 1.0f : -1.0f); }},
        {"millimetres in metres", [&] { return float(millimetres(rng)) / 1000.0f; }},
    };
    for (const auto& kind : kinds) {
        int mismatches = 0;
        for (int i = 0; i < 1000000; ++i) {
            const float v = kind.next();
            char buf[NoxNumberText::kMaxFloat + 8];
            const std::string ours(buf, NoxNumberText::putFloat(buf, v));
            if (ours != referenceText(v) && ++mismatches <= 5)
                ADD_FAILURE() << kind.name << ": " << ours << " instead of " << referenceText(v) << " (bits "
                              << std::hex << std::bit_cast<std::uint32_t>(v) << std::dec << ")";
        }
        EXPECT_EQ(mismatches, 0) << kind.name;
    }
}

// The formatter against the one before it, byte for byte: every exponent of
// both signs, with the fractions at the ends and middle of its range and
// many at random (millions in all), where the ways of finding the digits
// differ: powers of two, whole numbers, the decades' edges, subnormals.
TEST(NoxNumberTextFloat, EveryExponentGivesThePreviousBytes)
{
#if defined(__SANITIZE_ADDRESS__)
    constexpr std::uint32_t kRandomPerExponent = 1u << 10; // the sanitizers' build is some 30 times slower
#else
    constexpr std::uint32_t kRandomPerExponent = 1u << 15;
#endif
    const std::uint32_t edges[] = {0, 1, 2, 3, 0x3FFFFF, 0x400000, 0x400001, 0x7FFFFE, 0x7FFFFF};
    std::mt19937 rng(4242);
    int mismatches = 0;
    std::uint64_t compared = 0;
    auto compare = [&](std::uint32_t bits) {
        char ours[NoxNumberText::kMaxFloat + 8], before[NoxNumberText::kMaxFloat + 8];
        const float v = bitsToFloat(bits);
        const std::string a(ours, NoxNumberText::putFloat(ours, v));
        const std::string b(before, floattextref::putFloat(before, v));
        ++compared;
        if (a != b && ++mismatches <= 10)
            ADD_FAILURE() << a << " instead of " << b << " (bits " << std::hex << bits << std::dec << ")";
    };
    for (std::uint32_t sign = 0; sign < 2; ++sign)
        for (std::uint32_t biased = 0; biased < 256; ++biased) {
            const std::uint32_t head = sign << 31 | biased << 23;
            for (std::uint32_t f : edges)
                compare(head | f);
            for (std::uint32_t i = 0; i < kRandomPerExponent; ++i)
                compare(head | (std::uint32_t(rng()) & 0x7FFFFF));
        }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GE(compared, 512u * kRandomPerExponent);
}

// All 2^32 floats against the previous formatter, on every core: minutes,
// so run by hand (--gtest_also_run_disabled_tests) when the formatter
// changes.
TEST(NoxNumberTextFloat, DISABLED_AllFloatsGiveThePreviousBytes)
{
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::uint64_t> mismatches(threads);
    std::vector<std::uint32_t> firstBad(threads);
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            for (std::uint64_t u = t; u <= 0xFFFFFFFFu; u += threads) {
                char ours[NoxNumberText::kMaxFloat + 8], before[NoxNumberText::kMaxFloat + 8];
                const float v = bitsToFloat(std::uint32_t(u));
                const char* a = NoxNumberText::putFloat(ours, v);
                const char* b = floattextref::putFloat(before, v);
                if (a - ours != b - before || std::memcmp(ours, before, std::size_t(a - ours)) != 0)
                    if (mismatches[t]++ == 0)
                        firstBad[t] = std::uint32_t(u);
            }
        });
    for (std::thread& t : pool)
        t.join();
    for (unsigned t = 0; t < threads; ++t)
        EXPECT_EQ(mismatches[t], 0u) << "first at bits " << std::hex << firstBad[t];
}

TEST(NoxNumberTextFloat, FileLayerFormatsThroughIt)
{
    char buf[32];
    EXPECT_EQ(std::string(buf, IlvoFile::formatFloat(0.1f, buf, sizeof buf)), "0.1");
    // Too little room gets nothing rather than a cut number.
    EXPECT_EQ(IlvoFile::formatFloat(0.1f, buf, NoxNumberText::kMaxFloat - 1), 0u);
}

// Integers at every change of length, and the ends of their types.
TEST(NoxNumberTextInt, DecimalLikeToChars)
{
    std::vector<long long> values = {0, LLONG_MIN, LLONG_MAX, INT_MIN, INT_MAX};
    for (long long p = 1; p <= LLONG_MAX / 10; p *= 10)
        values.insert(values.end(), {p - 1, p, p + 1, -p, 10 * p - 1});
    for (long long v : values) {
        char want[32], got[32];
        const std::string expected(want, std::to_chars(want, want + 32, v).ptr);
        EXPECT_EQ(std::string(got, NoxNumberText::putInt(got, v)), expected);
        if (v >= 0) {
            EXPECT_EQ(NoxNumberText::digitCount(std::uint64_t(v)), int(expected.size())) << v;
        }
    }
    char got[32];
    EXPECT_EQ(std::string(got, NoxNumberText::putUnsigned(got, ULLONG_MAX)), "18446744073709551615");
}

} // namespace
