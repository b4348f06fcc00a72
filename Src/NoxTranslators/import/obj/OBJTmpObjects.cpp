/*
 * Holds the groups and geometry collected from an OBJ file and, at replay, sends the geometry to
 * the OBJFormat. Groups find children by name or material through sets of child positions that
 * must follow each change. A face set collects its faces as pieces; prepare() turns these into
 * checked, renumbered arrays, and save() waits for that result, hands it over and then assigns
 * materials to runs of faces. Indices refer to the lists shared in OBJ2IlvoData and are checked
 * against their final counts shortly before sending. A vertex index that addresses nothing costs
 * the face or line that uses it, or the whole curve or patch.
 */
#include "OBJTmpObjects.h"

#include "MTLData.h"
#include "OBJ2IlvoData.h"
#include "OBJFormat.h"

#include "NoxFaceSetCheck.h"

#include <algorithm>
#include <type_traits>
#include <utility>

void TmpObject::save(OBJ2IlvoData*, bool, bool) {}

// ---- groups

void OBJGroup::appendChild(TmpObject* child)
{
    // The position is taken before the push, so it equals the child's slot in children. The two
    // indexes store these slots rather than pointers, which is why children may leave only from
    // the end: removing one from the middle would shift the others.
    child->parent = this;
    child->indexInParent = std::uint32_t(children.size());
    children.push_back(child);
    // Both indexes are keyed by the name and material the child has now. A later change must be
    // reported through childRenamed() or childMaterialChanged(), or lookups go on finding the
    // child under its old key.
    if (child->type == kGroup)
        m_groupsByName[child->name].insert(child->indexInParent);
    if (child->material)
        m_byMaterial[child->material].insert(child->indexInParent);
}

// The group must have a child, since back() on an empty vector is undefined. The child is detached
// but not deleted here.
void OBJGroup::removeLastChild()
{
    TmpObject* child = children.back();
    if (child->material) {
        // The slot must leave the indexes before the child goes; otherwise a lookup would read
        // past the end of children or find whichever child takes the slot next.
        auto it = m_byMaterial.find(child->material);
        if (it != m_byMaterial.end())
            it->second.erase(child->indexInParent);
    }
    if (child->type == kGroup) {
        auto it = m_groupsByName.find(child->name);
        if (it != m_groupsByName.end())
            it->second.erase(child->indexInParent);
    }
    child->parent = nullptr;
    children.pop_back();
}

OBJGroup* OBJGroup::childGroup(const std::string& childName) const
{
    auto it = m_groupsByName.find(childName);
    // Erasing leaves an emptied set in the map, so finding the name does not yet prove that such a
    // child exists.
    if (it == m_groupsByName.end() || it->second.empty())
        return nullptr;
    return static_cast<OBJGroup*>(children[*it->second.begin()]);
}

TmpObject* OBJGroup::firstChildWithMaterial(const Material* m) const
{
    auto it = m_byMaterial.find(m);
    if (it == m_byMaterial.end() || it->second.empty())
        return nullptr;
    return children[*it->second.begin()];
}

// Call this after child->material has its new value, with the old one in before. Either may be
// null, meaning no entry on that side.
void OBJGroup::childMaterialChanged(TmpObject* child, const Material* before)
{
    if (before) {
        auto it = m_byMaterial.find(before);
        if (it != m_byMaterial.end())
            it->second.erase(child->indexInParent);
    }
    if (child->material)
        m_byMaterial[child->material].insert(child->indexInParent);
}

// Call this after the name has changed, and for groups only: the type is not tested here as it is
// in appendChild(), and childGroup() casts whatever it finds to OBJGroup.
void OBJGroup::childRenamed(TmpObject* child, const std::string& before)
{
    auto it = m_groupsByName.find(before);
    if (it != m_groupsByName.end())
        it->second.erase(child->indexInParent);
    m_groupsByName[child->name].insert(child->indexInParent);
}

// ---- polygonal objects

namespace {

// Valid indices run from 0 to count - 1: with 8 vertices, 7 passes, while 8 and -1 fail.
bool addressesVertex(int index, int count)
{
    return index >= 0 && index < count;
}

} // namespace

