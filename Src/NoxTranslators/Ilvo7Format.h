// Callback interface of the native version-7 scene format: layers, geometry,
// B-reps, construction history, parameter lists, selections, measures,
// materials, domains, symmetry and subdivision displacements. Implemented by
// the scene builder and by every exporter.
//
// Counts of point arrays are point counts (3 floats each), of UV arrays pair
// counts (2 floats each); other counts are element counts. Packed flag arrays
// are a flag count n and n readable bytes.
#pragma once

#include "NoxExport.h"

#include "GenericFormat.h"
#include "MatAff4f.h"
#include "NoxFaceSetCheck.h"
#include "PyxArray.h"
#include "Vector2f.h"
#include "Vector3f.h"

#include <cstdint>
#include <memory>
#include <string>

class NoxIOBuffer;

// The 35 tessellation values of the float B-rep callbacks and their records,
// in file order. The arrays belong to the caller.
struct IlvoTessHeader {
    // SMLib settings
    float tolerances[6] = {};
    bool smlibFlag1 = false;
    bool smlibFlag2 = false;
    // polygonal settings
    bool polyFlag = false;
    int polyValue1 = 0;
    int polyValue2 = 0;
    int profile1Count = 0;                   // n
    const int* profile1Breaks = nullptr;     // n - 1 values
    const float* profile1Arrays[4] = {};     // n values each
    int profile2Count = 0;                   // m
    const int* profile2Breaks = nullptr;     // m - 1 values
    const float* profile2Arrays[2] = {};     // m values each
    int polyValue3 = 0;
    // wire settings
    int wireValue1 = 0;
    int wireValue2 = 0;
    std::uint32_t wireMode1 = 0;
    float wire1[4] = {};
    std::uint32_t wireMode2 = 0;
    float wire2[4] = {};
    // forced to false by Ilvo7Parser::forceSMLibTesselation
    bool finalFlag = false;

    // The profile the double-precision B-rep callbacks forward with; arrays
    // point at static storage.
    static IlvoTessHeader defaultProfile(const double tol[6], bool flag1, bool flag2, int poly1, int poly2,
                                         int poly3, bool finalFlag);
};

// A reader whose callbacks' arrays a callee may keep: a callee that stores an
// array takes the reader's storage instead of copying it. Each answers false,
// and leaves `to` as it was, for an array that is not the reader's to give
// (then the callee copies it); on true the array lives on in `to`, so the
// pointer stays valid, and what `to` held before is dropped. An int array
// comes with what the reader saw of its values as they passed (span), so
// that its checks need no pass of their own.
class NOX_EXPORT Ilvo7ArrayDonor {
public:
    virtual ~Ilvo7ArrayDonor() = default;
    virtual bool give(const float* xyz, int numPoints, PyxArray<Vector3f>& to) = 0;
    virtual bool give(const float* uvs, int numUVs, PyxArray<Vector2f>& to) = 0;
    virtual bool give(const float* values, int n, PyxArray<float>& to) = 0;
    virtual bool give(const int* values, int n, PyxArray<int>& to, noxgeom::IntSpan& span) = 0;
};

class NOX_EXPORT Ilvo7Format : public virtual GenericFormat {
public:
    Ilvo7Format();
    Ilvo7Format(const Ilvo7Format& o);
    Ilvo7Format& operator=(const Ilvo7Format& o);
    ~Ilvo7Format() override;

