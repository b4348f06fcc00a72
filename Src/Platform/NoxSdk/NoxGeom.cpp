#include "NoxGeom.h"

K_DEFINE_TYPE(NoxGeom, NoxBaseClass, "NoxGeom", nullptr)
K_DEFINE_TYPE(NoxGeomWithFaces, NoxGeom, "NoxGeomWithFaces", nullptr)
K_DEFINE_TYPE(NoxFaceSetGeom, NoxGeomWithFaces, "NoxFaceSetGeom", noxCreate<NoxFaceSetGeom>)
K_DEFINE_TYPE(NoxPolylineSetGeom, NoxGeom, "NoxPolylineSetGeom", noxCreate<NoxPolylineSetGeom>)
K_DEFINE_TYPE(NoxQuadMeshGeom, NoxGeomWithFaces, "NoxQuadMeshGeom", noxCreate<NoxQuadMeshGeom>)
K_DEFINE_TYPE(NoxQuadWireGeom, NoxGeom, "NoxQuadWireGeom", noxCreate<NoxQuadWireGeom>)

const NoxCoordsUVWData* NoxFaceSetGeom::getTextureData(bool create) const
{
    const NoxCoordsUVWData& t = m_data.getUVWData();
    if (create)
        return &t;
    return t.getUVs().empty() && t.getUVIndices().empty() && t.getW().empty() ? nullptr : &t;
}
