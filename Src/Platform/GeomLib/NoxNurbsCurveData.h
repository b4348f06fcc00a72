// NURBS curves of the geometry library.
//
// Knots are stored as distinct values with multiplicities; expanded they give
// the full knot vector of control points + degree + 1 entries. The curve is
// defined on [full knot degree, full knot count of control points]. Weights are
// empty (non-rational) or one per control point, all positive.
#pragma once

#include "NoxPolylineData.h"
#include "PyxArray.h"
#include "Vector3f.h"

#include <vector>

class NoxNurbsCurveData {
public:
    static constexpr int kMaxDegree = 32;

    // The flag arguments stand for the host's change notification; the
    // stand-in has no listeners and ignores them.
    void setCVs(const NoxPolylineData& cvs, bool notify = false);
    void setKnots(const PyxArray<float>& knots, const PyxArray<int>& mults, bool notify = false);
    void setWeights(const PyxArray<float>& weights, bool notify = false);
    void setDegree(int degree) { m_degree = degree; }
    void setStartEnd(float start, float end) { m_start = start; m_end = end; }

    NoxPolylineData& getCVs() { return m_cvs; }
    const NoxPolylineData& getCVs() const { return m_cvs; }
    const PyxArray<float>& getKnots() const { return m_knots; }
    const PyxArray<int>& getKnotsMult() const { return m_mults; }
    const PyxArray<float>& getWeights() const { return m_weights; }
    int getDegree() const { return m_degree; }
    void getStartEnd(float& start, float& end) const { start = m_start; end = m_end; }
    int getNumCVs() const { return m_cvs.getNumPoints(); }

    // Degree 1 to kMaxDegree, at least degree + 1 control points, as many
    // multiplicities as knots (each >= 1) summing to control points + degree
    // + 1, knots non-decreasing and finite, control points finite, weights
    // none or one positive per control point.
    bool isValid() const;
    bool isRational() const { return !m_weights.empty(); }
    std::vector<double> fullKnots() const;
    // The parameter interval; false for an invalid curve.
    bool getDomain(double& a, double& b) const;
    // Point at t (clamped to the domain); the origin for an invalid curve.
    Vector3f evaluate(double t) const;

    // A clamped non-rational curve through the first and last polyline point
    // with the points as control points (closed: the first point repeated at
    // the end). Degree is lowered to points - 1 when there are too few.
    // fillKnotsMode 0: uniform knots 0, 1, 2, ...; 1: chord-length knots
    // (averaged over the degree), uniform when two points coincide. Start and
    // end become the domain. False, with the data unchanged, for fewer than
    // two points or a degree below 1.
    bool setCanonical(const NoxPolylineData& polyline, int degree, bool closed, int fillKnotsMode);

    void swapData(NoxNurbsCurveData& o);

private:
    int m_degree = 0;
    PyxArray<float> m_knots;
    PyxArray<int> m_mults;
    NoxPolylineData m_cvs;
    PyxArray<float> m_weights;
    float m_start = 0.0f;
    float m_end = 0.0f;
};
