// NLib records of curves and surfaces, the form in which the B-rep stream
// carries B-splines: the index of the last control point (n, or nu and nv),
// degrees, a rational flag, for curves the dimension, the control points and
// the full knot vectors (n + degree + 2 values). Control points hold their
// Cartesian coordinates and, for rational records, the weight after them.
#pragma once

#include "IwBSpline.h"

#include <cstdint>
#include <vector>

struct IwNLibCurve {
    std::int32_t n = -1;
    std::int16_t degree = 0;
    std::int16_t rational = 0;
    std::int16_t dimension = 3;
    // dimension (+ 1 when rational) doubles a point.
    std::vector<double> points;
    std::vector<double> knots;

    int coordinates() const { return dimension + (rational ? 1 : 0); }
};

struct IwNLibSurface {
    std::int32_t nu = -1, nv = -1;
    std::int16_t du = 0, dv = 0;
    std::int16_t rational = 0;
    // Row i (u index) of nv + 1 points, 3 (+ 1 when rational) doubles each.
    std::vector<double> points;
    std::vector<double> uKnots, vKnots;

    int coordinates() const { return 3 + (rational ? 1 : 0); }
};

// Whether the counts, degrees and dimension of a record's head can describe
// a curve or surface of the kit (n >= degree >= 1, dimension 2 or 3, the
// kit's limits): checked before the arrays are read.
bool IwNLibCurveHeadFits(const IwNLibCurve& c);
bool IwNLibSurfaceHeadFits(const IwNLibSurface& s);

IwStatus IwNLibFromCurve(const IwBSplineCurve& c, IwNLibCurve& out);
IwStatus IwNLibFromSurface(const IwBSplineSurface& s, IwNLibSurface& out);
// IW_ERR_ARGUMENTS for a record that is not a curve or surface of the kit:
// knots out of order, multiplicities that do not add up, weights that are
// not positive, values that are not finite.
IwStatus IwNLibToCurve(IwContext& ctx, const IwNLibCurve& c, IwBSplineCurve*& out);
IwStatus IwNLibToSurface(IwContext& ctx, const IwNLibSurface& s, IwBSplineSurface*& out);
