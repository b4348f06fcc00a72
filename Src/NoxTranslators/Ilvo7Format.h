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
#include "PyxArray.h"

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
    virtual bool nurbsCurve(int a, int b, int n1, const float* f1, int n2, const float* f2, int n3,
                            const int* i3, float x, float y, int numPoints, const float* xyz, int numWeights,
                            const float* weights, bool flag);
    virtual bool nurbsSurface(int a, int b, int c, int d, int n5, const float* f5, int n6, const float* f6, int n7,
                              const float* f7, int n8, const int* i8, int n9, const float* f9, int n10,
                              const int* i10, float r1, float r2, float r3, float r4, int numU, int numV,
                              const float* xyz, int numWeights, const float* weights, int e);
    virtual bool brepExt(int a, int b, int c, bool finalFlag, int poly1, int poly2, int poly3, double t1, double t2,
                         double t3, double t4, double t5, double t6, bool flag1, bool flag2);
    virtual bool brepExt(const IlvoTessHeader& tess, int a, int b, int c, int d, double x, double y);
    virtual bool nurbsCurveExt(int a, int b, int c, int d, int n, const float* values);
    virtual bool beginBrep(int a, bool finalFlag, int poly1, int poly2, int poly3, double t1, double t2, double t3,
                           double t4, double t5, double t6, bool flag1, bool flag2);
    virtual bool beginBrep(int a, const IlvoTessHeader& tess);
    virtual bool brepSMLib(bool finalFlag, int poly1, int poly2, int poly3, double t1, double t2, double t3,
                           double t4, double t5, double t6, bool flag1, bool flag2, NoxIOBuffer& stream);
    virtual bool brepSMLib(const IlvoTessHeader& tess, int a, double x, double y, NoxIOBuffer& stream);
    virtual bool endBrep();
    virtual bool brepNurbsSurface(int a, int b, int numUKnots, const double* uKnots, int numUMults,
                                  const std::uint32_t* uMults, int numVKnots, const double* vKnots, int numVMults,
                                  const std::uint32_t* vMults, float r1, float r2, float r3, float r4, int numU,
                                  int numV, const double* xyz, int numWeights, const double* weights);
    virtual bool beginBrepTrimLoops(int count);
    virtual bool endBrepTrimLoops();
    virtual bool brepTrimLoop(int count);
    virtual bool endBrepTrimLoop();
    virtual bool brepTrimCurve(int a, int b, int numKnots, const double* knots, int numMults,
                               const std::uint32_t* mults, float r1, float r2, int numPoints, const double* points,
                               int numWeights, const double* weights);
    virtual bool convert2Nurbs();
    virtual bool arcCSA(int a, int b, const float* p1, const float* p2, const float* p3, float x);
    virtual bool arcSEI(int a, int b, const float* p1, const float* p2, const float* p3);
    virtual bool arcSET(int a, int b, const float* p1, const float* p2, const float* p3);
    virtual bool bend(int numFlags, const unsigned char* flags, int plane);
    virtual bool boolOps(int op);
    virtual bool bump(float a, float b, int n, const float* values);
    virtual bool circle(float radius, bool flag, int n);
    virtual bool cone(const float* p, float a, float b, float c, int i, int j);
    virtual bool doubleSweep(bool a, bool b, bool c);
    virtual bool extrude(bool a, bool b);
    virtual bool gordon(int a, int b);
    virtual bool makeManifold(int a);
    virtual bool nffd(int a, const int* three1, const int* three2);
    virtual bool nSided(int a);
    virtual bool ruled(bool a, bool b, bool c, int i, int n, const int* values);
    virtual bool soften(int a, int b, bool flag, float x);
    virtual bool spherize(float x);
    virtual bool sweep(int a, bool b, bool c, int n, const float* values);
    virtual bool smoothCurve(int kind, int level, int numAlphas, const float* alphas, int numPointFlags,
                             const unsigned char* pointFlags, int numBetas, const float* betas, int numEdgeFlags,
                             const unsigned char* edgeFlags);
    virtual bool smoothSurface(int kind, int level, int numAlphas, const float* alphas, int numPointFlags,
                               const unsigned char* pointFlags, int numBetas, const float* betas, int numEdgeFlags,
                               const unsigned char* edgeFlags, int numGammas, const float* gammas,
                               int numFaceFlags, const unsigned char* faceFlags);
    virtual bool setSmoothCreasedEdges(int n, const int* edges);
    virtual bool filletSurface(int a, int n1, const float* f1, int n2, const unsigned char* b2, int n3,
                               const float* f3, int n4, const unsigned char* b4, int n5, const float* f5, int n6,
                               const unsigned char* b6, int n7, const float* f7);
    virtual bool thick(int a, float x, int b, int c);
    virtual bool text(const char* text, const char* font, bool a, bool b, bool c, const std::string& s1, float x,
                      float y, const std::string& s2, const float* v, int i);
    virtual bool textUnicode(const KString& text, const KString& font, bool a, bool b, bool c,
                             const std::string& s1, float x, float y, const std::string& s2, const float* v, int i);
    virtual bool wrap(float a, float b, float c, float d, const float* v, float e, float f, float g, int i, int j);
    virtual bool materialName(const char* name);
    virtual bool linkID(int id);
    virtual bool compositeCurve(int numPoints, const float* xyz, int numCurves, const int* a, const int* b,
                                bool closed);
    virtual bool shapeType(const char* typeName);
    virtual bool beginDGGeom();
    virtual bool endDGGeom();
    virtual bool beginParamList(int count, bool isList, const char* typeName, int a, const char* name);
    virtual bool endParamList();
    virtual bool paramProperty(int p);
    virtual bool paramAngle(float angle, const float* a, const float* b, const float* c, const float* d);
    virtual bool paramBool(bool b);
    virtual bool paramDistance(float d, const float* a, const float* b, const float* c, int i);
    virtual bool paramSweepScale(float s, const float* a, const float* b, const float* c, int i);
    virtual bool beginParamEnumList(int count, int current);
    virtual bool endParamEnumList();
    virtual bool paramInt(int i);
    virtual bool paramFloat(float f);
    virtual bool paramString(const char* s);
    virtual bool paramPoint(const float* p);
    virtual bool paramVector(const float* a, const float* b, const float* c, const float* d, int i);
    virtual bool paramTangent(const float* a, const float* b, const float* c);
    virtual bool paramFloatArray(PyxArray<float> values);
    virtual bool beginSubSelection(int n);
    virtual bool endSubSelection();
    virtual bool beginMemoSelectEntry(int a, const char* name, int b);
    virtual bool endMemoSelectEntry();
    virtual bool selection(int numPath, const int* path, int numPointFlags, const unsigned char* pointFlags,
                           int numEdgeFlags, const unsigned char* edgeFlags, int numFaceFlags,
                           const unsigned char* faceFlags);
    virtual void* getCurrentTranslatedObject() { return m_currentObject; }
    virtual void setCurrentTranslatedObject(void* o) { m_currentObject = o; }
    virtual void getCurrentTranslatedObjectMatrix(MatAff4f* out);
    virtual void setCurrentTranslatedObjectMatrix(const MatAff4f* in);
    virtual bool measure(int a, int b, const float* p1, const float* p2, int n1, const int* path1, int c, int n2,
                         const int* path2, int d, int n3, const int* path3, int e, float f1, float f2, float f3,
                         float f4, float f5, float f6, const float* p3, const float* p4);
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
    bool beginBrep(int a);

protected:
    bool m_isNative = false;

private:
    void* m_currentObject = nullptr;
    std::unique_ptr<MatAff4f> m_currentMatrix;
};
