/*
 * Supplies the defaults of the sculpt callbacks: both face set calls answer false until a derived
 * class overrides them.
 */
#include "SculptFormat.h"

SculptFormat::SculptFormat()
{
    m_flipTextures = false;
}

bool SculptFormat::faceSet(int, const float*, int, const int*, int, const int*, int, const float*)
{
    return false;
}

bool SculptFormat::SculptfaceSetIndexedUVs(int, const float*, int, const int*, int, const int*, int, const int*,
                                           int, const float*, int, int)
{
    return false;
}
