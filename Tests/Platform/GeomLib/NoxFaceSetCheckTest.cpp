#include "NoxFaceSetCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using noxgeom::validIndices;
using noxgeom::validOffsets;

// The checks go a block at a time: a fault must be found wherever it lies,
// at a block's first or last element as anywhere else.
TEST(NoxFaceSetCheck, IndicesOutOfRangeFoundAnywhere)
{
    for (std::size_t n : {std::size_t(1), std::size_t(1023), std::size_t(1024), std::size_t(1025),
                          std::size_t(5000)}) {
        std::vector<int> a(n);
        for (std::size_t i = 0; i < n; ++i)
            a[i] = int(i % 7);
        EXPECT_TRUE(validIndices(a.data(), n, 7)) << n;
        if (n >= 7) {
            EXPECT_FALSE(validIndices(a.data(), n, 6)) << n;
        }
        for (std::size_t at : {std::size_t(0), n / 2, n - 1, std::size_t(1023), std::size_t(1024)}) {
            if (at >= n)
                continue;
            for (int bad : {-1, 7, INT_MIN, INT_MAX}) {
                std::vector<int> b = a;
                b[at] = bad;
                EXPECT_FALSE(validIndices(b.data(), n, 7)) << n << " at " << at << " value " << bad;
            }
        }
    }
    const int some[] = {0, 5, INT_MAX};
    EXPECT_TRUE(validIndices(some, 3, std::int64_t(1) << 40));
    const int negative[] = {0, -1};
    EXPECT_FALSE(validIndices(negative, 2, std::int64_t(1) << 40));
    EXPECT_TRUE(validIndices(some, 0, 0));
    EXPECT_FALSE(validIndices(some, 1, 0));
    EXPECT_FALSE(validIndices(some, 1, -3));
}

TEST(NoxFaceSetCheck, OffsetsThatFallOrPassTheLimitFoundAnywhere)
{
    for (std::size_t n : {std::size_t(1), std::size_t(1024), std::size_t(1025), std::size_t(3000)}) {
        std::vector<int> a(n);
        for (std::size_t i = 0; i < n; ++i)
            a[i] = int(i / 3);
        const int top = a.back();
        EXPECT_TRUE(validOffsets(a.data(), n, top)) << n;
        if (top > 0) {
            EXPECT_FALSE(validOffsets(a.data(), n, top - 1)) << n;
        }
        for (std::size_t at : {std::size_t(0), std::size_t(1023), std::size_t(1024), std::size_t(1025), n - 1}) {
            if (at >= n)
                continue;
            std::vector<int> b = a;
            b[at] = -1;
            EXPECT_FALSE(validOffsets(b.data(), n, top)) << n << " at " << at;
            if (at > 0 && a[at - 1] > 0) {
                b = a;
                b[at] = a[at - 1] - 1;
                EXPECT_FALSE(validOffsets(b.data(), n, top)) << n << " falls at " << at;
            }
        }
    }
    const int big[] = {0, INT_MAX};
    EXPECT_TRUE(validOffsets(big, 2, std::int64_t(1) << 40));
    EXPECT_FALSE(validOffsets(big, 2, INT_MAX - 1));
    const int zero[] = {0};
    EXPECT_TRUE(validOffsets(zero, 1, 0));
    EXPECT_FALSE(validOffsets(zero, 1, -1));
    EXPECT_TRUE(validOffsets(zero, 0, -1));
}

// What a reader sees of an array, taken in blocks of any size, decides both
// checks as the array itself does.
TEST(NoxFaceSetCheck, SpansDecideAsTheArrays)
{
    std::vector<std::vector<int>> arrays = {
        {},           {0},        {-1},           {5},          {0, 0, 0},          {0, 1, 2, 3},
        {0, 2, 1, 3}, {3, 2, 1},  {0, -1, 2},     {INT_MIN, 0}, {0, INT_MAX},       {INT_MAX, INT_MAX},
        {2, 5, 7},    {7, 5, 2},  {0, 4, 4, 8, 12}, {-5, -3, 0}, {1, INT_MIN, 2},
    };
    // A long ramp, and the same with a fall just past a block of 1024.
    std::vector<int> ramp(3000);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = int(i / 2);
    arrays.push_back(ramp);
    ramp[1024] = ramp[1023] - 1;
    arrays.push_back(ramp);
    const std::int64_t limits[] = {-1, 0, 1, 2, 3, 4, 5, 7, 8, 12, 1499, 1500, INT_MAX, std::int64_t(1) << 40};
    for (const std::vector<int>& a : arrays) {
        for (std::size_t block : {std::size_t(1), std::size_t(2), std::size_t(3), std::size_t(1024), a.size()}) {
            noxgeom::IntSpan span;
            for (std::size_t at = 0; at < a.size(); at += block)
                span.take(a.data() + at, std::min(block, a.size() - at));
            for (std::int64_t limit : limits) {
                EXPECT_EQ(validOffsets(span, a.size(), limit), validOffsets(a.data(), a.size(), limit))
                    << a.size() << " values in blocks of " << block << ", limit " << limit;
                EXPECT_EQ(validIndices(span, a.size(), limit), validIndices(a.data(), a.size(), limit))
                    << a.size() << " values in blocks of " << block << ", count " << limit;
            }
        }
    }
}

// Bounds given without looking hold every index below the count, and no more.
TEST(NoxFaceSetCheck, SpanWithinACount)
{
    EXPECT_TRUE(validIndices(noxgeom::IntSpan::within(5), 3, 5));
    EXPECT_FALSE(validIndices(noxgeom::IntSpan::within(5), 3, 4));
    EXPECT_FALSE(validOffsets(noxgeom::IntSpan::within(5), 3, 5));
}

// Counting up from 0 decides both checks as the values 0 ... n - 1 do.
TEST(NoxFaceSetCheck, SpanCountingUp)
{
    for (int n : {0, 1, 2, 7}) {
        std::vector<int> a;
        for (int i = 0; i < n; ++i)
            a.push_back(i);
        const noxgeom::IntSpan span = noxgeom::IntSpan::counting(n);
        for (std::int64_t limit : {-1, 0, 1, 5, 6, 7, 8}) {
            SCOPED_TRACE(std::to_string(n) + " values, limit " + std::to_string(limit));
            EXPECT_EQ(validOffsets(span, a.size(), limit), validOffsets(a.data(), a.size(), limit));
            EXPECT_EQ(validIndices(span, a.size(), limit), validIndices(a.data(), a.size(), limit));
        }
    }
}

} // namespace
