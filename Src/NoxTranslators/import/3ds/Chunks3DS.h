// The check of a 3DS file's chunk tree before lib3ds reads it. lib3ds trusts
// every chunk size and count it meets: a chunk running past its parent, a
// point count larger than its array or a face index past the face list sends
// it reading and writing outside its buffers. The walk visits every chunk
// once, so its work is bounded by the file size; a file it refuses never
// reaches lib3ds.
//
// lib3ds then reads only what the walk checked and the import uses: the
// "skeleton" holds the materials, the objects' names, the keyframer nodes
// with their position, rotation and scale tracks, and in place of each
// mesh's data a tag naming the mesh's chunk. The mesh chunks themselves are
// copied, checked again and read one at a time when they are sent, so a
// whole file's meshes are never held by lib3ds at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace io3ds {
class Source;
}

namespace chunks3ds {

// Keyframer limits: lib3ds inserts track keys in order by walking the key
// list (quadratic work) and evaluates the node tree recursively.
constexpr std::int32_t kMaxTrackKeys = 16384;
constexpr int kMaxNodeDepth = 256;
// Node ids are 16-bit: no file holds more nodes, or meshes to name.
constexpr std::size_t kMaxNodes = 65535;
constexpr std::size_t kMaxMeshes = 65535;

struct MeshChunk {
    std::uint64_t offset = 0; // of its N_TRI_OBJECT header in the file
    std::uint32_t size = 0;   // header included
};

struct Scan {
    std::string skeleton;
    std::vector<MeshChunk> meshes; // in file order; tag i names meshes[i]
    std::string fault;             // why the file was refused
};

// Checks the whole file and builds its skeleton; false with the fault.
bool scanFile(io3ds::Source& source, Scan& out);

// The mesh chunk as lib3ds is given it: checked again, with only the chunks
// the import reads, its points before its faces. lib3ds reads every face's
// points: a face naming a point past the point list names point 0 in the
// copy and is marked in badFaces (one flag a face of the final face list);
// face lists of a mesh without points are left out and counted in
// droppedFaces. False with the fault.
bool copyMesh(io3ds::Source& source, const MeshChunk& mesh, std::string& out, std::string& fault,
              std::vector<bool>& badFaces, std::uint32_t& droppedFaces);

// The mesh a skeleton mesh's tag names: the per-point flag list of a mesh
// read from the skeleton holds two 16-bit halves of the mesh's index.
bool meshTag(std::uint32_t numFlags, const std::uint16_t* flags, std::size_t& index);

} // namespace chunks3ds
