// Callback interface of the 3DS reader: the GenericFormat callbacks (groups,
// shapes, instances, transforms) plus a mesh, its materials and the runs of
// faces that use them, in the reader's scene order.
#pragma once

#include "NoxExport.h"
#include "GenericFormat.h"

class NOX_EXPORT Format3DS : public virtual GenericFormat {
public:
    Format3DS() = default;
    Format3DS(const Format3DS&) = default;
    Format3DS& operator=(const Format3DS&) = default;
    ~Format3DS() override = default;

    using GenericFormat::material;

    // Points as x, y, z; three point indices per face; when texels is not
    // null, numTexels (u, v) pairs, texel i belonging to point i.
    virtual bool mesh(int numPoints, const float* points, int numFaces, const int* vertexIndices, int numTexels,
                      const float* texels);
    // Colours as red, green, blue; texturePath may be null.
    virtual bool material(const char* name, const float* diffuse, const float* ambient, const float* specular,
                          float shininess, float transparency, const char* texturePath);
    // The faces (indices into the current mesh's faces) that use the
    // material announced with the 1-based number within the mesh.
    virtual bool faceDomain(int count, const int* faces, int materialNumber);
};
