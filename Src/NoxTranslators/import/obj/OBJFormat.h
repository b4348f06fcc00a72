// Callback interface of the OBJ reader. The reader collects the whole file
// first and then replays it group by group into these callbacks and the
// GenericFormat ones (groups, shapes, materials). Pointer arguments are
// arrays owned by the caller, valid during the call; indices are 0-based.
#pragma once

#include "NoxExport.h"

#include "GenericFormat.h"
#include "PyxArray.h"
#include "Vector2f.h"
#include "Vector3f.h"

#include <memory>

class NOX_EXPORT OBJFormat : public virtual GenericFormat {
public:
    OBJFormat();
    OBJFormat(const OBJFormat&) = default;
    OBJFormat& operator=(const OBJFormat&) = default;
    ~OBJFormat() override = default;

    using GenericFormat::material;
    using GenericFormat::nurbsCurve;
    using GenericFormat::nurbsSurface;

    // Not sent by the reader.
    virtual bool faceSet(int numPoints, const float* xyz, int numFaceStarts, const int* faceStarts,
                         int numIndices, const int* indices, int numUVs, const float* uvs);
    // Points as x, y, z; face k uses the index entries from faceStarts[k] up
    // to faceStarts[k + 1]; UVs as u, v, w triples.
    virtual bool faceSetIndexedUVs(int numPoints, const float* xyz, int numFaceStarts, const int* faceStarts,
                                   int numIndices, const int* indices, int numUVIndices, const int* uvIndices,
                                   int numUVs, const float* uvs, bool compactUVs);
    // The arrays of a faceSetIndexedUVs call, which the receiver may take
    // (swap out) instead of copying: a large file's face sets are the bulk
    // of its scene. The UVs stay the reader's.
    struct FaceSetArrays {
        PyxArray<Vector3f> points;
        PyxArray<int> faceStarts;
        PyxArray<int> indices;
        PyxArray<int> uvIndices;
        int numUVs = 0;
        const float* uvs = nullptr;
        bool compactUVs = false;
        // For a format that takes compacted UVs: set when the reader compacted
        // them (uvIndices renumbered by first use, the UVs used in that
        // order), as objconv::UVCompactor::compactInPlace does.
        bool uvsCompacted = false;
        PyxArray<Vector2f> uvPairs;
        PyxArray<float> uvThirds;
        // Set by the reader, which made every index address one of points
        // (and, when it compacted the UVs, every UV index one of uvPairs):
        // the receiver need not check them again.
        bool indicesChecked = false;
        // What readyFaceSet made of the arrays, for takeFaceSet: the
        // receiver's own.
        struct Made {
            virtual ~Made() = default;
        };
        std::unique_ptr<Made> made;
    };
    // By default the faceSetIndexedUVs call of these arrays.
    virtual bool takeFaceSet(FaceSetArrays& arrays);
    // Called before takeFaceSet, where the reader makes the face set's
    // arrays, on any of its threads and on several at once for different
    // face sets: work on the arrays alone, which the scene then need not
    // wait for, touching nothing else of the receiver. By default nothing.
    virtual void readyFaceSet(FaceSetArrays&) const {}
    // True when takeFaceSet takes UVs the reader compacted where compactUVs
    // asks for it, so that the reader can compact them on its threads.
    virtual bool takesCompactedUVs() const { return false; }
    virtual bool materialDomainUnicode(int domainId, int materialId, const char16_t* name);
    virtual bool materialDomain(int domainId, int materialId, const char* name);
    // The listed faces of the current face set belong to the domain.
    virtual bool faceDomain(int numFaces, const int* faces, int domainId);
    // A whole material at once; not sent by the reader.
    virtual bool material(const char* name, const float* colour1, const float* colour2, const float* colour3,
                          float shininess, int unused, float transparency, const char* textureFile);
    virtual bool plSet(int numPoints, const float* xyz, int numLineStarts, const int* lineStarts,
                       int numClosures, const int* closures);
    virtual bool nurbsCurve(int degree, int numKnots, const float* knots, float t0, float t1, int numCtrl,
                            const float* xyz, int numWeights, const float* weights);
    // Control points with u varying fastest.
    virtual bool nurbsSurface(int uDegree, int vDegree, int numUKnots, const float* uKnots, int numVKnots,
                              const float* vKnots, float uStart, float uEnd, float vStart, float vEnd, int numU,
                              int numV, const double* xyz, int numWeights, const double* weights);
    virtual bool beginTrimmedSurface(int numLoops);
    virtual bool endTrimmedSurface();
    virtual bool beginTrimLoop(int numCurves);
    // One curve of the current loop in the surface's parameter space; control
    // points as u, v, w.
    virtual bool trimCurve(int degree, int numKnots, const float* knots, float t0, float t1, int numCtrl,
                           const double* uvw, int numWeights, const double* weights);
};
