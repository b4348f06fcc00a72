// Conversions of the OBJ scene builder between what the OBJ callbacks carry
// and what the native callbacks take: knot vectors as distinct values with
// multiplicities, control grids with v varying fastest, compacted UV lists.
#pragma once

#include "NoxKnotFolding.h"
#include "PyxArray.h"
#include "Vector2f.h"

#include <cstdint>
#include <vector>

namespace objconv {

using noxknots::compressKnots;

// A grid of nu x nv items of `width` numbers, item j * nu + i (u fastest),
// as item i * nv + j (v fastest).
template <class T>
void uFastestToVFastest(const T* in, int nu, int nv, int width, std::vector<T>& out)
{
    out.resize(std::size_t(nu) * std::size_t(nv) * std::size_t(width));
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i)
            for (int k = 0; k < width; ++k)
                out[(std::size_t(i) * std::size_t(nv) + std::size_t(j)) * std::size_t(width) + std::size_t(k)] =
                    in[(std::size_t(j) * std::size_t(nu) + std::size_t(i)) * std::size_t(width) + std::size_t(k)];
}

// Numbers the indices of one list at a time by their first use. A slot is
// new when its stamp is not the current one, so the slots are not cleared
// from list to list; they cover the range of indices the list uses, so that
// numbering costs the list, not the file's count.
class FirstUseNumbering {
public:
    // Starts a numbering of indices in [lo, hi].
    void begin(int lo, int hi);
    // True when index had no number yet: it gets next.
    bool take(int index, int next)
    {
        const std::size_t k = std::size_t(index - m_base);
        if (m_stamps[k] == m_current)
            return false;
        m_stamps[k] = m_current;
        m_numbers[k] = next;
        return true;
    }
    int& number(int index) { return m_numbers[std::size_t(index - m_base)]; }

private:
    std::vector<int> m_numbers;
    std::vector<std::uint32_t> m_stamps;
    std::uint32_t m_current = 0;
    int m_base = 0;
};

// UV lists of face sets: (u, v) pairs and third components, all of them or
// only those the indices use.
class UVCompactor {
public:
    // Indices outside 0..numUVs-1 take the compact number 0.
    void compact(int numIndices, const int* indices, int numUVs, const float* uvw);
    void split(int numUVs, const float* uvw);
    // compact on the caller's indices, renumbered in place, with the UVs it
    // keeps as pairs and third components. With withDefault, index numUVs
    // is one more UV, (0, 0, 0), that the list does not hold yet.
    void compactInPlace(PyxArray<int>& indices, int numUVs, const float* uvw, PyxArray<Vector2f>& keptPairs,
                        PyxArray<float>& keptThirds, bool withDefault = false);

    std::vector<int> indices;
    std::vector<float> pairs;
    std::vector<float> thirds;

private:
    // Numbers the UVs in order of first use, in place; keep(s) is called at
    // the first use of UV s.
    template <class Keep>
    void renumber(int* indices, std::size_t n, int numUVs, Keep&& keep);

    FirstUseNumbering m_numbering;
};

} // namespace objconv
