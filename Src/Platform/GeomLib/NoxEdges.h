// The edges of a face set or polyline set: each undirected pair of
// consecutive points once, in the order the corners (the polyline points)
// first meet it. Smoothing shapes keep their per-edge values in this order.
#pragma once

#include "PyxArray.h"

class NoxFaceSetData;
class NoxPolylineSetData;

struct NoxEdgeData {
    int v0 = 0, v1 = 0;
    bool operator==(const NoxEdgeData&) const = default;
};

namespace NoxEdges {
// False, out emptied, for data that is not valid.
bool ofFaceSet(const NoxFaceSetData& data, PyxArray<NoxEdgeData>& out);
bool ofPolylineSet(const NoxPolylineSetData& data, PyxArray<NoxEdgeData>& out);
} // namespace NoxEdges
