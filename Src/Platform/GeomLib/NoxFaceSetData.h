// Face sets of the geometry library: points, faces made of loops, loops made
// of corners, and an optional texture-coordinate part.
//
// Loops by face (face f owns loops [entry f, entry f + 1)) may be empty: every
// loop is then a face. Loop starts give the corners of each loop (loop l owns
// corners [start l, start l + 1)). A quad set stores neither array: every four
// corners are one face. Corners index points; UV and normal indices, when
// present, run parallel to the corners.
#pragma once

#include "PyxArray.h"
#include "PyxBoolArray.h"
#include "Vector2f.h"
#include "Vector3f.h"

#include <atomic>

class NoxGeomModif;
class NoxQuadMeshData;
namespace noxgeom {
struct IntSpan;
struct TopologySpans;
}

// Texture coordinates of a face set. Mapping type 2 means UVs indexed per
// corner, 0 no mapping.
class NoxCoordsUVWData {
public:
    PyxArray<Vector2f>& getUVs() { return m_uvs; }
    const PyxArray<Vector2f>& getUVs() const { return m_uvs; }
    PyxArray<int>& getUVIndices() { return m_uvIndices; }
    const PyxArray<int>& getUVIndices() const { return m_uvIndices; }
    // One float per value (the W channel).
    PyxArray<float>& getW() { return m_w; }
    const PyxArray<float>& getW() const { return m_w; }

    int getMappingType() const { return m_mappingType; }
    void setMappingType(int t) { m_mappingType = t; }
    bool getUVFlag() const { return m_uvFlag; }
    void setUVFlag(bool on) { m_uvFlag = on; }
    bool getWFlag() const { return m_wFlag; }
    void setWFlag(bool on) { m_wFlag = on; }

    void setUVs(int k, const float* uv);
    void setW(int m, const float* w);
    // Empties the arrays, mapping type 0, both flags off.
    void clear();
    // Merges UVs that are exactly equal: the first of each keeps its place,
    // later ones go, and UV indices are rewritten. Indices outside the UV
    // array are left as they are. Answers the number of UVs removed.
    int cleanPoints();

private:
    PyxArray<Vector2f> m_uvs;
    PyxArray<int> m_uvIndices;
    PyxArray<float> m_w;
    int m_mappingType = 0;
    bool m_uvFlag = false;
    bool m_wFlag = false;
};

// What the checks of a face set found, kept until its arrays may change: a
// large face set is then checked once, by its reader, however many
// algorithms and writers ask again. Moving it moves the findings along.
class NoxCheckMemo {
public:
    enum : unsigned char { kTopology = 1, kAll = 2 };
    NoxCheckMemo() = default;
    NoxCheckMemo(const NoxCheckMemo& o) : m_bits(o.bits()) {}
    NoxCheckMemo(NoxCheckMemo&& o) noexcept : m_bits(o.bits()) { o.forget(); }
    NoxCheckMemo& operator=(const NoxCheckMemo& o)
    {
        m_bits.store(o.bits(), std::memory_order_relaxed);
        return *this;
    }
    NoxCheckMemo& operator=(NoxCheckMemo&& o) noexcept
    {
        const unsigned char b = o.bits();
        o.forget();
        m_bits.store(b, std::memory_order_relaxed);
        return *this;
    }
    bool has(unsigned char bit) const { return (bits() & bit) != 0; }
    // Checks are const: what they find is noted in a const face set too.
    void note(unsigned char bit) const { m_bits.fetch_or(bit, std::memory_order_relaxed); }
    void forget() const { m_bits.store(0, std::memory_order_relaxed); }

private:
    unsigned char bits() const { return m_bits.load(std::memory_order_relaxed); }
    mutable std::atomic<unsigned char> m_bits{0};
};

