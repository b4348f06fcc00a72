// Root of every callback interface. A reader calls these in file order on the
// object the host gave it; a builder turns them into scene nodes; an exporter
// writes them. Every derived interface inherits this one virtually, so an
// object implementing several interfaces holds one set of these members.
//
// Pointer arguments are arrays owned by the caller, valid during the call.
// Strings are NUL-terminated, 8-bit (char) or UTF-16 (char16_t). The default
// of every bool callback is "not handled": false.
#pragma once

#include "NoxExport.h"

#include "KString.h"
#include "KUnitServer.h"

class NOX_EXPORT GenericFormat {
public:
    GenericFormat() = default;
    GenericFormat(const GenericFormat&) = default;
    GenericFormat& operator=(const GenericFormat&) = default;
    virtual ~GenericFormat() = default;

    virtual bool version(int major, int minor);
    virtual bool info(const char* fileInfo1, const char* fileInfo2, const char* fileInfo3);
    virtual bool beginGroupUnicode(int numChildren, const char16_t* name);
    virtual bool beginGroup(int numChildren, const char* name);
    virtual bool endGroup();
    virtual bool beginShapeUnicode(bool visible, const char16_t* name);
    virtual bool beginShape(bool visible, const char* name);
    virtual bool endShape();
    virtual bool beginControlPrimitives(int count);
    virtual bool endControlPrimitives();
    virtual bool setName(const char* name);
    virtual bool setNameUnicode(const char16_t* name);
    virtual bool setVisibility(bool visible);
    virtual bool setLocked(bool locked);
    virtual bool setLayer(int layer);
    virtual bool beginInstanceUnicode(const char16_t* name);
    virtual bool beginInstance(const char* name);
    virtual bool instanceIndex(int index);
    virtual bool endInstance();
    virtual bool line3D(int numPoints, const float* xyz, bool closed);
    virtual bool line2D(int numPoints, const float* xy, bool closed);
    virtual bool indexedFaceSet(int numPoints, const float* xyz, int numFaces, int numIndices, const int* indices);
    virtual bool nurbsCurve(int order, int numCtrl, int numKnots, int dim, const float* knots, const float* ctrl);
    virtual bool nurbsSurface(int uOrder, int vOrder, int uNumCtrl, int vNumCtrl, int uNumKnots, int vNumKnots,
                              int dim, int flags, const float* uKnots, const float* vKnots, const float* ctrl,
                              bool closed);
    virtual bool cameraUnicode(const char16_t* name, bool current, const float* position,
                               const float* target, const float* up, float scale, bool perspective);
    virtual bool camera(const char* name, bool current, const float* position, const float* target,
                        const float* up, float scale, bool perspective);
    virtual bool view(const float* position, const float* target, const float* up, float scale, bool perspective);
    virtual bool setTransform(const float* matrix16);
    virtual bool triangles(int numPoints, const float* xyz, int numNormals, const int* normalIndices,
                           int numIndices, const int* indices);
    virtual bool material(const char* name, const float* c1, float f1, const float* c2, float f2, const float* c3,
                          float f3, float f4, float f5, float f6, int i1, const float* v1, const float* v2,
                          const float* v3, int i2, float g1, float g2, float g3, float g4, float g5, float g6,
                          int i3, float f7, int i4);
    virtual bool texture(const char* name, int kind, int value1, int value2, float value3, int value4, float value5);
    virtual bool mapping(const char* name, int i1, const float* a, const float* b, const float* c, const float* d,
                         int i2, const float* e, const float* f, float f1, int i3, float f2, float f3);
    virtual bool textureAlgo2D(const char* name, int kind, float value1, float value2, float value3, float value4,
                               float value5);
    virtual bool textureAlgo3D(const char* name, int i, float f1, float f2, float f3, float f4, float f5,
                               const float* a, const float* b, const float* c);
    virtual bool textureAlgoColormap(const char* name, int n, const float* colours, const int* ints,
                                     const float* values);
    virtual bool textureAlgoColormap(const char* name, int n, const float* colours, const int* ints,
                                     const float* values1, const float* values2);
    virtual bool textureImage(const char* materialName, const char* imageName, const char* imagePath);
    virtual void setNumBuildErrors(int n);
    virtual void setNumBuildWarnings(int n);
    virtual bool materialId(int id);
    virtual bool materialItemUnicode(int id, const char16_t* name, const float* diffuse, const float* ambient,
                                     const float* specular, float shininess, float transparency, int numTextures,
                                     const int* textureIds);
    virtual bool materialItem(int id, const char* name, const float* diffuse, const float* ambient,
                              const float* specular, float shininess, float transparency, int numTextures,
                              const int* textureIds);
    virtual bool textureItem(int id, int envMode, int wrapU, int wrapV, const float* transform16,
                             const float* border4, int imageId, bool bump, bool tsb, bool visible);
    virtual bool imageFileItemUnicode(int id, const char16_t* fileName);
    virtual bool imageFileItem(int id, const char* fileName);
    virtual bool imageBitmapItem(int id, int width, int height, int packing, int numBytes,
                                 const unsigned char* bytes);
    // Keeps the directory of the file being read; returns false.
    virtual bool setPath(KString path);
    virtual void setFlipTextures(bool flip);

    void setUnit(KUnitServer::Units u) { m_unit = u; }
    KUnitServer::Units getUnit() const { return m_unit; }
    void setLayerSupport(bool on) { m_layerSupport = on; }
    bool getLayerSupport() const { return m_layerSupport; }
    const KString& getPath() const { return m_path; }
    bool getFlipTextures() const { return m_flipTextures; }
    bool getFlippedImagesAsBitmaps() const { return m_flippedImagesAsBitmaps; }

protected:
    bool m_flipTextures = false;
    // Set by an exporter that wants flipped images as bitmaps, not file names.
    bool m_flippedImagesAsBitmaps = false;
    KString m_path;
    KUnitServer::Units m_unit = KUnitServer::Undefined;
    bool m_layerSupport = true;
};
