// Curve algorithms of the geometry library.
#pragma once

#include "NoxNurbsCurveData.h"
#include "PyxArray.h"

class NoxNurbsCurveAlgo {
public:
    // Joins the pieces, in order, into one curve that passes through the
    // start of the first piece, every piece end and the end of the last.
    //
    // Each piece is split into Bezier segments and raised to the highest
    // degree among the pieces; the segments are chained with knots of
    // multiplicity equal to the degree (so the curve interpolates every
    // joint), each segment spanning its control-polygon length in parameter.
    // Rational pieces keep their shape (homogeneous arithmetic); the result
    // has weights only when some weight differs from 1.
    //
    // Choices of the stand-in, where the host's behaviour is not known:
    // - a piece whose control points all lie within tolerance2 of its first
    //   one is dropped, unless it is the only piece;
    // - where a piece starts within tolerance of the previous end it is
    //   moved to start exactly there; a wider gap is bridged with a straight
    //   segment and result receives 1 (else 0);
    // - flags are not interpreted (the caller keeps its own meaning).
    // False, with out unchanged and result 0, when the list is empty or a
    // piece is not a valid curve.
    static bool concatNurbs(const PyxArray<NoxNurbsCurveData>& pieces, NoxNurbsCurveData& out, int flags,
                            float tolerance, float tolerance2, int& result);
};
