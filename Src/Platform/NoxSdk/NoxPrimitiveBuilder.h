// Primitive shapes of the host, as geometry data.
#pragma once

#include "Vector3f.h"

class NoxFaceSetData;

class NoxPrimitiveBuilder {
public:
    // The sphere of a width × height sculpt map around the z axis through
    // centre, as a face set: (height - 2) × width + 2 points numbered as the
    // map's vertices (the lower pole 0, ring r's point c at (r - 1) × width +
    // c + 1 for r = 1 … height - 2, the upper pole last), and width faces
    // per gap between rings, triangles at the poles, quads between, looking
    // outward. Each gap's faces run from its next-to-last column back to the
    // first, then across the seam, so that walking the faces meets a ring's
    // points from the last column back. False, faces untouched, below 3 × 3.
    static bool makeSculptSphere(NoxFaceSetData& faces, float radius, int width, int height,
                                 const Vector3f& centre);
};
