// An exporter for traversal tests: every callback it receives becomes one
// text line, and it accepts or refuses each call by the callback's name.
// Lines are written by noxtest::TraceLine (TraceLine.h), the syntax every
// recorder shares: for example  beginShapeUnicode(true, u"Box").
#pragma once

#include "TraceLine.h"
#include "native_export/NoxToGenericTranslator.h"

#include <initializer_list>
#include <set>
#include <string>
#include <vector>

class RecordingExporter : public NoxToGenericTranslator {
public:
    RecordingExporter() = default;

    // Acceptance. By default every call is accepted except the refused
    // names; acceptOnly turns that round (only the named calls succeed).
    void refuse(std::initializer_list<const char*> names);
    void acceptOnly(std::initializer_list<const char*> names);
    void setNative(bool on) { m_isNative = on; }
    // Names whose calls are answered but not recorded.
    void quiet(std::initializer_list<const char*> names);

    const std::vector<std::string>& lines() const { return m_lines; }
    // The bytes of the last SMLib stream handed to brepSMLib.
    const std::string& lastStream() const { return m_lastStream; }
    // The lines joined, one per line, each ended by '\n'.
    std::string text() const;
    // The lines whose callback name is one of names, in order.
    std::vector<std::string> linesOf(std::initializer_list<const char*> names) const;
    void clear() { m_lines.clear(); }

    // GenericFormat
    bool version(int major, int minor) override;
    bool info(const char* fileInfo1, const char* fileInfo2, const char* fileInfo3) override;
    bool beginGroupUnicode(int numChildren, const char16_t* name) override;
    bool beginGroup(int numChildren, const char* name) override;
    bool endGroup() override;
    bool beginShapeUnicode(bool visible, const char16_t* name) override;
    bool beginShape(bool visible, const char* name) override;
    bool endShape() override;
    bool beginControlPrimitives(int count) override;
    bool endControlPrimitives() override;
    bool setName(const char* name) override;
    bool setNameUnicode(const char16_t* name) override;
    bool setVisibility(bool visible) override;
    bool setLocked(bool locked) override;
    bool setLayer(int layer) override;
    bool beginInstanceUnicode(const char16_t* name) override;
    bool beginInstance(const char* name) override;
    bool instanceIndex(int index) override;
    bool endInstance() override;
    bool line3D(int numPoints, const float* xyz, bool closed) override;
    bool line2D(int numPoints, const float* xy, bool closed) override;
    bool indexedFaceSet(int numPoints, const float* xyz, int numFaces, int numIndices, const int* indices) override;
    bool nurbsCurve(int order, int numCtrl, int numKnots, int dim, const float* knots, const float* ctrl) override;
    bool nurbsSurface(int uOrder, int vOrder, int uNumCtrl, int vNumCtrl, int uNumKnots, int vNumKnots, int dim,
                      int flags, const float* uKnots, const float* vKnots, const float* ctrl, bool closed) override;
    bool cameraUnicode(const char16_t* name, bool current, const float* position, const float* target,
                       const float* up, float scale, bool perspective) override;
    bool camera(const char* name, bool current, const float* position, const float* target, const float* up,
                float scale, bool perspective) override;
    bool view(const float* position, const float* target, const float* up, float scale, bool perspective) override;
    bool setTransform(const float* matrix16) override;
    bool triangles(int numPoints, const float* xyz, int numVertices, const int* vertexToPoint, int numTriangles,
                   const int* triangleVertices) override;
    bool material(const char* name, const float* c1, float f1, const float* c2, float f2, const float* c3, float f3,
                  float f4, float f5, float f6, int i1, const float* v1, const float* v2, const float* v3, int i2,
                  float g1, float g2, float g3, float g4, float g5, float g6, int i3, float f7, int i4) override;
    bool texture(const char* name, int kind, int value1, int value2, float value3, int value4, float value5) override;
    bool mapping(const char* name, int i1, const float* a, const float* b, const float* c, const float* d, int i2,
                 const float* e, const float* f, float f1, int i3, float f2, float f3) override;
    bool textureAlgo2D(const char* name, int kind, float value1, float value2, float value3, float value4,
                       float value5) override;
    bool textureAlgo3D(const char* name, int i, float f1, float f2, float f3, float f4, float f5, const float* a,
                       const float* b, const float* c) override;
    bool textureAlgoColormap(const char* name, int n, const float* colours, const int* ints,
                             const float* values) override;
    bool textureAlgoColormap(const char* name, int n, const float* colours, const int* ints, const float* values1,
                             const float* values2) override;
    bool textureImage(const char* materialName, const char* imageName, const char* imagePath) override;
    void setNumBuildErrors(int n) override;
    void setNumBuildWarnings(int n) override;
    bool materialId(int id) override;
    bool materialItemUnicode(int id, const char16_t* name, const float* diffuse, const float* ambient,
                             const float* specular, float shininess, float transparency, int numTextures,
                             const int* textureIds) override;
    bool materialItem(int id, const char* name, const float* diffuse, const float* ambient, const float* specular,
                      float shininess, float transparency, int numTextures, const int* textureIds) override;
    bool textureItem(int id, int envMode, int wrapU, int wrapV, const float* transform16, const float* border4,
                     int imageId, bool bump, bool tsb, bool visible) override;
    bool imageFileItemUnicode(int id, const char16_t* fileName) override;
    bool imageFileItem(int id, const char* fileName) override;
    bool imageBitmapItem(int id, int width, int height, int packing, int numBytes,
                         const unsigned char* bytes) override;
    bool setPath(KString path) override;
    void setFlipTextures(bool flip) override;

