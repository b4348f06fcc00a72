// Edits of a face set that keep its per-corner arrays in step.
#include "NoxFaceSetData.h"

#include "NoxGeomModif.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_map>

namespace {

struct PointKey {
    float x, y, z;
    bool operator==(const PointKey& o) const { return x == o.x && y == o.y && z == o.z; }
};

struct PointHash {
    std::size_t operator()(const PointKey& k) const
    {
        // +0 and -0 are equal, so they must hash alike.
        std::size_t h = 0;
        for (float f : {k.x + 0.0f, k.y + 0.0f, k.z + 0.0f}) {
            std::uint32_t u;
            std::memcpy(&u, &f, 4);
            h = (h ^ u) * 0x100000001b3ull;
        }
        return h;
    }
};

} // namespace

void NoxFaceSetData::generateFacesLoopsForQuadSet()
{
    if (!m_quadSet)
        return;
    const int quads = getNumCorners() / 4;
    m_faceLoops.clear();
    m_loopStarts.clear();
    m_loopStarts.reserve(std::size_t(quads) + 1);
    for (int q = 0; q <= quads; ++q)
        m_loopStarts.add(4 * q);
    m_quadSet = false;
}

bool NoxFaceSetData::reverseFaces(const PyxBoolArray* faceFlags)
{
    if (!isValid())
        return false;
    PyxArray<int>& uvi = m_uvw.getUVIndices();
    auto reverseRange = [&](int from, int to) {
        for (PyxArray<int>* a : {&m_indices, &uvi, &m_normalIndices})
            if (!a->empty())
                std::reverse(a->begin() + from, a->begin() + to);
    };
    auto loopBegin = [&](int l) { return m_quadSet ? 4 * l : m_loopStarts[std::size_t(l)]; };
    const int faces = getNumFaces();
    const bool withFaces = !m_quadSet && !m_faceLoops.empty();
    for (int f = 0; f < faces; ++f) {
        if (faceFlags && !(f < faceFlags->size() && faceFlags->get(f)))
            continue;
        const int l0 = withFaces ? m_faceLoops[std::size_t(f)] : f;
        const int l1 = withFaces ? m_faceLoops[std::size_t(f) + 1] : f + 1;
        for (int l = l0; l < l1; ++l)
            reverseRange(loopBegin(l), loopBegin(l + 1));
    }
    return true;
}

bool NoxFaceSetData::cleanFaceSetTopo(NoxGeomModif* modif)
{
    if (!isValid())
        return false;
    generateFacesLoopsForQuadSet();

    // Exactly equal points become one.
    const int n = getNumPoints();
    std::unordered_map<PointKey, int, PointHash> first;
    first.reserve(std::size_t(n));
    PyxArray<int> remap(static_cast<std::size_t>(n));
    PyxArray<Vector3f> kept;
    kept.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        const Vector3f& p = m_points[std::size_t(i)];
        const auto [it, inserted] = first.try_emplace(PointKey{p.x, p.y, p.z}, kept.getSize());
        if (inserted)
            kept.push_back(p);
        remap[std::size_t(i)] = it->second;
    }
    m_points.swap(kept);
    for (int& idx : m_indices)
        idx = remap[std::size_t(idx)];

    PyxArray<int>& uvi = m_uvw.getUVIndices();
    const bool withUV = !uvi.empty(), withN = !m_normalIndices.empty();
    const bool withFaces = !m_faceLoops.empty();
    PyxArray<int> starts{0}, indices, uvIndices, normalIndices, faceLoops{0}, toOld;
    indices.reserve(m_indices.size());
    const int faces = getNumFaces();
    for (int f = 0; f < faces; ++f) {
        const int l0 = withFaces ? m_faceLoops[std::size_t(f)] : f;
        const int l1 = withFaces ? m_faceLoops[std::size_t(f) + 1] : f + 1;
        const int loopsBefore = starts.getSize();
        for (int l = l0; l < l1; ++l) {
            const int from = m_loopStarts[std::size_t(l)], to = m_loopStarts[std::size_t(l) + 1];
            const int mark = indices.getSize();
            for (int k = from; k < to; ++k) {
                const int p = m_indices[std::size_t(k)];
                if (indices.getSize() > mark && indices.back() == p)
                    continue;
                indices.add(p);
                if (withUV)
                    uvIndices.add(uvi[std::size_t(k)]);
                if (withN)
                    normalIndices.add(m_normalIndices[std::size_t(k)]);
            }
            while (indices.getSize() - mark > 1 && indices.back() == indices[std::size_t(mark)]) {
                indices.pop_back();
                if (withUV)
                    uvIndices.pop_back();
                if (withN)
                    normalIndices.pop_back();
            }
            if (indices.getSize() - mark < 3) {
                indices.resize(std::size_t(mark));
                if (withUV)
                    uvIndices.resize(std::size_t(mark));
                if (withN)
                    normalIndices.resize(std::size_t(mark));
                continue;
            }
            starts.add(indices.getSize());
        }
        if (starts.getSize() == loopsBefore)
            continue;
        faceLoops.add(starts.getSize() - 1);
        toOld.add(f);
    }
    m_loopStarts.swap(starts);
    m_indices.swap(indices);
    if (withUV)
        uvi.swap(uvIndices);
    if (withN)
        m_normalIndices.swap(normalIndices);
    if (withFaces)
        m_faceLoops.swap(faceLoops);
    if (modif) {
        modif->getTopoModif().setModifType(1);
        modif->getTopoModif().getToOld().swap(toOld);
    }
    return true;
}
