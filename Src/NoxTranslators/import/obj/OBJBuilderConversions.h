// Conversions of the OBJ scene builder between what the OBJ callbacks carry
// and what the native callbacks take: knot vectors as distinct values with
// multiplicities, control grids with v varying fastest, compacted UV lists.
#pragma once

#include "NoxKnotFolding.h"
#include "PyxArray.h"
#include "Vector2f.h"

#include <climits>
#include <cstddef>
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

// The lowest and highest of index lists as they pass; lists with nothing in
// them lie within every count. One loop without a branch, which the compiler
// takes many at a time: it runs over every corner of a file.
struct IndexBounds {
    int lo = INT_MAX;
    int hi = INT_MIN;

    void take(const int* a, std::size_t n)
    {
        int l = lo, h = hi;
        for (std::size_t i = 0; i < n; ++i) {
            l = a[i] < l ? a[i] : l;
            h = a[i] > h ? a[i] : h;
        }
        lo = l;
        hi = h;
    }
    void take(int v)
    {
        lo = v < lo ? v : lo;
        hi = v > hi ? v : hi;
    }
    // Every value inside [0, count).
    bool within(int count) const { return lo >= 0 && hi < count; }
    // How many values [lo, hi] holds.
    std::size_t range() const { return hi >= lo ? std::size_t(std::int64_t(hi) - lo) + 1 : 0; }
};

// Numbers the indices of one list at a time by their first use. A slot is
// new when its stamp is not the current one, so the slots are not cleared
// from list to list; they cover the range of indices the list uses, so that
// numbering costs the list, not the file's count. Stamp and number share a
// slot: the lists address it at random, and one miss brings both.
class FirstUseNumbering {
public:
    // Starts a numbering of indices in [lo, hi].
    void begin(int lo, int hi);
    // True when index had no number yet: it gets next.
    bool take(int index, int next)
    {
        Slot& s = m_slots[std::size_t(index - m_base)];
        if (s.stamp == m_current)
            return false;
        s.stamp = m_current;
        s.number = next;
        return true;
    }
    int& number(int index) { return m_slots[std::size_t(index - m_base)].number; }

private:
    struct Slot {
        std::uint32_t stamp;
        int number;
    };

public:
    // The numbering as a value that a hot loop keeps in registers: its
    // stores into the slots cannot then be taken to move them.
    class Run {
    public:
        // The number of index; at its first use that is next, which then
        // advances. No branch: first uses come at no pattern a branch could
        // learn.
        int numberOf(int index, int& next) const
        {
            Slot& s = m_slots[std::size_t(index - m_base)];
            const bool fresh = s.stamp != m_current;
            const int n = fresh ? next : s.number;
            s.stamp = m_current;
            s.number = n;
            next += int(fresh);
            return n;
        }

    private:
        friend class FirstUseNumbering;
        Run(Slot* slots, int base, std::uint32_t current) : m_slots(slots), m_base(base), m_current(current) {}
        Slot* m_slots;
        int m_base;
        std::uint32_t m_current;
    };
    // The numbering begun last.
    Run run() { return Run(m_slots.data(), m_base, m_current); }

private:
    std::vector<Slot> m_slots;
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