// Appends one face of n corners; vt is null when the face has no texture indices. Indices are
// converted with the counts passed in this call, not with those reached by the time of replay.
void TmpFaceSet::addFace(int n, const int* v, const int* vt, int vertexCount, int textCoordCount)
{
    // Faces are numbered in the order of the pieces, so a face following a shared-array piece
    // opens a new piece instead of joining an earlier one.
    if (m_pieces.empty() || m_pieces.back().arrays)
        m_pieces.emplace_back();
    Piece& p = m_pieces.back();
    const std::size_t start = p.v.size();
    p.starts.push_back(int(start));
    p.v.resize(start + std::size_t(n));
    for (int i = 0; i < n; ++i)
        p.v[start + std::size_t(i)] = OBJ2IlvoData::convert(v[i], vertexCount);
    // Texture indices stay parallel to the vertex indices; corners without
    // one address none and get the default at replay.
    if (vt || !p.vt.empty()) {
        // The first resize fills in for earlier faces without texture indices, the second makes
        // room for this one. After two plain triangles, a textured quad pads slots 0 to 5 with -1
        // and writes slots 6 to 9.
        p.vt.resize(start, -1);
        p.vt.resize(start + std::size_t(n), -1);
        if (vt)
            for (int i = 0; i < n; ++i)
                p.vt[start + std::size_t(i)] = OBJ2IlvoData::convert(vt[i], textCoordCount);
        m_hasUVs = true;
    }
    // These totals let makeReady() and gatherFaces() size their lists without walking the pieces
    // first.
    ++m_faces;
    m_corners += std::size_t(n);
}

// Adds faces [firstFace, endFace) of arrays without copying them; the piece's shared pointer keeps
// them alive until the piece is cleared.
void TmpFaceSet::addFaces(const std::shared_ptr<const ObjFaceArrays>& arrays, std::size_t firstFace,
                          std::size_t endFace)
{
    Piece p;
    p.arrays = arrays;
    p.firstFace = firstFace;
    p.endFace = endFace;
    m_pieces.push_back(std::move(p));
    m_faces += endFace - firstFace;
    m_corners += arrays->cornerAt(endFace) - arrays->cornerAt(firstFace);
    // The fast path gives every corner a texture index.
    m_hasUVs = true;
}

// Gives one view of both kinds of piece. The pointers lead into the piece's own storage or its
// shared arrays, so they must not be used once the piece is cleared or grows. A null vt means that
// no corner of the piece has a texture index.
TmpFaceSet::CornerRun TmpFaceSet::cornersOf(const Piece& p)
{
    if (p.arrays) {
        const ObjFaceArrays& a = *p.arrays;
        const std::size_t first = a.cornerAt(p.firstFace), last = a.cornerAt(p.endFace);
        return {a.corners.data() + first, a.cornerUVs.data() + first, last - first};
    }
    return {p.v.data(), p.vt.empty() ? nullptr : p.vt.data(), p.v.size()};
}

// Appends where each face of the piece starts, with base as the position of its first corner.
// Starts 30, 33, 37 in shared arrays become 12, 15, 19 for base 12. The closing entry is left to
// the caller, as the next piece continues the list.
void TmpFaceSet::appendFaceStarts(const Piece& p, std::size_t base, std::vector<int>& out)
{
    if (p.arrays) {
        const ObjFaceArrays& a = *p.arrays;
        const std::size_t first = a.cornerAt(p.firstFace);
        for (std::size_t k = p.firstFace; k < p.endFace; ++k)
            out.push_back(int(base + (a.faceStarts[k] - first)));
    } else {
        for (int s : p.starts)
            out.push_back(int(base) + s);
    }
}

void TmpFaceSet::gatherFaces()
{
    pyxReserve(m_faceStarts, m_faces + 1);
    pyxReserve(m_vertexIndices, m_corners);
    if (m_hasUVs)
        pyxReserve(m_textureIndices, m_corners);
    for (Piece& p : m_pieces) {
        // The starts come before the corners because the current size of m_vertexIndices is this
        // piece's base.
        appendFaceStarts(p, m_vertexIndices.size(), m_faceStarts);
        const CornerRun r = cornersOf(p);
        m_vertexIndices.insert(m_vertexIndices.end(), r.v, r.v + r.n);
        if (m_hasUVs) {
            if (r.vt)
                m_textureIndices.insert(m_textureIndices.end(), r.vt, r.vt + r.n);
            else
                m_textureIndices.resize(m_textureIndices.size() + r.n, -1);
        }
        p = Piece(); // the arrays go once no other face set needs them
    }
    m_pieces.clear();
    // The extra last entry lets face f span m_faceStarts[f] to m_faceStarts[f + 1] for the last
    // face too.
    m_faceStarts.push_back(int(m_vertexIndices.size()));
}

