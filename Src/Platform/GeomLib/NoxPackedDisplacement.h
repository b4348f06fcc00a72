// Subdivision displacements of one level, packed: a kind (0 to 3), the
// integer stored beside it (the level's vector count), displacement vectors
// and the indices they apply to. Kinds:
//   0  every vector is zero: no vectors, no indices;
//   1  dense: one vector per point, no indices;
//   2  sparse: the non-zero vectors, indices[i] the point of vector i;
//   3  runs: the non-zero vectors run by run, indices (first, length) pairs.
// pack picks the smallest form; unpack checks everything against count, so a
// hostile entry gives false and never an access outside the arrays.
#pragma once

#include "PyxArray.h"
#include "Vector3f.h"

struct NoxPackedDisplacement {
    int kind = 0;
    int count = 0;
    PyxArray<Vector3f> points;
    PyxArray<int> indices;
    bool operator==(const NoxPackedDisplacement&) const = default;

    // The level's vectors, one per point.
    void pack(const PyxArray<Vector3f>& level);
    // The vectors back into out (count of them). False, out emptied, when
    // the kind is unknown, count is negative or above maxCount, or the
    // vectors and indices do not fit count.
    bool unpack(PyxArray<Vector3f>& out, int maxCount) const;
};

// One entry per subdivision level.
using NoxPackedDisplacements = PyxArray<NoxPackedDisplacement>;
