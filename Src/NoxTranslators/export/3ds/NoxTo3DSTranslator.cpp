#include "NoxTo3DSTranslator.h"

#include "KString.h"
#include "NoxServices.h"
#include "import/3ds/Io3DS.h"

#include <lib3ds/file.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>

#include <algorithm>
#include <cstring>

bool NoxTo3DSTranslator::m_useGlobalSmoothingGroups = true;
bool NoxTo3DSTranslator::m_useShortNames = true;

namespace {

constexpr const char* kDummyName = "$$$DUMMY";
constexpr std::uint16_t kEdgesVisible = LIB3DS_FACE_FLAG_VIS_AC | LIB3DS_FACE_FLAG_VIS_BC | LIB3DS_FACE_FLAG_VIS_AB;

void putName(char* field, const std::string& name)
{
    std::memset(field, 0, NoxTo3DSTranslator::kMaxNameBytes + 1);
    std::memcpy(field, name.data(), std::min(name.size(), NoxTo3DSTranslator::kMaxNameBytes));
}

std::size_t digits(int n)
{
    return std::to_string(n).size();
}

} // namespace

NoxTo3DSTranslator::NoxTo3DSTranslator()
{
    setClassName("NoxTo3DSTranslator");
}

NoxTo3DSTranslator::~NoxTo3DSTranslator()
{
    if (m_file)
        lib3ds_file_free(m_file);
}

void NoxTo3DSTranslator::reset()
{
    m_visible = true;
    m_nextNodeId = 1;
    m_parentId = kNoParent;
    m_shapeName.clear();
    m_currentMaterial = nullptr;
    m_meshCounter = 0;
    m_meshNames.clear();
    m_materialsById.clear();
}

std::FILE* NoxTo3DSTranslator::openFile(const char* name, const char* ext, char* dirOut, const char* mode, bool)
{
    std::FILE* f = NoxToGenericTranslator::openFile(name, ext, dirOut, mode, false);
    if (!f)
        return nullptr;
    if (m_file)
        lib3ds_file_free(m_file);
    m_file = lib3ds_file_new();
    if (!m_file) {
        IlvoFile::closeFile();
        return nullptr;
    }
    reset();
    return f;
}

void NoxTo3DSTranslator::closeFile()
{
    if (m_file) {
        if (isOpen()) {
            io3ds::StreamWriter writer(getFile());
            const bool written = writer.io() && lib3ds_file_write(m_file, writer.io()) && !writer.failed();
            writeCheck(written);
        }
        lib3ds_file_free(m_file);
        m_file = nullptr;
        m_currentMaterial = nullptr;
        m_materialsById.clear();
    }
    NoxToGenericTranslator::closeFile();
}

std::string NoxTo3DSTranslator::cutName(const std::string& s, std::size_t maxBytes)
{
    if (s.size() <= maxBytes)
        return s;
    std::size_t n = maxBytes;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        --n;
    return s.substr(0, n);
}

std::string NoxTo3DSTranslator::meshName(const std::string& wanted) const
{
    const std::size_t limit = m_useShortNames ? kFormatNameLength : kMaxNameBytes;
    // "%s~%d" of the first characters and a counter, cut to fit the limit.
    auto numbered = [&](int n) {
        std::string prefix = wanted;
        if (m_useShortNames) {
            std::size_t chars = 0, i = 0;
            for (; i < prefix.size(); ++i)
                if ((static_cast<unsigned char>(prefix[i]) & 0xC0) != 0x80 && chars++ == kShortNamePrefix)
                    break;
            prefix.resize(i);
        }
        return cutName(prefix, limit - 1 - digits(n)) + "~" + std::to_string(n);
    };
    std::string name = m_useShortNames && wanted.size() > kShortNameLength ? numbered(m_meshCounter)
                                                                             : cutName(wanted, limit);
    for (int n = m_meshCounter; m_meshNames.count(name); ++n)
        name = numbered(n);
    return name;
}

bool NoxTo3DSTranslator::beginShapeUnicode(bool visible, const char16_t* name)
{
    return beginShape(visible, KString(name).toUtf8().c_str());
}

bool NoxTo3DSTranslator::beginShape(bool visible, const char* name)
{
    m_visible = visible;
    m_shapeName = name ? name : "";
    // The node's material follows (materialId); a node without one has none.
    m_currentMaterial = nullptr;
    return visible;
}

bool NoxTo3DSTranslator::endShape()
{
    return m_visible;
}

