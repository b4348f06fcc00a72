#include "MTLData.h"

Material* MTLData::findMaterial(const char* name) const
{
    auto it = m_byName.find(std::string_view(name ? name : ""));
    return it == m_byName.end() ? nullptr : it->second;
}

Material* MTLData::createMaterial(const char* name)
{
    Material* m = findMaterial(name);
    if (!m) {
        auto made = std::make_unique<Material>();
        made->name = name ? name : "";
        m = made.get();
        m_materials.push_back(std::move(made));
        m_byName.emplace(std::string_view(m->name), m); // the key views the material's own name
    }
    m_current = m;
    return m;
}

static bool setColor(Material* m, float (Material::*field)[4], float r, float g, float b, float a)
{
    if (!m)
        return false;
    float* c = m->*field;
    c[0] = r;
    c[1] = g;
    c[2] = b;
    c[3] = a;
    return true;
}

bool MTLData::setAmbiantColor(float r, float g, float b, float a)
{
    return setColor(m_current, &Material::ambient, r, g, b, a);
}

bool MTLData::setDiffuseColor(float r, float g, float b, float a)
{
    return setColor(m_current, &Material::diffuse, r, g, b, a);
}

bool MTLData::setSpecularColor(float r, float g, float b, float a)
{
    return setColor(m_current, &Material::specular, r, g, b, a);
}

bool MTLData::setSpecularExponent(float ns)
{
    if (!m_current)
        return false;
    m_current->specularExponent = ns;
    return true;
}

bool MTLData::setIlluminationModel(int model)
{
    if (!m_current)
        return false;
    m_current->illuminationModel = model;
    return true;
}

bool MTLData::setTransparency(float dissolve)
{
    if (!m_current)
        return false;
    m_current->dissolve = dissolve;
    return true;
}

bool MTLData::setTextureOnDiffuse(const char* path)
{
    if (!m_current)
        return false;
    m_current->diffuseTexture = path ? path : "";
    return true;
}

void MTLData::setMaterialUsed(Material* m)
{
    if (!m || m->materialId != -1)
        return;
    m->materialId = m_nextMaterialId++;
    if (!m->diffuseTexture.empty()) {
        m->textureId = m_nextTextureId++;
        m->imageId = m_nextImageId++;
    }
}

void MTLData::setMaterialDomainUsed(Material* m)
{
    if (m && m->materialDomainId == -1)
        m->materialDomainId = m_nextMaterialDomainId++;
}
