// Displacement maps of subdivision shapes, baked for the material export.
// The bake itself is not built yet: every bake reports failure and no file
// is written, so exporters are told of no map.
#include "NoxWriteAction.h"

#include "NoxMaterial.h"

bool NoxWriteAction::applyOnDisplacement(NoxNodePath* object, PyxString& file)
{
    NoxImage image;
    float amplitude = 0;
    int errorCode = 0;
    const bool ok = computeBumpFromDisp(object, m_displacementLevels[0], m_displacementLevels[1],
                                        m_displacementLevels[2], image, amplitude, m_displacementMapSize,
                                        m_displacementMapSize, 4, errorCode);
    if (!ok)
        return false;
    m_displacementValue = amplitude;
    NoxImageServer::saveFile(image, KString::from8Bit(file), 0);
    return true;
}

bool NoxWriteAction::computeBumpFromDisp(NoxNodePath*, int, int, int, NoxImage&, float&, int, int, int,
                                         int& errorCode)
{
    errorCode = 0;
    return false;
}
