// The scene builder: turns import callbacks into nodes of a host scene graph.
// The native reader drives it directly; every other importer embeds one by
// value on the same scene graph and forwards to it.
//
// Callbacks arrive in file order. A shape's attributes (name, visibility,
// lock, layer, transform, material, link id, instance index) come before its
// geometry, so they are kept as pending values and applied when the geometry
// callback places the node. A group's attributes come after the group
// callback and go to the open group at once.
//
// Embedding contract (direct calls of the importers):
// - addNode(node, pushAsParent, registerForInstances): places a node under
//   the innermost dynamic parent, else the innermost open group, else the
//   root, with the pending attributes on its new link. The builder takes a
//   reference while placing: a node with no other holder may be handed over.
// - beginBrep(faceCount): opens a B-rep without tessellation settings.
// - faceSet(data) and sculptSet(data, width, height): place a finished face
//   set (a sculpt map) as a shape; false, nothing placed, for invalid data.
// - compositeCurve (eight parameters) and SculptfaceSetIndexedUVs, and
//   getConcatFlag after compositeCurve.
// - getPendingName / setPendingName and getCurrentMaterial /
//   releaseCurrentMaterial: the pending name and the material of the next
//   node.
// Everything else goes through the GenericFormat and Ilvo7Format callbacks.
//
// Input is hostile: every count, index and id a callback receives is checked
// before anything is built; a bad call builds nothing and answers false, and
// leaves one log line naming the record and the reason (NoxSdkLog::refused,
// counted for the host). Tables indexed by ids from the file are maps that
// only grow.
//
// Face sets are taken as stored: loop starts give the loops, an empty loops-by-
// face array makes every loop a face, and corners without loop starts are
// refused (no quad set is guessed: the writers always store a quad set's loop
// starts). UVs that cannot be matched to the corners are dropped with a log
// line; the geometry is kept.
#pragma once

#include "NoxExport.h"

#include "Ilvo7Format.h"
#include "MultiRefObject.h"
#include "NoxPackedDisplacement.h"
#include "NoxTessDriver.h"
#include "NoxTrimSurfData.h"
#include "PyxBoolArray.h"
#include "Vector3f.h"

#include <map>
#include <string>
#include <vector>

class NoxDynamicShape;
class NoxEnumParam;
class NoxFaceSetData;
class NoxGroup;
class NoxNurbsExt;
class NoxImage;
class NoxMaterial;
class NoxMaterialDomain;
class NoxMultiParam;
class NoxNode;
class NoxNodeLink;
class NoxParam;
class NoxPath;
class NoxSceneGraph;
class NoxShape;
class NoxTextShape;
class NoxTexture;

class NOX_EXPORT NoxFromNoxTranslator : public virtual Ilvo7Format {
public:
    // Subdivision levels of displacement records: 0 to this.
    static constexpr int kMaxDisplacementLevel = 15;

    explicit NoxFromNoxTranslator(NoxSceneGraph& scene);
    // Copies every member; the copy holds its own references (on the same
    // path, current material and pending text shape).
    NoxFromNoxTranslator(const NoxFromNoxTranslator& o);
    NoxFromNoxTranslator& operator=(const NoxFromNoxTranslator&) = delete;
    // Restores the scene's dynamic level when a sub-selection was left open.
    ~NoxFromNoxTranslator() override;

    // Own virtual operations.
    // Pieces: starts S and kinds K hold numStarts entries, of which the first
    // numStarts - 1 are pieces; piece i starts at point S[i], a curved piece
    // (K[i] != 0) is the cubic Bezier of points S[i] to S[i] + 3, a straight
    // one the polyline of points S[i] to S[i + 1] - 1. With a curved piece
    // the pieces are joined into one NURBS curve, else they are polylines.
    // closed is not applied. False when the pieces are inconsistent with the
    // points or the join fails; then nothing is placed.
    virtual bool compositeCurve(int n, const float* xyz, int numStarts, const int* starts, const int* kinds,
                                bool closed, int flags, float tolerance);
    // The stored grid textures: false when none were read.
    virtual bool getGridTextures(bool& flag, bool** flags, std::string** names);
    // A TGA sculpt map of width × height (both at least 2, points at most
    // width × height): the arguments of faceSetIndexedUVs, then the size.
    virtual bool SculptfaceSetIndexedUVs(int numPoints, const float* xyz, int numFaceLoops, const int* faceLoops,
                                         int numLoops, const int* loops, int numIndices, const int* indices,
                                         int numUVIndices, const int* uvIndices, int numUVs, const float* uvs,
                                         int numFloats, const float* floats, int width, int height);

