#include "NoxCatmullClark.h"

#include <opensubdiv/far/primvarRefiner.h>
#include <opensubdiv/far/topologyDescriptor.h>

#include <algorithm>
#include <vector>

namespace Far = OpenSubdiv::Far;
namespace Sdc = OpenSubdiv::Sdc;

namespace {

// The point and UV types OpenSubdiv's primvar refiner interpolates.
struct Point {
    float v[3];
    void Clear() { v[0] = v[1] = v[2] = 0.0f; }
    void AddWithWeight(const Point& p, float w)
    {
        v[0] += w * p.v[0];
        v[1] += w * p.v[1];
        v[2] += w * p.v[2];
    }
};

struct UV {
    float v[2];
    void Clear() { v[0] = v[1] = 0.0f; }
    void AddWithWeight(const UV& p, float w)
    {
        v[0] += w * p.v[0];
        v[1] += w * p.v[1];
    }
};

} // namespace

struct NoxCatmullClarkRefiner::Impl {
    std::unique_ptr<Far::TopologyRefiner> refiner;
    std::vector<Point> points;
    std::vector<UV> uvs;
    bool withUVs = false;
    int maxLevel = 0;
};

NoxCatmullClarkRefiner::NoxCatmullClarkRefiner() : m_impl(std::make_unique<Impl>()) {}
NoxCatmullClarkRefiner::~NoxCatmullClarkRefiner() = default;

bool NoxCatmullClarkRefiner::init(const NoxFaceSetData& control, int maxLevel, long long maxPoints)
{
    m_impl = std::make_unique<Impl>();
    if (!control.isValid())
        return false;
    maxLevel = std::clamp(maxLevel, 0, kMaxLevel);
    const PyxArray<int>& corners = control.getIndices();
    // Faces as corner runs: one loop each.
    std::vector<int> sizes;
    if (control.isQuadSet()) {
        sizes.assign(std::size_t(control.getNumCorners() / 4), 4);
    } else {
        const PyxArray<int>& faceLoops = control.getFaceLoops();
        const PyxArray<int>& starts = control.getLoopStarts();
        for (std::size_t f = 0; f + 1 < faceLoops.size(); ++f)
            if (faceLoops[f + 1] - faceLoops[f] != 1)
                return false;
        for (std::size_t l = 0; l + 1 < starts.size(); ++l)
            sizes.push_back(starts[l + 1] - starts[l]);
    }
    if (sizes.empty())
        return false;
    for (int s : sizes)
        if (s < 3)
            return false;

    // Each level has about four times the corners of the one above.
    long long estimate = control.getNumCorners();
    for (int l = 0; l < maxLevel; ++l) {
        estimate *= 4;
        if (estimate > maxPoints * 4)
            return false;
    }

    const NoxCoordsUVWData& uvw = control.getUVWData();
    const bool withUVs = uvw.getUVFlag() && !uvw.getUVs().empty() && uvw.getUVIndices().getSize() == control.getNumCorners();
    if (withUVs)
        for (int i : uvw.getUVIndices())
            if (i < 0 || i >= uvw.getUVs().getSize())
                return false;

    Far::TopologyDescriptor desc;
    desc.numVertices = control.getNumPoints();
    desc.numFaces = int(sizes.size());
    desc.numVertsPerFace = sizes.data();
    desc.vertIndicesPerFace = corners.data();
    Far::TopologyDescriptor::FVarChannel channel;
    if (withUVs) {
        channel.numValues = uvw.getUVs().getSize();
        channel.valueIndices = uvw.getUVIndices().data();
        desc.numFVarChannels = 1;
        desc.fvarChannels = &channel;
    }
    Sdc::Options sdc;
    sdc.SetVtxBoundaryInterpolation(Sdc::Options::VTX_BOUNDARY_EDGE_AND_CORNER);
    sdc.SetFVarLinearInterpolation(Sdc::Options::FVAR_LINEAR_ALL);
    using Factory = Far::TopologyRefinerFactory<Far::TopologyDescriptor>;
    std::unique_ptr<Far::TopologyRefiner> refiner(
        Factory::Create(desc, Factory::Options(Sdc::SCHEME_CATMARK, sdc)));
    if (!refiner)
        return false;
    Far::TopologyRefiner::UniformOptions options(maxLevel);
    options.orderVerticesFromFacesFirst = true;
    options.fullTopologyInLastLevel = true;
    refiner->RefineUniform(options);
    if (refiner->GetLevel(maxLevel).GetNumVertices() > maxPoints)
        return false;

    m_impl->refiner = std::move(refiner);
    m_impl->maxLevel = maxLevel;
    m_impl->points.resize(std::size_t(control.getNumPoints()));
    for (std::size_t i = 0; i < m_impl->points.size(); ++i) {
        const Vector3f& p = control.getPoints()[i];
        m_impl->points[i] = {{p.x, p.y, p.z}};
    }
    m_impl->withUVs = withUVs;
    if (withUVs)
        for (const Vector2f& t : uvw.getUVs())
            m_impl->uvs.push_back({{t.x, t.y}});
    return true;
}

