// Callback interface of the Illustrator and EPS reader: one call per painted
// path. Pointer arguments are arrays owned by the caller, valid during the
// call.
#pragma once

#include "NoxExport.h"

#include "GenericFormat.h"

class NOX_EXPORT IllustratorFormat : public virtual GenericFormat {
public:
    IllustratorFormat() = default;
    IllustratorFormat(const IllustratorFormat&) = default;
    IllustratorFormat& operator=(const IllustratorFormat&) = default;
    ~IllustratorFormat() override = default;

    // Points x, y, 0; numStarts piece starts, the last one the point count,
    // each of the first numStarts - 1 a piece of its kind (1 a cubic Bezier
    // of the four points from its start, 0 the straight line through its
    // points); closed when the first and the last point are equal.
    virtual bool bezierCurve(int numPoints, float* xyz, int numStarts, int* starts, int* kinds, bool closed);
};
