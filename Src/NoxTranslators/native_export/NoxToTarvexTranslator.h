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
    // Weight of the major number in the file version: version(2, 5) gives 2 * 100 + 5 = 205. A
    // minor number has to stay below 100, or two different pairs would give the same version.
    static constexpr std::int32_t kVersionMultiplier = 100;

    NoxToTarvexTranslator();
    ~NoxToTarvexTranslator() override;

    // The traversal calls this before info, unit and layers and ignores the answer. A failure here
    // reaches the user only through hasWriteError, which the traversal reads at its end.
    bool version(int major, int minor) override;

    // Geometry.
    bool quadMesh(int numPoints, const float* xyz, int sizeU, int sizeV, int closure, int numUVs, const float* uvs,
                  int numFloats, const float* floats) override;
    // Takes the grid description of quadMesh without the UV and float arrays, so a wire grid has
    // nowhere to carry texture coordinates.
    bool quadWire(int numPoints, const float* xyz, int sizeU, int sizeV, int closure) override;
    // The traversal turns an empty array into a null pointer with count 0, so the counts must be
    // tested before any pointer is read. A false answer makes it send the shape's real geometry as
    // well, so refusing is only sound before a byte of the record is written. The range is the
    // node's own, since the export driver's range is put in only for exporters that are not
    // native.
    bool nurbsCurve(int range, int degree, int numForced, const float* forced, int numKnots, const float* knots,
                    int numMults, const int* mults, float start, float end, int numPoints, const float* xyz,
                    int numWeights, const float* weights, bool closed) override;
    // The control net holds numU * numV points: a 4 by 5 net is 20 points, or 60 floats in xyz.
    // The weights have their own count instead of sharing that product, so a surface without
    // weights can be stated as count 0.
    bool nurbsSurface(int uRange, int vRange, int uDegree, int vDegree, int numUForced, const float* uForced,
                      int numVForced, const float* vForced, int numUKnots, const float* uKnots, int numUMults,
                      const int* uMults, int numVKnots, const float* vKnots, int numVMults, const int* vMults,
                      float uStart, float uEnd, float vStart, float vEnd, int numU, int numV, const float* xyz,
                      int numWeights, const float* weights, int closure) override;
    // UVs are indexed apart from the points so that a point shared by several faces can have a
    // different UV in each. A cube can keep its 8 points while its 24 face corners use 24 UVs.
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
    // Starts the expanded form of a B-rep. No chunk stays open between this and endBrep, so
    // surfaces, loops and trim curves are tied together only by the order of their records, and
    // calls made out of order would attach a loop to the wrong face.
    bool beginBrep(int faceCount, const IlvoTessHeader& tess) override;
    // Knots, points and weights keep double precision while the parameter limits are floats. The
    // same value can therefore differ between them, as 0.1 becomes about 0.1000000015 in a float,
    // so a limit should not be compared with a knot for exact equality.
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
    bool endBrep() override;
    bool convert2Nurbs() override;
    // The form the traversal prefers for native exporters; when the B-rep records are refused it
    // falls back to the tessellation. The stream is passed by non-const reference, so reading it
    // here may move its position for the caller.
    bool brepSMLib(const IlvoTessHeader& tess, int toleranceMode, double toleranceRatio, double absoluteTolerance,
                   NoxIOBuffer& stream) override;
    // Carries tessellation and tolerance settings but no geometry, so it can accompany a shape
    // that is described by its history. The traversal treats a builtByNurbs of 1 as a curve and of
    // 2 as a B-rep.
    bool brepExt(const IlvoTessHeader& tess, int nurbsFlag, int builtByNurbs, int renderCVs, int toleranceMode,
                 double toleranceRatio, double absoluteTolerance) override;
    // Repeats the range and forced parameters of nurbsCurve without knots or points, for the case
    // where the curve itself is not written.
    bool nurbsCurveExt(int nurbsFlag, int builtByNurbs, int renderCVs, int range, int numForced,
                       const float* forced) override;

    // Construction history.
    bool arcCSA(int firstArc, int secondArc, const float* point0, const float* point1, const float* normal,
                float arcAngle) override;
    bool arcSEI(int firstArc, int secondArc, const float* point0, const float* point1, const float* point2) override;
    bool arcSET(int firstArc, int secondArc, const float* point0, const float* point1,
                const float* tangentValue) override;
    bool bend(int numFlags, const unsigned char* flags, int plane) override;
    // Only the operation is passed. The operands are child shapes, which the traversal writes
    // afterwards between beginControlPrimitives and endControlPrimitives.
    bool boolOps(int op) override;
    bool bump(float low, float high, int numCoefficients, const float* coefficients) override;
    bool circle(float radius, bool flag, int setting) override;
    bool cone(const float* point, float value1, float value2, float value3, int setting1, int setting2) override;
    bool doubleSweep(bool upFilled, bool downFilled, bool staticBase) override;
    bool extrude(bool flag1, bool flag2) override;
    // The two counts are what tells U curves from V curves, because the curves themselves come
    // later as one plain run of children.
    bool gordon(int numCurvesU, int numCurvesV) override;
    bool makeManifold(int numChildren) override;
    // Neither array has a count, so its length is fixed by the record layout and the caller must
    // supply that many values.
    bool nffd(int type, const int* degrees, const int* ranges) override;
    bool nSided(int numCurves) override;
    bool ruled(bool upFilled, bool downFilled, bool closure, int degree, int numRefPoints,
               const int* refPoints) override;
    bool soften(int mode, int level, bool freeze, float coefficient) override;
    bool spherize(float coefficient) override;
    bool sweep(int setting, bool flag1, bool flag2, int numValues, const float* values) override;
    // The last argument is a bare count; no coordinates come with it.
    bool thick(int type, float thickness, int plane, int numPoints) override;
    bool wrap(float w1, float w2, float w3, float w4, const float* origin, float radius, float height, float altitude,
              int plane, int mode) override;
    // Each of the four arrays has its own count, so one can be empty without shifting how the next
    // is read. The flags are single bytes, unlike the float arrays they alternate with.
    bool smoothCurve(int kind, int range, int numAlphas, const float* alphas, int numPointFlags,
                     const unsigned char* pointFlags, int numBetas, const float* betas, int numEdgeFlags,
                     const unsigned char* edgeFlags) override;
    // Extends the point and edge arrays of smoothCurve with a third pair for faces. A change to
    // the shared part has to be made in filletSurface too, which adds radii at the end.
    bool smoothSurface(int kind, int range, int numAlphas, const float* alphas, int numPointFlags,
                       const unsigned char* pointFlags, int numBetas, const float* betas, int numEdgeFlags,
                       const unsigned char* edgeFlags, int numGammas, const float* gammas, int numFaceFlags,
                       const unsigned char* faceFlags) override;
    bool filletSurface(int range, int numAlphas, const float* alphas, int numPointFlags,
                       const unsigned char* pointFlags, int numBetas, const float* betas, int numEdgeFlags,
                       const unsigned char* edgeFlags, int numGammas, const float* gammas, int numFaceFlags,
                       const unsigned char* faceFlags, int numRadii, const float* radii) override;
    // Called after endControlPrimitives, and only when that export option is on. The geometry
    // written next lands inside the open chunk, so a begin without its end would swallow the
    // records that follow.
    bool beginDGGeom() override;
    bool endDGGeom() override;

    // Shape types and parameter lists.
    bool shapeType(const char* typeName) override;
    // The entries follow as separate param calls up to endParamList, so the count given here must
    // match what is then sent.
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

    // Materials, textures, images, domains.
    bool materialId(int id) override;
    // Materials, textures and images refer to each other by id: this record lists texture ids,
    // textureItem names one image id, and a node names its material through materialId. The ids
    // must therefore agree across all these records.
    bool materialItemUnicode(int id, const char16_t* name, const float* diffuse, const float* ambient,
                             const float* specular, float shininess, float transparency, int numTextures,
                             const int* textureIds) override;
    // The two fixed arrays hold 16 and 4 floats, as their names say, and have no count to check
    // against.
    bool textureItem(int id, int envMode, int wrapU, int wrapV, const float* transform16, const float* border4,
                     int imageId, bool bump, bool tsb, bool visible) override;
    bool imageFileItemUnicode(int id, const char16_t* fileName) override;
    // Embeds the pixels, where imageFileItemUnicode stores just a file name. The byte count is
    // passed explicitly, so the size need not be worked out from width, height and packing.
    bool imageBitmapItem(int id, int width, int height, int packing, int numBytes,
                         const unsigned char* bytes) override;
    bool materialDomainUnicode(int id, int materialId, const char16_t* name) override;

    // Selections, measures, grid textures, node and scene state.
    bool beginSubSelection(int level) override;
    bool endSubSelection() override;
    bool beginMemoSelectEntry(int slot, const char* name, int kind) override;
    bool endMemoSelectEntry() override;
    bool selection(int numPath, const int* path, int numPointFlags, const unsigned char* pointFlags,
                   int numEdgeFlags, const unsigned char* edgeFlags, int numFaceFlags,
                   const unsigned char* faceFlags) override;
    // Describes up to three picked points, each as a path with its own depth and a point index.
    // The depth must be read before its path, since the paths differ in length.
    bool measure(int type, int mode, const float* axisX, const float* axisY, int depth1, const int* path1,
                 int pointIndex1, int depth2, const int* path2, int pointIndex2, int depth3, const int* path3,
                 int pointIndex3, float angle, float distance, float perimeter, float area, float volume, float size,
                 const float* freePoint, const float* freePoint2) override;
    // Both arrays hold exactly three entries. The names arrive as 8-bit strings, already converted
    // by the traversal, and the call comes after the selections and measures.
    bool gridTextures(bool on, const bool* visible3, const std::string* names3) override;
    bool linkID(int id) override;
    // The totals are known only after the walk, so they are sent last, before the traversal asks
    // for write errors.
    void setNumBuildErrors(int n) override;
    void setNumBuildWarnings(int n) override;

private:
    // Fixed groups: a missing one is written as zeros so the record keeps
    // its layout.
    bool writeGroup(int n, const float* v);
    // The substitute zeros must number exactly n: a missing group of three still takes three
    // values, which keeps the fields behind it where the reader expects them.
    bool writeGroup(int n, const int* v);
    // The count is in elements, not in doubles: 20 points with 3 per element make 60 doubles.
    bool writeCountedDoubles(int count, int perElement, const double* v);
    // Uses a fixed 32-bit type because the size of long differs between platforms, which would
    // change the layout.
    bool writeCountedULongs(int count, const std::uint32_t* v);
    // Shared by the B-rep calls that take this header, so its field order is kept in one place.
    bool writeTessHeader(const IlvoTessHeader& tess);
    // Fits the records made of two integers and three points, such as arcSEI. The tag must supply
    // eight characters, as "BEGDGGEO" does.
    bool writeTriple3(const char* tag8, int a, int b, const float* p1, const float* p2, const float* p3);
    bool writeScalarRecord(const char* tag8, std::int32_t v);
};
