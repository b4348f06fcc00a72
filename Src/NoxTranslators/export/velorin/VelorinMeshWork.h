// The work arrays of the renderer-scene writer's polygon meshes, kept from
// one face set to the next.
#pragma once

#include "export/velorin/NoxToVelorinTranslator.h"

#include "NoxFaceSetTopology.h"

#include <vector>

// The UV lists of a face set's points: each point's distinct UV indices in
// ascending order, and each corner's place in its point's list.
struct VelorinPointUVLists {
    std::vector<int> start;    // point p's list is [start p, start p + 1)
    std::vector<int> uvIndex;  // the lists, one after the other
    std::vector<int> slot;     // per corner

    // Point indices must lie inside the points; UV indices run parallel.
    void build(std::size_t numPoints, const PyxArray<int>& pointIndices, const PyxArray<int>& uvIndices);

private:
    struct Corner {
        int uv, corner;
    };
    std::vector<Corner> byPoint;
    std::vector<int> at, pointStart;
};

struct NoxToVelorinTranslator::MeshWork {
    NoxFaceSetData faceSet;
    NoxFaceSetTopologyCacheData topology;
    NoxFaceNormalsCacheData normals;
    VelorinPointUVLists lists;
    std::vector<int> flags;
};
