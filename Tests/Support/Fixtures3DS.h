// 3DS fixtures written by lib3ds itself, as bytes: the reader's tests and
// the fuzz seeds start from files the format's own library writes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct Lib3dsFile;

namespace noxtest {

// A file built by fill on a new lib3ds file, then written; empty on failure.
std::string write3ds(const std::function<void(Lib3dsFile&)>& fill);

// Building blocks for fill.
struct Mesh3ds {
    std::string name;
    std::vector<float> points;         // x, y, z
    std::vector<std::uint16_t> faces;  // three point indices a face
    std::vector<std::string> materials; // one a face, "" for none
    std::vector<float> texels;         // u, v
    const float* matrix = nullptr;     // 16 floats, identity when null
};
void addMesh(Lib3dsFile& file, const Mesh3ds& mesh);
void addMaterial(Lib3dsFile& file, const std::string& name, float red, float green, float blue,
                 const std::string& textureMap = "");
// An object node; instance may be empty; parent 65535 for none.
void addNode(Lib3dsFile& file, const std::string& name, int id, int parent, const std::string& instance = "");
// The same node put first in the file's top-level list as it is: lib3ds's
// own insertion hangs nodes under their parents by recursion, without end
// for parent ids in a cycle, which these fixtures hold.
void addNodeUnlinked(Lib3dsFile& file, const std::string& name, int id, int parent);

// Two fixtures used by several tests (the damaged-file sweep among them): a
// mesh of two materials, one textured, with texels, under a node tree with a
// dummy and an instance; and two meshes without nodes.
std::string sceneFixture();
std::string plainFixture();

} // namespace noxtest
