// Face-set algorithms of the tessellation part of the geometry library.
#pragma once

#include "NoxFaceSetData.h"
#include "PyxArray.h"
#include "PyxBoolArray.h"

class NoxTessSurfAlgo {
public:
    // Splits every face that is not convex (a loop that turns both ways or
    // winds more than once in its own plane, or a face with holes) into
    // triangles wound like its outer loop (GLU tessellator, odd winding);
    // convex faces are kept. With faceFlags only flagged faces are looked at.
    // A quad set comes out as explicit loops; when the face set has loops by
    // face it comes out with one loop per face. UV and normal indices follow
    // their corners; where loops cross, points, UVs and normals are
    // appended, interpolated. toOld receives, for each face after the call,
    // the face it comes from.
    //
    // mode 1 is the only mode the stand-in knows. notify stands for the
    // host's change notification: there are no listeners here.
    // False, nothing changed, for another mode or a face set that is not
    // valid; false also when the tessellator failed on a face, which is then
    // kept as it was.
    static bool convexifyFaceSet(NoxFaceSetData& data, int mode, PyxArray<int>& toOld,
                                 const PyxBoolArray* faceFlags, bool notify);

    // Whether the loop of n corners is convex in its own plane (collinear
    // corners allowed); a loop of three corners or fewer is.
    static bool isConvexLoop(const PyxArray<Vector3f>& points, const int* indices, int n);
};
