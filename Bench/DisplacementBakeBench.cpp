// Displacement baking: a Catmull-Clark shape over an n × n quad grid with a
// displacement at every point of level 2 (100k faces at n = 80) baked into a
// 1024 × 1024 map, against the OpenSubdiv refinement of the same mesh to the
// same level alone (the part of the bake that is not ours; no other baker is
// at hand). The best of a few rounds counts; the target is under a second.
//
//   DisplacementBakeBench [n=80] [size=1024] [rounds=5]
#include "native_export/NoxWriteAction.h"

#include "NoxCatmullClark.h"
#include "NoxHistoryShapes.h"
#include "NoxMaterial.h"
#include "NoxPath.h"
#include "NoxSceneGraph.h"
#include "NoxServices.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

class Baker : public NoxWriteAction {
public:
    using NoxWriteAction::computeBumpFromDisp;
};

NoxFaceSetData grid(int n)
{
    NoxFaceSetData d;
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x)
            d.getPoints().emplace_back(float(x) / float(n), float(y) / float(n), 0.0f);
    NoxCoordsUVWData& uv = d.getUVWData();
    for (const Vector3f& q : d.getPoints())
        uv.getUVs().emplace_back(q.x, q.y);
    d.getLoopStarts().add(0);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const int a = y * (n + 1) + x;
            for (int c : {a, a + 1, a + n + 2, a + n + 1}) {
                d.getIndices().add(c);
                uv.getUVIndices().add(c);
            }
            d.getLoopStarts().add(d.getIndices().getSize());
        }
    uv.setUVFlag(true);
    uv.setMappingType(2);
    return d;
}

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

} // namespace

int main(int argc, char** argv)
{
    const int n = argc > 1 ? std::atoi(argv[1]) : 80;
    const int size = argc > 2 ? std::atoi(argv[2]) : 1024;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
    if (n < 1 || size < 1 || rounds < 1) {
        std::fprintf(stderr, "usage: DisplacementBakeBench [n] [size] [rounds]\n");
        return 2;
    }

    NoxSceneGraph scene;
    auto* shape = new NoxCatmullClarkShape;
    auto* geom = new NoxFaceSetGeom;
    NoxFaceSetData cage = grid(n);
    NoxFaceSetData copy = cage;
    geom->swapData(copy);
    auto* control = new NoxShape;
    control->initShape(geom);
    shape->_addChild(control);
    scene.getRoot()->addChild(shape);

    NoxCatmullClarkRefiner refiner;
    if (!refiner.init(cage, 2, 1 << 24))
        return 1;
    PyxArray<PyxArray<Vector3f>>& disp = shape->getAlgo().getPointsDisp();
    disp.resize(3);
    const int points = refiner.getNumPoints(2);
    disp[2].resize(std::size_t(points));
    for (int i = 0; i < points; ++i)
        disp[2][std::size_t(i)] = Vector3f(0, 0, 0.01f * std::sin(0.37f * float(i)));
    NoxNodePath path;
    path.init(scene.getRoot());
    path.push(0);

    double bake = 1e9, refine = 1e9;
    int faces = 0;
    for (int r = 0; r < rounds; ++r) {
        auto t0 = std::chrono::steady_clock::now();
        NoxCatmullClarkRefiner alone;
        NoxFaceSetData level;
        if (!alone.init(cage, 2, 1 << 24) || !alone.getLevel(2, disp, 15, level))
            return 1;
        refine = std::min(refine, seconds(t0));
        faces = level.getNumFaces();

        Baker b;
        NoxImage image;
        float amplitude = 0;
        int code = 0;
        t0 = std::chrono::steady_clock::now();
        if (!b.computeBumpFromDisp(&path, 0, 3, 5, image, amplitude, size, size, 4, code))
            return 1;
        bake = std::min(bake, seconds(t0));
    }
    std::printf("displacement bake: %d detail faces into %d x %d, best of %d\n", faces, size, size, rounds);
    std::printf("  ours (whole bake)          %8.3f s\n", bake);
    std::printf("  OpenSubdiv refinement alone %7.3f s\n", refine);
    std::printf("  ratio                      %8.2f\n", bake / refine);
    std::printf("  target                     %8s\n", bake < 1.0 ? "met (< 1 s)" : "MISSED (>= 1 s)");
    return 0;
}
