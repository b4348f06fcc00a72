#include "NoxBrepShape.h"

K_DEFINE_TYPE(NoxBrepShape, NoxShape, "NoxBrepShape", noxCreate<NoxBrepShape>)

IwContext& NoxGeomLibGlobals::getIwContext()
{
    static IwContext context;
    return context;
}

NoxIwBrepData::NoxIwBrepData() : m_brep(std::make_unique<IwBrep>(NoxGeomLibGlobals::getIwContext())) {}

NoxBrepShape::NoxBrepShape()
{
    createNurbsExt()->setBuiltByNurbs(2);
}
