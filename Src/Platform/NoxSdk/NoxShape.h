// Shapes: nodes that hold one geometry, with face domains, symmetry data and,
// for shapes built from NURBS, a NURBS extension.
#pragma once

#include "NoxGeom.h"
#include "NoxNode.h"
#include "NoxNurbsCurveData.h"
#include "NoxTessDriver.h"
#include "PyxArray.h"
#include "Vector3f.h"

#include <memory>
#include <vector>

class NoxSmoothNormalsCacheData;

class NoxMaterialDomain;

// NURBS part of a shape (a curve or surface built from NURBS). It is a
// component of its shape: casting the shape to NoxNurbsExt with
// KClass::castIn answers this part, or null for a shape without one.
class NoxNurbsExt : public KClass {
    K_DECLARE_TYPE(NoxNurbsExt, KClass)
public:
    NoxNurbsCurveData& getNurbsCurveData() { return m_curve; }
    const NoxNurbsCurveData& getNurbsCurveData() const { return m_curve; }
    int getRange() const { return m_range; }
    void setRange(int r) { m_range = r; }
    PyxArray<float>& getForcedParams() { return m_forcedParams; }
    const PyxArray<float>& getForcedParams() const { return m_forcedParams; }
    // 0 not built from NURBS, 1 a curve, 2 a B-rep.
    int getBuiltByNurbs() const { return m_builtByNurbs; }
    void setBuiltByNurbs(int k) { m_builtByNurbs = k; }
    bool getTryByNurbs() const { return m_tryByNurbs; }
    void setTryByNurbs(bool on) { m_tryByNurbs = on; }
    bool getRenderCVsMode() const { return m_renderCVs; }
    void setRenderCVsMode(bool on) { m_renderCVs = on; }
    int getToleranceMode() const { return m_toleranceMode; }
    void setToleranceModeExtern(int m) { m_toleranceMode = m; }
    float getToleranceRatio() const { return m_toleranceRatio; }
    void setToleranceRatio(float r) { m_toleranceRatio = r; }
    float getAbsoluteTolerance() const { return m_absoluteTolerance; }
    void setAbsoluteTolerance(float t) { m_absoluteTolerance = t; }
    const NoxTessDriver& getTessDriver() const { return m_tess; }
    void setTessDriver(const NoxTessDriver& d) { m_tess = d; }

private:
    NoxNurbsCurveData m_curve;
    int m_range = 0;
    PyxArray<float> m_forcedParams;
    int m_builtByNurbs = 0;
    bool m_tryByNurbs = false;
    bool m_renderCVs = false;
    int m_toleranceMode = 1;
    float m_toleranceRatio = 0.00005f;
    float m_absoluteTolerance = 0.0005f;
    NoxTessDriver m_tess;
};

class NoxFaceDomainManager;

class NoxFaceDomain {
public:
    int getId() const { return m_id; }
    const PyxArray<int>& getFaces() const;
    NoxMaterialDomain* getMaterialDomain() const { return m_materialDomain.get(); }

private:
    friend class NoxFaceDomainManager;
    int m_id = 0;
    const NoxFaceDomainManager* m_manager = nullptr;
    PyxArray<int> m_faces;
    AutoRefUnref<NoxMaterialDomain> m_materialDomain;
};

// Face domains of one shape: domain 0 is the default one, every face belongs
// to exactly one domain.
class NoxFaceDomainManager {
public:
    NoxFaceDomainManager();
    NoxFaceDomainManager(const NoxFaceDomainManager&) = delete;
    NoxFaceDomainManager& operator=(const NoxFaceDomainManager&) = delete;
    ~NoxFaceDomainManager();

    // A new domain, optionally naming a material domain; answers its id.
    int createFaceDomain(NoxMaterialDomain* materialDomain);
    // Moves the faces to domain id. False, nothing changed, for an unknown
    // domain or a face outside [0, faces).
    bool addDomainFaces(int id, const PyxArray<int>& faces);
    int getNumFaceDomains() const { return int(m_domains.size()); }
    // Null for an index out of range.
    const NoxFaceDomain* getFaceDomain(int d) const;
    // One domain id per face.
    const PyxArray<int>& getDomainsByFace() const { return m_byFace; }
    // Follows the face count of the geometry: new faces go to domain 0.
    void setNumFaces(int n);

private:
    friend class NoxFaceDomain;
    // The per-domain face lists follow m_byFace lazily, when one is asked
    // for: an importer adds faces run by run, and rebuilding on each run
    // would be quadratic; an exporter that only asks a domain's material
    // needs none.
    void rebuildFaces() const;

    std::vector<std::unique_ptr<NoxFaceDomain>> m_domains;
    PyxArray<int> m_byFace;
    mutable bool m_facesStale = false;
};