// Compacts the gathered faces in place and returns how many stay. The bounds are rebuilt from the
// surviving corners only, and runStarts, already sized to the runs, gets each run's first face in
// the new numbering. With four faces, runs starting at 0 and 2, and face 1 dropped, runStarts
// becomes 0, 1 and the result is 3.
int TmpFaceSet::dropFaces(int vertexCount, int uvCount, std::vector<int>& runStarts, bool& usesDefaultUV,
                          objconv::IndexBounds& points, objconv::IndexBounds& uvs)
{
    const bool hasUVs = !m_textureIndices.empty();
    const int faces = int(m_faceStarts.size()) - 1;
    points = objconv::IndexBounds();
    uvs = objconv::IndexBounds();
    std::size_t run = 0;
    int kept = 0;
    std::size_t write = 0;
    for (int f = 0; f < faces; ++f) {
        // This precedes the check of the face, so a run whose first face is dropped starts at the
        // next one kept. The loop also serves several runs that start at the same face.
        while (run < runFirstFaces.size() && runFirstFaces[run] <= f)
            runStarts[run++] = kept;
        std::size_t b = std::size_t(m_faceStarts[std::size_t(f)]), e = std::size_t(m_faceStarts[std::size_t(f) + 1]);
        bool ok = true;
        for (std::size_t k = b; k < e && ok; ++k)
            ok = addressesVertex(m_vertexIndices[k], vertexCount);
        if (!ok)
            continue;
        // Writing in place is sound because kept never exceeds f and write never exceeds b:
        // nothing still to be read is overwritten.
        m_faceStarts[std::size_t(kept++)] = int(write);
        for (std::size_t k = b; k < e; ++k, ++write) {
            m_vertexIndices[write] = m_vertexIndices[k];
            points.take(m_vertexIndices[k]);
            if (hasUVs) {
                int t = m_textureIndices[k];
                // A bad texture index does not cost the face. With 50 coordinates, -1 or 73
                // becomes 50, the slot just behind the file's own where the default goes.
                if (t < 0 || t >= uvCount) {
                    t = uvCount;
                    usesDefaultUV = true;
                }
                m_textureIndices[write] = t;
                uvs.take(t);
            }
        }
    }
    // Runs that start behind the last face are empty and begin at the final count.
    while (run < runFirstFaces.size())
        runStarts[run++] = kept;
    m_faceStarts.resize(std::size_t(kept));
    m_faceStarts.push_back(int(write));
    m_vertexIndices.resize(write);
    if (hasUVs)
        m_textureIndices.resize(write);
    return kept;
}

void TmpFaceSet::prepare(const OBJ2IlvoData& data, bool objectVertices, bool dropUnused, FaceSetScratch& scratch)
{
    // A failure is kept for save() to rethrow, so it surfaces where the replay reaches this face
    // set.
    try {
        makeReady(data, objectVertices, dropUnused, scratch);
    } catch (...) {
        m_ready.reset();
        m_failure = std::current_exception();
    }
}

