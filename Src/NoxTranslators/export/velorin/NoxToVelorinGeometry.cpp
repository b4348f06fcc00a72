// The geometry of an object block: polyline sets, bare triangle and face
// sets, and polygon meshes with UVs, edge flags, domains and subdivision.
#include "NoxToVelorinTranslator.h"
#include "VelorinMeshWork.h"

#include "NoxFaceSetCheck.h"
#include "NoxMaterial.h"
#include "NoxQuadMeshData.h"

#include <algorithm>

// For each point p, uvIndex[start[p]] up to uvIndex[start[p + 1]] ends up holding the distinct UV
// indices its corners use, ascending, and slot[c] holds where corner c's UV sits within its own
// point's list. If point 0 has corners 0 and 3 with UVs 7 and 2, its list is 2, 7 and the slots
// are slot[0] = 1 and slot[3] = 0. Indices are used unchecked, so the caller must have validated
// both arrays against their ranges and equal lengths first.
void VelorinPointUVLists::build(std::size_t numPoints, const PyxArray<int>& pointIndices,
                                const PyxArray<int>& uvIndices)
{
    const std::size_t corners = pointIndices.size();
    // Corners by point (a stable counting sort), then each point's few
    // corners by UV index (stable): ascending UV order, ties in corner order.
    pointStart.assign(numPoints + 1, 0);
    // Counts go one place ahead so that the running sum below turns them into start offsets.
    // Corners on points 0, 2, 0 of three points count as 0, 2, 0, 1 and sum to 0, 2, 2, 3: point 1
    // gets the empty range 2 to 2.
    for (std::size_t c = 0; c < corners; ++c)
        ++pointStart[std::size_t(pointIndices[c]) + 1];
    for (std::size_t p = 0; p < numPoints; ++p)
        pointStart[p + 1] += pointStart[p];
    // A second copy of the starts serves as write cursors, because pointStart itself must survive
    // as the range bounds for the sort and for the list building below.
    at.assign(pointStart.begin(), pointStart.end() - 1);
    byPoint.resize(corners);
    for (std::size_t c = 0; c < corners; ++c)
        byPoint[std::size_t(at[std::size_t(pointIndices[c])]++)] = {uvIndices[c], int(c)};
    auto byUV = [](const Corner& a, const Corner& b) { return a.uv < b.uv; };
    for (std::size_t p = 0; p < numPoints; ++p) {
        const auto first = byPoint.begin() + pointStart[p], last = byPoint.begin() + pointStart[p + 1];
        // Short ranges get an insertion sort in place. Its strict comparison never swaps equal
        // UVs, so both branches give the same order and the limit affects speed only.
        if (last - first <= 16) {
            for (auto it = first + 1; it < last; ++it)
                for (auto j = it; j != first && byUV(*j, *(j - 1)); --j)
                    std::iter_swap(j, j - 1);
        } else {
            std::stable_sort(first, last, byUV);
        }
    }

    start.resize(numPoints + 1);
    uvIndex.clear();
    slot.resize(corners);
    for (std::size_t p = 0; p < numPoints; ++p) {
        start[p] = int(uvIndex.size());
        // Valid UV indices are never negative, so -1 differs from the first one and each used
        // point opens its list with a new entry.
        int previous = -1;
        for (int k = pointStart[p]; k < pointStart[p + 1]; ++k) {
            const Corner& c = byPoint[std::size_t(k)];
            if (c.uv != previous)
                uvIndex.push_back(c.uv);
            previous = c.uv;
            // The slot counts from the point's own start, not from the start of uvIndex. It is
            // taken after the push, so corners repeating a UV share the entry last added.
            slot[std::size_t(c.corner)] = int(uvIndex.size()) - 1 - start[p];
        }
    }
    // The closing entry gives the last point an end, so readers can use start[p + 1] for every
    // point.
    start[numPoints] = int(uvIndex.size());
}

// Pieces -------------------------------------------------------------------------