    virtual bool isNative() const { return m_isNative; }
    virtual bool layer(const char* name, bool visible, bool locked);
    virtual bool layerUnicode(const KString& name, bool visible, bool locked);
    virtual bool plSet(int numPoints, const float* xyz, int numOffsets, const int* offsets, int numClosures,
                       const int* closures);
    virtual bool faceSet(int numPoints, const float* xyz, int numFaceLoops, const int* faceLoops, int numLoops,
                         const int* loops, int numIndices, const int* indices, int numNormals,
                         const float* normals, int numUVs, const float* uvs, int numFloats, const float* floats);
    virtual bool quadMesh(int numPoints, const float* xyz, int sizeU, int sizeV, int closure, int numUVs,
                          const float* uvs, int numFloats, const float* floats);
    virtual bool quadWire(int numPoints, const float* xyz, int sizeU, int sizeV, int closure);
    virtual bool nurbsCurve(int range, int degree, int numForced, const float* forced, int numKnots, const float* knots,
                            int numMults, const int* mults, float start, float end, int numPoints, const float* xyz,
                            int numWeights, const float* weights, bool closed);
    // The surface form of nurbsCurve, each of its settings once per direction.
    // Nothing of ours sends it and the builder leaves it unanswered.
    virtual bool nurbsSurface(int uRange, int vRange, int uDegree, int vDegree, int numUForced, const float* uForced,
                              int numVForced, const float* vForced, int numUKnots, const float* uKnots, int numUMults,
                              const int* uMults, int numVKnots, const float* vKnots, int numVMults, const int* vMults,
                              float uStart, float uEnd, float vStart, float vEnd, int numU, int numV, const float* xyz,
                              int numWeights, const float* weights, int closure);
    virtual bool brepExt(int nurbsFlag, int builtByNurbs, int renderCVs, bool finalFlag, int poly1, int poly2,
                         int poly3, double t1, double t2, double t3, double t4, double t5, double t6, bool flag1,
                         bool flag2);
    virtual bool brepExt(const IlvoTessHeader& tess, int nurbsFlag, int builtByNurbs, int renderCVs, int toleranceMode,
                         double toleranceRatio, double absoluteTolerance);
    virtual bool nurbsCurveExt(int nurbsFlag, int builtByNurbs, int renderCVs, int range, int numForced,
                               const float* forced);
    virtual bool beginBrep(int faceCount, bool finalFlag, int poly1, int poly2, int poly3, double t1, double t2,
                           double t3, double t4, double t5, double t6, bool flag1, bool flag2);
    virtual bool beginBrep(int faceCount, const IlvoTessHeader& tess);
    virtual bool brepSMLib(bool finalFlag, int poly1, int poly2, int poly3, double t1, double t2, double t3,
                           double t4, double t5, double t6, bool flag1, bool flag2, NoxIOBuffer& stream);
    virtual bool brepSMLib(const IlvoTessHeader& tess, int toleranceMode, double toleranceRatio,
                           double absoluteTolerance, NoxIOBuffer& stream);
    virtual bool endBrep();
    virtual bool brepNurbsSurface(int uDegree, int vDegree, int numUKnots, const double* uKnots, int numUMults,
                                  const std::uint32_t* uMults, int numVKnots, const double* vKnots, int numVMults,
                                  const std::uint32_t* vMults, float uMin, float uMax, float vMin, float vMax, int numU,
                                  int numV, const double* xyz, int numWeights, const double* weights);
    virtual bool beginBrepTrimLoops(int surfaceIndex);
    virtual bool endBrepTrimLoops();
    virtual bool brepTrimLoop(int count);
    virtual bool endBrepTrimLoop();
    virtual bool brepTrimCurve(int orientation, int degree, int numKnots, const double* knots, int numMults,
                               const std::uint32_t* mults, float tMin, float tMax, int numPoints, const double* points,
                               int numWeights, const double* weights);
    virtual bool convert2Nurbs();
    virtual bool arcCSA(int firstArc, int secondArc, const float* point0, const float* point1, const float* normal,
                        float arcAngle);
    virtual bool arcSEI(int firstArc, int secondArc, const float* point0, const float* point1, const float* point2);
    virtual bool arcSET(int firstArc, int secondArc, const float* point0, const float* point1,
                        const float* tangentValue);
    virtual bool bend(int numFlags, const unsigned char* flags, int plane);
    virtual bool boolOps(int op);
    virtual bool bump(float low, float high, int numCoefficients, const float* coefficients);
    // circle, cone, extrude and sweep carry settings only the host's evaluation
    // reads, and the builder refuses or ignores them: their fields are named
    // by kind and place in the record (flag1, value1, setting1, ...).
    virtual bool circle(float radius, bool flag, int setting);
    virtual bool cone(const float* point, float value1, float value2, float value3, int setting1, int setting2);
    virtual bool doubleSweep(bool upFilled, bool downFilled, bool staticBase);
    virtual bool extrude(bool flag1, bool flag2);
    virtual bool gordon(int numCurvesU, int numCurvesV);
    virtual bool makeManifold(int numChildren);
    virtual bool nffd(int type, const int* degrees, const int* ranges);
    virtual bool nSided(int numCurves);
    virtual bool ruled(bool upFilled, bool downFilled, bool closure, int degree, int numRefPoints,
                       const int* refPoints);
    virtual bool soften(int mode, int level, bool freeze, float coefficient);
    virtual bool spherize(float coefficient);
    virtual bool sweep(int setting, bool flag1, bool flag2, int numValues, const float* values);
    virtual bool smoothCurve(int kind, int range, int numAlphas, const float* alphas, int numPointFlags,
                             const unsigned char* pointFlags, int numBetas, const float* betas, int numEdgeFlags,
                             const unsigned char* edgeFlags);
    virtual bool smoothSurface(int kind, int range, int numAlphas, const float* alphas, int numPointFlags,
                               const unsigned char* pointFlags, int numBetas, const float* betas, int numEdgeFlags,
                               const unsigned char* edgeFlags, int numGammas, const float* gammas, int numFaceFlags,
                               const unsigned char* faceFlags);
    virtual bool setSmoothCreasedEdges(int numEdges, const int* edges);
    virtual bool filletSurface(int range, int numAlphas, const float* alphas, int numPointFlags,
                               const unsigned char* pointFlags, int numBetas, const float* betas, int numEdgeFlags,
                               const unsigned char* edgeFlags, int numGammas, const float* gammas, int numFaceFlags,
                               const unsigned char* faceFlags, int numRadii, const float* radii);
    virtual bool thick(int type, float thickness, int plane, int numPoints);
    virtual bool text(const char* text, const char* font, bool bold, bool italic, bool nurbs,
                      const std::string& alignment, float scale, float depth, const std::string& bevel,
                      const float* origin, int tessellation);
    virtual bool textUnicode(const KString& text, const KString& font, bool bold, bool italic, bool nurbs,
                             const std::string& alignment, float scale, float depth, const std::string& bevel,
                             const float* origin, int tessellation);
    virtual bool wrap(float w1, float w2, float w3, float w4, const float* origin, float radius, float height,
                      float altitude, int plane, int mode);
    virtual bool materialName(const char* name);
    virtual bool linkID(int id);
    virtual bool compositeCurve(int numPoints, const float* xyz, int numPieces, const int* pieceStarts,
                                const int* pieceKinds, bool closed);
    virtual bool shapeType(const char* typeName);
    virtual bool beginDGGeom();
    virtual bool endDGGeom();
    virtual bool beginParamList(int count, bool isList, const char* name, int properties, const char* typeName);
    virtual bool endParamList();
    virtual bool paramProperty(int bits);
    virtual bool paramAngle(float angle, const float* center, const float* normal, const float* start,
                            const float* end);
    virtual bool paramBool(bool value);
    virtual bool paramDistance(float distance, const float* support, const float* start, const float* end,
                               int lockMode);
    virtual bool paramSweepScale(float scale, const float* support, const float* start, const float* end, int lockMode);
    virtual bool beginParamEnumList(int count, int value);
    virtual bool endParamEnumList();
    virtual bool paramInt(int value);
    virtual bool paramFloat(float value);
    virtual bool paramString(const char* text);
    virtual bool paramPoint(const float* point);
    virtual bool paramVector(const float* vector, const float* point1, const float* point2, const float* point3,
                             int mode);
    virtual bool paramTangent(const float* vector, const float* point1, const float* point2);
    virtual bool paramFloatArray(PyxArray<float> values);
    virtual bool beginSubSelection(int level);
    virtual bool endSubSelection();
    virtual bool beginMemoSelectEntry(int slot, const char* name, int kind);
    virtual bool endMemoSelectEntry();
    virtual bool selection(int numPath, const int* path, int numPointFlags, const unsigned char* pointFlags,
                           int numEdgeFlags, const unsigned char* edgeFlags, int numFaceFlags,
                           const unsigned char* faceFlags);
    virtual void* getCurrentTranslatedObject() { return m_currentObject; }
    virtual void setCurrentTranslatedObject(void* o) { m_currentObject = o; }
    virtual void getCurrentTranslatedObjectMatrix(MatAff4f* out);
    virtual void setCurrentTranslatedObjectMatrix(const MatAff4f* in);
    virtual bool measure(int type, int mode, const float* axisX, const float* axisY, int depth1, const int* path1,
                         int pointIndex1, int depth2, const int* path2, int pointIndex2, int depth3, const int* path3,
                         int pointIndex3, float angle, float distance, float perimeter, float area, float volume,
                         float size, const float* freePoint, const float* freePoint2);
    virtual bool gridTextures(bool on, const bool* visible3, const std::string* names3);
    virtual bool faceSetIndexedUVs(int numPoints, const float* xyz, int numFaceLoops, const int* faceLoops,
                                   int numLoops, const int* loops, int numIndices, const int* indices,
                                   int numUVIndices, const int* uvIndices, int numUVs, const float* uvs,
                                   int numFloats, const float* floats);
    virtual bool materialDomain(int id, int materialId, const char* name);
    virtual bool materialDomainUnicode(int id, int materialId, const char16_t* name);
    virtual bool faceDomain(int numFaces, const int* faces, int domainId);
    virtual bool symmetryCacheData(bool enabled, int type, const float* axis, const float* centre, bool master,
                                   float tolerance);
    virtual bool catmullClarkPointsDisp(int level, int numPoints, const float* xyz);
    virtual bool catmullClarkPackedPointsDisp(int level, int kind, int value, int numPoints, const float* xyz,
                                              int numIndices, const int* indices);

    // Not a callback: answers false.
    bool beginBrep(int faceCount);

    // The reader making the calls, while it reads, when it lets arrays be
    // taken; null otherwise. Not copied with the format.
    Ilvo7ArrayDonor* arrayDonor() const { return m_arrayDonor; }
    void setArrayDonor(Ilvo7ArrayDonor* donor) { m_arrayDonor = donor; }

protected:
    bool m_isNative = false;

private:
    void* m_currentObject = nullptr;
    std::unique_ptr<MatAff4f> m_currentMatrix;
    Ilvo7ArrayDonor* m_arrayDonor = nullptr;
};
