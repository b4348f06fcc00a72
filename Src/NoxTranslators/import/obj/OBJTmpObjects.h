// The OBJ collector's intermediate objects: one per future shape, plus the
// group nodes that hold them. Indices are 0-based as the collector converted
// them; a negative index addresses nothing. At replay each object's save
// resolves its indices against the collector's lists and calls the format.
#pragma once

#include "OBJBuilderConversions.h"
#include "OBJData.h"
#include "OBJFormat.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

struct Material;
class OBJ2IlvoData;
class OBJGroup;

class TmpObject {
public:
    enum ObjectType {
        kPointSet = 1,
        kLineSet = 2,
        kFaceSet = 3,
        kNonratNurbsCurve = 4,
        kNonratNurbsPatch = 5,
        kRatNurbsCurve = 6,
        kRatNurbsPatch = 7,
        kTrimCurve = 12,
        kGroup = 240,
    };

    TmpObject(ObjectType type, std::string name) : type(type), name(std::move(name)) {}
    TmpObject(const TmpObject&) = delete;
    TmpObject& operator=(const TmpObject&) = delete;
    virtual ~TmpObject() = default;

    // Writes the object's geometry between the collector's beginShape and
    // endShape; by default nothing.
    virtual void save(OBJ2IlvoData* data, bool objectVertices, bool dropUnused);

    bool isCurve() const { return type == kNonratNurbsCurve || type == kRatNurbsCurve; }
    bool isPatch() const { return type == kNonratNurbsPatch || type == kRatNurbsPatch; }

    ObjectType type;
    std::string name;
    Material* material = nullptr; // not owned
    bool empty = true;            // until a point, line or face is added

    // Collector bookkeeping: the group that holds the object, its position
    // there, and its slot in the collector's store.
    OBJGroup* parent = nullptr;
    std::uint32_t indexInParent = 0;
    std::size_t slot = 0;
};

class OBJGroup : public TmpObject {
public:
    explicit OBJGroup(std::string name) : TmpObject(kGroup, std::move(name)) {}

    void appendChild(TmpObject* child);
    void removeLastChild();
    // The first child group of that name, or null.
    OBJGroup* childGroup(const std::string& childName) const;
    // The first child whose material is m, or null.
    TmpObject* firstChildWithMaterial(const Material* m) const;
    // Keep the lookups in step when a child changes.
    void childMaterialChanged(TmpObject* child, const Material* before);
    void childRenamed(TmpObject* child, const std::string& before);

    std::vector<TmpObject*> children; // in order of creation; not owned

private:
    // Lookups by name and by material, each to the positions of the children
    // that have it, so that the first one is found without a scan.
    std::unordered_map<std::string, std::set<std::uint32_t>> m_groupsByName;
    std::unordered_map<const Material*, std::set<std::uint32_t>> m_byMaterial;
};

class TmpPointSet : public TmpObject {
public:
    explicit TmpPointSet(std::string name) : TmpObject(kPointSet, std::move(name)) {}
    // Points produce an empty shape: save stays the default.
    std::vector<int> pointIndices;
};

class TmpLineSet : public TmpObject {
public:
    explicit TmpLineSet(std::string name) : TmpObject(kLineSet, std::move(name)) {}
    void save(OBJ2IlvoData* data, bool objectVertices, bool dropUnused) override;

    std::vector<int> lineStarts;
    std::vector<int> vertexIndices;
};

// The scratch of one thread that makes face sets ready: the numbering of
// points, and of UVs when the format takes compacted UVs.
struct FaceSetScratch {
    objconv::FirstUseNumbering points;
    objconv::FirstUseNumbering uvs;
};

class TmpFaceSet : public TmpObject {
public:
    explicit TmpFaceSet(std::string name) : TmpObject(kFaceSet, std::move(name)) {}
    // Sends what prepare made, making it first when it was not.
    void save(OBJ2IlvoData* data, bool objectVertices, bool dropUnused) override;
    // Makes the arrays save sends, from the collector's lists, which it only
    // reads: face sets can be made ready on several threads at once while
    // the scene still receives them one by one, in order. A failure is kept
    // for save to raise.
    void prepare(const OBJ2IlvoData& data, bool objectVertices, bool dropUnused, FaceSetScratch& scratch);
    // Its place among the face sets that threads make ready.
    std::size_t preparerSlot = 0;

    int faceCount() const { return int(m_faces); }
    std::size_t cornerCount() const { return m_corners; }
    // One face of the line handler, its indices as the file gives them,
    // against lists of these counts; vt may be null.
    void addFace(int n, const int* v, const int* vt, int vertexCount, int textCoordCount);
    // Faces of the fast path, kept where they are until the face set is
    // made ready: the replay, which the whole read waits for, copies none.
    void addFaces(const std::shared_ptr<const ObjFaceArrays>& arrays, std::size_t firstFace, std::size_t endFace);

