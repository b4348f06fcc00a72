#include "NoxPolylineData.h"

#include <algorithm>
#include <unordered_set>

namespace {

void appendPoints(PyxArray<Vector3f>& out, int n, const float* xyz)
{
    if (n <= 0 || !xyz)
        return;
    out.reserve(out.size() + std::size_t(n));
    for (int i = 0; i < n; ++i)
        out.emplace_back(xyz + 3 * std::size_t(i));
}

struct PointHash {
    std::size_t operator()(const Vector3f& p) const
    {
        // +0.0f folds -0.0f onto 0.0f, which compare equal.
        const float v[3] = {p.x + 0.0f, p.y + 0.0f, p.z + 0.0f};
        std::size_t h = 1469598103934665603ull;
        const auto* b = reinterpret_cast<const unsigned char*>(v);
        for (std::size_t i = 0; i < sizeof v; ++i)
            h = (h ^ b[i]) * 1099511628211ull;
        return h;
    }
};

} // namespace

NoxPolylineData::NoxPolylineData(int n, const float* xyz, bool closed) : m_closed(closed)
{
    setPoints(n, xyz);
}

void NoxPolylineData::setPoints(int n, const float* xyz)
{
    m_points.clear();
    appendPoints(m_points, n, xyz);
}

int NoxPolylineData::cleanPoints(bool consecutiveOnly)
{
    const int before = getNumPoints();
    if (consecutiveOnly) {
        auto last = std::unique(m_points.begin(), m_points.end());
        m_points.erase(last, m_points.end());
    } else {
        std::unordered_set<Vector3f, PointHash> seen;
        PyxArray<Vector3f> kept;
        kept.reserve(m_points.size());
        for (const Vector3f& p : m_points)
            if (seen.insert(p).second)
                kept.push_back(p);
        m_points.swap(kept);
    }
    return before - getNumPoints();
}

void NoxPolylineData::formatPolylineAsCVs()
{
    if (m_closed && !m_points.empty())
        m_points.push_back(m_points.front());
}

void NoxPolylineSetData::addPolyline(const float* xyz, int n, bool closed)
{
    if (m_indices.empty())
        m_indices.add(m_points.getSize());
    appendPoints(m_points, n, xyz);
    m_indices.add(m_points.getSize());
    m_closures.push(closed);
}

void NoxPolylineSetData::addPolyline(const NoxPolylineData& p)
{
    const auto& pts = p.getPoints();
    addPolyline(pts.empty() ? nullptr : &pts[0].x, p.getNumPoints(), p.getClosure());
}

NoxPolylineData NoxPolylineSetData::getPolyline(int i) const
{
    NoxPolylineData p;
    if (i < 0 || i >= getNumPolylines() || !isValid())
        return p;
    p.getPoints().assign(m_points.begin() + m_indices[std::size_t(i)], m_points.begin() + m_indices[std::size_t(i) + 1]);
    p.setClosure(isClosed(i));
    return p;
}

bool NoxPolylineSetData::isValid() const
{
    if (m_indices.empty())
        return m_closures.empty();
    if (m_closures.size() != m_indices.getSize() - 1)
        return false;
    int prev = 0;
    for (int b : m_indices) {
        if (b < prev || b > m_points.getSize())
            return false;
        prev = b;
    }
    return true;
}
