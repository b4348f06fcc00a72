// SMLib context and canonical B-spline curves and surfaces. A canonical
// form is the degree, the distinct knots with their multiplicities, the
// control points (three doubles each, also for 2D curves) and, for rational
// ones, the weights; it reads back exactly as it was given.
#pragma once

#include "IwTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

class IwContext {
public:
    explicit IwContext(long a = 1000, long b = 200, long c = 200, long d = 200) : m_settings{a, b, c, d} {}
    long GetSetting(int i) const { return i >= 0 && i < 4 ? m_settings[i] : 0; }

private:
    long m_settings[4];
};

// Knots of one direction: strictly increasing distinct values, each with a
// multiplicity in [1, degree + 1], adding up to points + degree + 1.
struct IwKnots {
    std::vector<double> values;
    std::vector<std::uint32_t> mults;
    // IW_SUCCESS, or IW_ERR_ARGUMENTS for knots that do not fit.
    static IwStatus make(unsigned long degree, unsigned long numPoints, unsigned long numKnots,
                         const double* knots, const std::uint32_t* mults, IwKnots& out);
    // The knot vector with every value repeated by its multiplicity.
    std::vector<double> expanded() const;
};

class IwBSplineCurve {
public:
    // A curve of dimension 2 or 3 over interval (kept as given, also when
    // reversed); weights null for a polynomial curve. IW_ERR_ARGUMENTS for
    // inconsistent counts, knots, weights or non-finite values.
    static IwStatus CreateCanonical(IwContext& ctx, unsigned long dimension, unsigned long degree,
                                    unsigned long numPoints, const double* poles, IwCurveFormType form,
                                    unsigned long numKnots, const std::uint32_t* mults, const double* knots,
                                    IwKnotType knotType, const double* weights, const IwExtent1d& interval,
                                    IwBSplineCurve*& out);
    // The straight segment from p to q over [0, 1].
    static IwStatus CreateLineSegment(IwContext& ctx, unsigned long dimension, const IwPoint3d& p,
                                      const IwPoint3d& q, IwBSplineCurve*& out);

    unsigned long GetDimension() const { return m_dimension; }
    unsigned long GetDegree() const { return m_degree; }
    const IwKnots& GetKnots() const { return m_knots; }
    // Three doubles a point.
    const std::vector<double>& GetControlPolygon() const { return m_poles; }
    unsigned long GetNumberControlPoints() const { return static_cast<unsigned long>(m_poles.size() / 3); }
    // Empty for a polynomial curve.
    const std::vector<double>& GetWeights() const { return m_weights; }
    const IwExtent1d& GetNaturalInterval() const { return m_interval; }
    // The points at both ends of the natural interval (clamped to the part
    // of the knot vector the curve is defined on).
    void GetEnds(IwPoint3d& start, IwPoint3d& end) const;
    IwPoint3d Evaluate(double t) const;

private:
    unsigned long m_dimension = 3;
    unsigned long m_degree = 1;
    IwKnots m_knots;
    std::vector<double> m_poles;
    std::vector<double> m_weights;
    IwExtent1d m_interval;
};

class IwBSplineSurface {
public:
    // nu × nv control points, point i * nv + j at u index i and v index j.
    // The domain is kept as given and is the surface's natural domain.
    static IwStatus CreateCanonical(IwContext& ctx, unsigned long uDegree, unsigned long vDegree,
                                    unsigned long nu, unsigned long nv, const double* poles, IwSurfaceFormType form,
                                    unsigned long numUKnots, const std::uint32_t* uMults, unsigned long numVKnots,
                                    const std::uint32_t* vMults, const double* uKnots, const double* vKnots,
                                    IwKnotType knotType, const double* weights, const IwExtent2d& domain,
                                    IwBSplineSurface*& out);

    unsigned long GetUDegree() const { return m_uDegree; }
    unsigned long GetVDegree() const { return m_vDegree; }
    const IwKnots& GetUKnots() const { return m_uKnots; }
    const IwKnots& GetVKnots() const { return m_vKnots; }
    unsigned long GetNumberControlPoints(bool u) const { return u ? m_nu : m_nv; }
    const std::vector<double>& GetControlPoints() const { return m_poles; }
    const std::vector<double>& GetWeights() const { return m_weights; }
    const IwExtent2d& GetNaturalUVDomain() const { return m_domain; }

private:
    unsigned long m_uDegree = 1, m_vDegree = 1;
    unsigned long m_nu = 0, m_nv = 0;
    IwKnots m_uKnots, m_vKnots;
    std::vector<double> m_poles;
    std::vector<double> m_weights;
    IwExtent2d m_domain;
};
