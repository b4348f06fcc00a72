// Edits of a face set that keep its per-corner arrays in step.
#include "NoxFaceSetData.h"

#include "NoxGeomModif.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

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
    m_memo.forget();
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
    m_memo.forget();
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

// True when the rebuild below would give back the same arrays: loops in
// order from corner 0, each of at least three corners without a repeat of
// the corner before it (nor of the first at the end), every face with a loop.
bool NoxFaceSetData::topologyClean() const
{
    const int loops = getNumLoops();
    if (m_loopStarts.empty() || m_loopStarts[0] != 0 || m_loopStarts.back() != getNumCorners())
        return false;
    if (!m_faceLoops.empty()) {
        if (m_faceLoops[0] != 0 || m_faceLoops.back() != loops)
            return false;
        for (std::size_t f = 0; f + 1 < m_faceLoops.size(); ++f)
            if (m_faceLoops[f + 1] <= m_faceLoops[f])
                return false;
    }
    for (int l = 0; l < loops; ++l) {
        const int from = m_loopStarts[std::size_t(l)], to = m_loopStarts[std::size_t(l) + 1];
        if (to - from < 3 || m_indices[std::size_t(to - 1)] == m_indices[std::size_t(from)])
            return false;
        for (int k = from + 1; k < to; ++k)
            if (m_indices[std::size_t(k)] == m_indices[std::size_t(k - 1)])
                return false;
    }
    return true;
}

bool NoxFaceSetData::cleanFaceSetTopo(NoxGeomModif* modif)
{
    if (!isValid())
        return false;
    m_memo.forget();
    generateFacesLoopsForQuadSet();

    // Exactly equal points become one. An open-addressing table of first
    // indices; nothing is rebuilt until a repeat turns up.
    const int n = getNumPoints();
    int bits = 4;
    while ((std::size_t(1) << bits) < 2 * std::size_t(n))
        ++bits;
    const std::size_t cap = std::size_t(1) << bits;
    std::vector<int> slots(cap, -1);
    const PointHash hash;
    PyxArray<int> remap;
    PyxArray<Vector3f> kept;
    for (int i = 0; i < n; ++i) {
        const Vector3f& p = m_points[std::size_t(i)];
        const PointKey key{p.x, p.y, p.z};
        // The hash's low bits are poor for round coordinates: take the high
        // bits of a multiplicative mix.
        std::size_t at = std::size_t((std::uint64_t(hash(key)) * 0x9e3779b97f4a7c15ull) >> (64 - bits));
        int found = -1;
        for (; slots[at] >= 0; at = (at + 1) & (cap - 1)) {
            const Vector3f& q = remap.empty() ? m_points[std::size_t(slots[at])] : kept[std::size_t(slots[at])];
            if (key == PointKey{q.x, q.y, q.z}) {
                found = slots[at];
                break;
            }
        }
        if (found < 0 && remap.empty()) {
            slots[at] = i;
            continue;
        }
        if (remap.empty()) {
            // The first repeat: so far every point was its own.
            remap.reserve(std::size_t(n));
            kept.reserve(std::size_t(n));
            for (int j = 0; j < i; ++j) {
                remap.add(j);
                kept.add(m_points[std::size_t(j)]);
            }
        }
        if (found < 0) {
            found = kept.getSize();
            slots[at] = found;
            kept.push_back(p);
        }
        remap.add(found);
    }
    if (!remap.empty()) {
        m_points.swap(kept);
        for (int& idx : m_indices)
            idx = remap[std::size_t(idx)];
    }
    if (topologyClean()) {
        if (modif) {
            PyxArray<int> toOld(static_cast<std::size_t>(getNumFaces()));
            for (std::size_t f = 0; f < toOld.size(); ++f)
                toOld[f] = int(f);
            modif->getTopoModif().setModifType(1);
            modif->getTopoModif().getToOld().swap(toOld);
        }
        return true;
    }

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