// Builds everything in a local Ready and publishes it as the last step. Depending on the options,
// corners are numbered straight from the pieces or first gathered into the member lists.
void TmpFaceSet::makeReady(const OBJ2IlvoData& data, bool objectVertices, bool dropUnused, FaceSetScratch& scratch)
{
    auto ready = std::make_unique<Ready>();
    const int vertexCount = data.vertexCount();
    // Texture indices that address none take the default coordinate, which
    // the replay appends behind the file's own when a face set needs it.
    const int uvCount = data.textCoordCountBeforeReplay();
    const bool hasUVs = m_hasUVs && m_corners > 0;
    const int faces = int(m_faces);

    // What the indices span, from one pass that only reads them. Files whose
    // every index addresses something, nearly all, keep every face as it is
    // and are numbered straight from the pieces; the others are gathered,
    // and the faces that use an index addressing no vertex dropped.
    objconv::IndexBounds points, uvs;
    for (const Piece& p : m_pieces) {
        const CornerRun r = cornersOf(p);
        points.take(r.v, r.n);
        if (hasUVs) {
            // A piece without texture indices in a set that has some elsewhere counts as -1. That
            // fails the range test below and sends the set through dropFaces(), which assigns the
            // default.
            if (r.vt)
                uvs.take(r.vt, r.n);
            else if (r.n > 0)
                uvs.take(-1);
        }
    }
    std::vector<int>& runStarts = ready->runStarts;
    runStarts.assign(runFirstFaces.size(), 0);
    bool gathered = false;
    int kept = faces;
    if (points.within(vertexCount) && (!hasUVs || uvs.within(uvCount))) {
        // A run opened after the last face would start past the end; the limit makes it empty.
        for (std::size_t run = 0; run < runFirstFaces.size(); ++run)
            runStarts[run] = std::min(runFirstFaces[run], faces);
    } else {
        gatherFaces();
        gathered = true;
        kept = dropFaces(vertexCount, uvCount, runStarts, ready->usesDefaultUV, points, uvs);
    }
    ready->kept = kept;

    // Every index now addresses a vertex, and every texture index a UV of
    // the file or the default. The arrays go to the format, which may take
    // them.
    OBJFormat::FaceSetArrays& arrays = ready->arrays;
    // The cast relies on Vector3f being exactly three packed floats.
    const Vector3f* all = reinterpret_cast<const Vector3f*>(data.getVertices().data());
    const bool compactsUVs = objectVertices && hasUVs && data.format().takesCompactedUVs();
    // Direct numbering needs UVs that are absent or may be compacted. Otherwise the texture
    // indices must go on addressing the file's full list, and the faces are gathered as they are.
    if (objectVertices && (!hasUVs || compactsUVs)) {
        numberByFirstUse(data, gathered, points, compactsUVs ? &uvs : nullptr, arrays, scratch);
        arrays.uvsCompacted = compactsUVs;
    } else {
        if (!gathered)
            gatherFaces();
        if (objectVertices || dropUnused) {
            objconv::FirstUseNumbering& numbering = scratch.points;
            numbering.begin(points.lo, points.hi);
            std::vector<int> used;
            // For corners 7, 3, 7, 9, used becomes 7, 3, 9. With objectVertices the corners turn
            // into 0, 1, 0, 2 at once; otherwise they keep their file indices, which the second
            // pass below still needs.
            for (int& index : m_vertexIndices) {
                if (numbering.take(index, int(used.size())))
                    used.push_back(index);
                if (objectVertices)
                    index = numbering.number(index);
            }
            if (!objectVertices) {
                // File order among the vertices used.
                std::sort(used.begin(), used.end());
                // Replaces the first-use numbers by ranks in the sorted list: 3, 7, 9 get 0, 1, 2,
                // so corners 7, 3, 7, 9 become 1, 0, 1, 2.
                for (std::size_t k = 0; k < used.size(); ++k)
                    numbering.number(used[k]) = int(k);
                for (int& index : m_vertexIndices)
                    index = numbering.number(index);
            }
            arrays.points.reserve(used.size());
            for (int v : used)
                arrays.points.push_back(all[v]);
        } else {
            arrays.points.assign(all, all + vertexCount);
        }
        arrays.faceStarts.swap(m_faceStarts);
        arrays.indices.swap(m_vertexIndices);
        if (hasUVs)
            arrays.uvIndices.swap(m_textureIndices);
    }
    arrays.compactUVs = objectVertices;
    // Holds on both routes: the bounds test or dropFaces() has put each index in range before this
    // point.
    arrays.indicesChecked = true;
    data.format().readyFaceSet(arrays);
    m_ready = std::move(ready);
}

