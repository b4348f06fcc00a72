/*
 * Turns a 3DS file or buffer into Format3DS callbacks. The source is scanned into a skeleton, from
 * which lib3ds reads the names, materials and nodes; the node tree is walked next, and then the
 * meshes that no node has sent. Each mesh's data is fetched from the source as it is sent, so the
 * source must last through both passes. The user.d mark on the skeleton's meshes keeps a mesh from
 * being sent twice. A refused file ends the import through loadFailed, while an unreadable mesh is
 * logged and left out.
 */
#include "Parser3DS.h"

#include "Chunks3DS.h"
#include "Format3DS.h"
#include "Io3DS.h"
#include "KString.h"
#include "NoxServices.h"

#include <lib3ds/file.h>
#include <lib3ds/material.h>
#include <lib3ds/matrix.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>
#include <lib3ds/vector.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kDummyName = "$$$DUMMY";

// Consecutive sent faces with one material; first counts the faces sent, not those in the file.
struct Run {
    int first;
    int count;
};

// Lets a unique_ptr release a mesh through lib3ds on every way out of parseMesh.
struct MeshFree {
    void operator()(Lib3dsMesh* m) const { lib3ds_mesh_free(m); }
};

} // namespace

Parser3DS::Parser3DS(Format3DS& format) : m_format(format) {}

Parser3DS::~Parser3DS()
{
    if (m_file)
        lib3ds_file_free(m_file);
    stopProgressBar();
}

// The separator is kept so that a name can be appended directly: "scenes/a.3ds" gives "scenes/",
// and "a.3ds" gives an empty string.
std::string Parser3DS::directoryOf(const char* path)
{
    if (!path)
        return std::string();
    const std::string p(path);
    const std::size_t cut = p.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : p.substr(0, cut + 1);
}

// A relative name without a ".." part is kept whole below the directory; otherwise just its last
// part is used. "maps/wood.tga" keeps its folder, while "../maps/wood.tga" becomes "wood.tga"
// beside the scene.
std::string Parser3DS::texturePath(const std::string& directory, const char* mapName)
{
    const std::string name(mapName ? mapName : "");
    bool stays = !name.empty() && name[0] != '/' && name[0] != '\\' &&
                 !(name.size() > 1 && name[1] == ':'); // a drive letter
    for (std::size_t from = 0; stays && from <= name.size();) {
        std::size_t to = name.find_first_of("/\\", from);
        if (to == std::string::npos)
            to = name.size();
        // Whole parts are compared, so a name such as "a..b" still counts as staying.
        if (name.compare(from, to - from, "..") == 0)
            stays = false;
        from = to + 1;
    }
    if (stays)
        return directory + name;
    const std::size_t cut = name.find_last_of("/\\");
    return directory + (cut == std::string::npos ? name : name.substr(cut + 1));
}

// Looks the name up and adds it when new, so a second call with the same text returns true. The
// list keeps the pointer, not the text: the name must outlive it.
bool Parser3DS::materialExists(char* name)
{
    for (char* listed : m_materialNames)
        if (listed && name && std::strcmp(listed, name) == 0)
            return true;
    m_materialNames.push_back(name);
    return false;
}

bool Parser3DS::parseFile(const char* path)
{
    m_directory = directoryOf(path);
    std::unique_ptr<io3ds::Source> source = io3ds::Source::openFile(path);
    // Started before the source is checked, because loadFailed stops the progress bar.
    initProgressBar(100);
    if (!source)
        return loadFailed("cannot open the file");
    return parse(*source);
}

bool Parser3DS::parseBuffer(const void* data, std::size_t size, const char* directory)
{
    // Texture names are appended to this as it stands, so it needs its own trailing separator.
    m_directory = directory ? directory : "";
    std::unique_ptr<io3ds::Source> source = io3ds::Source::fromMemory(data, size);
    initProgressBar(100);
    return parse(*source);
}

// Releases whatever was read so far and always returns false, so callers can return its result
// directly.
bool Parser3DS::loadFailed(const std::string& why)
{
    std::puts(kMsgLoadFailed);
    NoxSdkLog::out("3DS: %s\n", why.c_str());
    if (m_file) {
        lib3ds_file_free(m_file);
        m_file = nullptr;
    }
    stopProgressBar();
    return false;
}

Lib3dsMesh* Parser3DS::meshByName(const char* name) const
{
    auto it = m_meshNames.find(name);
    return it == m_meshNames.end() ? nullptr : it->second;
}

Lib3dsMaterial* Parser3DS::materialByName(const char* name)
{
    if (!name[0])
        return nullptr; // an unnamed face has no material
    auto it = m_materials.find(name);
    return it == m_materials.end() ? nullptr : it->second;
}

