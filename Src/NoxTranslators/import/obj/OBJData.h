// What the OBJ reader hands each parsed statement to. Index arguments arrive
// as written in the file: 1-based, or negative to count back from the end of
// their list.
#pragma once

#include "PyxArray.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct Material;
class MTLData;

// Faces as the reader's fast path has them, their indices converted (0-based,
// -1 for none): face k uses corners[faceStarts[k]] up to the next face's
// start, the last one up to the end; cornerUVs runs beside corners.
struct ObjFaceArrays {
    std::vector<std::uint32_t> faceStarts;
    std::vector<int> corners, cornerUVs;
    // The corners of faces [firstFace, endFace).
    std::size_t cornerAt(std::size_t face) const
    {
        return face < faceStarts.size() ? faceStarts[face] : corners.size();
    }
};

class OBJData {
public:
    OBJData() = default;
    OBJData(const OBJData&) = delete;
    OBJData& operator=(const OBJData&) = delete;
    virtual ~OBJData() = default;

    virtual void newGroup(PyxArray<const char*> names) = 0;
    virtual void addVertex(float x, float y, float z, float w) = 0;
    virtual void addVertex(float x, float y, float z) = 0;
    virtual void addTextCoord(float u) = 0;
    virtual void addTextCoord(float u, float v) = 0;
    virtual void addTextCoord(float u, float v, float w) = 0;
    virtual void addVertexNormal(float x, float y, float z) = 0;
    virtual void addPVertex(float u, float v) = 0;
    virtual void addPVertex(float u, float v, float w) = 0;
    virtual void addPoint(int n, const int* v) = 0;
    virtual void addLine(int n, const int* v, const int* vt) = 0;
    virtual void addFace(int n, const int* v, const int* vt, const int* vn) = 0;
    // Runs of the statements above, as the reader's fast path has them: n
    // vertices (x, y, z triples and their weights, null when every weight is
    // 1), n texture coordinates (u,
    // v, w triples), and faces [firstFace, endFace) of arrays whose indices
    // are converted already, which the collector may keep instead of copying.
    virtual void addVertices(std::size_t n, const float* xyz, const float* weights) = 0;
    virtual void addTextCoords(std::size_t n, const float* uvw) = 0;
    virtual void addFaces(const std::shared_ptr<const ObjFaceArrays>& arrays, std::size_t firstFace,
                          std::size_t endFace) = 0;
    // The lists so far, which indices counting back from the end refer to.
    virtual int vertexCount() const = 0;
    virtual int textCoordCount() const = 0;
    virtual void setObjectName(const char* name) = 0;
    virtual void setObjectMaterial(Material* material, MTLData* library) = 0;
    virtual bool acceptNurbsType(int keywordId) = 0;
    virtual void setNurbsCDeg(int degree) = 0;
    virtual void setNurbsPDeg(int uDegree, int vDegree) = 0;
    virtual void startNurbsPatch(int type, float s0, float s1, float t0, float t1, int n, const int* v,
                                 const int* vt, const int* vn) = 0;
    virtual void startNurbsCurve(int type, float u0, float u1, int n, const int* v, const int* vt,
                                 const int* vn) = 0;
    virtual void setUKnots(int n, const float* knots) = 0;
    virtual void setVKnots(int n, const float* knots) = 0;
    virtual void endNurbsCurve() = 0;
    virtual void endNurbsPatch() = 0;
    virtual void startTrimCurve(int type, int n, const int* v) = 0;
    virtual void endTrimCurve() = 0;
    virtual void beginTrimLoop() = 0;
    virtual void callTrim(double u0, double u1, int curve) = 0;
    // threads: how many the replay may use to make its face sets ready.
    virtual void close(MTLData* library, bool objectVertices, bool dropUnused, int threads) = 0;
    virtual void error() = 0;
};
