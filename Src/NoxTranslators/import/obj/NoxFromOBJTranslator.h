// Scene builder of the OBJ reader: turns the OBJ callbacks into the native
// callbacks of the embedded scene builder, which creates the host nodes. Its
// own work is converting knot vectors, reordering surface control points,
// compacting UV lists and numbering the materials that arrive whole.
#pragma once

#include "NoxExport.h"

#include "NoxFromNoxTranslator.h"
#include "OBJBuilderConversions.h"
#include "OBJFormat.h"

#include <cstdint>
#include <vector>

class NoxSceneGraph;

class NOX_EXPORT NoxFromOBJTranslator : public OBJFormat {
public:
    explicit NoxFromOBJTranslator(NoxSceneGraph& scene);
    NoxFromOBJTranslator(const NoxFromOBJTranslator& o);
    NoxFromOBJTranslator& operator=(const NoxFromOBJTranslator&) = delete;
    ~NoxFromOBJTranslator() override;

    bool beginGroup(int numChildren, const char* name) override;
    bool endGroup() override;
    bool beginShape(bool visible, const char* name) override;
    bool endShape() override;
    bool setName(const char* name) override;
    bool setNameUnicode(const char16_t* name) override;
    bool materialId(int id) override;
    bool materialItem(int id, const char* name, const float* diffuse, const float* ambient, const float* specular,
                      float shininess, float transparency, int numTextures, const int* textureIds) override;
    bool textureItem(int id, int envMode, int wrapU, int wrapV, const float* transform16, const float* border4,
                     int imageId, bool bump, bool tsb, bool visible) override;
    bool imageFileItem(int id, const char* fileName) override;
    void setFlipTextures(bool flip) override;

    bool faceSet(int numPoints, const float* xyz, int numFaceStarts, const int* faceStarts, int numIndices,
                 const int* indices, int numUVs, const float* uvs) override;
    bool faceSetIndexedUVs(int numPoints, const float* xyz, int numFaceStarts, const int* faceStarts,
                           int numIndices, const int* indices, int numUVIndices, const int* uvIndices, int numUVs,
                           const float* uvs, bool compactUVs) override;
    // The scene's face set takes the arrays over; what it holds is what
    // faceSetIndexedUVs gives.
    bool takeFaceSet(FaceSetArrays& arrays) override;
    bool takesCompactedUVs() const override { return true; }
    // Makes the builder's face set of arrays the reader compacted, and
    // checks it as the builder does, so that the builder finds it checked.
    void readyFaceSet(FaceSetArrays& arrays) const override;
    bool materialDomain(int domainId, int materialId, const char* name) override;
    // The folder of the OBJ file: the builder looks for textures there.
    bool setPath(KString path) override;
    bool faceDomain(int numFaces, const int* faces, int domainId) override;
    bool material(const char* name, const float* colour1, const float* colour2, const float* colour3,
                  float shininess, int unused, float transparency, const char* textureFile) override;
    bool plSet(int numPoints, const float* xyz, int numLineStarts, const int* lineStarts, int numClosures,
               const int* closures) override;
    bool nurbsCurve(int degree, int numKnots, const float* knots, float t0, float t1, int numCtrl,
                    const float* xyz, int numWeights, const float* weights) override;
    bool nurbsSurface(int uDegree, int vDegree, int numUKnots, const float* uKnots, int numVKnots,
                      const float* vKnots, float uStart, float uEnd, float vStart, float vEnd, int numU, int numV,
                      const double* xyz, int numWeights, const double* weights) override;
    bool beginTrimmedSurface(int numLoops) override;
    bool endTrimmedSurface() override;
    bool beginTrimLoop(int numCurves) override;
    bool trimCurve(int degree, int numKnots, const float* knots, float t0, float t1, int numCtrl,
                   const double* uvw, int numWeights, const double* weights) override;

    NoxFromNoxTranslator& builder() { return m_builder; }

private:
    NoxFromNoxTranslator m_builder;
    int m_lastImageId = 0;
    int m_lastTextureId = 0;
    int m_nextMaterialId = 0;

    // Scratch reused from call to call.
    objconv::UVCompactor m_uvs;
    std::vector<int> m_faceList;
};
