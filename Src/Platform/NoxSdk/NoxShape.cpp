#include "NoxShape.h"

#include "NoxFaceSetTopology.h"

#include "NoxMaterial.h"

#include <cmath>

K_DEFINE_TYPE(NoxNurbsExt, KClass, "NoxNurbsExt", nullptr)
K_DEFINE_TYPE(NoxShape, NoxNode, "NoxShape", noxCreate<NoxShape>)
K_DEFINE_TYPE(NoxSculptShape, NoxShape, "NoxSculptShape", noxCreate<NoxSculptShape>)
K_DEFINE_TYPE(NoxQuadWire, NoxShape, "NoxQuadWire", noxCreate<NoxQuadWire>)

NoxFaceDomainManager::NoxFaceDomainManager()
{
    m_domains.push_back(std::make_unique<NoxFaceDomain>());
    m_domains.back()->m_manager = this;
}

NoxFaceDomainManager::~NoxFaceDomainManager() = default;

int NoxFaceDomainManager::createFaceDomain(NoxMaterialDomain* materialDomain)
{
    auto d = std::make_unique<NoxFaceDomain>();
    d->m_id = getNumFaceDomains();
    d->m_manager = this;
    d->m_materialDomain.reset(materialDomain);
    m_domains.push_back(std::move(d));
    return m_domains.back()->m_id;
}

bool NoxFaceDomainManager::addDomainFaces(int id, const PyxArray<int>& faces)
{
    if (id < 0 || id >= getNumFaceDomains())
        return false;
    for (int f : faces)
        if (f < 0 || f >= m_byFace.getSize())
            return false;
    for (int f : faces)
        m_byFace[std::size_t(f)] = id;
    m_facesStale = true;
    return true;
}

const NoxFaceDomain* NoxFaceDomainManager::getFaceDomain(int d) const
{
    if (d < 0 || d >= getNumFaceDomains())
        return nullptr;
    return m_domains[std::size_t(d)].get();
}

const PyxArray<int>& NoxFaceDomain::getFaces() const
{
    if (m_manager && m_manager->m_facesStale)
        m_manager->rebuildFaces();
    return m_faces;
}

void NoxFaceDomainManager::setNumFaces(int n)
{
    if (n < 0)
        n = 0;
    if (n == m_byFace.getSize())
        return;
    m_byFace.reserve(std::size_t(n));
    m_byFace.resize(std::size_t(n), 0);
    m_facesStale = true;
}

void NoxFaceDomainManager::rebuildFaces() const
{
    m_facesStale = false;
    // Counted first, so that each list is sized once.
    std::vector<std::size_t> counts(m_domains.size(), 0);
    for (int d : m_byFace)
        ++counts[std::size_t(d)];
    for (std::size_t d = 0; d < m_domains.size(); ++d) {
        m_domains[d]->m_faces.resize(counts[d]);
        counts[d] = 0;
    }
    for (int f = 0; f < m_byFace.getSize(); ++f) {
        const std::size_t d = std::size_t(m_byFace[std::size_t(f)]);
        m_domains[d]->m_faces[counts[d]++] = f;
    }
}

bool NoxSymmetryCacheData::init(bool enabled, int type, const Vector3f& axis, const Vector3f& centre, bool master,
                                float tolerance)
{
    auto finite = [](const Vector3f& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
    if (!finite(axis) || !(axis.length() > 0) || !finite(centre) || !(tolerance >= 0))
        return false;
    m_enabled = enabled;
    m_type = type;
    m_axis = axis;
    m_centre = centre;
    m_master = master;
    m_tolerance = tolerance;
    m_initialised = true;
    return true;
}

NoxShape::NoxShape() = default;
NoxShape::~NoxShape() = default;

void* NoxShape::castIn(const KType* t)
{
    if (t == getClassTypeID())
        return this;
    if (t == NoxNurbsExt::getClassTypeID())
        return m_nurbsExt.get();
    return NoxNode::castIn(t);
}

void NoxShape::initShape(NoxGeom* geom)
{
    m_geom.reset(geom);
}

NoxFaceDomainManager& NoxShape::getDomainsManager()
{
    if (!m_domains)
        m_domains = std::make_unique<NoxFaceDomainManager>();
    m_domains->setNumFaces(m_geom ? m_geom->getNumFaces() : 0);
    return *m_domains;
}

NoxNurbsExt* NoxShape::createNurbsExt()
{
    if (!m_nurbsExt)
        m_nurbsExt = std::make_unique<NoxNurbsExt>();
    return m_nurbsExt.get();
}

NoxSymmetryCacheData* NoxShape::getSymmetryData(bool create)
{
    if (!m_symmetry && create)
        m_symmetry = std::make_unique<NoxSymmetryCacheData>();
    return m_symmetry.get();
}

void NoxShape::setVertexNormals(const PyxArray<Vector3f>& normals, const PyxArray<int>& indices)
{
    m_vertexNormals = std::make_unique<VertexNormals>(VertexNormals{normals, indices});
}

NoxShape::VertexNormalLayout NoxShape::getVertexNormalLayout(bool topologyChecked) const
{
    if (m_vertexNormals)
        return {&m_vertexNormals->indices, m_vertexNormals->normals.size()};
    const auto* faceSet = kCast<const NoxFaceSetGeom>(m_geom.get());
    // Smooth shading is one normal per point, and there is some whenever
    // it can be worked out: on a face set of valid topology.
    if (!faceSet || !faceSet->getData().getNormals().empty() || faceSet->getData().getNumCorners() == 0 ||
        (!topologyChecked && !faceSet->getData().isTopologyValid()))
        return {};
    return {&faceSet->getData().getIndices(), faceSet->getData().getPoints().size()};
}

NoxShape::VertexNormalArrays NoxShape::getVertexNormalArrays() const
{
    if (m_vertexNormals)
        return {&m_vertexNormals->normals, &m_vertexNormals->indices};
    if (!m_smoothShading)
        m_smoothShading = std::make_unique<NoxSmoothNormalsCacheData>();
    return getVertexNormalArrays(*m_smoothShading);
}

NoxShape::VertexNormalArrays NoxShape::getVertexNormalArrays(NoxSmoothNormalsCacheData& cache) const
{
    if (m_vertexNormals)
        return {&m_vertexNormals->normals, &m_vertexNormals->indices};
    const auto* faceSet = kCast<const NoxFaceSetGeom>(m_geom.get());
    if (!faceSet || !faceSet->getData().getNormals().empty() || faceSet->getData().getNumCorners() == 0)
        return {};
    if (!cache.buildVertexNormals(faceSet->getData()))
        return {};
    return {&cache.getNormals(), &faceSet->getData().getIndices()};
}
