// Face sets for exporters that are not native: the traversal hands its
// state to the exchange exporters' face-set preparation.
#include "NoxWriteAction.h"

#include "NoxFaceSetExport.h"

bool NoxWriteAction::doFaceSetShapeForExport(const NoxShape* shape, bool&)
{
    NoxFaceSetExportContext ctx;
    ctx.exporter = m_translator;
    ctx.withUVs = m_faceSetsWithUVs;
    ctx.withNormals = m_faceSetsWithNormals;
    ctx.cleanPoints = m_cleanPoints;
    ctx.cleanUVs = m_cleanUVs;
    ctx.cleanNormals = m_cleanNormals;
    ctx.convexify = m_convexify;
    ctx.pointsStayLocal = m_pointsStayLocal;
    ctx.bakingMatrix = getBakingMatrix();
    ctx.currentMaterialId = m_currentMaterialId;
    ctx.normalsAhead = m_normalsAhead;
    return NoxFaceSetExport::exportShape(ctx, shape);
}
