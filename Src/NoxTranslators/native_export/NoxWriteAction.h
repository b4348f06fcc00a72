// The export traversal: walks a host scene graph once and drives one exporter
// through its callbacks, always in the same order (header, information, unit,
// layers, view, cameras, materials, the group and node tree, selections,
// measures, grid textures, build counts). Exporters differ only in which
// callbacks they accept; a refused call selects a fallback:
// - a wide-name callback is offered again in its 8-bit form;
// - a refused instance reference writes the node again in full;
// - a refused setTransform makes every later point arrive baked into world
//   space (export matrix applied last);
// - a refused setVisibility(false) on a group drops the group's children.
//
// Host use: construct, setSceneGraph, setTranslator, setters, apply, then
// the exporter's closeFile (or finishFile). The exporter is not owned.
//
// Nodes already written in this export are kept in a map owned by the
// traversal (full ints, no wrap), not in the host's nodes, so traversals do
// not share state; the host's node marks are left alone.
#pragma once

#include "NoxExport.h"

#include "KString.h"
#include "KUnitServer.h"
#include "MatAff4f.h"
#include "NoxBaseClass.h"
#include "NoxNode.h"
#include "NoxPath.h"
#include "PyxArray.h"
#include "PyxString.h"
#include "Vector3f.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

class NoxBrepShape;
class NoxCatmullClarkShape;
class NoxSmoothingShape;
class NoxTessDriver;
struct IlvoTessHeader;
class NoxGroup;
class NoxImage;
class NoxNode;
class NoxNodeLink;
class NoxNormalsAhead;
class NoxSceneGraph;
class NoxSelection;
class NoxShape;
class NoxToGenericTranslator;
class PyxBoolArray;
namespace NoxTextBlocks {
class Pool;
}

// What doShape wrote for a node.
enum NoxDoShapeReturn : int {
    // Build errors, or a record left incomplete: no extra data follows.
    NoxShapeSkipped = 0,
    // Geometry written, or nothing writable found.
    NoxShapeWritten = 1,
    // A construction-history record: the control primitives follow.
    NoxShapeHistoryWritten = 2,
};

class NOX_EXPORT NoxWriteAction : public NoxBaseClass {
    K_DECLARE_TYPE(NoxWriteAction, NoxBaseClass)
public:
    NoxWriteAction();
    NoxWriteAction(const NoxWriteAction&) = default;
    NoxWriteAction& operator=(const NoxWriteAction&) = default;
    ~NoxWriteAction() override;

    // Run-time type "WriteAction"; traversals are never made by type name.
    static const KType* initClassTypeID() { return getClassTypeID(); }
    virtual const KType* getTypeID() const { return getClassTypeID(); }
    static NoxWriteAction* cast(KClass* o) { return kCast<NoxWriteAction>(o); }
    static const NoxWriteAction* cast(const KClass* o) { return kCast<const NoxWriteAction>(o); }
    static bool hasCompatibleType(const KClass* o) { return o && o->isOfType(getClassTypeID()); }

    // The host's action state, kept here: the scene to walk (apply fails
    // without it), the path being walked and the current world matrix.
    void setSceneGraph(NoxSceneGraph* scene) { m_scene = scene; }
    NoxSceneGraph* getSceneGraph() const { return m_scene; }
    const NoxPath& getPath() const { return m_path; }
    const MatAff4f& getCurrentMatrix() const { return m_currentMatrix; }

    // Setters only store; none calls the exporter.
    virtual void setTranslator(NoxToGenericTranslator* translator) { m_translator = translator; }
    NoxToGenericTranslator* getTranslator() const { return m_translator; }
    // Applied to every node directly under the root, after its own
    // transform, and to every baked point.
    virtual void setExportMatrix(const MatAff4f& m);
    virtual void setFileInfo(std::string a, std::string b, std::string c);
    virtual void setGridTextures(bool flag, const bool flags[3], const KString names[3]);
    // Only selected children of the root (and everything below them).
    virtual void exportOnlySelectedObject(bool on) { m_exportOnlySelected = on; }
    void setExportDGGeomFlag(bool on) { m_exportDGGeom = on; }
    bool getExportDGGeomFlag() const { return m_exportDGGeom; }
    // The first flag is not used; then whether face sets carry their UVs,
    // the displacement switch, whether face sets carry their normals, the
    // three displacement levels, the map size and the displacement value.
    void setExportFlags(bool unused, bool faceSetsWithUVs, bool exportDisplacement, bool faceSetsWithNormals,
                        int level1, int level2, int level3, int mapSize, float value);
    // Without a call, view receives the defaults of a new camera.
    void setView(const Vector3f& position, const Vector3f& target, const Vector3f& up, float scale,
                 bool perspective);
    void setUnit(KUnitServer::Units u) { m_unit = u; }
    KUnitServer::Units getUnit() const { return m_unit; }
    void convexifyFaceSet(bool on) { m_convexify = on; }
    void setCleanExportFlags(bool points, bool uvs, bool normals);