    // Embedding contract.
    void addNode(NoxNode* node, bool pushAsParent, bool registerForInstances);
    using Ilvo7Format::beginBrep;
    bool beginBrep(int faceCount);
    bool faceSet(const NoxFaceSetData& data);
    bool sculptSet(const NoxFaceSetData& data, int width, int height);
    // The same, taking the arrays over instead of copying them.
    bool faceSet(NoxFaceSetData&& data);
    bool sculptSet(NoxFaceSetData&& data, int width, int height);
    const KString& getPendingName() const { return m_pendingName; }
    void setPendingName(const KString& name) { m_pendingName = name; }
    NoxMaterial* getCurrentMaterial() const;
    void releaseCurrentMaterial();
    // Set once a composite curve's join reported result 1 (a gap bridged).
    bool getConcatFlag() const { return m_concatFlag; }

    // For the host after the parse: false when no view record came.
    bool getView(Vector3f& position, Vector3f& target, Vector3f& up, float& scale, bool& perspective) const;
    // The path from the root down the given child indices, holding one
    // reference the caller releases; null when an index names no child.
    NoxPath* convertIndicesToPath(int depth, const int* indices);
    NoxNode* getLastNode() const;
    NoxSceneGraph* getSceneGraph() const { return m_sceneGraph; }
    int getBrepFaceCount() const { return m_brepFaceCount; }
    const std::vector<NoxTrimSurfData>& getTrimSurfaces() const { return m_trimSurfaces; }
    const NoxTessDriver& getTessDriver() const { return m_tessDriver; }

    // Scene structure.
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
    bool setTransform(const float* matrix16) override;
    bool linkID(int id) override;
    bool beginInstanceUnicode(const char16_t* name) override;
    bool beginInstance(const char* name) override;
    bool instanceIndex(int index) override;
    bool endInstance() override;

    // Geometry.
    bool faceSet(int numPoints, const float* xyz, int numFaceLoops, const int* faceLoops, int numLoops,
                 const int* loops, int numIndices, const int* indices, int numNormals, const float* normals,
                 int numUVs, const float* uvs, int numFloats, const float* floats) override;
    bool faceSetIndexedUVs(int numPoints, const float* xyz, int numFaceLoops, const int* faceLoops, int numLoops,
                           const int* loops, int numIndices, const int* indices, int numUVIndices,
                           const int* uvIndices, int numUVs, const float* uvs, int numFloats,
                           const float* floats) override;
    bool line3D(int numPoints, const float* xyz, bool closed) override;
    bool plSet(int numPoints, const float* xyz, int numOffsets, const int* offsets, int numClosures,
               const int* closures) override;
    bool quadMesh(int numPoints, const float* xyz, int sizeU, int sizeV, int closure, int numUVs, const float* uvs,
                  int numFloats, const float* floats) override;
    bool quadWire(int numPoints, const float* xyz, int sizeU, int sizeV, int closure) override;
    using GenericFormat::nurbsCurve;
    bool nurbsCurve(int range, int degree, int numForced, const float* forced, int numKnots, const float* knots,
                    int numMults, const int* mults, float start, float end, int numPoints, const float* xyz,
                    int numWeights, const float* weights, bool closed) override;
    using Ilvo7Format::compositeCurve;
    bool faceDomain(int numFaces, const int* faces, int domainId) override;
    bool catmullClarkPointsDisp(int level, int numPoints, const float* xyz) override;
    bool catmullClarkPackedPointsDisp(int level, int kind, int value, int numPoints, const float* xyz,
                                      int numIndices, const int* indices) override;
    bool beginBrep(int faceCount, const IlvoTessHeader& tess) override;
    bool beginBrepTrimLoops(int surfaceIndex) override;
    bool brepNurbsSurface(int uDegree, int vDegree, int numUKnots, const double* uKnots, int numUMults,
                          const std::uint32_t* uMults, int numVKnots, const double* vKnots, int numVMults,
                          const std::uint32_t* vMults, float uMin, float uMax, float vMin, float vMax, int numU,
                          int numV, const double* xyz, int numWeights, const double* weights) override;
    bool brepTrimLoop(int count) override;
    bool brepTrimCurve(int orientation, int degree, int numKnots, const double* knots, int numMults,
                       const std::uint32_t* mults, float tMin, float tMax, int numPoints, const double* points,
                       int numWeights, const double* weights) override;
    bool endBrepTrimLoops() override;
    bool endBrep() override;
    using Ilvo7Format::brepSMLib;
    bool brepSMLib(const IlvoTessHeader& tess, int toleranceMode, double toleranceRatio, double absoluteTolerance,
                   NoxIOBuffer& stream) override;
    using Ilvo7Format::brepExt;
    bool brepExt(const IlvoTessHeader& tess, int nurbsFlag, int builtByNurbs, int renderCVs, int toleranceMode,
                 double toleranceRatio, double absoluteTolerance) override;
    bool nurbsCurveExt(int nurbsFlag, int builtByNurbs, int renderCVs, int range, int numForced,
                       const float* forced) override;