// Groups keep their nodes whatever the visibility of the shape before them,
// so that every endGroup closes its own beginGroup.
bool NoxTo3DSTranslator::beginGroup(int, const char*)
{
    if (!m_file)
        return false;
    if (m_nextNodeId >= kNoParent) {
        NoxSdkLog::out("3DS export: no node id left for a group; its shapes go under its parent\n");
        return false;
    }
    Lib3dsNode* node = lib3ds_node_new_object();
    if (!node)
        return false;
    putName(node->name, std::string(kDummyName));
    node->node_id = std::uint16_t(m_nextNodeId++);
    node->parent_id = m_parentId;
    lib3ds_file_insert_node(m_file, node);
    m_parentId = node->node_id;
    return true;
}

bool NoxTo3DSTranslator::endGroup()
{
    if (!m_file || m_parentId == kNoParent)
        return false;
    Lib3dsNode* node = lib3ds_file_node_by_id(m_file, m_parentId);
    if (!node)
        return false;
    m_parentId = node->parent_id;
    return true;
}

bool NoxTo3DSTranslator::setTransform(const float*)
{
    return false;
}

bool NoxTo3DSTranslator::beginInstance(const char*)
{
    return false;
}

bool NoxTo3DSTranslator::endInstance()
{
    return false;
}

bool NoxTo3DSTranslator::plSet(int, const float*, int, const int*, int, const int*)
{
    return m_visible;
}

bool NoxTo3DSTranslator::writeMesh(const std::string& wanted, int numPoints, const float* xyz,
                                   const std::vector<int>& corners)
{
    if (m_nextNodeId >= kNoParent) {
        NoxSdkLog::out("3DS export: no node id left; mesh \"%s\" dropped\n", wanted.c_str());
        return false;
    }
    const std::string name = meshName(wanted);
    Lib3dsNode* node = lib3ds_node_new_object();
    Lib3dsMesh* mesh = lib3ds_mesh_new(name.c_str());
    const std::uint32_t numFaces = std::uint32_t(corners.size() / 3);
    if (!node || !mesh || !lib3ds_mesh_new_point_list(mesh, std::uint32_t(numPoints)) ||
        !lib3ds_mesh_new_face_list(mesh, numFaces)) {
        if (node)
            lib3ds_node_free(node);
        if (mesh)
            lib3ds_mesh_free(mesh);
        return false;
    }
    node->node_id = std::uint16_t(m_nextNodeId++);
    node->parent_id = m_parentId;
    putName(node->name, name);
    lib3ds_file_insert_node(m_file, node);

    putName(mesh->name, name);
    for (int i = 0; i < numPoints; ++i)
        std::memcpy(mesh->pointL[i].pos, xyz + 3 * std::size_t(i), 3 * sizeof(float));
    const std::string material(m_currentMaterial ? m_currentMaterial->name : "");
    for (std::uint32_t t = 0; t < numFaces; ++t) {
        Lib3dsFace& face = mesh->faceL[t];
        putName(face.material, material);
        for (int k = 0; k < 3; ++k)
            face.points[k] = std::uint16_t(corners[3 * std::size_t(t) + std::size_t(k)]);
        face.flags = kEdgesVisible;
        face.smoothing = m_useGlobalSmoothingGroups ? 1 : 0;
    }
    lib3ds_file_insert_mesh(m_file, mesh);
    m_meshNames.insert(name);
    ++m_meshCounter;
    return true;
}