void NoxToVelorinTranslator::writePosition(const float* xyz)
{
    // One room check for the line: a key, three numbers and their
    // separators.
    char* const begin = room(5 + 3 * (NoxNumberText::kMaxFloat + 1) + 1);
    char* p = begin;
    std::memcpy(p, "Posn ", 5);
    p += 5;
    for (int k = 0; k < 3; ++k) {
        p = NoxNumberText::putFloat(p, xyz[k]);
        *p++ = k < 2 ? ',' : '\n';
    }
    // m_used moves only once the whole line is in place, by the length really written, which may
    // be less than the room asked for.
    m_used += std::size_t(p - begin);
}

// Writes one block per point, with open as the seven characters that start it, and then the brace
// closing the vertex list. The caller must have opened that list and must not close it again.
void NoxToVelorinTranslator::writePlainVertices(const char (&open)[8], int numPoints, const float* xyz)
{
    for (int i = 0; i < numPoints; ++i) {
        put(open);
        writePosition(xyz + 3 * std::size_t(i));
        put("Flag 0\n");
        put("}\n");
    }
    put("}\n");
}

// The key is exactly five characters plus its terminator, which is not copied. The room covers two
// ints of up to 11 characters, as in -2147483648, a comma and a newline.
void NoxToVelorinTranslator::writeEdge(const char (&key)[6], int a, int b)
{
    char* const begin = room(5 + 2 * 11 + 2);
    char* p = begin;
    std::memcpy(p, key, 5);
    p = NoxNumberText::putInt(p + 5, a);
    *p++ = ',';
    p = NoxNumberText::putInt(p, b);
    *p++ = '\n';
    m_used += std::size_t(p - begin);
}

// Writes the key, the numbers separated by commas, and a newline. Both paths give the same text,
// and n = 0 gives the key with an empty list.
void NoxToVelorinTranslator::writeCornerList(const char (&key)[6], const int* values, std::size_t n)
{
    // Lists that fit a block take one room check; longer ones go number by
    // number.
    if (n > kTextBlock / 16) {
        put(key);
        for (std::size_t i = 0; i < n; ++i) {
            if (i > 0)
                put(",");
            writeInt(values[i]);
        }
        put("\n");
        return;
    }
    // Twelve characters per number cover the longest int and its comma. With n at most a sixteenth
    // of kTextBlock, the numbers take at most three quarters of a block.
    char* const begin = room(5 + 12 * n + 1);
    char* p = begin;
    std::memcpy(p, key, 5);
    p += 5;
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0)
            *p++ = ',';
        p = NoxNumberText::putInt(p, values[i]);
    }
    *p++ = '\n';
    m_used += std::size_t(p - begin);
}

// Polylines and bare polygons -----------------------------------------------------

bool NoxToVelorinTranslator::plSet(int numPoints, const float* xyz, int numOffsets, const int* offsets,
                                   int numClosures, const int* closures)
{
    // All input is checked before the first put, since text already written is not taken back on a
    // refusal.
    if (numPoints < 0 || numOffsets < 0 || (numPoints > 0 && !xyz) || (numOffsets > 0 && !offsets) ||
        !noxgeom::validOffsets(offsets, std::size_t(numOffsets), numPoints))
        return false;
    put("Lays {\n");
    put("PmsL {\n");
    put("Vrts {\n");
    writePlainVertices("VerS {\n", numPoints, xyz);
    put("Edgs {\n");
    // Consecutive offsets bound one polyline, so n offsets describe n - 1 of them. Offsets 0, 3, 5
    // with the single closure flag 1 give the edges 0,1 and 1,2 and 2,0 for the first and 3,4 for
    // the second.
    for (int i = 0; i + 1 < numOffsets; ++i) {
        const int from = offsets[i], to = offsets[i + 1];
        for (int j = from; j + 1 < to; ++j)
            writeEdge("EdgS ", j, j + 1);
        // The closure flags may be fewer than the polylines: the rest are open.
        const bool closed = closures && i < numClosures && closures[i] != 0;
        // A closing edge needs two points; a closed polyline of one point would otherwise get an
        // edge from that point to itself.
        if (closed && to - from >= 2)
            writeEdge("EdgS ", to - 1, from);
    }
    put("}\n");
    put("Pgns {\n");
    put("}\n");
    put("}\n");
    put("}\n");
    m_objectHasGeometry = true;
    return true;
}

