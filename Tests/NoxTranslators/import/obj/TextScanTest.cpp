// The readers' number scanning against the C library's, in the C locale.
#include "import/obj/TextScan.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

TEST(TextScan, FloatsRoundAsStrtof)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> digit(0, 9), len(1, 11), sign(0, 2), point(0, 12), expo(-45, 45), form(0, 5);
    for (int n = 0; n < 200000; ++n) {
        std::string s;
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
            s += "e" + std::to_string(expo(rng));
        s += " \n";
        float ours = -1;
        const char* end = objscan::scanFloat(s.data(), s.data() + s.size(), ours);
        char* theirsEnd = nullptr;
        float theirs = std::strtof(s.c_str(), &theirsEnd);
        ASSERT_NE(end, nullptr) << s;
        ASSERT_EQ(end - s.data(), theirsEnd - s.c_str()) << s;
        ASSERT_EQ(std::memcmp(&ours, &theirs, sizeof ours), 0) << s << " " << ours << " " << theirs;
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

} // namespace
