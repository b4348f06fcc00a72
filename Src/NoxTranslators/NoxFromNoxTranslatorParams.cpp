// Scene builder parameters: generic shapes created from their type name and
// the typed parameters of parameter lists.
#include "NoxFromNoxTranslator.h"

#include "NoxDynamicShape.h"
#include "NoxParam.h"
#include "NoxServices.h"

#include <memory>

namespace {

const char16_t kEditPrefix[] = u"ED_";
constexpr std::size_t kEditPrefixLength = 3;

// An object of the registered type of that name, or null. Only types derived
// from base are made: a file's type name never builds an object of another
// kind (whose making might do anything).
template <class Base>
std::unique_ptr<KClass> createByName(const char* typeName)
{
    const KType* type = KType::getFromName(KString::from8Bit(typeName));
    if (!type || !type->isDerivedFrom(Base::getClassTypeID()))
        return nullptr;
    return std::unique_ptr<KClass>(type->createInstance());
}

} // namespace

NoxNode* NoxFromNoxTranslator::paramOwner() const
{
    return m_paramTarget ? m_paramTarget.get() : m_lastNode.get();
}

bool NoxFromNoxTranslator::insideParamList() const
{
    return m_paramListOpen || !m_paramLists.empty();
}

bool NoxFromNoxTranslator::shapeType(const char* typeName)
{
    if (!typeName)
        return false;
    std::unique_ptr<KClass> made = createByName<NoxNode>(typeName);
    auto* node = kCast<NoxNode>(made.get());
    if (!node)
        return false; // made (of another kind) goes with it
    made.release();
    AutoRefUnref<NoxNode> hold(node);
    node->getParamContainer().removeAllParams();
    auto* dynamic = kCast<NoxDynamicShape>(node);
    // A shape known by its type name is written back the same way.
    if (dynamic)
        dynamic->setGeneric(true);
    m_paramTarget = hold;
    placeNode(node, dynamic != nullptr, true);
    if (dynamic)
        m_historyShape.reset(dynamic);
    return true;
}

bool NoxFromNoxTranslator::beginParamList(int, bool isList, const char* name, int properties, const char* typeName)
{
    if (!paramOwner())
        return false;
    if (!isList) {
        m_paramLists.clear();
        m_paramListOpen = true;
        return true;
    }
    AutoRefUnref<NoxMultiParam> list;
    // The reader gives an empty name for "no type".
    if (typeName && *typeName) {
        std::unique_ptr<KClass> made = createByName<NoxMultiParam>(typeName);
        auto* multi = kCast<NoxMultiParam>(made.get());
        if (!multi)
            return false;
        made.release();
        list.reset(multi);
    } else {
        list.reset(new NoxMultiParam(KString(u"MultiParam")));
    }
    list->getContainer().removeAllParams();
    list->setName(KString::from8Bit(name ? name : ""), false);
    list->setProperties(properties);
    m_paramLists.push_back(list);
    return true;
}

bool NoxFromNoxTranslator::endParamList()
{
    if (!paramOwner())
        return false;
    if (m_paramLists.empty()) {
        m_paramTarget.reset();
        m_paramListOpen = false;
        return true;
    }
    AutoRefUnref<NoxMultiParam> list = m_paramLists.back();
    m_paramLists.pop_back();
    // Only the pending name: outside a shape, the name callback would rename
    // the open group after the list.
    m_pendingName = list->getName();
    addParam(list.get());
    return true;
}

bool NoxFromNoxTranslator::paramProperty(int bits)
{
    m_paramProperty = bits;
    return true;
}

bool NoxFromNoxTranslator::addParam(NoxParam* param)
{
    NoxNode* owner = paramOwner();
    if (!owner || !param)
        return false;
    // On the wide name: its 8-bit form would lose every character above 127.
    const std::u16string& pending = m_pendingName.str();
    const bool edit = pending.compare(0, kEditPrefixLength, kEditPrefix) == 0;
    const KString name = edit ? KString(pending.substr(kEditPrefixLength)) : m_pendingName;
    if (!name.isEmpty())
        param->setName(name, false);

    NoxParamContainer& container = !m_paramLists.empty() ? m_paramLists.back()->getContainer()
                                   : edit                ? owner->getExtraDataContainer()
                                                         : owner->getParamContainer();
    // A list keeps the properties of its own record.
    if (param->getType() != NoxMultiParam::getClassTypeID())
        param->setProperties(m_paramProperty);
    return container.addParam(param);
}

bool NoxFromNoxTranslator::paramAngle(float angle, const float* center, const float* normal, const float* start,
                                      const float* end)
{
    if (!paramOwner() || !center || !normal || !start || !end)
        return false;
    AutoRefUnref<NoxAngleParam> p(new NoxAngleParam(0.0f, KString(u"Angle")));
    p->setValue(angle);
    p->setCenter(Vector3f(center));
    p->setNormal(Vector3f(normal));
    p->setStart(Vector3f(start));
    p->setEnd(Vector3f(end));
    return addParam(p.get());
}

