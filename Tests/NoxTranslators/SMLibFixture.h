// A B-rep description that holds every kind of record the SMLib stream
// carries: regions, shells of each kind, face uses, faces over a rational
// B-spline and an offset surface, edge and vertex loops, edge uses of each
// kind, edges with and without 3D curves, vertices, B-spline and composite
// (nested) curves, with topology values and attribute indices throughout.
#pragma once

#include "IwBrep.h"
#include "IwBrepData.h"

#include <memory>
#include <vector>

namespace smlibfx {

// One context shared by all the curves and surfaces built here, made on the first call and kept
// until the program ends.
inline IwContext& context()
{
    static IwContext c;
    return c;
}

// Builds a B-spline curve from distinct knots and their multiplicities. Points take three numbers
// each even when dim is 2, with z as 0. The multiplicities must add up to points + degree + 1: the
// arc below has 3 + 3 = 6 for three points of degree 2. mults needs one entry per knot, and knots
// must not be empty, since its ends give the domain. Empty weights are passed as null, for a curve
// that is not rational.
inline std::unique_ptr<IwBSplineCurve> curve(unsigned long dim, unsigned long degree, std::vector<double> xyz,
                                             std::vector<double> knots, std::vector<std::uint32_t> mults,
                                             std::vector<double> weights = {})
{
    IwBSplineCurve* c = nullptr;
    const unsigned long n = (unsigned long)(xyz.size() / 3);
    IwBSplineCurve::CreateCanonical(context(), dim, degree, n, xyz.data(), 5, (unsigned long)knots.size(),
                                    mults.data(), knots.data(), 1, weights.empty() ? nullptr : weights.data(),
                                    {knots.front(), knots.back()}, c);
    return std::unique_ptr<IwBSplineCurve>(c);
}

// The rational planar quadratic of three control points.
inline std::unique_ptr<IwBSplineCurve> rationalArc()
{
    return curve(2, 2, {1, 0, 0, 1, 1, 0, 0, 1, 0}, {0, 1}, {3, 3}, {1, 0.5, 1});
}

// A straight segment: degree 1, two control points, parameter 0 to 1.
inline std::unique_ptr<IwBSplineCurve> line2d(double u0, double v0, double u1, double v1)
{
    return curve(2, 1, {u0, v0, 0, u1, v1, 0}, {0, 1}, {2, 2});
}

// Joins segments end to end. reversed has one flag per segment and breaks one value more than
// there are segments, as in {0, 1, 2} for two.
inline std::unique_ptr<IwCurve> composite(long dim, std::vector<std::unique_ptr<IwCurve>> segments,
                                          std::vector<bool> reversed, std::vector<double> breaks)
{
    IwCompositeCurve* c = nullptr;
    IwCompositeCurve::Create(dim, segments, false, reversed, breaks, c);
    return std::unique_ptr<IwCurve>(c);
}

// A single patch over the unit square: the only knots are 0 and 1, each repeated degree + 1 times.
// So nu must be du + 1 and nv must be dv + 1; degrees 2 and 1 take 3 x 2 points, 18 numbers in
// xyz.
inline std::unique_ptr<IwBSplineSurface> surface(unsigned long du, unsigned long dv, unsigned long nu,
                                                 unsigned long nv, std::vector<double> xyz,
                                                 std::vector<double> weights = {})
{
    const double knots[2] = {0, 1};
    const std::uint32_t mu[2] = {std::uint32_t(du + 1), std::uint32_t(du + 1)};
    const std::uint32_t mv[2] = {std::uint32_t(dv + 1), std::uint32_t(dv + 1)};
    IwBSplineSurface* s = nullptr;
    IwExtent2d domain;
    domain.SetMinMax(0, 0, 1, 1);
    IwBSplineSurface::CreateCanonical(context(), du, dv, nu, nv, xyz.data(), 9, 2, mu, 2, mv, knots, knots, 1,
                                      weights.empty() ? nullptr : weights.data(), domain, s);
    return std::unique_ptr<IwBSplineSurface>(s);
}

// Builds a new description on each call. Records refer to each other by position in the arrays of
// d, so inserting or reordering an entry means renumbering each index that points at or past it.
inline IwBrepData richData()
{
    IwBrepData d;
    d.legacy[0] = 1.5;
    d.legacy[1] = -2;
    d.legacy[2] = 3;
    d.attributes = {0, 3};
    d.tolerance = 1e-5;
    d.flags[0] = 7;
    d.flags[1] = -3;
    d.infiniteRegion = 0;

    // The regions split the shells into consecutive ranges: r0 takes shells 0 and 1, r1 takes 2
    // and 3.
    IwRegionData r0;
    r0.firstShell = 0;
    r0.shellCount = 2;
    r0.infinite = 1;
    r0.topology[0] = 11;
    r0.topology[1] = 12;
    r0.topology[2] = 13;
    r0.attributes = {1};
    IwRegionData r1;
    r1.firstShell = 2;
    r1.shellCount = 2;
    d.regions = {r0, r1};

    // The kind decides which reference is filled in: a face use group for 0, an edge use for 1, a
    // vertex for 2. Kind 6 gets none of them.
    IwShellData s0;
    s0.kind = 0;
    s0.faceuseGroup = 0;
    s0.flags = 5;
    s0.topology[1] = 21;
    IwShellData s1;
    s1.kind = 1;
    s1.edgeuse = 4;
    IwShellData s2;
    s2.kind = 2;
    s2.vertex = 0;
    IwShellData s3;
    s3.kind = 6;
    s3.attributes = {2};
    d.shells = {s0, s1, s2, s3};
    // Group 0, named by shell 0, holds the first side of each face. The second group is there as
    // an empty list.
    d.shellFaceuses = {{0, 2}, {}};

    // Two uses per face, side 1 first, so the use of face f on a side sits at 2 * f + side - 1,
    // and the topology values run from 31 to 34.
    for (int f = 0; f < 2; ++f)
        for (int side = 1; side <= 2; ++side) {
            IwFaceuseData u;
            u.face = f;
            u.side = side;
            u.topology[2] = 30 + f * 2 + side;
            d.faceuses.push_back(u);
        }

    IwFaceData f0;
    f0.domain.SetMinMax(0, 0, 1, 1);
    f0.tolerance = 1e-5;
    f0.surface = 0;
    f0.firstLoop = 0;
    f0.loopCount = 2;
    f0.orientation = 1;
    f0.attributes = {2, 0};
    // Starts as a copy, so whatever is not set again, such as the tolerance, equals that of f0.
    // The attributes have to be cleared explicitly.
    IwFaceData f1 = f0;
    f1.surface = 1;
    f1.firstLoop = 2;
    f1.loopCount = 2;
    f1.orientation = 2;
    f1.domain.SetMinMax(-0.5, 0.25, 0.75, 1);
    f1.attributes = {};
    f1.topology[0] = -41;
    d.faces = {f0, f1};

    // Kind 0 loops name a group of edge uses, the kind 1 loop a vertex, and the kind 7 loop
    // neither. The faces take loops 0 to 1 and 2 to 3, so l4 belongs to no face.
    IwLoopData l0;
    l0.kind = 0;
    l0.edgeuseGroup = 0;
    l0.outer = 1;
    l0.attributes2 = {3};
    l0.attributes3 = {1};
    IwLoopData l1;
    l1.kind = 0;
    l1.edgeuseGroup = 1;
    IwLoopData l2;
    l2.kind = 0;
    l2.edgeuseGroup = 2;
    l2.outer = 1;
    IwLoopData l3;
    l3.kind = 1;
    l3.vertex = 1;
    IwLoopData l4;
    l4.kind = 7;
    l4.topology[1] = 51;
    d.loops = {l0, l1, l2, l3, l4};
    // These groups and the loop fields of the edge uses below state the same relation from both
    // ends and must agree: uses 3 and 5 name loop 2, whose group is {3, 5}.
    d.loopEdgeuses = {{0, 1}, {2}, {3, 5}};

    auto use = [](std::int32_t kind) {
        IwEdgeuseData e;
        e.kind = kind;
        return e;
    };
    IwEdgeuseData e0 = use(0);
    e0.edge = 0;
    e0.loop = 0;
    e0.uvCurve = 0;
    e0.topology[0] = 61;
    e0.topology2[0] = 62;
    IwEdgeuseData e1 = use(0);
    e1.edge = 1;
    e1.loop = 0;
    e1.orientation = 2;
    e1.uvCurve = 1;
    // Twins point at each other: uses 1 and 3 both lie on edge 1.
    e1.twin = 3;
    e1.sense = 2;
    e1.attributes2 = {4};
    IwEdgeuseData e2 = use(0);
    e2.edge = 2;
    e2.loop = 1;
    e2.uvCurve = 2;
    IwEdgeuseData e3 = use(0);
    e3.edge = 1;
    e3.loop = 2;
    e3.uvCurve = 0;
    e3.twin = 1;
    // Held by a shell instead of a loop: shell 1 names this edge use by its index 4, and this one
    // names shell 1 in return.
    IwEdgeuseData e4 = use(2);
    e4.edge = 3;
    e4.shell = 1;
    // Refers to a vertex where the earlier uses refer to an edge, yet it still sits in a loop.
    IwEdgeuseData e5 = use(1);
    e5.vertex = 1;
    e5.loop = 2;
    IwEdgeuseData e6 = use(3);
    e6.vertex = 2;
    e6.orientation = 2;
    IwEdgeuseData e7 = use(9);
    e7.orientation = 0;
    e7.attributes = {5};
    d.edgeuses = {e0, e1, e2, e3, e4, e5, e6, e7};

    auto edge = [](std::int32_t a, std::int32_t b, std::int32_t curve, double t0, double t1) {
        IwEdgeData e;
        e.tolerance = 1e-5;
        e.startVertex = a;
        e.endVertex = b;
        e.curve = curve;
        e.interval = {t0, t1};
        return e;
    };
    // A curve of -1 means no 3D curve. Edge 2 starts and ends at the same vertex, and edge 3 has
    // no vertices at all. Where there is a curve, the interval matches its range: 0 to 2 for the
    // cubic, 0.5 to 0.75 for the composite.
    d.edges = {edge(0, 1, -1, 0, 1), edge(1, 0, 0, 0, 2), edge(2, 2, -1, 0, 3), edge(-1, -1, 1, 0.5, 0.75)};
    d.edges[3].flags = 4;
    d.edges[3].attributes = {1, 1};

    auto vertex = [](double x, double y, double z) {
        IwVertexData v;
        v.point[0] = x;
        v.point[1] = y;
        v.point[2] = z;
        v.point[3] = 1e-5;
        return v;
    };
    d.vertices = {vertex(0, 0, 0), vertex(1, 0, 0), vertex(0.5, 0.5, 0.25)};
    d.vertices[2].topology[2] = 71;

    // The order of these pushes fixes the numbers that uvCurve uses; curve 0 serves edge uses 0
    // and 3.
    d.curves2d.push_back(rationalArc());
    d.curves2d[0]->attributes() = {5};
    std::vector<std::unique_ptr<IwCurve>> inner;
    inner.push_back(line2d(1, 1, 0, 1));
    std::vector<std::unique_ptr<IwCurve>> outer;
    outer.push_back(line2d(0, 1, 1, 1));
    // A composite as a segment of another composite gives the nested case. Its attributes are set
    // before outer is moved from, since outer[1] can't be reached afterwards.
    outer.push_back(composite(2, std::move(inner), {false}, {0.5, 0.75}));
    outer[1]->attributes() = {2};
    d.curves2d.push_back(composite(2, std::move(outer), {false, true}, {0, 1, 2}));
    // A closed curve: the first and last of its five control points coincide, and the
    // multiplicities 3 + 1 + 1 + 3 make the 8 that degree 2 needs.
    d.curves2d.push_back(curve(2, 2, {0.4, 0.4, 0, 0.6, 0.4, 0, 0.6, 0.6, 0, 0.4, 0.6, 0, 0.4, 0.4, 0},
                               {0, 1, 2, 3}, {3, 1, 1, 3}));

    d.curves3d.push_back(curve(3, 3, {0, 0, 0, 1, 2, 0, 2, -1, 1, 3, 0, 0}, {0, 2}, {4, 4}));
    std::vector<std::unique_ptr<IwCurve>> one;
    one.push_back(curve(3, 1, {0, 0, 1, 1, 1, 1}, {0, 1}, {2, 2}));
    d.curves3d.push_back(composite(3, std::move(one), {false}, {0.5, 0.75}));

    d.surfaces.push_back(surface(2, 1, 3, 2, {0, 0, 0, 0, 1, 0, 0.5, 0, 1, 0.5, 1, 1, 1, 0, 0, 1, 1, 0},
                                 {1, 1, 0.5, 0.5, 1, 1}));
    IwOffsetSurface* o = nullptr;
    auto base = surface(1, 1, 2, 2, {0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 1, 0});
    IwOffsetSurface::Create(0.25, base, o);
    // Hands the raw pointer over to the list, which owns it from here on, as surface 1, the one f1
    // names.
    d.surfaces.emplace_back(o);
    d.surfaces[1]->attributes() = {2};
    return d;
}

} // namespace smlibfx