bool NoxToVelorinTranslator::triangles(int numPoints, const float* xyz, int numVertices, const int* vertexToPoint,
                                       int numTriangles, const int* triangleVertices)
{
    if (!noxgeom::validTriangles(numPoints, xyz, numVertices, vertexToPoint, numTriangles, triangleVertices) ||
        (numPoints > 0 && !xyz))
        return false;
    put("        Vrts {\n");
    writePlainVertices("VerD {\n", numPoints, xyz);
    // Two lookups are needed: a triangle corner names a vertex, and the vertex names a point.
    // Positions are written per point, so edges and polygons must use the point number.
    auto corner = [&](int t, int k) { return vertexToPoint[triangleVertices[3 * std::size_t(t) + std::size_t(k)]]; };
    put("Edgs {\n");
    // Each triangle writes its own three edges, so an edge shared by two triangles appears twice.
    for (int t = 0; t < numTriangles; ++t) {
        const int p0 = corner(t, 0), p1 = corner(t, 1), p2 = corner(t, 2);
        writeEdge("EdgS ", p0, p1);
        writeEdge("EdgS ", p1, p2);
        writeEdge("EdgS ", p2, p0);
    }
    put("}\n");
    put("Pgns {\n");
    for (int t = 0; t < numTriangles; ++t) {
        const int p[3] = {corner(t, 0), corner(t, 1), corner(t, 2)};
        put("PgSz 3\n");
        writeCornerList("Pgon ", p, 3);
    }
    put("}\n");
    m_objectHasGeometry = true;
    return true;
}

bool NoxToVelorinTranslator::faceSet(int numPoints, const float* xyz, int, const int*, int numLoops,
                                     const int* loops, int numIndices, const int* indices, int, const float*, int,
                                     const float*, int, const float*)
{
    // Every loop is written as one face; loops by face and normals are not
    // used.
    if (numPoints < 0 || numLoops < 0 || numIndices < 0 || (numPoints > 0 && !xyz) || (numLoops > 0 && !loops) ||
        (numIndices > 0 && !indices) || !noxgeom::validOffsets(loops, std::size_t(numLoops), numIndices) ||
        !noxgeom::validIndices(indices, std::size_t(numIndices), numPoints))
        return false;
    put("Vrts {\n");
    writePlainVertices("VerD {\n", numPoints, xyz);
    put("Edgs {\n");
    for (int f = 0; f + 1 < numLoops; ++f) {
        const int from = loops[f], to = loops[f + 1];
        // The last corner wraps to the first of its loop. A loop over the points 8, 9, 5 gives the
        // edges 8,9 and 9,5 and 5,8.
        for (int k = from; k < to; ++k)
            writeEdge("EdgS ", indices[k], indices[k + 1 < to ? k + 1 : from]);
    }
    put("}\n");
    put("Pgns {\n");
    for (int f = 0; f + 1 < numLoops; ++f) {
        const int from = loops[f], to = loops[f + 1];
        // The corner count goes ahead of the list. An empty loop still writes a size of 0 and an
        // empty list, so the polygons stay in step with the loops.
        put("PgSz ");
        writeInt(to - from);
        put("\n");
        writeCornerList("Pgon ", indices + from, std::size_t(to - from));
    }
    put("}\n");
    m_objectHasGeometry = true;
    return true;
}

// The grid is turned into a general face set and handed to faceSet, which does the writing and
// sets m_objectHasGeometry. An invalid mesh is refused before any text is written. The normals
// passed in are not used.
bool NoxToVelorinTranslator::quadMesh(int numPoints, const float* xyz, int sizeU, int sizeV, int closure, int,
                                      const float*, int, const float*)
{
    NoxQuadMeshData mesh;
    mesh.setSizes(sizeU, sizeV);
    mesh.getClosure().setValue(closure);
    mesh.setPoints(numPoints, xyz);
    if (!mesh.isValid())
        return false;
    NoxFaceSetData faces;
    faces.copyData(mesh);
    const PyxArray<int>& byFace = faces.getFaceLoops();
    const PyxArray<int>& starts = faces.getLoopStarts();
    const PyxArray<int>& corners = faces.getIndices();
    // An empty array goes as a null pointer with a count of 0, a pairing that faceSet's own checks
    // accept.
    auto ints = [](const PyxArray<int>& a) { return a.empty() ? nullptr : a.data(); };
    return faceSet(faces.getNumPoints(), faces.getPoints().empty() ? nullptr : &faces.getPoints()[0].x,
                   byFace.getSize(), ints(byFace), starts.getSize(), ints(starts), corners.getSize(), ints(corners),
                   0, nullptr, 0, nullptr, 0, nullptr);
}

