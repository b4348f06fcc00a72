// Face sets for the exchange exporters (every exporter that is not native):
// the preparation that the export traversal runs for each face-set shape.
//
// A shape is offered first in the indexed form, faceSetWithUVs, to exporters
// that ask for it (NoxToGenericTranslator::useFaceSetWithUVs): one array per
// kind (points, UVs, normals) with its own corner indices, holes cut out so
// that every face is one loop, optionally welded, baked into world space
// when the exporter refused the node's transform. Then, when that is refused
// or not asked for, in the plain form, faceSet: one point per distinct
// (point, normal) pair so that normals can go one per point, faces reversed
// under a mirror, optionally convexified. False from both: the traversal
// sends the shape's triangles.
//
// The unit reads the traversal's state through NoxFaceSetExportContext only,
// so it runs (and is tested) without a traversal.
#pragma once

#include "MatAff4f.h"
#include "PyxArray.h"
#include "Vector2f.h"
#include "Vector3f.h"

class NoxFaceSetData;
class NoxGeomModif;
class NoxNormalsAhead;
class NoxShape;
class NoxToGenericTranslator;

// What the preparation reads of the traversal.
struct NoxFaceSetExportContext {
    NoxToGenericTranslator* exporter = nullptr;
    // Face-set flags A and B of the traversal's export flags: UVs (indexed
    // form), normals (both forms; off, the plain form cleans the topology).
    bool withUVs = true;
    bool withNormals = true;
    // Welding of the indexed form.
    bool cleanPoints = false;
    bool cleanUVs = false;
    bool cleanNormals = false;
    // Plain form: faces that are not convex are cut into triangles.
    bool convexify = false;
    // The exporter's answer to the node's setTransform; false bakes the
    // baking matrix (the node's world transform, then the export matrix)
    // into points and normals.
    bool pointsStayLocal = true;
    MatAff4f bakingMatrix;
    // Material of the node (-1 for none): face domains without a material
    // domain take it.
    int currentMaterialId = -1;
    // The host's normals, worked out ahead of the traversal; null: asked
    // of the shape.
    NoxNormalsAhead* normalsAhead = nullptr;
};

// The work record of the indexed form. All indices are 0-based.
class ExportFaceSetData {
public:
    // Two elements within this distance on every component are one.
    static constexpr float kWeldTolerance = 1e-5f;

    PyxArray<Vector3f> points;
    PyxArray<Vector2f> uvs;
    PyxArray<Vector3f> normals;
    // One per face domain: its material domain's id (-1 for none) and the
    // material id of that material domain, else the node's material.
    PyxArray<int> materialDomainIds;
    PyxArray<int> materialIds;
    // One per face: its face domain.
    PyxArray<int> domainByFace;
    // Faces + 1 offsets into loopStarts; may be empty (every loop a face).
    PyxArray<int> loopsByFace;
    // Loops + 1 offsets into the corner arrays.
    PyxArray<int> loopStarts;
    // One per corner each; UV and normal indices may be empty.
    PyxArray<int> pointIndices;
    PyxArray<int> uvIndices;
    PyxArray<int> normalIndices;
    // One per point before welding: the point that replaced it; empty when
    // points were not welded.
    PyxArray<int> pointWeldMap;

    // The face set's loop offsets and point indices fit together (what
    // both forms need before they index anything).
    static bool structureFits(const NoxFaceSetData& data);
    // Fills the record from the shape's face set. False, record unusable,
    // when the face set's loops or point indices do not fit together. UVs
    // (or normals with their indices) that do not fit the corners are left
    // out; a face-domain table that does not fit puts every face in domain 0.
    //
    // inPlace: for a record that is only sent, nothing cut, welded or
    // baked. Faces of one loop each then have their arrays read where they
    // are, not copied: the record's own stay empty, and sent() names the
    // face set's and the host's (which must outlive the record). Faces with
    // holes are copied all the same, for cutHoles. The host's normals come
    // from normalsAhead when there is one.
    bool fill(const NoxShape& shape, const NoxFaceSetData& data, int currentMaterialId, bool inPlace = false,
              NoxNormalsAhead* normalsAhead = nullptr);
    // Whether fill left the arrays where they were.
    bool readInPlace() const { return m_readInPlace; }

    // The arrays to send: the record's own, or where fill read them in
    // place, those.
    struct Arrays {
        const PyxArray<Vector3f>* points = nullptr;
        const PyxArray<Vector2f>* uvs = nullptr;
        const PyxArray<Vector3f>* normals = nullptr;
        const PyxArray<int>* domainByFace = nullptr;
        const PyxArray<int>* loopStarts = nullptr;
        const PyxArray<int>* pointIndices = nullptr;
        const PyxArray<int>* uvIndices = nullptr;
        const PyxArray<int>* normalIndices = nullptr;
    };
    Arrays sent() const;
    // Cuts the holes out of faces with holes (every face is one loop after
    // it) and keeps the per-face domain table in step.
    void cutHoles(int currentMaterialId);

    // Sort, then sweep: an element within kWeldTolerance of the last kept
    // one is merged into it, and the corner indices are rewritten. The sort
    // is exact and lexicographic (a strict weak order, as std::sort needs),
    // so elements within tolerance that the sort does not place side by side
    // stay apart. weldPoints also records the weld map.
    void weldPoints();
    void weldUVs();
    void weldNormals();

    // Points as positions, normals with the inverse transpose (so they stay
    // perpendicular to their faces under any scale), normalised. Under a
    // mirror (negative determinant) every loop's corners are reversed, so
    // faces keep their outside and agree with their normals.
    void transform(const MatAff4f& m);

    int numFaces() const
    {
        const PyxArray<int>& starts = *sent().loopStarts;
        return starts.empty() ? 0 : starts.getSize() - 1;
    }

private:
    // Set by fill in place: the arrays it names; null where the record has
    // its own (loop starts of a quad set, a domain table put right).
    Arrays m_inPlace;
    bool m_readInPlace = false;
};

class NoxFaceSetExport {
public:
    // Prepares the face set of shape and hands it to the context's exporter:
    // faceSetWithUVs when the exporter asks for it, else or when refused
    // faceSet. True when one of them accepted it; false without a face-set
    // geometry, for a face set whose structure does not hold, without points
    // and when both forms were refused.
    static bool exportShape(const NoxFaceSetExportContext& ctx, const NoxShape* shape);

    // The matrix that carries normals through m: the inverse transpose of
    // its linear part, signed so that under a mirror normals agree with
    // reversed faces (the cofactor matrix, so singular matrices work too).
    static MatAff4f normalMatrix(const MatAff4f& m);

private:
    static bool indexedForm(const NoxFaceSetExportContext& ctx, const NoxShape& shape, const NoxFaceSetData& data);
    static bool plainForm(const NoxFaceSetExportContext& ctx, const NoxShape& shape, const NoxFaceSetData& data);
};
