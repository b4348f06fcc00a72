/*
 * Cuts the faces of a face set, holes included, into triangles whose vertices are the face set's
 * corners, with a table from each vertex to its point. The build counts every face's triangles
 * first, so that faces can then be cut in separate blocks, on a pool when the work is large
 * enough, each writing only to its own place. A face is projected onto a coordinate plane; a
 * convex one without holes becomes a fan, while others have their holes bridged into the outer
 * loop and their ears clipped. The counting and the cutting must agree on which loops they skip.
 */
#include "NoxFaceSetTriangles.h"

#include "NoxFaceSetData.h"
#include "NoxTextBlocks.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// What cutting a face costs, by its corners, in the units a pool cuts runs
// by: blocks of about 8,000 corners.
constexpr std::size_t kBytesPerCorner = 16;

struct P2 {
    double u, v;
};

// Twice the signed area of triangle abc: positive when c lies left of the line from a to b, zero
// when the three are in line. For (0,0), (1,0), (0,1) it gives 1.
double cross(const P2& a, const P2& b, const P2& c)
{
    return (b.u - a.u) * (c.v - a.v) - (b.v - a.v) * (c.u - a.u);
}

// Shoelace sum over the closed loop, positive when it runs counter-clockwise. The loop holds
// indices into at, not positions. A counter-clockwise unit square sums to 2 and gives 1.
double signedArea(const std::vector<int>& loop, const P2* at)
{
    double a = 0;
    for (std::size_t i = 0; i < loop.size(); ++i) {
        const P2& p = at[std::size_t(loop[i])];
        const P2& q = at[std::size_t(loop[(i + 1) % loop.size()])];
        a += p.u * q.v - q.u * p.v;
    }
    return a / 2;
}

// Compares positions, not corner numbers: a bridge repeats corners, and different corners may lie
// on the same spot.
bool same(const P2& a, const P2& b)
{
    return a.u == b.u && a.v == b.v;
}

