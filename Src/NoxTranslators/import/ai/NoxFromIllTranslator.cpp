#include "NoxFromIllTranslator.h"

NoxFromIllTranslator::NoxFromIllTranslator(NoxSceneGraph& scene) : m_builder(scene) {}

NoxFromIllTranslator::NoxFromIllTranslator(const NoxFromIllTranslator& o)
    : GenericFormat(o), IllustratorFormat(o), m_flag4(o.m_flag4), m_flag8(o.m_flag8), m_flag16(o.m_flag16),
      m_tolerance(o.m_tolerance), m_builder(o.m_builder)
{
}

NoxFromIllTranslator::~NoxFromIllTranslator() = default;

bool NoxFromIllTranslator::bezierCurve(int numPoints, float* xyz, int numStarts, int* starts, int* kinds,
                                       bool closed)
{
    const int flags = (m_flag4 ? 4 : 0) | (m_flag8 ? 8 : 0) | (m_flag16 ? 16 : 0);
    return m_builder.compositeCurve(numPoints, xyz, numStarts, starts, kinds, closed, flags, m_tolerance);
}
