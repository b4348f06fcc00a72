/*
 * Checks the chunk tree of a 3DS file before lib3ds reads it, and builds the reduced bytes that
 * lib3ds is given. scanFile walks the whole file once: it copies the chunks the import uses into a
 * skeleton, replaces each mesh by a tiny mesh carrying its index, and records where the real one
 * lies. meshTag turns such a tag back into the index, and copyMesh then copies that single mesh,
 * with its points before its faces. Both walks use the same Walker, whose methods check a chunk
 * first and copy it only if there is an output string. After the walk the node parent ids are
 * checked as a graph, since no single chunk shows a cycle.
 */
#include "Chunks3DS.h"

#include "ByteOrder.h"
#include "Io3DS.h"

#include <lib3ds/chunk.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <unordered_map>

namespace chunks3ds {

namespace {

// A chunk starts with a 2-byte tag and a 4-byte little-endian size, and that size counts these six
// bytes too.
constexpr std::uint64_t kHeader = 6;
// The parent id of a node that hangs under no other; nodeTree makes no link for it.
constexpr std::uint16_t kNoParent = 65535;
// lib3ds's name buffers: 64 bytes for object, material, map and node names,
// 13 for the keyframer's file name; a longer name fails its read.
constexpr std::size_t kNameBuffer = 64;
constexpr std::size_t kFileNameBuffer = 13;

// A half-open byte range in the source. dataSize is unsigned and relies on end lying at least a
// header past begin, which header() checks for every chunk it reads.
struct Chunk {
    std::uint16_t tag = 0;
    std::uint64_t begin = 0; // of the header
    std::uint64_t end = 0;   // one past the last byte
    std::uint64_t data() const { return begin + kHeader; }
    std::uint64_t dataSize() const { return end - data(); }
};

using NoxByteOrder::getLittleEndian16;
using NoxByteOrder::getLittleEndian32;

void put16(std::string& out, std::uint16_t v)
{
    unsigned char b[2];
    NoxByteOrder::putLittleEndian16(b, v);
    out.append(reinterpret_cast<const char*>(b), 2);
}

void put32(std::string& out, std::uint32_t v)
{
    unsigned char b[4];
    NoxByteOrder::putLittleEndian32(b, v);
    out.append(reinterpret_cast<const char*>(b), 4);
}

// State of one walk, to be used for a single scan or a single mesh: the node counters, links and
// depth are not reset between runs. With m_out null the same methods only check, which trimesh
// uses to look through a mesh before copying it.
class Walker {
public:
    Walker(io3ds::Source& source, std::string* out) : m_source(source), m_out(out) {}

    std::string fault;
    std::vector<MeshChunk> meshes;

    bool file();
    bool trimesh(const Chunk& c, bool record);

private:
    using ChildFn = bool (Walker::*)(const Chunk&);

    // Keeps the first fault only, so a later failure on the way out cannot hide the cause. It
    // returns false in every case, which lets checks be written as "test || fail(...)".
    bool fail(const char* what, const Chunk& c)
    {
        if (fault.empty()) {
            char buf[160];
            std::snprintf(buf, sizeof buf, "chunk 0x%04X at byte %" PRIu64 ": %s", unsigned(c.tag), c.begin, what);
            fault = buf;
        }
        return false;
    }

    // The child header at pos inside [.., end); false for a size that cannot
    // be or runs past the parent.
    bool header(std::uint64_t pos, std::uint64_t end, Chunk& c)
    {
        unsigned char h[kHeader];
        m_source.read(pos, h, sizeof h);
        c.tag = getLittleEndian16(h);
        c.begin = pos;
        const std::uint32_t size = getLittleEndian32(h + 2);
        // Added in 64 bits, so a 32-bit size cannot wrap. With pos 100 and a parent ending at 150,
        // a size of 50 is the largest accepted. The minimum of six makes every step through the
        // children move forward, so the loops over them end.
        c.end = pos + size;
        if (size < kHeader)
            return fail("size smaller than its header", c);
        if (size > end - pos)
            return fail("runs past its parent or the file end", c);
        return true;
    }