// Proper crossing of segments ab and cd (shared end points do not count).
bool crosses(const P2& a, const P2& b, const P2& c, const P2& d)
{
    if (same(a, c) || same(a, d) || same(b, c) || same(b, d))
        return false;
    // Each segment must have its ends strictly on opposite sides of the other. A zero, from an end
    // lying on the other segment's line, counts as no crossing.
    const double d1 = cross(a, b, c), d2 = cross(a, b, d), d3 = cross(c, d, a), d4 = cross(c, d, b);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

bool crossesLoop(const P2& a, const P2& b, const std::vector<int>& loop, const P2* at)
{
    for (std::size_t i = 0; i < loop.size(); ++i)
        if (crosses(a, b, at[std::size_t(loop[i])], at[std::size_t(loop[(i + 1) % loop.size()])]))
            return true;
    return false;
}

// Joins each hole to the outer loop by a pair of bridge edges, holes with
// the rightmost point first, each to the nearest outer corner it can see.
void bridgeHoles(std::vector<int>& outer, std::vector<std::vector<int>>& holes, const P2* at)
{
    // Answers a place in the hole's list, not a corner number; on a tie the first one stays.
    auto maxU = [&at](const std::vector<int>& h) {
        std::size_t best = 0;
        for (std::size_t i = 1; i < h.size(); ++i)
            if (at[std::size_t(h[i])].u > at[std::size_t(h[best])].u)
                best = i;
        return best;
    };
    std::sort(holes.begin(), holes.end(), [&](const std::vector<int>& a, const std::vector<int>& b) {
        return at[std::size_t(a[maxU(a)])].u > at[std::size_t(b[maxU(b)])].u;
    });
    // Each joined hole becomes part of outer, so a later hole may bridge to an earlier one.
    for (std::size_t h = 0; h < holes.size(); ++h) {
        const std::vector<int>& hole = holes[h];
        const std::size_t m = maxU(hole);
        const P2& hm = at[std::size_t(hole[m])];
        std::size_t best = outer.size();
        double bestDist = 0;
        for (std::size_t i = 0; i < outer.size(); ++i) {
            const P2& p = at[std::size_t(outer[i])];
            const double d = (p.u - hm.u) * (p.u - hm.u) + (p.v - hm.v) * (p.v - hm.v);
            // The distance is tested first because it is cheap, while the crossing tests walk
            // every loop. A best equal to outer.size() means that no visible corner has been found
            // yet.
            if (best != outer.size() && d >= bestDist)
                continue;
            // Holes before h are already in outer, so only this hole and those still waiting are
            // tested besides it.
            bool blocked = crossesLoop(hm, p, outer, at);
            for (std::size_t k = h; k < holes.size() && !blocked; ++k)
                blocked = crossesLoop(hm, p, holes[k], at);
            if (!blocked) {
                best = i;
                bestDist = d;
            }
        }
        // With every corner blocked the hole is still joined, at the first corner: build has
        // already counted the triangles of the joined loop.
        if (best == outer.size())
            best = 0;
        // Both bridge ends appear twice. Outer 0 1 2 3 with best 1 and hole 4 5 6 with m 2 become
        // 0 1 6 4 5 6 1 2 3: 4 + 3 + 2 corners.
        std::vector<int> joined(outer.begin(), outer.begin() + std::ptrdiff_t(best) + 1);
        for (std::size_t k = 0; k <= hole.size(); ++k)
            joined.push_back(hole[(m + k) % hole.size()]);
        joined.insert(joined.end(), outer.begin() + std::ptrdiff_t(best), outer.end());
        outer = std::move(joined);
    }
}

// Inside or on the border: a corner on the ear's diagonal blocks it too.
bool inside(const P2& p, const P2& a, const P2& b, const P2& c)
{
    // Holds only for a counter-clockwise abc, which clipEars makes sure of before it asks.
    return cross(a, b, p) >= 0 && cross(b, c, p) >= 0 && cross(c, a, p) >= 0;
}

// Counter-clockwise polygon (bridge corners may repeat) into its n - 2
// triangles at out, its corners numbered from base; the end of them.
int* clipEars(std::vector<int>& poly, const P2* at, int base, int* out)
{
    auto emit = [&out, base](int a, int b, int c) {
        out[0] = base + a;
        out[1] = base + b;
        out[2] = base + c;
        out += 3;
    };
    std::size_t start = 0;
    // Each pass emits one triangle and removes one corner, ear or not, so n corners always fill
    // exactly the n - 2 places reserved for them.
    while (poly.size() > 3) {
        const std::size_t n = poly.size();
        std::size_t ear = n;
        for (std::size_t step = 0; step < n && ear == n; ++step) {
            const std::size_t k = (start + step) % n;
            const P2& a = at[std::size_t(poly[(k + n - 1) % n])];
            const P2& b = at[std::size_t(poly[k])];
            const P2& c = at[std::size_t(poly[(k + 1) % n])];
            // A reflex or straight corner is no ear.
            if (cross(a, b, c) <= 0)
                continue;
            bool empty = true;
            for (std::size_t j = 0; j < n && empty; ++j) {
                const P2& p = at[std::size_t(poly[j])];
                // Corners at the same position as a, b or c are passed over; otherwise the second
                // copy of a bridge corner would block its own ear.
                if (!same(p, a) && !same(p, b) && !same(p, c) && inside(p, a, b, c))
                    empty = false;
            }
            if (empty)
                ear = k;
        }
        // No ear in a degenerate polygon: cut anyway so the loop ends.
        if (ear == n)
            ear = start % n;
        emit(poly[(ear + n - 1) % n], poly[ear], poly[(ear + 1) % n]);
        poly.erase(poly.begin() + std::ptrdiff_t(ear));
        // The search resumes at the corner before the one removed, since its angle has just
        // changed: after cutting ear 3 it starts at 2.
        start = ear == 0 ? 0 : ear - 1;
    }
    if (poly.size() == 3)
        emit(poly[0], poly[1], poly[2]);
    return out;
}

} // namespace

