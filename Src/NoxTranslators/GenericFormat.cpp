#include "GenericFormat.h"

#include <utility>

bool GenericFormat::version(int, int)
{
    return false;
}

bool GenericFormat::info(const char*, const char*, const char*)
{
    return false;
}

bool GenericFormat::beginGroupUnicode(int, const char16_t*)
{
    return false;
}

bool GenericFormat::beginGroup(int, const char*)
{
    return false;
}

bool GenericFormat::endGroup()
{
    return false;
}

bool GenericFormat::beginShapeUnicode(bool, const char16_t*)
{
    return false;
}

bool GenericFormat::beginShape(bool, const char*)
{
    return false;
}

bool GenericFormat::endShape()
{
    return false;
}

bool GenericFormat::beginControlPrimitives(int)
{
    return false;
}

bool GenericFormat::endControlPrimitives()
{
    return false;
}

bool GenericFormat::setName(const char*)
{
    return false;
}

bool GenericFormat::setNameUnicode(const char16_t*)
{
    return false;
}

bool GenericFormat::setVisibility(bool)
{
    return false;
}

bool GenericFormat::setLocked(bool)
{
    return false;
}

bool GenericFormat::setLayer(int)
{
    return false;
}

bool GenericFormat::beginInstanceUnicode(const char16_t*)
{
    return false;
}

bool GenericFormat::beginInstance(const char*)
{
    return false;
}

bool GenericFormat::instanceIndex(int)
{
    return false;
}

bool GenericFormat::endInstance()
{
    return false;
}

bool GenericFormat::line3D(int, const float*, bool)
{
    return false;
}

bool GenericFormat::line2D(int, const float*, bool)
{
    return false;
}

bool GenericFormat::indexedFaceSet(int, const float*, int, int, const int*)
{
    return false;
}

bool GenericFormat::nurbsCurve(int, int, int, int, const float*, const float*)
{
    return false;
}

bool GenericFormat::nurbsSurface(int, int, int, int, int, int, int, int, const float*, const float*, const float*, bool)
{
    return false;
}

bool GenericFormat::cameraUnicode(const char16_t*, bool, const float*, const float*, const float*, float, bool)
{
    return false;
}

bool GenericFormat::camera(const char*, bool, const float*, const float*, const float*, float, bool)
{
    return false;
}

bool GenericFormat::view(const float*, const float*, const float*, float, bool)
{
    return false;
}

bool GenericFormat::setTransform(const float*)
{
    return false;
}

bool GenericFormat::triangles(int, const float*, int, const int*, int, const int*)
{
    return false;
}

bool GenericFormat::material(const char*, const float*, float, const float*, float, const float*, float, float, float, float, int, const float*, const float*, const float*, int, float, float, float, float, float, float, int, float, int)
{
    return false;
}

bool GenericFormat::texture(const char*, int, int, int, float, int, float)
{
    return false;
}

bool GenericFormat::mapping(const char*, int, const float*, const float*, const float*, const float*, int, const float*, const float*, float, int, float, float)
{
    return false;
}

bool GenericFormat::textureAlgo2D(const char*, int, float, float, float, float, float)
{
    return false;
}

bool GenericFormat::textureAlgo3D(const char*, int, float, float, float, float, float, const float*, const float*, const float*)
{
    return false;
}

bool GenericFormat::textureAlgoColormap(const char*, int, const float*, const int*, const float*)
{
    return false;
}

bool GenericFormat::textureAlgoColormap(const char*, int, const float*, const int*, const float*, const float*)
{
    return false;
}

bool GenericFormat::textureImage(const char*, const char*, const char*)
{
    return false;
}

void GenericFormat::setNumBuildErrors(int) {}

void GenericFormat::setNumBuildWarnings(int) {}

bool GenericFormat::materialId(int)
{
    return false;
}

bool GenericFormat::materialItemUnicode(int, const char16_t*, const float*, const float*, const float*, float, float, int, const int*)
{
    return false;
}

bool GenericFormat::materialItem(int, const char*, const float*, const float*, const float*, float, float, int, const int*)
{
    return false;
}

bool GenericFormat::textureItem(int, int, int, int, const float*, const float*, int, bool, bool, bool)
{
    return false;
}

bool GenericFormat::imageFileItemUnicode(int, const char16_t*)
{
    return false;
}

bool GenericFormat::imageFileItem(int, const char*)
{
    return false;
}

bool GenericFormat::imageBitmapItem(int, int, int, int, int, const unsigned char*)
{
    return false;
}

bool GenericFormat::setPath(KString path)
{
    m_path = std::move(path);
    return false;
}

void GenericFormat::setFlipTextures(bool flip)
{
    m_flipTextures = flip;
}
