#include "NoxParam.h"

K_DEFINE_TYPE(NoxParam, NoxBaseClass, "NoxParam", nullptr)
K_DEFINE_TYPE(NoxBoolParam, NoxParam, "NoxBoolParam", noxCreate<NoxBoolParam>)
K_DEFINE_TYPE(NoxIntParam, NoxParam, "NoxIntParam", noxCreate<NoxIntParam>)
K_DEFINE_TYPE(NoxFloatParam, NoxParam, "NoxFloatParam", noxCreate<NoxFloatParam>)
K_DEFINE_TYPE(NoxStringParam, NoxParam, "NoxStringParam", noxCreate<NoxStringParam>)
K_DEFINE_TYPE(NoxPointParam, NoxParam, "NoxPointParam", noxCreate<NoxPointParam>)
K_DEFINE_TYPE(NoxVectorParam, NoxPointParam, "NoxVectorParam", noxCreate<NoxVectorParam>)
K_DEFINE_TYPE(NoxTangentParam, NoxVectorParam, "NoxTangentParam", noxCreate<NoxTangentParam>)
K_DEFINE_TYPE(NoxAngleParam, NoxFloatParam, "NoxAngleParam", noxCreate<NoxAngleParam>)
K_DEFINE_TYPE(NoxDistanceParam, NoxFloatParam, "NoxDistanceParam", noxCreate<NoxDistanceParam>)
K_DEFINE_TYPE(NoxSweepScaleParam, NoxDistanceParam, "NoxSweepScaleParam", noxCreate<NoxSweepScaleParam>)
K_DEFINE_TYPE(NoxFloatArrayParam, NoxParam, "NoxFloatArrayParam", noxCreate<NoxFloatArrayParam>)
K_DEFINE_TYPE(NoxEnumParam, NoxIntParam, "NoxEnumParam", noxCreate<NoxEnumParam>)
K_DEFINE_TYPE(NoxMultiParam, NoxParam, "NoxMultiParam", noxCreate<NoxMultiParam>)

bool NoxParamContainer::addParam(NoxParam* param)
{
    if (!param)
        return false;
    m_params.emplace_back(param);
    return true;
}

NoxParam* NoxParamContainer::getParam(int i) const
{
    return i >= 0 && i < getNumParams() ? m_params[std::size_t(i)].get() : nullptr;
}

NoxBoolParam::NoxBoolParam(bool value, const KString& name) : NoxParam(name), m_value(value) {}

void NoxBoolParam::setValue(bool v, bool, void*)
{
    m_value = v;
}

NoxIntParam::NoxIntParam(int value, const KString& name) : NoxParam(name), m_value(value) {}

void NoxIntParam::setValue(int v, bool, void*)
{
    m_value = v;
}

NoxFloatParam::NoxFloatParam(float value, const KString& name) : NoxParam(name), m_value(value) {}

void NoxFloatParam::setValue(float v, bool, void*)
{
    m_value = v;
}

NoxStringParam::NoxStringParam(const KString& value, const KString& name) : NoxParam(name), m_value(value) {}

void NoxStringParam::setValue(const KString& v, bool, void*)
{
    m_value = v;
}

NoxPointParam::NoxPointParam(const Vector3f& value, const KString& name) : NoxParam(name), m_value(value) {}

void NoxPointParam::setValue(const Vector3f& v, bool, void*)
{
    m_value = v;
}

NoxVectorParam::NoxVectorParam(const Vector3f& value, const KString& name) : NoxPointParam(value, name) {}

Vector3f NoxVectorParam::getFurtherVector(int i) const
{
    return i >= 0 && i < kNumFurtherVectors ? m_further[i] : Vector3f();
}

void NoxVectorParam::setFurtherVector(int i, const Vector3f& v)
{
    if (i >= 0 && i < kNumFurtherVectors)
        m_further[i] = v;
}

NoxTangentParam::NoxTangentParam(const Vector3f& value, const KString& name) : NoxVectorParam(value, name) {}

NoxAngleParam::NoxAngleParam(float value, const KString& name) : NoxFloatParam(value, name) {}

void NoxAngleParam::init(const Vector3f& center, const Vector3f& start, const Vector3f& normal, bool)
{
    m_center = center;
    m_start = start;
    m_normal = normal;
}

NoxDistanceParam::NoxDistanceParam(float value, const KString& name) : NoxFloatParam(value, name) {}

NoxSweepScaleParam::NoxSweepScaleParam(float value, const KString& name) : NoxDistanceParam(value, name) {}

NoxFloatArrayParam::NoxFloatArrayParam(const KString& name) : NoxParam(name) {}

void NoxFloatArrayParam::setValue(const PyxArray<float>& v, bool, void*)
{
    m_value = v;
}

NoxEnumParam::NoxEnumParam(int value, const KString& name) : NoxIntParam(value, name) {}

PyxString NoxEnumParam::getEnumString(int i) const
{
    return i >= 0 && i < getNumEnumStrings() ? m_strings[std::size_t(i)] : PyxString();
}
