// Typed parameters of host objects and the containers that hold them. A
// node has two containers: its parameters, and its extra data (the
// parameters the native format marks with an "ED_" name prefix). A
// NoxMultiParam is a named list with a container of its own.
//
// Every type is registered with the kernel and can be created by name
// (KType::getFromName, createInstance); the default constructors give the
// values and names listed with each class. setValue's notify and listener
// stand for the host's change notification and undo target: the stand-in
// has neither and only stores the value.
//
// Kinds nest where the host treats one as a refinement of another: angle
// and distance parameters are float parameters, a sweep scale is a
// distance, a tangent is a vector, a vector is a point, an enumeration is
// an int. Kind tests must therefore try the refined kinds first.
#pragma once

#include "NoxBaseClass.h"
#include "PyxArray.h"
#include "PyxString.h"
#include "Vector3f.h"

#include <vector>

class NoxParam : public NoxBaseClass {
    K_DECLARE_TYPE(NoxParam, NoxBaseClass)
public:
    explicit NoxParam(const KString& name = KString()) { NoxBaseClass::setName(name, false); }
    NoxParam(const NoxParam&) = delete;
    NoxParam& operator=(const NoxParam&) = delete;

    // Property bits; their meaning is the host's.
    int getProperties() const { return m_properties; }
    void setProperties(int bits) { m_properties = bits; }
    // A volatile parameter is not stored with the scene.
    bool isVolatile() const { return m_volatile; }
    void setVolatile(bool on) { m_volatile = on; }

private:
    int m_properties = 0;
    bool m_volatile = false;
};

// Holds one reference on each parameter, in the order they were added.
class NoxParamContainer {
public:
    NoxParamContainer() = default;
    NoxParamContainer(const NoxParamContainer&) = delete;
    NoxParamContainer& operator=(const NoxParamContainer&) = delete;

    // False, nothing added, for a null parameter.
    bool addParam(NoxParam* param);
    int getNumParams() const { return int(m_params.size()); }
    // Null for an index out of range.
    NoxParam* getParam(int i) const;
    void removeAllParams() { m_params.clear(); }

private:
    std::vector<AutoRefUnref<NoxParam>> m_params;
};

// "Bool": false.
class NoxBoolParam : public NoxParam {
    K_DECLARE_TYPE(NoxBoolParam, NoxParam)
public:
    explicit NoxBoolParam(bool value = false, const KString& name = KString(u"Bool"));
    bool getValue() const { return m_value; }
    void setValue(bool v, bool notify = true, void* listener = nullptr);

private:
    bool m_value;
};

// "IntParam": 0.
class NoxIntParam : public NoxParam {
    K_DECLARE_TYPE(NoxIntParam, NoxParam)
public:
    explicit NoxIntParam(int value = 0, const KString& name = KString(u"IntParam"));
    int getValue() const { return m_value; }
    void setValue(int v, bool notify = true, void* listener = nullptr);

private:
    int m_value;
};

// "FloatParam": 0.
class NoxFloatParam : public NoxParam {
    K_DECLARE_TYPE(NoxFloatParam, NoxParam)
public:
    explicit NoxFloatParam(float value = 0.0f, const KString& name = KString(u"FloatParam"));
    float getValue() const { return m_value; }
    void setValue(float v, bool notify = true, void* listener = nullptr);

private:
    float m_value;
};

// "StringParam": empty.
class NoxStringParam : public NoxParam {
    K_DECLARE_TYPE(NoxStringParam, NoxParam)
public:
    explicit NoxStringParam(const KString& value = KString(), const KString& name = KString(u"StringParam"));
    const KString& getValue() const { return m_value; }
    void setValue(const KString& v, bool notify = true, void* listener = nullptr);

private:
    KString m_value;
};

// No name: the zero point.
class NoxPointParam : public NoxParam {
    K_DECLARE_TYPE(NoxPointParam, NoxParam)
public:
    explicit NoxPointParam(const Vector3f& value = Vector3f(), const KString& name = KString());
    const Vector3f& getValue() const { return m_value; }
    void setValue(const Vector3f& v, bool notify = true, void* listener = nullptr);

private:
    Vector3f m_value;
};

// "VectorParam": the zero vector, with three further vectors and a mode
// integer the host uses to edit it; the further vectors start at zero and
// the mode at 1.
class NoxVectorParam : public NoxPointParam {
    K_DECLARE_TYPE(NoxVectorParam, NoxPointParam)
public:
    static constexpr int kNumFurtherVectors = 3;
    explicit NoxVectorParam(const Vector3f& value = Vector3f(), const KString& name = KString(u"VectorParam"));
    // Zero for an index outside [0, kNumFurtherVectors); setting one there
    // does nothing.
    Vector3f getFurtherVector(int i) const;
    void setFurtherVector(int i, const Vector3f& v);
    int getMode() const { return m_mode; }
    void setMode(int m) { m_mode = m; }

private:
    Vector3f m_further[kNumFurtherVectors];
    int m_mode = 1;
};

