// Structure checks shared by the face-set algorithms (internal to the
// geometry library): offsets and indices that arrays give each other.
#pragma once

#include "PyxArray.h"

namespace noxgeom {

// Non-decreasing, none negative or above limit.
inline bool validOffsets(const PyxArray<int>& a, int limit)
{
    int prev = 0;
    for (int v : a) {
        if (v < prev || v > limit)
            return false;
        prev = v;
    }
    return true;
}

inline bool validIndices(const PyxArray<int>& a, int count)
{
    for (int v : a)
        if (v < 0 || v >= count)
            return false;
    return true;
}

// Empty, or one per corner and each inside [0, count).
inline bool validParallel(const PyxArray<int>& a, int corners, int count)
{
    return a.empty() || (a.getSize() == corners && validIndices(a, count));
}

} // namespace noxgeom
