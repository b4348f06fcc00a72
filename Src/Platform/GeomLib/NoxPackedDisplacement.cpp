#include "NoxPackedDisplacement.h"

#include <cstddef>

namespace {

bool isZero(const Vector3f& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

} // namespace

void NoxPackedDisplacement::pack(const PyxArray<Vector3f>& level)
{
    points.clear();
    indices.clear();
    count = level.getSize();
    std::size_t nonZero = 0, runs = 0;
    bool inRun = false;
    for (const Vector3f& v : level) {
        const bool z = isZero(v);
        nonZero += z ? 0 : 1;
        runs += (!z && !inRun) ? 1 : 0;
        inRun = !z;
    }
    if (nonZero == 0) {
        kind = 0;
        return;
    }
    // Sizes in 4-byte words: three per vector, one per index.
    const std::size_t dense = 3 * level.size();
    const std::size_t sparse = 4 * nonZero;
    const std::size_t runForm = 3 * nonZero + 2 * runs;
    if (dense <= sparse && dense <= runForm) {
        kind = 1;
        points = level;
        return;
    }
    points.reserve(nonZero);
    if (sparse <= runForm) {
        kind = 2;
        indices.reserve(nonZero);
        for (int i = 0; i < count; ++i)
            if (!isZero(level[std::size_t(i)])) {
                points.add(level[std::size_t(i)]);
                indices.add(i);
            }
        return;
    }
    kind = 3;
    indices.reserve(2 * runs);
    for (int i = 0; i < count;) {
        if (isZero(level[std::size_t(i)])) {
            ++i;
            continue;
        }
        const int first = i;
        while (i < count && !isZero(level[std::size_t(i)]))
            points.add(level[std::size_t(i++)]);
        indices.add(first);
        indices.add(i - first);
    }
}

bool NoxPackedDisplacement::unpack(PyxArray<Vector3f>& out, int maxCount) const
{
    out.clear();
    if (count < 0 || count > maxCount)
        return false;
    switch (kind) {
    case 0:
        if (!points.empty() || !indices.empty())
            return false;
        out.assign(std::size_t(count), Vector3f());
        return true;
    case 1:
        if (points.getSize() != count || !indices.empty())
            return false;
        out = points;
        return true;
    case 2:
        if (indices.size() != points.size())
            return false;
        for (int i : indices)
            if (i < 0 || i >= count)
                return false;
        out.assign(std::size_t(count), Vector3f());
        for (std::size_t i = 0; i < indices.size(); ++i)
            out[std::size_t(indices[i])] = points[i];
        return true;
    case 3: {
        if (indices.size() % 2 != 0)
            return false;
        std::size_t used = 0;
        for (std::size_t r = 0; r < indices.size(); r += 2) {
            const long long first = indices[r], length = indices[r + 1];
            if (first < 0 || length < 0 || first + length > count)
                return false;
            used += std::size_t(length);
        }
        if (used != points.size())
            return false;
        out.assign(std::size_t(count), Vector3f());
        std::size_t next = 0;
        for (std::size_t r = 0; r < indices.size(); r += 2)
            for (int k = 0; k < indices[r + 1]; ++k)
                out[std::size_t(indices[r] + k)] = points[next++];
        return true;
    }
    default:
        return false;
    }
}
