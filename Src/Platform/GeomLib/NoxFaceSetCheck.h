// The one structure check of face-set arrays: offsets and indices that the
// arrays of a face set (or of a triangle list) give each other. The geometry
// library's algorithms, the scene builder and every writer call these.
#pragma once

#include "PyxArray.h"

#include <cstddef>
#include <cstdint>

namespace noxgeom {

// Non-decreasing, none negative or above limit.
inline bool validOffsets(const int* a, std::size_t n, std::int64_t limit)
{
    int prev = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] < prev || a[i] > limit)
            return false;
        prev = a[i];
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
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] < 0 || a[i] >= count)
            return false;
    return true;
}

inline bool validIndices(const PyxArray<int>& a, std::int64_t count)
{
    return validIndices(a.data(), a.size(), count);
}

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
