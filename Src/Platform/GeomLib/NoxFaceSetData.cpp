#include "NoxFaceSetData.h"

#include "NoxFaceSetCheck.h"
#include "NoxQuadMeshData.h"

#include <unordered_map>

using noxgeom::validIndices;
using noxgeom::validOffsets;

namespace {

bool fail(const char** why, const char* reason)
{
    if (why)
        *why = reason;
    return false;
}

struct UVKey {
    float u, v;
    bool operator==(const UVKey& o) const { return u == o.u && v == o.v; }
};

struct UVHash {
    std::size_t operator()(const UVKey& k) const
    {
        const float a = k.u + 0.0f, b = k.v + 0.0f; // -0 and +0 hash alike
        std::size_t h = std::hash<float>()(a);
        return h ^ (std::hash<float>()(b) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2));
    }
};

} // namespace

void NoxCoordsUVWData::setUVs(int k, const float* uv)
{
    m_uvs.clear();
    if (k <= 0 || !uv)
        return;
    m_uvs.reserve(std::size_t(k));
    for (int i = 0; i < k; ++i)
        m_uvs.emplace_back(uv[2 * std::size_t(i)], uv[2 * std::size_t(i) + 1]);
}

void NoxCoordsUVWData::setW(int m, const float* w)
{
    m_w.clear();
    if (m > 0 && w) {
        m_w.reserve(std::size_t(m));
        m_w.assign(w, w + m);
    }
}

void NoxCoordsUVWData::clear()
{
    m_uvs.clear();
    m_uvIndices.clear();
    m_w.clear();
    m_mappingType = 0;
    m_uvFlag = false;
    m_wFlag = false;
}

int NoxCoordsUVWData::cleanPoints()
{
    const int n = m_uvs.getSize();
    std::unordered_map<UVKey, int, UVHash> first;
    first.reserve(std::size_t(n));
    PyxArray<int> remap(static_cast<std::size_t>(n));
    PyxArray<Vector2f> kept;
    kept.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        const Vector2f& p = m_uvs[std::size_t(i)];
        auto [it, inserted] = first.try_emplace(UVKey{p.x, p.y}, kept.getSize());
        if (inserted)
            kept.push_back(p);
        remap[std::size_t(i)] = it->second;
    }
    for (int& idx : m_uvIndices)
        if (idx >= 0 && idx < n)
            idx = remap[std::size_t(idx)];
    m_uvs.swap(kept);
    return n - m_uvs.getSize();
}

void NoxFaceSetData::assign(PyxArray<int>& a, int n, const int* v)
{
    a.clear();
    if (n > 0 && v) {
        a.reserve(std::size_t(n));
        a.assign(v, v + n);
    }
}

void NoxFaceSetData::setPoints(int n, const float* xyz)
{
    m_memo.forget();
    m_points.clear();
    if (n <= 0 || !xyz)
        return;
    m_points.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i)
        m_points.emplace_back(xyz + 3 * std::size_t(i));
}

int NoxFaceSetData::getNumLoops() const
{
    if (m_quadSet)
        return getNumCorners() / 4;
    return m_loopStarts.empty() ? 0 : m_loopStarts.getSize() - 1;
}

int NoxFaceSetData::getNumFaces() const
{
    if (m_quadSet || m_faceLoops.empty())
        return getNumLoops();
    return m_faceLoops.getSize() - 1;
}

bool NoxFaceSetData::isTopologyValid(const char** why) const
{
    return checkTopology(nullptr, why);
}

bool NoxFaceSetData::isTopologyValid(const noxgeom::TopologySpans& spans, const char** why) const
{
    return checkTopology(&spans, why);
}

