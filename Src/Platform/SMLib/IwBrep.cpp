/*
 * Stores a boundary representation as flat arrays of heap-held records that name one another by
 * index, with -1 for none. Checked data enters through MakeTopologyFromData, and new faces enter
 * through CreateFaceFromSurface and MakeFaceWithCurves; FromBrep and CopyTo carry the model out
 * again. Accessors turn indices into pointers using the owner pointers and reverse lists that
 * relink() builds, so a change to faces, edges or their uses must be followed by relink(). New
 * faces start with vertices and edges of their own, and SewFaces joins them by merging vertices
 * first and pairing edges afterwards.
 */
#include "IwBrep.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <unordered_map>

namespace {

template <class T>
bool inRange(std::int32_t i, const std::vector<T>& v)
{
    return i >= 0 && std::size_t(i) < v.size();
}

// Only -1 stands for "none"; any other negative index is refused like one past the end.
template <class T>
bool noneOrInRange(std::int32_t i, const std::vector<T>& v)
{
    return i == -1 || inRange(i, v);
}

bool finite(const double* v, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

// Keeping each index below the limit also bounds the table size worked out from the largest index
// plus one.
bool attributesFit(const std::vector<std::uint32_t>& a)
{
    for (std::uint32_t i : a)
        if (i >= kIwMaxAttributes)
            return false;
    return true;
}

bool topologyFits(const IwTopologyData& t)
{
    return attributesFit(t.attributes);
}

double distance(const IwPoint3d& a, const IwPoint3d& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// Distance from p to the polyline q.
double distanceToPolyline(const IwPoint3d& p, const std::vector<IwPoint3d>& q)
{
    // Infinity survives when q is empty, so such a polyline is farther away than any finite
    // tolerance.
    double best = INFINITY;
    for (std::size_t i = 0; i + 1 < q.size(); ++i) {
        const IwPoint3d& a = q[i];
        const IwPoint3d& b = q[i + 1];
        const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
        const double len2 = dx * dx + dy * dy + dz * dz;
        // Projects p onto the segment's line as a fraction of its length, and a zero-length
        // segment uses its start. With a = (0,0,0), b = (4,0,0) and p = (1,3,0), t is 4/16 = 0.25,
        // the nearest point is (1,0,0) and the distance is 3.
        double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy + (p.z - a.z) * dz) / len2 : 0.0;
        // Without the clamp, a point beyond an end would be measured to the extended line instead
        // of to the end point.
        t = std::clamp(t, 0.0, 1.0);
        best = std::min(best, distance(p, {a.x + t * dx, a.y + t * dy, a.z + t * dz}));
    }
    // A single point forms no segment, so the loop above never ran and the distance is taken
    // directly.
    if (q.size() == 1)
        best = distance(p, q[0]);
    return best;
}

// Which records claim each index: a record may be claimed once.
bool claim(std::vector<char>& claimed, std::int32_t first, std::int32_t count)
{
    // An empty range may start at -1, but a range with records may not. The sum is taken in 64
    // bits so a large first and count cannot overflow. For 5 records, first 3 with count 2 ends at
    // 5 and fits, while count 3 ends at 6 and fails.
    if (count < 0 || first < -1 || (count > 0 && first < 0) ||
        std::int64_t(first) + count > std::int64_t(claimed.size()))
        return false;
    // A failure part way leaves the earlier marks set, which does no harm because the callers then
    // reject the whole data set.
    for (std::int32_t i = 0; i < count; ++i) {
        if (claimed[std::size_t(first + i)])
            return false;
        claimed[std::size_t(first + i)] = 1;
    }
    return true;
}

// The checks of MakeTopologyFromData: every index names a record of its
// kind, every range lies inside its array and is claimed once, and every
// number the topology computes with is finite.
bool dataHolds(const IwBrepData& d)
{
    if (!noneOrInRange(d.infiniteRegion, d.regions) || !std::isfinite(d.tolerance) || d.tolerance < 0 ||
        !attributesFit(d.attributes) || !finite(d.legacy, 3))
        return false;
    // Claims stop two regions from owning the same shell; a shell that no region lists still
    // passes.
    std::vector<char> shellClaimed(d.shells.size());
    for (const IwRegionData& r : d.regions)
        if (!topologyFits(r) || !claim(shellClaimed, r.firstShell, r.shellCount))
            return false;
    for (const IwShellData& s : d.shells) {
        if (!topologyFits(s))
            return false;
        // The kind selects which index is meaningful, and only that one is checked here. Code that
        // reads such a field must therefore test the kind first.
        if (s.kind == 0 && !noneOrInRange(s.faceuseGroup, d.shellFaceuses))
            return false;
        if (s.kind == 1 && !noneOrInRange(s.edgeuse, d.edgeuses))
            return false;
        if (s.kind == 2 && !noneOrInRange(s.vertex, d.vertices))
            return false;
    }
    // List entries must name real records. Here -1 is not accepted, because readers of the lists
    // use the entries without testing them.
    for (const auto& group : d.shellFaceuses)
        for (std::int32_t i : group)
            if (!inRange(i, d.faceuses))
                return false;
    // GetFace, GetLoopuses and relink() index with face directly, so a face use without a face
    // cannot be let in.
    for (const IwFaceuseData& u : d.faceuses)
        if (!topologyFits(u) || !inRange(u.face, d.faces))
            return false;
    std::vector<char> loopClaimed(d.loops.size());
    for (const IwFaceData& f : d.faces)
        if (!topologyFits(f) || !noneOrInRange(f.surface, d.surfaces) || !std::isfinite(f.tolerance) ||
            !finite(&f.domain.u.min, 1) || !finite(&f.domain.u.max, 1) || !finite(&f.domain.v.min, 1) ||
            !finite(&f.domain.v.max, 1) || !claim(loopClaimed, f.firstLoop, f.loopCount))
            return false;
    // For each edge-use group, the loop that owns it, or -1 while no loop has named it. It is
    // filled here and compared with the edge uses' own loop index below.
    std::vector<std::int32_t> groupLoop(d.loopEdgeuses.size(), -1);
    for (std::size_t l = 0; l < d.loops.size(); ++l) {
        const IwLoopData& loop = d.loops[l];
        if (!topologyFits(loop) || !attributesFit(loop.attributes2) || !attributesFit(loop.attributes3))
            return false;
        if (loop.kind == 0) {
            if (!noneOrInRange(loop.edgeuseGroup, d.loopEdgeuses))
                return false;
            if (loop.edgeuseGroup >= 0) {
                // A group belongs to one loop at most, since its edge uses can name only one loop
                // back.
                if (groupLoop[std::size_t(loop.edgeuseGroup)] != -1)
                    return false;
                groupLoop[std::size_t(loop.edgeuseGroup)] = std::int32_t(l);
            }
        }
        if (loop.kind == 1 && !noneOrInRange(loop.vertex, d.vertices))
            return false;
    }
    // An edge use may appear once across all the groups, so it has one place in one loop.
    std::vector<char> edgeuseClaimed(d.edgeuses.size());
    for (std::size_t g = 0; g < d.loopEdgeuses.size(); ++g)
        for (std::int32_t i : d.loopEdgeuses[g]) {
            if (!inRange(i, d.edgeuses) || edgeuseClaimed[std::size_t(i)])
                return false;
            edgeuseClaimed[std::size_t(i)] = 1;
            // An edge use listed by a loop names that loop.
            if (groupLoop[g] != -1 && d.edgeuses[std::size_t(i)].loop != groupLoop[g])
                return false;
        }
    for (std::size_t i = 0; i < d.edgeuses.size(); ++i) {
        const IwEdgeuseData& e = d.edgeuses[i];
        if (!topologyFits(e) || !attributesFit(e.attributes2) || !noneOrInRange(e.uvCurve, d.curves2d))
            return false;
        switch (e.kind) {
        case 0:
            // An edge use in a loop must have a real edge, which MakeTopologyFromData later
            // dereferences untested. The twin may be missing but may not be the use itself.
            if (!inRange(e.edge, d.edges) || !noneOrInRange(e.loop, d.loops) || !noneOrInRange(e.twin, d.edgeuses) ||
                e.twin == std::int32_t(i))
                return false;
            break;
        case 1:
        case 3:
            if (!noneOrInRange(e.vertex, d.vertices) || !noneOrInRange(e.loop, d.loops))
                return false;
            break;
        case 2:
            if (!inRange(e.edge, d.edges) || !noneOrInRange(e.shell, d.shells))
                return false;
            break;
        default:
            break;
        }
    }
    for (const IwEdgeData& e : d.edges)
        if (!topologyFits(e) || !noneOrInRange(e.startVertex, d.vertices) || !noneOrInRange(e.endVertex, d.vertices) ||
            !noneOrInRange(e.curve, d.curves3d) || !std::isfinite(e.tolerance) || !std::isfinite(e.interval.min) ||
            !std::isfinite(e.interval.max))
            return false;
    // Covers the three coordinates and the fourth number, where addVertex stores the tolerance.
    for (const IwVertexData& v : d.vertices)
        if (!topologyFits(v) || !finite(v.point, 4))
            return false;
    // Null geometry is refused because cloning and the attribute count call through these pointers
    // without a test.
    for (const auto& c : d.curves2d)
        if (!c || !attributesFit(c->attributes()))
            return false;
    for (const auto& c : d.curves3d)
        if (!c || !attributesFit(c->attributes()))
            return false;
    for (const auto& s : d.surfaces)
        if (!s || !attributesFit(s->attributes()))
            return false;
    return true;
}

// Replaces the contents of the target with new objects, filling only the Data base part of each.
// Owner pointers and indices held by Obj are not set until relink() runs, and pointers to the
// former objects become invalid.
template <class Obj, class Data>
void copyRecords(const std::vector<Data>& from, std::vector<std::unique_ptr<Obj>>& to)
{
    to.clear();
    to.reserve(from.size());
    for (const Data& d : from) {
        auto o = std::make_unique<Obj>();
        static_cast<Data&>(*o) = d;
        to.push_back(std::move(o));
    }
}

// The reverse of copyRecords: keeps the plain data and drops whatever Obj adds, such as the link
// to its brep.
template <class Data, class Obj>
void sliceRecords(const std::vector<std::unique_ptr<Obj>>& from, std::vector<Data>& to)
{
    to.clear();
    to.reserve(from.size());
    for (const auto& o : from)
        to.push_back(static_cast<const Data&>(*o));
}

// Makes deep copies in the same order, so indices into the old list fit the new one. Entries must
// not be null.
template <class T>
std::vector<std::unique_ptr<T>> cloneAll(const std::vector<std::unique_ptr<T>>& from)
{
    std::vector<std::unique_ptr<T>> to;
    to.reserve(from.size());
    for (const auto& o : from)
        to.push_back(o->Clone());
    return to;
}

// Carries a running maximum through several lists: {2, 5} from 0 gives 6, and {3} after that
// leaves it at 6.
std::uint32_t largestPlusOne(const std::vector<std::uint32_t>& a, std::uint32_t so_far)
{
    for (std::uint32_t i : a)
        so_far = std::max(so_far, i + 1);
    return so_far;
}

} // namespace

// The geometry lists hold unique pointers and cannot be copied member by member, so they are
// cloned. The copy shares no curve or surface with its source.
IwBrepData::IwBrepData(const IwBrepData& o)
    : attributes(o.attributes), tolerance(o.tolerance), infiniteRegion(o.infiniteRegion), regions(o.regions),
      shells(o.shells), shellFaceuses(o.shellFaceuses), faceuses(o.faceuses), faces(o.faces), loops(o.loops),
      loopEdgeuses(o.loopEdgeuses), edgeuses(o.edgeuses), edges(o.edges), vertices(o.vertices),
      curves2d(cloneAll(o.curves2d)), curves3d(cloneAll(o.curves3d)), surfaces(cloneAll(o.surfaces))
{
    std::copy(o.legacy, o.legacy + 3, legacy);
    std::copy(o.flags, o.flags + 2, flags);
}

// Builds the full copy first, so an exception while cloning leaves the target as it was. The
// second step relies on a declared move assignment; without one it would call this operator again
// without end.
IwBrepData& IwBrepData::operator=(const IwBrepData& o)
{
    if (this != &o) {
        IwBrepData copy(o);
        *this = std::move(copy);
    }
    return *this;
}

// The smallest attribute table that holds every index used by the brep, its records and its
// geometry; it is 0 when no index is used. It reads the curves and surfaces, so it has to run
// before they are moved away.
std::uint32_t IwBrepData::attributeTableSize() const
{
    std::uint32_t n = largestPlusOne(attributes, 0);
    auto each = [&n](const auto& records) {
        for (const auto& r : records)
            n = largestPlusOne(r.attributes, n);
    };
    each(regions);
    each(shells);
    each(faceuses);
    each(faces);
    each(loops);
    each(edgeuses);
    each(edges);
    each(vertices);
    for (const IwLoopData& l : loops)
        n = largestPlusOne(l.attributes3, largestPlusOne(l.attributes2, n));
    for (const IwEdgeuseData& e : edgeuses)
        n = largestPlusOne(e.attributes2, n);
    for (const auto* list : {&curves2d, &curves3d})
        for (const auto& c : *list)
            n = largestPlusOne(c->attributes(), n);
    for (const auto& s : surfaces)
        n = largestPlusOne(s->attributes(), n);
    return n;
}

// Overwrites all of out with an independent snapshot. Reverse lists and the attribute table size
// are left out because MakeTopologyFromData derives them again.
IwStatus IwBrepData::FromBrep(const IwBrep& b, IwBrepData& out)
{
    std::copy(b.m_legacy, b.m_legacy + 3, out.legacy);
    out.attributes = b.m_attributes;
    out.tolerance = b.m_tolerance;
    std::copy(b.m_flags, b.m_flags + 2, out.flags);
    out.infiniteRegion = b.m_infiniteRegion;
    sliceRecords(b.m_regions, out.regions);
    sliceRecords(b.m_shells, out.shells);
    out.shellFaceuses = b.m_shellFaceuses;
    sliceRecords(b.m_faceuses, out.faceuses);
    sliceRecords(b.m_faces, out.faces);
    sliceRecords(b.m_loops, out.loops);
    out.loopEdgeuses = b.m_loopEdgeuses;
    sliceRecords(b.m_edgeuses, out.edgeuses);
    sliceRecords(b.m_edges, out.edges);
    sliceRecords(b.m_vertices, out.vertices);
    out.curves2d = cloneAll(b.m_curves2d);
    out.curves3d = cloneAll(b.m_curves3d);
    out.surfaces = cloneAll(b.m_surfaces);
    return IW_SUCCESS;
}

// The brep keeps ownership of the vertex. Sewing can merge it away, so the pointer should not be
// kept across SewFaces.
IwVertex* IwEdge::GetStartVertex() const
{
    return startVertex >= 0 ? m_brep->m_vertices[std::size_t(startVertex)].get() : nullptr;
}

IwVertex* IwEdge::GetEndVertex() const
{
    return endVertex >= 0 ? m_brep->m_vertices[std::size_t(endVertex)].get() : nullptr;
}

IwCurve* IwEdge::GetCurve() const
{
    return curve >= 0 ? m_brep->m_curves3d[std::size_t(curve)].get() : nullptr;
}

// Reads the reverse list built by relink(), which covers both loop uses and kind 2 uses. After
// edges or uses change, the list is out of date until the next relink().
void IwEdge::GetEdgeuses(IwTA<IwEdgeuse*>& out) const
{
    out.RemoveAll();
    for (std::uint32_t i : m_brep->m_edgeEdgeuses[m_index])
        out.Add(m_brep->m_edgeuses[i].get());
}

IwCurve* IwEdgeuse::GetUVTrimCurve() const
{
    return uvCurve >= 0 ? m_brep->m_curves2d[std::size_t(uvCurve)].get() : nullptr;
}

// The kind test must come before the cast, since the stored curve may be of another type.
IwBSplineCurve* IwEdgeuse::GetUVTrimBSplineCurve() const
{
    IwCurve* c = GetUVTrimCurve();
    return c && c->IsKindOf(IW_BSPLINE_CURVE) ? static_cast<IwBSplineCurve*>(c) : nullptr;
}

// Only kinds 0 and 2 refer to an edge; kinds 1 and 3 refer to a vertex, so their edge field is not
// consulted.
IwEdge* IwEdgeuse::GetEdge() const
{
    return (kind == 0 || kind == 2) && edge >= 0 ? m_brep->m_edges[std::size_t(edge)].get() : nullptr;
}

IwEdgeuse* IwEdgeuse::GetTwin() const
{
    return kind == 0 && twin >= 0 ? m_brep->m_edgeuses[std::size_t(twin)].get() : nullptr;
}

// Kind 2 belongs to a shell instead of a loop.
IwLoopuse* IwEdgeuse::GetLoopuse() const
{
    return kind != 2 && loop >= 0 ? m_brep->m_loops[std::size_t(loop)].get() : nullptr;
}

// Keeps the order of the group. Loops of another kind, or without a group, give an empty list.
void IwLoopuse::GetEdgeuses(IwTA<IwEdgeuse*>& out) const
{
    out.RemoveAll();
    if (kind != 0 || edgeuseGroup < 0)
        return;
    for (std::int32_t i : m_brep->m_loopEdgeuses[std::size_t(edgeuseGroup)])
        out.Add(m_brep->m_edgeuses[std::size_t(i)].get());
}

// Loops are stored once on the face, so both of its sides return the same ones.
void IwFaceuse::GetLoopuses(IwTA<IwLoopuse*>& out) const
{
    m_brep->m_faces[std::size_t(face)]->GetLoopuses(out);
}

IwFace* IwFaceuse::GetFace() const
{
    return m_brep->m_faces[std::size_t(face)].get();
}

IwSurface* IwFace::GetSurface() const
{
    return surface >= 0 ? m_brep->m_surfaces[std::size_t(surface)].get() : nullptr;
}

IwBSplineSurface* IwFace::GetBSplineSurface() const
{
    IwSurface* s = GetSurface();
    return s && s->IsKindOf(IW_BSPLINE_SURFACE) ? static_cast<IwBSplineSurface*>(s) : nullptr;
}

// The order comes from relink(), which puts the face's own side before side 2.
void IwFace::GetFaceuses(IwTA<IwFaceuse*>& out) const
{
    out.RemoveAll();
    for (std::uint32_t i : m_brep->m_faceFaceuses[m_index])
        out.Add(m_brep->m_faceuses[i].get());
}

void IwFace::GetLoopuses(IwTA<IwLoopuse*>& out) const
{
    out.RemoveAll();
    for (std::int32_t i = 0; i < loopCount; ++i)
        out.Add(m_brep->m_loops[std::size_t(firstLoop + i)].get());
}

IwBrep::IwBrep(IwContext& ctx, double tolerance) : m_context(&ctx), m_tolerance(tolerance) {}

IwBrep::~IwBrep() = default;

// Rebuilds the derived links from the index fields and can be repeated at will. Owner pointers and
// edge indices come first, because the last loop calls GetEdge(), which needs the owner, and then
// reads the edge's index.
void IwBrep::relink()
{
    for (std::size_t i = 0; i < m_edges.size(); ++i) {
        m_edges[i]->m_brep = this;
        m_edges[i]->m_index = std::uint32_t(i);
    }
    for (auto& e : m_edgeuses)
        e->m_brep = this;
    for (auto& l : m_loops)
        l->m_brep = this;
    for (auto& u : m_faceuses)
        u->m_brep = this;
    for (std::size_t i = 0; i < m_faces.size(); ++i) {
        m_faces[i]->m_brep = this;
        m_faces[i]->m_index = std::uint32_t(i);
    }
    m_faceFaceuses.assign(m_faces.size(), {});
    for (std::size_t i = 0; i < m_faceuses.size(); ++i) {
        auto& uses = m_faceFaceuses[std::size_t(m_faceuses[i]->face)];
        // Its own side first.
        if (m_faceuses[i]->side == 2 || uses.empty())
            uses.push_back(std::uint32_t(i));
        else
            uses.insert(uses.begin(), std::uint32_t(i));
    }
    m_edgeEdgeuses.assign(m_edges.size(), {});
    for (std::size_t i = 0; i < m_edgeuses.size(); ++i)
        if (IwEdge* e = m_edgeuses[i]->GetEdge())
            m_edgeEdgeuses[e->m_index].push_back(std::uint32_t(i));
}

// Creates the region on first request, so later calls return the same one. The region lives on the
// heap and the pointer survives growth of the array.
IwRegion* IwBrep::GetInfiniteRegion()
{
    if (m_infiniteRegion < 0) {
        auto r = std::make_unique<IwRegion>();
        r->infinite = 1;
        m_infiniteRegion = std::int32_t(m_regions.size());
        m_regions.push_back(std::move(r));
    }
    return m_regions[std::size_t(m_infiniteRegion)].get();
}

void IwBrep::GetFaces(IwTA<IwFace*>& out) const
{
    out.RemoveAll();
    for (const auto& f : m_faces)
        out.Add(f.get());
}

// Counts edges with exactly one loop use. Edges used only by wires count as 0 uses and are not
// free, nor are edges shared by two or more loops: use counts of 1, 2 and 1 give 2. It depends on
// an up-to-date relink().
unsigned long IwBrep::GetNumFreeEdges() const
{
    unsigned long n = 0;
    for (const auto& uses : m_edgeEdgeuses) {
        int inLoops = 0;
        for (std::uint32_t i : uses)
            inLoops += m_edgeuses[i]->kind == 0;
        n += inLoops == 1;
    }
    return n;
}

// Appends without looking for an equal point; joining coincident vertices is left to
// mergeVertices.
std::int32_t IwBrep::addVertex(const IwPoint3d& p)
{
    auto v = std::make_unique<IwVertex>();
    v->point[0] = p.x;
    v->point[1] = p.y;
    v->point[2] = p.z;
    v->point[3] = m_tolerance;
    m_vertices.push_back(std::move(v));
    return std::int32_t(m_vertices.size() - 1);
}

// Finds the face-use list for new faces: the first shell of kind 0 in the infinite region, or a
// new shell when there is none.
IwStatus IwBrep::faceShell(std::int32_t& group)
{
    IwRegion& region = *GetInfiniteRegion();
    for (std::int32_t i = 0; i < region.shellCount; ++i) {
        IwShell& s = *m_shells[std::size_t(region.firstShell + i)];
        if (s.kind != 0)
            continue;
        // A face shell may come from data without a list, so it gets an empty one on demand.
        if (s.faceuseGroup < 0) {
            s.faceuseGroup = std::int32_t(m_shellFaceuses.size());
            m_shellFaceuses.emplace_back();
        }
        group = s.faceuseGroup;
        return IW_SUCCESS;
    }
    // The region's shells are a range: a new one can only join its end.
    if (region.shellCount > 0 && std::size_t(region.firstShell + region.shellCount) != m_shells.size())
        return IW_ERR_TOPOLOGY;
    if (region.shellCount == 0)
        region.firstShell = std::int32_t(m_shells.size());
    ++region.shellCount;
    auto s = std::make_unique<IwShell>();
    s->faceuseGroup = group = std::int32_t(m_shellFaceuses.size());
    m_shellFaceuses.emplace_back();
    m_shells.push_back(std::move(s));
    return IW_SUCCESS;
}

// Adds the face with its two sides and returns null if no shell can take it. The surface is
// cloned, so the caller keeps its own. The shell is chosen before any face record is added, so a
// refusal leaves no half-built face.
IwFace* IwBrep::addFace(const IwSurface& surface, const IwExtent2d& domain, IwOrTy orientation)
{
    std::int32_t group = -1;
    if (faceShell(group) != IW_SUCCESS)
        return nullptr;
    m_surfaces.push_back(surface.Clone());
    auto face = std::make_unique<IwFace>();
    face->domain = domain;
    face->tolerance = m_tolerance;
    face->surface = std::int32_t(m_surfaces.size() - 1);
    face->orientation = orientation;
    const std::int32_t index = std::int32_t(m_faces.size());
    m_faces.push_back(std::move(face));
    for (std::int32_t side = 1; side <= 2; ++side) {
        auto use = std::make_unique<IwFaceuse>();
        use->face = index;
        use->side = side;
        // Only side 1 is entered in the shell; side 2 exists as a record reachable through the
        // face.
        if (side == 1)
            m_shellFaceuses[std::size_t(group)].push_back(std::int32_t(m_faceuses.size()));
        m_faceuses.push_back(std::move(use));
    }
    relink();
    // The face is held by pointer, so this address stays valid when more faces are added.
    return m_faces.back().get();
}

// Adds the face with its domain but creates no loops, edges or vertices for it.
IwStatus IwBrep::CreateFaceFromSurface(const IwSurface* surface, const IwExtent2d& domain, IwFace*& out)
{
    out = nullptr;
    if (!surface)
        return IW_ERR_ARGUMENTS;
    out = addFace(*surface, domain, IW_OT_SAME);
    return out ? IW_SUCCESS : IW_ERR_TOPOLOGY;
}

// Builds a face whose loops come from parameter-space curves. loopCurveCounts splits the flat
// uvCurves list: counts {4, 1} take curves 0 to 3 for the first loop and curve 4 for the second.
// The unnamed parameters are not read. Arguments are checked before anything is added, so a
// refusal for bad arguments changes nothing.
IwStatus IwBrep::MakeFaceWithCurves(IwRegion*, const IwTA<unsigned long>& loopCurveCounts,
                                    const IwTA<IwBSplineCurve*>*, const IwTA<IwBSplineCurve*>& uvCurves,
                                    const IwTA<IwOrTy>& orientations, const IwTA<IwPoint3d>&,
                                    const IwSurface* surface, const IwExtent2d& domain, IwOrTy faceOrientation,
                                    IwFace*& out)
{
    out = nullptr;
    if (!surface || orientations.GetSize() != uvCurves.GetSize())
        return IW_ERR_ARGUMENTS;
    unsigned long long total = 0;
    for (unsigned long i = 0; i < loopCurveCounts.GetSize(); ++i) {
        if (loopCurveCounts[i] == 0)
            return IW_ERR_ARGUMENTS;
        total += loopCurveCounts[i];
    }
    // The counts must use up the curve list exactly, or the running index below would pass its end
    // or leave curves over. No counts and no curves also match, giving a face with zero loops.
    if (total != uvCurves.GetSize())
        return IW_ERR_ARGUMENTS;
    for (unsigned long i = 0; i < uvCurves.GetSize(); ++i)
        if (!uvCurves[i])
            return IW_ERR_ARGUMENTS;
    IwFace* face = addFace(*surface, domain, faceOrientation);
    if (!face)
        return IW_ERR_TOPOLOGY;
    // The face's loops are a range, so nothing else may append to m_loops until the loop below has
    // finished.
    face->firstLoop = std::int32_t(m_loops.size());
    face->loopCount = std::int32_t(loopCurveCounts.GetSize());
    const IwSurface& s = *m_surfaces[std::size_t(face->surface)];
    unsigned long next = 0;
    for (unsigned long i = 0; i < loopCurveCounts.GetSize(); ++i) {
        const std::int32_t loopIndex = std::int32_t(m_loops.size());
        auto loop = std::make_unique<IwLoopuse>();
        // The first loop given is taken as the outer boundary and the others as inner ones.
        loop->outer = i == 0;
        loop->edgeuseGroup = std::int32_t(m_loopEdgeuses.size());
        m_loopEdgeuses.emplace_back();
        for (unsigned long k = 0; k < loopCurveCounts[i]; ++k, ++next) {
            const IwBSplineCurve& c = *uvCurves[next];
            auto e = std::make_unique<IwEdgeuse>();
            e->kind = 0;
            e->loop = loopIndex;
            e->orientation = orientations[next];
            m_curves2d.push_back(c.Clone());
            e->uvCurve = std::int32_t(m_curves2d.size() - 1);
            IwPoint3d a, b;
            c.GetEnds(a, b);
            // An opposite orientation means the loop follows the curve backwards. Swapping the
            // ends makes the edge start where the loop enters it.
            if (orientations[next] == IW_OT_OPPOSITE)
                std::swap(a, b);
            auto edge = std::make_unique<IwEdge>();
            edge->tolerance = m_tolerance;
            edge->interval = c.GetNaturalInterval();
            // Every edge gets two vertices of its own, so a loop of three curves adds six.
            // Neighbouring edges share none until SewFaces merges them.
            edge->startVertex = addVertex(s.Evaluate(a.x, a.y));
            edge->endVertex = addVertex(s.Evaluate(b.x, b.y));
            e->edge = std::int32_t(m_edges.size());
            m_edges.push_back(std::move(edge));
            m_loopEdgeuses.back().push_back(std::int32_t(m_edgeuses.size()));
            m_edgeuses.push_back(std::move(e));
        }
        m_loops.push_back(std::move(loop));
    }
    // addFace linked the model before these loops and edges existed, so they need a second pass.
    relink();
    out = face;
    return IW_SUCCESS;
}

// Joins vertices within tolerance by union-find, then compacts the array and renumbers the
// references. Joining is transitive: points at 0, 0.9 and 1.8 with tolerance 1 become one vertex,
// though the outer two are 1.8 apart. The lowest index survives with its position unchanged.
void IwBrep::mergeVertices(double tolerance)
{
    const std::size_t n = m_vertices.size();
    if (n == 0)
        return;
    std::vector<std::uint32_t> parent(n);
    std::iota(parent.begin(), parent.end(), 0u);
    // Returns the group's root and shortens the path on the way, which keeps long chains cheap.
    auto find = [&parent](std::uint32_t i) {
        while (parent[i] != i)
            i = parent[i] = parent[parent[i]];
        return i;
    };
    // Spatial hash of cells one tolerance wide: a vertex meets the vertices
    // of its own and the 26 neighbouring cells.
    const double cell = std::max(tolerance, 1e-12);
    // The clamp keeps the quotient inside the range of the integer type. With cells of 0.5, x =
    // 1.2 gives floor(2.4) = 2.
    auto coord = [cell](double x) { return std::int64_t(std::clamp(std::floor(x / cell), -1e15, 1e15)); };
    auto key = [](std::int64_t x, std::int64_t y, std::int64_t z) {
        return std::uint64_t(x) * 0x9E3779B97F4A7C15ull ^ std::uint64_t(y) * 0xC2B2AE3D27D4EB4Full ^
               std::uint64_t(z) * 0x165667B19E3779F9ull;
    };
    std::unordered_multimap<std::uint64_t, std::uint32_t> buckets;
    std::vector<std::array<std::int64_t, 3>> cells(n);
    for (std::size_t i = 0; i < n; ++i) {
        const IwPoint3d p = m_vertices[i]->GetPoint();
        cells[i] = {coord(p.x), coord(p.y), coord(p.z)};
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dz = -1; dz <= 1; ++dz) {
                    const auto range = buckets.equal_range(key(cells[i][0] + dx, cells[i][1] + dy, cells[i][2] + dz));
                    for (auto it = range.first; it != range.second; ++it) {
                        const std::uint32_t j = it->second;
                        // Different cells can hash to the same key, so the stored coordinates
                        // decide whether this is the cell being looked for.
                        if (cells[j][0] != cells[i][0] + dx || cells[j][1] != cells[i][1] + dy ||
                            cells[j][2] != cells[i][2] + dz)
                            continue;
                        if (distance(p, m_vertices[j]->GetPoint()) <= tolerance) {
                            const std::uint32_t a = find(std::uint32_t(i)), b = find(j);
                            // The smaller root always becomes the parent, so a root is the lowest
                            // index of its group.
                            parent[std::max(a, b)] = std::min(a, b);
                        }
                    }
                }
        // Inserted after its own search, so a vertex never meets itself and each pair is tested
        // from the later vertex only.
        buckets.emplace(key(cells[i][0], cells[i][1], cells[i][2]), std::uint32_t(i));
    }
    // Maps old indices to new ones in two passes, roots first and then the members through their
    // root. With four vertices and 2 merged into 0, the result is {0, 1, 0, 2}.
    std::vector<std::int32_t> remap(n, -1);
    std::vector<std::unique_ptr<IwVertex>> kept;
    for (std::size_t i = 0; i < n; ++i)
        if (find(std::uint32_t(i)) == i) {
            remap[i] = std::int32_t(kept.size());
            kept.push_back(std::move(m_vertices[i]));
        }
    for (std::size_t i = 0; i < n; ++i)
        remap[i] = remap[find(std::uint32_t(i))];
    auto apply = [&remap](std::int32_t& v) {
        if (v >= 0)
            v = remap[std::size_t(v)];
    };
    for (auto& e : m_edges) {
        apply(e->startVertex);
        apply(e->endVertex);
    }
    // The vertex field counts only for the kinds that use it, so other kinds are left alone.
    for (auto& l : m_loops)
        if (l->kind == 1)
            apply(l->vertex);
    for (auto& s : m_shells)
        if (s->kind == 2)
            apply(s->vertex);
    for (auto& e : m_edgeuses)
        if (e->kind == 1 || e->kind == 3)
            apply(e->vertex);
    m_vertices = std::move(kept);
}

