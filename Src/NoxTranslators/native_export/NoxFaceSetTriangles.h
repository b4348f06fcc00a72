// Triangles of a face set as a host's triangle cache holds them: one vertex
// per corner (vertexToPoint gives its point) and three vertices per
// triangle, wound like the face. Each face is cut in its own plane: convex
// loops as fans, other loops by ear clipping, with holes bridged into their
// outer loop first.
#pragma once

#include "PyxArray.h"

class NoxFaceSetData;
namespace NoxTextBlocks {
class Pool;
}

class NoxFaceSetTriangles {
public:
    // False, nothing made, for data that is not valid. Many faces are cut
    // on the pool's threads when there is one; the triangles are the same.
    bool build(const NoxFaceSetData& data, NoxTextBlocks::Pool* pool = nullptr);
    // Whether the faces are enough to be cut on several threads.
    static bool spreads(const NoxFaceSetData& data);
    // Turns every triangle round (for points baked through a mirror).
    void reverse();

    PyxArray<int> vertexToPoint;
    PyxArray<int> triangles;
};
