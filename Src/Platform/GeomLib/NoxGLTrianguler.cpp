#include "NoxGLTrianguler.h"

#include "NoxFaceSetCheck.h"
#include "NoxPolygonTess.h"

using noxgeom::validIndices;
using noxgeom::validOffsets;
using noxgeom::validParallel;

bool NoxGLTrianguler::triangulateHoles(PyxArray<Vector3f>& points, PyxArray<Vector2f>& uvs, PyxArray<float>& ws,
                                       PyxArray<int>& faceLoops, PyxArray<int>& loopStarts, PyxArray<int>& indices,
                                       PyxArray<int>& uvIndices, PyxArray<Vector3f>& normals,
                                       PyxArray<int>& normalIndices, NoxGeomModif& modif)
{
    modif.getTopoModif().setModifType(0);
    modif.getTopoModif().getToOld().clear();
    const int corners = indices.getSize();
    const int loops = loopStarts.empty() ? 0 : loopStarts.getSize() - 1;
    if (faceLoops.empty() || !validOffsets(loopStarts, corners) || !validOffsets(faceLoops, loops) ||
        !validIndices(indices, points.getSize()) || !validParallel(uvIndices, corners, uvs.getSize()) ||
        !validParallel(normalIndices, corners, normals.getSize()))
        return false;

    const bool withUV = !uvIndices.empty(), withN = !normalIndices.empty();
    NoxPolygonTess::Arrays arrays;
    arrays.points = &points;
    arrays.uvs = withUV ? &uvs : nullptr;
    arrays.ws = withUV && ws.size() == uvs.size() ? &ws : nullptr;
    arrays.normals = withN ? &normals : nullptr;

    PyxArray<int> newStarts{0}, newIndices, newUVIndices, newNIndices, toOld;
    newIndices.reserve(std::size_t(corners));
    auto addCorner = [&](const NoxTessCorner& c) {
        newIndices.add(c.point);
        if (withUV)
            newUVIndices.add(c.uv);
        if (withN)
            newNIndices.add(c.normal);
    };
    auto cornerAt = [&](int k) {
        return NoxTessCorner{indices[std::size_t(k)], withUV ? uvIndices[std::size_t(k)] : -1,
                             withN ? normalIndices[std::size_t(k)] : -1};
    };
    auto copyLoop = [&](int l, int face) {
        for (int k = loopStarts[std::size_t(l)]; k < loopStarts[std::size_t(l) + 1]; ++k)
            addCorner(cornerAt(k));
        newStarts.add(newIndices.getSize());
        toOld.add(face);
    };

    bool ok = true;
    NoxPolygonTess tess;
    std::vector<NoxTessCorner> faceCorners, triangles;
    std::vector<int> faceStarts;
    const int faces = faceLoops.getSize() - 1;
    for (int f = 0; f < faces; ++f) {
        const int l0 = faceLoops[std::size_t(f)], l1 = faceLoops[std::size_t(f) + 1];
        if (l1 - l0 <= 1) {
            if (l1 - l0 == 1)
                copyLoop(l0, f);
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
            // Nothing of the face is lost but its holes.
            ok = ok && cut;
            copyLoop(l0, f);
            continue;
        }
        for (std::size_t t = 0; t < triangles.size(); t += 3) {
            for (std::size_t k = t; k < t + 3; ++k)
                addCorner(triangles[k]);
            newStarts.add(newIndices.getSize());
            toOld.add(f);
        }
    }

    faceLoops.clear();
    for (int f = 0; f <= toOld.getSize(); ++f)
        faceLoops.add(f);
    loopStarts.swap(newStarts);
    indices.swap(newIndices);
    if (withUV)
        uvIndices.swap(newUVIndices);
    if (withN)
        normalIndices.swap(newNIndices);
    modif.getTopoModif().setModifType(1);
    modif.getTopoModif().getToOld().swap(toOld);
    return ok;
}
