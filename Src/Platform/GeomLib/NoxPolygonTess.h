// Cuts one polygon face (an outer loop and any number of holes) into
// triangles with the GLU tessellator, under the odd winding rule, so a hole
// is a hole whatever its orientation. Internal to the geometry library: the
// face-set algorithms (hole triangulation, convexification) are built on it.
#pragma once

#include "PyxArray.h"
#include "Vector2f.h"
#include "Vector3f.h"

#include <vector>

// One corner of a face: its point and, where the face has them, its UV and
// normal (-1 for none).
struct NoxTessCorner {
    int point = -1;
    int uv = -1;
    int normal = -1;
};

class NoxPolygonTess {
public:
    // The arrays that corners index. Where loops cross, the tessellator needs
    // a vertex of its own: one point is appended, and one UV (with its w when
    // ws runs parallel to the UVs) and one normal where the crossing corners
    // have them, interpolated. uvs, ws and normals may be null.
    struct Arrays {
        PyxArray<Vector3f>* points = nullptr;
        PyxArray<Vector2f>* uvs = nullptr;
        PyxArray<float>* ws = nullptr;
        PyxArray<Vector3f>* normals = nullptr;
    };

    NoxPolygonTess();
    ~NoxPolygonTess();
    NoxPolygonTess(const NoxPolygonTess&) = delete;
    NoxPolygonTess& operator=(const NoxPolygonTess&) = delete;

    // corners holds the loops one after the other, loop l owning
    // [loopStarts[l], loopStarts[l + 1]); the first loop is the outer one.
    // Every index must lie inside its array (the caller checks). Appends the
    // triangles to out, three corners each, wound like the outer loop. False
    // when the tessellator reported an error; out is then as it was.
    bool triangulate(const NoxTessCorner* corners, const int* loopStarts, int numLoops, Arrays arrays,
                     std::vector<NoxTessCorner>& out);

    // Newell normal of a loop of corners (not normalised; zero when the loop
    // encloses no area).
    static Vector3f loopNormal(const PyxArray<Vector3f>& points, const NoxTessCorner* corners, int n);

    // What the tessellator's callbacks fill (defined in the source).
    struct State;

private:
    void* m_tess = nullptr;
    State* m_state = nullptr;
};