    // One whole export. path is the base of displacement-map file names.
    // False without a scene graph, a translator or a root, and when the
    // exporter's file latched a write error during the walk (closeFile, or
    // finishFile, then reports the message).
    virtual bool apply(PyxString& path);

    // One node that is not a group, under the path's tail link.
    virtual void applyOnNode(NoxNode& node, int, int);
    // Nothing: nodes go through applyOnNode.
    virtual void doNode(NoxNode&) {}
    // A group and its children; link is null for the root.
    virtual void applyOnGroup(NoxNode& node, NoxNodeLink* link);
    virtual NoxDoShapeReturn doShape(const NoxNode& node, bool history);
    // Symmetry and extra parameters of a native export; false otherwise.
    virtual bool writeShapeExtraData(const NoxNode& node);
    virtual void applyOnCamera();
    // The shading library before the walk (NoxMaterialExport).
    virtual void applyOnMaterials(PyxString& path);
    // Bakes the displacement map of object into file; false when nothing
    // was baked (NoxDisplacementBake.cpp).
    virtual bool applyOnDisplacement(NoxNodePath* object, PyxString& file);
    virtual void applyOnSelection(NoxNode& root);
    bool doSymmetryInfo(const NoxNode& node);

protected:
    void applyOnMeasures();
    // Child indices from the root down; empty for a null or broken path.
    static PyxArray<int> convertPathToIndices(const NoxNodePath* path);

    // The stored points while they stay local, else a new[] copy baked into
    // world space (null for n <= 0). cleanPoint frees such a copy; pair the
    // calls with no setTransform between them.
    const float* getPointAndTransform(int n, const float* xyz) const;
    const double* getPointAndTransform(int n, const double* xyz) const;
    void cleanPoint(const float* p) const;
    void cleanPoint(const double* p) const;
    // Current matrix, then the export matrix when set.
    MatAff4f getBakingMatrix() const;
    bool pointsStayLocal() const { return m_pointsStayLocal; }

    // Real shapes; the flag is not used.
    bool doRealShape(const NoxShape* shape, bool& flag);
    bool doPolyLineShape(const NoxShape* shape, bool& flag);
    bool doQuadShape(const NoxShape* shape, bool& flag);
    bool doQuadWireShape(const NoxShape* shape, bool& flag);
    bool doFaceSetShape(const NoxShape* shape, bool& flag);
    bool doTriangleShape(const NoxShape* shape, bool& flag);
    // The face set of an exporter that is not native, through the exchange
    // exporters' preparation (NoxFaceSetExport). False: triangles follow.
    virtual bool doFaceSetShapeForExport(const NoxShape* shape, bool& flag);

    int getCurrentMaterialId() const { return m_currentMaterialId; }

    // For an exporter that is not native, with the export driver in use: a
    // copy of a NURBS-extension shape tessellated with that driver (a B-rep
    // shape copying the B-rep, or a NURBS curve shape with the export
    // range) when the shape's own settings differ. The copy is not kept;
    // the traversal itself never calls this.
    void setExportNurbsTess(const NoxShape* shape);

    // The bake of a displacement map into image (width × height texels,
    // packing 4: 16 bits a texel, 5: 8 bits), measured at level3 against the
    // shape at level1 subdivided on to level3; amplitude receives the
    // largest distance. False for an object that is no Catmull-Clark shape
    // with displacements and a face-set control, and with errorCode 1 when
    // the measured face set has no UVs.
    bool computeBumpFromDisp(NoxNodePath* object, int level1, int level2, int level3, NoxImage& image,
                             float& amplitude, int width, int height, int packing, int& errorCode);
    // Clamps the levels to the shape's deepest level M: level3 -1 becomes M,
    // level1 within [0, M], level2 at least 0 and level1 + level2 at most M,
    // level3 within [level1 + level2, M]. False for an object that is no
    // Catmull-Clark shape.
    bool checkAndUpdateBumpFromDispLevels(NoxNodePath* object, int& level1, int& level2, int& level3);
    // One pass of border filling: every texel that is not covered and has a
    // covered neighbour (of four) takes their mean and becomes covered.
    static void AddSmoothFringe(std::uint16_t* texels, std::uint8_t* covered, int width, int height);

