// A trimmed NURBS patch with a hole, sent as expanded B-rep callbacks: a
// rational quadratic-by-linear patch over [0, 1]², bounded by four line
// segments and holed by one closed quadratic curve.
#pragma once

#include "Ilvo7Format.h"

#include <cstdint>
#include <vector>

namespace brepfx {

struct Curve {
    int degree;
    std::vector<double> knots;
    std::vector<std::uint32_t> mults;
    std::vector<double> uvw;
    int count() const { return int(uvw.size() / 3); }
};

inline Curve line(double u0, double v0, double u1, double v1)
{
    return {1, {0, 1}, {2, 2}, {u0, v0, 0, u1, v1, 0}};
}

inline std::vector<Curve> outerLoop()
{
    return {line(0, 0, 1, 0), line(1, 0, 1, 1), line(1, 1, 0, 1), line(0, 1, 0, 0)};
}

inline Curve hole()
{
    return {2, {0, 1, 2, 3}, {3, 1, 1, 3},
            {0.4, 0.4, 0, 0.6, 0.4, 0, 0.6, 0.6, 0, 0.4, 0.6, 0, 0.4, 0.4, 0}};
}

struct Surface {
    int uDegree = 2, vDegree = 1;
    std::vector<double> uKnots{0, 1}, vKnots{0, 1};
    std::vector<std::uint32_t> uMults{3, 3}, vMults{2, 2};
    int nu = 3, nv = 2;
    // Point i * nv + j.
    std::vector<double> xyz{0, 0, 0, 0, 1, 0, 0.5, 0, 1, 0.5, 1, 1, 1, 0, 0, 1, 1, 0};
    std::vector<double> weights{1, 1, 0.5, 0.5, 1, 1};
};

inline bool sendCurve(Ilvo7Format& f, const Curve& c, int orientation = 1)
{
    return f.brepTrimCurve(orientation, c.degree, int(c.knots.size()), c.knots.data(), int(c.mults.size()),
                           c.mults.data(), float(c.knots.front()), float(c.knots.back()), c.count(), c.uvw.data(), 0,
                           nullptr);
}

inline bool sendSurface(Ilvo7Format& f, const Surface& s)
{
    return f.brepNurbsSurface(s.uDegree, s.vDegree, int(s.uKnots.size()), s.uKnots.data(), int(s.uMults.size()),
                              s.uMults.data(), int(s.vKnots.size()), s.vKnots.data(), int(s.vMults.size()),
                              s.vMults.data(), 0, 1, 0, 1, s.nu, s.nv, s.xyz.data(), int(s.weights.size()),
                              s.weights.data());
}

// The face's records from beginBrepTrimLoops to endBrepTrimLoops.
inline void sendHoledFace(Ilvo7Format& f, const std::vector<Curve>& outer = outerLoop())
{
    f.beginBrepTrimLoops(2);
    f.brepTrimLoop(int(outer.size()));
    for (const Curve& c : outer)
        sendCurve(f, c);
    f.endBrepTrimLoop();
    f.brepTrimLoop(1);
    sendCurve(f, hole());
    f.endBrepTrimLoop();
    sendSurface(f, Surface());
    f.endBrepTrimLoops();
}

} // namespace brepfx
