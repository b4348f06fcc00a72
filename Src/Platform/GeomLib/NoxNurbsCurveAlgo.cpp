#include "NoxNurbsCurveAlgo.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

struct H {
    double x = 0, y = 0, z = 0, w = 1;
    H operator*(double s) const { return {x * s, y * s, z * s, w * s}; }
    H operator+(const H& o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
    double ex() const { return x / w; }
    double ey() const { return y / w; }
    double ez() const { return z / w; }
};

using Segment = std::vector<H>; // degree + 1 homogeneous control points

double dist(const H& a, const H& b)
{
    const double dx = a.ex() - b.ex(), dy = a.ey() - b.ey(), dz = a.ez() - b.ez();
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Blossom of the curve at (t_1 ... t_p) through span k (de Boor with one
// parameter per level); gives Bezier control points of any span.
H blossom(const std::vector<H>& P, const std::vector<double>& U, int p, int k, const std::vector<double>& t)
{
    std::vector<H> d(P.begin() + (k - p), P.begin() + k + 1);
    for (int r = 1; r <= p; ++r) {
        for (int j = p; j >= r; --j) {
            const int i = k - p + j;
            const double den = U[std::size_t(i + p + 1 - r)] - U[std::size_t(i)];
            const double al = den > 0 ? (t[std::size_t(r) - 1] - U[std::size_t(i)]) / den : 0.0;
            d[std::size_t(j)] = d[std::size_t(j) - 1] * (1 - al) + d[std::size_t(j)] * al;
        }
    }
    return d[std::size_t(p)];
}

std::vector<Segment> bezierSegments(const NoxNurbsCurveData& c)
{
    const int p = c.getDegree(), n = c.getNumCVs();
    std::vector<H> P(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const Vector3f& v = c.getCVs().getPoints()[std::size_t(i)];
        const double w = c.isRational() ? c.getWeights()[std::size_t(i)] : 1.0;
        P[std::size_t(i)] = {v.x * w, v.y * w, v.z * w, w};
    }
    const std::vector<double> U = c.fullKnots();
    std::vector<Segment> segs;
    for (int k = p; k < n; ++k) {
        const double a = U[std::size_t(k)], b = U[std::size_t(k) + 1];
        if (!(b > a))
            continue;
        Segment s(std::size_t(p) + 1);
        std::vector<double> t(static_cast<std::size_t>(p));
        for (int j = 0; j <= p; ++j) {
            for (int r = 0; r < p; ++r)
                t[std::size_t(r)] = r < p - j ? a : b;
            s[std::size_t(j)] = blossom(P, U, p, k, t);
        }
        segs.push_back(std::move(s));
    }
    return segs;
}

double binom(int n, int k)
{
    double r = 1;
    for (int i = 1; i <= k; ++i)
        r = r * (n - k + i) / i;
    return r;
}

Segment elevate(const Segment& s, int to)
{
    const int p = int(s.size()) - 1, t = to - p;
    if (t <= 0)
        return s;
    Segment q(std::size_t(to) + 1, H{0, 0, 0, 0});
    for (int i = 0; i <= to; ++i)
        for (int j = std::max(0, i - t); j <= std::min(p, i); ++j)
            q[std::size_t(i)] = q[std::size_t(i)] + s[std::size_t(j)] * (binom(p, j) * binom(t, i - j) / binom(to, i));
    return q;
}

Segment line(const H& a, const H& b, int degree)
{
    Segment s(std::size_t(degree) + 1);
    for (int i = 0; i <= degree; ++i) {
        const double f = double(i) / degree;
        s[std::size_t(i)] = {a.ex() + f * (b.ex() - a.ex()), a.ey() + f * (b.ey() - a.ey()),
                             a.ez() + f * (b.ez() - a.ez()), 1.0};
    }
    return s;
}

double polygonLength(const Segment& s)
{
    double l = 0;
    for (std::size_t i = 1; i < s.size(); ++i)
        l += dist(s[i - 1], s[i]);
    return l;
}

bool degenerate(const std::vector<Segment>& segs, double tol2)
{
    const H& o = segs.front().front();
    for (const Segment& s : segs)
        for (const H& h : s)
            if (dist(h, o) > tol2)
                return false;
    return true;
}

} // namespace

bool NoxNurbsCurveAlgo::concatNurbs(const PyxArray<NoxNurbsCurveData>& pieces, NoxNurbsCurveData& out, int,
                                    float tolerance, float tolerance2, int& result)
{
    result = 0;
    if (pieces.empty())
        return false;
    int degree = 1;
    std::vector<std::vector<Segment>> split;
    for (const NoxNurbsCurveData& c : pieces) {
        if (!c.isValid())
            return false;
        std::vector<Segment> segs = bezierSegments(c);
        if (segs.empty())
            return false;
        degree = std::max(degree, c.getDegree());
        split.push_back(std::move(segs));
    }
    if (split.size() > 1) {
        std::vector<std::vector<Segment>> kept;
        for (auto& s : split)
            if (!degenerate(s, tolerance2))
                kept.push_back(std::move(s));
        if (kept.empty())
            kept.push_back(std::move(split.front()));
        split.swap(kept);
    }

    std::vector<Segment> chain;
    int bridged = 0;
    for (auto& segs : split) {
        for (std::size_t si = 0; si < segs.size(); ++si) {
            Segment s = elevate(segs[si], degree);
            if (!chain.empty()) {
                const H end = chain.back().back();
                if (si == 0 && dist(end, s.front()) > tolerance) {
                    chain.push_back(line(end, s.front(), degree));
                    ++bridged;
                }
                // Share the joint: scale the segment's weights so its first
                // weight matches, then put its first point on the end.
                const H& prevEnd = chain.back().back();
                const double f = prevEnd.w / s.front().w;
                for (H& h : s)
                    h = h * f;
                s.front() = prevEnd;
            }
            chain.push_back(std::move(s));
        }
    }

    bool rational = false;
    PyxArray<float> knots, weights;
    PyxArray<int> mults;
    NoxPolylineData cvs;
    double par = 0;
    knots.add(0.0f);
    mults.add(degree + 1);
    auto addCV = [&](const H& h) {
        cvs.getPoints().emplace_back(float(h.ex()), float(h.ey()), float(h.ez()));
        weights.add(float(h.w));
        rational = rational || std::fabs(h.w - 1.0) > 1e-12;
    };
    addCV(chain.front().front());
    for (std::size_t i = 0; i < chain.size(); ++i) {
        for (std::size_t j = 1; j < chain[i].size(); ++j)
            addCV(chain[i][j]);
        const double len = polygonLength(chain[i]);
        const double next = par + (len > 0 ? len : 1.0);
        par = float(next) > float(par) ? next : std::nextafter(float(par), 1e30f);
        knots.add(float(par));
        mults.add(i + 1 < chain.size() ? degree : degree + 1);
    }
    if (!rational)
        weights.clear();
    NoxNurbsCurveData r;
    r.setDegree(degree);
    r.setCVs(cvs);
    r.setKnots(knots, mults);
    r.setWeights(weights);
    r.setStartEnd(knots.front(), knots.back());
    if (!r.isValid())
        return false;
    out.swapData(r);
    result = bridged > 0 ? 1 : 0;
    return true;
}