// "Tangent": a vector whose first two further vectors are the points it is
// tangent between.
class NoxTangentParam : public NoxVectorParam {
    K_DECLARE_TYPE(NoxTangentParam, NoxVectorParam)
public:
    explicit NoxTangentParam(const Vector3f& value = Vector3f(), const KString& name = KString(u"Tangent"));
};

// "Angle": 0, with the centre, normal, start and end of its arc.
class NoxAngleParam : public NoxFloatParam {
    K_DECLARE_TYPE(NoxAngleParam, NoxFloatParam)
public:
    explicit NoxAngleParam(float value = 0.0f, const KString& name = KString(u"Angle"));
    // The arc's centre, start and normal; with update the host would work
    // out the end from the value, which the stand-in does not evaluate.
    void init(const Vector3f& center, const Vector3f& start, const Vector3f& normal, bool update);
    const Vector3f& getCenter() const { return m_center; }
    void setCenter(const Vector3f& v) { m_center = v; }
    const Vector3f& getNormal() const { return m_normal; }
    void setNormal(const Vector3f& v) { m_normal = v; }
    const Vector3f& getStart() const { return m_start; }
    void setStart(const Vector3f& v) { m_start = v; }
    const Vector3f& getEnd() const { return m_end; }
    void setEnd(const Vector3f& v) { m_end = v; }

private:
    Vector3f m_center, m_normal, m_start, m_end;
};

// "DistanceParam": 0, measured from start to end along a support, with a
// lock mode (0 at first).
class NoxDistanceParam : public NoxFloatParam {
    K_DECLARE_TYPE(NoxDistanceParam, NoxFloatParam)
public:
    explicit NoxDistanceParam(float value = 0.0f, const KString& name = KString(u"DistanceParam"));
    const Vector3f& getStart() const { return m_start; }
    void setStart(const Vector3f& v) { m_start = v; }
    const Vector3f& getEnd() const { return m_end; }
    void setEnd(const Vector3f& v) { m_end = v; }
    const Vector3f& getSupport() const { return m_support; }
    void setSupport(const Vector3f& v) { m_support = v; }
    int getLockMode() const { return m_lockMode; }
    void setLockMode(int m) { m_lockMode = m; }

private:
    Vector3f m_start, m_end, m_support;
    int m_lockMode = 0;
};

// No name: 1.
class NoxSweepScaleParam : public NoxDistanceParam {
    K_DECLARE_TYPE(NoxSweepScaleParam, NoxDistanceParam)
public:
    explicit NoxSweepScaleParam(float value = 1.0f, const KString& name = KString());
};

// "FloatArrayParam": empty.
class NoxFloatArrayParam : public NoxParam {
    K_DECLARE_TYPE(NoxFloatArrayParam, NoxParam)
public:
    explicit NoxFloatArrayParam(const KString& name = KString(u"FloatArrayParam"));
    const PyxArray<float>& getValue() const { return m_value; }
    void setValue(const PyxArray<float>& v, bool notify = true, void* listener = nullptr);

private:
    PyxArray<float> m_value;
};

// "Enum": 0, with its list of choices. The value is an index into the
// choices, but it is kept as given: a file may set it before the choices
// arrive.
class NoxEnumParam : public NoxIntParam {
    K_DECLARE_TYPE(NoxEnumParam, NoxIntParam)
public:
    explicit NoxEnumParam(int value = 0, const KString& name = KString(u"Enum"));
    int getValueAsInt() const { return getValue(); }
    void setValueAsInt(int v, bool notify = true, void* listener = nullptr) { setValue(v, notify, listener); }
    void addEnumString(const PyxString& s) { m_strings.add(s); }
    int getNumEnumStrings() const { return m_strings.getSize(); }
    // Empty for an index out of range.
    PyxString getEnumString(int i) const;

private:
    PyxArray<PyxString> m_strings;
};

// "MultiParam": a named list of sub-parameters.
class NoxMultiParam : public NoxParam {
    K_DECLARE_TYPE(NoxMultiParam, NoxParam)
public:
    explicit NoxMultiParam(const KString& name = KString(u"MultiParam")) : NoxParam(name) {}
    NoxParamContainer& getContainer() { return m_container; }
    const NoxParamContainer& getContainer() const { return m_container; }
    int getNumSubParams() const { return m_container.getNumParams(); }
    NoxParam* getSubParam(int i) const { return m_container.getParam(i); }

private:
    NoxParamContainer m_container;
};