// Joins free edges of faces that run between the same two vertices and stay within tolerance of
// each other. It needs merged vertices and a fresh relink(), as it matches by vertex index and
// reads the reverse lists. Afterwards those lists are out of date, so the caller must relink
// again.
void IwBrep::pairEdges(double tolerance)
{
    // Inverts the faces' loop ranges, because sampling an edge use needs the surface of its face.
    std::vector<std::int32_t> loopFace(m_loops.size(), -1);
    for (std::size_t f = 0; f < m_faces.size(); ++f)
        for (std::int32_t i = 0; i < m_faces[f]->loopCount; ++i)
            loopFace[std::size_t(m_faces[f]->firstLoop + i)] = std::int32_t(f);

    // The one loop use of each edge that can still be paired, or -1.
    std::vector<std::int32_t> single(m_edges.size(), -1);
    for (std::size_t e = 0; e < m_edges.size(); ++e) {
        const auto& uses = m_edgeEdgeuses[e];
        if (uses.size() != 1)
            continue;
        const IwEdgeuse& u = *m_edgeuses[uses[0]];
        // A candidate needs a curve, a face with a surface and both end vertices, and must not
        // have a twin already.
        if (u.kind != 0 || u.twin >= 0 || !u.GetUVTrimCurve() || u.loop < 0 || loopFace[std::size_t(u.loop)] < 0 ||
            !m_faces[std::size_t(loopFace[std::size_t(u.loop)])]->GetSurface() || m_edges[e]->startVertex < 0 ||
            m_edges[e]->endVertex < 0)
            continue;
        single[e] = std::int32_t(uses[0]);
    }
    // Points along an edge use from its edge's start to its end.
    constexpr int kSamples = 32;
    auto samples = [&](std::uint32_t edgeuse) {
        const IwEdgeuse& u = *m_edgeuses[edgeuse];
        const IwCurve& c = *u.GetUVTrimCurve();
        const IwSurface& s = *m_faces[std::size_t(loopFace[std::size_t(u.loop)])]->GetSurface();
        const IwExtent1d r = c.GetNaturalInterval();
        // The curve is walked forwards when its orientation and the use's sense agree, and
        // backwards when just one is reversed. An opposite curve on a use that runs along its edge
        // starts at r.max.
        const bool forward = (u.GetOrientation() == IW_OT_SAME) == u.RunsAlongEdge();
        std::vector<IwPoint3d> pts;
        for (int i = 0; i <= kSamples; ++i) {
            const double f = double(forward ? i : kSamples - i) / kSamples;
            const IwPoint3d uv = c.Evaluate(r.min + f * (r.max - r.min));
            pts.push_back(s.Evaluate(uv.x, uv.y));
        }
        return pts;
    };
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> byVertices;
    for (std::size_t e = 0; e < m_edges.size(); ++e)
        if (single[e] >= 0) {
            const std::uint32_t a = std::uint32_t(m_edges[e]->startVertex), b = std::uint32_t(m_edges[e]->endVertex);
            // The smaller index goes in the high half, so edges 3 to 7 and 7 to 3 land in the same
            // group. Closed edges group under their one vertex.
            byVertices[std::uint64_t(std::min(a, b)) << 32 | std::max(a, b)].push_back(std::uint32_t(e));
        }
    std::vector<char> removed(m_edges.size());
    for (auto& [key, group] : byVertices) {
        std::vector<std::vector<IwPoint3d>> pts;
        for (std::uint32_t e : group)
            pts.push_back(samples(std::uint32_t(single[e])));
        std::vector<char> done(group.size());
        for (std::size_t i = 0; i < group.size(); ++i) {
            if (done[i])
                continue;
            for (std::size_t j = i + 1; j < group.size(); ++j) {
                if (done[j])
                    continue;
                double gap = 0;
                // Tests every fourth sample, nine points per edge, against the whole polyline of
                // the other, so direction and speed along the curve do not matter. Both ways are
                // needed, since one curve may lie close to a part of the other that then wanders
                // off. The loop stops once the gap is too large.
                for (std::size_t k = 0; k <= kSamples && gap <= tolerance; k += 4) {
                    gap = std::max(gap, distanceToPolyline(pts[i][k], pts[j]));
                    gap = std::max(gap, distanceToPolyline(pts[j][k], pts[i]));
                }
                if (gap > tolerance)
                    continue;
                // The earlier edge survives and takes over the later one's use. Edge indices stay
                // as they are until all groups are done, since the groups still refer to them.
                IwEdge& a = *m_edges[group[i]];
                const IwEdge& b = *m_edges[group[j]];
                IwEdgeuse& ua = *m_edgeuses[std::size_t(single[group[i]])];
                IwEdgeuse& ub = *m_edgeuses[std::size_t(single[group[j]])];
                // In loop direction ub starts where b starts when it runs
                // along b; along a when that is a's start. A closed edge
                // tells by its first sample past the start.
                bool alongA;
                if (a.startVertex != a.endVertex)
                    alongA = b.startVertex == a.startVertex;
                else
                    alongA = distance(pts[j][1], pts[i][1]) <= distance(pts[j][1], pts[i][kSamples - 1]);
                // The test above compared the two edges, while the sense belongs to the use, so a
                // use running against b flips the answer. If b starts at a's end and ub runs
                // against b, ub runs along a. The old sense has to be read before it is
                // overwritten.
                if (!ub.RunsAlongEdge())
                    alongA = !alongA;
                ub.edge = std::int32_t(group[i]);
                ub.sense = alongA ? 1 : 2;
                ub.twin = single[group[i]];
                ua.twin = single[group[j]];
                // The surviving edge's tolerance grows to cover the measured gap as well as both
                // former tolerances.
                a.tolerance = std::max({a.tolerance, b.tolerance, gap});
                removed[group[j]] = 1;
                done[i] = done[j] = 1;
                // An edge is paired once, with the first partner that fits rather than the closest
                // one.
                break;
            }
        }
    }
    // Closes the holes left by removed edges. Each of those had a single use, which already names
    // the surviving edge, so no use is left pointing at a removed one.
    std::vector<std::int32_t> remap(m_edges.size(), -1);
    std::vector<std::unique_ptr<IwEdge>> kept;
    for (std::size_t e = 0; e < m_edges.size(); ++e)
        if (!removed[e]) {
            remap[e] = std::int32_t(kept.size());
            kept.push_back(std::move(m_edges[e]));
        }
    for (auto& u : m_edgeuses)
        if ((u->kind == 0 || u->kind == 2) && u->edge >= 0)
            u->edge = remap[std::size_t(u->edge)];
    for (auto& s : m_shells)
        if (s->kind == 1 && s->edgeuse >= 0 && m_edgeuses[std::size_t(s->edgeuse)]->edge < 0)
            s->edgeuse = -1;
    m_edges = std::move(kept);
}