int NoxCatmullClarkRefiner::getMaxLevel() const
{
    return m_impl->refiner ? m_impl->maxLevel : -1;
}

int NoxCatmullClarkRefiner::getNumPoints(int level) const
{
    if (!m_impl->refiner || level < 0 || level > m_impl->maxLevel)
        return 0;
    return m_impl->refiner->GetLevel(level).GetNumVertices();
}

bool NoxCatmullClarkRefiner::getLevel(int level, const PyxArray<PyxArray<Vector3f>>& displacements, int upTo,
                                      NoxFaceSetData& out) const
{
    out.clear();
    const Far::TopologyRefiner* refiner = m_impl->refiner.get();
    if (!refiner || level < 0 || level > m_impl->maxLevel)
        return false;
    auto displace = [&](int l, std::vector<Point>& pts) {
        if (l > upTo || l >= displacements.getSize())
            return;
        const PyxArray<Vector3f>& d = displacements[std::size_t(l)];
        if (d.size() != pts.size())
            return;
        for (std::size_t i = 0; i < pts.size(); ++i) {
            pts[i].v[0] += d[i].x;
            pts[i].v[1] += d[i].y;
            pts[i].v[2] += d[i].z;
        }
    };
    Far::PrimvarRefiner primvars(*refiner);
    std::vector<Point> points = m_impl->points, next;
    std::vector<UV> uvs = m_impl->uvs, nextUVs;
    displace(0, points);
    for (int l = 1; l <= level; ++l) {
        next.resize(std::size_t(refiner->GetLevel(l).GetNumVertices()));
        Point* dst = next.data();
        primvars.Interpolate(l, points.data(), dst);
        points.swap(next);
        displace(l, points);
        if (m_impl->withUVs) {
            nextUVs.resize(std::size_t(refiner->GetLevel(l).GetNumFVarValues(0)));
            UV* uvDst = nextUVs.data();
            primvars.InterpolateFaceVarying(l, uvs.data(), uvDst);
            uvs.swap(nextUVs);
        }
    }

    const Far::TopologyLevel& topo = refiner->GetLevel(level);
    PyxArray<Vector3f>& outPoints = out.getPoints();
    outPoints.reserve(points.size());
    for (const Point& p : points)
        outPoints.emplace_back(p.v[0], p.v[1], p.v[2]);
    PyxArray<int>& starts = out.getLoopStarts();
    PyxArray<int>& corners = out.getIndices();
    const int faces = topo.GetNumFaces();
    starts.reserve(std::size_t(faces) + 1);
    corners.reserve(std::size_t(faces) * 4);
    NoxCoordsUVWData& uvw = out.getUVWData();
    starts.add(0);
    for (int f = 0; f < faces; ++f) {
        const Far::ConstIndexArray v = topo.GetFaceVertices(f);
        for (int k = 0; k < v.size(); ++k)
            corners.add(v[k]);
        if (m_impl->withUVs) {
            const Far::ConstIndexArray t = topo.GetFaceFVarValues(f, 0);
            for (int k = 0; k < t.size(); ++k)
                uvw.getUVIndices().add(t[k]);
        }
        starts.add(corners.getSize());
    }
    if (m_impl->withUVs) {
        uvw.getUVs().reserve(uvs.size());
        for (const UV& t : uvs)
            uvw.getUVs().emplace_back(t.v[0], t.v[1]);
        uvw.setUVFlag(true);
        uvw.setMappingType(2);
    }
    return true;
}