    // Children from pos to the parent's end. Fewer bytes than a header at
    // the end are left unread (nothing is copied from them).
    bool children(const Chunk& parent, std::uint64_t pos, ChildFn fn)
    {
        if (++m_depth > 16) // the grammar below nests six deep at most
            return fail("nested too deep", parent);
        while (parent.end - pos >= kHeader) {
            Chunk c;
            if (!header(pos, parent.end, c) || !(this->*fn)(c))
                return false;
            pos = c.end;
        }
        --m_depth;
        return true;
    }

    bool readBytes(std::uint64_t at, void* p, std::size_t n) { return m_source.read(at, p, n); }

    // A NUL-terminated name from at, inside the chunk and shorter than cap;
    // its length with the NUL.
    bool name(const Chunk& c, std::uint64_t at, std::size_t cap, std::size_t& length)
    {
        char buf[kNameBuffer];
        const std::size_t n = std::size_t(std::min<std::uint64_t>(cap, c.end > at ? c.end - at : 0));
        readBytes(at, buf, n);
        const void* nul = std::memchr(buf, 0, n);
        if (!nul)
            return fail("name without its end inside the chunk or too long", c);
        length = std::size_t(static_cast<const char*>(nul) - buf) + 1;
        return true;
    }

    static bool has(const Chunk& c, std::uint64_t bytes) { return c.dataSize() >= bytes; }
    bool need(const Chunk& c, std::uint64_t bytes) { return has(c, bytes) || fail("shorter than its content", c); }

    // Writes a header with size 0 and returns its offset, for close to fill in the size once the
    // content is known. An offset is used because a pointer would go stale when the string grows.
    std::size_t open(std::uint16_t tag)
    {
        if (!m_out)
            return 0;
        const std::size_t mark = m_out->size();
        put16(*m_out, tag);
        put32(*m_out, 0);
        return mark;
    }

    void close(std::size_t mark)
    {
        if (!m_out)
            return;
        // The size field sits behind the 2-byte tag, and the size runs from the tag to the current
        // end of the output, nested chunks included.
        NoxByteOrder::putLittleEndian32(reinterpret_cast<unsigned char*>(m_out->data() + mark + 2),
                                        std::uint32_t(m_out->size() - mark));
    }

    // Without an output there is nothing to copy and the result is true, so a check followed by
    // "&& copy(c)" works in a checking walk as well.
    bool copy(const Chunk& c) { return !m_out || m_source.append(c.begin, std::size_t(c.end - c.begin), *m_out); }
    bool copyRange(std::uint64_t from, std::uint64_t to)
    {
        return !m_out || m_source.append(from, std::size_t(to - from), *m_out);
    }

    // Containers: open, the children the import reads, close.
    bool container(const Chunk& c, std::uint64_t prefix, ChildFn fn)
    {
        const std::size_t mark = open(c.tag);
        if (!copyRange(c.data(), c.data() + prefix) || !children(c, c.data() + prefix, fn))
            return false;
        close(mark);
        return true;
    }

    bool rootChild(const Chunk& c);
    bool mdataChild(const Chunk& c);
    bool named(const Chunk& c);
    bool namedChild(const Chunk& c);
    bool trimeshChild(const Chunk& c);
    bool faceArray(const Chunk& c);
    bool faceChild(const Chunk& c);
    bool material(const Chunk& c);
    bool materialChild(const Chunk& c);
    bool colourChild(const Chunk& c);
    bool percentChild(const Chunk& c);
    bool mapChild(const Chunk& c);
    bool kfChild(const Chunk& c);
    bool node(const Chunk& c);
    bool nodeTree();
    bool nodeChild(const Chunk& c);
    bool track(const Chunk& c, std::uint64_t valueSize);