    // Ilvo7Format
    bool layer(const char* name, bool visible, bool locked) override;
    bool layerUnicode(const KString& name, bool visible, bool locked) override;
    bool plSet(int numPoints, const float* xyz, int numOffsets, const int* offsets, int numClosures,
               const int* closures) override;
    bool faceSet(int numPoints, const float* xyz, int numFaceLoops, const int* faceLoops, int numLoops,
                 const int* loops, int numIndices, const int* indices, int numNormals, const float* normals,
                 int numUVs, const float* uvs, int numFloats, const float* floats) override;
    bool quadMesh(int numPoints, const float* xyz, int sizeU, int sizeV, int closure, int numUVs, const float* uvs,
                  int numFloats, const float* floats) override;
    bool quadWire(int numPoints, const float* xyz, int sizeU, int sizeV, int closure) override;
    bool nurbsCurve(int range, int degree, int numForced, const float* forced, int numKnots, const float* knots,
                    int numMults, const int* mults, float start, float end, int numPoints, const float* xyz,
                    int numWeights, const float* weights, bool closed) override;
    bool nurbsSurface(int uRange, int vRange, int uDegree, int vDegree, int numUForced, const float* uForced,
                      int numVForced, const float* vForced, int numUKnots, const float* uKnots, int numUMults,
                      const int* uMults, int numVKnots, const float* vKnots, int numVMults, const int* vMults,
                      float uStart, float uEnd, float vStart, float vEnd, int numU, int numV, const float* xyz,
                      int numWeights, const float* weights, int closure) override;
    bool brepExt(int nurbsFlag, int builtByNurbs, int renderCVs, bool finalFlag, int poly1, int poly2, int poly3,
                 double t1, double t2, double t3, double t4, double t5, double t6, bool flag1, bool flag2) override;
    bool brepExt(const IlvoTessHeader& tess, int nurbsFlag, int builtByNurbs, int renderCVs, int toleranceMode,
                 double toleranceRatio, double absoluteTolerance) override;
    bool nurbsCurveExt(int nurbsFlag, int builtByNurbs, int renderCVs, int range, int numForced,
                       const float* forced) override;
    bool beginBrep(int faceCount, bool finalFlag, int poly1, int poly2, int poly3, double t1, double t2, double t3,
                   double t4, double t5, double t6, bool flag1, bool flag2) override;
    bool beginBrep(int faceCount, const IlvoTessHeader& tess) override;
    bool brepSMLib(bool finalFlag, int poly1, int poly2, int poly3, double t1, double t2, double t3, double t4,
                   double t5, double t6, bool flag1, bool flag2, NoxIOBuffer& stream) override;
    bool brepSMLib(const IlvoTessHeader& tess, int toleranceMode, double toleranceRatio, double absoluteTolerance,
                   NoxIOBuffer& stream) override;
    bool endBrep() override;
    bool brepNurbsSurface(int uDegree, int vDegree, int numUKnots, const double* uKnots, int numUMults,
                          const std::uint32_t* uMults, int numVKnots, const double* vKnots, int numVMults,
                          const std::uint32_t* vMults, float uMin, float uMax, float vMin, float vMax, int numU,
                          int numV, const double* xyz, int numWeights, const double* weights) override;
    bool beginBrepTrimLoops(int surfaceIndex) override;
    bool endBrepTrimLoops() override;
    bool brepTrimLoop(int count) override;
    bool endBrepTrimLoop() override;
    bool brepTrimCurve(int orientation, int degree, int numKnots, const double* knots, int numMults,
                       const std::uint32_t* mults, float tMin, float tMax, int numPoints, const double* points,
                       int numWeights, const double* weights) override;
    bool convert2Nurbs() override;
    bool arcCSA(int firstArc, int secondArc, const float* point0, const float* point1, const float* normal,
                float arcAngle) override;
    bool arcSEI(int firstArc, int secondArc, const float* point0, const float* point1, const float* point2) override;
    bool arcSET(int firstArc, int secondArc, const float* point0, const float* point1,
                const float* tangentValue) override;
    bool bend(int numFlags, const unsigned char* flags, int plane) override;
    bool boolOps(int op) override;
    bool bump(float low, float high, int numCoefficients, const float* coefficients) override;
    bool circle(float radius, bool flag, int setting) override;
    bool cone(const float* point, float value1, float value2, float value3, int setting1, int setting2) override;
    bool doubleSweep(bool upFilled, bool downFilled, bool staticBase) override;
    bool extrude(bool flag1, bool flag2) override;
    bool gordon(int numCurvesU, int numCurvesV) override;
    bool makeManifold(int numChildren) override;
    bool nffd(int type, const int* degrees, const int* ranges) override;
    bool nSided(int numCurves) override;
    bool ruled(bool upFilled, bool downFilled, bool closure, int degree, int numRefPoints,
               const int* refPoints) override;
    bool soften(int mode, int level, bool freeze, float coefficient) override;
    bool spherize(float coefficient) override;
    bool sweep(int setting, bool flag1, bool flag2, int numValues, const float* values) override;
    bool smoothCurve(int kind, int range, int numAlphas, const float* alphas, int numPointFlags,
                     const unsigned char* pointFlags, int numBetas, const float* betas, int numEdgeFlags,
                     const unsigned char* edgeFlags) override;
    bool smoothSurface(int kind, int range, int numAlphas, const float* alphas, int numPointFlags,
                       const unsigned char* pointFlags, int numBetas, const float* betas, int numEdgeFlags,
                       const unsigned char* edgeFlags, int numGammas, const float* gammas, int numFaceFlags,
                       const unsigned char* faceFlags) override;
    bool setSmoothCreasedEdges(int numEdges, const int* edges) override;
    bool filletSurface(int range, int numAlphas, const float* alphas, int numPointFlags,
                       const unsigned char* pointFlags, int numBetas, const float* betas, int numEdgeFlags,
                       const unsigned char* edgeFlags, int numGammas, const float* gammas, int numFaceFlags,
                       const unsigned char* faceFlags, int numRadii, const float* radii) override;
    bool thick(int type, float thickness, int plane, int numPoints) override;
    bool text(const char* text, const char* font, bool bold, bool italic, bool nurbs, const std::string& alignment,
              float scale, float depth, const std::string& bevel, const float* origin, int tessellation) override;
    bool textUnicode(const KString& text, const KString& font, bool bold, bool italic, bool nurbs,
                     const std::string& alignment, float scale, float depth, const std::string& bevel,
                     const float* origin, int tessellation) override;
    bool wrap(float w1, float w2, float w3, float w4, const float* origin, float radius, float height, float altitude,
              int plane, int mode) override;
    bool materialName(const char* name) override;
    bool linkID(int id) override;
    bool compositeCurve(int numPoints, const float* xyz, int numPieces, const int* pieceStarts, const int* pieceKinds,
                        bool closed) override;
    bool shapeType(const char* typeName) override;
    bool beginDGGeom() override;
    bool endDGGeom() override;
    bool beginParamList(int count, bool isList, const char* name, int properties, const char* typeName) override;
    bool endParamList() override;
    bool paramProperty(int bits) override;
    bool paramAngle(float angle, const float* center, const float* normal, const float* start,
                    const float* end) override;
    bool paramBool(bool value) override;
    bool paramDistance(float distance, const float* support, const float* start, const float* end,
                       int lockMode) override;
    bool paramSweepScale(float scale, const float* support, const float* start, const float* end,
                         int lockMode) override;
    bool beginParamEnumList(int count, int value) override;
    bool endParamEnumList() override;
    bool paramInt(int value) override;
    bool paramFloat(float value) override;
    bool paramString(const char* text) override;
    bool paramPoint(const float* point) override;
    bool paramVector(const float* vector, const float* point1, const float* point2, const float* point3,
                     int mode) override;
    bool paramTangent(const float* vector, const float* point1, const float* point2) override;
    bool paramFloatArray(PyxArray<float> values) override;
    bool beginSubSelection(int level) override;
    bool endSubSelection() override;
    bool beginMemoSelectEntry(int slot, const char* name, int kind) override;
    bool endMemoSelectEntry() override;
    bool selection(int numPath, const int* path, int numPointFlags, const unsigned char* pointFlags,
                   int numEdgeFlags, const unsigned char* edgeFlags, int numFaceFlags,
                   const unsigned char* faceFlags) override;
    // The object is named by its node's name.
    void setCurrentTranslatedObject(void* o) override;
    void setCurrentTranslatedObjectMatrix(const MatAff4f* in) override;
    bool measure(int type, int mode, const float* axisX, const float* axisY, int depth1, const int* path1,
                 int pointIndex1, int depth2, const int* path2, int pointIndex2, int depth3, const int* path3,
                 int pointIndex3, float angle, float distance, float perimeter, float area, float volume, float size,
                 const float* freePoint, const float* freePoint2) override;
    bool gridTextures(bool on, const bool* visible3, const std::string* names3) override;
    bool faceSetIndexedUVs(int numPoints, const float* xyz, int numFaceLoops, const int* faceLoops, int numLoops,
                           const int* loops, int numIndices, const int* indices, int numUVIndices,
                           const int* uvIndices, int numUVs, const float* uvs, int numFloats,
                           const float* floats) override;
    bool materialDomain(int id, int materialId, const char* name) override;
    bool materialDomainUnicode(int id, int materialId, const char16_t* name) override;
    bool faceDomain(int numFaces, const int* faces, int domainId) override;
    bool symmetryCacheData(bool enabled, int type, const float* axis, const float* centre, bool master,
                           float tolerance) override;
    bool catmullClarkPointsDisp(int level, int numPoints, const float* xyz) override;
    bool catmullClarkPackedPointsDisp(int level, int kind, int value, int numPoints, const float* xyz,
                                      int numIndices, const int* indices) override;

