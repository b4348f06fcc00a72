#include "NoxTessSurfAlgo.h"

#include "NoxFaceSetCheck.h"
#include "NoxPolygonTess.h"

#include <cmath>
#include <numbers>

bool NoxTessSurfAlgo::isConvexLoop(const PyxArray<Vector3f>& points, const int* indices, int n)
{
    if (n <= 3)
        return true;
    Vector3f nrm;
    for (int i = 0; i < n; ++i) {
        const Vector3f& a = points[std::size_t(indices[i])];
        const Vector3f& b = points[std::size_t(indices[(i + 1) % n])];
        nrm.x += (a.y - b.y) * (a.z + b.z);
        nrm.y += (a.z - b.z) * (a.x + b.x);
        nrm.z += (a.x - b.x) * (a.y + b.y);
    }
    if (nrm.x == 0 && nrm.y == 0 && nrm.z == 0) {
        // No net area: collinear (nothing to split), or lobes that cancel.
        const Vector3f& o = points[std::size_t(indices[0])];
        for (int i = 1; i + 1 < n; ++i) {
            const Vector3f c = (points[std::size_t(indices[i])] - o).cross(points[std::size_t(indices[i + 1])] - o);
            if (c.dot(c) > nrm.dot(nrm))
                nrm = c;
        }
        if (nrm.dot(nrm) == 0)
            return true;
    }
    // Seen along the normal's longest axis, the loop runs counter-clockwise.
    int axis = 0;
    for (int k = 1; k < 3; ++k)
        if (std::fabs(nrm[k]) > std::fabs(nrm[axis]))
            axis = k;
    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
    const double sign = nrm[axis] > 0 ? 1.0 : -1.0;

    // Edges in 2D, zero-length ones left out.
    std::vector<double> ex, ey;
    ex.reserve(std::size_t(n));
    ey.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        const Vector3f& a = points[std::size_t(indices[i])];
        const Vector3f& b = points[std::size_t(indices[(i + 1) % n])];
        const double dx = double(b[u]) - a[u], dy = double(b[v]) - a[v];
        if (dx != 0 || dy != 0) {
            ex.push_back(dx);
            ey.push_back(dy);
        }
    }
    const std::size_t m = ex.size();
    double turning = 0;
    for (std::size_t i = 0; i < m; ++i) {
        const std::size_t j = (i + 1) % m;
        const double cross = sign * (ex[i] * ey[j] - ey[i] * ex[j]);
        const double dot = ex[i] * ex[j] + ey[i] * ey[j];
        const double scale = std::hypot(ex[i], ey[i]) * std::hypot(ex[j], ey[j]);
        if (cross < -1e-6 * scale)
            return false;
        turning += std::atan2(cross, dot);
    }
    // A simple convex loop turns once; a star turns the same way more often.
    return turning < 2 * std::numbers::pi + 0.5;
}

bool NoxTessSurfAlgo::convexifyFaceSet(NoxFaceSetData& data, int mode, PyxArray<int>& toOld,
                                       const PyxBoolArray* faceFlags, bool)
{
    if (mode != 1 || !data.isValid())
        return false;
    data.generateFacesLoopsForQuadSet();

    PyxArray<Vector3f>& points = data.getPoints();
    NoxCoordsUVWData& uvw = data.getUVWData();
    PyxArray<int>& indices = data.getIndices();
    PyxArray<int>& uvIndices = uvw.getUVIndices();
    PyxArray<int>& normalIndices = data.getNormalIndices();
    const PyxArray<int>& loopStarts = data.getLoopStarts();
    const bool withFaces = !data.getFaceLoops().empty();
    const bool withUV = !uvIndices.empty(), withN = !normalIndices.empty();
    NoxPolygonTess::Arrays arrays;
    arrays.points = &points;
    arrays.uvs = withUV ? &uvw.getUVs() : nullptr;
    arrays.ws = withUV && uvw.getW().size() == uvw.getUVs().size() ? &uvw.getW() : nullptr;
    arrays.normals = withN ? &data.getNormals() : nullptr;

    PyxArray<int> newStarts{0}, newIndices, newUVIndices, newNIndices;
    PyxArray<int> newFaceLoops{0};
    toOld.clear();
    auto cornerAt = [&](int k) {
        return NoxTessCorner{indices[std::size_t(k)], withUV ? uvIndices[std::size_t(k)] : -1,
                             withN ? normalIndices[std::size_t(k)] : -1};
    };
    auto addCorner = [&](const NoxTessCorner& c) {
        newIndices.add(c.point);
        if (withUV)
            newUVIndices.add(c.uv);
        if (withN)
            newNIndices.add(c.normal);
    };
    // Loops [l0, l1) as they are: one face.
    auto keepFace = [&](int l0, int l1, int face) {
        for (int l = l0; l < l1; ++l) {
            for (int k = loopStarts[std::size_t(l)]; k < loopStarts[std::size_t(l) + 1]; ++k)
                addCorner(cornerAt(k));
            newStarts.add(newIndices.getSize());
        }
        newFaceLoops.add(newStarts.getSize() - 1);
        toOld.add(face);
    };

    bool ok = true;
    NoxPolygonTess tess;
    std::vector<NoxTessCorner> faceCorners, triangles;
    std::vector<int> faceStarts;
    const int faces = data.getNumFaces();
    for (int f = 0; f < faces; ++f) {
        const int l0 = withFaces ? data.getFaceLoops()[std::size_t(f)] : f;
        const int l1 = withFaces ? data.getFaceLoops()[std::size_t(f) + 1] : f + 1;
        const bool flagged = !faceFlags || (f < faceFlags->size() && faceFlags->get(f));
        const int from = l1 > l0 ? loopStarts[std::size_t(l0)] : 0;
        if (!flagged || l1 - l0 == 0 ||
            (l1 - l0 == 1 && isConvexLoop(points, indices.data() + from, loopStarts[std::size_t(l0) + 1] - from))) {
            keepFace(l0, l1, f);
            continue;
        }
        faceCorners.clear();
        faceStarts.clear();
        for (int l = l0; l < l1; ++l) {
            faceStarts.push_back(int(faceCorners.size()));
            for (int k = loopStarts[std::size_t(l)]; k < loopStarts[std::size_t(l) + 1]; ++k)
                faceCorners.push_back(cornerAt(k));
        }
        faceStarts.push_back(int(faceCorners.size()));
        triangles.clear();
        const bool cut = tess.triangulate(faceCorners.data(), faceStarts.data(), l1 - l0, arrays, triangles);
        if (!cut || triangles.empty()) {
            ok = ok && cut;
            keepFace(l0, l1, f);
            continue;
        }
        for (std::size_t t = 0; t < triangles.size(); t += 3) {
            for (std::size_t k = t; k < t + 3; ++k)
                addCorner(triangles[k]);
            newStarts.add(newIndices.getSize());
            newFaceLoops.add(newStarts.getSize() - 1);
            toOld.add(f);
        }
    }

    data.getLoopStarts().swap(newStarts);
    indices.swap(newIndices);
    if (withUV)
        uvIndices.swap(newUVIndices);
    if (withN)
        normalIndices.swap(newNIndices);
    if (withFaces)
        data.getFaceLoops().swap(newFaceLoops);
    return ok;
}
