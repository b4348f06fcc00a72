// Subdivision displacements of one level, packed: a kind (0 to 3), the
// integer stored beside it, displacement vectors and the indices they apply
// to. The meaning of kinds and count is the host's; they are kept as given.
#pragma once

#include "PyxArray.h"
#include "Vector3f.h"

struct NoxPackedDisplacement {
    int kind = 0;
    int count = 0;
    PyxArray<Vector3f> points;
    PyxArray<int> indices;
    bool operator==(const NoxPackedDisplacement&) const = default;
};

// One entry per subdivision level.
using NoxPackedDisplacements = PyxArray<NoxPackedDisplacement>;