bool Parser3DS::parse(io3ds::Source& source)
{
    // A cancelled import leaves its file behind. The maps cleared below point into that file and
    // must go with it.
    if (m_file) {
        lib3ds_file_free(m_file);
        m_file = nullptr;
    }
    m_meshIndex.clear();
    m_meshNames.clear();
    m_materials.clear();
    m_meshChunks.clear();

    chunks3ds::Scan scan;
    if (!chunks3ds::scanFile(source, scan))
        return loadFailed(scan.fault);
    m_file = lib3ds_file_new();
    if (!m_file)
        return loadFailed("no memory for the file");
    {
        // The skeleton source only refers to scan.skeleton, which outlives this block.
        std::unique_ptr<io3ds::Source> skeleton = io3ds::Source::fromMemory(scan.skeleton.data(), scan.skeleton.size());
        io3ds::SourceReader reader(*skeleton, 0);
        if (!reader.io() || !lib3ds_file_read(m_file, reader.io()) || reader.failed())
            return loadFailed("lib3ds could not read the file");
    }
    // Lookups by name find the first of the file's list, as lib3ds's do.
    for (Lib3dsMesh* m = m_file->meshes; m; m = m->next) {
        std::size_t index = 0;
        // A mesh without a usable tag gets no index here, and parseMesh later drops it as "not
        // tagged".
        if (chunks3ds::meshTag(m->flags, m->flagL, index) && index < scan.meshes.size())
            m_meshIndex.emplace(m, index);
        // emplace leaves an existing entry alone, which is how the first of two equal names wins.
        m_meshNames.emplace(m->name, m);
    }
    for (Lib3dsMaterial* m = m_file->materials; m; m = m->next)
        m_materials.emplace(m->name, m);
    for (const chunks3ds::MeshChunk& c : scan.meshes)
        m_meshChunks.emplace_back(c.offset, c.size);
    // Borrowed for parseMesh while the two passes run, and reset before returning because the
    // caller owns the source.
    m_source = &source;
    // Images are looked up beside the scene file.
    m_format.setPath(KString::fromUtf8(m_directory));

    bool ok = updateProgressBar(50);
    if (ok) {
        // Computes the node matrices at frame 0. It must precede the walk, which sends them with
        // the instances.
        lib3ds_file_eval(m_file, 0.0f);
        ok = updateProgressBar(60);
    }
    for (Lib3dsNode* n = ok ? m_file->nodes : nullptr; n; n = n->next)
        parseNode(n);
    ok = ok && updateProgressBar(75);
    // Picks up the meshes without a node; parseMesh skips those already marked.
    for (Lib3dsMesh* m = ok ? m_file->meshes : nullptr; m; m = m->next)
        parseMesh(m);
    ok = ok && updateProgressBar(90);
    m_source = nullptr;
    if (!ok)
        return false; // cancelled: the destructor releases the file and stops the progress
    lib3ds_file_free(m_file);
    m_file = nullptr;
    stopProgressBar();
    return true;
}

void Parser3DS::parseNode(Lib3dsNode* node)
{
    // The counter bounds the recursion: a node past the limit is skipped together with its
    // children.
    if (!node || m_nodeDepth > chunks3ds::kMaxNodeDepth)
        return;
    ++m_nodeDepth;
    // A dummy node sends no mesh, but its children are still walked below.
    if (node->type == LIB3DS_OBJECT_NODE && std::strcmp(node->name, kDummyName) != 0) {
        const char* instance = node->data.object.instance;
        if (!instance[0]) {
            parseMesh(meshByName(node->name));
        } else {
            // The node's own name is tried first, then the instance name.
            Lib3dsMesh* mesh = meshByName(node->name);
            if (!mesh)
                mesh = meshByName(instance);
            // The mesh goes out before the instance is opened, so its shape is not nested inside
            // it.
            if (mesh && mesh->user.d == 0)
                parseMesh(mesh);
            m_format.beginInstance(instance);
            float matrix[16];
            std::memcpy(matrix, node->matrix, sizeof matrix);
            m_format.setTransform(matrix);
            m_format.endInstance();
        }
    }
    if (node->childs) {
        m_format.beginGroup(0, nullptr);
        for (Lib3dsNode* c = node->childs; c; c = c->next)
            parseNode(c);
        m_format.endGroup();
    }
    --m_nodeDepth;
}

