// VRML 2.0 (VRML97) writer, "utf8" header. One root Group; a node's
// transform becomes a Transform (its matrix decomposed) holding the node;
// groups and instances are Groups, shapes Shapes with an Appearance and an
// IndexedLineSet or IndexedFaceSet with Coordinate points. Hidden shapes are
// written like visible ones (VRML 2.0 has no switch of its own for them).
// Geometry stays local: setTransform is accepted.
#pragma once

#include "NoxExport.h"
#include "export/oiv/NoxToOivVRMLTranslator.h"

#include <string>

class NOX_EXPORT NoxToVRML2Translator : public virtual NoxToOivVRMLTranslator {
public:
    NoxToVRML2Translator();
    ~NoxToVRML2Translator() override;

    std::FILE* openFile(const char* name, const char* ext, char* dirOut, const char* mode, bool clearText) override;
    void closeFile() override;

    bool beginGroup(int numChildren, const char* name) override;
    bool endGroup() override;
    bool beginShape(bool visible, const char* name) override;
    bool endShape() override;
    bool beginInstance(const char* name) override;
    bool endInstance() override;
    bool setTransform(const float* matrix16) override;
    bool triangles(int numPoints, const float* xyz, int numVertices, const int* vertexToPoint, int numTriangles,
                   const int* triangleVertices) override;
    bool material(const char* name, const float* c1, float f1, const float* c2, float f2, const float* c3, float f3,
                  float f4, float f5, float f6, int i1, const float* v1, const float* v2, const float* v3, int i2,
                  float g1, float g2, float g3, float g4, float g5, float g6, int i3, float f7, int i4) override;
    bool plSet(int numPoints, const float* xyz, int numStarts, const int* starts, int numClosures,
               const int* closures) override;
    bool faceSet(int numPoints, const float* xyz, int numLoopsByFace, const int* loopsByFace, int numLoopStarts,
                 const int* loopStarts, int numCorners, const int* pointIndices, int numNormals,
                 const float* normals, int numUVs, const float* uvs, int numFloats, const float* floats) override;
    bool materialName(const char* name) override;

private:
    virtual bool writeCoords(int n, const float* points);
    virtual bool writeShapeHeader();
    // Opens the innermost group's Group before its first child.
    void flushVrmlGroup();
    void closeTransforms(const Level& l);

    std::string m_lastMaterialName;
};
