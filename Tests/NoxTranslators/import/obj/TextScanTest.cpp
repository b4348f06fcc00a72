// The readers' number scanning against the C library's, in the C locale.
#include "import/obj/TextScan.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

// Each way the readers scan a float: bounded, padded, and the padded list
// scan with its block reader; all must give strtof's value and end.
void expectAsStrtof(const std::string& text)
{
    std::string s = text + " \n";
    const std::size_t length = s.size();
    s += std::string(32, '7'); // digits behind the end must not be taken
    const char* b = s.data();
    const char* e = b + length;
    char* theirsEnd = nullptr;
    const float theirs = std::strtof(b, &theirsEnd);
    float bounded = -1, padded = -2, listed = -3;
    const char* r1 = objscan::scanFloat(b, e, bounded);
    const char* r2 = objscan::scanFloatPadded(b, e, padded);
    ASSERT_NE(r1, nullptr) << text;
    ASSERT_EQ(r1, theirsEnd) << text;
    ASSERT_EQ(r2, theirsEnd) << text;
    ASSERT_EQ(objscan::scanFloats<true>(b, e, &listed, 1), 1) << text;
    ASSERT_EQ(std::memcmp(&bounded, &theirs, sizeof theirs), 0) << text << " " << bounded << " " << theirs;
    ASSERT_EQ(std::memcmp(&padded, &theirs, sizeof theirs), 0) << text << " " << padded << " " << theirs;
    ASSERT_EQ(std::memcmp(&listed, &theirs, sizeof theirs), 0) << text << " " << listed << " " << theirs;
}

TEST(TextScan, FloatsRoundAsStrtof)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> digit(0, 9), len(1, 22), sign(0, 2), point(0, 23), expo(-45, 45), form(0, 5),
        blanks(0, 3);
    for (int n = 0; n < 300000; ++n) {
        std::string s(std::size_t(blanks(rng)), ' ');
        int sg = sign(rng);
        if (sg == 1)
            s += '-';
        if (sg == 2)
            s += '+';
        int l = len(rng), dot = point(rng);
        for (int i = 0; i < l; ++i) {
            if (i == dot)
                s += '.';
            s += char('0' + digit(rng));
        }
        if (form(rng) == 0)
            s += (form(rng) < 3 ? "e" : "E") + std::to_string(expo(rng));
        expectAsStrtof(s);
    }
}

// The printed floats of files: "%.Nf" and "%g" of random floats, and
// decimals at or within a hair of a midpoint between two floats, where the
// rounding of a double on the way is seen.
TEST(TextScan, PrintedFloatsAndMidpointsRoundAsStrtof)
{
    for (const char* text : {"16777217", "16777219", "33554434", "8388608.5", "8388609.5", "4194304.25",
                             "-4194304.75", "8388608.50000001", "8388608.49999999", "8388608.5000001",
                             "16777217.00000001", "0.50000003", "1.00000006", "0.000000059604645",
                             "9999999.99999999", "99999999.99999999", "0.00000001", "-0.00000000"})
        expectAsStrtof(text);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_int_distribution<int> scale(-30, 30), precision(0, 9);
    char buf[64];
    for (int n = 0; n < 200000; ++n) {
        const float v = std::ldexp(unit(rng), scale(rng));
        std::snprintf(buf, sizeof buf, n % 2 ? "%.*f" : "%.*g", precision(rng), double(v));
        expectAsStrtof(buf);
        // The midpoint above v, to 17 to 19 digits: mostly a hair off it,
        // closer than a double can tell.
        const double mid = double(v) + 0.5 * (double(std::nextafter(v, INFINITY)) - double(v));
        std::snprintf(buf, sizeof buf, "%.*e", 16 + n % 3, mid);
        expectAsStrtof(buf);
    }
}

TEST(TextScan, WhatScanfAcceptsAndRefuses)
{
    struct Case {
        const char* text;
        bool ok;
        float value;
        int used;
    } cases[] = {
        {"  +1.5x", true, 1.5f, 6}, {"\t-.5", true, -0.5f, 4}, {"2.e1", true, 20.0f, 4}, {"1e", true, 1.0f, 1},
        {"3.1+e2", true, 3.1f, 3},  {"-0", true, -0.0f, 2},    {"inf", true, INFINITY, 3}, {"1e40", true, INFINITY, 4},
        {"-1e-50", true, -0.0f, 6}, {"+-1", false, 0, 0},      {"x", false, 0, 0},         {"", false, 0, 0},
        {"- 1", false, 0, 0},
    };
    for (const Case& c : cases) {
        float v = 42;
        const char* e = objscan::scanFloat(c.text, c.text + std::strlen(c.text), v);
        ASSERT_EQ(e != nullptr, c.ok) << c.text;
        if (!c.ok)
            continue;
        EXPECT_EQ(e - c.text, c.used) << c.text;
        EXPECT_EQ(std::memcmp(&v, &c.value, sizeof v), 0) << c.text << " " << v;
    }
}

TEST(TextScan, IntegersSaturate)
{
    struct Case {
        const char* text;
        bool ok;
        int value;
    } cases[] = {
        {" 12/", true, 12},          {"+7", true, 7},           {"-2147483648", true, INT_MIN},
        {"99999999999999999999999", true, INT_MAX}, {"-99999999999", true, INT_MIN}, {"2147483647", true, INT_MAX},
        {"-", false, 0},             {"/1", false, 0},
    };
    for (const Case& c : cases) {
        int v = 42;
        const char* e = objscan::scanInt(c.text, c.text + std::strlen(c.text), v);
        ASSERT_EQ(e != nullptr, c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

// The read-ahead forms agree with the bounded ones on text that ends in a
// line feed with padding behind it.
TEST(TextScan, PaddedFormsAgree)
{
    std::mt19937 rng(11);
    const char alphabet[] = "0123456789012345678901234567890123456789..--+e/ \t";
    std::uniform_int_distribution<int> pick(0, int(sizeof alphabet) - 2), len(0, 24);
    for (int n = 0; n < 300000; ++n) {
        std::string s;
        for (int i = len(rng); i > 0; --i)
            s += alphabet[pick(rng)];
        s += '\n';
        const std::size_t textLength = s.size();
        s += std::string(32, '7'); // digits behind the end must not be taken
        const char* b = s.data();
        const char* e = b + textLength;
        float f1 = 1, f2 = 2;
        const char* r1 = objscan::scanFloat(b, e, f1);
        const char* r2 = objscan::scanFloatPadded(b, e, f2);
        ASSERT_EQ(r1, r2) << s;
        if (r1) {
            ASSERT_EQ(std::memcmp(&f1, &f2, sizeof f1), 0) << s;
        }
        int i1 = 1, i2 = 2;
        const char* q1 = objscan::scanInt(b, e, i1);
        const char* q2 = objscan::scanIntPadded(b, e, i2);
        ASSERT_EQ(q1, q2) << s;
        if (q1) {
            ASSERT_EQ(i1, i2) << s;
        }
    }
}

} // namespace
