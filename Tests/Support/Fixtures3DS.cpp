#include "Fixtures3DS.h"

#include "import/3ds/Io3DS.h"

#include <lib3ds/file.h>
#include <lib3ds/material.h>
#include <lib3ds/matrix.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>

#include <cstdio>
#include <cstring>

namespace noxtest {

namespace {

void copyName(char* field, const std::string& name)
{
    std::memset(field, 0, 64);
    std::memcpy(field, name.data(), std::min<std::size_t>(name.size(), 63));
}

} // namespace

std::string write3ds(const std::function<void(Lib3dsFile&)>& fill)
{
    Lib3dsFile* file = lib3ds_file_new();
    if (!file)
        return {};
    fill(*file);
    std::FILE* f = std::tmpfile();
    std::string bytes;
    if (f) {
        bool ok;
        {
            io3ds::StreamWriter writer(f);
            ok = writer.io() && lib3ds_file_write(file, writer.io()) && !writer.failed();
        }
        if (ok && std::fseek(f, 0, SEEK_END) == 0) {
            const long n = std::ftell(f);
            bytes.resize(n > 0 ? std::size_t(n) : 0);
            std::rewind(f);
            if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size())
                bytes.clear();
        }
        std::fclose(f);
    }
    lib3ds_file_free(file);
    return bytes;
}

void addMesh(Lib3dsFile& file, const Mesh3ds& m)
{
    Lib3dsMesh* mesh = lib3ds_mesh_new(m.name.c_str());
    const std::size_t points = m.points.size() / 3, faces = m.faces.size() / 3, texels = m.texels.size() / 2;
    lib3ds_mesh_new_point_list(mesh, Lib3dsDword(points));
    for (std::size_t i = 0; i < points; ++i)
        std::memcpy(mesh->pointL[i].pos, &m.points[3 * i], 3 * sizeof(float));
    lib3ds_mesh_new_face_list(mesh, Lib3dsDword(faces));
    for (std::size_t f = 0; f < faces; ++f) {
        for (int k = 0; k < 3; ++k)
            mesh->faceL[f].points[k] = m.faces[3 * f + std::size_t(k)];
        mesh->faceL[f].flags = 7;
        copyName(mesh->faceL[f].material, f < m.materials.size() ? m.materials[f] : "");
    }
    if (texels) {
        lib3ds_mesh_new_texel_list(mesh, Lib3dsDword(texels));
        std::memcpy(mesh->texelL, m.texels.data(), m.texels.size() * sizeof(float));
    }
    if (m.matrix)
        std::memcpy(mesh->matrix, m.matrix, 16 * sizeof(float));
    lib3ds_file_insert_mesh(&file, mesh);
}

void addMaterial(Lib3dsFile& file, const std::string& name, float red, float green, float blue,
                 const std::string& textureMap)
{
    Lib3dsMaterial* m = lib3ds_material_new();
    copyName(m->name, name);
    const float rgb[3] = {red, green, blue};
    for (int i = 0; i < 3; ++i) {
        m->diffuse[i] = rgb[i];
        m->ambient[i] = rgb[i] / 2;
        m->specular[i] = 1.0f;
    }
    m->shininess = 0.25f;
    m->transparency = 0.5f;
    copyName(m->texture1_map.name, textureMap);
    lib3ds_file_insert_material(&file, m);
}

namespace {

Lib3dsNode* newNode(const std::string& name, int id, int parent, const std::string& instance)
{
    Lib3dsNode* n = lib3ds_node_new_object();
    copyName(n->name, name);
    n->node_id = Lib3dsWord(id);
    n->parent_id = Lib3dsWord(parent);
    copyName(n->data.object.instance, instance);
    return n;
}

} // namespace

void addNode(Lib3dsFile& file, const std::string& name, int id, int parent, const std::string& instance)
{
    lib3ds_file_insert_node(&file, newNode(name, id, parent, instance));
}

void addNodeUnlinked(Lib3dsFile& file, const std::string& name, int id, int parent)
{
    Lib3dsNode* n = newNode(name, id, parent, "");
    n->next = file.nodes;
    file.nodes = n;
}

std::string sceneFixture()
{
    return write3ds([](Lib3dsFile& f) {
        addMaterial(f, "Red", 1.0f, 0.0f, 0.0f);
        addMaterial(f, "Wood", 0.5f, 0.25f, 0.0f, "wood.png");
        static const float moved[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1};
        Mesh3ds box{"Box",
                    {10, 20, 30, 11, 20, 30, 11, 21, 30, 10, 21, 30, 10, 20, 31},
                    {0, 1, 2, 0, 2, 3, 0, 1, 4, 1, 2, 4},
                    {"Red", "Red", "Wood", "Red"},
                    {0, 0, 1, 0, 1, 1, 0, 1, 0.5f, 0.5f},
                    moved};
        addMesh(f, box);
        addMesh(f, {"Tri", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2}, {"Wood"}, {}, nullptr});
        addNode(f, "$$$DUMMY", 1, 65535);
        addNode(f, "Box", 2, 1);
        addNode(f, "Copy", 3, 1, "Box");
        addNode(f, "Tri", 4, 65535);
    });
}

std::string plainFixture()
{
    return write3ds([](Lib3dsFile& f) {
        addMaterial(f, "Grey", 0.5f, 0.5f, 0.5f);
        addMesh(f, {"Quad", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {0, 1, 2, 0, 2, 3}, {"Grey", "Grey"}, {}, nullptr});
        addMesh(f, {"Bare", {0, 0, 1, 1, 0, 1, 0, 1, 1}, {0, 1, 2}, {""}, {}, nullptr});
    });
}

} // namespace noxtest
