// The work record of the indexed face-set form: filling, hole cutting,
// welding and baking.
#include "NoxFaceSetExport.h"

#include "NoxFaceSetCheck.h"
#include "NoxFaceSetData.h"
#include "NoxGLTrianguler.h"
#include "NoxGeomModif.h"
#include "NoxMaterial.h"
#include "NoxNormalsAhead.h"
#include "NoxServices.h"
#include "NoxShape.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace {

// One index per corner, each inside its array.
bool cornerArrayFits(const PyxArray<int>& a, int corners, std::size_t count)
{
    return a.getSize() == corners && corners > 0 && noxgeom::validIndices(a, count);
}

// A total order on floats: numbers as usual, then every NaN (all alike).
bool floatLess(float a, float b)
{
    const bool na = std::isnan(a), nb = std::isnan(b);
    if (na || nb)
        return !na && nb;
    return a < b;
}

bool exactLess(const Vector3f& a, const Vector3f& b)
{
    if (floatLess(a.x, b.x) || floatLess(b.x, a.x))
        return floatLess(a.x, b.x);
    if (floatLess(a.y, b.y) || floatLess(b.y, a.y))
        return floatLess(a.y, b.y);
    return floatLess(a.z, b.z);
}

bool exactLess(const Vector2f& a, const Vector2f& b)
{
    if (floatLess(a.x, b.x) || floatLess(b.x, a.x))
        return floatLess(a.x, b.x);
    return floatLess(a.y, b.y);
}

bool within(const Vector3f& a, const Vector3f& b)
{
    return a.equalsEps(b, ExportFaceSetData::kWeldTolerance);
}

bool within(const Vector2f& a, const Vector2f& b)
{
    const float e = ExportFaceSetData::kWeldTolerance;
    return std::fabs(a.x - b.x) <= e && std::fabs(a.y - b.y) <= e;
}

// Sorts the indices of the values exactly, sweeps them merging each value
// within tolerance of the last kept one, and rewrites the corner indices.
// Answers the remap (old index -> new index), empty for fewer than two values.
template <class V>
PyxArray<int> weld(PyxArray<V>& values, PyxArray<int>& corners)
{
    const std::size_t n = values.size();
    if (n < 2)
        return {};
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int i, int j) {
        const V& a = values[std::size_t(i)];
        const V& b = values[std::size_t(j)];
        if (exactLess(a, b))
            return true;
        return !exactLess(b, a) && i < j;
    });
    PyxArray<V> kept;
    kept.reserve(n);
    PyxArray<int> remap(n);
    for (int i : order) {
        const V& v = values[std::size_t(i)];
        if (kept.empty() || !within(v, kept.back()))
            kept.push_back(v);
        remap[std::size_t(i)] = kept.getSize() - 1;
    }
    values.swap(kept);
    for (int& c : corners)
        c = remap[std::size_t(c)];
    return remap;
}

} // namespace

bool ExportFaceSetData::structureFits(const NoxFaceSetData& data)
{
    return data.isTopologyValid();
}

bool ExportFaceSetData::fill(const NoxShape& shape, const NoxFaceSetData& data, int currentMaterialId, bool inPlace,
                             NoxNormalsAhead* normalsAhead)
{
    *this = ExportFaceSetData();
    if (!structureFits(data))
        return false;
    const int corners = data.getNumCorners();

    // Loops first: faces with holes are cut, which needs arrays of the
    // record's own.
    if (data.isQuadSet()) {
        const int quads = corners / 4;
        loopStarts.reserve(std::size_t(quads) + 1);
        for (int q = 0; q <= quads; ++q)
            loopStarts.add(4 * q);
    } else {
        // Faces of one loop each (or no loops by face: every loop a face)
        // have no holes: cutting them would copy every corner array to give
        // it back as it was.
        const PyxArray<int>& byFace = data.getFaceLoops();
        bool oneLoopEach = byFace.empty() || byFace.size() == data.getLoopStarts().size();
        for (std::size_t f = 0; oneLoopEach && f < byFace.size(); ++f)
            oneLoopEach = byFace[f] == int(f);
        if (!oneLoopEach)
            loopsByFace = byFace;
        inPlace = inPlace && oneLoopEach;
        if (!inPlace)
            loopStarts = data.getLoopStarts();
        // A face set without loops has no faces: one empty start list.
        if (data.getLoopStarts().empty()) {
            loopStarts.assign(1, 0);
            inPlace = false;
        }
    }
    m_readInPlace = inPlace;
    Arrays& in = m_inPlace;
    if (inPlace && !data.isQuadSet())
        in.loopStarts = &data.getLoopStarts();

    // An array either copied into the record or named where it is.
    auto take = [inPlace](auto& own, const auto& source, auto*& named) {
        if (inPlace)
            named = &source;
        else
            own = source;
    };
    take(points, data.getPoints(), in.points);
    take(pointIndices, data.getIndices(), in.pointIndices);
    const NoxCoordsUVWData& tex = data.getUVWData();
    if (cornerArrayFits(tex.getUVIndices(), corners, tex.getUVs().size())) {
        take(uvs, tex.getUVs(), in.uvs);
        take(uvIndices, tex.getUVIndices(), in.uvIndices);
    }
    // Normals and their indices always come from one source: the host's
    // vertex normals when it has them, else the face set's own.
    const NoxShape::VertexNormalArrays host =
        normalsAhead ? normalsAhead->get(shape) : NoxSDK::getVertexNormalArrays(&shape);
    const bool fromHost = host.normals && host.indices;
    const PyxArray<Vector3f>& n = fromHost ? *host.normals : data.getNormals();
    const PyxArray<int>& ni = fromHost ? *host.indices : data.getNormalIndices();
    if (cornerArrayFits(ni, corners, n.size())) {
        take(normals, n, in.normals);
        take(normalIndices, ni, in.normalIndices);
    }

    // The domains manager follows the geometry's face count; asking for it
    // is no change of the shape.
    const NoxFaceDomainManager& domains = const_cast<NoxShape&>(shape).getDomainsManager();
    const int numDomains = domains.getNumFaceDomains();
    for (int i = 0; i < numDomains; ++i) {
        const NoxFaceDomain* d = domains.getFaceDomain(i);
        const NoxMaterialDomain* md = d ? d->getMaterialDomain() : nullptr;
        const NoxMaterial* m = md ? md->getMaterial() : nullptr;
        materialIds.add(m ? m->getId() : currentMaterialId);
        materialDomainIds.add(md ? md->getId() : -1);
    }
    const int faces = data.getNumFaces();
    const PyxArray<int>& byFace = domains.getDomainsByFace();
    if (byFace.getSize() != faces || !noxgeom::validIndices(byFace, std::size_t(numDomains))) {
        domainByFace.assign(std::size_t(faces), 0);
        if (materialIds.empty()) {
            materialIds.add(currentMaterialId);
            materialDomainIds.add(-1);
        }
    } else {
        take(domainByFace, byFace, in.domainByFace);
    }
    return true;
}

