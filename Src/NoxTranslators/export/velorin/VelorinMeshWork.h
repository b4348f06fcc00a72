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

    // Indices must lie inside their arrays.
    void build(std::size_t numPoints, std::size_t numUVs, const PyxArray<int>& pointIndices,
               const PyxArray<int>& uvIndices);

private:
    std::vector<int> byUV, byPoint, at, pointStart;
};

struct NoxToVelorinTranslator::MeshWork {
    NoxFaceSetData faceSet;
    NoxFaceSetTopologyCacheData topology;
    NoxFaceNormalsCacheData normals;
    VelorinPointUVLists lists;
    std::vector<int> flags;
};