// Polygon meshes ------------------------------------------------------------------

void NoxToVelorinTranslator::writeDomainEntries(const PyxArray<int>& materialDomainIds)
{
    // Without domain lines nothing is written, not even the default entry.
    if (m_domainLines.empty())
        return;
    put("ShDo \"default\"\n");
    // Marking by manager index first writes a domain named by several ids once, and puts the lines
    // in manager order rather than in the order of the ids.
    std::vector<char> used(m_domainLines.size(), 0);
    for (const int id : materialDomainIds) {
        if (id == -1)
            continue;
        const NoxMaterialDomain* domain = NoxMaterialDomainServer::getMaterialDomainFromId(id);
        const int k = domain ? domain->getIndexInManager() : -1;
        if (k >= 0 && std::size_t(k) < used.size())
            used[std::size_t(k)] = 1;
    }
    for (std::size_t k = 0; k < used.size(); ++k)
        if (used[k])
            put(m_domainLines[k]);
}

// Gives one flag per topology edge, in the same order: 4 for a hard edge, 0 otherwise. Within a
// subdivision the creases set for the shape decide; elsewhere the angle between the two face
// normals does. Borders and edges with more than two faces are hard in both cases.
void NoxToVelorinTranslator::edgeFlags(const NoxFaceSetTopologyCacheData& topology,
                                       const NoxFaceNormalsCacheData& normals, const PyxArray<int>& pointWeldMap,
                                       std::vector<int>& flags) const
{
    const PyxArray<NoxEdgeData>& edges = topology.getEdges();
    const PyxArray<int>& faceOf = topology.getEdgeFaces();
    flags.assign(edges.size(), 0);

    // Creases in the points of this face set, ascending like the edges, so
    // that one forward walk finds them whatever order they came in.
    std::vector<NoxEdgeData> creases;
    if (m_inSubdivision) {
        creases.reserve(m_creasedEdges.size());
        for (const NoxEdgeData& e : m_creasedEdges) {
            // With no weld map the crease's point numbers already are those of this face set and
            // are taken as they stand.
            if (pointWeldMap.empty()) {
                creases.push_back(e);
                continue;
            }
            const int a = e.v0, b = e.v1;
            // A crease outside the weld map names no point of this face set.
            if (a < 0 || b < 0 || a >= pointWeldMap.getSize() || b >= pointWeldMap.getSize())
                continue;
            creases.push_back({pointWeldMap[std::size_t(a)], pointWeldMap[std::size_t(b)]});
        }
        std::sort(creases.begin(), creases.end(),
                  [](const NoxEdgeData& x, const NoxEdgeData& y) { return NoxEdgeData::comp(x, y) < 0; });
    }
    const PyxArray<Vector3f>& n = normals.getNormals();
    std::size_t at = 0;
    for (int e = 0; e < edges.getSize(); ++e) {
        const int count = topology.getNumEdgeFaces(e);
        if (count == 0)
            continue;
        if (count != 2) {
            flags[std::size_t(e)] = 4;  // a border, or more than two faces
            continue;
        }
        if (m_inSubdivision) {
            // The position is kept between edges, so the two sorted lists are walked once in
            // total. A match does not advance it; creases that became equal through welding are
            // passed over at the next larger edge.
            while (at < creases.size() && NoxEdgeData::comp(creases[at], edges[std::size_t(e)]) < 0)
                ++at;
            if (at < creases.size() && NoxEdgeData::comp(creases[at], edges[std::size_t(e)]) == 0)
                flags[std::size_t(e)] = 4;
            // The angle test is skipped here because the caller builds no normals within a
            // subdivision.
            continue;
        }
        const int first = topology.getEdgeFaceStarts()[std::size_t(e)];
        // An entry holds the face number above its lowest bit, so the shift recovers it: an entry
        // of 7 means face 3.
        const int f0 = faceOf[std::size_t(first)] >> 1, f1 = faceOf[std::size_t(first) + 1] >> 1;
        // Not comparable (NaN) counts as smooth.
        if (n[std::size_t(f0)].dot(n[std::size_t(f1)]) < kCreaseCosine)
            flags[std::size_t(e)] = 4;
    }
}

