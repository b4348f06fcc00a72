// Shapes and a recording exporter for the face-set preparation tests.
#pragma once

#include "native_export/NoxFaceSetExport.h"
#include "native_export/NoxToGenericTranslator.h"

#include "NoxGeom.h"
#include "NoxShape.h"

#include <string>
#include <vector>

namespace noxtest {

// What the exporter received, copied during the call.
struct IndexedCall {
    PyxArray<Vector3f> points, normals;
    PyxArray<Vector2f> uvs;
    PyxArray<int> materialDomainIds, materialIds, domainByFace, loopStarts, pointIndices, uvIndices, normalIndices,
        weldMap;
};

struct PlainCall {
    // Kept to compare addresses. The points themselves are copied, as the exporter's array need
    // not outlive the call.
    const float* xyzPointer = nullptr;
    std::vector<Vector3f> points, normals;
    std::vector<int> faceLoops, loopStarts, indices;
    // -1 means not set, so a real count of 0 can be told apart. The UV and float values are not
    // recorded.
    int numUVs = -1, numFloats = -1;
};

class FaceSetRecorder : public NoxToGenericTranslator {
public:
    // The accept flags become the return values of the two face-set calls, so a test can play an
    // exporter that refuses one of them.
    explicit FaceSetRecorder(bool route = true, bool acceptIndexed = true, bool acceptPlain = true)
        : m_acceptIndexed(acceptIndexed), m_acceptPlain(acceptPlain)
    {
        // Assigned in the body because an inherited member cannot be named in this initializer
        // list.
        useFaceSetWithUVs = route;
    }

    bool faceSetWithUVs(const PyxArray<Vector3f>& points, const PyxArray<Vector2f>& uvs,
                        const PyxArray<Vector3f>& normals, const PyxArray<int>& materialDomainIds,
                        const PyxArray<int>& materialIds, const PyxArray<int>& domainByFace,
                        const PyxArray<int>& loopStarts, const PyxArray<int>& pointIndices,
                        const PyxArray<int>& uvIndices, const PyxArray<int>& normalIndices,
                        const PyxArray<int>& weldMap) override
    {
        calls.push_back("faceSetWithUVs");
        // The braces follow the member order of IndexedCall, with normals before uvs, not the
        // parameter order. Swapping two of the int arrays would still compile.
        indexed.push_back({points, normals, uvs, materialDomainIds, materialIds, domainByFace, loopStarts,
                           pointIndices, uvIndices, normalIndices, weldMap});
        // A refused call has been recorded by now, so tests can see that it was tried.
        return m_acceptIndexed;
    }

    bool faceSet(int numPoints, const float* xyz, int numFaceLoops, const int* faceLoops, int numLoops,
                 const int* loops, int numIndices, const int* indices, int numNormals, const float* normals,
                 int numUVs, const float*, int numFloats, const float*) override
    {
        calls.push_back("faceSet");
        PlainCall c;
        c.xyzPointer = xyz;
        // Points are packed as three floats each, so point i starts at xyz + 3 * i.
        for (int i = 0; i < numPoints; ++i)
            c.points.emplace_back(xyz + 3 * i);
        for (int i = 0; i < numNormals; ++i)
            c.normals.emplace_back(normals + 3 * i);
        // The counts are array lengths, so a loop table includes its closing entry.
        c.faceLoops.assign(faceLoops, faceLoops + numFaceLoops);
        c.loopStarts.assign(loops, loops + numLoops);
        c.indices.assign(indices, indices + numIndices);
        c.numUVs = numUVs;
        c.numFloats = numFloats;
        plain.push_back(c);
        return m_acceptPlain;
    }

    void setSculptMapLayout(int width, int height, int tgaType) override
    {
        // Goes into the same list as the face-set calls, which shows their order. Sizes 64 and 32
        // with type 2 read "layout 64 32 2".
        calls.push_back("layout " + std::to_string(width) + " " + std::to_string(height) + " " +
                        std::to_string(tgaType));
    }

    std::vector<std::string> calls;
    std::vector<IndexedCall> indexed;
    std::vector<PlainCall> plain;

private:
    bool m_acceptIndexed, m_acceptPlain;
};

// A shape holding a copy of data as its face-set geometry.
inline AutoRefUnref<NoxShape> shapeOf(const NoxFaceSetData& data, NoxShape* shape = nullptr)
{
    // Takes the caller's shape or a new one. The returned reference holds it, so the caller must
    // keep the result while using the shape.
    AutoRefUnref<NoxShape> s(shape ? shape : new NoxShape);
    auto* g = new NoxFaceSetGeom;
    // Later changes to data do not reach the shape. Tests that need the stored arrays must go
    // through its geometry.
    g->getData() = data;
    s->initShape(g);
    return s;
}

// Twice the vector area of a loop of corners.
inline Vector3f loopNormal(const std::vector<Vector3f>& points, const int* idx, int n)
{
    Vector3f s;
    // Adds the cross product of each corner with the next, and % n joins the last to the first. A
    // counter-clockwise unit square from the origin adds 0 + 1 + 1 + 0 = 2 along +z, twice its
    // area. With n = 0 the loop does not run.
    for (int k = 0; k < n; ++k)
        s += points[std::size_t(idx[k])].cross(points[std::size_t(idx[(k + 1) % n])]);
    return s;
}

inline std::vector<Vector3f> vec(const PyxArray<Vector3f>& a)
{
    return {a.begin(), a.end()};
}

// A closed unit cube: 8 points, 6 quads wound counter-clockwise seen from
// outside, UVs per corner, and one normal per face (normal indices per
// corner) pointing out.
inline NoxFaceSetData unitCube()
{
    NoxFaceSetData d;
    // The bits of i are the coordinates, x lowest: point 6 is (0, 1, 1).
    for (int i = 0; i < 8; ++i)
        d.getPoints().add({float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)});
    // Row f belongs to row f of out, so a reordering must change both. The first quad runs
    // (0,0,0), (0,1,0), (1,1,0), (1,0,0), which faces -z.
    const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    const Vector3f out[6] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
    d.getLoopStarts().add(0);
    for (int f = 0; f < 6; ++f) {
        d.getNormals().add(out[f]);
        for (int k = 0; k < 4; ++k) {
            d.getIndices().add(quads[f][k]);
            d.getNormalIndices().add(f);
            // Reads the UV count before the UV is added, so the index names the one added next.
            // Each corner gets its own UV, 24 in all.
            d.getUVWData().getUVIndices().add(d.getUVWData().getUVs().getSize());
            d.getUVWData().getUVs().add({float(k & 1), float(k >> 1)});
        }
        // Must follow the four corners: it stores the end of this face, which is the start of the
        // next. The last of the seven entries is 24.
        d.getLoopStarts().add(d.getIndices().getSize());
    }
    return d;
}

} // namespace noxtest
