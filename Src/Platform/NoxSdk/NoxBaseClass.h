// Root of the host SDK's objects: a run-time type, a reference count, a wide
// name and the edition bracket.
#pragma once

#include "KString.h"
#include "KType.h"
#include "MultiRefObject.h"

// The counted part comes first so that unref's delete this works on the
// object's own address (and compilers see it so).
class NoxBaseClass : public MultiRefObject, public KClass {
    K_DECLARE_TYPE(NoxBaseClass, KClass)
public:
    NoxBaseClass() = default;
    NoxBaseClass(const NoxBaseClass&) = default;
    NoxBaseClass& operator=(const NoxBaseClass&) = default;
    ~NoxBaseClass() override = default;

    // notify stands for the host's change notification: no listeners here.
    virtual void setName(const KString& name, bool notify = false);
    const KString& getName() const { return m_name; }

    // Settings of a shape change between these; brackets nest.
    virtual void startEdition() { ++m_editionDepth; }
    // false drops nothing here: the stand-in has nothing to re-evaluate.
    virtual void endEdition(bool apply);
    bool isInEdition() const { return m_editionDepth > 0; }
    int getNumEditionsEnded() const { return m_editionsEnded; }

    // The host's retained-modification mode around batch edits (selections);
    // the stand-in only keeps the nesting.
    static void performAllModifsRetained();
    static void retainAllModifs();
    static int getRetainDepth();

private:
    KString m_name;
    int m_editionDepth = 0;
    int m_editionsEnded = 0;
};

// Factory of K_DEFINE_TYPE for classes with a default constructor.
template <class T>
KClass* noxCreate()
{
    return new T;
}
