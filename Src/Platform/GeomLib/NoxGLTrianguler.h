// Hole cutting of face sets: a face with holes becomes the triangles of its
// outer loop less its holes (GLU tessellator, odd winding rule).
#pragma once

#include "NoxGeomModif.h"
#include "PyxArray.h"
#include "Vector2f.h"
#include "Vector3f.h"

class NoxGLTrianguler {
public:
    // Face f owns loops [faceLoops[f], faceLoops[f + 1]), loop l the corners
    // [loopStarts[l], loopStarts[l + 1]); corners index points, and where
    // they are not empty uvIndices and normalIndices run parallel to the
    // corners. ws is empty or holds one w per UV.
    //
    // Every face with more than one loop is replaced by its triangles, wound
    // like its outer (first) loop; faces of one loop are kept as they are,
    // faces without a loop go. Afterwards every face is one loop: faceLoops
    // reads 0, 1, ..., F. Where loops cross, new points (and UVs, ws and
    // normals) are appended, interpolated. modif receives kind 1, with
    // getToOld giving for each new face the face it comes from.
    //
    // False, nothing changed and modif kind 0, when faceLoops is empty or
    // an offset or index lies outside its array. False also when the
    // tessellator failed on a face; that face then keeps its outer loop only.
    static bool triangulateHoles(PyxArray<Vector3f>& points, PyxArray<Vector2f>& uvs, PyxArray<float>& ws,
                                 PyxArray<int>& faceLoops, PyxArray<int>& loopStarts, PyxArray<int>& indices,
                                 PyxArray<int>& uvIndices, PyxArray<Vector3f>& normals,
                                 PyxArray<int>& normalIndices, NoxGeomModif& modif);
};