// Checks everything, prepares the UV lists, topology and edge flags, then writes the mesh block:
// subdivision settings, UV bounds, vertices with their UVs, edges, and polygons. The normals and
// normal indices passed in are ignored; creases come from the edge flags instead.
bool NoxToVelorinTranslator::faceSetWithUVs(const PyxArray<Vector3f>& points, const PyxArray<Vector2f>& uvs,
                                            const PyxArray<Vector3f>&, const PyxArray<int>& materialDomainIds,
                                            const PyxArray<int>& materialIds, const PyxArray<int>& domainByFace,
                                            const PyxArray<int>& loopStarts, const PyxArray<int>& pointIndices,
                                            const PyxArray<int>& uvIndices, const PyxArray<int>&,
                                            const PyxArray<int>& pointWeldMap)
{
    const std::size_t corners = pointIndices.size();
    const std::size_t faces = loopStarts.empty() ? 0 : loopStarts.size() - 1;
    const bool withUVs = !uvIndices.empty();
    // Faces carry a domain number only when there are at least two domains. With fewer,
    // domainByFace is neither read nor checked.
    const bool faceDomains = materialDomainIds.size() >= 2;
    // Refused before anything is written; the traversal then sends the
    // plain face set.
    if (!noxgeom::validOffsets(loopStarts, std::int64_t(corners)) ||
        !noxgeom::validIndices(pointIndices, std::int64_t(points.size())) ||
        (withUVs && (uvIndices.size() != corners || !noxgeom::validIndices(uvIndices, std::int64_t(uvs.size())))) ||
        (faceDomains && domainByFace.size() < faces))
        return false;

    // The work buffers are created on first use and kept for later meshes, so parts not rebuilt in
    // a call still hold data of an earlier one.
    if (!m_work)
        m_work = std::make_unique<MeshWork>();
    MeshWork& work = *m_work;
    VelorinPointUVLists& lists = work.lists;
    if (withUVs)
        lists.build(points.size(), pointIndices, uvIndices);

    writeDomainEntries(materialDomainIds);
    put("Pmsh {\n");
    if (m_inSubdivision) {
        put("subt ");
        writeInt(kCatmullClark);
        put("\n");
        put("subl ");
        writeInt(m_subdivisionRange);
        put("\n");
        put("subm ");
        writeInt(m_subdivisionRange);
        put("\n");
    }

    // Every loop is one face here.
    NoxFaceSetData& faceSet = work.faceSet;
    faceSet.getPoints() = points;
    faceSet.getLoopStarts() = loopStarts;
    faceSet.getIndices() = pointIndices;
    NoxFaceSetTopologyCacheData& topology = work.topology;
    topology.build_E_F2E_E2F(faceSet);
    // The normals are read only by the angle test in edgeFlags, which a subdivision does not
    // reach, so building them there would be wasted.
    if (!m_inSubdivision)
        work.normals.buildCache(faceSet);
    std::vector<int>& flags = work.flags;
    edgeFlags(topology, work.normals, pointWeldMap, flags);

    shaderDomainList(materialIds);

    if (withUVs) {
        put("UVMo 3\n");
        // The bounds start from the first UV rather than from zero, so a map lying wholly between
        // 2 and 3 is not stretched to the origin. They cover all UVs, including those no corner
        // uses.
        Vector2f lo = uvs.empty() ? Vector2f() : uvs[0], hi = lo;
        for (const Vector2f& uv : uvs) {
            lo.x = std::min(lo.x, uv.x);
            lo.y = std::min(lo.y, uv.y);
            hi.x = std::max(hi.x, uv.x);
            hi.y = std::max(hi.y, uv.y);
        }
        put("USMn ");
        writeFloat(lo.x);
        put(",");
        writeFloat(lo.y);
        put("\n");
        put("USMx ");
        writeFloat(hi.x);
        put(",");
        writeFloat(hi.y);
        put("\n");
    }

    put("Vrts {\n");
    for (std::size_t p = 0; p < points.size(); ++p) {
        put("VerD {\n");
        writePosition(&points[p].x);
        put("Flag 0\n");
        // Without UVs the range is forced empty, because the lists may still be those of an
        // earlier mesh. A point that no corner uses also has an empty range and gets no UV line.
        const int from = withUVs ? lists.start[p] : 0, to = withUVs ? lists.start[p + 1] : 0;
        if (to > from) {
            put("AdUV ");
            writeInt(to - from);
            put("\n");
            for (int k = from; k < to; ++k) {
                const Vector2f& uv = uvs[std::size_t(lists.uvIndex[std::size_t(k)])];
                if (k > from)
                    put(",");
                writeFloat(uv.x);
                put(",");
                writeFloat(uv.y);
            }
            put("\n");
        }
        put("}\n");
    }
    put("}\n");

    const PyxArray<NoxEdgeData>& edges = topology.getEdges();
    // flags runs parallel to edges, so one index serves both. A mesh without edges gets no edge
    // block.
    if (!edges.empty()) {
        put("Edgs {\n");
        for (std::size_t e = 0; e < edges.size(); ++e) {
            writeEdge("Edge ", edges[e].v0, edges[e].v1);
            put(flags[e] == 4 ? "Flag 4\n" : "Flag 0\n");
        }
        put("}\n");
    }

    put("Pgns {\n");
    for (std::size_t f = 0; f < faces; ++f) {
        const int from = loopStarts[f], to = loopStarts[f + 1];
        put("PgSz ");
        writeInt(to - from);
        put("\n");
        writeCornerList("Pgon ", pointIndices.data() + from, std::size_t(to - from));
        // These numbers are positions in each corner point's own AdUV list, not indices into uvs.
        // They stay correct only while the vertex loop writes each list in the order of uvIndex.
        if (withUVs)
            writeCornerList("Pguv ", lists.slot.data() + from, std::size_t(to - from));
        if (faceDomains) {
            put("ShDo ");
            writeInt(domainByFace[f]);
            put("\n");
        }
    }
    put("}\n");
    put("}\n");
    m_objectHasGeometry = true;
    return true;
}

