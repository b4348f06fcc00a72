#include "OBJBuilderConversions.h"

#include <algorithm>

namespace objconv {

void UVCompactor::compact(int numIndices, const int* in, int numUVs, const float* uvw)
{
    indices.resize(std::size_t(std::max(numIndices, 0)));
    pairs.clear();
    thirds.clear();
    if (m_mark.size() < std::size_t(std::max(numUVs, 0))) {
        m_mark.resize(std::size_t(numUVs), 0);
        m_number.resize(std::size_t(numUVs), 0);
    }
    if (++m_current == 0) {
        std::fill(m_mark.begin(), m_mark.end(), 0u);
        m_current = 1;
    }
    for (int k = 0; k < numIndices; ++k) {
        int i = in[k];
        if (i < 0 || i >= numUVs) {
            indices[std::size_t(k)] = 0;
            continue;
        }
        std::size_t s = std::size_t(i);
        if (m_mark[s] != m_current) {
            m_mark[s] = m_current;
            m_number[s] = int(thirds.size());
            pairs.push_back(uvw[s * 3]);
            pairs.push_back(uvw[s * 3 + 1]);
            thirds.push_back(uvw[s * 3 + 2]);
        }
        indices[std::size_t(k)] = m_number[s];
    }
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
