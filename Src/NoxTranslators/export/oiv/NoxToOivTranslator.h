// Open Inventor 2.1 ASCII writer. One root Separator; a Separator per group,
// instance and visible shape, each shape with its ShapeHints, its
// MatrixTransform and its geometry: IndexedLineSet, IndexedFaceSet or
// QuadMesh with a VertexProperty, a NurbsCurve with its coordinates, or
// trimmed NurbsSurfaces with their profiles under a Complexity. Hidden
// shapes write nothing. Names become DEF names, instances USE references.
// Geometry stays local: setTransform is accepted.
#pragma once

#include "NoxExport.h"
#include "NoxToOivVRMLTranslator.h"

#include <vector>

// One trim curve of the B-rep face being written.
struct OivTrimCurveRecord {
    int firstPoint = 0;
    int pointCount = 0;
    bool startsLoop = false;
    bool ascending = true;
    // Each distinct knot repeated by its multiplicity, in single precision.
    std::vector<double> knots;
};

class NOX_EXPORT NoxToOivTranslator : public virtual NoxToOivVRMLTranslator {
public:
    NoxToOivTranslator();
    ~NoxToOivTranslator() override;

    std::FILE* openFile(const char* name, const char* ext, char* dirOut, const char* mode, bool clearText) override;
    void closeFile() override;

    bool beginGroup(int numChildren, const char* name) override;
    bool endGroup() override;
    bool beginShape(bool visible, const char* name) override;
    bool endShape() override;
    bool beginInstance(const char* name) override;
    bool endInstance() override;
    bool setTransform(const float* matrix16) override;
    bool triangles(int numPoints, const float* xyz, int numVertices, const int* vertexToPoint, int numTriangles,
                   const int* triangleVertices) override;
    bool material(const char* name, const float* c1, float f1, const float* c2, float f2, const float* c3, float f3,
                  float f4, float f5, float f6, int i1, const float* v1, const float* v2, const float* v3, int i2,
                  float g1, float g2, float g3, float g4, float g5, float g6, int i3, float f7, int i4) override;
    bool textureImage(const char* materialName, const char* imageName, const char* imagePath) override;

    bool plSet(int numPoints, const float* xyz, int numStarts, const int* starts, int numClosures,
               const int* closures) override;
    bool faceSet(int numPoints, const float* xyz, int numLoopsByFace, const int* loopsByFace, int numLoopStarts,
                 const int* loopStarts, int numCorners, const int* pointIndices, int numNormals,
                 const float* normals, int numUVs, const float* uvs, int numFloats, const float* floats) override;
    bool quadMesh(int numPoints, const float* xyz, int sizeU, int sizeV, int closure, int numUVs, const float* uvs,
                  int numFloats, const float* floats) override;
    using GenericFormat::nurbsCurve;
    bool nurbsCurve(int range, int degree, int numForced, const float* forced, int numKnots, const float* knots,
                    int numMults, const int* mults, float start, float end, int numPoints, const float* xyz,
                    int numWeights, const float* weights, bool closed) override;
    using Ilvo7Format::beginBrep;
    bool beginBrep(int faceCount, const IlvoTessHeader& tess) override;
    bool endBrep() override;
    bool beginBrepTrimLoops(int surfaceIndex) override;
    bool endBrepTrimLoops() override;
    bool brepTrimLoop(int count) override;
    bool brepTrimCurve(int orientation, int degree, int numKnots, const double* knots, int numMults,
                       const std::uint32_t* mults, float tMin, float tMax, int numPoints, const double* points,
                       int numWeights, const double* weights) override;
    bool brepNurbsSurface(int uDegree, int vDegree, int numUKnots, const double* uKnots, int numUMults,
                          const std::uint32_t* uMults, int numVKnots, const double* vKnots, int numVMults,
                          const std::uint32_t* vMults, float uMin, float uMax, float vMin, float vMax, int numU,
                          int numV, const double* xyz, int numWeights, const double* weights) override;
    bool materialName(const char* name) override;

    // Complexity of a tessellation setting: 0.1 to 0.55 for 1 to 5, then
    // ((n - 2) / 28) ^ 0.3012...; 0.1 for n below 1, never NaN.
    static float getRange(int n);

protected:
    void writeVertexBlock(int numPoints, const float* xyz);
    // "<field> [", each knot followed by ", ", "]".
    void writeKnots(const char* field, const std::vector<double>& knots);

private:
    int m_loopCurveCount = 0;
    int m_profilePointCount = 0;
    std::vector<OivTrimCurveRecord> m_trimCurves;
};