// Subdivision ---------------------------------------------------------------------

bool NoxToVelorinTranslator::smoothSurface(int kind, int range, int, const float*, int, const unsigned char*, int,
                                           const float*, int, const unsigned char*, int, const float*, int,
                                           const unsigned char*)
{
    // Other kinds, and a second smoothing shape inside the first, go as
    // their evaluated geometry.
    if (m_inSubdivision || kind != 1)
        return false;
    // The range is stored here and written with the next mesh, where it fills both the subl and
    // subm lines.
    m_subdivisionRange = range;
    m_inSubdivision = true;
    // Drops the creases of an earlier shape, so a shape that sets none does not inherit them.
    m_creasedEdges.clear();
    m_controlDepth = 0;
    return true;
}

// Keeps the creases for edgeFlags, which reads them when the mesh is written. It has to run after
// smoothSurface, which clears the list. Each edge takes two ints: 4, 9, 9, 2 gives the edges 4,9
// and 9,2. The result is false on both paths, so it does not tell whether the edges were stored.
bool NoxToVelorinTranslator::setSmoothCreasedEdges(int numEdges, const int* edges)
{
    if (numEdges < 0 || (numEdges > 0 && !edges))
        return false;
    m_creasedEdges.clear();
    m_creasedEdges.reserve(std::size_t(numEdges));
    for (int i = 0; i < numEdges; ++i)
        m_creasedEdges.add({edges[2 * std::size_t(i)], edges[2 * std::size_t(i) + 1]});
    return false;
}
