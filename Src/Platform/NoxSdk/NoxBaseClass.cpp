#include "NoxBaseClass.h"

namespace {
int s_retainDepth = 0;
}

K_DEFINE_TYPE(NoxBaseClass, KClass, "NoxBaseClass", nullptr)

void NoxBaseClass::setName(const KString& name, bool)
{
    m_name = name;
}

void NoxBaseClass::endEdition(bool)
{
    if (m_editionDepth > 0) {
        --m_editionDepth;
        ++m_editionsEnded;
    }
}

void NoxBaseClass::performAllModifsRetained()
{
    ++s_retainDepth;
}

void NoxBaseClass::retainAllModifs()
{
    if (s_retainDepth > 0)
        --s_retainDepth;
}

int NoxBaseClass::getRetainDepth()
{
    return s_retainDepth;
}