// False, with both arrays empty, when the data is not valid; true with no triangles when there is
// nothing to cut. Triangles are stored in face order, and their indices are corner numbers to be
// looked up in vertexToPoint.
bool NoxFaceSetTriangles::build(const NoxFaceSetData& data, NoxTextBlocks::Pool* pool)
{
    vertexToPoint.clear();
    triangles.clear();
    if (!data.isValid())
        return false;
    vertexToPoint = data.getIndices();
    const int corners = data.getNumCorners();
    PyxArray<int> quadStarts;
    // Quad sets get their loop starts made here: 8 corners give 0, 4, 8.
    if (data.isQuadSet()) {
        quadStarts.resize(std::size_t(corners / 4) + 1);
        for (std::size_t q = 0; q < quadStarts.size(); ++q)
            quadStarts[q] = int(4 * q);
    }
    const PyxArray<int>& loopStarts = data.isQuadSet() ? quadStarts : data.getLoopStarts();
    const int loops = loopStarts.empty() ? 0 : loopStarts.getSize() - 1;
    PyxArray<int> oneLoopEach;
    // Without loops by face every loop is a face of its own, so the table is the identity: two
    // loops give 0, 1, 2.
    if (data.isQuadSet() || data.getFaceLoops().empty()) {
        oneLoopEach.resize(std::size_t(loops) + 1);
        for (std::size_t l = 0; l < oneLoopEach.size(); ++l)
            oneLoopEach[l] = int(l);
    }
    const PyxArray<int>& faceLoops = oneLoopEach.empty() ? data.getFaceLoops() : oneLoopEach;
    auto loopSize = [&loopStarts](int l) { return loopStarts[std::size_t(l) + 1] - loopStarts[std::size_t(l)]; };

    // Each face's first triangle, counted first: a face of n corners in all
    // (holes joined by two bridge corners each) gives n - 2. Faces are then
    // cut in any order, each into its own place.
    const std::size_t faces = faceLoops.empty() ? 0 : faceLoops.size() - 1;
    std::vector<std::size_t> firstTriangle(faces + 1);
    std::size_t total = 0;
    for (std::size_t f = 0; f < faces; ++f) {
        firstTriangle[f] = total;
        const int first = faceLoops[f], last = faceLoops[f + 1];
        // The same faces must be skipped here as in cutFaces, and the same small holes below, or a
        // face would write outside its place. A square with a four-corner hole counts 4 + 4 + 2 =
        // 10 corners and gets 8 triangles.
        if (first >= last || loopSize(first) < 3)
            continue;
        std::size_t n = std::size_t(loopSize(first));
        for (int l = first + 1; l < last; ++l)
            if (loopSize(l) >= 3)
                n += std::size_t(loopSize(l)) + 2;
        total += n - 2;
    }
    firstTriangle[faces] = total;
    // Sized once before any cutting: blocks write through pointers into this array, so it must not
    // grow afterwards.
    triangles.resize(3 * total);
    if (total == 0)
        return true;

    const PyxArray<Vector3f>& pts = data.getPoints();
    // The working arrays belong to the call, so blocks running at the same time share only what
    // they read and the triangle array, where their ranges are apart.
    auto cutFaces = [&](std::size_t from, std::size_t to) {
        // A face's corners are numbered from its first here, each with its
        // place in the face's plane.
        std::vector<P2> at;
        std::vector<int> outer;
        std::vector<std::vector<int>> holes;
        int base = 0;
        auto loopCorners = [&loopStarts, &base](int l, std::vector<int>& c) {
            c.clear();
            for (int k = loopStarts[std::size_t(l)]; k < loopStarts[std::size_t(l) + 1]; ++k)
                c.push_back(k - base);
        };
        for (std::size_t f = from; f < to; ++f) {
            const int first = faceLoops[f], last = faceLoops[f + 1];
            if (first >= last)
                continue;
            base = loopStarts[std::size_t(first)];
            loopCorners(first, outer);
            if (outer.size() < 3)
                continue;
            // Room for the corners of all the face's loops, small holes included, because those
            // are projected too before being dropped.
            at.resize(std::size_t(loopStarts[std::size_t(last)] - base));
            int* out = triangles.data() + 3 * firstTriangle[f];
            // Newell normal of the outer loop: the plane the face is cut in.
            Vector3f normal;
            for (std::size_t i = 0; i < outer.size(); ++i) {
                const Vector3f& p = pts[std::size_t(vertexToPoint[std::size_t(base + outer[i])])];
                const Vector3f& q =
                    pts[std::size_t(vertexToPoint[std::size_t(base + outer[(i + 1) % outer.size()])])];
                normal +=
                    Vector3f((p.y - q.y) * (p.z + q.z), (p.z - q.z) * (p.x + q.x), (p.x - q.x) * (p.y + q.y));
            }
            // The axis where the normal is largest is dropped, which keeps the projection from
            // collapsing. For a negative component u and v change places, so the outer loop comes
            // out counter-clockwise: normal (0, 0, -2) gives u = y, v = x.
            const float ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
            const int k = az >= ax && az >= ay ? 2 : (ax >= ay ? 0 : 1);
            const int iu = (k + 1) % 3, iv = (k + 2) % 3;
            const bool flip = normal[k] < 0;
            auto project = [&](int corner) {
                const Vector3f& p = pts[std::size_t(vertexToPoint[std::size_t(base + corner)])];
                at[std::size_t(corner)] = flip ? P2{p[iv], p[iu]} : P2{p[iu], p[iv]};
            };
            for (int corner : outer)
                project(corner);
            holes.clear();
            for (int l = first + 1; l < last; ++l) {
                std::vector<int> c;
                loopCorners(l, c);
                for (int corner : c)
                    project(corner);
                if (c.size() >= 3) {
                    // Holes must run clockwise, against the outer loop, so that the bridged loop
                    // is one counter-clockwise polygon.
                    if (signedArea(c, at.data()) > 0)
                        std::reverse(c.begin(), c.end());
                    holes.push_back(std::move(c));
                }
            }
            // Straight corners, with a zero cross product, still count as convex.
            bool convex = holes.empty();
            for (std::size_t i = 0; convex && i < outer.size(); ++i)
                convex = cross(at[std::size_t(outer[i])], at[std::size_t(outer[(i + 1) % outer.size()])],
                               at[std::size_t(outer[(i + 2) % outer.size()])]) >= 0;
            if (convex) {
                // A fan from the first corner: four corners give (0, 1, 2) and (0, 2, 3), again n
                // - 2 triangles.
                for (std::size_t i = 1; i + 1 < outer.size(); ++i) {
                    out[0] = base + outer[0];
                    out[1] = base + outer[i];
                    out[2] = base + outer[i + 1];
                    out += 3;
                }
                continue;
            }
            bridgeHoles(outer, holes, at.data());
            clipEars(outer, at.data(), base, out);
        }
    };
    // Blocks of faces by their corners, which is what cutting them costs.
    auto cost = [&](std::size_t from, std::size_t to) {
        return std::size_t(loopStarts[std::size_t(faceLoops[to])] - loopStarts[std::size_t(faceLoops[from])]) *
               kBytesPerCorner;
    };
    // Small sets stay on the calling thread; the places were fixed beforehand, so the order of
    // cutting does not alter the result.
    if (!pool || NoxTextBlocks::threadsFor(cost(0, faces), {pool->threads(), 0}) <= 1)
        cutFaces(0, faces);
    else
        pool->forEach(faces, cost, cutFaces);
    return true;
}

// Uses the same cost per corner as build, so a caller can learn beforehand whether the work would
// be given more than one thread.
bool NoxFaceSetTriangles::spreads(const NoxFaceSetData& data)
{
    return NoxTextBlocks::threadsFor(std::size_t(data.getNumCorners()) * kBytesPerCorner, {}) > 1;
}

// Turns each triangle over by swapping its last two corners, (0, 1, 2) to (0, 2, 1); the first
// corner and vertexToPoint stay as they are.
void NoxFaceSetTriangles::reverse()
{
    for (std::size_t t = 0; t + 2 < triangles.size(); t += 3)
        std::swap(triangles[t + 1], triangles[t + 2]);
}
