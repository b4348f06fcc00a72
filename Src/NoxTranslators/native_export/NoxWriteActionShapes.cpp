// Real shapes (polyline sets, quad meshes, quad wires, face sets, triangles),
// the extra data of native exports, and the baking of points.
#include "NoxWriteAction.h"

#include "NoxFaceSetTriangles.h"
#include "NoxTextBlocks.h"
#include "NoxToGenericTranslator.h"

#include "NoxGeom.h"
#include "NoxMaterial.h"
#include "NoxServices.h"
#include "NoxShape.h"

static_assert(sizeof(Vector3f) == 3 * sizeof(float), "points are handed over as float triples");

namespace {

const float* floatsOf(const PyxArray<Vector3f>& v)
{
    return v.empty() ? nullptr : &v[0].x;
}

const int* intsOf(const PyxArray<int>& v)
{
    return v.empty() ? nullptr : v.data();
}

// Loop starts of a quad set, where every four corners are one loop.
PyxArray<int> quadLoopStarts(int corners)
{
    PyxArray<int> starts;
    for (int c = 0; c <= corners - corners % 4; c += 4)
        starts.add(c);
    return starts;
}

} // namespace

MatAff4f NoxWriteAction::getBakingMatrix() const
{
    return m_exportMatrixSet ? m_currentMatrix * m_exportMatrix : m_currentMatrix;
}

const float* NoxWriteAction::getPointAndTransform(int n, const float* xyz) const
{
    if (m_pointsStayLocal)
        return xyz;
    if (n <= 0 || !xyz)
        return nullptr;
    const MatAff4f m = getBakingMatrix();
    float* out = new float[std::size_t(n) * 3];
    for (int i = 0; i < n; ++i) {
        const Vector3f p = m.multPoint(Vector3f(xyz + std::size_t(i) * 3));
        out[std::size_t(i) * 3] = p.x;
        out[std::size_t(i) * 3 + 1] = p.y;
        out[std::size_t(i) * 3 + 2] = p.z;
    }
    return out;
}

const double* NoxWriteAction::getPointAndTransform(int n, const double* xyz) const
{
    if (m_pointsStayLocal)
        return xyz;
    if (n <= 0 || !xyz)
        return nullptr;
    const MatAff4f m = getBakingMatrix();
    double* out = new double[std::size_t(n) * 3];
    for (std::size_t i = 0; i < std::size_t(n) * 3; i += 3) {
        const Vector3f p = m.multPoint(Vector3f(float(xyz[i]), float(xyz[i + 1]), float(xyz[i + 2])));
        out[i] = p.x;
        out[i + 1] = p.y;
        out[i + 2] = p.z;
    }
    return out;
}

void NoxWriteAction::cleanPoint(const float* p) const
{
    if (!m_pointsStayLocal)
        delete[] p;
}

void NoxWriteAction::cleanPoint(const double* p) const
{
    if (!m_pointsStayLocal)
        delete[] p;
}

bool NoxWriteAction::doRealShape(const NoxShape* shape, bool& flag)
{
    if (!shape)
        return true;
    NoxShape* s = const_cast<NoxShape*>(shape);
    AutoRefUnref<NoxShape> hold(s);
    if (doPolyLineShape(shape, flag) || doQuadShape(shape, flag) || doQuadWireShape(shape, flag))
        return true;
    if (m_translator->faceSetsTaken && doFaceSetShape(shape, flag)) {
        // Domains beyond the default one: none unless the shape has a
        // manager, which is not made (with its array of a domain a face)
        // only to find that.
        if (!s->hasDomainsManager())
            return true;
        const NoxFaceDomainManager& domains = s->getDomainsManager();
        for (int d = 1; d < domains.getNumFaceDomains(); ++d) {
            const NoxFaceDomain* domain = domains.getFaceDomain(d);
            if (!domain)
                continue;
            const NoxMaterialDomain* md = domain->getMaterialDomain();
            m_translator->faceDomain(domain->getFaces().getSize(), intsOf(domain->getFaces()),
                                     md ? md->getId() : -1);
        }
        return true;
    }
    doTriangleShape(shape, flag);
    return true;
}

bool NoxWriteAction::doPolyLineShape(const NoxShape* shape, bool&)
{
    const auto* geom = kCast<const NoxPolylineSetGeom>(shape->getGeometry());
    if (!geom)
        return false;
    const NoxPolylineSetData& data = geom->getData();
    const int numPolylines = data.getNumPolylines();
    PyxArray<int> closed;
    for (int i = 0; i < numPolylines; ++i)
        closed.add(data.isClosed(i) ? 1 : 0);
    const int n = data.getNumPoints();
    const float* points = getPointAndTransform(n, floatsOf(data.getPoints()));
    const bool ok = m_translator->plSet(points ? n : 0, points, data.getIndices().getSize(),
                                        intsOf(data.getIndices()), numPolylines, intsOf(closed));
    cleanPoint(points);
    return ok;
}

bool NoxWriteAction::doQuadShape(const NoxShape* shape, bool&)
{
    const auto* geom = kCast<const NoxQuadMeshGeom>(shape->getGeometry());
    if (!geom)
        return false;
    const NoxQuadMeshData& data = geom->getData();
    const int n = data.getPoints().getSize();
    const float* points = getPointAndTransform(n, floatsOf(data.getPoints()));
    const bool ok = m_translator->quadMesh(points ? n : 0, points, data.getSizeU(), data.getSizeV(),
                                           data.getClosure().getValue(), 0, nullptr, 0, nullptr);
    cleanPoint(points);
    return ok;
}