bool NoxFromNoxTranslator::paramBool(bool value)
{
    if (!paramOwner())
        return false;
    AutoRefUnref<NoxBoolParam> p(new NoxBoolParam(false, KString(u"Bool")));
    p->setValue(value);
    return addParam(p.get());
}

bool NoxFromNoxTranslator::paramDistance(float distance, const float* support, const float* start, const float* end,
                                         int lockMode)
{
    if (!paramOwner() || !support || !start || !end)
        return false;
    AutoRefUnref<NoxDistanceParam> p(new NoxDistanceParam(0.0f, KString(u"DistanceParam")));
    p->setValue(distance);
    p->setStart(Vector3f(start));
    p->setEnd(Vector3f(end));
    p->setSupport(Vector3f(support));
    p->setLockMode(lockMode);
    return addParam(p.get());
}

bool NoxFromNoxTranslator::paramSweepScale(float scale, const float* support, const float* start, const float* end,
                                           int lockMode)
{
    if (!paramOwner() || !support || !start || !end)
        return false;
    AutoRefUnref<NoxSweepScaleParam> p(new NoxSweepScaleParam(1.0f));
    p->setValue(scale);
    p->setStart(Vector3f(start));
    p->setEnd(Vector3f(end));
    p->setSupport(Vector3f(support));
    p->setLockMode(lockMode);
    return addParam(p.get());
}

bool NoxFromNoxTranslator::beginParamEnumList(int, int value)
{
    if (!paramOwner())
        return false;
    if (m_enumParam)
        NoxSdkLog::out("NoxFromNoxTranslator: enumeration without its end dropped\n");
    m_enumParam.reset(new NoxEnumParam(0, KString(u"Enum")));
    m_enumParam->setValueAsInt(value);
    return true;
}

bool NoxFromNoxTranslator::endParamEnumList()
{
    // An end without its beginning has nothing to file.
    if (!paramOwner() || !m_enumParam)
        return false;
    AutoRefUnref<NoxEnumParam> e = m_enumParam;
    m_enumParam.reset();
    return addParam(e.get());
}

bool NoxFromNoxTranslator::paramInt(int value)
{
    if (!paramOwner())
        return false;
    AutoRefUnref<NoxIntParam> p(new NoxIntParam(0, KString(u"IntParam")));
    p->setValue(value);
    return addParam(p.get());
}

bool NoxFromNoxTranslator::paramFloat(float value)
{
    if (!paramOwner())
        return false;
    AutoRefUnref<NoxFloatParam> p(new NoxFloatParam(0.0f, KString(u"FloatParam")));
    p->setValue(value);
    return addParam(p.get());
}

bool NoxFromNoxTranslator::paramString(const char* text)
{
    if (!paramOwner())
        return false;
    if (!text)
        text = "";
    if (m_enumParam) {
        m_enumParam->addEnumString(PyxString(text));
        return true;
    }
    AutoRefUnref<NoxStringParam> p(new NoxStringParam(KString(), KString(u"StringParam")));
    p->setValue(KString::from8Bit(text));
    return addParam(p.get());
}

bool NoxFromNoxTranslator::paramPoint(const float* point)
{
    if (!paramOwner() || !point)
        return false;
    AutoRefUnref<NoxPointParam> p(new NoxPointParam(Vector3f()));
    p->setValue(Vector3f(point));
    return addParam(p.get());
}

bool NoxFromNoxTranslator::paramVector(const float* vector, const float* point1, const float* point2,
                                       const float* point3, int mode)
{
    if (!paramOwner() || !vector || !point1 || !point2 || !point3)
        return false;
    AutoRefUnref<NoxVectorParam> p(new NoxVectorParam(Vector3f(), KString(u"VectorParam")));
    p->setMode(mode);
    p->setValue(Vector3f(vector));
    p->setFurtherVector(0, Vector3f(point1));
    p->setFurtherVector(1, Vector3f(point2));
    p->setFurtherVector(2, Vector3f(point3));
    return addParam(p.get());
}

bool NoxFromNoxTranslator::paramTangent(const float* vector, const float* point1, const float* point2)
{
    if (!paramOwner() || !vector || !point1 || !point2)
        return false;
    AutoRefUnref<NoxTangentParam> p(new NoxTangentParam(Vector3f(), KString(u"Tangent")));
    p->setValue(Vector3f(vector));
    p->setFurtherVector(0, Vector3f(point1));
    p->setFurtherVector(1, Vector3f(point2));
    return addParam(p.get());
}

bool NoxFromNoxTranslator::paramFloatArray(PyxArray<float> values)
{
    AutoRefUnref<NoxFloatArrayParam> p(new NoxFloatArrayParam(KString(u"FloatArrayParam")));
    p->setValue(values);
    return addParam(p.get());
}
