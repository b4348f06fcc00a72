/*
 * Passes the reader's callbacks on to an embedded scene builder, turning byte names into KString
 * on the way. Image, texture and material ids run on through the whole scene, while the domain
 * number restarts with each shape. Within a shape the materials must come first, in the order
 * their face runs will use, because faceDomain finds a material by its position in that order.
 */
#include "NoxFrom3DSTranslator.h"

#include "KString.h"
#include "MatAff4f.h"

NoxFrom3DSTranslator::NoxFrom3DSTranslator(NoxSceneGraph& scene) : m_builder(scene) {}

// The counters are copied so that new ids continue after those already given out. The scratch
// vectors are left empty, since mesh() fills them before use.
NoxFrom3DSTranslator::NoxFrom3DSTranslator(const NoxFrom3DSTranslator& o)
    : GenericFormat(o), Format3DS(o), m_builder(o.m_builder), m_imageId(o.m_imageId), m_textureId(o.m_textureId),
      m_materialId(o.m_materialId), m_domainNumber(o.m_domainNumber)
{
}

NoxFrom3DSTranslator::~NoxFrom3DSTranslator() = default;

// The builder through its interfaces, so that its overrides answer.
#define NATIVE static_cast<Ilvo7Format&>(m_builder)
#define GENERIC static_cast<GenericFormat&>(m_builder)

namespace {

// 3DS names are bytes: read as UTF-8 (what the writer stores), a byte that
// starts no UTF-8 sequence as Latin-1.
KString nameOf(const char* name)
{
    // A null name becomes an empty one.
    return KString::fromUtf8(name ? name : "");
}

} // namespace

bool NoxFrom3DSTranslator::beginGroup(int numChildren, const char* name)
{
    GENERIC.beginGroupUnicode(numChildren, nameOf(name).c_str());
    return true;
}

bool NoxFrom3DSTranslator::endGroup()
{
    GENERIC.endGroup();
    return true;
}

bool NoxFrom3DSTranslator::beginShape(bool visible, const char* name)
{
    // Domains are numbered within a shape, so the count starts again here; m_materialId runs on.
    m_domainNumber = 0;
    GENERIC.beginShapeUnicode(visible, nameOf(name).c_str());
    return true;
}

bool NoxFrom3DSTranslator::endShape()
{
    GENERIC.endShape();
    return true;
}

bool NoxFrom3DSTranslator::setName(const char* name)
{
    GENERIC.setNameUnicode(nameOf(name).c_str());
    return true;
}

bool NoxFrom3DSTranslator::setVisibility(bool visible)
{
    GENERIC.setVisibility(visible);
    return true;
}

bool NoxFrom3DSTranslator::setTransform(const float* matrix16)
{
    GENERIC.setTransform(matrix16);
    return true;
}

bool NoxFrom3DSTranslator::beginInstance(const char* name)
{
    GENERIC.beginInstanceUnicode(nameOf(name).c_str());
    return true;
}

bool NoxFrom3DSTranslator::endInstance()
{
    GENERIC.endInstance();
    return true;
}

bool NoxFrom3DSTranslator::setPath(KString path)
{
    Format3DS::setPath(path);
    GENERIC.setPath(path);
    return false;
}

bool NoxFrom3DSTranslator::mesh(int numPoints, const float* points, int numFaces, const int* vertexIndices,
                                int numTexels, const float* texels)
{
    // A negative count would turn into a huge size in the resize calls below.
    if (numFaces < 0)
        numFaces = 0;
    // Both lists have one entry more than there are faces, to close the last one. Two faces give
    // loops 0, 1, 2 and starts 0, 3, 6: face 1 owns loop 1, whose corners are 3 to 5.
    m_loopsByFace.resize(std::size_t(numFaces) + 1);
    m_loopStarts.resize(std::size_t(numFaces) + 1);
    for (int f = 0; f <= numFaces; ++f) {
        m_loopsByFace[std::size_t(f)] = f;
        m_loopStarts[std::size_t(f)] = 3 * f;
    }
    // Every face one triangle; UV i belongs to point i.
    NATIVE.faceSetIndexedUVs(numPoints, points, numFaces + 1, m_loopsByFace.data(), numFaces + 1,
                             m_loopStarts.data(), 3 * numFaces, vertexIndices, 3 * numFaces, vertexIndices,
                             numTexels, texels, 0, nullptr);
    return true;
}

bool NoxFrom3DSTranslator::material(const char* name, const float* diffuse, const float* ambient,
                                    const float* specular, float shininess, float transparency,
                                    const char* texturePath)
{
    const KString wide = nameOf(name);
    if (texturePath && *texturePath) {
        // These ids start at -1 and are raised before use, whereas m_materialId starts at 0 and is
        // raised after it; all three therefore begin at 0.
        ++m_imageId;
        ++m_textureId;
        static const float border[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        const MatAff4f identity;
        // The image comes before the texture that names its id, and the texture before the
        // material that names it.
        GENERIC.imageFileItemUnicode(m_imageId, KString::fromUtf8(texturePath).c_str());
        GENERIC.textureItem(m_textureId, 0, 0, 0, identity.data(), border, m_imageId, false, false, true);
        GENERIC.materialItemUnicode(m_materialId, wide.c_str(), diffuse, ambient, specular, shininess, transparency,
                                    1, &m_textureId);
    } else {
        GENERIC.materialItemUnicode(m_materialId, wide.c_str(), diffuse, ambient, specular, shininess, transparency,
                                    0, nullptr);
    }
    // Textured materials too become the shape's material: the exporters
    // (the 3DS writer among them) name a shape's faces by it.
    GENERIC.materialId(m_materialId);
    NATIVE.materialDomainUnicode(m_domainNumber, m_materialId, wide.c_str());
    // Raised once the domain is announced, so the shape's first material has domain 0, its second
    // domain 1.
    ++m_domainNumber;
    ++m_materialId;
    return true;
}

bool NoxFrom3DSTranslator::faceDomain(int count, const int* faces, int materialNumber)
{
    // The reader counts materials from 1 and the domains count from 0: material 1 is domain 0.
    return NATIVE.faceDomain(count, faces, materialNumber - 1);
}

#undef NATIVE
#undef GENERIC
