// The OBJ reader's material library: the materials of every MTL file read
// and of every "usemtl" name, numbered as they are first used.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct Material {
    Material() = default;
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;

    std::string name;
    // r, g, b, a; a is -1 when the file gave three values.
    float ambient[4] = {0.2f, 0.2f, 0.2f, 0.2f};
    float diffuse[4] = {0.2f, 0.2f, 0.2f, 0.2f};
    float specular[4] = {0.2f, 0.2f, 0.2f, 0.2f};
    float specularExponent = 0.0f; // Ns
    float dissolve = 1.0f;         // d
    int illuminationModel = 2;
    std::string diffuseTexture; // empty: none
    // -1 until the material is used.
    int materialId = -1;
    int textureId = -1;
    int imageId = -1;
    int materialDomainId = -1;
};

class MTLData {
public:
    MTLData() = default;
    MTLData(const MTLData&) = delete;
    MTLData& operator=(const MTLData&) = delete;

    Material* findMaterial(const char* name) const;
    // The material of that name, created with defaults when there is none;
    // it becomes the current material.
    Material* createMaterial(const char* name);

    // Setters of the current material; false when there is none.
    bool setAmbiantColor(float r, float g, float b, float a);
    bool setDiffuseColor(float r, float g, float b, float a);
    bool setSpecularColor(float r, float g, float b, float a);
    bool setSpecularExponent(float ns);
    bool setIlluminationModel(int model);
    bool setTransparency(float dissolve);
    bool setTextureOnDiffuse(const char* path);

    // Numbers a material at its first use: material id, and texture and image
    // ids when it has a texture file. Ids never change afterwards.
    void setMaterialUsed(Material* m);
    void setMaterialDomainUsed(Material* m);
    void error() {}

    const std::vector<std::unique_ptr<Material>>& materials() const { return m_materials; }
    Material* currentMaterial() const { return m_current; }

private:
    std::vector<std::unique_ptr<Material>> m_materials; // in order of creation
    std::unordered_map<std::string_view, Material*> m_byName;
    Material* m_current = nullptr;
    int m_nextMaterialId = 0;
    int m_nextTextureId = 0;
    int m_nextImageId = 0;
    int m_nextMaterialDomainId = 0;
};
