// The scenes of the export benchmarks: grids of quads with one UV per point.
#pragma once

#include "NoxGeom.h"
#include "NoxShape.h"

#include <functional>

namespace noxbench {

// A shape "grid" of n × n points (point (i, j) where the function puts it),
// (n - 1)² quads, UVs per corner from the grid position.
inline NoxShape* grid(int n, const std::function<Vector3f(int i, int j)>& point)
{
    NoxFaceSetData d;
    PyxArray<Vector3f>& p = d.getPoints();
    p.reserve(std::size_t(n) * std::size_t(n));
    NoxCoordsUVWData& uv = d.getUVWData();
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            p.add(point(i, j));
            uv.getUVs().add(Vector2f(float(i) / float(n - 1), float(j) / float(n - 1)));
        }
    PyxArray<int>& starts = d.getLoopStarts();
    PyxArray<int>& corners = d.getIndices();
    starts.add(0);
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            const int a = j * n + i;
            for (int c : {a, a + 1, a + 1 + n, a + n})
                corners.add(c);
            starts.add(corners.getSize());
        }
    uv.getUVIndices() = corners;
    uv.setUVFlag(true);
    uv.setMappingType(2);
    auto* g = new NoxFaceSetGeom;
    g->swapData(d);
    auto* s = new NoxShape;
    s->setName(u"grid");
    s->initShape(g);
    return s;
}

} // namespace noxbench
