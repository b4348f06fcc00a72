// Scene builder shading items: images, textures, materials and material
// domains, entered under the writer's ids, and the material of the next node.
#include "NoxFromNoxTranslator.h"

#include "NoxMaterial.h"

namespace {

template <class T>
T* entry(const std::map<int, AutoRefUnref<T>>& table, int id)
{
    auto it = table.find(id);
    return it != table.end() ? it->second.get() : nullptr;
}

template <class T>
void store(std::map<int, AutoRefUnref<T>>& table, int id, T* item)
{
    if (id >= 0)
        table[id].reset(item);
}

KString from8Bit(const char* s)
{
    return s ? KString::from8Bit(s) : KString();
}

// The last component of a file name written on any system.
KString baseName(const KString& name)
{
    const std::u16string& s = name.str();
    const std::size_t cut = s.find_last_of(u"/\\");
    return cut == std::u16string::npos ? name : KString(s.substr(cut + 1));
}

} // namespace

bool NoxFromNoxTranslator::imageFileItemUnicode(int id, const char16_t* fileName)
{
    // A file name in a scene file may come from anywhere: only its last
    // component is used, and only beside the scene file.
    const KString base = baseName(KString(fileName));
    NoxImage* image = nullptr;
    if (!base.isEmpty() && base.str() != u".." && base.str() != u".") {
        KString full = getPath();
        if (!full.isEmpty() && full.str().back() != u'/' && full.str().back() != u'\\')
            full += KString(u"/");
        full += base;
        image = NoxImageServer::getImageFromName(full);
        if (!image)
            image = NoxImageServer::addNewImage(full, getFlipTextures());
    }
    store(m_images, id, image);
    return true;
}

bool NoxFromNoxTranslator::imageFileItem(int id, const char* fileName)
{
    return imageFileItemUnicode(id, from8Bit(fileName).c_str());
}

bool NoxFromNoxTranslator::imageBitmapItem(int id, int width, int height, int packing, int numBytes,
                                           const unsigned char* bytes)
{
    const std::int64_t need = NoxImage::bitmapBytes(width, height, packing);
    if (need < 0 || numBytes < need || (need > 0 && !bytes))
        return false;
    NoxImage* image = NoxImageServer::addNewImage(KString(), false);
    if (!image || !image->setBitmap(width, height, packing, bytes, true))
        return false;
    store(m_images, id, image);
    return true;
}

bool NoxFromNoxTranslator::textureItem(int id, int envMode, int wrapU, int wrapV, const float* transform16,
                                       const float* border4, int imageId, bool bump, bool tsb, bool visible)
{
    if (!transform16 || !border4)
        return false;
    NoxTexture* t = NoxTextureServer::addNewTexture();
    store(m_textures, id, t);
    t->setEnvMode(envMode);
    t->setWrapMode(wrapU, wrapV);
    t->setTransform(MatAff4f(transform16));
    t->setBorderColor(Color(Vector3f(border4), border4[3]));
    if (NoxImage* image = entry(m_images, imageId))
        t->setImage(image);
    t->setIsBump(bump);
    t->setIsTSB(tsb);
    t->setVisible(visible);
    return true;
}

bool NoxFromNoxTranslator::materialItemUnicode(int id, const char16_t* name, const float* diffuse,
                                               const float* ambient, const float* specular, float shininess,
                                               float transparency, int numTextures, const int* textureIds)
{
    if (numTextures < 0 || (numTextures > 0 && !textureIds))
        return false;
    const KString n(name);
    NoxMaterial* m = NoxMaterialServer::getMaterialFromName(n);
    if (!m) {
        m = NoxMaterialServer::addNewMaterial(n);
        if (diffuse)
            m->setDiffuse(Vector3f(diffuse));
        if (ambient)
            m->setAmbient(Vector3f(ambient));
        if (specular)
            m->setSpecular(Vector3f(specular));
        m->setShininess(shininess);
        m->setTransparency(transparency);
        // A file may list more channels than a material has.
        const int channels = std::min(numTextures, m->getNumTextureChannels());
        for (int i = 0; i < channels; ++i)
            if (textureIds[i] != -1)
                if (NoxTexture* t = entry(m_textures, textureIds[i]))
                    m->setTexture(i, t);
    }
    store(m_materials, id, m);
    return true;
}

bool NoxFromNoxTranslator::materialItem(int id, const char* name, const float* diffuse, const float* ambient,
                                        const float* specular, float shininess, float transparency, int numTextures,
                                        const int* textureIds)
{
    return materialItemUnicode(id, from8Bit(name).c_str(), diffuse, ambient, specular, shininess, transparency,
                               numTextures, textureIds);
}

bool NoxFromNoxTranslator::materialDomainUnicode(int id, int materialId, const char16_t* name)
{
    const KString n(name);
    NoxMaterialDomain* d = NoxMaterialDomainServer::getMaterialDomainFromName(n);
    if (!d)
        d = NoxMaterialDomainServer::addNewMaterialDomain(n);
    d->setMaterial(entry(m_materials, materialId));
    store(m_domains, id, d);
    return true;
}

bool NoxFromNoxTranslator::materialDomain(int id, int materialId, const char* name)
{
    return materialDomainUnicode(id, materialId, from8Bit(name).c_str());
}

bool NoxFromNoxTranslator::materialId(int id)
{
    if (NoxMaterial* m = entry(m_materials, id))
        m_currentMaterial.reset(m);
    return true;
}
