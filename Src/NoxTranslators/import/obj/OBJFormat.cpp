/*
 * Fallback bodies for the reader's callbacks: each answers false and ignores its arguments, except
 * takeFaceSet, which forwards its arrays to faceSetIndexedUVs, so a format overriding only the
 * latter still gets its face sets.
 */
#include "OBJFormat.h"

OBJFormat::OBJFormat()
{
    // Assigned here because an inherited member can't stand in the initializer list.
    m_flipTextures = false;
}

bool OBJFormat::faceSet(int, const float*, int, const int*, int, const int*, int, const float*)
{
    return false;
}

bool OBJFormat::faceSetIndexedUVs(int, const float*, int, const int*, int, const int*, int, const int*, int,
                                  const float*, bool)
{
    return false;
}

// Lends the arrays for the call and leaves them in place. uvPairs, uvThirds and made are not
// passed on, so a format whose takesCompactedUVs is true must override this.
bool OBJFormat::takeFaceSet(FaceSetArrays& a)
{
    // The points go out as flat floats: without padding, point 2 starts at float 6.
    static_assert(sizeof(Vector3f) == 3 * sizeof(float));
    // An empty array goes out as null with count 0.
    auto pointer = [](const auto& v) { return v.empty() ? nullptr : v.data(); };
    return faceSetIndexedUVs(a.points.getSize(), a.points.empty() ? nullptr : &a.points[0].x, a.faceStarts.getSize(),
                             pointer(a.faceStarts), a.indices.getSize(), pointer(a.indices), a.uvIndices.getSize(),
                             pointer(a.uvIndices), a.numUVs, a.uvs, a.compactUVs);
}

bool OBJFormat::materialDomainUnicode(int, int, const char16_t*)
{
    return false;
}

bool OBJFormat::materialDomain(int, int, const char*)
{
    return false;
}

bool OBJFormat::faceDomain(int, const int*, int)
{
    return false;
}

bool OBJFormat::material(const char*, const float*, const float*, const float*, float, int, float, const char*)
{
    return false;
}

bool OBJFormat::plSet(int, const float*, int, const int*, int, const int*)
{
    return false;
}

bool OBJFormat::nurbsCurve(int, int, const float*, float, float, int, const float*, int, const float*)
{
    return false;
}

bool OBJFormat::nurbsSurface(int, int, int, const float*, int, const float*, float, float, float, float, int, int,
                             const double*, int, const double*)
{
    return false;
}

bool OBJFormat::beginTrimmedSurface(int)
{
    return false;
}

bool OBJFormat::endTrimmedSurface()
{
    return false;
}

bool OBJFormat::beginTrimLoop(int)
{
    return false;
}

// Knots are float, control points and weights double, as in nurbsSurface; an override with other
// pointer types would be a separate overload, leaving this one in effect.
bool OBJFormat::trimCurve(int, int, const float*, float, float, int, const double*, int, const double*)
{
    return false;
}
