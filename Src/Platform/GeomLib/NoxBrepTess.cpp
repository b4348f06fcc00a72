#include "NoxBrepTess.h"

#include "NoxPolygonTess.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

struct P3 {
    double x = 0, y = 0, z = 0;
};

P3 p3(const IwPoint3d& p)
{
    return {p.x, p.y, p.z};
}

P3 sub(const P3& a, const P3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

double len(const P3& a)
{
    return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
}

P3 mid(const P3& a, const P3& b)
{
    return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
}

// Subdivision stops here whatever the tolerance: a bound on work for
// surfaces far more wiggly than the tolerance allows.
constexpr int kMaxEdgeDepth = 7;
// Fuzzing builds cap faces lower: past a few hundred points refinement
// repeats the same paths, and the fuzzer's time is better spent on new
// inputs.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
constexpr std::size_t kMaxFaceVertices = 1u << 8;
#else
constexpr std::size_t kMaxFaceVertices = 1u << 11;
#endif
// How many times the tolerances are doubled when a face's refinement runs
// into the vertex cap. With the lower cap, fuzzing builds run into it far
// more often, and each loosening meshes the whole B-rep again: one retry
// keeps the path covered without paying for six.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
constexpr int kMaxLoosenings = 1;
#else
constexpr int kMaxLoosenings = 6;
#endif

struct Limits {
    double chord = 0;
    double maxEdge = INFINITY;
};

// The output: shared points and triangles of point indices.
struct Mesh {
    std::vector<P3> points;
    std::vector<int> triangles;
    int add(const P3& p)
    {
        points.push_back(p);
        return int(points.size() - 1);
    }
};

// A parameter-space curve on a surface: the point at fraction f of the
// curve's interval, f running in the given direction.
struct CurveOnSurface {
    const IwCurve* curve = nullptr;
    const IwSurface* surface = nullptr;
    bool forward = true;
    P3 uv(double f) const
    {
        const IwExtent1d r = curve->GetNaturalInterval();
        const double g = forward ? f : 1.0 - f;
        return p3(curve->Evaluate(r.min + g * (r.max - r.min)));
    }
    P3 at(double f) const
    {
        const P3 q = uv(f);
        return p3(surface->Evaluate(q.x, q.y));
    }
};

// How much finer than the chord height a trim curve follows its own
// course in the parameter space. What a piece's straight parameter-space
// chord cuts off the face is lost from its area in proportion to the
// deviation, while the interior's triangles lose area only with the square
// of theirs: at the chord height alone, curved trim loops left faces 0.1%
// short of their area.
constexpr double kTrimChordFactor = 4;

// Fractions in [0, 1] at which a curve on a surface is sampled: halved
// until each piece's chord lies within the tolerance of the curve, the
// piece's straight parameter-space chord within a finer one of the curve,
// and the piece is no longer than allowed.
void subdivide(const CurveOnSurface& c, const Limits& lim, double f0, double f1, const P3& a, const P3& b, int depth,
               std::vector<double>& out)
{
    const double fm = (f0 + f1) / 2;
    const P3 m = c.at(fm);
    const double q1 = (3 * f0 + f1) / 4, q3 = (f0 + 3 * f1) / 4;
    const P3 m1 = c.at(q1), m3 = c.at(q3);
    const double dev = std::max({len(sub(m, mid(a, b))), len(sub(m1, mid(a, m))), len(sub(m3, mid(m, b)))});
    const P3 uvChord = mid(c.uv(f0), c.uv(f1));
    const double trimDev = len(sub(m, p3(c.surface->Evaluate(uvChord.x, uvChord.y))));
    if (depth < kMaxEdgeDepth && (dev > lim.chord || trimDev > lim.chord / kTrimChordFactor ||
                                  len(sub(b, a)) > lim.maxEdge || depth < 1)) {
        subdivide(c, lim, f0, fm, a, m, depth + 1, out);
        out.push_back(fm);
        subdivide(c, lim, fm, f1, m, b, depth + 1, out);
    }
}

struct EdgeSamples {
    std::vector<double> fractions; // from the edge's start to its end, 0 and 1 included
    std::vector<int> points;
};

struct FaceVertex {
    double u, v;
    int point;
    // Where the face's own surface puts (u, v). A point of an edge or a
    // vertex may lie elsewhere, on the other face's surface or where the
    // file put it; refinement measures the surface alone, or an edge from
    // such a point would be split for ever without coming closer.
    P3 onSurface;
};

// The triangles on an edge: two at most where the triangulation is sound.
// One that ever had more is never split or flipped.
struct EdgeTris {
    int tri[2] = {-1, -1};
    int count = 0;
    bool crowded = false;
    void add(int t)
    {
        if (count < 2)
            tri[count] = t;
        else
            crowded = true;
        ++count;
    }
    void remove(int t)
    {
        if (tri[0] == t) {
            tri[0] = tri[1];
            tri[1] = -1;
        } else if (tri[1] == t) {
            tri[1] = -1;
        }
        --count;
    }
    std::size_t size() const { return crowded ? 3 : std::size_t(count); }
    bool empty() const { return count <= 0; }
    int operator[](int i) const { return tri[i]; }
};

std::uint64_t edgeKey(int a, int b)
{
    return std::uint64_t(std::uint32_t(std::min(a, b))) << 32 | std::uint32_t(std::max(a, b));
}

// The triangles of one face in its parameter space, refined by splitting
// interior edges at their midpoints until the chords follow the surface.
class FaceMesher {
public:
    FaceMesher(const IwSurface& s, const Limits& lim, Mesh& mesh) : m_surface(s), m_lim(lim), m_mesh(mesh) {}

    int addVertex(double u, double v, int point)
    {
        m_vertices.push_back({u, v, point, p3(m_surface.Evaluate(u, v))});
        return int(m_vertices.size() - 1);
    }

    // Whether the vertex cap stopped refinement.
    bool capped() const { return m_capped; }

    // loops of local vertex indices; false when the tessellator failed.
    bool run(const std::vector<std::vector<int>>& loops, bool reversed)
    {
        // The polygon tessellator takes floats and fails on points that are
        // none (a trim curve that evaluates out of range or to nothing).
        PyxArray<Vector3f> uvs;
        for (const FaceVertex& v : m_vertices) {
            const float u = float(v.u), w = float(v.v);
            if (!std::isfinite(u) || !std::isfinite(w) || std::abs(u) > 1e30f || std::abs(w) > 1e30f)
                return false;
            uvs.add(Vector3f(u, w, 0.0f));
        }
        std::vector<NoxTessCorner> corners;
        std::vector<int> starts{0};
        for (const auto& loop : loops) {
            if (loop.size() < 3)
                continue;
            for (int i : loop) {
                NoxTessCorner c;
                c.point = i;
                corners.push_back(c);
            }
            starts.push_back(int(corners.size()));
        }
        if (starts.size() < 2)
            return false;
        NoxPolygonTess tess;
        std::vector<NoxTessCorner> tris;
        NoxPolygonTess::Arrays arrays;
        arrays.points = &uvs;
        if (!tess.triangulate(corners.data(), starts.data(), int(starts.size() - 1), arrays, tris))
            return false;
        // Where loops cross the tessellator adds points of its own.
        for (std::size_t i = m_vertices.size(); i < uvs.size(); ++i) {
            const P3 p = p3(m_surface.Evaluate(uvs[i].x, uvs[i].y));
            m_vertices.push_back({uvs[i].x, uvs[i].y, m_mesh.add(p), p});
        }
        for (std::size_t i = 0; i + 2 < tris.size(); i += 3)
            addTriangle(tris[i].point, tris[i + 1].point, tris[i + 2].point);
        m_capped = !refine();
        for (std::size_t t = 0; t < m_tris.size(); t += 3) {
            if (m_dead[t / 3])
                continue;
            const int a = m_vertices[std::size_t(m_tris[t])].point;
            const int b = m_vertices[std::size_t(m_tris[t + 1])].point;
            const int c = m_vertices[std::size_t(m_tris[t + 2])].point;
            if (a == b || b == c || a == c)
                continue;
            m_mesh.triangles.insert(m_mesh.triangles.end(), {a, reversed ? c : b, reversed ? b : c});
        }
        return true;
    }

private:
    double area2(int a, int b, int c) const
    {
        const FaceVertex &p = m_vertices[std::size_t(a)], &q = m_vertices[std::size_t(b)],
                         &r = m_vertices[std::size_t(c)];
        return (q.u - p.u) * (r.v - p.v) - (q.v - p.v) * (r.u - p.u);
    }

    // All but on one line: rounding alone gives such a triangle an area,
    // and a flip that makes one would leave a sliver refinement cannot mend.
    bool thin(int a, int b, int c) const
    {
        const FaceVertex &p = m_vertices[std::size_t(a)], &q = m_vertices[std::size_t(b)],
                         &r = m_vertices[std::size_t(c)];
        const double l = std::max({(q.u - p.u) * (q.u - p.u) + (q.v - p.v) * (q.v - p.v),
                                   (r.u - q.u) * (r.u - q.u) + (r.v - q.v) * (r.v - q.v),
                                   (p.u - r.u) * (p.u - r.u) + (p.v - r.v) * (p.v - r.v)});
        return std::abs(area2(a, b, c)) <= 1e-9 * l;
    }

    void link(int tri)
    {
        for (int k = 0; k < 3; ++k)
            m_edges[edgeKey(m_tris[std::size_t(3 * tri + k)], m_tris[std::size_t(3 * tri + (k + 1) % 3)])].add(tri);
    }

    void unlink(int tri)
    {
        for (int k = 0; k < 3; ++k) {
            const auto it =
                m_edges.find(edgeKey(m_tris[std::size_t(3 * tri + k)], m_tris[std::size_t(3 * tri + (k + 1) % 3)]));
            if (it == m_edges.end())
                continue;
            it->second.remove(tri);
            if (it->second.empty() && !it->second.crowded)
                m_edges.erase(it);
        }
    }

    void addTriangle(int a, int b, int c)
    {
        // Counter-clockwise in the parameter space: along the surface normal.
        if (area2(a, b, c) < 0)
            std::swap(b, c);
        m_tris.insert(m_tris.end(), {a, b, c});
        m_dead.push_back(0);
        link(int(m_dead.size() - 1));
        for (std::uint64_t e : {edgeKey(a, b), edgeKey(b, c), edgeKey(c, a)})
            m_dirty.push_back(e);
    }

    const P3& point(int local) const { return m_vertices[std::size_t(local)].onSurface; }

    // How far the edge's chord is from the surface, or its length past the
    // limit; 0 when it is fine.
    double need(int a, int b) const
    {
        const FaceVertex &p = m_vertices[std::size_t(a)], &q = m_vertices[std::size_t(b)];
        const P3 m = p3(m_surface.Evaluate((p.u + q.u) / 2, (p.v + q.v) / 2));
        const double dev = len(sub(m, mid(point(a), point(b))));
        const double length = len(sub(point(b), point(a)));
        if (dev > m_lim.chord || length > m_lim.maxEdge)
            return std::max(dev, length);
        return 0;
    }

    void split(int a, int b)
    {
        const auto found = m_edges.find(edgeKey(a, b));
        if (found == m_edges.end() || found->second.size() != 2)
            return;
        const int around[2] = {found->second[0], found->second[1]};
        const FaceVertex &p = m_vertices[std::size_t(a)], &q = m_vertices[std::size_t(b)];
        const double u = (p.u + q.u) / 2, v = (p.v + q.v) / 2;
        const P3 s = p3(m_surface.Evaluate(u, v));
        m_vertices.push_back({u, v, m_mesh.add(s), s});
        const int m = int(m_vertices.size() - 1);
        for (int tri : around) {
            int t[3] = {m_tris[std::size_t(3 * tri)], m_tris[std::size_t(3 * tri + 1)], m_tris[std::size_t(3 * tri + 2)]};
            unlink(tri);
            m_dead[std::size_t(tri)] = 1;
            // The corner opposite the split edge.
            int o = 0;
            while (t[o] == a || t[o] == b)
                ++o;
            const int x = t[(o + 1) % 3], y = t[(o + 2) % 3];
            addTriangle(t[o], x, m);
            addTriangle(t[o], m, y);
        }
    }

    // The angle at corner c of the triangle (a, b, c), in the parameter
    // space.
    double angleAt(int a, int b, int c) const
    {
        const FaceVertex &p = m_vertices[std::size_t(a)], &q = m_vertices[std::size_t(b)],
                         &r = m_vertices[std::size_t(c)];
        const double ux = p.u - r.u, uy = p.v - r.v, vx = q.u - r.u, vy = q.v - r.v;
        const double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
        if (!(lu > 0) || !(lv > 0))
            return 0;
        return std::acos(std::clamp((ux * vx + uy * vy) / (lu * lv), -1.0, 1.0));
    }

    // Delaunay flips in the parameter space: an inner edge whose two
    // opposite angles add up to more than a half turn is replaced by the
    // other diagonal. Without them, long thin triangles would fold across
    // the surface and their area would not approach the surface's.
    void flip()
    {
        // The edges that triangles made since the last call; the cap bounds
        // the work where flips would go round.
        std::size_t budget = 4 * m_dirty.size() + 64;
        while (!m_dirty.empty() && budget-- > 0) {
            const std::uint64_t key = m_dirty.back();
            m_dirty.pop_back();
            const auto it = m_edges.find(key);
            if (it == m_edges.end() || it->second.size() != 2)
                continue;
            const int t1 = it->second[0], t2 = it->second[1];
            const int a = int(key >> 32), b = int(key & 0xFFFFFFFFu);
            const int c = opposite(t1, a, b), d = opposite(t2, a, b);
            if (c < 0 || d < 0 || c == d)
                continue;
            if (!inCircle(a, b, c, d))
                continue;
            if (area2(c, d, a) * area2(c, d, b) >= 0 || thin(c, d, a) || thin(d, c, b) || hasEdge(c, d))
                continue;
            for (int t : {t1, t2}) {
                unlink(t);
                m_dead[std::size_t(t)] = 1;
            }
            addTriangle(c, d, a);
            addTriangle(d, c, b);
        }
        m_dirty.clear();
    }

    // Whether d lies inside the circle through a, b and c (in the parameter
    // space), by more than rounding: the two angles opposite the edge (a, b)
    // then add up to more than a half turn.
    bool inCircle(int a, int b, int c, int d) const
    {
        const FaceVertex &A = m_vertices[std::size_t(a)], &B = m_vertices[std::size_t(b)],
                         &C = m_vertices[std::size_t(c)], &D = m_vertices[std::size_t(d)];
        const double adx = A.u - D.u, ady = A.v - D.v, bdx = B.u - D.u, bdy = B.v - D.v;
        const double cdx = C.u - D.u, cdy = C.v - D.v;
        const double al = adx * adx + ady * ady, bl = bdx * bdx + bdy * bdy, cl = cdx * cdx + cdy * cdy;
        const double det = adx * (bdy * cl - cdy * bl) - ady * (bdx * cl - cdx * bl) + al * (bdx * cdy - cdx * bdy);
        const double size = std::abs(adx) * (std::abs(bdy) * cl + std::abs(cdy) * bl) +
                            std::abs(ady) * (std::abs(bdx) * cl + std::abs(cdx) * bl) +
                            al * (std::abs(bdx * cdy) + std::abs(cdx * bdy));
        const double orient = area2(a, b, c);
        return (orient > 0 ? det : -det) > 1e-9 * size;
    }

    bool hasEdge(int a, int b) const
    {
        const auto it = m_edges.find(edgeKey(a, b));
        return it != m_edges.end() && !it->second.empty();
    }

    int opposite(int tri, int a, int b) const
    {
        for (int k = 0; k < 3; ++k) {
            const int v = m_tris[std::size_t(3 * tri + k)];
            if (v != a && v != b)
                return v;
        }
        return -1;
    }

    // A triangle with no area in the parameter space (three points of one
    // straight trim line, which the tessellator may join) still has an
    // area on the surface, covering nothing. Its middle point goes into the
    // long edge instead: the triangle across that edge is split there.
    void dropSlivers()
    {
        for (int pass = 0; pass < 4; ++pass) {
            bool changed = false;
            // The triangles a pass makes wait for the next one: in a loop
            // of points that all but lie on one line, each mend can make
            // another sliver.
            const std::size_t end = m_dead.size();
            for (std::size_t t = 0; t < end; ++t) {
                if (m_dead[t])
                    continue;
                const int v[3] = {m_tris[3 * t], m_tris[3 * t + 1], m_tris[3 * t + 2]};
                if (area2(v[0], v[1], v[2]) != 0.0)
                    continue;
                // The middle corner: the one with the widest angle.
                int k = 0;
                double widest = -1;
                for (int i = 0; i < 3; ++i) {
                    const double a = angleAt(v[(i + 1) % 3], v[(i + 2) % 3], v[i]);
                    if (a > widest) {
                        widest = a;
                        k = i;
                    }
                }
                const int q = v[k], p = v[(k + 1) % 3], r = v[(k + 2) % 3];
                const auto it = m_edges.find(edgeKey(p, r));
                if (it == m_edges.end() || it->second.size() != 2)
                    continue;
                const int other = it->second[0] == int(t) ? it->second[1] : it->second[0];
                const int x = opposite(other, p, r);
                if (x < 0 || x == q)
                    continue;
                for (int dead : {int(t), other}) {
                    unlink(dead);
                    m_dead[std::size_t(dead)] = 1;
                }
                addTriangle(p, q, x);
                addTriangle(q, r, x);
                changed = true;
            }
            if (!changed)
                return;
        }
    }

    // False when the vertex cap stopped it.
    bool refine()
    {
        dropSlivers();
        flip();
        // The worst edge of each pass. Refinement that follows the surface
        // at least halves it within a few passes; where it stays (a loop that
        // overlaps itself, whose splits only move along it) refinement stops.
        std::vector<double> worst;
        for (int pass = 0; pass < 16 && m_vertices.size() < kMaxFaceVertices; ++pass) {
            std::vector<std::pair<double, std::uint64_t>> todo;
            for (const auto& [key, tris] : m_edges) {
                if (tris.size() != 2 || m_fineEdges.count(key))
                    continue;
                const int a = int(key >> 32), b = int(key & 0xFFFFFFFFu);
                const double n = need(a, b);
                if (n > 0)
                    todo.push_back({n, key});
                else
                    m_fineEdges.insert(key);
            }
            // Triangles whose edges are fine but whose middle leaves the
            // surface split their longest inner edge.
            for (std::size_t t = m_checkedTris; t < m_dead.size(); ++t) {
                if (m_dead[t])
                    continue;
                const int i = m_tris[3 * t], j = m_tris[3 * t + 1], k = m_tris[3 * t + 2];
                const FaceVertex &p = m_vertices[std::size_t(i)], &q = m_vertices[std::size_t(j)],
                                 &r = m_vertices[std::size_t(k)];
                const P3 c = p3(m_surface.Evaluate((p.u + q.u + r.u) / 3, (p.v + q.v + r.v) / 3));
                const P3 &A = point(i), &B = point(j), &C = point(k);
                const P3 centre{(A.x + B.x + C.x) / 3, (A.y + B.y + C.y) / 3, (A.z + B.z + C.z) / 3};
                if (len(sub(c, centre)) <= m_lim.chord)
                    continue;
                // (Triangles before m_checkedTris were fine or are gone.)
                std::uint64_t best = 0;
                double bestLen = -1;
                for (int e = 0; e < 3; ++e) {
                    const int a = m_tris[3 * t + e], b = m_tris[3 * t + (e + 1) % 3];
                    const std::uint64_t key = edgeKey(a, b);
                    const double l = len(sub(point(a), point(b)));
                    const auto found = m_edges.find(key);
                    if (found != m_edges.end() && found->second.size() == 2 && l > bestLen) {
                        bestLen = l;
                        best = key;
                    }
                }
                if (bestLen >= 0)
                    todo.push_back({bestLen, best});
            }
            m_checkedTris = m_dead.size();
            if (todo.empty())
                return true;
            std::sort(todo.begin(), todo.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
            worst.push_back(todo.front().first);
            if (worst.size() > 3 && worst.back() >= 0.9 * worst[worst.size() - 4])
                return true;
            for (const auto& [n, key] : todo) {
                if (m_vertices.size() >= kMaxFaceVertices)
                    break;
                split(int(key >> 32), int(key & 0xFFFFFFFFu));
            }
            flip();
        }
        return m_vertices.size() < kMaxFaceVertices;
    }

    const IwSurface& m_surface;
    const Limits& m_lim;
    Mesh& m_mesh;
    std::vector<FaceVertex> m_vertices;
    std::vector<int> m_tris;
    std::vector<char> m_dead;
    std::unordered_map<std::uint64_t, EdgeTris> m_edges;
    // Edges and triangles already found to follow the surface: a split
    // makes new ones, which the next pass checks.
    std::unordered_set<std::uint64_t> m_fineEdges;
    std::vector<std::uint64_t> m_dirty;
    std::size_t m_checkedTris = 0;
    bool m_capped = false;
};

// The use of an edge that samples it: the first use in a loop of a face
// with a surface.
struct Use {
    const IwEdgeuse* use = nullptr;
    const IwSurface* surface = nullptr;
};

} // namespace

bool NoxTessellateBrep(const IwBrep& brep, const NoxTessDriver& settings, NoxFaceSetData& out,
                       std::size_t* dropped)
{
    out.clear();
    if (dropped)
        *dropped = 0;
    IwTA<IwFace*> faces;
    brep.GetFaces(faces);
    // The B-rep's size from a grid over each face's domain.
    P3 lo{INFINITY, INFINITY, INFINITY}, hi{-INFINITY, -INFINITY, -INFINITY};
    for (unsigned long f = 0; f < faces.GetSize(); ++f) {
        const IwSurface* s = faces[f]->GetSurface();
        if (!s)
            continue;
        const IwExtent2d& d = faces[f]->GetUVDomain();
        for (int i = 0; i <= 8; ++i)
            for (int j = 0; j <= 8; ++j) {
                const P3 p = p3(s->Evaluate(d.u.min + (d.u.max - d.u.min) * i / 8, d.v.min + (d.v.max - d.v.min) * j / 8));
                lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
                hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
            }
    }
    const double size = std::isfinite(lo.x) ? len(sub(hi, lo)) : 0.0;
    Limits lim;
    const float chord = settings.getSMLib().tolerances[0], longest = settings.getSMLib().tolerances[1];
    lim.chord = chord > 0 && std::isfinite(chord) ? chord : size / 1000;
    if (!(lim.chord > 0))
        lim.chord = 1e-6;
    // A tolerance far below the B-rep's size would make millions of points.
    lim.chord = std::max(lim.chord, size * 1e-5);
    if (longest > 0 && std::isfinite(longest))
        lim.maxEdge = std::max(double(longest), size * 1e-4);

    Mesh mesh;
    std::unordered_map<const IwVertex*, int> vertexPoints;
    auto vertexPoint = [&](const IwVertex* v, const P3& fallback) {
        if (!v)
            return mesh.add(fallback);
        auto it = vertexPoints.find(v);
        if (it != vertexPoints.end())
            return it->second;
        const int i = mesh.add(p3(v->GetPoint()));
        vertexPoints.emplace(v, i);
        return i;
    };

    // Faces by loop, to find the surface an edge use lies on.
    std::unordered_map<const IwLoopuse*, const IwFace*> loopFace;
    for (unsigned long f = 0; f < faces.GetSize(); ++f) {
        IwTA<IwLoopuse*> loops;
        faces[f]->GetLoopuses(loops);
        for (unsigned long l = 0; l < loops.GetSize(); ++l)
            loopFace.emplace(loops[l], faces[f]);
    }
    auto onSurface = [&](const IwEdgeuse& u) {
        CurveOnSurface c;
        const auto it = loopFace.find(u.GetLoopuse());
        if (!u.GetUVTrimCurve() || it == loopFace.end() || !it->second->GetSurface())
            return c;
        c.curve = u.GetUVTrimCurve();
        c.surface = it->second->GetSurface();
        // From the edge's start to its end.
        c.forward = (u.GetOrientation() == IW_OT_SAME) == u.RunsAlongEdge();
        return c;
    };

    std::unordered_map<const IwEdge*, EdgeSamples> edgeSamples;
    auto samplesOf = [&](const IwEdgeuse& u) -> const EdgeSamples* {
        const IwEdge* e = u.GetEdge();
        if (!e)
            return nullptr;
        auto it = edgeSamples.find(e);
        if (it != edgeSamples.end())
            return &it->second;
        const CurveOnSurface c = onSurface(u);
        if (!c.curve)
            return nullptr;
        EdgeSamples s;
        const P3 a = c.at(0), b = c.at(1);
        s.fractions.push_back(0);
        subdivide(c, lim, 0, 1, a, b, 0, s.fractions);
        s.fractions.push_back(1);
        // A closed edge needs points of its own to bound anything.
        if (e->GetStartVertex() == e->GetEndVertex() && s.fractions.size() < 4)
            s.fractions = {0, 0.25, 0.5, 0.75, 1};
        for (std::size_t i = 0; i < s.fractions.size(); ++i) {
            if (i == 0)
                s.points.push_back(vertexPoint(e->GetStartVertex(), a));
            else if (i + 1 == s.fractions.size())
                s.points.push_back(e->GetStartVertex() == e->GetEndVertex() && e->GetStartVertex()
                                       ? s.points.front()
                                       : vertexPoint(e->GetEndVertex(), b));
            else
                s.points.push_back(mesh.add(c.at(s.fractions[i])));
        }
        return &edgeSamples.emplace(e, std::move(s)).first->second;
    };

    // One face's triangles into mesh; true when the vertex cap stopped its
    // refinement.
    auto meshFace = [&](const IwFace& face) {
        const IwSurface* surface = face.GetSurface();
        if (!surface)
            return false;
        FaceMesher mesher(*surface, lim, mesh);
        std::vector<std::vector<int>> loops;
        IwTA<IwLoopuse*> loopuses;
        face.GetLoopuses(loopuses);
        for (unsigned long l = 0; l < loopuses.GetSize(); ++l) {
            IwTA<IwEdgeuse*> uses;
            loopuses[l]->GetEdgeuses(uses);
            std::vector<int> loop;
            for (unsigned long i = 0; i < uses.GetSize(); ++i) {
                const IwEdgeuse& u = *uses[i];
                const EdgeSamples* s = samplesOf(u);
                const CurveOnSurface c = onSurface(u);
                if (!s || !c.curve)
                    continue;
                // In loop direction, leaving out the last point: the next
                // use starts there.
                const std::size_t n = s->fractions.size();
                for (std::size_t k = 0; k + 1 < n; ++k) {
                    const std::size_t j = u.RunsAlongEdge() ? k : n - 1 - k;
                    const P3 uv = c.uv(s->fractions[j]);
                    loop.push_back(mesher.addVertex(uv.x, uv.y, s->points[j]));
                }
            }
            loops.push_back(std::move(loop));
        }
        if (loops.empty()) {
            // A face without loops covers its whole domain.
            const IwExtent2d& d = face.GetUVDomain();
            const double corner[5][2] = {{d.u.min, d.v.min}, {d.u.max, d.v.min}, {d.u.max, d.v.max}, {d.u.min, d.v.max},
                                         {d.u.min, d.v.min}};
            std::vector<int> loop;
            std::vector<int> cornerPoints;
            for (int k = 0; k < 4; ++k)
                cornerPoints.push_back(mesh.add(p3(surface->Evaluate(corner[k][0], corner[k][1]))));
            for (int k = 0; k < 4; ++k) {
                IwBSplineCurve* side = nullptr;
                IwBSplineCurve::CreateLineSegment(brep.GetContext(), 2, {corner[k][0], corner[k][1], 0},
                                                  {corner[k + 1][0], corner[k + 1][1], 0}, side);
                if (!side)
                    continue;
                CurveOnSurface c{side, surface, true};
                std::vector<double> fr{0};
                subdivide(c, lim, 0, 1, c.at(0), c.at(1), 0, fr);
                for (std::size_t i = 0; i < fr.size(); ++i) {
                    const P3 uv = c.uv(fr[i]);
                    loop.push_back(mesher.addVertex(uv.x, uv.y, i == 0 ? cornerPoints[std::size_t(k)] : mesh.add(c.at(fr[i]))));
                }
                delete side;
            }
            loops.push_back(std::move(loop));
        }
        mesher.run(loops, face.GetOrientation() == IW_OT_OPPOSITE);
        return mesher.capped();
    };

    // Tolerances a face's vertex cap cannot meet are loosened for the whole
    // B-rep, edges included, until every face meets them. Refinement the cap
    // cuts off leaves a finely sampled boundary around a coarse inside, and
    // the long thin triangles between them stray from the surface: the
    // sphere patch at a tenth of its default chord height came out 0.1%
    // short of its area, and at a hundredth 1.5% over it.
    for (int loosened = 0;; ++loosened) {
        bool capped = false;
        for (unsigned long f = 0; f < faces.GetSize(); ++f)
            capped = meshFace(*faces[f]) || capped;
        if (!capped || loosened == kMaxLoosenings)
            break;
        mesh = Mesh();
        vertexPoints.clear();
        edgeSamples.clear();
        lim.chord *= 2;
        lim.maxEdge *= 2;
    }
    // Only the points the triangles use, in their order of first use. A
    // surface can put points out of a float's range (or nowhere, where its
    // weights cancel): their triangles are left out.
    std::vector<int> remap(mesh.points.size(), -1);
    PyxArray<Vector3f>& points = out.getPoints();
    PyxArray<int>& indices = out.getIndices();
    auto fits = [&](int i) {
        const P3& p = mesh.points[std::size_t(i)];
        return std::isfinite(float(p.x)) && std::isfinite(float(p.y)) && std::isfinite(float(p.z));
    };
    for (std::size_t t = 0; t + 2 < mesh.triangles.size(); t += 3) {
        const int* corner = &mesh.triangles[t];
        if (!fits(corner[0]) || !fits(corner[1]) || !fits(corner[2])) {
            if (dropped)
                ++*dropped;
            continue;
        }
        for (int k = 0; k < 3; ++k) {
            const int i = corner[k];
            if (remap[std::size_t(i)] < 0) {
                remap[std::size_t(i)] = points.getSize();
                const P3& p = mesh.points[std::size_t(i)];
                points.add(Vector3f(float(p.x), float(p.y), float(p.z)));
            }
            indices.add(remap[std::size_t(i)]);
        }
    }
    if (indices.empty()) {
        out.clear();
        return false;
    }
    const int n = indices.getSize() / 3;
    PyxArray<int>& faceLoops = out.getFaceLoops();
    PyxArray<int>& loopStarts = out.getLoopStarts();
    for (int t = 0; t <= n; ++t) {
        faceLoops.add(t);
        loopStarts.add(3 * t);
    }
    return true;
}