// Expects indices already in range and bounds that enclose them, since the numbering is set up for
// just that span. A null uvs means no UVs are written. Corners come from the member lists when
// gathered, else from the pieces, which are used up.
void TmpFaceSet::numberByFirstUse(const OBJ2IlvoData& data, bool gathered, const objconv::IndexBounds& points,
                                  const objconv::IndexBounds* uvs, OBJFormat::FaceSetArrays& arrays,
                                  FaceSetScratch& scratch)
{
    // One pass over the corners numbers the points and, when asked, the UVs
    // by their first use, as objconv::UVCompactor::compactInPlace would with
    // its default: index uvCount is the default coordinate (0, 0, 0).
    const Vector3f* all = reinterpret_cast<const Vector3f*>(data.getVertices().data());
    const float* uvw = data.getTextCoords().data();
    const int uvCount = data.textCoordCountBeforeReplay();
    static constexpr float kDefaultUV[3] = {0.0f, 0.0f, 0.0f};
    const std::size_t corners = gathered ? m_vertexIndices.size() : m_corners;
    scratch.points.begin(points.lo, points.hi);
    const objconv::FirstUseNumbering::Run pointNumbers = scratch.points.run();
    arrays.indices.reserve(corners);
    // Distinct points can exceed neither the corners nor the index span: 300 corners over a span
    // of 100 need room for 100 points at most.
    arrays.points.reserve(std::min(corners, points.range()));
    if (uvs) {
        scratch.uvs.begin(uvs->lo, uvs->hi);
        arrays.uvIndices.reserve(corners);
        arrays.uvPairs.reserve(std::min(corners, uvs->range()));
        arrays.uvThirds.reserve(std::min(corners, uvs->range()));
    }
    const objconv::FirstUseNumbering::Run uvNumbers = scratch.uvs.run();
    int nextPoint = 0, nextUV = 0;
    // The index arrays grow a block at a time, so that what the growth
    // clears is still in the cache when the numbers are written over it.
    constexpr std::size_t kBlock = 4096;
    // withUVs carries its value in its type, so the UV work is chosen at compile time and not
    // tested for each corner.
    auto number = [&](auto withUVs, const int* v, const int* vt, std::size_t n) {
        for (std::size_t b = 0; b < n; b += kBlock) {
            const std::size_t len = std::min(kBlock, n - b);
            const std::size_t at = arrays.indices.size();
            arrays.indices.resize(at + len);
            int* const indices = arrays.indices.data() + at;
            int* uvIndices = nullptr;
            if constexpr (decltype(withUVs)::value) {
                arrays.uvIndices.resize(at + len);
                uvIndices = arrays.uvIndices.data() + at;
            }
            // Copies, which the stores into the arrays cannot be taken to
            // change: they stay in registers.
            const objconv::FirstUseNumbering::Run pn = pointNumbers, tn = uvNumbers;
            const int defaultUV = uvCount;
            int np = nextPoint, nt = nextUV;
            for (std::size_t k = 0; k < len; ++k) {
                const int i = v[b + k];
                const int p0 = np;
                // The counter np moves on when i is seen for the first time. The point is then
                // appended at once, which keeps its place in arrays.points equal to its number.
                indices[k] = pn.numberOf(i, np);
                if (np != p0)
                    arrays.points.push_back(all[i]);
                if constexpr (decltype(withUVs)::value) {
                    const int t = vt[b + k];
                    const int t0 = nt;
                    uvIndices[k] = tn.numberOf(t, nt);
                    if (nt != t0) {
                        const float* c = t < defaultUV ? uvw + std::size_t(t) * 3 : kDefaultUV;
                        arrays.uvPairs.emplace_back(c[0], c[1]);
                        arrays.uvThirds.push_back(c[2]);
                    }
                }
            }
            // Written back so that numbering continues across blocks and pieces; a vertex shared
            // by two pieces keeps one number.
            nextPoint = np;
            nextUV = nt;
        }
    };
    // With uvs set, vt is null only for a run without corners: any other piece lacking texture
    // indices has already forced gathering, which fills the list.
    auto numberRun = [&](const int* v, const int* vt, std::size_t n) {
        if (uvs)
            number(std::true_type(), v, vt, n);
        else
            number(std::false_type(), v, vt, n);
    };
    if (gathered) {
        numberRun(m_vertexIndices.data(), m_textureIndices.data(), m_vertexIndices.size());
        arrays.faceStarts.swap(m_faceStarts);
        // Swapping with an empty vector releases the memory, which clear() would keep.
        std::vector<int>().swap(m_vertexIndices);
        std::vector<int>().swap(m_textureIndices);
    } else {
        arrays.faceStarts.reserve(m_faces + 1);
        for (Piece& p : m_pieces) {
            appendFaceStarts(p, arrays.indices.size(), arrays.faceStarts);
            const CornerRun r = cornersOf(p);
            numberRun(r.v, r.vt, r.n);
            p = Piece(); // the arrays go once no other face set needs them
        }
        m_pieces.clear();
        arrays.faceStarts.push_back(int(arrays.indices.size()));
    }
    // What a face set keeps of a list it uses sparsely is not left in room
    // made for the whole list.
    auto fit = [](auto& list) {
        // With capacity 100, a list of 30 shrinks (50 > 46) and one of 40 stays (50 > 56 fails).
        // The 16 spares short lists a reallocation.
        if (list.capacity() / 2 > list.size() + 16)
            list.shrink_to_fit();
    };
    fit(arrays.points);
    fit(arrays.uvPairs);
    fit(arrays.uvThirds);
}

