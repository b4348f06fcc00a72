#include "IwBSpline.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

long g_errorCount = 0;
IwStatus g_lastError = 0;

// Counts and degrees beyond these are refused before anything is allocated.
constexpr unsigned long kMaxDegree = 64;
constexpr unsigned long kMaxPoints = 1ul << 24;

bool finite(const double* v, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

IwStatus copyWeights(const double* weights, std::size_t n, std::vector<double>& out)
{
    out.clear();
    if (!weights)
        return IW_SUCCESS;
    for (std::size_t i = 0; i < n; ++i)
        if (!std::isfinite(weights[i]) || weights[i] <= 0)
            return IW_ERR_ARGUMENTS;
    out.assign(weights, weights + n);
    return IW_SUCCESS;
}

} // namespace

void iwos_ErrorMessage(IwStatus status, const char* source, int line, const char* text)
{
    ++g_errorCount;
    g_lastError = status;
    std::fprintf(stderr, "SMLib: status %ld at %s:%d%s%s\n", status, source ? source : "?", line, text ? ": " : "",
                 text ? text : "");
}

long iwos_ErrorCount()
{
    return g_errorCount;
}

IwStatus iwos_LastError()
{
    return g_lastError;
}

IwStatus IwKnots::make(unsigned long degree, unsigned long numPoints, unsigned long numKnots, const double* knots,
                       const std::uint32_t* mults, IwKnots& out)
{
    if (degree < 1 || degree > kMaxDegree || numPoints <= degree || numPoints > kMaxPoints || numKnots < 2 ||
        numKnots > numPoints + degree + 1 || !knots || !mults || !finite(knots, numKnots))
        return IW_ERR_ARGUMENTS;
    unsigned long long total = 0;
    for (unsigned long i = 0; i < numKnots; ++i) {
        if (mults[i] < 1 || mults[i] > degree + 1 || (i > 0 && !(knots[i] > knots[i - 1])))
            return IW_ERR_ARGUMENTS;
        total += mults[i];
    }
    if (total != numPoints + degree + 1)
        return IW_ERR_ARGUMENTS;
    out.values.assign(knots, knots + numKnots);
    out.mults.assign(mults, mults + numKnots);
    return IW_SUCCESS;
}

std::vector<double> IwKnots::expanded() const
{
    std::vector<double> all;
    for (std::size_t i = 0; i < values.size(); ++i)
        all.insert(all.end(), mults[i], values[i]);
    return all;
}

IwStatus IwBSplineCurve::CreateCanonical(IwContext&, unsigned long dimension, unsigned long degree,
                                         unsigned long numPoints, const double* poles, IwCurveFormType,
                                         unsigned long numKnots, const std::uint32_t* mults, const double* knots,
                                         IwKnotType, const double* weights, const IwExtent1d& interval,
                                         IwBSplineCurve*& out)
{
    out = nullptr;
    IwKnots k;
    if (dimension < 2 || dimension > 3 || IwKnots::make(degree, numPoints, numKnots, knots, mults, k) != IW_SUCCESS ||
        !poles || !finite(poles, std::size_t(numPoints) * 3) || !std::isfinite(interval.min) ||
        !std::isfinite(interval.max))
        return IW_ERR_ARGUMENTS;
    std::vector<double> w;
    if (copyWeights(weights, numPoints, w) != IW_SUCCESS)
        return IW_ERR_ARGUMENTS;
    auto* c = new IwBSplineCurve;
    c->m_dimension = dimension;
    c->m_degree = degree;
    c->m_knots = std::move(k);
    c->m_poles.assign(poles, poles + std::size_t(numPoints) * 3);
    c->m_weights = std::move(w);
    c->m_interval = interval;
    out = c;
    return IW_SUCCESS;
}

