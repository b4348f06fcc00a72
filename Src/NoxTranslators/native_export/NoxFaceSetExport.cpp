#include "NoxFaceSetExport.h"

#include "NoxToGenericTranslator.h"

#include "NoxFaceSetCheck.h"
#include "NoxFaceSetData.h"
#include "NoxNormalsAhead.h"
#include "NoxGeom.h"
#include "NoxServices.h"
#include "NoxShape.h"
#include "NoxTessSurfAlgo.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

const float* floatsOf(const PyxArray<Vector3f>& a)
{
    return a.empty() ? nullptr : &a[0].x;
}

const int* intsOf(const PyxArray<int>& a)
{
    return a.empty() ? nullptr : a.data();
}

// Every face one loop: loop starts are then face starts.
bool oneLoopPerFace(const PyxArray<int>& loopsByFace)
{
    for (std::size_t f = 0; f < loopsByFace.size(); ++f)
        if (loopsByFace[f] != int(f))
            return false;
    return true;
}

} // namespace

MatAff4f NoxFaceSetExport::normalMatrix(const MatAff4f& m)
{
    const Vector3f r0(m[0][0], m[0][1], m[0][2]), r1(m[1][0], m[1][1], m[1][2]), r2(m[2][0], m[2][1], m[2][2]);
    // Rows of the cofactor matrix: the inverse transpose times the
    // determinant; its sign is taken out again.
    const float s = m.determinant() < 0 ? -1.0f : 1.0f;
    const Vector3f c[3] = {r1.cross(r2) * s, r2.cross(r0) * s, r0.cross(r1) * s};
    MatAff4f n;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            n[i][j] = c[i][j];
    return n;
}

bool NoxFaceSetExport::exportShape(const NoxFaceSetExportContext& ctx, const NoxShape* shape)
{
    if (!ctx.exporter || !shape)
        return false;
    const auto* geom = kCast<const NoxFaceSetGeom>(shape->getGeometry());
    if (!geom)
        return false;
    const NoxFaceSetData& data = geom->getData();
    if (ctx.exporter->useFaceSetWithUVs && indexedForm(ctx, *shape, data))
        return true;
    return plainForm(ctx, *shape, data);
}

bool NoxFaceSetExport::indexedForm(const NoxFaceSetExportContext& ctx, const NoxShape& shape,
                                   const NoxFaceSetData& data)
{
    ExportFaceSetData r;
    // Sent as it is, the record reads the arrays in place.
    const bool changes = ctx.cleanPoints || ctx.cleanUVs || ctx.cleanNormals || !ctx.pointsStayLocal;
    if (!r.fill(shape, data, ctx.currentMaterialId, !changes, ctx.normalsAhead))
        return false;
    r.cutHoles(ctx.currentMaterialId);
    // A face that kept several loops cannot be told apart from its loops.
    if (!oneLoopPerFace(r.loopsByFace))
        return false;
    if (ctx.cleanPoints)
        r.weldPoints();
    if (ctx.cleanUVs)
        r.weldUVs();
    if (ctx.cleanNormals)
        r.weldNormals();
    if (!ctx.pointsStayLocal)
        r.transform(ctx.bakingMatrix);

    const PyxArray<Vector2f> noUVs;
    const PyxArray<Vector3f> noNormals;
    const PyxArray<int> noIndices;
    NoxToGenericTranslator& t = *ctx.exporter;
    if (const auto* sculpt = kCast<const NoxSculptShape>(&shape))
        t.setSculptMapLayout(sculpt->GetWidth(), sculpt->GetHeight(), int(sculpt->getTGAType()));
    const ExportFaceSetData::Arrays a = r.sent();
    return t.faceSetWithUVs(*a.points, ctx.withUVs ? *a.uvs : noUVs, ctx.withNormals ? *a.normals : noNormals,
                            r.materialDomainIds, r.materialIds, *a.domainByFace, *a.loopStarts, *a.pointIndices,
                            ctx.withUVs ? *a.uvIndices : noIndices, ctx.withNormals ? *a.normalIndices : noIndices,
                            r.pointWeldMap);
}