class NoxFaceSetData {
public:
    // Every access that can change the face set forgets what its checks
    // found; a reference taken here must not be used to change the face
    // set after a later check.
    PyxArray<Vector3f>& getPoints() { return changed(m_points); }
    const PyxArray<Vector3f>& getPoints() const { return m_points; }
    PyxArray<int>& getFaceLoops() { return changed(m_faceLoops); }
    const PyxArray<int>& getFaceLoops() const { return m_faceLoops; }
    PyxArray<int>& getLoopStarts() { return changed(m_loopStarts); }
    const PyxArray<int>& getLoopStarts() const { return m_loopStarts; }
    PyxArray<int>& getIndices() { return changed(m_indices); }
    const PyxArray<int>& getIndices() const { return m_indices; }
    PyxArray<Vector3f>& getNormals() { return changed(m_normals); }
    const PyxArray<Vector3f>& getNormals() const { return m_normals; }
    PyxArray<int>& getNormalIndices() { return changed(m_normalIndices); }
    const PyxArray<int>& getNormalIndices() const { return m_normalIndices; }
    NoxCoordsUVWData& getUVWData() { return changed(m_uvw); }
    const NoxCoordsUVWData& getUVWData() const { return m_uvw; }
    bool isQuadSet() const { return m_quadSet; }
    void setQuadSet(bool on)
    {
        m_memo.forget();
        m_quadSet = on;
    }

    // Copies from flat arrays (null or a count <= 0 gives an empty array).
    void setPoints(int n, const float* xyz);
    void setFaceLoops(int n, const int* v) { assign(changed(m_faceLoops), n, v); }
    void setLoopStarts(int n, const int* v) { assign(changed(m_loopStarts), n, v); }
    void setIndices(int n, const int* v) { assign(changed(m_indices), n, v); }

    int getNumPoints() const { return m_points.getSize(); }
    int getNumCorners() const { return m_indices.getSize(); }
    int getNumLoops() const;
    int getNumFaces() const;

    // Offsets non-decreasing and within what they index, every corner, UV and
    // normal index inside its array, parallel arrays as long as the corners.
    // A quad set's corner count is a multiple of four. why, when given,
    // receives a short reason for a false answer. A true answer is kept
    // until the face set may have changed, and then given at once.
    bool isValid(const char** why = nullptr) const;
    // The loops and corner point indices alone: what any use of the faces
    // needs, whatever the UVs and normals are. Kept as isValid is.
    bool isTopologyValid(const char** why = nullptr) const;
    // The same check decided from what the reader of the loop starts, the
    // loops by face and the corners saw of them as it read them (NoxFaceSetCheck.h),
    // without a pass over them: the spans must be those of the arrays as
    // they are now.
    bool isTopologyValid(const noxgeom::TopologySpans& spans, const char** why = nullptr) const;
    // isValid with the topology and the UV indices decided so; the normals
    // are checked as usual.
    bool isValid(const noxgeom::TopologySpans& spans, const noxgeom::IntSpan& uvIndices,
                 const char** why = nullptr) const;

    // The faces of a quad mesh: one quad per grid cell, four explicit corners
    // each (no quad-set flag); per-point UVs become per-corner UV indices.
    void copyData(const NoxQuadMeshData& mesh);

    void clear();

    // Edits of the face set (NoxFaceSetEdit.cpp). Each answers false, and
    // changes nothing, for a face set that is not valid.
    //
    // A quad set gets its loop starts 0, 4, 8, ... and stops being one.
    void generateFacesLoopsForQuadSet();
    // Reverses the corners of every loop of every face (with faceFlags only
    // of the flagged faces), with the UV and normal indices.
    bool reverseFaces(const PyxBoolArray* faceFlags);
    // Merges points that are exactly equal (the first keeps its place), then
    // drops corners that repeat the point before them, loops left with fewer
    // than three corners and faces left without loops; UV and normal indices
    // follow their corners. A quad set comes out as explicit loops. modif,
    // when given, receives kind 1 with each face's old face.
    bool cleanFaceSetTopo(NoxGeomModif* modif);

private:
    template <class T>
    T& changed(T& part)
    {
        m_memo.forget();
        return part;
    }
    static void assign(PyxArray<int>& a, int n, const int* v);
    bool checkTopology(const noxgeom::TopologySpans* spans, const char** why) const;
    bool checkAll(const noxgeom::TopologySpans* spans, const noxgeom::IntSpan* uvSpan, const char** why) const;
    bool topologyClean() const;

    PyxArray<Vector3f> m_points;
    PyxArray<int> m_faceLoops;
    PyxArray<int> m_loopStarts;
    PyxArray<int> m_indices;
    PyxArray<Vector3f> m_normals;
    PyxArray<int> m_normalIndices;
    bool m_quadSet = false;
    NoxCoordsUVWData m_uvw;
    NoxCheckMemo m_memo;
};
