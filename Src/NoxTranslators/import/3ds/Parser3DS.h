// Reader of 3DS scenes through lib3ds: walks the keyframer's node tree, then
// the meshes no node sent, and calls the Format3DS in that order. The chunk
// tree is checked first (Chunks3DS.h); lib3ds reads the checked skeleton and
// then one mesh at a time.
#pragma once

#include "NoxExport.h"
#include "ProgressBar.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct Lib3dsFile;
struct Lib3dsMesh;
struct Lib3dsMaterial;
struct Lib3dsNode;
class Format3DS;

namespace io3ds {
class Source;
}

class NOX_EXPORT Parser3DS : public ProgressBar {
public:
    // Printed on standard output when a file does not load.
    static constexpr const char* kMsgLoadFailed = "***ERROR*** Loading 3DS file failed.";

    explicit Parser3DS(Format3DS& format);
    Parser3DS(const Parser3DS&) = delete;
    Parser3DS& operator=(const Parser3DS&) = delete;
    ~Parser3DS() override;

    bool parseFile(const char* path);
    // The same read from memory (tests, fuzzing); texture paths are taken
    // relative to directory (may be empty or null).
    bool parseBuffer(const void* data, std::size_t size, const char* directory);

    void parseNode(Lib3dsNode* node);
    void parseMesh(Lib3dsMesh* mesh);
    // True when the name was listed; otherwise lists it (the pointer, not a
    // copy) and answers false.
    bool materialExists(char* name);

    // The texture file of a map name found in the scene file: beside the
    // scene when the name is relative and stays in the scene's folder, else
    // its base name beside the scene.
    static std::string texturePath(const std::string& directory, const char* mapName);
    // The path up to and including its last '/' or '\\'; empty without one.
    static std::string directoryOf(const char* path);

private:
    bool parse(io3ds::Source& source);
    bool loadFailed(const std::string& why);
    Lib3dsMesh* meshByName(const char* name) const;
    Lib3dsMaterial* materialByName(const char* name);

    Format3DS& m_format;
    Lib3dsFile* m_file = nullptr;
    std::vector<char*> m_materialNames;
    std::string m_directory;

    // State of one parse.
    io3ds::Source* m_source = nullptr;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> m_meshChunks;
    std::unordered_map<Lib3dsMesh*, std::size_t> m_meshIndex;
    std::unordered_map<std::string, Lib3dsMesh*> m_meshNames;
    std::unordered_map<std::string, Lib3dsMaterial*> m_materials;
    int m_nodeDepth = 0;
    // Scratch reused from mesh to mesh.
    std::string m_meshBytes;
    std::vector<bool> m_badFaces;
    std::uint32_t m_droppedFaces = 0;
    std::vector<float> m_points;
    std::vector<float> m_texels;
    std::vector<int> m_indices;
    std::vector<int> m_faceList;
};