bool NoxTo3DSTranslator::triangles(int numPoints, const float* xyz, int numVertices, const int* vertexToPoint,
                                   int numTriangles, const int* triangleVertices)
{
    if (!m_visible || !m_file)
        return false;
    if (numPoints < 0 || numTriangles < 0 || (numTriangles > 0 && (!xyz || !vertexToPoint || !triangleVertices)))
        return false;
    const std::size_t corners = std::size_t(numTriangles) * 3;
    m_pieceCorners.resize(corners);
    for (std::size_t k = 0; k < corners; ++k) {
        const int v = triangleVertices[k];
        if (v < 0 || v >= numVertices || vertexToPoint[v] < 0 || vertexToPoint[v] >= numPoints)
            return false;
        m_pieceCorners[k] = vertexToPoint[v];
    }
    if (numPoints <= kMaxCount && numTriangles <= kMaxCount)
        return writeMesh(m_shapeName, numPoints, xyz, m_pieceCorners);

    // Too many for 16-bit counts: pieces of at most kMaxCount points and
    // faces, each its own mesh and node, the points each piece uses renumbered.
    const std::vector<int> all = std::move(m_pieceCorners);
    m_local.assign(std::size_t(numPoints), -1);
    std::vector<int> used;
    std::vector<int> pieceCorners;
    bool ok = true;
    auto flush = [&] {
        if (pieceCorners.empty())
            return;
        ok = writeMesh(m_shapeName, int(used.size()), m_piecePoints.data(), pieceCorners) && ok;
        for (int p : used)
            m_local[std::size_t(p)] = -1;
        used.clear();
        m_piecePoints.clear();
        pieceCorners.clear();
    };
    for (std::size_t t = 0; t < std::size_t(numTriangles); ++t) {
        int fresh = 0;
        for (int k = 0; k < 3; ++k) {
            const int p = all[3 * t + std::size_t(k)];
            bool seen = m_local[std::size_t(p)] >= 0;
            for (int j = 0; j < k && !seen; ++j)
                seen = all[3 * t + std::size_t(j)] == p;
            fresh += seen ? 0 : 1;
        }
        if (used.size() + std::size_t(fresh) > std::size_t(kMaxCount) ||
            pieceCorners.size() / 3 + 1 > std::size_t(kMaxCount))
            flush();
        for (int k = 0; k < 3; ++k) {
            const int p = all[3 * t + std::size_t(k)];
            int& local = m_local[std::size_t(p)];
            if (local < 0) {
                local = int(used.size());
                used.push_back(p);
                m_piecePoints.insert(m_piecePoints.end(), xyz + 3 * std::size_t(p), xyz + 3 * std::size_t(p) + 3);
            }
            pieceCorners.push_back(local);
        }
    }
    flush();
    return ok;
}

Lib3dsMaterial* NoxTo3DSTranslator::addMaterial(const char* name, const float* diffuse, const float* ambient,
                                                const float* specular)
{
    if (!m_file)
        return nullptr;
    const std::string n = cutName(copyReplaceWhiteSpace(name ? name : ""), kMaxNameBytes);
    if (Lib3dsMaterial* known = lib3ds_file_material_by_name(m_file, n.c_str()))
        return known;
    Lib3dsMaterial* m = lib3ds_material_new();
    if (!m)
        return nullptr;
    putName(m->name, n);
    for (int i = 0; i < 3; ++i) {
        m->diffuse[i] = diffuse ? diffuse[i] : 0.0f;
        m->ambient[i] = ambient ? ambient[i] : 0.0f;
        m->specular[i] = specular ? specular[i] : 0.0f;
    }
    lib3ds_file_insert_material(m_file, m);
    return m;
}

bool NoxTo3DSTranslator::materialItemUnicode(int id, const char16_t* name, const float* diffuse,
                                             const float* ambient, const float* specular, float shininess,
                                             float transparency, int numTextures, const int* textureIds)
{
    return materialItem(id, KString(name).toUtf8().c_str(), diffuse, ambient, specular, shininess, transparency,
                        numTextures, textureIds);
}

bool NoxTo3DSTranslator::materialItem(int id, const char* name, const float* diffuse, const float* ambient,
                                      const float* specular, float, float, int, const int*)
{
    m_currentMaterial = addMaterial(name, diffuse, ambient, specular);
    if (!m_currentMaterial)
        return false;
    m_materialsById[id] = m_currentMaterial;
    return true;
}

bool NoxTo3DSTranslator::material(const char* name, const float* c1, float, const float* c2, float, const float* c3,
                                  float, float, float, float, int, const float*, const float*, const float*, int,
                                  float, float, float, float, float, float, int, float, int)
{
    m_currentMaterial = addMaterial(name, c1, c2, c3);
    return m_currentMaterial != nullptr;
}

bool NoxTo3DSTranslator::materialName(const char* name)
{
    m_currentMaterial = nullptr;
    if (!m_file)
        return false;
    const std::string n = cutName(copyReplaceWhiteSpace(name ? name : ""), kMaxNameBytes);
    m_currentMaterial = lib3ds_file_material_by_name(m_file, n.c_str());
    return m_currentMaterial != nullptr;
}

bool NoxTo3DSTranslator::materialId(int id)
{
    auto it = m_materialsById.find(id);
    m_currentMaterial = it == m_materialsById.end() ? nullptr : it->second;
    return m_currentMaterial != nullptr;
}