// Symmetry settings of a shape (NoxSymmetryServer gives them).
class NoxSymmetryCacheData {
public:
    // Stores the settings. Choice of the stand-in: false, nothing stored,
    // when the axis is not a finite non-zero vector, the centre is not
    // finite or the tolerance is negative or not a number.
    bool init(bool enabled, int type, const Vector3f& axis, const Vector3f& centre, bool master, float tolerance);
    bool isSymmetryEnabled() const { return m_enabled; }
    int getSymType() const { return m_type; }
    const Vector3f& getSymmetryPlaneAxis() const { return m_axis; }
    const Vector3f& getSymmetryPlaneCenter() const { return m_centre; }
    bool getMasterPart() const { return m_master; }
    float getTolerance() const { return m_tolerance; }
    bool isInitialised() const { return m_initialised; }

private:
    bool m_enabled = false;
    int m_type = 0;
    Vector3f m_axis{1, 0, 0};
    Vector3f m_centre;
    bool m_master = false;
    float m_tolerance = 0.0f;
    bool m_initialised = false;
};

class NoxShape : public NoxNode {
public:
    static const KType* getClassTypeID();
    const KType* getType() const override { return getClassTypeID(); }
    // Also answers the NURBS extension when the shape has one.
    void* castIn(const KType* t) override;

    NoxShape();
    ~NoxShape() override;

    NoxGeom* getGeometry() const { return m_geom.get(); }
    // Gives the shape its geometry (one reference held); null removes it.
    void initShape(NoxGeom* geom);

    // Face domains, sized to the current geometry's faces.
    NoxFaceDomainManager& getDomainsManager();
    // Whether a domains manager was made: without one every face is in the
    // default domain, and nothing needs making to know it.
    bool hasDomainsManager() const { return m_domains != nullptr; }

    // Adds the NURBS extension when the shape has none; answers it.
    NoxNurbsExt* createNurbsExt();
    NoxNurbsExt* getNurbsExt() const { return m_nurbsExt.get(); }

    // Used by NoxSymmetryServer.
    NoxSymmetryCacheData* getSymmetryData(bool create);

    // The host's vertex normals (NoxSDK::getVertexNormals): normals and the
    // index of each corner's normal, set, kept and cleared as one pair. A
    // face set with no normals of its own, and none set, gets the host's
    // smooth shading (NoxSmoothNormalsCacheData): one normal per point,
    // each corner indexing its point's (the face set's own corner array),
    // worked out again at every ask from the geometry as it is then; the
    // arrays answered last stay valid until the next ask or change of the
    // shape. Ask for the pair at once: the smooth shading is then worked
    // out once for both.
    struct VertexNormalArrays {
        const PyxArray<Vector3f>* normals = nullptr; // both null, or both set
        const PyxArray<int>* indices = nullptr;
    };
    void setVertexNormals(const PyxArray<Vector3f>& normals, const PyxArray<int>& indices);
    void clearVertexNormals() { m_vertexNormals.reset(); }
    VertexNormalArrays getVertexNormalArrays() const;
    // The same answer with the smooth shading worked out in `cache`, not in
    // the shape: the shape is only read, so threads may ask for shapes that
    // nothing changes meanwhile. The arrays stay valid until the cache is
    // built again or the shape changes.
    VertexNormalArrays getVertexNormalArrays(NoxSmoothNormalsCacheData& cache) const;
    // The corners' normal indices getVertexNormalArrays would answer and how
    // many normals there would be, without working out smooth shading: for
    // a writer that leaves the normals out. topologyChecked: the caller has
    // found the face set's topology valid already.
    struct VertexNormalLayout {
        const PyxArray<int>* indices = nullptr; // null: no normals
        std::size_t count = 0;
    };
    VertexNormalLayout getVertexNormalLayout(bool topologyChecked = false) const;
    const PyxArray<Vector3f>* getVertexNormalArray() const { return getVertexNormalArrays().normals; }
    const PyxArray<int>* getVertexNormalIndexArray() const { return getVertexNormalArrays().indices; }

private:
    struct VertexNormals {
        PyxArray<Vector3f> normals;
        PyxArray<int> indices;
    };

    std::unique_ptr<VertexNormals> m_vertexNormals;
    // Worked out in place, so that the normals answered stay where they are.
    mutable std::unique_ptr<NoxSmoothNormalsCacheData> m_smoothShading;
    AutoRefUnref<NoxGeom> m_geom;
    std::unique_ptr<NoxFaceDomainManager> m_domains;
    std::unique_ptr<NoxNurbsExt> m_nurbsExt;
    std::unique_ptr<NoxSymmetryCacheData> m_symmetry;
};

// A height or displacement map imported as a grid face set.
class NoxSculptShape : public NoxShape {
    K_DECLARE_TYPE(NoxSculptShape, NoxShape)
public:
    // The layout of the map's points (what the displacement-map writer makes
    // of them): the pole rows of a sphere (none, vector, sphere), a full grid
    // (height), or the rows of a cylinder. Other values are kept as given.
    enum TGAType : int { TGANone = 0, TGAVector = 1, TGAHeight = 2, TGASphere = 3, TGACylinder = 5 };
    void SetWidth(int w) { m_width = w; }
    void SetHeight(int h) { m_height = h; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    TGAType getTGAType() const { return m_tgaType; }
    void setTGAType(TGAType t) { m_tgaType = t; }

private:
    int m_width = 0;
    int m_height = 0;
    TGAType m_tgaType = TGANone;
};

class NoxQuadWire : public NoxShape {
    K_DECLARE_TYPE(NoxQuadWire, NoxShape)
};
