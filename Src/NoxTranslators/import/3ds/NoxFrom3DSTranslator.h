// Scene builder of the 3DS reader: forwards groups, shapes and instances to
// the embedded scene builder, and turns each mesh into a face set of
// triangles, each material into an image, texture, material and material
// domain, and each run of faces into a face domain.
#pragma once

#include "NoxExport.h"
#include "Format3DS.h"
#include "NoxFromNoxTranslator.h"

#include <vector>

class NoxSceneGraph;

class NOX_EXPORT NoxFrom3DSTranslator : public virtual Format3DS {
public:
    explicit NoxFrom3DSTranslator(NoxSceneGraph& scene);
    NoxFrom3DSTranslator(const NoxFrom3DSTranslator& o);
    NoxFrom3DSTranslator& operator=(const NoxFrom3DSTranslator&) = delete;
    ~NoxFrom3DSTranslator() override;

    bool beginGroup(int numChildren, const char* name) override;
    bool endGroup() override;
    bool beginShape(bool visible, const char* name) override;
    bool endShape() override;
    bool setName(const char* name) override;
    bool setVisibility(bool visible) override;
    bool setTransform(const float* matrix16) override;
    bool beginInstance(const char* name) override;
    bool endInstance() override;
    bool setPath(KString path) override;

    bool mesh(int numPoints, const float* points, int numFaces, const int* vertexIndices, int numTexels,
              const float* texels) override;
    using Format3DS::material;
    bool material(const char* name, const float* diffuse, const float* ambient, const float* specular,
                  float shininess, float transparency, const char* texturePath) override;
    bool faceDomain(int count, const int* faces, int materialNumber) override;

    NoxFromNoxTranslator& builder() { return m_builder; }

private:
    NoxFromNoxTranslator m_builder;
    int m_imageId = -1;
    int m_textureId = -1;
    int m_materialId = 0;
    int m_domainNumber = 0;
    // Scratch reused from mesh to mesh.
    std::vector<int> m_loopsByFace;
    std::vector<int> m_loopStarts;
};
