// Callback interface through which the host's Open Inventor and VRML reader
// hands a scene to the library; the library reads no such file itself. The
// reader calls these and the GenericFormat callbacks (groups, shapes, names,
// visibility, transforms) in scene order.
//
// Arrays belong to the caller and are valid during the call. Points are
// x, y, z. Control values are x, y, z, w per control point for a rational
// curve or surface and x, y, z otherwise (an indexed surface always takes
// four); trim-curve control values are three per control point (x, y, w when
// rational). Index runs end with -1. Texture coordinates are two floats per
// point, so every texture-coordinate index lies below the point count.
#pragma once

#include "GenericFormat.h"
#include "NoxExport.h"

class NOX_EXPORT OivVRMLFormat : public virtual GenericFormat {
public:
    OivVRMLFormat() = default;
    OivVRMLFormat(const OivVRMLFormat&) = default;
    OivVRMLFormat& operator=(const OivVRMLFormat&) = default;
    ~OivVRMLFormat() override = default;

    using GenericFormat::nurbsCurve;
    using GenericFormat::nurbsSurface;

    // numIndices counts the -1 entries; texCoordIndices, when given, runs in
    // step with coordIndices.
    virtual bool addIndexedFaceSet(int numFaces, int numPoints, const float* xyz, const float* normals,
                                   const float* texCoords, int numIndices, const int* coordIndices,
                                   const int* normalIndices, const int* texCoordIndices);
    // Face k takes the next cornerCounts[k] points.
    virtual bool addFaceSet(int numFaces, int numPoints, const float* xyz, const float* normals,
                            const float* texCoords, const int* cornerCounts);
    virtual bool addCube(const float* centre, double width, double height, double depth);
    virtual bool addCircle(const float* centre, const float* normal, double radius, int segments);
    virtual bool addSphere(const float* centre, double radius, int segmentsU, int segmentsV);
    virtual bool addCylinder(const float* centre, int parts, double radius, double height, int segmentsU,
                             int segmentsV, bool capped);
    virtual bool addCone(const float* centre, int parts, double radius, double height, int segmentsU,
                         int segmentsV, bool capped);
    virtual bool addLine(int numPoints, const float* xyz, bool closed);
    // Only the first run of indices becomes a polyline; numPoints bounds the
    // indices.
    virtual bool addIndexedLine(int numPoints, const float* xyz, const int* indices, bool closed);
    virtual bool addNurbsCurve(int range, bool rational, int degree, int numControlPoints, const float* values,
                               int numKnots, const float* knots);
    // valueIndices address single floats of values: numValues of them.
    virtual bool addIndexedNurbsCurve(int range, bool rational, int degree, int numControlPoints,
                                      const float* values, const int* valueIndices, int numKnots,
                                      const float* knots);
    // One trimmed surface; n is the tessellation setting of the B-rep.
    virtual bool beginBrep(int n);
    virtual bool endBrep();
    virtual bool brepTrimLoop(int numCurves);
    virtual bool brepTrimCurve(int unused, bool rational, int degree, int numKnots, float* knots,
                               int numControlPoints, float* values);
    virtual bool beginBrepTrimLoops(int numLoops);
    virtual bool endBrepTrimLoops();
    // Control points with u varying fastest.
    virtual bool addNurbsSurface(bool rational, int uDegree, int vDegree, int numU, int numV, const float* values,
                                 int numUKnots, const float* uKnots, int numVKnots, const float* vKnots);
    // pointIndices address control points (four values each), numU × numV of
    // them.
    virtual bool addIndexedNurbsSurface(bool rational, int uDegree, int vDegree, int numU, int numV,
                                        const float* values, const int* pointIndices, int numUKnots,
                                        const float* uKnots, int numVKnots, const float* vKnots);
    virtual bool setMaterial(const float* ambient, const float* diffuse, const float* specular,
                             const float* emissive, float shininess, float transparency);
    virtual bool setViewpoint(const float* position, const float* orientation, float fieldOfView);
};