ExportFaceSetData::Arrays ExportFaceSetData::sent() const
{
    const Arrays& in = m_inPlace;
    Arrays a;
    a.points = in.points ? in.points : &points;
    a.uvs = in.uvs ? in.uvs : &uvs;
    a.normals = in.normals ? in.normals : &normals;
    a.domainByFace = in.domainByFace ? in.domainByFace : &domainByFace;
    a.loopStarts = in.loopStarts ? in.loopStarts : &loopStarts;
    a.pointIndices = in.pointIndices ? in.pointIndices : &pointIndices;
    a.uvIndices = in.uvIndices ? in.uvIndices : &uvIndices;
    a.normalIndices = in.normalIndices ? in.normalIndices : &normalIndices;
    return a;
}

void ExportFaceSetData::cutHoles(int currentMaterialId)
{
    if (loopsByFace.empty())
        return;
    NoxGeomModif modif;
    PyxArray<float> ws;
    // The result is not needed: the tables follow the modification record.
    NoxGLTrianguler::triangulateHoles(points, uvs, ws, loopsByFace, loopStarts, pointIndices, uvIndices, normals,
                                      normalIndices, modif);
    const NoxGeomTopoModif& topo = modif.getTopoModif();
    const int faces = loopsByFace.getSize() - 1;
    if (topo.getModifType() == 1) {
        PyxArray<int> byFace(static_cast<std::size_t>(faces), 0);
        const PyxArray<int>& toOld = topo.getToOld();
        for (int f = 0; f < faces && f < toOld.getSize(); ++f) {
            const int old = toOld[std::size_t(f)];
            if (old >= 0 && old < domainByFace.getSize())
                byFace[std::size_t(f)] = domainByFace[std::size_t(old)];
        }
        domainByFace.swap(byFace);
    } else if (topo.getModifType() == 2) {
        domainByFace.assign(std::size_t(faces), 0);
        materialDomainIds = {-1};
        materialIds = {currentMaterialId};
    }
}

void ExportFaceSetData::weldPoints()
{
    const std::size_t n = points.size();
    const PyxArray<int> remap = weld(points, pointIndices);
    if (remap.empty())
        return;
    if (pointWeldMap.empty()) {
        pointWeldMap = remap;
        return;
    }
    for (std::size_t i = 0; i < n && i < pointWeldMap.size(); ++i)
        if (pointWeldMap[i] >= 0 && std::size_t(pointWeldMap[i]) < remap.size())
            pointWeldMap[i] = remap[std::size_t(pointWeldMap[i])];
}

void ExportFaceSetData::weldUVs()
{
    weld(uvs, uvIndices);
}

void ExportFaceSetData::weldNormals()
{
    weld(normals, normalIndices);
}

void ExportFaceSetData::transform(const MatAff4f& m)
{
    for (Vector3f& p : points)
        p = m.multPoint(p);
    const MatAff4f nm = NoxFaceSetExport::normalMatrix(m);
    for (Vector3f& v : normals)
        v = nm.multDirection(v).normalized();
    if (!(m.determinant() < 0))
        return;
    for (int l = 0; l + 1 < loopStarts.getSize(); ++l) {
        const auto from = std::ptrdiff_t(loopStarts[std::size_t(l)]);
        const auto to = std::ptrdiff_t(loopStarts[std::size_t(l) + 1]);
        for (PyxArray<int>* a : {&pointIndices, &normalIndices, &uvIndices})
            if (!a->empty())
                std::reverse(a->begin() + from, a->begin() + to);
    }
}