void TmpFaceSet::save(OBJ2IlvoData* data, bool objectVertices, bool dropUnused)
{
    // Must come first: m_failure and m_ready are read only after the wait.
    data->awaitReady(*this, objectVertices, dropUnused);
    if (m_failure)
        std::rethrow_exception(std::exchange(m_failure, nullptr));
    const std::unique_ptr<Ready> ready = std::move(m_ready);
    // The default coordinate is appended before the list's address and count are taken below, as
    // growth may move the list and changes its count.
    if (ready->usesDefaultUV)
        data->replayDefaultUV();
    const ObjGrowArray<float>& uvs = data->getTextCoords();
    OBJFormat::FaceSetArrays& arrays = ready->arrays;
    arrays.numUVs = data->textCoordCount();
    arrays.uvs = uvs.empty() ? nullptr : uvs.data();
    data->format().takeFaceSet(arrays);

    std::vector<int> faceNumbers;
    const std::vector<int>& runStarts = ready->runStarts;
    for (std::size_t r = 0; r < runStarts.size(); ++r) {
        const Material* m = runMaterials[r];
        if (!m || m->materialDomainId == -1)
            continue;
        int from = runStarts[r];
        // A run ends where the next begins, the last one at the number of faces kept. Starts 0, 1
        // with 3 kept give face 0 to the first material and faces 1 and 2 to the second.
        int to = r + 1 < runStarts.size() ? runStarts[r + 1] : ready->kept;
        faceNumbers.clear();
        for (int f = from; f < to; ++f)
            faceNumbers.push_back(f);
        data->format().faceDomain(int(faceNumbers.size()), faceNumbers.empty() ? nullptr : faceNumbers.data(),
                                  m->materialDomainId);
    }
}

void TmpLineSet::save(OBJ2IlvoData* data, bool, bool)
{
    const int vertexCount = data->vertexCount();
    const float* all = data->getVertices().data();
    // Closes the last line, so line l spans lineStarts[l] to lineStarts[l + 1].
    lineStarts.push_back(int(vertexIndices.size()));
    std::vector<float> points;
    std::vector<int> starts;
    points.reserve(vertexIndices.size() * 3);
    // A line that uses an index addressing no vertex is dropped.
    for (std::size_t l = 0; l + 1 < lineStarts.size(); ++l) {
        std::size_t b = std::size_t(lineStarts[l]), e = std::size_t(lineStarts[l + 1]);
        bool ok = true;
        for (std::size_t k = b; k < e && ok; ++k)
            ok = addressesVertex(vertexIndices[k], vertexCount);
        if (!ok)
            continue;
        // Points are copied line by line, so starts counts copied points, not file indices: kept
        // lines of 3 and 2 points give 0, 3, 5. A vertex used by two lines is sent twice.
        starts.push_back(int(points.size() / 3));
        for (std::size_t k = b; k < e; ++k) {
            const float* p = all + std::size_t(vertexIndices[k]) * 3;
            points.insert(points.end(), p, p + 3);
        }
    }
    starts.push_back(int(points.size() / 3));
    data->format().plSet(int(points.size() / 3), points.empty() ? nullptr : points.data(), int(starts.size()),
                         starts.data(), 0, nullptr);
}

// ---- free-form objects

namespace {

// One bad index fails the whole list; an empty list passes.
bool allAddress(const std::vector<int>& indices, int count)
{
    for (int i : indices)
        if (i < 0 || i >= count)
            return false;
    return true;
}

} // namespace

void TmpNurbsCurve::save(OBJ2IlvoData* data, bool, bool)
{
    if (!allAddress(controlIndices, data->vertexCount()))
        return;
    const float* all = data->getVertices().data();
    const float* ws = data->getWs().data();
    std::vector<float> points;
    std::vector<float> weights;
    points.reserve(controlIndices.size() * 3);
    for (int i : controlIndices) {
        points.insert(points.end(), all + std::size_t(i) * 3, all + std::size_t(i) * 3 + 3);
        // Weights run parallel to the vertices and are looked up by the same index. Other curve
        // types send a count of 0 and a null pointer.
        if (type == kRatNurbsCurve)
            weights.push_back(ws[i]);
    }
    data->format().nurbsCurve(degree, int(knots.size()), knots.empty() ? nullptr : knots.data(), rangeStart,
                              rangeEnd, int(controlIndices.size()), points.data(), int(weights.size()),
                              weights.empty() ? nullptr : weights.data());
}