    // Construction history (NoxFromNoxTranslatorHistory.cpp).
    bool arcCSA(int firstArc, int secondArc, const float* point0, const float* point1, const float* normal,
                float arcAngle) override;
    bool arcSEI(int firstArc, int secondArc, const float* point0, const float* point1, const float* point2) override;
    bool arcSET(int firstArc, int secondArc, const float* point0, const float* point1,
                const float* tangentValue) override;
    bool bend(int numFlags, const unsigned char* flags, int plane) override;
    bool bump(float low, float high, int numCoefficients, const float* coefficients) override;
    bool doubleSweep(bool upFilled, bool downFilled, bool staticBase) override;
    bool gordon(int numCurvesU, int numCurvesV) override;
    bool makeManifold(int numChildren) override;
    bool nffd(int type, const int* degrees, const int* ranges) override;
    bool nSided(int numCurves) override;
    bool ruled(bool upFilled, bool downFilled, bool closure, int degree, int numRefPoints,
               const int* refPoints) override;
    bool soften(int mode, int level, bool freeze, float coefficient) override;
    bool spherize(float coefficient) override;
    bool sweep(int setting, bool flag1, bool flag2, int numValues, const float* values) override;
    bool thick(int type, float thickness, int plane, int numPoints) override;
    bool wrap(float w1, float w2, float w3, float w4, const float* origin, float radius, float height,
              float altitude, int plane, int mode) override;
    bool smoothCurve(int kind, int range, int numAlphas, const float* alphas, int numPointFlags,
                     const unsigned char* pointFlags, int numBetas, const float* betas, int numEdgeFlags,
                     const unsigned char* edgeFlags) override;
    bool smoothSurface(int kind, int range, int numAlphas, const float* alphas, int numPointFlags,
                       const unsigned char* pointFlags, int numBetas, const float* betas, int numEdgeFlags,
                       const unsigned char* edgeFlags, int numGammas, const float* gammas, int numFaceFlags,
                       const unsigned char* faceFlags) override;
    bool filletSurface(int range, int numAlphas, const float* alphas, int numPointFlags,
                       const unsigned char* pointFlags, int numBetas, const float* betas, int numEdgeFlags,
                       const unsigned char* edgeFlags, int numGammas, const float* gammas, int numFaceFlags,
                       const unsigned char* faceFlags, int numRadii, const float* radii) override;
    bool textUnicode(const KString& text, const KString& font, bool bold, bool italic, bool nurbs,
                     const std::string& alignment, float scale, float depth, const std::string& bevel,
                     const float* origin, int tessellation) override;
    bool text(const char* text, const char* font, bool bold, bool italic, bool nurbs, const std::string& alignment,
              float scale, float depth, const std::string& bevel, const float* origin, int tessellation) override;
    // Kept by the history shape of the shape record being read (the stand-in
    // host evaluates no history); refused without one.
    bool beginDGGeom() override;
    bool endDGGeom() override;

    // Materials, textures, images and material domains.
    bool imageFileItemUnicode(int id, const char16_t* fileName) override;
    bool imageFileItem(int id, const char* fileName) override;
    bool imageBitmapItem(int id, int width, int height, int packing, int numBytes,
                         const unsigned char* bytes) override;
    bool textureItem(int id, int envMode, int wrapU, int wrapV, const float* transform16, const float* border4,
                     int imageId, bool bump, bool tsb, bool visible) override;
    bool materialItemUnicode(int id, const char16_t* name, const float* diffuse, const float* ambient,
                             const float* specular, float shininess, float transparency, int numTextures,
                             const int* textureIds) override;
    bool materialItem(int id, const char* name, const float* diffuse, const float* ambient, const float* specular,
                      float shininess, float transparency, int numTextures, const int* textureIds) override;
    bool materialDomainUnicode(int id, int materialId, const char16_t* name) override;
    bool materialDomain(int id, int materialId, const char* name) override;
    bool materialId(int id) override;

