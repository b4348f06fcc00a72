// Callback interface of the TGA sculpt-map reader. Pointer arguments are
// arrays owned by the caller, valid during the call; indices are 0-based.
// Face starts hold each face's first corner, then the corner count.
#pragma once

#include "NoxExport.h"

#include "GenericFormat.h"

class NOX_EXPORT SculptFormat : public virtual GenericFormat {
public:
    SculptFormat();
    SculptFormat(const SculptFormat&) = default;
    SculptFormat& operator=(const SculptFormat&) = default;
    ~SculptFormat() override = default;

    // Not sent by the reader.
    virtual bool faceSet(int numPoints, const float* xyz, int numFaceStarts, const int* faceStarts,
                         int numCorners, const int* corners, int numUVs, const float* uvs);
    // The map of width × height: points x, y, z, UVs u, v, w.
    virtual bool SculptfaceSetIndexedUVs(int numPoints, const float* xyz, int numFaceStarts, const int* faceStarts,
                                         int numCorners, const int* corners, int numUVIndices,
                                         const int* uvIndices, int numUVs, const float* uvs, int width,
                                         int height);
};
