#include "NoxQuadMeshData.h"

namespace {

void copyPoints(PyxArray<Vector3f>& out, int n, const float* xyz)
{
    out.clear();
    if (n <= 0 || !xyz)
        return;
    out.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i)
        out.emplace_back(xyz + 3 * std::size_t(i));
}

} // namespace

void NoxQuadMeshData::setPoints(int n, const float* xyz)
{
    copyPoints(m_points, n, xyz);
}

void NoxQuadMeshData::setUVs(int k, const float* uv)
{
    m_uvs.clear();
    if (k <= 0 || !uv)
        return;
    m_uvs.reserve(std::size_t(k));
    for (int i = 0; i < k; ++i)
        m_uvs.emplace_back(uv[2 * std::size_t(i)], uv[2 * std::size_t(i) + 1]);
}

void NoxQuadMeshData::setW(int m, const float* w)
{
    m_w.clear();
    if (m > 0 && w)
        m_w.assign(w, w + m);
}

bool NoxQuadMeshData::isValid() const
{
    if (m_sizeU < 1 || m_sizeV < 1)
        return false;
    if ((long long)m_sizeU * m_sizeV != m_points.getSize())
        return false;
    if (!m_uvs.empty() && m_uvs.size() != m_points.size())
        return false;
    // Four corners per cell must stay countable in an int.
    const long long cu = (m_closure.closedU() && m_sizeU >= 3) ? m_sizeU : m_sizeU - 1;
    const long long cv = (m_closure.closedV() && m_sizeV >= 3) ? m_sizeV : m_sizeV - 1;
    return cu * cv * 4 <= 0x7fffffffLL;
}

long long NoxQuadMeshData::getNumCells() const
{
    if (!isValid())
        return 0;
    const long long cu = (m_closure.closedU() && m_sizeU >= 3) ? m_sizeU : m_sizeU - 1;
    const long long cv = (m_closure.closedV() && m_sizeV >= 3) ? m_sizeV : m_sizeV - 1;
    return cu * cv;
}

void NoxQuadWireData::setPoints(int n, const float* xyz)
{
    copyPoints(m_points, n, xyz);
}