bool NoxFaceSetData::checkTopology(const noxgeom::TopologySpans* spans, const char** why) const
{
    if (m_memo.has(NoxCheckMemo::kTopology))
        return true;
    const int corners = getNumCorners();
    if (m_quadSet) {
        if (!m_loopStarts.empty() || !m_faceLoops.empty())
            return fail(why, "quad set with loop arrays");
        if (corners % 4 != 0)
            return fail(why, "quad set corner count not a multiple of 4");
    } else {
        if (m_loopStarts.empty() && (corners != 0 || !m_faceLoops.empty()))
            return fail(why, "corners without loops");
        if (!(spans ? validOffsets(spans->loopStarts, m_loopStarts.size(), corners)
                    : validOffsets(m_loopStarts, corners)))
            return fail(why, "loop starts");
        if (!(spans ? validOffsets(spans->faceLoops, m_faceLoops.size(), getNumLoops())
                    : validOffsets(m_faceLoops, getNumLoops())))
            return fail(why, "loops by face");
    }
    if (!(spans ? validIndices(spans->indices, m_indices.size(), getNumPoints())
                : validIndices(m_indices, getNumPoints())))
        return fail(why, "point index");
    m_memo.note(NoxCheckMemo::kTopology);
    return true;
}

bool NoxFaceSetData::isValid(const char** why) const
{
    return checkAll(nullptr, nullptr, why);
}

bool NoxFaceSetData::isValid(const noxgeom::TopologySpans& spans, const noxgeom::IntSpan& uvIndices,
                             const char** why) const
{
    return checkAll(&spans, &uvIndices, why);
}

bool NoxFaceSetData::checkAll(const noxgeom::TopologySpans* spans, const noxgeom::IntSpan* uvSpan,
                              const char** why) const
{
    if (m_memo.has(NoxCheckMemo::kAll))
        return true;
    if (!checkTopology(spans, why))
        return false;
    const int corners = getNumCorners();
    if (!m_normalIndices.empty()) {
        if (m_normalIndices.getSize() != corners)
            return fail(why, "normal index count");
        if (!validIndices(m_normalIndices, m_normals.getSize()))
            return fail(why, "normal index");
    }
    const PyxArray<int>& uvi = m_uvw.getUVIndices();
    if (!uvi.empty()) {
        if (uvi.getSize() != corners)
            return fail(why, "UV index count");
        if (!(uvSpan ? validIndices(*uvSpan, uvi.size(), m_uvw.getUVs().getSize())
                     : validIndices(uvi, m_uvw.getUVs().getSize())))
            return fail(why, "UV index");
    }
    m_memo.note(NoxCheckMemo::kAll);
    return true;
}

void NoxFaceSetData::copyData(const NoxQuadMeshData& mesh)
{
    clear();
    if (!mesh.isValid())
        return;
    const int nu = mesh.getSizeU(), nv = mesh.getSizeV();
    m_points = mesh.getPoints();
    const long long cells = mesh.getNumCells();
    const int cu = (mesh.getClosure().closedU() && nu >= 3) ? nu : nu - 1;
    const int cv = (mesh.getClosure().closedV() && nv >= 3) ? nv : nv - 1;
    m_indices.reserve(std::size_t(cells) * 4);
    m_loopStarts.reserve(std::size_t(cells) + 1);
    m_loopStarts.add(0);
    for (int j = 0; j < cv; ++j) {
        const int j1 = (j + 1) % nv;
        for (int i = 0; i < cu; ++i) {
            const int i1 = (i + 1) % nu;
            m_indices.add(j * nu + i);
            m_indices.add(j * nu + i1);
            m_indices.add(j1 * nu + i1);
            m_indices.add(j1 * nu + i);
            m_loopStarts.add(m_indices.getSize());
        }
    }
    if (!mesh.getUVs().empty()) {
        m_uvw.getUVs() = mesh.getUVs();
        m_uvw.getUVIndices() = m_indices;
        m_uvw.setMappingType(2);
        m_uvw.setUVFlag(true);
    }
    if (!mesh.getW().empty()) {
        m_uvw.getW() = mesh.getW();
        m_uvw.setWFlag(true);
    }
}

void NoxFaceSetData::clear()
{
    m_memo.forget();
    m_points.clear();
    m_faceLoops.clear();
    m_loopStarts.clear();
    m_indices.clear();
    m_normals.clear();
    m_normalIndices.clear();
    m_quadSet = false;
    m_uvw.clear();
}