bool NoxFaceSetExport::plainForm(const NoxFaceSetExportContext& ctx, const NoxShape& shape,
                                 const NoxFaceSetData& data)
{
    if (!ExportFaceSetData::structureFits(data) || data.getNumPoints() == 0)
        return false;
    // Under a mirror faces turn round, so that they keep their outside.
    const bool mirror = !ctx.pointsStayLocal && ctx.bakingMatrix.determinant() < 0;
    // Only cleaning, reversal and convexification need a face set of their
    // own; without them the stored arrays are read in place and only what
    // changes is built anew.
    const bool ownCopy = !ctx.withNormals || mirror || ctx.convexify;

    // The plain form carries no UVs, and normals only one per point.
    NoxFaceSetData copy;
    if (ownCopy) {
        copy.getPoints() = data.getPoints();
        copy.getFaceLoops() = data.getFaceLoops();
        copy.getLoopStarts() = data.getLoopStarts();
        copy.getIndices() = data.getIndices();
        copy.setQuadSet(data.isQuadSet());
        copy.generateFacesLoopsForQuadSet();
        if (!ctx.withNormals)
            copy.cleanFaceSetTopo(nullptr);
    }
    const NoxFaceSetData& cur = ownCopy ? copy : data;
    PyxArray<int> quadStarts;
    if (!ownCopy && data.isQuadSet()) {
        quadStarts.resize(std::size_t(data.getNumLoops()) + 1);
        for (std::size_t q = 0; q < quadStarts.size(); ++q)
            quadStarts[q] = int(4 * q);
    }
    const PyxArray<int>* starts = !ownCopy && data.isQuadSet() ? &quadStarts : &cur.getLoopStarts();
    const PyxArray<int>* indices = &cur.getIndices();

    // The stored points go out as they are, unless something below changes them.
    bool pointsAsStored = ctx.pointsStayLocal && cur.getNumPoints() == data.getNumPoints();
    PyxArray<Vector3f> baked;
    if (!ctx.pointsStayLocal) {
        if (ownCopy) {
            for (Vector3f& p : copy.getPoints())
                p = ctx.bakingMatrix.multPoint(p);
        } else {
            baked.resize(data.getPoints().size());
            for (std::size_t i = 0; i < baked.size(); ++i)
                baked[i] = ctx.bakingMatrix.multPoint(data.getPoints()[i]);
        }
    }
    const PyxArray<Vector3f>* points = ownCopy || ctx.pointsStayLocal ? &cur.getPoints() : &baked;

    // Normals and their indices, one pair from the host. For a writer that
    // drops them only their indices are asked for, which decide the points
    // sent as the normals would (convexifying takes the normals along, so
    // they are worked out then).
    const bool normalValues = ctx.exporter->faceSetNormalsUsed || ctx.convexify;
    const PyxArray<Vector3f>* hostNormals = nullptr;
    const PyxArray<int>* normalIndices = nullptr;
    std::size_t normalCount = 0;
    if (ctx.withNormals && normalValues) {
        const NoxShape::VertexNormalArrays host =
            ctx.normalsAhead ? ctx.normalsAhead->get(shape) : NoxSDK::getVertexNormalArrays(&shape);
        hostNormals = host.normals;
        normalIndices = host.indices;
        normalCount = hostNormals ? hostNormals->size() : 0;
    } else if (ctx.withNormals) {
        // structureFits above checked the topology of this very face set.
        const NoxShape::VertexNormalLayout layout = NoxSDK::getVertexNormalLayout(&shape, true);
        normalIndices = layout.indices;
        normalCount = layout.count;
    }
    // Smooth shading indexes its normals by the face set's own corners, one
    // normal a point: structureFits above checked those with the topology.
    const bool ownCorners =
        !ownCopy && normalIndices == &data.getIndices() && normalCount == data.getPoints().size();
    if (normalIndices && !ownCorners &&
        (normalIndices->getSize() != cur.getNumCorners() || !noxgeom::validIndices(*normalIndices, normalCount)))
        normalIndices = nullptr;

    // One new point per distinct (point, normal) pair, so that every point
    // has one normal.
    PyxArray<Vector3f> pointNormals, splitPoints;
    PyxArray<int> splitIndices;
    // The normals sent: pointNormals, or the host's own when they are
    // already one per point, in the points' order.
    const PyxArray<Vector3f>* sentNormals = &pointNormals;
    if (normalIndices && !normalIndices->empty()) {
        const MatAff4f nm = normalMatrix(ctx.bakingMatrix);
        auto normalOf = [&](std::size_t n) {
            const Vector3f& v = (*hostNormals)[n];
            return ctx.pointsStayLocal ? v : nm.multDirection(v).normalized();
        };
        const bool onePerPoint = normalIndices == indices || *normalIndices == *indices;
        // One normal per point: the pairs are the points used, in their
        // order, which a pass over the corners finds without sorting. A byte
        // a point marks them, which stays in cache; ranks are made only when
        // some point is unused.
        std::vector<unsigned char> used;
        std::vector<int> rank;
        std::size_t next = 0;
        if (onePerPoint) {
            used.assign(points->size(), 0);
            for (int i : *indices)
                used[std::size_t(i)] = 1;
            next = std::size_t(std::count(used.begin(), used.end(), 1));
            if (next != points->size()) {
                rank.assign(points->size(), -1);
                int r = 0;
                for (std::size_t i = 0; i < rank.size(); ++i)
                    if (used[i])
                        rank[i] = r++;
            }
        }
        if (onePerPoint && next == points->size()) {
            // Every point used: the points and corners stay as they are.
            if (!normalValues) {
            } else if (ctx.pointsStayLocal && !ctx.convexify && hostNormals->size() == points->size()) {
                sentNormals = hostNormals;
            } else {
                pointNormals.resize(points->size());
                for (std::size_t i = 0; i < pointNormals.size(); ++i)
                    pointNormals[i] = normalOf(i);
            }
        } else {
            if (onePerPoint) {
                splitPoints.reserve(next);
                pointNormals.reserve(normalValues ? next : 0);
                for (std::size_t i = 0; i < rank.size(); ++i) {
                    if (rank[i] < 0)
                        continue;
                    splitPoints.push_back((*points)[i]);
                    if (normalValues)
                        pointNormals.push_back(normalOf(i));
                }
                splitIndices.resize(indices->size());
                for (std::size_t k = 0; k < indices->size(); ++k)
                    splitIndices[k] = rank[std::size_t((*indices)[k])];
            } else {
                std::vector<std::uint64_t> keys(indices->size());
                for (std::size_t k = 0; k < keys.size(); ++k)
                    keys[k] = std::uint64_t(std::uint32_t((*indices)[k])) << 32 | std::uint32_t((*normalIndices)[k]);
                std::vector<std::uint64_t> rows(keys);
                std::sort(rows.begin(), rows.end());
                rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
                splitPoints.resize(rows.size());
                pointNormals.resize(normalValues ? rows.size() : 0);
                for (std::size_t r = 0; r < rows.size(); ++r) {
                    splitPoints[r] = (*points)[std::size_t(rows[r] >> 32)];
                    if (normalValues)
                        pointNormals[r] = normalOf(std::size_t(rows[r] & 0xffffffffu));
                }
                splitIndices.resize(keys.size());
                for (std::size_t k = 0; k < keys.size(); ++k)
                    splitIndices[k] = int(std::lower_bound(rows.begin(), rows.end(), keys[k]) - rows.begin());
            }
            if (ownCopy) {
                copy.getPoints().swap(splitPoints);
                copy.getIndices().swap(splitIndices);
            } else {
                points = &splitPoints;
                indices = &splitIndices;
            }
            pointsAsStored = false;
        }
    }

    if (mirror)
        copy.reverseFaces(nullptr);
    if (ctx.convexify) {
        // Normals ride along as per-corner data, so that points made where
        // loops cross get one too.
        if (!pointNormals.empty()) {
            copy.getNormals() = pointNormals;
            copy.getNormalIndices() = copy.getIndices();
        }
        const int before = copy.getNumPoints();
        PyxArray<int> toOld;
        NoxTessSurfAlgo::convexifyFaceSet(copy, 1, toOld, nullptr, false);
        pointsAsStored = pointsAsStored && copy.getNumPoints() == before;
        if (!pointNormals.empty()) {
            pointNormals.resize(copy.getPoints().size());
            for (std::size_t k = 0; k < copy.getIndices().size(); ++k)
                pointNormals[std::size_t(copy.getIndices()[k])] =
                    copy.getNormals()[std::size_t(copy.getNormalIndices()[k])];
        }
    }

    // Loops by face as stored: an empty array (every loop a face) goes as
    // null, so that a file is written back as it was read.
    const PyxArray<int>* faceLoops = &cur.getFaceLoops();
    const PyxArray<Vector3f>& sent = pointsAsStored ? data.getPoints() : *points;
    return ctx.exporter->faceSet(sent.getSize(), floatsOf(sent), faceLoops->getSize(), intsOf(*faceLoops),
                                 starts->getSize(), intsOf(*starts), indices->getSize(), intsOf(*indices),
                                 sentNormals->getSize(), floatsOf(*sentNormals), 0, nullptr, 0, nullptr);
}