    std::vector<int> runFirstFaces;
    std::vector<Material*> runMaterials;

private:
    // The faces in order: runs of the fast path's arrays, and runs of faces
    // added one by one, which have lists of their own.
    struct Piece {
        std::shared_ptr<const ObjFaceArrays> arrays; // null: the lists below
        std::size_t firstFace = 0, endFace = 0;
        std::vector<int> starts, v;
        // Empty until a face of the run has texture indices; then one per
        // corner, -1 for corners without.
        std::vector<int> vt;
    };
    // A piece's corners: vertex indices and, when it has them, texture
    // indices beside them.
    struct CornerRun {
        const int* v;
        const int* vt; // null: no texture index
        std::size_t n;
    };
    static CornerRun cornersOf(const Piece& p);
    // The starts of the piece's faces, its corners placed from base on.
    static void appendFaceStarts(const Piece& p, std::size_t base, std::vector<int>& out);
    // The faces as one list each, in m_faceStarts (with the end behind the
    // last face), m_vertexIndices and (when any face has texture indices)
    // m_textureIndices.
    void gatherFaces();
    // Of the gathered faces, drops those that use an index addressing no
    // vertex, gives corners without a valid texture index the default
    // (uvCount), and carries the material runs over to the kept face
    // numbers; answers how many faces are kept, with the bounds of what
    // their corners index.
    int dropFaces(int vertexCount, int uvCount, std::vector<int>& runStarts, bool& usesDefaultUV,
                  objconv::IndexBounds& points, objconv::IndexBounds& uvs);
    // The arrays of faces that address only vertices (and, with uvs, UVs of
    // the file or the default) within those bounds, points and UVs numbered
    // by first use: from the pieces, or from the gathered lists.
    void numberByFirstUse(const OBJ2IlvoData& data, bool gathered, const objconv::IndexBounds& points,
                          const objconv::IndexBounds* uvs, OBJFormat::FaceSetArrays& arrays,
                          FaceSetScratch& scratch);

    std::vector<Piece> m_pieces;
    std::size_t m_faces = 0, m_corners = 0;
    bool m_hasUVs = false;
    std::vector<int> m_faceStarts;
    std::vector<int> m_vertexIndices;
    // Empty, or one entry per vertex index. Normal indices are not kept:
    // nothing of a face set's output uses them.
    std::vector<int> m_textureIndices;

    struct Ready {
        OBJFormat::FaceSetArrays arrays;
        std::vector<int> runStarts; // the runs' first faces among the faces kept
        int kept = 0;
        bool usesDefaultUV = false;
    };
    void makeReady(const OBJ2IlvoData& data, bool objectVertices, bool dropUnused, FaceSetScratch& scratch);
    std::unique_ptr<Ready> m_ready;
    std::exception_ptr m_failure;
};

class TmpNurbs : public TmpObject {
public:
    using TmpObject::TmpObject;

    int degree = 2;
    float rangeStart = 0.0f;
    float rangeEnd = 1.0f;
    std::vector<float> knots;
    std::vector<int> controlIndices;
};

class TmpNurbsCurve : public TmpNurbs {
public:
    using TmpNurbs::TmpNurbs;
    void save(OBJ2IlvoData* data, bool objectVertices, bool dropUnused) override;
};

class TmpNonratNurbsCurve : public TmpNurbsCurve {
public:
    explicit TmpNonratNurbsCurve(std::string name) : TmpNurbsCurve(kNonratNurbsCurve, std::move(name)) {}
};

class TmpRatNurbsCurve : public TmpNurbsCurve {
public:
    explicit TmpRatNurbsCurve(std::string name) : TmpNurbsCurve(kRatNurbsCurve, std::move(name)) {}
};

class TmpTrimCurve : public TmpNurbsCurve {
public:
    explicit TmpTrimCurve(std::string name) : TmpNurbsCurve(kTrimCurve, std::move(name)) {}
    // A trim curve is not a shape of its own.
    void save(OBJ2IlvoData*, bool, bool) override {}
    // True when save(data, u0, u1) sends the curve: it has knots and every
    // control index addresses a parameter vertex.
    bool isSendable(const OBJ2IlvoData* data) const;
    // The whole curve trims: the reference's range is not used.
    virtual void save(OBJ2IlvoData* data, double u0, double u1);
};

class TmpNurbsPatch : public TmpNurbs {
public:
    using TmpNurbs::TmpNurbs;
    void save(OBJ2IlvoData* data, bool objectVertices, bool dropUnused) override;

    std::vector<float> vKnots;
    int vDegree = 2;
    float vRangeStart = 0.0f;
    float vRangeEnd = 1.0f;
    // Trim references, three parallel lists, and the count of each loop.
    std::vector<int> trimCurves;
    std::vector<double> trimU0;
    std::vector<double> trimU1;
    std::vector<int> trimLoops;
};

class TmpNonratNurbsPatch : public TmpNurbsPatch {
public:
    explicit TmpNonratNurbsPatch(std::string name) : TmpNurbsPatch(kNonratNurbsPatch, std::move(name)) {}
};

class TmpRatNurbsPatch : public TmpNurbsPatch {
public:
    explicit TmpRatNurbsPatch(std::string name) : TmpNurbsPatch(kRatNurbsPatch, std::move(name)) {}
};