// Shared by save() and the patch's count of curves, so that the number announced for a loop
// matches what is sent. The knots must not be empty because save() reads their front and back.
bool TmpTrimCurve::isSendable(const OBJ2IlvoData* data) const
{
    return !knots.empty() && allAddress(controlIndices, data->paramVertexCount());
}

void TmpTrimCurve::save(OBJ2IlvoData* data, double, double)
{
    if (!isSendable(data))
        return;
    const float* pv = data->getParamVertices().data();
    std::vector<double> uvw;
    std::vector<double> weights;
    bool rational = false;
    uvw.reserve(controlIndices.size() * 3);
    for (int i : controlIndices) {
        const float* p = pv + std::size_t(i) * 3;
        uvw.insert(uvw.end(), {double(p[0]), double(p[1]), double(p[2])});
        // The third component of a parameter vertex serves as its weight. If each is exactly 1 the
        // list is cleared and the curve goes out as non-rational; 1, 1, 0.5 sends all three.
        weights.push_back(p[2]);
        rational = rational || p[2] != 1.0f;
    }
    if (!rational)
        weights.clear();
    data->format().trimCurve(degree, int(knots.size()), knots.data(), knots.front(), knots.back(),
                             int(controlIndices.size()), uvw.data(), int(weights.size()),
                             weights.empty() ? nullptr : weights.data());
}

void TmpNurbsPatch::save(OBJ2IlvoData* data, bool, bool)
{
    // A patch whose control grid does not match its knots, or that uses an
    // index addressing no vertex, is skipped.
    const std::int64_t nu = std::int64_t(knots.size()) - degree - 1;
    const std::int64_t nv = std::int64_t(vKnots.size()) - vDegree - 1;
    if (nu <= 0 || nv <= 0 || nu * nv != std::int64_t(controlIndices.size()))
        return;
    if (!allAddress(controlIndices, data->vertexCount()))
        return;
    const float* all = data->getVertices().data();
    const float* ws = data->getWs().data();
    std::vector<double> points;
    std::vector<double> weights;
    points.reserve(controlIndices.size() * 3);
    for (int i : controlIndices) {
        const float* p = all + std::size_t(i) * 3;
        points.insert(points.end(), {double(p[0]), double(p[1]), double(p[2])});
        if (type == kRatNurbsPatch)
            weights.push_back(ws[i]);
    }
    // The ends of the knots replace whatever range was set before.
    if (!knots.empty()) {
        rangeStart = knots.front();
        rangeEnd = knots.back();
    }
    if (!vKnots.empty()) {
        vRangeStart = vKnots.front();
        vRangeEnd = vKnots.back();
    }
    OBJFormat& format = data->format();
    // The trim loops go out between this call and the surface itself, which follows them.
    format.beginTrimmedSurface(int(trimLoops.size()));
    std::size_t ref = 0;
    for (int count : trimLoops) {
        // Announce the curves that will be sent, not those referenced.
        int sendable = 0;
        // This pass looks ahead without moving ref; the sending pass below advances it. With
        // trimLoops 2, 3, the first loop uses entries 0 and 1 and the second 2 to 4 of trimCurves,
        // trimU0 and trimU1, which must run parallel.
        for (int k = 0; k < count; ++k) {
            const TmpTrimCurve* c = data->getTrimingCurve(trimCurves[ref + std::size_t(k)]);
            sendable += c && c->isSendable(data);
        }
        format.beginTrimLoop(sendable);
        for (int k = 0; k < count; ++k, ++ref)
            if (TmpTrimCurve* c = data->getTrimingCurve(trimCurves[ref]))
                c->save(data, trimU0[ref], trimU1[ref]);
    }
    format.nurbsSurface(degree, vDegree, int(knots.size()), knots.data(), int(vKnots.size()), vKnots.data(),
                        rangeStart, rangeEnd, vRangeStart, vRangeEnd, int(nu), int(nv), points.data(),
                        int(weights.size()), weights.empty() ? nullptr : weights.data());
    format.endTrimmedSurface();
}
