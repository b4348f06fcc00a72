/*
 * Shrinks UV lists to the entries an index list uses and rewrites the indices to match. One pass
 * finds the range of valid indices, which starts the numbering; a second assigns numbers and has
 * the caller's callback append each UV at its first use. The slots are reused from list to list,
 * so concurrent calls need separate compactors.
 */
#include "OBJBuilderConversions.h"

#include <algorithm>

namespace objconv {

void FirstUseNumbering::begin(int lo, int hi)
{
    m_base = lo;
    const std::size_t range = hi >= lo ? std::size_t(std::int64_t(hi) - lo) + 1 : 0;
    if (m_slots.size() < range)
        m_slots.resize(range, Slot{0, 0});
    // Stamp 0 marks a slot as never used, also in slots added by resize, so the current stamp must
    // not be 0.
    if (++m_current == 0) { // wrapped: every old mark must go
        for (Slot& s : m_slots)
            s.stamp = 0;
        m_current = 1;
    }
}

template <class Keep>
void UVCompactor::renumber(int* in, std::size_t n, int numUVs, Keep&& keep)
{
    // As unsigned, a negative index becomes huge, so one comparison rejects both ends.
    const auto limit = unsigned(std::max(numUVs, 0));
    int lo = numUVs, hi = -1;
    for (std::size_t k = 0; k < n; ++k)
        if (unsigned(in[k]) < limit) {
            lo = std::min(lo, in[k]);
            hi = std::max(hi, in[k]);
        }
    m_numbering.begin(lo, hi);
    int next = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const unsigned s = unsigned(in[k]);
        if (s >= limit) {
            in[k] = 0;
            continue;
        }
        // With 4 UVs, indices 3, 1, 3, 7 become 0, 1, 0, 0, and UVs 3 and 1 are kept in that
        // order.
        if (m_numbering.take(int(s), next)) {
            ++next;
            keep(std::size_t(s));
        }
        in[k] = m_numbering.number(int(s));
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
                                 PyxArray<float>& keptThirds, bool withDefault)
{
    keptPairs.clear();
    keptThirds.clear();
    const std::size_t defaultUV = withDefault ? std::size_t(std::max(numUVs, 0)) : std::size_t(-1);
    renumber(in.data(), in.size(), numUVs + (withDefault ? 1 : 0), [&](std::size_t s) {
        // Must come before the reads below: uvw holds no triple at numUVs.
        if (s == defaultUV) {
            keptPairs.emplace_back(0.0f, 0.0f);
            keptThirds.push_back(0.0f);
            return;
        }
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