    // Generic shapes and parameter lists. Parameters go to the node that
    // shapeType created until the parameter list that follows it closes,
    // else to the last placed node; inside an open list, into the list.
    bool shapeType(const char* typeName) override;
    bool beginParamList(int count, bool isList, const char* name, int properties, const char* typeName) override;
    bool endParamList() override;
    bool paramProperty(int bits) override;
    bool paramAngle(float angle, const float* center, const float* normal, const float* start,
                    const float* end) override;
    bool paramBool(bool value) override;
    // The points in the order the writers send them: support, start, end.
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
    // Names the parameter with the pending name and files it: a name
    // beginning with "ED_" loses the prefix and marks extra data. False when
    // there is no node to own it.
    bool addParam(NoxParam* param);

    // Layers, view, selections, measures and scene state.
    bool layerUnicode(const KString& name, bool visible, bool locked) override;
    // The reduced writer's 8-bit layer records.
    bool layer(const char* name, bool visible, bool locked) override;
    // A scene camera; the one flagged current becomes the scene's current
    // camera. Refused, with a log line, when a vector is missing.
    bool cameraUnicode(const char16_t* name, bool current, const float* position, const float* target,
                       const float* up, float scale, bool perspective) override;
    bool view(const float* position, const float* target, const float* up, float scale, bool perspective) override;
    bool gridTextures(bool on, const bool* visible3, const std::string* names3) override;
    bool beginSubSelection(int level) override;
    bool endSubSelection() override;
    bool beginMemoSelectEntry(int slot, const char* name, int kind) override;
    bool endMemoSelectEntry() override;
    bool selection(int numPath, const int* path, int numPointFlags, const unsigned char* pointFlags,
                   int numEdgeFlags, const unsigned char* edgeFlags, int numFaceFlags,
                   const unsigned char* faceFlags) override;
    bool measure(int type, int mode, const float* axisX, const float* axisY, int depth1, const int* path1,
                 int pointIndex1, int depth2, const int* path2, int pointIndex2, int depth3, const int* path3,
                 int pointIndex3, float angle, float distance, float perimeter, float area, float volume, float size,
                 const float* freePoint, const float* freePoint2) override;
    bool symmetryCacheData(bool enabled, int type, const float* axis, const float* centre, bool master,
                           float tolerance) override;
    void setNumBuildErrors(int n) override;
    void setNumBuildWarnings(int n) override;

    // Records the builder does not rebuild: refused.
    bool camera(const char* name, bool current, const float* position, const float* target, const float* up,
                float scale, bool perspective) override;
    bool convert2Nurbs() override;
    bool boolOps(int op) override;
    bool circle(float radius, bool flag, int setting) override;
    bool cone(const float* point, float value1, float value2, float value3, int setting1, int setting2) override;
    bool extrude(bool flag1, bool flag2) override;
    bool material(const char* name, const float* c1, float f1, const float* c2, float f2, const float* c3,
                  float f3, float f4, float f5, float f6, int i1, const float* v1, const float* v2,
                  const float* v3, int i2, float g1, float g2, float g3, float g4, float g5, float g6, int i3,
                  float f7, int i4) override;
    bool texture(const char* name, int kind, int value1, int value2, float value3, int value4, float value5) override;
    bool mapping(const char* name, int i1, const float* a, const float* b, const float* c, const float* d, int i2,
                 const float* e, const float* f, float f1, int i3, float f2, float f3) override;
    bool textureAlgo2D(const char* name, int kind, float value1, float value2, float value3, float value4,
                       float value5) override;
    bool textureAlgo3D(const char* name, int i, float f1, float f2, float f3, float f4, float f5, const float* a,
                       const float* b, const float* c) override;
    using GenericFormat::textureAlgoColormap;
    bool textureAlgoColormap(const char* name, int n, const float* colours, const int* ints, const float* values1,
                             const float* values2) override;
    bool textureImage(const char* materialName, const char* imageName, const char* imagePath) override;
    bool materialName(const char* name) override;

private:
    // A control block (CTRL ... ENDCTRL) and whether the history shape placed
    // just before it opened a dynamic parent that the block closes.
    struct ControlBlock {
        bool ownsParent;
        std::size_t parentDepth; // dynamic parents before the owned one
    };