    // The header view of a tessellation driver; its arrays point into it.
    static IlvoTessHeader tessHeaderOf(const NoxTessDriver& driver);

private:
    void doNodeAttributes(NoxNode& node, NoxNodeLink& link);
    // The node's construction-history record (NoxWriteActionHistory.cpp):
    // true when the exporter took it; false sends the geometry instead.
    bool doHistory(const NoxNode& node);
    bool doArc(const NoxNode& node);
    bool doSmoothing(const NoxSmoothingShape& shape);
    // Creased edges and the displacement levels; their answers are not used.
    void doCatmullClarkRecords(const NoxCatmullClarkShape& shape);
    // A native exporter's record of a shape known by its type name.
    bool doGenericDynamicShape(const NoxNode& node);
    // A list of parameters, closed whatever its parameters were: a
    // parameter of an unknown type is left out with a log line.
    bool doParamList(const NoxParamContainer& params);
    bool doParam(const NoxParam* param);
    // The NURBS extension after an accepted history record.
    bool doNurbsExt(const NoxNode& node);
    NoxDoShapeReturn doGeometry(const NoxNode& node);
    // The B-rep records of a B-rep shape (NoxWriteActionBrep.cpp): false
    // when the exporter refused them (or the shape cannot go as B-rep
    // records) and the real shape is to be written.
    bool doBrepRecords(const NoxBrepShape& shape, NoxDoShapeReturn& result);
    void selectLayersToWrite();
    void writeLayers();
    void countShapes(int& count, const NoxGroup& group) const;
    void scanSelection(const NoxSelection* selection);
    void saveSelection(const NoxNodePath* path, const PyxBoolArray* points, const PyxBoolArray* edges,
                       const PyxBoolArray* faces);
    bool isSelectedTopLevel() const;

    bool isWritten(const NoxNode& node) const { return m_written.count(&node) != 0; }
    int writtenIndex(const NoxNode& node) const;

    NoxSceneGraph* m_scene = nullptr;
    NoxPath m_path;
    MatAff4f m_currentMatrix;

    PyxArray<int> m_layerTable;
    // While set, parameter names go out with the "ED_" prefix.
    bool m_writingExtraData = false;
    int m_buildErrors = 0;
    int m_buildWarnings = 0;
    KUnitServer::Units m_unit = KUnitServer::Undefined;
    bool m_exportDGGeom = false;
    bool m_faceSetsWithUVs = true;
    bool m_faceSetsWithNormals = true;
    bool m_exportOnlySelected = false;
    bool m_exportDisplacement = false;
    int m_displacementLevels[3] = {0, 3, 5};
    int m_displacementMapSize = 1024;
    float m_displacementValue = 1.0f;
    bool m_cleanPoints = false;
    bool m_cleanUVs = false;
    bool m_cleanNormals = false;
    Vector3f m_viewPosition{0, 0, 10};
    Vector3f m_viewTarget{0, 0, 0};
    Vector3f m_viewUp{0, 1, 0};
    float m_viewScale = 1.0f;
    bool m_viewPerspective = true;
    std::string m_fileInfo[3];
    bool m_gridTexturesSet = false;
    bool m_gridFlag = false;
    bool m_gridFlags[3] = {};
    std::string m_gridNames[3];
    bool m_convexify = false;
    NoxToGenericTranslator* m_translator = nullptr;
    MatAff4f m_exportMatrix;
    bool m_pointsStayLocal = true;
    bool m_exportMatrixSet = false;

    // Nodes written in this export -> their instance index (root 0, then 1,
    // 2, ... in writing order).
    std::unordered_map<const NoxNode*, int> m_written;
    int m_serializationTag = 0;
    // Material id of the link whose attributes were written last, -1 for
    // none; the face-set preparation gives it to domains without material.
    int m_currentMaterialId = -1;
    // Threads that cut large face sets into triangles, started for the
    // first; a copy of the traversal starts without them.
    struct Threads {
        Threads();
        Threads(const Threads&);
        Threads& operator=(const Threads&) { return *this; }
        ~Threads();
        std::unique_ptr<NoxTextBlocks::Pool> pool;
    };
    Threads m_triangulation;
    // The host's normals of the face sets ahead, while apply walks the
    // scene for an exchange writer that takes them.
    NoxNormalsAhead* m_normalsAhead = nullptr;
};