    // NoxToGenericTranslator
    bool displacementItem(PyxString& file, bool baked, float value, bool last) override;
    bool faceSetWithUVs(const PyxArray<Vector3f>& points, const PyxArray<Vector2f>& uvs,
                        const PyxArray<Vector3f>& normals, const PyxArray<int>& materialDomainIds,
                        const PyxArray<int>& materialIds, const PyxArray<int>& domainByFace,
                        const PyxArray<int>& loopStarts, const PyxArray<int>& pointIndices,
                        const PyxArray<int>& uvIndices, const PyxArray<int>& normalIndices,
                        const PyxArray<int>& pointWeldMap) override;
    bool faceSetWithUVsTriangles(const PyxArray<Vector3f>& points, const PyxArray<Vector2f>& uvs,
                                 const PyxArray<Vector3f>& normals, const PyxArray<int>& materialDomainIds,
                                 const PyxArray<int>& materialIds, const PyxArray<int>& domainByFace,
                                 const PyxArray<int>& loopStarts, const PyxArray<int>& pointIndices,
                                 const PyxArray<int>& uvIndices, const PyxArray<int>& normalIndices,
                                 const PyxArray<int>& pointWeldMap, int numTriangles, const int* triangles) override;

    // One line under construction, in the recorders' one syntax.
    using Line = noxtest::TraceLine;

private:
    std::string m_lastStream;
    bool rec(const Line& line);
    void note(const Line& line);

    std::set<std::string> m_refused;
    std::set<std::string> m_accepted;
    bool m_acceptByDefault = true;
    std::set<std::string> m_quiet;
    std::vector<std::string> m_lines;
};