    // A count and its array: the array must be there when the count is not 0.
    static bool arrayOk(int n, const void* p) { return n >= 0 && (n == 0 || p != nullptr); }
    // Leaves one log line naming the refused record and why (counted by
    // NoxSdkLog::getRefusedCount) and answers false.
    static bool refuse(const char* record, const char* reason);
    // n flags from a packed flag array (n readable bytes); empty for n <= 0.
    static PyxBoolArray flagsOf(int n, const unsigned char* bytes);
    NoxNodeLink* placeNode(NoxNode* node, bool pushAsParent, bool registerForInstances);
    // The header's setting groups into m_tessDriver.
    void setTessDriverFromHeader(const IlvoTessHeader& tess);
    // The NURBS extension of the innermost dynamic parent, or null.
    NoxNurbsExt* dynamicParentNurbsExt() const;
    // Takes a placed node out of the scene and of every table of the builder.
    void unplaceNode(NoxNode* node);
    bool placeHistoryShape(NoxDynamicShape* shape);
    template <class Arc>
    bool placeArc(Arc* arc);
    // When the control block of shape closes: refuses the shape, its inputs
    // taking its place, when its settings name more inputs or elements than
    // came.
    void checkHistoryInputs(NoxDynamicShape* shape);
    // Inside "BEGDGGEO": the geometry of node goes to the history shape.
    NoxNodeLink* keepEvaluatedGeometry(NoxNode* node);
    NoxNode* openGroup() const;
    NoxNodeLink* openGroupLink() const;
    void resetTransform();
    void resetLockFlag();
    NoxNode* findInstanceTarget() const;
    NoxShape* lastShape() const;
    NoxPackedDisplacement* displacementEntry(int level, NoxPackedDisplacements& list);
    NoxNode* paramOwner() const;
    bool insideParamList() const;

    bool m_concatFlag = false;
    AutoRefUnref<NoxNode> m_lastNode;
    NoxSceneGraph* m_sceneGraph;
    std::vector<AutoRefUnref<NoxNode>> m_groupStack;
    // Per open group: whether it is a step of m_path (not when it was placed
    // under a history shape rather than the group before it).
    std::vector<bool> m_groupOnPath;
    std::vector<AutoRefUnref<NoxDynamicShape>> m_dynamicParents;
    std::vector<ControlBlock> m_controlBlocks;
    int m_nextLayerSlot = 0;
    KString m_pendingName;
    AutoRefUnref<NoxPath> m_path;
    bool m_visible = true;
    bool m_locked = false;
    int m_layer = 0;
    std::map<int, AutoRefUnref<NoxMaterialDomain>> m_domains;
    std::map<int, AutoRefUnref<NoxMaterial>> m_materials;
    std::map<int, AutoRefUnref<NoxTexture>> m_textures;
    std::map<int, AutoRefUnref<NoxImage>> m_images;
    AutoRefUnref<NoxMaterial> m_currentMaterial;
    MatAff4f m_transform;
    std::vector<AutoRefUnref<NoxNode>> m_registeredNodes;
    std::map<int, AutoRefUnref<NoxNode>> m_instanceTable;
    // Parallel to m_registeredNodes: each node's instance index, -1 for none.
    std::vector<int> m_registeredIndices;
    int m_instanceIndex = -1;
    bool m_insideShape = false;
    NoxTessDriver m_tessDriver;
    int m_brepFaceCount = 0;
    // The faces of the expanded B-rep being read; kept until the next one.
    std::vector<NoxTrimSurfData> m_trimSurfaces;
    AutoRefUnref<NoxEnumParam> m_enumParam;
    AutoRefUnref<NoxNode> m_paramTarget;
    std::vector<AutoRefUnref<NoxMultiParam>> m_paramLists;
    // Between a parameter list's beginning and its end: the entry names the
    // reader sends are no group names.
    bool m_paramListOpen = false;
    int m_paramProperty = 1;
    std::vector<int> m_savedDynamicLevels;
    int m_memoEntry = -1;
    std::string m_memoName;
    int m_memoKind = 0;
    bool m_gridFlag = false;
    bool m_gridFlags[3] = {};
    std::string m_gridNames[3];
    bool m_haveGridTextures = false;
    bool m_haveView = false;
    Vector3f m_viewVectors[3];
    float m_viewValue = 0.0f;
    bool m_viewFlag = false;
    int m_pendingLinkID = -1;
    AutoRefUnref<NoxTextShape> m_pendingTextShape;
    // The history shape of the shape record being read, and whether its
    // evaluated geometry is being read.
    AutoRefUnref<NoxDynamicShape> m_historyShape;
    bool m_inEvaluatedGeometry = false;
};
