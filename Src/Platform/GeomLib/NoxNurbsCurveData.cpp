#include "NoxNurbsCurveData.h"

#include <algorithm>
#include <cmath>
#include <utility>

void NoxNurbsCurveData::setCVs(const NoxPolylineData& cvs, bool)
{
    m_cvs = cvs;
}

void NoxNurbsCurveData::setKnots(const PyxArray<float>& knots, const PyxArray<int>& mults, bool)
{
    m_knots = knots;
    m_mults = mults;
}

void NoxNurbsCurveData::setWeights(const PyxArray<float>& weights, bool)
{
    m_weights = weights;
}

bool NoxNurbsCurveData::isValid() const
{
    const int n = getNumCVs();
    if (m_degree < 1 || m_degree > kMaxDegree || n < m_degree + 1)
        return false;
    if (m_knots.size() != m_mults.size() || m_knots.size() < 2)
        return false;
    long long sum = 0;
    for (int m : m_mults) {
        if (m < 1)
            return false;
        sum += m;
    }
    if (sum != (long long)n + m_degree + 1)
        return false;
    for (std::size_t i = 0; i < m_knots.size(); ++i) {
        if (!std::isfinite(m_knots[i]))
            return false;
        if (i > 0 && m_knots[i] < m_knots[i - 1])
            return false;
    }
    for (const Vector3f& c : m_cvs.getPoints())
        if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z))
            return false;
    if (!m_weights.empty()) {
        if (m_weights.getSize() != n)
            return false;
        for (float w : m_weights)
            if (!(w > 0.0f) || !std::isfinite(w))
                return false;
    }
    return true;
}

std::vector<double> NoxNurbsCurveData::fullKnots() const
{
    std::vector<double> u;
    for (std::size_t i = 0; i < m_knots.size() && i < m_mults.size(); ++i)
        for (int k = 0; k < m_mults[i]; ++k)
            u.push_back(m_knots[i]);
    return u;
}

bool NoxNurbsCurveData::getDomain(double& a, double& b) const
{
    if (!isValid())
        return false;
    const std::vector<double> u = fullKnots();
    a = u[std::size_t(m_degree)];
    b = u[std::size_t(getNumCVs())];
    return true;
}

Vector3f NoxNurbsCurveData::evaluate(double t) const
{
    double a = 0, b = 0;
    if (!getDomain(a, b))
        return {};
    const std::vector<double> u = fullKnots();
    const int p = m_degree, n = getNumCVs();
    t = std::clamp(t, a, b);
    // Span k with u[k] <= t < u[k+1], the last non-empty one at the end.
    int k = p;
    while (k < n - 1 && !(t < u[std::size_t(k) + 1]))
        ++k;
    struct H {
        double x, y, z, w;
    };
    std::vector<H> d(std::size_t(p) + 1);
    for (int j = 0; j <= p; ++j) {
        const Vector3f& c = m_cvs.getPoints()[std::size_t(k - p + j)];
        const double w = m_weights.empty() ? 1.0 : m_weights[std::size_t(k - p + j)];
        d[std::size_t(j)] = {c.x * w, c.y * w, c.z * w, w};
    }
    for (int r = 1; r <= p; ++r) {
        for (int j = p; j >= r; --j) {
            const int i = k - p + j;
            const double den = u[std::size_t(i + p + 1 - r)] - u[std::size_t(i)];
            const double al = den > 0 ? (t - u[std::size_t(i)]) / den : 0.0;
            H& cur = d[std::size_t(j)];
            const H& prev = d[std::size_t(j) - 1];
            cur = {(1 - al) * prev.x + al * cur.x, (1 - al) * prev.y + al * cur.y, (1 - al) * prev.z + al * cur.z,
                   (1 - al) * prev.w + al * cur.w};
        }
    }
    const H& r = d[std::size_t(p)];
    return r.w != 0 ? Vector3f(float(r.x / r.w), float(r.y / r.w), float(r.z / r.w)) : Vector3f();
}

bool NoxNurbsCurveData::setCanonical(const NoxPolylineData& polyline, int degree, bool closed, int fillKnotsMode)
{
    NoxPolylineData cvs = polyline;
    cvs.setClosure(false);
    if (closed && cvs.getNumPoints() > 0 && !(cvs.getPoints().back() == cvs.getPoints().front()))
        cvs.getPoints().push_back(cvs.getPoints().front());
    const int n = cvs.getNumPoints();
    if (n < 2 || degree < 1)
        return false;
    const int p = std::min({degree, n - 1, kMaxDegree});
    // Parameters of the points: uniform or cumulative chord length.
    std::vector<double> par(std::size_t(n), 0.0);
    bool uniform = fillKnotsMode != 1;
    if (!uniform) {
        for (int i = 1; i < n; ++i) {
            const double d = (cvs.getPoints()[std::size_t(i)] - cvs.getPoints()[std::size_t(i) - 1]).length();
            if (!(d > 0)) {
                uniform = true;
                break;
            }
            par[std::size_t(i)] = par[std::size_t(i) - 1] + d;
        }
    }
    if (uniform)
        for (int i = 0; i < n; ++i)
            par[std::size_t(i)] = i;
    // Distinct knots: the ends, and interior knots by averaging p parameters.
    PyxArray<float> knots;
    PyxArray<int> mults;
    knots.add(float(par[0]));
    mults.add(p + 1);
    for (int j = 1; j <= n - p - 1; ++j) {
        double s = 0;
        for (int i = j; i < j + p; ++i)
            s += par[std::size_t(i)];
        knots.add(float(s / p));
        mults.add(1);
    }
    knots.add(float(par[std::size_t(n) - 1]));
    mults.add(p + 1);
    m_degree = p;
    m_cvs = std::move(cvs);
    m_knots = std::move(knots);
    m_mults = std::move(mults);
    m_weights.clear();
    m_start = m_knots.front();
    m_end = m_knots.back();
    return true;
}

void NoxNurbsCurveData::swapData(NoxNurbsCurveData& o)
{
    std::swap(*this, o);
}