// Joins the faces where their borders coincide. NaN, infinite and negative tolerances are refused
// before anything changes.
IwStatus IwBrep::SewFaces(double tolerance)
{
    if (!std::isfinite(tolerance) || tolerance < 0)
        return IW_ERR_ARGUMENTS;
    // Edges are matched by vertex index, so vertices must be merged first. The relink between the
    // steps supplies the use lists that pairEdges reads, and the last one rebuilds them for the
    // free-edge count.
    mergeVertices(tolerance);
    relink();
    pairEdges(tolerance);
    relink();
    // With no free edges left, the face shells are marked closed. A model without edges also has a
    // count of 0, so it is excluded explicitly.
    if (GetNumFreeEdges() == 0 && !m_edges.empty())
        for (auto& s : m_shells)
            if (s->kind == 0)
                s->closed = 1;
    return IW_SUCCESS;
}

// Replaces the whole model with d, taking its curves and surfaces rather than copying them. A
// refusal leaves both sides unchanged. On success d keeps its records but its geometry lists are
// empty, so it cannot be loaded again as it is, and pointers to the brep's former records are
// invalid.
IwStatus IwBrep::MakeTopologyFromData(IwBrepData& d)
{
    if (!dataHolds(d))
        return IW_ERR_TOPOLOGY;
    std::copy(d.legacy, d.legacy + 3, m_legacy);
    m_attributes = d.attributes;
    m_tolerance = d.tolerance;
    std::copy(d.flags, d.flags + 2, m_flags);
    m_infiniteRegion = d.infiniteRegion;
    // Must precede the moves below, since the count also reads the attributes of the curves and
    // surfaces.
    m_attributeTableSize = d.attributeTableSize();
    copyRecords(d.regions, m_regions);
    copyRecords(d.shells, m_shells);
    m_shellFaceuses = d.shellFaceuses;
    copyRecords(d.faceuses, m_faceuses);
    copyRecords(d.faces, m_faces);
    copyRecords(d.loops, m_loops);
    m_loopEdgeuses = d.loopEdgeuses;
    copyRecords(d.edgeuses, m_edgeuses);
    copyRecords(d.edges, m_edges);
    copyRecords(d.vertices, m_vertices);
    m_curves2d = std::move(d.curves2d);
    m_curves3d = std::move(d.curves3d);
    m_surfaces = std::move(d.surfaces);
    // Parameter-space curves run over the interval of their edge, unless
    // the edge has a 3D curve that the interval belongs to.
    for (const auto& u : m_edgeuses) {
        if (u->kind != 0 || u->uvCurve < 0)
            continue;
        const IwEdge& e = *m_edges[std::size_t(u->edge)];
        IwCurve& c = *m_curves2d[std::size_t(u->uvCurve)];
        // An empty or reversed interval is ignored and leaves the curve's own range. An edge
        // interval of 2 to 5 without a 3D curve makes the curve run from 2 to 5.
        if (e.curve < 0 && e.interval.min < e.interval.max && c.IsKindOf(IW_BSPLINE_CURVE))
            static_cast<IwBSplineCurve&>(c).SetNaturalInterval(e.interval);
    }
    // A moved-from vector has no guaranteed contents, so clearing gives d a definite empty state.
    d.curves2d.clear();
    d.curves3d.clear();
    d.surfaces.clear();
    relink();
    return IW_SUCCESS;
}

// Copies through a temporary IwBrepData whose cloned geometry is then handed to out. The data
// passes the same checks as any other input, so the copy can be refused, in which case out stays
// as it was. The context of out is kept.
IwStatus IwBrep::CopyTo(IwBrep& out) const
{
    // Copying onto itself would only rebuild the records and invalidate pointers that callers
    // hold.
    if (&out == this)
        return IW_SUCCESS;
    IwBrepData d;
    IwBrepData::FromBrep(*this, d);
    return out.MakeTopologyFromData(d);
}
