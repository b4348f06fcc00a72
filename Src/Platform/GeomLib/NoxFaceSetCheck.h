// The one structure check of face-set arrays: offsets and indices that the
// arrays of a face set (or of a triangle list) give each other. The geometry
// library's algorithms, the scene builder and every writer call these.
#pragma once

#include "PyxArray.h"

#include <cstddef>
#include <climits>
#include <cstdint>

namespace noxgeom {

// Non-decreasing, none negative or above limit. Checked a block at a time
// without a branch inside, so that the compiler can take many at once: these
// run over every array a large file holds. The findings gather in an
// unsigned word, not a bool, which the compiler leaves to one at a time.
inline bool validOffsets(const int* a, std::size_t n, std::int64_t limit)
{
    if (n == 0)
        return true;
    const int top = limit > INT32_MAX ? INT32_MAX : limit < 0 ? -1 : int(limit);
    if (a[0] < 0 || a[0] > top)
        return false;
    constexpr std::size_t kBlock = 1024;
    for (std::size_t b = 1; b < n; b += kBlock) {
        const std::size_t e = n - b < kBlock ? n : b + kBlock;
        unsigned bad = 0;
        for (std::size_t i = b; i < e; ++i)
            bad |= unsigned(a[i] < a[i - 1]) | unsigned(a[i] > top);
        if (bad)
            return false;
    }
    return true;
}

inline bool validOffsets(const PyxArray<int>& a, std::int64_t limit)
{
    return validOffsets(a.data(), a.size(), limit);
}

// Each inside [0, count).
inline bool validIndices(const int* a, std::size_t n, std::int64_t count)
{
    if (count <= 0)
        return n == 0;
    const std::uint32_t limit = count > INT32_MAX ? std::uint32_t(INT32_MAX) + 1 : std::uint32_t(count);
    constexpr std::size_t kBlock = 1024;
    for (std::size_t b = 0; b < n; b += kBlock) {
        const std::size_t e = n - b < kBlock ? n : b + kBlock;
        unsigned bad = 0;
        for (std::size_t i = b; i < e; ++i)
            bad |= unsigned(std::uint32_t(a[i]) >= limit);
        if (bad)
            return false;
    }
    return true;
}

inline bool validIndices(const PyxArray<int>& a, std::int64_t count)
{
    return validIndices(a.data(), a.size(), count);
}

// What whoever filled an int array saw of its values as they passed: the
// greatest taken as unsigned (a negative value is above every count),
// whether they never decrease, and the first and last. That decides both
// checks above as they would decide them over the array, without another
// pass over memory that has long left the cache.
struct IntSpan {
    std::uint32_t top = 0;
    bool ascending = true;
    bool any = false;
    int first = 0;
    int last = 0;

    // Takes in the next n values of the array. One loop, which the compiler
    // vectorises: a reader runs it over every int array it reads.
    [[gnu::always_inline]] inline void take(const int* a, std::size_t n)
    {
        if (n == 0)
            return;
        std::uint32_t t = top > std::uint32_t(a[0]) ? top : std::uint32_t(a[0]);
        int down = any && a[0] < last;
        for (std::size_t i = 1; i < n; ++i) {
            t = t > std::uint32_t(a[i]) ? t : std::uint32_t(a[i]);
            down |= int(a[i] < a[i - 1]);
        }
        if (!any)
            first = a[0];
        any = true;
        last = a[n - 1];
        top = t;
        ascending = ascending && !down;
    }

    // Bounds known without looking: every value inside [0, count).
    static IntSpan within(int count)
    {
        IntSpan s;
        s.top = count > 0 ? std::uint32_t(count - 1) : 0;
        s.ascending = false;
        s.any = count > 0;
        return s;
    }

    // The values 0, 1, ..., n - 1, as whoever wrote them knows.
    static IntSpan counting(int n)
    {
        IntSpan s;
        s.any = n > 0;
        s.top = n > 0 ? std::uint32_t(n - 1) : 0;
        s.first = 0;
        s.last = n > 0 ? n - 1 : 0;
        return s;
    }
};

// validOffsets of the n values span saw.
inline bool validOffsets(const IntSpan& span, std::size_t n, std::int64_t limit)
{
    return n == 0 || (span.ascending && span.first >= 0 && span.last <= limit);
}

// validIndices of the n values span saw.
inline bool validIndices(const IntSpan& span, std::size_t n, std::int64_t count)
{
    if (count <= 0)
        return n == 0;
    const std::int64_t limit = count > INT32_MAX ? std::int64_t(INT32_MAX) + 1 : count;
    return n == 0 || std::int64_t(span.top) < limit;
}

// The spans of a face set's three topology arrays.
struct TopologySpans {
    IntSpan loopStarts, faceLoops, indices;
};

// Empty, or one per corner and each inside [0, count).
inline bool validParallel(const PyxArray<int>& a, std::int64_t corners, std::int64_t count)
{
    return a.empty() || (std::int64_t(a.size()) == corners && validIndices(a, count));
}

// A triangle list: three vertices a triangle, each vertex naming a point.
inline bool validTriangles(int numPoints, const float* xyz, int numVertices, const int* vertexToPoint,
                           int numTriangles, const int* triangleVertices)
{
    if (numPoints < 0 || numVertices < 0 || numTriangles < 0)
        return false;
    if (numTriangles == 0)
        return true;
    if (!xyz || !vertexToPoint || !triangleVertices)
        return false;
    const std::size_t corners = std::size_t(numTriangles) * 3;
    for (std::size_t k = 0; k < corners; ++k) {
        const int v = triangleVertices[k];
        if (v < 0 || v >= numVertices || vertexToPoint[v] < 0 || vertexToPoint[v] >= numPoints)
            return false;
    }
    return true;
}

} // namespace noxgeom
