// Scene builder of the Open Inventor and VRML callback interface: changes
// the shape of the data between the two worlds and forwards it to the
// embedded scene builder. Index lists with -1 separators become face-set
// offset arrays, knot vectors distinct values with multiplicities,
// homogeneous control values points and weights, u-fastest control grids
// u-major grids. Primitive shapes are refused, so that the reader sends
// their triangles instead.
//
// Every walk is bounded by the counts of the call: index lists by their
// count, control values by the control-point count, texture-coordinate
// indices by the point count. A call that does not hold together builds
// nothing and leaves a log line.
#pragma once

#include "NoxExport.h"
#include "NoxFromNoxTranslator.h"
#include "OivVRMLFormat.h"

#include <cstdint>
#include <map>
#include <vector>

class NoxSceneGraph;

class NOX_EXPORT NoxFromOivVRMLTranslator : public virtual OivVRMLFormat {
public:
    explicit NoxFromOivVRMLTranslator(NoxSceneGraph& scene);
    NoxFromOivVRMLTranslator(const NoxFromOivVRMLTranslator& o);
    NoxFromOivVRMLTranslator& operator=(const NoxFromOivVRMLTranslator&) = delete;
    ~NoxFromOivVRMLTranslator() override;

    // Unrelated to GenericFormat's camera: nothing, true.
    virtual bool camera(bool perspective, float* position, float* orientation, float* values);
    // Textures are not built: nothing, true.
    bool texture(char* name, int kind, float* values, float a, float b, int width, int height, int components,
                 unsigned char* pixels);

    bool beginGroup(int numChildren, const char* name) override;
    bool endGroup() override;
    bool beginShape(bool visible, const char* name) override;
    bool endShape() override;
    bool setName(const char* name) override;
    bool setVisibility(bool visible) override;
    bool setTransform(const float* matrix16) override;

    bool addIndexedFaceSet(int numFaces, int numPoints, const float* xyz, const float* normals,
                           const float* texCoords, int numIndices, const int* coordIndices, const int* normalIndices,
                           const int* texCoordIndices) override;
    bool addFaceSet(int numFaces, int numPoints, const float* xyz, const float* normals, const float* texCoords,
                    const int* cornerCounts) override;
    bool addCube(const float* centre, double width, double height, double depth) override;
    bool addCircle(const float* centre, const float* normal, double radius, int segments) override;
    bool addSphere(const float* centre, double radius, int segmentsU, int segmentsV) override;
    bool addCylinder(const float* centre, int parts, double radius, double height, int segmentsU, int segmentsV,
                     bool capped) override;
    bool addCone(const float* centre, int parts, double radius, double height, int segmentsU, int segmentsV,
                 bool capped) override;
    bool addLine(int numPoints, const float* xyz, bool closed) override;
    bool addIndexedLine(int numPoints, const float* xyz, const int* indices, bool closed) override;
    bool addNurbsCurve(int range, bool rational, int degree, int numControlPoints, const float* values,
                       int numKnots, const float* knots) override;
    bool addIndexedNurbsCurve(int range, bool rational, int degree, int numControlPoints, const float* values,
                              const int* valueIndices, int numKnots, const float* knots) override;
    bool beginBrep(int n) override;
    bool endBrep() override;
    bool brepTrimLoop(int numCurves) override;
    bool brepTrimCurve(int unused, bool rational, int degree, int numKnots, float* knots, int numControlPoints,
                       float* values) override;
    bool beginBrepTrimLoops(int numLoops) override;
    bool endBrepTrimLoops() override;
    bool addNurbsSurface(bool rational, int uDegree, int vDegree, int numU, int numV, const float* values,
                         int numUKnots, const float* uKnots, int numVKnots, const float* vKnots) override;
    bool addIndexedNurbsSurface(bool rational, int uDegree, int vDegree, int numU, int numV, const float* values,
                                const int* pointIndices, int numUKnots, const float* uKnots, int numVKnots,
                                const float* vKnots) override;
    // The material goes to the builder as a material item and becomes the
    // material of the nodes that follow; equal materials share one item.
    bool setMaterial(const float* ambient, const float* diffuse, const float* specular, const float* emissive,
                     float shininess, float transparency) override;
    bool setViewpoint(const float* position, const float* orientation, float fieldOfView) override;

    NoxFromNoxTranslator& builder() { return m_builder; }

private:
    // Control values of a curve or surface as points and weights; p maps an
    // output position to the input control point. False for a zero or
    // non-finite weight.
    template <class Point, class Index>
    bool splitControlValues(int count, bool rational, int stride, const float* values, Index&& p,
                            std::vector<Point>& points, std::vector<Point>& weights);
    bool nurbsCurveFrom(int range, bool rational, int degree, int numControlPoints, const float* values,
                        const int* valueIndices, int numKnots, const float* knots);
    bool nurbsSurfaceFrom(bool rational, int uDegree, int vDegree, int numU, int numV, const float* values,
                          const int* pointIndices, int numUKnots, const float* uKnots, int numVKnots,
                          const float* vKnots);
    bool placeFaces(int numPoints, const float* xyz);

    NoxFromNoxTranslator m_builder;
    // Material values -> item id.
    std::map<std::vector<float>, int> m_materialIds;

    // Scratch reused from call to call.
    std::vector<int> m_loopsByFace;
    std::vector<int> m_loopStarts;
    std::vector<int> m_corners;
    std::vector<float> m_uvs;
};