    io3ds::Source& m_source;
    std::string* m_out;
    int m_depth = 0;
    std::size_t m_nodes = 0;
    std::size_t m_kfNodes = 0; // nodes of the keyframer data being walked
    std::uint16_t m_faces = 0;       // of the face array being walked
    std::uint16_t m_nodeId = 0;      // of the node being walked
    std::uint16_t m_nodeParent = 0;  // likewise
    std::vector<std::pair<std::uint16_t, std::uint16_t>> m_links; // node id, parent id
    std::vector<unsigned char> m_scratch;

public:
    // Copying a mesh: its final point count, and the faces of its final face
    // list that name a point past it.
    std::uint32_t meshPoints = 0;
    std::vector<bool> badFaces;
    std::uint32_t droppedFaces = 0;
};

bool Walker::file()
{
    Chunk root;
    if (!header(0, m_source.size(), root))
        return false;
    if (root.tag != LIB3DS_M3DMAGIC && root.tag != LIB3DS_MLIBMAGIC && root.tag != LIB3DS_CMAGIC)
        return fail("not a 3DS file", root);
    // nodeTree has to wait for the whole walk: a node may name a parent that is read later.
    return container(root, 0, &Walker::rootChild) && nodeTree();
}

bool Walker::rootChild(const Chunk& c)
{
    switch (c.tag) {
    case LIB3DS_M3D_VERSION:
        return need(c, 4) && copy(c);
    case LIB3DS_MDATA:
        return container(c, 0, &Walker::mdataChild);
    case LIB3DS_KFDATA:
        m_kfNodes = 0;
        return container(c, 0, &Walker::kfChild);
    case LIB3DS_MAT_ENTRY:
        return material(c);
    // Unknown chunks are no fault. They return true without being copied, so they vanish from the
    // skeleton; the other child methods do the same.
    default:
        return true;
    }
}

bool Walker::mdataChild(const Chunk& c)
{
    switch (c.tag) {
    case LIB3DS_MESH_VERSION:
    case LIB3DS_MASTER_SCALE:
        return need(c, 4) && copy(c);
    case LIB3DS_MAT_ENTRY:
        return material(c);
    case LIB3DS_NAMED_OBJECT:
        return named(c);
    default:
        return true; // lights, cameras, views, backgrounds: not imported
    }
}

bool Walker::named(const Chunk& c)
{
    std::size_t length = 0;
    // The name is measured first because it is the container's prefix: its length with the NUL
    // tells where the children begin.
    return name(c, c.data(), kNameBuffer, length) && container(c, length, &Walker::namedChild);
}

bool Walker::namedChild(const Chunk& c)
{
    if (c.tag != LIB3DS_N_TRI_OBJECT)
        return true;
    if (!trimesh(c, true))
        return false;
    // trimesh has just recorded this mesh, so the count already includes it and its index is the
    // count less one.
    if (meshes.size() > kMaxMeshes)
        return fail("one mesh more than a file can name", c);
    if (m_out) {
        const std::size_t index = meshes.size() - 1;
        const std::size_t mesh = open(LIB3DS_N_TRI_OBJECT);
        const std::size_t flags = open(LIB3DS_POINT_FLAG_ARRAY);
        put16(*m_out, 2);
        put16(*m_out, std::uint16_t(index & 0xFFFF));
        put16(*m_out, std::uint16_t(index >> 16));
        close(flags);
        close(mesh);
    }
    return true;
}

// With record set, the mesh is only checked and its place noted, in the order that gives it its
// index. Otherwise it is copied in two passes: the first checks the children, sorts them and finds
// the point count, the second writes them.
bool Walker::trimesh(const Chunk& c, bool record)
{
    if (record) {
        // Checked here, copied when sent.
        std::string* out = m_out;
        // With the output switched off, trimeshChild does not reach faceArray, which needs an
        // output to write to. It is put back before the result is looked at, so it is restored on
        // failure too.
        m_out = nullptr;
        const bool ok = children(c, c.data(), &Walker::trimeshChild);
        m_out = out;
        if (ok)
            meshes.push_back({c.begin, std::uint32_t(c.end - c.begin)});
        return ok;
    }
    // lib3ds computes face normals from the points when it reads a face
    // array: the points go first, and a face naming a point past them is
    // given point 0 here and marked, so that the reader drops it.
    std::string* out = m_out;
    m_out = nullptr;
    std::vector<Chunk> faceArrays;
    std::uint64_t pos = c.data();
    std::vector<Chunk> others;
    while (c.end - pos >= kHeader) {
        Chunk child;
        if (!header(pos, c.end, child) || !trimeshChild(child))
            return false;
        if (child.tag == LIB3DS_FACE_ARRAY) {
            faceArrays.push_back(child);
        } else {
            others.push_back(child);
            if (child.tag == LIB3DS_POINT_ARRAY) {
                unsigned char w[2];
                readBytes(child.data(), w, 2);
                // A later point array overwrites the count of an earlier one, so the faces are
                // compared with the last one.
                meshPoints = getLittleEndian16(w);
            }
        }
        pos = child.end;
    }
    m_out = out;
    const std::size_t mark = open(c.tag);
    // Everything but the face arrays goes out first, whatever its order in the file, so that the
    // points are there when lib3ds reads the faces.
    for (const Chunk& child : others)
        if (!trimeshChild(child))
            return false;
    for (const Chunk& child : faceArrays) {
        unsigned char w[2];
        readBytes(child.data(), w, 2);
        if (meshPoints == 0) {
            droppedFaces += getLittleEndian16(w); // no points: the face array is left out
            badFaces.clear();
            continue;
        }
        if (!trimeshChild(child))
            return false;
    }
    close(mark);
    return true;
}

// Runs only with an output, and after trimeshChild has set m_faces and checked that the faces fit.
// A face takes 8 bytes: three point numbers and its flags, 2 bytes each.
bool Walker::faceArray(const Chunk& c)
{
    const std::size_t mark = open(c.tag);
    const std::size_t at = m_out->size();
    if (!copyRange(c.data(), c.data() + 2 + 8 * std::uint64_t(m_faces)))
        return false;
    badFaces.assign(m_faces, false);
    // This pointer into the output holds only until the string grows, so the faces are patched
    // before children appends anything.
    unsigned char* face = reinterpret_cast<unsigned char*>(m_out->data() + at + 2);
    for (std::size_t f = 0; f < m_faces; ++f, face += 8) {
        if (getLittleEndian16(face) < meshPoints && getLittleEndian16(face + 2) < meshPoints && getLittleEndian16(face + 4) < meshPoints)
            continue;
        badFaces[f] = true;
        // With 4 points, the face 0, 3, 4 is bad because 4 is past the last point; its three
        // numbers become 0 and its flags stay. The face is not removed, since smoothing groups and
        // material groups refer to faces by position.
        std::memset(face, 0, 6);
    }
    if (!children(c, c.data() + 2 + 8 * std::uint64_t(m_faces), &Walker::faceChild))
        return false;
    close(mark);
    return true;
}

bool Walker::trimeshChild(const Chunk& c)
{
    unsigned char w[2];
    switch (c.tag) {
    case LIB3DS_POINT_ARRAY:
    case LIB3DS_POINT_FLAG_ARRAY:
    case LIB3DS_TEX_VERTS: {
        if (!need(c, 2))
            return false;
        readBytes(c.data(), w, 2);
        // Bytes per element: three floats for a point, two for a texture coordinate, one 16-bit
        // word for a flag. Five points thus need 2 + 5 * 12 = 62 bytes of content.
        const std::uint64_t each = c.tag == LIB3DS_POINT_ARRAY ? 12 : c.tag == LIB3DS_TEX_VERTS ? 8 : 2;
        return (has(c, 2 + each * getLittleEndian16(w)) || fail("count larger than its array", c)) && copy(c);
    }
    case LIB3DS_MESH_MATRIX:
        return need(c, 48) && copy(c);
    case LIB3DS_FACE_ARRAY: {
        if (!need(c, 2))
            return false;
        readBytes(c.data(), w, 2);
        m_faces = getLittleEndian16(w);
        if (!has(c, 2 + 8 * std::uint64_t(m_faces)))
            return fail("face count larger than its array", c);
        if (!m_out)
            return children(c, c.data() + 2 + 8 * std::uint64_t(m_faces), &Walker::faceChild);
        return faceArray(c);
    }
    default:
        return true;
    }
}

// Both kinds of chunk are checked against m_faces, so this may only run for children of the face
// array that trimeshChild has just measured.
bool Walker::faceChild(const Chunk& c)
{
    if (c.tag == LIB3DS_SMOOTH_GROUP)
        return (has(c, 4 * std::uint64_t(m_faces)) || fail("fewer smoothing groups than faces", c)) && copy(c);
    if (c.tag != LIB3DS_MSH_MAT_GROUP)
        return true;
    std::size_t length = 0;
    if (!name(c, c.data(), kNameBuffer, length) || !need(c, length + 2))
        return false;
    unsigned char w[2];
    readBytes(c.data() + length, w, 2);
    const std::uint16_t count = getLittleEndian16(w);
    // Name, 2-byte count, then 2 bytes per face. The name "red" with three faces needs 4 + 2 + 6 =
    // 12 bytes.
    if (!has(c, length + 2 + 2 * std::uint64_t(count)))
        return fail("face count larger than its list", c);
    m_scratch.resize(2 * std::size_t(count));
    readBytes(c.data() + length + 2, m_scratch.data(), m_scratch.size());
    for (std::size_t i = 0; i < count; ++i)
        if (getLittleEndian16(m_scratch.data() + 2 * i) >= m_faces)
            return fail("material group names a face past the face list", c);
    return copy(c);
}

bool Walker::material(const Chunk& c)
{
    return container(c, 0, &Walker::materialChild);
}

bool Walker::materialChild(const Chunk& c)
{
    std::size_t length = 0;
    switch (c.tag) {
    case LIB3DS_MAT_NAME:
        return name(c, c.data(), kNameBuffer, length) && copy(c);
    case LIB3DS_MAT_AMBIENT:
    case LIB3DS_MAT_DIFFUSE:
    case LIB3DS_MAT_SPECULAR:
        return container(c, 0, &Walker::colourChild);
    case LIB3DS_MAT_SHININESS:
    case LIB3DS_MAT_TRANSPARENCY:
        return container(c, 0, &Walker::percentChild);
    case LIB3DS_MAT_TEXMAP:
        return container(c, 0, &Walker::mapChild);
    default:
        return true;
    }
}

bool Walker::colourChild(const Chunk& c)
{
    switch (c.tag) {
    case LIB3DS_COLOR_F:
    case LIB3DS_LIN_COLOR_F:
        return need(c, 12) && copy(c);
    case LIB3DS_COLOR_24:
    case LIB3DS_LIN_COLOR_24:
        return need(c, 3) && copy(c);
    default:
        return true;
    }
}

bool Walker::percentChild(const Chunk& c)
{
    if (c.tag == LIB3DS_INT_PERCENTAGE)
        return need(c, 2) && copy(c);
    if (c.tag == LIB3DS_FLOAT_PERCENTAGE)
        return need(c, 4) && copy(c);
    return true;
}

bool Walker::mapChild(const Chunk& c)
{
    std::size_t length = 0;
    if (c.tag == LIB3DS_MAT_MAPNAME)
        return name(c, c.data(), kNameBuffer, length) && copy(c);
    // Whatever is not the map's name is tried as a percentage; other map settings are skipped.
    return percentChild(c);
}

bool Walker::kfChild(const Chunk& c)
{
    std::size_t length = 0;
    switch (c.tag) {
    case LIB3DS_KFHDR:
        // Two bytes, the file name, then four more bytes. The name is measured in between because
        // its length fixes how much the chunk must hold.
        return need(c, 2) && name(c, c.data() + 2, kFileNameBuffer, length) && need(c, 2 + length + 4) && copy(c);
    case LIB3DS_AMBIENT_NODE_TAG:
    case LIB3DS_OBJECT_NODE_TAG:
    case LIB3DS_CAMERA_NODE_TAG:
    case LIB3DS_TARGET_NODE_TAG:
    case LIB3DS_LIGHT_NODE_TAG:
    case LIB3DS_L_TARGET_NODE_TAG:
    case LIB3DS_SPOTLIGHT_NODE_TAG:
        return node(c);
    default:
        return true;
    }
}

bool Walker::node(const Chunk& c)
{
    // Counts over the whole file, while m_kfNodes starts again with each keyframer chunk.
    if (++m_nodes > kMaxNodes)
        return fail("one node more than a file can number", c);
    // Without their chunks lib3ds numbers a node by its place in the
    // keyframer data and gives it parent 0.
    m_nodeId = std::uint16_t(m_kfNodes++);
    m_nodeParent = 0;
    if (!container(c, 0, &Walker::nodeChild))
        return false;
    // Recorded only after the children are read, because nodeChild replaces the default id and
    // parent with those the file gives.
    m_links.emplace_back(m_nodeId, m_nodeParent);
    return true;
}

// lib3ds hangs every node under the node of its parent id, also one read
// later, by recursion: a cycle of parent ids never ends it, a long chain
// overflows its stack. The ids form a graph; its longest chain is bounded.
bool Walker::nodeTree()
{
    std::unordered_map<std::uint16_t, std::vector<std::uint16_t>> parents;
    for (const auto& [id, parent] : m_links)
        if (parent != kNoParent)
            parents[id].push_back(parent);
    // Depth of each id: 0 unknown, -1 on the current path, else the chain.
    std::unordered_map<std::uint16_t, int> depth;
    // An id on the current path and the index of its next parent to visit, so that the search
    // resumes where it left off.
    struct Frame {
        std::uint16_t id;
        std::size_t next;
    };
    std::vector<Frame> stack;
    Chunk where;
    where.tag = LIB3DS_KFDATA;
    for (const auto& link : m_links) {
        if (depth[link.first] != 0)
            continue;
        stack.push_back({link.first, 0});
        depth[link.first] = -1;
        while (!stack.empty()) {
            Frame& f = stack.back();
            auto it = parents.find(f.id);
            if (it != parents.end() && f.next < it->second.size()) {
                const std::uint16_t p = it->second[f.next++];
                int& d = depth[p];
                if (d == -1)
                    return fail("node parent ids form a cycle", where);
                if (d == 0) {
                    d = -1;
                    // The push may move the stack's storage and leave f dangling, hence the
                    // continue, which fetches it afresh. The mark -1 is set first, so that meeting
                    // this id again further up is seen as a cycle.
                    stack.push_back({p, 0});
                }
                continue;
            }
            // Reached only when every parent of this id is finished, so all the depths read here
            // are positive. An id without parents gets depth 1.
            int longest = 0;
            if (it != parents.end())
                for (std::uint16_t p : it->second)
                    longest = std::max(longest, depth[p]);
            depth[f.id] = longest + 1;
            if (longest + 1 > kMaxNodeDepth)
                return fail("node hierarchy too deep", where);
            stack.pop_back();
        }
    }
    return true;
}

bool Walker::nodeChild(const Chunk& c)
{
    unsigned char w[6];
    std::size_t length = 0;
    switch (c.tag) {
    case LIB3DS_NODE_ID:
        if (!need(c, 2))
            return false;
        readBytes(c.data(), w, 2);
        m_nodeId = getLittleEndian16(w);
        return copy(c);
    case LIB3DS_NODE_HDR:
        if (!name(c, c.data(), kNameBuffer, length) || !need(c, length + 6))
            return false;
        readBytes(c.data() + length, w, 6);
        // The six bytes after the name are four bytes of flags and then the parent's id, hence the
        // offset of 4.
        m_nodeParent = getLittleEndian16(w + 4);
        return copy(c);
    case LIB3DS_INSTANCE_NAME:
        return name(c, c.data(), kNameBuffer, length) && copy(c);
    case LIB3DS_PIVOT:
        return need(c, 12) && copy(c);
    case LIB3DS_BOUNDBOX:
        return need(c, 24) && copy(c);
    case LIB3DS_MORPH_SMOOTH:
        return need(c, 4) && copy(c);
    case LIB3DS_POS_TRACK_TAG:
    case LIB3DS_SCL_TRACK_TAG:
        return track(c, 12);
    case LIB3DS_ROT_TRACK_TAG:
        return track(c, 16);
    default:
        return true; // the other tracks animate cameras and lights
    }
}

// Flags (2), two unknown longs (8), the key count (4), then per key its
// frame (4), its flags (2), a float for each of the five spline settings its
// flags name, and its value. Every key must lie inside the chunk: lib3ds
// fails a track read past its end and then leaks the node it was reading.
bool Walker::track(const Chunk& c, std::uint64_t valueSize)
{
    if (!need(c, 14))
        return false;
    unsigned char k[6];
    readBytes(c.data() + 10, k, 4);
    // Read as signed, so a count with its top bit set comes out negative and is refused.
    const std::int32_t keys = std::int32_t(getLittleEndian32(k));
    if (keys < 0 || keys > kMaxTrackKeys)
        return fail("key count out of range", c);
    // Tests the least the keys can take, without spline settings, before walking them one by one.
    if (!has(c, 14 + std::uint64_t(keys) * (6 + valueSize)))
        return fail("key count larger than its keys", c);
    std::uint64_t at = c.data() + 14;
    for (std::int32_t i = 0; i < keys; ++i) {
        readBytes(at, k, 6);
        // Each of the low five flag bits that is set adds one float. A position key with flags
        // 0x03 takes 6 + 2 * 4 + 12 = 26 bytes.
        const unsigned settings = unsigned(__builtin_popcount(getLittleEndian16(k + 4) & 0x1Fu));
        at += 6 + 4 * std::uint64_t(settings) + valueSize;
        if (at > c.end)
            return fail("key count larger than its keys", c);
    }
    return copy(c);
}

} // namespace

// On failure the skeleton is emptied, so no half-built file is passed on; fault says why, and the
// meshes recorded up to then stay in the list.
bool scanFile(io3ds::Source& source, Scan& out)
{
    out.skeleton.clear();
    out.meshes.clear();
    out.fault.clear();
    Walker w(source, &out.skeleton);
    const bool ok = w.file();
    out.meshes = std::move(w.meshes);
    out.fault = std::move(w.fault);
    if (!ok)
        out.skeleton.clear();
    return ok;
}

// mesh must come from a scan of the same source, which has checked that its size covers at least a
// header. badFaces marks faces kept in the copy with their points set to 0, while droppedFaces
// counts those left out altogether because the mesh has no points.
bool copyMesh(io3ds::Source& source, const MeshChunk& mesh, std::string& out, std::string& fault,
              std::vector<bool>& badFaces, std::uint32_t& droppedFaces)
{
    out.clear();
    Walker w(source, &out);
    Chunk c;
    c.tag = LIB3DS_N_TRI_OBJECT;
    c.begin = mesh.offset;
    c.end = mesh.offset + mesh.size;
    const bool ok = c.end <= source.size() && w.trimesh(c, false);
    fault = ok ? std::string() : w.fault.empty() ? "mesh chunk outside the file" : w.fault;
    badFaces = std::move(w.badFaces);
    droppedFaces = w.droppedFaces;
    return ok;
}

// Only a flag array of exactly two entries is taken as a tag; for another count or a null array
// index is left unchanged.
bool meshTag(std::uint32_t numFlags, const std::uint16_t* flags, std::size_t& index)
{
    if (numFlags != 2 || !flags)
        return false;
    index = std::size_t(flags[0]) | (std::size_t(flags[1]) << 16);
    return true;
}

} // namespace chunks3ds
