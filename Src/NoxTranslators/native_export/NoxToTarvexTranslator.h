// Complete native writer: the version-7 scene file with magic "MORV"
// (version 205 from the traversal's version(2, 5)), holding everything the
// reduced writer holds, in the UTF-16 name forms, plus construction history,
// generic shapes with parameter lists, B-reps as SMLib streams and expanded
// records, NURBS, quad meshes, indexed-UV face sets, face and material
// domains, materials, textures and images, selections, measures, grid
// textures, symmetry and subdivision data, link ids and build counts.
//
// It is the only exporter that reports itself native, which makes the
// traversal send all of these. Every record is one closed leaf in the layout
// the native reader reads, except "BEGDGGEO", which stays open until
// endDGGeom, and the control-primitive bracket of the reduced writer.
#pragma once

#include "NoxExport.h"

#include "NoxToNoxTranslator.h"

class NOX_EXPORT NoxToTarvexTranslator : public virtual NoxToNoxTranslator {
public:
    static constexpr std::int32_t kVersionMultiplier = 100;

    NoxToTarvexTranslator();
    ~NoxToTarvexTranslator() override;

    bool version(int major, int minor) override;

    // Geometry.
    bool quadMesh(int numPoints, const float* xyz, int sizeU, int sizeV, int closure, int numUVs, const float* uvs,
                  int numFloats, const float* floats) override;
    bool quadWire(int numPoints, const float* xyz, int sizeU, int sizeV, int closure) override;
    bool nurbsCurve(int a, int b, int n1, const float* f1, int n2, const float* f2, int n3, const int* i3, float x,
                    float y, int numPoints, const float* xyz, int numWeights, const float* weights,
                    bool flag) override;
    bool nurbsSurface(int a, int b, int c, int d, int n5, const float* f5, int n6, const float* f6, int n7,
                      const float* f7, int n8, const int* i8, int n9, const float* f9, int n10, const int* i10,
                      float r1, float r2, float r3, float r4, int numU, int numV, const float* xyz, int numWeights,
                      const float* weights, int e) override;
    bool faceSetIndexedUVs(int numPoints, const float* xyz, int numFaceLoops, const int* faceLoops, int numLoops,
                           const int* loops, int numIndices, const int* indices, int numUVIndices,
                           const int* uvIndices, int numUVs, const float* uvs, int numFloats,
                           const float* floats) override;
    bool faceDomain(int numFaces, const int* faces, int domainId) override;
    bool symmetryCacheData(bool enabled, int type, const float* axis, const float* centre, bool master,
                           float tolerance) override;
    bool catmullClarkPointsDisp(int level, int numPoints, const float* xyz) override;
    bool catmullClarkPackedPointsDisp(int level, int kind, int value, int numPoints, const float* xyz,
                                      int numIndices, const int* indices) override;

    // B-reps (the double forms reach these through the interface).
    using NoxToNoxTranslator::beginBrep;
    using NoxToNoxTranslator::brepExt;
    using NoxToNoxTranslator::brepSMLib;
    bool beginBrep(int count, const IlvoTessHeader& tess) override;
    bool brepNurbsSurface(int a, int b, int numUKnots, const double* uKnots, int numUMults,
                          const std::uint32_t* uMults, int numVKnots, const double* vKnots, int numVMults,
                          const std::uint32_t* vMults, float r1, float r2, float r3, float r4, int numU, int numV,
                          const double* xyz, int numWeights, const double* weights) override;
    bool beginBrepTrimLoops(int count) override;
    bool endBrepTrimLoops() override;
    bool brepTrimLoop(int count) override;
    bool endBrepTrimLoop() override;
    bool brepTrimCurve(int a, int b, int numKnots, const double* knots, int numMults, const std::uint32_t* mults,
                       float r1, float r2, int numPoints, const double* points, int numWeights,
                       const double* weights) override;
    bool endBrep() override;
    bool convert2Nurbs() override;
    bool brepSMLib(const IlvoTessHeader& tess, int a, double x, double y, NoxIOBuffer& stream) override;
    bool brepExt(const IlvoTessHeader& tess, int a, int b, int c, int d, double x, double y) override;
    bool nurbsCurveExt(int a, int b, int c, int d, int n, const float* values) override;

