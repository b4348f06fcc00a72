#include "OBJBuilderConversions.h"

#include <algorithm>

namespace objconv {

template <class Keep>
void UVCompactor::renumber(int* in, std::size_t n, int numUVs, Keep&& keep)
{
    if (m_mark.size() < std::size_t(std::max(numUVs, 0))) {
        m_mark.resize(std::size_t(numUVs), 0);
        m_number.resize(std::size_t(numUVs), 0);
    }
    if (++m_current == 0) {
        std::fill(m_mark.begin(), m_mark.end(), 0u);
        m_current = 1;
    }
    const auto limit = unsigned(std::max(numUVs, 0));
    int next = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const unsigned s = unsigned(in[k]);
        if (s >= limit) {
            in[k] = 0;
            continue;
        }
        if (m_mark[s] != m_current) {
            m_mark[s] = m_current;
            m_number[s] = next++;
            keep(std::size_t(s));
        }
        in[k] = m_number[s];
    }
}

void UVCompactor::compact(int numIndices, const int* in, int numUVs, const float* uvw)
{
    indices.assign(in, in + std::max(numIndices, 0));
    pairs.clear();
    thirds.clear();
    renumber(indices.data(), indices.size(), numUVs, [&](std::size_t s) {
        pairs.push_back(uvw[s * 3]);
        pairs.push_back(uvw[s * 3 + 1]);
        thirds.push_back(uvw[s * 3 + 2]);
    });
}

void UVCompactor::compactInPlace(PyxArray<int>& in, int numUVs, const float* uvw, PyxArray<Vector2f>& keptPairs,
                                 PyxArray<float>& keptThirds)
{
    keptPairs.clear();
    keptThirds.clear();
    renumber(in.data(), in.size(), numUVs, [&](std::size_t s) {
        keptPairs.emplace_back(uvw[s * 3], uvw[s * 3 + 1]);
        keptThirds.push_back(uvw[s * 3 + 2]);
    });
}

void UVCompactor::split(int numUVs, const float* uvw)
{
    pairs.resize(std::size_t(std::max(numUVs, 0)) * 2);
    thirds.resize(std::size_t(std::max(numUVs, 0)));
    for (std::size_t s = 0; s < thirds.size(); ++s) {
        pairs[s * 2] = uvw[s * 3];
        pairs[s * 2 + 1] = uvw[s * 3 + 1];
        thirds[s] = uvw[s * 3 + 2];
    }
}

} // namespace objconv