void Parser3DS::parseMesh(Lib3dsMesh* mesh)
{
    if (!mesh || mesh->user.d != 0)
        return;
    // Marked before the read, so a mesh that fails is neither tried nor logged again by a later
    // node or the second pass.
    mesh->user.d = 1;

    // The mesh's data, read now and released when it is sent.
    auto at = m_meshIndex.find(mesh);
    std::string fault = "not tagged";
    std::unique_ptr<Lib3dsMesh, MeshFree> full;
    if (m_source && at != m_meshIndex.end()) {
        const auto& chunk = m_meshChunks[at->second];
        if (chunks3ds::copyMesh(*m_source, {chunk.first, chunk.second}, m_meshBytes, fault, m_badFaces,
                                m_droppedFaces)) {
            full.reset(lib3ds_mesh_new(mesh->name));
            std::unique_ptr<io3ds::Source> bytes = io3ds::Source::fromMemory(m_meshBytes.data(), m_meshBytes.size());
            io3ds::SourceReader reader(*bytes, 0);
            // failed() is asked as well, since a short read or a spent budget may not show in
            // lib3ds's own result.
            if (full && (!reader.io() || !lib3ds_mesh_read(full.get(), reader.io()) || reader.failed())) {
                full.reset();
                fault = "lib3ds could not read it";
            }
        }
    }
    if (!full) {
        NoxSdkLog::out("3DS: mesh \"%s\" dropped: %s\n", mesh->name, fault.c_str());
        return;
    }

    m_format.beginShape(true, mesh->name);
    float matrix[16];
    std::memcpy(matrix, full->matrix, sizeof matrix);
    m_format.setTransform(matrix);

    const std::uint32_t numPoints = full->points;
    m_indices.clear();
    m_indices.reserve(3 * std::size_t(full->faces));
    std::vector<Run> runs;
    const Lib3dsMaterial* runMaterial = nullptr;
    // Starts with the faces copyMesh left out, so the log line covers both kinds.
    std::uint32_t dropped = m_droppedFaces;
    for (std::uint32_t f = 0; f < full->faces; ++f) {
        const Lib3dsFace& face = full->faceL[f];
        // The flag is needed besides the range tests: copyMesh has already replaced a bad index
        // with point 0, which would pass them.
        if ((f < m_badFaces.size() && m_badFaces[f]) || face.points[0] >= numPoints ||
            face.points[1] >= numPoints || face.points[2] >= numPoints) {
            ++dropped;
            continue;
        }
        // Runs count sent faces: if face 1 of the file is dropped, face 2 is sent as number 1.
        const int kept = int(m_indices.size() / 3);
        for (int k = 0; k < 3; ++k)
            m_indices.push_back(face.points[k]);
        Lib3dsMaterial* material = materialByName(face.material);
        // A face without a material ends the run. Materials A, A, none, A give the runs {0, 2} and
        // {3, 1}, with A announced twice.
        if (!material) {
            runMaterial = nullptr;
        } else if (material == runMaterial) {
            // runMaterial is non-null only after a run was pushed, so back() has an element.
            ++runs.back().count;
        } else {
            const std::string texture =
                material->texture1_map.name[0] ? texturePath(m_directory, material->texture1_map.name) : std::string();
            m_format.material(material->name, material->diffuse, material->ambient, material->specular,
                              material->shininess, material->transparency,
                              texture.empty() ? nullptr : texture.c_str());
            runs.push_back({kept, 1});
            runMaterial = material;
        }
    }
    if (dropped)
        NoxSdkLog::out("3DS: mesh \"%s\": %u faces naming a point past its %u points dropped\n", mesh->name,
                       unsigned(dropped), unsigned(numPoints));

    // Points go in the mesh's own coordinates; a matrix without an inverse
    // leaves them as stored.
    m_points.resize(3 * std::size_t(numPoints));
    Lib3dsMatrix inverse;
    // The inversion works in place, so it is done on a copy. With a matrix that only moves by 10
    // in x, a point stored at x = 12 is sent as x = 2, and the shape's transform brings it back to
    // 12.
    lib3ds_matrix_copy(inverse, full->matrix);
    const bool invertible = lib3ds_matrix_inv(inverse) != LIB3DS_FALSE;
    if (!invertible)
        NoxSdkLog::out("3DS: mesh \"%s\": its matrix has no inverse; points kept as stored\n", mesh->name);
    for (std::uint32_t i = 0; i < numPoints; ++i) {
        float* out = &m_points[3 * std::size_t(i)];
        if (invertible)
            lib3ds_vector_transform(out, inverse, full->pointL[i].pos);
        else
            std::memcpy(out, full->pointL[i].pos, 3 * sizeof(float));
    }
    // Texels pair with points: fewer than the points cannot be used.
    const bool withTexels = numPoints > 0 && full->texels >= numPoints && full->texelL;
    if (withTexels) {
        m_texels.resize(2 * std::size_t(numPoints));
        std::memcpy(m_texels.data(), full->texelL, m_texels.size() * sizeof(float));
    } else if (full->texels) {
        NoxSdkLog::out("3DS: mesh \"%s\": %u texture coordinates for %u points dropped\n", mesh->name,
                       unsigned(full->texels), unsigned(numPoints));
    }

    const int numFaces = int(m_indices.size() / 3);
    m_format.mesh(int(numPoints), m_points.data(), numFaces, m_indices.data(), withTexels ? int(numPoints) : 0,
                  withTexels ? m_texels.data() : nullptr);
    // Holds 0, 1, 2 and so on, so a run is a slice of it: first 3 and count 2 pass the faces 3 and
    // 4.
    m_faceList.resize(std::size_t(numFaces));
    for (int i = 0; i < numFaces; ++i)
        m_faceList[std::size_t(i)] = i;
    // One material was announced for each run, in the same order, so run k uses material k + 1.
    // This follows mesh() because the indices refer to the faces just sent.
    for (std::size_t k = 0; k < runs.size(); ++k)
        m_format.faceDomain(runs[k].count, m_faceList.data() + runs[k].first, int(k) + 1);
    m_format.endShape();
}