    // Construction history.
    bool arcCSA(int a, int b, const float* p1, const float* p2, const float* p3, float x) override;
    bool arcSEI(int a, int b, const float* p1, const float* p2, const float* p3) override;
    bool arcSET(int a, int b, const float* p1, const float* p2, const float* p3) override;
    bool bend(int numFlags, const unsigned char* flags, int plane) override;
    bool boolOps(int op) override;
    bool bump(float a, float b, int n, const float* values) override;
    bool circle(float radius, bool flag, int n) override;
    bool cone(const float* p, float a, float b, float c, int i, int j) override;
    bool doubleSweep(bool a, bool b, bool c) override;
    bool extrude(bool a, bool b) override;
    bool gordon(int a, int b) override;
    bool makeManifold(int a) override;
    bool nffd(int a, const int* three1, const int* three2) override;
    bool nSided(int a) override;
    bool ruled(bool a, bool b, bool c, int i, int n, const int* values) override;
    bool soften(int a, int b, bool flag, float x) override;
    bool spherize(float x) override;
    bool sweep(int a, bool b, bool c, int n, const float* values) override;
    bool thick(int a, float x, int b, int c) override;
    bool wrap(float a, float b, float c, float d, const float* v, float e, float f, float g, int i, int j) override;
    bool smoothCurve(int kind, int level, int numAlphas, const float* alphas, int numPointFlags,
                     const unsigned char* pointFlags, int numBetas, const float* betas, int numEdgeFlags,
                     const unsigned char* edgeFlags) override;
    bool smoothSurface(int kind, int level, int numAlphas, const float* alphas, int numPointFlags,
                       const unsigned char* pointFlags, int numBetas, const float* betas, int numEdgeFlags,
                       const unsigned char* edgeFlags, int numGammas, const float* gammas, int numFaceFlags,
                       const unsigned char* faceFlags) override;
    bool filletSurface(int a, int n1, const float* f1, int n2, const unsigned char* b2, int n3, const float* f3,
                       int n4, const unsigned char* b4, int n5, const float* f5, int n6, const unsigned char* b6,
                       int n7, const float* f7) override;
    bool beginDGGeom() override;
    bool endDGGeom() override;

    // Shape types and parameter lists.
    bool shapeType(const char* typeName) override;
    bool beginParamList(int count, bool isList, const char* typeName, int a, const char* name) override;
    bool endParamList() override;
    bool paramProperty(int p) override;
    bool paramAngle(float angle, const float* a, const float* b, const float* c, const float* d) override;
    bool paramBool(bool b) override;
    bool paramDistance(float d, const float* a, const float* b, const float* c, int i) override;
    bool paramSweepScale(float s, const float* a, const float* b, const float* c, int i) override;
    bool beginParamEnumList(int count, int current) override;
    bool endParamEnumList() override;
    bool paramInt(int i) override;
    bool paramFloat(float f) override;
    bool paramString(const char* s) override;
    bool paramPoint(const float* p) override;
    bool paramVector(const float* a, const float* b, const float* c, const float* d, int i) override;
    bool paramTangent(const float* a, const float* b, const float* c) override;
    bool paramFloatArray(PyxArray<float> values) override;

    // Materials, textures, images, domains.
    bool materialId(int id) override;
    bool materialItemUnicode(int id, const char16_t* name, const float* diffuse, const float* ambient,
                             const float* specular, float shininess, float transparency, int numTextures,
                             const int* textureIds) override;
    bool textureItem(int id, int envMode, int wrapU, int wrapV, const float* transform16, const float* border4,
                     int imageId, bool bump, bool tsb, bool visible) override;
    bool imageFileItemUnicode(int id, const char16_t* fileName) override;
    bool imageBitmapItem(int id, int width, int height, int packing, int numBytes,
                         const unsigned char* bytes) override;
    bool materialDomainUnicode(int id, int materialId, const char16_t* name) override;

    // Selections, measures, grid textures, node and scene state.
    bool beginSubSelection(int n) override;
    bool endSubSelection() override;
    bool beginMemoSelectEntry(int a, const char* name, int b) override;
    bool endMemoSelectEntry() override;
    bool selection(int numPath, const int* path, int numPointFlags, const unsigned char* pointFlags,
                   int numEdgeFlags, const unsigned char* edgeFlags, int numFaceFlags,
                   const unsigned char* faceFlags) override;
    bool measure(int a, int b, const float* p1, const float* p2, int n1, const int* path1, int c, int n2,
                 const int* path2, int d, int n3, const int* path3, int e, float f1, float f2, float f3, float f4,
                 float f5, float f6, const float* p3, const float* p4) override;
    bool gridTextures(bool on, const bool* visible3, const std::string* names3) override;
    bool linkID(int id) override;
    void setNumBuildErrors(int n) override;
    void setNumBuildWarnings(int n) override;

private:
    // Fixed groups: a missing one is written as zeros so the record keeps
    // its layout.
    bool writeGroup(int n, const float* v);
    bool writeGroup(int n, const int* v);
    bool writeCountedDoubles(int count, int perElement, const double* v);
    bool writeCountedULongs(int count, const std::uint32_t* v);
    bool writeTessHeader(const IlvoTessHeader& tess);
    bool writeTriple3(const char* tag8, int a, int b, const float* p1, const float* p2, const float* p3);
    bool writeScalarRecord(const char* tag8, std::int32_t v);
};
