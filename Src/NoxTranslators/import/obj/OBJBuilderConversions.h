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

// UV lists of face sets: (u, v) pairs and third components, all of them or
// only those the indices use. The marks persist between face sets, so that
// compacting costs the face set's indices, not the file's UV count.
class UVCompactor {
public:
    // Indices outside 0..numUVs-1 take the compact number 0.
    void compact(int numIndices, const int* indices, int numUVs, const float* uvw);
    void split(int numUVs, const float* uvw);
    // compact on the caller's indices, renumbered in place, with the UVs it
    // keeps as pairs and third components.
    void compactInPlace(PyxArray<int>& indices, int numUVs, const float* uvw, PyxArray<Vector2f>& keptPairs,
                        PyxArray<float>& keptThirds);

    std::vector<int> indices;
    std::vector<float> pairs;
    std::vector<float> thirds;

private:
    // Numbers the UVs in order of first use, in place; keep(s) is called at
    // the first use of UV s.
    template <class Keep>
    void renumber(int* indices, std::size_t n, int numUVs, Keep&& keep);

    std::vector<int> m_number;
    std::vector<std::uint32_t> m_mark;
    std::uint32_t m_current = 0;
};

} // namespace objconv
