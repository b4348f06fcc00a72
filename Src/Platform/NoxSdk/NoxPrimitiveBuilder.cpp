#include "NoxPrimitiveBuilder.h"

#include "NoxFaceSetData.h"

#include <cmath>
#include <numbers>

bool NoxPrimitiveBuilder::makeSculptSphere(NoxFaceSetData& faces, float radius, int width, int height,
                                           const Vector3f& centre)
{
    if (width < 3 || height < 3)
        return false;
    const std::size_t w = std::size_t(width), rings = std::size_t(height) - 2;
    const std::size_t n = rings * w + 2;
    faces.clear();

    PyxArray<Vector3f>& points = faces.getPoints();
    points.reserve(n);
    points.emplace_back(centre.x, centre.y, centre.z - radius);
    for (std::size_t r = 1; r <= rings; ++r) {
        const double lat = std::numbers::pi * (double(r) / double(rings + 1) - 0.5);
        const double ring = std::cos(lat) * radius, z = std::sin(lat) * radius;
        for (std::size_t c = 0; c < w; ++c) {
            const double a = 2.0 * std::numbers::pi * double(c) / double(w);
            points.emplace_back(float(centre.x + ring * std::cos(a)), float(centre.y + ring * std::sin(a)),
                                float(centre.z + z));
        }
    }
    points.emplace_back(centre.x, centre.y, centre.z + radius);

    // Point of ring r (0 and rings + 1 are the poles) at column c.
    auto at = [&](std::size_t r, std::size_t c) -> int {
        if (r == 0)
            return 0;
        if (r == rings + 1)
            return int(n - 1);
        return int((r - 1) * w + c % w + 1);
    };
    PyxArray<int>& starts = faces.getLoopStarts();
    PyxArray<int>& indices = faces.getIndices();
    starts.reserve((rings + 1) * w + 1);
    indices.reserve(4 * (rings + 1) * w);
    starts.add(0);
    for (std::size_t r = 0; r <= rings; ++r)
        for (std::size_t k = 0; k < w; ++k) {
            // Columns w - 2 down to 0, then the seam cell w - 1.
            const std::size_t c = k + 1 < w ? w - 2 - k : w - 1;
            const int corner[4] = {at(r, c), at(r, c + 1), at(r + 1, c + 1), at(r + 1, c)};
            for (int i = 0; i < 4; ++i)
                if (!(r == 0 && i == 1) && !(r == rings && i == 3))
                    indices.add(corner[i]);
            starts.add(indices.getSize());
        }
    return true;
}