bool NoxWriteAction::doQuadWireShape(const NoxShape* shape, bool&)
{
    const auto* geom = kCast<const NoxQuadWireGeom>(shape->getGeometry());
    if (!geom)
        return false;
    const NoxQuadWireData& data = geom->getData();
    const int n = data.getNumPoints();
    const float* points = getPointAndTransform(n, floatsOf(data.getPoints()));
    int s1 = 0, s2 = 0, s3 = 0;
    data.getSizes(s1, s2, s3);
    const bool ok = m_translator->quadWire(points ? n : 0, points, s1, s2, s3);
    cleanPoint(points);
    return ok;
}

bool NoxWriteAction::doFaceSetShape(const NoxShape* shape, bool& flag)
{
    if (!m_translator->isNative())
        return doFaceSetShapeForExport(shape, flag);
    const auto* geom = kCast<const NoxFaceSetGeom>(shape->getGeometry());
    if (!geom)
        return false;
    const NoxFaceSetData& data = geom->getData();
    const NoxCoordsUVWData* tex = geom->getTextureData(true);
    const bool withUVs = tex && tex->getUVFlag();
    const PyxArray<Vector2f> noUVs;
    const PyxArray<int> noInts;
    const PyxArray<float> noFloats;
    const PyxArray<int>& uvIndices = withUVs ? tex->getUVIndices() : noInts;
    const PyxArray<Vector2f>& uvs = withUVs ? tex->getUVs() : noUVs;
    const PyxArray<float>& w = withUVs ? tex->getW() : noFloats;
    // The record has no quad-set flag: a quad set goes with its implied
    // loop starts, or it would read back without faces.
    const PyxArray<int> quadStarts = data.isQuadSet() ? quadLoopStarts(data.getNumCorners()) : PyxArray<int>();
    const PyxArray<int>& loopStarts = data.isQuadSet() ? quadStarts : data.getLoopStarts();
    // Stored (local) points, whatever the exporter said to setTransform.
    return m_translator->faceSetIndexedUVs(data.getNumPoints(), floatsOf(data.getPoints()),
                                           data.getFaceLoops().getSize(), intsOf(data.getFaceLoops()),
                                           loopStarts.getSize(), intsOf(loopStarts), data.getIndices().getSize(),
                                           intsOf(data.getIndices()), uvIndices.getSize(), intsOf(uvIndices),
                                           uvs.getSize(), uvs.empty() ? nullptr : &uvs[0].x, w.getSize(),
                                           w.empty() ? nullptr : w.data());
}

bool NoxWriteAction::doTriangleShape(const NoxShape* shape, bool&)
{
    const NoxGeom* geom = shape->getGeometry();
    if (!geom || geom->getKind() != NoxGeom::FaceSet || geom->getNumFaces() <= 0)
        return false;
    const auto* faceSet = kCast<const NoxFaceSetGeom>(geom);
    if (!faceSet)
        return false;
    // The host keeps a triangle cache per geometry; this scene graph has
    // none, so the triangles are made here, one vertex per corner.
    const NoxFaceSetData& data = faceSet->getData();
    if (!m_triangulation.pool && NoxFaceSetTriangles::spreads(data))
        m_triangulation.pool =
            std::make_unique<NoxTextBlocks::Pool>(NoxTextBlocks::poolThreads(NoxTextBlocks::Tuning{}));
    NoxFaceSetTriangles tris;
    if (!tris.build(data, m_triangulation.pool.get()) || tris.triangles.empty())
        return false;
    const int n = data.getNumPoints();
    const float* points = getPointAndTransform(n, floatsOf(data.getPoints()));
    // Baked through a mirror, triangles keep their outside by turning round.
    if (!m_pointsStayLocal && getBakingMatrix().determinant() < 0)
        tris.reverse();
    const bool ok = m_translator->triangles(points ? n : 0, points, tris.vertexToPoint.getSize(),
                                            intsOf(tris.vertexToPoint), tris.triangles.getSize() / 3,
                                            intsOf(tris.triangles));
    cleanPoint(points);
    return ok;
}

bool NoxWriteAction::writeShapeExtraData(const NoxNode& node)
{
    if (!m_translator || !m_translator->isNative())
        return false;
    doSymmetryInfo(node);
    m_writingExtraData = true;
    const bool ok = doParamList(node.getExtraDataContainer());
    m_writingExtraData = false;
    return ok;
}

bool NoxWriteAction::doSymmetryInfo(const NoxNode& node)
{
    auto* shape = kCast<NoxShape>(const_cast<NoxNode*>(&node));
    const NoxSymmetryCacheData* data = NoxSymmetryServer::getSymmetryCacheData(shape, 0);
    if (!data || !m_translator)
        return false;
    return m_translator->symmetryCacheData(data->isSymmetryEnabled(), data->getSymType(),
                                           &data->getSymmetryPlaneAxis().x, &data->getSymmetryPlaneCenter().x,
                                           data->getMasterPart(), data->getTolerance());
}