IwStatus IwBSplineCurve::CreateLineSegment(IwContext& ctx, unsigned long dimension, const IwPoint3d& p,
                                           const IwPoint3d& q, IwBSplineCurve*& out)
{
    const double poles[6] = {p.x, p.y, dimension == 2 ? 0.0 : p.z, q.x, q.y, dimension == 2 ? 0.0 : q.z};
    const double knots[2] = {0.0, 1.0};
    const std::uint32_t mults[2] = {2, 2};
    return CreateCanonical(ctx, dimension, 1, 2, poles, 5, 2, mults, knots, 1, nullptr, {0.0, 1.0}, out);
}

IwPoint3d IwBSplineCurve::Evaluate(double t) const
{
    // de Boor in homogeneous coordinates over the expanded knots.
    const std::vector<double> u = m_knots.expanded();
    const std::size_t p = m_degree;
    const std::size_t n = GetNumberControlPoints();
    t = std::clamp(t, u[p], u[n]);
    std::size_t span = p;
    while (span + 1 < n && t >= u[span + 1])
        ++span;
    std::vector<double> d((p + 1) * 4);
    for (std::size_t j = 0; j <= p; ++j) {
        const std::size_t i = span - p + j;
        const double w = m_weights.empty() ? 1.0 : m_weights[i];
        d[4 * j] = m_poles[3 * i] * w;
        d[4 * j + 1] = m_poles[3 * i + 1] * w;
        d[4 * j + 2] = m_poles[3 * i + 2] * w;
        d[4 * j + 3] = w;
    }
    for (std::size_t r = 1; r <= p; ++r)
        for (std::size_t j = p; j >= r; --j) {
            const std::size_t i = span - p + j;
            const double den = u[i + p + 1 - r] - u[i];
            const double a = den > 0 ? (t - u[i]) / den : 0.0;
            for (int c = 0; c < 4; ++c)
                d[4 * j + c] = (1 - a) * d[4 * (j - 1) + c] + a * d[4 * j + c];
        }
    const double w = d[4 * p + 3];
    return {d[4 * p] / w, d[4 * p + 1] / w, d[4 * p + 2] / w};
}

void IwBSplineCurve::GetEnds(IwPoint3d& start, IwPoint3d& end) const
{
    start = Evaluate(m_interval.min);
    end = Evaluate(m_interval.max);
}

IwStatus IwBSplineSurface::CreateCanonical(IwContext&, unsigned long uDegree, unsigned long vDegree,
                                           unsigned long nu, unsigned long nv, const double* poles,
                                           IwSurfaceFormType, unsigned long numUKnots, const std::uint32_t* uMults,
                                           unsigned long numVKnots, const std::uint32_t* vMults,
                                           const double* uKnots, const double* vKnots, IwKnotType,
                                           const double* weights, const IwExtent2d& domain, IwBSplineSurface*& out)
{
    out = nullptr;
    IwKnots ku, kv;
    if (IwKnots::make(uDegree, nu, numUKnots, uKnots, uMults, ku) != IW_SUCCESS ||
        IwKnots::make(vDegree, nv, numVKnots, vKnots, vMults, kv) != IW_SUCCESS)
        return IW_ERR_ARGUMENTS;
    const unsigned long long count = (unsigned long long)nu * nv;
    if (count > kMaxPoints || !poles || !finite(poles, std::size_t(count) * 3) || !std::isfinite(domain.u.min) ||
        !std::isfinite(domain.u.max) || !std::isfinite(domain.v.min) || !std::isfinite(domain.v.max))
        return IW_ERR_ARGUMENTS;
    std::vector<double> w;
    if (copyWeights(weights, std::size_t(count), w) != IW_SUCCESS)
        return IW_ERR_ARGUMENTS;
    auto* s = new IwBSplineSurface;
    s->m_uDegree = uDegree;
    s->m_vDegree = vDegree;
    s->m_nu = nu;
    s->m_nv = nv;
    s->m_uKnots = std::move(ku);
    s->m_vKnots = std::move(kv);
    s->m_poles.assign(poles, poles + std::size_t(count) * 3);
    s->m_weights = std::move(w);
    s->m_domain = domain;
    out = s;
    return IW_SUCCESS;
}
